// CPU-time accounting of the main loop, shown by the runtime explorer as
// "Time in: <code name>" with milliseconds and calls per second. Time is
// attributed to one code at a time: the scheduler itself, processes, the
// system's event wait, the network poll, direct window updates and the tool
// bar. Counts and totals are published every three seconds. Nothing is
// recorded unless the accounting mark is set.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

enum : SInt16 {
  kSchedulerCodeScheduler = 0,
  kSchedulerCodeProcess = 1,
  kSchedulerCodeSystem = 2,
  kSchedulerCodeNetwork = 3,
  kSchedulerCodeDirectUpdate = 4,
  kSchedulerCodeToolBar = 5,
  kSchedulerCodeCount = 6,
};

// The codes' display names ("sch_Sheduler" ... "sch_ToolBar", as the
// runtime explorer has always shown them).
const char* SchedulerCodeName(SInt16 code);

// The program's one statistics switch, off at start: the scheduler's time
// accounting, the request dispatcher's periods and the network calls'
// timing all read it, so the runtime explorer and the watch lists turn
// every figure on and off together. Turning it on starts a fresh window
// here; the other collectors start their periods when they see a new
// generation.
bool TimingStatsEnabled();
void SetTimingStatsEnabled(bool on);
// Moves each time the switch goes from off to on.
UInt32 TimingStatsGeneration();

// The older names of the same switch.
void SetSchedulerAccounting(bool on);
bool SchedulerAccountingOn();

// The time since the latest end counts to code 0; then `code` becomes
// current. Every 3,000,000 µs the counts and totals are published and reset.
void AccountSchedulerTime(SInt16 code);
// Closes the current interval (count + 1, elapsed added); returns its code.
SInt16 EndSchedulerTime();
SInt16 GetSchedulerTimeCode();

// The latest published window: intervals and microseconds per code.
SInt32 PublishedSchedulerCount(SInt16 code);
SInt32 PublishedSchedulerMicros(SInt16 code);
// The runtime explorer's line for a code, e.g. "Time in: sch_Process 12 ms/s 40 calls/s".
void FormatSchedulerLine(SInt16 code, char* out, size_t size);

// Clears everything; the window starts now.
void ResetSchedulerAccounting();

}  // namespace shell
