// The rules of form windows that need no screen: the idle wait, the timer,
// the silent errors and the splitter registry.
#include "forms/entry/FormWindowEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry/ASlidesArray.h"

namespace forms {
namespace {

TEST(FormWindowRulesTest, TheIdleWaitAndTheTimerFollowThePeriod) {
  struct Case {
    SInt32 period, last;
    UInt32 now;
    bool due;
    SInt32 wait;
  };
  const std::vector<Case> cases = {
      {0, 0, 1000, false, 5},     // no timer
      {-1, 1000, 1000, true, 0},  // every pass
      {10, 100, 110, false, 5},   // exactly the period: not yet
      {10, 100, 111, true, 5},   {3, 100, 104, true, 3},
      {10, 500, 100, true, 5},  // the clock went back past the period
      {10, 105, 100, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.period) + "/" + std::to_string(c.last) + "/" +
                 std::to_string(c.now));
    EXPECT_EQ(IsFormTimerDue(c.period, c.last, c.now), c.due);
    EXPECT_EQ(IdleWaitTicksForPeriod(c.period), c.wait);
  }
}

TEST(FormWindowRulesTest, OnlyAStopAndTheTwoCancelsStayUnshown) {
  for (SInt32 code : {10001, 2001, 2000}) EXPECT_TRUE(IsSilentPendingError(code)) << code;
  for (SInt32 code : {-9996, -1000, 1, 0}) EXPECT_FALSE(IsSilentPendingError(code)) << code;
}

TEST(SlidesArrayTest, ALaterMoveReplacesAnEarlierOneAndTheMovesRunFromTheLast) {
  char a = 0, b = 0, c = 0;
  Handle ha = reinterpret_cast<Handle>(&a), hb = reinterpret_cast<Handle>(&b),
         hc = reinterpret_cast<Handle>(&c);
  ASlidesArray slides;
  slides.Register(ha, 2 << 16);
  slides.Register(hb, 0xFFFF);  // no move in the high half: skipped
  slides.Register(hc, 5 << 16);
  slides.Register(ha, 7 << 16);
  slides.Register(nullptr, 1 << 16);
  EXPECT_EQ(slides.Count(), 3);
  SInt32 value = 0;
  ASSERT_TRUE(slides.Find(ha, &value));
  EXPECT_EQ(value, 7 << 16);
  std::string order;
  slides.ApplyAndClear([&](Handle record, SInt16 delta) {
    order += (record == ha ? "a" : record == hb ? "b" : "c") + std::to_string(delta) + ";";
    // A move that registers again does not come back in this walk.
    slides.Register(hb, 9 << 16);
  });
  EXPECT_EQ(order, "a7;c5;");
  EXPECT_EQ(slides.Count(), 1) << "only what the moves registered";
}

}  // namespace
}  // namespace forms
