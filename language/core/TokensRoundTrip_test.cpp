// Lines shown as text and tokenized again: the method tokenizer reads back
// what the tokens' texts write, so a line survives being shown, edited and
// stored. Each canonical line below is written as TokenToText writes it
// (names followed by an argument list carry the word separator, spaced
// operators the operator spacing 0xCA).
//
// The formula tokenizer reads the same texts, marks and all, back to the same
// tokens, and string constants holding tabs, line feeds, returns, quotes and
// backslashes besides: it reads their escapes.
//
// Left out on purpose: string constants holding control characters, quotes
// or backslashes for the method tokenizer (it reads no escapes), other
// control characters for both (they are written as \xNN, which the formula
// tokenizer reads as a backslash and an x),
// reals whose text is scientific (no tokenizer reads an exponent back as
// one token) and 8-byte integer constants (they have no text).
#include <cstring>
#include <string>
#include <vector>

#include "framework/system/DateTimeText.h"
#include "language/core/FormulaTokenizer.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/PluginRoutines.h"
#include "language/core/TokenTextTestSupport.h"
#include "language/core/TokensToText.h"
#include "platform/Endian.h"
#include "platform/TextEncoding.h"
#include "shell/ApplicationConstants.h"
#include "shell/LanguageNameIndexes.h"

namespace language {
namespace {

class TokensRoundTripTest : public test::MethodTextFixture {
 protected:
  Handle Tokenize(const std::string& text) { return test::TokenizePackLine(text, orders_); }
  std::string Show(Handle code) { return test::ShownLine(code, orders_); }
  static std::string Tokens(Handle code) { return test::LineTokenBytes(code); }
};

std::vector<std::string> RoundTripCanonicalLines() {
  const std::string sp = "\xCA";
  const std::string lines[] = {
      "a:=b+1",
      "vTotal:=INTEGER PART($1)-ABSOLUTE VALUE(3.25)/2",
      "$0:=TEXT TO NUMBER(\"12\")*$12",
      "$x1:=\xD7"
      "Count%3",
      "Number:=[Customers]Name",
      "[Orders]Lines'Parts'Code:=\"ab\"",
      "vT:=[Orders]",
      "If (a=1)",
      "Else ",
      "End if ",
      "While (a<=10)",
      "End while ",
      "Case of ",
      ": (a#b)",
      "End case ",
      "For (i;1;10)",
      "End for ",
      "Repeat ",
      "Until (a>=b)",
      "a:=b" + sp + "&" + sp + "c" + sp + "|" + sp + "d",
      "a:=b" + sp + ">>" + sp + "2" + sp + "<<" + sp + "1",
      // "?" is part of a name: the bit operators follow a closing parenthesis.
      "a:=(b)" + sp + "?+" + sp + "(1)" + sp + "?-" + sp + "(2)" + sp + "??" + sp + "(3)",
      "a:=b" + sp + "^|" + sp + "c",
      "a:=~b",
      "a:=b*+c*/d\\e^f\xB1g",
      "a:=b<c>d=e",
      "a:=0x001F+0xFFFFFFFF",
      "a:=1.5+0.125",
      "p:=->vT",
      "s:=\xA4(\"name\")",
      "a{3}:=b{c}",
      "c:=t\xB2"
      "1\xB3",
      "Compute (1;2)",
      "PR Sum (1)",
      "a:=Is a document +Is a folder ",
      "a:=\xD4k14002;3\xD4 ",
      "\xD4"
      "10009;1\xD4 (1)",
      "a:=[Nowhere]x",
      "a:=1" + sp + sp + "`a comment",
  };
  // Dates and times in the formats the tokens are shown with.
  Str255 date, time;
  DateToText(DateRecord{25, 12, 2026}, date, 4);
  TimeToText(45296, time, 1);
  std::vector<std::string> all(std::begin(lines), std::end(lines));
  all.push_back("d:=!" + test::Str(date) + "!");
  all.push_back("t:=\xA0" + test::Str(time) + "\xA0");
  return all;
}

TEST_F(TokensRoundTripTest, CanonicalLinesComeBackAsTheyWere) {
  for (const std::string& text : RoundTripCanonicalLines()) {
    SCOPED_TRACE(text);
    Handle code = Tokenize(text);
    EXPECT_EQ(Show(code), text);
    // And the tokens come back byte for byte from their own text.
    Handle again = Tokenize(Show(code));
    EXPECT_EQ(Tokens(again), Tokens(code));
    DisposeHandle(again);
    DisposeHandle(code);
  }
}

TEST_F(TokensRoundTripTest, PlaceholdersBringTheSameReferencesBack) {
  struct Case {
    const char* what;
    UInt8 kind;
    ReferenceName ref;
  } cases[] = {
      {"constant whose list is gone", kTokConstantName, {14002, 3}},
      {"constant still there", kTokConstantName, {14001, 2}},
      {"plug-in gone", kTokPluginRoutine, {10009, 1}},
      {"plug-in routine still there", kTokPluginRoutine, {10001, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::LineBuilder line;
    if (c.kind == kTokConstantName)
      line.ConstantRef(c.ref.resourceId, c.ref.index);
    else
      line.PluginRef(c.ref.resourceId, c.ref.index);
    Handle code = Tokenize(Show(line.Get()));
    CodeToken token;
    SInt16 pos = 0;
    NextToken(code, &token, &pos);
    EXPECT_EQ(token.bytes[0], c.kind);
    ReferenceName ref;
    ASSERT_TRUE(TokenReferenceName(token.bytes, &ref));
    EXPECT_EQ(ref.resourceId, c.ref.resourceId);
    EXPECT_EQ(ref.index, c.ref.index);
    DisposeHandle(code);
  }
}

TEST_F(TokensRoundTripTest, TheFormulaTokenizerReadsShownLinesBackToTheSameTokens) {
  for (const std::string& text : RoundTripCanonicalLines()) {
    SCOPED_TRACE(text);
    Handle code = Tokenize(text);
    CTokens2Text converter(code, orders_);
    const std::u16string shown = GetTokensText(&converter);
    CParser parser;
    EXPECT_EQ(parser.Parse(orders_, test::UniText(shown), 0, nullptr), 0);
    EXPECT_EQ(Tokens(parser.Code()), Tokens(code));
    // Nothing of the shown text is lost from the marked text.
    EXPECT_EQ(StripEmbeddedMarks(test::UniUnits(parser.MarkedText())), StripEmbeddedMarks(shown));
    DisposeHandle(code);
  }
}

TEST_F(TokensRoundTripTest, StringEscapesComeBackThroughTheFormulaTokenizer) {
  const std::string strings[] = {
      "a\tb",       "line\nfeed",         "carriage\rreturn",
      "say \"hi\"", "back\\slash",        "\\n is no line feed",
      "\t\n\r\"\\", std::string(80, '"'), std::string(80, '\\'),
  };
  for (const std::string& value : strings) {
    SCOPED_TRACE(value);
    test::LineBuilder line;
    line.Var("s").Assign().Text(value);
    CTokens2Text converter(line.Get(), orders_);
    CParser parser;
    EXPECT_EQ(parser.Parse(orders_, test::UniText(GetTokensText(&converter)), 0, nullptr), 0);
    EXPECT_EQ(Tokens(parser.Code()), Tokens(line.Get()));
  }
}

}  // namespace
}  // namespace language
