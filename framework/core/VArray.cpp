/*
 * Keeps equal-sized elements packed in one relocatable block and shifts them with byte moves.
 * Additions first secure room, by the fixed step or for an exact number, and the capacity rises
 * only after the resize has succeeded, so a failed one leaves count and capacity as they were.
 * Searching and sorting hold the lock throughout, because they pass raw element addresses to the
 * virtual Compare. In a sorted array, bisection supplies both the lookup and the place for a new
 * element.
 */
#include "framework/core/VArray.h"

#include <cassert>

#include "framework/system/ByteBlocks.h"
#include "platform/Memory.h"

VArray::VArray(SInt16 elementSize, SInt16 growthStep, SInt16 flags)
    : fGrowthStep(growthStep), fElementSize(elementSize), fFlags(UInt16(flags)) {
  assert(elementSize > 0);
  // If no block can be had here, ResizeFor keeps answering nilHandleErr and additions fail.
  fData = ::NewHandle(0);
}

VArray::~VArray() {
  if (fData) ::DisposeHandle(fData);
  fData = nullptr;
  fCount = 0;
}

OSErr VArray::ResizeFor(SInt64 elements) {
  // The product is formed in 64 bits, so a large count is caught by the limit below instead of
  // wrapping.
  const SInt64 bytes = elements * fElementSize;
  if (elements < 0 || bytes > INT32_MAX) return memFullErr;
  if (!fData) return nilHandleErr;
  ::SetHandleSize(fData, Size(bytes));
  return MemError();
}

bool VArray::GrowByStep() {
  if (fCount >= fCapacity && ResizeFor(SInt64(fCapacity) + fGrowthStep) == noErr)
    fCapacity += fGrowthStep;
  // Testing room again covers both outcomes: a full array whose resize failed answers false, one
  // that grew or was not full answers true.
  return fCount < fCapacity;
}

bool VArray::CopyFrom(const VArray& source) {
  RemoveAll();
  const SInt32 n = source.GetCount();
  if (n == 0) return true;
  if (AddEmpty(n, false) < 0) return false;
  // Locking comes after AddEmpty, which may move the block. Both arrays must have the same element
  // size, since this one's size measures the source bytes too.
  source.Lock();
  Lock();
  MoveBytesSmall(source.GetDataPtr(), GetDataPtr(), SInt32(SInt64(n) * fElementSize));
  Unlock();
  source.Unlock();
  return true;
}

SInt32 VArray::Add(const void* element) {
  if (!IsKeptSorted()) return Append(element);
  SInt32 index;
  // The answer is ignored because index is usable either way: the equal element met, or the
  // insertion point.
  BinarySearch(element, &index);
  return InsertAt(element, index) ? index : -1;
}

SInt32 VArray::AddEmpty(SInt32 n, bool zero) {
  Reserve(n, false);
  // Reserve's error is not looked at; the room actually present decides.
  if (n < 0 || fCapacity - fCount < n) return -1;
  if (zero) ClearBytes(ElementAt(fCount), SInt32(SInt64(n) * fElementSize));
  const SInt32 first = fCount;
  fCount += n;
  return first;
}

bool VArray::InsertAt(const void* element, SInt32 index) {
  if (index >= GetCount()) return Append(element) >= 0;
  if (!GrowByStep()) return false;
  if (index < 0) index = 0;
  // Room is made before any address is taken, as a resize may move the block. With 5 elements and
  // index 2, three elements move up one place, over a range that overlaps itself.
  MoveBytesSmall(ElementAt(index), ElementAt(index + 1),
                 SInt32(SInt64(fCount - index) * fElementSize));
  MoveBytesSmall(element, ElementAt(index), fElementSize);
  ++fCount;
  return true;
}

void VArray::GetAt(SInt32 index, void* out) const {
  assert(index >= 0 && index < fCount);
  MoveBytesSmall(ElementAt(index), out, fElementSize);
}

void VArray::RemoveAt(SInt32 index) {
  if (index < 0 || index >= fCount) return;
  MoveBytesSmall(ElementAt(index + 1), ElementAt(index),
                 SInt32(SInt64(fCount - index - 1) * fElementSize));
  --fCount;
}

void VArray::RemoveRange(SInt32 index, SInt32 n) {
  if (index < 0 || index >= fCount) return;
  // Comparing with fCount - index avoids an overflow that index + n could cause for a huge n.
  if (n > fCount - index) n = fCount - index;
  if (n <= 0) return;
  MoveBytesSmall(ElementAt(index + n), ElementAt(index),
                 SInt32(SInt64(fCount - index - n) * fElementSize));
  fCount -= n;
}

void VArray::RemoveLast() {
  if (GetCount() > 0) RemoveAt(GetCount() - 1);
}

void VArray::RemoveAll() {
  if (fData) {
    // Nested locks share a single HLock, so one HUnlock releases them all. Unlock calls still
    // outstanding then find a count of 0 and do nothing.
    if (fLockCount > 0) HUnlock(fData);
    ::SetHandleSize(fData, 0);
  }
  fCount = 0;
  fCapacity = 0;
  fLockCount = 0;
}

