// The behaviour of a hierarchical list without its pixels: the single and
// multiple selection, selecting an item anywhere in the tree (expanding its
// ancestors), expanding and collapsing rows, and what a mouse-down or a key
// does to the list, type-ahead among siblings included.
//
// The owner clears `acted` and `editedRow` before it passes a click or a
// key; HListClick and HListKey clear the three event flags on entry and
// leave in the list what happened (collapsedEvent, expandedEvent,
// selectionEvent, acted, editedRow), which the list object of a form turns
// into form events.
//
// Drawing, the triangle's tracking, the in-place editor and a toolbox
// dialog's buttons sit above this library: the steps that need them go
// through HListViewHooks (HListRows.h) and HListInteractionHooks below, and
// are skipped while those are empty, so a list without a window keeps its
// numbers right.
//
// The type-ahead buffer and its time are program-wide: typing into two
// lists within 45 ticks continues one buffer.
#pragma once

#include "forms/entry/HListModel.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

struct OpaqueWindowPtr;
using WindowRef = OpaqueWindowPtr*;

namespace forms {

// ---- Selection and expansion.

// Selects the item's row, expanding its collapsed ancestors (and the item
// itself when `expandItem` and it has children); leaves multiple selection
// when the row changes and ends in-place editing. Scrolls to the row when
// `tag` differs from the list's selectionTag or is -1. False, nothing
// changed, when the item is not in the list.
bool SelectHListItem(HListRecord* list, HListItemHandle item, bool expandItem, SInt32 tag);
// Expands every collapsed ancestor of `item` below `chain` (children are
// searched before the next sibling); *changed is set when one was collapsed.
// True when the item was found.
bool ExpandHListAncestors(HListItemHandle chain, HListItemHandle item, bool* changed,
                          HListRecord* list);
// Selects `item` when it has that data and key, else the item
// FindHListItemByKey finds (kHListAnyKey matches any key). True when an item
// was selected.
bool SelectHListItemByKey(HListRecord* list, SInt32 data, SInt16 key, HListItemHandle item,
                          bool expandItem);
// Expands or collapses the item of `row` (-1: the selected row) when it has
// children, rebuilds the rows, keeps the selection in view and redraws.
void ToggleHListRow(HListRecord* list, WindowRef window, SInt32 row);
// Clears expanded on the item and every item below it.
void CollapseHListItemDeep(HListItemHandle item, HListRecord* list);

// ---- Multiple selection.

// Entering or leaving the mode unmarks every row but selectedRow.
void SetHListMultiSelectMode(HListRecord* list, bool on);
// In multiple selection marks every row and redraws.
void SelectAllHListRows(HListRecord* list);
// selectedRow outside multiple selection; the first marked row inside it;
// 0 none.
SInt32 GetHListFirstMarkedRow(HListRecord* list);
// selectedRow, but 0 in multiple selection when no row is marked.
SInt32 GetHListSelectedRowIfMarked(HListRecord* list);
// Unmarks `fromRow` and marks `toRow` (either may be outside the rows).
void MoveHListSelectionMark(HListRecord* list, SInt32 fromRow, SInt32 toRow);
// The two flags; false for no list.
bool IsHListMultiSelectAllowed(const HListRecord* list);
bool IsHListMultiSelectOn(const HListRecord* list);

// ---- Clicks and keys.

// The part codes a click in the list's scroll bar adds to the item hit.
inline constexpr SInt16 kHListScrollBarHit = 2000;
// Handles a mouse-down (event->where in the list's local coordinates). True
// for a double click the owner reports (in dialog mode *itemHit may become
// openButtonItem). A disabled list or a click outside frameRect does
// nothing and answers false.
bool HListClick(HListRecord* list, const EventRecord* event, SInt16* itemHit);
// Handles a key-down (what 3; a message of -1 takes its character from the
// low byte of where and counts as typed with the Command key). True when the
// list handled it; *textChanged when the key went into the editor's text.
bool HListKey(HListRecord* list, const EventRecord* event, bool* textChanged);

// The program-wide type-ahead: at most kHListTypeAheadLength characters,
// emptied when a key comes more than kHListTypeAheadTicks from the one
// before.
inline constexpr UInt8 kHListTypeAheadLength = 10;
inline constexpr UInt32 kHListTypeAheadTicks = 45;
struct HListTypeAhead {
  Str255 text = {0};
  UInt32 lastKeyTime = 0;
};
HListTypeAhead& HListTypeAheadBuffer();
// The row to select for the buffer from `item` (the selected item): among
// the direct children of the item when it is expanded with children, else
// among its siblings, the first whose text does not sort before the buffer;
// 0 none.
SInt32 FindHListTypeAheadRow(HListRecord* list, HListItemHandle item);
// Selects FindHListTypeAheadRow's row of the selected item, when it differs.
void SelectHListTypeAhead(HListRecord* list);

// What clicks and keys need from above this library: the triangle's
// tracking, the scroll bar and the in-place editor. Installed when the
// server's forms start: the scroll bar by app/FormsRuntimeServices.cpp, the
// triangle by forms/entry/ui/HListDrawing.cpp and the editor by
// forms/entry/ui/HListEditing.cpp, both through app/; an empty member skips
// its step (an empty trackTriangle counts as released inside when the point
// is in the triangle's column).
struct HListInteractionHooks {
  // -1 when `where` is outside the row's triangle; else tracks until the
  // button is released: 1 inside, 0 outside.
  SInt16 (*trackTriangle)(Point where, HListItemHandle item, HListRecord* list,
                          SInt32 row) = nullptr;
  // Starts in-place editing of the selected row (BeginHListEdit).
  void (*beginEdit)(HListRecord* list) = nullptr;
  // Deletes the editor without storing its text and redraws the owner.
  void (*cancelEdit)(HListRecord* list) = nullptr;
  // True when the click lies in the editor's frame grown by 2 pixels.
  bool (*pointInEditor)(HListRecord* list, Point where) = nullptr;
  // True when the point lies in the row's text rectangle (a second click
  // there asks for in-place editing); empty: the whole row.
  bool (*pointInRowText)(HListRecord* list, SInt32 row, Point where) = nullptr;
  // Passes a click or key to the editor; for a key, true when it changed
  // the text.
  bool (*editorEvent)(HListRecord* list, const EventRecord* event) = nullptr;
  // Tracks a click that lies in the list's visible scroll bar
  // (TrackHListScrollBar); false, nothing done, for a click elsewhere.
  bool (*trackScrollBar)(HListRecord* list, const EventRecord* event) = nullptr;
  // The system beep of a character the editor's filter refuses.
  void (*beep)() = nullptr;
};
HListInteractionHooks& HListInteraction();

}  // namespace forms
