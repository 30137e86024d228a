// Publications and subscriptions.
//
// A publication's object array refers to the area's objects and never owns
// them: disposing a publication frees its two array blocks only. The
// arrays follow the area's list through every command that reorders,
// groups or deletes (chart/editor/ChartArrange.cpp keeps the copies Undo
// gives back through SwapSavedLinkObjects).
//
// What a publication shows other areas is its objects recorded as one
// picture, republished into the module's store whenever the publication is
// flagged; subscribers read it back by stamp, so an unchanged item costs
// them nothing.
#include "chart/editor/ChartLinks.h"

#include <cstring>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartPublishedItems.h"
#include "chart/base/ChartValue.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "chart/editor/ChartPictureObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/TextEdit.h"

namespace chart_links {
namespace {

constexpr OSType kPictKind = 0x50494354;  // 'PICT'

// Gives null at the end of the chain and also for a record too small to read, so the walks over
// area->links stop there instead of following a bad pointer.
Handle NextLink(Handle record) {
  ChartPublication* p = PublicationOf(record);
  return p != nullptr ? p->next : nullptr;
}

bool HoldsChanged(Handle list) {
  for (SInt16 i = 0; i < ObjectArrayCount(list); ++i)
    if (Handle o = ObjectArrayAt(list, i); o && (ObjectFlags(o) & kChartObjChanged)) return true;
  return false;
}

bool HoldsDeleted(Handle list) {
  for (SInt16 i = 0; i < ObjectArrayCount(list); ++i)
    if (Handle o = ObjectArrayAt(list, i); o && (ObjectMarks(o) & kChartMarkDeleted)) return true;
  return false;
}

// The list without its deleted objects, in place (a shrink cannot fail).
void DropDeleted(ChartArea* area, Handle list) {
  // out never runs ahead of i, so writing in place overwrites no entry still to be read: A, B, C
  // with B deleted becomes A, C, C and the count is then cut to 2. Empty entries are kept.
  SInt16 out = 0;
  const SInt16 n = ObjectArrayCount(list);
  for (SInt16 i = 0; i < n; ++i) {
    Handle o = ObjectArrayAt(list, i);
    if (o && (ObjectMarks(o) & kChartMarkDeleted)) continue;
    SetObjectArrayAt(list, out++, o);
  }
  (void)SetObjectArrayCount(area, out, list);
}

// The subscription's stamp written back into the object's link record.
void StoreStamp(Handle object, SInt32 stamp) {
  const SInt16 fixed = ChartObjectSize(ObjectKind(object));
  // The link record follows the fixed part of the object's image and starts with the stamp, stored
  // big-endian. An object with no link, or too short a one, is left alone rather than written past
  // its end.
  if (ObjGet8(object, chartobj::kLinkLength) < 9 || ChartObjectImageSize(object) < fixed + 4)
    return;
  platform::WriteBE32(ChartObjectImage(object) + fixed, UInt32(stamp));
}

// The publication's objects as one picture, into the store.
void Republish(ChartArea* area, Handle record) {
  ChartPublication* p = PublicationOf(record);
  if (p == nullptr || p->dataKind != kPictKind || p->name[0] == 0) return;
  // An emptied publication takes its item out of the store, so that subscribers are not served the
  // last picture it had.
  if (ObjectArrayCount(p->objects) == 0) {
    ChartWithdrawItem(p->dataKind, p->name, area->reference);
    return;
  }
  PicHandle picture = nullptr;
  if (RecordObjectsPicture(area, PublicationOf(record)->objects, &picture, true) != noErr ||
      picture == nullptr)
    return;
  // Recording allocates memory and may move the record's block, so the pointer taken at the top is
  // fetched again before it is used.
  p = PublicationOf(record);
  const OSErr err =
      ChartPublishItem(p->dataKind, p->name, area->reference, reinterpret_cast<Handle>(picture));
  KillPicture(picture);
  if (err != noErr)
    platform::Logf(platform::LogLevel::kWarning, "the publication \"%.*s\" is not published (%d)",
                   int(p->name[0]), reinterpret_cast<const char*>(p->name + 1), int(err));
}

}  // namespace
}  // namespace chart_links

// Turns a record's handle into a pointer, or null when the handle is null, its block is purged or
// it is too small to hold a ChartPublication. The pointer goes straight into a relocatable block:
// use it only until the next call that may allocate or move memory, then ask again. That is why
// callers fetch it anew so often.
ChartPublication* PublicationOf(Handle record) {
  using namespace chart_links;
  if (record == nullptr || *record == nullptr ||
      GetHandleSize(record) < Size(sizeof(ChartPublication)))
    return nullptr;
  return reinterpret_cast<ChartPublication*>(*record);
}

