/*
 * Stores 1-based elements of one fixed width in a relocatable block and does the work of the typed
 * arrays that needs only bytes and the virtual CompareElements. Sizes change through SetCount and
 * elements shift through MoveElements. Growing or shifting clears fAscending, an ascending Sort
 * sets it, and SearchElements bisects only while both it and fSorted are set. An element address
 * holds only between LockElement and Unlock, since a resize may move the block. Grouped arrays
 * share one member list, which Sort and AppendWith walk and SynchronizeWith creates and deletes.
 */
#include "framework/core/VArrayValue.h"

#include <cstring>
#include <vector>

#include "framework/core/VMemoryMgr.h"
#include "framework/system/ByteBlocks.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VStream.h"

namespace {

// Block kind of the value arrays' element blocks.
constexpr SInt32 kArrayBlockKind = 64;
// Elements are exchanged through a buffer of this size.
constexpr SInt32 kMaxElementWidth = 256;

}  // namespace

VArrayValue::VArrayValue(SInt32 width) : VValueMultiple(-1), fWidth(width) {
  fBlock = Framework().memoryMgr->NewHandleClear(0, kArrayBlockKind);
}

VArrayValue::VArrayValue(const VArrayValue& source)
    : VValueMultiple(-1),
      fHeaderLength(source.fHeaderLength),
      fWidth(source.fWidth),
      fSorted(source.fSorted),
      fAscending(source.fAscending) {
  fBlock = Framework().memoryMgr->CopyHandle(source.fBlock);
  // Count and capacity are taken over only once the copied block exists; otherwise the new array
  // starts empty, so its count never covers elements the block lacks.
  if (fBlock) {
    fCapacity = source.fCapacity;
    fCount = source.fCount;
  } else {
    fBlock = Framework().memoryMgr->NewHandleClear(0, kArrayBlockKind);
  }
  fCurrent = fCount;
}

VArrayValue::~VArrayValue() {
  // Leaving the group first keeps the shared list from pointing at a destroyed member. No elements
  // are released here: a virtual call from this destructor would reach the empty base version.
  SynchronizeWith(nullptr);
  if (fBlock) Framework().memoryMgr->DisposeHandle(fBlock);
  fBlock = nullptr;
}

bool VArrayValue::IsSortable() const { return false; }

bool VArrayValue::IsArray() const { return true; }

void VArrayValue::Clear(SInt32) {
  if (fCount > 0) DeleteElements(1, fCount);
}

SInt32 VArrayValue::CompareTo(const VValue&, bool, SInt32) const { return kCompareNotComparable; }

SInt32 VArrayValue::GetCount() const { return fCount; }

SInt32 VArrayValue::GetCountDeep() const { return fCount; }

SInt32 VArrayValue::Resolve(SInt32 index) const {
  if (index == -1) index = fCurrent;
  return index >= 1 && index <= fCount ? index : 0;
}

char* VArrayValue::LockElement(SInt32 i) const {
  char* base = static_cast<char*>(Framework().memoryMgr->LockHandle(fBlock));
  return base + fHeaderLength + SInt64(i - 1) * fWidth;
}

void VArrayValue::Unlock() const { Framework().memoryMgr->UnlockHandle(fBlock); }

void VArrayValue::ReadElement(SInt32 i, void* out) const {
  std::memcpy(out, LockElement(i), size_t(fWidth));
  Unlock();
}

void VArrayValue::WriteElement(SInt32 i, const void* in) {
  std::memcpy(LockElement(i), in, size_t(fWidth));
  Unlock();
}

// The re-sort is ascending even if the last Sort was descending, and it can move the element just
// stored. Without resort a sorted array keeps its flag but loses fAscending, so later searches
// scan.
void VArrayValue::AfterStore(bool resort) {
  if (resort && fSorted)
    Sort(false);
  else
    MarkUnordered();
}

