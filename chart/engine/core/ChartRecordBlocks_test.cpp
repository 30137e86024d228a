/*
 * Checks the chart block writers and readers against bytes laid out by hand, so that a writer and
 * a reader sharing the same mistake cannot agree with each other unnoticed. A test usually fills a
 * record or table, writes it to a block, compares chosen bytes, and reads the block back as
 * written and with its fields turned around. Damaged blocks must answer kChartErrBadBlock. Each
 * test disposes what it made and ends with ExpectNothingLeft, so handles have to be released
 * before that call. ChartDocumentSwapped is state shared between tests, which is why the fixture
 * resets it.
 */
#include "chart/engine/core/ChartRecordBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/engine/core/ChartEngineTestSupport.h"

namespace chart::test {
namespace {

using namespace chartrec;
using Bytes = std::vector<UInt8>;

// Takes over the block: the bytes are copied out before the handle is disposed, and the caller's
// variable becomes nullptr so the next write can reuse it. The handle must be valid, so callers
// assert that the write succeeded first.
Bytes TakeBlockBytes(Handle* h) {
  Bytes b(reinterpret_cast<UInt8*>(**h), reinterpret_cast<UInt8*>(**h) + GetHandleSize(*h));
  DisposeHandle(*h);
  *h = nullptr;
  return b;
}

class ChartRecordBlocksTest : public ChartEngineTest {
 protected:
  // An ASSERT that fails leaves the test body at once, and the header test finishes with the flag
  // still true. Resetting it here covers both cases, before the base class cleans up.
  void TearDown() override {
    ChartDocumentSwapped = false;
    ChartEngineTest::TearDown();
  }
  // The caller owns the chart and must dispose it. EXPECT_EQ is used because gtest's ASSERT macros
  // return without a value and so do not compile in a function that returns a handle; after a
  // failure the test goes on with whatever chart holds.
  ChartRecordHandle NewChart() {
    ChartRecordHandle chart = nullptr;
    EXPECT_EQ(NewChartRecord(nullptr, kChartTypeColumn, 2, Rect{1, 2, 300, 400}, 0, 0, 0, 0,
                             SeriesOf({IntegerTable({1})}), nullptr, nullptr, &chart),
              noErr);
    return chart;
  }
};

TEST_F(ChartRecordBlocksTest, TheHeaderBlockByteByByteInBothOrders) {
  ChartRecordHandle chart = NewChart();
  ChartSetReal(chart, kScaleMax, 1.0);
  ChartSet16(chart, kMajorUnit, 4);
  const UInt8 format[] = {3, '#', '.', '0'};
  SetDisplayFormat(nullptr, format, chart, kLabelFormatTriple);
  Handle block = nullptr;
  ASSERT_EQ(WriteChartHeaderBlock(chart, &block), noErr);
  const Bytes bytes = TakeBlockBytes(&block);
  ASSERT_EQ(bytes.size(), 226u);
  // Written by hand from the layout.
  struct Expect {
    const char* what;
    Size offset;
    Bytes value;
  };
  // Bounds are stored top, left, bottom, right: 300 is 0x012C and 400 is 0x0190. In the extended
  // 1.0, 0x3FFF is the exponent bias 16383, and 0x80 is the leading 1 bit, which this format
  // stores explicitly. The format's copy starts with its length, 3.
  const Expect expected[] = {
      {"chartType, chartChanged, is2D, fitMode", 0, {2, 1, 1, 2}},
      {"bounds", 8, {0, 1, 0, 2, 0x01, 0x2C, 0x01, 0x90}},
      {"scaleMax as an extended 1.0", 78, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"majorUnit", 100, {0, 4}},
      {"recordVersion", 122, {0, 0, 0, 2}},
      {"label intervals", 126, {1, 1}},
      {"labelShow, second byte", 130, {7, 1}},
      {"the format's handle place", 136, {0, 0, 0, 0}},
      {"its stored copy", 140, {3, '#', '.', '0'}},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.what);
    EXPECT_EQ(Bytes(bytes.begin() + e.offset, bytes.begin() + e.offset + Size(e.value.size())),
              e.value);
  }

