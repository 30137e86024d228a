/*
 * Free functions that read or change a report area, going through Doc() to the area's document and
 * from there to its output, or to one of the two editor views. The document keeps the column, line
 * and break rules; what is added here is mostly conversion: line codes to style codes, border bits
 * to entries of a border set, packed colours to bytes, handles to streams and pictures. Where an
 * editor view shows the changed state, the document or selection changes first, the view is
 * brought up to date next, and RedrawQuickReport comes last. Views and outputs can be absent, so
 * their pointers are tested before use.
 */
#include "reports/quickreport/package/ui/QuickReportInterface.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "framework/system/VHandleStream.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/QROutput.h"
#include "reports/quickreport/ui/CQR_BLVColumnArray.h"
#include "reports/quickreport/ui/CQR_BuilderListView.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "reports/quickreport/ui/CQR_BuilderXView.h"
#include "reports/quickreport/ui/QRComputation.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quickreport {

namespace {

// Every area has a document; the window makes it with itself.
CQR_Document& Doc(QRArea& area) { return *area.GetDocument(); }
// GetDocument is reached by casting const away, but the document is handed back const, so a getter
// that takes a const area cannot change the document's own members through it.
const CQR_Document& Doc(const QRArea& area) { return *const_cast<QRArea&>(area).GetDocument(); }

// The document alone decides what a valid index is: Column() answers null for one it does not
// have, so no limits are repeated here.
bool ValidColumn(const QRArea& area, SInt32 index) { return Doc(area).Column(index) != nullptr; }

bool IsCross(const QRArea& area) { return Doc(area).reportKind == kQRCrossTable; }

// The style code of a line code: -1 the title, -2 the detail, -3 the grand
// total (the last break style), n >= 1 break style n + 1; none otherwise.
std::optional<SInt16> StyleCodeOfLine(const CQR_Document& document, SInt16 lineCode) {
  // The page header and footer codes are not known here and would end as nullopt, so callers must
  // deal with them before they ask.
  if (lineCode == kQRLineTitle) return SInt16(kQRStyleTitle);
  if (lineCode == kQRLineDetail) return SInt16(kQRStyleDetail);
  // Depends on the current number of break levels: with 3 levels it is the first break style plus
  // 2. The code must be worked out on each call, since the same line code means another style once
  // a level is added.
  if (lineCode == kQRLineGrandTotal)
    return SInt16(kQRStyleBreakFirst + (document.breakLevelCount - 1));
  // Line code 1 gives style 2, line code 4 gives style 5. Line code 0 falls through to nullopt.
  if (lineCode >= 1) return SInt16(lineCode + 1);
  return std::nullopt;
}

// The borders in bit order with their index in the set.
struct BorderBit {
  SInt32 bit;
  QRBorderIndex index;
};
// Pairs each selection bit with its place in QRBorderSet::borders. Both border functions search
// this table, so a new border needs an entry here before it can be set or read.
constexpr BorderBit kBorderBits[] = {
    {kQRBorderBitLeft, kQRBorderLeft},
    {kQRBorderBitTop, kQRBorderTop},
    {kQRBorderBitRight, kQRBorderRight},
    {kQRBorderBitBottom, kQRBorderBottom},
    {kQRBorderBitInnerVertical, kQRBorderInnerVertical},
    {kQRBorderBitInnerHorizontal, kQRBorderInnerHorizontal},
};

}  // namespace

// ---- Document structure.

SInt16 GetQuickReportColumnCount(const QRArea& area) { return SInt16(Doc(area).Count()); }

