// q7derez: prints a resource file as the source text q7rez compiles, so any
// resource file can be read and diffed, and compiling the printout gives the
// same resources back.
//
//   q7derez FILE
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"

namespace {

// Works by length rather than by a terminator, so zero bytes inside a resource survive. Bytes from
// 0x80 up are taken as Mac Roman and written as UTF-8: 0x8E becomes the two bytes of é.
std::string Literal(const UInt8* p, size_t n) {
  std::string out = "\"";
  for (size_t i = 0; i < n; ++i) {
    const UInt8 c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else if (c >= 0x80) {
      const UniChar u = MacRomanToUnicode(c);
      UInt8 utf8[4];
      SInt32 consumed = 0, produced = 0;
      EncodeUTF8(&u, 1, &consumed, utf8, 4, &produced);
      out.append(reinterpret_cast<char*>(utf8), size_t(produced));
    } else {
      // What is left here is the control characters and 0x7F, always as two hex digits: 7 gives
      // \x07.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// True when the bytes are exactly a count and that many strings.
bool IsStringList(const UInt8* p, size_t n) {
  // The two-byte count must be there before it can be read.
  if (n < 2) return false;
  size_t at = 2;
  for (UInt16 i = platform::ReadBE16(p); i > 0; --i) {
    // Only the length byte is checked before it is read. A string that runs past the end pushes
    // the offset beyond n, which fails here on the next round or in the final comparison.
    if (at >= n) return false;
    at += 1 + p[at];
  }
  return at == n;
}

void PrintBody(ResType type, const UInt8* p, size_t n) {
  if (type == MakeOSType("STR#") && IsStringList(p, n)) {
    // Runs of empty items before a non-empty one print as a jump (@N).
    std::vector<size_t> offsets;
    // The walk has no bounds check of its own and relies on IsStringList having accepted the same
    // bytes.
    for (size_t at = 2, i = platform::ReadBE16(p); i > 0; --i, at += 1 + p[at])
      offsets.push_back(at);
    bool jump = false;
    for (size_t i = 0; i < offsets.size(); ++i) {
      const UInt8* s = p + offsets[i];
      if (s[0] == 0 && i + 1 < offsets.size()) {
        // A jump starts only at two empty items in a row, so a single one prints as "". Items a,
        // "", "", b print as "a" and @4 "b". The last item is never skipped, even when empty,
        // because it carries the list's count: a, "", "" ends with @3 "".
        jump = jump || (i + 1 < offsets.size() && p[offsets[i + 1]] == 0);
        if (jump) continue;
      }
      if (jump)
        std::printf("  @%zu %s\n", i + 1, Literal(s + 1, s[0]).c_str());
      else
        std::printf("  %s\n", Literal(s + 1, s[0]).c_str());
      jump = false;
    }
    return;
  }
  // The length byte must account for the whole resource; with bytes left over it prints as hex
  // instead.
  if (type == MakeOSType("STR ") && n >= 1 && size_t(p[0]) + 1 == n) {
    std::printf("  %s\n", Literal(p + 1, p[0]).c_str());
    return;
  }
  // Either type gets this far only when its layout did not fit. The message goes to stderr, and
  // the bytes still follow as hex.
  if (type == MakeOSType("STR#") || type == MakeOSType("STR ")) {
    std::fprintf(stderr,
                 "q7derez: a damaged '%c%c%c%c' resource cannot be printed as its template\n",
                 char(type >> 24), char(type >> 16), char(type >> 8), char(type));
  }
  // Each line holds up to 32 bytes, in groups of four with no trailing space: six bytes from 00 to
  // 05 give "00010203 0405". An empty resource prints no line.
  for (size_t i = 0; i < n; i += 32) {
    std::string line;
    for (size_t j = i; j < n && j < i + 32; ++j) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", p[j]);
      line += hex;
      if (j % 4 == 3 && j + 1 < n && j + 1 < i + 32) line += ' ';
    }
    std::printf("  hex \"%s\"\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: q7derez file\n");
    return 2;
  }
  SInt16 ref = platform::OpenResFileAtPath(argv[1], fsRdPerm);
  if (ref < 0) {
    std::fprintf(stderr, "q7derez: cannot open %s (error %d)\n", argv[1], ResError());
    return 1;
  }
  int status = 0;
  const SInt16 types = Count1Types();
  for (SInt16 t = 1; t <= types; ++t) {
    ResType type = 0;
    Get1IndType(&type, t);
    const SInt16 count = Count1Resources(type);
    for (SInt16 i = 1; i <= count; ++i) {
      Handle h = Get1IndResource(type, i);
      if (!h) {
        // One unreadable resource does not stop the rest from printing, but the exit status
        // becomes 1.
        std::fprintf(stderr, "q7derez: cannot read resource %d of a type (error %d)\n", i,
                     ResError());
        status = 1;
        continue;
      }
      SInt16 id = 0;
      Str255 name;
      GetResInfo(h, &id, nullptr, name);
      const SInt16 attrs = GetResAttrs(h);
      std::string header = std::to_string(id);
      if (name[0]) header += ", " + Literal(name + 1, name[0]);
      static const std::pair<SInt16, const char*> kAttributes[] = {{resSysHeap, "sysheap"},
                                                                   {resPurgeable, "purgeable"},
                                                                   {resLocked, "locked"},
                                                                   {resProtected, "protected"},
                                                                   {resPreload, "preload"}};
      for (auto& [bit, word] : kAttributes)
        if (attrs & bit) header += std::string(", ") + word;
      // Shifting takes the type's characters from the high byte down whatever the machine's byte
      // order, and the fifth byte ends the string for %s.
      const UInt8 quote[5] = {UInt8(type >> 24), UInt8(type >> 16), UInt8(type >> 8), UInt8(type),
                              0};
      std::printf("resource '%s' (%s) {\n", reinterpret_cast<const char*>(quote), header.c_str());
      PrintBody(type, reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)));
      std::printf("}\n\n");
    }
  }
  // The handles belong to the open resource file, so the loop disposes of none; closing the file
  // releases them.
  CloseResFile(ref);
  return status;
}
