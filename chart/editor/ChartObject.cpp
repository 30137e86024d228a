// The object record and object arrays (ChartObject.h).
//
// Reading: every accessor checks the offset against the block's size, so a
// record shorter than its kind says (a damaged document, a foreign link
// record) reads zeros instead of bytes beyond its block. Arrays keep native
// handles after their 2-byte count, off their natural alignment: entries are
// read and written by copy.
#include "chart/editor/ChartObject.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartFieldRefs.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPictureObjects.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/editor/ChartTextObjects.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

// Builds, reads, copies and frees chart objects, each one handle block: a native side part, then a
// big-endian image of the kind's fixed size, then an optional link record. The Obj accessors reach
// the image by offset, while the side part holds the handle to the kind's own data and an image
// cache. A group's data handle is an array of member objects, so copying, freeing and deep flag
// changes recurse from object to array to object. Resizing, appending and compacting arrays move
// bare handles without copying or freeing what they refer to, so callers must keep track of which
// array owns an object.
constexpr Size kArrayHeader = 2;
constexpr Size kEntrySize = sizeof(Handle);

// A handle that is unusable or has no block counts as size 0, so it fails the same bounds checks
// as a block that is too short and callers need no separate nil test.
Size BlockSize(Handle h) {
  if (!ChartIsUsableHandle(h) || *h == nullptr) return 0;
  return GetHandleSize(h);
}

// The address of width bytes at offset of the image, or nil when the block
// does not hold them.
UInt8* ImageBytes(Handle object, Size offset, Size width) {
  // The sum is taken in 64 bits so that a huge offset cannot wrap and pass the check. The result
  // points into the block and goes stale once the block is resized or moves, so fetch it again
  // after any such call.
  const Size size = BlockSize(object);
  if (size < kChartObjectSideSize || offset < 0 ||
      SInt64(offset) + width > SInt64(size) - kChartObjectSideSize)
    return nullptr;
  return reinterpret_cast<UInt8*>(*object) + kChartObjectSideSize + offset;
}

Size ArrayCapacity(Handle array) {
  const Size size = BlockSize(array);
  if (size < kArrayHeader) return 0;
  // Rounds down, so a partial entry at the end is ignored: with 8-byte handles a 20-byte block has
  // 18 bytes after the count and holds 2 entries.
  return (size - kArrayHeader) / Size(kEntrySize);
}

// The count is in native byte order, unlike the big-endian fields of an object's image. The block
// must already hold the 2 count bytes, since nothing is checked here.
void StoreCount(Handle array, SInt32 count) {
  const SInt16 c = SInt16(count);
  std::memcpy(*array, &c, sizeof c);
}

// Works in 64 bits before narrowing. With 8-byte handles, 3 entries take 2 + 3 * 8 = 26 bytes.
Size ArrayBytes(SInt64 count) { return Size(kArrayHeader + count * SInt64(kEntrySize)); }

// Changes one bit in the object's image and then, for a group, the same bit at the same offset in
// every member at any depth. This works because the flag and mark bytes sit in the header that all
// kinds share.
void DeepSetFlag(Handle object, Size offset, UInt8 bit, bool on) {
  if (UInt8* p = ImageBytes(object, offset, 1)) *p = on ? UInt8(*p | bit) : UInt8(*p & ~bit);
  if (Handle members = ObjectMembers(object)) {
    const SInt16 n = ObjectArrayCount(members);
    for (SInt16 i = 0; i < n; ++i) DeepSetFlag(ObjectArrayAt(members, i), offset, bit, on);
  }
}

// The kind data's copy on a byte copy of the whole block (whose side part
// still shares the source's handles).
OSErr DuplicateKindData(ChartArea* area, UInt8 kind, Handle copy) {
  // Each branch must replace the shared handle in the copy with one of its own, otherwise source
  // and copy would later free the same data. Kinds that fall to the default have no data to
  // separate.
  switch (kind) {
    case kChartTextObject: return DuplicateTextData(area, copy);
    case kChartPictureObject: return DuplicatePictureData(area, copy);
    case kChartGraphObject: return DuplicateChartGraph(area, copy);
    case kChartRotatedImageObject: return DuplicateRotatedImage(area, copy);
    case kChartPolygonObject: return DuplicatePolygonData(area, copy);
    case kChartGroupObject: {
      Handle members = nullptr;
      // The copy's data handle is still the source's member array here, so this reads the source's
      // members. On failure that shared handle stays in the copy, which is why the caller must not
      // free the copy as a full object.
      const OSErr err = DuplicateObjectArray(area, ObjectData(copy), &members);
      if (err != noErr) return err;
      SetObjectData(copy, members);
      return noErr;
    }
    default: return noErr;
  }
}

