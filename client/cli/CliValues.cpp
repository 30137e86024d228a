/*
 * Converts values between the command line, the server's big-endian wire form and the output tree.
 * An argument goes through ParseCliTypedValue into a typed value, which AppendCliValue writes as a
 * type byte and its payload. In the other direction ReadCliValue reads the type byte, picks a
 * reader for the payload and builds an object to print. Texts and names are Mac Roman on the wire
 * and UTF-8 on the user's side, so they are converted on each crossing. Variable names take a
 * similar route into and out of a fixed-size descriptor.
 */
#include "client/cli/CliValues.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/Extended80.h"
#include "platform/TextEncoding.h"

namespace q7cli {

// Only the low 16 bits are written, high byte first: 258 becomes 01 02 and -2 becomes FF FE.
void AppendCliInt16(CliBytes* bytes, int32_t value) {
  const auto v = uint16_t(value);
  bytes->push_back(uint8_t(v >> 8));
  bytes->push_back(uint8_t(v));
}

void AppendCliInt32(CliBytes* bytes, int64_t value) {
  const auto v = uint32_t(value);
  for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(uint8_t(v >> shift));
}

int16_t CliInt16At(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

// Each byte is widened to uint32_t before its shift, since shifting a promoted int by 24 could run
// into the sign bit.
int32_t CliInt32At(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
                 uint32_t(p[3]));
}

namespace {

bool CliValueDigitsOnly(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsCliLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, because it indexes the table directly; ParseCliDate tests the
// month before calling.
int CliDaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsCliLeapYear(year) ? 29 : kDays[month - 1];
}

// "YYYY-MM-DD" between the exclamation marks.
bool ParseCliDate(std::string_view text, CliTypedValue* value) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!CliValueDigitsOnly(y) || !CliValueDigitsOnly(m) || !CliValueDigitsOnly(d)) return false;
  const int year = std::stoi(std::string(y)), month = std::stoi(std::string(m)),
            day = std::stoi(std::string(d));
  // The all-zero date is let through as the empty date. Any other date must exist: 2024-02-29
  // passes, 2023-02-29 does not, and 0000-01-01 fails on its year.
  const bool empty = year == 0 && month == 0 && day == 0;
  if (!empty &&
      (year < 1 || month < 1 || month > 12 || day < 1 || day > CliDaysInMonth(year, month)))
    return false;
  value->type = kCliDate;
  value->year = int16_t(year);
  value->month = int16_t(month);
  value->day = int16_t(day);
  return true;
}

// "H:MM:SS" between the question marks.
bool ParseCliTime(std::string_view text, CliTypedValue* value) {
  // The hours may have one to six digits, so the first colon fixes the rest: in 12:05:09 it is at
  // 2, the length must be 8 and the second colon must be at 5.
  const size_t first = text.find(':');
  if (first == std::string_view::npos || text.size() != first + 6 || text[first + 3] != ':')
    return false;
  const std::string_view h = text.substr(0, first), m = text.substr(first + 1, 2),
                         s = text.substr(first + 4, 2);
  if (h.size() > 6 || !CliValueDigitsOnly(h) || !CliValueDigitsOnly(m) || !CliValueDigitsOnly(s))
    return false;
  const long hours = std::stol(std::string(h));
  const int minutes = std::stoi(std::string(m)), seconds = std::stoi(std::string(s));
  if (minutes > 59 || seconds > 59 || hours * 3600 + minutes * 60 + seconds > INT32_MAX)
    return false;
  value->type = kCliTime;
  // Times are held as a count of seconds: 1:02:03 gives 3600 + 120 + 3 = 3723.
  value->integer = int32_t(hours * 3600 + minutes * 60 + seconds);
  return true;
}

// Expects the surrounding quotes to be there still, as ParseCliTypedValue has checked; the loop
// skips the first and last character.
bool ParseCliText(std::string_view quoted, CliTypedValue* value, std::string* message) {
  std::string text;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"') {
      *message = "a quote inside a text is written \\\"";
      return false;
    }
    if (c == '\\') {
      // The character after a backslash must lie before the closing quote, so an argument ending
      // in a lone backslash and a quote is refused rather than taking that quote as text.
      if (i + 2 >= quoted.size() || (quoted[i + 1] != '"' && quoted[i + 1] != '\\')) {
        *message = "in a text, \\ comes before \" or \\ only";
        return false;
      }
      c = quoted[++i];
    }
    text.push_back(c);
  }
  // The server keeps texts in Mac Roman; the command line is UTF-8.
  std::string macRoman;
  if (!Utf8ToMacRoman(text, &macRoman)) {
    *message = "the text " + std::string(quoted) +
               " holds a character that the server's character set (Mac Roman) lacks, or "
               "bytes that are no UTF-8";
    return false;
  }
  // The length is tested after conversion because the wire counts Mac Roman bytes, in a signed
  // 16-bit field whose highest value is 32767.
  if (macRoman.size() > 32767) {
    *message = "a text is at most 32767 bytes";
    return false;
  }
  value->type = kCliText;
  value->text = std::move(macRoman);
  return true;
}

