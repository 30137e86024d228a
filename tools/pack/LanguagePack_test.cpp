#include "tools/pack/LanguagePack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "language/core/SafeTipCommands.h"

namespace pack {
namespace {

using E = SyntaxEntry;

std::string Describe(const std::vector<SyntaxEntry>& entries) {
  std::string out;
  for (const SyntaxEntry& e : entries)
    out += "(" + std::to_string(e.kind) + "," + std::to_string(e.mismatch) + "," +
           std::to_string(e.alternative) + "," + std::to_string(e.mode) + "," +
           std::to_string(e.separator) + "," + std::to_string(e.nextA) + "," +
           std::to_string(e.nextB) + ")";
  return out;
}

TEST(LanguagePackSignatures, ExpandIntoTheEntriesOfEachPattern) {
  const E head{0, 2, 0, 0, 0, -1, -1};
  struct Case {
    const char* signature;
    std::vector<SyntaxEntry> entries;
  } cases[] = {
      {"-", {}},
      {"(num value)", {{1, -1, 0, 0, 1, -1, -1}}},
      // Optional items skip by kind; the last one ends the walk.
      {"(str text; num start [; num count])",
       {{3, -1, 0, 0, 1, 2, -1}, {1, -1, 0, 0, 1, 3, -1}, {1, -1, 1, 2, 1, -1, -1}}},
      {"(str message [; str accept [; str cancel]])",
       {{3, -1, 0, 0, 1, 2, -1}, {3, -1, 1, 2, 1, -1, 3}, {3, -1, 1, 2, 1, -1, -1}}},
      // A list of optional items only can be called without parentheses.
      {"([num])", {head, {1, -1, 1, 2, 1, -1, -1}}},
      {"([table] [; code formula])", {head, {15, -1, 1, 2, 1, -1, 3}, {31, -1, 1, 2, 0, -1, -1}}},
      {"(num length; var array; num size [; num rows])",
       {{1, -1, 0, 0, 1, 2, -1},
        {11, -1, 0, 0, 1, 3, -1},
        {1, -1, 0, 0, 1, 4, -1},
        {1, -1, 1, 2, 1, -1, -1}}},
      // Alternatives: all but the last go on to the next kind.
      {"(num a | str b; num c)",
       {{1, -1, 1, 3, 1, -1, 3}, {3, -1, 0, 0, 1, 3, -1}, {1, -1, 0, 0, 1, -1, -1}}},
      {"(num x...)", {{1, -1, 1, 1, 1, -1, -1}}},
      {"(var key [; {var array | dir}...])",
       {{11, -1, 0, 0, 1, 2, -1},
        {11, -1, 1, 3, 1, -1, 2},
        {30, -1, 1, 3, 1, -1, 2},
        {30, -1, 1, 2, 1, -1, -1}}},
      {"({field; var}+)",
       {{12, -1, 1, 3, 1, -1, 3}, {12, -1, 1, 2, 1, -1, -1}, {11, -1, 0, 0, 1, 1, -1}}},
      {"(table t; {field; var; num}+)",
       {{15, -1, 0, 0, 1, 2, -1},
        {12, -1, 1, 3, 1, -1, 4},
        {12, -1, 1, 2, 1, -1, -1},
        {11, -1, 0, 0, 1, 5, -1},
        {1, -1, 0, 0, 1, 2, -1}}},
      {"(obj; str text)",
       {{20, -1, 1, 3, 1, -1, 3},
        {13, -1, 0, 0, 1, 4, -1},
        {10, -1, 0, 0, 1, 4, -1},
        {3, -1, 0, 0, 1, -1, -1}}},
      {"(varfield$ v; var$ w; star; pm; code)",
       {{18, -1, 0, 0, 1, 2, -1},
        {19, -1, 0, 0, 1, 3, -1},
        {20, -1, 0, 0, 1, 4, -1},
        {29, -1, 0, 0, 1, 5, -1},
        {31, -1, 0, 0, 0, -1, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    std::vector<SyntaxEntry> entries;
    std::string error;
    size_t offset = 99;
    ASSERT_TRUE(ExpandSignature(c.signature, &entries, &error, &offset)) << error;
    EXPECT_EQ(Describe(entries), Describe(c.entries));
  }
}

TEST(LanguagePackSignatures, FaultsAreReportedAtTheirOffset) {
  struct Case {
    const char* signature;
    size_t offset;
    const char* message;
  } cases[] = {
      {"(num", 4, "signature not closed"},
      {"(nom x)", 1, "unknown kind word 'nom'"},
      {"()", 1, "an empty list is written -"},
      {"(num a;)", 7, "expected an argument after ';'"},
      {"(num a num b)", 7, "expected ';' between arguments"},
      {"(num x...; num y)", 11, "a repeated argument or loop must come last"},
      {"(num [; str)", 11, "'[' not closed"},
      {"(num ])", 5, "']' without '['"},
      {"({num; str}...)", 11, "a group of several arguments loops with '+'"},
      {"({num | str}+)", 12, "a group taken with '+' needs two arguments or more"},
      {"([{num; str}+])", 2, "a group taken one or more times cannot be optional"},
      {"(code | num)", 6, "code must be the last alternative"},
      {"(num a) x", 8, "text after the closing ')'"},
      {"(num = 1)", 5, "unexpected character '='"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    std::vector<SyntaxEntry> entries;
    std::string error;
    size_t offset = 99;
    EXPECT_FALSE(ExpandSignature(c.signature, &entries, &error, &offset));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(offset, c.offset);
  }
}

TEST(LanguagePackSignatures, ChecksRefuseEntriesThatCouldLoopOrLeadNowhere) {
  struct Case {
    std::vector<SyntaxEntry> entries;
    const char* fault;  // null: passes
  } cases[] = {
      {{{1, -1, 1, 1, 1, -1, -1}}, nullptr},  // a repeat returns to itself after a match
      {{{1, -1, 0, 0, 1, 2, -1}, {3, 1, 0, 0, 1, -1, -1}},
       "entry 2: a mismatch goes back to entry 1"},
      {{{1, -1, 1, 2, 1, -1, 1}}, "entry 1: a mismatch goes back to entry 1"},
      {{{1, -1, 0, 1, 1, -1, 1}}, "entry 1: a mismatch goes back to entry 1"},
      {{{32, -1, 0, 0, 1, -1, -1}}, "entry 1: kind 32 is not 0 to 31"},
      {{{1, -1, 0, 4, 1, -1, -1}}, "entry 1: mode 4 is not 0 to 3"},
      {{{1, -1, 0, 0, 1, 3, -1}}, "entry 1: an entry it goes to is outside -1 and 1 to N + 1"},
      {{{1, -1, 0, 0, 1, 2, -1}}, nullptr},  // N + 1 ends the walk
      {{{0, 3, 0, 0, 0, -1, -1}, {1, -1, 0, 0, 1, -1, -1}, {1, -1, 0, 0, 1, -1, -1}},
       "entry 1: a first entry of kind 0 must go to entry 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.entries));
    std::string error;
    EXPECT_EQ(CheckSyntaxEntries(c.entries, &error), c.fault == nullptr);
    if (c.fault) {
      EXPECT_EQ(error, c.fault);
    }
  }
}

TEST(LanguagePackSignatures, DescriptionsAreStoredBigEndian) {
  const std::string bytes =
      EncodeSyntaxDescription({{0, 2, 0, 0, 0, -1, -1}, {1, -1, 1, 2, 1, -1, 300}});
  const std::string expected(
      "\x00\x02\x00\x00"
      "\x00\x00\x00\x02\x00\x00\x00\x00\xFF\xFF\xFF\xFF"
      "\x01\x00\xFF\xFF\x01\x02\x01\x00\xFF\xFF\x01\x2C",
      28);
  EXPECT_EQ(bytes, expected);
}

// A commands file every check passes: no names but those the checks ask
// for, the tip flags of the safe list.
std::string MinimalCommands(int skip = -1) {
  const int atNamed[] = {211, 311, 318, 495, 648, 649, 656, 696, 714, 782, 805, 806, 871, 908};
  std::string out = "# no. name signature result theme flags\n";
  for (int n = 0; n <= kLastCommand; ++n) {
    if (n == skip) continue;
    std::string name = "-";
    if (std::find(std::begin(atNamed), std::end(atNamed), n) != std::end(atNamed))
      name = "\"@NO EFFECT " + std::to_string(n) + "\"";
    if ((n >= 218 && n <= 224) || n == 279 || n == 280)
      name = "\"KIND" + std::string(1, char('A' + n % 26)) + " ARRAY\"";
    out += std::to_string(n) + " " + name + " - - -";
    if (name == "-") out += " none";
    if (language::IsSafeTipCommand(SInt16(n))) out += " tip";
    out += "\n";
  }
  return out;
}

// Replaces the line of command n.
std::string WithLine(std::string text, int n, const std::string& line) {
  const std::string key = "\n" + std::to_string(n) + " ";
  size_t at = text.find(key);
  size_t end = text.find('\n', at + 1);
  return text.replace(at + 1, end - at - 1, line);
}

std::vector<std::string> CompileFaults(const std::string& commands,
                                       const std::string& themes = "1 \"Arrays\"\n") {
  PackFiles files{{"commands.txt", commands}, {"themes.txt", themes}};
  std::vector<Resource> resources;
  std::vector<Diagnostic> diagnostics;
  CompilePack(files, &resources, &diagnostics);
  std::vector<std::string> out;
  for (const Diagnostic& d : diagnostics) out.push_back(FormatDiagnostic(d));
  return out;
}

TEST(LanguagePackCommands, MinimalFilePasses) {
  EXPECT_EQ(CompileFaults(MinimalCommands()), std::vector<std::string>{});
}

TEST(LanguagePackCommands, EachFaultNamesItsLineAndColumn) {
  // Line k + 2 of the file holds command k (a comment line comes first).
  struct Case {
    int number;
    const char* line;
    const char* fault;
  } cases[] = {
      {8, "8 \"INTEGER PART\" (num value) nom 1 tip",
       "commands.txt:10:30: unknown result word 'nom'"},
      {8, "8 \"INTEGER PART\" (num value num) num 1 tip",
       "commands.txt:10:29: expected ';' between arguments"},
      {8, "8 \"INTEGER PART\" (num value num 1 tip",
       "commands.txt:10:18: signature not closed on its line"},
      {8, "8 \"INTEGER\\q\" - num 1 tip", "commands.txt:10:11: unknown escape \\q"},
      {8, "8 \"INTEGER PART - num 1 tip", "commands.txt:10:3: quoted text not closed on its line"},
      {8, "8 \"INTEGER PART\" - num 1 tip shiny", "commands.txt:10:30: unknown flag 'shiny'"},
      {8, "8 \"INTEGER PART\" - num 1",
       "commands.txt:10:25: command 8: a command a tip may evaluate has the flag tip"},
      {8, "8 \"INTEGER-PART\" - num 1 tip",
       "commands.txt:10:3: command 8: '-' cannot be part of a name"},
      {8, "8 \"INTEGER  PART\" - num 1 tip",
       "commands.txt:10:3: command 8: a name takes single spaces"},
      {8, "8 \"2 PART\" - num 1 tip",
       "commands.txt:10:3: command 8: a name cannot begin with a digit"},
      {8, "8 \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF\" - num 1 tip",
       "commands.txt:10:3: command 8: a name has at most 31 characters"},
      {8, "8 \"OK\" - num 1 tip",
       "commands.txt:10:3: command 8: the name is a keyword, constant or system variable"},
      {8, "8 \"@TOOL\" - num 1 tip",
       "commands.txt:10:3: command 8: only commands without effect are named \"@...\""},
      {211, "211 - - - - none",
       "commands.txt:213:5: command 211: a command without effect is named \"@...\""},
      {9, "9 \"X\" - - 2 tip", "commands.txt:11: command 9: theme 2 is not in the themes file"},
      {9, "9 - - - 1 none tip",
       "commands.txt:11: command 9: a command without a name or named \"@...\" is in no theme"},
      {9, "9 \"X\" - - - none tip",
       "commands.txt:11:3: command 9: a command without routine (none) has no name"},
      {1, "1 - - - -", "commands.txt:3:3: command 1: a command without a name has the flag none"},
      {1, "1 - (num x) - - none",
       "commands.txt:3:5: command 1: a command without a routine has the signature -"},
      {218, "218 - - - - none",
       "commands.txt:220:5: command 218 is named as its array type (\"... ARRAY\")"},
      {222, "222 \"KINDM ARRAY\" - - -",
       "commands.txt:224:5: command 222: the name is command 220's already"},
      {1, "1 \"kindm array\" - - -",
       "commands.txt:222:5: command 220: the name is command 1's already"},
      {5, "5 - - - - none\n5 - - - - none",
       "commands.txt:8:1: command 5 is given again (first on line 7)"},
      {5, "972 - - - - none", "commands.txt:7:1: number out of range (0 to 971)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> faults =
        CompileFaults(WithLine(MinimalCommands(), c.number, c.line));
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0], c.fault);
  }
}

TEST(LanguagePackCommands, EveryNumberNeedsItsLine) {
  EXPECT_EQ(CompileFaults(MinimalCommands(17)),
            std::vector<std::string>{"commands.txt: no line for command 17"});
}

TEST(LanguagePackCommands, ThemesHoldFiftyCommandsAtMost) {
  std::string commands = MinimalCommands();
  for (int n = 1; n <= 51; ++n) {
    if (language::IsSafeTipCommand(SInt16(n))) continue;
    commands =
        WithLine(commands, n, std::to_string(n) + " \"NAME " + std::to_string(n) + "\" - - 1");
  }
  // 51 minus the safe ones below 52 stays under the limit; add more.
  int placed = 0;
  for (int n = 1; n <= 51; ++n) placed += !language::IsSafeTipCommand(SInt16(n));
  for (int n = 52; placed <= 50; ++n) {
    if (language::IsSafeTipCommand(SInt16(n))) continue;
    commands =
        WithLine(commands, n, std::to_string(n) + " \"NAME " + std::to_string(n) + "\" - - 1");
    ++placed;
  }
  const std::vector<std::string> faults = CompileFaults(commands);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("theme 1 has more than 50 commands"), std::string::npos) << faults[0];
}

TEST(LanguagePackCommands, ThemeFileFaults) {
  struct Case {
    const char* themes;
    const char* fault;
  } cases[] = {
      {"2 \"Arrays\"\n", "themes.txt:1:1: expected theme 1"},
      {"1 Arrays\n", "themes.txt:1:3: expected a quoted text"},
      {"1 \"Arrays\" x\n", "themes.txt:1:12: text after the theme name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.themes);
    const std::vector<std::string> faults = CompileFaults(MinimalCommands(), c.themes);
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0], c.fault);
  }
}

}  // namespace
}  // namespace pack
