/*
 * Tests the shared menu bars against resources built in memory. Small builders write items, menus
 * and bars in the stored big-endian layout, and the fixture serves them through the shell's
 * resource service in place of a real structure. The tests then load bars by number and check use
 * counts, the menu items made from records, the hooks, and counts larger than the resource.
 */
#include "shell/ui/DatabaseMenuBars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/ui/ResetUiForTests.h"

namespace shell::test {
namespace {

// The fields after the text go to fixed offsets in ItemRecord. The defaults describe an enabled
// item without shortcut, mark or icon, so a test names just what differs.
struct Item {
  std::string text;
  UInt8 flags = 0x01;
  UInt8 flags2 = 0;
  UInt8 key = 0;
  UInt8 mark = 0;
  UInt16 hidden = 0;
  UInt16 icon = 0;
};

// The text must fit in 63 bytes: it is copied without a check and the flags start at byte 64.
std::vector<UInt8> ItemRecord(const Item& item) {
  std::vector<UInt8> r(kMenuItemRecordSize, 0);
  r[0] = UInt8(item.text.size());
  std::memcpy(&r[1], item.text.data(), item.text.size());
  r[64] = item.flags;
  r[65] = item.flags2;
  platform::WriteBE16(&r[66], item.icon);
  r[68] = item.key;
  r[69] = item.mark;
  platform::WriteBE16(&r[76], item.hidden);
  return r;
}

// A claimedCount of 0 or more is written in place of the real count, which lets a test make a
// resource that promises more items than it holds.
Handle MenuResource(const std::vector<Item>& items, SInt16 claimedCount = -1) {
  std::vector<UInt8> bytes(kMenuItemsOffset, 0);
  platform::WriteBE16(bytes.data(),
                      UInt16(claimedCount >= 0 ? claimedCount : SInt16(items.size())));
  for (const Item& item : items) {
    auto r = ItemRecord(item);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  Handle h = nullptr;
  // PtrToHand copies the bytes into a new handle, so the vector may go when the function returns.
  // The caller owns the handle.
  PtrToHand(bytes.data(), &h, Size(bytes.size()));
  return h;
}

Handle BarResource(const std::vector<SInt16>& menus) {
  // Each entry takes 6 bytes, but just the id in its first two is set; the 32-bit slot stays zero.
  std::vector<UInt8> bytes(kMenuBarEntriesOffset + 6 * menus.size(), 0);
  platform::WriteBE16(bytes.data(), UInt16(menus.size()));
  for (size_t i = 0; i < menus.size(); ++i)
    platform::WriteBE16(&bytes[kMenuBarEntriesOffset + 6 * i], UInt16(menus[i]));
  Handle h = nullptr;
  PtrToHand(bytes.data(), &h, Size(bytes.size()));
  return h;
}

// Skips the length byte of the Pascal string and uses it as the size.
std::string Text(MenuRef m, MenuItemIndex i) {
  Str255 t;
  GetMenuItemText(m, i, t);
  return std::string(reinterpret_cast<char*>(t + 1), t[0]);
}

class DatabaseMenuBarsTest : public SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    resources_[{kMenuBarResType, 128}] = BarResource({300, 301});
    resources_[{kMenuBarResType, 129}] = BarResource({300});
    resources_[{kMenuResType, 300}] = MenuResource({{"Open"}, {"Close"}});
    resources_[{kMenuResType, 301}] = MenuResource({{"Help"}});
    // Bar 1 names menus 300 and 301, bar 2 names 300 alone, and bar 3 has the id -1, which means
    // no bar. Tests that push another row get bar 4.
    MenuBarTable = {{128, nullptr}, {129, nullptr}, {-1, nullptr}};
    current_ = this;
    // The service is a plain function pointer, so the lambda can capture nothing and reaches the
    // fixture through current_.
    CurrentShellServices().getPseudoResource = [](ResType type, SInt16 id) -> Handle {
      ++current_->loads_;
      auto& resources = current_->resources_;
      auto it = resources.find({type, id});
      return it == resources.end() ? nullptr : it->second;
    };
  }
  void TearDown() override {
    // The shared menus go first, while the hooks a test installed are still in place. The table is
    // emptied before the resources its rows may point to are disposed of.
    DisposeSharedMenus();
    MenuBarTable.clear();
    CurrentDatabaseMenuHooks() = DatabaseMenuHooks{};
    for (auto& [key, h] : resources_) DisposeHandle(h);
    ResetUiForTests();
    SchedulerFixture::TearDown();
    current_ = nullptr;
  }
  std::map<std::pair<ResType, SInt16>, Handle> resources_;
  int loads_ = 0;
  // The test running, for the structure service (a plain function).
  static inline DatabaseMenuBarsTest* current_ = nullptr;
};

// Menu 300 is named by both bars, so two loads give it a count of 2 while 301 has 1. Releasing bar
// 1 therefore frees 301 and leaves 300.
TEST_F(DatabaseMenuBarsTest, BarsNamingOneMenuShareIt) {
  SharedMenuBar* one = LoadMenuBar(1, false);
  SharedMenuBar* two = LoadMenuBar(2, false);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(one->menus.size(), 2u);
  EXPECT_EQ(one->menus[0], two->menus[0]);
  EXPECT_EQ(CountSharedMenus(), 2);
  EXPECT_EQ(FindSharedMenu(300)->useCount, 2);
  ReleaseSharedMenuBar(1);
  ASSERT_NE(FindSharedMenu(300), nullptr);  // still used by bar 2
  EXPECT_EQ(FindSharedMenu(300)->useCount, 1);
  EXPECT_EQ(FindSharedMenu(301), nullptr);
  // Loading a shared bar again only counts.
  EXPECT_EQ(LoadMenuBar(2, false), two);
  EXPECT_EQ(two->useCount, 2);
  EXPECT_EQ(FindSharedMenu(300)->useCount, 2);
  // Bar 2 was loaded twice, so it takes two releases before menu 300 goes too.
  ReleaseSharedMenuBar(2);
  ReleaseSharedMenuBar(2);
  EXPECT_EQ(CountSharedMenus(), 0);
}

TEST_F(DatabaseMenuBarsTest, BarsThatCannotBeHadGiveNull) {
  struct {
    SInt16 bar;
  } cases[] = {{0}, {4}, {-1}, {3}};  // below, above, negative, id -1
  for (const auto& c : cases) EXPECT_EQ(LoadMenuBar(c.bar, false), nullptr) << c.bar;
  // The new row makes 4 a valid number, so this null comes from the failed load and not from the
  // range check that refused 4 above.
  MenuBarTable.push_back({555, nullptr});  // no such resource
  EXPECT_EQ(LoadMenuBar(4, false), nullptr);
  // A missing menu leaves its slot empty.
  resources_[{kMenuBarResType, 556}] = BarResource({999, 300});
  MenuBarTable.push_back({556, nullptr});
  SharedMenuBar* bar = LoadMenuBar(5, false);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->menus[0], nullptr);
  EXPECT_NE(bar->menus[1], nullptr);
}

