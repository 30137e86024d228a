/*
 * Models a window's controls as a tree in drawing order, from creation and embedding to drawing,
 * hit-testing, mouse tracking and disposal. Changing a title, value, range or highlight redraws a
 * shown control; the draw is offered to the control's handlers first and to the theme drawing
 * last. A click goes from a point to a part and into a tracking loop that changes highlight and
 * value. Handlers and actions may dispose of controls, so a control is checked against one global
 * list before it is read. Window event handlers are kept here too, and installing one hooks
 * windows into key and wheel dispatch.
 */
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/Events.h"
#include "platform/Responder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/CarbonEventsInternal.h"
#include "platform/ui/Menus.h"

namespace {
// A control's draw log keeps this many draws; a server redraws for as long
// as it runs.
constexpr size_t kControlDrawsKept = 64;
}  // namespace

// A control owns its handlers and its embedded controls: DisposeControl frees both. subs is in
// drawing order, so a later entry lies on top of an earlier one.
struct OpaqueControlRef {
  WindowRef owner = nullptr;
  // Null for the root and for a control of a window that has no root.
  ControlRef super = nullptr;
  std::vector<ControlRef> subs;
  bool root = false;
  Rect bounds{0, 0, 0, 0};
  unsigned char title[256] = {0};
  bool visible = false;
  SInt16 value = 0;
  SInt16 min = 0;
  SInt16 max = 0;
  // 0 for none, the pressed part, or kControlInactivePart for a disabled control.
  UInt16 hilite = 0;
  SInt16 procID = 0;
  SInt32 refCon = 0;
  // Nonzero sends TrackControl to the menu instead of the button tracking.
  SInt16 popupMenuID = 0;  // pop-up buttons
  SInt32 viewSize = 0;     // scroll bars: the visible amount
  ControlActionUPP action = nullptr;
  ControlUserPaneDrawProcPtr drawProc = nullptr;
  std::vector<platform::sim::ControlDraw> draws;
  std::vector<EventHandlerRef> handlers;
  struct Property {
    OSType creator;
    OSType tag;
    std::vector<unsigned char> data;
  };
  std::vector<Property> properties;
};

// Either control or window is set, not both, and the list the handler sits in owns it. It is
// deleted on removal, or along with its control or window, and a kept EventHandlerRef must not be
// used after that.
struct OpaqueEventHandlerRef {
  ControlRef control = nullptr;
  WindowRef window = nullptr;  // a handler on a window's event target
  EventHandlerUPP proc = nullptr;
  std::vector<EventTypeSpec> types;
  void* userData = nullptr;
};

// A draw event being offered along a control's handlers: the next one to
// offer it to (counted from the newest) and the draw the standard handler
// makes.
struct OpaqueEventHandlerCallRef {
  // The record sits on RecordDraw's stack, so a handler can use its call reference just until that
  // draw returns.
  ControlRef control = nullptr;
  size_t next = 0;
  platform::sim::ControlDrawWay way = platform::sim::ControlDrawWay::kDraw1Control;
  CGrafPtr port = nullptr;
};

