// The rows of a hierarchical list: the row table rebuilt from the tree (one
// row per shown item, in pre-order), the flat rows of a list prepared for a
// pop-up, and scrolling by rows.
//
// Row r (1-based) is drawn at listRect.top + rowHeight * (r - firstVisible -
// 1). The rebuild also sets each item's depth, parent and sibling flag, and
// resets the branches it does not show, so items added under a collapsed
// parent come in collapsed.
//
// Laying a list out in a window with its scroll bar, and tracking the bar,
// are the screen's (forms/entry/ui/HListLayout.h). The pixels, the bar and
// the in-place editor are reached through HListViewHooks; without them a
// list keeps its numbers (rows, firstVisible, selection) right, which is all
// a list without a window needs.
#pragma once

#include "forms/entry/HListModel.h"
#include "platform/MacTypes.h"

namespace forms {

// What the row rebuild carries down the tree.
struct HListRowBuild {
  HListRecord* list = nullptr;
  SInt32 rowCounter = 0;  // rows appended so far
};

// Rebuilds rowTable, depth, parent and sibling flags; updates the scroll bar
// (view size, maximum; firstVisible follows a value the new maximum pinned
// lower); clears dirty. Ends in-place editing first. memFullErr when the
// row table could not grow: the rows appended so far stay.
OSErr UpdateHListRows(HListRecord* list);
// Appends the rows of `chain` (and its shown branches) under `parent` at
// `depth`; the number of rows added.
SInt32 AppendHListRows(HListItemHandle parent, HListItemHandle chain, SInt16 depth,
                       HListRowBuild* state);
// Resets a hidden branch: collapses its items, takes firstChild again from
// live dirty sublists, forgets sublists that are no longer live.
void CollapseHListSubtree(HListItemHandle parent, HListItemHandle chain, HListRecord* list);

// Flat rows for a pop-up or tab control: treeMode 0, no inset, no bar; the
// selection follows its item.
void PrepareHListForPopup(HListRecord* list);
// Scrolls back one row when the last rows leave part of the view empty.
void FillHListViewAfterLayout(HListRecord* list, Handle objectRecord);

// The row metrics of a font line of `ascent`, `descent` and `leading` under
// minRowHeight: a taller minimum pads descent by half the difference and
// leading by the rest.
struct HListRowMetrics {
  SInt16 ascent = 0;
  SInt16 descent = 0;
  SInt16 leading = 0;
  SInt16 rowHeight = 0;
};
HListRowMetrics PadHListRowMetrics(SInt16 ascent, SInt16 descent, SInt16 leading,
                                   SInt16 minRowHeight);
// The row height to use: rowHeight, or the default font's line height when 0.
SInt16 HListEffectiveRowHeight(HListRecord* list);

// ---- Scrolling.

void ScrollHListUpOneRow(HListRecord* list);
void ScrollHListDownOneRow(HListRecord* list);
// Scrolls `count` rows, positive towards the top.
void ScrollHListRows(HListRecord* list, SInt32 count);
// Scrolls so that the selected row is fully visible; with `animate` a move
// of one row scrolls the pixels, any other draws the list.
void ScrollHListToSelection(HListRecord* list, bool animate);
// The list whose scroll bar is being tracked (HListClick and HListKey set it
// too), or null.
HListRecord* CurrentHList();
void SetCurrentHList(HListRecord* list);
// Whether the list has a scroll bar of its own (not one prepared away for a
// pop-up).
bool HListHasScrollBar(const HListRecord* list);
// The thumb value live tracking compares against.
SInt16 PreviousHListThumbValue();
void SetPreviousHListThumbValue(SInt16 value);

// What the rows need from the list's screen (its layout and scroll bar, its
// drawing and its in-place editing, all above this library). Installed when
// the server's forms start: the scroll bar by app/FormsRuntimeServices.cpp,
// the drawing by forms/entry/ui/HListDrawing.cpp and the editing by
// forms/entry/ui/HListEditing.cpp, both through app/; an empty member skips
// its step.
struct HListViewHooks {
  // Ends in-place editing (the editing's EndHListEdit).
  void (*endEdit)(HListRecord* list) = nullptr;
  // Draws one row (1-based) of the list, clipped to listRect.
  void (*drawRow)(HListRecord* list, SInt32 row) = nullptr;
  // Erases a row's rectangle in the list colours.
  void (*eraseRow)(HListRecord* list, SInt32 row) = nullptr;
  // Draws the whole list; `offscreen` asks for double buffering.
  void (*drawList)(HListRecord* list, bool offscreen) = nullptr;
  // Moves listRect's pixels down by `dv` (negative: up), clipped to listRect.
  void (*scrollPixels)(HListRecord* list, SInt16 dv) = nullptr;
  // Moves the editor by `dv` pixels.
  void (*moveEditor)(HListRecord* list, SInt16 dv) = nullptr;
  // Deactivates the editor before a pixel scroll; reactivates it and draws
  // the focus ring after.
  void (*activateEditor)(HListRecord* list, bool active) = nullptr;
  // Sets the bar's view size and maximum with the bar hidden, restores its
  // visibility and adds its bounds to the window's pending update when
  // visible; answers the bar's value afterwards.
  SInt16 (*setScrollBarRange)(HListRecord* list, SInt16 viewSize, SInt16 maximum) = nullptr;
  void (*setScrollBarValue)(HListRecord* list, SInt16 value) = nullptr;
};
HListViewHooks& HListView();

}  // namespace forms
