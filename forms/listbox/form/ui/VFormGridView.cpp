/*
 * Draws a displayed form's list box, does the work its clicks leave for idle time and passes edit
 * commands to the open cell editor. What concerns the form, such as the active window, the current
 * object and the running of events, is asked of the owner. A click leaves pending bits and its
 * position in the event recorder; IdleTree later turns them into a cell edit, a sort or a redraw.
 * Events run methods that may close the form and destroy the view, so a weak pointer to fLife is
 * tested before members are used again.
 */
#include "forms/listbox/form/ui/VFormGridView.h"

#include <memory>

#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/form/ui/FormGridViewSupport.h"
#include "forms/listbox/form/ui/VFormGridViewOwner.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "forms/listbox/ui/VGridTextEditor.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VValue.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VScrap.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Events.h"

namespace {

// The painter's solid pattern.
constexpr SInt32 kSolidPattern = 5;
// Look colours of selected cells while the list box is current in the
// active window (before and from system 10.3 on), of selected cells
// otherwise, and of texts without a colour of their own.
constexpr SInt32 kCurrentSelectedBack = 30;
constexpr SInt32 kCurrentSelectedBack103 = 62;
constexpr SInt32 kCurrentSelectedText = 28;
constexpr SInt32 kCurrentSelectedText103 = 61;
constexpr SInt32 kOtherSelectedBack = 60;
constexpr SInt32 kActiveText = 63;
constexpr SInt32 kInactiveText = 64;
// The version is written one decimal digit per hexadecimal digit, 0x1030 for 10.3.0, so versions
// can be compared as plain numbers.
constexpr SInt32 kSystem103 = 0x1030;
constexpr SInt32 kWhite = 0xFFFFFF;
// The header's drawing state while its list box is inactive.
constexpr UInt8 kHeaderInactive = 3;

// The owner of a view made without one: every answer "no form".
VFormGridViewOwner& NoFormOwner() {
  // One instance serves all views made without an owner. It lets the rest of the code call
  // fFormOwner without testing for null.
  static VFormGridViewOwner owner;
  return owner;
}

bool IsLateSystem() { return VSystem::GetSystemVersion() >= kSystem103; }

}  // namespace

namespace formgrid {

// Null for a missing pane and also when the top frame is no scrolled cell view; a caller needs
// another way to redraw the header then.
VCellScrolledView* HeaderStripOf(const VSplittedPane* pane) {
  return pane ? dynamic_cast<VCellScrolledView*>(pane->GetSideFrame(VViewSplitter::kTopFrame))
              : nullptr;
}

VGridControl* ColumnControlOf(const VGridColumn* column) {
  VGridControlView* view = column ? column->GetControl() : nullptr;
  return view ? view->GetControl() : nullptr;
}

// Changes the state without asking for a redraw, and does nothing for a column that has no control
// or whose control has no command.
void EnableColumnControl(VGridColumn* column, bool enabled) {
  VGridControlView* view = column ? column->GetControl() : nullptr;
  if (view && view->GetCommand()) view->GetCommand()->SetEnabled(enabled, kInvalNone);
}

}  // namespace formgrid

using formgrid::EnableColumnControl;
using formgrid::HeaderStripOf;

VFormGridView::VFormGridView(VView* parent, VFormGridViewOwner* owner, const VRect* rect)
    : VGridView(parent, owner, rect), fFormOwner(owner ? owner : &NoFormOwner()) {
  // The array of pressed headers that DrawColumnHeaderCell reads and RunSortOnRelease resets.
  MakeHeaderPressed();
}

VFormGridView::~VFormGridView() = default;

// ---- Frame slots.

void VFormGridView::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VGridView::ResizeTo(width, height, redraw);
}

void VFormGridView::BecomeTarget() { VFrame::BecomeTarget(); }

// Empty on purpose of behaviour: mouse movement over the list box triggers nothing from this view,
// nor the base class's handling.
void VFormGridView::MouseEnter() {}

void VFormGridView::MouseWithin() {}

void VFormGridView::MouseLeave() {}

bool VFormGridView::IsRuntimeView() const { return true; }

void VFormGridView::GetVisibleRect(VRect& out) { fFormOwner->GetGridVisibleRect(out); }

void VFormGridView::RequestMenuRefresh() { fFormOwner->RefreshGridMenus(); }

void VFormGridView::RaiseColumnEvent(SInt32 column, SInt32 code) {
  PointerRecord pointer{};
  // The owner gets the address of a local record, good only for the duration of the call, or null
  // when the column has no array to point to.
  const bool withPointer = GetColumnArrayPointer(column, &pointer);
  fFormOwner->RaiseGridEvent(code, column, withPointer ? &pointer : nullptr);
}

