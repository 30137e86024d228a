// The monitor's samples. Arithmetic on tick counts is done in 64 bits: a
// process's counter and the clock both wrap.
#include "debugger/ui/explorer/MonitorSamples.h"

#include <algorithm>

#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

namespace explorer {

// The position moves before the store. Until the ring is full it is one past the vectors' end and
// the sample is appended; after 1024 it returns to 1 and the oldest sample is overwritten. Both
// vectors keep the same length.
void ProcessTrace::Push(SInt16 state, SInt32 ticksPerSecond) {
  position = position >= kTraceRingSize ? SInt16(1) : SInt16(position + 1);
  if (size_t(position) > states.size()) {
    states.push_back(state);
    ticks.push_back(ticksPerSecond);
  } else {
    states[size_t(position) - 1] = state;
    ticks[size_t(position) - 1] = ticksPerSecond;
  }
}

// Either output may be null, and neither is written when the answer is false. With 1024 samples,
// position 3 and back 3, the index is first -1; C++ keeps the sign in %, so the count is added to
// reach 1023, the last entry.
bool ProcessTrace::SampleBefore(SInt32 back, SInt16* state, SInt32* ticksPerSecond) const {
  const SInt64 count = SInt64(states.size());
  if (position == 0 || back < 0 || back >= count) return false;
  // Ring positions are 1-based; the newest is at position.
  const SInt64 index = ((SInt64(position) - 1 - back) % count + count) % count;
  if (state) *state = states[size_t(index)];
  if (ticksPerSecond) *ticksPerSecond = ticks[size_t(index)];
  return true;
}

ProcessReading ReadProcessForMonitor(SInt16 index) {
  ProcessReading reading;
  // The shell's process numbers start at 1, the monitor's indexes at 0.
  const SInt16 n = SInt16(index + 1);
  reading.present = shell::IsProcessAlive(n);
  reading.state = shell::GetProcessState(n);
  reading.cpuTicks = shell::GetProcessCPUTicks(n, nullptr);
  return reading;
}

MonitorSampler::MonitorSampler(UInt32 now, ProcessReader reader)
    : reader_(std::move(reader)), lastSample_(now) {}

// The period is in seconds: speeds 1, 2 and 3 give 2, 1 and 0.
void MonitorSampler::SetSpeed(SInt32 speed) { period_ = 3 - std::clamp<SInt32>(speed, 1, 3); }

bool MonitorSampler::Sample(UInt32 now, SInt16 processCount) {
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ticks.
  const SInt64 elapsed = SInt64(UInt32(now - lastSample_));
  // The limit itself is not enough, so even with period 0 a second call in the same tick takes
  // nothing.
  if (elapsed <= SInt64(period_) * 60) return false;
  // With period 0 fewer than 60 ticks may have passed; the floor of 1 keeps the division below
  // from dividing by zero.
  elapsedSeconds_ = SInt32(std::max<SInt64>(elapsed / 60, 1));
  lastSample_ = now;
  totalCpu_ = 0;
  if (processCount > SInt16(traces_.size())) {
    traces_.resize(size_t(processCount));
    values_.resize(size_t(processCount), 0);
  }
  for (SInt16 i = 0; i < SInt16(traces_.size()); ++i) {
    ProcessTrace& trace = traces_[size_t(i)];
    const ProcessReading reading = reader_(i);
    if (!reading.present) continue;
    // A new trace has lastTicks 0, so its first sample counts the whole counter. Later, 180 after
    // 30 over 5 seconds gives 30 a second; a counter that went down counts as 0.
    const SInt64 used = SInt64(reading.cpuTicks) - trace.lastTicks;
    const SInt32 perSecond = SInt32(std::max<SInt64>(used, 0) / elapsedSeconds_);
    for (SInt32 k = 0; k < elapsedSeconds_; ++k) trace.Push(reading.state, perSecond);
    totalCpu_ += perSecond;
    values_[size_t(i)] = perSecond;
    trace.lastTicks = reading.cpuTicks;
  }
  return true;
}

// 30 of 120 on 10 segments gives 300 / 120 = 2. A full 60 of 60 gives 10, held to 9, the last
// index.
SInt32 LedLitSegment(SInt32 value, SInt32 totalCpu, SInt32 segments) {
  if (segments <= 0) return 0;
  const SInt64 scale = std::max(totalCpu, kMinimumCpuScale);
  const SInt64 lit = SInt64(std::max(value, 0)) * segments / scale;
  return SInt32(std::min<SInt64>(lit, segments - 1));
}

SInt32 LedPercent(SInt32 value, SInt32 totalCpu) {
  const SInt64 scale = std::max(totalCpu, kMinimumCpuScale);
  return SInt32(std::clamp<SInt64>(SInt64(value) * 100 / scale, 0, 100));
}

// Age counts the redraws since the peak was set, that one included. A peak set at redraw 1 has age
// 10 after redraw 10, so redraw 11 takes the lit segment even if lower. An equal segment does not
// restart the count.
SInt32 LedPeak::Step(SInt32 lit) {
  if (age > 9) {
    age = 0;
    peak = lit;
  } else if (peak < lit) {
    peak = lit;
    age = 0;
  }
  ++age;
  return peak;
}

}  // namespace explorer