// The order matters: the document gets the column first, the grid is rebuilt from it, and only
// then can the new column be selected, because the check against GetColumnCount() needs the
// rebuilt count.
void InsertQuickReportColumn(QRArea& area, SInt32 position, const VString& text) {
  if (IsCross(area)) return;
  CQR_Document& document = Doc(area);
  document.InsertColumn(position, text);
  if (area.HasDock()) {
    if (CQR_BuilderListView* list = area.GetListView()) {
      CQR_BLVColumnArray& grid = list->GetGrid();
      grid.Rebuild(document, &list->GetSelection());
      // The grid column is one above the document position: a column inserted at position 2 is
      // selected as grid column 3. Without this check an empty grid would be given a selection
      // outside its cells.
      if (position + 1 < grid.GetColumnCount() && grid.GetRowCount() > 0) {
        list->GetSelection().SetRange(position + 1, 0, position + 1, 0);
        list->GetSelection().ApplyToCells(grid);
        list->Invalidate(1);
      }
    }
  }
  RedrawQuickReport(area);
}

void DeleteQuickReportColumn(QRArea& area, SInt32 index) { Doc(area).DeleteColumn(index); }

SInt16 GetQuickReportBreakCount(const QRArea& area) { return SInt16(Doc(area).GetSortCount()); }

const std::vector<SInt16>& GetQuickReportSortList(const QRArea& area) { return Doc(area).sortList; }

void SetQuickReportSortOrder(QRArea& area, const std::vector<SInt16>& list) {
  Doc(area).SetSortOrder(list);
}

void SetQuickReportKind(QRArea& area, SInt32 kind) {
  CQR_Document& document = Doc(area);
  // The earlier value is put back rather than 0, so a caller that had already raised the flag
  // still finds it raised afterwards.
  const UInt8 wasLoading = document.loading;
  document.loading = 1;
  document.SetReportKind(kind);
  document.loading = wasLoading;
}

SInt32 GetQuickReportKind(const QRArea& area) { return Doc(area).reportKind; }

void SetQuickReportTable(QRArea& area, SInt16 table) { Doc(area).SetTable(table); }

SInt16 GetQuickReportTable(const QRArea& area) { return Doc(area).tableNumber; }

// ---- Columns.

void SetQuickReportCellText(QRArea& area, SInt32 index, SInt32 row, const VString& text) {
  // A break level is an SInt16, so a larger row is dropped rather than narrowed; 65536 would
  // otherwise turn into 0 and overwrite the text of the first level.
  if (row < 0)
    Doc(area).SetColumnTitle(index, text);
  else if (row <= 0x7FFF)
    Doc(area).SetBreakText(index, SInt16(row), text);
}

void SetQuickReportColumnTitle(QRArea& area, SInt32 index, const VString& text) {
  Doc(area).SetColumnTitle(index, text);
}

void GetQuickReportColumnTitle(const QRArea& area, SInt32 index, VString& out) {
  Doc(area).GetColumnTitle(index, out);
}

void SetQuickReportColumnSource(QRArea& area, SInt32 index, const VString& text) {
  Doc(area).SetColumnSource(index, text);
}

void SetQuickReportColumnSourceText(QRArea& area, SInt32 index, const CUniString& text) {
  VText source;
  // Copies the whole text, from character 0 to its length, into a VText so that both source
  // setters end in the same document call and are parsed alike.
  source.FromUniText(text.GetChars(), 0, text.GetLength(), nullptr);
  Doc(area).SetColumnSource(index, source);
}

void GetQuickReportColumnSource(const QRArea& area, SInt32 index, VString& out) {
  // Cleared before the index is checked, so that a bad index leaves an empty text and not what the
  // caller's string held before.
  out.Clear();
  if (ValidColumn(area, index)) Doc(area).GetColumnSourceText(index, out, false);
}

void SetQuickReportColumnHidden(QRArea& area, SInt32 index, bool flag) {
  Doc(area).SetColumnHidden(index, flag);
}

bool IsQuickReportColumnHidden(const QRArea& area, SInt32 index) {
  return Doc(area).IsColumnHidden(index);
}

void SetQuickReportColumnWidth(QRArea& area, SInt32 index, SInt16 width) {
  Doc(area).SetColumnWidth(index, width);
}

