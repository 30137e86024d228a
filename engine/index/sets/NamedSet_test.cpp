/*
 * Drives the named set calls on real table states and reads most results back by turning a set
 * into its table's selection, so bits, order and transaction records are checked together. Sets
 * come from selections, record lists or wire records built by hand. The tests steer the calls
 * through shared state: the running process number, a table's current record, its slot count and
 * its number of new transaction records, each put in place before the call that depends on it.
 * Reading a set back replaces the table's selection, so a test that needs its earlier selection
 * has to lay it again.
 */
#include "engine/index/sets/NamedSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

// Turns a C string into a length byte followed by the characters, with no terminator: "ab" becomes
// 2, 'a', 'b'. The length is one byte, so a text may have at most 255 characters. A temporary
// lives to the end of the full expression, long enough for the call it is passed to but not for a
// pointer kept afterwards.
struct PName {
  Str255 bytes;
  PName(const char* s) {  // NOLINT: names read as text in the tables below
    bytes[0] = UInt8(std::strlen(s));
    std::memcpy(bytes + 1, s, bytes[0]);
  }
  operator ConstStringPtr() const { return bytes; }
};

class NamedSetTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    a_ = AddSlotsTable(100);
    b_ = AddSlotsTable(50);
  }
  // The set lists belong to processes rather than to the fixture, so sets left here would be found
  // by the next test. Process 2 is included because one test switches to it. The sets go before
  // the base class takes its state down.
  void TearDown() override {
    DisposeProcessNamedSets(1);
    DisposeProcessNamedSets(2);
    DisposeSharedNamedSets();
    DisposeProcessNamedSelections(1);
    SelectionTest::TearDown();
  }
  // Leaves the records as the table's current selection too. The order given is lost in the set,
  // which holds only bits. A failed ASSERT returns from this helper, not from the calling test.
  void MakeSet(const char* name, SInt16 table, std::vector<SInt32> records) {
    ASSERT_EQ(SelectionFromList(table, records.data(), SInt32(records.size())), noErr);
    ASSERT_EQ(CreateSetFromSelection(PName(name), table, 0), 0);
  }
  // The table number comes from the set itself, so the caller need not know it. The price is that
  // the table's selection is overwritten.
  std::vector<SInt32> SetRecords(const char* name) {
    SInt16 table = 0;
    SInt32 position = 0, count = 0;
    EXPECT_EQ(UseSetAsSelection(PName(name), &table, &position, &count), 0);
    return Selected(table);
  }
  SInt16 a_ = 0, b_ = 0;
};

