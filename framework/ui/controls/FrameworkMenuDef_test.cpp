// The framework menu definition: a test VMenu whose operations record what
// they are asked, driven message by message as the Menu Manager sends
// them; links missing, dead or kept in the record's tail; placement on the
// screen; and the highlight drawn in the look's colours.
#include "framework/ui/controls/FrameworkMenuDef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/LookHandlerTable.h"
#include "framework/ui/VSystemScreens.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Gestalt.h"
#include "platform/ResponderTestSupport.h"
#include "platform/ui/Menus.h"

namespace {

using views::test::ViewsTest;

// Items are 20 high and span the menu; the frame and items paint nothing.
class TestMenu : public VMenu {
 public:
  explicit TestMenu(SInt8 look) : VMenu(static_cast<VFrame*>(nullptr), 0) { fLook = look; }
  // The platform menu, linked and sized as a menu's Build leaves it.
  bool Make() {
    Build(nullptr, true, false);
    return GetMenuRef() != nullptr;
  }
  void Build(VPainter*, bool popUp, bool hierarchical) override {
    MenuRef menu = CreatePlatformMenu(popUp, hierarchical);
    if (!menu) return;
    AttachToPlatformMenu(menu);
    CalcMenuSize(menu);
  }
  void Measure(VPainter*, SInt16* width, SInt16* height) override {
    measuredFrom = {*width, *height};
    *width = 100;
    *height = 60;
  }
  void DrawItems(VPainter* painter, SInt16 width, SInt16 height) override {
    calls.push_back("items " + std::to_string(width) + "x" + std::to_string(height) + " at " +
                    Origin(painter));
  }
  void DrawItem(VPainter* painter, SInt16 width, SInt16 item, bool on) override {
    calls.push_back("hilite " + std::to_string(item) + (on ? " on " : " off ") +
                    std::to_string(width) + " at " + Origin(painter));
  }
  void DrawBackground(VPainter* painter, SInt16 width, SInt16 height) override {
    calls.push_back("background " + std::to_string(width) + "x" + std::to_string(height) + " at " +
                    Origin(painter));
  }
  SInt16 FindItem(VPainter*, SInt16 width, SInt16 height, SInt16 x, SInt16 y, SInt16 current,
                  SInt16* under) override {
    calls.push_back("find " + std::to_string(width) + "x" + std::to_string(height) + " " +
                    std::to_string(x) + "," + std::to_string(y) + " from " +
                    std::to_string(current));
    *under = SInt16(y / 20 + 1);
    return *under;
  }
  void GetItemRect(SInt16 item, SInt16* x, SInt16* y, SInt16* width, SInt16* height) override {
    *x = 1;
    *y = SInt16((item - 1) * 20 + 1);
    *width = 100;
    *height = 20;
  }
  bool CanHiliteItems() override { return hasHilite; }
  SInt16 GetItemCount() override { return 3; }
  bool HasThemeItemDrawing() override { return themeHilite; }

  static std::string Origin(VPainter* painter) {
    return std::to_string(painter->GetOriginX()) + "," + std::to_string(painter->GetOriginY());
  }
  std::pair<SInt16, SInt16> measuredFrom{0, 0};
  std::vector<std::string> calls;
  bool hasHilite = true;
  bool themeHilite = true;
};

// Colours 0, 42, 57 and 58 as four distinct ones (PackedRGB is 0x00BBGGRR).
class LineColorsLook : public VLookHandler {
 public:
  PackedRGB GetColor(SInt32 index) override {
    switch (index) {
      case 0: return PackedRGB(0x0000FF);   // red
      case 42: return PackedRGB(0x00FF00);  // green
      case 57: return PackedRGB(0xFF0000);  // blue
      case 58: return PackedRGB(0x00FFFF);  // yellow
      default: return kNoPackedRGB;
    }
  }
};

class FrameworkMenuDefTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    framework::ResetFrameworkMenusForTests();
  }
  void TearDown() override {
    framework::ResetFrameworkMenusForTests();
    platform::sim::ResetMenus();
    platform::sim::ResetGestalt();
    ViewsTest::TearDown();
  }
  static void Send(SInt16 message, MenuRef menu, Rect* bounds, Point pt, void* record) {
    FrameworkMenuDefProc(message, menu, bounds, pt, static_cast<SInt16*>(record));
  }
};

