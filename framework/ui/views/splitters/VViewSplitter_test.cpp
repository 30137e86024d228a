// Split views: splitting by the split boxes and by Split, moving and
// removing the split by the bar, the layout of a leaf with its side and
// corner frames, the focus across halves, copies, and the pixels of a split
// window. Drags run the framework's own drag loop over scripted mouse paths.
#include "framework/ui/views/splitters/VViewSplitter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/splitters/VSplitArea.h"
#include "framework/ui/views/splitters/VSplitDragger.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Appearance.h"

namespace view_splitter_test {

using views::test::CheckerView;
using views::test::LookLog;
using views::test::RecordingLook;

constexpr const char* kSplitterGoldenFolder = "framework/ui/views/splitters/testdata/golden";

// The window's content lies at this global point.
constexpr SInt16 kContentH = 40, kContentV = 60;

struct Size {
  SInt32 left, top, width, height;
  bool operator==(const Size&) const = default;
};

Size RectOf(const VFrame* frame) {
  return {frame->GetLeft(), frame->GetTop(), frame->GetWidth(), frame->GetHeight()};
}

Size RectOf(const VRect& rect) {
  return {rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight()};
}

// A frame of the size at (0, 0) of the parent (none: for a side slot).
VFrame* Frame(SInt32 width, SInt32 height, VView* parent = nullptr) {
  const VRect rect(0, 0, width, height);
  return new VFrame(parent, &rect);
}

// A header that scrolls with the view.
VScrolledView* Header(SInt32 width, SInt32 height) {
  const VRect rect(0, 0, width, height);
  return new VScrolledView(nullptr, &rect);
}

std::ostream& operator<<(std::ostream& out, const Size& s) {
  return out << "(" << s.left << ", " << s.top << ", " << s.width << " x " << s.height << ")";
}

// A checkerboard whose copies are checkerboards too, so the second half of
// a split shows the same content.
class CloningChecker : public CheckerView {
 public:
  CloningChecker(VView* parent, const VRect* rect) : CheckerView(parent, rect, false) {}
  VFrame* Clone(VView* newParent, SInt32 options) override {
    auto* copy = new CloningChecker(newParent, nullptr);
    copy->CopyFrom(newParent, *this, options);
    return copy;
  }
};

class SplitterTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    platform::SetClock(&clock_);
    log_ = views::test::InstallRecordingLook(RecordingLook::Metrics{}, fillLook_);
    window_ = ViewsTest::MakeShownWindow(kContentH, kContentV, 320, 320);
  }
  void TearDown() override {
    window_.reset();
    platform::sim::ResetInputState();
    platform::sim::ResetTheme();
    platform::SetClock(nullptr);
    ViewsTest::TearDown();
  }

  // A split view of the size at the window's top-left over a checkerboard
  // of 400 x 1000 (bars 15 thick: the recording look's).
  VViewSplitter* Make(SInt32 width, SInt32 height, bool bars = true, bool boxes = true) {
    auto* splitter = new VViewSplitter(window_.get(), bars, bars, boxes, boxes);
    splitter->MoveTo(0, 0, false);
    splitter->ResizeTo(width, height, false);
    auto* view = new CloningChecker(nullptr, nullptr);
    splitter->SetScrolledView(view, false);
    view->SetContentSize(400, 1000, true, kInvalNone);
    return splitter;
  }

  // A step of the mouse at a point of a frame.
  static platform::sim::MouseStep At(const VFrame* frame, SInt32 h, SInt32 v, bool down = true) {
    SInt32 originH, originV;
    frame->GetOrigin(&originH, &originV);
    return {Point{SInt16(kContentV + originV + v), SInt16(kContentH + originH + h)}, down, 0};
  }
  // Presses the frame at (h, v), moves the mouse by (dh, dv) in one step
  // and releases it there.
  static void Drag(VFrame* frame, SInt32 h, SInt32 v, SInt32 dh, SInt32 dv, SInt16 clicks = 1) {
    platform::sim::SetMouse(At(frame, h, v).where, true);
    VClic clic;
    clic.Set(h, v);
    clic.released = false;
    clic.clickCount = clicks;
    platform::sim::QueueMousePath({At(frame, h + dh, v + dv), At(frame, h + dh, v + dv, false)});
    frame->Click(&clic);
  }

  // Splits through the split box by a drag of the position (the boxes sit
  // at 0 along their axis), or by Split itself for a distance too short to
  // be a drag; answers whether the view is split now.
  static bool SplitAt(VViewSplitter* s, bool horizontal, SInt32 position) {
    VSplitArea* box = horizontal ? s->GetVerticalSplitBox() : s->GetHorizontalSplitBox();
    if (!box || position < 6) return s->Split(horizontal, position);
    Drag(box, 2, 2, horizontal ? 0 : position, horizontal ? position : 0);
    return s->IsSplit();
  }

  platform::ManualClock clock_;
  bool fillLook_ = false;
  std::shared_ptr<LookLog> log_;
  std::unique_ptr<VWindow> window_;
};

