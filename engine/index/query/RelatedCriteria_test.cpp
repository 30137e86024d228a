// Criterion lines on the fields of other tables: the query's table keeps the
// records that the relations lead to from the other table's records that
// satisfy the line, one step or several, in either direction, checked
// against a reference written from the stored values alone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "framework/system/SortOrder.h"

using namespace keytest;

namespace {

// The order rows: name (alpha), Id (related to the key table's Count), price.
struct Row {
  std::string name;
  SInt32 id;
  double price;
};

// Key records (Name, Count, Small) <- Orders.Id (field 2) relates to the key
// table's Count; Items.Name (field 1) relates to Orders.Name, which items
// write in other case. Loose relates to nothing.
class RelatedCriteriaTest : public KeyTableTest {
 protected:
  // Fills the key table and reads its values back into key_, then adds three tables, relates two
  // of them and fills those two from known rows. The virtual Indexed() is asked before Fill, so in
  // the indexed variant the index exists before the first record is written.
  void SetUp() override {
    KeyTableTest::SetUp();
    if (Indexed()) IndexField(kCount);
    keys_ = Fill(60);
    for (SInt32 r : keys_) {
      const FieldValue name = ValueOf(r, kName);
      // An alpha value keeps its length in byte 0 and its text from byte 1. Small goes into the
      // price member, so key records can share the Row type.
      key_[r] = {std::string(reinterpret_cast<const char*>(name.alpha + 1), name.alpha[0]),
                 ValueOf(r, kCount).longValue, double(ValueOf(r, kSmall).word)};
    }
    UnloadCurrentRecord(table_);
    orders_ = AddTable(recordtest::SixFieldTable(0));
    items_ = AddTable(recordtest::SixFieldTable(0));
    loose_ = AddTable(recordtest::SixFieldTable(0));
    Relate(orders_, 2, table_, kCount);
    Relate(items_, 1, orders_, 1);
    static const char* const names[] = {"north", "south", "east", "west"};
    for (SInt32 i = 0; i < 30; ++i) {
      // Ids run from -7 to 7, two orders each, and prices from 0 to 5. For example, i = 16 gives
      // "north", id -6 and price 4.
      const Row row{names[i % 4], i % 15 - 7, double(i % 6)};
      order_[Save(orders_, row)] = row;
    }
    // "NORTH" and "north" both lead to the orders named north, while "nowhere" matches no order,
    // so a search through the relation must leave those items out.
    static const char* const itemNames[] = {"NORTH", "South", "eAst", "nowhere", "north"};
    for (SInt32 i = 0; i < 10; ++i) {
      const Row row{itemNames[i % 5], i, double(i)};
      item_[Save(items_, row)] = row;
    }
  }
  // Whether the key table's Count is indexed (the walks to it look values up there).
  virtual bool Indexed() const { return false; }
  void CheckRelatedLines();
  // table.field is the many side and one.oneField the one side. With orders_, 2, table_, kCount,
  // many orders may carry the Count of one key record.
  void Relate(SInt16 table, SInt16 field, SInt16 one, SInt16 oneField) {
    FieldDescriptor d = OpenTableStructures().Structure(table)->Field(field);
    d.SetRelatedTable(one);
    d.SetRelatedField(oneField);
  }
  SInt32 Save(SInt16 table, const Row& row) {
    const TableStructure& s = *OpenTableStructures().Structure(table);
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, table), noErr);
    RecordBuffer& b = *GetTableState(table)->record;
    // One value is reused for the three fields, filling each time the member that fits the field's
    // type.
    FieldValue v;
    SetAlpha(&v, row.name);
    EXPECT_EQ(SetRecordFieldValue(s, b, 1, v), noErr);
    v.longValue = row.id;
    EXPECT_EQ(SetRecordFieldValue(s, b, 2, v), noErr);
    v.real = row.price;
    EXPECT_EQ(SetRecordFieldValue(s, b, 3, v), noErr);
    EXPECT_EQ(SaveNewRecord(table), noErr);
    // The record number is read after the save and before the unload, while the new record is
    // still the current one.
    const SInt32 r = GetTableState(table)->currentRecord;
    UnloadCurrentRecord(table);
    return r;
  }

  static bool SameText(const std::string& a, const std::string& b) {
    // Uses the framework's own text comparison instead of ==, because names that differ only in
    // case, such as "NORTH" and "north", have to match as they do in the engine.
    return CompareTextOrdered(a.data(), b.data(), SInt16(a.size()), SInt16(b.size()), true) ==
           kCompareEqual;
  }

  // Runs the lines against `table`; the records found.
  std::set<SInt32> Find(SInt16 table, const std::vector<CriterionLine>& lines) {
    // The handle starts empty and FindByCriteria fills it. Each set bit is a record number, so the
    // walk below turns the bitmap into a set that compares directly with the reference.
    Handle h = NewHandle(0);
    EXPECT_EQ(FindByCriteria(table, lines, false, 0, h), noErr);
    std::set<SInt32> out;
    for (SInt32 b = FindNextSelectedBit(h, 0, table); b >= 0;
         b = FindNextSelectedBit(h, b + 1, table))
      out.insert(b);
    DisposeHandle(h);
    return out;
  }

  std::vector<SInt32> keys_;
  std::map<SInt32, Row> key_;  // key record -> (Name, Count, Small as price)
  std::map<SInt32, Row> order_;
  std::map<SInt32, Row> item_;
  SInt16 orders_ = 0, items_ = 0, loose_ = 0;
};