TEST_F(FrameworkMenuDefTest, AMenuWithoutALiveObjectAnswersNothingToAnyMessage) {
  const MenuDefSpec spec{kMenuDefProcPtr, FrameworkMenuDefProc};
  MenuRef bare = nullptr;
  ASSERT_EQ(CreateCustomMenu(&spec, 700, 0, &bare), noErr);
  // A link left on a menu after its object went.
  MenuRef stale = nullptr;
  ASSERT_EQ(CreateCustomMenu(&spec, 701, 0, &stale), noErr);
  {
    TestMenu gone(1);
    SetMenuObject(stale, &gone);
    EXPECT_EQ(GetMenuObject(stale), &gone);
  }
  EXPECT_EQ(GetMenuObject(stale), nullptr);
  for (MenuRef menu : {bare, stale}) {
    Rect bounds{1, 2, 3, 4};
    SInt16 item = 5;
    for (SInt16 message : {0, 2, 3, 7}) Send(message, menu, &bounds, Point{40, 50}, &item);
    MenuTrackingData track{menu, 9, 9, {1, 2, 3, 4}, 0, 0};
    Send(kMenuFindItemMsg, menu, &bounds, Point{40, 50}, &track);
    EXPECT_EQ(item, 5);
    EXPECT_EQ(bounds.right, 4);
    EXPECT_EQ(GetMenuWidth(menu), 0);
    EXPECT_EQ(track.itemSelected, 9);
    EXPECT_EQ(LastTrackedMenu(), nullptr);
  }
  ReleaseMenu(bare);
  ReleaseMenu(stale);
}

TEST_F(FrameworkMenuDefTest, SizeIsTheMeasureOfTheDesktopLessTheMenuBarPlusTheFrame) {
  TestMenu menu(1);
  ASSERT_TRUE(menu.Make());
  EXPECT_EQ(menu.measuredFrom.first, 1024);
  // The desktop (below the menu bar) less the menu bar's height less 4.
  const VRect desktop = VSystemScreens::GetDeviceBoundsAt(nullptr);
  EXPECT_EQ(desktop.GetHeight(), 768 - GetMBarHeight());
  EXPECT_EQ(menu.measuredFrom.second, desktop.GetHeight() - GetMBarHeight() - 4);
  EXPECT_EQ(GetMenuWidth(menu.GetMenuRef()), 102);
  EXPECT_EQ(GetMenuHeight(menu.GetMenuRef()), 62);
  SInt16 item = 0;
  Send(kMenuThemeSavvyMsg, menu.GetMenuRef(), nullptr, Point{0, 0}, &item);
  EXPECT_EQ(item, 0x7473);
}

TEST_F(FrameworkMenuDefTest, APopUpIsFittedOnTheScreenItsCornerIsOn) {
  TestMenu menu(1);
  ASSERT_TRUE(menu.Make());
  MenuRef m = menu.GetMenuRef();
  struct Case {
    SInt16 width, height, top, left;
    Rect expected;
  } cases[] = {
      {102, 62, 100, 100, {100, 100, 162, 202}},
      {102, 62, 100, -10, {100, 2, 162, 104}},      // left of the screen
      {102, 62, 100, 1000, {100, 920, 162, 1022}},  // leaving on the right
      {1020, 62, 100, 300, {100, 2, 162, 1022}},    // wider than the screen less 4
      {102, 62, 740, 100, {704, 100, 766, 202}},    // leaving at the bottom
      {102, 764, 300, 100, {2, 100, 766, 202}},     // taller than the screen less 4
      {102, 62, -30, 100, {-30, 100, 32, 202}},     // the top is never moved down
  };
  for (const Case& c : cases) {
    SetMenuWidth(m, c.width);
    SetMenuHeight(m, c.height);
    Rect bounds{};
    // The top travels in h and the left in v.
    Send(kMenuPopUpMsg, m, &bounds, Point{c.left, c.top}, nullptr);
    EXPECT_EQ(bounds.top, c.expected.top) << c.top << "," << c.left;
    EXPECT_EQ(bounds.left, c.expected.left) << c.top << "," << c.left;
    EXPECT_EQ(bounds.bottom, c.expected.bottom) << c.top << "," << c.left;
    EXPECT_EQ(bounds.right, c.expected.right) << c.top << "," << c.left;
  }
}

