/*
 * Builds trees of CliValue and writes them as JSON or as text. The factories set a kind, the
 * member that goes with it and, for database values, the value_ flag; Append and Set then grow
 * arrays and objects. The writers choose by kind, so a member that does not belong to the kind is
 * not looked at. JSON recurses through WriteJsonValue, while text lays out objects with
 * WriteTextFields and list items with WriteTextInline, and both of these end in WriteTextScalar.
 * The hex functions stand apart from the tree.
 */
#include "client/cli/CliOutput.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace q7cli {

// The flag shares integer_ with the whole numbers, and boolean() reads it back as integer_ != 0.
CliValue CliValue::Bool(bool b) {
  CliValue v;
  v.kind_ = Kind::kBool;
  v.integer_ = b ? 1 : 0;
  return v;
}

CliValue CliValue::Integer(int64_t n) {
  CliValue v;
  v.kind_ = Kind::kInteger;
  v.integer_ = n;
  return v;
}

CliValue CliValue::Real(double d) {
  CliValue v;
  v.kind_ = Kind::kReal;
  v.real_ = d;
  return v;
}

CliValue CliValue::String(std::string_view s) {
  CliValue v;
  v.kind_ = Kind::kString;
  v.string_ = std::string(s);
  return v;
}

// Differs from Bool only in value_, which makes WriteTextScalar print true or false instead of yes
// or no.
CliValue CliValue::BooleanValue(bool b) {
  CliValue v = Bool(b);
  v.value_ = true;
  return v;
}

CliValue CliValue::TextValue(std::string_view s) {
  CliValue v = String(s);
  v.value_ = true;
  return v;
}

// String fills the text and the kind is changed afterwards, so string() serves dates too. The form
// of the text is not checked here; it is printed as it came.
CliValue CliValue::DateValue(std::string_view yearMonthDay) {
  CliValue v = String(yearMonthDay);
  v.kind_ = Kind::kDate;
  v.value_ = true;
  return v;
}

CliValue CliValue::TimeValue(std::string_view hoursMinutesSeconds) {
  CliValue v = String(hoursMinutesSeconds);
  v.kind_ = Kind::kTime;
  v.value_ = true;
  return v;
}

CliValue CliValue::Array() {
  CliValue v;
  v.kind_ = Kind::kArray;
  return v;
}

CliValue CliValue::Object() {
  CliValue v;
  v.kind_ = Kind::kObject;
  return v;
}

// The kind is not checked: items given to anything but an array are kept but not printed, because
// the writers reach items_ only for kArray.
CliValue& CliValue::Append(CliValue item) {
  items_.push_back(std::move(item));
  return *this;
}

CliValue& CliValue::Set(std::string name, CliValue value) {
  fields_.emplace_back(std::move(name), std::move(value));
  return *this;
}

// A linear search, so of two fields with one name the first wins. The pointer leads into fields_
// and may go stale when a later Set makes the vector grow.
const CliValue* CliValue::Find(std::string_view name) const {
  for (const auto& [n, v] : fields_)
    if (n == name) return &v;
  return nullptr;
}

namespace {

// The length of the valid UTF-8 sequence that starts at s[i], or 0 when
// the bytes there are not one (overlong forms and surrogates included).
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return uint8_t(s[i + k]); };
  const uint8_t lead = b(0);
  size_t n = 0;
  uint32_t cp = 0;
  // The lead byte gives the length and the top bits of the code point. C0, C1 and F5 to FF never
  // start a valid sequence and 80 to BF only continue one, so they answer 0; so does ASCII, which
  // the caller handles itself.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop: b(k) reads without a bounds check, and a sequence cut short would
  // be read past its end.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 2 * 64 + 2 = 130, then to 130
    // * 64 + 44 = 8364, which is U+20AC.
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // The bit patterns alone would let these through, for example F4 90 80 80, which decodes to
  // 0x110000, just past the last code point.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && cp < 0x10000) ||
      cp > 0x10FFFF)
    return 0;
  return n;
}

// Two bytes suffice for 0x80 to 0xFF: E9 gives C0 | 3 = C3 and 80 | 29 = A9 (hex). A byte below
// 0x80 would come out as an overlong form, so it must not be passed here.
void WriteCodePointUtf8(std::ostream& out, uint8_t byte) {
  out.put(char(0xC0 | (byte >> 6)));
  out.put(char(0x80 | (byte & 0x3F)));
}

