/*
 * Tests the pack compiler in three steps of growing scope: single signatures, the commands and
 * themes files, then whole packs. The signature tests expand text into entries and print it back
 * without touching a pack. The command tests start from a generated commands file that passes,
 * swap one line for a faulty one and compare the first fault with its exact place. The pack tests
 * do the same with a small fixture of several files, and also check the stored bytes and the way
 * from source to resources and back. Because the fault tests build on a passing base, a new
 * compiler rule has to be met in the generated commands first.
 */
#include "tools/pack/LanguagePack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "language/core/SafeTipCommands.h"

namespace pack {
namespace {

using E = SyntaxEntry;

// Writes the seven fields in the order of the initialisers, so {1, -1, 0, 0, 1, -1, -1} becomes
// "(1,-1,0,0,1,-1,-1)". Comparing these texts instead of the vectors makes a failed test show both
// lists readably.
std::string Describe(const std::vector<SyntaxEntry>& entries) {
  std::string out;
  for (const SyntaxEntry& e : entries)
    out += std::string("(").append(std::to_string(e.kind)) + "," + std::to_string(e.mismatch) +
           "," + std::to_string(e.alternative) + "," + std::to_string(e.mode) + "," +
           std::to_string(e.separator) + "," + std::to_string(e.nextA) + "," +
           std::to_string(e.nextB) + ")";
  return out;
}

// Entries are numbered from 1, and the last two fields are links to entry numbers, with -1 for the
// end. In "({field; var}+)" the field stands twice: entry 1 links to the var in entry 3, which
// links back to 1, while entry 2 is the field that ends the list. In "(obj; str text)" the one
// word obj gives three entries: kind 20 links to kind 10 in entry 3, kind 13 in entry 2 stands
// alone, and entries 2 and 3 both lead to the str in entry 4.
TEST(LanguagePackSignatures, ExpandIntoTheEntriesOfEachPattern) {
  // The head has kind 0 and takes no argument itself; its mismatch field leads to entry 2, the
  // first real item. It shifts the numbers of the items after it by one, so in "([table] [; code
  // formula])" the table is entry 2 and links to the code in entry 3.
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
    // A separator of 0 in the expected lists belongs to the head and to code; the other kinds here
    // have 1.
    EXPECT_EQ(Describe(entries), Describe(c.entries));
    // The decompiler finds the pattern again (labels are not kept).
    std::string back;
    // The way back is judged by entries, not by text, because different signatures can share one
    // expansion: nested optional items, for example, come back as separate brackets. What must
    // hold is that the printed text expands into the same entries.
    ASSERT_TRUE(SignatureOfEntries(entries, &back));
    std::vector<SyntaxEntry> again;
    ASSERT_TRUE(ExpandSignature(back, &again, &error, &offset)) << back << ": " << error;
    EXPECT_EQ(Describe(again), Describe(entries)) << back;
  }
}

// A bracket around a loop is dropped after a required argument, as in "(var key [; {var array |
// dir}...])", because the entries are the same without it. In "([{var array | dir}...])" nothing
// is required, so the bracket stays: it stands for the head entry that lets the command be called
// without parentheses.
TEST(LanguagePackSignatures, CanonicalTextDropsLabelsAndBracketsEachOptionalItem) {
  struct Case {
    // Holds a signature to expand, not entries; the canonical text is printed from what it expands
    // into.
    const char* entries;
    const char* canonical;
  } cases[] = {
      {"(str message [; str accept [; str cancel]])", "(str [; str] [; str])"},
      {"([table] [; code formula])", "([table] [; code])"},
      {"(var key [; {var array | dir}...])", "(var; {var | dir}...)"},
      {"([{var array | dir}...])", "([{var | dir}...])"},
      {"([num] [; str...])", "([num] [; str...])"},
      {"({field; var}+)", "({field; var}+)"},
      {"(obj o; num a | str b; num x...)", "(obj; num | str; num...)"},
      {"(star | varfield; val v)", "(star | varfield; val)"},
      {"([obj])", "([obj])"},
  };
  for (const Case& c : cases) {
    std::vector<SyntaxEntry> entries;
    std::string error, back;
    size_t offset = 0;
    ASSERT_TRUE(ExpandSignature(c.entries, &entries, &error, &offset)) << error;
    ASSERT_TRUE(SignatureOfEntries(entries, &back)) << c.entries;
    EXPECT_EQ(back, c.canonical);
  }
  // Entries that follow no pattern have no signature.
  std::string back;
  // The first list is a plain argument whose link leads back to itself, the second an alternative
  // (mode 3) with no entry after it to be the other choice. Both must be refused rather than
  // printed as the nearest pattern.
  EXPECT_FALSE(SignatureOfEntries({{1, -1, 0, 0, 1, 1, -1}}, &back));
  EXPECT_FALSE(SignatureOfEntries({{1, -1, 1, 3, 1, -1, 2}}, &back));
}

// Offsets count from 0 at the opening parenthesis. In "(num a num b)" the second num begins at 7,
// where a ';' was due. An unclosed list is reported at the end of the text, so "(num" gives 4, and
// an unclosed '[' at the character that should have been ']', so "(num [; str)" gives 11.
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
    // No case expects 99, so an offset the expansion leaves unset shows up as a failure.
    size_t offset = 99;
    EXPECT_FALSE(ExpandSignature(c.signature, &entries, &error, &offset));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(offset, c.offset);
  }
}

