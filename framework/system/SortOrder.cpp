// The single-byte comparison walks both texts once; a wildcard remembers
// where it was met so a later mismatch backtracks one character in A
// instead of deciding. Sharp-s expansion copies the texts (twice their
// length at most) and compares the copies.
#include "framework/system/SortOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "framework/system/DatabaseTextSettings.h"
#include "framework/system/PStrings.h"
#include "framework/system/TextSettings.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/TextUtils.h"

namespace {

// The sharp s in the Mac Roman character set. It is searched for as a single byte, and only on the
// paths that compare through the single-byte tables.
constexpr UInt8 kSharpS = 0xA7;

// Shared by every comparison here. The default tables stay in place while a custom pair is loaded,
// so switching between the two takes only a flag.
SortOrderState gSortOrder;

bool DoubleByte() { return TextSettings().doubleByteScriptActive != 0; }

// The reference points into the shared state, so storing new custom tables changes what a holder
// of it reads. A double-byte script leaves the custom pair loaded but passes over it.
const SortTables& Current() {
  if (!gSortOrder.defaultsBuilt) BuildDefaultSortTables();
  return (gSortOrder.customLoaded && !DoubleByte()) ? gSortOrder.custom : gSortOrder.defaults;
}

// The position is judged against the whole of B. With wildcardOnlyAtEnds set, the at sign in "a@c"
// (position 1 of 3) is an ordinary character, while in "ab@" (position 2 of 3) it still matches
// anything.
bool IsWildcard(const UInt8* b, SInt32 j, SInt32 lengthB, bool wildcards) {
  if (!wildcards || b[j] != kWildcardChar) return false;
  return !TextSettings().wildcardOnlyAtEnds || j == 0 || j == lengthB - 1;
}

// A against pattern B by map and weights, with wildcards.
UInt8 CompareWithWildcards(const UInt8* a, const UInt8* b, SInt32 la, SInt32 lb,
                           const SortTables& t, bool wildcards = true) {
  // Take "abcbc" against "a@bc". After the wildcard, star is 2 and the scan stops at i = 1. "bc"
  // matches there, but B ends with A at 3, so the search resumes at 2, finds the next b at 3 and
  // matches to the end.
  SInt32 i = 0, j = 0;
  SInt32 star = -1;  // position in B after the last wildcard
  SInt32 mark = 0;   // position in A where that wildcard's match resumes
  // Skips to the first place in A that could begin the text after the wildcard. b[star] is always
  // in range, because a wildcard in the last position has already returned.
  auto scan = [&]() {
    while (i < la && t.map[a[i]] != t.map[b[star]]) ++i;
    mark = i;
  };
  // Called only while i is below la, and mark never exceeds i, so mark + 1 is at most la. As mark
  // grows with each retry, the loop must end.
  auto backtrack = [&]() {
    i = mark + 1;
    j = star;
    scan();
  };
  for (;;) {
    if (j < lb && IsWildcard(b, j, lb, wildcards)) {
      while (j + 1 < lb && IsWildcard(b, j + 1, lb, wildcards)) ++j;  // "@@" is one wildcard
      if (j == lb - 1) return kCompareEqual;  // a final wildcard takes the rest of A
      star = j + 1;
      j = star;
      scan();
      continue;
    }
    if (i >= la) break;
    // B is used up while A has characters left. After a wildcard this match merely began too
    // early, so a later one is tried; with no wildcard, A is the longer text and sorts after.
    if (j >= lb) {
      if (star >= 0) {
        backtrack();
        continue;
      }
      return kCompareAfter;
    }
    const UInt8 wa = t.weight[t.map[a[i]]], wb = t.weight[t.map[b[j]]];
    if (wa == wb) {
      ++i;
      ++j;
      continue;
    }
    // With a wildcard behind it, a difference of weights says nothing about order yet; it only
    // rules out this starting place.
    if (star >= 0) {
      backtrack();
      continue;
    }
    return wb < wa ? kCompareAfter : kCompareBefore;
  }
  if (j >= lb || (j == lb - 1 && IsWildcard(b, j, lb, wildcards))) return kCompareEqual;
  // A ran out before B was satisfied, so the lengths decide. "abbbd" against "a@c" finds no c, and
  // 5 bytes against 3 gives kCompareAfter.
  return lb < la ? kCompareAfter : kCompareBefore;
}

// Exact comparison through the tables: the map decides first, then the
// lengths, then the first difference of weights.
UInt8 CompareExact(const UInt8* a, const UInt8* b, SInt32 la, SInt32 lb, const SortTables& t) {
  const SInt32 common = std::min(la, lb);
  for (SInt32 i = 0; i < common; ++i) {
    const UInt8 ma = t.map[a[i]], mb = t.map[b[i]];
    if (ma != mb) return t.weight[mb] >= t.weight[ma] ? kCompareBefore : kCompareAfter;
  }
  if (la < lb) return kCompareBefore;
  if (lb < la) return kCompareAfter;
  // Reached only when the lengths and all mapped bytes agree. The weights are now taken from the
  // raw bytes, so case or marks that the map folded away can still separate the texts.
  for (SInt32 i = 0; i < common; ++i) {
    const UInt8 wa = t.weight[a[i]], wb = t.weight[b[i]];
    if (wa != wb) return wb < wa ? kCompareAfter : kCompareBefore;
  }
  return kCompareEqual;
}

std::vector<UInt8> ExpandSharpS(const UInt8* p, SInt32 n) {
  std::vector<UInt8> out;
  // Each sharp s adds one byte, so 2 * n covers a text made of nothing else and the vector never
  // has to grow.
  out.reserve(size_t(2 * n));
  for (SInt32 i = 0; i < n; ++i) {
    if (p[i] == kSharpS) {
      out.push_back('s');
      out.push_back('s');
    } else {
      out.push_back(p[i]);
    }
  }
  return out;
}

// Copies folded as the double-byte comparison folds them.
std::vector<UInt8> Folded(const UInt8* p, SInt32 n) {
  std::vector<UInt8> out(p, p + n);
  const SInt16 code = TextSettings().database.sortOrderCode;
  // Other sort orders, and an empty text, get back a plain copy. The length after folding is read
  // from transformedTextLength right after the call that folds.
  if (code >= 10 && code <= 12 && n > 0) {
    out.resize(size_t(2 * n));  // kana folding may lengthen the text
    UppercaseStripText(reinterpret_cast<Ptr>(out.data()), n);
    out.resize(size_t(TextSettings().transformedTextLength));
  }
  return out;
}

// One character of a double-byte text: a byte of 0x80 or more starts a
// two-byte character.
UInt32 NextChar(const UInt8* p, SInt32 n, SInt32* i) {
  // 0x82 followed by 0xA0 gives 0x82A0 and moves i by two. A high byte at the very end has no
  // partner and counts as a character of one byte, so p is not read past n.
  UInt32 c = p[*i];
  if (c >= 0x80 && *i + 1 < n) {
    c = (c << 8) | p[*i + 1];
    *i += 2;
  } else {
    *i += 1;
  }
  return c;
}

// Only the unaccented letters a to z fold. Two-byte codes start at 0x8000 and pass through
// unchanged.
UInt32 FoldCode(UInt32 c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The program's own double-byte comparison by character codes: the folded
// codes decide at once; a difference of the unfolded codes only sets the
// result, which a later such difference replaces.
UInt8 CompareDoubleByteWeights(const UInt8* a, const UInt8* b, SInt32 la, SInt32 lb) {
  // "abc" against "ABD" first records kCompareAfter for the case of a, then returns kCompareBefore
  // as soon as C meets D.
  SInt32 i = 0, j = 0;
  UInt8 result = kCompareEqual;
  while (i < la && j < lb) {
    const UInt32 ca = NextChar(a, la, &i), cb = NextChar(b, lb, &j);
    const UInt32 fa = FoldCode(ca), fb = FoldCode(cb);
    if (fa != fb) return fa > fb ? kCompareAfter : kCompareBefore;
    if (ca != cb) result = ca > cb ? kCompareAfter : kCompareBefore;
  }
  // A difference of length outranks the remembered difference of case: "ab" against "ABC" is
  // kCompareBefore, although a alone sorts after A.
  if (i < la) return kCompareAfter;
  if (j < lb) return kCompareBefore;
  return result;
}

// The two modes differ on case. The program's own comparison reports any unfolded difference, so
// "ab" does not equal "AB" there; the other mode leaves equality to IdenticalText on the folded
// copies.
bool DoubleByteEqualAt(const UInt8* a, SInt32 la, const UInt8* b, SInt32 lb) {
  if (TextSettings().doubleByteCompare.ownComparison)
    return CompareDoubleByteWeights(a, b, la, lb) == kCompareEqual;
  std::vector<UInt8> fa = Folded(a, la), fb = Folded(b, lb);
  return IdenticalText(fa.data(), fb.data(), SInt16(la), SInt16(lb), nullptr) == 0;
}

// Whether B's rest occurs in A at the start, at the end or anywhere.
UInt8 CompareDoubleByteWildcard(const UInt8* a, const UInt8* b, SInt32 la, SInt32 lb) {
  const UInt8 w = UInt8(TextSettings().doubleByteCompare.wildcardCode);
  const bool atStart = lb > 0 && b[0] == w;
  const bool atEnd = lb > 0 && b[lb - 1] == w;
  // Only the first and last bytes of B are tested for the wildcard. One that stands elsewhere is
  // compared as an ordinary character.
  if (!atStart && !atEnd) {
    if (TextSettings().doubleByteCompare.ownComparison)
      return CompareDoubleByteWeights(a, b, la, lb);
    std::vector<UInt8> fa = Folded(a, la), fb = Folded(b, lb);
    if (IdenticalText(fa.data(), fb.data(), SInt16(la), SInt16(lb), nullptr) == 0)
      return kCompareEqual;
    // Equality was settled by IdenticalText above, so CompareText only supplies the order here,
    // and a zero from it comes out as kCompareAfter.
    return CompareText(fa.data(), fb.data(), SInt16(la), SInt16(lb), nullptr) < 0 ? kCompareBefore
                                                                                  : kCompareAfter;
  }
  const UInt8* rest = b + (atStart ? 1 : 0);
  // "@ab@" leaves 2 bytes. A lone "@" is both first and last, and the test for lb > 1 keeps it
  // from being subtracted twice, which leaves 0.
  const SInt32 lr = std::max<SInt32>(0, lb - (atStart ? 1 : 0) - (atEnd && lb > 1 ? 1 : 0));
  // A pattern that fails to match reports kCompareAfter whatever the texts hold, so with a
  // wildcard present the result tells match from no match, not order.
  if (lr > la) return kCompareAfter;
  for (SInt32 at = 0; at + lr <= la; at = at + 1) {
    if (atStart && !atEnd && at != la - lr) continue;  // ends with
    if (atEnd && !atStart && at != 0) break;           // begins with
    // The search steps by bytes, so a start on the second half of a character has to be skipped.
    // In 0x82 'a' 'b', the 'a' belongs to the first character and "@ab" does not match there.
    if (at > 0 && CharacterByteType(a, SInt16(at), smCurrentScript) == smLastByte) continue;
    if (DoubleByteEqualAt(a + at, lr, rest, lr)) return kCompareEqual;
  }
  return kCompareAfter;
}

UInt8 CompareSingleByte(const UInt8* a, const UInt8* b, SInt32 la, SInt32 lb, bool ordered) {
  const SortTables& t = Current();
  return ordered ? CompareWithWildcards(a, b, la, lb, t) : CompareExact(a, b, la, lb, t);
}

}  // namespace

SortOrderState& SortOrder() { return gSortOrder; }

void BuildDefaultSortTables() {
  // Weights: bytes 1-255 sorted by the system's collation; equal bytes share a rank.
  std::array<UInt8, 255> order;
  // Byte 0 is left out of the sort and keeps weight 0 to itself, below the ranks of all other
  // bytes.
  std::iota(order.begin(), order.end(), UInt8(1));
  auto cmp = [](UInt8 x, UInt8 y) { return CompareText(&x, &y, 1, 1, nullptr); };
  std::stable_sort(order.begin(), order.end(), [&](UInt8 x, UInt8 y) { return cmp(x, y) < 0; });
  gSortOrder.defaults.weight[0] = 0;
  // The first byte in order raises the rank to 1. With 255 bytes to place, the rank cannot pass
  // 255 and still fits in a byte.
  UInt8 rank = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || cmp(order[k - 1], order[k]) != 0) ++rank;
    gSortOrder.defaults.weight[order[k]] = rank;
  }
  // Map: upper case without the mark, unless the stripped form is a letter
  // but the byte itself sorts outside A..z (it then keeps its mark).
  const UInt8 upperA = 'A', lowerZ = 'z';
  for (int c = 0; c < 256; ++c) {
    const UInt8 stripped = UpperChar(UInt8(c));
    const UInt8 byte = UInt8(c);
    const bool outside = CompareText(&byte, &upperA, 1, 1, nullptr) < 0 ||
                         CompareText(&byte, &lowerZ, 1, 1, nullptr) > 0;
    gSortOrder.defaults.map[c] =
        (stripped >= 'A' && stripped <= 'Z' && outside) ? UpperCharKeepMarks(byte) : stripped;
  }
  gSortOrder.defaultsBuilt = true;
}

