// The selection requests against stored records of the bundled sample, over
// full and API connections of the running q7server: positions, bitmaps from
// and to the client (deleted records, short bit counts, the transaction's
// records numbered from 0), the state of every table, the removal of
// positions from bitmaps and lists, and the deletions of a selection that
// leave the records another client holds. Every expected reply is written
// out byte by byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "platform/Endian.h"

namespace {

using apptest::kSampleCustomers;
using apptest::kSampleInvoices;
using apptest::kSampleProducts;
using apptest::ServerHarness;
using q7client::Bytes;
using q7client::ClientSession;
using q7client::Reply;

constexpr SInt32 kSelRecFirstTxn = 18000000;
// The position of a table before its first record.
constexpr SInt32 kSelRecBeforeFirst = 17000000;

// A body of big-endian int16 and int32 fields.
struct SelRecWire {
  Bytes bytes;
  SelRecWire& I16(SInt32 v) {
    bytes.push_back(UInt8(UInt32(v) >> 8));
    bytes.push_back(UInt8(v));
    return *this;
  }
  SelRecWire& I32(SInt32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(UInt8(UInt32(v) >> shift));
    return *this;
  }
  SelRecWire& Raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  operator const Bytes&() const { return bytes; }
};

std::vector<SInt32> SelRecInts(const Bytes& data) {
  std::vector<SInt32> out;
  for (size_t at = 0; at + 4 <= data.size(); at += 4)
    out.push_back(SInt32(platform::ReadBE32(data.data() + at)));
  return out;
}

// One logged-in session on a server of the sample; full or API by the
// parameter.
class SelectionRecordsTest : public apptest::SampleSessionTest {
 protected:
  // The table's selection in order (37 over all of it).
  std::vector<SInt32> Selected(SInt16 table = kSampleCustomers) {
    const Reply reply = Ask(37, SelRecWire().I16(table).I32(0).I32(1000));
    EXPECT_EQ(reply.code(), 0);
    return SelRecInts(reply.data);
  }
  // 23 for one table: slots, selection count, position, record there,
  // change counter.
  std::vector<SInt32> State(SInt16 table = kSampleCustomers) {
    const Reply reply = Ask(23, SelRecWire().I16(table));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data.size(), 20u);
    return SelRecInts(reply.data);
  }
  // The selection becomes the records, in that order, as a list.
  void SelectList(const std::vector<SInt32>& records) {
    ASSERT_FALSE(records.empty());
    ASSERT_EQ(Ask(22, SelRecWire().I32(0).I16(kSampleCustomers).I32(records[0])).code(), 0);
    for (size_t i = 1; i < records.size(); ++i)
      ASSERT_EQ(Ask(131, SelRecWire().I32(records[i]).I16(kSampleCustomers)).code(), 0);
    ASSERT_EQ(Selected(), records);
  }
};

TEST_P(SelectionRecordsTest, PositionsAndGoingToARecord) {
  StoreCustomers(4);
  Reply reply = Ask(17, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 4}));

  // A bitmap of every record, then a list of two: the count itself is
  // outside either.
  struct PositionRow {
    SInt32 position;
    Bytes answer;
  };
  const PositionRow all[] = {{0, {0, 0, 0, 0}},
                             {3, {0, 0, 0, 3}},
                             {4, {0xFF, 0xFF, 0xFF, 0xFF}},
                             {-1, {0xFF, 0xFF, 0xFF, 0xFF}}};
  for (const PositionRow& row : all) {
    SCOPED_TRACE(row.position);
    reply = Ask(5, SelRecWire().I32(row.position).I16(kSampleCustomers));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data, row.answer);
  }
  SelectList({2, 0});
  const PositionRow list[] = {{0, {0, 0, 0, 2}}, {1, {0, 0, 0, 0}}, {2, {0xFF, 0xFF, 0xFF, 0xFF}}};
  for (const PositionRow& row : list) {
    SCOPED_TRACE(row.position);
    reply = Ask(5, SelRecWire().I32(row.position).I16(kSampleCustomers));
    EXPECT_EQ(reply.data, row.answer);
  }

  // 21 makes the record's position current; a record that is not selected
  // answers 0 and leaves the position at 0, whatever it was.
  reply = Ask(21, SelRecWire().I16(kSampleCustomers).I32(0));
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 1}));
  std::vector<SInt32> state = State();
  EXPECT_EQ(state[2], 1);
  EXPECT_EQ(state[3], 0);
  reply = Ask(21, SelRecWire().I16(kSampleCustomers).I32(3));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 0}));
  state = State();
  EXPECT_EQ(state, (std::vector<SInt32>{4, 2, 0, 2, state[4]}));
}

