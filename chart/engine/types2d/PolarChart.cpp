/*
 * Draws, lays out and hit-tests a chart whose series pairs are points at a distance and compass
 * direction. PolarChartHandler locks the record and passes messages to PolarChartMessage; those
 * with no case there go to the shared 2D element code. Data changes run in a fixed order:
 * PolarDataRange stores the extremes, LayoutPolarChart fits the scale and label rectangles to a
 * square plot, and FitPolarChart may lay out once more. Drawing, selection and hit testing share
 * PolarPoints and PolarAngleLabels, switched by mode, so they agree on positions. They rely on the
 * plot rectangle and scale of the last layout.
 */
#include "chart/engine/types2d/PolarChart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartNumbers.h"
#include "chart/base/ChartStrings.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types2d/Chart2DTypeFields.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace chart_polar {
namespace {

namespace cr = chartrec;
namespace cp = chartpolar;

// The number of degrees per radian the direction formula divides by, in
// 16.16 (57.2750; the drawn charts depend on this very value).
constexpr Fixed kPolarDegreesPerRadian = 3753576;
// The smallest distance of two major rings the scale fitting keeps, as on
// every 2D value axis.
constexpr SInt16 kPolarMinMajorPixels = 16;
// The circles are 10 pixels across.
constexpr SInt16 kPolarDotRadius = 5;
// The command mask's bits the polar chart has no use for.
constexpr UInt32 kPolarCommandMask = 0xFF19FFFFu;
// A scale walk never runs longer than this (a step too small for its
// range draws no more rings than pixels).
constexpr SInt32 kPolarWalkLimit = 4096;

// Block 0 holds the angle labels written around the circle, block 1 the radius labels along the
// horizontal radius.
Size AxisLabelsAt(SInt16 k) { return cr::kAxisLabels2D + Size(k) * cr::kAxisTextBlockSize; }
// The value axis's grids: minor, then major.
Size ValueGridAt(SInt16 which) {
  // Two grid styles of the other axis come first, so the value axis's minor grid is entry 2 and
  // its major grid entry 3.
  return cr::kGrids2D + 2 * cr::kGridStyleSize + Size(which) * cr::kGridStyleSize;
}

// Series numbers start at 1. A number outside the table gives null instead of reading past its
// entries.
ChartValueTableHandle PolarSeriesValues(ChartRecordHandle chart, SInt16 s) {
  ChartLabelTableHandle series = GetChartSeries(chart);
  if (s < 1 || s > ChartLabelTableCount(series)) return nullptr;
  return GetSeriesEntry(series, s).values;
}

// Puts the line width and pen back to 1 after styled lines, but only while a picture is being
// recorded; on screen the callers' own pen handling is enough.
void PolarLineWidthComment(ChartArea* area) {
  if (area == nullptr || !area->recordingPicture) return;
  ChartPicLineWidth(area, 1, 1);
  ChartPenSize(area, 1, 1);
}

// What a label routine must remember: the port's colour from before the text style was applied, to
// be put back at its end, and the font's metrics for placing the text.
struct PolarLabelPen {
  RGBColor fore{0, 0, 0};
  SInt16 ascent = 0;
  SInt16 descent = 0;
};
// The colour is read before the style can change it, and the metrics after, since they must
// describe the style's font. Callers restore the colour themselves; the font stays changed until a
// saved text state is put back.
PolarLabelPen ApplyPolarLabelPen(ChartArea* area, const ChartLabelStyle& style) {
  PolarLabelPen pen;
  GetForeColor(&pen.fore);
  ChartApplyTextStyle(area, style.textStyle);
  FontInfo info{};
  GetFontInfo(&info);
  pen.ascent = info.ascent;
  pen.descent = info.descent;
  return pen;
}

// Whole pixels to 16.16. The shift is done unsigned so that a negative coordinate, such as a label
// left of the plot, keeps its bit pattern without shifting a negative number.
Fixed PolarCentre(SInt32 pixel) { return Fixed(UInt32(pixel) << 16); }

// Rectangles that merely share an edge do not count, because SectRect reports no intersection for
// an empty overlap.
bool RectsMeet(const Rect& a, const Rect& b) {
  Rect both;
  return SectRect(&a, &b, &both) != 0;
}

// The first non-empty rectangle is copied, not united: the accumulator starts as 0,0,0,0, and
// uniting with that could stretch the result to the origin. Empty rectangles are skipped for the
// same reason.
void UniteInto(Rect* into, const Rect& r) {
  if (EmptyRect(&r)) return;
  if (EmptyRect(into))
    *into = r;
  else
    UnionRect(into, &r, into);
}

// The measuring routine ComputeAxisScale calls at each trial scale.
void PolarMeasureRadiusLabels(ChartArea* area, SInt16, UInt8* overlap, Rect* outRect,
                              ChartRecordHandle chart) {
  // Passes draw as false, so a trial scale leaves nothing on the port.
  PolarRadiusLabels(area, false, overlap, outRect, chart);
}

// Lays out again at the current plot size, for changes that affect the scale or labels but not the
// size. The plot's origin returns to 0,0, as LayoutPolarChart sets it.
void PolarRelayout(ChartArea* area, ChartRecordHandle chart) {
  const Rect plot = GetChartPlotRect(chart);
  LayoutPolarChart(area, SInt16(plot.right - plot.left), SInt16(plot.bottom - plot.top), chart);
}

// Appends to a Pascal string, whose first byte is its length, and cuts off what would pass 255
// characters. With 250 characters present and 10 to add, 5 are copied and the length becomes 255.
void AppendText(StringPtr text, const void* bytes, SInt32 length) {
  const SInt32 room = 255 - text[0];
  const SInt32 n = std::clamp<SInt32>(length, 0, room);
  if (n <= 0) return;
  std::memcpy(text + 1 + text[0], bytes, size_t(n));
  text[0] = UInt8(text[0] + n);
}
void AppendCString(StringPtr text, const char* s) { AppendText(text, s, SInt32(std::strlen(s))); }
// Appends the handle's text and then disposes of the handle, so the caller must own it. Do not
// pass a handle that still belongs to the chart record.
void AppendHandle(StringPtr text, Handle* h) {
  if (*h == nullptr) return;
  Str255 part = {0};
  ChartHandleToPString(*h, part);
  AppendText(text, part + 1, part[0]);
  ChartDisposeHandle(h);
}

}  // namespace
}  // namespace chart_polar

