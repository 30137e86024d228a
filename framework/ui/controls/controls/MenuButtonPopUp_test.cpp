// A menu button in a framework window pops up a text menu of an 'XMNU'
// resource, as the server's Responder policy meets it: a checked item, a
// shortcut, an icon, a separator and a submenu, drawn by the framework
// beside the button (the screen taken while the question is up, a golden in
// the test font). The daemon chooses nothing and no command changes; an
// answer naming the submenu's second item changes that item's command and
// sends it to the window's owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/ui/controls/controls/VMenuButton.h"
#include "framework/ui/controls/menus/GridMenusTestFixture.h"
#include "framework/ui/controls/menus/TextMenusTestFixture.h"
#include "framework/ui/controls/menus/VMenuItemSub.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/ScreenSnapshots.h"

namespace menu_button_pop_up_test {

using menus::test::Kind;
using menus::test::MenuEntry;
using menus::test::MenuRecord;

constexpr SInt16 kButtonId = 330, kMenuId = 50, kSubMenuId = 51;
enum : SInt32 {
  kMenuCommand = 800,
  kChecked = 801,
  kSave = 802,
  kPicture = 803,
  kMore = 804,
  kFirstSub = 811,
  kSecondSub = 812,
};

class MenuButtonPopUpTest : public grid_menus::test::GridMenuTest {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    platform::sim::DrawEveryFamilyWithTestFont(true);
    GridMenuTest::SetUp();
    for (SInt32 n : {SInt32(kMenuCommand), SInt32(kChecked), SInt32(kSave), SInt32(kPicture),
                     SInt32(kMore), SInt32(kFirstSub), SInt32(kSecondSub)})
      host_->Add(n, "Command " + std::to_string(n));
    host_->FindCommand(kChecked)->SetLongValue(nullptr, 1, 0);
    host_->AddShortcut(kSave, 'S');

    VResourceFile* file = FileWith(kMenuButtonRecordType, kButtonId,
                                   Record(kMenuCommand, "Edit", kMenuKindText, kMenuId));
    Add(file, Kind("XMNU"), kMenuId,
        MenuRecord("Edit", kMenuCommand,
                   {{"Checked", Kind("TEXT"), kChecked, 1, true},
                    {"Save", Kind("TEXT"), kSave, 2},
                    {"Picture", Kind("TEXT"), kPicture, 3, false, 9016},
                    {"", Kind("LINE")},
                    {std::to_string(kSubMenuId), Kind("HIER"), kMore, 5}}));
    Add(file, Kind("XMNU"), kSubMenuId,
        MenuRecord("More", kMore,
                   {{"First", Kind("TEXT"), kFirstSub, 1},
                    {"Second", Kind("TEXT"), kSecondSub, 2, true}}));
    button_ = new VMenuButton(host_, nullptr, file, kButtonId, 0);
    button_->MoveTo(20, 10, true);
    host_->Invalidate(kInvalNow);
  }
  void TearDown() override {
    GridMenuTest::TearDown();
    platform::sim::DrawEveryFamilyWithTestFont(false);
    platform::sim::ResetFonts();
  }
  static std::vector<UInt8> Record(SInt32 command, const std::string& title, OSType kind,
                                   SInt16 menuId) {
    std::vector<UInt8> bytes = RecordHead(command, 0, 0, 0, 0, title);
    bytes.resize(56, 0);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(UInt8(kind >> shift));
    bytes.push_back(UInt8(UInt16(menuId) >> 8));
    bytes.push_back(UInt8(menuId));
    return bytes;
  }
  // The value of every command but the button's, as a long (-1 without
  // one).
  std::vector<SInt32> Values() {
    std::vector<SInt32> values;
    for (const auto& command : host_->commands)
      if (command->GetNumber() != kMenuCommand)
        values.push_back(command->GetValue() ? command->GetLongValue() : -1);
    return values;
  }
  // The part of the screen from (left, top), at most 256 x 256.
  static platform::RGBImage Crop(const platform::RGBImage& screen, SInt32 left, SInt32 top) {
    platform::RGBImage part;
    part.width = std::min<SInt32>(256, screen.width - left);
    part.height = std::min<SInt32>(256, screen.height - top);
    for (SInt32 v = 0; v < part.height; ++v) {
      const auto row = screen.rgb.begin() + ((top + v) * screen.width + left) * 3;
      part.rgb.insert(part.rgb.end(), row, row + part.width * 3);
    }
    return part;
  }
  VMenuButton* button_ = nullptr;  // the host's child
};

TEST_F(MenuButtonPopUpTest, TheDaemonChoosesNothingOverTheDrawnMenu) {
  const std::vector<SInt32> before = Values();
  {
    platform::test::ScriptedResponder responder;
    responder.ExpectThenCall(platform::QuestionKind::kMenu, "PopUpMenuSelect",
                             [](const platform::Question&) {
                               platform::RGBImage screen;
                               ASSERT_EQ(platform::sim::ScreenImage(&screen), noErr);
                               // The window's corner, the button and the menu below it.
                               platform::draw::test::ExpectImageMatchesGolden(
                                   Crop(screen, kContentH - 10, kContentV - 30),
                                   "menu-button-pop-up", grid_menus::test::kGoldenFolder);
                             });
    EXPECT_TRUE(Press(button_, 2, 2, {}));
  }
  EXPECT_EQ(Values(), before);
  EXPECT_TRUE(host_->sent.empty());
  EXPECT_EQ(button_->GetMenu()->GetMenuRef(), nullptr);
}

TEST_F(MenuButtonPopUpTest, AnAnswerInTheSubmenuChangesItsCommandAndReachesTheOwner) {
  auto* menu = dynamic_cast<VTextMenu*>(button_->GetMenu());
  ASSERT_NE(menu, nullptr);
  auto* more = dynamic_cast<VMenuItemSub*>(menu->GetItemAt(5));
  ASSERT_NE(more, nullptr);
  ASSERT_NE(more->GetSubMenu(), nullptr);
  VMenu* sub = more->GetSubMenu();
  {
    platform::test::ScriptedResponder responder;
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kMenu, "PopUpMenuSelect", [sub](const platform::Question&) {
          EXPECT_NE(sub->GetMenuRef(), nullptr) << "the submenu is built with its parent";
          const MenuID id = sub->GetMenuRef() ? GetMenuID(sub->GetMenuRef()) : 0;
          return platform::Answer{noErr, SInt32(id) << 16 | 2, {}};
        });
    EXPECT_TRUE(Press(button_, 2, 2, {}));
  }
  EXPECT_EQ(host_->FindCommand(kSecondSub)->GetLongValue(), 1);
  EXPECT_EQ(host_->sent, std::vector<SInt32>{kSecondSub});
  EXPECT_EQ(host_->FindCommand(kMenuCommand)->GetLongValue(), 0);
  EXPECT_EQ(sub->GetMenuRef(), nullptr);
}

}  // namespace menu_button_pop_up_test
