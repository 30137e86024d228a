/*
 * Starts real processes through the shell, with the debugger's start and release functions
 * installed as shell services, and checks the life of their chains, trace requests between
 * processes, and pushes made by the running process. Process bodies store what they see in static
 * variables, and the test reads these after control returns to it. A global pointer stands in for
 * the language's current local table.
 */
#include "debugger/ProcessDebugger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/DebuggerHooks.h"
#include "platform/Resources.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

// Changed by a process body to act as the table of whichever method is running.
void* gLocals = nullptr;

// Gives distinct frame addresses for n from 0 to 3. They serve only as identities and must not be
// read as frames.
language::MethodFrame* RunFrame(int n) {
  static char frames[4];
  return reinterpret_cast<language::MethodFrame*>(&frames[n]);
}

// Processes made by the shell get their chains from these hooks, as the
// server's start-up installs them.
class ProcessDebuggerTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    // The resource file comes from the environment, and setup fails when the variable is not set.
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    // Resets the live count before the services are installed, so that the first process started
    // is counted from zero.
    InitCallChainOwner();
    auto& s = shell::CurrentShellServices();
    s.startProcessDebugger = InitProcessDebugger;
    s.releaseProcessDebugger = ReleaseProcessDebugger;
    CurrentDebuggerHooks().currentLocalTable = [] { return gLocals; };
  }
  void TearDown() override {
    // Processes still running give their chains back as they would at quit.
    for (SInt16 slot = 1; slot <= shell::GetContextCount(); ++slot)
      if (shell::GetContextAt(slot)) End(slot);
    // Comes after the loop above: each ending process still lowers the live count and may call the
    // release hook.
    ResetForTests();
    SchedulerFixture::TearDown();
    platform::CloseAllResFiles();
    gLocals = nullptr;
  }
  static const unsigned char* Name() { return reinterpret_cast<const unsigned char*>("\x01p"); }
  // A process that clears its wait-for-start flag and idles.
  static shell::ProcessEntryProc Idle() {
    // The body never returns; the process stays alive, yielding each slice, until End removes it.
    return [] {
      shell::ClearWaitForStart();
      for (;;) shell::YieldProcess();
    };
  }
  static void End(SInt16 slot) {
    // The process number is read first, because the context it is stored in is released on the
    // next line.
    const SInt16 n = shell::GetContextAt(slot)->processNumber;
    shell::ReleaseProcessContext(slot);
    shell::DestroyOtherProcessEntry(n);
  }
};

TEST_F(ProcessDebuggerTest, EveryProcessHasItsChainUntilItEnds) {
  const SInt16 a = shell::StartProcess(Idle(), 1, 0, Name(), 0, shell::kDefaultProcessKind);
  const SInt16 b = shell::StartProcess(Idle(), 1, 0, Name(), 0, shell::kDefaultProcessKind);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  AStack* chainA = ProcessCallChain(shell::GetContextAt(a));
  ASSERT_NE(chainA, nullptr);
  EXPECT_EQ(chainA->Owner(), shell::GetContextAt(a));
  EXPECT_NE(ProcessCallChain(shell::GetContextAt(b)), chainA);
  EXPECT_EQ(Debugger().liveCallChains, 2);

  // Both marks are set by hand so that ending the process has something to clear.
  shell::GetContextAt(a)->tracePending = 1;
  shell::SetProcessInDebugger(a, true);
  End(a);
  EXPECT_EQ(Debugger().liveCallChains, 1);
  EXPECT_FALSE(shell::AnyProcessInDebugger()) << "the in-debugger mark goes with the chain";
  End(b);
  EXPECT_EQ(Debugger().liveCallChains, 0);
}

TEST_F(ProcessDebuggerTest, TraceRequestsReachOnlyLiveProcesses) {
  const SInt16 a = shell::StartProcess(Idle(), 1, 0, Name(), 0, shell::kDefaultProcessKind);
  const SInt16 b = shell::StartProcess(Idle(), 1, 0, Name(), 0, shell::kDefaultProcessKind);
  End(b);
  // 0 stands for the running process, but the test runs on the main fiber, which has no chain; b
  // has just ended, and the last two numbers lie outside the processes started.
  for (SInt16 number : {SInt16(0), b, SInt16(b + 5), SInt16(-1)}) {
    RequestTrace(kTraceUserRequest, number);  // none of these names a live process
  }
  EXPECT_EQ(shell::GetContextAt(a)->tracePending, 0);

  RequestTrace(kTraceUserRequest, a);
  EXPECT_EQ(shell::GetContextAt(a)->tracePending, 1);
  // The request leaves a reason in the chain as well as the flag in the process.
  Str255 reason;
  ProcessCallChain(shell::GetContextAt(a))->GetBreakReason(reason, 256);
  EXPECT_EQ(std::string((const char*)reason + 1, reason[0]), "Trace requested");

  // The flag is cleared first, so a 1 afterwards could only come from the request made under the
  // native runner.
  shell::GetContextAt(a)->tracePending = 0;
  CurrentDebuggerHooks().codeRunnerInstalled = [] { return true; };
  RequestTrace(kTraceUserRequest, a);
  EXPECT_EQ(shell::GetContextAt(a)->tracePending, 0) << "native code never stops in the debugger";
}

