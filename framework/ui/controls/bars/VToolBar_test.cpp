#include "framework/ui/controls/bars/VToolBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "framework/ui/controls/bars/BarsTestFixture.h"
#include "framework/ui/controls/bars/VMenuToolBar.h"
#include "framework/ui/controls/bars/VSpace.h"
#include "framework/ui/controls/controls/VDragArea.h"
#include "framework/ui/controls/controls/VEditBox.h"
#include "framework/ui/controls/controls/VMenuButton.h"
#include "framework/ui/controls/controls/VPushButton.h"
#include "framework/ui/controls/controls/VTextDropDown.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "platform/Endian.h"
#include "platform/ResponderTestSupport.h"

namespace controls::test {
namespace {

constexpr OSType kButton = kBarItemButton;
constexpr OSType kSpace = kBarItemSpace;

class ToolBarTest : public BarsTest {
 protected:
  // A bar of the items (buttons 1.. of 20 x 20, 2 of 30 x 24) built in a
  // 300 x 200 dock view.
  VToolBar* MakeBar(UInt8 side, UInt8 flags, const BarItems& items, SInt32 left = 0,
                    SInt32 top = 0) {
    file_ = NewFile();
    AddButton(file_, 1, 0, 20, 20);
    AddButton(file_, 2, 0, 30, 24);
    Add(file_, kToolBarResType, 500, BarBytes(side, flags, left, top, "Edit", items));
    dock_ = MakeDock(300, 200);
    return new VToolBar(dock_, nullptr, file_, 500);
  }
  VFrame* Child(VToolBar* bar, SInt32 index) { return bar->GetChild(index); }

