// A data file in a temporary folder with tables whose records the tests
// save, load and delete: the file is formatted, each table gets its header
// entry and a zero record address index block, and its structure joins the
// open table structures. Header only: linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/DataFileTestSupport.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/data/records/RecordLayout.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/ProcessGlobals.h"

class RecordStoreTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    ASSERT_EQ(SetCachePoolLimits(cacheBytes_), noErr);
    ASSERT_EQ(FormatOne(), noErr);
  }
  void TearDown() override {
    CloseTables();
    OpenTableStructures().Clear();
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    DataFileTest::TearDown();
  }

  // The cache the data file is opened with; a benchmark sets the size it
  // compares at before SetUp.
  std::size_t cacheBytes_ = 8 << 20;

  // Appends a table to the data file and the structures; answers its number.
  SInt16 AddTable(std::unique_ptr<TableStructure> structure) {
    return AppendTestTable(std::move(structure));
  }

  // Forgets everything held in memory about the tables (as a close does).
  void CloseTables() {
    CloseRecordLayer();
    for (TableState* s : CurrentTableContexts().tables) {
      if (!s) continue;
      ReleaseTableStateRecords(*s);
      // A close ends the process's contexts, and with them any number a new
      // record had drawn; the next test's first save must draw afresh.
      s->sequenceDrawn = s->sequenceUsed = s->sequenceTaken = s->sequencePeek = 0;
      s->sequenceReserved = s->sequenceReset = s->sequenceNoAdvance = 0;
      s->sequenceNumber = 0;
    }
  }

  // Closes and opens the data file again: nothing survives but the file.
  void Reopen() {
    CloseTables();
    ASSERT_EQ(CloseDataSegments(), noErr);
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    OpenRecordLayer();
  }
};
