// Double-buffered drawing: the program keeps one offscreen buffer that one
// cooperative process at a time draws a rectangle of a port into, so that
// the port receives only the finished image. Nested begins of the owner
// share the buffer; another process's begin meanwhile draws straight into
// its port. A program-wide mode turns buffering off (-3) or on (0).
//
// Picture tiling lives here too: a picture repeated over a rectangle,
// rendered once and copied, through the cached bitmap when it draws into the
// active buffer.
//
// All of it runs on the main thread; the owner field serialises the buffer
// between processes, which switch only at yields.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace shell {

inline constexpr SInt16 kOffscreenModeOff = -3;
// The screen-sized buffer kept between drawings: accepted, stored as 0.
inline constexpr SInt16 kOffscreenModeKept = -4;
inline constexpr SInt16 kOffscreenModeTemporary = 0;

struct OffscreenDrawingState {
  SInt16 requestedMode = 0;
  SInt16 currentMode = 0;
  SInt16 owner = -1;       // process number; -1 none
  SInt16 nesting = 0;      // begins of the owner not yet ended
  SInt16 activeCount = 0;  // 1 plus the nested begins that reused the buffer
  GWorldPtr buffer = nullptr;
  CGrafPtr savedPort = nullptr;  // current when the buffer was made
  GDHandle savedDevice = nullptr;
  CGrafPtr targetPort = nullptr;
  Rect rect{0, 0, 0, 0};  // the buffered rectangle, the target's local coordinates
};
// The program-wide state (read by tests; changed only by the calls below).
const OffscreenDrawingState& OffscreenDrawing();

// Stores the mode (-4 as 0) and answers the mode requested before.
SInt16 SetOffscreenDrawingMode(SInt16 mode);
SInt16 GetOffscreenDrawingMode();
SInt16 GetCurrentOffscreenMode();

// Begins double-buffered drawing of r in port: drawing goes to the buffer
// until the matching end, which copies it to the port and makes the world
// that was current at the outermost begin current again (the buffer starts
// with that world's text and colours). A begin of another process while one
// owns the buffer, mode -3, or a buffer that cannot be made leave drawing
// in the port.
void BeginOffscreenDrawInPort(const Rect* r, CGrafPtr port);
// The same for the current port.
void BeginOffscreenDraw(const Rect* r);
// (BeginOffscreenDrawInProcessWindow, for the running process's current
// window, is in shell/ui/OffscreenWindows.h.)
// Ends one begin of the owner; the outermost copies the buffer to the
// target port (source copy) and disposes it.
void EndOffscreenDraw();
// As EndOffscreenDraw, the buffered drawing discarded.
void CancelOffscreenDraw();
// The buffer while the running process owns it and it is in use, else null.
GWorldPtr GetActiveOffscreen();
// The port the buffer stands in for when port is the running owner's
// buffer; any other port unchanged.
CGrafPtr GetRealPortForOffscreen(CGrafPtr port);

// Fills r of the current port with copies of the picture from r's
// top-left, clipped to r (transparent: white pixels of the picture are not
// drawn). Draws through the cached bitmap into the active buffer, else
// renders one tile and copies it. `drawing` is passed on to the cached
// bitmap's callers' form and has no effect here.
void TilePicture(PicHandle picture, const Rect* r, bool transparent, bool drawing);
// Draws the picture at every tile position of the area, rows first, each
// tile width by height from the area's top-left, while the position lies
// inside the area (the last ones cut by the clip).
void TilePictureCached(PicHandle picture, const Rect* area, SInt16 tileWidth, SInt16 tileHeight,
                       bool transparent, bool drawing);

// The program's cache of interface bitmaps (start-up step 22), registering
// them while the running process's dialog variables are current; ended at
// the final quit.
void StartCachedBitmaps();
void EndCachedBitmaps();

// Back to the start-up state, the buffer disposed (tests).
void ResetOffscreenDrawing();

}  // namespace shell
