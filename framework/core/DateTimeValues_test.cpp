// Date and time values: calendar arithmetic, normalisation, ISO text,
// streams and the null-flag rules of each class.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VUniString.h"
#include "platform/Clock.h"

namespace {

// The member installs the string lists before SetUp starts the framework and removes them after
// TearDown. Its ":" is the separator in time texts such as 01:01:01.
class DateTimeValuesTest : public FrameworkTest {
 protected:
  FakeResourceStore resources;
};

DateRecord D(SInt16 day, SInt16 month, SInt16 year) { return DateRecord{day, month, year}; }

// Starts from 0/0/0, so a GetDate that writes nothing reads as the empty date.
DateRecord Get(const VValue& v) {
  DateRecord d;
  v.GetDate(d);
  return d;
}

// SaveToHandle replaces the null handle with a block that the caller must dispose of.
std::vector<UInt8> Streamed(const VValue& value) {
  Handle block = nullptr;
  EXPECT_EQ(value.SaveToHandle(&block, 0), 0);
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*block),
                           reinterpret_cast<UInt8*>(*block) + GetHandleSize(block));
  DisposeHandle(block);
  return bytes;
}

// Months carry into the year first, then days into the month. 0/14/2004 becomes day 0 of February
// 2005, which is 31 January 2005; 31/2/2004 runs 2 days past the 29 of a leap February, to 2
// March. Month 0 is the December before, so month -12 of 2004 is December 2002.
TEST_F(DateTimeValuesTest, FromDateNormalises) {
  const struct {
    DateRecord in, out;
  } cases[] = {
      {D(31, 2, 2004), D(2, 3, 2004)},  {D(29, 2, 2003), D(1, 3, 2003)},
      {D(0, 3, 2004), D(29, 2, 2004)},  {D(0, 1, 2004), D(31, 12, 2003)},
      {D(1, 13, 2004), D(1, 1, 2005)},  {D(15, 14, 2004), D(15, 2, 2005)},
      {D(1, 0, 2004), D(1, 12, 2003)},  {D(1, -1, 2004), D(1, 11, 2003)},
      {D(0, 14, 2004), D(31, 1, 2005)}, {D(1, -12, 2004), D(1, 12, 2002)},
      {D(5, 3, 2004), D(5, 3, 2004)},   {D(0, 0, 0), D(0, 0, 0)},  // no date stays no date
  };
  for (const auto& c : cases) {
    VDate date;
    date.FromDate(c.in);
    const DateRecord got = Get(date);
    EXPECT_EQ(got, c.out) << c.in.day << "/" << c.in.month << "/" << c.in.year << " gave "
                          << got.day << "/" << got.month << "/" << got.year;
    EXPECT_FALSE(date.IsNull());
  }
}

// A day too large for the new month runs on instead of being cut to the month's end: 31 January
// plus one month is 31 February, so 2 March 2004. Adding 32767 years and 32767 months to 2000
// passes the 16-bit year and is held at 31 December 32767. The empty date stays empty whatever is
// added.
TEST_F(DateTimeValuesTest, AddToDateCarries) {
  const struct {
    DateRecord start;
    SInt32 years, months, days;
    DateRecord result;
  } cases[] = {
      {D(31, 1, 2004), 0, 1, 0, D(2, 3, 2004)},           {D(1, 3, 2000), 0, 0, -1, D(29, 2, 2000)},
      {D(15, 1, 2004), 0, -2, 0, D(15, 11, 2003)},        {D(29, 2, 2004), 1, 0, 0, D(1, 3, 2005)},
      {D(31, 12, 2004), 0, 0, 1, D(1, 1, 2005)},          {D(1, 1, 2000), 0, 0, 366, D(1, 1, 2001)},
      {D(31, 12, 32767), 0, 0, 1, D(31, 12, 32767)},  // held at the last year, not wrapped
      {D(1, 1, 2000), 32767, 32767, 0, D(31, 12, 32767)}, {D(0, 0, 0), 0, 1, 0, D(0, 0, 0)},
  };
  for (const auto& c : cases) {
    VDate date(c.start);
    // Set beforehand, so that an AddToDate that cleared the flag would show.
    date.SetNull(true);
    date.AddToDate(c.years, c.months, c.days);
    EXPECT_EQ(Get(date), c.result) << c.start.day << "/" << c.start.month << "/" << c.start.year;
    EXPECT_TRUE(date.IsNull());  // the flag does not change
  }
}

