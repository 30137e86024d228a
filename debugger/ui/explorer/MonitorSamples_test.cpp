// The monitor's arithmetic on the virtual clock's ticks: the periods of the
// speeds, late samples, the ring of 1024 samples, the total CPU scale and
// the LED's lit segments and peak hold.
#include "debugger/ui/explorer/MonitorSamples.h"

#include <gtest/gtest.h>

#include <vector>

namespace explorer {
namespace {

// Processes as the test sets them: CPU counters and states by index.
struct FakeTable {
  std::vector<ProcessReading> processes;
  // The reader holds a pointer to this table, so the table must outlive the sampler, and a change
  // to the processes shows at the next Sample. An index past the end reads as no process.
  ProcessReader Reader() {
    return [this](SInt16 i) {
      return size_t(i) < processes.size() ? processes[size_t(i)] : ProcessReading{};
    };
  }
};

// Each case tries the last tick that is too early and then the next one. Speed 1 has a period of
// 120 ticks that must be exceeded, hence 121. Speeds 0 and 7 are held to 1 and 3. The refused call
// must not move the start of the period, or the second call would fail.
TEST(MonitorSamplesTest, EachSpeedSamplesOnceItsPeriodHasPassed) {
  struct Case {
    SInt32 speed;
    UInt32 firstDue;  // ticks after the start
  } cases[] = {{1, 121}, {2, 61}, {3, 1}, {0, 121}, {7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    FakeTable table;
    table.processes = {{true, 0, 0}};
    MonitorSampler sampler(1000, table.Reader());
    sampler.SetSpeed(c.speed);
    EXPECT_FALSE(sampler.Sample(1000 + c.firstDue - 1, 1));
    EXPECT_TRUE(sampler.Sample(1000 + c.firstDue, 1));
  }
}

TEST(MonitorSamplesTest, ALateSampleGivesEachElapsedSecondTheSameAverage) {
  FakeTable table;
  table.processes = {{true, 0, 30}, {true, 2, 0}, {false, 0, 99}};
  MonitorSampler sampler(0, table.Reader());
  sampler.SetSpeed(2);
  ASSERT_TRUE(sampler.Sample(61, 3));
  EXPECT_EQ(sampler.ElapsedSeconds(), 1);
  EXPECT_EQ(sampler.Traces()[0].ticks, (std::vector<SInt32>{30}));
  EXPECT_TRUE(sampler.Traces()[2].ticks.empty()) << "an ended process takes no sample";

  // Five seconds later (and a few ticks): 150 more ticks of process 1.
  table.processes[0] = {true, 1, 180};
  table.processes[1] = {true, 5, 0};
  // 307 ticks are 5 whole seconds, and (180 - 30) / 5 = 30, pushed five times behind the first
  // sample. The new state 1 fills those five seconds too.
  ASSERT_TRUE(sampler.Sample(61 + 300 + 7, 3));
  EXPECT_EQ(sampler.ElapsedSeconds(), 5);
  EXPECT_EQ(sampler.Traces()[0].ticks, (std::vector<SInt32>{30, 30, 30, 30, 30, 30}));
  EXPECT_EQ(sampler.Traces()[0].states, (std::vector<SInt16>{0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(sampler.Traces()[0].position, 6);
  EXPECT_EQ(sampler.Traces()[1].states.back(), 5);
  EXPECT_EQ(sampler.TotalCpu(), 30);
  EXPECT_EQ(sampler.Values(), (std::vector<SInt32>{30, 0, 0}));

  // A process that starts now gains its trace at the next sample.
  table.processes.push_back({true, 0, 12});
  // The new process starts from a counter of 0, so its 12 ticks count in full. The others used
  // nothing since the last sample, which leaves 12 as the total.
  ASSERT_TRUE(sampler.Sample(61 + 307 + 61, 4));
  ASSERT_EQ(sampler.Traces().size(), 4u);
  EXPECT_EQ(sampler.Traces()[3].ticks, (std::vector<SInt32>{12}));
  EXPECT_EQ(sampler.TotalCpu(), 12);
}

TEST(MonitorSamplesTest, TheRingWrapsAfter1024SamplesAndReadsBackNewestFirst) {
  ProcessTrace trace;
  // 1027 pushes, each storing its own number as ticks: the last three overwrite entries 0 to 2, so
  // entry 3, holding 4, is the oldest one left.
  for (SInt32 i = 1; i <= kTraceRingSize + 3; ++i) trace.Push(SInt16(i % 7), i);
  EXPECT_EQ(trace.states.size(), size_t(kTraceRingSize));
  EXPECT_EQ(trace.position, 3);
  EXPECT_EQ(trace.ticks[0], kTraceRingSize + 1);
  EXPECT_EQ(trace.ticks[3], 4) << "not yet overwritten";
  SInt32 ticks = 0;
  ASSERT_TRUE(trace.SampleBefore(0, nullptr, &ticks));
  EXPECT_EQ(ticks, kTraceRingSize + 3);
  // Three back from position 3 steps over the start of the ring to its last entry, which holds
  // 1024.
  ASSERT_TRUE(trace.SampleBefore(3, nullptr, &ticks));
  EXPECT_EQ(ticks, kTraceRingSize);
  ASSERT_TRUE(trace.SampleBefore(kTraceRingSize - 1, nullptr, &ticks));
  EXPECT_EQ(ticks, 4);
  EXPECT_FALSE(trace.SampleBefore(kTraceRingSize, nullptr, &ticks));
  EXPECT_FALSE(ProcessTrace{}.SampleBefore(0, nullptr, &ticks));
}

TEST(MonitorSamplesTest, TheLedIsScaledToTheTotalButNeverBelowSixtyTicks) {
  struct Case {
    SInt32 value, total, segments;
    SInt32 lit, percent;
  } cases[] = {
      {0, 0, 10, 0, 0},  {30, 30, 10, 5, 50}, {60, 60, 10, 9, 100},   {30, 120, 10, 2, 25},
      {6, 0, 10, 1, 10}, {-5, 0, 10, 0, 0},   {200, 100, 10, 9, 100}, {1, 1, 0, 0, 1},
  };
  // With a total of 0 the scale is 60, so a value of 6 lights 6 * 10 / 60 = 1 and reads 10
  // percent. A value of 200 against 100 is held to segment 9 and 100 percent, and no segments at
  // all give 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " of " << c.total);
    EXPECT_EQ(LedLitSegment(c.value, c.total, c.segments), c.lit);
    EXPECT_EQ(LedPercent(c.value, c.total), c.percent);
  }
}

TEST(MonitorSamplesTest, ThePeakHoldsTenRedrawsThenFallsToTheLitSegment) {
  LedPeak peak;
  EXPECT_EQ(peak.Step(6), 6);
  // The first redraw leaves the age at 1 and these nine bring it to 10, the first age at which the
  // next redraw lets the peak fall.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(peak.Step(2), 6) << i;
  EXPECT_EQ(peak.Step(2), 2) << "the eleventh redraw";
  // The peak fell to 2 only one redraw ago; a higher segment does not wait for the hold to run
  // out.
  EXPECT_EQ(peak.Step(4), 4) << "a higher segment at once";
}

}  // namespace
}  // namespace explorer
