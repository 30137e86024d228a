// VTSMTEDoc: a text-input document of the platform's text services, the
// place where inline input (composed characters of input methods) goes
// while a text field has the focus.
//
// A server has no input methods: a document here only records whether it
// is the active one. At most one document is active program-wide, as the
// platform kept it; activating one makes it that, deactivating the active
// one leaves none.
#pragma once

#include "framework/core/VObject.h"

class VTSMTEDoc : public VObject {
 public:
  VTSMTEDoc() = default;
  ~VTSMTEDoc() override;

  // Makes this the active document (with its inline input choice).
  void Activate();
  // Fixes pending input and deactivates; the active record is cleared when
  // this was the active document.
  void Deactivate();
  // Whether this is the platform's active document.
  bool IsActive() const;
  // Whether any document is active.
  static bool AnyDocumentActive();
};
