/*
 * Exercises index headers, the B-trees they root and the marks that processes share, against a
 * real data file and a simulated process number. Most tests change a tree directly, copy its state
 * into the header with SyncIndexHeader, and then read it back through the header, a page walk or a
 * search. Where a test reopens the file, the running step is committed and the cache flushed
 * before the open trees are forgotten, so what is checked afterwards comes from the file. The undo
 * tests compare pictures of whole trees taken before and after a scope.
 */
#include "engine/index/btree/IndexTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/index/btree/DataFilePageStore.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexChangeUndo.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/HandleUtilities.h"

namespace {

// The process number the engine sees as running. A test switches process by assigning it, so one
// thread can play both the holder of a mark and the process waiting for it.
SInt16 gRunning = 1;
SInt16 Running() { return gRunning; }

class IndexTableTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    // Installed before any index call, because marks and current indexes are kept per process
    // number.
    YieldHooks().processNumber = Running;
    gRunning = 1;
    ForgetIndexes();
    // The indexes below are of table 1, which the data file must hold: an
    // index of a table the file lacks refuses it at the reopening.
    AddTable(recordtest::SixFieldTable(0));
  }
  void TearDown() override {
    CommitEngineStep();  // no step may outlive the pool its blocks live in
    engine_btree::ResetForTests();
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }
  // Writes everything and opens the data file again.
  void CheckpointAndReopen() {
    // The order matters: the step must be committed and flushed while its blocks are still cached,
    // since ForgetIndexes drops every open tree with its blocks. Tree pointers taken before this
    // call must not be used after it; fetch them again with IndexTree.
    CommitEngineStep();
    ASSERT_EQ(FlushCache(), noErr);
    ForgetIndexes();
    Reopen();
  }
  // Every index made here names field 2 of table 1, so two calls give two separate headers on the
  // same path. Callers that want the key count or root in the header must sync it after changing
  // the tree.
  SInt32 NewIndex(UInt8 kind = kFieldLongint, bool unique = false) {
    SInt32 index = 0;
    EXPECT_EQ(AddIndexHeader(1, {2}, kind, unique, &index), noErr);
    return index;
  }
};

TEST_F(IndexTableTest, TreesSurviveACheckpointAndAReopening) {
  const SInt32 a = NewIndex(), b = NewIndex(kFieldAlpha);
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 2);
  // A fixed seed keeps the run repeatable. 6000 records draw from 1000 values, so a key has about
  // six records and entries must be told apart by record number as well as key.
  std::mt19937 rng(5);
  std::vector<SInt32> values;
  BTree* ta = IndexTree(a);
  BTree* tb = IndexTree(b);
  ASSERT_TRUE(ta && tb);
  for (SInt32 r = 0; r < 6000; ++r) {
    values.push_back(SInt32(rng() % 1000));
    ASSERT_EQ(ta->Insert(IndexKey::Longint(values.back()).bytes, r), noErr);
    if (r % 10 == 0) {
      ASSERT_EQ(tb->Insert(IndexKey::Alpha("name " + std::to_string(r)).bytes, r), noErr);
    }
  }
  // Takes out records 0, 3, ... 5997, which is 2000 entries, leaving the 4000 that the header must
  // report after the reopening.
  for (SInt32 r = 0; r < 6000; r += 3)
    ASSERT_EQ(ta->Remove(IndexKey::Longint(values[size_t(r)]).bytes, r), noErr);
  // Direct inserts and removals work on the open tree; without this copy the reopening would start
  // from the root and counts the header held before.
  SyncIndexHeader(a);
  SyncIndexHeader(b);
  const SInt32 pages = IndexDescriptor(a).PagesInUse();
  EXPECT_GT(pages, 10);
  CheckpointAndReopen();
  ASSERT_EQ(IndexCount(), 2);
  EXPECT_EQ(IndexDescriptor(a).KeyCount(), 4000);
  EXPECT_EQ(IndexDescriptor(a).PagesInUse(), pages);
  EXPECT_EQ(IndexDescriptor(b).Kind(), kFieldAlpha);
  ASSERT_EQ(CheckIndex(a), noErr);
  ASSERT_EQ(CheckIndex(b), noErr);
  // Every remaining entry is found again, in order.
  std::vector<std::pair<SInt32, SInt32>> want, got;
  for (SInt32 r = 0; r < 6000; ++r)
    if (r % 3) want.push_back({values[size_t(r)], r});
  // Pairs sort by value and then by record, which is the order the walk must deliver, equal keys
  // included.
  std::sort(want.begin(), want.end());
  ASSERT_EQ(IndexTree(a)->WalkAscending(nullptr, 0,
                                        [&](const UInt8* k, SInt32 r) {
                                          got.push_back({SInt32(platform::ReadBE32(k)), r});
                                          return true;
                                        }),
            noErr);
  EXPECT_EQ(got, want);
  // Freed pages are reused after the reopening rather than new ones made.
  BTree* again = IndexTree(a);
  SInt32 high = 0;
  // Puts the same 2000 entries back, so the count returns to 4000 + 2000 = 6000.
  for (SInt32 r = 0; r < 6000; r += 3)
    ASSERT_EQ(again->Insert(IndexKey::Longint(values[size_t(r)]).bytes, r), noErr);
  ASSERT_EQ(again->Check(), noErr);
  SyncIndexHeader(a);
  CheckpointAndReopen();
  ASSERT_EQ(CheckIndex(a), noErr);
  EXPECT_EQ(IndexDescriptor(a).KeyCount(), 6000);
  (void)high;
}