// ---- the leaf ----

TEST_F(SplitterTest, ALeafPlacesItsViewBarsAndBoxes) {
  VViewSplitter* s = Make(200, 205);
  EXPECT_EQ(RectOf(s->GetScrolledView()), (Size{0, 0, 185, 190}));
  EXPECT_EQ(RectOf(s->GetVerticalSplitBox()), (Size{185, 0, 15, 5}));
  EXPECT_EQ(RectOf(s->GetVerticalBar()), (Size{185, 5, 15, 186}));
  EXPECT_EQ(RectOf(s->GetHorizontalSplitBox()), (Size{0, 190, 5, 15}));
  EXPECT_EQ(RectOf(s->GetHorizontalBar()), (Size{5, 190, 181, 15}));
  EXPECT_TRUE(s->GetVerticalSplitBox()->IsHorizontal());
  EXPECT_EQ(s->GetVerticalSplitBox()->GetHelpId(), 9011);
  EXPECT_FALSE(s->GetHorizontalSplitBox()->IsHorizontal());
  EXPECT_EQ(s->GetHorizontalSplitBox()->GetHelpId(), 9010);
  EXPECT_EQ(s->GetVerticalBar()->GetMaximum(), 810);
}

// Boxes exist only with their bars; the flag outlives the bar; a minimum
// above half the size leaves the box no room.
TEST_F(SplitterTest, SplitBoxesFollowTheirBarsAndTheMinimum) {
  VViewSplitter* s = Make(200, 200, false, true);
  EXPECT_EQ(s->GetVerticalSplitBox(), nullptr);
  EXPECT_EQ(s->GetHorizontalSplitBox(), nullptr);
  EXPECT_TRUE(s->HasVerticalSplitBox());

  s->SetVerticalScrollBar(true, true);
  ASSERT_NE(s->GetVerticalSplitBox(), nullptr);
  EXPECT_EQ(s->GetVerticalSplitBox()->GetParent(), s);
  s->SetVerticalScrollBar(false, true);
  EXPECT_EQ(s->GetVerticalSplitBox(), nullptr);
  EXPECT_TRUE(s->HasVerticalSplitBox());
  s->SetVerticalScrollBar(true, true);
  ASSERT_NE(s->GetVerticalSplitBox(), nullptr);

  s->SetMinimumPaneSize(-1, 101);
  s->Layout(kInvalNone);
  EXPECT_EQ(RectOf(s->GetVerticalSplitBox()), (Size{-1000, -1000, 0, 0}));
  EXPECT_EQ(RectOf(s->GetVerticalBar()), (Size{185, 0, 15, 200}));
  s->SetMinimumPaneSize(-1, 99);
  s->Layout(kInvalNone);
  EXPECT_EQ(RectOf(s->GetVerticalSplitBox()), (Size{185, 0, 15, 5}));

  s->SetVerticalSplitBox(false, true);
  EXPECT_EQ(s->GetVerticalSplitBox(), nullptr);
  EXPECT_EQ(RectOf(s->GetVerticalBar()), (Size{185, 0, 15, 200}));
}

