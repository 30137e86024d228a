// The flush process as a real process of the scheduler, on virtual time.
#include <gtest/gtest.h>

#include "engine/data/cache/ScheduledCacheTestSupport.h"
#include "platform/Events.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"

namespace {

class CacheFlushProcessTest : public ScheduledCacheFileTest {
 protected:
  void SetUp() override {
    ScheduledCacheFileTest::SetUp();
    // The engine's waits are the scheduler's.
    YieldHooks().delayTicks = [](UInt32 ticks) {
      shell::DelayProcess(shell::GetCurrentProcessNumber(), SInt32(ticks));
      shell::YieldProcess();
    };
    auto& hooks = FlushHooks();
    current_ = this;
    hooks.setFlushInProgress = [](UInt8 on) {
      shell::Scheduler().flushInProgress = on;
      if (on) ++current_->flushes_;
    };
    hooks.wakeFlushProcess = [] { shell::DelayProcess(shell::Scheduler().cacheProcessNumber, 0); };
    hooks.backupStartRule = [] { ++current_->backupChecks_; };
    shell::CurrentShellServices().endOfMainLoopPass = [] { EXPECT_EQ(SyncCacheJournal(), noErr); };
    OpenFreshFile();
    block_ = NewPlacedBlock();
    CommitEngineStep();
    FlushState().timing.intervalMinutes = 2;  // 7,200 ticks
    FlushState().timing.lastFlushTick = TickCount();
    shell::Scheduler().cacheProcessNumber =
        shell::NewProcessEntry([] { CacheFlushProcess(); }, 1, 0, 0);
    ASSERT_GT(shell::Scheduler().cacheProcessNumber, 0);
  }
  void TearDown() override {
    if (shell::Scheduler().cacheProcessNumber && !ended_) {
      FlushState().stop = 1;
      FlushHooks().wakeFlushProcess();
      Walk(2);
    }
    ScheduledCacheFileTest::TearDown();
    current_ = nullptr;
  }
  void Walk(int times = 1) {
    for (int i = 0; i < times; ++i) shell::RunMainLoopPass(0);
  }
  void Pass(UInt32 ticks) {
    clock_.AdvanceTicks(ticks);
    Walk();
  }

  // The running test, for the hooks (plain functions).
  static inline CacheFlushProcessTest* current_ = nullptr;
  Handle block_ = nullptr;
  int flushes_ = 0;
  int backupChecks_ = 0;
  bool ended_ = false;
};

TEST_F(CacheFlushProcessTest, FlushesWhenDueOrWokenAndEndsOnTheStopFlag) {
  const int firstChecks = backupChecks_;
  EXPECT_GE(firstChecks, 1);  // its first pass ran when it was made
  // Within the interval: passes after each sleep of 600 ticks apply the
  // backup rule only.
  Change(block_, 0, "early");
  for (int i = 0; i < 5; ++i) Pass(601);
  EXPECT_EQ(flushes_, 0);
  EXPECT_GE(backupChecks_, firstChecks + 4);
  EXPECT_TRUE(GetCacheHandleFlags(block_) & kCacheFlagDirty);
  // The main loop made the commit durable at the end of a pass.
  EXPECT_EQ(DurableSequence(), LastCommittedSequence());

  // A request wakes it before its sleep is over.
  EXPECT_EQ(RequestCacheFlush(0), noErr);
  EXPECT_EQ(FlushState().pending, 1);
  Pass(1);
  EXPECT_EQ(flushes_, 1);
  EXPECT_EQ(FlushState().pending, 0);
  EXPECT_FALSE(GetCacheHandleFlags(block_) & kCacheFlagDirty);
  EXPECT_EQ(shell::Scheduler().flushInProgress, 0);
  EXPECT_EQ(Text(DiskBytes(GetCacheHandleAddress(block_), 5), 0, 5), "early");

  // Past the interval with changes: it flushes on its own.
  Change(block_, 0, "later");
  for (int i = 0; i < 11; ++i) Pass(601);
  EXPECT_EQ(flushes_, 1);
  Pass(601);  // 7,212 ticks since the last flush
  EXPECT_EQ(flushes_, 2);
  EXPECT_EQ(Text(DiskBytes(GetCacheHandleAddress(block_), 5), 0, 5), "later");

  // Nothing changed: no flush however long it waits.
  for (int i = 0; i < 30; ++i) Pass(601);
  EXPECT_EQ(flushes_, 2);

  FlushState().stop = 1;
  EXPECT_EQ(RequestCacheFlush(0), noErr);
  Walk(2);
  EXPECT_FALSE(shell::IsProcessAlive(shell::Scheduler().cacheProcessNumber));
  ended_ = true;
}

TEST(CacheFlushInterval, IsTheStructuresMinutesAtLeastOneMinute) {
  struct Case {
    SInt32 minutes;
    UInt32 ticks;
  } cases[] = {{0, 3600}, {1, 3600}, {2, 7200}, {15, 54000}, {-5, 3600}};
  for (const Case& c : cases) {
    FlushState().timing.intervalMinutes = c.minutes;
    EXPECT_EQ(CacheFlushIntervalTicks(), c.ticks) << c.minutes;
  }
  FlushState().timing = CacheFlushTimingRecord{};
}

}  // namespace