using namespace chart_polar;

// ---------------------------------------------------------------------------
// Options and geometry.

PolarChartOptions GetPolarChartOptions(ChartRecordHandle chart) {
  return PolarChartOptions{ChartGet16(chart, cp::kPolarOption)};
}

void SetPolarChartOptions(ChartRecordHandle chart, const PolarChartOptions& options) {
  ChartSet16(chart, cp::kPolarOption, options.polarOption);
}

SInt16 PolarPairCount(ChartRecordHandle chart) {
  // The count is raised to 0 first because shifting -1 right would still give -1. Five series give
  // 2 pairs.
  return SInt16(std::max<SInt16>(0, ChartLabelTableCount(GetChartSeries(chart))) >> 1);
}

// Works on the last pixel inside the plot, since a rectangle's right and bottom edges lie outside
// it. A plot of 0 to 200 gives centre 99 and radius 99.
PolarGeometry PolarGeometryOf(ChartRecordHandle chart) {
  const Rect p = GetChartPlotRect(chart);
  PolarGeometry g;
  g.ch = SInt16((SInt32(p.left) + p.right - 1) >> 1);
  g.cv = SInt16((SInt32(p.top) + p.bottom - 1) >> 1);
  g.radius = SInt16(((SInt32(p.right) - 1) - p.left) >> 1);
  return g;
}

// The direction must lie above -360 and below 360, as PolarPoints folds it. Then 450 minus it is
// positive and the remainder falls in 0 to 359, which fits 16.16. Direction 90 gives angle 0, to
// the right; direction -90 gives 540, so 180, to the left.
Point PolarPointAt(const PolarGeometry& g, SInt32 direction, Fixed distance) {
  // A compass bearing becomes the mathematical angle; the remainder keeps
  // the sign of a negative bearing, which the 450 folds back.
  const SInt32 angle = (450 - direction) % 360;
  // Degrees in 16.16 divided by degrees per radian in 16.16 give radians in 16.16, the form
  // FracCos and FracSin take.
  const Fixed radians = FixDiv(Fixed(UInt32(angle) << 16), kPolarDegreesPerRadian);
  // The cosine is a 2.30 fraction, and FracMul of a 16.16 distance with it gives 16.16 pixels
  // again.
  const Fixed dx = FracMul(distance, FracCos(radians));
  const Fixed dy = FracMul(distance, FracSin(radians));
  Point p;
  p.h = SInt16(g.ch + ChartFixedToLong(dx));
  // The sine is subtracted because v grows downwards on the screen.
  p.v = SInt16(g.cv - ChartFixedToLong(dy));
  return p;
}

// ---------------------------------------------------------------------------
// Defaults, legend texts and the data range.

OSErr BuildPolarLegendTexts(ChartArea* area, ChartValueTableHandle seriesTitles,
                            Handle legendEntries) {
  // The entry table is resized first, and the loop then runs over the count it really has.
  if (legendEntries == nullptr) return paramErr;
  const SInt32 pairs = std::max<SInt32>(0, ChartValueTableCount(seriesTitles)) >> 1;
  const OSErr err =
      ResizeLegendEntries(area, SInt16(std::min<SInt32>(pairs, 32767)), legendEntries);
  if (err != noErr) return err;
  const SInt16 count = ChartAttributeCount(legendEntries);
  for (SInt16 k = 1; k <= count; ++k) {
    ChartLegendEntry entry = GetLegendEntry(legendEntries, k);
    // Must come before the old text is disposed of, or a text the user typed would be lost.
    if (entry.customText) continue;
    ChartDisposeHandle(&entry.text);
    Handle t1 = nullptr;
    Handle t2 = nullptr;
    // Entry 1 takes titles 1 and 2, entry 3 takes titles 5 and 6. A title that fails to format is
    // treated as missing, so one bad title does not stop the build.
    const SInt32 first = 2 * SInt32(k) - 1;
    if (ChartHostFormatValue(ChartTableEntryValue(area, first, seriesTitles), 0, 0, nullptr, &t1) !=
        noErr)
      t1 = nullptr;
    if (ChartHostFormatValue(ChartTableEntryValue(area, first + 1, seriesTitles), 0, 0, nullptr,
                             &t2) != noErr)
      t2 = nullptr;
    Handle text = nullptr;
    // An empty but present second title still takes this branch and leaves a trailing hyphen.
    // "Speed" and "Bearing" give 5 + 1 + 7 = 13 bytes.
    if (t1 != nullptr && t2 != nullptr && GetHandleSize(t1) > 0) {
      const Size n1 = GetHandleSize(t1);
      const Size n2 = GetHandleSize(t2);
      text = NewHandle(n1 + 1 + n2);
      // The two titles are dereferenced only after NewHandle, since an allocation may move
      // relocatable blocks. If it fails the entry is left without text, and both titles are still
      // disposed of.
      if (text != nullptr) {
        std::memcpy(*text, *t1, size_t(n1));
        (*text)[n1] = '-';
        std::memcpy(*text + n1 + 1, *t2, size_t(n2));
      }
      ChartDisposeHandle(&t1);
      ChartDisposeHandle(&t2);
    } else if (t1 == nullptr || GetHandleSize(t1) == 0) {
      // Disposes of an empty first title and hands the second, which may be null, over to the
      // entry without copying.
      ChartDisposeHandle(&t1);
      text = t2;
    } else {
      // Here the second title is null and the first has text, so its handle passes straight to the
      // entry and must not be disposed of.
      text = t1;
    }
    entry.text = text;
    // GetLegendEntry gave a copy, so the new text handle reaches the table only through this
    // write.
    SetLegendEntry(legendEntries, k, entry);
  }
  return noErr;
}

