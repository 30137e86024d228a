/*
 * Draws, hit-tests and puts handles on 3D charts in which a value is a triangular prism, and keeps
 * the options that shape it. One geometry walk over series, faces and categories serves the three
 * modes, so painting, clicking and marking build their prisms alike. A series owns three style
 * entries, one per face group, and FaceEntries and the walk must number them the same way. The
 * messages go through one type table whose callbacks lead back to the functions here. Options live
 * in the chart record; setting them, or accepting the dialog, rewrites the record and lays the
 * chart out again.
 */
#include "chart/engine/types3d/Chart3DTriangle.h"

#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DDataGeometry.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "chart/engine/types3d/Chart3DSlots.h"
#include "chart/engine/types3d/Chart3DTypeDialogs.h"

namespace chart3d_triangle {
namespace {

constexpr SInt16 kFacesPerSeries = 3;
constexpr SInt16 kTitleItem = 14;
constexpr SInt16 kDefaultPercent = 75;
constexpr SInt16 kSelectionCodes[kFacesPerSeries] = {kChartFaceFront, kChartFaceSide,
                                                     kChartFaceThird};
// seriesPercent, swapped for a document of the other byte order.
constexpr Size kSwapped16[1] = {chartrec::kTriangleSeriesPercent - kChartRecord3DBase};

// Face groups in the order of the style entries: the value multiplies the series count in an entry
// number, so renumbering them would move fills and lines to other faces. The third face is the
// left slope of an upright prism and the top of a flipped one.
enum : SInt16 { kFront = 0, kRightSide = 1, kThirdFace = 2 };

// Turns a face code and a 1-based series into style entries, group * seriesCount + series, and
// returns how many were written. For series 2 of 3, setting all faces gives 2, 5 and 8, while
// asking about all faces gives just the front's 2. An unknown code gives 0.
SInt16 FaceEntries(SInt16 faceCode, SInt16 series, SInt16 seriesCount, bool setting,
                   SInt16 entries[3]) {
  SInt16 groups[3] = {0, 0, 0};
  SInt16 count = 0;
  switch (faceCode) {
    case kChartFaceAll:
      if (setting) {
        groups[count++] = kFront;
        groups[count++] = kRightSide;
        groups[count++] = kThirdFace;
      } else {
        groups[count++] = kFront;
      }
      break;
    case kChartFaceFront: groups[count++] = kFront; break;
    case kChartFaceSide: groups[count++] = kRightSide; break;
    // Top and third name the same group, since that face becomes the top once the prism is
    // flipped.
    case kChartFaceTop:
    case kChartFaceThird: groups[count++] = kThirdFace; break;
    default: return 0;
  }
  SInt16 found = 0;
  for (SInt16 i = 0; i < count; ++i) {
    const SInt32 entry = SInt32(groups[i]) * seriesCount + series;
    // The sum is formed in 32 bits, so an entry that would not fit the 16-bit result is dropped
    // instead of wrapping.
    if (entry >= 1 && entry <= 32767) entries[found++] = SInt16(entry);
  }
  return found;
}

void SetDefaults(ChartArea*, ChartRecordHandle chart) {
  ChartSetByte(chart, chartrec::kCategoriesOnTicks3D, 0);
  ChartSetByte(chart, chartrec::kSeriesOnTicks3D, 0);
  ChartSetByte(chart, chartrec::kTriangleFlipped, 0);
  ChartSetByte(chart, chartrec::kTrianglePlotZeroValues, 0);
  ChartSetByte(chart, chartrec::kTriangleSpare, 0);
  ChartSetByte(chart, chartrec::kTriangleSeriesGapMode, 1);
  ChartSet16(chart, chartrec::kTriangleSeriesPercent, kDefaultPercent);
}

// The order flipped, plot zeros, gap mode, percentage is the layout of the option record;
// SetOptions reads the values back by the same positions.
Handle GetOptions(ChartArea*, ChartRecordHandle chart) {
  const SInt16 values[4] = {SInt16(ChartGetByte(chart, chartrec::kTriangleFlipped)),
                            SInt16(ChartGetByte(chart, chartrec::kTrianglePlotZeroValues)),
                            SInt16(ChartGetByte(chart, chartrec::kTriangleSeriesGapMode)),
                            ChartGet16(chart, chartrec::kTriangleSeriesPercent)};
  return Chart3DNewOptionRecord(values, 4);
}

void SetOptions(ChartArea* area, Handle options, ChartRecordHandle chart) {
  if (options == nullptr) return;  // no record: nothing to take, no layout
  // Values start at -1, so whatever the record does not supply leaves the chart's setting alone.
  SInt16 values[4] = {-1, -1, -1, -1};
  Chart3DReadOptionRecord(options, values, 4);
  const Size bytes[3] = {chartrec::kTriangleFlipped, chartrec::kTrianglePlotZeroValues,
                         chartrec::kTriangleSeriesGapMode};
  for (int i = 0; i < 3; ++i)
    if (values[i] >= 0) ChartSetByte(chart, bytes[i], values[i] != 0 ? 1 : 0);
  // A percentage outside 0 to 100 is ignored while the other values are still taken: 120 keeps the
  // stored one.
  if (values[3] >= 0 && values[3] <= 100)
    ChartSet16(chart, chartrec::kTriangleSeriesPercent, values[3]);
  Chart3DLayout(area, chart);
}

Chart3DTypeTable MakeTable() {
  Chart3DTypeTable t;
  t.recordLength = chartrec::kTriangleRecordLength;
  t.facesPerSeries = kFacesPerSeries;
  t.minCategories = 1;
  t.minSeries = 1;
  t.selectionFaceCodes = kSelectionCodes;
  t.swapped16 = kSwapped16;
  t.swapped16Count = 1;
  t.describesPoints = true;
  t.setDefaults = SetDefaults;
  t.drawSeries = Chart3DTriangleDrawSeries;
  t.hitSeries = Chart3DTriangleHitSeries;
  t.geometry = Chart3DTriangleGeometry;
  t.faceEntries = FaceEntries;
  t.getOptions = GetOptions;
  t.setOptions = SetOptions;
  t.optionsDialog = Chart3DTriangleOptionsDialog;
  return t;
}

// Built on the first call and shared afterwards. The arrays it points to are namespace constants,
// so the pointers stay valid as long as the table does.
const Chart3DTypeTable& Table() {
  static const Chart3DTypeTable table = MakeTable();
  return table;
}

}  // namespace
}  // namespace chart3d_triangle