// The edges are judged by mode. The third and fourth cases put 1 in the last link with modes 2 and
// 1, and both are refused as a mismatch going back, although the mismatch field itself is -1. With
// one entry, N + 1 is 2: a link to 2 passes and a link to 3 does not.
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
    // The null fault doubles as the expected result, so a case cannot ask for a pass and a message
    // at once.
    EXPECT_EQ(CheckSyntaxEntries(c.entries, &error), c.fault == nullptr);
    if (c.fault) {
      EXPECT_EQ(error, c.fault);
    }
  }
}

// The link 300 is chosen because it needs two bytes: it is stored as 01 2C, where a swapped order
// would give 2C 01. -1 is stored as FF FF.
TEST(LanguagePackSignatures, DescriptionsAreStoredBigEndian) {
  const std::string bytes =
      EncodeSyntaxDescription({{0, 2, 0, 0, 0, -1, -1}, {1, -1, 1, 2, 1, -1, 300}});
  // The length is given because the text begins with a zero byte; without it the string would end
  // there and be empty. It is 4 bytes of header plus two entries of 12, thus 28.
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
  // These commands must have a name that begins with "@". The number is added to each name because
  // two commands may not share one.
  const int atNamed[] = {211, 311, 318, 495, 648, 649, 656, 696, 714, 805, 806, 871, 908};
  std::string out = "# no. name signature result theme flags\n";
  for (int n = 0; n <= kLastCommand; ++n) {
    // Leaving a line out gives the file with a missing number that one test needs; the default of
    // -1 matches no command.
    if (n == skip) continue;
    std::string name = "-";
    if (std::find(std::begin(atNamed), std::end(atNamed), n) != std::end(atNamed))
      name = "\"@NO EFFECT " + std::to_string(n) + "\"";
    const char* arrays[] = {"STRING",  "REAL", "INTEGER", "LONGINT", "TEXT",
                            "BOOLEAN", "DATE", "PICTURE", "POINTER"};
    // The array names are prescribed by number in two runs: 218 to 224 take the first seven words,
    // 279 and 280 the last two. So 220 is "INTEGER ARRAY" and 280, at index 8, is "POINTER ARRAY".
    if (n >= 218 && n <= 224) name = "\"" + std::string(arrays[n - 218]) + " ARRAY\"";
    if (n == 279 || n == 280) name = "\"" + std::string(arrays[n - 279 + 7]) + " ARRAY\"";
    out += std::to_string(n) + " " + name + " - - -";
    // A command without a name needs the flag none, and one with a name may not have it, so the
    // flag follows from the name chosen above.
    if (name == "-") out += " none";
    // The flag comes from the language's own list, so the file keeps passing when that list
    // changes. It is independent of the name: command 404 gets "none tip".
    if (language::IsSafeTipCommand(SInt16(n))) out += " tip";
    out += "\n";
  }
  return out;
}

