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

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VLookHandler.h"
#include "framework/core/VUniString.h"
#include "framework/system/VMacResFile.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/looks/LookDrawing.h"
#include "framework/ui/views/looks/VMacLookHandler.h"
#include "framework/ui/views/looks/VMacThemeLookHandler.h"
#include "framework/ui/views/looks/VWinLookHandler.h"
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

}  // namespace
