/*
 * Draws, hit-tests and marks a 3D chart whose values appear as flat heads, square or oval, each on
 * a thin stem down to the floor. A static table hands the callbacks to the common message
 * handling, and one geometry routine serves drawing, probing and selection handles, so all three
 * place the heads by the same arithmetic. The head shape is a single 16-bit field in the record's
 * tail: the defaults, the options record and the dialog write it, and the geometry reads it on
 * each run. The latter two lay the chart out again afterwards.
 */
#include "chart/engine/types3d/Chart3DSpike.h"

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types3d/Chart3DDataGeometry.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "chart/engine/types3d/Chart3DSlots.h"
#include "chart/engine/types3d/Chart3DTypeDialogs.h"

namespace chart3d_spike {
namespace {

constexpr SInt16 kTitleItem = 12;
constexpr SInt16 kSelectionCodes[1] = {kChartFaceFront};
// The table counts its offsets from the start of the tail, so the common record's length is taken
// off the field's record offset.
constexpr Size kSwapped16[1] = {chartrec::kSpikeHead - kChartRecord3DBase};
// The stems: solid black, a quarter point (one pixel).
constexpr SInt16 kStemWidth = 256;

// There is one face per series, so the face entry is the series number itself, for getters and
// setters alike. Any code but "all" or "front" names nothing.
SInt16 FaceEntries(SInt16 faceCode, SInt16 series, SInt16, bool, SInt16 entries[3]) {
  if (faceCode != kChartFaceAll && faceCode != kChartFaceFront) return 0;
  if (series < 1) return 0;
  entries[0] = series;
  return 1;
}

void SetDefaults(ChartArea*, ChartRecordHandle chart) {
  ChartSetByte(chart, chartrec::kCategoriesOnTicks3D, 0);
  ChartSetByte(chart, chartrec::kSeriesOnTicks3D, 0);
  ChartSet16(chart, chartrec::kSpikeHead, 0);
}

Handle GetOptions(ChartArea*, ChartRecordHandle chart) {
  const SInt16 values[1] = {ChartGet16(chart, chartrec::kSpikeHead)};
  return Chart3DNewOptionRecord(values, 1);
}

void SetOptions(ChartArea* area, Handle options, ChartRecordHandle chart) {
  if (options == nullptr) return;  // no record: nothing to take, no layout
  SInt16 values[1] = {-1};
  Chart3DReadOptionRecord(options, values, 1);
  // Only 0 and 1 are stored. The -1 that stands for "unchanged", like any other value, leaves the
  // field alone, though the layout still runs.
  if (values[0] == 0 || values[0] == 1) ChartSet16(chart, chartrec::kSpikeHead, values[0]);
  Chart3DLayout(area, chart);
}

Chart3DTypeTable MakeTable() {
  Chart3DTypeTable t;
  t.recordLength = chartrec::kSpikeRecordLength;
  t.facesPerSeries = 1;
  t.minCategories = 1;
  t.minSeries = 1;
  t.selectionFaceCodes = kSelectionCodes;
  t.swapped16 = kSwapped16;
  t.swapped16Count = 1;
  t.describesPoints = true;
  t.setDefaults = SetDefaults;
  t.drawSeries = Chart3DSpikeDrawSeries;
  t.hitSeries = Chart3DSpikeHitSeries;
  t.geometry = Chart3DSpikeGeometry;
  t.faceEntries = FaceEntries;
  t.getOptions = GetOptions;
  t.setOptions = SetOptions;
  t.optionsDialog = Chart3DSpikeOptionsDialog;
  return t;
}

const Chart3DTypeTable& Table() {
  // Built on the first call and kept, so the handler can pass it by reference for every message.
  // The arrays it points to are static as well.
  static const Chart3DTypeTable table = MakeTable();
  return table;
}

// After a styled line or frame: while the area records a picture, the
// line-width comment (1, 1) and a pen of 1 x 1.
void EndStyledLine(ChartArea* area) {
  if (area == nullptr || area->recordingPicture == 0) return;
  ChartPicLineWidth(area, 1, 1);
  PenSize(1, 1);
}

}  // namespace
}  // namespace chart3d_spike

