/*
 * Checks the calendar conversions, the date texts and the loading of international resources. The
 * first two tests need no resource file; the fixture's tests write 'itl0' and 'itl1' images to a
 * file in a temporary folder, load them and read the outcome back through the records and the
 * formatted texts. The records are shared by the whole process, so the tests that change them put
 * the C-locale values back; otherwise a later test's expected texts would depend on the running
 * order.
 */
#include "platform/DateTimeUtils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

std::string S(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The record starts zeroed, so the result is midnight at the start of the day. The month goes in
// unchecked, which lets a test pass month 15.
LongDateTime Secs(SInt16 y, SInt16 m, SInt16 d) {
  LongDateRec r{};
  r.year = y;
  r.month = m;
  r.day = d;
  LongDateTime s = 0;
  LongDateToSeconds(&r, &s);
  return s;
}

TEST(DateTimeUtilsTest, LongDatesRoundTripAcrossTheWholeRange) {
  // A dayOfWeek of 0 skips the weekday check. The 1900 weekday would come out wrong if 1900 were
  // counted as a leap year.
  struct Case {
    SInt16 y, m, d, dayOfWeek;
  } cases[] = {
      {1904, 1, 1, 6}, {2007, 3, 5, 2}, {1900, 2, 28, 4}, {1600, 2, 29, 3}, {22000, 12, 31, 0}};
  for (const Case& c : cases) {
    LongDateTime s = Secs(c.y, c.m, c.d);
    LongDateRec r;
    LongSecondsToDate(&s, &r);
    EXPECT_EQ(r.year, c.y);
    EXPECT_EQ(r.month, c.m);
    EXPECT_EQ(r.day, c.d);
    if (c.dayOfWeek) {
      EXPECT_EQ(r.dayOfWeek, c.dayOfWeek) << c.y;
    }
  }
  EXPECT_EQ(Secs(1904, 1, 1), 0);
  EXPECT_EQ(Secs(2006, 15, 5), Secs(2007, 3, 5)) << "month 15 carries into the next year";
  // One second before the epoch is 31 December 1903, 23:59:59, so the split into days must round
  // down, not toward zero.
  LongDateTime before = -1;
  LongDateRec r;
  LongSecondsToDate(&before, &r);
  EXPECT_EQ(r.year, 1903);
  EXPECT_EQ(r.second, 59);
}

TEST(DateTimeUtilsTest, DateStringsFollowTheIntlRecords) {
  platform::sim::ResetIntlResources();
  Str255 s;
  LongDateTime t = Secs(2007, 3, 5);
  LongDateString(&t, shortDate, s, nullptr);
  EXPECT_EQ(S(s), "3/5/07");
  LongDateString(&t, abbrevDate, s, nullptr);
  EXPECT_EQ(S(s), "Mon, Mar 5, 2007");
  LongDateString(&t, longDate, s, nullptr);
  EXPECT_EQ(S(s), "Monday, March 5, 2007");
  // This date is 3,255,897,600 seconds after 1904, which fits an unsigned 32-bit count but not a
  // signed one.
  DateString(UInt32(t), longDate, s, nullptr);
  EXPECT_EQ(S(s), "Monday, March 5, 2007");

  // The handle leads to the live record, so the changes reach the next LongDateString call without
  // being stored back.
  Intl0Hndl i0 = reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
  (*i0)->dateOrder = dmy;
  (*i0)->dateSep = '.';
  (*i0)->shrtDateFmt = century | dayLdingZ | mntLdingZ;
  LongDateString(&t, shortDate, s, nullptr);
  EXPECT_EQ(S(s), "05.03.2007");
  platform::sim::ResetIntlResources();
  EXPECT_EQ(GetIntlResource(7), nullptr);
}

// A resource file of its own made current, holding the given 'itl0' and
// 'itl1' images (none when empty).
class IntlResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7intl-");
    ASSERT_FALSE(dir_.empty());
    platform::sim::ResetIntlResources();
  }
  void TearDown() override {
    platform::CloseAllResFiles();
    platform::sim::ResetIntlResources();
    // The file goes before its folder, as rmdir removes only an empty one.
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  void Open(const std::string& itl0, const std::string& itl1) {
    path_ = dir_ + "/intl.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    ASSERT_GT(platform::OpenResFileAtPath(path_, fsRdWrPerm), 0);
    for (const auto& [type, bytes] : {std::pair{'itl0', itl0}, std::pair{'itl1', itl1}}) {
      if (bytes.empty()) continue;
      Handle h = nullptr;
      ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
      AddResource(h, ResType(type), 0, nullptr);
      ASSERT_EQ(ResError(), noErr);
    }
  }
  std::string dir_, path_;
};

// Formats of a day-month-year locale with a decimal comma, in the stored
// layout.
std::string CommaFormats() {
  std::string b(32, '\0');
  b[0] = ',';
  b[1] = '.';
  b[7] = char(dmy);
  b[8] = char(century | dayLdingZ | mntLdingZ);
  b[9] = '.';
  b[10] = 0;
  b[20] = 'h';
  return b;
}

std::string FrenchNames() {
  const char* names[] = {"dimanche",  "lundi",   "mardi",    "mercredi", "jeudi",
                         "vendredi",  "samedi",  "janvier",  "fevrier",  "mars",
                         "avril",     "mai",     "juin",     "juillet",  "aout",
                         "septembre", "octobre", "novembre", "decembre"};
  std::string b(332, '\0');
  // Each name is a length byte and text in a 16-byte slot: index 7, "janvier", lands at offset
  // 112, where the months begin.
  for (size_t i = 0; i < std::size(names); ++i) {
    b[16 * i] = char(std::strlen(names[i]));
    std::memcpy(&b[16 * i + 1], names[i], std::strlen(names[i]));
  }
  // Four characters are kept of a name, so "lundi" shortens to "lund" while "mars" stays whole.
  b[307] = 4;
  return b;
}

TEST_F(IntlResourcesTest, TheResourceChainsFormatsAndNamesReplaceTheBuiltInOnes) {
  Open(CommaFormats(), FrenchNames());
  EXPECT_EQ(LoadIntlResources(), noErr);
  const Intl0Rec& i0 = **reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
  EXPECT_EQ(i0.decimalPt, ',');
  EXPECT_EQ(i0.thousSep, '.');
  EXPECT_EQ(i0.timeSep, 'h');
  EXPECT_EQ(i0.timeCycle, 0);
  Str255 s;
  LongDateTime t = Secs(2007, 3, 5);
  LongDateString(&t, shortDate, s, nullptr);
  EXPECT_EQ(S(s), "05.03.2007");
  LongDateString(&t, abbrevDate, s, nullptr);
  EXPECT_EQ(S(s), "lund, mars 5, 2007");
}

TEST_F(IntlResourcesTest, AMissingOrShortResourceLeavesItsRecordAsItWas) {
  // The 'itl0' image is cut to 20 of its 32 bytes and no 'itl1' is added. The short date below
  // shows that even the bytes present were not taken.
  Open(CommaFormats().substr(0, 20), "");
  EXPECT_EQ(LoadIntlResources(), resNotFound);
  Str255 s;
  LongDateTime t = Secs(2007, 3, 5);
  LongDateString(&t, shortDate, s, nullptr);
  EXPECT_EQ(S(s), "3/5/07");
  LongDateString(&t, longDate, s, nullptr);
  EXPECT_EQ(S(s), "Monday, March 5, 2007");
  EXPECT_EQ((*reinterpret_cast<Intl0Hndl>(GetIntlResource(0)))->timeSep, ':');
}

}  // namespace