  VResourceFile* file_ = nullptr;
  VDockView* dock_ = nullptr;
};

// Docked at the top, a leading spacer goes out of sight and a later one is
// a separator as high as the tallest item; the grip sits along the leading
// edge, across the bar's height at the top and its width at the left.
TEST_F(ToolBarTest, ItemsAndTheGripArePlacedForTheSide) {
  VToolBar* bar =
      MakeBar(kToolBarTop, kBarFlagShown, {{kSpace, 0}, {kButton, 1}, {kSpace, 0}, {kButton, 2}});
  ASSERT_EQ(bar->CountChildren(), 5);
  EXPECT_EQ(Child(bar, 1), static_cast<VFrame*>(bar->GetGrip()));
  EXPECT_FALSE(bar->GetGrip()->GetOwnVisible()) << "no grip flag: the grip is hidden";
  EXPECT_EQ(BoxOf(Child(bar, 2)), (Box{kOutOfSight, kOutOfSight, 8, 8}));
  EXPECT_EQ(BoxOf(Child(bar, 3)), (Box{2, 4, 20, 20})) << "centred on the tallest";
  EXPECT_EQ(BoxOf(Child(bar, 4)), (Box{22, 2, 8, 24}));
  EXPECT_EQ(BoxOf(Child(bar, 5)), (Box{30, 2, 30, 24}));
  EXPECT_EQ(bar->GetHeight(), 28);
  EXPECT_EQ(bar->GetWidth(), 4 + 20 + 8 + 30);

  struct Case {
    UInt8 side;
    Box grip;
  } cases[] = {{kToolBarTop, {2, 2, 8, 24 - 4}}, {kToolBarLeft, {2, 2, 24 - 4, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.side));
    VToolBar* gripped = MakeBar(c.side, kBarFlagShown | kBarFlagGrip, {{kButton, 1}});
    VFrame* grip = static_cast<VFrame*>(gripped->GetGrip());
    EXPECT_TRUE(grip->GetOwnVisible());
    EXPECT_EQ(BoxOf(grip), c.grip);
  }
}

// The sizes the dock view lays out and drags with, and their minimums.
TEST_F(ToolBarTest, SizesCountTheGripSpacersAndItems) {
  VToolBar* bar =
      MakeBar(kToolBarTop, kBarFlagShown | kBarFlagGrip, {{kButton, 1}, {kSpace, 0}, {kButton, 1}});
  EXPECT_EQ(bar->GetHorizontalWidth(), 4 + 10 + 20 + 8 + 20);
  EXPECT_EQ(bar->GetHorizontalHeight(), 24);
  EXPECT_EQ(bar->GetVerticalWidth(), 24);
  EXPECT_EQ(bar->GetVerticalHeight(), 4 + 10 + 20 + 8 + 20);

  VToolBar* empty = MakeBar(kToolBarTop, kBarFlagShown, {});
  EXPECT_EQ(empty->HeightForWidth(100), 24);
  EXPECT_EQ(empty->GetHorizontalHeight(), 16);
  EXPECT_EQ(empty->GetVerticalWidth(), 24);
}

// Twelve 20 x 20 buttons float as three rows of four: of the packings the
// narrowing tries (244, 224, ... 124 wide in two rows, 104 in three, 84 in
// four ...), 104 x 68 has the ratio closest to 1.33.
TEST_F(ToolBarTest, AFloatingBarTakesThePackingClosestToFourByThree) {
  BarItems twelve(12, {kButton, 1});
  VToolBar* bar = MakeBar(kToolBarTop, kBarFlagShown | kBarFlagGrip, twelve);
  SInt32 w = 0, h = 0;
  bar->GetFloatingSize(w, h);
  EXPECT_EQ(w, 104);
  EXPECT_EQ(h, 68);
  EXPECT_TRUE(bar->HasGrip()) << "the grip flag comes back";
  for (auto [cw, ch] : {std::pair{124, 46}, std::pair{84, 90}}) {
    EXPECT_LT(std::fabs(104.0 / 68 - 1.33), std::fabs(double(cw) / ch - 1.33));
  }
}

// A full-length bar at the top takes the parent's width and h = 0 whatever
// a move asks.
TEST_F(ToolBarTest, AFullLengthBarSpansItsSide) {
  VToolBar* bar = MakeBar(kToolBarTop, kBarFlagShown | kBarFlagFullLength, {{kButton, 1}}, 70, 0);
  EXPECT_EQ(bar->GetLeft(), 0);
  EXPECT_EQ(bar->GetWidth(), 300);
  bar->MoveTo(40, 10, false);
  EXPECT_EQ(bar->GetLeft(), 0);
  EXPECT_EQ(bar->GetTop(), 10);
  EXPECT_EQ(bar->GetWidth(), 300);
}

// An 'XGRP' chains the buttons after it into a radio group on its command;
// another kind ends the group.
TEST_F(ToolBarTest, AGroupEntryChainsTheButtonsAfterIt) {
  recorder_->Add(50, "Align");
  VToolBar* bar =
      MakeBar(kToolBarTop, kBarFlagShown,
              {{kBarItemGroup, 50}, {kButton, 1}, {kButton, 1}, {kSpace, 0}, {kButton, 1}});
  auto* a = dynamic_cast<VPushButton*>(Child(bar, 2));
  auto* b = dynamic_cast<VPushButton*>(Child(bar, 3));
  auto* c = dynamic_cast<VPushButton*>(Child(bar, 5));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->GetNextInGroup(), b);
  EXPECT_EQ(b->GetPreviousInGroup(), a);
  EXPECT_EQ(b->GetNextInGroup(), nullptr);
  ASSERT_NE(a->GetGroupCommand(), nullptr);
  EXPECT_EQ(a->GetGroupCommand()->GetNumber(), 50);
  EXPECT_EQ(b->GetGroupCommand(), a->GetGroupCommand());
  EXPECT_FALSE(c->HasGroup());
  EXPECT_TRUE(a->IsRollover()) << "bar buttons roll over";
}

// A kind the bar does not know is asked of the dock view; without an
// answer no item is made and the rest of the bar is built.
class FactoryDock : public VDockView {
 public:
  explicit FactoryDock(VView* parent) : VDockView(parent) {}
  VFrame* NewToolBarItem(VView* bar, VPainter*, VResourceFile*, OSType kind, SInt16 id) override {
    asked.push_back({kind, id});
    return kind == 'ZZZ1' ? new VSpace(bar, false) : nullptr;
  }
  BarItems asked;
};

TEST_F(ToolBarTest, AnUnknownKindAsksTheDockView) {
  VResourceFile* file = NewFile();
  AddButton(file, 1, 0, 20, 20);
  Add(file, kToolBarResType, 7,
      BarBytes(
          kToolBarTop, kBarFlagShown, 0, 0, "",
          {{'ZZZ1', 4}, {'ZZZ2', 5}, {kButton, 1}, {kBarItemEditBox, 1}, {kBarItemDropDown, 1}}));
  auto* dock = new FactoryDock(recorder_);
  auto* bar = new VToolBar(dock, nullptr, file, 7);
  EXPECT_EQ(dock->asked, (BarItems{{'ZZZ1', 4}, {'ZZZ2', 5}})) << "the bar makes entry controls";
  ASSERT_EQ(bar->CountChildren(), 5)
      << "the grip, the dock view's item, the button, the edit box and the drop-down";
  EXPECT_EQ(bar->GetChild(2)->GetFrameType(), kSpaceFrameType);
  EXPECT_NE(dynamic_cast<VEditBox*>(bar->GetChild(4)), nullptr);
  EXPECT_NE(dynamic_cast<VTextDropDown*>(bar->GetChild(5)), nullptr);
}

// Command 31 hides a docked bar (shown and enabled together), lays the
// dock view out and tells the parents the arrangement changed.
TEST_F(ToolBarTest, CommandThirtyOneHidesADockedBar) {
  VToolBar* bar = MakeBar(kToolBarTop, kBarFlagShown, {{kButton, 1}});
  dock_->Layout();
  EXPECT_EQ(main_->GetTop(), 24);
  EXPECT_EQ(bar->HandleMessage(bar, kToolBarMsgHide, 0), 1);
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_FALSE(bar->IsEnabled());
  EXPECT_EQ(main_->GetTop(), 0) << "laid out at once";
  EXPECT_NE(std::find(recorder_->messages.begin(), recorder_->messages.end(),
                      kToolBarMsgArrangementChanged),
            recorder_->messages.end());
  recorder_->messages.clear();
  EXPECT_EQ(bar->HandleMessage(bar, 77, 0), 1) << "other messages climb";
  EXPECT_EQ(recorder_->messages, std::vector<SInt32>{77});
}

// The contextual menu of a docked bar with a grip is 9001 at the click
// (global); a
// docked bar without a grip or a bar not listed shows none; every case is
// handled.
TEST_F(ToolBarTest, AContextualClickPopsUpTheBarMenu) {
  struct Case {
    const char* what;
    UInt8 flags;
    bool listed;
    std::vector<PoppedMenu> menus;
  } cases[] = {
      {"a grip",
       kBarFlagShown | kBarFlagGrip,
       true,
       {{kDockedBarMenuId, kContentH + 12, kContentV + 6}}},
      {"no grip", kBarFlagShown, true, {}},
      {"not listed", kBarFlagShown | kBarFlagGrip, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PoppedMenus().clear();
    VToolBar* bar = MakeBar(kToolBarTop, c.flags, {{kButton, 1}});
    bar->SetListed(c.listed);
    VClic clic;
    clic.Set(12, 6);
    clic.contextual = true;
    clic.released = false;
    EXPECT_TRUE(bar->ContextualClick(&clic));
    EXPECT_EQ(PoppedMenus(), c.menus);
  }
}

// The docked bar's menu as the framework pops it up: its first item hides
// the bar although no owner holds the bar menu's commands.
TEST_F(ToolBarTest, TheFirstItemOfTheDockedBarMenuHidesTheBar) {
  InstallFrameworkMenusHooks();
  VToolBar* bar = MakeBar(kToolBarTop, kBarFlagShown | kBarFlagGrip, {{kButton, 1}});
  std::vector<UInt8> menu(38 + 48, 0);
  menu[35] = kToolBarMsgHide;  // the menu's command, which enables its items
  menu[37] = 1;
  UInt8* entry = menu.data() + 38;
  entry[0] = 4;
  std::memcpy(entry + 1, "Hide", 4);
  entry[39] = kToolBarMsgHide;
  std::memcpy(entry + 40, "TEXT", 4);
  Add(file_, kTextMenuResType, kDockedBarMenuId, menu);
  Framework().ownResFile = file_;
  dock_->Layout();
  VClic clic;
  clic.Set(3, 3);
  clic.contextual = true;
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kMenu, "PopUpMenuSelect", platform::ItemAnswer(1));
    EXPECT_TRUE(bar->ContextualClick(&clic));
  }
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_FALSE(bar->IsEnabled());
}

