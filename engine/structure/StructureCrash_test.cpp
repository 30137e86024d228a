// The data file's structure changes at every crash point: a child process
// opens a data file as the server does (journal and all), adds tables,
// adds a segment and adds a table again, and is ended at its n-th write.
// The parent reopens the file (the opening recovers the journal) and checks
// it holds the state after one of those changes, whole, at least the last
// one the child was told was durable, with every structure it names in
// allocated space of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFileTestSupport.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureTestSupport.h"
#include "platform/Endian.h"

using namespace structtest;

namespace {

constexpr SInt16 kSortOrder = 7;

// The states the workload passes through, in order.
struct Shape {
  SInt32 tables;
  SInt32 segments;
};
constexpr Shape kStates[] = {{1, 1}, {3, 1}, {3, 2}, {4, 2}};
constexpr int kStateCount = int(sizeof kStates / sizeof kStates[0]);

using Message = DurableMessage;

class StructureCrashTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    engine_structure::ResetForTests();
    StructureIndexServices() = IndexServices{};
    StructureIndexServices().currentSortOrder = [] { return kSortOrder; };
    ASSERT_EQ(SetCachePoolLimits(1 << 18), noErr);
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    StructureIndexServices() = IndexServices{};
    engine_structure::ResetForTests();
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    DataFileTest::TearDown();
  }

  static void AddTables(SInt32 count) {
    for (SInt32 t = 0; t < count; ++t)
      OpenTableStructures().Append(
          std::make_unique<TableStructure>(TableImage({{"Id", kFieldLongint}}, 1)), "T");
  }

  OSErr Open() {
    bool rebuild = false;
    SInt16 index = 0;
    return OpenDataFile(Ref("Base.Q7D"), false, &rebuild, &index);
  }

  // The files of the last case go: a journal left beside a new file would
  // be replayed into it.
  void RemoveFiles() {
    for (const char* name : {"Base.Q7D", "Base.Q7W", "Base.Q7S"})
      std::remove(Ref(name).posixPath.c_str());
  }

  // The child's whole life: never returns.
  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites, platform::sim::CrashMode mode) {
    AddTables(1);
    if (FormatOne() != noErr || CloseDataSegments() != noErr || Open() != noErr) _exit(4);
    if (!CacheJournalIsOpen()) _exit(5);
    if (MatchDataFileToStructure(false) != noErr) _exit(6);
    SendToParent(fd, Message{kChildDurable, 0});
    platform::sim::ResetFileHooks();
    if (crashAfterWrites > 0)
      platform::sim::EndProcessAfterWrites(crashAfterWrites, mode, UInt32(crashAfterWrites));
    AddTables(2);
    if (MatchDataFileToStructure(false) != noErr) _exit(7);
    SendToParent(fd, Message{kChildDurable, 1});
    if (!AddDataSegment()) _exit(8);
    SendToParent(fd, Message{kChildDurable, 2});
    AddTables(1);
    if (MatchDataFileToStructure(false) != noErr) _exit(9);
    SendToParent(fd, Message{kChildDurable, 3});
    if (CloseDataSegments() != noErr) _exit(10);
    SendToParent(fd, Message{kChildTotalWrites, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  using Outcome = DurableOutcome;

  Outcome RunCase(SInt32 crashAfterWrites,
                  platform::sim::CrashMode mode = platform::sim::CrashMode::kProcessDeath) {
    OpenTableStructures().Clear();
    RemoveFiles();
    const ChildRun<Message> run =
        RunCrashChild<Message>([&](int fd) { RunChild(fd, crashAfterWrites, mode); });
    return CollectDurableOutcome(run, -1);
  }

  // Reopens the file and checks it; answers the state it holds (-1 none).
  int Verify(const Outcome& out) {
    EXPECT_EQ(Open(), noErr);
    if (!DataFile().open) return -1;
    const SInt32 tables = DataTableCount();
    const SInt32 segments = SInt32(DataFile().segments.size());
    int state = -1;
    for (int s = 0; s < kStateCount; ++s)
      if (kStates[s].tables == tables && kStates[s].segments == segments) state = s;
    EXPECT_NE(state, -1) << tables << " tables in " << segments
                         << " segments: a state no change left";
    EXPECT_GE(state, out.lastDurable) << "a change the child was told was durable is missing";
    EXPECT_EQ(SInt16(platform::ReadBE16(DataFile().tableHeaders.data() + 12)), kSortOrder);

    // Each structure lies in space the bitmaps hold as allocated, and no two
    // share a block: freeing each in turn succeeds only then.
    const SInt32 headerBlock = SInt32(platform::ReadBE32(DataFile().header + kHdrTableHeaders));
    EXPECT_EQ(FreeDataFileSpace(headerBlock, kTableHeaderHeadSize + kTableHeaderEntrySize * tables),
              noErr)
        << "the table header block is not allocated";
    for (SInt16 t = 1; t <= tables; ++t) {
      SCOPED_TRACE("table " + std::to_string(t));
      const UInt8* e =
          DataFile().tableHeaders.data() + kTableHeaderHeadSize + kTableHeaderEntrySize * (t - 1);
      EXPECT_EQ(SInt32(platform::ReadBE32(e + kTblDeletedChainHead)), kEndOfDeletedChain);
      const SInt32 block = SInt32(platform::ReadBE32(e + kTblAddressIndexBlock));
      std::vector<UInt8> bytes(kRecordAddressIndexBlockSize, 0xFF);
      EXPECT_EQ(ReadDataAt(block, bytes.data(), SInt32(bytes.size())), noErr);
      EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](UInt8 b) { return b == 0; }))
          << "the address index block is not zeroed";
      EXPECT_EQ(FreeDataFileSpace(block, kRecordAddressIndexBlockSize), noErr)
          << "the address index block is not allocated, or shared";
    }
    const SInt32 segmentTable = SInt32(platform::ReadBE32(DataFile().header + kHdrSegmentTable));
    EXPECT_EQ(FreeDataFileSpace(segmentTable, GetSegmentTableSize()), noErr)
        << "the segment table is not allocated, or shared";
    // What was freed must not be written back: the next case starts anew.
    DiscardDataFileCache();
    for (DataSegmentDescriptor& d : engine_data::DataFileForTests().segments)
      if (d.openFile) {
        IgnoreError(FSCloseFork(d.openFile), "the check's changes are dropped unwritten");
        d.openFile = 0;
      }
    engine_data::DataFileForTests().open = false;
    EXPECT_EQ(CloseDataSegments(), noErr);
    return state;
  }
};

