// The XY chart's drawing, hit tests, selection marks and point
// descriptions (XYChart.h).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartModifierKeys.h"
#include "chart/base/ChartNumbers.h"
#include "chart/base/ChartStrings.h"
#include "chart/engine/core/ChartAxes.h"
#include "chart/engine/core/ChartDates.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types2d/XYChart.h"
#include "platform/Memory.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace {

namespace cr = chartrec;
using xo = XYChartOptions;

// Labels and the walks along an axis stop here whatever the scale says: a
// step far below a pixel must not keep the chart drawing.
constexpr SInt32 kXYMaxAxisLabels = 2000;
// Regression lines run far outside the plot; their ends are cut to this
// box before they become 16-bit coordinates, so that the line keeps its
// direction.
constexpr double kXYLineLimit = 16000;

// Puts the width back to 1 by 1 after a shape was drawn with a line style, in the recorded picture
// as well as in the pen. Without an area, or when no picture is being recorded, nothing changes.
void XYLineWidthComment(ChartArea* area) {
  if (area == nullptr || !area->recordingPicture) return;
  ChartPicLineWidth(area, 1, 1);
  ChartPenSize(area, 1, 1);
}

// Equal or crossed edges count as empty, so the zero rectangle can stand for "nothing drawn or
// measured" in the label code below.
bool XYRectIsEmpty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Six pixels square with the point in the middle: a point at h 100, v 50 gives left 97, top 47,
// right 103, bottom 53. Drawing, hit testing and selection handles share this rectangle and so
// agree on where a marker is.
Rect XYMarkerRect(Point p) {
  return Rect{SInt16(p.v - 3), SInt16(p.h - 3), SInt16(p.v + 3), SInt16(p.h + 3)};
}

// The value of point j in the units of the X scale. With `plain` a logarithmic axis is read as a
// linear one, which gives the value itself for texts; places in the plot need `plain` false. A
// date axis is read the same way in both cases.
double XYPointX(ChartArea* area, ChartRecordHandle chart, SInt16 series, SInt32 j, bool plain) {
  SInt16 kind = ChartGetByte(chart, xo::kXScaleKind);
  if (plain && kind == kChartScaleLog) kind = kChartScaleLinear;
  return ChartValueAsNumber(area, kind, j, XYXSource(chart, series));
}
// The same for Y, with the kind taken from the record's own value scale, so one axis can be
// logarithmic while the other is not.
double XYPointY(ChartArea* area, ChartRecordHandle chart, SInt16 series, SInt32 j, bool plain) {
  SInt16 kind = ChartGetByte(chart, cr::kValueScaleKind);
  if (plain && kind == kChartScaleLog) kind = kChartScaleLinear;
  return ChartValueAsNumber(area, kind, j, XYYSource(chart, series));
}

// The regression line of a series in plot coordinates, cut to the 16-bit
// box; false when there is nothing to draw.
bool XYRegressionEnds(ChartRecordHandle chart, const XYRegression& r, Point* a, Point* b) {
  // A vertical line has no usable slope, so it stands at the mean X and spans the whole Y scale.
  // Any other line is evaluated at both ends of the X scale: slope 2 and intercept 1 over 0 to 10
  // give Y 1 and 21.
  double x0, y0, x1, y1;
  if (r.vertical) {
    x0 = x1 = r.meanX;
    y0 = ChartGetReal(chart, cr::kScaleMin);
    y1 = ChartGetReal(chart, cr::kScaleMax);
  } else {
    x0 = ChartGetReal(chart, xo::kXScaleMin);
    x1 = ChartGetReal(chart, xo::kXScaleMax);
    y0 = r.slope * x0 + r.intercept;
    y1 = r.slope * x1 + r.intercept;
  }
  // The ends in pixels, unclamped.
  const Rect plot = GetChartPlotRect(chart);
  const double kx = ChartGetReal(chart, xo::kXUnitsToPixels);
  const double ky = ChartGetReal(chart, cr::kUnitsToPixels);
  const bool xReversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisReversed) != 0;
  const bool yReversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisSize + cr::kAxisReversed) != 0;
  // The offset is cut to whole pixels before the edge is added: 3 units at 2.5 pixels each make
  // 7.5, hence 7, and a left edge of 40 puts the end at 47. A reversed axis counts back from the
  // right edge.
  auto h = [&](double x) {
    const double px = std::trunc((x - ChartGetReal(chart, xo::kXScaleMin)) * kx);
    return xReversed ? plot.right - px : plot.left + px;
  };
  // Pixel rows grow downwards, so the normal direction subtracts from the bottom edge and the
  // reversed one adds to the top.
  auto v = [&](double y) {
    const double py = std::trunc((y - ChartGetReal(chart, cr::kScaleMin)) * ky);
    return yReversed ? plot.top + py : plot.bottom - py;
  };
  double h0 = h(x0), v0 = v(y0), h1 = h(x1), v1 = v(y1);
  // This must come before the cut: comparisons with a NaN are false, so the tests below would not
  // reject such a line.
  if (!std::isfinite(h0) || !std::isfinite(v0) || !std::isfinite(h1) || !std::isfinite(v1))
    return false;
  // Cut the segment to the box (Liang and Barsky).
  double t0 = 0, t1 = 1;
  // t runs from 0 at the first end to 1 at the second. A side with negative p is entered and
  // raises t0; one with positive p is left and lowers t1. A level line from h -20000 to 20000 has
  // dh 40000, so t0 becomes 4000/40000 = 0.1 and t1 36000/40000 = 0.9, and the ends land on -16000
  // and 16000.
  const double dh = h1 - h0, dv = v1 - v0;
  const double p[4] = {-dh, dh, -dv, dv};
  const double q[4] = {h0 + kXYLineLimit, kXYLineLimit - h0, v0 + kXYLineLimit, kXYLineLimit - v0};
  for (int k = 0; k < 4; ++k) {
    // The segment runs parallel to this side, so there is nothing to divide by: it lies wholly
    // beyond the side when q is negative, else the side does not limit it.
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    // The line would enter the box after having left it, so no part of it lies inside.
    if (t0 > t1) return false;
  }
  *a = Point{ChartClampToPixel(v0 + t0 * dv), ChartClampToPixel(h0 + t0 * dh)};
  *b = Point{ChartClampToPixel(v0 + t1 * dv), ChartClampToPixel(h0 + t1 * dh)};
  return true;
}

