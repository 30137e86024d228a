// The index header table growing, at every crash point: a child process
// adds index headers to a data file with its journal (each one moves the
// table to new space) and is ended at its n-th write. The parent recovers
// the file and checks it holds the headers of some number of additions, at
// least the last one the child was told was durable, in a table the
// allocation bitmaps hold as allocated and share with nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/data/DataAllocation.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/structure/FieldDescriptor.h"
#include "platform/Endian.h"

namespace {

constexpr int kAdditions = 3;
// Head of the table header block: the index table's address and count.
constexpr SInt32 kThIndexTableAddress = 2;
constexpr SInt32 kThIndexCount = 6;

using Message = DurableMessage;

class IndexTableCrashTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    ForgetIndexes();
  }
  void TearDown() override {
    engine_btree::ResetForTests();
    RecordStoreTest::TearDown();
  }

  // The child's whole life: never returns.
  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites, platform::sim::CrashMode mode) {
    if (AttachDataFile(Ref("Base.Q7D"), false) != noErr) _exit(4);
    AddTable(std::make_unique<TableStructure>(std::vector<UInt8>(kNewTableStructureSize, 0)));
    if (CloseDataSegments() != noErr || AttachDataFile(Ref("Base.Q7D"), false) != noErr ||
        OpenCacheJournal(Ref("Base.Q7D")) != noErr)
      _exit(4);
    platform::sim::ResetFileHooks();
    if (crashAfterWrites > 0)
      platform::sim::EndProcessAfterWrites(crashAfterWrites, mode, UInt32(crashAfterWrites));
    for (int k = 1; k <= kAdditions; ++k) {
      SInt32 index = 0;
      if (AddIndexHeader(1, {SInt16(k)}, kFieldLongint, false, &index) != noErr || index != k)
        _exit(5);
      if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(6);
      SendToParent(fd, Message{kChildDurable, k});
    }
    if (CloseDataSegments() != noErr) _exit(7);
    SendToParent(fd, Message{kChildTotalWrites, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  using Outcome = DurableOutcome;

  Outcome RunCase(SInt32 crashAfterWrites,
                  platform::sim::CrashMode mode = platform::sim::CrashMode::kProcessDeath) {
    IgnoreError(CloseDataSegments(), "each case starts from a new file");
    std::remove(Ref("Base.Q7W").posixPath.c_str());
    EXPECT_EQ(FormatOne(), noErr);
    EXPECT_EQ(CloseDataSegments(), noErr);
    OpenTableStructures().Clear();
    const ChildRun<Message> run =
        RunCrashChild<Message>([&](int fd) { RunChild(fd, crashAfterWrites, mode); });
    return CollectDurableOutcome(run);
  }

  // Recovers and checks the file; answers how many headers it holds.
  int Verify(const Outcome& out) {
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return -1;
    const UInt8* head = DataFile().tableHeaders.data();
    const SInt32 address = SInt32(platform::ReadBE32(head + kThIndexTableAddress));
    const int count = SInt16(platform::ReadBE16(head + kThIndexCount));
    EXPECT_GE(count, out.lastDurable) << "an index the child was told was durable is missing";
    EXPECT_LE(count, kAdditions);
    EXPECT_EQ(IndexCount(), count);
    for (int k = 1; k <= count && k <= IndexCount(); ++k) {
      IndexDescriptor d(k);
      EXPECT_EQ(d.Kind(), kFieldLongint) << "header " << k;
      EXPECT_EQ(d.Path(), std::vector<SInt16>{SInt16(k)}) << "header " << k;
    }
    if (count > 0) {
      EXPECT_EQ(FreeDataFileSpace(address, count * kIndexHeaderSize), noErr)
          << "the index table is not allocated";
    }
    const SInt32 tables = SInt32(platform::ReadBE32(DataFile().header + kHdrTableHeaders));
    EXPECT_EQ(FreeDataFileSpace(tables, SInt32(DataFile().tableHeaders.size())), noErr)
        << "the table header block is not allocated, or shared";
    // What was freed must not be written back.
    DiscardDataFileCache();
    for (DataSegmentDescriptor& d : engine_data::DataFileForTests().segments)
      if (d.openFile) {
        IgnoreError(FSCloseFork(d.openFile), "the check's changes are dropped unwritten");
        d.openFile = 0;
      }
    engine_data::DataFileForTests().open = false;
    EXPECT_EQ(CloseDataSegments(), noErr);
    ForgetIndexes();
    return count;
  }
};

TEST_F(IndexTableCrashTest, EveryWriteOfAGrowingIndexTableLeavesOneWholeTable) {
  const Outcome full = RunCase(0);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_EQ(full.lastDurable, kAdditions);
  ASSERT_GT(full.totalWrites, 2);
  EXPECT_EQ(Verify(full), kAdditions);

  using platform::sim::CrashMode;
  for (CrashMode mode : {CrashMode::kProcessDeath, CrashMode::kPowerLoss}) {
    const char* name = mode == CrashMode::kPowerLoss ? "power loss" : "process death";
    SCOPED_TRACE(name);
    for (SInt32 n = 1; n <= full.totalWrites && !HasFailure(); ++n) {
      SCOPED_TRACE("crash after write " + std::to_string(n));
      Verify(RunCase(n, mode));
    }
    std::printf("index table crash matrix: %d crash points (%s)\n", full.totalWrites, name);
  }
}

}  // namespace