// Whole numbers that fit 32 bits become longints and the rest become reals: 5 is a longint, while
// 5.0 and 3000000000 are reals.
bool ParseCliNumber(std::string_view text, CliTypedValue* value) {
  std::string_view body = text;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
  // Besides refusing an empty argument before text[0] is read below, this keeps out words such as
  // inf and nan, which std::from_chars would accept as doubles.
  if (body.empty() || !(body[0] == '.' || (body[0] >= '0' && body[0] <= '9'))) return false;
  if (CliValueDigitsOnly(body)) {
    int64_t n = 0;
    // std::from_chars takes a leading minus but no plus, so the plus is dropped first.
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error == std::errc() && end == digits.data() + digits.size() && n >= INT32_MIN &&
        n <= INT32_MAX) {
      value->type = kCliLongint;
      value->integer = int32_t(n);
      return true;
    }
  }
  double d = 0;
  const std::string_view number = text[0] == '+' ? text.substr(1) : text;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), d);
  // Leftover characters mean failure, so 12abc is refused instead of being read as 12; a number
  // beyond the range of a double fails too.
  if (error != std::errc() || end != number.data() + number.size()) return false;
  value->type = kCliReal;
  value->real = d;
  return true;
}

}  // namespace

// The form of the argument alone decides its type: quotes mark a text, exclamation marks a date,
// question marks a time. The words true and false must be in lower case. The size tests stop a
// single mark from serving as both opening and closing one; it then falls through to the number
// parser and fails there.
bool ParseCliTypedValue(std::string_view argument, CliTypedValue* value, std::string* message) {
  *value = CliTypedValue();
  message->clear();
  const std::string_view a = argument;
  bool ok = false;
  if (a == "true" || a == "false") {
    value->type = kCliBoolean;
    value->integer = a == "true" ? 1 : 0;
    ok = true;
  } else if (a.size() >= 2 && a.front() == '"' && a.back() == '"') {
    ok = ParseCliText(a, value, message);
  } else if (a.size() >= 2 && a.front() == '!' && a.back() == '!') {
    ok = ParseCliDate(a.substr(1, a.size() - 2), value);
    if (!ok) *message = "a date is written !YYYY-MM-DD! (a real date, or !0000-00-00!)";
  } else if (a.size() >= 2 && a.front() == '?' && a.back() == '?') {
    ok = ParseCliTime(a.substr(1, a.size() - 2), value);
    if (!ok) *message = "a time is written ?H:MM:SS?";
  } else {
    ok = ParseCliNumber(a, value);
  }
  // Fills in the general message only where the parser for the chosen form has left none, so the
  // more exact text messages survive.
  if (!ok && message->empty())
    *message = "\"" + std::string(argument) +
               "\" is not a value: write a number, \"a text\" in quotes, !YYYY-MM-DD!, "
               "?H:MM:SS?, true or false";
  return ok;
}

// The payload layouts must stay in step with what ReadCliValue reads for the same type byte. A
// type without a case here is written as its type byte alone.
void AppendCliValue(CliBytes* bytes, const CliTypedValue& value) {
  bytes->push_back(value.type);
  switch (value.type) {
    case kCliReal: {
      const extended80 x = platform::DoubleToX80(value.real);
      bytes->insert(bytes->end(), x.bytes, x.bytes + sizeof x.bytes);
      break;
    }
    case kCliText:
      // The 16-bit length holds because ParseCliText limits texts to 32767 bytes; a value built
      // elsewhere must keep to the same limit.
      AppendCliInt16(bytes, int32_t(value.text.size()));
      bytes->insert(bytes->end(), value.text.begin(), value.text.end());
      break;
    // Day comes first on the wire and year last, the reverse of the written form.
    case kCliDate:
      AppendCliInt16(bytes, value.day);
      AppendCliInt16(bytes, value.month);
      AppendCliInt16(bytes, value.year);
      break;
    case kCliBoolean: bytes->push_back(value.integer != 0 ? 1 : 0); break;
    case kCliLongint:
    case kCliTime: AppendCliInt32(bytes, value.integer); break;
    default: break;
  }
}

