// The host entry point: the one function through which the framework (and,
// later, plug-ins) call the application, with a selector and a parameter
// block. This is the server's own table of what it serves so far: the
// process calls. Other selectors answer "unknown selector" (-1) until the
// subsystem that serves them registers itself here.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace app {

// The callback handed to InitFramework. Negated selectors are internal calls.
void HostEntryPoint(SInt32 selector, HostParamBlock* block);

// Lets a subsystem serve a selector (positive number); an empty function
// removes it.
void SetHostSelector(SInt32 selector, std::function<void(HostParamBlock*)> serve);

}  // namespace app