// Both tables are copied, so the caller's arrays need not outlive the call. They replace any pair
// loaded before.
void SetCustomSortTables(const UInt8 map[256], const UInt8 weight[256]) {
  std::memcpy(gSortOrder.custom.map, map, 256);
  std::memcpy(gSortOrder.custom.weight, weight, 256);
  gSortOrder.customLoaded = true;
}

// Only the flag is cleared. The table bytes stay where they are, but Current no longer selects
// them.
void ClearCustomSortTables() { gSortOrder.customLoaded = false; }
bool CustomSortTablesLoaded() { return gSortOrder.customLoaded; }
const UInt8* SortOrderMap() { return Current().map; }

UInt8 CompareTextOrdered(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB,
                         bool ordered) {
  const UInt8* pa = static_cast<const UInt8*>(a);
  const UInt8* pb = static_cast<const UInt8*>(b);
  // Negative lengths count as empty. The wider type also leaves room for the doubled length of an
  // expanded text.
  const SInt32 la = std::max<SInt16>(lengthA, 0), lb = std::max<SInt16>(lengthB, 0);
  const SInt16 code = TextSettings().database.sortOrderCode;
  const bool sharpS = code == 130;
  // Code 128 takes this path even in a single-byte script. It comes before the table path, so
  // custom tables play no part in it.
  if (ordered && (DoubleByte() || code == 128)) return CompareDoubleByteWildcard(pa, pb, la, lb);
  if (ordered || gSortOrder.customLoaded) {
    // The copies are made only if one of the texts contains the byte. "Stra", sharp s and "e" grow
    // from 6 bytes to 7 and then equal "Strasse".
    if (sharpS && (std::memchr(pa, kSharpS, size_t(la)) || std::memchr(pb, kSharpS, size_t(lb)))) {
      std::vector<UInt8> ea = ExpandSharpS(pa, la), eb = ExpandSharpS(pb, lb);
      return CompareSingleByte(ea.data(), eb.data(), SInt32(ea.size()), SInt32(eb.size()), ordered);
    }
    return CompareSingleByte(pa, pb, la, lb, ordered);
  }
  // An unordered comparison without custom tables needs none of the tables here. The ownComparison
  // setting is honoured whatever the script.
  if (TextSettings().doubleByteCompare.ownComparison)
    return CompareDoubleByteWeights(pa, pb, la, lb);
  const SInt16 r = CompareText(pa, pb, SInt16(la), SInt16(lb), nullptr);
  // CompareText answers with a sign, which is turned into the 0, 1 and 2 that callers expect.
  return r < 0 ? kCompareBefore : r > 0 ? kCompareAfter : kCompareEqual;
}

