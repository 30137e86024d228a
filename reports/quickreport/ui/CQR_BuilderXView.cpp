/*
 * Shows and edits a cross-table report as a grid of three columns by three rows, where cell i sits
 * in column i % 3 and row i / 3. Layout measures the cells from the document and gives each column
 * and row a common size; drawing, hit testing and cell rectangles rely on those sizes. A click
 * goes through HitTest and SelectCell, and may open the cell editor, whose text returns through
 * StoreEditedText. Commands act on the cells whose selected flag is set and write to the document.
 * HitTest takes points without the ruler height, so callers subtract it first.
 */
#include "reports/quickreport/ui/CQR_BuilderXView.h"

#include <algorithm>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/VIcon.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/menus/VMenuItem.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/VariableAccess.h"
#include "platform/Resources.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/QRDataRefs.h"
#include "reports/quickreport/ui/CQRCellBorderDialog.h"
#include "reports/quickreport/ui/CQR_BuilderListView.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quickreport {

namespace {

// The kXLook values go to the painter's indexed colour setters, unlike the white of the grid,
// which is given as an RGB value.
constexpr SInt32 kXLookBackground = 17;
constexpr SInt32 kXLookGridLine = 10;
constexpr SInt32 kXLookPageMarker = 11;
constexpr SInt32 kXSolidPattern = 6;
constexpr SInt16 kXDrawCopy = 0;
constexpr SInt16 kXDrawXor = 2;
// Pixels on either side of a column edge that still count as the edge in HitTest.
constexpr SInt32 kXEdgeSlop = 3;

// Cell sizes are 16-bit, so a sum that does not fit is pinned to the limit: 40000 becomes 32767
// instead of wrapping to a negative size.
SInt16 XWord(SInt32 value) { return SInt16(std::clamp<SInt32>(value, -32768, 32767)); }

const QRTextMeasure& XMeasureOf(const CQR_Document& document) {
  // One shared fallback serves documents that carry no measure of their own, and the returned
  // reference stays valid because it is static.
  static const QRPainterMeasure fallback;
  return document.measure != nullptr ? *document.measure : fallback;
}

// The text of a style measured as the report draws it.
void XMeasureInStyle(const CQR_Document& document, SInt32 column, SInt16 code, const VString& text,
                     SInt32* width, SInt32* height) {
  CQR_FontInfo style;
  document.GetFontInfo(column, code, style);
  VPainter& painter = GetReportMeasurePainter();
  ApplyReportFont(painter, style);
  MeasureReportText(painter, text, width, height);
}

// What every cross cell draws first: its style's background over the cell.
void XDrawCellBackground(VPainter& painter, const CQR_FontInfo& style, const CQR_BLVCell& cell,
                         SInt32 left, SInt32 top) {
  DrawCellBackground(painter, style, left, top, cell.width, cell.height);
  ApplyReportFont(painter, style);
}

// A cell's text in its style, at (left + 2, top + dy, width - 4, height - 3).
void XDrawStyledCell(const CQR_Document& document, VPainter& painter, const CQR_BLVCell& cell,
                     SInt32 styleColumn, SInt16 code, const VString& text, SInt32 left,
                     SInt32 top) {
  CQR_FontInfo style;
  document.GetFontInfo(styleColumn, code, style);
  XDrawCellBackground(painter, style, cell, left, top);
  DrawReportText(painter, text,
                 JustificationToTextAlign(document.CellJustification(styleColumn, code)), 0,
                 left + 2, top + 2, cell.width - 4, cell.height - 3);
  // Highlighted last, since the background fill would otherwise cover it.
  if (cell.selected) painter.HiliteRectCoords(left, top, cell.width, cell.height);
}

// The data source a source or crossing cell names: 0, 1 or 2; -1 for the
// other cells.
SInt32 XSourceColumnOfCell(SInt32 index) {
  switch (index) {
    case kXCellColumnSource: return 0;
    case kXCellRowSource: return 1;
    case kXCellCrossing: return 2;
    default: return -1;
  }
}

}  // namespace

// ---- The reference cells.

CQR_XRefCell::CQR_XRefCell(SInt32 ref, SInt32 column, SInt32 level)
    : reference(ref), styleColumn(column), styleLevel(level) {}

// The corner cell is built with reference -1 and measures 0 by 0, so its column and row take their
// sizes from the other cells. For the rest, the 4 and 3 added are the margins drawing takes off
// again: a text of 60 by 12 makes a cell of 64 by 15.
void CQR_XRefCell::Measure(CQR_Document& document, SInt32, SInt32) {
  if (reference < 0) {
    width = height = 0;
    return;
  }
  VStr<255> source;
  document.GetColumnSourceText(reference, source, false);
  SInt32 w = 0, h = 0;
  XMeasureInStyle(document, styleColumn, SInt16(styleLevel + 2), source, &w, &h);
  width = XWord(w + 4);
  height = XWord(h + 3);
}

void CQR_XRefCell::Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top,
                        SInt32, SInt32) {
  if (reference < 0) return;
  VStr<255> source;
  document.GetColumnSourceText(reference, source, false);
  XDrawStyledCell(document, painter, *this, styleColumn, SInt16(styleLevel + 2), source, left, top);
}

// The editor works on the column's format, whereas Measure and Draw use its source text, so what
// is typed differs from what the cell displays. The corner gives an empty text and ignores
// SetText.
void CQR_XRefCell::GetText(const CQR_Document& document, SInt32, SInt32, VString& out) {
  out.Clear();
  if (reference >= 0) document.GetColumnFormat(reference, out, true);
}

void CQR_XRefCell::SetText(CQR_Document& document, SInt32, SInt32, const VString& text) {
  if (reference >= 0) document.SetColumnFormat(reference, text);
}

// False for the corner, which makes the loops over selected cells skip it and leaves out
// untouched.
bool CQR_XRefCell::GetFont(const CQR_Document& document, SInt32, SInt32, CQR_FontInfo& out) const {
  return reference >= 0 && document.GetFontInfo(styleColumn, SInt16(styleLevel + 2), out);
}

void CQR_XRefCell::SetFont(CQR_Document& document, SInt32, SInt32, const CQR_FontInfo& style) {
  if (reference >= 0) document.SetFontInfo(styleColumn, SInt16(styleLevel + 2), style);
}

// ---- The total titles.

CQR_XTitleCell::CQR_XTitleCell(SInt32 column, SInt32 lvl) : documentColumn(column), level(lvl) {}

