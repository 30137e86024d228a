/*
 * Runs the token expansion against a real record store with a clock that stands still, so that
 * dates, times and sequence numbers come out as fixed texts. One table of cases shares a single
 * new record; saving it and starting another shows when the number moves on.
 */
#include "engine/data/records/DefaultValues.h"

#include <gtest/gtest.h>

#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/structure/FieldDescriptor.h"
#include "platform/Clock.h"
#include "platform/DateTimeUtils.h"

namespace {

class DefaultValuesTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    platform::sim::ResetIntlResources();
    platform::SetClock(&clock_);
    // 5 March 2007, 14:07:09 local time.
    clock_.SetLocalOffsetSeconds(0);
    // 50829 seconds past midnight UTC; with the offset at 0 that is also the local time the cases
    // expect.
    clock_.SetUnixSeconds(1173103629);
    table_ = AddTable(recordtest::SixFieldTable(0));
  }
  void TearDown() override {
    // The clock is a member of the fixture, so the platform must let go of it before it is
    // destroyed.
    platform::SetClock(nullptr);
    RecordStoreTest::TearDown();
  }
  platform::ManualClock clock_;
  SInt16 table_ = 0;
};

TEST_F(DefaultValuesTest, TokensBecomeTheirValues) {
  ASSERT_EQ(SetNextSequenceNumber(table_, 41), noErr);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  struct Case {
    const char* text;
    const char* expanded;
    SInt16 type;
  } cases[] = {
      {"#D", "3/5/07", kFieldDate},
      {"#d", "3/5/07", kFieldDate},
      {"at #H", "at 14:07:09", kFieldTime},
      {"No. #N", "No. 41", kFieldText},
      {"#n again", "41 again", kFieldText},    // one number per record
      {"#N and #D", "41 and #D", kFieldText},  // the first token only
      {"plain", "plain", kFieldText},
      {"ends with #", "ends with #", kFieldText},
      {"#Q", "#Q", kFieldText},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ExpandDefaultValueTokens(&text, table_), c.type) << c.text;
    EXPECT_EQ(text, c.expanded) << c.text;
  }
  // Once the record is saved, the next new one takes the next number.
  ASSERT_EQ(SaveNewRecord(table_), noErr);
  // Saving alone takes no number; the expansion on this second new record does, giving 42 after
  // 41.
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  std::string text = "#N";
  ExpandDefaultValueTokens(&text, table_);
  EXPECT_EQ(text, "42");
}

}  // namespace