namespace {

struct WindowControls {
  // Null until CreateRootControl runs, and again once the root is disposed of.
  ControlRef root = nullptr;
  std::vector<ControlRef> top;  // controls embedded in no control, in creation order
};

std::unordered_map<WindowRef, WindowControls> gWindows;
// Every live control. IsValidControlHandle searches it by address, so a disposed control can be
// asked about without being read.
std::vector<ControlRef> gControls;
std::unordered_map<WindowRef, std::vector<EventHandlerRef>> gWindowHandlers;

// Finds the window's record. Without make, a window that has had no controls gives null; with it,
// the record is made and its clean-up tied to the window's closing, once per record.
WindowControls* ControlsOf(WindowRef window, bool make) {
  auto it = gWindows.find(window);
  if (it != gWindows.end()) return &it->second;
  if (!make) return nullptr;
  WindowControls& made = gWindows[window];
  // KillControls looks the record up, so the erase has to come after it.
  InstallWindowClosedHandler(window, [](WindowRef w) {
    KillControls(w);
    gWindows.erase(w);
  });
  return &made;
}

// Takes the control out of the one list that holds it. owner and the global list stay as they are,
// so EmbedControl can put the control elsewhere at once.
void Unlink(ControlRef c) {
  std::vector<ControlRef>* list = nullptr;
  if (c->super) {
    list = &c->super->subs;
  } else if (WindowControls* wc = ControlsOf(c->owner, false)) {
    list = &wc->top;
  }
  if (list) list->erase(std::remove(list->begin(), list->end(), c), list->end());
  c->super = nullptr;
}

// Shown: the control and every container visible.
bool IsShown(ControlRef c) {
  for (ControlRef p = c; p; p = p->super)
    if (!p->visible) return false;
  return true;
}

// What the theme draws a control as, by its definition number.
enum class ControlLook { kNone, kPushButton, kCheckBox, kRadioButton, kScrollBar, kPopupButton };

// kNone covers the numbers without a theme look; PaintControl paints nothing for them unless the
// control has its own drawing procedure.
ControlLook LookOfProcID(SInt16 procID) {
  switch (procID) {
    case 0:    // pushButProc
    case 368:  // the appearance push button
      return ControlLook::kPushButton;
    case 1:
    case 369: return ControlLook::kCheckBox;
    case 2:
    case 370: return ControlLook::kRadioButton;
    case 16:
    case 384:
    case 385:
    case 386: return ControlLook::kScrollBar;
    case 400:
    case 401: return ControlLook::kPopupButton;
    default:
      // The pop-up menu definitions, 1008 with their variations.
      if (procID >= 1008 && procID <= 1023) return ControlLook::kPopupButton;
      return ControlLook::kNone;
  }
}

// Highlight values of the parts the theme draws pressed.
constexpr UInt16 kHiliteButtonPart = 10;
constexpr UInt16 kHiliteCheckBoxPart = 11;

ThemeDrawState StateOf(ControlRef c) {
  if (c->hilite == kControlInactivePart) return kThemeStateInactive;
  if (c->hilite == kHiliteButtonPart || c->hilite == kHiliteCheckBoxPart) return kThemeStatePressed;
  return kThemeStateActive;
}

// The title in the label rectangle the theme gives: centred on a push or
// pop-up button, from the left beside a check box or radio button, in the
// system font at 12, grey when inactive.
void DrawControlTitle(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                      URefCon data, SInt16, Boolean) {
  const auto* c = reinterpret_cast<const OpaqueControlRef*>(data);
  if (!c || c->title[0] == 0) return;
  TextFont(systemFont);
  TextSize(12);
  TextFace(normal);
  TextMode(srcOr);
  FontInfo fi{};
  GetFontInfo(&fi);
  const SInt32 width = TextWidth(c->title + 1, 0, c->title[0]);
  const SInt32 boxWidth = bounds->right - bounds->left;
  const bool centred = kind == kThemePushButton;
  // A title wider than its box starts at the left edge instead of outside it: a width of 40 in a
  // box of 100 starts 30 in, one of 120 starts at 0. Kinds other than the push button are not
  // centred.
  const SInt32 left = bounds->left + (centred ? std::max<SInt32>(0, (boxWidth - width) / 2) : 0);
  // Centres the line's height, then goes down by the ascent: top 10, bottom 30, ascent 12 and
  // descent 3 give 10 + 2 + 12 = 24.
  const SInt32 baseline =
      bounds->top + (bounds->bottom - bounds->top - (fi.ascent + fi.descent)) / 2 + fi.ascent;
  RGBColor color{};
  GetThemeTextColor(info->state == kThemeStateInactive ? kThemeTextColorPushButtonInactive
                                                       : kThemeTextColorPushButtonActive,
                    32, true, &color);
  RGBForeColor(&color);
  MoveTo(SInt16(left), SInt16(baseline));
  DrawText(c->title + 1, 0, c->title[0]);
}

bool IsScrollBar(ControlRef c) { return LookOfProcID(c->procID) == ControlLook::kScrollBar; }

bool IsHorizontalBar(ControlRef c) {
  return c->bounds.right - c->bounds.left > c->bounds.bottom - c->bounds.top;
}

// Inactive goes before the range test, so a disabled bar is drawn disabled even when there is
// nothing to scroll.
ThemeTrackEnableState EnableStateOf(ControlRef c) {
  if (c->hilite == kControlInactivePart) return kThemeTrackInactive;
  if (c->max <= c->min) return kThemeTrackNothingToScroll;
  return kThemeTrackActive;
}

// The track of a scroll bar as the theme draws and hit-tests it: the bar
// less its arrows, with the bar's range, value and view size.
ThemeTrackDrawInfo TrackInfoOf(ControlRef c, const Rect& track, ThemeTrackPressState press) {
  const bool horizontal = IsHorizontalBar(c);
  ThemeTrackDrawInfo info{};
  info.bounds = track;
  info.kind = kThemeMediumScrollBar;
  info.min = c->min;
  info.max = c->max;
  info.value = c->value;
  info.attributes =
      ThemeTrackAttributes(kThemeTrackShowThumb | (horizontal ? kThemeTrackHorizontal : 0));
  info.enableState = EnableStateOf(c);
  info.trackInfo.scrollbar.viewsize = c->viewSize;
  info.trackInfo.scrollbar.pressState = press;
  return info;
}

void DrawScrollBarControl(ControlRef c) {
  ThemeTrackPressState press = 0;
  switch (c->hilite) {
    case kAppearancePartUpButton: press = kThemeLeftOutsideArrowPressed; break;
    case kAppearancePartDownButton: press = kThemeRightOutsideArrowPressed; break;
    case kAppearancePartPageUpArea: press = kThemeLeftTrackPressed; break;
    case kAppearancePartPageDownArea: press = kThemeRightTrackPressed; break;
    case kAppearancePartIndicator: press = kThemeThumbPressed; break;
    default: break;
  }
  // The arrows come first because their drawing fills in track, the space left for DrawThemeTrack.
  Rect track{0, 0, 0, 0};
  DrawThemeScrollBarArrows(&c->bounds, EnableStateOf(c), press, IsHorizontalBar(c), &track);
  const ThemeTrackDrawInfo info = TrackInfoOf(c, track, press);
  DrawThemeTrack(&info, nullptr, nullptr, 0);
}

// The scroll bar's part under a point of its window: an arrow, a page area
// or the thumb.
ControlPartCode ScrollBarPartAt(ControlRef c, Point pt) {
  Rect track{0, 0, 0, 0};
  ControlPartCode part = kControlNoPart;
  if (HitTestThemeScrollBarArrows(&c->bounds, EnableStateOf(c), 0, IsHorizontalBar(c), pt, &track,
                                  &part))
    return part;
  const ThemeTrackDrawInfo info = TrackInfoOf(c, track, 0);
  AppearancePartCode hit = kAppearancePartMetaNone;
  if (!HitTestThemeTrack(&info, pt, &hit)) return kControlNoPart;
  return ControlPartCode(hit);
}

// Draws the control's pixels into the current port through the theme, or
// its own drawing procedure when it has one.
void PaintControl(ControlRef c) {
  if (c->drawProc) {
    c->drawProc(c, kControlNoPart);
    return;
  }
  const ControlLook look = LookOfProcID(c->procID);
  if (look == ControlLook::kNone) return;
  if (look == ControlLook::kScrollBar) {
    DrawScrollBarControl(c);
    return;
  }
  ThemeButtonKind kind = kThemePushButton;
  ThemeButtonValue value = kThemeButtonOff;
  switch (look) {
    case ControlLook::kCheckBox: kind = kThemeCheckBox; break;
    case ControlLook::kRadioButton: kind = kThemeRadioButton; break;
    case ControlLook::kPopupButton: kind = kThemePopupButton; break;
    default: break;
  }
  // Just 2 is mixed; another nonzero value is on. Push and pop-up buttons stay kThemeButtonOff
  // whatever their value.
  if (kind == kThemeCheckBox || kind == kThemeRadioButton)
    value = c->value == 2 ? kThemeButtonMixed : (c->value != 0 ? kThemeButtonOn : kThemeButtonOff);
  const ThemeButtonDrawInfo info{StateOf(c), value, kThemeAdornmentNone};
  DrawThemeButton(&c->bounds, kind, &info, nullptr, nullptr, DrawControlTitle,
                  reinterpret_cast<URefCon>(c));
}

// The model's own drawing of a control: the standard handler of its draw
// event.
void DrawStandard(ControlRef c, platform::sim::ControlDrawWay way, CGrafPtr port);

// Offers the draw event to the control's handlers from call->next on, the
// newest first, then to the standard handler.
OSStatus OfferDraw(OpaqueEventHandlerCallRef* call, EventRef event) {
  ControlRef c = call->control;
  // A handler may dispose of the control it draws.
  while (IsValidControlHandle(c) && call->next < c->handlers.size()) {
    // next counts from the newest: with three handlers and next 0 this is index 2.
    EventHandlerRef h = c->handlers[c->handlers.size() - 1 - call->next];
    // Advanced before the call, because the handler may use CallNextEventHandler with this same
    // record. With two handlers, the newer one then reaches index 0 and after it the standard
    // drawing, instead of itself again.
    ++call->next;
    bool takes = false;
    for (const EventTypeSpec& t : h->types)
      takes = takes || (t.eventClass == kEventClassControl && t.eventKind == kEventControlDraw);
    if (!takes) continue;
    const OSStatus result = h->proc(call, event, h->userData);
    if (result != eventNotHandledErr) return result;
  }
  // A handler that disposed of the control and passed the event leaves nothing to draw.
  if (!IsValidControlHandle(c)) return eventNotHandledErr;
  DrawStandard(c, call->way, call->port);
  return noErr;
}

void RecordDraw(ControlRef c, platform::sim::ControlDrawWay way, CGrafPtr port) {
  if (c->handlers.empty()) {
    DrawStandard(c, way, port);
    return;
  }
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, 0, &event) != noErr) return;
  (void)SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof c, &c);
  OpaqueEventHandlerCallRef call{c, 0, way, port};
  // The handlers draw into the control's port, so it is made current for them and the caller's
  // port is put back after. A null port leaves the current one.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (port) SetPort(port);
  (void)OfferDraw(&call, event);
  SetPort(saved);
  ReleaseEvent(event);
}

