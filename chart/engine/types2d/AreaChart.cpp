/*
 * Runs the area chart: a message handler lays the chart out, draws it, finds what lies under a
 * point and edits its options. Changed data or options go through the same order: new value range,
 * layout from the axes, then a fit to the bounds. AreaChartSeriesPoints is the one source of a
 * series' geometry, shared by drawing, selection marks and hit testing. The depth fields of the
 * record are shared state: they hold one step, are multiplied for a while by AreaChartFullDepth
 * where the room of the whole chart counts, and are set to 0 while hit testing traces outlines.
 */
#include "chart/engine/types2d/AreaChart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "chart/base/ChartArithmetic.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartNumbers.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartAxes.h"
#include "chart/engine/core/ChartDataTips.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartOptionsDialog.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types2d/Chart2DTypeFields.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"

namespace {

namespace cr = chartrec;
namespace ca = chartarea;

// The commands the area chart does without (value labels and their
// options).
constexpr SInt32 kAreaMaskOff = (SInt32(1) << 22) | (SInt32(1) << 25);

SInt16 AreaDepthH(ChartRecordHandle chart) { return ChartGet16(chart, cr::kDepthH); }
SInt16 AreaDepthV(ChartRecordHandle chart) { return ChartGet16(chart, cr::kDepthV); }

bool AreaSideways(ChartRecordHandle chart) { return ChartGetByte(chart, ca::kHorizontal) != 0; }
SInt8 AreaStacking(ChartRecordHandle chart) { return SInt8(ChartGetByte(chart, ca::kStacking)); }

// Closes what ChartApplyLineStyle began: in a recording, the width comment and the pen go back to
// 1, so that what follows in the picture does not inherit this line's width. Outside a recording
// the styled pen simply stays until the next style or a restored pen.
void AreaEndStyledLine(ChartArea* area) {
  if (!area->recordingPicture) return;
  ChartPicLineWidth(area, 1, 1);
  ChartPenSize(area, 1, 1);
}

// The range depends on the stacking as well as the data, since piled values reach higher than
// single ones. It must be renewed after either changes and before the layout that scales the axes
// by it.
void AreaNewRange(ChartArea* area, ChartRecordHandle chart) {
  ComputeDataRange(area, AreaStacking(chart), chart);
}

// Takes h first although Point stores v first, and pins both to 16 bits, so that a far-off value
// ends at the limit and does not wrap round to the other side.
Point AreaPoint(SInt64 h, SInt64 v) { return Point{ChartPin16(v), ChartPin16(h)}; }

// The layout's steps 2 to 6, the plot as it stands: the axes, the parts
// and the legend under the full depth.
void AreaLayoutFromAxes(ChartArea* area, ChartRecordHandle chart);

}  // namespace

// ---------------------------------------------------------------------------
// The tail and the depth.

AreaChartOptions GetAreaChartOptions(ChartRecordHandle chart) {
  AreaChartOptions o;
  o.horizontal = ChartGetByte(chart, ca::kHorizontal);
  o.stacking = SInt8(ChartGetByte(chart, ca::kStacking));
  return o;
}

void SetAreaChartOptions(ChartRecordHandle chart, const AreaChartOptions& options) {
  ChartSetByte(chart, ca::kHorizontal, options.horizontal);
  ChartSetByte(chart, ca::kStacking, UInt8(options.stacking));
}

// A single series never counts as stacked, whatever the option says. Code that asks AreaStacking
// directly gets the option itself, so the two answers differ for a chart of one series.
bool AreaChartIsStacked(ChartRecordHandle chart) {
  return AreaStacking(chart) != 0 && Chart2DSeriesCount(chart) > 1;
}

// Multiplies the stored depth by the number of series for as long as the object lives: three
// series with a step of 6 take 18. A stacked chart is one step deep and is left alone. Two of
// these must not be alive at once on the same chart, or the second would multiply the already
// multiplied depth.
AreaChartFullDepth::AreaChartFullDepth(ChartRecordHandle chart) : chart_(chart) {
  if (AreaChartIsStacked(chart)) return;
  dh_ = AreaDepthH(chart);
  dv_ = AreaDepthV(chart);
  const SInt32 steps = Chart2DSeriesCount(chart);
  ChartSet16(chart, cr::kDepthH, ChartPin16(SInt64(dh_) * steps));
  ChartSet16(chart, cr::kDepthV, ChartPin16(SInt64(dv_) * steps));
  active_ = true;
}

