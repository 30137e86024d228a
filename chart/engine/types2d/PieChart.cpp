/*
 * Draws and edits a pie chart whose wedges show the categories, each summed over all series. Data
 * messages turn the category totals into a table of whole-degree wedges, kept big-endian in a
 * handle in the chart record's tail beside radius, centre and start angle. LayoutPie must set
 * radius and centre before anything is measured, drawn or hit, since they all read them from the
 * record. PiePartsRect then derives the total rectangle to which drawing is clipped.
 * PieChartHandler is the entry: it locks the record and dispatches messages, most edits ending in
 * a relayout and a refit to the bounds.
 */
#include "chart/engine/types2d/PieChart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartNumbers.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartDataTips.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartOptionsDialog.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types2d/Chart2DTypeFields.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Regions.h"

namespace {

namespace cr = chartrec;
namespace cpie = chartpie;

constexpr const char* kPieOptionsForm = "ct_PieOptions";
// The number of degrees per radian the pie's geometry uses, 16.16: 57.2750.
constexpr Fixed kPieDegreesPerRadian = 3753576;
// ANDed onto the shared handler's answer to kChartMsgGetCommandMask, so a clear bit here withdraws
// a command and a set bit cannot add one.
constexpr UInt32 kPieCommandMask = 0xFFD927FFu;
// The label anchor reaches this far from its point on every side, so that
// the label is only centred on it.
constexpr SInt16 kPieLabelAnchorReach = 1000;

// ---------------------------------------------------------------------------
// Big-endian bytes of the wedge table.

SInt16 PieRead16(const UInt8* p) { return SInt16(UInt16((UInt16(p[0]) << 8) | p[1])); }
// Every byte is widened to UInt32 before its shift, so a top byte of 0x80 or more does not
// overflow a signed int.
SInt32 PieRead32(const UInt8* p) {
  return SInt32((UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3]);
}
void PieWrite16(UInt8* p, SInt16 v) {
  p[0] = UInt8(UInt16(v) >> 8);
  p[1] = UInt8(UInt16(v));
}
void PieWrite32(UInt8* p, SInt32 v) {
  p[0] = UInt8(UInt32(v) >> 24);
  p[1] = UInt8(UInt32(v) >> 16);
  p[2] = UInt8(UInt32(v) >> 8);
  p[3] = UInt8(UInt32(v));
}
void PieSwap16(UInt8* p) { std::swap(p[0], p[1]); }
// Reverses four bytes in place. Documents whose values were written in the other byte order pass
// through this before PieRead32 sees them.
void PieSwap32(UInt8* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

Handle PieWedgesOf(ChartRecordHandle chart) { return ChartGetHandleField(chart, cpie::kWedges); }
Fixed PieRadius(ChartRecordHandle chart) { return ChartGet32(chart, cpie::kRadius); }
SInt16 PieStartAngle(ChartRecordHandle chart) { return ChartGet16(chart, cpie::kStartAngle); }
// Held to the SInt16 range because wedge numbers, loop counters and the table's stored count are
// all 16-bit.
SInt16 PieCategoryCount(ChartRecordHandle chart) {
  return SInt16(std::clamp<SInt32>(ChartValueTableCount(GetChartCategories(chart)), 0, 32767));
}

// The field is cleared before the handle is freed, so the record at no moment points at a disposed
// table. With the field null, PieWedgeCount gives 0 and the chart draws no wedges.
void DisposePieWedges(ChartRecordHandle chart) {
  Handle wedges = PieWedgesOf(chart);
  ChartSetHandleField(chart, cpie::kWedges, nullptr);
  ChartDisposeHandle(&wedges);
}

// Degrees (16.16) into radians (16.16) by the pie's degrees per radian.
Fixed PieRadians(Fixed degrees) { return FixDiv(degrees, kPieDegreesPerRadian); }
// The point at mathematical angle `radians` (counter-clockwise from 3
// o'clock) and distance r from (h, v).
Point PiePointAt(SInt16 h, SInt16 v, Fixed radians, Fixed rh, Fixed rv) {
  // FracCos and FracSin give 2.30 fractions, and FracMul brings the product with a 16.16 radius
  // back to 16.16. The sine is subtracted because v grows downward: at 90 degrees the point lies
  // rv above the centre.
  const SInt32 x = SInt32(h) + ChartFixedToLong(FracMul(rh, FracCos(radians)));
  const SInt32 y = SInt32(v) - ChartFixedToLong(FracMul(rv, FracSin(radians)));
  return Point{ChartClampToPixel(double(y)), ChartClampToPixel(double(x))};
}
// The mathematical angle of the end of a wedge's arc, (450 - s - sweep) mod
// 360, the remainder of a truncating division.
SInt32 PieArcEndDegrees(SInt32 start, SInt32 sweep) { return (450 - start - sweep) % 360; }
// s: where wedge i begins, degrees clockwise from 12 o'clock.
SInt32 PieWedgeStart(ChartRecordHandle chart, const PieWedge& w) {
  return SInt32(PieStartAngle(chart)) + w.startOffset;
}
// The middle line of a wedge as a mathematical angle in 16.16 degrees:
// 450 - (s + sweep / 2), the exact half, no reduction.
Fixed PieMiddleDegrees(ChartRecordHandle chart, const PieWedge& w) {
  return ChartLongToFixed(450 - PieWedgeStart(chart, w)) - FixRatio(w.sweep, 2);
}

// Has an effect only while a picture is being recorded; there it sets line width and pen back to 1
// after a wedge's border.
void PieLineWidthComment(ChartArea* area) {
  if (area == nullptr || !area->recordingPicture) return;
  ChartPicLineWidth(area, 1, 1);
  ChartPenSize(area, 1, 1);
}

// Extends r (a rectangle holding at least one point) to the point.
void PieIncludePoint(Rect* r, Point p) {
  r->left = std::min(r->left, p.h);
  r->right = std::max(r->right, p.h);
  r->top = std::min(r->top, p.v);
  r->bottom = std::max(r->bottom, p.v);
}

// Runs the layout again at the present diameter, for changes that leave the size alone but move
// parts, such as a new start angle or explosion. It also puts the plot back at 0, 0. Fitting the
// result to the chart's bounds is a separate step, RefitPieToBounds.
void PieRelayout(ChartArea* area, ChartRecordHandle chart) {
  const Rect plot = GetChartPlotRect(chart);
  LayoutPie(area, SInt16(plot.right - plot.left), SInt16(plot.bottom - plot.top), chart);
}

}  // namespace

// ---------------------------------------------------------------------------
// The tail and the wedge table.

PieChartOptions GetPieChartOptions(ChartRecordHandle chart) {
  PieChartOptions o;
  // This is the chart's own handle and not a copy, so it goes stale as soon as the table is
  // rebuilt or disposed.
  o.wedges = PieWedgesOf(chart);
  o.radius = PieRadius(chart);
  o.centreH = ChartGet16(chart, cpie::kCentreH);
  o.centreV = ChartGet16(chart, cpie::kCentreV);
  o.startAngle = PieStartAngle(chart);
  return o;
}

// Trusts the stored count only as far as the handle has room: a table that says 9 but holds 6
// entries counts as 6, and a negative count as 0. The accessors check their index against this
// result, which keeps them inside the handle.
SInt16 PieWedgeCount(Handle wedges) {
  if (wedges == nullptr || *wedges == nullptr || GetHandleSize(wedges) < cpie::kWedgeTableHeader)
    return 0;
  const SInt16 count = PieRead16(reinterpret_cast<const UInt8*>(*wedges));
  const Size room = (GetHandleSize(wedges) - cpie::kWedgeTableHeader) / cpie::kWedgeSize;
  return SInt16(std::clamp<Size>(count, 0, room));
}

// Wedges are numbered from 1. An index outside the table yields a default-constructed wedge
// instead of an error.
PieWedge GetPieWedge(Handle wedges, SInt16 index) {
  PieWedge w;
  if (index < 1 || index > PieWedgeCount(wedges)) return w;
  const UInt8* e = reinterpret_cast<const UInt8*>(*wedges) + cpie::kWedgeTableHeader +
                   (index - 1) * cpie::kWedgeSize;
  // An entry is 32 bits of explosion, a 16.16 fraction of the radius, followed by two 16-bit
  // whole-degree numbers: the start offset and the sweep.
  w.explosion = PieRead32(e);
  w.startOffset = PieRead16(e + 4);
  w.sweep = PieRead16(e + 6);
  return w;
}

// An index outside the table is ignored. The limit comes from the count stored in the table
// itself, so that count has to be written before the first entry.
void SetPieWedge(Handle wedges, SInt16 index, const PieWedge& w) {
  if (index < 1 || index > PieWedgeCount(wedges)) return;
  UInt8* e =
      reinterpret_cast<UInt8*>(*wedges) + cpie::kWedgeTableHeader + (index - 1) * cpie::kWedgeSize;
  PieWrite32(e, w.explosion);
  PieWrite16(e + 4, w.startOffset);
  PieWrite16(e + 6, w.sweep);
}

// The divisor for the wedge angles and for the percentages in labels, so both speak of the same
// whole.
double PieTotal(ChartArea* area, ChartRecordHandle chart, ChartLabelTableHandle series) {
  const SInt16 C = PieCategoryCount(chart);
  double whole = 0;
  for (SInt16 c = 1; c <= C; ++c) whole += ChartCategoryTotal(area, chart, c, series);
  return whole;
}

// Cuts the circle at running totals, not at each category's own share, so that truncation does not
// add up and neighbours meet exactly. Totals 1, 2 and 4 give 360 / 7 = 51.43 degrees per unit; the
// cuts fall at 51, 154 and 360 and the sweeps are 51, 103 and 206. On success the caller owns the
// table, which comes back unlocked with every explosion 0.
OSErr BuildPieWedges(ChartArea* area, Handle* out, ChartRecordHandle chart) {
  if (out == nullptr) return paramErr;
  *out = nullptr;
  const SInt16 C = PieCategoryCount(chart);
  Handle table = ChartNewLockedHandle(cpie::kWedgeTableHeader + cpie::kWedgeSize * C);
  if (table == nullptr) {
    // A missing handle must not be reported as noErr, so memFullErr stands in when MemError has
    // nothing to say.
    const OSErr err = MemError();
    return err != noErr ? err : OSErr(memFullErr);
  }
  // SetPieWedge reads this count to check its index; without it the loop below would store
  // nothing.
  PieWrite16(reinterpret_cast<UInt8*>(*table), C);
  ChartLabelTableHandle series = GetChartSeries(chart);
  const double whole = PieTotal(area, chart, series);
  // A whole that is zero, negative or not a number makes the factor 0. The cuts before the last
  // then all fall at 0 and the last category takes the full circle.
  const double f = whole > 0 ? 360.0 / whole : 0;
  double running = 0;
  SInt32 previous = 0;
  for (SInt16 c = 1; c <= C; ++c) {
    running += ChartCategoryTotal(area, chart, c, series);
    // The last category closes the circle at exactly 360, whatever the rounding of the sums before
    // it.
    SInt32 end = 360;
    if (c < C) {
      // The shares of a document's numbers may be anything: kept within the
      // circle before they become degrees.
      const double share = std::trunc(running * f);
      end = std::isfinite(share) ? SInt32(std::clamp(share, 0.0, 360.0)) : 0;
    }
    SetPieWedge(table, c, PieWedge{0, SInt16(previous), SInt16(end - previous)});
    previous = end;
  }
  ChartHUnlock(table);
  *out = table;
  return noErr;
}

// ---------------------------------------------------------------------------
// Defaults, saved options and data.

OSErr InitPieChartDefaults(ChartArea* area, ChartRecordHandle chart) {
  // Date values cannot be summed into shares; they are refused before anything in the record
  // changes.
  if (ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleDate) return kChartErrUnsuitableValues;
  DisposePieWedges(chart);
  Handle wedges = nullptr;
  OSErr err = BuildPieWedges(area, &wedges, chart);
  if (err != noErr) return err;
  // From here the record owns the table, so the error returns below leave it in place for
  // kChartMsgDispose to free.
  ChartSetHandleField(chart, cpie::kWedges, wedges);
  const SInt16 C = PieCategoryCount(chart);
  // These tables are sized by the number of categories although they are the series tables: in a
  // pie, entry i styles wedge i.
  err = ResizeFillTable(area, true, C, GetChartSeriesFills(chart));
  if (err == noErr) err = ResizeLineTable(area, C, GetChartSeriesLines(chart));
  if (err == noErr)
    err = ResizeFillTable(area, false, C, ChartGetHandleField(chart, cr::kValueLabelFills));
  if (err == noErr)
    err = ResizeTextStyleTable(area, C, ChartGetHandleField(chart, cr::kValueLabelStyles));
  // The legend lists categories, again because a wedge stands for a category and not for a series.
  if (err == noErr)
    err = UpdateLegendTexts(area, GetChartCategories(chart), GetChartLegendEntries(chart));
  if (err != noErr) return err;
  // Comes after the resize, since the legend takes its fills from the table that was just brought
  // to the new length.
  SetLegendFills(area, GetChartSeriesFills(chart), GetChartLegendEntries(chart));
  const Size show = cr::kLabelOptions + cr::kLabelShow;
  ChartSetByte(chart, show, UInt8(ChartGetByte(chart, show) & ~2u));
  // A version other than 0 marks the record as current; PieChartInit takes 0 to mean the old tail
  // layout.
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  ChartSet16(chart, cpie::kStartAngle, 0);
  return noErr;
}

// Reads a block made of the fixed tail, a 32-bit table size and the table itself. The chart's
// present table is dropped before any check, so a refused block leaves the chart without wedges.
// The radius, centre, angle and new table are stored only after all checks have passed.
OSErr LoadPieOptions(ChartArea*, const UInt8* bytes, Size length, bool oldRecord,
                     ChartRecordHandle chart) {
  DisposePieWedges(chart);
  const Size fixed = oldRecord ? cpie::kOldTailSize : cpie::kTailSize;
  const bool swapped = ChartDocumentSwapped;
  // Everything the block says is checked against its length before a byte
  // is allocated.
  if (bytes == nullptr || length < fixed + 4) return paramErr;
  // Zeroed at the full tail size, so whatever the copied bytes do not cover reads as 0.
  UInt8 head[cpie::kTailSize] = {};
  std::memcpy(head, bytes, size_t(fixed));
  UInt8 sizeBytes[4];
  std::memcpy(sizeBytes, bytes + fixed, 4);
  // The size and the count are swapped on their own first, because both are needed to check the
  // block before the table is copied.
  if (swapped) PieSwap32(sizeBytes);
  const SInt32 n = PieRead32(sizeBytes);
  // The lower limit makes the read of the count's two bytes valid. Comparing n with what is left
  // of the length, instead of adding n to the offset, cannot overflow for a huge n.
  if (n < SInt32(cpie::kWedgeTableHeader) || n > length - fixed - 4) return paramErr;
  UInt8 countBytes[2] = {bytes[fixed + 4], bytes[fixed + 5]};
  if (swapped) PieSwap16(countBytes);
  const SInt16 count = PieRead16(countBytes);
  // The size must match the count exactly. PieWedgeCount will therefore not cut the count short
  // later, and the check of the angles reaches every entry.
  if (count < 0 || SInt32(cpie::kWedgeTableHeader + cpie::kWedgeSize * count) != n) return paramErr;

  // The field constants are offsets into the whole record while head begins at kWedges, hence the
  // subtractions. The first field, the saved place of the handle, is neither swapped nor used.
  if (swapped) {
    PieSwap32(head + (cpie::kRadius - cpie::kWedges));
    PieSwap16(head + (cpie::kCentreH - cpie::kWedges));
    PieSwap16(head + (cpie::kCentreV - cpie::kWedges));
    PieSwap16(head + (cpie::kStartAngle - cpie::kWedges));
  }
  Handle table = ChartNewLockedHandle(n);
  if (table == nullptr) {
    const OSErr err = MemError();
    return err != noErr ? err : OSErr(memFullErr);
  }
  UInt8* t = reinterpret_cast<UInt8*>(*table);
  std::memcpy(t, bytes + fixed + 4, size_t(n));
  // In memory the table is big-endian whatever the document was. The count is turned first here
  // and the entries after it, and only then can GetPieWedge read the table.
  if (swapped) {
    PieSwap16(t);
    for (SInt16 k = 0; k < count; ++k) {
      UInt8* e = t + cpie::kWedgeTableHeader + k * cpie::kWedgeSize;
      PieSwap32(e);
      PieSwap16(e + 4);
      PieSwap16(e + 6);
    }
  }
  // Angles outside the circle, or a wedge pulled inward, are never written:
  // a table holding them is refused rather than drawn.
  for (SInt16 k = 1; k <= count; ++k) {
    const PieWedge w = GetPieWedge(table, k);
    if (w.explosion < 0 || w.startOffset < 0 || w.startOffset > 360 || w.sweep < 0 ||
        w.sweep > 360) {
      // The table is not in the record yet, so it has to be freed here.
      ChartDisposeHandle(&table);
      return paramErr;
    }
  }
  ChartHUnlock(table);
  // The layout never makes a circle wider than the 16-bit plane; a
  // document's radius is held to that until the next layout sets it.
  ChartSet32(
      chart, cpie::kRadius,
      std::clamp<Fixed>(PieRead32(head + (cpie::kRadius - cpie::kWedges)), 0, FixRatio(32767, 2)));
  ChartSet16(chart, cpie::kCentreH, PieRead16(head + (cpie::kCentreH - cpie::kWedges)));
  ChartSet16(chart, cpie::kCentreV, PieRead16(head + (cpie::kCentreV - cpie::kWedges)));
  // An angle outside 0 to 359 does not spoil the document; it becomes 0, so a saved 360 or -90
  // starts the pie at noon.
  const SInt16 angle = PieRead16(head + (cpie::kStartAngle - cpie::kWedges));
  ChartSet16(chart, cpie::kStartAngle, angle >= 0 && angle <= 359 ? angle : 0);
  // Stored last, when nothing can fail any more; the record takes over the handle.
  ChartSetHandleField(chart, cpie::kWedges, table);
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  return noErr;
}

// Writes the block that LoadPieOptions reads: the record's tail, the table size and the table. The
// new handle belongs to the caller.
OSErr SavePieOptions(ChartArea*, Handle* out, ChartRecordHandle chart) {
  if (out == nullptr) return paramErr;
  *out = nullptr;
  Handle wedges = PieWedgesOf(chart);
  const SInt16 count = PieWedgeCount(wedges);
  // Computed from the count and not from the handle's size, because loading refuses a table whose
  // size and count disagree.
  const Size n = cpie::kWedgeTableHeader + cpie::kWedgeSize * count;
  Handle h = NewHandle(cpie::kTailSize + 4 + n);
  if (h == nullptr) {
    const OSErr err = MemError();
    return err != noErr ? err : OSErr(memFullErr);
  }
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  std::memcpy(p, reinterpret_cast<const UInt8*>(*chart) + cpie::kWedges, cpie::kTailSize);
  // The handle place means nothing outside memory.
  std::memset(p, 0, 4);
  PieWrite32(p + cpie::kTailSize, SInt32(n));
  std::memcpy(p + cpie::kTailSize + 4, *wedges, size_t(n));
  *out = h;
  return noErr;
}

// Replaces the chart's data and rebuilds the wedges from it. On failure the old data handles are
// put back and the new ones are not disposed, so they remain the caller's. On success the record
// owns the new ones and the old are freed. The rebuilt table starts with every explosion at 0.
OSErr SetPieChartData(ChartArea* area, const ChartSetDataArg& data, ChartRecordHandle chart) {
  ChartLabelTableHandle oldSeries = GetChartSeries(chart);
  ChartValueTableHandle oldCategories = GetChartCategories(chart);
  ChartValueTableHandle oldTitles = GetChartSeriesTitles(chart);
  Handle oldWedges = PieWedgesOf(chart);
  const SInt16 oldCount = PieCategoryCount(chart);
  const SInt16 newCount =
      SInt16(std::clamp<SInt32>(ChartValueTableCount(data.categories), 0, 32767));
  OSErr err = noErr;
  if (newCount != oldCount) {
    // The value labels' tables grow with the others, so that a later
    // setter finds the entry of every wedge.
    err = ResizeFillTable(area, true, newCount, GetChartSeriesFills(chart));
    if (err == noErr) err = ResizeLineTable(area, newCount, GetChartSeriesLines(chart));
    if (err == noErr)
      err =
          ResizeFillTable(area, false, newCount, ChartGetHandleField(chart, cr::kValueLabelFills));
    if (err == noErr)
      err = ResizeTextStyleTable(area, newCount, ChartGetHandleField(chart, cr::kValueLabelStyles));
    if (err == noErr) err = UpdateLegendTexts(area, data.categories, GetChartLegendEntries(chart));
    if (err == noErr)
      SetLegendFills(area, GetChartSeriesFills(chart), GetChartLegendEntries(chart));
  }
  Handle wedges = nullptr;
  if (err == noErr) {
    // BuildPieWedges finds its numbers through the record, so the new tables must be in place
    // before it runs; that is why the old handles were remembered above.
    ChartSetHandleField(chart, cr::kSeries, AsHandle(data.series));
    ChartSetHandleField(chart, cr::kCategories, AsHandle(data.categories));
    ChartSetHandleField(chart, cr::kSeriesTitles, AsHandle(data.seriesTitles));
    err = BuildPieWedges(area, &wedges, chart);
  }
  if (err != noErr) {
    ChartSetHandleField(chart, cr::kSeries, AsHandle(oldSeries));
    ChartSetHandleField(chart, cr::kCategories, AsHandle(oldCategories));
    ChartSetHandleField(chart, cr::kSeriesTitles, AsHandle(oldTitles));
    ChartSetHandleField(chart, cpie::kWedges, oldWedges);
    return err;
  }
  ChartSetHandleField(chart, cpie::kWedges, wedges);
  // The caller may hand back a table the chart already holds. Comparing first keeps the data that
  // is now in use from being freed.
  if (oldSeries != data.series) DisposeChartLabelTable(area, &oldSeries);
  if (oldCategories != data.categories) DisposeChartValueTable(area, &oldCategories);
  if (oldTitles != data.seriesTitles) DisposeChartValueTable(area, &oldTitles);
  ChartDisposeHandle(&oldWedges);
  return noErr;
}

// ---------------------------------------------------------------------------
// Layout.

void LayoutPie(ChartArea* area, SInt16 width, SInt16 height, ChartRecordHandle chart) {
  // The smaller side decides, so the pie stays round: 300 by 200 gives diameter 200, radius 100.0
  // and centre 100, 100. An odd diameter of 201 keeps its half in the radius, 100.5, while the
  // centre is cut to 100.
  const SInt16 d = std::max<SInt16>(0, std::min(width, height));
  ChartSet32(chart, cpie::kRadius, FixRatio(d, 2));
  ChartSet16(chart, cpie::kCentreH, SInt16(d >> 1));
  ChartSet16(chart, cpie::kCentreV, SInt16(d >> 1));
  ChartSetRect(chart, cr::kPlotRect, Rect{0, 0, d, d});
  // Needs the radius, centre and plot rectangle just stored, as it measures wedges and labels with
  // them.
  PiePartsRect(area, chart);
  ChartSetByte(chart, cr::kChartChanged, 1);
}

void RefitPieToBounds(ChartArea* area, ChartRecordHandle chart) {
  SInt16 totalWidth = 0, totalHeight = 0, boundsWidth = 0, boundsHeight = 0;
  // When the chart already fits there is nothing to do, and the layout is left as it stands.
  if (!BoundsDiffer(area, &totalWidth, &totalHeight, &boundsWidth, &boundsHeight, chart)) return;
  const SInt16 m = LineOutset(area, ChartGetLineAt(chart, cr::kPlotLine));
  // Space taken by the plot's border line and a visible legend is set aside first. Bounds of 300
  // by 200 with an outset of 2 and a legend margin of 80 across leave 218 by 198, so the diameter
  // becomes 198.
  SInt32 marginH = m;
  SInt32 marginV = m;
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0) {
    SInt16 legendH = 0;
    SInt16 legendV = 0;
    (void)ChartLegendMargins(area, &legendH, &legendV, chart);
    marginH += legendH;
    marginV += legendV;
  }
  // At least 10 pixels stay for the pie, even when the legend needs more than the bounds offer.
  const SInt32 width = std::max<SInt32>(10, boundsWidth - marginH);
  const SInt32 height = std::max<SInt32>(10, boundsHeight - marginV);
  LayoutPie(area, ChartClampToPixel(double(width)), ChartClampToPixel(double(height)), chart);
}