// One format serves both coordinates of a value label and the category text. The format text is
// the handle of the record's field, and the code using it here does not dispose of it.
ChartDisplayFormat XYValueLabelFormat(ChartRecordHandle chart) {
  ChartDisplayFormat f;
  f.dateFormat = ChartGetByte(chart, cr::kValueLabelDateFormat);
  f.timeFormat = ChartGetByte(chart, cr::kValueLabelTimeFormat);
  f.formatText = ChartGetHandleField(chart, cr::kValueLabelFormat);
  return f;
}
// The triple says which fields of the record to read, so the X and Y formats of the point
// description come through the same function.
ChartDisplayFormat XYFormatAt(ChartRecordHandle chart, const ChartFormatTriple& triple) {
  ChartDisplayFormat f;
  f.dateFormat = ChartGetByte(chart, triple.dateIndex);
  f.timeFormat = ChartGetByte(chart, triple.timeIndex);
  f.formatText = ChartGetHandleField(chart, triple.text);
  return f;
}

ChartValue XYRealValue(double v) {
  ChartValue value;
  value.type = kChartValueReal;
  value.real = v;
  return value;
}
// Turns a day number into day, month and year, the form in which a date value is handed to the
// formatter.
ChartValue XYDateValue(SInt32 dayNumber) {
  ChartValue value;
  value.type = kChartValueDate;
  SInt16 day = 0, month = 0, year = 0;
  ChartDayToDate(dayNumber, &day, &month, &year);
  value.date = HostDate{day, month, year};
  return value;
}

// A text handle's characters appended to a Pascal string, cut at 255.
void XYAppendHandle(StringPtr text, Handle h) {
  // A text that could not be made simply leaves its part out of the result.
  if (h == nullptr) return;
  Str255 piece;
  ChartHandleToPString(h, piece);
  ChartAppendPString(text, piece);
}
void XYAppendC(StringPtr text, const char* s) {
  Str255 piece;
  // The length byte of a Pascal string holds at most 255, so a longer C string is cut before it is
  // copied.
  const size_t n = std::min<size_t>(std::strlen(s), 255);
  piece[0] = UInt8(n);
  std::memcpy(piece + 1, s, n);
  ChartAppendPString(text, piece);
}

}  // namespace

Handle XYValueLabelText(ChartArea* area, ChartRecordHandle chart, SInt16 series, SInt32 j) {
  const ChartDisplayFormat format = XYValueLabelFormat(chart);
  const UInt8 content = ChartGetByte(chart, cr::kValueLabelContent);
  if (content == kChartValueLabelCategory) {
    // Point j takes the category of the same number; a missing entry gives no label rather than an
    // empty one.
    const ChartValue value = ChartTableEntryValue(area, j, GetChartCategories(chart));
    if (value.type == kChartValueNone) return nullptr;
    return ChartFormatValueText(area, format, value);
  }
  if (content != kChartValueLabelValue) return nullptr;
  // Both coordinates are read plain, so a point at 1000 on a logarithmic axis reads 1000 and not
  // 3.
  Handle x =
      ChartFormatValueText(area, format, XYRealValue(XYPointX(area, chart, series, j, true)));
  Handle y =
      ChartFormatValueText(area, format, XYRealValue(XYPointY(area, chart, series, j, true)));
  Handle text = nullptr;
  // Both parts are needed. If one is nil, the result stays nil and the other is still released at
  // the end.
  if (x != nullptr && y != nullptr) {
    const Size xl = GetHandleSize(x);
    const Size yl = GetHandleSize(y);
    // The five extra bytes are the two brackets and the three characters of " ; ". With "12" and
    // "3.5" the total is 2 + 3 + 5 = 10, for "(12 ; 3.5)". The handle has neither a length byte
    // nor a closing zero.
    const Size total = xl + yl + 5;
    text = NewHandle(total);
    if (text != nullptr) {
      // The handles are dereferenced only after NewHandle, because an allocation may move unlocked
      // blocks; the copying that follows allocates nothing.
      char* out = *text;
      out[0] = '(';
      std::memcpy(out + 1, *x, size_t(xl));
      std::memcpy(out + 1 + xl, " ; ", 3);
      std::memcpy(out + 4 + xl, *y, size_t(yl));
      out[total - 1] = ')';
    }
  }
  ChartDisposeHandle(&x);
  ChartDisposeHandle(&y);
  return text;
}