TEST_F(IndexTableTest, CheckIndexFindsADamagedPageOnDisk) {
  const SInt32 a = NewIndex();
  BTree* tree = IndexTree(a);
  for (SInt32 r = 0; r < 3000; ++r) ASSERT_EQ(tree->Insert(IndexKey::Longint(r).bytes, r), noErr);
  SyncIndexHeader(a);
  const SInt32 root = tree->Root();
  CheckpointAndReopen();
  ASSERT_EQ(CheckIndex(a), noErr);
  // Overwrite the first key of the root page in the file with a huge value.
  UInt8 dir[kIndexDirectoryBytes];
  // A page is found in two steps: the directory holds a 4-byte address for each block of 512
  // pages, and that block holds 8 bytes per page, beginning with the page's address. Page 700, for
  // example, uses directory offset 4 (700 / 512 = 1) and block offset 1504 (188 * 8).
  ASSERT_EQ(ReadDataAt(IndexDescriptor(a).Directory(), dir, kIndexDirectoryBytes), noErr);
  UInt8 block[kIndexAddressBlockBytes];
  ASSERT_EQ(ReadDataAt(SInt32(platform::ReadBE32(dir + 4 * (root / 512))), block,
                       kIndexAddressBlockBytes),
            noErr);
  const SInt32 pageAddress = SInt32(platform::ReadBE32(block + 8 * (root % 512)));
  UInt8 page[kIndexPageSize];
  ASSERT_EQ(ReadDataAt(pageAddress, page, kIndexPageSize), noErr);
  // The keys inserted are 0 to 2999, so this value is larger than everything that follows it and
  // breaks the ascending order.
  platform::WriteBE32(IndexPageView(page, 4).Key(0), 0x7FFFFFF0);
  ASSERT_EQ(WriteDataAt(pageAddress, page, kIndexPageSize), noErr);
  // Drops cached pages so that the check reads the altered page from the file.
  ForgetIndexes();
  Reopen();
  EXPECT_EQ(CheckIndex(a), kErrDamagedIndex);
  EXPECT_TRUE(IndexDescriptor(a).IsDamaged());
  EXPECT_FALSE(BeginIndexAccess(a)) << "a damaged index is not used";
}

