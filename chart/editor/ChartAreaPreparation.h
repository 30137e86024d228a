// Helpers between the area, the object model and the editing commands:
// preparing an area before it handles an event, reaching the selection,
// switching and reading the drawing tool, and the Duplicate command with
// the placement that keeps its copy on the page.
#pragma once

#include "platform/MacTypes.h"

struct ChartArea;

// The default offset of a duplicate: 10 pixels right and down.
inline constexpr SInt32 kChartDuplicateOffsetX = 10240;
inline constexpr SInt32 kChartDuplicateOffsetY = -10240;

// Sets the pixel origin from the stored one and, with two or more enabled
// scripts, records the keyboard script. Nothing for nil.
void ChartPrepareArea(ChartArea* area);
// The selection group's member list, or nil.
Handle ChartSelectionList(ChartArea* area);
// The one selected object; nil when none or several are, or when it is a
// group and groups are not allowed.
Handle ChartSingleSelectedObject(ChartArea* area, bool groupsAllowed);
// Makes `object` (a group or nil) the selection: the event code becomes 11
// (selection changed) unless a pending code is kept by the area's event
// mask; both redraw flags set, the duplicate-in-progress flag cleared.
void ChartSetSelectionObject(ChartArea* area, Handle object);
// Tools 0 to 6 only (others change nothing); clears the sticky flag.
void ChartSetTool(ChartArea* area, SInt16 tool);
SInt8 ChartToolCreationMode(ChartArea* area);
Handle ChartToolTemplate(ChartArea* area);
// The Duplicate command: 0, or the copy's or the document limit's error.
[[nodiscard]] OSErr ChartDuplicateSelection(ChartArea* area);
// Moves the copy by the last offset (again), the default offset, or none,
// the first whose every member still meets the page; one beep at the first
// refusal.
void ChartPlaceDuplicate(ChartArea* area, bool again, Handle object);
bool ChartObjectOnPage(ChartArea* area, Handle object);
bool ChartMembersOnPage(ChartArea* area, Handle members);
bool ChartMembersFitOffset(ChartArea* area, SInt32 dx, SInt32 dy, Handle members);

// Entry-point hooks that do nothing: 0; the argument; the figure ignored.
SInt16 ChartStartupCheck();
SInt32 ChartReturnSelf(SInt32 value);
void ChartNoteFreeMemory(SInt32 bytes);
