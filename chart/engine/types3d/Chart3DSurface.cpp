/*
 * Registers the 3D surface type as a table of hooks over the shared 3D message code, and walks its
 * strips of patches, side faces and curtain in one routine that serves drawing, selection handles
 * and hit tests. Chart3DSurfaceGeometry fills a Layout with the grid, projection and height scale,
 * then hands faces one by one to a Walk, whose mode decides whether a face is painted, marked or
 * probed. Face entry numbers link the walk to the fill and line tables, so FaceEntries,
 * ConvertFaces and the walk must agree on the 3n numbering. The handler treats the init message
 * itself and passes the others on through the table.
 */
#include "chart/engine/types3d/Chart3DSurface.h"

#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/types3d/Chart3DDataGeometry.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "chart/engine/types3d/Chart3DMessages.h"
#include "chart/engine/types3d/Chart3DTypeDialogs.h"

namespace chart3d_surface {
namespace {

constexpr SInt16 kFacesPerSeries = 3;
constexpr SInt16 kTitleItem = 13;
constexpr SInt32 kNoDataLabelsBit = 0x02000000;
// The codes the selection reports for the tops, the side faces and the
// curtain.
constexpr SInt16 kSelectionCodes[kFacesPerSeries] = {kChartFaceTop, kChartFaceSide,
                                                     kChartFaceFront};

// Answers how many entries it wrote, 0 or 1. With 3 series, the side code for series 2 gives 3 + 2
// = 5, and the front code for series 1 gives 6 + 1 = 7, the curtain. The sum is made in 32 bits so
// that a large count is turned away by the range check instead of wrapping.
SInt16 FaceEntries(SInt16 faceCode, SInt16 series, SInt16 seriesCount, bool /*setting*/,
                   SInt16 entries[3]) {
  SInt32 entry = 0;
  switch (faceCode) {
    case kChartFaceAll:  // the top only: code 0 sets no more than that here
    case kChartFaceTop: entry = series; break;
    case kChartFaceSide: entry = SInt32(seriesCount) + series; break;
    case kChartFaceFront: entry = 2 * SInt32(seriesCount) + series; break;
    default: return 0;
  }
  if (entry < 1 || entry > 32767) return 0;
  entries[0] = SInt16(entry);
  return 1;
}

// Both ticks flags match the walk, which puts the first and last category and series on the edges
// of the box, not in the middle of a slot.
void SetDefaults(ChartArea*, ChartRecordHandle chart) {
  ChartSetByte(chart, chartrec::kCategoriesOnTicks3D, 1);
  ChartSetByte(chart, chartrec::kSeriesOnTicks3D, 1);
  ChartSetByte(chart, chartrec::kSurfaceSpare, 0);
  ChartSetByte(chart, chartrec::kSurfaceTopsOnly, 1);
}

Handle GetOptions(ChartArea*, ChartRecordHandle chart) {
  const SInt16 values[1] = {SInt16(ChartGetByte(chart, chartrec::kSurfaceTopsOnly))};
  return Chart3DNewOptionRecord(values, 1);
}

void SetOptions(ChartArea* area, Handle options, ChartRecordHandle chart) {
  if (options == nullptr) return;  // no record: nothing to take, no layout
  // A negative value leaves the option as it is, though the chart is still laid out again; other
  // values are stored as 0 or 1, so 7 becomes 1.
  SInt16 values[1] = {-1};
  Chart3DReadOptionRecord(options, values, 1);
  if (values[0] >= 0) ChartSetByte(chart, chartrec::kSurfaceTopsOnly, values[0] != 0 ? 1 : 0);
  Chart3DLayout(area, chart);
}

Chart3DTypeTable MakeTable() {
  Chart3DTypeTable t;
  t.recordLength = chartrec::kSurfaceRecordLength;
  t.facesPerSeries = kFacesPerSeries;
  // A patch spans two neighbouring categories and two neighbouring series, hence the minimum of
  // two each, for new charts and for checked data alike.
  t.minCategories = 2;
  t.minSeries = 2;
  t.checkCategories = 2;
  t.checkSeries = 2;
  t.selectionFaceCodes = kSelectionCodes;
  t.commandMaskCleared = kNoDataLabelsBit;
  t.describesPoints = false;
  t.setDefaults = SetDefaults;
  t.drawSeries = Chart3DSurfaceDrawSeries;
  t.hitSeries = Chart3DSurfaceHitSeries;
  t.geometry = Chart3DSurfaceGeometry;
  t.faceEntries = FaceEntries;
  t.getOptions = GetOptions;
  t.setOptions = SetOptions;
  t.optionsDialog = Chart3DSurfaceOptionsDialog;
  return t;
}

const Chart3DTypeTable& Table() {
  // Built at the first call and shared by every surface chart, so nothing in it may depend on one
  // chart.
  static const Chart3DTypeTable table = MakeTable();
  return table;
}

// One walk of the geometry: what every face of it needs.
struct Walk {
  ChartArea* area;
  SInt16 mode;
  SInt16 selected;  // mode 1: the face entry whose handles are drawn
  SInt16 hit = 0;   // mode 2: the face entry found
  Handle fills;
  Handle lines;
  Chart3DRegionProbe* probe;

