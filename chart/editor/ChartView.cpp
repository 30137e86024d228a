/*
 * Lays out, scrolls, zooms and draws a chart area in a window, and records which parts must be
 * redrawn. Layout derives the strip, ruler and content rectangles from the area's rectangle and
 * show flags, and the scrolling and drawing code relies on them. A scroll goes from the bars to
 * the content: the bar's value settles the distance, the existing pixels are shifted, the document
 * origin follows, and the uncovered part is invalidated. Document y grows upward while pixel y
 * grows downward, so vertical signs are reversed throughout. Drawing runs between the area's
 * BeginUpdate and EndUpdate, which keep the caller's port and clip in one shared record.
 */
#include "chart/editor/ChartView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace chart_view {
namespace {

constexpr SInt32 kPoint = 1024;
constexpr SInt32 kRulerSlack = 18 * kPoint;  // the span drawn beyond each end
// Margin in document units, used by DrawContent to widen its search box and by InvalidateObject to
// widen its visibility test, so objects just past the edge still count.
constexpr SInt32 kObjectSlack = 15 * kPoint;
// Three SInt32 values: zoom, document origin x, document origin y. They follow a two-byte count,
// so entries do not start on a four-byte boundary and are copied with memcpy.
constexpr Size kZoomEntrySize = 12;

// Coordinates are worked out in wider integers and held at the 16-bit limits here. A plain cast
// would turn 40000 into -25536 and throw a shape to the opposite side; pinned, it stays at 32767.
SInt16 Pin16(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }
SInt32 Pin32(SInt64 v) { return SInt32(std::clamp<SInt64>(v, INT32_MIN, INT32_MAX)); }

SInt32 Width(const Rect& r) { return SInt32(r.right) - r.left; }
SInt32 Height(const Rect& r) { return SInt32(r.bottom) - r.top; }

// The visible width in document units at the current zoom. It must be asked again after a zoom
// change, and a content rectangle with negative width counts as 0.
SInt32 ViewWidthUnits(const ChartArea* area) {
  return ChartPixelsToDocDist(area, std::max<SInt32>(0, Width(area->contentRect)));
}
SInt32 ViewHeightUnits(const ChartArea* area) {
  return ChartPixelsToDocDist(area, std::max<SInt32>(0, Height(area->contentRect)));
}
SInt64 DocWidth(const ChartArea* area) {
  return std::abs(SInt64(area->docBounds.right) - area->docBounds.left);
}
SInt64 DocHeight(const ChartArea* area) {
  return std::abs(SInt64(area->docBounds.top) - area->docBounds.bottom);
}

bool Shows(const ChartArea* area, UInt16 flag) { return (area->showFlags & flag) != 0; }
bool StripShown(const ChartArea* area) {
  return Shows(area, kChartShowChartButton) || Shows(area, kChartShowPalette);
}

// The rectangle the area's parts share before the rulers: the area less
// the strip and the shown scroll bars.
Rect InnerRect(const ChartArea* area) {
  Rect r = area->areaRect;
  // One less than the bar's width, because the bars overhang the area by a pixel. With a width of
  // 16 the inner right edge is a.right - 15, exactly where AreaScrollBarRects starts the vertical
  // bar.
  const SInt16 bar = SInt16(area->scrollBarWidth - 1);
  if (StripShown(area)) r.top = Pin16(SInt32(r.top) + kChartStripHeight);
  if (Shows(area, kChartShowHScrollBar)) r.bottom = Pin16(SInt32(r.bottom) - bar);
  if (Shows(area, kChartShowVScrollBar)) r.right = Pin16(SInt32(r.right) - bar);
  return r;
}

// The page frame's extent: the document bounds, a dimension replaced by the
// page centred on the document origin where the page is larger, grown by
// the margins (points).
ChartDocRect PageExtent(const ChartArea* area) {
  ChartDocRect e = area->docBounds;
  if (SInt64(area->pageWidth) > DocWidth(area)) {
    // The half is subtracted again for the other side so that an odd size loses nothing: a page 5
    // units wide runs from -2 to 3.
    e.left = -area->pageWidth / 2;
    e.right = area->pageWidth - area->pageWidth / 2;
  }
  if (SInt64(area->pageHeight) > DocHeight(area)) {
    e.top = area->pageHeight - area->pageHeight / 2;
    e.bottom = -area->pageHeight / 2;
  }
  // The margins are stored in the order top, left, bottom, right. Top is raised and bottom lowered
  // because document y grows upward.
  e.top = Pin32(SInt64(e.top) + SInt64(area->pageMargins[0]) * kPoint);
  e.left = Pin32(SInt64(e.left) - SInt64(area->pageMargins[1]) * kPoint);
  e.bottom = Pin32(SInt64(e.bottom) - SInt64(area->pageMargins[2]) * kPoint);
  e.right = Pin32(SInt64(e.right) + SInt64(area->pageMargins[3]) * kPoint);
  return e;
}

// The port and clip an update put aside.
struct UpdateState {
  GrafPtr port = nullptr;
  RgnHandle clip = nullptr;
  WindowRef window = nullptr;
};
// There is a single record, so area updates cannot nest: a second BeginUpdate before EndUpdate
// would overwrite the saved port and clip.
UpdateState gUpdate;

// The scroll rectangle of one axis: the area less strip and bars; a
// horizontal scroll leaves the vertical ruler out and takes the horizontal
// one along, a vertical scroll the opposite.
Rect MovedRect(const ChartArea* area, bool vertical) {
  Rect r = InnerRect(area);
  if (!vertical && Shows(area, kChartShowVRuler))
    r.left = Pin16(SInt32(r.left) + kChartVRulerWidth);
  if (vertical && Shows(area, kChartShowHRuler)) r.top = Pin16(SInt32(r.top) + kChartHRulerHeight);
  return r;
}

// Moves one axis by shifting the pixels already on screen and then the document origin. Positive
// pixels move the view right or down, so the picture itself goes left or up, hence the negated
// ScrollRect distances. Without a window the origin still moves.
void ScrollAxis(ChartArea* area, bool vertical, SInt32 pixels) {
  if (pixels == 0) return;
  WindowRef window = AreaWindow(area);
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  // The drawing, ScrollRect and InvalidateRect below all act on the current port, so the area's
  // window must be current until the end.
  if (window) SetPortWindowPort(window);
  // The marks move with the pixels: taken away first, drawn again after.
  DrawRulerMarks(area, true, false);
  const SInt32 moved = std::clamp<SInt32>(pixels, -kChartMaxScrollPixels, kChartMaxScrollPixels);
  const Rect rect = MovedRect(area, vertical);
  RgnHandle exposed = NewRgn();
  if (window && exposed) {
    ScrollRect(&rect, vertical ? 0 : SInt16(-moved), vertical ? SInt16(-moved) : 0, exposed);
  }
  // Taken from the full distance and not from the clamped one, so the origin ends up right even
  // when the pixel move was cut short.
  const SInt32 units = ChartPixelsToDocDist(area, pixels);
  if (vertical) {
    // Moving the view down lowers the document y at its top edge, so units are subtracted here and
    // added on the horizontal axis.
    ChartSetDocOrigin(area, area->coords.docOriginX,
                      Pin32(SInt64(area->coords.docOriginY) - units));
  } else {
    ChartSetDocOrigin(area, Pin32(SInt64(area->coords.docOriginX) + units),
                      area->coords.docOriginY);
  }
  DrawRulerMarks(area, false, true);
  if (window) {
    // A distance cut to 4096 leaves the moved pixels stale: all of it again.
    if (moved != pixels) {
      InvalidateRect(area, rect);
    } else if (exposed) {
      Rect bounds;
      GetRegionBounds(exposed, &bounds);
      if (!EmptyRect(&bounds)) {
        // The exposed region is kept as a region rather than passed on as its bounds, so no more
        // is redrawn than ScrollRect uncovered. While invalidations are being collected it joins
        // the pending region instead of going to the window.
        if (area->collectInvals) {
          if (!area->pendingInval) area->pendingInval = NewRgn();
          if (area->pendingInval) UnionRgn(area->pendingInval, exposed, area->pendingInval);
        } else {
          InvalWindowRgn(window, exposed);
        }
      }
    }
  }
  if (exposed) DisposeRgn(exposed);
  SetPort(savedPort);
}

// The stored count is not taken at face value but limited to the entries the block can hold. A
// 26-byte handle has room for (26 - 2) / 12 = 2, so a stored 5 is returned as 2. A null or too
// short handle gives 0.
SInt16 ZoomHistoryCount(Handle history) {
  if (!history || !*history || GetHandleSize(history) < 2) return 0;
  SInt16 count = 0;
  std::memcpy(&count, *history, 2);
  const Size fit = (GetHandleSize(history) - 2) / kZoomEntrySize;
  return SInt16(std::clamp<Size>(count, 0, fit));
}

// No bounds check here: callers keep i below ZoomHistoryCount. The handle is dereferenced anew on
// each call, so a block moved by a resize does no harm.
void ZoomEntry(Handle history, SInt16 i, SInt32 out[3]) {
  std::memcpy(out, *history + 2 + Size(i) * kZoomEntrySize, kZoomEntrySize);
}

void SetZoomEntry(Handle history, SInt16 i, const SInt32 in[3]) {
  std::memcpy(*history + 2 + Size(i) * kZoomEntrySize, in, kZoomEntrySize);
}

void SetZoomHistoryCount(Handle history, SInt16 count) { std::memcpy(*history, &count, 2); }

// A tick from the ruler's inner edge: along the horizontal ruler upward from
// its bottom, along the vertical one leftward from its right edge.
void RulerTick(const Rect& ruler, bool vertical, SInt16 at, SInt16 length) {
  // Right and bottom edges lie outside a rectangle, so the last pixel column is right - 1. LineTo
  // includes its end point, so a length of 8 marks 9 pixels.
  if (vertical) {
    MoveTo(SInt16(ruler.right - 1), at);
    LineTo(Pin16(SInt32(ruler.right) - 1 - length), at);
  } else {
    MoveTo(at, SInt16(ruler.bottom - 1));
    LineTo(at, Pin16(SInt32(ruler.bottom) - 1 - length));
  }
}

SInt16 RulerPixel(const ChartArea* area, bool vertical, SInt64 units) {
  const SInt32 u = Pin32(units);
  return vertical ? ChartDocYToPixelV(area, u) : ChartDocXToPixelH(area, u);
}

// The subdivisions of [from, to] (document units along the ruler) into n.
void Subdivide(ChartArea* area, const Rect& ruler, bool vertical, SInt64 from, SInt64 to, SInt32 n,
               SInt32 depth) {
  // Ends the recursion for parts that need no further cut, and protects the division below from a
  // zero count.
  if (n < 2) return;
  const SInt64 part = (to - from) / n;
  // Parts narrower than 3 pixels would run together, so this level and all finer ones are left
  // out.
  if (std::abs(SInt64(ChartDocDistToPixels(area, Pin32(part)))) < 3) return;
  // An odd count has no middle tick to halve at, so its ticks are set in one go, all short.
  // Multiplying before dividing keeps rounding errors from adding up along the ruler.
  if (n % 2 == 1) {
    for (SInt32 i = 1; i < n; ++i)
      RulerTick(ruler, vertical, RulerPixel(area, vertical, from + (to - from) * i / n), 2);
    return;
  }
  // An even count gets a middle tick, and each half is then cut into n / 2. With n = 8 the middle
  // tick is 8 long, the quarters 5 and the eighths 2; with n = 10 the middle is 8 and each half
  // gets four ticks of 2.
  const SInt64 mid = from + (to - from) / 2;
  const SInt16 length = depth == 1 ? 8 : depth == 2 ? 5 : 2;
  RulerTick(ruler, vertical, RulerPixel(area, vertical, mid), length);
  Subdivide(area, ruler, vertical, from, mid, n / 2, depth + 1);
  Subdivide(area, ruler, vertical, mid, to, n / 2, depth + 1);
}

// Erases and redraws one whole ruler under its own clip. Erasing also wipes the part of a mouse
// mark lying on the ruler, so the caller must draw the marks again, as DrawContent does.
void DrawRuler(ChartArea* area, bool vertical) {
  const Rect ruler = vertical ? area->vRulerRect : area->hRulerRect;
  if (EmptyRect(&ruler)) return;
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  ClipRect(&ruler);
  EraseRect(&ruler);
  PenNormal();
  TextFont(gChartGlobals ? gChartGlobals->appFont : 1);
  TextSize(9);
  TextFace(0);

  SInt32 step32 = 0;
  SInt32 label32 = 0;
  RulerStepFor(area, &step32, &label32);
  const SInt64 step = step32;
  const SInt64 labelStep = label32;
  // Along the vertical ruler positions grow downward, i.e. y falls.
  const SInt64 dir = vertical ? -1 : 1;
  // The document position labelled 0: the left or top edge of the document, shifted by the ruler
  // offset.
  const SInt64 zero = vertical ? SInt64(area->docBounds.top) - area->coords.rulerOffsetY
                               : SInt64(area->docBounds.left) + area->coords.rulerOffsetX;
  const SInt64 spanStart = vertical ? SInt64(ChartPixelVToDocY(area, ruler.top)) + kRulerSlack
                                    : SInt64(ChartPixelHToDocX(area, ruler.left)) - kRulerSlack;
  const SInt64 spanEnd = vertical ? SInt64(ChartPixelVToDocY(area, ruler.bottom)) - kRulerSlack
                                  : SInt64(ChartPixelHToDocX(area, ruler.right)) + kRulerSlack;
  // Whole steps from the zero to the first position of the span.
  const SInt64 offset = (spanStart - zero) * dir;
  // Rounds down for negative offsets too, where plain division would round toward zero and skip a
  // step. With a step of 10, offset 25 gives 2, offset -1 gives -1 and offset -10 gives -1.
  SInt64 k = offset >= 0 ? offset / step : -((-offset + step - 1) / step);
  // Steps up to the end of the span, plus two so that the last one lies beyond it. With the end at
  // 95, step 10 and k = -1 this is 9 + 1 + 2 = 12 passes, from -1 to 10.
  const SInt64 count = ((spanEnd - zero) * dir) / step - k + 2;
  // The limit of 4096 bounds the work if the span is very long compared with the step.
  for (SInt64 i = 0; i < count && i < 4096; ++i, ++k) {
    const SInt64 pos = zero + dir * k * step;
    // The pixel is computed from k afresh each time, not by adding a pixel step, so rounding does
    // not build up. Steps outside the ruler are cut off by the clip.
    const SInt16 px = RulerPixel(area, vertical, pos);
    if (vertical) {
      MoveTo(ruler.left, px);
      LineTo(SInt16(ruler.right - 1), px);
    } else {
      MoveTo(px, ruler.top);
      LineTo(px, SInt16(ruler.bottom - 1));
    }
    Subdivide(area, ruler, vertical, pos, pos + dir * step, area->rulerDivisions, 1);
    Str255 label;
    // Labels show the distance from zero without a sign, so they count upward on both sides of it.
    NumToString(Pin32(std::abs(k * labelStep)), label);
    if (vertical) {
      MoveTo(SInt16(ruler.left + 2), SInt16(px - 1));
    } else {
      MoveTo(SInt16(px + 2), SInt16(ruler.top + 8));
    }
    DrawString(label);
  }
  // The border lines.
  if (vertical) {
    MoveTo(ruler.left, ruler.top);
    LineTo(SInt16(ruler.right - 1), ruler.top);
    LineTo(SInt16(ruler.right - 1), SInt16(ruler.bottom - 1));
  } else {
    MoveTo(ruler.left, ruler.top);
    LineTo(ruler.left, SInt16(ruler.bottom - 1));
    LineTo(SInt16(ruler.right - 1), SInt16(ruler.bottom - 1));
  }
  if (savedClip) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
}

void MarkPattern(bool vertical, Pattern* pat) {
  const UInt8 v = 0xAA;
  // The stripes must cross the line being drawn. A mark on the vertical ruler is a horizontal line
  // and needs alternating columns; a mark on the horizontal ruler is a vertical line and needs
  // alternating rows. Otherwise a mark could come out solid or not at all.
  for (int i = 0; i < 8; ++i) pat->pat[i] = vertical ? v : UInt8(i % 2 == 0 ? 0xFF : 0x00);
}

// One mark, drawn in patXor: a second drawing erases it.
void XorMark(ChartArea* area, bool vertical, SInt16 at, bool extend) {
  // This value stands for no mark. XorMark tests it before anything else, so erasing a mark that
  // was never placed changes nothing.
  if (at == -32768) return;
  const Rect ruler = vertical ? area->vRulerRect : area->hRulerRect;
  const bool shown = Shows(area, vertical ? kChartShowVRuler : kChartShowHRuler);
  if (!shown || EmptyRect(&ruler)) return;
  const SInt16 lo = vertical ? ruler.top : ruler.left;
  const SInt16 hi = vertical ? ruler.bottom : ruler.right;
  if (at < lo || at >= hi) return;
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  Pattern pat;
  MarkPattern(vertical, &pat);
  PenPat(&pat);
  PenMode(patXor);
  if (vertical) {
    MoveTo(ruler.left, at);
    // With extend the mark runs on across the content. Erasing depends on repeating the identical
    // stroke, so position, extend and rectangles must match the earlier drawing.
    LineTo(extend ? SInt16(area->contentRect.right - 1) : SInt16(ruler.right - 1), at);
  } else {
    MoveTo(at, ruler.top);
    LineTo(at, extend ? SInt16(area->contentRect.bottom - 1) : SInt16(ruler.bottom - 1));
  }
  SetPenState(&saved);
}

}  // namespace
}  // namespace chart_view

