/*
 * Keeps the items in two arrays, so a change in length has to reach both: the bytes move in fData,
 * and ShiftOffsets moves the starts behind them by the same amount. Sorted adds find their place
 * through BinarySearch, which relies on the virtual Compare, so a subclass decides the order.
 * VFIIndString keeps an entry when its item is removed, notes the index in fFree, and fills such
 * entries again before it appends.
 */
#include "framework/core/VIndList.h"

#include <algorithm>

#include "framework/system/CompareTextPlain.h"

VIndList::VIndList(SInt16 indexGrowth, SInt16 dataGrowth, UInt16 flags)
    : fOffsets(indexGrowth, 0), fData(dataGrowth, 0), fFlags(flags) {}

VIndList::~VIndList() = default;

// The last item has no next start, so the data size serves as its end. Starts 0, 2, 2 with 5 bytes
// of data give lengths 2, 0 and 3.
SInt32 VIndList::ItemLength(SInt32 index) const {
  const SInt32 end = index + 1 < EntryCount() ? OffsetAt(index + 1) : fData.GetCount();
  return end - OffsetAt(index);
}

void VIndList::ShiftOffsets(SInt32 from, SInt32 delta) {
  if (delta == 0) return;
  // The raw pointer is usable here because nothing in the loop allocates, so the array cannot move
  // meanwhile.
  SInt32* offsets = static_cast<SInt32*>(fOffsets.GetDataPtr());
  for (SInt32 i = from; i < EntryCount(); ++i) offsets[i] += delta;
}

SInt32 VIndList::Append(const void* bytes, SInt32 length) {
  const SInt32 start = fData.AppendBytes(bytes, length);
  if (start < 0) return -1;
  const SInt32 index = fOffsets.AddLong(start);
  // The bytes are already in; left there, they would become part of the previous last item, which
  // runs to the end of the data.
  if (index < 0) fData.DropBytes(length);
  return index;
}

SInt32 VIndList::Add(const void* bytes, SInt32 length) {
  if (!(fFlags & kSorted)) return Append(bytes, length);
  SInt32 position = 0;
  // Whether an equal item was found is ignored: duplicates are accepted, and the new one goes in
  // front of the equal item the search met.
  BinarySearch(bytes, length, &position);
  return InsertAt(bytes, position, length) ? position : -1;
}

bool VIndList::InsertAt(const void* bytes, SInt32 index, SInt32 length) {
  const SInt32 count = EntryCount();
  // At the end there is no start to take over and nothing to shift; this also covers the empty
  // list.
  if (index == count) return Append(bytes, length) >= 0;
  if (index < 0 || index > count || length < 0) return false;
  // The new item takes over the start of the item it pushes back. Inserting "x" at 1 into "ab",
  // "cde" turns the starts 0, 2 into 0, 2, 2 and, after the shift, 0, 2, 3.
  const SInt32 start = OffsetAt(index);
  if (!fOffsets.InsertAt(&start, index)) return false;
  if (!fData.InsertBytes(bytes, start, length)) {
    fOffsets.RemoveAt(index);
    return false;
  }
  ShiftOffsets(index + 1, length);
  return true;
}

void VIndList::GetItem(SInt32 index, void* out, SInt32 maximum, SInt32* length) const {
  if (index < 0 || index >= EntryCount()) return;
  // A negative maximum counts as 0, since std::clamp requires an upper bound that is not below the
  // lower one.
  const SInt32 n = std::clamp(ItemLength(index), SInt32(0), std::max(maximum, SInt32(0)));
  fData.CopyBytesOut(out, OffsetAt(index), n);
  if (length) *length = n;
}

void VIndList::RemoveAt(SInt32 index) {
  const SInt32 count = EntryCount();
  if (index < 0 || index >= count) return;
  if (index == count - 1) {
    RemoveLast();
    return;
  }
  // The length is derived from the offsets, so it must be read before they change. The shift then
  // starts at index + 1 because the removed entry is still in the array.
  const SInt32 length = ItemLength(index);
  fData.DeleteBytes(OffsetAt(index), length);
  ShiftOffsets(index + 1, -length);
  fOffsets.RemoveAt(index);
}

void VIndList::RemoveLast() {
  const SInt32 count = EntryCount();
  if (count < 1) return;
  fData.DropBytes(ItemLength(count - 1));
  fOffsets.RemoveLast();
}

void VIndList::RemoveRange(SInt32 index, SInt32 n) {
  const SInt32 count = EntryCount();
  // The sum is taken in 64 bits, so a huge n cannot wrap round and pass the test.
  if (n <= 0 || index < 0 || index >= count || SInt64(index) + n - 1 >= count) return;
  const SInt32 start = OffsetAt(index);
  const SInt32 end = index + n < count ? OffsetAt(index + n) : fData.GetCount();
  fData.DeleteBytes(start, end - start);
  ShiftOffsets(index + n, start - end);
  fOffsets.RemoveRange(index, n);
}

