// Queries, sorts, aggregates and relation walks inside a transaction: the
// process that runs it sees its own new, changed and deleted records, by the
// index path (through its overlay) as by the record path; another process
// sees none of it; after the validation everyone sees the records under
// their final numbers, after a cancellation nobody sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/txn/RecordChanges.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/aggregate/AggregateSelection.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/sets/TransactionFollowers.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "engine/index/sort/SortSelection.h"

using namespace keytest;

namespace {

// What a process sees of the key table: record number -> value (of the
// indexed Count and of its unindexed twin Small).
using Model = std::map<SInt32, SInt32>;

constexpr SInt32 kChangedTo = 77;  // above every stored value
constexpr SInt32 kValues = 12;     // records 0..11 hold -5..6

// Each change alters what the operations answer. The twelve stored values sum to 6 with a maximum
// of 6; a new 77 gives 83 and 77, record 0 changed from -5 to 77 gives 88 and 77, and deleting
// record 11 (value 6) gives 0 and 5.
enum class Change { kNew, kChanged, kDeleted };
// The index and record forms of an operation must give the same answer: Run picks the path,
// Expected treats both alike. OpName uses the values as array positions, so a new entry needs its
// name at the same place there, and an entry in kOps to be run.
enum class Op {
  kQueryByIndex,
  kQueryByRecords,
  kSortByIndex,
  kSortByRecords,
  kSumByIndex,
  kSumByRecords,
  kMaxByIndex,
  kMaxByRecords,
  kRelateMany,
  kProjectToOne,
};

const char* OpName(Op op) {
  static const char* const names[] = {
      "query by index", "query by records", "sort by index",  "sort by records", "sum by index",
      "sum by records", "max by index",     "max by records", "relate many",     "project to one"};
  return names[int(op)];
}

// Plays two processes without threads: each has its own block of table contexts, and Become swaps
// the block in use. The tables are shared, so what process 1 does in its transaction can be
// checked from process 2 at once. base_ and orderIds_ keep the stored state from which the
// expected results are derived.
class TransactionViewTest : public KeyTableTest {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    // Both blocks have to exist before the first Become, which installs one of them.
    for (void*& block : blocks_) block = MakeTableContexts(nullptr, 0);
    Become(1);
    IndexField(kCount);
    // Orders: field 2 holds the Count of a key record (one order per value,
    // and one for the value the changes bring).
    orders_ = AddTable(recordtest::SixFieldTable(0));
    FieldDescriptor link = OpenTableStructures().Structure(orders_)->Field(2);
    link.SetRelatedTable(table_);
    link.SetRelatedField(kCount);
    // The number answered by the save becomes the map key, so the model holds the numbers the
    // store really gave. Record 0 gets -5 and record 11 gets 6; the fixed record numbers in the
    // tests depend on this.
    for (SInt32 i = 0; i < kValues; ++i) base_[SaveKey(i - 5)] = i - 5;
    for (SInt32 i = 0; i < kValues; ++i) orderIds_[SaveOrder(i - 5)] = i - 5;
    // No stored key record holds 77, so this order is related to nothing until a change brings
    // that value.
    orderIds_[SaveOrder(kChangedTo)] = kChangedTo;
    for (SInt16 t : {table_, orders_}) UnloadCurrentRecord(t);

    // The stored records are saved before this, outside any transaction. The hooks set next
    // connect the transactions to the index side: its overlays and its selections.
    InstallTransactionLayer();
    IndexTransactionHooks().transactionActive = TransactionRecordsArePrivate;
    TransactionLayerHooks().applyIndexes = ApplyTransactionIndexOverlaysOfMap;
    TransactionLayerHooks().discarded = [](SInt16 process) {
      DropTransactionIndexOverlays(process);
      ForgetCancelledTransaction(process);
    };
    TransactionLayerHooks().validated = FollowValidatedTransaction;
  }
  // A test may leave a transaction open, so each process cancels its own under its own contexts
  // while these still exist; only then are the blocks freed.
  void TearDown() override {
    for (SInt16 p : {2, 1}) {
      Become(p);
      EXPECT_EQ(CancelTransaction(), noErr);
      ReleaseProcessRecords();
    }
    platform::gProcessGlobals.tableContexts = nullptr;
    for (void* block : blocks_) FreeTableContexts(block);
    TransactionLayerHooks() = TransactionHooks{};
    engine_btree::ResetForTests();
    RemoveTransactionLayer();
    // Wanted for running_ alone, so that the base class finds process 1 again. The block it
    // installs is freed by now, which is why the pointer is cleared right after.
    Become(1);
    platform::gProcessGlobals.tableContexts = nullptr;
    KeyTableTest::TearDown();
  }

