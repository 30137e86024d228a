// The framework's answers about screens: the menu bar, the main screen, the
// device a rectangle or point lies on and the largest content a window can
// have. Screens are the platform's graphics devices; only active screen
// devices count.
#pragma once

#include "framework/system/VShape.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

class VSystemScreens {
 public:
  // 18 with the fixed flag, else the platform's menu bar height.
  static SInt16 GetMenuBarHeight(bool fixed);
  // The main device's bounds.
  static void GetMainScreenBounds(VRect* out);
  // The bounds of the screen holding the greatest part of the window's
  // structure, less the window's frame widths: the largest content the
  // window can have there.
  static void GetWindowMaxContentBounds(WindowRef window, VRect* out);
  // The screen whose bounds share the greatest area with the rectangle
  // (global coordinates); the main device when none does.
  static GDHandle GetDeviceForRect(const VRect& rect);
  // With a point: the first screen holding it, true; none: an empty
  // rectangle, false. Without a point: the desktop's bounds, true.
  static bool GetScreenBoundsAt(VRect* out, const VPoint* point);
  // GetScreenBoundsAt's rectangle as a value (two identical entries).
  static VRect GetDeviceBoundsAt(const VPoint* point);
  static VRect GetDeviceBoundsAt2(const VPoint* point);
};
