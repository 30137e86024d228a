/*
 * Checks how CODBCVariant stores values by C type and reads them back. Most cases follow one path:
 * construct the buffer with an element size, count and type, call Allocate, fill the element with
 * SetText, SetBlock or a raw copy plus indicator, then call the getters. The raw copies stand for
 * what a driver would leave behind, including null, cut and unknown-length values. The last case
 * covers Grow, which comes from the base buffer class.
 */
#include "server/services/odbc/CODBCVariant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/services/odbc/OdbcText.h"

namespace {

std::string Utf8(const CUniString& text) { return OdbcUniStringToUtf8(text); }

// The length counts for characters and bytes alone: 10 gives 11 for text, with its terminating
// zero, and 10 for binary, while a double stays at 8. The last row shows that even an empty text
// needs one byte.
TEST(CODBCVariantTest, ElementSizesOfTheCTypes) {
  const struct {
    SInt32 length;
    SInt16 cType;
    SInt32 size;
  } cases[] = {
      {10, kSqlCChar, 11},
      {10, kSqlCBinary, 10},
      {10, kSqlCShort, 2},
      {10, kSqlCSShort, 2},
      {10, kSqlCFloat, 4},
      {10, kSqlCSLong, 4},
      {10, kSqlCDouble, 8},
      {10, kSqlCDate, 6},
      {10, kSqlCTypeTime, 6},
      {10, kSqlCTimestamp, 16},
      {10, kSqlCTypeTimestamp, 16},
      {10, kSqlCBit, 1},
      // SQL_C_LONG is never used: the layer reads 32-bit integers signed.
      {10, kSqlCLong, 0},
      {0, kSqlCChar, 1},
  };
  for (const auto& c : cases) {
    // Adds the type code to a failure message, since the rows share one expectation.
    SCOPED_TRACE(c.cType);
    EXPECT_EQ(CODBCVariant::SizeForCType(c.length, c.cType), c.size);
  }
}

TEST(CODBCVariantTest, TextIsCutToAFixedElementAndTakenWholeWhenResizing) {
  const std::string long300(300, 'x');
  CODBCVariant fixed(256, 1, kSqlCChar);
  ASSERT_EQ(fixed.Allocate(), 0);
  // With resize false, 300 bytes are cut to the element's 256 and the indicator says 256. Reading
  // gives 255, because a text element counts its last byte as the place of the zero.
  ASSERT_EQ(fixed.SetText(long300.data(), 300, 1, false), 0);
  EXPECT_EQ(*fixed.GetIndicator(1), 256);
  // The element keeps room for the driver's zero: what it holds reads cut.
  EXPECT_EQ(fixed.GetUtf8Text(1), std::string(255, 'x'));

  CODBCVariant growing(1, 1, kSqlCChar);
  ASSERT_EQ(growing.Allocate(), 0);
  // With resize true the element of 1 byte grows to take the text, so nothing is cut and the
  // indicator is the full 300.
  ASSERT_EQ(growing.SetText(long300.data(), 300, 1, true), 0);
  EXPECT_EQ(*growing.GetIndicator(1), 300);
  EXPECT_EQ(growing.GetUtf8Text(1), long300);

  // Writes over the earlier 256 bytes: a length of 0 must hide them, not leave the old text
  // readable.
  ASSERT_EQ(fixed.SetText("", 0, 1, false), 0);
  EXPECT_EQ(*fixed.GetIndicator(1), 0);
  EXPECT_EQ(fixed.GetUtf8Text(1), "");

  // Refusals: another C type, a position past the count, no text.
  CODBCVariant number(4, 1, kSqlCSLong);
  ASSERT_EQ(number.Allocate(), 0);
  EXPECT_EQ(number.SetText("1", 1, 1, false), 1);
  EXPECT_EQ(fixed.SetText("1", 1, 2, false), 1);
  EXPECT_EQ(fixed.SetText(nullptr, 1, 1, false), 1);
  EXPECT_EQ(fixed.SetBlock("1", 1, 1, false), 1);
}

TEST(CODBCVariantTest, ANullElementReadsAsZeroInEveryForm) {
  const SInt16 types[] = {kSqlCChar,   kSqlCBit,      kSqlCShort,    kSqlCSLong,
                          kSqlCDouble, kSqlCTypeDate, kSqlCTypeTime, kSqlCTimestamp};
  for (const SInt16 cType : types) {
    SCOPED_TRACE(cType);
    CODBCVariant v(CODBCVariant::SizeForCType(8, cType), 1, cType);
    ASSERT_EQ(v.Allocate(), 0);
    // Fills the element with non-zero bytes, so a getter that skipped the null check would return
    // something other than zero.
    std::memset(v.GetData(), '1', size_t(v.GetElementSize()));
    *v.GetIndicator(1) = kOdbcNullData;
    EXPECT_EQ(Utf8(v.GetText(1)), "");
    EXPECT_FALSE(v.GetBoolean(1));
    EXPECT_EQ(v.GetShort(1), 0);
    EXPECT_EQ(v.GetLong(1), 0);
    EXPECT_EQ(v.GetReal(1), 0.0);
    EXPECT_EQ(v.GetDate(1).year, 0);
    EXPECT_EQ(v.GetTime(1).hour, 0);
    EXPECT_EQ(v.GetBlock(1).data, nullptr);
    // Out of range reads zero too.
    *v.GetIndicator(1) = 1;
    // The indicator now says the element has data, so these zeros come from the position check:
    // with one element, 0 and 2 both lie outside.
    EXPECT_EQ(v.GetLong(0), 0);
    EXPECT_EQ(v.GetLong(2), 0);
  }
}

// The boolean looks at the first character alone, so "70000" is false although its number is not
// 0. The short keeps the low 16 bits, 70000 - 65536 = 4464, and whole numbers drop the fraction
// toward zero, -12.75 to -12.
TEST(CODBCVariantTest, TextsReadAsNumbersAndBooleans) {
  const struct {
    const char* text;
    bool boolean;
    SInt16 shortValue;
    SInt32 longValue;
    double real;
  } cases[] = {
      {"True", true, 0, 0, 0.0},
      {"yes", false, 0, 0, 0.0},
      {"1", true, 1, 1, 1.0},
      {"0", false, 0, 0, 0.0},
      {"70000", false, 4464, 70000, 70000.0},
      {"-12.75", false, -12, -12, -12.75},
      {"", false, 0, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CODBCVariant v(32, 1, kSqlCChar);
    ASSERT_EQ(v.Allocate(), 0);
    ASSERT_EQ(v.SetText(c.text, SInt32(std::strlen(c.text)), 1, false), 0);
    EXPECT_EQ(v.GetBoolean(1), c.boolean);
    EXPECT_EQ(v.GetShort(1), c.shortValue);
    EXPECT_EQ(v.GetLong(1), c.longValue);
    EXPECT_DOUBLE_EQ(v.GetReal(1), c.real);
  }
}

TEST(CODBCVariantTest, ADriverCutValueReadsAsWhatTheElementHolds) {
  CODBCVariant v(6, 1, kSqlCChar);
  ASSERT_EQ(v.Allocate(), 0);
  // Copies six bytes, the five letters and their zero, which fill the element exactly.
  std::memcpy(v.GetData(), "abcde", 6);
  *v.GetIndicator(1) = 1000;  // the whole value's length, as the driver reports it
  // The indicator of 1000 is capped at the element size less the zero, 6 - 1 = 5. Without the cap
  // the read would run past the buffer.
  EXPECT_EQ(Utf8(v.GetText(1)), "abcde");
  const OdbcBlock block = v.GetBlock(1);
  EXPECT_EQ(block.length, 5);
  *v.GetIndicator(1) = kOdbcNoTotal;
  // With no total length given, the text still ends within the element, at the same five bytes.
  EXPECT_EQ(v.GetUtf8Text(1), "abcde");
}

TEST(CODBCVariantTest, BlocksOnlyFromSingleElementBuffers) {
  CODBCVariant two(4, 2, kSqlCBinary);
  ASSERT_EQ(two.Allocate(), 0);
  ASSERT_EQ(two.SetBlock("wxyz", 4, 1, false), 0);
  // The data was stored, yet a buffer of two elements gives no block, even for a valid position.
  EXPECT_EQ(two.GetBlock(1).data, nullptr);
  EXPECT_EQ(two.GetBlock(1).length, 0);

  CODBCVariant one(4, 1, kSqlCBinary);
  ASSERT_EQ(one.Allocate(), 0);
  // Without resize the fifth byte is dropped; the later call with resize takes ten bytes into the
  // same buffer.
  ASSERT_EQ(one.SetBlock("wxyz!", 5, 1, false), 0);
  OdbcBlock block = one.GetBlock(1);
  ASSERT_EQ(block.length, 4);
  EXPECT_EQ(std::memcmp(block.data, "wxyz", 4), 0);
  ASSERT_EQ(one.SetBlock("0123456789", 10, 1, true), 0);
  block = one.GetBlock(1);
  ASSERT_EQ(block.length, 10);
  EXPECT_EQ(std::memcmp(block.data, "0123456789", 10), 0);
  EXPECT_EQ(one.GetBlock(2).data, nullptr);
}

// Both timestamp types share one 16-byte layout, so the same value is copied into each, and what
// can be read from it depends on the type code alone.
TEST(CODBCVariantTest, DatesAndTimesByTheirCTypes) {
  CODBCVariant stamp(16, 1, kSqlCTimestamp);
  ASSERT_EQ(stamp.Allocate(), 0);
  const OdbcTimestamp t{2004, 3, 15, 10, 20, 30, 0};
  std::memcpy(stamp.GetData(), &t, sizeof t);
  *stamp.GetIndicator(1) = sizeof t;
  EXPECT_EQ(stamp.GetDate(1).year, 2004);
  EXPECT_EQ(stamp.GetDate(1).day, 15);
  EXPECT_EQ(stamp.GetTime(1).minute, 20);

  CODBCVariant typeStamp(16, 1, kSqlCTypeTimestamp);
  ASSERT_EQ(typeStamp.Allocate(), 0);
  std::memcpy(typeStamp.GetData(), &t, sizeof t);
  *typeStamp.GetIndicator(1) = sizeof t;
  EXPECT_EQ(typeStamp.GetDate(1).month, 3);
  EXPECT_EQ(typeStamp.GetTime(1).hour, 0);  // a time is read only from the types that name one

  CODBCVariant bit(1, 1, kSqlCBit);
  ASSERT_EQ(bit.Allocate(), 0);
  *static_cast<UInt8*>(bit.GetData()) = 2;
  *bit.GetIndicator(1) = 1;
  // A bit byte of 2 reads as true, "1" and 1.0: the getters answer whether it is set, not the byte
  // itself.
  EXPECT_TRUE(bit.GetBoolean(1));
  EXPECT_EQ(Utf8(bit.GetText(1)), "1");
  EXPECT_EQ(bit.GetReal(1), 1.0);
}

TEST(CODBCBufferTest, GrowKeepsTheBytesAndAddsToTheElement) {
  CODBCVariant v(4, 1, kSqlCBinary);
  ASSERT_EQ(v.Allocate(), 0);
  std::memcpy(v.GetData(), "abcd", 4);
  // Grow returns the place of the added bytes, at the old size of 4, and the element becomes 4 + 3
  // = 7. The data pointer is asked for again afterwards, since growing may move the block.
  auto* added = static_cast<char*>(v.Grow(3));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(v.GetElementSize(), 7);
  EXPECT_EQ(added, static_cast<char*>(v.GetData()) + 4);
  EXPECT_EQ(std::memcmp(v.GetData(), "abcd", 4), 0);
}

}  // namespace
