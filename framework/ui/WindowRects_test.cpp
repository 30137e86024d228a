// Screen and window rectangles: the main screen less the tool bar, window
// rectangles brought back on screen, with no main screen the rectangle
// left as it is, and the port and window bounds helpers.
#include "framework/ui/WindowRects.h"

#include <gtest/gtest.h>

#include "framework/system/DrawingUtilities.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "platform/Gestalt.h"
#include "platform/draw/Devices.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Appearance.h"

namespace {

bool Same(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
std::string Show(const Rect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
         "," + std::to_string(r.right);
}

class WindowRectsTest : public ::testing::Test {
 protected:
  static inline SInt16 toolBar = 0;
  void SetUp() override {
    framework::ResetForTests();
    DrawingUtilityHooks().toolBarHeight = [] { return toolBar; };
  }
  void TearDown() override {
    toolBar = 0;
    framework::ResetForTests();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
    platform::sim::ResetGestalt();
  }
};

TEST_F(WindowRectsTest, TheMainScreenRectLeavesRoomForTheToolBar) {
  struct Case {
    SInt16 toolBar;
    Rect expected;
  } cases[] = {{0, {0, 0, 768, 1024}}, {55, {55, 0, 768, 1024}}, {30, {30, 0, 768, 1024}}};
  for (const Case& c : cases) {
    toolBar = c.toolBar;
    Rect r{};
    ASSERT_TRUE(GetMainScreenRect(&r));
    EXPECT_TRUE(Same(r, c.expected)) << Show(r);
  }
  // With no usable main screen the rectangle is left as it was.
  platform::sim::SetMainScreenBounds(Rect{0, 0, 0, 0});
  Rect untouched{1, 2, 3, 4};
  EXPECT_FALSE(GetMainScreenRect(&untouched));
  EXPECT_TRUE(Same(untouched, Rect{1, 2, 3, 4}));
  EXPECT_TRUE(
      Same(EnsureWindowRectVisible(Rect{-900, -900, -700, -600}), Rect{-900, -900, -700, -600}));
}

TEST_F(WindowRectsTest, WindowRectanglesOffTheDesktopComeBackOnTheScreen) {
  toolBar = 55;  // the screen is 55,0 to 768,1024
  struct Case {
    Rect in, out;
  } cases[] = {
      // The title strip meets the desktop: left alone.
      {{100, 100, 300, 400}, {100, 100, 300, 400}},
      {{780, 500, 900, 700}, {780, 500, 900, 700}},  // strip at 765..775 still on screen
      // Its strip partly under the menu bar and partly on the desktop, and
      // running off the screen's right edge.
      {{30, 900, 230, 1200}, {30, 900, 230, 1200}},
      // Off-screen and smaller than the screen: centred.
      {{2000, 2000, 2200, 2300}, {311, 362, 511, 662}},
      // Its title strip under the menu bar only: not on the desktop.
      {{20, 100, 220, 400}, {311, 362, 511, 662}},
      // Above the screen.
      {{-400, 50, -200, 350}, {311, 362, 511, 662}},
      // Wider than the screen and off it: the corner 10 inside, below the tool bar.
      {{-500, 3000, -300, 4100}, {65, 10, 265, 1110}},
      // Taller than the screen.
      {{-2000, -50, -1000, 50}, {65, 10, 1065, 110}},
  };
  for (const Case& c : cases) {
    const Rect got = EnsureWindowRectVisible(c.in);
    EXPECT_TRUE(Same(got, c.out)) << Show(c.in) << " -> " << Show(got);
  }
}

TEST_F(WindowRectsTest, PortAndWindowBoundsHelpers) {
  const Rect content{60, 40, 260, 340};
  WindowRef window = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &content, &window), noErr);
  Rect global{};
  GetWindowGlobalBounds(window, &global);
  EXPECT_TRUE(Same(global, content)) << Show(global);
  Rect visible{};
  GetWindowVisibleBounds(window, &visible);
  EXPECT_TRUE(Same(visible, Rect{0, 0, 200, 300})) << Show(visible);

  SetPortWindowPort(window);
  RgnHandle region = NewRgn();
  SetRectRgn(region, 0, 0, 100, 100);
  ClipToRectInRegion(region, Rect{50, 20, 150, 80});
  Rect clip{};
  GetPortClipBounds(GetWindowPort(window), &clip);
  EXPECT_TRUE(Same(clip, Rect{50, 20, 100, 80})) << Show(clip);
  DisposeRgn(region);
  GetPortClipBounds(nullptr, &clip);  // a null port does nothing
  EXPECT_TRUE(Same(clip, Rect{50, 20, 100, 80}));

