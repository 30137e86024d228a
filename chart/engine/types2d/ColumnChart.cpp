/*
 * Lays out, draws, hit-tests and edits a column or bar chart whose state sits in the chart record.
 * Messages enter through ColumnChartHandler, which holds the record locked while
 * ColumnChartMessage dispatches them; Init takes its own path. Layout goes data range, axes, bar
 * rectangles, then labels, legend and total rectangle, and a fit may repeat it from the axes at
 * another plot size. The bar table it leaves, ordered by category and then series, feeds drawing,
 * hit tests, labels and selection. It holds back rectangles: depth is added for front faces and
 * subtracted from points.
 */
#include "chart/engine/types2d/ColumnChart.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartAxes.h"
#include "chart/engine/core/ChartDataTips.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartOptionsDialog.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types2d/Chart2DTypeFields.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Regions.h"

namespace {

namespace cr = chartrec;
namespace cb = chartbars;

constexpr const char* kColumnOptionsForm = "ct_ColumnOptions";

bool ColumnHorizontal(ChartRecordHandle chart) { return ChartGetByte(chart, cb::kHorizontal) != 0; }
// 0 stands the bars side by side, 1 stacks them and 2 stacks them to 100 %, as the options dialog
// maps its variables.
SInt8 ColumnStacking(ChartRecordHandle chart) { return SInt8(ChartGetByte(chart, cb::kStacking)); }
SInt16 ColumnSeriesCount(ChartRecordHandle chart) {
  return std::max<SInt16>(0, ChartLabelTableCount(GetChartSeries(chart)));
}
// A table too long for 16 bits counts as 32767 here, where Chart2DCategoryCount counts it as 0.
SInt16 ColumnCategoryCount(ChartRecordHandle chart) {
  return SInt16(std::clamp<SInt32>(ChartValueTableCount(GetChartCategories(chart)), 0, 32767));
}
// The number of values of the first series: the categories the marks, hit
// tests and descriptions walk.
SInt16 ColumnFirstSeriesValues(ChartLabelTableHandle series) {
  // An empty series table has no entry 1 to ask for.
  if (ChartLabelTableCount(series) < 1) return 0;
  return SInt16(
      std::clamp<SInt32>(ChartValueTableCount(GetSeriesEntry(series, 1).values), 0, 32767));
}
// Point holds v before h, so the vertical depth goes first; swapping the two would send the front
// faces off in the wrong direction.
Point ColumnDepth(ChartRecordHandle chart) {
  return Point{ChartGet16(chart, cr::kDepthV), ChartGet16(chart, cr::kDepthH)};
}

// The field is cleared before the handle goes, so the record does not point at a disposed table. A
// new layout, a fit and the dispose message all come through here.
void DisposeColumnBarRects(ChartRecordHandle chart) {
  Handle rects = GetChartBarRects(chart);
  ChartSetHandleField(chart, cb::kBarRects, nullptr);
  ChartDisposeHandle(&rects);
}

// Layout steps 3 to 7: axes and bars of the orientation, then the total
// rectangle with the value labels and the legend.
void ColumnLayoutFromAxes(ChartArea* area, ChartRecordHandle chart) {
  if (ColumnHorizontal(chart)) {
    ChartLayoutAxesSideways(area, chart);
    // No memory for the table leaves the chart without bars; the layout
    // goes on.
    (void)ChartBarRectsSideways(area, chart);
  } else {
    ChartLayoutAxesUpright(area, chart);
    (void)ChartBarRectsUpright(area, chart);
  }
  // Comes last because the value labels are measured from the bar table just made. Without a table
  // they add nothing to the total rectangle.
  ColumnChartLayoutParts(area, chart);
}

void ColumnComputeRange(ChartArea* area, ChartRecordHandle chart) {
  ComputeDataRange(area, ColumnStacking(chart), chart);
}

// The bar's rectangle moved by the depth offset: where its front face and
// its label stand.
Rect ColumnFrontFace(const Rect& bar, Point depth) {
  Rect r = bar;
  OffsetRect(&r, depth.h, depth.v);
  return r;
}

// While a picture is recorded, puts its line width and the pen back to 1 by 1 after a bar's line
// style, so the width does not carry over to what follows. Outside a recording it does nothing.
void ColumnLineWidthComment(ChartArea* area) {
  if (area == nullptr || !area->recordingPicture) return;
  ChartPicLineWidth(area, 1, 1);
  ChartPenSize(area, 1, 1);
}

// One face of a bar with depth: from the edge's first end on the back
// rectangle to that end on the front face, along the front face's edge,
// and back to the other end on the back rectangle.
struct ColumnFace {
  Point a;  // the edge's ends on the back rectangle (h, v in Point)
  Point b;
};
// Serves both as the outline of a polygon and as a stroked frame. With the edge from h 10 to h 30
// at v 20 and a depth of h 5, v -5, the path runs (10, 20), (15, 15), (35, 15), (30, 20) and back
// to (10, 20), as h, v.
void ColumnFacePath(ChartArea* area, const ColumnFace& face, Point depth) {
  ChartMoveTo(area, face.a.h, face.a.v);
  ChartLineTo(area, SInt16(face.a.h + depth.h), SInt16(face.a.v + depth.v));
  ChartLineTo(area, SInt16(face.b.h + depth.h), SInt16(face.b.v + depth.v));
  ChartLineTo(area, face.b.h, face.b.v);
  ChartLineTo(area, face.a.h, face.a.v);
}
// Between OpenPoly and ClosePoly QuickDraw collects the lines into the polygon instead of drawing
// them. Without memory for the polygon the face stays unfilled, and the bar's other parts are
// still drawn.
void ColumnFillFace(ChartArea* area, const ColumnFace& face, Point depth, const Pattern& pattern) {
  PolyHandle poly = OpenPoly();
  if (poly == nullptr) return;
  ColumnFacePath(area, face, depth);
  ClosePoly();
  FillPoly(poly, &pattern);
  KillPoly(poly);
}

}  // namespace

