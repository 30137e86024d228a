// The running q7server keeps each client's selections: a client builds a
// list selection of the fixture's People table with appends and stores,
// reads it back by position, by range, as a bitmap and as the table's
// state, edits it, and sees the change counter move with every change. Full
// and API connections are served alike. Hostile bodies are answered in step
// with an error, and the connection serves its next request.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;

// A body of big-endian fields: {value, width} pairs of 2 or 4 bytes.
struct SelectionWireField {
  SInt32 value;
  int width;
};
Bytes SelectionBody(std::initializer_list<SelectionWireField> fields) {
  Bytes body;
  for (const SelectionWireField& f : fields) {
    const size_t at = body.size();
    body.resize(at + size_t(f.width));
    if (f.width == 2)
      platform::WriteBE16(body.data() + at, UInt16(f.value));
    else
      platform::WriteBE32(body.data() + at, UInt32(f.value));
  }
  return body;
}
SelectionWireField I16(SInt32 v) { return {v, 2}; }
SelectionWireField I32(SInt32 v) { return {v, 4}; }

std::vector<SInt32> SelectionInts(const Bytes& data) {
  std::vector<SInt32> out;
  for (size_t at = 0; at + 4 <= data.size(); at += 4)
    out.push_back(SInt32(platform::ReadBE32(data.data() + at)));
  return out;
}

constexpr SInt16 kSelPeople = 1;

class SelectionRequestsServerTest : public ::testing::TestWithParam<bool> {};

