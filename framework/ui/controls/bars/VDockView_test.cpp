#include "framework/ui/controls/bars/VDockView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/VObjectArrays.h"
#include "framework/core/VScalarArrays.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/controls/bars/BarsTestFixture.h"
#include "framework/ui/controls/bars/VMenuToolBar.h"
#include "framework/ui/controls/bars/VStatusBar.h"
#include "framework/ui/controls/bars/VToolBarWindow.h"
#include "framework/ui/controls/bars/VToolbarsUserDialog.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/controls/controls/VDragArea.h"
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

// ---- the dock view with its bars ----

class DockBarsTest : public BarsTest {
 protected:
  // A file with buttons 1 (20 x 20) and bars 500 (top, grip), 501 (left),
  // 502 (bottom), 503 (right), the status bar 700 and the menu tool bar 600.
  void SetUp() override {
    BarsTest::SetUp();
    file_ = NewFile();
    AddButton(file_, 1, 0, 20, 20);
    const UInt8 shown = kBarFlagShown;
    Add(file_, kToolBarResType, 500,
        BarBytes(kToolBarTop, shown | kBarFlagGrip, 0, 0, "Tools", {{kBarItemButton, 1}}));
    Add(file_, kToolBarResType, 501,
        BarBytes(kToolBarLeft, shown, 0, 0, "", {{kBarItemButton, 1}}));
    Add(file_, kToolBarResType, 502,
        BarBytes(kToolBarBottom, shown, 0, 0, "", {{kBarItemButton, 1}}));
    Add(file_, kToolBarResType, 503,
        BarBytes(kToolBarRight, shown, 0, 0, "", {{kBarItemButton, 1}}));
    Add(file_, kToolBarResType, 700, BarBytes(0, shown, 0, 0, "", {{kBarItemButton, 1}}));
    Add(file_, kMenuToolBarResType, 600, MenuBarBytes(kToolBarTop, shown, 0, 0, {}));
  }
  VResourceFile* file_ = nullptr;
};

// 'XDOK' names the bars; each joins its side, and after the layout the
// children are the main view, then left, right, top and bottom bars, the
// status bar last. A missing 'XDOK' builds nothing and lays nothing out.
TEST_F(DockBarsTest, TheDockResourceBuildsTheBarsAroundTheMainView) {
  Add(file_, kDockResType, 128, DockBytes(600, 700, {500, 501, 502, 503}));
  VDockView* dock = MakeDock(300, 200);
  dock->BuildFromResource(nullptr, file_, 128);
  EXPECT_EQ(dock->GetSpare(), 128);
  ASSERT_NE(dock->GetMenuToolBar(), nullptr);
  ASSERT_NE(dock->GetStatusBar(), nullptr);
  EXPECT_EQ(IdsOf(dock->GetBars(kToolBarTop)), (std::vector<SInt32>{600, 500}));
  EXPECT_EQ(IdsOf(dock->GetBars(kToolBarLeft)), std::vector<SInt32>{501});
  EXPECT_EQ(dock->CountBars(), 6);
  EXPECT_EQ(dock->FindToolBar(503), dock->GetChild(3));
  EXPECT_EQ(dock->FindToolBar(504), nullptr);
  std::vector<SInt32> order;
  for (SInt32 i = 1; i <= dock->CountChildren(); ++i)
    order.push_back(dock->GetChild(i)->GetSpare());
  EXPECT_EQ(order, (std::vector<SInt32>{0, 501, 503, 600, 500, 502, 700}));
  const SInt32 menuHeight = dock->GetMenuToolBar()->GetHeight();
  EXPECT_EQ(dock->GetTopBand(), menuHeight + 24) << "the tool bar below the menu tool bar";
  EXPECT_EQ(dock->GetStatusHeight(), 25);
  EXPECT_EQ(dock->GetBottomBand(), 25 + 24);
  EXPECT_EQ(BoxOf(main_), (Box{24, menuHeight + 24, 300 - 48, 200 - menuHeight - 24 - 49}));

  VDockView* bare = MakeDock(300, 200);
  main_->MoveTo(7, 7, false);
  bare->BuildFromResource(nullptr, file_, 129);
  EXPECT_EQ(bare->CountBars(), 0);
  EXPECT_EQ(main_->GetLeft(), 7) << "no layout ran";
}