// ---------------------------------------------------------------------------
// Options.

ColumnChartOptions GetColumnChartOptions(ChartRecordHandle chart) {
  ColumnChartOptions o;
  o.horizontal = ChartGetByte(chart, cb::kHorizontal);
  o.stacking = ColumnStacking(chart);
  o.overlap = ChartGet16(chart, cb::kOverlap);
  o.gap = ChartGet16(chart, cb::kGap);
  return o;
}

// Stores the values unchecked and lays nothing out. Callers with values from outside check them
// first, and the range and the layout have to be brought up to date afterwards.
void SetColumnChartOptionsFields(ChartRecordHandle chart, const ColumnChartOptions& o) {
  ChartSetByte(chart, cb::kHorizontal, o.horizontal);
  ChartSetByte(chart, cb::kStacking, UInt8(o.stacking));
  ChartSet16(chart, cb::kOverlap, o.overlap);
  ChartSet16(chart, cb::kGap, o.gap);
}

// Sizes the per-series tables for the chart's data, then sets the options and the range. Stops at
// the first table that fails, before the options are written. It makes no bars: those come with
// the first layout.
OSErr ColumnChartDefaults(ChartArea* area, ChartRecordHandle chart) {
  DisposeColumnBarRects(chart);
  const SInt16 seriesCount = ColumnSeriesCount(chart);
  OSErr err = ResizeFillTable(area, true, seriesCount, GetChartSeriesFills(chart));
  if (err == noErr) err = ResizeLineTable(area, seriesCount, GetChartSeriesLines(chart));
  if (err == noErr)
    err =
        ResizeFillTable(area, false, seriesCount, ChartGetHandleField(chart, cr::kValueLabelFills));
  if (err == noErr)
    err =
        ResizeTextStyleTable(area, seriesCount, ChartGetHandleField(chart, cr::kValueLabelStyles));
  if (err == noErr)
    err = UpdateLegendTexts(area, GetChartSeriesTitles(chart), GetChartLegendEntries(chart));
  if (err != noErr) return err;
  SetLegendFills(area, GetChartSeriesFills(chart), GetChartLegendEntries(chart));
  // With a single series the name label is switched off: the bit of value 2 is cleared and the
  // other label bits stay.
  if (seriesCount < 2) {
    const Size show = cr::kLabelOptions + cr::kLabelShow;
    ChartSetByte(chart, show, UInt8(ChartGetByte(chart, show) & ~2u));
  }
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  SetColumnChartOptionsFields(chart, ColumnChartOptions{});
  ChartSetByte(chart, cr::kCategoriesOnTicks2D, 0);
  // The options just written are the struct's defaults, and the range is computed for side-by-side
  // bars to go with them.
  ComputeDataRange(area, kChartSideBySide, chart);
  // Eleven or more categories turn their labels; ten keep the orientation the record has.
  if (ColumnFirstSeriesValues(GetChartSeries(chart)) > 10)
    ChartSetByte(chart, cr::kAxisLabels2D + cr::kTextBlockOrientation, 3);
  return noErr;
}

OSErr ColumnChartReadSavedOptions(ChartArea*, const UInt8* bytes, Size length,
                                  ChartRecordHandle chart) {
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  // A block shorter than the tail keeps the defaults of the fields it does
  // not reach; a longer one is read to the tail's length.
  const ColumnChartOptions defaults;
  // Written first so that the fields hold usable values before the block is looked at; the values
  // read from it are gathered in `o` and stored together at the end.
  SetColumnChartOptionsFields(chart, defaults);
  const Size taken = std::clamp<Size>(length, 0, cb::kTailSize);
  UInt8 tail[cb::kTailSize] = {};
  if (bytes != nullptr && taken > 0) std::memcpy(tail, bytes, size_t(taken));
  // The first four bytes held a handle in memory: meaningless, cleared.
  DisposeColumnBarRects(chart);
  // Builds the value from its bytes, so the result does not depend on the machine's own byte
  // order. Bytes 00 64 give 100; in a swapped document the same 100 arrives as 64 00, is read as
  // 0x6400 and turned back to 0x0064.
  auto read16 = [&](Size at, bool swapped) {
    const UInt16 v = UInt16((UInt16(tail[at]) << 8) | tail[at + 1]);
    return SInt16(swapped ? UInt16((v >> 8) | (v << 8)) : v);
  };
  ColumnChartOptions o = defaults;
  // A field is taken when the block reaches its last byte: 7 bytes give the direction and the
  // stacking but not the overlap, 9 bytes give the overlap but not the gap.
  if (taken > 4) o.horizontal = tail[4] != 0 ? 1 : 0;
  if (taken > 5) o.stacking = SInt8(tail[5]);
  // The block's 16-bit fields are in the document's order; the record's
  // are big-endian, so a swapped document's fields are turned around.
  if (taken >= 8) o.overlap = read16(6, ChartDocumentSwapped);
  if (taken >= 10) o.gap = read16(8, ChartDocumentSwapped);
  // A document is outside input: values the options never take keep the
  // defaults, so the bar geometry never divides by a width of 0 or less.
  if (o.stacking < 0 || o.stacking > 2) o.stacking = defaults.stacking;
  if (o.overlap < 0 || o.overlap > 100) o.overlap = defaults.overlap;
  if (o.gap < 0 || o.gap > 100) o.gap = defaults.gap;
  SetColumnChartOptionsFields(chart, o);
  return noErr;
}