TEST_P(SelectionRequestsServerTest, AListSelectionReadAndEditedOverTheWire) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner(GetParam());
    q7client::Reply reply;
    auto ask = [&](SInt16 code, const Bytes& body) {
      EXPECT_TRUE(session->Request(code, body, &reply)) << harness.server().output();
      return reply.error;
    };
    auto changeCounter = [&] {
      EXPECT_EQ(ask(23, SelectionBody({I16(kSelPeople)})), 0);
      return reply.data.size() == 20 ? SInt32(platform::ReadBE32(reply.data.data() + 16)) : -1;
    };

    // The empty table: no records, no selection.
    EXPECT_EQ(ask(17, SelectionBody({I16(kSelPeople)})), 0);
    EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(ask(18, SelectionBody({I16(kSelPeople)})), 0);
    EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 0}));

    // A list of 5, 9, 7, 3 built by appends and a store at the end; each
    // change moves the counter.
    SInt32 counter = changeCounter();
    for (SInt32 record : {5, 9, 7}) {
      EXPECT_EQ(ask(131, SelectionBody({I32(record), I16(kSelPeople)})), 0);
      EXPECT_GT(changeCounter(), counter);
      counter = changeCounter();
    }
    EXPECT_EQ(ask(6, SelectionBody({I32(3), I16(kSelPeople), I32(3)})), 0);
    EXPECT_EQ(ask(6, SelectionBody({I32(9), I16(kSelPeople), I32(4)})), -9954)
        << "a store far past the end would grow the list to any size";

    // Positions: the count itself is outside.
    struct PositionRow {
      SInt32 position;
      SInt32 record;
    };
    for (const PositionRow& row : {PositionRow{0, 5}, PositionRow{3, 3}, PositionRow{4, -1},
                                   PositionRow{-1, -1}, PositionRow{0x7FFFFFFF, -1}}) {
      SCOPED_TRACE(row.position);
      EXPECT_EQ(ask(5, SelectionBody({I32(row.position), I16(kSelPeople)})), 0);
      EXPECT_EQ(SelectionInts(reply.data), std::vector<SInt32>{row.record});
    }

    // 21 finds the record's position and makes it current; a record not
    // selected answers 0 and leaves the position at 0.
    EXPECT_EQ(ask(21, SelectionBody({I16(kSelPeople), I32(7)})), 0);
    EXPECT_EQ(SelectionInts(reply.data), std::vector<SInt32>{2});
    counter = changeCounter();
    EXPECT_EQ(ask(23, SelectionBody({I16(kSelPeople)})), 0);
    EXPECT_EQ(SelectionInts(reply.data), (std::vector<SInt32>{0, 4, 2, 7, counter}));
    EXPECT_EQ(ask(21, SelectionBody({I16(kSelPeople), I32(8)})), 0);
    EXPECT_EQ(SelectionInts(reply.data), std::vector<SInt32>{0});
    EXPECT_EQ(ask(23, SelectionBody({I16(kSelPeople)})), 0);
    EXPECT_EQ(SelectionInts(reply.data)[2], 0);

    // Ranges are held to what the selection has.
    struct RangeRow {
      SInt32 first;
      SInt32 count;
      std::vector<SInt32> records;
    };
    const RangeRow ranges[] = {
        {1, 2, {9, 7}}, {2, 100, {7, 3}}, {0, 0x7FFFFFFF, {5, 9, 7, 3}}, {4, 1, {}},
        {-1, 2, {}},    {0, -5, {}},      {0x7FFFFFFF, 0x7FFFFFFF, {}}};
    for (const RangeRow& row : ranges) {
      SCOPED_TRACE(row.first);
      EXPECT_EQ(ask(37, SelectionBody({I16(kSelPeople), I32(row.first), I32(row.count)})), 0);
      EXPECT_EQ(SelectionInts(reply.data), row.records);
    }

    // The table has no record numbers yet, so its bitmap holds no bit: the
    // listed numbers lie above its count.
    EXPECT_EQ(ask(20, SelectionBody({I16(kSelPeople)})), 0);
    EXPECT_EQ(reply.data, (Bytes{0, 0}));

    // 40 removes a position (the following ones move down); positions
    // outside the selection leave it as it is.
    EXPECT_EQ(ask(40, SelectionBody({I32(1), I16(kSelPeople)})), 0);
    for (SInt32 outside : {3, 4, -1, 0x7FFFFFFF})
      EXPECT_EQ(ask(40, SelectionBody({I32(outside), I16(kSelPeople)})), 0);
    EXPECT_EQ(ask(37, SelectionBody({I16(kSelPeople), I32(0), I32(10)})), 0);
    EXPECT_EQ(SelectionInts(reply.data), (std::vector<SInt32>{5, 7, 3}));

    // 123 keeps the first two; 129 leaves a list as it is.
    EXPECT_EQ(ask(123, SelectionBody({I32(2), I16(kSelPeople)})), 0);
    EXPECT_EQ(ask(129, SelectionBody({I16(kSelPeople)})), 0);
    EXPECT_EQ(ask(37, SelectionBody({I16(kSelPeople), I32(0), I32(10)})), 0);
    EXPECT_EQ(SelectionInts(reply.data), (std::vector<SInt32>{5, 7}));

    // Every table's state: three int32 per table.
    counter = changeCounter();
    EXPECT_EQ(ask(23, SelectionBody({I16(-1)})), 0);
    EXPECT_EQ(SelectionInts(reply.data), (std::vector<SInt32>{0, 2, counter}));

    // 7 sizes the selection; table 0 empties every table's.
    EXPECT_EQ(ask(7, SelectionBody({I16(kSelPeople), I32(3)})), 0);
    EXPECT_EQ(ask(37, SelectionBody({I16(kSelPeople), I32(0), I32(10)})), 0);
    EXPECT_EQ(SelectionInts(reply.data), (std::vector<SInt32>{5, 7, -1}));
    EXPECT_EQ(ask(7, SelectionBody({I16(0), I32(0)})), 0);
    EXPECT_EQ(ask(23, SelectionBody({I16(-1)})), 0);
    EXPECT_EQ(SelectionInts(reply.data)[1], 0);

    // 22 makes one record the selection; 16 deletes a selection of
    // numbers without records and leaves it empty.
    EXPECT_EQ(ask(22, SelectionBody({I32(0), I16(kSelPeople), I32(4)})), 0);
    EXPECT_EQ(ask(5, SelectionBody({I32(0), I16(kSelPeople)})), 0);
    EXPECT_EQ(SelectionInts(reply.data), std::vector<SInt32>{4});
    ask(16, SelectionBody({I16(kSelPeople)}));
    EXPECT_EQ(ask(23, SelectionBody({I16(-1)})), 0);
    EXPECT_EQ(SelectionInts(reply.data)[1], 0);
    EXPECT_TRUE(session->Close());
  }
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

INSTANTIATE_TEST_SUITE_P(FullAndApi, SelectionRequestsServerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Api" : "Full");
                         });