TEST_F(FrameworkMenuDefTest, DrawingAndHitTestingGoThroughTheObjectAtTheMenusPlace) {
  GWorldPtr world = MakeWorld(300, 200);
  SetGWorld(world, nullptr);
  TestMenu menu(1);
  ASSERT_TRUE(menu.Make());
  MenuRef m = menu.GetMenuRef();
  Rect bounds{20, 30, 82, 132};
  Send(kMenuDrawMsg, m, &bounds, Point{0, 0}, nullptr);
  EXPECT_EQ(menu.calls,
            (std::vector<std::string>{"background 102x62 at 30,20", "items 100x60 at 31,21"}));

  menu.calls.clear();
  MenuTrackingData track{m, 2, 0, {0, 0, 0, 0}, 0, 0};
  Send(kMenuFindItemMsg, m, &bounds, Point{SInt16(20 + 45), SInt16(30 + 10)}, &track);
  EXPECT_EQ(menu.calls, (std::vector<std::string>{"find 103x60 11,45 from 2"}));
  EXPECT_EQ(track.itemSelected, 3);
  EXPECT_EQ(track.itemUnderMouse, 3);
  EXPECT_EQ(track.itemRect.top, 20 + 41);
  EXPECT_EQ(track.itemRect.left, 31);
  EXPECT_EQ(track.itemRect.bottom, 20 + 61);
  EXPECT_EQ(track.itemRect.right, 131);
  EXPECT_EQ(LastTrackedMenu(), m);
  EXPECT_EQ(menu.TakeChosenItem(), 3);
  EXPECT_EQ(LastTrackedMenu(), nullptr);
}

TEST_F(FrameworkMenuDefTest, WithoutMenuPropertiesTheLinkAndTheChoiceUseTheRecordsTail) {
  platform::sim::SetGestalt('menu', 0);
  framework::ResetFrameworkMenusForTests();
  ASSERT_FALSE(MenuPropertiesAvailable());
  TestMenu menu(1);
  ASSERT_TRUE(menu.Make());
  MenuRef m = menu.GetMenuRef();
  EXPECT_EQ(GetMenuTailData(m), &menu);
  EXPECT_EQ(GetMenuWidth(m), 102);
  Rect bounds{20, 30, 82, 132};
  MenuTrackingData track{m, 0, 0, {0, 0, 0, 0}, 0, 0};
  Send(kMenuFindItemMsg, m, &bounds, Point{SInt16(20 + 25), SInt16(30 + 10)}, &track);
  EXPECT_EQ(track.itemSelected, 2);
  EXPECT_EQ(LastTrackedMenu(), nullptr);
  EXPECT_EQ(menu.TakeChosenItem(), 2);
  EXPECT_EQ(menu.TakeChosenItem(), 0);
}