TEST_P(SelectionRecordsTest, ClientBitmapsBecomeTheSelection) {
  StoreCustomers(10);
  // Records 3 and 8 deleted; the selection kept (negative table).
  ASSERT_EQ(Ask(17, SelRecWire().I16(kSampleCustomers)).code(), 0);
  for (SInt32 record : {3, 8})
    ASSERT_EQ(Ask(8, SelRecWire().I32(record).I16(-kSampleCustomers)).code(), 0) << record;
  Reply reply = Ask(18, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 8}));

  // Bitmap bytes, then int16 table and int32 bit count (what the client
  // knew of the table).
  const std::vector<SInt32> stored = {0, 1, 2, 4, 5, 6, 7, 9};
  struct BitmapRow {
    const char* what;
    Bytes bitmap;
    SInt16 table;
    SInt32 bits;
    std::vector<SInt32> selected;
  };
  const BitmapRow rows[] = {
      {"every bit: the deleted records stay out", {0xFF, 0x03, 0, 0}, 1, 10, stored},
      {"bits above the client's count are dropped", {0x22, 0x02, 0, 0}, 1, 6, {1, 5}},
      {"a count of 0 selects nothing", {0xFF, 0x03, 0, 0}, 1, 0, {}},
      {"a bitmap shorter than the count", {0x02}, 1, 10, {1}},
      {"a count above the table's", {0xFF, 0xFF, 0xFF, 0xFF}, 1, 32, stored},
      {"the transaction variant drops records not stored",
       {0xFF, 0x03, 0, 0},
       1024 + 1,
       10,
       stored},
      {"no bit set", {0, 0, 0, 0}, 1, 10, {}},
  };
  for (const BitmapRow& row : rows) {
    SCOPED_TRACE(row.what);
    reply = Ask(19, SelRecWire().Raw(row.bitmap).I16(row.table).I32(row.bits));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.length, 0);
    EXPECT_EQ(Selected(), row.selected);
    EXPECT_EQ(State()[1], SInt32(row.selected.size()));
  }

  // 20: (10 + 7) / 8 + 2 bytes; bit n is bit n mod 8 of byte n / 8, from a
  // bitmap selection and from a list alike.
  ASSERT_EQ(Ask(19, SelRecWire().Raw({0xFF, 0x03}).I16(1).I32(10)).code(), 0);
  reply = Ask(20, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(reply.data, (Bytes{0xF7, 0x02, 0, 0}));
  SelectList({9, 2, 4});
  reply = Ask(20, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.data, (Bytes{0x14, 0x02, 0, 0}));
  // Outside a transaction there are no transaction records: 2 bytes.
  reply = Ask(20, SelRecWire().I16(-kSampleCustomers));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(reply.data, (Bytes{0, 0}));
}

