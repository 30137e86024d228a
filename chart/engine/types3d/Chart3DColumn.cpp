/*
 * Presents each value as a box standing in its category and series slot, with a top, a front and a
 * right side. Chart3DColumnGeometry computes the visible faces of each box and, by mode, paints
 * them, puts handles on the selected one or finds the face under a point. The type table hands it
 * to the shared 3D message code together with the defaults, options and face numbering. Options
 * reach the record either as an option record or through the dialog, and both routes end in a new
 * layout.
 */
#include "chart/engine/types3d/Chart3DColumn.h"

#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DSlots.h"
#include "chart/engine/types3d/Chart3DTypeDialogs.h"
#include "platform/draw/Regions.h"

namespace chart3dcolumn {
namespace {

// Face groups: entry = group x n + series.
constexpr SInt16 kFront = 0;
constexpr SInt16 kTop = 1;
constexpr SInt16 kSide = 2;
// Listed in group order, so the position of each code is its group number.
constexpr SInt16 kSelectionCodes[3] = {kChartFaceFront, kChartFaceTop, kChartFaceSide};
// Offsets of the two 16-bit percentages, counted from the end of the shared 3D record.
constexpr Size kSwapped[2] = {kCategoryPercent - kChartRecord3DBase,
                              kSeriesPercent - kChartRecord3DBase};

// Writes the entries a face code stands for and returns their number; an unknown code returns 0
// and leaves `entries` untouched. With n = 3 and series 2, code 0 gives 2, 5 and 8 when setting.
// Two codes name the side here.
SInt16 FaceEntries(SInt16 faceCode, SInt16 series, SInt16 n, bool setting, SInt16 entries[3]) {
  switch (faceCode) {
    case kChartFaceAll:
      // A read needs one face, so "all" then answers the front through the code after the switch.
      if (!setting) break;
      entries[0] = series;
      entries[1] = SInt16(n + series);
      entries[2] = SInt16(2 * n + series);
      return 3;
    case kChartFaceFront: break;
    case kChartFaceSide2:
    case kChartFaceSide: entries[0] = SInt16(2 * n + series); return 1;
    case kChartFaceTop: entries[0] = SInt16(n + series); return 1;
    default: return 0;
  }
  entries[0] = series;
  return 1;
}

void SetDefaults(ChartArea*, ChartRecordHandle chart) {
  ChartSetByte(chart, kCategoryGapMode, 1);
  ChartSetByte(chart, kSeriesGapMode, 1);
  ChartSet16(chart, kCategoryPercent, 75);
  ChartSet16(chart, kSeriesPercent, 75);
  ChartSetByte(chart, kTopsOnly, 0);
  // Categories and series both fill slots, matching the geometry, which divides width and depth by
  // the full counts.
  ChartSetByte(chart, chartrec::kCategoriesOnTicks3D, 0);
  ChartSetByte(chart, chartrec::kSeriesOnTicks3D, 0);
}

// The order of the values is a contract with Chart3DColumnSetOptions, which reads them back by
// index.
Handle GetOptions(ChartArea*, ChartRecordHandle chart) {
  const SInt16 values[kOptionCount] = {
      ChartGetByte(chart, kCategoryGapMode), ChartGetByte(chart, kSeriesGapMode),
      ChartGet16(chart, kCategoryPercent), ChartGet16(chart, kSeriesPercent),
      ChartGetByte(chart, kTopsOnly)};
  return Chart3DNewOptionRecord(values, kOptionCount);
}

SInt32 OptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  return Chart3DColumnOptionsDialog(area, chart);
}

SInt32 HitSeries(ChartArea* area, Point where, ChartRecordHandle chart) {
  return Chart3DColumnHitSeries(area, where, chart);
}

const Chart3DTypeTable kTable = [] {
  Chart3DTypeTable t;
  t.recordLength = kRecordLength;
  t.facesPerSeries = 3;
  t.minCategories = 1;
  t.minSeries = 1;
  t.selectionFaceCodes = kSelectionCodes;
  t.commandMaskCleared = 0;
  t.swapped16 = kSwapped;
  t.swapped16Count = 2;
  // The geometry reports the category and series of a hit, which a description of a single point
  // needs.
  t.describesPoints = true;
  t.setDefaults = SetDefaults;
  t.drawSeries = Chart3DColumnDrawSeries;
  t.hitSeries = HitSeries;
  t.geometry = Chart3DColumnGeometry;
  t.faceEntries = FaceEntries;
  t.getOptions = GetOptions;
  t.setOptions = Chart3DColumnSetOptions;
  t.optionsDialog = OptionsDialog;
  return t;
}();

// One face of a box in the geometry's walk.
struct Face {
  SInt16 group;
  // Projected corners in order around the face, so that they form a plain quadrilateral.
  Point points[4];
};

}  // namespace
}  // namespace chart3dcolumn

