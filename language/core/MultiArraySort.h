// Sorting several arrays together: the levels name the key arrays in order of
// precedence, and every array of the request is reordered by the one
// permutation, so parallel arrays stay aligned. A stable merge sort over
// element numbers; elements move only once, at the end. Element 0 of every
// array never moves.
#pragma once

#include <vector>

#include "language/core/LangArrays.h"
#include "platform/MacTypes.h"

struct MultiArraySortLevel {
  SInt16 array = 0;     // 0-based position in the request's heads
  UInt8 ascending = 1;  // non-zero ascending, 0 descending
  UInt8 spare = 0;
};

struct MultiArraySortRequest {
  SInt16 arrayCount = 0;
  Handle heads = nullptr;        // arrayCount ArrayRows copied from the arrays
  SInt32 elementCount = 0;       // set by the sort: the first level's count
  Handle permutation = nullptr;  // made and freed by the sort
  std::vector<MultiArraySortLevel> levels;
};

class QSortMultiArray {
 public:
  // 0, or the LastFileError of a failed allocation (no array is then
  // reordered). Arrays shorter than the first level's array, and kinds that
  // cannot be reordered, are left as they are.
  [[nodiscard]] static OSErr Sort(MultiArraySortRequest* request);

  explicit QSortMultiArray(MultiArraySortRequest* request);
  virtual ~QSortMultiArray();
  QSortMultiArray(const QSortMultiArray&) = delete;
  QSortMultiArray& operator=(const QSortMultiArray&) = delete;

 private:
  OSErr Run();
  void MergeSort(SInt32 lo, SInt32 hi);
  void Merge(SInt32 lo, SInt32 mid, SInt32 hi);
  SInt32 Compare(SInt32 left, SInt32 right) const;
  // Arrays of a kind and length the permutation can move.
  bool Reorderable(const ArrayRow& head) const;
  // Moves the array's elements by the permutation, from a copy of its storage.
  void Apply(const ArrayRow& head, Handle copy);

  MultiArraySortRequest* fRequest;
  std::vector<SInt32> fBuffer;
};

// Sorts one array (types 13 to 22) in place; its count and selected element
// are unchanged.
void SortArrayValue(LangValue* value, bool ascending);