void PolarDataRange(ChartArea* area, ChartRecordHandle chart) {
  // Values are read with the scale's kind, as PolarPoints reads them, so the range and the plotted
  // radii are in the same units.
  const SInt16 kind = ChartGetByte(chart, cr::kValueScaleKind);
  // The radius series of the pairs: an odd last series is no pair's and
  // leaves the scale alone.
  const SInt16 lastRadius = SInt16(2 * PolarPairCount(chart) - 1);
  // Marks that a first finite value was seen. Without it the initial zeros would take part, and
  // data from 5 to 9 would get a minimum of 0. With no finite value both extremes are stored as 0.
  bool any = false;
  double lo = 0;
  double hi = 0;
  for (SInt16 s = 1; s <= lastRadius; s = SInt16(s + 2)) {
    ChartValueTableHandle values = PolarSeriesValues(chart, s);
    const SInt32 n = ChartValueTableCount(values);
    for (SInt32 i = 1; i <= n; ++i) {
      const double v = ChartValueAsNumber(area, kind, i, values);
      if (!std::isfinite(v)) continue;
      if (!any || v < lo) lo = v;
      if (!any || v > hi) hi = v;
      any = true;
    }
  }
  ChartSetReal(chart, cr::kDataMin, lo);
  ChartSetReal(chart, cr::kDataMax, hi);
}

OSErr InitPolarChartDefaults(ChartArea* area, ChartRecordHandle chart) {
  // Both refusals come before the record is changed, so an unsuitable chart keeps its tables as
  // they were.
  if (ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleDate) return kChartErrUnsuitableValues;
  const SInt16 pairs = PolarPairCount(chart);
  if (pairs == 0) return kChartErrTooFewSeries;
  OSErr err = ResizeFillTable(area, true, pairs, GetChartSeriesFills(chart));
  if (err == noErr) err = ResizeLineTable(area, pairs, GetChartSeriesLines(chart));
  if (err == noErr)
    err = BuildPolarLegendTexts(area, GetChartSeriesTitles(chart), GetChartLegendEntries(chart));
  if (err != noErr) return err;
  // Needs both tables finished: the fills resized to one per pair, and the legend entries built by
  // the step before.
  SetLegendFills(area, GetChartSeriesFills(chart), GetChartLegendEntries(chart));
  // Bit 2 of the label options puts the pair's name into the point description. With a single pair
  // the name tells nothing apart, so it is cleared: 7 becomes 5.
  if (pairs < 2) {
    const Size show = cr::kLabelOptions + cr::kLabelShow;
    ChartSetByte(chart, show, UInt8(ChartGetByte(chart, show) & ~2u));
  }
  // Both axes' major grids shown; the polar chart draws the value axis's.
  ChartSetByte(chart, cr::kGrids2D + cr::kGridStyleSize, 1);
  ChartSetByte(chart, ValueGridAt(1), 1);
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  PolarDataRange(area, chart);
  return noErr;
}

// ---------------------------------------------------------------------------
// Layout.

void LayoutPolarChart(ChartArea* area, SInt16 width, SInt16 height, ChartRecordHandle chart) {
  // Measuring labels changes the port's font, so the text state is kept for the whole layout.
  ChartTextState text;
  ChartSaveTextState(&text);
  // The shorter side decides, so the circle stays round, and a negative size becomes 0. A plot of
  // 300 by 200 turns into 200 by 200.
  const SInt16 d = std::max<SInt16>(0, std::min(width, height));
  ChartSetRect(chart, cr::kPlotRect, Rect{0, 0, d, d});
  const Rect none = {0, 0, 0, 0};
  // Old rectangles are cleared before anything is measured, because both label routines read their
  // stored block rectangle and pass it on to the text drawing.
  for (SInt16 k = 0; k < 2; ++k) {
    ChartSetRect(chart, cr::kAxes2D + Size(k) * cr::kAxisSize + cr::kAxisHitRect, none);
    ChartSetRect(chart, AxisLabelsAt(k) + cr::kTextBlockRect, none);
    ChartSetRect(chart, cr::kAxisTitles2D + Size(k) * cr::kAxisTitleSize + cr::kTextBlockRect,
                 none);
  }
  Rect radiusLabels = none;
  // The scale comes first among the measurements, since the radius labels depend on its step. The
  // axis is half the side long: 200 pixels give 100.
  ComputeAxisScale(area, &PolarMeasureRadiusLabels, &radiusLabels, SInt16(d >> 1),
                   kPolarMinMajorPixels, chart, nullptr);
  ChartSetRect(chart, AxisLabelsAt(1) + cr::kTextBlockRect, radiusLabels);
  Rect angleLabels = none;
  UInt8 hit = 0;
  PolarAngleLabels(area, kPolarLabelsMeasure, &angleLabels, Point{0, 0}, &hit, chart);
  ChartSetRect(chart, AxisLabelsAt(0) + cr::kTextBlockRect, angleLabels);
  // The total can be taken only once both label rectangles are stored. The legend is then placed
  // against it, and the total is written back afterwards because the layout receives it by
  // address.
  Rect total;
  ChartPartsRect(area, 255, &total, chart);
  ChartLayoutLegend(area, &total, chart);
  ChartSetRect(chart, cr::kTotalRect, total);
  ChartRestoreTextState(text);
  ChartSetByte(chart, cr::kChartChanged, 1);
}

