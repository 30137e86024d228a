// Character sets of the text services: the two 8-bit sets the program keeps
// text in (Mac Roman and Windows Latin, the dialect-1033 tables) and the UTF-8
// codec, all against UTF-16 units.
//
// The tables are one copy for the whole code base: the international managers
// of the framework build their conversions on them, the file and stream layers
// use them for text that comes from outside.
//
// Choices made here:
// - Mac Roman byte 0xDB is the euro sign (U+20AC), as in the later system
//   releases; the old currency sign U+00A4 has no Mac Roman byte.
// - The five Windows Latin bytes that the code page leaves undefined (0x81,
//   0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control characters of the same
//   number, so every Windows Latin byte survives a round trip through UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "platform/MacTypes.h"

// Character-set codes of the text encoding converter that this layer knows.
enum : UInt32 {
  kTextEncodingMacRoman = 0,
  kTextEncodingUnicodeDefault = 0x0100,
  kTextEncodingWindowsLatin1 = 0x0500,
  kTextEncodingUTF8 = 0x08000100,
};

// The byte a UTF-16 unit would take when it has none in the target set.
constexpr UInt8 kUnmappedCharByte = '?';

// UTF-16 unit of a Mac Roman byte; every byte has one.
UniChar MacRomanToUnicode(UInt8 b);
// Mac Roman byte of a UTF-16 unit; false (and *out untouched) when there is none.
bool UnicodeToMacRoman(UniChar u, UInt8* out);
// UTF-16 unit of a Windows Latin byte; every byte has one (see above).
UniChar WindowsLatinToUnicode(UInt8 b);
// Windows Latin byte of a UTF-16 unit; false (and *out untouched) when there is none.
bool UnicodeToWindowsLatin(UniChar u, UInt8* out);

// Decodes UTF-8 into UTF-16 units; code points above U+FFFF become surrogate
// pairs. Stops at the end of the bytes, or before a character whose units do
// not fit the room. *consumed and *produced say how far it got. Answers false
// on an invalid sequence (bad lead byte, missing or stray continuation byte,
// overlong form, encoded surrogate, code point above U+10FFFF); a sequence cut
// off by the end of the bytes is invalid too.
bool DecodeUTF8(const UInt8* bytes, SInt32 byteCount, SInt32* consumed, UniChar* dest, SInt32 room,
                SInt32* produced);

// Encodes UTF-16 units as UTF-8, joining surrogate pairs. Stops before a
// character that would pass the size, and before a high surrogate that ends
// the units (its partner may follow in the next call). A lone surrogate is
// written as U+FFFD. *consumed and *produced say how far it got.
void EncodeUTF8(const UniChar* units, SInt32 unitCount, SInt32* consumed, UInt8* dest, SInt32 size,
                SInt32* produced);

// Whole texts between Mac Roman and UTF-8, for the program's edges that speak
// UTF-8 (the log, command-line clients, drivers). Every Mac Roman byte has a
// character, so the first always succeeds. The second answers false when the
// bytes are no valid UTF-8 or hold a character Mac Roman lacks; each such
// byte or character becomes kUnmappedCharByte in *out.
std::string MacRomanToUtf8(std::string_view macRoman);
bool Utf8ToMacRoman(std::string_view utf8, std::string* out);
