/*
 * Drawing asks the model for a cell's text, colours and titles on every call, so the view keeps no
 * copy of the log. Row presses go through SelectRange to SelectionChanged, which stores the row in
 * the model. Title presses either resize a column or go to the model, whose columns
 * TakeModelColumns then copies back into the sheet.
 */
#include "backup/dialogs/ui/LogReaderListView.h"

#include <algorithm>

#include "framework/core/VUniString.h"
#include "framework/ui/controls/cells/VCellRange.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"

namespace {

// The look's header box, for the column and the row titles.
constexpr SInt32 kTitleBox = 44;

// The bytes are read as Mac Roman, and c_str() ends the text at its first zero byte.
VStr<255> CellString(const std::string& text) {
  VStr<255> out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

}  // namespace

LogReaderListView::LogReaderListView(VView* parent, const VRect* rect)
    : VCellView(parent, true, true, false, false, 0, 0, true, true, false, rect) {
  SetSelectionShown(false);
  SetCurrentCellFrameShown(false);
  SetOptimalWidthOnDoubleClick(false);
  // The model's width is the sheet's default: a double click on a border
  // brings a column back to it.
  SetColumnWidth(SInt16(kLogColumnDefaultWidth), 0, false);
  TakeModelColumns();
}

LogReaderListView::~LogReaderListView() = default;

SInt16 LogReaderListView::Open(const FSRef& log) {
  const SInt16 status = model_.Open(log);
  // The selection and current cell refer to rows of the previous log, so they are cleared before
  // the row count changes. A nonzero status does not stop this: the list takes whatever rows the
  // model reports.
  fSelection.RemoveAll(true);
  StoreCurrentCell(0, 0);
  SetRowCount(model_.RowCount(), true);
  Invalidate(kInvalPending);
  return status;
}

void LogReaderListView::DrawBodyCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32 column,
                                     SInt32 row, SInt32 left, SInt32 top, SInt32 width,
                                     SInt32 height, bool, SInt16, bool) {
  const LogReaderCellStyle style = model_.CellStyle(row);
  painter->SetBackColor(style.backColor);
  painter->SetTextColor(style.textColor);
  painter->EraseRectCoords(left, top, width, height);
  // With width 100 and insets 4 and 6 the text gets 90, starting at left + 4. A column no wider
  // than its insets is erased but draws no text.
  const SInt32 inner = width - style.insetLeft - style.insetRight;
  if (inner > 0)
    painter->DrawThemeTextInBox(CellString(model_.CellText(row, column)), 0, 1,
                                left + style.insetLeft, top, inner, height, true);
}

void LogReaderListView::DrawColumnHeaderCell(VPainter* painter, VRegion*, VCellScrolledView*,
                                             SInt32 column, SInt32 left, SInt32 top, SInt32 width,
                                             SInt32 height, SInt16, bool) {
  const VStr<255> title = CellString(model_.ColumnTitle(column));
  painter->DrawBox(kTitleBox, 0, left, top, width, height, &title, 0);
}

void LogReaderListView::DrawRowHeaderCell(VPainter* painter, VRegion*, VCellScrolledView*,
                                          SInt32 row, SInt32 left, SInt32 top, SInt32 width,
                                          SInt32 height, SInt16, bool) {
  const VStr<255> title = CellString(model_.RowTitle(row));
  painter->DrawBox(kTitleBox, 0, left, top, width, height, &title, 0);
}

void LogReaderListView::SelectRange(const VCellRange& range, SInt16 mode, SInt32 column, SInt32 row,
                                    bool redraw) {
  // The base call comes first because SelectionChanged reads the selection it leaves behind.
  VCellView::SelectRange(range, mode, column, row, redraw);
  SelectionChanged(redraw);
}

void LogReaderListView::SelectRanges(VCellRangeList* ranges, SInt16 mode, SInt32 column, SInt32 row,
                                     bool redraw) {
  VCellView::SelectRanges(ranges, mode, column, row, redraw);
  SelectionChanged(redraw);
}

void LogReaderListView::ClickBody(VCellScrolledView*, SInt32 column, SInt32 row, VClic* click) {
  if ((click && click->released) || row < 1 || row > model_.RowCount()) return;
  // The max keeps the range valid, column 1 to 1, when the sheet has no columns.
  SelectRange(VCellRange(1, row, std::max<SInt32>(1, GetColumnCount()), row), 0, column, row, true);
}

void LogReaderListView::ClickColumnHeader(VCellScrolledView* strip, SInt32 column, SInt32,
                                          VClic* click) {
  // The press acts; the release of the same click must not ask again.
  if (click && click->released) return;
  SInt32 resized = 0;
  SInt16 width = 0;
  // Borders are tested before titles, or a press meant to resize would also open the menu.
  if (TrackColumnResize(strip, click, &resized, &width)) {
    SetColumnWidth(width == -1 ? fDefaultWidth : width, resized, true);
    // The width is read back from the sheet, so the model gets the one in effect, including after
    // -1 chose the default.
    model_.ClickColumnBorder(resized, GetColumnWidth(resized, false));
    return;
  }
  if (column < 1 || column > model_.ColumnCount()) return;
  // Row 0 stands for the title row.
  model_.ClickCell(0, column);
  TakeModelColumns();
  Invalidate(kInvalPending);
}

void LogReaderListView::SelectionChanged(bool redraw) {
  // The list selects whole rows: the first range's first row is the row.
  const auto* first = static_cast<const VCellRange*>(fSelection.GetFirst());
  // Selecting rows 4 to 6 stores 4; an empty selection stores 0.
  model_.SelectRow(first != nullptr && !first->IsEmpty() ? first->GetFirstRow() : 0);
  if (redraw) Invalidate(kInvalPending);
}

void LogReaderListView::TakeModelColumns() {
  BeginChanges();
  SetColumnCount(model_.ColumnCount(), true);
  // The clamp comes before the narrowing cast: 40000 would wrap to -25536 in an SInt16, but
  // becomes 32000 here.
  for (SInt32 c = 1; c <= model_.ColumnCount(); ++c)
    SetColumnWidth(SInt16(std::clamp<SInt32>(model_.ColumnWidth(c), 0, 32000)), c, false);
  EndChanges();
  UpdateColumnLayout(false);
}
