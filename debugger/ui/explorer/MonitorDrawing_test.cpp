// The LED of the monitor drawn with the test font into a world: its lit
// segments and peak against a golden, and how many segments a height has.
#include "debugger/ui/explorer/MonitorDrawing.h"

#include <gtest/gtest.h>

#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/draw/GoldenImages.h"

namespace explorer {
namespace {

constexpr const char* kGoldens = "debugger/ui/explorer/testdata/golden";

class MonitorDrawingTest : public views::test::ViewsTest {};

TEST_F(MonitorDrawingTest, TheLedLightsTheValuesShareAndHoldsItsPeak) {
  // A 45 x 50 detail cell: segment pairs at 30, 26, ... 6 (seven).
  GWorldPtr world = MakeWorld(45, 50);
  ASSERT_NE(world, nullptr);
  LedPeak peak;
  {
    VPainter painter(world, true);
    // 45 of 60 ticks a second (segments 0 to 5 lit) after a full 60
    // (all seven): the peak stays on the top one.
    EXPECT_EQ(DrawProcessLed(&painter, 45, 50, 60, 60, &peak, false), 7);
    EXPECT_EQ(peak.peak, 6);
    EXPECT_EQ(DrawProcessLed(&painter, 45, 50, 45, 60, &peak, false), 7);
    EXPECT_EQ(peak.peak, 6) << "held";
  }
  platform::draw::test::ExpectPortMatchesGolden(world, "led-75-percent-peak", kGoldens);

  GWorldPtr low = MakeWorld(45, 50);
  {
    VPainter painter(low, true);
    LedPeak fresh;
    // 6 ticks of a total below the scale's floor: 10 %, the bottom
    // segment only (it is always lit).
    DrawProcessLed(&painter, 45, 50, 6, 10, &fresh, true);
    EXPECT_EQ(fresh.peak, 0);
  }
  platform::draw::test::ExpectPortMatchesGolden(low, "led-10-percent-low-priority", kGoldens);

  GWorldPtr flat = MakeWorld(45, 22);
  VPainter painter(flat, true);
  EXPECT_EQ(DrawProcessLed(&painter, 45, 22, 30, 60, nullptr, false), 0) << "no room for one";
}

}  // namespace
}  // namespace explorer

namespace explorer {
namespace {

TEST(GridPhaseTest, TheGridMovesOnePixelASecondAndWrapsAtItsStep) {
  struct Case {
    SInt16 phase;
    SInt32 elapsed;
    SInt16 after;
  } cases[] = {{0, 1, 1}, {4, 1, 5}, {5, 1, 0}, {3, 5, 2}, {0, 12, 0}, {2, 0, 2}, {2, -4, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(AdvanceGridPhase(c.phase, c.elapsed), c.after) << c.phase << " + " << c.elapsed;
}

TEST_F(MonitorDrawingTest, TheTraceShowsEachSecondsTicksAndStatesNewestAtTheRight) {
  // Ten seconds: 0 ticks executing, then 40 ticks delayed, then 20 paused.
  ProcessTrace trace;
  for (int i = 0; i < 4; ++i) trace.Push(0, 0);
  for (int i = 0; i < 3; ++i) trace.Push(1, 40);
  for (int i = 0; i < 3; ++i) trace.Push(5, 20);
  GWorldPtr world = MakeWorld(60, 50);
  ASSERT_NE(world, nullptr);
  SInt16 phase = 0;
  {
    VPainter painter(world, true);
    DrawProcessOscilloscope(&painter, 60, 50, 60, trace, 0, &phase, 2);
  }
  EXPECT_EQ(phase, 3) << "two seconds, then one more";
  platform::draw::test::ExpectPortMatchesGolden(world, "trace-three-states", kGoldens);
}

}  // namespace
}  // namespace explorer
