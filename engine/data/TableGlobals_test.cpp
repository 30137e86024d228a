/*
 * Checks the table globals against a table header block built in memory, then the busy marks and
 * the in-use bits of pages and segments. The table tests change fields through the public
 * functions and read the raw entry bytes back, so that the stored layout is checked as well as the
 * answers. The state involved is program-wide, so the fixtures set it up before a test and clear
 * it afterwards, and some tests also reset the structure-changed flags themselves.
 */
#include "engine/data/TableGlobals.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/data/DataFile.h"
#include "engine/data/DataInUseBitmaps.h"
#include "engine/data/base/EngineYield.h"
#include "platform/Endian.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::WriteBE16;

namespace {

// An in-memory table header block of `tables` zeroed entries.
class TableGlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeBlock(3); }
  void TearDown() override {
    engine_data::DataFileForTests().tableHeaders.clear();
    engine_data::DataFileForTests().tableHeadersChanged[0] =
        engine_data::DataFileForTests().tableHeadersChanged[1] = 0;
    // With the block emptied DataTableCount is 0, so this empties the descriptors and the
    // structure counters too.
    ResetTableDescriptors();
  }
  void MakeBlock(SInt16 tables) {
    engine_data::DataFileForTests().tableHeaders.assign(
        size_t(kTableHeaderHeadSize + tables * kTableHeaderEntrySize), 0);
    // The block begins with its table count as a big-endian word; the entries follow after the
    // head.
    WriteBE16(engine_data::DataFileForTests().tableHeaders.data(), UInt16(tables));
    engine_data::DataFileForTests().tableHeadersChanged[0] =
        engine_data::DataFileForTests().tableHeadersChanged[1] = 0;
    // Has to come after the count is written, because the descriptors are sized by DataTableCount.
    ResetTableDescriptors();
  }
  // Finds the entry without DataTableEntry, so the checks do not lean on the lookup they test.
  // Tables are numbered from 1, hence table - 1.
  const UInt8* Entry(SInt16 table) {
    return DataFile().tableHeaders.data() + kTableHeaderHeadSize +
           (table - 1) * kTableHeaderEntrySize;
  }
};

TEST_F(TableGlobalsTest, SlotsChainHeadAndSequenceLiveInTheStoredEntry) {
  ASSERT_EQ(SetRecordSlotCount(2, 4096), noErr);
  ASSERT_EQ(SetDeletedRecordChainHead(2, 17), noErr);
  ASSERT_EQ(SetNextSequenceNumber(2, 100), noErr);
  // Literal offsets are used instead of the kTbl constants, so a changed constant fails here
  // rather than moving the field unnoticed.
  EXPECT_EQ(ReadBE32(Entry(2) + 0), 4096u);
  EXPECT_EQ(ReadBE32(Entry(2) + 12), 17u);
  EXPECT_EQ(ReadBE32(Entry(2) + 16), 100u);
  EXPECT_EQ(Entry(2)[24], 1) << "the entry is marked changed";
  EXPECT_EQ(DataFile().tableHeadersChanged[0], 1);
  EXPECT_EQ(Entry(1)[24], 0);
  EXPECT_EQ(RecordSlotCount(2), 4096);
  EXPECT_EQ(GetDeletedRecordChainHead(2), 17);

  TableInfo info;
  ASSERT_EQ(GetTableInfo(2, &info), noErr);
  EXPECT_EQ(info.sequenceCounter, 100);
  EXPECT_EQ(info.recordNumbers, 4096);
}

TEST_F(TableGlobalsTest, SequenceNumbersAreTakenInOrderAndNeverWrap) {
  EXPECT_EQ(TakeNextSequenceNumber(1), 0);
  EXPECT_EQ(TakeNextSequenceNumber(1), 1);
  EXPECT_EQ(GetNextSequenceNumber(1), 2);
  EXPECT_EQ(GetNextSequenceNumber(3), 0) << "each table counts for itself";

  const SInt32 max = std::numeric_limits<SInt32>::max();
  ASSERT_EQ(SetNextSequenceNumber(3, max), noErr);
  // At the largest value the draw still answers it, but the counter stays where it is.
  EXPECT_EQ(TakeNextSequenceNumber(3), max);
  EXPECT_EQ(GetNextSequenceNumber(3), max);
}