void Chart3DTriangleGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                             Chart3DHitInfo* info, ChartRecordHandle chart) {
  namespace tri = chart3d_triangle;
  // Read before probe mode clears the entry below: the same parameter carries the selection in and
  // the hit out, and 0 means nothing was hit.
  const SInt16 selected = entry != nullptr ? *entry : 0;
  if (mode == kChart3DModeProbe && entry != nullptr) *entry = 0;
  const SInt16 n = Chart3DSeriesCount(chart);
  const SInt16 categories = Chart3DCategoryCount(chart);
  // No category or no series: no slot to divide the box into.
  if (n < 1 || categories < 1) return;
  // No style table holds 3n entries past the 16-bit count: no face to draw.
  if (3 * SInt32(n) > 32767) return;
  // Entries start at 1. Without this test, entry 0 with three series would give (0 - 1) / 3, which
  // truncates to 0 and passes for the front face.
  if (mode == kChart3DModeHandles && selected < 1) return;
  Chart3DProjection p;
  ReadChart3DProjection(chart, &p);
  Chart3DHeightScale scale;
  // A scale that is no range places no value.
  if (!Chart3DMakeHeightScale(chart, p, &scale)) return;
  const Fixed dx = Fixed((SInt64(p.xMax) - p.xMin) / categories);
  const Fixed dz = Fixed((SInt64(p.zMax) - p.zMin) / n);
  // A stored percentage below 0 counts as 0: the gap mode's divisor
  // (p / 100 + 1) never reaches 0.
  const Fixed t = Chart3DShareOfSlot(dz, ChartGet16(chart, chartrec::kTriangleSeriesPercent),
                                     ChartGetByte(chart, chartrec::kTriangleSeriesGapMode));
  const bool flipped = ChartGetByte(chart, chartrec::kTriangleFlipped) != 0;
  const bool plotZero = ChartGetByte(chart, chartrec::kTrianglePlotZeroValues) != 0;
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);
  Chart3DRegionProbe probe(where);

  // Series, faces and categories in the mode's order.
  const Chart3DSeriesOrder seriesOrder = Chart3DSeriesOrderFor(mode, n, selected);
  SInt16 faces[3] = {tri::kFront, tri::kRightSide, tri::kThirdFace};
  SInt16 faceCount = 3;
  // Drawing paints the front last so that it covers the slopes. Probing keeps the opposite order,
  // front first, because it stops at the first hit and must find the face painted on top.
  if (mode == kChart3DModeDraw) {
    faces[0] = tri::kThirdFace;
    faces[2] = tri::kFront;
  } else if (mode == kChart3DModeHandles) {
    // Undoes the entry numbering: with three series, entry 5 gives (5 - 1) / 3 = 1, the right
    // side.
    faces[0] = SInt16((selected - 1) / n);
    faceCount = 1;
  }
  // Drawing runs left to right, so a later prism may cover an earlier one; probing runs right to
  // left to meet the covering one first.
  const bool leftwards = mode == kChart3DModeProbe;

  for (SInt16 s = seriesOrder.first;; s = SInt16(s + seriesOrder.step)) {
    // Slots are counted from the far end when drawing and from zMin otherwise. As dz is truncated,
    // the two can differ by the remainder: a depth of 10 in three slots puts the first at 1 or at
    // 0.
    const Fixed slot = mode == kChart3DModeDraw ? Chart3DModelAdd(p.zMax, -SInt64(n - s) * dz)
                                                : Chart3DModelAdd(p.zMin, SInt64(s) * dz);
    // Centres the prism in its slot: a slot 70 deep with a thickness of 40 leaves 15 before and 15
    // behind.
    const Fixed z0 = Chart3DModelAdd(slot, (SInt64(dz) - t) >> 1);
    const Fixed z1 = Chart3DModelAdd(z0, t);
    for (SInt16 f = 0; f < faceCount; ++f) {
      const SInt16 group = faces[f];
      // Rejects a selection past the last entry: with three series, entry 10 gives group 3.
      if (group < tri::kFront || group > tri::kThirdFace) continue;
      if (group != tri::kFront && t < 1) continue;  // a prism without depth has no sides
      const SInt32 faceEntry = SInt32(group) * n + s + 1;
      Fixed x0 = leftwards ? Chart3DModelAdd(p.xMax, -SInt64(dx)) : p.xMin;
      for (SInt16 i = 1; i <= categories; ++i) {
        const SInt16 c = leftwards ? SInt16(categories + 1 - i) : i;
        const Fixed top = Chart3DHeightOf(
            scale, Chart3DSeriesValue(area, chart, scale.scaleKind, SInt16(s + 1), c));
        // A value whose height is the floor of the box would make a flat prism, so it is skipped
        // unless zeros are to be plotted.
        if (top != p.yMin || plotZero) {
          // With the floor at 0 and a value height of 80, an upright prism has its base at 0 and
          // its apex at 80; a flipped one has its base at 80 and its apex at 0.
          const Fixed base = flipped ? top : p.yMin;
          const Fixed apex = flipped ? p.yMin : top;
          const Fixed x1 = Chart3DModelAdd(x0, dx);
          const Fixed xm = Fixed((SInt64(x0) + x1) >> 1);
          // Corners come in pairs, z0 then z1: 0 and 1 left base, 2 and 3 right base, 4 and 5
          // apex. The faces below pick corners by these indices, in order around the outline.
          const ChartPoint3D model[6] = {{x0, base, z0}, {x0, base, z1}, {x1, base, z0},
                                         {x1, base, z1}, {xm, apex, z0}, {xm, apex, z1}};
          Point q[6];
          Chart3DProjectPoints(area, 6, model, q, p);
          Point face[4] = {};
          SInt16 count = 4;
          if (group == tri::kFront) {
            face[0] = q[0], face[1] = q[4], face[2] = q[2];
            count = 3;
          } else if (group == tri::kRightSide) {
            face[0] = q[2], face[1] = q[3], face[2] = q[5], face[3] = q[4];
          } else if (flipped) {
            face[0] = q[0], face[1] = q[1], face[2] = q[3], face[3] = q[2];
          } else {
            face[0] = q[0], face[1] = q[1], face[2] = q[5], face[3] = q[4];
          }
          if (mode == kChart3DModeDraw) {
            Chart3DPaintFace(area, count, face, SInt16(faceEntry), fills, lines);
          } else if (mode == kChart3DModeHandles) {
            // An entry names a face of a whole series, so that face gets handles in each category
            // plotted.
            if (faceEntry == selected) DrawPointHandles(area, count, face);
          } else if (probe.HitsFace(area, count, face, SInt16(faceEntry), lines)) {
            if (entry != nullptr) *entry = SInt16(faceEntry);
            if (info != nullptr) {
              info->category = c;
              info->series = SInt16(s + 1);
            }
            return;
          }
        }
        // Steps even when the value was skipped, so a missing prism leaves its slot empty and the
        // next ones stay in place.
        x0 = Chart3DModelAdd(x0, leftwards ? -SInt64(dx) : SInt64(dx));
      }
    }
    // Tested after the body, so the last series is included whichever way the step runs.
    if (s == seriesOrder.last) break;
  }
}