// Builds the total rectangle from the plot, exploded wedges, labels and legend. The legend comes
// last because it is laid out against the rectangle of everything else and may enlarge it.
// Measuring labels changes the text settings, so these are saved around the work.
void PiePartsRect(ChartArea* area, ChartRecordHandle chart) {
  ChartTextState text;
  ChartSaveTextState(&text);
  Rect r = GetChartPlotRect(chart);
  if (PieWedgeCount(PieWedgesOf(chart)) > 0) {
    const Rect wedges = PieWedgesBounds(area, chart);
    UnionRect(&r, &wedges, &r);
  }
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect labels = {0, 0, 0, 0};
    // Wedge 0 asks PieWedgeLabels to measure every label.
    SInt16 none = 0;
    PieWedgeLabels(area, kPieLabelsMeasure, &labels, Point{0, 0}, &none, chart);
    if (!EmptyRect(&labels)) UnionRect(&r, &labels, &r);
  }
  ChartLayoutLegend(area, &r, chart);
  ChartSetRect(chart, cr::kTotalRect, r);
  ChartRestoreTextState(text);
}

Point PieExplodedCentre(ChartRecordHandle chart, SInt16 wedge) {
  const SInt16 h = ChartGet16(chart, cpie::kCentreH);
  const SInt16 v = ChartGet16(chart, cpie::kCentreV);
  const PieWedge w = GetPieWedge(PieWedgesOf(chart), wedge);
  if (w.explosion == 0) return Point{v, h};
  const Fixed distance = FixMul(PieRadius(chart), w.explosion);
  return PiePointAt(h, v, PieRadians(PieMiddleDegrees(chart, w)), distance, distance);
}

