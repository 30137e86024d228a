/*
 * Implements a layout object that owns other layout objects in a doubly linked list and passes
 * changes and queries on to them. Nested groups work by recursion, as the virtual calls made on a
 * child run the same code one level down. The links live in the children and the group keeps the
 * two ends, so appending and removing must keep both in step. Writing puts out the group's own
 * chunk before its children's, while the reading methods take in only the group's own data.
 */
#include "forms/layout/GroupObject.h"

#include <algorithm>
#include <cstring>

#include "forms/layout/LayoutObjectIFF.h"
#include "forms/runtime/FormRecords.h"
#include "platform/Endian.h"

namespace forms {

namespace {

constexpr SInt32 kGroupBlockBytes = 8;
constexpr OSType kChildrenGroup = MakeOSType("OBJG");

}  // namespace

// Copies only the base part, so the new group's list starts empty. Sharing the child pointers
// would make both destructors delete the same objects.
GroupObject::GroupObject(const GroupObject& other) : LayoutObject(other) {}

GroupObject::~GroupObject() {
  for (LayoutObject* child = first_; child != nullptr;) {
    // The link is stored in the child, so it must be read before the delete.
    LayoutObject* next = child->GetNext();
    delete child;
    child = next;
  }
}

UInt8 GroupObject::GetRecordKind() const { return kGroupObject; }

// The child's old links are overwritten, not unlinked, so it must not be in another list at this
// point.
void GroupObject::AppendChild(LayoutObject* child) {
  child->SetGroup(this);
  child->SetPrevious(last_);
  child->SetNext(nullptr);
  if (last_ != nullptr)
    last_->SetNext(child);
  else
    first_ = child;
  last_ = child;
}

void GroupObject::RemoveChild(LayoutObject* child) {
  bool found = false;
  // Compares addresses only, so a null or foreign pointer is never dereferenced and leaves the
  // list as it was.
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    if (it.Current() == child) found = true;
  if (!found) return;
  if (child->GetPrevious() != nullptr) child->GetPrevious()->SetNext(child->GetNext());
  if (child->GetNext() != nullptr) child->GetNext()->SetPrevious(child->GetPrevious());
  if (first_ == child) first_ = child->GetNext();
  if (last_ == child) last_ = child->GetPrevious();
  delete child;
}

LayoutObject* GroupObject::Clone() const {
  GroupObject* copy = new GroupObject(*this);
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next()) {
    LayoutObject* child = it.Current()->Clone();
    if (child == nullptr) {
      // The copy already owns the children cloned so far, and its destructor frees them. The
      // result is a whole clone or null.
      delete copy;
      return nullptr;
    }
    copy->AppendChild(child);
  }
  return copy;
}

void GroupObject::FitToChildren() {
  bool any = false;
  Rect u = {0, 0, 0, 0};
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next()) {
    Rect r;
    it.Current()->GetRect(&r);
    // The first child's rect seeds the union; starting from the zero rect would stretch it to the
    // origin. For example, (top 10, left 20, bottom 30, right 40) and (5, 25, 50, 35) give (5, 20,
    // 50, 40). A group with no children keeps its rect.
    if (!any) {
      u = r;
      any = true;
      continue;
    }
    u.top = std::min(u.top, r.top);
    u.left = std::min(u.left, r.left);
    u.bottom = std::max(u.bottom, r.bottom);
    u.right = std::max(u.right, r.right);
  }
  if (any) SetRect(u);
}

SInt32 GroupObject::GetFillPattern(UInt8 pattern[8], UInt8* filled) const {
  SInt32 taken = 0;
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next()) {
    UInt8 p[8];
    UInt8 flag = 0;
    if (it.Current()->GetFillPattern(p, &flag) == 0) continue;
    ++taken;
    // The pattern is not written here: flags 1 then 0x81 answer 2 with flag 0x81 and the first
    // child's pattern. A nested group with mixed fills reports 255, which also has this bit, so it
    // ends the outer walk too.
    if (flag & 0x80) {
      *filled = flag;
      return taken;
    }
    if (taken == 1) {
      std::memcpy(pattern, p, 8);
      *filled = flag;
    } else if (flag != *filled || std::memcmp(p, pattern, 8) != 0) {
      *filled = 255;
      return taken;
    }
  }
  return taken;
}