TEST_F(TableGlobalsTest, TableNumbersOutOfRangeAreRefused) {
  // The block holds three tables, so 4 is the first number past its end, while 0 and -1 lie below
  // the first table.
  for (SInt16 table : {SInt16(0), SInt16(-1), SInt16(4), SInt16(255)}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(RecordSlotCount(table), 0);
    EXPECT_EQ(SetRecordSlotCount(table, 1), -9972);
    EXPECT_EQ(SetDeletedRecordChainHead(table, 1), -9972);
    EXPECT_EQ(SetNextSequenceNumber(table, 1), -9972);
    OSErr err = noErr;
    EXPECT_EQ(TakeNextSequenceNumber(table, &err), 0);
    EXPECT_EQ(err, -9972);
    TableInfo info;
    EXPECT_EQ(GetTableInfo(table, &info), -9972);
    EXPECT_EQ(AdjustTableRecordCount(table, 1), -9972);
    EXPECT_EQ(GetTableDescriptor(table), nullptr);
  }
  EXPECT_EQ(SetRecordSlotCount(1, -1), paramErr);
  EXPECT_EQ(DataFile().tableHeadersChanged[0], 0) << "a refused change marks nothing";
}

TEST_F(TableGlobalsTest, ABlockShorterThanItsCountAnswersOnlyWhatItHolds) {
  // The count word now claims 200 tables while the bytes still hold three entries; the size of the
  // block wins.
  WriteBE16(engine_data::DataFileForTests().tableHeaders.data(), 200);
  EXPECT_EQ(DataTableCount(), 3);
  EXPECT_EQ(SetRecordSlotCount(4, 1), -9972);
  engine_data::DataFileForTests().tableHeaders.clear();
  EXPECT_EQ(DataTableCount(), 0);
}

TEST_F(TableGlobalsTest, RecordCountIsNeverLoweredBelowZero) {
  // The sum is clamped at both ends: 2 - 10 gives -8 and is stored as 0, and the largest int32
  // plus 1 stays at the largest int32.
  struct Case {
    SInt32 start, delta, expected;
  } cases[] = {
      {0, 1, 1},   {5, -2, 3},
      {1, -1, 0},  {0, -1, 0},
      {2, -10, 0}, {std::numeric_limits<SInt32>::max(), 1, std::numeric_limits<SInt32>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    GetTableDescriptor(1)->recordCount = c.start;
    ASSERT_EQ(AdjustTableRecordCount(1, c.delta), noErr);
    EXPECT_EQ(GetTableDescriptor(1)->recordCount, c.expected);
  }
}

TEST_F(TableGlobalsTest, StructureChangesRaiseBothFlagsAndCountPerTable) {
  gStructureChanged.structureChanged = gStructureChanged.tablesChanged = false;
  NoteStructureChanged(2);
  NoteStructureChanged(2);
  NoteStructureChanged(0);
  // Table 9 has no counter among the three, so like table 0 it raises the flags only; just the two
  // calls for table 2 are counted.
  NoteStructureChanged(9);
  EXPECT_TRUE(gStructureChanged.structureChanged);
  EXPECT_TRUE(gStructureChanged.tablesChanged);
  EXPECT_EQ(gStructureChanged.tableSequence, (std::vector<SInt32>{0, 2, 0}));
}

TEST_F(TableGlobalsTest, ADrawnNumberIsGivenBackOnlyWhenNoLaterOneWasDrawn) {
  struct Case {
    const char* name;
    int laterDraws;
    bool givenBack;
    SInt32 counterAfter;
  };
  // The counter starts at 10 and the first draw leaves it at 11. With no later draw 11 equals 10 +
  // 1 and it steps back to 10; one or two more draws leave 12 or 13, which no longer match.
  const Case cases[] = {
      {"no later draw", 0, true, 10},
      {"another process drew after it", 1, false, 12},
      {"two more draws", 2, false, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeBlock(3);
    ResetTableDescriptors();
    // NoteStructureChanged only ever raises the flags, so without this a case would see those of
    // the case before.
    gStructureChanged = StructureChangedFlags{};
    ASSERT_EQ(SetNextSequenceNumber(2, 10), noErr);
    const SInt32 drawn = TakeNextSequenceNumber(2);
    ASSERT_EQ(drawn, 10);
    for (int i = 0; i < c.laterDraws; ++i) TakeNextSequenceNumber(2);
    EXPECT_EQ(GiveBackSequenceNumber(2, drawn), c.givenBack);
    EXPECT_EQ(GetNextSequenceNumber(2), c.counterAfter);
    EXPECT_EQ(gStructureChanged.structureChanged, c.givenBack);
    EXPECT_EQ(gStructureChanged.tablesChanged, c.givenBack);
  }
  EXPECT_FALSE(GiveBackSequenceNumber(9, 0)) << "a table out of range";
  gStructureChanged = StructureChangedFlags{};
}

TEST(DataFileBusyMarks, ClearedBlockOf2728Words) {
  EXPECT_EQ(sizeof(gDataFileBusyMarks), 2728u * 2);
  gDataFileBusyMarks[0] = 1;
  gDataFileBusyMarks[kBusyMarkWords - 1] = 0xFFFF;
  ClearDataFileBusyMarks();
  for (UInt16 w : gDataFileBusyMarks) ASSERT_EQ(w, 0);
}

// The in-use bits: bit n is bit n mod 8 of byte n / 8; a process that finds
// a bit set yields until its holder clears it.
class DataInUseTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDataInUseBitmaps(); }
  void TearDown() override {
    // The hooks outlive the test, so one left installed would still be called by the tests that
    // follow.
    YieldHooks().yieldIfSliceExpired = nullptr;
    YieldHooks().delayTicks = nullptr;
    engine_data::ResetForTests();
    ClearDataInUseBitmaps();
  }
  // Static because the hook lambda below captures nothing and could not reach a member of the
  // fixture object.
  static inline int yields = 0;
};

