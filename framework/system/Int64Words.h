// The 8-byte integer of the language's values (type 25): two 32-bit words,
// the high word first and signed, the low word unsigned, together one
// two's-complement 64-bit number. Arithmetic wraps modulo 2^64 as the
// processor's does; nothing here traps. Every part of the language that
// meets the kind uses these functions, so the kind behaves the same in
// values, arrays, operators and commands.
#pragma once

#include "platform/MacTypes.h"

struct Int64Words {
  SInt32 high;
  UInt32 low;
};

// The words as one number and back.
SInt64 Int64Value(const Int64Words& a);
Int64Words Int64FromValue(SInt64 value);

// Signed high words first, then unsigned low words.
bool Int64GreaterThan(const Int64Words& a, const Int64Words& b);
bool Int64Equal(const Int64Words& a, const Int64Words& b);
// -1, 0 or 1.
SInt32 Int64Compare(const Int64Words& a, const Int64Words& b);
// Adds 1; a low word wrapping to 0 carries into the high word.
void Int64Increment(Int64Words* a);

// Wrapping arithmetic. The quotient truncates toward zero, and the remainder
// takes the dividend's sign; a zero divisor gives 0 for both, and the one
// overflowing quotient (the smallest value by -1) wraps to the smallest value.
Int64Words Int64Add(const Int64Words& a, const Int64Words& b);
Int64Words Int64Subtract(const Int64Words& a, const Int64Words& b);
Int64Words Int64Multiply(const Int64Words& a, const Int64Words& b);
Int64Words Int64Quotient(const Int64Words& a, const Int64Words& b);
Int64Words Int64Remainder(const Int64Words& a, const Int64Words& b);
Int64Words Int64Negate(const Int64Words& a);

// Decimal text with a minus sign for negatives, as a length-prefixed string
// (at most 20 characters). Answers value.
Int64Words* Int64ToText(Int64Words* value, StringPtr text);
// Reads optional blanks, an optional sign and decimal digits, wrapping modulo
// 2^64; anything else ends the number (no digits: 0). Answers value.
Int64Words* TextToInt64(Int64Words* value, ConstStringPtr text);

// The nearest double (exact up to 2^53).
double Int64ToReal(const Int64Words* value);
// The low 16 and 32 bits, signed, as every narrowing of the language does.
SInt16 Int64ToInteger(const Int64Words* value);
SInt32 Int64ToLongint(const Int64Words* value);
// Both words 0.
void ClearInt64(Int64Words* destination);
// A real truncated toward zero; a NaN gives 0, and values beyond the range
// the nearest end of it.
void ConvertToInt64(Int64Words* destination, const double* source);
// A 32-bit integer sign-extended.
void LongintToInt64(Int64Words* destination, SInt32 source);