// The break text is found by level but its style by level + 2: the title at level 0 uses style
// code 2 and the one at level 2 uses code 4. Draw, GetFont and SetFont must use the same pair, or
// the text would be measured in one style and drawn in another.
void CQR_XTitleCell::Measure(CQR_Document& document, SInt32, SInt32) {
  VStr<255> text;
  document.GetBreakText(documentColumn, SInt16(level), text);
  SInt32 w = 0, h = 0;
  XMeasureInStyle(document, documentColumn, SInt16(level + 2), text, &w, &h);
  width = XWord(w + 4);
  height = XWord(h + 3);
}

void CQR_XTitleCell::Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top,
                          SInt32, SInt32) {
  VStr<255> text;
  document.GetBreakText(documentColumn, SInt16(level), text);
  XDrawStyledCell(document, painter, *this, documentColumn, SInt16(level + 2), text, left, top);
}

void CQR_XTitleCell::GetText(const CQR_Document& document, SInt32, SInt32, VString& out) {
  document.GetBreakText(documentColumn, SInt16(level), out);
}

// The text edited here is the very break text Draw shows, unlike in the reference cells.
void CQR_XTitleCell::SetText(CQR_Document& document, SInt32, SInt32, const VString& text) {
  document.SetBreakText(documentColumn, SInt16(level), text);
}

bool CQR_XTitleCell::GetFont(const CQR_Document& document, SInt32, SInt32,
                             CQR_FontInfo& out) const {
  return document.GetFontInfo(documentColumn, SInt16(level + 2), out);
}

void CQR_XTitleCell::SetFont(CQR_Document& document, SInt32, SInt32, const CQR_FontInfo& style) {
  document.SetFontInfo(documentColumn, SInt16(level + 2), style);
}

// ---- The aggregate cells.

CQR_XBreakCell::CQR_XBreakCell(SInt32 column, SInt32 ln) : documentColumn(column), line(ln) {}

SInt32 CQR_XBreakCell::EffectiveLine(const CQR_Document& document) const {
  if (line != 3) return line;
  // The grand total crosses the row totals with the column totals: it
  // has nothing to show until the row totals aggregate something.
  return document.GetBreakFunctions(2, 1) != 0 ? 2 : -1;
}

// The crossing stacks its source text above the aggregate list, so heights add up while the width
// is the larger of the two. A source of 50 by 12, a list 30 high and a computed width of 80 give
// 84 by 45.
void CQR_XBreakCell::Measure(CQR_Document& document, SInt32, SInt32) {
  const SInt32 b = EffectiveLine(document);
  width = height = 0;
  if (b < 0) return;
  SInt32 w = 0, h = 0;
  if (IsCrossing()) {
    VStr<255> source;
    document.GetColumnSourceText(2, source, false);
    XMeasureInStyle(document, 1, SInt16(b + 2), source, &w, &h);
  }
  // The line count is checked before breakLines is indexed, so a document column with fewer break
  // lines merely adds no height.
  const CQR_Column* target = document.Column(documentColumn);
  if (target != nullptr && b < target->GetBreakLineCount())
    h += target->breakLines.At(SInt16(b))->GetHeight(&XMeasureOf(document));
  if (target != nullptr) w = std::max<SInt32>(w, target->computedWidth);
  width = XWord(w + 4);
  height = XWord(h + 3);
}

void CQR_XBreakCell::Draw(const CQR_Document& document, VPainter& painter, SInt32 left, SInt32 top,
                          SInt32, SInt32) {
  const SInt32 b = EffectiveLine(document);
  if (b < 0) return;
  const SInt16 code = SInt16(line == 3 ? 4 : line + 2);
  CQR_FontInfo style;
  document.GetFontInfo(documentColumn, code, style);
  XDrawCellBackground(painter, style, *this, left, top);
  const UInt8 align = JustificationToTextAlign(document.CellJustification(documentColumn, code));
  SInt32 listTop = top + 2;
  SInt32 listHeight = height - 3;
  if (IsCrossing()) {
    VStr<255> source;
    document.GetColumnSourceText(2, source, false);
    DrawReportText(painter, source, align, 0, left + 2, top + 4, width - 4, height - 3);
    const SInt16 lineHeight = XMeasureOf(document).LineHeight(style);
    // The list moves down by one text line and loses the same height, so its bottom stays put. In
    // a cell 45 high with lines of 12, it starts at top + 14 and is 30 high.
    listTop += lineHeight;
    listHeight -= lineHeight;
  }
  const UInt8 bits = document.GetBreakFunctions(documentColumn, SInt16(b));
  DrawAggregateList(painter, bits, align, left, listTop, width, listHeight);
  if (selected) painter.HiliteRectCoords(left, top, width, height);
}

// Just the crossing has editable text, the format of document column 2; the total cells return an
// empty text and ignore SetText.
void CQR_XBreakCell::GetText(const CQR_Document& document, SInt32, SInt32, VString& out) {
  out.Clear();
  if (IsCrossing()) document.GetColumnFormat(2, out, true);
}

void CQR_XBreakCell::SetText(CQR_Document& document, SInt32, SInt32, const VString& text) {
  if (IsCrossing()) document.SetColumnFormat(2, text);
}

bool CQR_XBreakCell::GetFont(const CQR_Document& document, SInt32, SInt32,
                             CQR_FontInfo& out) const {
  return document.GetFontInfo(documentColumn, SInt16(line == 3 ? 4 : line + 2), out);
}

void CQR_XBreakCell::SetFont(CQR_Document& document, SInt32, SInt32, const CQR_FontInfo& style) {
  const SInt16 code = SInt16(line == 3 ? 4 : line + 2);
  document.SetFontInfo(documentColumn, code, style);
  // The column totals and the grand total share a style across the
  // document's last column.
  if (documentColumn == 1 && line == 2) document.SetFontInfo(2, code, style);
}

// ---- The view.

CQR_BuilderXView::CQR_BuilderXView(VView* parent, CQR_BuilderWindowLink* link, const VRect* rect)
    : CQR_BuilderView(parent, link, rect) {
  // Each slot must receive a cell, because Layout and Draw dereference them without a test. The
  // arguments are the document column and the level or line the cell reads; a reference cell has
  // its data source in front, and that source is not always the column giving its style.
  cells[kXCellCorner] = std::make_unique<CQR_XRefCell>(-1, 0, 0);
  cells[kXCellColumnSource] = std::make_unique<CQR_XRefCell>(0, 1, 0);
  cells[kXCellColumnTotalTitle] = std::make_unique<CQR_XTitleCell>(2, 0);
  cells[kXCellRowSource] = std::make_unique<CQR_XRefCell>(1, 0, 1);
  cells[kXCellCrossing] = std::make_unique<CQR_XBreakCell>(1, 1);
  cells[kXCellRowTotals] = std::make_unique<CQR_XBreakCell>(2, 1);
  cells[kXCellRowTotalTitle] = std::make_unique<CQR_XTitleCell>(0, 2);
  cells[kXCellColumnTotals] = std::make_unique<CQR_XBreakCell>(1, 2);
  cells[kXCellGrandTotal] = std::make_unique<CQR_XBreakCell>(1, 3);
}

