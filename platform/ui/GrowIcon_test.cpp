/*
 * Draws the size box while another port is current and the window's pen is altered, then checks
 * that both are unchanged and probes pixels on and around the outline.
 */
#include "platform/ui/GrowIcon.h"

#include <gtest/gtest.h>

#include "platform/draw/QuickDraw.h"

namespace {

bool IsBlack(const RGBColor& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

TEST(GrowIconTest, TheBoxIsFramedAtTheContentsBottomRight) {
  Rect bounds{100, 100, 130, 140};  // content 40 wide, 30 high
  WindowRef w = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &w), noErr);
  CGrafPtr other = CreateNewPort();
  SetPort(other);
  SetPortWindowPort(w);
  // A thick pen in exclusive-or mode would spoil the outline if it were used for drawing.
  PenSize(3, 4);
  PenMode(patXor);
  SetPort(other);

  DrawGrowIcon(w);

  GrafPtr current = nullptr;
  GetPort(&current);
  EXPECT_EQ(current, other);
  // The pen belongs to the port, so the window's port must be current before its pen and pixels
  // are read.
  SetPortWindowPort(w);
  PenState pen{};
  GetPenState(&pen);
  EXPECT_EQ(pen.pnSize.h, 3);
  EXPECT_EQ(pen.pnMode, patXor);
  struct Probe {
    SInt16 h, v;
    bool black;
  };
  // The box runs from (25, 15) to (40, 30), its outline one pixel wide.
  const Probe probes[] = {{25, 15, true},  {39, 15, true},  {25, 29, true},  {39, 29, true},
                          {32, 15, true},  {26, 16, false}, {38, 28, false}, {24, 15, false},
                          {25, 14, false}, {10, 10, false}};
  for (const Probe& p : probes) {
    RGBColor c;
    GetCPixel(p.h, p.v, &c);
    EXPECT_EQ(IsBlack(c), p.black) << p.h << "," << p.v;
  }
  DisposePort(other);
  platform::sim::ResetPorts();
  platform::sim::ResetWindows();
}

}  // namespace
