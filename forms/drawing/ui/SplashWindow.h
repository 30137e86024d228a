// The start-up splash window's shape: a 330 x 240 window that is not
// rectangular. Its outline is a fixed path of lines and curves
// (SplashOutline), filled by SplashOutlinePath; the same shape, as a
// region, is the application's resource 'QRgn' 128 (resources/Splash.r),
// which SplashWindowDefinition, the window's custom definition
// (platform/ui/WindowDefinitions.h), keeps as the window's structure and
// content so that clicks outside the outline pass through to what lies
// behind.
//
// The server runs as a daemon and opens no splash window: the shell only
// closes one that a desktop start-up would have opened
// (shell/ui/AppWindows.h CloseSplashWindow). The window is made through the
// window model (CreateCustomWindow with SplashWindowDefinition).
#pragma once

#include <cstdint>
#include <span>

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace forms {

inline constexpr SInt16 kSplashWindowWidth = 330;
inline constexpr SInt16 kSplashWindowHeight = 240;

// The shape region's resource, and the window property that holds it once
// loaded (a RgnHandle, pointer-wide, owned by the window's definition).
inline constexpr ResType kSplashRegionType = MakeOSType("QRgn");
inline constexpr SInt16 kSplashRegionID = 128;
inline constexpr OSType kSplashPropertyCreator = MakeOSType("Q706");
inline constexpr OSType kSplashPropertyTag = MakeOSType("QRgn");

// What the definition answers to kWindowMsgGetFeatures: colour ports,
// regions asked by code, drawing in the current port.
inline constexpr UInt32 kSplashWindowFeatures = 0x40000212;

// One element of the outline, 28 bytes: its kind, its end point, then the
// control points (two for a cubic curve, one for a quadratic; zero
// otherwise), in window coordinates of the 330 x 240 box.
enum class SplashPathKind : SInt32 { kMoveTo = 0, kLineTo = 1, kCubicTo = 2, kQuadTo = 3 };
struct SplashPathElement {
  SplashPathKind kind;
  float x, y;
  float c1x, c1y;
  float c2x, c2y;
};
static_assert(sizeof(SplashPathElement) == 28);

// The outline: 43 elements, a move then lines and curves back to the start.
std::span<const SplashPathElement> SplashOutline();

// The custom window definition of the splash window, by message:
//   0 draw: makes the window's port current, draws nothing;
//   1 hit test: wInContent when the global point lies in the shape, else
//     wNoHit;
//   2 calculate shape: moves the shape so that its bounding box's top-left
//     is the window's content top-left (global);
//   3 initialise: loads 'QRgn' 128 from the current resource files,
//     detaches it, turns it into a region kept as the window property and
//     disposes of the resource's handle;
//   4 clean up: removes the property and disposes of its region;
//   7 get features: kSplashWindowFeatures into the UInt32 at param, result 1;
//   8 get region: the structure and the content are the shape, placed as by
//     message 2; every other code up to 8 but 4 is made empty, the rest left
//     as they are;
//   anything else: 0.
// A window whose resource is missing or damaged keeps no shape and is a
// plain rectangle: its content is its structure and takes every click.
SInt32 SplashWindowDefinition(SInt16 varCode, WindowRef window, SInt16 message, intptr_t param);

// Fills the outline into the port (its local coordinates: the window's
// content) in the colour, blended over what the port holds by alpha; the
// components are taken between 0 and 1. The start-up draws it with 0, 0,
// 0.7, 0.8. Curves are drawn as 8 straight pieces each. The current port
// and the port's pen and colours are as they were afterwards.
void SplashOutlinePath(CGrafPtr port, float red, float green, float blue, float alpha);

}  // namespace forms
