// The theme menus and the tables and fields menu as menu models: items,
// submenu ids, reference values, what is left out and what is disabled, and
// a theme menu choice mapped back to its command.
#include "language/ui/LanguageMenus.h"

#include <cstring>
#include <string>
#include <vector>

#include "language/core/MethodLookup.h"
#include "language/core/TokenTextTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/LanguageNameIndexes.h"

namespace language {
namespace {

// Builds the string from the Pascal text's length byte, text[0], and the characters from text + 1,
// so it needs no terminating zero.
std::string MenuItemString(MenuRef menu, MenuItemIndex item) {
  Str255 text;
  GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

// The command starts at 0, so a reference that was not filled in reads as 0 and not as a leftover
// value.
MenuCommand MenuItemReference(MenuRef menu, MenuItemIndex item) {
  MenuCommand command = 0;
  GetMenuItemCommandID(menu, item, &command);
  return command;
}

// Makes a length byte followed by the characters; the size is narrowed to one byte, so a name must
// not exceed 255 characters.
std::vector<UInt8> MenuPString(const std::string& s) {
  std::vector<UInt8> out{UInt8(s.size())};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Gives back the caller's extra reference on each submenu, then the menu whose items hold the
// others. The list is cleared so that the next menu can be built into the same vector without a
// submenu being released twice.
void ReleaseMenus(MenuRef menu, std::vector<MenuRef>& list) {
  for (MenuRef m : list) ReleaseMenu(m);
  list.clear();
  ReleaseMenu(menu);
}

// Themes as the start-up builds them: "Arrays" (2) holds 220 and 221,
// "Math" (1) holds 8 and 99; the index is sorted by name.
class LanguageMenusTest : public test::TokenTextFixture {
 protected:
  // The name tables are shared state outside the fixture, so they are filled for each test and
  // reset in TearDown before the base fixture goes.
  void SetUp() override {
    TokenTextFixture::SetUp();
    shell::LanguageNameTables& t = shell::LanguageNames();
    for (const std::string& name : test::CommandNameItems())
      t.commandNames.push_back(MenuPString(name));
    // themeNames and themes run in parallel: position 0 of both is theme 1, "Math".
    t.themeNames = {MenuPString("Math"), MenuPString("Arrays")};
    t.themes = {{8, 99}, {220, 221}};
    // Holds 1-based theme numbers in name order: theme 2 ("Arrays") becomes item 1, theme 1
    // ("Math") item 2.
    t.themeIndex = {2, 1};
  }
  void TearDown() override {
    shell::ResetLanguageNameTables();
    TokenTextFixture::TearDown();
  }
};

TEST_F(LanguageMenusTest, ThemesHaveSubmenusFrom10AndChoicesMapBack) {
  std::vector<MenuRef> list;
  MenuRef menu = CommandThemesMenu(300, &list);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuID(menu), 300);
  ASSERT_EQ(CountMenuItems(menu), 2);
  EXPECT_EQ(MenuItemString(menu, 1), "Arrays");
  EXPECT_EQ(MenuItemString(menu, 2), "Math");
  ASSERT_EQ(list.size(), 2u);
  // The submenu ids are 9 + 1 = 10 and 9 + 2 = 11. The names follow the order of the theme's
  // command list and not the alphabet: "INTEGER PART" (8) stands before "ABSOLUTE VALUE" (99).
  struct Sub {
    MenuItemIndex item;
    MenuID id;
    std::vector<std::string> names;
  } subs[] = {{1, 10, {"INTEGER ARRAY", "LONGINT ARRAY"}},
              {2, 11, {"INTEGER PART", "ABSOLUTE VALUE"}}};
  for (const Sub& s : subs) {
    MenuRef sub = nullptr;
    ASSERT_EQ(GetMenuItemHierarchicalMenu(menu, s.item, &sub), noErr);
    ASSERT_NE(sub, nullptr);
    // The list is filled in item order with the very submenus the items hold, so item 1 matches
    // list[0].
    EXPECT_EQ(sub, list[s.item - 1]);
    EXPECT_EQ(GetMenuID(sub), s.id);
    ASSERT_EQ(CountMenuItems(sub), s.names.size());
    for (size_t i = 0; i < s.names.size(); ++i)
      EXPECT_EQ(MenuItemString(sub, MenuItemIndex(i + 1)), s.names[i]);
  }

  struct Choice {
    SInt32 menuId;
    SInt32 item;
    SInt16 command;
  } choices[] = {
      {10, 1, 220}, {10, 2, 221}, {11, 2, 99},  // the submenus' commands
      {9, 1, 0},    {1, 1, 0},                  // menu ids below 10
      {10, 0, 0},   {10, -1, 0},                // items below 1
      {10, 3, 0},   {12, 1, 0},                 // past the tables
  };
  // The menu id goes into the high 16 bits: menu 10, item 2 gives 0x000A0002. The item is narrowed
  // to 16 bits first; without that, -1 would set the high bits as well and wipe out the menu id,
  // where 0x000AFFFF is wanted.
  for (const Choice& c : choices)
    EXPECT_EQ(CommandFromThemeMenuChoice(0, SInt32(UInt32(c.menuId) << 16 | UInt16(c.item))),
              c.command)
        << c.menuId << "/" << c.item;
  ReleaseMenus(menu, list);
}

TEST_F(LanguageMenusTest, TablesAndFieldsCarryTheirReferencesAndHideWhatIsNotListed) {
  // [Orders]Notes is a subtable field hidden by its own byte, [Customers]
  // a table marked invisible.
  orders_->Field(2).Bytes()[kFdSubtableInvisible] = 1;
  OpenTableStructures().Record(2)->invisible = 1;
  // Excluding a type disables its fields but keeps them in the menu, unlike hiding, which leaves
  // them out.
  const std::vector<UInt8> excluded = {kFieldSubtable};

  // Both subtable fields of [Orders] appear when all fields are asked for; otherwise only "Lines"
  // does, since "Notes" carries the hidden byte.
  struct Case {
    const char* name;
    bool allFields;
    std::vector<std::string> tables;
    std::vector<std::vector<std::string>> fields;
  } cases[] = {
      {"listed only", false, {"Orders"}, {{"Number", "Lines"}}},
      {"all fields", true, {"Orders", "Customers"}, {{"Number", "Notes", "Lines"}, {"Name"}}},
  };
  for (const Case& c : cases) {
    std::vector<MenuRef> list;
    MenuRef menu = TablesAndFieldsMenu(400, &list, nullptr, c.allFields, excluded);
    ASSERT_NE(menu, nullptr) << c.name;
    ASSERT_EQ(CountMenuItems(menu), c.tables.size()) << c.name;
    for (size_t t = 0; t < c.tables.size(); ++t) {
      const MenuItemIndex item = MenuItemIndex(t + 1);
      // Position and table number agree here only because neither case leaves out a table that
      // stands before a listed one.
      const SInt16 table = SInt16(t + 1);
      EXPECT_EQ(MenuItemString(menu, item), c.tables[t]) << c.name;
      // Table 1 gives 256 and table 2 gives 512; the low byte stays 0, which tells a table's
      // reference from a field's.
      EXPECT_EQ(MenuItemReference(menu, item), MenuCommand(table << 8)) << c.name;
      MenuRef sub = nullptr;
      ASSERT_EQ(GetMenuItemHierarchicalMenu(menu, item, &sub), noErr);
      ASSERT_NE(sub, nullptr);
      EXPECT_EQ(GetMenuID(sub), 2000 + item) << c.name;
      ASSERT_EQ(CountMenuItems(sub), c.fields[t].size()) << c.name;
      for (size_t f = 0; f < c.fields[t].size(); ++f) {
        const MenuItemIndex fi = MenuItemIndex(f + 1);
        EXPECT_EQ(MenuItemString(sub, fi), c.fields[t][f]) << c.name;
        // Subtable is the one excluded type, so these two fields must be disabled and the other
        // fields enabled.
        const bool subtable = c.fields[t][f] == "Notes" || c.fields[t][f] == "Lines";
        EXPECT_EQ(IsMenuItemEnabled(sub, fi), !subtable) << c.name << " " << c.fields[t][f];
      }
    }
    ReleaseMenus(menu, list);
  }
  // The field references: table << 8 | field, the field's own number even
  // when a field before it is left out.
  std::vector<MenuRef> list;
  // With "Notes" (field 2) left out, the second item is field 3: its reference is 259, not 258.
  MenuRef menu = TablesAndFieldsMenu(400, &list, nullptr, false, {});
  MenuRef sub = nullptr;
  ASSERT_EQ(GetMenuItemHierarchicalMenu(menu, 1, &sub), noErr);
  EXPECT_EQ(MenuItemReference(sub, 1), MenuCommand(1 << 8 | 1));
  EXPECT_EQ(MenuItemReference(sub, 2), MenuCommand(1 << 8 | 3));
  ReleaseMenus(menu, list);

  // A selection of tables, in its order; a number past the tables is skipped.
  const std::vector<SInt16> selection = {2, 7, 1};
  // Table 7 does not exist and takes up no item, so "Orders", third in the selection, becomes item
  // 2. Its submenu id follows the item, 2000 + 2, while the references keep the table numbers.
  menu = TablesAndFieldsMenu(400, &list, &selection, true, {});
  ASSERT_EQ(CountMenuItems(menu), 2);
  EXPECT_EQ(MenuItemString(menu, 1), "Customers");
  EXPECT_EQ(MenuItemReference(menu, 1), MenuCommand(2 << 8));
  EXPECT_EQ(MenuItemString(menu, 2), "Orders");
  ASSERT_EQ(GetMenuItemHierarchicalMenu(menu, 2, &sub), noErr);
  EXPECT_EQ(GetMenuID(sub), 2002);
  ReleaseMenus(menu, list);
}

// The structure's methods in their stored order: "Zeta" (code 10), "alpha"
// (11, hidden by the module manager), "Beta" (12) and "Gamma" (13, hidden).
class ProjectMethodsMenuTest : public test::TokenTextFixture {
 protected:
  void SetUp() override {
    TokenTextFixture::SetUp();
    const char* names[] = {"Zeta", "alpha", "Beta", "Gamma"};
    // Room for exactly four entries; the size of this handle is what later limits a count that is
    // too large.
    methods_ = NewHandleClear(4 * kMethodEntrySize);
    for (SInt32 i = 0; i < 4; ++i) {
      // An entry starts with the name's length byte and its characters; the code id is stored
      // further on in big-endian order, whatever the host's order is.
      UInt8* entry = reinterpret_cast<UInt8*>(*methods_) + i * kMethodEntrySize;
      entry[0] = UInt8(std::strlen(names[i]));
      std::memcpy(entry + 1, names[i], entry[0]);
      platform::WriteBE16(entry + kMethodEntryCodeId, UInt16(10 + i));
    }
    // The method list refers to the fixture's own handle and does not get a copy.
    ProjectMethodList().table = methods_;
    ProjectMethodList().count = 4;
    // Codes 11 and 13 belong to "alpha" and "Gamma", the two methods that only includeHidden
    // brings in.
    MethodLookup().isMethodAvailable = [](SInt16 codeId) { return codeId != 11 && codeId != 13; };
  }
  // The list lets go of the handle before it is disposed, so it never refers to freed memory.
  void TearDown() override {
    ResetMethodLookupForTests();
    ProjectMethodList() = ProjectMethodListState{};
    DisposeHandle(methods_);
    TokenTextFixture::TearDown();
  }
  // Pairs each item's name with its command id in menu order, so one comparison checks both the
  // sorting and the numbers.
  static std::vector<std::pair<std::string, MenuCommand>> Items(MenuRef menu) {
    std::vector<std::pair<std::string, MenuCommand>> items;
    // Menu items count from 1, so the loop includes the count itself.
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i)
      items.emplace_back(MenuItemString(menu, i), MenuItemReference(menu, i));
    return items;
  }

  Handle methods_ = nullptr;
};

// The index changes the order of the items but not their ids: "Zeta" comes last by name and still
// carries 1, its place in the stored list. "alpha" before "Beta" shows that case does not decide
// the order, since a plain byte comparison would put the lower-case name last.
TEST_F(ProjectMethodsMenuTest, MethodsComeByNameAndHiddenOnesOnlyWhenAsked) {
  using MethodItems = std::vector<std::pair<std::string, MenuCommand>>;
  struct Case {
    const char* what;
    // Whether the name index is built; without it the menu keeps the stored order.
    bool index;
    bool includeHidden;
    MethodItems expected;
  } const cases[] = {
      {"visible, by name", true, false, {{"Beta", 3}, {"Zeta", 1}}},
      {"all, by name", true, true, {{"alpha", 2}, {"Beta", 3}, {"Gamma", 4}, {"Zeta", 1}}},
      {"visible, no index", false, false, {{"Zeta", 1}, {"Beta", 3}}},
      {"all, no index", false, true, {{"Zeta", 1}, {"alpha", 2}, {"Beta", 3}, {"Gamma", 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildMethodIndex(c.index);
    MenuRef menu = ProjectMethodsMenu(400, c.includeHidden);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuID(menu), 400);
    EXPECT_EQ(Items(menu), c.expected);
    ReleaseMenu(menu);
  }
}

TEST_F(ProjectMethodsMenuTest, TheListsOwnBoundsHold) {
  // A count word beyond what the handle holds lists only the whole entries.
  ProjectMethodList().count = 9;
  MenuRef menu = ProjectMethodsMenu(401, true);
  // Four whole entries fit the handle, so the count of 9 adds no items read from beyond its end.
  EXPECT_EQ(CountMenuItems(menu), 4);
  ReleaseMenu(menu);
  // No list loaded: an empty menu.
  ProjectMethodList() = ProjectMethodListState{};
  menu = ProjectMethodsMenu(402, true);
  // Even an empty menu is a real one that the caller has to release.
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(CountMenuItems(menu), 0);
  ReleaseMenu(menu);
}

}  // namespace
}  // namespace language