// ---- Records

OSErr NewLinkRecord(ChartArea* area, SInt16 nameLength, Handle* record) {
  using namespace chart_links;
  *record = nullptr;
  if (nameLength < 0) return paramErr;
  Handle objects = nullptr;
  if (const OSErr err = NewObjectArray(area, 0, &objects); err != noErr) return err;
  Handle h = NewHandleClear(Size(sizeof(ChartPublication)));
  if (h == nullptr) {
    ChartDisposeHandle(&objects);
    return memFullErr;
  }
  // Copying a freshly constructed record over the block gives the fields their declared defaults,
  // which zeroed memory alone need not do.
  ChartPublication head;
  head.objects = objects;
  head.dataKind = kPictKind;
  std::memcpy(*h, &head, sizeof head);
  *record = h;
  return noErr;
}

void SetLinkName(ChartArea*, ConstStr255Param name, Handle record) {
  using namespace chart_links;
  ChartPublication* p = PublicationOf(record);
  if (p == nullptr || name == nullptr) return;
  // A name that is too long is cut, not refused. Clearing the whole field first leaves nothing of
  // a longer earlier name behind the new one.
  const UInt8 length = name[0] > kChartMaxLinkName ? UInt8(kChartMaxLinkName) : name[0];
  std::memset(p->name, 0, sizeof p->name);
  p->name[0] = length;
  std::memcpy(p->name + 1, name + 1, length);
}

void LinkReferenceOf(ChartArea*, ChartLinkDescriptor* descriptor, Handle record) {
  using namespace chart_links;
  *descriptor = ChartLinkDescriptor{};
  ChartPublication* p = PublicationOf(record);
  if (p == nullptr) return;
  // Here the descriptor's reference carries the data kind, which is what FindLink compares;
  // RefreshLinkedObject puts the area's reference in the same field. A descriptor made for one use
  // does not fit the other.
  descriptor->reference = SInt32(p->dataKind);
  std::memcpy(descriptor->name, p->name, size_t(p->name[0]) + 1);
}

Handle FindLink(ChartArea* area, const ChartLinkDescriptor* descriptor) {
  using namespace chart_links;
  if (area == nullptr || descriptor == nullptr) return nullptr;
  for (Handle l = area->links; l != nullptr; l = NextLink(l)) {
    ChartPublication* p = PublicationOf(l);
    if (p == nullptr) break;
    // Kind and name both have to match. The comparison ignores case but not accents, so "SALES"
    // finds "Sales"; the first match in the list wins.
    if (SInt32(p->dataKind) == descriptor->reference &&
        EqualString(p->name, descriptor->name, false, true))
      return l;
  }
  return nullptr;
}

void AppendLink(ChartArea* area, Handle record) {
  using namespace chart_links;
  if (area == nullptr || PublicationOf(record) == nullptr) return;
  // The old next is cleared first, or a record that came from another list would pull its
  // followers in.
  PublicationOf(record)->next = nullptr;
  if (area->links == nullptr) {
    area->links = record;
    return;
  }
  Handle last = area->links;
  while (NextLink(last) != nullptr) last = NextLink(last);
  PublicationOf(last)->next = record;
}

// Unlinks the record, then frees it, also when it was not found in this list. Only the local copy
// of the handle is passed on to be disposed, so the caller's own handle must not be used
// afterwards.
void RemoveLink(ChartArea* area, Handle record) {
  using namespace chart_links;
  if (area == nullptr || record == nullptr) return;
  if (area->links == record) {
    area->links = NextLink(record);
  } else {
    for (Handle l = area->links; l != nullptr; l = NextLink(l))
      if (NextLink(l) == record) {
        PublicationOf(l)->next = NextLink(record);
        break;
      }
  }
  DisposeLink(area, &record);
}

void DisposeLink(ChartArea*, Handle* holder) {
  using namespace chart_links;
  ChartPublication* p = PublicationOf(*holder);
  if (p != nullptr) {
    // The two arrays go before the record that holds their handles; the record is read again for
    // the second in case freeing the first moved it.
    ChartDisposeHandle(&p->objects);
    ChartDisposeHandle(&PublicationOf(*holder)->savedObjects);
  }
  ChartDisposeHandle(holder);
}

