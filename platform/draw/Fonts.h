// The font manager as the program sees it: font families by number and
// name, the system and application fonts, and the walk over every family.
//
// A server draws with the bundled DejaVu faces only (fonts-dejavu-core), so
// the families are a fixed table, the same on every machine and every run:
//
//   number  name               face files (/usr/share/fonts/truetype/dejavu)
//   3       "DejaVu Sans"      DejaVuSans.ttf, DejaVuSans-Bold.ttf
//   4       "DejaVu Sans Mono" DejaVuSansMono.ttf, DejaVuSansMono-Bold.ttf
//   20      "DejaVu Serif"     DejaVuSerif.ttf, DejaVuSerif-Bold.ttf
//
// The sans family is both the system and the application font. Names come
// from the table; nothing is read from the face files until glyphs are drawn.
// Tests (and a host that ships more faces) add families through
// platform::sim; the walk answers the table first, then those, in the order
// they were added.
#pragma once

#include <string>

#include "platform/MacTypes.h"

using FMFontFamily = SInt16;
using ATSFontFamilyRef = UInt32;

// Family numbers with a meaning of their own.
enum : SInt16 { systemFont = 0, applicationFont = 1 };

// The built-in test font: a table in code (platform/draw/Glyphs.h draws it),
// so pictures of text in tests need no FreeType. Listed only after
// platform::sim::RegisterTestFont; never in a running server.
inline constexpr SInt16 kTestFontFamily = 32000;

// The framework's menu symbol font "%Menu": a hidden family (its name starts
// with '%', so the framework's font lists leave it out) whose byte codes are
// the menus' symbols, drawn from DejaVu Sans: 1 the submenu arrow U+25B6, 2
// the command key U+2318, 3 shift U+21E7, 4 option U+2325, 48 the check
// U+2713, 50 the dash U+2013, 64 and 65 the up and down arrows U+25B2 and
// U+25BC; every other code has no glyph. Once the test font is registered
// the family measures and draws with it, each code as the byte 32 + code, so
// menu pictures in tests need no FreeType either.
inline constexpr SInt16 kMenuSymbolFamily = 32001;

enum : OSStatus {
  kFMIterationCompleted = -980,
  kFMInvalidFontFamilyErr = -981,
};
// What ATSFontFamilyFindFromQuickDrawName answers for an unknown name.
inline constexpr ATSFontFamilyRef kInvalidFontFamily = 0xFFFFFFFFu;

// A walk over the families; start it with FMCreateFontFamilyIterator.
struct FMFontFamilyIterator {
  UInt32 next = 0;
};

// The filter and options of the desktop call are not supported: every
// family is walked.
OSStatus FMCreateFontFamilyIterator(const void* filter, void* iteratorData, UInt32 options,
                                    FMFontFamilyIterator* iterator);
// The next family, or kFMIterationCompleted after the last.
OSStatus FMGetNextFontFamily(FMFontFamilyIterator* iterator, FMFontFamily* family);
OSStatus FMDisposeFontFamilyIterator(FMFontFamilyIterator* iterator);
// The family's name (length-prefixed); kFMInvalidFontFamilyErr (and an
// empty name) for an unknown number.
OSStatus FMGetFontFamilyName(FMFontFamily family, Str255 name);

// The type system's view of the same families: a reference found by the
// family name (case-sensitive), and the name it gives that family (UTF-8).
ATSFontFamilyRef ATSFontFamilyFindFromQuickDrawName(ConstStr255Param name);
// False (and *name untouched) for an invalid reference.
bool ATSFontFamilyGetName(ATSFontFamilyRef family, std::string* name);

// The family number of a name, ignoring case; 0 when no family has it.
// The classic family names answer the bundled family of their kind (not
// walked by the iterator), so forms and style sheets that name them keep
// their kind of face: "Geneva", "Helvetica", "Chicago", "Charcoal" and
// "Lucida Grande" the sans family, "New York", "Times" and "Palatino" the
// serif family, "Monaco" and "Courier" the mono family.
void GetFNum(ConstStr255Param name, SInt16* familyID);
// The name of a family number (0 and 1 name the system and application
// fonts); empty when no family has the number.
void GetFontName(SInt16 familyID, Str255 name);
SInt16 GetSysFont();
SInt16 GetAppFont();
// The default text size in points.
SInt16 GetDefFontSize();
// Fractional glyph widths: accepted and changing nothing, since every width
// is a whole pixel of the bundled faces; GetFractEnable answers what was
// last set.
void SetFractEnable(bool fractEnable);
bool GetFractEnable();

namespace platform::sim {
// Adds a family after the table's (replacing an added one of the same
// number). typeSystemName empty: the type system names it as the table does.
void RegisterFontFamily(SInt16 number, const std::string& name,
                        const std::string& typeSystemName = std::string());
// Back to the fixed table alone (and the test font off everywhere).
void ResetFonts();
// Adds the test font, family kTestFontFamily "Q7 Test Font".
void RegisterTestFont();
// On: every family (the system and application fonts included) measures
// and draws with the test font, so pictures of whole windows need no
// FreeType either.
void DrawEveryFamilyWithTestFont(bool on);
}  // namespace platform::sim

namespace platform {
// Whether text in this family measures and draws with the test font.
bool UsesTestFont(SInt16 family);
// The character a byte of the family stands for: Mac Roman in every family
// but the menu symbol family, whose codes answer their symbols (0 for a code
// without one).
UniChar FamilyByteToUnicode(SInt16 family, UInt8 byte);
// The menu symbol code of a character, 0 when it is none of the symbols.
UInt8 MenuSymbolCode(UniChar c);
// The byte the test font draws for a byte of the family (32 + code in the
// menu symbol family, the byte itself elsewhere).
UInt8 TestFontByte(SInt16 family, UInt8 byte);
// The test font's table at a size (0: the default 12). Ascent is
// ceil(3s/4), descent s - ascent, leading 1. Control bytes (below 32) have
// no advance, the space s/2, every other byte s/2 + (b mod 3) - 1, at least 2.
void TestFontMetrics(SInt16 size, SInt16* ascent, SInt16* descent, SInt16* widMax, SInt16* leading);
SInt16 TestFontAdvance(SInt16 size, UInt8 byte);
}  // namespace platform
