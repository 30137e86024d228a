// The routines copy byte by byte through memmove where source and
// destination may overlap; joins and concatenations that may read their own
// destination build the result in a private 256-byte buffer first.
#include "framework/system/PStrings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/system/TextSettings.h"
#include "platform/Script.h"
#include "platform/TextUtils.h"

namespace {

// The offset counts from 0 at the first text byte, so callers with a Pascal string pass s + 1 and
// the position less one.
SInt16 ByteKind(const void* text, SInt32 offset) {
  return CharacterByteType(text, SInt16(offset), smCurrentScript);
}

// Kana folding of the double-byte (Shift-JIS) script, for the sort orders
// that make kana forms equal: 10 folds every kana to half-width katakana, 11
// to full-width katakana, 12 to hiragana. A character is a byte below 0x100
// or a two-byte code.
enum : UInt16 {
  kHalfKanaFirst = 0xA6,  // ｦ; 0xA7-0xAF the small ones, 0xB0 ｰ, 0xB1-0xDD ｱ to ﾝ
  kHalfKanaLast = 0xDD,
  kHalfVoiced = 0xDE,      // ﾞ
  kHalfSemiVoiced = 0xDF,  // ﾟ
  kFullVoiced = 0x814A,    // ゛
  kFullSemiVoiced = 0x814B,
  kHiraganaFirst = 0x829F,  // ぁ to ん, in the order of the katakana
  kHiraganaLast = 0x82F1,
  kKatakanaFirst = 0x8340,  // ァ to ン, with no character at 0x837F
  // 0x7F cannot be the second byte of a Shift-JIS character, so the katakana have a hole that the
  // hiragana lack. Conversions shift by one code beyond it.
  kKatakanaGap = 0x837F,
  kKatakanaN = 0x8393,   // ン, the last with a hiragana form
  kKatakanaVu = 0x8394,  // ヴ, ウ voiced
  kKatakanaU = 0x8345,
};

// The full-width katakana of each half-width one, from ｦ to ﾝ.
constexpr UInt16 kFullOfHalfKana[kHalfKanaLast - kHalfKanaFirst + 1] = {
    0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B, 0x8341,
    0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358,
    0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D,
    0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386,
    0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393};

// Katakana that take the voiced mark: the rows of カ, サ, タ (their voiced
// form is the next code) and ハ (voiced +1, semi-voiced +2).
bool TakesVoicedMark(UInt16 k) {
  static constexpr UInt16 kVoicable[] = {0x834A, 0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356,
                                         0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365,
                                         0x8367, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A};
  return std::find(std::begin(kVoicable), std::end(kVoicable), k) != std::end(kVoicable);
}
// These five lie three codes apart: plain, voiced, semi-voiced.
bool TakesSemiVoicedMark(UInt16 k) {
  return k == 0x836E || k == 0x8371 || k == 0x8374 || k == 0x8377 || k == 0x837A;
}

// The half-width form of a full-width katakana without a mark; 0 when none.
UInt8 HalfOfFullKana(UInt16 k) {
  // Searches the table backwards, from value to index: 0x8341 stands at index 11, which gives 0xA6
  // + 11 = 0xB1.
  for (int i = 0; i <= kHalfKanaLast - kHalfKanaFirst; ++i)
    if (kFullOfHalfKana[i] == k) return UInt8(kHalfKanaFirst + i);
  return 0;
}

// Everything kana to full-width katakana: half-width letters joined with a
// following mark where the pair has one character, hiragana moved over.
std::vector<UInt16> ToFullKatakana(const std::vector<UInt16>& in) {
  std::vector<UInt16> out;
  for (size_t i = 0; i < in.size(); ++i) {
    UInt16 c = in[i];
    // At the end of the text next is 0, which equals neither mark.
    const UInt16 next = i + 1 < in.size() ? in[i + 1] : 0;
    if (c >= kHalfKanaFirst && c <= kHalfKanaLast) {
      c = kFullOfHalfKana[c - kHalfKanaFirst];
      if (next == kHalfVoiced && (TakesVoicedMark(c) || c == kKatakanaU)) {
        // The code after ウ is a small kana, not its voiced form, so ウ needs its own case. Others
        // step by one: 0xB6 0xDE becomes 0x834A, then 0x834B.
        c = c == kKatakanaU ? UInt16(kKatakanaVu) : UInt16(c + 1);
        // The mark is now part of the letter and must not come out again by itself.
        ++i;
      } else if (next == kHalfSemiVoiced && TakesSemiVoicedMark(c)) {
        c = UInt16(c + 2);
        ++i;
      }
    } else if (c == kHalfVoiced) {
      // Only a mark that joined no letter before it gets here; it stays a character of its own.
      c = kFullVoiced;
    } else if (c == kHalfSemiVoiced) {
      c = kFullSemiVoiced;
    } else if (c >= kHiraganaFirst && c <= kHiraganaLast) {
      c = UInt16(kKatakanaFirst + (c - kHiraganaFirst));
      // 0x82DE lands on 0x837F, the gap, and moves to 0x8380; earlier codes need no step.
      if (c >= kKatakanaGap) ++c;
    }
    out.push_back(c);
  }
  return out;
}

// Expects the output of ToFullKatakana, so half-width and hiragana forms are not looked for. Order
// 11 and characters that are not kana drop to the last line unchanged.
void AppendKanaForm(UInt16 k, SInt16 sortOrderCode, std::vector<UInt16>* out) {
  // ヴ lies beyond this range, so order 12 leaves it as katakana.
  const bool katakana = k >= kKatakanaFirst && k <= kKatakanaN && k != kKatakanaGap;
  if (sortOrderCode == 12 && katakana) {
    // Undoes the shift made for the gap: 0x8380 gives 0x829F + 0x40 - 1 = 0x82DE.
    out->push_back(UInt16(kHiraganaFirst + (k - kKatakanaFirst) - (k > kKatakanaGap ? 1 : 0)));
    return;
  }
  if (sortOrderCode == 10) {
    if (k == kFullVoiced || k == kFullSemiVoiced) {
      out->push_back(k == kFullVoiced ? kHalfVoiced : kHalfSemiVoiced);
      return;
    }
    if (const UInt8 half = HalfOfFullKana(k)) {
      out->push_back(half);
      return;
    }
    // A voiced katakana: its plain form, then the mark.
    const UInt16 voicedBase = k == kKatakanaVu ? UInt16(kKatakanaU) : UInt16(k - 1);
    // A voiced letter is one code above its plain form, so 0x834B is found through 0x834A and
    // becomes the two bytes 0xB6 0xDE.
    if ((k == kKatakanaVu || TakesVoicedMark(voicedBase)) && HalfOfFullKana(voicedBase)) {
      out->push_back(HalfOfFullKana(voicedBase));
      out->push_back(kHalfVoiced);
      return;
    }
    if (TakesSemiVoicedMark(UInt16(k - 2))) {
      out->push_back(HalfOfFullKana(UInt16(k - 2)));
      out->push_back(kHalfSemiVoiced);
      return;
    }
  }
  out->push_back(k);
}

// Full-width letters, digits and space to their ASCII forms.
UInt16 FullWidthToAscii(UInt16 c) {
  // Each range runs in ASCII order, so the distance from its first code carries over: 0x8261 gives
  // 'B'.
  if (c >= 0x8260 && c <= 0x8279) return UInt16('A' + (c - 0x8260));
  if (c >= 0x8281 && c <= 0x829A) return UInt16('a' + (c - 0x8281));
  if (c >= 0x824F && c <= 0x8258) return UInt16('0' + (c - 0x824F));
  if (c == 0x8140) return ' ';
  return c;
}

UInt16 UpperAscii(UInt16 c) { return c >= 'a' && c <= 'z' ? UInt16(c - 32) : c; }

}  // namespace

