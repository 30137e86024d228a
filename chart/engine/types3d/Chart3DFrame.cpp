// The 3D box: projection, walls, grids, labels, titles, layout and drawing.
//
// Screen points of the frame all come from the projection's stored corners:
// a corner (v, h) is drawn at (round(2 centreV - v), round(h)), and a value
// raises a corner by subtracting its projected height offset from v before
// the mirror. Grid lines and label slots are interpolated between corners
// with one whole Fixed step per walk, added line by line, so that they land
// where the projection (affine) puts them.
//
// The value scale is computed by the 2D frame's ComputeAxisScale over the
// projected height of the front left edge. That routine measures in whole
// pixels; the 3D frame keeps unitsToPixels in projected Fixed units (value
// x unitsToPixels is a Fixed offset), so the scale it stores is turned into
// Fixed units after the computation, and the label measurer it calls back
// reads it in pixels meanwhile.
#include "chart/engine/types3d/Chart3DFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartNumbers.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartDates.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/draw/Polygons.h"
#include "platform/draw/TextMetrics.h"

namespace cr = chartrec;

namespace {

// 1 while ComputeAxisScale runs for a 3D layout: unitsToPixels is then in
// pixels per unit, not yet in Fixed units.
bool gFrame3DScaleInPixels = false;

// The largest number of lines a value grid or value-label walk draws; a
// scale whose step would give more draws nothing rather than loop.
constexpr SInt32 kFrame3DMaxValueSteps = 2000;

// The bounds are symmetric, so a clamped value can be negated without overflow. Sums formed in 64
// bits saturate here instead of wrapping to the other side of the screen.
Fixed Frame3DClampFixed(SInt64 v) {
  return Fixed(std::clamp<SInt64>(v, SInt64(INT32_MIN) + 1, INT32_MAX));
}

// The screen coordinate of a stored Fixed v before the mirror.
SInt16 Frame3DMirrorV(Fixed centreV, Fixed v, Fixed raise) {
  // The doubling is done in 64 bits because twice a large centre can exceed a Fixed. A positive
  // raise moves the point up the screen: with centreV 100, v 70 and raise 20 the result is 200 -
  // 70 - 20 = 110, against 130 without the raise.
  return ChartFixedToLong(Frame3DClampFixed(2 * SInt64(centreV) - v - raise));
}

// Only v is mirrored and raised; h is rounded as it stands. Rounding happens here, at the last
// moment, so walks can accumulate in Fixed without gathering pixel errors.
Point Frame3DScreenPoint(const Chart3DProjection& p, Fixed v, Fixed h, Fixed raise = 0) {
  Point pt;
  pt.v = Frame3DMirrorV(p.centreV, v, raise);
  pt.h = ChartFixedToLong(h);
  return pt;
}

bool Frame3DRectEmpty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Unites r into u; empty rectangles add nothing, an empty u takes r.
void Frame3DUnite(Rect* u, const Rect& r) {
  if (Frame3DRectEmpty(r)) return;
  if (Frame3DRectEmpty(*u)) {
    *u = r;
    return;
  }
  u->top = std::min(u->top, r.top);
  u->left = std::min(u->left, r.left);
  u->bottom = std::max(u->bottom, r.bottom);
  u->right = std::max(u->right, r.right);
}

// Counts are held to 0..32767 so that the SInt16 loop counters of the label walks can represent
// them.
SInt16 Frame3DCategoryCount(ChartRecordHandle c) {
  const SInt32 n = ChartValueTableCount(GetChartCategories(c));
  return SInt16(std::clamp<SInt32>(n, 0, 0x7FFF));
}
SInt16 Frame3DSeriesCount(ChartRecordHandle c) {
  const SInt32 n = ChartValueTableCount(GetChartSeriesTitles(c));
  return SInt16(std::clamp<SInt32>(n, 0, 0x7FFF));
}

// The position byte doubles as the visibility flag: zero means the block is hidden, whatever
// rectangle or text it still holds.
bool Frame3DBlockShown(ChartRecordHandle c, Size block) {
  return ChartGetByte(c, block + cr::kTextBlockPosition) != 0;
}

// The text state, foreground and line height of a label block applied.
struct Frame3DTextScope {
  RGBColor fore{0, 0, 0};
  SInt16 ascent = 0;
  SInt16 lineHeight = 0;
  Frame3DTextScope(ChartArea* area, const ChartLabelStyle& style) {
    // The colour has to be read before the style is applied, since the destructor puts this value
    // back. Font, size and face are not restored here; Chart3DDraw saves and restores the whole
    // text state around its calls.
    ChartGetForeColor(&fore);
    ChartApplyTextStyle(area, style.textStyle);
    FontInfo info{};
    GetFontInfo(&info);
    ascent = info.ascent;
    // Leading is left out, so the height covers just one line of glyphs from ascent to descent.
    lineHeight = SInt16(info.ascent + info.descent);
  }
  ~Frame3DTextScope() { ChartForeColorRGB(fore); }
  // A copy would restore the foreground a second time, at a moment its owner does not expect.
  Frame3DTextScope(const Frame3DTextScope&) = delete;
  Frame3DTextScope& operator=(const Frame3DTextScope&) = delete;
};

// A value's projected height offset above scaleMin, in Fixed units.
Fixed Frame3DRaise(ChartRecordHandle c, double t) {
  const double min = ChartGetReal(c, cr::kScaleMin);
  double units = ChartGetReal(c, cr::kUnitsToPixels);
  // During the scale computation the factor is in pixels, so it is multiplied by 65536 here to
  // give the same Fixed result as after layout. With 2 pixels per unit and scaleMin 0, the value
  // 10 gives 10 x 131072 = 1310720, which is 20.0 in Fixed.
  if (gFrame3DScaleInPixels) units *= 65536.0;
  const double raise = std::trunc((t - min) * units);
  // An infinite or NaN result counts as no raise. The clamp after it is needed because converting
  // a double outside the range of the integer type is undefined in C++.
  if (!std::isfinite(raise)) return 0;
  return Fixed(std::clamp(raise, -2147483647.0, 2147483647.0));
}

// Walks the values of a scale: from scaleMin while t <= scaleMax, by the
// step (date scales: whole day numbers advanced by ChartDateAdd). f answers
// false to stop.
template <typename F>
void Frame3DWalkValues(ChartRecordHandle c, bool major, F&& f) {
  const double min = ChartGetReal(c, cr::kScaleMin);
  const double max = ChartGetReal(c, cr::kScaleMax);
  const double step = ChartGetReal(c, major ? cr::kMajorStep : cr::kMinorStep);
  const SInt16 unit = ChartGet16(c, major ? cr::kMajorUnit : cr::kMinorUnit);
  // A zero or negative step would never reach scaleMax, and NaN would defeat the comparisons, so
  // such scales yield no values.
  if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step) || step <= 0) return;
  if (ChartGetByte(c, cr::kValueScaleKind) == kChartScaleDate) {
    const double lo = std::trunc(min), hi = std::trunc(max), st = std::trunc(step);
    // Steps below one whole day are refused, and the 1e9 limits keep the conversions to SInt32
    // within range.
    if (st < 1 || std::fabs(lo) > 1e9 || std::fabs(hi) > 1e9 || st > 1e9) return;
    SInt32 t = SInt32(lo);
    for (SInt32 k = 0; k < kFrame3DMaxValueSteps && t <= SInt32(hi); ++k) {
      if (!f(double(t))) return;
      const SInt32 next = ChartDateAdd(t, unit, SInt32(st));
      // A unit and step that fail to move the day forward end the walk, because otherwise the same
      // line would be repeated until the counter ran out.
      if (next <= t) return;
      t = next;
    }
    return;
  }
  // A plain or log scale with too many steps yields nothing, whereas a date walk stops after
  // kFrame3DMaxValueSteps values. A step of 0.001 over a span of 10 means 10000 steps, so f is not
  // called at all.
  if ((max - min) / step > kFrame3DMaxValueSteps) return;
  SInt32 k = 0;
  for (double t = min; t <= max && k < kFrame3DMaxValueSteps; t += step, ++k)
    if (!f(t)) return;
}