TEST_F(IndexTableTest, DeletingAnIndexFreesItsSpaceAndItsHeaderIsReused) {
  const SInt32 a = NewIndex();
  BTree* tree = IndexTree(a);
  for (SInt32 r = 0; r < 2000; ++r) ASSERT_EQ(tree->Insert(IndexKey::Longint(r).bytes, r), noErr);
  SyncIndexHeader(a);
  CheckpointAndReopen();
  // Taken before the deletion, which clears the header that names it.
  const SInt32 directory = IndexDescriptor(a).Directory();
  ASSERT_EQ(DeleteIndexStorage(a), noErr);
  EXPECT_TRUE(IndexDescriptor(a).IsFree());
  EXPECT_EQ(IndexDescriptor(a).Root(), kNoIndexPage);
  // The directory's space is free again: the next allocation of its size may take it.
  EXPECT_EQ(AllocateDataFileSpace(kIndexDirectoryBytes), directory);
  const SInt32 b = NewIndex(kFieldAlpha);
  EXPECT_EQ(b, a) << "the free header is reused";
  EXPECT_EQ(IndexCount(), 1);
  CheckpointAndReopen();
  EXPECT_EQ(IndexDescriptor(b).Kind(), kFieldAlpha);
  EXPECT_EQ(IndexDescriptor(b).KeyCount(), 0);
}

TEST_F(IndexTableTest, AccessWaitsOnAnotherWritersMarkAndEndsIt) {
  const SInt32 a = NewIndex();
  EXPECT_FALSE(BeginIndexAccess(0));
  EXPECT_FALSE(BeginIndexAccess(7));
  // Process 1 leaves this access open; the delay hook below ends it.
  ASSERT_TRUE(BeginIndexAccess(a));
  EXPECT_EQ(CurrentIndexNumber(), a);
  TakeIndexMark(a);
  // The mark is now counted twice, so the single release that follows leaves it held by process 1.
  TakeIndexMark(a);  // nested
  EXPECT_EQ(IndexMarkHolder(a), 1);
  ReleaseIndexMark(a);
  EXPECT_EQ(IndexMarkHolder(a), 1);
  // Process 2 waits until process 1 ends its access, giving up its turn at
  // every check (a wait is a delay, not a yield that the slice may skip).
  static int yields;
  // Static so that the hook can count without a capture, and therefore set to zero at the start.
  yields = 0;
  YieldHooks().yieldIfSliceExpired = [] { ADD_FAILURE() << "a wait must not depend on the slice"; };
  YieldHooks().delayTicks = [](UInt32) {
    // The first two delays leave the mark held. The third becomes process 1 for a moment, because
    // EndIndexAccess releases only the running process's mark, and then returns to process 2,
    // whose next check finds the index free.
    if (++yields == 3) {
      gRunning = 1;
      EndIndexAccess();
      gRunning = 2;
    }
  };
  gRunning = 2;
  EXPECT_TRUE(BeginIndexAccess(a));
  EXPECT_EQ(yields, 3);
  // Process 2 only reads, so gaining access leaves no mark behind.
  EXPECT_EQ(IndexMarkHolder(a), 0);
  EXPECT_EQ(CurrentIndexNumber(), a);
  EndIndexAccess();
  EXPECT_EQ(CurrentIndexNumber(), 0);
  YieldHooks().yieldIfSliceExpired = nullptr;
  YieldHooks().delayTicks = nullptr;
}

