// LayoutObject: the design-time side of one form object. A form file is
// read into a tree of layout objects; each knows its design-time kind, the
// kind of the object record it builds for the run time (MakeObjectRecord,
// forms/runtime/FormRecords.h), its name (at most 31 characters) and two
// 32-bit attribute words. The kinds' own classes are DrawingObject.h and
// LayoutObjectClasses.h.
//
// The base answers every query of the classes alike with a fixed answer
// (the kind tests 0, the line metrics -1, the text limit 32000) and ignores
// the style setters; a class that has the property answers for itself.
// The virtual operations are declared in the order every class shares.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace forms {

class LayoutObject : public VObject {
 public:
  LayoutObject() = default;
  // Releases the attribute handle.
  ~LayoutObject() override;
  LayoutObject(const LayoutObject&) = delete;
  LayoutObject& operator=(const LayoutObject&) = delete;

  // The design-time kind of the object (1 rectangle ... 37 list box).
  virtual SInt16 GetObjectKind() const = 0;
  // A new object record of GetRecordKind with the object's rectangle and
  // name, owned by the caller; null when memory is short.
  virtual Handle MakeObjectRecord();
  virtual void GetAttributeWords(UInt32* first, UInt32* second) const;
  // The attribute words and a third value, 0.
  virtual void GetAttributeWords(UInt32* first, UInt32* second, SInt32* third) const;
  virtual UInt32 GetFirstAttributeWord() const;
  virtual UInt32 GetSecondAttributeWord() const;
  // The longest text the object takes: 32000 unless the object computes it.
  virtual SInt32 GetTextLimit() const;
  // At most the first 31 characters of `name` become the object's name.
  virtual void SetName(ConstStr255Param name);
  // Called after SetName; nothing unless the object derives more from it.
  virtual void NameChanged();
  // The kind of the record MakeObjectRecord builds (FormObjectKind).
  virtual UInt8 GetRecordKind() const = 0;
  // -- what the object is: each class answers true to its own --
  virtual bool IsGroupObject() const;
  virtual bool IsMatrixObject() const;
  virtual bool IsEditableObject() const;
  virtual bool IsFieldObject() const;
  virtual bool IsVariableObject() const;
  virtual bool IsSubformObject() const;
  // No class of the layout answers true.
  virtual bool IsSpareKind() const;
  virtual bool IsLayoutFrame() const;
  // The font's line height and its ascent plus leading; -1 and -1 for an
  // object without text.
  virtual void GetLineMetrics(SInt16* lineHeight, SInt16* ascentAndLeading) const;
  // Recomputes what the metrics derive from; nothing in the base.
  virtual void UpdateMetrics();
  virtual void SetFirstAttributeWord(UInt32 word);
  virtual void SetSecondAttributeWord(UInt32 word);
  // -- colours and flags: kept by the drawing, editable, text and picture
  // objects, ignored (and 0) by the others --
  virtual SInt32 GetColorFlags() const;
  virtual void SetForeColor(SInt32 color);
  virtual void SetBackColor(SInt32 color);
  virtual void SetColorFlags(SInt32 flags);
  // A subform's own word; ignored by the other objects.
  virtual void SetSubformWord(SInt16 word);
  // -- text style: kept by the editable and text objects --
  virtual void SetFontStyle(UInt8 style);
  virtual void SetFontNumber(SInt16 font);
  virtual void SetFontSize(SInt16 size);
  virtual void SetJustification(SInt16 justification);
  virtual void SetTextAttribute(SInt32 attribute);
  // Scales the rectangle by percentages (100: unchanged), computed in 64
  // bits and pinned to 16 bits.
  virtual void ScaleRect(SInt32 horizontalPercent, SInt32 verticalPercent);
  // -- list boxes: the layouts of list boxes answer for themselves --
  virtual bool IsListBoxLayout() const;
  virtual SInt32 GetColumnCount() const;
  virtual SInt32 GetSelectedColumn() const;
  virtual void SelectColumn(SInt32 column);
  virtual void ClearColumnSelection();
  virtual void GetHeaderHeight(SInt16* out) const;

  // -- non-virtual --
  // The name, at most 31 characters.
  void GetName(Str255 out) const;
  const Rect& GetRect() const { return rect_; }
  void SetRect(const Rect& r) { rect_ = r; }
  // The handle of attributes the object owns (disposed with it); setting
  // another disposes the one held.
  Handle GetAttributeHandle() const { return attributes_; }
  void SetAttributeHandle(Handle attributes);

 protected:
  // Sets the rectangle and the name of a new record of the object.
  void FillRecordHeader(Handle record) const;

 private:
  Str31 name_ = {0};
  Rect rect_ = {0, 0, 0, 0};
  UInt32 firstWord_ = 0;
  UInt32 secondWord_ = 0;
  Handle attributes_ = nullptr;
};

// Walks layout objects one by one; Current is null at the end.
class LayoutObjectIterator {
 public:
  virtual ~LayoutObjectIterator() = default;
  virtual LayoutObject* Current() const = 0;
  virtual void Next() = 0;
};

}  // namespace forms
