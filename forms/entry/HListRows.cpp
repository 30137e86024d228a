/*
 * Flattens a tree of items into a table of item handles in display order, and moves the view over
 * that table one row at a time or by a jump. A rebuild walks the chains into one shared buffer,
 * filling in depth, parent and sibling flags on the way, then copies the buffer into the list's
 * own handle and fits the scroll bar to the new count. Sublists hanging under an item are counted
 * by the parent's walk and lose their own table. Rows are numbered from 1, while firstVisible is
 * the number of rows above the top, so the top row is firstVisible + 1. Drawing, the editor and
 * the scroll bar are reached through shared hooks, tested before use.
 */
#include "forms/entry/HListRows.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/structure/ShortcutKeysAndFonts.h"
#include "forms/entry/HListSelection.h"
#include "platform/Memory.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

HListRecord* gCurrentList = nullptr;
SInt16 gPreviousThumbValue = 0;

HListItem& RowItem(HListItemHandle item) { return **item; }
HListItemHandle NextOf(HListItemHandle item) { return (**item).next; }

// Larger values stop at the limit instead of wrapping: 40000 becomes 32767, where a plain cast
// would give -25536.
SInt16 PinToShort(SInt32 value) {
  return static_cast<SInt16>(std::clamp<SInt32>(value, -32768, 32767));
}

SInt16 ListHeight(const HListRecord* list) {
  return static_cast<SInt16>(list->listRect.bottom - list->listRect.top);
}

// The rows appended so far by one rebuild.
std::vector<HListItemHandle>& BuildRows() {
  static std::vector<HListItemHandle> rows;
  return rows;
}

// A sublist's own rows are not the parent's: once the parent counted them
// the sublist's table is rebuilt before it is read again.
void ForgetSublistRows(HListRecord* sublist, SInt32 rowCount) {
  sublist->rowCount = rowCount;
  // With dirty cleared, the null rowTable is the remaining sign that the table has to be built;
  // rowCount stays usable without it.
  sublist->dirty = 0;
  if (sublist->rowTable) DisposeHandle(sublist->rowTable);
  sublist->rowTable = nullptr;
}

// Rows outside 1..rowCount are skipped, so the scrolling code may ask for a row past the last item
// when the list ends above the bottom edge.
void DrawRowIfValid(HListRecord* list, SInt32 row) {
  if (row >= 1 && row <= list->rowCount && HListView().drawRow) HListView().drawRow(list, row);
}

void MoveEditor(HListRecord* list, SInt32 dv) {
  if (list->editor && HListView().moveEditor) HListView().moveEditor(list, PinToShort(dv));
}

void ActivateEditor(HListRecord* list, bool active) {
  if (list->editor && HListView().activateEditor) HListView().activateEditor(list, active);
}

void SetBarValue(HListRecord* list, SInt32 value) {
  if (HListHasScrollBar(list) && HListView().setScrollBarValue)
    HListView().setScrollBarValue(list, PinToShort(value));
}

}  // namespace

// Returns paramErr for a list that is not live and memFullErr when the table cannot be allocated;
// in the latter case rowTable is null and rowCount is 0, so the two still agree.
OSErr UpdateHListRows(HListRecord* list) {
  if (!IsHListValid(list)) return paramErr;
  // The edit ends while the old table is still in place, because the rows are renumbered below.
  if (list->editor && HListView().endEdit) HListView().endEdit(list);
  list->editPending = 0;
  list->hasParentRows = 0;
  if (list->rowTable) DisposeHandle(list->rowTable);
  list->rowTable = nullptr;

  // Rebuilds do not nest (the walk calls nothing that rebuilds), so one
  // program-wide buffer serves them all.
  std::vector<HListItemHandle>& rows = BuildRows();
  rows.clear();
  HListRowBuild state;
  state.list = list;
  AppendHListRows(nullptr, list->firstItem, 0, &state);

  OSErr result = noErr;
  const Size bytes = static_cast<Size>(rows.size() * sizeof(HListItemHandle));
  // An empty list asks for zero bytes and gets an empty handle, which keeps "no rows" distinct
  // from "no memory".
  list->rowTable = NewHandle(bytes);
  if (list->rowTable) {
    if (bytes) std::memcpy(*list->rowTable, rows.data(), static_cast<size_t>(bytes));
    list->rowCount = static_cast<SInt32>(rows.size());
  } else {
    result = memFullErr;
    list->rowCount = 0;
  }
  // Drops the handles, which could outlive their items here, but keeps the buffer's capacity for
  // the next rebuild.
  rows.clear();
  list->rowTableDisposals = HListItemDisposals();

  if (HListHasScrollBar(list) && list->treeMode == 1) {
    const SInt16 rowHeight = HListEffectiveRowHeight(list);
    // A list 100 high with rows of 16 has a page of 6, so 20 rows give a maximum of 14. If
    // firstVisible was 17, the fallback below brings it down to 14; a value is taken over only
    // when it lowers firstVisible.
    const SInt32 page = rowHeight > 0 ? ListHeight(list) / rowHeight : 0;
    const SInt32 maximum = std::max<SInt32>(list->rowCount - page, 0);
    const SInt32 value =
        HListView().setScrollBarRange
            ? HListView().setScrollBarRange(list, PinToShort(page), PinToShort(maximum))
            : std::min(list->firstVisible, maximum);
    if (value < list->firstVisible) list->firstVisible = value;
  }
  list->dirty = 0;
  return result;
}