// Hostile rows: bodies shorter than their layout answer -1, table numbers
// the structure does not have -9972 (field numbers -9971), sizes no
// selection can hold -50; the same connection then answers a table's state.
TEST(SelectionRequestsHostileTest, HostileBodiesAreAnsweredInStep) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner(false);
    struct Row {
      std::string name;
      SInt16 code;
      Bytes body;
      SInt16 error;
    };
    constexpr SInt16 kShort = -1;
    constexpr SInt16 kTable = -9972;
    std::vector<Row> rows = {
        {"5 short", 5, SelectionBody({I32(0)}), kShort},
        {"6 short", 6, SelectionBody({I32(0), I16(1)}), kShort},
        {"7 short", 7, SelectionBody({I16(1)}), kShort},
        {"7 negative size", 7, SelectionBody({I16(1), I32(-1)}), -50},
        {"7 huge size", 7, SelectionBody({I16(1), I32(0x7FFFFFFF)}), -50},
        {"16 short", 16, {1}, kShort},
        {"17 short", 17, {}, kShort},
        {"18 short", 18, {0}, kShort},
        {"19 short", 19, Bytes(5, 0), kShort},
        {"20 short", 20, {}, kShort},
        {"21 short", 21, SelectionBody({I16(1)}), kShort},
        {"22 short", 22, SelectionBody({I32(0), I16(1)}), kShort},
        {"23 short", 23, {}, kShort},
        {"37 short", 37, SelectionBody({I16(1), I32(0)}), kShort},
        {"39 short", 39, Bytes(5, 0), kShort},
        {"40 short", 40, SelectionBody({I32(0)}), kShort},
        {"123 short", 123, SelectionBody({I32(0)}), kShort},
        {"124 short", 124, SelectionBody({I32(0), I16(1)}), kShort},
        {"129 short", 129, {}, kShort},
        {"131 short", 131, SelectionBody({I32(0)}), kShort},
        {"124 field 0", 124, SelectionBody({I32(0), I16(1), I16(0)}), -9971},
        {"124 field past the count", 124, SelectionBody({I32(0), I16(1), I16(3)}), -9971},
        {"124 descending, table past the count", 124, SelectionBody({I32(0), I16(-2), I16(1)}),
         kTable},
        {"19 bit count larger than the body", 19, SelectionBody({I16(0xFF), I16(1), I32(1 << 30)}),
         0},
        {"39 bit count larger than the body", 39, SelectionBody({I16(0xFF), I32(1 << 30), I16(1)}),
         0},
        {"20 transaction bitmap outside a transaction", 20, SelectionBody({I16(-1)}), 0},
    };
    // Every table number a client might send wrongly, for each request that
    // names one.
    for (SInt16 table : {0, -1, 2, 32767}) {
      const std::string t = std::to_string(table);
      rows.push_back({"5 table " + t, 5, SelectionBody({I32(0), I16(table)}), kTable});
      rows.push_back({"6 table " + t, 6, SelectionBody({I32(0), I16(table), I32(1)}), kTable});
      if (table != 0)
        rows.push_back({"7 table " + t, 7, SelectionBody({I16(table), I32(0)}), kTable});
      for (SInt16 code : {16, 17, 18, 129})
        rows.push_back(
            {std::to_string(code) + " table " + t, code, SelectionBody({I16(table)}), kTable});
      if (table != -1) {
        rows.push_back({"20 table " + t, 20, SelectionBody({I16(table)}), kTable});
        rows.push_back({"23 table " + t, 23, SelectionBody({I16(table)}), kTable});
        rows.push_back({"19 table " + t, 19, SelectionBody({I16(table), I32(0)}), kTable});
      }
      rows.push_back({"21 table " + t, 21, SelectionBody({I16(table), I32(1)}), kTable});
      rows.push_back({"22 table " + t, 22, SelectionBody({I32(0), I16(table), I32(1)}), kTable});
      rows.push_back({"37 table " + t, 37, SelectionBody({I16(table), I32(0), I32(1)}), kTable});
      rows.push_back({"39 table " + t, 39, SelectionBody({I32(0), I16(table)}), kTable});
      rows.push_back({"40 table " + t, 40, SelectionBody({I32(0), I16(table)}), kTable});
      rows.push_back({"123 table " + t, 123, SelectionBody({I32(1), I16(table)}), kTable});
      if (table != -1)  // -1 walks table 1 descending
        rows.push_back(
            {"124 table " + t, 124, SelectionBody({I32(0), I16(table), I16(1)}), kTable});
      rows.push_back({"131 table " + t, 131, SelectionBody({I32(1), I16(table)}), kTable});
    }
    rows.push_back({"19 transaction variant past the count", 19,
                    SelectionBody({I16(1024 + 2), I32(0)}), kTable});
    rows.push_back({"19 negative past the count", 19, SelectionBody({I16(-2), I32(0)}), kTable});
    rows.push_back({"20 negative past the count", 20, SelectionBody({I16(-2)}), kTable});
    // -32768 negates to itself: no table, and still an answer.
    rows.push_back({"19 table -32768", 19, SelectionBody({I16(-32768), I32(0)}), kTable});
    rows.push_back({"20 table -32768", 20, SelectionBody({I16(-32768)}), kTable});
    rows.push_back({"124 table -32768", 124, SelectionBody({I32(0), I16(-32768), I16(1)}), kTable});
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      q7client::Reply reply;
      ASSERT_TRUE(session->Request(row.code, row.body, &reply)) << harness.server().output();
      EXPECT_EQ(reply.code(), row.error);
      ASSERT_TRUE(session->Request(23, SelectionBody({I16(1)}), &reply));
      EXPECT_EQ(reply.data.size(), 20u);
    }
    EXPECT_TRUE(session->Close());
  }
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
