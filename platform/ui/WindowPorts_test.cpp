/*
 * Exercises the window ports and checks them against the window model in the same program. Each
 * test makes a window through the fixture, draws or converts points through its port, then reads
 * back pixels, rectangles or port state. The cases cover a port's lifetime, local and global
 * coordinates, the buffer behind a port, and clipping during an update. Rects are top, left,
 * bottom, right and Points are v, h, while GetCPixel, SizeWindow and MoveWindow take the
 * horizontal value first.
 */
#include <gtest/gtest.h>

#include "platform/Events.h"
#include "platform/ui/Windows.h"

namespace {

class WindowPortsTest : public ::testing::Test {
 protected:
  // Ports and windows live in program-wide state, so both are reset after each test and nothing
  // carries over into the next.
  void TearDown() override {
    platform::sim::ResetPorts();
    platform::sim::ResetWindows();
  }
  WindowRef MakeWindow(Rect bounds = Rect{100, 100, 300, 400}) {
    WindowRef w = nullptr;
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this function
    // returns one.
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &w), noErr);
    return w;
  }
};

bool SameWindowPortRect(const Rect& a, const Rect& b) { return EqualRect(&a, &b); }

TEST_F(WindowPortsTest, WindowPortsFollowTheirWindowAndGoWithIt) {
  WindowRef w = MakeWindow();
  CGrafPtr port = GetWindowPort(w);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(GetWindowPort(w), port);  // made once
  EXPECT_EQ(GetWindowFromPort(port), w);
  Rect r;
  EXPECT_TRUE(SameWindowPortRect(*GetPortBounds(port, &r), Rect{0, 0, 200, 300}));
  // Width comes first: 50 wide and 40 high reads back as bottom 40, right 50.
  SizeWindow(w, 50, 40, false);
  EXPECT_TRUE(SameWindowPortRect(*GetPortBounds(port, &r), Rect{0, 0, 40, 50}));
  SetPortWindowPort(w);
  DisposeWindow(w);
  EXPECT_FALSE(IsValidPort(port));
  // A non-null start value, so the null below can only have been written by GetPort.
  GrafPtr current = reinterpret_cast<GrafPtr>(1);
  GetPort(&current);
  EXPECT_EQ(current, nullptr);  // never left pointing at a freed port
}

TEST_F(WindowPortsTest, PointsMoveBetweenAWindowsPortAndTheScreen) {
  WindowRef w = MakeWindow(Rect{100, 50, 300, 400});  // content top 100, left 50
  CGrafPtr made = CreateNewPort();
  struct Case {
    CGrafPtr port;
    Point local, global;
  };
  const Case cases[] = {
      {GetWindowPort(w), Point{0, 0}, Point{100, 50}},
      {GetWindowPort(w), Point{-5, 7}, Point{95, 57}},
      {made, Point{12, 34}, Point{12, 34}},  // a port of no window
      {nullptr, Point{12, 34}, Point{12, 34}},
  };
  for (const Case& c : cases) {
    // The null case leaves no current port, and points then pass through unchanged.
    SetPort(c.port);
    Point p = c.local;
    LocalToGlobal(&p);
    EXPECT_EQ(p.v, c.global.v);
    EXPECT_EQ(p.h, c.global.h);
    GlobalToLocal(&p);
    EXPECT_EQ(p.v, c.local.v);
    EXPECT_EQ(p.h, c.local.h);
    platform::sim::SetMouse(c.global, false);
    Point mouse{0, 0};
    GetMouse(&mouse);
    EXPECT_EQ(mouse.v, c.local.v);
    EXPECT_EQ(mouse.h, c.local.h);
  }
  // Horizontal 10, vertical 20, so local (0, 0) must land at v 20, h 10.
  MoveWindow(w, 10, 20, false);  // the port follows its window
  SetPortWindowPort(w);
  Point p{0, 0};
  LocalToGlobal(&p);
  EXPECT_EQ(p.v, 20);
  EXPECT_EQ(p.h, 10);
  // The loop moved the simulated mouse, and TearDown names only ports and windows.
  platform::sim::ResetInputState();
  DisposePort(made);
}

TEST_F(WindowPortsTest, AWindowsPortIsABufferThatFollowsTheWindow) {
  WindowRef w = MakeWindow(Rect{100, 100, 110, 120});  // 20 x 10
  CGrafPtr port = GetWindowPort(w);
  EXPECT_TRUE(QDIsPortBuffered(port));
  SetPort(port);
  PixMapHandle pm = GetPortPixMap(port);
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(GetPixDepth(pm), (**GetMainDevice()).pixelSize);
  const Rect all{0, 0, 10, 20};
  PaintRect(&all);  // black
  RGBColor c;
  // The last pixel of the 20 x 10 port.
  GetCPixel(19, 9, &c);
  EXPECT_EQ(c.red, 0);
  // Grown: what was drawn stays at the top-left, the new area is white.
  SizeWindow(w, 30, 12, false);
  GetCPixel(19, 9, &c);
  EXPECT_EQ(c.red, 0);
  // Outside the old 20 x 10 area, inside the new 30 x 12 one.
  GetCPixel(25, 11, &c);
  EXPECT_EQ(c.red, 0xFFFF);
  Rect bounds;
  GetPixBounds(GetPortPixMap(port), &bounds);
  EXPECT_EQ(bounds.right, 30);
  EXPECT_EQ(bounds.bottom, 12);
  // The visible region is the whole port.
  RgnHandle vis = NewRgn();
  GetPortVisibleRegion(port, vis);
  GetRegionBounds(vis, &bounds);
  EXPECT_EQ(bounds.right, 30);
  // Flushes are counted.
  QDFlushPortBuffer(port, nullptr);
  QDFlushPortBuffer(port, nullptr);
  EXPECT_EQ(platform::sim::PortFlushCount(port), 2);
  DisposeRgn(vis);
}

TEST_F(WindowPortsTest, DrawingBetweenBeginAndEndUpdateReachesOnlyTheUpdateRegion) {
  WindowRef w = MakeWindow(Rect{100, 100, 110, 120});
  CGrafPtr port = GetWindowPort(w);
  SetPort(port);
  const Rect stale{2, 3, 4, 6};  // rows 2-3, columns 3-5
  InvalWindowRect(w, &stale);
  BeginUpdate(w);
  const Rect all{0, 0, 10, 20};
  PaintRect(&all);
  EndUpdate(w);
  RGBColor c;
  GetCPixel(3, 2, &c);
  EXPECT_EQ(c.red, 0);
  // Column 6 is the rectangle's right edge, which is exclusive, so it stays white.
  GetCPixel(6, 2, &c);
  EXPECT_EQ(c.red, 0xFFFF);
  GetCPixel(0, 0, &c);
  EXPECT_EQ(c.red, 0xFFFF);
  // After EndUpdate the whole port draws again.
  PaintRect(&all);
  GetCPixel(0, 0, &c);
  EXPECT_EQ(c.red, 0);
}

}  // namespace