void DisposeAllLinks(ChartArea* area) {
  using namespace chart_links;
  if (area == nullptr) return;
  Handle l = area->links;
  // The area lets go of the list before the first record is freed, so nothing that looks at the
  // area meanwhile can walk into freed links.
  area->links = nullptr;
  while (l != nullptr) {
    Handle next = NextLink(l);
    // Withdrawing needs the kind and name from the record, so it comes before the disposal; an
    // area whose reference is 0 skips it.
    if (area->reference != 0 && PublicationOf(l) != nullptr)
      ChartWithdrawItem(PublicationOf(l)->dataKind, PublicationOf(l)->name, area->reference);
    DisposeLink(area, &l);
    l = next;
  }
}

// Marks work for later: reportPending names the publication, linksNeedRedraw tells the area that
// there is something to do. Nothing is recorded or sent here; ReportChangedLinks does that and
// clears both.
void FlagLink(ChartArea* area, Handle record) {
  using namespace chart_links;
  if (ChartPublication* p = PublicationOf(record)) p->reportPending = 1;
  if (area != nullptr) area->linksNeedRedraw = 1;
}

// ---- Telling the link service

void ReportAllLinks(ChartArea* area, SInt16 flag) {
  using namespace chart_links;
  if (area == nullptr) return;
  for (Handle l = area->links; l != nullptr; l = NextLink(l)) {
    ChartLinkDescriptor descriptor;
    LinkReferenceOf(area, &descriptor, l);
    (void)ChartLinkReportPublication(nullptr, &descriptor, flag);
    if (flag != 0) Republish(area, l);
  }
}

void SendLinkData(ChartArea* area, SInt32 first, SInt32 second, SInt32 third, Handle data,
                  Handle record) {
  using namespace chart_links;
  if (area == nullptr || PublicationOf(record) == nullptr) return;
  ChartLinkDescriptor descriptor;
  // first and second are narrowed to 16 bits on the way out, so the 0x8300 passed when deleted
  // objects are dropped arrives as -32000. The picture is republished whatever the service
  // answers.
  LinkReferenceOf(area, &descriptor, record);
  (void)ChartLinkSendData(&descriptor, SInt16(first), SInt16(second), third, nullptr, 0, data);
  Republish(area, record);
}

void SendAllLinkData(ChartArea* area, SInt32 first, SInt32 second) {
  using namespace chart_links;
  if (area == nullptr) return;
  for (Handle l = area->links; l != nullptr; l = NextLink(l))
    SendLinkData(area, first, second, 0, nullptr, l);
}

void SendAllLinkDataSaved(ChartArea* area, SInt32 third, Handle data) {
  using namespace chart_links;
  if (area == nullptr) return;
  for (Handle l = area->links; l != nullptr; l = NextLink(l))
    SendLinkData(area, 0, 0, third, data, l);
}

void ReportChangedLinks(ChartArea* area) {
  using namespace chart_links;
  if (area == nullptr || area->links == nullptr) return;
  // Without link flags the objects are not searched for changes, but a publication flagged earlier
  // through FlagLink is still handled by the loop below.
  if (area->linkFlags != 0) {
    for (Handle l = area->links; l != nullptr; l = NextLink(l)) {
      Handle objects = PublicationOf(l)->objects;
      if (!HoldsChanged(objects)) continue;
      FlagLink(area, l);
      for (SInt16 i = 0; i < ObjectArrayCount(objects); ++i)
        SetObjectChanged(area, false, ObjectArrayAt(objects, i));
    }
  }
  bool republished = false;
  for (Handle l = area->links; l != nullptr; l = NextLink(l)) {
    if (!PublicationOf(l)->reportPending) continue;
    ChartLinkDescriptor descriptor;
    LinkReferenceOf(area, &descriptor, l);
    (void)ChartLinkRelease(&descriptor);
    Republish(area, l);
    PublicationOf(l)->reportPending = 0;
    republished = true;
  }
  area->linksNeedRedraw = 0;
  if (!republished || gChartGlobals == nullptr) return;
  // The module's own subscribers follow at once: each reads the stamp and
  // changes only when the item did.
  for (ChartAreaHandle a = gChartGlobals->areaList; a != nullptr; a = (*a)->next)
    if (*a != area && RefreshLinkedObjects(*a, (*a)->objects)) InvalidateObjects(*a, (*a)->objects);
}

// ---- Keeping publications in step

