#include "app/BackupDialogServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/BuiltResourcesForTests.h"
#include "app/ServerShutdown.h"
#include "backup/dialogs/BackupLogReader.h"
#include "backup/dialogs/BackupSettingsPages.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupTestSupport.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/ResetForTests.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/DatabaseProperties.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Responder.h"
#include "platform/ui/Menus.h"
#include "server/clients/ClientServerState.h"

namespace app {
namespace {

// What the log viewer saw while it ran, and what it answers.
struct ViewerRun {
  int runs = 0;
  bool logOpenInside = true;
  bool answer = false;
};
ViewerRun gViewer;
bool FakeViewer() {
  ++gViewer.runs;
  gViewer.logOpenInside = LogFileIsOpen();
  return gViewer.answer;
}

class BackupDialogServicesTest : public BackupHostTest {
 protected:
  void SetUp() override {
    apptest::NameBuiltResourceFiles();
    BackupHostTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(CreateBaseWithLog());
    InstallBackupDialogs();
    gViewer = ViewerRun{};
    ServerQuitRequested = 0;
    ServerQuitMode = -2;
  }
  void TearDown() override {
    RemoveBackupDialogs();
    ServerQuitRequested = 0;
    ServerQuitMode = -2;
    IgnoreError(ShutLogFile(), "the test is over");
    engine_log::ResetForTests();
    BackupHostTest::TearDown();
  }
};

TEST_F(BackupDialogServicesTest, TheServerInstallsThePagesAndTheViewer) {
  EXPECT_EQ(PropertiesBackupPages().setUp, &SetUpBackupPages);
  EXPECT_EQ(PropertiesBackupPages().objectEvent, &BackupPagesObjectEvent);
  EXPECT_NE(PropertiesBackupPages().accept, nullptr);
  EXPECT_EQ(BackupSlots().runLogViewer, &RunBackupLogReader);
  EXPECT_EQ(LogViewerHooks().popUpColumnMenu, &PopUpLogColumnMenu);
  RemoveBackupDialogs();
  EXPECT_EQ(PropertiesBackupPages().setUp, nullptr);
  EXPECT_EQ(BackupSlots().runLogViewer, nullptr);
}

// Item 2: the viewer runs with the log closed (the processes suspended),
// the log is open again afterwards; a rollback asks the run to end.
TEST_F(BackupDialogServicesTest, TheLogViewerRunsWithTheProcessesSuspended) {
  BackupSlots().runLogViewer = FakeViewer;
  struct Case {
    bool rollback;
    UInt8 quitRequested;
  };
  for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
    SCOPED_TRACE(c.rollback);
    gViewer = ViewerRun{};
    gViewer.answer = c.rollback;
    ServerQuitRequested = 0;
    EXPECT_EQ(ServerWindowBackupMenu(2), c.rollback);
    EXPECT_EQ(gViewer.runs, 1);
    EXPECT_FALSE(gViewer.logOpenInside) << "the suspension closes the log";
    EXPECT_TRUE(LogFileIsOpen()) << "the resume opens it again";
    EXPECT_EQ(ServerQuitRequested, c.quitRequested);
    if (c.rollback) {
      EXPECT_EQ(ServerQuitMode, 0);
    }
  }
  // Without a log the plain suspension runs and no log appears.
  ASSERT_EQ(CloseLogFile(), noErr);
  gViewer = ViewerRun{};
  EXPECT_FALSE(ServerWindowBackupMenu(2));
  EXPECT_EQ(gViewer.runs, 1);
  EXPECT_FALSE(LogFileIsOpen());
  // An empty slot runs nothing.
  BackupSlots().runLogViewer = nullptr;
  EXPECT_FALSE(ServerWindowBackupMenu(2));
}

// The column menu: 992 with the three items, the kinds' submenu on item
// 3, the choice handed back, both menus gone afterwards.
TEST_F(BackupDialogServicesTest, TheColumnMenuIsBuiltAskedAndDisposed) {
  platform::sim::MenuChoices() = {(kLogColumnKindMenu << 16) | 4};
  platform::sim::TakeAskedQuestions();
  const std::vector<std::string> items = {"Add", "Remove", "Kind"};
  const std::vector<std::string> kinds = {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"};
  EXPECT_EQ(PopUpLogColumnMenu(items, kinds), (kLogColumnKindMenu << 16) | 4);
  EXPECT_EQ(GetMenuHandle(kLogColumnKindMenu), nullptr);
  EXPECT_EQ(GetMenuHandle(kLogColumnMenu), nullptr);
  // Nobody answers: nothing chosen, and nothing left behind either.
  EXPECT_EQ(PopUpLogColumnMenu(items, kinds), 0);
  EXPECT_EQ(GetMenuHandle(kLogColumnKindMenu), nullptr);
  bool asked = false;
  for (const platform::Question& q : platform::sim::TakeAskedQuestions())
    if (q.source == "PopUpMenuSelect") {
      asked = true;
      EXPECT_EQ(q.texts, items);
    }
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace app
