/*
 * Checks the record locks through their public calls, against a data file that exists only as
 * table headers in memory. The fixture writes those headers, makes gRunning the process number the
 * engine sees and sizes the lock tables; a test then switches process with As() between calls.
 * Most checks compare the owner of a record, the lock counts and the number of pages, so a count
 * that drifts from the entries shows up. The lock state is global, so TearDown resets it after
 * each test.
 */
#include "engine/data/locks/RecordLocks.h"

#include <gtest/gtest.h>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/locks/ResetForTests.h"
#include "platform/Endian.h"

namespace {

// The hook is a plain function without arguments, so the process it answers has to sit in a
// global.
SInt16 gRunning = 1;
SInt16 Running() { return gRunning; }

// Three tables of 2,000 record slots each, in memory only.
class RecordLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The headers have to be complete before AllocateRecordLockTables runs, since the table count
    // and each table's slot count come from them. The numbers are stored big-endian: the count in
    // the first two bytes, the slots in the first four of each entry.
    engine_data::DataFileForTests().tableHeaders.assign(
        kTableHeaderHeadSize + 3 * kTableHeaderEntrySize, 0);
    platform::WriteBE16(engine_data::DataFileForTests().tableHeaders.data(), 3);
    for (int t = 0; t < 3; ++t)
      platform::WriteBE32(engine_data::DataFileForTests().tableHeaders.data() +
                              kTableHeaderHeadSize + t * kTableHeaderEntrySize,
                          2000);
    YieldHooks().processNumber = Running;
    gRunning = 1;
    AllocateRecordLockTables(1);
  }
  void TearDown() override {
    // Also removes a transaction hook a test installed, which would otherwise keep records locked
    // in the next test.
    engine_locks::ResetForTests();
    engine_base::ResetForTests();
    engine_data::DataFileForTests().tableHeaders.clear();
  }
  static void As(SInt16 process) { gRunning = process; }
};

// The rows share one lock state and run in order: the refusals for process 3 rest on the lock
// process 2 took in the first row. Record 0 shows why the second kind is asked for with ~record,
// as 0 has no negative while ~0 is -1.
TEST_F(RecordLocksTest, LockAndOwnerByKind) {
  struct Case {
    const char* what;
    SInt16 process;
    SInt32 asked;  // record, or ~record for the second kind
    bool locked;
    SInt16 owner;
  };
  const Case cases[] = {
      {"first lock of record 5", 2, 5, true, 2},
      {"same process again", 2, 5, true, 2},
      {"same process, other kind", 2, ~5, true, 2},
      {"another process", 3, 5, false, 2},
      {"another process, other kind", 3, ~5, false, 2},
      {"second kind on record 0", 4, ~0, true, 4},
      {"page boundary 511", 4, 511, true, 4},
      {"page boundary 512", 5, 512, true, 5},
      {"past the slot count grows the table", 5, 4095, true, 5},
      {"largest number", 5, kMaxRecordNumbers - 1, true, 5},
  };
  for (const Case& c : cases) {
    As(c.process);
    EXPECT_EQ(LockRecordForProcess(2, c.asked), c.locked) << c.what;
    // Owners are looked up by the plain number, so ~5, which is -6, is turned back to 5.
    SInt32 record = c.asked < 0 ? ~c.asked : c.asked;
    EXPECT_EQ(GetRecordLockOwner(2, record), c.owner) << c.what;
  }
  EXPECT_EQ(GetRecordLockOwner(1, 5), 0) << "locks are per table";
}

TEST_F(RecordLocksTest, OutOfRangeNeverLocks) {
  EXPECT_FALSE(LockRecordForProcess(0, 1));
  EXPECT_FALSE(LockRecordForProcess(4, 1));
  EXPECT_FALSE(LockRecordForProcess(1, kMaxRecordNumbers));
  // The answer is true but nothing is stored, which is why the owner and the count below are still
  // 0.
  EXPECT_TRUE(LockRecordForProcess(1, 18000000)) << "a transaction's own new record";
  EXPECT_EQ(GetRecordLockOwner(1, 18000000), 0);
  EXPECT_EQ(CountLockedRecords(1, 0, 0), 0);
}