// Side frames around the view, the bar frames, and corners sized by their
// modes and placed at the far ends of their sides.
TEST_F(SplitterTest, SideAndCornerFramesTakeTheirPlaces) {
  VViewSplitter* s = Make(200, 200);
  const VRect r(0, 0, 10, 20);
  auto frame = [&](SInt32 w, SInt32 h) { return Frame(w, h); };
  (void)r;
  s->SetTopFrame(frame(10, 20), false);
  s->SetLeftFrame(frame(30, 10), false);
  s->SetBottomFrame(frame(10, 12), false);
  s->SetRightFrame(frame(8, 10), false);
  s->SetTopLeftCorner(frame(1, 1), false);
  s->SetTopRightCorner(frame(1, 1), false);
  s->SetBottomLeftCorner(frame(1, 1), false);
  s->SetBottomRightCorner(frame(1, 1), false);
  s->SetVBarFrame(frame(1, 7), false);
  s->SetHBarFrame(frame(9, 1), false);
  s->SetBarCorner(frame(1, 1), false);
  s->Layout(kInvalNone);

  // main: 200 - 15 - 20 - 12 = 153 high, 200 - 15 - 30 - 8 = 147 wide.
  EXPECT_EQ(RectOf(s->GetScrolledView()), (Size{30, 20, 147, 153}));
  EXPECT_EQ(RectOf(s->GetTopFrame()), (Size{30, 0, 147, 20}));
  EXPECT_EQ(RectOf(s->GetBottomFrame()), (Size{30, 173, 147, 12}));
  EXPECT_EQ(RectOf(s->GetLeftFrame()), (Size{0, 20, 30, 153}));
  EXPECT_EQ(RectOf(s->GetSideFrame(VViewSplitter::kRightFrame)), (Size{177, 20, 8, 153}));
  EXPECT_EQ(RectOf(s->GetSideFrame(VViewSplitter::kTopLeftCorner)), (Size{0, 0, 30, 20}));
  EXPECT_EQ(RectOf(s->GetSideFrame(VViewSplitter::kTopRightCorner)), (Size{192, 0, 8, 20}));
  EXPECT_EQ(RectOf(s->GetSideFrame(VViewSplitter::kBottomLeftCorner)), (Size{0, 188, 30, 12}));
  EXPECT_EQ(RectOf(s->GetSideFrame(VViewSplitter::kBottomRightCorner)), (Size{192, 188, 8, 12}));
  EXPECT_EQ(RectOf(s->GetVBarFrame()), (Size{185, 0, 15, 7}));
  EXPECT_EQ(RectOf(s->GetVerticalSplitBox()), (Size{185, 7, 15, 5}));
  EXPECT_EQ(RectOf(s->GetVerticalBar()), (Size{185, 12, 15, 174}));
  EXPECT_EQ(RectOf(s->GetSideFrame(VViewSplitter::kHBarFrame)), (Size{0, 185, 9, 15}));
  EXPECT_EQ(RectOf(s->GetHorizontalSplitBox()), (Size{9, 185, 5, 15}));
  EXPECT_EQ(RectOf(s->GetHorizontalBar()), (Size{14, 185, 172, 15}));
  EXPECT_EQ(RectOf(s->GetSideFrame(VViewSplitter::kBarCorner)), (Size{185, 185, 15, 15}));

  // Hidden frames give their room back; a missing one answers false.
  EXPECT_TRUE(s->ShowTopFrame(false, true));
  EXPECT_FALSE(s->GetTopFrame()->IsVisible());
  EXPECT_EQ(RectOf(s->GetScrolledView()), (Size{30, 0, 147, 173}));
  EXPECT_EQ(RectOf(s->GetSideFrame(VViewSplitter::kTopLeftCorner)), (Size{-1000, -1000, 0, 0}));
  EXPECT_TRUE(s->ShowTopFrame(true, true));
  EXPECT_EQ(RectOf(s->GetScrolledView()), (Size{30, 20, 147, 153}));
  s->SetTopFrame(nullptr, true);
  EXPECT_FALSE(s->ShowTopFrame(true, true));
}

// Replacing a side frame destroys the old one unless told not to, and
// does nothing while the view is split (its parts live in the halves).
TEST_F(SplitterTest, ReplacingASideFrame) {
  VViewSplitter* s = Make(200, 200);
  VFrame* first = Frame(10, 20);
  s->SetTopFrame(first, true);
  EXPECT_EQ(first->GetParent(), s);
  VFrame* second = Frame(10, 30);
  s->ReplaceSideFrame(VViewSplitter::kTopFrame, second, false, true);
  EXPECT_EQ(s->GetTopFrame(), second);
  EXPECT_EQ(first->GetParent(), s);  // kept alive, still a child
  EXPECT_EQ(s->GetScrolledView()->GetTop(), 30);
  delete first;

  ASSERT_TRUE(s->Split(true, 100));
  VFrame* third = Frame(10, 40, nullptr);
  s->SetTopFrame(third, true);
  EXPECT_EQ(s->GetTopFrame(), nullptr);
  EXPECT_EQ(s->GetFirstHalf()->GetTopFrame(), second);
  EXPECT_EQ(third->GetParent(), nullptr);
  delete third;
  // The copy in the second half is a frame of its own.
  ASSERT_NE(s->GetSecondHalf()->GetTopFrame(), nullptr);
  EXPECT_NE(s->GetSecondHalf()->GetTopFrame(), second);
}

