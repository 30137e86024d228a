/*
 * Supplies the cells of a grid that shows a report's layout: line headers in column 0, then for
 * each report column a reference, a title, a detail cell and break cells. NewBLVCell picks the
 * class from the position. Cells keep their size and selection but read text and style from the
 * document at each call, and edits go straight back to it. Measure sets the width and height that
 * Draw then paints by, so it has to run first. Grid columns are one higher than the document's,
 * and the BLVRow functions turn a grid row into the document's line code, style code or break
 * level.
 */
#include "reports/quickreport/ui/CQR_BLVCell.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/VUniString.h"
#include "framework/system/VIcon.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quickreport {

namespace {

// The framework's system font of the line headers and references.
constexpr SInt32 kGridSystemFont = 6;
// The look box both draw under their text, and its pressed state.
constexpr SInt32 kGridLookBox = 44;
constexpr SInt32 kLookBoxPressed = -100;
constexpr SInt32 kCellSolidPattern = 6;
constexpr SInt32 kCellHatchPattern = 12;
constexpr SInt16 kCellDrawCopy = 0;
constexpr SInt16 kCellDrawOr = 8;
constexpr PainterColor kHatchLight = 0xC0C0C0;
constexpr PainterColor kHatchDark = 0x808080;

// Clamps instead of letting the cast wrap: 40000 becomes 32767, where a plain cast would give a
// negative size.
SInt16 GridWord(SInt32 value) { return SInt16(std::clamp<SInt32>(value, -32768, 32767)); }

// What measures when the document has no measure of its own: the
// measuring painter set to each style.
const QRTextMeasure& MeasureOf(const CQR_Document& document) {
  // Being static, the fallback outlives the call, so the returned reference stays valid.
  static const QRPainterMeasure fallback;
  return document.measure != nullptr ? *document.measure : fallback;
}

// The document column's width in use, computed first when it is still to
// be (a column made before any measure was at hand).
SInt16 ColumnWidthOf(CQR_Document& document, SInt32 column) {
  // Grid column 1 is document column 0. A column the document does not have gets width 0.
  CQR_Column* target = document.Column(column - 1);
  if (target == nullptr) return 0;
  // A negative width marks one not computed yet. The clamp below keeps a width that is still
  // negative out of the cell sizes.
  if (target->computedWidth < 0) target->ComputeWidth(&MeasureOf(document));
  return std::max<SInt16>(target->computedWidth, 0);
}

SInt16 SystemFontLineHeight() {
  VPainter& painter = GetReportMeasurePainter();
  painter.SetSystemFont(kGridSystemFont);
  return painter.GetLineHeight();
}

// The label and reference cells: a look box over the whole cell (pressed
// when selected), the text at the top left in the system font.
void DrawBoxedText(VPainter& painter, const CQR_BLVCell& cell, const VString& text, SInt32 left,
                   SInt32 top) {
  painter.DrawBox(kGridLookBox, cell.selected ? kLookBoxPressed : 0, left, top, cell.width,
                  cell.height, nullptr, 0);
  painter.SetSystemFont(kGridSystemFont);
  DrawReportText(painter, text, 0, 0, left + 2, top + 2, cell.width - 4, cell.height - 3);
}

}  // namespace

SInt16 BLVRowLineCode(const CQR_Document& document, SInt32 row) {
  if (row == kBLVRowTitles) return kQRLineTitle;
  if (row == kBLVRowDetail) return kQRLineDetail;
  if (row < kBLVRowFirstBreak) return 0;
  if (document.GetSortCount() < row - 2) return kQRLineGrandTotal;
  return GridWord(row - 2);
}

// Style codes run one below the row number and, unlike line codes, do not single out the grand
// total. Rows above the titles have no style and give -1.
SInt16 BLVRowStyleCode(SInt32 row) {
  if (row < kBLVRowTitles) return -1;
  return GridWord(row - 1);
}

