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

// The grid's phase after `elapsed` seconds: it moves one pixel a second
// and wraps at the 6-pixel grid step, so the grid scrolls with the trace.
// (Replacing a phase of 6 or more by its quotient by 6 would make the grid
// jump back and stand still; the remainder keeps it moving.)
SInt16 AdvanceGridPhase(SInt16 phase, SInt32 elapsed);

// The CPU trace of process `processNumber` (1-based) in a frame of width x
// height: erased to colour 10, the green grid at *gridPhase (advanced by
// `elapsed` seconds, then one more), the current value's marker, the trace
// of CPU ticks per second (half a pixel a tick, newest at the right, one
// pixel a second from traceWidth - 9 leftwards) and, along the bottom, the
// states in their label colours, as the process rows colour them (the state
// and the process number). The look box of kind 18 goes first.
void DrawProcessOscilloscope(VPainter* painter, SInt32 width, SInt32 height, SInt32 traceWidth,
                             const ProcessTrace& trace, SInt16 processNumber, SInt16* gridPhase,
                             SInt32 elapsed);

}  // namespace explorer