// Samples points along the arc and joins them with the wedge's tip. The walk begins at the arc's
// clockwise end and adds positive angles, so it goes back to the beginning of the wedge.
Rect PieWedgeBounds(ChartArea*, SInt16 wedge, ChartRecordHandle chart) {
  const PieWedge w = GetPieWedge(PieWedgesOf(chart), wedge);
  const Point centre = PieExplodedCentre(chart, wedge);
  const Fixed radius = PieRadius(chart);
  Rect r = {centre.v, centre.h, centre.v, centre.h};
  // One step for each 7.5 degrees, with at least 2: a sweep of 90 takes 12 steps and a sweep of 5
  // takes 2.
  const SInt32 n = std::max<SInt32>(2, std::abs(SInt32(w.sweep)) * 48 / 360);
  Fixed angle = PieRadians(ChartLongToFixed(PieArcEndDegrees(PieWedgeStart(chart, w), w.sweep)));
  const Fixed step = FixDiv(FixRatio(w.sweep, SInt16(n)), kPieDegreesPerRadian);
  PieIncludePoint(&r, PiePointAt(centre.h, centre.v, angle, radius, radius));
  for (SInt32 k = 0; k < n; ++k) {
    angle += step;
    PieIncludePoint(&r, PiePointAt(centre.h, centre.v, angle, radius, radius));
  }
  const ChartLine line = GetLineEntry(GetChartSeriesLines(chart), wedge);
  if (line.fill.kind != kChartFillNone) {
    // Half the border lies outside the ideal edge, with one pixel more for rounding: a 3-pixel
    // line grows the rectangle by (3 >> 1) + 1 = 2.
    const SInt16 grow = SInt16((ChartWidthToPixels(line.width) >> 1) + 1);
    InsetRect(&r, SInt16(-grow), SInt16(-grow));
  }
  return r;
}