// Lays out again only when the fit asks for another plot size. Callers that changed data or
// options must call PolarRelayout first, as a plot that already fits gets no new layout here.
void FitPolarChart(ChartArea* area, ChartRecordHandle chart) {
  SInt16 width = 0;
  SInt16 height = 0;
  if (FitPlotToBounds(area, 0, &width, &height, chart))
    LayoutPolarChart(area, width, height, chart);
}

// ---------------------------------------------------------------------------
// Drawing.

void DrawPolarRings(ChartArea* area, SInt16* secondLargest, SInt16* largest, SInt16 grid,
                    ChartRecordHandle chart) {
  *secondLargest = 0;
  *largest = 0;
  if (grid != 0 && grid != 1) return;
  // The grid's first byte is its shown flag, and its line style starts 2 bytes in. A hidden grid
  // returns before the outer circle is drawn and leaves both radii at 0.
  const Size at = ValueGridAt(grid);
  const ChartLine line = ChartGetLineAt(chart, at + 2);
  if (ChartGetByte(chart, at) == 0 || line.fill.kind == kChartFillNone) return;
  ChartSavedPen saved;
  ChartSavePenState(area, &saved);
  SInt16 w = 1;
  ChartApplyLineStyle(area, &w, line);
  ChartPenSize(area, 1, w);
  const Rect p = GetChartPlotRect(chart);
  // Ends one pixel inside the plot, to match the centre and radius of PolarGeometryOf.
  const Rect outer = {p.top, p.left, SInt16(p.bottom - 1), SInt16(p.right - 1)};
  FrameArc(&outer, 0, 360);
  const PolarGeometry g = PolarGeometryOf(chart);
  const SInt32 half = SInt32(p.right) - 1 - g.ch;
  const double scaleMin = ChartGetReal(chart, cr::kScaleMin);
  const double scaleMax = ChartGetReal(chart, cr::kScaleMax);
  const double step = ChartGetReal(chart, grid == 0 ? cr::kMinorStep : cr::kMajorStep);
  const double toPixels = ChartGetReal(chart, cr::kUnitsToPixels);
  // A zero, negative or non-finite step would never reach the maximum, so the walk is skipped and
  // just the outer circle remains.
  if (step > 0 && std::isfinite(step) && std::isfinite(scaleMin) && std::isfinite(scaleMax)) {
    SInt32 walked = 0;
    for (double x = scaleMin; x < scaleMax && walked < kPolarWalkLimit; x += step, ++walked) {
      const double pixels = (x - scaleMin) * toPixels;
      // Drops the ring at the centre and those at or beyond the rim, where the outer circle
      // already is. Written as a negated test so that a NaN is dropped too.
      if (!(pixels > 0 && pixels < half)) continue;
      const SInt16 b = SInt16(pixels);
      // A radius under one pixel, such as 0.4, truncates to 0 and has no ring.
      if (b <= 0) continue;
      // Radii grow along the walk, so the last two drawn are the largest two. A scale of 0 to 10
      // in steps of 2 at 10 pixels a unit gives 20, 40, 60 and 80, which leaves 60 and 80.
      const Rect ring = {SInt16(g.cv - b), SInt16(g.ch - b), SInt16(g.cv + b), SInt16(g.ch + b)};
      FrameArc(&ring, 0, 360);
      *secondLargest = *largest;
      *largest = b;
    }
  }
  PolarLineWidthComment(area);
  ChartRestorePenState(area, saved);
}

// Draws with the pen as it stands, so the caller must have set it. In each 30-degree sector k 0 is
// the spoke and k 1 and 2 are the ticks. With inner radii 60 and 80 and a rim of 99, spokes run
// from 60 to 99 and ticks from 80 to 99.
void DrawPolarSpokes(ChartArea*, SInt16 majorInner, SInt16 minorInner, ChartRecordHandle chart) {
  const PolarGeometry g = PolarGeometryOf(chart);
  const Fixed rim = PolarCentre(g.radius);
  for (SInt32 a = 0; a < 360; a += 30) {
    const Fixed inner[3] = {PolarCentre(majorInner), PolarCentre(minorInner),
                            PolarCentre(minorInner)};
    for (SInt32 k = 0; k < 3; ++k) {
      const Point from = PolarPointAt(g, a + 10 * k, inner[k]);
      const Point to = PolarPointAt(g, a + 10 * k, rim);
      MoveTo(from.h, from.v);
      LineTo(to.h, to.v);
    }
  }
}