AreaChartFullDepth::~AreaChartFullDepth() { Restore(); }

// Clearing the flag first makes a second call do nothing, so the destructor cannot write the old
// depth over one set after an early Restore.
void AreaChartFullDepth::Restore() {
  if (!active_) return;
  active_ = false;
  ChartSet16(chart_, cr::kDepthH, dh_);
  ChartSet16(chart_, cr::kDepthV, dv_);
}

// ---------------------------------------------------------------------------
// Defaults and options.

OSErr AreaChartDefaults(ChartArea* area, ChartRecordHandle chart) {
  // The plot is divided into one gap fewer than there are categories, so one category would leave
  // nothing to divide by.
  if (Chart2DCategoryCount(chart) < 2) return kChartErrTooFewCategories;
  const OSErr err = Chart2DSizeSeriesTables(area, Chart2DSeriesCount(chart), false, chart);
  if (err != noErr) return err;
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  SetAreaChartOptions(chart, AreaChartOptions{});
  // Puts the points on the ticks: the first category lies on one edge of the plot and the last on
  // the other, as AreaChartSeriesPoints places them.
  ChartSetByte(chart, cr::kCategoriesOnTicks2D, 1);
  ComputeDataRange(area, kChartSideBySide, chart);
  Chart2DRotateCrowdedCategoryLabels(chart);
  return noErr;
}

// Reads the first byte as the direction and the second as the stacking. A shorter block is
// accepted, and what it lacks keeps its default: one byte sets the direction alone. Neither the
// range nor the layout is renewed here.
void ReadAreaChartSavedOptions(const UInt8* bytes, Size length, ChartRecordHandle chart) {
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  AreaChartOptions o;
  if (length > 0) o.horizontal = bytes[0] != 0 ? 1 : 0;
  // A document is outside input: a stacking the drawing does not know
  // keeps the default.
  if (length > 1 && SInt8(bytes[1]) >= 0 && SInt8(bytes[1]) <= 2) o.stacking = SInt8(bytes[1]);
  SetAreaChartOptions(chart, o);
}

void AreaChartSetOptions(ChartArea* area, Handle block, ChartRecordHandle chart) {
  if (!block || !*block || GetHandleSize(block) < Size(kAreaOptionsBlockSize)) return;
  // The block is copied out, so nothing below holds a pointer into the handle. values[0] is not
  // examined; a negative value leaves its option unchanged, so -1 followed by 2 changes the
  // stacking alone. A stacking above 2 is ignored as well.
  SInt16 values[3];
  std::memcpy(values, *block, sizeof values);
  if (values[1] >= 0) ChartSetByte(chart, ca::kHorizontal, values[1] != 0 ? 1 : 0);
  if (values[2] >= 0 && values[2] <= 2) ChartSetByte(chart, ca::kStacking, UInt8(values[2]));
  AreaNewRange(area, chart);
  AreaChartLayout(area, chart);
}

// ---------------------------------------------------------------------------
// Layout.

void AreaChartLayout(ChartArea* area, ChartRecordHandle chart) {
  // The layout starts from a plot at the origin. AreaChartFit skips this step because it writes a
  // plot rectangle that already begins at 0, 0.
  Chart2DPlotToOrigin(chart);
  AreaLayoutFromAxes(area, chart);
}

namespace {

void AreaLayoutFromAxes(ChartArea* area, ChartRecordHandle chart) {
  AreaChartFullDepth depth(chart);
  if (AreaSideways(chart)) {
    ChartLayoutAxesSideways(area, chart);
  } else {
    ChartLayoutAxesUpright(area, chart);
  }
  // The depth must be back to one step here, because AreaChartLayoutParts multiplies it again:
  // three series at 6 would otherwise give 54 where 18 is meant.
  depth.Restore();
  AreaChartLayoutParts(area, chart);
}

}  // namespace

void AreaChartLayoutParts(ChartArea* area, ChartRecordHandle chart) {
  // The parts take the room of the whole depth here too: a total rectangle
  // measured one step deep would cut the back series off.
  AreaChartFullDepth depth(chart);
  Rect total;
  ChartPartsRect(area, 255, &total, chart);
  ChartLayoutLegend(area, &total, chart);
  // Stored after the legend's layout, which is handed the rectangle by address and may change it.
  // Drawing clips to this rectangle later.
  ChartSetRect(chart, cr::kTotalRect, total);
  depth.Restore();
  ChartSetByte(chart, cr::kChartChanged, 1);
}

