/*
 * Checks the relation calls against a small data set in which one table points at another and a
 * third stands apart until a test links it. The fixture builds tables and records for each test,
 * empties selections and current records, and afterwards puts back the hooks and relation modes.
 * Expected values are record numbers, which start at 0, while the links go through the Ids stored
 * in field 2. Three of the tests loop over a table of cases, so each case has to set up its own
 * starting state.
 */
#include "engine/index/relations/Relations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "framework/core/AFieldDescArray.h"

using namespace recordtest;

namespace {

// Customers (one) and Orders (many): Orders' field 2 (longint) holds the
// Id (field 2) of its customer. A third table has no relation.
class RelationsTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    customers_ = AddTable(SixFieldTable(0));
    orders_ = AddTable(SixFieldTable(0));
    loose_ = AddTable(SixFieldTable(0));
    // The descriptor is held by value, yet its setters have to reach the table's structure, since
    // link is never stored back.
    FieldDescriptor link = S(orders_).Field(2);
    link.SetRelatedTable(customers_);
    link.SetRelatedField(2);
    // Customers 100, 200, 300 (records 0-2); orders of 100, 100, 300, 200, 999.
    for (SInt32 id : {100, 200, 300}) Save(customers_, id);
    // Record numbers follow the order of saving, so orders 0 and 1 share customer 0, order 2 has
    // customer 2, order 3 has customer 1, and order 4 names an Id that no customer has.
    for (SInt32 id : {100, 100, 300, 200, 999}) Save(orders_, id);
    // Saving leaves the new record current, so this gives each test a start with no record current
    // and nothing selected.
    ClearSelectionsAndRecords();
  }
  void TearDown() override {
    engine_records::ResetForTests();
    // The hooks are globals of the relations code and would otherwise carry over into the next
    // test.
    SetDeletionRuleHook(nullptr);
    SetRelatedDeletionHook(nullptr);
    GetEngineProcessGlobals().relatedRecords.clear();
    for (SInt16 t : {customers_, orders_, loose_})
      if (TableState* s = GetTableState(t)) s->relationModes.clear();
    SelectionTest::TearDown();
  }
  TableStructure& S(SInt16 t) { return *OpenTableStructures().Structure(t); }
  // Returns the number of the saved record, not its Id. Only field 2 is written.
  SInt32 Save(SInt16 table, SInt32 id) {
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, table), noErr);
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(S(table), *GetTableState(table)->record, 2, v), noErr);
    EXPECT_EQ(SaveNewRecord(table), noErr);
    return GetTableState(table)->currentRecord;
  }
  // Answers -1 when no saved record is current, which cannot be mistaken for an Id because the Ids
  // used here are positive.
  SInt32 IdOfCurrent(SInt16 table) {
    TableState* s = GetTableState(table);
    if (!s->record || s->currentRecord < 0) return -1;
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(S(table), *s->record, 2, &v), noErr);
    return v.longValue;
  }
  void ClearSelectionsAndRecords() {
    for (SInt16 t : {customers_, orders_, loose_}) {
      UnloadCurrentRecord(t);
      EXPECT_EQ(ClearSelection(t, 0), noErr);
    }
  }
  void Select(SInt16 t, std::vector<SInt32> records) {
    ASSERT_EQ(SelectionFromList(t, records.data(), SInt32(records.size())), noErr);
  }
  SInt16 customers_ = 0, orders_ = 0, loose_ = 0;
};