void DisposeKindData(ChartArea* area, Handle object) {
  switch (ObjectKind(object)) {
    case kChartTextObject: DisposeTextData(area, object); break;
    case kChartPictureObject: DisposePictureData(area, object); break;
    case kChartGraphObject: DisposeChartGraph(area, object); break;
    case kChartRotatedImageObject: DisposeRotatedImage(area, object); break;
    case kChartPolygonObject: DisposePolygonData(area, object); break;
    case kChartGroupObject: {
      HLock(object);
      Handle members = ObjectData(object);
      // Frees the members through DisposeChartObject, so nested groups unwind from the inside out.
      // The data slot is then cleared so that the record does not keep a handle to a freed array.
      DisposeObjectArray(area, &members);
      SetObjectData(object, nullptr);
      break;
    }
    default: break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Accessors.

ChartObjectSide* ChartObjectSidePart(Handle object) {
  // Guards against a block too small for the side part. The pointer leads into the block, so it
  // must not be kept across a resize.
  if (BlockSize(object) < kChartObjectSideSize) return nullptr;
  return reinterpret_cast<ChartObjectSide*>(*object);
}

Ptr ChartObjectImage(Handle object) {
  if (BlockSize(object) < kChartObjectSideSize) return nullptr;
  return *object + kChartObjectSideSize;
}

// Counts everything after the side part, including a link record, so it can exceed the kind's
// fixed size.
Size ChartObjectImageSize(Handle object) {
  const Size size = BlockSize(object);
  return size < kChartObjectSideSize ? 0 : size - kChartObjectSideSize;
}

UInt8 ObjGet8(Handle object, Size offset) {
  const UInt8* p = ImageBytes(object, offset, 1);
  return p != nullptr ? *p : 0;
}
SInt16 ObjGet16(Handle object, Size offset) {
  const UInt8* p = ImageBytes(object, offset, 2);
  return p != nullptr ? SInt16(platform::ReadBE16(p)) : 0;
}
SInt32 ObjGet32(Handle object, Size offset) {
  const UInt8* p = ImageBytes(object, offset, 4);
  return p != nullptr ? SInt32(platform::ReadBE32(p)) : 0;
}
void ObjSet8(Handle object, Size offset, UInt8 value) {
  if (UInt8* p = ImageBytes(object, offset, 1)) *p = value;
}
void ObjSet16(Handle object, Size offset, SInt16 value) {
  if (UInt8* p = ImageBytes(object, offset, 2)) platform::WriteBE16(p, UInt16(value));
}
void ObjSet32(Handle object, Size offset, SInt32 value) {
  if (UInt8* p = ImageBytes(object, offset, 4)) platform::WriteBE32(p, UInt32(value));
}

// Sixteen bytes in the order top, left, bottom, right. Each field is bounds-checked alone, so a
// record that ends partway through gives the leading edges and zeros for the rest.
ChartDocRect ObjGetDocRect(Handle object, Size offset) {
  return {ObjGet32(object, offset), ObjGet32(object, offset + 4), ObjGet32(object, offset + 8),
          ObjGet32(object, offset + 12)};
}
void ObjSetDocRect(Handle object, Size offset, const ChartDocRect& rect) {
  ObjSet32(object, offset, rect.top);
  ObjSet32(object, offset + 4, rect.left);
  ObjSet32(object, offset + 8, rect.bottom);
  ObjSet32(object, offset + 12, rect.right);
}
// The vertical coordinate comes first, as in the rectangle: y at the offset, x 4 bytes later.
ChartDocPoint ObjGetDocPoint(Handle object, Size offset) {
  return {ObjGet32(object, offset), ObjGet32(object, offset + 4)};
}
void ObjSetDocPoint(Handle object, Size offset, const ChartDocPoint& point) {
  ObjSet32(object, offset, point.y);
  ObjSet32(object, offset + 4, point.x);
}

// Layout from the offset: kind at 0, spare at 1, color at 2 to 5, pattern at 6 to 13. Color starts
// on an offset that need not be 4-byte aligned, which the bytewise accessors allow.
ChartPaint ObjGetPaint(Handle object, Size offset) {
  ChartPaint paint;
  paint.kind = ObjGet8(object, offset);
  paint.spare = ObjGet8(object, offset + 1);
  paint.color = ObjGet32(object, offset + 2);
  for (Size i = 0; i < 8; ++i) paint.pattern[i] = ObjGet8(object, offset + 6 + i);
  return paint;
}
void ObjSetPaint(Handle object, Size offset, const ChartPaint& paint) {
  ObjSet8(object, offset, paint.kind);
  ObjSet8(object, offset + 1, paint.spare);
  ObjSet32(object, offset + 2, paint.color);
  for (Size i = 0; i < 8; ++i) ObjSet8(object, offset + 6 + i, paint.pattern[i]);
}
// A pen is a paint followed directly by its 16-bit width, so the paint's stored size fixes where
// the width lies.
ChartPen ObjGetPen(Handle object, Size offset) {
  ChartPen pen;
  pen.paint = ObjGetPaint(object, offset);
  pen.width = ObjGet16(object, offset + kChartPaintSize);
  return pen;
}
void ObjSetPen(Handle object, Size offset, const ChartPen& pen) {
  ObjSetPaint(object, offset, pen.paint);
  ObjSet16(object, offset + kChartPaintSize, pen.width);
}

// Stores the rectangle and nothing else: a group's members keep their own bounds.
void SetObjectBounds(Handle object, const ChartDocRect& rect) {
  ObjSetDocRect(object, chartobj::kBounds, rect);
}
void SetObjectAngle(Handle object, SInt16 angle) { ObjSet16(object, chartobj::kAngle, angle); }

Handle ObjectData(Handle object) {
  ChartObjectSide* side = ChartObjectSidePart(object);
  return side != nullptr ? side->data : nullptr;
}
// Does not free the handle it replaces. The caller must have disposed of it or handed it on first.
void SetObjectData(Handle object, Handle data) {
  if (ChartObjectSide* side = ChartObjectSidePart(object)) side->data = data;
}

// ---------------------------------------------------------------------------
// Arrays.

SInt16 ObjectArrayCount(Handle array) {
  if (BlockSize(array) < kArrayHeader) return 0;
  SInt16 count = 0;
  std::memcpy(&count, *array, sizeof count);
  if (count < 0) return 0;
  // A count larger than the block can hold is cut to the capacity: a stored 5 in a block with room
  // for 3 reads as 3. Loops bounded by this value therefore stay inside the block.
  return SInt16(std::min<Size>(count, ArrayCapacity(array)));
}

// Indexes start at 0. Nil is returned both for an index out of range and for an empty slot, so a
// caller that must tell them apart has to check the count.
Handle ObjectArrayAt(Handle array, SInt32 index) {
  if (index < 0 || index >= ObjectArrayCount(array)) return nullptr;
  Handle h = nullptr;
  std::memcpy(&h, *array + kArrayHeader + Size(index) * Size(kEntrySize), sizeof h);
  return h;
}

// Overwrites the slot without freeing the old entry, and ignores an index out of range. Grow the
// array before storing into a new slot.
void SetObjectArrayAt(Handle array, SInt32 index, Handle object) {
  if (index < 0 || index >= ObjectArrayCount(array)) return;
  std::memcpy(*array + kArrayHeader + Size(index) * Size(kEntrySize), &object, sizeof object);
}

OSErr NewObjectArray(ChartArea*, SInt32 count, Handle* array) {
  *array = nullptr;
  // The upper limit is what the 16-bit count can say. The tighter limit on objects is applied by
  // SetObjectArrayCount and the append functions, so handle arrays of other contents may be
  // larger.
  if (count < 0 || count > 32767) return paramErr;
  Handle h = ChartNewLockedHandle(ArrayBytes(count));
  if (h == nullptr) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  StoreCount(h, count);
  *array = h;
  return noErr;
}

// Shrinking drops the trailing handles without freeing what they refer to, so the caller must have
// disposed of or moved them. A failed resize returns before the count is changed.
OSErr ResizeHandleArray(ChartArea*, SInt32 count, Handle array) {
  if (!ChartIsUsableHandle(array) || *array == nullptr) return nilHandleErr;
  if (count < 0 || count > 32767) return paramErr;
  // Must be read before the resize. The count is clamped to the block, so an overstated count
  // would read higher once the block had grown, and the new slots would be taken for old ones.
  const SInt16 before = ObjectArrayCount(array);
  if (const OSErr err = ChartResizeHandleClear(array, ArrayBytes(count)); err != noErr) return err;
  // ChartResizeHandleClear clears only what it adds; entries beyond a count
  // that the block held but did not count are cleared too.
  if (count > before)
    std::memset(*array + ArrayBytes(before), 0, size_t(ArrayBytes(count) - ArrayBytes(before)));
  StoreCount(array, count);
  return noErr;
}

OSErr SetObjectArrayCount(ChartArea* area, SInt32 count, Handle array) {
  // Only the upper limit is tested here; a negative count is refused by ResizeHandleArray.
  if (count > kChartMaxObjects) return kChartTooManyObjects;
  return ResizeHandleArray(area, count, array);
}

// Makes a deep copy in which each member is duplicated with its own data. A nil array is valid and
// gives a nil copy with noErr, so a group without an array can be duplicated.
OSErr DuplicateObjectArray(ChartArea* area, Handle array, Handle* copy) {
  *copy = nullptr;
  if (array == nullptr) return noErr;
  const SInt16 count = ObjectArrayCount(array);
  Handle result = nullptr;
  if (const OSErr err = NewObjectArray(area, count, &result); err != noErr) return err;
  for (SInt16 i = 0; i < count; ++i) {
    Handle entry = ObjectArrayAt(array, i);
    // An empty slot stays empty at the same index. Both this and the cleanup below count on the
    // new array starting with nil entries.
    if (entry == nullptr) continue;
    Handle entryCopy = nullptr;
    if (const OSErr err = DuplicateChartObject(area, entry, &entryCopy); err != noErr) {
      // Frees the copies already stored in the result; the source's entries are untouched.
      DisposeObjectArray(area, &result);
      return err;
    }
    SetObjectArrayAt(result, i, entryCopy);
  }
  *copy = result;
  return noErr;
}

// Frees the member objects as well as the array. Use DisposeHandleArray when the entries are not
// chart objects.
void DisposeObjectArray(ChartArea* area, Handle* array) {
  if (array == nullptr || !ChartIsUsableHandle(*array)) return;
  Handle a = *array;
  if (*a != nullptr) {
    HLock(a);
    const SInt16 count = ObjectArrayCount(a);
    for (SInt16 i = 0; i < count; ++i) {
      Handle entry = ObjectArrayAt(a, i);
      DisposeChartObject(area, &entry);
      // The slot is emptied as soon as its object is gone, so the array does not hold a freed
      // handle while the later entries are being disposed of.
      SetObjectArrayAt(a, i, nullptr);
    }
  }
  ChartDisposeHandle(array);
}

// For arrays of plain handles such as field references: each entry's block is freed without
// looking for a kind or side part in it.
void DisposeHandleArray(ChartArea*, Handle* array) {
  if (array == nullptr || !ChartIsUsableHandle(*array)) return;
  Handle a = *array;
  if (*a != nullptr) {
    const SInt16 count = ObjectArrayCount(a);
    for (SInt16 i = 0; i < count; ++i) {
      Handle entry = ObjectArrayAt(a, i);
      ChartDisposeHandle(&entry);
      SetObjectArrayAt(a, i, nullptr);
    }
  }
  ChartDisposeHandle(array);
}

// Appends the handles themselves, not copies, so afterwards both arrays refer to the same objects.
// The caller should then free just the block of the source array, not its entries. On an error the
// destination keeps its old count.
OSErr AppendObjectArray(ChartArea* area, Handle from, Handle to) {
  if (from == nullptr || to == nullptr) return noErr;
  const SInt32 add = ObjectArrayCount(from);
  const SInt32 had = ObjectArrayCount(to);
  if (had + add > kChartMaxObjects) return kChartTooManyObjects;
  if (const OSErr err = ResizeHandleArray(area, had + add, to); err != noErr) return err;
  for (SInt32 i = 0; i < add; ++i) SetObjectArrayAt(to, had + i, ObjectArrayAt(from, i));
  return noErr;
}

// On an error, or with a nil array, the object has not been stored and still belongs to the
// caller. The nil array returns noErr, so success alone does not prove that the object was taken.
OSErr AppendObjectToArray(ChartArea* area, Handle object, Handle array) {
  if (array == nullptr) return noErr;
  const SInt32 had = ObjectArrayCount(array);
  if (had + 1 > kChartMaxObjects) return kChartTooManyObjects;
  if (const OSErr err = ResizeHandleArray(area, had + 1, array); err != noErr) return err;
  SetObjectArrayAt(array, had, object);
  return noErr;
}

void CompactObjectArray(ChartArea* area, Handle array) {
  const SInt16 count = ObjectArrayCount(array);
  SInt16 kept = 0;
  for (SInt16 i = 0; i < count; ++i) {
    Handle entry = ObjectArrayAt(array, i);
    if (entry == nullptr) continue;
    // The write index never passes the read index, so entries can slide down in place and keep
    // their order. For A, nil, B the slots become A, B, B with kept at 2.
    SetObjectArrayAt(array, kept++, entry);
  }
  // Trims the tail, whose slots may still repeat handles that were moved down.
  if (kept <= kChartMaxObjects && kept != count) (void)ResizeHandleArray(area, kept, array);
}

OSErr CopyHandleOrNil(ChartArea*, Handle handle, Handle* copy) {
  return ChartCopyHandleOrNil(handle, copy);
}

// ---------------------------------------------------------------------------
// Creating and freeing.

SInt16 ChartObjectSize(UInt8 kind) {
  // Indexed by kind, so the order must match the kind constants. Sizes cover the fixed image
  // without side part or link record. Kind 0 and kinds above 9 give 0, which callers treat as an
  // unknown kind.
  constexpr SInt16 kSizes[] = {0, 76, 62, 34, 98, 64, 64, 80, 64, 34};
  return kind < std::size(kSizes) ? kSizes[kind] : 0;
}

OSErr NewChartObject(ChartArea* area, UInt8 kind, Handle* object) {
  *object = nullptr;
  const SInt16 size = ChartObjectSize(kind);
  if (size == 0) return paramErr;
  Handle h = ChartNewLockedHandle(kChartObjectSideSize + size);
  if (h == nullptr) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  // Constructs the side part in the raw block before anything reads it. The kind is stored next,
  // because later sizing, copying and freeing choose their path by it.
  new (*h) ChartObjectSide{};
  ObjSet8(h, chartobj::kKind, kind);
  ObjSet32(h, chartobj::kUserValue, area != nullptr ? area->defaultUserValue : 0);
  *object = h;
  return noErr;
}

// Takes over the member array whatever the outcome: on failure the members are disposed of here,
// so the caller must not use or free them afterwards.
OSErr NewGroupObject(ChartArea* area, Handle members, Handle* object) {
  if (const OSErr err = NewChartObject(area, kChartGroupObject, object); err != noErr) {
    DisposeObjectArray(area, &members);
    return err;
  }
  SetObjectData(*object, members);
  // Has to follow SetObjectData, so that the members are in place when the bounds are refitted.
  RefitDerivedBounds(area, *object);
  return noErr;
}

OSErr DuplicateChartObject(ChartArea* area, Handle object, Handle* copy) {
  *copy = nullptr;
  // Stricter than the accessors: a record shorter than its kind's fixed size is refused rather
  // than read as zeros. A link record after the fixed part is copied along with the block.
  const UInt8 kind = ObjectKind(object);
  if (ChartObjectSize(kind) == 0 || ChartObjectImageSize(object) < ChartObjectSize(kind))
    return paramErr;
  // Starts as the source handle; ChartHandToHand replaces it with a handle to a new block holding
  // the same bytes.
  Handle h = object;
  if (const OSErr err = ChartHandToHand(&h); err != noErr) return err;
  HLock(h);
  // The copy must not answer to the source's id, since FindObjectById returns the first match.
  // Members of a group get 0 too, as they are duplicated through this same function.
  ObjSet32(h, chartobj::kObjectId, 0);
  // The copy's side part still shares the source's handles: on failure only
  // its block goes, which frees nothing of the source's.
  if (const OSErr err = DuplicateKindData(area, kind, h); err != noErr) {
    ChartDisposeHandle(&h);
    return err;
  }
  *copy = h;
  return noErr;
}

void DisposeChartObject(ChartArea* area, Handle* object) {
  if (object == nullptr || !ChartIsUsableHandle(*object)) return;
  // A block too short for a side part has no data handle to follow, so just the block is freed.
  if (**object != nullptr && ChartObjectSidePart(*object) != nullptr)
    DisposeKindData(area, *object);
  ChartDisposeHandle(object);
}

// Frees a group's record and its member array but leaves the member objects alive, so their
// handles must already be held elsewhere. For another kind just the record's block goes, not its
// data.
void DisposeGroupShell(ChartArea*, Handle* object) {
  if (object == nullptr || !ChartIsUsableHandle(*object)) return;
  if (ObjectKind(*object) == kChartGroupObject) {
    Handle members = ObjectData(*object);
    ChartDisposeHandle(&members);
    SetObjectData(*object, nullptr);
  }
  ChartDisposeHandle(object);
}

OSErr NewChartObjectFromImage(ChartArea* area, const void* bytes, Size length, Handle* object) {
  *object = nullptr;
  // The header must be present before the kind and link length can be read from it.
  if (bytes == nullptr || length < Size(chartobj::kHeaderSize)) return paramErr;
  const auto* image = static_cast<const UInt8*>(bytes);
  const UInt8 kind = image[chartobj::kKind];
  const SInt16 fixed = ChartObjectSize(kind);
  const UInt8 linkLength = image[chartobj::kLinkLength];
  // The link record has to fit as well, which also keeps the name-length read below within the
  // input. Extra bytes after it are accepted and ignored.
  if (fixed == 0 || SInt64(fixed) + linkLength > length) return paramErr;
  // A link record is its 8 bytes and a name that fills the rest exactly.
  if (linkLength != 0 && (linkLength < 10 || image[fixed + 8] + 9 != linkLength)) return paramErr;
  Handle h = nullptr;
  if (const OSErr err = NewChartObject(area, kind, &h); err != noErr) return err;
  if (linkLength != 0) {
    ChartSetHandleSize(h, kChartObjectSideSize + fixed + linkLength);
    if (MemError() != noErr) {
      const OSErr err = MemError();
      ChartDisposeHandle(&h);
      return err;
    }
  }
  // Replaces the kind and default user value just set with those of the image. The side part is
  // not touched, so any kind data has to be attached by the caller.
  std::memcpy(ChartObjectImage(h), image, size_t(fixed + linkLength));
  // Selection, editing and the marks describe a passing state of the editor, so a newly read
  // object starts without them.
  ObjSet8(h, chartobj::kFlags, UInt8(ObjectFlags(h) & ~(kChartObjSelected | kChartObjEditing)));
  ObjSet8(h, chartobj::kMarks, 0);
  *object = h;
  return noErr;
}

// ---------------------------------------------------------------------------
// Flags and ids.

void SetObjectChanged(ChartArea*, bool on, Handle object) {
  DeepSetFlag(object, chartobj::kFlags, kChartObjChanged, on);
}
void SetObjectsChanged(ChartArea* area, bool on, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) SetObjectChanged(area, on, ObjectArrayAt(array, i));
}

// Unlike SetObjectChanged, this leaves a group's members alone and also sets the area's redraw
// bit.
void MarkObjectChanged(ChartArea* area, Handle object) {
  ObjSet8(object, chartobj::kFlags, UInt8(ObjectFlags(object) | kChartObjChanged));
  if (area != nullptr) area->redrawFlags |= 1;
}

void SetObjectSelected(ChartArea*, bool on, Handle object) {
  const UInt8 flags = ObjectFlags(object);
  ObjSet8(object, chartobj::kFlags,
          on ? UInt8(flags | kChartObjSelected) : UInt8(flags & ~kChartObjSelected));
  // Deselecting a graph also resets the selection kept inside its chart record, which would
  // otherwise outlast the object's own. Members of a group are not touched in either direction.
  if (!on && ObjectKind(object) == kChartGraphObject) {
    auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
    if (chart != nullptr) ChartSet32(chart, chartrec::kSelection, 0);
  }
}
void SetObjectsSelected(ChartArea* area, bool on, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) SetObjectSelected(area, on, ObjectArrayAt(array, i));
}

