/*
 * Splits the main loop's time into intervals and sums a count and microseconds per code in one
 * shared record. Opening an interval charges the gap since the last close to code 0; closing it
 * charges the elapsed time to its own code. Readers get the last published window, not the running
 * sums.
 */
#include "shell/SchedulerAccounting.h"

#include <cstdio>

#include "platform/Clock.h"

namespace shell {
namespace {

constexpr UInt64 kWindowMicros = 3000000;

struct Accounting {
  bool on = false;
  SInt16 current = 0;
  UInt64 enterTime = 0;
  UInt64 endTime = 0;
  UInt64 windowStart = 0;
  SInt32 counts[kSchedulerCodeCount] = {};
  SInt32 totals[kSchedulerCodeCount] = {};
  SInt32 publishedCounts[kSchedulerCodeCount] = {};
  SInt32 publishedTotals[kSchedulerCodeCount] = {};
};
Accounting gAcc;
// Kept outside the accounting record, which a reset clears.
UInt32 gGeneration = 0;

const char* const kNames[kSchedulerCodeCount] = {"sch_Sheduler", "sch_Process",      "sch_System",
                                                 "sch_Network",  "sch_DirectUpdate", "sch_ToolBar"};

bool ValidCode(SInt16 code) { return code >= 0 && code < kSchedulerCodeCount; }

}  // namespace

const char* SchedulerCodeName(SInt16 code) { return ValidCode(code) ? kNames[code] : ""; }

bool TimingStatsEnabled() { return gAcc.on; }

void SetTimingStatsEnabled(bool on) {
  // Only the step from off to on resets, so switching on twice keeps the running window and the
  // generation.
  if (on && !gAcc.on) {
    ResetSchedulerAccounting();
    ++gGeneration;
  }
  gAcc.on = on;
}

UInt32 TimingStatsGeneration() { return gGeneration; }

void SetSchedulerAccounting(bool on) { SetTimingStatsEnabled(on); }
bool SchedulerAccountingOn() { return TimingStatsEnabled(); }

void AccountSchedulerTime(SInt16 code) {
  if (!gAcc.on || !ValidCode(code)) return;
  const UInt64 now = UpTime();
  gAcc.counts[0] += 1;
  gAcc.totals[0] += SInt32(now - gAcc.endTime);
  gAcc.current = code;
  gAcc.enterTime = now;
  // The check runs before the interval just opened is closed, so that interval's time lands in the
  // next window.
  if (now - gAcc.windowStart > kWindowMicros) {
    for (int i = 0; i < kSchedulerCodeCount; ++i) {
      gAcc.publishedCounts[i] = gAcc.counts[i];
      gAcc.publishedTotals[i] = gAcc.totals[i];
      gAcc.counts[i] = 0;
      gAcc.totals[i] = 0;
    }
    gAcc.windowStart = now;
  }
}

SInt16 EndSchedulerTime() {
  const SInt16 code = gAcc.current;
  if (!gAcc.on) return code;
  const UInt64 now = UpTime();
  gAcc.endTime = now;
  // The index is in range because current is either 0 or a code that passed ValidCode.
  gAcc.counts[code] += 1;
  gAcc.totals[code] += SInt32(now - gAcc.enterTime);
  gAcc.current = 0;
  return code;
}

SInt16 GetSchedulerTimeCode() { return gAcc.current; }

SInt32 PublishedSchedulerCount(SInt16 code) {
  return ValidCode(code) ? gAcc.publishedCounts[code] : 0;
}
SInt32 PublishedSchedulerMicros(SInt16 code) {
  return ValidCode(code) ? gAcc.publishedTotals[code] : 0;
}

void FormatSchedulerLine(SInt16 code, char* out, size_t size) {
  // The divisors take the window as three seconds: 36000 µs gives 12 ms/s and 120 calls give 40
  // calls/s.
  std::snprintf(out, size, "Time in: %s %d ms/s %d calls/s", SchedulerCodeName(code),
                int(PublishedSchedulerMicros(code) / 3000), int(PublishedSchedulerCount(code) / 3));
}

void ResetSchedulerAccounting() {
  // The switch outlives the reset, while published figures are cleared too.
  const bool on = gAcc.on;
  gAcc = Accounting{};
  gAcc.on = on;
  // Left at 0, these would put the whole UpTime reading into the first gap.
  gAcc.windowStart = gAcc.endTime = gAcc.enterTime = UpTime();
}

}  // namespace shell
