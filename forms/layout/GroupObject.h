// A group of layout objects (chunk GRUP, followed by a FORM OBJG holding the
// children's chunks). The group owns its children, kept in a list of their
// own whose members' group field points back at it; the attribute setters
// are handed on to every child.
#pragma once

#include "forms/layout/LayoutObject.h"

namespace forms {

class GroupObject : public LayoutObject {
 public:
  explicit GroupObject(Layout* layout = nullptr) : LayoutObject(layout) {}
  // Deletes the children.
  ~GroupObject() override;

  SInt16 GetObjectKind() const override { return 10; }
  // The rect (read when more than 8 bytes are there); answers 8. The
  // children follow as a nested object list that the form reader reads.
  SInt32 ReadFromBlock(const UInt8* data, SInt32 size) override;
  // The group's own record; the children's are built by the reader.
  Handle MakeObjectRecord() override;
  UInt8 GetRecordKind() const override;
  bool IsGroup() const override { return true; }
  // The children that have a fill: a child whose flag has its top bit set
  // gives that flag and ends the walk; otherwise the first child's pattern
  // and flag, and a later child with another gives flag 255 and ends it.
  // Answers the number of children taken.
  SInt32 GetFillPattern(UInt8 pattern[8], UInt8* filled) const override;
  void SetFillPattern(const UInt8 pattern[8], UInt8 filled) override;
  void SetBorderPattern(const UInt8 pattern[8], UInt8 framed) override;
  void SetPenSize(SInt16 width, SInt16 height) override;
  void SetTextFace(SInt16 face, SInt16 mask) override;
  // These three then make the group's rect the union of its children's.
  void SetFont(SInt16 font) override;
  void SetTextSize(SInt16 size) override;
  void SetJustification(SInt16 justification) override;
  void SetTextStyle(SInt16 styleId) override;
  // Clones every child, in order, into the copy's own list.
  LayoutObject* Clone() const override;
  // Scales the group, then every child.
  void ScaleRect(SInt16 percent, bool scaleSize) override;
  LayoutObject* GetFirstChild() const override { return first_; }

  void SetFirstChild(LayoutObject* child) { first_ = child; }
  void SetLastChild(LayoutObject* child) { last_ = child; }
  LayoutObject* GetLastChild() const { return last_; }
  // Links `child` after the last child (the group owns it from then on).
  void AppendChild(LayoutObject* child);
  // When `child` is one of the group's children: unlinks and deletes it.
  void RemoveChild(LayoutObject* child);

  OSType ChunkId() const { return MakeOSType("GRUP"); }
  SInt32 ReadChunk(const LayoutReadState& state, ChunkBodyReader& in) override;
  // The GRUP chunk, then a FORM OBJG of each child's chunks and theme list;
  // the group is ended even after a child's failure, whose code is
  // answered.
  SInt32 WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const override;

  UInt8 groupFlag = 0;

 protected:
  GroupObject(const GroupObject& other);

 private:
  void FitToChildren();

  LayoutObject* first_ = nullptr;
  LayoutObject* last_ = nullptr;
};

}  // namespace forms