void AreaChartFit(ChartArea* area, ChartRecordHandle chart) {
  SInt16 width = 0;
  SInt16 height = 0;
  UInt8 refit = 0;
  {
    // The margins around the plot are those of the whole depth, as the
    // total rectangle was measured.
    AreaChartFullDepth depth(chart);
    refit = FitPlotToBounds(area, ChartGetByte(chart, ca::kHorizontal), &width, &height, chart);
  }
  // With nothing to refit, width and height are not used and the present layout stands. Otherwise
  // the new plot size moves the axes, so the layout runs again from there.
  if (!refit) return;
  ChartSetRect(chart, cr::kPlotRect, Rect{0, 0, height, width});
  AreaLayoutFromAxes(area, chart);
}

// ---------------------------------------------------------------------------
// Geometry of one series.

bool AreaChartSeriesPoints(ChartArea* area, SInt16 n, Point* points, SInt16 capacity,
                           Point* baseStart, Point* baseEnd, ChartRecordHandle chart) {
  const SInt16 S = Chart2DSeriesCount(chart);
  const SInt16 C = Chart2DCategoryCount(chart);
  // On false nothing has been written. On true the two base corners are set if asked for, and as
  // many points as there are categories or as capacity allows, whichever is less.
  if (n < 1 || n > S || C < 2) return false;
  const bool stacked = AreaChartIsStacked(chart);
  const SInt16 dh = AreaDepthH(chart);
  const SInt16 dv = AreaDepthV(chart);
  Rect plot = GetChartPlotRect(chart);
  // Even the first series stands one depth step off the stored plot. The base line below gets the
  // same step through axis + dh or axis + dv.
  OffsetRect(&plot, dh, dv);
  const bool sideways = AreaSideways(chart);
  const bool categoryReversed = Chart2DAxisReversed(chart, 0);
  const bool valueReversed = Chart2DAxisReversed(chart, 1);
  const SInt32 axis = Chart2DCategoryAxisPosition(chart);
  // Not stacked, series n stands n - 1 steps behind the first.
  const SInt64 shiftH = stacked ? 0 : SInt64(n - 1) * dh;
  // With a step of 6, series 3 is shifted by 12 here; with the plot's own step that makes 18, or n
  // steps. AreaChartSeriesPass moves its hit regions by the same n steps, so the two must change
  // together.
  const SInt64 shiftV = stacked ? 0 : SInt64(n - 1) * dv;

  SInt32 step = 0;
  SInt64 startH = 0, startV = 0, endH = 0, endV = 0;
  if (sideways) {
    // The step is a 16.16 fraction over C - 1 gaps: 100 pixels and 4 categories give about 33.33 a
    // gap.
    step = FixRatio(SInt16(ChartPin16(SInt32(plot.bottom) - plot.top)), SInt16(C - 1));
    const SInt64 column = axis + dh;
    startH = endH = column;
    // Sideways, the categories run from the bottom up unless reversed, so it is the ordinary
    // direction that needs the negative step.
    if (categoryReversed) {
      startV = plot.top;
      endV = plot.bottom;
    } else {
      startV = plot.bottom;
      endV = plot.top;
      step = -step;
    }
  } else {
    step = FixRatio(SInt16(ChartPin16(SInt32(plot.right) - plot.left)), SInt16(C - 1));
    const SInt64 row = axis + dv;
    startV = endV = row;
    if (categoryReversed) {
      startH = plot.right;
      endH = plot.left;
      step = -step;
    } else {
      startH = plot.left;
      endH = plot.right;
    }
  }
  // The shift goes into the ends before position is seeded from them, so the category coordinate
  // already carries it. In the loop below the value coordinate alone still has to add its own.
  startH += shiftH;
  endH += shiftH;
  startV += shiftV;
  endV += shiftV;
  if (baseStart) *baseStart = AreaPoint(startH, startV);
  if (baseEnd) *baseEnd = AreaPoint(endH, endV);

  const UInt8 kind = ChartGetByte(chart, cr::kValueScaleKind);
  const double scaleMin = ChartGetReal(chart, cr::kScaleMin);
  const double unitsToPixels = ChartGetReal(chart, cr::kUnitsToPixels);
  const SInt8 stacking = AreaStacking(chart);
  ChartLabelTableHandle series = GetChartSeries(chart);
  // Kept as 16.16 in 64 bits, so that adding up the steps cannot overflow before the value is
  // clamped for use.
  SInt64 position = (sideways ? startV : startH) * 65536;
  for (SInt16 i = 1; i <= C && i <= capacity; ++i) {
    double u = 0;
    if (!stacked) {
      u = ChartValueAsNumber(area, kind, i, GetSeriesEntry(series, n).values);
    } else {
      // Positive and negative values pile up separately, and a point stands on the pile of its own
      // sign. For 5, -2 and 3, series 3 stands at 8 and series 2 at -2.
      double positive = 0;
      double negative = 0;
      double own = 0;
      for (SInt16 k = 1; k <= n; ++k) {
        own = ChartValueAsNumber(area, kind, i, GetSeriesEntry(series, k).values);
        if (own >= 0) {
          positive += own;
        } else {
          negative += own;
        }
      }
      u = own >= 0 ? positive : negative;
      if (stacking == kChartStacked100) {
        // Dividing by a hundredth of the total gives percent: with a total of 20, a pile of 5
        // becomes 5 / 0.2 = 25. A total of 0 is skipped, which avoids a division by zero.
        const double total = ChartCategoryTotal(area, chart, i, series) / 100;
        if (total > 0) u /= total;
      }
    }
    SInt64 p = 0;
    // Values at or below the minimum, and a value that is not a number, stay at 0 and lie on the
    // plot's base edge. Fractions of a pixel are dropped: 15.3 units at 2 pixels each are 30.6, so
    // 30. The clamp keeps the conversion to an integer defined even for infinity. Nothing holds a
    // large value inside the plot; AreaChartDraw relies on its clip for that.
    if (u - scaleMin > 0) {
      const double pixels = std::trunc((u - scaleMin) * unitsToPixels);
      p = pixels == pixels ? SInt64(std::clamp(pixels, -2147483647.0, 2147483647.0)) : 0;
    }
    // The last category takes the end of the plot itself and not the summed steps, whose rounding
    // could leave it a pixel short and make the side of the area slant towards baseEnd.
    const SInt16 along =
        i == C ? ChartPin16(sideways ? endV : endH)
               : ChartFixedToLong(Fixed(std::clamp<SInt64>(position, -2147483647LL, 2147483647LL)));
    if (sideways) {
      const SInt64 h = (valueReversed ? plot.right - p : plot.left + p) + shiftH;
      points[i - 1] = AreaPoint(h, along);
    } else {
      const SInt64 v = (valueReversed ? plot.top + p : plot.bottom - p) + shiftV;
      points[i - 1] = AreaPoint(along, v);
    }
    position += step;
  }
  return true;
}

