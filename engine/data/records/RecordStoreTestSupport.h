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
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/ProcessGlobals.h"

// Appends a table to the open data file and the structures, as adding a
// table does; answers its number. For fixtures that open a data file of
// their own (RecordStoreTest::AddTable is this call).
inline SInt16 AppendTestTable(std::unique_ptr<TableStructure> structure) {
  SInt32 index = AllocateDataFileSpaceGrow(kAddressIndexBytes);
  EXPECT_GT(index, 0);
  std::vector<UInt8> zero(kAddressIndexBytes, 0);
  EXPECT_EQ(WriteDataAt(index, zero.data(), kAddressIndexBytes), noErr);
  std::vector<UInt8>& block = engine_data::DataFileForTests().tableHeaders;
  SInt32 oldSize = SInt32(block.size());
  SInt16 count = SInt16(platform::ReadBE16(block.data()) + 1);
  block.resize(block.size() + kTableHeaderEntrySize, 0);
  UInt8* entry = block.data() + kTableHeaderHeadSize + (count - 1) * kTableHeaderEntrySize;
  platform::WriteBE32(entry + kTblAddressIndexBlock, UInt32(index));
  platform::WriteBE32(entry + kTblDeletedChainHead, kEndOfDeletedChain);
  platform::WriteBE16(block.data(), UInt16(count));
  // The block moves to space of its new size, as adding a table does.
  SInt32 oldAddress = SInt32(platform::ReadBE32(DataFile().header + kHdrTableHeaders));
  SInt32 address = AllocateDataFileSpaceGrow(SInt32(block.size()));
  EXPECT_GT(address, 0);
  EXPECT_EQ(FreeDataFileSpace(oldAddress, oldSize), noErr);
  platform::WriteBE32(engine_data::DataFileForTests().header + kHdrTableHeaders, UInt32(address));
  EXPECT_EQ(WriteDataFileHeader(), noErr);
  EXPECT_EQ(WriteDataFileTableHeaders(), noErr);
  EXPECT_EQ(FlushDataFileAllocation(), noErr);
  NoteTableAdded(count);
  structure->SetTableNumber(count);
  EXPECT_EQ(OpenTableStructures().Append(std::move(structure), "T"), count);
  return count;
}

class RecordStoreTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    ASSERT_EQ(SetCachePoolLimits(8 << 20), noErr);
    ASSERT_EQ(FormatOne(), noErr);
  }
  void TearDown() override {
    CloseTables();
    OpenTableStructures().Clear();
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    DataFileTest::TearDown();
  }

  // Appends a table to the data file and the structures; answers its number.
  SInt16 AddTable(std::unique_ptr<TableStructure> structure) {
    return AppendTestTable(std::move(structure));
  }

  // Forgets everything held in memory about the tables (as a close does).
  void CloseTables() {
    CloseRecordLayer();
    for (TableState* s : CurrentTableContexts().tables)
      if (s) ReleaseTableStateRecords(*s);
  }

  // Closes and opens the data file again: nothing survives but the file.
  void Reopen() {
    CloseTables();
    ASSERT_EQ(CloseDataSegments(), noErr);
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    OpenRecordLayer();
  }
};
