// VEmpty: the value that is always null. Kind 0, not sortable, not
// comparable; it reads as false, 0, 0.0 and the zero date, and written with
// the tag 'VVAL' it is just its kind, 00 00 00 00.
#pragma once

#include "framework/core/VValue.h"

class VEmpty : public VValueSingle {
 public:
  VEmpty();
  ~VEmpty() override;

  VValue* Clone() const override;
  bool IsSortable() const override;
  // Does nothing: the value stays null.
  void SetNull(bool null, SInt32 index = -1) override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;
};
