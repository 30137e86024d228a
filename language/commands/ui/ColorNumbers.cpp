#include "language/commands/ui/ColorNumbers.h"

#include <algorithm>

namespace language::commands {

namespace {

// GetPaletteColor's codes: 0 to 7 the basic colours, 256 on the palette.
constexpr SInt32 kPaletteBase = 256;
constexpr SInt32 kLastBasicNumber = 63;

}  // namespace

void ColorNumberToColors(SInt32 number, PackedColor* foreground, PackedColor* background) {
  SInt16 fore = 0;
  SInt16 back = 0;
  if (number > 0) {
    // The number was kept in 16 bits: one that is negative there is 0.
    const SInt32 d = SInt16(number) < 0 ? 0 : std::min(number, kLastBasicNumber);
    back = SInt16(d / 8);
    fore = SInt16(d % 8);
    // The basic codes call white 0 and black 1; the colour table holds
    // black first.
    if (fore == 0)
      fore = 1;
    else if (fore == 1)
      fore = 0;
  } else {
    // Entries past the palette's end are its last; past 16 bits too.
    const SInt64 m = -SInt64(number);
    fore = SInt16(m % 256 + kPaletteBase);
    back = SInt16(std::min<SInt64>(m / 256, 0x7FFF - kPaletteBase) + kPaletteBase);
  }
  GetPaletteColor(fore, back, foreground, background);
}

}  // namespace language::commands