// The size counts the length byte, so at most size - 1 characters are kept; a size of 0 or less
// leaves dest untouched.
void CopyPString(ConstStr255Param source, StringPtr dest, SInt16 size) {
  if (size <= 0) return;
  const UInt8 n = UInt8(std::min<int>(source[0], size - 1));
  std::memmove(dest + 1, source + 1, n);
  // Written after the move: with dest one byte past source, this byte is the first source
  // character.
  dest[0] = n;
}

// Positions count from 1, and start must not be lower because byte 0 is the length. Count is
// clipped to the text and the buffer: 10 characters from position 4 of a 5-character string give
// 2, and a start past the end gives an empty string.
void SubPString(StringPtr dest, SInt16 size, ConstStr255Param source, SInt16 start, SInt16 count) {
  int n = std::min<int>(count, source[0] - start + 1);
  n = std::max(0, std::min<int>(n, size - 1));
  std::memmove(dest + 1, source + start, size_t(n));
  dest[0] = UInt8(n);
}

void CopyPStringRange(StringPtr dest, const void* source, SInt32 offset, SInt16 count) {
  // An empty handle's text has no bytes at all (a nil master pointer).
  if (count > 0) std::memmove(dest + 1, static_cast<const UInt8*>(source) + offset, size_t(count));
  // The count is not clipped here; the caller keeps it within 0 to 255 and the buffer.
  dest[0] = UInt8(count);
}

