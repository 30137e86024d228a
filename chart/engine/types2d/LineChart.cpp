/*
 * Lays out, draws, hit-tests and edits a 2-D line chart of one of two types: one traces a line or
 * a depth ribbon through each series, the other shows square markers alone. LineChartHandler
 * receives the messages; changes of data or options go on to a new value range, the axes, a new
 * point table and then the labels and legend. The point table, one small rectangle per category
 * and series kept in the record, is the state that drawing, labels, hit tests and selection marks
 * share. The range therefore has to be current before a layout, and a layout has to come before
 * drawing. Without a table the axes and legend are still drawn, but no points or value labels.
 */
#include "chart/engine/types2d/LineChart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/base/ChartArithmetic.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartNumbers.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartAxes.h"
#include "chart/engine/core/ChartBarGeometry.h"
#include "chart/engine/core/ChartDataTips.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartOptionsDialog.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types2d/Chart2DTypeFields.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"

namespace {

namespace cr = chartrec;
namespace cl = chartline;

// The dialog's radio buttons: type 5, type 4 without markers, type 4 with.
enum : SInt16 {
  // These values are also the last digit of the dialog's item names and, less one, the index into
  // its radios array, so they have to stay 1 to 3 in this order.
  kLineRadioMarkersOnly = 1,
  kLineRadioLines = 2,
  kLineRadioLinesAndMarkers = 3,
};
// The commands type 5 does without: depth and the markers' choice.
constexpr SInt32 kLineType5MaskOff = 0x02200000;

// Read from the record each time, because the options dialog can switch an existing chart from one
// type to the other.
bool LineIsType4(ChartRecordHandle chart) { return GetChartType(chart) == kChartTypeLine; }

// A shift in one direction is enough: a depth of 0 across and 5 down still turns lines into
// ribbons and hides the markers.
bool LineHasDepth(ChartRecordHandle chart) {
  return ChartGet16(chart, cr::kDepthH) != 0 || ChartGet16(chart, cr::kDepthV) != 0;
}

SInt16 LineDepthH(ChartRecordHandle chart) { return ChartGet16(chart, cr::kDepthH); }
SInt16 LineDepthV(ChartRecordHandle chart) { return ChartGet16(chart, cr::kDepthV); }

// The series' line and fill (their tables may be shorter than the series
// table after new data: a missing entry reads as the table's default).
ChartLine LineSeriesLine(ChartRecordHandle chart, SInt16 s) {
  return GetLineEntry(GetChartSeriesLines(chart), s);
}
ChartFill LineSeriesFill(ChartRecordHandle chart, SInt16 s) {
  return GetFillEntry(GetChartSeriesFills(chart), s);
}

// The black one-pixel pen of the markers' outlines and the ribbons.
ChartLine LineDefaultPen() {
  ChartLine line;
  line.fill.kind = 1;
  line.fill.color = 0;
  line.fill.value = 10000;
  line.width = 256;
  return line;
}

// After a styled line drawn into a picture: the comment that puts the
// printer's line width back, and the pen at one pixel.
void LineEndStyledLine(ChartArea* area) {
  // On screen the styled pen stays set, so a caller that wants another pen sets it or restores the
  // one it saved.
  if (!area->recordingPicture) return;
  ChartPicLineWidth(area, 1, 1);
  ChartPenSize(area, 1, 1);
}

// Categories and series count from 1. The table is filled category by category, so seriesCount
// must be the count it was built with; any other count leads to a different point's rectangle.
Rect LinePointRect(Handle table, SInt16 c, SInt16 s, SInt16 seriesCount) {
  return GetBarRectAt(table, c, s, seriesCount);
}

// A point rectangle around (h, v), in 16-bit coordinates.
Rect LineSquareAround(SInt32 h, SInt32 v) {
  // Each side is pinned by itself: a point at v = 40000 becomes an empty rectangle at 32767
  // instead of wrapping round to the opposite side.
  return Rect{ChartPin16(v - kLinePointHalf), ChartPin16(h - kLinePointHalf),
              ChartPin16(v + kLinePointHalf), ChartPin16(h + kLinePointHalf)};
}

// A new point table of count entries, its count stored; nil when memory is
// short.
Handle LineNewPointTable(SInt32 count) {
  // Eight bytes hold one Rect of four 16-bit sides. A count of 0 still gives a table, with nothing
  // after its header, so an empty chart differs from one whose allocation failed.
  Handle table = ChartNewLockedHandle(Size(kBarRectTableHeader) + Size(count) * 8);
  if (!table) return nullptr;
  std::memcpy(*table, &count, sizeof count);
  return table;
}

// The value of series s at category c, stacked onto the running sums when
// the chart is stacked.
struct LineStack {
  double positive = 0;
  double negative = 0;
  // Positive and negative values pile up apart, away from zero on either side: 5, -2 and 3 come
  // out as 5, -2 and 8. The sums last as long as the object, so each category needs a new one and
  // its series must be taken in order.
  double Next(double v, bool stacked) {
    if (!stacked) return v;
    if (v >= 0) return positive += v;
    return negative += v;
  }
};

// (v - scaleMin) x unitsToPixels, truncated, within 32 bits.
SInt32 LineValuePixels(double v, double scaleMin, double unitsToPixels) {
  // With a minimum of 10 and 2.5 pixels a unit, a value of 30 lies 50 pixels along. A value under
  // the minimum gives a negative distance.
  const double p = std::trunc((v - scaleMin) * unitsToPixels);
  // Not-a-number is the one value unequal to itself. The clamp would let it through, and
  // converting it to an integer is undefined, so it goes to the scale's minimum.
  if (!(p == p)) return 0;
  return SInt32(std::clamp(p, -2147483647.0, 2147483647.0));
}

// The fixed-point start and step along the category axis.
struct LineCategorySteps {
  SInt64 position = 0;  // 16.16, the centre of the first slot
  SInt32 step = 0;      // 16.16, signed
};
// Splits the extent into equal slots and starts in the middle of the first. From 100 to 400 with 3
// categories the centres are 150, 250 and 350; negated, the walk starts at 400 and gives 350, 250
// and 150. Categories must not be 0, which the builders rule out before calling.
LineCategorySteps LineSteps(SInt16 from, SInt16 to, SInt16 extent, SInt16 categories, bool negate) {
  LineCategorySteps steps;
  SInt32 w = FixRatio(extent, categories);
  // Held in 64 bits, since adding steps to an edge near 32767 in 16.16 would overflow 32.
  SInt64 x = SInt64(negate ? to : from) * 65536;
  // The sign changes before the half step is added, so that the half step also leads inward from
  // the far edge.
  if (negate) w = -w;
  steps.position = x + (w >> 1);
  steps.step = w;
  return steps;
}

// The running position has 64 bits and a Fixed has 32. A plain cast would drop the high bits and
// could put a far point back inside the plot.
SInt16 LinePixelOf(SInt64 fixed) {
  return ChartFixedToLong(Fixed(std::clamp<SInt64>(fixed, -2147483647LL, 2147483647LL)));
}

void LineLayoutAfterPoints(ChartArea* area, ChartRecordHandle chart);

}  // namespace

