// The run-time list box's clicks, keys and focus, and the form events they
// raise (VFormGridView.h, "Input and events").
//
// Every event goes to the owner at once and runs the column's method, the
// list box's object method and the form methods before the view goes on;
// those methods may do anything, closing the form among it. So each raise
// is followed by a check that the view still exists (fLife), and a
// handler whose view went returns without touching a member.
//
// The selection lives in the list box variable: every step below reads it,
// changes it through SelectRows and writes it back, and event 31 follows
// only when an element really changed.
#include <algorithm>
#include <memory>

#include "forms/listbox/VGridData.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VFormGridViewOwner.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "framework/core/VIndexedList.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VValue.h"
#include "framework/system/VIntlMgr.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/TextEncoding.h"

namespace {

constexpr UInt8 kHomeKey = 1;
constexpr UInt8 kEndKey = 4;
constexpr UInt8 kTabKey = 9;
constexpr UInt8 kPageUpKey = 11;
constexpr UInt8 kPageDownKey = 12;
constexpr UInt8 kReturnKey = 13;
constexpr UInt8 kEscapeKey = 27;
constexpr UInt8 kUpArrowKey = 30;
constexpr UInt8 kDownArrowKey = 31;
constexpr UInt8 kSpaceKey = 32;

// The frames that take the focus from the view while one of its cells is
// operated: the cell text editor and the open list of a drop-down cell.
constexpr OSType kCellEditorFrame = 'LBTE';
constexpr OSType kCellDropDownFrame = 'LBDD';

// A header border lies within this many pixels right of a column's left
// edge.
constexpr SInt32 kHeaderBorderZone = 3;

}  // namespace

// ---- The owner's defaults: no form.

SInt32 VFormGridViewOwner::RaiseGridEventToEveryColumn(SInt32) { return 0; }

UInt8 VFormGridViewOwner::GetGridKey() const { return 0; }

void VFormGridViewOwner::SetGridKey(UInt8) {}

UInt8 VFormGridViewOwner::TrackGridRowDrag(VClic*, SInt32* dropRow, bool* droppedOnSelf) {
  if (dropRow != nullptr) *dropRow = -1;
  if (droppedOnSelf != nullptr) *droppedOnSelf = false;
  return 0;
}

void VFormGridViewOwner::RunGridPendingEvents() {}

// ---- Raising events.

bool VFormGridView::RaiseInputEvent(SInt32 event, SInt32 column, const PointerRecord* pointer,
                                    SInt32* answer) {
  const std::weak_ptr<int> life = fLife;
  const SInt32 result = GetFormOwner()->RaiseGridEvent(event, column, pointer);
  if (life.expired()) return false;
  if (answer != nullptr) *answer = result;
  return true;
}

bool VFormGridView::RaiseColumnInputEvent(SInt32 event, SInt32 column) {
  PointerRecord pointer;
  const bool has = GetColumnArrayPointer(column, &pointer);
  return RaiseInputEvent(event, column, has ? &pointer : nullptr, nullptr);
}

bool VFormGridView::RaiseHeaderInputEvent(SInt32 event, SInt32 column, SInt32* answer) {
  PointerRecord pointer;
  const bool has = GetHeaderVariablePointer(column, &pointer);
  return RaiseInputEvent(event, column, has ? &pointer : nullptr, answer);
}

bool VFormGridView::RaiseSelectionChanged() {
  Invalidate(kInvalPending);
  return RaiseInputEvent(kGridSelectionChangedEvent, 0, nullptr, nullptr);
}

bool VFormGridView::EndEditForInput(SInt32 column, bool commit) {
  const std::weak_ptr<int> life = fLife;
  EndCellEdit(column, commit);
  if (life.expired()) return false;
  TakeTargetBack();
  return true;
}

void VFormGridView::TakeTargetBack() {
  if (GetActiveEditor() == nullptr) VFrame::BecomeTarget();
}

// ---- Clicks in the cell area.