// Replaces the line of command n.
std::string WithLine(std::string text, int n, const std::string& line) {
  // The newline before and the space after the number keep 8 from matching 18 or 80. The comment
  // line at the top of the file gives command 0 a newline before it as well. The command must have
  // a line in the text.
  const std::string key = "\n" + std::to_string(n) + " ";
  size_t at = text.find(key);
  size_t end = text.find('\n', at + 1);
  // The newlines on both sides stay, so other commands keep their line numbers unless the new text
  // has a newline of its own, as the case that gives command 5 twice does.
  return text.replace(at + 1, end - at - 1, line);
}

// Gives the faults in the order they were found, which the tests rely on when they compare the
// first. The return value of the compilation is left aside, since an empty list already means
// success. With the default themes only theme 1 exists.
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

// The base of the fault tests below: if this one fails, their first fault may come from the
// generated file and not from the changed line.
TEST(LanguagePackCommands, MinimalFilePasses) {
  EXPECT_EQ(CompileFaults(MinimalCommands()), std::vector<std::string>{});
}

// Faults inside a signature are moved to the column in the file: in "8 "INTEGER PART" (num value
// num)" the signature begins at column 18 and the second num at offset 11, which gives column 29.
// A fault without a column names the line only, as for an unknown theme.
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
       "commands.txt:220:5: command 218 is named \"STRING ARRAY\", its array type"},
      {222, "222 \"INTEGER ARRAY\" - - -",
       "commands.txt:224:5: command 222: the name is command 220's already"},
      {219, "219 \"FLOAT ARRAY\" - - -",
       "commands.txt:221:5: command 219 is named \"REAL ARRAY\", its array type"},
      {1, "1 \"integer array\" - - -",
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
    // Only the first fault is compared, since one bad line can break more than one rule: writing
    // 972 over the line of command 5 also leaves 5 without a line.
    EXPECT_EQ(faults[0], c.fault);
  }
}

TEST(LanguagePackCommands, EveryNumberNeedsItsLine) {
  // The whole list is compared, so the missing number may cause no second fault. There is no line
  // to point at, so the message names the file alone.
  EXPECT_EQ(CompileFaults(MinimalCommands(17)),
            std::vector<std::string>{"commands.txt: no line for command 17"});
}

TEST(LanguagePackCommands, ThemesHoldFiftyCommandsAtMost) {
  std::string commands = MinimalCommands();
  for (int n = 1; n <= 51; ++n) {
    // The new line has no flag tip, which would be a fault of its own for a command on the safe
    // list.
    if (language::IsSafeTipCommand(SInt16(n))) continue;
    commands =
        WithLine(commands, n, std::to_string(n) + " \"NAME " + std::to_string(n) + "\" - - 1");
  }
  // 51 minus the safe ones below 52 stays under the limit; add more.
  int placed = 0;
  for (int n = 1; n <= 51; ++n) placed += !language::IsSafeTipCommand(SInt16(n));
  // Goes on until 51 commands are in theme 1, one over the limit. The count has to be reached
  // below 211, the first command with a prescribed name, or overwriting that name would add a
  // fault.
  for (int n = 52; placed <= 50; ++n) {
    if (language::IsSafeTipCommand(SInt16(n))) continue;
    commands =
        WithLine(commands, n, std::to_string(n) + " \"NAME " + std::to_string(n) + "\" - - 1");
    ++placed;
  }
  const std::vector<std::string> faults = CompileFaults(commands);
  // Exactly one fault is expected: the limit is reported once for the theme.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("theme 1 has more than 50 commands"), std::string::npos) << faults[0];
}

// The generated commands are listed under no theme, so a broken themes file cannot cause a fault
// in the commands that would hide its own.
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