TEST_F(FrameworkMenuDefTest, ThemeHighlightsCallTheObjectAndEqualItemsDrawNothing) {
  GWorldPtr world = MakeWorld(300, 200);
  SetGWorld(world, nullptr);
  TestMenu menu(4);
  ASSERT_TRUE(menu.Make());
  MenuRef m = menu.GetMenuRef();
  Rect bounds{20, 30, 82, 132};
  struct Case {
    bool hasHilite, themeHilite;
    MenuItemIndex previous, next;
    std::vector<std::string> calls;
  } cases[] = {
      {true, true, 1, 2, {"hilite 1 off 100 at 31,21", "hilite 2 on 100 at 31,21"}},
      {true, true, 0, 3, {"hilite 3 on 100 at 31,21"}},
      {true, true, 2, 0, {"hilite 2 off 100 at 31,21"}},
      {true, true, 2, 2, {}},
      {false, true, 1, 2, {}},
      {true, false, 1, 2, {}},
  };
  for (const Case& c : cases) {
    menu.calls.clear();
    menu.hasHilite = c.hasHilite;
    menu.themeHilite = c.themeHilite;
    HiliteMenuItemData data{c.previous, c.next};
    Send(kMenuHiliteItemMsg, m, &bounds, Point{0, 0}, &data);
    EXPECT_EQ(menu.calls, c.calls) << c.previous << "->" << c.next;
  }
  for (UInt32 rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u})
    EXPECT_EQ(Picture(world, rgb, 0, 0, 200, 300), Picture(world, 0x123456, 0, 0, 200, 300));
}

TEST_F(FrameworkMenuDefTest, ClassicHighlightsRedrawTheFrameLinesInTheLooksColours) {
  SetLookHandler(5, new LineColorsLook);
  GWorldPtr world = MakeWorld(150, 100);
  SetGWorld(world, nullptr);
  TestMenu menu(1);
  ASSERT_TRUE(menu.Make());
  Rect bounds{10, 20, 72, 122};  // W = 102: the right line at x 101
  HiliteMenuItemData data{1, 2};
  Send(kMenuHiliteItemMsg, menu.GetMenuRef(), &bounds, Point{0, 0}, &data);
  EXPECT_TRUE(menu.calls.empty());
  // Item 1 (y 1, h 20) in the normal colours: its top line and its left
  // side in colour 0, its right side in 42. Item 2 (y 21) in the highlight
  // colours: left 57, right 58.
  const SInt16 left = 20 + 1, right = 20 + 101;
  EXPECT_EQ(PixelRGB(world, 60, 10 + 1), 0xFF0000u);      // item 1's top line
  EXPECT_EQ(PixelRGB(world, left, 10 + 10), 0xFF0000u);   // item 1's left side
  EXPECT_EQ(PixelRGB(world, right, 10 + 10), 0x00FF00u);  // item 1's right side
  EXPECT_EQ(PixelRGB(world, left, 10 + 30), 0x0000FFu);   // item 2's left side
  EXPECT_EQ(PixelRGB(world, right, 10 + 30), 0xFFFF00u);  // item 2's right side
  // Item 3 is the last: its line below in the second colour.
  data = HiliteMenuItemData{0, 3};
  Send(kMenuHiliteItemMsg, menu.GetMenuRef(), &bounds, Point{0, 0}, &data);
  EXPECT_EQ(PixelRGB(world, 60, 10 + 41 + 20 + 1), 0xFFFF00u);
}

TEST_F(FrameworkMenuDefTest, APopUpOfTheSystemMenuGivesTheObjectTheItemTheResponderChose) {
  TestMenu menu(1);
  ASSERT_TRUE(menu.Make());
  MenuRef m = menu.GetMenuRef();
  Str255 items = {5, 'A', ';', 'B', ';', 'C'};
  AppendMenu(m, items);
  const SInt32 chosen = (SInt32(GetMenuID(m)) << 16) | 2;
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kMenu, "B", platform::ItemAnswer(chosen));
    EXPECT_EQ(PopUpMenuSelect(m, 100, 200, 1), chosen);
  }
  EXPECT_EQ(menu.TakeChosenItem(), 2);
  // Drawn at the placed bounds: the frame at the corner, the items inside.
  EXPECT_EQ(menu.calls[0], "background 102x62 at 200,100");
  // The daemon chooses nothing, and nothing is left to take.
  EXPECT_EQ(PopUpMenuSelect(m, 100, 200, 1), 0);
  EXPECT_EQ(menu.TakeChosenItem(), 0);
}

}  // namespace