UInt8 CompareTextKeys(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB) {
  const UInt8* pa = static_cast<const UInt8*>(a);
  const UInt8* pb = static_cast<const UInt8*>(b);
  const SInt32 la = std::max<SInt16>(lengthA, 0), lb = std::max<SInt16>(lengthB, 0);
  const SInt16 code = TextSettings().database.sortOrderCode;
  // This goes straight to a full comparison instead of CompareDoubleByteWildcard, which would give
  // an at sign at either end of B its special meaning.
  if (DoubleByte() || code == 128) {
    if (TextSettings().doubleByteCompare.ownComparison)
      return CompareDoubleByteWeights(pa, pb, la, lb);
    std::vector<UInt8> fa = Folded(pa, la), fb = Folded(pb, lb);
    const SInt16 r = CompareText(fa.data(), fb.data(), SInt16(la), SInt16(lb), nullptr);
    return r < 0 ? kCompareBefore : r > 0 ? kCompareAfter : kCompareEqual;
  }
  if (code == 130 &&
      (std::memchr(pa, kSharpS, size_t(la)) || std::memchr(pb, kSharpS, size_t(lb)))) {
    std::vector<UInt8> ea = ExpandSharpS(pa, la), eb = ExpandSharpS(pb, lb);
    return CompareWithWildcards(ea.data(), eb.data(), SInt32(ea.size()), SInt32(eb.size()),
                                Current(), false);
  }
  // With wildcards off, an at sign is weighed like any other byte, so the result does not depend
  // on which text holds it.
  return CompareWithWildcards(pa, pb, la, lb, Current(), false);
}