void VFormGridView::ClickBody(VCellScrolledView* pane, SInt32 column, SInt32 row, VClic* click) {
  if (click != nullptr && !click->released) ClickInBody(pane, column, row, click);
}

VGridControlView* VFormGridView::LayControlIntoCell(VCellScrolledView* pane, SInt32 column,
                                                    SInt32 row) {
  VGridColumn* record = GetGridColumn(column);
  VGridControlView* view = record != nullptr ? record->GetControl() : nullptr;
  if (view == nullptr || record->GetData() == nullptr) return nullptr;
  if (pane == nullptr) {
    VSplittedPane* current = GetCurrentPane();
    pane = GetBodyView(current != nullptr ? current : FindPane(1, 1));
  }
  // The control serves every cell of its column: it takes this cell's
  // value, and laid into the cell its messages climb to this view, which
  // writes controlCell.
  std::unique_ptr<VValue> value(record->GetData()->GetValue(row));
  view->SetValue(value.get(), false);
  view->SetVisible(true);
  if (pane != nullptr) PlaceFrameInCell(pane, column, row, view, false);
  // Without a pane the view still lies over the cell, for the hit test.
  if (view->GetParent() == nullptr) {
    VRect cell;
    GetCellRect(column, row, &cell, true);
    view->MoveTo(cell.GetLeft(), cell.GetTop(), false);
    view->ResizeTo(cell.GetWidth(), cell.GetHeight(), false);
  }
  return view;
}

void VFormGridView::TakeControlOutOfCell(VGridControlView* view) {
  if (view == nullptr) return;
  RemoveFrame(view);
  view->SetVisible(false);
  view->SetParent(nullptr);
}

bool VFormGridView::OfferClickToCellControl(VCellScrolledView* pane, SInt32 column, SInt32 row,
                                            VClic* click) {
  VGridColumn* record = GetGridColumn(column);
  VGridControlView* view = record != nullptr ? record->GetControl() : nullptr;
  if (view == nullptr || click == nullptr || record->GetData() == nullptr ||
      view->GetCommand() == nullptr || !view->GetCommand()->IsEnabled())
    return false;
  view = LayControlIntoCell(pane, column, row);
  if (view == nullptr) return false;
  // The view takes the click in its own coordinates.
  VClic local(*click);
  local.Offset(-view->GetLeft(), -view->GetTop());
  const std::weak_ptr<int> life = fLife;
  const bool used = view->Click(&local);
  if (life.expired()) return true;
  // What the control's message set off may have rebuilt the column's
  // control: only the view still there is taken out.
  if (record == GetGridColumn(column) && record->GetControl() == view) TakeControlOutOfCell(view);
  return used;
}

void VFormGridView::ClickInBody(VCellScrolledView* pane, SInt32 column, SInt32 row, VClic* click) {
  if (click == nullptr) return;
  SetControlCell(column, row);
  const bool validRow = IsValidRow(row);
  const bool validColumn = IsValidColumn(column);

  // An open edit ends first, its value kept.
  SInt32 editedColumn = 0, editedRow = 0;
  bool editorWasActive = false;
  if (GetEditCell(&editedColumn, &editedRow)) {
    editorWasActive = GetActiveEditor() != nullptr;
    if (!EndEditForInput(editedColumn, true)) return;
  } else {
    editedRow = 0;
  }

  fClickedColumn = validColumn ? column : 0;
  fClickedRow = validRow ? row : 0;
  if (!validColumn) return;

  // A new click cancels what the last one left pending (a delayed edit).
  GetEventRecorder()->RecordClick(column, row, pane, click->when);
  SetPendingActions(0);

  if (validRow) {
    SetCurrentRowInArrays(row, false);
    if (OfferClickToCellControl(pane, column, row, click)) return;
  } else {
    SetCurrentRowInArrays(0, false);
  }

  bool selectionChanged = false;
  auto select = [&](SInt32 first, SInt32 count, SInt32 mode) {
    bool changed = false;
    SelectRows(first, count, mode, &changed, false);
    selectionChanged |= changed;
  };

  if (click->contextual) {
    if (validRow && !IsRowSelected(row)) {
      select(row, 1, 0);
      Invalidate(kInvalPending);
    }
    if (!RaiseColumnInputEvent(kGridClickEvent, column)) return;
  } else {
    const bool wasSelected = validRow && IsRowSelected(row);
    const bool modified = click->commandKey || click->shiftKey || click->optionKey;
    if (click->IsDoubleClick()) {
      if (validRow) {
        // In single-row mode the others go first, which is no change of
        // the selection the methods are told of.
        bool ignored = false;
        SelectRows(row, 1, 1, &ignored, false);
        selectionChanged |= !wasSelected;
      } else {
        select(0, 0, 2);
        fCurrentRow = 0;
      }
      Invalidate(kInvalPending);
      if (!RaiseColumnInputEvent(kGridDoubleClickEvent, column)) return;
    } else if (modified && validRow) {
      if (!RaiseColumnInputEvent(kGridClickEvent, column)) return;
      if (GetSelectionMode() == 1) {
        if (click->commandKey && wasSelected)
          select(row, 1, 2);
        else
          select(row, 1, 0);
      } else if (click->shiftKey) {
        if (fCurrentRow == 0) {
          select(0, 0, 0);
        } else {
          const SInt32 low = std::min(fCurrentRow, row), high = std::max(fCurrentRow, row);
          select(low, high - low + 1, 0);
        }
      } else if (click->commandKey) {
        if (wasSelected) {
          select(row, 1, 2);
        } else {
          select(row, 1, 1);
          fCurrentRow = row;
        }
      } else {
        select(row, 1, 0);
        fCurrentRow = row;
      }
      Invalidate(kInvalPending);
    } else if (validRow) {
      select(row, 1, 0);
      fCurrentRow = row;
      if (selectionChanged) Invalidate(kInvalPending);
      SInt32 dropRow = -1;
      bool droppedOnSelf = false;
      const std::weak_ptr<int> life = fLife;
      const UInt8 dragged = GetFormOwner()->TrackGridRowDrag(click, &dropRow, &droppedOnSelf);
      if (life.expired()) return;
      if (dragged != 0 && droppedOnSelf && dropRow > 0 && dropRow != row && dropRow != row + 1) {
        // Dropped before row d: once the row is out, the rows after it move
        // up one.
        const SInt32 to = row < dropRow ? dropRow - 1 : dropRow;
        MoveRow(row, to);
        select(to, 1, 0);
        fCurrentRow = to;
        fClickedColumn = 0;
        fClickedRow = to;
        SetMovedRow(row, to);
        SetSortedColumn(0);
        Invalidate(kInvalPending);
        const SInt32 answer = GetFormOwner()->RaiseGridEventToEveryColumn(kGridRowMovedEvent);
        (void)answer;
        if (life.expired()) return;
      } else {
        if (dragged == 0 && IsTextEditedColumn(column) && wasSelected &&
            GetGridColumn(column)->GetData() != nullptr && (!editorWasActive || editedRow == row)) {
          GetEventRecorder()->RecordClick(column, row, pane, TickCount());
          SetPendingActions(GetPendingActions() | kGridPendingCellEdit);
        }
        if (!RaiseColumnInputEvent(kGridClickEvent, column)) return;
      }
    } else {
      select(0, 0, 2);
      fCurrentRow = 0;
      Invalidate(kInvalPending);
      if (!RaiseColumnInputEvent(kGridClickEvent, column)) return;
    }
  }
  if (selectionChanged) (void)RaiseSelectionChanged();
}

// ---- Clicks in the header.

void VFormGridView::ClickColumnHeader(VCellScrolledView*, SInt32 column, SInt32, VClic* click) {
  if (click != nullptr && !click->released) ClickInHeader(click, column);
}

void VFormGridView::MoveGridColumn(SInt32 from, SInt32 to) {
  if (!IsValidColumn(from) || !IsValidColumn(to) || from == to) return;
  VObject* moved = fColumnRecords->GetAt(from);
  const SInt32 step = from < to ? 1 : -1;
  for (SInt32 c = from; c != to; c += step)
    fColumnRecords->SetAt(fColumnRecords->GetAt(c + step), c);
  fColumnRecords->SetAt(moved, to);
  ColumnRecordsChanged();
  UpdateLayout(true);
}