// Day 0 is 1 January of year 0, which counts as a leap year: 31 + 29 puts 1 March at day 60, and 1
// January of year 1 is day 366. Dates before it give negative seconds.
TEST_F(DateTimeValuesTest, SecondsCountFromYearZero) {
  const struct {
    DateRecord date;
    SInt64 days;
  } cases[] = {
      {D(1, 1, 0), 0},         {D(1, 3, 0), 60},  {D(1, 1, 1), 366}, {D(31, 12, -1), -1},
      {D(1, 1, 2000), 730485}, {D(0, 1, 1), 365},  // day 0 is the last of December
  };
  for (const auto& c : cases) {
    VDate date(c.date);
    EXPECT_EQ(date.GetSeconds(), c.days * 86400) << c.date.year;
    VDate back;
    back.SetFromSeconds(c.days * 86400);
    // The way back yields a real calendar date, so 0/1/1 returns as 31/12/0 and has to be compared
    // with the normalised input.
    VDate normal(c.date);
    normal.Normalize();
    EXPECT_EQ(Get(back), Get(normal));
  }
  VDate d;
  d.SetFromSeconds(-1);  // truncated toward zero: day 0
  EXPECT_EQ(Get(d), D(1, 1, 0));
  // A whole negative day is needed to reach the day before; -1 second still gives day 0.
  d.SetFromSeconds(-86400);
  EXPECT_EQ(Get(d), D(31, 12, -1));
  d.SetFromSeconds(86399);
  EXPECT_EQ(Get(d), D(1, 1, 0));
}

// 1900 is not a leap year but 2000 is. Year 0 is not valid, although the seconds are counted from
// it.
TEST_F(DateTimeValuesTest, ValidityAndOrder) {
  const struct {
    DateRecord date;
    bool valid;
  } cases[] = {{D(29, 2, 1900), false}, {D(29, 2, 2000), true},  {D(1, 1, 0), false},
               {D(0, 0, 0), false},     {D(31, 4, 2004), false}, {D(31, 12, 1), true}};
  for (const auto& c : cases) EXPECT_EQ(VDate(c.date).IsValid(), c.valid) << c.date.year;

  // The day is smaller than in 31/1/2004, so the result 1 shows that the month outweighs the day;
  // the next case shows the same for the year over the month.
  VDate feb(D(1, 2, 2004));
  EXPECT_EQ(feb.CompareToDate(D(31, 1, 2004)), 1);
  EXPECT_EQ(feb.CompareToDate(D(1, 1, 2005)), -1);
  EXPECT_EQ(feb.CompareToDate(D(1, 2, 2004)), 0);
  VDate other(D(31, 12, 2003));
  EXPECT_EQ(feb.CompareTo(other, false), 1);
  EXPECT_EQ(VDate(D(25, 12, 2005)).GetDayOfWeek(), 0);  // a Sunday
  EXPECT_EQ(VDate(D(1, 1, 2000)).GetDayOfWeek(), 6);
  // 1 January 2000 is day 730485, exactly 104355 weeks after this date, so both fall on the same
  // weekday, 6, a Saturday.
  EXPECT_EQ(VDate(D(1, 1, 0)).GetDayOfWeek(), 6);
}