void RemoveDeletedFromLinks(ChartArea* area, bool keepCopies) {
  using namespace chart_links;
  if (area == nullptr) return;
  for (Handle l = area->links; l != nullptr; l = NextLink(l)) {
    ChartPublication* p = PublicationOf(l);
    if (!HoldsDeleted(p->objects)) continue;
    if (keepCopies) {
      Handle copy = p->objects;
      // copy starts out as the list's own handle, and ChartHandToHand swaps in a duplicate. Only
      // the array is duplicated; its entries still name the same objects. This has to happen
      // before DropDeleted, while the deleted objects are still listed.
      if (ChartHandToHand(&copy) == noErr) {
        ChartDisposeHandle(&PublicationOf(l)->savedObjects);
        PublicationOf(l)->savedObjects = copy;
      }
    }
    DropDeleted(area, PublicationOf(l)->objects);
    FlagLink(area, l);
    SendLinkData(area, 0x8300, 0, 0, nullptr, l);
  }
}

// Does what RemoveDeletedFromLinks does but keeps no copy for Undo, and it leaves a copy saved
// earlier in place; PruneLinks is what frees those.
void PurgeDeletedFromLinks(ChartArea* area) {
  using namespace chart_links;
  if (area == nullptr) return;
  for (Handle l = area->links; l != nullptr; l = NextLink(l)) {
    if (!HoldsDeleted(PublicationOf(l)->objects)) continue;
    DropDeleted(area, PublicationOf(l)->objects);
    FlagLink(area, l);
    SendLinkData(area, 0x8300, 0, 0, nullptr, l);
  }
}

void PruneLinks(ChartArea* area) {
  using namespace chart_links;
  if (area == nullptr) return;
  for (Handle l = area->links; l != nullptr;) {
    Handle next = NextLink(l);
    // Saved arrays are freed for every publication, empty or not; after this SwapSavedLinkObjects
    // has nothing to give back until a new copy is saved.
    ChartDisposeHandle(&PublicationOf(l)->savedObjects);
    if (ObjectArrayCount(PublicationOf(l)->objects) == 0) {
      // The service knows a publication by kind and name, so the descriptor is filled, and the
      // store told, while the record still exists. RemoveLink comes last because it frees the
      // record.
      ChartLinkDescriptor descriptor;
      LinkReferenceOf(area, &descriptor, l);
      (void)ChartLinkRelease(&descriptor);
      (void)ChartLinkReportPublication(nullptr, &descriptor, 0);
      (void)ChartLinkRemove(&descriptor);
      ChartWithdrawItem(PublicationOf(l)->dataKind, PublicationOf(l)->name, area->reference);
      RemoveLink(area, l);
    }
    l = next;
  }
}

// Exchanges the arrays instead of overwriting one, so a second call undoes the first: with A, C
// shown and A, B, C saved, Undo shows A, B, C and keeps A, C for Redo. Publications are only
// flagged; the new picture is recorded by the next ReportChangedLinks.
void SwapSavedLinkObjects(ChartArea* area) {
  using namespace chart_links;
  if (area == nullptr) return;
  for (Handle l = area->links; l != nullptr; l = NextLink(l)) {
    ChartPublication* p = PublicationOf(l);
    if (p->savedObjects == nullptr) continue;
    Handle current = p->objects;
    p->objects = p->savedObjects;
    p->savedObjects = current;
    FlagLink(area, l);
  }
}

// ---- Subscriptions

OSErr SubscribeObject(ChartArea* area, OSType kind, ConstStr255Param name, Handle object) {
  // The name must be 1 to 27 characters; unlike in SetLinkName, a longer one is refused rather
  // than cut.
  if (object == nullptr || name == nullptr || name[0] == 0 || name[0] > 27) return paramErr;
  const UInt8 objectKind = ObjectKind(object);
  if (objectKind != kChartPictureObject && objectKind != kChartGraphObject) return paramErr;
  ChartLinkRecord link;
  link.dataKind = kind;
  std::memcpy(link.name, name, size_t(name[0]) + 1);
  return AttachObjectLink(area, link, object);
}