// Counts entries of this array and does not look inside groups.
SInt16 CountSelected(ChartArea*, Handle array) {
  SInt16 count = 0;
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i)
    if (ObjectFlags(ObjectArrayAt(array, i)) & kChartObjSelected) ++count;
  return count;
}

// The argument is the wanted visibility, the reverse of the stored bit: true clears
// kChartObjHidden and false sets it, in group members too.
void SetObjectHidden(ChartArea*, bool visible, Handle object) {
  DeepSetFlag(object, chartobj::kFlags, kChartObjHidden, !visible);
}
bool IsObjectVisible(ChartArea*, Handle object) {
  return (ObjectFlags(object) & kChartObjHidden) == 0;
}

void SetObjectDeleted(ChartArea*, bool on, Handle object) {
  DeepSetFlag(object, chartobj::kMarks, kChartMarkDeleted, on);
}
void SetObjectsDeleted(ChartArea* area, bool on, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) SetObjectDeleted(area, on, ObjectArrayAt(array, i));
}

// Marks members at every depth, while CountMarked looks at the array's own entries: marking one
// group of three objects gives a count of 1.
void SetObjectsMarked(ChartArea*, bool on, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i)
    DeepSetFlag(ObjectArrayAt(array, i), chartobj::kMarks, kChartMarkUngroup, on);
}
SInt16 CountMarked(ChartArea*, Handle array) {
  SInt16 count = 0;
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i)
    if (ObjectMarks(ObjectArrayAt(array, i)) & kChartMarkUngroup) ++count;
  return count;
}