void VIndList::RemoveAll() {
  fOffsets.RemoveAll();
  fData.RemoveAll();
}

bool VIndList::SetItem(SInt32 index, const void* bytes, SInt32 length) {
  if (length < 0) return false;
  const SInt32 oldLength = ItemLength(index);
  // Growing first means the insertion below cannot fail after the old bytes
  // are gone, so a failure leaves the item and the offsets as they were.
  if (length > oldLength && !fData.GrowFor(length - oldLength)) return false;
  const SInt32 start = OffsetAt(index);
  fData.DeleteBytes(start, oldLength);
  fData.InsertBytes(bytes, start, length);
  // Replacing 2 bytes with 5 moves the later starts by 3; the last item has none behind it.
  if (index != EntryCount() - 1) ShiftOffsets(index + 1, length - oldLength);
  return true;
}

SInt32 VIndList::GetCount() const { return EntryCount(); }

SInt32 VIndList::GetDataSize() const { return fData.GetCount(); }

void VIndList::Lock() {
  fOffsets.Lock();
  fData.Lock();
}

void VIndList::Unlock() {
  fOffsets.Unlock();
  fData.Unlock();
}

void VIndList::Reserve(SInt32 items, SInt32 bytes, bool addGrowthStep) {
  fOffsets.Reserve(items, addGrowthStep);
  fData.Reserve(bytes, addGrowthStep);
}

const void* VIndList::GetItemPtr(SInt32 index, SInt32* length) const {
  if (length) *length = ItemLength(index);
  return static_cast<const char*>(fData.GetDataPtr()) + OffsetAt(index);
}

bool VIndList::BinarySearch(const void* bytes, SInt32 length, SInt32* index) {
  // Compare receives addresses inside the data, so the block is held in place for the whole
  // search.
  Lock();
  SInt32 low = 0, high = GetCount();
  bool found = false;
  while (low < high) {
    const SInt32 middle = low + (high - low) / 2;
    SInt32 itemLength = 0;
    const void* item = GetItemPtr(middle, &itemLength);
    const SInt32 c = Compare(bytes, length, item, itemLength);
    if (c < 0) {
      high = middle;
    } else if (c == 0) {
      // Among several equal items this is the one the bisection meets first, not necessarily the
      // lowest.
      low = middle;
      found = true;
      break;
    } else {
      low = middle + 1;
    }
  }
  Unlock();
  if (index) *index = low;
  return found;
}

SInt32 VIndList::Compare(const void* a, SInt32, const void* b, SInt32) const {
  const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

VIndString::~VIndString() = default;

VFIIndString::VFIIndString(SInt16 indexGrowth, SInt16 dataGrowth, UInt16 flags)
    : VIndString(indexGrowth, dataGrowth, flags), fFree(1, 0) {}

VFIIndString::~VFIIndString() = default;

SInt32 VFIIndString::Add(const void* bytes, SInt32 length) {
  const SInt32 freeCount = fFree.GetCount();
  if (freeCount == 0) return Append(bytes, length);
  const SInt32 index = fFree.GetLongAt(freeCount - 1);
  if (!SetItem(index, bytes, length)) return -1;
  fFree.RemoveLast();
  return index;
}

void VFIIndString::RemoveAt(SInt32 index) {
  // An index listed as free twice would be handed to two later Adds, which would then share one
  // item.
  if (index < 0 || index >= EntryCount() || fFree.Find(&index) >= 0) return;
  // Room on the free list first: an index emptied but never freed would be lost.
  if (fFree.Reserve(1, false) != noErr) return;
  const SInt32 length = ItemLength(index);
  const SInt32 start = OffsetAt(index);
  // The entry keeps its start and the next one moves down onto it, so its length becomes 0. With
  // "a", "b", "c", removing 1 turns the starts 0, 1, 2 into 0, 1, 1.
  if (index != EntryCount() - 1) ShiftOffsets(index + 1, -length);
  fData.DeleteBytes(start, length);
  fFree.AddLong(index);
}

void VFIIndString::RemoveAll() {
  VIndList::RemoveAll();
  fFree.RemoveAll();
}

// This is no upper bound for indexes: with three entries and index 0 freed it gives 2, yet index 2
// is still in use.
SInt32 VFIIndString::GetCount() const { return EntryCount() - fFree.GetCount(); }

SInt32 VFIIndString::Compare(const void* a, SInt32 lengthA, const void* b, SInt32 lengthB) const {
  const SInt32 c = CompareTextPlain(a, b, SInt16(lengthA), SInt16(lengthB));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
