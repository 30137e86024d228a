/*
 * Tests the quit sequence, the ending of processes inside it and the database's shut-down method,
 * on a clock that the test processes move themselves. A typical case sets the restart and final
 * words, puts recorders in place of the quit steps or starts scripted processes, then calls
 * QuitApplication from the main fiber or from within a process. Scripted processes write what they
 * met into a Seen record, which must outlive them because their stacks point into it. Globals,
 * steps and scheduler state are shared, so SetUp resets them before a test runs.
 */
#include "shell/QuitApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Endian.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/Scheduler.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

// Builds a length-prefixed string: "worker" becomes the byte 6 followed by its six letters. The
// one static buffer is overwritten by the next call, so a result must be used before P is called
// again, and the length byte limits the text to 255 characters.
const unsigned char* P(const char* s) {
  static unsigned char buf[256];
  buf[0] = UInt8(std::strlen(s));
  std::memcpy(buf + 1, s, buf[0]);
  return buf;
}

class QuitTest : public test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    ResetApplicationGlobals();
    ResetApplicationSteps();
    // A mark left raised by an earlier test would make this test's processes end themselves.
    Scheduler().quittingMark = 0;
  }
  // Records every quit step that runs, by its number.
  void RecordQuitSteps() {
    // The loop runs up to kCount, so a step added to the enum before it is recorded too. The
    // recorders ignore the flag they are passed.
    for (int s = 0; s < int(QuitStep::kCount); ++s)
      SetQuitStep(QuitStep(s), [this, s](bool) { steps_.push_back(QuitStep(s)); });
  }
  // Kept in the order of running; a step that runs twice appears twice.
  std::vector<QuitStep> steps_;
};

TEST_F(QuitTest, QuitWithoutPhasesOnlyStopsTheSessionLoop) {
  RecordQuitSteps();
  // Both words start as the opposite of what the call must leave, so a call that changes nothing
  // fails.
  AppGlobals().restart = 1;
  AppGlobals().finalQuit = 0;
  QuitApplication(0);
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(AppGlobals().restart, 0);
  EXPECT_EQ(AppGlobals().finalQuit, 1);
  EXPECT_EQ(AppGlobals().quitting, 0);
  EXPECT_EQ(AppGlobals().quitRequested, 1);
}

TEST_F(QuitTest, PhasesRunTheirStepsInOrder) {
  RecordQuitSteps();
  AppGlobals().databaseOpen = 1;
  AppGlobals().finalQuit = 1;
  QuitApplication(1);
  using Q = QuitStep;
  // The whole list is compared, so a missing, extra or misplaced step fails the test.
  const std::vector<QuitStep> expected = {
      Q::kUnpublishServers, Q::kCloseAllExternalWindows, Q::kEmptyShellRequestQueue,
      Q::kRequestCacheFlush,
      // phase 1 (final: no cache purge)
      Q::kHoldWindowUpdates,
      // phase 2
      Q::kCloseSpellChecker, Q::kStopSerialSupport, Q::kDeleteDatabaseTips, Q::kCloseDebugger,
      Q::kDeleteMethodNames, Q::kFreeRecordBufferLists, Q::kCloseLanguageResFiles,
      Q::kUnloadPlugins, Q::kDisposeSoundChannels, Q::kUnloadCodeModule, Q::kEndPrintJob,
      Q::kReleaseInterprocessVariables, Q::kCloseSecurityProviders,
      // phase 3
      Q::kEmptySemaphoreList, Q::kDisposeInterprocessSelections, Q::kReleaseTables,
      Q::kCloseLogFile, Q::kCloseDataSegments, Q::kCloseStructureFiles,
      // phase 4
      Q::kUnloadNetComponents, Q::kUnloadSslBundle, Q::kFlushVolumes, Q::kDeletePublishedMethods,
      Q::kTerminateXml, Q::kDeleteAppearanceManager, Q::kDeleteMainWindow, Q::kDeleteDebugLogger};
  EXPECT_EQ(steps_, expected);
  EXPECT_EQ(AppGlobals().databaseOpen, 0);
  EXPECT_EQ(AppGlobals().quitting, 0);
}

