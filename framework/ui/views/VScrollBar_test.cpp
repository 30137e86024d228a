// Scroll bars: thumb geometry from the look's metrics (never dividing by an
// empty range), the thickness rule, hit tests through the theme, the parts
// drawn as look elements in their states (or the whole bar at once), and
// tracking a held mouse: the arrows' repeat delay, paging up to the thumb,
// the thumb following the mouse within 32 pixels.
#include "framework/ui/views/VScrollBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VViewScroller.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Appearance.h"

namespace {

using views::test::CheckerView;
using views::test::DrawnBox;
using views::test::LookLog;
using views::test::MessageRecorder;
using views::test::RecordingLook;

class ScrollBarTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    platform::SetClock(&clock_);
    log_ = views::test::InstallRecordingLook(RecordingLook::Metrics{});
    parent_ = std::make_unique<MessageRecorder>();
  }
  void TearDown() override {
    parent_.reset();
    window_.reset();
    platform::sim::ResetInputState();
    platform::sim::ResetTheme();
    platform::SetClock(nullptr);
    ViewsTest::TearDown();
  }
  // A vertical bar 15 x 200 (the recording look's thickness) in the
  // recording parent.
  VScrollBar* MakeBar(SInt32 maximum, SInt32 page, SInt32 value, SInt32 length = 200) {
    VScrollBar* bar = new VScrollBar(parent_.get(), false, false);
    bar->MoveTo(0, 0, false);
    bar->ResizeTo(15, length, false);
    bar->SetScrollable(true, kInvalNone);
    bar->SetPageSize(page, kInvalNone);
    bar->SetMaximum(maximum, kInvalNone);
    bar->SetValue(value, kInvalNone);
    return bar;
  }

  platform::ManualClock clock_;
  std::shared_ptr<LookLog> log_;
  std::unique_ptr<MessageRecorder> parent_;
  std::unique_ptr<VWindow> window_;
};

TEST_F(ScrollBarTest, ThumbGeometryFollowsThePageAndNeverDividesByNothing) {
  struct Case {
    const char* name;
    SInt32 proportional, arrowsTogether, length, maximum, page, value;
    SInt32 thumbLength, travel, thumbStart;
    bool canTrack;
  };
  const Case cases[] = {
      // 200 - 2 x 15 + 2 = 172 before the thumb; 172 x 200 / 1000 = 34.
      {"proportional, at the start", 1, 0, 200, 800, 200, 0, 34, 138, 14, true},
      {"proportional, at the end", 1, 0, 200, 800, 200, 800, 34, 138, 14 + 138, true},
      {"proportional, halfway", 1, 0, 200, 800, 200, 400, 34, 138, 14 + 69, true},
      {"arrows together, at the start", 1, 1, 200, 800, 200, 0, 34, 138, 0, true},
      {"fixed thumbs take the minimum", 0, 0, 200, 800, 200, 0, 16, 156, 14, true},
      {"no page: the minimum", 1, 0, 200, 800, 0, 0, 16, 156, 14, true},
      {"a large page under the minimum", 1, 0, 200, 100000, 10, 0, 16, 156, 14, true},
      {"no range: thumb at the start", 1, 0, 200, 0, 200, 0, 172, 0, 14, false},
      {"too short to track", 1, 0, 40, 800, 200, 0, 16, -4, 14, false},
  };
  for (const Case& c : cases) {
    RecordingLook::Metrics metrics;
    metrics.proportional = c.proportional;
    metrics.arrowsTogether = c.arrowsTogether;
    log_ = views::test::InstallRecordingLook(metrics);
    VScrollBar* bar = MakeBar(c.maximum, c.page, c.value, c.length);
    EXPECT_EQ(bar->GetThumbLength(), c.thumbLength) << c.name;
    EXPECT_EQ(bar->GetThumbTravel(), c.travel) << c.name;
    EXPECT_EQ(bar->GetThumbStart(), c.thumbStart) << c.name;
    EXPECT_EQ(bar->CanTrack(), c.canTrack) << c.name;
    delete bar;
  }
  // A page that cancels the maximum out is no proportion either.
  VScrollBar* bar = MakeBar(0, -5, 0);
  EXPECT_EQ(bar->GetThumbLength(), 16);
}

