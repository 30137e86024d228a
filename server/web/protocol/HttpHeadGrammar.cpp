#include "server/web/protocol/HttpHeadGrammar.h"

#include <array>
#include <cstring>

namespace server {

namespace {

constexpr SInt32 kColonWindow = 150;

struct HttpByteTables {
  std::array<UInt8, 256> url{};
  std::array<UInt8, 256> token{};
  HttpByteTables() {
    for (int b = 0; b < 256; ++b) {
      UInt8 both = 0;
      if ((b <= 0x08) || b == 0x0B || b == 0x0C || (b >= 0x0E && b <= 0x1F) || b == 0x7F)
        both = kHttpControl;
      if (b == '\t' || b == ' ') both = kHttpBlank;
      if (b == '\n' || b == '\r') both = kHttpLineEnd;
      if (b >= '0' && b <= '9') both = kHttpDigit;
      UInt8 u = both;
      UInt8 t = both;
      if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) u = t = kHttpLetter;
      if (b >= 0x80 && b <= 0xFE) u = t = kHttpHigh;
      if (std::strchr("!#%'()*,/?", b) != nullptr && b != 0) u = kHttpPunctuation;
      if (b == '=') u = kHttpHigh;
      if (std::strchr("$-._", b) != nullptr && b != 0) u = kHttpUrlMark;
      if (std::strchr(",-_", b) != nullptr && b != 0) t = kHttpPunctuation;
      if (b == '~') t = kHttpLetter;
      url[size_t(b)] = u;
      token[size_t(b)] = t;
    }
  }
};

const HttpByteTables& HttpByteTablesOnce() {
  static const HttpByteTables tables;
  return tables;
}

bool IsHttpLineEnd(UInt8 b) { return b == '\n' || b == '\r'; }

// The bytes of the line end at p: CR LF, or a lone LF (as RFC 9112 lets a
// recipient read one) or CR (the line end of the heads methods write); 0
// for none.
SInt32 HttpLineEndLength(const UInt8* bytes, SInt32 length, SInt32 p) {
  if (p >= length) return 0;
  if (bytes[p] == '\n') return 1;
  if (bytes[p] != '\r') return 0;
  return p + 1 < length && bytes[p + 1] == '\n' ? 2 : 1;
}

}  // namespace

UInt8 HttpUrlClass(UInt8 byte) { return HttpByteTablesOnce().url[byte]; }
UInt8 HttpTokenClass(UInt8 byte) { return HttpByteTablesOnce().token[byte]; }

bool IsHttpTokenChar(UInt8 byte) {
  return (HttpTokenClass(byte) & (kHttpPunctuation | kHttpDigit | kHttpLetter)) != 0;
}

HttpFieldsResult ParseHttpFields(const UInt8* bytes, SInt32 length, SInt32* position,
                                 std::vector<std::string>* names, std::vector<std::string>* values,
                                 SInt32 maxFields) {
  SInt32 p = *position;
  const SInt32 window = length - p < kColonWindow ? length - p : kColonWindow;
  if (window <= 0 || std::memchr(bytes + p, ':', size_t(window)) == nullptr)
    return HttpFieldsResult::kValid;
  SInt32 count = 0;
  for (;;) {
    // An empty line ends the fields. One line end at a time: reading CR LF
    // LF as a single one would end a bare-LF head's last field with the
    // empty line that closes it.
    if (const SInt32 end = HttpLineEndLength(bytes, length, p); end > 0) {
      *position = p + end;
      return HttpFieldsResult::kValid;
    }
    // A line that breaks the grammar is not used: the bytes parsed end at
    // the last whole field.
    const SInt32 nameStart = p;
    while (p < length && IsHttpTokenChar(bytes[p])) ++p;
    if (p == nameStart || p >= length || bytes[p] != ':') {
      *position = nameStart;
      return HttpFieldsResult::kInvalid;
    }
    const SInt32 nameEnd = p++;
    while (p < length && (bytes[p] == ' ' || bytes[p] == '\t')) ++p;
    const SInt32 valueStart = p;
    while (p < length && !IsHttpLineEnd(bytes[p])) ++p;
    if (maxFields >= 0 && count == maxFields) {
      *position = nameStart;
      return HttpFieldsResult::kTooMany;
    }
    ++count;
    names->emplace_back(reinterpret_cast<const char*>(bytes + nameStart),
                        size_t(nameEnd - nameStart));
    values->emplace_back(reinterpret_cast<const char*>(bytes + valueStart), size_t(p - valueStart));
    p += HttpLineEndLength(bytes, length, p);
    if (p >= length) {
      *position = p;
      return HttpFieldsResult::kInvalid;
    }
  }
}

}  // namespace server
