// The running q7server moves columns of the fixture's People table (Id, a
// longint; Name, an alpha of 20) over TCP: an API client writes rows past
// its empty selection, which makes the records, then reads them back as
// columns and as typed rows, byte for byte. Hostile bodies are answered in
// step, and nothing is written by a body that ends inside its rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;

// Big-endian pieces of a body or of an expected reply.
struct ColumnsWire {
  Bytes bytes;
  ColumnsWire& I16(SInt16 v) {
    bytes.push_back(UInt8(UInt16(v) >> 8));
    bytes.push_back(UInt8(v));
    return *this;
  }
  ColumnsWire& I32(SInt32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(UInt8(UInt32(v) >> shift));
    return *this;
  }
  ColumnsWire& Raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  ColumnsWire& Str(const std::string& s) {
    bytes.push_back(UInt8(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
};

// 92: Id as longints (value type 9), Name with int16 lengths (type 2).
Bytes ColumnsWriteBody(SInt16 table, SInt32 rows, const Bytes& values) {
  return ColumnsWire{}
      .I16(2)
      .I16(table)
      .I16(0)
      .I16(1)
      .I16(9)
      .I16(0)
      .I16(2)
      .I16(2)
      .I32(rows)
      .Raw(values)
      .bytes;
}

// 91 over People: Id, Name and the record number, optionally a range.
Bytes ColumnsReadBody(bool ranged, SInt32 first = 0, SInt32 last = 0) {
  ColumnsWire body;
  body.I16(3).I16(ranged ? -1 : 1).I16(1).I16(1).I16(1).I16(2).I16(1).I16(0);
  if (ranged) body.I32(first).I32(last);
  return body.bytes;
}

TEST(ColumnRequestsServerTest, RowsWrittenPastTheSelectionReadBackAsColumnsAndRows) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner(true);
    q7client::Reply reply;
    // The selection is empty: the three rows make three new records,
    // appended to it.
    const Bytes values = ColumnsWire{}
                             .I32(7)
                             .I16(3)
                             .Raw({'A', 'n', 'n'})
                             .I32(-8)
                             .I16(3)
                             .Raw({'B', 'o', 'b'})
                             .I32(65536)
                             .I16(2)
                             .Raw({'C', 'y'})
                             .bytes;
    ASSERT_TRUE(session->Request(92, ColumnsWriteBody(1, 3, values), &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);

    // All of the selection as columns: int32 row count, then per row the
    // longint, the alpha and the record number.
    ASSERT_TRUE(session->Request(91, ColumnsReadBody(false), &reply));
    ASSERT_EQ(reply.error, 0);
    const Bytes allRows = ColumnsWire{}
                              .I32(3)
                              .Raw({0, 0, 0, 7, 3, 'A', 'n', 'n', 0, 0, 0, 0})
                              .Raw({0xFF, 0xFF, 0xFF, 0xF8, 3, 'B', 'o', 'b', 0, 0, 0, 1})
                              .Raw({0, 1, 0, 0, 2, 'C', 'y', 0, 0, 0, 2})
                              .bytes;
    EXPECT_EQ(reply.data, allRows);

    // A range is clipped to the selection; a reversed one has no rows.
    ASSERT_TRUE(session->Request(91, ColumnsReadBody(true, 2, 10), &reply));
    EXPECT_EQ(reply.data, ColumnsWire{}.I32(1).Raw({0, 1, 0, 0, 2, 'C', 'y', 0, 0, 0, 2}).bytes);
    ASSERT_TRUE(session->Request(91, ColumnsReadBody(true, 5, 2), &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));

    // Writing over the selection changes the records in place.
    const Bytes renamed = ColumnsWire{}.I32(70).I16(4).Raw({'A', 'n', 'n', 'a'}).bytes;
    ASSERT_TRUE(session->Request(92, ColumnsWriteBody(1, 1, renamed), &reply));
    EXPECT_EQ(reply.error, 0);

    // Typed rows from position 1: the type bytes (alpha 0, longint 9),
    // then per row the current record of People and the values; the
    // trailer names People, whose current record the transfer moved.
    const Bytes rowsBody =
        ColumnsWire{}.I16(2).I16(1).I32(0).I32(5).I16(1).I16(2).I16(1).I16(1).bytes;
    ASSERT_TRUE(session->Request(189, rowsBody, &reply));
    ASSERT_EQ(reply.error, 0);
    const Bytes typedRows = ColumnsWire{}
                                .Raw({0, 9})
                                .I32(0)
                                .Str("Anna")
                                .I32(70)
                                .I32(1)
                                .Str("Bob")
                                .I32(-8)
                                .I32(2)
                                .Str("Cy")
                                .I32(65536)
                                .bytes;
    ASSERT_GE(reply.data.size(), typedRows.size() + 2);
    EXPECT_EQ(Bytes(reply.data.begin(), reply.data.begin() + typedRows.size()), typedRows);
    const Bytes trailer(reply.data.begin() + typedRows.size(), reply.data.end());
    ASSERT_EQ(trailer.size(), 16u);
    EXPECT_EQ(Bytes(trailer.begin(), trailer.begin() + 10),
              ColumnsWire{}.I16(1).I32(3).I32(3).bytes)
        << "People: three record numbers, three selected";
    EXPECT_EQ(Bytes(trailer.end() - 2, trailer.end()), (Bytes{0, 0}));

    // A column of field 0 is no column of typed rows: error 0, no data.
    const Bytes fieldZero = ColumnsWire{}.I16(1).I16(1).I32(0).I32(3).I16(1).I16(0).bytes;
    ASSERT_TRUE(session->Request(189, fieldZero, &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);
    EXPECT_TRUE(session->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// Hostile bodies of the three requests, each answered in step; afterwards
// the connection still reads its selection, unchanged by what was refused.
TEST(ColumnRequestsServerTest, HostileBodiesAreAnsweredInStep) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner(true);
    q7client::Reply reply;
    const Bytes one = ColumnsWire{}.I32(1).I16(1).Raw({'Z'}).bytes;
    ASSERT_TRUE(session->Request(92, ColumnsWriteBody(1, 1, one), &reply));
    ASSERT_EQ(reply.error, 0);

    auto rowsBody = [](SInt16 table, SInt16 columnTable, SInt16 field) {
      return ColumnsWire{}.I16(1).I16(table).I32(0).I32(1).I16(columnTable).I16(field).bytes;
    };
    auto readBody = [](SInt16 table, SInt16 field) {
      return ColumnsWire{}.I16(1).I16(table).I16(1).I16(field).bytes;
    };
    auto writeBody = [&](SInt16 table, SInt16 field) {
      return ColumnsWire{}.I16(1).I16(table).I16(0).I16(field).I16(9).I32(1).I32(5).bytes;
    };
    struct Row {
      const char* name;
      SInt16 code;
      Bytes body;
      SInt16 error;
    };
    const std::vector<Row> rows = {
        {"189 short head", 189, {0, 1, 0, 1}, -1},
        {"189 more columns than the body", 189,
         ColumnsWire{}.I16(2).I16(1).I32(0).I32(1).I16(1).I16(1).bytes, -1},
        {"189 table 0", 189, rowsBody(0, 1, 1), 0},
        {"189 table -1", 189, rowsBody(-1, 1, 1), 0},
        {"189 table count + 1", 189, rowsBody(2, 1, 1), 0},
        {"189 table 32767", 189, rowsBody(32767, 1, 1), 0},
        {"189 column table 2", 189, rowsBody(1, 2, 1), 0},
        {"189 field count + 1", 189, rowsBody(1, 1, 3), 0},
        {"91 short head", 91, {0, 1}, -1},
        {"91 more columns than the body", 91, ColumnsWire{}.I16(3).I16(1).I16(1).I16(1).bytes, -1},
        {"91 table 0", 91, readBody(0, 1), -9972},
        {"91 range without its positions", 91, readBody(-1, 1), -1},
        {"91 table count + 1", 91, readBody(2, 1), -9972},
        {"91 table 32767", 91, readBody(32767, 1), -9972},
        {"91 field count + 1", 91, readBody(1, 3), -9971},
        {"92 short head", 92, {0}, -1},
        {"92 more columns than the body", 92, ColumnsWire{}.I16(4).I16(1).I16(0).I16(1).bytes, -1},
        {"92 table 0", 92, writeBody(0, 1), -9972},
        {"92 table -1", 92, writeBody(-1, 1), -9972},
        {"92 table count + 1", 92, writeBody(2, 1), -9972},
        {"92 table 32767", 92, writeBody(32767, 1), -9972},
        {"92 field 0", 92, writeBody(1, 0), -9971},
        {"92 field count + 1", 92, writeBody(1, 3), -9971},
        {"92 rows past the body", 92,
         ColumnsWriteBody(1, 3, ColumnsWire{}.I32(9).I16(1).Raw({'Q'}).bytes), -1},
        {"92 rows past the selection with no bytes", 92,
         ColumnsWire{}.I16(0).I16(1).I32(1000000).bytes, -1},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      ASSERT_TRUE(session->Request(row.code, row.body, &reply));
      EXPECT_EQ(reply.error, row.error);
      EXPECT_EQ(reply.length, 0);
    }
    // Full clients send 91 and 92 in another layout, which this server
    // does not read; their typed rows are served.
    auto full = harness.ConnectAsDesigner(false);
    ASSERT_TRUE(full->Request(91, ColumnsReadBody(false), &reply));
    EXPECT_TRUE(reply.refused());
    ASSERT_TRUE(full->Request(92, ColumnsWriteBody(1, 1, one), &reply));
    EXPECT_TRUE(reply.refused());
    ASSERT_TRUE(full->Request(189, rowsBody(1, 1, 1), &reply));
    // Its own selection is empty: no rows; People is in the trailer with
    // the one record the API client made and none selected here.
    ASSERT_EQ(reply.data.size(), 17u);
    EXPECT_EQ(Bytes(reply.data.begin(), reply.data.begin() + 11),
              (Bytes{9, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(reply.data.end() - 2, reply.data.end()), (Bytes{0, 0}));
    EXPECT_TRUE(full->Close());

    // Still one record, as written first.
    ASSERT_TRUE(session->Request(91, ColumnsWire{}.I16(2).I16(1).I16(1).I16(1).I16(1).I16(2).bytes,
                                 &reply));
    EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 1, 'Z'}));
    EXPECT_TRUE(session->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