TEST_F(ScrollBarTest, TheLookGivesTheThickness) {
  VScrollBar* horizontal = new VScrollBar(parent_.get(), true, false);
  EXPECT_EQ(horizontal->GetLeft(), -1000);
  EXPECT_EQ(horizontal->GetWidth(), 100);
  EXPECT_EQ(horizontal->GetHeight(), 15);
  horizontal->ResizeTo(300, 300, false);
  EXPECT_EQ(horizontal->GetWidth(), 300);
  EXPECT_EQ(horizontal->GetHeight(), 15);
  VScrollBar* small = new VScrollBar(parent_.get(), false, true);
  small->ResizeTo(40, 120, false);
  EXPECT_EQ(small->GetWidth(), 11);
  EXPECT_EQ(small->GetHeight(), 120);

  // Another look brings its own thickness at once.
  RecordingLook::Metrics thick;
  thick.thickness = 20;
  SetLookHandler(2, new RecordingLook(thick, false, log_));
  horizontal->SetLookIndex(2);
  EXPECT_EQ(horizontal->GetHeight(), 20);
  EXPECT_EQ(horizontal->GetWidth(), 300);

  // Without any look the theme's scroll bar width is used.
  views::test::RemoveLooks();
  SInt32 themeWidth = 0;
  ASSERT_EQ(GetThemeMetric(kThemeMetricScrollBarWidth, &themeWidth), noErr);
  VScrollBar* plain = new VScrollBar(parent_.get(), false, false);
  EXPECT_EQ(plain->GetWidth(), themeWidth);
}

TEST_F(ScrollBarTest, HitTestsFindTheParts) {
  struct Case {
    SInt32 value, h, v;
    UInt8 part;
  };
  const Case cases[] = {
      {0, 7, 5, VScrollBar::kPartStartArrow},
      {0, 7, 14, VScrollBar::kPartStartArrow},  // the arrow wins its shared pixel
      {0, 7, 195, VScrollBar::kPartEndArrow},
      {0, 7, 30, VScrollBar::kPartThumb},  // thumb 14 .. 48
      {0, 7, 100, VScrollBar::kPartPageEnd},
      {400, 7, 50, VScrollBar::kPartPageStart},  // thumb 83 .. 117
      {400, 7, 100, VScrollBar::kPartThumb},
      {400, 7, 150, VScrollBar::kPartPageEnd},
      {400, 30, 100, VScrollBar::kPartNone},
      {400, -1, 100, VScrollBar::kPartNone},
      {400, 7, 201, VScrollBar::kPartNone},
  };
  VScrollBar* bar = MakeBar(800, 200, 0);
  for (const Case& c : cases) {
    bar->SetValue(c.value, kInvalNone);
    EXPECT_EQ(int(bar->HitTest(VPoint(c.h, c.v))), int(c.part))
        << "value " << c.value << " at " << c.h << "," << c.v;
  }
  // Nothing to scroll: the arrows are still there, the track is no part.
  bar->SetScrollable(false, kInvalNone);
  EXPECT_EQ(int(bar->HitTest(VPoint(7, 5))), int(VScrollBar::kPartStartArrow));
  EXPECT_EQ(int(bar->HitTest(VPoint(7, 100))), int(VScrollBar::kPartNone));
}