void VFormGridView::GetMovedColumn(SInt32* from, SInt32* to) const {
  if (from) *from = fMovedColumnFrom;
  if (to) *to = fMovedColumnTo;
}

void VFormGridView::GetMovedRow(SInt32* from, SInt32* to) const {
  if (from) *from = fMovedRowFrom;
  if (to) *to = fMovedRowTo;
}

// ---- Drawing.

bool VFormGridView::IsRowSelectedInVariable(SInt32 row) const {
  // The Boolean array is the source of the selection, so a method that writes to it changes what
  // is drawn. Without an array, for a row below 1 or for data of another kind, no row is selected.
  VGridVarData* selection = GetSelectionArray();
  if (!selection || row < 1 || selection->GetValueKind() != kValueKindBoolean) return false;
  // The value is handed over to the caller, and the unique_ptr releases it on each way out.
  std::unique_ptr<VValue> value(selection->GetValue(row));
  return value && value->GetValueKind() == kValueKindBoolean && value->GetBoolean();
}

void VFormGridView::DrawBodyCell(VPainter* painter, VRegion*, VCellScrolledView*, SInt32 column,
                                 SInt32 row, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                                 bool, SInt16, bool) {
  if (!painter) return;
  painter->SetLinePattern(kSolidPattern);
  if (IsEditing() && IsEditCell(column, row)) {
    // The editor draws the content; only the cell's grid lines are left.
    DrawCellLines(painter, left, top, width, height, GetHorizontalLines(),
                  GetVerticalLines() && column != GetLastVisibleColumn());
    return;
  }
  VGridColumn* record = GetGridColumn(column);
  if (!record) return;
  // No row shows selected while a cell is current.
  const bool selected =
      row <= GetRowCount() && !GetEditCell(nullptr, nullptr) && IsRowSelectedInVariable(row);
  // A row number past the count is drawn unselected; the test on the count comes first, so the
  // array is not asked for an element it does not hold.
  record->DrawCell(this, painter, column, row, left, top, width, height, selected);
}

void VFormGridView::DrawColumnHeaderCell(VPainter* painter, VRegion*, VCellScrolledView*,
                                         SInt32 column, SInt32 left, SInt32 top, SInt32 width,
                                         SInt32 height, SInt16, bool) {
  if (!painter) return;
  painter->SetLinePattern(kSolidPattern);
  VGridHeader* header = GetGridHeader(column);
  if (!header) return;
  VArrayBoolean* pressed = GetHeaderPressed();
  // The array can be shorter than the number of columns, so its count is checked before the
  // element is read.
  const bool isPressed = pressed && column <= pressed->GetCount() && pressed->GetBoolean(column);
  header->Draw(this, painter, column, left, top, width, height, isPressed, true,
               header->GetDrawState() != kHeaderInactive);
}

void VFormGridView::DrawBodyForeground(VPainter* painter, VRegion*, VCellScrolledView* pane, SInt32,
                                       SInt32, SInt32, SInt32, SInt16, bool) {
  // Marks a drop only at an existing row: for 40 rows, row 0 and row 41 draw nothing.
  if (!painter || fDropRow < 1 || fDropRow > GetRowCount()) return;
  if (fDropFeedback != kGridDropFrame && fDropFeedback != kGridDropInsertionBar) return;
  SInt32 scrollH = 0, scrollV = 0;
  if (pane) pane->GetScrollOffsets(&scrollH, &scrollV);
  // The mark starts at the horizontal scroll offset and is as wide as the pane, so it spans the
  // visible part however far the columns are scrolled.
  const SInt32 width = pane ? pane->GetWidth() : GetWidth();
  const SInt32 top = GetRowPosition(fDropRow, false);
  const PainterColor savedLine = painter->GetLineColor();
  const PainterColor savedFill = painter->GetFillColor();
  if (fDropFeedback == kGridDropFrame) {
    // The grid line belongs to the row's height and is left out of the frame: a row of 20 with
    // horizontal lines gets a frame of 19.
    const SInt32 height = GetRowHeight(fDropRow, false) - (GetHorizontalLines() ? 1 : 0);
    painter->SetLineColorRGB(0, 0, 128);
    painter->FrameRectCoords(scrollH, top, width, height);
  } else {
    painter->SetFillColorBytes(0, 0, 128);
    // The bar lies along the row's upper edge, two units high.
    painter->FillRectCoords(scrollH, top, width, 2);
  }
  // The painter is shared with the drawing that follows, so both colours are put back.
  painter->SetLineColorValue(savedLine);
  painter->SetFillColorRGB(savedFill);
}