// A sharp s under code 130 stands for two characters, which one key byte per text byte cannot
// express; the double-byte orders do not use these weights at all.
bool TextKeysHaveByteForm() {
  const SInt16 code = TextSettings().database.sortOrderCode;
  return !DoubleByte() && code != 128 && code != 130;
}

// Writes exactly length bytes, so out must have that much room. The ranks are those
// CompareTextKeys weighs, which makes the keys agree with it, but keys made before a change of
// tables cannot be compared with keys made after it.
void TextKeyBytes(const void* text, SInt32 length, UInt8* out) {
  const SortTables& t = Current();
  const UInt8* p = static_cast<const UInt8*>(text);
  for (SInt32 i = 0; i < length; ++i) out[i] = t.weight[t.map[p[i]]];
}

UInt8 CompareTextSorted(const void* a, const void* b, SInt16 lengthA, SInt16 lengthB) {
  return CompareTextOrdered(a, b, lengthA, lengthB, true);
}

UInt8 ComparePStringsOrdered(ConstStr255Param a, ConstStr255Param b, bool ordered) {
  Str255 ca, cb;
  CopyPString(a, ca, 256);
  CopyPString(b, cb, 256);
  return CompareTextOrdered(ca + 1, cb + 1, ca[0], cb[0], ordered);
}