// Takes over a loaded picture: it ends in the object, or it is killed here when the object is no
// picture object or the frame is empty. The caller must not use or free it afterwards. A null or
// emptied handle just leaves the object without a picture.
void SetObjectPicture(ChartArea* area, PicHandle picture, Handle object) {
  using namespace chart_links;
  if (object == nullptr || ObjectKind(object) != kChartPictureObject) {
    if (picture != nullptr) KillPicture(picture);
    return;
  }
  DisposePictureData(area, object);
  if (picture == nullptr || *picture == nullptr) return;
  Rect frame = (*picture)->picFrame;
  // Pictures keep their frame big-endian, so the four edges are converted, in this local copy
  // only, before they are compared or measured.
  frame.top = SInt16(platform::ReadBE16(&frame.top));
  frame.left = SInt16(platform::ReadBE16(&frame.left));
  frame.bottom = SInt16(platform::ReadBE16(&frame.bottom));
  frame.right = SInt16(platform::ReadBE16(&frame.right));
  if (frame.right <= frame.left || frame.bottom <= frame.top) {
    KillPicture(picture);
    return;
  }
  SetObjectData(object, reinterpret_cast<Handle>(picture));
  if (ObjGet8(object, chartobj::kFitToPicture) != 0) {
    // The top left corner stays and the other two edges move: a 20 x 10 picture at left 0 and top
    // 30720 gets right 0 + 20 * 1024 = 20480 and bottom 30720 - 10 * 1024 = 20480. The sums are
    // 64-bit so that they cannot overflow on the way.
    ChartDocRect bounds;
    ObjectBounds(area, &bounds, object);
    // 1024 document units a point: the picture at 100 %.
    bounds.right = SInt32(SInt64(bounds.left) + SInt64(frame.right - frame.left) * 1024);
    bounds.bottom = SInt32(SInt64(bounds.top) - SInt64(frame.bottom - frame.top) * 1024);
    SetObjectBounds(object, bounds);
  }
}

bool RefreshLinkedObject(ChartArea* area, Handle object) {
  using namespace chart_links;
  if (area == nullptr || object == nullptr) return false;
  ChartLinkRecord link;
  GetObjectLink(area, &link, object);
  if (link.name[0] == 0) return false;
  ChartLinkDescriptor descriptor;
  descriptor.reference = area->reference;
  std::memcpy(descriptor.name, link.name, size_t(link.name[0]) + 1);
  SInt32 stamp = 0;
  Handle data = nullptr;
  const SInt16 err = ChartLinkFetchItem(link.dataKind, &descriptor, &stamp, &data);
  // One failed or empty fetch ends the subscription for good: the link is detached and the object
  // marked changed. The result is true so that the caller redraws.
  if (err != noErr || data == nullptr) {
    ChartDisposeHandle(&data);
    platform::Logf(platform::LogLevel::kWarning,
                   "the subscription to \"%.*s\" is dropped: the link service answers %d",
                   int(link.name[0]), reinterpret_cast<const char*>(link.name + 1), int(err));
    (void)DetachObjectLink(area, object);  // a shrink
    MarkObjectChanged(area, object);
    area->linkFlags |= 1;
    return true;
  }
  // The data was fetched along with the stamp, so it has to be freed even when nothing is new.
  if (stamp == link.stamp) {
    ChartDisposeHandle(&data);
    return false;
  }
  if (link.dataKind == kPictKind && ObjectKind(object) == kChartPictureObject) {
    // Invalidated before and after the exchange, as a picture object that fits its picture may
    // change size: the old area needs redrawing as well as the new one. SetObjectPicture then owns
    // data, so this branch must not dispose it.
    InvalidateObject(area, object);
    SetObjectPicture(area, reinterpret_cast<PicHandle>(data), object);
    StoreStamp(object, stamp);
  } else {
    // A text table for a chart is read by the chart's table reader, which
    // this program does not carry yet: the subscription keeps its new stamp
    // and the chart stays as it was, as for a table that cannot be read.
    ChartDisposeHandle(&data);
    if (ObjectKind(object) == kChartGraphObject && link.dataKind == 0x54545220) {  // 'TTR '
      StoreStamp(object, stamp);
    } else {
      (void)DetachObjectLink(area, object);  // a shrink
    }
  }
  MarkObjectChanged(area, object);
  area->linkFlags |= 1;
  InvalidateObject(area, object);
  return true;
}

// Goes through groups at every depth. A group is marked changed and invalidated when one of its
// members was, and the walk does not stop at the first change, since each subscription has to be
// asked.
bool RefreshLinkedObjects(ChartArea* area, Handle list) {
  using namespace chart_links;
  bool changed = false;
  for (SInt16 i = 0; i < ObjectArrayCount(list); ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (object == nullptr) continue;
    if (Handle members = ObjectMembers(object)) {
      if (RefreshLinkedObjects(area, members)) {
        MarkObjectChanged(area, object);
        area->linkFlags |= 1;
        InvalidateObject(area, object);
        changed = true;
      }
    } else if (RefreshLinkedObject(area, object)) {
      changed = true;
    }
  }
  return changed;
}

// ---- References