void VArrayValue::SetCount(SInt32 n, bool force) {
  if (n == fCount) return;
  if (n < 0) n = 0;
  if (n < fCount) ReleaseElements(n + 1, fCount - n);
  if (n > fCapacity || force) {
    // Computed in 64 bits because a 32-bit product would wrap: 300,000,000 elements of 8 bytes
    // need 2,400,000,000 bytes, above INT32_MAX, and are refused with the count unchanged.
    const SInt64 bytes = fHeaderLength + SInt64(n) * fWidth;
    if (bytes > INT32_MAX || !Framework().memoryMgr->SetHandleSizeClear(fBlock, UInt32(bytes)))
      return;
    fCapacity = n;
  }
  // The new elements are zeros or bytes left by an earlier shrink, so order is no longer known:
  // {1, 2, 3} may become {1, 2, 3, 0}.
  if (n > fCount) MarkUnordered();
  fCount = n;
  if (fCurrent > n) fCurrent = n;
}

void VArrayValue::CopyFrom(const VArrayValue& source) {
  if (&source == this) return;
  if (fCount > 0) ReleaseElements(1, fCount);
  Handle copy = Framework().memoryMgr->CopyHandle(source.fBlock);
  if (!copy) {
    // Without memory for the copy the array is left empty.
    SetCount(0, true);
    return;
  }
  Framework().memoryMgr->DisposeHandle(fBlock);
  fBlock = copy;
  fHeaderLength = source.fHeaderLength;
  fWidth = source.fWidth;
  fCapacity = source.fCapacity;
  fCount = source.fCount;
  fCurrent = source.fCurrent;
  // This describes the copied bytes, so it comes from source although fSorted does not. An array
  // with its sorted flag on can thus receive unordered elements and still be scanned, not
  // bisected.
  fAscending = source.fAscending;
  // In object arrays both blocks now refer to the same objects. Source replaces its own by copies
  // and this array keeps the originals, so source changes despite its const.
  const_cast<VArrayValue&>(source).DuplicateElements();
}

void VArrayValue::Exchange(SInt32 i, SInt32 j) {
  if (i == j) return;
  char buffer[kMaxElementWidth];
  char* base = LockElement(1);
  char* a = base + SInt64(i) * fWidth;
  char* b = base + SInt64(j) * fWidth;
  std::memcpy(buffer, a, size_t(fWidth));
  std::memcpy(a, b, size_t(fWidth));
  std::memcpy(b, buffer, size_t(fWidth));
  Unlock();
}

