// The list boxes' program-wide default fonts and cell format exist while the
// server's framework runs: the start-up installs their making and ending.
#include <gtest/gtest.h>

#include "app/ServerStartup.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "framework/system/FrameworkGlobals.h"

namespace app {
namespace {

TEST(ListBoxDefaultsTest, TheServersFrameworkMakesAndEndsTheDefaults) {
  framework::ResetForTests();
  EndGridDefaults();
  InstallFrameworkHooks();
  ASSERT_EQ(InitFramework(nullptr, 0), noErr);
  EXPECT_NE(GridDefaults().cellFont, nullptr);
  EXPECT_NE(GridDefaults().headerFont, nullptr);
  EXPECT_NE(GridDefaults().cellFormat, nullptr);
  TermFramework();
  EXPECT_EQ(GridDefaults().cellFont, nullptr);
  EXPECT_EQ(GridDefaults().cellFormat, nullptr);
  framework::ResetForTests();
}

}  // namespace
}  // namespace app
