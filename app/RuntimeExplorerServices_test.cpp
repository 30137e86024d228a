// The runtime explorer as the server wires it: the console's key, routed by
// the shell, starts the explorer's own process through the server's own
// host entry point; without the layout reader (which app/ installs with
// the forms' services, not here) the application's form "RuntimeInfos", a
// layout stream, does not load: the dialog does not open, and the process
// ends with nothing left. (It opens over the whole server in
// RuntimeExplorerInProcess_test.cpp.)
#include "app/RuntimeExplorerServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/DebugLogServices.h"
#include "app/HostServices.h"
#include "app/ServerStartup.h"
#include "debugger/ui/explorer/RuntimeExplorer.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "plugins/host/HostEntryPoint.h"
#include "server/clients/DebugLog.h"
#include "shell/InitApplication.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/ResetUiForTests.h"
#include "shell/ui/ShellWindowServices.h"
#include "shell/ui/WindowList.h"

namespace app {
namespace {

class RuntimeExplorerServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::ResetForTests();
    platform::SetClock(&clock_);
    clock_.AdvanceTicks(600);
    shell::InitScheduler();
    const char* named = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(named, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(named, fsRdPerm), 0) << named;
    InstallFrameworkHooks();
    InstallHostServices();
    ASSERT_EQ(InitFramework(plugins::HostEntryPoint, 0), noErr);
    InstallRuntimeExplorerServices();
  }
  void TearDown() override {
    RemoveRuntimeExplorerServices();
    explorer::RuntimeExplorer() = explorer::RuntimeExplorerState{};
    RemoveHostServices();
    plugins::ResetHostSelectorsForTests();
    framework::ResetForTests();
    shell::ResetForTests();
    platform::SetClock(nullptr);
    platform::CloseAllResFiles();
  }
  platform::ManualClock clock_;
};

TEST_F(RuntimeExplorerServicesTest, TheConsoleKeyStartsTheExplorersProcessWhichEndsWithoutItsForm) {
  EXPECT_NE(shell::CurrentEventRoutingHooks().openRuntimeExplorer, nullptr);
  EXPECT_NE(shell::CurrentWindowKindHandlers().runtimeExplorer, nullptr);
  // Command-Shift-F9: virtual key code 101.
  const EventRecord key{
      keyDown, UInt32(0x10) | (UInt32(0x65) << 8), 0, {0, 0}, UInt16(cmdKey | shiftKey)};
  EXPECT_EQ(shell::GetProcessCount(), 0);
  EXPECT_EQ(shell::RouteEventToProcess(key), 0) << "the shell keeps the key";
  EXPECT_EQ(shell::GetProcessCount(), 1) << "the explorer's process was made";
  // Its process ran (named for the explorer) and, without the form, ended.
  for (int i = 0; i < 20 && explorer::RuntimeExplorer().task != nullptr; ++i)
    shell::RunMainLoopPass(0);
  EXPECT_EQ(explorer::RuntimeExplorer().task, nullptr) << "the task went with its process";
  EXPECT_FALSE(explorer::IsRuntimeExplorerOpen());
  EXPECT_EQ(explorer::RuntimeExplorer().opening, 0) << "a later key may try again";
  static const unsigned char kName[] = "\x10Runtime Explorer";
  EXPECT_EQ(shell::FindProcessByName(kName), 0) << "no explorer process is left";
}

// The server's start-up builds the window layer's kind table from the
// handlers its services installed, so an explorer window's messages reach
// the explorer's handler; a kind outside the table reaches none.
TEST_F(RuntimeExplorerServicesTest,
       StartUpBuildsTheKindTableThatTakesExplorerWindowsToTheirHandler) {
  InstallDebugLoggerSteps();
  shell::InitApplication();
  // The window list, as the server's session starts it.
  shell::InstallShellWindowServices();
  ASSERT_EQ(shell::CountWindowKinds(), 5);
  EXPECT_EQ(shell::GetWindowKindEntry(0)->kind, MakeOSType("RtEx"));
  EXPECT_EQ(shell::GetWindowKindEntry(0)->handler,
            shell::CurrentWindowKindHandlers().runtimeExplorer);
  const Rect bounds{100, 100, 300, 400};
  struct Case {
    OSType kind;
    bool handled;
  } cases[] = {{MakeOSType("RtEx"), true}, {MakeOSType("CLIP"), false}};
  static const unsigned char kName[] = "\x06Window";
  for (const Case& c : cases) {
    // The window belongs to a running process, as an explorer's does.
    bool handled = !c.handled, done = false;
    SInt32 result = -1;
    shell::StartProcess(
        [&] {
          shell::YieldToMainFiber();  // alive once its first slice is over
          WindowRef w = shell::NewAppWindow(&bounds, false, nullptr, false, 0, 1, nullptr,
                                            WindowRef(-1), false, 0);
          ASSERT_NE(w, nullptr);
          shell::SetWindowEventProcs(w, c.kind);
          // Message 2 is one the explorer's kind takes and leaves alone.
          handled = shell::SendWindowKindMessage(w, 2, nullptr, nullptr, &result);
          DisposeWindow(w);
          done = true;
        },
        -1, 256 * 1024, kName, 0, shell::kDefaultProcessKind);
    for (int i = 0; i < 20 && !done; ++i) shell::RunMainLoopPass(0);
    ASSERT_TRUE(done);
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(result, c.handled ? 0 : -1);
  }
  server::DeleteDebugLogger();
  shell::RemoveShellWindowServices();
  shell::ResetUiForTests();
}

}  // namespace
}  // namespace app