namespace {

// One sibling chain being appended: where it stands, and for the item whose
// branch is being walked, the sublist that counts the branch's rows.
struct ChainWalk {
  HListItemHandle parent;
  HListItemHandle chain;
  // Stays on the item whose branch is being walked until that branch is finished, since its
  // expanded flag is read again then.
  HListItemHandle item;
  SInt16 depth;
  SInt32 sum;
  bool anyChildren;
  HListRecord* walkedSublist;
};

// Takes the item's children again from its sublist, or forgets a sublist
// that is no longer live; answers the live sublist.
HListRecord* RefreshSublist(HListItemHandle item) {
  if (!RowItem(item).sublist) return nullptr;
  HListRecord* sublist = LiveHListSublist(item);
  if (sublist) {
    // The item's firstChild is a copy of the sublist's firstItem and goes stale when the sublist's
    // first item is deleted or replaced.
    RowItem(item).firstChild = sublist->firstItem;
  } else {
    RowItem(item).sublist = nullptr;
    RowItem(item).sublistReference = 0;
    RowItem(item).firstChild = nullptr;
  }
  return sublist;
}

}  // namespace

// The walk keeps its own stack of chains: a tree nested as deep as a method
// cares to build it does not deepen the process's stack.
SInt32 AppendHListRows(HListItemHandle parent, HListItemHandle chain, SInt16 depth,
                       HListRowBuild* state) {
  HListRecord* list = state->list;
  std::vector<ChainWalk> walks{{parent, chain, chain, depth, 0, false, nullptr}};
  for (;;) {
    ChainWalk& walk = walks.back();
    HListItemHandle item = walk.item;
    if (!item) {
      // Whether a chain has a parent item is known only at its end, so the flag is set in a second
      // pass over all siblings, including those before the first parent.
      if (walk.anyChildren)
        for (HListItemHandle sibling = walk.chain; sibling; sibling = NextOf(sibling))
          RowItem(sibling).siblingsHaveChildren = 1;
      const SInt32 added = walk.sum;
      walks.pop_back();
      if (walks.empty()) return added;
      // Back in the chain whose current item's branch this was.
      ChainWalk& outer = walks.back();
      if (outer.walkedSublist)
        ForgetSublistRows(outer.walkedSublist, RowItem(outer.item).expanded ? added : 0);
      outer.walkedSublist = nullptr;
      // The branch's rows plus the item itself: an item showing two leaf children adds 3.
      outer.sum += added + 1;
      outer.item = NextOf(outer.item);
      continue;
    }
    RowItem(item).depth = walk.depth;
    RowItem(item).parent = walk.parent;
    BuildRows().push_back(item);
    ++state->rowCounter;
    HListRecord* sublist = RefreshSublist(item);
    if (RowItem(item).firstChild) list->hasParentRows = 1;
    RowItem(item).siblingsHaveChildren = 0;
    if (!RowItem(item).firstChild) {
      walk.sum += 1;
      walk.item = NextOf(item);
      continue;
    }
    walk.anyChildren = true;
    // In tree mode 0 branches are shown even when their items are collapsed.
    const bool shown = RowItem(item).expanded || list->treeMode == 0;
    if (shown) {
      walk.walkedSublist = sublist;
      // Depths past the 16-bit field stay at its largest.
      const auto childDepth = static_cast<SInt16>(std::min(walk.depth + 1, 32767));
      // Growing the stack can move its elements, so walk must not be used after this push;
      // walkedSublist is set before it for that reason.
      walks.push_back({item, RowItem(item).firstChild, RowItem(item).firstChild, childDepth, 0,
                       false, nullptr});
      continue;
    }
    if (sublist) {
      // Must come before the rows are forgotten, which clears the dirty flag tested here.
      if (sublist->dirty) CollapseHListSubtree(item, RowItem(item).firstChild, list);
      ForgetSublistRows(sublist, 0);
    }
    walk.sum += 1;
    walk.item = NextOf(item);
  }
}

