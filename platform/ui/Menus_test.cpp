/*
 * Exercises the menu calls end to end: items and their state, the menu bar and command keys,
 * submenus, menus read from resources, and pop-ups answered by a script. Tests build menus through
 * the public calls and read them back, with P making the Pascal strings that go in and Text
 * turning item text back into a std::string. Menus, fonts and asked questions live outside the
 * fixture, so a test that changes them must put them back or drain them. The resource tests
 * assemble their 'MENU' and 'MBAR' bytes by hand, which lets them cut an image short at a chosen
 * byte.
 */
#include "platform/ui/Menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/DialogTestSupport.h"

namespace {

// Builds a Pascal string: a length byte, then the characters. The eight static buffers are used in
// turn, so a result stays valid only until the eighth call after it. The length is one byte, so
// the text must not exceed 255 characters.
const unsigned char* P(const char* s) {
  static unsigned char buf[8][256];
  static int next = 0;
  unsigned char* out = buf[next++ % 8];
  out[0] = static_cast<unsigned char>(std::strlen(s));
  std::memcpy(out + 1, s, out[0]);
  return out;
}

// Copies by the length byte at t[0], since the text has no terminating zero. An index past the
// last item gives an empty string, which the tests rely on.
std::string Text(MenuRef m, MenuItemIndex i) {
  Str255 t;
  GetMenuItemText(m, i, t);
  return std::string(reinterpret_cast<char*>(t + 1), t[0]);
}

class MenusTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has ended the test early, so menus left in the bar do not reach the
  // next test.
  void TearDown() override { platform::sim::ResetMenus(); }
};

TEST_F(MenusTest, ItemsCarryTheirStateAndTheMenuGatesEnabling) {
  MenuRef edit = NewMenu(262, P("Edit"));
  AppendMenuItemText(edit, P("Undo"));
  AppendMenuItemText(edit, P("-"));
  // AppendMenuItemText takes its text literally, so the semicolon and parenthesis neither split
  // the item nor disable it. AppendMenu would read both as instructions.
  AppendMenuItemText(edit, P("Cut;(not split)"));
  EXPECT_EQ(CountMenuItems(edit), 3);
  EXPECT_EQ(Text(edit, 3), "Cut;(not split)");
  EXPECT_TRUE(IsMenuItemSeparator(edit, 2));
  EXPECT_FALSE(IsMenuItemEnabled(edit, 2));
  EXPECT_TRUE(IsMenuItemEnabled(edit, 1));
  // Item 0 means the menu itself. Item 1 then reads as disabled although nothing was done to that
  // item.
  DisableMenuItem(edit, 0);
  EXPECT_FALSE(IsMenuItemEnabled(edit, 1));
  EnableMenuItem(edit, 0);
  CheckMenuItem(edit, 1, true);
  UInt16 mark = 0;
  GetItemMark(edit, 1, &mark);
  EXPECT_EQ(mark, kCheckCharCode);
  // Out-of-range items answer nothing and change nothing.
  EXPECT_FALSE(IsMenuItemEnabled(edit, 9));
  EXPECT_EQ(Text(edit, 9), "");
  DeleteMenuItem(edit, 9);
  EXPECT_EQ(CountMenuItems(edit), 3);
  DisposeMenu(edit);
}

TEST_F(MenusTest, AppendMenuReadsMetacharacters) {
  MenuRef m = NewMenu(5, P("M"));
  // Semicolons split this into four items. "/O" gives the first its command key, "(" disables the
  // second, "-" alone makes a separator, and "<B" and "!x" set the style and mark of the fourth.
  // These characters are removed from the text, leaving "Bold".
  AppendMenu(m, P("Open/O;(Closed;-;Bold<B!x"));
  ASSERT_EQ(CountMenuItems(m), 4);
  UInt16 cmd = 0, mark = 0;
  UInt8 style = 0;
  GetItemCmd(m, 1, &cmd);
  EXPECT_EQ(cmd, 'O');
  EXPECT_FALSE(IsMenuItemEnabled(m, 2));
  EXPECT_TRUE(IsMenuItemSeparator(m, 3));
  GetItemStyle(m, 4, &style);
  GetItemMark(m, 4, &mark);
  EXPECT_EQ(style, kStyleBold);
  EXPECT_EQ(mark, 'x');
  EXPECT_EQ(Text(m, 4), "Bold");
  DisposeMenu(m);
}

