#include "server/services/odbc/OdbcText.h"

#include <algorithm>
#include <vector>

#include "platform/TextEncoding.h"

namespace {

// UTF-16 units of UTF-8 bytes; bytes that are no valid UTF-8 are read one by
// one as Windows Latin.
std::vector<UniChar> OdbcUnitsOfUtf8(std::string_view utf8) {
  std::vector<UniChar> units;
  units.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const UInt8*>(utf8.data());
  SInt32 at = 0;
  const auto size = SInt32(utf8.size());
  while (at < size) {
    UniChar pair[2];
    SInt32 consumed = 0, produced = 0;
    // One character at a time: the room of two units holds any of them.
    SInt32 lead = 1;
    const UInt8 b = bytes[at];
    if (b >= 0xF0)
      lead = 4;
    else if (b >= 0xE0)
      lead = 3;
    else if (b >= 0xC0)
      lead = 2;
    if (at + lead <= size && DecodeUTF8(bytes + at, lead, &consumed, pair, 2, &produced) &&
        consumed == lead) {
      units.insert(units.end(), pair, pair + produced);
      at += lead;
    } else {
      units.push_back(WindowsLatinToUnicode(b));
      ++at;
    }
  }
  return units;
}

std::string OdbcUtf8OfUnits(const UniChar* units, SInt32 count) {
  std::string out;
  out.resize(size_t(count) * 3);
  SInt32 consumed = 0, produced = 0;
  EncodeUTF8(units, count, &consumed, reinterpret_cast<UInt8*>(out.data()), SInt32(out.size()),
             &produced);
  out.resize(size_t(produced));
  return out;
}

}  // namespace

std::string OdbcMacRomanToUtf8(std::string_view macRoman) { return MacRomanToUtf8(macRoman); }

std::string OdbcUtf8ToMacRoman(std::string_view utf8) {
  // ASCII is the same in both sets: most texts need no conversion at all.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return UInt8(c) < 0x80; }))
    return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (const UniChar u : OdbcUnitsOfUtf8(utf8)) {
    UInt8 b = kUnmappedCharByte;
    UnicodeToMacRoman(u, &b);
    out.push_back(char(b));
  }
  return out;
}

CUniString OdbcUtf8ToUniString(std::string_view utf8) {
  const std::vector<UniChar> units = OdbcUnitsOfUtf8(utf8);
  CUniString text;
  if (!units.empty()) text.FromUniChars(SInt32(units.size()), units.data());
  return text;
}

std::string OdbcUniStringToUtf8(const CUniString& text) {
  return OdbcUtf8OfUnits(text.GetChars(), text.GetLength());
}