void Chart3DTriangleDrawSeries(ChartArea* area, ChartRecordHandle chart) {
  SInt16 entry = 0;
  Chart3DTriangleGeometry(area, kChart3DModeDraw, Point{0, 0}, &entry, nullptr, chart);
}

SInt32 Chart3DTriangleHitSeries(ChartArea* area, Point where, ChartRecordHandle chart) {
  return Chart3DHitSeriesWith(area, Chart3DTriangleGeometry, where, nullptr, chart);
}

SInt32 Chart3DTriangleSetFill(ChartArea* area, const ChartSetFillArg& request,
                              ChartRecordHandle chart) {
  return Chart3DSetFillMessage(chart3d_triangle::Table(), area, request, chart);
}

SInt32 Chart3DTriangleSetLine(ChartArea* area, const ChartSetLineArg& request,
                              ChartRecordHandle chart) {
  return Chart3DSetLineMessage(chart3d_triangle::Table(), area, request, chart);
}

namespace chart3d_triangle {
namespace {
struct DialogState {
  SInt32 gapMode = 0;
  SInt32 percent = 0;
  SInt32 flipped = 0;
  SInt32 plotZero = 0;
};
void DialogBeforeLoad(ChartDialogRef dialog, void* state) {
  ChartSetDialogLong(dialog, "vSerVal", static_cast<DialogState*>(state)->percent);
}
void DialogSetUp(ChartDialogRef dialog, void* state) {
  const DialogState& s = *static_cast<DialogState*>(state);
  // Switches on just one of the two buttons; DialogRead needs only vSerGap, as its being off means
  // width.
  ChartSetDialogLong(dialog, s.gapMode != 0 ? "vSerGap" : "vSerWidth", 1);
  ChartSetDialogLong(dialog, "vFlip", s.flipped);
  ChartSetDialogLong(dialog, "vPlot", s.plotZero);
}
void DialogRead(ChartDialogRef dialog, void* state) {
  DialogState& s = *static_cast<DialogState*>(state);
  s.gapMode = ChartGetDialogLong(dialog, "vSerGap");
  s.percent = ChartGetDialogLong(dialog, "vSerVal");
  s.flipped = ChartGetDialogLong(dialog, "vFlip");
  s.plotZero = ChartGetDialogLong(dialog, "vPlot");
}
}  // namespace
}  // namespace chart3d_triangle

