/*
 * Records the plug-in's print hook in the shared job state.
 */
#include "reports/printing/PrintHookSlot.h"

namespace reports {

SInt16 InstallPrintHook(PrintHookProc procedure, SInt16 resFile) {
  PrintJobState& job = PrintJob();
  if (job.progressOpenCount != 0) return -3;
  job.hookProc = procedure;
  // Removing the hook ignores resFile and stores 0, so no stale file number remains.
  job.hookResFile = procedure != nullptr ? resFile : 0;
  return 0;
}

}  // namespace reports
