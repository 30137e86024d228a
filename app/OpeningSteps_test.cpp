// What an open database gives the layers below it: the base resource file
// of every process switch, table contexts for a process started while it is
// open, its name for the help, and a table added while it is open reaching
// the record layer.
#include "app/OpeningSteps.h"

#include <gtest/gtest.h>

#include "app/CreatedDatabaseForTests.h"
#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/ui/Help.h"

namespace {

class OpeningStepsTest : public apptest::CreatedDatabaseFixture {
 protected:
  void SetUp() override {
    CreatedDatabaseFixture::SetUp();
    CreateDatabase(FSRef{dir_ + "/Shop"});
    ASSERT_EQ(LastFileError(), noErr);
    app::ConnectOpeningSteps();
  }
  void TearDown() override {
    app::DisconnectOpeningSteps();
    StructureTableCreationServices() = TableCreationServices{};
    CloseRecordLayer();
    IgnoreError(CloseDataSegments(), "the test is over");
    CloseCreatedDatabase();
    OpenTableStructures().Clear();
    engine_structure::ResetForTests();
    CreatedDatabaseFixture::TearDown();
  }
};

TEST_F(OpeningStepsTest, TheStructuresResourceFileIsTheBaseOneWhileTheDatabaseIsOpen) {
  const shell::ShellServices& services = shell::CurrentShellServices();
  ASSERT_NE(services.isDatabaseOpen, nullptr);
  ASSERT_NE(services.makeBaseResourceFileCurrent, nullptr);
  SInt16 structureFile = -1;
  {
    AUseRsrcFile use(2);
    structureFile = use.RefNum();
  }
  ASSERT_GT(structureFile, 0);
  ASSERT_NE(structureFile, shell::AppGlobals().applicationResFile);
  for (const UInt8 open : {UInt8(1), UInt8(0), UInt8(1)}) {
    SCOPED_TRACE(int(open));
    shell::AppGlobals().databaseOpen = open;
    EXPECT_EQ(services.isDatabaseOpen(), open != 0);
    UseResFile(0);
    services.makeBaseResourceFileCurrent();
    EXPECT_EQ(CurResFile(), open ? structureFile : shell::AppGlobals().applicationResFile);
  }
}

TEST_F(OpeningStepsTest, TheHelpKnowsTheDatabaseByItsStructuresName) {
  ASSERT_NE(shell::CurrentHelpHooks().databaseName, nullptr);
  EXPECT_EQ(shell::CurrentHelpHooks().databaseName(), "Shop.Q7B");
}

// A table added while the data file is open gets its record count and its
// record lock table at once, without a reopening.
TEST_F(OpeningStepsTest, ATableAddedWhileOpenReachesTheRecordLayer) {
  OpenRecordLayer();
  ASSERT_NE(GetTableDescriptor(1), nullptr);
  ASSERT_EQ(GetTableDescriptor(2), nullptr);
  ASSERT_EQ(AddTableHeader(), noErr);
  NewTableInfo info;
  ASSERT_EQ(CreateTable(nullptr, &info), noErr);
  ASSERT_NE(GetTableDescriptor(2), nullptr);
  EXPECT_EQ(GetTableDescriptor(2)->recordCount, 0);
  EXPECT_EQ(GetRecordLockTableWord(2), -1);
  EXPECT_TRUE(SetRecordLockTableWord(2, 7));
}

// Processes that are not running when a table is added (they wait for
// their client, or for the lock the adder holds) find a state for it in
// their own table contexts too.
TEST_F(OpeningStepsTest, EveryProcessWithTableContextsGetsAStateForTheAddedTable) {
  OpenRecordLayer();
  shell::CurrentShellServices().makeTableContexts = [](shell::taskuser* context, SInt16 first) {
    return MakeTableContexts(context->tableContexts, first);
  };
  struct Waiting {
    bool withContexts;
    shell::taskuser* context = nullptr;
  };
  Waiting waiting[] = {{true}, {false}, {true}};
  for (Waiting& w : waiting) {
    const SInt16 slot = shell::TakeContextSlot();
    ASSERT_GT(slot, 0);
    w.context = shell::GetContextAt(slot);
    ASSERT_NE(w.context, nullptr);
    if (w.withContexts) w.context->tableContexts = MakeTableContexts(nullptr, 0);
  }
  ASSERT_EQ(AddTableHeader(), noErr);
  NewTableInfo info;
  ASSERT_EQ(CreateTable(nullptr, &info), noErr);
  for (const Waiting& w : waiting) {
    SCOPED_TRACE(w.withContexts ? "with table contexts" : "without");
    if (!w.withContexts) {
      EXPECT_EQ(w.context->tableContexts, nullptr) << "made on the process's first use, not here";
      continue;
    }
    const auto* block = static_cast<const TableContextBlock*>(w.context->tableContexts);
    ASSERT_NE(block->tables[1], nullptr);
    EXPECT_EQ(block->tables[1]->table, 2);
    EXPECT_EQ(block->tables[2], nullptr);
  }
  for (Waiting& w : waiting) {
    FreeTableContexts(w.context->tableContexts);
    w.context->tableContexts = nullptr;
  }
  shell::CurrentShellServices().makeTableContexts = nullptr;
  shell::ResetProcessContextTable();
}

}  // namespace
