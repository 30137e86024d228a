/*
 * Turns chart data and box dimensions into the numbers a 3D geometry needs, and runs the geometry
 * for hit tests. A geometry first builds a height scale and goes on only if that succeeds, then
 * maps each value through it, walking the series in the order set for its mode.
 */
#include "chart/engine/types3d/Chart3DSlots.h"

#include <cmath>

#include "chart/base/ChartDrawingState.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "platform/draw/QuickDraw.h"

namespace chart3dslots {

// The band heights are kept in: 8192 pixels around the box in 16.16.
constexpr double kHeightBand = double(8192) * 65536.0;

// Converting a double too large for the integer type is undefined, so the clamp must come before
// the cast. NaN and infinities become 0.
Fixed ClampedFixed(double value) {
  if (!std::isfinite(value)) return 0;
  if (value > kHeightBand) value = kHeightBand;
  if (value < -kHeightBand) value = -kHeightBand;
  return Fixed(std::trunc(value));
}

}  // namespace chart3dslots

SInt16 Chart3DCategoryCount(ChartRecordHandle chart) {
  const SInt32 n = ChartValueTableCount(GetChartCategories(chart));
  return SInt16(n < 0 ? 0 : (n > 32767 ? 32767 : n));
}

SInt16 Chart3DSeriesCount(ChartRecordHandle chart) {
  const SInt32 n = ChartValueTableCount(GetChartSeriesTitles(chart));
  return SInt16(n < 0 ? 0 : (n > 32767 ? 32767 : n));
}

// With a slot of 1000 and 50 percent, mode 0 gives 500 and mode 1 gives 1000 x 100 / 150 = 666. A
// negative percentage counts as 0: no width in mode 0, the whole slot in mode 1.
Fixed Chart3DShareOfSlot(Fixed slot, SInt16 percent, UInt8 gapMode) {
  // Exact integer arithmetic: slot x p / 100 and slot / (p / 100 + 1) =
  // slot x 100 / (p + 100), both truncated.
  const SInt64 p = percent < 0 ? 0 : percent;
  if (gapMode == 0) return Fixed(SInt64(slot) * p / 100);
  return Fixed(SInt64(slot) * 100 / (p + 100));
}

bool Chart3DMakeHeightScale(ChartRecordHandle chart, const Chart3DProjection& projection,
                            Chart3DHeightScale* scale) {
  const double lo = ChartGetReal(chart, chartrec::kScaleMin);
  const double hi = ChartGetReal(chart, chartrec::kScaleMax);
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return false;
  scale->scaleMin = lo;
  scale->scaleKind = ChartGetByte(chart, chartrec::kValueScaleKind);
  scale->yMin = projection.yMin;
  scale->yMax = projection.yMax;
  // A box 6553600 units high over a scale of 0 to 100 gives 65536 units per value, so 25 lies
  // 1638400 above yMin.
  scale->unitsPerValue = (double(projection.yMax) - double(projection.yMin)) / (hi - lo);
  return std::isfinite(scale->unitsPerValue);
}

Fixed Chart3DHeightOffset(const Chart3DHeightScale& scale, double value) {
  return chart3dslots::ClampedFixed(double(scale.yMin) +
                                    std::trunc((value - scale.scaleMin) * scale.unitsPerValue));
}

Fixed Chart3DHeightOf(const Chart3DHeightScale& scale, double value) {
  // Written as a negated test so that NaN also lands on the floor.
  if (!(value > scale.scaleMin)) return scale.yMin;
  return Chart3DHeightOffset(scale, value);
}

double Chart3DSeriesValue(ChartArea* area, ChartRecordHandle chart, SInt16 scaleKind, SInt16 series,
                          SInt16 category) {
  ChartLabelTableHandle table = GetChartSeries(chart);
  // Series are counted by their titles, so a series number may exceed this table; it then reads as
  // 0.
  if (series < 1 || series > ChartLabelTableCount(table)) return 0.0;
  const ChartSeriesEntry entry = GetSeriesEntry(table, series);
  if (entry.values == nullptr) return 0.0;
  return ChartValueAsNumber(area, scaleKind, category, entry.values);
}

bool Chart3DFaceContains(ChartArea* area, SInt16 count, const Point* points, SInt16 entry,
                         Handle lines, Point where, RgnHandle scratch, Rect* bounds) {
  if (scratch == nullptr || count < 3) return false;
  OpenRgn();
  Chart3DPaintFace(area, count, points, entry, nullptr, lines);
  CloseRgn(scratch);
  if (bounds != nullptr) GetRegionBounds(scratch, bounds);
  return PtInRgn(where, scratch);
}

// With n = 3, a probe walks 0, 1, 2 and drawing walks 2, 1, 0. Handles for selected entry 5 visit
// only (5 - 1) % 3 = 1. In that mode n must not be 0.
Chart3DSeriesOrder Chart3DSeriesOrderFor(SInt16 mode, SInt16 n, SInt16 selected) {
  Chart3DSeriesOrder order;
  if (mode == kChart3DModeProbe) {
    order.last = SInt16(n - 1);
  } else if (mode == kChart3DModeHandles) {
    order.first = order.last = SInt16((selected - 1) % n);
  } else {
    order.first = SInt16(n - 1);
    order.step = -1;
  }
  return order;
}

SInt32 Chart3DHitSeriesWith(ChartArea* area, Chart3DGeometryProc geometry, Point where,
                            Chart3DHitInfo* info, ChartRecordHandle chart) {
  ChartSavedPen saved;
  ChartSavePenState(area, &saved);
  PenNormal();
  ChartForeBlack();
  SInt16 entry = 0;
  geometry(area, kChart3DModeProbe, where, &entry, info, chart);
  ChartRestorePenState(area, saved);
  // The element kind fills the high word and the entry the low one; the UInt16 cast keeps the
  // entry out of the kind's bits.
  return entry > 0 ? SInt32((UInt32(kChartElementSeries) << 16) | UInt16(entry)) : 0;
}