// ---- Layout

void LayoutAreaRulers(ChartArea* area) {
  const Rect& a = area->areaRect;
  area->stripRect = Rect{0, 0, 0, 0};
  if (chart_view::StripShown(area))
    area->stripRect =
        Rect{a.top, a.left, chart_view::Pin16(SInt32(a.top) + kChartStripHeight), a.right};
  const Rect r = chart_view::InnerRect(area);
  area->cornerRect = Rect{r.top, r.left, chart_view::Pin16(SInt32(r.top) + 16),
                          chart_view::Pin16(SInt32(r.left) + 24)};
  // The rulers start one pixel inside the corner box, at 23 against its width of 24 and at 15
  // against its height of 16, so no gap is left between them.
  area->hRulerRect = Rect{r.top, chart_view::Pin16(SInt32(r.left) + 23),
                          chart_view::Pin16(SInt32(r.top) + 16), r.right};
  area->vRulerRect = Rect{chart_view::Pin16(SInt32(r.top) + 15), r.left, r.bottom,
                          chart_view::Pin16(SInt32(r.left) + 24)};
  if (!chart_view::Shows(area, kChartShowHRuler)) area->hRulerRect = Rect{0, 0, 0, 0};
  if (!chart_view::Shows(area, kChartShowVRuler)) area->vRulerRect = Rect{0, 0, 0, 0};
  if (!chart_view::Shows(area, kChartShowHRuler) && !chart_view::Shows(area, kChartShowVRuler))
    area->cornerRect = Rect{0, 0, 0, 0};
}

