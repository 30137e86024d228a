// Method lines through the English pack as the build compiles it into the
// application's resource file: text read by the method tokenizer and written
// back by the tokens' texts gives the same text, and tokens written as text
// and read again give the same bytes. Every command name, typed in lower
// case, comes back as the pack spells it, in the command style.
//
// The canonical lines are written as the tokens' texts write them: a name
// followed by an argument list carries the word separator, the spaced
// operators the operator spacing 0xCA. Left out on purpose:
// - string constants holding control characters, quotes or backslashes: the
//   texts write escapes that the method tokenizer does not read (the
//   formula tokenizer round-trips them);
// - reals whose text is scientific (1e16 and up, or below 1e-15): no
//   tokenizer reads an exponent back as one token;
// - 8-byte integer constants: they have no text;
// - the bit operators ?+, ?- and ?? right after a name or a number: "?" is a
//   character of names, so they follow a closing parenthesis here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/StringLists.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/TokensToText.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/LanguageSymbols.h"
#include "tools/packgolden/PackFixtures.h"

namespace language {
namespace {

std::string RtStr(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

class PackLinesRoundTripTest : public test::ApplicationPackFixture {
 protected:
  void SetUp() override {
    ApplicationPackFixture::SetUp();
    // [Orders] (1): Number, Lines (subtable: Price); [Customers] (2): Name.
    auto lines = std::make_unique<TableStructure>();
    lines->AddField("Price", kFieldReal);
    auto orders = std::make_unique<TableStructure>();
    orders->AddField("Number", kFieldLongint);
    orders->AddField("Lines", kFieldSubtable);
    orders->SetSubtable(2, std::move(lines));
    orders_ = orders.get();
    OpenTableStructures().Append(std::move(orders), "Orders");
    auto customers = std::make_unique<TableStructure>();
    customers->AddField("Name", kFieldAlpha);
    OpenTableStructures().Append(std::move(customers), "Customers");
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    ApplicationPackFixture::TearDown();
  }

  Handle Tokenize(const std::string& text) { return test::TokenizePackLine(text, orders_); }
  // The line's text, marks and all, in the system encoding.
  std::string Marked(Handle code) {
    CTokens2Text converter(code, orders_);
    return test::SystemBytes(GetTokensText(&converter));
  }
  std::string Show(Handle code) { return test::ShownLine(code, orders_); }
  static std::string Tokens(Handle code) { return test::LineTokenBytes(code); }
  // The commands a user can type, by number.
  static std::vector<std::pair<SInt16, std::string>> CommandNames() {
    std::vector<std::pair<SInt16, std::string>> names;
    for (SInt16 n = 1; n <= 971; ++n) {
      Str255 name;
      GetIndStringText(name, kCommandNameTexts, n);
      if (name[0] > 0 && name[1] != '@') names.emplace_back(n, RtStr(name));
    }
    return names;
  }

  TableStructure* orders_ = nullptr;
};

TEST_F(PackLinesRoundTripTest, EveryCommandNameComesBackAsThePackSpellsIt) {
  const auto names = CommandNames();
  ASSERT_GT(names.size(), 700u);
  for (const auto& [number, name] : names) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(UInt8(c)));
    Handle code = Tokenize(lower);
    EXPECT_EQ(Marked(code), std::string("\x01\x06\x01", 3) + name) << number << " " << name;
    DisposeHandle(code);
  }
}

TEST_F(PackLinesRoundTripTest, CanonicalLinesComeBackAsTheyWere) {
  const std::string sp = "\xCA";
  Str255 date, time;
  DateToText(DateRecord{25, 12, 2026}, date, 4);
  TimeToText(45296, time, 1);
  std::vector<std::string> lines = {
      // Names, fields, parameters and variables.
      "vA:=vB+1",
      "$0:=$1*$12-$x1",
      "\xD7"
      "Count:=\xD7"
      "Count%3",
      "Number:=[Customers]Name",
      "[Orders]Lines'Price:=[Orders]Number/2",
      "vT:=[Orders]",
      "p:=->vA",
      "s:=\xA4(\"name\")",
      "a{3}:=b{c}",
      "c:=t\xB2"
      "1\xB3",
      "a:=[Nowhere]x",
      // Control keywords.
      "If (vA=1)",
      "Else ",
      "End if ",
      "While (vA<=10)",
      "End while ",
      "Case of ",
      ": (vA#vB)",
      "End case ",
      "For (i;1;10)",
      "End for ",
      "Repeat ",
      "Until (vA>=vB)",
      // Every operator.
      "a:=b+c-d*e/f^g<h>i=j#k\xB1l*+m*/n\\o%p<=q>=r",
      "a:=b" + sp + "&" + sp + "c" + sp + "|" + sp + "d",
      "a:=b" + sp + ">>" + sp + "2" + sp + "<<" + sp + "1",
      "a:=(b)" + sp + "?+" + sp + "(1)" + sp + "?-" + sp + "(2)" + sp + "??" + sp + "(3)",
      "a:=b" + sp + "^|" + sp + "c",
      "a:=~b",
      // Constants.
      "a:=\"a text\"",
      "a:=0x001F+0xFFFFFFFF",
      "a:=1.5+0.125+123456789012345",
      "d:=!" + RtStr(date) + "!",
      "t:=\xA0" + RtStr(time) + "\xA0",
      "a:=Is real +Is text ",
      "a:=\xD4k14999;3\xD4 ",
      "\xD4"
      "10009;1\xD4 (1)",
      "vA:=1" + sp + sp + "`a comment",
  };
  // About eighty commands from all over the list, with arguments.
  const auto names = CommandNames();
  for (size_t i = 0; i < names.size(); i += names.size() / 80)
    lines.push_back("vR:=" + names[i].second + "(vA;\"b\";1)");
  for (const std::string& text : lines) {
    SCOPED_TRACE(text);
    Handle code = Tokenize(text);
    EXPECT_EQ(Show(code), text);
    Handle again = Tokenize(Show(code));
    EXPECT_EQ(Tokens(again), Tokens(code));
    DisposeHandle(again);
    DisposeHandle(code);
  }
}

}  // namespace
}  // namespace language
