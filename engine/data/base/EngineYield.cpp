/*
 * Routes yields, delays and waits to the installed hooks, with a fallback for each one missing.
 */
#include "engine/data/base/EngineYield.h"

#include <time.h>

namespace {

EngineYieldHooks gHooks;

}  // namespace

EngineYieldHooks& YieldHooks() { return gHooks; }

void EngineYield() {
  if (gHooks.yieldIfSliceExpired) gHooks.yieldIfSliceExpired();
}

void EngineLongLoopYield(UInt32* stamp) {
  if (gHooks.longLoopStep) {
    gHooks.longLoopStep(stamp);
    return;
  }
  EngineYield();
}

void EngineDelayTicks(UInt32 ticks) {
  if (gHooks.delayTicks) {
    gHooks.delayTicks(ticks);
    return;
  }
  UInt64 ns = UInt64(ticks) * 1000000000ull / 60;
  // 90 ticks are 1,500,000,000 ns, split into 1 s and 500,000,000 ns.
  struct timespec ts = {time_t(ns / 1000000000ull), long(ns % 1000000000ull)};
  // When a signal interrupts the sleep, ts receives the time left, so the loop sleeps only the
  // rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

bool EngineWaitForFlag(SInt16* flag) { return gHooks.waitForFlag && gHooks.waitForFlag(flag); }

SInt16 EngineProcessNumber() { return gHooks.processNumber ? gHooks.processNumber() : 1; }
