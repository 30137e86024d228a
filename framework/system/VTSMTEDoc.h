// VTSMTEDoc: a text-input document of the platform's text services
// (platform/draw/TextServices.h), the place where inline input (composed
// characters of input methods) goes while a text field has the focus.
//
// The document is a Unicode one ('udoc'). At most one document is active
// program-wide; the instance activated last is remembered as the active
// VTSMTEDoc. When the platform could not make the document, every operation
// does nothing.
#pragma once

#include "framework/core/VObject.h"
#include "platform/draw/TextServices.h"

class VTSMTEDoc : public VObject {
 public:
  // useInputWindow: whether input goes through the input window rather than
  // inline, set on each activation.
  explicit VTSMTEDoc(bool useInputWindow);
  // Deletes the document; forgets being the active instance.
  ~VTSMTEDoc() override;
  VTSMTEDoc(const VTSMTEDoc&) = delete;
  VTSMTEDoc& operator=(const VTSMTEDoc&) = delete;

  // Activates the document and becomes the active instance.
  void Activate();
  // Fixes pending input and deactivates the document; this instance is no
  // longer the active one.
  void Deactivate();
  // There is a document and it is the platform's active one.
  bool IsActive() const;
  // The platform reports an active document (any, not only ours).
  static bool IsAnyDocumentActive();

  TSMDocumentID GetDocument() const { return fDocument; }
  bool GetUseInputWindow() const { return fUseInputWindow; }
  // The instance activated last; null when none.
  static VTSMTEDoc* GetActiveInstance();

 private:
  TSMDocumentID fDocument = nullptr;
  UInt8 fUseInputWindow = 0;
};
