/*
 * Turns a 2D chart's series into a data range, the data range into a value scale, and the placed
 * parts into the rectangles that a layout needs. ComputeDataRange stores the data's bounds in the
 * record; ComputeAxisScale then reads them through a ChartScaleDesc and writes the scale's bounds,
 * steps and pixel factor straight back into the record's fields. The range therefore has to be
 * computed before the scale. Once plot, axes and labels have their rectangles, LayoutAxisTitle and
 * the block placers set text beside them, OuterMargins sums the room around the plot, and
 * FitPlotToBounds derives a new plot size from it. The offset functions move the cached rectangles
 * afterwards without measuring again.
 */
#include "chart/engine/core/Chart2DFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/ChartAxes.h"
#include "chart/engine/core/ChartDates.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace cr = chartrec;

namespace {

// Pins a coordinate to the 16-bit range instead of letting it wrap: 32760 + 20 becomes 32767, not
// a negative number. The callers add in a wider type first, so the sum itself is exact.
SInt16 Clamp16(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

// A rectangle without width or height is empty, and so is one with its edges swapped.
bool Empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Each edge is pinned on its own, so a rectangle pushed past the range loses size: 32700 to 32760
// moved by 50 becomes 32750 to 32767.
Rect Offset(const Rect& r, SInt16 dh, SInt16 dv) {
  return Rect{Clamp16(SInt64(r.top) + dv), Clamp16(SInt64(r.left) + dh),
              Clamp16(SInt64(r.bottom) + dv), Clamp16(SInt64(r.right) + dh)};
}

// An empty operand has no say, whatever its coordinates; otherwise a hidden part at (0, 0) would
// pull the union to the origin.
Rect Union(const Rect& a, const Rect& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
              std::max(a.right, b.right)};
}

// Joins r into *out when r is not empty.
void Join(Rect* out, const Rect& r, bool* joined) {
  // The first rectangle that is not empty is copied, not united, so the value *out started with
  // does not enter the result.
  if (Empty(r)) return;
  *out = *joined ? Union(*out, r) : r;
  *joined = true;
}

Rect Grow(const Rect& r, SInt16 by) {
  return Rect{Clamp16(SInt64(r.top) - by), Clamp16(SInt64(r.left) - by),
              Clamp16(SInt64(r.bottom) + by), Clamp16(SInt64(r.right) + by)};
}

// Offsets of the per-axis blocks inside the record. Index 0 is the category axis and 1 the value
// axis; the 3D blocks have an index 2 as well.
Size Axis2D(SInt16 i) { return cr::kAxes2D + Size(i) * cr::kAxisSize; }
Size Labels2D(SInt16 i) { return cr::kAxisLabels2D + Size(i) * cr::kAxisTextBlockSize; }
Size Title2D(SInt16 i) { return cr::kAxisTitles2D + Size(i) * cr::kAxisTitleSize; }
Size Axis3D(SInt16 i) { return cr::kAxes3D + Size(i) * cr::kAxisSize; }
Size Labels3D(SInt16 i) { return cr::kAxisLabels3D + Size(i) * cr::kAxisTextBlockSize; }
Size Title3D(SInt16 i) { return cr::kAxisTitles3D + Size(i) * cr::kAxisTitleSize; }

void OffsetRectField(ChartRecordHandle c, Size offset, SInt16 dh, SInt16 dv) {
  ChartSetRect(c, offset, Offset(ChartGetRect(c, offset), dh, dv));
}

// Whether the axis of that index runs vertically in the orientation.
bool AxisRunsVertically(SInt16 orientation, SInt16 axis) {
  // Upright, axis 0 lies along the bottom and axis 1 stands; sideways, the two change places.
  return axis == 0 ? orientation != 0 : orientation == 0;
}

// A value of the series as the scale reads it, or none: logarithmic scales
// take the decimal logarithm of the positive values only, so no value at or
// below 0 turns into an infinity.
bool ScaleValue(ChartArea* area, SInt16 kind, SInt32 index, ChartValueTableHandle table,
                double* out) {
  if (kind == kChartScaleLog) {
    // The value is read as a plain number and the logarithm taken here, so 1000 comes out as 3.
    const double v = ChartValueAsNumber(area, kChartScaleLinear, index, table);
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(v > 0) || !std::isfinite(v)) return false;
    *out = std::log10(v);
    return true;
  }
  const double v = ChartValueAsNumber(area, kind, index, table);
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Whether a logarithmic scale has anything to show: without a positive value
// it falls back to the linear one.
bool HasPositiveValue(ChartArea* area, ChartRecordHandle c) {
  ChartLabelTableHandle series = GetChartSeries(c);
  const SInt16 count = ChartLabelTableCount(series);
  if (count < 1) return false;
  // The first series' count is used for every series, as in ComputeDataRange, so both functions
  // look at the same cells.
  const SInt32 n = ChartValueTableCount(GetSeriesEntry(series, 1).values);
  for (SInt16 s = 1; s <= count; ++s) {
    ChartValueTableHandle values = GetSeriesEntry(series, s).values;
    for (SInt32 k = 1; k <= n; ++k) {
      const double v = ChartValueAsNumber(area, kChartScaleLinear, k, values);
      if (v > 0 && std::isfinite(v)) return true;
    }
  }
  return false;
}

// The position byte at the start of the label block is 0 when the labels are hidden. A description
// without a label block counts as hidden.
bool LabelsShown(const ChartScaleDesc& d) {
  return d.descLabels && ChartGetByte(d.descLabels.block, Size(d.descLabels.offset)) != 0;
}

// Pixels per scale unit: 200 pixels over a scale from 0 to 50 give 4. An empty, reversed or
// infinite span stores 0 rather than dividing by it.
void StorePixelScale(const ChartScaleDesc& d, SInt16 length) {
  const double span = ChartGetRealField(d.descScaleMax) - ChartGetRealField(d.descScaleMin);
  const double scale = span > 0 && std::isfinite(span) ? double(length) / span : 0;
  ChartSetRealField(d.descUnitsToPixels, scale);
}

// Both results are cleared before each measurement, so after several tries they describe the last
// one only.
void Measure(ChartArea* area, ChartMeasureLabelsProc measure, UInt8* overlap, Rect* outRect,
             ChartRecordHandle c) {
  if (outRect) *outRect = Rect{0, 0, 0, 0};
  if (overlap) *overlap = 0;
  measure(area, 0, overlap, outRect, c);
}

// The smallest positive step when a step is 0, below 0 or no number, so no
// stepping loop can stand still.
double UsableStep(double step) { return step > 0 && std::isfinite(step) ? step : 1; }

// Tries major steps from fine to coarse and stops at the first whose labels do not overlap. Each
// try stores a complete scale, because the measuring routine reads it from the stored fields. For
// data from 0 to 80 the magnitude is 10 and the steps tried are 1, 2, 5, 10, 20, 50 and 100; if
// even the last overlaps, it stays.
void LinearScale(ChartArea* area, ChartMeasureLabelsProc measure, Rect* outRect, SInt16 length,
                 SInt16 minPixels, ChartRecordHandle c, ChartScaleDesc* d) {
  double magnitude = 0;
  RoundScaleRange(d, &magnitude);
  static constexpr double kMultipliers[] = {0.1, 0.2, 0.5, 1, 2, 5, 10};
  const bool labels = LabelsShown(*d) && measure;
  for (size_t i = 0; i < std::size(kMultipliers); ++i) {
    if (d->descAutoMajor) {
      ChartSetInt16Field(d->descMajorUnit, kChartUnitPlain);
      ChartSetRealField(d->descMajorStep, magnitude * kMultipliers[i]);
    }
    const double step = UsableStep(ChartGetRealField(d->descMajorStep));
    // A fixed step that cannot be used is replaced in the field too, so that the stored step is
    // the one the bounds were rounded with.
    if (!d->descAutoMajor) ChartSetRealField(d->descMajorStep, step);
    // Automatic bounds move outward to whole multiples of the step: data from 3 to 47 with a step
    // of 10 gives 0 to 50. A coarser step can therefore widen the scale, which is why this is
    // redone for each try.
    if (d->descAutoMax) ChartSetRealField(d->descScaleMax, step * std::ceil(d->descDataMax / step));
    if (d->descAutoMin)
      ChartSetRealField(d->descScaleMin, step * std::floor(d->descDataMin / step));
    // Must come before the pixel factor, which would be 0 for an empty scale.
    FixEmptyScale(c, d);
    StorePixelScale(*d, length);
    bool overlap = false;
    if (labels) {
      UInt8 flag = 0;
      Measure(area, measure, &flag, outRect, c);
      overlap = flag != 0;
    } else {
      // Without labels to measure, the distance of two major ticks decides: 4 pixels per unit and
      // a step of 2 make 8 pixels, too close when minPixels is 10.
      overlap = ChartGetRealField(d->descUnitsToPixels) * step < minPixels;
    }
    // A fixed major step has nothing coarser to try, so it ends after one pass even when its
    // labels overlap.
    if (!overlap || !d->descAutoMajor) break;
  }
  // Taken from the step the search settled on: a major step of 20 gives minor steps of 4.
  if (d->descAutoMinor) {
    ChartSetInt16Field(d->descMinorUnit, kChartUnitPlain);
    ChartSetRealField(d->descMinorStep, ChartGetRealField(d->descMajorStep) / 5);
  }
}

// The bounds here are exponents, so a step of 1 is one decade, and it is set even when the major
// step is not automatic. Logarithms from 0.3 to 2.7 give a scale from 0 to 3, which stands for 1
// to 1000.
void LogScale(ChartArea* area, ChartMeasureLabelsProc measure, Rect* outRect, SInt16 length,
              ChartRecordHandle c, ChartScaleDesc* d) {
  ChartSetInt16Field(d->descMajorUnit, kChartUnitPlain);
  ChartSetRealField(d->descMajorStep, 1);
  if (d->descAutoMax) ChartSetRealField(d->descScaleMax, std::ceil(d->descDataMax));
  if (d->descAutoMin) ChartSetRealField(d->descScaleMin, std::floor(d->descDataMin));
  FixEmptyScale(c, d);
  StorePixelScale(*d, length);
  // The step is fixed, so overlap would change nothing; the labels are measured only for their
  // union.
  if (LabelsShown(*d) && measure && outRect) Measure(area, measure, nullptr, outRect, c);
  ChartSetInt16Field(d->descMinorUnit, kChartUnitPlain);
  ChartSetRealField(d->descMinorStep, ChartGetRealField(d->descMajorStep) / 5);
}

struct DateStep {
  SInt16 unit;
  SInt16 count;
};
// Ordered from fine to coarse, as DateScale walks it upward. FirstDateStep, FinalDateStep and
// kLastDateStep refer to entries by plain index, so an entry added or removed here means changing
// the numbers there.
constexpr DateStep kDateSteps[] = {
    {kChartUnitDays, 1},     {kChartUnitWeeks, 1},    {kChartUnitWeeks, 2},
    {kChartUnitMonths, 1},   {kChartUnitMonths, 2},   {kChartUnitMonths, 3},
    {kChartUnitMonths, 4},   {kChartUnitMonths, 6},   {kChartUnitYears, 1},
    {kChartUnitYears, 2},    {kChartUnitYears, 5},    {kChartUnitYears, 10},
    {kChartUnitYears, 20},   {kChartUnitYears, 50},   {kChartUnitYears, 100},
    {kChartUnitYears, 200},  {kChartUnitYears, 500},  {kChartUnitYears, 1000},
    {kChartUnitYears, 2000}, {kChartUnitYears, 5000}, {kChartUnitYears, 10000},
};
constexpr int kLastDateStep = 20;

// Drops the fraction of a day. The clamp comes before the cast because converting a double outside
// the integer's range is undefined; a value that is no number becomes day 1.
SInt32 TruncDay(double v) {
  if (!std::isfinite(v)) return 1;
  return SInt32(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// The day numbers of the scale's two ends and how far apart their calendar dates are.
struct DateBounds {
  SInt32 lo = 0;
  SInt32 hi = 0;
  // The difference of the year numbers, not full years elapsed: 31 December to 1 January counts as
  // 1.
  SInt16 years = 0;
  SInt16 months = 0;  // hi's month less lo's, in the same year
};

// Reads the scale fields, not the data bounds, so the scale's ends must be stored before the call.
DateBounds TakeDateBounds(const ChartScaleDesc& d) {
  DateBounds b;
  b.lo = TruncDay(ChartGetRealField(d.descScaleMin));
  b.hi = TruncDay(ChartGetRealField(d.descScaleMax));
  SInt16 d1 = 0, m1 = 0, y1 = 0, d2 = 0, m2 = 0, y2 = 0;
  ChartDayToDate(b.lo, &d1, &m1, &y1);
  ChartDayToDate(b.hi, &d2, &m2, &y2);
  b.years = Clamp16(SInt32(y2) - y1);
  b.months = Clamp16(SInt32(m2) - m1);
  return b;
}

// The index in kDateSteps where the search starts. Long spans skip the fine steps, which would
// produce huge numbers of labels: 10 years start at six months (7), 100 years at one year (8),
// 1000 years at ten years (11).
int FirstDateStep(SInt16 years) {
  if (years >= 10000) return 14;
  if (years >= 1000) return 11;
  if (years >= 100) return 8;
  if (years >= 10) return 7;
  if (years >= 3) return 1;
  return 0;
}

// The index used when every step up to the table's end overlapped; it goes by the span alone. A
// span of 12 years takes one year (8), one of 150 years takes ten years (11), and dates in the
// same month take single days (0).
int FinalDateStep(const DateBounds& b) {
  if (b.years >= 10000) return 17;
  if (b.years >= 1000) return 14;
  if (b.years >= 100) return 11;
  if (b.years >= 10) return 8;
  if (b.years >= 5) return 7;
  if (b.years >= 3) return 6;
  if (b.years >= 1) return 4;
  // Reversed bounds give a negative month difference; only its size matters here.
  const SInt16 apart = b.months < 0 ? SInt16(-b.months) : b.months;
  if (apart >= 6) return 2;
  return apart != 0 ? 1 : 0;
}

// Like LinearScale, stores one complete scale per try and coarsens the step until the labels fit,
// but steps by calendar units. Month and year steps differ in days, so the ends and the tick
// distance come from date arithmetic, not from multiples of a number.
void DateScale(ChartArea* area, ChartMeasureLabelsProc measure, Rect* outRect, SInt16 length,
               SInt16 minPixels, ChartRecordHandle c, ChartScaleDesc* d) {
  if (d->descAutoMin) ChartSetRealField(d->descScaleMin, d->descDataMin);
  if (d->descAutoMax) ChartSetRealField(d->descScaleMax, d->descDataMax);
  // Taken once from the data's ends. Each try starts again from these days; starting from the
  // previous try's widened scale would make it grow with every pass.
  DateBounds bounds = TakeDateBounds(*d);
  int entry = d->descAutoMajor ? FirstDateStep(bounds.years) : 0;
  const bool labels = LabelsShown(*d) && measure;
  for (;;) {
    bool final = false;
    if (d->descAutoMajor) {
      // The table is used up, so one last try takes a step chosen by the span and is accepted
      // without an overlap test.
      if (entry > kLastDateStep) {
        final = true;
        entry = FinalDateStep(bounds);
      }
      ChartSetInt16Field(d->descMajorUnit, kDateSteps[entry].unit);
      ChartSetRealField(d->descMajorStep, kDateSteps[entry].count);
      ++entry;
    }
    const SInt16 unit = ChartGetInt16Field(d->descMajorUnit);
    // Calendar steps are whole counts: 2.7 months become 2, and anything below 1, or NaN, becomes
    // 1.
    double whole = std::trunc(ChartGetRealField(d->descMajorStep));
    if (!(whole >= 1) || !std::isfinite(whole)) whole = 1;  // a step of no whole unit: 1
    const SInt32 count = SInt32(std::min(whole, 2147483647.0));
    if (!d->descAutoMajor) ChartSetRealField(d->descMajorStep, count);
    // An automatic minimum goes one step back from the first day, but not below day 1.
    if (d->descAutoMin)
      ChartSetRealField(d->descScaleMin,
                        std::max<SInt32>(1, ChartDateSubtract(bounds.lo, unit, count)));
    if (d->descAutoMax) {
      // Walks in major steps from the minimum to the first tick at or past the last day, so the
      // scale ends on a tick. From day 10 in steps of 7 days, a last day of 30 gives 31.
      SInt32 day = TruncDay(ChartGetRealField(d->descScaleMin));
      while (day < bounds.hi) {
        const SInt32 next = ChartDateAdd(day, unit, count);
        if (next <= day) break;  // the day range's end: no step can move further
        day = next;
      }
      ChartSetRealField(d->descScaleMax, day);
    }
    // The repaired scale has other ends, so the following tries must start from those.
    if (FixEmptyScale(c, d)) bounds = TakeDateBounds(*d);
    StorePixelScale(*d, length);
    bool overlap = false;
    if (labels) {
      UInt8 flag = 0;
      // The last try passes no overlap flag, so the labels are only measured for their union.
      Measure(area, measure, final ? nullptr : &flag, outRect, c);
      overlap = flag != 0;
    } else {
      const SInt32 min = TruncDay(ChartGetRealField(d->descScaleMin));
      // The first step from the minimum stands for all of them, since months and years are not
      // equally long.
      const double oneStep = double(ChartDateAdd(min, unit, count)) - double(min);
      overlap = ChartGetRealField(d->descUnitsToPixels) * oneStep < minPixels;
    }
    // A final try always ends the search, whatever the labels say.
    if (final || !overlap || !d->descAutoMajor) break;
  }
  if (d->descAutoMinor) {
    const SInt16 unit = ChartGetInt16Field(d->descMajorUnit);
    const SInt32 count = std::max<SInt32>(1, SInt32(ChartGetRealField(d->descMajorStep)));
    // Up to four years per major step, each step is split into six: one year gives minor steps of
    // 2 months, two years steps of 4 months.
    if (unit == kChartUnitYears && count <= 4) {
      ChartSetInt16Field(d->descMinorUnit, kChartUnitMonths);
      ChartSetRealField(d->descMinorStep, 2.0 * count);
    } else {
      ChartSetInt16Field(d->descMinorUnit, unit);
      SInt32 minor = count;
      // Otherwise the unit stays and the count is divided by the first of these that goes into it
      // evenly: 10 years give 2, 6 months give 2, 4 months give 2. A count of 1 stays 1, which
      // puts the minor ticks on the major ones.
      for (SInt32 divisor : {7, 5, 3, 2}) {
        if (count % divisor == 0) {
          minor = count / divisor;
          break;
        }
      }
      ChartSetRealField(d->descMinorStep, minor);
    }
  }
  // While the category axis has no crossing of its own set, the crossing value follows the
  // minimum, which the loop above may have moved. This comes last so that it takes the final
  // minimum.
  if (d->descIs2D && d->descOtherAxis && d->descCrossValue &&
      ChartGetByte(d->descOtherAxis.block, Size(d->descOtherAxis.offset) + cr::kAxisCrossSet) == 0)
    ChartSetRealField(d->descCrossValue, ChartGetRealField(d->descScaleMin));
}

}  // namespace

// Through a reference that is none, these accessors read 0 and write nothing, so code shared with
// 3D scales can store into fields that the description lacks.
double ChartGetRealField(ChartFieldRef f) { return f ? ChartGetReal(f.block, Size(f.offset)) : 0; }
void ChartSetRealField(ChartFieldRef f, double value) {
  if (f) ChartSetReal(f.block, Size(f.offset), value);
}
SInt16 ChartGetInt16Field(ChartFieldRef f) { return f ? ChartGet16(f.block, Size(f.offset)) : 0; }
void ChartSetInt16Field(ChartFieldRef f, SInt16 value) {
  if (f) ChartSet16(f.block, Size(f.offset), value);
}
Rect ChartGetRectField(ChartFieldRef f) {
  return f ? ChartGetRect(f.block, Size(f.offset)) : Rect{0, 0, 0, 0};
}
void ChartSetRectField(ChartFieldRef f, const Rect& rect) {
  if (f) ChartSetRect(f.block, Size(f.offset), rect);
}

SInt16 ChartClampToPixel(double value) {
  // Tested first because std::clamp passes NaN through, and converting NaN to an integer is
  // undefined. Other values are cut toward zero: 12.9 gives 12.
  if (std::isnan(value)) return 0;
  return SInt16(std::clamp(value, -32768.0, 32767.0));
}

// Bytes up to kChartRecord2DBase keep their contents; only the part belonging to the type is
// cleared. The handle is dereferenced after the resize, since resizing may move the block.
OSErr InitChart2D(ChartArea*, ChartRecordHandle chart, Size length) {
  const OSErr err = SetChartRecordLength(chart, length);
  if (err != noErr) return err;
  // A length at or below the base has no tail to clear, and the subtraction would not give a
  // usable count.
  if (length > Size(kChartRecord2DBase))
    BlockZero(reinterpret_cast<UInt8*>(*chart) + kChartRecord2DBase,
              length - Size(kChartRecord2DBase));
  return noErr;
}

void ComputeDataRange(ChartArea* area, SInt16 stackMode, ChartRecordHandle c) {
  const SInt16 kind = ChartGetByte(c, cr::kValueScaleKind);
  ChartLabelTableHandle series = GetChartSeries(c);
  const SInt16 count = ChartLabelTableCount(series);
  const SInt32 n = count >= 1 ? ChartValueTableCount(GetSeriesEntry(series, 1).values) : 0;
  // A logarithmic chart without a positive value is ranged as a linear one.
  const SInt16 readKind =
      kind == kChartScaleLog && !HasPositiveValue(area, c) ? SInt16(kChartScaleLinear) : kind;
  // Starting with the infinities reversed lets the first value set both ends. If lo is still above
  // hi afterwards, no value was taken.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  auto take = [&](double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  double first = 0;
  if (n >= 1 && ScaleValue(area, readKind, 1, GetSeriesEntry(series, 1).values, &first))
    take(first);
  if (stackMode == kChartSideBySide) {
    for (SInt16 s = 1; s <= count; ++s) {
      ChartValueTableHandle values = GetSeriesEntry(series, s).values;
      for (SInt32 k = 1; k <= n; ++k) {
        double v = 0;
        if (ScaleValue(area, readKind, k, values, &v)) take(v);
      }
    }
  } else {
    // For each category the positive values are summed upward and the negative ones downward: 5,
    // -3 and 4 give 9 and -3. Both sums are taken even when they are 0, so a stacked range
    // includes 0.
    for (SInt32 k = 1; k <= n; ++k) {
      double positive = 0;
      double negative = 0;
      for (SInt16 s = 1; s <= count; ++s) {
        double v = 0;
        if (!ScaleValue(area, readKind, k, GetSeriesEntry(series, s).values, &v)) continue;
        (v >= 0 ? positive : negative) += v;
      }
      take(positive);
      take(negative);
    }
    // Shares of 100 need only the signs: the range reaches -100 if a negative sum occurred and 100
    // if a positive one did.
    if (stackMode == kChartStacked100 && lo <= hi) {
      lo = lo < 0 ? -100 : 0;
      hi = hi > 0 ? 100 : 0;
    }
  }
  // Also reached when there are no series or no readable value, where lo is still above hi.
  if (!(lo <= hi)) lo = hi = 0;  // no value at all
  if (std::fabs(lo) < 1e-99) lo = 0;
  if (std::fabs(hi) < 1e-99) hi = 0;
  // Data that is 0 throughout gets the range 0 to 1, so the scale has a height to show.
  if (lo == 0 && hi == 0) hi = 1;
  ChartSetReal(c, cr::kDataMin, lo);
  ChartSetReal(c, cr::kDataMax, hi);
}

// The automatic flags and the data bounds are copied, while the scale fields are referred to. A
// description made before ComputeDataRange thus keeps the old data bounds, but what is written
// through it lands in the record at once.
void GetScaleDescriptor(ChartRecordHandle c, ChartScaleDesc* d) {
  *d = ChartScaleDesc{};
  const bool is2D = ChartGetByte(c, cr::kIs2D) != 0;
  d->descIs2D = is2D ? 1 : 0;
  d->descKind = ChartGetByte(c, cr::kValueScaleKind);
  // In 3D the crossing value and the other axis stay none, and DateScale skips the crossing.
  if (is2D) {
    d->descCrossCategory = ChartGet16(c, cr::kCrossCategory);
    d->descCrossValue = ChartFieldRef{c, SInt32(cr::kCrossValue)};
  }
  d->descAutoMin = ChartGetByte(c, cr::kAutoMin);
  d->descAutoMax = ChartGetByte(c, cr::kAutoMax);
  d->descAutoMinor = ChartGetByte(c, cr::kAutoMinorStep);
  d->descAutoMajor = ChartGetByte(c, cr::kAutoMajorStep);
  d->descDataMin = ChartGetReal(c, cr::kDataMin);
  d->descDataMax = ChartGetReal(c, cr::kDataMax);
  d->descScaleMin = ChartFieldRef{c, SInt32(cr::kScaleMin)};
  d->descScaleMax = ChartFieldRef{c, SInt32(cr::kScaleMax)};
  d->descMinorUnit = ChartFieldRef{c, SInt32(cr::kMinorUnit)};
  d->descMinorStep = ChartFieldRef{c, SInt32(cr::kMinorStep)};
  d->descMajorUnit = ChartFieldRef{c, SInt32(cr::kMajorUnit)};
  d->descMajorStep = ChartFieldRef{c, SInt32(cr::kMajorStep)};
  d->descUnitsToPixels = ChartFieldRef{c, SInt32(cr::kUnitsToPixels)};
  if (is2D) {
    d->descAxis = ChartFieldRef{c, SInt32(Axis2D(1))};
    // The value axis's grid records begin two records into the array.
    d->descGrid = ChartFieldRef{c, SInt32(cr::kGrids2D + 2 * cr::kGridStyleSize)};
    d->descLabels = ChartFieldRef{c, SInt32(Labels2D(1))};
    d->descOtherAxis = ChartFieldRef{c, SInt32(Axis2D(0))};
  } else {
    d->descAxis = ChartFieldRef{c, SInt32(Axis3D(1))};
    d->descGrid = ChartFieldRef{c, SInt32(cr::kGrids3D + 2 * cr::kGridStyleSize)};
    d->descLabels = ChartFieldRef{c, SInt32(Labels3D(1))};
  }
}

// Returns 0 and writes nothing when both bounds are finite and the maximum lies above the minimum.
// Otherwise it stores repaired bounds, preferring to move an automatic bound over a fixed one.
UInt8 FixEmptyScale(ChartRecordHandle, ChartScaleDesc* d) {
  double min = ChartGetRealField(d->descScaleMin);
  double max = ChartGetRealField(d->descScaleMax);
  // A bound that is no number is an empty scale too.
  if (!std::isfinite(min) || !std::isfinite(max)) {
    // A finite bound is kept and the other set one unit away: an unusable minimum with a maximum
    // of 5 gives 4 to 5. With neither usable the scale becomes 0 to 1.
    if (!std::isfinite(min)) min = std::isfinite(max) ? max - 1 : 0;
    if (!std::isfinite(max)) max = min + 1;
    ChartSetRealField(d->descScaleMin, min);
    ChartSetRealField(d->descScaleMax, max);
    if (max > min) return 1;
  }
  if (max > min) return 0;
  // The maximum moves unless only the minimum is automatic. A minimum of 10 with an automatic
  // maximum gives 10 to 11; a fixed maximum of 10 with an automatic minimum gives 9 to 10.
  if (d->descAutoMax || !d->descAutoMin) {
    if (d->descAutoMin) min = d->descDataMin;
    ChartSetRealField(d->descScaleMin, min);
    ChartSetRealField(d->descScaleMax, min + 1);
  } else {
    ChartSetRealField(d->descScaleMin, max - 1);
  }
  return 1;
}

void RoundScaleRange(const ChartScaleDesc* d, double* magnitude) {
  const double m = std::max(std::fabs(d->descDataMin), std::fabs(d->descDataMax));
  // Zero has no logarithm, so all-zero data takes the fixed magnitude.
  if (m == 0 || !std::isfinite(m)) {
    *magnitude = 0.1;
    return;
  }
  // Truncation goes toward zero, which for magnitudes below 1 lands above the value, and an exact
  // power of ten lands on it; the division corrects both. So 350 gives 100, 100 gives 10, and 0.03
  // gives first 0.1, then 0.01.
  double p = std::pow(10.0, std::trunc(std::log10(m)));
  if (p >= m) p /= 10;
  *magnitude = p;
}

void ComputeAxisScale(ChartArea* area, ChartMeasureLabelsProc measureLabels, Rect* outRect,
                      SInt16 length, SInt16 minPixels, ChartRecordHandle c, ChartScaleDesc* desc) {
  ChartScaleDesc standard;
  // The standard description lives only for this call; the results outlast it because they are
  // written into the record.
  if (!desc) {
    GetScaleDescriptor(c, &standard);
    desc = &standard;
  }
  if (outRect) *outRect = Rect{0, 0, 0, 0};
  switch (desc->descKind) {
    case kChartScaleLinear:
      LinearScale(area, measureLabels, outRect, length, minPixels, c, desc);
      break;
    case kChartScaleLog:
      // The test reads the record's own series, so it applies only to a description whose scale
      // lies in that record. Without a positive value ComputeDataRange stored plain numbers
      // instead of logarithms, and LogScale would take them for exponents.
      if (desc->descIs2D && desc->descScaleMin.block == c && !HasPositiveValue(area, c))
        LinearScale(area, measureLabels, outRect, length, minPixels, c, desc);
      else
        LogScale(area, measureLabels, outRect, length, c, desc);
      break;
    case kChartScaleDate:
      DateScale(area, measureLabels, outRect, length, minPixels, c, desc);
      break;
    // An unknown kind leaves the scale fields as they were.
    default: break;
  }
}

SInt16 LineOutset(ChartArea*, const ChartLine& line) {
  // The width is in 1024ths of a pixel, and a fraction counts as a full pixel only from three
  // quarters up: 2816 gives 3, 2815 gives 2.
  const SInt32 w = (SInt32(line.width) + 256) / 1024;
  if (line.fill.kind == 0 || w < 3) return 1;
  // Half the pen lies outside the edge, plus one pixel to spare: a pen of 5 gives 3.
  return SInt16((w - 1) / 2 + 1);
}

// rect and *out may be the same rectangle, as in the callers here; the result is complete before
// it is written.
void OutsetForLine(ChartArea* area, const Rect& rect, Rect* out, const ChartLine& line) {
  *out = Empty(rect) ? rect : Grow(rect, LineOutset(area, line));
}

// Unites the parts named in the mask. Hidden or empty parts add nothing, and with no part left the
// result is the empty rectangle at (0, 0).
void ChartPartsRect(ChartArea* area, SInt16 mask, Rect* out, ChartRecordHandle c) {
  Rect r{0, 0, 0, 0};
  bool joined = false;
  if (mask & kChartPartPlot) {
    Rect plot = GetChartPlotRect(c);
    if (!Empty(plot)) {
      const SInt16 dh = ChartGet16(c, cr::kDepthH);
      const SInt16 dv = ChartGet16(c, cr::kDepthV);
      // With depth, the plot's shifted copy belongs to it too. The line's outset comes after this
      // union, so it surrounds both.
      if (dh != 0 || dv != 0) plot = Union(plot, Offset(plot, dh, dv));
      OutsetForLine(area, plot, &plot, ChartGetLineAt(c, cr::kPlotLine));
      Join(&r, plot, &joined);
    }
  }
  for (SInt16 i = 0; i < 2; ++i) {
    // An axis drawn without a line is left out, whatever its stored hit rectangle says.
    if ((mask & (i == 0 ? kChartPartAxis0 : kChartPartAxis1)) &&
        ChartGetLineAt(c, Axis2D(i) + cr::kAxisLine).fill.kind != 0)
      Join(&r, ChartGetRect(c, Axis2D(i) + cr::kAxisHitRect), &joined);
  }
  for (SInt16 i = 0; i < 2; ++i) {
    if (mask & (i == 0 ? kChartPartLabels0 : kChartPartLabels1))
      Join(&r, ChartGetRect(c, Labels2D(i) + cr::kTextBlockRect), &joined);
  }
  for (SInt16 i = 0; i < 2; ++i) {
    if (mask & (i == 0 ? kChartPartTitle0 : kChartPartTitle1))
      Join(&r, ChartGetRect(c, Title2D(i) + cr::kTextBlockRect), &joined);
  }
  *out = joined ? r : Rect{0, 0, 0, 0};
}

// Measures the title, then moves it beside the parts already placed. The plot, the axis's hit
// rectangle and its labels must be final before this call, because the reference is built from
// them.
SInt16 LayoutAxisTitle(ChartArea* area, SInt16 orientation, SInt16 axis, ChartRecordHandle c) {
  if (axis != 0 && axis != 1) return 0;
  const Size block = Title2D(axis);
  const Rect plot = GetChartPlotRect(c);
  ChartSetRect(c, block + cr::kTextBlockRect, plot);
  // Measured as it is drawn; the port's text state is the caller's again
  // afterwards.
  ChartTextState text;
  ChartSaveTextState(&text);
  Rect r{0, 0, 0, 0};
  ChartDrawAxisTitle(area, orientation != 0, false, axis, &r, c);
  ChartRestoreTextState(text);
  // An empty title is stored as a point at the plot's corner, so that later unions ignore it.
  if (Empty(r)) {
    ChartSetRect(c, block + cr::kTextBlockRect, Rect{plot.top, plot.left, plot.top, plot.left});
    return 0;
  }
  Rect reference{0, 0, 0, 0};
  // The masks are the plot, the axis and its labels: 11 is 1 + 2 + 8 for axis 0, and 21 is 1 + 4 +
  // 16 for axis 1. The title thus clears its own axis's labels, not those of the other axis.
  ChartPartsRect(area, axis == 0 ? 11 : 21, &reference, c);
  const UInt8 position = ChartGetByte(c, block + cr::kTextBlockPosition);
  SInt16 extent = 0;
  if (AxisRunsVertically(orientation, axis)) {
    const SInt16 w = Clamp16(SInt32(r.right) - r.left);
    // For a standing axis, position 1 is left of the reference and 2 right of it, 10 pixels away.
    // A reference starting at 40 and a title 12 wide give 18 to 30.
    if (position == 1) {
      r.right = Clamp16(SInt32(reference.left) - 10);
      r.left = Clamp16(SInt32(r.right) - w);
    } else if (position == 2) {
      r.left = Clamp16(SInt32(reference.right) + 10);
      r.right = Clamp16(SInt32(r.left) + w);
    } else {
      r.left = r.right = 0;
    }
    extent = w;
  } else {
    const SInt16 h = Clamp16(SInt32(r.bottom) - r.top);
    // For a lying axis, position 1 is below the reference and 2 above it.
    if (position == 1) {
      r.top = Clamp16(SInt32(reference.bottom) + 10);
      r.bottom = Clamp16(SInt32(r.top) + h);
    } else if (position == 2) {
      r.bottom = Clamp16(SInt32(reference.top) - 10);
      r.top = Clamp16(SInt32(r.bottom) - h);
    } else {
      r.top = r.bottom = 0;
    }
    extent = h;
  }
  ChartSetRect(c, block + cr::kTextBlockRect, r);
  return extent;
}

// Only top and bottom change; left and right stay as measured. Position 1 goes below the
// reference: a bottom edge at 200, a gap of 4 and a height of 12 give 204 to 216. Position 2 goes
// above. Another position flattens the block to no height, and the answer is then 0.
SInt16 PlaceBlockSideways(ChartArea*, SInt16 gap, ChartFieldRef block, const Rect& measured,
                          const Rect& reference) {
  Rect r = measured;
  const SInt32 h = SInt32(measured.bottom) - measured.top;
  switch (ChartGetByte(block.block, Size(block.offset) + cr::kTextBlockPosition)) {
    case 1:
      r.top = Clamp16(SInt32(reference.bottom) + gap);
      r.bottom = Clamp16(SInt32(r.top) + h);
      break;
    case 2:
      r.bottom = Clamp16(SInt32(reference.top) - gap);
      r.top = Clamp16(SInt32(r.bottom) - h);
      break;
    default: r.top = r.bottom = 0; break;
  }
  ChartSetRectField(ChartFieldRef{block.block, block.offset + SInt32(cr::kTextBlockRect)}, r);
  return Clamp16(SInt32(r.bottom) - r.top);
}

// The counterpart for blocks beside a standing axis: top and bottom stay as measured, and a
// position other than 1 (left) or 2 (right) leaves no width and answers 0.
SInt16 PlaceBlockUpright(ChartArea*, SInt16 gap, ChartFieldRef block, const Rect& measured,
                         const Rect& reference) {
  Rect r = measured;
  const SInt32 w = SInt32(measured.right) - measured.left;
  switch (ChartGetByte(block.block, Size(block.offset) + cr::kTextBlockPosition)) {
    case 1:
      r.right = Clamp16(SInt32(reference.left) - gap);
      r.left = Clamp16(SInt32(r.right) - w);
      break;
    case 2:
      r.left = Clamp16(SInt32(reference.right) + gap);
      r.right = Clamp16(SInt32(r.left) + w);
      break;
    default: r.left = r.right = 0; break;
  }
  ChartSetRectField(ChartFieldRef{block.block, block.offset + SInt32(cr::kTextBlockRect)}, r);
  return Clamp16(SInt32(r.right) - r.left);
}

// Extends r only on the side where the block stands. Non-zero orientation means left or right, 0
// means below or above; how far the block reaches along the axis is ignored.
void GrowForTextBlock(ChartArea*, SInt16 orientation, ChartFieldRef block, Rect* r) {
  const Rect b =
      ChartGetRectField(ChartFieldRef{block.block, block.offset + SInt32(cr::kTextBlockRect)});
  const UInt8 position = ChartGetByte(block.block, Size(block.offset) + cr::kTextBlockPosition);
  if (orientation != 0) {
    if (position == 1) r->left = std::min(r->left, b.left);
    if (position == 2) r->right = std::max(r->right, b.right);
  } else {
    if (position == 1) r->bottom = std::max(r->bottom, b.bottom);
    if (position == 2) r->top = std::min(r->top, b.top);
  }
}

// Adds up the room on both sides of the plot. A plot from 0 to 100 whose parts reach from -30 to
// 105 has a horizontal margin of 35, to which a shown legend adds its own.
void OuterMargins(ChartArea* area, SInt16 orientation, SInt16* horizontal, SInt16* vertical,
                  ChartRecordHandle c) {
  const Rect plot = GetChartPlotRect(c);
  Rect r = plot;
  const SInt16 dh = ChartGet16(c, cr::kDepthH);
  const SInt16 dv = ChartGet16(c, cr::kDepthV);
  if (dh != 0 || dv != 0) r = Union(r, Offset(r, dh, dv));
  OutsetForLine(area, r, &r, ChartGetLineAt(c, cr::kPlotLine));
  auto position = [&](Size block) { return ChartGetByte(c, block + cr::kTextBlockPosition); };
  // The value labels count with all four sides, so a label reaching past the plot's end gets room
  // as well.
  if (position(Labels2D(1)) != 0) r = Union(r, ChartGetRect(c, Labels2D(1) + cr::kTextBlockRect));
  if (position(Labels2D(0)) != 0)
    GrowForTextBlock(area, orientation, ChartFieldRef{c, SInt32(Labels2D(0))}, &r);
  if (position(Title2D(0)) != 0)
    GrowForTextBlock(area, orientation, ChartFieldRef{c, SInt32(Title2D(0))}, &r);
  // The value axis runs across the category axis, so its title needs the opposite orientation.
  if (position(Title2D(1)) != 0)
    GrowForTextBlock(area, orientation != 0 ? 0 : 1, ChartFieldRef{c, SInt32(Title2D(1))}, &r);
  for (SInt16 i = 0; i < 2; ++i) {
    if (ChartGetLineAt(c, Axis2D(i) + cr::kAxisLine).fill.kind == 0) continue;
    const Rect hit = ChartGetRect(c, Axis2D(i) + cr::kAxisHitRect);
    // An axis adds room only across its direction: a standing one to the left and right, a lying
    // one above and below.
    if (AxisRunsVertically(orientation, i)) {
      r.left = std::min(r.left, hit.left);
      r.right = std::max(r.right, hit.right);
    } else {
      r.top = std::min(r.top, hit.top);
      r.bottom = std::max(r.bottom, hit.bottom);
    }
  }
  SInt32 legendH = 0;
  SInt32 legendV = 0;
  if (ChartGetByte(c, cr::kLegend + cr::kLegendShown) != 0) {
    SInt16 h = 0;
    SInt16 v = 0;
    ChartLegendMargins(area, &h, &v, c);
    legendH = h;
    legendV = v;
  }
  *horizontal = Clamp16(SInt32(plot.left) - r.left + SInt32(r.right) - plot.right + legendH);
  *vertical = Clamp16(SInt32(plot.top) - r.top + SInt32(r.bottom) - plot.bottom + legendV);
}

// The new plot size is what the bounds leave after the margins: bounds 400 wide with margins of 60
// give a plot of 340. *width and *height are written only when the answer is 1.
UInt8 FitPlotToBounds(ChartArea* area, SInt16 orientation, SInt16* width, SInt16* height,
                      ChartRecordHandle c) {
  const Rect bounds = GetChartBoundsRect(c);
  const Rect total = GetChartTotalRect(c);
  const SInt32 boundsW = SInt32(bounds.right) - bounds.left;
  const SInt32 boundsH = SInt32(bounds.bottom) - bounds.top;
  const SInt32 totalW = SInt32(total.right) - total.left;
  const SInt32 totalH = SInt32(total.bottom) - total.top;
  if (Empty(bounds) || (totalW == boundsW && totalH == boundsH)) return 0;
  SInt16 marginH = 0;
  SInt16 marginV = 0;
  OuterMargins(area, orientation, &marginH, &marginV, c);
  const Rect plot = GetChartPlotRect(c);
  const SInt32 plotW = SInt32(plot.right) - plot.left;
  const SInt32 plotH = SInt32(plot.bottom) - plot.top;
  // A direction that already fits keeps its plot size, so correcting the height does not disturb
  // the width.
  const SInt32 newW = totalW == boundsW ? plotW : std::max<SInt32>(10, boundsW - marginH);
  const SInt32 newH = totalH == boundsH ? plotH : std::max<SInt32>(10, boundsH - marginV);
  // The same size again would lead to the same layout, so no further one is asked for.
  if (newW == plotW && newH == plotH) return 0;
  *width = Clamp16(newW);
  *height = Clamp16(newH);
  return 1;
}

UInt8 BoundsDiffer(ChartArea*, SInt16* totalWidth, SInt16* totalHeight, SInt16* boundsWidth,
                   SInt16* boundsHeight, ChartRecordHandle c) {
  const Rect bounds = GetChartBoundsRect(c);
  // The four sizes are left unset here, so a caller may read them only when its bounds are not
  // empty.
  if (Empty(bounds)) return 0;
  const Rect total = GetChartTotalRect(c);
  *totalWidth = Clamp16(SInt32(total.right) - total.left);
  *totalHeight = Clamp16(SInt32(total.bottom) - total.top);
  *boundsWidth = Clamp16(SInt32(bounds.right) - bounds.left);
  *boundsHeight = Clamp16(SInt32(bounds.bottom) - bounds.top);
  return (*totalWidth != *boundsWidth || *totalHeight != *boundsHeight) ? 1 : 0;
}

void OffsetChart2D(ChartArea*, SInt16 orientation, SInt16 dh, SInt16 dv, ChartRecordHandle c) {
  if (dh == 0 && dv == 0) return;
  OffsetRectField(c, cr::kPlotRect, dh, dv);
  OffsetRectField(c, cr::kTotalRect, dh, dv);
  for (SInt16 i = 0; i < 2; ++i) {
    const Size axis = Axis2D(i);
    // An axis position is a single coordinate, x for a standing axis and y for a lying one, so it
    // moves by only one of the two offsets.
    const SInt16 by = AxisRunsVertically(orientation, i) ? dh : dv;
    ChartSet16(c, axis + cr::kAxisPosition,
               Clamp16(SInt32(ChartGet16(c, axis + cr::kAxisPosition)) + by));
    OffsetRectField(c, axis + cr::kAxisHitRect, dh, dv);
    OffsetRectField(c, Labels2D(i) + cr::kTextBlockRect, dh, dv);
    OffsetRectField(c, Title2D(i) + cr::kTextBlockRect, dh, dv);
  }
}

// There is no orientation in 3D: the position of axis 0 moves with dh, those of the other two with
// dv. The projection has to move along, or later projected points would miss the moved rectangles.
void OffsetChart3D(ChartArea* area, SInt16 dh, SInt16 dv, ChartRecordHandle c) {
  if (dh == 0 && dv == 0) return;
  OffsetRectField(c, cr::kPlotRect, dh, dv);
  OffsetRectField(c, cr::kTotalRect, dh, dv);
  for (SInt16 i = 0; i < 3; ++i) {
    const Size axis = Axis3D(i);
    const SInt16 by = i == 0 ? dh : dv;
    ChartSet16(c, axis + cr::kAxisPosition,
               Clamp16(SInt32(ChartGet16(c, axis + cr::kAxisPosition)) + by));
    OffsetRectField(c, axis + cr::kAxisHitRect, dh, dv);
    OffsetRectField(c, Labels3D(i) + cr::kTextBlockRect, dh, dv);
    OffsetRectField(c, Title3D(i) + cr::kTextBlockRect, dh, dv);
  }
  OffsetProjection(area, dh, dv, ChartFieldRef{c, SInt32(cr::kProjection)});
}

void OffsetProjection(ChartArea*, SInt16 dh, SInt16 dv, ChartFieldRef projection) {
  if (!projection) return;
  const Size base = Size(projection.offset);
  auto add = [&](Size at, SInt16 by) {
    // A pixel is 65536 in 16.16, so moving by 3 adds 196608. The sum is made in 64 bits and
    // pinned, as it could pass the 32-bit range.
    const SInt64 v = SInt64(ChartGet32(projection.block, base + at)) + (SInt64(by) << 16);
    ChartSet32(projection.block, base + at, SInt32(std::clamp<SInt64>(v, INT32_MIN, INT32_MAX)));
  };
  add(4, dh);  // centre
  add(8, dv);
  add(36, dh);  // centre of rotation
  add(40, dv);
  for (Size corner = 0; corner < 8; ++corner) {
    // The eight corners store the vertical coordinate first, as a QuickDraw Point does, while the
    // centres above store the horizontal one first.
    add(48 + corner * 8, dv);
    add(52 + corner * 8, dh);
  }
  add(112, dh);  // the model box's x and y limits
  add(116, dh);
  add(120, dv);
  add(124, dv);
}

void ClipToRect(ChartArea*, const Rect& rect, RgnHandle region) {
  RgnHandle clip = NewRgn();
  // When no region can be allocated, the port keeps the clip it had.
  if (!clip) return;
  RectRgn(clip, &rect);
  // Without a region the rectangle alone becomes the clip.
  if (region) SectRgn(clip, region, clip);
  SetClip(clip);
  // SetClip copies the region into the port's own, so the temporary one can go.
  DisposeRgn(clip);
}

void GetChartDepthValues(ChartArea*, Point* pair, ChartRecordHandle c) {
  pair->h = ChartGet16(c, cr::kDepthH);
  pair->v = ChartGet16(c, cr::kDepthV);
}

void SetChartDepthValues(ChartArea*, Point pair, ChartRecordHandle c) {
  // The two offsets are judged separately: (150, 20) leaves the horizontal depth alone and still
  // takes the vertical one.
  if (pair.h >= -100 && pair.h <= 100) ChartSet16(c, cr::kDepthH, pair.h);
  if (pair.v >= -100 && pair.v <= 100) ChartSet16(c, cr::kDepthV, pair.v);
}

// Both refusals come before the first change, so on an error the record still holds its old tables
// and the new ones stay with the caller. On success the record holds the new handles, and its next
// replacement disposes them.
OSErr ReplaceChartData(ChartArea* area, SInt16 minCategories, const ChartDataHandles* data,
                       ChartRecordHandle c) {
  if (!data) return paramErr;
  if (ChartValueTableCount(data->categories) < minCategories) return kChartErrTooFewCategories;
  ChartLabelTableHandle oldSeries = GetChartSeries(c);
  ChartValueTableHandle oldCategories = GetChartCategories(c);
  ChartValueTableHandle oldTitles = GetChartSeriesTitles(c);
  // A table handed back unchanged must survive: disposing it would leave the record with a dead
  // handle. The caller can thus replace one table and pass the other two as they are.
  if (oldSeries != data->series) DisposeChartLabelTable(area, &oldSeries);
  if (oldCategories != data->categories) DisposeChartValueTable(area, &oldCategories);
  if (oldTitles != data->seriesTitles) DisposeChartValueTable(area, &oldTitles);
  // Until these stores the record still refers to the old tables, since the disposals above worked
  // on local copies of the handles.
  ChartSetHandleField(c, cr::kSeries, AsHandle(data->series));
  ChartSetHandleField(c, cr::kCategories, AsHandle(data->categories));
  ChartSetHandleField(c, cr::kSeriesTitles, AsHandle(data->seriesTitles));
  return noErr;
}