  // The inversion uses the highlight colour: white turns to it, not black.
  const Rect all{0, 0, 200, 300};
  const Rect corner{0, 0, 10, 10};
  ClipRect(&all);
  EraseRect(&corner);
  InvertRectWithHilite(corner);
  RGBColor inverted;
  GetCPixel(5, 5, &inverted);
  EXPECT_NE(inverted.red | inverted.green | inverted.blue, 0);
  EXPECT_FALSE(inverted.red == 0xFFFF && inverted.green == 0xFFFF && inverted.blue == 0xFFFF);

  const bool buffered = QDIsPortBuffered(GetWindowPort(window));
  const int flushes = platform::sim::PortFlushCount(GetWindowPort(window));
  EXPECT_EQ(FlushWindowPort(window), buffered);
  EXPECT_EQ(platform::sim::PortFlushCount(GetWindowPort(window)), flushes + (buffered ? 1 : 0));

  // Every window is invalidated whole.
  ShowWindow(window);
  BeginUpdate(window);
  EndUpdate(window);
  InvalidateAllWindows();
  RgnHandle update = NewRgn();
  GetWindowUpdateRgn(window, update);
  Rect updated{};
  GetRegionBounds(update, &updated);
  EXPECT_LE(updated.top, 0);
  EXPECT_LE(updated.left, 0);
  EXPECT_GE(updated.bottom, 200);
  EXPECT_GE(updated.right, 300);
  DisposeRgn(update);
}

TEST_F(WindowRectsTest, TheScrollBarWidthIsTheThemesWhenTheAppearanceManagerIsThere) {
  EXPECT_EQ(GetScrollBarWidth(), 15);
  platform::sim::SetThemeMetricsFail(true);
  EXPECT_EQ(GetScrollBarWidth(), 16);
  platform::sim::SetThemeMetricsFail(false);
  platform::sim::SetGestalt('appr', 0);
  EXPECT_EQ(GetScrollBarWidth(), 16);
  platform::sim::ResetTheme();
}

// The screen a window shows most on, less the window's frame insets; the
// main screen when it meets none; nothing without a window.
TEST_F(WindowRectsTest, TheUsableScreenIsTheOneShowingMostOfTheWindow) {
  platform::sim::SetMainScreenBounds(Rect{0, 0, 600, 800});
  platform::sim::AddScreenDevice(Rect{0, 800, 600, 1600});
  struct Case {
    const char* what;
    Rect content;
    Rect screen;  // before the insets
  } cases[] = {
      {"on the main screen", {60, 40, 260, 340}, {0, 0, 600, 800}},
      {"mostly on the second", {60, 700, 260, 1000}, {0, 800, 600, 1600}},
      {"on none", {900, 2000, 1000, 2100}, {0, 0, 600, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &c.content, &window), noErr);
    Rect structure{}, content{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    GetWindowBounds(window, kWindowContentRgn, &content);
    Rect usable{1, 2, 3, 4};
    ASSERT_TRUE(GetUsableScreenBounds(window, &usable));
    const Rect expected{SInt16(c.screen.top + content.top - structure.top),
                        SInt16(c.screen.left + content.left - structure.left),
                        SInt16(c.screen.bottom - (structure.bottom - content.bottom)),
                        SInt16(c.screen.right - (structure.right - content.right))};
    EXPECT_TRUE(Same(usable, expected)) << Show(usable);
    EXPECT_GT(content.top - structure.top, 0) << "a titled window has a top inset";
    DisposeWindow(window);
  }
  Rect untouched{1, 2, 3, 4};
  EXPECT_FALSE(GetUsableScreenBounds(nullptr, &untouched));
  EXPECT_TRUE(Same(untouched, Rect{1, 2, 3, 4}));
}

// The application's tool bar as the host answers selector 178; without a
// host: not shown, 0 high.
TEST_F(WindowRectsTest, TheHostToolBarInfoComesFromTheHost) {
  bool shown = true;
  SInt16 height = 9;
  GetHostToolBarInfo(&shown, &height);
  EXPECT_FALSE(shown);
  EXPECT_EQ(height, 0);
  HostHooks().hostCallback = [](SInt32 selector, HostParamBlock* block) {
    if (selector != -kHostSelToolBarInfo) return;
    block->longs[0] = 1;
    block->longs[1] = 46;
  };
  GetHostToolBarInfo(&shown, &height);
  HostHooks().hostCallback = nullptr;
  EXPECT_TRUE(shown);
  EXPECT_EQ(height, 46);
}

}  // namespace
