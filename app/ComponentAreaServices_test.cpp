// The hook through which form dialogs' plug-in areas reach their component
// views is filled as the server starts.
#include "app/ComponentAreaServices.h"

#include <gtest/gtest.h>

#include "app/ServerStartup.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/controls/commands/DialogAreaEvents.h"
#include "framework/ui/views/dialogs/VDialQ7.h"

namespace app {
namespace {

TEST(ComponentAreaServicesTest, StartUpFillsTheDialogAreaHook) {
  CurrentDialogAreaHooks() = DialogAreaHooks{};
  InstallFrameworkHooks();
  EXPECT_EQ(CurrentDialogAreaHooks().handleEventRecord, &HandleDialogAreaEvent);
  RemoveComponentAreaServices();
  EXPECT_EQ(CurrentDialogAreaHooks().handleEventRecord, nullptr);
  framework::ResetForTests();
}

}  // namespace
}  // namespace app