void VArrayValue::Sort(bool descending) {
  if (fCount < 2) return;
  SInt32* order = nullptr;
  if (fGroup) {
    // Counts are checked and order is allocated before the first swap, so a mismatch or a failed
    // allocation leaves the whole group as it was.
    for (SInt32 m = 1; m <= fGroup->GetCount(); ++m) {
      auto* member = static_cast<VArrayValue*>(fGroup->GetAt(m));
      if (member != this && member->GetCount() != fCount) return;
    }
    order = static_cast<SInt32*>(Framework().memoryMgr->NewPtr(SInt32(sizeof(SInt32)) * fCount));
    if (!order) return;
    // After the swaps order[k] is the old 0-based index of the element now at k. Keys {2.5, 0.5,
    // 9.0, 1.5} sorted descending give {2, 0, 3, 1}, which turns a member {1, 2, 3, 4} into {3, 1,
    // 4, 2}.
    for (SInt32 i = 0; i < fCount; ++i) order[i] = i;
  }

  const SInt32 sign = descending ? -1 : 1;
  char* base = LockElement(1);
  auto element = [&](SInt32 k) { return base + SInt64(k) * fWidth; };
  auto compare = [&](SInt32 a, SInt32 b) { return sign * CompareElements(element(a), element(b)); };
  auto exchange = [&](SInt32 i, SInt32 j) {
    if (i == j) return;
    char buffer[kMaxElementWidth];
    std::memcpy(buffer, element(i), size_t(fWidth));
    std::memcpy(element(i), element(j), size_t(fWidth));
    std::memcpy(element(j), buffer, size_t(fWidth));
    if (order) std::swap(order[i], order[j]);
    // The current element travels with its element.
    if (fCurrent == i + 1)
      fCurrent = j + 1;
    else if (fCurrent == j + 1)
      fCurrent = i + 1;
  };

  // Quicksort without recursion: pending ranges wait on a stack while the
  // smaller part is worked on, so the stack stays shallow.
  std::vector<SInt32> stack;
  SInt32 lo = 0;
  SInt32 hi = fCount - 1;
  for (;;) {
    // The pivot is the last element, which on sorted input would split off just one element per
    // pass; the middle one splits such a range in half.
    if (hi - lo > 4) exchange((lo + hi) / 2, hi);  // guards already sorted input
    while (hi > lo) {
      const SInt32 pivot = hi;
      SInt32 k = lo;
      SInt32 l = hi - 1;
      for (;;) {
        while (k <= l && compare(k, pivot) <= 0) ++k;
        while (l >= k && compare(l, pivot) >= 0) --l;
        if (k >= l) break;
        exchange(k, l);
      }
      // Here k is l + 1: nothing before k is above the pivot and nothing from k on is below it, so
      // this swap puts the pivot in its final place.
      exchange(k, pivot);
      const SInt32 p = k;
      // The part worked on next is at most half of the range, so 300 elements leave no more than 7
      // pairs waiting. The low bound is pushed first and popped last.
      if (p - lo > hi - p) {
        stack.push_back(lo);
        stack.push_back(p - 1);
        lo = p + 1;
      } else {
        stack.push_back(p + 1);
        stack.push_back(hi);
        hi = p - 1;
      }
    }
    if (stack.empty()) break;
    hi = stack.back();
    stack.pop_back();
    lo = stack.back();
    stack.pop_back();
  }
  Unlock();
  fAscending = !descending;

  if (order) {
    for (SInt32 m = 1; m <= fGroup->GetCount(); ++m) {
      auto* member = static_cast<VArrayValue*>(fGroup->GetAt(m));
      if (member != this) member->Permute(order);
    }
    Framework().memoryMgr->DisposePtr(order);
  }
}

void VArrayValue::Reverse() {
  for (SInt32 i = 0, j = fCount - 1; i < j; ++i, --j) Exchange(i, j);
  if (fCount > 1) MarkUnordered();
}

// Reads from a copy because writing in place would overwrite elements still to be read, as with
// order {1, 0}. Unlike in Sort, fCurrent keeps its index, not its element.
void VArrayValue::Permute(const SInt32* order) {
  Handle copy = Framework().memoryMgr->CopyHandle(fBlock);
  if (!copy) return;
  const char* from = static_cast<char*>(Framework().memoryMgr->LockHandle(copy)) + fHeaderLength;
  char* to = LockElement(1);
  for (SInt32 i = 0; i < fCount; ++i)
    std::memcpy(to + SInt64(i) * fWidth, from + SInt64(order[i]) * fWidth, size_t(fWidth));
  Unlock();
  Framework().memoryMgr->DisposeHandle(copy);
  MarkUnordered();
}

void VArrayValue::MoveElements(SInt32 from, SInt32 to, SInt32 n) {
  if (from < 1 || from > fCount || to < 1 || to > fCount || from == to || n <= 0) return;
  const SInt64 end = fHeaderLength + (SInt64(to) - 1 + n) * fWidth;
  if (end > Framework().memoryMgr->GetHandleSize(fBlock)) return;
  char* base = LockElement(1);
  MoveBytesSmall(base + SInt64(from - 1) * fWidth, base + SInt64(to - 1) * fWidth,
                 SInt32(SInt64(n) * fWidth));
  // As many elements are cleared as the distance moved, not n: moving 1 and 2 to 3 empties 1 and
  // 2, while moving element 1 alone to 4 empties 1 to 3.
  if (to > from)
    ClearBytes(base + SInt64(from - 1) * fWidth, SInt32(SInt64(to - from) * fWidth));
  else
    ClearBytes(base + SInt64(to - 1 + n) * fWidth, SInt32(SInt64(from - to) * fWidth));
  Unlock();
  MarkUnordered();
}