// The state written back: the shown flag in bit 7 with the other bits
// kept, the docked side and position.
TEST_F(ToolBarTest, SavingWritesTheShownStateSideAndPosition) {
  VToolBar* bar = MakeBar(kToolBarTop, kBarFlagShown | kBarFlagGrip | 0x05, {{kButton, 1}}, 30, 0);
  dock_->Layout();
  dock_->RemoveToolBar(bar, false);
  dock_->InsertToolBar(bar, kToolBarLeft, 0, 60, true);
  bar->SetVisible(false);
  bar->SetEnabled(false);
  bar->SaveState(file_);
  Handle h = file_->GetResource(kToolBarResType, 500, nullptr);
  ASSERT_NE(h, nullptr);
  const auto* bytes = static_cast<const UInt8*>(file_->LockResource(h));
  EXPECT_EQ(bytes[0], kToolBarLeft);
  EXPECT_EQ(bytes[1], kBarFlagGrip | 0x05);
  EXPECT_EQ(SInt32(platform::ReadBE32(bytes + 2)), bar->GetLeft());
  EXPECT_EQ(SInt32(platform::ReadBE32(bytes + 6)), bar->GetTop());
  file_->UnlockResource(h);
  file_->ReleaseResource(h);
}

// Counts beyond the bytes read only the whole entries present.
TEST_F(ToolBarTest, ACountBeyondTheBytesReadsTheWholeEntries) {
  std::vector<UInt8> bytes =
      BarBytes(kToolBarTop, kBarFlagShown, 0, 0, "", {{kButton, 1}, {kButton, 1}});
  bytes[43] = 40;                  // 40 items claimed
  bytes.resize(bytes.size() - 3);  // the second entry cut
  VResourceFile* file = NewFile();
  AddButton(file, 1, 0, 20, 20);
  Add(file, kToolBarResType, 9, bytes);
  VDockView* dock = MakeDock(300, 200);
  auto* bar = new VToolBar(dock, nullptr, file, 9);
  EXPECT_EQ(bar->CountChildren(), 2) << "the grip and the one whole entry";

  Add(file, kToolBarResType, 10, std::vector<UInt8>(43, 0));
  auto* cut = new VToolBar(dock, nullptr, file, 10);
  EXPECT_EQ(cut->CountChildren(), 0) << "a head cut short counts as missing";
  EXPECT_EQ(dock->FindToolBar(10), nullptr);
}