namespace chart_links {
namespace {

// A table above 0 is a real table with a field in it. This value marks an expression instead,
// whose field tells how the source is kept: -1 for the host's tokens, 0 for plain text.
// MakeExpressionRun writes both forms, and the readers below branch on them.
constexpr SInt16 kExpressionTable = -3;

// A reference of the table and field holding the source, without format.
OSErr NewReferenceImage(ChartArea* area, SInt16 table, SInt16 field, const void* source,
                        SInt32 sourceLength, Handle* reference) {
  *reference = nullptr;
  // Header and source together must fit in 32767 bytes, the most a signed 16-bit length can
  // express.
  if (sourceLength < 0 || sourceLength > 32767 - SInt32(kChartFieldRefHeaderSize)) return paramErr;
  if (const OSErr err = NewFieldReference(area, table, field, SInt16(sourceLength), 0, reference);
      err != noErr)
    return err;
  if (sourceLength > 0)
    std::memcpy(*(*reference) + kChartFieldRefHeaderSize, source, size_t(sourceLength));
  return noErr;
}

const UInt8* ReferenceSource(Handle reference) {
  return reinterpret_cast<const UInt8*>(*reference) + kChartFieldRefHeaderSize;
}

// The format text (at most 255 characters) and the two option bytes.
void ReferenceFormat(Handle reference, Str255 format, UInt8* option1, UInt8* option2) {
  const SInt32 length = FieldRefFormatLength(reference);
  // The format text stands right behind the source, so it is found by skipping the source's
  // length. Longer texts are cut at 255, all a Pascal string holds.
  const UInt8* p = ReferenceSource(reference) + FieldRefSourceLength(reference);
  format[0] = UInt8(length > 255 ? 255 : length);
  std::memcpy(format + 1, p, format[0]);
  *option1 = reinterpret_cast<const UInt8*>(*reference)[12];
  *option2 = reinterpret_cast<const UInt8*>(*reference)[13];
}

// Adds as much as still fits and drops the rest: onto 250 characters, 10 more become 5. A full
// text, or a length of 0 or less, adds nothing.
void AppendText(Str255 text, const void* bytes, SInt32 length) {
  const SInt32 room = 255 - text[0];
  const SInt32 n = length < room ? length : room;
  if (n <= 0) return;
  std::memcpy(text + 1 + text[0], bytes, size_t(n));
  text[0] = UInt8(text[0] + n);
}

void DisposeValueHandles(ChartValue* value) {
  ChartDisposeHandle(&value->text.handle);
  ChartDisposeHandle(&value->handle);
}

}  // namespace
}  // namespace chart_links

void ReferenceValueText(ChartArea*, Handle reference, Str255 text) {
  using namespace chart_links;
  text[0] = 0;
  // Starts as a failure, so a damaged reference or a table number none of the branches knows ends
  // in the single space at the bottom.
  SInt16 err = -1;
  ChartValue value;
  if (IsWholeFieldRef(reference)) {
    const SInt16 table = FieldRefTable(reference);
    const SInt16 field = FieldRefField(reference);
    if (table > 0) {
      err = ChartHostGetFieldValue(table, field, &value);
    } else if (table == kExpressionTable && field == -1) {
      Handle tokens = nullptr;
      if (PtrToHand(ReferenceSource(reference), &tokens, FieldRefSourceLength(reference)) ==
          noErr) {
        err = ChartHostEvaluate(&value, tokens);
        DisposeHandle(tokens);
      }
    } else if (table == kExpressionTable) {
      err = ChartHostEvaluateText(&value, ReferenceSource(reference),
                                  FieldRefSourceLength(reference));
    }
  }
  if (err == 0) {
    Str255 format = {0};
    UInt8 option1 = 0;
    UInt8 option2 = 0;
    ReferenceFormat(reference, format, &option1, &option2);
    Handle formatted = nullptr;
    if (ChartHostFormatValue(value, option1, option2, format[0] != 0 ? format : nullptr,
                             &formatted) == 0 &&
        formatted != nullptr) {
      const Size length = GetHandleSize(formatted);
      AppendText(text, *formatted, SInt32(length < 80 ? length : 80));
      DisposeHandle(formatted);
    }
  }
  DisposeValueHandles(&value);
  // An error, or nothing to show: the single space keeps the reference a
  // run of the text that can still be selected.
  if (text[0] == 0) {
    text[0] = 1;
    text[1] = ' ';
  }
}