CQR_BuilderXView::~CQR_BuilderXView() = default;

// Out-of-range numbers give null, so the -1 of a missed hit can go straight to IsCellSelected,
// which then answers false.
CQR_BLVCell* CQR_BuilderXView::Cell(SInt32 index) const {
  return index >= 0 && index < kXCellCount ? cells[size_t(index)].get() : nullptr;
}

bool CQR_BuilderXView::IsCellSelected(SInt32 index) const {
  const CQR_BLVCell* cell = Cell(index);
  return cell != nullptr && cell->selected != 0;
}

// Works in two passes: each cell measures what it needs, then columns and rows are levelled to
// their largest cell. Afterwards the first cell of a column gives the column's width and the first
// cell of a row gives the row's height, which the other methods depend on.
void CQR_BuilderXView::Layout() {
  CQR_Document* document = GetDocument();
  if (document == nullptr || document->Count() < 3) return;
  // Measuring is skipped while the document's change count is the one last laid out, which makes
  // it cheap to call Layout before any use of the sizes.
  if (layoutStamp == document->contentChangeCount) return;
  layoutStamp = document->contentChangeCount;
  for (SInt32 i = 0; i < kXCellCount; ++i) cells[size_t(i)]->Measure(*document, i / 3, i % 3);
  SInt32 widthSum = 0;
  for (SInt32 c = 0; c < 3; ++c) {
    SInt16 w = 0;
    // An automatic column takes its widest cell but not less than the minimum. A fixed one takes
    // the document's computed width whatever its cells need, with negative values raised to 0.
    if (document->IsAutoWidth(c)) {
      for (SInt32 r = 0; r < 3; ++r) w = std::max(w, cells[size_t(3 * r + c)]->width);
      w = std::max(w, kXMinimumAutoWidth);
    } else {
      const CQR_Column* column = document->Column(c);
      w = column != nullptr ? std::max<SInt16>(column->computedWidth, 0) : SInt16(0);
    }
    for (SInt32 r = 0; r < 3; ++r) cells[size_t(3 * r + c)]->width = w;
    widthSum += w;
  }
  SInt32 heightSum = 0;
  for (SInt32 r = 0; r < 3; ++r) {
    SInt16 h = 0;
    for (SInt32 c = 0; c < 3; ++c) h = std::max(h, cells[size_t(3 * r + c)]->height);
    for (SInt32 c = 0; c < 3; ++c) cells[size_t(3 * r + c)]->height = h;
    heightSum += h;
  }
  // The scrollable size is set again only when a total moved. The ruler sits above the grid in
  // content coordinates, so its height is added here but is not part of totalHeight.
  if (widthSum != totalWidth || heightSum != totalHeight) {
    totalWidth = widthSum;
    totalHeight = heightSum;
    SetContentSize(totalWidth, totalHeight + GetRulerHeight(), true, 0);
  }
}

// Gives the cell's interior between the grid lines, in content coordinates with the ruler
// included. With columns 60 and 80 wide, a cell of the second column gets left 61 and width 78. A
// bad index gives an empty rectangle.
void CQR_BuilderXView::GetCellRect(SInt32 index, VRect* out) {
  *out = VRect(0, 0, 0, 0);
  if (index < 0 || index >= kXCellCount) return;
  Layout();
  const SInt32 column = index % 3, row = index / 3;
  SInt32 left = 0, top = 0;
  for (SInt32 c = 0; c < column; ++c) left += cells[size_t(c)]->width;
  for (SInt32 r = 0; r < row; ++r) top += cells[size_t(3 * r)]->height;
  const CQR_BLVCell& cell = *cells[size_t(index)];
  // The grid line before a later column or row is its first pixel; the
  // one after every cell its last.
  const SInt32 l = left + (column > 0 ? 1 : 0);
  const SInt32 t = top + (row > 0 ? 1 : 0);
  // A column of width 0 would otherwise come out with a width of -1 or -2.
  const SInt32 w = std::max<SInt32>(0, cell.width - 1 - (column > 0 ? 1 : 0));
  const SInt32 h = std::max<SInt32>(0, cell.height - 1 - (row > 0 ? 1 : 0));
  *out = VRect(l, t + GetRulerHeight(), w, h);
}

// Finds the cell and the part of it under the point. With columns 60 and 80 wide, 62 is the right
// edge of the first column, 64 is inside the second and 2 is the left edge of the first. When the
// point is outside, index is -1.
SInt16 CQR_BuilderXView::HitTest(const VPoint& point, SInt32* index) {
  Layout();
  *index = -1;
  const SInt32 h = point.GetX(), v = point.GetY();
  if (h < 0 || h >= totalWidth + kXEdgeSlop || v < 0 || v > totalHeight) return kBLVHitOutside;
  SInt32 row = 2, bottom = 0;
  for (SInt32 r = 0; r < 3; ++r) {
    bottom += cells[size_t(3 * r)]->height;
    // A point exactly on a row boundary belongs to the upper row.
    if (bottom >= v) {
      row = r;
      break;
    }
  }
  SInt32 s = 0;
  for (SInt32 c = 0; c < 3; ++c) {
    const SInt32 e = s + cells[size_t(c)]->width;
    // The slop is added to the right side, so a point just past an edge still belongs to the
    // column that ends there, the one a resize drag should change.
    if (e + kXEdgeSlop >= h) {
      *index = 3 * row + c;
      if (h <= s + kXEdgeSlop) return kBLVHitLeftEdge;
      if (h < e - kXEdgeSlop) return kBLVHitInside;
      return kBLVHitRightEdge;
    }
    s = e;
  }
  return kBLVHitOutside;
}

// The corner selects all the other cells but is itself never marked, and an index of -1 clears the
// selection. The column totals and the grand total go together because they share functions and
// style.
void CQR_BuilderXView::SelectCell(SInt32 index) {
  for (SInt32 i = 1; i < kXCellCount; ++i) {
    bool on = false;
    if (index == kXCellCorner)
      on = true;
    else if (index == kXCellColumnTotals || index == kXCellGrandTotal)
      on = i == kXCellColumnTotals || i == kXCellGrandTotal;
    else
      on = i == index;
    cells[size_t(i)]->selected = on ? 1 : 0;
  }
  Invalidate(kInvalPending);
}

