// Window mode: an area edited in a large window of its own, with the
// module's menus and its own event loop. This file holds the click
// counting that every mouse-down of the module goes through.
#pragma once

#include "platform/MacTypes.h"

// Near (each coordinate within this many pixels of the last click) and
// quick (within the double-click time) clicks make a series.
inline constexpr SInt16 kChartClickSlop = 4;

// Counts a mouse-down at `when` (ticks) and `where` (global): in a series
// of near and quick clicks the 2nd is a double click, the 3rd a triple
// click, the 4th a plain one, the 5th a double again (the doubleClick and
// tripleClick flags of the module's globals).
void ChartCountClicks(UInt32 when, Point where);