void SetObjectId(ChartArea*, SInt32 id, Handle object) {
  ObjSet32(object, chartobj::kObjectId, id);
}

// Sets the array's own entries; members inside a group keep their values.
void SetObjectsUserValue(ChartArea*, SInt32 value, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) ObjSet32(ObjectArrayAt(array, i), chartobj::kUserValue, value);
}

// Searches the array's own entries first and enters groups only if none matches, so an outer
// object wins over a member with the same id. Id 0 finds the first object without an assigned id,
// such as a fresh duplicate.
Handle FindObjectById(ChartArea* area, bool searchGroups, SInt32 id, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  SInt16 firstGroup = -1;
  for (SInt16 i = 0; i < n; ++i) {
    Handle entry = ObjectArrayAt(array, i);
    if (entry == nullptr) continue;
    if (ObjectId(entry) == id) return entry;
    if (firstGroup < 0 && ObjectKind(entry) == kChartGroupObject) firstGroup = i;
  }
  if (!searchGroups || firstGroup < 0) return nullptr;
  // The second pass starts at the first group seen, since nothing before it has members. Groups
  // are searched depth first, in array order.
  for (SInt16 i = firstGroup; i < n; ++i) {
    Handle members = ObjectMembers(ObjectArrayAt(array, i));
    if (members == nullptr) continue;
    if (Handle hit = FindObjectById(area, true, id, members)) return hit;
  }
  return nullptr;
}