// ---- the menu tool bar ----

class MenuToolBarTest : public ToolBarTest {
 protected:
  VMenuToolBar* MakeMenuBar(UInt8 side, UInt8 flags) {
    file_ = NewFile();
    AddButton(file_, kMenuBarButtonId, 0, 40, 18);
    Framework().ownResFile = file_;
    std::vector<UInt8> menuButton = RecordHead(0, 0, 0, 50, 18, "File");
    menuButton.resize(62, 0);
    std::memcpy(menuButton.data() + 56, "TEXT", 4);
    Add(file_, kMenuButtonRecordType, 1, menuButton);
    Add(file_, kMenuToolBarResType, 600,
        MenuBarBytes(side, flags, 0, 0, {{kBarItemMenuButton, 1}, {kBarItemMenuButton, 1}}));
    dock_ = MakeDock(300, 200);
    return new VMenuToolBar(dock_, nullptr, file_, 600);
  }
};

TEST_F(MenuToolBarTest, TheMenuBarButtonSitsAtTheRightAndMenusSpanAVerticalBar) {
  VMenuToolBar* bar = MakeMenuBar(kToolBarTop, kBarFlagShown | kBarFlagMenuBarButton);
  ASSERT_NE(bar->GetMenuBarButton(), nullptr);
  EXPECT_EQ(bar->GetFrameType(), kMenuToolBarFrameType);
  EXPECT_TRUE(bar->IsFullLength());
  EXPECT_EQ(bar->GetWidth(), 300);
  VFrame* button = bar->GetMenuBarButton();
  EXPECT_EQ(button->GetLeft(), 300 - button->GetWidth() - 4);
  EXPECT_EQ(button->GetTop(), 3);
  EXPECT_EQ(TextOf(bar->GetSecondText()), "second");
  EXPECT_EQ(bar->GetHorizontalHeight(), 18) << "no margin, the menu-bar button skipped";

  dock_->RemoveToolBar(bar, false);
  dock_->InsertToolBar(bar, kToolBarLeft, 0, 0, true);
  EXPECT_FALSE(button->GetOwnVisible()) << "hidden on a vertical bar";
  auto* menu = dynamic_cast<VMenuButton*>(bar->GetChild(2));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetPopUpDirection(), kToolBarLeft);
}

// A floating menu tool bar shows as a menu tool bar copy in its window, one
// column wide, without its menu-bar button; docked back it spans its side.
TEST_F(MenuToolBarTest, AFloatingMenuToolBarIsCopiedAsAMenuToolBar) {
  VMenuToolBar* bar = MakeMenuBar(kToolBarTop, kBarFlagShown | kBarFlagMenuBarButton);
  dock_->RemoveToolBar(bar, false);
  dock_->InsertToolBar(bar, kToolBarFloating, 400, 320, true);
  ASSERT_NE(bar->GetFloatingWindow(), nullptr);
  auto* copy = dynamic_cast<VMenuToolBar*>(bar->GetFloatingWindow()->GetFirstChild());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetParent(), bar->GetFloatingWindow());
  EXPECT_EQ(copy->GetSide(), kToolBarFloating);
  EXPECT_EQ(copy->GetOwnerProcess(), bar->GetOwnerProcess());
  ASSERT_NE(copy->GetMenuBarButton(), nullptr);
  EXPECT_FALSE(copy->GetMenuBarButton()->GetOwnVisible());
  SInt32 w = 0, h = 0;
  copy->GetFloatingSize(w, h);
  EXPECT_EQ(w, copy->GetVerticalWidth());
  EXPECT_EQ(BoxOf(copy), (Box{0, 0, w, h}));
  EXPECT_EQ(TextOf(copy->GetSecondText()), "second");
}