// Handles one series in one of three ways: selection handles at its points, a bare outline for hit
// testing, or the full drawing with fill, line and depth. A number outside the series does
// nothing, so a selection index can be passed in unchecked.
void AreaChartSeries(ChartArea* area, SInt16 mode, SInt16 n, ChartRecordHandle chart) {
  const SInt16 S = Chart2DSeriesCount(chart);
  const SInt16 C = Chart2DCategoryCount(chart);
  if (n < 1 || n > S || C < 2) return;
  std::vector<Point> points(static_cast<size_t>(C));
  Point baseStart{0, 0};
  Point baseEnd{0, 0};
  if (!AreaChartSeriesPoints(area, n, points.data(), C, &baseStart, &baseEnd, chart)) return;
  const bool stacked = AreaChartIsStacked(chart);

  if (mode == kAreaMarks) {
    for (const Point& p : points) DrawHandleAt(area, p.h, p.v);
    // The base corners get handles for stacked series and for the last one side by side.
    if (n == S || stacked) {
      DrawHandleAt(area, baseEnd.h, baseEnd.v);
      DrawHandleAt(area, baseStart.h, baseStart.v);
    }
    return;
  }

  const SInt16 dh = AreaDepthH(chart);
  const SInt16 dv = AreaDepthV(chart);
  const bool depth = dh != 0 || dv != 0;
  const ChartFill fill = GetFillEntry(GetChartSeriesFills(chart), n);
  const ChartLine line = GetLineEntry(GetChartSeriesLines(chart), n);
  const bool outline = mode == kAreaOutline;
  const bool hasFill = fill.kind != 0;
  const bool hasLine = line.fill.kind != 0;
  // The top strips show only where nothing lies over them.
  const bool faces =
      depth && (hasFill || hasLine) &&
      (!stacked || n == S || GetFillEntry(GetChartSeriesFills(chart), SInt16(n + 1)).kind == 0);
  // An outline leaves the fill out and is traced even when the series has no line, so a series
  // with neither can still be found under a point.
  const bool fillPhase = hasFill && !outline;
  const bool framePhase = hasLine || outline;
  // The front face stands one step off in depth, so the minus sign leads from it back to the plane
  // behind. The strips, the cap and the base face use the same pair.
  const SInt16 backH = SInt16(-dh);
  const SInt16 backV = SInt16(-dv);

  // One strip joins each pair of neighbouring points. They come before the front face, which then
  // covers whatever of them lies behind it.
  if (faces) {
    for (SInt16 i = 1; i < C; ++i) {
      const Point a = points[size_t(i - 1)];
      const Point b = points[size_t(i)];
      if (hasFill && !outline) {
        Pattern pattern;
        // Set again for every strip, because framing the strip before it has put the line style in
        // force.
        ChartApplyFillStyle(area, fill, &pattern);
        ChartFillParallelogram(area, a, b, backH, backV, pattern);
      }
      if (hasLine || outline) {
        ChartApplyLineStyle(area, nullptr, line);
        ChartFrameParallelogram(area, a, b, backH, backV);
        AreaEndStyledLine(area);
      }
    }
  }

  // The end cap stands at the first category or the last, the base face
  // under the base line, on the sides the depth shows.
  bool startCap = AreaSideways(chart) ? dv < 0 : dh > 0;
  if (Chart2DAxisReversed(chart, 0)) startCap = !startCap;
  bool baseFace = AreaSideways(chart) ? dh > 0 : dv < 0;
  if (Chart2DAxisReversed(chart, 1)) baseFace = !baseFace;
  const Point capPoint = startCap ? points.front() : points.back();
  const Point capBase = startCap ? baseStart : baseEnd;

  // The closed path from the base start over the points to the base end and back. The fill
  // polygon, the frame and the hit region all trace it, so they agree on the shape.
  auto tracePath = [&] {
    ChartMoveTo(area, baseStart.h, baseStart.v);
    for (const Point& p : points) ChartLineTo(area, p.h, p.v);
    ChartLineTo(area, baseEnd.h, baseEnd.v);
    ChartLineTo(area, baseStart.h, baseStart.v);
  };

  if (fillPhase) {
    Pattern pattern;
    ChartApplyFillStyle(area, fill, &pattern);
    // While the polygon is open, lines are collected and not drawn. If it cannot be made, the
    // front face is left out but the cap and base face are still filled.
    PolyHandle poly = OpenPoly();
    tracePath();
    ClosePoly();
    if (poly) {
      FillPoly(poly, &pattern);
      KillPoly(poly);
    }
    if (depth) {
      ChartFillParallelogram(area, capPoint, capBase, backH, backV, pattern);
      if (baseFace) ChartFillParallelogram(area, baseEnd, baseStart, backH, backV, pattern);
    }
  }
  // Framed after the fill, so that the fill cannot cover the inner half of the lines. In outline
  // mode this is the part that feeds the open region.
  if (framePhase) {
    ChartApplyLineStyle(area, nullptr, line);
    tracePath();
    if (depth) {
      ChartFrameParallelogram(area, capPoint, capBase, backH, backV);
      if (baseFace) ChartFrameParallelogram(area, baseEnd, baseStart, backH, backV);
    }
    AreaEndStyledLine(area);
  }
}

