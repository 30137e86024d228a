/*
 * Writes numbers into length-prefixed text and reads them back, keeping no state between calls.
 * The integer writer fills a small local buffer from its end backwards and hands the finished run
 * to one routine that guards the length byte. The parsers make a single pass over the bytes, and
 * two of them track which part of the number they are in. The 32-bit truncation serves both sides:
 * reals written with the integer codes, and 32-bit readings with an exponent.
 */
#include "framework/core/StringNumbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/LanguageBridge.h"
#include "framework/system/VEngine.h"

namespace stringNumbers {

namespace {

// Byte 0 of out is the length, so raising it first gives the next free position. The test runs
// before each store: from length 254, one byte lands at 255 and the rest are dropped, and the
// length byte cannot wrap to 0.
void AppendBytes(Str255 out, const char* bytes, int n) {
  for (int i = 0; i < n && out[0] < 255; ++i) out[++out[0]] = static_cast<unsigned char>(bytes[i]);
}

void AppendDefaultReal(Str255 out, double value) {
  Str255 text = {0};
  // Without an engine the conversion falls back to RealToText, so reals can be written even when
  // no engine exists.
  if (Framework().engine) {
    const unsigned char noFormat[1] = {0};
    Framework().engine->FormatReal(value, noFormat, text);
  } else {
    RealToText(&value, text, false);
  }
  AppendBytes(out, reinterpret_cast<const char*>(text + 1), text[0]);
}

bool IsDigit(UInt8 c) { return c >= '0' && c <= '9'; }

}  // namespace

void AppendInteger(Str255 out, SInt64 value, int bits, bool isUnsigned, SInt32 format) {
  // Shifting a 64-bit value by 64 is undefined in C++, so the full width gets its mask separately.
  // With 32 bits, -1 becomes FFFFFFFF instead of sixteen F digits.
  const UInt64 mask = bits >= 64 ? ~UInt64(0) : (UInt64(1) << bits) - 1;
  const UInt64 logical = UInt64(value) & mask;
  char digits[24];
  int n = 0;
  switch (format) {
    case 0: {
      // The magnitude as unsigned, so the smallest value keeps all its digits.
      const bool negative = !isUnsigned && value < 0;
      UInt64 magnitude = isUnsigned ? logical : (negative ? 0 - UInt64(value) : UInt64(value));
      // Digits come out lowest first, so they are stored from the buffer's end: for -42, '2' goes
      // to index 23, '4' to 22, '-' to 21. Testing after the first digit makes 0 print as "0".
      do {
        digits[sizeof digits - 1 - n++] = char('0' + magnitude % 10);
        magnitude /= 10;
      } while (magnitude != 0);
      if (negative) digits[sizeof digits - 1 - n++] = '-';
      AppendBytes(out, digits + sizeof digits - n, n);
      return;
    }
    case 16: {
      const UInt32 code = UInt32(value);
      const char four[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
      AppendBytes(out, four, 4);
      return;
    }
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: {
      static const char kHex[] = "0123456789ABCDEF";
      const int width = format == 17 ? 0 : (2 << (format - 18));
      UInt64 v = logical;
      // A width of 0 stops once v is used up, after at least one digit. A fixed width ignores v:
      // 0x1234 at width 2 gives "34", and 255 at width 4 gives "00FF".
      do {
        digits[sizeof digits - 1 - n++] = kHex[v & 0xF];
        v >>= 4;
      } while ((width == 0 && v != 0) || (width != 0 && n < width));
      AppendBytes(out, digits + sizeof digits - n, n);
      return;
    }
    default:
      // Large 64-bit values may lose low digits here, because a double holds only 53 significant
      // bits.
      if (format < 0 || (format >= 1 && format <= 3)) {
        AppendDefaultReal(out, isUnsigned ? double(logical) : double(value));
      }
      return;
  }
}

void AppendReal(Str255 out, double value, SInt32 format) {
  if (format <= 3) {
    AppendDefaultReal(out, value);
  } else if (format >= 16 && format <= 21) {
    // The sign survives as two's complement: -3.99 truncates to -3, and code 19 then writes FFFD.
    AppendInteger(out, Trunc32(value), 32, false, format);
  }
}

SInt32 ParseLong(const UInt8* text, SInt32 length, UniChar decimalSeparator) {
  if (length > kMaxParsedChars) length = kMaxParsedChars;
  const UInt8 separator = UInt8(decimalSeparator & 0xFF);
  enum { kInteger, kFraction, kExponent } part = kInteger;
  UInt32 value = 0;
  bool negative = false;
  SInt32 exponent = 0;
  bool exponentNegative = false;
  for (SInt32 i = 0; i < length && text[i] != 0; ++i) {
    const UInt8 c = text[i];
    switch (part) {
      case kInteger:
        // A '-' after a nonzero value matches no branch and is skipped, so "5-3" reads 53 while
        // "0-7" reads -7.
        if (c == '-' && value == 0) {
          negative = true;
        } else if (c == separator) {
          part = kFraction;
        } else if (c == 'e' || c == 'E') {
          part = kExponent;
        } else if (IsDigit(c)) {
          value = value * 10 + (c - '0');
        }
        break;
      case kFraction:
        if (c == 'e' || c == 'E') part = kExponent;
        break;
      case kExponent:
        if (IsDigit(c)) {
          // The cap keeps the next step in range: 10000 * 10 + 9 still fits 32 bits.
          exponent = std::min<SInt32>(exponent * 10 + (c - '0'), 10000);
        } else if (c == '-') {
          exponentNegative = true;
        }
        break;
    }
  }
  SInt32 result = SInt32(value);
  if (exponent != 0) {
    result = Trunc32(double(result) * std::pow(10.0, exponentNegative ? -exponent : exponent));
  }
  // Negating as unsigned avoids signed overflow: "-2147483648" accumulates 2147483648 and comes
  // out as INT32_MIN.
  return negative ? SInt32(0u - UInt32(result)) : result;
}

SInt64 ParseLong8(const UInt8* text, SInt32 length, UniChar decimalSeparator) {
  if (length > kMaxParsedChars) length = kMaxParsedChars;
  const UInt8 separator = UInt8(decimalSeparator & 0xFF);
  UInt64 value = 0;
  bool negative = false;
  for (SInt32 i = 0; i < length && text[i] != 0; ++i) {
    const UInt8 c = text[i];
    if (c == separator) break;
    if (c == '-' && value == 0) {
      negative = true;
    } else if (IsDigit(c)) {
      // An 'e' is skipped like a letter, so the digits after it join the value: "1e5" reads 15.
      value = value * 10 + (c - '0');
    }
  }
  return SInt64(negative ? 0 - value : value);
}

// The digits are gathered into a plain decimal text and converted once by the
// C library, so a text such as 3.99 gives exactly the double nearest to 3.99
// instead of an accumulation of rounded tenths and hundredths.
double ParseReal(const UInt8* text, SInt32 length, UniChar decimalSeparator) {
  if (length > kMaxParsedChars) length = kMaxParsedChars;
  enum { kInteger, kFraction, kExponent } part = kInteger;
  std::string digits;
  SInt32 fractionDigits = 0;
  SInt32 exponent = 0;
  bool exponentNegative = false;
  bool negative = false;
  for (SInt32 i = 0; i < length && text[i] != 0; ++i) {
    const UInt8 c = text[i];
    if (part == kInteger) {
      // Unlike ParseLong, no check for a zero value: "12-3" reads -123.
      if (c == '-') {
        negative = true;
      } else if (UniChar(c) == decimalSeparator) {
        part = kFraction;
      } else if (c == 'e' || c == 'E') {
        part = kExponent;
      } else if (IsDigit(c)) {
        digits.push_back(char(c));
      }
    } else if (part == kFraction) {
      if (UniChar(c) == decimalSeparator) break;
      if (c == 'e' || c == 'E') {
        part = kExponent;
      } else if (IsDigit(c)) {
        digits.push_back(char(c));
        ++fractionDigits;
      }
    } else {
      if (IsDigit(c)) {
        exponent = std::min<SInt32>(exponent * 10 + (c - '0'), 100000);
      } else if (c == '-') {
        exponentNegative = true;
      }
    }
  }
  if (digits.empty()) return negative ? -0.0 : 0.0;
  // The point is folded into the exponent: "2.5E-3" gathers "25" with one fraction digit, giving
  // -3 - 1 = -4 and the text "25e-4". With no point in the text, strtod does not depend on the
  // locale's decimal character.
  const long scale = long(exponentNegative ? -exponent : exponent) - fractionDigits;
  digits += 'e' + std::to_string(scale);
  const double magnitude = std::strtod(digits.c_str(), nullptr);
  return negative ? -magnitude : magnitude;
}

SInt32 Trunc32(double value) {
  // The limits are tested first because converting an out-of-range double or a NaN to an integer
  // is undefined. A NaN fails every comparison, so it needs its own test.
  if (std::isnan(value)) return std::numeric_limits<SInt32>::min();
  if (value >= 2147483647.0) return std::numeric_limits<SInt32>::max();
  if (value <= -2147483648.0) return std::numeric_limits<SInt32>::min();
  return SInt32(value);
}

SInt64 Trunc64(double value) {
  // The bound is 2^63, which a double holds exactly, whereas INT64_MAX would round up to it.
  // Exactly -2^63 also takes this path and still gives its own value.
  if (std::isnan(value) || std::fabs(value) >= 9223372036854775808.0) {
    return std::signbit(value) ? std::numeric_limits<SInt64>::min()
                               : std::numeric_limits<SInt64>::max();
  }
  return SInt64(value);
}

}  // namespace stringNumbers