// ---------------------------------------------------------------------------
// The tail.

LineChartOptions GetLineChartOptions(ChartRecordHandle chart) {
  LineChartOptions o;
  o.horizontal = ChartGetByte(chart, cl::kHorizontal);
  o.stacked = ChartGetByte(chart, cl::kStacked);
  o.showMarkers = ChartGetByte(chart, cl::kShowMarkers);
  return o;
}

// Stores the three bytes and nothing else. The scale and the point table still follow the old
// options until LineChartNewRange and LineChartLayout have run.
void SetLineChartOptions(ChartRecordHandle chart, const LineChartOptions& options) {
  ChartSetByte(chart, cl::kHorizontal, options.horizontal);
  ChartSetByte(chart, cl::kStacked, options.stacked);
  ChartSetByte(chart, cl::kShowMarkers, options.showMarkers);
}

// The record keeps ownership of the handle. It is nil before the first layout and after one whose
// allocation failed, so callers test it before reading points.
Handle GetChartPointRects(ChartRecordHandle chart) {
  return ChartGetHandleField(chart, cl::kPointRects);
}

namespace {

// The field is cleared before the handle goes, so the record does not point at a disposed table in
// between.
void LineDisposePoints(ChartRecordHandle chart) {
  Handle table = GetChartPointRects(chart);
  ChartSetHandleField(chart, cl::kPointRects, nullptr);
  ChartDisposeHandle(&table);
}

}  // namespace

// ---------------------------------------------------------------------------
// Defaults, saved options and the options block.

OSErr InitLineChartDefaults(ChartArea* area, ChartRecordHandle chart) {
  LineDisposePoints(chart);
  const SInt16 S = Chart2DSeriesCount(chart);
  // The series tables need their size first: the loop below copies colours between entries that
  // must already exist.
  OSErr err = Chart2DSizeSeriesTables(area, S, true, chart);
  if (err != noErr) return err;
  // A series' line starts in the colour of its fill (its legend swatch).
  Handle lines = GetChartSeriesLines(chart);
  Handle legend = GetChartLegendEntries(chart);
  const SInt16 lineCount = ChartAttributeCount(lines);
  const SInt16 legendCount = ChartAttributeCount(legend);
  for (SInt16 i = 1; i <= lineCount && i <= legendCount; ++i) {
    ChartLine line = GetLineEntry(lines, i);
    line.fill.color = GetLegendEntry(legend, i).swatch.color;
    SetLineEntry(lines, i, line);
  }
  if (S < 2) Chart2DClearSeriesNameLabel(chart);
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  // A type without ribbons may not keep a depth. LineHasDepth would otherwise be true, which turns
  // off marker hits and shifts the value labels.
  if (!LineIsType4(chart)) {
    ChartSet16(chart, cr::kDepthH, 0);
    ChartSet16(chart, cr::kDepthV, 0);
  }
  // Set ahead of the range, which depends on the stacking byte.
  SetLineChartOptions(chart, LineChartOptions{});
  ChartSetByte(chart, cr::kCategoriesOnTicks2D, 0);
  LineChartNewRange(area, chart);
  Chart2DRotateCrowdedCategoryLabels(chart);
  return noErr;
}

void ReadLineChartSavedOptions(const UInt8* bytes, Size length, ChartRecordHandle chart) {
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  // A negative length counts as 0 and a longer block is cut at the tail's size, so the copy stays
  // within both the block and the tail.
  const Size n = std::min<Size>(std::max<Size>(length, 0), cl::kTailSize);
  // A block too short for a field leaves it at its default.
  SetLineChartOptions(chart, LineChartOptions{});
  // Bytes 0 to 3 are the pointRects place as it was in memory: not taken.
  for (Size i = 4; i < n; ++i) ChartSetByte(chart, cl::kPointRects + i, bytes[i]);
  ChartSet32(chart, cl::kPointRects, 0);
  // A document is outside input: the orientation and the stacking are
  // brought to what the drawing knows (the markers byte is read as the
  // chart commands give it, unchecked).
  if (ChartGetByte(chart, cl::kHorizontal) != 0) ChartSetByte(chart, cl::kHorizontal, 1);
  // LineChartNewRange takes any nonzero byte as stacked, while the builders stack at exactly 1. A
  // stored 2 would give a range for sums around points that are not summed.
  if (ChartGetByte(chart, cl::kStacked) > 1) ChartSetByte(chart, cl::kStacked, 0);
  ChartSetHandleField(chart, cl::kPointRects, nullptr);
}

