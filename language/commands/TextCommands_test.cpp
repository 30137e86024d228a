#include "language/commands/TextCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/system/DateTimeText.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LangValue.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace language::commands {
namespace {

using language::test::MakeDate;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::TextOf;

class TextCommandsTest : public test::PackCommandFixture {
 protected:
  void TearDown() override {
    TextSettings().database.sortOrderCode = 0;
    ClearCustomSortTables();
    test::PackCommandFixture::TearDown();
  }

  // Run, in the double-byte script when doubleByte_ is set: the line is
  // tokenized in the Roman script (the pack's names are Roman) and run in
  // the double-byte one.
  SInt16 RunLine(const std::string& line) {
    if (!doubleByte_) return Run(line);
    shell::LanguageErrorCode() = 0;
    Handle code = language::test::TokenizePackLine(line, nullptr);
    language::test::DoubleByteScriptScope doubleByte;
    return RunCode(code);
  }

  // Runs `line` with t and u holding the texts, and answers r as text.
  std::string Text(const std::string& line, const std::string& t = "", const std::string& u = "") {
    Put("t", MakeText(t));
    Put("u", MakeText(u));
    Put("r", MakeLongint(0));
    EXPECT_EQ(RunLine(line), 0) << line;
    LangValue r = Get("r");
    EXPECT_EQ(r.type, kTextType) << line;
    return TextOf(r);
  }
  double Number(const std::string& line, const std::string& t = "") {
    Put("t", MakeText(t));
    Put("n", MakeLongint(0));
    EXPECT_EQ(RunLine(line), 0) << line;
    LangValue n = Get("n");
    return n.type == kLongintType ? double(n.longint) : n.real;
  }

  // The database's own sort tables (the defaults' copy), which puts the
  // case commands in their case-table mode.
  static void UseCaseTables() {
    BuildDefaultSortTables();
    SetCustomSortTables(SortOrder().defaults.map, SortOrder().defaults.weight);
  }

