/*
 * Reads formula text one character at a time and folds operator spellings into single symbol
 * codes. CLex holds the read position and steps over marks embedded in the text; its mapped read
 * also replaces digraphs listed in the application's tokenizer settings. NormalizeSymbol takes a
 * character that was already read, looks ahead through the same lexer and consumes what belongs to
 * the operator, either by fixed rules or, under a double-byte script, by a symbol lookup. The
 * remaining helpers hold character sets, trim and split text, and convert units to system bytes.
 */
#include "language/core/FormulaLexer.h"

#include <algorithm>
#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/TextSettings.h"
#include "framework/system/VIntlMgr.h"
#include "platform/TextEncoding.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageNameIndexes.h"

namespace language {

namespace {

// A digraph entry: six bytes, the replacement, a reserved byte, the number of
// characters it reads (1 to 3) and those characters.
constexpr size_t kLexDigraphEntrySize = 6;
constexpr UInt8 kLexSymbolTextLimit = 15;

// A unit of 0 to 4 starts a mark, and PeekChar steps over it by its value plus 2: mark 0 takes 2
// units, mark 4 takes 6, the mark itself included.
bool LexIsMark(UniChar u) { return u <= 4; }

// Symbol codes of 'STR#' 104 items 1 to 46 (0: the character itself).
constexpr UniChar kLexItemCodes[47] = {
    0,
    ';',
    '[',
    ']',
    '!',
    '"',
    '\'',
    '(',
    ')',
    '{',
    '}',
    '`',
    '$',
    0,
    kUniSection,
    kFormulaSymAssign,
    '+',
    '-',
    '*',
    '/',
    '^',
    '<',
    '>',
    '=',
    kUniPlusMinus,
    '#',
    '&',
    '|',
    kFormulaSymLessEqual,
    kFormulaSymGreaterEqual,
    kFormulaSymMultiplyPlus,
    kFormulaSymMultiplyDiv,
    kFormulaSymDereference,
    kUniLessEqual,
    kUniGreaterEqual,
    kFormulaSymBackslash,
    '%',
    kUniTimeMark,
    kUniReferenceMark,
    kUniInterprocess,
    kFormulaSymCaretBar,
    '~',
    kFormulaSymShiftRight,
    kFormulaSymShiftLeft,
    kFormulaSymBitSet,
    kFormulaSymBitClear,
    kFormulaSymBitTest,
};

// Whether the next character is `c`; consumed when it is.
bool LexNextIs(CLex& lex, UniChar c) {
  // Looks through PeekChar, so a mark between the two halves of an operator does not separate
  // them.
  UniChar next = 0;
  if (lex.PeekChar(0, &next) == 0 || next != c) return false;
  lex.Skip(1);
  return true;
}

UniChar NormalizeSingleByte(CLex& lex, UniChar a) {
  switch (a) {
    case '*':
      if (LexNextIs(lex, '/')) return kFormulaSymMultiplyDiv;
      if (LexNextIs(lex, '+')) return kFormulaSymMultiplyPlus;
      return a;
    case '-': return LexNextIs(lex, '>') ? UniChar(kFormulaSymDereference) : a;
    case '/': return LexNextIs(lex, '/') ? UniChar(kFormulaSymShiftRight) : a;
    case ':': return LexNextIs(lex, '=') ? UniChar(kFormulaSymAssign) : a;
    case '<': {
      if (LexNextIs(lex, '=')) return kFormulaSymLessEqual;
      // "<<>" is "<" followed by whatever "<>" reads as.
      UniChar next = 0, after = 0;
      // "<<5" gives the shift and consumes the second "<". For "<<>" nothing is consumed, so the
      // next read starts at that second "<".
      if (lex.PeekChar(0, &next) > 0 && next == '<' &&
          !(lex.PeekChar(1, &after) > 0 && after == '>')) {
        lex.Skip(1);
        return kFormulaSymShiftLeft;
      }
      return a;
    }
    case '>':
      if (LexNextIs(lex, '=')) return kFormulaSymGreaterEqual;
      return LexNextIs(lex, '>') ? UniChar(kFormulaSymShiftRight) : a;
    case '?':
    case kUniTimeMark: {
      if (LexNextIs(lex, '+')) return kFormulaSymBitSet;
      if (LexNextIs(lex, '-')) return kFormulaSymBitClear;
      // The doubled form needs the same character twice; a "?" followed by the time mark is not a
      // bit test.
      if (LexNextIs(lex, a)) return kFormulaSymBitTest;
      return a;
    }
    // A doubled backslash gives the same code as "<<", as "//" gives that of ">>". A single
    // backslash also gets a symbol code instead of staying the character.
    case '\\': return LexNextIs(lex, '\\') ? kFormulaSymShiftLeft : kFormulaSymBackslash;
    case '^': return LexNextIs(lex, '|') ? UniChar(kFormulaSymCaretBar) : a;
    default: return a;
  }
}

}  // namespace

UniChar DigraphResultUnit(UInt8 b) {
  switch (b) {
    case 0xA0: return kUniTimeMark;
    case 0xA4: return kUniSection;
    case 0xB2: return kUniLessEqual;
    case 0xB3: return kUniGreaterEqual;
    case 0xC8: return kUniDereference;
    case 0xD4: return kUniReferenceMark;
    case 0xD7: return kUniInterprocess;
    default: return b;  // 0xB1 is U+00B1 already
  }
}

CLex::CLex(const CUniString& text) : text_(text) {}

CLex::~CLex() = default;

// Answers the units from the position to just past character n, marks included, so adding the
// result to the position consumes them. A mark of value 1 followed by its two units and an "x"
// gives 4 for n = 0. 0 means that there is no such character.
SInt32 CLex::PeekChar(SInt32 n, UniChar* out) const {
  const SInt32 length = text_.GetLength();
  const UniChar* units = text_.GetChars();
  SInt32 at = position_;
  for (SInt32 passed = 0;; ++passed, ++at) {
    while (at < length && LexIsMark(units[at])) at += SInt32(units[at]) + 2;
    if (at >= length) {
      *out = 0;
      return 0;
    }
    if (passed == n) {
      *out = units[at];
      return at + 1 - position_;
    }
  }
}

bool CLex::ReadChar(UniChar* out) {
  const SInt32 units = PeekChar(0, out);
  if (units == 0) {
    // Only marks can be left at this point; the position moves past them to the end, and the
    // maximum keeps it from going backwards.
    position_ = std::max(position_, text_.GetLength());
    return false;
  }
  position_ += units;
  return true;
}

bool CLex::ReadCharMapped(UniChar* out) {
  if (!ReadChar(out)) return false;
  *out = ApplyDigraphs(*out);
  return true;
}

void CLex::Skip(SInt32 n) {
  UniChar ignored = 0;
  for (SInt32 i = 0; i < n && ReadChar(&ignored); ++i) {
  }
}

bool CLex::AtEnd() const {
  UniChar ignored = 0;
  return PeekChar(0, &ignored) == 0;
}

UniChar CLex::ApplyDigraphs(UniChar a) {
  UniChar next[2] = {0, 0};
  SInt32 present = 1;
  if (PeekChar(0, &next[0]) > 0) {
    present = 2;
    if (PeekChar(1, &next[1]) > 0) present = 3;
  }
  // "?+", "?-" and "??" are operators whatever the table says.
  if (a == '?' && present >= 2 && (next[0] == '+' || next[0] == '-' || next[0] == '?')) return a;
  const auto& table = shell::AppGlobals().tokenizerSettings;
  const UniChar chars[3] = {a, next[0], next[1]};
  // The first matching entry wins, so the table's order matters. The scan stops at an entry whose
  // replacement byte is 0 or at an incomplete last entry.
  for (size_t at = 0; at + kLexDigraphEntrySize <= table.size() && table[at] != 0;
       at += kLexDigraphEntrySize) {
    const SInt32 mode = table[at + 2];
    // An entry that reads more characters than are left is passed over, so the zeros filling
    // `chars` are not compared.
    if (mode < 1 || mode > 3 || mode > present) continue;
    bool equal = true;
    for (SInt32 i = 0; i < mode && equal; ++i) equal = chars[i] == table[at + 3 + size_t(i)];
    if (!equal) continue;
    // The first character was consumed before the call, so only the others are skipped.
    Skip(mode - 1);
    return DigraphResultUnit(table[at]);
  }
  return a;
}

SInt16 FindSymbolItem(ConstStr255Param text) {
  if (text[0] == 0 || text[0] > kLexSymbolTextLimit) return 0;
  return shell::SearchSymbolIndex(text);
}

SInt16 LookupSymbolPair(CLex& lex, UniChar a) {
  auto lookUp = [](const UniChar* units, SInt32 count) -> SInt16 {
    const std::string bytes = SystemBytesOf(units, count);
    if (bytes.empty() || bytes.size() > kLexSymbolTextLimit) return 0;
    Str255 text;
    text[0] = UInt8(bytes.size());
    std::memcpy(text + 1, bytes.data(), bytes.size());
    return FindSymbolItem(text);
  };
  // The pair is tried before the single character, so a two-character operator is not taken for
  // its first half. The second character is consumed only when the pair is found.
  UniChar pair[2] = {a, 0};
  if (lex.PeekChar(0, &pair[1]) > 0) {
    if (const SInt16 item = lookUp(pair, 2); item != 0) {
      lex.Skip(1);
      return item;
    }
  }
  return lookUp(pair, 1);
}

UniChar NormalizeSymbol(CLex& lex, UniChar a) {
  if (!TextSettings().doubleByteScriptActive) return NormalizeSingleByte(lex, a);
  const SInt16 item = LookupSymbolPair(lex, a);
  // Item 13 has no code of its own, so its character stays as it was; the range check also keeps
  // the index inside the table's 47 entries.
  if (item <= 0 || item > 46 || kLexItemCodes[item] == 0) return a;
  return kLexItemCodes[item];
}

// Rounds up to whole bytes, so 9 codes take 2; a negative size makes an empty set.
CBitMask::CBitMask(SInt32 size) : size_(std::max<SInt32>(size, 0)), bits_(size_t(size_ + 7) / 8) {}

CBitMask::~CBitMask() = default;

void CBitMask::Add(UInt32 code) {
  if (code >= UInt32(size_)) return;
  // Bits run from the high end of each byte: code 10 is byte 1, mask 0x20. Contains must use the
  // same order.
  bits_[code / 8] |= UInt8(0x80 >> (code % 8));
}

void CBitMask::AddRange(UInt32 first, UInt32 last) {
  // The range includes `last`; stopping at the set's size also ends the loop when `last` is the
  // largest UInt32.
  for (UInt32 c = first; c <= last && c < UInt32(size_); ++c) Add(c);
}

bool CBitMask::Contains(UInt32 code) const {
  return code < UInt32(size_) && (bits_[code / 8] & (0x80 >> (code % 8))) != 0;
}

void TrimCodeText(CUniString& text) {
  const UniChar* units = text.GetChars();
  SInt32 end = text.GetLength();
  // The two ends differ: only returns, spaces and non-breaking spaces go from the end, while the
  // start also loses every unit up to 32, so a leading tab is cut and a trailing one stays.
  while (end > 0 && (units[end - 1] == '\r' || units[end - 1] == ' ' ||
                     units[end - 1] == kUniNonBreakingSpace))
    --end;
  SInt32 start = 0;
  while (start < end && (units[start] <= 32 || units[start] == kUniNonBreakingSpace)) ++start;
  if (start == 0 && end == text.GetLength()) return;
  text = text.Mid(start, end - start);
}

bool SplitAtChar(const CUniString& text, UniChar ch, CUniString* left, CUniString* right) {
  const UniChar* units = text.GetChars();
  // Splits at the first `ch`, which goes into neither part. `left` must not be `text` itself,
  // because it is assigned before the right part is taken.
  for (SInt32 i = 0; i < text.GetLength(); ++i) {
    if (units[i] != ch) continue;
    *left = text.Left(i);
    *right = text.MidToEnd(i + 1);
    return true;
  }
  *left = text;
  right->Clear();
  return false;
}

bool IsNumericText(const CUniString& text, bool allowHex) {
  const UniChar* units = text.GetChars();
  const SInt32 length = text.GetLength();
  SInt32 from = 0;
  bool hex = false;
  if (allowHex && length > 2 && units[0] == '0' && (units[1] == 'x' || units[1] == 'X')) {
    hex = true;
    from = 2;
  }
  // Only the characters are checked, so empty text and "1.2.3" pass. "0x" alone is too short to
  // count as hex and fails at the "x".
  for (SInt32 i = from; i < length; ++i) {
    const UniChar u = units[i];
    if ((u >= '0' && u <= '9') || u == ',' || u == '.') continue;
    if (hex && ((u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f'))) continue;
    return false;
  }
  return true;
}

std::string SystemBytesOf(const UniChar* units, SInt32 count) {
  std::string out;
  if (count <= 0) return out;
  VIntlMgr* intl = Framework().intlMgr;
  if (TextSettings().doubleByteScriptActive && intl != nullptr) {
    // Room for two bytes per character; the converter moves `to` forward, and the string is then
    // cut to what was written.
    out.resize(size_t(count) * 2);
    const UniChar* from = units;
    auto* to = reinterpret_cast<UInt8*>(out.data());
    intl->ConvertUniCharsCR(from, to, to + out.size(), count);
    out.resize(size_t(to - reinterpret_cast<UInt8*>(out.data())));
    return out;
  }
  for (SInt32 i = 0; i < count; ++i) {
    UInt8 b = kUnmappedCharByte;
    UnicodeToMacRoman(units[i], &b);
    out.push_back(char(b));
  }
  return out;
}

}  // namespace language