SInt16 GetQuickReportColumnWidth(const QRArea& area, SInt32 index) {
  const CQR_Document& document = Doc(area);
  // Tested first because 0 is the answer for a missing column, while an existing one may answer a
  // negative number.
  if (!ValidColumn(area, index)) return 0;
  const SInt16 width = document.GetColumnWidth(index);
  // The sign carries the automatic flag: an automatic column 85 wide answers -85. Passing that
  // answer back to SetQuickReportColumnWidth makes the column automatic again, as negative widths
  // do.
  return document.IsAutoWidth(index) ? SInt16(-width) : width;
}

void SetQuickReportRepeatValues(QRArea& area, SInt32 index, bool flag) {
  Doc(area).SetRepeatValues(index, flag);
}

bool GetQuickReportRepeatValues(const QRArea& area, SInt32 index) {
  return Doc(area).GetRepeatValues(index);
}

void SetQuickReportColumnFormat(QRArea& area, SInt32 index, const VString& text) {
  Doc(area).SetColumnFormat(index, text);
}

void GetQuickReportColumnFormat(const QRArea& area, SInt32 index, VString& out) {
  Doc(area).GetColumnFormat(index, out, false);
  // A predefined format is stored as the one character of its code.
  if (out.GetLength() == 1) {
    // Character positions in a VString start at 1.
    const UniChar c = out.GetUniChar(1);
    // Only a digit from '1' to '9' standing alone is turned into its code: '3' is 0x33, less '0'
    // (0x30) leaves the character 3. Any other single character, and each longer format, is
    // answered unchanged.
    if (c >= '1' && c <= '9') {
      out.Clear();
      out.AppendUniChar(UniChar(c - '0'));
    }
  }
}

// ---- Break lines and lines.

UInt8 GetQuickReportAggregates(const QRArea& area, SInt32 index, SInt16 level) {
  return Doc(area).GetBreakFunctions(index, level);
}

void SetQuickReportAggregates(QRArea& area, SInt32 index, SInt16 level, SInt32 bits) {
  // The mask makes the narrowing explicit: 0x101 is stored as 0x01.
  Doc(area).SetBreakFunctions(index, level, UInt8(bits & 0xFF));
}

void SetQuickReportBreakText(QRArea& area, SInt32 index, SInt16 level, const VString& text) {
  Doc(area).SetBreakText(index, level, text);
}

void GetQuickReportBreakText(const QRArea& area, SInt32 index, SInt16 level, VString& out) {
  Doc(area).GetBreakText(index, level, out);
}

void SetQuickReportLineHidden(QRArea& area, SInt16 lineCode, bool flag) {
  Doc(area).SetLineHidden(lineCode, flag);
}

bool IsQuickReportLineHidden(const QRArea& area, SInt16 lineCode) {
  return Doc(area).IsLineHidden(lineCode);
}

void SetQuickReportBreakSpacing(QRArea& area, SInt16 level, SInt16 value) {
  Doc(area).SetBreakSpacing(level, value);
}

SInt16 GetQuickReportBreakSpacing(const QRArea& area, SInt16 level) {
  return Doc(area).GetBreakSpacing(level);
}

// ---- Styles and borders.

bool GetQuickReportCellStyle(const QRArea& area, SInt32 index, SInt16 lineCode, CQR_FontInfo& out) {
  const CQR_Document& document = Doc(area);
  // Handled before StyleCodeOfLine, which has no style for the page bands. Their font belongs to
  // the whole band, so the column index is not looked at.
  if (lineCode == kQRLinePageHeader || lineCode == kQRLinePageFooter) {
    document.GetHeaderFooterFont(lineCode == kQRLinePageHeader, out);
    return true;
  }
  // Answers false both for a line code without a style and when the document has no font for that
  // column and style; out is then not to be relied on.
  const std::optional<SInt16> style = StyleCodeOfLine(document, lineCode);
  return style.has_value() && document.GetFontInfo(index, *style, out);
}

