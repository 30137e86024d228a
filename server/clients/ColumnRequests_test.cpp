// The column transfer requests' pieces that need no database: how each
// value of a written column is read by the pair of the field's type and the
// client's value type, and when a long loop pauses for a connecting client.
#include "server/clients/ColumnRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "platform/Extended80.h"

namespace server {
namespace {

using Bytes = std::vector<UInt8>;

Bytes ColumnsTestX80(double value) {
  const extended80 x = platform::DoubleToX80(value);
  Bytes bytes(10);
  std::memcpy(bytes.data(), &x, 10);
  return bytes;
}
Bytes ColumnsTestCat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes ColumnsTestChars(size_t n, UInt8 c) { return Bytes(n, c); }

// What a row stores: which member of the value, and what it holds.
enum class Stored { kNothing, kAlpha, kBytes, kReal, kWord, kLong, kWide, kDate };

struct ValueRow {
  const char* name;
  UInt8 fieldType;
  SInt16 valueType;
  Bytes wire;  // exactly the bytes the value takes
  Stored stored;
  double expected = 0;    // kReal, kWord, kLong, kWide
  std::string text = "";  // kAlpha, kBytes
};

// Each row's value is followed by a marker: a count one byte wrong reads
// the marker out of step, as the next column of a real body would be.
TEST(ColumnValueReadTest, EachPairTakesItsBytesAndStoresItsValue) {
  const Bytes kDate = {0, 15, 0, 3, 0x07, 0xE6};
  const std::vector<ValueRow> rows = {
      {"alpha, length byte", kFieldAlpha, 0, {3, 'A', 'b', 'c'}, Stored::kAlpha, 0, "Abc"},
      {"alpha, string array", kFieldAlpha, 21, {1, 'z'}, Stored::kAlpha, 0, "z"},
      {"alpha, int16 length", kFieldAlpha, 2, {0, 2, 'h', 'i'}, Stored::kAlpha, 0, "hi"},
      {"alpha cut to 80, all read", kFieldAlpha, 18,
       ColumnsTestCat({0, 85}, ColumnsTestChars(85, 'x')), Stored::kAlpha, 0, std::string(80, 'x')},
      {"text, length byte", kFieldText, 0, {2, 'o', 'k'}, Stored::kBytes, 0, "ok"},
      {"text, string array", kFieldText, 21, {0}, Stored::kBytes, 0, ""},
      {"text, int16 length", kFieldText, 2, {0, 3, 'a', 'b', 'c'}, Stored::kBytes, 0, "abc"},
      {"text, text array", kFieldText, 18, {0, 1, 'q'}, Stored::kBytes, 0, "q"},
      {"real, extended", kFieldReal, 1, ColumnsTestX80(2.5), Stored::kReal, 2.5},
      {"real, real array", kFieldReal, 14, ColumnsTestX80(-1.25), Stored::kReal, -1.25},
      {"real from integer", kFieldReal, 8, {0xFF, 0xFE}, Stored::kReal, -2},
      {"real from integer array", kFieldReal, 15, {0, 7}, Stored::kReal, 7},
      {"real from longint", kFieldReal, 9, {0xFF, 0xFE, 0xEE, 0x90}, Stored::kReal, -70000},
      {"real from time", kFieldReal, 11, {0, 0, 0, 60}, Stored::kReal, 60},
      {"real from longint array", kFieldReal, 16, {0, 1, 0, 0}, Stored::kReal, 65536},
      {"integer", kFieldInteger, 8, {0x12, 0x34}, Stored::kWord, 0x1234},
      {"integer array", kFieldInteger, 15, {0xFF, 0xFF}, Stored::kWord, -1},
      {"integer from longint, low 16 bits",
       kFieldInteger,
       9,
       {0, 1, 0x23, 0x45},
       Stored::kWord,
       0x2345},
      {"integer from longint array", kFieldInteger, 16, {0, 0, 0, 9}, Stored::kWord, 9},
      {"integer from real, rounded", kFieldInteger, 1, ColumnsTestX80(2.6), Stored::kWord, 3},
      {"integer from real array", kFieldInteger, 14, ColumnsTestX80(-4.2), Stored::kWord, -4},
      {"longint from integer, sign-extended", kFieldLongint, 8, {0xFF, 0xFE}, Stored::kLong, -2},
      {"time from integer array", kFieldTime, 15, {0, 5}, Stored::kLong, 5},
      {"longint", kFieldLongint, 9, {0, 1, 0, 0}, Stored::kLong, 65536},
      {"longint from time", kFieldLongint, 11, {0xFF, 0xFF, 0xFF, 0xFD}, Stored::kLong, -3},
      {"time from longint array", kFieldTime, 16, {0, 0, 1, 0}, Stored::kLong, 256},
      {"longint from real, rounded", kFieldLongint, 1, ColumnsTestX80(7.4), Stored::kLong, 7},
      {"time from real array", kFieldTime, 14, ColumnsTestX80(99.5), Stored::kLong, 100},
      {"picture", kFieldPicture, 3, {0, 0, 0, 2, 0xAB, 0xCD}, Stored::kBytes, 0, "\xAB\xCD"},
      {"picture array", kFieldPicture, 19, {0, 0, 0, 1, 'p'}, Stored::kBytes, 0, "p"},
      {"picture from BLOB", kFieldPicture, 30, {0, 0, 0, 0}, Stored::kBytes, 0, ""},
      {"picture, negative length: empty",
       kFieldPicture,
       31,
       {0xFF, 0xFF, 0xFF, 0xFB},
       Stored::kBytes,
       0,
       ""},
      {"date", kFieldDate, 4, kDate, Stored::kDate},
      {"date array", kFieldDate, 17, kDate, Stored::kDate},
      {"boolean", kFieldBoolean, 6, {0, 1}, Stored::kWord, 1},
      {"boolean array", kFieldBoolean, 22, {0, 0}, Stored::kWord, 0},
      // The 8-byte integer field.
      {"8-byte integer",
       kFieldInteger64,
       25,
       {0x80, 0, 0, 0, 0, 0, 0, 1},
       Stored::kWide,
       double(INT64_MIN + 1)},
      {"8-byte integer array",
       kFieldInteger64,
       26,
       {0, 0, 0, 1, 0, 0, 0, 0},
       Stored::kWide,
       4294967296.0},
      {"8-byte integer from real: 8 bytes, unchanged", kFieldInteger64, 1, Bytes(8, 0x41),
       Stored::kNothing},
      {"8-byte integer from real array", kFieldInteger64, 14, Bytes(8, 0x41), Stored::kNothing},
      {"8-byte integer from integer", kFieldInteger64, 8, {0xFF, 0xF0}, Stored::kWide, -16},
      {"8-byte integer from integer array", kFieldInteger64, 15, {0, 16}, Stored::kWide, 16},
      {"8-byte integer from longint",
       kFieldInteger64,
       9,
       {0xFF, 0xFF, 0xFF, 0},
       Stored::kWide,
       -256},
      {"8-byte integer from longint array", kFieldInteger64, 16, {0, 0, 1, 0}, Stored::kWide, 256},
      // 8-byte integer values take their bytes whatever the field.
      {"longint skips an 8-byte integer", kFieldLongint, 25, Bytes(8, 1), Stored::kNothing},
      {"alpha skips an 8-byte integer array", kFieldAlpha, 26, Bytes(8, 2), Stored::kNothing},
      {"real skips an 8-byte integer", kFieldReal, 25, Bytes(8, 3), Stored::kNothing},
      // Any other pair reads nothing.
      {"integer with a string", kFieldInteger, 0, {}, Stored::kNothing},
      {"boolean with an integer", kFieldBoolean, 8, {}, Stored::kNothing},
      {"date with a longint", kFieldDate, 9, {}, Stored::kNothing},
      {"BLOB field", kFieldBlob, 30, {}, Stored::kNothing},
      {"subtable field", kFieldSubtable, 9, {}, Stored::kNothing},
      {"alpha with a real", kFieldAlpha, 1, {}, Stored::kNothing},
  };
  const Bytes kMarker = {0x7E, 0x5A};
  for (const ValueRow& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes body = ColumnsTestCat(row.wire, kMarker);
    RequestBodyReader reader(body.data(), SInt32(body.size()));
    ColumnValueRead in;
    ASSERT_TRUE(ReadColumnValue(&reader, row.fieldType, row.valueType, &in));
    SInt16 marker = 0;
    ASSERT_TRUE(reader.ReadInt16(&marker));
    EXPECT_EQ(marker, 0x7E5A) << "the value took a wrong number of bytes";
    EXPECT_EQ(in.store, row.stored != Stored::kNothing);
    const FieldValue& v = in.value;
    switch (row.stored) {
      case Stored::kNothing: break;
      case Stored::kAlpha:
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]), row.text);
        break;
      case Stored::kBytes:
        EXPECT_EQ(std::string(in.bytes.begin(), in.bytes.end()), row.text);
        break;
      case Stored::kReal: EXPECT_EQ(v.real, row.expected); break;
      case Stored::kWord: EXPECT_EQ(v.word, SInt16(row.expected)); break;
      case Stored::kLong: EXPECT_EQ(v.longValue, SInt32(row.expected)); break;
      case Stored::kWide: EXPECT_EQ(double(v.wide), row.expected); break;
      case Stored::kDate:
        EXPECT_EQ(v.day, 15);
        EXPECT_EQ(v.month, 3);
        EXPECT_EQ(v.year, 2022);
        break;
    }
  }
}

