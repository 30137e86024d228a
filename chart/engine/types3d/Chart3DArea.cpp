/*
 * Presents each series as a slab in depth, with a front, a top and a right end. One walk,
 * Chart3DAreaGeometry, works out the projected polygons, and its mode decides whether they are
 * painted, marked with handles or tested against a point. The type table passes that walk and the
 * type's other functions to the shared 3D message code, which the handler calls. Painting,
 * marking, hit results and style setting all name a face by the same entry number, so the
 * numbering in the walk and in FaceEntries must stay in step.
 */
#include "chart/engine/types3d/Chart3DArea.h"

#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DSlots.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"

namespace chart3darea {
namespace {

// Face groups: entry = group x n + series.
constexpr SInt16 kFront = 0;
constexpr SInt16 kTop = 1;
constexpr SInt16 kEnd = 2;
// Listed in group order, so the position of each code is its group number.
constexpr SInt16 kSelectionCodes[3] = {kChartFaceFront, kChartFaceTop, kChartFaceSide};
// Counted from the end of the shared 3D record: the percentage at 940 less the base of 938 gives
// 2.
constexpr Size kSwapped[1] = {kSeriesPercent - kChartRecord3DBase};
// The 3D area chart serves no chart-wide command of this bit.
constexpr SInt32 kMaskCleared = 0x02000000;

// Turns an external face code into entry numbers and returns how many it wrote. `series` counts
// from 1: with n = 2 and series 1, code 0 gives 1, 3 and 5 when setting.
SInt16 FaceEntries(SInt16 faceCode, SInt16 series, SInt16 n, bool setting, SInt16 entries[3]) {
  switch (faceCode) {
    case kChartFaceAll:
      // Reading can answer only one face, so "all" then falls through to the front below the
      // switch.
      if (!setting) break;
      entries[0] = series;
      entries[1] = SInt16(n + series);
      entries[2] = SInt16(2 * n + series);
      return 3;
    case kChartFaceFront: break;
    case kChartFaceSide: entries[0] = SInt16(2 * n + series); return 1;
    case kChartFaceTop: entries[0] = SInt16(n + series); return 1;
    default: return 0;
  }
  entries[0] = series;
  return 1;
}

void SetDefaults(ChartArea*, ChartRecordHandle chart) {
  Chart3DDepthDefaults(chart);
  // n categories on n ticks: the first at the left wall, the last at the
  // right edge.
  ChartSetByte(chart, chartrec::kCategoriesOnTicks3D, 1);
  // Series fill slots instead of standing on ticks, which is why the geometry divides the depth by
  // n and not by n - 1.
  ChartSetByte(chart, chartrec::kSeriesOnTicks3D, 0);
}

SInt32 OptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  return Chart3DAreaOptionsDialog(area, chart);
}

// Fields not assigned here keep the defaults of Chart3DTypeTable.
const Chart3DTypeTable kTable = [] {
  Chart3DTypeTable t;
  t.recordLength = kRecordLength;
  t.facesPerSeries = 3;
  // The geometry divides the width by categories - 1, so a single category would divide by zero.
  t.minCategories = 2;
  t.minSeries = 1;
  t.checkCategories = 2;
  t.selectionFaceCodes = kSelectionCodes;
  t.commandMaskCleared = kMaskCleared;
  t.swapped16 = kSwapped;
  t.swapped16Count = 1;
  // Goes with the geometry, which never fills in its hit info.
  t.describesPoints = false;
  t.setDefaults = SetDefaults;
  t.drawSeries = Chart3DAreaDrawSeries;
  t.hitSeries = Chart3DAreaHitSeries;
  t.geometry = Chart3DAreaGeometry;
  t.faceEntries = FaceEntries;
  t.getOptions = Chart3DDepthGetOptions;
  t.setOptions = Chart3DDepthSetOptions;
  t.optionsDialog = OptionsDialog;
  return t;
}();

// What one face of a slab does in the geometry's mode: paint, mark or test.
struct Walk {
  ChartArea* area;
  SInt16 mode;
  Point where;
  Handle fills;
  Handle lines;
  // Allocated only for probing; null in the other modes.
  RgnHandle scratch;
  // Entries start at 1, so 0 can stand for no hit.
  SInt16 hit = 0;

