// Menu items over real commands: the mark a command's value or its radio
// group gives, the enabled state, the heights and column widths an item
// measures (the symbol font "%Menu" measured by the test font), and the
// drawing of a sheet of items in the classic, etched and theme looks.
#include "framework/ui/controls/menus/VMenuItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/VIcon.h"
#include "framework/ui/controls/VMenu.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/controls/menus/VMenuItemSub.h"
#include "framework/ui/views/PainterKinds.h"
#include "platform/Gestalt.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextMetrics.h"

namespace menuitem_test {
namespace {

using controls::test::ControlsTest;
using controls::test::Str;

constexpr const char* kMenuGoldenFolder = "framework/ui/controls/menus/testdata/golden";
constexpr SInt16 kIconID = 700;

// A menu that keeps its items in order and deletes those left.
class ItemMenu : public VMenu {
 public:
  explicit ItemMenu(VFrame* owner) : VMenu(owner, 0) {}
  ~ItemMenu() override {
    for (VMenuItem* item : std::vector<VMenuItem*>(items)) delete item;
  }
  void Build(VPainter*, bool, bool) override {}
  void InsertItem(VMenuItem* item, SInt16 position) override {
    if (position > 0 && size_t(position) <= items.size())
      items.insert(items.begin() + (position - 1), item);
    else
      items.push_back(item);
  }
  void RemoveItem(VMenuItem* item) override { std::erase(items, item); }
  std::vector<VMenuItem*> items;
};

// An item with a submenu arrow and no submenu of its own.
class ArrowItem : public VMenuItemSub {
 public:
  ArrowItem(VMenu* menu, SInt32 command, ConstStr255Param text)
      : VMenuItemSub(menu, command, nullptr, text, 0) {}
  VMenu* CreateSubMenu(VPainter*) override { return nullptr; }
};

// A length-prefixed copy of the text, valid until the next call.
ConstStr255Param P(const std::string& text) {
  static unsigned char buffer[256];
  buffer[0] = UInt8(text.size());
  std::copy(text.begin(), text.end(), buffer + 1);
  return buffer;
}

class MenuItemTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    menu_ = std::make_unique<ItemMenu>(host_);
    icons_ =
        FileWith('cicn', kIconID, controls::test::SolidIconBytes(16, {0xC000, 0x2000, 0x2000}, 20));
  }
  void TearDown() override {
    menu_.reset();
    ControlsTest::TearDown();
  }
  VMenuItemText* Text(SInt32 command, const std::string& text, bool checkable = false,
                      SInt16 icon = 0) {
    return new VMenuItemText(menu_.get(), command, icons_, P(text), icon, checkable, 0);
  }
  // The group command 600 and its members 601 to 603.
  VCommand* MakeGroup() {
    host_->commands.push_back(std::make_unique<VCommand>(600, Str("Group"), true));
    VCommand* group = host_->commands.back().get();
    for (SInt32 n : {601, 602, 603}) host_->Add(n, "Member")->JoinGroup(group);
    return group;
  }
  // The test font's width of a "%Menu" glyph and of system-font text at
  // the size the painter's system font has.
  static SInt16 GlyphWidth(VPainter* painter, UInt8 glyph) {
    painter->SetSystemFont(0);
    return platform::TestFontAdvance(SInt16(painter->GetFontSize()), UInt8(32 + glyph));
  }
  static SInt16 TextWidth(VPainter* painter, const std::string& text) {
    painter->SetSystemFont(0);
    SInt16 width = 0;
    for (char c : text)
      width = SInt16(width + platform::TestFontAdvance(SInt16(painter->GetFontSize()), UInt8(c)));
    return width;
  }

  std::unique_ptr<ItemMenu> menu_;
  VResourceFile* icons_ = nullptr;
};