// Styled lines change the line width and pen of a picture being recorded. Both go back to 1 here
// so that later lines in the picture do not inherit the width.
void Frame3DFinishStyledLine(ChartArea* area) {
  if (area && area->recordingPicture) {
    ChartPicLineWidth(area, 1, 1);
    PenSize(1, 1);
  }
}

// A closed outline through the points with the pen-centring primitives.
void Frame3DOutline(ChartArea* area, SInt16 count, const Point* pts) {
  // The last line returns to the first point to close the shape. At least one point is required,
  // as pts[0] is read without a check.
  ChartMoveTo(area, pts[0].h, pts[0].v);
  for (SInt16 i = 1; i < count; ++i) ChartLineTo(area, pts[i].h, pts[i].v);
  ChartLineTo(area, pts[0].h, pts[0].v);
}

void Frame3DFillPolygon(ChartArea* area, SInt16 count, const Point* pts, const ChartFill& fill) {
  Pattern pattern{};
  ChartApplyFillStyle(area, fill, &pattern);
  // While the polygon is open the line calls are collected into it instead of being drawn;
  // FillPoly then paints the area and KillPoly releases it. The plain MoveTo and LineTo keep the
  // corners exactly where the caller put them, with no adjustment for the pen.
  PolyHandle poly = OpenPoly();
  if (!poly) return;
  MoveTo(pts[0].h, pts[0].v);
  for (SInt16 i = 1; i < count; ++i) LineTo(pts[i].h, pts[i].v);
  LineTo(pts[0].h, pts[0].v);
  ClosePoly();
  FillPoly(poly, &pattern);
  KillPoly(poly);
}

bool Frame3DProbeHit(const Chart3DProbe* probe) { return probe && Chart3DProbeCovered(probe); }

// Applies the grid line (modes 0 and 2) and walks the lines; answers
// through *hit in mode 2. `lines` gives line k of count + 1 into pts.
template <typename Line>
void Frame3DGrid(ChartArea* area, SInt16 mode, const Chart3DProbe* probe, UInt8* hit,
                 ChartRecordHandle c, Size gridOffset, bool valueGrid, SInt32 count, Line&& line) {
  // The answer is cleared before the early returns, so a hidden grid reports no hit rather than
  // leaving the caller's old value. The line style starts two bytes after the shown byte tested
  // next.
  if (hit) *hit = 0;
  if (ChartGetByte(c, gridOffset) == 0) return;
  const ChartLine style = ChartGetLineAt(c, gridOffset + 2);
  // An invisible line ends the work only when drawing. Probing and showing handles still go ahead,
  // so a grid that is shown but has no line fill can be found and marked.
  if (mode == kChart3DModeDraw && style.fill.kind == kChartFillNone) return;
  ChartSavedPen saved;
  const bool styled = mode == kChart3DModeDraw || mode == kChart3DModeProbe;
  if (styled) {
    ChartSavePenState(area, &saved);
    SInt16 width = 1;
    ChartApplyLineStyle(area, &width, style);
    // Value lines run across the box, so their thickness goes into the pen's second dimension;
    // category and series lines take it in the first.
    if (valueGrid)
      ChartPenSize(area, 1, width);
    else
      ChartPenSize(area, width, 1);
  }
  Point pts[3];
  for (SInt32 k = 0; k < count; ++k) {
    // The callback is called once per line and in ascending order. The axis grids rely on that,
    // because their callback moves its own positions on at each call.
    if (!line(k, pts)) break;
    if (mode == kChart3DModeHandles) {
      DrawPointHandles(area, 3, pts);
      continue;
    }
    ChartMoveTo(area, pts[0].h, pts[0].v);
    ChartLineTo(area, pts[1].h, pts[1].v);
    ChartLineTo(area, pts[2].h, pts[2].v);
    // The probe is checked after a whole three-point line has been traced, and the first hit ends
    // the walk, since the caller only learns whether the grid was hit.
    if (mode == kChart3DModeProbe && Frame3DProbeHit(probe)) {
      if (hit) *hit = 1;
      break;
    }
  }
  if (styled) {
    ChartRestorePenState(area, saved);
    Frame3DFinishStyledLine(area);
  }
}

// The pieces of an interpolated walk between two stored corners: the start
// and the whole Fixed step per interval, in v and h.
struct Frame3DStep {
  Fixed v = 0, h = 0;
};
Frame3DStep Frame3DStepBetween(const Chart3DProjection& p, int from, int to, SInt32 intervals) {
  Frame3DStep s;
  if (intervals <= 0) return s;
  // The difference is taken in 64 bits because two Fixed values of opposite sign can be too far
  // apart for 32. The division drops the remainder: 100.0 (6553600) in 3 intervals gives 2184533,
  // and three steps reach 6553599, one 65536th of a pixel short, which still rounds to 100.
  s.v = Fixed((SInt64(p.corner[to][0]) - p.corner[from][0]) / intervals);
  s.h = Fixed((SInt64(p.corner[to][1]) - p.corner[from][1]) / intervals);
  return s;
}

// The kept-label rule of the category and series labels.
bool Frame3DLabelKept(SInt16 i, SInt16 n, SInt16 k) {
  // The last label is kept at any interval, and a regular one too close to it is dropped to make
  // room. With n = 10 and k = 4 the regular candidates are 1, 5 and 9; label 9 fails because 10 -
  // 9 is not above 2, so 1, 5 and 10 remain.
  return k == 1 || i == n || ((i - 1) % k == 0 && n - i > k / 2);
}