void LineChartSetOptions(ChartArea* area, Handle block, ChartRecordHandle chart) {
  // The block holds four 16-bit values: a count, the orientation, the stacking and the markers.
  // One that is missing or too short changes nothing and is not reported.
  if (!block || !*block || GetHandleSize(block) < Size(kLineOptionsBlockSize)) return;
  SInt16 values[4];
  std::memcpy(values, *block, sizeof values);
  // A negative orientation means leave it as it is, and so does a stacking value other than 0 or
  // 1. The markers value has no such setting.
  if (values[1] >= 0) ChartSetByte(chart, cl::kHorizontal, values[1] != 0 ? 1 : 0);
  if (values[2] == 0 || values[2] == 1) ChartSetByte(chart, cl::kStacked, UInt8(values[2]));
  ChartSetByte(chart, cl::kShowMarkers, UInt8(values[3] & 0xFF));
  LineChartNewRange(area, chart);
  LineChartLayout(area, chart);
}

// Stacked points stand at running sums, so the range has to cover those: 40 and 50 in one category
// reach 90, beyond either value alone.
void LineChartNewRange(ChartArea* area, ChartRecordHandle chart) {
  ComputeDataRange(area, ChartGetByte(chart, cl::kStacked) != 0 ? kChartStacked : kChartSideBySide,
                   chart);
}

// ---------------------------------------------------------------------------
// Layout.

void LineChartLayout(ChartArea* area, ChartRecordHandle chart) {
  // The builders store a new table over the field without looking at what it held. Each way into
  // LineLayoutAfterPoints must therefore dispose of the old table first, or it leaks.
  LineDisposePoints(chart);
  Chart2DPlotToOrigin(chart);
  LineLayoutAfterPoints(area, chart);
}

namespace {

// The layout from the axes on (steps 3 to 7), the plot as it stands.
void LineLayoutAfterPoints(ChartArea* area, ChartRecordHandle chart) {
  OSErr err = noErr;
  // The axes come before the points, as the builders read the plot rectangle, the scale's minimum
  // and the pixels per unit from the record.
  if (ChartGetByte(chart, cl::kHorizontal) != 0) {
    ChartLayoutAxesSideways(area, chart);
    err = BuildLinePointsSideways(area, chart);
  } else {
    ChartLayoutAxesUpright(area, chart);
    err = BuildLinePointsUpright(area, chart);
  }
  // A table that could not be made leaves the chart without points until
  // the next layout; the layout itself goes on.
  (void)err;
  LineChartLayoutParts(area, chart);
}

}  // namespace

void LineChartLayoutParts(ChartArea* area, ChartRecordHandle chart) {
  Rect total;
  ChartPartsRect(area, 255, &total, chart);
  // The labels are measured from the point table, so this has to follow the builders. When only
  // parts change, the existing table is used again.
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect labels{0, 0, 0, 0};
    LineValueLabels(area, kLineLabelsMeasure, &labels, Point{0, 0}, nullptr, chart);
    // With no table or no label text the measurement is empty and is kept out of the total.
    if (labels.right > labels.left && labels.bottom > labels.top)
      UnionRect(&total, &labels, &total);
  }
  ChartLayoutLegend(area, &total, chart);
  // Stored after the legend's layout, which receives the total by pointer and may change it.
  // DrawLineChart later clips to this rectangle.
  ChartSetRect(chart, cr::kTotalRect, total);
  ChartSetByte(chart, cr::kChartChanged, 1);
}

void LineChartFit(ChartArea* area, ChartRecordHandle chart) {
  SInt16 width = 0;
  SInt16 height = 0;
  // On a refusal the present plot and point table stay as they are, which is why the table is not
  // disposed of before this test.
  if (!FitPlotToBounds(area, ChartGetByte(chart, cl::kHorizontal), &width, &height, chart)) return;
  LineDisposePoints(chart);
  // Rect runs top, left, bottom, right, so the height comes before the width. The points are then
  // rebuilt for the new size with the range left alone.
  ChartSetRect(chart, cr::kPlotRect, Rect{0, 0, height, width});
  LineLayoutAfterPoints(area, chart);
}

// ---------------------------------------------------------------------------
// Point geometry.

OSErr BuildLinePointsUpright(ChartArea* area, ChartRecordHandle chart) {
  const SInt16 S = Chart2DSeriesCount(chart);
  const SInt16 C = Chart2DCategoryCount(chart);
  Handle table = LineNewPointTable(SInt32(S) * C);
  // Stored even when nil, so that a failed allocation leaves the chart plainly without points.
  ChartSetHandleField(chart, cl::kPointRects, table);
  if (!table) return Chart2DAllocationError();
  // LineSteps divides by the category count, so an empty chart stops here with a table of just a
  // header.
  if (S == 0 || C == 0) return noErr;
  const Rect plot = GetChartPlotRect(chart);
  const bool categoryReversed = Chart2DAxisReversed(chart, 0);
  const bool valueReversed = Chart2DAxisReversed(chart, 1);
  const UInt8 kind = ChartGetByte(chart, cr::kValueScaleKind);
  const double scaleMin = ChartGetReal(chart, cr::kScaleMin);
  const double unitsToPixels = ChartGetReal(chart, cr::kUnitsToPixels);
  const bool stacked = ChartGetByte(chart, cl::kStacked) == 1;
  ChartLabelTableHandle series = GetChartSeries(chart);
  LineCategorySteps x =
      LineSteps(plot.left, plot.right, SInt16(ChartPin16(SInt32(plot.right) - plot.left)), C,
                categoryReversed);
  for (SInt16 c = 1; c <= C; ++c) {
    const SInt32 h = LinePixelOf(x.position);
    // A new stack for each category, or the sums of one would carry into the next.
    LineStack stack;
    for (SInt16 s = 1; s <= S; ++s) {
      const double v =
          stack.Next(ChartValueAsNumber(area, kind, c, GetSeriesEntry(series, s).values), stacked);
      // Upright there is no floor: a value below the scale's minimum lands beyond the axis, and
      // the plot clip in DrawLineChart hides it.
      const SInt64 p = LineValuePixels(v, scaleMin, unitsToPixels);
      // Screen coordinates grow downward, so larger values are taken off the bottom edge. With a
      // bottom of 200, a minimum of 0 and 2 pixels a unit, 30 lands at 140. The 64-bit sum cannot
      // overflow before the clamp that follows.
      const SInt64 y = valueReversed ? plot.top + p : plot.bottom - p;
      // Category first, then series, both brought down to a base of 0: category 2, series 1 of 3
      // series is entry 3. LinePointRect depends on this order.
      SetBarRect(table, SInt32(c - 1) * S + (s - 1),
                 LineSquareAround(h, SInt32(std::clamp<SInt64>(y, -2147483647LL, 2147483647LL))));
    }
    x.position += x.step;
  }
  return noErr;
}

