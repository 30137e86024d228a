// The 2D axes and grids. Each public twin below is one call of a routine
// that takes the orientation as a flag: the twins differ only in which
// direction is which, and writing that once keeps them from drifting apart.
//
// Stepping along the value axis (ticks, value grids, value labels) starts
// at scaleMin and stops at the first value whose pixel leaves the plot's
// extent along the axis; the ends count as inside. A step that cannot
// advance (0, negative, not a number, a date step under one unit, or a sum
// that no longer grows) steps nothing, and no walk goes past
// kAxesMaxValueSteps values, so a scale the frame did not expect never
// hangs a drawing.
#include "chart/engine/core/ChartAxes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart/base/ChartArithmetic.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/ChartDates.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "platform/Memory.h"
#include "platform/TransferModes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace cr = chartrec;

namespace chart_axes {
namespace {

// StepValues counts values against this limit, but the logarithmic grid counts decades, so a minor
// grid there can hold up to nine lines for each counted step.
constexpr int kAxesMaxValueSteps = 10000;
constexpr SInt16 kAxesMinStepPixels = 16;
constexpr SInt16 kAxesBlockGap = 5;

// Axis 0 is the category axis and axis 1 the value axis, in all four of these offset helpers.
Size AxisAt(SInt16 i) { return cr::kAxes2D + Size(i) * cr::kAxisSize; }
// Grids lie in pairs, two to an axis with the minor one first, so axis 1 with which 1 is the
// fourth entry.
Size GridAt(SInt16 axis, SInt16 which) {
  return cr::kGrids2D + Size(axis * 2 + which) * cr::kGridStyleSize;
}
Size LabelsAt(SInt16 i) { return cr::kAxisLabels2D + Size(i) * cr::kAxisTextBlockSize; }
Size TitleAt(SInt16 i) { return cr::kAxisTitles2D + Size(i) * cr::kAxisTitleSize; }

bool IsEmptyRect(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// An empty operand is left out instead of being merged. That lets callers start from {0, 0, 0, 0}
// and add label extents without the origin being pulled into the result.
Rect UnionOf(const Rect& a, const Rect& b) {
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
              std::max(a.right, b.right)};
}

// A 16.16 number held in 64 bits to the nearest pixel, halves away from 0.
SInt64 RoundFixed64(SInt64 f) { return f >= 0 ? (f + 0x8000) >> 16 : -((0x8000 - f) >> 16); }

// A 16.16 centre for ChartDrawValueText: never the "not given" value.
Fixed CentreOf(SInt64 f) { return Fixed(std::clamp<SInt64>(f, -0x7FFF0000LL, 0x7FFF0000LL)); }
// Pixel -32768 would become -0x80000000; the clamp in CentreOf turns it into -0x7FFF0000, which is
// pixel -32767.
Fixed CentreOfPixel(SInt16 pixel) { return CentreOf(SInt64(pixel) * 65536); }
// Half the sum in 16.16 is the sum times 32768, so no half pixel is lost: 10 and 21 give 15.5.
Fixed MiddleOf(SInt16 a, SInt16 b) { return CentreOf((SInt64(a) + b) * 32768); }

// The value scale the routines step over, read from a scale descriptor.
struct AxesScale {
  UInt8 kind = kChartScaleLinear;
  // On a logarithmic scale these are exponents of ten: 0 to 3 covers the values 1 to 1000. On a
  // date scale they are day numbers.
  double min = 0, max = 0;
  // The units matter on a date scale alone, where StepValues hands them to ChartDateAdd together
  // with the step.
  SInt16 minorUnit = kChartUnitPlain, majorUnit = kChartUnitPlain;
  double minorStep = 0, majorStep = 0;
  double unitsToPixels = 0;
  ChartFieldRef axis;  // the value axis's ChartAxis
  ChartFieldRef grid;  // its minor grid; the major one follows
  bool valueReversed = false;
  bool categoryReversed = false;
  // One-based number of the category at which the value axis crosses; 1 means the start of the
  // category axis, with no offset.
  SInt16 crossCategory = 1;
};

AxesScale ScaleOf(const ChartScaleDesc* desc, ChartRecordHandle chart) {
  // Declared outside the if because desc is pointed at it and is read until the end of the
  // routine.
  ChartScaleDesc standard;
  if (!desc) {
    GetScaleDescriptor(chart, &standard);
    desc = &standard;
  }
  AxesScale s;
  s.kind = desc->descKind;
  s.min = ChartGetRealField(desc->descScaleMin);
  s.max = ChartGetRealField(desc->descScaleMax);
  s.minorUnit = ChartGetInt16Field(desc->descMinorUnit);
  s.minorStep = ChartGetRealField(desc->descMinorStep);
  s.majorUnit = ChartGetInt16Field(desc->descMajorUnit);
  s.majorStep = ChartGetRealField(desc->descMajorStep);
  s.unitsToPixels = ChartGetRealField(desc->descUnitsToPixels);
  s.axis = desc->descAxis;
  s.grid = desc->descGrid;
  // Either axis reference may be unset, and its direction then stays unreversed. Routines that
  // need the value axis or the grid itself test s.axis or s.grid before they use it.
  if (s.axis)
    s.valueReversed = ChartGetByte(s.axis.block, Size(s.axis.offset) + cr::kAxisReversed) != 0;
  if (desc->descOtherAxis)
    s.categoryReversed = ChartGetByte(desc->descOtherAxis.block,
                                      Size(desc->descOtherAxis.offset) + cr::kAxisReversed) != 0;
  s.crossCategory = desc->descCrossCategory;
  return s;
}

// Pixels of v from the value origin, truncated; 0 for what is no number.
SInt64 ValuePixels(const AxesScale& s, double v) {
  // With min 10 and 2 pixels to the unit, 25.4 gives 30.8 and so 30 pixels. A result that is not
  // finite becomes 0, which puts the value on the origin.
  const double p = (v - s.min) * s.unitsToPixels;
  if (!std::isfinite(p)) return 0;
  // Clamped while still a double, because converting a double that does not fit the integer type
  // is undefined. The limit also leaves ample room for adding plot edges in 64 bits.
  return SInt64(std::clamp(p, -1e9, 1e9));
}

// The value axis across the plot: where the origin is, which way values
// grow, and the extent a stepped value must stay in.
struct ValueRun {
  // A value's pixel is origin + direction * ValuePixels(value). Low and high are the plot's edges
  // along the axis whichever way the values run.
  SInt64 origin = 0;
  SInt64 direction = 1;
  SInt64 low = 0, high = 0;
};

ValueRun ValueRunOf(const AxesScale& s, const Rect& plot, bool sideways) {
  ValueRun run;
  // Vertical coordinates grow downwards, so upright values normally run from the bottom with
  // direction -1. In a plot from 20 to 220, a value 30 pixels along lies at 190, or at 50 when the
  // axis is reversed.
  if (!sideways) {
    run.origin = s.valueReversed ? plot.top : plot.bottom;
    run.direction = s.valueReversed ? 1 : -1;
    run.low = plot.top;
    run.high = plot.bottom;
  } else {
    run.origin = s.valueReversed ? plot.right : plot.left;
    run.direction = s.valueReversed ? -1 : 1;
    run.low = plot.left;
    run.high = plot.right;
  }
  return run;
}

// Calls visit(value, pixel) for every stepped value inside the axis until
// it answers false.
template <class Visit>
void StepValues(const AxesScale& s, const ValueRun& run, double step, SInt16 unit, bool snap,
                Visit visit) {
  // Written as !(x > 0) so that a factor that is not a number is turned away too; x <= 0 would let
  // it through.
  if (!(s.unitsToPixels > 0) || !std::isfinite(s.unitsToPixels) || !std::isfinite(s.min)) return;
  const bool dates = s.kind == kChartScaleDate;
  SInt32 dateCount = 0;
  if (dates) {
    // Dates advance by whole units, so a step of 2.7 counts as 2. An infinite step passes the
    // first test and is brought down to 1e9 here, which keeps the conversion to SInt32 within
    // range.
    if (!(step >= 1)) return;
    dateCount = SInt32(std::min(std::trunc(step), 1e9));
  } else if (!(step > 0) || !std::isfinite(step)) {
    return;
  }
  // Date scales start on a whole day. The clamp keeps the first value inside SInt32, as the call
  // of ChartDateAdd below converts it.
  double v = dates ? std::trunc(std::clamp(s.min, -2e9, 2e9)) : s.min;
  for (int n = 0; n < kAxesMaxValueSteps; ++n) {
    // Each pixel is worked out from the value itself and not from the previous pixel, so the
    // truncation in ValuePixels does not add up along the axis.
    const SInt64 at = run.origin + run.direction * ValuePixels(s, v);
    // Leaving at the first value outside is enough, since values only grow and their pixels move
    // one way. Low and high are Rect edges, so a pixel that passes this test fits the SInt16 given
    // to visit.
    if (at < run.low || at > run.high) return;
    if (!visit(v, SInt16(at))) return;
    double next = 0;
    if (dates) {
      next = ChartDateAdd(SInt32(v), unit, dateCount);
    } else {
      next = v + step;
      // Repeated addition drifts: 0.7 + 0.1 is 0.7999999999999999 in doubles and would be shown as
      // such. The snapped value is also the start of the next step, so the error is not carried
      // on.
      if (snap) next = ChartSnapDecimal(next);
    }
    // Also ends the walk when the step is too small to count: at 1e16 a step of 1 leaves the
    // double as it was.
    if (!(next > v)) return;
    v = next;
  }
}

// The category axis's slots: their number (n - 1 with categoriesOnTicks,
// else n; at least 1 when there is a category) and n; 0 slots without
// categories.
struct CategorySlots {
  SInt32 categories = 0;
  SInt32 slots = 0;
  bool onTicks = false;
};

CategorySlots CategorySlotsOf(ChartRecordHandle chart) {
  CategorySlots c;
  c.categories = std::max<SInt32>(0, ChartValueTableCount(GetChartCategories(chart)));
  c.onTicks = ChartGetByte(chart, cr::kCategoriesOnTicks2D) != 0;
  // Five categories give 5 slots, or 4 on ticks. A single category on ticks gives 0 and no
  // category on ticks gives -1, so callers test for at least one slot or raise the divisor to 1
  // before they divide.
  c.slots = c.onTicks ? c.categories - 1 : c.categories;
  return c;
}

// The pen after an axis, tick or grid drawing while a picture records.
void AxesEndStyledLine(ChartArea* area) {
  // Does nothing unless a picture is recording. The drawing routines call it after their last line
  // and before they restore the saved pen.
  if (!area->recordingPicture) return;
  ChartPicLineWidth(area, 1, 1);
  ChartPenSize(area, 1, 1);
}

void PaintGridHandle(SInt16 h, SInt16 v) {
  // Rect takes top, left, bottom, right, hence v before h. Since QuickDraw leaves out the right
  // and bottom edges, -3 to +4 paints a square of 7 by 7 pixels centred on the point. It is
  // painted in whatever pen mode the caller has set.
  const Rect r{ChartPin16(SInt64(v) - 3), ChartPin16(SInt64(h) - 3), ChartPin16(SInt64(v) + 4),
               ChartPin16(SInt64(h) + 4)};
  PaintRect(&r);
}

// One grid's lines at the given coordinates in a mode: vertical lines run
// from the plot's top to its bottom, horizontal ones from left to right.
// A hit test stops at the first line within reach when stopAtHit.
void GridLines(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit, bool vertical,
               const std::vector<SInt16>& at, const ChartLine& line, bool stopAtHit,
               ChartRecordHandle chart) {
  const Rect plot = GetChartPlotRect(chart);
  if (mode == kChartGridDraw) {
    ChartSavedPen saved;
    ChartSavePenState(area, &saved);
    // ChartApplyLineStyle hands the line's width back in w. The pen then gets that width across
    // the line and 1 along it, so a thick grid line does not reach past the end of the plot by its
    // own thickness.
    SInt16 w = 1;
    ChartApplyLineStyle(area, &w, line);
    if (vertical)
      ChartPenSize(area, w, 1);
    else
      ChartPenSize(area, 1, w);
    for (SInt16 c : at) {
      if (vertical) {
        ChartMoveTo(area, c, plot.top);
        ChartLineTo(area, c, plot.bottom);
      } else {
        ChartMoveTo(area, plot.left, c);
        ChartLineTo(area, plot.right, c);
      }
    }
    AxesEndStyledLine(area);
    ChartRestorePenState(area, saved);
  } else if (mode == kChartGridHandles) {
    // Two handles to a line, one at each end on the plot's edge.
    for (SInt16 c : at) {
      if (vertical) {
        PaintGridHandle(c, plot.top);
        PaintGridHandle(c, plot.bottom);
      } else {
        PaintGridHandle(plot.left, c);
        PaintGridHandle(plot.right, c);
      }
    }
  } else if (mode == kChartGridHitTest) {
    // A thick pen is centred on its line: the reach grows by its offset.
    const SInt32 offset = vertical ? area->penOffsetH : area->penOffsetV;
    // A pen offset of -2 gives a reach of 4 pixels on either side; a thin line without an offset
    // can be hit within 2.
    const SInt32 reach = 2 + (offset < 0 ? -offset : offset);
    for (SInt16 c : at) {
      if (std::abs(SInt32(coordinate) - c) <= reach) {
        // The flag is set here but never cleared, so the caller has to start it at 0. Stopping
        // early changes nothing but the work done, because a later line could only set it to 1
        // again.
        if (hit) *hit = 1;
        if (stopAtHit) return;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Axis line positions.

void PlaceCategoryAxis(bool sideways, ChartRecordHandle chart) {
  const AxesScale s = ScaleOf(nullptr, chart);
  const Rect plot = GetChartPlotRect(chart);
  // The category axis lies where the value axis reaches its cross value. Since this uses the
  // chart's current scale, the position has to be worked out again after the scale changes.
  const SInt64 p = ValuePixels(s, ChartGetReal(chart, cr::kCrossValue));
  const Size axis = AxisAt(0);
  if (!sideways) {
    // In a plot from 20 to 220 a cross value 50 pixels along gives 170, or 70 when the values are
    // reversed. A cross value outside the scale puts the axis on the nearer plot edge. The inner
    // std::max keeps the clamp's bounds in order for a plot turned inside out, as std::clamp is
    // undefined otherwise.
    const SInt16 y = ChartPin16(std::clamp<SInt64>(s.valueReversed ? plot.top + p : plot.bottom - p,
                                                   plot.top, std::max(plot.top, plot.bottom)));
    // DrawCategoryAxis reads this position back from the record, so placing has to come before
    // drawing. The hit rectangle reaches 3 pixels to either side and spans the plot along the
    // axis.
    ChartSet16(chart, axis + cr::kAxisPosition, y);
    ChartSetRect(chart, axis + cr::kAxisHitRect,
                 Rect{ChartPin16(SInt64(y) - 3), plot.left, ChartPin16(SInt64(y) + 3), plot.right});
  } else {
    const SInt16 x = ChartPin16(std::clamp<SInt64>(s.valueReversed ? plot.right - p : plot.left + p,
                                                   plot.left, std::max(plot.left, plot.right)));
    ChartSet16(chart, axis + cr::kAxisPosition, x);
    ChartSetRect(chart, axis + cr::kAxisHitRect,
                 Rect{plot.top, ChartPin16(SInt64(x) - 3), plot.bottom, ChartPin16(SInt64(x) + 3)});
  }
}

void PlaceValueAxis(bool sideways, const ChartScaleDesc* desc, ChartRecordHandle chart) {
  const AxesScale s = ScaleOf(desc, chart);
  if (!s.axis) return;
  const Rect plot = GetChartPlotRect(chart);
  const SInt64 n = std::max<SInt32>(0, ChartValueTableCount(GetChartCategories(chart)));
  const SInt64 length = sideways ? SInt64(plot.bottom) - plot.top : SInt64(plot.right) - plot.left;
  SInt64 d = 0;
  // The axis crosses at the near edge of its category: with a length of 200, 4 categories and
  // crossing at the third, d is 2 * 50 = 100 pixels. Working in 16.16 keeps the fraction of a slot
  // until the final rounding.
  if (s.crossCategory != 1 && n > 0) d = RoundFixed64((s.crossCategory - 1) * ((length << 16) / n));
  SInt16 position = 0;
  Rect hitRect{0, 0, 0, 0};
  // Upright charts count categories from the left, sideways ones from the bottom up; a reversed
  // category axis starts from the opposite edge.
  if (!sideways) {
    position = ChartPin16(std::clamp<SInt64>(s.categoryReversed ? plot.right - d : plot.left + d,
                                             plot.left, std::max(plot.left, plot.right)));
    hitRect = Rect{plot.top, ChartPin16(SInt64(position) - 3), plot.bottom,
                   ChartPin16(SInt64(position) + 3)};
  } else {
    position = ChartPin16(std::clamp<SInt64>(s.categoryReversed ? plot.top + d : plot.bottom - d,
                                             plot.top, std::max(plot.top, plot.bottom)));
    hitRect = Rect{ChartPin16(SInt64(position) - 3), plot.left, ChartPin16(SInt64(position) + 3),
                   plot.right};
  }
  // Written through the descriptor's own reference, since a descriptor that was passed in decides
  // which block and which axis receive the position.
  ChartSet16(s.axis.block, Size(s.axis.offset) + cr::kAxisPosition, position);
  ChartSetRect(s.axis.block, Size(s.axis.offset) + cr::kAxisHitRect, hitRect);
}

// ---------------------------------------------------------------------------
// Axis lines and ticks.

void DrawCategoryAxis(ChartArea* area, bool sideways, ChartRecordHandle chart) {
  const Size axis = AxisAt(0);
  const ChartLine line = ChartGetLineAt(chart, axis + cr::kAxisLine);
  // An axis line without a fill hides the ticks as well, because they are drawn with the same line
  // style.
  if (line.fill.kind == kChartFillNone) return;
  const Rect plot = GetChartPlotRect(chart);
  ChartSavedPen saved;
  ChartSavePenState(area, &saved);
  SInt16 w = 1;
  ChartApplyLineStyle(area, &w, line);
  const SInt16 position = ChartGet16(chart, axis + cr::kAxisPosition);
  if (!sideways) {
    ChartPenSize(area, 1, w);
    ChartMoveTo(area, plot.left, position);
    ChartLineTo(area, plot.right, position);
  } else {
    ChartPenSize(area, w, 1);
    ChartMoveTo(area, position, plot.top);
    ChartLineTo(area, position, plot.bottom);
  }
  // The plot lies above an upright category axis, at lower coordinates, and to the right of a
  // sideways one, at higher coordinates. That is why insideIsLower is !sideways here and sideways
  // in DrawValueTicks.
  SInt16 from = 0, to = 0;
  const CategorySlots slots = CategorySlotsOf(chart);
  if (slots.slots >= 1 && ChartTickSpan(ChartGetByte(chart, axis + cr::kAxisTickOption), position,
                                        w, !sideways, &from, &to)) {
    const SInt64 length =
        sideways ? SInt64(plot.bottom) - plot.top : SInt64(plot.right) - plot.left;
    // Kept in 16.16 and multiplied by k, so rounding does not pile up: 100 pixels in 3 slots put
    // the ticks at 0, 33, 67 and 100.
    const SInt64 slot = (length << 16) / slots.slots;
    if (!sideways)
      ChartPenSize(area, w, 1);
    else
      ChartPenSize(area, 1, w);
    // Runs to slots.slots inclusive, as n slots have n + 1 edges.
    for (SInt64 k = 0; k <= slots.slots; ++k) {
      const SInt16 at = ChartPin16((sideways ? plot.top : plot.left) + RoundFixed64(k * slot));
      if (!sideways) {
        ChartMoveTo(area, at, from);
        ChartLineTo(area, at, to);
      } else {
        ChartMoveTo(area, from, at);
        ChartLineTo(area, to, at);
      }
    }
  }
  AxesEndStyledLine(area);
  ChartRestorePenState(area, saved);
}

void DrawValueTicks(ChartArea* area, bool sideways, UInt8 tickKind, SInt16 position,
                    SInt16 penWidth, double step, SInt16 unit, const ChartScaleDesc* desc,
                    ChartRecordHandle chart) {
  SInt16 from = 0, to = 0;
  // Draws with the pen as it stands; DrawValueAxis has set the style and turned the pen before it
  // calls this. A kind without a span, such as no ticks, draws nothing.
  if (!ChartTickSpan(tickKind, position, penWidth, sideways, &from, &to)) return;
  const AxesScale s = ScaleOf(desc, chart);
  const ValueRun run = ValueRunOf(s, GetChartPlotRect(chart), sideways);
  // Steps without snapping, since what is drawn here is pixels and the value is never shown as
  // text.
  StepValues(s, run, step, unit, false, [&](double, SInt16 at) {
    if (!sideways) {
      ChartMoveTo(area, from, at);
      ChartLineTo(area, to, at);
    } else {
      ChartMoveTo(area, at, from);
      ChartLineTo(area, at, to);
    }
    return true;
  });
}

void DrawValueAxis(ChartArea* area, bool sideways, const ChartScaleDesc* desc,
                   ChartRecordHandle chart) {
  const AxesScale s = ScaleOf(desc, chart);
  if (!s.axis) return;
  // The offset counts from the start of s.axis.block, which need not be the chart when a
  // descriptor is given.
  const Size axis = Size(s.axis.offset);
  const ChartLine line = ChartGetLineAt(s.axis.block, axis + cr::kAxisLine);
  if (line.fill.kind == kChartFillNone) return;
  const Rect plot = GetChartPlotRect(chart);
  ChartSavedPen saved;
  ChartSavePenState(area, &saved);
  SInt16 w = 1;
  ChartApplyLineStyle(area, &w, line);
  const SInt16 position = ChartGet16(s.axis.block, axis + cr::kAxisPosition);
  // The pen is wide across the axis while its line is drawn and is then turned, because the ticks
  // run at right angles to it.
  if (!sideways) {
    ChartPenSize(area, w, 1);
    ChartMoveTo(area, position, plot.top);
    ChartLineTo(area, position, plot.bottom);
    ChartPenSize(area, 1, w);
  } else {
    ChartPenSize(area, 1, w);
    ChartMoveTo(area, plot.left, position);
    ChartLineTo(area, plot.right, position);
    ChartPenSize(area, w, 1);
  }
  // The minor ticks take their kind from kAxisOption and the major ones from kAxisTickOption. The
  // major ones come second and so end up on top where both fall on one value.
  DrawValueTicks(area, sideways, ChartGetByte(s.axis.block, axis + cr::kAxisOption), position, w,
                 s.minorStep, s.minorUnit, desc, chart);
  DrawValueTicks(area, sideways, ChartGetByte(s.axis.block, axis + cr::kAxisTickOption), position,
                 w, s.majorStep, s.majorUnit, desc, chart);
  AxesEndStyledLine(area);
  ChartRestorePenState(area, saved);
}

// ---------------------------------------------------------------------------
// Labels.

// The text style of a label block applied; its line height (ascent and
// descent) and ascent handed out; the foreground colour to put back.
struct LabelPen {
  RGBColor fore{0, 0, 0};
  SInt16 ascent = 0;
  SInt16 lineHeight = 0;
};

LabelPen ApplyLabelPen(ChartArea* area, const ChartLabelStyle& style) {
  LabelPen pen;
  // The colour has to be read before the text style is applied, as the caller puts back this
  // colour with RGBForeColor. Font and size are not put back here; LayoutAxes saves and restores
  // the text state around its measuring.
  GetForeColor(&pen.fore);
  ChartApplyTextStyle(area, style.textStyle);
  FontInfo info{};
  GetFontInfo(&info);
  pen.ascent = info.ascent;
  // The font's leading is left out, so stacked or staggered lines follow one another without extra
  // space.
  pen.lineHeight = SInt16(info.ascent + info.descent);
  return pen;
}

SInt16 CategoryLabels(ChartArea* area, bool sideways, bool draw, Rect* outRect,
                      ChartRecordHandle chart) {
  Rect out{0, 0, 0, 0};
  SInt16 result = 1;
  const Size block = LabelsAt(0);
  const ChartLabelStyle style = ChartGetLabelStyle(chart, block);
  const CategorySlots slots = CategorySlotsOf(chart);
  // Hidden labels, or a chart without categories, give an empty rectangle and interval 1, which is
  // also the answer when every label fits.
  if (style.placement == 0 || slots.categories == 0) {
    if (outRect) *outRect = out;
    return result;
  }
  const LabelPen pen = ApplyLabelPen(area, style);
  const Rect plot = GetChartPlotRect(chart);
  const Rect box = ChartGetRect(chart, block + cr::kTextBlockRect);
  const SInt64 n = slots.categories;
  const SInt64 length = sideways ? SInt64(plot.bottom) - plot.top : SInt64(plot.right) - plot.left;
  // One category on its tick has no slot of its own: it takes the axis.
  const SInt64 slot = (length << 16) / std::max<SInt64>(1, slots.slots);
  // Upright labels may be no wider than one slot; sideways labels get no maximum width.
  const SInt16 cell = ChartPin16(RoundFixed64(slot));
  const bool reversed = ChartGetByte(chart, AxisAt(0) + cr::kAxisReversed) != 0;
  SInt64 position = 0;
  SInt64 advance = 0;
  if (!sideways) {
    // Centres are kept in 16.16 and moved on by one signed slot for each category. With a plot
    // from 0 to 200 and 4 categories the first centre is 25, or 175 when reversed. On ticks the
    // half slot is not added and the first label is centred on the plot's edge.
    position = SInt64(reversed ? plot.right : plot.left) << 16;
    advance = reversed ? -slot : slot;
    if (style.placement == 1) position += SInt64(ChartGet16(chart, cr::kDepthH)) << 16;
  } else {
    position = SInt64(reversed ? plot.top : plot.bottom) << 16;
    advance = reversed ? slot : -slot;
    if (style.placement == 2) position += SInt64(ChartGet16(chart, cr::kDepthV)) << 16;
  }
  if (!slots.onTicks) position += advance / 2;
  const bool automatic = ChartGetByte(chart, cr::kAutoCategoryLabelInterval) != 0;
  SInt64 k = ChartGetByte(chart, cr::kCategoryLabelInterval);
  // The stored interval is brought into 1 to n, so that 0 cannot become the divisor of the test
  // below.
  k = std::clamp<SInt64>(k, 1, n);
  // Measuring for an automatic interval disregards the interval stored by an earlier layout; the
  // new one is worked out from the widest label at the end.
  if (!draw && automatic) k = 1;
  ChartValueTableHandle categories = GetChartCategories(chart);
  SInt32 widest = 0;
  for (SInt64 i = 1; i <= n; ++i) {
    const ChartValue value = ChartTableEntryValue(area, SInt32(i), categories);
    Rect labelBox = box;
    // Staggering lowers the odd-numbered labels by one line, beginning with the first.
    if (!sideways && style.orientation == kChartLabelStaggered && (i & 1))
      labelBox.top = ChartPin16(SInt64(labelBox.top) + pen.lineHeight);
    // Shows each k-th label and always the last, dropping a regular one that comes too close to
    // the last. With 11 labels and an interval of 3, labels 1, 4, 7 and 11 are shown; 10 is
    // dropped because 11 - 10 is not greater than 3 / 2.
    const bool shown = k == 1 || ((i - 1) % k == 0 && n - i > k / 2) || i == n;
    Rect extent{0, 0, 0, 0};
    // A label that is not shown still goes through this call with drawing off, and the extent it
    // hands back counts towards out and widest like the others.
    ChartDrawValueText(area, draw && shown, style, labelBox, sideways ? kChartNoMaxWidth : cell,
                       sideways ? kChartNoCentre : CentreOf(position),
                       sideways ? CentreOf(position) : kChartNoCentre, pen.ascent, pen.lineHeight,
                       value, &extent);
    if (!IsEmptyRect(extent)) {
      out = UnionOf(out, extent);
      widest = std::max<SInt32>(widest, sideways ? SInt32(extent.bottom) - extent.top
                                                 : SInt32(extent.right) - extent.left);
    }
    position += advance;
  }
  RGBForeColor(&pen.fore);
  if (!draw && automatic && widest > 0) {
    // Works out how many of the widest label fit side by side and spreads the labels accordingly:
    // length 200, widest 60 and 10 categories give fit 3 and interval 10 / 3 + 1 = 4. When not
    // even one fits the answer is 255, the largest interval the record's byte can hold.
    const SInt64 fit = length / widest;
    if (fit < n) result = fit == 0 ? 255 : SInt16(std::min<SInt64>(n / fit + 1, 255));
  }
  if (outRect) *outRect = out;
  return result;
}

ChartValue ValueLabelValue(const AxesScale& s, double v) {
  ChartValue value;
  // Turns a position on the scale into what the label shows: a day number becomes a calendar date,
  // and an exponent on a logarithmic scale becomes its power of ten, so 3 is shown as 1000.
  if (s.kind == kChartScaleDate) {
    value.type = kChartValueDate;
    SInt16 day = 0, month = 0, year = 0;
    ChartDayToDate(SInt32(v), &day, &month, &year);
    value.date = HostDate{day, month, year};
  } else {
    value.type = kChartValueReal;
    value.real = s.kind == kChartScaleLog ? std::pow(10.0, v) : v;
  }
  return value;
}

void ValueLabels(ChartArea* area, bool sideways, bool draw, UInt8* overlap, Rect* outRect,
                 ChartRecordHandle chart) {
  if (overlap) *overlap = 0;
  Rect out{0, 0, 0, 0};
  const Size block = LabelsAt(1);
  const ChartLabelStyle style = ChartGetLabelStyle(chart, block);
  if (style.placement == 0) {
    if (outRect) *outRect = out;
    return;
  }
  const LabelPen pen = ApplyLabelPen(area, style);
  const AxesScale s = ScaleOf(nullptr, chart);
  const ValueRun run = ValueRunOf(s, GetChartPlotRect(chart), sideways);
  const Rect box = ChartGetRect(chart, block + cr::kTextBlockRect);
  // With an automatic step a single overlap already settles the question for the caller, so the
  // walk may end there; with a fixed step it goes on and measures all labels.
  const bool stopAtOverlap = ChartGetByte(chart, cr::kAutoMajorStep) != 0;
  const bool staggered = style.orientation == kChartLabelStaggered;
  Rect previous{0, 0, 0, 0};
  int count = 0;
  // Snapping is asked for in upright charts alone; sideways charts step with the plain sums.
  StepValues(s, run, s.majorStep, s.majorUnit, !sideways, [&](double v, SInt16 at) {
    Rect labelBox = box;
    // Staggering is applied to the label boxes in drawing only. While measuring, the labels stay
    // on one line, and the extra line is added once to the bottom of the result after the walk.
    if (sideways && draw && staggered && count % 2 == 0)
      labelBox.top = ChartPin16(SInt64(labelBox.top) + pen.lineHeight);
    ++count;
    Rect extent{0, 0, 0, 0};
    ChartDrawValueText(area, draw, style, labelBox, kChartNoMaxWidth,
                       sideways ? CentreOfPixel(at) : kChartNoCentre,
                       sideways ? kChartNoCentre : CentreOfPixel(at), pen.ascent, pen.lineHeight,
                       ValueLabelValue(s, v), &extent);
    if (!IsEmptyRect(extent)) out = UnionOf(out, extent);
    Rect common;
    // Each label is compared with the one just before it. The test needs a flag to report to, so
    // drawing, which passes null, never stops early. After a stop, out covers the labels up to and
    // including the one that overlapped.
    if (overlap && !IsEmptyRect(previous) && SectRect(&previous, &extent, &common)) {
      *overlap = 1;
      if (stopAtOverlap) return false;
    }
    previous = extent;
    return true;
  });
  if (sideways && !draw && staggered && !IsEmptyRect(out))
    out.bottom = ChartPin16(SInt64(out.bottom) + pen.lineHeight);
  RGBForeColor(&pen.fore);
  if (outRect) *outRect = out;
}

// ---------------------------------------------------------------------------
// Grids.

void CategoryGrid(ChartArea* area, bool sideways, SInt16 mode, SInt16 coordinate, UInt8* hit,
                  SInt16 which, ChartRecordHandle chart) {
  // Checked before GridAt, since another number would give an offset outside this axis's pair of
  // grids.
  if (which != kChartGridMinor && which != kChartGridMajor) return;
  const Size grid = GridAt(0, which);
  const ChartLine line = ChartGetLineAt(chart, grid + 2);
  // A grid entry begins with a byte that says whether it is shown; its line style starts 2 bytes
  // in. A grid that is switched off can be neither drawn, marked with handles nor hit.
  if (ChartGetByte(chart, grid) == 0) return;
  // A line without a fill stops drawing alone, so handles and hit tests still work on such a grid.
  if (mode == kChartGridDraw && line.fill.kind == kChartFillNone) return;
  const CategorySlots slots = CategorySlotsOf(chart);
  SInt64 count = slots.slots;
  // The minor grid splits each category slot by the number of series: 4 categories with 3 series
  // give 12 spaces and 13 lines. With categories on ticks there is no minor grid.
  if (which == kChartGridMinor)
    count = slots.onTicks ? 0 : count * ChartLabelTableCount(GetChartSeries(chart));
  if (count <= 0) return;
  const Rect plot = GetChartPlotRect(chart);
  const SInt64 length = sideways ? SInt64(plot.bottom) - plot.top : SInt64(plot.right) - plot.left;
  const SInt64 start = sideways ? plot.top : plot.left;
  const SInt64 spacing = (length << 16) / count;
  std::vector<SInt16> at;
  // The reservation is capped so that a large count does not claim all its memory at once; the
  // vector still grows as far as it needs.
  at.reserve(size_t(std::min<SInt64>(count + 1, 4096)));
  for (SInt64 k = 0; k <= count; ++k) at.push_back(ChartPin16(start + RoundFixed64(k * spacing)));
  GridLines(area, mode, coordinate, hit, !sideways, at, line, false, chart);
}

// The value grid's lines: every stepped value, or for a logarithmic scale
// 1 (major) or 9 (minor) lines a decade, a line outside ending its decade.
std::vector<SInt16> ValueGridCoordinates(const AxesScale& s, const ValueRun& run, SInt16 which) {
  std::vector<SInt16> at;
  if (s.kind != kChartScaleLog) {
    StepValues(s, run, which == kChartGridMajor ? s.majorStep : s.minorStep,
               which == kChartGridMajor ? s.majorUnit : s.minorUnit, false, [&](double, SInt16 c) {
                 at.push_back(c);
                 return true;
               });
    return at;
  }
  // The walk over decades does not go through StepValues and so has to reject an unusable scale
  // itself.
  if (!(s.unitsToPixels > 0) || !std::isfinite(s.min) || !std::isfinite(s.max)) return at;
  const int perDecade = which == kChartGridMajor ? 1 : 9;
  int decades = 0;
  for (double g = s.min; g <= s.max && decades < kAxesMaxValueSteps; g += 1, ++decades) {
    // Line h lies log10(h) of a decade past g. At 100 pixels a decade the minor lines fall at 0,
    // 30, 47, 60, 69, 77, 84, 90 and 95. Since h starts at 1 the minor grid includes the decade
    // lines themselves.
    for (int h = 1; h <= perDecade; ++h) {
      const SInt64 c = run.origin + run.direction * ValuePixels(s, g + std::log10(double(h)));
      if (c < run.low || c > run.high) break;
      at.push_back(SInt16(c));
    }
  }
  return at;
}

void ValueGrid(ChartArea* area, bool sideways, bool logarithmic, SInt16 mode, SInt16 coordinate,
               UInt8* hit, SInt16 which, const ChartScaleDesc* desc, ChartRecordHandle chart) {
  if (which != kChartGridMinor && which != kChartGridMajor) return;
  AxesScale s = ScaleOf(desc, chart);
  // Without a grid reference there is no block to read the line style from, so nothing is drawn or
  // hit.
  if (!s.grid) return;
  // The log routines draw decades whatever the scale says; the plain ones
  // hand a logarithmic scale to them.
  if (logarithmic) s.kind = kChartScaleLog;
  // The descriptor refers to the minor grid; the major one is reached by stepping over one entry.
  const Size grid = Size(s.grid.offset) + Size(which) * cr::kGridStyleSize;
  const ChartLine line = ChartGetLineAt(s.grid.block, grid + 2);
  if (ChartGetByte(s.grid.block, grid) == 0) return;
  if (mode == kChartGridDraw && line.fill.kind == kChartFillNone) return;
  const ValueRun run = ValueRunOf(s, GetChartPlotRect(chart), sideways);
  GridLines(area, mode, coordinate, hit, sideways, ValueGridCoordinates(s, run, which), line, true,
            chart);
}

void GridHandles(ChartArea* area, bool sideways, SInt16 axis, SInt16 which,
                 ChartRecordHandle chart) {
  // Handles are painted in exclusive-or mode, so a second call with the same arguments removes
  // them again as long as nothing has changed in between. The pen is left in its normal state at
  // the end; a caller with a pen of its own has to set it again.
  ChartPenPatSolid();
  PenMode(patXor);
  if (axis == 1) {
    const bool log = ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleLog;
    ValueGrid(area, sideways, log, kChartGridHandles, 0, nullptr, which, nullptr, chart);
  } else {
    CategoryGrid(area, sideways, kChartGridHandles, 0, nullptr, which, chart);
  }
  PenNormal();
}

UInt8 HitGrid(ChartArea* area, bool sideways, SInt16* elementKind, SInt16* axis, Point point,
              ChartRecordHandle chart) {
  const bool log = ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleLog;
  // Major grids are tested before minor ones and the value axis before the category axis, and the
  // first hit wins. Where a minor line coincides with a major one, the major grid is reported.
  for (SInt16 which : {kChartGridMajor, kChartGridMinor}) {
    const SInt16 kind = which == kChartGridMajor ? kChartElementMajorGrid : kChartElementMinorGrid;
    UInt8 hit = 0;
    // Value grid lines are horizontal in an upright chart and vertical in a sideways one, so they
    // are compared with v or h accordingly; the category grid takes the other coordinate.
    ValueGrid(area, sideways, log, kChartGridHitTest, sideways ? point.h : point.v, &hit, which,
              nullptr, chart);
    if (hit) {
      if (elementKind) *elementKind = kind;
      if (axis) *axis = 1;
      return 1;
    }
    CategoryGrid(area, sideways, kChartGridHitTest, sideways ? point.v : point.h, &hit, which,
                 chart);
    if (hit) {
      if (elementKind) *elementKind = kind;
      if (axis) *axis = 0;
      return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Layout and the whole frame.

void LayoutValueLabels(ChartArea* area, bool sideways, SInt16 length, ChartRecordHandle chart) {
  const Size block = LabelsAt(1);
  const Rect plot = GetChartPlotRect(chart);
  // The labels are measured inside the block's own rectangle, so it is set to the whole plot first
  // and replaced by the final place further down.
  ChartSetRect(chart, block + cr::kTextBlockRect, plot);
  Rect measured{0, 0, 0, 0};
  // The measuring routine is passed as a callback, which lets ComputeAxisScale measure the labels
  // while it works on the scale; their rectangle comes back in measured.
  ComputeAxisScale(area,
                   sideways ? ChartMeasureValueLabelsSideways : ChartMeasureValueLabelsUpright,
                   &measured, length, kAxesMinStepPixels, chart, nullptr);
  // Without visible labels the block shrinks to an empty rectangle at the plot's top left corner,
  // so no earlier place is left in the record.
  if (IsEmptyRect(measured)) {
    ChartSetRect(chart, block + cr::kTextBlockRect, Rect{plot.top, plot.left, plot.top, plot.left});
    return;
  }
  Rect reference{0, 0, 0, 0};
  // The plot and the value axis together form the reference, because the axis may have been placed
  // away from the plot's edge.
  ChartPartsRect(area, kChartPartPlot | kChartPartAxis1, &reference, chart);
  const ChartFieldRef field{chart, SInt32(block)};
  if (sideways)
    PlaceBlockSideways(area, kAxesBlockGap, field, measured, reference);
  else
    PlaceBlockUpright(area, kAxesBlockGap, field, measured, reference);
}

void LayoutAxes(ChartArea* area, bool sideways, ChartRecordHandle chart) {
  ChartTextState text;
  // Measuring applies the font and size of each label block, so the caller's text state is kept
  // here and put back as the last step.
  ChartSaveTextState(&text);
  // The order matters. The value axis needs its position before its labels are placed against it,
  // and the category axis turns the cross value into pixels with the chart's scale, so it follows
  // ComputeAxisScale, which LayoutValueLabels calls.
  PlaceValueAxis(sideways, nullptr, chart);
  const Rect plot = GetChartPlotRect(chart);
  LayoutValueLabels(
      area, sideways,
      ChartPin16(sideways ? SInt64(plot.right) - plot.left : SInt64(plot.bottom) - plot.top),
      chart);
  PlaceCategoryAxis(sideways, chart);

  const Size block = LabelsAt(0);
  ChartSetRect(chart, block + cr::kTextBlockRect, plot);
  Rect measured{0, 0, 0, 0};
  const SInt16 interval = CategoryLabels(area, sideways, false, &measured, chart);
  // The interval is stored for the later drawing pass, which reads it back. When it is not
  // automatic, the one already in the record stays.
  if (ChartGetByte(chart, cr::kAutoCategoryLabelInterval))
    ChartSetByte(chart, cr::kCategoryLabelInterval, UInt8(std::clamp<SInt16>(interval, 1, 255)));
  if (IsEmptyRect(measured)) {
    ChartSetRect(chart, block + cr::kTextBlockRect, Rect{plot.top, plot.left, plot.top, plot.left});
  } else {
    Rect reference{0, 0, 0, 0};
    ChartPartsRect(area, kChartPartPlot | kChartPartAxis0, &reference, chart);
    const ChartFieldRef field{chart, SInt32(block)};
    // Category labels use the opposite placing routine from value labels, because the two axes run
    // at right angles: a row under an upright chart corresponds to the value labels of a sideways
    // one.
    if (sideways)
      PlaceBlockUpright(area, kAxesBlockGap, field, measured, reference);
    else
      PlaceBlockSideways(area, kAxesBlockGap, field, measured, reference);
  }
  // Titles are laid out last, when both axis lines and both label blocks have their places.
  const SInt16 orientation = sideways ? 1 : 0;
  LayoutAxisTitle(area, orientation, 1, chart);
  LayoutAxisTitle(area, orientation, 0, chart);
  ChartRestoreTextState(text);
}

void DrawAxes(ChartArea* area, bool sideways, ChartRecordHandle chart) {
  // The drawing order is the stacking order: the background covers what lies under the plot, grids
  // go on top of it with the major lines over the minor ones, and the frame and the axis lines
  // cover the grids. The extents are written because the routines hand them out; they are not read
  // here.
  const bool log = ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleLog;
  Rect extent;
  ValueLabels(area, sideways, true, nullptr, &extent, chart);
  ChartFillPlotBackground(area, chart);
  for (SInt16 which : {kChartGridMinor, kChartGridMajor})
    CategoryGrid(area, sideways, kChartGridDraw, 0, nullptr, which, chart);
  for (SInt16 which : {kChartGridMinor, kChartGridMajor})
    ValueGrid(area, sideways, log, kChartGridDraw, 0, nullptr, which, nullptr, chart);
  ChartDrawPlotFrame(area, sideways, chart);
  DrawValueAxis(area, sideways, nullptr, chart);
  CategoryLabels(area, sideways, true, &extent, chart);
  DrawCategoryAxis(area, sideways, chart);
  ChartDrawAxisTitle(area, sideways, true, 0, &extent, chart);
  ChartDrawAxisTitle(area, sideways, true, 1, &extent, chart);
}

}  // namespace
}  // namespace chart_axes

void ChartLayoutAxesUpright(ChartArea* area, ChartRecordHandle chart) {
  chart_axes::LayoutAxes(area, false, chart);
}
void ChartLayoutAxesSideways(ChartArea* area, ChartRecordHandle chart) {
  chart_axes::LayoutAxes(area, true, chart);
}
void ChartLayoutValueLabelsUpright(ChartArea* area, SInt16 length, ChartRecordHandle chart) {
  chart_axes::LayoutValueLabels(area, false, length, chart);
}

void ChartDrawAxesUpright(ChartArea* area, ChartRecordHandle chart) {
  chart_axes::DrawAxes(area, false, chart);
}
void ChartDrawAxesSideways(ChartArea* area, ChartRecordHandle chart) {
  chart_axes::DrawAxes(area, true, chart);
}

// Placing calculates and stores without drawing, so the drawing area is not used.
void ChartPlaceCategoryAxisUpright(ChartArea*, ChartRecordHandle chart) {
  chart_axes::PlaceCategoryAxis(false, chart);
}
void ChartPlaceCategoryAxisSideways(ChartArea*, ChartRecordHandle chart) {
  chart_axes::PlaceCategoryAxis(true, chart);
}
// The upright twin always uses the chart's own scale; the sideways one accepts a descriptor, and
// null there means the chart's own scale as well.
void ChartPlaceValueAxisUpright(ChartArea*, ChartRecordHandle chart) {
  chart_axes::PlaceValueAxis(false, nullptr, chart);
}
void ChartPlaceValueAxisSideways(ChartArea*, const ChartScaleDesc* desc, ChartRecordHandle chart) {
  chart_axes::PlaceValueAxis(true, desc, chart);
}

void ChartDrawCategoryAxisUpright(ChartArea* area, ChartRecordHandle chart) {
  chart_axes::DrawCategoryAxis(area, false, chart);
}
void ChartDrawCategoryAxisSideways(ChartArea* area, ChartRecordHandle chart) {
  chart_axes::DrawCategoryAxis(area, true, chart);
}
void ChartDrawValueAxisUpright(ChartArea* area, ChartRecordHandle chart) {
  chart_axes::DrawValueAxis(area, false, nullptr, chart);
}
void ChartDrawValueAxisSideways(ChartArea* area, const ChartScaleDesc* desc,
                                ChartRecordHandle chart) {
  chart_axes::DrawValueAxis(area, true, desc, chart);
}
// The pen's size and style have to be set before this call; penWidth here only moves the ends of
// the ticks clear of the axis line.
void ChartDrawValueTicksUpright(ChartArea* area, UInt8 tickKind, SInt16 position, SInt16 penWidth,
                                double step, SInt16 unit, ChartRecordHandle chart) {
  chart_axes::DrawValueTicks(area, false, tickKind, position, penWidth, step, unit, nullptr, chart);
}
void ChartDrawValueTicksSideways(ChartArea* area, UInt8 tickKind, SInt16 position, SInt16 penWidth,
                                 double step, SInt16 unit, const ChartScaleDesc* desc,
                                 ChartRecordHandle chart) {
  chart_axes::DrawValueTicks(area, true, tickKind, position, penWidth, step, unit, desc, chart);
}

bool ChartTickSpan(UInt8 tickKind, SInt16 position, SInt16 penWidth, bool insideIsLower,
                   SInt16* from, SInt16* to) {
  const SInt64 p = position;
  const SInt64 w = penWidth;
  SInt64 a = 0, b = 0;
  // Tells whether the tick points towards lower coordinates: an inside tick where inside is lower,
  // or an outside tick where inside is higher.
  const bool lower = (tickKind == kChartTickInside) == insideIsLower;
  switch (tickKind) {
    case kChartTickInside:
    case kChartTickOutside:
      // At position 100 with a pen of width 1, a tick towards lower coordinates runs from 96 to
      // 100 and one towards higher coordinates from 100 to 104.
      a = lower ? p - w - 3 : p;
      b = lower ? p : p + w + 3;
      break;
    case kChartTickAcross: {
      // A line of width w that begins at p + o ends at p + o + w - 1, so these ends reach 3 pixels
      // past it on both sides.
      const SInt64 o = ChartPenOffset(penWidth);
      a = p + o - 3;
      b = p + o + w + 2;
      break;
    }
    // For other kinds from and to are left untouched, so the result has to be checked before they
    // are used.
    default: return false;
  }
  if (from) *from = ChartPin16(a);
  if (to) *to = ChartPin16(b);
  return true;
}

SInt16 ChartCategoryLabelsUpright(ChartArea* area, bool draw, Rect* outRect,
                                  ChartRecordHandle chart) {
  return chart_axes::CategoryLabels(area, false, draw, outRect, chart);
}
SInt16 ChartCategoryLabelsSideways(ChartArea* area, bool draw, Rect* outRect,
                                   ChartRecordHandle chart) {
  return chart_axes::CategoryLabels(area, true, draw, outRect, chart);
}
void ChartValueLabelsUpright(ChartArea* area, bool draw, UInt8* overlap, Rect* outRect,
                             ChartRecordHandle chart) {
  chart_axes::ValueLabels(area, false, draw, overlap, outRect, chart);
}
void ChartValueLabelsSideways(ChartArea* area, bool draw, UInt8* overlap, Rect* outRect,
                              ChartRecordHandle chart) {
  chart_axes::ValueLabels(area, true, draw, overlap, outRect, chart);
}
// The length is not needed for measuring; the parameter is there to match the form of the routines
// that LayoutValueLabels passes to ComputeAxisScale.
void ChartMeasureValueLabelsUpright(ChartArea* area, SInt16, UInt8* overlap, Rect* outRect,
                                    ChartRecordHandle chart) {
  chart_axes::ValueLabels(area, false, false, overlap, outRect, chart);
}
void ChartMeasureValueLabelsSideways(ChartArea* area, SInt16, UInt8* overlap, Rect* outRect,
                                     ChartRecordHandle chart) {
  chart_axes::ValueLabels(area, true, false, overlap, outRect, chart);
}

void ChartCategoryGridUpright(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                              SInt16 which, ChartRecordHandle chart) {
  chart_axes::CategoryGrid(area, false, mode, coordinate, hit, which, chart);
}
void ChartCategoryGridSideways(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                               SInt16 which, ChartRecordHandle chart) {
  chart_axes::CategoryGrid(area, true, mode, coordinate, hit, which, chart);
}
void ChartValueGridUpright(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                           SInt16 which, ChartRecordHandle chart) {
  const bool log = ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleLog;
  chart_axes::ValueGrid(area, false, log, mode, coordinate, hit, which, nullptr, chart);
}
void ChartValueGridSideways(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                            SInt16 which, const ChartScaleDesc* desc, ChartRecordHandle chart) {
  ChartScaleDesc standard;
  // Standard is filled, and read below, only when no descriptor was given. ValueGrid still
  // receives the null and looks up the chart's scale itself.
  if (!desc) GetScaleDescriptor(chart, &standard);
  const bool log = (desc ? desc->descKind : standard.descKind) == kChartScaleLog;
  chart_axes::ValueGrid(area, true, log, mode, coordinate, hit, which, desc, chart);
}
void ChartValueGridLogUpright(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                              SInt16 which, ChartRecordHandle chart) {
  chart_axes::ValueGrid(area, false, true, mode, coordinate, hit, which, nullptr, chart);
}
void ChartValueGridLogSideways(ChartArea* area, SInt16 mode, SInt16 coordinate, UInt8* hit,
                               SInt16 which, const ChartScaleDesc* desc, ChartRecordHandle chart) {
  chart_axes::ValueGrid(area, true, true, mode, coordinate, hit, which, desc, chart);
}
void ChartGridHandlesUpright(ChartArea* area, SInt16 axis, SInt16 which, ChartRecordHandle chart) {
  chart_axes::GridHandles(area, false, axis, which, chart);
}
void ChartGridHandlesSideways(ChartArea* area, SInt16 axis, SInt16 which, ChartRecordHandle chart) {
  chart_axes::GridHandles(area, true, axis, which, chart);
}
UInt8 ChartHitGridUpright(ChartArea* area, SInt16* elementKind, SInt16* axis, Point point,
                          ChartRecordHandle chart) {
  return chart_axes::HitGrid(area, false, elementKind, axis, point, chart);
}
UInt8 ChartHitGridSideways(ChartArea* area, SInt16* elementKind, SInt16* axis, Point point,
                           ChartRecordHandle chart) {
  return chart_axes::HitGrid(area, true, elementKind, axis, point, chart);
}

void ChartDrawAxisTitle(ChartArea* area, bool sideways, bool draw, SInt16 which, Rect* outRect,
                        ChartRecordHandle chart) {
  // Cleared first, so that the early returns leave an empty rectangle behind.
  if (outRect) *outRect = Rect{0, 0, 0, 0};
  if (which != 0 && which != 1) return;
  const Size block = chart_axes::TitleAt(which);
  ChartLabelStyle style = ChartGetLabelStyle(chart, block);
  if (style.placement == 0) return;
  // A title is its text as it stands: no display format applies to it.
  style.format = ChartDisplayFormat{};
  ChartValue value;
  value.type = kChartValueAlpha;
  Handle text = ChartGetHandleField(chart, block + cr::kTitleText);
  if (text && *text) {
    // The whole handle is taken as characters and its size becomes the length byte in front of
    // them, so it is limited to the 255 that a byte can hold.
    const Size size = std::clamp<Size>(GetHandleSize(text), 0, 255);
    value.alpha[0] = UInt8(size);
    BlockMove(*text, value.alpha + 1, size);
  }
  const chart_axes::LabelPen pen = chart_axes::ApplyLabelPen(area, style);
  const Rect r = ChartGetRect(chart, block + cr::kTextBlockRect);
  // The category title of an upright chart and the value title of a sideways one run along a
  // horizontal axis and are centred between left and right; the other two are centred between top
  // and bottom.
  const bool runsAcross = (which == 0) != sideways;
  Rect extent{0, 0, 0, 0};
  ChartDrawValueText(area, draw, style, r, kChartNoMaxWidth,
                     runsAcross ? chart_axes::MiddleOf(r.left, r.right) : kChartNoCentre,
                     runsAcross ? kChartNoCentre : chart_axes::MiddleOf(r.top, r.bottom),
                     pen.ascent, pen.lineHeight, value, &extent);
  RGBForeColor(&pen.fore);
  if (outRect) *outRect = extent;
}

void ChartDrawPlotFrame(ChartArea* area, bool sideways, ChartRecordHandle chart) {
  const ChartLine line = ChartGetLineAt(chart, cr::kPlotLine);
  if (line.fill.kind == kChartFillNone) return;
  ChartSavedPen saved;
  ChartSavePenState(area, &saved);
  ChartApplyLineStyle(area, nullptr, line);
  const chart_axes::AxesScale s = chart_axes::ScaleOf(nullptr, chart);
  Rect r = GetChartPlotRect(chart);
  // The frame ends at the pixel of the scale's maximum, which may fall short of the plot's edge:
  // in a plot 200 high where the maximum lies at 180, an unreversed upright frame starts 20 pixels
  // below the top. The clamp keeps the frame inside the plot.
  const SInt64 extent = sideways ? SInt64(r.right) - r.left : SInt64(r.bottom) - r.top;
  const SInt64 length =
      std::clamp<SInt64>(chart_axes::ValuePixels(s, s.max), 0, std::max<SInt64>(0, extent));
  if (!sideways) {
    if (s.valueReversed)
      r.bottom = ChartPin16(r.top + length);
    else
      r.top = ChartPin16(r.bottom - length);
  } else {
    if (s.valueReversed)
      r.left = ChartPin16(r.right - length);
    else
      r.right = ChartPin16(r.left + length);
  }
  ChartFrameRect(area, r);
  const SInt16 dh = ChartGet16(chart, cr::kDepthH);
  const SInt16 dv = ChartGet16(chart, cr::kDepthV);
  if (dh != 0 || dv != 0) {
    // The depth is drawn as two slanted faces, on the horizontal and the vertical edge towards
    // which the offset points. With dh 10 and dv -10 these are the top and the right edge.
    const SInt16 y = dv <= 0 ? r.top : r.bottom;
    ChartFrameParallelogram(area, Point{y, r.left}, Point{y, r.right}, dh, dv);
    const SInt16 x = dh <= 0 ? r.left : r.right;
    ChartFrameParallelogram(area, Point{r.top, x}, Point{r.bottom, x}, dh, dv);
  }
  chart_axes::AxesEndStyledLine(area);
  ChartRestorePenState(area, saved);
}

void ChartFillPlotBackground(ChartArea* area, ChartRecordHandle chart) {
  const ChartFill fill = ChartGetFill(chart, cr::kPlotFill);
  if (fill.kind == kChartFillNone) return;
  ChartSavedPen saved;
  ChartSavePenState(area, &saved);
  Pattern pattern{};
  ChartApplyFillStyle(area, fill, &pattern);
  const Rect plot = GetChartPlotRect(chart);
  // FillRect leaves out the right and bottom edges, so one pixel is added to colour the plot's
  // last column and row as well. The depth faces start from these widened edges and so leave no
  // gap.
  const SInt16 right = ChartPin16(SInt64(plot.right) + 1);
  const SInt16 bottom = ChartPin16(SInt64(plot.bottom) + 1);
  const Rect r{plot.top, plot.left, bottom, right};
  FillRect(&r, &pattern);
  const SInt16 dh = ChartGet16(chart, cr::kDepthH);
  const SInt16 dv = ChartGet16(chart, cr::kDepthV);
  if (dh != 0 || dv != 0) {
    ChartFillParallelogram(area, Point{plot.top, right}, Point{bottom, right}, dh, dv, pattern);
    ChartFillParallelogram(area, Point{bottom, plot.left}, Point{bottom, right}, dh, dv, pattern);
  }
  ChartRestorePenState(area, saved);
}

void ChartClipPlot(ChartArea* area, RgnHandle region, ChartRecordHandle chart) {
  // The clip is widened by a pixel to the right and below for the same reason, as lines on those
  // two edges would otherwise be cut off.
  const Rect plot = GetChartPlotRect(chart);
  const Rect r{plot.top, plot.left, ChartPin16(SInt64(plot.bottom) + 1),
               ChartPin16(SInt64(plot.right) + 1)};
  if (ChartGet16(chart, cr::kDepthH) == 0 && ChartGet16(chart, cr::kDepthV) == 0)
    ClipToRect(area, r, region);
  else
    ChartClipDepthBox(area, r, region, chart);
}

void ChartClipDepthBox(ChartArea* area, const Rect& rect, RgnHandle region,
                       ChartRecordHandle chart) {
  const SInt16 dh = ChartGet16(chart, cr::kDepthH);
  const SInt16 dv = ChartGet16(chart, cr::kDepthV);
  ChartPenSize(area, 1, 1);
  RgnHandle box = NewRgn();
  RgnHandle face = NewRgn();
  // If either region cannot be made, the other is released and the clip stays as it was.
  if (!box || !face) {
    if (box) DisposeRgn(box);
    if (face) DisposeRgn(face);
    return;
  }
  // Each face is a region of its own joined to the box: outlines recorded
  // together would cancel where they overlap.
  const auto addFace = [&](Point a, Point b) {
    // Lines drawn between OpenRgn and CloseRgn are collected as an outline and do not appear on
    // the drawing. The path returns to its start because a region needs a closed outline.
    OpenRgn();
    MoveTo(a.h, a.v);
    LineTo(ChartPin16(SInt64(a.h) + dh), ChartPin16(SInt64(a.v) + dv));
    LineTo(ChartPin16(SInt64(b.h) + dh), ChartPin16(SInt64(b.v) + dv));
    LineTo(b.h, b.v);
    LineTo(a.h, a.v);
    CloseRgn(face);
    UnionRgn(box, face, box);
  };
  // The faces lie on the edges away from the offset. With dh 10 and dv -10 the left and bottom
  // faces and the rectangle moved up and right together cover the whole outline of the box, the
  // front included.
  const SInt16 x = dh < 0 ? rect.right : rect.left;
  addFace(Point{rect.top, x}, Point{rect.bottom, x});
  const SInt16 y = dv < 0 ? rect.bottom : rect.top;
  addFace(Point{y, rect.left}, Point{y, rect.right});
  Rect back = rect;
  OffsetRect(&back, dh, dv);
  RectRgn(face, &back);
  UnionRgn(box, face, box);
  // A null region means no further limit. SetClip copies the region it is given, so both work
  // regions can be disposed right after it.
  if (region) SectRgn(box, region, box);
  SetClip(box);
  DisposeRgn(face);
  DisposeRgn(box);
}

double ChartSnapDecimal(double x) {
  const double magnitude = std::fabs(x);
  if (!(magnitude <= 1)) return x;  // larger values, and what is no number
  // A walk that passes through zero, such as from -0.3 in steps of 0.1, leaves a tiny remainder
  // there, which would otherwise show in the label. It also keeps the loop below short, and free
  // of a magnitude of 0 that would never end it.
  if (magnitude < 1e-10) return 0;
  // Finds the power of ten that brings the first significant digit in front of the point: 0.05
  // takes b to 100 and a to 5. Only numbers with a single significant digit can snap; 0.25 gives
  // 2.5 and comes back unchanged.
  double b = 10;
  while (magnitude * b < 1) b *= 10;
  const double a = magnitude * b;
  // Just below a whole number it snaps up: the next whole number is ceil(a),
  // not floor(a + 1), which rounds to the one after (7.999999999999999 + 1
  // is 9 in doubles, and 0.7 + 0.1 would stay 0.7999999999999999).
  double snapped = magnitude;
  if (std::fabs(a - std::floor(a)) < 1e-10)
    snapped = std::floor(a) / b;
  else if (std::fabs(a - std::ceil(a)) < 1e-10)
    snapped = std::ceil(a) / b;
  // The work is done on the magnitude and the sign put back here, so negative values snap just as
  // their positive counterparts do.
  return x < 0 ? -snapped : snapped;
}
