/*
 * Supplies the 3D line chart's ribbons and the table by which the shared 3D message code serves
 * this type. A message enters at the handler, which passes the table to Chart3DMessage, and that
 * calls back into the functions the table names. Drawing, probing and selection handles go through
 * one geometry routine, whose mode sets the walking order and what is done with each segment, so
 * hits and handles follow the drawn shape. Each segment is clipped to the box's height before it
 * is projected.
 */
#include "chart/engine/types3d/Chart3DLine.h"

#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DSlots.h"
#include "platform/FixedMath.h"
#include "platform/draw/Regions.h"

namespace chart3dline {
namespace {

constexpr SInt16 kSelectionCodes[1] = {kChartFaceTop};
// Offsets count from the start of the type's tail, not of the record: 940 - 938 = 2. The mode
// before it is a single byte and needs no swapping.
constexpr Size kSwapped[1] = {kSeriesPercent - kChartRecord3DBase};
// The 3D line chart serves no chart-wide command of this bit.
constexpr SInt32 kMaskCleared = 0x02000000;

// Only entries[0] is filled, so a caller has to go by the count returned.
SInt16 FaceEntries(SInt16 faceCode, SInt16 series, SInt16, bool, SInt16 entries[3]) {
  if (faceCode != kChartFaceAll && faceCode != kChartFaceTop) return 0;
  entries[0] = series;
  return 1;
}

void SetDefaults(ChartArea*, ChartRecordHandle chart) {
  Chart3DDepthDefaults(chart);
  ChartSetByte(chart, chartrec::kCategoriesOnTicks3D, 0);
  ChartSetByte(chart, chartrec::kSeriesOnTicks3D, 0);
}

SInt32 OptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  return Chart3DLineOptionsDialog(area, chart);
}

const Chart3DTypeTable kTable = [] {
  Chart3DTypeTable t;
  t.recordLength = kRecordLength;
  t.facesPerSeries = 1;
  t.minCategories = 2;
  t.minSeries = 1;
  // Chart3DCheckData tests this one at creation and before a type change, while minCategories goes
  // to Chart3DSetData with new data. A segment joins two slot centres, hence 2 in both.
  t.checkCategories = 2;
  t.selectionFaceCodes = kSelectionCodes;
  t.commandMaskCleared = kMaskCleared;
  t.swapped16 = kSwapped;
  t.swapped16Count = 1;
  t.describesPoints = false;
  t.setDefaults = SetDefaults;
  t.drawSeries = Chart3DLineDrawSeries;
  t.hitSeries = Chart3DLineHitSeries;
  t.geometry = Chart3DLineGeometry;
  t.faceEntries = FaceEntries;
  t.getOptions = Chart3DDepthGetOptions;
  t.setOptions = Chart3DDepthSetOptions;
  t.optionsDialog = OptionsDialog;
  return t;
}();

}  // namespace
}  // namespace chart3dline

const Chart3DTypeTable& Chart3DLineType() { return chart3dline::kTable; }

OSErr Chart3DLineHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                         ChartMessageResult* result, ChartRecordHandle chart) {
  return Chart3DMessage(chart3dline::kTable, area, message, argument, result, chart);
}

bool Chart3DClipSegment(ChartArea*, Fixed x1, Fixed y1, Fixed x2, Fixed y2, Fixed top, Fixed bottom,
                        Fixed* outX1, Fixed* outY1, Fixed* outX2, Fixed* outY2) {
  // An end on the edge counts as inside, so a flat segment along the floor is kept. Past this
  // test, an end outside the band implies y1 != y2, so no division below is by zero.
  if ((y1 > top && y2 > top) || (y1 < bottom && y2 < bottom)) return false;
  // Each end moved along the segment to the edge it crosses; the ratio lies
  // within 0 and 1, so nothing overflows.
  if (y1 > top) {
    x1 = x1 + FixMul(x2 - x1, FixDiv(top - y1, y2 - y1));
    y1 = top;
  } else if (y1 < bottom) {
    x1 = x1 + FixMul(x2 - x1, FixDiv(bottom - y1, y2 - y1));
    y1 = bottom;
  }
  // Works from the first end as already moved, which is still on the same line. For the band 0 to
  // 100, (0, 150)-(40, -50) first starts at (10, 100); then 10 + 30 * 100 / 150 puts the other end
  // at (30, 0).
  if (y2 > top) {
    x2 = x1 + FixMul(x2 - x1, FixDiv(top - y1, y2 - y1));
    y2 = top;
  } else if (y2 < bottom) {
    x2 = x1 + FixMul(x2 - x1, FixDiv(bottom - y1, y2 - y1));
    y2 = bottom;
  }
  *outX1 = x1;
  *outY1 = y1;
  *outX2 = x2;
  *outY2 = y2;
  return true;
}