// Fits an upright oval to a projected, possibly slanted head by averaging the two ends of each
// side. Corners must come as top left, bottom left, bottom right, top right. For (h, v) corners
// (10,20), (10,60), (50,64), (50,24) the top is 22, the left 10, the bottom 62 + 1 and the right
// 50 + 1; the added 1 is there because a QuickDraw rectangle excludes its bottom and right edges.
// A nil table, or an entry outside it, skips that part, so nil fills leave the outline alone.
void DrawSpikeOval(ChartArea* area, const Point corners[4], SInt16 entry, Handle fills,
                   Handle lines) {
  Rect oval;
  oval.top = SInt16((corners[0].v + corners[3].v) >> 1);
  oval.left = SInt16((corners[0].h + corners[1].h) >> 1);
  oval.bottom = SInt16(((corners[1].v + corners[2].v) >> 1) + 1);
  oval.right = SInt16(((corners[2].h + corners[3].h) >> 1) + 1);
  if (fills != nullptr && entry >= 1 && entry <= ChartAttributeCount(fills)) {
    const ChartFill fill = GetFillEntry(fills, entry);
    if (fill.kind != kChartFillNone) {
      Pattern pattern;
      ChartApplyFillStyle(area, fill, &pattern);
      FillOval(&oval, &pattern);
    }
  }
  if (lines != nullptr && entry >= 1 && entry <= ChartAttributeCount(lines)) {
    const ChartLine line = GetLineEntry(lines, entry);
    if (line.fill.kind != kChartFillNone) {
      ChartApplyLineStyle(area, nullptr, line);
      FrameOval(&oval);
      chart3d_spike::EndStyledLine(area);
    }
  }
}

void Chart3DSpikeGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                          Chart3DHitInfo* info, ChartRecordHandle chart) {
  // `entry` works both ways: it brings in the selected face for handles and takes out the face a
  // probe hits. It is cleared for a probe before the early returns, so an empty chart reports no
  // hit.
  const SInt16 selected = entry != nullptr ? *entry : 0;
  if (mode == kChart3DModeProbe && entry != nullptr) *entry = 0;
  const SInt16 n = Chart3DSeriesCount(chart);
  const SInt16 categories = Chart3DCategoryCount(chart);
  // No category or no series: no slot to divide the box into.
  if (n < 1 || categories < 1) return;
  if (mode == kChart3DModeHandles && (selected < 1 || selected > n)) return;
  Chart3DProjection p;
  ReadChart3DProjection(chart, &p);
  Chart3DHeightScale scale;
  // A scale that is no range places no value.
  if (!Chart3DMakeHeightScale(chart, p, &scale)) return;
  // The head takes a quarter of the category slot and is centred in it: a box 800 wide with 4
  // categories gives dx 200, w 50 and inset 75. Subtracting in 64 bits keeps a wide box from
  // overflowing.
  const Fixed dx = Fixed((SInt64(p.xMax) - p.xMin) / categories);
  const Fixed w = dx >> 2;
  const Fixed inset = Fixed((SInt64(dx) - w) >> 1);
  const Fixed dz = Fixed((SInt64(p.zMax) - p.zMin) / n);
  const bool squareHeads = ChartGet16(chart, chartrec::kSpikeHead) != 0;
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);
  ChartLine stem;
  InitSolidFill(area, &stem.fill);
  stem.width = chart3d_spike::kStemWidth;
  Chart3DRegionProbe probe(where);

  const Chart3DSeriesOrder seriesOrder = Chart3DSeriesOrderFor(mode, n, selected);
  // Drawing runs left to right and back to front, so a later head covers an earlier one. A probe
  // runs the opposite way in both directions and stops at its first hit, which is therefore the
  // head painted on top.
  const bool leftwards = mode == kChart3DModeProbe;
  for (SInt16 s = seriesOrder.first;; s = SInt16(s + seriesOrder.step)) {
    // Drawing measures from the back of the box, the other modes from the front. The two agree
    // when the depth divides evenly by n; otherwise they differ by the division's remainder, at
    // most n - 1 model units.
    const Fixed slot = mode == kChart3DModeDraw ? Chart3DModelAdd(p.zMax, -SInt64(n - s) * dz)
                                                : Chart3DModelAdd(p.zMin, SInt64(s) * dz);
    const Fixed z = Chart3DModelAdd(slot, dz >> 1);
    const SInt16 headEntry = SInt16(s + 1);
    Fixed left = leftwards ? Chart3DModelAdd(p.xMax, -SInt64(dx)) : p.xMin;
    for (SInt16 i = 1; i <= categories; ++i) {
      const SInt16 c = leftwards ? SInt16(categories + 1 - i) : i;
      // The head hangs down from the value's height. With yMin 0, yMax 400 and w 50, a value at 30
      // spans -20 to 30 and is cut to 0 to 30, while one at 460 starts at 410 and is skipped, stem
      // included. A value on the floor is skipped too.
      Fixed top =
          Chart3DHeightOf(scale, Chart3DSeriesValue(area, chart, scale.scaleKind, headEntry, c));
      Fixed bottom = Chart3DModelAdd(top, -SInt64(w));
      // Only a head that reaches into the box is drawn, cut to the box.
      if (bottom < p.yMax && top > p.yMin) {
        if (top > p.yMax) top = p.yMax;
        if (bottom < p.yMin) bottom = p.yMin;
        const Fixed x0 = Chart3DModelAdd(left, inset);
        const Fixed x1 = Chart3DModelAdd(x0, w);
        const Fixed xm = Fixed((SInt64(x0) + x1) >> 1);
        // The first four points are the head's corners in the order DrawSpikeOval needs; the stem
        // joins the last two, the head's centre and the floor below it.
        const ChartPoint3D model[6] = {{x0, top, z},
                                       {x0, bottom, z},
                                       {x1, bottom, z},
                                       {x1, top, z},
                                       {xm, Fixed((SInt64(top) + bottom) >> 1), z},
                                       {xm, p.yMin, z}};
        Point q[6];
        Chart3DProjectPoints(area, 6, model, q, p);
        if (mode == kChart3DModeDraw) {
          // The stem first, so that the head covers it where they meet.
          ChartApplyLineStyle(area, nullptr, stem);
          ChartMoveTo(area, q[4].h, q[4].v);
          ChartLineTo(area, q[5].h, q[5].v);
          chart3d_spike::EndStyledLine(area);
          if (squareHeads)
            Chart3DPaintFace(area, 4, q, headEntry, fills, lines);
          else
            DrawSpikeOval(area, q, headEntry, fills, lines);
        } else if (mode == kChart3DModeHandles) {
          DrawPointHandles(area, 4, q);
        } else {
          // Only the head is tested, so a point on the bare stem hits nothing.
          const bool hit =
              squareHeads ? probe.HitsFace(area, 4, q, headEntry, lines)
                          : probe.Hits([&] { DrawSpikeOval(area, q, headEntry, nullptr, lines); });
          if (hit) {
            if (entry != nullptr) *entry = headEntry;
            if (info != nullptr) {
              info->category = c;
              info->series = headEntry;
              info->mark = probe.Bounds();
            }
            return;
          }
        }
      }
      left = Chart3DModelAdd(left, leftwards ? -SInt64(dx) : SInt64(dx));
    }
    // The end is tested after the body because `last` is itself walked, whether the step is up,
    // down or a single pass.
    if (s == seriesOrder.last) break;
  }
}

