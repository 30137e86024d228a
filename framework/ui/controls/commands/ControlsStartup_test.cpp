#include "framework/ui/controls/commands/ControlsStartup.h"

#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"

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

}  // namespace
