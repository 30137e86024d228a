#include "chart/engine/types3d/Chart3DDataGeometry.h"

#include <cmath>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "platform/draw/Regions.h"

SInt16 Chart3DSeriesCount(ChartRecordHandle chart) {
  const SInt32 n = ChartValueTableCount(GetChartSeriesTitles(chart));
  return SInt16(n < 0 ? 0 : (n > 32767 ? 32767 : n));
}

SInt16 Chart3DCategoryCount(ChartRecordHandle chart) {
  const SInt32 n = ChartValueTableCount(GetChartCategories(chart));
  return SInt16(n < 0 ? 0 : (n > 32767 ? 32767 : n));
}

Chart3DHeightScale Chart3DHeightScaleFor(const Chart3DProjection& projection,
                                         ChartRecordHandle chart) {
  Chart3DHeightScale scale;
  scale.scaleMin = ChartGetReal(chart, chartrec::kScaleMin);
  scale.scaleKind = ChartGetByte(chart, chartrec::kValueScaleKind);
  const double range = ChartGetReal(chart, chartrec::kScaleMax) - scale.scaleMin;
  const double height = double(SInt64(projection.yMax) - SInt64(projection.yMin));
  // A scale that is not a range (or not a number) leaves every value on the
  // floor rather than dividing by it.
  if (std::isfinite(range) && range > 0 && std::isfinite(scale.scaleMin))
    scale.unitsPerValue = height / range;
  return scale;
}

Fixed Chart3DValueHeight(ChartArea* area, const Chart3DHeightScale& scale, SInt16 series,
                         SInt16 category, ChartRecordHandle chart) {
  ChartLabelTableHandle table = GetChartSeries(chart);
  if (table == nullptr || series < 1 || series > ChartLabelTableCount(table) || category < 1)
    return 0;
  ChartValueTableHandle values = GetSeriesEntry(table, series).values;
  if (values == nullptr || category > ChartValueTableCount(values)) return 0;
  const double v = ChartValueAsNumber(area, scale.scaleKind, category, values);
  if (!(v > scale.scaleMin)) return 0;
  const double h = std::trunc((v - scale.scaleMin) * scale.unitsPerValue);
  if (!(h > 0)) return 0;
  return h >= double(kChart3DHeightLimit) ? kChart3DHeightLimit : Fixed(h);
}

Fixed Chart3DModelAdd(Fixed base, SInt64 offset) {
  const SInt64 sum = SInt64(base) + offset;
  if (sum > SInt64(0x7FFFFFFF)) return Fixed(0x7FFFFFFF);
  if (sum < -SInt64(0x7FFFFFFF)) return Fixed(-0x7FFFFFFF);
  return Fixed(sum);
}

Chart3DRegionProbe::Chart3DRegionProbe(Point where) : where_(where), region_(NewRgn()) {}

Chart3DRegionProbe::~Chart3DRegionProbe() {
  if (region_ != nullptr) DisposeRgn(region_);
}

bool Chart3DRegionProbe::HitsFace(ChartArea* area, SInt16 count, const Point* points, SInt16 entry,
                                  Handle lines) {
  return Hits([&] { Chart3DPaintFace(area, count, points, entry, nullptr, lines); });
}

Rect Chart3DRegionProbe::Bounds() const {
  Rect r{0, 0, 0, 0};
  if (region_ != nullptr) GetRegionBounds(region_, &r);
  return r;
}

SInt16 Chart3DRunHitGeometry(ChartArea* area, Chart3DGeometryProc geometry, Point where,
                             Chart3DHitInfo* info, ChartRecordHandle chart) {
  if (geometry == nullptr) return 0;
  ChartSavedPen saved;
  ChartSavePenState(area, &saved);
  PenNormal();
  ChartForeBlack();
  SInt16 entry = 0;
  geometry(area, kChart3DModeProbe, where, &entry, info, chart);
  ChartRestorePenState(area, saved);
  return entry;
}

void Chart3DEndStyledLine(ChartArea* area) {
  if (area == nullptr || area->recordingPicture == 0) return;
  ChartPicLineWidth(area, 1, 1);
  PenSize(1, 1);
}
