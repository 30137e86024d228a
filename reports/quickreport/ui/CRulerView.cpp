/*
 * Paints a ruler: background, frame, then a scale of numbers and ticks in points, centimetres or
 * inches. Draw fills and frames the whole rectangle and passes an inset band to DrawScale, which
 * walks the unit's steps from the band's left edge until they pass its right end. Line height and
 * digit width are measured in the ruler font on first use and kept, 0 meaning not measured yet.
 */
#include "reports/quickreport/ui/CRulerView.h"

#include <string>

#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VPainter.h"

namespace quickreport {

namespace {

// The look's ruler background colour and box.
constexpr SInt32 kRulerColor = 17;
constexpr SInt32 kRulerBox = 18;
constexpr SInt32 kSolidPattern = 6;

// A unit's scale: the step's positions in points from the step's start for
// step value s, and which of them is the longer middle tick (-1 none).
struct ScaleUnit {
  SInt32 stepValue;
  int positions;
  int middle;
  // Position 0 is where the label is centred; the ticks are 1 to positions - 1.
  double (*position)(SInt32 s, int k);
};

const ScaleUnit& ScaleOf(SInt16 unit) {
  // Step 50 has its label at 50 and ticks at 60, 70, 80 and 90, the one at 70 longer.
  static const ScaleUnit kPoints{50, 5, 2, [](SInt32 s, int k) { return double(s + 10 * k); }};
  static const ScaleUnit kCentimetres{1, 4, 2,
                                      [](SInt32 s, int k) { return 72.0 * (s + 0.25 * k) / 2.54; }};
  // Eighths of an inch, 9 points apart, all of the short kind.
  static const ScaleUnit kInches{1, 8, -1, [](SInt32 s, int k) { return 72.0 * (s + 0.125 * k); }};
  if (unit == kQRRulerCentimetres) return kCentimetres;
  if (unit == kQRRulerInches) return kInches;
  return kPoints;
}

}  // namespace

CRulerView::~CRulerView() = default;

// The kept measurements hold for this font alone, so a change of name or size here must apply to
// measuring and drawing alike.
void CRulerView::SetRulerFont(VPainter& painter) {
  painter.ResetState();
  VStr<16> name;
  name.FromCString("Geneva", kCharSetMacRoman);
  painter.SetFontName(name);
  painter.SetFontSize(9);
}

SInt16 CRulerView::GetHeight(VPainter& painter) {
  if (fLineHeight == 0) {
    SetRulerFont(painter);
    fLineHeight = painter.GetLineHeight();
  }
  return GetMeasuredHeight();
}

void CRulerView::Draw(VPainter& painter, const VRect& rect, SInt32 leftOffset, SInt16 unit) {
  // The offset is taken off the width too, so the right edge stays put: left 0, width 500 and
  // offset 40 give a band from 40 to 500.
  const VRect band(rect.GetLeft() + leftOffset, rect.GetTop() + 1, rect.GetWidth() - leftOffset,
                   rect.GetHeight() - 4);
  painter.SetFillColor(kRulerColor);
  painter.SetFillPattern(kSolidPattern);
  painter.FillRect(rect);
  painter.DrawBox(kRulerBox, 0, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(),
                  nullptr, 0);
  DrawScale(painter, band, unit);
}

void CRulerView::DrawScale(VPainter& painter, const VRect& band, SInt16 unit) {
  SetRulerFont(painter);
  if (fDigitWidth == 0) fDigitWidth = SInt16(painter.GetCharWidth('0', VPainter::kMacRomanChars));
  if (fLineHeight == 0) fLineHeight = painter.GetLineHeight();
  const ScaleUnit& scale = ScaleOf(unit);
  const SInt32 start = band.GetLeft();
  const SInt32 end = band.GetLeft() + band.GetWidth();
  const SInt32 y0 = band.GetTop();
  // A band wider than any page stops the loop long before a step value
  // could overflow.
  for (SInt32 step = 0, s = 0; step < 100000; ++step, s += scale.stepValue) {
    const SInt32 first = start + SInt32(scale.position(s, 0));
    const std::string digits = std::to_string(s);
    // One digit's width stands for all ten: at 6 points a digit, "100" is 18 wide and starts 9
    // before its position.
    const SInt32 labelWidth = SInt32(digits.size()) * fDigitWidth;
    const SInt32 x = first - labelWidth / 2;
    // The 0 gets no label, and a label that would touch the band's end is left out whole.
    if (s != 0 && x + labelWidth < end && x > 0) {
      VStr<16> label;
      label.FromCString(digits.c_str(), kCharSetMacRoman);
      painter.SetTextPosition(x, y0 + fLineHeight);
      painter.DrawString(label);
    }
    for (int k = 1; k < scale.positions; ++k) {
      const SInt32 tick = start + SInt32(scale.position(s, k));
      // Ticks on either edge of the band are skipped.
      if (tick <= start || tick >= end) continue;
      if (k == scale.middle)
        painter.DrawLine(tick, y0 + fLineHeight - 5, tick, y0 + fLineHeight - 2);
      else
        painter.DrawLine(tick, y0 + fLineHeight - 4, tick, y0 + fLineHeight - 3);
    }
    // The label starts at or before its step's position, so once it reaches the end, this step and
    // later ones have nothing inside the band.
    if (x >= end) break;
  }
}

}  // namespace quickreport