// ---------------------------------------------------------------------------
// Markers and segments.

void DrawXYMarker(ChartArea* area, const Rect& marker, UInt8 kind, const ChartFill& fill,
                  Pattern* pattern, const ChartLine& line) {
  // The fill style needs somewhere to put its pattern even when the caller does not want it back.
  Pattern local;
  Pattern* pat = pattern ? pattern : &local;
  switch (kind) {
    case kXYMarkerCircle:
    case kXYMarkerSquare: {
      // The fill goes first so that the frame stays visible over its edge. Each part depends on
      // its own fill kind, so a marker may be only filled, only framed, both or neither.
      const bool circle = kind == kXYMarkerCircle;
      if (fill.kind != kChartFillNone) {
        ChartApplyFillStyle(area, fill, pat);
        if (circle)
          FillArc(&marker, 0, 360, pat);
        else
          FillRect(&marker, pat);
      }
      if (line.fill.kind != kChartFillNone) {
        ChartApplyLineStyle(area, nullptr, line);
        if (circle)
          FrameArc(&marker, 0, 360);
        else
          FrameRect(&marker);
        XYLineWidthComment(area);
      }
      break;
    }
    case kXYMarkerStar: {
      // The star consists of strokes in the fill's style and ignores the line style, so without a
      // fill there is nothing to draw.
      if (fill.kind == kChartFillNone) break;
      ChartApplyFillStyle(area, fill, pat);
      Rect r = marker;
      // The diagonals are drawn in a rectangle one pixel smaller on each side, while the upright
      // cross below runs to the full edges of the marker.
      InsetRect(&r, 1, 1);
      ChartMoveTo(area, r.left, r.top);
      ChartLineTo(area, r.right, r.bottom);
      ChartMoveTo(area, r.right, r.top);
      ChartLineTo(area, r.left, r.bottom);
      r = marker;
      // The sum is taken in 32 bits, since two edges near 32767 do not fit in 16. Edges 97 and 103
      // give the middle 100.
      const SInt16 midH = SInt16((SInt32(r.left) + r.right) / 2);
      const SInt16 midV = SInt16((SInt32(r.top) + r.bottom) / 2);
      ChartMoveTo(area, midH, r.top);
      ChartLineTo(area, midH, r.bottom);
      ChartMoveTo(area, r.right, midV);
      ChartLineTo(area, r.left, midV);
      XYLineWidthComment(area);
      break;
    }
    default: break;
  }
}

void ArrowHeadCorners(Point start, Point end, Point* corner1, Point* corner2) {
  // The direction is taken from the tip back to the start, since the head lies on that side. For a
  // segment from h 0 to h 100 at v 0 the angle is pi, the base centre lies at h 91, and the
  // corners fall at v -3 and v 3.
  const double dx = double(start.h) - end.h;
  const double dy = double(start.v) - end.v;
  // Equal points have no direction: the head collapses onto the tip.
  double a = dx == 0 ? (dy == 0 ? 0 : std::copysign(M_PI / 2, dy)) : std::atan(dy / dx);
  // The arc tangent covers only the half with positive dx; half a turn moves the angle to the
  // other half.
  if (dx < 0) a += M_PI;
  const double c = std::cos(a);
  const double s = std::sin(a);
  // The base centre lies 10 cos 22.5° pixels back from the tip, and ts and tc hold the 10 sin
  // 22.5° step across the segment. Sums are kept in 32 bits until the clamp below, so a tip near
  // the edge of the 16-bit range does not wrap.
  const SInt32 bh = SInt32(end.h) + SInt32(std::trunc(9.23879532 * c));
  const SInt32 bv = SInt32(end.v) + SInt32(std::trunc(9.23879532 * s));
  const SInt32 ts = SInt32(std::trunc(3.82683432 * s));
  const SInt32 tc = SInt32(std::trunc(3.82683432 * c));
  // The angle 0 set above for equal points would put the corners to the right of the tip, so this
  // case answers before they are used.
  if (dx == 0 && dy == 0) {
    if (corner1) *corner1 = end;
    if (corner2) *corner2 = end;
    return;
  }
  if (corner1) *corner1 = Point{ChartClampToPixel(bv + tc), ChartClampToPixel(bh - ts)};
  if (corner2) *corner2 = Point{ChartClampToPixel(bv - tc), ChartClampToPixel(bh + ts)};
}

void DrawXYSegment(ChartArea* area, SInt16 startH, SInt16 startV, SInt16 endH, SInt16 endV,
                   UInt8 lineKind, const ChartLine& line) {
  if ((lineKind != kXYLineSegments && lineKind != kXYLineArrows) ||
      line.fill.kind == kChartFillNone)
    return;
  ChartApplyLineStyle(area, nullptr, line);
  ChartMoveTo(area, startH, startV);
  ChartLineTo(area, endH, endV);
  if (lineKind == kXYLineArrows) {
    Point c1, c2;
    const Point end{endV, endH};
    ArrowHeadCorners(Point{startV, startH}, end, &c1, &c2);
    // Between OpenPoly and ClosePoly the pen moves are collected and not drawn; PaintPoly then
    // fills the triangle in the style already set for the line. If no polygon can be opened, the
    // segment stays without a head.
    PolyHandle poly = OpenPoly();
    if (poly != nullptr) {
      MoveTo(end.h, end.v);
      LineTo(c1.h, c1.v);
      LineTo(c2.h, c2.v);
      LineTo(end.h, end.v);
      ClosePoly();
      PaintPoly(poly);
      KillPoly(poly);
    }
  }
  XYLineWidthComment(area);
}