namespace chart_links {
namespace {

// The reference's name alone: the field's title, the host's text of the
// tokens (this host keeps none to give: empty) or the expression's text.
void ReferenceBareName(Handle reference, Str255 text) {
  text[0] = 0;
  if (!IsWholeFieldRef(reference)) return;
  const SInt16 table = FieldRefTable(reference);
  const SInt16 field = FieldRefField(reference);
  if (table > 0) {
    ChartFieldTitle(table, field, text);
  } else if (table == kExpressionTable && field == -1) {
    Handle tokens = nullptr;
    Handle record = nullptr;
    if (PtrToHand(ReferenceSource(reference), &tokens, FieldRefSourceLength(reference)) == noErr) {
      if (ChartHostFormulaToTE(tokens, &record) == 0 && record != nullptr) {
        TEHandle te = reinterpret_cast<TEHandle>(record);
        if (Handle chars = TEGetText(te)) AppendText(text, *chars, (*te)->teLength);
        TEDispose(te);
      }
      DisposeHandle(tokens);
    }
  } else if (table == kExpressionTable) {
    AppendText(text, ReferenceSource(reference), FieldRefSourceLength(reference));
  }
}

}  // namespace
}  // namespace chart_links

// Builds the text shown while designing: the opening character, the name, a semicolon and the
// format if there is one, then the closing character, such as [Sales;0.00]. The parts go through
// AppendText, so a name that fills the 255 characters leaves no room for what follows.
void ReferenceNameText(ChartArea*, Handle reference, Str255 text) {
  using namespace chart_links;
  text[0] = 0;
  const SInt16 open = gChartGlobals != nullptr && gChartGlobals->listChars[2] != 0
                          ? gChartGlobals->listChars[2]
                          : '[';
  const SInt16 close = gChartGlobals != nullptr && gChartGlobals->listChars[3] != 0
                           ? gChartGlobals->listChars[3]
                           : ']';
  const UInt8 openChar = UInt8(open);
  AppendText(text, &openChar, 1);
  Str255 name = {0};
  ReferenceBareName(reference, name);
  AppendText(text, name + 1, name[0]);
  if (IsWholeFieldRef(reference)) {
    Str255 format = {0};
    UInt8 option1 = 0;
    UInt8 option2 = 0;
    ReferenceFormat(reference, format, &option1, &option2);
    if (format[0] != 0) {
      AppendText(text, ";", 1);
      AppendText(text, format + 1, format[0]);
    }
  }
  const UInt8 closeChar = UInt8(close);
  AppendText(text, &closeChar, 1);
}

OSErr MakeExpressionRun(ChartArea* area, ConstStr255Param text, Handle* reference) {
  using namespace chart_links;
  *reference = nullptr;
  if (text == nullptr) return paramErr;
  if (gChartGlobals != nullptr && gChartGlobals->hostVersion >= 1104) {
    Handle source = nullptr;
    if (const OSErr err = PtrToHand(text + 1, &source, text[0]); err != noErr) return err;
    Handle tokens = nullptr;
    const SInt16 err = ChartHostTokenize(source, &tokens);
    DisposeHandle(source);
    if (err == 0 && tokens != nullptr) {
      // Locked because a raw pointer into the tokens is passed to a call that allocates the
      // reference and could otherwise move them.
      HLock(tokens);
      const OSErr made = NewReferenceImage(area, kExpressionTable, -1, *tokens,
                                           SInt32(GetHandleSize(tokens)), reference);
      DisposeHandle(tokens);
      return made;
    }
    // A text the host cannot tokenize stays an expression held as text.
  }
  return NewReferenceImage(area, kExpressionTable, 0, text + 1, text[0], reference);
}

OSErr MakeReferenceRun(ChartArea* area, ConstStr255Param text, Handle* reference) {
  using namespace chart_links;
  *reference = nullptr;
  if (text == nullptr) return paramErr;
  SInt16 table = 0;
  SInt16 field = 0;
  // A field name wins over an expression: the text is taken as an expression only if the host
  // finds no table and field, both above 0, for it.
  if (ChartHostParseFieldName(text, &table, &field) == 0 && table > 0 && field > 0)
    return NewReferenceImage(area, table, field, nullptr, 0, reference);
  return MakeExpressionRun(area, text, reference);
}