  // p is 1 or 2. A switch ends no transaction, so a test can leave process 1 in the middle of one,
  // look as process 2 and return.
  void Become(SInt16 p) {
    running_ = p;
    platform::gProcessGlobals.tableContexts = blocks_[p - 1];
  }

  // Saves a key record holding value in Count and Small; answers its number.
  SInt32 SaveKey(SInt32 value) {
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    SetValue(value);
    EXPECT_EQ(SaveNewRecord(table_), noErr);
    // The saved record is still the current one here; callers unload it. Inside a transaction the
    // number is provisional, from kFirstTransactionRecord on.
    return GetTableState(table_)->currentRecord;
  }
  void SetValue(SInt32 value) {
    RecordBuffer& b = *GetTableState(table_)->record;
    FieldValue v;
    v.longValue = value;
    EXPECT_EQ(SetRecordFieldValue(S(), b, kCount, v), noErr);
    v.word = SInt16(value);
    EXPECT_EQ(SetRecordFieldValue(S(), b, kSmall, v), noErr);
    // SetRecordFieldValue is given the structure and the buffer but not the table, so the table
    // state's flag is set by hand.
    GetTableState(table_)->modified = 1;
  }
  SInt32 SaveOrder(SInt32 id) {
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, orders_), noErr);
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(orders_),
                                  *GetTableState(orders_)->record, 2, v),
              noErr);
    EXPECT_EQ(SaveNewRecord(orders_), noErr);
    return GetTableState(orders_)->currentRecord;
  }

  // Makes the change in the running process (inside its transaction) and
  // answers the model it should see then.
  Model Apply(Change change) {
    // Starts from the stored values, so the answer is right only when earlier rounds have been
    // undone.
    Model m = base_;
    switch (change) {
      case Change::kNew: m[SaveKey(kChangedTo)] = kChangedTo; break;
      case Change::kChanged:
        EXPECT_EQ(GotoRecord(0, table_), noErr);
        SetValue(kChangedTo);
        EXPECT_EQ(SaveExistingRecord(table_), noErr);
        m[0] = kChangedTo;
        break;
      case Change::kDeleted:
        EXPECT_EQ(DeleteStoredRecord(table_, kValues - 1), noErr);
        m.erase(kValues - 1);
        break;
    }
    UnloadCurrentRecord(table_);
    return m;
  }

  static std::vector<SInt32> Numbers(const Model& m) {
    std::vector<SInt32> out;
    for (const auto& [r, v] : m) out.push_back(r);
    return out;
  }
  void SelectKeys(const std::vector<SInt32>& records) {
    ASSERT_EQ(SelectionFromList(table_, records.data(), SInt32(records.size())), noErr);
  }
  // Keeps the selection's own order, which the sort cases compare. The numbers are widened so that
  // record lists and a single sum or maximum share one result type.
  std::vector<SInt64> SelectedOf(SInt16 table) {
    std::vector<SInt32> records;
    EXPECT_EQ(GetSelectionRecords(table, &records), noErr);
    return std::vector<SInt64>(records.begin(), records.end());
  }

  // Runs an operation in the running process; its records or its value.
  std::vector<SInt64> Run(Op op, const Model& seen) {
    switch (op) {
      case Op::kQueryByIndex:
      case Op::kQueryByRecords: {
        CriterionLine line;
        // The choice of field is the choice of path: Count has an index, Small has none.
        line.field = op == Op::kQueryByIndex ? kCount : kSmall;
        line.comparison = kCompareIsGreaterOrEqual;
        line.value.type = S().Field(line.field).Type();
        line.value.number = 3;
        Handle stored = NewHandle(0), created = NewHandle(0);
        EXPECT_EQ(FindByCriteria(table_, {line}, false, 0, stored, created), noErr);
        std::vector<SInt64> out;
        // The matches come in two bitmaps. A bit in stored is a record number; a bit in created
        // counts from kFirstTransactionRecord, so its bit 0 is that very record, and its table is
        // passed as a negative number. Reading stored first gives the ascending order of the
        // model.
        for (SInt32 b = FindNextSelectedBit(stored, 0, table_); b >= 0;
             b = FindNextSelectedBit(stored, b + 1, table_))
          out.push_back(b);
        for (SInt32 k = FindNextSelectedBit(created, 0, SInt16(-table_)); k >= 0;
             k = FindNextSelectedBit(created, k + 1, SInt16(-table_)))
          out.push_back(kFirstTransactionRecord + k);
        DisposeHandle(stored);
        DisposeHandle(created);
        return out;
      }
      case Op::kSortByIndex:
      case Op::kSortByRecords: {
        SelectKeys(Numbers(seen));
        SortLevel level;
        level.descending = 1;
        level.field = op == Op::kSortByIndex ? kCount : kSmall;
        // The index path needs a single level on an indexed field.
        GetTableState(table_)->sortLevels = {level};
        // A second level on the same field can't alter the order, but it makes this a two-level
        // sort and so keeps it off the index path.
        if (op == Op::kSortByRecords) GetTableState(table_)->sortLevels.push_back(level);
        EXPECT_EQ(SortSelection(table_, 0, false, 0), noErr);
        return SelectedOf(table_);
      }
      case Op::kSumByIndex:
      case Op::kSumByRecords:
      case Op::kMaxByIndex:
      case Op::kMaxByRecords: {
        SelectKeys(Numbers(seen));
        const SInt16 kind =
            op == Op::kSumByIndex || op == Op::kSumByRecords ? kAggregateSum : kAggregateMaximum;
        double result = 0;
        if (op == Op::kSumByIndex || op == Op::kMaxByIndex)
          EXPECT_EQ(AggregateFieldViaIndex(kind, table_, kCount, -1, 0, &result), noErr);
        else
          EXPECT_EQ(AggregateSelection(kind, table_, kSmall, -1, 0, &result), noErr);
        return {SInt64(result)};
      }
      case Op::kRelateMany: {
        // Goes from the key records holding 3 or more to their orders. Over the stored values
        // these are the orders of 3, 4, 5 and 6; a visible 77 adds one, a deleted 6 takes one
        // away.
        std::vector<SInt32> keys;
        for (const auto& [r, v] : seen)
          if (v >= 3) keys.push_back(r);
        SelectKeys(keys);
        EXPECT_EQ(RelateManySelection(orders_, 2), noErr);
        std::vector<SInt64> out = SelectedOf(orders_);
        std::sort(out.begin(), out.end());
        return out;
      }
      case Op::kProjectToOne: {
        // Starts from every stored order, so the answer is every key record the process sees: the
        // order of 77 leads to a key only where the change is visible, the order of 6 to none
        // where record 11 is deleted.
        std::vector<SInt32> all;
        for (const auto& [r, id] : orderIds_) all.push_back(r);
        EXPECT_EQ(SelectionFromList(orders_, all.data(), SInt32(all.size())), noErr);
        EXPECT_TRUE(ProjectSelectionToTable(orders_, table_));
        return SelectedOf(table_);
      }
    }
    return {};
  }

  // What the operation must answer over the model, written from the values alone.
  std::vector<SInt64> Expected(Op op, const Model& seen) {
    std::vector<SInt64> out;
    switch (op) {
      case Op::kQueryByIndex:
      case Op::kQueryByRecords:
        for (const auto& [r, v] : seen)
          if (v >= 3) out.push_back(r);
        return out;
      case Op::kSortByIndex:
      case Op::kSortByRecords: {
        // The value comes first in each pair, so sorting from the back puts the highest value
        // first. With a new 77 that gives the new record, then 11, 10 and so on down to 0.
        std::vector<std::pair<SInt32, SInt32>> byValue;
        for (const auto& [r, v] : seen) byValue.push_back({v, r});
        std::sort(byValue.rbegin(), byValue.rend());  // values are distinct
        for (const auto& [v, r] : byValue) out.push_back(r);
        return out;
      }
      case Op::kSumByIndex:
      case Op::kSumByRecords: {
        SInt64 sum = 0;
        for (const auto& [r, v] : seen) sum += v;
        return {sum};
      }
      case Op::kMaxByIndex:
      case Op::kMaxByRecords: {
        SInt64 max = -1000;
        for (const auto& [r, v] : seen) max = std::max<SInt64>(max, v);
        return {max};
      }
      case Op::kRelateMany:
        // With the orders in the outer loop the result runs in order number sequence, and the
        // break lists an order once however many keys match it.
        for (const auto& [order, id] : orderIds_)
          for (const auto& [r, v] : seen)
            if (v >= 3 && v == id) {
              out.push_back(order);
              break;
            }
        return out;
      case Op::kProjectToOne:
        for (const auto& [r, v] : seen) out.push_back(r);
        return out;
    }
    return out;
  }

  // The model with the transaction's own numbers replaced by final ones.
  static Model Renumbered(const Model& m, SInt32 transactionNumber, SInt32 finalNumber) {
    // Being a map again, it moves the renumbered record to its sorted place. When no record has
    // transactionNumber, the copy equals the original.
    Model out;
    for (const auto& [r, v] : m) out[r == transactionNumber ? finalNumber : r] = v;
    return out;
  }

  SInt16 orders_ = 0;
  Model base_;
  std::map<SInt32, SInt32> orderIds_;  // order record -> id
  void* blocks_[2] = {};
};