// Levels are the 0-based index into a column's break lines: row 5 is level 2. A row that is not a
// break gives -1.
SInt16 BLVRowLevel(SInt32 row) { return row >= kBLVRowFirstBreak ? GridWord(row - 3) : -1; }

void GetBLVRowLabel(const CQR_Document& document, SInt32 row, VString& out) {
  out.Clear();
  if (row <= kBLVRowReferences) return;
  if (row == kBLVRowTitles || row == kBLVRowDetail) {
    // For these two rows the row number is also the index of the label in the string list.
    out.FromString(QRListString(kQRRowLabelsList, SInt16(row)));
    return;
  }
  const SInt32 level = row - 3;
  const SInt32 n = document.breakLevelCount;
  // The last level is the grand total, whose label names no column.
  if (level >= n - 1) {
    out.FromString(QRListString(kQRRowLabelsList, 4));
    return;
  }
  // The sort entry of the level names its column by 1-based number with
  // the order's sign.
  const SInt32 entry = document.GetSortEntry(n - 2 - level);
  VStr<255> source;
  // The sign is only the order, so an entry of -4 names document column 3. An entry of 0 leaves
  // the source empty, and the placeholder then vanishes from the label.
  if (entry != 0) document.GetColumnSourceText(std::abs(entry) - 1, source, false);
  const VStr<255> label = QRListString(kQRRowLabelsList, 5);
  const SInt32 length = label.GetLength();
  for (SInt32 i = 1; i <= length; ++i) {
    // Characters count from 1, and i < length keeps the look at i + 1 inside the label. The source
    // goes directly to out and is not scanned again, so a "%1" within it stays as text.
    if (i < length && label.GetUniChar(i) == '%' && label.GetUniChar(i + 1) == '1') {
      for (SInt32 k = 1; k <= source.GetLength(); ++k) out.AppendUniChar(source.GetUniChar(k));
      ++i;
    } else {
      out.AppendUniChar(label.GetUniChar(i));
    }
  }
}

// ---- The base.

CQR_BLVCell::~CQR_BLVCell() = default;

// The answer for cells without a style: false, with out untouched. SetFont below likewise ignores
// what it is given; CQR_BLVStyledCell replaces both.
bool CQR_BLVCell::GetFont(const CQR_Document&, SInt32, SInt32, CQR_FontInfo&) const {
  return false;
}

void CQR_BLVCell::SetFont(CQR_Document&, SInt32, SInt32, const CQR_FontInfo&) {}

// ---- Line headers.

void CQR_BLVCellLineHeader::Measure(CQR_Document& document, SInt32 row, SInt32) {
  VStr<255> label;
  GetBLVRowLabel(document, row, label);
  VPainter& painter = GetReportMeasurePainter();
  // The font has to be set before measuring, since the width and line height come from the
  // painter's current font.
  painter.SetSystemFont(kGridSystemFont);
  // The 4 and 3 added here are what DrawBoxedText takes off again for its margins: a label 50 wide
  // makes a cell of 54 and is drawn in 50. Change them together.
  width = GridWord(4 + SInt32(painter.GetStringWidth(label)));
  height = GridWord(painter.GetLineHeight() + 3);
}

void CQR_BLVCellLineHeader::Draw(const CQR_Document& document, VPainter& painter, SInt32 left,
                                 SInt32 top, SInt32, SInt32 row) {
  VStr<255> label;
  GetBLVRowLabel(document, row, label);
  DrawBoxedText(painter, *this, label, left, top);
}

// Answers empty although the cell shows a label: Draw takes that from GetBLVRowLabel, and SetText
// has nowhere to store a change.
void CQR_BLVCellLineHeader::GetText(const CQR_Document&, SInt32, SInt32, VString& out) {
  out.Clear();
}

void CQR_BLVCellLineHeader::SetText(CQR_Document&, SInt32, SInt32, const VString&) {}

