/*
 * Checks the length-prefixed string routines by building inputs in 256-byte buffers, running one
 * routine and comparing the result as a std::string. Expected values centre on the edges: full
 * buffers, empty strings, and destinations that are also operands. Script behaviour depends on
 * global settings, so a test runs its single-byte checks first and then switches the double-byte
 * script on for the rest of its body. The kana test also changes the global sort order, which it
 * must put back itself.
 */
#include "framework/system/PStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/system/TextSettings.h"
#include "platform/Script.h"

namespace {

// A Str255 holding a text, and the text of a Str255.
struct P {
  // The 0xEE fill makes bytes past the text visibly non-zero, so a routine reading beyond the
  // length cannot pass by meeting zeros. The text must be at most 255 bytes: a longer one would
  // overrun buf and wrap the length byte.
  explicit P(const std::string& s) {
    std::memset(buf, 0xEE, sizeof buf);
    buf[0] = UInt8(s.size());
    std::memcpy(buf + 1, s.data(), s.size());
  }
  operator StringPtr() { return buf; }
  std::string str() const { return std::string(reinterpret_cast<const char*>(buf + 1), buf[0]); }
  unsigned char buf[256];
};

// Runs a test body with a double-byte script switched on.
struct DoubleByteScope {
  // The flag and the simulated script are set together, because the routines consult the flag
  // while the script classifies the bytes. The destructor switches both off rather than restoring
  // earlier values, so an inner scope would end an outer one.
  DoubleByteScope() {
    TextSettings().doubleByteScriptActive = 1;
    platform::sim::SetDoubleByteScript(true);
  }
  ~DoubleByteScope() {
    TextSettings().doubleByteScriptActive = 0;
    platform::sim::SetDoubleByteScript(false);
  }
};

TEST(PStringsTest, CopyCountsTheLengthByteInTheSize) {
  P dest("untouched");
  CopyPString(P("abcdefghij"), dest, 0);
  EXPECT_EQ(dest.str(), "untouched");
  CopyPString(P("abcdefghij"), dest, 1);
  EXPECT_EQ(dest.str(), "");
  CopyPString(P("abcdefghij"), dest, 6);
  EXPECT_EQ(dest.str(), "abcde");
  P same("self");
  CopyPString(same, same, 256);
  EXPECT_EQ(same.str(), "self");

  // Four characters remain from position 3 (6 - 3 + 1), fewer than the 10 asked for. In the next
  // call size 3 is the limit and leaves room for two.
  SubPString(dest, 256, P("abcdef"), 3, 10);
  EXPECT_EQ(dest.str(), "cdef");
  SubPString(dest, 3, P("abcdef"), 2, 10);
  EXPECT_EQ(dest.str(), "bc");
  // Start 4 is length + 1, the last position allowed, and yields no characters.
  SubPString(dest, 256, P("abc"), 4, 2);
  EXPECT_EQ(dest.str(), "");
  CopyPStringRange(dest, "0123456789", 3, 4);
  EXPECT_EQ(dest.str(), "3456");
  MakePString("xyz", dest, 2);
  EXPECT_EQ(dest.str(), "xy");
  // The dashes after "abc" show that neither a length byte nor a terminator is written.
  char bytes[8] = "-------";
  PStringToBytes(P("abc"), bytes);
  EXPECT_STREQ(bytes, "abc----");
}

TEST(PStringsTest, InsertDeleteAndTruncate) {
  P s("abef");
  InsertPString(P("cd"), s, 3);
  EXPECT_EQ(s.str(), "abcdef");
  InsertPString(P("!"), s, 7);
  EXPECT_EQ(s.str(), "abcdef!");
  P full(std::string(250, 'x'));
  // 255 - 250 leaves room for five characters, so "12345" goes in and the existing text keeps its
  // full length.
  InsertPString(P("123456789"), full, 1);
  EXPECT_EQ(full.str(), std::string("12345").append(250, 'x')) << "only what fits is inserted";

  P d("abcdef");
  DeletePStringChars(d, 2, 2);
  EXPECT_EQ(d.str(), "adef");
  DeletePStringChars(d, 3, 100);
  EXPECT_EQ(d.str(), "ad");

  P t("abcdef");
  TruncatePString(t, 10);
  EXPECT_EQ(t.str(), "abcdef");
  TruncatePString(t, 3);
  EXPECT_EQ(t.str(), "abc");

  // Byte 3 is the first byte of a double-byte character (0x82 0xA0).
  const std::string dbcs = std::string("ab\x82\xA0", 4);
  // The script is still single-byte here, so the cut at 3 keeps 0x82 as an ordinary character.
  P roman(dbcs);
  TruncatePString(roman, 3);
  EXPECT_EQ(roman.buf[0], 3);
  DoubleByteScope scope;
  P cut(dbcs);
  TruncatePString(cut, 3);
  EXPECT_EQ(cut.str(), "ab");
}

TEST(PStringsTest, BinaryComparisonAndSearch) {
  EXPECT_LT(ComparePStringsBinary(P("AB"), P("ABC")), 0);
  EXPECT_GT(ComparePStringsBinary(P("B"), P("ABC")), 0);
  EXPECT_EQ(ComparePStringsBinary(P("abc"), P("abc")), 0);
  // As a signed char 0xE0 would be negative and sort before 'a'.
  EXPECT_GT(ComparePStringsBinary(P("\xE0"), P("a")), 0) << "bytes compare unsigned";

  struct Case {
    const char* pattern;
    const char* text;
    SInt16 binary, position;
  } cases[] = {
      {"", "abc", 1, 0},     {"", "", 1, 0},     {"bc", "abcbc", 2, 2},
      {"abcd", "abc", 0, 0}, {"x", "abc", 0, 0},
  };
  // The two searches differ in this table only for the empty pattern: 1 from the binary search, 0
  // from the other.
  for (const Case& c : cases) {
    EXPECT_EQ(FindPStringBinary(P(c.pattern), P(c.text)), c.binary)
        << c.pattern << " in " << c.text;
    EXPECT_EQ(PStringPosition(P(c.pattern), P(c.text)), c.position)
        << c.pattern << " in " << c.text;
  }

  // In a double-byte script a match never starts on a second byte.
  const std::string text(
      "\x82\x41"
      "A",
      3);
  // With the script off, the 0x41 at position 2 is a plain 'A'. With it on, that byte belongs to
  // the character begun by 0x82, and the match moves to 3.
  EXPECT_EQ(PStringPosition(P("A"), P(text)), 2);
  DoubleByteScope scope;
  EXPECT_EQ(PStringPosition(P("A"), P(text)), 3);
}

TEST(PStringsTest, JoinKeepsTheRightPartWhenTheDestinationIsAnOperand) {
  const std::string a(200, 'a'), b(100, 'b');
  P dest("");
  JoinPStrings(dest, P(a), P(b));
  EXPECT_EQ(dest.str(), a + std::string(55, 'b'));
  P inA(a);
  JoinPStrings(inA, inA, P(b));
  EXPECT_EQ(inA.str(), a + std::string(55, 'b'));
  // Here the destination is the second operand: its 100 characters stay whole and only 255 - 100 =
  // 155 of a's fit before them.
  P inB(b);
  JoinPStrings(inB, P(a), inB);
  EXPECT_EQ(inB.str(), std::string(155, 'a') + b);

  // The destination is the last operand, so its old text must survive until the parts before it
  // are placed.
  P three("C");
  JoinThreePStrings(three, P("A"), P("B"), three);
  EXPECT_EQ(three.str(), "ABC");
  P four("D");
  JoinFourPStrings(four, P("A"), P("B"), P("C"), four);
  EXPECT_EQ(four.str(), "ABCD");
  P first("A");
  JoinFourPStrings(first, first, P("B"), P("C"), P("D"));
  EXPECT_EQ(first.str(), "ABCD");
}

TEST(PStringsTest, ConcatTakesStringsAndCharacters) {
  P dest("start");
  // Items are given as .buf because P to pointer to PStringItem would take two user-defined
  // conversions, and C++ applies only one implicitly. The temporaries live until the call ends.
  ConcatPStrings(dest, 256, {dest.buf, ' ', P("more").buf, PStringItem::Char(0xA5)});
  EXPECT_EQ(dest.str(), "start more\xA5");
  P small("");
  // Size 5 holds four characters: "abc" and the 'd' of "def".
  ConcatPStrings(small, 5, {P("abc").buf, P("def").buf, 'x'});
  EXPECT_EQ(small.str(), "abcd") << "a full destination ignores the rest, characters included";
  P empty("old");
  ConcatPStrings(empty, 256, {});
  EXPECT_EQ(empty.str(), "");
  P notFirst("x");
  ConcatPStrings(notFirst, 256, {P("<").buf, notFirst.buf, '>'});
  EXPECT_EQ(notFirst.str(), "<x>");
}

TEST(PStringsTest, CaretPlaceholder) {
  P dest("");
  FillCaretPlaceholder(dest, P("Table ^ missing"), P("People"));
  EXPECT_EQ(dest.str(), "Table People missing");
  FillCaretPlaceholder(dest, P("^ and ^"), P("one"));
  EXPECT_EQ(dest.str(), "one and ^");
  FillCaretPlaceholder(dest, P("no caret"), P("x"));
  EXPECT_EQ(dest.str(), "no caret");
  // The 250 characters before the caret leave room for five of the ten digits.
  FillCaretPlaceholder(dest, P(std::string(250, 't').append("^")), P("0123456789"));
  EXPECT_EQ(dest.str(), std::string(250, 't').append("01234"));
  P self("v");
  FillCaretPlaceholder(self, P("[^]"), self);
  EXPECT_EQ(self.str(), "[v]");
}

TEST(PStringsTest, PStringToLong) {
  struct Case {
    std::string text;
    SInt32 value;
  } cases[] = {
      {"1-2", -12},
      {"--5", 5},
      {"a1b2", 12},
      {"", 0},
      {"12abc-", -12},
      {"4294967297", 1},                      // wraps in 32 bits
      {std::string(80, '0').append("7"), 0},  // the 81st character is not read
  };
  for (const Case& c : cases) EXPECT_EQ(PStringToLong(P(c.text)), c.value) << c.text;
  DoubleByteScope scope;
  // The second byte 0x33 is also the digit '3'; reading it separately would give 132. The literal
  // is split so that "2" does not join the hex escape.
  EXPECT_EQ(PStringToLong(P(std::string("1\x82\x33"
                                        "2",
                                        4))),
            12)
      << "a double-byte character is skipped whole";
}

TEST(PStringsTest, CaseFolding) {
  char text[] = "ab\x8E";  // a b é
  UppercaseBytes(text, 3);
  EXPECT_STREQ(text, "AB\x83");  // É
  char strip[] = "ab\x8E";
  UppercaseStripText(strip, 3);
  EXPECT_STREQ(strip, "ABE");
  EXPECT_EQ(TextSettings().transformedTextLength, 3);
  char upper[] = "x\x8E";
  UppercaseTextInPlace(upper, 2);
  EXPECT_STREQ(upper, "X\x83");
  EXPECT_EQ(UpperChar(0x8E), 'E');
  EXPECT_EQ(UpperCharKeepMarks(0x8E), 0x83);

  DoubleByteScope scope;
  char mixed[] =
      "a\x82"
      "ab";
  // 0x82 takes the following 'a' as its second byte, so only the outer 'a' and the 'b' are
  // uppercased.
  UppercaseStripText(mixed, 4);
  EXPECT_EQ(std::string(mixed),
            "A\x82"
            "aB")
      << "the second byte of a double-byte character stays";
}

TEST(PStringsTest, KanaSortOrdersBringEveryKanaFormToOne) {
  DoubleByteScope scope;
  // がぱん, ガパン and ｶﾞﾊﾟﾝ (hiragana, full- and half-width katakana), then
  // full-width "aB1" and ヴ in both widths.
  const std::string hiragana = "\x82\xAA\x82\xCF\x82\xF1";
  const std::string katakana = "\x83\x4B\x83\x70\x83\x93";
  const std::string halfWidth = "\xB6\xDE\xCA\xDF\xDD";
  const std::string fullAscii = "\x82\x81\x82\x61\x82\x50";
  const std::string vu = "\x83\x94", halfVu = "\xB3\xDE";
  struct Case {
    SInt16 sortOrder;
    std::string in, out;
  } cases[] = {
      {10, hiragana, halfWidth},
      {10, katakana, halfWidth},
      {10, halfWidth, halfWidth},
      {11, hiragana, katakana},
      {11, katakana, katakana},
      {11, halfWidth, katakana},
      {12, hiragana, hiragana},
      {12, katakana, hiragana},
      {12, halfWidth, hiragana},
      {10, fullAscii, "AB1"},
      {12, fullAscii + "x", "AB1X"},
      {10, vu, halfVu},
      {11, halfVu, vu},
      {12, halfVu, vu},  // no hiragana form: it stays katakana
      // Other sort orders leave kana and full-width letters alone.
      {0, hiragana + "a", hiragana + "A"},
      {0, halfWidth, halfWidth},
      {0, fullAscii, fullAscii},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sortOrder << " " << testing::PrintToString(c.in));
    // The routine takes the sort order from the settings, so it must be set before the call.
    TextSettings().database.sortOrderCode = c.sortOrder;
    std::string buffer = c.in;
    // A one-byte half-width kana can become two bytes, so the buffer gets twice the input size
    // while the call is given the input length alone.
    buffer.resize(2 * c.in.size());
    UppercaseStripText(buffer.data(), SInt32(c.in.size()));
    // Only transformedTextLength bytes are the result; the rest of the buffer is left over. For
    // example, the six hiragana bytes become five under order 10.
    EXPECT_EQ(buffer.substr(0, size_t(TextSettings().transformedTextLength)), c.out);
  }
  // DoubleByteScope does not touch the sort order, so it is reset here to keep later tests
  // independent.
  TextSettings().database.sortOrderCode = 0;
}