  // Paints, marks or probes one face; true when the walk stops (a hit).
  bool Face(const Point points[4], SInt16 entry, bool allCorners) {
    // Only probing can answer true, so drawing and handle walks run to their end and their results
    // can be ignored.
    switch (mode) {
      case kChart3DModeDraw: Chart3DPaintFace(area, 4, points, entry, fills, lines); return false;
      case kChart3DModeHandles:
        // Neighbouring pieces share an edge: two corners from each piece and four from the last
        // mark every corner once.
        if (entry == selected) DrawPointHandles(area, allCorners ? 4 : 2, points);
        return false;
      default:
        if (probe != nullptr && probe->HitsFace(area, 4, points, entry, lines)) {
          hit = entry;
          return true;
        }
        return false;
    }
  }
};

// The grid of one geometry call. The walks count on n and categories being at least 2 and on dx,
// dz, p and scale being set.
struct Layout {
  Chart3DProjection p;
  Chart3DHeightScale scale;
  SInt16 n = 0;
  SInt16 categories = 0;
  Fixed dx = 0;
  Fixed dz = 0;

  // dz is cut to a whole unit, so the two ways of counting differ by the remainder. For a depth of
  // 100 and 4 series dz is 33: drawing puts the series at 0, 34, 67 and 100, the other modes at 0,
  // 33, 66 and 99.
  Fixed Z(SInt16 mode, SInt16 series) const {
    // Drawing counts the strips from the back: the last series at zMax, the
    // first exactly at zMin; the other modes count from the front.
    if (mode == kChart3DModeDraw)
      return series == 1 ? p.zMin : Chart3DModelAdd(p.zMax, -SInt64(n - series) * dz);
    return Chart3DModelAdd(p.zMin, SInt64(series - 1) * dz);
  }
  Fixed Y(ChartArea* area, SInt16 series, SInt16 category, ChartRecordHandle chart) const {
    return Chart3DHeightOf(scale,
                           Chart3DSeriesValue(area, chart, scale.scaleKind, series, category));
  }
  Point Project(ChartArea* area, Fixed x, Fixed y, Fixed z) const {
    Point out{0, 0};
    Chart3DProjectPoint(area, ChartPoint3D{x, y, z}, &out, p);
    return out;
  }
};

// The patches of strip r; true when a hit stopped the walk.
bool Patches(Walk& walk, const Layout& l, SInt16 r, ChartRecordHandle chart) {
  ChartArea* area = walk.area;
  // Probing goes from the right edge to the left, the other modes from left to right. With 4
  // categories, step i = 1 is category 4 when probing and category 1 otherwise.
  const bool leftwards = walk.mode == kChart3DModeProbe;
  const Fixed zFront = l.Z(walk.mode, r);
  const Fixed zBack = l.Z(walk.mode, SInt16(r + 1));
  Point previousA{0, 0}, previousB{0, 0};
  Fixed x = leftwards ? l.p.xMax : l.p.xMin;
  for (SInt16 i = 1; i <= l.categories; ++i) {
    const SInt16 c = leftwards ? SInt16(l.categories + 1 - i) : i;
    if (!leftwards && c == l.categories) x = l.p.xMax;  // the last step lands on the edge
    const Point a = l.Project(area, x, l.Y(area, SInt16(r + 1), c, chart), zBack);
    const Point b = l.Project(area, x, l.Y(area, r, c, chart), zFront);
    // The first step only supplies an edge; a patch needs two, so m categories make m - 1 patches.
    if (i > 1) {
      // Going rightwards the corners run front left, back left, back right, front right. The order
      // matters: handles on all but the last patch use just the first two.
      const Point face[4] = {previousB, previousA, a, b};
      if (walk.Face(face, r, !leftwards && c == l.categories)) return true;
    }
    previousA = a;
    previousB = b;
    x = Chart3DModelAdd(x, leftwards ? -SInt64(l.dx) : SInt64(l.dx));
  }
  return false;
}

// Closes strip r at the right edge, using the heights of the last category. The corners run front
// top, back top, back floor, front floor.
bool SideFace(Walk& walk, const Layout& l, SInt16 r, ChartRecordHandle chart) {
  ChartArea* area = walk.area;
  const Fixed zFront = l.Z(walk.mode, r);
  const Fixed zBack = l.Z(walk.mode, SInt16(r + 1));
  const SInt16 last = l.categories;
  const Point face[4] = {l.Project(area, l.p.xMax, l.Y(area, r, last, chart), zFront),
                         l.Project(area, l.p.xMax, l.Y(area, SInt16(r + 1), last, chart), zBack),
                         l.Project(area, l.p.xMax, l.p.yMin, zBack),
                         l.Project(area, l.p.xMax, l.p.yMin, zFront)};
  return walk.Face(face, SInt16(l.n + r), true);
}

// Hangs from series 1 at the front of the box. Its pieces all carry entry 2n + 1, so a style, a
// selection or a hit concerns the curtain as a whole.
bool Curtain(Walk& walk, const Layout& l, ChartRecordHandle chart) {
  ChartArea* area = walk.area;
  const SInt16 entry = SInt16(2 * l.n + 1);
  Point previousF{0, 0}, previousT{0, 0};
  Fixed x = l.p.xMin;
  for (SInt16 c = 1; c <= l.categories; ++c) {
    const Point f = l.Project(area, x, l.p.yMin, l.p.zMin);
    const Point t = l.Project(area, x, l.Y(area, 1, c, chart), l.p.zMin);
    if (c > 1) {
      const Point face[4] = {previousF, previousT, t, f};
      if (walk.Face(face, entry, c == l.categories)) return true;
    }
    previousF = f;
    previousT = t;
    x = Chart3DModelAdd(x, l.dx);
  }
  return false;
}

}  // namespace
}  // namespace chart3d_surface

