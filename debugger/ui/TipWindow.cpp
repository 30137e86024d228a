/*
 * Shows one small help window at a time and decides when it opens and closes. Events pass through
 * TipEventFilter: idle events close a tip that is too old or that the mouse has left, or offer the
 * tool bar's tip, while clicks and keys close it. The open window is kept in the shell's window
 * list, and its text, font, hot area and timing in one shared state. MouseRestingForTip updates
 * that timing as it answers, so it has to be asked repeatedly.
 */
#include "debugger/ui/TipWindow.h"

#include <algorithm>
#include <cstring>

#include "debugger/TipsManager.h"
#include "debugger/ui/AView.h"
#include "framework/system/TextBoxes.h"
#include "platform/Clock.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace debugger {
namespace {

TipWindowState gTipWindow;

// The classic window definition and window-list kind of a tip window.
constexpr SInt32 kTipWindowDefinition = 3;
constexpr SInt32 kTipWindowKind = 8;
constexpr SInt16 kTipMouseOffset = 16;
// Mouse wheel events, which close a tip as a click does.
constexpr UInt16 kTipWheelEvent = 39;
constexpr RGBColor kTipBackground = {0xFC00, 0xFC00, 0xA000};
constexpr unsigned char kTipWindowTitle[] = "\004Tips";

// The port's text state, put back when this goes.
class TipTextState {
 public:
  explicit TipTextState(CGrafPtr port)
      : port_(port),
        font_(GetPortTextFont(port)),
        size_(GetPortTextSize(port)),
        face_(GetPortTextFace(port)) {}
  // Switches to the remembered port first, since another may be current by now, and then puts that
  // one back.
  ~TipTextState() {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port_);
    TextFont(font_);
    TextSize(size_);
    TextFace(face_);
    SetPort(saved);
  }

 private:
  CGrafPtr port_;
  SInt16 font_, size_;
  Style face_;
};

void UseTipFont() {
  TextFont(gTipWindow.font);
  TextSize(gTipWindow.size);
  TextFace(normal);
}