SInt16 AreaChartSeriesPass(ChartArea* area, SInt16 mode, Point where, ChartRecordHandle chart) {
  const SInt16 S = Chart2DSeriesCount(chart);
  // The bare option chooses the order of the series, and stacked chooses how far the regions move.
  // They differ for a single series alone, where either order visits series 1 and either count is
  // one step.
  const bool stackingSet = AreaStacking(chart) != 0;
  const bool stacked = AreaChartIsStacked(chart);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  SInt16 found = 0;
  if (mode == kAreaOutline) {
    // The point 0, 0 stands for no point: no region is made, the loop does not run and the answer
    // is 0. A failed NewRgn ends the same way.
    RgnHandle region = (where.h != 0 || where.v != 0) ? NewRgn() : nullptr;
    // The front series first (the lowest band when stacked), so that the
    // area under the point is found though the others cover it.
    for (SInt16 k = 0; region && k < S && found == 0; ++k) {
      const SInt16 n = stackingSet ? SInt16(k + 1) : SInt16(S - k);
      const SInt16 dh = AreaDepthH(chart);
      const SInt16 dv = AreaDepthV(chart);
      // With no depth the series is traced flat, without strips, cap, base face or shift, so the
      // region holds the front face alone.
      ChartSet16(chart, cr::kDepthH, 0);
      ChartSet16(chart, cr::kDepthV, 0);
      OpenRgn();
      AreaChartSeries(area, kAreaOutline, n, chart);
      CloseRgn(region);
      // Moves the flat region to where the series is drawn: with a step of 6, series 3 goes 18
      // across side by side, but any stacked series just 6.
      const SInt32 steps = stacked ? 1 : n;
      OffsetRgn(region, ChartPin16(SInt64(steps) * dh), ChartPin16(SInt64(steps) * dv));
      // The depth goes back on every round, before the next series reads it and before the loop
      // can end with a hit.
      ChartSet16(chart, cr::kDepthH, dh);
      ChartSet16(chart, cr::kDepthV, dv);
      if (PtInRgn(where, region)) found = n;
    }
    if (region) DisposeRgn(region);
  } else {
    // The back series first; stacked, the tallest stack first, so that each
    // lower series paints over the one above it.
    for (SInt16 k = 0; k < S; ++k)
      AreaChartSeries(area, mode, stackingSet ? SInt16(S - k) : SInt16(k + 1), chart);
  }
  ChartRestorePenState(area, pen);
  return found;
}