// The corner table: the top-left corner for each mode with a top header of
// 20 (b) and a left header of 30 (c), either, or neither.
TEST_F(SplitterTest, CornerModesSizeTheCorner) {
  struct Case {
    UInt8 mode;
    bool top, left;
    SInt32 width, height;
  };
  const Case cases[] = {
      {0, true, true, 30, 20}, {0, true, false, 20, 20}, {0, false, true, 0, 0},
      {1, true, true, 30, 20}, {1, true, false, 0, 0},   {1, false, true, 30, 30},
      {2, true, true, 0, 0},   {2, true, false, 20, 20}, {3, false, true, 30, 30},
      {3, true, true, 0, 0},   {4, true, false, 20, 20}, {4, false, true, 30, 30},
      {4, false, false, 0, 0}, {5, true, true, 30, 20},  {5, true, false, 0, 0},
      {6, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    VViewSplitter* s = Make(200, 200, false, false);
    if (c.top) s->SetTopFrame(Frame(1, 20), false);
    if (c.left) s->SetLeftFrame(Frame(30, 1), false);
    s->SetTopLeftCorner(Frame(1, 1), false);
    s->SetCornerModes(c.mode, 5, 5, 5);
    s->Layout(kInvalNone);
    const Size want = c.width ? Size{0, 0, c.width, c.height} : Size{-1000, -1000, 0, 0};
    EXPECT_EQ(RectOf(s->GetSideFrame(VViewSplitter::kTopLeftCorner)), want)
        << "mode " << int(c.mode) << " top " << c.top << " left " << c.left;
    // Without a left header the top header starts after the corner.
    if (c.top && !c.left) {
      EXPECT_EQ(s->GetTopFrame()->GetLeft(), c.width);
    }
    delete s;
  }
}

// ---- Split ----

TEST_F(SplitterTest, SplitIsRefusedWhereAHalfWouldBeTooSmall) {
  struct Case {
    const char* name;
    SInt32 width, height, minWidth, minHeight;
    bool horizontal;
    SInt32 position;
    bool accepted;
  };
  const Case cases[] = {
      {"105 high, minimum 50", 200, 105, -1, 50, true, 60, true},
      {"104 high, minimum 50", 200, 104, -1, 50, true, 60, false},
      {"105 wide, minimum 50", 105, 200, 50, -1, false, 60, true},
      {"104 wide, minimum 50", 104, 200, 50, -1, false, 60, false},
      {"the width's minimum leaves a horizontal split alone", 104, 200, 50, -1, true, 60, true},
      {"negative position", 200, 200, -1, -1, true, -1, false},
  };
  for (const Case& c : cases) {
    VViewSplitter* s = Make(c.width, c.height);
    s->SetMinimumPaneSize(c.minWidth, c.minHeight);
    EXPECT_EQ(SplitAt(s, c.horizontal, c.position), c.accepted) << c.name;
    EXPECT_EQ(s->IsSplit(), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_FALSE(s->Split(c.horizontal, c.position)) << c.name << ": twice";
    }
    delete s;
  }
  auto* empty = new VViewSplitter(window_.get(), true, true, true, true);
  EXPECT_FALSE(empty->Split(true, 50));
}

TEST_F(SplitterTest, SplitPlacesTheBarWithinTheMinimums) {
  struct Case {
    const char* name;
    bool horizontal;
    SInt32 minimum, position, bar;
  };
  const Case cases[] = {
      {"below the minimum", true, 30, 10, 30},
      {"second half below the minimum", true, 30, 190, 165},
      {"past the far edge", true, -1, 500, 195},
      {"vertical, below the minimum", false, 40, 0, 40},
      {"vertical, free", false, -1, 77, 77},
  };
  for (const Case& c : cases) {
    VViewSplitter* s = Make(200, 200);
    s->SetMinimumPaneSize(c.horizontal ? -1 : c.minimum, c.horizontal ? c.minimum : -1);
    VScrolledView* original = s->GetScrolledView();
    ASSERT_TRUE(SplitAt(s, c.horizontal, c.position)) << c.name;
    VViewSplitter* first = s->GetFirstHalf();
    VViewSplitter* second = s->GetSecondHalf();
    ASSERT_NE(second, nullptr);
    const Size bar = c.horizontal ? Size{0, c.bar, 200, 5} : Size{c.bar, 0, 5, 200};
    const Size firstRect = c.horizontal ? Size{0, 0, 200, c.bar} : Size{0, 0, c.bar, 200};
    const Size secondRect =
        c.horizontal ? Size{0, c.bar + 5, 200, 195 - c.bar} : Size{c.bar + 5, 0, 195 - c.bar, 200};
    EXPECT_EQ(RectOf(s->GetSplitBar()), bar) << c.name;
    EXPECT_EQ(RectOf(first), firstRect) << c.name;
    EXPECT_EQ(RectOf(second), secondRect) << c.name;
    EXPECT_EQ(s->GetSplitBar()->IsHorizontal(), c.horizontal) << c.name;
    // The parts moved into the first half; the second has copies, scrolled
    // on by the split's position.
    EXPECT_EQ(first->GetScrolledView(), original) << c.name;
    EXPECT_EQ(original->GetParent(), first) << c.name;
    EXPECT_EQ(s->GetScrolledView(), nullptr) << c.name;
    EXPECT_EQ(s->GetVerticalBar(), nullptr) << c.name;
    EXPECT_EQ(s->CountChildren(), 3) << c.name;
    ASSERT_NE(second->GetScrolledView(), nullptr) << c.name;
    EXPECT_NE(second->GetScrolledView(), original) << c.name;
    EXPECT_NE(second->GetVerticalSplitBox(), nullptr) << c.name;
    EXPECT_EQ(second->GetOwnerSplitter(), s) << c.name;
    EXPECT_EQ(first->GetOwnerSplitter(), s) << c.name;
    if (c.horizontal)
      EXPECT_EQ(second->GetScrolledView()->GetScrollV(), c.bar) << c.name;
    else
      EXPECT_EQ(second->GetScrolledView()->GetScrollH(), c.bar) << c.name;
    EXPECT_EQ(s->GetTargetView(false), original) << c.name;
    delete s;
  }
}

// ---- the drags ----

TEST_F(SplitterTest, DraggingASplitBoxSplitsFromSixPixels) {
  struct Case {
    const char* name;
    bool verticalBox;  // the box above the vertical bar: a horizontal split
    SInt32 distance;
    bool split;
  };
  const Case cases[] = {
      {"vertical box by 5", true, 5, false},   {"vertical box by 6", true, 6, true},
      {"vertical box by 40", true, 40, true},  {"horizontal box by 5", false, 5, false},
      {"horizontal box by 6", false, 6, true}, {"vertical box back by -3", true, -3, false},
  };
  for (const Case& c : cases) {
    VViewSplitter* s = Make(200, 205);
    VSplitArea* box = c.verticalBox ? s->GetVerticalSplitBox() : s->GetHorizontalSplitBox();
    Drag(box, 2, 2, c.verticalBox ? 0 : c.distance, c.verticalBox ? c.distance : 0);
    EXPECT_EQ(s->IsSplit(), c.split) << c.name;
    if (c.split) {
      EXPECT_EQ(s->IsSplitHorizontal(), c.verticalBox) << c.name;
      const VFrame* bar = s->GetSplitBar();
      EXPECT_EQ(c.verticalBox ? bar->GetTop() : bar->GetLeft(), c.distance) << c.name;
    }
    EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u) << c.name;
    delete s;
  }
}