SInt32 VFormGridView::GetCellBackColor(VPainter* painter, bool selected, SInt32 rgb) {
  // A negative colour means none was set. An unselected cell then gets white, and no painter is
  // needed to answer.
  if (!selected) return rgb < 0 ? kWhite : rgb;
  if (!painter) return 0;
  if (fFormOwner->IsGridCurrentObject() && fFormOwner->IsGridWindowActive())
    return painter->GetLookColor(IsLateSystem() ? kCurrentSelectedBack103 : kCurrentSelectedBack);
  return painter->GetLookColor(kOtherSelectedBack);
}

SInt32 VFormGridView::GetCellTextColor(VPainter* painter, bool selected, SInt32 rgb) {
  const bool active = fFormOwner->IsGridWindowActive();
  if (selected && active && fFormOwner->IsGridCurrentObject())
    return painter ? painter->GetLookColor(IsLateSystem() ? kCurrentSelectedText103
                                                          : kCurrentSelectedText)
                   : 0;
  // Reached by selected cells too when the list box is not current or the window is inactive: the
  // background changes then, but the text keeps its own colour.
  if (rgb >= 0) return rgb;
  return painter ? painter->GetLookColor(active ? kActiveText : kInactiveText) : 0;
}

// ---- Idle work.

void VFormGridView::IdleTree(bool eventPending) {
  // The children get their tick; the grid view's own passes none on.
  VView::IdleTree(eventPending);
  // Taken before the first step that can run a method. The pending bits are read afresh for each
  // step because the one before may have changed them.
  const std::weak_ptr<int> life = fLife;
  if ((GetPendingActions() & kGridPendingCellEdit) != 0) RunDelayedCellEdit();
  if (life.expired()) return;
  if ((GetPendingActions() & kGridPendingSortOnRelease) != 0) RunSortOnRelease();
  if (life.expired()) return;
  if ((GetPendingActions() & kGridPendingFullRedraw) != 0) {
    Invalidate(kInvalNow);
    // Clears every bit, not just the redraw's.
    SetPendingActions(0);
  }
}

void VFormGridView::RunDelayedCellEdit() {
  VGridEventRecorder* recorder = GetEventRecorder();
  if (!recorder->IsClickSettled()) {
    if (Button()) {
      // The delay starts again while the button is held.
      recorder->RecordClick(recorder->GetColumn(), recorder->GetRow(), recorder->GetPane(),
                            TickCount());
    } else if (TickCount() - recorder->GetTick() > GetDblTime()) {
      // The button is up and the double-click time has passed without the click settling, so the
      // edit is given up. Until then the bit stays and the next idle call looks again.
      SetPendingActions(GetPendingActions() & ~kGridPendingCellEdit);
    }
    return;
  }
  // All bits are cleared before the event runs, so an idle call made from its method cannot start
  // the same edit again.
  SetPendingActions(0);
  const SInt32 column = recorder->GetColumn();
  const SInt32 row = recorder->GetRow();
  VGridColumn* record = GetGridColumn(column);
  if (!record || !record->GetData()) return;
  const SInt16 kind = record->GetData()->GetValueKind();
  // Booleans, pictures, columns with a required list and number display 2 do not open an editor
  // from a delayed click.
  if (kind == kValueKindBoolean || kind == kValueKindPicture || record->HasRequiredList() ||
      record->GetNumberDisplay() == 2)
    return;
  const std::weak_ptr<int> life = fLife;
  fFormOwner->RaiseGridEvent(kGridEventBeforeDelayedEdit, column, nullptr);
  // A method of event 41 may have closed the form or changed the rows.
  if (life.expired() || !IsValidColumn(column) || !IsValidRow(row)) return;
  VSplittedPane* pane = GetCurrentPane();
  // The cell is brought into view before the editor is opened on it.
  ScrollToColumn(pane, column, true);
  ScrollToRow(pane, row, false, true);
  StartCellEditWithEvent(column, row);
}

