/*
 * Runs the screen, offscreen and computing painters against simulated ports and judges them by the
 * pixels that reach the window, the log of drawing operations and the painter's own state. The
 * fixture gives each case a fresh 64 x 48 window whose port the screen painters draw into. The
 * screen painter cases follow one path: begin a buffer for a frame, draw, then copy or discard,
 * and check that the window changes at the copy and not before. The last two cases check the port
 * an offscreen or computing painter makes for itself.
 */
#include "framework/ui/views/PainterKinds.h"

#include <gtest/gtest.h>

#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Memory.h"

namespace {

using views::test::PlacedTestFrame;
using views::test::ViewsTest;

constexpr UInt32 kKindsRed = 0xFF0000, kKindsBlue = 0x0000FF, kKindsGreen = 0x00FF00,
                 kKindsWhite = 0xFFFFFF;

// Counts the bit copies logged for a port since its log was last cleared, so a case that wants its
// own copies alone must clear the log first.
size_t BitsCopies(CGrafPtr port) {
  size_t n = 0;
  for (const auto& op : platform::sim::PortDrawLog(port))
    if (op.kind == platform::sim::DrawKind::kBits) ++n;
  return n;
}

class PainterKindsTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    window_ = MakeWindow(64, 48);
    port_ = GetWindowPort(window_);
  }
  WindowRef window_ = nullptr;
  CGrafPtr port_ = nullptr;
};

// Three squares go into one buffer by different routes: red and blue by rectangle copies that keep
// the buffer, green by the final copy of the whole. Each colour is looked for before or after its
// own copy, which tells a late copy from drawing that leaked straight into the window.
TEST_F(PainterKindsTest, KeptCopiesReachTheWindowAndTheLastOneEndsTheBuffer) {
  VScreenPainter painter(port_);
  PlacedTestFrame frame(10, 8, 20, 16);
  PlacedTestFrame other(0, 0, 5, 5);
  painter.BeginOffscreen(&frame);
  ASSERT_TRUE(painter.IsRedirected());
  CGrafPtr buffer = painter.GetCurrentPort();
  SInt32 x, y;
  // The origin reads as the frame's place in the window, so window coordinates still fit a buffer
  // that begins at the frame's corner. Pushing (10, 8) later makes (0, 0) mean that corner.
  painter.GetOrigin(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 8);
  // A nested buffer for the second frame would show as another port and an origin of (0, 0); both
  // must stay as they were.
  painter.BeginOffscreen(&other);  // does not nest
  EXPECT_EQ(painter.GetCurrentPort(), buffer);
  painter.GetOrigin(&x, &y);
  EXPECT_EQ(x, 10);

  // The frame draws in its own coordinates, its window origin pushed.
  painter.PushOrigin(10, 8);
  painter.SetFillColorRGB(Packed(kKindsRed));
  painter.FillRectCoords(0, 0, 4, 4);
  EXPECT_EQ(PixelRGB(port_, 10, 8), kKindsWhite);  // not copied yet
  const VRect first(0, 0, 4, 4);
  painter.CopyOffscreenRect(&first, true);
  EXPECT_EQ(PixelRGB(port_, 10, 8), kKindsRed);
  // The copied square is 4 wide from window column 10, so column 14 is the first one outside it.
  EXPECT_EQ(PixelRGB(port_, 14, 8), kKindsWhite);
  EXPECT_EQ(painter.GetCurrentPort(), buffer);
  painter.SetFillColorRGB(Packed(kKindsBlue));
  painter.FillRectCoords(6, 0, 4, 4);
  const VRect second(6, 0, 4, 4);
  painter.CopyOffscreenRect(&second, true);
  EXPECT_EQ(PixelRGB(port_, 16, 8), kKindsBlue);
  painter.SetFillColorRGB(Packed(kKindsGreen));
  painter.FillRectCoords(12, 0, 4, 4);
  // Green sits at frame column 12, window column 22, outside both rectangles copied so far.
  EXPECT_EQ(PixelRGB(port_, 22, 8), kKindsWhite);
  painter.PopOrigin();
  // This copy takes the whole buffer, so green arrives and red is written again from the kept
  // buffer. Passing false also ends the redirection, which must take the shifted origin and the
  // saved window clip off their stacks.
  painter.CopyOffscreen(false);
  EXPECT_EQ(PixelRGB(port_, 22, 8), kKindsGreen);
  EXPECT_EQ(PixelRGB(port_, 10, 8), kKindsRed);
  EXPECT_FALSE(painter.IsRedirected());
  EXPECT_EQ(painter.GetOriginX(), 0);
  EXPECT_EQ(painter.GetOriginY(), 0);
  EXPECT_EQ(painter.GetClipDepth(), 0);

  // Drawing goes to the window again, in the colours the painter has now.
  painter.FillRectCoords(40, 30, 2, 2);
  EXPECT_EQ(PixelRGB(port_, 40, 30), kKindsGreen);
}

TEST_F(PainterKindsTest, ADirectPainterCopiesAndEndsNothing) {
  VScreenPainter painter(port_);
  // Cleared after the painter is made, so the count below covers just the four calls under test.
  platform::sim::ClearPortDrawLog(port_);
  const VRect rect(0, 0, 4, 4);
  VRegion region(0, 0, 4, 4);
  painter.CopyOffscreen(false);
  painter.CopyOffscreenRect(&rect, true);
  painter.CopyOffscreenRegion(&region, false);
  painter.EndOffscreen();
  EXPECT_EQ(BitsCopies(port_), 0u);
  EXPECT_FALSE(painter.IsRedirected());
  EXPECT_EQ(painter.GetClipDepth(), 0);
}

// The pushed origin (6, 2) puts content point (4, 6) at window (10, 8). For the copy the origin is
// the plain frame place, yet the rectangle is still given in scrolled coordinates. The copy has to
// take the scroll off itself; otherwise it would land at (14, 14).
TEST_F(PainterKindsTest, AScrolledFramesRectangleReachesItsVisiblePlace) {
  VScreenPainter painter(port_);
  PlacedTestFrame scrolled(10, 8, 20, 16, 4, 6);
  painter.BeginOffscreen(&scrolled);
  ASSERT_TRUE(painter.IsRedirected());
  // The content at scrolled (4, 6) is what shows at the frame's corner.
  painter.PushOrigin(10 - 4, 8 - 6);
  painter.SetFillColorRGB(Packed(kKindsRed));
  painter.FillRectCoords(4, 6, 3, 3);
  painter.PopOrigin();
  painter.PushOrigin(10, 8);
  const VRect visible(4, 6, 3, 3);
  painter.CopyOffscreenRect(&visible, false);
  painter.PopOrigin();
  EXPECT_EQ(PixelRGB(port_, 10, 8), kKindsRed);
  EXPECT_EQ(PixelRGB(port_, 12, 10), kKindsRed);
  // The red square covers window columns 10 to 12 and rows 8 to 10, so (12, 10) is its last pixel
  // and (13, 11) lies just past its corner.
  EXPECT_EQ(PixelRGB(port_, 13, 11), kKindsWhite);
}

TEST_F(PainterKindsTest, EndingTheBufferDiscardsItAndGivesTheWindowItsClip) {
  // Held by pointer so that the last round can destroy the painter inside the loop.
  auto painter = std::make_unique<VScreenPainter>(port_);
  SetGWorld(port_, nullptr);
  // A Rect lists top, left, bottom, right. This clip is the window's own, and its right edge of 30
  // is what each round looks for afterwards.
  const Rect clip{0, 0, 30, 30};
  ClipRect(&clip);
  PlacedTestFrame frame(2, 2, 10, 10);
  // Each way out: EndOffscreen, Reset, binding again, forgetting the port and
  // the destructor, with a clip saved inside and never restored.
  for (int way = 0; way < 5; ++way) {
    painter->BeginOffscreen(&frame);
    ASSERT_TRUE(painter->IsRedirected());
    painter->SaveClip(true);
    painter->SetFillColorRGB(Packed(kKindsRed));
    painter->FillRectCoords(0, 0, 4, 4);
    if (way == 0) painter->EndOffscreen();
    if (way == 1) painter->Reset();
    if (way == 2) painter->BindPort(port_);
    if (way == 3) {
      // Releasing leaves the painter without a port, so it is bound again before the shared checks
      // run.
      painter->ReleasePort(true);
      EXPECT_EQ(painter->GetCurrentPort(), nullptr);
      painter->BindPort(port_);
    }
    if (way == 4) {
      painter.reset();
      // The painter is gone here, and the checks below would go through a null pointer.
      break;
    }
    EXPECT_FALSE(painter->IsRedirected()) << way;
    EXPECT_EQ(painter->GetClipDepth(), 0) << way;
    RgnHandle now = NewRgn();
    GetPortClipRegion(port_, now);
    Rect bounds;
    GetRegionBounds(now, &bounds);
    DisposeRgn(now);
    EXPECT_EQ(bounds.right, 30) << way;
    // The 4 x 4 square covers this pixel, the frame's corner, so a copied buffer would have turned
    // it red.
    EXPECT_EQ(PixelRGB(port_, 2, 2), kKindsWhite) << way;
  }
}

