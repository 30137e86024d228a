// View scrollers: laying out the view and its bars (the size box corner
// included), keeping the bars in step with the content, the scroll
// messages and batches, scrolling drawn by redrawing or by moving pixels,
// and the text editor's modified rule.
#include "framework/ui/views/VViewScroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/VWindow.h"

namespace {

using views::test::CheckerRGB;
using views::test::CheckerView;
using views::test::FrameBounds;
using views::test::MessageRecorder;
using views::test::RecordingLook;

class ViewScrollerTest : public views::test::RecordingLookTest {
 protected:
  void TearDown() override {
    window_.reset();
    holder_.reset();
    RecordingLookTest::TearDown();
  }
  // A shown document window whose content is width x height.
  VWindow* MakeShownWindow(SInt32 width, SInt32 height, bool sizeBox) {
    window_ = ViewsTest::MakeShownWindow(40, 60, width, height, nullptr, sizeBox);
    return window_.get();
  }
  // A scroller over a checkerboard view, in a window or (without one) in a
  // recording parent.
  VViewScroller* MakeScroller(VView* parent, const VRect& rect, bool vertical, bool horizontal,
                              bool movesPixels = false) {
    VViewScroller* scroller = new VViewScroller(parent, vertical, horizontal, false, &rect);
    scroller->SetMovesPixels(movesPixels);
    view_ = new CheckerView(nullptr, nullptr, movesPixels);
    scroller->SetScrolledView(view_, false);
    view_->SetContentSize(600, 1000, false, 0);
    scroller->Layout(kInvalNone);
    return scroller;
  }
  VView* Holder() {
    if (!holder_) holder_ = std::make_unique<MessageRecorder>();
    return holder_.get();
  }