// ---- References.

void CQR_BLVCellColReference::Measure(CQR_Document& document, SInt32, SInt32 column) {
  width = ColumnWidthOf(document, column);
  height = GridWord(SystemFontLineHeight() + 3);
}

void CQR_BLVCellColReference::Draw(const CQR_Document& document, VPainter& painter, SInt32 left,
                                   SInt32 top, SInt32 column, SInt32) {
  VStr<255> source;
  document.GetColumnSourceText(column - 1, source, false);
  DrawBoxedText(painter, *this, source, left, top);
}

void CQR_BLVCellColReference::GetText(const CQR_Document&, SInt32, SInt32, VString& out) {
  out.Clear();
}

void CQR_BLVCellColReference::SetText(CQR_Document&, SInt32, SInt32, const VString&) {}

// ---- The styled cells.

bool CQR_BLVStyledCell::GetFont(const CQR_Document& document, SInt32 column, SInt32 row,
                                CQR_FontInfo& out) const {
  return document.GetFontInfo(column - 1, BLVRowStyleCode(row), out);
}

void CQR_BLVStyledCell::SetFont(CQR_Document& document, SInt32 column, SInt32 row,
                                const CQR_FontInfo& style) {
  document.SetFontInfo(column - 1, BLVRowStyleCode(row), style);
}

// Paints from back to front: background, hatch of a hidden cell, content, then the selection
// highlight over all of it. Moving the content earlier would put the fills on top of the text.
void CQR_BLVStyledCell::Draw(const CQR_Document& document, VPainter& painter, SInt32 left,
                             SInt32 top, SInt32 column, SInt32 row) {
  const SInt16 code = BLVRowStyleCode(row);
  CQR_FontInfo style;
  document.GetFontInfo(column - 1, code, style);
  ApplyReportFont(painter, style);
  const SInt16 justification = document.CellJustification(column - 1, code);

  DrawCellBackground(painter, style, left, top, width, height);
  DrawHiddenOverlay(*this, document, painter, left, top, column, row);
  // The overlay's pens leave the text's colour alone; the font again, in
  // case an overlay's drawing mode touched the port's text state.
  ApplyReportFont(painter, style);
  DrawContent(document, painter, left, top, column, row, justification);
  if (selected) painter.HiliteRectCoords(left, top, width, height);
}

void CQR_BLVStyledCell::DrawContent(const CQR_Document& document, VPainter& painter, SInt32 left,
                                    SInt32 top, SInt32 column, SInt32 row, SInt16 justification) {
  VStr<255> text;
  // GetText is the concrete cell's own, so what is drawn is the same text that SetText edits.
  GetText(document, column, row, text);
  DrawReportText(painter, text, JustificationToTextAlign(justification), 0, left + TextInsetLeft(),
                 top + 2, width - 4, height - TextInsetHeight());
}

// ---- Titles.

void CQR_BLVCellColTitle::Measure(CQR_Document& document, SInt32, SInt32 column) {
  width = ColumnWidthOf(document, column);
  CQR_FontInfo style;
  document.GetFontInfo(column - 1, kQRStyleTitle, style);
  VStr<255> title;
  document.GetColumnTitle(column - 1, title);
  VPainter& painter = GetReportMeasurePainter();
  ApplyReportFont(painter, style);
  SInt32 w = 0, h = 0;
  // Only the height is used, because the width is the column's. A measured height of 24 gives a
  // cell of 27.
  MeasureReportText(painter, title, &w, &h);
  height = GridWord(h + 3);
}

void CQR_BLVCellColTitle::GetText(const CQR_Document& document, SInt32 column, SInt32,
                                  VString& out) {
  document.GetColumnTitle(column - 1, out);
}

void CQR_BLVCellColTitle::SetText(CQR_Document& document, SInt32 column, SInt32,
                                  const VString& text) {
  document.SetColumnTitle(column - 1, text);
}

