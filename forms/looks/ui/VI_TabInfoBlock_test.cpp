/*
 * Exercises a tab block first by itself, filled from element texts or tab by tab, and then inside
 * a control that the looks lay out, draw and click. Expected tab edges are computed with the port
 * font that the layout also measures with, so they don't depend on fixed text widths. The layout
 * tests keep one order: fill the block, hand it to a control, call LayoutTabs for the rectangles,
 * then draw or click by those rectangles.
 */
#include "forms/looks/ui/VI_TabInfoBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Looks.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

// Each text becomes bare bytes, with neither a length byte nor a closing zero, since the vector
// carries its size.
std::vector<std::vector<UInt8>> Titles(std::initializer_list<const char*> texts) {
  std::vector<std::vector<UInt8>> out;
  for (const char* t : texts) out.emplace_back(t, t + std::strlen(t));
  return out;
}

TEST(TabInfoBlockTest, TabsFromAnArrayWithItsCompanionAndCurrentElement) {
  struct Case {
    const char* name;
    SInt16 current, firstVisible, readable;
    // May be shorter than the titles: {true, false} leaves the third tab enabled, and {} leaves
    // all three enabled.
    std::vector<bool> enabled;
    SInt16 count, selected;
    std::vector<bool> enabledAfter;
  } cases[] = {
      {"current element 2", 2, 1, 3, {}, 3, 1, {true, true, true}},
      {"current element 7: the first", 7, 1, 3, {}, 3, 0, {true, true, true}},
      {"a false companion element", 1, 1, 3, {true, false}, 3, 0, {true, false, true}},
      {"current before the first visible: none", 1, 2, 3, {}, 3, -2, {true, true, true}},
      // The element 2 could not be read: only the tab read is shown.
      {"unreadable second element", 1, 1, 1, {}, 1, 0, {true}},
  };
  for (const Case& c : cases) {
    VI_TabInfoBlock block;
    block.FillFromTitles(Titles({"One", "Two", "Three"}), c.enabled, c.current, c.firstVisible,
                         c.readable);
    EXPECT_EQ(block.tabCount, c.count) << c.name;
    EXPECT_EQ(block.selectedTab, c.selected) << c.name;
    for (SInt16 i = 0; i < block.tabCount; ++i)
      EXPECT_EQ(bool(block.GetTab(i)->enabled), bool(c.enabledAfter[size_t(i)])) << c.name << i;
    // A selectedTab of -2 stands for no selection. It can't be -1, which as an index asks GetTab
    // for the selected tab.
    if (c.selected >= 0) {
      ASSERT_NE(block.GetTab(-1), nullptr) << c.name;
      EXPECT_EQ(block.GetTab(-1), block.GetTab(c.selected)) << c.name;
      EXPECT_TRUE(block.GetTab(c.selected)->selected) << c.name;
    } else {
      EXPECT_EQ(block.GetTab(-1), nullptr) << c.name;
    }
    // One past the last tab gives null, and so does -2.
    EXPECT_EQ(block.GetTab(block.tabCount), nullptr);
    EXPECT_EQ(block.GetTab(-2), nullptr);
  }

  VI_TabInfoBlock block;
  block.SetTabCount(2);
  const std::string longTitle(120, 'x');
  Str255 title;
  // 120 fits the length byte of a Str255 but exceeds the limit of 79, so the cut has to happen in
  // SetTab.
  title[0] = UInt8(longTitle.size());
  std::memcpy(title + 1, longTitle.data(), longTitle.size());
  block.SetTab(0, title, false, true, 0);
  block.SetTab(5, title, false, true, 0);  // ignored
  // A reference other than 0 counts as a picture even though this test installs no hook to give it
  // a size.
  block.SetTab(1, nullptr, false, true, 12);
  EXPECT_EQ(block.GetTab(0)->title[0], VI_TabInfoBlock::kTitleLimit);
  EXPECT_EQ(block.GetTab(1)->title[0], 0);
  EXPECT_EQ(block.tabsWithPicture, 1);
  // No layout has run, so the band's end is set by hand: with tab 0 both first and last visible,
  // nothing lies before it and one tab lies after it.
  block.lastVisibleTab = 0;
  EXPECT_FALSE(block.ScrollBack());
  EXPECT_TRUE(block.ScrollForward());
  EXPECT_EQ(block.firstVisibleTab, 1);
  EXPECT_TRUE(block.ScrollBack());
}

class TabLayoutTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    // Saved before the test world becomes current, so that TearDown can put the former port back.
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, 60, 160});
    SetGWorld(world_, nullptr);
    const Rect all = {0, 0, 60, 160};
    EraseRect(&all);
    // Font and size belong to the current port, so they are set after SetGWorld; set earlier, they
    // would change the saved port instead.
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }
  // The room a title takes in its tab: the text's width plus 2.
  SInt32 Width(const char* title) { return TextWidth(title, 0, SInt16(std::strlen(title))) + 2; }
  VI_Handler_MacOS look_;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

