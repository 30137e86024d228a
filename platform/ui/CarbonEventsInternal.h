// What an event reference is, shared by the Control Manager model and the
// event model of CarbonEvents.cpp.
#pragma once

#include <map>
#include <vector>

#include "platform/Events.h"
#include "platform/ui/CarbonEvents.h"

struct OpaqueEventRef {
  UInt32 eventClass = 0;
  UInt32 eventKind = 0;
  SInt32 refCount = 1;
  EventTime when = 0;
  bool hasRecord = false;
  EventRecord record{};
  struct Parameter {
    EventParamType type = 0;
    std::vector<UInt8> bytes;
    EventRef event = nullptr;  // an 'evrf' parameter's event, retained
  };
  std::map<EventParamName, Parameter> parameters;
};

namespace platform::ui_internal {
// The handlers installed on a window's event target, oldest first; null
// when it has none.
const std::vector<EventHandlerRef>* WindowHandlers(WindowRef window);
// A handler's procedure, user data and whether it takes the class and kind.
OSStatus CallHandlerFor(EventHandlerRef handler, EventRef event, bool* takes);
}  // namespace platform::ui_internal
