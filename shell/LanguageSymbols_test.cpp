/*
 * Checks the symbol table by writing small resource files, opening them and reading the texts
 * back, with full lists, missing lists, a double-byte script and a reset. Open must come before
 * ReadLanguageSymbols, which takes what the open resource files hold. The tests change shared
 * globals, and TearDown puts them back so that no test depends on the one before.
 */
#include "shell/LanguageSymbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/ProgramNames.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ResetForTests.h"

namespace shell {
namespace {

// Goes by the length byte and not by a terminator, so length 0 gives an empty string.
std::string Text(ConstStringPtr s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// STR# 104 whose item n reads "s" and n, except the items the checks name.
std::vector<std::string> SymbolItems() {
  std::vector<std::string> items;
  for (int n = 1; n <= 39; ++n) items.push_back(std::string("s").append(std::to_string(n)));
  // The index is the item number minus one: items[9] is text 10 and items[37] is text 38.
  items[0] = ";";
  items[1] = "[";
  items[2] = "]";
  items[5] = "'";
  items[9] = "long";
  items[11] = "$";
  items[31] = "unused";  // text 32 comes from STR# 404
  items[37] = "\xD4";
  items[38] = "<>";
  return items;
}

class LanguageSymbolsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The files are closed while folder_ still exists, since members are destroyed after TearDown.
    platform::CloseAllResFiles();
    shell::ResetForTests();
    framework::ResetForTests();
  }
  void Open(const std::vector<test::TestResource>& resources) {
    folder_.WriteResourceFile("app.rsrc", resources);
    ASSERT_GT(platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm), 0);
  }
  test::ScratchFolder folder_;
};

TEST_F(LanguageSymbolsTest, TextsComeFromTheirListsAndAreCutToThreeCharacters) {
  Open(
      {{'STR#', 104, test::MakeStringList(SymbolItems())},
       {'STR#', 404, test::MakeStringList({"^|", "~", ">>", "<<", "?+", "?-", "??", "->", "more"})},
       {'STR#', 106, test::MakeStringList({"a", "b", "@split"})}});
  ReadLanguageSymbols();
  // Text 32 must read "->", item 8 of list 404, and not the "unused" of list 104. Numbers 0 and 47
  // lie just outside the range 1 to 46.
  struct Case {
    SInt16 n;
    const char* text;
  } cases[] = {
      {1, ";"},    {2, "["},     {3, "]"},   {6, "'"},   {12, "$"},  {31, "s31"}, {32, "->"},
      {33, "s33"}, {38, "\xD4"}, {39, "<>"}, {40, "^|"}, {46, "??"}, {0, ""},     {47, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(LanguageSymbol(c.n)), c.text) << c.n;
  // Items longer than three characters are cut.
  EXPECT_EQ(Text(LanguageSymbol(10)), "lon");
  EXPECT_EQ(LanguageSymbols().wildcard, '@');
  EXPECT_EQ(Text(LanguageSymbols().separator), "\xCA");
  // Text 39 is the interprocess prefix from now on.
  EXPECT_EQ(Text(InterprocessNamePrefix()), "<>");
}

TEST_F(LanguageSymbolsTest, ADoubleByteScriptSeparatesWithASpace) {
  Open({{'STR#', 106, test::MakeStringList({"", "", "%"})}});
  // Has to be set before the read, which chooses the separator.
  AppGlobals().doubleByteScript = 1;
  ReadLanguageSymbols();
  EXPECT_EQ(Text(LanguageSymbols().separator), " ");
  // Differs from the default '@', so it shows that item 3 was read.
  EXPECT_EQ(LanguageSymbols().wildcard, '%');
}

TEST_F(LanguageSymbolsTest, MissingListsLeaveEmptyTextsAndTheDefaultPrefix) {
  // List 104 ends after item 2 and the other lists are absent, so texts 3, 32 and 40 stay empty,
  // and an empty text 39 leaves the prefix alone.
  Open({{'STR#', 104, test::MakeStringList({";", "["})}});
  ReadLanguageSymbols();
  EXPECT_EQ(Text(LanguageSymbol(2)), "[");
  EXPECT_EQ(Text(LanguageSymbol(3)), "");
  EXPECT_EQ(Text(LanguageSymbol(32)), "");
  EXPECT_EQ(Text(LanguageSymbol(40)), "");
  EXPECT_EQ(LanguageSymbols().wildcard, '@');
  EXPECT_EQ(Text(InterprocessNamePrefix()), "\xD7");
}

TEST_F(LanguageSymbolsTest, TheResetPutsTheInterprocessPrefixBack) {
  Open({{'STR#', 104, test::MakeStringList(SymbolItems())}});
  ReadLanguageSymbols();
  // Makes sure the prefix had changed, or the check after the reset would prove nothing.
  ASSERT_EQ(Text(InterprocessNamePrefix()), "<>");
  ResetLanguageSymbols();
  EXPECT_EQ(Text(InterprocessNamePrefix()), "\xD7");
  EXPECT_EQ(Text(LanguageSymbol(2)), "");
}

}  // namespace
}  // namespace shell
