// Relation walks over alpha relations: values match in the database's sort
// order (texts that differ only by case or marks are one value), the same
// whether the walk reads every record or looks the values up in an index of
// either table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgressTestSupport.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TableState.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/SelectionTestSupport.h"

using namespace recordtest;

namespace {

struct Indexes {
  bool orders;     // Orders' Name indexed
  bool customers;  // Customers' Name indexed
};

// Customers and Orders (six-field tables): Orders' Name (field 1) holds the
// Name of its customer, written in any case. Mac Roman: 0x83 is E acute,
// 0x8E e acute.
class RelationWalksTest : public SelectionTest, public testing::WithParamInterface<Indexes> {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    ForgetIndexes();
    customers_ = AddTable(SixFieldTable(0));
    orders_ = AddTable(SixFieldTable(0));
    FieldDescriptor link = S(orders_).Field(1);
    link.SetRelatedTable(customers_);
    link.SetRelatedField(1);
    if (GetParam().orders) IndexName(orders_);
    if (GetParam().customers) IndexName(customers_);
    for (const char* name : {"apple", "Banana", "\x83mile", "kiwi"}) Save(customers_, name);
    for (const char* name : {"APPLE", "apple ", "banana", "\x8Emile", "EMILE", "kiwis", "Apple"})
      Save(orders_, name);
  }
  void TearDown() override {
    engine_records::ResetForTests();
    ForgetIndexes();
    SelectionTest::TearDown();
  }
  TableStructure& S(SInt16 t) { return *OpenTableStructures().Structure(t); }
  void IndexName(SInt16 table) {
    SInt32 index = 0;
    ASSERT_EQ(AddIndexHeader(table, {1}, kFieldAlpha, false, &index), noErr);
    FieldDescriptor d = S(table).Field(1);
    d.SetFlags(UInt8(d.Flags() | kFieldIndexed));
    d.SetIndexNumber(SInt16(index));
    InstallIndexUpkeep();
  }
  void Save(SInt16 table, const std::string& name) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table), noErr);
    FieldValue v;
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    ASSERT_EQ(SetRecordFieldValue(S(table), *GetTableState(table)->record, 1, v), noErr);
    ASSERT_EQ(SaveNewRecord(table), noErr);
    UnloadCurrentRecord(table);
  }
  void Select(SInt16 t, std::vector<SInt32> records) {
    ASSERT_EQ(SelectionFromList(t, records.data(), SInt32(records.size())), noErr);
  }
  SInt16 customers_ = 0, orders_ = 0;
};

TEST_P(RelationWalksTest, AlphaValuesMatchInTheSortOrder) {
  struct Case {
    const char* name;
    bool fromCustomers;  // else from orders
    std::vector<SInt32> start;
    std::vector<SInt32> expected;
  } cases[] = {
      {"apple: its orders in any case, not one with a trailing space", true, {0}, {0, 6}},
      {"E acute: the orders with or without the mark", true, {2}, {3, 4}},
      {"two customers", true, {1, 3}, {2}},
      {"no customer", true, {}, {}},
      {"orders to their customers", false, {5, 2, 4}, {1, 2}},
      {"an order of nobody", false, {1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.fromCustomers ? customers_ : orders_, c.start);
    if (c.fromCustomers) {
      ASSERT_EQ(RelateManySelection(orders_, 1), noErr);
      EXPECT_EQ(Selected(orders_), c.expected);
    } else {
      ASSERT_TRUE(ProjectSelectionToTable(orders_, customers_));
      EXPECT_EQ(Selected(customers_), c.expected);
    }
  }
}

// A walk is one operation for its client: one begin and one end around
// every record it reads, whichever way it finds the records. A stop leaves
// the target's selection as it was; the lookups made while a record becomes
// current report nothing.
TEST_P(RelationWalksTest, WalksReportEachRecordReadAndStopWhenAsked) {
  // From customer "apple": its key, then (without an index on Orders) every
  // order read; an index answers the lookup without reading them. From
  // orders "banana" and "kiwis" likewise, over the four customers.
  const size_t ordersRead = GetParam().orders ? 1 : 1 + 7;
  const size_t customersRead = GetParam().customers ? 2 : 2 + 4;
  struct Case {
    const char* name;
    bool manyFromOne;  // RelateManySelection; else ProjectSelectionToTable
    size_t stopAfter;
    size_t updates;
  } cases[] = {
      {"to the orders, to the end", true, 0, ordersRead},
      {"to the orders, stopped at the first record", true, 1, 1},
      {"to the customers, to the end", false, 0, customersRead},
      {"to the customers, stopped at the second record", false, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(customers_, {0});
    Select(orders_, {2, 5});
    enginetest::RecordedProgress progress(c.stopAfter);
    if (c.manyFromOne) {
      const OSErr err = RelateManySelection(orders_, 1);
      EXPECT_EQ(err, c.stopAfter ? OSErr(kErrOperationStopped) : OSErr(noErr));
      const std::vector<SInt32> expected =
          c.stopAfter ? std::vector<SInt32>{2, 5} : std::vector<SInt32>{0, 6};
      EXPECT_EQ(Selected(orders_), expected);
      EXPECT_EQ(progress->updates.size(), c.updates);
      // The maximum counts the selection and every record of the target.
      EXPECT_EQ(progress->maximum, 1 + 7);
    } else {
      EXPECT_EQ(ProjectSelectionToTable(orders_, customers_), c.stopAfter == 0);
      const std::vector<SInt32> expected =
          c.stopAfter ? std::vector<SInt32>{0} : std::vector<SInt32>{1};
      EXPECT_EQ(Selected(customers_), expected);
      EXPECT_EQ(progress->updates.size(), c.updates);
      EXPECT_EQ(progress->maximum, 2 + 4);
    }
    EXPECT_EQ(progress->begins, 1);
    EXPECT_EQ(progress->ends, 1) << "the end is reported also when stopped";
    EXPECT_EQ(progress->kind, kUnlabelledProgressKind);
  }

  // An order made current loads its customer through the relation: no
  // progress for that lookup.
  GetEngineProcessGlobals().allManyToOneAutomatic = 1;
  ConnectRelations();
  enginetest::RecordedProgress progress;
  ASSERT_EQ(GotoRecord(2, orders_), noErr);
  EXPECT_EQ(GetTableState(customers_)->currentRecord, 1) << "banana's customer";
  EXPECT_EQ(progress->begins, 0);
  EXPECT_TRUE(progress->updates.empty());
  UnloadCurrentRecord(orders_);
  GetEngineProcessGlobals().allManyToOneAutomatic = 0;
}

INSTANTIATE_TEST_SUITE_P(ByRecordsOrIndexes, RelationWalksTest,
                         testing::Values(Indexes{false, false}, Indexes{true, false},
                                         Indexes{false, true}, Indexes{true, true}),
                         [](const testing::TestParamInfo<Indexes>& info) {
                           return std::string(info.param.orders ? "OrdersIndexed" : "Orders") +
                                  (info.param.customers ? "CustomersIndexed" : "Customers");
                         });

}  // namespace
