/*
 * Exercises the services that InstallHostServices registers, mostly by filling a parameter block
 * and calling the plug-in entry point as a plug-in would. Scripted responders stand in for the
 * person where a service asks something, and the results are read from the same block. The quit
 * test runs its call inside a real process, because an accepted quit does not come back to its
 * caller. The last test calls the graphics save and restore hooks directly.
 */
#include "app/HostServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/ui/ToolboxHelpers.h"
#include "language/commands/AdminCommands.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Controls.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/loading/PluginCalling.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowTestSupport.h"

namespace app {
namespace {

// The application's resources the server program beside this test reads.
std::string AppResourceFilePath() {
  // Cuts the program's path at its last /app/ and goes to the resources directory beside it:
  // /b/app/Server gives /b/resources/Q7Server.rsrc.
  const std::string program = Q7SERVER_PATH;
  return program.substr(0, program.rfind("/app/")) + "/resources/Q7Server.rsrc";
}

class HostServicesTest : public shell::test::WindowFixture {
 protected:
  // The window is made after the fixture and the services are up; a failed creation is fatal, so
  // no test body runs with a null window_.
  void SetUp() override {
    WindowFixture::SetUp();
    InstallHostServices();
    const Rect bounds{100, 100, 300, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window_), noErr);
  }
  void TearDown() override {
    // The services go before the window fixture they rely on. The language error is cleared too,
    // so one test's alert cannot colour the next.
    RemoveHostServices();
    plugins::ResetHostSelectorsForTests();
    shell::LanguageErrorCode() = 0;
    WindowFixture::TearDown();
  }
  WindowRef window_ = nullptr;
};

TEST_F(HostServicesTest, TheGuardedSectionCounterIsTheToolboxOne) {
  // The service raises the guard and deliberately leaves it raised. The entry point can undo that
  // only because InstallHostServices gave it the address of the toolbox's own counter.
  plugins::SetHostSelector(500, [](HostParamBlock*) { BeginGuardedSection(); });
  HostParamBlock b;
  plugins::HostEntryPoint(500, &b);
  EXPECT_EQ(RecordCallGuard(), 0) << "a service that left it raised is undone";
}

TEST_F(HostServicesTest, ControlTrackingAsksTheResponder) {
  const Str255 title = "\x04Stop";
  const Rect r{10, 10, 30, 80};
  ControlRef button = NewControl(window_, &r, title, true, 0, 0, 1, 0, 0);
  HostParamBlock b;
  b.longAddresses[0] = button;
  // The start point packs vertical in the high word and horizontal in the low one: (15, 15),
  // inside the button's rectangle.
  b.longs[1] = (15 << 16) | 15;
  plugins::HostEntryPoint(300, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.shortArgument, kControlNoPart) << "the daemon's policy chooses nothing";
  {
    platform::test::ScriptedResponder script;
    // The tracking question is matched by the button's title, and the item number answered, 10,
    // comes back unchanged as the part in shortArgument.
    script.Expect(platform::QuestionKind::kTracking, "Stop", platform::ItemAnswer(10));
    plugins::HostEntryPoint(300, &b);
  }
  EXPECT_EQ(b.shortArgument, 10);
  HostParamBlock none;
  plugins::HostEntryPoint(300, &none);
  EXPECT_EQ(none.error, -2) << "no control";
}

TEST_F(HostServicesTest, TheStackCheckShowsItsAlertBelowTheNeed) {
  // A reference number of zero or less means the file did not open; stopping here reports the path
  // rather than a puzzling failure at the alert.
  const SInt16 appFile = platform::OpenResFileAtPath(AppResourceFilePath(), fsRdPerm);
  ASSERT_GT(appFile, 0) << AppResourceFilePath() << ": error " << ResError();
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  HostParamBlock b;
  b.longs[0] = 1024;
  plugins::HostEntryPoint(255, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_GT(b.longs[1], 1024);
  // The largest SInt32: a free stack of any smaller size counts as too little, so the alert and
  // -9996 follow without using up the stack.
  b.longs[0] = 0x7FFFFFFF;
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kModalDialog, "DLOG 999", platform::ItemAnswer(1));
    plugins::HostEntryPoint(255, &b);
  }
  EXPECT_EQ(b.error, -9996);
  EXPECT_EQ(shell::LanguageErrorCode(), 0) << "the entry point drops the alert's language error";
  CloseResFile(appFile);
}

