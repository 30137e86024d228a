// VCellRange: a rectangular block of cells of a cell view (VCellView.h),
// from its first to its last column and row, all 1-based and inclusive, and
// the algebra over lists of them that keeps a selection a set of disjoint
// blocks.
//
// kToTheEnd (2147483647) as a last column or row means the block reaches
// every column (row) there is or will be: a whole column c is (c, 1, c,
// kToTheEnd). A range is empty when a last bound is 0 or below its first.
//
// Range lists are owning chain lists of object pointers: a range removed
// without the keep flag is deleted. AddToList and SubtractFromList keep a
// list whose ranges never overlap in that state; the order the ranges end up
// in is part of the contract (a selection is redrawn and answered in it).
// Bounds are compared and moved in 64 bits, so kToTheEnd + 1 never wraps.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/core/VObject.h"

using VCellRangeList = VChainListPtrOf<VObject*>;

class VCellRange : public VObject {
 public:
  static constexpr SInt32 kToTheEnd = 2147483647;

  // An empty range: all four bounds 0.
  VCellRange() = default;
  VCellRange(SInt32 firstColumn, SInt32 firstRow, SInt32 lastColumn, SInt32 lastRow) {
    SetBounds(firstColumn, firstRow, lastColumn, lastRow);
  }

  void SetBounds(SInt32 firstColumn, SInt32 firstRow, SInt32 lastColumn, SInt32 lastRow) {
    fFirstColumn = firstColumn;
    fFirstRow = firstRow;
    fLastColumn = lastColumn;
    fLastRow = lastRow;
  }
  void Assign(const VCellRange& other) {
    SetBounds(other.fFirstColumn, other.fFirstRow, other.fLastColumn, other.fLastRow);
  }
  bool IsEmpty() const {
    return fLastColumn == 0 || fLastRow == 0 || fLastColumn < fFirstColumn || fLastRow < fFirstRow;
  }
  bool Contains(const VCellRange& other) const {
    return fFirstColumn <= other.fFirstColumn && fFirstRow <= other.fFirstRow &&
           fLastColumn >= other.fLastColumn && fLastRow >= other.fLastRow;
  }
  bool IsDisjointFrom(const VCellRange& other) const {
    return fLastColumn < other.fFirstColumn || fLastRow < other.fFirstRow ||
           other.fLastColumn < fFirstColumn || other.fLastRow < fFirstRow;
  }
  // Becomes the common part of itself and other; all 0 when there is none.
  void IntersectWith(const VCellRange& other);

  // Moves the column (row) bounds after count columns (rows) from position
  // on were deleted; a range wholly inside the block becomes empty. A last
  // bound of kToTheEnd stays.
  void RemoveColumns(SInt32 position, SInt32 count);
  void RemoveRows(SInt32 position, SInt32 count);
  // Moves the bounds after count columns (rows) were inserted before
  // position. A last bound carried past kToTheEnd becomes kToTheEnd (the
  // block then reaches the end), and a first bound carried past it leaves
  // the range empty.
  void InsertColumns(SInt32 position, SInt32 count);
  void InsertRows(SInt32 position, SInt32 count);

  // Adds this range's cells to list, merging with aligned neighbours and
  // adding only what no element holds yet. This range is not stored: the
  // list receives new ranges.
  void AddToList(VCellRangeList* list) const;
  // Takes this range's cells out of every element of list, splitting
  // elements where needed. This range is not changed.
  void SubtractFromList(VCellRangeList* list) const;

  SInt32 GetFirstColumn() const { return fFirstColumn; }
  SInt32 GetFirstRow() const { return fFirstRow; }
  SInt32 GetLastColumn() const { return fLastColumn; }
  SInt32 GetLastRow() const { return fLastRow; }
  void SetFirstColumn(SInt32 v) { fFirstColumn = v; }
  void SetFirstRow(SInt32 v) { fFirstRow = v; }
  void SetLastColumn(SInt32 v) { fLastColumn = v; }
  void SetLastRow(SInt32 v) { fLastRow = v; }

  bool operator==(const VCellRange& other) const {
    return fFirstColumn == other.fFirstColumn && fFirstRow == other.fFirstRow &&
           fLastColumn == other.fLastColumn && fLastRow == other.fLastRow;
  }

 private:
  SInt32 fFirstColumn = 0;
  SInt32 fFirstRow = 0;
  SInt32 fLastColumn = 0;
  SInt32 fLastRow = 0;
};
