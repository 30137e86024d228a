/*
 * Answers each question by reading the platform's devices afresh; nothing is cached, so a changed
 * screen layout shows at the next call. Device rectangles become VRects first, and the geometry is
 * done on those. The window query picks its screen through GetDeviceForRect, and the two by-value
 * entries rest on GetScreenBoundsAt.
 */
#include "framework/ui/VSystemScreens.h"

#include "framework/system/VShape.h"
#include "framework/ui/WindowFrameWidths.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"

namespace {

// The menu bar height of the desktop's classic fixed layout.
constexpr SInt16 kFixedMenuBarHeight = 18;

bool IsActiveScreen(GDHandle gd) {
  return TestDeviceAttribute(gd, screenDevice) && TestDeviceAttribute(gd, screenActive);
}

VRect FromQDRect(const Rect& r) {
  // Sizes are taken in 32 bits: edges at -20000 and 20000 give 40000, more than an SInt16 holds.
  VRect v;
  v.SetPosition(r.left, r.top);
  v.SetSize(SInt32(r.right) - r.left, SInt32(r.bottom) - r.top);
  return v;
}

}  // namespace

SInt16 VSystemScreens::GetMenuBarHeight(bool fixed) {
  return fixed ? kFixedMenuBarHeight : GetMBarHeight();
}

void VSystemScreens::GetMainScreenBounds(VRect* out) {
  if (out) out->Assign(FromQDRect((**GetMainDevice()).gdRect));
}

GDHandle VSystemScreens::GetDeviceForRect(const VRect& rect) {
  GDHandle best = nullptr;
  SInt64 bestArea = 0;
  for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd)) {
    if (!IsActiveScreen(gd)) continue;
    VRect overlap = FromQDRect((**gd).gdRect);
    overlap.Intersect(rect);
    const SInt64 area = SInt64(overlap.GetWidth()) * overlap.GetHeight();
    // Starting from 0 with a strict comparison, an empty overlap never wins and a tie keeps the
    // device listed first.
    if (area > bestArea) {
      best = gd;
      bestArea = area;
    }
  }
  return best ? best : GetMainDevice();
}

void VSystemScreens::GetWindowMaxContentBounds(WindowRef window, VRect* out) {
  if (!out) return;
  // If the structure can't be read, the empty rectangle overlaps nothing and the main device is
  // used.
  Rect structure{0, 0, 0, 0};
  if (GetWindowBounds(window, kWindowStructureRgn, &structure) != noErr)
    structure = Rect{0, 0, 0, 0};
  VRect bounds = FromQDRect((**GetDeviceForRect(FromQDRect(structure))).gdRect);
  SInt32 left = 0, top = 0, right = 0, bottom = 0;
  GetWindowFrameWidths(window, &left, &top, &right, &bottom);
  bounds.SetPosition(bounds.GetLeft() + left, bounds.GetTop() + top);
  // Both side widths come off: with 5 left and 5 right, a screen 800 wide leaves 790.
  bounds.SetSize(bounds.GetWidth() - left - right, bounds.GetHeight() - top - bottom);
  out->Assign(bounds);
}

bool VSystemScreens::GetScreenBoundsAt(VRect* out, const VPoint* point) {
  VRect found;
  bool ok = false;
  if (point) {
    for (GDHandle gd = GetDeviceList(); gd && !ok; gd = GetNextDevice(gd)) {
      if (!IsActiveScreen(gd)) continue;
      const VRect bounds = FromQDRect((**gd).gdRect);
      if (bounds.ContainsPoint(*point)) {
        found.Assign(bounds);
        ok = true;
      }
    }
  } else {
    Rect desktop{0, 0, 0, 0};
    GetRegionBounds(GetGrayRgn(), &desktop);
    found.Assign(FromQDRect(desktop));
    ok = true;
  }
  // The caller's rectangle is overwritten on failure too, so no old value survives a false answer.
  if (out) out->Assign(found);
  return ok;
}

VRect VSystemScreens::GetDeviceBoundsAt(const VPoint* point) {
  VRect bounds;
  GetScreenBoundsAt(&bounds, point);
  return bounds;
}

VRect VSystemScreens::GetDeviceBoundsAt2(const VPoint* point) { return GetDeviceBoundsAt(point); }