void LayoutContent(ChartArea* area) {
  Rect r = chart_view::InnerRect(area);
  if (chart_view::Shows(area, kChartShowVRuler))
    r.left = chart_view::Pin16(SInt32(r.left) + kChartVRulerWidth);
  if (chart_view::Shows(area, kChartShowHRuler))
    r.top = chart_view::Pin16(SInt32(r.top) + kChartHRulerHeight);
  // An area too small for its rulers and bars gets an empty content rectangle instead of an
  // inverted one, which would give negative sizes later.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  area->contentRect = r;
  area->coords.hBarShown = chart_view::Shows(area, kChartShowHScrollBar) ? 1 : 0;
  area->coords.vBarShown = chart_view::Shows(area, kChartShowVScrollBar) ? 1 : 0;
  // The coordinate conversions need the content's top left corner, so this follows the final value
  // of r.
  ChartSetOrigin(area, r.left, r.top);
}

// --- refit: the scroll bars' places, shared by their making and by a resize ---
void AreaScrollBarRects(const ChartArea* area, const Rect& a, Rect* horizontal, Rect* vertical) {
  // The outer edges lie one pixel beyond the area, and the bars overlap by a pixel at their shared
  // corner: the vertical bar ends at a.bottom - w + 2, the horizontal one starts at a.bottom - w +
  // 1.
  const SInt32 w = area->scrollBarWidth;
  *vertical =
      Rect{chart_view::Pin16(chart_view::Shows(area, kChartShowChartButton) ? SInt32(a.top) + 26
                                                                            : SInt32(a.top) - 1),
           chart_view::Pin16(SInt32(a.right) - w + 1), chart_view::Pin16(SInt32(a.bottom) - w + 2),
           chart_view::Pin16(SInt32(a.right) + 1)};
  *horizontal =
      Rect{chart_view::Pin16(SInt32(a.bottom) - w + 1),
           chart_view::Pin16(chart_view::Shows(area, kChartShowZoomBox) ? SInt32(a.left) + 31
                                                                        : SInt32(a.left) - 1),
           chart_view::Pin16(SInt32(a.bottom) + 1), chart_view::Pin16(SInt32(a.right) - w + 2)};
}
// --- end refit ---