void CQR_BuilderXView::Draw(VPainter* painter) {
  CQR_Document* document = GetDocument();
  if (painter == nullptr || document == nullptr || document->loading) return;
  if (document->Count() < 3) return;
  Layout();
  // Refreshing the commands while drawing keeps menu and tool bar states in step with each change
  // that asks for a redraw.
  UpdateCommands();
  const SInt32 rulerHeight = ruler.GetHeight(*painter);
  painter->SetFillPattern(kXSolidPattern);
  painter->SetFillColor(kXLookBackground);
  // The visible area is filled first and the white grid laid over it, so the background shows
  // around the table at any scroll position.
  painter->FillRectCoords(GetScrollH(), GetScrollV(), GetWidth(), GetHeight());
  painter->SetFillColorRGB(0xFFFFFF);
  painter->FillRectCoords(0, rulerHeight, totalWidth, totalHeight);

  SInt32 left = 0;
  for (SInt32 c = 0; c < 3; ++c) {
    SInt32 top = rulerHeight;
    for (SInt32 r = 0; r < 3; ++r) {
      CQR_BLVCell& cell = *cells[size_t(3 * r + c)];
      // Cells fill their whole width and height, so the grid lines have to come after this loop or
      // they would be painted over.
      cell.Draw(*document, *painter, left, top, c, r);
      top += cell.height;
    }
    left += cells[size_t(c)]->width;
  }

  // The pen is set up afresh because the cells drew with the same painter and may have left other
  // settings.
  painter->SetDrawingMode(kXDrawCopy);
  painter->SetLinePattern(kXSolidPattern);
  painter->SetLineColor(kXLookGridLine);
  painter->SetLineWidth(1);
  SInt32 y = rulerHeight;
  for (SInt32 r = 0; r < 3; ++r) {
    y += cells[size_t(3 * r)]->height;
    painter->DrawLine(0, y, totalWidth, y);
  }
  SInt32 x = 0;
  for (SInt32 c = 0; c < 3; ++c) {
    x += cells[size_t(c)]->width;
    painter->DrawLine(x, rulerHeight, x, rulerHeight + totalHeight);
  }
  // The page edge is marked when the output gives a positive page width; the line colour and style
  // are put back afterwards.
  const SInt32 pageWidth = document->output != nullptr ? document->output->GetPageWidth() : 0;
  if (pageWidth > 0) {
    painter->SetLineColor(kXLookPageMarker);
    painter->SetLineStyle(2);
    painter->DrawLine(pageWidth, 0, pageWidth, 32000);
    painter->SetLineColor(kXLookGridLine);
    painter->SetLineStyle(1);
  }
  // Drawn last and placed at the vertical scroll position, so it stays at the top of the view and
  // covers cells scrolled beneath it. It begins at content position 0 and reaches the visible
  // right edge: a scroll of 100 and a width of 400 make it 500 wide.
  ruler.Draw(*painter, VRect(0, GetScrollV(), GetWidth() + GetScrollH(), rulerHeight), 0,
             document->rulerUnit);
}

bool CQR_BuilderXView::Click(VClic* clic) {
  if (clic == nullptr) return true;
  // The edge test comes before selection, so starting a column resize closes the editor but leaves
  // the selected cells as they were.
  if (GetResizeColumn(*clic) >= 0 && GetDocument() != nullptr) {
    EndCellEditing();
    CQR_ColResizeDragger dragger(this, window, clic);
    dragger.TrackDrag();
    return true;
  }
  HandleClickAt(*clic, true, true, clic->IsDoubleClick());
  return true;
}

bool CQR_BuilderXView::ContextualClick(VClic* clic) {
  if (clic == nullptr) return true;
  // The cell under the pointer is selected first, without opening an editor, because the menu's
  // commands act on the selection.
  HandleClickAt(*clic, false, false, false);
  SInt32 index = -1;
  HitTest(VPoint(clic->GetX(), clic->GetY() - GetRulerHeight()), &index);
  RunContextualMenu(clic, index);
  return true;
}

// An index below 1 is the corner or no cell, and neither has a menu. For the crossing the list
// holds 16 entries, two of them lines; for a total title it holds 8.
void CQR_BuilderXView::RunContextualMenu(VClic* clic, SInt32 index) {
  if (window == nullptr || !window->GetContextualMenusShown() || index < 1) return;
  // The items of the place clicked: a negative number is a markable item,
  // 0 a line. The window leaves out what its table lacks.
  std::vector<SInt32> items = {-SInt32(kQRCmdAutoWidth)};
  if (XSourceColumnOfCell(index) >= 0) items.push_back(kQRCmdEditFormula);
  items.push_back(0);
  if (index == kXCellCrossing || index == kXCellRowTotals || index == kXCellColumnTotals) {
    for (SInt32 command :
         {kQRCmdSum, kQRCmdAverage, kQRCmdMaximum, kQRCmdMinimum, kQRCmdCount, kQRCmdStdDeviation})
      items.push_back(-command);
    items.push_back(0);
  }
  for (SInt32 command :
       {kQRCmdFont, kQRCmdSize, kQRCmdTextMenu2, kQRCmdTextMenu1, kQRCmdTextColor, kQRCmdBorders})
    items.push_back(command);
  VPainter* painter = GetPainter();
  auto* menu = new VTextMenu(this, painter, 0, window->GetMenuFile(), kQRMenuContextual);
  if (painter != nullptr) ReleasePainter();
  for (SInt32 item : items) {
    if (item == 0) {
      new VMenuItemLine(menu, 0);
      continue;
    }
    const SInt32 number = item < 0 ? -item : item;
    VCommand* command = window->FindWindowCommand(number);
    // A line is added whatever follows it, but a command absent from the window's table gets no
    // item.
    if (command == nullptr) continue;
    VStr<255> name;
    command->GetName(name);
    Str255 text;
    name.ToPString(text, 255, kCharSetMacRoman);
    new VMenuItemText(menu, number, window->GetMenuFile(), text, 0, item < 0, 0);
  }
  SInt32 h = 0, v = 0;
  GetScreenOrigin(&h, &v);
  // The click is in content coordinates, so the scroll offset is taken off before the view's
  // screen origin is added: origin 100, click 350 and scroll 200 give 250.
  menu->PopUpAt(h + clic->GetX() - GetScrollH(), v + clic->GetY() - GetScrollV(), false);
  menu->Release();
}