TEST_F(QuitTest, ARestartKeepsTheApplicationAndPurgesTheCache) {
  RecordQuitSteps();
  AppGlobals().databaseOpen = 1;
  AppGlobals().restart = 1;
  AppGlobals().finalQuit = 0;
  QuitApplication(1);
  // Tells only whether a step ran, not when; the order is checked by the final quit above.
  auto ran = [&](QuitStep s) { return std::find(steps_.begin(), steps_.end(), s) != steps_.end(); };
  EXPECT_TRUE(ran(QuitStep::kPurgeCache));
  EXPECT_TRUE(ran(QuitStep::kFlushVolumes));
  for (QuitStep s :
       {QuitStep::kCloseSpellChecker, QuitStep::kStopSerialSupport, QuitStep::kUnloadNetComponents,
        QuitStep::kUnloadSslBundle, QuitStep::kDeleteMainWindow})
    EXPECT_FALSE(ran(s)) << "step " << int(s) << " belongs to a final quit";
  EXPECT_EQ(AppGlobals().restart, 1);
  EXPECT_EQ(AppGlobals().finalQuit, 0);
  EXPECT_NE(AppGlobals().valueScratch, nullptr) << "a restart keeps the scratch handles";
  EXPECT_EQ(Scheduler().quittingMark, 0) << "the next session's processes must not end themselves";
}

// What a process saw while the quit ended it.
struct Seen {
  bool abortSeen = false;
  // Has a meaning only once abortSeen is set.
  UInt32 abortTick = 0;
  bool unwound = false;
  // Set when the process leaves its loop by itself. A forced end skips it, while unwound is set
  // either way.
  bool reachedEnd = false;
  // The process's work takes a tick per slice on this clock.
  platform::ManualClock* clock = nullptr;
};

struct UnwindSentinel {
  // Points outside the process's stack, so the mark can still be read after that stack is gone.
  bool* flag;
  ~UnwindSentinel() { *flag = true; }
};

// A process that ends itself `after` ticks once asked to end; a negative
// `after` never ends (it ignores the request).
ProcessEntryProc EndsAfter(SInt32 after, Seen* seen) {
  return [after, seen] {
    ClearWaitForStart();
    UnwindSentinel sentinel{&seen->unwound};
    taskuser* self = CurrentProcessRecord();
    while (self->requestState != kRequestStateEnd) YieldProcess();
    // Counted from when the process notices the request, which can be later than the start of the
    // quit.
    const UInt32 asked = TickCount();
    for (;;) {
      // Records the first sighting only; later rounds must not move abortTick.
      if (self->abortRequested && !seen->abortSeen) {
        seen->abortSeen = true;
        seen->abortTick = TickCount();
      }
      // Testing the sign first keeps -1 from being cast to a huge unsigned wait. With 0 the loop
      // ends on its first round, before the clock moves; with 700 it ends after the abort flag at
      // 600 but ahead of the forced end at 780.
      if (after >= 0 && TickCount() - asked >= UInt32(after)) break;
      // Each round costs one tick, so the limits are reached by looping and not by real waiting.
      if (seen->clock) seen->clock->AdvanceTicks(1);
      YieldProcess();
    }
    seen->reachedEnd = true;
    // Ends the context first, then leaves the fiber for good; nothing after these two calls runs.
    EndProcess(self->slot);
    ExitCurrentProcess();
  };
}

