#include "framework/ui/controls/commands/ControlsStartup.h"

#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/FrameworkMenuDef.h"
#include "framework/ui/controls/VMenu.h"
#include "platform/Gestalt.h"

namespace {

class ControlsStartupTest : public FrameworkTest {
 protected:
  void TearDown() override {
    framework_ui_controls::ResetForTests();
    FrameworkTest::TearDown();
  }
};

// A control that owned the tip, or a group chain left half cloned, does not
// outlive the framework: ending it forgets both, and starting again begins
// with neither.
TEST_F(ControlsStartupTest, TheFrameworksEndForgetsTheTipOwnerAndTheClonedChain) {
  TermFramework();
  InstallFrameworkControlsHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  alignas(void*) unsigned char stand[16] = {};
  Controls().tipOwner = reinterpret_cast<VControl*>(stand);
  Controls().lastClonedGroupButton = reinterpret_cast<VPushButton*>(stand);
  TermFramework();
  EXPECT_EQ(Controls().tipOwner, nullptr);
  EXPECT_EQ(Controls().lastClonedGroupButton, nullptr);

  Controls().tipOwner = reinterpret_cast<VControl*>(stand);
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(Controls().tipOwner, nullptr) << "the start begins afresh";
}

// The menus start and end once with the framework, and the start asks once
// whether the Menu Manager keeps menu item properties: a later change of
// the answer is not seen until the process starts again.
TEST_F(ControlsStartupTest, TheFrameworksStartAndEndRunTheMenusOnce) {
  TermFramework();
  InstallFrameworkControlsHooks();
  framework::ResetFrameworkMenusForTests();
  platform::sim::SetGestalt('menu', 0);
  const SInt32 inits = framework::InitMenusCount();
  const SInt32 terms = framework::TermMenusCount();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(framework::InitMenusCount(), inits + 1);
  EXPECT_EQ(framework::TermMenusCount(), terms);
  platform::sim::SetGestalt('menu', 1);
  EXPECT_FALSE(MenuPropertiesAvailable());
  TermFramework();
  EXPECT_EQ(framework::InitMenusCount(), inits + 1);
  EXPECT_EQ(framework::TermMenusCount(), terms + 1);
  platform::sim::ResetGestalt();
  framework::ResetFrameworkMenusForTests();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
}

}  // namespace