// ---------------------------------------------------------------------------
// The series.

void TraceXYSeries(ChartArea* area, SInt16 mode, Point where, SInt16* series, XYPointHit* hit,
                   ChartRecordHandle chart) {
  // *series carries the wanted series in and the found one out, so it is read before a hit test
  // clears it. The early returns below come before the lock and the clip change and have nothing
  // to undo.
  const SInt16 wanted = series ? *series : 0;
  if (mode == kXYTraceHitTest && series) *series = 0;
  const SInt16 n = XYPlottedSeriesCount(chart);
  if (n == 0) return;
  if (mode == kXYTraceHandles && (wanted < 1 || wanted > n)) return;
  Handle table = ChartGetHandleField(chart, xo::kRegressionTable);
  // The table stays locked for the whole walk. A hit therefore ends the loops through `done`
  // instead of returning, so that the unlock and the clip restore at the end are reached.
  ChartHLock(table);
  RgnHandle savedClip = nullptr;
  ChartSaveClip(&savedClip);
  ClipToRect(area, GetChartPlotRect(chart), savedClip);
  const UInt8 markerKind = ChartGetByte(chart, xo::kMarkerKind);
  const UInt8 lineKind = ChartGetByte(chart, xo::kLineKind);
  // The switch alone is not enough: the table can be nil when memory was short as it was built.
  const bool regression =
      ChartGetByte(chart, xo::kShowRegression) != 0 && XYRegressionCount(table) > 0;
  const SInt32 m = XYPointCount(chart);
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);
  bool done = false;
  const SInt16 first = mode == kXYTraceHandles ? wanted : 1;
  const SInt16 last = mode == kXYTraceHandles ? wanted : n;
  for (SInt16 i = first; i <= last && !done; ++i) {
    const ChartFill fill = GetFillEntry(fills, i);
    const ChartLine line = GetLineEntry(lines, i);
    Point a{0, 0}, b{0, 0};
    // The ends depend on the series alone and are worked out once, before its points. The index is
    // checked against the table, which may hold fewer records than there are series.
    const bool hasLine = regression && i <= XYRegressionCount(table) &&
                         XYRegressionEnds(chart, GetXYRegression(table, i), &a, &b);
    Point previous{0, 0};
    // The first match ends both loops, so where series overlap the one with the lower number is
    // reported.
    for (SInt32 j = 1; j <= m && !done; ++j) {
      // These are scale units, logarithms on a logarithmic axis, as the placing in the plot needs.
      const Point p = XYPointPlace(chart, XYPointX(area, chart, i, j, false),
                                   XYPointY(area, chart, i, j, false));
      const Rect marker = XYMarkerRect(p);
      if (mode == kXYTraceHandles) {
        DrawRectHandles(area, marker);
      } else if (mode == kXYTraceHitTest) {
        // Without visible markers a click beside a point can match only a segment or the
        // regression line. PtInRect leaves out the right and bottom edges.
        if (markerKind != kXYMarkerNone && PtInRect(where, &marker)) {
          if (series) *series = i;
          if (hit) *hit = XYPointHit{SInt16(std::min<SInt32>(j, 32767)), i, marker};
          done = true;
        } else if (j > 1 && lineKind != kXYLineNone &&
                   HitSegment(where, previous.h, previous.v, p.h, p.v)) {
          // *hit stays untouched for a segment, so its point number 0 tells DescribeXYPoint that a
          // series was found but no single point.
          if (series) *series = i;
          done = true;
        } else if (hasLine && HitSegment(where, a.h, a.v, b.h, b.v)) {
          // This test sits inside the point loop, so a series without points has no line to hit,
          // just as none is drawn for it below.
          if (series) *series = i;
          done = true;
        }
      } else {
        DrawXYMarker(area, marker, markerKind, fill, nullptr, line);
        // The first point has no predecessor. Each later segment is drawn after the markers at
        // both its ends and so lies over them.
        if (j > 1) DrawXYSegment(area, previous.h, previous.v, p.h, p.v, lineKind, line);
      }
      previous = p;
    }
    // Drawn over every marker and segment of its series.
    if (mode == kXYTraceDraw && hasLine && m > 0) {
      // The regression line takes the series' fill style, which sets it apart from the segments
      // drawn in the line style.
      ChartMoveTo(area, a.h, a.v);
      Pattern pattern;
      ChartApplyFillStyle(area, fill, &pattern);
      ChartLineTo(area, b.h, b.v);
      XYLineWidthComment(area);
    }
  }
  ChartHUnlock(table);
  ChartRestoreClip(&savedClip);
}

// ---------------------------------------------------------------------------
// Labels.

