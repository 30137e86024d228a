// Scrolled views: the scroll keys, the clamped deltas, the content size and
// its following of the view, points entering in content coordinates, the
// scroll information, invalidation of content rectangles and drawing
// shifted by the scroll position.
#include "framework/ui/views/VScrolledView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/system/KeyCodes.h"
#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/VWindow.h"
#include "platform/draw/Regions.h"

namespace {

using views::test::CheckerRGB;
using views::test::CheckerView;
using views::test::MessageRecorder;

// Remembers the last click and the last point it was asked about.
class ClickTarget : public VFrame {
 public:
  ClickTarget(VView* parent, const VRect* rect) : VFrame(parent, rect) {}
  bool Click(VClic* clic) override {
    clicked = true;
    clickH = clic->GetX();
    clickV = clic->GetY();
    return true;
  }
  bool clicked = false;
  SInt32 clickH = 0, clickV = 0;
};

// Snaps deltas to rows of 30 pixels.
class RowView : public VScrolledView {
 public:
  using VScrolledView::VScrolledView;
  // The target is cut down to a whole row by integer division, which rounds toward zero, and comes
  // back as a delta from the current position. From 100, a delta of 25 gives 125 / 30 * 30 = 120,
  // so 20 is returned. The result is not held to the scroll range here: from 0, a delta of -30
  // still gives -30.
  SInt32 AdjustScrollDeltaV(SInt32 delta, SInt32 current) override {
    const SInt32 target = ((current + delta) / 30) * 30;
    return target - current;
  }
};

// The fixture keeps only a plain pointer to the view and never deletes it; the recorder is its
// parent. With these sizes the vertical range ends at 1000 - 200 = 800 and the horizontal one at
// 600 - 300 = 300, which is where the expected numbers below come from.
class ScrolledViewTest : public views::test::ViewsTest {
 protected:
  // A 300 x 200 view at (0, 0) over 600 x 1000 of content in a recorder.
  void SetUp() override {
    ViewsTest::SetUp();
    parent_ = std::make_unique<MessageRecorder>();
    parent_->ResizeTo(300, 200, false);
    const VRect rect(0, 0, 300, 200);
    view_ = new VScrolledView(parent_.get(), &rect);
    // The third argument is false so that the parent is not told of the size and the recorder
    // starts without that message.
    view_->SetContentSize(600, 1000, false, 0);
  }
  void TearDown() override {
    // The frames must go before the base fixture takes down what it set up for them.
    parent_.reset();
    ViewsTest::TearDown();
  }
  std::unique_ptr<MessageRecorder> parent_;
  VScrolledView* view_ = nullptr;
};

TEST_F(ScrolledViewTest, ScrollKeysBecomeScrollMessagesToTheParent) {
  struct Case {
    UInt8 key;
    SInt32 message;
    SInt64 amount;
  };
  // Home and End ask for the whole content height of 1000 either way, and a page is the view
  // height less 10, so 200 gives 190. The arrows move 20 in both directions. None of these amounts
  // is clamped: the message carries the wish, and its receiver holds it to the range.
  const Case cases[] = {
      {kKeyCharHome, kFrameMsgScrollV, -1000},    {kKeyCharEnd, kFrameMsgScrollV, 1000},
      {kKeyCharPageUp, kFrameMsgScrollV, -190},   {kKeyCharPageDown, kFrameMsgScrollV, 190},
      {kKeyCharLeftArrow, kFrameMsgScrollH, -20}, {kKeyCharRightArrow, kFrameMsgScrollH, 20},
      {kKeyCharUpArrow, kFrameMsgScrollV, -20},   {kKeyCharDownArrow, kFrameMsgScrollV, 20},
  };
  for (const Case& c : cases) {
    // Clearing for each key lets the size check below prove that one key sends exactly one
    // message.
    parent_->messages.clear();
    EXPECT_TRUE(view_->HandleScrollKey(VKeySwitch(0, c.key, false, false, false))) << int(c.key);
    ASSERT_EQ(parent_->messages.size(), 1u) << int(c.key);
    EXPECT_EQ(parent_->messages[0].first, c.message) << int(c.key);
    EXPECT_EQ(parent_->messages[0].second, c.amount) << int(c.key);
  }
  parent_->messages.clear();
  // A key that does not scroll must be refused and send nothing, so that the caller can still use
  // it for something else.
  EXPECT_FALSE(view_->HandleScrollKey(VKeySwitch('a', 'a', false, false, false)));
  EXPECT_TRUE(parent_->messages.empty());

  // Without a parent there is nobody to send the message to, so even a scroll key counts as not
  // handled.
  VScrolledView orphan(nullptr);
  EXPECT_FALSE(orphan.HandleScrollKey(VKeySwitch(0, kKeyCharPageDown, false, false, false)));
}

TEST_F(ScrolledViewTest, KeysInAScrollerPageAndEndAtTheContentsEnd) {
  // A 200-pixel-high view over 1,000 pixels: page down by 190, end at 800.
  auto holder = std::make_unique<MessageRecorder>();
  const VRect area(0, 0, 300, 200);
  // The first two switches leave out both scroll bars, so the view gets the full 300 x 200 area
  // and the page size stays a round number.
  VViewScroller* scroller = new VViewScroller(holder.get(), false, false, false, &area);
  // The view starts with neither parent nor rectangle; SetScrolledView gives it its place in the
  // scroller.
  VScrolledView* view = new VScrolledView(nullptr);
  scroller->SetScrolledView(view, true);
  view->SetContentSize(300, 1000, true, 0);
  // Every position below rests on this height, so the test stops here if the scroller has not
  // sized the view.
  ASSERT_EQ(view->GetHeight(), 200);

  view->HandleScrollKey(VKeySwitch(0, kKeyCharPageDown, false, false, false));
  EXPECT_EQ(view->GetScrollV(), 190);
  // End asks for 1000 more from 190; the scroller stops at 1000 - 200 = 800.
  view->HandleScrollKey(VKeySwitch(0, kKeyCharEnd, false, false, false));
  EXPECT_EQ(view->GetScrollV(), 800);
  // At the end of the range a further step is still a valid key but must not move the content.
  view->HandleScrollKey(VKeySwitch(0, kKeyCharDownArrow, false, false, false));
  EXPECT_EQ(view->GetScrollV(), 800);
  view->HandleScrollKey(VKeySwitch(0, kKeyCharHome, false, false, false));
  EXPECT_EQ(view->GetScrollV(), 0);
}

TEST_F(ScrolledViewTest, DeltasAreClampedToTheScrollRange) {
  struct Case {
    const char* name;
    SInt32 contentHeight, scrollV, delta, expected;
  };
  // For 1000 pixels of content in a 200-pixel view the range is 0 to 800, so from 790 only 10 of
  // the 50 are left and from 100 only -100 of the -150. Content of 150 pixels fits in the view,
  // which makes the range empty and the answer 0.
  const Case cases[] = {
      {"near the end", 1000, 790, 50, 10},
      {"at the end", 1000, 800, 50, 0},
      {"at the start, upwards", 1000, 0, -10, 0},
      {"past the start", 1000, 100, -150, -100},
      {"zero", 1000, 300, 0, 0},
      {"content smaller than the view", 150, 0, 30, 0},
  };
  for (const Case& c : cases) {
    // The size is set before the position because the range that the position belongs to depends
    // on it.
    view_->SetContentSize(600, c.contentHeight, false, 0);
    view_->ScrollTo(0, c.scrollV, false, 0);
    EXPECT_EQ(view_->ClampScrollDeltaV(c.delta), c.expected) << c.name;
  }
  // The content is made wider than the fixture's 600 so that 650 lies inside the horizontal range.
  view_->SetContentSize(1000, 1000, false, 0);
  view_->ScrollTo(650, 0, false, 0);
  EXPECT_EQ(view_->ClampScrollDeltaH(100), 50);  // range end 1000 - 300
}

TEST_F(ScrolledViewTest, AdjustedDeltasSnapAndStillStayInRange) {
  auto parent = std::make_unique<MessageRecorder>();
  const VRect rect(0, 0, 300, 200);
  // The override is reached through ClampScrollDeltaV, which has to combine the snapping with the
  // range check.
  RowView* rows = new RowView(parent.get(), &rect);
  rows->SetContentSize(300, 1000, false, 0);
  rows->ScrollTo(0, 100, false, 0);
  // 100 + 25 = 125 lies in the row that starts at 120, so the delta shrinks from 25 to 20.
  EXPECT_EQ(rows->ClampScrollDeltaV(25), 20);   // to the row at 120
  // 100 - 5 = 95 falls back to the row at 90, so snapping may make a delta larger than the one
  // asked for.
  EXPECT_EQ(rows->ClampScrollDeltaV(-5), -10);  // to the row at 90
  rows->ScrollTo(0, 0, false, 0);
  // The snapped target would be -30, before the content's start; the range has the last word and
  // nothing moves.
  EXPECT_EQ(rows->ClampScrollDeltaV(-30), 0);
}

TEST_F(ScrolledViewTest, ContentSizeFollowsTheViewAndTellsTheParent) {
  parent_->messages.clear();
  // A width of -1 turns on following, so the content takes the view's 300, while the height of 500
  // is fixed. The last argument travels to the parent as the message's amount.
  view_->SetContentSize(-1, 500, true, 7);
  EXPECT_TRUE(view_->GetWidthFollowsView());
  EXPECT_FALSE(view_->GetHeightFollowsView());
  EXPECT_EQ(view_->GetContentWidth(), 300);
  EXPECT_EQ(view_->GetContentHeight(), 500);
  ASSERT_EQ(parent_->Of(kFrameMsgContentSizeChanged).size(), 1u);
  EXPECT_EQ(parent_->Of(kFrameMsgContentSizeChanged)[0].second, 7);

  // Only the following side changes with the view: the width goes to 250 and the height stays 500.
  view_->ResizeTo(250, 200, false);
  EXPECT_EQ(view_->GetContentWidth(), 250);
  EXPECT_EQ(view_->GetContentHeight(), 500);

  // Without notification the parent hears nothing and the switches stay.
  parent_->messages.clear();
  view_->SetContentHeight(700, false, 0);
  EXPECT_EQ(view_->GetContentHeight(), 700);
  EXPECT_TRUE(view_->GetWidthFollowsView());
  EXPECT_TRUE(parent_->Of(kFrameMsgContentSizeChanged).empty());
  // The same size again sends nothing.
  view_->SetContentSize(250, 700, true, 0);
  EXPECT_TRUE(parent_->Of(kFrameMsgContentSizeChanged).empty());
}

TEST_F(ScrolledViewTest, PointsEnterInContentCoordinates) {
  // A click at view point (10, 10) with the view scrolled to (0, 400)
  // reaches the content at (10, 410).
  const VRect whole(0, 0, 600, 1000);
  // This child fills the whole content, so any point inside the view that reaches the content hits
  // it.
  ClickTarget* content = new ClickTarget(view_, &whole);
  view_->ScrollTo(0, 400, false, 0);
  VClic clic;
  // The click is given in view coordinates; the view has to add its scroll position before a child
  // sees it, 10 + 400 = 410.
  clic.Set(10, 10);
  clic.released = false;
  clic.contextual = false;
  EXPECT_TRUE(view_->DispatchClick(&clic));
  EXPECT_TRUE(content->clicked);
  EXPECT_EQ(content->clickH, 10);
  EXPECT_EQ(content->clickV, 410);
  // The click is the parent's again afterwards.
  EXPECT_EQ(clic.GetY(), 10);

  // Hit tests: a small child at content (20, 420) is found at view (20, 20).
  const VRect small(20, 420, 10, 10);
  // The small child lies over the large one and was added later, so it has to win where both
  // contain the point.
  ClickTarget* child = new ClickTarget(view_, &small);
  // View point (25, 25) is content point (25, 425), inside the small child's 20 to 30 by 420 to
  // 430.
  EXPECT_EQ(view_->FindFrameAt(VPoint(25, 25)), child);
  // View point (25, 5) is content point (25, 405), above the small child, so the large one
  // answers.
  EXPECT_EQ(view_->FindFrameAt(VPoint(25, 5)), content);
  // With the large child gone, points beside the small one hit no child at all and the answer
  // falls to the view itself.
  delete content;
  // Off the children, the view answers for points inside its own frame
  // only, whatever the content coordinates.
  EXPECT_EQ(view_->FindFrameAt(VPoint(250, 150)), view_);
  // Content point (250, 650) exists in the 1000-pixel content, but the view point lies below the
  // view's 200-pixel frame.
  EXPECT_EQ(view_->FindFrameAt(VPoint(250, 250)), nullptr);

  // Children are placed in content coordinates.
  SInt32 h, v;
  // The origin comes back with the scroll position taken off: 420 - 400 = 20, and after scrolling
  // to 410 it is 10. The child's place in the content does not change.
  child->GetOrigin(&h, &v);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(v, 20);
  view_->ScrollTo(0, 410, false, 0);
  child->GetOrigin(&h, &v);
  EXPECT_EQ(v, 10);
}

TEST_F(ScrolledViewTest, ScrollInfoClampsThePositionIntoTheRange) {
  struct Case {
    const char* name;
    SInt32 contentHeight, scrollV, value, max, page;
  };
  const Case cases[] = {
      {"inside", 1000, 300, 300, 800, 200},
      {"past the end of a shrunk content", 500, 450, 300, 300, 200},
      {"content smaller than the view", 150, 100, 0, 0, 200},
  };
  for (const Case& c : cases) {
    // The content is made large first so that the position can be reached; only then is it shrunk
    // under that position. At 450 with 500 pixels left, the range ends at 500 - 200 = 300 and the
    // value must fall to 300.
    view_->SetContentSize(600, 1000, false, 0);
    view_->ScrollTo(0, c.scrollV, false, 0);
    view_->SetContentSize(600, c.contentHeight, false, 0);
    // The starting values of -1 show that all three outputs are written, the zeros included.
    SInt32 value = -1, max = -1, page = -1;
    view_->GetVerticalScrollInfo(&value, &max, &page);
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(max, c.max) << c.name;
    EXPECT_EQ(page, c.page) << c.name;
    // The view's own position has to agree with the reported value, so the clamp is not just
    // applied to the answer.
    EXPECT_EQ(view_->GetScrollV(), c.value) << c.name;
  }
  // A following width is taken from the view and its position is 0.
  view_->SetContentSize(-1, 1000, true, 0);
  SInt32 value, max, page;
  // The content width equals the view's 300, so the range is 300 - 300 = 0 while the page is still
  // the full 300.
  view_->GetHorizontalScrollInfo(&value, &max, &page);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(page, 300);
}

// This fixture puts the view in a real window, as update regions and pixels need one. The view
// covers window points 10 to 110 by 10 to 90 and shows part of a 400 x 400 checker pattern whose
// colours can be worked out for any content point.
class ScrolledViewWindowTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    views::test::RemoveLooks();
    window_ = ViewsTest::MakeShownWindow(40, 60, 200, 150);
    const VRect rect(10, 10, 100, 80);
    view_ = new CheckerView(window_.get(), &rect, false);
    view_->SetContentSize(400, 400, false, 0);
    port_ = GetWindowPort(window_->GetWindowRef());
    // This leaves the window with nothing pending, so that what a test finds in the update region
    // comes from its own calls.
    VWindow::InvalidateWindowArea(window_->GetWindowRef(), nullptr, true);
  }
  void TearDown() override {
    window_.reset();
    ViewsTest::TearDown();
  }
  // The region belongs to this function, which disposes of it after taking the bounds. With
  // nothing pending the bounds are all 0, the value that the cases outside the view expect.
  Rect UpdateBounds() {
    RgnHandle rgn = NewRgn();
    GetWindowUpdateRgn(window_->GetWindowRef(), rgn);
    Rect bounds;
    GetRegionBounds(rgn, &bounds);
    DisposeRgn(rgn);
    return bounds;
  }
  std::unique_ptr<VWindow> window_;
  CheckerView* view_ = nullptr;
  CGrafPtr port_ = nullptr;
};