// Logs the draw, paints, then draws the visible embedded controls, each through RecordDraw so that
// their own handlers get their turn. When the log holds 64 entries the oldest is dropped first. A
// null port still gives a log entry but paints nothing.
void DrawStandard(ControlRef c, platform::sim::ControlDrawWay way, CGrafPtr port) {
  if (c->draws.size() >= kControlDrawsKept) c->draws.erase(c->draws.begin());
  c->draws.push_back(platform::sim::ControlDraw{way, port});
  // The root is a mere container. Its procID is 0, which would otherwise paint a push button over
  // the whole window.
  if (port && !c->root) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    PaintControl(c);
    SetPort(saved);
  }
  // Just the control's own flag is tested, since the callers have checked the containers above it
  // with IsShown.
  for (ControlRef sub : c->subs)
    if (sub->visible) RecordDraw(sub, way, port);
}

void Redraw(ControlRef c) {
  if (IsShown(c))
    RecordDraw(c, platform::sim::ControlDrawWay::kDraw1Control, GetWindowPort(c->owner));
}

void Pin(ControlRef c) {
  // std::clamp needs a low bound not above the high one, so max is raised first. Range 5 to 3 with
  // value 9 becomes 5 to 5 with value 5.
  if (c->max < c->min) c->max = c->min;
  c->value = std::clamp(c->value, c->min, c->max);
}

void CopyTitle(unsigned char* dst, ConstStr255Param src) {
  dst[0] = src ? src[0] : 0;
  if (src) std::memcpy(dst + 1, src + 1, src[0]);
}

// True also when both are the same control, which is how EmbedControl refuses to embed one in
// itself.
bool Contains(ControlRef outer, ControlRef inner) {
  for (ControlRef p = inner; p; p = p->super)
    if (p == outer) return true;
  return false;
}

}  // namespace

bool IsValidControlHandle(ControlRef control) {
  return control && std::find(gControls.begin(), gControls.end(), control) != gControls.end();
}