OSErr BuildLinePointsSideways(ChartArea* area, ChartRecordHandle chart) {
  const SInt16 S = Chart2DSeriesCount(chart);
  const SInt16 C = Chart2DCategoryCount(chart);
  Handle table = LineNewPointTable(SInt32(S) * C);
  ChartSetHandleField(chart, cl::kPointRects, table);
  if (!table) return Chart2DAllocationError();
  if (S == 0 || C == 0) return noErr;
  const Rect plot = GetChartPlotRect(chart);
  const bool categoryReversed = Chart2DAxisReversed(chart, 0);
  const bool valueReversed = Chart2DAxisReversed(chart, 1);
  const UInt8 kind = ChartGetByte(chart, cr::kValueScaleKind);
  const double scaleMin = ChartGetReal(chart, cr::kScaleMin);
  const double unitsToPixels = ChartGetReal(chart, cr::kUnitsToPixels);
  const bool stacked = ChartGetByte(chart, cl::kStacked) == 1;
  ChartLabelTableHandle series = GetChartSeries(chart);
  // Bottom to top; top to bottom when the category axis is reversed.
  LineCategorySteps y =
      LineSteps(plot.top, plot.bottom, SInt16(ChartPin16(SInt32(plot.bottom) - plot.top)), C,
                !categoryReversed);
  for (SInt16 c = 1; c <= C; ++c) {
    // In a plot from 0 to 300 with 3 categories, category 1 is centred at 250 and category 3 at
    // 50; with the category axis reversed they change places.
    const SInt32 v = LinePixelOf(y.position);
    LineStack stack;
    for (SInt16 s = 1; s <= S; ++s) {
      const double value =
          stack.Next(ChartValueAsNumber(area, kind, c, GetSeriesEntry(series, s).values), stacked);
      // Sideways a value below the scale sits on the axis.
      const SInt64 p = value - scaleMin > 0 ? LineValuePixels(value, scaleMin, unitsToPixels) : 0;
      // Values grow rightward from the left edge, or leftward from the right edge when reversed.
      // With a left edge of 50, a minimum of 10 and 2 pixels a unit, 25 lands at 80.
      const SInt64 h = valueReversed ? plot.right - p : plot.left + p;
      SetBarRect(table, SInt32(c - 1) * S + (s - 1),
                 LineSquareAround(SInt32(std::clamp<SInt64>(h, -2147483647LL, 2147483647LL)), v));
    }
    y.position += y.step;
  }
  return noErr;
}

// ---------------------------------------------------------------------------
// Drawing.

void DrawLineChart(ChartArea* area, ChartRecordHandle chart) {
  // This saved clip is handed to each later clipping call, so it has to last until
  // ChartRestoreClip at the end.
  RgnHandle clip = nullptr;
  ChartSaveClip(&clip);
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeColorPacked(0);

  const Rect total = GetChartTotalRect(chart);
  ClipToRect(area, total, clip);
  const bool sideways = ChartGetByte(chart, cl::kHorizontal) != 0;
  if (sideways) {
    ChartDrawAxesSideways(area, chart);
  } else {
    ChartDrawAxesUpright(area, chart);
  }
  // Lines and markers are held to the plot, because points may lie outside it. The clip widens to
  // the total again below, so that labels and the legend can show beyond the plot.
  ChartClipPlot(area, clip, chart);

  if (GetChartPointRects(chart)) {
    if (LineIsType4(chart)) {
      TraceLineSeries(area, nullptr, chart);
      // Markers come after the lines and so lie on top of them. A chart with depth shows its
      // ribbons without markers.
      if (!LineHasDepth(chart) && ChartGetByte(chart, cl::kShowMarkers) == 1)
        DrawLineMarkers(area, chart);
    } else {
      // The markers byte is not asked here: this type has nothing else to show for its points.
      DrawLineMarkers(area, chart);
    }
  }

  ClipToRect(area, total, clip);
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0)
    LineValueLabels(area, kLineLabelsDraw, nullptr, Point{0, 0}, nullptr, chart);
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0) ChartDrawLegend(area, true, chart);

  ChartRestoreClip(&clip);
  ChartRestorePenState(area, pen);
  ChartRestoreTextState(text);
}

