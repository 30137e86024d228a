/*
 * Converts between numbers and Pascal strings with the system's decimal separator, and rounds
 * 16.16 fixed-point values to integers. Formatting runs through one helper that writes a '.' and
 * then swaps in the separator; parsing swaps it back first. The fixed-point functions work on the
 * magnitude and restore the sign last, so negative values mirror positive ones. The separator is
 * read from the module's globals at each call.
 */
#include "chart/base/ChartNumbers.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

#include "chart/base/ChartGlobals.h"
#include "platform/FixedMath.h"
#include "platform/SANE.h"
#include "platform/TextUtils.h"

UInt8 ChartDecimalSeparator() {
  // Only 1 to 255 fits a text byte; a zero or larger setting falls back to '.'.
  if (gChartGlobals && gChartGlobals->decimalPoint > 0 && gChartGlobals->decimalPoint < 256)
    return UInt8(gChartGlobals->decimalPoint);
  return '.';
}

namespace {

// The value in fixed-decimal style as a Str255, its '.' localised.
void DecimalText(double value, SInt16 digits, StringPtr text) {
  decform form{};
  form.style = FIXEDDECIMAL;
  // A negative digit count is treated as none.
  form.digits = digits < 0 ? SInt16(0) : digits;
  decimal d{};
  num2dec(&form, value, &d);
  char s[DECSTROUTLEN + 1] = {};
  dec2str(&form, &d, s);
  const size_t n = std::min<size_t>(std::strlen(s), 255);
  std::memcpy(text + 1, s, n);
  text[0] = UInt8(n);
  const UInt8 separator = ChartDecimalSeparator();
  for (size_t i = 1; i <= n; ++i) {
    if (text[i] == '.') {
      text[i] = separator;
      break;
    }
  }
}

}  // namespace

void ChartFixedToText(Fixed value, SInt16 digits, StringPtr text) {
  DecimalText(Fix2X(value), digits, text);
  // Longer texts are cut, not rounded again: -32767.5 with 10 digits has 17 characters and loses
  // its last two zeros.
  if (text[0] > 15) text[0] = 15;
}

void ChartFormatFixed(Fixed value, SInt16 digits, StringPtr text) {
  ChartFixedToText(value, digits, text);
}

SInt16 ChartRealToText(double value, SInt16 digits, StringPtr text) {
  DecimalText(value, digits, text);
  const UInt8 separator = ChartDecimalSeparator();
  for (SInt16 i = 1; i <= text[0]; ++i) {
    if (text[i] == separator) return i;
  }
  return text[0];
}

void ChartNumToString(SInt32 n, StringPtr text) { NumToString(n, text); }

bool ChartTextToReal(ConstStr255Param text, double* value) {
  // Zero-filled with room for 255 characters, so the copy always ends in a null as str2dec needs.
  char s[257] = {};
  std::memcpy(s, text + 1, text[0]);
  const UInt8 separator = ChartDecimalSeparator();
  if (separator != '.') {
    for (size_t i = 0; i < text[0]; ++i) {
      if (UInt8(s[i]) == separator) {
        s[i] = '.';
        break;
      }
    }
  }
  // A text too large for a double raises overflow; the caller sees the
  // infinity, never a trap.
  std::fenv_t held;
  std::feholdexcept(&held);
  SInt16 index = 0;
  SInt16 valid = 0;
  decimal d{};
  str2dec(s, &index, &d, &valid);
  *value = dec2num(&d);
  // Restoring the saved environment also discards any flags the conversion raised.
  std::fesetenv(&held);
  return valid != 0;
}

void ChartTrimZeros(StringPtr text) {
  const UInt8 separator = ChartDecimalSeparator();
  bool hasSeparator = false;
  for (SInt16 i = 1; i <= text[0]; ++i) hasSeparator = hasSeparator || text[i] == separator;
  // Without a separator the zeros belong to the integer, and trimming would turn "100" into "1".
  if (!hasSeparator) return;
  while (text[0] > 0 && text[text[0]] == '0') --text[0];
  if (text[0] > 0 && text[text[0]] == separator) --text[0];
}

Fixed ChartLongToFixed(SInt32 n) { return Fixed(UInt32(n) << 16); }

namespace {

// The magnitude rounded half up, with the sign put back, in 64 bits so the
// most negative Fixed has a magnitude too.
SInt64 RoundFixedAway(Fixed value) {
  const SInt64 magnitude = value < 0 ? -SInt64(value) : SInt64(value);
  const SInt64 rounded = (magnitude + 0x8000) >> 16;
  return value < 0 ? -rounded : rounded;
}

}  // namespace

SInt16 ChartFixedToLong(Fixed value) { return SInt16(RoundFixedAway(value)); }

SInt16 ChartFixedToTick(Fixed value) {
  const SInt64 magnitude = value < 0 ? -SInt64(value) : SInt64(value);
  SInt64 tick = (magnitude + 0x8000) >> 16;
  // For 2.5 the magnitude is 0x28000: it rounds to 3, and the set half bit makes 4. For 2.25 the
  // bit is clear and the result stays 2.
  if ((magnitude & 0x8000) != 0) ++tick;
  return SInt16(value < 0 ? -tick : tick);
}

// The wider result can hold 32768, which values from 32767.5 upwards round to.
SInt32 ChartFixedToPixel(Fixed value) { return SInt32(RoundFixedAway(value)); }

double ChartAbsReal(double value) { return std::fabs(value); }