// Computes each circle's place once for drawing, handles and hit testing, so what is seen is what
// is hit. Just the handles mode reads *pair; the others go through the pairs from 1 up.
SInt16 PolarPoints(ChartArea* area, SInt16 mode, Point where, SInt16* pair, PolarHit* hit,
                   ChartRecordHandle chart) {
  const SInt16 pairs = PolarPairCount(chart);
  SInt16 first = 1;
  SInt16 last = pairs;
  if (mode == kPolarPointsHandles) {
    // An index beyond the present pairs draws nothing, which covers a selection left over from
    // data with more series.
    if (pair == nullptr || *pair < 1 || *pair > pairs) return 0;
    first = last = *pair;
  }
  const PolarGeometry g = PolarGeometryOf(chart);
  const SInt16 kind = ChartGetByte(chart, cr::kValueScaleKind);
  const double scaleMin = ChartGetReal(chart, cr::kScaleMin);
  const double toPixels = ChartGetReal(chart, cr::kUnitsToPixels);
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);
  for (SInt16 k = first; k <= last; ++k) {
    ChartValueTableHandle radii = PolarSeriesValues(chart, SInt16(2 * k - 1));
    ChartValueTableHandle angles = PolarSeriesValues(chart, SInt16(2 * k));
    // A category needs both a radius and an angle, so the shorter of the two series sets the
    // count.
    const SInt32 n = std::min(ChartValueTableCount(radii), ChartValueTableCount(angles));
    // A table shorter than the number of pairs gives a default style instead of a read past its
    // end.
    const ChartFill fill = k <= ChartAttributeCount(fills) ? GetFillEntry(fills, k) : ChartFill{};
    const ChartLine line = k <= ChartAttributeCount(lines) ? GetLineEntry(lines, k) : ChartLine{};
    // Runs from the last category to the first, so where circles of a pair overlap the
    // lower-numbered one is painted on top.
    for (SInt32 c = n; c >= 1; --c) {
      const double above = ChartValueAsNumber(area, kind, c, radii) - scaleMin;
      // A radius at or below the scale's minimum lands on the centre. So does a NaN, because it
      // fails the comparison.
      const Fixed u = above > 0 ? X2Fix(above * toPixels) : 0;
      const double angle = ChartValueAsNumber(area, kind, c, angles);
      // Brings the angle between -360 and 360 before the conversion to an integer, and keeps its
      // sign: 725.5 becomes 5 and -90.5 becomes -90. An angle that is not finite counts as 0.
      const double folded = std::isfinite(angle) ? std::trunc(std::fmod(angle, 360.0)) : 0;
      const Point at = PolarPointAt(g, SInt32(folded), u);
      const Rect dot = {SInt16(at.v - kPolarDotRadius), SInt16(at.h - kPolarDotRadius),
                        SInt16(at.v + kPolarDotRadius), SInt16(at.h + kPolarDotRadius)};
      if (mode == kPolarPointsDraw) {
        if (fill.kind != kChartFillNone) {
          Pattern pattern;
          ChartApplyFillStyle(area, fill, &pattern);
          FillArc(&dot, 0, 360, &pattern);
        }
        if (line.fill.kind != kChartFillNone) {
          ChartApplyLineStyle(area, nullptr, line);
          FrameArc(&dot, 0, 360);
          PolarLineWidthComment(area);
        }
      } else if (mode == kPolarPointsHandles) {
        // Handles go around the circle's rectangle, with the chart's own fill and line left out.
        DrawRectHandles(area, dot);
      } else if (mode == kPolarPointsHitTest && PtInRect(where, &dot)) {
        // The test is against the circle's bounding square. The first match ends the search, so
        // among overlapping circles the lowest pair wins, and within it the highest category.
        if (hit) *hit = PolarHit{SInt16(c), k};
        return k;
      }
    }
  }
  return 0;
}

void PolarAngleLabels(ChartArea* area, SInt16 mode, Rect* rect, Point where, UInt8* hit,
                      ChartRecordHandle chart) {
  // Cleared before the placement test, so that switched-off labels measure as empty rather than
  // leaving the caller's old value.
  if (mode == kPolarLabelsMeasure && rect) *rect = Rect{0, 0, 0, 0};
  const Size block = AxisLabelsAt(0);
  const ChartLabelStyle style = ChartGetLabelStyle(chart, block);
  if (style.placement == 0) return;
  const PolarLabelPen pen = ApplyPolarLabelPen(area, style);
  const Rect box = ChartGetRect(chart, block + cr::kTextBlockRect);
  const PolarGeometry g = PolarGeometryOf(chart);
  // Anchors lie one text height outside the rim: radius 99 with ascent 9 and descent 3 gives 111.
  const Fixed outside = PolarCentre(SInt32(g.radius) + pen.ascent + pen.descent);
  for (SInt32 a = 0; a < 360; a += 30) {
    const Point anchor = PolarPointAt(g, a, outside);
    ChartValue value;
    value.type = kChartValueInteger;
    value.integer = SInt16(a);
    Rect extent{0, 0, 0, 0};
    // Text appears only in draw mode. The other modes make the same call for the rectangle it
    // returns, so handles, hits and measurements match the drawn labels.
    ChartDrawValueText(area, mode == kPolarLabelsDraw, style, box, kChartNoMaxWidth,
                       PolarCentre(anchor.h), PolarCentre(anchor.v), pen.ascent,
                       SInt16(pen.ascent + pen.descent), value, &extent);
    if (EmptyRect(&extent)) continue;
    if (mode == kPolarLabelsHandles) {
      DrawRectHandles(area, extent);
    } else if (mode == kPolarLabelsHitTest && PtInRect(where, &extent)) {
      if (hit) *hit = 1;
      // Leaves the loop rather than the function, so the text colour is still put back below.
      break;
    } else if (mode == kPolarLabelsMeasure && rect) {
      UniteInto(rect, extent);
    }
  }
  RGBForeColor(&pen.fore);
}

