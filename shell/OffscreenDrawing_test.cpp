#include "shell/OffscreenDrawing.h"

#include <gtest/gtest.h>

#include "platform/Memory.h"
#include "platform/draw/Regions.h"
#include "shell/ShellTestSupport.h"

namespace shell {
namespace {

bool IsBlackAt(CGrafPtr port, SInt16 h, SInt16 v) {
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(port, nullptr);
  RGBColor c;
  GetCPixel(h, v, &c);
  SetGWorld(saved, device);
  return c.red == 0 && c.green == 0 && c.blue == 0;
}

// A 100 x 100 world standing for a window's port, current, with the
// buffering mode on.
class OffscreenDrawingTest : public test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    const Rect bounds{0, 0, 100, 100};
    ASSERT_EQ(NewGWorld(&target_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(target_, nullptr);
    SetOffscreenDrawingMode(kOffscreenModeTemporary);
  }
  void TearDown() override {
    ResetOffscreenDrawing();
    DisposeGWorld(target_);
    platform::sim::ResetMemoryHooks();
    SchedulerFixture::TearDown();
  }
  GWorldPtr target_ = nullptr;
};

TEST_F(OffscreenDrawingTest, ModeMinusFourIsStoredAsZero) {
  SetOffscreenDrawingMode(kOffscreenModeOff);
  EXPECT_EQ(SetOffscreenDrawingMode(kOffscreenModeKept), kOffscreenModeOff);
  EXPECT_EQ(GetOffscreenDrawingMode(), 0);
  EXPECT_EQ(SetOffscreenDrawingMode(kOffscreenModeOff), 0);
  // The mode in force follows only at the next outermost begin.
  EXPECT_EQ(GetCurrentOffscreenMode(), 0);
  const Rect r{10, 10, 20, 20};
  BeginOffscreenDrawInPort(&r, target_);
  EXPECT_EQ(GetCurrentOffscreenMode(), kOffscreenModeOff);
  EndOffscreenDraw();
}

TEST_F(OffscreenDrawingTest, ModeOffOwnsNothingAndDrawsStraightIntoThePort) {
  SetOffscreenDrawingMode(kOffscreenModeOff);
  const Rect r{10, 10, 20, 20};
  BeginOffscreenDrawInPort(&r, target_);
  EXPECT_EQ(GetActiveOffscreen(), nullptr);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
  EXPECT_EQ(OffscreenDrawing().nesting, 0);
  PaintRect(&r);
  EXPECT_TRUE(IsBlackAt(target_, 12, 12));
  EndOffscreenDraw();
  EXPECT_EQ(OffscreenDrawing().owner, -1);
  EXPECT_EQ(OffscreenDrawing().nesting, 0);
}

TEST_F(OffscreenDrawingTest, TheBufferKeepsThePortsCoordinatesFromZero) {
  const Rect r{10, 20, 50, 80};
  BeginOffscreenDrawInPort(&r, target_);
  GWorldPtr buffer = GetActiveOffscreen();
  ASSERT_NE(buffer, nullptr);
  Rect bounds;
  GetPortBounds(buffer, &bounds);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.bottom, 50);
  EXPECT_EQ(bounds.right, 80);
  EXPECT_EQ(GetRealPortForOffscreen(buffer), target_);
  EXPECT_EQ(GetRealPortForOffscreen(target_), target_);
  CancelOffscreenDraw();
}

TEST_F(OffscreenDrawingTest, NestedBeginsShareOneBufferAndTheOutermostEndCopies) {
  const Rect r{10, 10, 40, 40};
  BeginOffscreenDrawInPort(&r, target_);
  GWorldPtr buffer = GetActiveOffscreen();
  ASSERT_NE(buffer, nullptr);
  BeginOffscreenDrawInPort(&r, target_);
  EXPECT_EQ(GetActiveOffscreen(), buffer);
  EXPECT_EQ(OffscreenDrawing().activeCount, 2);
  PaintRect(&r);
  EXPECT_FALSE(IsBlackAt(target_, 20, 20)) << "drawn into the buffer, not yet the port";
  EndOffscreenDraw();
  EXPECT_EQ(GetActiveOffscreen(), buffer);
  EXPECT_FALSE(IsBlackAt(target_, 20, 20));
  EndOffscreenDraw();
  EXPECT_EQ(GetActiveOffscreen(), nullptr);
  EXPECT_TRUE(IsBlackAt(target_, 20, 20));
  EXPECT_FALSE(IsBlackAt(target_, 45, 45)) << "only the buffered rectangle is copied";
  CGrafPtr now = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&now, &device);
  EXPECT_EQ(now, target_);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
}