ControlRef NewControl(WindowRef owner, const Rect* bounds, ConstStr255Param title, bool visible,
                      SInt16 value, SInt16 min, SInt16 max, SInt16 procID, SInt32 refCon) {
  if (!IsValidWindowPtr(owner)) return nullptr;
  WindowControls* wc = ControlsOf(owner, true);
  ControlRef c = new OpaqueControlRef;
  c->owner = owner;
  if (bounds) c->bounds = *bounds;
  CopyTitle(c->title, title);
  c->visible = visible;
  c->value = value;
  c->min = min;
  c->max = max;
  c->procID = procID;
  c->refCon = refCon;
  // A pop-up's min argument is its menu ID, and its real range is the menu's items. With min 128
  // and a menu of five items, popupMenuID is 128 and the range 1 to 5.
  if (procID >= kFirstPopupProcID && procID <= kLastPopupProcID) {
    c->popupMenuID = min;
    c->min = 1;
    c->max = SInt16(CountMenuItems(GetMenuHandle(min)));
  }
  Pin(c);
  gControls.push_back(c);
  // With a root, a new control is embedded in it. Nothing is drawn here; that is left to the
  // caller.
  if (wc->root) {
    c->super = wc->root;
    wc->root->subs.push_back(c);
  } else {
    wc->top.push_back(c);
  }
  return c;
}

// Embedded controls go before their container, the last one first. Each nested call takes its
// control out of subs through Unlink, which is what ends the loop.
void DisposeControl(ControlRef control) {
  if (!IsValidControlHandle(control)) return;
  while (!control->subs.empty()) DisposeControl(control->subs.back());
  Unlink(control);
  if (WindowControls* wc = ControlsOf(control->owner, false))
    if (wc->root == control) wc->root = nullptr;
  gControls.erase(std::find(gControls.begin(), gControls.end(), control));
  for (EventHandlerRef h : control->handlers) delete h;
  delete control;
}

// Empties the window but keeps its record, so controls can be made in it again. The root is in top
// as well, put there by NewControl while wc->root was still null, and its disposal clears
// wc->root.
void KillControls(WindowRef window) {
  WindowControls* wc = ControlsOf(window, false);
  if (!wc) return;
  while (!wc->top.empty()) DisposeControl(wc->top.back());
  if (wc->root) DisposeControl(wc->root);
}

OSErr CreateRootControl(WindowRef window, ControlRef* outControl) {
  if (outControl) *outControl = nullptr;
  if (!IsValidWindowPtr(window)) return paramErr;
  WindowControls* wc = ControlsOf(window, true);
  if (wc->root) return errRootAlreadyExists;
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  std::vector<ControlRef> existing;
  // Set aside before the root is made, so that NewControl's append leaves top holding the root
  // alone.
  existing.swap(wc->top);
  ControlRef root = NewControl(window, &bounds, nullptr, true, 0, 0, 0, 0, 0);
  if (!root) return memFullErr;
  root->root = true;
  wc->root = root;
  // The root is the only control embedded in nothing; what the window had
  // before goes inside it.
  for (ControlRef c : existing) {
    c->super = root;
    root->subs.push_back(c);
  }
  if (outControl) *outControl = root;
  return noErr;
}

OSErr GetRootControl(WindowRef window, ControlRef* outControl) {
  if (outControl) *outControl = nullptr;
  WindowControls* wc = IsValidWindowPtr(window) ? ControlsOf(window, false) : nullptr;
  if (!wc || !wc->root) return errNoRootControl;
  if (outControl) *outControl = wc->root;
  return noErr;
}

// The control goes to the end of the container's list and so on top of its siblings. Nothing is
// redrawn. Both controls have to be in the same window, and that window needs a root first.
OSErr EmbedControl(ControlRef control, ControlRef container) {
  if (!IsValidControlHandle(control) || !IsValidControlHandle(container)) return paramErr;
  if (control->root) return errCantEmbedRoot;
  // Embedding a control in its own descendant would close a ring, and the walks up through super
  // would not end.
  if (Contains(control, container)) return errCantEmbedIntoSelf;
  if (control->owner != container->owner) return errControlIsNotEmbedder;
  WindowControls* wc = ControlsOf(control->owner, false);
  if (!wc || !wc->root) return errNoRootControl;
  Unlink(control);
  control->super = container;
  container->subs.push_back(control);
  return noErr;
}

OSErr GetSuperControl(ControlRef control, ControlRef* outParent) {
  if (outParent) *outParent = nullptr;
  if (!IsValidControlHandle(control)) return paramErr;
  // The root itself gets this error too, as does a control in a window without a root.
  if (!control->super) return errNoRootControl;
  if (outParent) *outParent = control->super;
  return noErr;
}

OSErr CountSubControls(ControlRef control, UInt16* outCount) {
  if (outCount) *outCount = 0;
  if (!IsValidControlHandle(control)) return paramErr;
  if (outCount) *outCount = UInt16(control->subs.size());
  return noErr;
}

OSErr GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* outSubControl) {
  if (outSubControl) *outSubControl = nullptr;
  if (!IsValidControlHandle(control)) return paramErr;
  if (index < 1 || index > control->subs.size()) return paramErr;
  if (outSubControl) *outSubControl = control->subs[index - 1];
  return noErr;
}

WindowRef GetControlOwner(ControlRef control) {
  return IsValidControlHandle(control) ? control->owner : nullptr;
}

SInt16 GetControlProcID(ControlRef control) {
  return IsValidControlHandle(control) ? control->procID : 0;
}

Rect* GetControlBounds(ControlRef control, Rect* bounds) {
  if (bounds) *bounds = IsValidControlHandle(control) ? control->bounds : Rect{0, 0, 0, 0};
  return bounds;
}

void SetControlBounds(ControlRef control, const Rect* bounds) {
  if (IsValidControlHandle(control) && bounds) control->bounds = *bounds;
}

void SetControlReference(ControlRef control, SInt32 refCon) {
  if (IsValidControlHandle(control)) control->refCon = refCon;
}

