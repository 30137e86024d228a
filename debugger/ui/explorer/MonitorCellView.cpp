// The process monitor's cell view and the drawing of its main rows.
#include "debugger/ui/explorer/MonitorCellView.h"

#include <algorithm>

#include "debugger/ui/explorer/ProcessCommands.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIcon.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/cells/VCellRange.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VPainter.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace explorer {
namespace {

// Shows the monitor's rows as a three-column sheet and passes clicks back to them. MonitorRows
// holds the heights, the open state and the selection; after a click or a selection that it
// accepts, UpdateRows copies all of that into the sheet again. Drawing goes from DrawBodyCell to
// DrawCell, which reads the process through reader_, works out its look and hands it to
// DrawProcessRow. Clicks go from ClickBody to ClickCell or ClickReleased, depending on whether the
// button is already up.
constexpr SInt32 kColumnCount = 3;
// Where an icon that is missing from the resources would have been.
constexpr SInt32 kMissingIconWidth = 16;

VStr<255> RowString(const std::string& text) {
  VStr<255> out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

std::string RowText(const VString& text) {
  char bytes[256] = {};
  text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

// Draws the icon with its top left at (h, v); answers its width.
SInt32 DrawIconAt(VPainter* p, VIcon* icon, SInt32 h, SInt32 v) {
  if (!icon || icon->GetWidth() <= 0) return kMissingIconWidth;
  icon->SetPosition(h, v);
  p->DrawColorIcon(icon, VPainter::kIconNormal);
  return icon->GetWidth();
}

}  // namespace

// Process numbers start at 1. Any number outside the table returns before the table is asked about
// it, leaving the default info with inTable false.
MonitorProcessInfo ReadMonitorProcess(SInt16 n) {
  MonitorProcessInfo info;
  info.inTable = n >= 1 && n <= shell::GetProcessCount();
  if (!info.inTable) return info;
  const SInt16 state = shell::GetProcessState(n);
  info.ended = state == shell::kProcessEnded || state == shell::kProcessNoSuch;
  if (const shell::taskuser* context = shell::GetProcessContext(n)) {
    // The name is a Pascal string with its length in byte 0; the length is capped at 31, so a
    // larger count still copies only 31 bytes.
    const UInt8 length = std::min<UInt8>(context->name[0], 31);
    info.name.assign(reinterpret_cast<const char*>(context->name + 1), length);
  }
  SInt32 leaveAlone = -1;
  info.cpuTicks = std::max<SInt32>(shell::GetProcessCPUTicks(n, &leaveAlone), 0);
  return info;
}

// Items are placed from left to right, each from the width of the one before. With left 0 and
// icons 16 pixels wide, the triangle is at 4, the state icon at 4 + 16 + 4 = 24 and the title at
// 24 + 16 + 2 = 42, just inside the highlight that starts at 40.
void DrawProcessRow(VPainter* p, const ProcessRowLook& look, SInt32 left, SInt32 top, SInt32 right,
                    SInt32 height, bool selected, VIcon* triangle, VIcon* stateIcon) {
  const SInt32 width = std::max<SInt32>(right - left, 0);
  p->SetSystemFont(kMonitorRowFont);
  p->SetBackColor(0);
  p->EraseRectCoords(left, top, width, height);
  p->SetTextColor(10);
  if (!selected) {
    p->SetFillColor(kMonitorRowFill);
    p->FillRectCoords(left, top, width, height);
  } else {
    p->SetBackColor(kMonitorRowFill);
    p->EraseRectCoords(left, top, width, height);
    // The painter's highlight swaps only white with the highlight colour,
    // and the row is colour 19 by now: painted in the highlight colour
    // itself, the selection shows.
    const SInt32 from = left + kMonitorHighlightInset;
    // A row no wider than the inset gets no highlight, which avoids a negative width.
    if (right > from) {
      RGBColor highlight{};
      LMGetHiliteRGB(&highlight);
      // The system colour has 16 bits per component and the painter takes 8, so the high byte is
      // used: 0xFFFF becomes 0xFF.
      p->SetFillColorBytes(UInt8(highlight.red >> 8), UInt8(highlight.green >> 8),
                           UInt8(highlight.blue >> 8));
      p->FillRectCoords(from, top, right - from, height);
    }
    p->SetBackColor(0);
  }
  const SInt32 triangleLeft = left + 4;
  const SInt32 stateLeft = triangleLeft + DrawIconAt(p, triangle, triangleLeft, top + 4) + 4;
  const SInt32 titleLeft = stateLeft + DrawIconAt(p, stateIcon, stateLeft, top + 1) + 2;

  const double baseline = double(top + p->GetFontAscent() + 4);
  p->SetBold(true);
  p->SetItalic(look.italic);
  p->SetTextPosition(double(titleLeft), baseline);
  p->DrawString(RowString(look.title));
  p->SetBold(false);
  // Bold is switched off before the text is measured, and italic stays as the title had it: the
  // width must be that of the style drawn, or the right edge would be off.
  const VStr<255> rightText = RowString(look.rightText);
  p->SetTextPosition(double(right) - double(p->GetStringWidth(rightText)), baseline);
  p->DrawString(rightText);
  p->SetItalic(false);
}

TRCellView::TRCellView(VView* parent, MonitorRows* rows, SInt32 traceWidth, const VRect* rect)
    : VCellView(parent, false, false, false, false, kColumnCount, 0, false, false, false, rect),
      rows_(rows),
      traceWidth_(std::clamp<SInt32>(traceWidth, 0, 32000)),
      reader_(&ReadMonitorProcess) {
  // The rows draw their own selection.
  SetSelectionShown(false);
  SetCurrentCellFrameShown(false);
  SetColumnsResizable(false);
  SetRowsResizable(false);
  BeginChanges();
  SetColumnWidth(1, 1, false);
  SetColumnWidth(SInt16(traceWidth_), 2, false);
  SetColumnWidth(kMonitorLedWidth, 3, false);
  EndChanges();
  UpdateColumnLayout(false);
  UpdateRows(false);
}

TRCellView::~TRCellView() = default;

// The order matters: the count comes first so that the rows exist when their heights are set, and
// the selection comes last because TakeSelection checks it against the new count. Without rows the
// sheet becomes empty.
void TRCellView::UpdateRows(bool redraw) {
  const SInt32 count = rows_ ? rows_->RowCount() : 0;
  BeginChanges();
  SetRowCount(count, false);
  for (SInt32 r = 1; r <= count; ++r) SetRowHeight(rows_->RowHeight(SInt16(r)), r, false);
  EndChanges();
  UpdateRowLayout(false);
  TakeSelection(false);
  if (redraw) Invalidate(kInvalPending);
}

void TRCellView::SetTraceWidth(SInt32 width, bool redraw) {
  // Clamped before the comparison, so -5 on a column already 0 wide changes nothing.
  width = std::clamp<SInt32>(width, 0, 32000);
  if (width == traceWidth_) return;
  traceWidth_ = width;
  SetColumnWidth(SInt16(width), 2, redraw);
}

bool TRCellView::SelectProcessRow(SInt16 k, bool redraw) {
  // A refused process returns here, before the sheet is touched, so the old selection stays in
  // both.
  if (!rows_ || !rows_->SelectProcessRow(k)) return false;
  UpdateRows(redraw);
  return true;
}

void TRCellView::SetProcessReader(ProcessReader reader) {
  reader_ = reader ? reader : &ReadMonitorProcess;
}

// No selected row, or one past the sheet's end, clears both the ranges and the current cell.
// Otherwise the range covers all three columns of the row, with column 1 as the current cell.
void TRCellView::TakeSelection(bool redraw) {
  const SInt32 row = rows_ ? rows_->SelectedRow() : 0;
  if (row < 1 || row > GetRowCount()) {
    fSelection.RemoveAll(true);
    StoreCurrentCell(0, 0);
    return;
  }
  SelectRange(VCellRange(1, row, kColumnCount, row), 0, 1, row, redraw);
}

// Keeps one icon at a time. The returned pointer is valid only until a call with another id
// replaces the icon, so it should be used at once, as DrawCell does.
VIcon* TRCellView::StateIcon(SInt16 id) {
  if (!stateIcon_ || stateIconId_ != id) {
    stateIcon_ = std::make_unique<VIcon>(nullptr, Framework().resFile, id);
    stateIconId_ = id;
  }
  return stateIcon_.get();
}

bool TRCellView::ClickReleased(const MonitorRowClick& click) {
  if (!rows_ || !rows_->ClickReleased(click)) return false;
  UpdateRows(true);
  return true;
}

bool TRCellView::ClickCell(const MonitorRowClick& click) {
  if (!rows_ || !rows_->Click(click)) return false;
  UpdateRows(true);
  return true;
}

void TRCellView::DrawCell(VPainter* p, SInt32 column, SInt32 row, SInt32 left, SInt32 top,
                          SInt32 width, SInt32 height) {
  const MonitorRowFollower* follower = rows_ ? rows_->Follower(SInt16(row)) : nullptr;
  if (!follower) return;
  if (!follower->mainRow) {
    if (column == 1) {
      p->SetBackColor(0);
      p->EraseRectCoords(left, top, width, height);
    }
    return;
  }
  // Column 1 has already painted across the whole main row, so the other columns must leave it
  // alone.
  if (column != 1) return;
  // processIndex counts from 0 and process numbers from 1: index 0 is process 1.
  const SInt16 number = SInt16(follower->processIndex + 1);
  const MonitorProcessInfo info = reader_(number);
  if (!info.inTable) return;
  std::string label;
  if (info.ended) {
    VStr<255> text;
    if (VResourceFile* app = Framework().resFile)
      text.LoadIndString(app, kEndedProcessTexts, kEndedProcessTextItem, nullptr);
    label = RowText(text);
  } else {
    VStr<255> text;
    SInt16 colour = 0;
    GetProcessStateLabel(text, follower->state, number, &colour, true);
    label = RowText(text);
  }
  const ProcessRowLook look =
      LookOfProcessRow(*follower, number, info.name, info.ended, info.cpuTicks, label);
  // Both triangles are loaded together at the first main row drawn, so testing one is enough.
  if (!openTriangle_) {
    openTriangle_ = std::make_unique<VIcon>(nullptr, Framework().resFile, kOpenTriangleIcon);
    closedTriangle_ = std::make_unique<VIcon>(nullptr, Framework().resFile, kClosedTriangleIcon);
  }
  VIcon* triangle = follower->expanded ? openTriangle_.get() : closedTriangle_.get();
  // The row ends after all three columns, not at the cell's own width: with a trace width of 154
  // that is 1 + 154 + 45 = 200 pixels from left.
  const SInt32 right =
      left + GetColumnWidth(1, true) + GetColumnWidth(2, true) + GetColumnWidth(3, true);
  DrawProcessRow(p, look, left, top, right, height, follower->selected, triangle,
                 StateIcon(look.stateIcon));
}

void TRCellView::DrawBodyCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32 column,
                              SInt32 row, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                              bool, SInt16, bool) {
  DrawCell(painter, column, row, left, top, width, height);
}

void TRCellView::ClickBody(VCellScrolledView*, SInt32 column, SInt32 row, VClic* click) {
  // Clicks outside the sheet's rows are dropped here; the clamps below then keep the row and the
  // offset within their 16-bit fields.
  if (!click || row < 1 || row > GetRowCount() || column < 1) return;
  MonitorRowClick rowClick;
  rowClick.row = SInt16(std::min<SInt32>(row, 32767));
  const SInt32 within = click->GetX() - GetColumnPosition(column, true);
  rowClick.h = SInt16(std::clamp<SInt32>(within, 0, 32767));
  rowClick.doubleClick = click->IsDoubleClick();
  rowClick.optionKey = click->optionKey;
  if (click->released)
    ClickReleased(rowClick);
  else
    ClickCell(rowClick);
}

}  // namespace explorer