// ---------------------------------------------------------------------------
// Drawing and hit testing.

void AreaChartDraw(ChartArea* area, ChartRecordHandle chart) {
  RgnHandle clip = nullptr;
  ChartSaveClip(&clip);
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeColorPacked(0);

  const Rect total = GetChartTotalRect(chart);
  {
    // The axes and the plot's clip need the whole depth, but the series must be drawn after it
    // ends: AreaChartSeriesPoints counts the steps itself and would count them twice.
    AreaChartFullDepth depth(chart);
    ClipToRect(area, total, clip);
    if (AreaSideways(chart)) {
      ChartDrawAxesSideways(area, chart);
    } else {
      ChartDrawAxesUpright(area, chart);
    }
    ChartClipPlot(area, clip, chart);
  }
  AreaChartSeriesPass(area, kAreaDraw, Point{0, 0}, chart);
  // The clip was narrowed to the plot for the series; the legend may lie outside it and needs the
  // whole chart rectangle again.
  ClipToRect(area, total, clip);
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0) ChartDrawLegend(area, true, chart);

  ChartRestoreClip(&clip);
  ChartRestorePenState(area, pen);
  ChartRestoreTextState(text);
}

SInt32 AreaChartHitTest(ChartArea* area, Point where, ChartRecordHandle chart) {
  SInt32 answer = 0;
  // The plot is taken together with a copy moved to the far end of the depth: three series with a
  // step of 6 move it by 18, a stacked chart by 6.
  const SInt32 steps = AreaStacking(chart) != 0 ? 1 : Chart2DSeriesCount(chart);
  const Rect plot = GetChartPlotRect(chart);
  Rect back = plot;
  OffsetRect(&back, ChartPin16(SInt64(steps) * AreaDepthH(chart)),
             ChartPin16(SInt64(steps) * AreaDepthV(chart)));
  bool inside = false;
  RgnHandle region = NewRgn();
  RgnHandle backRegion = NewRgn();
  // If either region could not be made, the point counts as outside the plot, and the legend and
  // axis tests below still run.
  if (region && backRegion) {
    RectRgn(region, &plot);
    RectRgn(backRegion, &back);
    UnionRgn(region, backRegion, region);
    inside = PtInRgn(where, region);
  }
  if (region) DisposeRgn(region);
  if (backRegion) DisposeRgn(backRegion);

  if (inside) {
    ChartSavedPen pen;
    ChartSavePenState(area, &pen);
    PenNormal();
    ChartForeColorPacked(0);
    const SInt16 n = AreaChartSeriesPass(area, kAreaOutline, where, chart);
    ChartRestorePenState(area, pen);
    // A series wins over everything else, the legend included. A grid line or the bare plot is
    // merely remembered in answer, and the legend, axis labels, titles and axes below are asked
    // first.
    if (n != 0) return ChartElementId(kChartElementSeries, n);
    SInt16 gridKind = 0;
    SInt16 axis = 0;
    const UInt8 grid = AreaSideways(chart)
                           ? ChartHitGridSideways(area, &gridKind, &axis, where, chart)
                           : ChartHitGridUpright(area, &gridKind, &axis, where, chart);
    answer = grid ? ChartElementId(gridKind, axis) : ChartElementId(kChartElementPlot, 0);
  }
  SInt16 index = 0;
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0 &&
      ChartPointInLegend(area, where, chart))
    return ChartElementId(kChartElementLegend, 0);
  if (HitAxisLabels(area, &index, where, chart))
    return ChartElementId(kChartElementAxisLabels, index);
  if (HitAxisTitle(area, &index, where, chart))
    return ChartElementId(kChartElementAxisTitle, index);
  if (HitAxis(area, &index, where, chart)) return ChartElementId(kChartElementAxis, index);
  return answer;
}