// Builds one criterion line. The type picks which member of the value is filled, and number is
// ignored for alpha. Table 0 stands for the query's own table, and the conjunction says how the
// line joins those before it.
CriterionLine On(SInt16 table, SInt16 field, UInt8 type, UInt8 comparison, double number,
                 const char* text = "", UInt8 conjunction = kConjunctionAnd) {
  CriterionLine l;
  l.table = table;
  l.field = field;
  l.comparison = comparison;
  l.conjunction = conjunction;
  l.value.type = type;
  if (type == kFieldAlpha) {
    // The text is stored with its length first: "apple" becomes 5 followed by five letters. The
    // length has to fit in one byte.
    l.value.text[0] = UInt8(std::strlen(text));
    std::memcpy(l.value.text + 1, text, l.value.text[0]);
  } else if (type == kFieldReal) {
    l.value.real = number;
  } else {
    l.value.number = SInt64(number);
  }
  return l;
}

// Works out each expected set from key_, order_ and item_ alone, then compares it with what the
// engine finds. Both fixtures run it, so answers with and without an index are held to the same
// reference.
void RelatedCriteriaTest::CheckRelatedLines() {
  // Reference helpers over the rows.
  auto where = [](const std::map<SInt32, Row>& rows, const std::function<bool(const Row&)>& p) {
    std::set<SInt32> out;
    for (const auto& [r, row] : rows)
      if (p(row)) out.insert(r);
    return out;
  };
  // A set is enough here, since a repeated id leads to the same related records.
  auto ids = [&](const std::set<SInt32>& records, const std::map<SInt32, Row>& rows) {
    std::set<SInt32> out;
    for (SInt32 r : records) out.insert(rows.at(r).id);
    return out;
  };
  // Names stay a plain list because they are matched through SameText; a set of strings would tell
  // "NORTH" from "north".
  auto names = [&](const std::set<SInt32>& records, const std::map<SInt32, Row>& rows) {
    std::vector<std::string> out;
    for (SInt32 r : records) out.push_back(rows.at(r).name);
    return out;
  };
  auto withName = [&](const std::map<SInt32, Row>& rows, const std::vector<std::string>& among) {
    return where(rows, [&](const Row& row) {
      for (const std::string& n : among)
        if (SameText(row.name, n)) return true;
      return false;
    });
  };
  const std::set<SInt32> apples =
      where(key_, [](const Row& r) { return SameText(r.name, "apple"); });
  const std::set<SInt32> smallOne = where(key_, [](const Row& r) { return r.price == 1; });
  const std::set<SInt32> dearOrders = where(order_, [](const Row& r) { return r.price > 3; });
  const std::set<SInt32> cheap = where(order_, [](const Row& r) { return r.price < 2; });
  const std::set<SInt32> zebras =
      where(key_, [](const Row& r) { return SameText(r.name, "zebra"); });
  // Follows the relation from the one side to the many: a key record with Count 2 brings in the
  // orders with id 2, which are those made at i = 9 and i = 24.
  auto ordersOfKeys = [&](const std::set<SInt32>& keys) {
    const std::set<SInt32> counts = ids(keys, key_);
    return where(order_, [&](const Row& r) { return counts.count(r.id) > 0; });
  };
  // The same relation the other way: orders give their ids, and the key records whose Count is
  // among them are kept. An order whose id matches no Count adds nothing.
  auto keysOfOrders = [&](const std::set<SInt32>& orders) {
    const std::set<SInt32> wanted = ids(orders, order_);
    return where(key_, [&](const Row& r) { return wanted.count(r.id) > 0; });
  };
  auto intersect = [](const std::set<SInt32>& a, const std::set<SInt32>& b) {
    std::set<SInt32> out;
    for (SInt32 x : a)
      if (b.count(x)) out.insert(x);
    return out;
  };
  // The first set is taken by value, so the insert leaves the caller's set unchanged.
  auto unite = [](std::set<SInt32> a, const std::set<SInt32>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };

  struct Case {
    const char* name;
    SInt16 table;
    std::vector<CriterionLine> lines;
    std::set<SInt32> expected;
  };
  // Lines combine from left to right: the case with and, then or, expects (cheap and apple) or
  // zebra, so an order for a zebra key counts whatever its price. The two-step case goes from key
  // records to orders by id, then from those orders to items by name.
  const std::vector<Case> cases = {
      {"many side, a line on the one table (alpha, any case)",
       orders_,
       {On(table_, kName, kFieldAlpha, kCompareIsEqual, 0, "APPLE")},
       ordersOfKeys(apples)},
      {"one side, a line on the many table",
       table_,
       {On(orders_, 3, kFieldReal, kCompareIsGreater, 3)},
       keysOfOrders(dearOrders)},
      {"two steps: items through orders to the key table",
       items_,
       {On(table_, kSmall, kFieldInteger, kCompareIsEqual, 1)},
       withName(item_, names(ordersOfKeys(smallOne), order_))},
      {"own line and another table's line with and, then or",
       orders_,
       {On(0, 3, kFieldReal, kCompareIsLess, 2),
        On(table_, kName, kFieldAlpha, kCompareIsEqual, 0, "apple", kConjunctionAnd),
        On(table_, kName, kFieldAlpha, kCompareIsEqual, 0, "zebra", kConjunctionOr)},
       unite(intersect(cheap, ordersOfKeys(apples)), ordersOfKeys(zebras))},
      {"except a related line",
       orders_,
       {On(0, 3, kFieldReal, kCompareIsLess, 2),
        On(table_, kName, kFieldAlpha, kCompareIsEqual, 0, "apple", kConjunctionExcept)},
       [&] {
         // Except takes away: the cheap orders stay unless they lead to an apple key record.
         std::set<SInt32> out;
         const std::set<SInt32> of = ordersOfKeys(apples);
         for (SInt32 r : cheap)
           if (!of.count(r)) out.insert(r);
         return out;
       }()},
      {"a line on the query's own table number",
       table_,
       {On(table_, kCount, kFieldLongint, kCompareIsEqual, 2)},
       where(key_, [](const Row& r) { return r.id == 2; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty expected set would let a query that finds nothing pass, so the stored data must
    // give each case at least one record.
    EXPECT_FALSE(c.expected.empty());
    EXPECT_EQ(Find(c.table, c.lines), c.expected);
  }
}

TEST_F(RelatedCriteriaTest, LinesOnRelatedTablesMatchTheReference) { CheckRelatedLines(); }

// The walks look the related values up in an index where there is one: the
// answers stay the same.
class IndexedRelatedCriteriaTest : public RelatedCriteriaTest {
 protected:
  // SetUp reads this through the virtual call, so overriding it is enough to build the same tables
  // with an index on Count.
  bool Indexed() const override { return true; }
};

TEST_F(IndexedRelatedCriteriaTest, LinesOnRelatedTablesMatchTheReference) { CheckRelatedLines(); }

TEST_F(RelatedCriteriaTest, LinesOnTablesNoRelationReachesAreRefused) {
  // Field 2 is a longint in every table here (the key table's Count is 6).
  auto query = [&](SInt16 lineTable, SInt16 field) {
    CriterionLine line = On(lineTable, field, kFieldLongint, kCompareIsEqual, 1);
    // QueryByCriteria takes its lines as raw bytes in a handle, so the single line is written out
    // in that form first.
    Handle h = NewHandle(kCriterionLineSize);
    WriteCriterionLine(line, reinterpret_cast<UInt8*>(*h));
    const OSErr err = QueryByCriteria(orders_, false, h, nullptr, 1, true, false);
    DisposeHandle(h);
    return err;
  };
  // A selection of one known order is set beforehand, so that a refused query which changed or
  // emptied it would show.
  const std::vector<SInt32> before = {order_.begin()->first};
  ASSERT_EQ(SelectionFromList(orders_, before.data(), 1), noErr);
  // The table and the field both exist here, so only the missing relation can cause the refusal.
  // The next two calls fail earlier, on a table number and a field number out of range.
  EXPECT_EQ(query(loose_, 2), kErrFieldWithoutIndex);
  EXPECT_EQ(query(77, 2), kErrTableOutOfRange);
  EXPECT_EQ(query(table_, 60), kErrFieldOutOfRange);
  // A refused query leaves the selection as it was.
  EXPECT_EQ(Selected(orders_), before);
  // Through the engine's call the records found become the selection.
  ASSERT_EQ(query(table_, kCount), noErr);
  bool anyKey = false;
  // Orders with id 1 are expected only if some key record has Count 1, because the relation has to
  // pass through such a record.
  for (const auto& [k, key] : key_) anyKey = anyKey || key.id == 1;
  std::vector<SInt32> expected;
  for (const auto& [r, row] : order_)
    if (anyKey && row.id == 1) expected.push_back(r);
  // Orders made at i = 8 and i = 23 have id 1, so this fails only when no key record has Count 1.
  EXPECT_FALSE(expected.empty());
  // order_ is a map sorted by record number, so expected is in ascending order, and the comparison
  // checks the order of the selection as well as its members.
  EXPECT_EQ(Selected(orders_), expected);
}

}  // namespace