TEST_F(HostServicesTest, AlertsAndConfirmationsAskTheResponder) {
  // Split so that the D of Disk is not read as part of the hex escape; 0x0B is the text's 11
  // characters.
  const Str255 text =
      "\x0B"
      "Disk is low";
  HostParamBlock b;
  b.longAddresses[0] = const_cast<UInt8*>(text);
  {
    platform::test::ScriptedResponder script;
    // The answers are used in order: the first by 249, the next two by the calls of 250, where
    // item 1 becomes 1 and item 2 becomes 0.
    script.Expect(platform::QuestionKind::kAlert, "Disk is low", platform::ItemAnswer(1))
        .Expect(platform::QuestionKind::kAlert, "Disk is low", platform::ItemAnswer(1))
        .Expect(platform::QuestionKind::kAlert, "Disk is low", platform::ItemAnswer(2));
    // The test body runs outside a process, so 249 takes its standard alert branch here, not the
    // application's form.
    plugins::HostEntryPoint(249, &b);
    EXPECT_EQ(b.error, 0);
    plugins::HostEntryPoint(250, &b);
    EXPECT_EQ(b.longs[1], 1) << "accepted";
    plugins::HostEntryPoint(250, &b);
    EXPECT_EQ(b.longs[1], 0) << "cancelled";
  }
  HostParamBlock none;
  for (SInt32 s : {249, 250}) {
    plugins::HostEntryPoint(s, &none);
    EXPECT_EQ(none.error, -2) << s << ": no text";
  }
  // The framework's alert and confirmation reach the same questions through
  // the host's entry point.
  const auto savedCallback = HostHooks().hostCallback;
  // The callback is shared by the whole program, so the old one is put back below; the checks
  // between are EXPECTs, which do not leave the test early.
  HostHooks().hostCallback = plugins::HostEntryPoint;
  {
    VEngine engine;
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kAlert, "Disk is low", platform::ItemAnswer(1))
        .Expect(platform::QuestionKind::kAlert, "Disk is low", platform::ItemAnswer(1))
        .Expect(platform::QuestionKind::kAlert, "Disk is low", platform::ItemAnswer(2));
    engine.Alert(text);
    EXPECT_TRUE(engine.Confirm(text)) << "accepted";
    EXPECT_FALSE(engine.Confirm(text)) << "cancelled";
  }
  HostHooks().hostCallback = savedCallback;
}

TEST_F(HostServicesTest, WindowsOfProcesses) {
  HostParamBlock b;
  b.handleOrPtr = window_;
  b.longs[0] = 3;
  plugins::HostEntryPoint(92, &b);
  // Cleared so that the 3 read back must come from the window's record through 90, not from what
  // was passed to 92.
  b.longs[0] = 0;
  plugins::HostEntryPoint(90, &b);
  EXPECT_EQ(b.longs[0], 3);
  b.byte8 = 0;
  plugins::HostEntryPoint(418, &b);
  EXPECT_FALSE(shell::IsWindowActivatable(window_));
  HostParamBlock current;
  // The handle must be empty here: 161 leaves a handle that is already set as it is.
  plugins::HostEntryPoint(161, &current);
  GrafPtr port = nullptr;
  GetPort(&port);
  EXPECT_EQ(current.handleOrPtr, port);
  // 90 is not in this list because without a window it looks for a front one instead of doing
  // nothing.
  for (SInt32 s : {92, 380, 418, 421}) {
    HostParamBlock none;
    plugins::HostEntryPoint(s, &none);
    EXPECT_EQ(none.error, 0) << s << ": no window, nothing done";
  }
}

