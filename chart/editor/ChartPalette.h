// The strip at the top of an area (27 pixels): the chart type button at its
// left and the palette of the seven drawing tools, their tips and tips for
// the chart parts under the mouse, and the module's busy cursor.
//
// Buttons are drawn from colour icons ('cicn' id, + 200 pressed) or
// black-and-white ones ('ICN#'); a missing icon or cursor draws or sets
// nothing. Tip texts are 'STR#' 14512 items 22 to 39.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

inline constexpr SInt16 kChartChartButtonIcon = 14510;  // 'cicn'
inline constexpr SInt16 kChartToolIconBase = 14520;     // 'cicn' 14520 + tool
inline constexpr SInt16 kChartTipStrings = 14512;       // 'STR#'
inline constexpr SInt16 kChartWatchCursor = 4;
inline constexpr SInt16 kChartStandardCursor = 14500;
inline constexpr UInt32 kChartTipDelay = 20;    // ticks the mouse rests first
inline constexpr SInt16 kChartChartButton = 7;  // the button after the seven tools

// The tool record's icon id (a colour icon: negative).
SInt16 ChartToolIconId(SInt16 tool);

void LayoutPalette(ChartArea* area);
void PaletteRect(const ChartArea* area, Rect* out);
void ChartButtonRect(const ChartArea* area, Rect* out);
void DrawPalette(ChartArea* area);
// state 0 up, 2 pressed.
void DrawTool(ChartArea* area, SInt16 index, SInt16 state);
void DrawChartButton(ChartArea* area);
// iconId <= 0: 'cicn' -iconId (+ 100 state 1, + 200 state 2), greyed over
// when disabled; above 0: the 'ICN#' on shaded ground.
void DrawToolButton(ChartArea* area, SInt16 state, bool disabled, SInt16 iconId, const Rect& rect);
// The enabled tool under the point and its rectangle, or -1.
SInt16 HitTestPalette(ChartArea* area, Point point, Rect* rect);
void SelectTool(ChartArea* area, SInt16 index);
// Indexes above 6 are ignored; the current tool stays current.
void SetToolDisabled(ChartArea* area, SInt16 index, bool disabled);
// On idle (point nil: the mouse's position) and on mouse moves.
void TrackTips(ChartArea* area, const Point* point);

void BeginBusy(ChartArea* area);
void EndBusy();
void EndBusyWithCursor(SInt16 cursorId);
// The cursor the module last set ('CURS' id), 0 before any.
SInt16 ChartCurrentCursorId();