// These codes are a numbering of their own, apart from the kind values. A link record overrides
// the code of any known kind with 2, while an unknown kind gives 0 even if it has a link.
SInt16 ObjectTypeCode(ChartArea*, Handle object) {
  SInt16 code = 0;
  switch (ObjectKind(object)) {
    case kChartTextObject: code = 1; break;
    case kChartPictureObject: code = 3; break;
    case kChartRotatedImageObject: code = 4; break;
    case kChartGraphObject: code = 5; break;
    case kChartRectObject: code = 6; break;
    case kChartPolygonObject: code = 7; break;
    case kChartArcObject: {
      const SInt16 extent = ObjGet16(object, chartobj::kArcExtent);
      // A full turn in either direction is told apart from a partial arc: 360 and -360 give 8,
      // while 90 gives 9.
      code = (extent == 360 || extent == -360) ? 8 : 9;
      break;
    }
    case kChartLineObject: code = 10; break;
    case kChartGroupObject: code = 11; break;
    default: return 0;
  }
  return ObjGet8(object, chartobj::kLinkLength) != 0 ? 2 : code;
}

// ---------------------------------------------------------------------------
// Geometry accessors.

void ObjectBounds(ChartArea*, ChartDocRect* rect, Handle object) {
  *rect = ObjGetDocRect(object, chartobj::kBounds);
}