void NewAreaScrollBars(ChartArea* area, WindowRef window, const Rect& a, bool hVisible,
                       bool vVisible, SInt16 procID, ControlRef* horizontal, ControlRef* vertical) {
  // Both bars start with the range 0 to 10, which SetScrollRanges replaces. The reference values
  // given to NewControl are how TrackScrollBar later tells the vertical bar from the horizontal
  // one.
  Rect hr;
  Rect vr;
  AreaScrollBarRects(area, a, &hr, &vr);
  const UInt8 empty[1] = {0};
  *vertical = NewControl(window, &vr, empty, vVisible, 0, 0, 10, procID, kChartVScrollRef);
  *horizontal = NewControl(window, &hr, empty, hVisible, 0, 0, 10, procID, kChartHScrollRef);
}

void DocumentBounds(const ChartArea* area, ChartDocRect* out) { *out = area->docBounds; }

// ---- Scrolling

void SetScrollRanges(ChartArea* area) {
  if (!area->hScrollBar) return;
  const SInt64 visW = chart_view::ViewWidthUnits(area);
  const SInt64 visH = chart_view::ViewHeightUnits(area);
  SInt32 o = 0;
  SInt32 t = 0;
  if (chart_view::DocWidth(area) > visW) {
    const SInt64 px =
        ChartDocDistToPixels(area, chart_view::Pin32(chart_view::DocWidth(area) - visW));
    // The range is symmetric, from -o to o, so o covers half the hidden distance, rounded up. With
    // 100 hidden pixels o is 115 / 16 = 7 and the bar runs from -7 to 7. A document that fits
    // leaves both limits at 0.
    o = chart_view::Pin16((px + 15) / 16);
  }
  if (chart_view::DocHeight(area) > visH) {
    const SInt64 px =
        ChartDocDistToPixels(area, chart_view::Pin32(chart_view::DocHeight(area) - visH));
    t = chart_view::Pin16((px + 15) / 16);
  }
  // Set while clipped away, so the bars draw once, at the end.
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  if (WindowRef window = AreaWindow(area)) SetPortWindowPort(window);
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  const Rect nothing{0, 0, 0, 0};
  ClipRect(&nothing);
  const SInt64 originH = ChartDocDistToPixels(
      area, chart_view::Pin32(SInt64(area->coords.docOriginX) - area->docBounds.left));
  const SInt64 originV = ChartDocDistToPixels(
      area, chart_view::Pin32(SInt64(area->docBounds.top) - area->coords.docOriginY));
  SetControlMinimum(area->hScrollBar, SInt16(-o));
  SetControlMaximum(area->hScrollBar, SInt16(o));
  // The left edge of the document corresponds to the minimum, so the origin's distance from that
  // edge is counted in scroll steps up from -o. The limits are set first because the control holds
  // its value within them.
  SetControlValue(area->hScrollBar, chart_view::Pin16(-o + originH / kChartScrollStep));
  if (area->vScrollBar) {
    SetControlMinimum(area->vScrollBar, SInt16(-t));
    SetControlMaximum(area->vScrollBar, SInt16(t));
    SetControlValue(area->vScrollBar, chart_view::Pin16(-t + originV / kChartScrollStep));
  }
  ClipToArea(area);
  if (AreaWindow(area)) {
    if (chart_view::Shows(area, kChartShowHScrollBar) && IsControlVisible(area->hScrollBar))
      Draw1Control(area->hScrollBar);
    if (area->vScrollBar && chart_view::Shows(area, kChartShowVScrollBar) &&
        IsControlVisible(area->vScrollBar))
      Draw1Control(area->vScrollBar);
  }
  if (savedClip) {
    // The clip belongs to the window's port, so it is put back before the previous port becomes
    // current again.
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
  SetPort(savedPort);
}

// Brings a document point to the top left of the view, or to its middle with centre set, as far as
// the document allows. With redraw the origin jumps and everything is invalidated; otherwise the
// bars and pixels are moved, in whole scroll steps.
void ScrollTo(ChartArea* area, bool redraw, bool centre, SInt32 h, SInt32 v) {
  const SInt64 visW = chart_view::ViewWidthUnits(area);
  const SInt64 visH = chart_view::ViewHeightUnits(area);
  SInt64 x = h;
  SInt64 y = v;
  if (centre) {
    // Half a view to the left, but half a view up, which in document terms is a larger y.
    x -= visW / 2;
    y += visH / 2;
  }
  const ChartDocRect& d = area->docBounds;
  // Keeps the view inside the document: for a document from 0 to 1000 and a view of 400, x stays
  // between 0 and 600. The size test comes first because std::clamp needs its lower limit not to
  // exceed the upper; a document that fits is held at its left edge.
  const SInt64 left = chart_view::DocWidth(area) > visW
                          ? std::clamp<SInt64>(x, d.left, SInt64(d.right) - visW)
                          : SInt64(d.left);
  const SInt64 top = chart_view::DocHeight(area) > visH
                         ? std::clamp<SInt64>(y, SInt64(d.bottom) + visH, SInt64(d.top))
                         : SInt64(d.top);
  if (redraw) {
    // This path bypasses ScrollContent and so leaves the zoom history intact, which ZoomTo depends
    // on.
    ChartSetDocOrigin(area, chart_view::Pin32(left), chart_view::Pin32(top));
    if (chart_view::Shows(area, kChartShowHRuler) || chart_view::Shows(area, kChartShowVRuler))
      InvalidateRulers(area);
    InvalidateContent(area);
  } else {
    const SInt32 dh =
        ChartDocDistToPixels(area, chart_view::Pin32(left - SInt64(area->coords.docOriginX)));
    const SInt32 dv =
        ChartDocDistToPixels(area, chart_view::Pin32(SInt64(area->coords.docOriginY) - top));
    ScrollByControl(area, false, dh, area->hScrollBar);
    ScrollByControl(area, true, dv, area->vScrollBar);
  }
  SetScrollRanges(area);
}

void ScrollBy(ChartArea* area, SInt32 dh, SInt32 dv) {
  ScrollByControl(area, false, dh, area->hScrollBar);
  ScrollByControl(area, true, dv, area->vScrollBar);
}

void ScrollByControl(ChartArea* area, bool vertical, SInt32 pixels, ControlRef control) {
  if (pixels == 0) return;
  if (!control) {
    // A hidden area has no bars: the content moves by the whole distance.
    ScrollContent(area, vertical ? 0 : pixels, vertical ? pixels : 0);
    return;
  }
  const SInt32 old = GetControlValue(control);
  // The distance is cut to whole steps, so less than one step moves nothing. The control also
  // stops at its limits, which is why the value is read back below and the content follows what
  // the bar really did.
  SetControlValue(control, chart_view::Pin16(SInt64(old) + pixels / kChartScrollStep));
  const SInt32 moved = (SInt32(GetControlValue(control)) - old) * kChartScrollStep;
  if (moved != 0) ScrollContent(area, vertical ? 0 : moved, vertical ? moved : 0);
}

void ScrollContent(ChartArea* area, SInt32 dh, SInt32 dv) {
  // A scroll by hand makes the remembered positions obsolete, so they are dropped before anything
  // moves, even when both distances are 0.
  ClearZoomHistory(area);
  // The pixels about to move must be current: a pending update first.
  if (WindowRef window = AreaWindow(area)) {
    RgnHandle pending = NewRgn();
    if (pending) {
      GetWindowUpdateRgn(window, pending);
      Rect bounds;
      GetRegionBounds(pending, &bounds);
      DisposeRgn(pending);
      Rect update;
      // BeginUpdate is reached only when there is something to update, and a successful one is
      // always matched by EndUpdate. Without this step ScrollRect would carry outdated pixels to
      // places no longer marked for redrawing.
      if (!EmptyRect(&bounds) && BeginUpdate(area, &update)) {
        DrawContent(area, update);
        EndUpdate(area);
      }
    }
  }
  chart_view::ScrollAxis(area, false, dh);
  chart_view::ScrollAxis(area, true, dv);
}

// Handles a mouse press in a scroll bar until the button is released. The bars lie outside the
// content, so the clip is widened to the area first and set back to the content on each way out
// that follows.
void TrackScrollBar(ChartArea* area, ControlRef control, ControlPartCode part, Point point) {
  if (!control) return;
  ClipToArea(area);
  const bool vertical = GetControlReference(control) == kChartVScrollRef;
  if (part == kControlIndicatorPart) {
    const SInt32 old = GetControlValue(control);
    TrackControl(control, point, nullptr);
    // TrackControl has already changed the bar's value, so the content is moved directly by the
    // difference. Going through ScrollByControl would move the bar a second time.
    const SInt32 moved = (SInt32(GetControlValue(control)) - old) * kChartScrollStep;
    ScrollContent(area, vertical ? 0 : moved, vertical ? moved : 0);
    ClipToContent(area);
    return;
  }
  SInt32 pixels = 0;
  switch (part) {
    case kControlUpButtonPart: pixels = -32; break;
    case kControlDownButtonPart: pixels = 32; break;
    case kControlPageUpPart:
      // A page is the full visible height or width, with the sign giving the direction; the bar
      // then cuts it to whole steps.
      pixels = -(vertical ? chart_view::Height(area->contentRect)
                          : chart_view::Width(area->contentRect));
      break;
    case kControlPageDownPart:
      pixels =
          vertical ? chart_view::Height(area->contentRect) : chart_view::Width(area->contentRect);
      break;
    default: ClipToContent(area); return;
  }
  const bool arrow = part == kControlUpButtonPart || part == kControlDownButtonPart;
  // One step at the click, then one per mouse position while the button
  // stays down over the same part.
  Point where = point;
  bool over = true;
  // The first step happens before the button is tested, so a short click still scrolls once.
  // Leaving the part pauses the scrolling and returning resumes it; the counter bounds the loop.
  for (int guard = 0; guard < 100000; ++guard) {
    if (over) {
      if (arrow) HiliteControl(control, part);
      ScrollByControl(area, vertical, pixels, control);
      if (arrow) HiliteControl(control, kControlNoPart);
    }
    if (!StillDown()) break;
    GetMouse(&where);
    over = TestControl(control, where) == part;
  }
  HiliteControl(control, kControlNoPart);
  ClipToContent(area);
}

// Tells how far to scroll when the point lies outside the content, without scrolling. Right and
// bottom edges count as outside, as they do for rectangles.
bool AutoScrollTest(ChartArea* area, Point point, SInt32* dh, SInt32* dv) {
  *dh = 0;
  *dv = 0;
  const Rect& c = area->contentRect;
  auto within = [](ControlRef bar, SInt32 units) -> SInt32 {
    if (!bar) return units * kChartScrollStep;
    const SInt32 value = GetControlValue(bar);
    // Limits the four steps to what the bar has left: at value 5 with maximum 7 the result is two
    // steps, and at 7 it is 0, so the function returns false at the document's end. Without a bar
    // there is no such limit.
    const SInt32 target =
        std::clamp<SInt32>(value + units, GetControlMinimum(bar), GetControlMaximum(bar));
    return (target - value) * kChartScrollStep;
  };
  if (point.v >= c.bottom) *dv = within(area->vScrollBar, 4);
  if (point.v < c.top) *dv = within(area->vScrollBar, -4);
  if (point.h >= c.right) *dh = within(area->hScrollBar, 4);
  if (point.h < c.left) *dh = within(area->hScrollBar, -4);
  return *dh != 0 || *dv != 0;
}

// ---- Zoom

Handle NewZoomHistory(SInt16 count) {
  const SInt16 n = std::clamp<SInt16>(count, 0, kChartMaxZoomHistory);
  Handle h = NewHandleClear(2 + Size(n) * chart_view::kZoomEntrySize);
  if (!h) return nullptr;
  chart_view::SetZoomHistoryCount(h, n);
  return h;
}

void ClearZoomHistory(ChartArea* area) {
  if (!area->zoomHistory || !*area->zoomHistory) return;
  // The count is written before the block shrinks to its two bytes, so it never promises entries
  // that are gone. The handle itself is kept for reuse.
  chart_view::SetZoomHistoryCount(area->zoomHistory, 0);
  SetHandleSize(area->zoomHistory, 2);
}

void RememberZoomPosition(ChartArea* area) {
  Handle history = area->zoomHistory;
  if (!history || !*history) return;
  const SInt16 n = chart_view::ZoomHistoryCount(history);
  const SInt32 entry[3] = {area->coords.zoom, area->coords.docOriginX, area->coords.docOriginY};
  for (SInt16 i = 0; i < n; ++i) {
    SInt32 e[3];
    chart_view::ZoomEntry(history, i, e);
    // There is one entry per zoom level: returning to a known level overwrites its position
    // instead of adding another.
    if (e[0] == area->coords.zoom) {
      chart_view::SetZoomEntry(history, i, entry);
      return;
    }
  }
  // A full history ignores new levels rather than pushing out old ones.
  if (n >= kChartMaxZoomHistory) return;
  SetHandleSize(history, 2 + Size(n + 1) * chart_view::kZoomEntrySize);
  // If the block could not grow, the old count still describes it correctly. For the same reason
  // the entry is written first and the count last.
  if (MemError() != noErr) return;
  chart_view::SetZoomEntry(history, n, entry);
  chart_view::SetZoomHistoryCount(history, SInt16(n + 1));
}

// Changes the zoom and returns to the position remembered for that level; h and v are used, as the
// new centre, only when there is none. The position being left is not stored here, that is
// RememberZoomPosition's work.
void ZoomTo(ChartArea* area, SInt32 h, SInt32 v, Fixed zoom) {
  if (zoom <= 0) return;
  Handle history = area->zoomHistory;
  const SInt16 n = chart_view::ZoomHistoryCount(history);
  for (SInt16 i = 0; i < n; ++i) {
    SInt32 e[3];
    chart_view::ZoomEntry(history, i, e);
    if (e[0] != zoom) continue;
    // The zoom must be set before ScrollTo, which measures the visible size in document units at
    // the new zoom.
    ChartSetZoom(area, zoom);
    // The flag marks a zoom of exactly 100 per cent, which is 0x10000 in this fixed-point form.
    area->viewFlags[1] = zoom == 0x10000 ? 1 : 0;
    ScrollTo(area, true, false, e[1], e[2]);
    return;
  }
  ChartSetZoom(area, zoom);
  area->viewFlags[1] = zoom == 0x10000 ? 1 : 0;
  ScrollTo(area, true, true, h, v);
}

Fixed FitZoom(ChartArea* area) {
  const ChartDocRect e = chart_view::PageExtent(area);
  // Adds 72 points of room to the page's extent, which also keeps the divisors below from being
  // zero.
  const SInt64 needW = std::abs(SInt64(e.right) - e.left) + 72 * chart_view::kPoint;
  const SInt64 needH = std::abs(SInt64(e.top) - e.bottom) + 72 * chart_view::kPoint;
  const SInt64 visW =
      SInt64(std::max<SInt32>(0, chart_view::Width(area->contentRect))) * chart_view::kPoint;
  const SInt64 visH =
      SInt64(std::max<SInt32>(0, chart_view::Height(area->contentRect))) * chart_view::kPoint;
  // The view is measured as one point per pixel, its size at 100 per cent. A page that fits is not
  // enlarged.
  if (needW <= visW && needH <= visH) return 0x10000;
  const SInt64 zw = visW * 0x10000 / needW;
  const SInt64 zh = visH * 0x10000 / needH;
  // The tighter direction decides. A page 528 points wide needs 600, so 300 visible pixels give
  // 0x8000, or 50 per cent. The lower limit of 1 keeps the result acceptable to ZoomTo even when
  // nothing is visible.
  return Fixed(std::max<SInt64>(1, std::min(zw, zh)));
}

// ---- Drawing

void DrawContent(ChartArea* area, const Rect& update) {
  Rect clip;
  // With no content to update the clip is made empty instead of returning, because the rulers may
  // still need drawing.
  if (!SectRect(&area->contentRect, &update, &clip)) clip = Rect{0, 0, 0, 0};
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  ClipRect(&clip);
  DrawPageFrame(area, update);
  ChartDocRect box;
  ChartPixelRectToDoc(area, clip, &box);
  // Top and bottom are widened with opposite signs because document y grows upward.
  box.top = chart_view::Pin32(SInt64(box.top) + chart_view::kObjectSlack);
  box.left = chart_view::Pin32(SInt64(box.left) - chart_view::kObjectSlack);
  box.bottom = chart_view::Pin32(SInt64(box.bottom) - chart_view::kObjectSlack);
  box.right = chart_view::Pin32(SInt64(box.right) + chart_view::kObjectSlack);
  const UInt8 recording = area->recordingPicture;
  // Held at 0 while the objects are drawn and put back afterwards, so this must not be skipped by
  // an early return.
  area->recordingPicture = 0;
  const SInt16 n = ObjectArrayCount(area->objects);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(area->objects, i);
    // The text being edited is left for the end, where its box is erased first; drawn here as
    // well, it could be covered by later objects.
    if (!object || object == area->textEdit) continue;
    if (ObjectKind(object) == kChartGroupObject) {
      DrawObjectsInRect(area, box, ObjectMembers(object));
    } else if (ObjectIntersectsRect(area, box, object)) {
      DrawObject(area, object);
    }
  }
  // The open text block goes on top of everything.
  if (area->textEdit && ObjectIntersectsRect(area, box, area->textEdit)) {
    Rect r;
    ObjectPixelBox(area, &r, area->textEdit);
    EraseRect(&r);
    DrawObject(area, area->textEdit);
  }
  area->recordingPicture = recording;
  if (area->active) DrawAreaSelectionHandles(area);
  // The rulers are outside the content: drawn with their own clip.
  ClipRect(&update);
  const bool h = chart_view::Shows(area, kChartShowHRuler);
  const bool v = chart_view::Shows(area, kChartShowVRuler);
  Rect meet;
  if ((h && SectRect(&area->hRulerRect, &update, &meet)) ||
      (v && SectRect(&area->vRulerRect, &update, &meet))) {
    EraseRect(&area->cornerRect);
    if (h) DrawHorizontalRuler(area);
    if (v) DrawVerticalRuler(area);
    // Drawn without erasing: the rulers have just been wiped, and a second stroke in patXor would
    // remove a mark instead of restoring it.
    DrawRulerMarks(area, false, true);
  }
  if (savedClip) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
}