TEST_F(DateTimeValuesTest, IsoTextRoundTrips) {
  VDate date(D(5, 3, 2004));
  VText text;
  date.GetIsoText(text);
  EXPECT_EQ(Units(text), u"2004-03-05T00:00:00");
  EXPECT_FALSE(text.IsNull());
  VDate back;
  back.FromIsoText(text);
  EXPECT_EQ(Get(back), D(5, 3, 2004));
  SetUnits(text, u"2004-02-30T00:00:00");
  back.FromIsoText(text);
  EXPECT_EQ(Get(back), D(0, 0, 0));  // not valid: no date, and no normalisation
  // A null text passes on its flag and leaves the stored date alone, whereas the invalid text
  // above emptied the date.
  text.SetNull(true);
  VDate keep(D(1, 1, 2001));
  keep.FromIsoText(text);
  EXPECT_TRUE(keep.IsNull());
  EXPECT_EQ(Get(keep), D(1, 1, 2001));

  // 45005 is 12 * 3600 + 30 * 60 + 5. An hour has no date, so the date part of its text is zeros.
  VHour time(45005);
  time.GetIsoText(text);
  EXPECT_EQ(Units(text), u"00-00-0000T12:30:05");
  VHour parsed;
  SetUnits(text, u"00-00-0000T12:30:05");
  parsed.FromIsoText(text);
  EXPECT_EQ(parsed.GetLong(), 45005);
}

TEST_F(DateTimeValuesTest, DateStreamsYearFirstMemoryDayFirst) {
  VDate date(D(5, 3, 2004));
  // Each field is written high byte first: 2004 is 0x07D4, then month 3 and day 5.
  EXPECT_EQ(Streamed(date), (std::vector<UInt8>{0x07, 0xD4, 0, 3, 0, 5}));
  DateRecord raw{};
  EXPECT_EQ(date.WriteToPtr(&raw), reinterpret_cast<char*>(&raw) + 6);
  EXPECT_EQ(raw, D(5, 3, 2004));  // host order: day, month, year
  VDate loaded;
  // Set first, to show that a load clears the null flag.
  loaded.SetNull(true);
  const DateRecord odd = D(31, 2, 2004);
  loaded.LoadFromPtr(&odd);
  EXPECT_EQ(Get(loaded), odd);  // loads do not normalise
  EXPECT_FALSE(loaded.IsNull());

  Handle block = NewHandle(6);
  // The stream form of year 2004, month 13, day 1; the month must come back as 13, not carried
  // into 2005.
  std::memcpy(*block, "\x07\xD4\x00\x0D\x00\x01", 6);
  VDate read;
  EXPECT_EQ(read.LoadFromHandle(block, 0), 0);
  EXPECT_EQ(Get(read), D(1, 13, 2004));
  DisposeHandle(block);
}

// FromValue takes both flag and date from a null source, and an empty date that is not null still
// overwrites the target. Clone keeps the date as it stands, here 31/2/2004, but its copy is not
// null.
TEST_F(DateTimeValuesTest, DateNullRules) {
  VDate source(D(31, 2, 2004));
  source.SetNull(true);
  VDate viaFrom;
  viaFrom.FromValue(source);
  EXPECT_TRUE(viaFrom.IsNull());
  EXPECT_EQ(Get(viaFrom), D(31, 2, 2004));  // null: not normalised
  VDate empty;                              // no date, not null
  VDate copy(D(1, 1, 2000));
  copy.FromValue(empty);
  EXPECT_EQ(Get(copy), D(0, 0, 0));
  VDate same(D(1, 1, 2000));
  same.FromValueSameKind(source);  // dates take nothing this way
  EXPECT_EQ(Get(same), D(1, 1, 2000));
  EXPECT_FALSE(same.IsNull());
  std::unique_ptr<VValue> clone(source.Clone());
  EXPECT_FALSE(clone->IsNull());
  EXPECT_EQ(Get(*clone), D(31, 2, 2004));
  DateRecord field = D(9, 9, 1999);
  // With true, the constructor empties the record it points at, so the 9/9/1999 already there is
  // lost.
  VDateInMem pointing(&field, true);
  EXPECT_EQ(field, D(0, 0, 0));
}

