// The LED's drawing sequence.
#include "debugger/ui/explorer/MonitorDrawing.h"

#include <string>

#include "framework/core/VUniString.h"
#include "framework/ui/views/VPainter.h"

namespace explorer {
namespace {

constexpr SInt32 kLedBackground = 10;
constexpr SInt32 kLedLit = 12;
constexpr SInt32 kLedPeak = 11;
constexpr SInt32 kLedBox = 18;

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
  for (SInt32 y = h - 20; y > 2; y -= 4, ++n) DrawPair(p, b, y);
  const SInt32 lit = LedLitSegment(value, totalCpu, n);
  if (n > 0) {
    p->SetLineColor(kLedLit);
    p->SetLinePattern(6);
    for (SInt32 i = 0; i <= lit; ++i) DrawPair(p, b, h - 20 - 4 * i);
    p->SetLineColor(kLedPeak);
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

}  // namespace explorer
