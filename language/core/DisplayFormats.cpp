#include "language/core/DisplayFormats.h"

#include <algorithm>
#include <array>
#include <charconv>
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
#include "language/core/MethodResources.h"
#include "platform/Script.h"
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

DoubleByteFormatSettings& DoubleByteFormats() {
  static DoubleByteFormatSettings settings;
  return settings;
}

namespace {

using Text = std::string;
// A text as its characters: a byte, or in a double-byte script a two-byte
// character as first byte * 256 + second, so that the second byte of a
// character never passes for a placeholder, a digit or a separator.
using Chars = std::u16string;

bool DoubleByteMode() { return TextSettings().doubleByteScriptActive != 0; }

Chars ToChars(const UInt8* bytes, size_t n) {
  Chars chars;
  const bool doubleByte = DoubleByteMode();
  for (size_t i = 0; i < n; ++i) {
    if (doubleByte && i + 1 < n &&
        CharacterByteType(bytes, SInt16(i), smCurrentScript) == smFirstByte) {
      chars.push_back(char16_t((bytes[i] << 8) | bytes[i + 1]));
      ++i;
    } else {
      chars.push_back(char16_t(bytes[i]));
    }
  }
  return chars;
}

Chars ToChars(const Text& text) {
  return ToChars(reinterpret_cast<const UInt8*>(text.data()), text.size());
}

Text FromChars(const Chars& chars) {
  Text text;
  for (char16_t c : chars) {
    if (c > 0xFF) text.push_back(char(c >> 8));
    text.push_back(char(c & 0xFF));
  }
  return text;
}

Text FromPString(ConstStr255Param s) { return Text(reinterpret_cast<const char*>(s + 1), s[0]); }

// Writes the text as a length-prefixed string of at most 80 characters,
// never cutting a two-byte character in half.
void ToPString(const Text& text, StringPtr out) {
  const size_t n = text.size() < 255 ? text.size() : 255;
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
  TruncatePString(out, 80);
}

// The value's bytes right after the text, where the scientific format reads them.
void AppendNumberBytes(StringPtr out, double value) {
  std::memcpy(out + 1 + out[0], &value, sizeof value);
}

char SystemSeparator() { return shell::AppGlobals().systemDecimalSeparator; }

// The characters of 'COM#' 8 that the formats read, and the digits and minus
// sign of the script.
struct FormatChars {
  char16_t dropped;  // digit placeholder removed when vacant (#)
  char16_t blanked;  // digit placeholder blanked when vacant (^)
  char16_t fill;     // placeholder that keeps itself and fills the literals between (*)
  char16_t zero;     // placeholder that keeps itself and is never vacant (0)
  char16_t section;  // section separator
  char16_t blank;    // the blank character
  char16_t prefix;   // prefix of the special formats
  char16_t minus;    // '-', or byte 9 in a double-byte script
  // The characters that start a run of ten digits: '0' alone, or the
  // script's three digit-zero characters.
  std::array<char16_t, 3> digitZeros;
  size_t zeroCount;

  bool IsPlaceholder(char16_t c) const {
    return c == dropped || c == blanked || c == fill || c == zero;
  }
  // The digit's value, or -1 for a character that is no digit.
  int DigitValue(char16_t c) const {
    for (size_t i = 0; i < zeroCount; ++i) {
      if (c >= digitZeros[i] && c <= digitZeros[i] + 9) return c - digitZeros[i];
    }
    return -1;
  }
  bool IsDigit(char16_t c) const { return DigitValue(c) >= 0; }
  bool IsZeroDigit(char16_t c) const { return DigitValue(c) == 0; }
  bool IsNonZeroDigit(char16_t c) const { return DigitValue(c) > 0; }
};

FormatChars CurrentFormatChars() {
  const auto& b = shell::AppGlobals().displayFormats;
  FormatChars f{};
  f.dropped = char16_t(UInt8(b[0]));
  f.blanked = char16_t(UInt8(b[1]));
  f.fill = char16_t(UInt8(b[2]));
  f.zero = char16_t(UInt8(b[3]));
  f.section = char16_t(UInt8(b[5]));
  f.blank = char16_t(UInt8(b[6]));
  f.prefix = char16_t(UInt8(b[7]));
  if (DoubleByteMode()) {
    f.minus = char16_t(UInt8(b[9]));
    for (size_t i = 0; i < 3; ++i) f.digitZeros[i] = DoubleByteFormats().digitZeros[i];
    f.zeroCount = 3;
  } else {
    f.minus = u'-';
    f.digitZeros[0] = u'0';
    f.zeroCount = 1;
  }
  return f;
}

// A real's text while it is made: the few characters a real has, kept on
// the stack (a report or an export makes one per value), with the string
// operations the steps below use.
class RealText {
 public:
  static constexpr size_t npos = Text::npos;
  size_t size() const { return size_; }
  char& operator[](size_t i) { return chars_[i]; }
  char back() const { return chars_[size_ - 1]; }
  void pop_back() { --size_; }
  void resize(size_t n) { size_ = n; }  // only ever shorter
  char* begin() { return chars_; }
  const char* data() const { return chars_; }
  size_t find(char c) const {
    const void* at = std::memchr(chars_, c, size_);
    return at != nullptr ? size_t(static_cast<const char*>(at) - chars_) : npos;
  }
  void push_back(char c) { chars_[size_++] = c; }
  void append(const char* text, size_t n) {
    std::memcpy(chars_ + size_, text, n);
    size_ += n;
  }
  void append(size_t n, char c) {
    std::memset(chars_ + size_, c, n);
    size_ += n;
  }
  void insert(char* at, char c) {
    std::memmove(at + 1, at, size_t(chars_ + size_ - at));
    *at = c;
    ++size_;
  }

