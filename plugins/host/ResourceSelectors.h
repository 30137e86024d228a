// The host selectors over the structure's resource-like storage files
// (310-314, 317-326, 342, 392, 417, 439), the preferences file's
// open and close (334), and the design-resource entries the
// framework's VDesignResFile calls directly. Each works on the file the
// caller names, leaves the storage manager's error in `error` and makes the
// caller's current file current again, also after an error.
//
// Outside callers name the file in tableNumber, the type in longs[0], the id
// in longs[1] and a count or index in longs[2]; the program's own callers
// (internal calls and the design entries) use resFile, resType, resId and
// resCount. The design entries also reach the hidden design resources.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

// Hands each selector to `add` (selector, service).
void RegisterResourceSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

// The table HostHooks().designResources points at.
const DesignResourceEntries& ResourceDesignEntries();

}  // namespace plugins
