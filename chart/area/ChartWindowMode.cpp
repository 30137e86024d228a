/*
 * Classifies a mouse-down as plain, double or triple by comparing it with the last click's time
 * and place, kept in the module's globals.
 */
#include "chart/area/ChartWindowMode.h"

#include <cstdlib>

#include "chart/base/ChartGlobals.h"
#include "platform/Events.h"

void ChartCountClicks(UInt32 when, Point where) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  const bool nearLast = std::abs(SInt32(where.v) - g->lastClickV) <= kChartClickSlop &&
                        std::abs(SInt32(where.h) - g->lastClickH) <= kChartClickSlop;
  // Unsigned, so a tick count that wrapped still measures forward.
  const bool quick = UInt32(when - g->lastClickTime) <= GetDblTime();
  const bool series = nearLast && quick;
  // Both old flags are read before either is rewritten. A fourth click finds tripleClick set and
  // clears both, so the fifth can be a double.
  const bool wasDouble = g->doubleClick != 0;
  const bool wasTriple = g->tripleClick != 0;
  g->tripleClick = series && wasDouble && !wasTriple ? 1 : 0;
  g->doubleClick = series && !wasDouble && !wasTriple ? 1 : 0;
  g->lastClickTime = when;
  g->lastClickV = where.v;
  g->lastClickH = where.h;
}
