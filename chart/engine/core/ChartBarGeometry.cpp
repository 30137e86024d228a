/*
 * Lays out a bar chart's rectangles and guards access to the table that holds them. A build reads
 * the options, scale and axes from the chart record into one BarGeometryInput, allocates the
 * table, then walks categories and, within each, series, writing one entry per step. Upright and
 * sideways charts share that walk and differ only in which plot edges feed the two directions. The
 * accessors take their bounds from BarRectCount, so the count must be in the block before the
 * first rectangle is stored.
 */
#include "chart/engine/core/ChartBarGeometry.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartArithmetic.h"
#include "chart/base/ChartHandles.h"
#include "chart/engine/core/ChartDataTips.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"

SInt32 BarRectCount(Handle table) {
  if (table == nullptr || *table == nullptr || GetHandleSize(table) < Size(kBarRectTableHeader))
    return 0;
  SInt32 count = 0;
  std::memcpy(&count, *table, sizeof count);
  // The stored count is capped by what the block can hold, so a count of 10 in a 28-byte block
  // answers 3 and no accessor reads past the end.
  const Size room = (GetHandleSize(table) - kBarRectTableHeader) / Size(sizeof(Rect));
  if (count < 0) return 0;
  return count > room ? SInt32(room) : count;
}

Rect GetBarRect(Handle table, SInt32 entry) {
  Rect r{0, 0, 0, 0};
  if (entry < 0 || entry >= BarRectCount(table)) return r;
  std::memcpy(&r, *table + kBarRectTableHeader + Size(entry) * Size(sizeof(Rect)), sizeof r);
  return r;
}

Rect GetBarRectAt(Handle table, SInt16 category, SInt16 series, SInt16 seriesCount) {
  // A series past seriesCount has to be refused here, since it would land in the next category:
  // (1, 3) of two series computes entry 2, which is category 2, series 1. A category that is too
  // large is caught by GetBarRect.
  if (category < 1 || series < 1 || series > seriesCount) return Rect{0, 0, 0, 0};
  return GetBarRect(table, (SInt32(category) - 1) * seriesCount + (series - 1));
}

void SetBarRect(Handle table, SInt32 entry, const Rect& rect) {
  if (entry < 0 || entry >= BarRectCount(table)) return;
  std::memcpy(*table + kBarRectTableHeader + Size(entry) * Size(sizeof(Rect)), &rect, sizeof rect);
}

void OffsetBarRects(Handle table, SInt16 dh, SInt16 dv) {
  const SInt32 count = BarRectCount(table);
  for (SInt32 k = 0; k < count; ++k) {
    Rect r = GetBarRect(table, k);
    OffsetRect(&r, dh, dv);
    SetBarRect(table, k, r);
  }
}

Handle GetChartBarRects(ChartRecordHandle chart) {
  return ChartGetHandleField(chart, chartbars::kBarRects);
}