void VArrayValue::DuplicateElements() {}

void VArrayValue::ReleaseElements(SInt32, SInt32) {}

void VArrayValue::InsertElements(SInt32 pos, SInt32 n, bool keepOrder) {
  // Measured before SetCount changes fCount. Inserting one element at 2 into {1, 5, 9} moves a
  // tail of 2 and gives {1, 0, 5, 9}, which a sorted array turns into {0, 1, 5, 9}.
  const SInt32 tail = fCount + 1 - pos;
  SetCount(fCount + n, false);
  if (tail != 0) MoveElements(pos, pos + n, tail);
  if (fSorted && !keepOrder)
    Sort(false);
  else if (n > 0)
    MarkUnordered();
}

void VArrayValue::DeleteElements(SInt32 pos, SInt32 n) {
  // Removing elements keeps whatever order the others had.
  const bool ascending = fAscending;
  ReleaseElements(pos, n);
  // Removing 2 elements at 2 from {0, 1, 5, 9, 0, 0} leaves a tail of 3, moved from 4 to 2. That
  // move clears fAscending, hence the restore at the end.
  const SInt32 tail = fCount + 1 - pos - n;
  if (tail > 0) MoveElements(pos + n, pos, tail);
  SetCount(fCount - n, true);
  fAscending = ascending;
}

void VArrayValue::SetCurrentElement(SInt32 index) {
  fCurrent = index < 0 ? 0 : (index > fCount ? fCount : index);
}

void VArrayValue::SetSorted(bool sorted) {
  if (sorted == fSorted) return;
  fSorted = sorted;
  if (sorted) Sort(false);
}

void VArrayValue::SynchronizeWith(VArrayValue* other) {
  if (fGroup) {
    VChainListPtrOf<VObject*>* group = fGroup;
    group->Remove(this, true);
    fGroup = nullptr;
    if (group->GetCount() <= 1) {
      if (group->GetCount() == 1) {
        static_cast<VArrayValue*>(group->GetFirst())->fGroup = nullptr;
        group->RemoveAt(1, true);
      }
      delete group;
    }
  }
  if (other && other != this) {
    // Checked only after leaving the old group, because dissolving a pair that held other has just
    // set this pointer to null.
    if (!other->fGroup) {
      other->fGroup = new VChainListPtrOf<VObject*>(-1);
      other->fGroup->Add(other);
    }
    other->fGroup->Add(this);
    fGroup = other->fGroup;
  }
}

template <typename Store>
SInt32 VArrayValue::AppendWith(bool inGroup, Store store) {
  const SInt32 saved = fCurrent;
  const SInt32 index = fCount + 1;
  SetCount(index, false);
  // Without room the array and its group stay as they were.
  if (fCount != index) return -1;
  fCurrent = index;
  // Members grow before store runs, since a store into a sorted array can call Sort, which refuses
  // a group with unequal counts.
  if (inGroup && fGroup) {
    for (SInt32 m = 1; m <= fGroup->GetCount(); ++m) {
      auto* member = static_cast<VArrayValue*>(fGroup->GetAt(m));
      if (member == this) continue;
      const SInt32 before = member->GetCount();
      member->SetCount(before + 1, false);
      // A longer member gets a gap at index, a shorter one just grows at its end. With index 3,
      // {1, 2, 3, 4} becomes {1, 2, 0, 3, 4} and {1} becomes {1, 0}.
      if (before > index - 1) member->MoveElements(index, index + 1, before + 1 - index);
    }
  }
  store(index);
  fCurrent = saved;
  return index;
}