  // Read back in this order and in the other one.
  Bytes swapped = bytes;
  // Each pair is a field's offset and width. A field is reversed as a whole, so majorUnit {0, 4}
  // becomes {4, 0} and a real turns all ten bytes. Single-byte fields have no order and are left
  // out, as is everything from offset 126 on, where the intervals and the label options begin.
  for (auto [offset, width] : std::initializer_list<std::pair<Size, Size>>{
           {4, 4},  {8, 2},   {10, 2},  {12, 2},   {14, 2},   {16, 2},  {18, 2},
           {20, 2}, {22, 2},  {24, 2},  {26, 2},   {28, 2},   {30, 2},  {36, 2},
           {38, 2}, {40, 2},  {42, 2},  {48, 10},  {58, 10},  {68, 10}, {78, 10},
           {88, 2}, {90, 10}, {100, 2}, {102, 10}, {112, 10}, {122, 4}})
    std::reverse(swapped.begin() + offset, swapped.begin() + offset + width);
  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "other byte order" : "this byte order");
    ChartDocumentSwapped = other;
    ChartRecordHandle read = NewChart();
    const Bytes& in = other ? swapped : bytes;
    ASSERT_EQ(ReadChartHeaderBlock(nullptr, in.data(), Size(in.size()), ChartDocumentSwapped, read),
              noErr);
    EXPECT_EQ(GetChartBoundsRect(read).right, 400);
    EXPECT_DOUBLE_EQ(ChartGetReal(read, kScaleMax), 1.0);
    EXPECT_EQ(ChartGet16(read, kMajorUnit), 4);
    EXPECT_EQ(ChartGet32(read, kRecordVersion), 2);
    Str255 text = {0};
    // The block holds 0 in the format's handle place, so this text can only come from a handle
    // rebuilt out of the stored copy. It is a Pascal string: text[0] is the length and the
    // characters start at text + 1.
    ChartFormatHandleText(ChartGetHandleField(read, kLabelOptions + kLabelFormat), text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "#.0");
    DisposeChartRecord(nullptr, &read);
  }
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

