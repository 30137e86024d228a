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
