// Bar geometry: the rectangle of every bar of a column or picture chart.
//
// After the axes of a bar chart are laid out, its type asks for one
// rectangle per category and series, computed from the category axis (its
// slots and direction), the value scale and the type's three bar options:
// how the series of a category stand (side by side, stacked, stacked to
// 100 %), how much neighbouring bars overlap and how wide the gap between
// categories is. Drawing, selection marks, value labels, hit tests and
// point descriptions then all read the one table, so it is computed once
// per layout.
//
// Positions along the category axis are carried in 16.16 fixed point so
// that rounding does not accumulate over many categories; pixel edges are
// rounded halves away from zero.
//
// The bar options live in the type's tail (the bytes after the 2D block),
// laid out alike by the column and the picture chart: the barRects handle
// place, then horizontal, stacking, overlap and gap.
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

struct ChartArea;

// The bar types' tail (offsets in the record, after the 644 bytes of the
// common and 2D blocks).
namespace chartbars {
inline constexpr Size kBarRects = 644;  // handle place: the BarRectTable
inline constexpr Size kHorizontal = 648;
inline constexpr Size kStacking = 649;  // signed byte
inline constexpr Size kOverlap = 650;   // int16, 0 to 100
inline constexpr Size kGap = 652;       // int16, 0 to 100
inline constexpr Size kTailSize = 10;
inline constexpr Size kRecordSize = 654;
}  // namespace chartbars

// The BarRectTable a bar chart's `barRects` handle holds, in host order
// (no one stores it): int32 count = categories x series, then `count`
// Rects. The bar of category c and series s (both 1-based) is entry
// (c - 1) x series + (s - 1) (0-based): category by category, series by
// series within one. The rectangles are the bars without the depth offset,
// in the laid-out chart's coordinates.
inline constexpr Size kBarRectTableHeader = 4;
// The count of a table (0 for nil or a block too short for its header).
SInt32 BarRectCount(Handle table);
// Entry `entry` (0-based); the empty rectangle outside 0..count - 1.
Rect GetBarRect(Handle table, SInt32 entry);
// Entry (category, series) (both 1-based) of a table of seriesCount series.
Rect GetBarRectAt(Handle table, SInt16 category, SInt16 series, SInt16 seriesCount);
// Outside 0..count - 1: nothing.
void SetBarRect(Handle table, SInt32 entry, const Rect& rect);
// Every rectangle moved by (dh, dv); nothing for nil or an empty table.
void OffsetBarRects(Handle table, SInt16 dh, SInt16 dv);

// The chart's barRects handle (nil before the first layout).
Handle GetChartBarRects(ChartRecordHandle chart);

// Build a new table into the chart's barRects place (the previous one is
// overwritten, not disposed: the type disposes it before every layout).
// Upright: categories left to right along the bottom (right to left when
// the category axis is reversed), values upward from the bottom (downward
// from the top when the value axis is reversed). Sideways: categories
// bottom to top up the left side (top to bottom when reversed), values
// across from the left (from the right when reversed). Every bar is kept
// within the plot along the value axis. With no categories the table has
// count 0. No memory: barRects is nil and the Memory Manager error is
// answered.
[[nodiscard]] OSErr ChartBarRectsUpright(ChartArea* area, ChartRecordHandle chart);
[[nodiscard]] OSErr ChartBarRectsSideways(ChartArea* area, ChartRecordHandle chart);