// The bounds are only ever added to here, so the caller must pass an empty rectangle to start
// with.
void PolarRadiusLabels(ChartArea* area, bool draw, UInt8* overlap, Rect* bounds,
                       ChartRecordHandle chart) {
  const Size block = AxisLabelsAt(1);
  const ChartLabelStyle style = ChartGetLabelStyle(chart, block);
  if (style.placement == 0) return;
  const PolarLabelPen pen = ApplyPolarLabelPen(area, style);
  const Rect p = GetChartPlotRect(chart);
  const Rect box = ChartGetRect(chart, block + cr::kTextBlockRect);
  // The centre is taken without the one-pixel correction of PolarGeometryOf: a plot of 0 to 200
  // gives 100 here and 99 there.
  const SInt32 centreH = (SInt32(p.left) + p.right) >> 1;
  const SInt32 centreV = (SInt32(p.top) + p.bottom) >> 1;
  const SInt16 kind = ChartGetByte(chart, cr::kValueScaleKind);
  const double scaleMin = ChartGetReal(chart, cr::kScaleMin);
  const double scaleMax = ChartGetReal(chart, cr::kScaleMax);
  const double step = ChartGetReal(chart, cr::kMajorStep);
  const double toPixels = ChartGetReal(chart, cr::kUnitsToPixels);
  const bool automatic = ChartGetByte(chart, cr::kAutoMajorStep) != 0;
  if (step > 0 && std::isfinite(step) && std::isfinite(scaleMin) && std::isfinite(scaleMax)) {
    Rect previous{0, 0, 0, 0};
    SInt32 walked = 0;
    // Unlike the rings, the walk includes the maximum, so the centre and the rim can both have a
    // label.
    for (double x = scaleMin; x <= scaleMax && walked < kPolarWalkLimit; x += step, ++walked) {
      const double h = centreH + std::trunc((x - scaleMin) * toPixels);
      // A label anchored exactly on the plot's right edge is kept: centre 100 plus 100 pixels
      // gives 200, which is not beyond 200.
      if (h > p.right) continue;
      ChartValue value;
      value.type = kChartValueReal;
      // A logarithmic scale is stored as exponents, so position 2 is written as 100.
      value.real = kind == kChartScaleLog ? std::pow(10.0, x) : x;
      Rect extent{0, 0, 0, 0};
      ChartDrawValueText(area, draw, style, box, kChartNoMaxWidth, PolarCentre(SInt32(h)),
                         PolarCentre(centreV), pen.ascent, SInt16(pen.ascent + pen.descent), value,
                         &extent);
      if (bounds) UniteInto(bounds, extent);
      if (overlap && !EmptyRect(&extent) && !EmptyRect(&previous) && RectsMeet(extent, previous)) {
        *overlap = 1;
        // With an automatic step one overlap already answers the question for this trial. With a
        // fixed step the walk goes on, so that the bounds take in the remaining labels.
        if (automatic) break;
      }
      previous = extent;
    }
  }
  RGBForeColor(&pen.fore);
}

// Paints from back to front: rings, spokes, radius labels, circles, angle labels, legend. Clip,
// pen and text state are saved first, because the steps between change the port freely.
void DrawPolarChart(ChartArea* area, ChartRecordHandle chart) {
  RgnHandle savedClip = nullptr;
  ChartSaveClip(&savedClip);
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeBlack();
  ClipToRect(area, GetChartTotalRect(chart), savedClip);
  SInt16 second = 0;
  SInt16 largest = 0;
  DrawPolarRings(area, &second, &largest, 0, chart);
  // This call resets both radii, so those of the minor rings are discarded and the spokes start
  // from major rings. The order also puts major rings over minor ones.
  DrawPolarRings(area, &second, &largest, 1, chart);
  // Two major rings or more: spokes from the second largest, ticks from
  // the largest; one: spokes from the centre, ticks from it; none: both
  // from the centre.
  DrawPolarSpokes(area, second, largest, chart);
  PolarRadiusLabels(area, true, nullptr, nullptr, chart);
  SInt16 none = 0;
  PolarPoints(area, kPolarPointsDraw, Point{0, 0}, &none, nullptr, chart);
  Rect unused;
  UInt8 hit = 0;
  PolarAngleLabels(area, kPolarLabelsDraw, &unused, Point{0, 0}, &hit, chart);
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0) ChartDrawLegend(area, true, chart);
  ChartRestoreClip(&savedClip);
  ChartRestorePenState(area, pen);
  ChartRestoreTextState(text);
}

// ---------------------------------------------------------------------------
// Hit tests, selection and descriptions.

namespace chart_polar {
namespace {
// PolarPoints' hit test with a plain black pen, the port's put back.
SInt16 PolarFindPoint(ChartArea* area, Point where, PolarHit* hit, ChartRecordHandle chart) {
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeBlack();
  SInt16 none = 0;
  const SInt16 pair = PolarPoints(area, kPolarPointsHitTest, where, &none, hit, chart);
  ChartRestorePenState(area, pen);
  return pair;
}
}  // namespace
}  // namespace chart_polar

SInt32 HitTestPolarChart(ChartArea* area, Point where, ChartRecordHandle chart) {
  // Tests the legend first, as it is drawn last and may lie over the chart, then the circles,
  // which are painted over the radius labels.
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0 &&
      ChartPointInLegend(area, where, chart))
    return ChartElementId(kChartElementLegend, 0);
  PolarHit hit;
  if (const SInt16 pair = PolarFindPoint(area, where, &hit, chart); pair != 0)
    return ChartElementId(kChartElementSeries, pair);
  // Uses the rectangle stored by the last layout, so a click in a gap between two radius labels
  // also selects them.
  const Rect radiusLabels = ChartGetRect(chart, AxisLabelsAt(1) + cr::kTextBlockRect);
  if (PtInRect(where, &radiusLabels)) return ChartElementId(kChartElementAxisLabels, 1);
  UInt8 onLabel = 0;
  Rect unused;
  // The angle labels are tested one by one, since their common rectangle surrounds the circle and
  // would catch clicks all over the plot.
  PolarAngleLabels(area, kPolarLabelsHitTest, &unused, where, &onLabel, chart);
  if (onLabel) return ChartElementId(kChartElementAxisLabels, 0);
  return 0;
}

