// Helpers shared by the string tests: reading a string's text back as UTF-16
// or as its raw bytes, and the UTF-16 text of a C++ literal.
#pragma once

#include <string>

#include "framework/core/VString.h"

// The characters as UTF-16 units (byte strings through their own set).
inline std::u16string Units(const VString& s) {
  std::u16string out;
  for (SInt32 i = 1; i <= s.GetLength(); ++i) out.push_back(s.GetUniChar(i));
  return out;
}

// The stored characters as they are: bytes of a byte string, or the low
// bytes of UTF-16 units.
inline std::string Raw(const VString& s) {
  std::string out;
  StStringLocker lock(s);
  for (SInt32 i = 0; i < s.GetLength(); ++i)
    out.push_back(s.IsUniCode() ? char(lock.Units()[i]) : char(lock.Bytes()[i]));
  return out;
}

// Sets a string from a UTF-16 literal.
inline void SetUnits(VString& s, const std::u16string& text) {
  s.FromUniText(reinterpret_cast<const UniChar*>(text.data()), 0, SInt32(text.size()), nullptr);
}

// Printable form of UTF-16 text in failure messages.
inline std::string Show(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c >= 32 && c < 127) {
      out.push_back(char(c));
    } else {
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    }
  }
  return out;
}