TEST_F(TabLayoutTest, TabsSitOnTheBandTheSelectedOneRaisedAndAScrolledBandResets) {
  VI_TabInfoBlock* tabs = new VI_TabInfoBlock;
  tabs->FillFromTitles(Titles({"A", "BB", "CCC"}), {}, 2, 1, 3);
  tabs->firstVisibleTab = 1;  // scrolled, although everything fits
  VIObj control(kLookTabControl, Rect{5, 5, 55, 155});
  control.items = tabs;
  // Ownership passes to the control here, which is why the test never deletes the block.
  control.ownsItems = 1;
  look_.LayoutTabs(control);
  FontInfo info;
  GetFontInfo(&info);
  // One text line plus 7 pixels; no tab has a picture that could raise it.
  const SInt16 height = SInt16(info.ascent + info.descent + info.leading + 7);
  EXPECT_EQ(tabs->tabHeight, height);
  EXPECT_EQ(tabs->bandRect.bottom, 5 + height);
  EXPECT_EQ(tabs->paneRect.top, 5 + height);
  EXPECT_EQ(tabs->firstVisibleTab, 0) << "all tabs fit: the band starts at the first";
  EXPECT_EQ(tabs->lastVisibleTab, 2);
  EXPECT_FALSE(tabs->scrollArrowsShown);
  const SInt32 a = Width("A"), b = Width("BB"), c = Width("CCC");
  // A reference, not a copy: the later click on this tab uses the rectangle as it stands by then.
  const Rect& first = tabs->GetTab(0)->rect;
  EXPECT_EQ(first.left, 7);
  EXPECT_EQ(first.right, 7 + a + 8);
  EXPECT_EQ(first.top, 7);
  const Rect& selected = tabs->GetTab(1)->rect;
  // Unraised, the second tab would start at 7 + a + 8 and be b + 8 wide. Raising it adds 2 on each
  // side, hence the - 2 here and b + 10 at the right edge.
  EXPECT_EQ(selected.left, 7 + a + 8 - 2) << "the selected tab is 2 wider on each side";
  EXPECT_EQ(selected.right, 7 + a + 8 + b + 10);
  EXPECT_EQ(selected.top, 5) << "and 2 taller";
  EXPECT_EQ(selected.bottom, tabs->bandRect.bottom + 1);
  // The raised tab's extra pixels overlap its neighbours and don't push them: the third tab's edge
  // adds up from plain widths of text plus 8.
  EXPECT_EQ(tabs->GetTab(2)->rect.right, 7 + a + 8 + b + 8 + c + 8);

  // Drawn before any click, so the golden image has the second tab selected.
  look_.DrawObject(control, 0, false, false);
  platform::draw::test::ExpectPortMatchesGolden(world_, "tab-control",
                                                "forms/looks/ui/testdata/golden");

  // A click on the third tab selects it; on a disabled one, nothing.
  const Point onThird = {SInt16(first.top + 4), SInt16(tabs->GetTab(2)->rect.left + 3)};
  look_.TrackTabClick(control, onThird);
  EXPECT_EQ(control.result, 2);
  EXPECT_EQ(tabs->selectedTab, 2);
  // The result still holds 2 from the click before, so -1 shows that each click writes it afresh.
  look_.TrackTabClick(control, onThird);
  EXPECT_EQ(control.result, -1) << "the selected tab again";
  tabs->GetTab(0)->enabled = 0;
  look_.TrackTabClick(control, Point{SInt16(first.top + 4), SInt16(first.left + 3)});
  EXPECT_EQ(control.result, -1);
  EXPECT_EQ(tabs->selectedTab, 2);
  // A Point is vertical first: 50 down and 150 across is still inside the control's rectangle.
  look_.TrackTabClick(control, Point{50, 150});
  EXPECT_EQ(control.result, -1) << "beside every tab";
}

TEST_F(TabLayoutTest, TabsThatDoNotFitShowTheArrowsAndScroll) {
  VI_TabInfoBlock* tabs = new VI_TabInfoBlock;
  tabs->FillFromTitles(Titles({"First", "Second", "Third", "Fourth", "Fifth"}), {}, 1, 1, 5);
  // 100 pixels wide where the other test has 150, too narrow for these five titles.
  VIObj control(kLookTabControl, Rect{5, 5, 55, 105});
  control.items = tabs;
  control.ownsItems = 1;
  look_.LayoutTabs(control);
  ASSERT_TRUE(tabs->scrollArrowsShown);
  // The arrows' left edges step back by 16 from the control's right edge: 105 - 16 = 89, then 89 -
  // 16 = 73.
  EXPECT_EQ(tabs->forwardArrowRect.left, 89);
  EXPECT_EQ(tabs->backArrowRect.left, 73);
  EXPECT_LT(tabs->lastVisibleTab, 4);
  // Tabs before the last visible one end at least 5 pixels short of the back arrow: 105 - 37 = 68
  // = 73 - 5. The last visible tab is left out, as it may be cut short there.
  for (SInt16 i = 0; i < tabs->lastVisibleTab; ++i)
    EXPECT_LE(tabs->GetTab(i)->rect.right, 105 - 37) << i;
  const Point onForward = {8, 95};
  // 95 across falls on the forward arrow (from 89), 80 on the back arrow (73 to 89). Both report
  // -1 like a miss, so only firstVisibleTab shows that the band moved.
  look_.TrackTabClick(control, onForward);
  EXPECT_EQ(control.result, -1);
  EXPECT_EQ(tabs->firstVisibleTab, 1);
  look_.TrackTabClick(control, Point{8, 80});
  EXPECT_EQ(control.result, -1);
  EXPECT_EQ(tabs->firstVisibleTab, 0);
  EXPECT_EQ(tabs->selectedTab, 0);
}

}  // namespace
}  // namespace forms