void XYAxisLabels(ChartArea* area, bool draw, UInt8* overlap, Rect* outRect,
                  ChartRecordHandle chart) {
  if (overlap) *overlap = 0;
  Rect out{0, 0, 0, 0};
  const Size block = cr::kAxisLabels2D;
  // Position 0 means no labels. The caller still gets an empty rectangle, so the layout has a
  // defined result to work with.
  if (ChartGetByte(chart, block + cr::kTextBlockPosition) == 0) {
    if (outRect) *outRect = out;
    return;
  }
  RGBColor color;
  ChartGetForeColor(&color);
  const ChartLabelStyle style = ChartGetLabelStyle(chart, block);
  ChartApplyTextStyle(area, style.textStyle);
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 lineHeight = SInt16(info.ascent + info.descent);
  const UInt8 kind = ChartGetByte(chart, xo::kXScaleKind);
  const double scaleMin = ChartGetReal(chart, xo::kXScaleMin);
  const double majorStep = ChartGetReal(chart, xo::kXMajorStep);
  const double k = ChartGetReal(chart, xo::kXUnitsToPixels);
  const SInt16 unit = ChartGet16(chart, xo::kXMajorUnit);
  const bool autoMajor = ChartGetByte(chart, xo::kXAutoMajorStep) != 0;
  const bool reversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisReversed) != 0;
  // Staggering moves labels only while drawing. Measuring keeps them in one row and adds the
  // second row's height once, after the loop.
  const bool staggered = draw && style.orientation == kChartLabelStaggered;
  const Rect plot = GetChartPlotRect(chart);
  const Rect box = ChartGetRect(chart, block + cr::kTextBlockRect);
  const bool date = kind == kChartScaleDate;
  // Date labels start on a whole day, and pixel offsets are counted from that start so that the
  // first label sits on the axis origin.
  const double start = date ? std::trunc(scaleMin) : scaleMin;
  // The limit keeps the conversion within 32 bits. A step of 3.7 becomes 3; one of 0.5 becomes 0,
  // which gives no labels.
  const SInt32 dateCount = date && std::isfinite(majorStep) && std::fabs(majorStep) < 2e9
                               ? SInt32(std::trunc(majorStep))
                               : 0;
  // A step that does not advance would never leave the loop.
  const bool steps = date ? dateCount > 0 : (majorStep > 0 && std::isfinite(majorStep));
  bool any = false;
  Rect previous{0, 0, 0, 0};
  double s = start;
  for (SInt32 label = 1; steps && label <= kXYMaxAxisLabels && std::isfinite(s); ++label) {
    const double px = std::trunc((s - start) * k);
    const double h = reversed ? plot.right - px : plot.left + px;
    // A label exactly on the far edge is still shown. With a plot from 40 to 240, 20 pixels a unit
    // and steps of 2.5 from 0, labels stand at 40, 90, 140, 190 and 240; the next, at 290, ends
    // the loop.
    if (reversed ? h < plot.left : h > plot.right) break;
    Rect labelBox = box;
    // Odd labels (the first, third and so on) go one line lower, so neighbours fall in different
    // rows.
    if (staggered && (label & 1)) labelBox.top = SInt16(labelBox.top + lineHeight);
    ChartValue value;
    // On a logarithmic axis s is the exponent, so 3 is shown as 1000. On a linear one repeated
    // adding drifts (0.1 three times gives 0.30000000000000004), which is why the value goes
    // through ChartSnapDecimal before it is shown.
    if (kind == kChartScaleLog)
      value = XYRealValue(std::pow(10.0, s));
    else if (date)
      value = XYDateValue(SInt32(s));
    else
      value = XYRealValue(ChartSnapDecimal(s));
    Rect extent{0, 0, 0, 0};
    ChartDrawValueText(area, draw, style, labelBox, kChartNoMaxWidth,
                       ChartLongToFixed(ChartClampToPixel(h)), kChartNoCentre, info.ascent,
                       lineHeight, value, &extent);
    if (!XYRectIsEmpty(extent)) {
      // The first extent starts the union by itself, so the zero rectangle `out` begins with does
      // not pull the result towards the origin.
      if (any)
        UnionRect(&out, &extent, &out);
      else
        out = extent;
      any = true;
    }
    // Only direct neighbours are compared, and an empty extent on either side counts as no
    // overlap.
    if (overlap && !XYRectIsEmpty(previous) && !XYRectIsEmpty(extent)) {
      Rect common;
      if (SectRect(&previous, &extent, &common)) {
        *overlap = 1;
        // Leaving here means that the measured rectangle covers just the labels up to and
        // including the overlapping one.
        if (autoMajor) break;
      }
    }
    previous = extent;
    // A date step is a count of units handed to ChartDateAdd, so the next label follows from date
    // arithmetic; the other kinds add the step to s.
    s = date ? double(ChartDateAdd(SInt32(s), unit, dateCount)) : s + majorStep;
  }
  // A row measured from 20 to 32 with a line height of 12 thus ends at 44, enough for both rows.
  if (!draw && style.orientation == kChartLabelStaggered && any)
    out.bottom = SInt16(out.bottom + lineHeight);
  if (outRect) *outRect = out;
  ChartForeColorRGB(color);
}

// The axis number is ignored, since this callback measures only X labels.
void XYMeasureAxisLabels(ChartArea* area, SInt16, UInt8* overlap, Rect* outRect,
                         ChartRecordHandle chart) {
  XYAxisLabels(area, false, overlap, outRect, chart);
}

