// String comparison, search and rewriting. The collation itself belongs to
// the international manager (VIntlMgr::CompareStrings); these operations bring
// any string to UTF-16 and hand it over.
#include <cstring>

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VScratch.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VIntlMgr.h"
#include "platform/TextEncoding.h"

namespace {

// A null pointer counts as an empty text, so the callers below need no null check of their own
// before measuring.
SInt32 CLength(const char* s) { return s ? SInt32(std::strlen(s)) : 0; }

}  // namespace

SInt32 VString::CompareStrings(const VString& other, bool diacritical) const {
  VIntlMgr* mgr = ResolveIntlMgr(nullptr);
  if (IsUniCode() && other.IsUniCode()) return mgr->CompareStrings(*this, other, diacritical);
  return mgr->CompareAnyStrings(*this, other, diacritical);
}

SInt32 VString::CompareStringsNoWildcard(const VString& other, bool diacritical) const {
  // The guard needs a name so that it lives until the comparison has returned. It then puts the
  // wildcard switch back to what it was, on or off, rather than simply turning it on.
  StWildcardOff off(ResolveIntlMgr(nullptr));
  return CompareStrings(other, diacritical);
}

SInt32 VString::CompareWithCString(const char* text, SInt32 charSet, bool diacritical) const {
  // -1 is this string's own set for a byte string; a UTF-16 string has no
  // 8-bit set of its own and reads the text as Windows Latin.
  if (charSet == kCharSetOwn && !IsUniCode()) charSet = GetCharSet();
  // Two sets remain at this point. Any code other than Mac Roman is read as Windows Latin,
  // including a -1 that a UTF-16 string left unresolved above.
  const SInt32 set = charSet == kCharSetMacRoman ? kCharSetMacRoman : kCharSetWindowsLatin;
  const SInt32 n = CLength(text);
  // A fixed-capacity string drops what does not fit, and a cut text could compare equal by
  // mistake. Texts above 254 characters therefore go through the growing VText.
  if (n <= 254) {
    VStr<255> temp;
    temp.FromBlock(text, 0, n, set, nullptr);
    return CompareStrings(temp, diacritical);
  }
  VText temp;
  temp.FromBlock(text, 0, n, set, nullptr);
  return CompareStrings(temp, diacritical);
}

SInt32 VString::CompareWithUniCString(const UniChar* text, bool diacritical) const {
  // With a null text the scan is skipped and n stays 0.
  SInt32 n = 0;
  if (text)
    while (text[n] != 0) ++n;
  if (n <= 254) {
    VStr<255> temp;
    temp.FromUniText(text, 0, n, nullptr);
    return CompareStrings(temp, diacritical);
  }
  VText temp;
  temp.FromUniText(text, 0, n, nullptr);
  return CompareStrings(temp, diacritical);
}

SInt32 VString::CompareWithPString(const unsigned char* text, SInt32 charSet,
                                   bool diacritical) const {
  // A Pascal string carries its length in one byte, so it has at most 255 characters and no longer
  // branch is needed. The code -1 is resolved by temp, which is UTF-16, and so means Mac Roman
  // here, whereas CompareWithCString reads -1 as Windows Latin on a UTF-16 string.
  VStr<255> temp;
  temp.AppendPString(text, charSet);
  return ResolveIntlMgr(nullptr)->CompareAnyStrings(*this, temp, diacritical);
}

// The sign describes the text relative to this string, the reverse of CompareStrings. Length
// decides first: against "abc", "zz" gives -1 although z sorts after a, and "abcd" gives 1. With
// equal lengths the first differing character decides, and case folds, so "ABC" gives 0. The text
// is read as Mac Roman.
SInt32 VString::CompareCStringExact(const char* text) const {
  const SInt32 n = CLength(text), length = GetLength();
  if (n < length) return -1;
  if (n > length) return 1;
  VIntlMgr* mgr = ResolveIntlMgr(nullptr);
  for (SInt32 i = 0; i < n; ++i) {
    const SInt32 d = mgr->CompareChars(MacRomanToUnicode(UInt8(text[i])), GetUniChar(i + 1), false);
    if (d != 0) return d;
  }
  return 0;
}

SInt32 VString::CountChar(char macRomanChar) const {
  // The character is brought to UTF-16 once, and the string as well, so the loop compares plain
  // units. No collation takes part: 'a' does not count 'A', and '@' is an ordinary character.
  VText one;
  one.AppendChar(macRomanChar, kCharSetMacRoman);
  const UniChar c = one.GetUniChar(1);
  VUniCopy self(*this, 255);
  StStringLocker lock(self.Get());
  SInt32 count = 0;
  for (SInt32 i = 0, n = self.Get().GetLength(); i < n; ++i)
    if (lock.Units()[i] == c) ++count;
  return count;
}

