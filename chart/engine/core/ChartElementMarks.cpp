/*
 * Draws the handles of a selected chart part, tests points against axis parts and segments, and
 * drags the legend. Marks and axis hit tests take their rectangles from the same lookup in the
 * stored record, so the marked area and the area that can be hit agree. Both check that the record
 * is 2D and long enough before that lookup. The drag works on a screen outline alone and changes
 * the record after the button is released, if the mouse has moved.
 */
#include "chart/engine/core/ChartElementMarks.h"

#include <algorithm>

#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartAxes.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartUndo.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/draw/Regions.h"

namespace cr = chartrec;

namespace {

// The blocks of the two axes lie one stride apart, so axis 1 is found one block size after axis 0.
// Record, length and axis must be checked by the caller; a kind other than axis or labels is read
// as a title.
Rect MarksAxisRect(ChartRecordHandle chart, SInt16 kind, SInt16 axis) {
  switch (kind) {
    case kChartElementAxis:
      return ChartGetRect(chart, cr::kAxes2D + Size(axis) * cr::kAxisSize + cr::kAxisHitRect);
    case kChartElementAxisLabels:
      return ChartGetRect(
          chart, cr::kAxisLabels2D + Size(axis) * cr::kAxisTextBlockSize + cr::kTextBlockRect);
    default:
      return ChartGetRect(chart,
                          cr::kAxisTitles2D + Size(axis) * cr::kAxisTitleSize + cr::kTextBlockRect);
  }
}

// The first of the two axes' rectangles of a kind that holds the point.
UInt8 MarksHitAxisPart(SInt16 kind, SInt16* index, Point where, ChartRecordHandle chart) {
  if (!chart || !*chart || !ChartIs2D(chart) || ChartRecordLength(chart) < kChartRecord2DBase)
    return 0;
  // Axis 0 is tried first and wins where the two rectangles overlap.
  for (SInt16 axis = 0; axis <= 1; ++axis) {
    const Rect r = MarksAxisRect(chart, kind, axis);
    if (PtInRect(where, &r)) {
      if (index) *index = axis;
      return 1;
    }
  }
  return 0;
}

}  // namespace

void DrawHandleAt(ChartArea*, SInt16 h, SInt16 v) {
  // Fields run top, left, bottom, right. For h 10 and v 20 they are 17, 7, 24 and 14; bottom and
  // right are outside the painted area, so the point is the centre of the square. The sums are
  // made in double, so a coordinate near the 16-bit limit is clamped instead of wrapping.
  const Rect square = {ChartClampToPixel(double(v) - 3), ChartClampToPixel(double(h) - 3),
                       ChartClampToPixel(double(v) + 4), ChartClampToPixel(double(h) + 4)};
  PaintRect(&square);
}

void DrawRectHandles(ChartArea* area, const Rect& rect) {
  // Added in 32 bits because two large coordinates, such as 20000 and 20000, exceed 16 bits before
  // the halving.
  const SInt16 middleH = SInt16((SInt32(rect.left) + rect.right) / 2);
  const SInt16 middleV = SInt16((SInt32(rect.top) + rect.bottom) / 2);
  DrawHandleAt(area, rect.left, rect.top);
  DrawHandleAt(area, middleH, rect.top);
  DrawHandleAt(area, rect.right, rect.top);
  DrawHandleAt(area, rect.right, middleV);
  DrawHandleAt(area, rect.right, rect.bottom);
  DrawHandleAt(area, middleH, rect.bottom);
  DrawHandleAt(area, rect.left, rect.bottom);
  DrawHandleAt(area, rect.left, middleV);
}

void DrawPointHandles(ChartArea* area, SInt16 count, const Point* points) {
  if (!points) return;
  for (SInt16 i = 0; i < count; ++i) DrawHandleAt(area, points[i].h, points[i].v);
}

void DrawSelectionMarks(ChartArea* area, SInt16 orientation, ChartRecordHandle chart) {
  if (!chart || !*chart || !ChartIs2D(chart) || ChartRecordLength(chart) < kChartRecord2DBase)
    return;
  const SInt32 id = GetChartSelectionId(chart);
  const SInt16 kind = ChartElementKindOf(id);
  const SInt16 axis = ChartElementIndexOf(id);
  switch (kind) {
    case kChartElementPlot: DrawRectHandles(area, GetChartPlotRect(chart)); return;
    case kChartElementLegend: ChartLegendHandles(area, chart); return;
    default: break;
  }
  // The range test relies on axis, labels, title and the two grids having consecutive kind
  // numbers, 3 to 7. A new kind placed among them would pass it and be treated as an axis part.
  if (kind < kChartElementAxis || kind > kChartElementMinorGrid || (axis != 0 && axis != 1)) return;
  if (kind == kChartElementMajorGrid || kind == kChartElementMinorGrid) {
    const SInt16 which = kind == kChartElementMajorGrid ? kChartGridMajor : kChartGridMinor;
    if (orientation)
      ChartGridHandlesSideways(area, axis, which, chart);
    else
      ChartGridHandlesUpright(area, axis, which, chart);
    return;
  }
  const Rect r = MarksAxisRect(chart, kind, axis);
  if (kind != kChartElementAxis) {
    DrawRectHandles(area, r);
    return;
  }
  // An axis line: its two ends, along its length.
  if (r.bottom - r.top < r.right - r.left) {
    // The longer side gives the direction. A rectangle from h 40 to 240 and v 100 to 106 gets its
    // handles at h 40 and 240, both at v 103.
    const SInt16 v = SInt16((SInt32(r.top) + r.bottom) / 2);
    DrawHandleAt(area, r.left, v);
    DrawHandleAt(area, r.right, v);
  } else {
    // Upright lines come here, and so does a rectangle with equal sides.
    const SInt16 h = SInt16((SInt32(r.left) + r.right) / 2);
    DrawHandleAt(area, h, r.top);
    DrawHandleAt(area, h, r.bottom);
  }
}