constexpr Op kOps[] = {Op::kQueryByIndex, Op::kQueryByRecords, Op::kSortByIndex, Op::kSortByRecords,
                       Op::kSumByIndex,   Op::kSumByRecords,   Op::kMaxByIndex,  Op::kMaxByRecords,
                       Op::kRelateMany,   Op::kProjectToOne};

// Runs sixty rounds, six cases times ten operations, on one fixture. Each round makes the change
// as process 1, checks both processes while the transaction is open, ends it and checks both
// again. It must then restore the record numbers as well as the values, since base_ isn't rebuilt
// between rounds.
TEST_F(TransactionViewTest, EachOperationSeesTheTransactionsOwnRecordsOnly) {
  struct Case {
    const char* name;
    Change change;
    bool validate;
  } cases[] = {
      {"new, validated", Change::kNew, true},
      {"new, cancelled", Change::kNew, false},
      {"changed, validated", Change::kChanged, true},
      {"changed, cancelled", Change::kChanged, false},
      {"deleted, validated", Change::kDeleted, true},
      {"deleted, cancelled", Change::kDeleted, false},
  };
  for (const Case& c : cases) {
    for (Op op : kOps) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << OpName(op));
      Become(1);
      ASSERT_EQ(StartTransaction(), noErr);
      const Model mine = Apply(c.change);
      const SInt32 created = c.change == Change::kNew ? kFirstTransactionRecord : -1;
      if (created >= 0) {
        EXPECT_TRUE(mine.count(created));
      }
      EXPECT_EQ(Run(op, mine), Expected(op, mine)) << "inside the transaction";
      Become(2);
      EXPECT_EQ(Run(op, base_), Expected(op, base_)) << "another process";
      Become(1);
      Model after = base_;
      if (c.validate) {
        ASSERT_EQ(ValidateTransaction(), noErr);
        after = mine;
        if (created >= 0) {
          // The new record's final number: the one slot past the stored ones.
          const SInt32 final = RecordSlotCount(table_) - 1;
          ASSERT_EQ(ValueOf(final, kCount).longValue, kChangedTo);
          UnloadCurrentRecord(table_);
          after = Renumbered(mine, created, final);
        }
      } else {
        ASSERT_EQ(CancelTransaction(), noErr);
      }
      // Process 1 is checked too: its private view must be gone, and after a validation it has to
      // find a new record under the final number.
      for (SInt16 p : {1, 2}) {
        Become(p);
        EXPECT_EQ(Run(op, after), Expected(op, after)) << "afterwards, process " << p;
      }
      // Back to the stored values for the next case (deletions outside a
      // transaction keep the indexes themselves).
      Become(1);
      if (c.validate) {
        switch (c.change) {
          case Change::kNew:
            // The new record has the highest final number, so it is the last in the model. A
            // cancelled round stored nothing and needs no such undoing.
            ASSERT_EQ(RemoveRecordAt(table_, after.rbegin()->first, true), noErr);
            break;
          case Change::kChanged:
            ASSERT_EQ(GotoRecord(0, table_), noErr);
            SetValue(base_[0]);
            ASSERT_EQ(SaveExistingRecord(table_), noErr);
            UnloadCurrentRecord(table_);
            break;
          case Change::kDeleted: {
            const SInt32 r = SaveKey(base_[kValues - 1]);
            UnloadCurrentRecord(table_);
            // The freed number comes back first.
            ASSERT_EQ(r, kValues - 1);
            break;
          }
        }
      }
    }
  }
}

