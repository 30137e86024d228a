/*
 * Lays out, draws and hit-tests the chart window's strip of tool buttons and its chart button, and
 * runs the hover tips and the busy cursor. LayoutPalette derives the button rectangles from
 * areaRect; drawing, hit testing and tips only read them, so it has to run first and again when
 * areaRect changes. Button states and the current tool live in the ChartArea, where DrawPalette
 * finds them for a full redraw. Tips take repeated calls of TrackTips: one call arms a text and
 * rectangle, a later one shows it. BeginBusy and EndBusy work on a nesting count in the globals
 * and have to be paired.
 */
#include "chart/editor/ChartPalette.h"

#include <algorithm>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartModifierKeys.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartView.h"
#include "chart/engine/core/ChartDataTips.h"
#include "chart/engine/core/ChartMessages.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"

namespace chart_palette {
namespace {

constexpr SInt16 kButtonSide = 21;

// Pins instead of wrapping, so a coordinate of 32770 becomes 32767 and not a negative number.
SInt16 Pin16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

bool PaletteShown(const ChartArea* area) { return (area->showFlags & kChartShowPalette) != 0; }
bool ChartButtonShown(const ChartArea* area) {
  return (area->showFlags & kChartShowChartButton) != 0;
}

void SetGrey(UInt16 level) {
  const RGBColor c{level, level, level};
  RGBForeColor(&c);
}

// A cursor that cannot be loaded leaves both the screen and the recorded id as they were. The
// handle is locked because SetCursor gets a bare pointer into a block that could otherwise move.
void SetCursorById(SInt16 id) {
  CursHandle cursor = GetCursor(id);
  if (!cursor || !*cursor) return;
  HLock(reinterpret_cast<Handle>(cursor));
  SetCursor(*cursor);
  HUnlock(reinterpret_cast<Handle>(cursor));
  if (gChartGlobals) gChartGlobals->cursorId = id;
}

// Draws with the clip cut to the strip, the port's pen and colours kept.
class StripDrawing {
 public:
  // The window's port is made current before clip, pen and colour are read, since these belong to
  // the port. The destructor puts them back into that same port and only then returns to the
  // caller's.
  explicit StripDrawing(ChartArea* area) {
    GetPort(&port_);
    if (WindowRef window = AreaWindow(area)) SetPortWindowPort(window);
    clip_ = NewRgn();
    if (clip_) GetClip(clip_);
    GetPenState(&pen_);
    GetForeColor(&fore_);
    ClipRect(&area->stripRect);
  }
  ~StripDrawing() {
    if (clip_) {
      SetClip(clip_);
      DisposeRgn(clip_);
    }
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    SetPort(port_);
  }
  // A copy would restore the port and dispose of the saved region a second time.
  StripDrawing(const StripDrawing&) = delete;
  StripDrawing& operator=(const StripDrawing&) = delete;