// A plain click on a menu button of a menu tool bar presses it (-100)
// while its menu is up, below the button on a top bar (5 pixels lower from
// system 0x1000 on) and beside it on a vertical bar, and releases it after.
TEST_F(MenuToolBarTest, APressOnAMenuButtonHoldsItPressedWhileItsMenuIsUp) {
  struct Case {
    const char* what;
    UInt8 side;
    SInt32 system;
    bool beside;
    SInt32 lower;
  } cases[] = {{"top, older system", kToolBarTop, 0x0922, false, 0},
               {"top, 0x1000", kToolBarTop, 0x1000, false, 5},
               {"left", kToolBarLeft, 0x1000, true, 0}};
  InstallFrameworkMenusHooks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::sim::SetGestalt('sysv', c.system);
    VMenuToolBar* bar = MakeMenuBar(c.side, kBarFlagShown);
    // The button's command and menu: 'XMNU' 7 of one item.
    recorder_->Add(80, "File");
    std::vector<UInt8> menuButton = RecordHead(80, 0, 0, 50, 18, "File");
    menuButton.resize(62, 0);
    std::memcpy(menuButton.data() + 56, "TEXT", 4);
    menuButton[61] = 7;
    Add(file_, kMenuButtonRecordType, 2, menuButton);
    std::vector<UInt8> menu(38 + 48, 0);
    menu[35] = 80;
    menu[37] = 1;
    menu[38] = 3;
    std::memcpy(menu.data() + 39, "New", 3);
    menu[38 + 39] = 80;
    std::memcpy(menu.data() + 38 + 40, "TEXT", 4);
    Add(file_, kTextMenuResType, 7, menu);
    auto* button = new VMenuButton(bar, nullptr, file_, 2, 0);
    button->SetPopUpDirection(c.side);
    bar->Arrange();
    ASSERT_NE(button->GetCommand(), nullptr);
    ASSERT_NE(button->GetMenu(), nullptr);
    SInt32 during = 0;
    Rect popped{};
    VClic clic;
    clic.Set(button->GetLeft() + 3, button->GetTop() + 3);
    clic.released = false;
    clic.clickCount = 1;
    {
      platform::test::ScriptedResponder script;
      script.ExpectThenCall(platform::QuestionKind::kMenu, "PopUpMenuSelect",
                            [&](const platform::Question&) {
                              during = button->GetCommand()->GetLongValue();
                              platform::sim::PoppedUpMenuWorld(&popped);
                            });
      EXPECT_TRUE(bar->DispatchClick(&clic));
    }
    EXPECT_EQ(during, kPushButtonPressedValue);
    EXPECT_EQ(button->GetCommand()->GetLongValue(), 0);
    SInt32 h = 0, v = 0;
    button->GetScreenOrigin(&h, &v);
    if (c.beside) {
      EXPECT_EQ(popped.left, h + button->GetWidth());
      EXPECT_EQ(popped.top, v);
    } else {
      EXPECT_EQ(popped.left, h);
      EXPECT_EQ(popped.top, v + button->GetHeight() + c.lower);
    }
  }
}

// ---- spacers ----

TEST(SpaceTest, BothKindsAreSpacersAndOnlyTheSeparatorDraws) {
  VSpace separator(nullptr, true), blank(nullptr, false);
  EXPECT_EQ(separator.GetFrameType(), kSpaceFrameType);
  EXPECT_EQ(blank.GetFrameType(), kSpaceFrameType);
  EXPECT_EQ(BoxOf(&separator), (Box{0, 0, 8, 8}));
  EXPECT_TRUE(separator.DrawsSeparator());
  EXPECT_FALSE(blank.DrawsSeparator());
}

TEST(ToolBarMessagesTest, TheRelayedMessages) {
  struct Case {
    SInt32 message;
    bool relayed;
  } cases[] = {{1, true},      {31, true},    {209, false},  {0, false},
               {-1992, true},  {-1990, true}, {-1989, true}, {-994, true},
               {-1991, false}, {-970, false}, {-993, false}, {-2000, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsRelayedToolBarMessage(c.message), c.relayed) << c.message;
  }
}

}  // namespace
}  // namespace controls::test
