// A hierarchical list on the screen: laid out in its area of a window with
// its font's row height, its expand-icon column and its vertical scroll bar;
// the bar's tracking; and the screen steps of the row table's rebuild and
// scrolling (HListViewHooks of forms/entry/HListRows.h, installed from app/
// with the functions below).
#pragma once

#include "forms/entry/HListModel.h"
#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"

struct EventRecord;

namespace forms {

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
// The scroll bar's action routine while it is tracked (parts 20 to 23 and
// 129), on the current list (CurrentHList).
void HListScrollBarAction(ControlRef control, ControlPartCode part);
// Tracks a click in the list's scroll bar with HListScrollBarAction.
void TrackHListScrollBar(HListRecord* list, const EventRecord* event, ControlRef control);
// A click (global point) in the list's visible scroll bar is tracked there
// (true); any other click is left alone (false). The list selection's
// trackScrollBar.
bool TrackHListClickInScrollBar(HListRecord* list, const EventRecord* event);

// A picture reference's picture ('PICT' kinds; null for an icon or none) and
// size: the picture's frame, the icon's size, 0 x 0 for none.
Handle GetPictureByRef(PictureRef ref, SInt16* height, SInt16* width);

// The rows' screen steps (HListViewHooks members).
SInt16 SetHListScrollBarRange(HListRecord* list, SInt16 viewSize, SInt16 maximum);
void SetHListScrollBarValue(HListRecord* list, SInt16 value);

}  // namespace forms