 private:
  GrafPtr port_ = nullptr;
  RgnHandle clip_ = nullptr;
  PenState pen_{};
  RGBColor fore_{};
};

bool SingleSelectedChart(ChartArea* area) {
  Handle members = area->selection ? ObjectMembers(area->selection) : nullptr;
  return ObjectArrayCount(members) == 1 &&
         ObjectKind(ObjectArrayAt(members, 0)) == kChartGraphObject;
}

// Arms a tip without showing it. The texts lie in the string list in pairs, item and item + 1, and
// tipTime starts the delay that TrackTips waits for.
void SetTip(ChartArea* area, SInt16 item, const Rect& rect) {
  GetIndString(area->tipText, kChartTipStrings, item);
  GetIndString(area->tipText2, kChartTipStrings, SInt16(item + 1));
  area->tipRect = rect;
  area->tipTime = TickCount();
}

// A zero length byte empties a Pascal string. The empty rectangle contains no point, so the next
// TrackTips call searches afresh.
void ClearTip(ChartArea* area) {
  area->tipText[0] = 0;
  area->tipText2[0] = 0;
  area->tipRect = Rect{0, 0, 0, 0};
}

// The topmost chart object whose box holds the point.
Handle ChartObjectAt(ChartArea* area, Point point) {
  // Walks from the end of the array, where the topmost object is. The first visible box under the
  // point decides: another kind of object lying over a chart gives nil, not the chart below.
  for (SInt16 i = SInt16(ObjectArrayCount(area->objects) - 1); i >= 0; --i) {
    Handle object = ObjectArrayAt(area->objects, i);
    if (!object || !IsObjectVisible(area, object)) continue;
    Rect box;
    ObjectPixelBox(area, &box, object);
    if (!PtInRect(point, &box)) continue;
    return ObjectKind(object) == kChartGraphObject ? object : nullptr;
  }
  return nullptr;
}

// Asks the chart what lies under the point, then whether tips are wanted, and arms the tip only if
// both answers allow it; each other way out clears the tip.
void TrackChartTip(ChartArea* area, Point point) {
  Handle object = ChartObjectAt(area, point);
  ChartRecordHandle chart =
      object ? reinterpret_cast<ChartRecordHandle>(ObjectData(object)) : nullptr;
  if (!chart) {
    ClearTip(area);
    return;
  }
  ChartPointQuery query;
  query.where = point;
  SendChartMessage(area, kChartMsgDescribePoint, ChartMessageArg(&query), nullptr, chart);
  if (query.label[0] == 0) {
    ClearTip(area);
    return;
  }
  Str255 format = {0};
  Str255 format2 = {0};
  Str255 method = {0};
  ChartLabelOptionsArg options;
  // The message gets pointers to these local buffers, but only tipMode is used here.
  options.format = format;
  options.format2 = format2;
  options.hoverMethod = method;
  SendChartMessage(area, kChartMsgGetLabelOptions, ChartMessageArg(&options), nullptr, chart);
  // Mode 1 shows the tip without a key, mode 2 only while the command key is down, and other
  // values not at all.
  const bool show = options.tipMode == 1 || (options.tipMode == 2 && ChartCommandKeyDown());
  if (!show) {
    ClearTip(area);
    return;
  }
  Rect rect = query.mark;
  // Without a mark the tip gets a 10 x 10 box around the pointer: h 100, v 50 gives left 95, top
  // 45, right 105, bottom 55.
  if (EmptyRect(&rect))
    rect = Rect{Pin16(point.v - 5), Pin16(point.h - 5), Pin16(point.v + 5), Pin16(point.h + 5)};
  // One byte more than the length, because the length byte is copied as well.
  BlockMoveData(query.label, area->tipText, query.label[0] + 1);
  area->tipText2[0] = 0;
  area->tipRect = rect;
  area->tipTime = TickCount();
  // While the pointer stays inside tipRect, TrackTips returns before it gets here, so the hover
  // method is not called again for the same mark.
  CallHoverMethod(area, chart, ObjectId(object), query.category, query.series);
}

}  // namespace
}  // namespace chart_palette

// The negative sign makes DrawToolButton take the number as a colour icon resource.
SInt16 ChartToolIconId(SInt16 tool) { return SInt16(-(kChartToolIconBase + tool)); }

void LayoutPalette(ChartArea* area) {
  const SInt16 t = area->areaRect.top;
  const SInt16 l = area->areaRect.left;
  area->chartTypeButtonRect = Rect{SInt16(t + 3), SInt16(l + 1), SInt16(t + 24), SInt16(l + 33)};
  // Starts at the left edge that PaletteRect reports. With areaRect.left 0 and the chart button
  // shown, x is 33 and the tools begin at 41, 70, 91 and so on: the first two have an 8-pixel gap
  // before them, where DrawPalette puts its separators.
  SInt32 x = chart_palette::ChartButtonShown(area) ? SInt32(l) + 33 : SInt32(l) - 1;
  for (SInt16 i = 0; i < kChartToolCount; ++i) {
    if (i < 2) x += 8;
    area->toolRects[i] = Rect{SInt16(t + 3), chart_palette::Pin16(x), SInt16(t + 24),
                              chart_palette::Pin16(x + chart_palette::kButtonSide)};
    x += chart_palette::kButtonSide;
  }
}

// The strip is 27 pixels high, a 21-pixel button with 3 above and below. In an area narrower than
// the chart button the right edge is held at left, which gives an empty rectangle instead of a
// negative width.
void PaletteRect(const ChartArea* area, Rect* out) {
  const Rect& a = area->areaRect;
  const SInt16 left =
      chart_palette::ChartButtonShown(area) ? SInt16(a.left + 33) : SInt16(a.left - 1);
  *out = Rect{a.top, left, SInt16(a.top + 27), std::max<SInt16>(left, SInt16(a.right + 1))};
}

void ChartButtonRect(const ChartArea* area, Rect* out) {
  const Rect& a = area->areaRect;
  // The right edge meets the left edge of PaletteRect at areaRect.left + 33, unless the area ends
  // before that.
  const SInt16 left = SInt16(a.left - 1);
  const SInt16 right = std::min<SInt16>(SInt16(a.left + 33), SInt16(a.right + 1));
  *out = Rect{a.top, left, SInt16(a.top + 27), std::max(left, right)};
}