void XYValueLabels(ChartArea* area, SInt16 mode, Rect* outRect, Point where, SInt16* series,
                   ChartRecordHandle chart) {
  // As in TraceXYSeries, the wanted series is read before a hit test clears the same variable.
  const SInt16 wanted = series ? *series : 0;
  if (mode == kXYLabelsHitTest && series) *series = 0;
  if (outRect) *outRect = Rect{0, 0, 0, 0};
  const SInt16 n = XYPlottedSeriesCount(chart);
  if (n == 0) return;
  if (mode == kXYLabelsHandles && (wanted < 1 || wanted > n)) return;
  RGBColor color;
  ChartGetForeColor(&color);
  // Each series sets its own label style below, so colour and text state are saved once here and
  // put back after the last one.
  ChartTextState text;
  ChartSaveTextState(&text);
  const SInt32 m = XYPointCount(chart);
  bool any = false;
  bool done = false;
  const SInt16 first = mode == kXYLabelsHandles ? wanted : 1;
  const SInt16 last = mode == kXYLabelsHandles ? wanted : n;
  for (SInt16 i = first; i <= last && !done; ++i) {
    SInt16 ascent = 0;
    SInt16 lineHeight = 0;
    // This must run before the labels of the series are placed: it sets the text style and yields
    // the line measures they are placed with.
    const ChartFill fill = ChartApplyValueLabelStyle(area, i, &ascent, &lineHeight, chart);
    for (SInt32 j = 1; j <= m && !done; ++j) {
      const Point p = XYPointPlace(chart, XYPointX(area, chart, i, j, false),
                                   XYPointY(area, chart, i, j, false));
      // The label is placed around a box of 18 by 18 pixels, which leaves 6 pixels beyond the
      // marker on each side. A point at h 100 gives 91 to 109.
      const Rect anchor{SInt16(p.v - 9), SInt16(p.h - 9), SInt16(p.v + 9), SInt16(p.h + 9)};
      Handle label = XYValueLabelText(area, chart, i, j);
      // A point whose text cannot be made loses its label only; the walk goes on with the next.
      if (label == nullptr) continue;
      Rect out{0, 0, 0, 0};
      // The label's rectangle comes back whether or not it is drawn, and the handles, hit test and
      // union below work from it. The text is no longer needed after the call.
      ChartDrawDataLabel(area, false, false, mode == kXYLabelsDraw, label, ascent, lineHeight,
                         &fill, anchor, &out, chart);
      ChartDisposeHandle(&label);
      if (mode == kXYLabelsHandles) {
        DrawRectHandles(area, out);
      } else if (mode == kXYLabelsHitTest) {
        if (PtInRect(where, &out)) {
          if (series) *series = i;
          done = true;
        }
      } else if (mode == kXYLabelsUnion && outRect && !XYRectIsEmpty(out)) {
        // Only the union mode fills *outRect; in the others it keeps the zero rectangle set at the
        // start.
        if (any)
          UnionRect(outRect, &out, outRect);
        else
          *outRect = out;
        any = true;
      }
    }
  }
  ChartRestoreTextState(text);
  ChartForeColorRGB(color);
}

// ---------------------------------------------------------------------------
// Drawing, hit tests, selection and descriptions.

void DrawXYChart(ChartArea* area, ChartRecordHandle chart) {
  // Clip, text state and pen are saved here and restored in full at the end, since the parts drawn
  // in between change them freely.
  RgnHandle savedClip = nullptr;
  ChartSaveClip(&savedClip);
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeColorPacked(0);
  ClipToRect(area, GetChartTotalRect(chart), savedClip);
  ChartScaleDesc x;
  // One descriptor serves both X grids and the X axis, because nothing here changes the scale
  // while drawing.
  GetXScaleDescriptor(chart, &x);
  ChartFillPlotBackground(area, chart);
  // The order of the calls is the order of the layers: grids lie under the axes, and the series
  // cover both. HitTestXYChart looks roughly from the top layer down, so a change here may need
  // one there.
  ChartValueGridSideways(area, kChartGridDraw, 0, nullptr, kChartGridMinor, &x, chart);
  ChartValueGridSideways(area, kChartGridDraw, 0, nullptr, kChartGridMajor, &x, chart);
  ChartDrawValueAxisSideways(area, &x, chart);
  XYAxisLabels(area, true, nullptr, nullptr, chart);
  ChartValueGridUpright(area, kChartGridDraw, 0, nullptr, kChartGridMinor, chart);
  ChartValueGridUpright(area, kChartGridDraw, 0, nullptr, kChartGridMajor, chart);
  ChartDrawPlotFrame(area, false, chart);
  ChartDrawValueAxisUpright(area, chart);
  ChartValueLabelsUpright(area, true, nullptr, nullptr, chart);
  ChartDrawAxisTitle(area, true, true, 0, nullptr, chart);
  ChartDrawAxisTitle(area, false, true, 1, nullptr, chart);
  // Draw mode walks every series whatever this holds; it merely gives the calls a variable to
  // read.
  SInt16 none = 0;
  TraceXYSeries(area, kXYTraceDraw, Point{0, 0}, &none, nullptr, chart);
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect unused;
    XYValueLabels(area, kXYLabelsDraw, &unused, Point{0, 0}, &none, chart);
  }
  // The legend comes last and so covers anything it overlaps.
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0) ChartDrawLegend(area, true, chart);
  ChartRestoreClip(&savedClip);
  ChartRestorePenState(area, pen);
  ChartRestoreTextState(text);
}