TEST_F(ScrolledViewWindowTest, ContentRectanglesMarkOnlyTheirVisiblePart) {
  // The visible content is now 100 to 200 across and 200 to 280 down. A content point lands in the
  // window at itself less the scroll position plus the view's offset of 10.
  view_->ScrollTo(100, 200, false, 0);
  struct Case {
    const char* name;
    VRect content;
    Rect expected;  // top, left, bottom, right in the window
  };
  // For "inside", left is 110 - 100 + 10 = 20 and top is 220 - 200 + 10 = 30. For "across the top
  // edge", content rows 190 to 210 are cut to 200 to 210, which are window rows 10 to 20.
  const Case cases[] = {
      {"above the visible part", VRect(100, 100, 50, 50), {0, 0, 0, 0}},
      {"left of it", VRect(0, 200, 90, 30), {0, 0, 0, 0}},
      {"below it", VRect(100, 290, 20, 20), {0, 0, 0, 0}},
      {"inside", VRect(110, 220, 20, 10), {30, 20, 40, 40}},
      {"across the top edge", VRect(100, 190, 30, 20), {10, 10, 20, 40}},
  };
  for (const Case& c : cases) {
    // Emptied for each case, or the bounds would also take in what the case before had marked.
    VWindow::InvalidateWindowArea(window_->GetWindowRef(), nullptr, true);
    view_->InvalidateRect(c.content.GetLeft(), c.content.GetTop(), c.content.GetWidth(),
                          c.content.GetHeight(), kInvalPending);
    const Rect got = UpdateBounds();
    EXPECT_EQ(got.top, c.expected.top) << c.name;
    EXPECT_EQ(got.left, c.expected.left) << c.name;
    EXPECT_EQ(got.bottom, c.expected.bottom) << c.name;
    EXPECT_EQ(got.right, c.expected.right) << c.name;
  }
}