TEST_F(SplitterTest, DraggingTheBarMovesOrRemovesAHalf) {
  struct Case {
    const char* name;
    SInt32 distance;
    SInt16 clicks;
    bool split;
    bool keptSecond;  // when the split went: the second half's view stayed
    SInt32 bar;       // when still split
  };
  const Case cases[] = {
      {"down by 20", 20, 1, true, false, 120},
      {"up to 16 from the top", -84, 1, true, false, 16},
      {"up past 16 from the top", -85, 1, false, true, 0},
      {"down to 16 above the bottom", 84, 1, true, false, 184},
      {"down past 16 above the bottom", 85, 1, false, false, 0},
      {"a double click", 0, 2, false, true, 0},
  };
  for (const Case& c : cases) {
    VViewSplitter* s = Make(200, 205);
    ASSERT_TRUE(s->Split(true, 100));
    VScrolledView* firstView = s->GetFirstHalf()->GetScrolledView();
    VScrolledView* secondView = s->GetSecondHalf()->GetScrolledView();
    Drag(s->GetSplitBar(), 50, 2, 0, c.distance, c.clicks);
    ASSERT_EQ(s->IsSplit(), c.split) << c.name;
    if (c.split) {
      EXPECT_EQ(s->GetSplitBar()->GetTop(), c.bar) << c.name;
      EXPECT_EQ(s->GetFirstHalf()->GetHeight(), c.bar) << c.name;
      EXPECT_EQ(RectOf(s->GetSecondHalf()), (Size{0, c.bar + 5, 200, 200 - c.bar})) << c.name;
    } else {
      // The kept half's parts are the view's own again.
      VScrolledView* kept = c.keptSecond ? secondView : firstView;
      EXPECT_EQ(s->GetScrolledView(), kept) << c.name;
      EXPECT_EQ(kept->GetParent(), s) << c.name;
      EXPECT_EQ(s->GetVerticalBar()->GetParent(), s) << c.name;
      EXPECT_EQ(s->GetVerticalSplitBox()->GetParent(), s) << c.name;
      EXPECT_EQ(s->GetFirstHalf(), nullptr) << c.name;
      EXPECT_EQ(s->CountChildren(), 5) << c.name;  // view, two bars, two boxes
      EXPECT_EQ(RectOf(kept), (Size{0, 0, 185, 190})) << c.name;
    }
    delete s;
  }
}

