/*
 * Checks the Mac Roman text routines and Munger against tables of expected answers. The comparison
 * rows pass through a helper that adds the length byte, while the Munger rows each get a fresh
 * handle, disposed of at the end of the row. The remaining Munger tests switch on simulated memory
 * behaviour, which has to be reset before they end so that later tests run with ordinary
 * allocation.
 */
#include "platform/TextUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/Memory.h"

namespace {

// A length-prefixed copy of a Mac Roman text.
std::string P(const std::string& s) { return std::string(1, char(s.size())) + s; }

SInt16 Rel(const std::string& a, const std::string& b, bool cs, bool ds) {
  // The prefixed copies are named so that their bytes outlive the call, which gets bare pointers
  // into them. With one length byte, a and b may hold at most 255 bytes.
  std::string pa = P(a), pb = P(b);
  return RelString(reinterpret_cast<const unsigned char*>(pa.data()),
                   reinterpret_cast<const unsigned char*>(pb.data()), cs, ds);
}

TEST(TextUtilsTest, RelStringFoldsCaseAndAccentsAsAsked) {
  struct Case {
    std::string a, b;
    bool caseSens, diacSens;
    SInt16 want;
  } cases[] = {
      {"abc", "ABC", false, false, 0},
      {"abc", "ABC", true, false, 1},  // same primary, lower case after upper
      {"abc", "abd", false, false, -1},
      {"abc", "ABD", true, true, -1},  // the primary difference wins over case
      {"ab", "abc", false, false, -1},
      {"\x8E", "E", false, false, 0},    // é against E
      {"\x8E", "e", false, true, 1},     // accent counts
      {"\x8E", "\x83", false, true, 0},  // é against É: only case differs
      {"\x8E", "\x83", true, true, 1},
      {"\x8E", "f", false, false, -1},  // é sorts with the e's
      {"", "", true, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rel(c.a, c.b, c.caseSens, c.diacSens), c.want) << c.a << " / " << c.b;
    // The swapped pair must give the negated answer, so every row covers both orders: the 1 for
    // abc against ABC becomes -1, and a wanted 0 stays 0.
    EXPECT_EQ(Rel(c.b, c.a, c.caseSens, c.diacSens), -c.want) << c.b << " / " << c.a;
  }
}

TEST(TextUtilsTest, CompareAndIdenticalText) {
  EXPECT_EQ(CompareText("abc", "abd", 3, 3, nullptr), -1);
  EXPECT_EQ(CompareText("abc", "ABC", 3, 3, nullptr), 1);
  EXPECT_EQ(CompareText("ab", "abc", 2, 3, nullptr), -1);
  EXPECT_EQ(IdenticalText("abc", "abc", 3, 3, nullptr), 0);
  EXPECT_EQ(IdenticalText("abc", "ABC", 3, 3, nullptr), 1);
  EXPECT_EQ(IdenticalText("abc", "ab", 3, 2, nullptr), 1);
}

TEST(TextUtilsTest, CaseAndAccentFolding) {
  // One buffer runs through all three calls, so their order matters: StripDiacritics works on the
  // lower-case text and therefore gives e and a, not E and A. The length 5 leaves out the
  // terminating zero, where the std::string conversions stop.
  char text[] = "ab\x8E\x8A\xBE";  // a b é ä æ
  UppercaseText(text, 5, smRoman);
  EXPECT_EQ(std::string(text), "AB\x83\x80\xAE");
  LowercaseText(text, 5, smRoman);
  EXPECT_EQ(std::string(text), "ab\x8E\x8A\xBE");
  StripDiacritics(text, 5, smRoman);
  EXPECT_EQ(std::string(text), "abea\xBE");
}

TEST(TextUtilsTest, UpperStringKeepsOrDropsMarks) {
  // The literal is split after the length byte because a hex escape takes in every hex digit that
  // follows it: joined up, a and b would become part of the number.
  unsigned char keep[] =
      "\x04"
      "ab\x8E\x9A";  // a b é ö
  UpperString(keep, true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(keep + 1), 4), "AB\x83\x85");  // É Ö
  unsigned char drop[] =
      "\x04"
      "ab\x8E\x9A";
  UpperString(drop, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(drop + 1), 4), "ABEO");
}

TEST(TextUtilsTest, NumbersToTextAndBack) {
  struct Case {
    SInt32 value;
    std::string text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-42, "-42"},
               {2147483647, "2147483647"},
               {-2147483647 - 1, "-2147483648"}};
  for (const Case& c : cases) {
    unsigned char s[256];
    NumToString(c.value, s);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), c.text);
    // Starts at a value no row expects, so a StringToNum that stored nothing would fail on every
    // row, 0 included.
    SInt32 back = 1;
    StringToNum(s, &back);
    EXPECT_EQ(back, c.value) << c.text;
  }
  SInt32 n = 0;
  StringToNum(reinterpret_cast<const unsigned char*>("\x05"
                                                     "12x45"),
              &n);
  EXPECT_EQ(n, 12) << "reading stops at the first non-digit";
}

}  // namespace