void ObjectCenter(ChartArea*, ChartDocPoint* point, Handle object) {
  const ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  // In 64 bits: the sum of two far edges overflows 32.
  point->y = SInt32((SInt64(b.top) + b.bottom) >> 1);
  // The shift rounds down rather than toward zero, so edges -3 and 0 give -2, and a center does
  // not change its rounding where it crosses the origin.
  point->x = SInt32((SInt64(b.left) + b.right) >> 1);
}

void ObjectExtent(ChartArea*, SInt32* width, SInt32* height, Handle object) {
  // Height is top minus bottom because y grows upward: top 700 and bottom 500 give 200. The
  // subtraction is unsigned so that edges far apart wrap instead of overflowing a signed value.
  const ChartDocRect b = ObjGetDocRect(object, chartobj::kBounds);
  *width = SInt32(UInt32(b.right) - UInt32(b.left));
  *height = SInt32(UInt32(b.top) - UInt32(b.bottom));
}

// ---------------------------------------------------------------------------
// Links.

OSErr AttachObjectLink(ChartArea*, const ChartLinkRecord& link, Handle object) {
  const SInt16 fixed = ChartObjectSize(ObjectKind(object));
  if (fixed == 0) return paramErr;
  // The length byte holds 9 + n: a longer name is cut to what it can say.
  const UInt8 n = std::min<UInt8>(link.name[0], 246);
  // An empty name means no link, so attaching one removes any link the object had. Otherwise 8
  // bytes, a length byte and the name are needed: 5 characters give 14, and the longest, 246,
  // gives 255.
  const Size linkLength = n > 0 ? 9 + n : 0;
  // The size is worked out from the fixed part, not the current size, so an existing link is
  // replaced rather than added to. If this fails, the old link length has not been changed.
  ChartSetHandleSize(object, kChartObjectSideSize + fixed + linkLength);
  if (const OSErr err = MemError(); err != noErr) return err;
  if (n > 0) {
    // Taken after the resize, which may have moved the block.
    UInt8* p = ImageBytes(object, fixed, linkLength);
    platform::WriteBE32(p, UInt32(link.stamp));
    platform::WriteBE32(p + 4, link.dataKind);
    p[8] = n;
    std::memcpy(p + 9, link.name + 1, n);
  }
  ObjSet8(object, chartobj::kLinkLength, UInt8(linkLength));
  return noErr;
}