// A bar dragged within the view with a minimum set stops where the other
// half keeps its minimum.
TEST_F(SplitterTest, MoveSplitKeepsTheMinimum) {
  struct Case {
    SInt32 delta, bar;
  };
  const Case cases[] = {{-70, 40}, {-60, 40}, {-50, 50}, {+80, 155}, {+10, 110}};
  for (const Case& c : cases) {
    VViewSplitter* s = Make(200, 200);
    s->SetMinimumPaneSize(-1, 40);
    ASSERT_TRUE(s->Split(true, 100));
    s->MoveSplit(c.delta);
    EXPECT_EQ(s->GetSplitBar()->GetTop(), c.bar) << c.delta;
    EXPECT_EQ(s->GetSecondHalf()->GetHeight(), 195 - c.bar) << c.delta;
    delete s;
  }
}

// Resizing keeps the first half's share: 100 + 100 x 300 / 305 = 198.
TEST_F(SplitterTest, ResizingKeepsTheFirstHalfsShare) {
  VViewSplitter* s = Make(200, 305);
  ASSERT_TRUE(s->Split(true, 100));
  ASSERT_EQ(s->GetSecondHalf()->GetHeight(), 200);
  s->ResizeTo(200, 605, false);
  EXPECT_EQ(RectOf(s->GetFirstHalf()), (Size{0, 0, 200, 198}));
  EXPECT_EQ(RectOf(s->GetSplitBar()), (Size{0, 198, 200, 5}));
  EXPECT_EQ(RectOf(s->GetSecondHalf()), (Size{0, 203, 200, 402}));
  // The halves lay themselves out: the first half's bar spans its height.
  EXPECT_EQ(s->GetFirstHalf()->GetVerticalBar()->GetHeight(), 198 - 5 - 15 + 1);
}

// A tree of halves: removing a half whose sibling is split hands the
// sibling's split up to the view.
TEST_F(SplitterTest, RemovingAHalfLiftsTheOtherHalfsSplit) {
  VViewSplitter* s = Make(200, 205);
  ASSERT_TRUE(s->Split(true, 100));
  VViewSplitter* top = s->GetFirstHalf();
  ASSERT_TRUE(top->Split(false, 80));
  VViewSplitter* left = top->GetFirstHalf();
  VViewSplitter* right = top->GetSecondHalf();
  s->Unsplit(false);  // the bottom half goes
  ASSERT_TRUE(s->IsSplit());
  EXPECT_FALSE(s->IsSplitHorizontal());
  EXPECT_EQ(s->GetFirstHalf(), left);
  EXPECT_EQ(s->GetSecondHalf(), right);
  EXPECT_EQ(left->GetOwnerSplitter(), s);
  EXPECT_EQ(left->GetParent(), s);
  EXPECT_EQ(s->CountChildren(), 3);
  // Laid out over the whole view, the first half keeping its share.
  EXPECT_EQ(left->GetHeight(), 205);
  EXPECT_EQ(s->GetSplitBar()->GetHeight(), 205);
  EXPECT_EQ(left->GetWidth() + 5 + right->GetWidth(), 200);
  // The boxes of a half split it again.
  Drag(right->GetVerticalSplitBox(), 2, 2, 0, 30);
  EXPECT_TRUE(right->IsSplit());
  EXPECT_TRUE(right->IsSplitHorizontal());
}

// The switches reach every leaf.
TEST_F(SplitterTest, BarAndBoxSwitchesReachBothHalves) {
  VViewSplitter* s = Make(200, 205);
  ASSERT_TRUE(s->Split(true, 100));
  s->SetVerticalScrollBar(false, true);
  EXPECT_EQ(s->GetFirstHalf()->GetVerticalBar(), nullptr);
  EXPECT_EQ(s->GetSecondHalf()->GetVerticalBar(), nullptr);
  EXPECT_EQ(s->GetSecondHalf()->GetVerticalSplitBox(), nullptr);
  EXPECT_EQ(s->GetFirstHalf()->GetScrolledView()->GetWidth(), 200);
  s->SetHorizontalSplitBox(false, true);
  EXPECT_EQ(s->GetSecondHalf()->GetHorizontalSplitBox(), nullptr);
  s->SetVerticalScrollBar(true, true);
  EXPECT_NE(s->GetSecondHalf()->GetVerticalSplitBox(), nullptr);
  EXPECT_EQ(s->GetSecondHalf()->GetHorizontalSplitBox(), nullptr);
}

// ---- focus ----

TEST_F(SplitterTest, TheFocusedViewIsFoundAcrossHalvesAndSurvivesRemoval) {
  VViewSplitter* s = Make(200, 205);
  ASSERT_TRUE(s->Split(true, 100));
  VScrolledView* firstView = s->GetFirstHalf()->GetScrolledView();
  VScrolledView* secondView = s->GetSecondHalf()->GetScrolledView();
  EXPECT_EQ(s->GetTargetView(true), nullptr);
  secondView->BecomeTarget();
  EXPECT_EQ(s->GetTargetView(true), secondView);
  // Asked from a half, the whole tree answers.
  EXPECT_EQ(s->GetFirstHalf()->GetTargetView(true), secondView);
  EXPECT_EQ(s->GetTargetView(false), firstView);

  // The focused half goes: the view that stays takes the focus.
  s->Unsplit(false);
  EXPECT_EQ(reinterpret_cast<VFrame*>(s->QueryMessage1991()), firstView);
  EXPECT_TRUE(firstView->IsTarget());
}

