// The data requests' bodies and answers against bytes written out by hand
// from the wire layouts.
#include "client/DataRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q7client {
namespace {

// Concatenates the parts in order, so an expected body can mix literal bytes with named constants
// and with output of the encoders.
Bytes DataJoin(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// 1.5 and 2.0 as 80-bit extended reals and 1.5 as a double.
const Bytes kX80OneAndHalf{0x3F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
// The 80-bit form stores its leading 1 bit. Here the exponent word 0x4000 is 16383 + 1 and the
// mantissa 0x80... is 1.0, giving 1.0 x 2; in 1.5 above, 0x3FFF is a power of 0 and 0xC0 is binary
// 1.1.
const Bytes kX80Two{0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0};
// A double leaves the leading 1 bit out: 0x3FF is its exponent bias for a power of 0, and the
// following 8 is the .5 alone.
const Bytes kDoubleOneAndHalf{0x3F, 0xF8, 0, 0, 0, 0, 0, 0};

// One value with its wire bytes, used in both directions: the writer must produce `bytes` and the
// reader must turn them back into `value`.
struct ItemCase {
  const char* what;
  FieldValue value;
  Bytes bytes;
};

// Numbers are worked out by hand, big-endian: 70000 is 0x00011170, 2024 is 0x07E8, and negative
// values are two's complement in the width of their type. The picture bytes come from a C string
// literal, so a zero byte among them would end the value early.
std::vector<ItemCase> ItemCases() {
  return {
      {"alpha", AlphaValue("ab"), {0, 0, 2, 'a', 'b'}},
      {"real", RealValue(1.5), DataJoin({{0, 1}, kX80OneAndHalf})},
      {"text", BytesValue(kFieldText, "xyz"), {0, 2, 0, 0, 0, 3, 'x', 'y', 'z'}},
      {"picture", BytesValue(kFieldPicture, "\x01\x02"), {0, 3, 0, 0, 0, 2, 1, 2}},
      {"date", DateFieldValue(15, 3, 2024), {0, 4, 0, 15, 0, 3, 0x07, 0xE8}},
      {"boolean", IntegerValue(kFieldBoolean, 1), {0, 6, 0, 1}},
      {"integer", IntegerValue(kFieldInteger, -2), {0, 8, 0xFF, 0xFE}},
      {"longint", IntegerValue(kFieldLongint, 70000), {0, 9, 0, 1, 0x11, 0x70}},
      {"time", IntegerValue(kFieldTime, 3600), {0, 11, 0, 0, 0x0E, 0x10}},
      {"8-byte integer",
       IntegerValue(kFieldInteger64, -3),
       {0, 25, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}},
      {"empty BLOB", BytesValue(kFieldBlob, ""), {0, 30, 0, 0, 0, 0}},
      {"subtable: no value bytes", IntegerValue(kFieldSubtable, 0), {0, 7}},
  };
}

TEST(DataRequestItems, EachTypeByteForByteAndBack) {
  for (const ItemCase& c : ItemCases()) {
    SCOPED_TRACE(c.what);
    Bytes written;
    AppendFieldValueItem(&written, c.value);
    EXPECT_EQ(written, c.bytes);
    size_t at = 0;
    FieldValue read;
    // Reads the handwritten bytes, not `written`, so a mistake made alike in writer and reader
    // cannot cancel itself out.
    ASSERT_TRUE(ReadFieldValueItem(c.bytes, &at, &read));
    // The comparison covers every member of FieldValue, so the reader must also leave the members
    // that do not belong to the type at their defaults.
    EXPECT_EQ(read, c.value);
    EXPECT_EQ(at, c.bytes.size());
    // Every cut of the item is refused, never read past.
    for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
      // The cut is copied into its own buffer, so its size is the true end of the data. The loop
      // starts at 0, which makes empty data one of the refused inputs.
      const Bytes shorter(c.bytes.begin(), c.bytes.begin() + SInt64(cut));
      size_t from = 0;
      EXPECT_FALSE(ReadFieldValueItem(shorter, &from, &read)) << "cut at " << cut;
    }
  }
  // Only the low byte of the type word is the type.
  size_t at = 0;
  // A fresh value, because the equality below also looks at members an earlier read may have
  // filled. The type word 0x0108 must read as 8, an integer.
  FieldValue read;
  ASSERT_TRUE(ReadFieldValueItem({0x01, 8, 0, 5}, &at, &read));
  EXPECT_EQ(read, IntegerValue(kFieldInteger, 5));
}

TEST(DataRequestItems, OffsetTableAnswers) {
  // Two items: the offsets count from the start of the data, the first item
  // at 4 x 2.
  const Bytes data{0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 1, 'a', 0, 8, 0, 5};
  std::vector<FieldValue> items;
  // The first item is a type word, a length byte and one character, 4 bytes from offset 8, so the
  // second starts at 12 and ends with the data at 16.
  ASSERT_TRUE(ParseItemsWithOffsets(data, 2, &items));
  EXPECT_EQ(items, (std::vector<FieldValue>{AlphaValue("a"), IntegerValue(kFieldInteger, 5)}));
  // Offset 4 points into the 8-byte table. Offset 15 leaves one byte, less than a type word. Six
  // bytes hold only one and a half of the two offsets.
  const std::vector<Bytes> faulty = {
      {0, 0, 0, 4, 0, 0, 0, 12, 0, 0, 1, 'a', 0, 8, 0, 5},  // inside the table
      {0, 0, 0, 8, 0, 0, 0, 15, 0, 0, 1, 'a', 0, 8, 0, 5},  // an item cut by the end
      {0, 0, 0, 8, 0, 0},                                   // a cut table
  };
  for (const Bytes& bad : faulty) EXPECT_FALSE(ParseItemsWithOffsets(bad, 2, &items));
}

TEST(DataRequestRecords, BodiesAndHeads) {
  // Table -2 goes out as 0xFFFE; the negative sign is what asks for a read-only load.
  EXPECT_EQ(LoadRecordBody(5, -2), Bytes({0, 0, 0, 5, 0xFF, 0xFE}));
  // The image follows the 6 bytes of record and table directly, without a length of its own, so it
  // runs to the end of the body.
  EXPECT_EQ(SaveRecordImageBody(-1, 3, {0, 1, 0xAA}),
            Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 3, 0, 1, 0xAA}));
  std::array<UInt8, 32> bits{};
  bits[31] = 0x01;  // the first table's bit is in the last byte
  const Bytes related = LoadWithRelationsBody(7, 3, 1, 2, bits);
  // 4 bytes of record, 2 of table, the two option bytes and the 32-byte bit set make 40.
  ASSERT_EQ(related.size(), 40u);
  EXPECT_EQ(Bytes(related.begin(), related.begin() + 8), Bytes({0, 0, 0, 7, 0, 3, 1, 2}));
  EXPECT_EQ(related.back(), 0x01);