UInt8 ComparePStrings(ConstStr255Param a, ConstStr255Param b) {
  return ComparePStringsOrdered(a, b, true);
}

UInt8 CompareTextValues(Handle a, SInt16 lengthA, Handle b, SInt16 lengthB) {
  const bool hasA = a && *a, hasB = b && *b;
  // Both states are read before either handle is locked. If a and b are the same handle, both
  // restores therefore put back its original state.
  const SInt8 stateA = hasA ? HGetState(a) : 0, stateB = hasB ? HGetState(b) : 0;
  if (hasA) HLock(a);
  if (hasB) HLock(b);
  // Gives a missing text a valid address to go with its length of 0, so no null pointer reaches
  // the comparison.
  static const char kEmpty = 0;
  const UInt8 r = CompareTextOrdered(hasA ? static_cast<const char*>(*a) : &kEmpty,
                                     hasB ? static_cast<const char*>(*b) : &kEmpty,
                                     hasA ? lengthA : SInt16(0), hasB ? lengthB : SInt16(0), true);
  if (hasA) HSetState(a, stateA);
  if (hasB) HSetState(b, stateB);
  return r;
}

UInt8 CompareVariableNames(ConstStr255Param a, ConstStr255Param b) {
  auto compiled = [](ConstStr255Param s) { return s[0] == 5 && s[1] <= 7; };
  if (TextSettings().compiledNamesActive && compiled(a) && compiled(b)) {
    // The sum is kept in 64 bits so that adding a table base does not wrap at 32. With a base of
    // 1000, kind 1 with reference 5 equals kind 2 with reference 1005, since the kind byte itself
    // is not compared.
    auto reference = [](ConstStr255Param s) {
      SInt64 r = platform::ReadBE32(s + 2);
      if (s[1] == 1 || s[1] == 7) r += TextSettings().compiledNameTableBase[s[1]];
      return r;
    };
    const SInt64 ra = reference(a), rb = reference(b);
    if (ra == rb) return kCompareEqual;
    return rb < ra ? kCompareAfter : kCompareBefore;
  }
  return ComparePStringsOrdered(a, b, true);
}