// Customers 0 and 2 have Ids 100 and 300, held by orders 0, 1 and 2. Orders 3, 4 and 1 hold 200,
// 999 and 100, which gives customers 1 and 0; 999 matches none, and the result is expected in
// record order, not in the order of the source.
TEST_F(RelationsTest, SelectionsAcrossARelation) {
  struct Case {
    const char* name;
    bool (*walk)(SInt16 customers, SInt16 orders);
    SInt16 startTable;  // 0 customers, 1 orders
    std::vector<SInt32> start;
    std::vector<SInt32> expected;  // in the other table
  } cases[] = {
      {"related many of customers 100 and 300",
       [](SInt16, SInt16 o) { return RelateManySelection(o, 2) == noErr; },
       0,
       {0, 2},
       {0, 1, 2}},
      {"related many of no customer",
       [](SInt16, SInt16 o) { return RelateManySelection(o, 2) == noErr; },
       0,
       {},
       {}},
      {"orders projected to their customers",
       [](SInt16 c, SInt16 o) { return ProjectSelectionToTable(o, c); },
       1,
       {3, 4, 1},
       {0, 1}},
      {"customers projected to their orders",
       [](SInt16 c, SInt16 o) { return ProjectSelectionToTable(c, o); },
       0,
       {1},
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSelectionsAndRecords();
    const SInt16 from = c.startTable == 0 ? customers_ : orders_;
    const SInt16 to = c.startTable == 0 ? orders_ : customers_;
    Select(from, c.start);
    // Record 4 is in none of the expected lists, so a walk that leaves the target as it was fails
    // the comparison, also where the expected result is empty.
    Select(to, {4});
    ASSERT_TRUE(c.walk(customers_, orders_));
    EXPECT_EQ(Selected(to), c.expected);
    EXPECT_EQ(Selected(from), c.start) << "the source selection is left alone";
  }
  // Field 1 of Orders has no relation. Field 2 of Customers is only pointed at, and a relation
  // belongs to the field on the many side, so both calls fail.
  EXPECT_EQ(RelateManySelection(orders_, 1), kErrNoRelation);
  EXPECT_EQ(RelateManySelection(customers_, 2), kErrNoRelation);
  EXPECT_FALSE(ProjectSelectionToTable(customers_, loose_));
}

TEST_F(RelationsTest, RelationPaths) {
  AFieldDescArray path;
  ASSERT_TRUE(GetRelationPath(orders_, customers_, &path));
  ASSERT_EQ(path.GetCount(), 2);
  SInt16 field = 0;
  EXPECT_EQ(path.GetAt(0, &field), orders_);
  EXPECT_EQ(field, 2);
  EXPECT_EQ(path.GetAt(1, &field), customers_);
  EXPECT_EQ(field, 2);
  // The same relation serves in the other direction, with the two pairs exchanged.
  ASSERT_TRUE(GetRelationPath(customers_, orders_, &path));
  EXPECT_EQ(path.GetAt(0, &field), customers_);
  // The path still holds the two entries of the call before, so the count of 0 shows that a failed
  // search empties it.
  EXPECT_FALSE(GetRelationPath(customers_, loose_, &path));
  EXPECT_EQ(path.GetCount(), 0);
  EXPECT_FALSE(GetRelationPath(customers_, customers_, &path));
  // Only automatic directions count for RelateSelection.
  EXPECT_FALSE(GetRelationPath(orders_, customers_, &path, true));
  Select(orders_, {0});
  EXPECT_FALSE(RelateSelection(orders_, customers_));
  // Only the many-to-one direction becomes automatic. Order 0 holds 100 and so reaches customer 0,
  // while the way from customers to orders still has no automatic edge.
  ASSERT_TRUE(SetFieldRelationModes(*GetTableState(orders_), 2, 3, 0));
  EXPECT_TRUE(RelateSelection(orders_, customers_));
  EXPECT_EQ(Selected(customers_), (std::vector<SInt32>{0}));
  EXPECT_FALSE(RelateSelection(customers_, orders_));
}

TEST_F(RelationsTest, GotoRecordLoadsWhatAutomaticRelationsReach) {
  // Installs the hook through which GotoRecord loads related records; the expectations on the
  // other table depend on it.
  ConnectRelations();
  ASSERT_TRUE(SetFieldRelationModes(*GetTableState(orders_), 2, 3, 3));
  // Many to one: the order's customer becomes current.
  ASSERT_EQ(GotoRecord(3, orders_, true, false), noErr);
  // Order 3 holds 200, the Id of customer 1, and that customer is the one entry expected on the
  // related-record stack.
  EXPECT_EQ(IdOfCurrent(customers_), 200);
  ASSERT_EQ(GetEngineProcessGlobals().relatedRecords.size(), 1u);
  EXPECT_EQ(GetEngineProcessGlobals().relatedRecords[0].table, customers_);
  // An order without customer leaves none current.
  ASSERT_EQ(GotoRecord(4, orders_, true, false), noErr);
  EXPECT_EQ(GetTableState(customers_)->currentRecord, kNoCurrentRecord);
  // One to many: the customer's orders become the selection, the first current.
  ASSERT_EQ(GotoRecord(0, customers_, false, true), noErr);
  EXPECT_EQ(Selected(orders_), (std::vector<SInt32>{0, 1}));
  EXPECT_EQ(GetTableState(orders_)->currentRecord, 0);
  // A table switched off is left alone.
  ClearSelectionsAndRecords();
  GetEngineProcessGlobals().automaticRelationsOff.Add(orders_);
  // Customer 2 has Id 300, which order 2 holds, so the selection would have one record if the
  // switch were ignored.
  ASSERT_EQ(GotoRecord(2, customers_, false, true), noErr);
  EXPECT_EQ(SelectionCount(orders_), 0);
  GetEngineProcessGlobals().automaticRelationsOff.Remove(orders_);
}

TEST_F(RelationsTest, NewRecordTakesItsRelatedValues) {
  ASSERT_TRUE(SetFieldRelationModes(*GetTableState(orders_), 2, 3, 0));
  // Both directions are off, so this only makes customer 2 current; its Id 300 is what the fill
  // then copies into the new order.
  ASSERT_EQ(GotoRecord(2, customers_, false, false), noErr);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, orders_, false, false), noErr);
  ASSERT_EQ(FillAutomaticRelations(orders_, kNewCurrentRecord), noErr);
  FieldValue v;
  EXPECT_EQ(GetRecordFieldValue(S(orders_), *GetTableState(orders_)->record, 2, &v), noErr);
  EXPECT_EQ(v.longValue, 300);
  UnloadCurrentRecord(orders_);
  EXPECT_EQ(FillAutomaticRelations(orders_, kNewCurrentRecord), kErrNoCurrentRecord);
}