// The walk of the category (series false) or series labels.
SInt16 Frame3DAxisLabels(ChartArea* area, SInt16 mode, UInt8* hit, Point where, Rect* unionRect,
                         ChartRecordHandle c, bool series) {
  // The result matters only in measure mode with an automatic interval, where it is the label
  // interval that should fit; in the other cases it is 1.
  if (hit) *hit = 0;
  if (unionRect) *unionRect = Rect{0, 0, 0, 0};
  const Size block = Chart3DLabelsOffset(series ? kChart3DSeriesAxis : kChart3DCategoryAxis);
  Rect u{0, 0, 0, 0};
  SInt16 result = 1;
  if (Frame3DBlockShown(c, block)) {
    Chart3DProjection p;
    ReadChart3DProjection(c, &p);
    ChartLabelStyle style = ChartGetLabelStyle(c, block);
    Frame3DTextScope text(area, style);
    const SInt16 n = series ? Frame3DSeriesCount(c) : Frame3DCategoryCount(c);
    const bool onTicks =
        ChartGetByte(c, series ? cr::kSeriesOnTicks3D : cr::kCategoriesOnTicks3D) != 0;
    // One category or series on ticks has no interval: it takes the whole
    // axis as one, so nothing divides by zero.
    const SInt32 intervals = std::max<SInt32>(1, onTicks ? n - 1 : n);
    // Series labels follow the bottom right edge from front to back, category labels the bottom
    // front edge from left to right.
    const int from = series ? 2 : 1;
    const int to = series ? 6 : 2;
    const Frame3DStep step = Frame3DStepBetween(p, from, to, intervals);
    Fixed v = p.corner[from][0];
    Fixed h = p.corner[from][1];
    // A category label owns a slot one step wide. On ticks the slot is moved back by half a step
    // so that its centre falls on the tick: four categories on an axis from 50 to 350 have steps
    // of 100, and the first slot runs from 0 to 100, centred on 50.
    if (!series && onTicks) {
      v -= step.v / 2;
      h -= step.h / 2;
    }
    // Series labels hang from a single point rather than a slot. Off ticks that point moves half a
    // step forward, to the middle of the series' interval.
    if (series && !onTicks) {
      v += step.v / 2;
      h += step.h / 2;
    }
    const Size intervalField = series ? cr::kSeriesLabelInterval : cr::kCategoryLabelInterval;
    const bool automatic = ChartGetByte(c, series ? cr::kAutoSeriesLabelInterval
                                                  : cr::kAutoCategoryLabelInterval) != 0;
    SInt16 k = ChartGetByte(c, intervalField);
    // A stored interval of zero would divide by zero in the kept-label test, so it is read as 1.
    // One larger than the label count is brought down to that count.
    if (k == 0) k = 1;
    if (k > n) k = std::max<SInt16>(n, 1);
    if (mode == kChart3DModeMeasure && automatic) k = 1;
    ChartValueTableHandle table = series ? GetChartSeriesTitles(c) : GetChartCategories(c);
    SInt16 widest = 0;
    for (SInt16 i = 1; i <= n; ++i) {
      Rect box;
      Fixed centreH = kChartNoCentre;
      SInt16 maxWidth = kChartNoMaxWidth;
      if (series) {
        const Point at = Frame3DScreenPoint(p, v, h);
        // The box has no size: it is an anchor 5 pixels right of and below the axis point, and the
        // text extends from there.
        box = Rect{SInt16(at.v + 5), SInt16(at.h + 5), SInt16(at.v + 5), SInt16(at.h + 5)};
        style.placement = 2;
      } else {
        const Point a = Frame3DScreenPoint(p, v, h);
        const Point b = Frame3DScreenPoint(p, v + step.v, h + step.h);
        // Turning the chart can make the axis run from right to left on screen, so the slot's
        // sides are sorted rather than taken in walk order.
        box.left = std::min(a.h, b.h);
        box.right = std::max(a.h, b.h);
        // The label starts 5 pixels below the lower end of its slot, so it clears the axis when
        // the edge slopes.
        box.top = SInt16(std::max(a.v, b.v) + 5);
        box.bottom = SInt16(box.top + text.lineHeight);
        maxWidth = SInt16(box.right - box.left);
        // The middle of the slot is taken in Fixed, which keeps a half pixel: left 10 and right 15
        // give 25 x 32768 = 819200, or 12.5.
        centreH = Fixed((SInt32(box.left) + box.right) * 32768);
      }
      // The position advances before a skipped label leaves the loop; otherwise the labels after
      // it would slide into the wrong slots.
      v += step.v;
      h += step.h;
      const bool kept = Frame3DLabelKept(i, n, k);
      // Measuring goes through the labels that will be skipped as well, so the widest of the whole
      // set decides the interval, and the measured union covers them too.
      if (!kept && mode != kChart3DModeMeasure) continue;
      const ChartValue value = ChartTableEntryValue(nullptr, i, table);
      Rect extent{0, 0, 0, 0};
      ChartDrawValueText(area, mode == kChart3DModeDraw, style, box, maxWidth, centreH,
                         kChartNoCentre, text.ascent, text.lineHeight, value, &extent);
      widest = std::max<SInt16>(widest, SInt16(extent.right - extent.left));
      Frame3DUnite(&u, extent);
      if (mode == kChart3DModeHandles) DrawRectHandles(area, extent);
      // The extent used for the hit test is that of the text itself, not of its slot. The first
      // label under the point ends the walk.
      if (mode == kChart3DModeProbe && PtInRect(where, &extent)) {
        if (hit) *hit = 1;
        break;
      }
    }
    if (mode == kChart3DModeMeasure && automatic && widest > 0) {
      // The widest label is divided into the width the labels cover. With 12 labels covering 300
      // pixels and the widest 60, five fit, and the interval becomes 12 / 5 + 1 = 3. The limit of
      // 255 is there because the interval is stored in one byte.
      const SInt32 fit = (SInt32(u.right) - u.left) / widest;
      if (fit < n) result = fit == 0 ? 255 : SInt16(std::min<SInt32>(255, n / fit + 1));
    }
  }
  // The block's rectangle in the record changes only when the caller asks for the union. A hidden
  // block then stores an empty rectangle, which title placement reads as having no labels to
  // clear.
  if (unionRect) {
    *unionRect = u;
    ChartSetRect(c, block + cr::kTextBlockRect, u);
  }
  return result;
}

// The title block's text as a value (length byte, then the characters).
ChartValue Frame3DTitleValue(ChartRecordHandle c, SInt16 which) {
  ChartValue value;
  value.type = kChartValueAlpha;
  Handle text = ChartGetHandleField(c, Chart3DTitleOffset(which) + cr::kTitleText);
  // With no text handle, or one whose block has been purged, the title stays an empty string.
  if (!text || !*text) return value;
  const Size size = GetHandleSize(text);
  if (size <= 0) return value;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*text);
  // The length byte is not taken at its word: a handle of 6 bytes holds at most 5 characters, even
  // if its first byte says 20.
  const Size length = std::min<Size>(bytes[0], size - 1);
  value.alpha[0] = UInt8(length);
  // The handle is not locked, so no call that can move memory may be put between taking the
  // pointer above and this copy.
  std::memcpy(value.alpha + 1, bytes + 1, size_t(length));
  return value;
}

