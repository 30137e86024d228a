// Pop-up property menus over the application's own resources: which items
// carry which submenus, the display formats offered by value type (with the
// structure's named formats), what each choice answers when the Responder
// picks it, and the application's menu bar, which is back as it was whatever
// happens.
#include "debugger/ui/APropertyMenuHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "debugger/ui/AView.h"
#include "debugger/ui/AWindowDesc.h"
#include "engine/structure/DatabaseProperties.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/MethodLookup.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/DialogTestSupport.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "shell/LanguageNameIndexes.h"

namespace debugger::propertymenutest {

// Builds a length-prefixed string: one count byte, then the characters, so "ABS" becomes 3, 'A',
// 'B', 'S'. The count is narrowed to a byte, so a text must not exceed 255 characters.
std::vector<UInt8> Bytes(const std::string& s) {
  std::vector<UInt8> out{UInt8(s.size())};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Builds the body of an 'STR#' resource: the number of items, then each text with its length byte,
// back to back. An empty text becomes a single zero byte, which kStopsAtEmpty depends on.
std::vector<UInt8> StringList(const std::vector<std::string>& items) {
  std::vector<UInt8> out;
  platform::test::PutWord(&out, SInt32(items.size()));
  for (const std::string& item : items) {
    const std::vector<UInt8> p = Bytes(item);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// Takes the characters by the count in text[0]; a Str255 has no terminator to stop at.
std::string ItemOf(MenuRef menu, MenuItemIndex item) {
  Str255 text;
  GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Items are numbered from 1, and separators are listed too, so entry i of the result is menu item
// i + 1.
std::vector<std::string> ItemsOf(MenuRef menu) {
  std::vector<std::string> items;
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) items.push_back(ItemOf(menu, i));
  return items;
}

// Answers 0 both when the call fails and when the item has no submenu, so 0 in an expected row
// means "no submenu".
MenuID SubmenuIdOf(MenuRef menu, MenuItemIndex item) {
  MenuRef submenu = nullptr;
  if (GetMenuItemHierarchicalMenu(menu, item, &submenu) != noErr || submenu == nullptr) return 0;
  return GetMenuID(submenu);
}

// Ends at the first missing or empty text, the rule BuildMenu follows as well. A missing list
// therefore gives an empty vector rather than an error.
std::vector<std::string> StringListItems(SInt16 list) {
  std::vector<std::string> items;
  Str255 text;
  for (SInt16 i = 1; GetIndStringItem(text, list, i) && text[0] > 0; ++i)
    items.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  return items;
}

// A view whose BeforePropertyMenu runs what the test asks, through
// propertyMenu, as a watch list would check its options.
class PropertyMenuTestView : public AView {
 public:
  // Notes the handler before running the hook, so a test can tell that the view was asked even
  // when no hook is set. The pointer is only for comparing with null once the menu is down.
  void BeforePropertyMenu() override {
    seenHandler = propertyMenu;
    if (before) before(*propertyMenu);
  }
  std::function<void(APropertyMenuHandler&)> before;
  APropertyMenuHandler* seenHandler = nullptr;
};

// The application's resources beneath a scratch file with the views' menu
// lists; a structure with two named formats, two tables, three methods and
// one command theme; an application menu bar whose menu 3 shares an id with
// the sizes submenu.
class PropertyMenuTest : public pseudorestest::PseudoResTest {
 protected:
  static constexpr SInt16 kAllKinds = 9900;
  static constexpr SInt16 kPlainOnly = 9901;
  static constexpr SInt16 kStopsAtEmpty = 9902;

  // A failed ASSERT here skips the test body but not TearDown, which is why the members start at
  // null or -1 and TearDown checks some of them.
  void SetUp() override {
    PseudoResTest::SetUp();
    const char* path = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(path, nullptr);
    appResFile_ = platform::OpenResFileAtPath(path, fsRdPerm);
    ASSERT_GT(appResFile_, 0);
    scratch_ = std::make_unique<platform::test::ScratchResourceFile>();
    // Two items sit at the edge of the matching rule: the second "Format" has no mark and "*Other"
    // names no submenu kind. Both must stay plain items with their text unchanged.
    scratch_->Add('STR#', kAllKinds,
                  StringList({"Copy", "-", "*Format", "*Size", "*Style", "*Marks", "*Font",
                              "*Commands", "*Tables", "*Methods", "Format", "*Other"}));
    scratch_->Add('STR#', kPlainOnly, StringList({"Copy", "Paste"}));
    scratch_->Add('STR#', kStopsAtEmpty, StringList({"Copy", "*Size", "", "Paste"}));

    structure_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
    // The second name holds ';' and '(', which AppendMenu would read as an item break and a
    // disabling sign. It must show up whole, as one item.
    ASSERT_EQ(WriteStyles({{"Money", "###,##0.00", 0}, {"Odd;(name", "###", 0}}), noErr);

    // The order of the Append calls numbers the tables: Orders is 1 and Items is 2, as the submenu
    // ids and table choices below expect.
    auto orders = std::make_unique<TableStructure>();
    orders->AddField("Number", kFieldLongint);
    orders->AddField("Customer", kFieldAlpha);
    OpenTableStructures().Append(std::move(orders), "Orders");
    auto items = std::make_unique<TableStructure>();
    items->AddField("Price", kFieldReal);
    OpenTableStructures().Append(std::move(items), "Items");

    methods_ = NewHandleClear(3 * language::kMethodEntrySize);
    // The names are out of alphabetical order. Choosing item 2 must answer index 2 (Alpha); in a
    // sorted menu item 2 would be Beta, index 3.
    const char* names[] = {"Zeta", "Alpha", "Beta"};
    for (SInt32 i = 0; i < 3; ++i) {
      UInt8* entry = reinterpret_cast<UInt8*>(*methods_) + i * language::kMethodEntrySize;
      entry[0] = UInt8(std::strlen(names[i]));
      std::memcpy(entry + 1, names[i], entry[0]);
    }
    language::ProjectMethodList().table = methods_;
    language::ProjectMethodList().count = 3;

    shell::LanguageNameTables& t = shell::LanguageNames();
    // The theme holds commands 1 and 3 but not 2, so the second item of its submenu has to answer
    // 3. A handler that returned the item number would be caught.
    t.commandNames = {Bytes("ABS"), Bytes("ROUND"), Bytes("TRUNC")};
    t.themeNames = {Bytes("Math")};
    t.themes = {{1, 3}};
    t.themeIndex = {1};

    appBar_ = NewMenu(0, nullptr);
    // The literal is split because 'F' is a hexadecimal digit: written as one piece, the escape
    // would take it in as part of the length byte. "\x04Quit" needs no split, since 'Q' is not
    // one.
    MenuRef file = NewMenu(3, reinterpret_cast<ConstStr255Param>("\x04"
                                                                 "File"));
    AppendMenuItemText(file, reinterpret_cast<ConstStr255Param>("\x04Quit"));
    InsertMenuItemText(appBar_,
                       reinterpret_cast<ConstStr255Param>("\x04"
                                                          "File"),
                       0);
    ASSERT_EQ(SetMenuItemHierarchicalMenu(appBar_, 1, file), noErr);
    // Drops only the reference made by NewMenu; the bar's item keeps the File menu, and
    // ExpectApplicationBar later finds it by its id.
    ReleaseMenu(file);
    ASSERT_EQ(SetRootMenu(appBar_), noErr);

    // Rect's order is top, left, bottom, right, so the window is 300 wide and 200 high.
    const Rect frame = {40, 40, 240, 340};
    window_ = NewCWindow(nullptr, &frame, reinterpret_cast<ConstStr255Param>("\x03Kit"), true, 0,
                         WindowRef(-1), false, 0);
    desc_ = std::make_unique<AWindowDesc>();
    desc_->window = window_;
    // The view is handed to the description by AddView; TearDown resets desc_ and never deletes
    // view_ itself.
    view_ = new PropertyMenuTestView;
    view_->owner = desc_.get();
    view_->bounds = {10, 10, 100, 200};
    ASSERT_GE(desc_->AddView(view_, -1), 0);
  }

  // Undoes SetUp roughly backwards: the description goes before the window it points to, and the
  // scratch file closes before the application's file beneath it.
  void TearDown() override {
    desc_.reset();
    if (window_) DisposeWindow(window_);
    // The fonts menu and the spare bar outlive each handler, so they have to be let go here or the
    // next test would start with them.
    DisposePropertyMenus();
    ReleaseMenu(appBar_);
    platform::sim::ResetMenus();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    shell::ResetLanguageNameTables();
    // The global list is cleared before its handle is disposed, so it never points at freed
    // memory.
    language::ProjectMethodList() = language::ProjectMethodListState{};
    DisposeHandle(methods_);
    OpenTableStructures().Clear();
    scratch_.reset();
    if (appResFile_ > 0) CloseResFile(appResFile_);
    PseudoResTest::TearDown();
  }

  // The application's bar is the one shown, with its File menu as menu 3.
  void ExpectApplicationBar() {
    // AcquireRootMenu adds a reference, which must be released even though only the pointer is
    // compared.
    MenuRef root = AcquireRootMenu();
    EXPECT_EQ(root, appBar_);
    ReleaseMenu(root);
    EXPECT_EQ(ItemsOf(appBar_), std::vector<std::string>{"File"});
    // Looks menu 3 up by id. While a handler lives the same id finds the sizes submenu, so "Quit"
    // here shows that the right menu list is back.
    MenuRef three = GetMenuHandle(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(ItemsOf(three), std::vector<std::string>{"Quit"});
  }

  SInt16 appResFile_ = -1;
  std::unique_ptr<platform::test::ScratchResourceFile> scratch_;
  SInt16 structure_ = -1;
  Handle methods_ = nullptr;
  MenuRef appBar_ = nullptr;
  WindowRef window_ = nullptr;
  std::unique_ptr<AWindowDesc> desc_;
  // Borrowed pointer, valid until desc_ is reset.
  PropertyMenuTestView* view_ = nullptr;
};

// Checks the built menu inside a scope, then the state after the scope has ended, because it is
// the handler's destructor that restores the bar and removes the submenus.
TEST_F(PropertyMenuTest, ItemsNamingASubmenuLoseTheirMarkAndCarryIt) {
  {
    APropertyMenuHandler handler;
    // While the menu is up the spare bar is shown: menu 3 is now the sizes
    // submenu, not the application's File menu.
    MenuRef root = AcquireRootMenu();
    EXPECT_NE(root, appBar_);
    ReleaseMenu(root);
    handler.BuildMenu(kAllKinds);
    EXPECT_EQ(handler.listId, kAllKinds);
    // The rows follow kAllKinds item by item; row i is checked against menu item i + 1.
    struct Row {
      const char* text;
      MenuID submenu;
    } const rows[] = {
        {"Copy", 0},      {"-", 0},          {"Format", kPropertyFormatMenuId},
        {"Size", 3},      {"Style", 2},      {"Marks", 6},
        {"Font", 4},      {"Commands", 249}, {"Tables", kPropertyTableMenuId},
        {"Methods", 994}, {"Format", 0},     {"*Other", 0},
    };
    // Must stop the test on a mismatch, since the loop below reads one menu item for each row.
    ASSERT_EQ(CountMenuItems(handler.popUp), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
      SCOPED_TRACE(rows[i].text);
      EXPECT_EQ(ItemOf(handler.popUp, MenuItemIndex(i + 1)), rows[i].text);
      EXPECT_EQ(SubmenuIdOf(handler.popUp, MenuItemIndex(i + 1)), rows[i].submenu);
    }
    EXPECT_TRUE(IsMenuItemSeparator(handler.popUp, 2));
    // The marked "*Format" is item 3; the plain "Format" at item 11 must not replace it.
    EXPECT_EQ(handler.formatItem, 3);
    EXPECT_EQ(GetMenuHandle(3), handler.sizeMenu);
    EXPECT_EQ(ItemsOf(handler.sizeMenu).front(), "9");
    EXPECT_EQ(ItemsOf(handler.styleMenu).front(), "Plain");
    EXPECT_EQ(GetMenuHandle(10) != nullptr, true) << "the theme's submenu is in the menu list";
    EXPECT_EQ(SubmenuIdOf(handler.popUp, 9) != 0, true);
    MenuRef tables = nullptr;
    ASSERT_EQ(GetMenuItemHierarchicalMenu(handler.popUp, 9, &tables), noErr);
    EXPECT_EQ(ItemsOf(tables), (std::vector<std::string>{"Orders", "Items"}));
    // A table's field submenu has the id 2000 plus the table number, so the second table, Items,
    // gets 2002 and Orders 2001.
    EXPECT_EQ(SubmenuIdOf(tables, 2), 2002);
  }
  ExpectApplicationBar();
  EXPECT_EQ(GetMenuHandle(2002), nullptr) << "the field submenus left with the menu";

  // A list ends at its first empty text; a missing list gives no items.
  for (const auto& [list, expected] : std::vector<std::pair<SInt16, std::vector<std::string>>>{
           {kStopsAtEmpty, {"Copy", "Size"}}, {9999, {}}}) {
    // A new handler for each list, as BuildMenu appends to the pop-up it already has.
    APropertyMenuHandler handler;
    handler.BuildMenu(list);
    EXPECT_EQ(ItemsOf(handler.popUp), expected) << list;
  }

  // A submenu resource that cannot be read leaves its item without one.
  platform::test::ScratchResourceFile broken;
  // Ten bytes are fewer than the fixed header of a 'MENU' resource. This file is opened last, so
  // it hides the application's own sizes menu from the search.
  broken.Add('MENU', kPropertySizeMenuRes, std::vector<UInt8>(10, 0));
  {
    APropertyMenuHandler handler;
    handler.BuildMenu(kAllKinds);
    // The mark is still removed although no submenu could be hung on the item.
    EXPECT_EQ(ItemOf(handler.popUp, 4), "Size");
    EXPECT_EQ(SubmenuIdOf(handler.popUp, 4), 0);
    EXPECT_EQ(handler.sizeMenu, nullptr);
  }
  ExpectApplicationBar();
}

// Runs PrepareFormats for value types that lead to no category, to a single one, or to all five.
// Each case gets a fresh handler because filling changes both the item's text and the formats
// submenu.
TEST_F(PropertyMenuTest, FormatCategoriesFollowTheValueType) {
  // The structure's named styles are shown with a leading bar, which the stored names do not have.
  const std::vector<std::string> named = {"|Money", "|Odd;(name"};
  // Builds the expected items: the named styles first when asked for, then the texts of the 'STR#'
  // list in order.
  auto listed = [&](SInt16 list, bool withNamed) {
    std::vector<std::string> items = withNamed ? named : std::vector<std::string>{};
    for (const std::string& s : StringListItems(list)) items.push_back(s);
    return items;
  };
  // A missing list would read as empty, and the number cases would then compare little more than
  // the named styles.
  ASSERT_FALSE(StringListItems(74).empty());
  struct Case {
    UInt8 valueType;
    bool enabled;
    const char* itemText;
    std::vector<std::string> formats;  // of one category; empty: all five or none
  };
  // An empty formats list has two meanings, told apart by enabled: type 5 has no formats at all,
  // while types 6 and 12 offer every category.
  const Case cases[] = {
      {5, false, "Format", {}},
      {1, true, "Number", listed(74, true)},
      {9, true, "Number", listed(74, true)},
      {4, true, "Date", listed(73, false)},
      {3, true, "Picture", listed(75, false)},
      {11, true, "Time", listed(148, false)},
      {0, true, "Text", listed(156, true)},
      {24, true, "Text", listed(156, true)},
      {6, true, "Format", {}},
      {12, true, "Format", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.valueType));
    APropertyMenuHandler handler;
    // BuildMenu has to come first: it creates formatMenu and sets formatItem, which PrepareFormats
    // works on.
    handler.BuildMenu(kAllKinds);
    handler.valueType = c.valueType;
    handler.PrepareFormats();
    EXPECT_EQ(IsMenuItemEnabled(handler.popUp, handler.formatItem), c.enabled);
    // With a single category the item takes that category's name, such as "Number"; otherwise it
    // keeps "Format".
    EXPECT_EQ(ItemOf(handler.popUp, handler.formatItem), c.itemText);
    ASSERT_NE(handler.formatMenu, nullptr);
    if (!c.formats.empty()) {
      EXPECT_EQ(ItemsOf(handler.formatMenu), c.formats);
    } else if (c.enabled) {
      // Every category, each in a submenu of its own.
      EXPECT_EQ(ItemsOf(handler.formatMenu),
                (std::vector<std::string>{"Number", "Date", "Picture", "Time", "Text"}));
      // Written out in category order, 1 to 5, so category 3 (Picture) reads index 2, list 75.
      const SInt16 lists[] = {74, 73, 75, 148, 156};
      for (SInt16 category = 1; category <= 5; ++category) {
        MenuRef submenu = nullptr;
        ASSERT_EQ(GetMenuItemHierarchicalMenu(handler.formatMenu, category, &submenu), noErr);
        ASSERT_NE(submenu, nullptr);
        // The ids run from 231 to 235, one for each category above the base of 230.
        EXPECT_EQ(GetMenuID(submenu), 230 + category);
        EXPECT_EQ(ItemsOf(submenu), listed(lists[category - 1], category == 1 || category == 5));
      }
    } else {
      EXPECT_EQ(CountMenuItems(handler.formatMenu), 0);
    }
  }
  ExpectApplicationBar();
  // The category submenus must have left the menu list along with the last handler.
  EXPECT_EQ(GetMenuHandle(231), nullptr);
}

// Drives the whole path through the view: each case prepares the menu in BeforePropertyMenu, has
// the Responder give a menu answer, and checks the decoded kind and value.
TEST_F(PropertyMenuTest, EachChoiceAnswersItsKindAndValue) {
  SInt16 serif = 0;
  GetFNum(reinterpret_cast<ConstStr255Param>("\x0C"
                                             "DejaVu Serif"),
          &serif);
  // GetFNum gives 0 for a name it does not know, so this makes sure the font is installed before
  // its number is expected.
  ASSERT_NE(serif, 0);
  // Packs a menu answer as PopUpMenuSelect returns it: the menu id in the high word and the item
  // in the low one. code(992, 1) is 65011713.
  const auto code = [](SInt32 menu, SInt32 item) { return (menu << 16) | item; };
  struct Case {
    const char* what;
    SInt16 list;
    UInt8 valueType;
    std::function<void(APropertyMenuHandler&)> before;
    SInt32 answer;
    SInt32 kind;
    MsgWord value;
    const char* formatText;  // kind 6: the block's text
  };
  // Values follow the choice kinds: field 2 of table 1 is 1 * 256 + 2 = 258, and table 2 with no
  // field is 512. Id 233 is the picture category, 230 + 3; it decodes to a format only while all
  // categories have submenus. In the last case type 1 fills the formats submenu directly, so the
  // same id comes back as the raw answer.
  const Case cases[] = {
      {"nothing chosen", kAllKinds, 12, nullptr, 0, kNoChoice, 0, nullptr},
      {"a plain item", kAllKinds, 12, nullptr, code(992, 1), kNoChoice, code(992, 1), nullptr},
      {"a font", kAllKinds, 12,
       [](APropertyMenuHandler& h) {
         // The fonts menu lists the families by name.
         for (MenuItemIndex i = 1; i <= CountMenuItems(h.fontMenu); ++i)
           if (ItemOf(h.fontMenu, i) == "DejaVu Serif") SetMenuItemCommandID(h.fontMenu, i, 'serf');
       },
       0, kFontChoice, serif, nullptr},
      {"a size", kAllKinds, 12, nullptr, code(3, 4), kSizeChoice, 12, nullptr},
      {"a size that is no number", kAllKinds, 12,
       [](APropertyMenuHandler& h) {
         SetMenuItemText(h.sizeMenu, 1, reinterpret_cast<ConstStr255Param>("\x05Other"));
       },
       code(3, 1), kBadSizeChoice, 0, nullptr},
      {"a size of zero", kAllKinds, 12,
       [](APropertyMenuHandler& h) {
         // Zero does parse as a number, but a size must be positive, so it gets the same answer as
         // a word.
         SetMenuItemText(h.sizeMenu, 1,
                         reinterpret_cast<ConstStr255Param>("\x01"
                                                            "0"));
       },
       code(3, 1), kBadSizeChoice, 0, nullptr},
      {"a style", kAllKinds, 12, nullptr, code(2, 3), kStyleChoice, 3, nullptr},
      {"a marked item", kAllKinds, 12,
       [](APropertyMenuHandler& h) { CheckMenuItem(h.checkMenu, 2, true); }, code(6, 2),
       kMarkChoice, -2, nullptr},
      {"an unmarked item", kAllKinds, 12,
       [](APropertyMenuHandler& h) { CheckMenuItem(h.checkMenu, 2, true); }, code(6, 1),
       kMarkChoice, 1, nullptr},
      {"a command", kAllKinds, 12, nullptr, code(10, 2), kCommandChoice, 3, nullptr},
      {"a format of one category", kAllKinds, 1, nullptr, code(248, 1), kFormatChoice, 0, "|Money"},
      {"a format of a category submenu", kAllKinds, 12, nullptr, code(233, 2), kFormatChoice, 0,
       "Scaled to fit"},
      {"a field of a table", kAllKinds, 12, nullptr, code(2001, 2), kTableChoice, 1 * 256 + 2,
       nullptr},
      {"a table", kAllKinds, 12, nullptr, code(993, 2), kTableChoice, 2 * 256, nullptr},
      {"a method", kAllKinds, 12, nullptr, code(994, 2), kMethodChoice, 2, nullptr},
      {"a submenu id whose submenu is not in the menu", kPlainOnly, 12, nullptr, code(3, 1),
       kNoChoice, code(3, 1), nullptr},
      {"a category id while a single category is shown", kAllKinds, 1, nullptr, code(233, 1),
       kNoChoice, code(233, 1), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy that can change, because the font case learns its item number only once the menu has
    // been built.
    SInt32 answer = c.answer;
    view_->before = [&](APropertyMenuHandler& h) {
      // Set in the hook because the handler starts with type 12. The cases with type 1 pass only
      // if the formats are filled after this point.
      h.valueType = c.valueType;
      // Must run before the lookup below, as the font case tags its item with the command id that
      // is searched for.
      if (c.before) c.before(h);
      if (c.kind == kFontChoice) {
        MenuItemIndex item = 0;
        MenuRef found = nullptr;
        ASSERT_EQ(GetIndMenuItemWithCommandID(h.fontMenu, 'serf', 1, &found, &item), noErr);
        answer = code(kPropertyFontMenuId, item);
      }
    };
    // Start values that no case expects, so an output left unwritten makes the check fail.
    SInt32 kind = 99;
    MsgWord value = -99;
    {
      platform::test::ScriptedResponder script;
      // The answer is read when the question comes, after the view's
      // BeforePropertyMenu has found the font's item.
      platform::sim::ExpectQuestionCall(
          platform::QuestionKind::kMenu, "Copy",
          [&answer](const platform::Question&) { return platform::ItemAnswer(answer); });
      Point at;
      at.h = 30;
      at.v = 20;
      value = view_->PopUpPropertyMenu(at, c.list, &kind);
    }
    EXPECT_EQ(kind, c.kind);
    if (c.formatText) {
      // Has to stop the test on another kind: the value would then be a plain number, not a
      // pointer that can be read.
      ASSERT_EQ(kind, kFormatChoice);
      Ptr block = reinterpret_cast<Ptr>(value);
      ASSERT_NE(block, nullptr);
      // The length byte goes through UInt8 because Ptr points to char, which may be signed;
      // lengths above 127 would otherwise turn negative.
      EXPECT_EQ(std::string(block + 1, UInt8(block[0])), c.formatText);
      // The format block is new for each choice and belongs to the caller, so it is released here.
      DisposePtr(block);
    } else {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_NE(view_->seenHandler, nullptr);
    EXPECT_EQ(view_->propertyMenu, nullptr);
    ExpectApplicationBar();
  }
}

// The first run puts a mark on item 2 of the fonts menu. The second must see the same menu, still
// with three families and no mark left, as one menu serves every handler.
TEST_F(PropertyMenuTest, TheSharedFontsMenuComesBackWithoutMarks) {
  MenuRef fonts = nullptr;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    view_->before = [&](APropertyMenuHandler& h) {
      ASSERT_NE(h.fontMenu, nullptr);
      if (run == 0) {
        fonts = h.fontMenu;
        EXPECT_EQ(ItemsOf(fonts),
                  (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
        CheckMenuItem(h.fontMenu, 2, true);
      } else {
        EXPECT_EQ(h.fontMenu, fonts) << "made once";
        EXPECT_EQ(CountMenuItems(h.fontMenu), 3) << "the families are listed once";
        for (MenuItemIndex i = 1; i <= CountMenuItems(h.fontMenu); ++i) {
          // Starts as something other than kNoMark, so the check passes only if GetItemMark really
          // writes its answer.
          UInt16 mark = 1;
          GetItemMark(h.fontMenu, i, &mark);
          EXPECT_EQ(mark, kNoMark) << i;
        }
      }
    };
    SInt32 kind = 99;
    Point at = {0, 0};
    // The daemon's policy: nothing chosen.
    EXPECT_EQ(view_->PopUpPropertyMenu(at, kAllKinds, &kind), 0);
    EXPECT_EQ(kind, kNoChoice);
    ExpectApplicationBar();
  }
}

}  // namespace debugger::propertymenutest
