/*
 * Answers the colours, fonts and sizes that look handlers have in common. The grey and colour
 * entries are fixed, while the highlight colour and the system font are asked of the system on
 * each call.
 */
#include "framework/ui/views/looks/LookTables.h"

#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

namespace looks {

PackedRGB CommonColor(SInt32 index) {
  static constexpr UInt32 kGreys[9] = {230, 204, 179, 153, 128, 104, 77, 52, 26};
  // 11-16 as 0xRRGGBB: 15 is 0xFF0FFF, not magenta.
  static constexpr UInt32 kColors[6] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF0FFF, 0xFFFF00};
  if (index == 0) return Grey(0xFF);
  if (index >= 1 && index <= 9) return Grey(kGreys[index - 1]);
  if (index == 10) return Grey(0);
  if (index >= 11 && index <= 16) return PackedRGB(kColors[index - 11]);
  if (index == 36) return PackedRGB(0xAAFFFF);
  // Any other index ends here, negative ones included, so a handler answers its own entries first
  // and calls this last.
  return kNoPackedRGB;
}

PackedRGB HighlightColor() {
  RGBColor c{};
  LMGetHiliteRGB(&c);
  return PackRGBColor(c);
}

void SetFont(VString& name, SInt16& size, bool& bold, bool& italic, SInt16 fontNumber,
             SInt16 fontSize, bool isBold) {
  Str255 pascal{};
  GetFontName(fontNumber, pascal);
  name.FromPString(pascal);
  size = fontSize;
  bold = isBold;
  italic = false;
}

SInt16 SystemFontSize() {
  const SInt16 size = GetDefFontSize();
  // A size of zero or less is replaced by 12.
  return size > 0 ? size : 12;
}

}  // namespace looks
