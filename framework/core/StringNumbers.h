// String numbers: the digit writers behind the strings' number appenders and
// the lenient parsers behind the strings' number getters.
//
// Both work on Mac Roman bytes, as the system always did: the appenders build
// a length-prefixed string that the string then appends, and the parsers read
// at most the first 79 characters of the text converted to Mac Roman. The
// parsers never fail: bytes that are not part of a number are skipped, not
// rejected ("12abc3" reads 123), and integer overflow wraps.
//
// Format codes of the appenders:
//   0            decimal digits, '-' before a negative value
//   1..3, < 0    the default real-number text of the engine
//   16           the low 32 bits as four characters, highest byte first
//   17           capital hexadecimal, as many digits as the value needs
//   18..21       capital hexadecimal, exactly 2, 4, 8 or 16 low-order digits
// Codes 4..15 and above 21 are not valid; they append nothing.
#pragma once

#include "platform/MacTypes.h"

namespace stringNumbers {

// Most Mac Roman characters a number parser reads.
constexpr SInt32 kMaxParsedChars = 79;

// Appends to the length-prefixed text out (clipping at 255 characters) the
// value in the format. bits is 32 or 64: the width that hexadecimal codes 17
// to 21 read as an unsigned (logical) value. When isUnsigned, code 0 writes
// the value as unsigned and never a '-'.
void AppendInteger(Str255 out, SInt64 value, int bits, bool isUnsigned, SInt32 format);

// Appends a real: codes 0 to 3 and negative codes give the engine's default
// real-number text; codes 16 to 21 the 32-bit integer the real truncates to
// (saturated); other codes nothing.
void AppendReal(Str255 out, double value, SInt32 format);

// The lenient 32-bit reading: digits accumulate (wrapping), '-' counts only
// while the value is still 0, the separator (compared by its low byte) ends
// the integer part, the fraction is skipped, an exponent ('e'/'E') applies to
// the integer part (the result truncated and saturated), anything else is
// skipped.
SInt32 ParseLong(const UInt8* text, SInt32 length, UniChar decimalSeparator);

// The lenient 64-bit reading: as ParseLong without an exponent; the
// separator ends the number.
SInt64 ParseLong8(const UInt8* text, SInt32 length, UniChar decimalSeparator);

// The lenient real reading: '+' skipped, '-' anywhere in the integer part
// makes it negative, the separator (compared as a 16-bit value) starts the
// fraction, a second separator ends the number, 'e'/'E' starts the exponent.
double ParseReal(const UInt8* text, SInt32 length, UniChar decimalSeparator);

// Truncates toward zero to 32 bits: above the range gives INT32_MAX, below
// it INT32_MIN, and a NaN INT32_MIN.
SInt32 Trunc32(double value);
// Truncates toward zero to 64 bits, saturating at the limit of the value's
// sign (a NaN by its sign bit).
SInt64 Trunc64(double value);

}  // namespace stringNumbers