// Applies an options block of 16-bit words: a count, then direction, stacking, overlap and gap. A
// value out of its range leaves that option as it was, while the others still apply. The
// set-options message fits the chart after this layout.
void ColumnChartSetOptions(ChartArea* area, Handle block, ChartRecordHandle chart) {
  if (block == nullptr || *block == nullptr) return;
  const Size size = GetHandleSize(block);
  SInt16 values[5] = {};
  // Copies at most five words, and no more than the handle holds; words that are absent stay 0 and
  // are not used.
  const Size words = std::min<Size>(size / 2, 5);
  std::memcpy(values, *block, size_t(words) * 2);
  // The count in the block is cut down to the words that are there. A 6-byte block claiming 4
  // values holds 3 words, so `given` is 2 and the overlap and gap keep their values. An empty
  // block gives -1, which changes nothing.
  const SInt16 given = std::min<SInt16>(words > 0 ? values[0] : 0, SInt16(words - 1));
  ColumnChartOptions o = GetColumnChartOptions(chart);
  if (given >= 1 && values[1] >= 0) o.horizontal = values[1] != 0 ? 1 : 0;
  if (given >= 2) {
    const SInt16 s = values[2];
    // Values on a date scale cannot be stacked, so 1 and 2 are refused there while 0 is still
    // taken; the dialog disables its stacking variables by the same rule.
    const bool dateScale = ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleDate;
    if (s == 0 || ((s == 1 || s == 2) && !dateScale)) o.stacking = SInt8(s);
  }
  if (given >= 3 && values[3] >= 0 && values[3] <= 100) o.overlap = values[3];
  if (given >= 4 && values[4] >= 0 && values[4] <= 100) o.gap = values[4];
  SetColumnChartOptionsFields(chart, o);
  ColumnComputeRange(area, chart);
  ColumnChartLayout(area, chart);
}

// Returns 1 when the dialog was accepted and the record changed, which tells the caller to fit the
// chart again. When the form did not load or the dialog was cancelled it returns 0 and leaves the
// options and layout as they were.
UInt8 ColumnChartOptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  const ColumnChartOptions before = GetColumnChartOptions(chart);
  // The overlap and the gap are set before the form loads, as the form's
  // own fields read them.
  ChartOptionsDialog dialog(kColumnOptionsForm, kChart2DTitleColumn, [&](ChartDialogRef made) {
    ChartSetDialogLong(made, "vOver", before.overlap);
    ChartSetDialogLong(made, "vGap", before.gap);
  });
  if (!dialog.Loaded()) return 0;
  const bool dateScale = ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleDate;
  dialog.Enter();
  // The one stacking value is spread over two variables: 2 sets both vStack and vProp, 1 sets
  // vStack alone, 0 neither.
  dialog.SetLong("vStack", before.stacking != 0 ? 1 : 0);
  dialog.SetLong("vProp", before.stacking == 2 ? 1 : 0);
  dialog.SetLong("vHoriz", before.horizontal != 0 ? 1 : 0);
  dialog.SetEnabled("vStack", !dateScale);
  dialog.SetEnabled("vProp", !dateScale && before.stacking != 0);
  dialog.Leave();

  const bool accepted = dialog.Run([&](ConstStr255Param object) {
    if (!ChartNameEquals(object, "vStack")) return;
    // Stacked segments lie on one column; unstacked bars stand apart
    // again, and only a stacked chart can be stacked to 100 %.
    dialog.Enter();
    const bool stacked = dialog.GetLong("vStack") != 0;
    if (stacked) {
      dialog.SetLong("vOver", 100);
    } else {
      dialog.SetLong("vProp", 0);
      dialog.SetLong("vOver", 0);
    }
    dialog.SetEnabled("vProp", stacked);
    dialog.Leave();
  });
  ColumnChartOptions after = before;
  if (accepted) {
    const bool stacked = dialog.GetLong("vStack") != 0;
    const bool proportional = dialog.GetLong("vProp") != 0;
    after.horizontal = dialog.GetLong("vHoriz") != 0 ? 1 : 0;
    // Clamped while still 32 bits wide: 250 becomes 100, and so does 70000, which a cast made
    // first would turn into 4464.
    after.overlap = SInt16(std::clamp<SInt32>(dialog.GetLong("vOver"), 0, 100));
    after.gap = SInt16(std::clamp<SInt32>(dialog.GetLong("vGap"), 0, 100));
    // vProp outranks vStack. The two are joined again into one value: proportional gives 2,
    // stacked alone 1, neither 0.
    after.stacking = proportional ? 2 : (stacked ? 1 : 0);
  }
  dialog.Close();
  if (!accepted) return 0;
  SetColumnChartOptionsFields(chart, after);
  // Stacking changes how far the values reach, so the range is computed again before the axes and
  // bars are laid out from it.
  ColumnComputeRange(area, chart);
  ColumnChartLayout(area, chart);
  return 1;
}