TEST_P(SelectionRecordsTest, TransactionRecordsAreNumberedFromZero) {
  StoreCustomers(3);
  ASSERT_EQ(Ask(11, SelRecWire().I16(0)).code(), 0);
  for (SInt32 k = 0; k < 4; ++k)
    ASSERT_EQ(apptest::StoreSampleCustomer(*session_, 200 + k, "New"), kSelRecFirstTxn + k);

  // 20 with the negated table: the transaction's four records in (4 + 7) /
  // 8 + 2 bytes, record 18,000,000 + k as bit k; the table's own bitmap
  // holds only the stored ones.
  SelectList({kSelRecFirstTxn + 1, kSelRecFirstTxn + 3, 1});
  Reply reply = Ask(20, SelRecWire().I16(-kSampleCustomers));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(reply.data, (Bytes{0x0A, 0, 0}));
  reply = Ask(20, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.data, (Bytes{0x02, 0, 0}));
  // 18 counts the transaction's new records with the stored ones.
  reply = Ask(18, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 7}));

  // 19 with the negated table adds the marked transaction records; the
  // bits from the client's count up are left out.
  struct AddRow {
    SInt32 bits;
    std::vector<SInt32> selected;
  };
  const AddRow adds[] = {
      {4, {0, kSelRecFirstTxn + 1, kSelRecFirstTxn + 3}}, {2, {0, kSelRecFirstTxn + 1}}, {0, {0}}};
  for (const AddRow& row : adds) {
    SCOPED_TRACE(row.bits);
    ASSERT_EQ(Ask(22, SelRecWire().I32(0).I16(kSampleCustomers).I32(0)).code(), 0);
    reply = Ask(19, SelRecWire().Raw({0x0A, 0, 0}).I16(-kSampleCustomers).I32(row.bits));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(Selected(), row.selected);
  }

  // 131 of a transaction record to a bitmap selection: the bitmap becomes
  // a list first, the record last.
  ASSERT_EQ(Ask(19, SelRecWire().Raw({0x07, 0, 0}).I16(1).I32(3)).code(), 0);
  ASSERT_EQ(Ask(131, SelRecWire().I32(kSelRecFirstTxn + 2).I16(kSampleCustomers)).code(), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{0, 1, 2, kSelRecFirstTxn + 2}));
  ASSERT_EQ(Ask(131, SelRecWire().I32(0).I16(kSampleCustomers)).code(), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{0, 1, 2, kSelRecFirstTxn + 2, 0}))
      << "a list keeps its order and its repeats";

  // Validated: the transaction's records take the numbers after the stored
  // ones, and the selection follows them.
  reply = Ask(12, {});
  EXPECT_EQ(reply.code(), 0);
  ASSERT_EQ(reply.data.size(), 16u);
  EXPECT_EQ(SelRecInts(reply.data)[0], 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{0, 1, 2, 5, 0}));
  reply = Ask(18, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 7}));
}

TEST_P(SelectionRecordsTest, TheStateOfEveryTableAndOfOne) {
  StoreCustomers(2);
  ASSERT_EQ(apptest::StoreSampleProduct(*session_, "P1", "Pen", 4), 0);
  ASSERT_EQ(Ask(17, SelRecWire().I16(kSampleCustomers)).code(), 0);
  ASSERT_EQ(Ask(21, SelRecWire().I16(kSampleCustomers).I32(1)).code(), 0);
  const std::vector<SInt32> customers = State(kSampleCustomers);
  const std::vector<SInt32> invoices = State(kSampleInvoices);
  const std::vector<SInt32> products = State(kSampleProducts);
  ASSERT_EQ(customers.size(), 5u);
  EXPECT_EQ(customers, (std::vector<SInt32>{2, 2, 1, 1, customers[4]}));
  // A table never positioned is before its first record.
  EXPECT_EQ(invoices, (std::vector<SInt32>{0, 0, kSelRecBeforeFirst, -1, invoices[4]}));
  EXPECT_EQ(products, (std::vector<SInt32>{1, 0, kSelRecBeforeFirst, -1, products[4]}));

  // Three arrays of one int32 per table: record numbers, selection counts,
  // change counters.
  Reply reply = Ask(23, SelRecWire().I16(-1));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(reply.data, SelRecWire()
                            .I32(2)
                            .I32(0)
                            .I32(1)
                            .I32(2)
                            .I32(0)
                            .I32(0)
                            .I32(customers[4])
                            .I32(invoices[4])
                            .I32(products[4])
                            .bytes);

  // A change of one table's selection moves its counter alone.
  ASSERT_EQ(Ask(40, SelRecWire().I32(0).I16(kSampleCustomers)).code(), 0);
  reply = Ask(23, SelRecWire().I16(-1));
  const std::vector<SInt32> all = SelRecInts(reply.data);
  ASSERT_EQ(all.size(), 9u);
  EXPECT_EQ(all[3], 1);
  EXPECT_GT(all[6], customers[4]);
  EXPECT_EQ(all[7], invoices[4]);
  EXPECT_EQ(all[8], products[4]);
}

