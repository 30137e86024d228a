// Numbers as display text and back, and the database's display formats.
#pragma once

#include <array>

#include "platform/MacTypes.h"

// Reads a real from text typed by a user or found in a document: of its first
// 80 characters only digits, '-', 'E', 'e' and the decimal separator count
// (with useDot only '.', otherwise the system's separator), so "12abc34"
// reads 1234; leading characters that cannot start a number are dropped; a
// text with nothing left reads 0. Stores the value in *result and returns it.
double TextToReal(ConstStr255Param text, double* result, bool useDot);

namespace language {

// The language's own routines behind the framework's global names of
// framework/system/LanguageBridge.h.
//
// A number text is a length-prefixed string of at most 80 characters followed
// directly by the 8 bytes of the number (a double in memory order): a Str255
// always has room for both.

// The real as 19 significant digits with the rounding noise of the last ones
// removed, or in a six-digit scientific form for exponents below -15 or above
// 15; the separator is '.' with useDot, otherwise the system's. A NaN gives
// the empty text. The value follows the text.
void RealToText(const double* value, Str255 out, bool useDot);
// Rewrites a number text through a number format: sections for positive,
// negative and zero values, digit placeholders, the special formats
// (hexadecimal, time, scientific) and named formats. The fraction is cut,
// never rounded; a number too wide for its format becomes a row of '<'.
void ApplyDisplayFormat(Str255 text, ConstStr255Param format);
// Lays an alpha value into the placeholders of an alpha format from the right.
void ApplyTextDisplayFormat(Str255 text, ConstStr255Param format);
// The format stored under the name that follows the format's first character
// (the vertical bar) in the structure's named formats ('STQ7' 0), names
// compared in the database sort order; a stored ":list,item" is replaced by
// that item of the application's string lists. Empty when there is no list,
// no such name or no such item.
void LookUpNamedFormat(Str255 out, ConstStr255Param format);
// The 1-based position of the first occurrence of the character, 0 when
// absent; in a double-byte script the second byte of a two-byte character
// never matches.
SInt16 FindCharInString(UInt8 character, ConstStr255Param string);

// What the formats read of a double-byte system script: the three characters
// that each start a run of ten digits (a two-byte character as first byte *
// 256 + second) and whether its lines run from right to left. The defaults
// are those of the platform's one double-byte script: its ASCII and its
// full-width digits, left to right.
struct DoubleByteFormatSettings {
  std::array<UInt16, 3> digitZeros{'0', 0x824F, 0x824F};
  bool rightToLeft = false;
};
DoubleByteFormatSettings& DoubleByteFormats();

// The position of the noise digit of RealToText, counted from the end.
constexpr SInt16 kRealDisplayRoundingPosition = 4;

}  // namespace language
