/*
 * Checks yields, waits, hiding and exclusive execution by driving process entries from the main
 * fiber under a clock the tests move by hand. A new entry runs its first slice inside
 * NewProcessEntry, before that call returns, and each pass of Walk then gives one slice to every
 * process that may run. The expected counts rest on this: a counting process stands at 1 after its
 * creation and gains one for each pass it takes part in.
 */
#include "shell/ProcessControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "platform/FixedMath.h"
#include "platform/ProcessGlobals.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

class ProcessControlTest : public test::SchedulerFixture {};

TEST_F(ProcessControlTest, YieldIfSliceExpiredYieldsOnlyAfterTheDeadlineAndNeverUnderNoSliceYield) {
  // Creation logs 1, 1: the first check finds a fresh slice and the second is forbidden by
  // noSliceYield. Only the third call yields, so the one pass of Walk logs 2, 2.
  std::vector<int> slicesAtCheck;
  int slices = 0;
  NewProcessEntry(
      [&] {
        for (;;) {
          ++slices;
          YieldIfSliceExpired();  // the slice has just begun: no yield
          slicesAtCheck.push_back(slices);
          Scheduler().noSliceYield = 1;
          clock_.AdvanceTicks(5);  // well past the 16 ms of a 1-tick slice
          YieldIfSliceExpired();   // past the deadline, but a scoped switch forbids it
          slicesAtCheck.push_back(slices);
          Scheduler().noSliceYield = 0;
          YieldIfSliceExpired();  // now it yields
        }
      },
      1, 0, 0);
  Walk();
  EXPECT_EQ(slicesAtCheck, (std::vector<int>{1, 1, 2, 2}));
}

TEST_F(ProcessControlTest, YieldsOnTheMainFiberRunAPass) {
  int runs = 0;
  StartCounting(&runs);
  YieldProcess();
  YieldIfSliceExpired();
  // One run at creation, one from YieldProcess and one from YieldIfSliceExpired, which on the main
  // fiber runs a pass without looking at a deadline.
  EXPECT_EQ(runs, 3);
  Scheduler().noSliceYield = 1;
  YieldIfSliceExpired();
  EXPECT_EQ(runs, 3);
  ExitCurrentProcess();
  EXPECT_EQ(runs, 4);
}

TEST_F(ProcessControlTest, ResumeWithANegativeNumberKeepsTheDelay) {
  int runs = 0;
  const SInt16 n = StartCounting(&runs);
  SuspendProcess(n);
  DelayProcess(n, 600);
  // The negative number lifts the pause and leaves the 600 ticks, so the next pass skips the
  // process. The later call with n also sets the delay to 0, and the pass after it brings runs to
  // 2.
  EXPECT_EQ(ResumeProcess(SInt16(-n)), 0);
  Walk();
  EXPECT_EQ(runs, 1) << "no longer paused, still delayed";
  EXPECT_EQ(GetProcessState(n), kProcessDelayed);
  SuspendProcess(n);
  EXPECT_EQ(ResumeProcess(n), 0);
  Walk();
  EXPECT_EQ(runs, 2) << "woken at once";
  EXPECT_EQ(ResumeProcess(-9), 9);
  EXPECT_EQ(SuspendProcess(9), 9);
}

TEST_F(ProcessControlTest, StateIsTestedInItsOrder) {
  int runs = 0;
  const SInt16 n = StartCounting(&runs);
  ProcessEntry* e = GetProcessEntry(n);
  SInt16 flag = 1;
  SInt32 counter = 1;
  struct Case {
    UInt8 alive, paused, waitsForEvent, hidden;
    bool counter, flag;
    SInt32 delay;
    SInt16 expected;
  };
  // Each row leaves the lower-ranking marks set, so it passes only if the higher one is tested
  // first. Rows three and four differ in hidden alone; after them hidden stays 1 and must not
  // matter.
  const Case cases[] = {
      {0, 1, 1, 0, true, true, 5, kProcessEnded},
      {1, 1, 1, 0, true, true, 5, kProcessPaused},
      {1, 0, 1, 0, true, true, 5, kProcessWaitingForEvent},
      {1, 0, 1, 1, true, true, 5, kProcessHiddenWaitingForEvent},
      {1, 0, 0, 1, true, true, 5, kProcessWaitingOnCounter},
      {1, 0, 0, 1, false, true, 5, kProcessWaitingOnFlag},
      {1, 0, 0, 1, false, false, 5, kProcessDelayed},
      {1, 0, 0, 1, false, false, 0, kProcessExecuting},
  };
  for (const Case& c : cases) {
    e->alive = c.alive;
    e->paused = c.paused;
    e->waitsForEvent = c.waitsForEvent;
    e->hidden = c.hidden;
    e->waitCounter = c.counter ? &counter : nullptr;
    e->waitFlag = c.flag ? &flag : nullptr;
    e->delayTicks = c.delay;
    EXPECT_EQ(GetProcessState(n), c.expected);
  }
  EXPECT_EQ(GetProcessState(0), kProcessNoSuch);
  EXPECT_EQ(GetProcessState(SInt16(n + 1)), kProcessNoSuch);
  e->waitCounter = nullptr;
  e->waitFlag = nullptr;
  e->delayTicks = 0;
  e->alive = 1;
}

