// The part of the Carbon event model the program uses: handlers installed
// on a control for event kinds of a class, called by the Control Manager
// model when it sends that event (only the control's draw event, ('cntl',
// 4)); handlers on a window's event target for the keyboard and text input
// events the platform makes from each key, and for the wheel turns posted
// over the window; events with typed parameters.
#pragma once

#include "platform/EventRefs.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

struct OpaqueEventHandlerCallRef;
using EventHandlerCallRef = OpaqueEventHandlerCallRef*;
struct OpaqueEventHandlerRef;
using EventHandlerRef = OpaqueEventHandlerRef*;
using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef, EventRef, void*);
using EventHandlerUPP = EventHandlerProcPtr;

struct EventTypeSpec {
  UInt32 eventClass;
  UInt32 eventKind;
};

inline constexpr UInt32 kEventClassControl = 0x636E746C;  // 'cntl'
inline constexpr UInt32 kEventControlDraw = 4;
// A handler that does not handle the event answers eventNotHandledErr
// (MacTypes.h); the default behaviour follows.

// From inside a handler: offers the event to the handlers after this one
// and then to the standard handler (for a control's draw event, the Control
// Manager model's own drawing of the control). eventNotHandledErr when none
// takes it, or for a call that has no handlers after it.
OSStatus CallNextEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent);

// Removes an installed handler; paramErr when it is not installed.
OSStatus RemoveEventHandler(EventHandlerRef handler);

// Handlers on a window's event target, for the keyboard and text input
// classes that text objects take. They go with the window.
struct OpaqueWindowPtr;
struct OpaqueEventTargetRef;
using EventTargetRef = OpaqueEventTargetRef*;
// Null for no window.
EventTargetRef GetWindowEventTarget(OpaqueWindowPtr* window);
// paramErr for no target or no handler.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);

namespace platform::sim {
// Handlers installed on the window's event target now.
UInt32 WindowEventHandlerCount(OpaqueWindowPtr* window);
}  // namespace platform::sim

// Offers the event to the target's handlers for its class and kind, the
// newest first; a handler answering eventNotHandledErr passes it on. When
// every one passes, a window's text object with the focus
// (platform/draw/TextObjects.h) takes keyboard and text input events: the
// engine's own handling, always the last. Answers the handler's result, or
// eventNotHandledErr when nothing took the event.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

// How each key the platform receives reaches the front window. A key-down,
// auto-key or key-up is offered as the raw key event ('keyb', 1 to 3, with
// 'kchr', 'kcod', 'kmod' and 'kuni') to the window's handlers alone, then
// (key-down and auto-key) as the Unicode-for-key event ('text', 2) carrying
// that keyboard event in 'tske' and the character in 'tstx', sent as
// SendEventToEventTarget does. A key taken there goes no further; others
// become classic events. With the Option key, a key-down whose character is
// one of 0xAB (acute), 0xAC (diaeresis), '^', '`' and '~' is a dead key: it
// is offered as a raw key event only and the next key-down's Unicode event
// carries the composed character (its raw key event is not sent).
// platform/Events.cpp calls it through EventHooks::windowKeys, which the
// first handler installed on a window sets.
bool OfferKeyToFrontWindow(const EventRecord& key);

// How a wheel turn that platform::sim posted reaches a window: offered as
// ('mous', 10) with 'mwdl', 'mloc' and 'mwax' to the handlers of the window
// under the turn's point alone, newest first (no engine handling). True when
// one took it; otherwise it becomes a classic event. platform/Events.cpp
// calls it through EventHooks::windowWheel, set beside windowKeys.
bool OfferWheelToWindowUnderMouse(const EventRecord& wheel, UInt16 axis);

namespace platform::sim {
// An input method's update of the front window's active input area
// ('text', 1 with 'tstx' and 'tsfx'), sent at once; fixedLength -1 or the
// whole count confirms the text. Answers what SendEventToEventTarget did.
OSStatus PostInputMethodUpdate(const UniChar* text, UInt32 count, SInt32 fixedLength);
// Forgets a pending dead key.
void ResetKeyComposition();
}  // namespace platform::sim
