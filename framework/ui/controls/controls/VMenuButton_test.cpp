// Menu buttons: the size worked out from the title, the record (missing,
// short, an unknown menu kind), the direction a bar gives, the state drawn
// and the bar's rectangle inside a menu tool bar, the value other clients
// see while the menu is open, the pop-up point, copies sharing the menu
// (and a copy that outlives its source sending nothing).
#include "framework/ui/controls/controls/VMenuButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/controls/menus/GridMenusTestFixture.h"
#include "framework/ui/controls/menus/TextMenusTestFixture.h"
#include "framework/ui/controls/menus/VColorMenu.h"
#include "framework/ui/controls/menus/VFontMenu.h"
#include "framework/ui/controls/menus/VPatternMenu.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "platform/Endian.h"
#include "platform/ResponderTestSupport.h"

namespace menu_button_test {

using controls::test::Str;

constexpr SInt32 kButtonCommand = 530;
constexpr SInt16 kRecordId = 310;

// A view of a given frame type, as a menu tool bar is.
class TypedView : public VView {
 public:
  TypedView(VView* parent, OSType type) : VView(parent), type_(type) {}
  OSType GetFrameType() const override { return type_; }

 private:
  OSType type_;
};

// Records the menu button boxes with the record the look is given.
class ExtraRecordingLook : public VLookHandler {
 public:
  explicit ExtraRecordingLook(std::vector<std::vector<SInt32>>* log) : log_(log) {}
  bool DrawBox(VPainter*, SInt32 type, SInt32 state, SInt32, SInt32, SInt32 width, SInt32 height,
               const VString*, const SInt32* extra) override {
    if (type != kBoxMenuButton) return false;
    std::vector<SInt32> entry = {state, width, height};
    if (extra) entry.insert(entry.end(), extra + 1, extra + 5);
    log_->push_back(entry);
    return true;
  }

 private:
  std::vector<std::vector<SInt32>>* log_;
};

// Counts its resizes.
class ProbeButton : public VMenuButton {
 public:
  using VMenuButton::VMenuButton;
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override {
    ++resizes;
    VMenuButton::ResizeTo(width, height, redraw);
  }
  int resizes = 0;
};

// The values a client of the command sees as it is told.
class RecordingClient : public VCommandClient {
 public:
  explicit RecordingClient(VCommand* command) : command_(command) { command_->AddClient(this); }
  ~RecordingClient() override {
    if (command_) command_->RemoveClient(this);
  }
  void SetChanged(SInt32) override { seen.push_back(command_->GetLongValue()); }
  void SetCommandEnabled(bool, SInt32) override {}
  void CommandGone(VCommand*) override { command_ = nullptr; }
  std::vector<SInt32> seen;