// A first click selects the cell, a further click on the selected cell opens the editor, and a
// double click on a source cell asks for the formula editor instead. Each step closes the previous
// edit first.
void CQR_BuilderXView::HandleClickAt(const VPoint& point, bool editingAllowed, bool secondClick,
                                     bool doubleClick) {
  CQR_Document* document = GetDocument();
  if (document == nullptr) return;
  const SInt32 rulerHeight = GetRulerHeight();
  const VPoint gridPoint(point.GetX(), point.GetY() - rulerHeight);
  SInt32 index = -1;
  HitTest(gridPoint, &index);
  // Read before SelectCell changes the flags; afterwards the clicked cell would always look
  // selected and the first click would already open the editor.
  const bool wasSelected = IsCellSelected(index);
  // Must precede SelectCell: a store still pending would otherwise write the old cell's text into
  // the newly selected one.
  EndCellEditing();
  SelectCell(index);
  UpdateCommands();
  if (!editingAllowed || index < 0) return;
  const SInt32 source = XSourceColumnOfCell(index);
  if (doubleClick && source >= 0) {
    // Sent as a message rather than called directly, so that the report's callback method is
    // offered the command too.
    HandleMessage(this, kQRCmdEditFormula, 0);
    return;
  }
  const bool editable = index == kXCellColumnSource || index == kXCellColumnTotalTitle ||
                        index == kXCellRowSource || index == kXCellCrossing ||
                        index == kXCellRowTotalTitle;
  if (!secondClick || !wasSelected || !editable || cellEditor == nullptr) return;
  // A source cell is edited when its data reference exists and is text or a number. The titles
  // have source -1 and skip this test.
  if (source >= 0) {
    CQR_Data_Ref* ref = document->GetColumnDataRef(source);
    if (ref == nullptr || !ref->IsTextOrNumber()) return;
  }
  VRect rect;
  GetCellRect(index, &rect);
  // The interior is widened over the grid lines, so the editor hides them: 61, 21, 78, 18 becomes
  // 60, 19, 79, 20. StoreEditedText uses the same adjustment when it moves the editor.
  rect = VRect(rect.GetLeft() - 1, rect.GetTop() - 2, rect.GetWidth() + 1, rect.GetHeight() + 2);
  VStr<255> text;
  CQR_BLVCell& cell = *cells[size_t(index)];
  cell.GetText(*document, index % 3, index / 3, text);
  CQR_FontInfo style;
  if (cell.GetFont(*document, index % 3, index / 3, style)) cellEditor->SetFont(style.fontNumber);
  cellEditor->SetText(text, true);
  PlaceCellEditor(rect);
  cellEditor->SetVisible(true);
  cellEditor->SelectAll();
  cellEditor->RequestTarget();
  // Set at the end because placing the editor may scroll, and a scroll ends editing and clears
  // this field. Without it StoreEditedText would discard what is typed.
  editedDocument = document;
}

// Names the cell that receives edited text. When nothing in the range is selected it returns the
// column totals, which StoreEditedText does not accept, so the text goes nowhere.
SInt32 CQR_BuilderXView::FirstSelectedForText() const {
  for (SInt32 i = 0; i <= kXCellRowTotalTitle; ++i)
    if (IsCellSelected(i)) return i;
  return kXCellColumnTotals;
}

// The last selected cell stands for the whole selection where one column has to decide, as for
// automatic width; -1 means nothing is selected.
SInt32 CQR_BuilderXView::LastSelected() const {
  for (SInt32 i = kXCellCount - 1; i >= 0; --i)
    if (IsCellSelected(i)) return i;
  return -1;
}

void CQR_BuilderXView::StoreEditedText() {
  CQR_Document* document = GetDocument();
  if (document == nullptr || cellEditor == nullptr) return;
  // The edit belongs to the document it was started over: a document
  // replaced since (the callback method may load another) takes nothing.
  if (editedDocument != document) {
    EndCellEditing();
    return;
  }
  const SInt32 index = FirstSelectedForText();
  const bool takesText = index == kXCellColumnSource || index == kXCellColumnTotalTitle ||
                         index == kXCellRowSource || index == kXCellCrossing ||
                         index == kXCellRowTotalTitle;
  if (!takesText) return;
  CQR_BLVCell& cell = *cells[size_t(index)];
  // The sizes are kept from before SetText so that the editor is moved only when the new text
  // really changed the cell.
  const SInt16 oldWidth = cell.width, oldHeight = cell.height;
  VStr<255> text;
  cellEditor->GetText(text, true);
  cell.SetText(*document, index % 3, index / 3, text);
  // Needed before the comparison: the cell has its old size until a new layout measures the
  // changed text.
  Layout();
  if (cell.width != oldWidth || cell.height != oldHeight) {
    VRect rect;
    GetCellRect(index, &rect);
    PlaceCellEditor(
        VRect(rect.GetLeft() - 1, rect.GetTop() - 2, rect.GetWidth() + 1, rect.GetHeight() + 2));
  }
  Invalidate(kInvalPending);
}

SInt32 CQR_BuilderXView::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  // Handled before the hook, because storing typed text is internal and not a command the report's
  // callback method should see.
  if (message == kQRCmdStoreEditedText) {
    StoreEditedText();
    return 1;
  }
  // The change notice goes to the base class, which defers it, and so do zero and negative
  // messages. The remaining numbers are offered to the hook here, without the base class's list of
  // document commands.
  if (message <= 0 || message == kQRCmdEditorChanged)
    return CQR_BuilderView::HandleMessage(sender, message, param);
  if (!OfferToHook(message)) DoCommand(message, param);
  return 1;
}

// The edge tip needs no selection, whereas the editing tip appears only over a selected cell,
// where the next click could open the editor.
SInt32 CQR_BuilderXView::GetHelpId(const VPoint& point) {
  SInt32 index = -1;
  const SInt16 zone = HitTest(VPoint(point.GetX(), point.GetY() - GetRulerHeight()), &index);
  if (zone == kBLVHitLeftEdge || zone == kBLVHitRightEdge) return kQRHelpColumnEdge;
  if (zone == kBLVHitInside && IsCellSelected(index) &&
      (index == kXCellColumnTotalTitle || index == kXCellCrossing || index == kXCellRowTotalTitle))
    return kQRHelpEditableCell;
  return 0;
}

// Drop positions are codes for the three data sources, not cell numbers; 0 means the place takes
// no field.
SInt32 CQR_BuilderXView::DropPositionAt(const VPoint& point) {
  SInt32 index = -1;
  HitTest(VPoint(point.GetX(), point.GetY() - GetRulerHeight()), &index);
  switch (index) {
    case kXCellColumnSource: return -1;
    case kXCellRowSource: return -2;
    case kXCellCrossing: return -3;
    default: return 0;
  }
}

// Drawn in exclusive-or mode, so drawing the same marker twice restores the pixels beneath. A
// marker of -5 frames cell 4, and 0 draws nothing.
void CQR_BuilderXView::DrawDropMarker(VPainter* painter, SInt32 marker) {
  if (painter == nullptr || marker >= 0) return;
  VRect rect;
  GetCellRect(-marker - 1, &rect);
  const SInt16 oldMode = painter->SetDrawingMode(kXDrawXor);
  painter->SetLineColor(kXLookGridLine);
  painter->SetLinePattern(kXSolidPattern);
  painter->SetLineWidth(2);
  painter->FrameRect(rect);
  painter->SetLineWidth(1);
  painter->SetDrawingMode(oldMode);
}