// Removing a position from a bitmap: the first-position hint (32 x the
// leading full words) must drop with the cleared bit, or the positions
// after it would be read from the wrong records.
TEST_P(SelectionRecordsTest, PositionsRemovedFromABitmapAndFromAList) {
  StoreCustomers(40);
  ASSERT_EQ(Ask(17, SelRecWire().I16(kSampleCustomers)).code(), 0);
  ASSERT_EQ(Ask(40, SelRecWire().I32(5).I16(kSampleCustomers)).code(), 0);
  struct PositionRow {
    SInt32 position;
    SInt32 record;
  };
  for (const PositionRow& row : {PositionRow{4, 4}, PositionRow{5, 6}, PositionRow{30, 31},
                                 PositionRow{31, 32}, PositionRow{38, 39}, PositionRow{39, -1}}) {
    SCOPED_TRACE(row.position);
    const Reply reply = Ask(5, SelRecWire().I32(row.position).I16(kSampleCustomers));
    EXPECT_EQ(SelRecInts(reply.data), std::vector<SInt32>{row.record});
  }
  std::vector<SInt32> expected;
  for (SInt32 r = 0; r < 40; ++r)
    if (r != 5) expected.push_back(r);
  EXPECT_EQ(Selected(), expected);
  EXPECT_EQ(State()[1], 39);

  // A number the table never gave (beyond its 40 records, or negative)
  // is not selected, and the selection stays a bitmap.
  for (const SInt32 record : {40, 100000, 17999999, -3}) {
    SCOPED_TRACE(record);
    ASSERT_EQ(Ask(131, SelRecWire().I32(record).I16(kSampleCustomers)).code(), 0);
    EXPECT_EQ(Selected(), expected);
    EXPECT_EQ(State()[1], 39);
  }

  // Still a bitmap: an appended record takes its place in number order.
  ASSERT_EQ(Ask(131, SelRecWire().I32(5).I16(kSampleCustomers)).code(), 0);
  expected.insert(expected.begin() + 5, 5);
  EXPECT_EQ(Selected(), expected);

  // 129 makes it a list: the following entries move down on a removal, and
  // an appended record goes last.
  ASSERT_EQ(Ask(129, SelRecWire().I16(kSampleCustomers)).code(), 0);
  EXPECT_EQ(Selected(), expected);
  ASSERT_EQ(Ask(40, SelRecWire().I32(0).I16(kSampleCustomers)).code(), 0);
  ASSERT_EQ(Ask(40, SelRecWire().I32(37).I16(kSampleCustomers)).code(), 0);
  ASSERT_EQ(Ask(131, SelRecWire().I32(0).I16(kSampleCustomers)).code(), 0);
  expected.erase(expected.begin());
  expected.erase(expected.begin() + 37);
  expected.push_back(0);
  EXPECT_EQ(Selected(), expected);
  // A position at or past the count changes nothing.
  ASSERT_EQ(Ask(40, SelRecWire().I32(39).I16(kSampleCustomers)).code(), 0);
  EXPECT_EQ(Selected(), expected);
}