// Converts through the current port, so it has to run while the port that owns the rect is set.
Rect LocalRectToGlobal(const Rect& r) {
  Point topLeft{r.top, r.left}, bottomRight{r.bottom, r.right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  return Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

bool TipMouseIn(const Rect& r, Point p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The tip window goes; the caller decides what the timing does.
void CloseTipWindow() {
  shell::WindowListState& list = shell::WindowList();
  WindowRef tip = list.tipWindow;
  if (!tip) return;
  // Cleared before the disposal, so anything that asks for the tip meanwhile finds none instead of
  // a dying window.
  list.tipWindow = nullptr;
  shell::DisposeAppWindow(tip);
}

void ForgetTipMouse() {
  // A place the mouse is not expected to be, so the next resting check sees a move and starts its
  // clock again.
  gTipWindow.lastMouse = Point{-1000, -1000};
  gTipWindow.lastHideTick = TickCount();
}

// Without a tip: the tool bar's own tip when the mouse rests over it.
void OfferToolBarTip() {
  const shell::AppToolBarState& bar = shell::AppToolBar();
  if (!bar.window || bar.hidden || !gTipWindow.toolBarTip || !MouseRestingForTip()) return;
  Point mouse;
  GetGlobalMouse(&mouse);
  Rect content;
  if (GetWindowBounds(bar.window, kWindowContentRgn, &content) != noErr) return;
  const Point local{SInt16(mouse.v - content.top), SInt16(mouse.h - content.left)};
  if (local.v > 0 && local.v < content.bottom - content.top) gTipWindow.toolBarTip(local);
}

void IdleTip() {
  WindowRef tip = GetTipWindow();
  if (!tip) {
    OfferToolBarTip();
    return;
  }
  // With a tip up the wait drops to 0, so after the mouse leaves this one the next may follow
  // almost at once. A click or key restores the full wait.
  gTipWindow.restingDelay = 0;
  if (TickCount() - gTipWindow.openTick < kTipLifetimeTicks) {
    Point mouse;
    GetGlobalMouse(&mouse);
    if (TipMouseIn(gTipWindow.hotRect, mouse)) return;
    CloseTipWindow();
    ForgetTipMouse();
    return;
  }
  // Long enough: it goes, and stays away until the mouse moves.
  HideTipWindow(true);
}

}  // namespace

TipWindowState& TipWindow() { return gTipWindow; }

WindowRef GetTipWindow() { return shell::WindowList().tipWindow; }

void DrawTipWindow(WindowRef window) {
  if (!window) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  shell::BeginWindowUpdate(window);
  SetPortWindowPort(window);
  RGBBackColor(&kTipBackground);
  PenNormal();
  Rect port;
  GetPortBounds(GetWindowPort(window), &port);
  EraseRect(&port);
  UseTipFont();
  Rect box = port;
  // Leaves 3 pixels on the left and 1 on the right, with 2 above and below. Text 100 wide and 12
  // high gets bounds of 106 by 16, and so a box of 102 by 12.
  box.left = SInt16(box.left + 2);
  InsetRect(&box, 1, 2);
  // Flush left, or flush right in a right-to-left script: the box's default.
  DrawTextInBox(gTipWindow.text + 1, gTipWindow.text[0], box, 0);
  shell::EndWindowUpdate(window);
  SetPort(saved);
}

void ShowTipWindow(ConstStr255Param text, const Rect& rect, SInt16 h, SInt16 v) {
  // An open tip is not replaced: a second call does nothing until the first has closed.
  if (!Tips().shown || GetTipWindow() || shell::Routing().appSuspended) return;
  GrafPtr current = nullptr;
  GetPort(&current);
  if (!current || !text) return;
  std::memcpy(gTipWindow.text, text, size_t(text[0]) + 1);
  GetInterfaceFont(&gTipWindow.font, &gTipWindow.size);
  gTipWindow.hotRect = LocalRectToGlobal(rect);

  Point at{v, h};
  // 0, 0 stands for "near the mouse", so that exact local point cannot be asked for as a position.
  if (h != 0 || v != 0) {
    LocalToGlobal(&at);
  } else {
    GetGlobalMouse(&at);
    at.h = SInt16(at.h + kTipMouseOffset);
    at.v = SInt16(at.v + kTipMouseOffset);
  }

  SInt16 widest = 0, height = 0;
  {
    // Measuring needs the tip's font in the caller's port. The block ends right after it, so the
    // caller's font is back before the window is made.
    TipTextState kept(current);
    UseTipFont();
    MeasureTextLines(gTipWindow.text + 1, gTipWindow.text[0], &widest, &height, kTipTextWidth);
  }
  const Rect content{at.v, at.h, SInt16(at.v + height),
                     SInt16(at.h + std::min(widest, kTipTextWidth) + 4)};
  Rect bounds = content;
  InsetRect(&bounds, -1, -2);

  WindowRef tip = shell::NewAppWindow(&bounds, false, kTipWindowTitle, true, kTipWindowDefinition,
                                      kTipWindowKind, nullptr, WindowRef(-1), false, 0);
  if (!tip) return;
  shell::WindowList().tipWindow = tip;
  gTipWindow.openTick = TickCount();
  DrawTipWindow(tip);
}

void HideTipWindow(bool suppress) {
  CloseTipWindow();
  if (suppress) {
    // The tick lies ahead, so a resting mouse gets no new tip until it has passed. Moving the
    // mouse resets the tick to now and ends the wait early.
    gTipWindow.lastHideTick = TickCount() + kTipSuppressTicks;
  } else {
    ForgetTipMouse();
  }
}

bool TipEventFilter(EventRecord* event) {
  if (!event) return false;
  switch (event->what) {
    case nullEvent: IdleTip(); return false;
    case mouseDown:
    case keyDown:
    case autoKey:
    case osEvt:
    case kTipWheelEvent:
      // The tip closes but the event is passed on, so the click or key still does its work.
      CloseTipWindow();
      gTipWindow.lastHideTick = TickCount();
      gTipWindow.restingDelay = kTipRestingTicks;
      return false;
    case updateEvt: {
      WindowRef tip = GetTipWindow();
      if (!tip || MessageToWindow(event->message) != tip) return false;
      DrawTipWindow(tip);
      // Already drawn here, so the event is blanked and reported as handled. Updates for other
      // windows go through untouched.
      event->what = nullEvent;
      return true;
    }
    default: return false;
  }
}

bool MouseRestingForTip() {
  Point mouse;
  GetGlobalMouse(&mouse);
  TipWindowState& s = gTipWindow;
  if (mouse.h == s.lastMouse.h && mouse.v == s.lastMouse.v) {
    if (GetTipWindow()) return false;
    // Modulo 2^32: a hide tick set ahead (suppress) reads as the future.
    const SInt32 since = SInt32(TickCount() - s.lastHideTick);
    // The first test matters when the delay is 0 or less. It keeps a tick set ahead, which gives a
    // negative difference, from counting as rested.
    return since > 0 && since > s.restingDelay;
  }
  s.lastMouse = mouse;
  s.lastHideTick = TickCount();
  return false;
}

}  // namespace debugger