  std::unique_ptr<MessageRecorder> holder_;
  CheckerView* view_ = nullptr;
};

TEST_F(ViewScrollerTest, LayoutGivesTheViewTheRestAndLeavesTheSizeBoxFree) {
  struct Case {
    const char* name;
    bool vertical, horizontal, inSizeBoxWindow;
    std::vector<SInt32> view, verticalBar, horizontalBar;
  };
  const Case cases[] = {
      {"both bars", true, true, false, {0, 0, 285, 185}, {285, 0, 15, 186}, {0, 185, 286, 15}},
      {"both bars in the size box corner",
       true,
       true,
       true,
       {0, 0, 285, 185},
       {285, 0, 15, 186},
       {0, 185, 286, 15}},
      {"vertical bar alone", true, false, false, {0, 0, 285, 200}, {285, 0, 15, 200}, {}},
      {"vertical bar alone in the size box corner",
       true,
       false,
       true,
       {0, 0, 285, 200},
       {285, 0, 15, 185},
       {}},
      {"horizontal bar alone in the size box corner",
       false,
       true,
       true,
       {0, 0, 300, 185},
       {},
       {0, 185, 285, 15}},
      {"no bars", false, false, false, {0, 0, 300, 200}, {}, {}},
  };
  for (const Case& c : cases) {
    VView* parent = c.inSizeBoxWindow ? MakeShownWindow(300, 200, true) : Holder();
    VViewScroller* scroller = MakeScroller(parent, VRect(0, 0, 300, 200), c.vertical, c.horizontal);
    EXPECT_EQ(FrameBounds(view_), c.view) << c.name;
    EXPECT_EQ(FrameBounds(scroller->GetVerticalBar()), c.verticalBar) << c.name;
    EXPECT_EQ(FrameBounds(scroller->GetHorizontalBar()), c.horizontalBar) << c.name;
    EXPECT_EQ(scroller->GetInSizeBoxCorner(), c.inSizeBoxWindow) << c.name;
    delete scroller;
    window_.reset();
  }
}

TEST_F(ViewScrollerTest, BarsFollowTheContentSize) {
  VViewScroller* scroller = MakeScroller(Holder(), VRect(0, 0, 300, 200), true, true);
  VScrollBar* vertical = scroller->GetVerticalBar();
  VScrollBar* horizontal = scroller->GetHorizontalBar();
  EXPECT_TRUE(vertical->IsScrollable());
  EXPECT_EQ(vertical->GetMaximum(), 1000 - 185);
  EXPECT_EQ(vertical->GetPageSize(), 185);
  EXPECT_EQ(horizontal->GetMaximum(), 600 - 285);

  // Content that fits makes a bar not scrollable; growing it again (told
  // through -983) makes it scrollable with the new maximum.
  view_->SetContentSize(600, 100, true, kInvalNone);
  EXPECT_FALSE(vertical->IsScrollable());
  EXPECT_TRUE(horizontal->IsScrollable());
  view_->SetContentSize(600, 400, true, kInvalNone);
  EXPECT_TRUE(vertical->IsScrollable());
  EXPECT_EQ(vertical->GetMaximum(), 400 - 185);

  // Scrolling moves the bars' values with the view.
  scroller->HandleMessage(view_, kFrameMsgScrollV, 150);
  EXPECT_EQ(view_->GetScrollV(), 150);
  EXPECT_EQ(vertical->GetValue(), 150);
  scroller->HandleMessage(view_, kFrameMsgScrollBoth, intptr_t((UInt32(UInt16(-5)) << 16) | 40));
  EXPECT_EQ(view_->GetScrollV(), 190);
  EXPECT_EQ(view_->GetScrollH(), 0);  // clamped at the start
  scroller->HandleMessage(view_, kFrameMsgScrollBoth, intptr_t((UInt32(30) << 16) | UInt16(-20)));
  EXPECT_EQ(view_->GetScrollH(), 30);
  EXPECT_EQ(horizontal->GetValue(), 30);
  EXPECT_EQ(view_->GetScrollV(), 170);

  // A position set with notification reaches the bars through a layout;
  // without it the bars stay behind.
  view_->SetScrollV(60, false, 0);
  EXPECT_EQ(vertical->GetValue(), 170);
  view_->SetScrollV(90, true, kInvalNone);
  EXPECT_EQ(vertical->GetValue(), 90);
}

TEST_F(ViewScrollerTest, BarsAndViewsComeAndGo) {
  VViewScroller* scroller = MakeScroller(Holder(), VRect(0, 0, 300, 200), true, true);
  scroller->SetHorizontalScrollBar(false, true);
  EXPECT_EQ(scroller->GetHorizontalBar(), nullptr);
  EXPECT_EQ(FrameBounds(view_), (std::vector<SInt32>{0, 0, 285, 200}));
  EXPECT_EQ(scroller->CountChildren(), 2);

  // A new view replaces (and deletes) the old one.
  CheckerView* other = new CheckerView(nullptr, nullptr, false);
  scroller->SetScrolledView(other, true);
  EXPECT_EQ(scroller->GetTargetView(), other);
  EXPECT_EQ(scroller->CountChildren(), 2);
  EXPECT_EQ(other->GetParent(), scroller);
}

TEST_F(ViewScrollerTest, AScrollerWithoutParentIgnoresMessages) {
  auto scroller = std::make_unique<VViewScroller>(nullptr, true, false, false);
  CheckerView* view = new CheckerView(nullptr, nullptr, false);
  scroller->SetScrolledView(view, false);
  scroller->ResizeTo(300, 200, false);
  view->SetContentSize(300, 1000, true, 0);
  for (SInt32 message : {SInt32(kFrameMsgScrollV), SInt32(kFrameMsgScrollBatchBegin),
                         SInt32(kFrameMsgContentSizeChanged)})
    EXPECT_EQ(scroller->HandleMessage(view, message, 50), 0) << message;
  EXPECT_EQ(view->GetScrollV(), 0);
  scroller->BeginDestroy();
}

TEST_F(ViewScrollerTest, BatchesHoldTheWindowsOneDrawingSession) {
  VWindow* window = MakeShownWindow(300, 200, false);
  VViewScroller* scroller = MakeScroller(window, VRect(0, 0, 300, 200), true, true);

  // -971 alone changes nothing.
  EXPECT_EQ(scroller->HandleMessage(scroller, kFrameMsgScrollBatchEnd, 0), 1);
  EXPECT_FALSE(scroller->IsBatchOpen());
  VPainter* painter = window->GetPainter();
  ASSERT_NE(painter, nullptr);
  window->ReleasePainter();

  EXPECT_EQ(scroller->HandleMessage(scroller, kFrameMsgScrollBatchBegin, 0), 1);
  EXPECT_TRUE(scroller->IsBatchOpen());
  EXPECT_EQ(window->GetPainter(), nullptr);  // the batch holds the session
  // A second -972 keeps the one batch.
  scroller->HandleMessage(scroller, kFrameMsgScrollBatchBegin, 0);
  scroller->HandleMessage(scroller, kFrameMsgScrollBatchEnd, 0);
  EXPECT_FALSE(scroller->IsBatchOpen());
  painter = window->GetPainter();
  ASSERT_NE(painter, nullptr);
  window->ReleasePainter();

  // Tearing the scroller down in a batch ends the batch.
  scroller->HandleMessage(scroller, kFrameMsgScrollBatchBegin, 0);
  ASSERT_TRUE(scroller->IsBatchOpen());
  scroller->BeginDestroy();
  EXPECT_FALSE(scroller->IsBatchOpen());
  delete scroller;
  painter = window->GetPainter();
  EXPECT_NE(painter, nullptr);
  window->ReleasePainter();
}

TEST_F(ViewScrollerTest, ADeltaClampedToZeroDrawsTheContentOnceAndKeepsTheBars) {
  VWindow* window = MakeShownWindow(300, 200, false);
  VViewScroller* scroller = MakeScroller(window, VRect(0, 0, 300, 200), true, true);
  const SInt32 before = scroller->GetVerticalBar()->GetValue();
  view_->draws = 0;
  scroller->ScrollBy(0, -40, kInvalNow);
  EXPECT_EQ(view_->GetScrollV(), 0);
  EXPECT_EQ(scroller->GetVerticalBar()->GetValue(), before);
  EXPECT_EQ(view_->draws, 1);
  // Other modes move the position only.
  view_->draws = 0;
  scroller->ScrollBy(0, 40, kInvalPending);
  EXPECT_EQ(view_->GetScrollV(), 40);
  EXPECT_EQ(view_->draws, 0);
}

// Scrolling in every way reaches the screen as the content at the new
// position, whether the scroller redraws or moves pixels, in a batch or
// step by step.
TEST_F(ViewScrollerTest, EveryScrollShowsTheContentAtItsNewPosition) {
  struct Step {
    SInt32 message;
    intptr_t param;
  };
  const std::vector<Step> steps = {
      {kFrameMsgScrollV, 35},
      {kFrameMsgScrollH, 25},
      {kFrameMsgScrollBoth, intptr_t((UInt32(UInt16(-10)) << 16) | 50)},
      {kFrameMsgScrollV, 300},  // more than the view: nothing stays in place
      {kFrameMsgScrollV, -17},
  };
  for (bool movesPixels : {false, true}) {
    for (bool batch : {false, true}) {
      const std::string name = std::string(movesPixels ? "moving pixels" : "redrawing") +
                               (batch ? " in a batch" : " step by step");
      VWindow* window = MakeShownWindow(300, 200, false);
      VViewScroller* scroller =
          MakeScroller(window, VRect(10, 10, 200, 150), true, true, movesPixels);
      scroller->Invalidate(kInvalNow);
      CGrafPtr port = GetWindowPort(window->GetWindowRef());
      if (batch) scroller->HandleMessage(scroller, kFrameMsgScrollBatchBegin, 0);
      for (const Step& step : steps) {
        scroller->HandleMessage(view_, step.message, step.param);
        const SInt32 scrollH = view_->GetScrollH(), scrollV = view_->GetScrollV();
        for (SInt32 y = 0; y < view_->GetHeight(); y += 5) {
          for (SInt32 x = 0; x < view_->GetWidth(); x += 5) {
            ASSERT_EQ(PixelRGB(port, SInt16(10 + x), SInt16(10 + y)),
                      CheckerRGB(x + scrollH, y + scrollV))
                << name << ": at " << x << "," << y << " scrolled " << scrollH << "," << scrollV;
          }
        }
        EXPECT_EQ(scroller->GetVerticalBar()->GetValue(), scrollV) << name;
        EXPECT_EQ(scroller->GetHorizontalBar()->GetValue(), scrollH) << name;
      }
      if (batch) scroller->HandleMessage(scroller, kFrameMsgScrollBatchEnd, 0);
      // The pixels outside the scroller are never touched.
      EXPECT_EQ(PixelRGB(port, 5, 5), 0xFFFFFFu) << name;
      EXPECT_EQ(PixelRGB(port, 250, 100), 0xFFFFFFu) << name;
      window_.reset();
    }
  }
}

TEST_F(ViewScrollerTest, MovingPixelsRedrawsOnlyWhatCameIntoView) {
  VWindow* window = MakeShownWindow(300, 200, false);
  VViewScroller* scroller = MakeScroller(window, VRect(0, 0, 300, 200), true, true, true);
  scroller->Invalidate(kInvalNow);
  // A 20-pixel step fills the rows of 20 x 20 squares that the strip
  // 185 .. 205 crosses (two rows of 15: the view is 285 wide), not the 150
  // squares of the whole view.
  view_->draws = view_->fills = 0;
  scroller->HandleMessage(view_, kFrameMsgScrollV, 20);
  EXPECT_EQ(view_->draws, 1);
  EXPECT_EQ(view_->fills, 2 * 15);
  scroller->SetMovesPixels(false);
  view_->fills = 0;
  scroller->HandleMessage(view_, kFrameMsgScrollV, 20);
  EXPECT_EQ(view_->fills, 15 * 10);
  scroller->SetMovesPixels(true);
  // The bars, which were marked, are redrawn: the look saw their boxes.
  look_->boxes.clear();
  scroller->HandleMessage(view_, kFrameMsgScrollV, 20);
  bool sawVerticalThumb = false;
  for (const auto& box : look_->boxes) sawVerticalThumb |= box.type == kElementScrollThumbV;
  EXPECT_TRUE(sawVerticalThumb);
}

// A frame lying over the scroller keeps its pixels while the view's move
// under it.
class CoverFrame : public VFrame {
 public:
  CoverFrame(VView* parent, const VRect* rect) : VFrame(parent, rect) {}
  void Draw(VPainter* painter) override {
    painter->SetFillColorBytes(0x11, 0x22, 0x33);
    painter->FillRectCoords(0, 0, fWidth, fHeight);
  }
};

TEST_F(ViewScrollerTest, MovedPixelsStayUnderFramesAboveTheView) {
  VWindow* window = MakeShownWindow(300, 200, false);
  VViewScroller* scroller = MakeScroller(window, VRect(0, 0, 300, 200), true, true, true);
  const VRect over(50, 60, 30, 30);
  new CoverFrame(window, &over);
  window->Invalidate(kInvalPending);
  scroller->Invalidate(kInvalNow);
  VFrame* cover = window->GetLastChild();
  cover->Invalidate(kInvalNow);
  CGrafPtr port = GetWindowPort(window->GetWindowRef());
  ASSERT_EQ(PixelRGB(port, 60, 70), 0x112233u);
  scroller->HandleMessage(view_, kFrameMsgScrollV, 25);
  scroller->HandleMessage(view_, kFrameMsgScrollH, -0);
  scroller->HandleMessage(view_, kFrameMsgScrollBoth, intptr_t((UInt32(10) << 16) | 15));
  for (SInt32 y = 0; y < 185; y += 3) {
    for (SInt32 x = 0; x < 285; x += 3) {
      const bool covered = x >= 50 && x < 80 && y >= 60 && y < 90;
      const UInt32 want = covered ? 0x112233u : CheckerRGB(x + 10, y + 40);
      ASSERT_EQ(PixelRGB(port, SInt16(x), SInt16(y)), want) << "at " << x << "," << y;
    }
  }
}

TEST_F(ViewScrollerTest, TheWheelScrollsThroughABatch) {
  VWindow* window = MakeShownWindow(300, 200, false);
  MakeScroller(window, VRect(0, 0, 300, 200), true, true);
  VClic wheel;
  wheel.Set(50, 50);
  wheel.wheelDelta = -2;
  wheel.shiftKey = false;
  window->DispatchMouseWheel(&wheel);
  EXPECT_EQ(view_->GetScrollV(), 96);
  wheel.shiftKey = true;
  wheel.wheelDelta = -1;
  window->DispatchMouseWheel(&wheel);
  EXPECT_EQ(view_->GetScrollH(), 48);
}

}  // namespace
