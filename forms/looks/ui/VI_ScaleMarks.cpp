// The shared scale of thermometers, rulers and dials: tick marks and value
// labels laid out from the scale arithmetic of VI_ThermoRulerInfo.
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_ThermoRulerInfo.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/RealFunctions.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

namespace {

// The length of a tick mark beyond its first pixel.
constexpr SInt16 kTickLength = 4;

}  // namespace

void VI_Handler::DrawScaleMarks(VIObj& object, const VI_ThermoRulerInfo& info, SInt16 markOffset,
                                bool noLabels, bool centreOnThumb) {
  if (!info.showTicks && !info.showLabels) return;
  if (info.scaleValid != 1) return;
  Rect r = info.barRect;
  r.right = SInt16(r.right - 1);
  r.bottom = SInt16(r.bottom - 1);

  SetDrawingColors(object);
  TextMode(srcOr);
  FontInfo font;
  GetFontInfo(&font);
  const SInt32 a = font.ascent, d = font.descent, g = font.leading;
  PenSize(1, 1);
  PenMode(patCopy);
  // QuickDraw's own black: the program's copy of it is only filled at
  // start-up, and the marks must show in a drawing made before.
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));

  // ComputeScale keeps stepCount within 30000 when the scale is valid, so
  // the count and every position below fit 16 bits.
  const SInt32 count = RoundToShort(&info.stepCount);
  const bool withLabels = info.showLabels && !noLabels;
  double pixels = 0;
  double offset = 0;
  for (SInt32 k = 0; k <= count; ++k, pixels += info.stepPixels, offset += info.step) {
    const SInt32 p = RoundToShort(&pixels);
    Str255 label = {0};
    SInt32 w = 0;
    if (info.showLabels) {
      const double value = info.minimum + offset;
      RealToText(&value, label, false);
      if (info.format[0] > 0) ApplyDisplayFormat(label, info.format, value);
      w = StringWidth(label);
    }
    SInt32 markH = 0, markV = 0, endH = 0, endV = 0, penH = 0, penV = 0;
    if (!info.vertical) {
      const SInt32 x = r.left + p + (centreOnThumb ? info.thumbWidth / 2 : 0);
      markH = endH = x;
      if (info.leadingSide) {
        markV = markOffset != -1 ? r.top + markOffset : r.top;
        endV = markV - kTickLength;
        penV = r.top - 3 - d;
      } else {
        markV = markOffset != -1 ? r.top + markOffset : r.bottom;
        endV = markV + kTickLength;
        penV = r.bottom + 3 + g + a;
      }
      penH = x - w / 2;
    } else {
      const SInt32 y = r.bottom - p - (centreOnThumb ? info.thumbHeight / 2 : 0);
      markV = endV = y;
      if (info.leadingSide) {
        markH = markOffset != -1 ? r.left + markOffset : r.left;
        endH = markH - kTickLength;
        penH = r.left - 5 - w;
      } else {
        markH = markOffset != -1 ? r.left + markOffset : r.right;
        endH = markH + kTickLength;
        penH = r.right + 5;
      }
      penV = y + (a + d) / 2 - d;
    }
    if (info.showTicks) {
      MoveTo(SInt16(markH), SInt16(markV));
      LineTo(SInt16(endH), SInt16(endV));
    }
    if (withLabels) {
      MoveTo(SInt16(penH), SInt16(penV));
      DrawString(label);
    }
  }
}

}  // namespace forms