namespace {

// The handle's bytes as text.
std::string Bytes(Handle h) { return std::string(*h, size_t(GetHandleSize(h))); }

TEST(MungerTest, FindsReplacesDeletesAndInsertsAsItsContractSays) {
  // ptr1/ptr2 "null" are given as nullopt; the handle starts as `text`.
  struct Case {
    const char* name;
    std::string text;
    SInt32 offset;
    std::optional<std::string> target;
    SInt32 len1;  // used when target is null; else the target's length
    std::optional<std::string> replacement;
    SInt32 answer;
    std::string after;
  } cases[] = {
      {"find only", "abcabc", 0, "bc", 0, std::nullopt, 1, "abcabc"},
      {"find from an offset", "abcabc", 2, "bc", 0, std::nullopt, 4, "abcabc"},
      {"find misses", "abcabc", 0, "xy", 0, std::nullopt, -1, "abcabc"},
      {"find past the last hit", "abcabc", 5, "bc", 0, std::nullopt, -1, "abcabc"},
      {"replace, longer", "abcabc", 0, "b", 0, "XYZ", 4, "aXYZcabc"},
      {"replace, shorter", "abcabc", 3, "abc", 0, "Q", 4, "abcQ"},
      {"replace misses", "abcabc", 0, "zz", 0, "Q", -1, "abcabc"},
      {"delete", "abcabc", 0, "ca", 0, "", 2, "abbc"},
      {"insert: empty target", "abc", 1, "", 0, "XY", 3, "aXYbc"},
      {"insert at the end", "abc", 3, "", 0, "XY", 5, "abcXY"},
      {"no search: replace len1 bytes", "abcdef", 1, std::nullopt, 2, "Z", 2, "aZdef"},
      {"no search: negative len1 runs to the end", "abcdef", 2, std::nullopt, -1, "Z", 3, "abZ"},
      {"no search: len1 past the end stops there", "abcdef", 4, std::nullopt, 50, "", 4, "abcd"},
      {"no search, no replacement: the offset", "abcdef", 4, std::nullopt, 1, std::nullopt, 4,
       "abcdef"},
      {"offset at the end finds nothing", "abc", 3, "c", 0, std::nullopt, -1, "abc"},
      {"offset past the end", "abc", 4, "", 0, "X", -1, "abc"},
      {"negative offset", "abc", -1, std::nullopt, 1, "X", -1, "abc"},
      {"into an empty handle", "", 0, "", 0, "new", 3, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle h = NewHandle(Size(c.text.size()));
    ASSERT_NE(h, nullptr);
    if (!c.text.empty()) std::memcpy(*h, c.text.data(), c.text.size());
    // An empty std::string still has a non-null data(), so an empty target stays distinct from a
    // missing one: the first inserts at the offset, the second takes len1 bytes without searching.
    // Likewise for ptr2, an empty replacement deletes and a null one changes nothing.
    const void* ptr1 = c.target ? c.target->data() : nullptr;
    const SInt32 len1 = c.target ? SInt32(c.target->size()) : c.len1;
    const void* ptr2 = c.replacement ? c.replacement->data() : nullptr;
    const SInt32 len2 = c.replacement ? SInt32(c.replacement->size()) : 0;
    // In the "replace, longer" row b is found at 1 and becomes three bytes, so the answer is 1 + 3
    // = 4. The bytes are compared after a negative answer too, to show that the handle was left
    // alone.
    EXPECT_EQ(Munger(h, c.offset, ptr1, len1, ptr2, len2), c.answer);
    EXPECT_EQ(Bytes(h), c.after);
    DisposeHandle(h);
  }
}

TEST(MungerTest, AReplacementTakenFromTheHandleItselfSurvivesTheResize) {
  Handle h = NewHandle(3);
  std::memcpy(*h, "abc", 3);
  // "abc" replaces "b": the source bytes move while the handle grows.
  platform::sim::SetMoveOnResize(true);
  // The source pointer leads into the very block being resized. The match is at 1, so the answer
  // is 1 + 3 = 4, and the result is a, then abc, then c.
  EXPECT_EQ(Munger(h, 0, "b", 1, *h, 3), 4);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(Bytes(h), "aabcc");
  DisposeHandle(h);
}

TEST(MungerTest, AHandleThatCannotGrowIsLeftAsItWas) {
  Handle h = NewHandle(3);
  std::memcpy(*h, "abc", 3);
  const std::string longer(100000, 'x');
  platform::sim::FailAllocationAfter(1);
  // The target is present, so a negative answer cannot come from a missed search. MemError is read
  // before the hooks are reset, while it still tells of this call.
  EXPECT_LT(Munger(h, 0, "b", 1, longer.data(), SInt32(longer.size())), 0);
  EXPECT_NE(MemError(), noErr);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(Bytes(h), "abc");
  DisposeHandle(h);
}

}  // namespace
