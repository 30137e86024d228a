#include "language/core/DisplayFormats.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/PseudoResources.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/NumberText.h"
#include "framework/system/PStrings.h"
#include "framework/system/RealFunctions.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"
#include "shell/ApplicationGlobals.h"

namespace {

bool IsNumberText(ConstStr255Param text) {
  SInt16 index = 1;
  UInt8 valid = 0;
  ScanDecimalText(text, &index, &valid);
  return valid != 0;
}

// Keeps digits, '-', 'E', 'e' and the separator, which becomes '.'.
void KeepNumberCharacters(ConstStr255Param text, UInt8 separator, StringPtr out) {
  UInt8 n = 0;
  for (int i = 1; i <= text[0]; ++i) {
    const UInt8 c = text[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == 'E' || c == 'e') {
      out[++n] = c;
    } else if (c == separator) {
      out[++n] = '.';
    }
  }
  out[0] = n;
}

void SetZero(StringPtr text) {
  text[0] = 1;
  text[1] = '0';
}

}  // namespace

double TextToReal(ConstStr255Param text, double* result, bool useDot) {
  const UInt8 separator = useDot ? UInt8('.') : UInt8(shell::AppGlobals().systemDecimalSeparator);
  Str255 cut;
  CopyPString(text, cut, 81);
  Str255 number;
  if (TextSettings().doubleByteScriptActive != 0 && IsNumberText(cut)) {
    CopyPString(cut, number, 256);
  } else {
    KeepNumberCharacters(cut, separator, number);
    if (number[0] == 1 && number[1] == '.') number[0] = 0;
    if (TextSettings().doubleByteScriptActive == 0) {
      // Characters that cannot begin a number go from the front, so "--5"
      // reads as "-5".
      while (number[0] > 0 && !IsNumberText(number)) DeletePStringChars(number, 1, 1);
    }
    if (number[0] == 0) SetZero(number);
  }
  *result = DecimalTextToDouble(number);
  return *result;
}