// The sign of iconId picks the method: zero or below plots a colour icon, above zero draws a
// bevelled face by hand. Both end with black lines at the left and right edges only.
void DrawToolButton(ChartArea* area, SInt16 state, bool disabled, SInt16 iconId, const Rect& rect) {
  PenNormal();
  if (iconId <= 0) {
    // Each icon has variants at fixed distances: iconId -300 plots 300 normally, 400 in state 1
    // and 500 in state 2.
    const SInt16 id = SInt16(-iconId + (state == 1 ? 100 : state == 2 ? 200 : 0));
    if (CIconHandle icon = GetCIcon(id)) {
      PlotCIcon(&rect, icon);
      DisposeCIcon(icon);
    }
    // Whitens every other pixel over the plotted icon to dim it. The pen has to be reset
    // afterwards, or the edge lines below would be drawn with the pattern too.
    if (disabled) {
      Pattern gray;
      GetQDGlobalsGray(&gray);
      PenPat(&gray);
      PenMode(patBic);
      PaintRect(&rect);
      PenNormal();
    }
  } else {
    // Without globals the depth counts as 8, which takes the plain branch: no greys, just an
    // inversion when pressed.
    const SInt16 depth = gChartGlobals ? gChartGlobals->displayDepth : 8;
    const bool pressed = state == 2;
    if (depth > 8) {
      chart_palette::SetGrey(pressed ? 0x4444 : 0xDDDD);
      PaintRect(&rect);
      chart_palette::SetGrey(pressed ? 0x6969 : 0xAAAA);
      MoveTo(SInt16(rect.right - 2), SInt16(rect.top + 1));
      LineTo(SInt16(rect.right - 2), SInt16(rect.bottom - 2));
      LineTo(SInt16(rect.left + 1), SInt16(rect.bottom - 2));
      if (!pressed) {
        chart_palette::SetGrey(0xFFFF);
        MoveTo(SInt16(rect.left + 1), SInt16(rect.bottom - 3));
        LineTo(SInt16(rect.left + 1), SInt16(rect.top + 1));
        LineTo(SInt16(rect.right - 3), SInt16(rect.top + 1));
      }
    } else if (pressed) {
      InvertRect(&rect);
    }
    ForeColor(blackColor);
  }
  (void)area;
  ForeColor(blackColor);
  MoveTo(rect.left, rect.top);
  LineTo(rect.left, SInt16(rect.bottom - 1));
  MoveTo(SInt16(rect.right - 1), rect.top);
  LineTo(SInt16(rect.right - 1), SInt16(rect.bottom - 1));
}

// Stores the state before drawing, so a later DrawPalette repeats it. It does not check whether
// the strip is shown; SelectTool and SetToolDisabled do that before they call it.
void DrawTool(ChartArea* area, SInt16 index, SInt16 state) {
  if (index < 0 || index >= kChartToolCount) return;
  area->buttonStates[index] = UInt8(state);
  chart_palette::StripDrawing drawing(area);
  DrawToolButton(area, state, area->toolEnabled[index] == 0, ChartToolIconId(index),
                 area->toolRects[index]);
}

void DrawChartButton(ChartArea* area) {
  if (!chart_palette::ChartButtonShown(area)) return;
  chart_palette::StripDrawing drawing(area);
  DrawToolButton(area, area->buttonStates[kChartChartButton], false, SInt16(-kChartChartButtonIcon),
                 area->chartTypeButtonRect);
}

void DrawPalette(ChartArea* area) {
  if (chart_palette::PaletteShown(area)) {
    chart_palette::StripDrawing drawing(area);
    for (SInt16 i = 0; i < kChartToolCount; ++i) {
      const Rect& r = area->toolRects[i];
      // A dark line with a white one to its right makes an engraved separator inside the 8-pixel
      // gap that LayoutPalette leaves.
      if (i < 2) {
        PenNormal();
        chart_palette::SetGrey(0x8888);
        MoveTo(SInt16(r.left - 5), r.top);
        LineTo(SInt16(r.left - 5), SInt16(r.bottom - 1));
        chart_palette::SetGrey(0xFFFF);
        MoveTo(SInt16(r.left - 4), r.top);
        LineTo(SInt16(r.left - 4), SInt16(r.bottom - 1));
      }
      // Only the selected state 2 survives a full redraw; a stored 1 is drawn as 0.
      DrawToolButton(area, area->buttonStates[i] == 2 ? 2 : 0, area->toolEnabled[i] == 0,
                     ChartToolIconId(i), r);
    }
  }
  // Outside the palette's block because the button has its own show flag and can appear without
  // the tools.
  DrawChartButton(area);
}

