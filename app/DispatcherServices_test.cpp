// The semaphore list through the steps the server installs: start-up makes
// it, command 144 releases from it, an ending process leaves it and quitting
// empties it.
#include "app/DispatcherServices.h"

#include <gtest/gtest.h>

#include "language/core/CommandDispatcher.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/ResetForTests.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/Semaphores.h"
#include "shell/ShellTestSupport.h"

namespace app {
namespace {

using language::test::PStr;

class DispatcherServicesTest : public shell::test::SchedulerFixture {
 protected:
  // The steps are installed before the process starts, and process_ is set only once StartProcess
  // has given a slot above 0.
  void SetUp() override {
    SchedulerFixture::SetUp();
    InstallDispatcherServices();
    const SInt16 slot = shell::StartProcess(nullptr, 1, 0, reinterpret_cast<const UInt8*>("\x01p"),
                                            0, shell::kDefaultProcessKind, true);
    ASSERT_GT(slot, 0);
    process_ = shell::GetContextAt(slot);
    // An empty yield hook keeps the commands run here from handing control to another process
    // through it.
    language::CommandDispatchSeams().yieldIfSliceExpired = [] {};
  }
  // GoogleTest runs this even when an assertion in SetUp fails, and process_ is then still null.
  // The scheduler fixture goes last, after the process it hosts.
  void TearDown() override {
    if (process_) shell::ReleaseProcessContext(process_->slot);
    language::ResetForTests();
    SchedulerFixture::TearDown();
  }
  shell::taskuser* process_ = nullptr;
};

TEST_F(DispatcherServicesTest, TheSemaphoreListLivesFromStartUpToQuit) {
  EXPECT_EQ(shell::NewSemaphore(PStr("s"), 1), nullptr);  // no list before start-up
  shell::RunStartupStep(shell::StartupStep::kCreateSemaphoreList);
  // The test relies on this being process_'s number too: command 144 releases by the current
  // number, the process-end step by the number in the context.
  const SInt16 me = shell::GetCurrentProcessNumber();
  ASSERT_NE(shell::NewSemaphore(PStr("mine"), me), nullptr);
  // Held under another number, so neither command 144 nor the end of process_ may remove it.
  ASSERT_NE(shell::NewSemaphore(PStr("other"), SInt16(me + 1)), nullptr);
  ASSERT_NE(shell::NewSemaphore(PStr("kept"), me), nullptr);

  // Command 144 releases only what the running process holds.
  for (const char* name : {"mine", "other"}) {
    LangValue text = language::test::MakeText(name);
    void* params[] = {&text};
    // The dispatcher takes the command number from here, not as an argument, so it must be set
    // before the call.
    language::CurrentCommandNumber() = 144;
    language::ExecuteCommandByNumber(params, 1);
    DisposeValue(&text);
  }
  EXPECT_EQ(shell::FindSemaphore(PStr("mine")), nullptr);
  EXPECT_NE(shell::FindSemaphore(PStr("other")), nullptr);

  // Running the step directly leaves the context itself in place for TearDown to release.
  shell::RunProcessEndStep(shell::ProcessEndStep::kReleaseSemaphores, process_, process_->slot);
  EXPECT_EQ(shell::FindSemaphore(PStr("kept")), nullptr);
  // "other" is still listed at this point, so its absence afterwards shows that quitting empties
  // the list whoever holds the semaphores.
  shell::RunQuitStep(shell::QuitStep::kEmptySemaphoreList, true);
  EXPECT_EQ(shell::FindSemaphore(PStr("other")), nullptr);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST_F(DispatcherServicesTest, TheBeepCommandReachesTheSystemBeep) {
  // The counter may already be above 0, so the test compares against its earlier value.
  const int before = platform::sim::BeepCount();
  language::CurrentCommandNumber() = 151;
  language::ExecuteCommandByNumber(nullptr, 0);
  EXPECT_EQ(platform::sim::BeepCount(), before + 1);
}

}  // namespace
}  // namespace app
