// Formulas as UTF-16 text into tokenized code: the tokens, their texts in
// the marked text, the errors, and where this tokenizer reads differently
// from the method tokenizer.
#include "language/core/FormulaTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/DateRecord.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/TokenTextTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/FormulaFilter.h"

namespace language {
namespace {

std::u16string FtLatin(const std::string& bytes) {
  std::u16string out;
  for (char c : bytes) out.push_back(MacRomanToUnicode(UInt8(c)));
  return out;
}

// The style mark and the characters of a token's text.
std::u16string FtMarked(SInt16 style, const std::u16string& chars) {
  return std::u16string{1, char16_t(style + 1), 1} + chars;
}

std::string FtTokenText(const CodeToken& token, Size offset) {
  return std::string(reinterpret_cast<const char*>(token.bytes) + offset + 1, token.bytes[offset]);
}

// What one parse left: the error, the token list and the marked text.
struct FtParse {
  SInt32 error = 0;
  std::vector<CodeToken> tokens;
  std::vector<std::pair<SInt32, SInt32>> ranges;
  std::vector<std::u16string> texts;
  std::u16string marked;
  std::string code;  // the code handle's token bytes
};

class FormulaTokenizerTest : public test::MethodTextFixture {
 protected:
  void TearDown() override {
    shell::FormulaSettings() = {};
    MethodTextFixture::TearDown();
  }