void CQR_BuilderXView::DrawDragFeedback(VDragger*, const VPoint& point, SInt32 phase,
                                        VPainter* painter, void*) {
  SInt32 index = -1;
  HitTest(VPoint(point.GetX(), point.GetY() - GetRulerHeight()), &index);
  // The marker is the complement of the cell's index: cell k is -(k + 1),
  // no cell 0.
  const SInt32 marker = phase == 1 || index < 0 ? 0 : -(index + 1);
  // Drawing the old marker again erases it, so markerPosition must always match what is on screen.
  // An unchanged marker is not redrawn, since that would remove it.
  if (marker != markerPosition) {
    DrawDropMarker(painter, markerPosition);
    DrawDropMarker(painter, marker);
    markerPosition = marker;
  }
  // The marker can frame any cell, but the position stays 0 except over a data source, and phase 1
  // clears both.
  shownDragPosition = phase == 1 ? 0 : DropPositionAt(point);
}

// Relies on DrawDragFeedback having recorded the position under the pointer. The copy made here is
// what GetDropPosition hands out afterwards.
bool CQR_BuilderXView::CanAcceptDrag(VDragger*, void*) {
  // Only the three data sources take fields.
  acceptedDropPosition = shownDragPosition;
  return acceptedDropPosition != 0;
}

void CQR_BuilderXView::ReceiveDrop(VDragger*, const VPoint&, void*) {}

SInt32 CQR_BuilderXView::GetResizeColumn(const VPoint& point) {
  SInt32 index = -1;
  const SInt16 zone = HitTest(VPoint(point.GetX(), point.GetY() - GetRulerHeight()), &index);
  // The right edge of cell 4 resizes column 1. The left edge of column 0 gives -1, meaning no
  // column, so Click treats it as an ordinary click.
  if (zone == kBLVHitRightEdge) return index % 3;
  if (zone == kBLVHitLeftEdge) return index % 3 - 1;
  return -1;
}

SInt16 CQR_BuilderXView::GetColumnWidth(SInt32 column) {
  if (column < 0 || column > 2) return 0;
  Layout();
  return cells[size_t(column)]->width;
}

// Adjusts the current layout at once instead of waiting for a new one: with a total of 200,
// widening a column from 60 to 80 gives 220. Layout runs first so that the difference is taken
// from an up-to-date width.
void CQR_BuilderXView::SetColumnWidth(SInt32 column, SInt16 width) {
  CQR_Document* document = GetDocument();
  if (document == nullptr || column < 0 || column > 2) return;
  Layout();
  totalWidth += width - cells[size_t(column)]->width;
  SetContentWidth(totalWidth, true, 0);
  for (SInt32 r = 0; r < 3; ++r) cells[size_t(3 * r + column)]->width = width;
  document->SetColumnWidth(column, width);
  Invalidate(kInvalPending);
}

// Each option is off when the selection lies wholly in the first or wholly in the last column or
// row, and when nothing is selected. A selection in the middle column alone turns the vertical one
// on.
void CQR_BuilderXView::GetInnerBorderOptions(bool* vertical, bool* horizontal) {
  SInt32 minColumn = 3, maxColumn = -1, minRow = 3, maxRow = -1;
  for (SInt32 i = 0; i < kXCellCount; ++i) {
    if (!IsCellSelected(i)) continue;
    minColumn = std::min(minColumn, i % 3);
    maxColumn = std::max(maxColumn, i % 3);
    minRow = std::min(minRow, i / 3);
    maxRow = std::max(maxRow, i / 3);
  }
  *vertical = maxColumn >= 0 && maxColumn != 0 && minColumn != 2;
  *horizontal = maxRow >= 0 && maxRow != 0 && minRow != 2;
}

// Changes one attribute in each selected cell and leaves its others alone, so cells with different
// fonts keep them when made bold.
void CQR_BuilderXView::DoFontCommand(SInt32 command, intptr_t) {
  CQR_Document* document = GetDocument();
  if (document == nullptr) return;
  SInt32 sizeCommand = command;
  if (command == kQRCmdSize) {
    VStr<255> text;
    GetCommandText(kQRCmdSize, text);
    const SInt32 s = std::clamp<SInt32>(SInt32(text.GetLong()), 0, 100);
    // The size command carries its value as text and is turned into a numbered size command: "12"
    // becomes 2312, while "120" is limited to 100 and then to 99, giving 2399.
    sizeCommand = kQRCmdSizeFirst + std::min<SInt32>(s, kQRCmdSizeLast - kQRCmdSizeFirst);
  }
  const bool valueSet = GetCommandLong(command) != 0;
  VStr<255> fontName;
  if (command == kQRCmdFont) GetCommandText(kQRCmdFont, fontName);
  SInt16 fontNumber = 0;
  bool fontKnown = false;
  if (fontName.GetLength() > 0) {
    fontNumber = VSystem::GetFontNumber(fontName);
    VStr<255> nameOfNumber;
    VSystem::GetFontName(fontNumber, nameOfNumber);
    // Font number 0 can mean a real font or a name that was not found. Turning the number back
    // into a name and comparing tells the two apart, so an unknown name changes nothing.
    fontKnown = fontNumber != 0 || nameOfNumber.CompareStrings(fontName, true) == 0;
  }
  bool changed = false;
  for (SInt32 i = 0; i < kXCellCount; ++i) {
    CQR_BLVCell& cell = *cells[size_t(i)];
    if (!cell.selected) continue;
    CQR_FontInfo style;
    if (!cell.GetFont(*document, i % 3, i / 3, style)) continue;
    const CQR_FontInfo before = style;
    bool cellChanged = true;
    switch (command) {
      case kQRCmdBold:
      case kQRCmdItalic:
      case kQRCmdUnderline: {
        const UInt8 bit = UInt8(command == kQRCmdBold ? 1 : command == kQRCmdItalic ? 2 : 4);
        // The command's long value says whether the bit is set or cleared: style 5 becomes 7 when
        // italic is set, and 4 when bold is cleared.
        style.style = valueSet ? UInt8(style.style | bit) : UInt8(style.style & ~bit);
        break;
      }
      case kQRCmdPlain: style.style = 0; break;
      case kQRCmdJustifyLeft: style.justification = 10; break;
      case kQRCmdJustifyCenter: style.justification = 11; break;
      case kQRCmdJustifyRight: style.justification = 9; break;
      case kQRCmdJustifyDefault: style.justification = 0; break;
      case kQRCmdFont:
        if (fontKnown && fontNumber != style.fontNumber)
          style.SetFontNumber(fontNumber);
        else
          cellChanged = false;
        break;
      case kQRCmdTextColor: style.textColor = GetCommandLong(command) & 0xFFFFFF; break;
      case kQRCmdBackColor: style.backColor = GetCommandLong(command); break;
      case kQRCmdAltBackColor: {
        const SInt32 value = GetCommandLong(command);
        // Values below -1 all mean no alternate colour; -1 and above are stored as they are.
        style.altBackColor = value < -1 ? kQRNoAltColor : value;
        break;
      }
      default:
        // Handles both the numbered sizes and the size command itself, which was converted before
        // the loop.
        if (sizeCommand >= kQRCmdSizeFirst && sizeCommand <= kQRCmdSizeLast)
          style.fontSize = SInt16(sizeCommand - kQRCmdSizeFirst);
        break;
    }
    // A cell whose style comes out unchanged is not written, and if none changed no redraw is
    // requested.
    cellChanged = cellChanged &&
                  (style.style != before.style || style.justification != before.justification ||
                   style.fontNumber != before.fontNumber || style.fontSize != before.fontSize ||
                   style.textColor != before.textColor || style.backColor != before.backColor ||
                   style.altBackColor != before.altBackColor);
    if (cellChanged) {
      cell.SetFont(*document, i % 3, i / 3, style);
      changed = true;
    }
  }
  if (changed) Invalidate(kInvalPending);
}