  // 2 and 3: the 2-byte head, then the image.
  LoadedRecord loaded;
  ASSERT_TRUE(ParseLoadedRecord({0, 1, 0xAA, 0xBB}, &loaded));
  EXPECT_TRUE(loaded.locked);
  EXPECT_EQ(loaded.image, Bytes({0xAA, 0xBB}));
  // A single byte cannot hold the int16 flag, so there is no head to read.
  EXPECT_FALSE(ParseLoadedRecord({0}, &loaded));

  // 89: the 6-byte head with the entries' byte length, the image, then one
  // 12-byte entry: table 2, no record, locked, 7 selected.
  const Bytes answer{0,    0,    0,    0,    0, 12, 0x11, 0x22, 0x33, 0, 2,
                     0xFF, 0xFF, 0xFF, 0xFF, 0, 1,  0,    0,    0,    7};
  // The image length is not sent but follows from the rest: 21 bytes less the 6-byte head and 12
  // bytes of entries leaves 3. `loaded` still says locked from the parse above, so the parser has
  // to set the flag both ways.
  ASSERT_TRUE(ParseLoadedRecordWithRelations(answer, &loaded));
  EXPECT_FALSE(loaded.locked);
  EXPECT_EQ(loaded.image, Bytes({0x11, 0x22, 0x33}));
  EXPECT_EQ(loaded.related, (std::vector<RelatedRecord>{{2, -1, 1, 7}}));
  EXPECT_EQ(EncodeLoadedRecordWithRelations(loaded), answer);
  // The length must be a multiple of 12, not negative, and no more than what follows the head. The
  // last row is -12, which divides by 12 and so is caught only by a check of the sign.
  const std::vector<Bytes> faulty = {
      {0, 0, 0, 0, 0},                                                 // a cut head
      {0, 0, 0, 0, 0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},  // not whole entries
      {0, 0, 0, 0, 0, 24, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},      // past the data
      {0, 0, 0xFF, 0xFF, 0xFF, 0xF4},                                  // negative
  };
  for (const Bytes& bad : faulty) EXPECT_FALSE(ParseLoadedRecordWithRelations(bad, &loaded));
}