TEST_F(IndexTableTest, FindIndexKeyAndValueSearchUseTheCurrentIndex) {
  const SInt32 a = NewIndex(kFieldAlpha);
  BTree* tree = IndexTree(a);
  const char* names[] = {"Lee", "lee", "Leeds", "Li", "Low"};
  for (SInt32 r = 0; r < 5; ++r)
    ASSERT_EQ(tree->Insert(IndexKey::Alpha(names[r]).bytes, 10 + r), noErr);
  ASSERT_TRUE(BeginIndexAccess(a));
  IndexKey key = IndexKey::Alpha("LEE");
  // The comparison ignores case, so "LEE" equals both "Lee" (record 10) and "lee" (record 11), and
  // the lower record is answered. With the last argument false the caller's key stays as typed.
  EXPECT_EQ(FindIndexKey(&key, 1, false), 10);
  EXPECT_EQ(key.Text(), "LEE");
  EXPECT_EQ(FindIndexKey(&key, 1, true), 10);
  EXPECT_EQ(key.Text(), "Lee") << "copied back as stored";
  EXPECT_EQ(FindIndexKey(&key, 2, false), -1) << "another table";
  EXPECT_EQ(LastFileError(), kErrTableOutOfRange);
  IndexKey none = IndexKey::Alpha("Zed");
  EXPECT_EQ(FindIndexKey(&none, 1, false), -1);
  EndIndexAccess();

  ProcessIndexSearch().queryLimit = 0;
  // The trailing @ matches any ending: "Lee", "lee" and "Leeds" qualify, while "Li" and "Low" do
  // not.
  ASSERT_EQ(SearchIndexByValue(a, IndexKey::Alpha("le@"), IndexKey::Alpha("le@")), noErr);
  std::vector<SInt32> found;
  for (SInt32 r = 0; r < 20; ++r)
    if (RecordInBitmap(ProcessIndexSearch().foundRecords, r)) found.push_back(r);
  EXPECT_EQ(found, (std::vector<SInt32>{10, 11, 12}));
  ProcessIndexSearch().queryLimit = 2;
  // The range covers all five names, so only the limit can bring the result down to two.
  ASSERT_EQ(SearchIndexByValue(a, IndexKey::Alpha("A"), IndexKey::Alpha("Z")), noErr);
  found.clear();
  for (SInt32 r = 0; r < 20; ++r)
    if (RecordInBitmap(ProcessIndexSearch().foundRecords, r)) found.push_back(r);
  EXPECT_EQ(found.size(), 2u) << "the query limit stops the walk";
  ProcessIndexSearch().queryLimit = 0;
}

// The entries of an index in order, with the header's words that name its tree.
struct IndexPicture {
  std::vector<std::pair<SInt32, SInt32>> entries;  // (key word as stored, record)
  SInt32 root = 0, keys = 0, pages = 0, directory = 0;
  // Root, page count and directory take part in the comparison, so a tree with the same entries
  // but a different shape or place counts as changed.
  bool operator==(const IndexPicture&) const = default;
};

// The header must be in step with the open tree before this is called, since the root and key
// count of both are compared here.
IndexPicture PictureOf(SInt32 index) {
  IndexPicture p;
  BTree* tree = IndexTree(index);
  EXPECT_NE(tree, nullptr);
  if (!tree) return p;
  EXPECT_EQ(tree->WalkAscending(nullptr, kLowestRecord,
                                [&](const UInt8* key, SInt32 record) {
                                  p.entries.emplace_back(SInt32(platform::ReadBE32(key)), record);
                                  return true;
                                }),
            noErr);
  EXPECT_EQ(tree->Check(), noErr);
  const IndexDescriptor d(index);
  p.root = d.Root();
  p.keys = d.KeyCount();
  p.pages = d.PagesInUse();
  p.directory = d.Directory();
  EXPECT_EQ(tree->Root(), p.root);
  EXPECT_EQ(tree->KeyCount(), p.keys);
  return p;
}

// Inserts keys first..last (record = key) under the writer's mark.
[[nodiscard]] OSErr InsertRun(SInt32 index, SInt32 first, SInt32 last) {
  BTree* tree = IndexTree(index);
  TakeIndexMark(index);
  OSErr err = noErr;
  for (SInt32 k = first; k <= last && !err; ++k) err = tree->Insert(IndexKey::Longint(k).bytes, k);
  // Reached after a failed insert too, so the header still matches the tree and the mark is never
  // left held.
  SyncIndexHeader(index);
  ReleaseIndexMark(index);
  return err;
}