// A value that runs past the body, or a negative length, fails the read.
TEST(ColumnValueReadTest, ValuesPastTheBodyFail) {
  struct Row {
    const char* name;
    UInt8 fieldType;
    SInt16 valueType;
    Bytes wire;
  };
  const std::vector<Row> rows = {
      {"extended real cut short", kFieldReal, 1, Bytes(9, 0)},
      {"text longer than the body", kFieldText, 2, {0, 5, 'a'}},
      {"negative text length", kFieldText, 2, {0x80, 0}},
      {"alpha length byte past the end", kFieldAlpha, 0, {4, 'a', 'b'}},
      {"picture longer than the body", kFieldPicture, 3, {0, 0, 0, 9, 1}},
      {"8-byte integer skipped past the end", kFieldBoolean, 25, Bytes(7, 0)},
      {"date cut short", kFieldDate, 4, {0, 1, 0, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RequestBodyReader reader(row.wire.data(), SInt32(row.wire.size()));
    ColumnValueRead in;
    EXPECT_FALSE(ReadColumnValue(&reader, row.fieldType, row.valueType, &in));
  }
}

// A loop pauses only after 61 ticks of work, and only when a connection
// came within the last 4 ticks; tick arithmetic wraps.
TEST(ColumnThrottleTest, PausesForARecentConnectionAfterEnoughWork) {
  struct Row {
    const char* name;
    UInt32 stamp, now, lastConnection;
    SInt32 expected;
  };
  const std::vector<Row> rows = {
      {"60 ticks of work", 1000, 1060, 1059, 0},
      {"61 ticks, connection 1 tick ago", 1000, 1061, 1060, 120},
      {"61 ticks, connection 3 ticks ago", 1000, 1061, 1058, 120},
      {"61 ticks, connection 4 ticks ago", 1000, 1061, 1057, 0},
      {"no connection yet", 1000, 2000, 0, 0},
      {"work across the tick counter's wrap", 0xFFFFFFF0u, 0x2Du, 0x2Cu, 120},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ThrottleSleepTicks(row.stamp, row.now, row.lastConnection, 120), row.expected);
  }
  EXPECT_EQ(ThrottleSleepTicks(0, 100, 99, kColumnsWriteThrottleSleepTicks), 60);
}

}  // namespace
}  // namespace server
