// The host's variable, method and aggregate services: process and
// interprocess variables by name (19, 20, 125, 126), a variable made when
// missing (514), the running process's character maps (24, 25), a project
// method called with parameters (118), method names and code ids (508,
// 509), the aggregate commands over a field (510), and the value a language
// pointer names (585, 586).
//
// Values cross as value images (ValueImage.h) at `handleOrPtr`; the
// framework's own callers, which leave `handleOrPtr` empty, use the block's
// variable record instead.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

void RegisterVariableSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins
