/*
 * Turns clicks, keys and calls by item into a selection in a hierarchical list, and opens or
 * closes its branches. The selection is held twice, as the row number selectedRow and as a mark on
 * each selected item, and code that moves one must move the other. Row numbers hold only for the
 * current row table, so the entry points rebuild a stale table before reading rows, and keep an
 * item handle across a rebuild. Drawing, the scroll bar and the in-place editor are reached
 * through hooks, and most steps are skipped when their hook is empty.
 */
#include "forms/entry/HListSelection.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "forms/entry/HListRows.h"
#include "framework/system/SortOrder.h"
#include "platform/Clock.h"
#include "platform/draw/Regions.h"

namespace forms {

namespace {

// The type-ahead keeps the best candidate's text only this long.
constexpr UInt8 kSelectionTypeAheadCandidateLength = 35;
// Holding any of these keeps a click on the selected row from arming an in-place edit.
constexpr UInt16 kSelectionModifierKeys = cmdKey | shiftKey | optionKey | controlKey;

// Row 0, which stands for no selection, and rows past the table are dropped here, so callers may
// pass an old selectedRow unchecked.
void SelectionDrawRow(HListRecord* list, SInt32 row) {
  if (row >= 1 && row <= list->rowCount && HListView().drawRow != nullptr)
    HListView().drawRow(list, row);
}

void SelectionDrawList(HListRecord* list) {
  if (HListView().drawList != nullptr) HListView().drawList(list, false);
}

// A row outside the table, or any row of a stale table, yields no item, and the mark is then left
// alone.
void SelectionSetRowMarked(HListRecord* list, SInt32 row, bool marked) {
  if (HListItemHandle item = GetHListRowItem(list, row)) (**item).marked = marked ? 1 : 0;
}

bool SelectionRowMarked(HListRecord* list, SInt32 row) {
  HListItemHandle item = GetHListRowItem(list, row);
  return item != nullptr && (**item).marked != 0;
}

bool SelectionHasChildren(HListItemHandle item) {
  return item != nullptr && GetHListItemChildren(item) != nullptr;
}

// Only the lower end is limited here; a caller that moves down limits the upper end itself. The
// bar's value is an SInt16, so a firstVisible of 40000 sets the bar to 32767 while the list keeps
// 40000.
void SelectionShowFirstVisible(HListRecord* list, SInt32 firstVisible) {
  list->firstVisible = firstVisible < 0 ? 0 : firstVisible;
  if (HListHasScrollBar(list) && HListView().setScrollBarValue != nullptr)
    HListView().setScrollBarValue(list, SInt16(std::min<SInt32>(list->firstVisible, 32767)));
  SelectionDrawList(list);
}

// Counts whole rows only: a list 155 high with rows of 15 has a page of 10. A row height of 0
// gives 0 instead of a division by zero.
SInt32 SelectionPageRows(HListRecord* list) {
  const SInt16 rowHeight = HListEffectiveRowHeight(list);
  return rowHeight > 0 ? (list->listRect.bottom - list->listRect.top) / rowHeight : 0;
}

bool SelectionEditorEvent(HListRecord* list, const EventRecord* event) {
  return HListInteraction().editorEvent != nullptr && HListInteraction().editorEvent(list, event);
}

// The click is passed on only if the hook really opened an editor; a null click, as from the
// Return key, just opens it.
void SelectionBeginEdit(HListRecord* list, const EventRecord* click) {
  if (HListInteraction().beginEdit == nullptr) return;
  HListInteraction().beginEdit(list);
  if (click != nullptr && list->editor != nullptr) (void)SelectionEditorEvent(list, click);
}

void SelectionEndEdit(HListRecord* list) {
  if (HListView().endEdit != nullptr) HListView().endEdit(list);
}

void SelectionCancelEdit(HListRecord* list) {
  if (HListInteraction().cancelEdit != nullptr) HListInteraction().cancelEdit(list);
}

// Both must agree: the list has to be editable and the item enterable.
bool SelectionEnterableInPlace(const HListRecord* list, HListItemHandle item) {
  return item != nullptr && list->editable != 0 && (**item).enterable != 0;
}

// Ticks between two event times, wrapping as the tick count does.
SInt64 SelectionTicksApart(UInt32 a, UInt32 b) { return std::llabs(SInt64(SInt32(a - b))); }

// The triangle's answer when nothing above tracks it: released inside when
// the point is in the expand column.
SInt16 SelectionTrackTriangle(Point where, HListItemHandle item, HListRecord* list, SInt32 row) {
  if (HListInteraction().trackTriangle != nullptr)
    return HListInteraction().trackTriangle(where, item, list, row);
  // With listRect.left at 0 and an indentWidth of 20, the points 2 to 17 count as inside. The
  // answer here is 1 or -1; 0, which makes HListClick drop the click, can come only from the hook.
  const bool inside =
      where.h >= list->listRect.left + 2 && where.h < list->listRect.left + list->indentWidth - 2;
  return inside ? 1 : -1;
}

// Moves the single selection from the selected row to `row`.
void SelectionMoveSelection(HListRecord* list, SInt32 row) {
  const SInt32 last = list->selectedRow;
  // Each mark changes before its row is drawn, so the drawing finds the new state. If both rows
  // are the same, the second step wins and the row ends marked.
  SelectionSetRowMarked(list, last, false);
  SelectionDrawRow(list, last);
  list->selectedRow = row;
  SelectionSetRowMarked(list, row, true);
  SelectionDrawRow(list, row);
}

// A click's selection (the algorithm's step 9).
void SelectionSelectClickedRow(HListRecord* list, const EventRecord* event, SInt32 row) {
  const SInt32 last = list->selectedRow;
  const UInt16 modifiers = event->modifiers;
  if (list->multiSelectAllowed != 0 && (modifiers & cmdKey) != 0) {
    SetHListMultiSelectMode(list, true);
    const bool marked = !SelectionRowMarked(list, row);
    SelectionSetRowMarked(list, row, marked);
    // A newly marked row becomes the selected one; otherwise the first row still marked does. With
    // rows 3 and 7 marked, a command-click on 7 unmarks it and selects 3; unmarking the last
    // marked row leaves 0.
    list->selectedRow = row != last && marked ? row : GetHListFirstMarkedRow(list);
    SelectionDrawRow(list, row);
    list->selectionEvent = 1;
    return;
  }
  if (list->multiSelectAllowed != 0 && (modifiers & shiftKey) != 0) {
    SetHListMultiSelectMode(list, true);
    // The range runs from the selected row to the clicked one and only adds marks. From row 3, a
    // shift-click on 6 marks 3 to 6; another on 4 then leaves 3 marked and makes 4 the selected
    // row. With no selected row there is nothing to extend from, so no row is marked.
    if (last >= 1 && last <= list->rowCount) {
      list->selectedRow = row;
      const SInt32 low = last < row ? last : row;
      const SInt32 high = last < row ? row : last;
      for (SInt32 r = low; r <= high; ++r) {
        SelectionSetRowMarked(list, r, true);
        SelectionDrawRow(list, r);
      }
      list->selectionEvent = 1;
    }
    return;
  }
  HListItemHandle item = GetHListRowItem(list, row);
  // Without the hook every point of the row counts as its text.
  const bool inText = HListInteraction().pointInRowText == nullptr ||
                      HListInteraction().pointInRowText(list, row, event->where);
  if (row == last && (modifiers & kSelectionModifierKeys) == 0 && inText &&
      SelectionEnterableInPlace(list, item) && list->dialogMode == 0 &&
      list->doubleClickEdits == 0) {
    // The edit starts once the double-click time passed without another
    // click (the editing's idle step).
    list->editPending = 1;
    // The next key, or the next click on an enabled list, clears editPending before anything else
    // can use it, which calls the waiting edit off.
    list->editClickTime = TickCount();
    return;
  }
  // A plain click on a row of a marked group keeps the whole group and reports no selection event.
  if (list->multiSelectOn != 0 && SelectionRowMarked(list, row)) return;
  // With control held the mode and the other marks stay, and only the mark of the selected row
  // moves.
  if ((modifiers & controlKey) == 0) SetHListMultiSelectMode(list, false);
  SelectionMoveSelection(list, row);
  list->selectionEvent = 1;
}

// The row table of the list's rows, rebuilt when stale.
void SelectionCurrentRows(HListRecord* list) { (void)UpdateHListIfDirty(list); }

}  // namespace

HListInteractionHooks& HListInteraction() {
  static HListInteractionHooks hooks;
  return hooks;
}

// One buffer serves all lists, so a key that goes to another list soon enough continues the text
// typed in the first.
HListTypeAhead& HListTypeAheadBuffer() {
  static HListTypeAhead buffer;
  return buffer;
}

// Nothing is expanded until the item has been found, so a failed search leaves the tree as it was.
// The item itself is not expanded. `changed` is only ever set to true, so the caller must start it
// at false.
bool ExpandHListAncestors(HListItemHandle chain, HListItemHandle item, bool* changed,
                          HListRecord* list) {
  (void)list;
  // A walk in pre-order with the items above the current one on a path of
  // its own, so that a deep tree does not deepen the stack.
  std::vector<HListItemHandle> path;
  try {
    HListItemHandle p = chain;
    for (;;) {
      // At the end of a chain the walk climbs to the parent it came from and goes on with that
      // parent's next sibling. An empty path here means the whole tree was searched.
      if (p == nullptr) {
        if (path.empty()) return false;
        p = (**path.back()).next;
        path.pop_back();
        continue;
      }
      // Tested before the item is pushed, so the path holds its ancestors only: for a11 under a1
      // under a, it is a, a1.
      if (p == item) break;
      if (HListItemHandle children = GetHListItemChildren(p)) {
        path.push_back(p);
        p = children;
      } else {
        p = (**p).next;
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (HListItemHandle ancestor : path) {
    // Items already open are passed over, so `changed` tells the caller whether the rows really
    // need a rebuild.
    if ((**ancestor).expanded != 0) continue;
    (**ancestor).expanded = 1;
    if (changed != nullptr) *changed = true;
  }
  return true;
}

bool SelectHListItem(HListRecord* list, HListItemHandle item, bool expandItem, SInt32 tag) {
  if (!IsHListValid(list) || item == nullptr) return false;
  bool changed = false;
  if (!ExpandHListAncestors(list->firstItem, item, &changed, list)) return false;
  if (changed) MarkHListDirty(list);
  if (expandItem && SelectionHasChildren(item)) {
    (**item).expanded = 1;
    MarkHListDirty(list);
  }
  // The rebuild must come before the row lookup: an item whose parent was opened just above has no
  // row in the old table.
  SelectionCurrentRows(list);
  const SInt32 row = GetHListItemRow(list, item);
  // Without a row the old selection stays. The final answer of true therefore says that the item
  // is in the tree, not that its row was selected.
  if (row > 0) {
    // Leaving the multiple mode clears every mark but that of the old selected row, which the next
    // step clears.
    if (row != list->selectedRow) SetHListMultiSelectMode(list, false);
    SelectionSetRowMarked(list, list->selectedRow, false);
    list->selectedRow = row;
    SelectionSetRowMarked(list, row, true);
    SelectionEndEdit(list);
  }
  // Repeating a call with the same tag does not scroll again, so a view scrolled in between stays
  // where it is; a tag of -1 scrolls each time.
  if (tag != list->selectionTag || tag == -1) ScrollHListToSelection(list, false);
  list->selectionTag = tag;
  return true;
}

bool SelectHListItemByKey(HListRecord* list, SInt32 data, SInt16 key, HListItemHandle item,
                          bool expandItem) {
  if (!IsHListValid(list)) return false;
  auto matches = [&](HListItemHandle it) {
    return (**it).data == data && (key == kHListAnyKey || (**it).key == key);
  };
  // The order matters: the item is read by `matches` only after SelectHListItem has found its
  // handle in the tree. An item that is there but does not match has been selected by then, and
  // stays so unless the search below finds another.
  if (item != nullptr && SelectHListItem(list, item, expandItem, -1) && matches(item)) return true;
  HListItemHandle found = FindHListItemByKey(list, data, key);
  return found != nullptr && SelectHListItem(list, found, expandItem, -1);
}

// Only marks the list dirty; the caller rebuilds the rows. A null list is accepted and skips that
// step.
void CollapseHListItemDeep(HListItemHandle item, HListRecord* list) {
  if (item == nullptr) return;
  if (list != nullptr) MarkHListDirty(list);
  // Every item below, through a list of those still to collapse rather than
  // the stack.
  std::vector<HListItemHandle> pending;
  for (HListItemHandle at = item;;) {
    (**at).expanded = 0;
    try {
      for (HListItemHandle child = GetHListItemChildren(at); child != nullptr;
           child = (**child).next)
        pending.push_back(child);
    } catch (const std::bad_alloc&) {
      // What is left stays expanded: shown, never lost.
      return;
    }
    if (pending.empty()) return;
    at = pending.back();
    pending.pop_back();
  }
}

void ToggleHListRow(HListRecord* list, WindowRef, SInt32 row) {
  if (!IsHListValid(list)) return;
  SelectionCurrentRows(list);
  // A row of -1 stands for the selected row.
  if (row == -1) row = list->selectedRow;
  HListItemHandle item = GetHListRowItem(list, row);
  // Kept as an item because the rebuild below renumbers the rows.
  HListItemHandle selected = GetHListSelectedItem(list);
  if (item != nullptr) {
    if (SelectionHasChildren(item)) {
      if ((**item).expanded != 0) {
        // The whole branch is closed, so opening the item again shows one level only.
        CollapseHListItemDeep(item, list);
        list->collapsedEvent = 1;
      } else {
        (**item).expanded = 1;
        list->expandedEvent = 1;
      }
      MarkHListDirty(list);
      (void)UpdateHListRows(list);
      // The selection stays with its item; an item the collapse hid hands
      // it to the collapsed row.
      if (selected != nullptr) {
        const SInt32 now = GetHListItemRow(list, selected);
        (**selected).marked = 0;
        // Take rows a, a1, a2, b with a being collapsed. If b was selected, it moves from row 4 to
        // row 2; if a1 was, it has no row any more and the selection goes to a in row 1.
        list->selectedRow = now > 0 ? now : GetHListItemRow(list, item);
        SelectionSetRowMarked(list, list->selectedRow, true);
      }
    }
    ScrollHListToSelection(list, false);
    SelectionDrawList(list);
  }
}

void SetHListMultiSelectMode(HListRecord* list, bool on) {
  if (list == nullptr) return;
  // Marks are cleared on a change in either direction, so the multiple mode starts and ends with
  // at most the selected row marked. Asking for the mode already in force keeps the marks.
  if ((list->multiSelectOn != 0) != on) {
    for (SInt32 r = 1; r <= list->rowCount; ++r)
      if (r != list->selectedRow) SelectionSetRowMarked(list, r, false);
    if (!on && list->owner != nullptr) SelectionDrawList(list);
  }
  list->multiSelectOn = on ? 1 : 0;
}

// Works only when the multiple mode is already on, and leaves selectedRow where it is.
void SelectAllHListRows(HListRecord* list) {
  if (list == nullptr || list->multiSelectOn == 0) return;
  SelectionCurrentRows(list);
  for (SInt32 r = 1; r <= list->rowCount; ++r) SelectionSetRowMarked(list, r, true);
  SelectionDrawList(list);
}

SInt32 GetHListFirstMarkedRow(HListRecord* list) {
  if (list == nullptr) return 0;
  // Outside the multiple mode selectedRow is the answer and the marks are not read.
  if (list->multiSelectOn == 0) return list->selectedRow;
  for (SInt32 r = 1; r <= list->rowCount; ++r)
    if (SelectionRowMarked(list, r)) return r;
  return 0;
}

// Differs from GetHListFirstMarkedRow in which row it answers: with rows 3 and 7 marked and 7
// selected, that one gives 3 and this one 7. In the multiple mode with no mark left it gives 0.
SInt32 GetHListSelectedRowIfMarked(HListRecord* list) {
  if (list == nullptr) return 0;
  if (list->multiSelectOn != 0 && GetHListFirstMarkedRow(list) == 0) return 0;
  return list->selectedRow;
}

// Moves the mark alone; selectedRow and the drawing are left to the caller.
void MoveHListSelectionMark(HListRecord* list, SInt32 fromRow, SInt32 toRow) {
  if (list == nullptr) return;
  SelectionSetRowMarked(list, fromRow, false);
  SelectionSetRowMarked(list, toRow, true);
}

bool IsHListMultiSelectAllowed(const HListRecord* list) {
  return list != nullptr && list->multiSelectAllowed != 0;
}

bool IsHListMultiSelectOn(const HListRecord* list) {
  return list != nullptr && list->multiSelectOn != 0;
}

// Answers true only for a double-click that did not start an edit; single clicks give false and
// report through the event fields. Those fields are cleared even for a disabled list, so none is
// left over from an earlier click. The list and the event must not be null.
bool HListClick(HListRecord* list, const EventRecord* event, SInt16* itemHit) {
  list->collapsedEvent = 0;
  list->expandedEvent = 0;
  list->selectionEvent = 0;
  if (list->enabled == 0) return false;
  SetCurrentHList(list);
  list->editPending = 0;
  const Point where = event->where;
  if (HListHasScrollBar(list) && HListInteraction().trackScrollBar != nullptr &&
      HListInteraction().trackScrollBar(list, event)) {
    // The bar's code is added to what *itemHit already holds, so the caller must set it before the
    // call.
    if (itemHit != nullptr) *itemHit += kHListScrollBarHit;
    return false;
  }
  if (!PtInRect(where, &list->frameRect)) return false;
  // A click in the editor belongs to the editor. One elsewhere in areaRect ends the edit and then
  // goes on as an ordinary row click.
  if (list->editor != nullptr && PtInRect(where, &list->areaRect)) {
    if (HListInteraction().pointInEditor != nullptr &&
        HListInteraction().pointInEditor(list, where)) {
      (void)SelectionEditorEvent(list, event);
      return false;
    }
    SelectionEndEdit(list);
  }
  SelectionCurrentRows(list);
  const SInt16 rowHeight = HListEffectiveRowHeight(list);
  // With firstVisible 2 and rows of 15, a click 31 below the top gives 2 + 31 / 15 + 1, row 5.
  const SInt32 row =
      rowHeight > 0 ? list->firstVisible + (where.v - list->listRect.top) / rowHeight + 1 : 0;
  if (row <= 0 || row > list->rowCount) {
    list->acted = 1;
    // Leaving the multiple mode spares the selected row's mark, so that one is cleared separately
    // before selectedRow becomes 0.
    SetHListMultiSelectMode(list, false);
    const SInt32 last = list->selectedRow;
    SelectionSetRowMarked(list, last, false);
    list->selectedRow = 0;
    SelectionDrawRow(list, last);
    list->selectionEvent = 1;
    return false;
  }
  HListItemHandle item = GetHListRowItem(list, row);
  // The row must also be the selected one, so two quick clicks on different rows are two single
  // clicks.
  if (SelectionTicksApart(event->when, list->lastClickTime) < SInt64(GetDblTime()) &&
      row == list->selectedRow) {
    list->acted = 1;
    if (list->dialogMode != 0) {
      if ((**item).style == 0 && (**item).openEnabled != 0) {
        if (itemHit != nullptr) *itemHit = list->openButtonItem;
        return true;
      }
      ToggleHListRow(list, nullptr, row);
      return true;
    }
    // Toggling comes before editing when the list allows both.
    if (SelectionHasChildren(item) && list->doubleClickToggles != 0) {
      ToggleHListRow(list, nullptr, row);
      return true;
    }
    if (list->doubleClickEdits != 0 && SelectionEnterableInPlace(list, item)) {
      SelectionBeginEdit(list, event);
      return false;
    }
    return true;
  }
  SInt16 triangle = -1;
  if (SelectionHasChildren(item) && list->triangleStyle != 0) {
    // Tracked before the selection changes, so a press given up with 0 leaves the selection
    // untouched.
    triangle = SelectionTrackTriangle(where, item, list, row);
    if (triangle == 0) return false;
  }
  list->acted = 1;
  SelectionSelectClickedRow(list, event, row);
  if ((event->modifiers & optionKey) == 0) {
    if (!SelectionHasChildren(item)) {
      // lastClickTime is set only by clicks that toggled nothing. A quick second click on a
      // triangle is thus not paired with the first as a double-click.
      list->lastClickTime = event->when;
    } else if (list->triangleStyle != 0) {
      if (triangle == 1)
        ToggleHListRow(list, nullptr, row);
      else
        list->lastClickTime = event->when;
    } else {
      // The tree-line style's box sits in the item's own level column.
      const SInt16 unit = list->indentWidth > 0 ? list->indentWidth : 1;
      // With an indentWidth of 20, a click 45 from the left falls in column 2 and toggles an item
      // of depth 2 only.
      if ((where.h - list->listRect.left) / unit == (**item).depth)
        ToggleHListRow(list, nullptr, row);
      else
        list->lastClickTime = event->when;
    }
  } else if (SelectionEnterableInPlace(list, item) && list->dialogMode == 0) {
    // The caret lands where the click was.
    SelectionBeginEdit(list, event);
  }
  return false;
}

// Answers whether the key was used; false leaves it to the caller. `textChanged` may be null and
// becomes true only when the editor reports a change.
bool HListKey(HListRecord* list, const EventRecord* event, bool* textChanged) {
  list->collapsedEvent = 0;
  list->expandedEvent = 0;
  list->selectionEvent = 0;
  if (textChanged != nullptr) *textChanged = false;
  UInt8 character = UInt8(event->message & charCodeMask);
  bool command = (event->modifiers & cmdKey) != 0;
  // An event with this message carries its character in the low byte of where.h and counts as
  // typed with command.
  if (event->what == keyDown && event->message == 0xFFFFFFFFu) {
    character = UInt8(event->where.h & 0xFF);
    command = true;
  }
  SetCurrentHList(list);
  list->editPending = 0;
  SelectionCurrentRows(list);
  // Read after the rows are brought up to date, because a rebuild ends in-place editing.
  const bool editing = list->editor != nullptr;
  auto toEditor = [&]() {
    // The edited row is scrolled into view before the editor gets the key.
    ScrollHListToSelection(list, true);
    const bool changed = SelectionEditorEvent(list, event);
    if (textChanged != nullptr && changed) *textChanged = true;
    return true;
  };
  switch (character) {
    case 1:  // Home
      if (editing) return toEditor();
      SelectionShowFirstVisible(list, 0);
      return true;
    case 4:  // End
      if (editing) return toEditor();
      // 12 rows with a page of 10 give 2. A list shorter than its page gives a negative number,
      // which SelectionShowFirstVisible turns into 0. The selection does not move.
      SelectionShowFirstVisible(list, list->rowCount - SelectionPageRows(list));
      return true;
    case 8:
    case 127: return editing && toEditor();
    case 11:    // Page Up
    case 12: {  // Page Down
      if (editing) return false;
      const SInt32 page = SelectionPageRows(list);
      SInt32 first = list->firstVisible - page;
      if (character == 12) {
        first = list->firstVisible + page;
        // With 40 rows, a page of 10 and firstVisible 25, paging down stops at 30 instead of 35.
        if (first > list->rowCount - page) first = list->rowCount - page;
      }
      SelectionShowFirstVisible(list, first);
      return true;
    }
    case 13:  // Return
      list->acted = 1;
      if (editing) {
        SelectionEndEdit(list);
        return true;
      }
      if (command && SelectionEnterableInPlace(list, GetHListSelectedItem(list))) {
        SelectionBeginEdit(list, nullptr);
        return true;
      }
      return false;
    case 27:  // Escape
      list->acted = 1;
      if (!editing) return false;
      SelectionCancelEdit(list);
      return true;
    case 28:
    case 29: {  // left and right arrows
      HListItemHandle selected = GetHListSelectedItem(list);
      if (selected == nullptr) {
        list->acted = 1;
        if (editing) SelectionCancelEdit(list);
        return false;
      }
      if (editing) return toEditor();
      if (!SelectionHasChildren(selected)) return false;
      ToggleHListRow(list, nullptr, -1);
      list->acted = 1;
      return true;
    }
    case 30:
    case 31: {  // up and down arrows
      if (editing) return toEditor();
      // In the multiple mode the key is used up without moving the selection.
      if (list->multiSelectOn != 0) return true;
      list->selectionEvent = 1;
      list->acted = 1;
      const SInt32 from = list->selectedRow;
      SInt32 to = 0;
      // With nothing selected, up starts at the last row and down at row 1.
      if (character == 30)
        to = from == 0 ? list->rowCount : from - 1;
      else
        to = from + 1;
      if (to < 1 || to > list->rowCount) return false;
      SelectionMoveSelection(list, to);
      // Both rows are drawn before the scroll, since a scroll of one row moves the pixels already
      // on the screen.
      ScrollHListToSelection(list, true);
      return true;
    }
    default: break;
  }
  if (editing) {
    // The filter holds one bit per character: 65 is bit 1 of byte 8. A character whose bit is
    // clear beeps and is used up. Keys handled in the switch never get here.
    if (list->filterOn != 0 && (list->filterSet[character >> 3] & (1 << (character & 7))) == 0) {
      if (HListInteraction().beep != nullptr) HListInteraction().beep();
      return true;
    }
    if (character < 32) return false;
    return toEditor();
  }
  if (character < 32) return false;
  HListTypeAhead& typed = HListTypeAheadBuffer();
  // The pause is measured from the previous key, not the first, so steady typing keeps adding to
  // the text.
  if (SelectionTicksApart(event->when, typed.lastKeyTime) > SInt64(kHListTypeAheadTicks))
    typed.text[0] = 0;
  typed.lastKeyTime = event->when;
  // text[0] is the length. Once the buffer is full, further characters are dropped but the search
  // still runs.
  if (typed.text[0] < kHListTypeAheadLength) typed.text[++typed.text[0]] = character;
  SelectHListTypeAhead(list);
  list->acted = 1;
  return true;
}

SInt32 FindHListTypeAheadRow(HListRecord* list, HListItemHandle item) {
  SelectionCurrentRows(list);
  if (list->rowCount <= 0) return 0;
  HListItemHandle parent = nullptr;
  // An open item is searched among its children, any other among its siblings, where a null parent
  // means the top level.
  if (item != nullptr)
    parent = SelectionHasChildren(item) && (**item).expanded != 0 ? item : (**item).parent;
  SInt32 start = parent != nullptr ? GetHListItemRow(list, parent) : 1;
  if (start <= 0) start = 1;
  const ConstStr255Param typed = HListTypeAheadBuffer().text;
  Str255 best = {0};
  SInt32 bestRow = 0;
  for (SInt32 r = start; r <= list->rowCount; ++r) {
    HListItemHandle candidate = GetHListRowItem(list, r);
    if (candidate == parent) continue;
    // Only the parent's direct children: the rows of an expanded child end
    // the scan.
    if ((**candidate).parent != parent) break;
    const UInt8* text = (**candidate).text;
    // The scan takes 2 to mean that the first name sorts before the second. It keeps the earliest
    // name not before the typed text, so it need not begin with that text: "m" among apple, zebra,
    // pear first takes zebra, then pear. Equal names keep the upper row.
    if (CompareVariableNames(text, typed) == 2) continue;
    if (bestRow != 0 && CompareVariableNames(text, best) != 2) continue;
    bestRow = r;
    // The cut length also keeps the UInt8 counter of the copy below from wrapping.
    best[0] =
        text[0] < kSelectionTypeAheadCandidateLength ? text[0] : kSelectionTypeAheadCandidateLength;
    for (UInt8 k = 1; k <= best[0]; ++k) best[k] = text[k];
  }
  return bestRow;
}

void SelectHListTypeAhead(HListRecord* list) {
  const SInt32 row = FindHListTypeAheadRow(list, GetHListSelectedItem(list));
  // No match, or a match on the selected row, leaves the selection and any multiple marks as they
  // are.
  if (row == 0 || row == list->selectedRow) return;
  const SInt32 last = list->selectedRow;
  // Cleared first because SetHListMultiSelectMode spares the mark of selectedRow, which is still
  // the old row at that point.
  SelectionSetRowMarked(list, last, false);
  SelectionDrawRow(list, last);
  SetHListMultiSelectMode(list, false);
  list->selectedRow = row;
  list->selectionEvent = 1;
  SelectionSetRowMarked(list, row, true);
  SelectionDrawRow(list, row);
  ScrollHListToSelection(list, true);
}

}  // namespace forms
