/*
 * Helpers that read or change the geometry of ports, windows and screens, mostly through QuickDraw
 * and Window Manager calls. Functions that need a region create a temporary one and dispose of it
 * before returning, and those that switch the current port put the caller's back. Window placement
 * builds on GetMainScreenRect, which takes off the tool bar's height through a hook, while
 * GetUsableScreenBounds picks a screen by overlap and GetHostToolBarInfo asks the host directly.
 */
#include "framework/ui/WindowRects.h"

#include <algorithm>

#include "framework/system/DrawingUtilities.h"
#include "framework/system/HostCallback.h"
#include "platform/Gestalt.h"
#include "platform/draw/Devices.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Appearance.h"

namespace {

constexpr SInt16 kClassicScrollBarWidth = 16;
// How far inside the screen's corner a window that cannot be centred goes.
constexpr SInt16 kScreenInset = 10;

}  // namespace

void ClipToRectInRegion(RgnHandle region, const Rect& r) {
  if (!region) return;
  RgnHandle clip = NewRgn();
  if (!clip) return;
  RectRgn(clip, &r);
  // The intersection goes into the temporary region, so the caller's region is unchanged. A region
  // of 0,0,100,100 and a rectangle of 50,20,150,80 leave a clip of 50,20,100,80. SetClip copies
  // the region, so it can be disposed of afterwards.
  SectRgn(clip, region, clip);
  SetClip(clip);
  DisposeRgn(clip);
}

void GetPortVisibleBounds(CGrafPtr port, Rect* bounds) {
  if (!port || !bounds) return;
  RgnHandle rgn = NewRgn();
  if (!rgn) return;
  GetPortVisibleRegion(port, rgn);
  GetRegionBounds(rgn, bounds);
  DisposeRgn(rgn);
}

void GetWindowVisibleBounds(WindowRef window, Rect* bounds) {
  if (window) GetPortVisibleBounds(GetWindowPort(window), bounds);
}

void GetPortClipBounds(CGrafPtr port, Rect* bounds) {
  if (!port || !bounds) return;
  RgnHandle rgn = NewRgn();
  if (!rgn) return;
  GetPortClipRegion(port, rgn);
  GetRegionBounds(rgn, bounds);
  DisposeRgn(rgn);
}

void InvertRectWithHilite(const Rect& r) {
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1u << pHiliteBit)));
  InvertRect(&r);
}

void GetWindowGlobalBounds(WindowRef window, Rect* bounds) {
  if (!window || !bounds) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // LocalToGlobal converts by the current port's origin, so the window's port has to be current
  // during both conversions.
  SetPortWindowPort(window);
  GetPortBounds(GetWindowPort(window), bounds);
  Point topLeft{bounds->top, bounds->left};
  Point bottomRight{bounds->bottom, bounds->right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  *bounds = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  SetPort(saved);
}

bool GetMainScreenRect(Rect* r) {
  GDHandle main = GetMainDevice();
  if (!r || !main || !*main) return false;
  const Rect screen = (**main).gdRect;
  if (screen.right <= screen.left || screen.bottom <= screen.top) return false;
  *r = screen;
  if (DrawingUtilityHooks().toolBarHeight)
    r->top = SInt16(r->top + DrawingUtilityHooks().toolBarHeight());
  return true;
}

Rect EnsureWindowRectVisible(const Rect& r) {
  // The strip where a title bar would be: for a top of 780 it covers 765 to 775. Touching the
  // desktop region anywhere is enough to leave the rectangle alone.
  const Rect title{SInt16(r.top - 15), SInt16(r.left + 10), SInt16(r.top - 5),
                   SInt16(r.right - 10)};
  if (RectInRgn(&title, GetGrayRgn())) return r;
  Rect screen;
  if (!GetMainScreenRect(&screen)) return r;
  const SInt32 width = r.right - r.left;
  const SInt32 height = r.bottom - r.top;
  const SInt32 screenWidth = screen.right - screen.left;
  const SInt32 screenHeight = screen.bottom - screen.top;
  SInt32 top, left;
  // Both sides must be strictly smaller. On a screen of 55,0,768,1024 a 200 by 300 window gets top
  // 55 + 513 / 2 = 311 and left 724 / 2 = 362. The size is kept in either branch.
  if (width < screenWidth && height < screenHeight) {
    top = screen.top + (screenHeight - height) / 2;
    left = screen.left + (screenWidth - width) / 2;
  } else {
    top = screen.top + kScreenInset;
    left = screen.left + kScreenInset;
  }
  return Rect{SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width)};
}

