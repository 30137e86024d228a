#include "forms/runtime/FormRecords.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "debugger/breaks/BreakManager.h"
#include "framework/core/VObject.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/SortOrder.h"

namespace forms {

namespace {

// A cleared record of `size` bytes of that kind; null with the memory error
// in LastFileError.
Handle NewRecord(Size size, UInt8 kind) {
  Handle record = NewHandleClear(size);
  LastFileError() = MemError();
  if (record == nullptr) return nullptr;
  FormObjectRecord::kind::Set(record, kind);
  return record;
}

// A rectangle record turned into one of the other plain shapes.
Handle NewShapeOfKind(UInt8 kind) {
  Handle record = NewRectObjectRecord();
  if (record == nullptr) return nullptr;
  FormObjectRecord::kind::Set(record, kind);
  ShapeObjectRecord::foreColor::Set(record, 0);
  ShapeObjectRecord::backColor::Set(record, 0);
  return record;
}

}  // namespace

namespace FormObjectRecord {

Rect GetRect(Handle record) {
  UInt8 b[8];
  rect::Get(record, b);
  return Rect{SInt16(platform::ReadBE16(b)), SInt16(platform::ReadBE16(b + 2)),
              SInt16(platform::ReadBE16(b + 4)), SInt16(platform::ReadBE16(b + 6))};
}

void SetRect(Handle record, const Rect& r) {
  UInt8 b[8];
  platform::WriteBE16(b, UInt16(r.top));
  platform::WriteBE16(b + 2, UInt16(r.left));
  platform::WriteBE16(b + 4, UInt16(r.bottom));
  platform::WriteBE16(b + 6, UInt16(r.right));
  rect::Set(record, b);
}

}  // namespace FormObjectRecord

namespace FormRecord {

namespace {
Size FirstOffset(SInt32 page) { return kPageTableOffset + Size(page) * kFormPageEntryBytes; }
}  // namespace

SInt32 PageEntries(Handle form) {
  if (!detail::Inside(form, kPageTableOffset, 0)) return 0;
  return SInt32((GetHandleSize(form) - kPageTableOffset) / kFormPageEntryBytes);
}

Handle PageFirst(Handle form, SInt32 page) {
  if (page < 0 || page >= PageEntries(form)) return nullptr;
  return static_cast<Handle>(
      FormSlotObject(SInt32(platform::ReadBE32(detail::At(form, FirstOffset(page))))));
}

Handle PageLast(Handle form, SInt32 page) {
  if (page < 0 || page >= PageEntries(form)) return nullptr;
  return static_cast<Handle>(
      FormSlotObject(SInt32(platform::ReadBE32(detail::At(form, FirstOffset(page) + 4)))));
}

void SetPageFirst(Handle form, SInt32 page, Handle record) {
  if (page < 0 || page >= PageEntries(form)) return;
  platform::WriteBE32(detail::At(form, FirstOffset(page)), UInt32(FormSlotId(record)));
}

void SetPageLast(Handle form, SInt32 page, Handle record) {
  if (page < 0 || page >= PageEntries(form)) return;
  platform::WriteBE32(detail::At(form, FirstOffset(page) + 4), UInt32(FormSlotId(record)));
}

}  // namespace FormRecord

void ResetObjectRecordHeader(Handle record) {
  using namespace FormObjectRecord;
  next::Set(record, nullptr);
  runtimeObject::Set(record, nullptr);
  rowCondition::Set(record, 0);
  inheritedTable::Set(record, 0);
  inheritedFormId::Set(record, 0);
  flags::Set(record, UInt8(flags::Get(record) & 0x3F));
  const Str255 empty = {0};
  name::Set(record, empty);
}

// The handles are cleared, so only the defaults that are not zero are set.
Handle NewFieldObjectRecord() {
  Handle record = NewRecord(kFieldRecordBytes, kFieldObject);
  if (record != nullptr) FieldObjectRecord::dialect::Set(record, -2);
  return record;
}

Handle NewRectObjectRecord() { return NewRecord(kShapeRecordBytes, kRectObject); }
Handle NewRoundRectObjectRecord() { return NewShapeOfKind(kRoundRectObject); }
Handle NewOvalObjectRecord() { return NewShapeOfKind(kOvalObject); }
Handle NewLineObjectRecord() { return NewShapeOfKind(kLineObject); }

Handle NewTextObjectRecord() {
  Handle record = NewRecord(kTextRecordBytes, kTextObject);
  if (record != nullptr) TextObjectRecord::opaque::Set(record, 1);
  return record;
}

Handle NewPictureObjectRecord() { return NewRecord(kPictureRecordBytes, kPictureObject); }
Handle NewSubformObjectRecord() { return NewRecord(kSubformRecordBytes, kSubformObject); }

Handle NewVariableObjectRecord() {
  Handle record = NewRecord(kVariableRecordBytes, kVariableObject);
  if (record == nullptr) return nullptr;
  VariableObjectRecord::pictureStepTime::Set(record, -1);
  VariableObjectRecord::dialect::Set(record, -2);
  return record;
}

Handle NewFormRecord() {
  Handle form = NewRecord(kFormRecordBytes, kFormObject);
  if (form == nullptr) return nullptr;
  using namespace FormRecord;
  eventMask1::Set(form, 0x1EBD3FFF);
  sizeFollowsWindow::Set(form, 1);
  widthProperty::Set(form, -1);
  heightProperty::Set(form, -1);
  maxWidth::Set(form, 32767);
  maxHeight::Set(form, 32767);
  return form;
}

Handle NewGroupObjectRecord() { return NewRecord(kGroupRecordBytes, kGroupObject); }
Handle NewMatrixObjectRecord() { return NewRecord(kMatrixRecordBytes, kMatrixObject); }
Handle NewListBoxObjectRecord() { return NewRecord(kListBoxRecordBytes, kListBoxObject); }

Handle NewObjectRecordOfKind(UInt8 kind) {
  switch (kind) {
    case kFieldObject: return NewFieldObjectRecord();
    case kRectObject: return NewRectObjectRecord();
    case kRoundRectObject: return NewRoundRectObjectRecord();
    case kOvalObject: return NewOvalObjectRecord();
    case kLineObject: return NewLineObjectRecord();
    case kTextObject: return NewTextObjectRecord();
    case kVariableObject: return NewVariableObjectRecord();
    case kPictureObject: return NewPictureObjectRecord();
    case kSubformObject: return NewSubformObjectRecord();
    case kGroupObject: return NewGroupObjectRecord();
    case kMatrixObject: return NewMatrixObjectRecord();
    case kListBoxObject: return NewListBoxObjectRecord();
    case kGroupBoxObject: {
      Handle record = NewTextObjectRecord();
      if (record != nullptr) FormObjectRecord::kind::Set(record, kGroupBoxObject);
      return record;
    }
    default: return nullptr;
  }
}

namespace {

// Takes a handle out of the registry and frees it.
void DisposeRegistered(Handle h) {
  if (h == nullptr) return;
  ForgetFormSlotObject(h);
  DisposeHandle(h);
}

}  // namespace

namespace {

// The drag-and-drop properties a record was made with (by its layout
// object) belong to the record (a list box's until its form object takes
// them).
template <class Slot>
void DisposeDragProperties(Handle record) {
  auto* properties = static_cast<VObject*>(Slot::Get(record));
  if (properties == nullptr) return;
  ForgetFormSlotObject(properties);
  Slot::Set(record, nullptr);
  delete properties;
}

// Frees what a record owns besides other records.
void DisposeOwnedHandles(Handle record) {
  switch (FormObjectRecord::kind::Get(record)) {
    case kFieldObject:
      DisposeRegistered(FieldObjectRecord::extraRecord::GetHandle(record));
      DisposeDragProperties<FieldObjectRecord::dragProperties>(record);
      break;
    case kVariableObject:
      DisposeRegistered(VariableObjectRecord::extraRecord::GetHandle(record));
      DisposeRegistered(VariableObjectRecord::designData::GetHandle(record));
      DisposeDragProperties<VariableObjectRecord::dragProperties>(record);
      break;
    case kTextObject:
    case kGroupBoxObject: DisposeRegistered(TextObjectRecord::text::GetHandle(record)); break;
    case kPictureObject: DisposeRegistered(PictureObjectRecord::picture::GetHandle(record)); break;
    case kListBoxObject:
      DisposeRegistered(ListBoxObjectRecord::settings::GetHandle(record));
      DisposeDragProperties<ListBoxObjectRecord::dragProperties>(record);
      break;
    // The loading registered the form with the break manager under its id.
    case kFormObject: debugger::UnregisterFormHandle(record); break;
    default: break;
  }
}

// Every record reachable from `start` (along next unless it is the start and
// followStartNext is clear, a group's members, a form's pages) is gathered
// first and then freed once: page 0's tail linked into a page, a form record
// heading its own page 0 or a damaged chain that loops never frees a record
// twice or walks without end.
void DisposeReachable(Handle start, bool followStartNext) {
  std::vector<Handle> work{start};
  std::unordered_set<Handle> seen;
  std::vector<Handle> records;
  while (!work.empty()) {
    Handle record = work.back();
    work.pop_back();
    if (record == nullptr || !seen.insert(record).second) continue;
    records.push_back(record);
    if (record != start || followStartNext)
      work.push_back(FormObjectRecord::next::GetHandle(record));
    switch (FormObjectRecord::kind::Get(record)) {
      case kGroupObject: work.push_back(GroupObjectRecord::groupMembers::GetHandle(record)); break;
      case kFormObject: {
        // A compact form's next word is page 1's head, which it owns.
        work.push_back(FormObjectRecord::next::GetHandle(record));
        const SInt32 entries = FormRecord::PageEntries(record);
        for (SInt32 page = 0; page < entries; ++page) {
          work.push_back(FormRecord::PageFirst(record, page));
          work.push_back(FormRecord::PageLast(record, page));
        }
        break;
      }
      default: break;
    }
  }
  for (Handle record : records) {
    DisposeOwnedHandles(record);
    DisposeRegistered(record);
  }
}

}  // namespace

void DisposeObjectRecord(Handle record) {
  if (record != nullptr) DisposeReachable(record, false);
}

void DisposeObjectList(Handle first) {
  if (first != nullptr) DisposeReachable(first, true);
}

Handle GetFormPageObjects(Handle record, SInt16 page) {
  if (record == nullptr) return nullptr;
  if (FormObjectRecord::kind::Get(record) != kFormObject) return record;
  if (page < 0 || page > FormRecord::pageCount::Get(record) ||
      page >= FormRecord::PageEntries(record))
    return nullptr;
  Handle first0 = FormRecord::PageFirst(record, 0);
  Handle last0 = FormRecord::PageLast(record, 0);
  if (page == 0) {
    if (last0 != nullptr) FormObjectRecord::next::Set(last0, nullptr);
    return first0;
  }
  Handle firstN = FormRecord::PageFirst(record, page);
  if (first0 == nullptr) return firstN;
  FormObjectRecord::next::Set(last0, firstN);
  return first0;
}

namespace {

// The extent of a list: lines by their larger edge, the form's own record
// skipped, from 1. (The scroll bars of run-time objects are added by the
// run-time objects' own extent, which the context asks for.)
SInt16 ObjectsExtent(Handle first, bool horizontal) {
  SInt16 extent = 1;
  std::unordered_set<Handle> seen;
  for (Handle r = first; r != nullptr && seen.insert(r).second;
       r = FormObjectRecord::next::GetHandle(r)) {
    if (FormObjectRecord::kind::Get(r) == kFormObject) continue;
    const Rect box = FormObjectRecord::GetRect(r);
    SInt16 edge = horizontal ? box.right : box.bottom;
    if (FormObjectRecord::kind::Get(r) == kLineObject)
      edge = horizontal ? std::max(box.left, box.right) : std::max(box.top, box.bottom);
    extent = std::max(extent, edge);
  }
  return extent;
}

// Searches a form's pages 0 to n, or the chain from any other record.
template <typename Matches>
Handle FindInForm(Handle record, Matches matches) {
  if (record == nullptr) return nullptr;
  std::vector<Handle> starts;
  if (FormObjectRecord::kind::Get(record) == kFormObject) {
    const SInt32 pages =
        std::min<SInt32>(FormRecord::pageCount::Get(record), FormRecord::PageEntries(record) - 1);
    for (SInt32 page = 0; page <= pages; ++page)
      starts.push_back(FormRecord::PageFirst(record, page));
  } else {
    starts.push_back(record);
  }
  std::unordered_set<Handle> seen;
  for (Handle start : starts)
    for (Handle r = start; r != nullptr && seen.insert(r).second;
         r = FormObjectRecord::next::GetHandle(r))
      if (matches(r)) return r;
  return nullptr;
}

}  // namespace

SInt16 GetObjectsRight(Handle first) { return ObjectsExtent(first, true); }
SInt16 GetObjectsBottom(Handle first) { return ObjectsExtent(first, false); }

Handle FindObjectByName(Handle record, ConstStr255Param name) {
  return FindInForm(record, [name](Handle r) {
    Str255 own;
    FormObjectRecord::name::Get(r, own);
    return CompareVariableNames(own, name) == kCompareEqual;
  });
}

Handle FindVariableObjectByName(Handle record, ConstStr255Param name) {
  return FindInForm(record, [name](Handle r) {
    if (FormObjectRecord::kind::Get(r) != kVariableObject) return false;
    Str255 own;
    VariableObjectRecord::variableName::Get(r, own);
    return CompareVariableNames(own, name) == kCompareEqual;
  });
}

}  // namespace forms
