// Number, date and time text through the strings: the appenders and setters,
// and the parsers behind the getters with the system's settings.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VByteString.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VSystem.h"

namespace {

class VStringNumberTextTest : public FrameworkTest {
 protected:
  FakeResourceStore resources;

  SInt32 Hour(const std::u16string& text) {
    VText s;
    SetUnits(s, text);
    return s.GetHour();
  }
  DateRecord Date(const std::u16string& text) {
    VText s;
    SetUnits(s, text);
    // GetDate clears the record before it parses, so a refused text shows as 0/0/0 and not as
    // these nines.
    DateRecord d{9, 9, 9};
    s.GetDate(d);
    return d;
  }
};

TEST_F(VStringNumberTextTest, AppendersWriteThroughTheString) {
  VText s;
  s.AppendLong(-42, 0);
  s.AppendChar(' ', kCharSetMacRoman);
  s.AppendLong(255, 19);
  s.AppendChar(' ', kCharSetMacRoman);
  // The four bytes 0x54, 0x45, 0x58 and 0x54 are the character codes of "TEXT".
  s.AppendLong(0x54455854, 16);
  s.AppendChar(' ', kCharSetMacRoman);
  // The value needs 41 bits, a one and ten zeros in hexadecimal, so losing the upper half would
  // show.
  s.AppendLong8(SInt64(1) << 40, 17);
  s.AppendChar(' ', kCharSetMacRoman);
  // Read as signed, this value would come out as -1.
  s.AppendULong(4294967295u, 0);
  s.AppendChar(' ', kCharSetMacRoman);
  // The lowest value has no positive counterpart in 32 bits, so negating it in that width could
  // not give its digits.
  s.AppendLong(INT_MIN, 0);
  EXPECT_EQ(Units(s), u"-42 00FF TEXT 10000000000 4294967295 -2147483648");

  VMacStr<4> shortText;
  shortText.FromLong(123456);
  EXPECT_EQ(Raw(shortText), "1234");  // cut at the capacity
  s.SetNull(true);
  s.FromLong(5);
  EXPECT_EQ(Units(s), u"5");
  EXPECT_FALSE(s.IsNull());
  s.FromReal(2.5);
  EXPECT_EQ(Units(s), u"2.5");
  s.FromLong8(-9000000000LL);
  EXPECT_EQ(Units(s), u"-9000000000");
}

TEST_F(VStringNumberTextTest, NumberParsersUseTheSystemsSeparator) {
  // The parsers skip what they don't know: "12abc3" is 123, and the comma in "1,234" is ignored
  // while the point is the separator. The integer form drops the fraction before it applies the
  // exponent, so "1.5e1" is 10 but 15 as a real. A minus behind digits counts only for reals:
  // "5-3" is 53 or -53.
  const struct {
    const char16_t* text;
    SInt32 asLong;
    double asReal;
  } cases[] = {
      {u"1,234", 1234, 1234}, {u"3.99", 3, 3.99},    {u"1.5e1", 10, 15},
      {u"2e3", 2000, 2000},   {u"5-3", 53, -53},     {u"abc", 0, 0},
      {u"12abc3", 123, 123},  {u"-1.25", -1, -1.25}, {u"12-3", 123, -123},
  };
  for (const auto& c : cases) {
    VText s;
    SetUnits(s, c.text);
    EXPECT_EQ(s.GetLong(), c.asLong) << Show(c.text);
    EXPECT_EQ(s.GetReal(), c.asReal) << Show(c.text);
  }
  Framework().system->SetDecimalSeparator(u',');
  VText s;
  SetUnits(s, u"3,75");
  EXPECT_EQ(s.GetLong(), 3);
  EXPECT_EQ(s.GetReal(), 3.75);
  SetUnits(s, u"70000");
  // GetWord keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(s.GetWord(), 4464);
  SetUnits(s, u"-9000000000,5");
  EXPECT_EQ(s.GetLong8(), -9000000000LL);
}

TEST_F(VStringNumberTextTest, HoursFromClockText) {
  // "10 PM" is 22 * 3600 = 79200, and 12 AM counts as hour 0. Hours have no upper limit of 24, so
  // "100:00" passes. "10:" fails because the separator opens a minutes field that gets no digits,
  // and ":30" because a separator can't come first.
  const struct {
    const char16_t* text;
    SInt32 seconds;
  } cases[] = {
      {u"10:30", 37800},    {u"1:2:3", 3723},  {u"10:60", INT_MIN}, {u"10", INT_MIN},
      {u"10 PM", 79200},    {u"-1:00", -3600}, {u"10 pm", 79200},   {u"9AM", 32400},
      {u"12 AM", 0},        {u"12 PM", 43200}, {u"12:30 AM", 1800}, {u"1:2:3:4", INT_MIN},
      {u"1:x", INT_MIN},    {u"", INT_MIN},    {u":30", INT_MIN},   {u"100:00", 360000},
      {u"1:2:60", INT_MIN}, {u"10:", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(Hour(c.text), c.seconds) << Show(c.text);
  Framework().system->SetTimeSeparator(u'h');
  EXPECT_EQ(Hour(u"10h30"), 37800);
  Framework().system->SetMarkers("matin", "soir");
  EXPECT_EQ(Hour(u"8 soir"), 72000);
  // PM is no longer a marker, so its letters stop the parse.
  EXPECT_EQ(Hour(u"8 PM"), INT_MIN);
}

TEST_F(VStringNumberTextTest, DatesFromTextInTheSystemsOrder) {
  Framework().system->SetDateOrder(VSystem::kDayMonthYear);
  // Year 5 lies below the century pivot and becomes 2005, while 45 becomes 1945. Only ranges are
  // checked, not the calendar, so month 13 passes but day 0 and month -2 don't. In "25-12-2005"
  // the minus follows digits and is refused.
  const struct {
    const char16_t* text;
    DateRecord date;
  } cases[] = {
      {u"25/12/05", {25, 12, 2005}},
      {u"25/12/45", {25, 12, 1945}},
      {u"25/12", {0, 0, 0}},
      {u"31/13/2000", {31, 13, 2000}},
      {u"25/12/2005/1", {0, 0, 0}},
      {u"25-12-2005", {0, 0, 0}},
      {u"0/12/2005", {0, 0, 0}},
      {u"1/-2/2005", {0, 0, 0}},
      {u"25", {0, 0, 0}},
      {u"", {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Date(c.text), c.date) << Show(c.text);

  Framework().system->SetDateOrder(VSystem::kYearMonthDay);
  // The separator is tested before the minus sign, so '-' now splits the fields instead of being
  // refused.
  Framework().system->SetDateSeparator(u'-');
  EXPECT_EQ(Date(u"2005-12-25"), (DateRecord{25, 12, 2005}));
  Framework().system->SetDateOrder(VSystem::kMonthDayYear);
  Framework().system->SetDateSeparator(u'/');
  EXPECT_EQ(Date(u"12/25/05"), (DateRecord{25, 12, 2005}));
  // With pivot 10, year 5 still falls in 2005 but 15 goes to 1915.
  FakeHost::Instance().centuryPivot = 10;
  EXPECT_EQ(Date(u"12/25/05"), (DateRecord{25, 12, 2005}));
  EXPECT_EQ(Date(u"12/25/15"), (DateRecord{25, 12, 1915}));
  Framework().system->SetDateOrder(9);  // no such order: nothing is assigned
  EXPECT_EQ(Date(u"12/25/05"), (DateRecord{0, 0, 0}));
}

TEST_F(VStringNumberTextTest, BooleansFromText) {
  // The whole text must match without regard to case, so "truth" is false. "1" and "true" count
  // beside the system's own word.
  const struct {
    const char16_t* text;
    bool value;
  } cases[] = {{u"TRUE", true}, {u"True", true}, {u"1", true}, {u"true", true},
               {u"yes", false}, {u"0", false},   {u"", false}, {u"truth", false}};
  for (const auto& c : cases) {
    VText s;
    SetUnits(s, c.text);
    EXPECT_EQ(s.GetBoolean(), c.value) << Show(c.text);
  }
  // The false word comes first in the list, the true word second.
  resources.SetStringList(9003, {"Faux", "Vrai"});
  TermFramework();  // the words are read once per system object
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  VText s;
  SetUnits(s, u"vrai");
  EXPECT_TRUE(s.GetBoolean());
  s.FromBoolean(false);
  EXPECT_EQ(Units(s), u"Faux");
}

TEST_F(VStringNumberTextTest, DateAndTimeSetters) {
  VText s;
  s.SetNull(true);
  s.FromDate(DateRecord{25, 12, 2005});
  EXPECT_EQ(Units(s), u"12/25/05");  // format 0: two digits inside the year window
  EXPECT_FALSE(s.IsNull());
  s.SetDateText(DateRecord{25, 12, 2005}, 2);
  EXPECT_EQ(Units(s), u"Sunday, December 25, 2005");
  // 3661 seconds are one hour, one minute and one second.
  s.FromHour(3661);
  EXPECT_EQ(Units(s), u"01:01:01");
  // The formatted time is appended, as the formatted date is.
  SetUnits(s, u"at ");
  s.FromTimeFormatted(VHour(3661), 0);
  EXPECT_EQ(Units(s), u"at 01:01:01");
  VDate date(DateRecord{1, 2, 2003});
  VText fromValue;
  date.GetString(fromValue);
  EXPECT_EQ(Units(fromValue), u"02/01/03");
  // A null date hands its null state on and empties the old text.
  date.SetNull(true);
  date.GetString(fromValue);
  EXPECT_TRUE(fromValue.IsNull());
  EXPECT_EQ(fromValue.GetLength(), 0);
  VDate parsed;
  // The string accepts day 30 for any month; the date value then carries it over, since February
  // 2003 has 28 days, to 2 March.
  SetUnits(s, u"2/30/2003");
  parsed.FromString(s);
  DateRecord d;
  parsed.GetDate(d);
  EXPECT_EQ(d, (DateRecord{2, 3, 2003}));  // normalised
}

}  // namespace
