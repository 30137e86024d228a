/*
 * Supplies the parts from which a mouse-following loop is built: a test for the end of the drag,
 * scrolling at the edges, exact comparisons and outlines. A loop polls, scrolls if needed,
 * recomputes its geometry, and draws the old outline again before the new one. The outlines use
 * whatever pen the caller has set, so erasing works only if pen and geometry are the same in both
 * calls.
 */
#include "chart/editor/ChartMouseTracking.h"

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartTransforms.h"
#include "chart/editor/ChartView.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"

namespace chart_tracking {

bool StillTracking() { return WaitMouseUp() && platform::MouseInputPending(); }

bool ScrollWhileTracking(ChartArea* area, Point mouse, bool allowed,
                         const std::function<void()>& feedback) {
  if (!allowed || (area->hScrollBar == nullptr && area->vScrollBar == nullptr)) return false;
  SInt32 dh = 0;
  SInt32 dv = 0;
  if (!AutoScrollTest(area, mouse, &dh, &dv)) return false;
  feedback();
  ScrollBy(area, dh, dv);
  feedback();
  return true;
}

bool SamePoint(Point a, Point b) { return a.h == b.h && a.v == b.v; }

bool SameDocPoint(const ChartDocPoint& a, const ChartDocPoint& b) {
  return a.x == b.x && a.y == b.y;
}

bool SameDocRect(const ChartDocRect& a, const ChartDocRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

void FrameDocBox(ChartArea* area, const ChartDocRect& rect) {
  Rect r;
  ChartDocRectToPixel(area, rect, &r);
  if (r.left < r.right && r.top < r.bottom) {
    // FrameRect draws inside the rectangle: one pixel more both ways keeps
    // the far edges on the points' pixels.
    const Rect frame{r.top, r.left, SInt16(r.bottom + 1), SInt16(r.right + 1)};
    FrameRect(&frame);
    return;
  }
  // The test above is on pixels, so a box with some width in the document also comes here when it
  // covers less than one pixel.
  MoveTo(r.left, r.top);
  LineTo(r.right, r.bottom);
}

void FrameTransformedDocBox(ChartArea* area, const ChartDocRect& rect) {
  const ChartDocPoint corners[4] = {
      ChartDocPoint{rect.top, rect.left}, ChartDocPoint{rect.top, rect.right},
      ChartDocPoint{rect.bottom, rect.right}, ChartDocPoint{rect.bottom, rect.left}};
  ChartDocPoint turned[4];
  for (int i = 0; i < 4; ++i) ChartApplyTransform(area, corners[i], &turned[i]);
  // Starting at the last corner lets four lines close the outline.
  ChartMoveToDoc(area, turned[3].x, turned[3].y);
  for (int i = 0; i < 4; ++i) ChartLineToDoc(area, turned[i].x, turned[i].y);
}

ChartDocPoint ThroughTransform(ChartArea* area, const ChartTransform& transform,
                               const ChartDocPoint& point) {
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  // ChartApplyTransform works with the area's transform, so the given one is lent to the area for
  // one call.
  ChartSetAreaTransform(area, transform);
  ChartDocPoint out;
  ChartApplyTransform(area, point, &out);
  ChartSetAreaTransform(area, saved);
  return out;
}

}  // namespace chart_tracking