TEST_F(ScrolledViewWindowTest, DrawingNowShowsTheContentAtTheScrollPosition) {
  view_->ScrollTo(30, 50, false, 0);
  for (SInt32 mode : {SInt32(kInvalNow), SInt32(-1)}) {
    if (mode == kInvalNow) {
      view_->Invalidate(kInvalNow);
    } else {
      // A content rectangle drawn now; the rest of the view stays as it was.
      view_->ScrollTo(60, 90, false, 0);
      // Scrolled to (60, 90), the view shows content 60 to 160 by 90 to 170, which is the
      // rectangle passed here. It must be given in content coordinates, not view coordinates.
      view_->InvalidateRect(60, 90, 100, 80, kInvalNow);
    }
    const SInt32 scrollH = view_->GetScrollH(), scrollV = view_->GetScrollV();
    // The steps of 7 and 9 sample the view sparsely but at changing places in the pattern.
    for (SInt32 y = 0; y < 80; y += 7) {
      for (SInt32 x = 0; x < 100; x += 9) {
        // View point (x, y) is window point (10 + x, 10 + y) and shows content (x + scrollH, y +
        // scrollV). In the first pass window point (10, 10) therefore shows content (30, 50).
        ASSERT_EQ(PixelRGB(port_, SInt16(10 + x), SInt16(10 + y)),
                  CheckerRGB(x + scrollH, y + scrollV))
            << "at " << x << "," << y << " scrolled " << scrollH << "," << scrollV;
      }
    }
    // Nothing outside the view was drawn, and the drawn area is no longer
    // pending.
    EXPECT_EQ(PixelRGB(port_, 5, 5), 0xFFFFFFu);
    // The view's right edge is at 110, so a drawing that is not clipped to the view would colour
    // this point.
    EXPECT_EQ(PixelRGB(port_, 115, 50), 0xFFFFFFu);
    const Rect pending = UpdateBounds();
    EXPECT_TRUE(pending.bottom <= pending.top || pending.right <= pending.left);
  }
}