SInt32 GetControlReference(ControlRef control) {
  return IsValidControlHandle(control) ? control->refCon : 0;
}

void SetControlTitle(ControlRef control, ConstStr255Param title) {
  if (!IsValidControlHandle(control)) return;
  CopyTitle(control->title, title);
  Redraw(control);
}

void GetControlTitle(ControlRef control, Str255 title) {
  if (!title) return;
  if (IsValidControlHandle(control)) {
    CopyTitle(title, control->title);
  } else {
    title[0] = 0;
  }
}

SInt16 GetControlValue(ControlRef control) {
  return IsValidControlHandle(control) ? control->value : 0;
}

void SetControlValue(ControlRef control, SInt16 value) {
  if (!IsValidControlHandle(control)) return;
  control->value = value;
  Pin(control);
  Redraw(control);
}

SInt16 GetControlMinimum(ControlRef control) {
  return IsValidControlHandle(control) ? control->min : 0;
}

void SetControlMinimum(ControlRef control, SInt16 min) {
  if (!IsValidControlHandle(control)) return;
  control->min = min;
  // The newly set end wins: minimum 10 on a range of 0 to 5 gives 10 to 10.
  if (control->max < min) control->max = min;
  Pin(control);
  Redraw(control);
}

SInt16 GetControlMaximum(ControlRef control) {
  return IsValidControlHandle(control) ? control->max : 0;
}

void SetControlMaximum(ControlRef control, SInt16 max) {
  if (!IsValidControlHandle(control)) return;
  control->max = max;
  // min is lowered here because Pin alone would raise max back up to it. Maximum -3 on a range of
  // 0 to 5 gives -3 to -3.
  if (control->min > max) control->min = max;
  Pin(control);
  Redraw(control);
}

void HiliteControl(ControlRef control, ControlPartCode hiliteState) {
  if (!IsValidControlHandle(control)) return;
  // Just the low byte counts, so a part of -1 becomes 255 and not 65535.
  const UInt16 next = UInt16(UInt8(hiliteState));
  // The tracking loops call this on every poll; an unchanged highlight must not redraw each time.
  if (control->hilite == next) return;
  control->hilite = next;
  Redraw(control);
}

UInt16 GetControlHilite(ControlRef control) {
  return IsValidControlHandle(control) ? control->hilite : 0;
}

bool IsControlActive(ControlRef control) {
  return IsValidControlHandle(control) && control->hilite != kControlInactivePart;
}

OSErr ActivateControl(ControlRef control) {
  if (!IsValidControlHandle(control)) return paramErr;
  HiliteControl(control, kControlNoPart);
  return noErr;
}

OSErr DeactivateControl(ControlRef control) {
  if (!IsValidControlHandle(control)) return paramErr;
  HiliteControl(control, kControlInactivePart);
  return noErr;
}

bool IsControlVisible(ControlRef control) {
  return IsValidControlHandle(control) && control->visible;
}

// Hiding draws nothing, so what lay under the control is for the caller to repaint. A control that
// was already visible is not drawn again.
OSErr SetControlVisibility(ControlRef control, bool visible, bool doDraw) {
  if (!IsValidControlHandle(control)) return paramErr;
  const bool was = control->visible;
  control->visible = visible;
  if (visible && !was && doDraw) Redraw(control);
  return noErr;
}

void ShowControl(ControlRef control) { SetControlVisibility(control, true, true); }

void HideControl(ControlRef control) { SetControlVisibility(control, false, false); }

void Draw1Control(ControlRef control) {
  if (IsValidControlHandle(control) && IsShown(control))
    RecordDraw(control, platform::sim::ControlDrawWay::kDraw1Control,
               GetWindowPort(control->owner));
}

// Unlike Draw1Control, draws to whatever port is current, such as an offscreen one, and logs the
// draw as kInCurrentPort.
void DrawControlInCurrentPort(ControlRef control) {
  if (!IsValidControlHandle(control) || !IsShown(control)) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  RecordDraw(control, platform::sim::ControlDrawWay::kInCurrentPort, port);
}

void DrawControls(WindowRef window) {
  WindowControls* wc = IsValidWindowPtr(window) ? ControlsOf(window, false) : nullptr;
  if (!wc) return;
  if (wc->root) Draw1Control(wc->root);
  // Walks a copy, because a handler or drawing procedure may dispose of controls; Draw1Control
  // skips those that are gone.
  for (ControlRef c : std::vector<ControlRef>(wc->top)) Draw1Control(c);
}

OSErr SetControlDrawProc(ControlRef control, ControlUserPaneDrawProcPtr proc) {
  if (!IsValidControlHandle(control)) return paramErr;
  control->drawProc = proc;
  return noErr;
}

namespace {

Point MouseInWindow(ControlRef c);

// A press that a scripted mouse path follows needs no answer: the control
// shows pressed while the mouse is over it, and the release decides.
ControlPartCode TrackAlongMousePath(ControlRef c) {
  ControlPartCode part = 1;
  switch (LookOfProcID(c->procID)) {
    case ControlLook::kPushButton: part = ControlPartCode(kHiliteButtonPart); break;
    case ControlLook::kCheckBox: part = ControlPartCode(kHiliteCheckBoxPart); break;
    case ControlLook::kRadioButton: part = 12; break;
    default: break;
  }
  bool inside = true;
  // A highlight change redraws, and that can run a handler that disposes of the control, hence the
  // check on each round.
  while (IsValidControlHandle(c) && Button()) {
    inside = TestControl(c, MouseInWindow(c)) != kControlNoPart;
    HiliteControl(c, inside ? part : ControlPartCode(kControlNoPart));
  }
  if (!IsValidControlHandle(c)) return kControlNoPart;
  // Tested once more after the release: the mouse may have moved since the last poll, and where it
  // let go decides.
  inside = TestControl(c, MouseInWindow(c)) != kControlNoPart;
  HiliteControl(c, kControlNoPart);
  return inside ? part : ControlPartCode(kControlNoPart);
}

}  // namespace