 private:
  VCommand* command_;
};

class MenuButtonTest : public grid_menus::test::GridMenuTest {
 protected:
  void SetUp() override {
    GridMenuTest::SetUp();
    command_ = host_->Add(kButtonCommand, "Colours");
  }
  // An 'XMBU' record of the menu kind, cut to `size` bytes.
  static std::vector<UInt8> Record(SInt32 command, const std::string& title, OSType kind,
                                   SInt16 menuId = 0, size_t size = kMenuButtonRecordSize) {
    std::vector<UInt8> bytes = RecordHead(command, 7, 8, 90, 30, title);
    bytes.resize(56, 0);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(UInt8(kind >> shift));
    bytes.push_back(UInt8(UInt16(menuId) >> 8));
    bytes.push_back(UInt8(menuId));
    bytes.resize(size);
    return bytes;
  }
  VResourceFile* File(const std::vector<UInt8>& record) {
    return FileWith(kMenuButtonRecordType, kRecordId, record);
  }
  // A title of exactly that many pixels in the font menu buttons measure
  // it in; *space the width of a space there.
  std::string TitleOfWidth(SInt32 width, float* space) {
    VPainter painter(MakeWorld(8, 8), true);
    painter.SetSystemFont(1);
    *space = painter.GetStringWidth(Str(" "));
    const auto advance = [&](char c) { return SInt32(painter.GetStringWidth(Str({c}))); };
    std::string title;
    SInt32 left = width;
    while (left > 0) {
      bool added = false;
      for (char c : {'m', 'b', 'a', 'i', 'l'}) {
        if (advance(c) == left || left - advance(c) >= advance('l')) {
          title += c;
          left -= advance(c);
          added = true;
          break;
        }
      }
      if (!added) break;
    }
    EXPECT_EQ(SInt32(painter.GetStringWidth(Str(title))), width);
    return title;
  }
  // Expects one pop-up question; `look` runs while it is up.
  void ExpectPopUp(std::function<void(const Rect&)> look, SInt32 answer = 0) {
    platform::sim::ExpectQuestionCall(platform::QuestionKind::kMenu, "PopUpMenuSelect",
                                      [look, answer](const platform::Question&) {
                                        Rect bounds{};
                                        platform::sim::PoppedUpMenuWorld(&bounds);
                                        look(bounds);
                                        return platform::Answer{noErr, answer, {}};
                                      });
  }
  VCommand* command_ = nullptr;
};

// The title's width and four spaces, 18 high, at (0, 0) whatever the
// record says; the menu of the kind, small, on the record's command.
TEST_F(MenuButtonTest, TheButtonIsTheTitlesWidthAndFourSpacesByTheMenuBarHeight) {
  float space = 0;
  const std::string title = TitleOfWidth(60, &space);
  ProbeButton button(host_, nullptr, File(Record(kButtonCommand, title, kMenuKindColor)), kRecordId,
                     0);
  EXPECT_EQ(button.GetMinWidth(), SInt32(4 * space) + 60);
  EXPECT_EQ(button.GetLeft(), 0);
  EXPECT_EQ(button.GetTop(), 0);
  EXPECT_EQ(button.GetWidth(), button.GetMinWidth());
  EXPECT_EQ(button.GetHeight(), 18);
  EXPECT_EQ(button.GetCommand(), command_);
  auto* menu = dynamic_cast<VColorMenu*>(button.GetMenu());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->IsSmall());
  EXPECT_EQ(menu->GetCommand(), command_);
  EXPECT_EQ(menu->GetOwnerFrame(), &button);
  EXPECT_EQ(button.GetFrameType(), kMenuButtonFrameType);
}

// Each kind makes its menu, small and on the record's command: a text menu
// of the record's 'XMNU' id, the font menus of either kind.
TEST_F(MenuButtonTest, EachKindMakesItsMenu) {
  struct Case {
    OSType kind;
    std::function<bool(VMenu*)> is;
  };
  const Case cases[] = {
      {kMenuKindText,
       [](VMenu* m) {
         auto* text = dynamic_cast<VTextMenu*>(m);
         return text && text->GetItemCount() == 2;
       }},
      {kMenuKindFont,
       [](VMenu* m) {
         auto* font = dynamic_cast<VFontMenu*>(m);
         return font && font->GetFontKind() == 1;
       }},
      {kMenuKindFontTitle,
       [](VMenu* m) {
         auto* font = dynamic_cast<VFontMenu*>(m);
         return font && font->GetFontKind() == 0;
       }},
      {kMenuKindColor, [](VMenu* m) { return dynamic_cast<VColorMenu*>(m) != nullptr; }},
      {kMenuKindPattern, [](VMenu* m) { return dynamic_cast<VPatternMenu*>(m) != nullptr; }},
  };
  for (const Case& c : cases) {
    VResourceFile* file = File(Record(kButtonCommand, "Edit", c.kind, 40));
    Add(file, menus::test::Kind("XMNU"), 40,
        menus::test::MenuRecord("Edit", kButtonCommand,
                                {{"Cut", menus::test::Kind("TEXT"), kButtonCommand, 1},
                                 {"Copy", menus::test::Kind("TEXT"), kButtonCommand, 2}}));
    VMenuButton button(host_, nullptr, file, kRecordId, 0);
    EXPECT_TRUE(c.is(button.GetMenu())) << std::hex << c.kind;
    ASSERT_NE(button.GetMenu(), nullptr);
    EXPECT_TRUE(button.GetMenu()->IsSmall());
    EXPECT_EQ(button.GetMenu()->GetCommand(), command_);
  }
}

