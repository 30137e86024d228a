/*
 * Keeps one range of grid columns and rows, tests cells against it and writes the result into each
 * cell's selected flag, so a changed range shows only after ApplyToCells.
 */
#include "reports/quickreport/ui/CQR_BLVSelection.h"

#include "reports/quickreport/ui/CQR_BLVColumnArray.h"

namespace quickreport {

void CQR_BLVSelection::SetRange(SInt32 fromColumn, SInt32 fromRow, SInt32 toColumn, SInt32 toRow) {
  firstColumn = fromColumn;
  firstRow = fromRow;
  lastColumn = toColumn;
  lastRow = toRow;
}

bool CQR_BLVSelection::Contains(SInt32 column, SInt32 row) const {
  if (IsEmpty()) return false;
  // A first column of 0 matches every column without looking at lastColumn, so whole rows test
  // true even before ApplyToCells widens them.
  const bool inColumns = firstColumn == 0 || (firstColumn <= column && column <= lastColumn);
  if (firstRow == 0) return inColumns;
  return inColumns && firstRow <= row && row <= lastRow;
}

void CQR_BLVSelection::ApplyToCells(CQR_BLVColumnArray& columns) {
  if (firstColumn == 0) lastColumn = columns.GetColumnCount() - 1;
  if (firstRow == 0) lastRow = columns.GetRowCount() - 1;
  for (SInt32 c = 0; c < columns.GetColumnCount(); ++c) {
    const CQR_BLVColumn* column = columns.Column(c);
    for (SInt32 r = 0; r < column->CellCount(); ++r) column->Cell(r)->selected = Contains(c, r);
  }
}

}  // namespace quickreport