TEST_F(MenusTest, MenuBarFindsMenusAndCommandKeys) {
  MenuRef file = NewMenu(400, P("File"));
  AppendMenuItemText(file, P("Print"));
  SetItemCmd(file, 1, 'P');
  AppendMenuItemText(file, P("Quit"));
  SetItemCmd(file, 2, 'Q');
  SetMenuItemCommandID(file, 2, MakeOSType("quit"));
  MenuRef sub = NewMenu(500, P("Recent"));
  AppendMenuItemText(sub, P("Shifted"));
  SetItemCmd(sub, 1, 'S');
  SetMenuItemModifiers(sub, 1, kMenuShiftModifier);
  InsertMenu(file, 0);
  // Position -1 installs the menu as a submenu rather than as a title in the bar. It can still be
  // found by id, and its command keys still work.
  InsertMenu(sub, -1);
  EXPECT_EQ(GetMenuHandle(400), file);
  EXPECT_EQ(GetMenuHandle(500), sub);
  EXPECT_EQ(GetMenuHandle(1), nullptr);

  // A hit packs the menu id in the high 16 bits and the item number in the low 16, so item 1 of
  // menu 400 is 26214401. Zero means that no item took the key. Lowercase messages match items set
  // with uppercase keys.
  struct {
    UInt32 message;
    UInt16 modifiers;
    UInt32 hit;
  } keys[] = {
      {'p', cmdKey, (400u << 16) | 1},
      {'p', 0, 0},  // no Command
      {'s', cmdKey | shiftKey, (500u << 16) | 1},
      {'s', cmdKey, 0},  // the item wants Shift
      {'z', cmdKey, 0},
  };
  for (const auto& k : keys)
    EXPECT_EQ(MenuEvent(keyDown, k.message, k.modifiers), k.hit) << char(k.message);

  EXPECT_TRUE(IsMenuCommandEnabled(nullptr, MakeOSType("quit")));
  // With a null menu the command is looked up through the installed menus, so the id set on "Quit"
  // is enough to reach it.
  DisableMenuCommand(nullptr, MakeOSType("quit"));
  EXPECT_FALSE(IsMenuCommandEnabled(nullptr, MakeOSType("quit")));
  EXPECT_EQ(MenuEvent(keyDown, 'q', cmdKey), 0u);  // disabled items take no keys

  DeleteMenu(400);
  DeleteMenu(500);
  EXPECT_EQ(GetMenuHandle(400), nullptr);
  // The bar held its own reference and DeleteMenu dropped it. The one left belongs to the test,
  // which must still dispose of the menu.
  EXPECT_EQ(GetMenuRetainCount(file), 1);
  DisposeMenu(file);
  DisposeMenu(sub);
}

