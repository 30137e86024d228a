// What an event reference is, shared by the Control Manager model and the
// event model of CarbonEvents.cpp.
#pragma once

#include <vector>

#include "platform/Events.h"
#include "platform/ui/CarbonEvents.h"

namespace platform::ui_internal {
// The handlers installed on a window's event target, oldest first; null
// when it has none.
const std::vector<EventHandlerRef>* WindowHandlers(WindowRef window);
// A handler's procedure, user data and whether it takes the class and kind.
OSStatus CallHandlerFor(EventHandlerRef handler, EventRef event, bool* takes);
}  // namespace platform::ui_internal