// An 'XDOK' whose count runs past its bytes builds the whole ids present.
TEST_F(DockBarsTest, ADockCountBeyondItsBytesBuildsTheIdsPresent) {
  std::vector<UInt8> bytes = DockBytes(0, 0, {500, 501});
  bytes[5] = 9;           // nine bars claimed
  bytes.push_back(0x01);  // half an id
  Add(file_, kDockResType, 130, bytes);
  VDockView* dock = MakeDock(300, 200);
  dock->BuildFromResource(nullptr, file_, 130);
  EXPECT_EQ(dock->CountBars(), 2);
  Add(file_, kDockResType, 131, std::vector<UInt8>(5, 0));
  VDockView* cut = MakeDock(300, 200);
  cut->BuildFromResource(nullptr, file_, 131);
  EXPECT_EQ(cut->CountBars(), 0);
}

// Bars inserted at a place keep each side ordered from the window edge.
TEST_F(DockBarsTest, InsertedBarsKeepTheirSideOrderedFromTheEdge) {
  VDockView* dock = MakeDock(300, 200);
  auto* a = new VToolBar(dock, nullptr, file_, 501);
  auto* b = new VToolBar(dock, nullptr, file_, 501);
  auto* c = new VToolBar(dock, nullptr, file_, 501);
  for (VToolBar* bar : {a, b, c}) dock->RemoveToolBar(bar, false);
  a->SetSpare(1);
  b->SetSpare(2);
  c->SetSpare(3);
  dock->InsertToolBar(a, kToolBarLeft, 0, 30, false);
  dock->InsertToolBar(b, kToolBarLeft, 100, 30, false);
  dock->InsertToolBar(c, kToolBarLeft, 50, 30, false);
  EXPECT_EQ(IdsOf(dock->GetBars(kToolBarLeft)), (std::vector<SInt32>{1, 3, 2}));
  EXPECT_TRUE(dock->IsLayoutNeeded());
  dock->IdleTree(false);
  EXPECT_FALSE(dock->IsLayoutNeeded());
  EXPECT_EQ(dock->GetLeftBand(), 3 * 24);
}

