// Length-prefixed strings: the short texts of the application (names,
// messages, numbers as text, paths) and the routines every caller shares to
// copy, cut, join, search and parse them, plus the case folding and
// character-code helpers for texts given as a pointer and a length.
//
// Rules every routine keeps:
// - Byte 0 is the length (0-255); positions are 1-based.
// - A destination size counts the length byte: a Str255 buffer has size 256
//   and holds at most 255 characters. No result is ever longer than 255.
// - While TextSettings().doubleByteScriptActive is set, a cut never leaves the first byte of
//   a double-byte character last, and a match never starts on its second
//   byte (CharacterByteType of platform/Script.h decides).
// - Nothing allocates (except UppercaseStripText in a double-byte script) and
//   nothing fails: arguments outside the stated ranges are the caller's fault.
#pragma once

#include <initializer_list>

#include "platform/MacTypes.h"

// Size 0 or negative: nothing written. Otherwise copies min(source length,
// size - 1) characters. Source and destination may be the same buffer.
void CopyPString(ConstStr255Param source, StringPtr dest, SInt16 size);
// Copies min(count, source length - start + 1, size - 1) characters from
// position start. Requires size >= 1, 1 <= start <= length + 1, count >= 0.
void SubPString(StringPtr dest, SInt16 size, ConstStr255Param source, SInt16 start, SInt16 count);
// dest becomes the count bytes at source + offset. Requires 0 <= count <= 255.
void CopyPStringRange(StringPtr dest, const void* source, SInt32 offset, SInt16 count);
// CopyPStringRange with offset 0 (source first).
void MakePString(const void* source, StringPtr dest, SInt16 count);
// Writes exactly the source's characters, without the length byte.
void PStringToBytes(ConstStr255Param source, void* dest);
UInt8 PStringLength(ConstStr255Param s);

// Inserts the characters of insert before position (length + 1 appends) of
// the Str255 target; only 255 - target length characters fit.
void InsertPString(ConstStr255Param insert, StringPtr target, SInt16 position);
// Removes count characters from position; a count past the end stops there.
void DeletePStringChars(StringPtr s, SInt16 position, SInt16 count);
// Cuts to n characters (n - 1 when character n would be a first byte).
void TruncatePString(StringPtr s, SInt16 n);

// Unsigned byte comparison: the sign of the first difference, else the
// difference of the lengths. 0 means equal.
SInt16 ComparePStringsBinary(ConstStr255Param a, ConstStr255Param b);
// 1-based position of the first byte-exact occurrence, 0 when absent; an
// empty pattern is found at 1 (also in an empty text).
SInt16 FindPStringBinary(ConstStr255Param pattern, ConstStr255Param text);
// As FindPStringBinary, but an empty pattern gives 0, and in a double-byte
// script a match must start on a byte of the pattern's first byte's kind.
SInt16 PStringPosition(ConstStr255Param pattern, ConstStr255Param text);

// dest (a Str255) becomes a followed by b, at most 255 characters. When dest
// is b, a's tail is dropped so b stays whole; otherwise b is cut.
void JoinPStrings(StringPtr dest, ConstStr255Param a, ConstStr255Param b);
void JoinThreePStrings(StringPtr dest, ConstStr255Param a, ConstStr255Param b, ConstStr255Param c);
void JoinFourPStrings(StringPtr dest, ConstStr255Param a, ConstStr255Param b, ConstStr255Param c,
                      ConstStr255Param d);

// One item of ConcatPStrings: a length-prefixed string or a single character.
// (The design told them apart by value below 256, which cannot hold a
// 64-bit address; the item says what it is instead.)
class PStringItem {
 public:
  PStringItem(ConstStr255Param s) : string_(s) {}  // NOLINT: items read as a list
  PStringItem(char c) : character_(UInt8(c)) {}    // NOLINT
  static PStringItem Char(UInt8 c) { return PStringItem(char(c)); }
  ConstStr255Param string() const { return string_; }
  UInt8 character() const { return character_; }

 private:
  ConstStr255Param string_ = nullptr;
  UInt8 character_ = 0;
};
// dest becomes the items in order, stopping when size - 1 characters are
// written. dest may itself be an item (then it counts with its old contents).
// Requires 1 <= size <= 256.
void ConcatPStrings(StringPtr dest, SInt16 size, std::initializer_list<PStringItem> items);

// dest (a Str255) becomes the template with its first "^" replaced by value
// (cut by the 255 limit); a template without "^" is copied unchanged.
void FillCaretPlaceholder(StringPtr dest, ConstStr255Param templ, ConstStr255Param value);

// Parses the first 80 characters: digits accumulate, every '-' toggles the
// sign, anything else is skipped ("1-2" is -12, "--5" is 5); wraps in 32 bits.
SInt32 PStringToLong(ConstStr255Param s);

// Uppercases in place with diacritical marks kept. Requires length <= 255.
void UppercaseBytes(Ptr text, SInt16 length);
// The system script's upper case in place; sets TextSettings().transformedTextLength.
void UppercaseTextInPlace(Ptr text, SInt32 length);
// Upper case without diacritical marks in place; sets TextSettings().transformedTextLength.
// In a double-byte script under the kana sort orders (10 to 12) every kana
// takes one form (10 half-width katakana, 11 full-width katakana, 12
// hiragana) and full-width letters and digits become ASCII, so the length
// may change: the caller's buffer must hold twice the length.
void UppercaseStripText(Ptr text, SInt32 length);
// The character uppercased with its mark removed / kept.
UInt8 UpperChar(UInt8 c);
UInt8 UpperCharKeepMarks(UInt8 c);

// Code 0: the empty string; otherwise the code's bytes from its highest
// non-zero byte down (at most 4). dest holds at least 6 bytes.
void CharCodeToPString(StringPtr dest, UInt32 code);
// Code of the first character (up to 4 bytes of one double-byte character);
// 0 for the empty string.
UInt32 PStringFirstCharCode(ConstStr255Param s);
// Reads one character code at start (-1 means 0), never at or past end;
// *byteCount receives the bytes read. A character read at an explicit start
// whose code is 0 answers 1.
UInt32 GetMultiByteCharCode(const void* text, SInt32 start, SInt32 end, SInt16* byteCount);
