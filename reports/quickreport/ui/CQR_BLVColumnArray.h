// The quick report's list editor grid (CQR_BLVCell.h names its rows and
// columns): the columns of cells built from a document, their sizes, the
// hit tests that map a point to a cell or a column's edge, the insertion
// point of a drop, the drawing of the whole grid, and the operations that
// read and change the fonts and aggregates of every selected cell at once.
//
// The grid follows the document lazily: Rebuild makes the cells again only
// when the document's structureChangeCount moved, and ComputeSizes measures
// them again only when its contentChangeCount moved. Points and rectangles
// are in grid coordinates (pixels from the top-left of column 0, the ruler
// above the grid already taken off).
#pragma once

#include <memory>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CQR_BLVCell.h"
#include "reports/quickreport/ui/CQR_BLVSelection.h"

class VPainter;
class VRect;
class VString;

namespace quickreport {

class CRulerView;

// Hit zones of CQR_BLVColumnArray::HitTest.
enum : SInt16 {
  kBLVHitOutside = 0,
  kBLVHitInside = 1,
  kBLVHitLeftEdge = 2,
  kBLVHitRightEdge = 4,
  kBLVHitTopEdge = 8,
  kBLVHitBottomEdge = 16,
};

// The structure stamp of a grid never built: no document counter starts
// there, so the first Rebuild builds.
constexpr SInt32 kBLVNeverBuilt = SInt32(0xAA55AA55);

// The cells of a grid column, row 0 first; the column owns them.
using CQR_BLVCellArray = std::vector<std::unique_ptr<CQR_BLVCell>>;

// One grid column: its cells and its width in pixels.
class CQR_BLVColumn : public VObject {
 public:
  ~CQR_BLVColumn() override;
  SInt32 CellCount() const { return SInt32(cells.size()); }
  CQR_BLVCell* Cell(SInt32 row) const {
    return row >= 0 && row < CellCount() ? cells[size_t(row)].get() : nullptr;
  }

  CQR_BLVCellArray cells;
  SInt16 width = 0;
};

class CQR_BLVColumnArray : public VObject {
 public:
  ~CQR_BLVColumnArray() override;

  // Brings the cells up to the document's structure, then the sizes. A
  // selection (may be null) that no longer fits the grid is cleared, and
  // the answer is true: the caller redraws. The document is not touched
  // (a cleared selection is no change of the report).
  bool Rebuild(CQR_Document& document, CQR_BLVSelection* selection);
  // Measures every cell when the document's contents changed since the
  // last time: every row takes its tallest cell's height, every column its
  // widest cell's width; the total width keeps 15 pixels beyond the last.
  void ComputeSizes(CQR_Document& document);

  SInt32 GetColumnCount() const { return SInt32(fColumns.size()); }
  // The first column's cell count.
  SInt32 GetRowCount() const;
  CQR_BLVColumn* Column(SInt32 column) const;
  CQR_BLVCell* Cell(SInt32 column, SInt32 row) const;
  SInt32 GetTotalWidth() const { return fTotalWidth; }
  SInt32 GetTotalHeight() const { return fTotalHeight; }
  SInt32 GetStructureStamp() const { return fStructureStamp; }
  SInt32 GetLayoutStamp() const { return fLayoutStamp; }

  // The zone of a point (kBLVHit...), and the column and row it lies in
  // (-1 and -1 outside). The left edge of column 1 and both edges of
  // column 0 are never edges; from column 2 on, the left edge resizes the
  // column before.
  SInt16 HitTest(SInt32 h, SInt32 v, SInt32* column, SInt32* row) const;
  // Left and top: the sums of the widths and heights before the cell.
  void GetCellRect(SInt32 column, SInt32 row, VRect* out) const;
  // Where fields dragged to h would go: i (an insertion before grid column
  // i) near an edge of a column, -i (onto grid column i) inside it, the
  // column count right of every column; never 0 (nothing goes before the
  // line headers).
  SInt32 GetDropPosition(SInt32 h) const;

  // The common style of the selected styled cells (columns and rows 1 and
  // up): fields that differ take their mixed markers. False when no such
  // cell is selected (out unchanged).
  bool GetSelectionFont(const CQR_Document& document, CQR_FontInfo* out) const;
  // Changes every selected styled cell: an empty name, a size of 0 or
  // less, a justification of -1000 or less, a text colour with its top
  // byte set and background colours of -2 leave their field; the face
  // becomes set | (old & ~clear) when either is given. True when a cell
  // changed; cells that did not change are not written.
  bool ApplyFontToSelection(CQR_Document& document, const VString& fontName, SInt16 size,
                            UInt8 styleSet, UInt8 styleClear, SInt16 justification,
                            SInt32 textColor, SInt32 backColor, SInt32 altBackColor);
  // The aggregate bits the selected break cells have in common (a break
  // cell with a text has none); false when no break cell is selected.
  bool GetSelectionAggregates(const CQR_Document& document, UInt8* out) const;
  // Every selected break cell's level takes set | (old & ~clear).
  void ApplyAggregatesToSelection(CQR_Document& document, UInt8 set, UInt8 clear);

  // The whole grid as the editor's list view draws it, in a view of
  // viewWidth by viewHeight scrolled by (scrollH, scrollV): the background,
  // the cells from below the ruler's height, the grid lines, the page
  // width of the document's output, and the ruler kept at the top of what
  // shows. Nothing while the document is loading. ruler may be null: no
  // ruler, the grid starts at 0.
  void DrawGrid(CQR_Document& document, VPainter& painter, CRulerView* ruler,
                CQR_BLVSelection* selection, SInt32 viewWidth, SInt32 viewHeight, SInt32 scrollH,
                SInt32 scrollV);

 private:
  std::vector<std::unique_ptr<CQR_BLVColumn>> fColumns;
  SInt32 fStructureStamp = kBLVNeverBuilt;
  SInt32 fLayoutStamp = 0;
  SInt32 fTotalWidth = 0;
  SInt32 fTotalHeight = 0;
};

}  // namespace quickreport
