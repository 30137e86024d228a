#include "platform/TextUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A length-prefixed copy of a Mac Roman text.
std::string P(const std::string& s) { return std::string(1, char(s.size())) + s; }

SInt16 Rel(const std::string& a, const std::string& b, bool cs, bool ds) {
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
  char text[] = "ab\x8E\x8A\xBE";  // a b é ä æ
  UppercaseText(text, 5, smRoman);
  EXPECT_EQ(std::string(text), "AB\x83\x80\xAE");
  LowercaseText(text, 5, smRoman);
  EXPECT_EQ(std::string(text), "ab\x8E\x8A\xBE");
  StripDiacritics(text, 5, smRoman);
  EXPECT_EQ(std::string(text), "abea\xBE");
}

TEST(TextUtilsTest, UpperStringKeepsOrDropsMarks) {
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
