// Set-up and tear-down shared by the engine benchmarks that work on a data
// file: a table added to a freshly created data file, and everything the
// record layer held for it dropped before the file is deleted.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/VirtualMemory.h"

namespace bench {

// Gives the cache pool `bytes` of memory taken as the server takes it (one
// mapped block adopted as the arena). With `warm` every page is touched
// first and the pool's entry tables are made resident, as the server makes
// its cache memory resident when it starts; without it the benchmark pays
// each first touch (and a memory measurement counts only the pages the work
// used). FreeServerCacheMemory gives it back.
inline void UseServerCacheMemory(std::size_t bytes, bool warm) {
  void* block = platform::AllocateVirtualBlock(bytes, false, nullptr);
  Check(block != nullptr, "cache memory");
  if (warm) TouchEveryPage(block, bytes);
  SetCacheMemory(block, bytes, warm);
  Check(SetCachePoolLimits(bytes) == noErr, "cache");
}
inline void FreeServerCacheMemory() {
  const std::size_t bytes = CacheMemorySize();
  void* block = CacheMemoryBase();
  Check(SetCachePoolLimits(0) == noErr, "SetCachePoolLimits");
  SetCacheMemory(nullptr, 0);
  platform::FreeVirtualBlock(block, bytes, false);
}

// Creates the data file `file` with kBenchSegments segments and leaves it
// open. A segment holds at most 2 GB (about eight million records of the
// record benchmark), and the allocator goes on in the next segment when one
// is full. The other segments are files beside it named as the engine names
// added segments ("bench2.Q7S", ...); CloseBenchTable deletes them.
// Q7_BENCH_SEGMENT_MB limits each segment's size, to see the change of
// segment at small sizes.
constexpr int kBenchSegments = 4;
inline void FormatBenchDataFile(const FSRef& file) {
  const char* limit = std::getenv("Q7_BENCH_SEGMENT_MB");
  const SInt32 maximumSize = limit ? SInt32(std::atol(limit) << 20) : 0;
  std::vector<NewSegmentSpec> segments{{file, maximumSize}};
  FSRef folder;
  Check(FSGetParentRef(file, &folder) == noErr, "data file folder");
  std::string base = FSRefGetName(file);
  base = base.substr(0, base.rfind('.'));
  for (int n = 2; n <= kBenchSegments; ++n) {
    FSRef segment;
    Check(FSMakeChildRef(folder, base + std::to_string(n) + ".Q7S", &segment) == noErr,
          "segment path");
    segments.push_back({segment, maximumSize});
  }
  CheckErr(FormatNewDataFile(segments, 0, 1), "format");
}

// Megabytes the open data file's segments hold together.
inline double DataFileMegabytes() {
  double bytes = 0;
  for (const DataSegmentDescriptor& d : DataFile().segments) bytes += double(d.logicalEnd);
  return bytes / 1048576.0;
}

// Makes `structure` table 1 of the open, empty data file: its header entry
// and a zeroed address index block, written before the header points at them.
inline SInt16 MakeTable(std::unique_ptr<TableStructure> structure) {
  SInt32 index = AllocateDataFileSpaceGrow(kAddressIndexBytes);
  std::vector<UInt8> zero(kAddressIndexBytes, 0);
  Check(index > 0 && WriteDataAt(index, zero.data(), kAddressIndexBytes) == noErr, "index block");
  std::vector<UInt8>& block = engine_data::DataFileForTests().tableHeaders;
  SInt32 oldSize = SInt32(block.size());
  block.resize(block.size() + kTableHeaderEntrySize, 0);
  UInt8* entry = block.data() + kTableHeaderHeadSize;
  platform::WriteBE32(entry + kTblAddressIndexBlock, UInt32(index));
  platform::WriteBE32(entry + kTblDeletedChainHead, kEndOfDeletedChain);
  platform::WriteBE16(block.data(), 1);
  SInt32 oldAddress = SInt32(platform::ReadBE32(DataFile().header + kHdrTableHeaders));
  SInt32 address = AllocateDataFileSpaceGrow(SInt32(block.size()));
  Check(address > 0 && FreeDataFileSpace(oldAddress, oldSize) == noErr, "table block");
  SetDataFileHeaderLong(kHdrTableHeaders, address);
  Check(WriteDataFileHeader() == noErr && WriteDataFileTableHeaders() == noErr &&
            FlushDataFileAllocation() == noErr,
        "headers");
  ResetTableDescriptors();
  AllocateRecordLockTables(1);
  structure->SetTableNumber(1);
  return OpenTableStructures().Append(std::move(structure), "Customers");
}

// Makes everything durable, writes it to the data file and closes the
// journal, deleting it (after the checkpoint it holds nothing the data file
// lacks). Nothing when no journal is open.
inline void CheckpointAndCloseJournal() {
  if (!CacheJournalIsOpen()) return;
  CheckErr(WaitForDurableCommit(LastCommittedSequence()), "durable commit");
  CheckErr(FlushCache(), "checkpoint");
  CheckErr(CloseCacheJournal(true), "CloseCacheJournal");
}

// Drops the table's record, the record caches, address tables, locks and
// table structures, closes the journal (deleting it) and the data file's
// segments, deletes the file and gives the cache pool back.
inline void CloseBenchTable(TableState& state, const FSRef& dataFile) {
  ReleaseTableStateRecords(state);
  PurgeTableRecordCache(0);
  ForgetRecordAddressTables(0);
  EmptyRecordLockTables();
  OpenTableStructures().Clear();
  CheckpointAndCloseJournal();
  // The other segments go with it.
  std::vector<FSRef> added;
  for (std::size_t k = 1; k < DataFile().segments.size(); ++k)
    added.push_back(DataFile().segments[k].file);
  Check(CloseDataSegments() == noErr, "CloseDataSegments");
  Check(FSDeleteObject(dataFile) == noErr, "FSDeleteObject");
  for (const FSRef& segment : added)
    Check(FSDeleteObject(segment) == noErr, "FSDeleteObject of a segment");
  Check(SetCachePoolLimits(0) == noErr, "SetCachePoolLimits");
}

}  // namespace bench
