// Every layout object class: the shapes, pictures, texts, groups, subforms,
// fields and variables of their own headers, the list box's column and
// header sub-objects (variables of the list) and the list box layout, whose
// chunks and blocks the list box code reads: here it answers its kinds and
// builds a record of its kind.
#pragma once

#include "forms/layout/DrawingObject.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/GroupObject.h"
#include "forms/layout/ImageObject.h"
#include "forms/layout/LayoutObject.h"
#include "forms/layout/SubFormObject.h"
#include "forms/layout/TextObject.h"

namespace forms {

// The column and the header of a list box, variables of the list.
class VGridSubObjectColumn : public VarObject {};
class VGridSubObjectHeader : public VarObject {};

// The layout of a list box.
class VLayoutGrid : public LayoutObject {
 public:
  explicit VLayoutGrid(Layout* layout = nullptr) : LayoutObject(layout) {}
  SInt16 GetObjectKind() const override { return 37; }
  UInt8 GetRecordKind() const override;
  bool IsFrame() const override { return true; }
  bool HasListContents() const override { return true; }
  Handle MakeObjectRecord() override;
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  // A list box is copied by its own Part: null here.
  LayoutObject* Clone() const override;
};

}  // namespace forms
