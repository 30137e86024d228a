// The tip window: the small borderless window next to an object that shows
// the object's tip text while the mouse rests on it, and the timing around
// it. Views that may show a tip ask MouseRestingForTip on their idle passes
// and call ShowTipWindow when it answers true; the main loop hands every
// event to TipEventFilter before dispatching it, which closes the tip on
// clicks and keys, when the mouse leaves the object or after about five
// seconds, and redraws it on its updates.
//
// Timing runs on ticks (the platform clock): the mouse must rest 45 ticks
// before the first tip; while a tip shows, the delay drops to 0 so that the
// next object's tip follows at once, and a click or a key puts it back to
// 45. The tip window is the window list's tip window (WindowList().tipWindow),
// so the shell's own clean-ups see it too. Everything here is program-wide
// and runs on the main thread.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace debugger {

// Ticks a tip stays open at most, and the mouse's rest before a tip.
inline constexpr UInt32 kTipLifetimeTicks = 301;
inline constexpr SInt32 kTipRestingTicks = 45;
// Texts are wrapped to this width.
inline constexpr SInt16 kTipTextWidth = 400;
// A hide with suppress keeps tips away this long, that is until the mouse
// moves.
inline constexpr UInt32 kTipSuppressTicks = 100000;

struct TipWindowState {
  Str255 text = {0};
  SInt16 font = 0;
  SInt16 size = 0;
  // The object's rectangle, global.
  Rect hotRect = {0, 0, 0, 0};
  UInt32 openTick = 0;
  // The mouse (global) as last seen by MouseRestingForTip.
  Point lastMouse = {-1000, -1000};
  UInt32 lastHideTick = 0;
  SInt32 restingDelay = kTipRestingTicks;
  // What joins the parts of a tip that shows a name and its value: a
  // non-breaking space unless the shell chose another at start-up.
  UInt8 separator = 0xCA;
  // The application's tool bar shows a tip of its own at a point local to
  // its window when it is of the kind that has tips (null: it has none).
  void (*toolBarTip)(Point local) = nullptr;
};
TipWindowState& TipWindow();
// The tip window, null when none shows.
WindowRef GetTipWindow();

// Shows text for an object whose rectangle is given in local coordinates of
// the current port, at (h, v) local when they are not both 0, else 16 pixels
// right of and below the mouse. Nothing while tips are off, a tip shows, or
// the application is in the background.
void ShowTipWindow(ConstStr255Param text, const Rect& rect, SInt16 h, SInt16 v);
// Closes the tip window. Without suppress the next tip needs the mouse to
// rest again; with suppress no tip shows until the mouse moves.
void HideTipWindow(bool suppress);
// Sees every event before its dispatch; true (and the event made a null
// event) when it handled it: an update of the tip window.
bool TipEventFilter(EventRecord* event);
// Whether the mouse has rested long enough for a tip: false while it moves
// and while a tip shows.
bool MouseRestingForTip();

// Draws the tip window's content (between its update's begin and end).
void DrawTipWindow(WindowRef window);

}  // namespace debugger
