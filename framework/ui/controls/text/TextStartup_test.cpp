#include "framework/ui/controls/text/TextStartup.h"

#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/ControlsState.h"
#include "framework/ui/controls/commands/ControlsStartup.h"
#include "framework/ui/controls/text/TextEditFields.h"
#include "platform/Gestalt.h"
#include "platform/draw/TextObjects.h"
#include "platform/ui/TextServices.h"

// The text steps run with the framework's start and end through the
// controls' hooks: the hooks and the text engine exist from the one to the
// other, and not before nor after.
namespace {

class TextStartupTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    TermFramework();
    platform::sim::ResetTextObjects();
    ResetTextServiceAnswersForTests();
  }
  void TearDown() override {
    // The framework's reset ends it and forgets the controls' hooks.
    FrameworkTest::TearDown();
    platform::sim::ResetGestalt();
    ResetTextServiceAnswersForTests();
    platform::sim::ResetTextObjects();
    platform::sim::ResetTextServices();
    framework_ui_controls::ResetForTests();
  }
  struct Made {
    bool zoneHooks, fieldHooks, engine;
    bool operator==(const Made&) const = default;
  };
  // What exists now. Starting the engine again tells whether it runs.
  static Made Now() {
    Made made{GetZonePreUpdateHook() && GetZonePostUpdateHook(),
              GetFieldPreUpdateHook() && GetFieldPostUpdateHook(), false};
    const OSStatus err = TXNInitTextension(nullptr, 0, 0);
    made.engine = err == kTXNAlreadyInitializedErr;
    if (err == noErr) TXNTerminateTextension();
    return made;
  }
};

TEST_F(TextStartupTest, TheHooksAndTheTextEngineLiveFromTheFrameworksStartToItsEnd) {
  InstallFrameworkControlsHooks();
  EXPECT_EQ(Now(), (Made{false, false, false}));
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(Now(), (Made{true, true, true}));
  TermFramework();
  EXPECT_EQ(Now(), (Made{false, false, false}));
  // A second start makes them again.
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(Now(), (Made{true, true, true}));
}

// A system without the text engine starts none, and the hooks are made all
// the same.
TEST_F(TextStartupTest, WithoutTheTextEngineOnlyTheHooksAreMade) {
  platform::sim::SetGestalt('sysv', 0x0860);
  InstallFrameworkControlsHooks();
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(Now(), (Made{true, true, false}));
  TermFramework();
  EXPECT_EQ(Now(), (Made{false, false, false}));
}

}  // namespace
