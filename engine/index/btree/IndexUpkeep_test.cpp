/*
 * Checks index upkeep through the record layer: tests save, change or delete records of a
 * six-field table, then read the index trees back and compare their entries. The fixture gives the
 * table a name index and a unique Id index and installs the upkeep hook, so an ordinary save
 * reaches both trees. Searches, index-ordered listings and selection sorts then run over the keys
 * those saves left. Which process runs, and whether it is in a transaction, comes from two globals
 * read by installed hooks, so a test changes process by assigning a number. Record numbers start
 * at 0 in the order of saving, and the expected lists rely on that.
 */
#include "engine/index/btree/IndexUpkeep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexOrderSelection.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/SortSelection.h"
#include "framework/system/HandleUtilities.h"

using namespace recordtest;

namespace {

SInt16 gRunning = 1;
SInt16 Running() { return gRunning; }
bool gInTransaction = false;
// Only process 2 can be in the transaction, so setting gRunning to 1 steps outside it while
// gInTransaction stays true.
bool InTransaction() { return gInTransaction && gRunning == 2; }

class IndexUpkeepTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = Running;
    ForgetIndexes();
    people_ = AddTable(SixFieldTable(0));
    // Name (alpha) and Id (longint, unique) are indexed.
    ASSERT_EQ(AddIndexHeader(people_, {1}, kFieldAlpha, false, &names_), noErr);
    ASSERT_EQ(AddIndexHeader(people_, {2}, kFieldLongint, true, &ids_), noErr);
    // Index headers alone are not enough: upkeep picks fields by their indexed flag and index
    // number, so without this loop a save would gather no keys and both trees would stay empty.
    for (auto [field, index] : {std::pair<SInt16, SInt32>{1, names_}, {2, ids_}}) {
      FieldDescriptor d = S().Field(field);
      d.SetFlags(UInt8(d.Flags() | kFieldIndexed));
      d.SetIndexNumber(SInt16(index));
    }
    InstallIndexUpkeep();
    IndexTransactionHooks().transactionActive = InTransaction;
    gInTransaction = false;
  }
  void TearDown() override {
    CommitEngineStep();  // no step may outlive the pool its blocks live in
    engine_records::ResetForTests();
    engine_btree::ResetForTests();
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }
  TableStructure& S() { return *OpenTableStructures().Structure(people_); }

  // Edits only the current record's buffer; nothing reaches the file or the indexes until a save.
  // An alpha value carries its length in byte 0 and its text from byte 1, so "Ada" is stored as 3,
  // A, d, a.
  void SetPerson(const std::string& name, SInt32 id) {
    TableState* s = GetTableState(people_);
    FieldValue v;
    v.longValue = id;
    ASSERT_EQ(SetRecordFieldValue(S(), *s->record, 2, v), noErr);
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    ASSERT_EQ(SetRecordFieldValue(S(), *s->record, 1, v), noErr);
  }
  // The current record number is handed out whether or not the save succeeded, so callers must
  // check the result first. EXPECT is used because ASSERT cannot return from a function that has a
  // result.
  [[nodiscard]] OSErr SaveNew(const std::string& name, SInt32 id, SInt32* record = nullptr) {
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    SetPerson(name, id);
    OSErr err = SaveNewRecord(people_);
    if (record) *record = GetTableState(people_)->currentRecord;
    return err;
  }
  // Every (key, record) of an index, keys as text or numbers.
  std::vector<std::string> Entries(SInt32 index) {
    std::vector<std::string> out;
    BTree* tree = IndexTree(index);
    EXPECT_NE(tree, nullptr);
    // The tree's own structure check comes before the walk, so each comparison of entries also
    // proves the tree is still well formed after the changes before it.
    EXPECT_EQ(tree->Check(), noErr);
    EXPECT_EQ(tree->WalkAscending(nullptr, 0,
                                  [&](const UInt8* k, SInt32 r) {
                                    IndexKey key;
                                    key.type = tree->KeyType();
                                    // The walk hands out raw key bytes; with the tree's key type
                                    // set beside them, the key can be read as text or as a number.
                                    // Id 3 of record 1 becomes "3/1".
                                    std::memcpy(key.bytes, k, size_t(tree->KeyWidth()));
                                    out.push_back((key.type == kFieldAlpha
                                                       ? std::string(key.Text())
                                                       : std::to_string(key.Number())) +
                                                  "/" + std::to_string(r));
                                    return true;
                                  }),
              noErr);
    return out;
  }

  SInt16 people_ = 0;
  SInt32 names_ = 0, ids_ = 0;
};