// ---------------------------------------------------------------------------
// Options dialog.

UInt8 AreaChartOptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  const AreaChartOptions before = GetAreaChartOptions(chart);
  ChartOptionsDialog dialog("ct_AreaChartOptions", kChart2DTitleArea);
  if (!dialog.Loaded()) return 0;
  // On a date scale both stacking controls are disabled.
  const bool dates = ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleDate;
  dialog.Enter();
  dialog.SetLong("vStack", before.stacking != 0 ? 1 : 0);
  dialog.SetLong("vProp", before.stacking == kChartStacked100 ? 1 : 0);
  dialog.SetLong("vHoriz", before.horizontal);
  dialog.SetEnabled("vStack", !dates);
  dialog.SetEnabled("vProp", !dates && before.stacking != 0);
  dialog.Leave();
  const bool accepted = dialog.Run([&](ConstStr255Param clicked) {
    if (!ChartNameEquals(clicked, "vStack")) return;
    const bool stack = dialog.GetLong("vStack") != 0;
    dialog.Enter();
    // Proportions mean nothing without stacking, so clearing vStack clears vProp too and does not
    // just disable it. The choice after the dialog relies on this, since it looks at vProp first.
    if (!stack) dialog.SetLong("vProp", 0);
    dialog.SetEnabled("vProp", stack);
    dialog.Leave();
  });
  SInt32 stack = 0;
  SInt32 proportional = 0;
  SInt32 horiz = 0;
  if (accepted) {
    // Read before the dialog closes; the values below no longer depend on it.
    stack = dialog.GetLong("vStack");
    proportional = dialog.GetLong("vProp");
    horiz = dialog.GetLong("vHoriz");
  }
  dialog.Close();
  if (!accepted) return 0;
  AreaChartOptions after;
  after.horizontal = horiz != 0 ? 1 : 0;
  after.stacking = proportional != 0 ? SInt8(kChartStacked100)
                   : stack != 0      ? SInt8(kChartStacked)
                                     : SInt8(kChartSideBySide);
  // Accepting answers 1 even if nothing was changed, and the handler then refits the chart.
  // Options come first, then the range that depends on the stacking, then the layout that depends
  // on the range.
  SetAreaChartOptions(chart, after);
  AreaNewRange(area, chart);
  AreaChartLayout(area, chart);
  return 1;
}

// ---------------------------------------------------------------------------
// The handler.

