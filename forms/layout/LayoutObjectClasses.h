// Every layout object class: the shapes, pictures, texts, groups and
// subforms of their own headers, and the objects that show and take a
// value — fields, variables (and the list box's column and header
// sub-objects, which are variables) and the list box layout. What their own
// Parts compute (a field's data kind, a variable's tool code by its display
// kind, their chunks and blocks) is left to those classes: here they answer
// their kinds, keep their text attributes and build a record of their kind.
#pragma once

#include "forms/layout/DrawingObject.h"
#include "forms/layout/GroupObject.h"
#include "forms/layout/ImageObject.h"
#include "forms/layout/LayoutObject.h"
#include "forms/layout/SubFormObject.h"
#include "forms/layout/TextObject.h"

namespace forms {

// Keeps the text style of the editable objects.
struct LayoutTextStyle {
  SInt16 font = 0;
  SInt16 size = 0;
  SInt16 face = 0;
  SInt16 justification = 0;
  SInt16 textStyle = -1;
};

// Fields and variables: objects that show and take a value.
class EditableObject : public LayoutObject {
 public:
  explicit EditableObject(Layout* layout = nullptr) : LayoutObject(layout) {}
  bool IsEditable() const override { return true; }
  // A record of the object's kind with the common part filled.
  Handle MakeObjectRecord() override;
  // Their blocks are their own Part's: -1 here.
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  void GetTextMetrics(SInt16* lineHeight, SInt16* baseline) const override;
  void SetTextFace(SInt16 face, SInt16 mask) override;
  void SetFont(SInt16 font) override;
  void SetTextSize(SInt16 size) override;
  void SetJustification(SInt16 justification) override;
  void SetTextStyle(SInt16 styleId) override;
  // Fields and variables are copied by their own Part: null here.
  LayoutObject* Clone() const override;
  // The kind of data the object shows: a field computes it from its field.
  virtual SInt32 GetDataKind() const = 0;

  const LayoutTextStyle& GetTextStyle() const { return style_; }

 protected:
  EditableObject(const EditableObject& other) = default;

 private:
  LayoutTextStyle style_;
};

class FieldObject : public EditableObject {
 public:
  explicit FieldObject(Layout* layout = nullptr) : EditableObject(layout) {}
  SInt16 GetObjectKind() const override { return 12; }
  UInt8 GetRecordKind() const override;
  bool IsField() const override { return true; }
};

// A variable; its design-time kind follows its display kind, which its own
// Part maps.
class VarObject : public EditableObject {
 public:
  explicit VarObject(Layout* layout = nullptr) : EditableObject(layout) {}
  UInt8 GetRecordKind() const override;
  bool IsVariable() const override { return true; }
  SInt32 GetDataKind() const override { return 5; }
};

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