TEST_F(DateTimeValuesTest, HourParts) {
  VHour t(3661);
  EXPECT_EQ(t.GetHours(), 1);
  EXPECT_EQ(t.GetMinutes(), 1);
  EXPECT_EQ(t.GetSeconds(), 1);
  VText text;
  t.GetString(text);
  EXPECT_EQ(Units(text), u"3661");
  t.GetFormattedString(text, nullptr);
  EXPECT_EQ(Units(text), u"01:01:01");
  // Replaces the hour part and keeps the 61 seconds left over: 25 * 3600 + 61 = 90061. Hours do
  // not wrap at 24.
  t.SetHours(25);
  EXPECT_EQ(t.GetLong(), 90061);
  t.SetMinutes(0);
  // Parts out of range are not refused: -1 second takes one from the total, giving 89999.
  t.SetSeconds(-1);
  EXPECT_EQ(t.GetLong(), 25 * 3600 - 1);
  // The parts are cut toward zero and keep the sign: -61 seconds is 0 hours, -1 minute and -1
  // second.
  VHour negative(-61);
  EXPECT_EQ(negative.GetMinutes(), -1);
  EXPECT_EQ(negative.GetSeconds(), -1);
  EXPECT_EQ(negative.GetHours(), 0);
  VLong format(2);
  // 37800 seconds is ten and a half hours. Format 2 leaves the seconds out; the null format above
  // shows them.
  VHour(37800).GetFormattedString(text, &format);
  EXPECT_EQ(Units(text), u"10:30");
}

TEST_F(DateTimeValuesTest, HourFromStringDiffersByClass) {
  VText text;
  SetUnits(text, u"10:20:30");
  text.SetNull(true);  // empties: "" through the host's parser gives 0
  VHour holding(5);
  holding.SetNull(true);
  holding.FromString(text);
  EXPECT_FALSE(holding.IsNull());  // the string's flag is not looked at
  EXPECT_EQ(holding.GetLong(), 0);
  SetUnits(text, u"10:20:30");  // still null: the text setters leave the flag
  holding.FromString(text);
  // 10 * 3600 + 20 * 60 + 30, worked out by the fake host's parser.
  EXPECT_EQ(holding.GetLong(), 37230);
  text.SetNull(false);

  SInt32 raw = 5;
  VHourInMem pointing(&raw, false);
  pointing.FromString(text);  // read as a number: the separators are skipped
  EXPECT_EQ(raw, 102030);
  VText nullText;
  nullText.SetNull(true);
  pointing.FromString(nullText);
  // Here the null string does set the flag, and the long pointed at keeps its value.
  EXPECT_TRUE(pointing.IsNull());
  EXPECT_EQ(raw, 102030);
}

TEST_F(DateTimeValuesTest, HourConversionsAndStreams) {
  VHour t;
  // A real beyond 32 bits is held at the largest long, while the 64-bit value below loses its high
  // half: 0x100000005 becomes 5.
  t.FromReal(1e12);
  EXPECT_EQ(t.GetLong(), INT32_MAX);
  t.FromLong8(0x100000005LL);
  EXPECT_EQ(t.GetLong(), 5);
  t.FromWord(-3);
  EXPECT_EQ(t.GetHour(), -3);
  EXPECT_EQ(t.GetReal(), -3.0);
  EXPECT_FALSE(t.GetBoolean());  // hours do not read as booleans
  EXPECT_EQ(Streamed(VHour(0x01020304)), (std::vector<UInt8>{1, 2, 3, 4}));
  VLong l(100);
  EXPECT_EQ(VHour(99).CompareTo(l, false), -1);
  EXPECT_EQ(VHour(99).GetValueKind(), kValueKindHour);
  // Hours convert to and compare with numbers, yet do not count as numeric.
  EXPECT_FALSE(VHour(99).IsNumeric());
  EXPECT_EQ(VDate().GetValueKind(), kValueKindDate);
}

TEST_F(DateTimeValuesTest, TodayComesFromTheClock) {
  platform::ManualClock clock;  // 1 January 2000, 00:00:00
  // One day and 3725 seconds on: 2 January 2000, 01:02:05. The product needs 64 bits.
  clock.AdvanceMicroseconds(UInt64(86400 + 3725) * 1000000);
  platform::SetClock(&clock);
  VDate today;
  today.SetNull(true);
  today.SetToCurrentDate();
  VHour now;
  now.SetToCurrentTime();
  // The manual clock is a local, so it must be taken out before the test ends.
  platform::SetClock(nullptr);
  EXPECT_EQ(Get(today), D(2, 1, 2000));
  EXPECT_FALSE(today.IsNull());
  EXPECT_EQ(now.GetLong(), 3725);
}

}  // namespace