const Chart3DTypeTable& Chart3DColumnType() { return chart3dcolumn::kTable; }

OSErr Chart3DColumnHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                           ChartMessageResult* result, ChartRecordHandle chart) {
  return Chart3DMessage(chart3dcolumn::kTable, area, message, argument, result, chart);
}

void Chart3DColumnGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                           Chart3DHitInfo* info, ChartRecordHandle chart) {
  using namespace chart3dcolumn;
  // The incoming entry is the selected face in handles mode; it is saved before probing clears it.
  const SInt16 selected = entry != nullptr ? *entry : 0;
  if (mode == kChart3DModeProbe && entry != nullptr) *entry = 0;
  const SInt16 categories = Chart3DCategoryCount(chart);
  const SInt16 n = Chart3DSeriesCount(chart);
  if (categories < 1 || n < 1) return;
  // There are three faces per series, so valid entries run from 1 to 3n.
  if (mode == kChart3DModeHandles && (selected < 1 || selected > 3 * n)) return;
  Chart3DProjection proj;
  ReadChart3DProjection(chart, &proj);
  Chart3DHeightScale scale;
  if (!Chart3DMakeHeightScale(chart, proj, &scale)) return;

  // The base: the zero line when the scale reaches below it (negative
  // values hang from it), the scale's minimum for dates.
  const double base = scale.scaleKind == kChartScaleDate ? scale.scaleMin : 0.0;
  // On a scale from -50 to 100 the columns start at the height of zero. On one from 20 to 100 zero
  // lies below the box, so they start at its floor. For dates the base equals the minimum, which
  // also gives the floor.
  const Fixed yBase = scale.scaleMin < base ? Chart3DHeightOffset(scale, base) : proj.yMin;

  const Fixed dx = Fixed((SInt64(proj.xMax) - proj.xMin) / categories);
  const Fixed w = Chart3DShareOfSlot(dx, ChartGet16(chart, kCategoryPercent),
                                     ChartGetByte(chart, kCategoryGapMode));
  // Centres the column in its slot: 175 wide with a column of 100 leaves 37 on the left.
  const Fixed margin = (dx - w) >> 1;
  const Fixed dz = Fixed((SInt64(proj.zMax) - proj.zMin) / n);
  const Fixed d = Chart3DShareOfSlot(dz, ChartGet16(chart, kSeriesPercent),
                                     ChartGetByte(chart, kSeriesGapMode));
  const bool topsOnly = ChartGetByte(chart, kTopsOnly) != 0;
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);

  // Only the hit test needs a region. If it cannot be had, the probe ends with the entry already
  // cleared to 0.
  RgnHandle scratch = mode == kChart3DModeProbe ? NewRgn() : nullptr;
  if (mode == kChart3DModeProbe && scratch == nullptr) return;

  // Overlapping columns need opposite orders: drawing lets nearer series cover farther ones, while
  // probing must meet the nearest first.
  const Chart3DSeriesOrder seriesOrder = Chart3DSeriesOrderFor(mode, n, selected);
  bool done = false;
  // `s` counts from 0 and may step up or down, so the break on `last` ends the loop.
  for (SInt16 s = seriesOrder.first; !done; s = SInt16(s + seriesOrder.step)) {
    const Fixed z0 = Fixed(SInt64(proj.zMin) + SInt64(s) * dz + ((dz - d) >> 1));
    const Fixed z1 = z0 + d;
    for (SInt16 i = 0; i < categories && !done; ++i) {
      // Modes 0 and 1 from the first category, mode 2 from the last.
      const SInt16 c = mode == kChart3DModeProbe ? SInt16(categories - i) : SInt16(i + 1);
      const Fixed x0 = Fixed(SInt64(proj.xMin) + SInt64(c - 1) * dx + margin);
      const Fixed x1 = x0 + w;
      // Series and category numbers count from 1 in this call, hence s + 1 with `c` unchanged.
      const Fixed y = Chart3DHeightOf(
          scale, Chart3DSeriesValue(area, chart, scale.scaleKind, SInt16(s + 1), c));
      Fixed upper = y, lower = yBase;
      // A value below the base hangs from it. For -20 on a scale from -50 to 100 the upper edge
      // becomes the zero line and the lower edge the value; without the swap the top face would
      // lie at the bottom. With tops only, the top stays at the value itself.
      if (y < yBase && !topsOnly) upper = yBase, lower = y;
      // Points 0 to 3 are the front corners; 4, 5 and 6 are the upper left, lower right and upper
      // right at the back. The lower left back corner belongs to none of the three faces, so it is
      // left out.
      const ChartPoint3D model[7] = {{x0, upper, z0}, {x0, lower, z0}, {x1, lower, z0},
                                     {x1, upper, z0}, {x0, upper, z1}, {x1, lower, z1},
                                     {x1, upper, z1}};
      Point p[7];
      Chart3DProjectPoints(area, 7, model, p, proj);
      const Face top{kTop, {p[0], p[4], p[6], p[3]}};
      const Face front{kFront, {p[0], p[3], p[2], p[1]}};
      const Face side{kSide, {p[3], p[6], p[5], p[2]}};
      // The top alone is the starting case; it stays that way for tops only and for columns
      // without height.
      const Face* faces[3] = {&top, nullptr, nullptr};
      SInt16 count = 1;
      // A value equal to the base gives a front and side with no area, so only the flat top
      // remains.
      if (!topsOnly && upper != lower) {
        count = 3;
        if (mode == kChart3DModeProbe) {
          // The reverse of the drawing order, so that a point where faces overlap goes to the one
          // painted last.
          faces[0] = &front, faces[1] = &side, faces[2] = &top;
        } else {
          faces[1] = &side, faces[2] = &front;
        }
      }
      for (SInt16 f = 0; f < count && !done; ++f) {
        // With n = 3, the side (group 2) of series 2 (s = 1) is 2 x 3 + 1 + 1 = 8.
        const SInt16 faceEntry = SInt16(faces[f]->group * n + s + 1);
        if (mode == kChart3DModeDraw) {
          Chart3DPaintFace(area, 4, faces[f]->points, faceEntry, fills, lines);
        } else if (mode == kChart3DModeHandles) {
          // A face entry covers a whole series, so handles appear on that face of its column in
          // every category. Where only the top exists, a selected front or side gets none.
          if (faceEntry == selected) DrawPointHandles(area, 4, faces[f]->points);
        } else {
          Rect bounds;
          if (Chart3DFaceContains(area, 4, faces[f]->points, faceEntry, lines, where, scratch,
                                  &bounds)) {
            *entry = faceEntry;
            // Callers that want just the entry pass null; the others also get the data point and
            // the bounds of the face.
            if (info != nullptr) {
              info->category = c;
              info->series = SInt16(s + 1);
              info->mark = bounds;
            }
            // Stops the face, category and series loops together, so a farther face cannot replace
            // the hit.
            done = true;
          }
        }
      }
    }
    if (s == seriesOrder.last) break;
  }
  if (scratch != nullptr) DisposeRgn(scratch);
}