// ---------------------------------------------------------------------------
// Layout.

void ColumnChartLayout(ChartArea* area, ChartRecordHandle chart) {
  // The old bars belong to the old plot position and options, so they go before anything is laid
  // out anew.
  DisposeColumnBarRects(chart);
  const Rect plot = GetChartPlotRect(chart);
  // Moves the plot to the origin and keeps its size. The bars, labels, legend and total rectangle
  // are then worked out from there.
  ChartSetRect(chart, cr::kPlotRect,
               Rect{0, 0, SInt16(plot.bottom - plot.top), SInt16(plot.right - plot.left)});
  ColumnLayoutFromAxes(area, chart);
}

// Builds the total rectangle around the axes and bars already laid out. The value labels widen it
// before the legend is laid out against it, and the result is stored after the legend has had its
// chance to change it.
void ColumnChartLayoutParts(ChartArea* area, ChartRecordHandle chart) {
  Rect total;
  ChartPartsRect(area, 255, &total, chart);
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect labels = {0, 0, 0, 0};
    SInt16 none = 0;
    BarValueLabels(area, kBarLabelsMeasure, &labels, Point{0, 0}, &none, chart);
    // Without bars or label texts the measured rectangle is empty, and the total stays as it was.
    if (!EmptyRect(&labels)) UnionRect(&total, &labels, &total);
  }
  ChartLayoutLegend(area, &total, chart);
  ChartSetRect(chart, cr::kTotalRect, total);
  ChartSetByte(chart, cr::kChartChanged, 1);
}

// Needs a finished layout to start from. FitPlotToBounds works out a plot size; with a false
// answer the present layout stands. Otherwise the bars are dropped and the layout runs again from
// the axes, once, without recomputing the data range.
void ColumnChartFit(ChartArea* area, ChartRecordHandle chart) {
  SInt16 width = 0;
  SInt16 height = 0;
  if (!FitPlotToBounds(area, ColumnHorizontal(chart) ? 1 : 0, &width, &height, chart)) return;
  DisposeColumnBarRects(chart);
  ChartSetRect(chart, cr::kPlotRect, Rect{0, 0, height, width});
  ColumnLayoutFromAxes(area, chart);
}

// ---------------------------------------------------------------------------
// Drawing.

void DrawFlatBars(ChartArea* area, ChartRecordHandle chart) {
  // Draws in table order, so where bars overlap, a later series lies over an earlier one of the
  // same category.
  Handle rects = GetChartBarRects(chart);
  const SInt16 S = ColumnSeriesCount(chart);
  const SInt32 count = BarRectCount(rects);
  if (S == 0 || count == 0) return;
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);
  for (SInt32 entry = 0; entry < count; ++entry) {
    // Entries run through the series within a category: with 3 series, entry 4 is series 2 of the
    // second category.
    const SInt16 s = SInt16(entry % S + 1);
    const Rect r = GetBarRect(rects, entry);
    const ChartFill fill = GetFillEntry(fills, s);
    if (fill.kind != kChartFillNone) {
      Pattern pattern;
      ChartApplyFillStyle(area, fill, &pattern);
      FillRect(&r, &pattern);
    }
    const ChartLine line = GetLineEntry(lines, s);
    if (line.fill.kind != kChartFillNone) {
      ChartApplyLineStyle(area, nullptr, line);
      ChartFrameRect(area, r);
      // The line style set for this bar must not leave its width in the picture for the next one.
      ColumnLineWidthComment(area);
    }
  }
  ColumnLineWidthComment(area);
  ChartRestorePenState(area, pen);
}

void DrawBarsWithDepth(ChartArea* area, ChartRecordHandle chart) {
  Handle rects = GetChartBarRects(chart);
  const SInt16 S = ColumnSeriesCount(chart);
  const SInt32 count = BarRectCount(rects);
  if (S == 0 || count == 0) return;
  // Whole categories only: 7 rectangles for 3 series give 2 categories, and the last rectangle is
  // not drawn.
  const SInt16 C = SInt16(count / S);
  const Point depth = ColumnDepth(chart);
  const bool sideways = ColumnHorizontal(chart);
  const bool reversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisReversed) != 0;
  // Nearer bars cover farther ones.
  const bool forward = sideways ? ((depth.v > 0) != reversed) : ((depth.h > 0) == reversed);
  const bool stackedFaces = ColumnStacking(chart) != 0 && S > 1;
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);
  for (SInt32 step = 0; step < SInt32(C) * S; ++step) {
    // Going backward reverses categories and series together. With 3 categories of 2 series the
    // first entry drawn is 5, which is category 3, series 2.
    const SInt32 entry = forward ? step : SInt32(C) * S - 1 - step;
    const SInt16 c = SInt16(entry / S + 1);
    const SInt16 s = SInt16(entry % S + 1);
    const Rect r = GetBarRect(rects, entry);
    const Rect front = ColumnFrontFace(r, depth);
    // The horizontal face joins the top edges when the depth runs down,
    // else the bottom ones; the side face the right edges when it runs
    // left, else the left ones.
    const SInt16 edgeV = depth.v > 0 ? r.top : r.bottom;
    const SInt16 edgeH = depth.h <= 0 ? r.right : r.left;
    const ColumnFace horizontalFace{Point{edgeV, r.left}, Point{edgeV, r.right}};
    const ColumnFace sideFace{Point{r.top, edgeH}, Point{r.bottom, edgeH}};
    // Inside a stack only one bar shows the face that would lie between
    // two segments.
    bool drawHorizontal = true;
    bool drawSide = true;
    if (stackedFaces) {
      // StackEndBar answers an entry counted from 1, hence the + 1. Sideways stacks are tested for
      // the leftmost bar, upright ones for the topmost.
      if (sideways)
        drawSide = StackEndBar(area, 1, c, S, rects) == entry + 1;
      else
        drawHorizontal = StackEndBar(area, 0, c, S, rects) == entry + 1;
    }
    const ChartFill fill = GetFillEntry(fills, s);
    if (fill.kind != kChartFillNone) {
      Pattern pattern;
      ChartApplyFillStyle(area, fill, &pattern);
      if (drawHorizontal) ColumnFillFace(area, horizontalFace, depth, pattern);
      if (drawSide) ColumnFillFace(area, sideFace, depth, pattern);
      FillRect(&front, &pattern);
    }
    const ChartLine line = GetLineEntry(lines, s);
    if (line.fill.kind != kChartFillNone) {
      ChartApplyLineStyle(area, nullptr, line);
      // The same paths that bounded the filled faces are now stroked, so a face left out of the
      // fill has no outline either.
      if (drawHorizontal) ColumnFacePath(area, horizontalFace, depth);
      if (drawSide) ColumnFacePath(area, sideFace, depth);
      ChartFrameRect(area, front);
      ColumnLineWidthComment(area);
    }
  }
  ColumnLineWidthComment(area);
  ChartRestorePenState(area, pen);
}