void DrawPolarSelection(ChartArea* area, ChartRecordHandle chart) {
  const SInt32 selection = GetChartSelectionId(chart);
  const SInt16 kind = ChartElementKindOf(selection);
  SInt16 index = ChartElementIndexOf(selection);
  if (kind == kChartElementLegend) {
    ChartLegendHandles(area, chart);
  } else if (kind == kChartElementAxisLabels && index == 1) {
    DrawRectHandles(area, ChartGetRect(chart, AxisLabelsAt(1) + cr::kTextBlockRect));
  } else if (kind == kChartElementAxisLabels) {
    // Draws handles around each of the angle labels rather than one frame, for the same reason the
    // hit test goes through them singly.
    Rect unused;
    UInt8 hit = 0;
    PolarAngleLabels(area, kPolarLabelsHandles, &unused, Point{0, 0}, &hit, chart);
  } else if (kind == kChartElementSeries) {
    // The index is passed by address because PolarPoints takes the pair that way; it checks the
    // range itself.
    PolarPoints(area, kPolarPointsHandles, Point{0, 0}, &index, nullptr, chart);
  }
}

void DescribePolarPoint(ChartArea* area, ChartRecordHandle chart, ChartPointQuery* query) {
  if (query == nullptr) return;
  PolarHit hit;
  (void)PolarFindPoint(area, query->where, &hit, chart);
  // Without a hit both numbers are set to 0 and the label is left untouched, so callers should
  // look at the category before the text.
  query->category = hit.category;
  query->series = hit.pair;
  const SInt16 n = hit.category;
  const SInt16 k = hit.pair;
  if (n == 0) return;
  StringPtr text = query->label;
  text[0] = 0;
  // Bit 1 asks for the category, bit 2 for the pair's name and bit 4 for the two values. With 7
  // the text reads like "May * Speed-Bearing : 12 / 90", with 4 just "12 / 90".
  const UInt8 show = ChartGetByte(chart, cr::kLabelOptions + cr::kLabelShow);
  if (show & 1) {
    Handle h = ChartFormatValueText(area, ChartDisplayFormat{},
                                    ChartTableEntryValue(area, n, GetChartCategories(chart)));
    AppendHandle(text, &h);
  }
  if ((show & 2) && k > 0) {
    // The legend entry keeps its text handle, so the name is copied into a local string here
    // instead of going through AppendHandle, which would dispose of it.
    Str255 name = {0};
    Handle legend = GetChartLegendEntries(chart);
    if (legend && k <= ChartAttributeCount(legend))
      ChartHandleToPString(GetLegendEntry(legend, k).text, name);
    if (show & 1) AppendCString(text, " * ");
    AppendText(text, name + 1, name[0]);
  }
  if (show & 4) {
    // The separator depends on the options asked for, not on whether an earlier part produced any
    // text.
    if (show & 3) AppendCString(text, " : ");
    ChartDisplayFormat format;
    format.dateFormat = ChartGetByte(chart, kLabelFormatTriple.dateIndex);
    format.timeFormat = ChartGetByte(chart, kLabelFormatTriple.timeIndex);
    format.formatText = ChartGetHandleField(chart, kLabelFormatTriple.text);
    // Pair 2 reads series 3 for the radius and series 4 for the angle. Both use the chart's label
    // format and are disposed of once appended.
    Handle radius = ChartFormatValueText(
        area, format, ChartTableEntryValue(area, n, PolarSeriesValues(chart, SInt16(2 * k - 1))));
    AppendHandle(text, &radius);
    AppendCString(text, " / ");
    Handle angle = ChartFormatValueText(
        area, format, ChartTableEntryValue(area, n, PolarSeriesValues(chart, SInt16(2 * k))));
    AppendHandle(text, &angle);
  }
}

// ---------------------------------------------------------------------------
// The handler.

