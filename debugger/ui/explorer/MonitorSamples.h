// The arithmetic of the explorer's CPU monitor, apart from its drawing.
//
// Time is the virtual clock's ticks and each process's CPU ticks, so the
// samples are the same on every run. A sample is taken per elapsed second,
// not per call: a sampler called late (5 seconds after the last sample)
// pushes the same averaged value once for each elapsed second, so a trace
// keeps one sample a second at any speed. Each process keeps its last 1024
// seconds in a ring.
#pragma once

#include <functional>
#include <vector>

#include "platform/MacTypes.h"

namespace explorer {

inline constexpr SInt16 kTraceRingSize = 1024;
// The total CPU a LED and the percentages are scaled to is never below one
// second of ticks per second.
inline constexpr SInt32 kMinimumCpuScale = 60;

// One process's history: a state and CPU ticks per second for each sampled
// second. position is the ring position of the newest sample, 1 to 1024 (0
// before the first).
struct ProcessTrace {
  std::vector<SInt16> states;
  std::vector<SInt32> ticks;
  SInt32 lastTicks = 0;  // the process's CPU counter at the last sample
  SInt16 position = 0;

  // Advances the ring (1024 wraps to 1) and stores the sample there.
  void Push(SInt16 state, SInt32 ticksPerSecond);
  // The sample `back` seconds before the newest (0: the newest); false when
  // the trace holds no such sample.
  bool SampleBefore(SInt32 back, SInt16* state, SInt32* ticksPerSecond) const;
};

// What the sampler reads of process index i (0-based).
struct ProcessReading {
  bool present = false;  // the entry still carries a process
  SInt16 state = 0;
  SInt32 cpuTicks = 0;  // the process's accumulated CPU ticks
};
using ProcessReader = std::function<ProcessReading(SInt16 index)>;
// The process table as it stands.
ProcessReading ReadProcessForMonitor(SInt16 index);

class MonitorSampler {
 public:
  // The first sample comes once the period has passed after `now`.
  explicit MonitorSampler(UInt32 now, ProcessReader reader = &ReadProcessForMonitor);

  // Speed 1 samples once more than 120 ticks have passed, 2 once more than
  // 60, 3 at every call; other speeds are held to 1..3.
  void SetSpeed(SInt32 speed);
  SInt32 GetPeriod() const { return period_; }
  // Takes the samples due at `now` for `processCount` processes (new ones
  // get traces); false, nothing changed, when the period has not passed.
  bool Sample(UInt32 now, SInt16 processCount);

  const std::vector<ProcessTrace>& Traces() const { return traces_; }
  // The last per-second value of each process (its LED) and their sum.
  const std::vector<SInt32>& Values() const { return values_; }
  SInt32 TotalCpu() const { return totalCpu_; }
  // Whole seconds between the last two samples, at least 1.
  SInt32 ElapsedSeconds() const { return elapsedSeconds_; }

 private:
  ProcessReader reader_;
  UInt32 lastSample_;
  SInt32 period_ = 2;
  SInt32 totalCpu_ = 0;
  SInt32 elapsedSeconds_ = 1;
  std::vector<ProcessTrace> traces_;
  std::vector<SInt32> values_;
};

// The LED of a process: of n segment pairs, the index of the highest lit
// one (0 to n - 1), and the percentage shown under it (0 to 100); both
// scaled to the total CPU, at least kMinimumCpuScale.
SInt32 LedLitSegment(SInt32 value, SInt32 totalCpu, SInt32 segments);
SInt32 LedPercent(SInt32 value, SInt32 totalCpu);

// The peak hold of a LED: the peak follows a higher lit segment at once and
// falls back to the lit one after ten redraws.
struct LedPeak {
  SInt32 peak = 0;
  SInt32 age = 0;
  // One redraw with `lit` segments; answers the segment the peak shows.
  SInt32 Step(SInt32 lit);
};

}  // namespace explorer
