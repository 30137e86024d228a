// The window-order tests of the language over real windows and the shell's
// window list.
#include "app/RuntimeLookupServices.h"

#include <gtest/gtest.h>

#include "language/core/ResetForTests.h"
#include "language/core/RuntimeLookups.h"
#include "shell/ProcessTable.h"
#include "shell/ui/WindowTestSupport.h"

namespace app {
namespace {

class RuntimeLookupServicesTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    shell::test::WindowFixture::SetUp();
    InstallRuntimeLookupServices();
    shell::SetCurrentProcessNumber(3);
  }
  void TearDown() override {
    shell::SetCurrentProcessNumber(0);
    RemoveRuntimeLookupServices();
    language::ResetForTests();
    shell::test::WindowFixture::TearDown();
  }
};

TEST_F(RuntimeLookupServicesTest, WindowOrderFollowsThePlatformsListAndTheRegisteredOwners) {
  WindowRef back = Window(3);
  WindowRef other = Window(2);
  WindowRef front = Window(3);
  // Front to back: front (3), other (2), back (3).
  EXPECT_TRUE(language::IsFrontProcessWindow(front));
  EXPECT_FALSE(language::IsFrontProcessWindow(other));
  EXPECT_FALSE(language::IsFrontProcessWindow(back));
  SelectWindow(other);
  EXPECT_TRUE(language::IsFrontProcessWindow(other));
  EXPECT_TRUE(language::IsFrontProcessWindow(front));
  // An unregistered window in front belongs to no process.
  shell::UnregisterAppWindow(other);
  SelectWindow(back);
  EXPECT_TRUE(language::IsFrontProcessWindow(back));
  EXPECT_FALSE(language::IsFrontProcessWindow(front));
  // No form windows exist yet: the process's own window in front puts the
  // current form window behind.
  EXPECT_TRUE(language::IsCurrentFormWindowBehind());
}

}  // namespace
}  // namespace app