// While redirected, the request is just remembered; the final copy draws the icon on the window
// and clears the request. The box is 15 pixels square, so in a 64 x 48 window it starts at (49,
// 33), and column 48 stays white.
TEST_F(PainterKindsTest, AGrowIconAskedForOffscreenIsDrawnAfterTheCopy) {
  VScreenPainter painter(port_);
  PlacedTestFrame whole(0, 0, 64, 48);
  painter.BeginOffscreen(&whole);
  painter.DrawGrowIcon();
  EXPECT_TRUE(painter.IsGrowIconPending());
  painter.CopyOffscreen(false);
  EXPECT_FALSE(painter.IsGrowIconPending());
  // The size box's outline at the bottom-right corner.
  EXPECT_EQ(PixelRGB(port_, 49, 33), 0x000000u);
  EXPECT_EQ(PixelRGB(port_, 63, 47), 0x000000u);
  EXPECT_EQ(PixelRGB(port_, 55, 40), kKindsWhite);
  EXPECT_EQ(PixelRGB(port_, 48, 33), kKindsWhite);
  // Directly: at once.
  SetGWorld(port_, nullptr);
  const Rect all{0, 0, 48, 64};
  // Wipes the icon left by the copy, so the black pixel checked next can come from the direct call
  // alone.
  EraseRect(&all);
  painter.DrawGrowIcon();
  EXPECT_EQ(PixelRGB(port_, 49, 33), 0x000000u);
}

// The minimum applies to the world, not to the reported size: a request for 3 x -5 makes an 8 x 1
// world, while the getters still answer 3 and -5.
TEST_F(PainterKindsTest, OffscreenPaintersAreAtLeastEightByOne) {
  struct Case {
    SInt32 width, height;
    SInt16 right, bottom;
  } cases[] = {{0, 0, 8, 1}, {3, -5, 8, 1}, {8, 1, 8, 1}, {20, 10, 20, 10}};
  for (const Case& c : cases) {
    VOffscreenPainter painter(c.width, c.height, 32);
    ASSERT_NE(painter.GetWorld(), nullptr) << c.width;
    Rect bounds;
    GetPortBounds(painter.GetWorld(), &bounds);
    EXPECT_EQ(bounds.right, c.right) << c.width;
    EXPECT_EQ(bounds.bottom, c.bottom) << c.width;
    EXPECT_EQ(painter.GetOffscreenWidth(), c.width);
    EXPECT_EQ(painter.GetOffscreenHeight(), c.height);
    EXPECT_EQ(painter.GetCurrentPort(), painter.GetWorld());
  }
  // The first world refused: the second try in temporary memory serves.
  const Rect some{0, 0, 16, 16};
  GWorldPtr refused = nullptr;
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(NewGWorld(&refused, 32, &some, nullptr, nullptr, 0), noErr);  // what a try meets
  // Armed again for the painter, whose own first try must now meet the refusal that the probe
  // above has shown.
  platform::sim::FailAllocationAfter(1);
  VOffscreenPainter retried(16, 16, 32);
  EXPECT_NE(retried.GetWorld(), nullptr);
  // With no budget at all the temporary memory try fails too, and the painter is left without a
  // world or a port.
  platform::sim::SetMemoryBudget(0);
  VOffscreenPainter none(16, 16, 32);
  platform::sim::SetMemoryBudget(-1);
  EXPECT_EQ(none.GetWorld(), nullptr);
  EXPECT_EQ(none.GetCurrentPort(), nullptr);
}

TEST_F(PainterKindsTest, TheComputingPainterMeasuresFarOffInAPortOfItsOwn) {
  VComputingPainter painter;
  ASSERT_NE(painter.GetCurrentPort(), nullptr);
  EXPECT_NE(painter.GetCurrentPort(), port_);
  EXPECT_EQ(painter.GetOriginX(), 20000);
  EXPECT_EQ(painter.GetOriginY(), 20000);
  EXPECT_EQ(painter.MeasureChars("bb", 2, VPainter::kMacRomanChars, 1.0), 10);
  EXPECT_FALSE(painter.IsRecorder());
  EXPECT_FALSE(painter.UsesLineWidthComments());
  EXPECT_EQ(painter.GetOffscreenWidth(), 0);
}

}  // namespace
