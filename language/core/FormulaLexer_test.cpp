// The formula reader over UTF-16 text: marks stepped over, the digraph table,
// the symbol codes of both script modes, and the small text tests.
#include "language/core/FormulaLexer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "framework/system/TextSettings.h"
#include "language/core/FormulaTokenizer.h"
#include "language/core/TokenTextTestSupport.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageNameIndexes.h"

namespace language {
namespace {

// Every character the reader gives, digraphs applied when asked.
std::u16string FlReadAll(const std::u16string& text, bool mapped) {
  CLex lex(test::UniText(text));
  std::u16string out;
  UniChar c = 0;
  while (mapped ? lex.ReadCharMapped(&c) : lex.ReadChar(&c)) out.push_back(c);
  return out;
}

// Every symbol code the normaliser gives, reading as the tokenizer does.
std::u16string FlCodes(const std::u16string& text) {
  // The digraph table is applied before the normaliser, which may read on in the same lexer, so a
  // two-character operator adds one code and the loop resumes behind it.
  CLex lex(test::UniText(text));
  std::u16string out;
  UniChar c = 0;
  while (lex.ReadCharMapped(&c)) out.push_back(NormalizeSymbol(lex, c));
  return out;
}

// Each test starts from an all-zero digraph table and freshly built language tables in the shared
// globals; a test that wants digraphs installs its own entries through the helpers below.
class FormulaLexerTest : public test::TokenTextFixture {
 protected:
  void SetUp() override {
    TokenTextFixture::SetUp();
    shell::AppGlobals().tokenizerSettings.fill(0);
    shell::BuildLanguageTables();
  }
  void TearDown() override {
    // The script setting is global, so the double-byte test would otherwise leave later tests in
    // that mode.
    TextSettings().doubleByteScriptActive = 0;
    TokenTextFixture::TearDown();
  }
  // Digraph entries: replacement, mode, and up to three characters.
  static void SetDigraphs(std::initializer_list<std::array<UInt8, 4>> entries) {
    auto& table = shell::AppGlobals().tokenizerSettings;
    // Clearing first drops the entries of an earlier call, which a shorter list would leave behind
    // its own.
    table.fill(0);
    size_t at = 0;
    for (const auto& e : entries) {
      // An entry takes six bytes: replacement, 0, mode, then three character places. The mode
      // counts the characters to match, so {0xD7, 2, '<', '>'} becomes D7 00 02 3C 3E 00.
      const UInt8 entry[6] = {e[0], 0, UInt8(e[1]), e[2], e[3], 0};
      std::memcpy(table.data() + at, entry, 6);
      at += 6;
    }
  }
  // Three-character entries need this second helper because the four-byte form above has room for
  // two characters; it leaves its one entry alone in the table.
  static void SetDigraph3(UInt8 result, UInt8 a, UInt8 b, UInt8 c) {
    auto& table = shell::AppGlobals().tokenizerSettings;
    table.fill(0);
    const UInt8 entry[6] = {result, 0, 3, a, b, c};
    std::memcpy(table.data(), entry, 6);
  }
};

// In the first case unit 1 hides 4 and 1, unit 0 hides 9, and the next 1 hides the two after it,
// so eight units hold no character. In the last, unit 3 would hide four units but one is left, and
// the reader must stop at the end rather than give 'x'.
TEST_F(FormulaLexerTest, MarksAreSteppedOverWhateverTheirLength) {
  struct Case {
    const char* what;
    std::u16string text;
    std::u16string chars;
  } cases[] = {
      {"only marks", {1, 4, 1, 0, 9, 1, 1, 1}, u""},
      {"a style mark inside a name", {'a', 1, 4, 1, 'b'}, u"ab"},
      {"a 0 unit hides one unit", {'a', 0, 'x', 'b'}, u"ab"},
      {"a 4 unit hides five units", {'a', 4, 'p', 'q', 'r', 's', 't', 'b'}, u"ab"},
      {"a 5 unit is a character", {'a', 5, 'b'}, {'a', 5, 'b'}},
      {"a mark cut short by the end", {'a', 3, 'x'}, u"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FlReadAll(c.text, false), c.chars);
  }
}

TEST_F(FormulaLexerTest, PeekAnswersTheUnitsUpToTheEndOfTheCharacter) {
  CLex lex(test::UniText({'a', 1, 4, 1, 'b', 2, 0, 0, 0}));
  UniChar c = 0;
  EXPECT_EQ(lex.PeekChar(0, &c), 1);
  EXPECT_EQ(c, u'a');
  // One unit for 'a', three for the mark 1, 4, 1 and one for 'b' make 5; the count runs from the
  // position, which peeking leaves in place.
  EXPECT_EQ(lex.PeekChar(1, &c), 5);
  EXPECT_EQ(c, u'b');
  // Past the last character (trailing mark included): 0 and character 0.
  c = 'z';
  // The preset 'z' shows that character 0 is really written and not left over.
  EXPECT_EQ(lex.PeekChar(2, &c), 0);
  EXPECT_EQ(c, 0);
  lex.Skip(2);
  EXPECT_TRUE(lex.AtEnd());
  EXPECT_FALSE(lex.ReadChar(&c));
}

TEST_F(FormulaLexerTest, DigraphsReplaceAsTheTableSaysButNeverTheBitOperators) {
  SetDigraphs({{0xD7, 2, '<', '>'}, {0xB2, 2, '[', '['}, {0xA0, 2, '?', '+'}, {'Q', 2, '?', 'x'}});
  struct Case {
    const char* what;
    std::u16string text;
    std::u16string chars;
  } cases[] = {
      {"a mode-2 entry", u"a<>b", u"a\u25CAb"},
      {"another entry", u"[[1", u"\u22641"},
      {"?+ stays even with an entry for it", u"?+", u"?+"},
      {"?- and ?? stay", u"?-??", u"?-??"},
      {"a ? entry applies to other pairs", u"?x", u"Q"},
      {"a mode-2 entry at the last character is passed over", u"a<", u"a<"},
      {"marks between the two characters", {'<', 1, 4, 1, '>'}, u"\u25CA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FlReadAll(c.text, true), c.chars);
  }
  SetDigraph3('Z', 'a', 'b', 'c');
  EXPECT_EQ(FlReadAll(u"abcd", true), u"Zd");
  EXPECT_EQ(FlReadAll(u"ab", true), u"ab");  // three characters asked, two present
}

TEST_F(FormulaLexerTest, ReplacementBytesMapToTheirSigns) {
  const std::pair<UInt8, UniChar> cases[] = {
      {0xA0, 0x2020}, {0xA4, 0x00A7}, {0xB2, 0x2264}, {0xB3, 0x2265}, {0xC8, 0x00BB},
      {0xD4, 0x2018}, {0xD7, 0x25CA}, {0xB1, 0x00B1}, {'A', 'A'},     {0xE9, 0x00E9},
  };
  for (const auto& [byte, unit] : cases) {
    // A mode-1 entry replaces one character, so the reader gives back the converted byte itself.
    // 0xE9 is not among the signs and keeps its value as a unit, although Mac Roman reads that
    // byte as another letter.
    SetDigraphs({{byte, 1, '@', 0}});
    EXPECT_EQ(FlReadAll(u"@", true), std::u16string(1, unit)) << int(byte);
  }
}

// The digraph table is empty here, so the codes come from the normaliser alone. For "<<>" it must
// look two characters ahead: the first '<' sees '<' and then '>' and stays single, and the second
// meets '>' and stays single too.
TEST_F(FormulaLexerTest, SingleByteSymbolsGetOneCodeEach) {
  struct Case {
    std::u16string text;
    std::u16string codes;
  } cases[] = {
      {u":=", {1}},
      {u"*+", {2}},
      {u"*/", {3}},
      {u"->", {4}},
      {u"<=", {5}},
      {u">=", {6}},
      {u"^|", {7}},
      {u">>", {8}},
      {u"//", {8}},
      {u"<<", {11}},
      {u"\\\\", {11}},
      {u"<<>", {'<', '<', '>'}},  // "<<" not before ">"
      {u"?+", {12}},
      {u"?-", {14}},
      {u"??", {15}},
      {u"\\", {16}},
      {u"\u2020+", {12}},
      {u"\u2020-", {14}},
      {u"\u2020\u2020", {15}},
      {u"*-:<>", {'*', '-', ':', '<', '>'}},
      {u"\t\n\r", {9, 10, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(FlCodes(c.text), c.codes);
  }
}

TEST_F(FormulaLexerTest, DoubleByteSymbolsGoThroughTheSymbolList) {
  TextSettings().doubleByteScriptActive = 1;
  shell::BuildLanguageTables();  // the symbol index exists for double-byte scripts
  struct Case {
    std::u16string text;
    std::u16string codes;
  } cases[] = {
      {u":=", {1}},
      {u"<=", {5}},
      {u"*+", {2}},
      {u"->", {4}},
      {u"\\", {16}},
      {u"??", {15}},
      {u">>", {8}},
      {u"<<", {11}},
      {u"\u00A7", {0xA7}},
      {u"\u2020", {0x2020}},
      {u"+", {'+'}},
      {u"a", {'a'}},
      {u"(;)", {'(', ';', ')'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(FlCodes(c.text), c.codes);
  }
  // The pair is consumed only when the two characters make an item.
  CLex lex(test::UniText(u"<x"));
  UniChar c = 0;
  ASSERT_TRUE(lex.ReadChar(&c));
  // "<x" is no item, so the answer falls back to '<' alone, item 21, and 'x' must still be there
  // for the next read; "<=" below is item 28 and uses up both characters.
  EXPECT_EQ(LookupSymbolPair(lex, c), 21);
  EXPECT_TRUE(lex.ReadChar(&c));
  EXPECT_EQ(c, u'x');
  CLex pair(test::UniText(u"<="));
  ASSERT_TRUE(pair.ReadChar(&c));
  EXPECT_EQ(LookupSymbolPair(pair, c), 28);
  EXPECT_TRUE(pair.AtEnd());
}

// The text "0x" fails because the hexadecimal rule needs more than two units, and without it 'x'
// is no digit; "1F" fails because it has no prefix.
TEST_F(FormulaLexerTest, NumericTextAllowsDigitsSeparatorsAndHexOnlyAfterItsPrefix) {
  struct Case {
    std::u16string text;
    bool hex;
    bool numeric;
  } cases[] = {
      {u"", false, true},    {u"15", false, true},  {u"1,5", false, true},   {u"1.5", false, true},
      {u"0x1F", true, true}, {u"0X1f", true, true}, {u"0x1F", false, false}, {u"1e3", true, false},
      {u"0x", true, false},  {u"1F", true, false},  {u"0x1G", true, false},  {u"-1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(IsNumericText(test::UniText(c.text), c.hex), c.numeric);
  }
}

// The texts are system bytes, so 0xD7 is the interprocess sign, which may start a name, and 0xA0
// the time mark, which may not. A single ':' stays inside a name while ':=' ends it.
TEST_F(FormulaLexerTest, PlainNamesAreSingleShortNames) {
  struct Case {
    std::string text;
    bool plain;
  } cases[] = {
      {"vTotal", true},
      {"$local", true},
      {"Unit price", true},
      {".5", true},
      {"\xD7shared", true},
      {std::string(31, 'a'), true},
      {std::string(32, 'a'), false},
      {"", false},
      {"(a)", false},
      {"a+b", false},
      {"a:=b", false},
      {"a:b", true},
      {"[Orders]", false},
      {"a[[", false},
      {"a?", false},
      {"*x", false},
      {"<=", false},
      {"\xA0x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Str255 text;
    text[0] = UInt8(c.text.size());
    std::memcpy(text + 1, c.text.data(), c.text.size());
    EXPECT_EQ(IsPlainName(text), c.plain);
  }
}

TEST_F(FormulaLexerTest, BitMaskHoldsOnlyCodesBelowItsSize) {
  CBitMask mask(256);
  mask.Add('0');
  mask.AddRange('a', 'c');
  mask.Add(255);
  mask.Add(256);
  mask.Add(0x824F);
  mask.AddRange(250, 300);
  for (UInt32 code : {UInt32('0'), UInt32('a'), UInt32('b'), UInt32('c'), 250u, 255u})
    EXPECT_TRUE(mask.Contains(code)) << code;
  for (UInt32 code : {UInt32('1'), UInt32('d'), 256u, 300u, 0x824Fu, 0xFFFFFFFFu})
    EXPECT_FALSE(mask.Contains(code)) << code;
  // Code 10 shares byte 1 with code 9, so a check against the stored bytes alone would let it in;
  // the limit has to be the size.
  CBitMask small(10);
  small.Add(9);
  small.Add(10);
  EXPECT_TRUE(small.Contains(9));
  EXPECT_FALSE(small.Contains(10));
}

TEST_F(FormulaLexerTest, TrimAndSplit) {
  struct Case {
    std::u16string text;
    std::u16string trimmed;
  } cases[] = {
      {u"  a b \r", u"a b"},
      {u"\t\n\u00A0x\u00A0 ", u"x"},
      {u"x\t", u"x\t"},  // only returns, spaces and U+00A0 go from the end
      {u" \r ", u""},
  };
  for (const Case& c : cases) {
    CUniString s = test::UniText(c.text);
    TrimCodeText(s);
    EXPECT_EQ(test::UniUnits(s), c.trimmed);
  }
  CUniString left, right;
  EXPECT_TRUE(SplitAtChar(test::UniText(u"a'b'c"), '\'', &left, &right));
  EXPECT_EQ(test::UniUnits(left), u"a");
  EXPECT_EQ(test::UniUnits(right), u"b'c");
  // The outputs still hold the earlier split, so this also shows that a text without the character
  // clears the right part.
  EXPECT_FALSE(SplitAtChar(test::UniText(u"abc"), '\'', &left, &right));
  EXPECT_EQ(test::UniUnits(left), u"abc");
  EXPECT_EQ(test::UniUnits(right), u"");
}

}  // namespace
}  // namespace language
