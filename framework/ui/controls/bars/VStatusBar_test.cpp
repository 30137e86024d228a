#include "framework/ui/controls/bars/VStatusBar.h"

#include <gtest/gtest.h>

#include "framework/ui/controls/bars/BarsTestFixture.h"
#include "framework/ui/controls/controls/VEditBox.h"
#include "framework/ui/controls/controls/VPushButton.h"
#include "framework/ui/controls/controls/VTextDropDown.h"

namespace controls::test {
namespace {

class StatusBarTest : public BarsTest {
 protected:
  // A status bar of the items (buttons 1 of 20 x 20, 2 of 30 x 30, 3 of
  // 40 x 16) in a dock view of 300 x 200.
  VStatusBar* MakeStatusBar(const BarItems& items, UInt8 flags = kBarFlagShown,
                            VView* parent = nullptr) {
    file_ = NewFile();
    AddButton(file_, 1, 61, 20, 20);
    AddButton(file_, 2, 0, 30, 30);
    AddButton(file_, 3, 0, 40, 16);
    Add(file_, kToolBarResType, 700, BarBytes(kToolBarTop, flags, 55, 66, "Status", items));
    dock_ = MakeDock(300, 200, parent);
    return new VStatusBar(dock_, nullptr, file_, 700);
  }
  VResourceFile* file_ = nullptr;
  VDockView* dock_ = nullptr;
};

// The items lie in one line centred on the tallest, 3 pixels below the top;
// after an 'XTAB' they go from the right edge inward, the first rightmost.
TEST_F(StatusBarTest, ItemsLieInOneLineFromBothEdges) {
  struct Case {
    const char* what;
    BarItems items;
    std::vector<Box> places;  // the children in order
  } cases[] = {
      {"left only",
       {{kBarItemButton, 1}, {kBarItemButton, 2}, {kBarItemButton, 3}},
       {{4, 8, 20, 20}, {28, 3, 30, 30}, {62, 10, 40, 16}}},
      {"a tab between",
       {{kBarItemButton, 1}, {kBarItemTab, 0}, {kBarItemButton, 2}, {kBarItemButton, 3}},
       {{4, 8, 20, 20}, {266, 3, 30, 30}, {222, 10, 40, 16}}},
      {"a tab first",
       {{kBarItemTab, 0}, {kBarItemButton, 1}, {kBarItemButton, 2}},
       {{276, 8, 20, 20}, {242, 3, 30, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VStatusBar* bar = MakeStatusBar(c.items);
    EXPECT_EQ(dock_->GetStatusBar(), bar);
    EXPECT_EQ(bar->GetHeight(), 35);
    ASSERT_EQ(bar->CountChildren(), SInt32(c.places.size()));
    for (SInt32 i = 0; i < bar->CountChildren(); ++i) {
      EXPECT_EQ(BoxOf(bar->GetChild(i + 1)), c.places[size_t(i)]) << "item " << i + 1;
    }
    EXPECT_EQ(BoxOf(bar), (Box{0, 200 - 35, 300, 35})) << "at the dock view's bottom";
    EXPECT_EQ(dock_->GetBottomBand(), 35);
  }
}

// Touching the window's size box, the right items end 20 pixels from the
// edge instead of 4.
TEST_F(StatusBarTest, TheSizeBoxKeepsTheRightItemsClear) {
  auto sized = MakeShownWindow(kContentH, kContentV, 300, 200, nullptr, true);
  VStatusBar* bar =
      MakeStatusBar({{kBarItemTab, 0}, {kBarItemButton, 1}}, kBarFlagShown, sized.get());
  EXPECT_EQ(bar->GetChild(1)->GetLeft() + 20, 300 - 20);
  delete dock_;
}

// A click anywhere does nothing, even on a button.
TEST_F(StatusBarTest, ClicksDoNothing) {
  host_->Add(61, "Run");
  VStatusBar* bar = MakeStatusBar({{kBarItemButton, 1}});
  VFrame* button = bar->GetChild(1);
  VClic clic;
  clic.Set(button->GetLeft() + 5, button->GetTop() + 5);
  clic.released = false;
  clic.clickCount = 1;
  platform::sim::SetMouse(GlobalAt(button, 5, 5), true);
  platform::sim::QueueMousePath({At(button, 5, 5, false)});
  EXPECT_TRUE(bar->DispatchClick(&clic));
  EXPECT_TRUE(host_->sent.empty());
}

// The status bar knows the entry controls but not the pattern and
// line-width choosers.
TEST_F(StatusBarTest, EntryControlsAreMadeAndTheLaterChoosersAreNot) {
  VStatusBar* bar = MakeStatusBar({{kBarItemEditBox, 1},
                                   {kBarItemPatternChooser, 1},
                                   {kBarItemLineWidthChooser, 1},
                                   {kBarItemDropDown, 1}});
  ASSERT_EQ(bar->CountChildren(), 2);
  EXPECT_NE(dynamic_cast<VEditBox*>(bar->GetChild(1)), nullptr);
  EXPECT_NE(dynamic_cast<VTextDropDown*>(bar->GetChild(2)), nullptr);
}

// A missing 'XBAR' gives an empty bar 26 high, shown; a hidden one saved
// clears bit 7 and keeps bits 0 to 6.
TEST_F(StatusBarTest, AMissingResourceAndTheSavedShownState) {
  file_ = NewFile();
  dock_ = MakeDock(300, 200);
  auto* empty = new VStatusBar(dock_, nullptr, file_, 701);
  EXPECT_EQ(empty->GetHeight(), 26);
  EXPECT_TRUE(empty->IsVisible());
  EXPECT_EQ(empty->CountChildren(), 0);

  VStatusBar* bar = MakeStatusBar({{kBarItemButton, 1}}, kBarFlagShown | 0x7F);
  EXPECT_EQ(dock_->GetStatusBar(), bar);
  bar->SetVisible(false);
  dock_->Layout();
  EXPECT_EQ(dock_->GetStatusHeight(), 0);
  EXPECT_EQ(dock_->GetLastChild(), bar) << "a hidden status bar keeps its place";
  bar->SaveState(file_);
  Handle h = file_->GetResource(kToolBarResType, 700, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(static_cast<const UInt8*>(file_->LockResource(h))[1], 0x7F);
  EXPECT_EQ(static_cast<const UInt8*>(file_->LockResource(h))[0], kToolBarTop) << "side kept";
  file_->UnlockResource(h);
  file_->ReleaseResource(h);
}

// A second status bar replaces the first, which is deleted.
TEST_F(StatusBarTest, ANewStatusBarReplacesTheOld) {
  VStatusBar* first = MakeStatusBar({});
  EXPECT_EQ(dock_->CountBars(), 1);
  auto* second = new VStatusBar(dock_, nullptr, file_, 700);
  EXPECT_EQ(dock_->GetStatusBar(), second);
  EXPECT_EQ(dock_->CountChildren(), 2) << "the main view and the new bar";
  (void)first;
}

}  // namespace
}  // namespace controls::test