bool VString::ContainsCString(const char* macRomanText) const {
  const SInt32 n = CLength(macRomanText), length = GetLength();
  // An empty or null text is contained in any string, even an empty one, so this test must come
  // before the length test.
  if (n == 0) return true;
  if (length < n) return false;
  VIntlMgr* mgr = ResolveIntlMgr(nullptr);
  // One forward scan; a mismatch restarts the pattern without looking at the
  // mismatching character again ("ab" is not found in "aab").
  SInt32 run = 0, best = 0;
  for (SInt32 p = 1; p <= length && best < n; ++p) {
    // The loop ends as soon as run reaches n, so this index stays below n and does not reach the
    // terminator.
    const UniChar want = MacRomanToUnicode(UInt8(macRomanText[run]));
    // The tolerant comparison folds case and accents, so "ab" is found in "XAB": x fails, A makes
    // run 1, B makes it 2 and the scan stops.
    if (mgr->CompareChars(GetUniChar(p), want, false) == 0) {
      ++run;
      if (run > best) best = run;
      if (run == n) break;
    } else {
      run = 0;
    }
  }
  return best >= n;
}

void VString::ReplaceOccurrences(const VString& what, const VString& by, SInt32 start,
                                 SInt32 maxCount) {
  // An empty search text would be found at every position forever.
  if (what.GetLength() == 0) return;
  VText whatCopy(what), byCopy(by);  // either may be this string
  const SInt32 whatLength = whatCopy.GetLength(), byLength = byCopy.GetLength();
  // A negative maxCount means no limit, because it is not counted down and does not reach 0. The
  // length is read again on each round since every replacement can change it.
  while (maxCount != 0 && start >= 1 && start <= GetLength()) {
    const SInt32 p = Find(whatCopy, start, false);
    if (p == 0) break;
    Remove(p, whatLength);
    Insert(byCopy, p);
    if (maxCount > 0) --maxCount;
    // The search goes on behind the inserted text, which is therefore not searched itself.
    // Replacing "a" by "aa" in "banana" finds positions 2, 5 and 8 and ends with "baanaanaa";
    // without this step it would keep finding its own output.
    start = p + byLength;
  }
}

void VString::FormatWithArgs(std::initializer_list<VStringFormatArg> args) {
  const VStringFormatArg* next = args.begin();
  // Arguments are used up in order. When they run out the result is null, and %d then writes 0
  // while %S and %s write nothing; an argument of the wrong kind does the same but is still used
  // up.
  auto take = [&]() -> const VStringFormatArg* { return next != args.end() ? next++ : nullptr; };
  SInt32 from = 1;
  while (from <= GetLength()) {
    const SInt32 p = FindUniChar('%', from, false);
    // A '%' in the last place has no kind letter after it and stays as text.
    if (p == 0 || p == GetLength()) break;
    const UniChar kind = GetUniChar(p + 1);
    // This holds for pairs that stay, such as "%%", which takes no argument and keeps both
    // characters. A replaced pair sets the position anew below.
    from = p + 2;
    VText replacement;
    bool replace = false;
    if (kind == 'S') {
      const VStringFormatArg* a = take();
      if (a && a->kind == VStringFormatArg::kString && a->string)
        replacement.AssignString(*a->string);
      replace = true;
    } else if (kind == 'd') {
      const VStringFormatArg* a = take();
      replacement.FromLong(a && a->kind == VStringFormatArg::kLong ? a->number : 0, -1);
      replace = true;
    } else if (kind == 's') {
      const VStringFormatArg* a = take();
      if (a && a->kind == VStringFormatArg::kCString && a->cString)
        replacement.FromCString(a->cString, kCharSetMacRoman);
      replace = true;
    } else if (kind != '%') {
      take();  // the argument is used up, the pair stays
    }
    if (replace) {
      // AssignString hands on the null flag of its source, so a null %S argument would otherwise
      // leave the replacement null.
      replacement.SetNull(false, -1);
      Remove(p, 2);
      Insert(replacement, p);
      // Scanning resumes behind the replacement, so a "%d" brought in by an argument stays as it
      // is.
      from = p + replacement.GetLength();
    }
  }
}

// The unit must match exactly, without case folding, and one character goes per call: "xxa"
// becomes "xa".
bool VString::RemoveLeadingChar(UniChar c) {
  if (GetLength() == 0 || GetUniChar(1) != c) return false;
  Remove(1, 1);
  return true;
}

namespace {

void MapCase(VString& s, bool upper, bool strict) {
  const SInt32 length = s.GetLength();
  if (length == 0) return;
  VIntlMgr* mgr = ResolveIntlMgr(nullptr);
  if (s.IsUniCode()) {
    StStringLocker lock(s);
    if (upper)
      mgr->MapToUpperCase(lock.Units(), length, strict);
    else
      mgr->MapToLowerCase(lock.Units(), length, strict);
    return;
  }
  // A byte string goes through a zero-terminated UTF-16 copy and comes back.
  VScratch<UniChar, 66> copy(SInt64(length) * 2);
  // Without the scratch memory the string keeps its text and its null flag.
  if (!copy.Ok()) return;
  s.ToUniCString(copy.Get(), length + 1);
  if (upper)
    mgr->MapToUpperCase(copy.Get(), length, strict);
  else
    mgr->MapToLowerCase(copy.Get(), length, strict);
  // The mapped text is appended, so the old bytes have to go first; the append also converts back
  // to the string's own set.
  s.SetEmpty(false);
  s.AppendUniCString(copy.Get());
  // Mapping a byte string with text in it clears its null flag. An empty string has returned
  // before this and keeps the flag.
  s.SetNull(false, -1);
}

}  // namespace

void VString::MapCharsThroughTable(bool strict) { MapCase(*this, false, strict); }

void VString::MapCharsThroughUpperTable(bool strict) { MapCase(*this, true, strict); }