void Chart3DColumnDrawSeries(ChartArea* area, ChartRecordHandle chart) {
  SInt16 entry = 0;
  Chart3DColumnGeometry(area, kChart3DModeDraw, Point{0, 0}, &entry, nullptr, chart);
}

SInt32 Chart3DColumnHitSeries(ChartArea* area, Point where, ChartRecordHandle chart) {
  return Chart3DHitSeriesWith(area, Chart3DColumnGeometry, where, nullptr, chart);
}

SInt32 Chart3DColumnSetFill(ChartArea* area, const ChartSetFillArg& request,
                            ChartRecordHandle chart) {
  return Chart3DSetFillMessage(chart3dcolumn::kTable, area, request, chart);
}

SInt32 Chart3DColumnSetLine(ChartArea* area, const ChartSetLineArg& request,
                            ChartRecordHandle chart) {
  return Chart3DSetLineMessage(chart3dcolumn::kTable, area, request, chart);
}

// A negative value leaves its option as it is, and a percentage above 100 is ignored, not cut to
// 100. For example {-1, 0, 120, 50, -1} changes only the series mode, to 0, and the series
// percentage, to 50. The layout runs even if no option changed.
void Chart3DColumnSetOptions(ChartArea* area, Handle options, ChartRecordHandle chart) {
  using namespace chart3dcolumn;
  if (options == nullptr) return;
  SInt16 v[kOptionCount];
  Chart3DReadOptionRecord(options, v, kOptionCount);
  if (v[0] >= 0) ChartSetByte(chart, kCategoryGapMode, v[0] != 0);
  if (v[1] >= 0) ChartSetByte(chart, kSeriesGapMode, v[1] != 0);
  if (v[2] >= 0 && v[2] <= 100) ChartSet16(chart, kCategoryPercent, v[2]);
  if (v[3] >= 0 && v[3] <= 100) ChartSet16(chart, kSeriesPercent, v[3]);
  if (v[4] >= 0) ChartSetByte(chart, kTopsOnly, v[4] != 0);
  Chart3DLayout(area, chart);
}

