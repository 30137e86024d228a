/*
 * Checks the selection of a table in its three forms: bitmap, list in memory and paged list. The
 * tests build a selection from a bitmap or a list, change it through the public calls, then
 * compare the records in order, the count, the form and whether a page file exists. Small list
 * limits force the move to pages without large data. The later tests use really stored records and
 * a memory budget, to cover dropping numbers without a record and falling back to pages when an
 * allocation is refused.
 */
#include "engine/index/selection/Selection.h"

#include <gtest/gtest.h>

#include <numeric>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordStore.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "platform/Memory.h"

namespace {

// The caller owns the returned handle and must dispose of it. The order of the records does not
// matter, since each one only sets its bit.
Handle BitmapOf(SInt16 table, const std::vector<SInt32>& records) {
  Handle h = NewHandle(0);
  EXPECT_EQ(SizeBitmapForTable(h, table), noErr);
  for (SInt32 r : records) SetBitmapBit(h, r);
  return h;
}

// The second argument is a count, not an end: Range(10, 50, 2) runs from 10 to 108, and Range(99,
// 50, -1) from 99 down to 50.
std::vector<SInt32> Range(SInt32 first, SInt32 count, SInt32 step = 1) {
  std::vector<SInt32> v;
  for (SInt32 i = 0; i < count; ++i) v.push_back(first + i * step);
  return v;
}

// How a selection is held now: 'b' bitmap, 'l' list in memory, 'p' pages.
char Form(SInt16 table) {
  TableState* s = GetTableState(table);
  // The bitmap flag is asked first, so the paged flag decides only between the two list forms.
  return s->selectionIsBitmap ? 'b' : s->selectionPaged ? 'p' : 'l';
}

using SelectionFormTest = SelectionTest;

// Each case builds a selection, then changes it; the records in order, the
// count and the form are checked after each step, and the page file exists
// exactly while the selection is paged.
struct FormCase {
  const char* name;
  std::vector<SInt32> start;  // records set as a bitmap
  char startForm;
  // The change and the records expected after it.
  void (*change)(SInt16 table);
  std::vector<SInt32> expected;
  char endForm;
};

TEST_F(SelectionFormTest, FormChangesKeepOrderAndCount) {
  // 1000 slots; the list limit is 64 bytes = 16 numbers.
  const FormCase cases[] = {
      {"dense bitmap stays a bitmap", Range(0, 600), 'b', [](SInt16) {}, Range(0, 600), 'b'},
      {"sparse bitmap becomes an ascending list",
       {900, 3, 40},
       'l',
       [](SInt16) {},
       {3, 40, 900},
       'l'},
      {"bitmap truncated keeps its first records", Range(10, 200, 2), 'b',
       [](SInt16 t) { ASSERT_EQ(TruncateSelection(t, 50), noErr); }, Range(10, 50, 2), 'b'},
      {"bitmap cleared to fewer entries keeps the first ones", Range(100, 100), 'b',
       [](SInt16 t) { ASSERT_EQ(ClearSelection(t, 7), noErr); }, Range(100, 7), 'b'},
      {"bitmap grown becomes a paged list with empty entries", Range(0, 40), 'b',
       [](SInt16 t) { ASSERT_EQ(ClearSelection(t, 42), noErr); },
       [] {
         auto v = Range(0, 40);
         v.push_back(-1);
         v.push_back(-1);
         return v;
       }(),
       'p'},
      {"a transaction record makes a bitmap a list, appended", Range(0, 40), 'b',
       [](SInt16 t) { ASSERT_EQ(AddRecordToSelection(0, t, kFirstTransactionRecord + 2), noErr); },
       [] {
         auto v = Range(0, 40);
         v.push_back(kFirstTransactionRecord + 2);
         return v;
       }(),
       'p'},
      {"list grown past the limit moves to pages",
       {5, 1, 3},
       'l',
       [](SInt16 t) {
         for (SInt32 i = 3; i < 20; ++i) ASSERT_EQ(AddRecordToSelection(i, t, 100 + i), noErr);
       },
       [] {
         std::vector<SInt32> v{1, 3, 5};
         for (SInt32 i = 3; i < 20; ++i) v.push_back(100 + i);
         return v;
       }(),
       'p'},
      {"pages truncated well under the limit come back to memory", Range(0, 40), 'b',
       [](SInt16 t) {
         // 45 numbers take 180 bytes and need pages; the 5 left after the next call take 20, far
         // enough below the limit to return to memory.
         ASSERT_EQ(ClearSelection(t, 45), noErr);  // paged
         ASSERT_EQ(TruncateSelection(t, 5), noErr);
       },
       Range(0, 5), 'l'},
      {"emptied selection is an empty list",
       Range(0, 900),
       'b',
       [](SInt16 t) { ASSERT_EQ(ClearSelection(t, 0), noErr); },
       {},
       'l'},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new table for each case keeps the form and page file of one case out of the next.
    SInt16 t = AddSlotsTable(1000);
    SetSelectionListLimit(64);
    Handle bitmap = BitmapOf(t, c.start);
    ASSERT_EQ(SelectionFromBitmap(bitmap, t), noErr);
    // The caller's bitmap is disposed of before any check, so the selection must not lean on that
    // handle.
    DisposeHandle(bitmap);
    EXPECT_EQ(Form(t), c.startForm);
    c.change(t);
    EXPECT_EQ(Selected(t), c.expected);
    EXPECT_EQ(SelectionCount(t), SInt32(c.expected.size()));
    EXPECT_EQ(Form(t), c.endForm);
    EXPECT_EQ(PageFileExists(t), c.endForm == 'p');
    // Reading all at once is a different call from reading position by position, and both must
    // give the same records.
    std::vector<SInt32> bulk;
    ASSERT_EQ(GetSelectionRecords(t, &bulk), noErr);
    EXPECT_EQ(bulk, c.expected);
    // Emptying must delete the page file whichever form the case ended in.
    ASSERT_EQ(ClearSelection(t, 0), noErr);
    EXPECT_FALSE(PageFileExists(t));
    EXPECT_EQ(SelectionCount(t), 0);
  }
}

TEST_F(SelectionFormTest, PagedListReadsAndWritesAcrossPages) {
  SInt16 t = AddSlotsTable(10);
  SetSelectionListLimit(4096);  // 1024 numbers in memory at most
  std::vector<SInt32> numbers(5000);
  // 7,919 and 100,000 share no factor, so the 5,000 numbers all differ and a read from the wrong
  // position shows. The largest product is about 39.6 million, well inside 32 bits.
  for (SInt32 i = 0; i < 5000; ++i) numbers[size_t(i)] = (i * 7919) % 100000;
  ASSERT_EQ(SelectionFromList(t, numbers.data(), 5000), noErr);
  EXPECT_EQ(Form(t), 'p');
  // Reads jump between pages; writes land on the right page.
  for (SInt32 i : {4999, 0, 2048, 1023, 1024, 3000})
    EXPECT_EQ(GetSelectedRecordNumber(i, t), numbers[size_t(i)]) << i;
  // Position 1500 is entry 476 of page 1 and 4000 is entry 928 of page 3, so the second write
  // needs another page than the first.
  ASSERT_EQ(AddRecordToSelection(1500, t, 77), noErr);
  ASSERT_EQ(AddRecordToSelection(4000, t, 88), noErr);
  numbers[1500] = 77;
  numbers[4000] = 88;
  // Every number after position 10 moves down by one, so the first entry of each later page must
  // cross into the page before it.
  ASSERT_EQ(RemoveSelectionPosition(t, 10), noErr);
  numbers.erase(numbers.begin() + 10);
  std::vector<SInt32> got;
  ASSERT_EQ(GetSelectionRecords(t, &got), noErr);
  EXPECT_EQ(got, numbers);
  EXPECT_EQ(GetSelectedRecordNumber(4998, t), numbers[4998]);
  EXPECT_EQ(GetSelectedRecordNumber(4999, t), -1);
}

TEST_F(SelectionFormTest, PageFileIsDeletedWhenTheProcessStatesAreFreed) {
  SInt16 t = AddSlotsTable(10);
  SetSelectionListLimit(64);
  // A second block of table contexts stands in for another process. With running_ at 7 the page
  // file is named for process 7, and 100 numbers (400 bytes) pass the limit of 64.
  void* block = MakeTableContexts(nullptr, 0);
  void* running = platform::gProcessGlobals.tableContexts;
  platform::gProcessGlobals.tableContexts = block;
  running_ = 7;
  std::vector<SInt32> numbers = Range(0, 100);
  ASSERT_EQ(SelectionFromList(t, numbers.data(), 100), noErr);
  EXPECT_TRUE(PageFileExists(t, 7));
  // The first process is made current again before the block is freed, so the release has to find
  // the file of process 7 while process 1 is running.
  platform::gProcessGlobals.tableContexts = running;
  running_ = 1;
  FreeTableContexts(block);
  EXPECT_FALSE(PageFileExists(t, 7));
}

TEST_F(SelectionFormTest, BitmapPositionsMatchAscendingRecords) {
  SInt16 t = AddSlotsTable(5000);
  // Leading full words (the hint), then a gap, then scattered bits.
  std::vector<SInt32> records = Range(0, 96);
  for (SInt32 r = 200; r < 5000; r += 3) records.push_back(r);
  Handle bitmap = BitmapOf(t, records);
  ASSERT_EQ(SelectionFromBitmap(bitmap, t), noErr);
  DisposeHandle(bitmap);
  ASSERT_EQ(Form(t), 'b');
  // Bit 96 is clear, so the run of full words ends there. Below the hint, position and record
  // number are the same; position 96 is already record 200.
  EXPECT_EQ(GetTableState(t)->firstPositionHint, 96);
  // Forward, backward and random order all answer the same records.
  for (SInt32 i = 0; i < SInt32(records.size()); ++i)
    ASSERT_EQ(GetSelectedRecordNumber(i, t), records[size_t(i)]) << i;
  // The step of 37 makes the positions jump back, so an answer that only walks on from the
  // previous position would fail.
  for (SInt32 i = SInt32(records.size()) - 1; i >= 0; i -= 37)
    ASSERT_EQ(GetSelectedRecordNumber(i, t), records[size_t(i)]) << i;
  EXPECT_EQ(GetSelectedRecordNumber(SInt32(records.size()), t), -1);
  // Removing a position inside the full words lowers the hint.
  ASSERT_EQ(RemoveSelectionPosition(t, 40), noErr);
  records.erase(records.begin() + 40);
  // Record 40 lies in the second word, bits 32 to 63, so only the first word is still full.
  EXPECT_EQ(GetTableState(t)->firstPositionHint, 32);
  EXPECT_EQ(Selected(t), records);
  // Adding a record already there changes nothing; a new one is counted.
  ASSERT_EQ(AddRecordToSelection(0, t, 203), noErr);
  EXPECT_EQ(SelectionCount(t), SInt32(records.size()));
  // In a bitmap the position argument has no effect: record 40 returns to its ascending place, and
  // the hint rises to 96 because the word is full again.
  ASSERT_EQ(AddRecordToSelection(0, t, 40), noErr);
  records.insert(records.begin() + 40, 40);
  EXPECT_EQ(Selected(t), records);
  EXPECT_EQ(GetTableState(t)->firstPositionHint, 96);
}

TEST_F(SelectionFormTest, ListOperations) {
  SInt16 t = AddSlotsTable(100);
  ASSERT_EQ(SelectOnlyRecord(t, 42), noErr);
  EXPECT_EQ(Selected(t), (std::vector<SInt32>{42}));
  // An import's way: grow by one, store at the new last position.
  ASSERT_EQ(ClearSelection(t, 0), noErr);
  for (SInt32 i = 0; i < 50; ++i) {
    // The new last position holds -1 until the next call stores a record in it.
    ASSERT_EQ(ClearSelection(t, i + 1), noErr);
    ASSERT_EQ(AddRecordToSelection(i, t, 99 - i), noErr);
  }
  EXPECT_EQ(Selected(t), Range(99, 50, -1));
  ASSERT_EQ(TruncateSelection(t, 3), noErr);
  EXPECT_EQ(Selected(t), (std::vector<SInt32>{99, 98, 97}));
  ASSERT_EQ(RemoveSelectionPosition(t, 0), noErr);
  EXPECT_EQ(Selected(t), (std::vector<SInt32>{98, 97}));
  // Two records are left, so 2 is the first position outside.
  EXPECT_EQ(RemoveSelectionPosition(t, 2), kErrPositionOutsideSelection);
  EXPECT_EQ(GetSelectedRecordNumber(-1, t), -1);
  const SInt32 before = GetTableState(t)->changeCounter;
  // Storing at position 4 of a two-entry list fills positions 2 and 3 with -1.
  ASSERT_EQ(AddRecordToSelection(4, t, 7), noErr);
  EXPECT_GT(GetTableState(t)->changeCounter, before);
  EXPECT_EQ(Selected(t), (std::vector<SInt32>{98, 97, -1, -1, 7}));
}

TEST_F(SelectionFormTest, SelectionToBitmapSplitsTransactionRecords) {
  SInt16 t = AddSlotsTable(100);
  // Gives the transaction five created records, so that its record 3 is within range.
  GetTableState(t)->transactionNewRecords = 5;
  std::vector<SInt32> numbers{7, kFirstTransactionRecord + 3, 2, 99};
  ASSERT_EQ(SelectionFromList(t, numbers.data(), 4), noErr);
  Handle bits = NewHandle(0);
  Handle tx = NewHandle(0);
  ASSERT_EQ(SelectionToBitmap(t, bits, tx), noErr);
  EXPECT_EQ(CountBitmapRecords(bits, t), 3);
  EXPECT_TRUE(TestBitmapBit(bits, 99));
  // The negated table number stands for the transaction's records, whose bits count from 0:
  // kFirstTransactionRecord + 3 is bit 3.
  EXPECT_EQ(FindNextSelectedBit(tx, 0, SInt16(-t)), 3);
  // And back: the transaction's records are appended.
  ASSERT_EQ(SelectionFromBitmap(bits, t), noErr);
  ASSERT_EQ(AddReservedRecordsToSelection(tx, t), noErr);
  // The list order 7, 2, 99 is lost in the bitmap and comes back ascending, with the transaction
  // record last.
  EXPECT_EQ(Selected(t), (std::vector<SInt32>{2, 7, 99, kFirstTransactionRecord + 3}));
  DisposeHandle(bits);
  DisposeHandle(tx);
}

TEST_F(SelectionFormTest, BadTablesAreRefused) {
  for (SInt16 table : {SInt16(0), SInt16(-1), SInt16(200)}) {
    EXPECT_EQ(ClearSelection(table, 0), kErrTableOutOfRange) << table;
    EXPECT_EQ(GetSelectedRecordNumber(0, table), -1);
    EXPECT_EQ(AddRecordToSelection(0, table, 1), kErrTableOutOfRange);
  }
}

}  // namespace