// Places title `which`: measured at (0, 0, 100, 100), then moved beside its
// edge of the box.
Rect Frame3DPlaceTitle(ChartArea* area, SInt16 which, ChartRecordHandle c,
                       const Chart3DProjection& p) {
  const Size block = Chart3DTitleOffset(which);
  // The title routine reads its box from the record, so the trial rectangle has to be stored
  // before measuring. It is replaced by the measured extent at the end, even when that is empty.
  ChartSetRect(c, block + cr::kTextBlockRect, Rect{0, 0, 100, 100});
  Rect r{0, 0, 0, 0};
  Chart3DAxisTitle(area, false, which, &r, c);
  if (!Frame3DRectEmpty(r)) {
    const SInt16 width = SInt16(r.right - r.left);
    const SInt16 height = SInt16(r.bottom - r.top);
    SInt16 left = r.left;
    SInt16 top = r.top;
    if (which == kChart3DCategoryAxis) {
      const Point a = Chart3DCornerPoint(p, 1);
      const Point b = Chart3DCornerPoint(p, 2);
      const SInt16 lo = std::min(a.h, b.h), hi = std::max(a.h, b.h);
      // Centres the title on the front edge as it appears on screen. An edge from 40 to 140 and a
      // title 30 wide give 40 + (100 - 30) / 2 = 75; a title wider than the edge sticks out on
      // both sides.
      left = SInt16(lo + ((hi - lo - width) >> 1));
      const Rect labels =
          ChartGetRect(c, Chart3DLabelsOffset(kChart3DCategoryAxis) + cr::kTextBlockRect);
      // The title sits 4 pixels below the category labels, or right at the edge when there are
      // none. The label rectangle therefore has to come from the current layout, measured before
      // titles are placed.
      top = Frame3DRectEmpty(labels) ? std::max(a.v, b.v) : SInt16(labels.bottom + 4);
    } else if (which == kChart3DValueAxis) {
      const Point a = Chart3DCornerPoint(p, 1);
      const Point b = Chart3DCornerPoint(p, 0);
      const SInt16 lo = std::min(a.v, b.v), hi = std::max(a.v, b.v);
      top = SInt16(lo + ((hi - lo - height) >> 1));
      const Rect labels =
          ChartGetRect(c, Chart3DLabelsOffset(kChart3DValueAxis) + cr::kTextBlockRect);
      // The value title is placed by its right side, 4 pixels left of the labels or of the axis,
      // so a longer title grows away from the box.
      const SInt16 right =
          Frame3DRectEmpty(labels) ? SInt16(std::min(a.h, b.h) - 4) : SInt16(labels.left - 4);
      left = SInt16(right - width);
    } else {
      const Point a = Chart3DCornerPoint(p, 2);
      const Point b = Chart3DCornerPoint(p, 6);
      const SInt16 lo = std::min(a.v, b.v), hi = std::max(a.v, b.v);
      top = SInt16(lo + ((hi - lo - height) >> 1));
      const Rect labels =
          ChartGetRect(c, Chart3DLabelsOffset(kChart3DSeriesAxis) + cr::kTextBlockRect);
      left = Frame3DRectEmpty(labels) ? SInt16(std::max(a.h, b.h) + 4) : SInt16(labels.right + 4);
    }
    OffsetRect(&r, SInt16(left - r.left), SInt16(top - r.top));
  }
  ChartSetRect(c, block + cr::kTextBlockRect, r);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------

Size Chart3DLabelsOffset(SInt16 axis) {
  return cr::kAxisLabels3D + Size(axis) * cr::kAxisTextBlockSize;
}
Size Chart3DTitleOffset(SInt16 axis) { return cr::kAxisTitles3D + Size(axis) * cr::kAxisTitleSize; }
Size Chart3DWallOffset(SInt16 wall) { return cr::kWalls + Size(wall) * cr::kWallSize; }
// Each axis has two consecutive grid styles, minor first and then major. The major grid of axis 2
// is thus entry 2 x 2 + 1 = 5. The axis is not range-checked here or in the offset functions
// above.
Size Chart3DGridOffset(SInt16 axis, bool major) {
  return cr::kGrids3D + Size(2 * axis + (major ? 1 : 0)) * cr::kGridStyleSize;
}

void ReadChart3DProjection(ChartRecordHandle c, Chart3DProjection* out) {
  *out = Chart3DProjection{};
  // A record too short to hold a projection gives zeros in each field instead of a read past its
  // end.
  if (ChartRecordLength(c) < cr::kProjection + cr::kProjectionSize) return;
  Size at = cr::kProjection;
  // Fields are read in sequence, four bytes at a time, so the order of the calls below is the
  // storage format. It has to match WriteChart3DProjection exactly, including yMax coming before
  // yMin.
  auto next = [&]() {
    const SInt32 v = ChartGet32(c, at);
    at += 4;
    return v;
  };
  out->scale = next();
  out->centreH = next();
  out->centreV = next();
  out->negAngleH = next();
  out->negAngleV = next();
  out->sinH = next();
  out->cosH = next();
  out->sinV = next();
  out->cosV = next();
  out->pivotX = next();
  out->pivotY = next();
  out->pivotZ = next();
  for (auto& corner : out->corner) {
    corner[0] = next();
    corner[1] = next();
  }
  out->xMin = next();
  out->xMax = next();
  out->yMax = next();
  out->yMin = next();
  out->zMin = next();
  out->zMax = next();
}

void WriteChart3DProjection(ChartRecordHandle c, const Chart3DProjection& p) {
  // Short records are left untouched, the counterpart of the zeros ReadChart3DProjection returns
  // for them.
  if (ChartRecordLength(c) < cr::kProjection + cr::kProjectionSize) return;
  Size at = cr::kProjection;
  auto put = [&](SInt32 v) {
    ChartSet32(c, at, v);
    at += 4;
  };
  for (SInt32 v : {p.scale, p.centreH, p.centreV, p.negAngleH, p.negAngleV, p.sinH, p.cosH, p.sinV,
                   p.cosV, p.pivotX, p.pivotY, p.pivotZ})
    put(v);
  for (const auto& corner : p.corner) {
    put(corner[0]);
    put(corner[1]);
  }
  for (SInt32 v : {p.xMin, p.xMax, p.yMax, p.yMin, p.zMin, p.zMax}) put(v);
}

// The remainder keeps the sign of the angle: 450 degrees becomes 90, and -450 becomes -90, not
// 270.
Fixed Chart3DReduceAngle(Fixed degrees) { return Fixed(SInt32(degrees) % (360 << 16)); }

OSErr InitChart3D(ChartArea*, ChartRecordHandle chart, Size length) {
  if (!chart || length < kChartRecord3DBase) return paramErr;
  const OSErr err = SetChartRecordLength(chart, length);
  if (err != noErr) return err;
  // The pointer is taken after the record has been resized, since resizing may move its block.
  // Only the part beyond the base length is cleared; the fields below it keep their values.
  std::memset(reinterpret_cast<UInt8*>(*AsHandle(chart)) + kChartRecord3DBase, 0,
              size_t(length - kChartRecord3DBase));
  return noErr;
}

// Turns the point about the vertical line through the pivot first, then tilts it. The order
// matters, because the tilt uses the z that the turn has produced. The resulting z is the depth
// after the turn only; the tilt changes y alone. The result is built in a local copy, so in and
// out may be the same point.
void Chart3DRotatePoint(ChartArea*, const ChartPoint3D& in, ChartPoint3D* out,
                        const Chart3DProjection& p) {
  ChartPoint3D r = in;
  // A zero angle skips the multiplication, so unturned coordinates come through exactly, free of
  // rounding.
  if (p.negAngleH != 0) {
    const Fixed dx = in.x - p.pivotX;
    const Fixed dz = in.z - p.pivotZ;
    r.x = p.pivotX + FracMul(dx, p.cosH) - FracMul(dz, p.sinH);
    r.z = p.pivotZ + FracMul(dx, p.sinH) + FracMul(dz, p.cosH);
  }
  if (p.negAngleV != 0)
    r.y = p.pivotY + FracMul(in.y - p.pivotY, p.cosV) - FracMul(r.z - p.pivotZ, p.sinV);
  *out = r;
}

void Chart3DComputeProjection(ChartArea* area, ChartRecordHandle c) {
  const Rect plot = GetChartPlotRect(c);
  Chart3DProjection p;
  // The box is inset by one pixel on each side of the plot, which leaves room for its outline.
  const Fixed L = Fixed((SInt32(plot.left) + 1) << 16);
  const Fixed R = Fixed((SInt32(plot.right) - 1) << 16);
  const Fixed T = Fixed((SInt32(plot.top) + 1) << 16);
  const Fixed B = Fixed((SInt32(plot.bottom) - 1) << 16);
  // A plot of 2 pixels or less has no inside: the box collapses to its
  // centre line rather than turning inside out.
  const Fixed W = std::max<Fixed>(0, R - L);
  const Fixed H = std::max<Fixed>(0, B - T);
  // The box is as deep as the larger of its width and height.
  const Fixed D = W > H ? W : H;
  p.negAngleH = -Chart3DReduceAngle(ChartGet32(c, cr::kViewAngleH));
  p.negAngleV = -Chart3DReduceAngle(ChartGet32(c, cr::kViewAngleV));
  p.pivotX = (L + R) >> 1;
  p.pivotY = (T + B) >> 1;
  p.pivotZ = D >> 1;
  const Fixed thetaH = FixDiv(p.negAngleH, kChart3DDegreesPerRadian);
  const Fixed thetaV = FixDiv(p.negAngleV, kChart3DDegreesPerRadian);
  p.sinH = FracSin(thetaH);
  p.cosH = FracCos(thetaH);
  p.sinV = FracSin(thetaV);
  p.cosV = FracCos(thetaV);
  // The far side is found by adding the full width to the near side rather than half of it to the
  // pivot, so an odd width loses nothing when halved. The height is treated the same way below.
  p.xMin = p.pivotX - (W >> 1);
  p.xMax = p.xMin + W;
  p.yMin = p.pivotY - (H >> 1);
  p.yMax = p.yMin + H;
  p.zMin = 0;
  p.zMax = D;
  // In the stored order: front top left, front bottom left, front bottom
  // right, front top right, then the same at the back.
  const ChartPoint3D model[8] = {{p.xMin, p.yMax, 0}, {p.xMin, p.yMin, 0}, {p.xMax, p.yMin, 0},
                                 {p.xMax, p.yMax, 0}, {p.xMin, p.yMax, D}, {p.xMin, p.yMin, D},
                                 {p.xMax, p.yMin, D}, {p.xMax, p.yMax, D}};
  ChartPoint3D turned[8];
  // These collect the extent of the turned box, from which the scale is derived. The first corner
  // initialises all four, so the starting zeros do not count.
  Fixed xs = 0, xl = 0, ys = 0, yl = 0;
  for (int i = 0; i < 8; ++i) {
    Chart3DRotatePoint(area, model[i], &turned[i], p);
    if (i == 0 || turned[i].x < xs) xs = turned[i].x;
    if (i == 0 || turned[i].x > xl) xl = turned[i].x;
    if (i == 0 || turned[i].y < ys) ys = turned[i].y;
    if (i == 0 || turned[i].y > yl) yl = turned[i].y;
  }
  // A turned extent of zero cannot be divided by, so that direction then asks for no scaling.
  const Fixed sx = xl - xs > 0 ? FixDiv(W, xl - xs) : kFixed1;
  const Fixed sy = yl - ys > 0 ? FixDiv(H, yl - ys) : kFixed1;
  // The smaller factor applies to both directions, which keeps the proportions and fits the turned
  // box into the plot. If a width of 200 turns into 283, the horizontal factor is about 0.707.
  p.scale = std::min(sx, sy);
  // A plot without width or height yields a factor of zero; using 1 instead keeps the other
  // direction from collapsing as well.
  if (p.scale <= 0) p.scale = kFixed1;
  p.centreH = p.pivotX;
  p.centreV = p.pivotY;
  for (int i = 0; i < 8; ++i) {
    // Corners are scaled about the centre and stored v first, then h. The v is still unmirrored
    // here and grows upwards; Frame3DMirrorV flips it when a screen point is made.
    p.corner[i][0] = p.centreV + FixMul(turned[i].y - p.centreV, p.scale);
    p.corner[i][1] = p.centreH + FixMul(turned[i].x - p.centreH, p.scale);
  }
  // The frame's drawing and label routines read the projection back from the record, so it has to
  // be stored before they run.
  WriteChart3DProjection(c, p);
}

// Repeats the arithmetic used for the stored corners, so a model point that coincides with a
// corner of the box lands on the same pixel as the frame.
void Chart3DProjectPoint(ChartArea* area, const ChartPoint3D& model, Point* out,
                         const Chart3DProjection& p) {
  ChartPoint3D r;
  Chart3DRotatePoint(area, model, &r, p);
  out->h = ChartFixedToLong(p.centreH + FixMul(r.x - p.centreH, p.scale));
  out->v = Frame3DMirrorV(p.centreV, p.centreV + FixMul(r.y - p.centreV, p.scale), 0);
}

void Chart3DProjectPoints(ChartArea* area, SInt16 count, const ChartPoint3D* model, Point* out,
                          const Chart3DProjection& p) {
  for (SInt16 i = 0; i < count; ++i) Chart3DProjectPoint(area, model[i], &out[i], p);
}

Point Chart3DCornerPoint(const Chart3DProjection& p, int corner, Fixed raise) {
  // An index outside 0..7 falls back to the nearest valid corner instead of reading beyond the
  // table.
  corner = std::clamp(corner, 0, 7);
  return Frame3DScreenPoint(p, p.corner[corner][0], p.corner[corner][1], raise);
}

// Entries count from 1, and either attribute list may be null. An entry beyond the end of a list
// simply leaves out that part of the face. The fill comes before the outline so that it does not
// cover it.
void Chart3DPaintFace(ChartArea* area, SInt16 count, const Point* points, SInt16 entry,
                      Handle fills, Handle lines) {
  if (count < 2 || !points || entry < 1) return;
  if (fills && entry <= ChartAttributeCount(fills)) {
    const ChartFill fill = GetFillEntry(fills, entry);
    if (fill.kind != kChartFillNone) Frame3DFillPolygon(area, count, points, fill);
  }
  if (lines && entry <= ChartAttributeCount(lines)) {
    const ChartLine line = GetLineEntry(lines, entry);
    if (line.fill.kind != kChartFillNone) {
      ChartApplyLineStyle(area, nullptr, line);
      Frame3DOutline(area, count, points);
      Frame3DFinishStyledLine(area);
    }
  }
}

void Chart3DWallCorners(Point out[4], SInt16 wall, const Chart3DProjection& p) {
  // Wall 0 is the back, wall 1 the left side and wall 2 the floor. The corners are listed in order
  // around each face; a different order could make the polygon cross itself.
  static constexpr int kCorners[3][4] = {{5, 4, 7, 6}, {0, 4, 5, 1}, {1, 5, 6, 2}};
  const int w = std::clamp<int>(wall, 0, 2);
  for (int i = 0; i < 4; ++i) out[i] = Chart3DCornerPoint(p, kCorners[w][i]);
}

void Chart3DDrawWall(ChartArea* area, SInt16 wall, ChartRecordHandle c) {
  if (wall < 0 || wall > 2) return;
  Chart3DProjection p;
  ReadChart3DProjection(c, &p);
  Point pts[4];
  Chart3DWallCorners(pts, wall, p);
  // A wall's record starts with its line style, and the fill follows directly after it.
  const Size at = Chart3DWallOffset(wall);
  const ChartLine line = ChartGetLineAt(c, at);
  const ChartFill fill = ChartGetFill(c, at + cr::kLineSize);
  if (fill.kind != kChartFillNone) Frame3DFillPolygon(area, 4, pts, fill);
  if (line.fill.kind != kChartFillNone) {
    ChartApplyLineStyle(area, nullptr, line);
    Frame3DOutline(area, 4, pts);
    Frame3DFinishStyledLine(area);
  }
  // Wall colours must not carry over into what is drawn next, so the foreground returns to black
  // even if the wall had neither fill nor line.
  ChartForeBlack();
}

namespace {

// The category (series false) or series grid: n + 1 lines at even steps
// along the axis, each through three edges of the box (from corner from[k]
// towards corner to[k]), n the axis's intervals.
void Frame3DAxisGrid(ChartArea* area, SInt16 mode, const Chart3DProbe* probe, UInt8* hit,
                     ChartRecordHandle c, bool series) {
  if (hit) *hit = 0;
  // Items on ticks sit on the lines, so n of them span n - 1 intervals; otherwise each fills an
  // interval of its own. Five categories give 5 intervals and 6 lines off ticks, or 4 intervals
  // and 5 lines on ticks.
  const SInt32 n =
      series
          ? SInt32(Frame3DSeriesCount(c)) - (ChartGetByte(c, cr::kSeriesOnTicks3D) ? 1 : 0)
          : SInt32(Frame3DCategoryCount(c)) - (ChartGetByte(c, cr::kCategoriesOnTicks3D) ? 1 : 0);
  if (n <= 0) return;
  Chart3DProjection p;
  ReadChart3DProjection(c, &p);
  // Category lines cross the floor from front to back and climb the back wall. Series lines cross
  // the floor from right to left and climb the left wall. The three edges supply the start, bend
  // and end of each line.
  static constexpr int kCategoryEdges[3][2] = {{1, 2}, {5, 6}, {4, 7}};
  static constexpr int kSeriesEdges[3][2] = {{2, 6}, {1, 5}, {0, 4}};
  const auto& edges = series ? kSeriesEdges : kCategoryEdges;
  Frame3DStep step[3];
  Fixed v[3], h[3];
  for (int k = 0; k < 3; ++k) {
    step[k] = Frame3DStepBetween(p, edges[k][0], edges[k][1], n);
    v[k] = p.corner[edges[k][0]][0];
    h[k] = p.corner[edges[k][0]][1];
  }
  const Size offset = Chart3DGridOffset(series ? kChart3DSeriesAxis : kChart3DCategoryAxis, true);
  Frame3DGrid(area, mode, probe, hit, c, offset, false, n + 1, [&](SInt32, Point* pts) {
    for (int k = 0; k < 3; ++k) {
      pts[k] = Frame3DScreenPoint(p, v[k], h[k]);
      // The positions live outside the callback and move one step per line, which is why the line
      // index is ignored. Asking for a line twice or out of order would shift the rest of the
      // grid.
      v[k] += step[k].v, h[k] += step[k].h;
    }
    return true;
  });
}

}  // namespace

void Chart3DCategoryGrid(ChartArea* area, SInt16 mode, const Chart3DProbe* probe, UInt8* hit,
                         ChartRecordHandle c) {
  Frame3DAxisGrid(area, mode, probe, hit, c, false);
}

void Chart3DSeriesGrid(ChartArea* area, SInt16 mode, const Chart3DProbe* probe, UInt8* hit,
                       ChartRecordHandle c) {
  Frame3DAxisGrid(area, mode, probe, hit, c, true);
}

void Chart3DValueGrid(ChartArea* area, SInt16 mode, const Chart3DProbe* probe, UInt8* hit,
                      SInt16 which, ChartRecordHandle c) {
  if (hit) *hit = 0;
  Chart3DProjection p;
  ReadChart3DProjection(c, &p);
  // The raises are gathered first because Frame3DGrid needs the number of lines before it starts.
  // A which of 0 selects the minor step and grid style, any other value the major ones.
  std::vector<Fixed> raises;
  Frame3DWalkValues(c, which != 0, [&](double t) {
    raises.push_back(Frame3DRaise(c, t));
    return true;
  });
  Frame3DGrid(area, mode, probe, hit, c, Chart3DGridOffset(kChart3DValueAxis, which != 0), true,
              SInt32(raises.size()), [&](SInt32 k, Point* pts) {
                const Fixed raise = raises[size_t(k)];
                // Each line runs along the left wall from front to back and then across the back
                // wall, all three points raised by the same amount.
                pts[0] = Chart3DCornerPoint(p, 1, raise);
                pts[1] = Chart3DCornerPoint(p, 5, raise);
                pts[2] = Chart3DCornerPoint(p, 6, raise);
                return true;
              });
}

SInt16 Chart3DCategoryLabels(ChartArea* area, SInt16 mode, UInt8* hit, Point where, Rect* unionRect,
                             ChartRecordHandle chart) {
  return Frame3DAxisLabels(area, mode, hit, where, unionRect, chart, false);
}

SInt16 Chart3DSeriesLabels(ChartArea* area, SInt16 mode, UInt8* hit, Point where, Rect* unionRect,
                           ChartRecordHandle chart) {
  return Frame3DAxisLabels(area, mode, hit, where, unionRect, chart, true);
}

void Chart3DValueLabels(ChartArea* area, bool draw, UInt8* overlap, Rect* unionRect,
                        ChartRecordHandle c) {
  if (overlap) *overlap = 0;
  const Size block = Chart3DLabelsOffset(kChart3DValueAxis);
  Rect u{0, 0, 0, 0};
  if (Frame3DBlockShown(c, block)) {
    Chart3DProjection p;
    ReadChart3DProjection(c, &p);
    ChartLabelStyle style = ChartGetLabelStyle(c, block);
    // The stored placement is overridden, because these labels are anchored at a point beside the
    // axis.
    style.placement = 1;
    Frame3DTextScope text(area, style);
    // A raise changes v alone, so one h serves the whole column: 5 pixels left of the front left
    // edge.
    const SInt16 h = SInt16(ChartFixedToLong(p.corner[1][1]) - 5);
    const UInt8 kind = ChartGetByte(c, cr::kValueScaleKind);
    const bool automatic = ChartGetByte(c, cr::kAutoMajorStep) != 0;
    Rect previous{0, 0, 0, 0};
    Frame3DWalkValues(c, true, [&](double t) {
      const SInt16 v = Chart3DCornerPoint(p, 1, Frame3DRaise(c, t)).v;
      ChartValue value;
      if (kind == kChartScaleDate) {
        value.type = kChartValueDate;
        SInt16 day = 0, month = 0, year = 0;
        ChartDayToDate(SInt32(t), &day, &month, &year);
        value.date = HostDate{day, month, year};
      } else {
        value.type = kChartValueReal;
        // A log scale holds exponents, so the text shows the power: t = 3 is labelled 1000.
        value.real = kind == kChartScaleLog ? std::pow(10.0, t) : t;
      }
      Rect extent{0, 0, 0, 0};
      ChartDrawValueText(area, draw, style, Rect{v, h, v, h}, kChartNoMaxWidth, kChartNoCentre,
                         Fixed(SInt32(v) << 16), text.ascent, text.lineHeight, value, &extent);
      Frame3DUnite(&u, extent);
      // Each label is compared only with the one before it, since they follow one another along
      // the axis. An empty extent, on either side, cannot count as an overlap.
      if (overlap && !Frame3DRectEmpty(previous) && !Frame3DRectEmpty(extent)) {
        Rect common;
        if (SectRect(&previous, &extent, &common)) {
          *overlap = 1;
          // With an automatic step one collision settles the answer, so the walk stops and the
          // union covers just the labels so far. With a fixed step it goes on and the union
          // becomes complete. Callers that pass no overlap pointer get the full walk as well.
          if (automatic) return false;
        }
      }
      previous = extent;
      return true;
    });
  }
  if (unionRect) {
    *unionRect = u;
    ChartSetRect(c, block + cr::kTextBlockRect, u);
  }
}

// Has the form ComputeAxisScale expects of its measuring callback. It draws nothing, but it does
// store the labels' rectangle in the record; Chart3DLayoutParts measures again once the scale is
// final.
void Chart3DMeasureValueLabels(ChartArea* area, SInt16, UInt8* overlap, Rect* outRect,
                               ChartRecordHandle chart) {
  Rect u{0, 0, 0, 0};
  Chart3DValueLabels(area, false, overlap, &u, chart);
  if (outRect) *outRect = u;
}

void Chart3DAxisTitle(ChartArea* area, bool draw, SInt16 which, Rect* out, ChartRecordHandle c) {
  if (out) *out = Rect{0, 0, 0, 0};
  if (which < 0 || which > 2) return;
  const Size block = Chart3DTitleOffset(which);
  if (!Frame3DBlockShown(c, block)) return;
  ChartLabelStyle style = ChartGetLabelStyle(c, block);
  // The title is plain text, so number formatting is reset before it is drawn.
  style.format = ChartDisplayFormat{};
  Frame3DTextScope text(area, style);
  const Rect box = ChartGetRect(c, block + cr::kTextBlockRect);
  const Fixed centreH = Fixed((SInt32(box.left) + box.right) * 32768);
  Rect extent{0, 0, 0, 0};
  // Of the stored rectangle only the top and the horizontal centre are used; the box passed on has
  // no height. This is how a title that was measured and moved by Frame3DPlaceTitle is drawn again
  // in its new place.
  ChartDrawValueText(area, draw, style, Rect{box.top, box.left, box.top, box.right},
                     kChartNoMaxWidth, centreH, kChartNoCentre, text.ascent, text.lineHeight,
                     Frame3DTitleValue(c, which), &extent);
  if (out) *out = extent;
}

void Chart3DOuterMargins(ChartArea* area, SInt16* horizontal, SInt16* vertical,
                         ChartRecordHandle c) {
  const Rect plot = GetChartPlotRect(c);
  // Starts from the plot and pushes its sides out to the surrounding parts. Value labels can push
  // all four sides, the other blocks just the one they lie on. The rectangles are those stored by
  // the last layout, so one must have run.
  Rect r = plot;
  auto rectOf = [&](Size block) { return ChartGetRect(c, block + cr::kTextBlockRect); };
  const Size valueLabels = Chart3DLabelsOffset(kChart3DValueAxis);
  if (Frame3DBlockShown(c, valueLabels)) Frame3DUnite(&r, rectOf(valueLabels));
  for (Size block :
       {Chart3DLabelsOffset(kChart3DCategoryAxis), Chart3DTitleOffset(kChart3DCategoryAxis)}) {
    const Rect b = rectOf(block);
    if (Frame3DBlockShown(c, block) && !Frame3DRectEmpty(b))
      r.bottom = std::max(r.bottom, b.bottom);
  }
  for (Size block :
       {Chart3DLabelsOffset(kChart3DSeriesAxis), Chart3DTitleOffset(kChart3DSeriesAxis)}) {
    const Rect b = rectOf(block);
    if (Frame3DBlockShown(c, block) && !Frame3DRectEmpty(b)) r.right = std::max(r.right, b.right);
  }
  const Size valueTitle = Chart3DTitleOffset(kChart3DValueAxis);
  const Rect vt = rectOf(valueTitle);
  if (Frame3DBlockShown(c, valueTitle) && !Frame3DRectEmpty(vt)) r.left = std::min(r.left, vt.left);
  // The overhang on the two opposite sides is added up. A plot from 0 to 200 with value labels
  // starting at -30 and a series title ending at 240 gives 30 + 40 = 70.
  SInt32 mh = (SInt32(plot.left) - r.left) + (SInt32(r.right) - plot.right);
  SInt32 mv = (SInt32(plot.top) - r.top) + (SInt32(r.bottom) - plot.bottom);
  if (ChartGetByte(c, cr::kLegend + cr::kLegendShown) != 0) {
    SInt16 lh = 0, lv = 0;
    ChartLegendMargins(area, &lh, &lv, c);
    mh += lh;
    mv += lv;
  }
  // The sums are formed in 32 bits and limited here, so a large overhang cannot change sign when
  // narrowed to SInt16.
  if (horizontal) *horizontal = SInt16(std::clamp<SInt32>(mh, -32767, 32767));
  if (vertical) *vertical = SInt16(std::clamp<SInt32>(mv, -32767, 32767));
}

void Chart3DLayoutParts(ChartArea* area, ChartRecordHandle c) {
  Chart3DProjection p;
  ReadChart3DProjection(c, &p);
  Rect u = GetChartPlotRect(c);
  Rect r{0, 0, 0, 0};
  // Labels have to be measured before the titles are placed, because a title is positioned against
  // the rectangle its axis labels have just stored. The value scale and projection must already be
  // final at this point.
  SInt16 interval = Chart3DCategoryLabels(area, kChart3DModeMeasure, nullptr, Point{0, 0}, &r, c);
  // The suggested interval is stored only when it is automatic; an interval set by the user is
  // left alone.
  if (ChartGetByte(c, cr::kAutoCategoryLabelInterval))
    ChartSetByte(c, cr::kCategoryLabelInterval, UInt8(interval));
  Frame3DUnite(&u, r);
  Chart3DValueLabels(area, false, nullptr, &r, c);
  Frame3DUnite(&u, r);
  interval = Chart3DSeriesLabels(area, kChart3DModeMeasure, nullptr, Point{0, 0}, &r, c);
  if (ChartGetByte(c, cr::kAutoSeriesLabelInterval))
    ChartSetByte(c, cr::kSeriesLabelInterval, UInt8(interval));
  Frame3DUnite(&u, r);
  for (SInt16 which = 0; which < 3; ++which) Frame3DUnite(&u, Frame3DPlaceTitle(area, which, c, p));
  // The legend is laid out last, against the union of everything else, and receives that union by
  // pointer before it is stored as the chart's total rectangle.
  ChartLayoutLegend(area, &u, c);
  ChartSetRect(c, cr::kTotalRect, u);
}

void Chart3DLayout(ChartArea* area, ChartRecordHandle c) {
  Rect plot = GetChartPlotRect(c);
  // The plot moves to the origin and keeps its size, so parts to its left or above it get negative
  // coordinates.
  plot = Rect{0, 0, SInt16(plot.bottom - plot.top), SInt16(plot.right - plot.left)};
  ChartSetRect(c, cr::kPlotRect, plot);
  WriteChart3DProjection(c, Chart3DProjection{});
  Chart3DComputeProjection(area, c);
  Chart3DProjection p;
  ReadChart3DProjection(c, &p);
  // The projected height of the front left edge, in pixels for the scale
  // computation, then the scale turned into Fixed units of that height.
  const Fixed edge = p.corner[0][0] - p.corner[1][0];
  // The edge is positive because corner 0 is the top of the front left edge and v still grows
  // upwards. Tilting the box shortens it, so a steeper view gives the scale fewer pixels to work
  // with.
  const SInt16 pixels = ChartFixedToLong(edge);
  Rect labels{0, 0, 0, 0};
  // The flag must be set for exactly this call, during which the measuring callback runs. Left on,
  // it would make later raises 65536 times too large.
  gFrame3DScaleInPixels = true;
  ComputeAxisScale(area, Chart3DMeasureValueLabels, &labels, pixels, 16, c, nullptr);
  gFrame3DScaleInPixels = false;
  const double span = ChartGetReal(c, cr::kScaleMax) - ChartGetReal(c, cr::kScaleMin);
  // Spreads the edge over the span of the scale, so that scaleMax reaches corner 0. An edge of 150
  // pixels is 9830400, and a span of 50 gives 196608 per unit, or 3 pixels. An empty span stores
  // 0, which puts each value at the foot of the axis.
  const double units = span > 0 && std::isfinite(span) ? double(edge) / span : 0;
  ChartSetReal(c, cr::kUnitsToPixels, units);
  Chart3DLayoutParts(area, c);
  ChartSetByte(c, cr::kChartChanged, 1);
}

void Chart3DFitToBounds(ChartArea* area, ChartRecordHandle c) {
  const Rect bounds = GetChartBoundsRect(c);
  if (Frame3DRectEmpty(bounds)) return;
  const Rect total = GetChartTotalRect(c);
  const SInt32 bw = SInt32(bounds.right) - bounds.left, bh = SInt32(bounds.bottom) - bounds.top;
  const SInt32 tw = SInt32(total.right) - total.left, th = SInt32(total.bottom) - total.top;
  // Only the size is compared; where the bounds lie plays no part.
  if (bw == tw && bh == th) return;
  SInt16 mh = 0, mv = 0;
  Chart3DOuterMargins(area, &mh, &mv, c);
  const Rect plot = GetChartPlotRect(c);
  const SInt32 pw = SInt32(plot.right) - plot.left, ph = SInt32(plot.bottom) - plot.top;
  // A direction that already fits keeps its plot size. The other gets the bounds less the margins,
  // but at least 10 pixels: bounds 400 wide with margins of 100 give a plot of 300. This is a
  // single pass, and the margins are those of the previous layout.
  const SInt32 nw = bw == tw ? pw : std::clamp<SInt32>(bw - mh, 10, 32767);
  const SInt32 nh = bh == th ? ph : std::clamp<SInt32>(bh - mv, 10, 32767);
  // If the limits above leave the plot as it was, a new layout would change nothing and is
  // skipped.
  if (nw == pw && nh == ph) return;
  ChartSetRect(c, cr::kPlotRect, Rect{0, 0, SInt16(nh), SInt16(nw)});
  Chart3DLayout(area, c);
}

void Chart3DDraw(ChartArea* area, Chart3DSeriesDrawProc drawSeries, ChartRecordHandle c) {
  RgnHandle clip = nullptr;
  // Clip, text and line state are saved here and restored at the end. A return added in between
  // would skip that and leave the caller's port altered.
  ChartSaveClip(&clip);
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartPenState line;
  ChartSaveLineState(area, &line);
  PenNormal();
  ChartForeBlack();
  ClipToRect(area, GetChartTotalRect(c), clip);

  // Drawing goes from back to front: walls, then grids on them, then labels and titles, with the
  // series and finally the legend on top. Changing the order changes what covers what.
  for (SInt16 wall = 0; wall < 3; ++wall) Chart3DDrawWall(area, wall, c);
  Chart3DSeriesGrid(area, kChart3DModeDraw, nullptr, nullptr, c);
  Chart3DCategoryGrid(area, kChart3DModeDraw, nullptr, nullptr, c);
  Chart3DValueGrid(area, kChart3DModeDraw, nullptr, nullptr, 0, c);
  Chart3DValueGrid(area, kChart3DModeDraw, nullptr, nullptr, 1, c);
  // Passing no union rectangle leaves the rectangles stored by the layout as they are, so drawing
  // does not alter the layout.
  Chart3DCategoryLabels(area, kChart3DModeDraw, nullptr, Point{0, 0}, nullptr, c);
  Chart3DValueLabels(area, true, nullptr, nullptr, c);
  Chart3DSeriesLabels(area, kChart3DModeDraw, nullptr, Point{0, 0}, nullptr, c);
  for (SInt16 which = 0; which < 3; ++which) Chart3DAxisTitle(area, true, which, nullptr, c);
  // The series are the caller's part. Without a procedure the empty frame is drawn.
  if (drawSeries) drawSeries(area, c);
  if (ChartGetByte(c, cr::kLegend + cr::kLegendShown) != 0) ChartDrawLegend(area, true, c);

  ChartRestoreClip(&clip);
  ChartRestoreLineState(area, line);
  ChartRestoreTextState(text);
}