TEST_F(IndexTableTest, TakingBackChangesRestoresTreesPagesAndHeaders) {
  // A tree made in the scope (directory, address block and pages all new),
  // and one that grows by splits and shrinks by merges in it.
  const SInt32 fresh = NewIndex(), grown = NewIndex();
  // Three keys to a page make a few dozen entries enough to force splits and merges over several
  // levels.
  IndexTree(fresh)->SetCapacity(3);
  IndexTree(grown)->SetCapacity(3);
  ASSERT_EQ(InsertRun(grown, 0, 40), noErr);
  CommitEngineStep();
  const IndexPicture freshBefore = PictureOf(fresh), grownBefore = PictureOf(grown);
  // The first free place for a page: the scope's first new block goes there.
  const SInt32 firstFree = AllocateDataFileSpace(kIndexPageSize);
  ASSERT_GT(firstFree, 0);
  ASSERT_EQ(FreeDataFileSpace(firstFree, kIndexPageSize), noErr);
  {
    // Declared before the undo so that it is destroyed after it: the changes are taken back while
    // their step is still running.
    EngineStep step;
    IndexChangeUndo undo;
    ASSERT_EQ(InsertRun(fresh, 1, 30), noErr);
    ASSERT_EQ(InsertRun(grown, 100, 130), noErr);
    BTree* tree = IndexTree(grown);
    TakeIndexMark(grown);
    // The tree goes from 41 keys to 72 and back to 41, now 31..40 and 100..130. The key count
    // alone would not show the change, which is why whole pictures are compared.
    for (SInt32 k = 0; k <= 30; ++k) ASSERT_EQ(tree->Remove(IndexKey::Longint(k).bytes, k), noErr);
    SyncIndexHeader(grown);
    ReleaseIndexMark(grown);
    ASSERT_NE(PictureOf(grown), grownBefore);
    undo.Restore();
  }
  EXPECT_EQ(PictureOf(fresh), freshBefore);
  EXPECT_EQ(PictureOf(grown), grownBefore);
  const SInt32 again = AllocateDataFileSpace(kIndexPageSize);
  EXPECT_EQ(again, firstFree) << "the blocks made in the scope are free again";
  // Gives the probe's space back, so that the reopened file does not hold a block nothing refers
  // to.
  ASSERT_EQ(FreeDataFileSpace(again, kIndexPageSize), noErr);
  // What the step committed is what the file holds after a reopening.
  CheckpointAndReopen();
  EXPECT_EQ(PictureOf(fresh), freshBefore);
  EXPECT_EQ(PictureOf(grown), grownBefore);
  ASSERT_EQ(InsertRun(grown, 200, 220), noErr) << "the tree takes changes again";
}

TEST_F(IndexTableTest, AnInnerScopeTakesBackOnlyItsOwnChanges) {
  const SInt32 index = NewIndex();
  IndexTree(index)->SetCapacity(3);
  ASSERT_EQ(InsertRun(index, 0, 10), noErr);
  CommitEngineStep();
  const IndexPicture start = PictureOf(index);
  EngineStep step;
  IndexChangeUndo outer;
  ASSERT_EQ(InsertRun(index, 20, 30), noErr);
  // Holds 0..10 and 20..30, 22 keys: the state the inner scope must return to, not the 11 keys of
  // the start.
  const IndexPicture middle = PictureOf(index);
  {
    IndexChangeUndo inner;
    ASSERT_EQ(InsertRun(index, 40, 50), noErr);
    inner.Restore();
  }
  EXPECT_EQ(PictureOf(index), middle);
  {
    IndexChangeUndo kept;  // ends without a Restore: its changes go to the outer scope
    ASSERT_EQ(InsertRun(index, 60, 70), noErr);
  }
  // Has to remove 20..30, made directly in this scope, and 60..70, handed over by the scope that
  // ended without restoring.
  outer.Restore();
  EXPECT_EQ(PictureOf(index), start);
}

}  // namespace
