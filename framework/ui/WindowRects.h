// Rectangles of ports, windows and the screen as the forms, the server
// window and the debugger need them: clip and visible bounds, a window's
// global bounds, the main screen less the application tool bar, a window
// rectangle brought back on screen, flushing and invalidating windows, the
// scroll bar width, and inversion in the highlight colour.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

// The clip becomes the part of the region inside the rectangle.
void ClipToRectInRegion(RgnHandle region, const Rect& r);
// Bounds of the port's visible region and of its clip region; nothing for
// a null port or output.
void GetPortVisibleBounds(CGrafPtr port, Rect* bounds);
void GetWindowVisibleBounds(WindowRef window, Rect* bounds);
void GetPortClipBounds(CGrafPtr port, Rect* bounds);
// Inverts the rectangle in the highlight colour (clears the hilite bit first).
void InvertRectWithHilite(const Rect& r);
// The window port's bounds in global coordinates.
void GetWindowGlobalBounds(WindowRef window, Rect* bounds);
// The main screen's rectangle, its top moved down by the application tool
// bar's height (DrawingUtilityHooks().toolBarHeight). False, and *r left as
// it was, when there is no main screen (none, or an empty one).
bool GetMainScreenRect(Rect* r);
// The rectangle (global) moved so that a window there can be seen: left
// alone when its title strip meets the desktop; otherwise centred on the
// main screen when it fits, else its corner put 10 pixels inside the
// screen's top-left. Unchanged when there is no main screen.
Rect EnsureWindowRectVisible(const Rect& r);
// Flushes the buffered port of the window (null: the current port) whole;
// whether it was buffered.
bool FlushWindowPort(WindowRef window);
// Invalidates every window whole, front to back; the current port stays.
void InvalidateAllWindows();
// 16, or the theme's scroll bar width when the Appearance Manager is there.
SInt16 GetScrollBarWidth();

// The screens and the application's tool bar as the dock views place
// floating tool bars.
// The rectangle (global) of the screen that shows the largest part of the
// window, its edges moved in by the window's frame insets (its structure
// beyond its content); the main screen when the window meets none. False,
// and *r left as it was, without a window or a screen.
bool GetUsableScreenBounds(WindowRef window, Rect* r);
// Whether the application's tool bar is shown and its height, as the host
// answers them (selector 178); not shown and 0 without a host.
void GetHostToolBarInfo(bool* shown, SInt16* height);
