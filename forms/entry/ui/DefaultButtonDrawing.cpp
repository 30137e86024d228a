/*
 * Draws a push button over pixels taken from an offscreen world instead of over the window's own
 * background. SetDefaultButtonBackground keeps a copy of the record as a control property, and
 * InstallDefaultButtonDrawing puts the handler on the control; the handler reads the property anew
 * at each draw event, so the two calls may come in either order. With a usable world it narrows
 * the clip, copies the background and lets the next handler draw with rectangle fills disabled,
 * then puts back the port's procedures, clip and origin. Otherwise it answers eventNotHandledErr
 * and the button draws as usual.
 */
#include "forms/entry/ui/DefaultButtonDrawing.h"

#include "platform/TransferModes.h"
#include "platform/draw/Regions.h"
#include "platform/draw/Theme.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Windows.h"

namespace forms {

namespace {

// The current clip less the bounds of each visible control the record
// names; null when it names none (the clip stays).
RgnHandle ClipWithoutKeptOutControls(const DefaultButtonBackground& record) {
  if (record.keepOut[0] == nullptr && record.keepOut[1] == nullptr) return nullptr;
  RgnHandle clip = NewRgn();
  if (clip == nullptr) return nullptr;
  GetClip(clip);
  for (ControlRef control : record.keepOut) {
    // A hidden or invalid control cuts no hole, so the result can equal the current clip even
    // though the record names controls.
    if (!IsValidControlHandle(control) || !IsControlVisible(control)) continue;
    Rect bounds;
    GetControlBounds(control, &bounds);
    RgnHandle hole = NewRgn();
    if (hole == nullptr) continue;
    RectRgn(hole, &bounds);
    DiffRgn(clip, hole, clip);
    DisposeRgn(hole);
  }
  return clip;
}

}  // namespace

void IgnoreRectDrawing(GrafVerb, const Rect*) {}

OSStatus DrawButtonOverFormBackground(EventHandlerCallRef call, EventRef event, void*) {
  if (GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlDraw)
    return eventNotHandledErr;
  ControlRef button = nullptr;
  if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof button,
                        nullptr, &button) != noErr ||
      !IsValidControlHandle(button))
    return eventNotHandledErr;
  WindowRef owner = GetControlOwner(button);
  if (owner == nullptr) return eventNotHandledErr;

  GrafPtr port = nullptr;
  GetPort(&port);
  if (port == nullptr) return eventNotHandledErr;
  Rect portBounds;
  GetPortBounds(port, &portBounds);
  UInt32 size = 0;
  // The size must match exactly before the bytes are read into the struct; a property of another
  // length counts as no record.
  if (GetControlPropertySize(button, kDefaultButtonPropertyCreator, kDefaultButtonBackgroundTag,
                             &size) != noErr ||
      size != sizeof(DefaultButtonBackground))
    return eventNotHandledErr;
  DefaultButtonBackground record;
  if (GetControlProperty(button, kDefaultButtonPropertyCreator, kDefaultButtonBackgroundTag,
                         sizeof record, nullptr, &record) != noErr)
    return eventNotHandledErr;

  // The record's origin applies to the owner window's port alone; any other port keeps its own.
  // The exits below put back the origin read into portBounds.
  const bool windowPort = GetWindowPort(owner) == port;
  if (windowPort) SetOrigin(record.originH, record.originV);
  if (record.world == nullptr || record.world == port || !IsValidPort(record.world)) {
    SetOrigin(portBounds.left, portBounds.top);
    return eventNotHandledErr;
  }

  RgnHandle savedClip = nullptr;
  RgnHandle keptOut = ClipWithoutKeptOutControls(record);
  if (keptOut != nullptr) {
    savedClip = NewRgn();
    if (savedClip != nullptr) GetClip(savedClip);
    SetClip(keptOut);
  }

  // The theme measures with the standard bottlenecks, whatever the port
  // had installed.
  CQDProcs* savedProcs = GetPortGrafProcs(port);
  SetPortGrafProcs(port, nullptr);
  Rect controlBounds;
  GetControlBounds(button, &controlBounds);
  const ThemeButtonDrawInfo info{kThemeStateActive, kThemeButtonOff, kThemeAdornmentDefault};
  Rect background = controlBounds;
  (void)GetThemeButtonBackgroundBounds(&controlBounds, kThemePushButton, &info, &background);

  (void)NormalizeThemeDrawingState();
  // Source and destination are the same rectangle, so the world must use the coordinates the port
  // has after SetOrigin.
  CopyBits(GetPortBitMapForCopyBits(record.world), GetPortBitMapForCopyBits(port), &background,
           &background, srcCopy, nullptr);

  // The button's own face and ring draw over the copy; rectangle fills
  // (its erase) would paint the window's background over it again.
  CQDProcs ignoringRects;
  SetStdCProcs(&ignoringRects);
  ignoringRects.rectProc = IgnoreRectDrawing;
  SetPortGrafProcs(port, &ignoringRects);
  // The narrowed clip still holds here, so the button's own drawing spares the kept-out controls
  // too. The result is passed on because the drawing has already happened inside this call.
  const OSStatus result = CallNextEventHandler(call, event);
  // The port holds only a pointer to ignoringRects, a local, so it must be replaced before the
  // function returns.
  SetPortGrafProcs(port, savedProcs);

  if (savedClip != nullptr) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
  if (keptOut != nullptr) DisposeRgn(keptOut);
  SetOrigin(portBounds.left, portBounds.top);
  return result;
}

OSStatus InstallDefaultButtonDrawing(ControlRef button) {
  const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
  return InstallControlEventHandler(button, DrawButtonOverFormBackground, 1, &draw, nullptr,
                                    nullptr);
}

OSStatus SetDefaultButtonBackground(ControlRef button, const DefaultButtonBackground* record) {
  if (record == nullptr) {
    // Removing a record that was never set counts as success, so callers can clear without asking
    // first.
    const OSStatus err =
        RemoveControlProperty(button, kDefaultButtonPropertyCreator, kDefaultButtonBackgroundTag);
    return err == controlPropertyNotFoundErr ? noErr : err;
  }
  return SetControlProperty(button, kDefaultButtonPropertyCreator, kDefaultButtonBackgroundTag,
                            sizeof *record, record);
}

}  // namespace forms
