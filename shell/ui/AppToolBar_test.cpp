/*
 * Takes the tool bar window through its whole life in modes 0 and 2: made, hidden and shown again,
 * kept while the asking process's windows close, then closed twice. Each round ends without a
 * window, so the next round has to make its own at the new height.
 */
#include "shell/ui/AppToolBar.h"

#include "shell/ui/WindowTestSupport.h"

namespace shell::test {
namespace {

using AppToolBarTest = WindowFixture;

TEST_F(AppToolBarTest, ShowMakesOneWindowThatOutlivesTheProcessThatAsked) {
  struct Case {
    SInt16 mode;
    SInt16 height;
  };
  for (const Case c : {Case{0, 55}, Case{2, 30}}) {
    SCOPED_TRACE(c.mode);
    AppToolBar().mode = c.mode;
    AppToolBar().hidden = true;
    // Process 3 asks for the bar, so a bar left in that process's name would go with
    // CloseProcessWindows(3) below. It stays because ShowToolBarDialog hands the window to process
    // 1.
    SetCurrentProcessNumber(3);
    ShowToolBarDialog();
    WindowRef bar = AppToolBar().window;
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(AppToolBar().hidden);
    EXPECT_TRUE(IsWindowVisible(bar));
    WindowClass windowClass = 0;
    GetWindowClass(bar, &windowClass);
    EXPECT_EQ(windowClass, WindowClass(kToolbarWindowClass));
    EXPECT_EQ(GetRegisteredWindowLayer(bar), kLayerToolBar);
    EXPECT_TRUE(IsFloatingLayerWindow(bar));
    Rect bounds;
    GetWindowBounds(bar, kWindowContentRgn, &bounds);
    EXPECT_EQ(bounds.top, GetMBarHeight());
    EXPECT_EQ(bounds.bottom - bounds.top, c.height);
    EXPECT_EQ(bounds.right - bounds.left, GetMainScreenBounds().right);

    // Showing again keeps the window; a hidden one comes back.
    HideWindow(bar);
    ShowToolBarDialog();
    EXPECT_EQ(AppToolBar().window, bar);
    EXPECT_TRUE(IsWindowVisible(bar));

    // The method's process ending leaves the tool bar alone.
    CloseProcessWindows(3);
    EXPECT_TRUE(ToolBarWindowExists());
    SetCurrentProcessNumber(0);

    CloseToolBarWindow();
    EXPECT_FALSE(IsValidWindowPtr(bar));
    EXPECT_EQ(AppToolBar().window, nullptr);
    EXPECT_FALSE(ToolBarWindowExists());
    CloseToolBarWindow();  // none: nothing
    EXPECT_FALSE(ToolBarWindowExists());
  }
}

}  // namespace
}  // namespace shell::test
