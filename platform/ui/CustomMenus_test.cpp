// Custom menus of the Menu Manager model: the definition procedure's
// messages as the model sends them, the pop-up drawn where snapshots see
// it, the Responder's answer mapped through the procedure's own hit test,
// and menu properties that exist only while Gestalt 'menu' says so.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Gestalt.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Devices.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScreenSnapshots.h"
#include "platform/ui/Windows.h"

namespace {

// A definition whose items are 10 pixels high and 50 wide, drawn black,
// and a log of what it was sent.
struct Sent {
  SInt16 message;
  Rect bounds;
  Point pt;
  SInt16 item;  // for 10 the selection found, for 11 the new item
};
std::vector<Sent> gSent;
constexpr SInt16 kItemHeight = 10;

void TestDef(SInt16 message, MenuRef menu, Rect* bounds, Point pt, SInt16* which) {
  Sent s{message, *bounds, pt, 0};
  switch (message) {
    case kMenuSizeMsg:
      SetMenuWidth(menu, 50);
      SetMenuHeight(menu, SInt16(CountMenuItems(menu) * kItemHeight));
      break;
    case kMenuPopUpMsg:
      // The point holds the top in h and the left in v.
      *bounds =
          Rect{pt.h, pt.v, SInt16(pt.h + GetMenuHeight(menu)), SInt16(pt.v + GetMenuWidth(menu))};
      s.bounds = *bounds;
      break;
    case kMenuDrawMsg: {
      Rect r = *bounds;
      PaintRect(&r);
      break;
    }
    case kMenuThemeSavvyMsg: *which = kThemeSavvyMenuResponse; break;
    case kMenuFindItemMsg: {
      auto* track = reinterpret_cast<MenuTrackingData*>(which);
      track->itemUnderMouse = MenuItemIndex((pt.v - bounds->top) / kItemHeight + 1);
      track->itemSelected = track->itemUnderMouse;
      s.item = SInt16(track->itemSelected);
      break;
    }
    case kMenuHiliteItemMsg:
      s.item = SInt16(reinterpret_cast<HiliteMenuItemData*>(which)->newItem);
      break;
  }
  gSent.push_back(s);
}

std::vector<SInt16> Messages() {
  std::vector<SInt16> out;
  for (const Sent& s : gSent) out.push_back(s.message);
  return out;
}

const unsigned char* PStr(const char* s) {
  static unsigned char buf[256];
  buf[0] = static_cast<unsigned char>(std::strlen(s));
  std::memcpy(buf + 1, s, buf[0]);
  return buf;
}

class CustomMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSent.clear();
    const MenuDefSpec spec{kMenuDefProcPtr, TestDef};
    ASSERT_EQ(CreateCustomMenu(&spec, 300, 0, &menu), noErr);
  }
  void TearDown() override {
    DisposeMenu(menu);
    platform::sim::ResetMenus();
    platform::sim::ResetGestalt();
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }
  MenuRef menu = nullptr;
};

TEST_F(CustomMenusTest, TheSizeMessageFollowsCreationAndEveryChangeOfItems) {
  EXPECT_EQ(Messages(), (std::vector<SInt16>{kMenuInitMsg, kMenuSizeMsg}));
  EXPECT_EQ(GetMenuHeight(menu), 0);
  AppendMenu(menu, PStr("One;Two;Three"));
  EXPECT_EQ(GetMenuHeight(menu), 30);
  DeleteMenuItem(menu, 1);
  EXPECT_EQ(GetMenuHeight(menu), 20);
  gSent.clear();
  SetMenuItemText(menu, 1, PStr("Uno"));
  ASSERT_EQ(SetMenuFont(menu, 4, 12), noErr);
  EXPECT_EQ(Messages(), (std::vector<SInt16>{kMenuSizeMsg, kMenuSizeMsg}));
  SInt16 font = 0;
  UInt16 size = 0;
  ASSERT_EQ(GetMenuFont(menu, &font, &size), noErr);
  EXPECT_EQ(font, 4);
  EXPECT_EQ(size, 12);
  const MenuDefSpec none{kMenuDefProcPtr, nullptr};
  MenuRef bad = nullptr;
  EXPECT_EQ(CreateCustomMenu(&none, 1, 0, &bad), paramErr);
  EXPECT_EQ(bad, nullptr);
}