TEST_F(ScrollBarTest, PartsAreDrawnAsLookElementsInTheirStates) {
  struct Case {
    const char* name;
    bool horizontal, scrollable, disabled;
    std::vector<DrawnBox> boxes;
  };
  // A bar 200 long, maximum 800, page 200, value 400: thumb 83 .. 117.
  const Case cases[] = {
      {"vertical",
       false,
       true,
       false,
       {{20, 0, 0, 14, 15, 69},
        {20, 0, 0, 117, 15, 69},
        {22, 0, 0, 83, 15, 34},
        {28, 0, 0, 0, 15, 15},
        {29, 0, 0, 185, 15, 15},
        {23, 0, 0, 0, 15, 200}}},
      {"horizontal",
       true,
       true,
       false,
       {{19, 0, 14, 0, 69, 15},
        {19, 0, 117, 0, 69, 15},
        {21, 0, 83, 0, 34, 15},
        {26, 0, 0, 0, 15, 15},
        {27, 0, 185, 0, 15, 15},
        {23, 0, 0, 0, 200, 15}}},
      {"not scrollable: the whole track dimmed, no thumb",
       false,
       false,
       false,
       {{20, -96, 0, 15, 15, 170},
        {28, -96, 0, 0, 15, 15},
        {29, -96, 0, 185, 15, 15},
        {23, -96, 0, 0, 15, 200}}},
      {"disabled",
       false,
       true,
       true,
       {{20, -96, 0, 15, 15, 170},
        {28, -96, 0, 0, 15, 15},
        {29, -96, 0, 185, 15, 15},
        {23, -96, 0, 0, 15, 200}}},
  };
  VPainter painter(MakeWorld(210, 210), true);
  for (const Case& c : cases) {
    VScrollBar* bar = new VScrollBar(parent_.get(), c.horizontal, false);
    bar->ResizeTo(200, 200, false);
    bar->SetScrollable(true, kInvalNone);
    bar->SetPageSize(200, kInvalNone);
    bar->SetMaximum(800, kInvalNone);
    bar->SetValue(400, kInvalNone);
    bar->SetScrollable(c.scrollable, kInvalNone);
    bar->SetDisabled(c.disabled);
    log_->boxes.clear();
    bar->Draw(&painter);
    EXPECT_EQ(log_->boxes, c.boxes) << c.name;
    delete bar;
  }
}

TEST_F(ScrollBarTest, ALookThatDrawsWholeBarsGetsThemAsOneElement) {
  RecordingLook::Metrics metrics;
  metrics.drawsWholeBar = 1;
  log_ = views::test::InstallRecordingLook(metrics);
  struct Case {
    const char* name;
    bool scrollable, active;
    SInt32 state;
  };
  const Case cases[] = {
      {"active", true, true, 0},
      {"inactive", true, false, -93},
      {"nothing to scroll", false, true, -96},
  };
  VPainter painter(MakeWorld(20, 210), true);
  for (const Case& c : cases) {
    VScrollBar* bar = MakeBar(800, 200, 300);
    bar->SetScrollable(c.scrollable, kInvalNone);
    bar->ShowActivation(c.active);
    log_->boxes.clear();
    bar->Draw(&painter);
    ASSERT_EQ(log_->boxes.size(), 1u) << c.name;
    EXPECT_EQ(log_->boxes[0], (DrawnBox{36, c.state, 0, 0, 15, 200})) << c.name;
    EXPECT_EQ(log_->wholeBarExtra, (std::vector<SInt32>{0, 800, 300, 200, 0})) << c.name;
    delete bar;
  }
}

// The bars of the golden: each part filled in a colour of its element,
// darker when pressed, lighter when dimmed, framed in black.
TEST_F(ScrollBarTest, BarsMatchTheGolden) {
  log_ = views::test::InstallRecordingLook(RecordingLook::Metrics{}, true);
  window_ = ViewsTest::MakeShownWindow(40, 60, 120, 130);
  struct Bar {
    bool horizontal, scrollable;
    VRect rect;
    SInt32 value;
  };
  const Bar bars[] = {
      {false, true, VRect(4, 4, 15, 120), 0},   {false, true, VRect(24, 4, 15, 120), 500},
      {false, false, VRect(44, 4, 15, 120), 0}, {true, true, VRect(64, 4, 52, 15), 800},
      {true, false, VRect(64, 24, 52, 15), 0},
  };
  for (const Bar& b : bars) {
    VScrollBar* bar = new VScrollBar(window_.get(), b.horizontal, false);
    bar->MoveTo(b.rect.GetLeft(), b.rect.GetTop(), false);
    bar->ResizeTo(b.rect.GetWidth(), b.rect.GetHeight(), false);
    bar->SetScrollable(true, kInvalNone);
    bar->SetPageSize(200, kInvalNone);
    bar->SetMaximum(800, kInvalNone);
    bar->SetValue(b.value, kInvalNone);
    bar->SetScrollable(b.scrollable, kInvalNone);
    bar->Invalidate(kInvalNow);
  }
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()),
                                                "scroll-bars", views::test::kViewsGoldenFolder);
}