// One walk both draws and hit-tests, so the two follow the same points. With where nil it draws
// and returns 0; otherwise it returns the series hit, or 0 for none.
SInt16 TraceLineSeries(ChartArea* area, const Point* where, ChartRecordHandle chart) {
  Handle table = GetChartPointRects(chart);
  if (!table) return 0;
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  const SInt16 S = Chart2DSeriesCount(chart);
  const SInt16 C = Chart2DCategoryCount(chart);
  const SInt16 dh = LineDepthH(chart);
  const SInt16 dv = LineDepthV(chart);
  const bool depth = dh != 0 || dv != 0;
  const bool hitMode = where != nullptr;
  RgnHandle region = nullptr;
  // Needed just for ribbon hits; a line without depth is tested segment by segment.
  if (hitMode && depth) region = NewRgn();
  SInt16 found = 0;
  auto point = [&](SInt16 c, SInt16 s) { return LinePointCentre(LinePointRect(table, c, s, S)); };

  for (SInt16 k = 0; k < S && found == 0; ++k) {
    // Drawn 1 to S; hit S down to 1, so that the series drawn last is found
    // first.
    const SInt16 s = hitMode ? SInt16(S - k) : SInt16(k + 1);
    const ChartLine line = LineSeriesLine(chart, s);
    const ChartFill fill = LineSeriesFill(chart, s);
    if (!depth) {
      ChartApplyLineStyle(area, nullptr, line);
      if (!hitMode) {
        // With no categories there is no first point to read. A single category moves the pen
        // there but draws no line.
        if (line.fill.kind == 0 || C == 0) continue;
        const Point first = point(1, s);
        ChartMoveTo(area, first.h, first.v);
        for (SInt16 c = 2; c <= C; ++c) {
          const Point q = point(c, s);
          ChartLineTo(area, q.h, q.v);
        }
        LineEndStyledLine(area);
        continue;
      }
      for (SInt16 c = 2; c <= C && found == 0; ++c) {
        const Point p = point(SInt16(c - 1), s);
        const Point q = point(c, s);
        // A point near the 16-bit limit plus the pen offset can leave the range, so each end is
        // added in 32 bits and pinned.
        if (HitSegment(*where, ChartPin16(SInt32(p.h) + area->penOffsetH),
                       ChartPin16(SInt32(p.v) + area->penOffsetV),
                       ChartPin16(SInt32(q.h) + area->penOffsetH),
                       ChartPin16(SInt32(q.v) + area->penOffsetV)))
          found = s;
      }
      continue;
    }
    // Ribbons: a parallelogram between each pair of neighbouring points.
    for (SInt16 c = 2; c <= C && found == 0; ++c) {
      const Point p = point(SInt16(c - 1), s);
      const Point q = point(c, s);
      if (!hitMode && fill.kind != 0) {
        Pattern pattern;
        ChartApplyFillStyle(area, fill, &pattern);
        ChartFillParallelogram(area, p, q, dh, dv, pattern);
      }
      // A series without a line gets no frame when drawn. A hit goes on regardless, as the frame
      // is what builds the region to test.
      if (line.fill.kind == 0 && !hitMode) continue;
      // Ribbons are framed in the default pen; the series' own line decides only whether the frame
      // is drawn.
      ChartApplyLineStyle(area, nullptr, LineDefaultPen());
      if (hitMode) {
        // If no region could be made, ribbons cannot be hit and the walk ends with 0.
        if (!region) continue;
        // While a region is open, QuickDraw collects the framing calls as an outline instead of
        // showing them. CloseRgn replaces the region's old contents, so one region serves each
        // piece in turn.
        OpenRgn();
        ChartFrameParallelogram(area, p, q, dh, dv);
        CloseRgn(region);
        if (PtInRgn(*where, region)) found = s;
      } else {
        ChartFrameParallelogram(area, p, q, dh, dv);
        LineEndStyledLine(area);
      }
    }
  }
  if (region) DisposeRgn(region);
  ChartRestorePenState(area, pen);
  return found;
}

void DrawLineMarkers(ChartArea* area, ChartRecordHandle chart) {
  Handle table = GetChartPointRects(chart);
  if (!table) return;
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  const SInt16 S = Chart2DSeriesCount(chart);
  const SInt16 C = Chart2DCategoryCount(chart);
  const ChartLine outline = LineDefaultPen();
  for (SInt16 c = 1; c <= C; ++c) {
    for (SInt16 s = 1; s <= S; ++s) {
      const Rect r = LinePointRect(table, c, s, S);
      const ChartFill fill = LineSeriesFill(chart, s);
      // A series without a fill still gets its outline, so its markers remain visible.
      if (fill.kind != 0) {
        Pattern pattern;
        ChartApplyFillStyle(area, fill, &pattern);
        FillRect(&r, &pattern);
      }
      // Set again for each marker, since LineEndStyledLine changes the pen size while a picture is
      // being recorded.
      ChartApplyLineStyle(area, nullptr, outline);
      ChartFrameRect(area, r);
      LineEndStyledLine(area);
    }
  }
  ChartRestorePenState(area, pen);
}

// ---------------------------------------------------------------------------
// Value labels.