OSErr DetachObjectLink(ChartArea*, Handle object) {
  const SInt16 fixed = ChartObjectSize(ObjectKind(object));
  if (fixed == 0) return paramErr;
  // Cuts the link bytes off first and clears the length byte only on success, so a failed resize
  // leaves the link readable.
  ChartSetHandleSize(object, kChartObjectSideSize + fixed);
  if (const OSErr err = MemError(); err != noErr) return err;
  ObjSet8(object, chartobj::kLinkLength, 0);
  return noErr;
}

void GetObjectLink(ChartArea*, ChartLinkRecord* link, Handle object) {
  // An empty name is the sign for no link. In that case the stamp and data kind are left as the
  // caller had them, so check the name before using them.
  link->name[0] = 0;
  const SInt16 fixed = ChartObjectSize(ObjectKind(object));
  const UInt8 linkLength = ObjGet8(object, chartobj::kLinkLength);
  const UInt8* p = linkLength >= 9 ? ImageBytes(object, fixed, linkLength) : nullptr;
  if (p == nullptr) return;
  link->stamp = SInt32(platform::ReadBE32(p));
  link->dataKind = platform::ReadBE32(p + 4);
  // The name is what the record holds, whatever its length byte claims.
  const UInt8 n = std::min<UInt8>(p[8], UInt8(linkLength - 9));
  link->name[0] = n;
  std::memcpy(link->name + 1, p + 9, n);
}