TEST_F(NamedSetTest, CombineSets) {
  struct Case {
    SInt16 operation;
    // With A = {1, 3, 40, 99} and B = {3, 40, 77}, "and" keeps the common 3 and 40, "or" gives all
    // five numbers, and "and not" leaves 1 and 99.
    std::vector<SInt32> expected;
  } cases[] = {{1, {3, 40}}, {2, {1, 3, 40, 77, 99}}, {3, {1, 99}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Both operands are made anew in each round, because the end of the previous round wrote its
    // result over A.
    MakeSet("A", a_, {99, 3, 1, 40});
    MakeSet("B", a_, {40, 77, 3});
    EXPECT_EQ(CombineSets(c.operation, PName("A"), PName("B"), PName("R")), 0);
    EXPECT_EQ(SetRecords("R"), c.expected);
    EXPECT_EQ(CountRecordsInSet(PName("R")), SInt32(c.expected.size()));
    // The result may be one of the operands.
    EXPECT_EQ(CombineSets(c.operation, PName("A"), PName("B"), PName("A")), 0);
    EXPECT_EQ(SetRecords("A"), c.expected);
  }
}

// A table that has no records yet gives its sets no bits at all: every call
// must work on zero bytes (the sanitizer build catches a copy into an empty
// buffer), and a transaction's new records still combine.
TEST_F(NamedSetTest, SetsOfATableWithoutRecords) {
  const SInt16 empty = AddSlotsTable(0);
  ASSERT_EQ(CreateEmptySet(PName("A"), empty), 0);
  ASSERT_EQ(CreateEmptySet(PName("B"), empty), 0);
  EXPECT_EQ(NamedSetBitCount(FindNamedSet(PName("A"))), 0);
  for (SInt16 operation : {1, 2, 3}) {
    SCOPED_TRACE(operation);
    EXPECT_EQ(CombineSets(operation, PName("A"), PName("B"), PName("R")), 0);
    EXPECT_EQ(CountRecordsInSet(PName("R")), 0);
    EXPECT_EQ(NamedSetTable(FindNamedSet(PName("R"))), empty);
  }
  EXPECT_EQ(CopySet(PName("A"), PName("C")), 0);
  EXPECT_EQ(SetRecords("C"), std::vector<SInt32>{});
  // The transaction's own records are kept apart and combine on their own.
  GetTableState(empty)->transactionNewRecords = 2;
  // The current record is bit 1 of the transaction copy. The count of 2 new records has to be set
  // first, as it is what makes bits 0 and 1 valid there.
  GetTableState(empty)->currentRecord = kFirstTransactionRecord + 1;
  ASSERT_EQ(AddRecordToSet(PName("A"), empty, 1), 0);
  // Only A has a transaction record and B has none at all, so "and" must drop it while "or" and
  // "and not" keep it. A missing copy therefore has to act as an empty one.
  struct Case {
    SInt16 operation;
    bool kept;
  } cases[] = {{1, false}, {2, true}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(CombineSets(c.operation, PName("A"), PName("B"), PName("R")), 0);
    EXPECT_EQ(IsRecordInNamedSet(PName("R"), kFirstTransactionRecord + 1), c.kept);
    // Bit 0 was never set; finding it would mean the record number was shifted by one on its way
    // to the copy.
    EXPECT_FALSE(IsRecordInNamedSet(PName("R"), kFirstTransactionRecord));
  }
}

TEST_F(NamedSetTest, ErrorsOfTheSetCalls) {
  MakeSet("A", a_, {1});
  MakeSet("Other", b_, {2});
  // The calls run while the array is being filled, in the order written, so all of them are done
  // before the loop compares the answers and before the check that no "R" was left behind.
  struct Case {
    const char* what;
    SInt16 result;
    SInt16 expected;
  } cases[] = {
      {"combine with a missing set", CombineSets(2, PName("A"), PName("none"), PName("R")), 39},
      {"combine sets of two tables", CombineSets(1, PName("A"), PName("Other"), PName("R")), 35},
      {"copy a missing set", CopySet(PName("none"), PName("R")), 39},
      {"add to a missing set", AddRecordToSet(PName("none"), a_, 1), 39},
      {"clear a missing set", ClearNamedSet(PName("none")), 39},
      {"use a missing set", UseSetAsSelection(PName("none"), nullptr, nullptr, nullptr), 39},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(FindNamedSet(PName("R")), nullptr) << "a failed call made its result set";
  // Cleared first so that the 39 read below can only come from the membership test, not from one
  // of the calls above.
  LastFileError() = 0;
  EXPECT_FALSE(IsRecordInNamedSet(PName("none"), 1));
  EXPECT_EQ(LastFileError(), 39);
  // Starts at a nonzero value so that the 0 written for a missing set is visible.
  SInt16 table = 5;
  UseSetAsSelection(PName("none"), &table, nullptr, nullptr);
  EXPECT_EQ(table, 0);
}

TEST_F(NamedSetTest, RecordsInAndOutAndTheTransactionCopy) {
  ASSERT_EQ(CreateEmptySet(PName("S"), a_), 0);
  EXPECT_EQ(NamedSetBitCount(FindNamedSet(PName("S"))), 100);
  TableState* s = GetTableState(a_);
  s->currentRecord = 7;
  EXPECT_EQ(AddRecordToSet(PName("S"), a_, 1), 0);
  EXPECT_TRUE(IsRecordInNamedSet(PName("S"), 7));
  // -1 stands for the table's current record, which is 7 at this point.
  EXPECT_TRUE(IsRecordInNamedSet(PName("S"), -1));
  // A record beyond the set's bits grows it to the table's records.
  ASSERT_EQ(SetRecordSlotCount(a_, 300), noErr);
  // The set has 100 bits, so record 250 lies outside it. It grows to the table's 300 slots rather
  // than to the 251 bits this record needs.
  s->currentRecord = 250;
  EXPECT_EQ(AddRecordToSet(PName("S"), a_, 1), 0);
  EXPECT_EQ(NamedSetBitCount(FindNamedSet(PName("S"))), 300);
  // A transaction record goes to the copy.
  s->transactionNewRecords = 4;
  s->currentRecord = kFirstTransactionRecord + 2;
  EXPECT_EQ(AddRecordToSet(PName("S"), a_, 1), 0);
  EXPECT_TRUE(IsRecordInNamedSet(PName("S"), kFirstTransactionRecord + 2));
  // Transaction record k and stored record k share a bit number but live in different bitmaps;
  // record 2 must not appear in the set itself.
  EXPECT_FALSE(IsRecordInNamedSet(PName("S"), 2));
  // Two stored records, 7 and 250, plus one in the transaction copy.
  EXPECT_EQ(CountRecordsInSet(PName("S")), 3);
  EXPECT_EQ(SetRecords("S"), (std::vector<SInt32>{7, 250, kFirstTransactionRecord + 2}));
  // Nothing happens for a set of another table; removing works.
  s->currentRecord = 7;
  // Asks for a removal with the wrong table while 7 is current in the right one: the call answers
  // 0, yet record 7 has to stay.
  EXPECT_EQ(AddRecordToSet(PName("S"), b_, 0), 0);
  EXPECT_TRUE(IsRecordInNamedSet(PName("S"), 7));
  EXPECT_EQ(AddRecordToSet(PName("S"), a_, 0), 0);
  EXPECT_FALSE(IsRecordInNamedSet(PName("S"), 7));
  EXPECT_EQ(ClearNamedSet(PName("S")), 0);
  EXPECT_EQ(TransactionSetCopy(PName("S"), false), nullptr);
}

TEST_F(NamedSetTest, InterprocessScope) {
  MakeSet("<>shared", a_, {5, 6});
  MakeSet("own", a_, {9});
  // From here the calls run as another process, which sees the prefixed name but not the plain
  // one.
  running_ = 2;
  EXPECT_NE(FindNamedSet(PName("<>shared")), nullptr);
  EXPECT_EQ(FindNamedSet(PName("own")), nullptr);
  EXPECT_EQ(CountRecordsInSet(PName("<>shared")), 2);
  // The source is shared but the destination name is plain, so the copy belongs to process 2
  // alone.
  EXPECT_EQ(CopySet(PName("<>shared"), PName("mine")), 0);
  // Each list holds only its own scope's sets.
  const auto listed = [](SInt16 process) {
    std::vector<Handle> sets = NamedSetList(process);
    std::vector<std::string> names;
    // The name in the record has no terminator, so the string is built from its length byte and
    // the characters after it.
    for (Handle set : sets)
      names.emplace_back(reinterpret_cast<const char*>(*set) + kNamedSetName + 1,
                         size_t(UInt8((*set)[kNamedSetName])));
    return names;
  };
  EXPECT_EQ(listed(1), std::vector<std::string>{"own"});
  EXPECT_EQ(listed(2), std::vector<std::string>{"mine"});
  EXPECT_EQ(listed(0).size(), 1u);
  EXPECT_TRUE(listed(3).empty());
  DisposeProcessNamedSets(2);
  EXPECT_NE(FindNamedSet(PName("<>shared")), nullptr) << "a process's end keeps shared sets";
  running_ = 1;
  EXPECT_EQ(FindNamedSet(PName("mine")), nullptr);
  EXPECT_NE(FindNamedSet(PName("own")), nullptr);
  // The empty name is the default set.
  MakeSet("", a_, {1});
  EXPECT_NE(FindNamedSet(PName("UserSet")), nullptr);
}

TEST_F(NamedSetTest, RecordListsAndWireRecords) {
  // Deliberately unsorted: a selection keeps the order 8, 2, 5, while a set gives its records back
  // as 2, 5, 8.
  std::vector<SInt32> list{8, 2, 5};
  EXPECT_EQ(CreateSetFromRecordList(a_, PName(""), 0, 3, list.data()), 0);
  EXPECT_EQ(Selected(a_), list);
  EXPECT_EQ(CreateSetFromRecordList(a_, PName("ns"), 1, 3, list.data()), 0);
  EXPECT_EQ(FindNamedSelection(PName("ns"))->Count(), 3);
  EXPECT_EQ(CreateSetFromRecordList(a_, PName("set"), 2, 3, list.data()), 0);
  EXPECT_EQ(SetRecords("set"), (std::vector<SInt32>{2, 5, 8}));
  EXPECT_EQ(SetLockedSet(a_, {}), 0);
  EXPECT_EQ(CountRecordsInSet(PName("LockedSet")), 0);
  // A set record travels whole; one claiming more bits than it holds is refused.
  Handle set = FindNamedSet(PName("set"));
  // Works on a copy of the record, so the edits below leave the set in the list untouched.
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*set),
                           reinterpret_cast<UInt8*>(*set) + GetHandleSize(set));
  EXPECT_EQ(platform::ReadBE16(bytes.data() + kNamedSetTable), UInt16(a_));
  // Changes "set" to "Tet", so the record is stored as a second set instead of replacing its
  // source.
  bytes[kNamedSetName + 1] = 'T';
  ASSERT_EQ(StoreNamedSetRecord(bytes.data(), SInt32(bytes.size())), noErr);
  EXPECT_EQ(SetRecords("Tet"), (std::vector<SInt32>{2, 5, 8}));
  // 100,000 bits would need 12,500 bytes after the head, far more than a set over 100 records
  // carries.
  platform::WriteBE32(bytes.data() + kNamedSetBitCount, 100000);
  EXPECT_EQ(StoreNamedSetRecord(bytes.data(), SInt32(bytes.size())), paramErr);
  // Puts the true bit count back so that the table number is the only thing wrong in the next
  // call.
  platform::WriteBE32(bytes.data() + kNamedSetBitCount, 100);
  platform::WriteBE16(bytes.data() + kNamedSetTable, 99);
  EXPECT_EQ(StoreNamedSetRecord(bytes.data(), SInt32(bytes.size())), kErrTableOutOfRange);
}

