/*
 * Checks the code-to-slot mapping against a fixed table, then both walks against an order built
 * without the functions under test. The walks run for all 121 pairs of level counts, so the cases
 * where one group of levels is absent or full are covered too.
 */
#include "language/commands/FormMarkers.h"

#include <gtest/gtest.h>

#include <vector>

namespace language::commands {
namespace {

// The rows sit on the edges of each range: with 10 breaks, 309 gives 10 + 302 - 309 = 3 and 310
// names nothing; with 10 headers, 210 gives the last slot, 22.
TEST(FormMarkersTest, CodesNameTheSlotsOfTheFormsOwnLevels) {
  struct Case {
    SInt32 code;
    SInt16 breaks, headers;
    SInt16 index;
  } cases[] = {
      {0, 0, 0, 2},    {100, 0, 0, 0},   {200, 0, 0, 1},    {201, 0, 3, 13},  {203, 0, 3, 15},
      {204, 0, 3, -1}, {201, 0, 0, -1},  {300, 3, 0, 5},    {301, 3, 0, 4},   {302, 3, 0, 3},
      {303, 3, 0, -1}, {300, 0, 0, -1},  {310, 10, 10, -1}, {309, 10, 10, 3}, {210, 10, 10, 22},
      {1, 2, 2, -1},   {-100, 2, 2, -1}, {199, 2, 2, -1},   {299, 2, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(FormMarkerIndexFromCode(c.code, c.breaks, c.headers), c.index);
  }
}

// The markers from the top of a form of b break and h header levels.
std::vector<SInt16> FormOrder(SInt16 b, SInt16 h) {
  std::vector<SInt16> order{1};
  for (SInt16 i = 13; i <= h + 12; ++i) order.push_back(i);
  order.push_back(2);
  for (SInt16 i = 3; i <= b + 2; ++i) order.push_back(i);
  order.push_back(0);
  return order;
}

TEST(FormMarkersTest, NextAndPreviousWalkEveryFormInOrder) {
  for (SInt16 b = 0; b <= kMaxFormMarkerLevels; ++b) {
    for (SInt16 h = 0; h <= kMaxFormMarkerLevels; ++h) {
      SCOPED_TRACE(testing::Message() << "b " << b << " h " << h);
      const std::vector<SInt16> expected = FormOrder(b, h);
      std::vector<SInt16> down;
      // The size limit ends the loop if the links ever form a cycle; the longest form has 23
      // markers.
      for (SInt16 i = 1; i != -1 && down.size() <= 30; i = NextFormMarker(i, b, h))
        down.push_back(i);
      EXPECT_EQ(down, expected);
      std::vector<SInt16> up;
      // Inserting at the front turns the upward walk into top-to-bottom order, so one expected
      // list serves both directions.
      for (SInt16 i = 0; i != -1 && up.size() <= 30; i = PreviousFormMarker(i, b, h))
        up.insert(up.begin(), i);
      EXPECT_EQ(up, expected);
      // The slots the form does not have lead nowhere.
      for (SInt16 i = -1; i <= kFormMarkerCount; ++i) {
        // The range includes -1 and 23, one step outside the slots at either end.
        bool present = false;
        for (SInt16 m : expected) present = present || m == i;
        if (present) continue;
        EXPECT_EQ(NextFormMarker(i, b, h), -1) << i;
        EXPECT_EQ(PreviousFormMarker(i, b, h), -1) << i;
      }
    }
  }
}

}  // namespace
}  // namespace language::commands