// Each row locks record 7 as the holder, unlocks it as the unlocker, and expects the lock to go
// only when process and kind both match.
TEST_F(RecordLocksTest, UnlockReleasesOnlyOwnLockOfThatKind) {
  struct Case {
    const char* what;
    SInt16 holder;
    bool heldSecondKind;
    SInt16 unlocker;
    bool unlockSecondKind;
    SInt16 ownerAfter;
  };
  const Case cases[] = {
      {"own lock, same kind", 2, false, 2, false, 0},
      {"own lock of the second kind", 2, true, 2, true, 0},
      {"own lock, other kind asked", 2, false, 2, true, 2},
      {"own second-kind lock, first kind asked", 2, true, 2, false, 2},
      {"another process's lock", 2, false, 3, false, 2},
      {"another process's second-kind lock", 2, true, 3, true, 2},
  };
  for (const Case& c : cases) {
    As(c.holder);
    ASSERT_TRUE(LockRecordForProcess(1, c.heldSecondKind ? ~7 : 7)) << c.what;
    As(c.unlocker);
    UnlockRecordForProcess(c.unlockSecondKind ? ~7 : 7, 1);
    EXPECT_EQ(GetRecordLockOwner(1, 7), c.ownerAfter) << c.what;
    // Clears the lock in the rows where the unlock was rightly ignored, so that the next row
    // starts with record 7 free. It needs no kind, as both kinds of the process go.
    ReleaseProcessRecordLocks(1, c.holder);
    EXPECT_EQ(GetRecordLockOwner(1, 7), 0);
  }
}

// Records 10 and 11 share page 0 and 1500 lies in page 2, so three locks make two pages. Page 0
// must outlast the first unlock and go with the second.
TEST_F(RecordLocksTest, EmptyPagesAreFreed) {
  As(2);
  ASSERT_TRUE(LockRecordForProcess(1, 10));
  ASSERT_TRUE(LockRecordForProcess(1, 11));
  ASSERT_TRUE(LockRecordForProcess(1, 1500));
  EXPECT_EQ(CountRecordLockPages(1), 2);
  UnlockRecordForProcess(10, 1);
  EXPECT_EQ(CountRecordLockPages(1), 2);
  UnlockRecordForProcess(11, 1);
  EXPECT_EQ(CountRecordLockPages(1), 1);
  UnlockRecordForProcess(1500, 1);
  EXPECT_EQ(CountRecordLockPages(1), 0);
  EXPECT_EQ(CountLockedRecords(1, 0, 0), 0);
}

TEST_F(RecordLocksTest, TransactionKeepsChangedRecordsLocked) {
  // The lambda captures nothing, so it converts to the plain function pointer the hook is. It
  // holds back record 20 alone.
  SetTransactionLockHook([](SInt16, SInt32 record) { return record == 20; });
  As(2);
  ASSERT_TRUE(LockRecordForProcess(1, 20));
  ASSERT_TRUE(LockRecordForProcess(1, 21));
  UnlockRecordForProcess(20, 1);
  UnlockRecordForProcess(21, 1);
  EXPECT_EQ(GetRecordLockOwner(1, 20), 2);
  EXPECT_EQ(GetRecordLockOwner(1, 21), 0);
}

