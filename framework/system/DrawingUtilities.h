// Small drawing helpers the forms, reports and style sheets share.
#pragma once

#include "platform/MacTypes.h"

// TextFont on the current port with the two reserved numbers mapped to the
// theme's fonts: 0 to the theme system font's family, 1 to the theme
// application font's (looked up by name, LookUpMappedFontNumbers); any
// other number passes unchanged. Forms, reports and style sheets set their
// fonts through it.
void SetTextFontMapped(SInt16 font);
// The number SetTextFontMapped sets for `font`.
SInt16 MappedFontNumber(SInt16 font);
// Looks up the theme system and application fonts' numbers by their names
// (GetThemeFont, GetFNum) for SetTextFontMapped; start-up calls it once the
// font lists are built, and the first mapping does when nobody has.
void LookUpMappedFontNumbers();

namespace framework {
void ResetMappedFontNumbersForTests();
}  // namespace framework