// Works from an explicit stack and descends only into live sublists marked dirty; other branches
// are closed at their top item without visiting what lies below.
void CollapseHListSubtree(HListItemHandle parent, HListItemHandle chain, HListRecord* list) {
  std::vector<std::pair<HListItemHandle, HListItemHandle>> chains{{parent, chain}};
  while (!chains.empty()) {
    // Copied, not referenced, because the pop destroys the element.
    const auto [chainParent, first] = chains.back();
    chains.pop_back();
    for (HListItemHandle item = first; item; item = NextOf(item)) {
      RowItem(item).parent = chainParent;
      if (RowItem(item).firstChild || RowItem(item).sublist) RowItem(item).expanded = 0;
      if (!RowItem(item).sublist) continue;
      HListRecord* sublist = LiveHListSublist(item);
      if (!sublist) {
        RefreshSublist(item);
        continue;
      }
      if (sublist->dirty) {
        RowItem(item).firstChild = sublist->firstItem;
        chains.push_back({item, RowItem(item).firstChild});
      }
      ForgetSublistRows(sublist, 0);
    }
  }
  (void)list;
}

void PrepareHListForPopup(HListRecord* list) {
  if (!IsHListValid(list)) return;
  // Held as an item because its row number changes once collapsed branches are shown: with a
  // collapsed first item of two children, the second item moves from row 2 to row 4.
  HListItemHandle selected = GetHListSelectedItem(list);
  list->treeMode = 0;
  IgnoreStatus(UpdateHListRows(list), "a short row table keeps the rows it could hold");
  list->frameRect = list->areaRect;
  list->listRect = list->areaRect;
  if (selected) {
    const SInt32 row = GetHListItemRow(list, selected);
    if (row) list->selectedRow = row;
  }
  // Covers a selection that was not found again, and becomes 0 when the rebuild left no rows.
  list->selectedRow = std::min(list->selectedRow, list->rowCount);
  list->scrollBar = nullptr;
  list->popupPrepared = 1;
}

// Gives back one row per call when the end of the list leaves a gap: with 10 rows, 5 scrolled off
// and 6 visible, firstVisible goes from 5 to 4.
void FillHListViewAfterLayout(HListRecord* list, Handle) {
  if (!IsHListValid(list)) return;
  if (list->firstVisible > 0 && list->rowCount - list->firstVisible < list->visibleRows)
    ScrollHListUpOneRow(list);
}

HListRowMetrics PadHListRowMetrics(SInt16 ascent, SInt16 descent, SInt16 leading,
                                   SInt16 minRowHeight) {
  HListRowMetrics metrics{ascent, descent, leading,
                          static_cast<SInt16>(ascent + descent + leading)};
  if (minRowHeight > metrics.rowHeight) {
    // Half the extra height goes under the text and the rest into leading, so the three parts
    // still add up. Ascent 9, descent 3 and leading 0 padded to 17 give descent 5 and leading 3.
    metrics.descent = static_cast<SInt16>(descent + (minRowHeight - metrics.rowHeight) / 2);
    metrics.leading = static_cast<SInt16>(minRowHeight - metrics.descent - ascent);
    metrics.rowHeight = minRowHeight;
  }
  return metrics;
}

// A rowHeight of 0 means not measured yet. The result is stored in the list, so later font changes
// have no effect until it is set to 0 again; a measured height is at least 1 because callers
// divide by it.
SInt16 HListEffectiveRowHeight(HListRecord* list) {
  if (list->rowHeight == 0) {
    const FontSettingsState& fonts = FontSettings();
    SInt16 height = fonts.regularLineHeight;
    if (height <= 0) {
      FontInfo info{};
      platform::FontMetricsFor(fonts.defaultFont, fonts.regularSize, 0, &info);
      height = static_cast<SInt16>(info.ascent + info.descent + info.leading);
    }
    list->rowHeight = height > 0 ? height : 1;
  }
  return list->rowHeight;
}