void WriteTextString(std::ostream& out, std::string_view s) {
  for (const char c : s) {
    // char may be signed; without the cast, bytes from 0x80 up could be negative and would pass
    // for control characters.
    const auto u = uint8_t(c);
    if (c == '\n') {
      out << "\\n";
    } else if (c == '\t') {
      out << "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", unsigned(u));
      out << buf;
    } else {
      out.put(c);
    }
  }
}

// A text as the input takes it: in quotes, a quote and a backslash escaped.
void WriteQuotedText(std::ostream& out, std::string_view s) {
  out.put('"');
  for (const char c : s) {
    if (c == '"' || c == '\\') out.put('\\');
    out.put(c);
  }
  out.put('"');
}

// Asked in two places that must agree: WriteTextScalar adds the quotes when this is true, and
// WriteTextInline then leaves out its own.
bool IsQuotedText(const CliValue& v, const CliTextStyle& style) {
  return style.quoted && v.isValue() && v.kind() == CliValue::Kind::kString;
}

bool IsScalar(const CliValue& v) {
  return v.kind() != CliValue::Kind::kArray && v.kind() != CliValue::Kind::kObject;
}

void WriteTextScalar(std::ostream& out, const CliValue& v, const CliTextStyle& style) {
  switch (v.kind()) {
    case CliValue::Kind::kNull: out << "-"; break;
    case CliValue::Kind::kBool:
      if (v.isValue())
        out << (v.boolean() ? "true" : "false");
      else
        out << (v.boolean() ? "yes" : "no");
      break;
    case CliValue::Kind::kInteger: out << v.integer(); break;
    case CliValue::Kind::kReal: out << CliRealText(v.real()); break;
    case CliValue::Kind::kString:
      if (IsQuotedText(v, style))
        WriteQuotedText(out, v.string());
      else
        WriteTextString(out, v.string());
      break;
    case CliValue::Kind::kDate: out << '!' << v.string() << '!'; break;
    case CliValue::Kind::kTime: out << '?' << v.string() << '?'; break;
    // Arrays and objects print nothing here; their layout belongs to the functions below.
    default: break;
  }
}

// An object on one line, for an item of a list: name=value pairs, a string
// with a space or nothing in it quoted so that the fields stay apart.
void WriteTextInline(std::ostream& out, const CliValue& v, const CliTextStyle& style) {
  if (v.kind() != CliValue::Kind::kObject) {
    WriteTextScalar(out, v, style);
    return;
  }
  bool first = true;
  for (const auto& [name, field] : v.fields()) {
    if (!first) out << ' ';
    first = false;
    out << name << '=';
    // Without quotes, time=2026-12-15 18:00:00 would look like two fields. Texts that
    // WriteTextScalar quotes itself are excluded, or they would get two pairs.
    const bool quote = field.kind() == CliValue::Kind::kString && !IsQuotedText(field, style) &&
                       (field.string().empty() || field.string().find(' ') != std::string::npos);
    if (quote) out << '"';
    // The item has to stay on one line, so an array or object inside it is shown only as three
    // dots.
    if (IsScalar(field))
      WriteTextScalar(out, field, style);
    else
      out << "...";
    if (quote) out << '"';
  }
}

void WriteTextFields(std::ostream& out, const CliValue& object, int indent,
                     const CliTextStyle& style) {
  const std::string pad(size_t(indent), ' ');
  for (const auto& [name, v] : object.fields()) {
    out << pad << name << ':';
    if (IsScalar(v)) {
      out << ' ';
      WriteTextScalar(out, v, style);
      out << '\n';
    } else if (v.kind() == CliValue::Kind::kObject) {
      out << '\n';
      WriteTextFields(out, v, indent + 2, style);
    } else {
      // A single item that is an array or object moves all the items to lines of their own. An
      // empty array counts as scalars and leaves just the name and its colon.
      bool scalars = true;
      for (const CliValue& item : v.items()) scalars &= IsScalar(item);
      if (scalars) {
        for (const CliValue& item : v.items()) {
          out << ' ';
          WriteTextScalar(out, item, style);
        }
        out << '\n';
      } else {
        out << '\n';
        for (const CliValue& item : v.items()) {
          out << pad << "  ";
          WriteTextInline(out, item, style);
          out << '\n';
        }
      }
    }
  }
}