namespace chart_polar {
namespace {

// A non-null argument means a chart being restored: only its option is read and the defaults are
// left alone. A null argument means a new chart, which gets InitPolarChartDefaults.
OSErr PolarChartInit(ChartArea* area, ChartMessageArg argument, ChartRecordHandle chart) {
  OSErr err = InitChart2D(area, chart, cp::kRecordSize);
  if (err != noErr) return err;
  // Locked only after InitChart2D, which is given the record size. From here on errors fall
  // through to the unlock at the end.
  ChartHLock(AsHandle(chart));
  Handle saved = reinterpret_cast<Handle>(argument);
  if (saved != nullptr) {
    ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
    SInt16 option = 0;
    // Saved options that are empty or too short are accepted, and the option stays 0.
    if (*saved != nullptr && GetHandleSize(saved) >= kPolarSavedOptionsSize) {
      const UInt8* b = reinterpret_cast<const UInt8*>(*saved);
      // The two bytes in the document's order; the record's are
      // big-endian.
      const UInt16 v = UInt16((UInt16(b[0]) << 8) | b[1]);
      // Bytes 01 02 read as 0x0102, or as 0x0201 when the document's byte order is swapped.
      option = SInt16(ChartDocumentSwapped ? UInt16((v >> 8) | (v << 8)) : v);
    }
    SetPolarChartOptions(chart, PolarChartOptions{option});
  } else {
    err = InitPolarChartDefaults(area, chart);
  }
  ChartHUnlock(AsHandle(chart));
  return err;
}

// Messages this type answers itself return from the switch; the rest reach the shared 2D code
// below it. Returning from many places is fine here because the caller does the unlocking.
OSErr PolarChartMessage(ChartArea* area, SInt32 message, ChartMessageArg argument,
                        ChartMessageResult* result, ChartRecordHandle chart) {
  switch (message) {
    case kChartMsgDispose: return noErr;
    case kChartMsgPrepareType:
      // Repeats the two tests of InitPolarChartDefaults, since a chart may come to this type with
      // data already in place.
      if (ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleDate)
        return kChartErrUnsuitableValues;
      if (PolarPairCount(chart) == 0) return kChartErrTooFewSeries;
      ChartCheckLabelOptions(chart);
      ChartCheckTipOptions(chart);
      return noErr;
    case kChartMsgCopy: {
      ChartRecordHandle source = reinterpret_cast<ChartRecordHandle>(argument);
      if (source == nullptr) return paramErr;
      // Copies just the type's own option, and does no layout.
      SetPolarChartOptions(chart, GetPolarChartOptions(source));
      return noErr;
    }
    case kChartMsgDraw: DrawPolarChart(area, chart); return noErr;
    case kChartMsgDrawSelection: DrawPolarSelection(area, chart); return noErr;
    case kChartMsgGetOptions: {
      const SInt16 block[2] = {1, GetPolarChartOptions(chart).polarOption};
      return Chart2DNewResultHandle(kPolarOptionsBlockSize, block, result);
    }
    case kChartMsgSetOptions: {
      Handle block = reinterpret_cast<Handle>(argument);
      // A missing or short block leaves the option alone, but the chart is still marked changed
      // and fitted. The block's first number is not checked.
      if (block != nullptr && *block != nullptr && GetHandleSize(block) >= kPolarOptionsBlockSize) {
        SInt16 values[2] = {0, 0};
        std::memcpy(values, *block, sizeof values);
        SetPolarChartOptions(chart, PolarChartOptions{values[1]});
        PolarRelayout(area, chart);
      }
      ChartSetByte(chart, cr::kChartChanged, 1);
      FitPolarChart(area, chart);
      return noErr;
    }
    case kChartMsgBoundsChanged: FitPolarChart(area, chart); return noErr;
    case kChartMsgLayout:
      PolarRelayout(area, chart);
      FitPolarChart(area, chart);
      return noErr;
    case kChartMsgSetData: {
      const OSErr err = Chart2DReplaceDataFromMessage(area, 1, argument, chart);
      // Returns before the range and layout are touched. After a success the order matters: the
      // range feeds the scale, the scale feeds the layout, and the fit comes last.
      if (err != noErr) return err;
      PolarDataRange(area, chart);
      PolarRelayout(area, chart);
      FitPolarChart(area, chart);
      return noErr;
    }
    case kChartMsgLayoutParts: {
      // Recomputes the total and the legend around the plot as it is, without fitting the scale or
      // measuring labels again.
      Rect total;
      ChartPartsRect(area, 255, &total, chart);
      ChartLayoutLegend(area, &total, chart);
      ChartSetRect(chart, cr::kTotalRect, total);
      ChartSetByte(chart, cr::kChartChanged, 1);
      FitPolarChart(area, chart);
      return noErr;
    }
    case kChartMsgGetOrientation:
      if (result) *result = 0;
      return noErr;
    case kChartMsgHitTest:
      if (result) *result = HitTestPolarChart(area, ChartUnpackPoint(argument), chart);
      return noErr;
    case kChartMsgSaveOptions: {
      // Written high byte first, so 0x0102 is stored as 01 02, the order PolarChartInit starts
      // from.
      const UInt16 v = UInt16(GetPolarChartOptions(chart).polarOption);
      const UInt8 bytes[2] = {UInt8(v >> 8), UInt8(v)};
      return Chart2DNewResultHandle(kPolarSavedOptionsSize, bytes, result);
    }
    case kChartMsgDescribePoint:
      DescribePolarPoint(area, chart, reinterpret_cast<ChartPointQuery*>(argument));
      return noErr;
    // Refused here by name so that they do not fall through to the shared element code, which
    // might serve them.
    case kChartMsgOffset:
    case kChartMsgOptionsDialog:
    case kChartMsgGetPictureItem:
    case kChartMsgSetPictureItem:
    case kChartMsgGetDepth:
    case kChartMsgSetDepth:
    case kChartMsgGetValueLabels:
    case kChartMsgSetValueLabels:
    case kChartMsgUnused34: return kChartErrNotHandled;
    default: break;
  }
  // The shared code reports through this what its change requires. Both kinds of follow-up lay out
  // again, and one also fits the chart into its bounds.
  ChartElementFollowUp followUp = kChartFollowNothing;
  const OSErr err = Chart2DElementMessage(area, message, argument, result, chart, &followUp);
  // Clears bits 17, 18 and 21 to 23 of the shared answer and keeps the others, so commands the
  // polar chart lacks are not offered.
  if (message == kChartMsgGetCommandMask && err == noErr && result)
    *result = ChartMessageResult(UInt32(*result) & kPolarCommandMask);
  if (followUp != kChartFollowNothing) PolarRelayout(area, chart);
  if (followUp == kChartFollowLayoutAndFit) FitPolarChart(area, chart);
  return err;
}

}  // namespace
}  // namespace chart_polar

OSErr PolarChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                        ChartMessageResult* result, ChartRecordHandle chart) {
  if (chart == nullptr || *chart == nullptr) return paramErr;
  // Handled before the lock, because PolarChartInit does its own locking once InitChart2D has run.
  if (message == kChartMsgInit) return PolarChartInit(area, argument, chart);
  // The record stays locked for the whole message, and the single exit below guarantees the
  // matching unlock.
  ChartHLock(AsHandle(chart));
  const OSErr err = PolarChartMessage(area, message, argument, result, chart);
  ChartHUnlock(AsHandle(chart));
  return err;
}