// The cases share one menu and run in order, so each expected number depends on the items appended
// before it.
TEST_F(DatabaseMenuBarsTest, ItemRecordsBecomeMenuItems) {
  MenuRef menu = NewMenu(2501, nullptr);
  struct {
    const char* name;
    Item item;
    MenuItemIndex number;
    const char* text;  // null: not appended
    UInt16 key;
    UInt8 modifiers;
    UInt8 style;
    bool enabled;
    UInt16 mark;
  } cases[] = {
      {"plain", {"Open"}, 1, "Open", 0, 0, 0, true, 0},
      {"separator whatever its text", {"Gone", 0x02}, 2, "-", 0, 0, 0, false, 0},
      {"shortcut q with Shift",
       {"Quit", 0x05, 0x20, 'q'},
       3,
       "Quit",
       'Q',
       kMenuShiftModifier,
       0,
       true,
       0},
      {"space is no shortcut", {"Space", 0x05, 0, ' '}, 4, "Space", 0, 0, 0, true, 0},
      {"hidden still counted", {"Hidden", 0x01, 0, 0, 0, 1}, 5, nullptr, 0, 0, 0, true, 0},
      {"styled and disabled", {"Styled", 0xE0}, 5, "Styled", 0, 0, 7, false, 0},
      {"own mark kept", {"Marked", 0x01, 0, 0, '*'}, 6, "Marked", 0, 0, 0, true, '*'},
      {"checked", {"Checked", 0x01, 0x80}, 7, "Checked", 0, 0, 0, true, kCheckCharCode},
      {"empty text gets the placeholder", {""}, 8, " ", 0, 0, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = ItemRecord(c.item);
    const UInt16 before = CountMenuItems(menu);
    EXPECT_EQ(AppendMenuItemFromRecord(menu, record.data()), c.number);
    // The hidden item is answered as 5 but not appended, which is why the styled case after it
    // expects 5 again.
    if (!c.text) {
      EXPECT_EQ(CountMenuItems(menu), before);
      continue;
    }
    const MenuItemIndex i = CountMenuItems(menu);
    EXPECT_EQ(Text(menu, i), c.text);
    UInt16 key = 0, mark = 0;
    UInt8 modifiers = 0, style = 0;
    GetItemCmd(menu, i, &key);
    GetMenuItemModifiers(menu, i, &modifiers);
    GetItemStyle(menu, i, &style);
    GetItemMark(menu, i, &mark);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(modifiers, c.modifiers);
    EXPECT_EQ(style, c.style);
    EXPECT_EQ(mark, c.mark);
    EXPECT_EQ(IsMenuItemEnabled(menu, i), c.enabled);
  }
  DisposeMenu(menu);
}

// The hook gets the reference with its leading colon, as stored in the record, and its answer
// replaces the text.
TEST_F(DatabaseMenuBarsTest, StringReferencesResolveThroughTheFormLayer) {
  CurrentDatabaseMenuHooks().resolveStringRef = [](ConstStr255Param ref, StringPtr out) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ref + 1), ref[0]), ":13,12");
    // Six bytes are the length byte and the five letters of Hello.
    std::memcpy(out, "\x05Hello", 6);
  };
  MenuRef menu = NewMenu(2502, nullptr);
  const auto record = ItemRecord({":13,12"});
  AppendMenuItemFromRecord(menu, record.data());
  EXPECT_EQ(Text(menu, 1), "Hello");
  DisposeMenu(menu);
}