  bool doubleByte_ = false;
};

struct LineCase {
  std::string line;
  std::string text;
  std::string want;
};

TEST_F(TextCommandsTest, SubstringCountsFromAStartOfAtLeastOne) {
  const LineCase cases[] = {
      {"r:=SUBSTRING(t;3;3)", "abcdef", "cde"},
      {"r:=SUBSTRING(t;0;2)", "abcdef", "ab"},
      {"r:=SUBSTRING(t;-4;2)", "abcdef", "ab"},
      {"r:=SUBSTRING(t;7)", "abcdef", ""},
      {"r:=SUBSTRING(t;4)", "abcdef", "def"},
      {"r:=SUBSTRING(t;5;10)", "abcdef", "ef"},
      {"r:=SUBSTRING(t;2;-1)", "abcdef", ""},
      {"r:=SUBSTRING(t;2;0)", "abcdef", ""},
      {"r:=SUBSTRING(t;2.6;1.5)", "abcdef", "cd"},  // 16-bit positions round
      {"r:=SUBSTRING(t;1)", "", ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line + " on " + c.text);
    EXPECT_EQ(Text(c.line, c.text), c.want);
  }
}

// One table over the order of decisions: the database's sort-order code,
// its own case tables and the script choose the way.
TEST_F(TextCommandsTest, CaseFollowsTheSortOrderTheCaseTablesAndTheScript) {
  struct Case {
    const char* what;
    SInt16 sortOrder;
    bool caseTables;
    bool doubleByte;
    const char* line;
    std::string text;
    std::string want;
  } cases[] = {
      // 0x8E e acute, 0x83 E acute, 0xCC A tilde, 0xEF O circumflex, 0x8B
      // a tilde, 0x99 o circumflex, 0xCB A grave, 0x88 a grave, 0xA7 sharp s.
      {"upper strips accents", 0, false, false, "r:=UPPERCASE(t)", "ab\x8E", "ABE"},
      {"upper keeps them with the case tables", 0, true, false, "r:=UPPERCASE(t)", "ab\x8E",
       "AB\x83"},
      {"lower leaves A tilde and O circumflex", 0, false, false, "r:=LOWERCASE(t)",
       "AB\xCC\xEF\xCB\x83", "ab\xCC\xEF\x88\x8E"},
      {"lower with the case tables takes them too", 0, true, false, "r:=LOWERCASE(t)",
       "AB\xCC\xEF\xCB", "ab\x8B\x99\x88"},
      {"sharp s becomes SS", 130, false, false, "r:=UPPERCASE(t)",
       "stra\xA7"
       "e",
       "STRASSE"},
      {"sharp s with the case tables", 130, true, false, "r:=UPPERCASE(t)", "\xA7\x8E", "SS\x83"},
      {"lower keeps sharp s", 130, false, false, "r:=LOWERCASE(t)",
       "\xA7"
       "A",
       "\xA7"
       "a"},
      // Transliterated: only the ASCII characters change.
      {"an order above 127", 200, false, false, "r:=UPPERCASE(t)", "ab\x8E", "AB\x8E"},
      {"an order above 127, lower", 200, true, false, "r:=LOWERCASE(t)", "AB\x83", "ab\x83"},
      {"lower under 126", 126, false, false, "r:=LOWERCASE(t)", "AB\x83", "ab\x83"},
      {"upper under 126 is not transliterated", 126, false, false, "r:=UPPERCASE(t)", "ab\x8E",
       "ABE"},
      {"lower under 124", 124, false, false, "r:=LOWERCASE(t)", "AB\x83", "ab\x8E"},
      // Shift-JIS: the second byte of 0x81 0x61 reads as 'a' and stays.
      {"double-byte", 0, false, true, "r:=UPPERCASE(t)",
       "a\x81"
       "ab",
       "A\x81"
       "aB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextSettings().database.sortOrderCode = c.sortOrder;
    if (c.caseTables)
      UseCaseTables();
    else
      ClearCustomSortTables();
    doubleByte_ = c.doubleByte;
    EXPECT_EQ(Text(c.line, c.text), c.want);
  }
}

TEST_F(TextCommandsTest, PositionFollowsTheSortOrder) {
  const struct {
    std::string find;
    std::string text;
    SInt32 want;
  } cases[] = {
      {"B", "abc", 2},   {"e", "caf\x8E", 4},                     // accents do not count
      {"x", "abc", 0},   {"", "abc", 0},      {"abc", "ABC", 1},  // one length: equal
      {"abd", "abc", 0}, {"abcd", "abc", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.find + " in " + c.text);
    Put("u", MakeText(c.find));
    EXPECT_EQ(Number("n:=POSITION(u;t)", c.text), c.want);
  }
}

TEST_F(TextCommandsTest, InsertKeepsTheTextWhenTheLimitWouldBeReached) {
  const LineCase cases[] = {
      {"r:=INSERT TEXT(t;u;2)", "abc", "aXYbc"},
      {"r:=INSERT TEXT(t;u;0)", "abc", "XYabc"},
      {"r:=INSERT TEXT(t;u;4)", "abc", "abcXY"},
      {"r:=INSERT TEXT(t;u;100)", "abc", "abcXY"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Text(c.line, c.text, "XY"), c.want);
  }
  const std::string ten = "0123456789";
  const std::string full(31990, 'a');
  EXPECT_EQ(Text("r:=INSERT TEXT(t;u;5)", full, ten), full) << "32,000 is too many";
  const std::string fits(31989, 'a');
  EXPECT_EQ(Text("r:=INSERT TEXT(t;u;5)", fits, ten), "aaaa" + ten + fits.substr(4));
}

TEST_F(TextCommandsTest, DeleteAndChangeStayInsideTheText) {
  const LineCase cases[] = {
      {"r:=DELETE TEXT(t;2;3)", "abcdef", "aef"},
      {"r:=DELETE TEXT(t;2;-1)", "abcdef", "abcdef"},
      {"r:=DELETE TEXT(t;5;10)", "abcdef", "abcd"},
      {"r:=DELETE TEXT(t;0;2)", "abcdef", "cdef"},
      {"r:=DELETE TEXT(t;7;1)", "abcdef", "abcdef"},
      {"r:=CHANGE TEXT(t;\"XY\";2)", "abcdef", "aXYdef"},
      {"r:=CHANGE TEXT(t;\"XYZ\";5)", "abcdef", "abcdXY"},
      {"r:=CHANGE TEXT(t;\"XY\";0)", "abcdef", "abcdef"},
      {"r:=CHANGE TEXT(t;\"XY\";7)", "abcdef", "abcdef"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Text(c.line, c.text), c.want);
  }
}

TEST_F(TextCommandsTest, ReplaceByTheSortOrder) {
  const LineCase cases[] = {
      {"r:=REPLACE TEXT(t;\"a\";\"bb\";2)", "aaa", "bbbba"},
      {"r:=REPLACE TEXT(t;\"a\";\"bb\")", "aaa", "bbbbbb"},
      {"r:=REPLACE TEXT(t;\"A\";\"x\")", "banana", "bxnxnx"},
      {"r:=REPLACE TEXT(t;\"an\";\"\")", "banana", "ba"},
      {"r:=REPLACE TEXT(t;\"\";\"x\")", "abc", "abc"},
      {"r:=REPLACE TEXT(t;\"abcd\";\"x\")", "abc", "abc"},
      {"r:=REPLACE TEXT(t;\"a\";\"x\";0)", "aaa", "aaa"},
      {"r:=REPLACE TEXT(t;\"a\";\"x\";-3)", "aaa", "aaa"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line + " on " + c.text);
    EXPECT_EQ(Text(c.line, c.text), c.want);
  }
}

TEST_F(TextCommandsTest, ReplaceNeverPassesTheTextLimit) {
  // 16,000 replacements fill 32,000 characters; the rest is cut away.
  const std::string r = Text("r:=REPLACE TEXT(t;\"a\";\"bb\")", std::string(20000, 'a'));
  EXPECT_EQ(r, std::string(32000, 'b'));
  // A replacement that would pass the limit stops the replacing; the rest
  // of the text follows, cut.
  const std::string big(31990, 'x');
  EXPECT_EQ(Text("r:=REPLACE TEXT(t;\"a\";u)", "aab", big), big + "ab");
}

// Under sort order 128 the search folds case but the comparison that sizes
// the occurrence does not: the occurrence cannot be sized, and the cursor
// must still move past it (it once replaced the same place until the count
// ran out).
TEST_F(TextCommandsTest, ReplaceMovesOnPastAnOccurrenceItCannotSize) {
  TextSettings().database.sortOrderCode = 128;
  EXPECT_EQ(Text("r:=REPLACE TEXT(t;\"a\";\"b\")", "xAyA"), "xbyb");
  EXPECT_EQ(Text("r:=REPLACE TEXT(t;\"a\";\"\")", "xAy"), "xy");
}

TEST_F(TextCommandsTest, ValueAsTextByTypeAndFormat) {
  const DateRecord date{15, 3, 2022};
  auto dateText = [&](SInt16 format) {
    Str255 text;
    DateToText(date, text, format);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  };
  auto timeText = [](SInt16 format) {
    Str255 text;
    TimeToText(3725, text, format);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  };
  ASSERT_NE(dateText(0), dateText(1)) << "the fixture must tell the formats apart";
  // The format characters of 'COM#' 8 as the application ships them.
  const auto shipped = shell::AppGlobals().displayFormats;
  const char formatChars[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
  for (size_t i = 0; i < 10; ++i)
    shell::AppGlobals().displayFormats[i] = SInt16(UInt8(formatChars[i]));
  Put("d", MakeDate(15, 3, 2022));
  Put("h", MakeLongint(3725, kTimeType));
  Put("x", MakeReal(2.5));
  Put("f", MakeReal(2.6));
  const struct {
    std::string line;
    std::string want;
  } cases[] = {
      {"r:=VALUE AS TEXT(d)", dateText(1)},   {"r:=VALUE AS TEXT(d;0)", dateText(0)},
      {"r:=VALUE AS TEXT(d;f)", dateText(3)},  // a real format rounds
      {"r:=VALUE AS TEXT(h)", timeText(1)},   {"r:=VALUE AS TEXT(h;2)", timeText(2)},
      {"r:=VALUE AS TEXT(12)", "12"},         {"r:=VALUE AS TEXT(-7)", "-7"},
      {"r:=VALUE AS TEXT(x)", "2.5"},         {"r:=VALUE AS TEXT(12;\"000,000\")", "000,012"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Text(c.line), c.want);
  }
  shell::AppGlobals().displayFormats = shipped;
}

TEST_F(TextCommandsTest, LengthsAndCharacterCodes) {
  EXPECT_EQ(Number("n:=NUMBER OF CHARACTERS(t)", "abc"), 3);
  EXPECT_EQ(Number("n:=NUMBER OF CHARACTERS(t)", std::string(32000, 'a')), 32000);
  EXPECT_EQ(Number("n:=CHARACTER CODE(t)", ""), 0);
  EXPECT_EQ(Number("n:=CHARACTER CODE(t)",
                   "\x8E"
                   "a"),
            0x8E);
  EXPECT_EQ(Text("r:=CHARACTER(65)"), "A");
  EXPECT_EQ(Text("r:=CHARACTER(321)"), "A") << "the low 8 bits";

  doubleByte_ = true;
  EXPECT_EQ(Number("n:=CHARACTER CODE(t)",
                   "\x82\x60"
                   "a"),
            0x8260);
  EXPECT_EQ(Text("r:=CHARACTER(33376)"), "\x82\x60");
  EXPECT_EQ(Text("r:=CHARACTER(65)"), "A");
  EXPECT_EQ(Text("r:=CHARACTER(0)"), std::string(1, '\0'));
}

TEST_F(TextCommandsTest, TransliterateTextGivesAnEmptyTextWhenItFails) {
  EXPECT_EQ(Text("r:=TRANSLITERATE TEXT(t;32768;-1)", "ab\x8E"), "AB\x83");
  EXPECT_EQ(Text("r:=TRANSLITERATE TEXT(t;16384;1)", "AB\x83"), "ab\x83");
  EXPECT_EQ(Text("r:=TRANSLITERATE TEXT(t;2;-1)", "abc"), "");
}

}  // namespace
}  // namespace language::commands