namespace {

namespace cr = chartrec;

// Positions along the category axis are 16.16 fixed point held in 64 bits,
// so that a plot near the 16-bit edge neither wraps nor loses its fraction.
SInt16 BarGeometryFixedToPixel(SInt64 value) {
  // Rounding works on the magnitude because a right shift of a negative number rounds down: -1.5
  // becomes -2, mirroring 1.5 to 2.
  const SInt64 magnitude = ((value < 0 ? -value : value) + 0x8000) >> 16;
  return ChartPin16(value < 0 ? -magnitude : magnitude);
}

// The pixel distance of a value end from the value origin: the scale's
// pixels per unit from scaleMin, truncated; 0 at or below scaleMin.
SInt32 BarGeometryValuePixels(double end, double scaleMin, double unitsToPixels) {
  const double p = (end - scaleMin) * unitsToPixels;
  // The negated tests also send a NaN to 0.
  if (!(end - scaleMin > 0) || !(p > 0)) return 0;
  // Capped before the cast, which is undefined for a double beyond SInt32; 65536 already exceeds
  // any distance between two 16-bit edges.
  return p >= 65536.0 ? 65536 : SInt32(p);
}

// The bar options and the scale as the builders read them.
struct BarGeometryInput {
  SInt16 series = 0;
  SInt16 categories = 0;
  Rect plot = {0, 0, 0, 0};
  SInt8 stacking = 0;
  SInt16 overlap = 0;
  SInt16 gap = 25;
  UInt8 scaleKind = 0;
  double scaleMin = 0;
  double unitsToPixels = 0;
  SInt16 axisLine = 0;  // the category axis line's position
  bool categoryReversed = false;
  bool valueReversed = false;
};

BarGeometryInput ReadBarGeometryInput(ChartRecordHandle chart) {
  BarGeometryInput in;
  in.series = std::max<SInt16>(0, ChartLabelTableCount(GetChartSeries(chart)));
  const SInt32 categories = ChartValueTableCount(GetChartCategories(chart));
  in.categories = SInt16(std::clamp<SInt32>(categories, 0, 32767));
  in.plot = GetChartPlotRect(chart);
  in.stacking = SInt8(ChartGetByte(chart, chartbars::kStacking));
  in.overlap = ChartGet16(chart, chartbars::kOverlap);
  in.gap = ChartGet16(chart, chartbars::kGap);
  in.scaleKind = ChartGetByte(chart, cr::kValueScaleKind);
  in.scaleMin = ChartGetReal(chart, cr::kScaleMin);
  in.unitsToPixels = ChartGetReal(chart, cr::kUnitsToPixels);
  in.axisLine = ChartGet16(chart, cr::kAxes2D + cr::kAxisPosition);
  in.categoryReversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisReversed) != 0;
  // The value axis block follows the category axis block, hence the extra kAxisSize.
  in.valueReversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisSize + cr::kAxisReversed) != 0;
  return in;
}

