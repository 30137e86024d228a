/*
 * Measures, places, draws and hit-tests a chart's legend, keeping the results in the legend block
 * of the chart record. A layout first runs the drawing loop without painting to size the box, then
 * places the box around the other parts, then joins its outset frame to them; placing relies on
 * the size just measured. The stored rectangle is relative to the plot's corner, so functions that
 * work in plot coordinates add that corner on reading and take it off before storing. Sums are
 * made in 32 bits and clamped when they become rectangle edges.
 */
#include "chart/engine/core/ChartLegend.h"

#include <algorithm>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartHandles.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace cr = chartrec;

// File-local helpers carry the file's subject: the library is built in
// unity batches.
namespace chart_legend {
namespace {

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// turn the rectangle inside out.
SInt16 Clamp16(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

bool Empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Each edge is clamped by itself, so a rectangle pushed past the 16-bit range loses size: left
// 32700 and right 32760 moved by 50 become 32750 and 32767.
Rect Moved(const Rect& r, SInt32 dh, SInt32 dv) {
  return Rect{Clamp16(r.top + dv), Clamp16(r.left + dh), Clamp16(r.bottom + dv),
              Clamp16(r.right + dh)};
}

Size At(Size field) { return cr::kLegend + field; }

Rect RelativeRect(ChartRecordHandle chart) { return ChartGetRect(chart, At(cr::kLegendRect)); }

void SetRelativeRect(ChartRecordHandle chart, const Rect& r) {
  ChartSetRect(chart, At(cr::kLegendRect), r);
}

// The entry's text: its characters and their count (at most 255).
struct EntryText {
  const UInt8* chars = nullptr;
  SInt16 length = 0;
};
// The characters are not copied: chars points into the handle's own block and holds only while
// that block stays in place. An unusable or empty handle gives length 0, which callers test before
// they use chars.
EntryText TextOf(Handle text) {
  EntryText t;
  if (!ChartIsUsableHandle(text) || !*text) return t;
  t.length = SInt16(std::min<Size>(GetHandleSize(text), 255));
  t.chars = reinterpret_cast<const UInt8*>(*text);
  return t;
}

// The swatch frame: a solid black line of one pixel.
ChartLine SwatchOutline() {
  ChartLine line;
  line.fill.kind = kChartFillPlain;
  line.fill.color = 0;
  line.fill.value = 10000;
  line.width = 256;
  return line;
}

}  // namespace
}  // namespace chart_legend

namespace clg = chart_legend;

// One loop serves measuring and drawing, so both advance by the same steps. Drawing takes the box
// from the stored rectangle, so measure again after a change to the entries, font, margins or
// orientation.
void ChartDrawLegend(ChartArea* area, bool draw, ChartRecordHandle chart) {
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  const Rect plot = GetChartPlotRect(chart);
  Rect r = clg::Moved(clg::RelativeRect(chart), plot.left, plot.top);
  const ChartLine frame = ChartGetLineAt(chart, clg::At(cr::kLegendLine));
  if (draw) {
    ChartFillRectStyled(area, r, ChartGetFill(chart, clg::At(cr::kLegendFill)));
    ChartFrameRectStyled(area, r, frame);
  } else {
    // Measuring starts from an empty box at the old top-left corner, so nothing of the previous
    // size carries over.
    r.right = r.left;
    r.bottom = r.top;
  }
  const ChartTextStyle style = ChartGetTextStyleAt(chart, clg::At(cr::kLegendStyle));
  // Must come before GetFontInfo and TextWidth, which answer for the font currently set in the
  // port.
  ChartApplyTextStyle(area, style);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 sw = info.ascent;
  ChartSet16(chart, clg::At(cr::kLegendSwatch), sw);
  const ChartLine outline = clg::SwatchOutline();
  const bool vertical = ChartGetByte(chart, clg::At(cr::kLegendVertical)) != 0;
  const bool reversed = ChartGetByte(chart, clg::At(cr::kLegendReversed)) != 0;
  const bool swatchRight = ChartGetByte(chart, clg::At(cr::kLegendSwatchRight)) != 0;
  const SInt16 marginH = ChartGet16(chart, clg::At(cr::kLegendMarginH));
  const SInt16 marginV = ChartGet16(chart, clg::At(cr::kLegendMarginV));
  Handle entries = GetChartLegendEntries(chart);
  // A negative count is taken as no entries. A vertical legend then measures to its margins alone,
  // while a horizontal one still keeps the swatch height.
  const SInt16 count = std::max<SInt16>(0, ChartAttributeCount(entries));
  SInt32 h = SInt32(r.left) + marginH;
  SInt32 v = SInt32(r.top) + marginV;
  SInt32 widest = 0;
  SInt32 run = 0;  // down a vertical legend, across a horizontal one
  for (SInt16 k = 1; k <= count; ++k) {
    // Entries are numbered from 1; with three of them, reversed order visits 3, 2, 1.
    const SInt16 index = reversed ? SInt16(count + 1 - k) : k;
    const ChartLegendEntry entry = GetLegendEntry(entries, index);
    const clg::EntryText t = clg::TextOf(entry.text);
    const SInt16 tw = t.length > 0 ? TextWidth(t.chars, 0, t.length) : SInt16(0);
    // The text gap is counted even for an entry without text, so with a swatch of 9 such an entry
    // takes 17 pixels.
    const SInt32 item = SInt32(tw) + sw + kChartLegendTextGap;
    if (draw) {
      SInt32 swatchLeft = h;
      // In a vertical legend right-hand swatches line up against the right margin, which needs the
      // measured width: right edge 100, margin 8 and swatch 9 give 83. In a horizontal one each
      // swatch follows its own text.
      if (swatchRight)
        swatchLeft = vertical ? SInt32(r.right) - marginH - sw : h + tw + kChartLegendTextGap;
      const Rect swatch{clg::Clamp16(v), clg::Clamp16(swatchLeft), clg::Clamp16(v + sw),
                        clg::Clamp16(swatchLeft + sw)};
      ChartFillRectStyled(area, swatch, entry.swatch);
      ChartFrameSwatchStyled(area, swatch, outline);
      if (t.length > 0) {
        ChartForeColorPacked(UInt32(style.color));
        const SInt32 start = swatchRight ? swatchLeft - kChartLegendTextGap - tw
                                         : swatchLeft + sw + kChartLegendTextGap;
        // The baseline is the swatch's bottom edge. As the swatch is as tall as the font's ascent,
        // text and swatch share their top and bottom, and descenders hang into the space below.
        MoveTo(clg::Clamp16(start), swatch.bottom);
        DrawText(t.chars, 0, t.length);
      }
    }
    // Tested on the drawing position, not the entry's index, so that in a reversed legend the gap
    // is still left off after the entry drawn last.
    const bool last = k == count;
    if (vertical) {
      widest = std::max(widest, item);
      const SInt32 step = SInt32(sw) + (last ? 0 : kChartLegendRowGap);
      v += step;
      run += step;
    } else {
      // The gap belongs to the run, so that the measured box holds every
      // entry it draws.
      const SInt32 step = item + (last ? 0 : kChartLegendColumnGap);
      h += step;
      run += step;
    }
  }
  if (!draw) {
    const SInt32 width = vertical ? widest : run;
    const SInt32 height = vertical ? run : sw;
    // Margins count on both sides. Three vertical rows with a swatch of 9 run 9 + 6 + 9 + 6 + 9 =
    // 39, so with margins of 8 the box is 55 high.
    r.right = clg::Clamp16(SInt32(r.left) + 2 * SInt32(marginH) + width);
    r.bottom = clg::Clamp16(SInt32(r.top) + 2 * SInt32(marginV) + height);
    clg::SetRelativeRect(chart, clg::Moved(r, -SInt32(plot.left), -SInt32(plot.top)));
  }
  ChartRestorePenState(area, pen);
  ChartRestoreTextState(text);
}

void ChartPlaceLegend(ChartArea*, const Rect& reference, ChartRecordHandle chart) {
  const UInt8 placeH = ChartGetByte(chart, clg::At(cr::kLegendPlaceH));
  // The horizontal code alone decides this: with 0 here a vertical code has no effect either.
  if (placeH == 0) return;
  const UInt8 placeV = ChartGetByte(chart, clg::At(cr::kLegendPlaceV));
  const Rect plot = GetChartPlotRect(chart);
  const Rect old = clg::Moved(clg::RelativeRect(chart), plot.left, plot.top);
  const SInt32 w = SInt32(old.right) - old.left;
  const SInt32 h = SInt32(old.bottom) - old.top;
  const SInt32 rw = SInt32(reference.right) - reference.left;
  const SInt32 rh = SInt32(reference.bottom) - reference.top;
  // A code without a place leaves the legend where it was along that
  // direction.
  SInt32 left = old.left;
  switch (placeH) {
    case 1: left = SInt32(reference.left) - kChartLegendPlaceGap - w; break;
    // A legend wider than the reference sticks out on both sides: 140 wide over a reference 100
    // wide starting at 30, it starts at 10.
    case 2: left = reference.left + (rw - w) / 2; break;
    case 3: left = SInt32(reference.right) + kChartLegendPlaceGap; break;
    default: break;
  }
  SInt32 top = old.top;
  switch (placeV) {
    case 1: top = SInt32(reference.top) - kChartLegendPlaceGap - h; break;
    case 2: top = reference.top; break;
    case 3: top = reference.top + (rh - h) / 2; break;
    case 4: top = SInt32(reference.bottom) - h; break;
    case 5: top = SInt32(reference.bottom) + kChartLegendPlaceGap; break;
    default: break;
  }
  const Rect placed{clg::Clamp16(top), clg::Clamp16(left), clg::Clamp16(top + h),
                    clg::Clamp16(left + w)};
  clg::SetRelativeRect(chart, clg::Moved(placed, -SInt32(plot.left), -SInt32(plot.top)));
}

// Uses the size already stored and does not measure, so the legend must have been measured before.
// It does not look at legendShown, and either output pointer may be null.
SInt16 ChartLegendMargins(ChartArea* area, SInt16* horizontal, SInt16* vertical,
                          ChartRecordHandle chart) {
  const SInt16 o = LineOutset(area, ChartGetLineAt(chart, clg::At(cr::kLegendLine)));
  const Rect r = clg::RelativeRect(chart);
  const UInt8 placeH = ChartGetByte(chart, clg::At(cr::kLegendPlaceH));
  const UInt8 placeV = ChartGetByte(chart, clg::At(cr::kLegendPlaceV));
  const SInt32 room = SInt32(o) + kChartLegendPlaceGap;
  if (horizontal)
    *horizontal = (placeH == 1 || placeH == 3) ? clg::Clamp16(SInt32(r.right) - r.left + room) : 0;
  if (vertical)
    *vertical = (placeV == 1 || placeV == 5) ? clg::Clamp16(SInt32(r.bottom) - r.top + room) : 0;
  return o;
}

void ChartLayoutLegend(ChartArea* area, Rect* parts, ChartRecordHandle chart) {
  // A hidden legend keeps its last rectangle, and the caller's parts stay as they were.
  if (!parts || ChartGetByte(chart, clg::At(cr::kLegendShown)) == 0) return;
  ChartDrawLegend(area, false, chart);
  // The parts must not yet include the legend. Passing a union that already holds it would place
  // the legend beside its own old frame, further out at each layout.
  ChartPlaceLegend(area, *parts, chart);
  Rect frame;
  OutsetForLine(area, ChartLegendFrame(chart), &frame,
                ChartGetLineAt(chart, clg::At(cr::kLegendLine)));
  if (clg::Empty(frame)) return;
  // With no other parts the frame is taken alone; a union would stretch the result to wherever the
  // empty rectangle happens to lie.
  if (clg::Empty(*parts)) {
    *parts = frame;
    return;
  }
  parts->top = std::min(parts->top, frame.top);
  parts->left = std::min(parts->left, frame.left);
  parts->bottom = std::max(parts->bottom, frame.bottom);
  parts->right = std::max(parts->right, frame.right);
}

// This is the bare box, without the outset of its line; ChartLayoutLegend adds that where the
// drawn extent matters.
Rect ChartLegendFrame(ChartRecordHandle chart) {
  const Rect plot = GetChartPlotRect(chart);
  return clg::Moved(clg::RelativeRect(chart), plot.left, plot.top);
}

// An empty frame contains no point. Whether the legend is shown is not considered here.
bool ChartPointInLegend(ChartArea*, Point where, ChartRecordHandle chart) {
  const Rect r = ChartLegendFrame(chart);
  return where.h >= r.left && where.h < r.right && where.v >= r.top && where.v < r.bottom;
}

void ChartLegendHandles(ChartArea* area, ChartRecordHandle chart) {
  DrawRectHandles(area, ChartLegendFrame(chart));
}

void ChartMoveLegendInside(ChartArea*, SInt16* dh, SInt16* dv, ChartRecordHandle chart) {
  const Rect old = ChartLegendFrame(chart);
  const Rect total = GetChartTotalRect(chart);
  // The outputs are left as passed in, since the move is made as asked.
  if (clg::Empty(total)) {
    // A chart never laid out has no total to keep the legend in.
    clg::SetRelativeRect(chart, clg::Moved(clg::RelativeRect(chart), dh ? *dh : 0, dv ? *dv : 0));
    return;
  }
  // Limits one direction: the moved legend's start no lower than the
  // total's start, its end no further than the total's end; a legend
  // longer than the total keeps its start inside.
  const auto limit = [](SInt32 start, SInt32 end, SInt32 lo, SInt32 hi, SInt32 by) {
    SInt32 s = start + by;
    if (s + (end - start) > hi) s = hi - (end - start);
    // Checked last so that the start wins when both limits cannot hold. In a total of 0 to 200, a
    // legend from 120 to 180 moved by 50 stops at 140 and answers 20; one from 20 to 320 moved by
    // 30 is first pulled to -100, then set to 0, and answers -20.
    if (s < lo) s = lo;
    return s - start;
  };
  // A null pointer counts as no movement, but the limit still applies, so a legend lying outside
  // the total is pulled in even by a zero move.
  const SInt32 h = limit(old.left, old.right, total.left, total.right, dh ? *dh : 0);
  const SInt32 v = limit(old.top, old.bottom, total.top, total.bottom, dv ? *dv : 0);
  // Written before the early return, so a fully blocked drag reports 0 to the caller.
  if (dh) *dh = clg::Clamp16(h);
  if (dv) *dv = clg::Clamp16(v);
  if (h == 0 && v == 0) return;
  clg::SetRelativeRect(chart, clg::Moved(clg::RelativeRect(chart), h, v));
}
