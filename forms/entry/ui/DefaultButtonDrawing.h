// How the native default button of a form page draws: over the form's own
// background (a picture or a colour drawn into an offscreen world) rather
// than over the window's, so that the button's rounded corners and default
// ring sit on what the form shows. The form window keeps the record below
// on the button while it has such a world; without it the button draws as
// any push button does.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/CarbonEvents.h"
#include "platform/ui/Controls.h"

namespace forms {

// The button's control property holding the record.
inline constexpr OSType kDefaultButtonPropertyCreator = 0x51375636;  // 'Q7V6'
inline constexpr OSType kDefaultButtonBackgroundTag = 0x53524543;    // 'SREC'

// What the draw handler reads. The bytes are copied onto the control; the
// world stays the form's, which replaces or removes the record before it
// disposes the world.
struct DefaultButtonBackground {
  GWorldPtr world = nullptr;                   // the form's drawn background
  ControlRef keepOut[2] = {nullptr, nullptr};  // controls the copy leaves alone
  SInt16 originV = 0;                          // the window port's origin while drawing
  SInt16 originH = 0;
};

// The handler of the button's draw event ('cntl', 4). With the record and
// a world that is not the port drawn into: copies the button's background
// rectangle from the world, then has the standard handler draw the button
// with rectangle fills ignored, and answers its result. Otherwise (another
// event, no control or no owner window, no record, no world)
// eventNotHandledErr, so the standard handler draws alone.
OSStatus DrawButtonOverFormBackground(EventHandlerCallRef call, EventRef event, void* userData);

// A rectangle bottleneck that draws nothing.
void IgnoreRectDrawing(GrafVerb verb, const Rect* r);

// Installs DrawButtonOverFormBackground on the button for its draw event.
OSStatus InstallDefaultButtonDrawing(ControlRef button);

// Keeps (a copy of) the record on the button; null removes it.
OSStatus SetDefaultButtonBackground(ControlRef button, const DefaultButtonBackground* record);

}  // namespace forms