// ---- messages ----

TEST_F(SplitterTest, MessagesReachTheWholeTree) {
  VViewSplitter* s = Make(200, 205);
  ASSERT_TRUE(s->Split(true, 100));
  VViewSplitter* second = s->GetSecondHalf();
  // A content change in one half lays out both.
  second->GetScrolledView()->SetContentSize(400, 2000, false, kInvalNone);
  s->GetFirstHalf()->GetScrolledView()->SetContentSize(400, 3000, true, kInvalNone);
  EXPECT_EQ(second->GetVerticalBar()->GetMaximum(), 2000 - 85);
  EXPECT_EQ(s->GetFirstHalf()->GetVerticalBar()->GetMaximum(), 3000 - 85);
  // -975 removes the split keeping the second half.
  EXPECT_EQ(s->HandleMessage(s->GetSplitBar(), kFrameMsgRemoveSplit, 0), 1);
  EXPECT_FALSE(s->IsSplit());
  EXPECT_EQ(s->GetScrolledView()->GetContentHeight(), 2000);
  // Without a parent nothing is answered.
  VViewSplitter orphan(nullptr, false, false, false, false);
  EXPECT_EQ(orphan.HandleMessage(nullptr, kFrameMsgRemoveSplit, 0), 0);
}

// ---- copies and scrolling side frames ----

TEST_F(SplitterTest, CloneCopiesPartsAndSettingsButNoOtherChild) {
  VViewSplitter* s = Make(200, 200);
  s->SetTopFrame(Frame(10, 20), false);
  s->SetMinimumPaneSize(30, 40);
  s->SetCornerModes(0, 1, 2, 3);
  s->SetMovesPixels(true);
  s->SetHorizontalSplitBox(false, true);
  Frame(3, 3, s);  // a child that is no part
  auto* copy = dynamic_cast<VViewSplitter*>(s->Clone(window_.get(), 0));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetTopFrame(), nullptr);
  EXPECT_NE(copy->GetTopFrame(), s->GetTopFrame());
  EXPECT_EQ(copy->GetTopFrame()->GetParent(), copy);
  EXPECT_EQ(copy->GetTopFrame()->GetHeight(), 20);
  ASSERT_NE(copy->GetScrolledView(), nullptr);
  EXPECT_EQ(copy->GetScrolledView()->GetContentHeight(), 1000);
  EXPECT_EQ(copy->GetMinPaneWidth(), 30);
  EXPECT_EQ(copy->GetMinPaneHeight(), 40);
  EXPECT_TRUE(copy->GetMovesPixels());
  EXPECT_TRUE(copy->HasVerticalSplitBox());
  EXPECT_FALSE(copy->HasHorizontalSplitBox());
  EXPECT_NE(copy->GetVerticalBar(), nullptr);
  // view, two bars, one box, top frame
  EXPECT_EQ(copy->CountChildren(), 5);

  auto* ie = new IE_ViewSplitter(window_.get(), true, true, false, false);
  EXPECT_EQ(ie->GetVerticalSplitBox(), nullptr);
  delete ie;
}

TEST_F(SplitterTest, ScrollingMovesTheHeadersAlongTheirSide) {
  VViewSplitter* s = Make(200, 200);
  auto* top = Header(10, 20);
  auto* left = Header(30, 10);
  s->SetTopFrame(top, false);
  s->SetLeftFrame(left, true);
  EXPECT_EQ(top->GetContentWidth(), 400);
  EXPECT_EQ(left->GetContentHeight(), 1000);
  s->ScrollBy(25, 40, kInvalNone);
  EXPECT_EQ(s->GetScrolledView()->GetScrollH(), 25);
  EXPECT_EQ(s->GetScrolledView()->GetScrollV(), 40);
  EXPECT_EQ(top->GetScrollH(), 25);
  EXPECT_EQ(top->GetScrollV(), 0);
  EXPECT_EQ(left->GetScrollV(), 40);
  EXPECT_EQ(left->GetScrollH(), 0);
  // Drawn scrolling moves them the same way.
  s->SetMovesPixels(true);
  s->ScrollBy(-5, 10, kInvalNow);
  EXPECT_EQ(top->GetScrollH(), 20);
  EXPECT_EQ(left->GetScrollV(), 50);
}