// The data is checked before anything is changed, so too few series or categories leave the record
// as it was. The version written here is non-zero, because the handler takes 0 to mean one face
// entry a series.
OSErr Chart3DSurfaceDefaults(ChartArea* area, ChartRecordHandle chart) {
  if (const OSErr e = Chart3DCheckData(chart3d_surface::Table(), chart); e != noErr) return e;
  if (const OSErr e = Chart3DResizeFaceStyles(area, chart3d_surface::kFacesPerSeries, chart);
      e != noErr)
    return e;
  ChartSet32(chart, chartrec::kRecordVersion, kChartRecordVersion);
  chart3d_surface::SetDefaults(area, chart);
  Chart3DDataRange(area, chart);
  return noErr;
}

// With 3 series, entries 1 to 3 are copied to 7 to 9. A failure in the fill table does not keep
// the line table from being widened, and a nil table is skipped.
OSErr Chart3DSurfaceConvertFaces(ChartArea* area, ChartRecordHandle chart) {
  const SInt32 n = Chart3DSeriesCount(chart);
  if (3 * n > 32767) return paramErr;
  OSErr first = noErr;
  for (const bool isFill : {true, false}) {
    Handle table = isFill ? GetChartSeriesFills(chart) : GetChartSeriesLines(chart);
    if (table == nullptr) continue;
    const OSErr e = isFill ? SetFillTableCount(area, SInt16(3 * n), table)
                           : SetLineTableCount(area, SInt16(3 * n), table);
    if (e != noErr) {
      if (first == noErr) first = e;
      continue;
    }
    for (SInt16 i = 1; i <= n; ++i) {
      if (isFill)
        SetFillEntry(table, SInt16(2 * n + i), GetFillEntry(table, i));
      else
        SetLineEntry(table, SInt16(2 * n + i), GetLineEntry(table, i));
    }
  }
  return first;
}