namespace language {

namespace {

using Text = std::string;

Text FromPString(ConstStr255Param s) { return Text(reinterpret_cast<const char*>(s + 1), s[0]); }

// Writes the text, cut to `limit` characters, as a length-prefixed string.
void ToPString(const Text& text, StringPtr out, size_t limit) {
  const size_t n = text.size() < limit ? text.size() : limit;
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// The value's bytes right after the text, where the scientific format reads them.
void AppendNumberBytes(StringPtr out, double value) {
  std::memcpy(out + 1 + out[0], &value, sizeof value);
}

char SystemSeparator() { return shell::AppGlobals().systemDecimalSeparator; }

// The characters of 'COM#' 8 that the formats read.
struct FormatChars {
  char dropped;  // digit placeholder removed when vacant (#)
  char blanked;  // digit placeholder blanked when vacant (^)
  char fill;     // placeholder that keeps itself and fills the literals between (*)
  char zero;     // placeholder that keeps itself and is never vacant (0)
  char section;  // section separator
  char blank;    // the blank character
  char prefix;   // prefix of the special formats
};

FormatChars CurrentFormatChars() {
  const auto& b = shell::AppGlobals().displayFormats;
  return {char(b[0]), char(b[1]), char(b[2]), char(b[3]), char(b[5]), char(b[6]), char(b[7])};
}

bool IsPlaceholder(const FormatChars& f, char c) {
  return c == f.dropped || c == f.blanked || c == f.fill || c == f.zero;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Step 5 of the real's text: the last digits of a 19-digit conversion are
// noise. The digit `position` characters from the end decides: a 9 rounds up
// at it, a 0 cuts the run of zeros that ends there.
void RemoveRoundingNoise(Text& text, char separator, SInt16 position) {
  const size_t p = text.find(separator);
  if (text.size() <= 15 || p == Text::npos) return;
  // Positions here are 0-based; the rule compares 1-based ones.
  if (p + 1 + size_t(position) >= text.size()) return;
  const size_t c = text.size() - size_t(position) - 1;
  if (text[c] == '9') {
    text.resize(c + 1);
    size_t i = c;
    for (;;) {
      if (text[i] == separator) {
        text.resize(i);
      } else if (text[i] == '9') {
        text[i] = '0';
      } else {
        ++text[i];
        return;
      }
      if (i == 0) {
        text.insert(text.begin(), '1');
        return;
      }
      --i;
    }
  } else if (text[c] == '0') {
    size_t start = c;
    while (start > p + 1 && text[start - 1] == '0') --start;
    text.resize(start);
    if (text.size() == p + 1) text.resize(p);
  }
}

}  // namespace

SInt16 FindCharInString(UInt8 character, ConstStr255Param string) {
  for (SInt16 i = 1; i <= string[0]; ++i) {
    if (string[i] == character) return i;
  }
  return 0;
}

void RealToText(const double* value, Str255 out, bool useDot) {
  const double x = *value;
  out[0] = 0;
  if (std::isnan(x)) {
    AppendNumberBytes(out, x);
    return;
  }
  const char separator = useDot ? '.' : SystemSeparator();
  Text text;
  if (x == 0) {
    text = "0";
  } else {
    const double magnitude = std::fabs(x);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.18e", magnitude);
    const Text scientific = buffer;
    const size_t exponentAt = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + exponentAt + 1);
    if (exponent < -15 || exponent > 15 || std::isinf(magnitude)) {
      std::snprintf(buffer, sizeof buffer, "%.5e", magnitude);
      text = buffer;
      const size_t point = text.find('.');
      if (point != Text::npos) text[point] = separator;
      if (x < 0) text.insert(text.begin(), '-');
      ToPString(text, out, 80);
      AppendNumberBytes(out, x);
      return;
    }
    const Text digits = scientific.substr(0, 1) + scientific.substr(2, exponentAt - 2);
    if (exponent >= 0) {
      text =
          digits.substr(0, size_t(exponent) + 1) + separator + digits.substr(size_t(exponent) + 1);
    } else {
      text = Text("0") + separator + Text(size_t(-exponent - 1), '0') + digits;
    }
    // The separator actually written decides, so a text written with '.'
    // under a ',' system separator is rounded as well.
    RemoveRoundingNoise(text, separator, kRealDisplayRoundingPosition);
    if (x < 0) text.insert(text.begin(), '-');
    if (text.find(separator) != Text::npos) {
      while (text.size() > 1 && text.back() == '0') text.pop_back();
      if (text.size() > 1 && text.back() == separator) text.pop_back();
    }
  }
  ToPString(text, out, 80);
  AppendNumberBytes(out, x);
}

void LookUpNamedFormat(Str255 out, ConstStr255Param format) {
  out[0] = 0;
  if (format[0] < 1) return;
  Str255 name;
  name[0] = UInt8(format[0] - 1);
  std::memcpy(name + 1, format + 2, name[0]);
  Handle list = GetPseudoResource('STQ7', 0, false);
  if (list == nullptr) return;
  MakePseudoResourceNonPurgeable(list);
  LockPseudoResource(list);
  const Size size = GetHandleSize(list);
  const auto* bytes = reinterpret_cast<const UInt8*>(*list);
  constexpr Size kEntrySize = 114;
  const SInt32 count = size >= 2 ? SInt16((bytes[0] << 8) | bytes[1]) : 0;
  for (SInt32 i = 0; i < count && 2 + (i + 1) * kEntrySize <= size; ++i) {
    const UInt8* entry = bytes + 2 + i * kEntrySize;
    Str255 entryName;
    CopyPString(entry, entryName, 32);
    if (CompareVariableNames(entryName, name) == 0) {
      CopyPString(entry + 32, out, 82);
      break;
    }
  }
  UnlockPseudoResource(list);
  MakePseudoResourcePurgeable(list);
}

namespace {

// Steps 4 to 11 of a number format: the number text laid into one section.
Text LayNumberIntoFormat(const FormatChars& f, Text t, const Text& format, bool sectioned) {
  const char point = SystemSeparator();
  const size_t split = t.find(point);
  Text integer = split == Text::npos ? t : t.substr(0, split);
  const Text fraction = split == Text::npos ? Text() : t.substr(split + 1);
  if (integer.size() > 31) integer.resize(31);
  Text o = format;
  const size_t q = format.find(point);
  const size_t integerEnd = q == Text::npos ? o.size() : q;

  bool fractionAllZero = true;
  if (q != Text::npos) {
    size_t next = 0;
    std::vector<size_t> zeroPositions;
    for (size_t i = q + 1; i < o.size() && next < fraction.size(); ++i) {
      if (!IsPlaceholder(f, o[i])) continue;
      const char digit = fraction[next++];
      if (digit != '0') fractionAllZero = false;
      if (digit == '0') zeroPositions.push_back(i);
      o[i] = digit;
    }
    if (fractionAllZero) {
      for (size_t i : zeroPositions) o[i] = format[i];
    }
  }

  size_t remaining = integer.size();
  bool nonZeroPlaced = false;
  bool zeroRemembered = false;
  size_t rememberedAt = 0;
  for (size_t i = integerEnd; i-- > 0 && remaining > 0;) {
    if (!IsPlaceholder(f, o[i])) continue;
    const char digit = integer[--remaining];
    if (digit == '0' && !nonZeroPlaced && !zeroRemembered) {
      zeroRemembered = true;
      rememberedAt = i;
      continue;
    }
    if (digit >= '1' && digit <= '9') nonZeroPlaced = true;
    o[i] = digit;
  }
  if (zeroRemembered && nonZeroPlaced) o[rememberedAt] = '0';
  if (remaining > 0 && remaining < integer.size()) return Text(format.size(), '<');

  // Vacant fraction placeholders, each kind from its first to its last.
  if (q != Text::npos) {
    auto span = [&](char kind, size_t& first, size_t& last) {
      first = last = Text::npos;
      for (size_t i = q + 1; i < o.size(); ++i) {
        if (o[i] != kind) continue;
        if (first == Text::npos) first = i;
        last = i;
      }
      return first != Text::npos;
    };
    size_t first = 0, last = 0;
    if (span(f.fill, first, last)) {
      for (size_t i = first; i <= last; ++i) o[i] = f.fill;
    }
    if (span(f.blanked, first, last)) {
      if (fractionAllZero) first = q;
      for (size_t i = first; i <= last; ++i) o[i] = f.blank;
    }
    if (span(f.dropped, first, last)) {
      if (fractionAllZero && first == q + 1) first = q;
      o.erase(first, last - first + 1);
    }
  }

  // Vacant integer placeholders: each span reaches right over the literals up
  // to the first digit, taking along a minus sign it meets.
  size_t end = integerEnd;
  for (char kind : {f.fill, f.blanked, f.dropped}) {
    size_t first = Text::npos, last = 0;
    for (size_t i = 0; i < end; ++i) {
      if (o[i] != kind) continue;
      if (first == Text::npos) first = i;
      last = i;
    }
    if (first == Text::npos) continue;
    bool minus = false;
    while (last + 1 < end && !IsDigit(o[last + 1])) {
      ++last;
      if (o[last] == '-' && !sectioned) minus = true;
    }
    if (kind == f.dropped) {
      o.erase(first, last - first + 1);
      if (minus) o.insert(o.begin() + long(first), '-');
      end -= last - first + 1 - (minus ? 1 : 0);
    } else {
      for (size_t i = first; i <= last; ++i) o[i] = kind == f.fill ? f.fill : f.blank;
      if (minus) o[last] = '-';
    }
  }
  return o;
}

// The special formats: hexadecimal, time and scientific.
Text ApplySpecialFormat(ConstStr255Param numberText, const Text& format) {
  const Text t = FromPString(numberText);
  const char kind = format.size() > 1 ? format[1] : 0;
  if (kind == '$') {
    size_t width = format.size() - 2;
    if (width > 32) width = 32;
    Str255 hex;
    LongToHexText(UInt32(PStringToLong(numberText)), hex, false);
    Text digits = FromPString(hex);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    Text result = "$" + digits;
    if (result.size() > 31) result.resize(31);
    return result;
  }
  if (kind == 'x' || kind == 'X') {
    Str255 hex;
    LongToHexText(UInt32(PStringToLong(numberText)), hex, true);
    return FromPString(hex);
  }
  if (kind == '/') {
    SInt32 seconds = 0;
    if (t.find(SystemSeparator()) != Text::npos) {
      double real = 0;
      TextToReal(numberText, &real, false);
      seconds = RoundToLong(&real);
    } else {
      seconds = PStringToLong(numberText);
    }
    Str255 out;
    TimeToText(seconds, out, SInt16(format.size() > 2 ? format[2] - '0' : 0));
    return FromPString(out);
  }
  Str255 rest;
  ToPString(format.substr(1), rest, 255);
  SInt32 digits = PStringToLong(rest);
  if (digits < 1) digits = 3;
  if (digits > 18) digits = 18;
  double value = 0;
  std::memcpy(&value, numberText + 1 + numberText[0], sizeof value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", int(digits - 1), value);
  return buffer;
}

// The format as the two format routines use it: cut to 80, a lone control
// character is no format, a vertical bar names a stored format.
Text EffectiveFormat(ConstStr255Param format) {
  Str255 copy;
  CopyPString(format, copy, 81);
  if (copy[0] == 1 && copy[1] < 32) return Text();
  if (copy[0] > 0 && copy[1] == '|') {
    Str255 named;
    LookUpNamedFormat(named, copy);
    return FromPString(named);
  }
  return FromPString(copy);
}

}  // namespace

void ApplyDisplayFormat(Str255 text, ConstStr255Param format) {
  if (text[0] == 0 || format[0] == 0) return;
  const Text f = EffectiveFormat(format);
  if (f.empty()) return;
  const FormatChars chars = CurrentFormatChars();
  double value = 0;
  std::memcpy(&value, text + 1 + text[0], sizeof value);
  Text result;
  if (f[0] == chars.prefix) {
    result = ApplySpecialFormat(text, f);
  } else {
    Text t = FromPString(text);
    if (t.find('e') != Text::npos) return;
    Text sections[3];
    int count = 0;
    size_t start = 0;
    while (count < 2) {
      const size_t at = f.find(chars.section, start);
      if (at == Text::npos) break;
      sections[count++] = f.substr(start, at - start);
      start = at + 1;
    }
    sections[count++] = f.substr(start);
    Text section = f;
    if (count == 3 && t == "0") {
      result = sections[2];
    } else {
      if (count >= 2) {
        const size_t minus = t.find('-');
        if (minus != Text::npos) {
          t.erase(minus, 1);
          section = sections[1];
        } else {
          section = sections[0];
        }
      }
      result = LayNumberIntoFormat(chars, t, section, count >= 2);
    }
  }
  ToPString(result, text, 80);
  AppendNumberBytes(text, value);
}

void ApplyTextDisplayFormat(Str255 text, ConstStr255Param format) {
  if (text[0] == 0 || format[0] < 2) return;
  const Text f = EffectiveFormat(format);
  if (f.size() < 2) return;
  const FormatChars chars = CurrentFormatChars();
  const Text v = FromPString(text);
  Text o = f;
  size_t remaining = v.size();
  for (size_t i = o.size(); i-- > 0 && remaining > 0;) {
    if (IsPlaceholder(chars, o[i])) o[i] = v[--remaining];
  }
  const size_t first = o.find(chars.dropped);
  if (first != Text::npos) o.erase(first, o.rfind(chars.dropped) - first + 1);
  ToPString(o, text, 80);
}

}  // namespace language