// ---------------------------------------------------------------------------
// Caches and references.

void ReleaseObjectImageCache(ChartArea* area, Handle object) {
  // Just these three kinds have a cache released here. The cache is disposed of through its slot
  // in the side part, and the object and its data stay usable.
  switch (ObjectKind(object)) {
    case kChartTextObject:
    case kChartPictureObject:
    case kChartRotatedImageObject:
      if (ChartObjectSide* side = ChartObjectSidePart(object))
        DisposeOffscreenImage(area, &side->imageCache);
      break;
    default: break;
  }
}

// Enters groups at any depth and releases the caches of the objects inside; a group with members
// is not passed to ReleaseObjectImageCache itself.
void ReleaseImageCaches(ChartArea* area, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) {
    Handle entry = ObjectArrayAt(array, i);
    if (Handle members = ObjectMembers(entry))
      ReleaseImageCaches(area, members);
    else
      ReleaseObjectImageCache(area, entry);
  }
}

// Makes room for the header, the source text and the format text, and fills in the header's table,
// field and two lengths. The text bytes are left for the caller to write.
OSErr NewFieldReference(ChartArea*, SInt16 table, SInt16 field, SInt16 sourceLength,
                        SInt16 formatLength, Handle* reference) {
  *reference = nullptr;
  if (sourceLength < 0 || formatLength < 0) return paramErr;
  Handle h = ChartNewLockedHandle(kChartFieldRefHeaderSize + sourceLength + formatLength);
  if (h == nullptr) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  SetFieldRefTable(h, table, field);
  platform::WriteBE16(*h + 8, UInt16(sourceLength));
  platform::WriteBE16(*h + 10, UInt16(formatLength));
  *reference = h;
  return noErr;
}

// Copies references first to last, counted from 1 and both included, into a new array. With 3
// references, first 2 and last 4 give 2 entries, since last is cut to 3. An empty range or a first
// below 1 gives a nil copy and noErr.
OSErr CopyFieldReferenceRange(ChartArea* area, SInt16 first, SInt16 last, SInt16 offset,
                              Handle references, Handle* copy) {
  *copy = nullptr;
  if (first <= 0) return noErr;
  last = std::min<SInt16>(last, ObjectArrayCount(references));
  if (last < first) return noErr;
  Handle result = nullptr;
  if (const OSErr err = NewObjectArray(area, last - first + 1, &result); err != noErr) return err;
  for (SInt16 i = first; i <= last; ++i) {
    Handle ref = nullptr;
    if (const OSErr err = ChartCopyHandleOrNil(ObjectArrayAt(references, i - 1), &ref);
        err != noErr) {
      DisposeHandleArray(area, &result);
      return err;
    }
    // Makes the text start relative to the copied stretch of text: a start of 50 with offset 40
    // becomes 10. The change is made on the copy, so the original reference keeps its position.
    if (ref != nullptr) SetFieldRefTextStart(ref, SInt16(FieldRefTextStart(ref) - offset));
    SetObjectArrayAt(result, i - first, ref);
  }
  *copy = result;
  return noErr;
}
