/*
 * Re-lays out a chart area after its size changes, and works out the screen for a command's dialog
 * and the tables for pasted text. GrowAreaWindow stores the window's new port bounds in the area
 * and hands over to AreaResized, which places the bars, rulers and content before it asks
 * RefitChartsForMode to fit the view-sized charts. That order matters because the fit measures
 * contentRect and docBounds as they stand at that moment. DialogScreenDevice and
 * ChartTablesFromText are separate entries, outside this chain.
 */
#include "chart/area/ChartRefit.h"

#include <algorithm>
#include <cstdint>

#include "chart/area/ChartAreaWindow.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDevices.h"
#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartTextTables.h"
#include "chart/editor/ChartView.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Controls.h"

namespace {

// Pins instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and turn the
// rectangle inside out.
SInt16 Pin16(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32767, 32767)); }

// Puts a scroll bar at its place, hidden while it moves so that it draws
// once, at its new place, when the window is updated.
void PlaceScrollBar(ControlRef bar, const Rect& place) {
  if (bar == nullptr || !IsValidControlHandle(bar)) return;
  const bool visible = IsControlVisible(bar);
  if (visible) (void)SetControlVisibility(bar, false, false);
  SetControlBounds(bar, &place);
  // Shown again only if it was visible on entry, so a bar that was already hidden stays hidden.
  if (visible) (void)SetControlVisibility(bar, true, false);
}

void PlaceAreaScrollBars(ChartArea* area) {
  Rect horizontal;
  Rect vertical;
  AreaScrollBarRects(area, area->areaRect, &horizontal, &vertical);
  PlaceScrollBar(area->hScrollBar, horizontal);
  PlaceScrollBar(area->vScrollBar, vertical);
}

// The view's visible part in pixels: the content's top left, as wide and
// high as the smaller of the document and the content.
Rect VisibleViewPixels(ChartArea* area) {
  Rect doc;
  ChartDocRectToPixel(area, area->docBounds, &doc);
  const Rect& c = area->contentRect;
  // A document 300 pixels wide in a content 150 wide gives 150; in a content 600 wide it gives
  // 300, so charts never spread past the page.
  const SInt64 width = std::min<SInt64>(SInt64(doc.right) - doc.left, SInt64(c.right) - c.left);
  const SInt64 height = std::min<SInt64>(SInt64(doc.bottom) - doc.top, SInt64(c.bottom) - c.top);
  // A negative width or height counts as 0, which leaves an empty rectangle that
  // RefitChartsForMode then turns down.
  return Rect{c.top, c.left, Pin16(SInt64(c.top) + std::max<SInt64>(height, 0)),
              Pin16(SInt64(c.left) + std::max<SInt64>(width, 0))};
}

}  // namespace

SInt16 GrowAreaWindow(ChartArea* area, WindowRef window, Point mousePoint) {
  if (area == nullptr || window == nullptr) return 0;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  Rect screens{0, 0, 0, 0};
  GetRegionBounds(GetGrayRgn(), &screens);
  SInt16 minWidth = 0;
  SInt16 minHeight = 0;
  ChartMinimumAreaSize(area, &minWidth, &minHeight);
  // These are sizes, not a place: GrowWindow reads top and left as the smallest height and width,
  // bottom and right as the largest.
  const Rect limits{minHeight, minWidth, Pin16(SInt32(screens.bottom) - screens.top),
                    Pin16(SInt32(screens.right) - screens.left)};
  const SInt32 size = GrowWindow(window, mousePoint, &limits);
  if (size != 0) {
    Rect bounds;
    GetWindowPortBounds(window, &bounds);
    // The old bounds are invalidated before sizing, so what was drawn along the former edges is
    // redrawn too.
    InvalWindowRect(window, &bounds);
    // The width is in the low word and the height in the high one: (300 << 16) | 402 makes the
    // window 402 wide and 300 high.
    SizeWindow(window, SInt16(size & 0xFFFF), SInt16((size >> 16) & 0xFFFF), true);
    GetWindowPortBounds(window, &bounds);
    // Must be set before AreaResized, which takes the whole layout from areaRect.
    area->areaRect = bounds;
    area->visibleBounds = bounds;
    AreaResized(area);
  }
  SetPort(saved);
  return 0;
}

// Expects areaRect to hold the new rectangle already. Past the null check there is no early
// return, which keeps BeginBusy and EndBusy paired and brings the saved clip back; a new exit in
// between would have to do both.
void AreaResized(ChartArea* area) {
  if (area == nullptr) return;
  BeginBusy(area);
  // The caller's clip comes back: its drawing goes on where it was.
  RgnHandle savedClip = NewRgn();
  if (savedClip != nullptr) GetClip(savedClip);
  ClipToRect(area, area->areaRect);
  InvalidateRect(area, area->areaRect);
  // Nothing draws while the layout is half made; the view's refresh below
  // draws again within the content.
  const Rect nothing{0, 0, 0, 0};
  ClipRect(&nothing);
  ChartContentBounds(area, &area->viewRect);
  PlaceAreaScrollBars(area);
  LayoutAreaRulers(area);
  LayoutContent(area);
  LayoutPalette(area);
  SetScrollRanges(area);
  ClipToContent(area);
  ChartRefreshView(area);
  (void)RefitChartsForMode(area, kChartFitToView);
  if (savedClip != nullptr) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
  EndBusy();
}