TEST_F(ProcessControlTest, CPUTicksWord) {
  int runs = 0;
  const SInt16 n = StartCounting(&runs);
  ProcessEntry* e = GetProcessEntry(n);
  e->ticksUsed = 50;
  struct Case {
    SInt32 word;
    SInt32 sinceBefore, wordAfter, sinceAfter;
  };
  // -1 asks for nothing, -2 reads 7 and keeps it, and 0 or 42 read the ticks and restart them from
  // 0. The total of 50 stays the same throughout.
  for (const Case& c :
       {Case{-1, 7, -1, 7}, Case{-2, 7, 7, 7}, Case{0, 7, 7, 0}, Case{42, 9, 9, 0}}) {
    e->ticksSinceReading = c.sinceBefore;
    SInt32 word = c.word;
    EXPECT_EQ(GetProcessCPUTicks(n, &word), 50);
    EXPECT_EQ(word, c.wordAfter) << c.word;
    EXPECT_EQ(e->ticksSinceReading, c.sinceAfter) << c.word;
  }
  SInt32 word = 3;
  GetProcessCPUTicks(SInt16(n + 1), &word);
  EXPECT_EQ(word, 3) << "left alone for a number out of range";
}

TEST_F(ProcessControlTest, SliceTicksAreCountedAsUsed) {
  NewProcessEntry(
      [&] {
        for (;;) {
          clock_.AdvanceTicks(3);
          YieldProcess();
        }
      },
      1, 0, 0);
  Walk(2);
  SInt32 word = 0;
  // Three slices of 3 ticks: one at creation and two from Walk(2).
  EXPECT_EQ(GetProcessCPUTicks(1, &word), 9);
  EXPECT_EQ(word, 9);
}

