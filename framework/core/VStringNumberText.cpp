// Number, date and time text in strings: the setters that write a value's
// text and the parsers behind the getters of the value interface.
//
// First version: integers in every format code, reals through the C
// library's shortest round-trip text, the integer and real parsers; the date,
// time, boolean and display-format parts keep neutral answers until the
// system settings and the host's formats are wired in.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/core/VString.h"
#include "framework/core/VUniString.h"

namespace {

// Appends digits of an unsigned magnitude in the format: 0 decimal, 16 four
// characters, 17 hex as needed, 18-21 hex of 2, 4, 8 or 16 digits.
void AppendMagnitude(VString& s, UInt64 magnitude, bool negative, SInt32 format) {
  unsigned char p[24];
  SInt32 n = 0;
  char digits[24];
  if (format == 16) {
    const UInt32 v = UInt32(magnitude);
    p[0] = 4;
    p[1] = UInt8(v >> 24);
    p[2] = UInt8(v >> 16);
    p[3] = UInt8(v >> 8);
    p[4] = UInt8(v);
    s.AppendPString(p, kCharSetMacRoman);
    return;
  }
  if (format >= 17 && format <= 21) {
    static const SInt32 kWidths[] = {0, 2, 4, 8, 16};
    const SInt32 width = kWidths[format - 17];
    do {
      digits[n++] = "0123456789ABCDEF"[magnitude & 15];
      magnitude >>= 4;
    } while ((width == 0 && magnitude != 0) || (width != 0 && n < width));
  } else {
    do {
      digits[n++] = char('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits[n++] = '-';
  }
  p[0] = UInt8(n);
  for (SInt32 i = 0; i < n; ++i) p[1 + i] = UInt8(digits[n - 1 - i]);
  s.AppendPString(p, kCharSetMacRoman);
}

// The text as Mac Roman, zero-terminated, at most 79 characters.
void MacText(const VString& s, char* out) { s.ToCString(out, 80, kCharSetMacRoman, nullptr); }

}  // namespace

void VString::AppendLong(SInt32 value, SInt32 format) {
  if ((format >= 1 && format <= 3) || format < 0) {
    AppendReal(double(value), 0);
    return;
  }
  if (format >= 16)
    AppendMagnitude(*this, UInt32(value), false, format);
  else
    AppendMagnitude(*this, value < 0 ? UInt64(-(SInt64(value))) : UInt64(value), value < 0, format);
}

void VString::AppendULong(UInt32 value, SInt32 format) {
  if ((format >= 1 && format <= 3) || format < 0) {
    AppendReal(double(value), 0);
    return;
  }
  AppendMagnitude(*this, value, false, format);
}

void VString::AppendLong8(SInt64 value, SInt32 format) {
  if ((format >= 1 && format <= 3) || format < 0) {
    AppendReal(double(value), 0);
    return;
  }
  if (format == 16)
    AppendMagnitude(*this, UInt32(value), false, format);
  else if (format >= 17)
    AppendMagnitude(*this, UInt64(value), false, format);
  else
    AppendMagnitude(*this, value < 0 ? UInt64(0) - UInt64(value) : UInt64(value), value < 0,
                    format);
}

void VString::AppendReal(double value, SInt32 format) {
  if (format >= 16 && format <= 21) {
    double t = std::trunc(value);
    SInt32 v = t >= 2147483647.0    ? 2147483647
               : t <= -2147483648.0 ? SInt32(-2147483647 - 1)
                                    : SInt32(t);
    if (std::isnan(value)) v = 0;
    AppendLong(v, format);
    return;
  }
  if (std::isnan(value)) return;
  char text[82];
  std::snprintf(text, sizeof text, "%.15g", value);
  AppendCString(text, kCharSetMacRoman);
}

void VString::FromLongFormatted(SInt32 value, SInt32 format) {
  SetEmpty(false);
  AppendLong(value, format);
  SetNull(false, -1);
}

void VString::FromULong(UInt32 value, SInt32 format) {
  SetEmpty(false);
  AppendULong(value, format);
  SetNull(false, -1);
}

void VString::FromRealFormatted(double value, SInt32 format) {
  SetEmpty(false);
  AppendReal(value, format);
  SetNull(false, -1);
}

void VString::FromWord(SInt16 value, SInt32) { FromLongFormatted(value, 0); }
void VString::FromLong(SInt32 value, SInt32) { FromLongFormatted(value, 0); }

void VString::FromLong8(SInt64 value, SInt32) {
  SetEmpty(false);
  AppendLong8(value, 0);
  SetNull(false, -1);
}

void VString::FromReal(double value, SInt32) { FromRealFormatted(value, 3); }

void VString::FromHour(SInt32 seconds, SInt32) {
  Clear(-1);
  const SInt32 h = seconds / 3600, m = (seconds / 60) % 60, sec = seconds % 60;
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(h), int(m), int(sec));
  AppendCString(text, kCharSetMacRoman);
}

void VString::FromDate(const DateRecord&, SInt32) { Clear(-1); }

void VString::FromBoolean(bool value, SInt32) {
  FromCString(value ? "True" : "False", kCharSetMacRoman);
}

void VString::ApplyTextFormat(const VValue&) {}
void VString::ApplyNumberFormat(const VValue&) {}

SInt32 VString::GetLong(SInt32) const {
  char text[80];
  MacText(*this, text);
  SInt32 value = 0;
  bool negative = false;
  const char* c = text;
  for (; *c; ++c) {
    if (*c == '-' && value == 0)
      negative = true;
    else if (*c == '.' || *c == 'e' || *c == 'E')
      break;
    else if (*c >= '0' && *c <= '9')
      value = SInt32(UInt32(value) * 10u + UInt32(*c - '0'));
  }
  if (*c == '.')
    while (*c && *c != 'e' && *c != 'E') ++c;
  if (*c == 'e' || *c == 'E') {
    SInt32 exponent = 0;
    bool expNegative = false;
    for (++c; *c; ++c) {
      if (*c == '-')
        expNegative = true;
      else if (*c >= '0' && *c <= '9')
        exponent = exponent * 10 + (*c - '0');
    }
    double v = double(value) * std::pow(10.0, expNegative ? -exponent : exponent);
    v = std::trunc(v);
    value = v >= 2147483647.0    ? 2147483647
            : v <= -2147483648.0 ? SInt32(-2147483647 - 1)
                                 : SInt32(v);
  }
  return negative ? SInt32(0u - UInt32(value)) : value;
}

SInt16 VString::GetWord(SInt32 index) const { return SInt16(GetLong(index)); }

SInt64 VString::GetLong8(SInt32) const {
  char text[80];
  MacText(*this, text);
  UInt64 value = 0;
  bool negative = false;
  for (const char* c = text; *c; ++c) {
    if (*c == '-' && value == 0)
      negative = true;
    else if (*c == '.')
      break;
    else if (*c >= '0' && *c <= '9')
      value = value * 10 + UInt64(*c - '0');
  }
  return negative ? SInt64(UInt64(0) - value) : SInt64(value);
}

double VString::ParseReal(UniChar decimalSeparator) const {
  char text[80];
  MacText(*this, text);
  double sum = 0, sign = 1;
  const char* c = text;
  for (; *c; ++c) {
    if (*c == '-')
      sign = -1;
    else if (UniChar(UInt8(*c)) == decimalSeparator || *c == 'e' || *c == 'E')
      break;
    else if (*c >= '0' && *c <= '9')
      sum = sum * 10 + (*c - '0');
  }
  if (*c && UniChar(UInt8(*c)) == decimalSeparator) {
    double scale = 0.1;
    for (++c; *c; ++c) {
      if (UniChar(UInt8(*c)) == decimalSeparator) return sum * sign;
      if (*c == 'e' || *c == 'E') break;
      if (*c >= '0' && *c <= '9') {
        sum += (*c - '0') * scale;
        scale /= 10;
      }
    }
  }
  if (*c == 'e' || *c == 'E') {
    SInt32 exponent = 0;
    bool expNegative = false;
    for (++c; *c; ++c) {
      if (*c == '-')
        expNegative = true;
      else if (*c >= '0' && *c <= '9')
        exponent = exponent * 10 + (*c - '0');
    }
    sum *= std::pow(10.0, expNegative ? -exponent : exponent);
  }
  return sum * sign;
}

double VString::GetReal(SInt32) const { return ParseReal('.'); }

SInt32 VString::GetHour(SInt32) const { return SInt32(-2147483647 - 1); }

void VString::GetDate(DateRecord& date, SInt32) const { date = DateRecord{}; }

bool VString::GetBoolean(SInt32) const {
  return CompareWithCString("1", kCharSetMacRoman, false) == 0 ||
         CompareWithCString("true", kCharSetMacRoman, false) == 0;
}
