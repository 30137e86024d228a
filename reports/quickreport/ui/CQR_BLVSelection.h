// The selection of the quick report's list editor grid: one range of grid
// columns and rows, held by value in the editor's view. A first column of
// 0 (the line headers) selects whole rows, a first row of 0 (the column
// references) whole columns: applied to a grid, the range then reaches its
// last column or row.
#pragma once

#include "platform/MacTypes.h"

namespace quickreport {

class CQR_BLVColumnArray;

struct CQR_BLVSelection {
  // Empty: all four are -1.
  void Clear() { firstColumn = lastColumn = firstRow = lastRow = -1; }
  void SetCell(SInt32 column, SInt32 row) { SetRange(column, row, column, row); }
  void SetRange(SInt32 fromColumn, SInt32 fromRow, SInt32 toColumn, SInt32 toRow);
  bool Contains(SInt32 column, SInt32 row) const;
  // Widens whole rows or columns to the grid, then sets every cell's
  // selected flag to whether the selection contains it.
  void ApplyToCells(CQR_BLVColumnArray& columns);
  bool IsEmpty() const { return firstColumn < 0 || firstRow < 0; }
  void GetFirst(SInt32* column, SInt32* row) const {
    *column = firstColumn;
    *row = firstRow;
  }
  // The selection is exactly that one cell.
  bool IsSingleCell(SInt32 column, SInt32 row) const {
    return firstColumn == column && lastColumn == column && firstRow == row && lastRow == row;
  }

  SInt32 firstColumn = -1;
  SInt32 lastColumn = -1;
  SInt32 firstRow = -1;
  SInt32 lastRow = -1;
};

}  // namespace quickreport
