// Mac Roman collation and case folding. The folding tables are derived once
// from the Mac Roman table and Unicode's case and decomposition data, so they
// agree with the UTF-16 folding of platform/UnicodeUtilities.
#include "platform/TextUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "platform/TextEncoding.h"
#include "platform/UnicodeUtilities.h"

namespace {

// One entry per Mac Roman byte, so folding a byte is a single array read. Where the folded
// character has no Mac Roman byte, the byte maps to itself, so a fold never loses a character.
struct FoldTables {
  UInt8 upper[256];
  UInt8 lower[256];
  UInt8 strip[256];
  UInt8 primary[256];  // upper case of the base letter
  FoldTables() {
    for (int b = 0; b < 256; ++b) {
      UniChar u = MacRomanToUnicode(UInt8(b));
      UInt8 out;
      upper[b] = UnicodeToMacRoman(UnicodeUpperCase(u), &out) ? out : UInt8(b);
      lower[b] = UnicodeToMacRoman(UnicodeLowerCase(u), &out) ? out : UInt8(b);
      strip[b] = UnicodeToMacRoman(UnicodeStripDiacritics(u), &out) ? out : UInt8(b);
    }
    // Needs a loop of its own: strip[b] can be any byte, so upper must be complete first. For é
    // (0x8E) it goes through 'e' to 'E'.
    for (int b = 0; b < 256; ++b) primary[b] = upper[strip[b]];
  }
};

// Built on the first call and shared by the comparisons and the case functions.
const FoldTables& Tables() {
  static const FoldTables tables;
  return tables;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Second-level form of a byte: only the folds the caller does not care about.
UInt8 SecondaryForm(UInt8 b, bool caseSensitive, bool diacSensitive) {
  const FoldTables& t = Tables();
  // Stripping comes before upper-casing, the same order as in primary, so with both flags false
  // the result equals the primary form.
  if (!diacSensitive) b = t.strip[b];
  if (!caseSensitive) b = t.upper[b];
  return b;
}

// Compares in levels: base letters over the common length, then length, then the case and accents
// the caller asked for. A later difference in letters thus outweighs an earlier one in case: "Ab"
// against "aa" gives 1 for B over A, although 'A' alone sorts before 'a'.
SInt16 CompareRuns(const UInt8* a, SInt32 aLen, const UInt8* b, SInt32 bLen, bool caseSensitive,
                   bool diacSensitive) {
  const FoldTables& t = Tables();
  SInt32 n = aLen < bLen ? aLen : bLen;
  for (SInt32 i = 0; i < n; ++i) {
    int d = int(t.primary[a[i]]) - int(t.primary[b[i]]);
    if (d != 0) return SInt16(Sign(d));
  }
  // Length is settled before case and accents, so "ab" comes before "ABC" and the second pass can
  // rely on equal lengths.
  if (aLen != bLen) return aLen < bLen ? -1 : 1;
  if (!caseSensitive && !diacSensitive) return 0;
  for (SInt32 i = 0; i < n; ++i) {
    // Ordered by Unicode value rather than by byte: è (0x8F, U+00E8) comes before é (0x8E,
    // U+00E9).
    UniChar ua = MacRomanToUnicode(SecondaryForm(a[i], caseSensitive, diacSensitive));
    UniChar ub = MacRomanToUnicode(SecondaryForm(b[i], caseSensitive, diacSensitive));
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return 0;
}

void MapRun(Ptr text, SInt16 len, const UInt8* table) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise index before the
  // table. A zero or negative len changes nothing.
  for (SInt16 i = 0; i < len; ++i) text[i] = char(table[UInt8(text[i])]);
}

}  // namespace

SInt16 RelString(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive,
                 Boolean diacSensitive) {
  // Byte 0 of a Pascal string is its length and the text starts at byte 1.
  return CompareRuns(a + 1, a[0], b + 1, b[0], caseSensitive, diacSensitive);
}

Boolean EqualString(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive,
                    Boolean diacSensitive) {
  return RelString(a, b, caseSensitive, diacSensitive) == 0;
}

SInt16 CompareText(const void* aPtr, const void* bPtr, SInt16 aLen, SInt16 bLen, Handle) {
  // A negative length counts as empty text. The Handle argument is not used.
  if (aLen < 0) aLen = 0;
  if (bLen < 0) bLen = 0;
  // With both flags on, 0 means the same bytes, since no two Mac Roman bytes share a character.
  return CompareRuns(static_cast<const UInt8*>(aPtr), aLen, static_cast<const UInt8*>(bPtr), bLen,
                     true, true);
}

SInt16 IdenticalText(const void* aPtr, const void* bPtr, SInt16 aLen, SInt16 bLen, Handle) {
  // The answer is just equal (0) or not (1), without an order. Two equal lengths of zero or less
  // count as identical, and the pointers are then not read.
  if (aLen != bLen) return 1;
  if (aLen <= 0) return 0;
  return std::memcmp(aPtr, bPtr, size_t(aLen)) == 0 ? 0 : 1;
}

void UppercaseText(Ptr textPtr, SInt16 len, ScriptCode) { MapRun(textPtr, len, Tables().upper); }
void LowercaseText(Ptr textPtr, SInt16 len, ScriptCode) { MapRun(textPtr, len, Tables().lower); }
void StripDiacritics(Ptr textPtr, SInt16 len, ScriptCode) { MapRun(textPtr, len, Tables().strip); }
void UppercaseStripDiacritics(Ptr textPtr, SInt16 len, ScriptCode) {
  MapRun(textPtr, len, Tables().primary);
}

void UpperString(StringPtr theString, Boolean diacSensitive) {
  // The length byte is left alone; being at most 255, it fits the SInt16 length.
  MapRun(reinterpret_cast<Ptr>(theString + 1), theString[0],
         diacSensitive ? Tables().upper : Tables().primary);
}

StringHandle NewString(ConstStr255Param theString) {
  // One byte more than the text, for the length byte. The result is null when no handle can be
  // had.
  Handle h = NewHandle(Size(theString[0]) + 1);
  if (h) std::memcpy(*h, theString, size_t(theString[0]) + 1);
  return reinterpret_cast<StringHandle>(h);
}

void NumToString(SInt32 theNum, StringPtr theString) {
  char digits[12];
  // Negating as unsigned also works for the smallest number: -2147483648 gives 2147483648, which
  // SInt32 cannot hold.
  UInt32 magnitude = theNum < 0 ? 0u - UInt32(theNum) : UInt32(theNum);
  int n = 0;
  do {
    digits[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  int len = 0;
  // Digits were collected from the last to the first and are now read back in reverse. The longest
  // result is 11 characters, so theString needs 12 bytes.
  if (theNum < 0) theString[++len] = '-';
  while (n) theString[++len] = UInt8(digits[--n]);
  theString[0] = UInt8(len);
}

void StringToNum(ConstStr255Param theString, SInt32* theNum) {
  // Reads an optional sign, then digits up to the first other character: "-12x" gives -12, and no
  // digits give 0. Unsigned arithmetic makes too large a number wrap, so 4294967297 gives 1.
  UInt32 value = 0;
  int i = 1;
  bool negative = false;
  if (theString[0] >= 1 && (theString[1] == '-' || theString[1] == '+')) {
    negative = theString[1] == '-';
    ++i;
  }
  for (; i <= theString[0] && theString[i] >= '0' && theString[i] <= '9'; ++i)
    value = value * 10 + UInt32(theString[i] - '0');
  *theNum = SInt32(negative ? 0u - value : value);
}

// Finds a target at or after offset, then replaces it with len2 bytes of ptr2. In "abcabc" from
// offset 1, replacing "abc" by "X" hits at 3, leaves "abcX" and answers 4. A null ptr2 changes
// nothing and answers where the target starts; -1 means failure.
SInt32 Munger(Handle h, SInt32 offset, const void* ptr1, SInt32 len1, const void* ptr2,
              SInt32 len2) {
  if (!h) return -1;
  const SInt64 size = GetHandleSize(h);
  if (offset < 0 || offset > size) return -1;

  SInt64 start = offset, length = 0;
  // Without a pattern the target is the len1 bytes at offset, cut at the end of the data; a
  // negative len1 takes all the rest. A pattern of length 0 skips both branches and makes a pure
  // insertion at offset.
  if (!ptr1) {
    length = len1 < 0 ? size - offset : std::min<SInt64>(len1, size - offset);
  } else if (len1 > 0) {
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*h);
    const UInt8* pattern = static_cast<const UInt8*>(ptr1);
    const UInt8* hit = std::search(bytes + offset, bytes + size, pattern, pattern + len1);
    if (hit == bytes + size) return -1;
    start = hit - bytes;
    length = len1;
  } else if (len1 < 0) {
    return -1;
  }
  if (!ptr2) return SInt32(start);

  const SInt64 insert = len2 > 0 ? len2 : 0;
  // The replacement may lie inside the handle, which moves as it is resized.
  const UInt8* source = static_cast<const UInt8*>(ptr2);
  std::vector<UInt8> copy;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*h);
  if (insert > 0 && source < bytes + size && source + insert > bytes) {
    copy.assign(source, source + insert);
    source = copy.data();
  }
  const SInt64 tail = size - start - length;
  const SInt64 newSize = size - length + insert;
  // Growing comes before the tail is moved, to make room for it; shrinking has to wait until
  // afterwards or it would cut the tail off. A failed growth returns before any byte is moved.
  if (newSize > size) {
    SetHandleSize(h, Size(newSize));
    if (MemError() != noErr) return -1;
  }
  // Read again from the handle, because resizing may have moved the block and left bytes stale.
  UInt8* base = reinterpret_cast<UInt8*>(*h);
  // The ranges may overlap, hence memmove. The tail must go first, as a longer replacement would
  // overwrite its start.
  if (tail > 0) std::memmove(base + start + insert, base + start + length, size_t(tail));
  if (insert > 0) std::memcpy(base + start, source, size_t(insert));
  if (newSize < size) SetHandleSize(h, Size(newSize));
  // The offset just past the replacement, from which a caller can search on without matching the
  // inserted bytes.
  return SInt32(start + insert);
}