// Takes one of three ways: a pop-up opens its menu, a scripted mouse path is followed, and
// otherwise the answer to a question decides the part. The caller gets kControlNoPart when nothing
// was chosen.
ControlPartCode TrackControl(ControlRef control, Point startPt, void* actionProc) {
  (void)startPt;
  (void)actionProc;
  if (!IsValidControlHandle(control)) return kControlNoPart;
  if (control->popupMenuID != 0) {
    MenuRef menu = GetMenuHandle(control->popupMenuID);
    if (!menu) return kControlNoPart;
    Rect content{0, 0, 0, 0};
    // The control's bounds are in window coordinates; adding the content's corner turns them into
    // screen ones for the menu.
    GetWindowBounds(control->owner, kWindowContentRgn, &content);
    const SInt32 chosen =
        PopUpMenuSelect(menu, SInt16(content.top + control->bounds.top),
                        SInt16(content.left + control->bounds.left), control->value);
    // The low word is the item: 0x00800003 is item 3 of menu 128. 0 means nothing was picked, and
    // the value stays.
    const SInt16 item = SInt16(chosen & 0xFFFF);
    if (item == 0) return kControlNoPart;
    SetControlValue(control, item);
    return kControlMenuPart;
  }
  if (platform::sim::PendingMouseSteps() != 0) return TrackAlongMousePath(control);
  platform::Question q;
  q.kind = platform::QuestionKind::kTracking;
  q.source = "TrackControl";
  q.texts = {std::string(reinterpret_cast<const char*>(control->title + 1), control->title[0])};
  const platform::Answer a = platform::Ask(q);
  return a.result == noErr ? ControlPartCode(a.item) : ControlPartCode(kControlNoPart);
}

OSStatus CreateScrollBarControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 minimum,
                                SInt32 maximum, SInt32 viewSize, Boolean liveTracking,
                                ControlActionUPP action, ControlRef* outControl) {
  if (outControl == nullptr) return paramErr;
  *outControl = nullptr;
  if (!IsValidWindowPtr(window)) return paramErr;
  // Controls hold 16-bit values, so the 32-bit arguments are cut to their range: 40000 becomes
  // 32767 and does not wrap to a negative number.
  const auto pin = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
  ControlRef c = NewControl(window, bounds, nullptr, true, pin(value), pin(minimum), pin(maximum),
                            liveTracking ? kControlScrollBarLiveProc : kControlScrollBarProc, 0);
  if (c == nullptr) return memFullErr;
  c->viewSize = std::max<SInt32>(viewSize, 0);
  c->action = action;
  *outControl = c;
  return noErr;
}

void SetControlAction(ControlRef control, ControlActionUPP action) {
  if (IsValidControlHandle(control)) control->action = action;
}

ControlActionUPP GetControlAction(ControlRef control) {
  return IsValidControlHandle(control) ? control->action : nullptr;
}

SInt32 GetControlViewSize(ControlRef control) {
  return IsValidControlHandle(control) ? control->viewSize : 0;
}

void SetControlViewSize(ControlRef control, SInt32 viewSize) {
  if (!IsValidControlHandle(control)) return;
  const SInt32 next = std::max<SInt32>(viewSize, 0);
  if (control->viewSize == next) return;
  control->viewSize = next;
  Redraw(control);
}

ControlPartCode TestControl(ControlRef control, Point localPoint) {
  // The root would otherwise take clicks meant for empty window space.
  if (!IsValidControlHandle(control) || !IsShown(control) || control->root) return kControlNoPart;
  if (control->hilite == kControlInactivePart) return kControlNoPart;
  if (!PtInRect(localPoint, &control->bounds)) return kControlNoPart;
  return IsScrollBar(control) ? ScrollBarPartAt(control, localPoint) : ControlPartCode(1);
}

namespace {

// Every control of the list and what it embeds, in drawing order.
void CollectControls(const std::vector<ControlRef>& list, std::vector<ControlRef>& out) {
  for (ControlRef c : list) {
    // A container comes before its contents, so a search from the back meets the innermost control
    // first.
    out.push_back(c);
    CollectControls(c->subs, out);
  }
}

// The mouse in the coordinates of the control's window.
Point MouseInWindow(ControlRef c) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // GetMouse answers in the current port's coordinates, so the window's port has to be current for
  // the call.
  SetPortWindowPort(c->owner);
  Point mouse{0, 0};
  GetMouse(&mouse);
  SetPort(saved);
  return mouse;
}