// Finds the bar of one category that reaches farthest to a side: 0 top, 1 left, 2 bottom,
// otherwise right. Returns its entry counted from 1, and on a tie the earliest series. For
// category 2 of 3 series with tops 40, 25 and 60 on side 0, the values are -40, -25 and -60, so
// the second series wins and the answer is 5.
SInt32 StackEndBar(ChartArea*, SInt16 side, SInt16 category, SInt16 seriesCount, Handle barRects) {
  const SInt32 first = (SInt32(category) - 1) * seriesCount;
  SInt32 best = first + 1;
  SInt32 bestValue = 0;
  for (SInt16 s = 0; s < seriesCount; ++s) {
    const Rect r = GetBarRect(barRects, first + s);
    SInt32 value;
    switch (side) {
      // Top and left are negated so that the smallest coordinate becomes the largest value and one
      // comparison serves the four sides.
      case 0: value = -r.top; break;
      case 1: value = -r.left; break;
      case 2: value = r.bottom; break;
      default: value = r.right; break;
    }
    if (s == 0 || value > bestValue) {
      best = first + s + 1;
      bestValue = value;
    }
  }
  return best;
}

// Draws from back to front: axes, bars, value labels, legend. It relies on an earlier layout for
// the rectangles it uses. The clip, the text state and the pen are saved first and put back at the
// end, and there is no return in between.
void ColumnChartDraw(ChartArea* area, ChartRecordHandle chart) {
  RgnHandle savedClip = nullptr;
  ChartSaveClip(&savedClip);
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeBlack();
  const Rect total = GetChartTotalRect(chart);
  ClipToRect(area, total, savedClip);
  if (ColumnHorizontal(chart))
    ChartDrawAxesSideways(area, chart);
  else
    ChartDrawAxesUpright(area, chart);
  // The bars are held inside the plot, while the axes before them could use the total rectangle.
  ChartClipPlot(area, savedClip, chart);
  // The layout can end without a bar table when memory ran out; the axes and the legend are still
  // drawn then.
  if (GetChartBarRects(chart) != nullptr) {
    const Point depth = ColumnDepth(chart);
    if (depth.h != 0 || depth.v != 0)
      DrawBarsWithDepth(area, chart);
    else
      DrawFlatBars(area, chart);
  }
  // Widened again from the plot to the total rectangle, since labels and the legend may stand
  // outside the plot.
  ClipToRect(area, total, savedClip);
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect none;
    SInt16 series = 0;
    BarValueLabels(area, kBarLabelsDraw, &none, Point{0, 0}, &series, chart);
  }
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0) ChartDrawLegend(area, true, chart);
  ChartRestoreClip(&savedClip);
  ChartRestorePenState(area, pen);
  ChartRestoreTextState(text);
}

// ---------------------------------------------------------------------------
// Hit tests, value labels and point descriptions.

SInt16 FindBarAtPoint(ChartArea*, Point where, ChartLabelTableHandle series, Handle barRects,
                      ChartBarHit* out) {
  // Walks the back rectangles category by category and returns the series of the first one that
  // holds the point, or 0. `where` must already have the depth taken off. Where bars overlap, the
  // earlier entry wins. `out` is written on a hit and left alone otherwise.
  const SInt16 S = std::max<SInt16>(0, ChartLabelTableCount(series));
  const SInt16 C = ColumnFirstSeriesValues(series);
  for (SInt16 c = 1; c <= C; ++c)
    for (SInt16 s = 1; s <= S; ++s) {
      const SInt32 entry = (SInt32(c) - 1) * S + (s - 1);
      // The series can hold more values than the table has rectangles; the search ends where the
      // table does.
      if (entry >= BarRectCount(barRects)) return 0;
      const Rect r = GetBarRect(barRects, entry);
      if (PtInRect(where, &r)) {
        if (out) *out = ChartBarHit{c, s, r};
        return s;
      }
    }
  return 0;
}