// ---- The detail line.

void CQR_BLVCellData::Measure(CQR_Document& document, SInt32, SInt32 column) {
  width = ColumnWidthOf(document, column);
  CQR_FontInfo style;
  document.GetFontInfo(column - 1, kQRStyleDetail, style);
  // One line of the detail font plus the margin; the length of the format text plays no part.
  height = GridWord(MeasureOf(document).LineHeight(style) + 3);
}

void CQR_BLVCellData::GetText(const CQR_Document& document, SInt32 column, SInt32, VString& out) {
  document.GetColumnFormat(column - 1, out, true);
}

void CQR_BLVCellData::SetText(CQR_Document& document, SInt32 column, SInt32, const VString& text) {
  document.SetColumnFormat(column - 1, text);
}

// ---- Break lines.

void CQR_BLVCellBreak::Measure(CQR_Document& document, SInt32 row, SInt32 column) {
  width = ColumnWidthOf(document, column);
  const CQR_Column* target = document.Column(column - 1);
  const SInt16 level = BLVRowLevel(row);
  // A column may hold fewer break lines than the grid has break rows. With two lines, level 2
  // finds none and the height becomes 0, as it does for a missing column.
  const CQR_BreakLine* line = target != nullptr && level < target->GetBreakLineCount()
                                  ? target->breakLines.At(level)
                                  : nullptr;
  height = line != nullptr ? line->GetHeight(&MeasureOf(document)) : 0;
}

void CQR_BLVCellBreak::GetText(const CQR_Document& document, SInt32 column, SInt32 row,
                               VString& out) {
  document.GetBreakText(column - 1, BLVRowLevel(row), out);
}

void CQR_BLVCellBreak::SetText(CQR_Document& document, SInt32 column, SInt32 row,
                               const VString& text) {
  document.SetBreakText(column - 1, BLVRowLevel(row), text);
}

void CQR_BLVCellBreak::DrawContent(const CQR_Document& document, VPainter& painter, SInt32 left,
                                   SInt32 top, SInt32 column, SInt32 row, SInt16 justification) {
  VStr<255> text;
  GetText(document, column, row, text);
  // A break's text takes precedence; its aggregate functions are listed only while the text is
  // empty.
  if (text.GetLength() > 0) {
    CQR_BLVStyledCell::DrawContent(document, painter, left, top, column, row, justification);
    return;
  }
  const UInt8 bits = document.GetBreakFunctions(column - 1, BLVRowLevel(row));
  DrawAggregateList(painter, bits, JustificationToTextAlign(justification), left, top, width,
                    height);
}

// ---- Building and the overlay.

std::unique_ptr<CQR_BLVCell> NewBLVCell(SInt32 column, SInt32 row) {
  // Column 0 is tested before the row, so the corner cell is a line header too; its label is
  // empty, as GetBLVRowLabel gives none for the reference row.
  if (column == 0) return std::make_unique<CQR_BLVCellLineHeader>();
  switch (row) {
    case kBLVRowReferences: return std::make_unique<CQR_BLVCellColReference>();
    case kBLVRowTitles: return std::make_unique<CQR_BLVCellColTitle>();
    case kBLVRowDetail: return std::make_unique<CQR_BLVCellData>();
    default: return std::make_unique<CQR_BLVCellBreak>();
  }
}