// A record received whole is kept under its name as the lookups see it, and
// with the transaction flag becomes the transaction copy of that name,
// leaving the set itself as it was.
TEST_F(NamedSetTest, WholeRecordsKeepTheirNameAndCanBeTheTransactionCopy) {
  // Builds a record from the layout alone, without the set calls. 100 bits take 13 bytes after the
  // head; record 60 is byte 96 + 7 with value 1 << 4. Each record must be below the bit count, or
  // the write would leave the buffer.
  auto record = [&](const std::string& name, SInt32 bits, std::vector<SInt32> records) {
    std::vector<UInt8> bytes(size_t(kNamedSetHeadSize) + size_t((bits + 7) / 8), 0);
    platform::WriteBE16(bytes.data() + kNamedSetTable, UInt16(a_));
    platform::WriteBE32(bytes.data() + kNamedSetBitCount, UInt32(bits));
    bytes[kNamedSetName] = UInt8(name.size());
    std::memcpy(bytes.data() + kNamedSetName + 1, name.data(), name.size());
    for (SInt32 r : records) bytes[size_t(kNamedSetHeadSize + r / 8)] |= UInt8(1 << (r % 8));
    return bytes;
  };
  struct Case {
    const char* what;
    std::string name;
    const char* lookup;
  } cases[] = {
      {"the empty name is the default set", "", "UserSet"},
      {"the pair is the interprocess prefix", "<>w", "<>w"},
      {"a plain name", "w", "w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> bytes = record(c.name, 100, {4, 60});
    ASSERT_EQ(StoreNamedSetRecord(bytes.data(), SInt32(bytes.size())), noErr);
    EXPECT_EQ(SetRecords(c.lookup), (std::vector<SInt32>{4, 60}));
    // Stored again, it replaces the first rather than standing beside it.
    bytes = record(c.name, 100, {5});
    ASSERT_EQ(StoreNamedSetRecord(bytes.data(), SInt32(bytes.size())), noErr);
    EXPECT_EQ(SetRecords(c.lookup), (std::vector<SInt32>{5}));
  }
  // Six stores under three names leave two sets in the process's list, "UserSet" and "w", and one
  // in the shared list.
  EXPECT_EQ(NamedSetList(1).size(), 2u);
  EXPECT_EQ(NamedSetList(0).size(), 1u);

  // Bits of a transaction copy count only below this number, so it must be set before the copy's
  // records can be seen.
  GetTableState(a_)->transactionNewRecords = 3;
  std::vector<UInt8> copy = record("w", 3, {2});
  ASSERT_EQ(StoreNamedSetRecord(copy.data(), SInt32(copy.size()), true), noErr);
  EXPECT_TRUE(IsRecordInNamedSet(PName("w"), kFirstTransactionRecord + 2));
  EXPECT_EQ(SetRecords("w"), (std::vector<SInt32>{5, kFirstTransactionRecord + 2}));
  // Had the second copy been merged into the first, bit 2 would still be set and 18,000,002 would
  // be listed as well.
  copy = record("w", 3, {0});
  ASSERT_EQ(StoreNamedSetRecord(copy.data(), SInt32(copy.size()), true), noErr);
  EXPECT_EQ(SetRecords("w"), (std::vector<SInt32>{5, kFirstTransactionRecord}));
}

}  // namespace