TEST_F(OffscreenDrawingTest, CancelDiscardsTheBufferedDrawing) {
  const Rect r{10, 10, 40, 40};
  BeginOffscreenDraw(&r);
  PaintRect(&r);
  CancelOffscreenDraw();
  EXPECT_FALSE(IsBlackAt(target_, 20, 20));
  EXPECT_EQ(GetActiveOffscreen(), nullptr);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
}

TEST_F(OffscreenDrawingTest, TheBufferTakesThePortsTextAndColours) {
  TextFont(3);
  TextSize(14);
  TextFace(bold);
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  const Rect r{0, 0, 10, 10};
  BeginOffscreenDraw(&r);
  GWorldPtr buffer = GetActiveOffscreen();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(GetPortTextFont(buffer), 3);
  EXPECT_EQ(GetPortTextSize(buffer), 14);
  EXPECT_EQ(GetPortTextFace(buffer), bold);
  RGBColor fore;
  GetForeColor(&fore);
  EXPECT_EQ(fore.red, 0xFFFF);
  EXPECT_EQ(fore.green, 0);
  CancelOffscreenDraw();
}

TEST_F(OffscreenDrawingTest, ABufferThatCannotBeMadeLeavesDrawingInThePort) {
  platform::sim::FailAllocationAfter(1);
  const Rect r{10, 10, 40, 40};
  BeginOffscreenDrawInPort(&r, target_);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(GetActiveOffscreen(), nullptr);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
  EXPECT_EQ(OffscreenDrawing().nesting, 0);
  PaintRect(&r);
  EXPECT_TRUE(IsBlackAt(target_, 20, 20));
  EndOffscreenDraw();
  EXPECT_EQ(OffscreenDrawing().owner, -1);
}

// Process A begins and yields with the buffer owned; B begins, draws, ends;
// A then ends. B's drawing reaches the port at once and B's end leaves A's
// buffer alone.
TEST_F(OffscreenDrawingTest, AnotherProcessDrawsStraightIntoItsPortWhileOneOwnsTheBuffer) {
  struct Seen {
    SInt16 ownerWhileB = 0;
    bool bActive = true;
    bool bDrawnAtOnce = false;
    bool aStillBuffered = false;
    bool aCopiedAtEnd = false;
    int stage = 0;
  };
  static Seen seen;
  static GWorldPtr target;
  seen = Seen{};
  target = target_;
  const SInt16 a = NewProcessEntry(
      [] {
        SetGWorld(target, nullptr);
        const Rect r{0, 0, 30, 30};
        BeginOffscreenDraw(&r);
        PaintRect(&r);
        seen.stage = 1;
        while (seen.stage != 2) YieldToMainFiber();
        seen.aStillBuffered = GetActiveOffscreen() != nullptr && !IsBlackAt(target, 5, 5);
        EndOffscreenDraw();
        seen.aCopiedAtEnd = IsBlackAt(target, 5, 5);
        seen.stage = 3;
        for (;;) YieldToMainFiber();
      },
      1, 0, 0);
  const SInt16 b = NewProcessEntry(
      [] {
        while (seen.stage != 1) YieldToMainFiber();
        SetGWorld(target, nullptr);
        const Rect r{50, 50, 60, 60};
        BeginOffscreenDraw(&r);
        seen.ownerWhileB = OffscreenDrawing().owner;
        seen.bActive = GetActiveOffscreen() != nullptr;
        PaintRect(&r);
        seen.bDrawnAtOnce = IsBlackAt(target, 55, 55);
        EndOffscreenDraw();
        seen.stage = 2;
        for (;;) YieldToMainFiber();
      },
      1, 0, 0);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  for (int i = 0; i < 20 && seen.stage != 3; ++i) Walk();
  ASSERT_EQ(seen.stage, 3);
  EXPECT_EQ(seen.ownerWhileB, a);
  EXPECT_FALSE(seen.bActive);
  EXPECT_TRUE(seen.bDrawnAtOnce);
  EXPECT_TRUE(seen.aStillBuffered);
  EXPECT_TRUE(seen.aCopiedAtEnd);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
}

}  // namespace
}  // namespace shell
