// Print options, papers and printers as methods read and set them, over the
// program's print record and the virtual printer.
#include "language/commands/PrintOptionCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/PrintRecords.h"
#include "language/commands/FileCommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/draw/Printing.h"
#include "shell/TaskUser.h"

namespace language::commands {
namespace {

using language::test::ElementText;
using language::test::MakeLongint;
using language::test::MakeRealArray;
using language::test::MakeText;
using language::test::MakeTextArray;
using language::test::TextOf;

// Flattens each entry to one line such as "A4 595x842", so a single vector comparison checks
// names, sizes, count and order together, and a failure prints readable text.
std::vector<std::string> PaperTexts(const std::vector<PaperEntry>& papers) {
  std::vector<std::string> names;
  for (const PaperEntry& p : papers)
    names.push_back(p.name + " " + std::to_string(p.width) + "x" + std::to_string(p.height));
  return names;
}

TEST(PaperListTest, ReadsEachPageSizeOfTheDescription) {
  // The order-keyword row holds "*PageSizeOrder: x [1 2]": it begins with the letters of
  // "*PageSize" and has a usable size, so a plain prefix match would wrongly give an entry.
  // "Legal" has no translation after '/', so its option name becomes the paper's name.
  const struct {
    const char* what;
    std::string ppd;
    std::vector<std::string> papers;
  } cases[] = {
      {"LF line ends, translations",
       "*PPD-Adobe: \"4.3\"\n*DefaultPageSize: Letter\n"
       "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
       "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
       "*PageSize Legal: \"<</PageSize[612 1008]>>setpagedevice\"\n",
       {"US Letter 612x792", "A4 595x842", "Legal 612x1008"}},
      {"CR line ends",
       "*PageSize A5/A5: \"[420 595]\"\r*PageSize B5/B5: \"[516 729]\"\r",
       {"A5 420x595", "B5 516x729"}},
      {"CR LF line ends, the first line an entry",
       "*PageSize Env10/Envelope #10: \"[297 684]\"\r\n*PageSize C5/C5: \"[459 649]\"\r\n",
       {"Envelope #10 297x684", "C5 459x649"}},
      {"an entry without a size takes nothing of the next one's",
       "*PageSize Odd/Odd: \"none\"\n*PageSize A4/A4: \"[595 842]\"\n",
       {"A4 595x842"}},
      {"a size's value on the lines after its keyword",
       "*PageSize Tall/Tall: \"\n<</PageSize\n[300 900]>>setpagedevice\"\n*End\n",
       {"Tall 300x900"}},
      {"other keywords and entries not at a line's start",
       "*PageSizeOrder: x [1 2]\n*DefaultPageSize: A4\n  *PageSize A3/A3: \"[842 1191]\"\n"
       "*OrderDependency: 30 AnySetup *PageSize\n",
       {}},
      {"sizes that are no numbers of 1 to 32767",
       "*PageSize Z/Zero: \"[0 10]\"\n*PageSize B/Big: \"[40000 10]\"\n"
       "*PageSize T/Text: \"[a b]\"\n*PageSize N/Open: \"[612 792\"\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole lists are compared, so an extra, missing or reordered entry fails as surely as a wrong
    // size.
    EXPECT_EQ(PaperTexts(ParsePaperList(c.ppd)), c.papers);
  }
}

// The names come in the description's encoding, named by its first
// "*LanguageEncoding:" whose value follows a tab and is known.
TEST(PaperListTest, ConvertsNamesFromTheDescriptionsEncoding) {
  // Byte E9 is e-acute in ISO Latin 1 and Windows Latin 1, while Mac Roman has that letter at 8E.
  // A converted name therefore ends in 8E, and a name left alone still ends in E9.
  const std::string entry = "*PageSize P/Pap\xE9: \"[100 200]\"\n";
  // The UTF-8 literals break before "ber" because b and e are hex digits and would be swallowed by
  // the escape. C3 9C is U-umlaut, 86 in Mac Roman. The ISO Latin 2 letter at A3 has no place in
  // Mac Roman and comes out as '?'.
  const struct {
    const char* what;
    std::string ppd;
    std::string name;
  } cases[] = {
      {"ISO Latin 1", "*LanguageEncoding:\tISOLatin1\n" + entry, "Pap\x8E"},
      {"a space for the tab: copied unchanged", "*LanguageEncoding: ISOLatin1\n" + entry,
       "Pap\xE9"},
      {"no encoding line", entry, "Pap\xE9"},
      {"an unknown value, then a known one",
       "*LanguageEncoding:\tKlingon\n*LanguageEncoding:\tWindowsANSI\n" + entry, "Pap\x8E"},
      {"Mac Roman itself", "*LanguageEncoding:\tMacStandard\r\n" + entry, "Pap\xE9"},
      {"UTF-8",
       "*LanguageEncoding:\tUTF-8\n*PageSize U/\xC3\x9C"
       "ber: \"[1 2]\"\n",
       "\x86"
       "ber"},
      {"ISO Latin 2",
       "*LanguageEncoding:\tISOLatin2\n*PageSize P/\xA3"
       "odz: \"[1 2]\"\n",
       "?odz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<PaperEntry> papers = ParsePaperList(c.ppd);
    // Must be an ASSERT: it leaves the test when the list is empty, before papers[0] is read.
    ASSERT_EQ(papers.size(), 1u);
    EXPECT_EQ(papers[0].name, c.name);
  }
}

TEST(PaperListTest, FindsPapersByNameAndBySizeWithinOnePoint) {
  const std::vector<PaperEntry> papers = ParsePaperList(
      "*PageSize A/A4: \"[595 842]\"\n*PageSize B/Near A4: \"[596 841]\"\n"
      "*PageSize L/Letter: \"[612 792]\"\n");
  // The first two papers lie one point apart, so their tolerances overlap. 595x842 fits both and
  // must give "A4", the earlier one; 597x841 is 2 points wider than A4 and so reaches "Near A4".
  // 614x792 is 2 points off Letter and finds nothing.
  const struct {
    SInt32 width, height;
    const char* name;  // null: none
  } sizes[] = {{595, 842, "A4"},      {596, 843, "A4"},     {594, 841, "A4"},
               {597, 841, "Near A4"}, {612, 792, "Letter"}, {614, 792, nullptr},
               {612, 790, nullptr},   {0, 0, nullptr}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    // Starts with text that is no paper's name, because a failed search must also empty the
    // result, not just return false.
    std::string name = "stale";
    EXPECT_EQ(PaperNameBySize(papers, s.width, s.height, &name), s.name != nullptr);
    EXPECT_EQ(name, s.name ? s.name : "");
  }
  SInt16 w = 0, h = 0;
  EXPECT_TRUE(PaperSizeByName(papers, "Near A4", &w, &h));
  EXPECT_EQ(w, 596);
  EXPECT_EQ(h, 841);
  EXPECT_FALSE(PaperSizeByName(papers, "near a4", &w, &h)) << "names compare exactly";
}

// Runs lines of the language against a fresh default print record. Tests put typed variables in
// place, run a command through OKAfter, then read the variables back with the helpers below. Many
// tables are sequences: a row starts from the record the row before it left.
class PrintOptionCommandsTest : public test::FileCommandFixture {
 protected:
  void SetUp() override {
    FileCommandFixture::SetUp();
    // Comes after the base set-up and before a test's first command, since without the record the
    // print commands answer OK 0. A failed ASSERT here keeps the test body from running.
    ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
    // The database's own files, as the application protects them.
    platform::draw::PrintingPlaces().isProtectedFile = [](const FSRef& file) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // "Base.Q7S" is protected, "Job.pdf" is not.
      return FSRefGetName(file).rfind("Base.", 0) == 0;
    };
  }
  // Undoes the set-up in reverse: the print session goes first, then the printing layer with the
  // protection callback, and the base fixture last. Both printing states are program-wide and
  // would otherwise reach the next test.
  void TearDown() override {
    ResetPrintingSessionForTests();
    platform::draw::ResetPrintingForTests();
    FileCommandFixture::TearDown();
  }

  // Runs the line, which must raise nothing, with OK at 7 before.
  SInt32 OKAfter(const std::string& line) {
    // 7 is neither of the answers 0 and 1, so getting 7 back proves that the command did not write
    // OK.
    ProcessOKValue() = 7;
    EXPECT_EQ(Run(line), 0) << line;
    return ProcessOKValue();
  }
  // Reads the longint field without converting, so the variable must hold a longint; tests put one
  // there first.
  SInt32 Number(const std::string& name) { return Get(name).longint; }
  double Real(const std::string& name) { return Get(name).real; }
  // Array elements count from 1, so the loop runs to the count inclusive.
  std::vector<std::string> Texts(const std::string& name) {
    const LangValue v = Get(name);
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(ElementText(v, i));
    return out;
  }
  // The cast drops any fraction toward zero. An element wrongly stored as 1.5 would read as 1, not
  // the 2 that rounding gives, so missing rounding can still show up in a comparison.
  std::vector<SInt32> Numbers(const std::string& name) {
    const LangValue v = Get(name);
    std::vector<SInt32> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(SInt32(GetArrayElementAsReal(&v, i)));
    return out;
  }
  // GET PRINT OPTION of a numeric option into a longint, -999 before.
  SInt32 Read(SInt32 option) {
    // No option in these tests is expected to read as -999, so a command that answers OK 1 without
    // storing a value is caught.
    Put("n", MakeLongint(-999));
    EXPECT_EQ(OKAfter("GET PRINT OPTION(" + std::to_string(option) + ";n)"), 1) << option;
    return Number("n");
  }
};

// Each option set and read back through the program's record.
TEST_F(PrintOptionCommandsTest, OptionsSetAreReadBack) {
  // The rows depend on their order. Option 7 is set to 5, so 9 for option 6 is refused and 2
  // stays; 1 for option 7 is then refused because it lies below that 2. Option 14 takes 300 but
  // reads back 44, which is 300 - 256, the low eight bits. Option 13 accepts 2 yet reads back 0.
  const struct {
    SInt32 option;
    SInt32 value;
    SInt32 ok;     // after SET PRINT OPTION
    SInt32 reads;  // GET PRINT OPTION afterwards
  } cases[] = {
      {2, 2, 1, 2},
      {2, 1, 1, 1},
      {2, 3, 0, 1},
      {3, 50, 1, 50},
      {3, 0, 0, 50},
      {6, 2, 1, 2},
      {7, 5, 1, 5},
      {6, 9, 0, 2},
      {7, 1, 0, 5},
      {8, 1, 1, 1},
      {8, 2, 1, 2},
      {8, 3, 1, 3},
      {8, 4, 1, 4},
      {8, 5, 1, 5},
      {8, 6, 0, 5},
      {8, 0, 0, 5},
      {13, 1, 1, 1},
      {13, 2, 1, 0},
      {14, 300, 1, 44},
      // A last page of -1 runs to the end, and a first page after 5 may then be set.
      {7, -1, 1, -1},
      {6, 9, 1, 9},
      {7, 0, 0, -1},
      {7, -2, 0, -1},
  };
  for (const auto& c : cases) {
    const std::string line =
        "SET PRINT OPTION(" + std::to_string(c.option) + ";" + std::to_string(c.value) + ")";
    SCOPED_TRACE(line);
    // Cleared for each row, since a success in an earlier row would leave it at 1 and hide a
    // refused change that sets it wrongly.
    process_.printSettingsChosen = 0;
    EXPECT_EQ(OKAfter(line), c.ok);
    EXPECT_EQ(process_.printSettingsChosen, c.ok) << "only a change that worked counts";
    // For a refused row this is the value of the last accepted one, which shows that the attempted
    // value was put back.
    EXPECT_EQ(Read(c.option), c.reads);
  }
}

// Copies leave OK as it was; copies the settings cannot print leave OK 0
// and the copies as they were.
TEST_F(PrintOptionCommandsTest, CopiesLeaveOKUnlessRefused) {
  // Getting back the 7 that OKAfter stored means success does not touch OK here, unlike the other
  // options, which answer 1.
  EXPECT_EQ(OKAfter("SET PRINT OPTION(4;3)"), 7);
  EXPECT_EQ(Read(4), 3);
  EXPECT_EQ(OKAfter("SET PRINT OPTION(4;0)"), 0);
  EXPECT_EQ(OKAfter("SET PRINT OPTION(4;10000)"), 0);
  // One reading covers both refusals: the 3 set at the start has to survive 0 and 10000.
  EXPECT_EQ(Read(4), 3);
}

// A refused change must not cost the record its other settings: the
// Printing Manager's defaults would replace unprintable settings whole.
TEST_F(PrintOptionCommandsTest, ARefusedChangeKeepsTheOtherSettings) {
  // These settings are made with ASSERT because the readings at the end mean nothing unless every
  // one of them took effect.
  Put("path", MakeText(Colon("out.pdf")));
  ASSERT_EQ(OKAfter("SET PRINT OPTION(9;3;path)"), 1);
  ASSERT_EQ(OKAfter("SET PRINT OPTION(4;2)"), 7);
  ASSERT_EQ(OKAfter("SET PRINT OPTION(7;3)"), 1);
  ASSERT_EQ(OKAfter("SET PRINT OPTION(2;2)"), 1);
  EXPECT_EQ(OKAfter("SET PRINT OPTION(6;4)"), 0) << "first page after the last";
  EXPECT_EQ(OKAfter("SET PRINT OPTION(3;-5)"), 0);
  EXPECT_EQ(Read(4), 2);
  // Options 6 and 3 were never successfully set in this test, so 1 and 100 are their starting
  // values, kept in spite of the refused 4 and -5.
  EXPECT_EQ(Read(6), 1);
  EXPECT_EQ(Read(7), 3);
  EXPECT_EQ(Read(2), 2);
  EXPECT_EQ(Read(3), 100);
  EXPECT_EQ(Read(9), 3);
}

// The printer's one paper, by its description's name or by its size.
TEST_F(PrintOptionCommandsTest, PaperByNameAndBySize) {
  // The printer's description has only US Letter, so "A4" and 595 by 842 are refused. 613 by 791
  // is accepted because each side is within 1 point of 612 by 792.
  const struct {
    const char* line;
    SInt32 ok;
  } sets[] = {
      {"SET PRINT OPTION(1;\"US Letter\")", 1}, {"SET PRINT OPTION(1;\"A4\")", 0},
      {"SET PRINT OPTION(1;612;792)", 1},       {"SET PRINT OPTION(1;613;791)", 1},
      {"SET PRINT OPTION(1;595;842)", 0},
  };
  for (const auto& s : sets) {
    SCOPED_TRACE(s.line);
    process_.printSettingsChosen = 0;
    EXPECT_EQ(OKAfter(s.line), s.ok);
    EXPECT_EQ(process_.printSettingsChosen, s.ok);
  }
  // With two variables option 1 answers the size and needs numbers; with one it answers the name
  // and needs a text. The variables are given their types first, as a wrong type raises an error.
  Put("w", MakeLongint(0));
  Put("h", MakeLongint(0));
  EXPECT_EQ(OKAfter("GET PRINT OPTION(1;w;h)"), 1);
  // The last accepted size was asked for as 613 by 791, but the reading is the printer's own paper
  // size.
  EXPECT_EQ(Number("w"), kQ7PaperWidth);
  EXPECT_EQ(Number("h"), kQ7PaperHeight);
  Put("name", MakeText(""));
  EXPECT_EQ(OKAfter("GET PRINT OPTION(1;name)"), 1);
  EXPECT_EQ(TextOf(Get("name")), "US Letter");
}

TEST_F(PrintOptionCommandsTest, DestinationIsKeptInTheRecordAndReadBack) {
  Put("kind", MakeLongint(0));
  Put("path", MakeText(""));
  // Before any is set: the printer, without a file.
  EXPECT_EQ(OKAfter("GET PRINT OPTION(9;kind;path)"), 1);
  EXPECT_EQ(Number("kind"), 1);
  EXPECT_EQ(TextOf(Get("path")), "");

  // Rows run in sequence: after "Job.ps" is set, each refused row must still read back kind 2 and
  // that path. The preview row then replaces both, leaving no file behind. "Base.Q7S" is refused
  // through the protection callback installed in SetUp.
  const struct {
    const char* what;
    std::string line;
    SInt32 ok;
    SInt32 kind;       // read back afterwards
    std::string path;  // read back afterwards
  } cases[] = {
      {"a bare name lies in the database's folder", "SET PRINT OPTION(9;3;\"Job.pdf\")", 1, 3,
       Colon("Job.pdf")},
      {"a full colon path", "SET PRINT OPTION(9;2;\"" + Colon("Job.ps") + "\")", 1, 2,
       Colon("Job.ps")},
      {"the database's own file is refused", "SET PRINT OPTION(9;3;\"Base.Q7S\")", 0, 2,
       Colon("Job.ps")},
      {"a folder that is missing", "SET PRINT OPTION(9;3;\"" + Colon("none:x.pdf") + "\")", 0, 2,
       Colon("Job.ps")},
      {"an unknown kind", "SET PRINT OPTION(9;7;\"Job.pdf\")", 0, 2, Colon("Job.ps")},
      {"the preview, without a file", "SET PRINT OPTION(9;5)", 1, 5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OKAfter(c.line), c.ok);
    // Kind and path are read after every row, refused ones included, so a change that stored only
    // one of the two would show.
    EXPECT_EQ(OKAfter("GET PRINT OPTION(9;kind;path)"), 1);
    EXPECT_EQ(Number("kind"), c.kind);
    EXPECT_EQ(TextOf(Get("path")), c.path);
  }
  EXPECT_FALSE(Exists("Job.pdf")) << "setting a destination writes nothing";
}

// The destination a method sets is where the program's next document is
// written: the record's path is one the printing layer takes.
TEST_F(PrintOptionCommandsTest, TheNextDocumentGoesWhereTheMethodSaid) {
  ASSERT_EQ(OKAfter("SET PRINT OPTION(9;3;\"Next job.pdf\")"), 1);
  RetainPrintSession();
  // Starts from the same default record the command changed, so the destination reaches the
  // printing layer only through that record.
  PrintPortRecord* port = BeginPrintSessionDocument(PrintingSession().defaultRecord);
  // Beginning a document returns a port and not a status, so failures are read from the session,
  // once here and again after the document is ended.
  EXPECT_EQ(GetPrintSessionError(), noErr);
  BeginPrintSessionPage(port, nullptr);
  EndPrintSessionPage(port);
  EndPrintSessionDocument(port);
  EXPECT_EQ(GetPrintSessionError(), noErr);
  DisposePrintPort(&port);
  ReleasePrintSession();
  // A PDF file opens with these five bytes, so this shows both that the file landed in the
  // database's folder and that kind 3 wrote a PDF.
  EXPECT_EQ(ReadFile("Next job.pdf").substr(0, 5), "%PDF-");
}

// Descriptions are read as they come: whatever the bytes, every entry has
// a size of 1 to 32767 points and a name an entry can hold.
TEST(PaperListTest, AnyTextGivesOnlyWholeEntries) {
  // The seed mixes CR LF, LF and CR line ends, a converted encoding, an entry without a
  // translation and a name of 300 bytes, which is longer than the 254 an entry may hold.
  const std::string seed =
      "*LanguageEncoding:\tUTF-8\r\n*PageSize A4/A4: \"<</PageSize[595 842]>>\"\r\n"
      "*PageSize L/" +
      std::string(300, 'x') + ": \"[612 792]\"\n*PageSize B: [1 2]\r";
  // A fixed start makes the sequence the same on each run, so the round number printed by a
  // failure is enough to reproduce it.
  UInt32 random = 20261221;
  const auto next = [&random] {
    random = random * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, and the small remainders taken
    // below would show it; the shift drops them.
    return random >> 8;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string text = seed;
    // n is drawn once, before the loop, giving 1 to 8 edits a round.
    for (int k = 0, n = int(next() % 8) + 1; k < n; ++k) {
      const size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text[at] = char(next()); break;
        // Erasing near the end is fine: the string cuts the count to what is left.
        case 1: text.erase(at, 1 + next() % 4); break;
        // The literal has nine characters, so index 9 picks its terminating zero, and zero bytes
        // get inserted too.
        default: text.insert(at, 1, "[] /:\r\n*9"[next() % 10]); break;
      }
      // Keeps the text from being empty, since the next edit takes a remainder by its size and
      // would divide by zero.
      if (text.empty()) text = "*";
    }
    for (const PaperEntry& p : ParsePaperList(text)) {
      // The upper limit needs no check, as an SInt16 cannot exceed 32767.
      ASSERT_GE(p.width, 1) << round;
      ASSERT_GE(p.height, 1) << round;
      ASSERT_LE(p.name.size(), 254u) << round;
    }
  }
}

// Lists of 2-, 4- and 8-byte numbers scaled and rounded into a numeric
// array, 255-byte texts into a text array.
TEST_F(PrintOptionCommandsTest, ListsFillArraysByTheirEntryWidth) {
  const SInt16 shorts[] = {3, -7};
  const SInt32 longs[] = {1, -2, 70000};
  const double reals[] = {1.44, 2.66};
  // The initializer fills each row with zeros after its text. The second text starts 255 bytes
  // after the first, which is the step the entry width must give.
  char texts[2][255] = {"Letter", "A4"};
  // Worked values: 3 and -7 times 0.5 are 1.5 and -3.5, stored as 2 and -4; 1.44 and 2.66 times 10
  // are 14.4 and 26.6, stored as 14 and 27. 70000 does not fit in two bytes, so it fails if the
  // wrong width is read. A count of 0 must leave an empty array.
  const struct {
    const void* list;
    SInt16 width;
    SInt32 count;
    double scale;
    std::vector<SInt32> numbers;
  } cases[] = {
      {shorts, 2, 2, 0.5, {2, -4}},
      {longs, 4, 3, 1, {1, -2, 70000}},
      {reals, 8, 2, 10, {14, 27}},
      {longs, 4, 0, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // Four elements are more than any list here supplies, so old ones that are not removed show up
    // in the comparison.
    Put("a", MakeRealArray({9, 9, 9, 9}));
    test::CaseSlots slots;
    std::vector<CommandSlot> params = {slots(language::test::VariableParam("a"))};
    CommandArgs args;
    // The arguments hold only pointers to the slots and the frame, so both have to stay alive
    // until the call returns.
    args.params = params.data();
    args.count = 1;
    args.frame = &frame_;
    FillArrayFromList(args, 1, c.list, c.width, c.count, c.scale);
    EXPECT_EQ(Numbers("a"), c.numbers);
  }
  Put("t", MakeTextArray({"old"}));
  test::CaseSlots slots;
  std::vector<CommandSlot> params = {slots(language::test::VariableParam("t"))};
  CommandArgs args;
  args.params = params.data();
  args.count = 1;
  args.frame = &frame_;
  FillArrayFromList(args, 1, texts, 255, 2, 1);
  EXPECT_EQ(Texts("t"), (std::vector<std::string>{"Letter", "A4"}));
}

TEST_F(PrintOptionCommandsTest, ProgramWideTextAndOptionsThatDoNothing) {
  Put("t", MakeText("stale"));
  EXPECT_EQ(OKAfter("SET PRINT OPTION(12;\"Invoices\")"), 1);
  EXPECT_EQ(OKAfter("GET PRINT OPTION(12;t)"), 1);
  EXPECT_EQ(TextOf(Get("t")), "Invoices");
  EXPECT_EQ(PrintOptions().text, "Invoices");
  // An empty text is a valid value for option 12: it answers OK 1 and replaces the earlier text.
  EXPECT_EQ(OKAfter("SET PRINT OPTION(12;\"\")"), 1);
  EXPECT_EQ(OKAfter("GET PRINT OPTION(12;t)"), 1);
  EXPECT_EQ(TextOf(Get("t")), "");
  // These options answer 0 in both directions, and the read must leave its variable at 42 instead
  // of clearing it.
  for (int option : {0, 5, 10, 11, 15, -1}) {
    SCOPED_TRACE(option);
    Put("n", MakeLongint(42));
    process_.printSettingsChosen = 0;
    EXPECT_EQ(OKAfter("SET PRINT OPTION(" + std::to_string(option) + ";1)"), 0);
    EXPECT_EQ(OKAfter("GET PRINT OPTION(" + std::to_string(option) + ";n)"), 0);
    EXPECT_EQ(Number("n"), 42);
    EXPECT_EQ(process_.printSettingsChosen, 0);
  }
}

// Variables of the wrong type raise the command's runtime error and change
// nothing.
TEST_F(PrintOptionCommandsTest, VariablesOfTheWrongTypeRaiseErrors) {
  // Error 7 answers a text where a number is needed, 8 a number where a text is needed, and 61 a
  // variable that is no text array. In "GET PRINT OPTION(1;n;t)" and "GET PRINTER LIST(names;r)"
  // the first variable is right and still must not change, so types have to be checked before
  // anything is stored.
  const struct {
    const char* line;
    SInt16 error;
  } cases[] = {
      {"GET PRINT OPTION(4;t)", 7},      {"GET PRINT OPTION(9;t)", 7},
      {"GET PRINT OPTION(1;n;t)", 7},    {"GET PRINT OPTION(12;n)", 8},
      {"GET PRINT OPTION(1;n)", 8},      {"GET PRINT OPTION(9;n;n)", 8},
      {"GET CURRENT PRINTER(n)", 8},     {"GET PRINTER LIST(r)", 61},
      {"GET PRINTER LIST(names;r)", 61}, {"GET PRINTER LIST(names;names;n)", 61},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Put("t", MakeText("text"));
    Put("n", MakeLongint(42));
    Put("r", MakeRealArray({1, 2}));
    Put("names", MakeTextArray({"old"}));
    // Uses Run directly, because OKAfter expects that no error is raised.
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(TextOf(Get("t")), "text");
    EXPECT_EQ(Number("n"), 42);
    EXPECT_EQ(Texts("names"), (std::vector<std::string>{"old"}));
  }
}

// The names always, the widths with a third array, the heights with a
// fourth (compiled code may pass fewer than the syntax asks for).
TEST_F(PrintOptionCommandsTest, PaperListOfTheVirtualPrinter) {
  // Arrays that are not passed keep their 7 and 8, and so do all of them for option 2, which is
  // refused.
  const struct {
    SInt32 option;
    int arrays;
    SInt32 ok;
    std::vector<std::string> names;
    std::vector<SInt32> widths, heights;
  } cases[] = {
      {1, 3, 1, {"US Letter"}, {612}, {792}},
      {1, 2, 1, {"US Letter"}, {612}, {7, 8}},
      {1, 1, 1, {"US Letter"}, {7, 8}, {7, 8}},
      {2, 3, 0, {"old"}, {7, 8}, {7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + " with arrays " + std::to_string(c.arrays));
    Put("names", MakeTextArray({"old"}));
    Put("widths", MakeRealArray({7, 8}));
    Put("heights", MakeRealArray({7, 8}));
    test::CaseSlots slots;
    std::vector<CommandSlot> params = {slots(MakeLongint(c.option))};
    // The option already fills one slot, so the size comparison admits exactly c.arrays names:
    // with 2, names and widths are added and heights is left out.
    for (const char* name : {"names", "widths", "heights"})
      if (params.size() <= size_t(c.arrays))
        params.push_back(slots(language::test::VariableParam(name)));
    ProcessOKValue() = 7;
    // Calls the routine by number, since a line of the language could not leave out the arrays its
    // syntax asks for.
    EXPECT_EQ(test::CallRegisteredRoutine(785, params, nullptr, &frame_), 0);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(Texts("names"), c.names);
    EXPECT_EQ(Numbers("widths"), c.widths);
    EXPECT_EQ(Numbers("heights"), c.heights);
  }
  Put("names", MakeTextArray({}));
  EXPECT_EQ(OKAfter("GET PAPER LIST(1;names;widths;heights)"), 1) << "as a method calls it";
  EXPECT_EQ(Texts("names"), (std::vector<std::string>{"US Letter"}));
  std::vector<PaperEntry> papers;
  ASSERT_EQ(ReadPaperList(&papers), noErr);
  EXPECT_EQ(PaperTexts(papers), (std::vector<std::string>{"US Letter 612x792"}))
      << "the description's paper is the printer's";
}

TEST_F(PrintOptionCommandsTest, PrintersAreListedAndChosenByNameOrId) {
  // The arrays start with three, no and one elements, so a single printer must shrink the first,
  // grow the second and overwrite the third.
  Put("names", MakeTextArray({"a", "b", "c"}));
  Put("ids", MakeTextArray({}));
  Put("texts", MakeTextArray({"x"}));
  EXPECT_EQ(OKAfter("GET PRINTER LIST(names;ids;texts)"), 1);
  EXPECT_EQ(Texts("names"), (std::vector<std::string>{kQ7PrinterName}));
  EXPECT_EQ(Texts("ids"), (std::vector<std::string>{kQ7PrinterId}));
  EXPECT_EQ(Texts("texts"), (std::vector<std::string>{""}));

  const struct {
    std::string line;
    SInt32 ok;
  } cases[] = {
      {std::string("SET CURRENT PRINTER(\"") + kQ7PrinterName + "\")", 1},
      {std::string("SET CURRENT PRINTER(\"") + kQ7PrinterId + "\")", 1},
      {"SET CURRENT PRINTER(\"Office Laser\")", 0},
      {"SET CURRENT PRINTER(\"\")", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    process_.printSettingsChosen = 0;
    EXPECT_EQ(OKAfter(c.line), c.ok);
    EXPECT_EQ(process_.printSettingsChosen, c.ok);
    Put("p", MakeText(""));
    // Holds after the refused rows as well: an unknown or empty name must not leave the program
    // without a current printer.
    EXPECT_EQ(OKAfter("GET CURRENT PRINTER(p)"), 1) << "a printer stays current";
    // The name comes back even when the printer was chosen by its id.
    EXPECT_EQ(TextOf(Get("p")), kQ7PrinterName);
  }
}

// Without the program's print record nothing can be read or changed, and
// nothing says it was.
TEST_F(PrintOptionCommandsTest, WithoutAPrintRecordEverythingAnswersOKZero) {
  // Drops the record SetUp made. TearDown resets the session again, so the reset has to work when
  // no record is left.
  ResetPrintingSessionForTests();
  Put("n", MakeLongint(42));
  Put("p", MakeText("stale"));
  Put("names", MakeTextArray({"old"}));
  // Option 4 belongs here too: its success leaves OK alone, but without a record it must write 0.
  for (const char* line :
       {"SET PRINT OPTION(2;2)", "SET PRINT OPTION(4;2)", "SET PRINT OPTION(9;3;\"x.pdf\")",
        "GET PRINT OPTION(2;n)", "GET PAPER LIST(1;names;n;n)",
        "SET CURRENT PRINTER(\"q7-printer\")", "GET CURRENT PRINTER(p)"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(OKAfter(line), 0);
  }
  EXPECT_EQ(Number("n"), 42);
  // The one variable that changes: the failed lookup yields an empty name, and the command stores
  // it over "stale".
  EXPECT_EQ(TextOf(Get("p")), "");
  EXPECT_EQ(Texts("names"), (std::vector<std::string>{"old"}));
  EXPECT_EQ(process_.printSettingsChosen, 0);
  EXPECT_EQ(PrintingSession().defaultRecord, nullptr) << "no command makes a record of its own";
}

}  // namespace
}  // namespace language::commands
