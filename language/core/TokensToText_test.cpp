// Tokens written back as text: the text and style of every token kind, the
// marks of the UTF-16 text, the line texts of the code views and the error
// dialog, and the token found at a text offset.
#include "language/core/TokensToText.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/DisplayNames.h"
#include "framework/system/DateTimeText.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/PluginRoutines.h"
#include "language/core/TokenTextTestSupport.h"
#include "platform/Endian.h"
#include "platform/TextEncoding.h"

namespace language {
namespace {

using namespace std::string_literals;
using test::LineBuilder;
using test::Mark;
using test::Op;
using test::Param;
using test::PStr;
using test::Str;
using test::TokenTextFixture;

// The name goes through PStr into a length-prefixed string, so these tokens carry their name as
// text. Ref below builds the other form, where the token holds numbers and TokenText must look the
// name up.
CodeToken Named(UInt8 kind, const std::string& name) {
  CodeToken t;
  MakeNameToken(&t, kind, PStr(name));
  return t;
}
CodeToken Texted(UInt8 kind, const std::string& text) {
  CodeToken t;
  MakeTextToken(&t, kind, PStr(text));
  return t;
}
// The id picks a plug-in or a constant list and the index an item in it, counted from 1: 10001
// with 2 gives "PR Max", 14001 with 1 gives "Is a document". An id or index that finds nothing
// gives the placeholder text instead.
CodeToken Ref(UInt8 kind, SInt16 id, SInt16 index) {
  CodeToken t;
  MakeReferenceNameToken(&t, kind, ReferenceName{id, index});
  return t;
}
CodeToken Command(SInt16 n) {
  CodeToken t;
  MakeCommandToken(&t, n);
  return t;
}
CodeToken StringConst(const std::string& s) {
  CodeToken t;
  MakeStringConstantToken(&t, PStr(s));
  return t;
}
CodeToken RealConst(double d) {
  CodeToken t;
  MakeRealConstantToken(&t, d);
  return t;
}
// One token layout serves two subtypes: kConstLong is written in hexadecimal, kConstTime as a time
// between its delimiters, so `sub` alone decides the expected text.
CodeToken LongConst(UInt8 sub, SInt32 n) {
  CodeToken t;
  MakeLongConstantToken(&t, sub, n);
  return t;
}
CodeToken DateConst(SInt16 d, SInt16 m, SInt16 y) {
  CodeToken t;
  MakeDateConstantToken(&t, d, m, y);
  return t;
}
CodeToken Int64Const(SInt64 n) {
  CodeToken t;
  MakeInt64ConstantToken(&t, n);
  return t;
}
// Each path entry is a field number in the subtable reached so far. Table 1, field 3 with path {2,
// 1} goes from Lines to Parts to Code and reads "[Orders]Lines'Parts'Code". Table 0 means the
// source's default table and writes no bracketed name.
CodeToken FieldRef(SInt16 table, SInt16 field, std::vector<SInt16> path = {}) {
  CodeToken t;
  MakeFieldToken(&t, table, field, path.data(), SInt16(path.size()));
  return t;
}

// Brings UTF-16 text back to single bytes so it can be compared with the system-encoding texts.
// Units below 0x80 are copied, others go through the Mac Roman table, where U+00A0 becomes 0xCA.
std::string MacText(const std::u16string& units) {
  std::string out;
  for (char16_t u : units) {
    UInt8 b = '?';
    if (u < 0x80)
      b = UInt8(u);
    else
      UnicodeToMacRoman(u, &b);
    out.push_back(char(b));
  }
  return out;
}

// Expected dates come from the same formatter instead of a spelled-out text, so the cases check
// the delimiters and the choice of format without depending on how a date is laid out.
std::string DateText(SInt16 d, SInt16 m, SInt16 y, SInt16 format) {
  Str255 s = {0};
  DateToText(DateRecord{d, m, y}, s, format);
  return Str(s);
}
std::string TimeText(SInt32 seconds) {
  Str255 s = {0};
  TimeToText(seconds, s, 1);
  return Str(s);
}

class TokensToTextTest : public TokenTextFixture {
 protected:
  // The plug-in tables are shared state reached through PluginRoutineTables, so they are filled
  // after the base fixture is ready and emptied again in TearDown before the base fixture is.
  void SetUp() override {
    TokenTextFixture::SetUp();
    // Plug-in 10001 with two routines after one of another plug-in.
    PluginRoutineState& plugins = PluginRoutineTables();
    // A routine's `plugin` is the position, from 1, of its plug-in in this list: 1 is 10002 and 2
    // is 10001. The second figure of each record matches the index of that plug-in's first
    // routine, so routine 2 of 10001 is "PR Max" at index 2.
    plugins.plugins = {PluginRecord{10002, 0, 0}, PluginRecord{10001, 1, 0}};
    plugins.routines.resize(3);
    // The copied size is the length byte plus the characters: 1 + 5 here, 1 + 6 for the two names
    // below.
    std::memcpy(plugins.routines[0].name, "\x05Other", 6);
    plugins.routines[0].plugin = 1;
    std::memcpy(plugins.routines[1].name, "\x06PR Sum", 7);
    plugins.routines[1].plugin = 2;
    std::memcpy(plugins.routines[2].name, "\x06PR Max", 7);
    plugins.routines[2].plugin = 2;
  }
  // Without the reset the routines would stay registered for whatever test runs next.
  void TearDown() override {
    ResetPluginRoutinesForTests();
    TokenTextFixture::TearDown();
  }
};

// One table pairs each token with the exact bytes and style expected. Several rows expect an empty
// text and still a definite style: command 0 writes nothing but reports style 5, and a table past
// the last one reports style 2.
TEST_F(TokensToTextTest, EveryKindHasItsTextAndStyle) {
  // 0xCA is the non-breaking space of Mac Roman, put on both sides of the spaced operators. The
  // "~" row shows that not every operator takes it.
  const std::string sp = "\xCA";
  struct Case {
    const char* what;
    CodeToken token;
    // Expected bytes, not Unicode. Where a hex escape is followed by a digit or a letter from A to
    // F the literal is split in two, since the compiler would otherwise read that character, such
    // as the C of "Count", as part of the escape.
    std::string text;
    SInt16 style;
    // Set only by rows whose field token has table 0. The row that leaves it null while using
    // table 0 expects an empty text with style 1.
    TableStructure* defaultTable = nullptr;
  } cases[] = {
      {"plus", Op(0), "+", 0},
      {"times", Op(3), "*", 0},
      {"less or equal", Op(11), "<=", 0},
      {"plus-minus", Op(13), "\xB1", 0},
      {"backslash", Op(16), "\\", 0},
      {"and, spaced", Op(8), sp + "&" + sp, 0},
      {"or, spaced", Op(9), sp + "|" + sp, 0},
      {"bit xor, spaced", Op(18), sp + "^|" + sp, 0},
      {"bit not, not spaced", Op(19), "~", 0},
      {"shift, spaced", Op(20), sp + ">>" + sp, 0},
      {"bit test, spaced", Op(24), sp + "??" + sp, 0},
      {"operator past 24", Op(25), "", 0},
      {"command", Command(8), "INTEGER PART", 5},
      {"command 0", Command(0), "", 5},
      {"command without a name", Command(9), "", 5},
      {"string", StringConst("Hi there"), "\"Hi there\"", 0},
      {"string escapes", StringConst("a\tb\"c\\d\ne\rf"), "\"a\\tb\\\"c\\\\d\\ne\\rf\"", 0},
      {"control code in hex", StringConst("\x1b\x01"), "\"\\x1b\\x01\"", 0},
      {"real", RealConst(1.5), "1.5", 0},
      {"negative real", RealConst(-2), "-2", 0},
      {"long integer", LongConst(kConstLong, 31), "0x001F", 0},
      {"negative long", LongConst(kConstLong, -1), "0xFFFFFFFF", 0},
      {"date", DateConst(25, 12, 2026), "!" + DateText(25, 12, 2026, 4) + "!", 0},
      {"time", LongConst(kConstTime, 45000), "\xA0" + TimeText(45000) + "\xA0", 0},
      {"8-byte integer", Int64Const(5), "", 0},
      {"field", FieldRef(1, 1), "[Orders]Number", 1},
      {"the table itself", FieldRef(1, 0), "[Orders]", 2},
      {"field past the table", FieldRef(1, 9), "[Orders]", 2},
      {"table past the tables", FieldRef(3, 1), "", 2},
      {"subtable path", FieldRef(1, 3, {2, 1}), "[Orders]Lines'Parts'Code", 1},
      {"field of the default table", FieldRef(0, 1), "Name", 1, customers_},
      {"default path", FieldRef(0, 3, {1}), "Lines'Price", 1, orders_},
      {"table 0 without a structure", FieldRef(0, 1), "", 1},
      {"open", Mark(kTokOpenParen), "(", 0},
      {"close", Mark(kTokCloseParen), ")", 0},
      {"separator", Mark(kTokSeparator), ";", 0},
      {"assignment", Mark(kTokAssign), ":=", 0},
      {"end of line", Mark(kTokEndOfLine), "", 0},
      {"undefined kind 10", Mark(10), "", 0},
      {"process variable", Named(kTokProcessVar, "vTotal"), "vTotal", 3},
      {"method", Named(kTokMethodName, "Compute"), "Compute ", 4},
      {"by expression", Mark(kTokIndirectVar), "\xA4", 0},
      {"parameter", Param(12), "$12", 11},
      {"bare parameter", Param(0), "$0", 11},
      {"braced parameter", Param(-1), "$", 11},
      {"If", Mark(kTokIf), "If ", 6},
      {"End while", Mark(kTokEndWhile), "End while ", 6},
      {"case branch", Mark(kTokCaseBranch), ": ", 6},
      {"Until", Mark(kTokUntil), "Until ", 6},
      {"plug-in by name", Named(kTokPluginRoutine, "PR Sum"), "PR Sum ", 7},
      {"plug-in by reference", Ref(kTokPluginRoutine, 10001, 2), "PR Max ", 7},
      {"routine of another plug-in", Ref(kTokPluginRoutine, 10001, 3),
       "\xD4"
       "10001;3\xD4 ",
       7},
      {"plug-in gone", Ref(kTokPluginRoutine, 10009, 1),
       "\xD4"
       "10009;1\xD4 ",
       7},
      {"comment alone", Texted(kTokComment, "note"), "note", 9},
      {"braces", Mark(kTokOpenBrace), "{", 0},
      {"closing brace", Mark(kTokCloseBrace), "}", 0},
      {"local", Named(kTokLocalVar, "x1"), "$x1", 10},
      {"unresolved", Texted(kTokUnresolved, "no such thing"), "no such thing", 8},
      {"dereference", Mark(kTokDereference), "->", 0},
      {"character reference", Mark(kTokCharRefOpen), "\xB2", 0},
      {"character reference end", Mark(kTokCharRefClose), "\xB3", 0},
      {"interprocess", Named(kTokInterprocessVar, "Count"),
       "\xD7"
       "Count",
       12},
      {"constant by name", Named(kTokConstantName, "Is a folder"), "Is a folder ", 13},
      {"constant by reference", Ref(kTokConstantName, 14001, 1), "Is a document ", 13},
      {"constant list gone", Ref(kTokConstantName, 14002, 3), "\xD4k14002;3\xD4 ", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TokenTextSource source;
    source.defaultTable = c.defaultTable;
    // -1 is no valid style, so a kind that left *style untouched would fail the comparison below.
    SInt16 style = -1;
    EXPECT_EQ(TokenText(source, c.token, &style), c.text);
    EXPECT_EQ(style, c.style);
  }
}

// Registers names for table 1 and its field 1, then reads the same token with the option off and
// on, so only the option can explain the change from "[Orders]Number" to "[Commandes]Numero".
TEST_F(TokensToTextTest, DisplayNamesReplaceTableAndFieldNamesWhenAsked) {
  DisplayNameRegistration* r = FindOrAddDisplayNameRegistration(*orders_, 0);
  r->name = "Commandes";
  r->fieldCount = 1;
  r->fields = {FieldDisplayName{1, "Numero"}};
  TokenTextSource source;
  // A null style pointer is accepted by TokenText when the caller wants the text alone.
  EXPECT_EQ(TokenText(source, FieldRef(1, 1), nullptr), "[Orders]Number");
  source.useDisplayNames = true;
  EXPECT_EQ(TokenText(source, FieldRef(1, 1), nullptr), "[Commandes]Numero");
  // The default table's fields show by their display names either way.
  source.useDisplayNames = false;
  // With table 0 no bracketed table name is written, so the field name is all that can show the
  // registration.
  source.defaultTable = orders_;
  EXPECT_EQ(TokenText(source, FieldRef(0, 1), nullptr), "Numero");
  // Registrations outlive the source object and would rename the Orders table in later tests.
  ClearDisplayNameRegistrations();
}

// An escape is written whole or not at all. Each control code takes 4 bytes, so after the opening
// quote 62 of them reach 249 bytes; a 63rd would reach 253, past the limit of 252. The closing
// quote then makes 250, which is 2 + 62 * 4.
TEST_F(TokensToTextTest, StringConstantsStopAtTheirLimitOnACharacterBoundary) {
  struct Case {
    const char* what;
    std::string chars;
    size_t length;
  } cases[] = {
      {"80 plain characters", std::string(80, 'a'), 82},
      {"80 control codes", std::string(80, '\x01'), 2 + 62 * 4},
      {"80 quotes", std::string(80, '"'), 2 + 80 * 2},
      {"mixed", std::string(70, 'b') + std::string(10, '\x02'), 2 + 70 + 10 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Str255 text;
    ConstantToText(StringConst(c.chars), text);
    EXPECT_EQ(text[0], c.length);
    EXPECT_LE(text[0], kConstantTextLimit + 1);
    // text[0] is the length, so this reads the last character: even a shortened constant must end
    // with its delimiter, or it could not be read back.
    EXPECT_EQ(text[text[0]], '"');
  }
  // No constant text for other kinds.
  Str255 text;
  // A stale length is planted so that the check proves the call writes an empty string for a token
  // that is no constant.
  text[0] = 9;
  ConstantToText(Command(8), text);
  EXPECT_EQ(text[0], 0);
}

TEST_F(TokensToTextTest, TheSecondByteOfATwoByteCharacterIsNeverEscaped) {
  // 0x83 0x5C is one character of the double-byte script; alone, 0x5C is a
  // backslash.
  Str255 text;
  ConstantToText(StringConst("\x83\x5C\t"), text);
  EXPECT_EQ(Str(text), "\"\x83\\\\\\t\"");
  // The script stays double-byte from here to the end of the test, so the single-byte expectation
  // has to be checked first. The same three bytes then keep 0x5C as it is, while the tab after it
  // is still escaped.
  test::DoubleByteScriptScope doubleByte;
  ConstantToText(StringConst("\x83\x5C\t"), text);
  EXPECT_EQ(Str(text), "\"\x83\x5C\\t\"");
}

// Each mark's middle unit is the style plus 1: 4 for a process variable (3), 6 for a command (5),
// 1 for plain text (0) and 0x0A for a comment (9). Both comment tokens carry a mark, but only the
// first gets the two spacings and the comment sign.
TEST_F(TokensToTextTest, ALineBecomesMarkedTextWithOneCommentLead) {
  LineBuilder line;
  line.Var("a").Assign().Command(8).Open().Var("b").Close().Comment("first").Comment("second");
  // No table is needed because the line holds no field token.
  CTokens2Text converter(line.Get(), nullptr);
  EXPECT_EQ(converter.FirstKind(), kTokProcessVar);
  const std::u16string text = GetTokensText(&converter);
  const std::u16string expected =
      std::u16string(u"\x01\x04\x01") + u"a" + u"\x01\x01\x01" + u":=" + u"\x01\x06\x01" +
      u"INTEGER PART" + u"\x01\x01\x01" + u"(" + u"\x01\x04\x01" + u"b" + u"\x01\x01\x01" + u")" +
      u"\x01\x0A\x01" + u"\u00A0\u00A0`first" + u"\x01\x0A\x01" + u"second";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(converter.LastStyle(), kTokenStyleComment);
  // Converted once: asking again gives the same text.
  EXPECT_EQ(GetTokensText(&converter), expected);
  EXPECT_EQ(MacText(StripEmbeddedMarks(text)), "a:=INTEGER PART(b)\xCA\xCA`firstsecond");
}

// The converter is reused on purpose: GetTokenText must empty the text each time, or the "+" would
// follow "Number".
TEST_F(TokensToTextTest, SingleTokensReplaceTheText) {
  CTokens2Text converter(orders_);
  EXPECT_EQ(converter.GetTokenText(FieldRef(0, 1)), u"\x01\x02\x01Number");
  EXPECT_EQ(converter.GetTokenText(Op(0)), u"\x01\x01\x01+");
  // A token with no text writes no mark either.
  EXPECT_EQ(converter.GetTokenText(Mark(kTokEndOfLine)), u"");
  // A converter made without a line converts nothing.
  EXPECT_EQ(GetTokensText(&converter), u"");
}

// A mark is measured by its first unit, n + 2 units in all, and what it holds is not examined: the
// mark starting with 4 contains a 1 and another 4 that start nothing. A mark cut off by the end of
// the text is dropped with whatever is left of it.
TEST_F(TokensToTextTest, StrippingDropsEachMarkWhole) {
  struct Case {
    const char* what;
    // Literals holding a zero unit need the `s` suffix; built from a plain pointer, the string
    // would end at that zero.
    std::u16string text;
    std::u16string plain;
  } cases[] = {
      {"no unit below 5", u"abc\u00A0\x05\x06z", u"abc\u00A0\x05\x06z"},
      {"style mark", u"\x01\x03\x01x\x01\x00\x01y"s, u"xy"},
      {"mark 0 takes two units",
       u"a\x00\x07"
       "b"s,
       u"ab"},
      {"mark 4 takes six units",
       u"a\x04\x01\x02\x03\x04\x05"
       "b",
       u"ab"},
      {"cut mark at the end", u"ab\x03\x01", u"ab"},
      {"empty", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StripEmbeddedMarks(c.text), c.plain);
  }
}

TEST_F(TokensToTextTest, PascalTextsAreCutToTheirBuffer) {
  Str255 text;
  SInt16 style = -1;
  // The size counts the length byte, so 5 leaves room for 4 characters: "INTE". The style is
  // reported as for the full text.
  TokenToPString(nullptr, Command(8), text, 5, &style);
  EXPECT_EQ(Str(text), "INTE");
  EXPECT_EQ(style, kTokenStyleCommand);
  TokenToPString(orders_, FieldRef(0, 3, {2, 1}), text, 256, &style);
  EXPECT_EQ(Str(text), "Lines'Parts'Code");
  EXPECT_EQ(style, kTokenStyleField);
}

// A position belongs to the first token that ends at or after it. Position 5 lies past the end of
// "a" at 4, so it selects ":=", which ends at 6 and covers characters 1 and 2 of the text.
TEST_F(TokensToTextTest, TheLineTextLocatesTheTokenEndingAtAPosition) {
  // a:=b+1 : tokens end at 4, 6, 10, 14, 28.
  LineBuilder line;
  line.Var("a").Assign().Var("b").Op(0).Real(1);
  // This is where the last token ends: the position itself still selects the "1", one byte further
  // selects nothing.
  const SInt16 length = LineLength(line.Get());
  struct Case {
    SInt16 position;
    SInt32 start, length;
  } cases[] = {{-1, -1, -1},
               {0, 0, 1},
               {4, 0, 1},
               {5, 1, 2},
               {6, 1, 2},
               {7, 3, 1},
               {14, 4, 1},
               {SInt16(length), 5, 1},
               {SInt16(length + 1), -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Handle text = nullptr;
    // Both outputs start at 7, so a result of -1 or 0 must have been written by the call.
    SInt32 start = 7, count = 7;
    // An assertion rather than an expectation, since the lines below use the handle, and none is
    // returned on failure.
    ASSERT_EQ(CodeLineToText(nullptr, line.Get(), &text, c.position, &start, &count), noErr);
    EXPECT_EQ(test::HandleText(text), "a:=b+1");
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(count, c.length);
    DisposeHandle(text);
  }
  // An empty line gives an empty text.
  LineBuilder empty;
  Handle text = nullptr;
  SInt32 start = 0, count = 0;
  ASSERT_EQ(CodeLineToText(nullptr, empty.Get(), &text, 0, &start, &count), noErr);
  EXPECT_EQ(GetHandleSize(text), 0);
  // Even position 0 selects nothing here, because there is no token whose end could reach it.
  EXPECT_EQ(start, -1);
  DisposeHandle(text);
}

// A token owns the offsets from the sum of the lengths before it up to the next token's start. The
// command follows 6 + 2 characters and has 14, so it holds 8 to 21, and 22 is already the
// parenthesis. From 26 on, and for -1, the answer is the end of line as number 7.
TEST_F(TokensToTextTest, TheTokenAtATextOffsetCountsTheTextsBeforeIt) {
  // "vTotal:=ABSOLUTE VALUE($1)": 6 + 2 + 14 + 1 + 2 + 1 characters.
  LineBuilder line;
  line.Var("vTotal").Assign().Command(99).Open().Param(1).Close();
  struct Case {
    SInt32 offset;
    SInt16 number;
    UInt8 kind;
  } cases[] = {{0, 1, kTokProcessVar},  {5, 1, kTokProcessVar},  {6, 2, kTokAssign},
               {8, 3, kTokCommand},     {21, 3, kTokCommand},    {22, 4, kTokOpenParen},
               {24, 5, kTokParameter},  {25, 6, kTokCloseParen}, {26, 7, kTokEndOfLine},
               {500, 7, kTokEndOfLine}, {-1, 7, kTokEndOfLine}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    CodeToken token;
    EXPECT_EQ(FindTokenAtTextOffset(nullptr, line.Get(), c.offset, &token), c.number);
    EXPECT_EQ(token.bytes[0], c.kind);
  }
  // The token output is optional; the number is returned all the same.
  EXPECT_EQ(FindTokenAtTextOffset(nullptr, line.Get(), 3, nullptr), 1);
}

}  // namespace
}  // namespace language