void Chart3DSurfaceGeometry(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                            Chart3DHitInfo*, ChartRecordHandle chart) {
  // *entry is input for the handles and output for probing. It is read first, then cleared for
  // probing, so that each early return below answers no hit.
  const SInt16 selected = entry != nullptr ? *entry : 0;
  if (mode == kChart3DModeProbe && entry != nullptr) *entry = 0;
  chart3d_surface::Layout l;
  l.n = Chart3DSeriesCount(chart);
  l.categories = Chart3DCategoryCount(chart);
  // Fewer than two of either gives no strip to span and nothing to divide.
  if (l.n < 2 || l.categories < 2) return;
  // No style table holds 3n entries past the 16-bit count: no face to draw.
  if (3 * SInt32(l.n) > 32767) return;
  ReadChart3DProjection(chart, &l.p);
  // A scale that is no range places no value.
  if (!Chart3DMakeHeightScale(chart, l.p, &l.scale)) return;
  // The guard above keeps both divisors at 1 or more. The division drops the remainder: a width of
  // 100 over 4 categories gives 33, which is why Patches sets its last rightward step to xMax
  // instead of reaching 99.
  l.dx = Fixed((SInt64(l.p.xMax) - l.p.xMin) / (l.categories - 1));
  l.dz = Fixed((SInt64(l.p.zMax) - l.p.zMin) / (l.n - 1));
  const bool topsOnly = ChartGetByte(chart, chartrec::kSurfaceTopsOnly) != 0;

  Chart3DRegionProbe* probe = nullptr;
  Chart3DRegionProbe scratch(where);
  if (mode == kChart3DModeProbe) probe = &scratch;
  chart3d_surface::Walk walk{
      area, mode, selected, 0, GetChartSeriesFills(chart), GetChartSeriesLines(chart), probe};

  switch (mode) {
    case kChart3DModeDraw:
      // Back to front, the curtain last: nearer faces cover farther ones.
      for (SInt16 r = SInt16(l.n - 1); r >= 1; --r) {
        chart3d_surface::Patches(walk, l, r, chart);
        if (!topsOnly) chart3d_surface::SideFace(walk, l, r, chart);
      }
      if (!topsOnly) chart3d_surface::Curtain(walk, l, chart);
      break;
    case kChart3DModeHandles: {
      // The curtain is picked out first because the split below serves only groups 0 and 1. With 3
      // series, entry 5 gives r = 2 and group 1, the side face of strip 2; entry 3 gives r = 3,
      // past the last strip; entry 8 gives group 2 and marks nothing.
      if (selected == 2 * l.n + 1) {
        chart3d_surface::Curtain(walk, l, chart);
        break;
      }
      if (selected < 1) break;
      const SInt16 r = SInt16((selected - 1) % l.n + 1);
      const SInt16 group = SInt16((selected - 1) / l.n);
      if (r > l.n - 1) break;  // entries n and 2n belong to no strip
      if (group == 0)
        chart3d_surface::Patches(walk, l, r, chart);
      else if (group == 1)
        chart3d_surface::SideFace(walk, l, r, chart);
      break;
    }
    default: {
      // Front-most first: the curtain, then the strips from the front, each
      // side face before its patches.
      bool found = !topsOnly && chart3d_surface::Curtain(walk, l, chart);
      // The walk stops at the first face hit, so walk.hit keeps the nearest one in this order; it
      // stays 0 when no face is met.
      for (SInt16 r = 1; !found && r <= l.n - 1; ++r)
        found = (!topsOnly && chart3d_surface::SideFace(walk, l, r, chart)) ||
                chart3d_surface::Patches(walk, l, r, chart);
      if (entry != nullptr) *entry = walk.hit;
      break;
    }
  }
}