TEST_F(QuitTest, ProcessesAreAskedToEndThenAbortedThenEndedByForce) {
  struct Case {
    const char* name;
    SInt32 endsAfter;  // ticks after the request; -1 never
    bool suspended;
    bool expectAbort;
    bool expectFinal;
  };
  // 300 ticks stay under both limits, so the restart survives. 700 passes 600 only: the abort flag
  // is seen but the quit is still a restart. -1 passes 780 as well, and the forced end turns the
  // restart into a final quit.
  const Case cases[] = {
      {"ends at once", 0, false, false, false},
      {"ends within 600 ticks", 300, false, false, false},
      {"paused, ends within 600 ticks", 300, true, false, false},
      {"ends between 600 and 780", 700, false, true, false},
      {"ignores the request", -1, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives every case a fresh process table. The calls stay balanced with the framework's own:
    // the first TearDown undoes its SetUp, and its TearDown undoes the last SetUp here.
    TearDown();
    SetUp();
    Seen seen;
    seen.clock = &clock_;
    const SInt16 slot =
        StartProcess(EndsAfter(c.endsAfter, &seen), 1, 0, P("worker"), 0, kDefaultProcessKind);
    ASSERT_NE(slot, 0);
    // Read now, because the context that holds the number is gone after the quit.
    const SInt16 number = GetContextAt(slot)->processNumber;
    if (c.suspended) SuspendProcess(number);
    // Starts as a restart, so that a switch to a final quit can be seen.
    AppGlobals().restart = 1;
    const UInt32 start = TickCount();
    QuitApplication(1);

    EXPECT_EQ(seen.abortSeen, c.expectAbort);
    if (seen.abortSeen) {
      // Strictly greater: the flag comes once more than 600 ticks have passed.
      EXPECT_GT(seen.abortTick - start, kAbortRequestTicks);
    }
    EXPECT_EQ(GetContextAt(slot), nullptr) << "the context has ended";
    EXPECT_FALSE(IsProcessAlive(number));
    EXPECT_TRUE(seen.unwound) << "the destructors on the process's stack ran";
    EXPECT_EQ(seen.reachedEnd, c.endsAfter >= 0);
    EXPECT_EQ(AppGlobals().finalQuit, c.expectFinal ? 1 : 0);
    EXPECT_EQ(AppGlobals().restart, c.expectFinal ? 0 : 1);
    if (c.expectFinal) {
      EXPECT_GT(TickCount() - start, kForcedEndTicks);
    }
    // A forced end lowers the end-processes flag first; a restart lowers it
    // at the end, so the next session's processes are not asked to end.
    EXPECT_EQ(Scheduler().quittingMark, 0);
  }
}

TEST_F(QuitTest, AQuitRunInAProcessEndsTheOthersAndThenItself) {
  // As the server window process does: the quit runs on a process's fiber,
  // and the forced end unwinds another process's fiber from there.
  Seen ignoring;
  ignoring.clock = &clock_;
  const SInt16 worker =
      StartProcess(EndsAfter(-1, &ignoring), 1, 0, P("worker"), 0, kDefaultProcessKind);
  bool quitReturned = false;
  const SInt16 window = StartProcess(
      [&quitReturned] {
        ClearWaitForStart();
        QuitApplication(1);
        quitReturned = true;
        // No EndProcess is needed before this, since phase 1 has already ended this process's
        // context.
        ExitCurrentProcess();
      },
      1, 0, P("window"), 0, kServerWindowKind);
  const SInt16 windowNumber = GetContextAt(window) ? GetContextAt(window)->processNumber : 0;
  // The bound turns a quit that hangs into a failed test instead of an endless loop.
  for (int pass = 0; pass < 2000 && IsProcessAlive(windowNumber); ++pass) Walk();
  EXPECT_TRUE(quitReturned);
  EXPECT_TRUE(ignoring.unwound);
  EXPECT_GT(ignoring.abortTick, 0u);
  EXPECT_EQ(GetContextAt(worker), nullptr);
  EXPECT_EQ(GetContextAt(window), nullptr) << "phase 1 ends the running process's context too";
  EXPECT_EQ(AppGlobals().finalQuit, 1);
}

TEST_F(QuitTest, TheCacheFlushProcessIsNeitherAskedNorEnded) {
  Seen seen;
  seen.clock = &clock_;
  const SInt16 slot = StartProcess(EndsAfter(-1, &seen), 1, 0, P("cache"), 0, kCacheManagerKind);
  // Both the kind and this slot mark the process here, so the test does not show which of them
  // spares it.
  AppGlobals().cacheFlushSlot = slot;
  AppGlobals().restart = 1;
  QuitApplication(1);
  ASSERT_NE(GetContextAt(slot), nullptr);
  EXPECT_EQ(GetContextAt(slot)->requestState, kRequestStateNormal);
  EXPECT_FALSE(seen.abortSeen);
  EXPECT_FALSE(seen.unwound);
  // Waiting for a process that ignores requests would have run past 780 ticks and made the quit
  // final.
  EXPECT_EQ(AppGlobals().finalQuit, 0) << "the quit did not wait for it";
  // Its stack refers to `seen`: unwind it while that still exists.
  DestroyOtherProcessEntry(GetContextAt(slot)->processNumber);
  EXPECT_TRUE(seen.unwound);
}

TEST_F(QuitTest, ASecondQuitFromAProcessEndsThatProcess) {
  bool returned = false;
  const SInt16 slot = StartProcess(
      [&returned] {
        ClearWaitForStart();
        while (CurrentProcessRecord()->requestState != kRequestStateEnd) YieldProcess();
        // Reached only after the outer quit has asked this process to end, so a quit is already
        // running.
        QuitApplication(1);
        returned = true;
      },
      1, 0, P("second"), 0, kDefaultProcessKind);
  const SInt16 number = GetContextAt(slot)->processNumber;
  AppGlobals().restart = 1;
  std::vector<QuitStep> steps;
  SetQuitStep(QuitStep::kUnpublishServers,
              [&](bool) { steps.push_back(QuitStep::kUnpublishServers); });
  QuitApplication(1);
  EXPECT_FALSE(returned);
  EXPECT_EQ(GetContextAt(slot), nullptr);
  EXPECT_FALSE(IsProcessAlive(number));
  // This step opens the sequence, so its count is the number of sequences started.
  EXPECT_EQ(steps.size(), 1u) << "no second sequence started";
  EXPECT_EQ(AppGlobals().finalQuit, 0) << "the process ended in time";
}

TEST_F(QuitTest, ASecondQuitOnTheMainFiberReturnsAtOnce) {
  RecordQuitSteps();
  // Stands in for a running quit; the mark must stay set, as it belongs to that quit.
  AppGlobals().quitting = 1;
  QuitApplication(1);
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(AppGlobals().quitting, 1);
}

TEST_F(QuitTest, TheShutdownMethodRunsInItsOwnProcessOnlyWhenThereIsOne) {
  struct Case {
    SInt16 methodId;
    bool expectRun;
  };
  // Only a positive id names a method: 0 and -1 both count as none.
  for (const Case& c : {Case{0, false}, Case{-1, false}, Case{7, true}}) {
    SCOPED_TRACE(c.methodId);
    TearDown();
    SetUp();
    AppGlobals().databaseOpen = 1;
    AppGlobals().serverStarted = 1;
    // Raised as during a real quit, to show it lowered for the method and raised again afterwards.
    Scheduler().quittingMark = 1;
    // Static because the lambdas below capture nothing. Statics outlive a case, so they are set
    // again in each.
    static std::vector<std::string> ranIn;
    static UInt8 markSeen;
    static SInt16 methodId;
    ranIn.clear();
    // Starts at 1, so a 0 can only come from the method having run.
    markSeen = 1;
    methodId = c.methodId;
    CurrentApplicationQueries().shutdownMethodId = [] { return methodId; };
    CurrentApplicationQueries().runDatabaseMethod = [](SInt16 id) {
      EXPECT_EQ(id, methodId);
      const taskuser* self = CurrentProcessRecord();
      ranIn.emplace_back(reinterpret_cast<const char*>(self->name + 1), self->name[0]);
      markSeen = Scheduler().quittingMark;
    };
    const SInt16 contextsBefore = GetContextCount();
    RunShutdownDatabaseMethod();
    if (c.expectRun) {
      EXPECT_EQ(ranIn, std::vector<std::string>{"$xx"});
      EXPECT_EQ(markSeen, 0) << "the method runs with the end-processes flag cleared";
      EXPECT_EQ(GetLiveContextCount(), 0) << "its process has ended";
    } else {
      EXPECT_TRUE(ranIn.empty());
      EXPECT_EQ(GetContextCount(), contextsBefore) << "no \"$xx\" process was made";
    }
    EXPECT_EQ(AppGlobals().shutdownMethodState, 0);
    EXPECT_EQ(Scheduler().quittingMark, 1) << "the flag is restored";
  }
}

// A shut-down method that never returns holds the quit up (the server
// window process waits for it) until it is stopped; nothing to stop before
// it runs, or twice.
TEST_F(QuitTest, AShutdownMethodThatNeverReturnsIsStoppedOnRequest) {
  AppGlobals().databaseOpen = 1;
  AppGlobals().serverStarted = 1;
  static int rounds;
  rounds = 0;
  CurrentApplicationQueries().shutdownMethodId = [] { return SInt16(7); };
  CurrentApplicationQueries().runDatabaseMethod = [](SInt16) {
    const taskuser* self = CurrentProcessRecord();
    // Watches the abort flag alone, so nothing but the stop request ends it.
    while (!self->abortRequested) {
      ++rounds;
      YieldProcess();
    }
  };
  EXPECT_FALSE(StopShutdownDatabaseMethod()) << "none runs yet";
  bool returned = false;
  const SInt16 window = StartProcess(
      [&returned] {
        ClearWaitForStart();
        RunShutdownDatabaseMethod();
        returned = true;
        ExitCurrentProcess();
      },
      1, 0, P("window"), 0, kServerWindowKind);
  ASSERT_NE(window, 0);
  // Enough passes to show the method looping while its caller is still held in the wait.
  Walk(50);
  EXPECT_FALSE(returned);
  EXPECT_GT(rounds, 10);
  EXPECT_EQ(AppGlobals().shutdownMethodState, 1);
  EXPECT_TRUE(StopShutdownDatabaseMethod());
  EXPECT_FALSE(StopShutdownDatabaseMethod()) << "asked once";
  for (int pass = 0; pass < 50 && !returned; ++pass) Walk();
  EXPECT_TRUE(returned);
  EXPECT_EQ(AppGlobals().shutdownMethodState, 0);
  EXPECT_FALSE(StopShutdownDatabaseMethod()) << "none runs any more";
}

TEST_F(QuitTest, NoShutdownMethodWithoutAnOpenDatabaseOrServer) {
  static bool asked;
  // Noted in the query itself: the test proves that the id is not even asked for, in either state.
  asked = false;
  CurrentApplicationQueries().shutdownMethodId = [] {
    asked = true;
    return SInt16(7);
  };
  AppGlobals().serverStarted = 1;  // no database open
  RunShutdownDatabaseMethod();
  AppGlobals().databaseOpen = 1;
  AppGlobals().serverStarted = 0;  // nothing was ever served
  RunShutdownDatabaseMethod();
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace shell
