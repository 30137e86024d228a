// Test support of the command families that run over the real engine: the
// engine's tables (a real data file) started before a language process and
// stopped after it, with the application's resources open. Header only:
// linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TableState.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/structure/TableStructureList.h"
#include "language/commands/LanguageCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Resources.h"

namespace language::commands::test {

// The engine's tables, started and stopped by the fixture below.
class CommandEngineTables : public SelectionTest {
 public:
  void TestBody() override {}
  void Start() { SetUp(); }
  void Stop() { TearDown(); }
  void SetCacheBytes(std::size_t bytes) { cacheBytes_ = bytes; }
  using RecordStoreTest::AddTable;
  using SelectionTest::Selected;
};

class EngineCommandFixture : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    engine_.Start();
    ProcessLanguageFixture::SetUp();
    // The application's strings (the boolean words among them).
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
  }
  // What every fixture does last, after putting back what it changed.
  void StopEngineAndLanguage() {
    commands::ResetForTests();
    platform::CloseAllResFiles();
    engine_records::ResetForTests();
    ForgetIndexes();
    engine_.Stop();
    ProcessLanguageFixture::TearDown();
  }

  // The longint field `field` of `table`'s current record, -1 when no
  // record is loaded.
  SInt32 CurrentLongint(SInt16 table, SInt16 field) {
    const TableState* state = GetTableState(table);
    if (state == nullptr || !state->loaded) return -1;
    FieldValue v;
    EXPECT_EQ(
        GetRecordFieldValue(*OpenTableStructures().Structure(table), *state->record, field, &v),
        noErr);
    return v.longValue;
  }

  CommandEngineTables engine_;
};

}  // namespace language::commands::test