TEST_F(RecordLocksTest, CountsAndProcessEnd) {
  // Process 2 holds 3 records of table 1 (one of the second kind) and one of
  // table 3; process 3 holds 2 of table 1.
  As(2);
  // These fall in pages 0, 1 and 3, so the end of process 2 has to empty two pages and leave page
  // 0 to process 3.
  for (SInt32 r : {1, ~600, 1999}) ASSERT_TRUE(LockRecordForProcess(1, r));
  ASSERT_TRUE(LockRecordForProcess(3, 4));
  As(3);
  for (SInt32 r : {2, 3}) ASSERT_TRUE(LockRecordForProcess(1, r));

  struct Case {
    SInt16 table, process, mode;
    SInt32 count;
  };
  // Process 0 counts every lock whatever the mode, hence 5 in both of the first rows. For process
  // 2, mode 1 gives its own 3 and mode 0 the remaining 5 - 3 = 2.
  const Case before[] = {
      {1, 0, 0, 5}, {1, 0, 1, 5}, {1, 2, 1, 3}, {1, 2, 0, 2},
      {1, 3, 1, 2}, {1, 3, 0, 3}, {3, 2, 1, 1}, {2, 0, 0, 0},
  };
  for (const Case& c : before)
    EXPECT_EQ(CountLockedRecords(c.table, c.process, c.mode), c.count)
        << "table " << c.table << " process " << c.process << " mode " << c.mode;

  // Table 0 means every table, so the lock in table 3 goes in the same call.
  ReleaseProcessRecordLocks(0, 2);
  const Case after[] = {{1, 0, 0, 2}, {1, 2, 1, 0}, {1, 3, 1, 2}, {3, 0, 0, 0}};
  for (const Case& c : after)
    EXPECT_EQ(CountLockedRecords(c.table, c.process, c.mode), c.count)
        << "after the end of process 2: table " << c.table << " process " << c.process;
  EXPECT_EQ(GetRecordLockOwner(1, 600), 0);
  EXPECT_EQ(GetRecordLockOwner(1, 2), 3);
  EXPECT_EQ(CountRecordLockPages(3), 0);
  EXPECT_EQ(CountRecordLockPages(1), 1) << "the page of process 3's locks stays";
}

// Pages are freed when their last lock goes, by an unlock or by the end of
// a process, and a page made afterwards, in any table, starts with no locks.
TEST_F(RecordLocksTest, PagesFreedByEitherWayComeBackEmpty) {
  As(2);
  for (SInt32 r : {10, 11, ~12}) ASSERT_TRUE(LockRecordForProcess(1, r));
  As(3);
  ASSERT_TRUE(LockRecordForProcess(1, 13));
  // Takes three of the page's four locks, both kinds among them. If the page's count were not
  // brought down to 1 here, the unlock of record 13 below would not free the page.
  ReleaseProcessRecordLocks(1, 2);
  EXPECT_EQ(CountRecordLockPages(1), 1) << "process 3's lock keeps the page";
  UnlockRecordForProcess(13, 1);
  EXPECT_EQ(CountRecordLockPages(1), 0);
  EXPECT_EQ(CountLockedRecords(1, 0, 0), 0);

  struct Case {
    const char* what;
    SInt16 table;
    SInt32 record;  // locked by process 4; the others of its page must be free
  };
  // Each row begins after a page was freed, so its lock may be given a reused page, also one last
  // used by another table.
  const Case cases[] = {
      {"the same page again", 1, 20},
      {"another page of the table", 1, 1500},
      {"a page of another table", 2, 513},
  };
  As(4);
  for (const Case& c : cases) {
    ASSERT_TRUE(LockRecordForProcess(c.table, c.record)) << c.what;
    // The first record of the page: 1500 % 512 is 476, so the page starts at 1024.
    const SInt32 first = c.record - c.record % kLockPageEntries;
    for (SInt32 r = first; r < first + kLockPageEntries && r < 2000; ++r)
      if (r != c.record) {
        ASSERT_EQ(GetRecordLockOwner(c.table, r), 0) << c.what << ": " << r;
      }
    EXPECT_EQ(CountLockedRecords(c.table, 4, 1), 1) << c.what;
    UnlockRecordForProcess(c.record, c.table);
    EXPECT_EQ(CountRecordLockPages(c.table), 0) << c.what;
    // Another process's lock and the end of this one: the page stays
    // for the other's lock alone.
    ASSERT_TRUE(LockRecordForProcess(c.table, c.record));
    As(5);
    // Picks a neighbour in the same page that is not the record itself. For 513 the page starts at
    // 512 and first + 1 is the record, so 512 is taken; for 20 it is 1.
    ASSERT_TRUE(LockRecordForProcess(c.table, first + 1 == c.record ? first : first + 1));
    As(4);
    ReleaseProcessRecordLocks(c.table, 4);
    EXPECT_EQ(CountRecordLockPages(c.table), 1) << c.what;
    EXPECT_EQ(CountLockedRecords(c.table, 0, 0), 1) << c.what;
    // The page goes by a process's release this time, where the unlock above freed it before, so
    // the next row starts from the other way of freeing.
    ReleaseProcessRecordLocks(c.table, 5);
    EXPECT_EQ(CountRecordLockPages(c.table), 0) << c.what;
  }
}