// ---- the split drag ----

TEST_F(SplitterTest, TheSplitDragClampsItsOutlineAndKeepsTheRawPosition) {
  auto* owner = Frame(120, 200, window_.get());
  struct Case {
    const char* name;
    SInt32 start;
    std::vector<SInt32> moves;
    SInt32 raw, shown;
  };
  const Case cases[] = {
      {"within", 50, {30}, 80, 80},
      {"past the maximum", 50, {60}, 110, 100},
      {"back from beyond: held until inside", 50, {60, -10}, 100, 100},
      {"back inside", 50, {60, -10, -10}, 90, 90},
      {"at the minimum, further out", 0, {-5}, -5, 0},
      {"coming back towards the minimum", 0, {-5, 3}, -2, 0},
      {"inside again", 0, {-5, 3, 4}, 2, 2},
  };
  for (const Case& c : cases) {
    VClic clic;
    VSplitDragger drag(owner, &clic, c.start, 0, 100, true);
    EXPECT_EQ(RectOf(drag.GetFeedbackRect()), (Size{0, c.start, 120, 5})) << c.name;
    for (SInt32 move : c.moves) drag.MoveFeedback(nullptr, nullptr, nullptr, 1000, move, nullptr);
    EXPECT_EQ(drag.GetRawPosition(), c.raw) << c.name;
    EXPECT_EQ(drag.GetShownPosition(), c.shown) << c.name;
    EXPECT_EQ(RectOf(drag.GetFeedbackRect()), (Size{0, c.shown, 120, 5})) << c.name;
  }
  VClic clic;
  VSplitDragger vertical(owner, &clic, 10, 0, 100, false);
  EXPECT_EQ(RectOf(vertical.GetFeedbackRect()), (Size{10, 0, 5, 200}));
  vertical.MoveFeedback(nullptr, nullptr, nullptr, 7, 1000, nullptr);
  EXPECT_EQ(RectOf(vertical.GetFeedbackRect()), (Size{17, 0, 5, 200}));
}

// The outline is drawn in exclusive-or: drawn twice it is gone.
TEST_F(SplitterTest, TheOutlineErasesItself) {
  GWorldPtr world = MakeWorld(40, 30);
  auto* owner = Frame(40, 30, window_.get());
  VClic clic;
  VSplitDragger drag(owner, &clic, 10, 0, 25, true);
  VPainter painter(world, true);
  painter.SetFillColorBytes(0, 0, 0);
  painter.FillRectCoords(0, 0, 20, 30);
  const auto before = Picture(world, 0x000000, 0, 0, 30, 40);
  drag.BeginFeedback(&painter, nullptr);
  drag.DrawFeedback(&painter, false);
  const auto drawn = Picture(world, 0x000000, 0, 0, 30, 40);
  EXPECT_NE(drawn, before);
  for (SInt16 y = 0; y < 30; ++y)
    if (y < 10 || y >= 15) {
      EXPECT_EQ(drawn[y], before[y]) << y;
    }
  drag.MoveFeedback(&painter, nullptr, nullptr, 0, 6, nullptr);
  const auto moved = Picture(world, 0x000000, 0, 0, 30, 40);
  for (SInt16 y = 0; y < 30; ++y)
    if (y < 16 || y >= 21) {
      EXPECT_EQ(moved[y], before[y]) << y;
    }
  drag.DrawFeedback(&painter, true);
  drag.EndDrag(&painter, nullptr, nullptr);
  EXPECT_EQ(Picture(world, 0x000000, 0, 0, 30, 40), before);
  EXPECT_EQ(painter.GetDrawingMode(), 0);
}

// ---- pixels ----

class SplitterPixelTest : public SplitterTest {
 protected:
  void SetUp() override {
    fillLook_ = true;
    SplitterTest::SetUp();
  }
};

// A window of 150 x 160 split in two one above the other at 60, with a
// top and a left header (plain frames: a grey outline) and the corner
// between them: each half shows its part of the checkerboard, its own bars
// and boxes (filled by the test look in a colour of each box type), the
// bar between them drawn as look boxes 0 and 16 and closed by a line.
TEST_F(SplitterPixelTest, ASplitWindowMatchesTheGolden) {
  window_->ResizeTo(150, 160, false);
  VViewSplitter* s = Make(150, 160);
  s->SetLeftFrame(Frame(10, 10), false);
  s->SetTopLeftCorner(Frame(1, 1), false);
  s->SetTopFrame(Frame(10, 12), true);
  ASSERT_TRUE(s->Split(true, 60));
  s->GetSecondHalf()->ScrollBy(30, 0, kInvalNone);
  s->Invalidate(kInvalNow);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()),
                                                "split-view", kSplitterGoldenFolder);
}

}  // namespace view_splitter_test
