// The drawing of the explorer's CPU monitor: the LED bar graph of one
// process, from the monitor's samples (MonitorSamples.h).
#pragma once

#include "debugger/ui/explorer/MonitorSamples.h"
#include "platform/MacTypes.h"

class VPainter;

namespace explorer {

// The LED of a process in a frame of width x height at the painter's
// origin: erased to colour 10, the look box of kind 18, a column of dark
// segment pairs from 20 pixels above the bottom up every 4 pixels, the lit
// ones (up to the value's share of the total CPU, at least 60 ticks) in
// colour 12, the peak's pair in colour 11, and the percentage centred
// under it (colour 11 for a low-priority process, 12 otherwise). Answers
// the number of segment pairs.
SInt32 DrawProcessLed(VPainter* painter, SInt32 width, SInt32 height, SInt32 value, SInt32 totalCpu,
                      LedPeak* peak, bool lowPriority);

}  // namespace explorer
