// The window a process shows its forms in: its own form window, else its
// second window field, else its current window; brought back on the screen
// and shown when it is the program's. Windows are platform windows on the
// simulated screen, the process the fixture's.
#include "forms/entry/ui/TableFormDialogLoop.h"

#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/ui/WindowRects.h"
#include "language/commands/CommandTestSupport.h"
#include "platform/ui/Windows.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"

namespace forms {
namespace {

class ProcessFormWindowTest : public language::commands::test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    shell::InitWindowList();
  }
  void TearDown() override {
    process_.mainWindow = process_.fallbackWindow = process_.currentWindow = 0;
    shell::DisposeWindowList();
    platform::sim::ResetWindows();
    // The windows' groups went with them: the shell must not keep one.
    shell::AppWindows().appModalGroup = nullptr;
    framework::ResetForTests();
    PackCommandFixture::TearDown();
  }
  // A window whose content is at (left, top), 100 x 80; listed for the
  // program when `listed`.
  static WindowRef Window(SInt16 left, SInt16 top, bool visible, bool listed) {
    const Rect bounds{top, left, SInt16(top + 80), SInt16(left + 100)};
    const unsigned char title[1] = {0};
    WindowRef w = NewCWindow(nullptr, &bounds, title, visible, 0, nullptr, false, 0);
    if (listed) {
      EXPECT_TRUE(shell::RegisterAppWindow(w, 0, shell::kLayerDocument, nullptr, 0));
    }
    return w;
  }
  static SInt32 Number(WindowRef w) { return SInt32(WindowToMessage(w)); }
};

TEST_F(ProcessFormWindowTest, TheProcessesOwnWindowComesFirstThenItsOthers) {
  EXPECT_EQ(GetProcessFormWindow(), nullptr) << "none";
  WindowRef current = Window(10, 40, true, true);
  WindowRef second = Window(120, 40, true, true);
  WindowRef own = Window(240, 40, true, true);
  process_.currentWindow = Number(current);
  EXPECT_EQ(GetProcessFormWindow(), current);
  process_.fallbackWindow = Number(second);
  EXPECT_EQ(GetProcessFormWindow(), second);
  process_.mainWindow = Number(own);
  EXPECT_EQ(GetProcessFormWindow(), own);
  DisposeWindow(own);
  EXPECT_EQ(GetProcessFormWindow(), second) << "a window that went is passed over";
}

// A window moved far off to the left comes back by 10,000 pixels each way;
// an invisible one is shown when it is the program's.
TEST_F(ProcessFormWindowTest, TheWindowIsBroughtBackAndShown) {
  struct Case {
    const char* what;
    SInt16 left, top;
    bool visible, listed;
    SInt16 leftAfter, topAfter;
    bool visibleAfter;
  };
  const Case cases[] = {
      {"on the screen", 60, 50, true, true, 60, 50, true},
      {"pushed off to the left", -9940, -9950, true, true, 60, 50, true},
      {"just inside the limit", -4990, 50, true, true, -4990, 50, true},
      {"hidden, the program's", 60, 50, false, true, 60, 50, true},
      {"hidden, not the program's", 60, 50, false, false, 60, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowRef w = Window(c.left, c.top, c.visible, c.listed);
    process_.mainWindow = Number(w);
    EXPECT_EQ(GetProcessFormWindow(), w);
    Rect bounds;
    GetWindowGlobalBounds(w, &bounds);
    EXPECT_EQ(bounds.left, c.leftAfter);
    EXPECT_EQ(bounds.top, c.topAfter);
    EXPECT_EQ(IsWindowVisible(w), c.visibleAfter);
    DisposeWindow(w);
  }
}

}  // namespace
}  // namespace forms