namespace pack {
namespace {

// A small pack with one file of each kind.
PackFiles FixturePack() {
  // The four replaced commands cover a plain argument, an optional one, repeated alternatives and
  // a loop over pairs. Their themes, 1 for 8 and 12 and 2 for 229 and 260, are read back by the
  // layout test.
  std::string commands = MinimalCommands();
  commands = WithLine(commands, 8, "8 \"INTEGER PART\" (num value) num 1 tip  # a comment");
  commands =
      WithLine(commands, 12, "12 \"SUBSTRING\" (str text; num start [; num count]) text 1 tip");
  commands = WithLine(commands, 229, "229 \"SORT ARRAY\" (var key [; {var array | dir}...]) - 2");
  commands = WithLine(commands, 260, "260 \"QUERY BY PAIRS\" ({field; var}+) - 2");
  // Escapes are doubled because two readers take them in turn: "\\xD7" here is the text \xD7 in
  // the pack, which the pack compiler turns into one byte. List 34 needs its items without gaps,
  // while the event and message lists may start at a later number.
  return {
      {"commands.txt", commands},
      {"themes.txt", "1 \"Numbers\"\n2 \"Arrays\"\n"},
      {"keywords.txt",
       "list 34 \"Keywords\"\n1 \"If\"\n2 \"Else\"\n3 \"End if\"\n4 \"While\"\n5 \"End while\"\n"
       "6 \"Case of\"\n7 \":\"\n8 \"End case\"\n9 \"For\"\n10 \"End for\"\n11 \"Repeat\"\n12 "
       "\"Until\"\n"},
      {"digraphs.txt", "\"<>\" \"\\xD7\"\n\"[[\" \"\\xB2\"\n"},
      {"formats.txt",
       "0 \"#\"\n1 \"^\"\n2 \"*\"\n3 \"0\"\n4 \".\"\n5 \";\"\n6 \" \"\n7 \"&\"\n8 \"_\"\n9 "
       "\"-\"\n"},
      {"constants/10001.txt",
       "# value types\nlist 10001 \"Value types\"\n1 \"Is real:1\"\n2 \"Is text:2:l\"\n3 "
       "\"Pi:3.5:r\"\n"
       "4 \"Word:abc:s\"\n"},
      {"messages/29.txt", "list 29 \"Language errors\"\n  3 \"Tab\\there \\\"quoted\\\"\"\n"},
      {"events.txt", "list 483 \"Event names\"\n2 \"On Load\"\n"},
  };
}

TEST(LanguagePackFiles, CompilingTheDecompiledPackGivesTheSameBytes) {
  const PackFiles source = FixturePack();
  std::vector<Resource> first;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(CompilePack(source, &first, &diagnostics)) << FormatDiagnostic(diagnostics[0]);
  PackFiles decompiled, canonical;
  std::string error;
  ASSERT_TRUE(DecompilePack(first, &decompiled, &error)) << error;
  ASSERT_TRUE(CanonicalPack(source, &canonical, &diagnostics));
  // Comparing the maps covers both the set of files and their texts, so a file only one side has
  // fails too.
  EXPECT_EQ(decompiled, canonical);
  std::vector<Resource> second;
  ASSERT_TRUE(CompilePack(decompiled, &second, &diagnostics)) << FormatDiagnostic(diagnostics[0]);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].type, second[i].type);
    EXPECT_EQ(first[i].id, second[i].id);
    EXPECT_EQ(first[i].name, second[i].name);
    EXPECT_EQ(first[i].data, second[i].data) << "resource " << first[i].id;
  }
  // The canonical commands file keeps what the resources keep.
  std::string text;
  // Runs of spaces become one, so that the expected lines do not depend on the column widths of
  // the canonical text.
  for (char c : canonical.at("commands.txt"))
    if (c != ' ' || text.empty() || text.back() != ' ') text += c;
  // The newline at both ends makes each text match a whole line. The result words num and text,
  // the labels and the comment are gone, while theme and tip remain.
  for (const char* line :
       {"\n8 \"INTEGER PART\" (num) - 1 tip\n", "\n12 \"SUBSTRING\" (str; num [; num]) - 1 tip\n",
        "\n229 \"SORT ARRAY\" (var; {var | dir}...) - 2\n",
        "\n260 \"QUERY BY PAIRS\" ({field; var}+) - 2\n", "\n404 - - - - none tip\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Searched in the original spacing, so it fixes the item column as well; the tab and the quotes
  // must be written as escapes again.
  EXPECT_NE(canonical.at("messages/29.txt").find("3    \"Tab\\there \\\"quoted\\\"\""),
            std::string::npos);
}

TEST(LanguagePackFiles, ResourcesHaveTheirStoredLayouts) {
  std::vector<Resource> resources;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(CompilePack(FixturePack(), &resources, &diagnostics));
  // The type is put together with the first character in the highest byte, which matches the order
  // the resource types use.
  auto find = [&](const char* type, SInt16 id) -> std::string {
    const ResType t = ResType(UInt8(type[0])) << 24 | ResType(UInt8(type[1])) << 16 |
                      ResType(UInt8(type[2])) << 8 | ResType(UInt8(type[3]));
    for (const Resource& r : resources)
      if (r.type == t && r.id == id) return r.data;
    ADD_FAILURE() << type << " " << id << " missing";
    return {};
  };
  const std::string syntax = find("SYNT", 0);
  auto offsetOf = [&](int n) {
    return size_t(UInt8(syntax[size_t(n) * 4]) << 24 | UInt8(syntax[size_t(n) * 4 + 1]) << 16 |
                  UInt8(syntax[size_t(n) * 4 + 2]) << 8 | UInt8(syntax[size_t(n) * 4 + 3]));
  };
  EXPECT_EQ(offsetOf(0), 3888u);  // command 0: no entries, right after the table
  // A command without arguments still has a description: the 4 bytes of count and busy counter, so
  // command 1 begins at 3888 + 4.
  EXPECT_EQ(offsetOf(1), 3892u);
  // A description takes 4 + 12 × N bytes, always an even number, so from an even start the offsets
  // stay even.
  for (int n = 0; n < kLastCommand; ++n) EXPECT_EQ(offsetOf(n) % 2, 0u);
  EXPECT_EQ(syntax.substr(offsetOf(8), 16),
            std::string("\x00\x01\x00\x00\x01\x00\xFF\xFF\x00\x00\x01\x00\xFF\xFF\xFF\xFF", 16));
  // Descriptions follow each other without a gap: one entry makes 4 + 12 = 16 bytes.
  EXPECT_EQ(offsetOf(9), offsetOf(8) + 16);

  const std::string names = find("STR#", 8);
  EXPECT_EQ(names.substr(0, 2), std::string("\x03\xCB", 2));  // 971 items
  const std::string themes = find("FON#", 4);
  // One byte per command from 1 on, with no byte for command 0, so the theme of command n is at n
  // - 1.
  ASSERT_EQ(themes.size(), 971u);
  EXPECT_EQ(themes[7], 1);    // command 8
  EXPECT_EQ(themes[228], 2);  // command 229
  // Each sequence takes six bytes here: the replacement, 00, the length 02, its two characters and
  // a closing 00.
  EXPECT_EQ(find("w2mT", 128), std::string("\xD7\x00\x02<>\x00\xB2\x00\x02[[\x00", 12));
  // The number of a line in the formats file is the byte's place in the resource, so "6" followed
  // by a quoted space puts the space at index 6.
  EXPECT_EQ(find("COM#", 8), "#^*0.; &_-");
  // After the count of 4 comes a length byte, 9, and the constant as it stands in the source:
  // name, value and kind remain text.
  EXPECT_EQ(find("Q7K#", 10001).substr(0, 12), std::string("\x00\x04\x09Is real:1", 12));
  // The source has only item 2, but the count is 2: item 1 is stored as an empty string, the
  // single 00 before the length 7, so that On Load keeps its number.
  EXPECT_EQ(find("STR#", 483), std::string("\x00\x02\x00\x07On Load", 11));
}

TEST(LanguagePackFiles, FaultsOfTheOtherFiles) {
  struct Case {
    const char* file;
    const char* text;
    const char* fault;
  } cases[] = {
      {"keywords.txt", "list 34 \"K\"\n1 \"If\"\n", "keywords.txt:1: list 34 needs item 2"},
      {"keywords.txt", "list 35 \"K\"\n", "keywords.txt:1:6: list 35 does not belong in this file"},
      {"keywords.txt", "1 \"If\"\n", "keywords.txt:1:1: an item before the first \"list\" line"},
      {"events.txt", "list 483 \"E\"\n2 \"a\"\n2 \"b\"\n",
       "events.txt:3:1: item numbers must increase"},
      {"events.txt", "lost 483 \"E\"\n", "events.txt:1:1: expected \"list\" or an item number"},
      {"symbols.txt", "list 106 \"S\"\n3 \"@\"\nlist 404 \"T\"\n1 \"^|\"\n",
       "symbols.txt:3: list 404 needs item 2"},
      {"digraphs.txt", "\"?+\" \"\\xB1\"\n",
       "digraphs.txt:1:1: a sequence cannot begin with \"?\" (\"?\" alone is an operator)"},
      {"digraphs.txt", "\"<\" \"\\xB1\"\n",
       "digraphs.txt:1:1: a sequence has two or three characters"},
      {"digraphs.txt", "\"<>\" \"ab\"\n", "digraphs.txt:1:10: the replacement is one character"},
      {"formats.txt", "0 \"1\"\n",
       "formats.txt:1:1: a placeholder that can be vacant is not a digit"},
      {"formats.txt", "0 \"#\"\n1 \"#\"\n", "formats.txt:2:1: byte 0 has that character already"},
      {"formats.txt", "7 \"|\"\n", "formats.txt:1:1: the special-format prefix cannot be \"|\""},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"Is real:1\"\n",
       "constants/10002.txt: item 1: the name \"Is real\" is constants/10001.txt item 1's already"},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"Odd:x\"\n",
       "constants/10002.txt: item 1: not an integer: x"},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"Odd:1:q\"\n",
       "constants/10002.txt: item 1: the kind is one of i, l, r, s, t"},
      {"constants/10002.txt", "list 10002 \"C\"\n2 \"Odd:1\"\n",
       "constants/10002.txt: item 2: items are numbered from 1 without gaps"},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"No colon\"\n",
       "constants/10002.txt: item 1: a constant reads name:value[:kind]"},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF:1\"\n",
       "constants/10002.txt: item 1: a constant's name has at most 31 characters"},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"On Plug-in Area:19\"\n",
       "constants/10002.txt: item 1: '-' cannot be part of a name"},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"@Odd:1\"\n",
       "constants/10002.txt: item 1: '@' cannot be part of a name"},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"Page  Two:2\"\n",
       "constants/10002.txt: item 1: a name takes single spaces"},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"end IF:1\"\n",
       "constants/10002.txt: item 1: the name \"end IF\" is a keyword, symbol or system variable"},
      {"constants/10002.txt", "list 10002 \"C\"\n1 \"ok:1\"\n",
       "constants/10002.txt: item 1: the name \"ok\" is a keyword, symbol or system variable"},
      {"constants/16000.txt", "list 16000 \"C\"\n",
       "constants/16000.txt: not a file of the language pack"},
      {"messages/30.txt", "list 30 \"C\"\n", "messages/30.txt: not a file of the language pack"},
      {"messages/29.txt", "list 29 \"C\"\n1 \"a\" b\n", "messages/29.txt:2:7: text after the item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PackFiles files = FixturePack();
    // Replaces a fixture file or adds one. The cases for constants/10002.txt add a second list
    // beside 10001, which is how the clash over "Is real" reaches across files, and "end IF" meets
    // the fixture's keyword "End if".
    files[c.file] = c.text;
    std::vector<Resource> resources;
    std::vector<Diagnostic> diagnostics;
    EXPECT_FALSE(CompilePack(files, &resources, &diagnostics));
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_EQ(FormatDiagnostic(diagnostics[0]), c.fault);
  }
}

TEST(LanguagePackFiles, CommandNamesMayNotBeKeywordsOrConstants) {
  for (const char* name : {"END IF", "is REAL", "Document"}) {
    SCOPED_TRACE(name);
    // The full fixture is needed here because "END IF" clashes with its keywords file and "is
    // REAL" with its constants. "Document" is in neither, so the compiler must know that name by
    // itself.
    PackFiles files = FixturePack();
    files["commands.txt"] =
        WithLine(files["commands.txt"], 1, "1 \"" + std::string(name) + "\" - - -");
    std::vector<Resource> resources;
    std::vector<Diagnostic> diagnostics;
    EXPECT_FALSE(CompilePack(files, &resources, &diagnostics));
    // A clash must be reported once, at the command, with no second fault for the keyword or
    // constant it meets.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(FormatDiagnostic(diagnostics[0]),
              "commands.txt:3:3: command 1: the name is a keyword, constant or system variable");
  }
}

}  // namespace
}  // namespace pack