void WriteJsonValue(std::ostream& out, const CliValue& v) {
  switch (v.kind()) {
    case CliValue::Kind::kNull: out << "null"; break;
    case CliValue::Kind::kBool: out << (v.boolean() ? "true" : "false"); break;
    case CliValue::Kind::kInteger: out << v.integer(); break;
    case CliValue::Kind::kReal:
      if (std::isfinite(v.real()))
        out << CliRealText(v.real());
      else
        out << "null";
      break;
    case CliValue::Kind::kString:
    case CliValue::Kind::kDate:
    case CliValue::Kind::kTime: WriteJsonString(out, v.string()); break;
    case CliValue::Kind::kArray: {
      out << '[';
      bool first = true;
      for (const CliValue& item : v.items()) {
        if (!first) out << ',';
        first = false;
        WriteJsonValue(out, item);
      }
      out << ']';
      break;
    }
    case CliValue::Kind::kObject: {
      out << '{';
      bool first = true;
      for (const auto& [name, field] : v.fields()) {
        if (!first) out << ',';
        first = false;
        WriteJsonString(out, name);
        out << ':';
        WriteJsonValue(out, field);
      }
      out << '}';
      break;
    }
  }
}

}  // namespace

void WriteJsonString(std::ostream& out, std::string_view s) {
  out.put('"');
  for (size_t i = 0; i < s.size();) {
    const auto u = uint8_t(s[i]);
    if (u >= 0x80) {
      // A valid sequence is copied whole and i moves by its length. Any other byte is converted
      // alone and the next one gets a fresh try, so C3 followed by A gives C3 83 and a plain A.
      if (const size_t n = Utf8SequenceAt(s, i); n > 0) {
        out.write(s.data() + i, std::streamsize(n));
        i += n;
      } else {
        WriteCodePointUtf8(out, u);
        ++i;
      }
      continue;
    }
    switch (u) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\b': out << "\\b"; break;
      case '\f': out << "\\f"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      case '\t': out << "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          // The escape takes six characters and a terminator, so 8 bytes are enough.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
          out << buf;
        } else {
          out.put(char(u));
        }
    }
    ++i;
  }
  out.put('"');
}

void WriteJson(std::ostream& out, const CliValue& value) {
  WriteJsonValue(out, value);
  out << '\n';
}

void WriteText(std::ostream& out, const CliValue& value, const CliTextStyle& style) {
  if (value.kind() == CliValue::Kind::kObject) {
    WriteTextFields(out, value, 0, style);
  } else {
    WriteTextInline(out, value, style);
    out << '\n';
  }
}

std::string CliRealText(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  // The shortest digits that read back as d, in plain notation where it
  // stays short enough to read; an exponent beyond.
  const double magnitude = std::fabs(d);
  // Zero needs its own test because it lies below 1e-5. Given no format, std::to_chars takes the
  // shorter notation, and 100000 would become 1e+05. The bounds also keep the fixed form within
  // the 64 characters, which 1e300 would exceed.
  const bool plain = d == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
  char text[64];
  const auto result = plain ? std::to_chars(text, text + sizeof text, d, std::chars_format::fixed)
                            : std::to_chars(text, text + sizeof text, d);
  return std::string(text, result.ptr);
}

std::string HexOf(const void* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::string hex;
  hex.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    hex.push_back(kDigits[p[i] >> 4]);
    hex.push_back(kDigits[p[i] & 15]);
  }
  return hex;
}

bool ParseHex(std::string_view text, std::vector<uint8_t>* bytes) {
  // Only one prefix at the very start is dropped; "0x" alone then parses as no bytes.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  bytes->clear();
  // Holds the first digit of a pair, or -1 between pairs. For "7f" it becomes 7, the second digit
  // makes 7 * 16 + 15 = 127, and it goes back to -1.
  int high = -1;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c == ' ' || c == ':') {
      if (high >= 0) return false;  // a separator may not split a pair
      continue;
    } else {
      return false;
    }
    if (high < 0) {
      high = digit;
    } else {
      bytes->push_back(uint8_t(high << 4 | digit));
      high = -1;
    }
  }
  // A first digit still waiting means an odd count. When the answer is false, bytes keeps the
  // pairs read up to then.
  return high < 0;
}

}  // namespace q7cli
