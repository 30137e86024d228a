/*
 * Implements a 64-bit integer held as two 32-bit words. Arithmetic and the text and real
 * conversions work on one native number, which Int64Value joins from the words and Int64FromValue
 * splits back, while comparison, increment and the narrowing calls use the words directly. The
 * functions share no state, so they can be called in any order.
 */
#include "framework/system/Int64Words.h"

#include <cmath>
#include <limits>

// The low word joins unsigned, so its top bit cannot spread into the high half: {-2, 3} gives -2 *
// 2^32 + 3.
SInt64 Int64Value(const Int64Words& a) { return SInt64((UInt64(UInt32(a.high)) << 32) | a.low); }

Int64Words Int64FromValue(SInt64 value) {
  const UInt64 bits = UInt64(value);
  return Int64Words{SInt32(UInt32(bits >> 32)), UInt32(bits)};
}

bool Int64GreaterThan(const Int64Words& a, const Int64Words& b) {
  if (a.high != b.high) return a.high > b.high;
  return a.low > b.low;
}

bool Int64Equal(const Int64Words& a, const Int64Words& b) {
  return a.high == b.high && a.low == b.low;
}

SInt32 Int64Compare(const Int64Words& a, const Int64Words& b) {
  if (Int64Equal(a, b)) return 0;
  return Int64GreaterThan(a, b) ? 1 : -1;
}

void Int64Increment(Int64Words* a) {
  // The high word goes up in unsigned form, since a signed step past 0x7FFFFFFF would be
  // undefined; {-1, 0xFFFFFFFF} becomes {0, 0}.
  if (++a->low == 0) a->high = SInt32(UInt32(a->high) + 1);
}

// Unsigned arithmetic wraps by definition; signed overflow would not.
Int64Words Int64Add(const Int64Words& a, const Int64Words& b) {
  return Int64FromValue(SInt64(UInt64(Int64Value(a)) + UInt64(Int64Value(b))));
}

Int64Words Int64Subtract(const Int64Words& a, const Int64Words& b) {
  return Int64FromValue(SInt64(UInt64(Int64Value(a)) - UInt64(Int64Value(b))));
}

Int64Words Int64Multiply(const Int64Words& a, const Int64Words& b) {
  return Int64FromValue(SInt64(UInt64(Int64Value(a)) * UInt64(Int64Value(b))));
}

Int64Words Int64Negate(const Int64Words& a) {
  return Int64FromValue(SInt64(UInt64(0) - UInt64(Int64Value(a))));
}

Int64Words Int64Quotient(const Int64Words& a, const Int64Words& b) {
  const SInt64 x = Int64Value(a), y = Int64Value(b);
  if (y == 0) return Int64Words{0, 0};
  // Dividing the smallest value by -1 overflows the native operator, so this divisor takes the
  // wrapping negation.
  if (y == -1) return Int64Negate(a);
  return Int64FromValue(x / y);
}

Int64Words Int64Remainder(const Int64Words& a, const Int64Words& b) {
  const SInt64 x = Int64Value(a), y = Int64Value(b);
  if (y == 0 || y == -1) return Int64Words{0, 0};
  return Int64FromValue(x % y);
}

Int64Words* Int64ToText(Int64Words* value, StringPtr text) {
  const SInt64 v = Int64Value(*value);
  // Unsigned negation also yields 2^63 for the smallest value, a magnitude that SInt64 cannot
  // hold.
  UInt64 magnitude = v < 0 ? UInt64(0) - UInt64(v) : UInt64(v);
  UInt8 digits[20];
  int n = 0;
  // Digits come out lowest first and are copied in reverse; the loop runs at least once, so 0
  // gives one digit.
  do {
    digits[n++] = UInt8('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  UInt8 length = 0;
  if (v < 0) text[++length] = '-';
  while (n > 0) text[++length] = digits[--n];
  text[0] = length;
  return value;
}

Int64Words* TextToInt64(Int64Words* value, ConstStringPtr text) {
  const int length = text[0];
  int i = 1;
  while (i <= length && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i <= length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  UInt64 magnitude = 0;
  for (; i <= length && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = magnitude * 10 + (text[i] - '0');
  *value = Int64FromValue(SInt64(negative ? UInt64(0) - magnitude : magnitude));
  return value;
}

double Int64ToReal(const Int64Words* value) { return double(Int64Value(*value)); }

SInt16 Int64ToInteger(const Int64Words* value) { return SInt16(UInt16(value->low)); }

SInt32 Int64ToLongint(const Int64Words* value) { return SInt32(value->low); }

void ClearInt64(Int64Words* destination) { *destination = Int64Words{0, 0}; }

void ConvertToInt64(Int64Words* destination, const double* source) {
  const double x = *source;
  // 2^63 is exact as a double; every double below it converts without overflow.
  constexpr double kLimit = 9223372036854775808.0;
  // NaN compares false with both limits, so without this test it would reach the cast, which is
  // undefined for it.
  if (std::isnan(x)) {
    ClearInt64(destination);
  } else if (x >= kLimit) {
    *destination = Int64FromValue(std::numeric_limits<SInt64>::max());
  } else if (x < -kLimit) {
    *destination = Int64FromValue(std::numeric_limits<SInt64>::min());
  } else {
    *destination = Int64FromValue(SInt64(x));
  }
}

void LongintToInt64(Int64Words* destination, SInt32 source) {
  *destination = Int64FromValue(source);
}
