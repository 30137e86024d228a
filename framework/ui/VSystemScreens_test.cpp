#include "framework/ui/VSystemScreens.h"

#include <gtest/gtest.h>

#include "framework/ui/WindowFrameWidths.h"
#include "platform/ui/Windows.h"

namespace {

struct Box {
  SInt32 left, top, width, height;
};

void ExpectBox(const VShape& s, Box b, const char* what) {
  EXPECT_EQ(s.GetLeft(), b.left) << what;
  EXPECT_EQ(s.GetTop(), b.top) << what;
  EXPECT_EQ(s.GetWidth(), b.width) << what;
  EXPECT_EQ(s.GetHeight(), b.height) << what;
}

// Three screens: the main one (1024 x 768 at 0,0), one to its right at
// 1024,0 (800 x 600) and an inactive one below.
class VSystemScreensTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::sim::ResetWindows(); }
  void TearDown() override { platform::sim::ResetWindows(); }
  void AddScreens() {
    right_ = platform::sim::AddScreenDevice(Rect{0, 1024, 600, 1824});
    inactive_ = platform::sim::AddScreenDevice(Rect{768, 0, 1536, 1024}, false);
  }
  GDHandle right_ = nullptr;
  GDHandle inactive_ = nullptr;
};

TEST_F(VSystemScreensTest, TheHeadlessHostHasOneMainScreenUnderAMenuBar) {
  EXPECT_EQ(VSystemScreens::GetMenuBarHeight(true), 18);
  EXPECT_EQ(VSystemScreens::GetMenuBarHeight(false), GetMBarHeight());
  VRect main;
  VSystemScreens::GetMainScreenBounds(&main);
  ExpectBox(main, {0, 0, 1024, 768}, "main");
  EXPECT_EQ(GetNextDevice(GetDeviceList()), nullptr);
  EXPECT_TRUE(TestDeviceAttribute(GetMainDevice(), mainScreen));

  platform::sim::SetMainScreenBounds(Rect{0, 0, 900, 1440});
  VSystemScreens::GetMainScreenBounds(&main);
  ExpectBox(main, {0, 0, 1440, 900}, "resized main");
  // The desktop is the screen less the menu bar.
  VRect desktop;
  EXPECT_TRUE(VSystemScreens::GetScreenBoundsAt(&desktop, nullptr));
  ExpectBox(desktop, {0, GetMBarHeight(), 1440, 900 - GetMBarHeight()}, "desktop");
}

TEST_F(VSystemScreensTest, DevicesAreFoundByTheGreatestShareOfARectangle) {
  AddScreens();
  struct Case {
    Box rect;
    int device;  // 0 main, 1 right
  } cases[] = {
      {{100, 100, 50, 50}, 0},
      {{1000, 100, 100, 50}, 1},  // 24 columns on main, 76 on the right one
      {{980, 100, 80, 50}, 0},    // 44 against 36
      {{5000, 5000, 10, 10}, 0},  // on no screen: the main device
      {{100, 900, 50, 50}, 0},    // only on the inactive screen
      {{1100, 100, 0, 0}, 0},     // empty: no area anywhere
  };
  for (const Case& c : cases) {
    const GDHandle want = c.device == 0 ? GetMainDevice() : right_;
    EXPECT_EQ(VSystemScreens::GetDeviceForRect(
                  VRect(c.rect.left, c.rect.top, c.rect.width, c.rect.height)),
              want)
        << c.rect.left << "," << c.rect.top;
  }
}

TEST_F(VSystemScreensTest, BoundsAtAPointComeFromTheFirstActiveScreenHoldingIt) {
  AddScreens();
  struct Case {
    SInt32 x, y;
    bool found;
    Box bounds;
  } cases[] = {
      {10, 10, true, {0, 0, 1024, 768}},
      {1024, 0, true, {1024, 0, 800, 600}},
      {1823, 599, true, {1024, 0, 800, 600}},
      {1824, 10, false, {0, 0, 0, 0}},   // right edge is outside
      {100, 800, false, {0, 0, 0, 0}},   // inactive screen
      {1500, 700, false, {0, 0, 0, 0}},  // below the right screen
  };
  for (const Case& c : cases) {
    VRect out(1, 1, 1, 1);
    const VPoint p(c.x, c.y);
    EXPECT_EQ(VSystemScreens::GetScreenBoundsAt(&out, &p), c.found) << c.x << "," << c.y;
    ExpectBox(out, c.bounds, "at point");
    ExpectBox(VSystemScreens::GetDeviceBoundsAt(&p), c.bounds, "value");
    ExpectBox(VSystemScreens::GetDeviceBoundsAt2(&p), c.bounds, "value 2");
  }
  // The desktop spans both active screens, without the menu bar; the
  // inactive screen adds nothing.
  ExpectBox(VSystemScreens::GetDeviceBoundsAt(nullptr), {0, 0, 1824, 768}, "desktop");
  Rect gray;
  GetRegionBounds(GetGrayRgn(), &gray);
  EXPECT_FALSE(PtInRgn(Point{5, 5}, GetGrayRgn()));  // in the menu bar
  EXPECT_TRUE(PtInRgn(Point{5, 1030}, GetGrayRgn()));
}

TEST_F(VSystemScreensTest, MaxContentIsTheWindowsScreenLessItsFrame) {
  AddScreens();
  const Rect onRight{100, 1300, 300, 1600};
  WindowRef titled = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &onRight, &titled), noErr);
  SInt32 l = 0, t = 0, r = 0, b = 0;
  GetWindowFrameWidths(titled, &l, &t, &r, &b);
  EXPECT_EQ(l, kWindowFrameWidth);
  EXPECT_EQ(t, kWindowFrameWidth + kWindowTitleBarHeight);
  EXPECT_EQ(r, kWindowFrameWidth);
  EXPECT_EQ(b, kWindowFrameWidth);
  VRect max;
  VSystemScreens::GetWindowMaxContentBounds(titled, &max);
  ExpectBox(max, {1024 + l, t, 800 - l - r, 600 - t - b}, "titled window on the right screen");

  // A window straddling both screens belongs to the one holding more of it.
  MoveWindow(titled, 800, 100, false);
  VSystemScreens::GetWindowMaxContentBounds(titled, &max);
  ExpectBox(max, {l, t, 1024 - l - r, 768 - t - b}, "moved onto the main screen");

  // A window that is gone has no frame: the main screen as it is.
  DisposeWindow(titled);
  GetWindowFrameWidths(titled, &l, &t, &r, &b);
  EXPECT_EQ(l + t + r + b, 0);
  VSystemScreens::GetWindowMaxContentBounds(titled, &max);
  ExpectBox(max, {0, 0, 1024, 768}, "no window");
}

}  // namespace