namespace {

using SelectionStoredTest = SelectionTest;

TEST_F(SelectionStoredTest, TransactionVariantDropsNumbersWithoutStoredRecords) {
  SInt16 t = AddTable(recordtest::SixFieldTable(0));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, t), noErr);
    ASSERT_EQ(SaveNewRecord(t), noErr);
  }
  UnloadCurrentRecord(t);
  ASSERT_EQ(DeleteStoredRecord(t, 1), noErr);
  ASSERT_EQ(SetRecordSlotCount(t, 10), noErr);  // slots 3-9 hold nothing
  Handle bits = NewHandle(0);
  ASSERT_EQ(SizeBitmapForTable(bits, t), noErr);
  SetAllBitmapBits(bits, t);
  // The variant is asked for by adding kSelectionDropUnstored to the table number. Of the ten bits
  // set, only records 0 and 2 are stored: 1 was deleted and 3 to 9 were never saved.
  ASSERT_EQ(SelectionFromBitmap(bits, SInt16(t + kSelectionDropUnstored)), noErr);
  EXPECT_EQ(Selected(t), (std::vector<SInt32>{0, 2}));
  EXPECT_EQ(CountBitmapRecords(bits, t), 10) << "the caller's bitmap is left alone";
  ASSERT_EQ(SelectionFromBitmap(bits, t), noErr);
  // With the plain table number the same bitmap keeps all ten, stored or not.
  EXPECT_EQ(SelectionCount(t), 10);
  DisposeHandle(bits);
}