Rect PieWedgesBounds(ChartArea* area, ChartRecordHandle chart) {
  const SInt16 C = PieWedgeCount(PieWedgesOf(chart));
  Rect all = {0, 0, 0, 0};
  for (SInt16 i = 1; i <= C; ++i) {
    const Rect r = PieWedgeBounds(area, i, chart);
    // The first wedge seeds the union. Starting from the zero rectangle could draw the origin into
    // the result.
    if (i == 1)
      all = r;
    else
      UnionRect(&all, &r, &all);
  }
  return all;
}

// ---------------------------------------------------------------------------
// Drawing and hit testing.

void TraceWedgeOutline(ChartArea* area, SInt16 h, SInt16 v, Fixed rh, Fixed rv, SInt16 start,
                       SInt16 sweep) {
  // Traces the wedge as straight segments in the current pen mode. Hit testing records these lines
  // as a polygon and dragging draws them in XOR, so both see the same shape. The radii across and
  // down are separate arguments, though the pie passes the same one twice.
  const SInt32 magnitude = std::abs(SInt32(sweep));
  const SInt32 n = std::max<SInt32>(20, magnitude * 48 / 360);
  Fixed a = PieRadians(ChartLongToFixed(PieArcEndDegrees(start, sweep)));
  // A sweep of 0 would give a step of 0; the floor of 1 keeps the angle moving by the smallest
  // 16.16 amount.
  const Fixed step = std::max<Fixed>(1, FixDiv(FixRatio(sweep, SInt16(n)), kPieDegreesPerRadian));
  Fixed rest = PieRadians(ChartLongToFixed(sweep));
  const Point p0 = PiePointAt(h, v, a, rh, rv);
  // A full circle has no straight edges, so it starts and closes on its rim and the lines to the
  // centre are left out.
  const bool full = magnitude >= 360;
  if (!full) {
    ChartMoveTo(area, h, v);
    ChartLineTo(area, p0.h, p0.v);
  } else {
    ChartMoveTo(area, p0.h, p0.v);
  }
  for (SInt32 k = 0; k < n; ++k) {
    a += step;
    const Point p = PiePointAt(h, v, a, rh, rv);
    ChartLineTo(area, p.h, p.v);
    rest -= step;
  }
  // Rounded steps can stop short of the arc's end, and rest is what they left over. A sweep of 90
  // is 102981 in 16.16 radians; 20 steps of 5149 make 102980, so 1 remains and one more segment
  // reaches the exact end.
  a += rest;
  if (rest > 0) {
    const Point p = PiePointAt(h, v, a, rh, rv);
    ChartLineTo(area, p.h, p.v);
  }
  if (!full)
    ChartLineTo(area, h, v);
  else
    ChartLineTo(area, p0.h, p0.v);
}

