// A test fixture for the process code: a fresh scheduler on virtual time
// (manual clock, manual event source), no windows, no network, no engine.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ProcessGlobals.h"
#include "platform/ResetForTests.h"
#include "shell/NetworkHost.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessTable.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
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
  // Runs body in a process of its own (named name, length-prefixed) over at
  // most `passes` walks; false when it has not ended by then.
  bool RunToEnd(const unsigned char* name, std::function<void()> body, int passes = 20) {
    static std::function<void()>* pending;
    static bool finished;
    pending = &body;
    finished = false;
    const SInt16 process = StartProcess(
        [] {
          (*pending)();
          finished = true;
          if (taskuser* self = CurrentProcessRecord()) EndProcess(self->slot);
          ExitCurrentProcess();
        },
        -1, 256 * 1024, name, 0, kDefaultProcessKind);
    for (int i = 0; process != 0 && i < passes && !finished; ++i) Walk();
    return finished;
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