void RefreshReferences(ChartArea* area, bool invalidate, Handle list) {
  if (area == nullptr) return;
  for (SInt16 i = 0; i < ObjectArrayCount(list); ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (object == nullptr) continue;
    if (ObjectKind(object) == kChartGroupObject) {
      // The area's flags are set aside and cleared so that, after the recursion, a bit that is set
      // must come from this group's members. The earlier flags are then merged back, so a 1 from
      // before survives.
      const UInt32 before = UInt32(area->linkFlags);
      area->linkFlags = 0;
      RefreshReferences(area, invalidate, ObjectMembers(object));
      if (area->linkFlags != 0) {
        MarkObjectChanged(area, object);
        if (invalidate) InvalidateObject(area, object);
      }
      area->linkFlags = SInt32(UInt32(area->linkFlags) | before);
      continue;
    }
    if (ObjectKind(object) != kChartTextObject) continue;
    ChartTextParts parts = TextObjectParts(object);
    const SInt16 count = FieldRefCount(parts.fieldRefs);
    if (count == 0 || parts.textRecord == nullptr) continue;
    if (invalidate) InvalidateObject(area, object);
    for (SInt16 k = 1; k <= count; ++k) {
      Str255 text = {0};
      if (area->liveData)
        ReferenceValueText(area, FieldRefAt(parts.fieldRefs, k), text);
      else
        ReferenceNameText(area, FieldRefAt(parts.fieldRefs, k), text);
      // Without redrawing: the block is drawn once, afresh, below.
      ReplaceFieldRefTextIn(area, false, text[0], text + 1, parts.textRecord, k, parts.fieldRefs);
    }
    // The parts are a local copy: without storing them the object would miss handles that changed.
    // The rectangles follow after, as they depend on the new text.
    StoreTextObjectParts(parts, object);
    SyncTextObjectRects(area, object);
    MarkObjectChanged(area, object);
    area->linkFlags = SInt32(UInt32(area->linkFlags) | kChartReferencesChanged);
    if (invalidate) InvalidateObject(area, object);
  }
}

namespace chart_links {
namespace {

// Freezes the list's objects (groups at every depth); whether anything
// changed.
bool FreezeObjects(ChartArea* area, Handle list) {
  bool any = false;
  for (SInt16 i = 0; i < ObjectArrayCount(list); ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (object == nullptr) continue;
    bool changed = false;
    if (ObjGet8(object, chartobj::kLinkLength) != 0 &&
        DetachObjectLink(area, object) == noErr) {  // a shrink
      area->linkFlags |= 1;
      changed = true;
    }
    switch (ObjectKind(object)) {
      case kChartGroupObject:
        // The recursion stands left of ||, so it runs even when detaching the group's own link
        // already counted as a change.
        changed = FreezeObjects(area, ObjectMembers(object)) || changed;
        break;
      case kChartPictureObject:
        if (IsPictureFieldBound(area, object)) {
          SetPictureField(area, 0, 0, object);
          area->linkFlags |= 1;
          changed = true;
        }
        break;
      case kChartTextObject: {
        ChartTextParts parts = TextObjectParts(object);
        SInt16 first = 1;
        SInt16 last = FieldRefCount(parts.fieldRefs);
        // In the open block only the references of its selection.
        if (object == area->textEdit && parts.textRecord != nullptr)
          FieldRefsInRange(area, (*parts.textRecord)->selStart, (*parts.textRecord)->selEnd, &first,
                           &last, parts.fieldRefs);
        // No references, or none in the selection, makes an empty range; leaving here keeps the
        // block unmarked.
        if (first == 0 || last < first) break;
        // Backwards, because deleting reference k renumbers those behind it: of three references,
        // 3, 2 and 1 go in turn and those still to come keep their numbers.
        for (SInt16 k = last; k >= first; --k) {
          Str255 text = {0};
          Handle reference = FieldRefAt(parts.fieldRefs, k);
          if (area->liveData)
            ReferenceValueText(area, reference, text);
          else
            ReferenceBareName(reference, text);
          // The text goes in while the reference still exists to tell which characters it stands
          // for; after the delete, only ordinary text remains.
          ReplaceFieldRefTextIn(area, false, text[0], text + 1, parts.textRecord, k,
                                parts.fieldRefs);
          DeleteFieldRefs(area, k, k, parts.fieldRefs);
        }
        if (FieldRefCount(parts.fieldRefs) == 0) DisposeFieldRefList(&parts.fieldRefs);
        StoreTextObjectParts(parts, object);
        SyncTextObjectRects(area, object);
        area->linkFlags = SInt32(UInt32(area->linkFlags) | kChartReferencesChanged);
        changed = true;
        break;
      }
      default: break;
    }
    if (changed) {
      MarkObjectChanged(area, object);
      any = true;
    }
  }
  return any;
}

}  // namespace
}  // namespace chart_links

void FreezeSelectedReferences(ChartArea* area) {
  using namespace chart_links;
  if (area == nullptr || area->selection == nullptr) return;
  // With nothing frozen, the area is not marked dirty and nothing is redrawn.
  if (!FreezeObjects(area, ChartSelectionList(area))) return;
  MarkAreaDirty(area);
  InvalidateObject(area, area->selection);
}