TEST_F(ProcessControlTest, OtherProcessWaitFlag) {
  SInt16 flag = 1;
  SInt16 other = 1;
  const SInt16 n = NewProcessEntry(
      [&] {
        SetProcessWaitFlag(&flag);
        for (;;) YieldProcess();
      },
      1, 0, 0);
  // &other is not the awaited flag, so nothing is stored. The later call with &flag stores 0 but
  // leaves the wait pointer in the entry, which ClearOtherProcessWaitFlag then has to remove.
  EXPECT_EQ(SetOtherProcessWaitFlag(n, 0, &other), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(SetOtherProcessWaitFlag(n, 0, &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(SetOtherProcessWaitFlag(SInt16(n + 1), 0, nullptr), 0);
  ClearOtherProcessWaitFlag(n);
  EXPECT_EQ(GetProcessEntry(n)->waitFlag, nullptr);
  EXPECT_EQ(SetProcessWaitFlag(&flag), &flag) << "the main fiber has no entry to mark";
}

TEST_F(ProcessControlTest, ALockBitWaiterHoldsAllButTheOwnerAndTheCacheProcessBeyond900Ticks) {
  UInt8 bitmap[4] = {};
  bool release = false;
  int ownerRuns = 0, waiterGotIt = 0, other = 0, cache = 0;
  NewProcessEntry(
      [&] {
        WaitForLockBit(bitmap, 13);
        for (;;) {  // an owner that yields before clearing the bit
          ++ownerRuns;
          if (release) {
            ClearLockBit(bitmap, 13);
            release = false;
          }
          YieldProcess();
        }
      },
      1, 0, 0);
  EXPECT_EQ(bitmap[1], 0x20);
  const SInt16 waiter = NewProcessEntry(
      [&] {
        // This yield keeps the waiter from starting its hold during creation, before the two
        // counting processes exist.
        YieldProcess();
        WaitForLockBit(bitmap, 13);
        ++waiterGotIt;
        for (;;) YieldProcess();
      },
      1, 0, 0);
  StartCounting(&other);
  Scheduler().cacheProcessNumber = StartCounting(&cache);

  Walk(2);
  EXPECT_EQ(Scheduler().holdProcess, waiter);
  EXPECT_EQ(Scheduler().holdWithoutLimit, 1);
  clock_.AdvanceTicks(2000);
  Walk(3);
  // The waiter comes before this counter in a pass, so its hold starts in the first pass and the
  // counter stays at its creation run. The owner and the cache process add five passes to their
  // one, which makes 6.
  EXPECT_EQ(other, 1) << "held without limit once the waiter waits";
  EXPECT_EQ(cache, 6);
  EXPECT_EQ(ownerRuns, 6) << "the bit's owner goes on so it can clear the bit";
  EXPECT_EQ(waiterGotIt, 0);

  release = true;
  Walk(2);
  EXPECT_EQ(waiterGotIt, 1);
  EXPECT_EQ(Scheduler().holdProcess, 0);
  EXPECT_EQ(Scheduler().holdWithoutLimit, 0);
  EXPECT_EQ(bitmap[1], 0x20) << "taken by the waiter";
  // In the first of the two passes the owner clears the bit and the waiter takes it and ends its
  // hold, so the counter runs in both: 1 + 2 = 3.
  EXPECT_EQ(other, 3);
}

TEST_F(ProcessControlTest, TheCacheFlushProcessNeitherTakesNorClearsLockBits) {
  UInt8 bitmap[1] = {0x01};
  bool done = false;
  // Must be set before the creation, because the body runs during it. Bit 0 is already set, so
  // without the exemption the first call would wait and done would stay false.
  Scheduler().cacheProcessNumber = 1;  // the number the next process gets
  NewProcessEntry(
      [&] {
        WaitForLockBit(bitmap, 0);
        WaitForLockBit(bitmap, 1);
        ClearLockBit(bitmap, 0);
        done = true;
        for (;;) YieldProcess();
      },
      1, 0, 0);
  EXPECT_TRUE(done);
  EXPECT_EQ(bitmap[0], 0x01);
}

TEST_F(ProcessControlTest, HidingSparesProcessesZeroAndOneAndProcessesShowingADialog) {
  class DialogOf3 : public WindowServices {
    bool ProcessShowsDialog(SInt16 n) override { return n == 3; }
  } windows;
  SetWindowServices(&windows);
  int runs = 0;
  for (int i = 0; i < 3; ++i) StartCounting(&runs);
  // A value other than 0 is planted so that the next check proves HideProcess clears the error
  // even when it spares the process.
  LastFileError() = -1;
  HideProcess(1);
  EXPECT_EQ(LastFileError(), 0);
  EXPECT_EQ(IsProcessHidden(1), 0);
  HideProcess(3);
  EXPECT_EQ(LastFileError(), -9948);
  EXPECT_EQ(IsProcessHidden(3), 0);
  HideProcess(2);
  EXPECT_EQ(LastFileError(), 0);
  EXPECT_EQ(IsProcessHidden(2), 1);
  ShowProcess(2);
  EXPECT_EQ(IsProcessHidden(2), 0);
}

TEST_F(ProcessControlTest, SavedErrorsAreClearedForTheNextRun) {
  OSErr seen = 1;
  const SInt16 n = NewProcessEntry(
      [&] {
        LastFileError() = -36;
        for (;;) {
          YieldProcess();
          seen = LastFileError();
        }
      },
      1, 0, 0);
  // The -36 was saved when the process yielded; clearing the save area makes its next slice start
  // with 0. seen begins at 1, so a 0 proves the process ran.
  ClearProcessSavedErrors(n);
  Walk();
  EXPECT_EQ(seen, 0);
}

TEST_F(ProcessControlTest, ContextsAndDebuggerStops) {
  taskuser ctx;
  ctx.kind = -3;
  ctx.creationSerial = 12;
  // Set before the creation so that the new process gets the pointer in its save area. The live
  // one is then cleared, and the lookup has to find ctx through the saved copy.
  platform::gProcessGlobals.processContext = &ctx;
  int runs = 0;
  const SInt16 n = StartCounting(&runs);
  platform::gProcessGlobals.processContext = nullptr;
  EXPECT_EQ(GetProcessContext(n), nullptr) << "the context does not carry this number yet";
  ctx.processNumber = n;
  EXPECT_EQ(GetProcessContext(n), &ctx);
  EXPECT_EQ(GetProcessKind(n), -3);
  EXPECT_EQ(GetProcessSerial(n), 12u);

  platform::gProcessGlobals.processContext = &ctx;  // as if it ran
  SetProcessInDebugger(0, true);
  SetProcessInDebugger(0, true);
  EXPECT_EQ(Scheduler().debuggerStops, 1);
  EXPECT_TRUE(AnyProcessInDebugger());
  SetProcessInDebugger(0, false);
  EXPECT_FALSE(AnyProcessInDebugger());
  SetProcessInDebugger(2, true);
  EXPECT_EQ(Scheduler().debuggerStops, 0) << "no such context";
  platform::gProcessGlobals.processContext = nullptr;
}

TEST_F(ProcessControlTest, ExclusiveExecutionKeepsOthersWaitingUntilItsHolderGivesItBack) {
  std::vector<std::string> log;
  bool releaseFirst = false;
  const SInt16 first = NewProcessEntry(
      [&] {
        BeginExclusiveExecution();
        BeginExclusiveExecution();  // nested: still one holder
        log.push_back("first holds");
        while (!releaseFirst) YieldProcess();
        // This End takes the depth from 2 to 1, so the second process must still wait. The clock
        // stands still, so no End yields by itself and the YieldProcess calls alone fix the order
        // of the log.
        EndExclusiveExecution();
        log.push_back("first still holds");
        YieldProcess();
        EndExclusiveExecution();
        log.push_back("first released");
        for (;;) YieldProcess();
      },
      1, 0, 0);
  NewProcessEntry(
      [&] {
        BeginExclusiveExecution();
        log.push_back("second holds");
        EndExclusiveExecution();
        for (;;) YieldProcess();
      },
      1, 0, 0);
  Walk(3);
  EXPECT_EQ(log, (std::vector<std::string>{"first holds"}));
  EXPECT_EQ(ExclusiveExecution().holder, first);
  EXPECT_EQ(ExclusiveExecution().depth, 2);
  releaseFirst = true;
  Walk(4);
  EXPECT_EQ(log, (std::vector<std::string>{"first holds", "first still holds", "first released",
                                           "second holds"}));
  EXPECT_EQ(ExclusiveExecution().depth, 0);
}

TEST_F(ProcessControlTest, ExclusiveExecutionOfAnEndedHolderIsTakenOver) {
  const SInt16 n = NewProcessEntry(
      [&] {
        BeginExclusiveExecution();
        ExitCurrentProcess();
      },
      1, 0, 0);
  Walk(2);
  ASSERT_FALSE(IsProcessAlive(n));
  BeginExclusiveExecution();  // on the main fiber: must not wait for ever
  // Here 0 is the main fiber as holder, told from nobody by the depth of 1. A depth of 2 would
  // mean that the ended process's level had survived.
  EXPECT_EQ(ExclusiveExecution().holder, 0);
  EXPECT_EQ(ExclusiveExecution().depth, 1);
  EndExclusiveExecution();
  EXPECT_EQ(ExclusiveExecution().depth, 0);
}

TEST_F(ProcessControlTest, NotingATableChangeRefreshesTheStampAndThePendingWord) {
  taskuser ctx;
  platform::gProcessGlobals.processContext = &ctx;
  TableChangeStamp().pending = 1;
  EXPECT_FALSE(KeepsPendingTableChange());
  NoteTableChange();
  EXPECT_EQ(TableChangeStamp().stamp, 1u);
  EXPECT_EQ(TableChangeStamp().pending, 0);
  EXPECT_EQ(ctx.pendingChangeStamp, -1) << "a process that keeps no word gets none";

  ctx.pendingChangeStamp = 0;
  EXPECT_TRUE(KeepsPendingTableChange());
  NoteTableChange();
  EXPECT_EQ(ctx.pendingChangeStamp, 2);

  TableChangeStamp().randomStamps = 1;
  // The same seed has to give the same stamp twice. Counting on would have led from 2 to 3, which
  // the last check rules out.
  randSeed = 1;
  NoteTableChange();
  const UInt32 first = TableChangeStamp().stamp;
  randSeed = 1;
  NoteTableChange();
  EXPECT_EQ(TableChangeStamp().stamp, first) << "the injectable generator decides";
  EXPECT_NE(first, 3u);
  platform::gProcessGlobals.processContext = nullptr;
}

}  // namespace
}  // namespace shell
