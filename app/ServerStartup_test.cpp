// The framework as the server starts it: the hooks RunServer installs before
// InitFramework, over the application's compiled resources opened first
// (as RunServer opens them), with a host that names no resource file of its
// own, as the server's does.
#include "app/ServerStartup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/BuiltResourcesForTests.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VLookHandler.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VMacResFile.h"
#include "framework/ui/controls/bars/BarResources.h"
#include "framework/ui/controls/bars/VDockView.h"
#include "framework/ui/controls/bars/VMenuToolBar.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "framework/ui/controls/controls/VPushButton.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/looks/LookDrawing.h"
#include "framework/ui/views/looks/VMacLookHandler.h"
#include "framework/ui/views/looks/VMacThemeLookHandler.h"
#include "framework/ui/views/looks/VWinLookHandler.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"

namespace {

TEST(ServerStartupTest, FrameworkStartRegistersTheLooksAndTheyFindTheirPictures) {
  framework::ResetForTests();
  FakeHost::Instance().Reset();
  platform::CloseAllResFiles();
  // Where RunServer finds them: the resources folder beside the program's.
  const char* named = std::getenv("Q7_RESOURCE_FILE");
  const std::string resources =
      named ? std::string(named) : app::ApplicationResourceFolder() + "/Q7Server.rsrc";
  const SInt16 appResFile = platform::OpenResFileAtPath(resources, fsRdPerm);
  ASSERT_GT(appResFile, 0) << resources;
  FakeHost::Instance().handlers[kHostSelEnvironment] = [](HostParamBlock* block) {
    block->answer = 0;
  };

  app::InstallFrameworkHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_NE(dynamic_cast<VMacLookHandler*>(GetLookHandler(1)), nullptr);
  EXPECT_NE(dynamic_cast<VWinLookHandler*>(GetLookHandler(3)), nullptr);
  EXPECT_NE(dynamic_cast<VMacThemeLookHandler*>(GetLookHandler(6)), nullptr);
  EXPECT_NE(dynamic_cast<VMacLookHandler*>(GetLookHandler(7)), nullptr);
  for (const char* name :
       {"WinRadioNormal", "CopCheckDisabledMixed", "ArrowBottom", "ArrowTopMac"}) {
    looks::LookPicture picture(name);
    EXPECT_NE(picture.Get(), nullptr) << name;
  }
  TermFramework();
  EXPECT_EQ(GetLookHandler(6), nullptr);
  framework::ResetForTests();
  CloseResFile(appResFile);
}

// A frame without a window that holds one command and hears the messages.
class CommandFrame : public VFrame {
 public:
  CommandFrame() : command_(42, VStr<8>("Item"), false) {}
  VCommand* FindCommand(SInt32 number) override { return number == 42 ? &command_ : nullptr; }
  SInt32 HandleMessage(VFrame*, SInt32 message, intptr_t param) override {
    sent.emplace_back(message, SInt32(param));
    return 1;
  }
  std::vector<std::pair<SInt32, SInt32>> sent;

 private:
  VCommand command_;
};

TEST(ServerStartupTest, FramesPopUpTheTextMenusOfTheirResourcesAsTheServerInstallsThem) {
  framework::ResetForTests();
  FakeHost::Instance().Reset();
  FrameMenuHooks() = FrameMenuHookSet{};
  app::InstallFrameworkHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  const std::string dir = platform::test::MakeTempFolder("q7startup-");
  {
    VMacResFile file(FSRef{dir + "/menus.rsrc"}, 1);
    ASSERT_TRUE(file.IsOpen());
    // An 'XMNU' of command 42 with one item of command 42, tag 5.
    std::vector<UInt8> record(38 + 48, 0);
    record[0] = 4;
    std::copy_n("Menu", 4, record.begin() + 1);
    record[35] = 42;
    record[37] = 1;
    UInt8* entry = record.data() + 38;
    entry[0] = 4;
    std::copy_n("Item", 4, entry + 1);
    entry[39] = 42;
    std::copy_n("TEXT", 4, entry + 40);
    entry[47] = 5;
    ASSERT_EQ(
        file.AddResource(kTextMenuResType, 128, nullptr, record.data(), SInt32(record.size())),
        128);
    CommandFrame frame;
    {
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kMenu, "PopUpMenuSelect", platform::ItemAnswer(1));
      frame.PopUpMenu(&file, 128, 10, 20, false);
    }
    ASSERT_EQ(frame.sent.size(), 1u);
    EXPECT_EQ(frame.sent[0], std::make_pair(SInt32(42), SInt32(5)));
  }
  TermFramework();
  framework::ResetForTests();
  FrameMenuHooks() = FrameMenuHookSet{};
  platform::test::RemoveTempFolder(dir);
}