SInt32 Chart3DColumnOptionsDialog(ChartArea* area, ChartRecordHandle chart) {
  using namespace chart3dcolumn;
  // Carries the chart into the callbacks, which capture nothing, and the form's answers back out.
  struct State {
    ChartRecordHandle chart;
    SInt32 categoryGap, categoryPercent, seriesGap, seriesPercent, topsOnly;
  } state{chart, 0, 0, 0, 0, 0};
  Chart3DDialogPlan plan;
  plan.titleItem = 10;  // "3D Column Chart Options"
  plan.formName = "ct_3DColumnOptions";
  plan.beforeLoad = [](ChartDialogRef d, void* s) {
    const ChartRecordHandle c = static_cast<State*>(s)->chart;
    ChartSetDialogLong(d, "vCatVal", ChartGet16(c, kCategoryPercent));
    ChartSetDialogLong(d, "vSerVal", ChartGet16(c, kSeriesPercent));
  };
  plan.setUp = [](ChartDialogRef d, void* s) {
    const ChartRecordHandle c = static_cast<State*>(s)->chart;
    const UInt8 categoryGap = ChartGetByte(c, kCategoryGapMode);
    const UInt8 seriesGap = ChartGetByte(c, kSeriesGapMode);
    // Each mode byte drives a pair of buttons, one on for 1 and the other for 0.
    ChartSetDialogLong(d, "CatGap", categoryGap == 1);
    ChartSetDialogLong(d, "CatWidth", categoryGap == 0);
    ChartSetDialogLong(d, "SerGap", seriesGap == 1);
    ChartSetDialogLong(d, "SerWidth", seriesGap == 0);
    ChartSetDialogLong(d, "vTops", ChartGetByte(c, kTopsOnly));
  };
  plan.readBack = [](ChartDialogRef d, void* s) {
    State* st = static_cast<State*>(s);
    // Only the gap button of each pair is read, since the width button is its opposite.
    st->categoryGap = ChartGetDialogLong(d, "CatGap");
    st->categoryPercent = ChartGetDialogLong(d, "vCatVal");
    st->seriesGap = ChartGetDialogLong(d, "SerGap");
    st->seriesPercent = ChartGetDialogLong(d, "vSerVal");
    st->topsOnly = ChartGetDialogLong(d, "vTops");
  };
  // The record is first written after this point, so a dialog that is not accepted leaves the
  // chart's options unchanged.
  if (!Chart3DRunTypeDialog(plan, &state)) return 0;
  // A percentage beyond 0 to 100 would give columns wider than their slots
  // and overlapping their neighbours: the form's values are kept inside.
  const auto percent = [](SInt32 v) { return SInt16(v < 0 ? 0 : (v > 100 ? 100 : v)); };
  ChartSetByte(chart, kCategoryGapMode, state.categoryGap != 0);
  // Here a percentage out of range is moved to the nearest limit, 130 to 100 and -5 to 0, while
  // Chart3DColumnSetOptions skips it.
  ChartSet16(chart, kCategoryPercent, percent(state.categoryPercent));
  ChartSetByte(chart, kSeriesGapMode, state.seriesGap != 0);
  ChartSet16(chart, kSeriesPercent, percent(state.seriesPercent));
  ChartSetByte(chart, kTopsOnly, state.topsOnly != 0);
  Chart3DDataRange(area, chart);
  Chart3DLayout(area, chart);
  return 1;
}