// A window with a 200 x 200 scroller at its top-left holding a checkerboard
// view over 1,000 pixels and a vertical bar 15 x 200 at (185, 0): maximum
// 800, page 200, thumb 34, thumb travel 138.
class ScrollBarTrackingTest : public ScrollBarTest {
 protected:
  void SetUp() override {
    ScrollBarTest::SetUp();
    window_ = ViewsTest::MakeShownWindow(40, 60, 260, 220);
  }
  void MakeScroller() {
    const VRect rect(0, 0, 200, 200);
    scroller_ = new VViewScroller(window_.get(), true, false, false, &rect);
    view_ = new CheckerView(nullptr, nullptr, false);
    scroller_->SetScrolledView(view_, false);
    view_->SetContentSize(-1, 1000, true, kInvalNone);
    bar_ = scroller_->GetVerticalBar();
    ASSERT_EQ(bar_->GetMaximum(), 800);
    ASSERT_EQ(bar_->GetThumbTravel(), 138);
  }
  // A step of the mouse at a point of the bar.
  static platform::sim::MouseStep At(SInt32 h, SInt32 v, UInt32 ticks = 0, bool down = true) {
    return {Point{SInt16(60 + v), SInt16(40 + 185 + h)}, down, ticks};
  }
  // Presses the bar at (h, v) and holds it along the path.
  void Press(SInt32 h, SInt32 v, std::vector<platform::sim::MouseStep> path) {
    // Made before the path: a click made from the live state polls the
    // button.
    VClic clic;
    clic.Set(h, v);
    clic.released = false;
    platform::sim::QueueMousePath(std::move(path));
    EXPECT_TRUE(bar_->Click(&clic));
  }
  std::vector<SInt32> VerticalShifts() const {
    std::vector<SInt32> out;
    for (const auto& shift : view_->shifts) out.push_back(shift.dv);
    return out;
  }

  VViewScroller* scroller_ = nullptr;
  CheckerView* view_ = nullptr;
  VScrollBar* bar_ = nullptr;
};

TEST_F(ScrollBarTrackingTest, AnArrowStepsAtOnceThenRepeatsAfterTenTicks) {
  MakeScroller();
  view_->shifts.clear();
  Press(7, 195,
        {At(7, 195, 0), At(7, 195, 4), At(7, 195, 5), At(7, 195, 1), At(7, 195, 0),
         At(7, 195, 0, false)});
  EXPECT_EQ(VerticalShifts(), (std::vector<SInt32>{20, 20, 20}));
  ASSERT_EQ(view_->shifts.size(), 3u);
  EXPECT_EQ(view_->shifts[0].tick, 0u);
  EXPECT_EQ(view_->shifts[1].tick, 10u);
  EXPECT_EQ(bar_->GetValue(), 60);
  // Every step was drawn in the batch the bar opened around the tracking,
  // which is closed now, and the press is drawn away.
  for (const auto& shift : view_->shifts) EXPECT_TRUE(shift.inBatch);
  EXPECT_FALSE(scroller_->IsBatchOpen());
  EXPECT_EQ(bar_->GetPressedPart(), VScrollBar::kPartNone);
  VPainter* painter = window_->GetPainter();
  EXPECT_NE(painter, nullptr);
  window_->ReleasePainter();

  // Up from the start sends nothing; leaving the arrow stops the steps and
  // coming back resumes them.
  view_->shifts.clear();
  bar_->SetValue(0, kInvalNone);
  view_->ScrollTo(0, 0, false, 0);
  Press(7, 5, {At(7, 5), At(7, 5, 10), At(7, 5)});
  EXPECT_TRUE(view_->shifts.empty());
  Press(7, 195, {At(7, 195), At(7, 100, 10), At(7, 100), At(7, 195), At(7, 196)});
  EXPECT_EQ(VerticalShifts(), (std::vector<SInt32>{20, 20, 20}));
}