// The tool bars' menus and the menu tool bar's menu-bar button come from the
// framework's own resources as the server opens them: the first item of a
// docked bar's menu (9001) hides the bar, the second of a floating bar's
// (9000) docks it back, and the menu-bar button is 'XBUT' 9054.
TEST(ServerStartupTest, ToolBarsFindTheirMenusAndButtonInTheFrameworksOwnResources) {
  framework::ResetForTests();
  FakeHost::Instance().Reset();
  FrameMenuHooks() = FrameMenuHookSet{};
  SetFrameworkResourceFilePath(apptest::BuiltResourceFile("Q7Framework.rsrc"));
  app::InstallFrameworkHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  ASSERT_NE(Framework().ownResFile, nullptr);
  const std::string dir = platform::test::MakeTempFolder("q7startup-");
  {
    VMacResFile file(FSRef{dir + "/bars.rsrc"}, 1);
    ASSERT_TRUE(file.IsOpen());
    // 'XBAR' 500: docked at the top, shown, with a grip, no items; 'XMBA'
    // 600: at the top, shown, with the menu-bar button.
    std::vector<UInt8> bar(44, 0);
    bar[0] = kToolBarTop;
    bar[1] = kBarFlagShown | kBarFlagGrip;
    ASSERT_EQ(file.AddResource(kToolBarResType, 500, nullptr, bar.data(), SInt32(bar.size())), 500);
    std::vector<UInt8> menuBar(108, 0);
    menuBar[0] = kToolBarTop;
    menuBar[1] = kBarFlagShown | kBarFlagMenuBarButton;
    ASSERT_EQ(
        file.AddResource(kMenuToolBarResType, 600, nullptr, menuBar.data(), SInt32(menuBar.size())),
        600);
    // The bars of a component's window.
    VWindow root(nullptr, VWindow::kDocument, false, false, false);
    root.MoveTo(40, 60, false);
    root.ResizeTo(300, 200, false);
    root.SetVisible(true);
    auto* dock = new VDockView(&root);
    dock->ResizeTo(300, 200, false);
    auto* toolBar = new VToolBar(dock, nullptr, &file, 500);
    dock->Layout();
    ASSERT_TRUE(toolBar->IsVisible());
    VClic clic;
    clic.Set(3, 3);
    clic.contextual = true;
    {
      platform::test::ScriptedResponder script;
      script.Expect(platform::QuestionKind::kMenu, "PopUpMenuSelect", platform::ItemAnswer(1));
      EXPECT_TRUE(toolBar->ContextualClick(&clic));
    }
    EXPECT_FALSE(toolBar->IsVisible()) << "item 1 of 'XMNU' 9001 is command 31";
    EXPECT_FALSE(toolBar->IsEnabled());

    auto* menuToolBar = new VMenuToolBar(dock, nullptr, &file, 600);
    VPushButton* button = menuToolBar->GetMenuBarButton();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->VFrame::GetTitle(), nullptr);
    char title[32] = {};
    button->VFrame::GetTitle()->ToCString(title, sizeof title, kCharSetMacRoman);
    EXPECT_STREQ(title, "Menus");

    // A floating bar's menu: hide, dock back, a line, the tool bars dialog.
    Handle menu = Framework().ownResFile->GetResource(kTextMenuResType, 9000, nullptr);
    ASSERT_NE(menu, nullptr);
    const auto* bytes = static_cast<const UInt8*>(Framework().ownResFile->LockResource(menu));
    EXPECT_EQ(SInt16(platform::ReadBE16(bytes + 36)), 4);
    EXPECT_EQ(SInt32(platform::ReadBE32(bytes + 38 + 36)), 31);
    EXPECT_EQ(SInt32(platform::ReadBE32(bytes + 38 + 48 + 36)), 32);
    EXPECT_EQ(SInt32(platform::ReadBE32(bytes + 38 + 3 * 48 + 36)), 33);
    Framework().ownResFile->UnlockResource(menu);
    Framework().ownResFile->ReleaseResource(menu);
  }
  TermFramework();
  framework::ResetForTests();
  FrameMenuHooks() = FrameMenuHookSet{};
  platform::test::RemoveTempFolder(dir);
}

}  // namespace