namespace {

// Reads the value's pieces from a byte range, failing once past its end.
class CliValueReader {
 public:
  CliValueReader(const CliBytes& bytes, size_t offset) : bytes_(bytes), at_(offset) {}
  size_t at() const { return at_; }
  // Testing at_ against the size first keeps the unsigned subtraction from wrapping when the
  // starting offset is already past the end.
  bool Has(size_t n) const { return at_ <= bytes_.size() && bytes_.size() - at_ >= n; }
  // Hands out a pointer into the caller's bytes without copying, so it is valid only while that
  // vector is alive and unchanged. A failed read does not move the position.
  bool Bytes(size_t n, const uint8_t** p) {
    if (!Has(n)) return false;
    *p = bytes_.data() + at_;
    at_ += n;
    return true;
  }
  bool Int16(int16_t* v) {
    const uint8_t* p = nullptr;
    if (!Bytes(2, &p)) return false;
    *v = CliInt16At(p);
    return true;
  }
  bool Int32(int32_t* v) {
    const uint8_t* p = nullptr;
    if (!Bytes(4, &p)) return false;
    *v = CliInt32At(p);
    return true;
  }

 private:
  const CliBytes& bytes_;
  size_t at_;
};

}  // namespace

CliValue CliTextOfWire(std::string_view macRoman) {
  return CliValue::TextValue(MacRomanToUtf8(macRoman));
}

std::string CliDateText(int16_t day, int16_t month, int16_t year) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string CliTimeText(int32_t seconds) {
  // Widened to 64 bits before negation, as the lowest int32_t has no positive counterpart. The
  // sign is printed once in front: -3723 gives -01:02:03.
  const int64_t s = seconds < 0 ? -int64_t(seconds) : seconds;
  char text[32];
  std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", seconds < 0 ? "-" : "",
                static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                static_cast<long long>(s % 60));
  return text;
}

