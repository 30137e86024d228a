/*
 * Tests the conversions between language or framework values and the buffers of a binding. Each
 * case makes a parameter for one C type and calls MakeBuffer first, since the setters refuse a
 * binding without a buffer. It then stores a value and checks the raw element, the length
 * indicator or the value read back. The indicators matter as much as the bytes: they tell a NULL
 * or an untouched element from a stored one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/VBlob.h"
#include "framework/core/VDate.h"
#include "framework/core/VLong.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "server/services/odbc/CODBCBind.h"

namespace {

// Reads element 1 straight from the buffer's bytes, so a check sees the stored layout itself and
// not what a getter makes of it. T must be the type held there: sizeof T bytes are read without a
// look at the element size.
template <typename T>
T Element(const CODBCBind& b) {
  T value;
  std::memcpy(&value, b.GetBuffer()->GetElement(1), sizeof value);
  return value;
}

CODBCParameter MakeParameter(SInt16 cType, SInt32 size = 16) {
  return CODBCParameter(nullptr, 1, cType, 0, size, 1, 1);
}

TEST(OdbcValueConversionTest, NumbersTruncateTowardZero) {
  // The -3.9 row tells truncation from rounding down, which would give -4. In the last row 70000
  // fits the 32-bit element, while the 16-bit one keeps the low half: 70000 - 65536 = 4464.
  const struct {
    double real;
    SInt32 longValue;
    SInt16 shortValue;
  } cases[] = {{3.9, 3, 3}, {-3.9, -3, -3}, {0.5, 0, 0}, {70000.7, 70000, 4464}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.real);
    LangValue value;
    value.type = kRealType;
    value.real = c.real;
    CODBCParameter slong = MakeParameter(kSqlCSLong);
    ASSERT_EQ(slong.MakeBuffer(), 0);
    ASSERT_EQ(slong.SetFromLangValue(&value, 1), 0);
    EXPECT_EQ(Element<SInt32>(slong), c.longValue);
    EXPECT_EQ(slong.GetLong(1), c.longValue);
    CODBCParameter sshort = MakeParameter(kSqlCShort);
    ASSERT_EQ(sshort.MakeBuffer(), 0);
    ASSERT_EQ(sshort.SetFromLangValue(&value, 1), 0);
    EXPECT_EQ(Element<SInt16>(sshort), c.shortValue);
  }
}

TEST(OdbcValueConversionTest, DatesAndTimesTakeTheDriversLayouts) {
  LangValue empty;
  empty.type = kDateType;
  CODBCParameter date = MakeParameter(kSqlCTypeDate);
  ASSERT_EQ(date.MakeBuffer(), 0);
  ASSERT_EQ(date.SetFromLangValue(&empty, 1), 0);
  // An empty date is no day: NULL, never a first day that reads back as one.
  EXPECT_EQ(*date.GetBuffer()->GetIndicator(1), kOdbcNullData);
  EXPECT_EQ(date.GetDate(1).year, 0);
  LangValue someDay;
  someDay.type = kDateType;
  // DateRecord is filled as day, month, year, while OdbcDate starts with the year; the three
  // checks below catch a mix-up.
  someDay.date = DateRecord{15, 1, 2020};
  // The element was NULL a moment ago. Storing a real day also rewrites the indicator with the
  // value's size, so the NULL does not stick.
  ASSERT_EQ(date.SetFromLangValue(&someDay, 1), 0);
  const auto stored = Element<OdbcDate>(date);
  EXPECT_EQ(stored.year, 2020);
  EXPECT_EQ(stored.month, 1);
  EXPECT_EQ(stored.day, 15);
  // The same for a timestamp and for a date sent as text.
  CODBCParameter emptyStamp = MakeParameter(kSqlCTypeTimestamp);
  ASSERT_EQ(emptyStamp.MakeBuffer(), 0);
  ASSERT_EQ(emptyStamp.SetFromLangValue(&empty, 1), 0);
  EXPECT_EQ(*emptyStamp.GetBuffer()->GetIndicator(1), kOdbcNullData);
  CODBCParameter text = MakeParameter(kSqlCChar, 16);
  ASSERT_EQ(text.MakeBuffer(), 0);
  ASSERT_EQ(text.SetFromLangValue(&empty, 1), 0);
  EXPECT_EQ(*text.GetBuffer()->GetIndicator(1), kOdbcNullData);
  ASSERT_EQ(text.SetFromLangValue(&someDay, 1), 0);
  EXPECT_EQ(text.GetBuffer()->GetUtf8Text(1), "2020-01-15");

  LangValue time;
  time.type = kTimeType;
  // 3725 seconds are one hour (3600), two minutes (120) and 5 seconds.
  time.longint = 3725;
  CODBCParameter clock = MakeParameter(kSqlCTypeTime);
  ASSERT_EQ(clock.MakeBuffer(), 0);
  ASSERT_EQ(clock.SetFromLangValue(&time, 1), 0);
  const auto t = Element<OdbcTime>(clock);
  EXPECT_EQ(t.hour, 1);
  EXPECT_EQ(t.minute, 2);
  EXPECT_EQ(t.second, 5);
  LangValue back;
  back.type = kTimeType;
  // CopyToLangValue goes by the type the target already has, so it must be marked as a time before
  // the call.
  ASSERT_EQ(clock.CopyToLangValue(&back), 0);
  EXPECT_EQ(back.longint, 3725);

  // A date into a timestamp is that day at midnight, a time is on 0001-01-01.
  LangValue day;
  day.type = kDateType;
  day.date = DateRecord{15, 3, 2004};
  CODBCParameter stamp = MakeParameter(kSqlCTypeTimestamp);
  ASSERT_EQ(stamp.MakeBuffer(), 0);
  ASSERT_EQ(stamp.SetFromLangValue(&day, 1), 0);
  auto s = Element<OdbcTimestamp>(stamp);
  EXPECT_EQ(s.year, 2004);
  EXPECT_EQ(s.day, 15);
  EXPECT_EQ(s.hour, 0);
  // The time replaces the whole structure, so nothing of the 2004 date may remain in the element.
  ASSERT_EQ(stamp.SetFromLangValue(&time, 1), 0);
  s = Element<OdbcTimestamp>(stamp);
  EXPECT_EQ(s.year, 1);
  EXPECT_EQ(s.hour, 1);
  EXPECT_EQ(s.second, 5);
}

TEST(OdbcValueConversionTest, AValueTheBufferCannotTakeIsRefusedAndLeavesIt) {
  LangValue number;
  number.type = kLongintType;
  number.longint = 42;
  // The ODBC 2 date type names no buffer the layer writes.
  CODBCParameter oldDate = MakeParameter(kSqlCDate);
  ASSERT_EQ(oldDate.MakeBuffer(), 0);
  // The buffer's C type causes the refusal, not the number: the date case does not look at the
  // value's type.
  EXPECT_EQ(oldDate.SetFromLangValue(&number, 1), 1);
  EXPECT_EQ(*oldDate.GetBuffer()->GetIndicator(1), 0);
  // Past the element count.
  CODBCParameter slong = MakeParameter(kSqlCSLong);
  ASSERT_EQ(slong.MakeBuffer(), 0);
  // Positions start at 1, so 2 fails the position check before anything is written.
  EXPECT_EQ(slong.SetFromLangValue(&number, 2), 1);
  // No value stores nothing and succeeds.
  EXPECT_EQ(slong.SetFromLangValue(nullptr, 1), 0);
  EXPECT_EQ(*slong.GetBuffer()->GetIndicator(1), 0);
}

TEST(OdbcValueConversionTest, TextsCrossAsUtf8BothWays) {
  // "café" in Mac Roman: é is 0x8E.
  LangValue alpha;
  alpha.type = kAlphaType;
  const char mac[] = "caf\x8E";
  // Byte 0 holds the count and the characters follow without a terminator.
  alpha.string[0] = 4;
  std::memcpy(alpha.string + 1, mac, 4);
  CODBCParameter text = MakeParameter(kSqlCChar, 1);
  ASSERT_EQ(text.MakeBuffer(), 0);
  // Not bound: the buffer grows to take the whole text.
  ASSERT_EQ(text.SetFromLangValue(&alpha, 1), 0);
  // The é takes two bytes in UTF-8, so four Mac Roman characters are stored as five bytes.
  EXPECT_EQ(text.GetBuffer()->GetUtf8Text(1), "caf\xC3\xA9");

  LangValue read;
  read.type = kTextType;
  ASSERT_EQ(text.CopyToLangValue(&read), 0);
  ASSERT_EQ(read.size, 4);
  EXPECT_EQ(std::string(*read.handle, 4), mac);
  DisposeValue(&read);

  LangValue undefined;  // an undefined variable becomes a text
  ASSERT_EQ(text.CopyToLangValue(&undefined), 0);
  EXPECT_EQ(undefined.type, kTextType);
  EXPECT_EQ(undefined.size, 4);
  DisposeValue(&undefined);

  LangValue fixed;
  fixed.type = kFixedStringType;
  // The declared length cuts the four characters to two; when it is 0, only kStringMaxLength
  // limits the text.
  fixed.declaredLength = 2;
  ASSERT_EQ(text.CopyToLangValue(&fixed), 0);
  EXPECT_EQ(fixed.string[0], 2);
}

TEST(OdbcValueConversionTest, BlobsGoWholeAndComeBackInANewHandle) {
  LangValue blob;
  blob.type = kBlobType;
  // The first byte is a zero, so a step that took the data for a C string would lose all five
  // bytes.
  ASSERT_EQ(PtrToHand("\x00\x01\x02\x03\x04", &blob.handle, 5), noErr);
  blob.size = 5;
  CODBCParameter binary = MakeParameter(kSqlCBinary, 0);
  ASSERT_EQ(binary.MakeBuffer(), 0);
  ASSERT_EQ(binary.SetFromLangValue(&blob, 1), 0);
  // The parameter was made with size 0, yet the indicator must give the blob's full length.
  EXPECT_EQ(*binary.GetBuffer()->GetIndicator(1), 5);

  LangValue read;
  read.type = kBlobType;
  ASSERT_EQ(binary.CopyToLangValue(&read), 0);
  ASSERT_EQ(read.size, 5);
  EXPECT_EQ(std::memcmp(*read.handle, "\x00\x01\x02\x03\x04", 5), 0);
  // Each value owns its handle, so both can be disposed of below; a shared one would be released
  // twice.
  EXPECT_NE(read.handle, blob.handle);
  DisposeValue(&read);
  DisposeValue(&blob);
}

TEST(OdbcValueConversionTest, FrameworkValuesByTheirGetters) {
  VLong number(-7);
  CODBCParameter slong = MakeParameter(kSqlCSLong);
  ASSERT_EQ(slong.MakeBuffer(), 0);
  ASSERT_EQ(slong.SetFromValue(number, 1), 0);
  EXPECT_EQ(slong.GetLong(1), -7);

  CODBCParameter text = MakeParameter(kSqlCChar, 1);
  ASSERT_EQ(text.MakeBuffer(), 0);
  // A VLong is no string value, so its formatted text is stored.
  ASSERT_EQ(text.SetFromValue(number, 1), 0);
  EXPECT_EQ(text.GetBuffer()->GetUtf8Text(1), "-7");

  VDate empty;
  CODBCParameter date = MakeParameter(kSqlCTypeDate);
  ASSERT_EQ(date.MakeBuffer(), 0);
  ASSERT_EQ(date.SetFromValue(empty, 1), 0);
  EXPECT_EQ(*date.GetBuffer()->GetIndicator(1), kOdbcNullData);

  // A number into a binary buffer has nothing to store.
  CODBCParameter binary = MakeParameter(kSqlCBinary, 4);
  ASSERT_EQ(binary.MakeBuffer(), 0);
  // SetFromValue returns 0 early for a kind that is neither blob nor picture, so success here does
  // not mean that something was written.
  EXPECT_EQ(binary.SetFromValue(number, 1), 0);
  EXPECT_EQ(*binary.GetBuffer()->GetIndicator(1), 0);
}

}  // namespace
