/*
 * Decides from plain values how long to wait, whether a timer is due, which error codes are silent
 * and whether the process is ending; a period of -1 is due at once and 0 never.
 */
#include "forms/entry/FormWindowEvents.h"

#include <cstdlib>

#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace forms {

SInt32 IdleWaitTicksForPeriod(SInt32 timerPeriod) {
  if (timerPeriod == -1) return 0;
  if (timerPeriod == 0) return 5;
  return timerPeriod < 5 && timerPeriod > 0 ? timerPeriod : 5;
}

bool IsFormTimerDue(SInt32 timerPeriod, SInt32 lastTimerTick, UInt32 now) {
  if (timerPeriod == 0) return false;
  if (timerPeriod == -1) return true;
  // Widened to 64 bits so the difference cannot overflow. The test is strict: a period of 10 is
  // due at 11 ticks.
  const SInt64 elapsed = std::llabs(SInt64(SInt32(now)) - SInt64(lastTimerTick));
  return elapsed > timerPeriod;
}

bool IsSilentPendingError(SInt32 code) { return code == 10001 || code == 2001 || code == 2000; }

bool IsProcessEndingForForms() {
  const shell::ApplicationGlobals& app = shell::AppGlobals();
  if (app.quitting || app.quitRequested) return true;
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->requestState == -5;
}

}  // namespace forms