// Follows one menu from attaching to release. The platform menu passes to the shared menu here, so
// the test does not dispose of it itself.
TEST_F(DatabaseMenuBarsTest, RebuildRefillsAndReleaseFreesTheMenu) {
  SharedMenuBar* bar = LoadMenuBar(2, false);
  SharedMenu* shared = bar->menus[0];
  MenuRef menu = NewMenu(2600, nullptr);
  SetSharedMenuRef(shared, menu);
  EXPECT_TRUE(IsSharedMenuIdUsed(2600));
  EXPECT_FALSE(IsSharedMenuIdUsed(2601));
  // Both the stale item and the disabled state must be gone after the rebuild, leaving the two
  // stored items in an enabled menu.
  AppendMenuItemText(menu, reinterpret_cast<const unsigned char*>("\x05stale"));
  DisableMenuItem(menu, 0);
  RebuildMenu(shared);
  EXPECT_EQ(CountMenuItems(menu), 2);
  EXPECT_EQ(Text(menu, 1), "Open");
  EXPECT_TRUE(IsMenuItemEnabled(menu, 0));
  // Static because the hook is a plain function pointer and its lambda cannot capture a local. It
  // is reset by hand since a static keeps its value between runs.
  static MenuID released;
  released = 0;
  CurrentDatabaseMenuHooks().menuIdReleased = [](MenuID id) { released = id; };
  ReleaseSharedMenuBar(2);
  EXPECT_EQ(released, 2600);
  EXPECT_FALSE(IsSharedMenuIdUsed(2600));
  EXPECT_EQ(CountSharedMenus(), 0);
}

TEST_F(DatabaseMenuBarsTest, CountsBeyondTheResourceAreNotRead) {
  // The fixture disposes of what the map holds at the end, so the handle being replaced must be
  // freed here.
  DisposeHandle(resources_[{kMenuResType, 300}]);
  // Claims 40 items in 24 + 86 = 110 bytes, which hold one.
  resources_[{kMenuResType, 300}] = MenuResource({{"Only"}}, 40);
  SharedMenuBar* bar = LoadMenuBar(2, false);
  MenuRef menu = NewMenu(2610, nullptr);
  SetSharedMenuRef(bar->menus[0], menu);
  RebuildMenu(bar->menus[0]);
  EXPECT_EQ(CountMenuItems(menu), 1);
  // A bar claiming more menus than it holds.
  Handle cut = BarResource({300});
  // The count is changed before the load because the shared bar works on its own copy of the
  // bytes. 18 bytes have room for one entry.
  platform::WriteBE16(*cut, 50);
  resources_[{kMenuBarResType, 700}] = cut;
  MenuBarTable.push_back({700, nullptr});
  SharedMenuBar* claimed = LoadMenuBar(4, false);
  ASSERT_NE(claimed, nullptr);
  EXPECT_EQ(claimed->menus.size(), 1u);
}

TEST_F(DatabaseMenuBarsTest, FlushAsksForTheTableAgain) {
  static int rebuilt;
  rebuilt = 0;
  CurrentDatabaseMenuHooks().rebuildMenuBarTable = [] {
    ++rebuilt;
    MenuBarTable = {{129, nullptr}};
  };
  LoadMenuBar(1, false);
  FlushMenuBarTable();
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(MenuBarTable.size(), 1u);
}

}  // namespace
}  // namespace shell::test