bool FlushWindowPort(WindowRef window) {
  CGrafPtr port = nullptr;
  if (window) {
    port = GetWindowPort(window);
  } else {
    GrafPtr current = nullptr;
    GetPort(&current);
    port = current;
  }
  if (!port || !QDIsPortBuffered(port)) return false;
  QDFlushPortBuffer(port, nullptr);
  return true;
}

void InvalidateAllWindows() {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  RgnHandle rgn = NewRgn();
  for (WindowRef w = FrontWindow(); w && rgn; w = GetNextWindow(w)) {
    // The whole structure, in the window's local coordinates (the update
    // region is kept in those).
    Rect structure, content;
    if (GetWindowBounds(w, kWindowStructureRgn, &structure) != noErr ||
        GetWindowBounds(w, kWindowContentRgn, &content) != noErr)
      continue;
    // Subtracting the content's corner makes the rectangle local: with the content's top at 60, a
    // structure top of 38 becomes -22, above the content.
    OffsetRect(&structure, SInt16(-content.left), SInt16(-content.top));
    RectRgn(rgn, &structure);
    InvalWindowRgn(w, rgn);
  }
  if (rgn) DisposeRgn(rgn);
  SetPort(saved);
}

SInt16 GetScrollBarWidth() {
  SInt32 appearance = 0;
  // Bit 0 of the answer tells that the Appearance Manager is present; without it the theme is not
  // asked.
  if (Gestalt('appr', &appearance) != noErr || !(appearance & 1)) return kClassicScrollBarWidth;
  SInt32 width = 0;
  if (GetThemeMetric(kThemeMetricScrollBarWidth, &width) != noErr || width <= 0)
    return kClassicScrollBarWidth;
  return SInt16(width);
}

// ---- the screens and the application's tool bar ----

namespace {

// Widened to 64 bits because the product of two 16-bit extents can overflow 32. Both extents are
// tested before multiplying, since rectangles apart in both directions would otherwise give a
// positive area from two negatives.
SInt64 OverlapArea(const Rect& a, const Rect& b) {
  const SInt64 width = SInt64(std::min(a.right, b.right)) - std::max(a.left, b.left);
  const SInt64 height = SInt64(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

bool GetUsableScreenBounds(WindowRef window, Rect* r) {
  if (!window || !r) return false;
  Rect structure{}, content{};
  if (GetWindowBounds(window, kWindowStructureRgn, &structure) != noErr ||
      GetWindowBounds(window, kWindowContentRgn, &content) != noErr)
    return false;
  GDHandle best = nullptr;
  SInt64 bestArea = 0;
  for (GDHandle device = GetDeviceList(); device; device = GetNextDevice(device)) {
    if (!*device) continue;
    const SInt64 area = OverlapArea((**device).gdRect, structure);
    // Strictly greater, so on a tie the earlier device in the list stays, and a screen that the
    // window does not touch is not chosen here.
    if (area > bestArea) {
      best = device;
      bestArea = area;
    }
  }
  if (!best) best = GetMainDevice();
  if (!best || !*best) return false;
  // The insets leave room for the frame, so content placed inside the result keeps its frame on
  // the screen: a 22-pixel title bar turns a screen top of 0 into 22.
  const Rect screen = (**best).gdRect;
  *r = Rect{SInt16(screen.top + (content.top - structure.top)),
            SInt16(screen.left + (content.left - structure.left)),
            SInt16(screen.bottom - (structure.bottom - content.bottom)),
            SInt16(screen.right - (structure.right - content.right))};
  return true;
}

void GetHostToolBarInfo(bool* shown, SInt16* height) {
  // Zeroed first, so that without a host's answer the results read as not shown and 0 high.
  HostParamBlock block{};
  CallHost(kHostSelToolBarInfo, &block);
  // Only the low byte counts as the flag; a value of 0x100 would read as not shown.
  if (shown) *shown = (block.longs[0] & 0xFF) != 0;
  if (height) *height = SInt16(block.longs[1]);
}