TEST_F(CustomMenusTest, APopUpIsPlacedDrawnOnTheScreenAndTheAnswerGoesThroughTheHitTest) {
  AppendMenu(menu, PStr("One;Two;Three"));
  gSent.clear();
  bool sawMenu = false;
  {
    platform::test::ScriptedResponder script;
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kMenu, "Two", [&](const platform::Question&) {
          Rect bounds;
          EXPECT_NE(platform::sim::PoppedUpMenuWorld(&bounds), nullptr);
          EXPECT_EQ(bounds.top, 40);
          EXPECT_EQ(bounds.left, 60);
          platform::RGBImage screen;
          if (platform::sim::ScreenImage(&screen) != noErr) return platform::ItemAnswer(0);
          auto pixel = [&](SInt32 x, SInt32 y) {
            return screen.rgb[(size_t(y) * size_t(screen.width) + size_t(x)) * 3];
          };
          sawMenu = pixel(60, 40) == 0 && pixel(109, 69) == 0 &&
                    pixel(110, 69) == platform::sim::kDesktopGrey;
          return platform::ItemAnswer((300 << 16) | 2);
        });
    EXPECT_EQ(PopUpMenuSelect(menu, 40, 60, 1), (300 << 16) | 2);
  }
  EXPECT_TRUE(sawMenu);
  EXPECT_EQ(platform::sim::PoppedUpMenuWorld(nullptr), nullptr);
  const std::vector<SInt16> messages = Messages();
  ASSERT_GE(messages.size(), 5u);
  EXPECT_EQ(messages[0], kMenuPopUpMsg);
  EXPECT_EQ(messages[1], kMenuThemeSavvyMsg);
  EXPECT_EQ(messages[2], kMenuDrawMsg);
  EXPECT_EQ(messages.back(), kMenuHiliteItemMsg);
  EXPECT_EQ(gSent.back().item, 2);
  EXPECT_EQ(gSent[messages.size() - 2].message, kMenuFindItemMsg);
  EXPECT_EQ(gSent[messages.size() - 2].item, 2);

  // The daemon's policy chooses nothing: no hit test, no highlight.
  gSent.clear();
  EXPECT_EQ(PopUpMenuSelect(menu, 40, 60, 1), 0);
  EXPECT_EQ(Messages(), (std::vector<SInt16>{kMenuPopUpMsg, kMenuThemeSavvyMsg, kMenuDrawMsg}));
}

TEST_F(CustomMenusTest, AnAnswerTheProcedureNeverFindsChoosesNothing) {
  AppendMenu(menu, PStr("One;Two"));
  platform::test::ScriptedResponder script;
  script.Expect(platform::QuestionKind::kMenu, "One", platform::ItemAnswer((300 << 16) | 7));
  EXPECT_EQ(PopUpMenuSelect(menu, 40, 60, 1), 0);
}

// A menu of two columns: an item away from the middle is still found,
// scanning the whole menu.
TEST_F(CustomMenusTest, AnItemOffTheMiddleColumnIsFound) {
  const MenuDefSpec spec{kMenuDefProcPtr,
                         [](SInt16 message, MenuRef m, Rect* bounds, Point pt, SInt16* which) {
                           switch (message) {
                             case kMenuSizeMsg:
                               SetMenuWidth(m, 40);
                               SetMenuHeight(m, 20);
                               break;
                             case kMenuPopUpMsg:
                               *bounds = Rect{pt.h, pt.v, SInt16(pt.h + 20), SInt16(pt.v + 40)};
                               break;
                             case kMenuFindItemMsg: {
                               // Items 1 and 2 in the top row, left and right
                               // of a gap down the middle; 3 and 4 below.
                               auto* track = reinterpret_cast<MenuTrackingData*>(which);
                               const SInt16 column = SInt16(pt.h - bounds->left);
                               const SInt16 row = SInt16((pt.v - bounds->top) / 10);
                               SInt16 item = 0;
                               if (column < 15) item = SInt16(1 + 2 * row);
                               if (column >= 25) item = SInt16(2 + 2 * row);
                               track->itemUnderMouse = MenuItemIndex(item);
                               track->itemSelected = MenuItemIndex(item);
                               break;
                             }
                             default: break;
                           }
                         }};
  MenuRef grid = nullptr;
  ASSERT_EQ(CreateCustomMenu(&spec, 303, 0, &grid), noErr);
  for (SInt32 item : {1, 2, 3, 4}) {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kMenu, "", platform::ItemAnswer((303 << 16) | item));
    EXPECT_EQ(PopUpMenuSelect(grid, 40, 60, 1), (303 << 16) | item);
  }
  DisposeMenu(grid);
}