// The selection and the named selection that held a transaction's new
// record follow it: the final number after the validation, gone after a
// cancellation.
TEST_F(TransactionViewTest, SelectionsFollowTheTransactionsEnd) {
  // Both passes share one fixture and one selection name, so each removes the record it stored and
  // clears the named selection before it ends.
  for (bool validate : {true, false}) {
    SCOPED_TRACE(validate ? "validated" : "cancelled");
    ASSERT_EQ(StartTransaction(), noErr);
    const SInt32 created = SaveKey(kChangedTo);
    UnloadCurrentRecord(table_);
    ASSERT_EQ(created, kFirstTransactionRecord);
    CriterionLine line;
    line.field = kCount;
    line.comparison = kCompareIsGreaterOrEqual;
    line.value.type = kFieldLongint;
    line.value.number = 5;
    Handle lines = NewHandle(kCriterionLineSize);
    WriteCriterionLine(line, reinterpret_cast<UInt8*>(*lines));
    ASSERT_EQ(QueryByCriteria(table_, false, lines, nullptr, 1, true, false), noErr);
    DisposeHandle(lines);
    EXPECT_EQ(SelectedOf(table_), (std::vector<SInt64>{10, 11, created}));
    const unsigned char kKept[] = "\004kept";
    ASSERT_EQ(CopyNamedSelection(kKept, table_), noErr);
    auto kept = [&] {
      std::vector<SInt32> records;
      EXPECT_EQ(FindNamedSelection(kKept)->records.Records(&records), noErr);
      return std::vector<SInt64>(records.begin(), records.end());
    };
    if (validate) {
      ASSERT_EQ(ValidateTransaction(), noErr);
      // Twelve records were stored before, so this is 12; it replaces the provisional number in
      // both selections.
      const SInt32 final = RecordSlotCount(table_) - 1;
      EXPECT_EQ(SelectedOf(table_), (std::vector<SInt64>{10, 11, final}));
      EXPECT_EQ(kept(), (std::vector<SInt64>{10, 11, final}));
      ASSERT_EQ(RemoveRecordAt(table_, final, true), noErr);
    } else {
      ASSERT_EQ(CancelTransaction(), noErr);
      EXPECT_EQ(SelectedOf(table_), (std::vector<SInt64>{10, 11}));
      EXPECT_EQ(kept(), (std::vector<SInt64>{10, 11}));
    }
    ASSERT_EQ(ClearNamedSelection(kKept), noErr);
  }
}

