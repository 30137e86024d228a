/*
 * Keeps the grid's cells in step with the document through two stamps: a changed structure counter
 * recreates the cells, a changed content counter measures them again. Sizing gives the cells of a
 * row one height and the cells of a column one width, and hit testing, cell rectangles, drop
 * positions and drawing then add up those stored sizes without measuring anything. They are
 * therefore valid only after Rebuild, which DrawGrid calls before it paints. The font and
 * aggregate methods find their targets by the cells' selected flags and read or write the document
 * through the cells or directly.
 */
#include "reports/quickreport/ui/CQR_BLVColumnArray.h"

#include <algorithm>

#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/system/VSystem.h"
#include "framework/ui/views/VPainter.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/ui/CRulerView.h"

namespace quickreport {

namespace {

// How near a column's edge a point must be to hit it, and a drop to go
// between two columns rather than onto one.
constexpr SInt32 kEdgeSlop = 3;
constexpr SInt32 kDropSlop = 10;
// Room right of the last column.
constexpr SInt32 kRoomAfterLastColumn = 15;
constexpr SInt32 kLookBackground = 17;
constexpr SInt32 kLookPageMarker = 11;
constexpr SInt32 kLookDefaultLine = 10;
constexpr SInt32 kGridLinePattern = 6;

}  // namespace

CQR_BLVColumn::~CQR_BLVColumn() = default;

CQR_BLVColumnArray::~CQR_BLVColumnArray() = default;

// The first column can answer for the whole grid because Rebuild gives every column the same
// number of cells.
SInt32 CQR_BLVColumnArray::GetRowCount() const {
  return fColumns.empty() ? 0 : fColumns.front()->CellCount();
}

CQR_BLVColumn* CQR_BLVColumnArray::Column(SInt32 column) const {
  return column >= 0 && column < GetColumnCount() ? fColumns[size_t(column)].get() : nullptr;
}

CQR_BLVCell* CQR_BLVColumnArray::Cell(SInt32 column, SInt32 row) const {
  const CQR_BLVColumn* target = Column(column);
  return target != nullptr ? target->Cell(row) : nullptr;
}

// Returns true only when new cells were made and the selection reached beyond them, so that it had
// to be cleared. Sizing runs on every call, since the contents can change while the structure
// stays the same.
bool CQR_BLVColumnArray::Rebuild(CQR_Document& document, CQR_BLVSelection* selection) {
  bool cleared = false;
  if (document.structureChangeCount != fStructureStamp) {
    fStructureStamp = document.structureChangeCount;
    fColumns.clear();
    // With two sort entries breakLevelCount is 3, which gives 6 rows: references, titles, detail,
    // break levels 0 and 1, and the grand total.
    const SInt32 rows = SInt32(document.breakLevelCount) + 3;
    // The bound is inclusive because column 0 holds the line headers: 4 document columns make grid
    // columns 0 to 4.
    for (SInt32 k = 0; k <= document.Count(); ++k) {
      auto column = std::make_unique<CQR_BLVColumn>();
      column->cells.reserve(size_t(rows));
      for (SInt32 r = 0; r < rows; ++r) column->cells.push_back(NewBLVCell(k, r));
      fColumns.push_back(std::move(column));
    }
    // Sizes again, whatever the contents counter says.
    fLayoutStamp = document.contentChangeCount - 1;
    if (selection != nullptr &&
        (selection->lastColumn >= GetColumnCount() || selection->lastRow >= GetRowCount())) {
      selection->Clear();
      selection->ApplyToCells(*this);
      cleared = true;
    }
  }
  ComputeSizes(document);
  return cleared;
}

// All cells are measured before any size is evened out, as a row's height depends on every column
// and a column's width on every row. Does nothing while the content counter equals the stamp,
// which is why Rebuild sets the stamp one off to force a pass.
void CQR_BLVColumnArray::ComputeSizes(CQR_Document& document) {
  if (document.contentChangeCount == fLayoutStamp) return;
  fLayoutStamp = document.contentChangeCount;
  fTotalWidth = 0;
  fTotalHeight = 0;
  for (SInt32 c = 0; c < GetColumnCount(); ++c)
    for (SInt32 r = 0; r < Column(c)->CellCount(); ++r) Cell(c, r)->Measure(document, r, c);
  // Heights of 18, 24 and 20 in one row all become 24, and the total grows by 24. Other methods
  // read row heights from column 0 alone and rely on this step.
  for (SInt32 r = 0; r < GetRowCount(); ++r) {
    SInt16 height = 0;
    for (SInt32 c = 0; c < GetColumnCount(); ++c)
      if (const CQR_BLVCell* cell = Cell(c, r)) height = std::max(height, cell->height);
    for (SInt32 c = 0; c < GetColumnCount(); ++c)
      if (CQR_BLVCell* cell = Cell(c, r)) cell->height = height;
    fTotalHeight += height;
  }
  for (auto& column : fColumns) {
    SInt16 width = 0;
    for (const auto& cell : column->cells) width = std::max(width, cell->width);
    for (auto& cell : column->cells) cell->width = width;
    column->width = width;
    fTotalWidth += width;
  }
  // The extra room belongs to the total only, not to a column, so HitTest still reports a point
  // there as outside.
  fTotalWidth += kRoomAfterLastColumn;
}

// Takes coordinates measured from the grid's own corner, without the ruler height that DrawGrid
// adds above the cells. Column edges take precedence over row edges.
SInt16 CQR_BLVColumnArray::HitTest(SInt32 h, SInt32 v, SInt32* column, SInt32* row) const {
  *column = -1;
  *row = -1;
  SInt16 edge = kBLVHitOutside;
  SInt32 s = 0;
  for (SInt32 i = 0; i < GetColumnCount(); ++i) {
    const SInt32 width = Column(i)->width;
    if (s <= h && h < s + width) {
      *column = i;
      // Column 0 has no edges and column 1 only a right one. With widths 80, 60 and 50, h 137 to
      // 139 is the right edge of column 1 and h 140 to 142 the left edge of column 2, while h 82
      // is no edge.
      if (i > 1 && h < s + kEdgeSlop)
        edge = kBLVHitLeftEdge;
      else if (i >= 1 && h >= s + width - kEdgeSlop)
        edge = kBLVHitRightEdge;
      break;
    }
    s += width;
  }
  // Also covers a grid without columns, so column 0 exists from here on.
  if (*column < 0) return kBLVHitOutside;
  const CQR_BLVColumn* first = Column(0);
  SInt32 top = 0;
  for (SInt32 j = 0; j < first->CellCount(); ++j) {
    const SInt32 height = first->Cell(j)->height;
    if (top <= v && v < top + height) {
      *row = j;
      if (edge != kBLVHitOutside) return edge;
      // Row 0 has no edges and row 1 only a bottom one, as with the columns.
      if (j > 1 && v < top + kEdgeSlop) return kBLVHitTopEdge;
      if (j >= 1 && v >= top + height - kEdgeSlop) return kBLVHitBottomEdge;
      return kBLVHitInside;
    }
    top += height;
  }
  // Below the last row the column stays set and the row stays -1; a column edge is still reported
  // there.
  return edge;
}

// Uses the same ruler-free coordinates as HitTest. A place beyond the grid gets an empty rectangle
// at the end of the existing columns or rows.
void CQR_BLVColumnArray::GetCellRect(SInt32 column, SInt32 row, VRect* out) const {
  SInt32 left = 0, top = 0;
  for (SInt32 i = 0; i < column && i < GetColumnCount(); ++i) left += Column(i)->width;
  const CQR_BLVColumn* first = Column(0);
  for (SInt32 j = 0; first != nullptr && j < row && j < first->CellCount(); ++j)
    top += first->Cell(j)->height;
  const CQR_BLVCell* cell = Cell(column, row);
  *out = VRect(left, top, cell != nullptr ? cell->width : 0, cell != nullptr ? cell->height : 0);
}

// A positive result is the grid column to insert before, the column count meaning after the last;
// a negative one is the column dropped onto. For a column 2 at 140 with width 60, h 145 gives 2, h
// 195 gives 3 and h 170 gives -2.
SInt32 CQR_BLVColumnArray::GetDropPosition(SInt32 h) const {
  SInt32 result = GetColumnCount();
  SInt32 s = 0;
  for (SInt32 i = 0; i < GetColumnCount(); ++i) {
    const SInt32 width = Column(i)->width;
    if (s <= h && h < s + width) {
      if (h < s + kDropSlop || h >= s + width - kDropSlop)
        result = h > s + width / 2 ? i + 1 : i;
      else
        result = -i;
      break;
    }
    s += width;
  }
  // Nothing may go before or onto the line headers, so 0 becomes the place before the first data
  // column.
  return result == 0 ? 1 : result;
}

bool CQR_BLVColumnArray::GetSelectionFont(const CQR_Document& document, CQR_FontInfo* out) const {
  bool any = false;
  CQR_FontInfo merged;
  for (SInt32 c = 1; c < GetColumnCount(); ++c)
    for (SInt32 r = 1; r < Column(c)->CellCount(); ++r) {
      const CQR_BLVCell* cell = Cell(c, r);
      if (!cell->selected) continue;
      CQR_FontInfo style;
      if (!cell->GetFont(document, c, r, style)) continue;
      // The first style is copied, not merged, so that the default values of an empty style do not
      // count as a difference.
      if (!any)
        merged = style;
      else
        merged.MergeWith(style);
      any = true;
    }
  if (any) *out = merged;
  return any;
}

// Each attribute has a value that leaves it alone: an empty or unknown font name, a size of 0 or
// less, a justification of -1000 or less, a text colour with a nonzero top byte such as -1, and -2
// for either background colour. Returns true only if some cell's style really changed.
bool CQR_BLVColumnArray::ApplyFontToSelection(CQR_Document& document, const VString& fontName,
                                              SInt16 size, UInt8 styleSet, UInt8 styleClear,
                                              SInt16 justification, SInt32 textColor,
                                              SInt32 backColor, SInt32 altBackColor) {
  // A name the font table does not know answers 0, the system font's
  // number: only a name that is the system font's own may give 0.
  SInt16 fontNumber = 0;
  bool fontKnown = false;
  if (fontName.GetLength() > 0) {
    fontNumber = VSystem::GetFontNumber(fontName);
    VStr<255> nameOfNumber;
    VSystem::GetFontName(fontNumber, nameOfNumber);
    fontKnown = fontNumber != 0 || nameOfNumber.CompareStrings(fontName, true) == 0;
  }
  bool changedAny = false;
  for (SInt32 c = 1; c < GetColumnCount(); ++c)
    for (SInt32 r = 1; r < Column(c)->CellCount(); ++r) {
      CQR_BLVCell* cell = Cell(c, r);
      if (!cell->selected) continue;
      CQR_FontInfo style;
      if (!cell->GetFont(document, c, r, style)) continue;
      bool changed = false;
      if (styleSet != 0 || styleClear != 0) {
        // A bit in both masks ends up set, because the clearing comes first. Style 1 with set 2
        // and clear 1 becomes 2.
        const UInt8 face = UInt8(styleSet | (style.style & ~styleClear));
        changed |= face != style.style;
        style.style = face;
      }
      if (fontKnown && fontNumber != style.fontNumber) {
        style.SetFontNumber(fontNumber);
        changed = true;
      }
      if (size > 0 && size != style.fontSize) {
        style.fontSize = size;
        changed = true;
      }
      if (justification > -1000 && justification != style.justification) {
        style.justification = justification;
        changed = true;
      }
      if ((UInt32(textColor) >> 24) == 0 && textColor != style.textColor) {
        style.textColor = textColor;
        changed = true;
      }
      if (backColor != -2 && backColor != style.backColor) {
        style.backColor = backColor;
        changed = true;
      }
      if (altBackColor != -2) {
        // Here -1 is stored as given, while anything lower, except the -2 excluded above, becomes
        // kQRNoAltColor.
        const SInt32 value = altBackColor < -1 ? kQRNoAltColor : altBackColor;
        if (value != style.altBackColor) {
          style.altBackColor = value;
          changed = true;
        }
      }
      if (changed) {
        cell->SetFont(document, c, r, style);
        changedAny = true;
      }
    }
  return changedAny;
}

// Yields the aggregates that all selected break cells share: 0x05 and 0x06 give 0x04. False, with
// out untouched, means no break cell is selected, which differs from true with 0.
bool CQR_BLVColumnArray::GetSelectionAggregates(const CQR_Document& document, UInt8* out) const {
  bool any = false;
  UInt8 common = 0;
  for (SInt32 c = 1; c < GetColumnCount(); ++c)
    for (SInt32 r = kBLVRowFirstBreak; r < Column(c)->CellCount(); ++r) {
      if (!Cell(c, r)->selected) continue;
      const SInt16 level = BLVRowLevel(r);
      VStr<255> text;
      document.GetBreakText(c - 1, level, text);
      // A break text is shown in place of the aggregates, so a cell with text counts as having
      // none and brings the common set to 0.
      const UInt8 bits = text.GetLength() > 0 ? 0 : document.GetBreakFunctions(c - 1, level);
      common = any ? UInt8(common & bits) : bits;
      any = true;
    }
  if (any) *out = common;
  return any;
}

void CQR_BLVColumnArray::ApplyAggregatesToSelection(CQR_Document& document, UInt8 set,
                                                    UInt8 clear) {
  for (SInt32 c = 1; c < GetColumnCount(); ++c)
    for (SInt32 r = kBLVRowFirstBreak; r < Column(c)->CellCount(); ++r) {
      if (!Cell(c, r)->selected) continue;
      const SInt16 level = BLVRowLevel(r);
      const UInt8 old = document.GetBreakFunctions(c - 1, level);
      // Bits in neither mask keep each cell's own state, so a mixed selection stays mixed in them.
      // Old 0x05 with set 0x02 and clear 0x01 gives 0x06.
      document.SetBreakFunctions(c - 1, level, UInt8(set | (old & ~clear)));
    }
}

// Paints from back to front: background, cells, grid lines, page marker, ruler. Cells are placed
// in unscrolled coordinates, starting below the ruler.
void CQR_BLVColumnArray::DrawGrid(CQR_Document& document, VPainter& painter, CRulerView* ruler,
                                  CQR_BLVSelection* selection, SInt32 viewWidth, SInt32 viewHeight,
                                  SInt32 scrollH, SInt32 scrollV) {
  if (document.loading) return;
  // A selection cleared here is drawn cleared below.
  Rebuild(document, selection);
  const SInt32 rulerHeight = ruler != nullptr ? ruler->GetHeight(painter) : 0;
  // The visible area, in the view's scrolled coordinates.
  const SInt32 right = std::max(scrollH + viewWidth, fTotalWidth);
  const SInt32 bottom = std::max(scrollV + viewHeight, rulerHeight + fTotalHeight);
  painter.SetFillPattern(kGridLinePattern);
  painter.SetFillColor(kLookBackground);
  painter.FillRectCoords(scrollH, scrollV, viewWidth, viewHeight);

  SInt32 top = rulerHeight;
  for (SInt32 r = 0; r < GetRowCount(); ++r) {
    SInt32 left = 0;
    for (SInt32 c = 0; c < GetColumnCount(); ++c) {
      CQR_BLVCell* cell = Cell(c, r);
      cell->Draw(document, painter, left, top, c, r);
      left += Column(c)->width;
    }
    top += Column(0)->Cell(r)->height;
  }

  painter.SetLinePattern(kGridLinePattern);
  painter.SetLineColor(kLookBackground);
  painter.SetLineWidth(1);
  SInt32 x = 0;
  // The lines follow the cells so that cell backgrounds do not cover them, and run on to the
  // bottom of the view when the grid is shorter.
  for (SInt32 c = 0; c < GetColumnCount(); ++c) {
    x += Column(c)->width;
    painter.DrawLine(x, rulerHeight, x, bottom);
  }
  const SInt32 headerRight = GetColumnCount() > 0 ? Column(0)->width : 0;
  SInt32 y = rulerHeight;
  for (SInt32 r = 0; r < GetRowCount(); ++r) {
    y += Column(0)->Cell(r)->height;
    painter.DrawLine(headerRight, y, right, y);
  }
  // The page width counts from the first data column, hence the header offset: a header of 80 and
  // a page of 540 put the marker at 620. Without an output or a positive width there is no marker.
  const SInt32 pageWidth = document.output != nullptr ? document.output->GetPageWidth() : 0;
  if (pageWidth > 0) {
    painter.SetLineColor(kLookPageMarker);
    painter.SetLineStyle(2);
    painter.DrawLine(pageWidth + headerRight, 0, pageWidth + headerRight, 32000);
    // Puts colour and style back so that later drawing does not inherit the marker's.
    painter.SetLineColor(kLookDefaultLine);
    painter.SetLineStyle(1);
  }
  // Drawn last and at scrollV, so the ruler stays at the top of the view and covers cells scrolled
  // beneath it.
  if (ruler != nullptr)
    ruler->Draw(painter, VRect(0, scrollV, viewWidth + scrollH, rulerHeight), headerRight,
                document.rulerUnit);
}

}  // namespace quickreport