void VFormGridView::RunSortOnRelease() {
  // While the button is held the bit stays set, and the next idle call asks again.
  if (Button()) return;
  const SInt32 column = GetEventRecorder()->GetColumn();
  SetPendingActions(GetPendingActions() & ~kGridPendingSortOnRelease);
  if (!IsValidColumn(column)) return;
  VCellScrolledView* body = GetBodyView(GetCurrentPane());
  SInt32 scrollH = 0, scrollV = 0;
  if (body) body->GetScrollOffsets(&scrollH, &scrollV);
  // Brings the column's position into the view's coordinates. A column at 150 and 80 wide,
  // scrolled by 40, is hit from 110 up to but not including 190.
  const SInt32 left = GetColumnPosition(column, false) - scrollH;
  const SInt32 width = GetColumnWidth(column, false);
  SInt32 h = 0, v = 0;
  GetMouse(&h, &v);
  const bool inHeader = h >= left && h < left + width && v >= 0 && v < GetHeaderHeight(false);
  // The header is released before any method runs: one may close the form.
  if (VArrayBoolean* pressed = GetHeaderPressed())
    if (column <= pressed->GetCount()) pressed->FromBoolean(false, column);
  if (VCellScrolledView* strip = HeaderStripOf(GetCurrentPane()))
    strip->InvalidateRect(left, 0, width, GetHeaderHeight(false), kInvalPending);
  else
    Invalidate(kInvalPending);
  // Letting go outside the header cancels the sort; the header has already been drawn as released.
  if (!inHeader) return;
  const std::weak_ptr<int> life = fLife;
  if (IsEditing()) {
    // The edit ends with its value kept, its events run, before the sort.
    EndCellEdit(GetEditColumn(), true);
    if (life.expired()) return;
    // Takes the keyboard back to the list box once the cell's editor is gone.
    BecomeTarget();
  }
  SortFromHeader(column, -1);
  PointerRecord pointer{};
  const bool withPointer = GetHeaderVariablePointer(column, &pointer);
  // Raised after the sort, so the method finds the arrays in their new order. Nothing of the view
  // is used after this call, which is why no further test of its life follows.
  fFormOwner->RaiseGridEvent(kGridEventHeaderSorted, column, withPointer ? &pointer : nullptr);
}

// ---- Edit commands.

void VFormGridView::CutText() {
  // With no cell being edited this does nothing; the three commands below keep the same rule.
  if (IsEditing()) GetActiveEditor()->CutText();
}

void VFormGridView::CopyText() {
  if (IsEditing()) GetActiveEditor()->CopyText();
}

void VFormGridView::PasteText() {
  if (IsEditing()) GetActiveEditor()->PasteText();
}

void VFormGridView::ClearText() {
  if (IsEditing()) GetActiveEditor()->ClearText();
}

void VFormGridView::SelectAll() {
  if (IsEditing()) {
    GetActiveEditor()->SelectAll();
    return;
  }
  // Outside an edit the command means all rows, and only in selection mode 3 with at least one
  // row.
  if (GetSelectionMode() != 3 || GetRowCount() < 1) return;
  bool changed = false;
  SelectRows(1, GetRowCount(), 1, &changed, false);
  // When every row was selected already, neither a redraw nor an event follows.
  if (!changed) return;
  if (GetSelectionArray()) GetSelectionArray()->Refresh();
  Invalidate(kInvalPending);
  fFormOwner->RaiseGridEvent(kGridEventSelectionChanged, 0, nullptr);
}

void VFormGridView::GetEditCommandState(EditCommandState* state) {
  if (!state) return;
  state->selectAll = 1;
  // With no edit open the other fields keep what the caller put in them.
  if (!IsEditing()) return;
  VGridTextEditor* text = GetActiveEditor()->GetTextEditor();
  if (!text) return;
  SInt32 start = 0, end = 0;
  text->GetSelection(&start, &end);
  // Both need a range: a selection from 2 to 5 allows them, a bare caret at 4 does not.
  state->cut = state->copy = start < end ? 1 : 0;
  VScrap* clip = Framework().clipScrap;
  state->paste = clip && clip->HasFlavor('TEXT') ? 1 : 0;
  state->clear = 1;
}

VFrameTextEdit* VFormGridView::GetActiveTextEditor() const {
  return IsEditing() ? GetActiveEditor()->GetTextEditor() : nullptr;
}

bool VFormGridView::CommitCellEdit() {
  if (!IsEditing()) return false;
  // Read before the commit, so the event names the column that was edited.
  const SInt32 column = GetEditColumn();
  if (CommitCellEditor()) RaiseColumnEvent(column, kGridEventValueChanged);
  // True says that a cell was being edited, not that its value changed; only a change raises the
  // event.
  return true;
}

// ---- Focus.

void VFormGridView::SetActiveState(bool active, bool force) {
  // Going inactive is ignored unless forced, while going active is carried out in either case.
  if (!active && !force) return;
  if (VSplittedPane* pane = GetCurrentPane()) {
    if (VScrollBar* bar = pane->GetHorizontalBar()) bar->SetActive(active);
    if (VScrollBar* bar = pane->GetVerticalBar()) bar->SetActive(active);
  }
  for (SInt32 c = 1; c <= GetColumnCount(); ++c) {
    VGridColumn* record = GetGridColumn(c);
    if (!record) continue;
    // Both conditions count: activating the list box must not enable the control of a column that
    // takes no entry.
    EnableColumnControl(record, active && record->IsEnterable());
    if (VGridHeader* header = record->GetHeader())
      header->SetDrawState(active ? 0 : kHeaderInactive);
  }
}