// Globals because the hooks are plain function pointers: a lambda that captured locals could not
// be installed.
std::vector<std::pair<SInt16, SInt32>> gDeleted;
DeletionRule gRule = DeletionRule::kLeave;

TEST_F(RelationsTest, DeletionRules) {
  // Reads gRule at each call, so one installation serves all the cases.
  SetDeletionRuleHook([](SInt16, SInt16) { return gRule; });
  struct Case {
    DeletionRule rule;
    bool withDeletion;
    SInt32 customer;
    UInt8 goAhead;
    size_t deleted;
  } cases[] = {
      {DeletionRule::kLeave, true, 0, 1, 0},          {DeletionRule::kRefuse, true, 0, 0, 0},
      {DeletionRule::kRefuse, true, 1, 0, 0},         {DeletionRule::kDeleteRelated, true, 0, 1, 2},
      {DeletionRule::kDeleteRelated, false, 0, 0, 0},  // no way to delete: refused
  };
  // Customer 0 has Id 100 and two orders, so deleting its related records means two calls;
  // customer 1 has the single order 3. The deletion hook only notes what it is asked to delete, so
  // the orders are still there for the next case.
  for (const Case& c : cases) {
    gRule = c.rule;
    gDeleted.clear();
    // The unary plus turns the lambda into a function pointer, which gives both branches of the
    // conditional a common type.
    SetRelatedDeletionHook(c.withDeletion ? +[](SInt16 t, SInt32 r) {
      gDeleted.push_back({t, r});
      return true;
    }
                                          : nullptr);
    // A new block for each case, as a refusal clears the go-ahead byte and ApplyDeletionRelations
    // does not set it again.
    DeletionRelationBlock block;
    block.record = c.customer;
    block.table = customers_;
    ApplyDeletionRelations(&block);
    EXPECT_EQ(block.goAhead, c.goAhead) << int(c.rule) << " " << c.customer;
    EXPECT_EQ(gDeleted.size(), c.deleted);
  }
  // A customer nobody points at may go whatever the rule.
  gRule = DeletionRule::kRefuse;
  // Becomes record 3 after customers 0 to 2, and no order holds 400.
  Save(customers_, 400);
  DeletionRelationBlock block;
  block.record = 3;
  block.table = customers_;
  ApplyDeletionRelations(&block);
  EXPECT_EQ(block.goAhead, 1);
}