void MakePString(const void* source, StringPtr dest, SInt16 count) {
  CopyPStringRange(dest, source, 0, count);
}

// Writes neither length nor terminator, so the caller needs the source's length to use the bytes.
void PStringToBytes(ConstStr255Param source, void* dest) {
  std::memmove(dest, source + 1, source[0]);
}

UInt8 PStringLength(ConstStr255Param s) { return s[0]; }

void InsertPString(ConstStr255Param insert, StringPtr target, SInt16 position) {
  Str255 copy;
  // The private copy lets a string be inserted into itself.
  std::memcpy(copy, insert, size_t(insert[0]) + 1);
  const int len = target[0];
  // The inserted text is cut, not the target: a target of 250 characters takes 5 of 10.
  const int n = std::min<int>(copy[0], 255 - len);
  if (n <= 0) return;
  // The tail has to move up before the gap is filled, or its characters would be overwritten.
  // Position len + 1 moves nothing and appends.
  std::memmove(target + position + n, target + position, size_t(len - position + 1));
  std::memcpy(target + position, copy + 1, size_t(n));
  target[0] = UInt8(len + n);
}

void DeletePStringChars(StringPtr s, SInt16 position, SInt16 count) {
  const int len = s[0];
  // Clipped at the end of the string: 10 characters from position 4 of 5 remove 2. A position past
  // the end gives 0 or less and changes nothing.
  const int n = std::min<int>(count, len - position + 1);
  if (n <= 0) return;
  std::memmove(s + position, s + position + n, size_t(len - position - n + 1));
  s[0] = UInt8(len - n);
}

void TruncatePString(StringPtr s, SInt16 n) {
  if (s[0] < n || n < 0) return;
  s[0] = UInt8(n);
  // A cut between the two bytes of a character would leave a lone first byte, so one byte more is
  // dropped. This runs even when n equals the present length.
  if (TextSettings().doubleByteScriptActive && n > 0 && ByteKind(s + 1, n - 1) == smFirstByte)
    s[0] = UInt8(n - 1);
}

// The result is the difference of the first unequal bytes, taken as unsigned, or of the lengths
// when one string begins the other. Case and script play no part.
SInt16 ComparePStringsBinary(ConstStr255Param a, ConstStr255Param b) {
  const int common = std::min(a[0], b[0]);
  for (int i = 1; i <= common; ++i)
    if (a[i] != b[i]) return SInt16(int(a[i]) - int(b[i]));
  return SInt16(int(a[0]) - int(b[0]));
}

SInt16 FindPStringBinary(ConstStr255Param pattern, ConstStr255Param text) {
  const int p = pattern[0], t = text[0];
  // An empty pattern is found at 1 here, while PStringPosition answers 0.
  if (p == 0) return 1;
  for (int i = 1; i + p - 1 <= t; ++i)
    if (std::memcmp(text + i, pattern + 1, size_t(p)) == 0) return SInt16(i);
  return 0;
}

SInt16 PStringPosition(ConstStr255Param pattern, ConstStr255Param text) {
  const int p = pattern[0], t = text[0];
  if (p == 0) return 0;
  const SInt16 firstKind =
      TextSettings().doubleByteScriptActive ? ByteKind(pattern + 1, 0) : SInt16(smSingleByte);
  for (int i = 1; i + p - 1 <= t; ++i) {
    if (std::memcmp(text + i, pattern + 1, size_t(p)) != 0) continue;
    // The second byte of a double-byte character can equal an ASCII letter: 'A' (0x41) also ends
    // 0x8341. A match whose first byte is of another kind than the pattern's is therefore passed
    // over.
    if (TextSettings().doubleByteScriptActive && ByteKind(text + 1, i - 1) != firstKind) continue;
    return SInt16(i);
  }
  return 0;
}

// What gives way beyond 255 characters depends on dest. With a of 200 and b of 100, b is cut to
// 55, but when dest is b itself b stays whole and a is cut to 155. Aliasing is recognised by equal
// pointers, not by partial overlap.
void JoinPStrings(StringPtr dest, ConstStr255Param a, ConstStr255Param b) {
  const int la = a[0], lb = b[0];
  if (dest == a) {
    const int n = std::min(lb, 255 - la);
    std::memmove(dest + 1 + la, b + 1, size_t(n));
    dest[0] = UInt8(la + n);
  } else if (dest == b) {
    const int take = std::min(la, 255 - lb);
    // b must move to its final place before a is written over its start.
    std::memmove(dest + 1 + take, b + 1, size_t(lb));
    std::memmove(dest + 1, a + 1, size_t(take));
    dest[0] = UInt8(take + lb);
  } else {
    std::memmove(dest + 1, a + 1, size_t(la));
    const int n = std::min(lb, 255 - la);
    std::memmove(dest + 1 + la, b + 1, size_t(n));
    dest[0] = UInt8(la + n);
  }
}