// Sets or clears one function in each selected aggregate cell: bits 5 become 7 when average is
// set, and 4 when sum is cleared. The grand total is not in the list because it shows the
// functions of the column totals, selected along with it.
void CQR_BuilderXView::DoAggregateCommand(SInt32 command) {
  CQR_Document* document = GetDocument();
  const UInt8 bit = AggregateBitOfCommand(command);
  if (document == nullptr || bit == 0) return;
  const bool set = GetCommandLong(command) != 0;
  for (SInt32 index :
       {SInt32(kXCellCrossing), SInt32(kXCellRowTotals), SInt32(kXCellColumnTotals)}) {
    if (!IsCellSelected(index)) continue;
    // The cast holds because the constructor puts a CQR_XBreakCell in these three slots.
    const auto& cell = static_cast<const CQR_XBreakCell&>(*cells[size_t(index)]);
    const SInt16 level = SInt16(cell.line);
    const UInt8 old = document->GetBreakFunctions(cell.documentColumn, level);
    document->SetBreakFunctions(cell.documentColumn, level,
                                set ? UInt8(old | bit) : UInt8(old & ~bit));
  }
  Invalidate(kInvalPending);
}

void CQR_BuilderXView::DoAutoWidthCommand(SInt32) {
  CQR_Document* document = GetDocument();
  const SInt32 last = LastSelected();
  if (document == nullptr || last < 0) return;
  // One switch for every column touched: off when the column of the last
  // selected cell is automatic, else on.
  const bool makeAuto = !document->IsAutoWidth(last % 3);
  bool done[3] = {false, false, false};
  for (SInt32 i = 0; i <= kXCellRowTotalTitle; ++i) {
    if (!IsCellSelected(i) || done[i % 3]) continue;
    // A column with several selected cells is written once.
    done[i % 3] = true;
    const SInt32 c = i % 3;
    // A width of 0 makes the column automatic. Switching automatic off stores the width it has on
    // screen, so the column does not jump.
    document->SetColumnWidth(c, makeAuto ? SInt16(0) : GetColumnWidth(c));
  }
  Invalidate(kInvalPending);
}

// Works on the rectangle spanning the selected cells: merges their borders for the dialog, then
// writes the chosen ones back cell by cell.
void CQR_BuilderXView::DoBordersCommand() {
  CQR_Document* document = GetDocument();
  SInt32 minColumn = 3, maxColumn = -1, minRow = 3, maxRow = -1;
  for (SInt32 i = 0; i < kXCellCount; ++i)
    if (IsCellSelected(i)) {
      minColumn = std::min(minColumn, i % 3);
      maxColumn = std::max(maxColumn, i % 3);
      minRow = std::min(minRow, i / 3);
      maxRow = std::max(maxRow, i / 3);
    }
  if (document == nullptr || maxColumn < 0) return;
  // The box over the selected cells: cell (grid column i, grid row j) has
  // the borders of (document column i, line code j + 1). The dialog shows
  // their merge; what it leaves mixed keeps each cell's own.
  QRBorderSet merged;
  if (!document->GetBorders(minColumn, SInt16(minRow + 1), merged)) return;
  for (SInt32 c = minColumn; c <= maxColumn; ++c)
    for (SInt32 r = minRow; r <= maxRow; ++r) {
      QRBorderSet other;
      if (document->GetBorders(c, SInt16(r + 1), other)) MergeBorderSets(merged, other);
    }
  CQRCellBorderDialog dialog(this, merged);
  const bool accepted = dialog.Run();
  // OK is set before the early return, so a cancelled dialog reports 0 to the method that asked
  // for it.
  ProcessOKValue() = accepted ? 1 : 0;
  SetOKVariable();
  if (!accepted) return;
  const QRBorderSet chosen = dialog.resultBorders;
  for (SInt32 c = minColumn; c <= maxColumn; ++c)
    for (SInt32 r = minRow; r <= maxRow; ++r) {
      QRBorderSet cellBorders;
      // Each cell's own borders are read again and only the decided ones replaced. If two cells
      // differ on one border and the dialog leaves it mixed, both keep what they had.
      if (!document->GetBorders(c, SInt16(r + 1), cellBorders)) continue;
      for (int i = 0; i < kQRBorderCount; ++i)
        if (chosen.borders[i].kind != kQRBorderMixed) cellBorders.borders[i] = chosen.borders[i];
      document->SetBorders(c, SInt16(r + 1), cellBorders);
    }
  Invalidate(kInvalPending);
}