TEST_F(ChartRecordBlocksTest, HeaderBlocksOfOtherLengths) {
  ChartRecordHandle chart = NewChart();
  Handle block = nullptr;
  ASSERT_EQ(WriteChartHeaderBlock(chart, &block), noErr);
  Bytes bytes = TakeBlockBytes(&block);
  // These values differ from the expected 1, 1 and 7, so a reader that used bytes beyond the 126
  // it was given would show up in the checks below.
  bytes[126] = 5;
  bytes[127] = 6;
  bytes[130] = 2;  // labelShow
  // The older 126-byte form: both label intervals 1, default label options.
  ChartRecordHandle old = NewChart();
  ASSERT_EQ(ReadChartHeaderBlock(nullptr, bytes.data(), 126, false, old), noErr);
  EXPECT_EQ(ChartGetByte(old, kCategoryLabelInterval), 1);
  EXPECT_EQ(ChartGetByte(old, kSeriesLabelInterval), 1);
  EXPECT_EQ(ChartGetByte(old, kLabelOptions + kLabelShow), 7);
  // Any other length is a bad block and changes nothing.
  for (Size length : {0, 125, 127, 225, 227}) {
    // The lengths lie one byte to either side of the two valid ones, 126 and 226, plus an empty
    // block. A null pointer with a valid length is refused as well.
    SCOPED_TRACE(length);
    EXPECT_EQ(ReadChartHeaderBlock(nullptr, bytes.data(), length, false, old), kChartErrBadBlock);
  }
  EXPECT_EQ(ReadChartHeaderBlock(nullptr, nullptr, 226, false, old), kChartErrBadBlock);
  DisposeChartRecord(nullptr, &old);
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

TEST_F(ChartRecordBlocksTest, ValueTablesByteByByteAndBack) {
  ChartValueTableHandle ints = IntegerTable({3, -2});
  Handle block = nullptr;
  ASSERT_EQ(WriteChartValueTableBlock(ints, &block), noErr);
  const Bytes bytes = TakeBlockBytes(&block);
  // The header is int16 type 8, int16 entry size 2 and int32 count 2, eight bytes in all. The
  // entries 3 and -2 (0xFFFE) follow, which makes the 12 bytes that `used` must report.
  EXPECT_EQ(bytes, (Bytes{0, 8, 0, 2, 0, 0, 0, 2, 0, 3, 0xFF, 0xFE}));
  const Bytes swapped{8, 0, 2, 0, 2, 0, 0, 0, 3, 0, 0xFE, 0xFF};
  for (bool other : {false, true}) {
    ChartValueTableHandle read = nullptr;
    const Bytes& in = other ? swapped : bytes;
    Size used = 0;
    ASSERT_EQ(ReadChartValueTableBlock(nullptr, in.data(), Size(in.size()), other, &read, &used),
              noErr);
    EXPECT_EQ(used, 12);
    EXPECT_EQ(ChartValueAsNumber(nullptr, 0, 2, read), -2.0);
    DisposeChartValueTable(nullptr, &read);
  }
  DisposeChartValueTable(nullptr, &ints);

  // A text table carries each entry's characters after the entries.
  ChartValueTableHandle texts = nullptr;
  ASSERT_EQ(NewChartValueTable(nullptr, 0, kChartValueTypeText, 1, &texts), noErr);
  ChartTableValue v;
  v.textLength = 2;
  v.handle = NewHandle(2);
  std::memcpy(*v.handle, "Hi", 2);
  // The test does not dispose v.handle itself: from here on it goes with the table, and disposing
  // texts has to release it.
  SetChartValue(nullptr, 1, v, texts);
  ASSERT_EQ(WriteChartValueTableBlock(texts, &block), noErr);
  const Bytes text = TakeBlockBytes(&block);
  // The entry takes 6 bytes: the int16 text length 2 and four zero bytes in the handle's place.
  // Then come the int32 length 2 and the characters, so the block has 8 + 6 + 4 + 2 = 20 bytes.
  EXPECT_EQ(text, (Bytes{0, 2, 0, 6, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 'H', 'i'}));
  ChartValueTableHandle read = nullptr;
  ASSERT_EQ(
      ReadChartValueTableBlock(nullptr, text.data(), Size(text.size()), false, &read, nullptr),
      noErr);
  ChartTableValue got;
  GetChartValue(nullptr, 1, &got, read);
  ASSERT_NE(got.handle, nullptr);
  // Both tables are still alive here, so different handles show that the reader made its own copy
  // of the text. got.handle belongs to the read table and is released with it.
  EXPECT_NE(got.handle, v.handle);
  EXPECT_EQ(std::string(*got.handle, 2), "Hi");
  DisposeChartValueTable(nullptr, &read);
  DisposeChartValueTable(nullptr, &texts);
  ExpectNothingLeft();
}

TEST_F(ChartRecordBlocksTest, DamagedBlocksAreRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Each block is type, entry size, count, then entries. Three entries of 2 bytes need 6 where 4
  // remain. 0x7FFFFFFF entries of 8 bytes come to -8 in 32-bit arithmetic, so the size check must
  // not overflow. The alpha cases have count 0, so their length is right and only the entry size,
  // 0 or 257, can be refused. The text cases fail after a sound header and entry: length 9 with
  // one byte left, a negative length, and one byte of the four-byte length.
  const Case cases[] = {
      {"a header cut short", {0, 8, 0, 2, 0, 0}},
      {"more entries than bytes", {0, 8, 0, 2, 0, 0, 0, 3, 0, 1, 0, 2}},
      {"a count past 32 bits of entries", {0, 1, 0, 8, 0x7F, 0xFF, 0xFF, 0xFF}},
      {"a negative count", {0, 8, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"an entry size the type does not give", {0, 8, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"an alpha entry of size 0", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"an alpha entry of 257 bytes", {0, 0, 1, 1, 0, 0, 0, 0}},
      {"a type without entries", {0, 5, 0, 0, 0, 0, 0, 0}},
      {"a text longer than the block", {0, 2, 0, 6, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 9, 'H'}},
      {"a text of negative length", {0, 2, 0, 6, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0xFF, 0, 0, 0}},
      {"a text whose length is missing", {0, 2, 0, 6, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartValueTableHandle read = nullptr;
    EXPECT_EQ(ReadChartValueTableBlock(nullptr, c.bytes.data(), Size(c.bytes.size()), false, &read,
                                       nullptr),
              kChartErrBadBlock);
    EXPECT_EQ(read, nullptr);
    // Checked inside the loop so that a leftover handle is reported under the case that caused it.
    ExpectNothingLeft();
  }
  // A series table whose inner value table is shorter than it says.
  const Bytes series{0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 20, 0, 8, 0, 2, 0, 0, 0, 1, 0, 1};
  ChartLabelTableHandle table = nullptr;
  // The block holds one series with source 0, formula length -1 and a values length of 20, but
  // only 10 bytes follow. Those 10 are a complete value table in themselves, so the outer length
  // has to be checked too.
  EXPECT_EQ(
      ReadChartLabelTableBlock(nullptr, series.data(), Size(series.size()), false, &table, nullptr),
      kChartErrBadBlock);
  EXPECT_EQ(table, nullptr);
  // The count is 0x7FFF, or 32767 series, with two bytes left to hold them.
  const Bytes manySeries{0x7F, 0xFF, 0, 0};
  EXPECT_EQ(ReadChartLabelTableBlock(nullptr, manySeries.data(), 4, false, &table, nullptr),
            kChartErrBadBlock);
  // The count says 2, but 14 bytes follow, which is one fill entry.
  const Bytes fills{0, 2, 1, 0, 0, 0, 0, 0xFF, 0x27, 0x10, 0, 0, 0, 0, 0, 0};
  Handle attributes = nullptr;
  EXPECT_EQ(ReadChartAttributeTableBlock(ChartAttributeKind::kFill, fills.data(),
                                         Size(fills.size()), false, &attributes, nullptr),
            kChartErrBadBlock);
  ExpectNothingLeft();
}

TEST_F(ChartRecordBlocksTest, SeriesAndAttributeTablesRoundTrip) {
  ChartLabelTableHandle series = SeriesOf({IntegerTable({7, 8}), IntegerTable({9, 10})});
  ChartSeriesEntry first = GetSeriesEntry(series, 1);
  first.source = 0;
  first.formula = NewHandle(3);
  // The formula is raw characters without a terminating zero, so the checks below build their
  // strings with an explicit length of 3.
  std::memcpy(*first.formula, "a+b", 3);
  SetSeriesEntry(series, 1, first);
  SetSeriesSource(nullptr, 2, 4, series);
  Handle block = nullptr;
  ASSERT_EQ(WriteChartLabelTableBlock(series, &block), noErr);
  const Bytes bytes = TakeBlockBytes(&block);
  ChartLabelTableHandle read = nullptr;
  Size used = 0;
  ASSERT_EQ(
      ReadChartLabelTableBlock(nullptr, bytes.data(), Size(bytes.size()), false, &read, &used),
      noErr);
  EXPECT_EQ(used, Size(bytes.size()));
  ASSERT_EQ(ChartLabelTableCount(read), 2);
  EXPECT_EQ(std::string(*GetSeriesEntry(read, 1).formula, 3), "a+b");
  EXPECT_EQ(GetSeriesEntry(read, 2).source, 4);
  EXPECT_EQ(GetSeriesEntry(read, 2).formula, nullptr);
  EXPECT_EQ(ChartValueAsNumber(nullptr, 0, 2, GetSeriesEntry(read, 2).values), 10.0);
  DisposeChartLabelTable(nullptr, &read);
  DisposeChartLabelTable(nullptr, &series);

  // A fill table from the other byte order: colour and value turned around,
  // an own pattern's bytes left as they are.
  const Bytes fills{2, 0, 1, 0,    0xFF, 0, 0, 0,    0x10, 0x27, 0, 0, 0, 0, 0,
                    0, 2, 0, 0x11, 0,    0, 0, 0xAA, 0x55, 1,    2, 3, 4, 5, 6};
  Handle table = nullptr;
  // A fill entry is 14 bytes, and the value and the pattern both start at its byte 6. The reader
  // must therefore look at the first byte before turning anything: for 1 the bytes 0x10, 0x27
  // become 10000, while for 2 the pattern must keep 0xAA ahead of 0x55.
  ASSERT_EQ(ReadChartAttributeTableBlock(ChartAttributeKind::kFill, fills.data(),
                                         Size(fills.size()), true, &table, &used),
            noErr);
  EXPECT_EQ(ChartAttributeCount(table), 2);
  EXPECT_EQ(GetFillEntry(table, 1).color, 0xFF);
  EXPECT_EQ(GetFillEntry(table, 1).value, 10000);
  EXPECT_EQ(GetFillEntry(table, 2).color, 0x11);
  EXPECT_EQ(GetFillEntry(table, 2).pattern[0], 0xAA);
  EXPECT_EQ(GetFillEntry(table, 2).pattern[7], 6);
  Handle again = nullptr;
  ASSERT_EQ(WriteChartAttributeTableBlock(table, &again), noErr);
  // The count fills bytes 0 and 1 and the entry's first two bytes are 2 and 3, so index 4 is the
  // colour's first byte. It was 0xFF in the block read above.
  EXPECT_EQ(TakeBlockBytes(&again)[4], 0);  // written in this order: colour 0x000000FF
  DisposeHandleAndClear(nullptr, &table);
  ExpectNothingLeft();
}

TEST_F(ChartRecordBlocksTest, TheLegendAndTheClassBlockInBothOrders) {
  ChartRecordHandle chart = NewChart();
  ChartSet16(chart, kLegend + kLegendMarginH, 12);
  ChartSetRect(chart, kLegend + kLegendRect, Rect{1, 2, 3, 4});
  Handle entries = GetChartLegendEntries(chart);
  ASSERT_EQ(ResizeLegendEntries(nullptr, 2, entries), noErr);
  ChartLegendEntry entry;
  entry.swatch.kind = 1;
  entry.swatch.color = 0x0000FF;
  entry.swatch.value = 10000;
  entry.customText = 1;
  entry.text = NewHandle(3);
  std::memcpy(*entry.text, "Top", 3);
  SetLegendEntry(entries, 1, entry);
  ChartSet16(chart, kDepthH, -7);
  ChartSetReal(chart, kCrossValue, 2.5);
  ChartSet16(chart, kAxes2D + kAxisSize + kAxisPosition, 321);

  Handle block = nullptr;
  ASSERT_EQ(WriteChartLegendBlock(chart, &block), noErr);
  const Bytes legend = TakeBlockBytes(&block);
  // 64 bytes, the count, entry 1 (16 bytes and its text), entry 2 (no text).
  ASSERT_EQ(legend.size(), size_t(64 + 2 + 16 + 4 + 3 + 16 + 4));
  // Bytes 60 to 63 are the place of the entries' handle, 64 and 65 the count 2, and 66 begins
  // entry 1. Its customText comes 14 bytes later, at 80, followed by the spare byte, the length 3
  // and the text.
  EXPECT_EQ(Bytes(legend.begin() + 60, legend.begin() + 68), (Bytes{0, 0, 0, 0, 0, 2, 1, 0}));
  EXPECT_EQ(Bytes(legend.begin() + 80, legend.begin() + 89),
            (Bytes{1, 0, 0, 0, 0, 3, 'T', 'o', 'p'}));
  ASSERT_EQ(WriteChartClassBlock(chart, &block), noErr);
  const Bytes classBlock = TakeBlockBytes(&block);
  ASSERT_EQ(classBlock.size(), size_t(644 - 334));
  // The class block starts at record offset 334, so an offset in it is the record's offset less
  // 334. -7 is 0xFFF9. Further down, 2.5 is 1.25 times 2, which gives exponent 16383 + 1 = 0x4000
  // and a mantissa starting 0xA0.
  EXPECT_EQ(Bytes(classBlock.begin() + 2, classBlock.begin() + 4), (Bytes{0xFF, 0xF9}));
  EXPECT_EQ(classBlock[388 - 334], 0x40);  // 2.5 as an extended: exponent 0x4000
  EXPECT_EQ(classBlock[388 - 334 + 2], 0xA0);

  // The other byte order, turned around by hand from the layout.
  Bytes otherLegend = legend;
  for (Size offset : {6, 8, 10, 12, 54, 56, 58})
    std::swap(otherLegend[offset], otherLegend[offset + 1]);
  for (Size fill : {14, 30}) {
    std::reverse(otherLegend.begin() + fill + 2, otherLegend.begin() + fill + 6);
    std::swap(otherLegend[fill + 6], otherLegend[fill + 7]);
  }
  std::swap(otherLegend[14 + 14], otherLegend[14 + 15]);  // the line's width
  std::reverse(otherLegend.begin() + 44, otherLegend.begin() + 46);
  std::reverse(otherLegend.begin() + 46, otherLegend.begin() + 48);
  std::reverse(otherLegend.begin() + 48, otherLegend.begin() + 50);
  std::reverse(otherLegend.begin() + 50, otherLegend.begin() + 54);
  std::swap(otherLegend[64], otherLegend[65]);                               // count
  std::reverse(otherLegend.begin() + 66 + 2, otherLegend.begin() + 66 + 6);  // swatch colour
  std::swap(otherLegend[66 + 6], otherLegend[66 + 7]);
  std::reverse(otherLegend.begin() + 82, otherLegend.begin() + 86);  // text length
  // Entry 2 starts at 66 + 16 + 4 + 3 = 89, so its text length is at 105. It is -1, all bytes
  // 0xFF, and reads the same either way round.
  std::reverse(otherLegend.begin() + 105, otherLegend.begin() + 109);
  Bytes otherClass = classBlock;
  std::swap(otherClass[2], otherClass[3]);
  std::reverse(otherClass.begin() + (388 - 334), otherClass.begin() + (398 - 334));
  // The second axis's position: axes start at 400, one axis is 30 bytes, and the position is 18
  // bytes into it.
  const Size position = 400 + 30 + 18 - 334;
  std::swap(otherClass[position], otherClass[position + 1]);

  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "other byte order" : "this byte order");
    ChartRecordHandle read = NewChart();
    const Bytes& l = other ? otherLegend : legend;
    const Bytes& c = other ? otherClass : classBlock;
    Size used = 0;
    ASSERT_EQ(ReadChartLegendBlock(nullptr, l.data(), Size(l.size()), other, read, &used), noErr);
    EXPECT_EQ(used, Size(l.size()));
    EXPECT_EQ(ChartGet16(read, kLegend + kLegendMarginH), 12);
    EXPECT_EQ(ChartGetRect(read, kLegend + kLegendRect).right, 4);
    const ChartLegendEntry got = GetLegendEntry(GetChartLegendEntries(read), 1);
    EXPECT_EQ(got.swatch.color, 0x0000FF);
    EXPECT_EQ(got.swatch.value, 10000);
    EXPECT_EQ(got.customText, 1);
    ASSERT_NE(got.text, nullptr);
    EXPECT_EQ(std::string(*got.text, 3), "Top");
    EXPECT_EQ(GetLegendEntry(GetChartLegendEntries(read), 2).text, nullptr);
    // Noted before the read, because the block has 0 in every handle place. Copying those zeros
    // over the record would lose the tables it owns.
    Handle labelFills = ChartGetHandleField(read, kValueLabelFills);
    ASSERT_EQ(ReadChartClassBlock(c.data(), Size(c.size()), other, read), noErr);
    EXPECT_EQ(ChartGet16(read, kDepthH), -7);
    EXPECT_DOUBLE_EQ(ChartGetReal(read, kCrossValue), 2.5);
    EXPECT_EQ(ChartGet16(read, kAxes2D + kAxisSize + kAxisPosition), 321);
    EXPECT_EQ(ChartGetHandleField(read, kValueLabelFills), labelFills);  // its own handles stay
    EXPECT_EQ(ReadChartClassBlock(c.data(), Size(c.size()) - 1, other, read), kChartErrBadBlock);
    // A legend that claims more entries than it holds changes nothing.
    Bytes damaged = l;
    // This sets the count's high byte, which is second in the other order, so both blocks claim
    // 0x4002 = 16386 entries. The count of 2 afterwards shows that the block is checked before the
    // old entries are disposed.
    damaged[other ? 65 : 64] = 0x40;
    EXPECT_EQ(
        ReadChartLegendBlock(nullptr, damaged.data(), Size(damaged.size()), other, read, nullptr),
        kChartErrBadBlock);
    EXPECT_EQ(ChartAttributeCount(GetChartLegendEntries(read)), 2);
    DisposeChartRecord(nullptr, &read);
  }
  DisposeChartRecord(nullptr, &chart);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace chart::test
