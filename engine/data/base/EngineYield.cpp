#include "engine/data/base/EngineYield.h"

#include <time.h>

namespace {

EngineYieldHook gYield = nullptr;
EngineDelayHook gDelay = nullptr;
EngineProcessNumberHook gProcessNumber = nullptr;

}  // namespace

void SetEngineYieldHooks(EngineYieldHook yieldIfSliceExpired, EngineDelayHook delayTicks) {
  gYield = yieldIfSliceExpired;
  gDelay = delayTicks;
}

void EngineYield() {
  if (gYield) gYield();
}

void EngineDelayTicks(UInt32 ticks) {
  if (gDelay) {
    gDelay(ticks);
    return;
  }
  UInt64 ns = UInt64(ticks) * 1000000000ull / 60;
  struct timespec ts = {time_t(ns / 1000000000ull), long(ns % 1000000000ull)};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void SetEngineProcessNumberHook(EngineProcessNumberHook hook) { gProcessNumber = hook; }

SInt16 EngineProcessNumber() { return gProcessNumber ? gProcessNumber() : 1; }