namespace {

const char* CliTypeName(uint8_t type) {
  switch (type) {
    case kCliReal: return "real";
    case kCliText: return "text";
    case kCliDate: return "date";
    case kCliUndefined: return "undefined";
    case kCliBoolean: return "boolean";
    case kCliLongint: return "longint";
    case kCliPicture: return "picture";
    case kCliTime: return "time";
    case kCliRealArray: return "real array";
    case kCliIntegerArray: return "integer array";
    case kCliLongintArray: return "longint array";
    case kCliDateArray: return "date array";
    case kCliTextArray: return "text array";
    case kCliPictureArray: return "picture array";
    case kCliStringArray: return "string array";
    case kCliBooleanArray: return "boolean array";
    case kCliFixedString: return "string";
    case kCliBlob: return "blob";
    default: return "other";
  }
}

bool ReadCliReal(CliValueReader& in, CliValue* out) {
  const uint8_t* p = nullptr;
  if (!in.Bytes(10, &p)) return false;
  extended80 x;
  std::memcpy(x.bytes, p, sizeof x.bytes);
  *out = CliValue::Real(platform::X80ToDouble(x));
  return true;
}

bool ReadCliText(CliValueReader& in, CliValue* out) {
  int16_t length = 0;
  const uint8_t* p = nullptr;
  // A negative length is refused before the cast to size_t would turn it into a huge one.
  if (!in.Int16(&length) || length < 0 || !in.Bytes(size_t(length), &p)) return false;
  *out = CliTextOfWire(std::string_view(reinterpret_cast<const char*>(p), size_t(length)));
  return true;
}

bool ReadCliDate(CliValueReader& in, CliValue* out) {
  int16_t day = 0, month = 0, year = 0;
  if (!in.Int16(&day) || !in.Int16(&month) || !in.Int16(&year)) return false;
  *out = CliValue::DateValue(CliDateText(day, month, year));
  return true;
}

// Pictures and blobs are reported by size only: the content is stepped over so that the next value
// starts at the right place, but it must be there in full.
bool ReadCliSized(CliValueReader& in, CliValue* out) {
  int32_t size = 0;
  const uint8_t* p = nullptr;
  if (!in.Int32(&size) || size < 0 || !in.Bytes(size_t(size), &p)) return false;
  *out = CliValue::Object();
  out->Set("size", CliValue::Integer(size));
  return true;
}

// The wire holds the count, the selected element, then for string arrays a slot size or for
// boolean arrays the packed bits, and last the elements. The results go straight into the caller's
// object as "selected" and "value", and only once the whole array has been read.
bool ReadCliArray(CliValueReader& in, uint8_t type, CliValue* value) {
  int32_t count = 0, selected = 0;
  if (!in.Int32(&count) || !in.Int32(&selected) || count < 0) return false;
  // Every element takes at least a byte but for the booleans' bits: a
  // count the bytes cannot hold is refused before anything is read.
  if (type != kCliBooleanArray && !in.Has(size_t(count) + 1)) return false;
  CliValue elements = CliValue::Array();
  int16_t slot = 0;
  const uint8_t* bits = nullptr;
  if (type == kCliStringArray && (!in.Int16(&slot) || slot < 1)) return false;
  // With element 0 there are count + 1 bits, rounded up to whole bytes: a count of 7 needs 1 byte,
  // a count of 8 needs 2. The sum is done in 64 bits so that a large count can't overflow.
  if (type == kCliBooleanArray && !in.Bytes(size_t((int64_t(count) + 8) / 8), &bits)) return false;
  // Element 0 travels too; it is no element a user sees.
  for (int32_t i = 0; i <= count; ++i) {
    CliValue element;
    bool ok = true;
    switch (type) {
      case kCliRealArray: ok = ReadCliReal(in, &element); break;
      case kCliIntegerArray: {
        int16_t v = 0;
        ok = in.Int16(&v);
        element = CliValue::Integer(v);
        break;
      }
      case kCliLongintArray: {
        int32_t v = 0;
        ok = in.Int32(&v);
        element = CliValue::Integer(v);
        break;
      }
      case kCliDateArray: ok = ReadCliDate(in, &element); break;
      case kCliTextArray: ok = ReadCliText(in, &element); break;
      case kCliPictureArray: ok = ReadCliSized(in, &element); break;
      case kCliStringArray: {
        const uint8_t* p = nullptr;
        ok = in.Bytes(size_t(slot), &p);
        if (ok) {
          // Each slot is a length byte followed by room for slot - 1 characters. The length is
          // capped to that room, so a slot of 10 yields at most 9 characters whatever its first
          // byte says.
          const size_t length = std::min<size_t>(p[0], size_t(slot) - 1);
          element = CliTextOfWire(std::string_view(reinterpret_cast<const char*>(p + 1), length));
        }
        break;
      }
      // Bits are numbered from the lowest of each byte: element 10 is bit 2 of byte 1.
      case kCliBooleanArray: element = CliValue::BooleanValue((bits[i / 8] >> (i % 8)) & 1); break;
      default: return false;
    }
    if (!ok) return false;
    // Element 0 still has to be read, since the following elements start after it, but it is left
    // out of the output.
    if (i > 0) elements.Append(std::move(element));
  }
  value->Set("selected", CliValue::Integer(selected));
  value->Set("value", std::move(elements));
  return true;
}

}  // namespace

