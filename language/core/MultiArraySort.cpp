/*
 * Sorts parallel arrays by working on element numbers instead of elements. Sort runs Run on a
 * temporary sorter: MergeSort and Merge order the entries of the request's permutation, with
 * fBuffer as scratch space, and Compare ranks two elements through the request's levels. Only when
 * the order is final and a copy of each reorderable array exists does Apply rewrite the arrays.
 * SortArrayValue wraps a single array as a one-row, one-level request and takes the same path.
 */
#include "language/core/MultiArraySort.h"

#include <algorithm>
#include <new>
#include <vector>

#include "framework/system/DateTimeText.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/SortOrder.h"
#include "language/core/ArrayStorage.h"

namespace {

// Runs longer than this many positions give other processes their turn
// after they are merged.
constexpr SInt32 kYieldRunSpan = 1000;

SInt32* PermutationEntries(Handle permutation) { return reinterpret_cast<SInt32*>(*permutation); }

ArrayRow HeadAt(const MultiArraySortRequest* request, SInt16 index) {
  return LoadArrayElement<ArrayRow>(request->heads, index * SInt32(sizeof(ArrayRow)));
}

// -1 when a sorts before b, 1 after, 0 equal, by the kind of the level's array.
SInt32 CompareElements(const LangValue* array, SInt32 a, SInt32 b) {
  switch (array->type) {
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType: {
      const double x = GetArrayElementAsReal(array, a), y = GetArrayElementAsReal(array, b);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case kDateArrayType: {
      DateRecord x, y;
      GetDateArrayElement(array, a, &x);
      GetDateArrayElement(array, b, &y);
      return IsDateBefore(x, y) ? -1 : IsDateAfter(x, y) ? 1 : 0;
    }
    case kTextArrayType: {
      const auto x = LoadArrayElement<TextArrayElement>(array->array.storage,
                                                        a * SInt32(sizeof(TextArrayElement)));
      const auto y = LoadArrayElement<TextArrayElement>(array->array.storage,
                                                        b * SInt32(sizeof(TextArrayElement)));
      // A missing handle is settled here, before the dereference below: it sorts before a present
      // one, and two missing ones are equal.
      if (x.handle == nullptr || y.handle == nullptr)
        return (x.handle != nullptr) - (y.handle != nullptr);
      const UInt8 order = CompareTextOrdered(*x.handle, *y.handle, x.length, y.length, false);
      return order == kCompareBefore ? -1 : order == kCompareAfter ? 1 : 0;
    }
    case kStringArrayType: {
      Str255 x, y;
      GetStringArrayElement(array, a, x, 255);
      GetStringArrayElement(array, b, y, 255);
      if (x[0] == 0 || y[0] == 0) return (x[0] != 0) - (y[0] != 0);
      const UInt8 order = ComparePStringsOrdered(x, y, false);
      return order == kCompareBefore ? -1 : order == kCompareAfter ? 1 : 0;
    }
    case kBooleanArrayType:
      // False sorts before true: 0 - 1 gives -1.
      return SInt32(GetBooleanArrayElement(array, a)) - SInt32(GetBooleanArrayElement(array, b));
    default:  // pictures, pointers and the rest leave the order to the next level
      return 0;
  }
}

}  // namespace

QSortMultiArray::QSortMultiArray(MultiArraySortRequest* request) : fRequest(request) {}

// Reaches through fRequest, so the request must outlive the sorter.
QSortMultiArray::~QSortMultiArray() { FreeHandleVar(&fRequest->permutation); }

OSErr QSortMultiArray::Sort(MultiArraySortRequest* request) {
  // Run reads LastFileError after a failed copy, so an error left from earlier work must not
  // linger.
  LastFileError() = noErr;
  QSortMultiArray sorter(request);
  return sorter.Run();
}

OSErr QSortMultiArray::Run() {
  MultiArraySortRequest* r = fRequest;
  r->elementCount = 0;
  // The first level alone fixes the count. If it names no valid array the count stays 0, and the
  // steps below run without moving anything.
  if (!r->levels.empty() && r->heads != nullptr && r->levels[0].array >= 0 &&
      r->levels[0].array < r->arrayCount) {
    r->elementCount = std::max<SInt32>(HeadAt(r, r->levels[0].array).head.count, 0);
  }
  const SInt32 count = r->elementCount;
  // One extra entry stands for element 0, so an entry's index equals its element number: a count
  // of 3 gives entries 0 to 3.
  r->permutation = AllocHandle(Size(count + 1) * Size(sizeof(SInt32)));
  if (r->permutation == nullptr) return LastFileError();
  for (SInt32 i = 0; i <= count; ++i) PermutationEntries(r->permutation)[i] = i;
  bool haveBuffer = true;
  try {
    // Allocated once at full size, so the merges themselves need no memory and cannot fail
    // halfway.
    fBuffer.assign(count + 1, 0);
  } catch (const std::bad_alloc&) {
    haveBuffer = false;
  }
  OSErr err = haveBuffer ? OSErr(noErr) : OSErr(memFullErr);
  if (haveBuffer) MergeSort(0, count - 1);
  // Every array's copy is made before any array moves: parallel arrays are
  // either all reordered or all left as they were, never split apart.
  std::vector<Handle> copies;
  if (err == noErr) {
    try {
      // Null marks an array that is skipped, and it stays null for the loop that applies the
      // copies.
      copies.assign(size_t(std::max<SInt16>(r->arrayCount, 0)), nullptr);
    } catch (const std::bad_alloc&) {
      err = memFullErr;
    }
  }
  for (size_t a = 0; a < copies.size() && err == noErr; ++a) {
    const ArrayRow head = HeadAt(r, SInt16(a));
    if (!Reorderable(head)) continue;
    DuplicateHandleQuiet(head.head.storage, &copies[a]);
    if (copies[a] == nullptr) err = LastFileError() != noErr ? LastFileError() : OSErr(memFullErr);
  }
  // Runs after a failure too, so that copies made before the failing one are released.
  for (size_t a = 0; a < copies.size(); ++a) {
    if (err == noErr && copies[a] != nullptr) Apply(HeadAt(r, SInt16(a)), copies[a]);
    FreeHandle(copies[a]);
  }
  // Freeing stores its own result in LastFileError: keep the sort's.
  FreeHandleVar(&r->permutation);
  LastFileError() = err;
  return err;
}

bool QSortMultiArray::Reorderable(const ArrayRow& head) const {
  const SInt32 count = fRequest->elementCount;
  // A shorter array lacks elements the permutation names. A longer one qualifies, but its tail
  // stays put: with a count of 3, elements 4 and 5 of a five-element array do not move.
  if (head.head.count < count || head.type < kTwoDimArrayType || head.type > kBooleanArrayType)
    return false;
  LangValue array;
  RowToValue(head, &array);
  // Apply does no bounds checks of its own, so the storage must cover the count as well as the
  // head's claim.
  return StoredElementLimit(&array) >= count;
}

// Positions lo..hi address permutation entries lo + 1..hi + 1: entry 0
// (element 0) never moves.
void QSortMultiArray::MergeSort(SInt32 lo, SInt32 hi) {
  // Also ends the call for an empty sort, where hi is -1.
  if (lo >= hi) return;
  const SInt32 mid = (lo + hi) / 2;
  MergeSort(lo, mid);
  MergeSort(mid + 1, hi);
  Merge(lo, mid + 1, hi);
  if (hi - lo > kYieldRunSpan && LangHooks().yieldIfSliceExpired != nullptr) {
    LangHooks().yieldIfSliceExpired();
  }
}

// Merges the sorted runs lo..mid - 1 and mid..hi. For values 30, 10, 20 the first merge leaves
// entries 2, 1 and the second takes in 3, giving 2, 3, 1.
void QSortMultiArray::Merge(SInt32 lo, SInt32 mid, SInt32 hi) {
  SInt32* entries = PermutationEntries(fRequest->permutation) + 1;
  SInt32 left = lo, right = mid, out = lo;
  while (left < mid && right <= hi) {
    // Equal elements take the left one first: the sort is stable.
    if (Compare(entries[left], entries[right]) <= 0) {
      fBuffer[out++] = entries[left++];
    } else {
      fBuffer[out++] = entries[right++];
    }
  }
  while (left < mid) fBuffer[out++] = entries[left++];
  while (right <= hi) fBuffer[out++] = entries[right++];
  // The next merge up reads its runs from the permutation, so the result must go back there.
  std::copy(fBuffer.begin() + lo, fBuffer.begin() + hi + 1, entries + lo);
}

SInt32 QSortMultiArray::Compare(SInt32 left, SInt32 right) const {
  if (left == right) return 0;
  for (const MultiArraySortLevel& level : fRequest->levels) {
    // An invalid later level is ignored, and the remaining levels still decide.
    if (level.array < 0 || level.array >= fRequest->arrayCount) continue;
    LangValue array;
    RowToValue(HeadAt(fRequest, level.array), &array);
    const SInt32 order = CompareElements(&array, left, right);
    // Only a non-zero order is reversed, so ties keep their original sequence in descending sorts
    // too.
    if (order != 0) return level.ascending != 0 ? order : -order;
  }
  return 0;
}

// Entry i names the element that lands at i. Reading from the copy matters because an earlier step
// may already have overwritten the source in storage.
void QSortMultiArray::Apply(const ArrayRow& head, Handle copy) {
  const SInt32 count = fRequest->elementCount;
  LangValue array;
  RowToValue(head, &array);
  const SInt32* entries = PermutationEntries(fRequest->permutation);
  Handle storage = array.array.storage;
  const SInt32 size = ArrayElementSize(&array);
  for (SInt32 i = 1; i <= count; ++i) {
    const SInt32 from = entries[i];
    if (array.type == kBooleanArrayType) {
      // Booleans are packed eight to a byte, lowest bit first: element 10 is bit 2 of byte 1. The
      // write below keeps the other seven bits.
      const bool on = (LoadArrayElement<UInt8>(copy, from / 8) >> (from % 8)) & 1;
      UInt8 byte = LoadArrayElement<UInt8>(storage, i / 8);
      byte = on ? UInt8(byte | (1u << (i % 8))) : UInt8(byte & ~(1u << (i % 8)));
      StoreArrayElement(storage, i / 8, byte);
    } else {
      // Text elements move as handle and length, not as text. Each source is used once, so no
      // handle ends up in two elements.
      std::memcpy(*storage + ArrayElementOffset(array.type, size, i),
                  *copy + ArrayElementOffset(array.type, size, from), size);
    }
  }
}

void SortArrayValue(LangValue* value, bool ascending) {
  if (value->type < kTwoDimArrayType || value->type > kBooleanArrayType) return;
  MultiArraySortRequest request;
  request.arrayCount = 1;
  request.heads = AllocHandle(sizeof(ArrayRow));
  if (request.heads == nullptr) return;
  ArrayRow row;
  // The row carries the value's own storage handle, so the sort changes the array directly and
  // nothing is copied back.
  ValueToRow(value, &row);
  StoreArrayElement(request.heads, 0, row);
  request.levels.push_back(MultiArraySortLevel{0, UInt8(ascending ? 1 : 0), 0});
  IgnoreError(QSortMultiArray::Sort(&request), "a sort without memory leaves the array as it was");
  // Releases only the block holding the row; the array's storage stays with the value.
  FreeHandle(request.heads);
}