bool VArray::BinarySearch(const void* key, SInt32* index) const {
  SInt32 low = 0;
  SInt32 high = GetCount();
  Lock();
  bool found = false;
  while (low < high) {
    // With 10, 20, 30 compared by content and key 25: middle 1 moves low to 2, middle 2 moves high
    // to 2, and the loop ends with 2 as the insertion point.
    const SInt32 middle = (low + high) >> 1;
    const SInt32 c = Compare(key, ElementAt(middle));
    if (c < 0) {
      high = middle;
    } else if (c > 0) {
      low = middle + 1;
    } else {
      low = middle;
      found = true;
      break;
    }
  }
  Unlock();
  *index = low;
  return found;
}

SInt32 VArray::Find(const void* element) const {
  if (IsKeptSorted()) {
    SInt32 index;
    return BinarySearch(element, &index) ? index : -1;
  }
  SInt32 found = -1;
  Lock();
  const SInt32 n = GetCount();
  for (SInt32 i = 0; i < n; ++i) {
    if (Compare(ElementAt(i), element) == 0) {
      found = i;
      break;
    }
  }
  Unlock();
  return found;
}

OSErr VArray::Reserve(SInt32 n, bool addGrowthStep) {
  if (SInt64(fCapacity) >= SInt64(fCount) + n) return noErr;
  SInt64 wanted = n;
  if (addGrowthStep) wanted += fGrowthStep;
  // The new size starts from the count, not the old capacity: count 3, capacity 4 and n 5 give 8
  // places, or 18 with a step of 10.
  const OSErr err = ResizeFor(SInt64(fCount) + wanted);
  if (err == noErr) fCapacity = SInt32(fCount + wanted);
  return err;
}

SInt32 VArray::GetCount() const { return fCount; }

void VArray::Lock() const {
  if (!fData) return;
  if (fLockCount++ == 0) HLock(fData);
}

void VArray::Unlock() const {
  if (!fData || fLockCount <= 0) return;
  if (--fLockCount == 0) HUnlock(fData);
}

void VArray::Sort(bool ascending) {
  Lock();
  const SInt32 n = GetCount();
  if (n > 0) {
    if (ascending)
      SortRange(0, n);
    else
      SortRangeDescending(0, n);
  }
  Unlock();
}

SInt32 VArray::GetDataSize() const { return fData ? ::GetHandleSize(fData) : 0; }

SInt32 VArray::Compare(const void* a, const void* b) const {
  // The addresses are compared as integers because C++ does not define an order between unrelated
  // pointers.
  const std::uintptr_t x = reinterpret_cast<std::uintptr_t>(a);
  const std::uintptr_t y = reinterpret_cast<std::uintptr_t>(b);
  return x > y ? 1 : (x < y ? -1 : 0);
}

SInt32 VArray::Append(const void* element) {
  // Appending ignores the sorted flag, so a direct caller on a sorted array must keep the order
  // itself or bisection fails.
  if (!GrowByStep()) return -1;
  MoveBytesSmall(element, ElementAt(fCount), fElementSize);
  return fCount++;
}

void VArray::Swap(SInt32 i, SInt32 j) {
  char* a = ElementAt(i);
  char* b = ElementAt(j);
  for (SInt16 k = 0; k < fElementSize; ++k) {
    const char t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}

void VArray::SortRange(SInt32 from, SInt32 to) {
  while (to - from > 1) {
    // The pivot stays at from during the scans, as swaps touch only later places, so this address
    // remains valid. For 3, 5, 1, 4 the scans stop at 5 and 1 and swap them; they then cross, and
    // the pivot trades places with the 1, giving 1, 3, 5, 4.
    const char* pivot = ElementAt(from);
    SInt32 i = from + 1;
    SInt32 j = to - 1;
    for (;;) {
      while (i < to && Compare(ElementAt(i), pivot) <= 0) ++i;
      while (j > from && Compare(ElementAt(j), pivot) >= 0) --j;
      if (i >= j) break;
      Swap(i, j);
    }
    if (j == from) {  // the pivot is the smallest
      ++from;
      continue;
    }
    Swap(from, j);
    // Recurse into the smaller part only, so the depth stays logarithmic.
    if (j - from < to - (j + 1)) {
      SortRange(from, j);
      from = j + 1;
    } else {
      SortRange(j + 1, to);
      to = j;
    }
  }
}

void VArray::SortRangeDescending(SInt32 from, SInt32 to) {
  while (to - from > 1) {
    // The same partition with the tests reversed: 3, 5, 1, 4 swaps 1 and 4, then the pivot with
    // the 4, giving 4, 5, 3, 1.
    const char* pivot = ElementAt(from);
    SInt32 i = from + 1;
    SInt32 j = to - 1;
    for (;;) {
      while (i < to && Compare(ElementAt(i), pivot) >= 0) ++i;
      while (j > from && Compare(ElementAt(j), pivot) <= 0) --j;
      if (i >= j) break;
      Swap(i, j);
    }
    if (j == from) {
      ++from;
      continue;
    }
    Swap(from, j);
    if (j - from < to - (j + 1)) {
      SortRangeDescending(from, j);
      from = j + 1;
    } else {
      SortRangeDescending(j + 1, to);
      to = j;
    }
  }
}

// Add reads a whole element from the parameter's address, so the element size must be that of a
// pointer.
SInt32 VArray::AddValue(std::uintptr_t value) { return Add(&value); }
