/*
 * Checks the click counter twice: called directly with made-up times and places, and through the
 * mouse-down messages sent to an open area. The direct cases run on globals the fixture owns,
 * reset before each case. Since a click is judged against the one before it, the order within a
 * case is part of what is tested.
 */
#include "chart/area/ChartWindowMode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chart/area/ChartAreaTestSupport.h"
#include "chart/base/ChartGlobals.h"
#include "platform/Events.h"

namespace chart_window_mode_test {
namespace {

class ChartClickCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals_ = std::make_unique<ChartGlobals>();
    gChartGlobals = globals_.get();
  }
  // The pointer is cleared here while globals_ still exists; the object goes with the fixture
  // afterwards.
  void TearDown() override { gChartGlobals = nullptr; }
  std::unique_ptr<ChartGlobals> globals_;
};

// Series of clicks: what each one counts as.
TEST_F(ChartClickCountTest, ClicksCountAsDoubleThenTripleThenPlain) {
  const UInt32 dbl = GetDblTime();
  // The wrap case needs this: from 0xFFFFFFFF to 1 is 2 ticks, which must still be within the
  // double-click time.
  ASSERT_GT(dbl, 1u);
  struct Click {
    UInt32 when;
    Point where;
    bool isDouble;
    bool isTriple;
  };
  struct Case {
    const char* what;
    std::vector<Click> clicks;
  };
  const UInt32 t = 100000;
  const Point p{200, 300};
  // Time and distance run from the previous click, not from the first of the series. That is why 2
  // * dbl + 1 is one tick too late after a click at dbl, and why (205, 305) is 5 pixels off from
  // (205, 300).
  const Case cases[] = {
      {"five quick clicks at one point",
       {{t, p, false, false},
        {t + 1, p, true, false},
        {t + 2, p, false, true},
        {t + 3, p, false, false},
        {t + 4, p, true, false}}},
      {"4 pixels away in both directions still counts",
       {{t, p, false, false}, {t + 1, Point{204, 296}, true, false}}},
      {"5 pixels away is never a double click",
       {{t, p, false, false},
        {t + 1, Point{205, 300}, false, false},
        {t + 2, Point{205, 305}, false, false}}},
      {"at the double-click time still quick, one tick later not",
       {{t, p, false, false}, {t + dbl, p, true, false}, {t + 2 * dbl + 1, p, false, false}}},
      {"a slow third click breaks the series",
       {{t, p, false, false}, {t + 1, p, true, false}, {t + 2 + dbl, p, false, false}}},
      {"across the tick counter's wrap", {{0xFFFFFFFFu, p, false, false}, {1, p, true, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *globals_ = ChartGlobals{};
    // A first click far from the last one recorded.
    ChartCountClicks(1, Point{-1000, -1000});
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "click " << i + 1);
      ChartCountClicks(c.clicks[i].when, c.clicks[i].where);
      // Checked after each click, because the next one overwrites both flags.
      EXPECT_EQ(globals_->doubleClick != 0, c.clicks[i].isDouble);
      EXPECT_EQ(globals_->tripleClick != 0, c.clicks[i].isTriple);
    }
  }
}

// The area's own mouse-downs are counted: a quick second click on the
// area is a double click, one elsewhere on the form is not.
using ChartAreaClickTest = chart::area_test::ChartAreaTest;
TEST_F(ChartAreaClickTest, AnAreasClicksAreCounted) {
  const Rect rect{0, 0, 160, 320};
  SInt32 reference = Open(rect);
  ASSERT_NE(Area(reference), nullptr);
  const UInt32 t = 5000;
  (void)Send(kChartAreaMouseDown, &reference, rect, "Chart1", 0, t, 0, Point{80, 200});
  EXPECT_EQ(Globals()->doubleClick, 0);
  (void)Send(kChartAreaMouseDown, &reference, rect, "Chart1", 0, t + 2, 0, Point{81, 201});
  EXPECT_EQ(Globals()->doubleClick, 1);
  (void)Send(kChartAreaMouseDown, &reference, rect, "Chart1", 0, t + 4, 0, Point{81, 201});
  EXPECT_EQ(Globals()->doubleClick, 0);
  EXPECT_EQ(Globals()->tripleClick, 1);
  (void)Send(kChartAreaMouseDown, &reference, rect, "Chart1", 0, t + 6, 0, Point{81, 201});
  (void)Send(kChartAreaMouseDown, &reference, rect, "Chart1", 0, t + 8, 0, Point{81, 210});
  // The click at t + 6 was the fourth and plain, so by time alone this fifth one would be a
  // double; the distance from 201 to 210 is what prevents it.
  EXPECT_EQ(Globals()->doubleClick, 0) << "9 pixels away";
  EXPECT_EQ(Globals()->tripleClick, 0);
}

}  // namespace
}  // namespace chart_window_mode_test