void GroupObject::SetFillPattern(const UInt8 pattern[8], UInt8 filled) {
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    it.Current()->SetFillPattern(pattern, filled);
}
void GroupObject::SetBorderPattern(const UInt8 pattern[8], UInt8 framed) {
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    it.Current()->SetBorderPattern(pattern, framed);
}
void GroupObject::SetPenSize(SInt16 width, SInt16 height) {
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    it.Current()->SetPenSize(width, height);
}
void GroupObject::SetTextFace(SInt16 face, SInt16 mask) {
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    it.Current()->SetTextFace(face, mask);
}
void GroupObject::SetFont(SInt16 font) {
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    it.Current()->SetFont(font);
  // Must follow the loop: a nested group refits itself in its own call, and its new rect is then
  // used here.
  FitToChildren();
}
void GroupObject::SetTextSize(SInt16 size) {
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    it.Current()->SetTextSize(size);
  FitToChildren();
}
void GroupObject::SetJustification(SInt16 justification) {
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    it.Current()->SetJustification(justification);
}
void GroupObject::SetTextStyle(SInt16 styleId) {
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    it.Current()->SetTextStyle(styleId);
  FitToChildren();
}

void GroupObject::ScaleRect(SInt16 percent, bool scaleSize) {
  LayoutObject::ScaleRect(percent, scaleSize);
  for (LayoutGroupIterator it(*this); it.Current() != nullptr; it.Next())
    it.Current()->ScaleRect(percent, scaleSize);
}

SInt32 GroupObject::ReadFromBlock(const UInt8* data, SInt32 size) {
  if (size > kGroupBlockBytes) ReadBlockRect(data);
  return kGroupBlockBytes;
}

Handle GroupObject::MakeObjectRecord() {
  Handle record = NewGroupObjectRecord();
  if (record == nullptr) return nullptr;
  FillRecordHeader(record, false);
  if (HasLook()) {
    GroupObjectRecord::lookHandler::Set(record, GetLookHandler());
    GroupObjectRecord::lookNumber::Set(record, GetLookOption());
  }
  return record;
}

SInt32 GroupObject::ReadChunk(const LayoutReadState&, ChunkBodyReader& in) {
  bool more = false;
  // A body that ends after the head is accepted: the error code is then kLayoutChunkOk, and the
  // option fields below are not read.
  if (SInt32 err = ReadChunkHead(in, true, &more); err != kLayoutChunkOk || !more) return err;
  (void)in.BytesWhileLeft({&recordOptionA, &layer, &recordOptionB, &hidden, &designOptionC});
  return kLayoutChunkOk;
}

SInt32 GroupObject::WriteChunks(LayoutWriteState& state, LayoutChunkSink& sink) const {
  ChunkBodyWriter out(sink.Order());
  WriteChunkHead(out, true);
  // The order of these bytes must match the list in ReadChunk.
  out.Bytes({recordOptionA, layer, recordOptionB, hidden, designOptionC});
  if (SInt32 err = sink.PutChunk(ChunkId(), out.Data()); err != kLayoutChunkOk) return err;
  if (SInt32 err = sink.StartGroup(kChildrenGroup); err != kLayoutChunkOk) return err;
  SInt32 result = kLayoutChunkOk;
  for (LayoutGroupIterator it(*this); it.Current() != nullptr && result == kLayoutChunkOk;
       it.Next()) {
    result = it.Current()->WriteChunks(state, sink);
    if (result == kLayoutChunkOk) result = PutThemeList(sink, *it.Current());
  }
  // Runs once the group has been started, even if a child failed. The child's error takes
  // precedence, and the code from ending the group counts only when all children were written.
  const SInt32 ended = sink.EndGroup();
  return result != kLayoutChunkOk ? result : ended;
}

}  // namespace forms