void LineValueLabels(ChartArea* area, SInt16 mode, Rect* bounds, Point where, SInt16* series,
                     ChartRecordHandle chart) {
  // Four jobs share this loop so that they agree on where a label lies: drawing, measuring into
  // bounds, finding the label under where, and marking one series' labels. The results are cleared
  // before the table is tested, so a chart without points reports an empty rectangle and series 0.
  if (bounds) *bounds = Rect{0, 0, 0, 0};
  // series goes both ways: it names the series to mark, and in a hit test it receives the one
  // found. It is read here before the next line clears it.
  const SInt16 wanted = series ? *series : 0;
  if (series && mode == kLineLabelsHitTest) *series = 0;
  Handle table = GetChartPointRects(chart);
  if (!table) return;
  const SInt16 S = Chart2DSeriesCount(chart);
  const SInt16 C = Chart2DCategoryCount(chart);
  const SInt16 dh = LineDepthH(chart);
  const SInt16 dv = LineDepthV(chart);
  const bool sideways = ChartGetByte(chart, cl::kHorizontal) != 0;
  const UInt8 kind = ChartGetByte(chart, cr::kValueScaleKind);
  ChartLabelTableHandle values = GetChartSeries(chart);
  RGBColor fore;
  ChartGetForeColor(&fore);
  bool any = false;
  const SInt16 firstSeries = mode == kLineLabelsMarkSeries ? wanted : SInt16(1);
  const SInt16 lastSeries = mode == kLineLabelsMarkSeries ? wanted : S;
  bool done = false;
  for (SInt16 c = 1; c <= C && !done; ++c) {
    // When marking, both limits are the one wanted series. If none was given they are 0, and the
    // test for s >= 1 keeps the loop from running.
    for (SInt16 s = firstSeries; s <= lastSeries && s >= 1 && !done; ++s) {
      Handle text = nullptr;
      ChartDataLabelText(area, &text, c, s, chart);
      // A point without label text takes no part. Otherwise the handle belongs to this loop and is
      // disposed of once the label has been placed.
      if (!text) continue;
      Rect anchor = LinePointRect(table, c, s, S);
      OffsetRect(&anchor, dh, dv);
      if (!sideways) {
        // Upright only the anchor's height constrains the label.
        anchor.left = ChartPin16(SInt32(anchor.left) - 10000);
        // Widened in 32 bits and then pinned: a right edge of 30000 stops at 32767 instead of
        // turning negative.
        anchor.right = ChartPin16(SInt32(anchor.right) + 10000);
      }
      SInt16 ascent = 0;
      SInt16 lineHeight = 0;
      const ChartFill fill = ChartApplyValueLabelStyle(area, s, &ascent, &lineHeight, chart);
      const double v = ChartValueAsNumber(area, kind, c, GetSeriesEntry(values, s).values);
      Rect out{0, 0, 0, 0};
      // The label is drawn in draw mode alone; the other modes need just the rectangle that comes
      // back in out.
      ChartDrawDataLabel(area, v < 0, sideways, mode == kLineLabelsDraw, text, ascent, lineHeight,
                         mode == kLineLabelsMarkSeries ? nullptr : &fill, anchor, &out, chart);
      ChartDisposeHandle(&text);
      switch (mode) {
        case kLineLabelsMarkSeries: DrawRectHandles(area, out); break;
        case kLineLabelsHitTest:
          if (PtInRect(where, &out)) {
            if (series) *series = s;
            done = true;
          }
          break;
        case kLineLabelsMeasure:
          if (bounds) {
            // The first label replaces the zero rectangle, as uniting with that could stretch the
            // bounds to the origin.
            if (!any) {
              *bounds = out;
            } else {
              UnionRect(bounds, &out, bounds);
            }
          }
          any = true;
          break;
        default: break;
      }
    }
  }
  ChartForeColorRGB(fore);
}

// ---------------------------------------------------------------------------
// Hit tests and point descriptions.

SInt16 FindLinePoint(ChartArea*, Point where, ChartLabelTableHandle series, Handle pointRects,
                     LinePointHit* out) {
  // Takes the first rectangle containing the point, by category and then by series, so where
  // markers overlap the lower category wins, then the lower series. The series table must be the
  // one the rectangles were built from.
  if (!pointRects || !series) return 0;
  const SInt16 S = ChartLabelTableCount(series);
  if (S < 1) return 0;
  const SInt32 C = ChartValueTableCount(GetSeriesEntry(series, 1).values);
  // The counter has 32 bits so that it can pass 32767 and end the loop; a 16-bit one would wrap.
  for (SInt32 c = 1; c <= C && c <= 32767; ++c) {
    for (SInt16 s = 1; s <= S; ++s) {
      const Rect r = LinePointRect(pointRects, SInt16(c), s, S);
      if (!PtInRect(where, &r)) continue;
      // Written on a hit and otherwise untouched. DescribeLinePoint relies on this to keep what
      // its query already held.
      if (out) {
        out->category = SInt16(c);
        out->series = s;
        out->rect = r;
      }
      return s;
    }
  }
  return 0;
}

// The order sets the priority: the legend wins over axis parts, value labels over markers, markers
// over lines, and grid lines over the bare plot. The first match ends the search.
SInt32 HitTestLineChart(ChartArea* area, Point where, ChartRecordHandle chart) {
  SInt16 index = 0;
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0 &&
      ChartPointInLegend(area, where, chart))
    return ChartElementId(kChartElementLegend, 0);
  if (HitAxisLabels(area, &index, where, chart))
    return ChartElementId(kChartElementAxisLabels, index);
  if (HitAxisTitle(area, &index, where, chart))
    return ChartElementId(kChartElementAxisTitle, index);
  if (HitAxis(area, &index, where, chart)) return ChartElementId(kChartElementAxis, index);
  const Rect plot = GetChartPlotRect(chart);
  // From here on the elements belong to the plot. A click outside it that missed the legend and
  // the axes hits nothing, even if a value label reaches there.
  if (!PtInRect(where, &plot)) return 0;
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    SInt16 s = 0;
    LineValueLabels(area, kLineLabelsHitTest, nullptr, where, &s, chart);
    if (s != 0) return ChartElementId(kChartElementValueLabels, s);
  }
  if (!LineHasDepth(chart) && ChartGetByte(chart, cl::kShowMarkers) != 0) {
    const SInt16 s =
        FindLinePoint(area, where, GetChartSeries(chart), GetChartPointRects(chart), nullptr);
    if (s != 0) return ChartElementId(kChartElementSeries, s);
  }
  if (LineIsType4(chart)) {
    ChartSavedPen pen;
    ChartSavePenState(area, &pen);
    PenNormal();
    ChartForeColorPacked(0);
    const SInt16 s = TraceLineSeries(area, &where, chart);
    ChartRestorePenState(area, pen);
    if (s != 0) return ChartElementId(kChartElementSeries, s);
  }
  // The gridlines come last, since points and lines lie over them. A click that misses them too
  // selects the plot itself.
  SInt16 gridKind = 0;
  SInt16 axis = 0;
  const UInt8 grid = ChartGetByte(chart, cl::kHorizontal) != 0
                         ? ChartHitGridSideways(area, &gridKind, &axis, where, chart)
                         : ChartHitGridUpright(area, &gridKind, &axis, where, chart);
  if (grid) return ChartElementId(gridKind, axis);
  return ChartElementId(kChartElementPlot, 0);
}