// The first element found wins, beginning with the legend, which is drawn over the rest. Labels
// and axes come before the series, and the thin grid lines are tried last so that they do not hide
// a series under the mouse.
SInt32 HitTestXYChart(ChartArea* area, Point where, ChartRecordHandle chart) {
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0 &&
      ChartPointInLegend(area, where, chart))
    return ChartElementId(kChartElementLegend, 0);
  SInt16 index = 0;
  if (HitAxisLabels(area, &index, where, chart))
    return ChartElementId(kChartElementAxisLabels, index);
  if (HitAxisTitle(area, &index, where, chart))
    return ChartElementId(kChartElementAxisTitle, index);
  if (HitAxis(area, &index, where, chart)) return ChartElementId(kChartElementAxis, index);
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect unused;
    SInt16 series = 0;
    XYValueLabels(area, kXYLabelsHitTest, &unused, where, &series, chart);
    if (series > 0) return ChartElementId(kChartElementValueLabels, series);
  }
  {
    // The pen is put back before the result is looked at, so a hit and a miss leave the same state
    // behind.
    ChartSavedPen pen;
    ChartSavePenState(area, &pen);
    PenNormal();
    ChartForeColorPacked(0);
    SInt16 series = 0;
    TraceXYSeries(area, kXYTraceHitTest, where, &series, nullptr, chart);
    ChartRestorePenState(area, pen);
    if (series > 0) return ChartElementId(kChartElementSeries, series);
  }
  ChartScaleDesc x;
  GetXScaleDescriptor(chart, &x);
  // Major lines are tried first, so where a major and a minor line coincide the major grid is
  // reported.
  for (SInt16 which : {kChartGridMajor, kChartGridMinor}) {
    const SInt16 kind = which == kChartGridMajor ? kChartElementMajorGrid : kChartElementMinorGrid;
    UInt8 hit = 0;
    // Horizontal grid lines can be told by v alone and the vertical ones by h alone. Index 1 names
    // the grid of the Y axis and 0 that of the X axis, which DrawXYSelection relies on.
    ChartValueGridUpright(area, kChartGridHitTest, where.v, &hit, which, chart);
    if (hit) return ChartElementId(kind, 1);
    hit = 0;
    ChartValueGridSideways(area, kChartGridHitTest, where.h, &hit, which, &x, chart);
    if (hit) return ChartElementId(kind, 0);
  }
  // There is no "nothing" answer: a point that meets no element, even one outside the plot, yields
  // the plot.
  return ChartElementId(kChartElementPlot, 0);
}

void DrawXYSelection(ChartArea* area, ChartRecordHandle chart) {
  const SInt32 selection = GetChartSelectionId(chart);
  const SInt16 kind = ChartElementKindOf(selection);
  // For series and value labels the index is the series number, passed on as the wanted one; a
  // number that no longer exists marks nothing.
  SInt16 index = ChartElementIndexOf(selection);
  switch (kind) {
    case kChartElementSeries:
      TraceXYSeries(area, kXYTraceHandles, Point{0, 0}, &index, nullptr, chart);
      break;
    case kChartElementValueLabels: {
      Rect unused;
      XYValueLabels(area, kXYLabelsHandles, &unused, Point{0, 0}, &index, chart);
      break;
    }
    case kChartElementMajorGrid:
    case kChartElementMinorGrid: {
      const SInt16 which = kind == kChartElementMajorGrid ? kChartGridMajor : kChartGridMinor;
      if (index == 1) {
        ChartValueGridUpright(area, kChartGridHandles, 0, nullptr, which, chart);
      } else {
        // The vertical lines belong to the X scale, whose descriptor must be built before the grid
        // call can use it.
        ChartScaleDesc x;
        GetXScaleDescriptor(chart, &x);
        ChartValueGridSideways(area, kChartGridHandles, 0, nullptr, which, &x, chart);
      }
      break;
    }
    default: DrawSelectionMarks(area, 0, chart); break;
  }
}

namespace {

// x kept to the digits one pixel can tell: p x floor(x / p), p the power
// of ten below the change one pixel makes.
double XYRoundToPixel(double v, double next) {
  // With v 12.3456 and a neighbour of 12.3956 one pixel changes the value by 0.05, so p is 0.01
  // and the result 12.34. Rounding goes downwards, so -12.3456 becomes -12.35.
  const double d = ChartAbsReal(next - v);
  // Without a change between the two pixels there is no logarithm to take, so the value is kept in
  // full.
  if (d == 0 || !std::isfinite(d)) return v;
  const double p = std::pow(10.0, std::floor(std::log10(d)));
  return p * std::floor(v / p);
}

// The coordinates under a point of the plot.
void XYCoordinatesAt(ChartRecordHandle chart, Point p, double* x, double* y) {
  const Rect plot = GetChartPlotRect(chart);
  const bool xReversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisReversed) != 0;
  const bool yReversed = ChartGetByte(chart, cr::kAxes2D + cr::kAxisSize + cr::kAxisReversed) != 0;
  const double kx = ChartGetReal(chart, xo::kXUnitsToPixels);
  const double ky = ChartGetReal(chart, cr::kUnitsToPixels);
  // Distances run from the axis origin, which a reversed axis has at the opposite edge. With the
  // left edge at 40, a mouse at 140, 20 pixels a unit and a minimum of 0, X is 5. Places outside
  // the plot are not held back and give values beyond the scale.
  const double dh = xReversed ? double(plot.right) - p.h : double(p.h) - plot.left;
  const double dv = yReversed ? double(p.v) - plot.top : double(plot.bottom) - p.v;
  *x = (kx != 0 ? dh / kx : 0) + ChartGetReal(chart, xo::kXScaleMin);
  *y = (ky != 0 ? dv / ky : 0) + ChartGetReal(chart, cr::kScaleMin);
  // The scale counts in logarithms here, so the position is turned back into the plain value: 5
  // becomes 100000.
  if (ChartGetByte(chart, xo::kXScaleKind) == kChartScaleLog) *x = std::pow(10.0, *x);
  if (ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleLog) *y = std::pow(10.0, *y);
}