TEST_F(ScrollBarTrackingTest, APressedArrowIsDrawnPressedWhileHeld) {
  MakeScroller();
  log_->boxes.clear();
  Press(7, 195, {At(7, 195), At(7, 100, 10), At(7, 195)});
  // Each state the arrow was drawn in, repeats folded: pressed, normal
  // when the mouse left it, pressed again, normal after the release.
  std::vector<SInt32> states;
  for (const auto& box : log_->boxes)
    if (box.type == kElementArrowDown && (states.empty() || states.back() != box.state))
      states.push_back(box.state);
  EXPECT_EQ(states, (std::vector<SInt32>{kElementStatePressed, kElementStateNormal,
                                         kElementStatePressed, kElementStateNormal}));
}

TEST_F(ScrollBarTrackingTest, PagingStopsWhenTheThumbReachesTheMouse) {
  struct Case {
    const char* name;
    bool arrowsTogether;
    std::vector<SInt32> shifts;
  };
  // Paging down by 190 from 0 with the mouse at 150: with the arrows at
  // both ends the thumb (83 + ...) covers the mouse at 760; with both
  // arrows at the bottom the page part reaches under the thumb near the
  // end, so paging goes on to the maximum.
  const Case cases[] = {
      {"arrows at both ends", false, {190, 190, 190, 190}},
      {"arrows together", true, {190, 190, 190, 190, 40}},
  };
  for (const Case& c : cases) {
    RecordingLook::Metrics metrics;
    metrics.arrowsTogether = c.arrowsTogether ? 1 : 0;
    log_ = views::test::InstallRecordingLook(metrics);
    platform::sim::SetThemeScrollBarArrowStyle(c.arrowsTogether ? kThemeScrollBarArrowsLowerRight
                                                                : kThemeScrollBarArrowsSingle);
    MakeScroller();
    view_->shifts.clear();
    std::vector<platform::sim::MouseStep> path = {At(7, 150), At(7, 150, 10)};
    for (int i = 0; i < 8; ++i) path.push_back(At(7, 150));
    Press(7, 150, path);
    EXPECT_EQ(VerticalShifts(), c.shifts) << c.name;
    scroller_->BeginDestroy();
    delete scroller_;
  }
}

TEST_F(ScrollBarTrackingTest, TheThumbFollowsTheMouseWithinThirtyTwoPixels) {
  MakeScroller();
  view_->shifts.clear();
  log_->boxes.clear();
  // Pressed at 30 on the thumb (14 .. 48); 69 pixels down is half the
  // travel: 400.
  Press(7, 30,
        {At(7, 99), At(7 + 15 + 25, 99), At(15 + 40, 130), At(20, 130), At(20, 130), At(7, 400)});
  EXPECT_EQ(VerticalShifts(), (std::vector<SInt32>{400, 179, 221}));
  EXPECT_EQ(bar_->GetValue(), 800);
  // The thumb was drawn pressed while it was held.
  bool pressedThumb = false;
  for (const auto& box : log_->boxes)
    pressedThumb |= box.type == kElementScrollThumbV && box.state == kElementStatePressed;
  EXPECT_TRUE(pressedThumb);
  EXPECT_EQ(bar_->GetPressedPart(), VScrollBar::kPartNone);
}

TEST_F(ScrollBarTrackingTest, BarsThatCannotScrollIgnoreClicks) {
  MakeScroller();
  struct Case {
    const char* name;
    SInt32 contentHeight;
    bool disabled;
  };
  const Case cases[] = {
      {"content that fits", 150, false},
      {"disabled", 1000, true},
  };
  for (const Case& c : cases) {
    view_->SetContentSize(-1, c.contentHeight, true, kInvalNone);
    bar_->SetDisabled(c.disabled);
    view_->shifts.clear();
    Press(7, 195, {At(7, 195), At(7, 195, 10), At(7, 195)});
    EXPECT_TRUE(view_->shifts.empty()) << c.name;
    EXPECT_EQ(platform::sim::PendingMouseSteps(), 3u) << c.name;
    EXPECT_FALSE(scroller_->IsBatchOpen()) << c.name;
  }
}

}  // namespace