// The thumb follows the mouse along the track from where it was pressed.
ControlPartCode TrackScrollBarThumb(ControlRef c, Point start, ControlActionUPP action) {
  Rect track{0, 0, 0, 0};
  ControlPartCode ignored = kControlNoPart;
  const bool horizontal = IsHorizontalBar(c);
  HitTestThemeScrollBarArrows(&c->bounds, EnableStateOf(c), 0, horizontal, start, &track, &ignored);
  const ThemeTrackDrawInfo info = TrackInfoOf(c, track, 0);
  Rect thumb{0, 0, 0, 0};
  GetThemeTrackThumbBounds(&info, &thumb);
  // The thumb can move by the track's length less its own: 100 less 20 leaves 80.
  const SInt32 travel = horizontal ? (track.right - track.left) - (thumb.right - thumb.left)
                                   : (track.bottom - track.top) - (thumb.bottom - thumb.top);
  // Widened first, as the full 16-bit range spans 65535.
  const SInt32 range = SInt32(c->max) - c->min;
  const SInt32 valueAtPress = c->value;
  const SInt32 pressAlong = horizontal ? start.h : start.v;
  const bool live = c->procID == kControlScrollBarLiveProc;
  SInt32 pending = c->value;
  HiliteControl(c, kControlIndicatorPart);
  while (Button()) {
    const Point mouse = MouseInWindow(c);
    const SInt32 moved = (horizontal ? mouse.h : mouse.v) - pressAlong;
    // Worked from the press and not from the last poll, so rounding does not build up. At value 10
    // in a range of 0 to 100, 20 pixels along a travel of 80 add 25 and give 35. With no travel
    // the value stays.
    const SInt32 value =
        travel > 0
            ? std::clamp<SInt32>(valueAtPress + SInt32(std::lround(double(moved) * range / travel)),
                                 c->min, c->max)
            : valueAtPress;
    // A live bar compares with its current value, another with the value it will take on release;
    // no change means no redraw and no action.
    if (value == (live ? SInt32(c->value) : pending)) continue;
    if (!live) {
      pending = value;
      continue;
    }
    SetControlValue(c, SInt16(value));
    if (action != nullptr) action(c, kControlIndicatorPart);
    // The action may have disposed of the control, and then nothing of it may be read.
    if (!IsValidControlHandle(c)) return kControlNoPart;
  }
  // A bar that is not live moves once, on release, and its action is not called for the thumb.
  if (!live) SetControlValue(c, SInt16(pending));
  HiliteControl(c, kControlNoPart);
  return kControlIndicatorPart;
}

// An arrow or a page area: the action at once, then a poll at a time while
// the mouse stays in the part.
ControlPartCode TrackScrollBarPart(ControlRef c, ControlPartCode part, ControlActionUPP action) {
  HiliteControl(c, part);
  // Before the first poll, so even a click released at once scrolls one step.
  if (action != nullptr) action(c, part);
  bool inside = true;
  while (IsValidControlHandle(c) && Button()) {
    // A page area shrinks as the thumb moves: once the thumb reaches the mouse the part differs
    // and paging pauses.
    inside = ScrollBarPartAt(c, MouseInWindow(c)) == part;
    HiliteControl(c, inside ? part : ControlPartCode(kControlNoPart));
    if (inside && action != nullptr) action(c, part);
  }
  if (!IsValidControlHandle(c)) return kControlNoPart;
  HiliteControl(c, kControlNoPart);
  return inside ? part : ControlPartCode(kControlNoPart);
}

}  // namespace

ControlPartCode FindControl(Point localPoint, WindowRef window, ControlRef* outControl) {
  if (outControl) *outControl = nullptr;
  WindowControls* wc = IsValidWindowPtr(window) ? ControlsOf(window, false) : nullptr;
  if (!wc) return kControlNoPart;
  std::vector<ControlRef> all;
  if (wc->root) CollectControls({wc->root}, all);
  CollectControls(wc->top, all);
  // The last drawn lies on top.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    // Hidden and inactive controls answer kControlNoPart, so the search goes on to what lies
    // beneath them.
    const ControlPartCode part = TestControl(*it, localPoint);
    if (part == kControlNoPart) continue;
    if (outControl) *outControl = *it;
    return part;
  }
  return kControlNoPart;
}

ControlPartCode HandleControlClick(ControlRef control, Point localPoint, UInt16,
                                   ControlActionUPP action) {
  if (!IsValidControlHandle(control)) return kControlNoPart;
  if (!IsScrollBar(control)) return TrackControl(control, localPoint, nullptr);
  // ControlOwnAction() is a marker for the action set with SetControlAction. That one may be null,
  // and then tracking runs without calling an action.
  if (action == ControlOwnAction()) action = control->action;
  const ControlPartCode part = TestControl(control, localPoint);
  if (part == kControlNoPart) return kControlNoPart;
  if (part == kControlIndicatorPart) return TrackScrollBarThumb(control, localPoint, action);
  return TrackScrollBarPart(control, part, action);
}

SInt16 GetControlPopupMenuID(ControlRef control) {
  return IsValidControlHandle(control) ? control->popupMenuID : SInt16(0);
}

OSStatus InstallControlEventHandler(ControlRef control, EventHandlerUPP handler, UInt32 numTypes,
                                    const EventTypeSpec* list, void* userData,
                                    EventHandlerRef* outRef) {
  if (!IsValidControlHandle(control) || !handler || (numTypes && !list)) return paramErr;
  auto* h = new OpaqueEventHandlerRef;
  h->control = control;
  h->proc = handler;
  h->types.assign(list, list + numTypes);
  h->userData = userData;
  control->handlers.push_back(h);
  if (outRef) *outRef = h;
  return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent) {
  // CallHandlerFor gives window handlers a null call reference, so a call from one ends here.
  if (inCallRef == nullptr || !IsValidControlHandle(inCallRef->control) ||
      GetEventClass(inEvent) != kEventClassControl || GetEventKind(inEvent) != kEventControlDraw)
    return eventNotHandledErr;
  return OfferDraw(inCallRef, inEvent);
}

namespace {
OpaqueControlRef::Property* FindProperty(ControlRef control, OSType creator, OSType tag) {
  for (auto& p : control->properties)
    if (p.creator == creator && p.tag == tag) return &p;
  return nullptr;
}
}  // namespace