TEST_F(StructureCrashTest, EveryWriteOfTheStructureChangesLeavesOneWholeState) {
  const Outcome full = RunCase(0);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_EQ(full.lastDurable, kStateCount - 1);
  ASSERT_GT(full.totalWrites, 4);
  EXPECT_EQ(Verify(full), kStateCount - 1);

  using platform::sim::CrashMode;
  for (CrashMode mode : {CrashMode::kProcessDeath, CrashMode::kPowerLoss}) {
    const char* name = mode == CrashMode::kPowerLoss ? "power loss" : "process death";
    SCOPED_TRACE(name);
    std::vector<int> seen(kStateCount, 0);
    for (SInt32 n = 1; n <= full.totalWrites; ++n) {
      SCOPED_TRACE("crash after write " + std::to_string(n));
      const int state = Verify(RunCase(n, mode));
      if (state >= 0) ++seen[size_t(state)];
      if (HasFailure()) break;
    }
    std::printf("structure crash matrix: %d crash points (%s)\n", full.totalWrites, name);
    // The matrix reached every state after a change, so every change was
    // crashed inside. (The first write after the start is the journal's
    // record of the first change: state 0 never survives it.) After a power
    // loss an unsynced record may survive as well, so a state can be
    // skipped there.
    const int reached = int(std::count_if(seen.begin(), seen.end(), [](int k) { return k > 0; }));
    EXPECT_GE(reached, mode == CrashMode::kPowerLoss ? 2 : kStateCount - 1);
  }
}

}  // namespace