// An answer naming a submenu of the hierarchical list chooses in it: the
// submenu is placed at the menu's right edge and its own hit test and
// highlight run; an id that names no custom menu chooses nothing.
TEST_F(CustomMenusTest, AnAnswerNamingASubmenuChoosesInTheSubmenu) {
  AppendMenu(menu, PStr("One;Two"));
  const MenuDefSpec spec{kMenuDefProcPtr, TestDef};
  MenuRef sub = nullptr;
  ASSERT_EQ(CreateCustomMenu(&spec, 301, 0, &sub), noErr);
  AppendMenu(sub, PStr("A;B;C"));
  InsertMenu(sub, -1);
  MenuRef plain = NewMenu(302, PStr("Plain"));
  AppendMenu(plain, PStr("X"));
  InsertMenu(plain, -1);
  struct Case {
    SInt32 answer, result;
  } cases[] = {
      {(301 << 16) | 3, (301 << 16) | 3},
      {(300 << 16) | 2, (300 << 16) | 2},
      {(302 << 16) | 1, 0},  // not a custom menu
      {(999 << 16) | 1, 0},  // no menu
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    gSent.clear();
    {
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kMenu, "One", platform::ItemAnswer(c.answer));
      EXPECT_EQ(PopUpMenuSelect(menu, 40, 60, 1), c.result);
    }
    if (c.answer >> 16 == 301) {
      // The submenu's placement at the top right of the menu (top 40, left
      // 60 + 50), then its own find and highlight of the third row.
      const Sent& placed = gSent[3];
      EXPECT_EQ(placed.message, kMenuPopUpMsg);
      EXPECT_EQ(placed.bounds.top, 40);
      EXPECT_EQ(placed.bounds.left, 110);
      EXPECT_EQ(gSent.back().message, kMenuHiliteItemMsg);
      EXPECT_EQ(gSent.back().item, 3);
      EXPECT_EQ(gSent[gSent.size() - 2].bounds.left, 110);
    }
  }
  DeleteMenu(301);
  DeleteMenu(302);
  DisposeMenu(sub);
  DisposeMenu(plain);
}

// Every menu made is counted until its last reference goes.
TEST_F(CustomMenusTest, LiveMenusAreCountedUntilTheirLastRelease) {
  (void)GetMenuHandle(400);  // the menu list, made on first use, is a menu too
  const SInt32 before = platform::sim::LiveMenuCount();
  MenuRef made = NewMenu(400, PStr("Made"));
  MenuRef copy = nullptr;
  ASSERT_EQ(DuplicateMenu(made, &copy), noErr);
  EXPECT_EQ(platform::sim::LiveMenuCount(), before + 2);
  InsertMenu(made, 0);
  DisposeMenu(made);
  EXPECT_EQ(platform::sim::LiveMenuCount(), before + 2) << "the menu bar keeps its reference";
  DeleteMenu(400);
  DisposeMenu(copy);
  EXPECT_EQ(platform::sim::LiveMenuCount(), before);
}

TEST_F(CustomMenusTest, PropertiesExistOnlyWhileGestaltMenuHasBitZero) {
  AppendMenu(menu, PStr("One"));
  const UInt32 value = 0x12345678;
  UInt32 read = 0, size = 0;
  ASSERT_EQ(SetMenuItemProperty(menu, 0, 'tlbx', 'VMen', 4, &value), noErr);
  ASSERT_EQ(GetMenuItemProperty(menu, 0, 'tlbx', 'VMen', 4, &size, &read), noErr);
  EXPECT_EQ(read, value);
  EXPECT_EQ(size, 4u);
  // Items keep their own properties; a short buffer and a missing one fail.
  EXPECT_EQ(GetMenuItemProperty(menu, 1, 'tlbx', 'VMen', 4, &size, &read), menuPropertyNotFoundErr);
  const UInt16 item = 3;
  ASSERT_EQ(SetMenuItemProperty(menu, 1, 'tlbx', 'VItm', 2, &item), noErr);
  UInt8 tiny = 0;
  EXPECT_EQ(GetMenuItemProperty(menu, 1, 'tlbx', 'VItm', 1, &size, &tiny), paramErr);
  EXPECT_EQ(GetMenuItemProperty(menu, 9, 'tlbx', 'VItm', 2, &size, &read), paramErr);
  ASSERT_EQ(RemoveMenuItemProperty(menu, 0, 'tlbx', 'VMen'), noErr);
  EXPECT_EQ(RemoveMenuItemProperty(menu, 0, 'tlbx', 'VMen'), menuPropertyNotFoundErr);

  platform::sim::SetGestalt('menu', 0x0E);
  EXPECT_EQ(SetMenuItemProperty(menu, 0, 'tlbx', 'VMen', 4, &value), unimpErr);
  EXPECT_EQ(GetMenuItemProperty(menu, 1, 'tlbx', 'VItm', 2, &size, &read), unimpErr);
  // The record's tail serves instead.
  SetMenuTailData(menu, &read);
  EXPECT_EQ(GetMenuTailData(menu), &read);
}

}  // namespace