void Chart3DSpikeDrawSeries(ChartArea* area, ChartRecordHandle chart) {
  SInt16 entry = 0;
  Chart3DSpikeGeometry(area, kChart3DModeDraw, Point{0, 0}, &entry, nullptr, chart);
}

SInt32 Chart3DSpikeHitSeries(ChartArea* area, Point where, ChartRecordHandle chart) {
  return Chart3DHitSeriesWith(area, Chart3DSpikeGeometry, where, nullptr, chart);
}

namespace chart3d_spike {
namespace {
// `squareHeads` carries the stored shape into the dialog and `oval` brings the choice back. Only
// the button matching the current shape is set, to 1.
struct DialogState {
  SInt32 squareHeads = 0;
  SInt32 oval = 0;
};
void DialogSetUp(ChartDialogRef dialog, void* state) {
  ChartSetDialogLong(dialog,
                     static_cast<DialogState*>(state)->squareHeads != 0 ? "vSquare" : "vOval", 1);
}
void DialogRead(ChartDialogRef dialog, void* state) {
  static_cast<DialogState*>(state)->oval = ChartGetDialogLong(dialog, "vOval");
}
}  // namespace
}  // namespace chart3d_spike

SInt32 Chart3DSpikeOptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  namespace spk = chart3d_spike;
  spk::DialogState state;
  state.squareHeads = ChartGet16(chart, chartrec::kSpikeHead);
  Chart3DDialogPlan plan;
  plan.titleItem = spk::kTitleItem;
  plan.formName = "ct_3DSpikeOptions";
  plan.setUp = spk::DialogSetUp;
  plan.readBack = spk::DialogRead;
  // A dialog not accepted returns here, before the record is touched.
  if (!Chart3DRunTypeDialog(plan, &state)) return 0;
  ChartSet16(chart, chartrec::kSpikeHead, state.oval == 0 ? 1 : 0);
  Chart3DLayout(area, chart);
  return 1;
}

// Answers no message itself; the table alone makes the common rows specific to this type.
OSErr Chart3DSpikeHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                          ChartMessageResult* result, ChartRecordHandle chart) {
  return Chart3DMessage(chart3d_spike::Table(), area, message, argument, result, chart);
}