TEST_F(MenusTest, DuplicatesShareSubmenusByReference) {
  MenuRef root = NewMenu(0, nullptr);
  MenuRef edit = NewMenu(262, P("Edit"));
  AppendMenuItemText(root, P("Edit"));
  SetMenuItemHierarchicalMenu(root, 1, edit);
  EXPECT_EQ(GetMenuRetainCount(edit), 2);
  MenuRef copy = nullptr;
  ASSERT_EQ(DuplicateMenu(root, &copy), noErr);
  // The count goes from 1 at creation to 2 with root's item and 3 with the copy's item. The copy
  // therefore points at the same submenu instead of cloning it, and releasing both parents brings
  // the count back to 1.
  EXPECT_EQ(GetMenuRetainCount(edit), 3);
  ReleaseMenu(copy);
  ReleaseMenu(root);
  EXPECT_EQ(GetMenuRetainCount(edit), 1);
  ReleaseMenu(edit);
  // Scripts the result of the next MenuSelect. Each call uses up one entry, so the second call
  // finds none and returns 0.
  platform::sim::MenuChoices() = {(262 << 16) | 3};
  EXPECT_EQ(MenuSelect(Point{0, 0}), (262 << 16) | 3);
  EXPECT_EQ(MenuSelect(Point{0, 0}), 0);
}

}  // namespace

namespace {

TEST_F(MenusTest, ItemAttributesSetAndClear) {
  MenuRef m = NewMenu(300, P("M"));
  AppendMenuItemText(m, P("a"));
  struct Case {
    UInt32 set, clear;
    bool enabled, separator;
  };
  // The rows run in order on one item, and each starts from the state the last one left. Row two
  // still reads disabled because row one set that bit. Row four names the separator bit in both
  // masks and ends without it, so clearing wins over setting.
  const Case cases[] = {
      {kMenuItemAttrDisabled, 0, false, false},
      {kMenuItemAttrSeparator, 0, false, true},
      {0, kMenuItemAttrDisabled, true, true},
      {kMenuItemAttrDisabled | kMenuItemAttrSeparator, kMenuItemAttrSeparator, false, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ChangeMenuItemAttributes(m, 1, c.set, c.clear), noErr);
    EXPECT_EQ(IsMenuItemEnabled(m, 1), c.enabled) << c.set << "/" << c.clear;
    EXPECT_EQ(IsMenuItemSeparator(m, 1), c.separator) << c.set << "/" << c.clear;
  }
  // The menu has a single item, so item 2 is refused with an error instead of being created.
  EXPECT_EQ(ChangeMenuItemAttributes(m, 2, kMenuItemAttrDisabled, 0), paramErr);
  SetItemIcon(m, 1, 7);
  SInt16 icon = 0;
  GetItemIcon(m, 1, &icon);
  EXPECT_EQ(icon, 7);
  ASSERT_EQ(SetMenuItemTextEncoding(m, 1, 0x600), noErr);
  UInt32 encoding = 0;
  ASSERT_EQ(GetMenuItemTextEncoding(m, 1, &encoding), noErr);
  EXPECT_EQ(encoding, 0x600u);
  EXPECT_EQ(GetMenuItemTextEncoding(m, 9, &encoding), paramErr);
  DisposeMenu(m);
}

TEST_F(MenusTest, FontMenuListsTheFamiliesByName) {
  // An added family, its name taken literally, sorts among the table's.
  platform::sim::RegisterFontFamily(300, "Courier;(x");
  // Private families (the menu symbol family among them) are not listed.
  platform::sim::RegisterFontFamily(302, ".Hidden");
  MenuRef m = NewMenu(301, P(""));
  AppendResMenu(m, 'DRVR');  // nothing of another type
  EXPECT_EQ(CountMenuItems(m), 0);
  AppendResMenu(m, 'FONT');
  // Had the added family's name been parsed for metacharacters, its semicolon would have split it
  // and the count would be five, not four.
  const std::vector<std::string> expected = {"Courier;(x", "DejaVu Sans", "DejaVu Sans Mono",
                                             "DejaVu Serif"};
  ASSERT_EQ(CountMenuItems(m), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Text(m, MenuItemIndex(i + 1)), expected[i]);
    EXPECT_TRUE(IsMenuItemEnabled(m, MenuItemIndex(i + 1)));
  }
  DisposeMenu(m);
  // TearDown resets menus only, so the families registered here are reset by the test itself.
  platform::sim::ResetFonts();
}