TEST(PStringsTest, CharacterCodes) {
  P dest("");
  // The high zero bytes of the code are dropped and the rest written highest first, giving 0x81
  // then 0x40.
  CharCodeToPString(dest, 0x8140);
  EXPECT_EQ(dest.str(), "\x81\x40");
  CharCodeToPString(dest, 0);
  EXPECT_EQ(dest.str(), "");
  CharCodeToPString(dest, 0x41);
  EXPECT_EQ(dest.str(), "A");

  EXPECT_EQ(PStringFirstCharCode(P("")), 0u);
  EXPECT_EQ(PStringFirstCharCode(P("\x81\x40")), 0x81u) << "Roman: one byte";
  SInt16 count = 0;
  const char zero[] = {'a', 0, 'b'};
  EXPECT_EQ(GetMultiByteCharCode(zero, 1, 3, &count), 1u) << "code 0 at an explicit start";
  EXPECT_EQ(count, 1);
  EXPECT_EQ(GetMultiByteCharCode(zero, -1, 3, &count), UInt32('a'));

  DoubleByteScope scope;
  EXPECT_EQ(PStringFirstCharCode(P("\x81\x40z")), 0x8140u);
  const char text[] = "a\x82\xA0";
  EXPECT_EQ(GetMultiByteCharCode(text, 1, 3, &count), 0x82A0u);
  EXPECT_EQ(count, 2);
  // End 2 cuts off the second byte, so the first byte alone is returned and counted.
  EXPECT_EQ(GetMultiByteCharCode(text, 1, 2, &count), 0x82u) << "never reads at or past the end";
  EXPECT_EQ(count, 1);
}

}  // namespace