// Records that make no menu, or no button.
TEST_F(MenuButtonTest, AnUnknownKindMakesNoMenuAndAShortRecordNoButton) {
  struct Case {
    const char* name;
    std::vector<UInt8> record;
    bool bound, menu;
  };
  const Case cases[] = {
      {"pattern", Record(kButtonCommand, "P", kMenuKindPattern), true, true},
      {"unknown kind", Record(kButtonCommand, "X", 'ZZZZ'), true, false},
      {"short", Record(kButtonCommand, "S", kMenuKindColor, 0, kMenuButtonRecordSize - 1), false,
       false},
  };
  for (const Case& c : cases) {
    VMenuButton button(host_, nullptr, File(c.record), kRecordId, 0);
    EXPECT_EQ(button.GetCommand() != nullptr, c.bound) << c.name;
    EXPECT_EQ(button.GetMenu() != nullptr, c.menu) << c.name;
  }
  // The unknown kind sets and resets the value and shows nothing.
  VMenuButton inert(host_, nullptr, File(Record(kButtonCommand, "X", 'ZZZZ')), kRecordId, 0);
  RecordingClient client(command_);
  {
    platform::test::ScriptedResponder responder;  // no question
    EXPECT_TRUE(Press(&inert, 2, 2, {}));
  }
  EXPECT_EQ(client.seen, (std::vector<SInt32>{kMenuButtonOpenValue, 0}));
}

// A bar's direction: to the right spans the parent less 8, below goes back
// to the title's width; the same direction again resizes nothing.
TEST_F(MenuButtonTest, TheDirectionSizesTheButtonInItsBar) {
  auto* bar = new TypedView(host_, kMenuToolBarFrameType);
  bar->ResizeTo(200, 40, false);
  ProbeButton button(bar, nullptr, File(Record(kButtonCommand, "Edit", kMenuKindColor)), kRecordId,
                     0);
  const SInt32 minWidth = button.GetMinWidth();
  struct Step {
    UInt8 direction;
    SInt32 width;
    int resizes;
  };
  const Step steps[] = {{1, 192, 1}, {2, minWidth, 1}, {2, minWidth, 0},
                        {3, 192, 1}, {0, 192, 0},      {255, minWidth, 1}};
  for (const Step& s : steps) {
    button.resizes = 0;
    button.SetPopUpDirection(s.direction);
    EXPECT_EQ(button.GetWidth(), s.width) << int(s.direction);
    EXPECT_EQ(button.GetHeight(), 18);
    EXPECT_EQ(button.resizes, s.resizes) << int(s.direction);
  }
  // A bar narrower than the title never makes the button narrower.
  bar->ResizeTo(20, 40, false);
  button.SetPopUpDirection(1);
  EXPECT_EQ(button.GetWidth(), minWidth);
}

// The state drawn: the value, or -96 for a disabled or missing command;
// inside a menu tool bar the bar's rectangle reaches the look: its left
// and top less the button's, and its size.
TEST_F(MenuButtonTest, TheStateAndTheBarsRectangleReachTheLook) {
  std::vector<std::vector<SInt32>> log;
  for (int i = kFirstLook; i < kLookHandlerCount; ++i)
    SetLookHandler(i, new ExtraRecordingLook(&log));
  auto* bar = new TypedView(host_, kMenuToolBarFrameType);
  bar->MoveTo(10, 20, false);
  bar->ResizeTo(200, 22, false);
  VMenuButton inBar(bar, nullptr, File(Record(kButtonCommand, "Edit", kMenuKindColor)), kRecordId,
                    0);
  inBar.MoveTo(30, 2, false);
  VMenuButton plain(host_, nullptr, File(Record(kButtonCommand, "Edit", kMenuKindColor)), kRecordId,
                    0);
  VPainter painter(MakeWorld(100, 40), true);
  command_->SetLongValue(nullptr, 0, 0);
  inBar.Draw(&painter);
  plain.Draw(&painter);
  command_->SetEnabled(false, 0);
  plain.Draw(&painter);
  const SInt32 w = plain.GetWidth();
  EXPECT_EQ(log,
            (std::vector<std::vector<SInt32>>{
                {0, w, 18, 10 - 30, 20 - 2, 200, 22}, {0, w, 18}, {kBoxStateDisabled, w, 18}}));
}