// Has two uses. With a point it draws nothing and returns the first wedge that contains it; with a
// null point it draws all wedges and returns 0. Sharing the wedge geometry keeps what is clicked
// in step with what is seen.
SInt16 TraceWedges(ChartArea* area, const Point* where, SInt16* category, SInt16* series,
                   ChartRecordHandle chart) {
  Handle wedges = PieWedgesOf(chart);
  const SInt16 C = PieWedgeCount(wedges);
  const Fixed radius = PieRadius(chart);
  const SInt16 R = ChartFixedToLong(radius);
  Handle fills = GetChartSeriesFills(chart);
  Handle lines = GetChartSeriesLines(chart);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  SInt16 found = 0;
  if (where != nullptr) {
    // The outline is the wedge's ideal shape: no pen offset moves it.
    const SInt16 offsetH = area->penOffsetH;
    const SInt16 offsetV = area->penOffsetV;
    // The offsets are put back after the loop. The loop therefore leaves through break or its
    // condition and not through a return.
    area->penOffsetH = 0;
    area->penOffsetV = 0;
    RgnHandle region = NewRgn();
    for (SInt16 i = 1; i <= C && found == 0 && region != nullptr; ++i) {
      const PieWedge w = GetPieWedge(wedges, i);
      const Point c = PieExplodedCentre(chart, i);
      // Lines between OpenPoly and ClosePoly are recorded, not drawn. Framing that polygon between
      // OpenRgn and CloseRgn then turns the outline into the area PtInRgn can test.
      PolyHandle poly = OpenPoly();
      if (poly == nullptr) break;
      TraceWedgeOutline(area, c.h, c.v, radius, radius, SInt16(PieWedgeStart(chart, w)), w.sweep);
      ClosePoly();
      OpenRgn();
      FramePoly(poly);
      CloseRgn(region);
      KillPoly(poly);
      if (PtInRgn(*where, region)) found = i;
    }
    if (region != nullptr) DisposeRgn(region);
    area->penOffsetH = offsetH;
    area->penOffsetV = offsetV;
    if (category) *category = found;
    // A wedge sums all series, so a hit is reported as series 1, and a miss as 0.
    if (series) *series = found != 0 ? 1 : 0;
  } else {
    for (SInt16 i = 1; i <= C; ++i) {
      const PieWedge w = GetPieWedge(wedges, i);
      const Point c = PieExplodedCentre(chart, i);
      const SInt32 s = PieWedgeStart(chart, w);
      auto at = [](SInt16 p, SInt32 by) { return ChartClampToPixel(double(SInt32(p) + by)); };
      // The box of the full circle around the shifted centre. FillArc and FrameArc measure
      // clockwise from 12 o'clock, as the wedge table does, so s and the sweep go in unconverted.
      const Rect box = {at(c.v, -R), at(c.h, -R), at(c.v, R), at(c.h, R)};
      const ChartFill fill = GetFillEntry(fills, i);
      // An empty wedge has no area to fill, but its border below is still drawn.
      if (fill.kind != kChartFillNone && w.sweep != 0) {
        Pattern pattern;
        ChartApplyFillStyle(area, fill, &pattern);
        FillArc(&box, SInt16(s), w.sweep, &pattern);
      }
      const ChartLine line = GetLineEntry(lines, i);
      if (line.fill.kind != kChartFillNone) {
        ChartApplyLineStyle(area, nullptr, line);
        FrameArc(&box, SInt16(s), w.sweep);
        // FrameArc draws only the curve, so the two straight edges are added here: first the one
        // where the wedge ends, then the one at 450 - s where it begins.
        const Point end = PiePointAt(
            c.h, c.v, PieRadians(ChartLongToFixed(PieArcEndDegrees(s, w.sweep))), radius, radius);
        ChartMoveTo(area, c.h, c.v);
        ChartLineTo(area, end.h, end.v);
        const Point begin =
            PiePointAt(c.h, c.v, PieRadians(ChartLongToFixed(450 - s)), radius, radius);
        ChartMoveTo(area, c.h, c.v);
        ChartLineTo(area, begin.h, begin.v);
        PieLineWidthComment(area);
      }
    }
  }
  ChartRestorePenState(area, pen);
  return found;
}

// Paints wedges, then labels, then the legend, so later parts cover earlier ones. HitTestPieChart
// asks in the reverse order. Clip, pen and text state are saved first and restored at the end.
void DrawPieChart(ChartArea* area, ChartRecordHandle chart) {
  RgnHandle savedClip = nullptr;
  ChartSaveClip(&savedClip);
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeBlack();
  // Everything is cut to the total rectangle. A change that moves a part must run PiePartsRect
  // before drawing, or the part is clipped at its old limits.
  ClipToRect(area, GetChartTotalRect(chart), savedClip);
  (void)TraceWedges(area, nullptr, nullptr, nullptr, chart);
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect none;
    SInt16 wedge = 0;
    PieWedgeLabels(area, kPieLabelsDraw, &none, Point{0, 0}, &wedge, chart);
  }
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0) ChartDrawLegend(area, true, chart);
  ChartRestoreClip(&savedClip);
  ChartRestorePenState(area, pen);
  ChartRestoreTextState(text);
}

// ---------------------------------------------------------------------------
// Labels.

Handle PieWedgeLabelText(ChartArea* area, SInt16 wedge, double total, ChartRecordHandle chart) {
  // Content 0 is the value, 1 the percentage alone, 2 the category, 3 the value with percentage
  // and 4 the category with percentage. A null result means no label, either for an unknown code
  // or after a failure. Otherwise the caller must dispose the handle.
  const UInt8 content = ChartGetByte(chart, cr::kValueLabelContent);
  if (content > 4) return nullptr;
  const double categoryTotal = ChartCategoryTotal(area, chart, wedge, GetChartSeries(chart));
  Handle made = nullptr;
  if (content == 1) {
    // The percentage is appended to an existing text, so when it stands alone it needs an empty
    // handle to start from.
    made = ChartNewLockedHandle(0);
    if (made == nullptr) return nullptr;
    ChartHUnlock(made);
  } else {
    ChartValue value;
    if (content == 0 || content == 3) {
      value.type = kChartValueReal;
      value.real = categoryTotal;
    } else {
      value = ChartTableEntryValue(area, wedge, GetChartCategories(chart));
    }
    Str255 format = {0};
    ChartFormatHandleText(ChartGetHandleField(chart, cr::kValueLabelFormat), format);
    if (ChartHostFormatValue(value, ChartGetByte(chart, cr::kValueLabelDateFormat),
                             ChartGetByte(chart, cr::kValueLabelTimeFormat), format,
                             &made) != noErr)
      return nullptr;
  }
  if (content == 1 || content == 3 || content == 4) {
    const bool alone = content == 1;
    // With other text present and orientation 0 the percentage is put on a line of its own.
    const bool ownLine = !alone && ChartGetByte(chart, cr::kValueLabelOrientation) == 0;
    if (ChartAppendPercent(ownLine, !alone, categoryTotal, total, made) != noErr) {
      ChartDisposeHandle(&made);
      return nullptr;
    }
  }
  return made;
}

