// The server's session run in this process on virtual time: the quit
// command with its notice period, and a restart that runs the session again.
#include "app/ServerSession.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/DatabaseFiles.h"
#include "app/DatabaseOpening.h"
#include "app/NewStructureForTests.h"
#include "app/ResetForTests.h"
#include "app/ServerShutdown.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessEvents.h"
#include "shell/Scheduler.h"
#include "shell/ShellTestSupport.h"
#include "shell/ui/ResetUiForTests.h"

namespace app {
namespace {

class ServerSessionTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    dir_ = platform::test::MakeTempFolder("q7session.");
    ASSERT_FALSE(dir_.empty());
    InitPseudoResources();
    ASSERT_TRUE(apptest::MakeNewStructure(platform::ColonPathFromPosix(dir_) + ":Base.Q7B"));
    options_.structurePath = dir_ + "/Base.Q7B";
    // Its data file: a structure alone is not opened.
    std::string error;
    ASSERT_EQ(LoadByteSwapTemplates(
                  FSRef{std::string(getenv("Q7_SOURCE_DIR")) + "/resources/ByteSwap.txt"}, &error),
              noErr)
        << error;
    ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
    ASSERT_EQ(FormatNewDataFile({{FSRef{dir_ + "/Base.Q7D"}, 0}}, 2, 1), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
    shell::ResetApplicationGlobals();
    // As start-up connects it: the quit closes what the listener opened.
    shell::SetQuitStep(shell::QuitStep::kCloseStructureFiles, [](bool) { CloseDatabaseFiles(); });
    // As start-up connects it: the listener holds the Designer's token.
    ConnectDatabaseOpening();
  }
  void TearDown() override {
    StructurePairingServices() = PairingServices{};
    app::ResetForTests();
    shell::ResetUiForTests();
    SchedulerFixture::TearDown();
    InitPseudoResources();
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  std::string dir_;
  ServerOptions options_;
};

TEST_F(ServerSessionTest, SigintQuitsAtOnceWithoutClientsAndAfterAMinuteWithThem) {
  for (const SInt32 groups : {1, 2}) {
    SCOPED_TRACE(groups);
    static UInt32 quitAt;
    static SInt32 clientGroups;
    quitAt = 0;
    clientGroups = groups;
    CurrentServerShutdownHooks().countClientGroups = [] { return clientGroups; };
    CurrentServerSessionHooks().databaseOpened = [] {
      quitAt = TickCount();
      shell::PostCommandEvent(0, 'QUIT', 1);  // what SIGINT and SIGTERM post
    };
    EXPECT_EQ(RunServerSession(options_), 0);
    const UInt32 took = TickCount() - quitAt;
    if (groups == 1) {
      EXPECT_LT(took, 120u) << "no client: the server stops at once";
    } else {
      EXPECT_GT(took, 3600u) << "clients get their minute";
      EXPECT_LT(took, 3600u + 120u);
    }
    EXPECT_EQ(shell::AppGlobals().finalQuit, 1);
    EXPECT_EQ(shell::AppGlobals().databaseOpen, 0);
    shell::ResetApplicationGlobals();
  }
}

TEST_F(ServerSessionTest, ARestartRunsTheSessionAgainWithItsProcessesFreeToRun) {
  static std::vector<UInt8> quittingAtOpen;
  quittingAtOpen.clear();
  CurrentServerSessionHooks().databaseOpened = [] {
    quittingAtOpen.push_back(shell::Scheduler().quittingMark);
    // The first run asks for another; the second ends the program.
    if (quittingAtOpen.size() == 1) shell::AppGlobals().restart = 1;
    shell::PostCommandEvent(0, 'QUIT', 0);
  };
  EXPECT_EQ(RunServerSession(options_), 0);
  EXPECT_EQ(quittingAtOpen, (std::vector<UInt8>{0, 0}));
  EXPECT_EQ(shell::AppGlobals().restart, 0);
  EXPECT_EQ(shell::AppGlobals().finalQuit, 1);
}

}  // namespace
}  // namespace app