// The flag is shared, so its former value is put back instead of plain false; a caller that had
// already set it finds it still set.
UInt8 CompareNamesCompiled(ConstStr255Param a, ConstStr255Param b) {
  Str255 ca, cb;
  CopyPString(a, ca, 256);
  CopyPString(b, cb, 256);
  const bool saved = TextSettings().compiledNamesActive;
  TextSettings().compiledNamesActive = true;
  const UInt8 r = CompareVariableNames(ca, cb);
  TextSettings().compiledNamesActive = saved;
  return r;
}

SInt16 FindTextOrdered(const void* pattern, const void* text, SInt16 patternLength,
                       SInt16 textLength) {
  const UInt8* p = static_cast<const UInt8*>(pattern);
  const UInt8* t = static_cast<const UInt8*>(text);
  const SInt32 lp = patternLength, lt = textLength;
  // The search goes by the map alone. Weights and wildcards are not consulted, so an at sign in
  // the pattern matches only what maps to the same byte.
  const UInt8* map = Current().map;
  // With equal lengths the pattern can only start at the first byte, so the answer is 1 or 0.
  if (lp == lt) {
    if (lt <= 0) return 0;
    if (DoubleByte()) return IdenticalText(p, t, patternLength, textLength, nullptr) == 0 ? 1 : 0;
    for (SInt32 i = 0; i < lt; ++i)
      if (map[t[i]] != map[p[i]]) return 0;
    return 1;
  }
  if (lp <= 0) return 0;
  if (DoubleByte()) {
    if (TextSettings().doubleByteCompare.ownComparison)
      return TextPositionDoubleByte(text, pattern, textLength, patternLength, 0);
    // Both folded (which may change their lengths), then searched; a hit
    // on the second byte of a character is no hit.
    Handle fp = NewHandle(Size(2 * lp)), ft = NewHandle(Size(2 * lt));
    // Stays at -1 if either handle could not be allocated, and the function then returns 0 as for
    // an absent pattern.
    SInt32 hit = -1;
    if (fp && ft) {
      std::memcpy(*fp, p, size_t(lp));
      UppercaseStripText(*fp, lp);
      // Must come before the second fold, which sets transformedTextLength anew for the text.
      SetHandleSize(fp, TextSettings().transformedTextLength);
      std::memcpy(*ft, t, size_t(lt));
      UppercaseStripText(*ft, lt);
      SetHandleSize(ft, TextSettings().transformedTextLength);
      const SInt32 foldedLength = SInt32(GetHandleSize(fp));
      for (SInt32 from = 0;; from = hit + 1) {
        // A null replacement makes Munger search without changing the text. It returns a negative
        // offset when nothing is found, which ends the loop.
        hit = Munger(ft, from, *fp, foldedLength, nullptr, 0);
        if (hit < 0 || CharacterByteType(*ft, SInt16(hit), smCurrentScript) != smLastByte) break;
      }
    }
    if (fp) DisposeHandle(fp);
    if (ft) DisposeHandle(ft);
    return hit < 0 ? 0 : SInt16(hit + 1);
  }
  // A pattern longer than the text fails the loop test at once and gives 0. Searching "ABC" for
  // "b" matches at i = 1 and returns 2.
  for (SInt32 i = 0; i + lp <= lt; ++i) {
    SInt32 k = 0;
    while (k < lp && map[t[i + k]] == map[p[k]]) ++k;
    if (k == lp) return SInt16(i + 1);
  }
  return 0;
}

SInt16 TextPositionDoubleByte(const void* text, const void* pattern, SInt16 textLength,
                              SInt16 patternLength, SInt16 /*mode*/) {
  const UInt8* t = static_cast<const UInt8*>(text);
  const UInt8* p = static_cast<const UInt8*>(pattern);
  if (patternLength <= 0) return 0;
  // Moving by whole characters keeps a match from starting on a second byte. In "x" 0x82A0 0x82A1
  // the starts tried are 0, 1 and 3, so a search for 0x82A1 returns 4.
  for (SInt32 at = 0; at + patternLength <= textLength;) {
    if (CompareDoubleByteWeights(t + at, p, patternLength, patternLength) == kCompareEqual)
      return SInt16(at + 1);
    NextChar(t, textLength, &at);
  }
  return 0;
}