void JoinThreePStrings(StringPtr dest, ConstStr255Param a, ConstStr255Param b, ConstStr255Param c) {
  Str255 cCopy;
  // The first join overwrites dest, so c has to be saved when it is the same string; JoinPStrings
  // itself copes with a or b being dest.
  if (c == dest) {
    std::memcpy(cCopy, c, size_t(c[0]) + 1);
    c = cCopy;
  }
  JoinPStrings(dest, a, b);
  JoinPStrings(dest, dest, c);
}

void JoinFourPStrings(StringPtr dest, ConstStr255Param a, ConstStr255Param b, ConstStr255Param c,
                      ConstStr255Param d) {
  Str255 cCopy, dCopy;
  // c and d may both be dest, so each is saved in its own buffer before the first join.
  if (c == dest) {
    std::memcpy(cCopy, c, size_t(c[0]) + 1);
    c = cCopy;
  }
  if (d == dest) {
    std::memcpy(dCopy, d, size_t(d[0]) + 1);
    d = dCopy;
  }
  JoinPStrings(dest, a, b);
  JoinPStrings(dest, dest, c);
  JoinPStrings(dest, dest, d);
}

// An item is a string or, when its string pointer is null, a single character. Size counts the
// length byte, and text that does not fit is cut.
void ConcatPStrings(StringPtr dest, SInt16 size, std::initializer_list<PStringItem> items) {
  Str255 work;
  bool aliased = false;
  for (const PStringItem& item : items)
    if (item.string() == dest) aliased = true;
  // Writing straight into dest would destroy an item that is dest itself, so the result is then
  // built aside and copied back at the end.
  StringPtr out = aliased ? work : dest;
  const int room = size - 1;
  int j = 0;
  for (const PStringItem& item : items) {
    if (j >= room) break;
    if (!item.string()) {
      out[++j] = item.character();
      continue;
    }
    const int n = std::min<int>(item.string()[0], room - j);
    std::memmove(out + 1 + j, item.string() + 1, size_t(n));
    j += n;
  }
  out[0] = UInt8(std::max(j, 0));
  if (aliased) CopyPString(work, dest, size);
}

void FillCaretPlaceholder(StringPtr dest, ConstStr255Param templ, ConstStr255Param value) {
  // Saved first, since the template copied next may overwrite value when it is dest.
  Str255 v;
  std::memcpy(v, value, size_t(value[0]) + 1);
  CopyPString(templ, dest, 256);
  static const unsigned char kCaret[] = {1, '^'};
  // This search skips a '^' byte that is the second half of a double-byte character. Only the
  // first placeholder is filled, and without one dest is the plain template.
  const SInt16 at = PStringPosition(kCaret, dest);
  if (at == 0) return;
  DeletePStringChars(dest, at, 1);
  InsertPString(v, dest, at);
}

// Skips whatever is neither digit nor minus sign, and each minus flips the sign: "1-2-3" reads as
// 123. Only the first 80 bytes count.
SInt32 PStringToLong(ConstStr255Param s) {
  const int n = std::min<int>(s[0], 80);
  UInt32 value = 0;
  bool negative = false;
  for (int i = 1; i <= n; ++i) {
    const UInt8 c = s[i];
    if (TextSettings().doubleByteScriptActive && ByteKind(s + 1, i - 1) == smFirstByte) {
      // With the loop's own step this passes both bytes of the character.
      ++i;
      continue;
    }
    if (c >= '0' && c <= '9')
      value = value * 10 + UInt32(c - '0');
    else if (c == '-')
      negative = !negative;
  }
  // Accumulated and negated as unsigned, so large values wrap and the lowest negative number needs
  // no special case.
  return SInt32(negative ? 0u - value : value);
}

void UppercaseBytes(Ptr text, SInt16 length) {
  Str255 s;
  // A Pascal string holds 255 characters, so bytes beyond that stay as they were.
  s[0] = UInt8(std::clamp<int>(length, 0, 255));
  std::memcpy(s + 1, text, s[0]);
  UpperString(s, true);
  std::memcpy(text, s + 1, s[0]);
}