// While the menu is open the command holds -100, which the other clients
// are told, and 0 after; a disabled command still pops the menu up, below
// the button or, opening to the right, beside it.
TEST_F(MenuButtonTest, TheValueIsMinus100WhileTheMenuIsOpen) {
  VMenuButton button(host_, nullptr, File(Record(kButtonCommand, "Edit", kMenuKindPattern)),
                     kRecordId, 0);
  button.MoveTo(20, 30, false);
  command_->SetLongValue(nullptr, 0, 0);
  command_->SetEnabled(false, 0);
  RecordingClient client(command_);
  const Point below = GlobalAt(&button, 0, button.GetHeight());
  {
    platform::test::ScriptedResponder responder;
    ExpectPopUp([&](const Rect& bounds) {
      EXPECT_EQ(command_->GetLongValue(), kMenuButtonOpenValue);
      EXPECT_EQ(bounds.left, below.h);
      EXPECT_EQ(bounds.top, below.v);
    });
    EXPECT_TRUE(Press(&button, 2, 2, {}));
    button.SetPopUpDirection(1);
    const Point right = GlobalAt(&button, button.GetWidth(), 0);
    ExpectPopUp([&](const Rect& bounds) {
      EXPECT_EQ(bounds.left, right.h);
      EXPECT_EQ(bounds.top, right.v);
    });
    EXPECT_TRUE(Press(&button, 2, 2, {}));
  }
  EXPECT_EQ(command_->GetLongValue(), 0);
  EXPECT_EQ(client.seen, (std::vector<SInt32>{kMenuButtonOpenValue, 0, kMenuButtonOpenValue, 0}));
}

// A copy pops up its source's menu and leaves it alone when it goes; once
// the source has gone, the menu has no owner frame and a choice made
// through the copy sends nothing.
TEST_F(MenuButtonTest, ACopySharesTheMenuAndAChoiceAfterItsSourceWentSendsNothing) {
  auto* source = new VMenuButton(
      host_, nullptr, File(Record(kButtonCommand, "Edit", kMenuKindPattern)), kRecordId, 0);
  VMenu* menu = source->GetMenu();
  std::unique_ptr<VFrame> first(source->Clone(host_, 0));
  std::unique_ptr<VFrame> second(source->Clone(host_, 0));
  auto* copy = dynamic_cast<VMenuButton*>(second.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMenu(), menu);
  EXPECT_FALSE(copy->OwnsMenu());
  EXPECT_EQ(copy->GetMinWidth(), source->GetMinWidth());
  EXPECT_EQ(copy->GetCommand(), command_);
  first.reset();
  EXPECT_EQ(source->GetMenu(), menu);
  EXPECT_EQ(menu->GetRefCount(), 2);

  // The pattern menu's middle column: cell 4 (small, 105 wide).
  const auto choose = [&](SInt16 cell) {
    platform::test::ScriptedResponder responder;
    ExpectPopUp([](const Rect&) {}, SInt32(NextMenuId()) << 16 | cell);
    EXPECT_TRUE(Press(copy, 2, 2, {}));
  };
  choose(4);
  EXPECT_EQ(host_->sent, std::vector<SInt32>{kButtonCommand});
  delete source;
  EXPECT_EQ(menu->GetOwnerFrame(), nullptr);
  EXPECT_EQ(menu->GetRefCount(), 1);
  choose(10);
  EXPECT_EQ(host_->sent, std::vector<SInt32>{kButtonCommand});
}

// The look goes to the menu.
TEST_F(MenuButtonTest, TheLookReachesTheMenu) {
  VMenuButton button(host_, nullptr, File(Record(kButtonCommand, "Edit", kMenuKindColor)),
                     kRecordId, 0);
  button.SetLookIndex(3);
  EXPECT_EQ(button.GetMenu()->GetLook(), 3);
}

}  // namespace menu_button_test