  // Paints or tests one polygon of the face; true when the walk ends.
  bool Face(SInt16 count, const Point* points, SInt16 entry) {
    if (mode == kChart3DModeDraw) {
      Chart3DPaintFace(area, count, points, entry, fills, lines);
      return false;
    }
    if (mode == kChart3DModeHandles) {
      DrawPointHandles(area, count, points);
      return false;
    }
    if (!Chart3DFaceContains(area, count, points, entry, lines, where, scratch, nullptr))
      return false;
    hit = entry;
    return true;
  }
};

}  // namespace
}  // namespace chart3darea

const Chart3DTypeTable& Chart3DAreaType() { return chart3darea::kTable; }

OSErr Chart3DAreaHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                         ChartMessageResult* result, ChartRecordHandle chart) {
  return Chart3DMessage(chart3darea::kTable, area, message, argument, result, chart);
}

void Chart3DAreaGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry, Chart3DHitInfo*,
                         ChartRecordHandle chart) {
  using namespace chart3darea;
  // `*entry` is the selected face on the way in and the answer on the way out, so it is read
  // before it is cleared.
  const SInt16 selected = entry != nullptr ? *entry : 0;
  // Cleared up front so that each early return below already answers "nothing hit".
  if (mode == kChart3DModeProbe && entry != nullptr) *entry = 0;
  const SInt16 categories = Chart3DCategoryCount(chart);
  const SInt16 n = Chart3DSeriesCount(chart);
  // The categories stand on ticks: one interval needs two of them.
  if (categories < 2 || n < 1) return;
  if (mode == kChart3DModeHandles && (selected < 1 || selected > 3 * n)) return;
  Chart3DProjection proj;
  ReadChart3DProjection(chart, &proj);
  Chart3DHeightScale scale;
  if (!Chart3DMakeHeightScale(chart, proj, &scale)) return;

  // The difference is taken in 64 bits because two Fixed values far apart could overflow 32.
  const Fixed dx = Fixed((SInt64(proj.xMax) - proj.xMin) / (categories - 1));
  const Fixed dz = Fixed((SInt64(proj.zMax) - proj.zMin) / n);
  // In gap mode at 75, a slot of 175 gives a slab of 100 and a gap of 75.
  const Fixed t = Chart3DShareOfSlot(dz, ChartGet16(chart, kSeriesPercent),
                                     ChartGetByte(chart, kSeriesGapMode));

  // The front's outline: the floor at the left wall, every category, the
  // floor at the right edge. Without it the fronts are left out.
  Point* front = reinterpret_cast<Point*>(NewPtr(Size(categories + 2) * Size(sizeof(Point))));
  Walk walk{area, mode, where, GetChartSeriesFills(chart), GetChartSeriesLines(chart), nullptr};
  if (mode == kChart3DModeProbe) {
    walk.scratch = NewRgn();
    if (walk.scratch == nullptr) {
      // The point list is already allocated here and would leak without this.
      if (front != nullptr) DisposePtr(reinterpret_cast<Ptr>(front));
      return;
    }
  }

  // Division truncates dx, so the last category takes xMax itself. With a width of 100 and 4
  // categories dx is 33, and stepping would end at 99, short of the right edge.
  const auto xOf = [&](SInt16 c) {
    return c == categories ? proj.xMax : Fixed(SInt64(proj.xMin) + SInt64(c - 1) * dx);
  };
  // The filter in the loop checks only the face group, so marking a single face relies on this
  // order visiting just the selected series.
  const Chart3DSeriesOrder seriesOrder = Chart3DSeriesOrderFor(mode, n, selected);
  // With n = 2, entry 4 gives (4 - 1) / 2 = 1, the top group. -1 lets every group through.
  const SInt16 onlyGroup = mode == kChart3DModeHandles ? SInt16((selected - 1) / n) : SInt16(-1);
  // Drawn top, end, front; tested front, end, top.
  const SInt16 drawOrder[3] = {kTop, kEnd, kFront};
  const SInt16 probeOrder[3] = {kFront, kEnd, kTop};
  const SInt16* order = mode == kChart3DModeProbe ? probeOrder : drawOrder;
  bool done = false;
  // `s` counts from 0. The step may run either way, so the loop ends at the break on `last` and
  // not by a comparison.
  for (SInt16 s = seriesOrder.first; !done; s = SInt16(s + seriesOrder.step)) {
    // Half the leftover depth goes in front of the slab: a slot of 175 and a thickness of 100
    // shift it by 37.
    const Fixed z0 = Fixed(SInt64(proj.zMin) + SInt64(s) * dz + ((dz - t) >> 1));
    const Fixed z1 = z0 + t;
    const auto yOf = [&](SInt16 c) {
      return Chart3DHeightOf(scale,
                             Chart3DSeriesValue(area, chart, scale.scaleKind, SInt16(s + 1), c));
    };
    for (SInt16 f = 0; f < 3 && !done; ++f) {
      const SInt16 group = order[f];
      if (onlyGroup >= 0 && group != onlyGroup) continue;
      const SInt16 faceEntry = SInt16(group * n + s + 1);
      if (group == kTop) {
        if (mode == kChart3DModeHandles) {
          // Marks each category once; going by pieces would mark the inner categories twice, since
          // neighbouring pieces share an edge.
          for (SInt16 c = 1; c <= categories; ++c) {
            const Fixed x = xOf(c), y = yOf(c);
            const ChartPoint3D model[2] = {{x, y, z1}, {x, y, z0}};
            Point p[2];
            Chart3DProjectPoints(area, 2, model, p, proj);
            walk.Face(2, p, faceEntry);
          }
          continue;
        }
        // One piece per interval, from the left in drawing, from the right
        // in testing.
        for (SInt16 i = 1; i < categories && !done; ++i) {
          // With 4 categories, drawing takes the pieces starting at 1, 2, 3 and probing those
          // starting at 3, 2, 1.
          const SInt16 c = mode == kChart3DModeProbe ? SInt16(categories - i) : i;
          const Fixed xa = xOf(c), ya = yOf(c);
          const Fixed xb = xOf(SInt16(c + 1)), yb = yOf(SInt16(c + 1));
          // The corners go round the piece in order, so the polygon does not cross itself.
          const ChartPoint3D model[4] = {{xa, ya, z0}, {xa, ya, z1}, {xb, yb, z1}, {xb, yb, z0}};
          Point p[4];
          Chart3DProjectPoints(area, 4, model, p, proj);
          done = walk.Face(4, p, faceEntry);
        }
      } else if (group == kEnd) {
        const Fixed y = yOf(categories);
        const ChartPoint3D model[4] = {{proj.xMax, y, z0},
                                       {proj.xMax, y, z1},
                                       {proj.xMax, proj.yMin, z1},
                                       {proj.xMax, proj.yMin, z0}};
        Point p[4];
        Chart3DProjectPoints(area, 4, model, p, proj);
        done = walk.Face(4, p, faceEntry);
      } else if (front != nullptr) {
        Chart3DProjectPoint(area, ChartPoint3D{proj.xMin, proj.yMin, z0}, &front[0], proj);
        // With 3 categories, points 1 to 3 hold the values and 0 and 4 the floor corners, which
        // fills the 5 points allocated.
        for (SInt16 c = 1; c <= categories; ++c)
          Chart3DProjectPoint(area, ChartPoint3D{xOf(c), yOf(c), z0}, &front[c], proj);
        Chart3DProjectPoint(area, ChartPoint3D{proj.xMax, proj.yMin, z0}, &front[categories + 1],
                            proj);
        done = walk.Face(SInt16(categories + 2), front, faceEntry);
      }
    }
    if (s == seriesOrder.last) break;
  }
  if (front != nullptr) DisposePtr(reinterpret_cast<Ptr>(front));
  if (walk.scratch != nullptr) DisposeRgn(walk.scratch);
  // Written only when probing, so the caller's selection survives the other modes.
  if (mode == kChart3DModeProbe && entry != nullptr) *entry = walk.hit;
}

void Chart3DAreaDrawSeries(ChartArea* area, ChartRecordHandle chart) {
  SInt16 entry = 0;
  Chart3DAreaGeometry(area, kChart3DModeDraw, Point{0, 0}, &entry, nullptr, chart);
}

SInt32 Chart3DAreaHitSeries(ChartArea* area, Point where, ChartRecordHandle chart) {
  return Chart3DHitSeriesWith(area, Chart3DAreaGeometry, where, nullptr, chart);
}

SInt32 Chart3DAreaSetFill(ChartArea* area, const ChartSetFillArg& request,
                          ChartRecordHandle chart) {
  return Chart3DSetFillMessage(chart3darea::kTable, area, request, chart);
}

SInt32 Chart3DAreaSetLine(ChartArea* area, const ChartSetLineArg& request,
                          ChartRecordHandle chart) {
  return Chart3DSetLineMessage(chart3darea::kTable, area, request, chart);
}

SInt32 Chart3DAreaOptionsDialog(ChartArea* area, ChartRecordHandle chart) {
  // Item 9 of the dialog titles: "3D Area Chart Options".
  return Chart3DDepthOptionsDialog(area, "ct_3DAreaOptions", 9, chart);
}