// The deletions of a selection walk it from its last position to its
// first: every record is met once, whatever the positions removed before
// it. A record another client holds stays, in the table and (39) in the
// selection.
TEST_P(SelectionRecordsTest, DeletionsLeaveTheRecordsAnotherClientHolds) {
  auto holder = harness_.ConnectAsDesigner(false);
  StoreCustomers(8, holder.get());
  Reply reply = Ask(3, SelRecWire().I32(2).I16(kSampleCustomers), holder.get());
  ASSERT_EQ(reply.code(), 0);
  ASSERT_GE(reply.data.size(), 2u);
  ASSERT_EQ(reply.data[1], 0) << "the holder has the lock";

  // 39 over a list: the bitmap names 0, 2, 5 and 7 (2 is held); the bit
  // count leaves 7 out.
  SelectList({5, 1, 7, 3, 0, 2, 6});
  reply = Ask(39, SelRecWire().Raw({0xA5, 0, 0}).I32(7).I16(kSampleCustomers));
  EXPECT_EQ(reply.code(), -9986) << "the held record's error";
  EXPECT_EQ(Selected(), (std::vector<SInt32>{1, 7, 3, 2, 6}));
  reply = Ask(18, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 6}));

  // 39 over a bitmap, without a held record: 0.
  ASSERT_EQ(Ask(17, SelRecWire().I16(kSampleCustomers)).code(), 0);
  reply = Ask(39, SelRecWire().Raw({0x0A, 0, 0}).I32(8).I16(kSampleCustomers));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(Selected(), (std::vector<SInt32>{2, 4, 6, 7}));

  // 16 deletes the rest but the held record and empties the selection.
  reply = Ask(16, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_EQ(reply.length, 0);
  EXPECT_EQ(State()[1], 0);
  reply = Ask(18, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 1}));
  ASSERT_EQ(Ask(17, SelRecWire().I16(kSampleCustomers)).code(), 0);
  EXPECT_EQ(Selected(), std::vector<SInt32>{2});

  // Released, it goes too.
  ASSERT_EQ(Ask(10, SelRecWire().I32(2).I16(kSampleCustomers), holder.get()).code(), 0);
  reply = Ask(16, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.code(), 0);
  reply = Ask(18, SelRecWire().I16(kSampleCustomers));
  EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 0}));
  EXPECT_TRUE(holder->Close());
}

// The order of the deletions shows in the numbers the next saves reuse:
// the last record deleted is the first number given again. Deleting from
// the last position to the first gives the numbers back in selection order.
TEST_P(SelectionRecordsTest, DeletionsRunFromTheLastPositionToTheFirst) {
  struct OrderRow {
    const char* what;
    SInt16 code;
    std::vector<SInt32> list;
  };
  const OrderRow rows[] = {
      {"16 over a list", 16, {1, 3, 0, 4, 2}},
      {"39 over a list", 39, {4, 0, 2}},
  };
  StoreCustomers(5);
  for (const OrderRow& row : rows) {
    SCOPED_TRACE(row.what);
    SelectList(row.list);
    const Bytes body = row.code == 16 ? SelRecWire().I16(kSampleCustomers).bytes
                                      : SelRecWire()
                                            .Raw(q7client::EncodeBitmap(5, row.list))
                                            .I32(5)
                                            .I16(kSampleCustomers)
                                            .bytes;
    const Reply reply = Ask(row.code, body);
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(State()[1], 0);
    std::vector<SInt32> reused;
    for (size_t i = 0; i < row.list.size(); ++i)
      reused.push_back(apptest::StoreSampleCustomer(*session_, 300, "Again"));
    EXPECT_EQ(reused, row.list);
  }
}

INSTANTIATE_TEST_SUITE_P(FullAndApi, SelectionRecordsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Api" : "Full");
                         });

}  // namespace
