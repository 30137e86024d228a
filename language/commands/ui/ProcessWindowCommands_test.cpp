// FRONTMOST PROCESS over the window list: windows of several layers owned
// by processes of a scheduler on virtual time.
#include "language/commands/ui/ProcessWindowCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ui/ResetUiForTests.h"
#include "shell/ui/ShellWindowServices.h"
#include "shell/ui/WindowList.h"

namespace language::commands {
namespace {

class FrontmostProcessTest : public test::PackCommandFixture {
 protected:
  FrontmostProcessTest() : source_(clock_) {}
  void SetUp() override {
    PackCommandFixture::SetUp();
    RegisterLanguageUiCommands();
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    shell::InitScheduler();
    shell::InstallShellWindowServices();
    // Processes 1 to 4, never run: they own windows.
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(shell::NewProcessEntry(
                    [] {
                      for (;;) shell::YieldToMainFiber();
                    },
                    1, 0, 0),
                i + 1);
  }
  void TearDown() override {
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    shell::RemoveShellWindowServices();
    shell::ResetUiForTests();
    shell::DisposeProcessTable();
    PackCommandFixture::TearDown();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
  }
  // A visible window of the class, owned by process n in the layer (0: the
  // class's own), brought to the front.
  WindowRef Window(SInt16 n, WindowClass windowClass, SInt32 layer = 0) {
    Rect bounds{100, 100, 300, 400};
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(windowClass, 0, &bounds, &w), noErr);
    shell::RegisterAppWindow(w, n, layer, nullptr, 0);
    ShowWindow(w);
    SelectWindow(w);
    return w;
  }
  // FRONTMOST PROCESS without and with its parameter, as "a/b".
  std::string Front() { return Number("Frontmost process") + "/" + Number("Frontmost process(*)"); }
  std::string Number(const std::string& call) {
    Put("r", language::test::MakeLongint(-1));
    EXPECT_EQ(Run("r:=" + call), 0) << call;
    const LangValue r = Get("r");
    return std::to_string(r.type == kLongintType ? r.longint : SInt32(r.real));
  }

  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
};

TEST_F(FrontmostProcessTest, TheOwnerOfTheFrontWindowOfEachKind) {
  EXPECT_EQ(Front(), "0/0") << "no window";
  Window(3, kDocumentWindowClass);
  EXPECT_EQ(Front(), "3/3");
  // A floating window of process 4 goes in front: it counts without the
  // parameter, and only the document layer with it.
  WindowRef palette = Window(4, kFloatingWindowClass);
  EXPECT_EQ(Front(), "4/3");
  // A tool bar in front is passed over either way.
  Window(2, kDocumentWindowClass, shell::kLayerToolBar);
  EXPECT_EQ(Front(), "4/3");
  HideWindow(palette);
  EXPECT_EQ(Front(), "3/3");
}

}  // namespace
}  // namespace language::commands