  FtParse Parse(const std::u16string& text, TableStructure* table = nullptr,
                const shell::FormulaFilter* filter = nullptr, bool keepTableNumber = false) {
    CParser parser;
    parser.keepTableNumber = keepTableNumber;
    FtParse out;
    out.error = parser.Parse(table, test::UniText(text), 0, filter);
    for (SInt32 i = 0; i < parser.TokenCount(); ++i) {
      const CToken* t = parser.GetToken(i);
      out.tokens.push_back(t->Token());
      out.ranges.emplace_back(t->Start(), t->End());
      out.texts.push_back(t->Text() ? test::UniUnits(*t->Text()) : u"");
    }
    EXPECT_EQ(parser.GetToken(parser.TokenCount()), nullptr);
    out.marked = test::UniUnits(parser.MarkedText());
    Handle code = parser.Code();
    EXPECT_NE(code, nullptr);
    // A finished code: header word 0 clear, L + 20 bytes, zeroed slack.
    EXPECT_EQ(platform::ReadBE16(reinterpret_cast<UInt8*>(*code)), 0);
    EXPECT_EQ(GetHandleSize(code), LineLength(code) + 20);
    out.code = test::LineTokenBytes(code);
    for (Size i = 0; i < kLineSlack; ++i)
      EXPECT_EQ((*code)[kLineHeaderSize + LineLength(code) + i], 0);
    // The code holds the tokens of the list, in order.
    SInt16 pos = 0;
    for (const CodeToken& listed : out.tokens) {
      CodeToken stored;
      NextToken(code, &stored, &pos);
      EXPECT_EQ(stored.bytes[0], listed.bytes[0]);
    }
    CodeToken end;
    NextToken(code, &end, &pos);
    EXPECT_EQ(end.bytes[0], kTokEndOfLine);
    return out;
  }
  FtParse Parse(const std::string& macRoman, TableStructure* table = nullptr,
                const shell::FormulaFilter* filter = nullptr, bool keepTableNumber = false) {
    return Parse(FtLatin(macRoman), table, filter, keepTableNumber);
  }
};

TEST_F(FormulaTokenizerTest, MarkedTextGivesEachTokenItsStyleAndKeepsTheSpacesBetween) {
  const FtParse p = Parse(u"a + \"x\"");
  EXPECT_EQ(p.error, 0);
  ASSERT_EQ(p.tokens.size(), 3u);
  const std::u16string a = FtMarked(3, u"a "), plus = FtMarked(0, u"+"),
                       literal = FtMarked(0, u"\"x\"");
  EXPECT_EQ(p.marked, a + plus + u" " + literal);
  EXPECT_EQ(p.texts[0], a);
  EXPECT_EQ(p.texts[1], plus);
  EXPECT_EQ(p.texts[2], literal);
  const SInt32 la = SInt32(a.size()), lp = SInt32(plus.size()), ll = SInt32(literal.size());
  EXPECT_EQ(p.ranges[0], std::make_pair(0, la));
  EXPECT_EQ(p.ranges[1], std::make_pair(la, la + lp));
  EXPECT_EQ(p.ranges[2], std::make_pair(la + lp + 1, la + lp + 1 + ll));
  EXPECT_EQ(p.tokens[0].bytes[0], kTokProcessVar);
  EXPECT_EQ(FtTokenText(p.tokens[0], 2), "a");
  EXPECT_EQ(p.tokens[1].bytes[0], kTokOperator);
  EXPECT_EQ(p.tokens[1].bytes[2], 0);
  EXPECT_EQ(FtTokenText(p.tokens[2], 4), "x");
}

TEST_F(FormulaTokenizerTest, MarksInTheTextAreSkippedAndLeftOutOfTokenTexts) {
  // Text as an editor holds it: style marks before and inside a name.
  const FtParse p = Parse(std::u16string{1, 4, 1, 'v', 'T', 1, 9, 1, 'o', 't', 0, 7, '+', '1'});
  ASSERT_EQ(p.tokens.size(), 3u);
  EXPECT_EQ(p.tokens[0].bytes[0], kTokProcessVar);
  EXPECT_EQ(FtTokenText(p.tokens[0], 2), "vTot");
  EXPECT_EQ(p.texts[0], FtMarked(3, u"vTot"));
  EXPECT_EQ(StripEmbeddedMarks(p.marked), u"vTot+1");
  // Blanks that make no token keep their place in the marked text, and the
  // hidden units of a mark among them stay hidden.
  const FtParse blanks = Parse(std::u16string{'a', ';', '\r', 1, 9, 1, '\r', ';', 'b'});
  ASSERT_EQ(blanks.tokens.size(), 4u);
  EXPECT_EQ(StripEmbeddedMarks(blanks.marked), u"a;\r\r;b");
  const FtParse empty = Parse(std::u16string{1, 4, 1, 2, 0, 0, 0});
  EXPECT_TRUE(empty.tokens.empty());
  EXPECT_TRUE(empty.marked.empty());
  EXPECT_EQ(empty.code, "");
}

TEST_F(FormulaTokenizerTest, LongStringsAreSplitIntoConstantsJoinedByPlus) {
  struct Case {
    size_t length;
    std::vector<size_t> pieces;
  } cases[] = {{80, {80}}, {81, {80, 1}}, {200, {80, 80, 40}}, {0, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string chars;
    for (size_t i = 0; i < c.length; ++i) chars.push_back(char('a' + i % 26));
    const FtParse p = Parse("\"" + chars + "\"");
    ASSERT_EQ(p.tokens.size(), 2 * c.pieces.size() - 1);
    std::string joined;
    for (size_t i = 0; i < p.tokens.size(); ++i) {
      const CodeToken& t = p.tokens[i];
      if (i % 2 == 1) {
        EXPECT_EQ(t.bytes[0], kTokOperator);
        EXPECT_EQ(t.bytes[2], 0);
        EXPECT_EQ(p.texts[i], u"");
        EXPECT_EQ(p.ranges[i].first, p.ranges[i].second);
        continue;
      }
      EXPECT_EQ(t.bytes[0], kTokConstant);
      EXPECT_EQ(t.bytes[2], kConstString);
      EXPECT_EQ(t.bytes[4], c.pieces[i / 2]);
      joined += FtTokenText(t, 4);
    }
    EXPECT_EQ(joined, chars);
    // Every character of the literal is in exactly one piece's text.
    EXPECT_EQ(StripEmbeddedMarks(p.marked), FtLatin("\"" + chars + "\""));
  }
}

TEST_F(FormulaTokenizerTest, BackslashEscapesInStrings) {
  struct Case {
    std::string source;  // between the quotes
    std::string value;
  } cases[] = {
      {"a\\qb", "a\\qb"},
      {"\\n\\t\\r", "\n\t\r"},
      {"\\N\\T\\R", "\n\t\r"},
      {"\\\\\\?\\'\\\"", "\\?'\""},
      {"\\x41", "\\x41"},
      {"end\\", "end\""},  // the closing quote is escaped: the end closes the literal
      {"\\\"quoted\\\"", "\"quoted\""},
      {"\xA0\xD7", "\xA0\xD7"},  // Mac Roman signs come back as their bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const FtParse p = Parse("\"" + c.source + "\"");
    ASSERT_EQ(p.tokens.size(), 1u);
    EXPECT_EQ(p.tokens[0].bytes[0], kTokConstant);
    EXPECT_EQ(FtTokenText(p.tokens[0], 4), c.value);
  }
}

TEST_F(FormulaTokenizerTest, DateAndTimeLiteralsAreCheckedBeforeTheyAreRead) {
  struct Case {
    std::string text;
    UInt8 kind;
    std::string unresolved;  // kind 27: its text
  } cases[] = {
      {"!12/31/2004!", kTokConstant, ""},
      {"!12-31-2004!", kTokConstant, ""},
      {"!12/31/2004x!", kTokUnresolved, "!12/31/2004x"},
      {"!12/31/20040!", kTokConstant, ""},  // eleven characters
      {"!12/31/200400!", kTokUnresolved, "!12/31/200400"},
      {"!12/31/2004", kTokConstant, ""},  // the end closes it
      {"\xA0"
       "12:30:00\xA0",
       kTokConstant, ""},
      {"\xA0"
       "1:30 PM\xA0",
       kTokUnresolved,
       "\xA0"
       "1:30 PM"},
      {"\xA0"
       "12:30?",
       kTokConstant, ""},  // "?" also closes a time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FtParse p = Parse(c.text);
    ASSERT_EQ(p.tokens.size(), 1u);
    EXPECT_EQ(p.tokens[0].bytes[0], c.kind);
    if (c.kind == kTokUnresolved) {
      EXPECT_EQ(FtTokenText(p.tokens[0], 4), c.unresolved);
    }
  }
  const FtParse date = Parse("!12/31/2004!");
  EXPECT_EQ(date.tokens[0].bytes[2], kConstDate);
  EXPECT_EQ(TokenWord(date.tokens[0].bytes, 4), 31);
  EXPECT_EQ(TokenWord(date.tokens[0].bytes, 6), 12);
  EXPECT_EQ(TokenWord(date.tokens[0].bytes, 8), 2004);
  const FtParse time = Parse(
      "\xA0"
      "12:30:00\xA0");
  EXPECT_EQ(time.tokens[0].bytes[2], kConstTime);
  EXPECT_EQ(SInt32(platform::ReadBE32(time.tokens[0].bytes + 4)), 45000);
  // A long unresolved literal keeps its delimiter and 49 characters.
  const FtParse longDate = Parse("!" + std::string(60, '1') + "!");
  EXPECT_EQ(FtTokenText(longDate.tokens[0], 4), "!" + std::string(49, '1'));
}

TEST_F(FormulaTokenizerTest, SymbolsOperatorsAndTheLoneQuestionMark) {
  struct Case {
    std::string text;
    SInt32 error;
    std::vector<std::pair<UInt8, UInt8>> tokens;  // kind, byte 2
  } cases[] = {
      {"? ", 1, {}},
      {"a?b", 1, {{kTokProcessVar, 1}, {kTokProcessVar, 1}}},
      {"?+", 0, {{kTokOperator, 22}}},
      {"?-", 0, {{kTokOperator, 23}}},
      {"??", 0, {{kTokOperator, 24}}},
      {"\xA0+", 0, {{kTokOperator, 22}}},
      {"a:=b", 0, {{kTokProcessVar, 1}, {kTokAssign, 0}, {kTokProcessVar, 1}}},
      {"p:=->v",
       0,
       {{kTokProcessVar, 1}, {kTokAssign, 0}, {kTokDereference, 0}, {kTokProcessVar, 1}}},
      {"1*+2", 0, {{kTokConstant, kConstReal}, {kTokOperator, 14}, {kTokConstant, kConstReal}}},
      {"x\\y", 0, {{kTokProcessVar, 1}, {kTokOperator, 16}, {kTokProcessVar, 1}}},
      {"x//y", 0, {{kTokProcessVar, 1}, {kTokOperator, 20}, {kTokProcessVar, 1}}},
      {"a~b", 0, {{kTokProcessVar, 1}, {kTokOperator, 19}, {kTokProcessVar, 1}}},
      {"\xA4(s)",
       0,
       {{kTokIndirectVar, 0}, {kTokOpenParen, 0}, {kTokProcessVar, 1}, {kTokCloseParen, 0}}},
      {"t[[1]]",
       0,
       {{kTokProcessVar, 1},
        {kTokCharRefOpen, 0},
        {kTokConstant, kConstReal},
        {kTokCharRefClose, 0}}},
      {"a\tb", 0, {{kTokProcessVar, 3}}},  // a tab is part of a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FtParse p = Parse(c.text);
    EXPECT_EQ(p.error, c.error);
    ASSERT_EQ(p.tokens.size(), c.tokens.size());
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      EXPECT_EQ(p.tokens[i].bytes[0], c.tokens[i].first) << i;
      EXPECT_EQ(p.tokens[i].bytes[2], c.tokens[i].second) << i;
    }
  }
  // A tab between tokens is copied to the marked text as a space.
  EXPECT_EQ(StripEmbeddedMarks(Parse("(\t)").marked), u"( )");
}

TEST_F(FormulaTokenizerTest, DollarNamesAreParametersOnlyWhenAllDigits) {
  struct Case {
    std::string text;
    UInt8 kind;
    SInt16 number;     // parameters
    std::string name;  // local variables
    SInt16 style;
  } cases[] = {
      {"$1", kTokParameter, 1, "", kTokenStyleParameter},
      {"$12 ", kTokParameter, 12, "", kTokenStyleParameter},
      {"$1a", kTokLocalVar, 0, "1a", kTokenStyleLocalVariable},
      {"$x1", kTokLocalVar, 0, "x1", kTokenStyleLocalVariable},
      {"$", kTokParameter, 0, "", kTokenStyleParameter},
      {"${2}", kTokParameter, -1, "", kTokenStyleParameter},
      {"$" + std::string(40, 'v'), kTokLocalVar, 0, std::string(31, 'v'), kTokenStyleLocalVariable},
      {"\xD7"
       "Count",
       kTokInterprocessVar, 0, "Count", kTokenStyleInterprocessVariable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FtParse p = Parse(c.text);
    ASSERT_FALSE(p.tokens.empty());
    EXPECT_EQ(p.tokens[0].bytes[0], c.kind);
    if (c.kind == kTokParameter)
      EXPECT_EQ(TokenWord(p.tokens[0].bytes, 2), c.number);
    else
      EXPECT_EQ(FtTokenText(p.tokens[0], 2), c.name);
    EXPECT_EQ(p.texts[0].substr(0, 3), FtMarked(c.style, u""));
  }
}

TEST_F(FormulaTokenizerTest, NamesResolveInTheLanguagesOrderWithTheirStyles) {
  struct Case {
    std::string text;
    UInt8 kind;
    SInt16 style;
    SInt32 error;
  } cases[] = {
      {"INTEGER PART", kTokCommand, kTokenStyleCommand, 0},
      {"integer part", kTokCommand, kTokenStyleCommand, 0},
      {"Compute", kTokMethodName, kTokenStyleMethod, 0},
      {"PR Sum", kTokPluginRoutine, kTokenStylePluginRoutine, 0},
      {"End if", kTokEndIf, kTokenStyleKeyword, 0},
      {":", kTokCaseBranch, kTokenStyleKeyword, 0},
      {"Is a document", kTokConstantName, kTokenStyleConstantName, 0},
      {"1.5", kTokConstant, kTokenStylePlain, 0},
      {"0x1F", kTokConstant, kTokenStylePlain, 0},
      {"1e3", kTokProcessVar, kTokenStyleProcessVariable, 0},
      {"1e-3", kTokProcessVar, kTokenStyleProcessVariable, 0},
      {"1E+3", kTokProcessVar, kTokenStyleProcessVariable, 0},
      {std::string(31, 'n'), kTokProcessVar, kTokenStyleProcessVariable, 0},
      {std::string(32, 'n'), kTokUnresolved, kTokenStyleUnresolved, 3},
      {std::string(300, 'n'), kTokUnresolved, kTokenStyleUnresolved, 3},
      {"[Orders]Number", kTokField, kTokenStyleField, 0},
      {"[Orders]", kTokField, kTokenStyleUnknownField, 0},
      {"[Orders]Lines'Parts'Code", kTokField, kTokenStyleField, 0},
      {"[Orders]Lines'Parts", kTokUnresolved, kTokenStyleUnresolved, 0},
      {"[Orders]Lines'Nothing", kTokUnresolved, kTokenStyleUnresolved, 0},
      {"[Orders]Number'Code", kTokUnresolved, kTokenStyleUnresolved, 0},
      {"[Nowhere]x", kTokUnresolved, kTokenStyleUnresolved, 0},
      {"x[Orders]Number", kTokUnresolved, kTokenStyleUnresolved, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FtParse p = Parse(c.text);
    EXPECT_EQ(p.error, c.error);
    ASSERT_EQ(p.tokens.size(), 1u);
    EXPECT_EQ(p.tokens[0].bytes[0], c.kind);
    EXPECT_EQ(p.texts[0], FtMarked(c.style, FtLatin(c.text)));
  }
  const FtParse path = Parse("[Orders]Lines'Parts'Code");
  EXPECT_EQ(TokenWord(path.tokens[0].bytes, 2), 3);  // field
  EXPECT_EQ(TokenWord(path.tokens[0].bytes, 4), 1);  // table
  EXPECT_EQ(TokenWord(path.tokens[0].bytes, 6), 2);  // path length
  EXPECT_EQ(TokenWord(path.tokens[0].bytes, 8), 2);
  EXPECT_EQ(TokenWord(path.tokens[0].bytes, 10), 1);
  const FtParse hex = Parse("0x1F");
  EXPECT_EQ(hex.tokens[0].bytes[2], kConstLong);
  EXPECT_EQ(platform::ReadBE32(hex.tokens[0].bytes + 4), 0x1Fu);
  // Unresolved text keeps what the token can hold.
  EXPECT_EQ(FtTokenText(Parse(std::string(300, 'n')).tokens[0], 4), std::string(80, 'n'));
}

TEST_F(FormulaTokenizerTest, DefaultTableFieldsCarryTheirTableOnlyWhenAsked) {
  struct Case {
    bool keep;
    SInt16 table;
  } cases[] = {{false, 0}, {true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    const FtParse p = Parse(std::string("Number+Lines'Price"), orders_, nullptr, c.keep);
    ASSERT_EQ(p.tokens.size(), 3u);
    EXPECT_EQ(p.tokens[0].bytes[0], kTokField);
    EXPECT_EQ(TokenWord(p.tokens[0].bytes, 4), c.table);
    EXPECT_EQ(TokenWord(p.tokens[0].bytes, 2), 1);
    // A path through a default-table subtable keeps table 0 either way.
    EXPECT_EQ(p.tokens[2].bytes[0], kTokField);
    EXPECT_EQ(TokenWord(p.tokens[2].bytes, 4), 0);
    EXPECT_EQ(TokenWord(p.tokens[2].bytes, 6), 1);
  }
}

TEST_F(FormulaTokenizerTest, TablesAndFieldsMatchTheFirstEqualName) {
  auto twins = std::make_unique<TableStructure>();
  twins->AddField("Same", kFieldLongint);
  twins->AddField("Same", kFieldLongint);
  OpenTableStructures().Append(std::move(twins), "Orders");  // table 3, named like table 1
  const FtParse p = Parse(std::string("[Orders]Number"));
  EXPECT_EQ(TokenWord(p.tokens[0].bytes, 4), 1);
  TableStructure* table = OpenTableStructures().Structure(3);
  const FtParse field = Parse(std::string("Same"), table);
  EXPECT_EQ(TokenWord(field.tokens[0].bytes, 2), 1);
}

TEST_F(FormulaTokenizerTest, TheFilterLeavesRefusedNamesAndEveryPluginRoutineUnresolved) {
  Handle commands = NewHandleClear(sizeof(UInt16));
  *reinterpret_cast<UInt16*>(*commands) = 8;  // INTEGER PART only
  const UInt8 names[] = {0, 0};               // no method
  Handle methodNames = NewHandleClear(sizeof names);
  shell::FormulaFilter filter{commands, 1, methodNames};
  struct Case {
    const char* text;
    bool allowEverything;
    UInt8 kind;
    SInt32 error;
  } cases[] = {
      {"INTEGER PART", false, kTokCommand, 0},  {"ABSOLUTE VALUE", false, kTokUnresolved, 0},
      {"Compute", false, kTokUnresolved, 3},    {"PR Sum", false, kTokUnresolved, 0},
      {"ABSOLUTE VALUE", true, kTokCommand, 0}, {"Compute", true, kTokMethodName, 0},
      {"PR Sum", true, kTokUnresolved, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.allowEverything ? " (allowed)" : ""));
    shell::FormulaSettings().allowEverything = c.allowEverything;
    const FtParse p = Parse(std::string(c.text), nullptr, &filter);
    ASSERT_EQ(p.tokens.size(), 1u);
    EXPECT_EQ(p.tokens[0].bytes[0], c.kind);
    EXPECT_EQ(p.error, c.error);
    // Without a filter every name resolves.
    EXPECT_NE(Parse(std::string(c.text)).tokens[0].bytes[0], kTokUnresolved);
  }
  DisposeHandle(commands);
  DisposeHandle(methodNames);
}

TEST_F(FormulaTokenizerTest, CommentsAreSplitIntoTokensThatEachFit) {
  const std::string text(100, 'c');
  const FtParse p = Parse("1`" + text);
  ASSERT_EQ(p.tokens.size(), 3u);
  EXPECT_EQ(p.tokens[1].bytes[0], kTokComment);
  EXPECT_EQ(p.tokens[2].bytes[0], kTokComment);
  EXPECT_EQ(FtTokenText(p.tokens[1], 4) + FtTokenText(p.tokens[2], 4), text);
  EXPECT_EQ(p.tokens[1].bytes[4], 80);
  EXPECT_EQ(p.texts[1].substr(0, 3), FtMarked(kTokenStyleComment, u""));
}

TEST_F(FormulaTokenizerTest, ReferenceLiteralsGiveConstantsAndPluginRoutines) {
  const FtParse constant = Parse("\xD4k14001;2\xD4");
  ASSERT_EQ(constant.tokens.size(), 1u);
  EXPECT_EQ(constant.tokens[0].bytes[0], kTokConstantName);
  ReferenceName ref;
  ASSERT_TRUE(TokenReferenceName(constant.tokens[0].bytes, &ref));
  EXPECT_EQ(ref.resourceId, 14001);
  EXPECT_EQ(ref.index, 2);
  const FtParse routine = Parse(
      "\xD4"
      "10009;1\xD4");
  EXPECT_EQ(routine.tokens[0].bytes[0], kTokPluginRoutine);
  EXPECT_EQ(routine.texts[0].substr(0, 3), FtMarked(kTokenStylePluginRoutine, u""));
}

TEST_F(FormulaTokenizerTest, TheCodeCanBeTakenOverAndAParserReused) {
  CParser parser;
  parser.Parse(nullptr, test::UniText(u"a+1"), 7, nullptr);
  EXPECT_EQ(parser.ParseFlag(), 7);
  Handle code = parser.TakeCode();
  ASSERT_NE(code, nullptr);
  const std::string taken = test::LineTokenBytes(code);
  EXPECT_EQ(parser.Code(), nullptr);
  EXPECT_EQ(parser.Parse(nullptr, test::UniText(u"?"), 0, nullptr), 1);
  EXPECT_EQ(parser.TokenCount(), 0);
  EXPECT_EQ(parser.Parse(nullptr, test::UniText(u"b"), 0, nullptr), 0);
  EXPECT_EQ(parser.TokenCount(), 1);
  EXPECT_EQ(test::LineTokenBytes(code), taken);  // the taken code is the caller's, untouched
  DisposeHandle(code);
}

// A formula nesting 100,000 parentheses, brackets or minus signs is read in
// one pass; the code keeps what one line holds (its length is a 16-bit word)
// and stays a whole line, while every token is listed.
TEST_F(FormulaTokenizerTest, NestingOfAnyDepthIsReadWithoutRecursing) {
  for (const char16_t opening : {u'(', u'[', u'-'}) {
    SCOPED_TRACE(int(opening));
    const std::u16string text = std::u16string(100000, opening) + u"1";
    CParser parser;
    parser.Parse(nullptr, test::UniText(text), 0, nullptr);
    Handle code = parser.Code();
    ASSERT_NE(code, nullptr);
    EXPECT_GT(LineLength(code), 0);
    EXPECT_EQ(GetHandleSize(code), LineLength(code) + 20);
    SInt16 pos = 0, count = 0;
    for (CodeToken token; NextToken(code, &token, &pos), token.bytes[0] != kTokEndOfLine;) ++count;
    EXPECT_GT(count, 0);
    EXPECT_GE(parser.TokenCount(), count);
  }
}

}  // namespace
}  // namespace language