void Chart3DSurfaceDrawSeries(ChartArea* area, ChartRecordHandle chart) {
  // Neither the point nor the entry is used when drawing; they only fill the shared signature.
  SInt16 entry = 0;
  Chart3DSurfaceGeometry(area, kChart3DModeDraw, Point{0, 0}, &entry, nullptr, chart);
}

SInt32 Chart3DSurfaceHitSeries(ChartArea* area, Point where, ChartRecordHandle chart) {
  return Chart3DHitSeriesWith(area, Chart3DSurfaceGeometry, where, nullptr, chart);
}

namespace chart3d_surface {
namespace {
// Carries the option between the record and the form, so the chart itself is not touched while the
// dialog runs.
struct DialogState {
  SInt32 tops = 0;
};
void DialogSetUp(ChartDialogRef dialog, void* state) {
  ChartSetDialogLong(dialog, "vTops", static_cast<DialogState*>(state)->tops);
}
void DialogRead(ChartDialogRef dialog, void* state) {
  static_cast<DialogState*>(state)->tops = ChartGetDialogLong(dialog, "vTops");
}
}  // namespace
}  // namespace chart3d_surface

SInt32 Chart3DSurfaceOptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  chart3d_surface::DialogState state;
  state.tops = ChartGetByte(chart, chartrec::kSurfaceTopsOnly);
  Chart3DDialogPlan plan;
  plan.titleItem = chart3d_surface::kTitleItem;
  plan.formName = "ct_3DSurfaceOptions";
  plan.setUp = chart3d_surface::DialogSetUp;
  plan.readBack = chart3d_surface::DialogRead;
  if (!Chart3DRunTypeDialog(plan, &state)) return 0;
  // Reached only after the dialog was accepted; a cancelled one returns above with neither the
  // record nor the layout changed.
  ChartSetByte(chart, chartrec::kSurfaceTopsOnly, UInt8(state.tops & 0xFF));
  Chart3DLayout(area, chart);
  return 1;
}

OSErr Chart3DSurfaceHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                            ChartMessageResult* result, ChartRecordHandle chart) {
  // A nil argument means a new chart, which gets its record and defaults here; otherwise the
  // argument is the handle of saved option bytes. The face tables must be widened before the
  // shared loading code runs, since the type table declares three faces a series.
  if (message == kChartMsgInit && chart != nullptr) {
    Handle saved = reinterpret_cast<Handle>(argument);
    if (saved == nullptr) {
      if (const OSErr e = InitChart3D(area, chart, chartrec::kSurfaceRecordLength); e != noErr)
        return e;
      return Chart3DSurfaceDefaults(area, chart);
    }
    // An older record keeps one face entry a series: it is brought to the
    // three faces first (what that answers does not stop the loading).
    if (ChartGet32(chart, chartrec::kRecordVersion) == 0)
      (void)Chart3DSurfaceConvertFaces(area, chart);
    return Chart3DInitMessage(chart3d_surface::Table(), area, saved, chart);
  }
  return Chart3DMessage(chart3d_surface::Table(), area, message, argument, result, chart);
}
