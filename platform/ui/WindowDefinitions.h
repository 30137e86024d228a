// Custom window definitions: windows whose shape and parts are decided by a
// definition procedure of the program's own instead of the model's fixed
// frame and title bar (a splash window of any outline, say).
//
// The model asks the procedure, always with the caller's current port saved
// and put back afterwards:
//   - at creation: kWindowMsgInitialize, then kWindowMsgGetFeatures (kept for
//     the window's life), then kWindowMsgCalculateShape;
//   - after every change of the window's place or size (MoveWindow,
//     SizeWindow, SetWindowBounds, DragWindow, zooming, constraining,
//     collapsing):
//     kWindowMsgCalculateShape;
//   - when the window is shown: kWindowMsgDraw with 0 (the whole frame);
//   - for its structure and content regions (GetWindowRegion, the structure
//     bounds of GetWindowBounds, FindWindow, the screen snapshots):
//     kWindowMsgGetRegion, when its features say kWindowCanGetWindowRegion;
//     without that bit both regions are the content rectangle (and every
//     other code empty);
//   - in FindWindow, once the point lies in the structure region:
//     kWindowMsgHitTest with the global point, whose answer becomes the part
//     (wInContent gives inContent and so on; wNoHit answers inDesk with no
//     window, since the window hides what lies behind the point);
//   - at DisposeWindow, after the close handlers and while the window is
//     still whole: kWindowMsgCleanUp.
// A window made by CreateNewWindow or NewCWindow has no procedure and keeps
// the model's own frame. A procedure places its regions from the window's
// content bounds (GetWindowBounds with kWindowContentRgn): its structure
// bounds come from its own kWindowMsgGetRegion, so asking for them there
// would ask it again.
#pragma once

#include <cstdint>

#include "platform/MacTypes.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Windows.h"

// Messages to a window definition procedure.
enum : SInt16 {
  kWindowMsgDraw = 0,
  kWindowMsgHitTest = 1,
  kWindowMsgCalculateShape = 2,
  kWindowMsgInitialize = 3,
  kWindowMsgCleanUp = 4,
  kWindowMsgDrawGrowOutline = 5,
  kWindowMsgDrawGrowBox = 6,
  kWindowMsgGetFeatures = 7,
  kWindowMsgGetRegion = 8,
  kWindowMsgDrawInCurrentPort = 11,
};

// Answers of kWindowMsgHitTest.
enum : SInt32 {
  wNoHit = 0,
  wInContent = 1,
  wInDrag = 2,
  wInGrow = 3,
  wInGoAway = 4,
  wInZoomIn = 5,
  wInZoomOut = 6,
  wInCollapseBox = 9,
  wInProxyIcon = 10,
  wInToolbarButton = 11,
  wInStructure = 13,
};

// FindWindow's parts for the hit answers beyond those of Windows.h.
enum : SInt16 { inProxyIcon = 12, inToolbarButton = 13, inStructure = 15 };

// Feature bits a procedure answers to kWindowMsgGetFeatures.
enum : UInt32 {
  kWindowCanGetWindowRegion = 1u << 4,
  kWindowCanDrawInCurrentPort = 1u << 9,
  kWindowDefSupportsColorGrafPort = 0x40000002u,
};

// Region codes of kWindowMsgGetRegion and GetWindowRegion besides the
// structure and content of Windows.h.
using WindowRegionCode = UInt16;
enum : WindowRegionCode {
  kWindowTitleBarRgn = 0,
  kWindowTitleTextRgn = 1,
  kWindowCloseBoxRgn = 2,
  kWindowZoomBoxRgn = 3,
  kWindowDragRgn = 5,
  kWindowGrowRgn = 6,
  kWindowCollapseBoxRgn = 7,
  kWindowTitleProxyIconRgn = 8,
};

// What kWindowMsgGetRegion's parameter points to: the procedure sets winRgn
// (made by the caller) to the region of the code, in global coordinates.
struct GetWindowRegionRec {
  RgnHandle winRgn;
  WindowRegionCode regionCode;
};

// The parameter is pointer-wide: kWindowMsgGetFeatures passes a UInt32*
// for the features, kWindowMsgGetRegion a GetWindowRegionRec*,
// kWindowMsgHitTest the global point as PointToWindowDefParam packs it.
using WindowDefProcPtr = SInt32 (*)(SInt16 varCode, WindowRef window, SInt16 message,
                                    intptr_t param);

inline intptr_t PointToWindowDefParam(Point pt) {
  return intptr_t((UInt32(UInt16(pt.v)) << 16) | UInt16(pt.h));
}
inline Point WindowDefParamToPoint(intptr_t param) {
  return Point{SInt16(UInt16(UInt32(param) >> 16)), SInt16(UInt16(UInt32(param) & 0xFFFF))};
}

enum : UInt32 { kWindowDefProcPtr = 1 };
struct WindowDefSpec {
  UInt32 defType = kWindowDefProcPtr;
  WindowDefProcPtr defProc = nullptr;
};

// A new invisible window of the class served by the spec's procedure, its
// content (port bounds) at the global bounds. paramErr for a null argument,
// a spec of another type or without a procedure (*outWindow null then).
OSStatus CreateCustomWindow(const WindowDefSpec* spec, WindowClass windowClass,
                            WindowAttributes attributes, const Rect* bounds, WindowRef* outWindow);
// The window's procedure; null for the model's own windows.
WindowDefProcPtr GetWindowDefProc(WindowRef window);
// The features the procedure answered at creation (0 when it answered none);
// paramErr for no window or a window without a procedure.
OSStatus GetWindowFeatures(WindowRef window, UInt32* outFeatures);
// Sets rgn (made by the caller) to the window's region of the code in global
// coordinates: a custom window's from its procedure (empty for a code the
// procedure leaves alone); for the model's own windows the structure and
// content rectangles, paramErr for other codes.
OSStatus GetWindowRegion(WindowRef window, WindowRegionCode regionCode, RgnHandle rgn);