UInt8 HitAxis(ChartArea*, SInt16* index, Point where, ChartRecordHandle chart) {
  return MarksHitAxisPart(kChartElementAxis, index, where, chart);
}
UInt8 HitAxisTitle(ChartArea*, SInt16* index, Point where, ChartRecordHandle chart) {
  return MarksHitAxisPart(kChartElementAxisTitle, index, where, chart);
}
UInt8 HitAxisLabels(ChartArea*, SInt16* index, Point where, ChartRecordHandle chart) {
  return MarksHitAxisPart(kChartElementAxisLabels, index, where, chart);
}

UInt8 HitSegment(Point where, SInt16 startH, SInt16 startV, SInt16 endH, SInt16 endV) {
  if (where.h < std::min(startH, endH) || where.h > std::max(startH, endH)) return 0;
  if (where.v < std::min(startV, endV) || where.v > std::max(startV, endV)) return 0;
  // A level or upright segment has a range of a single coordinate in one direction, so passing the
  // tests above already puts the point on it. Returning here also keeps the slope from dividing by
  // zero.
  if (startH == endH || startV == endV) return 1;
  const float slope = float(SInt32(endV) - startV) / float(SInt32(endH) - startH);
  // Despite its name, x is a vertical position. From (0, 0) to (100, 50) with where.h 40 it is 20,
  // so v from 17 to 22 counts as a hit.
  const float x = float(startV) + slope * float(SInt32(where.h) - startH);
  // The 6 x 6 box around the segment's point at h; bottom and right out.
  const SInt32 top = SInt32(x - 3.0f);
  const SInt32 bottom = SInt32(x + 3.0f);
  const SInt32 left = SInt32(where.h) - 3;
  const SInt32 right = SInt32(where.h) + 3;
  return where.v >= top && where.v < bottom && where.h >= left && where.h < right ? 1 : 0;
}

UInt8 TrackLegend(ChartArea* area, Point where, ChartRecordHandle chart) {
  if (!chart || !*chart) return 0;
  Rect outline = ChartLegendFrame(chart);
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  PenMode(patXor);
  FrameRect(&outline);
  Point last = where;
  while (StillDown()) {
    Point mouse;
    GetMouse(&mouse);
    if (mouse.h == last.h && mouse.v == last.v) continue;
    // Framing the same rectangle twice in XOR restores the pixels, so the old outline is drawn
    // again to erase it before the new one appears. The calls must stay paired or a trace remains
    // on screen.
    FrameRect(&outline);
    OffsetRect(&outline, SInt16(mouse.h - last.h), SInt16(mouse.v - last.v));
    FrameRect(&outline);
    last = mouse;
  }
  // Erases the last outline; this has to happen before the pen state is restored, while the mode
  // is still XOR.
  FrameRect(&outline);
  SetPenState(&saved);

  // Measured from the mouse-down point, so a drag that ends where it began counts as unmoved.
  const SInt32 dh = SInt32(last.h) - where.h;
  const SInt32 dv = SInt32(last.v) - where.v;
  if (dh == 0 && dv == 0) return 0;
  ChartSetByte(chart, cr::kFitMode, 1);
  ChartSetRect(chart, cr::kBounds, Rect{0, 0, 0, 0});
  // Called while the placement bytes and the legend's rectangle still hold their old values,
  // though fitMode and the bounds have already changed; keep it ahead of the lines below.
  RecordLegendMoveUndo(chart);
  ChartSetByte(chart, cr::kLegend + cr::kLegendPlaceH, 0);
  ChartSetByte(chart, cr::kLegend + cr::kLegendPlaceV, 0);
  // Kept inside totalRect, where a click can find it again.
  SInt16 moveH = ChartClampToPixel(double(dh));
  // Both distances are passed by address, so the call can adjust them; the results are not used
  // afterwards.
  SInt16 moveV = ChartClampToPixel(double(dv));
  ChartMoveLegendInside(area, &moveH, &moveV, chart);
  return 1;
}