void SetQuickReportCellStyle(QRArea& area, SInt32 index, SInt16 lineCode,
                             const CQR_FontInfo& style) {
  CQR_Document& document = Doc(area);
  if (lineCode == kQRLinePageHeader || lineCode == kQRLinePageFooter) {
    document.SetHeaderFooterFont(lineCode == kQRLinePageHeader, style);
    return;
  }
  // A line code without a style is ignored, leaving the document as it was.
  if (const std::optional<SInt16> code = StyleCodeOfLine(document, lineCode))
    document.SetFontInfo(index, *code, style);
}

void SetQuickReportBorders(QRArea& area, SInt32 index, SInt16 lineCode, SInt32 bits, UInt8 kind,
                           SInt32 colour) {
  CQR_Document& document = Doc(area);
  QRBorderSet set;
  // The current set is read first and written back whole at the end, so borders the bits leave out
  // keep their kind and colour. If the document has no set for this column and line, nothing is
  // written.
  if (!document.GetBorders(index, lineCode, set)) return;
  for (const BorderBit& b : kBorderBits) {
    if ((bits & b.bit) == 0) continue;
    QRBorder& border = set.borders[b.index];
    border.kind = kind;
    // The default value means that the colour is left alone, not that it is reset; only the kind
    // changes then.
    if (colour != kQRDefaultColor) {
      // Unpacks with red lowest: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top byte
      // is ignored.
      border.red = UInt8(colour & 0xFF);
      border.green = UInt8((colour >> 8) & 0xFF);
      border.blue = UInt8((colour >> 16) & 0xFF);
    }
  }
  document.SetBorders(index, lineCode, set);
}

void GetQuickReportBorders(const QRArea& area, SInt32 index, SInt16 lineCode, SInt32 bit,
                           UInt8* kind, SInt32* colour) {
  // The comparison is for equality, so exactly one bit must be given. A combination such as 5
  // (left and right) matches no entry and gets the fallback of kind 1 and colour 0.
  const BorderBit* selected = nullptr;
  for (const BorderBit& b : kBorderBits)
    if (b.bit == bit) selected = &b;
  QRBorderSet set;
  if (selected == nullptr || !Doc(area).GetBorders(index, lineCode, set)) {
    if (kind != nullptr) *kind = 1;
    if (colour != nullptr) *colour = 0;
    return;
  }
  const QRBorder& border = set.borders[selected->index];
  if (kind != nullptr) *kind = border.kind;
  if (colour != nullptr) {
    // Red 1, green 2, blue 3 stand for the default colour.
    if (border.red == 1 && border.green == 2 && border.blue == 3)
      *colour = kQRDefaultColor;
    else
      *colour = SInt32(border.red) | SInt32(border.green) << 8 | SInt32(border.blue) << 16;
  }
}

// ---- Page header and footer.

void SetQuickReportBandText(QRArea& area, bool header, SInt16 part, const VString& text) {
  Doc(area).SetHeaderFooterText(header, part, text);
}

void GetQuickReportBandText(const QRArea& area, bool header, SInt16 part, VString& out) {
  Doc(area).GetHeaderFooterText(header, part, out);
}

void SetQuickReportBandPicture(QRArea& area, bool header, SInt32 alignment, Handle picture) {
  // A null handle and a handle whose block is gone both remove the picture from the band.
  if (picture == nullptr || *picture == nullptr) {
    Doc(area).SetHeaderFooterPicture(header, alignment, nullptr);
    return;
  }
  const SInt32 size = GetHandleSize(picture);
  // Wraps the bytes of the handle for the length of this call. Both the wrapper and the caller's
  // block may be gone afterwards, so the document has to take its own copy and must not keep this
  // pointer.
  VPictData data(*picture, size);
  Doc(area).SetHeaderFooterPicture(header, alignment, &data);
}

void GetQuickReportBandPicture(const QRArea& area, bool header, SInt32* alignment, Handle* out) {
  VPicture* picture = nullptr;
  Doc(area).GetHeaderFooterPicture(header, alignment, &picture);
  // Comes after the document call, so a caller interested only in the alignment can pass null for
  // out and still get it.
  if (out == nullptr) return;
  *out = nullptr;
  VImageData* image = picture != nullptr ? picture->GetImageData() : nullptr;
  // Without data no handle is made and *out stays null, so a caller disposes of a handle only when
  // it got one.
  if (image != nullptr && image->HasData()) *out = PictureHandleFromValue(*image, true);
}