TEST_F(IndexUpkeepTest, SavesKeepEveryIndexedFieldInStep) {
  SInt32 a = -1, b = -1;
  ASSERT_EQ(SaveNew("Ada", 7, &a), noErr);
  ASSERT_EQ(SaveNew("bob", 3, &b), noErr);
  EXPECT_EQ(Entries(names_), (std::vector<std::string>{"Ada/0", "bob/1"}));
  EXPECT_EQ(Entries(ids_), (std::vector<std::string>{"3/1", "7/0"}));
  // A changed record moves its keys; a key changed only in case is stored as typed.
  ASSERT_EQ(GotoRecord(b, people_), noErr);
  // "bob" and "Bob" differ as bytes, so the difference holds one removal and one addition for the
  // name index. Id 3 gives way to 9, which moves record 1 behind record 0 in the Id order.
  SetPerson("Bob", 9);
  ASSERT_EQ(SaveCurrentRecord(people_, nullptr), noErr);
  EXPECT_EQ(Entries(names_), (std::vector<std::string>{"Ada/0", "Bob/1"}));
  EXPECT_EQ(Entries(ids_), (std::vector<std::string>{"7/0", "9/1"}));
  // One removal and one insertion must leave the count in the index header where it was.
  EXPECT_EQ(IndexDescriptor(ids_).KeyCount(), 2);
  // A deletion takes them out.
  ASSERT_EQ(RemoveRecordFromIndexes(S(), *GetTableState(people_)->record, ~b), noErr);
  // For record 1 the call passed ~1, which is -2, and upkeep complements it back to 1. The keys to
  // remove came from the loaded buffer, which still held "Bob" and 9.
  EXPECT_EQ(Entries(names_), (std::vector<std::string>{"Ada/0"}));
  EXPECT_EQ(Entries(ids_), (std::vector<std::string>{"7/0"}));
}