// The relation walks' other uses: deletion rules for a record the
// transaction created, and a new record on the many side of a relation.
TEST_F(TransactionViewTest, RelationRulesAndWalksReachTheTransactionsRecords) {
  // Every relation refuses, so goAhead depends only on whether a related order exists.
  SetDeletionRuleHook([](SInt16, SInt16) { return DeletionRule::kRefuse; });
  ASSERT_EQ(StartTransaction(), noErr);
  struct Case {
    SInt32 value;
    UInt8 goAhead;
  } cases[] = {{kChangedTo, 0}, {99, 1}};  // an order holds 77, none 99
  for (const Case& c : cases) {
    DeletionRelationBlock block;
    block.table = table_;
    // This key record exists only in the open transaction, so the order of 77 is found only if the
    // rule reads the record there.
    block.record = SaveKey(c.value);
    UnloadCurrentRecord(table_);
    ASSERT_GE(block.record, kFirstTransactionRecord);
    ApplyDeletionRelations(&block);
    EXPECT_EQ(block.goAhead, c.goAhead) << c.value;
  }
  SetDeletionRuleHook(nullptr);

  // A new order of value 3 (key record 8) is related in its process only.
  const SInt32 order = SaveOrder(3);
  UnloadCurrentRecord(orders_);
  // Provisional numbers are counted per table: two key records were created above, yet the first
  // new order still gets the first number.
  ASSERT_EQ(order, kFirstTransactionRecord);
  std::vector<SInt32> stored;
  for (const auto& [r, id] : orderIds_)
    if (id == 3) stored.push_back(r);
  // The transaction of process 1 stays open during both turns; TearDown cancels it.
  for (SInt16 p : {1, 2}) {
    Become(p);
    SelectKeys({8});
    ASSERT_EQ(RelateManySelection(orders_, 2), noErr);
    std::vector<SInt64> expected(stored.begin(), stored.end());
    if (p == 1) expected.push_back(order);
    EXPECT_EQ(SelectedOf(orders_), expected) << "process " << p;
  }
}

}  // namespace