// One walk over the labels serves four modes, so drawing, measuring, hit testing and marking agree
// on positions. On entry *wedge picks the label to mark or measure, where 0 measures all of them.
// In a hit test it is the answer instead, 0 for a miss.
void PieWedgeLabels(ChartArea* area, SInt16 mode, Rect* bounds, Point where, SInt16* wedge,
                    ChartRecordHandle chart) {
  if (bounds) *bounds = Rect{0, 0, 0, 0};
  const SInt16 wanted = wedge ? *wedge : 0;
  if (mode == kPieLabelsHitTest && wedge) *wedge = 0;
  // Marking needs one particular wedge, and without it there is nothing to do.
  if (mode == kPieLabelsMarkWedge && wanted == 0) return;
  Handle wedges = PieWedgesOf(chart);
  const SInt16 C = PieWedgeCount(wedges);
  if (C == 0) return;
  const UInt8 content = ChartGetByte(chart, cr::kValueLabelContent);
  // The sum over all categories is needed only for contents that show a percentage.
  const double T = (content == 1 || content == 3 || content == 4)
                       ? PieTotal(area, chart, GetChartSeries(chart))
                       : 0;
  const UInt8 placement = ChartGetByte(chart, cr::kValueLabelPlacement);
  const Fixed radius = PieRadius(chart);
  // A code the pie never writes (a document may carry one) stands outside,
  // as code 1.
  Fixed o = Fixed(SInt64(radius) * 12 / 10);
  // Distances from the wedge's own centre, so an exploded wedge takes its label along. With radius
  // 100 the label sits at 75 when centred, at 100 on the rim and at 120 outside. The products are
  // formed in 64 bits, as twelve times a large 16.16 radius would overflow 32.
  if (placement == kChartValueLabelCentred)
    o = Fixed(SInt64(radius) * 3 / 4);
  else if (placement == kChartValueLabelPie)
    o = radius;
  RGBColor color;
  ChartGetForeColor(&color);
  ChartTextState text;
  ChartSaveTextState(&text);
  // Centred on the anchor while placed.
  ChartSetByte(chart, cr::kValueLabelPlacement, kChartValueLabelCentred);
  bool any = false;
  for (SInt16 i = 1; i <= C; ++i) {
    if ((mode == kPieLabelsMarkWedge || mode == kPieLabelsMeasure) && wanted != 0 && i != wanted)
      continue;
    const PieWedge w = GetPieWedge(wedges, i);
    const Point c = PieExplodedCentre(chart, i);
    // Works in whole degrees: start 0 and sweep 45 give 45 + 22 = 67, half a degree off the line
    // of explosion, which keeps fractions.
    const Fixed direction =
        ChartLongToFixed(PieArcEndDegrees(PieWedgeStart(chart, w), w.sweep) + (w.sweep >> 1));
    const Point p = PiePointAt(c.h, c.v, PieRadians(direction), o, o);
    auto reach = [](SInt16 at, SInt32 by) { return ChartClampToPixel(double(SInt32(at) + by)); };
    const Rect anchor = {reach(p.v, -kPieLabelAnchorReach), reach(p.h, -kPieLabelAnchorReach),
                         reach(p.v, kPieLabelAnchorReach), reach(p.h, kPieLabelAnchorReach)};
    Handle t = PieWedgeLabelText(area, i, T, chart);
    // A label that could not be made is skipped, and the others still appear.
    if (t == nullptr) continue;
    SInt16 ascent = 0;
    SInt16 lineHeight = 0;
    const ChartFill fill = ChartApplyValueLabelStyle(area, i, &ascent, &lineHeight, chart);
    Rect out = {0, 0, 0, 0};
    // The flag is true only in draw mode. The other modes use just the rectangle that comes back
    // in out.
    ChartDrawDataLabel(area, false, false, mode == kPieLabelsDraw, t, ascent, lineHeight, &fill,
                       anchor, &out, chart);
    ChartDisposeHandle(&t);
    if (mode == kPieLabelsMarkWedge) {
      DrawRectHandles(area, out);
    } else if (mode == kPieLabelsHitTest) {
      if (PtInRect(where, &out)) {
        if (wedge) *wedge = i;
        // Leaves by break and not by return, because the record's placement byte, the text state
        // and the colour are restored after the loop.
        break;
      }
    } else if (mode == kPieLabelsMeasure && bounds && !EmptyRect(&out)) {
      // The first label sets the rectangle, so the zero rectangle is not merged into it.
      if (any)
        UnionRect(bounds, &out, bounds);
      else
        *bounds = out;
      any = true;
    }
  }
  ChartSetByte(chart, cr::kValueLabelPlacement, placement);
  ChartRestoreTextState(text);
  ChartForeColorRGB(color);
}

// ---------------------------------------------------------------------------
// Hit tests, selection and the drag.

SInt32 HitTestPieChart(ChartArea* area, Point where, ChartRecordHandle chart) {
  // Asks the topmost part first: legend, then labels, then wedges. A label lying over a wedge
  // therefore wins the click. The result packs the kind of element and the wedge number, or is 0
  // when nothing was hit.
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0 &&
      ChartPointInLegend(area, where, chart))
    return ChartElementId(kChartElementLegend, 0);
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect none;
    SInt16 wedge = 0;
    PieWedgeLabels(area, kPieLabelsHitTest, &none, where, &wedge, chart);
    if (wedge != 0) return ChartElementId(kChartElementValueLabels, wedge);
  }
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeBlack();
  const SInt16 wedge = TraceWedges(area, &where, nullptr, nullptr, chart);
  ChartRestorePenState(area, pen);
  if (wedge != 0) return ChartElementId(kChartElementSeries, wedge);
  return 0;
}

// Puts handles on the wedge's three corners: its tip and both ends of its arc. A selection whose
// index no longer fits the table draws nothing.
void DrawPieWedgeSelection(ChartArea* area, ChartRecordHandle chart) {
  const SInt16 i = ChartElementIndexOf(GetChartSelectionId(chart));
  Handle wedges = PieWedgesOf(chart);
  if (i < 1 || i > PieWedgeCount(wedges)) return;
  const PieWedge w = GetPieWedge(wedges, i);
  const Point c = PieExplodedCentre(chart, i);
  const Fixed radius = PieRadius(chart);
  // The arc's end as a mathematical angle; adding the sweep gives its beginning, as the conversion
  // reverses direction.
  const SInt32 a1 = PieArcEndDegrees(PieWedgeStart(chart, w), w.sweep);
  const Point points[3] = {
      c,
      PiePointAt(c.h, c.v, PieRadians(ChartLongToFixed(a1)), radius, radius),
      PiePointAt(c.h, c.v, PieRadians(ChartLongToFixed(a1 + w.sweep)), radius, radius),
  };
  DrawPointHandles(area, 3, points);
}

// Drags the selected wedge along its middle line and stores the new explosion in the table. It
// does not lay out the chart again; the message handler does so when the result is 1.
UInt8 TrackPieWedge(ChartArea* area, Point where, ChartRecordHandle chart) {
  const SInt16 i = ChartElementIndexOf(GetChartSelectionId(chart));
  Handle wedges = PieWedgesOf(chart);
  if (i < 1 || i > PieWedgeCount(wedges)) return 0;
  PieWedge w = GetPieWedge(wedges, i);
  const Fixed radius = PieRadius(chart);
  const SInt16 h = ChartGet16(chart, cpie::kCentreH);
  const SInt16 v = ChartGet16(chart, cpie::kCentreV);
  const SInt16 start = SInt16(PieWedgeStart(chart, w));
  const Fixed middle = PieRadians(PieMiddleDegrees(chart, w));
  const Fixed d0 = FixMul(radius, w.explosion);
  // Scaling the direction by 100 makes whole numbers to compare. A middle line at 60 degrees gives
  // 50 across and 87 up, so vertical mouse movement steers the drag. There outward is -1, because
  // moving up lowers v.
  const SInt16 cx = ChartFixedToLong(FracMul(ChartLongToFixed(100), FracCos(middle)));
  const SInt16 sy = ChartFixedToLong(FracMul(ChartLongToFixed(100), FracSin(middle)));
  const bool horizontal = std::abs(cx) > std::abs(sy);
  const SInt32 outward = horizontal ? (cx >= 0 ? 1 : -1) : (-sy >= 0 ? 1 : -1);
  auto outline = [&](Fixed distance) {
    const Point c = distance == 0 ? Point{v, h} : PiePointAt(h, v, middle, distance, distance);
    TraceWedgeOutline(area, c.h, c.v, radius, radius, start, w.sweep);
  };
  PenState saved;
  GetPenState(&saved);
  const SInt16 offsetH = area->penOffsetH;
  const SInt16 offsetV = area->penOffsetV;
  area->penOffsetH = 0;
  area->penOffsetV = 0;
  PenNormal();
  // In XOR mode a second drawing of the same outline erases the first, so each outline drawn here
  // is drawn once more at exactly the same distance.
  PenMode(patXor);
  Fixed distance = d0;
  outline(distance);
  while (StillDown()) {
    Point mouse;
    GetMouse(&mouse);
    const SInt32 moved = horizontal ? SInt32(mouse.h) - where.h : SInt32(mouse.v) - where.v;
    // One pixel along the chosen axis adds one pixel of distance. From a distance of 10 at 60
    // degrees, moving 15 up gives 10 + (-15)(-1) = 25. The 64-bit sum is clamped at 0, so a wedge
    // cannot be pulled past the centre.
    const SInt64 wanted = SInt64(d0) + SInt64(moved) * outward * 65536;
    const Fixed next = Fixed(std::clamp<SInt64>(wanted, 0, 0x7FFFFFFF));
    // Redrawing at an unchanged distance would only make the outline flicker while the mouse
    // rests.
    if (next == distance) continue;
    outline(distance);
    distance = next;
    outline(distance);
  }
  outline(distance);
  PenMode(patCopy);
  SetPenState(&saved);
  area->penOffsetH = offsetH;
  area->penOffsetV = offsetV;
  // Back from pixels to a fraction of the radius, the form the table keeps; a radius of 0 would
  // otherwise be a divisor.
  w.explosion = radius != 0 ? FixDiv(distance, radius) : 0;
  SetPieWedge(wedges, i, w);
  return distance != d0 ? 1 : 0;
}