// Handles the grid's own commands and passes other numbers to the base class. A command done on an
// empty selection still returns true.
bool CQR_BuilderXView::DoCommand(SInt32 command, intptr_t param) {
  CQR_Document* document = GetDocument();
  if (document == nullptr) return false;
  switch (command) {
    case kQRCmdBold:
    case kQRCmdItalic:
    case kQRCmdUnderline:
    case kQRCmdJustifyLeft:
    case kQRCmdJustifyCenter:
    case kQRCmdJustifyRight:
    case kQRCmdPlain:
    case kQRCmdJustifyDefault:
    case kQRCmdFont:
    case kQRCmdSize:
    case kQRCmdTextColor:
    case kQRCmdBackColor:
    case kQRCmdAltBackColor: DoFontCommand(command, param); break;
    case kQRCmdSum:
    case kQRCmdAverage:
    case kQRCmdMinimum:
    case kQRCmdMaximum:
    case kQRCmdCount:
    case kQRCmdStdDeviation: DoAggregateCommand(command); break;
    case kQRCmdEditFormula:
      // The formula editor refuses every edit in this program: nothing
      // changes and OK is 0.
      ProcessOKValue() = 0;
      SetOKVariable();
      break;
    case kQRCmdAutoWidth:
    case kQRCmdAutoWidth2: DoAutoWidthCommand(command); break;
    case kQRCmdSetFormat: {
      const SInt32 last = LastSelected();
      if (last < 0) break;
      // One column gets the format: the column source comes first, then the row source, and any
      // other selection formats document column 2.
      const SInt32 column = IsCellSelected(kXCellColumnSource) ? 0
                            : IsCellSelected(kXCellRowSource)  ? 1
                                                               : 2;
      VStr<255> text;
      GetCommandText(kQRCmdSetFormat, text);
      document->SetColumnFormat(column, text);
      Invalidate(kInvalPending);
      break;
    }
    case kQRCmdBorders: DoBordersCommand(); break;
    case kQRCmdAutoFormat:
      // The automatic formatting is one dialog for both editors, the list
      // view's (it formats through the report commands, whatever the kind).
      if (auto* plugin = dynamic_cast<CQR_BuilderPlugin*>(window);
          plugin != nullptr && plugin->GetListView() != nullptr) {
        plugin->GetListView()->DoCommand(kQRCmdAutoFormat, param);
      } else {
        ProcessOKValue() = 0;
        SetOKVariable();
      }
      break;
    // These commands have no meaning in a fixed grid. They are accepted and do nothing, and
    // UpdateCommands disables most of them.
    case kQRCmdInsertColumn:
    case kQRCmdDeleteColumns:
    case kQRCmdHide:
    case kQRCmdRepeatValues:
    case kQRCmdHideLines:
    case kQRCmdAppendColumn:
    case kQRCmdMoveLeft:
    case kQRCmdMoveRight: break;
    default:
      if (command >= kQRCmdSizeFirst && command <= kQRCmdSizeLast) {
        DoFontCommand(command, param);
        break;
      }
      // The base class refreshes the commands itself through the virtual UpdateCommands, so this
      // path returns directly.
      return CQR_BuilderView::DoCommand(command, param);
  }
  UpdateCommands();
  return true;
}

// Adds the selection's state to the document's. Draw and HandleClickAt call it as well as
// DoCommand, so it must not alter the document.
void CQR_BuilderXView::UpdateCommands() {
  CQR_Document* document = GetDocument();
  if (document == nullptr || window == nullptr) return;
  CQR_BuilderView::UpdateCommands();
  const SInt32 last = LastSelected();
  const bool any = last >= 0;
  CQR_FontInfo merged;
  bool haveFont = false;
  for (SInt32 i = 0; i < kXCellCount; ++i) {
    if (!IsCellSelected(i)) continue;
    CQR_FontInfo style;
    if (!cells[size_t(i)]->GetFont(*document, i % 3, i / 3, style)) continue;
    // The first style is taken whole, because merging it into a default one would make values look
    // mixed that no selected cell disagrees on.
    if (!haveFont)
      merged = style;
    else
      merged.MergeWith(style);
    haveFont = true;
  }
  SetCommandEnabledAndMark(kQRCmdBold, any, haveFont && (merged.style & 1) != 0);
  SetCommandEnabledAndMark(kQRCmdItalic, any, haveFont && (merged.style & 2) != 0);
  SetCommandEnabledAndMark(kQRCmdUnderline, any, haveFont && (merged.style & 4) != 0);
  SetCommandEnabledAndMark(kQRCmdPlain, any, haveFont && merged.style == 0);
  SetCommandEnabledAndMark(kQRCmdJustifyLeft, any, haveFont && merged.justification == 10);
  SetCommandEnabledAndMark(kQRCmdJustifyCenter, any, haveFont && merged.justification == 11);
  SetCommandEnabledAndMark(kQRCmdJustifyRight, any, haveFont && merged.justification == 9);
  SetCommandEnabledAndMark(kQRCmdJustifyDefault, any, haveFont && merged.justification == 0);
  for (SInt32 command : {SInt32(kQRCmdFont), SInt32(kQRCmdSize), SInt32(kQRCmdTextColor),
                         SInt32(kQRCmdBackColor), SInt32(kQRCmdAltBackColor)})
    SetCommandState(command, any);
  // At most one size is marked: a merged size of 12 marks command 2312.
  for (SInt32 c = kQRCmdSizeFirst; c <= kQRCmdSizeLast; ++c)
    SetCommandMark(c, haveFont && merged.fontSize == c - kQRCmdSizeFirst);

  bool aggregateCell = false;
  // Starts with all bits set and is narrowed by each selected cell, so a function is marked only
  // when they all have it: bits 3 and 1 leave 1, the sum. With no aggregate cell it stays full,
  // hence the aggregateCell test below.
  UInt8 common = 0xFF;
  for (SInt32 index :
       {SInt32(kXCellCrossing), SInt32(kXCellRowTotals), SInt32(kXCellColumnTotals)}) {
    if (!IsCellSelected(index)) continue;
    const auto& cell = static_cast<const CQR_XBreakCell&>(*cells[size_t(index)]);
    common &= document->GetBreakFunctions(cell.documentColumn, SInt16(cell.line));
    aggregateCell = true;
  }
  for (SInt32 command : {SInt32(kQRCmdSum), SInt32(kQRCmdAverage), SInt32(kQRCmdMinimum),
                         SInt32(kQRCmdMaximum), SInt32(kQRCmdCount), SInt32(kQRCmdStdDeviation)})
    SetCommandEnabledAndMark(command, aggregateCell,
                             aggregateCell && (common & AggregateBitOfCommand(command)) != 0);

  SetCommandState(kQRCmdBorders, any);
  SetCommandState(kQRCmdBreakProperties, false);
  SetCommandState(kQRCmdAutoFormat, true);
  for (SInt32 command :
       {SInt32(kQRCmdInsertColumn), SInt32(kQRCmdDeleteColumns), SInt32(kQRCmdHide),
        SInt32(kQRCmdRepeatValues), SInt32(kQRCmdMoveLeft), SInt32(kQRCmdMoveRight)})
    SetCommandState(command, false);
  SetCommandMark(kQRCmdHide, false);
  SetCommandMark(kQRCmdRepeatValues, false);
  // The test of any comes first because last is -1 without a selection, and -1 % 3 is no valid
  // column.
  SetCommandEnabledAndMark(kQRCmdAutoWidth, any, any && document->IsAutoWidth(last % 3));
  // Follows the last selected cell. With nothing selected, -1 is no source cell either and the
  // command is disabled.
  SetCommandState(kQRCmdEditFormula, XSourceColumnOfCell(last) >= 0);
}

}  // namespace quickreport