ChartValue XYCoordinateValue(bool date, double v) {
  // The limit keeps the day number within 32 bits; anything else is shown as a plain number even
  // on a date axis.
  if (date && std::isfinite(v) && std::fabs(v) < 2e9) return XYDateValue(SInt32(std::trunc(v)));
  return XYRealValue(v);
}

}  // namespace

// Bits 1, 2 and 4 of the options ask for category, series and values. With all three, a hit on a
// point of category "A" in series "S1" at 3 and 7 gives "A / S1 : 3 * 7".
void DescribeXYPoint(ChartArea* area, ChartRecordHandle chart, ChartPointQuery* query) {
  if (query == nullptr) return;
  // The answer is cleared first, so a query that finds nothing comes back with an empty text and
  // zero numbers.
  query->label[0] = 0;
  query->category = 0;
  query->series = 0;
  {
    ChartSavedPen pen;
    ChartSavePenState(area, &pen);
    PenNormal();
    ChartForeColorPacked(0);
    SInt16 series = 0;
    XYPointHit hit;
    TraceXYSeries(area, kXYTraceHitTest, query->where, &series, &hit, chart);
    ChartRestorePenState(area, pen);
    // The point number is set only by a marker hit. The series is also set by a hit on a segment
    // or regression line, and query->mark then keeps what it held.
    if (hit.point != 0) {
      query->category = hit.point;
      query->mark = hit.marker;
    }
    query->series = series;
  }
  const UInt8 show = ChartGetByte(chart, cr::kLabelOptions + cr::kLabelShow);
  const SInt16 j = query->category;
  const SInt16 i = query->series;
  if ((show & 1) && j != 0) {
    const ChartValue value = ChartTableEntryValue(area, j, GetChartCategories(chart));
    Handle t = value.type == kChartValueNone
                   ? nullptr
                   : ChartFormatValueText(area, ChartDisplayFormat{}, value);
    XYAppendHandle(query->label, t);
    ChartDisposeHandle(&t);
  }
  if ((show & 2) && i > 0) {
    if (show & 1) XYAppendC(query->label, " / ");
    Handle entries = GetChartLegendEntries(chart);
    // The legend table may have fewer entries than there are series, so the index is checked
    // before the entry is read.
    if (i <= ChartAttributeCount(entries))
      XYAppendHandle(query->label, GetLegendEntry(entries, i).text);
  }
  if (!(show & 4)) return;
  double x = 0;
  double y = 0;
  if (j != 0 && i > 0) {
    x = XYPointX(area, chart, i, j, true);
    y = XYPointY(area, chart, i, j, true);
  } else {
    // Without a point under the mouse the coordinates are given only on request; otherwise the
    // text made so far is the whole answer.
    if (!ChartShiftKeyDown()) return;
    const Point p = query->where;
    query->mark = Rect{SInt16(p.v - 1), SInt16(p.h - 1), SInt16(p.v + 1), SInt16(p.h + 1)};
    XYCoordinatesAt(chart, p, &x, &y);
    // A second reading one pixel further right and down shows how much one pixel changes each
    // value. On a logarithmic axis that amount depends on the place, so the number of digits kept
    // does too.
    double x2 = 0;
    double y2 = 0;
    query->where = Point{SInt16(p.v + 1), SInt16(p.h + 1)};
    XYCoordinatesAt(chart, query->where, &x2, &y2);
    x = XYRoundToPixel(x, x2);
    y = XYRoundToPixel(y, y2);
  }
  if (((show & 1) || (show & 2)) && j != 0) XYAppendC(query->label, " : ");
  // The axis kind decides the form: a date axis gives a date, any other a number. The values are
  // plain already, so a logarithmic axis needs no further step.
  Handle xt = ChartFormatValueText(
      area, XYFormatAt(chart, kLabelFormat2Triple),
      XYCoordinateValue(ChartGetByte(chart, xo::kXScaleKind) == kChartScaleDate, x));
  XYAppendHandle(query->label, xt);
  ChartDisposeHandle(&xt);
  XYAppendC(query->label, " * ");
  Handle yt = ChartFormatValueText(
      area, XYFormatAt(chart, kLabelFormatTriple),
      XYCoordinateValue(ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleDate, y));
  XYAppendHandle(query->label, yt);
  ChartDisposeHandle(&yt);
}
