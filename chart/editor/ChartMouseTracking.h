// What the creation tools and the moves and resizes of the selection share
// while they follow the mouse: the end of tracking, exact comparisons of
// points and boxes, the outline of a document box in patXor, and a point
// through a transform other than the area's.
#pragma once

#include <functional>

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"

struct ChartArea;

namespace chart_tracking {

// Polls the button (taking the next step of a scripted mouse path): true
// while it is held and more mouse input is coming, so that no loop outlives
// the path that drives it.
bool StillTracking();

// A point no mouse reaches: a loop that sets its last mouse to it
// recomputes at its next pass.
inline constexpr Point kNoMouse = {SInt16(-32768), SInt16(-32768)};

// With the mouse outside the content of an area that has scroll bars (the
// only areas with somewhere to go) and `allowed`, scrolls the view by the
// auto-scroll amounts: `feedback` erases the feedback before and draws the
// same geometry again after, where the content now shows it. True when
// the view moved (the caller then recomputes from the mouse).
bool ScrollWhileTracking(ChartArea* area, Point mouse, bool allowed,
                         const std::function<void()>& feedback);

inline SInt64 Abs64(SInt64 v) { return v < 0 ? -v : v; }
bool SamePoint(Point a, Point b);
bool SameDocPoint(const ChartDocPoint& a, const ChartDocPoint& b);
bool SameDocRect(const ChartDocRect& a, const ChartDocRect& b);

// The box's outline in the current pen, each pixel drawn once, so that in
// patXor a second call erases it; a box without width or height is a line.
void FrameDocBox(ChartArea* area, const ChartDocRect& rect);
// The box's four corners through the area's transform, joined by lines
// (the outline of a turned object).
void FrameTransformedDocBox(ChartArea* area, const ChartDocRect& rect);
// The point through `transform`; the area's own transform is left as it was.
ChartDocPoint ThroughTransform(ChartArea* area, const ChartTransform& transform,
                               const ChartDocPoint& point);

}  // namespace chart_tracking