void DrawPageFrame(ChartArea* area, const Rect& update) {
  (void)update;
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  if (chart_view::Shows(area, kChartShowPageShadow)) {
    Rect r;
    ChartDocRectToPixel(area, chart_view::PageExtent(area), &r);
    r.right = chart_view::Pin16(SInt32(r.right) + 1);
    r.bottom = chart_view::Pin16(SInt32(r.bottom) + 1);
    ForeColor(blackColor);
    FrameRect(&r);
    // The pen hangs below and to the right of its position, so the two-pixel shadow falls just
    // outside the frame, whose last pixels are at right - 1 and bottom - 1. It starts 2 pixels in
    // to look offset.
    PenSize(2, 2);
    MoveTo(r.right, SInt16(r.top + 2));
    LineTo(r.right, r.bottom);
    LineTo(SInt16(r.left + 2), r.bottom);
    PenNormal();
  }
  if (chart_view::Shows(area, kChartShowDocBounds)) {
    Rect r;
    ChartDocRectToPixel(area, area->docBounds, &r);
    Pattern gray;
    GetQDGlobalsGray(&gray);
    PenPat(&gray);
    FrameRect(&r);
  }
  SetPenState(&saved);
}

void RulerStepFor(const ChartArea* area, SInt32* step, SInt32* labelStep) {
  SInt64 s = std::max<SInt32>(1, area->rulerStep);
  SInt64 l = area->rulerLabelStep;
  // Doubles both steps together until a ruler step is at least 24 pixels, so labels keep matching
  // their ticks. A step of 7 pixels becomes 14, then 28, and its label step is multiplied by 4.
  // The second test keeps the step within 32 bits.
  while (std::abs(SInt64(ChartDocDistToPixels(area, chart_view::Pin32(s)))) < 24 &&
         s < INT32_MAX / 2) {
    s *= 2;
    l *= 2;
  }
  *step = SInt32(s);
  *labelStep = chart_view::Pin32(l);
}

