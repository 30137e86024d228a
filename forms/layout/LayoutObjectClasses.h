// The layout objects other than the shapes: pictures and library pictures,
// static texts and group boxes, groups, subforms, fields, variables (and the
// list box's column and header sub-objects, which are variables), and the
// list box layout. What their own Parts compute (a text's limit, a field's
// data kind, a variable's design-time kind by its display kind) is left
// abstract here.
#pragma once

#include <vector>

#include "forms/layout/DrawingObject.h"
#include "forms/layout/LayoutObject.h"

namespace forms {

// A picture; owns its picture handle.
class ImageObject : public LayoutObject {
 public:
  ~ImageObject() override;
  SInt16 GetObjectKind() const override { return 5; }
  UInt8 GetRecordKind() const override;
  SInt32 GetColorFlags() const override { return colors_.flags; }
  void SetForeColor(SInt32 color) override { colors_.fore = color; }
  void SetBackColor(SInt32 color) override { colors_.back = color; }
  void SetColorFlags(SInt32 flags) override { colors_.flags = flags; }
  virtual void SetPictureAttribute(UInt32 attribute);
  // The picture's option word; 0 for every picture of the layout.
  virtual SInt32 GetPictureOption() const;

  UInt32 GetPictureAttribute() const { return pictureAttribute_; }
  // The object takes over the picture (disposing the one it had).
  void AdoptPicture(Handle picture);
  Handle GetOwnPicture() const { return picture_; }

 private:
  LayoutColors colors_;
  UInt32 pictureAttribute_ = 0;
  Handle picture_ = nullptr;
};

// A picture of the structure's picture library.
class LibraryImageObject : public ImageObject {
 public:
  SInt16 GetObjectKind() const override { return 6; }
  // At most the first 30 characters.
  void SetLibraryName(ConstStr255Param name);
  void GetLibraryName(Str255 out) const;
  void SetLibraryAttribute(SInt32 attribute) { libraryAttribute_ = attribute; }
  // The picture shown: the library's entry at the index (from 0) that the
  // library attribute gave on first use, when the library has that entry
  // and its picture; else the object's own picture. Never dispose it.
  Handle FindPicture();

 private:
  Str31 libraryName_ = {0};
  SInt32 libraryAttribute_ = 0;
  SInt32 libraryIndex_ = 0;
  bool indexTaken_ = false;
};

// Keeps the text style of the editable and text objects.
struct LayoutTextStyle {
  SInt16 font = 0;
  SInt16 size = 0;
  UInt8 style = 0;
  SInt16 justification = 0;
  SInt32 attribute = 0;
};

// A static text; owns its text handle. Its text limit is its own Part's.
class TextObject : public LayoutObject {
 public:
  ~TextObject() override;
  SInt16 GetObjectKind() const override { return 7; }
  UInt8 GetRecordKind() const override;
  SInt32 GetTextLimit() const override = 0;
  void GetLineMetrics(SInt16* lineHeight, SInt16* ascentAndLeading) const override;
  SInt32 GetColorFlags() const override { return colors_.flags; }
  void SetForeColor(SInt32 color) override { colors_.fore = color; }
  void SetBackColor(SInt32 color) override { colors_.back = color; }
  void SetColorFlags(SInt32 flags) override { colors_.flags = flags; }
  void SetFontStyle(UInt8 style) override { style_.style = style; }
  void SetFontNumber(SInt16 font) override { style_.font = font; }
  void SetFontSize(SInt16 size) override { style_.size = size; }
  void SetJustification(SInt16 justification) override { style_.justification = justification; }
  void SetTextAttribute(SInt32 attribute) override { style_.attribute = attribute; }

  // The object takes over the text (disposing the one it had).
  void AdoptText(Handle text);
  Handle GetText() const { return text_; }
  const LayoutTextStyle& GetTextStyle() const { return style_; }

 private:
  LayoutColors colors_;
  LayoutTextStyle style_;
  Handle text_ = nullptr;
};

class GroupBoxObj : public TextObject {
 public:
  SInt16 GetObjectKind() const override { return 8; }
  UInt8 GetRecordKind() const override;
};

// A group: lists its members (which the form's tree owns) up to its end.
class GroupObject : public LayoutObject {
 public:
  SInt16 GetObjectKind() const override { return 10; }
  UInt8 GetRecordKind() const override;
  bool IsGroupObject() const override { return true; }
  void AddMember(LayoutObject* member) { members_.push_back(member); }
  const std::vector<LayoutObject*>& GetMembers() const { return members_; }

 private:
  std::vector<LayoutObject*> members_;
};

// The members of a group in order; ends at the group's end.
class LayoutGroupIterator : public LayoutObjectIterator {
 public:
  explicit LayoutGroupIterator(const GroupObject& group) : group_(group) {}
  LayoutObject* Current() const override;
  void Next() override;

 private:
  const GroupObject& group_;
  size_t position_ = 0;
};

class SubFormObject : public LayoutObject {
 public:
  SInt16 GetObjectKind() const override { return 11; }
  UInt8 GetRecordKind() const override;
  bool IsSubformObject() const override { return true; }
  void SetSubformWord(SInt16 word) override { word_ = word; }
  SInt16 GetSubformWord() const { return word_; }

 private:
  SInt16 word_ = 0;
};

// Fields and variables: objects that show and take a value.
class EditableObject : public LayoutObject {
 public:
  bool IsEditableObject() const override { return true; }
  void GetLineMetrics(SInt16* lineHeight, SInt16* ascentAndLeading) const override;
  SInt32 GetColorFlags() const override { return colors_.flags; }
  void SetForeColor(SInt32 color) override { colors_.fore = color; }
  void SetBackColor(SInt32 color) override { colors_.back = color; }
  void SetColorFlags(SInt32 flags) override { colors_.flags = flags; }
  void SetFontStyle(UInt8 style) override { style_.style = style; }
  void SetFontNumber(SInt16 font) override { style_.font = font; }
  void SetFontSize(SInt16 size) override { style_.size = size; }
  void SetJustification(SInt16 justification) override { style_.justification = justification; }
  void SetTextAttribute(SInt32 attribute) override { style_.attribute = attribute; }
  // The kind of data the object shows: a field computes it from its field.
  virtual SInt32 GetDataKind() const = 0;

  const LayoutTextStyle& GetTextStyle() const { return style_; }

 private:
  LayoutColors colors_;
  LayoutTextStyle style_;
};

class FieldObject : public EditableObject {
 public:
  SInt16 GetObjectKind() const override { return 12; }
  UInt8 GetRecordKind() const override;
  bool IsFieldObject() const override { return true; }
};

// A variable; its design-time kind follows its display kind, which its own
// Part maps.
class VarObject : public EditableObject {
 public:
  UInt8 GetRecordKind() const override;
  bool IsVariableObject() const override { return true; }
  SInt32 GetDataKind() const override { return 5; }
};

// The column and the header of a list box, variables of the list.
class VGridSubObjectColumn : public VarObject {};
class VGridSubObjectHeader : public VarObject {};

// The layout of a list box.
class VLayoutGrid : public LayoutObject {
 public:
  SInt16 GetObjectKind() const override { return 37; }
  UInt8 GetRecordKind() const override;
  bool IsListBoxLayout() const override { return true; }
};

}  // namespace forms
