// The rows of a hierarchical list: the row table rebuilt from the tree (one
// row per shown item, in pre-order), the layout of a list in its area with
// its scroll bar, the flat rows of a list prepared for a pop-up, and
// scrolling.
//
// Row r (1-based) is drawn at listRect.top + rowHeight * (r - firstVisible -
// 1). The rebuild also sets each item's depth, parent and sibling flag, and
// resets the branches it does not show, so items added under a collapsed
// parent come in collapsed.
//
// The pixels (drawing rows, moving them, the in-place editor) belong to the
// list's drawing and editing, which sit above this library: they reach it
// through HListViewHooks. Without them installed every step here still keeps
// the list's numbers (firstVisible, the scroll bar, the editor's offset
// request) right, which is all a list without a window needs.
#pragma once

#include "forms/entry/HListModel.h"
#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"

struct EventRecord;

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

// Filter modes of InstallHListInArea.
enum : SInt16 { kHListFilterOff = 0, kHListFilterSet = 1, kHListFilterKeep = 2 };

// Lays the list out in areaRect (the caller set areaRect, listFont, listSize,
// foreColor, backColor, editable and multiSelectAllowed): font metrics and
// row height (minRowHeight pads descent and leading), the expand-icon
// column, the rectangles, visible rows, the selection's position, and the
// scroll bar: `existingBar`, or a new one in `host` (none without a host).
// `filter` is 32 bytes, read for kHListFilterSet only.
void InstallHListInArea(HListRecord* list, Handle objectRecord, ControlRef existingBar,
                        WindowRef host, SInt16 filterMode, const UInt8* filter, bool selectFirst);
// Flat rows for a pop-up or tab control: treeMode 0, no inset, no bar; the
// selection follows its item.
void PrepareHListForPopup(HListRecord* list);
// Scrolls back one row when the last rows leave part of the view empty.
void FillHListViewAfterLayout(HListRecord* list, Handle objectRecord);

// The font metrics InstallHListInArea derives for a line of `ascent`,
// `descent` and `leading` under minRowHeight; exposed for the drawing.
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
// The scroll bar's action routine while it is tracked (parts 20 to 23 and
// 129), on the current list.
void HListScrollBarAction(ControlRef control, ControlPartCode part);
// Tracks a click in the list's scroll bar with HListScrollBarAction.
void TrackHListScrollBar(HListRecord* list, const EventRecord* event, ControlRef control);
// The list whose scroll bar is being tracked (HListClick and HListKey set it
// too), or null.
HListRecord* CurrentHList();
void SetCurrentHList(HListRecord* list);
// The thumb value live tracking compares against.
SInt16 PreviousHListThumbValue();
void SetPreviousHListThumbValue(SInt16 value);

// What the pixels need from the list's drawing and in-place editing (above
// this library). Installed by forms/entry/ui (the list drawing and editing);
// an empty member skips its step.
struct HListViewHooks {
  // Ends in-place editing, storing the text as a Return would not (the
  // editing's EndHListEdit).
  void (*endEdit)(HListRecord* list) = nullptr;
  // Draws one row (1-based) of the list, clipped to listRect.
  void (*drawRow)(HListRecord* list, SInt16 row) = nullptr;
  // Erases a row's rectangle in the list colours.
  void (*eraseRow)(HListRecord* list, SInt16 row) = nullptr;
  // Draws the whole list; `offscreen` asks for double buffering.
  void (*drawList)(HListRecord* list, bool offscreen) = nullptr;
  // Moves listRect's pixels down by `dv` (negative: up), clipped to listRect.
  void (*scrollPixels)(HListRecord* list, SInt16 dv) = nullptr;
  // Moves the editor by `dv` pixels; `deactivate` around a pixel scroll.
  void (*moveEditor)(HListRecord* list, SInt16 dv) = nullptr;
  void (*activateEditor)(HListRecord* list, bool active) = nullptr;
  // The width and height of a picture reference, as the drawing sizes it;
  // 0, 0 for none.
  void (*pictureSize)(PictureRef ref, SInt16* width, SInt16* height) = nullptr;
};
HListViewHooks& HListView();

}  // namespace forms