TEST_F(RecordLocksTest, AllocatingAgainKeepsEarlierTables) {
  As(2);
  ASSERT_TRUE(LockRecordForProcess(1, 9));
  ASSERT_TRUE(LockRecordForProcess(3, 9));
  for (SInt16 t = 1; t <= 3; ++t) ASSERT_TRUE(SetRecordLockTableWord(t, SInt16(10 * t)));
  // Sizes table 3 alone afresh: its lock and its word 30 go, while tables 1 and 2 keep theirs.
  AllocateRecordLockTables(3);
  EXPECT_EQ(GetRecordLockOwner(1, 9), 2);
  EXPECT_EQ(GetRecordLockOwner(3, 9), 0);
  EXPECT_EQ(GetRecordLockTableWord(1), 10);
  EXPECT_EQ(GetRecordLockTableWord(2), 20);
  EXPECT_EQ(GetRecordLockTableWord(3), -1);
  EmptyRecordLockTables();
  // With no tables left, each lookup is out of range and answers the defaults, 0 and -1.
  EXPECT_EQ(GetRecordLockOwner(1, 9), 0);
  EXPECT_EQ(GetRecordLockTableWord(1), -1);
}

// A table added to the data file gets its lock table and its word (-1) from
// a call with its own number; the tables before it keep theirs.
TEST_F(RecordLocksTest, AnAddedTableIsSizedByItsOwnNumber) {
  As(4);
  ASSERT_TRUE(LockRecordForProcess(2, 1999));
  ASSERT_TRUE(SetRecordLockTableWord(2, 7));
  EXPECT_FALSE(SetRecordLockTableWord(4, 7)) << "no table 4 yet";
  EXPECT_FALSE(LockRecordForProcess(4, 0));
  // Growing the headers keeps the first three entries and adds a zeroed fourth. The lock tables do
  // not follow until AllocateRecordLockTables is called.
  engine_data::DataFileForTests().tableHeaders.resize(
      kTableHeaderHeadSize + 4 * kTableHeaderEntrySize, 0);
  platform::WriteBE16(engine_data::DataFileForTests().tableHeaders.data(), 4);
  platform::WriteBE32(engine_data::DataFileForTests().tableHeaders.data() + kTableHeaderHeadSize +
                          3 * kTableHeaderEntrySize,
                      600);
  AllocateRecordLockTables(4);
  EXPECT_EQ(GetRecordLockTableWord(4), -1);
  EXPECT_EQ(GetRecordLockTableWord(2), 7);
  EXPECT_EQ(GetRecordLockOwner(2, 1999), 4);
  // 600 slots need two pages, and record 599 is the last slot, in the second of them.
  EXPECT_TRUE(LockRecordForProcess(4, 599));
  EXPECT_TRUE(SetRecordLockTableWord(4, 3));
  EXPECT_EQ(GetRecordLockTableWord(4), 3);
  EXPECT_EQ(GetRecordLockTableWord(0), -1);
  EXPECT_EQ(GetRecordLockTableWord(5), -1);
}

}  // namespace