TEST_F(IndexUpkeepTest, RangeSearchAndIndexOrderOfAField) {
  for (auto [name, id] :
       {std::pair<const char*, SInt32>{"Ada", 7}, {"bob", 3}, {"Cy", 5}, {"dee", 9}})
    ASSERT_EQ(SaveNew(name, id), noErr);
  // Looks at the running process's found set for records 0 to 7 only, which is enough for the four
  // saved here.
  auto found = [] {
    std::vector<SInt32> out;
    for (SInt32 r = 0; r < 8; ++r)
      if (RecordInBitmap(ProcessIndexSearch().foundRecords, r)) out.push_back(r);
    return out;
  };
  struct Case {
    const char* what;
    SInt16 field;
    // Bounds travel through shared query values and not as arguments, so each case must fill them
    // just before its search.
    void (*bounds)();
    OSErr result;
    std::vector<SInt32> records;
  };
  const Case cases[] = {
      {"longint bounds",
       2,
       [] {
         // Both ends count: Ids 5 and 7 fall within 4 to 7, which gives records 2 and 0, listed
         // here by record number.
         QueryBoundValues().longint = {IndexKey::Longint(4), IndexKey::Longint(7)};
       },
       noErr,
       {0, 2}},
      {"alpha prefix",
       1,
       [] {
         // The same pattern serves as both bounds; the @ stands for any ending, and case is
         // ignored, so "B@" finds "bob".
         QueryBoundValues().alpha = {IndexKey::Alpha("B@"), IndexKey::Alpha("B@")};
       },
       noErr,
       {1}},
      {"alpha range, case folded",
       1,
       [] {
         QueryBoundValues().alpha = {IndexKey::Alpha("ADA"), IndexKey::Alpha("cy")};
       },
       noErr,
       {0, 1, 2}},
      {"a field without index", 3, [] {}, kErrFieldWithoutIndex, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.bounds();
    EXPECT_EQ(SearchIndexRange(S(), c.field, people_), c.result);
    if (c.result == noErr) {
      EXPECT_EQ(found(), c.records);
    }
  }
  // The structure belongs to people_, so a table number that does not go with it is refused.
  EXPECT_EQ(SearchIndexRange(S(), 2, people_ + 1), kErrTableOutOfRange);
  std::vector<SInt32> order;
  // Ids 3, 5, 7, 9 belong to records 1, 2, 0, 3. A limit of 0 returns them all; the call after it
  // asks for descending order and stops at two, Ids 9 and 7.
  ASSERT_EQ(CollectRecordsInIndexOrder(S(), 2, false, 0, &order), noErr);
  EXPECT_EQ(order, (std::vector<SInt32>{1, 2, 0, 3}));
  ASSERT_EQ(CollectRecordsInIndexOrder(S(), 2, true, 2, &order), noErr);
  EXPECT_EQ(order, (std::vector<SInt32>{3, 0}));
  EXPECT_EQ(CollectRecordsInIndexOrder(S(), 4, true, 2, &order), kErrFieldWithoutIndex);
}

TEST_F(IndexUpkeepTest, SelectionsInIndexOrder) {
  for (auto [name, id] :
       {std::pair<const char*, SInt32>{"Ada", 7}, {"bob", 3}, {"Cy", 5}, {"dee", 9}})
    ASSERT_EQ(SaveNew(name, id), noErr);
  std::vector<SInt32> got;
  ASSERT_TRUE(SelectAllInIndexOrder(people_, 2, 0));
  ASSERT_EQ(GetSelectionRecords(people_, &got), noErr);
  EXPECT_EQ(got, (std::vector<SInt32>{1, 2, 0, 3}));
  // A negative table number asks for descending order. The names run dee, Cy, bob, Ada, and the
  // limit of three leaves out Ada, record 0.
  ASSERT_TRUE(SelectAllInIndexOrder(SInt16(-people_), 1, 3));
  ASSERT_EQ(GetSelectionRecords(people_, &got), noErr);
  EXPECT_EQ(got, (std::vector<SInt32>{3, 2, 1})) << "names descending, three of them";
  EXPECT_FALSE(SelectAllInIndexOrder(people_, 3, 0));
  EXPECT_EQ(LastFileError(), kErrFieldWithoutIndex);
  struct Case {
    std::vector<SInt32> selection;
    bool ascending;
    std::vector<SInt32> want;
  };
  const Case cases[] = {
      {{3, 1, 0}, true, {1, 0, 3}},
      {{3, 1, 0}, false, {3, 0, 1}},
      {{}, true, {}},
      {{2, 77}, true, {2, 77}},  // a number the index lacks stays, after the rest
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SelectionFromList(people_, c.selection.data(), SInt32(c.selection.size())), noErr);
    // Here true means ascending, the opposite of the flag of CollectRecordsInIndexOrder. Records
    // 3, 1, 0 have Ids 9, 3, 7, so ascending order gives 1, 0, 3.
    ASSERT_EQ(SortSelectionByIndex(people_, 2, c.ascending), noErr);
    ASSERT_EQ(GetSelectionRecords(people_, &got), noErr);
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(IndexUpkeepTest, AUniqueClashRefusesTheSaveAndChangesNoIndex) {
  ASSERT_EQ(SaveNew("Ada", 7), noErr);
  // "Eve" is a free name, but Id 7 belongs to record 0. Unique keys are checked before any tree is
  // touched, so the name is not inserted either.
  EXPECT_EQ(SaveNew("Eve", 7), kErrDuplicateKey);
  EXPECT_EQ(Entries(names_), (std::vector<std::string>{"Ada/0"})) << "no key of the refused save";
  EXPECT_EQ(Entries(ids_), (std::vector<std::string>{"7/0"}));
  EXPECT_EQ(CountTableRecords(people_), 1);
}

// A changed record whose new key a unique index already holds is refused,
// and what is stored stays as it was: the record and every index keep the
// version saved before.
TEST_F(IndexUpkeepTest, AUniqueClashOfAChangedRecordKeepsTheStoredVersion) {
  SInt32 a = -1, b = -1;
  ASSERT_EQ(SaveNew("Ada", 7, &a), noErr);
  ASSERT_EQ(SaveNew("Bob", 8, &b), noErr);
  ASSERT_EQ(GotoRecord(b, people_), noErr);
  // Both keys change but only the Id clashes: the holder of 7 is record 0, not record 1. Had
  // record 1 held 7 itself, the check would have let it pass.
  SetPerson("Bea", 7);
  EXPECT_EQ(SaveCurrentRecord(people_, nullptr), kErrDuplicateKey);
  EXPECT_EQ(Entries(names_), (std::vector<std::string>{"Ada/0", "Bob/1"}));
  EXPECT_EQ(Entries(ids_), (std::vector<std::string>{"7/0", "8/1"}));
  RecordBuffer* stored = nullptr;
  // Reads into a separate buffer, because the current record's buffer is the one that was edited
  // to Id 7 and would not show what is stored.
  ASSERT_EQ(ReadRecordIntoBuffer(S(), &stored, b, people_, false, false), noErr);
  FieldValue v;
  ASSERT_EQ(GetRecordFieldValue(S(), *stored, 2, &v), noErr);
  EXPECT_EQ(v.longValue, 8) << "the refused change did not reach the stored record";
  DisposeRecordBuffer(stored);
}

TEST_F(IndexUpkeepTest, InsideATransactionKeysGoToTheOverlayUntilValidation) {
  ASSERT_EQ(SaveNew("Ada", 7), noErr);
  // Builds a record that is never saved, so the test can call upkeep directly with a transaction
  // record number. The caller disposes of the buffer.
  auto buffer = [&](const std::string& name, SInt32 id) {
    RecordBuffer* b = NewRecordBuffer(S(), true);
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(S(), *b, 2, v), noErr);
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    EXPECT_EQ(SetRecordFieldValue(S(), *b, 1, v), noErr);
    return b;
  };
  auto find = [&](const char* name) {
    EXPECT_TRUE(BeginIndexAccess(names_));
    IndexKey k = IndexKey::Alpha(name);
    const SInt32 r = FindIndexKey(&k, people_, false);
    EndIndexAccess();
    return r;
  };
  // Process 2 works inside a transaction.
  gInTransaction = true;
  gRunning = 2;
  RecordBuffer* ada = buffer("Ada", 7);
  // With no old version, both keys count as added. The lookup goes through the overlay to the
  // shared tree and finds Id 7 at record 0, so the refusal comes before "Ada" enters the overlay.
  EXPECT_EQ(UpdateRecordIndexes(people_, kFirstTransactionRecord, nullptr, ada), kErrDuplicateKey)
      << "a unique key held outside the transaction is refused at once";
  RecordBuffer* eve = buffer("Eve", 8);
  ASSERT_EQ(UpdateRecordIndexes(people_, kFirstTransactionRecord, nullptr, eve), noErr);
  EXPECT_EQ(find("EVE"), kFirstTransactionRecord) << "the transaction sees its own record";
  EXPECT_EQ(Entries(names_), (std::vector<std::string>{"Ada/0"}))
      << "the shared tree holds validated keys only";
  // "@" alone matches every name, so one search must report both the stored record and the
  // transaction's. Bit 0 of the second bitmap stands for kFirstTransactionRecord.
  ASSERT_EQ(SearchIndexByValue(names_, IndexKey::Alpha("@"), IndexKey::Alpha("@")), noErr);
  EXPECT_TRUE(RecordInBitmap(ProcessIndexSearch().foundRecords, 0));
  EXPECT_TRUE(RecordInBitmap(ProcessIndexSearch().foundTransactionRecords, 0))
      << "transaction records go to the second bitmap";
  // Process 1, outside, does not see it, and takes key 8 first.
  gRunning = 1;
  EXPECT_EQ(find("Eve"), -1);
  // Process 2's claim on Id 8 lives only in its overlay, so it does not block this save. The clash
  // comes to light when process 2 validates.
  ASSERT_EQ(SaveNew("Max", 8), noErr);
  // Validation refuses before any tree changes.
  gRunning = 2;
  EXPECT_EQ(ApplyTransactionIndexOverlays(nullptr), kErrDuplicateKey);
  EXPECT_EQ(Entries(names_), (std::vector<std::string>{"Ada/0", "Max/1"}));
  EXPECT_EQ(Entries(ids_), (std::vector<std::string>{"7/0", "8/1"}));
  // Eve's keys must go before the next attempt, which uses the same transaction record number;
  // otherwise her Id 8 would clash with Max again.
  DropTransactionIndexOverlays();
  // A transaction without a clash lands with the record's final number.
  RecordBuffer* zoe = buffer("Zoe", 9);
  ASSERT_EQ(UpdateRecordIndexes(people_, kFirstTransactionRecord, nullptr, zoe), noErr);
  // The function maps the transaction's number to the final one: the first transaction record
  // becomes 0 + 5, so both of Zoe's keys land in the trees with record 5.
  ASSERT_EQ(ApplyTransactionIndexOverlays([](SInt32 r) { return r - kFirstTransactionRecord + 5; }),
            noErr);
  EXPECT_EQ(Entries(names_), (std::vector<std::string>{"Ada/0", "Max/1", "Zoe/5"}));
  EXPECT_EQ(Entries(ids_), (std::vector<std::string>{"7/0", "8/1", "9/5"}));
  for (RecordBuffer* b : {ada, eve, zoe}) DisposeRecordBuffer(b);
  // SetUp clears gInTransaction but not gRunning, so the process number has to be put back here
  // for the next test.
  gRunning = 1;
  gInTransaction = false;
}

}  // namespace