void SetQuickReportBandHeight(QRArea& area, bool header, SInt16 value) {
  (header ? Doc(area).headerHeight : Doc(area).footerHeight) = value;
}

SInt16 GetQuickReportBandHeight(const QRArea& area, bool header) {
  return header ? Doc(area).headerHeight : Doc(area).footerHeight;
}

// ---- Output and computation.

void SetQuickReportOutput(QRArea& area, std::unique_ptr<CQR_Output> output) {
  // The output is replaced before the cross view updates its commands, so the view sees the new
  // one. A null output is accepted and leaves the document without any.
  Doc(area).SetOutput(std::move(output));
  if (area.HasDock())
    if (CQR_BuilderXView* cross = area.GetCrossView()) cross->UpdateCommands();
}

SInt32 GetQuickReportOutputKind(const QRArea& area) {
  const CQR_Output* output = Doc(area).output.get();
  return output != nullptr ? output->GetKind() : 0;
}

void GetQuickReportDocumentPath(const QRArea& area, VString& out) {
  out.Clear();
  // The const document still yields a non-const CQR_Output, as constness does not pass through its
  // pointer. With no output the path stays empty from the Clear above.
  if (CQR_Output* output = Doc(area).output.get()) output->GetDocumentPath(out);
}

void SetQuickReportTemplate(QRArea& area, const CUniString& text) {
  if (CQR_Output* output = Doc(area).output.get()) output->SetTemplate(text);
}

CUniString GetQuickReportTemplate(const QRArea& area) {
  CQR_Output* output = Doc(area).output.get();
  return output != nullptr ? output->GetTemplate() : CUniString();
}

void RunQuickReport(QRArea& area) { Doc(area).Compute(); }

// ---- Stored documents.

SInt32 LoadQuickReportFromHandle(QRArea& area, Handle handle) {
  // Answered before a stream is made, so the document is not touched.
  if (handle == nullptr) return -3;
  VHandleStream stream(&handle);
  return Doc(area).Load(stream);
}

SInt32 SaveQuickReportToHandle(QRArea& area, Handle handle) {
  if (handle == nullptr) return -3;
  // The stream gets the address of this function's copy of the handle. The caller reads the result
  // through its own copy, so the bytes have to end up in the same handle; a different one would
  // not reach the caller.
  VHandleStream stream(&handle);
  return Doc(area).Save(stream);
}

// ---- Editor window.

void SetQuickReportCallback(QRArea* area, const VString& name) {
  // A null area is a valid request here, unlike in the other operations: it selects the name kept
  // for the package.
  if (area != nullptr)
    area->SetCallbackMethodName(name);
  else
    SetReportCallbackMethodName(GetQuickReportPackage(), name);
}

void GetQuickReportSelection(const QRArea& area, SInt32* left, SInt32* top, SInt32* right,
                             SInt32* bottom) {
  *left = *top = *right = *bottom = -1;
  if (IsCross(area)) {
    const CQR_BuilderXView* cross = area.GetCrossView();
    if (cross == nullptr) return;
    // Cells are numbered row by row in a 3 by 3 table, so cell 7 is column 7 % 3 + 1 = 2 and row 7
    // / 3 + 1 = 3. The result is the rectangle around the selected cells. For left and top, -1
    // means "none yet" and must not take part in the minimum; for right and bottom it simply loses
    // to the first cell.
    for (SInt32 cell = 0; cell < 9; ++cell) {
      if (!cross->IsCellSelected(cell)) continue;
      const SInt32 column = cell % 3 + 1, row = cell / 3 + 1;
      *left = *left < 0 ? column : std::min(*left, column);
      *right = std::max(*right, column);
      *top = *top < 0 ? row : std::min(*top, row);
      *bottom = std::max(*bottom, row);
    }
    return;
  }
  CQR_BuilderListView* list = area.GetListView();
  if (list == nullptr) return;
  const CQR_BLVSelection& s = list->GetSelection();
  *left = s.firstColumn;
  *top = s.firstRow;
  *right = s.lastColumn;
  *bottom = s.lastRow;
}