namespace {

// Transaction record 18,000,000 + k becomes record 90 + k; k = 1 was dropped.
SInt32 FinalNumber(SInt16, SInt32 record) {
  const SInt32 k = record - kFirstTransactionRecord;
  return k == 1 ? -1 : 90 + k;
}

TEST_F(NamedSetTest, ValidatedTransactionRecordsJoinSetsAndSelections) {
  TableState* s = GetTableState(a_);
  s->transactionNewRecords = 3;
  // Stored and transaction numbers are mixed so that the end of the test can tell a set, which
  // comes back ascending, from a selection, which keeps its places.
  std::vector<SInt32> list{5, kFirstTransactionRecord + 0, kFirstTransactionRecord + 1, 7,
                           kFirstTransactionRecord + 2};
  ASSERT_EQ(CreateSetFromRecordList(a_, PName("S"), 2, 5, list.data()), 0);
  ASSERT_EQ(SelectionFromList(a_, list.data(), 5), noErr);
  ASSERT_EQ(SetRecordSlotCount(a_, 100), noErr);  // the validation gave the records slots 90-92
  ASSERT_EQ(ApplyTransactionSets(FinalNumber), noErr);
  EXPECT_EQ(TransactionSetCopy(PName("S"), false), nullptr);
  EXPECT_EQ(SetRecords("S"), (std::vector<SInt32>{5, 7, 90, 92}));
  // Reading the set back has just replaced the table's selection, so the list with the transaction
  // numbers is laid again before renumbering. Record 1 of the transaction leaves and the others
  // are renumbered in place.
  ASSERT_EQ(SelectionFromList(a_, list.data(), 5), noErr);
  ASSERT_EQ(RenumberTransactionRecords(a_, FinalNumber), noErr);
  EXPECT_EQ(Selected(a_), (std::vector<SInt32>{5, 90, 7, 92}));
}

}  // namespace
