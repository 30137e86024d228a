// A test fixture for the process code: a fresh scheduler on virtual time
// (manual clock, manual event source), no windows, no network, no engine.
#pragma once

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ProcessGlobals.h"
#include "platform/ResetForTests.h"
#include "shell/NetworkHost.h"
#include "shell/ProcessTable.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"
#include "shell/WindowServices.h"

namespace shell::test {

// Recurses until the running fiber's stack runs into its guard page; the
// frames cannot be folded away.
inline volatile int gDepthNeverReached = -1;
__attribute__((noinline)) inline int RunOutOfStack(int depth) {
  volatile char frame[1024];
  frame[0] = char(depth);
  if (depth == gDepthNeverReached) return frame[0];
  return RunOutOfStack(depth + 1) + frame[0];
}

class SchedulerFixture : public ::testing::Test {
 protected:
  SchedulerFixture() : source_(clock_) {}
  void SetUp() override {
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    platform::sim::ResetEvents();
    InitScheduler();
  }
  void TearDown() override {
    shell::ResetForTests();
    platform::ResetForTests();
  }
  // Process walks only, no event phase.
  void Walk(int times = 1) {
    for (int i = 0; i < times; ++i) RunMainLoopPass(0);
  }
  // A process that yields forever, counting its slices in *runs.
  SInt16 StartCounting(int* runs, SInt32 slice = 1) {
    return NewProcessEntry(
        [runs] {
          for (;;) {
            ++*runs;
            YieldToMainFiber();
          }
        },
        slice, 0, 0);
  }

  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
};

}  // namespace shell::test
