// Every layout object class: the shapes, pictures, texts, groups, subforms,
// fields and variables of their own headers, and the stand-in of a compact
// form's list box item for a program without the list box layout objects
// (forms/listbox/layout/ui/VLayoutGrid.h, installed through the list box
// makers of LayoutStream.h).
#pragma once

#include "forms/layout/DrawingObject.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/GroupObject.h"
#include "forms/layout/ImageObject.h"
#include "forms/layout/LayoutObject.h"
#include "forms/layout/SubFormObject.h"
#include "forms/layout/TextObject.h"

namespace forms {

// A compact list box item read without the list box makers: its rect and
// name (the rest stepped over), so the objects after it read in step; its
// record is a kind-22 record without settings.
class ListBoxPlaceholder : public LayoutObject {
 public:
  explicit ListBoxPlaceholder(Layout* layout = nullptr) : LayoutObject(layout) {}
  SInt16 GetObjectKind() const override { return 37; }
  UInt8 GetRecordKind() const override;
  bool IsFrame() const override { return true; }
  bool HasListContents() const override { return true; }
  Handle MakeObjectRecord() override;
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  // Not copied: null.
  LayoutObject* Clone() const override;
};

}  // namespace forms