void SetQuickReportSelection(QRArea& area, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
  if (IsCross(area)) {
    CQR_BuilderXView* cross = area.GetCrossView();
    if (cross == nullptr || left < 1 || left > 3 || top < 1 || top > 3) return;
    // The inverse of the numbering in GetQuickReportSelection: column 2, row 3 gives 1 + 3 * 2 =
    // 7. The right and bottom arguments play no part in a cross table.
    const SInt32 chosen = (left - 1) + 3 * (top - 1);
    // Cell (1, 1) selects the whole table; the last row's two right cells
    // go together; cell 0 is never changed.
    for (SInt32 cell = 1; cell < 9; ++cell) {
      // Each of the cells 1 to 8 is given a value, not just the chosen one, so the previous
      // selection is cleared in the same pass.
      bool on = cell == chosen;
      if (chosen == 0) on = true;
      if ((chosen == 7 || chosen == 8) && (cell == 7 || cell == 8)) on = true;
      if (CQR_BLVCell* c = cross->Cell(cell)) c->selected = on ? 1 : 0;
    }
    cross->Invalidate(1);
    RedrawQuickReport(area);
    return;
  }
  CQR_BuilderListView* list = area.GetListView();
  if (list == nullptr) return;
  CQR_BLVColumnArray& grid = list->GetGrid();
  // Must come before the checks below, which compare with the grid's column and row counts.
  list->SyncGrid();
  // The lower limit is -1, not 0. As right and bottom may not lie before left and top, they need
  // no lower limit of their own. A refused rectangle leaves the old selection in place.
  if (left < -1 || top < -1 || right < left || bottom < top || right >= grid.GetColumnCount() ||
      bottom >= grid.GetRowCount())
    return;
  CQR_BLVSelection& s = list->GetSelection();
  s.firstColumn = left;
  s.firstRow = top;
  s.lastColumn = right;
  s.lastRow = bottom;
  // Done once all four edges are stored, since it carries the whole rectangle over to the cells.
  s.ApplyToCells(grid);
  list->Invalidate(1);
  RedrawQuickReport(area);
}

SInt32 GetQuickReportOption(const QRArea& area, SInt32 option) {
  switch (option) {
    case kQROptionShowPrintDialog: return Doc(area).showPrintDialog;
    case kQROptionRulerUnit: return Doc(area).rulerUnit;
    default: return -1;
  }
}

void SetQuickReportOption(QRArea& area, SInt32 option, SInt32 value) {
  CQR_Document& document = Doc(area);
  if (option == kQROptionShowPrintDialog) {
    document.showPrintDialog = value != 0 ? 1 : 0;
  } else if (option == kQROptionRulerUnit && value >= 0 && value <= 2) {
    // Compared before the store, because afterwards the two would be equal and the area would not
    // redraw.
    const bool changed = document.rulerUnit != value;
    document.rulerUnit = SInt16(value);
    if (changed) RedrawQuickReport(area);
  }
}

void EndQuickReportCellEditing(QRArea& area) {
  if (CQR_BuilderView* view = area.GetCurrentView()) view->EndCellEditing();
}

SInt32 GetQuickReportDropPosition(QRArea& area) {
  CQR_BuilderView* view = area.GetCurrentView();
  // Position 0 is also the answer when there is no current view.
  return view != nullptr ? view->GetDropPosition() : 0;
}

void RedrawQuickReport(QRArea& area) {
  // The dock check lives here, so other operations can ask for a redraw of an offscreen area
  // without testing for it.
  if (area.HasDock()) area.Invalidate(1);
}

}  // namespace quickreport