TEST_F(MenusTest, PopUpMenusAskTheResponder) {
  MenuRef m = NewMenu(302, P(""));
  AppendMenu(m, P("One;Two;Three"));
  (void)platform::sim::TakeAskedQuestions();  // what earlier cases asked
  {
    platform::test::ScriptedResponder script;
    // The script answers with the same packed value a real choice gives, here menu 302, item 2. It
    // lives only in this block, so the later pop-up falls back to the default policy.
    script.Expect(platform::QuestionKind::kMenu, "Two", platform::ItemAnswer((302 << 16) | 2));
    EXPECT_EQ(PopUpMenuSelect(m, 10, 20, 3), (302 << 16) | 2);
  }
  // Taken before the second pop-up, so that the list holds just the scripted question.
  std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  EXPECT_EQ(asked.size(), 1u);
  // EXPECT does not stop the test, so an empty list gets one blank question to keep asked[0] valid
  // below.
  if (asked.empty()) asked.resize(1);
  EXPECT_EQ(asked[0].source, "PopUpMenuSelect");
  EXPECT_EQ(asked[0].texts, (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(asked[0].defaultItem, 3);
  // The daemon's policy chooses nothing.
  EXPECT_EQ(PopUpMenuSelect(m, 10, 20, 1), 0);
  DisposeMenu(m);
}

// A 'MENU' image: id, width, height, definition id, filler, enable flags,
// title, then per item text, icon, key, mark, style; an empty text ends it.
struct ResItem {
  std::string text;
  UInt8 icon, key, mark, style;
};
// Writes seven 16-bit words, 14 bytes in all, before the title. The 32-bit flags go out as two
// words, high half first. Title and item texts carry a one-byte length, so each must stay within
// 255 characters.
std::vector<UInt8> MenuImage(SInt16 id, UInt32 flags, const std::string& title,
                             const std::vector<ResItem>& items) {
  std::vector<UInt8> out;
  for (SInt32 v : {SInt32(id), 0, 0, 0, 0, SInt32(flags >> 16), SInt32(flags & 0xFFFF)})
    platform::test::PutWord(&out, v);
  out.push_back(UInt8(title.size()));
  out.insert(out.end(), title.begin(), title.end());
  for (const ResItem& it : items) {
    out.push_back(UInt8(it.text.size()));
    out.insert(out.end(), it.text.begin(), it.text.end());
    out.insert(out.end(), {it.icon, it.key, it.mark, it.style});
  }
  out.push_back(0);
  return out;
}

TEST_F(MenusTest, MenusFromResourcesKeepTheirItemsAndEnableFlags) {
  platform::test::ScratchResourceFile res;
  // Bit 0 the menu, bits 1 and 3 items 1 and 3; item 2 is a separator.
  res.Add('MENU', 600,
          MenuImage(601, 0b1011, "Size",
                    {{"9", 0, 'N', 0, 0}, {"-", 0, 0, 0, 0}, {"12;(x", 3, 0, 0x12, kStyleBold}}));
  MenuRef m = GetMenu(600);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetMenuID(m), 601);  // the resource's own id, not the resource number
  Str255 title;
  GetMenuTitle(m, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Size");
  ASSERT_EQ(CountMenuItems(m), 3);
  EXPECT_EQ(Text(m, 3), "12;(x");  // taken literally
  EXPECT_TRUE(IsMenuItemEnabled(m, 1));
  EXPECT_TRUE(IsMenuItemSeparator(m, 2));
  EXPECT_FALSE(IsMenuItemEnabled(m, 2));
  UInt16 key = 0, mark = 0;
  UInt8 style = 0;
  SInt16 icon = 0;
  GetItemCmd(m, 1, &key);
  GetItemMark(m, 3, &mark);
  GetItemStyle(m, 3, &style);
  GetItemIcon(m, 3, &icon);
  EXPECT_EQ(key, 'N');
  // The mark byte 0x12 in the image is the check mark's character code.
  EXPECT_EQ(mark, kCheckCharCode);
  EXPECT_EQ(style, kStyleBold);
  EXPECT_EQ(icon, 3);
  // Each call makes its own model: changing one leaves the next alone.
  SetMenuItemText(m, 1, P("10"));
  MenuRef again = GetMenu(600);
  ASSERT_NE(again, m);
  EXPECT_EQ(Text(again, 1), "9");
  DisposeMenu(again);
  DisposeMenu(m);

  // A disabled menu; a clipped item list stops before the item that runs
  // past the end.
  std::vector<UInt8> cut = MenuImage(602, 0, "Off", {{"one", 0, 0, 0, 0}, {"two", 0, 0, 0, 0}});
  // The last item takes eight bytes and the end marker one. Cutting three removes the marker and
  // the mark and style bytes of "two", so only "one" is complete.
  cut.resize(cut.size() - 3);
  res.Add('MENU', 602, cut);
  m = GetMenu(602);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(IsMenuItemEnabled(m, 0));
  EXPECT_EQ(CountMenuItems(m), 1);
  DisposeMenu(m);

  // Missing, or ending inside the header or the title: no menu.
  std::vector<UInt8> shortTitle = MenuImage(603, 1, "Long title", {});
  // 14 header bytes, the title's length byte and three of its ten characters remain. The next
  // image, at 10 bytes, ends inside the header, and 699 is never added.
  shortTitle.resize(18);
  res.Add('MENU', 603, shortTitle);
  res.Add('MENU', 604, std::vector<UInt8>(10, 0));
  for (const SInt16 id : {603, 604, 699}) EXPECT_EQ(GetMenu(id), nullptr) << id;
}

TEST_F(MenusTest, MenuBarsFromResourcesListTheirMenus) {
  platform::test::ScratchResourceFile res;
  res.Add('MENU', 610, MenuImage(610, 1, "First", {{"a", 0, 0, 0, 0}}));
  res.Add('MENU', 611, MenuImage(611, 1, "Second", {}));
  // 612 is listed but missing: left out.
  std::vector<UInt8> mbar;
  // The first word is the number of menus, followed by their ids in bar order. With 612 left out,
  // 610 moves up to become item 2.
  for (SInt32 v : {3, 611, 612, 610}) platform::test::PutWord(&mbar, v);
  res.Add('MBAR', 610, mbar);
  MenuRef bar = GetNewMBar(610);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(CountMenuItems(bar), 2);
  EXPECT_EQ(Text(bar, 1), "Second");
  MenuRef first = nullptr;
  ASSERT_EQ(GetMenuItemHierarchicalMenu(bar, 2, &first), noErr);
  EXPECT_EQ(GetMenuID(first), 610);
  // Shown as the menu bar, its menus are found by id.
  MenuRef saved = AcquireRootMenu();
  ASSERT_EQ(SetRootMenu(bar), noErr);
  EXPECT_EQ(GetMenuHandle(611) != nullptr, true);
  EXPECT_EQ(GetMenuHandle(612), nullptr);
  // The earlier root goes back before the bar is released, so that later tests do not run with
  // this bar installed. The reference held in saved kept that root alive meanwhile.
  ASSERT_EQ(SetRootMenu(saved), noErr);
  ReleaseMenu(saved);
  ReleaseMenu(bar);

  // A count past the resource's end, a negative one, a missing bar: none.
  std::vector<UInt8> over;
  // Claims four ids but supplies one.
  for (SInt32 v : {4, 610}) platform::test::PutWord(&over, v);
  res.Add('MBAR', 611, over);
  // Reads as a count of -1, since the count is a signed word.
  res.Add('MBAR', 612, {0xFF, 0xFF});
  for (const SInt16 id : {611, 612, 699}) EXPECT_EQ(GetNewMBar(id), nullptr) << id;
}

}  // namespace