// The grip's drag: into the left zone the bar docks at the left where the
// mouse left it; let go where it started nothing changes; out of every zone
// it floats, never above the screen's top (20, 66 with the application's
// tool bar shown, less the outline's 2 pixels).
TEST_F(DockBarsTest, DraggingABarByItsGrip) {
  struct Case {
    const char* what;
    SInt32 h, v;  // where the mouse is let go, in the dock view (global when offScreen)
    bool global;
    bool appToolBar;
    UInt8 side;
    SInt32 left, top;  // the bar's place after (the window's, floating)
  } cases[] = {
      // The grip hands on the click in its own coordinates, (1, 1): the
      // dragger takes it as where the bar was grabbed.
      {"into the left zone", 5, 100, false, false, kToolBarLeft, 0, 100 - 1 - 2},
      {"where it began", 1, 1, false, false, kToolBarTop, 0, 0},
      {"out of every zone", 150, 100, false, false, kToolBarFloating, kContentH + 150 - 1 - 2,
       kContentV + 100 - (1 - 10) - 2},
      {"above the screen", 150, -40, true, false, kToolBarFloating, 150 - 1 - 2, 20 - 2},
      {"above the screen, app tool bar", 150, -40, true, true, kToolBarFloating, 150 - 1 - 2,
       66 - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost::Instance().handlers[178] = [&c](HostParamBlock* b) {
      b->longs[0] = c.appToolBar ? 1 : 0;
      b->longs[1] = 40;
    };
    VDockView* dock = MakeDock(300, 200);
    auto* bar = new VToolBar(dock, nullptr, file_, 500);
    dock->Layout();
    VFrame* grip = bar->GetGrip();
    const Point to = c.global ? Point{SInt16(c.v), SInt16(c.h)} : GlobalAt(dock, c.h, c.v);
    EXPECT_TRUE(Press(grip, 1, 1, {{to, true, 0}, {to, false, 0}}));
    EXPECT_EQ(bar->GetSide(), c.side);
    if (c.side == kToolBarFloating) {
      ASSERT_NE(bar->GetFloatingWindow(), nullptr);
      VFrame* window = bar->GetFloatingWindow();
      EXPECT_EQ(window->GetLeft(), c.left);
      EXPECT_EQ(window->GetTop(), c.top);
      EXPECT_EQ(IdsOf(dock->GetBars(kToolBarFloating)), std::vector<SInt32>{500});
      EXPECT_FALSE(bar->GetOwnVisible());
      EXPECT_TRUE(bar->IsHiddenByParent());
      EXPECT_EQ(bar->GetWidth(), 0);
      SInt32 h = 0, v = 0;
      bar->GetDockedPosition(&h, &v);
      EXPECT_EQ(bar->GetPreviousSide(), kToolBarTop);
      EXPECT_EQ(std::make_pair(h, v), std::make_pair(0, 0));
      EXPECT_EQ(dock->GetTopBand(), 0);
    } else {
      EXPECT_EQ(bar->GetLeft(), c.left);
      EXPECT_EQ(bar->GetTop(), c.top);
      EXPECT_TRUE(bar->IsVisible());
    }
    delete dock;
  }
  FakeHost::Instance().handlers.erase(178);
}

// Command 33 runs the tool bars dialog and answers 1, also with no bar
// listed; accepted, each bar's shown and enabled flags follow its check box
// and the parents hear that the arrangement changed.
TEST_F(DockBarsTest, TheToolBarsDialogShowsAndHidesTheBars) {
  struct Case {
    const char* what;
    std::vector<SInt16> bars;
    bool accept;
    std::vector<bool> shownAfter;
  } cases[] = {
      {"no bars", {}, true, {}},
      {"accepted", {500, 501}, true, {false, true}},
      {"cancelled", {500, 501}, false, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hosttest::ScriptedHost host;
    host.SetFailOnUnexpected(false);
    hosttest::ScriptedFormToolkit toolkit(host);
    toolkit.AddForm(kToolbarsUserForm);
    std::vector<std::string> names;
    hosttest::ScriptedFormToolkit::Step step;
    step.closing = true;
    step.cancelled = !c.accept;
    step.during = [&names](hosttest::ScriptedFormToolkit::Record&) {
      auto* dialog = dynamic_cast<VToolbarsUserDialog*>(OpenDialogList()->GetLast());
      ASSERT_NE(dialog, nullptr);
      for (SInt32 i = 1; i <= dialog->GetNames()->GetCount(); ++i) {
        VStr<255> name;
        dialog->GetNames()->GetString(name, i);
        names.push_back(TextOf(name));
      }
      if (dialog->GetFlags()->GetCount() > 0) dialog->GetFlags()->FromBoolean(false, 1);
    };
    toolkit.AddStep(std::move(step));
    VDockView* dock = MakeDock(300, 200);
    std::vector<VToolBar*> bars;
    for (SInt16 id : c.bars) bars.push_back(new VToolBar(dock, nullptr, file_, id));
    dock->Layout();
    recorder_->messages.clear();
    EXPECT_EQ(dock->HandleMessage(dock, kToolBarMsgBarsDialog, 0), 1);
    EXPECT_EQ(toolkit.PendingSteps(), 0u) << "the dialog ran";
    EXPECT_EQ(names.size(), c.bars.size());
    if (!c.bars.empty()) {
      EXPECT_EQ(names, (std::vector<std::string>{"Tools", "501"}));
    }
    for (size_t i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(bars[i]->IsVisible(), c.shownAfter[i]) << i;
      EXPECT_EQ(bars[i]->IsEnabled(), c.shownAfter[i]) << i;
    }
    const bool told = std::find(recorder_->messages.begin(), recorder_->messages.end(),
                                kToolBarMsgArrangementChanged) != recorder_->messages.end();
    EXPECT_EQ(told, c.accept);
    delete dock;
  }
}

// Each bar and the status bar write their state back; built again from the
// same file the dock view has the same arrangement.
TEST_F(DockBarsTest, TheArrangementWrittenBackIsReadAgain) {
  Add(file_, kDockResType, 128, DockBytes(0, 700, {500, 501}));
  VDockView* dock = MakeDock(300, 200);
  dock->BuildFromResource(nullptr, file_, 128);
  VToolBar* bar = dock->FindToolBar(500);
  dock->RemoveToolBar(bar, false);
  dock->InsertToolBar(bar, kToolBarRight, 250, 60, true);
  dock->GetStatusBar()->SetVisible(false);
  dock->Layout();
  const Box before = BoxOf(bar);
  const Box mainBefore = BoxOf(main_);
  dock->SaveBars(file_);
  delete dock;

  VDockView* again = MakeDock(300, 200);
  again->BuildFromResource(nullptr, file_, 128);
  ASSERT_NE(again->FindToolBar(500), nullptr);
  EXPECT_EQ(again->FindToolBar(500)->GetSide(), kToolBarRight);
  EXPECT_EQ(BoxOf(again->FindToolBar(500)), before);
  EXPECT_FALSE(again->GetStatusBar()->IsVisible());
  EXPECT_EQ(BoxOf(main_), mainBefore);
}

}  // namespace
}  // namespace controls::test
