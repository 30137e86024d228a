// Cache file tests whose processes run on the shell's scheduler over the
// virtual clock (the flush process, group commit); kept apart from
// CacheTestSupport.h so that the engine's other tests need no shell.
// Header only: it is linked into the test programs alone.
#pragma once

#include "engine/data/cache/CacheTestSupport.h"
#include "platform/Events.h"
#include "platform/ProcessGlobals.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"

// A cache file whose waits are those of real processes of the scheduler,
// driven by events of the virtual clock.
class ScheduledCacheFileTest : public CacheFileTest {
 protected:
  ScheduledCacheFileTest() : source_(clock_) {}
  void SetUp() override {
    CacheFileTest::SetUp();
    platform::SetEventSource(&source_);
    platform::sim::ResetEvents();
    shell::InitScheduler();
    YieldHooks().yieldIfSliceExpired = shell::YieldIfSliceExpired;
  }
  void TearDown() override {
    shell::CurrentShellServices() = shell::ShellServices{};
    shell::DisposeProcessTable();
    platform::sim::ResetEvents();
    platform::SetEventSource(nullptr);
    platform::gProcessGlobals = platform::ProcessGlobals{};
    CacheFileTest::TearDown();
  }

  platform::sim::ManualEventSource source_;
};