TEST_F(SelectionStoredTest, ListsGoToPagesWhenMemoryRunsOut) {
  SInt16 t = AddSlotsTable(10);
  // Without the cache pool the selection's blocks are platform handles,
  // whose allocations the memory hooks can refuse.
  ASSERT_EQ(SetCachePoolLimits(0), noErr);
  std::vector<SInt32> numbers{4, 8, 15, 16, 23, 42};
  ASSERT_EQ(SelectionFromList(t, numbers.data(), 6), noErr);
  ASSERT_EQ(Form(t), 'l');
  // 5,000 numbers need 20,000 bytes, more than the 8,192 left over, while a single page of 4,096
  // still fits.
  platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 8192);
  const OSErr err = ClearSelection(t, 5000);
  // The budget is lifted before the result is asserted, so that a failure here does not starve the
  // tests that follow.
  platform::sim::SetMemoryBudget(-1);
  ASSERT_EQ(err, noErr);
  EXPECT_EQ(Form(t), 'p');
  EXPECT_EQ(SelectionCount(t), 5000);
  EXPECT_EQ(GetSelectedRecordNumber(5, t), 42);
  EXPECT_EQ(GetSelectedRecordNumber(4999, t), -1);
  ASSERT_EQ(ClearSelection(t, 0), noErr);
  EXPECT_FALSE(PageFileExists(t));
  // The selection's blocks were made without the cache pool, so they are released before the pool
  // is turned on again.
  ReleaseTableSelection(*GetTableState(t));
  ASSERT_EQ(SetCachePoolLimits(8 << 20), noErr);
}

}  // namespace