void UppercaseTextInPlace(Ptr text, SInt32 length) {
  // The call takes a 16-bit length, so at most 32767 bytes are uppercased, while the length
  // recorded below is the full one.
  UppercaseText(text, SInt16(std::clamp<SInt32>(length, 0, 32767)), smSystemScript);
  TextSettings().transformedTextLength = length;
}

void UppercaseStripText(Ptr text, SInt32 length) {
  if (!TextSettings().doubleByteScriptActive) {
    UppercaseStripDiacritics(text, SInt16(std::clamp<SInt32>(length, 0, 32767)), smSystemScript);
    TextSettings().transformedTextLength = length;
    return;
  }
  // Double-byte script: the single-byte ASCII letters are uppercased; the
  // kana sort orders also bring every kana to one form and the full-width
  // letters and digits to ASCII (uppercased as well), which may change the
  // length either way.
  UInt8* p = reinterpret_cast<UInt8*>(text);
  // All characters are collected before anything is written back, because the folded text can
  // outgrow the part already read.
  std::vector<UInt16> chars;
  for (SInt32 i = 0; i < length; ++i) {
    // A first byte at the very end has no partner and is kept as a single byte.
    if (ByteKind(p, i) == smFirstByte && i + 1 < length) {
      chars.push_back(UInt16((p[i] << 8) | p[i + 1]));
      ++i;
    } else {
      chars.push_back(UpperAscii(p[i]));
    }
  }
  const SInt16 code = TextSettings().database.sortOrderCode;
  if (code >= 10 && code <= 12) {
    std::vector<UInt16> folded;
    // Full-width katakana is the common middle form, so marks are joined once and each sort order
    // needs just its last step.
    for (UInt16 k : ToFullKatakana(chars)) AppendKanaForm(k, code, &folded);
    // Narrowing comes first so that full-width letters are uppercased too: 0x8281 becomes 'a',
    // then 'A'.
    for (UInt16& c : folded) c = UpperAscii(FullWidthToAscii(c));
    chars = std::move(folded);
  }
  SInt32 n = 0;
  for (UInt16 c : chars) {
    // In order 12 the one byte 0xB1 becomes the two bytes 0x82A0, so the caller's buffer needs
    // room for up to twice the length. The recorded length, not the one passed in, tells where the
    // text ends.
    if (c > 0xFF) p[n++] = UInt8(c >> 8);
    p[n++] = UInt8(c);
  }
  TextSettings().transformedTextLength = n;
}

UInt8 UpperChar(UInt8 c) {
  unsigned char s[2] = {1, c};
  // False makes the call strip diacritical marks as well; UpperCharKeepMarks passes true to keep
  // them.
  UpperString(s, false);
  return s[1];
}

UInt8 UpperCharKeepMarks(UInt8 c) {
  unsigned char s[2] = {1, c};
  UpperString(s, true);
  return s[1];
}

void CharCodeToPString(StringPtr dest, UInt32 code) {
  int len = 0;
  bool started = false;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const UInt8 b = UInt8(code >> shift);
    // Leading zero bytes are dropped and later ones kept: 0x41 gives one character, 0x8300 gives
    // two, and code 0 gives an empty string.
    if (b) started = true;
    if (started) dest[++len] = b;
  }
  dest[0] = UInt8(len);
}

UInt32 PStringFirstCharCode(ConstStr255Param s) {
  const int n = std::min<int>(s[0], 20);
  if (n == 0) return 0;
  UInt32 code = s[1];
  // Kinds from smLastByte up are last and middle bytes, so the loop stops at the next character or
  // after 4 bytes. 0x83 0x41 gives 0x8341.
  for (int i = 1; i < n && i < 4 && ByteKind(s + 1, i) >= smLastByte; ++i)
    code = (code << 8) | s[i + 1];
  return code;
}

UInt32 GetMultiByteCharCode(const void* text, SInt32 start, SInt32 end, SInt16* byteCount) {
  const UInt8* p = static_cast<const UInt8*>(text);
  // Noted before start is raised to 0, since -1 means the beginning of the text and also turns off
  // the substitution at the end.
  const bool explicitStart = start != -1;
  if (start < 0) start = 0;
  UInt32 code = 0;
  SInt16 count = 0;
  if (start < end) {
    code = p[start];
    count = 1;
    for (SInt32 i = start + 1; i < end && count < 4 && ByteKind(p, i) >= smLastByte; ++i, ++count)
      code = (code << 8) | p[i];
  }
  if (byteCount) *byteCount = count;
  // A zero character at an explicit start is reported as 1, so that 0 is left to mean an empty
  // range there.
  if (explicitStart && count > 0 && code == 0) return 1;
  return code;
}