// What 136 asked of the server, and whether the call came back.
SInt16 gQuitMode = -99;
bool gQuitAccepted = true;
bool gQuitCallReturned = false;
SInt16 gQuitError = 0;

void CallQuitSelector() {
  HostParamBlock block;
  plugins::HostEntryPoint(136, &block);
  gQuitError = block.error;
  // Reached only if 136 returns, so the flag stays false while the caller waits inside the
  // service.
  gQuitCallReturned = true;
}

TEST_F(HostServicesTest, AQuitAsksTheServerToQuitAndNeverReturns) {
  // The hook records the mode and answers without starting a quit. It is consulted only while no
  // quit is requested or under way; otherwise 136 would go straight to waiting.
  language::commands::AdminHooks().requestServerQuit = [](SInt16 mode) {
    gQuitMode = mode;
    return gQuitAccepted;
  };
  struct Case {
    const char* what;
    bool accepted;
    bool returns;
  };
  const Case cases[] = {
      {"the quit asked for: the process waits for it", true, false},
      {"no server to quit: -1", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // -99 is a mode 136 does not pass, so the 0 expected below proves that the hook was called in
    // this row.
    gQuitMode = -99;
    gQuitAccepted = c.accepted;
    gQuitCallReturned = false;
    gQuitError = 0;
    const SInt16 process = shell::StartProcess(
        [] {
          CallQuitSelector();
          // Matters for the refused row, where the call returns and the process has to end itself.
          if (shell::taskuser* self = shell::CurrentProcessRecord()) shell::EndProcess(self->slot);
          shell::ExitCurrentProcess();
        },
        -1, 256 * 1024, reinterpret_cast<const unsigned char*>("\x04quit"), 0,
        shell::kDefaultProcessKind);
    ASSERT_GT(process, 0);
    Walk(10);
    EXPECT_EQ(gQuitMode, 0) << "the clients cut at once";
    EXPECT_EQ(gQuitCallReturned, c.returns);
    if (c.returns) {
      EXPECT_EQ(gQuitError, -1);
    } else {
      // The quit ends it by force, unwinding its stack.
      EXPECT_TRUE(shell::IsProcessAlive(process));
      // After an accepted quit the process yields in an endless loop; nothing in this test would
      // end it, so it is destroyed before the next row.
      shell::DestroyOtherProcessEntry(process);
    }
  }
  // Outside a process nothing is asked.
  gQuitMode = -99;
  // 136 looks for a current process before it consults the hook, so it answers -1 and the mode
  // stays -99.
  CallQuitSelector();
  EXPECT_EQ(gQuitError, -1);
  EXPECT_EQ(gQuitMode, -99);
  language::commands::AdminHooks().requestServerQuit = nullptr;
}

// A plug-in call saves the current port and device and puts them back.
TEST_F(HostServicesTest, APluginCallPutsTheGraphicsWorldBack) {
  const plugins::PluginCallScreenHooks& screen = plugins::PluginCallScreen();
  ASSERT_NE(screen.saveGraphicsWorld, nullptr);
  ASSERT_NE(screen.restoreGraphicsWorld, nullptr);
  CGrafPtr callers = GetWindowPort(window_);
  CGrafPtr other = CreateNewPort();
  // Two different ports are made current in turn, so finding the first one again shows that the
  // restore did the work.
  SetGWorld(callers, nullptr);
  const plugins::SavedGraphicsWorld saved = screen.saveGraphicsWorld();
  SetGWorld(other, nullptr);
  screen.restoreGraphicsWorld(saved);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  EXPECT_EQ(port, callers);
  // Compared with the saved device rather than the nullptr given to SetGWorld, since the promise
  // is to put back what was current.
  EXPECT_EQ(static_cast<void*>(device), saved.device);
  // Disposed only now, when the restore has made the other port current again.
  DisposePort(other);
}

}  // namespace
}  // namespace app