void DescribeLinePoint(ChartArea* area, ChartPointQuery* query, ChartRecordHandle chart) {
  if (!query) return;
  if (!LineHasDepth(chart) && ChartGetByte(chart, cl::kShowMarkers) != 0) {
    LinePointHit hit;
    // Loaded with the query's own point, so that a miss in FindLinePoint hands the same point back
    // unchanged.
    hit.category = query->category;
    hit.series = query->series;
    hit.rect = query->mark;
    FindLinePoint(area, query->where, GetChartSeries(chart), GetChartPointRects(chart), &hit);
    query->category = hit.category;
    query->series = hit.series;
    query->mark = hit.rect;
  }
  // Categories and series count from 1, so a 0 in either means there is no point to describe.
  if (query->category != 0 && query->series != 0) BuildDataLabelText(area, chart, query);
}

// ---------------------------------------------------------------------------
// Options dialog.

UInt8 RunLineChartOptionsDialog(ChartArea* area, ChartRecordHandle chart) {
  const LineChartOptions before = GetLineChartOptions(chart);
  SInt16 radio = kLineRadioMarkersOnly;
  if (LineIsType4(chart))
    radio = before.showMarkers != 0 ? kLineRadioLinesAndMarkers : kLineRadioLines;
  ChartOptionsDialog dialog("ct_LineChartOptions", kChart2DTitleLine);
  if (!dialog.Loaded()) return 0;
  dialog.Enter();
  dialog.SetLong("vStack", before.stacked != 0 ? 1 : 0);
  dialog.SetLong("vHoriz", before.horizontal);
  // Dates cannot be stacked.
  dialog.SetEnabled("vStack", ChartGetByte(chart, cr::kValueScaleKind) != kChartScaleDate);
  const char* const radios[] = {"vRb1", "vRb2", "vRb3"};
  dialog.SetLong(radios[radio - 1], 1);
  dialog.Leave();
  const bool accepted = dialog.Run([&](ConstStr255Param clicked) {
    // clicked is a Pascal string with its length in byte 0, so index 4 is the fourth character:
    // vRb2 gives 2. The length test keeps a shorter name from being read past its end.
    if (ChartNameEquals(clicked, "vRb@") && clicked[0] >= 4) radio = SInt16(clicked[4] - '0');
  });
  // The check boxes are read before Close, while the dialog still holds them.
  SInt32 stack = 0;
  SInt32 horiz = 0;
  if (accepted) {
    stack = dialog.GetLong("vStack");
    horiz = dialog.GetLong("vHoriz");
  }
  dialog.Close();
  if (!accepted) return 0;
  // Starts from the old options so that the default case below keeps the markers byte.
  LineChartOptions after = before;
  after.horizontal = horiz != 0 ? 1 : 0;
  after.stacked = stack != 0 ? 1 : 0;
  switch (radio) {
    case kLineRadioMarkersOnly:
      ChartSetByte(chart, cr::kChartType, kChartTypeLine2);
      // Drawing this type does not ask for the byte, but HitTestLineChart and DescribeLinePoint
      // do. With 0 its points could not be clicked.
      after.showMarkers = 1;
      break;
    case kLineRadioLines:
    case kLineRadioLinesAndMarkers:
      ChartSetByte(chart, cr::kChartType, kChartTypeLine);
      after.showMarkers = radio == kLineRadioLinesAndMarkers ? 1 : 0;
      break;
    default: break;  // another digit leaves the type and the markers
  }
  SetLineChartOptions(chart, after);
  LineChartNewRange(area, chart);
  LineChartLayout(area, chart);
  // The handler takes 1 as the sign to fit the new layout to the chart's bounds; a cancelled
  // dialog returns 0 and leaves the chart alone.
  return 1;
}

// ---------------------------------------------------------------------------
// The handler.