void DrawHorizontalRuler(ChartArea* area) {
  if (chart_view::Shows(area, kChartShowHRuler)) chart_view::DrawRuler(area, false);
}

void DrawVerticalRuler(ChartArea* area) {
  if (chart_view::Shows(area, kChartShowVRuler)) chart_view::DrawRuler(area, true);
}

void DrawRulerMarks(ChartArea* area, bool erase, bool draw, bool extend) {
  // Drawn in patXor: erasing and drawing are the same stroke.
  if (erase) {
    chart_view::XorMark(area, false, area->mouseMarkH, extend);
    chart_view::XorMark(area, true, area->mouseMarkV, extend);
  }
  if (draw) {
    chart_view::XorMark(area, false, area->mouseMarkH, extend);
    chart_view::XorMark(area, true, area->mouseMarkV, extend);
  }
}

void MoveRulerMarks(ChartArea* area, Point point, bool extend) {
  Fixed fh = 0;
  Fixed fv = 0;
  ChartSnapPixelPoint(area, point, &fh, &fv);
  // Rounds the fixed-point position to the nearest pixel: 12.5 becomes 13.
  const SInt16 h = chart_view::Pin16((SInt64(fh) + 0x8000) >> 16);
  const SInt16 v = chart_view::Pin16((SInt64(fv) + 0x8000) >> 16);
  // Skips the erase and redraw when the snapped position is unchanged, which avoids flicker.
  if (h == area->mouseMarkH && v == area->mouseMarkV) return;
  // The old marks must go before the fields change, since the erasing stroke is drawn at the
  // stored positions.
  DrawRulerMarks(area, true, false, extend);
  area->mouseMarkH = h;
  area->mouseMarkV = v;
  DrawRulerMarks(area, false, true, extend);
}

