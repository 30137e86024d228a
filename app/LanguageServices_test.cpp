// The language and the debugger as the server connects them to the shell:
// processes made by StartProcess get their root frame and call chain, keep
// them across yields and give them back when they end.
#include "app/LanguageServices.h"

#include <gtest/gtest.h>

#include "debugger/ProcessDebugger.h"
#include "language/core/MethodFrame.h"
#include "language/core/ResetForTests.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

const unsigned char kLanguageProcessName[] = "\004lang";

class LanguageServicesTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    InstallLanguageServices();
    shell::RunStartupStep(shell::StartupStep::kStartRemainingSubsystems);
  }
  void TearDown() override {
    RemoveLanguageServices();
    language::ResetForTests();
    debugger::ResetForTests();
    SchedulerFixture::TearDown();
  }
};

// What a process saw of its frames and tables; filled from inside it.
struct FrameLog {
  language::MethodFrame* root = nullptr;
  void* localTable = nullptr;
  VQ7Variables* processTable = nullptr;
  language::MethodFrame* afterYield = nullptr;
  language::MethodFrame* afterReturn = nullptr;
  debugger::AStack* chain = nullptr;
  bool release = false;  // set by the test to let the method return
  bool done = false;
};

// A method run that yields inside the first slice of its process, before
// the process's creator goes on, and again later.
shell::ProcessEntryProc MethodThatYields(FrameLog* log) {
  return [log] {
    log->root = language::CurrentMethodFrame();
    log->chain = debugger::RunningCallChain();
    log->localTable = LocalVariableTable();
    log->processTable = ProcessVariableTable();
    language::MethodFrame frame;
    language::MethodFrame* const saved = language::CurrentMethodFrame();
    language::CurrentMethodFrame() = &frame;
    shell::YieldProcess();  // ends the first slice: the creator still waits
    shell::ClearWaitForStart();
    while (!log->release) shell::YieldProcess();
    log->afterYield = language::CurrentMethodFrame() == &frame ? &frame : nullptr;
    language::CurrentMethodFrame() = saved;
    log->afterReturn = language::CurrentMethodFrame();
    log->done = true;
  };
}

int gReleasedTables = 0;

TEST_F(LanguageServicesTest, AProcessKeepsItsFramesAndGivesItsChainBack) {
  // Counts the tables given back, then releases them as installed.
  shell::CurrentShellServices().releaseVariableTable = [](void* table) {
    ++gReleasedTables;
    ReleaseProcessVariableTable(table);
  };
  gReleasedTables = 0;
  language::MethodFrame creatorFrame;
  language::CurrentMethodFrame() = &creatorFrame;
  VQ7Variables creatorLocals;
  SetLocalVariableTable(&creatorLocals);
  SetProcessVariableTable(&creatorLocals);
  FrameLog a, b;
  const SInt16 slotA = shell::StartProcess(MethodThatYields(&a), 1, 0, kLanguageProcessName, 0,
                                           shell::kDefaultProcessKind);
  EXPECT_EQ(language::CurrentMethodFrame(), &creatorFrame) << "the creator's frame came back";
  EXPECT_EQ(LocalVariableTable(), &creatorLocals);
  EXPECT_EQ(platform::gProcessGlobals.processVariables, &creatorLocals);
  const SInt16 slotB = shell::StartProcess(MethodThatYields(&b), 1, 0, kLanguageProcessName, 0,
                                           shell::kDefaultProcessKind);
  ASSERT_GT(slotA, 0);
  ASSERT_GT(slotB, 0);
  EXPECT_EQ(language::CurrentMethodFrame(), &creatorFrame);
  shell::taskuser* contextA = shell::GetContextAt(slotA);
  ASSERT_NE(contextA->rootMethodFrame, nullptr);
  EXPECT_EQ(a.root, reinterpret_cast<language::MethodFrame*>(*contextA->rootMethodFrame));
  EXPECT_NE(a.root, b.root);
  EXPECT_EQ(a.chain, debugger::ProcessCallChain(contextA));
  EXPECT_EQ(a.localTable, nullptr) << "no method of the new process runs yet";
  ASSERT_NE(contextA->variables, nullptr);
  EXPECT_EQ(a.processTable, contextA->variables);
  EXPECT_NE(b.processTable, a.processTable);
  EXPECT_NE(a.chain, nullptr);
  EXPECT_NE(a.chain, b.chain);
  EXPECT_EQ(debugger::Debugger().liveCallChains, 2);

  Walk(3);  // the two methods take turns
  a.release = b.release = true;
  for (int i = 0; i < 8 && !(a.done && b.done); ++i) Walk();
  ASSERT_TRUE(a.done && b.done);
  EXPECT_NE(a.afterYield, nullptr) << "the method found its frame again after its yields";
  EXPECT_NE(b.afterYield, nullptr);
  EXPECT_EQ(a.afterReturn, a.root);
  EXPECT_EQ(b.afterReturn, b.root);
  for (int i = 0; i < 4 && debugger::Debugger().liveCallChains != 0; ++i) Walk();
  EXPECT_EQ(debugger::Debugger().liveCallChains, 0) << "ended processes give their chains back";
  EXPECT_EQ(gReleasedTables, 2);
  EXPECT_EQ(language::CurrentMethodFrame(), nullptr)
      << "the main fiber keeps no frame of a process's stack";
  SetLocalVariableTable(nullptr);
  SetProcessVariableTable(nullptr);
}

