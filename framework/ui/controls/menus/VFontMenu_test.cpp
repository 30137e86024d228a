// The font menu: its rows and arrow band for the space allowed, the font
// its command holds checked, choices, the command's changes, and the rows
// found and scrolled under the pointer.
#include "framework/ui/controls/menus/VFontMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/menus/TextMenusTestFixture.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Menus.h"

namespace {

using menus::test::TextMenusTest;

class FontMenuTest : public TextMenusTest {
 protected:
  void SetUp() override {
    TextMenusTest::SetUp();
    // Rows of 12: the test font at 11.
    SetFontSizes(11, 9);
    // 27 families beside the three bundled ones: 30 listed.
    for (SInt16 i = 0; i < 27; ++i)
      platform::sim::RegisterFontFamily(SInt16(400 + i), "Face " + std::to_string(10 + i));
    SystemFonts().BuildFontLists();
    ASSERT_EQ(SystemFonts().GetFontNames().size(), 30u);
    command_ = menuHost_->Add(1000, "Font");
  }
  void TearDown() override {
    framework_ui::ResetForTests();
    TextMenusTest::TearDown();
  }
  static std::string Name(size_t row) { return SystemFonts().GetFontNames()[row - 1]; }
  std::string ValueText() const {
    VStr<255> text;
    command_->GetValueText(text);
    return controls::test::TextOf(text);
  }
  VCommand* command_ = nullptr;
};

TEST_F(FontMenuTest, RowsThatDoNotFitLeaveTheLastForTheDownBand) {
  VFontMenu menu(menuHost_, 1000, 1);
  menu.SetLook(1);
  command_->SetStringValue(nullptr, controls::test::Str(Name(4)), 0);
  auto painter = MeasuringPainter(menu);
  menu.Build(painter.get(), true, false);
  EXPECT_EQ(menu.GetCurrentFont(), 4);
  auto drawn = Draw(menu, 200);
  EXPECT_EQ(menu.GetRowHeight(), 12);
  EXPECT_EQ(menu.GetLastVisible(), 15);
  EXPECT_EQ(drawn.height, 192);
  // Rows 1 to 15 with row 4 checked, the down band at 180 (181 in the
  // world, whose frame line is 1 wide).
  platform::draw::test::ExpectPortMatchesGolden(drawn.world, "font-menu-top",
                                                menus::test::kMenusGoldenFolder);
  // Everything fits in 400.
  const auto [width, height] = MeasureMenu(menu, 400);
  EXPECT_EQ(height, 360);
  EXPECT_EQ(menu.GetLastVisible(), 30);
  (void)width;
  menu.DisposeMenu(true);
}

TEST_F(FontMenuTest, TheThemeDrawsTheRowsAndTheBandsWithTheMenuCalls) {
  VFontMenu menu(menuHost_, 1000, 1);
  command_->SetStringValue(nullptr, controls::test::Str(Name(2)), 0);
  auto painter = MeasuringPainter(menu);
  menu.Build(painter.get(), true, false);
  // 60 allowed: four rows and the down band; then row 3 hilited.
  auto drawn = Draw(menu, 60);
  EXPECT_EQ(drawn.height, 60);
  EXPECT_EQ(Find(menu, drawn, 20, 2 * 12 + 5, 0), 3);
  platform::draw::test::ExpectPortMatchesGolden(drawn.world, "font-menu-theme",
                                                menus::test::kMenusGoldenFolder);
  menu.DisposeMenu(true);
}

TEST_F(FontMenuTest, TheCheckedRowFollowsTheCommandsText) {
  struct Case {
    const char* what;
    VValue* value;  // adopted; null: none
    SInt16 current;
    std::string afterBuild;
  } cases[] = {
      {"the fourth name", new VStr<80>(Name(4).c_str()), 4, Name(4)},
      {"no installed font", new VStr<80>("Nowhere"), 0, "Nowhere"},
      {"a number", new VLong(12), 0, ""},
      {"no value", nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    command_->SetValue(nullptr, c.value, true, 0);
    VFontMenu menu(menuHost_, 1000, 0);
    auto painter = MeasuringPainter(menu);
    menu.Build(painter.get(), true, false);
    EXPECT_EQ(menu.GetCurrentFont(), c.current) << c.what;
    ASSERT_NE(command_->GetValue(), nullptr) << c.what;
    EXPECT_EQ(command_->GetValue()->GetValueKind(), kValueKindString) << c.what;
    EXPECT_EQ(ValueText(), c.afterBuild) << c.what;
    menu.DisposeMenu(true);
  }
}

TEST_F(FontMenuTest, ChoosingARowSetsItsNameAndSendsTheCommandWithZero) {
  command_->SetValue(nullptr, new VLong(3), true, 0);
  VFontMenu menu(menuHost_, 1000, 1);
  menu.ItemChosen(2);
  EXPECT_EQ(ValueText(), Name(2));
  EXPECT_EQ(command_->GetValue()->GetValueKind(), kValueKindString);
  ASSERT_EQ(menuHost_->messages.size(), 1u);
  EXPECT_EQ(menuHost_->messages[0], std::make_pair(SInt32(1000), SInt32(0)));
  // A row past the list, or a menu without a command, changes nothing.
  menu.ItemChosen(31);
  VFontMenu bare(menuHost_, 0, 1);
  bare.ItemChosen(3);
  EXPECT_EQ(ValueText(), Name(2));
  EXPECT_EQ(menuHost_->messages.size(), 1u);
}

TEST_F(FontMenuTest, AMenuBarMenuFollowsItsCommandsStateAndValue) {
  VFontMenu menu(menuHost_, 1000, 1);
  auto painter = MeasuringPainter(menu);
  menu.Build(painter.get(), false, false);
  MenuRef ref = menu.GetMenuRef();
  ASSERT_NE(ref, nullptr);
  command_->SetEnabled(false, 1);
  EXPECT_FALSE(IsMenuItemEnabled(ref, 0));
  command_->SetStringValue(nullptr, controls::test::Str(Name(5)), 1);
  EXPECT_EQ(menu.GetCurrentFont(), 5);
  command_->SetEnabled(true, 1);
  EXPECT_TRUE(IsMenuItemEnabled(ref, 0));
  menu.DisposeMenu(true);
  // Disposed, the menu has left the command: changes reach it no more.
  command_->SetStringValue(nullptr, controls::test::Str(Name(6)), 1);
  EXPECT_EQ(menu.GetCurrentFont(), 5);
}

TEST_F(FontMenuTest, TheRowUnderThePointerIsFoundAndTheBandsScroll) {
  VFontMenu menu(menuHost_, 1000, 1);
  menu.SetLook(1);
  auto painter = MeasuringPainter(menu);
  menu.Build(painter.get(), true, false);
  auto drawn = Draw(menu, 200);
  struct Step {
    SInt16 v, current;
    SInt16 found, first, last;
  } steps[] = {
      {1, 0, 1, 1, 15},                             // row 1
      {12 * 6 + 3, 1, 7, 1, 15}, {0, 7, 0, 1, 15},  // the menu's edge is outside
      {185, 7, 0, 2, 16},                           // the band's upper half: one row
      {191, 0, 0, 5, 19},     // its lower half with more than three hidden: three
      {12 + 3, 0, 5, 5, 19},  // below the up band: the first row shown
      {2, 5, 0, 2, 16},       // the up band's outer half: three rows
      {2, 0, 1, 1, 15},       // and one more reaches the top
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Find(menu, drawn, 20, s.v, s.current), s.found) << "at " << s.v;
    EXPECT_EQ(menu.GetFirstVisible(), s.first) << "at " << s.v;
    EXPECT_EQ(menu.GetLastVisible(), s.last) << "at " << s.v;
  }
  menu.DisposeMenu(true);
}

}  // namespace