// An empty result means there is no zoom box; drawing and invalidation both test for that. The box
// sits at the left end of the horizontal bar's row and so needs that bar shown.
void ZoomBoxRect(const ChartArea* area, Rect* out) {
  *out = Rect{0, 0, 0, 0};
  if (!chart_view::Shows(area, kChartShowZoomBox) || !chart_view::Shows(area, kChartShowHScrollBar))
    return;
  const Rect& a = area->areaRect;
  *out = Rect{chart_view::Pin16(SInt32(a.bottom) - area->scrollBarWidth + 1),
              chart_view::Pin16(SInt32(a.left) - 1), chart_view::Pin16(SInt32(a.bottom) + 1),
              chart_view::Pin16(SInt32(a.left) - 1 + kChartZoomBoxWidth)};
}

void ZoomText(ChartArea* area, Fixed zoom, Str255 text) {
  (void)area;
  // Tenths of a per cent, rounded.
  const SInt64 tenths = (SInt64(zoom) * 1000 + 0x8000) >> 16;
  NumToString(chart_view::Pin32(tenths / 10), text);
  const SInt64 digit = tenths % 10;
  // The first byte holds the string's length, so each added character raises it first. The limit
  // leaves room for the two characters, and a zero tenth is not written.
  if (digit != 0 && text[0] < 253) {
    const SInt16 point =
        gChartGlobals && gChartGlobals->decimalPoint ? gChartGlobals->decimalPoint : SInt16('.');
    text[++text[0]] = UInt8(point);
    text[++text[0]] = UInt8('0' + digit);
  }
}