// Both orientations: `sideways` exchanges the roles of the two directions.
OSErr BuildBarRects(ChartArea* area, ChartRecordHandle chart, bool sideways) {
  // Cleared first, so a failed allocation cannot leave the old handle in place.
  ChartSetHandleField(chart, chartbars::kBarRects, nullptr);
  const BarGeometryInput in = ReadBarGeometryInput(chart);
  const SInt64 count = SInt64(in.series) * SInt64(in.categories);
  Handle table = ChartNewLockedHandle(Size(kBarRectTableHeader + count * SInt64(sizeof(Rect))));
  if (table == nullptr) {
    const OSErr err = MemError();
    return err != noErr ? err : OSErr(memFullErr);
  }
  const SInt32 stored = SInt32(count);
  std::memcpy(*table, &stored, sizeof stored);
  ChartSetHandleField(chart, chartbars::kBarRects, table);
  // Leaves a valid empty table and keeps the division by C below from seeing zero.
  if (count == 0) return noErr;

  ChartLabelTableHandle series = GetChartSeries(chart);
  const SInt16 S = in.series;
  const SInt16 C = in.categories;
  // Along the category axis.
  const SInt32 extent =
      sideways ? SInt32(in.plot.bottom) - in.plot.top : SInt32(in.plot.right) - in.plot.left;
  SInt64 slot = (SInt64(extent) << 16) / C;
  const double overlap = in.overlap / 100.0;
  const double gap = in.gap / 100.0;
  // A slot holds one full bar, S - 1 further steps of (1 - overlap) bars, and the gap as a
  // fraction of a bar. With 100 pixels, three series, overlap 0 and gap 25, b is 100 / 3.25 =
  // 30.77 pixels; half the gap, 3.85, goes before the first bar, which spans 4 to 35.
  const double b = double(slot) / ((S - 1) * (1.0 - overlap) + 1.0 + gap);
  const SInt64 w = SInt64(b);
  SInt64 g = SInt64(b * gap * 0.5);
  SInt64 t = SInt64(double(w) - b * overlap);
  // Upright categories run left to right, sideways ones bottom to top; a
  // reversed axis runs the other way.
  const bool negate = sideways ? !in.categoryReversed : in.categoryReversed;
  SInt64 start;
  if (sideways)
    start = SInt64(in.categoryReversed ? in.plot.top : in.plot.bottom) << 16;
  else
    start = SInt64(in.categoryReversed ? in.plot.right : in.plot.left) << 16;
  // Only the steps change sign; w stays positive, and the loop subtracts it to find a bar's lower
  // edge.
  if (negate) {
    slot = -slot;
    t = -t;
    g = -g;
  }
  // Along the value axis: the origin edge and the direction values grow in.
  const SInt32 lowEdge = sideways ? in.plot.left : in.plot.top;
  const SInt32 highEdge = sideways ? in.plot.right : in.plot.bottom;
  const bool fromLow = sideways ? !in.valueReversed : in.valueReversed;
  auto valueEdge = [&](double end) {
    const SInt32 p = BarGeometryValuePixels(end, in.scaleMin, in.unitsToPixels);
    return fromLow ? SInt64(lowEdge) + p : SInt64(highEdge) - p;
  };

  SInt32 entry = 0;
  for (SInt16 c = 1; c <= C; ++c) {
    SInt64 x = start + g;
    double total = 0;
    // Dividing by a hundredth of the total yields percentages: with a total of 200, a value of 30
    // ends at 15 on the scale.
    if (in.stacking == 2) total = ChartCategoryTotal(area, chart, c, series) / 100.0;
    double positive = 0;
    double negative = 0;
    for (SInt16 s = 1; s <= S; ++s, ++entry) {
      const double v = ChartValueAsNumber(area, in.scaleKind, c, GetSeriesEntry(series, s).values);
      const SInt64 first = negate ? x - w : x;
      const SInt16 catA = BarGeometryFixedToPixel(first);
      const SInt16 catB = BarGeometryFixedToPixel(first + w);
      SInt64 valueA;
      SInt64 valueB;
      if (in.stacking == 0) {
        // Unstacked bars start at the axis line, which need not lie at scaleMin.
        valueA = in.axisLine;
        valueB = valueEdge(v);
      } else {
        double from;
        // Positive and negative values pile up separately: 20, -10, 30, -5 give 0 to 20, 0 to -10,
        // 20 to 50 and -10 to -15. The running sums stay in raw units; only the copies from and to
        // are scaled.
        if (v >= 0) {
          from = positive;
          positive += v;
        } else {
          from = negative;
          negative += v;
        }
        double to = from + v;
        if (in.stacking == 2 && total > 0) {
          from /= total;
          to /= total;
        }
        valueA = valueEdge(from);
        valueB = valueEdge(to);
      }
      if (valueA > valueB) std::swap(valueA, valueB);
      // Clamping to the plot's 16-bit edges also makes the SInt16 casts below lossless. A bar
      // wholly outside collapses onto the nearer edge.
      valueA = std::clamp<SInt64>(valueA, lowEdge, highEdge);
      valueB = std::clamp<SInt64>(valueB, lowEdge, highEdge);
      Rect r;
      if (sideways)
        r = Rect{std::min(catA, catB), SInt16(valueA), std::max(catA, catB), SInt16(valueB)};
      else
        r = Rect{SInt16(valueA), std::min(catA, catB), SInt16(valueB), std::max(catA, catB)};
      SetBarRect(table, entry, r);
      x += t;
    }
    // Advances by the unrounded slot: seven categories in 100 pixels step by about 14.286, and the
    // last still ends at 100.
    start += slot;
  }
  return noErr;
}

}  // namespace

OSErr ChartBarRectsUpright(ChartArea* area, ChartRecordHandle chart) {
  return BuildBarRects(area, chart, false);
}

// The axis position in the record is taken as an x here and as a y in the upright build, so the
// axes must be laid out for the same orientation first.
OSErr ChartBarRectsSideways(ChartArea* area, ChartRecordHandle chart) {
  return BuildBarRects(area, chart, true);
}
