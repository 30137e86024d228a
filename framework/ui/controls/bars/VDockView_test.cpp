#include "framework/ui/controls/bars/VDockView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"

namespace controls::test {
namespace {

// A dock view whose side lists the test fills with plain frames standing
// for tool bars (children of the dock view, as bars are).
class TestDock : public VDockView {
 public:
  explicit TestDock(VView* parent) : VDockView(parent) {}
  VFrame* AddBar(ToolBarSide side, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                 bool visible = true) {
    const VRect rect(left, top, width, height);
    auto* bar = new VFrame(this, &rect);
    bar->SetVisible(visible);
    ListOf(side).Add(bar);
    return bar;
  }
  VChainListPtrOf<VObject*>& ListOf(ToolBarSide side) {
    switch (side) {
      case kToolBarLeft: return leftBars;
      case kToolBarTop: return topBars;
      case kToolBarRight: return rightBars;
      case kToolBarBottom: return bottomBars;
      default: return floatingBars;
    }
  }
};

// A main view that says when it goes.
class MainView : public VView {
 public:
  MainView(VView* parent, bool* gone) : VView(parent), gone_(gone) {}
  ~MainView() override { *gone_ = true; }

 private:
  bool* gone_;
};

VRect RectOf(const VFrame* frame) { return frame->GetRect(); }
bool Same(const VRect& a, SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  return a.GetLeft() == left && a.GetTop() == top && a.GetWidth() == width &&
         a.GetHeight() == height;
}

class DockViewTest : public ControlsTest {
 protected:
  // A dock view of w x h at (0, 0) of the command host, with a main view.
  TestDock* MakeDock(SInt32 w, SInt32 h, VView* parent = nullptr) {
    auto* dock = new TestDock(parent ? parent : host_);
    dock->MoveTo(0, 0, false);
    dock->VView::ResizeTo(w, h, false);
    main_ = new MainView(dock, &mainGone_);
    dock->SetMainView(main_);
    return dock;
  }
  MainView* main_ = nullptr;
  bool mainGone_ = false;
};

// Without any bar the main view fills the dock view; any bar, shown or
// not, keeps it inside the bands, and the dock view frames it (kind 4).
TEST_F(DockViewTest, TheMainViewFillsTheSpaceTheBarsLeave) {
  struct Bar {
    ToolBarSide side;
    SInt32 left, top, width, height;
    bool visible;
  };
  struct Case {
    const char* what;
    std::vector<Bar> bars;
    SInt32 left, top, width, height;
    bool framed;
  } cases[] = {
      {"no bars", {}, 0, 0, 200, 150, false},
      {"a hidden top bar", {{kToolBarTop, 0, 0, 80, 20, false}}, 0, 0, 200, 150, true},
      {"a top bar", {{kToolBarTop, 0, 0, 80, 20, true}}, 0, 20, 200, 130, true},
      {"left and bottom bars",
       {{kToolBarLeft, 0, 40, 24, 60, true}, {kToolBarBottom, 0, 0, 120, 18, true}},
       24,
       0,
       176,
       132,
       true},
      {"a right bar", {{kToolBarRight, 0, 10, 30, 60, true}}, 0, 0, 170, 150, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDock* dock = MakeDock(200, 150);
    for (const Bar& b : c.bars) dock->AddBar(b.side, b.left, b.top, b.width, b.height, b.visible);
    dock->Layout();
    EXPECT_TRUE(Same(RectOf(main_), c.left, c.top, c.width, c.height))
        << main_->GetLeft() << "," << main_->GetTop() << " " << main_->GetWidth() << "x"
        << main_->GetHeight();
    EXPECT_EQ(dock->CountBars(), SInt32(c.bars.size()));

    auto boxes = RecordBoxes();
    VPainter* painter = dock->GetPainter();
    ASSERT_NE(painter, nullptr);
    dock->Draw(painter);
    dock->ReleasePainter();
    std::vector<DrawnBox> expected = {{kDockBoxBackground, 0, 0, 0, 200, 150, false, ""},
                                      {kDockBoxFace, 0, 0, 0, 200, 150, false, ""}};
    if (c.framed)
      expected.push_back({kDockBoxMainView, 0, c.left, c.top, c.width, c.height, false, ""});
    if (dock->GetBottomBand() != dock->GetStatusHeight())
      expected.push_back({kDockBoxSeparator, 0, -2, 150, 204, 0, false, ""});
    EXPECT_EQ(*boxes, expected);
    delete dock;
    EXPECT_TRUE(mainGone_) << "the main view goes with the dock view";
    mainGone_ = false;
  }
}

// Bars of one band that touch an earlier one move beside it when it reaches
// at most 15 pixels into them, else into the next row; no bar starts in
// the last 30 pixels of the band nor before its start.
TEST_F(DockViewTest, BarsOfABandMovePastTheBarsBeforeThem) {
  struct Case {
    const char* what;
    ToolBarSide side;
    SInt32 dockWidth, dockHeight;
    VRect first, second;
    SInt32 left, top;  // where the second ends
  } cases[] = {
      {"top: 10 pixels into it, beside", kToolBarTop, 300, 200, VRect(0, 0, 100, 20),
       VRect(90, 0, 80, 20), 101, 0},
      {"top: 15 pixels into it, beside", kToolBarTop, 300, 200, VRect(0, 0, 100, 20),
       VRect(85, 0, 80, 20), 101, 0},
      {"top: 16 pixels into it, below", kToolBarTop, 300, 200, VRect(0, 0, 100, 20),
       VRect(84, 0, 80, 20), 84, 20},
      {"top: edges touching count", kToolBarTop, 300, 200, VRect(0, 0, 100, 20),
       VRect(100, 0, 80, 20), 101, 0},
      {"top: beyond the last 30 pixels", kToolBarTop, 300, 200, VRect(0, 0, 50, 20),
       VRect(290, 0, 40, 20), 270, 0},
      {"top: a narrow dock view pulls it to 0", kToolBarTop, 20, 200, VRect(0, 0, 5, 5),
       VRect(15, 0, 4, 20), 6, 0},
      {"top: a negative left", kToolBarTop, 300, 200, VRect(200, 0, 50, 20), VRect(-5, 0, 40, 20),
       0, 0},
      {"bottom: far into it, above", kToolBarBottom, 300, 200, VRect(0, 0, 100, 20),
       VRect(50, 0, 80, 20), 50, 160},
      {"left: far into it, right of it", kToolBarLeft, 300, 200, VRect(0, 0, 20, 100),
       VRect(0, 50, 20, 60), 20, 50},
      {"left: a little into it, below", kToolBarLeft, 300, 200, VRect(0, 0, 20, 100),
       VRect(0, 90, 20, 60), 0, 101},
      {"left: never in the last 30 pixels", kToolBarLeft, 300, 200, VRect(0, 0, 20, 20),
       VRect(0, 190, 20, 60), 0, 170},
      {"right: far into it, left of it", kToolBarRight, 300, 200, VRect(0, 0, 20, 100),
       VRect(0, 50, 20, 60), 260, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDock* dock = MakeDock(c.dockWidth, c.dockHeight);
    const VRect& a = c.first;
    const VRect& b = c.second;
    dock->AddBar(c.side, a.GetLeft(), a.GetTop(), a.GetWidth(), a.GetHeight());
    VFrame* second = dock->AddBar(c.side, b.GetLeft(), b.GetTop(), b.GetWidth(), b.GetHeight());
    dock->Layout();
    EXPECT_EQ(second->GetLeft(), c.left);
    EXPECT_EQ(second->GetTop(), c.top);
    delete dock;
  }
}

// Side bars keep between the top band and 30 pixels above the bottom band.
TEST_F(DockViewTest, SideBarsStayBetweenTheTopAndBottomBands) {
  TestDock* dock = MakeDock(300, 200);
  dock->AddBar(kToolBarTop, 0, 0, 300, 24);
  dock->AddBar(kToolBarBottom, 0, 0, 300, 16);
  VFrame* high = dock->AddBar(kToolBarLeft, 0, 3, 20, 40);
  VFrame* low = dock->AddBar(kToolBarRight, 0, 190, 20, 40);
  dock->Layout();
  EXPECT_EQ(dock->GetTopBand(), 24);
  EXPECT_EQ(dock->GetBottomBand(), 16);
  EXPECT_EQ(high->GetTop(), 24);
  EXPECT_EQ(low->GetTop(), 200 - 16 - 30);
  EXPECT_EQ(low->GetLeft(), 280);
  EXPECT_TRUE(Same(RectOf(main_), 20, 24, 260, 160));
  delete dock;
}

// In a window with a size box, without a status bar, bottom bars keep their
// right edge 17 pixels from the right, and right bars their bottom 17
// pixels above the bottom when there are no bottom bars either.
TEST_F(DockViewTest, BarsKeepClearOfTheSizeBox) {
  auto sized = MakeShownWindow(kContentH, kContentV, 300, 200, nullptr, true);
  struct Case {
    const char* what;
    bool sizeBox;
    ToolBarSide side;
    VRect bar;
    SInt32 left, top;
  } cases[] = {
      {"bottom bar, size box", true, kToolBarBottom, VRect(250, 0, 100, 20), 183, 180},
      {"bottom bar, no size box", false, kToolBarBottom, VRect(250, 0, 100, 20), 250, 180},
      {"right bar, size box", true, kToolBarRight, VRect(0, 150, 30, 40), 270, 143},
      {"right bar, no size box", false, kToolBarRight, VRect(0, 150, 30, 40), 270, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDock* dock = MakeDock(300, 200, c.sizeBox ? static_cast<VView*>(sized.get()) : host_);
    VFrame* bar =
        dock->AddBar(c.side, c.bar.GetLeft(), c.bar.GetTop(), c.bar.GetWidth(), c.bar.GetHeight());
    dock->Layout();
    EXPECT_EQ(bar->GetLeft(), c.left);
    EXPECT_EQ(bar->GetTop(), c.top);
    delete dock;
  }
}

// A layout asked for while hidden waits until the dock view is shown; one
// marked due runs at the next idle pass; a resize lays out at once.
TEST_F(DockViewTest, LayoutsWaitForTheDockViewToShowOrIdle) {
  TestDock* dock = MakeDock(300, 200);
  VFrame* bar = dock->AddBar(kToolBarTop, 0, 50, 100, 20);
  dock->SetVisible(false);
  dock->Layout();
  EXPECT_TRUE(dock->IsLayoutWhenShown());
  EXPECT_EQ(bar->GetTop(), 50) << "nothing placed while hidden";
  dock->SetVisible(true);
  EXPECT_FALSE(dock->IsLayoutWhenShown());
  EXPECT_EQ(bar->GetTop(), 0);

  bar->MoveTo(0, 40, false);
  dock->SetLayoutNeeded();
  dock->IdleTree(false);
  EXPECT_FALSE(dock->IsLayoutNeeded());
  EXPECT_EQ(bar->GetTop(), 0);

  bar->MoveTo(0, 40, false);
  dock->ResizeTo(250, 180, false);
  EXPECT_EQ(bar->GetTop(), 0);
  EXPECT_TRUE(Same(RectOf(main_), 0, 20, 250, 160));
  delete dock;
}

TEST_F(DockViewTest, ANewMainViewReplacesTheOldOne) {
  TestDock* dock = MakeDock(200, 100);
  bool secondGone = false;
  auto* second = new MainView(dock, &secondGone);
  dock->SetMainView(second);
  EXPECT_TRUE(mainGone_) << "the old main view is deleted";
  EXPECT_EQ(dock->GetMainView(), second);
  EXPECT_TRUE(Same(RectOf(second), 0, 0, 200, 100));
  dock->SetMainView(second);
  EXPECT_FALSE(secondGone) << "setting the same view again keeps it";
  delete dock;
  EXPECT_TRUE(secondGone);
}

}  // namespace
}  // namespace controls::test
