// The character layer of the formula tokenizer (FormulaTokenizer.h): a reader
// over UTF-16 text that steps over embedded marks, applies the digraph table
// the method tokenizer reads ('w2mT' 128, kept in AppGlobals) and looks one
// or two characters ahead; the normaliser that turns every spelling of an
// operator, in both script modes, into one symbol code; a 256-bit character
// set; and the small text tests the tokenizer and its callers share.
//
// Embedded marks: a unit v from 0 to 4 is followed by v + 1 hidden units, so
// the mark takes v + 2 units. Readers skip them; they are never characters
// of a token (the style marks of CTokens2Text are such marks).
#pragma once

#include <string>
#include <vector>

#include "framework/core/CUniString.h"
#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace language {

// The codes the normaliser gives the multi-character operators. Any other
// character stands for itself (9, 10 and 13 are never symbol codes).
enum FormulaSymbol : UniChar {
  kFormulaSymAssign = 1,        // :=
  kFormulaSymMultiplyPlus = 2,  // *+
  kFormulaSymMultiplyDiv = 3,   // */
  kFormulaSymDereference = 4,   // ->
  kFormulaSymLessEqual = 5,     // <=
  kFormulaSymGreaterEqual = 6,  // >=
  kFormulaSymCaretBar = 7,      // ^|
  kFormulaSymShiftRight = 8,    // >> and //
  kFormulaSymShiftLeft = 11,    // << and two backslashes
  kFormulaSymBitSet = 12,       // ?+
  kFormulaSymBitClear = 14,     // ?-
  kFormulaSymBitTest = 15,      // ??
  kFormulaSymBackslash = 16,    // a backslash alone
};

// The language's signs as UTF-16 units (their Mac Roman bytes in comments).
enum : UniChar {
  kUniNonBreakingSpace = 0x00A0,  // 0xCA, the operator spacing
  kUniYen = 0x00A5,
  kUniSection = 0x00A7,        // § 0xA4
  kUniPlusMinus = 0x00B1,      // ± 0xB1
  kUniDereference = 0x00BB,    // » 0xC8
  kUniReferenceMark = 0x2018,  // ‘ 0xD4
  kUniTimeMark = 0x2020,       // † 0xA0
  kUniLessEqual = 0x2264,      // ≤ 0xB2
  kUniGreaterEqual = 0x2265,   // ≥ 0xB3
  kUniInterprocess = 0x25CA,   // ◊ 0xD7
};

// The UTF-16 unit of a replacement byte of the digraph table: the signs above
// by their Mac Roman bytes, any other byte as the unit of the same value.
UniChar DigraphResultUnit(UInt8 b);

class CLex : public VObject {
 public:
  // The text is shared with the caller (strings copy on write).
  explicit CLex(const CUniString& text);
  ~CLex() override;

  // The character n places after the current one (0: the current one),
  // marks skipped, into *out; answers how many units lie between the
  // position and the end of that character (0 and character 0 when the text
  // ends first).
  SInt32 PeekChar(SInt32 n, UniChar* out) const;
  // The current character; the position moves past it. False at the end.
  bool ReadChar(UniChar* out);
  // ReadChar, then the digraph table.
  bool ReadCharMapped(UniChar* out);
  // Moves past n characters (marks are not counted).
  void Skip(SInt32 n);
  // The digraph table applied to `a`, just read: may consume the one or two
  // characters that complete an entry.
  UniChar ApplyDigraphs(UniChar a);

  SInt32 Position() const { return position_; }
  void SetPosition(SInt32 position) { position_ = position; }
  const CUniString& Text() const { return text_; }
  // True when only marks (or nothing) remain.
  bool AtEnd() const;

 private:
  CUniString text_;
  SInt32 position_ = 0;
};

// The symbol code of `a` (already read), consuming the characters that
// complete a pair. In a double-byte script through LookupSymbolPair and the
// symbol list; otherwise by the single-byte pairs.
UniChar NormalizeSymbol(CLex& lex, UniChar a);
// Double-byte script: the 'STR#' 104 item equal to `a` and the next
// character (consumed on success), else to `a` alone; 0 when none.
SInt16 LookupSymbolPair(CLex& lex, UniChar a);
// 'STR#' 104 item whose text equals `text` (at most 15 bytes), 0 when none.
SInt16 FindSymbolItem(ConstStr255Param text);

// A set of character codes from 0 to size - 1; codes at or above the size
// are never members and adding them does nothing.
class CBitMask : public VObject {
 public:
  explicit CBitMask(SInt32 size = 256);
  ~CBitMask() override;

  void Add(UInt32 code);
  void AddRange(UInt32 first, UInt32 last);
  bool Contains(UInt32 code) const;
  SInt32 Size() const { return size_; }

 private:
  SInt32 size_;
  std::vector<UInt8> bits_;  // bit c is 0x80 >> (c % 8) of byte c / 8
};

// Removes returns, spaces and U+00A0 from the end and every unit up to 32 and
// U+00A0 from the start.
void TrimCodeText(CUniString& text);
// Splits at the first `ch`; without one `left` is the whole text, `right`
// empty, and the answer false.
bool SplitAtChar(const CUniString& text, UniChar ch, CUniString* left, CUniString* right);
// Digits, "," and "." only (an empty text is numeric); with allowHex a text
// of more than two units starting "0x" or "0X" may hold hexadecimal digits
// after the prefix.
bool IsNumericText(const CUniString& text, bool allowHex);

// The units in the system encoding (Mac Roman, or the double-byte script's
// bytes while one is active); a unit without a byte becomes "?".
std::string SystemBytesOf(const UniChar* units, SInt32 count);

}  // namespace language