void Chart3DLineGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry, Chart3DHitInfo*,
                         ChartRecordHandle chart) {
  using namespace chart3dline;
  const SInt16 selected = entry != nullptr ? *entry : 0;
  // Cleared ahead of the early returns, so probing a chart with nothing to show answers 0.
  if (mode == kChart3DModeProbe && entry != nullptr) *entry = 0;
  const SInt16 categories = Chart3DCategoryCount(chart);
  const SInt16 n = Chart3DSeriesCount(chart);
  if (categories < 1 || n < 1) return;
  if (mode == kChart3DModeHandles && (selected < 1 || selected > n)) return;
  Chart3DProjection proj;
  ReadChart3DProjection(chart, &proj);
  Chart3DHeightScale scale;
  if (!Chart3DMakeHeightScale(chart, proj, &scale)) return;

  // The spans are taken in 64 bits because the difference of two Fixed values can overflow 32.
  const Fixed dx = Fixed((SInt64(proj.xMax) - proj.xMin) / categories);
  const Fixed dz = Fixed((SInt64(proj.zMax) - proj.zMin) / n);
  const Fixed t = Chart3DShareOfSlot(dz, ChartGet16(chart, kSeriesPercent),
                                     ChartGetByte(chart, kSeriesGapMode));
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);

  RgnHandle scratch = mode == kChart3DModeProbe ? NewRgn() : nullptr;
  if (mode == kChart3DModeProbe && scratch == nullptr) return;

  const Chart3DSeriesOrder seriesOrder = Chart3DSeriesOrderFor(mode, n, selected);
  bool done = false;
  for (SInt16 s = seriesOrder.first; !done; s = SInt16(s + seriesOrder.step)) {
    // Splits the slot's unused depth evenly before and behind the ribbon: with dz = 7 and t = 4,
    // the first one runs from 1.5 to 5.5 past zMin.
    const Fixed z0 = Fixed(SInt64(proj.zMin) + SInt64(s) * dz + ((dz - t) >> 1));
    const Fixed z1 = z0 + t;
    const SInt16 faceEntry = SInt16(s + 1);
    Fixed px = 0, py = 0;
    for (SInt16 i = 0; i < categories && !done; ++i) {
      // Modes 0 and 1 from the first category's slot centre, mode 2 from
      // the last one's.
      const SInt16 c = mode == kChart3DModeProbe ? SInt16(categories - i) : SInt16(i + 1);
      const Fixed x = mode == kChart3DModeProbe
                          ? Fixed(SInt64(proj.xMax) - (dx >> 1) - SInt64(i) * dx)
                          : Fixed(SInt64(proj.xMin) + (dx >> 1) + SInt64(i) * dx);
      const Fixed y =
          Chart3DHeightOf(scale, Chart3DSeriesValue(area, chart, scale.scaleKind, faceEntry, c));
      // The previous point is kept unclipped, so a segment keeps its true slope even when its
      // neighbour was cut or dropped.
      const Fixed fromX = px, fromY = py;
      px = x, py = y;
      if (i == 0) continue;
      Fixed x1, y1, x2, y2;
      if (!Chart3DClipSegment(area, fromX, fromY, x, y, proj.yMax, proj.yMin, &x1, &y1, &x2, &y2))
        continue;
      const ChartPoint3D model[4] = {{x1, y1, z0}, {x1, y1, z1}, {x2, y2, z1}, {x2, y2, z0}};
      Point p[4];
      Chart3DProjectPoints(area, 4, model, p, proj);
      if (mode == kChart3DModeDraw) {
        Chart3DPaintFace(area, 4, p, faceEntry, fills, lines);
      } else if (mode == kChart3DModeHandles) {
        // p[0] and p[1] are the start edge. The next segment's start marks this one's end, so
        // three unclipped categories give 2 + 4 handles.
        DrawPointHandles(area, c == categories ? 4 : 2, p);
      } else if (Chart3DFaceContains(area, 4, p, faceEntry, lines, where, scratch, nullptr)) {
        *entry = faceEntry;
        done = true;
      }
    }
    if (s == seriesOrder.last) break;
  }
  if (scratch != nullptr) DisposeRgn(scratch);
}

void Chart3DLineDrawSeries(ChartArea* area, ChartRecordHandle chart) {
  SInt16 entry = 0;
  Chart3DLineGeometry(area, kChart3DModeDraw, Point{0, 0}, &entry, nullptr, chart);
}

SInt32 Chart3DLineHitSeries(ChartArea* area, Point where, ChartRecordHandle chart) {
  return Chart3DHitSeriesWith(area, Chart3DLineGeometry, where, nullptr, chart);
}

SInt32 Chart3DLineOptionsDialog(ChartArea* area, ChartRecordHandle chart) {
  // Item 11 of the dialog titles: "3D Line Chart Options".
  return Chart3DDepthOptionsDialog(area, "ct_3DLineOptions", 11, chart);
}