// ---- Scrolling.

void ScrollHListUpOneRow(HListRecord* list) {
  if (!IsHListValid(list) || list->firstVisible < 1) return;
  const SInt16 rowHeight = HListEffectiveRowHeight(list);
  ActivateEditor(list, false);
  MoveEditor(list, rowHeight);
  if (HListView().scrollPixels) HListView().scrollPixels(list, rowHeight);
  list->firstVisible -= 1;
  // The row uncovered at the top: going from 5 to 4 exposes row 5.
  DrawRowIfValid(list, list->firstVisible + 1);
  ActivateEditor(list, true);
  SetBarValue(list, list->firstVisible);
}

void ScrollHListDownOneRow(HListRecord* list) {
  if (!IsHListValid(list)) return;
  const SInt16 rowHeight = HListEffectiveRowHeight(list);
  // Stops once the last row fits whole: 20 rows with 6 whole rows showing end at firstVisible 14.
  if (list->firstVisible >= list->rowCount - ListHeight(list) / rowHeight) return;
  ActivateEditor(list, false);
  MoveEditor(list, -rowHeight);
  if (HListView().scrollPixels) HListView().scrollPixels(list, static_cast<SInt16>(-rowHeight));
  list->firstVisible += 1;
  const SInt32 lastShown = list->firstVisible + list->visibleRows;
  if (list->selectedRow == lastShown && HListView().eraseRow) HListView().eraseRow(list, lastShown);
  // When the height is no whole number of rows, this row was cut off by the bottom edge before the
  // move and needs its lower part drawn.
  DrawRowIfValid(list, lastShown - 1);
  DrawRowIfValid(list, lastShown);
  ActivateEditor(list, true);
  SetBarValue(list, list->firstVisible);
}

// Positive counts move toward the top, negative ones toward the end. Steps beyond either end do
// nothing, so an oversized count is harmless.
void ScrollHListRows(HListRecord* list, SInt32 count) {
  if (!IsHListValid(list)) return;
  list->editPending = 0;
  for (SInt32 i = count; i < 0; ++i) ScrollHListDownOneRow(list);
  for (SInt32 i = 0; i < count; ++i) ScrollHListUpOneRow(list);
}

void ScrollHListToSelection(HListRecord* list, bool animate) {
  if (!IsHListValid(list) || list->treeMode == 0 || list->selectedRow == 0) return;
  const SInt16 rowHeight = HListEffectiveRowHeight(list);
  // If the height is not an exact multiple, the last of visibleRows is treated as cut off and does
  // not count as showing the selection. With height 100, rows of 16 and visibleRows 7, selecting
  // row 12 from the top gives a new firstVisible of 6, making row 12 the last whole one.
  const bool exact = ListHeight(list) == list->visibleRows * rowHeight;
  const SInt32 selected = list->selectedRow;
  const SInt32 first = list->firstVisible;
  const bool above = selected <= first;
  if (!above && selected <= first + list->visibleRows - (exact ? 0 : 1)) return;
  const SInt32 newFirst =
      above ? selected - 1
            : (exact ? selected - list->visibleRows : selected - list->visibleRows + 1);
  if (animate && newFirst == first + 1) {
    ScrollHListDownOneRow(list);
    return;
  }
  if (animate && newFirst == first - 1) {
    ScrollHListUpOneRow(list);
    return;
  }
  // A jump moves the bar and editor at once; without animate nothing is redrawn here, so drawing
  // is left to the caller.
  SetBarValue(list, newFirst);
  MoveEditor(list, static_cast<SInt32>(rowHeight) * (first - newFirst));
  list->firstVisible = newFirst;
  if (animate && HListView().drawList) HListView().drawList(list, false);
}

// Hands back the pointer as it was set, without checking that the list is still live.
HListRecord* CurrentHList() { return gCurrentList; }
void SetCurrentHList(HListRecord* list) { gCurrentList = list; }
bool HListHasScrollBar(const HListRecord* list) {
  return list->scrollBar != nullptr && list->popupPrepared == 0;
}

SInt16 PreviousHListThumbValue() { return gPreviousThumbValue; }
void SetPreviousHListThumbValue(SInt16 value) { gPreviousThumbValue = value; }

HListViewHooks& HListView() {
  static HListViewHooks hooks;
  return hooks;
}

}  // namespace forms