// Builds one 96-byte line from (offset, bytes) pieces and leaves everything else zero, so a
// comparison also proves that the unused bytes are zero. Nothing checks the offsets: each piece
// must end within the 96 bytes.
Bytes DataLine(std::initializer_list<std::pair<size_t, Bytes>> at) {
  Bytes line(96, 0);
  for (const auto& [offset, bytes] : at)
    std::copy(bytes.begin(), bytes.end(), line.begin() + SInt64(offset));
  return line;
}

TEST(DataRequestCriteria, LinesByteForByte) {
  struct Case {
    const char* what;
    CriterionLine line;
    Bytes bytes;
  };
  // In each line the field is at 0, the table at 2, the comparison at 4, the type at 6, the value
  // from 8 and the conjunction at 92. The boolean is a single byte at 8, unlike the int16 it takes
  // in a field value item.
  const std::vector<Case> cases = {
      // A real: type byte 1, byte 7 zero, the value as 80-bit extended.
      {"real >=, or",
       {2, 0, kCompareGreaterOrEqual, kJoinOr, RealValue(1.5)},
       DataLine({{0, {0, 2, 0, 0, 4, 0, 1, 0}}, {8, kX80OneAndHalf}, {92, {2}}})},
      {"alpha =, and, another table",
       {1, 3, kCompareEqual, kJoinAnd, AlphaValue("ab")},
       DataLine({{0, {0, 1, 0, 3, 1, 0, 0, 0}}, {8, {2, 'a', 'b'}}, {92, {1}}})},
      {"longint <, except",
       {4, 0, kCompareLess, kJoinExcept, IntegerValue(kFieldLongint, 70000)},
       DataLine({{0, {0, 4, 0, 0, 5, 0, 9, 0}}, {8, {0, 1, 0x11, 0x70}}, {92, {3}}})},
      {"date #",
       {5, 0, kCompareNotEqual, kJoinAnd, DateFieldValue(1, 2, 2000)},
       DataLine({{0, {0, 5, 0, 0, 2, 0, 4, 0}}, {8, {0, 1, 0, 2, 0x07, 0xD0}}, {92, {1}}})},
      {"boolean",
       {6, 0, kCompareEqual, kJoinAnd, IntegerValue(kFieldBoolean, 1)},
       DataLine({{0, {0, 6, 0, 0, 1, 0, 6, 0}}, {8, {1}}, {92, {1}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncodeCriterionLine(c.line), c.bytes);
    CriterionLine back;
    // The decoder gets a bare pointer and no length, so the caller must make sure that 96 bytes
    // are there.
    ASSERT_TRUE(DecodeCriterionLine(c.bytes.data(), &back));
    // CriterionLine has no equality operator, so its members are compared one by one.
    EXPECT_EQ(back.field, c.line.field);
    EXPECT_EQ(back.table, c.line.table);
    EXPECT_EQ(back.comparison, c.line.comparison);
    EXPECT_EQ(back.conjunction, c.line.conjunction);
    EXPECT_EQ(back.value, c.line.value);
  }
  // A text value travels as alpha: type byte 0.
  EXPECT_EQ(EncodeCriterionLine({1, 0, kCompareEqual, kJoinAnd, BytesValue(kFieldText, "t")}),
            DataLine({{0, {0, 1, 0, 0, 1, 0, 0, 0}}, {8, {1, 't'}}, {92, {1}}}));
  // Sort lines: descending when byte 4 is 5.
  EXPECT_EQ(EncodeSortLine(5, 2, true), DataLine({{0, {0, 5, 0, 2, 5}}}));
  // An ascending line has 0 in byte 4, and a sort line leaves the conjunction at 92 zero in either
  // direction.
  EXPECT_EQ(EncodeSortLine(5, 0, false), DataLine({{0, {0, 5}}}));
}

TEST(DataRequestCriteria, QueryAndSortBodies) {
  const CriterionLine line{1, 0, kCompareEqual, kJoinAnd, IntegerValue(kFieldInteger, 3)};
  // The encoder's own output can serve as the expected line here, since the test above checks its
  // bytes; this test is about the head, the order and the extras.
  const Bytes lineBytes = EncodeCriterionLine(line);
  EXPECT_EQ(QueryBody(2, {line}), DataJoin({{0, 1, 0, 2}, lineBytes}));
  // With extras the count goes negative and one 12-byte extra follows per line.
  CriterionExtra extra;
  extra.depth = 1;
  extra.path[0] = 4;
  // Both head words are negative for separate reasons: the first is the count 1 negated because an
  // extra follows, the second is the table -2 as passed. The extra is the depth 1, the path entry
  // 4 and four zero entries, 12 bytes.
  EXPECT_EQ(QueryBody(-2, {line}, {extra}),
            DataJoin({{0xFF, 0xFF, 0xFF, 0xFE}, lineBytes, {0, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(SortBody(3, {{1, 0, false}, {2, 0, true}}),
            DataJoin({{0, 2, 0, 3}, EncodeSortLine(1, 0, false), EncodeSortLine(2, 0, true)}));

  QueryCounts counts;
  ASSERT_TRUE(ParseQueryCounts({0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 0x21}, &counts));
  EXPECT_EQ(counts, (QueryCounts{4, 9, 4, 0x21}));
  // The three numbers come in another order than in QueryCounts: selected 2, records 9, changes 5.
  // `found` is not sent and must be reset, since `counts` still holds the 4 of the parse above.
  ASSERT_TRUE(ParseRelateCounts({0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 5}, &counts));
  EXPECT_EQ(counts, (QueryCounts{0, 9, 2, 5}));
  // Each length is valid for the other parser, so both have to insist on their exact size: 12
  // bytes are too few for the first and 16 too many for the second.
  EXPECT_FALSE(ParseQueryCounts(Bytes(12, 0), &counts));
  EXPECT_FALSE(ParseRelateCounts(Bytes(16, 0), &counts));
}

TEST(DataRequestBitmaps, BitsFromTheLeastSignificantAndSetRecords) {
  struct Case {
    SInt32 bits;
    std::vector<SInt32> records;
    Bytes bytes;
  };
  // For 10 bits the length is (10 + 7) / 8 + 2 = 4. Records 0 and 3 give 1 + 8 = 0x09 in byte 0,
  // and record 9 is bit 1 of byte 1, 0x02. Zero bits still take the 2 extra bytes.
  const std::vector<Case> cases = {
      {10, {0, 3, 9}, {0x09, 0x02, 0, 0}},
      {16, {8, 15}, {0, 0x81, 0, 0}},
      {17, {16}, {0, 0, 0x01, 0, 0}},
      {0, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(BitmapLength(c.bits), c.bytes.size());
    EXPECT_EQ(EncodeBitmap(c.bits, c.records), c.bytes);
    std::vector<SInt32> back;
    ASSERT_TRUE(DecodeBitmap(c.bytes, c.bits, &back));
    EXPECT_EQ(back, c.records);
  }
  // With 8 bits only records 0 to 7 have a place. Record 2 sets 0x04, while -1 and 8 must not
  // touch the bytes around it; 8 would otherwise land in the first of the extra bytes.
  EXPECT_EQ(EncodeBitmap(8, {-1, 8, 2}), Bytes({0x04, 0, 0})) << "numbers outside are left out";
  std::vector<SInt32> back;
  // Nine bits reach into a second byte, and the data has one.
  EXPECT_FALSE(DecodeBitmap({0x01}, 9, &back));

  // A set record: link word (ignored), position 3, table 2, 12 bits, the
  // name "S" in 81 bytes, a pad byte, then the bits of records 1 and 11.
  Bytes record(96, 0);
  // The link word takes bytes 0 to 3, the position 4 to 7, the table 8 and 9, the bit count 10 to
  // 13, then the name's length byte at 14 and its character at 15.
  const Bytes head{0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 0, 0, 12, 1, 'S'};
  std::copy(head.begin(), head.end(), record.begin());
  // Record 1 is bit 1 of the first byte, 0x02, and record 11 is bit 11 - 8 = 3 of the second,
  // 0x08. A set record carries just these 2 bytes for 12 bits, without the 2 extra bytes that
  // BitmapLength counts.
  record.push_back(0x02);
  record.push_back(0x08);
  SetRecord set;
  set.position = 3;
  set.table = 2;
  set.bits = 12;
  set.name = "S";
  set.records = {1, 11};
  EXPECT_EQ(EncodeSetRecord(set), record);
  // The encoder writes a zero link word, but the parser has to accept any value there, so the
  // parsed copy gets a non-zero one.
  Bytes linked = record;
  linked[0] = 0x7F;
  SetRecord parsed;
  ASSERT_TRUE(ParseSetRecord(linked, &parsed));
  EXPECT_EQ(parsed.position, 3);
  EXPECT_EQ(parsed.table, 2);
  EXPECT_EQ(parsed.name, "S");
  EXPECT_EQ(parsed.records, (std::vector<SInt32>{1, 11}));
  Bytes tooManyBits = record;
  // Byte 13 is the low byte of the bit count.
  tooManyBits[13] = 17;  // 17 bits need 3 bytes
  EXPECT_FALSE(ParseSetRecord(tooManyBits, &parsed));
  // One byte less than the 96-byte head.
  EXPECT_FALSE(ParseSetRecord(Bytes(95, 0), &parsed));
}

TEST(DataRequestColumns, ApiRowsOfNinetyOne) {
  EXPECT_EQ(ApiColumnsBody(2, {{2, 1}, {3, 0}}), Bytes({0, 2, 0, 2, 0, 2, 0, 1, 0, 3, 0, 0}));
  // A range shows in two ways: the table goes negative, 2 as 0xFFFE, and the first and last
  // positions follow the columns. The range 5 to 2 is sent as given although it is empty.
  EXPECT_EQ(ApiColumnsBody(2, {{2, 1}}, 5, 2),
            Bytes({0, 1, 0xFF, 0xFE, 0, 2, 0, 1, 0, 0, 0, 5, 0, 0, 0, 2}));

  // One row of every type: int16 text lengths, 10-byte reals, 2-byte
  // booleans, a field 0 as an int32 record number.
  const std::vector<UInt8> types{kFieldAlpha,     kFieldReal,    kFieldText,    kFieldPicture,
                                 kFieldDate,      kFieldBoolean, kFieldInteger, kFieldTime,
                                 kFieldInteger64, kFieldLongint};
  const Bytes data = DataJoin({{0, 0, 0, 1},
                               {1, 'a'},
                               kX80Two,
                               {0, 2, 'h', 'i'},
                               {0, 0, 0, 1, 'P'},
                               {0, 1, 0, 2, 0x07, 0xD0},
                               {0, 1},
                               {0xFF, 0xFF},
                               {0, 0, 0, 60},
                               {0, 0, 0, 0, 0, 0, 1, 0},
                               {0, 0, 0, 42}});
  // The expected values stand in the order of `types`, because the rows carry no types themselves:
  // a wrong list would shift every later value.
  const std::vector<FieldValue> row{AlphaValue("a"),
                                    RealValue(2.0),
                                    BytesValue(kFieldText, "hi"),
                                    BytesValue(kFieldPicture, "P"),
                                    DateFieldValue(1, 2, 2000),
                                    IntegerValue(kFieldBoolean, 1),
                                    IntegerValue(kFieldInteger, -1),
                                    IntegerValue(kFieldTime, 60),
                                    IntegerValue(kFieldInteger64, 256),
                                    IntegerValue(kFieldLongint, 42)};
  ApiRows rows;
  ASSERT_TRUE(ParseApiRows(data, types, &rows));
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0], row);
  Bytes written{0, 0, 0, 1};
  // AppendApiValue writes a value alone, so the int32 row count has to be put in front by the
  // caller.
  for (const FieldValue& v : row) AppendApiValue(&written, v);
  EXPECT_EQ(written, data);
  // A range of 5 to 2: a row count of -2 and no rows.
  ASSERT_TRUE(ParseApiRows({0xFF, 0xFF, 0xFF, 0xFE}, types, &rows));
  // The count is last - first + 1, here 2 - 5 + 1 = -2. It is kept as sent, and the row left from
  // the parse above must be gone.
  EXPECT_EQ(rows.count, -2);
  EXPECT_TRUE(rows.rows.empty());
  Bytes longer = data;
  longer.push_back(0);
  EXPECT_FALSE(ParseApiRows(longer, types, &rows)) << "bytes beyond the rows";
  // The last byte belongs to the final int32, so the row is incomplete.
  EXPECT_FALSE(ParseApiRows(Bytes(data.begin(), data.end() - 1), types, &rows));
}

TEST(DataRequestColumns, TypedRowsOfOneEightyNine) {
  EXPECT_EQ(TypedRowsBody(2, 0, 10, {{2, 1}, {3, 4}}),
            Bytes({0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 10, 0, 2, 0, 1, 0, 3, 0, 4}));

  // Columns alpha, real, boolean and a picture (announced as 10); two tables;
  // one row; table 2 changed; then int16 0.
  const Bytes data = DataJoin({{0, 1, 6, 10},
                               {0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF},
                               {1, 'x'},
                               kDoubleOneAndHalf,
                               {1},
                               {0, 0, 0, 2, 0xAB, 0xCD},
                               {0, 2, 0, 0, 0, 10, 0, 0, 0, 4, 0, 0, 0, 9},
                               {0, 0}});
  TypedRows rows;
  // The data does not state its 4 columns, 2 tables and 1 row; the caller has to pass the numbers
  // that match its request, or the bytes are split in the wrong places.
  ASSERT_TRUE(ParseTypedRows(data, 4, 2, 1, &rows));
  EXPECT_EQ(rows.types, (std::vector<UInt8>{0, 1, 6, 10}));
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].records, (std::vector<SInt32>{5, -1}));
  // The picture keeps the type 10 of the header instead of turning into kFieldPicture, so code
  // that handles typed rows must expect both codes for pictures.
  const std::vector<FieldValue> values{AlphaValue("x"), RealValue(1.5),
                                       IntegerValue(kFieldBoolean, 1),
                                       BytesValue(kFieldPictureColumn, "\xAB\xCD")};
  EXPECT_EQ(rows.rows[0].values, values);
  // One changed table is 14 bytes: the int16 table, then records, selected and changes as int32.
  EXPECT_EQ(rows.changed, (std::vector<TableCounts>{{2, 10, 4, 9}}));
  Bytes written;
  for (const FieldValue& v : values) AppendTypedValue(&written, v);
  // The values start at 12, after 4 type bytes and two int32 record numbers, and AppendTypedValue
  // writes neither of those.
  EXPECT_EQ(written, Bytes(data.begin() + 12, data.begin() + 12 + SInt64(written.size())));

  // A refused body: error 0 and no data.
  ASSERT_TRUE(ParseTypedRows({}, 4, 2, 1, &rows));
  // Empty data counts as success, so a caller tells it by the missing rows. The row of the earlier
  // parse must be cleared.
  EXPECT_TRUE(rows.rows.empty());
  // The closing 0 stands where the next changed table's number would be and ends that list, so
  // data that just stops after an entry is refused.
  EXPECT_FALSE(ParseTypedRows(Bytes(data.begin(), data.end() - 2), 4, 2, 1, &rows))
      << "no closing int16 0";
}

// 64, 141 and 128: the pairs, the formats after them, and the two forms of
// the relation options.
TEST(DataRequestRecords, RelatedFieldsAndRelationOptionBodies) {
  const std::vector<FieldPair> pairs = {{2, 1}, {1, 3}};
  const Bytes pairBytes = {0, 2, 0, 2, 0, 2, 0, 1, 0, 1, 0, 3};
  struct Case {
    const char* what;
    Bytes body;
    Bytes expected;
  };
  // An empty format still takes its length byte, and one of 90 characters is cut to 80 with the
  // length byte saying 80. The two forms of 128 differ in size: 2 bytes for the process, and 20
  // for a field, whose ten int16 always include five path entries, with the unused ones zero.
  const Case cases[] = {
      {"64", RelatedFieldsBody(2, pairs), pairBytes},
      {"141 with its formats", FormattedFieldsBody(2, pairs, {"2", ""}),
       DataJoin({pairBytes, {1, '2', 0}})},
      {"141 format cut to 80", FormattedFieldsBody(2, {{1, 2}}, {std::string(90, 'x')}),
       DataJoin({{0, 1, 0, 2, 0, 1, 0, 2, 80}, Bytes(80, 'x')})},
      {"128 process options", ProcessRelationOptionsBody(1, 0), {1, 0}},
      {"128 one field", FieldRelationOptionsBody(3, 0, 2, 2), {0, 3, 0, 0, 0, 2, 0, 2, 0, 0,
                                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"128 through a subtable",
       FieldRelationOptionsBody(2, 1, 1, 7, {4}),
       {0, 2, 0, 1, 0, 1, 0, 7, 0, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.body, c.expected);
  }
}

// Values in the value encoding, byte for byte from its document: alpha and
// integer travel as text and longint, which the encoding carries.
TEST(DataRequestLanguageValues, EachFieldTypeByteForByte) {
  // The conversions run one way, so these rows are only written and never read back: integer
  // widens to longint, the 8-byte integer becomes a real, and any non-zero boolean, here 7, is
  // written as 1. Alpha gets an int16 length here, not the length byte of an item.
  const struct {
    const char* what;
    FieldValue value;
    Bytes bytes;
  } rows[] = {
      {"longint", IntegerValue(kFieldLongint, 1), {9, 0, 0, 0, 1}},
      {"integer as longint", IntegerValue(kFieldInteger, -2), {9, 0xFF, 0xFF, 0xFF, 0xFE}},
      {"time", IntegerValue(kFieldTime, 3600), {11, 0, 0, 0x0E, 0x10}},
      {"real", RealValue(1.0), {1, 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"8-byte integer as a real",
       IntegerValue(kFieldInteger64, 1),
       {1, 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"alpha as text", AlphaValue("ab"), {2, 0, 2, 'a', 'b'}},
      {"empty text", BytesValue(kFieldText, ""), {2, 0, 0}},
      {"date", DateFieldValue(15, 12, 2026), {4, 0, 0x0F, 0, 0x0C, 0x07, 0xEA}},
      {"boolean", IntegerValue(kFieldBoolean, 7), {6, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes out;
    AppendLanguageValue(&out, row.value);
    EXPECT_EQ(out, row.bytes);
  }
  // 184: field, table, path count and five path entries, then the value.
  const Bytes body = IndexedValueQueryBody(3, 1, AlphaValue("A1"));
  // The field comes before the table on the wire, the reverse of the argument order. The 12 zero
  // bytes are the path count and five path entries, which complete the 16-byte reference.
  EXPECT_EQ(body, DataJoin({{0, 1, 0, 3}, Bytes(12, 0), {2, 0, 2, 'A', '1'}}));
}

TEST(DataRequestLanguageValues, ArraysOfTheDistinctValues) {
  UInt8 type = 0;
  std::vector<FieldValue> values;
  // The document's longint array: N = 2, element 1 selected, elements 0, 7
  // and -1; element 0 is the array's own and is not a value.
  const Bytes longints = {16, 0, 0, 0, 2, 0, 0,    0,    1,    0,   0,
                          0,  0, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF};
  // The head is 9 bytes: the type, int32 N and the int32 selected element. N leaves element 0 out,
  // so N + 1 = 3 elements of 4 bytes follow and the data is 21 bytes.
  ASSERT_TRUE(ParseLanguageArray(longints, &type, &values));
  EXPECT_EQ(type, 16);
  EXPECT_EQ(values, (std::vector<FieldValue>{IntegerValue(kFieldLongint, 7),
                                             IntegerValue(kFieldLongint, -1)}));
  // Texts with int16 lengths; a string array's slots; booleans as bits.
  ASSERT_TRUE(ParseLanguageArray(
      DataJoin({{18, 0, 0, 0, 2, 0, 0, 0, 0}, {0, 0}, {0, 1, 'x'}, {0, 2, 'y', 'z'}}), &type,
      &values));
  // The first length of 0 belongs to element 0, which is read past but not returned.
  EXPECT_EQ(values,
            (std::vector<FieldValue>{BytesValue(kFieldText, "x"), BytesValue(kFieldText, "yz")}));
  ASSERT_TRUE(ParseLanguageArray(
      DataJoin({{21, 0, 0, 0, 1, 0, 0, 0, 0, 0, 4}, {0, 0, 0, 0}, {2, 'p', 'q', 0}}), &type,
      &values));
  // A string array has an int16 slot size after the head, here 4. Each slot holds a length byte,
  // the characters and padding, so "pq" fills 3 of its 4 bytes.
  EXPECT_EQ(values, (std::vector<FieldValue>{AlphaValue("pq")}));
  ASSERT_TRUE(
      ParseLanguageArray({22, 0, 0, 0, 9, 0, 0, 0, 0, 0b00000100, 0b00000010}, &type, &values));
  ASSERT_EQ(values.size(), 9u);
  // Element n is bit n mod 8 of byte n / 8, counted from element 0, so 10 bits take 2 bytes. 0b100
  // in the first is element 2, and 0b10 in the second is element 9. Index i holds element i + 1,
  // as element 0 is dropped.
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(values[i].integer, i + 1 == 2 || i + 1 == 9 ? 1 : 0) << "element " << i + 1;
  // Data that does not fit its layout.
  const struct {
    const char* what;
    Bytes data;
  } bad[] = {
      {"no head", {16, 0, 0}},
      {"a count beyond the data", {16, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a negative count", {16, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"an element cut short", {16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"bytes after the last element", {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}},
      {"a text longer than the data", {18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 'a'}},
      {"a string slot of 0", {21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a string longer than its slot", {21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 'a'}},
      {"an array kind it does not read", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // The count 0x7FFFFFFF is the largest int32, so adding 1 for element 0 in that width would
  // overflow. Several rows have N = 0 and fail in element 0 alone: it is checked like the others
  // although it is not returned. In the slot of 2, a length byte and 2 characters would need 3
  // bytes.
  for (const auto& row : bad) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(ParseLanguageArray(row.data, &type, &values));
  }
}

// A table definition of `fields` fields, the related table of each at 40.
Bytes DataShapeTable(std::initializer_list<SInt16> related) {
  // The 30-byte header is zero apart from the field count in byte 1, which limits a table made
  // here to 255 fields.
  Bytes definition(30 + 66 * related.size(), 0);
  definition[1] = UInt8(related.size());
  size_t f = 0;
  for (const SInt16 table : related) {
    // The related table is an int16 written high byte first; going through UInt16 keeps the shift
    // free of the sign.
    definition[30 + 66 * f + 40] = UInt8(UInt16(table) >> 8);
    definition[30 + 66 * f + 41] = UInt8(table);
    ++f;
  }
  return definition;
}

// Whether a full client's 36 or 93 is answered: only when the server does
// not run it. The shape is the sample's: Customers (7 fields), Invoices (8,
// its field 2 related to table 1), Products (4).
TEST(DataRequestStructureShape, WhichBodiesTheServerAnswers) {
  // The shape has no table numbers, only positions: the order of these calls makes the tables 1, 2
  // and 3.
  StructureShape shape;
  ASSERT_TRUE(AddTableToShape(DataShapeTable({0, 0, 0, 0, 0, 0, 0}), &shape));
  ASSERT_TRUE(AddTableToShape(DataShapeTable({0, 1, 0, 0, 0, 0, 0, 0}), &shape));
  ASSERT_TRUE(AddTableToShape(DataShapeTable({0, 0, 0, 0}), &shape));
  EXPECT_FALSE(AddTableToShape(Bytes(29, 0), &shape)) << "no header";
  // The header still announces two fields while the second lacks its last byte. The size check
  // below shows that neither refused definition added a table.
  Bytes cut = DataShapeTable({0, 0});
  cut.pop_back();
  EXPECT_FALSE(AddTableToShape(cut, &shape)) << "a field cut short";
  ASSERT_EQ(shape.relatedTables.size(), 3u);

  auto sort = [](SInt16 table, std::vector<SortLevel> levels) { return SortBody(table, levels); };
  const std::vector<SortLevel> byName = {{2, 0, false}};
  Bytes shortSort = sort(1, byName);
  shortSort.pop_back();
  Bytes tooMany = sort(1, byName);
  // 0x0201 is 2 x 256 + 1 = 513, one more than the limit of 512.
  tooMany[0] = 0x02;
  tooMany[1] = 0x01;  // 513 levels
  const struct {
    const char* what;
    Bytes body;
    // True means that an answer comes, that is, that the sort did not run.
    bool withShape;
    bool withoutShape;
  } sorts[] = {
      {"a sort that runs", sort(1, byName), false, false},
      {"a level of a related table", sort(2, {{1, 0, false}, {2, 1, true}}), false, false},
      {"no head", {0, 1}, true, true},
      {"lines cut short", shortSort, true, true},
      {"no level", sort(1, {}), true, true},
      {"513 levels", tooMany, true, true},
      {"table 0", sort(0, byName), true, false},
      {"table count + 1", sort(4, byName), true, false},
      {"table -1", sort(-1, byName), true, false},
      {"field 0", sort(1, {{0, 0, false}}), true, false},
      {"field count + 1", sort(1, {{8, 0, false}}), true, false},
      {"a line's table count + 1", sort(1, {{1, 4, false}}), true, false},
      {"a line's field beyond its table", sort(1, {{5, 3, false}}), true, false},
  };
  // A line's table 0 stands for the request's table, so field 8 is checked against the 7 fields of
  // table 1, while the line {5, 3} is checked against the 4 fields of table 3. Without a shape
  // such bodies look sound and give false; only faults in the length or level count still give
  // true.
  for (const auto& row : sorts) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(SortAnswersFullClient(row.body, &shape), row.withShape);
    EXPECT_EQ(SortAnswersFullClient(row.body, nullptr), row.withoutShape);
  }
  // Six bytes: a zero word, then the field at 2 and the table at 4, so the field comes first here,
  // unlike the table and field pairs of other bodies.
  auto relate = [](SInt16 field, SInt16 table) {
    return Bytes{0,           0, UInt8(UInt16(field) >> 8), UInt8(field), UInt8(UInt16(table) >> 8),
                 UInt8(table)};
  };
  const struct {
    const char* what;
    Bytes body;
    bool withShape;
    bool withoutShape;
  } relations[] = {
      {"Invoices through Customer", relate(2, 2), false, false},
      {"a field without a relation", relate(1, 2), true, false},
      {"table 0", relate(2, 0), true, false},
      {"table count + 1", relate(2, 4), true, false},
      {"field count + 1", relate(9, 2), true, false},
      {"a short body", {0, 0, 0, 2, 0}, true, true},
  };
  // Field 2 of table 2 is the only relation in the shape, so it alone gives false there. Without a
  // shape the relation cannot be looked up, and only the 5-byte body is known to get an answer.
  for (const auto& row : relations) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(RelateThroughFieldAnswersFullClient(row.body, &shape), row.withShape);
    EXPECT_EQ(RelateThroughFieldAnswersFullClient(row.body, nullptr), row.withoutShape);
  }
}

}  // namespace
}  // namespace q7client