SInt32 VArrayValue::AppendBoolean(bool value, bool inGroup) {
  return AppendWith(inGroup, [&](SInt32 i) { FromBoolean(value, i); });
}

SInt32 VArrayValue::AppendWord(SInt16 value, bool inGroup) {
  return AppendWith(inGroup, [&](SInt32 i) { FromWord(value, i); });
}

SInt32 VArrayValue::AppendLong(SInt32 value, bool inGroup) {
  return AppendWith(inGroup, [&](SInt32 i) { FromLong(value, i); });
}

SInt32 VArrayValue::AppendHour(SInt32 value, bool inGroup) {
  return AppendWith(inGroup, [&](SInt32 i) { FromHour(value, i); });
}

SInt32 VArrayValue::AppendDate(const DateRecord& value, bool inGroup) {
  return AppendWith(inGroup, [&](SInt32 i) { FromDate(value, i); });
}

SInt32 VArrayValue::AppendString(const VString& value, bool inGroup) {
  return AppendWith(inGroup, [&](SInt32 i) { FromString(value, i); });
}

bool VArrayValue::PassesMode(SInt32 c, SInt32 mode) {
  switch (mode) {
    case 0: return c == 0;
    case -1: return c > 0;
    case -2: return c >= 0;
    case 1: return c < 0;
    case 2: return c <= 0;
    default: return true;
  }
}

SInt32 VArrayValue::SearchElements(const void* key, SInt32 start, bool forward, SInt32 mode,
                                   bool scanForwardOnly) const {
  if (fCount == 0 || start > fCount || start < 1) return -1;
  if (mode != 0 && mode != -1 && mode != -2 && mode != 1 && mode != 2) return start;
  SInt32 found = -1;
  char* base = LockElement(1);
  // Bisection can stop at any of several equal elements: for 4 in {2, 4, 4, 4, 8} the first probe
  // already answers 3, where a scan would answer 2.
  if (fSorted && fAscending && start == 1 && forward && mode == 0) {
    SInt32 lo = 0, hi = fCount - 1;
    while (lo <= hi) {
      const SInt32 mid = (lo + hi) / 2;
      const SInt32 c = CompareElements(base + SInt64(mid) * fWidth, key);
      if (c == 0) {
        found = mid + 1;
        break;
      }
      if (c > 0)
        hi = mid - 1;
      else
        lo = mid + 1;
    }
  } else {
    // With scanForwardOnly a backward request still runs upward: from 3 in an array of 4 it looks
    // at 3 and 4.
    const SInt32 step = forward || scanForwardOnly ? 1 : -1;
    for (SInt32 i = start; i >= 1 && i <= fCount; i += step) {
      if (PassesMode(CompareElements(base + SInt64(i - 1) * fWidth, key), mode)) {
        found = i;
        break;
      }
    }
  }
  Unlock();
  return found;
}

SInt64 VArrayValue::StreamBytesOf(SInt32, const VStream*) const { return -1; }

SInt32 VArrayValue::WriteToStream(VStream* stream, OSType tag) const {
  if (tag == kValueStreamTag) stream->PutLong(GetValueKind());
  stream->PutLong(fCount);
  if (fCount > 0) WriteElements(stream);
  return stream->GetError();
}

// The tag is ignored and reading starts at the count, so a value kind written for 'VVAL' must
// already have been consumed or it would be taken for the count.
SInt32 VArrayValue::ReadFromStream(VStream* stream, OSType) {
  const SInt32 count = stream->GetLong();
  if (stream->GetError() > 0) return stream->GetError();
  SetCount(count, false);
  if (count > 0 && fCount != count) {
    // The storage for the count could not be had: skip the elements rather
    // than read them into a short block, and say so.
    const SInt64 bytes = StreamBytesOf(count, stream);
    if (bytes >= 0 && bytes <= INT32_MAX) stream->MovePos(SInt32(bytes));
    return memFullErr;
  }
  if (count > 0) ReadElements(stream);
  return stream->GetError();
}