void DrawHiddenOverlay(const CQR_BLVCell& cell, const CQR_Document& document, VPainter& painter,
                       SInt32 left, SInt32 top, SInt32 column, SInt32 row) {
  const SInt16 code = BLVRowLineCode(document, row);
  // Either the column or the line being hidden is enough. On the reference row the code is 0, so
  // only the column counts there.
  const bool hidden =
      document.IsColumnHidden(column - 1) || (code != 0 && document.IsLineHidden(code));
  if (!hidden) return;
  static const Pattern kCrossHatch{{0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x80}};
  painter.SetDrawingMode(kCellDrawOr);
  painter.SetFillPattern(kCellHatchPattern);
  painter.SetFillColorRGB(kHatchLight);
  painter.FillRectCoords(left, top, cell.width, cell.height);
  painter.SetFillPatternData(kCrossHatch);
  painter.SetFillColorRGB(kHatchDark);
  painter.FillRectCoords(left, top, cell.width, cell.height);
  // The painter is shared with whatever is drawn next, so the mode and the solid pattern are put
  // back after the two hatch passes.
  painter.SetDrawingMode(kCellDrawCopy);
  painter.SetFillPattern(kCellSolidPattern);
}

void DrawCellBackground(VPainter& painter, const CQR_FontInfo& style, SInt32 left, SInt32 top,
                        SInt32 width, SInt32 height) {
  painter.SetFillPattern(kCellSolidPattern);
  // The fills start one pixel in from the left and top, leaving those edges of the cell unpainted.
  const SInt32 innerHeight = height - 1;
  if (style.altBackColor >= 0) {
    // An odd pixel goes to the lower half: a height of 20 leaves 19, split into 9 and 10, and the
    // lower fill starts at top + 10. A negative alternate colour means a single fill, and with a
    // negative back colour as well nothing is painted.
    const SInt32 upper = innerHeight / 2;
    painter.SetFillColorRGB(style.backColor);
    painter.FillRectCoords(left + 1, top + 1, width - 1, upper);
    painter.SetFillColorRGB(style.altBackColor);
    painter.FillRectCoords(left + 1, top + 1 + upper, width - 1, innerHeight - upper);
  } else if (style.backColor >= 0) {
    painter.SetFillColorRGB(style.backColor);
    painter.FillRectCoords(left + 1, top + 1, width - 1, innerHeight);
  }
}

void DrawAggregateList(VPainter& painter, UInt8 bits, UInt8 align, SInt32 left, SInt32 top,
                       SInt32 width, SInt32 height) {
  SInt32 count = 0;
  for (SInt32 i = 0; i < kQRAggregateIconCount; ++i) count += (bits >> i) & 1;
  // Also keeps the division below from dividing by zero.
  if (count == 0 || height <= 0) return;
  // Each set bit gets an equal share of the height, in bit order. Bits 5 in a height of 31 give
  // two lines of 15, at top and top + 15; the remaining pixel stays free at the bottom.
  const SInt32 lineHeight = height / count;
  SInt32 y = top;
  for (SInt32 i = 0; i < kQRAggregateIconCount; ++i) {
    if (((bits >> i) & 1) == 0) continue;
    SInt32 iconWidth = 0;
    // Without a usable icon iconWidth stays 0 and the name takes its place. With an icon 16 wide
    // in a cell of 80, the name starts at left + 18 and has 60 to fill.
    if (VIcon* icon = GetAggregateIcon(i); icon != nullptr && icon->GetWidth() > 0) {
      iconWidth = icon->GetWidth();
      icon->SetPosition(left + 2, y + (lineHeight - icon->GetHeight()) / 2);
      painter.DrawColorIcon(icon, VPainter::kIconNormal);
    }
    // Strings count from 1, so bit 0 takes the first name.
    const VStr<255> name = QRListString(kQRAggregateNamesList, SInt16(i + 1));
    // A column is as wide as its widest name beside the icon, + 4.
    DrawReportText(painter, name, align, 1, left + 2 + iconWidth, y, width - 4 - iconWidth,
                   lineHeight);
    y += lineHeight;
  }
}

VStr<255> QRListString(SInt16 list, SInt16 index) {
  // Starts as an empty Pascal string, so an index with no string in the list comes back as empty
  // text.
  Str255 item = {0};
  GetIndString(item, list, index);
  VStr<255> out;
  out.FromPStringInCharSet(item, kCharSetMacRoman);
  return out;
}

}  // namespace quickreport
