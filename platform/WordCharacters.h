// Which characters make up a word, for word-wise moves and double clicks in
// edited text.
//
// In a double-byte script a character goes by its class: every two-byte
// character and every one-byte katakana is a word character, the one-byte
// ASCII range as below. Otherwise the script's word-break table decides
// when one is installed (a 'wbrk' resource of 32 bytes, one bit per
// character code, most significant bit first: none ships, LoadWordBreakTable
// reads one when present), else the built-in set: letters, digits, the
// codes 128 to 159 (the accented letters of Mac Roman), the underscore and
// the apostrophe (so "don't" and "last_name" are one word each).
// A less-than followed by a greater-than is never part of a word, whatever
// the table says: the pair is the language's not-equal operator.
#pragma once

#include "platform/MacTypes.h"

// Whether the character at position (a byte offset into length bytes of
// text; a second byte counts as its character) is a word character; false
// outside the text.
bool IsWordCharAt(const void* text, SInt32 length, SInt32 position);

namespace platform {
// Reads the word-break table of the Roman script from the resource chain
// ('wbrk' 0) and installs it; false (the built-in set stays) when there is
// none or it is not 32 bytes.
bool LoadWordBreakTable();
// Installs a 32-byte table (copied); null: the built-in set again.
void SetWordBreakTable(const UInt8* bits);
}  // namespace platform
