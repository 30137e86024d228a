/*
 * Runs the table builders on small resource files written to a scratch folder, then checks the
 * shared tables and the lookups. Open makes such a file the application's resource file, and
 * BuildLanguageTables reads from it, so it has to come first. The small helpers convert between
 * C++ strings and length-prefixed ones.
 */
#include "shell/LanguageNameIndexes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/TextSettings.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ResetForTests.h"

namespace shell {
namespace {

Handle ThemeBytes(std::vector<UInt8> bytes) {
  Handle h = nullptr;
  // PtrToHand copies the bytes into a new handle, so the vector may go away on return.
  EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  return h;
}

std::string NameOf(SInt16 n) {
  Str255 text;
  CommandNameText(n, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

SInt16 Search(const std::string& name) {
  Str255 text;
  text[0] = UInt8(name.size());
  std::memcpy(text + 1, name.data(), name.size());
  return SearchCommandNameIndex(text);
}

class LanguageNameTablesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The tables and globals are process-wide; without the resets one test's names would still be
    // there in the next.
    platform::CloseAllResFiles();
    shell::ResetForTests();
    framework::ResetForTests();
  }
  void Open(std::vector<test::TestResource> resources) {
    folder_.WriteResourceFile("app.rsrc", resources);
    const SInt16 file = platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm);
    ASSERT_GT(file, 0);
    // BuildLanguageTables switches to this file while it reads.
    AppGlobals().applicationResFile = file;
  }
  test::ScratchFolder folder_;
};

TEST_F(LanguageNameTablesTest, CommandsAreIndexedByNameAndGroupedByTheme) {
  // Items: 1 "zeta", 2 "" (no routine), 3 "@NO EFFECT 3", 4 "Alpha", 5 "mid".
  // Themes: 1 "Math", 2 "@hidden", 3 "Empty", 4 "Arrays".
  Open({{'STR#', 8, test::MakeStringList({"zeta", "", "@NO EFFECT 3", "Alpha", "mid"})},
        {'STR#', 4, test::MakeStringList({"Math", "@hidden", "Empty", "Arrays"})},
        {'FON#', 4, ThemeBytes({1, 1, 4, 4, 2, 9})}});
  BuildLanguageTables();
  const LanguageNameTables& t = LanguageNames();
  EXPECT_EQ(t.nameIndex, (std::vector<SInt16>{4, 5, 1}));
  // The bytes of 2 and 3, which name no command, are cleared; 6 names a
  // theme that does not exist and is left out.
  EXPECT_EQ(t.themeBytes, (std::vector<UInt8>{1, 0, 0, 4, 2, 9}));
  ASSERT_EQ(t.themes.size(), 4u);
  EXPECT_EQ(t.themes[0], (std::vector<SInt16>{1}));
  // A theme with a hidden name still collects its commands; it is left out of themeIndex alone.
  EXPECT_EQ(t.themes[1], (std::vector<SInt16>{5}));
  EXPECT_TRUE(t.themes[2].empty());
  EXPECT_EQ(t.themes[3], (std::vector<SInt16>{4}));
  // Themes with a visible name and a command, by name.
  EXPECT_EQ(t.themeIndex, (std::vector<SInt16>{4, 1}));

  // "Mid " shows that a trailing blank counts, and "beta" falls between two entries. The empty
  // name and the one with the at sign were never indexed.
  struct Case {
    const char* name;
    SInt16 number;
  } cases[] = {{"alpha", 4}, {"ZETA", 1},         {"mid", 5}, {"Mid ", 0},
               {"", 0},      {"@NO EFFECT 3", 0}, {"beta", 0}};
  for (const Case& c : cases) EXPECT_EQ(Search(c.name), c.number) << c.name;
  EXPECT_EQ(NameOf(3), "@NO EFFECT 3") << "printable, though never found";
  EXPECT_EQ(NameOf(6), "");
  EXPECT_TRUE(t.symbolsByText.empty()) << "single-byte script: no symbol index";
}

TEST_F(LanguageNameTablesTest, ATHemeHoldsAtMostFiftyCommands) {
  std::vector<std::string> names;
  for (int i = 1; i <= 60; ++i) names.push_back(std::string("C").append(std::to_string(i)));
  Open({{'STR#', 8, test::MakeStringList(names)},
        {'STR#', 4, test::MakeStringList({"All"})},
        {'FON#', 4, ThemeBytes(std::vector<UInt8>(60, 1))}});
  BuildLanguageTables();
  ASSERT_EQ(LanguageNames().themes.size(), 1u);
  EXPECT_EQ(LanguageNames().themes[0].size(), kThemeCommandLimit);
  // Commands are added in number order, so the limit keeps 1 to 50 and drops 51 to 60 from the
  // theme list alone.
  EXPECT_EQ(LanguageNames().themes[0].back(), 50);
  // Every name is still found.
  EXPECT_EQ(Search("C60"), 60);
}

TEST_F(LanguageNameTablesTest, MissingListsLeaveEmptyTables) {
  // A resource file without any of the lists: the builders must cope, and the search runs over an
  // empty index.
  Open({});
  BuildLanguageTables();
  EXPECT_TRUE(LanguageNames().nameIndex.empty());
  EXPECT_TRUE(LanguageNames().themes.empty());
  EXPECT_EQ(Search("anything"), 0);
}

TEST_F(LanguageNameTablesTest, ADoubleByteScriptIndexesTheSymbols) {
  Open({{'STR#', 104, test::MakeStringList({";", "[", "", "<=", "\x81\x93", "<"})}});
  // Has to be set before the build, which otherwise leaves the symbol tables empty.
  AppGlobals().doubleByteScript = 1;
  BuildLanguageTables();
  const LanguageNameTables& t = LanguageNames();
  // By byte value: ";" is 3B, "<" is 3C, "<=" is 3C 3D, "[" is 5B, and the two-byte symbol starts
  // with 81. Item 3 is empty and not indexed, yet the items after it keep their numbers.
  EXPECT_EQ(t.symbolsByText, (std::vector<SInt16>{1, 6, 4, 2, 5}));
  // Longest first; equal lengths keep item order.
  EXPECT_EQ(t.symbolsByLength, (std::vector<SInt16>{4, 5, 1, 2, 6}));
  struct Case {
    const char* text;
    // "]" (5D) would lie between "[" and the two-byte symbol, so the search narrows to nothing and
    // gives 0.
    SInt16 item;
  } cases[] = {{"<", 6}, {"<=", 4}, {"\x81\x93", 5}, {"]", 0}, {"", 0}};
  for (const Case& c : cases) {
    Str255 text;
    text[0] = UInt8(std::strlen(c.text));
    std::memcpy(text + 1, c.text, text[0]);
    EXPECT_EQ(SearchSymbolIndex(text), c.item) << c.text;
  }
}

}  // namespace
}  // namespace shell
