// The drawing utilities as the server starts them: start-up copies the
// standard patterns, and the hooks answer from the tool bar, the structure
// and the running process.
#include "app/DrawingServices.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/system/DrawingUtilities.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/InitApplication.h"
#include "shell/ResetForTests.h"

namespace app {
namespace {

TEST(DrawingServicesTest, StartUpCopiesThePatternsAndTheHooksAnswerWithoutADatabase) {
  framework::ResetForTests();
  shell::test::ScratchFolder folder;
  folder.WriteResourceFile("App.rsrc", {});
  ASSERT_GT(platform::OpenResFileAtPath(folder.Path("App.rsrc"), fsRdPerm), 0);
  InstallDrawingServices();
  const Pattern zero{};
  EXPECT_EQ(std::memcmp(GetGrayPattern(), &zero, sizeof zero), 0);
  shell::InitApplication();
  Pattern gray;
  GetQDGlobalsGray(&gray);
  EXPECT_EQ(std::memcmp(GetGrayPattern(), &gray, sizeof gray), 0);
  // No structure is open, no process runs and there is no tool bar.
  EXPECT_FALSE(HasDatabaseLook());
  EXPECT_FALSE(LookUsesFaceBackground());
  ASSERT_NE(DrawingUtilityHooks().toolBarHeight, nullptr);
  EXPECT_EQ(DrawingUtilityHooks().toolBarHeight(), 0);
  RemoveDrawingServices();
  EXPECT_EQ(DrawingUtilityHooks().databaseLookByte, nullptr);
  platform::CloseAllResFiles();
  shell::ResetForTests();
  framework::ResetForTests();
}

}  // namespace
}  // namespace app