// Builds the target in pixels, because the margin is a pixel measure, and converts it to document
// coordinates last. Any mode other than kChartFitToPage is measured against the view.
bool RefitChartsForMode(ChartArea* area, UInt8 mode) {
  if (area == nullptr || area->objects == nullptr) return false;
  Rect pixels;
  if (mode == kChartFitToPage) {
    ChartDocRectToPixel(area, area->docBounds, &pixels);
  } else {
    pixels = VisibleViewPixels(area);
  }
  // The margin comes off both sides, so a side of 20 pixels or less ends up empty, while 21 leaves
  // one pixel.
  InsetRect(&pixels, kChartRefitInset, kChartRefitInset);
  if (EmptyRect(&pixels)) return false;
  ChartDocRect target;
  ChartPixelRectToDoc(area, pixels, &target);
  if (!RefitCharts(area, mode, target, area->objects)) return false;
  UpdateSelectionBounds(area);
  return true;
}

GDHandle DialogScreenDevice(ChartArea* area) {
  if (gChartGlobals == nullptr || gChartGlobals->colorQD == 0) return nullptr;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // The area's window becomes the current port because GetMouse and LocalToGlobal below work in
  // that port's local coordinates.
  if (area != nullptr) {
    if (WindowRef window = AreaWindow(area)) SetPortWindowPort(window);
  }
  Rect rect{0, 0, 0, 0};
  bool placed = false;
  switch (gChartGlobals->commandSource) {
    case 1:
    case 2:
      if (area != nullptr) {
        rect = area->areaRect;
        placed = true;
      }
      break;
    case 3:
      if (area == nullptr || area->mode != kChartAreaWindowMode) {
        Point mouse{0, 0};
        GetMouse(&mouse);
        // The mouse is widened to a one-pixel rectangle, since an empty one would cover no part of
        // a screen.
        rect = Rect{mouse.v, mouse.h, Pin16(SInt32(mouse.v) + 1), Pin16(SInt32(mouse.h) + 1)};
        placed = true;
      }
      break;
    case 4:
      if (area != nullptr && area->selection != nullptr) {
        ObjectsUpdateBox(area, &rect, ObjectMembers(area->selection));
        placed = true;
      }
      break;
    default: break;
  }
  GDHandle device = nullptr;
  if (placed) {
    // The corners are converted while the area's port is still current; restoring the caller's
    // port first would shift them by the wrong origin.
    Point topLeft{rect.top, rect.left};
    Point bottomRight{rect.bottom, rect.right};
    LocalToGlobal(&topLeft);
    LocalToGlobal(&bottomRight);
    device = ChartBestDeviceForRect(Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h});
  }
  SetPort(saved);
  return device;
}

OSErr ChartTablesFromText(ChartArea* area, Handle text, SInt16 titleColumn,
                          ChartLabelTableHandle labels, ChartValueTableHandle* categories,
                          ChartValueTableHandle* seriesTitles) {
  if (categories == nullptr || seriesTitles == nullptr) return paramErr;
  *categories = nullptr;
  *seriesTitles = nullptr;
  if (text == nullptr || *text == nullptr) return kChartNotATable;
  Size length = GetHandleSize(text);
  while (length > 0 && ((*text)[length - 1] == 13 || (*text)[length - 1] == 10)) --length;
  // The handle itself is shortened, so the caller's text stays trimmed even if it is refused
  // afterwards. This comes before the bytes are locked and pointed at, because resizing may move
  // the block.
  if (length != GetHandleSize(text)) {
    SetHandleSize(text, length);
    if (const OSErr err = MemError(); err != noErr) return err;
  }
  if (length == 0 || length > Size(INT32_MAX)) return kChartNotATable;
  // The lock keeps `bytes` valid while the tables are allocated. Putting the old state back,
  // rather than unlocking, preserves a lock the caller already held.
  const SInt8 state = HGetState(text);
  HLock(text);
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*text);
  // Both counts must lie within 2 to 32767, so a heading row alone is refused. The fill gets rows
  // - 1, leaving the heading out: a text of three lines passes 2.
  SInt32 cells = 0, rows = 0;
  OSErr err = noErr;
  // The dialog checks the text before it comes here; a text from anywhere
  // else is held to the readers' own bounds.
  if (!CountTableCells(area, &cells, &rows, SInt32(length), bytes) || cells < 2 || cells > 32767 ||
      rows < 2 || rows > 32767)
    err = kChartNotATable;
  else
    err = FillChartTables(area, bytes, SInt32(length), titleColumn, rows - 1, labels, categories,
                          seriesTitles);
  HSetState(text, state);
  if (err != noErr) {
    DisposeChartValueTable(area, categories);
    DisposeChartValueTable(area, seriesTitles);
  }
  return err;
}
