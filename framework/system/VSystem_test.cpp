#include "framework/system/VSystem.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/DateTimeText.h"
#include "platform/Clock.h"

namespace {

class VSystemTest : public FrameworkTest {
 protected:
  FakeResourceStore resources;
};

std::string Text(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST_F(VSystemTest, TodayComesFromTheClock) {
  platform::ManualClock clock;  // 1 January 2000, a Saturday, 00:00:00
  clock.AdvanceMicroseconds(UInt64(3723) * 1000000);
  platform::SetClock(&clock);
  SystemDateTime now{};
  FrameworkSystem->GetToday(&now);
  platform::SetClock(nullptr);
  EXPECT_EQ(now.year, 2000);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.dayOfWeek, 6);
  EXPECT_EQ(now.hour, 1);
  EXPECT_EQ(now.minute, 2);
  EXPECT_EQ(now.second, 3);
  EXPECT_EQ(now.reserved, 0);
}

TEST_F(VSystemTest, BooleanWordsComeFromTheStringList) {
  Str255 word;
  FrameworkSystem->GetBooleanText(word, true);
  EXPECT_EQ(Text(word), "True");
  FrameworkSystem->GetBooleanText(word, false);
  EXPECT_EQ(Text(word), "False");
  resources.SetStringList(9003, {"Faux", "Vrai"});
  FrameworkSystem->GetBooleanText(word, true);
  EXPECT_EQ(Text(word), "True");  // read once
  VSystem fresh;
  fresh.GetBooleanText(word, true);
  EXPECT_EQ(Text(word), "Vrai");
}

TEST_F(VSystemTest, SettingsAreTheInternationalRecords) {
  EXPECT_EQ(FrameworkSystem->GetDecimalSeparator(), u'.');
  EXPECT_EQ(FrameworkSystem->GetDateSeparator(), u'/');
  EXPECT_EQ(FrameworkSystem->GetTimeSeparator(), u':');
  EXPECT_EQ(FrameworkSystem->GetDateOrder(), VSystem::kMonthDayYear);
  EXPECT_EQ(Text(FrameworkSystem->GetAMMarker()), "AM");
  EXPECT_EQ(Text(FrameworkSystem->GetPMMarker()), "PM");
  // A change is seen by the date texts of the system.
  FrameworkSystem->SetDateOrder(VSystem::kYearMonthDay);
  FrameworkSystem->SetDateSeparator(u'-');
  Str255 text;
  DateToText(DateRecord{5, 3, 2004}, text, 0);
  EXPECT_EQ(Text(text), "04-03-05");
  FrameworkSystem->SetMarkers("morning", "evening-long");
  EXPECT_EQ(Text(FrameworkSystem->GetAMMarker()), "morning");
  EXPECT_EQ(Text(FrameworkSystem->GetPMMarker()), "evening-");
}

}  // namespace
