#include "framework/system/DrawingUtilities.h"

#include "platform/Script.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"

namespace {

struct MappedFonts {
  bool looked = false;
  SInt16 system = systemFont;
  SInt16 application = applicationFont;
};
MappedFonts gMappedFonts;

// The family of a theme font by its name; `fallback` when the theme or the
// name is unknown.
SInt16 ThemeFontNumber(ThemeFontID id, SInt16 fallback) {
  Str255 name;
  if (GetThemeFont(id, smSystemScript, name, nullptr, nullptr) != noErr || name[0] == 0)
    return fallback;
  SInt16 number = fallback;
  GetFNum(name, &number);
  return number;
}

}  // namespace

void LookUpMappedFontNumbers() {
  gMappedFonts.system = ThemeFontNumber(kThemeSystemFont, systemFont);
  gMappedFonts.application = ThemeFontNumber(kThemeApplicationFont, applicationFont);
  gMappedFonts.looked = true;
}

SInt16 MappedFontNumber(SInt16 font) {
  if (font != systemFont && font != applicationFont) return font;
  if (!gMappedFonts.looked) LookUpMappedFontNumbers();
  return font == systemFont ? gMappedFonts.system : gMappedFonts.application;
}

void SetTextFontMapped(SInt16 font) { TextFont(MappedFontNumber(font)); }

namespace framework {
void ResetMappedFontNumbersForTests() { gMappedFonts = MappedFonts{}; }
}  // namespace framework
