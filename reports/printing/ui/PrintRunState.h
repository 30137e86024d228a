// The few words of the current process's print run that every step of form
// printing reads: whether the run is cancelled (the process's
// cancelRequested, which every loop tests before its next step), the
// running position S on the page (the job's progressState, in points from
// the printable page's top) and the printable page itself.
#pragma once

#include <algorithm>

#include "platform/MacTypes.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace reports {

// True when the run is to stop (also outside any process).
inline bool PrintRunCancelled() {
  shell::taskuser* process = shell::CurrentProcessRecord();
  return process == nullptr || process->cancelRequested != 0;
}

inline void CancelPrintRun() {
  if (shell::taskuser* process = shell::CurrentProcessRecord()) process->cancelRequested = 1;
}

// The running position S.
inline SInt16& PrintRunPosition() { return PrintJob().progressState; }

// The job's printable page rectangle (page coordinates, margins applied).
inline Rect PrintRunPage() {
  Rect page = {0, 0, 0, 0};
  GetPrintablePageRect(&page, JobPrintRecord());
  return page;
}

// Positions and heights are 16-bit on the page: sums are made in 32 bits
// and pinned.
inline SInt16 PinToShort(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

}  // namespace reports
