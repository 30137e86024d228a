// Host selectors that read words of the running process and of the call:
//
//   23   value1 := the id of the plug-in being called (its names list id
//        for a command, its plug-in id for a message); 0 outside a call.
//   403  text := the name of the running process's user (empty for nobody).
//   561  handleOrPtr := the running process's event queue, nil outside a
//        process.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

namespace plugins {

// Hands each selector above to `add` (selector, service).
void RegisterProcessWords(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins
