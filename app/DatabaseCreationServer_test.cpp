// A database made by CreateDatabase opens in the running server from the
// command line, with the data file the creation made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CreatedDatabaseForTests.h"
#include "app/DatabaseCreationServices.h"
#include "app/ResetForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/FileExtension.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellServices.h"

namespace {

class CreatedDatabaseServerTest : public apptest::CreatedDatabaseFixture {};

// The created database as it is, and renamed with an ending longer than an
// extension, which its data file keeps in front of ".Q7D".
TEST_F(CreatedDatabaseServerTest, ADatabaseMadeByTheCreationOpensAndServes) {
  CreateDatabase(FSRef{dir_ + "/Shop"});
  ASSERT_EQ(LastFileError(), noErr);
  ASSERT_EQ(shell::AppGlobals().databaseOpen, 1);
  ASSERT_EQ(CloseDataSegments(), noErr);
  CloseCreatedDatabase();
  OpenTableStructures().Clear();
  EXPECT_EQ(SetCachePoolLimits(0), noErr);

  struct Case {
    const char* structure;
    const char* data;
  } cases[] = {{"Shop.Q7B", "Shop.Q7D"}, {"Shop.base", "Shop.base.Q7D"}};
  std::string structureNow = "Shop.Q7B", dataNow = "Shop.Q7D";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.structure);
    ASSERT_EQ(rename((dir_ + "/" + structureNow).c_str(), (dir_ + "/" + c.structure).c_str()), 0);
    ASSERT_EQ(rename((dir_ + "/" + dataNow).c_str(), (dir_ + "/" + c.data).c_str()), 0);
    // The structure's resource file goes with it.
    ASSERT_EQ(rename((dir_ + "/" + ReplaceNameExtension(structureNow, "RSR")).c_str(),
                     (dir_ + "/" + ReplaceNameExtension(c.structure, "RSR")).c_str()),
              0);
    structureNow = c.structure;
    dataNow = c.data;
    const std::string structure = dir_ + "/" + c.structure;
    apptest::ServerChild server({structure});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    EXPECT_EQ(server.output().find("has no data file yet"), std::string::npos) << server.output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Exit(), 0) << server.output();

    // The server left the data file with the one table the creation made.
    ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
    ASSERT_EQ(AttachDataFile(FSRef{dir_ + "/" + c.data}, false), noErr);
    EXPECT_EQ(DataTableCount(), 1);
    EXPECT_EQ(CloseDataSegments(), noErr);
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
  }
}

}  // namespace