// Sets how far a wedge stands out, in percent of the radius: 25 is stored as 0.25. Wedge 0 means
// all of them. A missing chart, an unknown wedge or a negative percentage changes nothing and
// still returns noErr.
OSErr SetPieWedgeExplosion(ChartArea* area, SInt16 wedge, SInt16 percentage,
                           ChartRecordHandle chart) {
  if (chart == nullptr || *chart == nullptr) return noErr;
  Handle wedges = PieWedgesOf(chart);
  const SInt16 C = PieWedgeCount(wedges);
  if (wedge < 0 || wedge > C || percentage < 0) return noErr;
  ChartHLock(AsHandle(chart));
  const Fixed explosion = FixRatio(percentage, 100);
  for (SInt16 i = 1; i <= C; ++i) {
    if (wedge != 0 && i != wedge) continue;
    PieWedge w = GetPieWedge(wedges, i);
    w.explosion = explosion;
    SetPieWedge(wedges, i, w);
  }
  // The wedges now reach elsewhere, so the total rectangle is measured again before the chart is
  // fitted to its bounds.
  PieRelayout(area, chart);
  RefitPieToBounds(area, chart);
  ChartHUnlock(AsHandle(chart));
  return noErr;
}

// ---------------------------------------------------------------------------
// Value labels, the dialog.

void GetPieValueLabels(ChartArea*, ChartValueLabelsArg* arg, ChartRecordHandle chart) {
  if (arg == nullptr) return;
  switch (ChartGetByte(chart, cr::kValueLabelPlacement)) {
    case 0: arg->placement = 0; break;
    case kChartValueLabelCentred: arg->placement = 1; break;
    case kChartValueLabelOutsideEnd: arg->placement = 2; break;
    default: break;  // the rim has no code here: the caller's value stays
  }
  // The argument counts contents from 1 while the record counts from 0, so stored 0 to 4 is handed
  // out as 1 to 5. SetPieValueLabels takes the 1 off again.
  arg->content = SInt16(ChartGetByte(chart, cr::kValueLabelContent) + 1);
  arg->orientation = ChartGetByte(chart, cr::kValueLabelOrientation);
  if (arg->format != nullptr)
    ChartFormatHandleText(ChartGetHandleField(chart, cr::kValueLabelFormat), arg->format);
}

// A field outside its range leaves the stored setting as it is, so a caller can change one and
// keep the rest. Nothing is laid out here; the handler does that afterwards.
void SetPieValueLabels(ChartArea* area, const ChartValueLabelsArg* arg, ChartRecordHandle chart) {
  if (arg == nullptr) return;
  switch (arg->placement) {
    case 0: ChartSetByte(chart, cr::kValueLabelPlacement, 0); break;
    case 1: ChartSetByte(chart, cr::kValueLabelPlacement, kChartValueLabelCentred); break;
    case 2: ChartSetByte(chart, cr::kValueLabelPlacement, kChartValueLabelOutsideEnd); break;
    default: break;
  }
  if (arg->content - 1 >= 0 && arg->content - 1 <= 4)
    ChartSetByte(chart, cr::kValueLabelContent, UInt8(arg->content - 1));
  if (arg->orientation >= 0 && arg->orientation <= 3)
    ChartSetByte(chart, cr::kValueLabelOrientation, UInt8(arg->orientation));
  if (arg->format != nullptr) SetDisplayFormat(area, arg->format, chart, kValueLabelFormatTriple);
}

// Returns 1 only if the user accepted, after storing the angle and laying out at the same size.
// Fitting to the bounds is left to the caller. A form that does not load counts as cancelled.
UInt8 RunPieOptionsDialog(ChartArea* area, ChartRecordHandle chart) {
  ChartOptionsDialog dialog(kPieOptionsForm, kChart2DTitlePie, [&](ChartDialogRef made) {
    ChartSetDialogLong(made, "vAngle", PieStartAngle(chart));
  });
  if (!dialog.Loaded()) return 0;
  const bool accepted = dialog.Run({});
  SInt16 angle = 0;
  // The field is read while the dialog still exists, before Close.
  if (accepted) angle = SInt16(dialog.GetLong("vAngle"));
  dialog.Close();
  if (!accepted) return 0;
  // The form limits the angle; what it lets through is taken as it is.
  ChartSet16(chart, cpie::kStartAngle, angle);
  PieRelayout(area, chart);
  return 1;
}

// ---------------------------------------------------------------------------
// The handler.