void VFormGridView::ReleaseHeaders() {
  SetFlagRange(GetHeaderPressed(), 1, GetColumnCount(), 2, nullptr);
}

void VFormGridView::ClickInHeader(VClic* click, SInt32 column) {
  if (click == nullptr || !IsValidColumn(column)) return;
  if (click->contextual) {
    (void)RaiseHeaderInputEvent(kGridHeaderClickEvent, column, nullptr);
    return;
  }
  SInt32 resized = 0;
  if (ResizeColumnFromHeader(click, true, &resized)) {
    (void)RaiseColumnInputEvent(kGridColumnResizedEvent, resized);
    return;
  }
  if (click->commandKey || click->shiftKey || click->optionKey) return;

  SetFlagRange(GetHeaderPressed(), column, 1, 0, nullptr);
  Invalidate(kInvalPending);

  bool sortWaits = false;
  SInt32 position = 0;
  if (column > GetLockedColumns() &&
      MoveColumnFromHeader(click, column, GetLockedColumns(), &position)) {
    if (position > 0) {
      if (position != column) {
        // The stretched last column gets its own width back before it
        // moves or another takes its place.
        if (GetStretchedColumn() == column || GetStretchedColumn() == position) {
          BeginChanges();
          RestoreStretchedColumn();
          EndChanges();
        }
        MoveGridColumn(column, position);
      }
      SetMovedColumn(column, position);
      ReleaseHeaders();
      Invalidate(kInvalPending);
      (void)RaiseColumnInputEvent(kGridColumnMovedEvent, position);
      return;
    }
  } else {
    SInt32 answer = 0;
    if (!RaiseHeaderInputEvent(kGridHeaderClickEvent, column, &answer)) return;
    if (answer == 0 && IsSortable()) {
      if (Button()) {
        // Sorted once the button comes up inside the header (IdleTree).
        GetEventRecorder()->Record(column, 0);
        SetPendingActions(GetPendingActions() | kGridPendingSortOnRelease);
        sortWaits = true;
      } else {
        SortFromHeader(column, -1);
        if (!RaiseHeaderInputEvent(kGridHeaderSortedEvent, column, nullptr)) return;
      }
    }
  }
  if (!sortWaits) ReleaseHeaders();
  Invalidate(kInvalPending);
}

// ---- The header cursor.

SInt32 VFormGridView::GetColumnHeaderCursor(VCellScrolledView* strip, const VPoint& point) {
  return GetHeaderCursorId(strip, point);
}

SInt32 VFormGridView::GetHeaderCursorId(VCellScrolledView* strip, const VPoint& point) {
  if (!fColumnsResizable) return 0;
  const SInt32 x = point.GetX();
  SInt32 column = GetColumnAt(x, true);
  if (column == 0) return 0;
  const SInt64 left = GetColumnPosition(column, true);
  if (column > 1 && x - left <= kHeaderBorderZone) {
    // The border belongs to the column left of it: the nearest visible,
    // resizable one, no further left than the column under the edge.
    const SInt32 lowest = std::max<SInt32>(1, left > 0 ? GetColumnAt(SInt32(left - 1), true) : 1);
    for (SInt32 before = column - 1; before >= lowest; --before) {
      column = before;
      VGridColumn* record = GetGridColumn(before);
      if (IsColumnVisible(before) && record != nullptr && record->IsResizable()) break;
    }
  }
  VGridColumn* record = GetGridColumn(column);
  if (record == nullptr || !record->IsResizable()) return 0;
  return VCellView::GetColumnHeaderCursor(strip, point);
}

// ---- Keys.

SInt32 VFormGridView::HandleKey(const VKeySwitch& key) { return HandleKeyDown(key); }

