// The running q7server moves columns of the fixture's People table (Id, a
// longint; Name, an alpha of 20) over TCP: an API client writes rows past
// its empty selection, which makes the records, then reads them back as
// columns and as typed rows, byte for byte. Hostile bodies are answered in
// step, and nothing is written by a body that ends inside its rows.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "engine/data/records/RelationModes.h"
#include "engine/structure/FieldDescriptor.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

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
    // Full clients read 91 and 92 in their own layout: the API body of 91
    // is too short to describe a column there (no array comes back), and
    // that of 92 names field 9 of People.
    auto full = harness.ConnectAsDesigner(false);
    ASSERT_TRUE(full->Request(91, ColumnsReadBody(false), &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);
    ASSERT_TRUE(full->Request(92, ColumnsWriteBody(1, 1, one), &reply));
    EXPECT_EQ(reply.error, -9971);
    EXPECT_EQ(reply.length, 0);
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

// ---- The value-type table of 92, row by row, end to end ----

// 80-bit extended reals and 8-byte doubles written out by hand.
const Bytes kColumnsX80Zero(10, 0);
const Bytes kColumnsX80TwoAndAHalf = {0x40, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kColumnsX80MinusOneAndAQuarter = {0xBF, 0xFF, 0xA0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kColumnsX80MinusTwo = {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0};
const Bytes kColumnsX80Seven = {0x40, 0x01, 0xE0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kColumnsX80Sixty = {0x40, 0x04, 0xF0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kColumnsX80MinusSeventyThousand = {0xC0, 0x0F, 0x88, 0xB8, 0, 0, 0, 0, 0, 0};
const Bytes kColumnsX80SixtyFiveThousand = {0x40, 0x0F, 0x80, 0, 0, 0, 0, 0, 0, 0};  // 65536
const Bytes kColumnsX80TwoPointSix = {0x40, 0x00, 0xA6, 0x66, 0x66, 0x66, 0x66, 0x66, 0x68, 0x00};
const Bytes kColumnsX80MinusFourPointTwo = {0xC0, 0x01, 0x86, 0x66, 0x66,
                                            0x66, 0x66, 0x66, 0x68, 0x00};
const Bytes kColumnsX80SevenPointFour = {0x40, 0x01, 0xEC, 0xCC, 0xCC,
                                         0xCC, 0xCC, 0xCC, 0xD0, 0x00};
const Bytes kColumnsX80NinetyNineAndAHalf = {0x40, 0x05, 0xC7, 0, 0, 0, 0, 0, 0, 0};

// One row of the table: a value written into a field with a value type,
// and what 91 then reads from the field (empty `expected`: the field is
// left as it was). The marker column written after it shows whether the
// value took its bytes and no more.
struct ColumnsTypeRow {
  const char* name;
  SInt16 table, field, valueType;
  Bytes wire;
  Bytes expected;
};

// Writes each row into position 0 of its table's selection (the first row
// of a table makes the record), with `markerField` (a longint of the same
// table, value type 9) after it, and reads both back as columns.
void ColumnsRunTypeRows(q7client::ClientSession* session, const std::vector<ColumnsTypeRow>& rows,
                        const std::function<SInt16(SInt16 table)>& markerField) {
  SInt32 marker = 0x5A000000;
  for (const ColumnsTypeRow& row : rows) {
    SCOPED_TRACE(row.name);
    const SInt16 mark = markerField(row.table);
    const Bytes readBody =
        ColumnsWire{}.I16(2).I16(row.table).I16(0).I16(row.field).I16(0).I16(mark).bytes;
    q7client::Reply before;
    ASSERT_TRUE(session->Request(91, readBody, &before));
    ASSERT_EQ(before.error, 0);
    const Bytes write = ColumnsWire{}
                            .I16(2)
                            .I16(row.table)
                            .I16(0)
                            .I16(row.field)
                            .I16(row.valueType)
                            .I16(0)
                            .I16(mark)
                            .I16(9)
                            .I32(1)
                            .Raw(row.wire)
                            .I32(++marker)
                            .bytes;
    q7client::Reply reply;
    ASSERT_TRUE(session->Request(92, write, &reply));
    ASSERT_EQ(reply.error, 0);
    ASSERT_TRUE(session->Request(91, readBody, &reply));
    ASSERT_EQ(reply.error, 0);
    Bytes field = row.expected;
    if (field.empty()) {
      ASSERT_EQ(before.data.size() >= 8 ? platform::ReadBE32(before.data.data()) : 0u, 1u)
          << "a row that leaves the field needs a record written before it";
      field.assign(before.data.begin() + 4, before.data.end() - 4);
    }
    EXPECT_EQ(reply.data, ColumnsWire{}.I32(1).Raw(field).I32(marker).bytes);
  }
}

// The sample has every field kind but the 8-byte integer: [Customers] ID
// longint, Name alpha 40, Since date, Credit real, Active boolean, Notes
// text, Photo picture; [Invoices] Number longint, Customer longint, Issued
// date, At time, Amount real, Lines integer, Paid boolean, Scan BLOB.
TEST(ColumnRequestsServerTest, EachFieldKindTakesItsValueTypesInStep) {
  ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner(true);
    const Bytes date = {0, 15, 0, 3, 0x07, 0xE6};
    Bytes letters85(85, 'x');
    const std::vector<ColumnsTypeRow> rows = {
        // Customers (marker: ID).
        {"alpha, length byte", 1, 2, 0, {3, 'A', 'b', 'c'}, {3, 'A', 'b', 'c'}},
        {"alpha, string array", 1, 2, 21, {1, 'z'}, {1, 'z'}},
        {"alpha, int16 length", 1, 2, 2, {0, 2, 'h', 'i'}, {2, 'h', 'i'}},
        {"alpha cut to the field's 40, all 85 read", 1, 2, 18,
         ColumnsWire{}.I16(85).Raw(letters85).bytes, ColumnsWire{}.Str(std::string(40, 'x')).bytes},
        {"alpha with a real reads nothing", 1, 2, 1, {}, {}},
        {"alpha skips an 8-byte integer", 1, 2, 25, Bytes(8, 0x41), {}},
        {"text, length byte", 1, 6, 0, {2, 'o', 'k'}, {0, 2, 'o', 'k'}},
        {"text, string array", 1, 6, 21, {1, 'q'}, {0, 1, 'q'}},
        {"text, int16 length", 1, 6, 2, {0, 3, 'a', 'b', 'c'}, {0, 3, 'a', 'b', 'c'}},
        {"text, text array", 1, 6, 18, {0, 0}, {0, 0}},
        {"text skips an 8-byte integer array", 1, 6, 26, Bytes(8, 0x42), {}},
        {"real, extended", 1, 4, 1, kColumnsX80TwoAndAHalf, kColumnsX80TwoAndAHalf},
        {"real, real array", 1, 4, 14, kColumnsX80MinusOneAndAQuarter,
         kColumnsX80MinusOneAndAQuarter},
        {"real from integer", 1, 4, 8, {0xFF, 0xFE}, kColumnsX80MinusTwo},
        {"real from integer array", 1, 4, 15, {0, 7}, kColumnsX80Seven},
        {"real from longint", 1, 4, 9, {0xFF, 0xFE, 0xEE, 0x90}, kColumnsX80MinusSeventyThousand},
        {"real from time", 1, 4, 11, {0, 0, 0, 60}, kColumnsX80Sixty},
        {"real from longint array", 1, 4, 16, {0, 1, 0, 0}, kColumnsX80SixtyFiveThousand},
        {"real skips an 8-byte integer", 1, 4, 25, Bytes(8, 0x43), {}},
        {"real with a date reads nothing", 1, 4, 4, {}, {}},
        {"date", 1, 3, 4, date, date},
        {"date array", 1, 3, 17, {0, 1, 0, 2, 0x07, 0xCF}, {0, 1, 0, 2, 0x07, 0xCF}},
        {"date with a longint reads nothing", 1, 3, 9, {}, {}},
        {"boolean", 1, 5, 6, {0, 1}, {0, 1}},
        {"boolean array", 1, 5, 22, {0, 0}, {0, 0}},
        {"boolean with an integer reads nothing", 1, 5, 8, {}, {}},
        {"picture", 1, 7, 3, {0, 0, 0, 2, 0xAB, 0xCD}, {0, 0, 0, 2, 0xAB, 0xCD}},
        {"picture array", 1, 7, 19, {0, 0, 0, 1, 'p'}, {0, 0, 0, 1, 'p'}},
        {"picture from a BLOB", 1, 7, 30, {0, 0, 0, 3, 1, 2, 3}, {0, 0, 0, 3, 1, 2, 3}},
        {"picture, negative length: empty", 1, 7, 31, {0xFF, 0xFF, 0xFF, 0xFB}, {0, 0, 0, 0}},
        // Invoices (marker: Number).
        {"integer", 2, 6, 8, {0x12, 0x34}, {0x12, 0x34}},
        {"integer array", 2, 6, 15, {0xFF, 0xFF}, {0xFF, 0xFF}},
        {"integer from longint, low 16 bits", 2, 6, 9, {0, 1, 0x23, 0x45}, {0x23, 0x45}},
        {"integer from longint array", 2, 6, 16, {0, 0, 0, 9}, {0, 9}},
        {"integer from real, rounded", 2, 6, 1, kColumnsX80TwoPointSix, {0, 3}},
        {"integer from real array", 2, 6, 14, kColumnsX80MinusFourPointTwo, {0xFF, 0xFC}},
        {"integer with a time reads nothing", 2, 6, 11, {}, {}},
        {"longint from integer, sign-extended", 2, 2, 8, {0xFF, 0xFE}, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"longint from integer array", 2, 2, 15, {0, 5}, {0, 0, 0, 5}},
        {"longint", 2, 2, 9, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {"longint from time", 2, 2, 11, {0xFF, 0xFF, 0xFF, 0xFD}, {0xFF, 0xFF, 0xFF, 0xFD}},
        {"longint from longint array", 2, 2, 16, {0, 0, 1, 0}, {0, 0, 1, 0}},
        {"longint from real, rounded", 2, 2, 1, kColumnsX80SevenPointFour, {0, 0, 0, 7}},
        {"longint from real array", 2, 2, 14, kColumnsX80MinusTwo, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"longint skips an 8-byte integer", 2, 2, 25, Bytes(8, 0x44), {}},
        {"time from integer", 2, 4, 8, {0, 5}, {0, 0, 0, 5}},
        {"time", 2, 4, 9, {0, 0, 0x0E, 0x10}, {0, 0, 0x0E, 0x10}},
        {"time from time", 2, 4, 11, {0, 0, 0, 61}, {0, 0, 0, 61}},
        {"time from real, rounded", 2, 4, 1, kColumnsX80NinetyNineAndAHalf, {0, 0, 0, 100}},
        {"BLOB fields are skipped", 2, 8, 30, {}, {}},
        {"BLOB fields skip an 8-byte integer", 2, 8, 25, Bytes(8, 0x45), {}},
        {"boolean of Invoices with a real reads nothing", 2, 7, 1, {}, {}},
    };
    ColumnsRunTypeRows(session.get(), rows, [](SInt16) { return SInt16(1); });
    EXPECT_TRUE(session->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// A database of our own for what the sample lacks: an 8-byte integer
// field, and relations two steps long. Lines.Order -> Orders.Id and
// Orders.Client -> Clients.Id are automatic many-to-one relations.
//   [Lines]   1 Id longint, 2 Order longint, 3 Big 8-byte integer,
//             4 Mark longint, 5 Amount real, 6 Shot picture
//   [Orders]  1 Id longint (indexed), 2 Client longint, 3 Note alpha 20
//   [Clients] 1 Id longint (indexed), 2 Name alpha 20
class ColumnsChainDatabase {
 public:
  ColumnsChainDatabase() {
    dir_ = platform::test::MakeTempFolder("q7columns.");
    if (dir_.empty()) return;
    using structtest::FieldSpec;
    const UInt8 automatic = UInt8(kRelationManyToOneAutomatic);
    FieldSpec note("Note", kFieldAlpha);
    note.alphaLength = 20;
    FieldSpec name("Name", kFieldAlpha);
    name.alphaLength = 20;
    const std::vector<apptest::FixtureTable> tables = {
        {"Lines",
         {FieldSpec("Id", kFieldLongint), FieldSpec("Order", kFieldLongint, 2, 1, 0, automatic),
          FieldSpec("Big", kFieldInteger64), FieldSpec("Mark", kFieldLongint),
          FieldSpec("Amount", kFieldReal), FieldSpec("Shot", kFieldPicture)}},
        {"Orders",
         {FieldSpec("Id", kFieldLongint, 0, 0, UInt8(kFieldIndexed)),
          FieldSpec("Client", kFieldLongint, 3, 1, 0, automatic), note}},
        {"Clients", {FieldSpec("Id", kFieldLongint, 0, 0, UInt8(kFieldIndexed)), name}},
    };
    made_ = apptest::MakeTableStructure(dir_ + "/Base.Q7B", tables) &&
            apptest::MakeEmptyDataFile(dir_ + "/Base.Q7D");
  }
  ~ColumnsChainDatabase() {
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }
  bool made() const { return made_; }
  const std::string& folder() const { return dir_; }

 private:
  std::string dir_;
  bool made_ = false;
};

TEST(ColumnRequestsServerTest, EightByteIntegersTakeTheirBytesAndRelationsReachTwoSteps) {
  ColumnsChainDatabase database;
  ASSERT_TRUE(database.made());
  ServerHarness harness;
  harness.ServeFixtureFolder(database.folder());
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner(true);
    q7client::Reply reply;
    // An 8-byte integer field takes 8 bytes for 25, 26, 1 and 14 (a real
    // leaves it as it was), 2 for 8 and 15 and 4 for 9 and 16, both
    // sign-extended; other value types read nothing.
    const std::vector<ColumnsTypeRow> rows = {
        {"8-byte integer", 1, 3, 25, {0x80, 0, 0, 0, 0, 0, 0, 1}, {0x80, 0, 0, 0, 0, 0, 0, 1}},
        {"8-byte integer array", 1, 3, 26, {0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}},
        {"from a real: 8 bytes, unchanged", 1, 3, 1, Bytes(8, 0x41), {}},
        {"from a real array: 8 bytes, unchanged", 1, 3, 14, Bytes(8, 0x42), {}},
        {"from an integer, sign-extended",
         1,
         3,
         8,
         {0xFF, 0xF0},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}},
        {"from an integer array", 1, 3, 15, {0, 16}, {0, 0, 0, 0, 0, 0, 0, 16}},
        {"from a longint, sign-extended",
         1,
         3,
         9,
         {0xFF, 0xFF, 0xFF, 0},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
        {"from a longint array",
         1,
         3,
         16,
         {0x7F, 0xFF, 0xFF, 0xFF},
         {0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}},
        {"with a time reads nothing", 1, 3, 11, {}, {}},
        {"with a string reads nothing", 1, 3, 0, {}, {}},
        {"a longint field skips an 8-byte integer", 1, 1, 25, Bytes(8, 0x46), {}},
    };
    ColumnsRunTypeRows(session.get(), rows, [](SInt16) { return SInt16(4); });

    // A client, its order, and the line (record 0 of Lines) pointing at it.
    const Bytes client = ColumnsWire{}
                             .I16(2)
                             .I16(3)
                             .I16(0)
                             .I16(1)
                             .I16(9)
                             .I16(0)
                             .I16(2)
                             .I16(0)
                             .I32(1)
                             .I32(7)
                             .Str("Zed")
                             .bytes;
    ASSERT_TRUE(session->Request(92, client, &reply));
    ASSERT_EQ(reply.error, 0);
    const Bytes order = ColumnsWire{}
                            .I16(3)
                            .I16(2)
                            .I16(0)
                            .I16(1)
                            .I16(9)
                            .I16(0)
                            .I16(2)
                            .I16(9)
                            .I16(0)
                            .I16(3)
                            .I16(0)
                            .I32(1)
                            .I32(70)
                            .I32(7)
                            .Str("ord")
                            .bytes;
    ASSERT_TRUE(session->Request(92, order, &reply));
    ASSERT_EQ(reply.error, 0);
    const Bytes line = ColumnsWire{}
                           .I16(3)
                           .I16(1)
                           .I16(0)
                           .I16(2)
                           .I16(9)
                           .I16(0)
                           .I16(5)
                           .I16(1)
                           .I16(0)
                           .I16(6)
                           .I16(3)
                           .I32(1)
                           .I32(70)
                           .Raw(kColumnsX80TwoAndAHalf)
                           .I32(2)
                           .Raw({0xAB, 0xCD})
                           .bytes;
    ASSERT_TRUE(session->Request(92, line, &reply));
    ASSERT_EQ(reply.error, 0);

    // Columns of Clients read from Lines pass through Orders, which no
    // column names: the line's client comes with its record number.
    const Bytes twoSteps =
        ColumnsWire{}.I16(3).I16(1).I16(1).I16(1).I16(3).I16(2).I16(3).I16(0).bytes;
    ASSERT_TRUE(session->Request(91, twoSteps, &reply));
    ASSERT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, ColumnsWire{}.I32(1).I32(0).Str("Zed").I32(0).bytes);

    // Typed rows of Lines: type bytes (8-byte integer 25, real 1, the
    // picture announced as 10, alpha 0); per row the current records of
    // Lines and Clients, the 8 bytes of the integer, the real as an 8-byte
    // double, the picture with its int32 length, the client's name.
    const Bytes rowsBody = ColumnsWire{}
                               .I16(4)
                               .I16(1)
                               .I32(0)
                               .I32(10)
                               .I16(1)
                               .I16(3)
                               .I16(1)
                               .I16(5)
                               .I16(1)
                               .I16(6)
                               .I16(3)
                               .I16(2)
                               .bytes;
    ASSERT_TRUE(session->Request(189, rowsBody, &reply));
    ASSERT_EQ(reply.error, 0);
    const Bytes typedRows = ColumnsWire{}
                                .Raw({25, 1, 10, 0})
                                .I32(0)
                                .I32(0)
                                .Raw({0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF})
                                .Raw({0x40, 0x04, 0, 0, 0, 0, 0, 0})
                                .I32(2)
                                .Raw({0xAB, 0xCD})
                                .Str("Zed")
                                .bytes;
    ASSERT_GE(reply.data.size(), typedRows.size() + 2);
    EXPECT_EQ(Bytes(reply.data.begin(), reply.data.begin() + typedRows.size()), typedRows);
    // The trailer: 14 bytes per table whose change counter moved, in table
    // order, then int16 0. Lines is there with its one record, selected.
    const Bytes trailer(reply.data.begin() + typedRows.size(), reply.data.end());
    ASSERT_EQ(trailer.size() % 14, 2u);
    EXPECT_EQ(Bytes(trailer.end() - 2, trailer.end()), (Bytes{0, 0}));
    ASSERT_GE(trailer.size(), 16u);
    EXPECT_EQ(Bytes(trailer.begin(), trailer.begin() + 10),
              ColumnsWire{}.I16(1).I32(1).I32(1).bytes);
    SInt16 previous = 0;
    for (size_t at = 0; at + 2 < trailer.size(); at += 14) {
      const SInt16 table = SInt16(platform::ReadBE16(&trailer[at]));
      EXPECT_GT(table, previous) << "tables in order";
      EXPECT_LE(table, 3);
      previous = table;
    }

    // Three rows over a selection of one: the record is written in place,
    // two new ones join the selection after it.
    const Bytes threeRows = ColumnsWire{}
                                .I16(2)
                                .I16(1)
                                .I16(0)
                                .I16(1)
                                .I16(9)
                                .I16(0)
                                .I16(4)
                                .I16(9)
                                .I32(3)
                                .I32(1)
                                .I32(11)
                                .I32(2)
                                .I32(22)
                                .I32(3)
                                .I32(33)
                                .bytes;
    ASSERT_TRUE(session->Request(92, threeRows, &reply));
    ASSERT_EQ(reply.error, 0);
    const Bytes idsAndMarks =
        ColumnsWire{}.I16(3).I16(1).I16(0).I16(1).I16(0).I16(4).I16(0).I16(0).bytes;
    ASSERT_TRUE(session->Request(91, idsAndMarks, &reply));
    EXPECT_EQ(reply.data, ColumnsWire{}
                              .I32(3)
                              .I32(1)
                              .I32(11)
                              .I32(0)
                              .I32(2)
                              .I32(22)
                              .I32(1)
                              .I32(3)
                              .I32(33)
                              .I32(2)
                              .bytes);
    EXPECT_TRUE(session->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// ---- 91 and 92 of full clients: columns as language arrays ----

// Arrays in the handle-buffer encoding: type, int32 highest element N,
// int32 selected element, then elements 0..N.
Bytes ColumnsLongintArray(const std::vector<SInt32>& elements) {
  ColumnsWire w;
  w.bytes.push_back(16);
  w.I32(SInt32(elements.size())).I32(0).I32(0);
  for (SInt32 e : elements) w.I32(e);
  return w.bytes;
}
Bytes ColumnsTextArray(const std::vector<std::string>& elements) {
  ColumnsWire w;
  w.bytes.push_back(18);
  w.I32(SInt32(elements.size())).I32(0).I16(0);
  for (const std::string& e : elements) w.I16(SInt16(e.size())).Raw(Bytes(e.begin(), e.end()));
  return w.bytes;
}
Bytes ColumnsRealArray(const std::vector<Bytes>& elements) {
  ColumnsWire w;
  w.bytes.push_back(14);
  w.I32(SInt32(elements.size())).I32(0).Raw(kColumnsX80Zero);
  for (const Bytes& e : elements) w.Raw(e);
  return w.bytes;
}
// A string array of slot size 12 (asked for as 10 characters).
Bytes ColumnsStringArray(const std::vector<std::string>& elements) {
  ColumnsWire w;
  w.bytes.push_back(21);
  w.I32(SInt32(elements.size())).I32(0).I16(12).Raw(Bytes(12, 0));
  for (const std::string& e : elements) {
    Bytes slot(12, 0);
    slot[0] = UInt8(e.size());
    std::copy(e.begin(), e.end(), slot.begin() + 1);
    w.Raw(slot);
  }
  return w.bytes;
}

Bytes ColumnsIntegerArray(const std::vector<SInt16>& elements) {
  ColumnsWire w;
  w.bytes.push_back(15);
  w.I32(SInt32(elements.size())).I32(0).I16(0);
  for (SInt16 e : elements) w.I16(e);
  return w.bytes;
}
// Dates as (day, month, year).
Bytes ColumnsDateArray(const std::vector<std::array<SInt16, 3>>& elements) {
  ColumnsWire w;
  w.bytes.push_back(17);
  w.I32(SInt32(elements.size())).I32(0).I16(0).I16(0).I16(0);
  for (const auto& e : elements) w.I16(e[0]).I16(e[1]).I16(e[2]);
  return w.bytes;
}
// Booleans as bits, element i at bit i mod 8 of byte i / 8.
Bytes ColumnsBooleanArray(const std::vector<bool>& elements) {
  ColumnsWire w;
  w.bytes.push_back(22);
  w.I32(SInt32(elements.size())).I32(0);
  Bytes bits((elements.size() + 8) / 8, 0);
  for (size_t i = 0; i < elements.size(); ++i)
    if (elements[i]) bits[(i + 1) / 8] |= UInt8(1 << ((i + 1) % 8));
  return w.Raw(bits).bytes;
}

// 92 of a full client: count, table, mode, (table, field) pairs, values.
Bytes ColumnsArraysWrite(SInt16 mode, const std::vector<std::pair<SInt16, SInt16>>& columns,
                         const Bytes& values, SInt16 table = 1) {
  ColumnsWire w;
  w.I16(SInt16(columns.size())).I16(table).I16(mode);
  for (auto [table, field] : columns) w.I16(table).I16(field);
  return w.Raw(values).bytes;
}
// 91 of a full client over Customers: ID as longints, Name as strings of
// 10, Credit as reals, Active with array type 12 (no array).
Bytes ColumnsArraysRead(SInt32 first, SInt32 last) {
  return ColumnsWire{}
      .I32(first)
      .I32(last)
      .I16(0)
      .I16(4)
      .I16(1)
      .I16(1)
      .I16(16)
      .I16(0)
      .I16(1)
      .I16(2)
      .I16(21)
      .I16(10)
      .I16(1)
      .I16(4)
      .I16(14)
      .I16(0)
      .I16(1)
      .I16(5)
      .I16(12)
      .I16(0)
      .bytes;
}

TEST(ColumnRequestsServerTest, FullClientsMoveColumnsAsLanguageArrays) {
  ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  {
    auto full = harness.ConnectAsDesigner(false);
    q7client::Reply reply;
    // Two elements per column into an empty selection: two new records.
    const Bytes values = ColumnsWire{}
                             .Raw(ColumnsLongintArray({7, -8}))
                             .Raw(ColumnsTextArray({"Ann", "Bob"}))
                             .Raw(ColumnsRealArray({kColumnsX80TwoAndAHalf, kColumnsX80MinusTwo}))
                             .bytes;
    ASSERT_TRUE(full->Request(92, ColumnsArraysWrite(0, {{1, 1}, {0, 2}, {1, 4}}, values), &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);

    // Back as the arrays asked for, one after the other; the column of
    // type 12 comes back undefined (its type byte alone).
    const Bytes both = ColumnsWire{}
                           .Raw(ColumnsLongintArray({7, -8}))
                           .Raw(ColumnsStringArray({"Ann", "Bob"}))
                           .Raw(ColumnsRealArray({kColumnsX80TwoAndAHalf, kColumnsX80MinusTwo}))
                           .Raw({5})
                           .bytes;
    ASSERT_TRUE(full->Request(91, ColumnsArraysRead(0, 1), &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, both);
    // A range is clipped to the selection; a reversed one gives empty arrays.
    ASSERT_TRUE(full->Request(91, ColumnsArraysRead(1, 40), &reply));
    EXPECT_EQ(reply.data, ColumnsWire{}
                              .Raw(ColumnsLongintArray({-8}))
                              .Raw(ColumnsStringArray({"Bob"}))
                              .Raw(ColumnsRealArray({kColumnsX80MinusTwo}))
                              .Raw({5})
                              .bytes);
    ASSERT_TRUE(full->Request(91, ColumnsArraysRead(5, 2), &reply));
    EXPECT_EQ(reply.data, ColumnsWire{}
                              .Raw(ColumnsLongintArray({}))
                              .Raw(ColumnsStringArray({}))
                              .Raw(ColumnsRealArray({}))
                              .Raw({5})
                              .bytes);

    // Over the selection the records change in place; elements past its
    // end make records.
    ASSERT_TRUE(full->Request(
        92, ColumnsArraysWrite(0, {{1, 1}}, ColumnsLongintArray({70, -80, 90})), &reply));
    EXPECT_EQ(reply.error, 0);
    // Mode 1 makes a new record of every element.
    ASSERT_TRUE(
        full->Request(92, ColumnsArraysWrite(1, {{1, 2}}, ColumnsTextArray({"Eve"})), &reply));
    EXPECT_EQ(reply.error, 0);
    const Bytes names = ColumnsWire{}
                            .I32(0)
                            .I32(99)
                            .I16(0)
                            .I16(2)
                            .I16(1)
                            .I16(1)
                            .I16(16)
                            .I16(0)
                            .I16(1)
                            .I16(2)
                            .I16(18)
                            .I16(0)
                            .bytes;
    ASSERT_TRUE(full->Request(91, names, &reply));
    EXPECT_EQ(reply.data, ColumnsWire{}
                              .Raw(ColumnsLongintArray({70, -80, 90, 0}))
                              .Raw(ColumnsTextArray({"Ann", "Bob", "", "Eve"}))
                              .bytes);

    // The other kinds of Invoices: an integer, a time written from
    // longints, a date and a boolean; read back with an integer column as
    // reals.
    const Bytes invoices = ColumnsWire{}
                               .Raw(ColumnsIntegerArray({3, -4}))
                               .Raw(ColumnsLongintArray({3600, 61}))
                               .Raw(ColumnsDateArray({{{15, 3, 2022}}, {{1, 2, 1999}}}))
                               .Raw(ColumnsBooleanArray({true, false}))
                               .bytes;
    ASSERT_TRUE(full->Request(
        92, ColumnsArraysWrite(0, {{2, 6}, {2, 4}, {2, 3}, {2, 7}}, invoices, 2), &reply));
    EXPECT_EQ(reply.error, 0);
    const Bytes invoicesRead = ColumnsWire{}
                                   .I32(0)
                                   .I32(1)
                                   .I16(0)
                                   .I16(5)
                                   .I16(2)
                                   .I16(6)
                                   .I16(15)
                                   .I16(0)
                                   .I16(2)
                                   .I16(6)
                                   .I16(14)
                                   .I16(0)
                                   .I16(2)
                                   .I16(4)
                                   .I16(16)
                                   .I16(0)
                                   .I16(2)
                                   .I16(3)
                                   .I16(17)
                                   .I16(0)
                                   .I16(2)
                                   .I16(7)
                                   .I16(22)
                                   .I16(0)
                                   .bytes;
    ASSERT_TRUE(full->Request(91, invoicesRead, &reply));
    EXPECT_EQ(reply.error, 0);
    const Bytes three = {0x40, 0x00, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes minusFour = {0xC0, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(reply.data, ColumnsWire{}
                              .Raw(ColumnsIntegerArray({3, -4}))
                              .Raw(ColumnsRealArray({three, minusFour}))
                              .Raw(ColumnsLongintArray({3600, 61}))
                              .Raw(ColumnsDateArray({{{15, 3, 2022}}, {{1, 2, 1999}}}))
                              .Raw(ColumnsBooleanArray({true, false}))
                              .bytes);

    // Hostile bodies are answered, and nothing of theirs is written.
    struct Row {
      const char* name;
      SInt16 code;
      Bytes body;
      SInt16 error;
    };
    const Bytes longints = ColumnsLongintArray({1});
    const std::vector<Row> rows = {
        {"91 shorter than one column: no array", 91, Bytes(19, 0), 0},
        {"91 more columns than the body", 91,
         ColumnsWire{}.I32(0).I32(1).I16(0).I16(3).I16(1).I16(1).I16(16).I16(0).bytes, -1},
        {"91 negative column count", 91,
         ColumnsWire{}.I32(0).I32(1).I16(0).I16(-1).I16(1).I16(1).I16(16).I16(0).bytes, -1},
        {"91 table 0", 91,
         ColumnsWire{}.I32(0).I32(1).I16(0).I16(1).I16(0).I16(1).I16(16).I16(0).bytes, -9972},
        {"91 table count + 1", 91,
         ColumnsWire{}.I32(0).I32(1).I16(0).I16(1).I16(4).I16(1).I16(16).I16(0).bytes, -9972},
        {"91 table 32767", 91,
         ColumnsWire{}.I32(0).I32(1).I16(0).I16(1).I16(32767).I16(1).I16(16).I16(0).bytes, -9972},
        {"91 field 0", 91,
         ColumnsWire{}.I32(0).I32(1).I16(0).I16(1).I16(1).I16(0).I16(16).I16(0).bytes, -9971},
        {"91 field count + 1", 91,
         ColumnsWire{}.I32(0).I32(1).I16(0).I16(1).I16(1).I16(8).I16(16).I16(0).bytes, -9971},
        {"91 a picture column has no array", 91,
         ColumnsWire{}.I32(0).I32(1).I16(0).I16(1).I16(1).I16(7).I16(19).I16(0).bytes, -9966},
        {"91 columns of two tables", 91,
         ColumnsWire{}
             .I32(0)
             .I32(1)
             .I16(0)
             .I16(2)
             .I16(1)
             .I16(1)
             .I16(16)
             .I16(0)
             .I16(2)
             .I16(1)
             .I16(16)
             .I16(0)
             .bytes,
         -9972},
        {"92 short head", 92, {0, 1, 0, 1}, -1},
        {"92 more columns than the body", 92,
         ColumnsWire{}.I16(3).I16(1).I16(0).I16(1).I16(1).bytes, -1},
        {"92 table 0", 92, ColumnsWire{}.I16(1).I16(0).I16(0).I16(1).I16(1).Raw(longints).bytes,
         -9972},
        {"92 table -1", 92, ColumnsWire{}.I16(1).I16(-1).I16(0).I16(1).I16(1).Raw(longints).bytes,
         -9972},
        {"92 field 0", 92, ColumnsArraysWrite(0, {{1, 0}}, longints), -9971},
        {"92 field count + 1", 92, ColumnsArraysWrite(0, {{1, 8}}, longints), -9971},
        {"92 a column of another table", 92, ColumnsArraysWrite(0, {{2, 1}}, longints), -9972},
        {"92 fewer values than columns", 92, ColumnsArraysWrite(0, {{1, 1}, {1, 4}}, longints), -1},
        {"92 an array longer than the body", 92,
         ColumnsArraysWrite(0, {{1, 1}}, ColumnsWire{}.Raw({16}).I32(100000).I32(0).I32(0).bytes),
         -1},
        {"92 a value that is no array", 92,
         ColumnsArraysWrite(0, {{1, 1}}, ColumnsWire{}.Raw({9}).I32(5).bytes), -9966},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      ASSERT_TRUE(full->Request(row.code, row.body, &reply));
      EXPECT_EQ(reply.error, row.error);
      EXPECT_EQ(reply.length, 0);
    }
    ASSERT_TRUE(full->Request(91, names, &reply));
    EXPECT_EQ(reply.data, ColumnsWire{}
                              .Raw(ColumnsLongintArray({70, -80, 90, 0}))
                              .Raw(ColumnsTextArray({"Ann", "Bob", "", "Eve"}))
                              .bytes)
        << "the refused requests changed nothing";
    EXPECT_TRUE(full->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