namespace {

OSErr PieChartInit(ChartArea* area, ChartMessageArg argument, ChartRecordHandle chart) {
  // Read before anything else, since both ways of filling the record below end by writing the
  // current version.
  const bool oldRecord = ChartGet32(chart, cr::kRecordVersion) == 0;
  OSErr err = InitChart2D(area, chart, cpie::kRecordSize);
  if (err != noErr) return err;
  ChartHLock(AsHandle(chart));
  Handle saved = reinterpret_cast<Handle>(argument);
  if (saved != nullptr) {
    // An empty handle gives a null pointer and length 0, which LoadPieOptions refuses with
    // paramErr.
    const Size length = *saved ? GetHandleSize(saved) : 0;
    err = LoadPieOptions(area, reinterpret_cast<const UInt8*>(*saved), length, oldRecord, chart);
  } else {
    err = InitPieChartDefaults(area, chart);
  }
  ChartHUnlock(AsHandle(chart));
  return err;
}

OSErr PieChartMessage(ChartArea* area, SInt32 message, ChartMessageArg argument,
                      ChartMessageResult* result, ChartRecordHandle chart) {
  switch (message) {
    case kChartMsgDispose: DisposePieWedges(chart); return noErr;
    case kChartMsgPrepareType:
      if (ChartGetByte(chart, cr::kValueScaleKind) == kChartScaleDate)
        return kChartErrUnsuitableValues;
      ChartCheckLabelOptions(chart);
      ChartCheckTipOptions(chart);
      return noErr;
    case kChartMsgCopy: {
      ChartRecordHandle source = reinterpret_cast<ChartRecordHandle>(argument);
      if (source == nullptr || *source == nullptr) return paramErr;
      // The tail is copied as raw bytes and so brings the source's handle with it. The field is
      // cleared at once, so that a failed duplication cannot leave two charts owning one table.
      std::memcpy(reinterpret_cast<UInt8*>(*chart) + cpie::kWedges,
                  reinterpret_cast<const UInt8*>(*source) + cpie::kWedges, cpie::kTailSize);
      ChartSetHandleField(chart, cpie::kWedges, nullptr);
      Handle wedges = PieWedgesOf(source);
      OSErr err = noErr;
      if (wedges != nullptr) {
        // ChartHandToHand replaces the local handle with its duplicate; the source keeps its own.
        err = ChartHandToHand(&wedges);
        if (err != noErr) wedges = nullptr;
      }
      ChartSetHandleField(chart, cpie::kWedges, wedges);
      return err;
    }
    case kChartMsgDraw: DrawPieChart(area, chart); return noErr;
    case kChartMsgOffset: {
      // The high half is the horizontal shift and the low half the vertical, both signed:
      // 0x0005FFFE moves the centre 5 right and 2 up. The wedge table holds only angles and
      // fractions, so it needs no shift.
      const UInt32 packed = UInt32(argument);
      ChartSet16(chart, cpie::kCentreH,
                 SInt16(ChartGet16(chart, cpie::kCentreH) + SInt16(UInt16(packed >> 16))));
      ChartSet16(chart, cpie::kCentreV,
                 SInt16(ChartGet16(chart, cpie::kCentreV) + SInt16(UInt16(packed & 0xFFFF))));
      return noErr;
    }
    case kChartMsgDrawSelection: {
      const SInt32 selection = GetChartSelectionId(chart);
      const SInt16 kind = ChartElementKindOf(selection);
      SInt16 n = ChartElementIndexOf(selection);
      if (kind == kChartElementSeries) {
        DrawPieWedgeSelection(area, chart);
      } else if (kind == kChartElementLegend) {
        ChartLegendHandles(area, chart);
      } else if (kind == kChartElementValueLabels) {
        Rect none;
        PieWedgeLabels(area, kPieLabelsMarkWedge, &none, Point{0, 0}, &n, chart);
      }
      return noErr;
    }
    case kChartMsgGetOptions: {
      // The leading 1 is what kChartMsgSetOptions expects in first place, so this block can be
      // passed straight back.
      const SInt16 block[2] = {1, PieStartAngle(chart)};
      return Chart2DNewResultHandle(sizeof block, block, result);
    }
    case kChartMsgSetOptions: {
      Handle block = reinterpret_cast<Handle>(argument);
      if (block != nullptr && *block != nullptr && GetHandleSize(block) >= 4) {
        SInt16 values[2];
        std::memcpy(values, *block, sizeof values);
        // A block with a bad angle is ignored without an error, though the chart is still marked
        // as changed and fitted again.
        if (values[0] >= 1 && values[1] >= 0 && values[1] <= 359) {
          ChartSet16(chart, cpie::kStartAngle, values[1]);
          PieRelayout(area, chart);
        }
      }
      ChartSetByte(chart, cr::kChartChanged, 1);
      RefitPieToBounds(area, chart);
      return noErr;
    }
    case kChartMsgOptionsDialog: {
      const UInt8 accepted = RunPieOptionsDialog(area, chart);
      if (accepted) RefitPieToBounds(area, chart);
      if (result) *result = accepted;
      return noErr;
    }
    case kChartMsgBoundsChanged: RefitPieToBounds(area, chart); return noErr;
    case kChartMsgLayout:
      PieRelayout(area, chart);
      RefitPieToBounds(area, chart);
      return noErr;
    case kChartMsgSetData: {
      const ChartSetDataArg* arg = reinterpret_cast<const ChartSetDataArg*>(argument);
      if (arg == nullptr) return paramErr;
      // On an error the old data is back in the record, so the layout is left alone too.
      const OSErr err = SetPieChartData(area, *arg, chart);
      if (err != noErr) return err;
      PieRelayout(area, chart);
      RefitPieToBounds(area, chart);
      return noErr;
    }
    case kChartMsgLayoutParts:
      PiePartsRect(area, chart);
      ChartSetByte(chart, cr::kChartChanged, 1);
      RefitPieToBounds(area, chart);
      return noErr;
    case kChartMsgGetOrientation:
      if (result) *result = 0;
      return noErr;
    case kChartMsgHitTest:
      if (result) *result = HitTestPieChart(area, ChartUnpackPoint(argument), chart);
      return noErr;
    case kChartMsgTrackLegend: {
      // Only a selected wedge is dragged here; any other selection falls through to the shared
      // handler below.
      if (ChartElementKindOf(GetChartSelectionId(chart)) != kChartElementSeries) break;
      const UInt8 moved = TrackPieWedge(area, ChartUnpackPoint(argument), chart);
      if (moved) PieRelayout(area, chart);
      if (result) *result = moved;
      return noErr;
    }
    case kChartMsgSaveOptions: {
      Handle saved = nullptr;
      const OSErr err = SavePieOptions(area, &saved, chart);
      if (result) *result = ChartMessageResult(saved);
      return err;
    }
    case kChartMsgGetValueLabels:
      GetPieValueLabels(area, reinterpret_cast<ChartValueLabelsArg*>(argument), chart);
      return noErr;
    case kChartMsgSetValueLabels:
      SetPieValueLabels(area, reinterpret_cast<const ChartValueLabelsArg*>(argument), chart);
      PieRelayout(area, chart);
      RefitPieToBounds(area, chart);
      return noErr;
    case kChartMsgDescribePoint: {
      ChartPointQuery* query = reinterpret_cast<ChartPointQuery*>(argument);
      if (query == nullptr) return noErr;
      ChartSavedPen pen;
      ChartSavePenState(area, &pen);
      PenNormal();
      ChartForeBlack();
      query->category = 0;
      query->series = 0;
      (void)TraceWedges(area, &query->where, &query->category, &query->series, chart);
      ChartRestorePenState(area, pen);
      // A miss leaves both numbers 0 and no text is built.
      if (query->category != 0 && query->series != 0)
        BuildDataLabelText(area, chart, query, PieTotal(area, chart, GetChartSeries(chart)));
      return noErr;
    }
    case kChartMsgGetPictureItem:
    case kChartMsgSetPictureItem:
    case kChartMsgGetDepth:
    case kChartMsgSetDepth:
    // Answered here so that these messages do not reach the shared handler.
    case kChartMsgUnused34: return kChartErrNotHandled;
    default: break;
  }
  // The element messages every 2D type answers alike (attributes, the
  // legend's drag, the selection, the command mask, undo, label options).
  ChartElementFollowUp followUp = kChartFollowNothing;
  // The shared code cannot lay out a pie itself. It reports through followUp how much must be
  // redone, and the layout and fitting below act on that.
  const OSErr err = Chart2DElementMessage(area, message, argument, result, chart, &followUp);
  if (message == kChartMsgGetCommandMask && result)
    *result = ChartMessageResult(SInt32(UInt32(*result) & kPieCommandMask));
  // The chart is marked as changed only when the undo reports a result other than 0.
  if (message == kChartMsgUndo && result && *result != 0) ChartSetByte(chart, cr::kChartChanged, 1);
  if (followUp != kChartFollowNothing) PieRelayout(area, chart);
  if (followUp == kChartFollowLayoutAndFit) RefitPieToBounds(area, chart);
  return err;
}

}  // namespace

OSErr PieChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                      ChartMessageResult* result, ChartRecordHandle chart) {
  if (chart == nullptr || *chart == nullptr) return paramErr;
  // Init is passed on before the lock is taken: InitChart2D receives the size of the pie's record,
  // and PieChartInit locks the handle itself once that call has returned.
  if (message == kChartMsgInit) return PieChartInit(area, argument, chart);
  ChartHLock(AsHandle(chart));
  const OSErr err = PieChartMessage(area, message, argument, result, chart);
  ChartHUnlock(AsHandle(chart));
  return err;
}