OSErr AreaChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                       ChartMessageResult* result, ChartRecordHandle chart) {
  if (!chart || !*chart) return noErr;
  Chart2DRecordLock lock(chart);
  ChartMessageResult scratch = 0;
  // Lets the branches below write a result without testing for null.
  if (!result) result = &scratch;
  switch (message) {
    case kChartMsgInit: {
      const OSErr err = InitChart2D(area, chart, ca::kRecordSize);
      if (err != noErr) return err;
      // A saved chart brings its options along and skips AreaChartDefaults, so its range and
      // layout are not computed here.
      Handle saved = reinterpret_cast<Handle>(argument);
      if (!saved) return AreaChartDefaults(area, chart);
      ReadAreaChartSavedOptions(reinterpret_cast<const UInt8*>(*saved), GetHandleSize(saved),
                                chart);
      return noErr;
    }
    case kChartMsgDispose: return noErr;
    case kChartMsgPrepareType:
      return Chart2DCategoryCount(chart) < 2 ? OSErr(kChartErrTooFewCategories) : OSErr(noErr);
    case kChartMsgCopy: {
      ChartRecordHandle source = reinterpret_cast<ChartRecordHandle>(argument);
      SetAreaChartOptions(chart, GetAreaChartOptions(source));
      return noErr;
    }
    case kChartMsgDraw: AreaChartDraw(area, chart); return noErr;
    case kChartMsgDrawSelection: {
      const SInt32 selection = GetChartSelectionId(chart);
      const SInt16 kind = ChartElementKindOf(selection);
      if (kind == kChartElementValueLabels) return noErr;
      // A series is marked at its own points; other selections go to the common marks, except
      // value labels, which this chart does without.
      if (kind == kChartElementSeries) {
        AreaChartSeries(area, kAreaMarks, ChartElementIndexOf(selection), chart);
      } else {
        DrawSelectionMarks(area, ChartGetByte(chart, ca::kHorizontal), chart);
      }
      return noErr;
    }
    case kChartMsgGetOptions: {
      const AreaChartOptions o = GetAreaChartOptions(chart);
      // The order AreaChartSetOptions reads back: a count, the direction, the stacking.
      const SInt16 values[3] = {kAreaOptionsBlockCount, o.horizontal, o.stacking};
      static_assert(sizeof values == size_t(kAreaOptionsBlockSize));
      return Chart2DNewResultHandle(kAreaOptionsBlockSize, values, result);
    }
    case kChartMsgSetOptions:
      AreaChartSetOptions(area, reinterpret_cast<Handle>(argument), chart);
      AreaChartFit(area, chart);
      return noErr;
    case kChartMsgOptionsDialog:
      *result = AreaChartOptionsDialog(area, argument, chart);
      if (*result != 0) AreaChartFit(area, chart);
      return noErr;
    case kChartMsgBoundsChanged: AreaChartFit(area, chart); return noErr;
    case kChartMsgLayout:
      // The full chain for changed contents: range, layout, fit. The order matters, as each step
      // works from the result of the one before.
      AreaNewRange(area, chart);
      AreaChartLayout(area, chart);
      AreaChartFit(area, chart);
      return noErr;
    case kChartMsgSetData: {
      const OSErr err = Chart2DReplaceDataFromMessage(area, 2, argument, chart);
      // On failure the chart is left before the range and layout are touched.
      if (err != noErr) return err;
      AreaNewRange(area, chart);
      AreaChartLayout(area, chart);
      AreaChartFit(area, chart);
      return noErr;
    }
    case kChartMsgLayoutParts:
      AreaChartLayoutParts(area, chart);
      AreaChartFit(area, chart);
      return noErr;
    case kChartMsgGetOrientation: *result = ChartGetByte(chart, ca::kHorizontal); return noErr;
    case kChartMsgHitTest:
      *result = AreaChartHitTest(area, ChartUnpackPoint(argument), chart);
      return noErr;
    case kChartMsgSaveOptions: {
      UInt8 tail[ca::kTailSize];
      // Copies the option bytes as they lie in the record, from the direction on;
      // ReadAreaChartSavedOptions takes the first two back in that order.
      for (Size i = 0; i < ca::kTailSize; ++i) tail[i] = ChartGetByte(chart, ca::kHorizontal + i);
      return Chart2DNewResultHandle(ca::kTailSize, tail, result);
    }
    case kChartMsgGetDepth:
    case kChartMsgSetDepth: {
      if (message == kChartMsgGetDepth) return Chart2DGetDepthFromMessage(area, argument, chart);
      if (const OSErr err = Chart2DSetDepthFromMessage(area, argument, chart)) return err;
      // A new depth changes the room around the plot but no value, so the range is kept.
      AreaChartLayout(area, chart);
      AreaChartFit(area, chart);
      return noErr;
    }
    case kChartMsgOffset:
    case kChartMsgGetPictureItem:
    case kChartMsgSetPictureItem:
    case kChartMsgGetValueLabels:
    case kChartMsgSetValueLabels:
    case kChartMsgUnused34:
    case kChartMsgDescribePoint:
    case kChartMsgGetLabelOptions:
    // Refused here, so these messages do not fall through to the common element handling below.
    case kChartMsgSetLabelOptions: return kChartErrNotHandled;
    default: break;
  }
  ChartElementFollowUp followUp = kChartFollowNothing;
  const OSErr err = Chart2DElementMessage(area, message, argument, result, chart, &followUp);
  if (err != noErr) return err;
  // The common code answers for 2D charts in general; the commands for value labels are taken out
  // of its mask here.
  if (message == kChartMsgGetCommandMask)
    *result = ChartMessageResult(SInt32(*result) & ~kAreaMaskOff);
  // The common handler reports what its change calls for: nothing, a new layout, or a layout and
  // then a fit. The range is not renewed on this path.
  if (followUp != kChartFollowNothing) AreaChartLayout(area, chart);
  if (followUp == kChartFollowLayoutAndFit) AreaChartFit(area, chart);
  return noErr;
}