// The local variables of a run, named by the stamp its level took on the
// call chain, as the debugger and the commands reach them.
TEST_F(LanguageServicesTest, LocalsOfACallingRunAreFoundByItsCallNumber) {
  static SInt32 outerRun = 0;
  static LangValue read[3];
  static UInt8 locked[2];
  const SInt16 slot = shell::StartProcess(
      [] {
        VQ7Variables outer, inner;
        const UInt8 name[] = "\x01x";
        debugger::PushProcDesc(1, true);
        SetLocalVariableTable(&outer);
        debugger::AttachInterpreterFrame(nullptr, 1);
        outerRun = SInt32(debugger::GetTopStamp());
        debugger::PushProcDesc(2, true);
        SetLocalVariableTable(&inner);
        debugger::AttachInterpreterFrame(nullptr, 2);
        LangValue five;
        five.type = kLongintType;
        five.longint = 5;
        SetVariableByName(kLocalScope, name, &five, outerRun);
        GetVariableByName(kLocalScope, name, &read[0], outerRun);
        GetVariableByName(kLocalScope, name, &read[1], 0);  // the running method's own
        locked[0] = TypeLockedFlag();
        GetVariableByName(kLocalScope, name, &read[2], outerRun + 100);
        locked[1] = TypeLockedFlag();
        debugger::DetachInterpreterFrame(nullptr);
        debugger::PopCodeDesc();
        debugger::DetachInterpreterFrame(nullptr);
        debugger::PopCodeDesc();
        SetLocalVariableTable(nullptr);
        shell::ClearWaitForStart();
      },
      1, 0, kLanguageProcessName, 0, shell::kDefaultProcessKind);
  ASSERT_GT(slot, 0);
  EXPECT_GT(outerRun, 0);
  EXPECT_EQ(read[0].type, kLongintType);
  EXPECT_EQ(read[0].longint, 5);
  EXPECT_EQ(read[1].type, kUndefinedType);
  EXPECT_EQ(read[2].type, kUndefinedType);
  EXPECT_EQ(locked[1], 1) << "a run the chain does not hold";
}

TEST_F(LanguageServicesTest, TheInterprocessTableLivesFromStartUpToQuit) {
  EXPECT_EQ(InterprocessVariableTable(), nullptr);
  shell::RunStartupStep(shell::StartupStep::kCreateInterprocessVariables);
  EXPECT_NE(InterprocessVariableTable(), nullptr);
  shell::RunQuitStep(shell::QuitStep::kReleaseInterprocessVariables, true);
  EXPECT_EQ(InterprocessVariableTable(), nullptr);
}

}  // namespace
}  // namespace app