void DrawZoomBox(ChartArea* area) {
  Rect box;
  ZoomBoxRect(area, &box);
  if (EmptyRect(&box)) return;
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  EraseRect(&box);
  MoveTo(box.left, box.top);
  LineTo(SInt16(box.right - 1), box.top);
  TextFont(gChartGlobals ? gChartGlobals->appFont : 1);
  TextSize(9);
  TextFace(0);
  Str255 text;
  ZoomText(area, area->coords.zoom, text);
  const SInt16 width = StringWidth(text);
  SInt32 h = (SInt32(box.left) + box.right - width) / 2;
  // Text wider than the box would start left of it when centred, so it begins just inside the left
  // edge.
  if (width > chart_view::Width(box)) h = box.left + 1;
  const SInt16 baseline = chart_view::Pin16(SInt32(box.bottom) - (area->scrollBarWidth - 9) / 2);
  MoveTo(chart_view::Pin16(h), baseline);
  DrawString(text);
  SetPenState(&saved);
}

// ---- Updates

WindowRef AreaWindow(const ChartArea* area) {
  if (area->editWindow && (area->ownWindow || area->mode == kChartAreaWindowMode))
    return area->editWindow;
  if (area->formWindow) return area->formWindow;
  if (area->editWindow) return area->editWindow;
  return area->privateWindow;
}

// Makes the area's window current and returns in update the part of the area to redraw, which may
// be empty. After true the caller must call EndUpdate; after false nothing was changed and it need
// not.
bool BeginUpdate(ChartArea* area, Rect* update) {
  WindowRef window = AreaWindow(area);
  *update = Rect{0, 0, 0, 0};
  if (!window) return false;
  GetPort(&chart_view::gUpdate.port);
  chart_view::gUpdate.window = window;
  SetPortWindowPort(window);
  chart_view::gUpdate.clip = NewRgn();
  if (chart_view::gUpdate.clip) GetClip(chart_view::gUpdate.clip);
  RgnHandle region = NewRgn();
  if (region) {
    // The region is read before the window's BeginUpdate, which empties it.
    GetWindowUpdateRgn(window, region);
    Rect bounds;
    GetRegionBounds(region, &bounds);
    DisposeRgn(region);
    if (!SectRect(&bounds, &area->areaRect, update)) *update = Rect{0, 0, 0, 0};
  }
  BeginUpdate(window);
  return true;
}

void EndUpdate(ChartArea* area) {
  (void)area;
  if (!chart_view::gUpdate.window) return;
  EndUpdate(chart_view::gUpdate.window);
  if (chart_view::gUpdate.clip) {
    // Put back while the window's port is still current, since SetClip acts on the current port.
    // The record is cleared at the end, so a further call does nothing.
    SetClip(chart_view::gUpdate.clip);
    DisposeRgn(chart_view::gUpdate.clip);
  }
  SetPort(chart_view::gUpdate.port);
  chart_view::gUpdate = chart_view::UpdateState{};
}

// ---- Invalidation and clipping

void InvalidateRect(ChartArea* area, const Rect& rect) {
  Rect r;
  if (!SectRect(&rect, &area->areaRect, &r)) return;
  if (area->collectInvals) {
    // The region is made at first use and then grows with each rectangle. If no region can be
    // made, the rectangle is not recorded.
    if (!area->pendingInval) area->pendingInval = NewRgn();
    if (!area->pendingInval) return;
    RgnHandle add = NewRgn();
    if (!add) return;
    RectRgn(add, &r);
    UnionRgn(area->pendingInval, add, area->pendingInval);
    DisposeRgn(add);
    return;
  }
  GrafPtr port = nullptr;
  GetPort(&port);
  WindowRef window = port ? GetWindowFromPort(port) : nullptr;
  if (window) InvalWindowRect(window, &r);
}

void InvalidateContentRect(ChartArea* area, const Rect& rect) {
  Rect r;
  if (SectRect(&rect, &area->contentRect, &r)) InvalidateRect(area, r);
}

void InvalidateContent(ChartArea* area) { InvalidateRect(area, area->contentRect); }

void InvalidateRulers(ChartArea* area) {
  if (chart_view::Shows(area, kChartShowHRuler)) InvalidateRect(area, area->hRulerRect);
  if (chart_view::Shows(area, kChartShowVRuler)) InvalidateRect(area, area->vRulerRect);
  // The corner belongs to both rulers, so it is redrawn when either is shown.
  if (chart_view::Shows(area, kChartShowHRuler) || chart_view::Shows(area, kChartShowVRuler))
    InvalidateRect(area, area->cornerRect);
}

void InvalidateZoomBox(ChartArea* area) {
  Rect box;
  ZoomBoxRect(area, &box);
  if (!EmptyRect(&box)) InvalidateRect(area, box);
}

void InvalidateObject(ChartArea* area, Handle object) {
  if (!object) return;
  Rect r = {0, 0, 0, 0};
  ObjectInvalBox(area, &r, object);
  Rect near = area->contentRect;
  const SInt16 slack = ChartDocDistToPixels16(area, chart_view::kObjectSlack);
  // A negative inset enlarges the rectangle. The test is thus slightly generous, while
  // InvalidateContentRect still cuts the result to the content itself.
  InsetRect(&near, SInt16(-slack), SInt16(-slack));
  Rect meet;
  if (SectRect(&r, &near, &meet)) InvalidateContentRect(area, r);
}

void InvalidateObjects(ChartArea* area, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  // Empty slots need no test here because InvalidateObject returns at once for a null handle.
  for (SInt16 i = 0; i < n; ++i) InvalidateObject(area, ObjectArrayAt(array, i));
}

// These set the clip of the current port without saving the old one, so a caller that needs it
// back must keep it.
void ClipToContent(ChartArea* area) { ClipRect(&area->contentRect); }
void ClipToArea(ChartArea* area) { ClipRect(&area->areaRect); }
void ClipToRect(ChartArea* area, const Rect& rect) {
  (void)area;
  ClipRect(&rect);
}
