// The print selectors while this server has no printing: a plug-in or the
// chart module that asks for the print set-up is told that printing is not
// set up, the way a process without a print record is told.
//
//   130  the printing objects: handleOrPtr and value1 to value4 cleared.
//   581  the flattened print settings: handleOrPtr and value1 to value4
//        cleared, error 0 (printing not set up).
//   582  set the print settings: value2 to value4 cleared, error 0.
//   583  choose the next job's destination: nothing is done (no file is
//        made).
//   584  convert flattened settings from the other byte order: value2 to
//        value4 cleared, error 0; -1 without a handle.
//   563  the current printer's identifier: text empty, OK 0.
//   564  choose the current printer: error 1 (not done), OK 0.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

namespace plugins {

// Hands each selector above to `add` (selector, service).
void RegisterPrintSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

}  // namespace plugins