SInt32 Chart3DTriangleOptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  namespace tri = chart3d_triangle;
  tri::DialogState state;
  state.gapMode = ChartGetByte(chart, chartrec::kTriangleSeriesGapMode);
  state.percent = ChartGet16(chart, chartrec::kTriangleSeriesPercent);
  state.flipped = ChartGetByte(chart, chartrec::kTriangleFlipped);
  state.plotZero = ChartGetByte(chart, chartrec::kTrianglePlotZeroValues);
  Chart3DDialogPlan plan;
  plan.titleItem = tri::kTitleItem;
  plan.formName = "ct_3DTriangleOptions";
  plan.beforeLoad = tri::DialogBeforeLoad;
  plan.setUp = tri::DialogSetUp;
  plan.readBack = tri::DialogRead;
  // A false result leaves the record untouched and returns 0, with no new layout.
  if (!Chart3DRunTypeDialog(plan, &state)) return 0;
  ChartSetByte(chart, chartrec::kTriangleSeriesGapMode, UInt8(state.gapMode & 0xFF));
  ChartSetByte(chart, chartrec::kTriangleFlipped, UInt8(state.flipped & 0xFF));
  ChartSetByte(chart, chartrec::kTrianglePlotZeroValues, UInt8(state.plotZero & 0xFF));
  ChartSet16(chart, chartrec::kTriangleSeriesPercent, SInt16(UInt16(state.percent & 0xFFFF)));
  // Both calls receive only the area and the chart, so the new options must already be in the
  // record.
  Chart3DDataRange(area, chart);
  Chart3DLayout(area, chart);
  return 1;
}

OSErr Chart3DTriangleHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                             ChartMessageResult* result, ChartRecordHandle chart) {
  return Chart3DMessage(chart3d_triangle::Table(), area, message, argument, result, chart);
}