TEST_F(ScrolledViewWindowTest, CopiesKeepThePositionAndTheSwitches) {
  // One side follows the view and the other is fixed, so that a copy that loses or swaps the
  // switches is noticed.
  view_->SetContentSize(-1, 300, true, 0);
  view_->ScrollTo(0, 120, false, 0);
  VFrame* copy = view_->Clone(window_.get(), 0);
  auto* scrolled = dynamic_cast<VScrolledView*>(copy);
  ASSERT_NE(scrolled, nullptr);
  EXPECT_EQ(scrolled->GetScrollV(), 120);
  EXPECT_EQ(scrolled->GetContentHeight(), 300);
  // The following width comes out as 100, the width of the view's own rectangle.
  EXPECT_EQ(scrolled->GetContentWidth(), 100);
  EXPECT_TRUE(scrolled->GetWidthFollowsView());
  EXPECT_FALSE(scrolled->GetHeightFollowsView());
}

TEST_F(ScrolledViewWindowTest, APopUpMenuPointInContentCoordinatesGoesUpAsAScreenPoint) {
  struct Popped {
    VFrame* owner;
    VResourceFile* file;
    SInt16 id;
    SInt32 h, v;
    bool small;
  };
  // The hook is a lambda without captures, so it can reach only a static list; that list outlives
  // the test run and is emptied before use.
  static std::vector<Popped> popped;
  popped.clear();
  // The hooks are shared by the whole program, so the set found here is put back at the end.
  const FrameMenuHookSet saved = FrameMenuHooks();
  FrameMenuHooks().popUpTextMenu = [](VFrame* owner, VResourceFile* file, SInt16 id, SInt32 h,
                                      SInt32 v, bool small) {
    popped.push_back({owner, file, id, h, v, small});
  };
  // The window's content is at (40, 60) on the screen, the view at (10, 10)
  // in it; a plain frame inside the window is a frame without scrolling.
  const VRect plainRect(120, 20, 50, 50);
  auto* plain = new VFrame(window_.get(), &plainRect);
  // For the scrolled view the point is 40 + 10 + 105 - 100 = 55 across and 60 + 10 + 210 - 200 =
  // 80 down. For the plain frame it is 40 + 120 + 3 = 163 and 60 + 20 + 4 = 84: the view's scroll
  // position must play no part there.
  struct Case {
    VFrame* frame;
    SInt32 scrollH, scrollV, h, v;
    bool small;
    SInt32 globalH, globalV;
  } cases[] = {
      {view_, 0, 0, 5, 7, false, 55, 77},
      {view_, 100, 200, 105, 210, true, 55, 80},
      {plain, 100, 200, 3, 4, false, 163, 84},
  };
  auto* file = reinterpret_cast<VResourceFile*>(view_);  // passed through, never read
  for (const Case& c : cases) {
    popped.clear();
    view_->ScrollTo(c.scrollH, c.scrollV, false, 0);
    c.frame->PopUpMenu(file, 301, c.h, c.v, c.small);
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_EQ(popped[0].owner, c.frame);
    EXPECT_EQ(popped[0].file, file);
    EXPECT_EQ(popped[0].id, 301);
    EXPECT_EQ(popped[0].h, c.globalH) << c.h << "," << c.v;
    EXPECT_EQ(popped[0].v, c.globalV) << c.h << "," << c.v;
    EXPECT_EQ(popped[0].small, c.small);
  }
  // Without the menus installed nothing is shown.
  FrameMenuHooks() = FrameMenuHookSet{};
  popped.clear();
  view_->PopUpMenu(file, 301, 0, 0, false);
  EXPECT_TRUE(popped.empty());
  FrameMenuHooks() = saved;
  delete plain;
}

}  // namespace