 private:
  // Two characters, 15 zeros after the separator and 19 digits at most,
  // then a sign and a carried digit.
  char chars_[48];
  size_t size_ = 0;
};

// Step 5 of the real's text: the last digits of a 19-digit conversion are
// noise. The digit `position` characters from the end decides: a 9 rounds up
// at it, a 0 cuts the run of zeros that ends there.
void RemoveRoundingNoise(RealText& text, char separator, SInt16 position) {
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
  const bool doubleByte = DoubleByteMode();
  for (SInt16 i = 1; i <= string[0]; ++i) {
    if (string[i] != character) continue;
    if (doubleByte && CharacterByteType(string + 1, SInt16(i - 1), smCurrentScript) == smLastByte)
      continue;
    return i;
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
  RealText text;
  if (x == 0) {
    text.push_back('0');
  } else {
    const double magnitude = std::fabs(x);
    char buffer[64];
    // The same correctly rounded digits as printf's "%.18e", without its
    // arbitrary-precision arithmetic: an export writes a real per record.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 18);
    *written.ptr = 0;
    // An infinity's text has no exponent.
    const char* e = std::strchr(buffer, 'e');
    const int exponent = e != nullptr ? std::atoi(e + 1) : 0;
    if (e == nullptr || exponent < -15 || exponent > 15 || std::isinf(magnitude)) {
      std::snprintf(buffer, sizeof buffer, "%.5e", magnitude);
      Text scientific = buffer;
      const size_t point = scientific.find('.');
      if (point != Text::npos) scientific[point] = separator;
      if (x < 0) scientific.insert(scientific.begin(), '-');
      ToPString(scientific, out);
      AppendNumberBytes(out, x);
      return;
    }
    // The 19 digits without the scientific form's point.
    char digits[24];
    digits[0] = buffer[0];
    const size_t digitCount = size_t(e - buffer) - 1;
    std::memcpy(digits + 1, buffer + 2, digitCount - 1);
    if (exponent >= 0) {
      const size_t whole = size_t(exponent) + 1;
      text.append(digits, whole);
      text.push_back(separator);
      text.append(digits + whole, digitCount - whole);
    } else {
      text.push_back('0');
      text.push_back(separator);
      text.append(size_t(-exponent - 1), '0');
      text.append(digits, digitCount);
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
  ToPString(Text(text.data(), text.size()), out);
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
  if (out[0] == 0 || out[1] != ':') return;
  // A stored ":list,item" stands for an item of the application's lists. A
  // reference that names no item is no format: laid out as one, its
  // characters would replace the value.
  if (out[0] > 40) out[0] = 40;
  Str255 reference;
  CopyPString(out, reference, 256);
  ResolveStringRef(out);
  if (std::memcmp(out, reference, size_t(reference[0]) + 1) == 0) out[0] = 0;
}

namespace {

// Steps 4 to 11 of a number format: the number text laid into one section.
Chars LayNumberIntoFormat(const FormatChars& f, const Chars& t, const Chars& format,
                          bool sectioned) {
  const char16_t point = char16_t(UInt8(SystemSeparator()));
  const size_t split = t.find(point);
  Chars integer = split == Chars::npos ? t : t.substr(0, split);
  const Chars fraction = split == Chars::npos ? Chars() : t.substr(split + 1);
  if (integer.size() > 31) integer.resize(31);
  Chars o = format;
  const size_t q = format.find(point);
  const size_t integerEnd = q == Chars::npos ? o.size() : q;

  bool fractionAllZero = true;
  if (q != Chars::npos) {
    size_t next = 0;
    std::vector<size_t> zeroPositions;
    for (size_t i = q + 1; i < o.size() && next < fraction.size(); ++i) {
      if (!f.IsPlaceholder(o[i])) continue;
      const char16_t digit = fraction[next++];
      if (f.IsZeroDigit(digit)) {
        zeroPositions.push_back(i);
      } else {
        fractionAllZero = false;
      }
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
  char16_t rememberedZero = 0;
  for (size_t i = integerEnd; i-- > 0 && remaining > 0;) {
    if (!f.IsPlaceholder(o[i])) continue;
    const char16_t digit = integer[--remaining];
    if (f.IsZeroDigit(digit) && !nonZeroPlaced && !zeroRemembered) {
      zeroRemembered = true;
      rememberedAt = i;
      rememberedZero = digit;
      continue;
    }
    if (f.IsNonZeroDigit(digit)) nonZeroPlaced = true;
    o[i] = digit;
  }
  if (zeroRemembered && nonZeroPlaced) o[rememberedAt] = rememberedZero;
  if (remaining > 0 && remaining < integer.size()) return Chars(format.size(), u'<');

  // Vacant fraction placeholders, each kind from its first to its last.
  if (q != Chars::npos) {
    auto span = [&](char16_t kind, size_t& first, size_t& last) {
      first = last = Chars::npos;
      for (size_t i = q + 1; i < o.size(); ++i) {
        if (o[i] != kind) continue;
        if (first == Chars::npos) first = i;
        last = i;
      }
      return first != Chars::npos;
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
  for (char16_t kind : {f.fill, f.blanked, f.dropped}) {
    size_t first = Chars::npos, last = 0;
    for (size_t i = 0; i < end; ++i) {
      if (o[i] != kind) continue;
      if (first == Chars::npos) first = i;
      last = i;
    }
    if (first == Chars::npos) continue;
    bool minus = false;
    while (last + 1 < end && !f.IsDigit(o[last + 1])) {
      ++last;
      if (o[last] == f.minus && !sectioned) minus = true;
    }
    if (kind == f.dropped) {
      o.erase(first, last - first + 1);
      if (minus) o.insert(o.begin() + long(first), f.minus);
      end -= last - first + 1 - (minus ? 1 : 0);
    } else {
      for (size_t i = first; i <= last; ++i) o[i] = kind == f.fill ? f.fill : f.blank;
      if (minus) o[last] = f.minus;
    }
  }
  return o;
}

// In a right-to-left script a number laid into a format that begins with a
// character of the script reads from its other end: the run from the first
// digit or minus sign to the last is turned round.
void ReverseNumberForRightToLeft(const FormatChars& f, Chars& o) {
  if (!DoubleByteFormats().rightToLeft || o.empty() || o[0] <= 127) return;
  auto isNumberChar = [&f](char16_t c) { return f.IsDigit(c) || c == f.minus; };
  const auto first = std::find_if(o.begin(), o.end(), isNumberChar);
  if (first == o.end()) return;
  const auto last = std::find_if(o.rbegin(), o.rend(), isNumberChar).base();
  std::reverse(first, last);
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
  rest[0] = UInt8(format.size() - 1);
  std::memcpy(rest + 1, format.data() + 1, rest[0]);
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
  const Text effective = EffectiveFormat(format);
  if (effective.empty()) return;
  const FormatChars chars = CurrentFormatChars();
  const Chars f = ToChars(effective);
  double value = 0;
  std::memcpy(&value, text + 1 + text[0], sizeof value);
  Text result;
  if (f[0] == chars.prefix) {
    result = ApplySpecialFormat(text, effective);
  } else {
    Chars t = ToChars(text + 1, text[0]);
    if (t.find(u'e') != Chars::npos) return;
    Chars sections[3];
    int count = 0;
    size_t start = 0;
    while (count < 2) {
      const size_t at = f.find(chars.section, start);
      if (at == Chars::npos) break;
      sections[count++] = f.substr(start, at - start);
      start = at + 1;
    }
    sections[count++] = f.substr(start);
    Chars laid;
    if (count == 3 && t.size() == 1 && chars.IsZeroDigit(t[0])) {
      laid = sections[2];
    } else {
      Chars section = f;
      if (count >= 2) {
        const size_t minus = t.find(chars.minus);
        if (minus != Chars::npos) {
          t.erase(minus, 1);
          section = sections[1];
        } else {
          section = sections[0];
        }
      }
      laid = LayNumberIntoFormat(chars, t, section, count >= 2);
      ReverseNumberForRightToLeft(chars, laid);
    }
    result = FromChars(laid);
  }
  ToPString(result, text);
  AppendNumberBytes(text, value);
}

void ApplyTextDisplayFormat(Str255 text, ConstStr255Param format) {
  if (text[0] == 0 || format[0] < 2) return;
  const Chars f = ToChars(EffectiveFormat(format));
  if (f.size() < 2) return;
  const FormatChars chars = CurrentFormatChars();
  const Chars v = ToChars(text + 1, text[0]);
  Chars o = f;
  size_t remaining = v.size();
  for (size_t i = o.size(); i-- > 0 && remaining > 0;) {
    if (chars.IsPlaceholder(o[i])) o[i] = v[--remaining];
  }
  const size_t first = o.find(chars.dropped);
  if (first != Chars::npos) o.erase(first, o.rfind(chars.dropped) - first + 1);
  ToPString(FromChars(o), text);
}

}  // namespace language
