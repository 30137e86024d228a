// The part of the Carbon event model the program uses: handlers installed
// on a control for event kinds of a class, called by the Control Manager
// model when it sends that event. An event is a class and a kind; the
// model sends only the control's draw event ('cntl', 4).
#pragma once

#include "platform/MacTypes.h"

struct OpaqueEventRef;
using EventRef = OpaqueEventRef*;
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

UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
// Removes an installed handler; paramErr when it is not installed.
OSStatus RemoveEventHandler(EventHandlerRef handler);

// Handlers on a window's event target, for the keyboard and text input
// classes that text objects take. They go with the window.
struct OpaqueWindowPtr;
struct OpaqueEventTargetRef;
using EventTargetRef = OpaqueEventTargetRef*;
inline constexpr UInt32 kEventClassKeyboard = 0x6B657962;   // 'keyb'
inline constexpr UInt32 kEventClassTextInput = 0x74657874;  // 'text'
inline constexpr UInt32 kEventRawKeyDown = 1;
inline constexpr UInt32 kEventRawKeyRepeat = 2;
inline constexpr UInt32 kEventRawKeyUp = 3;
inline constexpr UInt32 kEventTextInputUpdateActiveInputArea = 1;
inline constexpr UInt32 kEventTextInputUnicodeForKeyEvent = 2;
// Null for no window.
EventTargetRef GetWindowEventTarget(OpaqueWindowPtr* window);
// paramErr for no target or no handler.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);

namespace platform::sim {
// Handlers installed on the window's event target now.
UInt32 WindowEventHandlerCount(OpaqueWindowPtr* window);
}  // namespace platform::sim