OSErr LineChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                       ChartMessageResult* result, ChartRecordHandle chart) {
  if (!chart || !*chart) return noErr;
  // Held until the handler returns, by whichever case.
  Chart2DRecordLock lock(chart);
  ChartMessageResult scratch = 0;
  // A caller that wants no result may pass nil; the scratch value lets the cases below write
  // without testing.
  if (!result) result = &scratch;
  switch (message) {
    case kChartMsgInit: {
      OSErr err = InitChart2D(area, chart, cl::kRecordSize);
      if (err != noErr) return err;
      // With saved options the chart gets its bytes back and nothing is computed yet. Without them
      // it gets the defaults and a first range.
      Handle saved = reinterpret_cast<Handle>(argument);
      if (saved) {
        const SInt8 state = HGetState(saved);
        // The reader works through a plain pointer into the block, which must not move meanwhile.
        // The block's earlier state is put back afterwards, as it may have been locked already.
        HLock(saved);
        ReadLineChartSavedOptions(reinterpret_cast<const UInt8*>(*saved), GetHandleSize(saved),
                                  chart);
        HSetState(saved, state);
        return noErr;
      }
      return InitLineChartDefaults(area, chart);
    }
    case kChartMsgDispose: LineDisposePoints(chart); return noErr;
    case kChartMsgPrepareType:
      ChartCheckLabelOptions(chart);
      ChartCheckTipOptions(chart);
      return noErr;
    case kChartMsgCopy: {
      ChartRecordHandle source = reinterpret_cast<ChartRecordHandle>(argument);
      // The tail's first four bytes are the table's handle. They are skipped, or both records
      // would own one table and dispose of it twice; the copy gets its own below.
      for (Size i = 4; i < cl::kTailSize; ++i)
        ChartSetByte(chart, cl::kPointRects + i, ChartGetByte(source, cl::kPointRects + i));
      Handle copy = nullptr;
      // A source never laid out has no table: its copy has none either.
      const OSErr err = ChartCopyHandleOrNil(GetChartPointRects(source), &copy);
      ChartSetHandleField(chart, cl::kPointRects, err == noErr ? copy : nullptr);
      return err;
    }
    case kChartMsgDraw: DrawLineChart(area, chart); return noErr;
    case kChartMsgOffset:
      // The argument packs two signed 16-bit amounts: 0x0005FFFE gives 5 from the high half and -2
      // from the low. Moving the rectangles saves building them again.
      OffsetBarRects(GetChartPointRects(chart), SInt16(UInt32(argument) >> 16),
                     SInt16(UInt32(argument) & 0xFFFF));
      return noErr;
    case kChartMsgDrawSelection: {
      const SInt32 selection = GetChartSelectionId(chart);
      const SInt16 kind = ChartElementKindOf(selection);
      SInt16 n = ChartElementIndexOf(selection);
      // The selection's index names the series for both value labels and points; other kinds are
      // left to the common marks.
      if (kind == kChartElementValueLabels) {
        LineValueLabels(area, kLineLabelsMarkSeries, nullptr, Point{0, 0}, &n, chart);
      } else if (kind == kChartElementSeries) {
        Handle table = GetChartPointRects(chart);
        if (!table) return noErr;
        ChartLabelTableHandle series = GetChartSeries(chart);
        const SInt16 S = Chart2DSeriesCount(chart);
        const SInt32 C = ChartValueTableCount(GetSeriesEntry(series, 1).values);
        for (SInt32 c = 1; c <= C && c <= 32767; ++c)
          DrawRectHandles(area, LinePointRect(table, SInt16(c), n, S));
      } else {
        DrawSelectionMarks(area, ChartGetByte(chart, cl::kHorizontal), chart);
      }
      return noErr;
    }
    case kChartMsgGetOptions: {
      const LineChartOptions o = GetLineChartOptions(chart);
      // The same four values in the same order as LineChartSetOptions reads, so a block fetched
      // here can be handed back.
      const SInt16 values[4] = {kLineOptionsBlockCount, o.horizontal, o.stacked, o.showMarkers};
      static_assert(sizeof values == size_t(kLineOptionsBlockSize));
      return Chart2DNewResultHandle(kLineOptionsBlockSize, values, result);
    }
    case kChartMsgSetOptions:
      LineChartSetOptions(area, reinterpret_cast<Handle>(argument), chart);
      LineChartFit(area, chart);
      return noErr;
    case kChartMsgOptionsDialog:
      *result = RunLineChartOptionsDialog(area, chart);
      if (*result != 0) LineChartFit(area, chart);
      return noErr;
    // New bounds do not alter the data, so the range stays and only the fit is done.
    case kChartMsgBoundsChanged: LineChartFit(area, chart); return noErr;
    case kChartMsgLayout:
      LineChartNewRange(area, chart);
      LineChartLayout(area, chart);
      LineChartFit(area, chart);
      return noErr;
    // If the replacement fails, neither range nor layout is touched. Otherwise the order is range,
    // layout, fit, each building on the one before.
    case kChartMsgSetData: {
      const OSErr err = Chart2DReplaceDataFromMessage(area, 1, argument, chart);
      if (err != noErr) return err;
      LineChartNewRange(area, chart);
      LineChartLayout(area, chart);
      LineChartFit(area, chart);
      return noErr;
    }
    case kChartMsgLayoutParts:
      LineChartLayoutParts(area, chart);
      LineChartFit(area, chart);
      return noErr;
    case kChartMsgGetOrientation: *result = ChartGetByte(chart, cl::kHorizontal); return noErr;
    case kChartMsgHitTest:
      *result = HitTestLineChart(area, ChartUnpackPoint(argument), chart);
      return noErr;
    case kChartMsgSaveOptions: {
      UInt8 tail[cl::kTailSize];
      // The whole tail is written, the handle's four bytes included, to keep the offsets the same.
      // ReadLineChartSavedOptions ignores those four when it reads the block back.
      for (Size i = 0; i < cl::kTailSize; ++i) tail[i] = ChartGetByte(chart, cl::kPointRects + i);
      return Chart2DNewResultHandle(cl::kTailSize, tail, result);
    }
    case kChartMsgGetDepth:
    case kChartMsgSetDepth: {
      // The markers-only type keeps its depth at 0, so it declines both messages.
      if (!LineIsType4(chart)) return kChartErrNotHandled;
      if (message == kChartMsgGetDepth) return Chart2DGetDepthFromMessage(area, argument, chart);
      if (const OSErr err = Chart2DSetDepthFromMessage(area, argument, chart)) return err;
      LineChartLayout(area, chart);
      LineChartFit(area, chart);
      return noErr;
    }
    case kChartMsgDescribePoint:
      DescribeLinePoint(area, reinterpret_cast<ChartPointQuery*>(argument), chart);
      return noErr;
    case kChartMsgGetPictureItem:
    case kChartMsgSetPictureItem:
    case kChartMsgUnused34: return kChartErrNotHandled;
    default: break;
  }
  // Messages without a case above go to the code shared by the 2-D charts, which reports through
  // followUp what has to be redone here.
  ChartElementFollowUp followUp = kChartFollowNothing;
  const OSErr err = Chart2DElementMessage(area, message, argument, result, chart, &followUp);
  if (err != noErr) return err;
  // The bits are taken out after the shared code has succeeded, since it is what fills in the
  // mask.
  if (message == kChartMsgGetCommandMask && !LineIsType4(chart))
    *result = ChartMessageResult(SInt32(*result) & ~kLineType5MaskOff);
  // Both follow-ups need a new layout, and the stronger one a fit after it.
  if (followUp != kChartFollowNothing) LineChartLayout(area, chart);
  if (followUp == kChartFollowLayoutAndFit) LineChartFit(area, chart);
  return noErr;
}