// Reads one value at *offset and moves *offset just past it, so calls can be chained over a run of
// values. On failure neither *offset nor *value is changed.
bool ReadCliValue(const CliBytes& bytes, size_t* offset, CliValue* value) {
  CliValueReader in(bytes, *offset);
  const uint8_t* typeByte = nullptr;
  if (!in.Bytes(1, &typeByte)) return false;
  const uint8_t type = *typeByte;
  CliValue result = CliValue::Object();
  result.Set("type", CliValue::String(CliTypeName(type)));
  CliValue v;
  bool ok = true;
  switch (type) {
    case kCliReal: ok = ReadCliReal(in, &v); break;
    case kCliText: ok = ReadCliText(in, &v); break;
    case kCliDate: ok = ReadCliDate(in, &v); break;
    case kCliBoolean: {
      const uint8_t* p = nullptr;
      ok = in.Bytes(1, &p);
      if (ok) v = CliValue::BooleanValue(*p != 0);
      break;
    }
    case kCliLongint:
    case kCliTime: {
      int32_t n = 0;
      ok = in.Int32(&n);
      v = type == kCliTime ? CliValue::TimeValue(CliTimeText(n)) : CliValue::Integer(n);
      break;
    }
    case kCliPicture:
    case kCliBlob: ok = ReadCliSized(in, &v); break;
    case kCliFixedString: {
      int16_t maximum = 0;
      const uint8_t* p = nullptr;
      // The declared maximum is read only to get past it; the length byte after it says how many
      // characters follow. The chained tests keep p from being dereferenced when it was never set.
      ok = in.Int16(&maximum) && in.Bytes(1, &p);
      const uint8_t* chars = nullptr;
      ok = ok && in.Bytes(*p, &chars);
      if (ok) v = CliTextOfWire(std::string_view(reinterpret_cast<const char*>(chars), *p));
      break;
    }
    case kCliRealArray:
    case kCliIntegerArray:
    case kCliLongintArray:
    case kCliDateArray:
    case kCliTextArray:
    case kCliPictureArray:
    case kCliStringArray:
    case kCliBooleanArray:
      // Arrays return early because ReadCliArray has already set the fields of result, leaving
      // nothing in v to merge.
      if (!ReadCliArray(in, type, &result)) return false;
      *offset = in.at();
      *value = std::move(result);
      return true;
    // A two-dimensional array never travels: its writer fails after the
    // type byte, so the bytes after it are no value of its.
    case kCliTwoDimArray: return false;
    default: break;  // the type byte alone
  }
  if (!ok) return false;
  // An object from ReadCliSized is merged into the result, so a blob of 120 bytes gives type and
  // size side by side, not a nested value. Undefined values and types with no payload read here
  // carry only their type.
  if (v.kind() == CliValue::Kind::kObject) {
    for (const auto& [name, field] : v.fields()) result.Set(name, field);
  } else if (type != kCliUndefined && v.kind() != CliValue::Kind::kNull) {
    result.Set("value", std::move(v));
  }
  *offset = in.at();
  *value = std::move(result);
  return true;
}

// The scope is 2 for an interprocess name, marked by <> or the lozenge, and otherwise keeps its
// default. The mark is not stored as part of the name.
bool ParseCliVariableName(std::string_view text, CliVariableName* variable, std::string* message) {
  *variable = CliVariableName();
  std::string_view name = text;
  if (name.starts_with("<>")) {
    name.remove_prefix(2);
    variable->scope = 2;
  } else if (name.starts_with("\xE2\x97\x8A")) {  // the lozenge, in UTF-8
    name.remove_prefix(3);
    variable->scope = 2;
  } else if (name.starts_with("$")) {
    *message =
        "a local variable lives only while its method runs: name a process variable or "
        "an interprocess one (<>name)";
    return false;
  }
  std::string macRoman;
  if (!Utf8ToMacRoman(name, &macRoman)) {
    *message = "the name " + std::string(name) +
               " holds a character that the server's character set (Mac Roman) lacks";
    return false;
  }
  // Counted after conversion, since an accented letter takes two bytes in UTF-8 but one in Mac
  // Roman; the mark doesn't count towards the 31.
  if (macRoman.empty() || macRoman.size() > 31) {
    *message = "a variable name has 1 to 31 characters";
    return false;
  }
  variable->name = std::move(macRoman);
  return true;
}

// Bytes 0 to 31 hold the length and the name, 32 to 39 the two element fields, and 40 the scope.
// The name must have at most 31 bytes, as ParseCliVariableName ensures, or it would run into the
// element fields.
void AppendCliDescriptor(CliBytes* bytes, const CliVariableName& variable) {
  const size_t start = bytes->size();
  bytes->resize(start + kCliDescriptorLength, 0);
  // The pointer is taken after the resize, which may move the buffer; the resize also zeroes the
  // bytes that the name leaves unused.
  uint8_t* d = bytes->data() + start;
  d[0] = uint8_t(variable.name.size());
  std::memcpy(d + 1, variable.name.data(), variable.name.size());
  for (const size_t at : {32u, 36u}) std::memset(d + at, 0xFF, 4);  // no element
  d[40] = variable.scope;
}

// The descriptor must have at least 41 bytes, as the scope is read at 40. The length is capped at
// 31 to stay within the name's room, and scope 2 puts the <> back that ParseCliVariableName took
// off.
std::string CliVariableNameOfDescriptor(const uint8_t* descriptor) {
  const size_t length = std::min<size_t>(descriptor[0], 31);
  const std::string name =
      MacRomanToUtf8(std::string_view(reinterpret_cast<const char*>(descriptor + 1), length));
  return descriptor[40] == 2 ? "<>" + name : name;
}

}  // namespace q7cli