TEST_F(DataInUseTest, BitsSitWhereTheLayoutSays) {
  TakeDataPageInUse(1, 0);
  TakeDataPageInUse(2, 9);
  TakeDataSegmentInUse(10);
  EXPECT_EQ(gDataInUseBitmaps.pages[0], 0x01);
  // Each table has 4,096 page bits, so page 9 of table 2 is bit 4105: byte 513, bit 1.
  EXPECT_EQ(gDataInUseBitmaps.pages[(4096 + 9) / 8], 1 << ((4096 + 9) % 8));
  // Segments count from 1, so segment 10 is bit 9: byte 1, bit 1.
  EXPECT_EQ(gDataInUseBitmaps.segments[1], 1 << 1);
  EXPECT_TRUE(IsDataPageInUse(2, 9));
  EXPECT_FALSE(IsDataPageInUse(2, 8));
  ReleaseDataPageInUse(2, 9);
  ReleaseDataSegmentInUse(10);
  EXPECT_FALSE(IsDataPageInUse(2, 9));
  EXPECT_FALSE(IsDataSegmentInUse(10));
  EXPECT_TRUE(IsDataPageInUse(1, 0));
}

TEST_F(DataInUseTest, TakingAHeldBitYieldsUntilItsHolderReleasesIt) {
  TakeDataPageInUse(64, 4095);  // held by "another process"
  yields = 0;
  // The other process runs on the third yield and releases its bit.
  YieldHooks().yieldIfSliceExpired = [] {
    if (++yields == 3) ReleaseDataPageInUse(64, 4095);
  };
  YieldHooks().delayTicks = nullptr;
  TakeDataPageInUse(64, 4095);
  EXPECT_EQ(yields, 3);
  EXPECT_TRUE(IsDataPageInUse(64, 4095)) << "the waiter holds the bit now";
}

TEST_F(DataInUseTest, TheSchedulersLockBitCallsAreUsedOnceInstalled) {
  static int waits, clears;
  // Statics keep their values when the test is repeated in one process, so they are zeroed on each
  // run.
  waits = clears = 0;
  // Only the expected bit is counted, so a call with any other bit leaves the total at 0 and fails
  // the test.
  DataFileIOHooks().waitLockBit = [](UInt8*, SInt32 bit) { waits += bit == DataPageBit(3, 7); };
  DataFileIOHooks().clearLockBit = [](UInt8*, SInt32 bit) { clears += bit == 5; };
  TakeDataPageInUse(3, 7);
  // The segment was never taken; what matters is that the release reaches the hook, with bit 5 for
  // segment 6.
  ReleaseDataSegmentInUse(6);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(clears, 1);
}

}  // namespace