// Tries the parts in a fixed order and answers the first that holds the point. The legend and the
// axis parts come first because they can lie outside the plot; beyond them, a point off the plot
// answers 0. Inside, a value label wins over the bar beneath it, a bar over a grid line, and the
// bare plot is the last answer.
SInt32 BarChartHitTest(ChartArea* area, Point where, ChartRecordHandle chart) {
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0 &&
      ChartPointInLegend(area, where, chart))
    return ChartElementId(kChartElementLegend, 0);
  SInt16 index = 0;
  if (HitAxisLabels(area, &index, where, chart))
    return ChartElementId(kChartElementAxisLabels, index);
  if (HitAxisTitle(area, &index, where, chart))
    return ChartElementId(kChartElementAxisTitle, index);
  if (HitAxis(area, &index, where, chart)) return ChartElementId(kChartElementAxis, index);
  const Rect plot = GetChartPlotRect(chart);
  if (!PtInRect(where, &plot)) return 0;
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect none;
    SInt16 series = 0;
    BarValueLabels(area, kBarLabelsHitTest, &none, where, &series, chart);
    if (series != 0) return ChartElementId(kChartElementValueLabels, series);
  }
  const Point depth = ColumnDepth(chart);
  // The point is moved back by the depth instead of moving the bars forward. With a depth of h 6,
  // v -4, a click at h 50, v 30 is looked up at h 44, v 34.
  const Point back{SInt16(where.v - depth.v), SInt16(where.h - depth.h)};
  ChartBarHit hit;
  const SInt16 s = FindBarAtPoint(area, back, GetChartSeries(chart), GetChartBarRects(chart), &hit);
  if (s != 0) return ChartElementId(kChartElementSeries, s);
  SInt16 kind = 0;
  SInt16 axis = 0;
  const UInt8 grid = ColumnHorizontal(chart)
                         ? ChartHitGridSideways(area, &kind, &axis, where, chart)
                         : ChartHitGridUpright(area, &kind, &axis, where, chart);
  if (grid) return ChartElementId(kind, axis);
  return ChartElementId(kChartElementPlot, 0);
}

// One walk over the labels serves four modes: draw them, measure their union into `bounds`, find
// the one under `where`, or mark those of one series. `*series` is input when marking and output
// when hit testing, where 0 means no label. Without bars or series it returns with `bounds`
// zeroed.
void BarValueLabels(ChartArea* area, SInt16 mode, Rect* bounds, Point where, SInt16* series,
                    ChartRecordHandle chart) {
  if (bounds) *bounds = Rect{0, 0, 0, 0};
  // Read before the hit test clears *series, since marking takes its series number from there.
  const SInt16 wanted = series ? *series : 0;
  if (mode == kBarLabelsHitTest && series) *series = 0;
  Handle rects = GetChartBarRects(chart);
  const SInt16 S = ColumnSeriesCount(chart);
  if (rects == nullptr || S == 0) return;
  // Limited to the categories that have a rectangle for each series, so the lookups by category
  // and series stay inside the table.
  const SInt16 C = SInt16(std::min<SInt32>(ColumnCategoryCount(chart), BarRectCount(rects) / S));
  const Point depth = ColumnDepth(chart);
  const bool sideways = ColumnHorizontal(chart);
  const UInt8 scaleKind = ChartGetByte(chart, cr::kValueScaleKind);
  ChartLabelTableHandle table = GetChartSeries(chart);
  RGBColor color;
  ChartGetForeColor(&color);
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartHLock(rects);
  bool any = false;
  // Handles one label against the front face of its bar and fills `out` with its rectangle. The
  // sign of the value goes along, as a negative bar's label is treated differently. A missing text
  // returns false with `out` unset, so callers must not read it then. The text handle is disposed
  // of here.
  auto label = [&](SInt16 c, SInt16 s, bool draw, const ChartFill* fill, SInt16 ascent,
                   SInt16 lineHeight, Rect* out) {
    Handle t = nullptr;
    ChartDataLabelText(area, &t, c, s, chart);
    if (t == nullptr) return false;
    const double v = ChartValueAsNumber(area, scaleKind, c, GetSeriesEntry(table, s).values);
    const Rect anchor = ColumnFrontFace(GetBarRectAt(rects, c, s, S), depth);
    ChartDrawDataLabel(area, v < 0, sideways, draw, t, ascent, lineHeight, fill, anchor, out,
                       chart);
    ChartDisposeHandle(&t);
    return true;
  };
  if (mode == kBarLabelsMarkSeries) {
    // A series number outside the chart marks nothing.
    if (wanted >= 1 && wanted <= S) {
      SInt16 ascent = 0;
      SInt16 lineHeight = 0;
      (void)ChartApplyValueLabelStyle(area, wanted, &ascent, &lineHeight, chart);
      for (SInt16 c = 1; c <= C; ++c) {
        Rect out;
        if (label(c, wanted, false, nullptr, ascent, lineHeight, &out)) DrawRectHandles(area, out);
      }
    }
  } else {
    bool done = false;
    for (SInt16 c = 1; c <= C && !done; ++c)
      for (SInt16 s = 1; s <= S && !done; ++s) {
        SInt16 ascent = 0;
        SInt16 lineHeight = 0;
        const ChartFill fill = ChartApplyValueLabelStyle(area, s, &ascent, &lineHeight, chart);
        Rect out;
        if (!label(c, s, mode == kBarLabelsDraw, &fill, ascent, lineHeight, &out)) continue;
        if (mode == kBarLabelsHitTest && PtInRect(where, &out)) {
          if (series) *series = s;
          // Ends both loops: the first label found in category order is the answer.
          done = true;
        } else if (mode == kBarLabelsMeasure && bounds && !EmptyRect(&out)) {
          // The first rectangle is copied, because `bounds` starts as a zero rectangle and uniting
          // with that could pull the origin into the measure.
          if (any)
            UnionRect(bounds, &out, bounds);
          else
            *bounds = out;
          any = true;
        }
      }
  }
  ChartHUnlock(rects);
  ChartRestoreTextState(text);
  // The label styles may have changed the text state and the colour, so both go back to what the
  // caller had.
  ChartForeColorRGB(color);
}

