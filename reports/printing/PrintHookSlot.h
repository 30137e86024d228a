// The print hook a plug-in installs through host selector 168 with kind 2:
// the procedure and the plug-in's resource file, kept in the job's state
// (PrintJob().hookProc, hookResFile). While a progress display is open the
// hook cannot be installed or replaced, so a display never loses the hook
// it opened with.
#pragma once

#include "platform/MacTypes.h"
#include "reports/printing/PrintJob.h"

namespace reports {

// Installs (or with null removes) the print hook: 0, or -3 while a
// progress display is open (progressOpenCount not 0).
[[nodiscard]] SInt16 InstallPrintHook(PrintHookProc procedure, SInt16 resFile);

}  // namespace reports