// The mark of a text item: its own value when checkable (1 the check, 2
// the dash, anything else none), and in a radio group the group's value
// (the member it names checked, -97 the dash on every member) whatever the
// member's own value or checkable flag.
TEST_F(MenuItemTest, MarksFollowTheValueOrTheRadioGroup) {
  struct OwnCase {
    bool checkable;
    SInt32 value;  // -1: none
    UInt16 mark;
  } own[] = {
      {true, 1, kMenuGlyphCheck}, {true, 2, kMenuGlyphDash},  {true, 0, kMenuGlyphNone},
      {true, 3, kMenuGlyphNone},  {true, -1, kMenuGlyphNone}, {false, 1, kMenuGlyphNone},
      {false, 2, kMenuGlyphNone},
  };
  for (const OwnCase& c : own) {
    SCOPED_TRACE(testing::Message() << c.checkable << " " << c.value);
    host_->commands.clear();
    VCommand* command = host_->Add(500, "Own");
    if (c.value >= 0) command->SetLongValue(nullptr, c.value, 0);
    VMenuItemText* item = Text(500, "Ab", c.checkable);
    EXPECT_EQ(item->GetCurrentMark(), c.mark);
    delete item;
  }

  host_->commands.clear();
  VCommand* group = MakeGroup();
  VMenuItemText* members[] = {Text(601, "One"), Text(602, "Two", true), Text(603, "Three")};
  host_->FindCommand(602)->SetLongValue(nullptr, 1, 0);
  struct GroupCase {
    SInt32 groupValue;
    UInt16 marks[3];
  } groups[] = {
      {602, {kMenuGlyphNone, kMenuGlyphCheck, kMenuGlyphNone}},
      {601, {kMenuGlyphCheck, kMenuGlyphNone, kMenuGlyphNone}},
      {kCommandGroupAllMarked, {kMenuGlyphDash, kMenuGlyphDash, kMenuGlyphDash}},
      {0, {kMenuGlyphNone, kMenuGlyphNone, kMenuGlyphNone}},
  };
  for (const GroupCase& c : groups) {
    SCOPED_TRACE(c.groupValue);
    group->SetLongValue(nullptr, c.groupValue, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(members[i]->GetCurrentMark(), c.marks[i]) << i;
  }
  VMenuItemText orphan(nullptr, 601, Str("No menu"), nullptr);
  EXPECT_EQ(orphan.GetCurrentMark(), kMenuGlyphNone);
}

// An item draws enabled only with a command and a menu, its own flag and
// the command enabled; a separator never is.
TEST_F(MenuItemTest, AnItemIsEnabledOnlyWithAnEnabledCommandAndItsFlag) {
  host_->Add(500, "On");
  host_->Add(501, "Off", false);
  struct Case {
    SInt32 command;
    bool flag;
    bool enabled;
  } cases[] = {{500, true, true},
               {500, false, false},
               {501, true, false},
               {999, true, false},
               {0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    VMenuItemText* item = Text(c.command, "Ab");
    item->SetEnabled(c.flag);
    EXPECT_EQ(item->DrawsEnabled(), c.enabled);
    delete item;
  }
  VMenuItemText orphan(nullptr, 500, Str("No menu"), nullptr);
  EXPECT_EQ(orphan.GetCommand(), nullptr);
  EXPECT_FALSE(orphan.DrawsEnabled());
  VMenuItemLine line(menu_.get(), 0);
  EXPECT_FALSE(line.IsEnabled());
  EXPECT_TRUE(line.IsSeparator());
  EXPECT_EQ(line.GetCommandNumber(), 0);
}

// Heights and the four column widths an item measures, in the test font.
TEST_F(MenuItemTest, HeightsAndColumnWidths) {
  host_->Add(500, "Plain");
  host_->Add(501, "Checked")->SetLongValue(nullptr, 1, 0);
  host_->Add(502, "Keys");
  host_->Add(503, "Sub");
  host_->shortcuts.push_back(std::make_unique<VShortcut>(502, 'S', true, false, true, false));
  VComputingPainter painter;
  painter.SetLookHandler(1);
  const SInt16 check = GlyphWidth(&painter, kMenuGlyphCheck);
  const SInt16 ab = TextWidth(&painter, "Ab");
  struct Case {
    const char* name;
    VMenuItem* item;
    SInt16 defaultHeight;
    SInt16 height, mark, text, key, keyGlyph;
  } cases[] = {
      {"separator", new VMenuItemLine(menu_.get(), 0), 15, 7, 0, 0, 0, 0},
      {"plain", Text(500, "Ab"), 12, 12, 0, ab, 0, 0},
      {"icon 16 x 20", Text(500, "Ab", false, kIconID), 12, 22, 0, SInt16(ab + 16 + 4), 0, 0},
      {"missing icon", Text(500, "Ab", false, 999), 12, 12, 0, ab, 0, 0},
      {"checked", Text(501, "Ab", true), 16, 16, check, ab, 0, 0},
      {"command shift S", Text(502, "Ab"), 16, 16, 0, ab,
       SInt16(GlyphWidth(&painter, kMenuGlyphShift) + GlyphWidth(&painter, kMenuGlyphCommand)),
       TextWidth(&painter, "S")},
      {"submenu", new ArrowItem(menu_.get(), 503, P("Ab")), 16, 16, 0, ab,
       GlyphWidth(&painter, kMenuGlyphSubMenu), 0},
      {"no text, no content", Text(500, ""), 16, 16, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    painter.SetSystemFont(0);
    SInt16 mark = -1, text = -1, key = -1, keyGlyph = -1;
    EXPECT_EQ(c.item->Measure(&painter, c.defaultHeight, &mark, &text, &key, &keyGlyph), c.height);
    EXPECT_EQ(c.item->GetHeight(), c.height);
    EXPECT_EQ(mark, c.mark);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(keyGlyph, c.keyGlyph);
  }
  EXPECT_EQ(menu_->items.size(), std::size(cases));
}

// Items join their menu's list at their position and leave it when
// destroyed; a code-made item is appended and adopts its icon.
TEST_F(MenuItemTest, ItemsJoinAndLeaveTheirMenusList) {
  host_->Add(500, "Plain");
  VMenuItemText* a = Text(500, "A");
  VMenuItemText* c = Text(500, "C");
  auto* b = new VMenuItemText(menu_.get(), 500, icons_, P("B"), 0, false, 2);
  auto* d = new VMenuItemText(menu_.get(), 500, Str("D"), new VIcon(nullptr, icons_, kIconID));
  EXPECT_EQ(menu_->items, (std::vector<VMenuItem*>{a, b, c, d}));
  EXPECT_TRUE(d->HasIcon());
  EXPECT_FALSE(b->HasIcon());
  VStr<255> text;
  d->GetText(text);
  EXPECT_EQ(controls::test::TextOf(text), "D");
  delete b;
  EXPECT_EQ(menu_->items, (std::vector<VMenuItem*>{a, c, d}));
  // A text naming an 'STR#' item resolves to it.
  Add(icons_, 'STR#', 900, StringList({"First", "Second"}));
  VMenuItemText* resolved = Text(500, ":900,2");
  resolved->GetText(text);
  EXPECT_EQ(controls::test::TextOf(text), "Second");
  // A name item shows its command's name.
  VMenuItemName name(menu_.get(), 500, icons_, P("ignored"), 0, false, 0);
  name.GetText(text);
  EXPECT_EQ(controls::test::TextOf(text), "Plain");
}

// A sheet of items, one column per look: classic (1), etched (3) and theme
// (-1). Rows: plain, hilited, disabled, checked, dash, shortcut with
// option, shift and command, the submenu arrow, an icon, a separator, a
// disabled hilited icon, and a small item plain and hilited.
class MenuItemSheetTest : public MenuItemTest {
 protected:
  void BeforeWindow() override { StartWithLooks(); }
};

TEST_F(MenuItemSheetTest, ItemsInTheClassicEtchedAndThemeLooks) {
  host_->Add(500, "Plain");
  host_->Add(501, "Off", false);
  host_->Add(502, "Checked")->SetLongValue(nullptr, 1, 0);
  host_->Add(503, "Dash")->SetLongValue(nullptr, 2, 0);
  host_->Add(504, "Keys");
  host_->Add(505, "Sub");
  host_->shortcuts.push_back(std::make_unique<VShortcut>(504, 'K', true, true, true, false));
  struct Row {
    VMenuItem* item;
    bool hilited;
  };
  const std::vector<Row> rows = {
      {Text(500, "Ab"), false},
      {Text(500, "Ab"), true},
      {Text(501, "Ab"), false},
      {Text(502, "Ab", true), false},
      {Text(503, "Ab", true), false},
      {Text(504, "Ab"), false},
      {new ArrowItem(menu_.get(), 505, P("Ab")), false},
      {Text(500, "Ab", false, kIconID), false},
      {new VMenuItemLine(menu_.get(), 0), false},
      {Text(501, "Ab", false, kIconID), true},
      {Text(502, "Ab", true), false},
      {Text(502, "Ab", true), true},
  };
  for (size_t i = rows.size() - 2; i < rows.size(); ++i) rows[i].item->SetSmall(true);
  constexpr SInt16 kColumn = 84;
  GWorldPtr world = MakeWorld(kColumn * 3, 256);
  VScreenPainter painter(world);
  const SInt16 looks[] = {1, 3, -1};
  for (int column = 0; column < 3; ++column) {
    const SInt16 look = looks[column];
    painter.SetLookHandler(look);
    SInt16 columns[4] = {};
    for (const Row& row : rows) {
      row.item->SetLook(look);
      painter.SetSystemFont(row.item->IsSmall() ? 1 : 0);
      SInt16 widths[4];
      row.item->Measure(&painter, 18, &widths[0], &widths[1], &widths[2], &widths[3]);
      for (int i = 0; i < 4; ++i) columns[i] = std::max(columns[i], widths[i]);
    }
    SInt32 top = 2;
    for (const Row& row : rows) {
      painter.PushOrigin(column * kColumn + 2, top);
      row.item->Draw(&painter, row.hilited, kColumn - 4, columns[0], columns[1], columns[2],
                     columns[3]);
      painter.PopOrigin();
      top += row.item->GetHeight() + 1;
    }
  }
  platform::draw::test::ExpectPortMatchesGolden(world, "menu-items", kMenuGoldenFolder);
  DisposeGWorld(world);
}

}  // namespace
}  // namespace menuitem_test
