// The framework as the server starts it: the hooks RunServer installs before
// InitFramework, over the application's compiled resources opened first
// (as RunServer opens them), with a host that names no resource file of its
// own, as the server's does.
#include "app/ServerStartup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VLookHandler.h"
#include "framework/ui/views/looks/LookDrawing.h"
#include "framework/ui/views/looks/VMacLookHandler.h"
#include "framework/ui/views/looks/VMacThemeLookHandler.h"
#include "framework/ui/views/looks/VWinLookHandler.h"
#include "platform/Resources.h"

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

}  // namespace