UniChar VFormGridView::ConvertKeyForEditor(UInt8 key) const {
  VIntlMgr* script = RetainOwnerScriptContext();
  const UniChar out = script != nullptr ? script->ConvertChar(key) : MacRomanToUnicode(key);
  ReleaseScriptContext(script);
  return out;
}

bool VFormGridView::PressCellControl(SInt32 column, SInt32 row, bool checkBox) {
  VGridColumn* record = GetGridColumn(column);
  VGridControlView* view = record != nullptr ? record->GetControl() : nullptr;
  if (view == nullptr || record->GetData() == nullptr) return false;
  if (checkBox ? !view->IsCheckBox() : !view->IsDropDown()) return false;
  SetControlCell(column, row);
  view = LayControlIntoCell(nullptr, column, row);
  if (view == nullptr) return false;
  const std::weak_ptr<int> life = fLife;
  VClic now;
  (void)view->Press(&now);
  if (life.expired()) return true;
  if (record == GetGridColumn(column) && record->GetControl() == view) TakeControlOutOfCell(view);
  // The value change the control posted runs now.
  GetFormOwner()->RunGridPendingEvents();
  return true;
}

SInt32 VFormGridView::HandleKeyDown(const VKeySwitch& key) {
  UInt8 typed = key.GetMacChar();
  bool keyChanged = false;
  SInt32 result = 1;
  SInt32 column = 0, row = 0;
  const bool cellCurrent = GetEditCell(&column, &row);
  VFormGridViewOwner* owner = GetFormOwner();

  // 1. A method may replace the key before the editor sees it.
  if (cellCurrent && GetActiveEditor() != nullptr) {
    owner->SetGridKey(typed);
    if (!RaiseColumnInputEvent(kGridBeforeKeyEvent, column)) return 0;
    const UInt8 back = owner->GetGridKey();
    if (back != typed) {
      typed = back;
      keyChanged = true;
    }
  }

  // 2. The keys a current cell handles itself.
  if (cellCurrent) {
    switch (typed) {
      case kTabKey: result = key.shiftKey ? 3 : 2; break;
      case kReturnKey:
      case kEscapeKey:
        if (!EndEditForInput(column, typed == kReturnKey)) return 0;
        SelectRows(row, 1, 0, nullptr, false);
        fCurrentRow = row;
        result = 0;
        break;
      case kDownArrowKey:
        if (GetActiveEditor() == nullptr && PressCellControl(column, row, false)) result = 0;
        break;
      case kSpaceKey:
        if (GetActiveEditor() == nullptr && PressCellControl(column, row, true)) result = 0;
        break;
      default: break;
    }
    if (result == 0) return 0;
  }

  // 3. The editor takes the key, then the methods hear of it twice.
  if (result == 1 && GetActiveEditor() != nullptr && cellCurrent) {
    const bool translate = !keyChanged && key.useLayout;
    VKeySwitch sent = key;
    sent.event.message = (key.event.message & ~UInt32(charCodeMask)) | typed;
    sent.useLayout = translate;
    if (!translate || key.character == 0) sent.character = ConvertKeyForEditor(typed);
    result = GetActiveEditor()->HandleKey(sent);
    owner->SetGridKey(typed);
    if (!RaiseColumnInputEvent(kGridAfterKeyEvent, column)) return 0;
    owner->SetGridKey(typed);
    if (!RaiseColumnInputEvent(kGridAfterEditEvent, column)) return 0;
  }

  // 4. Tab and Shift-Tab move the edit to the next enterable cell.
  if ((result == 2 || result == 3) && cellCurrent) {
    const bool backward = result == 3;
    if (!EndEditForInput(column, true)) return 0;
    SInt32 nextColumn = 0, nextRow = 0;
    if (!FindNextEditableCell(column, row, &nextColumn, &nextRow, backward, backward) ||
        (nextColumn == column && nextRow == row)) {
      TakeTargetBack();
      return 0;
    }
    ScrollToColumn(GetCurrentPane(), nextColumn, true);
    ScrollToRow(GetCurrentPane(), nextRow, false, true);
    if (nextRow != row) SetCurrentRowInArrays(nextRow, true);
    fClickedColumn = nextColumn;
    fClickedRow = nextRow;
    StartCellEditWithEvent(nextColumn, nextRow);
    return 0;
  }

  // 5. Not editing: the key moves the row cursor, and every key counts as
  // used.
  if (result == 1 && GetActiveEditor() == nullptr) {
    bool selectionChanged = false;
    auto select = [&](SInt32 first, SInt32 mode) {
      bool changed = false;
      SelectRows(first, 1, mode, &changed, false);
      selectionChanged |= changed;
    };
    const SInt32 rows = GetRowCount();
    VSplittedPane* pane = GetCurrentPane();
    bool moved = false;
    switch (typed) {
      case kUpArrowKey:
        if (fCurrentRow == 0) {
          if (rows > 0) {
            fCurrentRow = rows;
            if (key.shiftKey && fAnchorRow == 0) fAnchorRow = fCurrentRow;
            ScrollToRow(pane, fCurrentRow, false, true);
            select(fCurrentRow, 0);
            moved = true;
          }
        } else if (fCurrentRow != 1) {
          if (!key.shiftKey)
            fAnchorRow = 0;
          else if (fAnchorRow == 0)
            fAnchorRow = fCurrentRow;
          --fCurrentRow;
          if (fAnchorRow == 0)
            select(fCurrentRow, 0);
          else if (fCurrentRow < fAnchorRow)
            select(fCurrentRow, 1);
          else
            select(fCurrentRow + 1, 2);
          ScrollToRow(pane, fCurrentRow, false, true);
          moved = true;
        }
        break;
      case kDownArrowKey:
        if (fCurrentRow == 0) {
          if (rows > 0) {
            fCurrentRow = 1;
            if (key.shiftKey && fAnchorRow == 0) fAnchorRow = fCurrentRow;
            ScrollToRow(pane, fCurrentRow, false, true);
            select(fCurrentRow, 0);
            moved = true;
          }
        } else if (fCurrentRow < rows) {
          if (!key.shiftKey)
            fAnchorRow = 0;
          else if (fAnchorRow == 0)
            fAnchorRow = fCurrentRow;
          ++fCurrentRow;
          if (fAnchorRow == 0)
            select(fCurrentRow, 0);
          else if (fCurrentRow > fAnchorRow)
            select(fCurrentRow, 1);
          else
            select(fCurrentRow - 1, 2);
          ScrollToRow(pane, fCurrentRow, false, true);
          moved = true;
        }
        break;
      case kPageUpKey:
      case kPageDownKey:
        if (VCellScrolledView* body = pane != nullptr ? GetBodyView(pane) : nullptr) {
          const SInt32 page = body->GetHeight();
          ScrollPaneBy(0, typed == kPageUpKey ? -page : page, pane->GetColumn(), pane->GetRow(),
                       true);
        }
        break;
      case kHomeKey: ScrollToRow(pane, 1, true, true); break;
      case kEndKey: ScrollToRow(pane, rows, false, true); break;
      default: break;
    }
    if (moved) {
      SetCurrentRowInArrays(fCurrentRow, true);
      fClickedColumn = 0;
      fClickedRow = fCurrentRow;
    }
    if (selectionChanged && !RaiseSelectionChanged()) return 0;
    return 0;
  }
  return result == 1 ? 1 : 0;
}

// ---- The focus.

void VFormGridView::ResignTarget(VFrame* newTarget) {
  const OSType type = newTarget != nullptr ? newTarget->GetFrameType() : 0;
  if (type != kCellEditorFrame && type != kCellDropDownFrame) {
    SInt32 column = 0, row = 0;
    if (GetEditCell(&column, &row)) {
      // The form took the entry before the focus moved (CommitCellEdit):
      // what is still open goes without writing.
      const std::weak_ptr<int> life = fLife;
      EndCellEdit(column, false);
      if (life.expired()) return;
      SelectRows(row, 1, 0, nullptr, false);
      fCurrentRow = row;
    }
  }
  VGridView::ResignTarget(newTarget);
}
