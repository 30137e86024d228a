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
void GetFNum(ConstStr255Param name, SInt16* familyID);
// The name of a family number (0 and 1 name the system and application
// fonts); empty when no family has the number.
void GetFontName(SInt16 familyID, Str255 name);
SInt16 GetSysFont();
SInt16 GetAppFont();
// The default text size in points.
SInt16 GetDefFontSize();

namespace platform::sim {
// Adds a family after the table's (replacing an added one of the same
// number). typeSystemName empty: the type system names it as the table does.
void RegisterFontFamily(SInt16 number, const std::string& name,
                        const std::string& typeSystemName = std::string());
// Back to the fixed table alone.
void ResetFonts();
}  // namespace platform::sim
