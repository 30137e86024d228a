// Adding a table to the data file that a test opened itself, as adding a
// table does. Header only: linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"

// Appends a table to the open data file and the structures, as adding a
// table does; answers its number. For fixtures that open a data file of
// their own (RecordStoreTest::AddTable is this call).
inline SInt16 AppendTestTable(std::unique_ptr<TableStructure> structure, const char* name = "T") {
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
  EXPECT_EQ(OpenTableStructures().Append(std::move(structure), name), count);
  return count;
}