// A chain of automatic many-to-one relations, loose -> orders -> customers:
// opening the way from a table to the tables whose bits are clear clears
// the bits of the tables in between, and only those.
TEST_F(RelationsTest, ClearRelationPathBitsOpensTheTablesInBetween) {
  // Adds the first link of the chain; the fixture already has orders -> customers through field 2.
  FieldDescriptor link = S(loose_).Field(3);
  link.SetRelatedTable(orders_);
  link.SetRelatedField(3);
  struct Case {
    const char* name;
    SInt16 from;
    std::vector<SInt16> clear;  // bits clear before
    bool automatic;             // both steps automatic
    bool found;
    std::vector<SInt16> cleared;  // bits clear after
  };
  const std::vector<Case> cases = {
      {"two steps: the table between opens",
       loose_,
       {customers_},
       true,
       true,
       {customers_, orders_}},
      {"one step: nothing between", orders_, {customers_}, true, true, {customers_}},
      {"the next table already open", loose_, {orders_}, true, true, {orders_}},
      {"no open table at the end", loose_, {}, true, false, {}},
      {"only against the relations' direction", customers_, {loose_}, true, false, {loose_}},
      {"manual relations are no path", loose_, {customers_}, false, false, {customers_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Mode 3 counts as automatic here and mode 2 does not, which the last case depends on.
    for (auto [table, field] : {std::pair{loose_, SInt16(3)}, std::pair{orders_, SInt16(2)}})
      ASSERT_TRUE(SetFieldRelationModes(*GetTableState(table), field, c.automatic ? 3 : 2, 0));
    TableSet bits;
    // All bits set means every table is off; the case then opens the ones it names.
    bits.bits.fill(0xFF);
    for (SInt16 t : c.clear) bits.Remove(t);
    TableSet visited;
    EXPECT_EQ(ClearRelationPathBits(&bits, &visited, c.from), c.found);
    std::vector<SInt16> cleared;
    for (SInt16 t = 0; t < 256; ++t)
      if (!bits.Has(t)) cleared.push_back(t);
    std::vector<SInt16> expected = c.cleared;
    // The cleared bits are collected by ascending table number while the cases list their tables
    // in reading order, so the expected list is sorted first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(cleared, expected);
  }
  // A relation back to the start ends the walk instead of going round.
  FieldDescriptor back = S(customers_).Field(3);
  back.SetRelatedTable(loose_);
  back.SetRelatedField(3);
  for (auto [table, field] : {std::pair{loose_, SInt16(3)}, std::pair{orders_, SInt16(2)},
                              std::pair{customers_, SInt16(3)}})
    ASSERT_TRUE(SetFieldRelationModes(*GetTableState(table), field, 3, 0));
  TableSet bits;
  bits.bits.fill(0xFF);
  TableSet visited;
  // The walk goes from loose to orders to customers and back to loose, whose bit is set and which
  // is already visited. It meets no clear bit, so each call answers false and no bit changes.
  EXPECT_FALSE(ClearRelationPathBits(&bits, &visited, loose_));
  EXPECT_TRUE(bits.Has(orders_) && bits.Has(customers_));
}

}  // namespace
