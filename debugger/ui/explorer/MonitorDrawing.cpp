// The LED's drawing sequence.
#include "debugger/ui/explorer/MonitorDrawing.h"

#include <algorithm>
#include <string>

#include "debugger/ui/explorer/ProcessCommands.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VPainter.h"

namespace explorer {
namespace {

// Paints a process's CPU load as a column of LED segments with a percentage, and its history as an
// oscilloscope trace over a moving grid. Each drawing erases its area and draws the box first,
// then layers the rest on top, so the order of the calls decides what stays visible. What must
// last between drawings, the peak and the grid phase, belongs to the caller and is updated through
// pointers that may be null.
constexpr SInt32 kLedBackground = 10;
constexpr SInt32 kLedLit = 12;
constexpr SInt32 kLedPeak = 11;
constexpr SInt32 kLedBox = 18;
constexpr SInt32 kGridStep = 6;

// One pair of segments on either side of the middle b at height y.
void DrawPair(VPainter* p, SInt32 b, SInt32 y) {
  p->DrawLine(b - 12, y, b - 2, y);
  p->DrawLine(b + 12, y, b + 2, y);
}

}  // namespace

SInt32 DrawProcessLed(VPainter* p, SInt32 w, SInt32 h, SInt32 value, SInt32 totalCpu, LedPeak* peak,
                      bool lowPriority) {
  p->SetBackColor(kLedBackground);
  p->EraseRectCoords(0, 0, w, h);
  // Our look of box kind 18 paints its inside: drawn first, the segments
  // and the percentage stay on it.
  p->DrawBox(kLedBox, 0, 0, 0, w, h, nullptr, nullptr);
  p->SetLineWidth(3);
  p->SetLinePattern(3);
  p->SetLineColorRGB(0, 100, 0);
  const SInt32 b = w / 2;
  SInt32 n = 0;
  // Counts the segments while drawing them unlit from the bottom up. With h = 50 they lie at y =
  // 30, 26, 22, 18, 14, 10 and 6, so n is 7.
  for (SInt32 y = h - 20; y > 2; y -= 4, ++n) DrawPair(p, b, y);
  const SInt32 lit = LedLitSegment(value, totalCpu, n);
  // An area 22 pixels high or less has no segments: the peak does not step, but the percentage is
  // still drawn.
  if (n > 0) {
    p->SetLineColor(kLedLit);
    p->SetLinePattern(6);
    for (SInt32 i = 0; i <= lit; ++i) DrawPair(p, b, h - 20 - 4 * i);
    p->SetLineColor(kLedPeak);
    // The peak steps once per drawing, and its segment comes last so that it covers a lit one at
    // the same height.
    const SInt32 top = peak ? peak->Step(lit) : lit;
    DrawPair(p, b, h - 20 - 4 * top);
  }
  p->SetTextColor(lowPriority ? kLedPeak : kLedLit);
  VStr<16> percent;
  percent.FromCString((std::to_string(LedPercent(value, totalCpu)) + " %").c_str(),
                      kCharSetMacRoman);
  const float textWidth = p->GetStringWidth(percent);
  p->SetTextPosition(double(b) - double(textWidth) / 2, double(h - 5));
  p->DrawString(percent);
  return n;
}

SInt16 AdvanceGridPhase(SInt16 phase, SInt32 elapsed) {
  // Added in 64 bits so that a large elapsed time cannot overflow. Phase 4 plus 5 gives 9, which
  // wraps to 3; a negative elapsed time counts as 0.
  const SInt64 moved = SInt64(phase) + std::max<SInt32>(elapsed, 0);
  return SInt16(moved % kGridStep);
}

void DrawProcessOscilloscope(VPainter* p, SInt32 w, SInt32 h, SInt32 traceWidth,
                             const ProcessTrace& trace, SInt16 processNumber, SInt16* gridPhase,
                             SInt32 elapsed) {
  p->SetBackColor(kLedBackground);
  p->EraseRectCoords(0, 0, w, h);
  p->DrawBox(kLedBox, 0, 0, 0, w, h, nullptr, nullptr);
  // The grid.
  p->SetLineWidth(1);
  p->SetLinePattern(6);
  p->SetLineColorRGB(0, 50, 0);
  SInt16 phase = AdvanceGridPhase(gridPhase ? *gridPhase : 0, elapsed);
  for (SInt32 x = -phase; x <= w; x += kGridStep)
    if (x >= 0) p->DrawLine(x, 0, x, h);
  for (SInt32 y = 0; y <= h; y += kGridStep) p->DrawLine(0, y, w, y);
  // The stored phase is one past the drawn one, so the grid moves a pixel left at each drawing
  // even when elapsed is 0.
  if (gridPhase) *gridPhase = AdvanceGridPhase(phase, 1);
  // The current value's marker.
  SInt32 newest = 0;
  trace.SampleBefore(0, nullptr, &newest);
  // 60 ticks give 30 pixels; the 64-bit product keeps a large sample from overflowing.
  const SInt32 c = SInt32(SInt64(std::max(newest, 0)) * 30 / 60);
  p->DrawOval(VRect(traceWidth - 10, h - c - 15, 4, 4));
  // The trace: one pixel a second, newest at the right.
  p->SetLineColorRGB(0, 200, 0);
  const SInt32 right = traceWidth - 9;
  SInt32 previous = -1;
  for (SInt32 back = 0; right - back >= 0; ++back) {
    SInt32 ticks = 0;
    if (!trace.SampleBefore(back, nullptr, &ticks)) break;
    const SInt32 height = SInt32(SInt64(std::max(ticks, 0)) * 30 / 60);
    const SInt32 x = right - back;
    // A vertical line joins this sample to the newer one on its right when their heights differ;
    // -1 means there is no newer one yet. Samples of 60 and 20 ticks are joined from h - 43 to h -
    // 23.
    if (previous >= 0 && previous != height)
      p->DrawLine(x + 1, h - 13 - previous, x + 1, h - 13 - height);
    p->DrawLine(x, h - 13 - height, x + 1, h - 13 - height);
    previous = height;
  }
  // The state strip.
  p->SetLineWidth(3);
  // A second pass over the same samples, so that the wider pen is set once, after the thin trace
  // is finished. Only the colour of the state label is used.
  for (SInt32 back = 0; right - back >= 0; ++back) {
    SInt16 state = 0;
    if (!trace.SampleBefore(back, &state, nullptr)) break;
    VStr<255> unused;
    SInt16 colour = 0;
    GetProcessStateLabel(unused, state, processNumber, &colour, false);
    p->SetLineColor(colour);
    const SInt32 x = right - back;
    p->DrawLine(x, h - 6, x + 1, h - 6);
  }
}

}  // namespace explorer