// A disabled tool gives -1 just like a miss, and in both cases *rect stays as it was.
SInt16 HitTestPalette(ChartArea* area, Point point, Rect* rect) {
  for (SInt16 i = 0; i < kChartToolCount; ++i) {
    if (!PtInRect(point, &area->toolRects[i])) continue;
    if (!area->toolEnabled[i]) return -1;
    if (rect) *rect = area->toolRects[i];
    return i;
  }
  return -1;
}

void SelectTool(ChartArea* area, SInt16 index) {
  if (index < 0 || index >= kChartToolCount || index == area->currentTool) return;
  const SInt16 old = area->currentTool;
  // When the strip is hidden or the area inactive only the stored states change, and the next
  // DrawPalette shows them. The old index is checked because currentTool may lie outside the
  // tools.
  if (chart_palette::PaletteShown(area) && area->active) {
    if (old >= 0 && old < kChartToolCount) DrawTool(area, old, 0);
    DrawTool(area, index, 2);
  } else {
    if (old >= 0 && old < kChartToolCount) area->buttonStates[old] = 0;
    area->buttonStates[index] = 2;
  }
  area->currentTool = index;
}

void SetToolDisabled(ChartArea* area, SInt16 index, bool disabled) {
  if (index < 0 || index >= kChartToolCount) return;
  area->toolEnabled[index] = disabled ? 0 : 1;
  if (chart_palette::PaletteShown(area) && area->active)
    DrawTool(area, index, area->buttonStates[index]);
}

// Meant to be called repeatedly. With a point it goes straight to the search; without one it reads
// the mouse and gives up unless the area is active in the front window.
void TrackTips(ChartArea* area, const Point* point) {
  Point where;
  if (point) {
    where = *point;
  } else {
    WindowRef window = AreaWindow(area);
    if (!area->active || !window || window != FrontWindow()) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // GetMouse answers in the coordinates of the current port, so the window's port has to be
    // current for the comparison with the area's rectangles.
    SetPortWindowPort(window);
    GetMouse(&where);
    SetPort(saved);
    if (!PtInRect(where, &area->areaRect)) {
      area->tipText2[0] = 0;
      return;
    }
  }
  if (PtInRect(where, &area->tipRect)) {
    if (area->tipText[0] > 0 && TickCount() - area->tipTime >= kChartTipDelay) {
      ChartShowTip(area->tipText, &area->tipRect);
      // The emptied text marks the tip as shown, so it does not come up again while the pointer
      // stays in the rectangle.
      area->tipText[0] = 0;
      area->cursorOverride = 1;
    }
    return;
  }
  if (chart_palette::PaletteShown(area)) {
    for (SInt16 i = 0; i < kChartToolCount; ++i) {
      if (!area->toolEnabled[i] || !PtInRect(where, &area->toolRects[i])) continue;
      // Tool 0 uses strings 26 and 27, tool 1 uses 28 and 29. The chart button has the pairs from
      // 22 and from 24.
      chart_palette::SetTip(area, SInt16(2 * i + 26), area->toolRects[i]);
      return;
    }
  }
  if (chart_palette::ChartButtonShown(area) && PtInRect(where, &area->chartTypeButtonRect)) {
    chart_palette::SetTip(area, chart_palette::SingleSelectedChart(area) ? 24 : 22,
                          area->chartTypeButtonRect);
    return;
  }
  chart_palette::TrackChartTip(area, where);
}

// Only the outermost call sets the watch cursor, and not when a tip has just set cursorOverride.
// That flag is used up here, so it holds back one watch cursor at most.
void BeginBusy(ChartArea* area) {
  if (!gChartGlobals) return;
  const bool overridden = area && area->cursorOverride;
  if (gChartGlobals->busyCount == 0 && !overridden) chart_palette::SetCursorById(kChartWatchCursor);
  if (area) area->cursorOverride = 0;
  if (gChartGlobals->busyCount < 32767) ++gChartGlobals->busyCount;
}

// With two nested BeginBusy calls the first end leaves the count at 1 and the cursor alone; the
// second reaches 0 and sets it. The count does not go below 0.
void EndBusyWithCursor(SInt16 cursorId) {
  if (!gChartGlobals) return;
  if (gChartGlobals->busyCount > 0) --gChartGlobals->busyCount;
  if (gChartGlobals->busyCount == 0) chart_palette::SetCursorById(cursorId);
}

void EndBusy() { EndBusyWithCursor(kChartStandardCursor); }

// The id recorded in the globals, not one read back from the system; 0 without globals.
SInt16 ChartCurrentCursorId() { return gChartGlobals ? gChartGlobals->cursorId : 0; }
