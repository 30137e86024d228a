// The language's short symbol texts: the brackets around a table name, the
// mark between subtable field names, the marks of local, interprocess and
// pointer names, the operators and the rest of what method code is shown
// with. They come from the application's string lists, read once at
// start-up, so a translated language pack changes how code reads without
// changing how it is stored (tokens hold numbers, never these texts).
#pragma once

#include <array>

#include "platform/MacTypes.h"

namespace shell {

inline constexpr SInt16 kLanguageSymbolListId = 104;
// Operators 18 to 24 (items 1 to 7) and the pointer mark (item 8).
inline constexpr SInt16 kLanguageSymbolMoreListId = 404;
// Item 3's first character is the language's wildcard.
inline constexpr SInt16 kLanguageWildcardListId = 106;

// Texts 1 to 39 are STR# 104's items 1 to 39, except 32, which is STR# 404
// item 8; texts 40 to 46 are STR# 404 items 1 to 7.
inline constexpr SInt16 kLanguageSymbolCount = 46;
// The longest symbol text kept; longer items are cut.
inline constexpr UInt8 kLanguageSymbolLimit = 3;

// The symbols other code reads by number.
enum : SInt16 {
  kSymbolParameterSeparator = 1,  // ";"
  kSymbolTableOpen = 2,           // "["
  kSymbolTableClose = 3,          // "]"
  kSymbolSubtableSeparator = 6,   // "'"
  kSymbolPointerMark = 32,
  kSymbolConstantQuote = 38,     // encloses a constant with no name
  kSymbolInterprocessMark = 39,  // also the interprocess name prefix
};

// Between an operator and its operands when code is shown: a non-breaking
// space, or a plain one where a double-byte script gives 0xCA another use.
inline constexpr UInt8 kOperatorSpacingChar = 0xCA;

struct LanguageSymbolState {
  // [n] holds text n, length-prefixed; [0] is not used.
  std::array<std::array<UInt8, kLanguageSymbolLimit + 1>, kLanguageSymbolCount + 1> texts{};
  UInt8 separator[2] = {1, kOperatorSpacingChar};
  UInt8 wildcard = '@';
};
LanguageSymbolState& LanguageSymbols();

// Start-up: reads the texts from the resource chain as it stands, picks the
// separator for the script start-up decided on, and makes text 39 the
// interprocess name prefix (InterprocessNamePrefix keeps its 0xD7 when the
// item is missing or empty).
void ReadLanguageSymbols();

// Text n (1 to kLanguageSymbolCount); the empty text for any other n and
// for an item the resources did not hold.
ConstStringPtr LanguageSymbol(SInt16 n);

// Empty texts and the interprocess prefix back to 0xD7.
void ResetLanguageSymbols();

}  // namespace shell
