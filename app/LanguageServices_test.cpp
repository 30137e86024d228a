// The language and the debugger as the server connects them to the shell:
// processes made by StartProcess get their root frame and call chain, keep
// them across yields and give them back when they end.
#include "app/LanguageServices.h"

#include <gtest/gtest.h>

#include "debugger/ProcessDebugger.h"
#include "language/core/MethodFrame.h"
#include "language/core/ResetForTests.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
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

// What a process saw of its frames; filled from inside it.
struct FrameLog {
  language::MethodFrame* root = nullptr;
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

TEST_F(LanguageServicesTest, AProcessKeepsItsFramesAndGivesItsChainBack) {
  language::MethodFrame creatorFrame;
  language::CurrentMethodFrame() = &creatorFrame;
  FrameLog a, b;
  const SInt16 slotA = shell::StartProcess(MethodThatYields(&a), 1, 0, kLanguageProcessName, 0,
                                           shell::kDefaultProcessKind);
  EXPECT_EQ(language::CurrentMethodFrame(), &creatorFrame) << "the creator's frame came back";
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
  EXPECT_EQ(language::CurrentMethodFrame(), nullptr)
      << "the main fiber keeps no frame of a process's stack";
}

}  // namespace
}  // namespace app