OSStatus SetControlProperty(ControlRef control, OSType creator, OSType tag, UInt32 size,
                            const void* data) {
  if (!IsValidControlHandle(control)) return errUnknownControl;
  if (size != 0 && data == nullptr) return paramErr;
  OpaqueControlRef::Property* p = FindProperty(control, creator, tag);
  if (p == nullptr)
    p = &control->properties.emplace_back(OpaqueControlRef::Property{creator, tag, {}});
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The bytes are copied, so the caller may free data. Size 0 keeps an empty property, which still
  // counts as found.
  p->data.assign(bytes, bytes + size);
  return noErr;
}

OSStatus GetControlProperty(ControlRef control, OSType creator, OSType tag, UInt32 bufferSize,
                            UInt32* actualSize, void* buffer) {
  if (!IsValidControlHandle(control)) return errUnknownControl;
  const OpaqueControlRef::Property* p = FindProperty(control, creator, tag);
  if (p == nullptr) return controlPropertyNotFoundErr;
  const auto size = UInt32(p->data.size());
  // Set before the size check, so a caller with too small a buffer learns what it needs: a 12-byte
  // property read into 8 gives errDataSizeMismatch and 12.
  if (actualSize) *actualSize = size;
  if (bufferSize < size) return errDataSizeMismatch;
  if (size != 0) {
    if (buffer == nullptr) return paramErr;
    std::memcpy(buffer, p->data.data(), size);
  }
  return noErr;
}

OSStatus GetControlPropertySize(ControlRef control, OSType creator, OSType tag, UInt32* size) {
  if (!IsValidControlHandle(control)) return errUnknownControl;
  const OpaqueControlRef::Property* p = FindProperty(control, creator, tag);
  if (p == nullptr) return controlPropertyNotFoundErr;
  if (size) *size = UInt32(p->data.size());
  return noErr;
}

OSStatus RemoveControlProperty(ControlRef control, OSType creator, OSType tag) {
  if (!IsValidControlHandle(control)) return errUnknownControl;
  auto& props = control->properties;
  for (auto it = props.begin(); it != props.end(); ++it)
    if (it->creator == creator && it->tag == tag) {
      props.erase(it);
      return noErr;
    }
  return controlPropertyNotFoundErr;
}

EventTargetRef GetWindowEventTarget(WindowRef window) {
  // The target is the window pointer itself under another type; InstallEventHandler and
  // SendEventToEventTarget cast it back.
  return IsValidWindowPtr(window) ? reinterpret_cast<EventTargetRef>(window) : nullptr;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
  auto window = reinterpret_cast<WindowRef>(target);
  if (!IsValidWindowPtr(window) || !handler || (numTypes && !list)) return paramErr;
  auto [it, made] = gWindowHandlers.try_emplace(window);
  // The entry stays when its last handler is removed, so the closing handler is registered once
  // per window.
  if (made)
    InstallWindowClosedHandler(window, [](WindowRef w) {
      auto gone = gWindowHandlers.find(w);
      if (gone == gWindowHandlers.end()) return;
      for (EventHandlerRef h : gone->second) delete h;
      gWindowHandlers.erase(gone);
    });
  auto* h = new OpaqueEventHandlerRef;
  h->window = window;
  h->proc = handler;
  h->types.assign(list, list + numTypes);
  h->userData = userData;
  it->second.push_back(h);
  if (outRef) *outRef = h;
  // Keys and wheel turns reach windows once these are set; later installs set them to the same
  // functions.
  platform::EventDispatchHooks().windowKeys = OfferKeyToFrontWindow;
  platform::EventDispatchHooks().windowWheel = OfferWheelToWindowUnderMouse;
  return noErr;
}

namespace platform::ui_internal {

const std::vector<EventHandlerRef>* WindowHandlers(WindowRef window) {
  // A window whose handlers were all removed gives an empty list rather than null.
  auto it = gWindowHandlers.find(window);
  return it == gWindowHandlers.end() ? nullptr : &it->second;
}

OSStatus CallHandlerFor(EventHandlerRef handler, EventRef event, bool* takes) {
  *takes = false;
  for (const EventTypeSpec& t : handler->types)
    if (t.eventClass == GetEventClass(event) && t.eventKind == GetEventKind(event)) *takes = true;
  // A handler that does not take the event is not called; takes lets the caller tell that from a
  // handler that passed.
  return *takes ? handler->proc(nullptr, event, handler->userData) : eventNotHandledErr;
}

}  // namespace platform::ui_internal

// Searches the window lists, then the control lists, by address, and deletes on the first match.
// An address found in none gives paramErr and is not read.
OSStatus RemoveEventHandler(EventHandlerRef handler) {
  if (!handler) return paramErr;
  for (auto& [window, handlers] : gWindowHandlers) {
    auto it = std::find(handlers.begin(), handlers.end(), handler);
    if (it == handlers.end()) continue;
    handlers.erase(it);
    delete handler;
    return noErr;
  }
  for (ControlRef c : gControls) {
    auto it = std::find(c->handlers.begin(), c->handlers.end(), handler);
    if (it == c->handlers.end()) continue;
    c->handlers.erase(it);
    delete handler;
    return noErr;
  }
  return paramErr;
}

namespace platform::sim {

UInt32 WindowEventHandlerCount(WindowRef window) {
  auto it = gWindowHandlers.find(window);
  return it == gWindowHandlers.end() ? 0 : UInt32(it->second.size());
}

std::vector<ControlDraw> ControlDrawLog(ControlRef control) {
  return IsValidControlHandle(control) ? control->draws : std::vector<ControlDraw>{};
}

void ClearControlDrawLog(ControlRef control) {
  if (IsValidControlHandle(control)) control->draws.clear();
}

}  // namespace platform::sim