void DescribeBarPoint(ChartArea* area, ChartPointQuery* query, ChartRecordHandle chart) {
  if (query == nullptr) return;
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeBlack();
  const Point depth = ColumnDepth(chart);
  // The query's own point is rewritten to match the back rectangles and stays so when this
  // returns; a caller that needs the original must keep it.
  query->where.h = SInt16(query->where.h - depth.h);
  query->where.v = SInt16(query->where.v - depth.v);
  // Zero in both means no bar. They are cleared first, so a miss does not leave the answer of an
  // earlier query.
  query->category = 0;
  query->series = 0;
  ChartBarHit hit;
  if (FindBarAtPoint(area, query->where, GetChartSeries(chart), GetChartBarRects(chart), &hit)) {
    query->category = hit.category;
    query->series = hit.series;
    // The mark goes on the front face, the one the user sees, although the hit was found on the
    // back rectangle. A miss leaves the mark unchanged.
    query->mark = ColumnFrontFace(hit.rect, depth);
  }
  ChartRestorePenState(area, pen);
  if (query->category != 0 && query->series != 0) BuildDataLabelText(area, chart, query);
}

// ---------------------------------------------------------------------------
// The handler.

namespace {

// Sets up a new record, either with defaults sized to its data or with the options of a saved
// block when the argument carries one. It lays nothing out.
OSErr ColumnChartInit(ChartArea* area, ChartMessageArg argument, ChartRecordHandle chart) {
  // Done before the lock: the record is given the column chart's size here, and a locked handle
  // may be unable to grow.
  OSErr err = InitChart2D(area, chart, cb::kRecordSize);
  if (err != noErr) return err;
  ChartHLock(AsHandle(chart));
  Handle saved = reinterpret_cast<Handle>(argument);
  if (saved != nullptr) {
    // An emptied handle counts as a block of length 0, and the options then keep their defaults.
    const Size length = *saved ? GetHandleSize(saved) : 0;
    err = ColumnChartReadSavedOptions(area, reinterpret_cast<const UInt8*>(*saved), length, chart);
  } else {
    err = ColumnChartDefaults(area, chart);
  }
  ChartHUnlock(AsHandle(chart));
  return err;
}

// A new handle of `size` bytes for the caller of messages 8 and 27.
OSErr ColumnChartMessage(ChartArea* area, SInt32 message, ChartMessageArg argument,
                         ChartMessageResult* result, ChartRecordHandle chart) {
  switch (message) {
    case kChartMsgDispose: DisposeColumnBarRects(chart); return noErr;
    case kChartMsgPrepareType:
      ChartCheckLabelOptions(chart);
      ChartCheckTipOptions(chart);
      return noErr;
    case kChartMsgCopy: {
      ChartRecordHandle source = reinterpret_cast<ChartRecordHandle>(argument);
      if (source == nullptr) return paramErr;
      SetColumnChartOptionsFields(chart, GetColumnChartOptions(source));
      Handle rects = GetChartBarRects(source);
      OSErr err = noErr;
      if (rects != nullptr) {
        // ChartHandToHand replaces the source's handle in `rects` with a duplicate. Two charts
        // sharing one table would both dispose of it, so after a failure the copy gets no table at
        // all.
        err = ChartHandToHand(&rects);
        if (err != noErr) rects = nullptr;
      }
      ChartSetHandleField(chart, cb::kBarRects, rects);
      return err;
    }
    case kChartMsgDraw: ColumnChartDraw(area, chart); return noErr;
    case kChartMsgOffset: {
      // Two signed 16-bit offsets packed in one argument, the high half passed first: 0x000AFFFB
      // gives 10 and -5.
      const UInt32 packed = UInt32(argument);
      OffsetBarRects(GetChartBarRects(chart), SInt16(UInt16(packed >> 16)),
                     SInt16(UInt16(packed & 0xFFFF)));
      return noErr;
    }
    case kChartMsgDrawSelection: {
      const SInt32 selection = GetChartSelectionId(chart);
      const SInt16 kind = ChartElementKindOf(selection);
      // For value labels this is the series number handed to BarValueLabels; for a series it picks
      // one rectangle out of each category. Other kinds of selection are marked by the shared
      // code.
      SInt16 n = ChartElementIndexOf(selection);
      if (kind == kChartElementValueLabels) {
        Rect none;
        BarValueLabels(area, kBarLabelsMarkSeries, &none, Point{0, 0}, &n, chart);
      } else if (kind == kChartElementSeries) {
        Handle rects = GetChartBarRects(chart);
        const SInt16 S = ColumnSeriesCount(chart);
        const SInt16 C = ColumnFirstSeriesValues(GetChartSeries(chart));
        if (n >= 1 && n <= S)
          for (SInt16 c = 1; c <= C; ++c) {
            const SInt32 entry = (SInt32(c) - 1) * S + (n - 1);
            if (entry >= BarRectCount(rects)) break;
            DrawRectHandles(area, ColumnFrontFace(GetBarRect(rects, entry), ColumnDepth(chart)));
          }
      } else {
        DrawSelectionMarks(area, ColumnHorizontal(chart) ? 1 : 0, chart);
      }
      return noErr;
    }
    case kChartMsgGetOptions: {
      const ColumnChartOptions o = GetColumnChartOptions(chart);
      // The same order ColumnChartSetOptions reads, count first, so a block obtained here can be
      // sent back unchanged.
      const SInt16 block[5] = {kColumnOptionsBlockCount, o.horizontal, o.stacking, o.overlap,
                               o.gap};
      return Chart2DNewResultHandle(kColumnOptionsBlockSize, block, result);
    }
    case kChartMsgSaveOptions: {
      // The tail as held: its first four bytes are the barRects place,
      // which the record's bytes keep at 0.
      UInt8 tail[cb::kTailSize];
      // Copied as raw bytes, so the overlap and gap leave in the record's big-endian order, which
      // is how ColumnChartReadSavedOptions takes them when the document is not swapped.
      std::memcpy(tail, reinterpret_cast<const UInt8*>(*chart) + cb::kBarRects, cb::kTailSize);
      return Chart2DNewResultHandle(kColumnSavedOptionsSize, tail, result);
    }
    case kChartMsgSetOptions:
      ColumnChartSetOptions(area, reinterpret_cast<Handle>(argument), chart);
      ColumnChartFit(area, chart);
      return noErr;
    case kChartMsgOptionsDialog: {
      const UInt8 changed = ColumnChartOptionsDialog(area, argument, chart);
      if (changed) ColumnChartFit(area, chart);
      if (result) *result = changed;
      return noErr;
    }
    case kChartMsgBoundsChanged: ColumnChartFit(area, chart); return noErr;
    case kChartMsgLayout:
      // Range, layout, fit, in that order: the layout uses the range, and the fit starts from a
      // finished layout.
      ColumnComputeRange(area, chart);
      ColumnChartLayout(area, chart);
      ColumnChartFit(area, chart);
      return noErr;
    case kChartMsgSetData: {
      const OSErr err = Chart2DReplaceDataFromMessage(area, 1, argument, chart);
      // When the new data is refused, the chart is not laid out again.
      if (err != noErr) return err;
      ColumnComputeRange(area, chart);
      ColumnChartLayout(area, chart);
      ColumnChartFit(area, chart);
      return noErr;
    }
    case kChartMsgLayoutParts:
      // The axes and bars are kept here; they are made anew only if the fit changes the plot.
      ColumnChartLayoutParts(area, chart);
      ColumnChartFit(area, chart);
      return noErr;
    case kChartMsgGetOrientation:
      if (result) *result = ChartGetByte(chart, cb::kHorizontal);
      return noErr;
    case kChartMsgHitTest:
      if (result) *result = BarChartHitTest(area, ChartUnpackPoint(argument), chart);
      return noErr;
    case kChartMsgGetDepth: return Chart2DGetDepthFromMessage(area, argument, chart);
    case kChartMsgSetDepth: {
      // The depth moves the front faces and with them the labels, so a stored change is followed
      // by a full layout and fit.
      if (const OSErr err = Chart2DSetDepthFromMessage(area, argument, chart)) return err;
      ColumnChartLayout(area, chart);
      ColumnChartFit(area, chart);
      return noErr;
    }
    case kChartMsgDescribePoint:
      DescribeBarPoint(area, reinterpret_cast<ChartPointQuery*>(argument), chart);
      return noErr;
    case kChartMsgGetPictureItem:
    case kChartMsgSetPictureItem:
    case kChartMsgUnused34: return kChartErrNotHandled;
    default: break;
  }
  // The element messages every 2D type answers alike.
  ChartElementFollowUp followUp = kChartFollowNothing;
  const OSErr err = Chart2DElementMessage(area, message, argument, result, chart, &followUp);
  // Either follow-up needs the layout; the fit comes on top for the one that asks for it.
  if (followUp != kChartFollowNothing) ColumnChartLayout(area, chart);
  if (followUp == kChartFollowLayoutAndFit) ColumnChartFit(area, chart);
  return err;
}

}  // namespace

OSErr ColumnChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                         ChartMessageResult* result, ChartRecordHandle chart) {
  // Covers both a missing record and a handle whose block is gone, before anything reads through
  // it.
  if (chart == nullptr || *chart == nullptr) return paramErr;
  // Goes past the lock below, because Init must be able to resize the record and locks it itself
  // afterwards.
  if (message == kChartMsgInit) return ColumnChartInit(area, argument, chart);
  // Held for the whole message, so the record does not move while code reads through *chart, as
  // saving the options does.
  ChartHLock(AsHandle(chart));
  const OSErr err = ColumnChartMessage(area, message, argument, result, chart);
  ChartHUnlock(AsHandle(chart));
  return err;
}