TEST_F(ProcessDebuggerTest, TheRunningProcessPushesAndAttachesOnItsOwnChain) {
  // Static because the process body is a lambda without captures, run as a plain function.
  static AStack* seen = nullptr;
  static UInt32 stamps[2] = {};
  static void* found[4] = {};
  const SInt16 slot = shell::StartProcess(
      [] {
        seen = RunningCallChain();
        gLocals = &stamps[0];
        PushProcDescByName(reinterpret_cast<const unsigned char*>("\x01m"));
        AttachInterpreterFrame(RunFrame(0), 9);
        // The stamp is taken while the outer level is on top, since GetTopStamp reads only the top
        // one.
        stamps[0] = GetTopStamp();
        gLocals = &stamps[1];  // the method's own table once it runs
        // This push records the table current now, &stamps[1], for the outer level. That is why
        // the lookup by stamps[0] later gives &stamps[1] and not &stamps[0], which was current
        // when the outer level itself was pushed.
        PushExpressionDesc(3);
        AttachInterpreterFrame(RunFrame(1), 10);
        stamps[1] = GetTopStamp();
        shell::ClearWaitForStart();
        shell::YieldProcess();  // another slice: still the same chain
        found[0] = FindLocalsByStamp(stamps[1]);
        found[1] = FindLocalsByStamp(stamps[0]);
        found[3] = FindLocalsForFrame(RunFrame(0));
        // The inner frame is detached before its level is popped, the reverse of the order in
        // which they were added.
        DetachInterpreterFrame(RunFrame(1));
        PopCodeDesc();
        // The inner level has gone, so its stamp must find nothing, although the same table is
        // still current.
        found[2] = FindLocalsByStamp(stamps[1]);
        for (;;) shell::YieldProcess();
      },
      1, 0, Name(), 0, shell::kDefaultProcessKind);
  ASSERT_GT(slot, 0);
  // The lookups run only after the body's first yield, so the scheduler is walked until they have
  // happened, at most four times. The body does not yield between them and the pop, so once
  // found[1] is set the other results are ready too.
  for (int i = 0; i < 4 && !found[1]; ++i) Walk();
  EXPECT_EQ(seen, ProcessCallChain(shell::GetContextAt(slot)));
  EXPECT_EQ(found[0], &stamps[1]);
  EXPECT_EQ(found[1], &stamps[1]) << "the outer level kept the table of the inner push";
  EXPECT_EQ(found[2], nullptr);
  EXPECT_EQ(found[3], &stamps[1]) << "the outer frame's level";
  // Two pushes and one pop leave the outer method's level.
  EXPECT_EQ(seen->Count(), 1);
  EXPECT_EQ(RunningCallChain(), nullptr) << "the main fiber has no chain";
}

TEST_F(ProcessDebuggerTest, NothingIsTrackedWhileNativeCodeRunsOrInsideAnApplicationDialog) {
  static SInt32 counts[2] = {};
  static unsigned char names[2][32] = {};
  const SInt16 slot = shell::StartProcess(
      [] {
        // Installed by the process itself, so both pushes that follow find no chain to track on
        // and the count stays 0.
        CurrentDebuggerHooks().codeRunnerInstalled = [] { return true; };
        PushProcDesc(1, true);
        PushDBProcDesc(2);
        counts[0] = RunningCallChain()->Count();
        // Tracking resumes on the same chain, which is still empty because the two pushes above
        // left no trace.
        CurrentDebuggerHooks().codeRunnerInstalled = nullptr;
        shell::CurrentProcessRecord()->inFormDialog = 1;
        PushProcDescByName(reinterpret_cast<const unsigned char*>("\x01m"));
        PushProcDesc(4, true);
        counts[1] = RunningCallChain()->Count();
        AStackEntry e;
        // Entry 0 is the level pushed first, here the method pushed by name, and entry 1 the one
        // pushed by id.
        RunningCallChain()->GetEntry(0, &e);
        // The cast holds because both levels were pushed as method descriptors. The 32 bytes are
        // the length byte and up to 31 characters.
        std::memcpy(names[0], static_cast<AProcDesc*>(e.descriptor)->Name(), 32);
        RunningCallChain()->GetEntry(1, &e);
        std::memcpy(names[1], static_cast<AProcDesc*>(e.descriptor)->Name(), 32);
        shell::ClearWaitForStart();
        for (;;) shell::YieldProcess();
      },
      1, 0, Name(), 0, shell::kDefaultProcessKind);
  ASSERT_GT(slot, 0);
  // Checked without walking the scheduler: the body has already run up to its first yield when
  // StartProcess returns.
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(std::string((const char*)names[0] + 1, names[0][0]), "m")
      << "a name is its own identity";
  EXPECT_EQ(std::string((const char*)names[1] + 1, names[1][0]), "??");
}

}  // namespace
}  // namespace debugger
