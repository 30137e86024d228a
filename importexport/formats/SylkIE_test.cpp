/*
 * Drives the SYLK engine over documents held in memory and compares whole documents, rows and
 * counters. A writing test builds a SylkDocument from scripted columns, sets the chunk start,
 * calls the write methods in order and compares the bytes. A reading test builds one from text,
 * calls BeginRead first because it finds the data start, often ReadStructure next, then puts
 * recording columns in place with RecordInto and collects rows with ReadAll. The round trip feeds
 * the writer's bytes to a second engine. The system decimal separator is shared by all engines, so
 * tests that change it hold a guard.
 */
#include "importexport/formats/SylkIE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importexport/formats/DifIE.h"
#include "importexport/formats/SpreadsheetTestSupport.h"

namespace importexport::test {
namespace {

class SylkWriter : public SpreadsheetTest {};
class SylkReader : public SpreadsheetTest {};
class SylkRoundTrip : public SpreadsheetTest {};

using SylkDocument = SpreadsheetDocument<SYLK_IE, kIEFormatSYLK>;
using Rows = std::vector<std::vector<std::string>>;

// Puts the cell lines between a fixed identification line and the "E" line, so a test lists only
// its cells. The recognition test spells out its documents instead, since it varies those two
// ends.
std::string SylkDoc(const std::vector<std::string>& cells, const char* end = "\r") {
  std::vector<std::string> lines = {"ID;PQ7"};
  lines.insert(lines.end(), cells.begin(), cells.end());
  lines.push_back("E");
  return CrLines(lines, end);
}

TEST_F(SylkWriter, ExportOfTwoRecordsByteForByte) {
  // Alpha, real and longint columns on a system whose decimal separator is
  // ',': the real's export text "3,5" is written with '.'.
  SpreadsheetGlobalsGuard keep;
  shell::AppGlobals().systemDecimalSeparator = ',';
  // Kinds 0, 1 and 9 stand side by side because only the first is quoted. The first cell line of
  // each record carries Y and X1, and the later ones X alone, so a reader has to remember the row
  // between lines.
  SylkDocument doc(1, {new ScriptedColumn(0, {"Ann", "Bob"}), new ScriptedColumn(1, {"3,5", "4"}),
                       new ScriptedColumn(9, {"7", "8"})});
  doc.engine().chunkStart = 0;
  ASSERT_EQ(doc.engine().BeginWrite(), 0);
  ASSERT_EQ(doc.engine().WriteRecord(0), 0);
  ASSERT_EQ(doc.engine().WriteRecord(1), 0);
  ASSERT_EQ(doc.engine().EndWrite(), 0);
  EXPECT_EQ(doc.Written(),
            CrLines({"ID;P" + ImportExportDocumentTitle(), "C;Y1;X1;K\"Ann\"", "C;X2;K3.5",
                     "C;X3;K7", "C;Y2;X1;K\"Bob\"", "C;X2;K4", "C;X3;K8", "E"}));
}

TEST_F(SylkWriter, CellFormByKind) {
  // The second column of the record shows the form; the row number is the
  // record's place in the export (chunk start 200, element 4: row 205).
  const std::string longText(300, 't');
  struct Case {
    UInt8 kind;
    std::string cell;
    std::string line;
  };
  // Text, date, boolean and time values are quoted and the numeric kinds are not. An empty value
  // of kind 2, 3 or 30 leaves a bare K without quotation marks. Only ';' is doubled inside a
  // quoted value, while quotation marks are written as they are. The 300-character text is longer
  // than a Str255 can hold, so it shows that nothing is cut at 255.
  const std::vector<Case> cases = {
      {0, "Ann", "C;X2;K\"Ann\""},
      {24, "a;b", "C;X2;K\"a;;b\""},
      {0, "say \"hi\"; bye", "C;X2;K\"say \"hi\";; bye\""},
      {4, "12/03/2020", "C;X2;K\"12/03/2020\""},
      {6, "True", "C;X2;K\"True\""},
      {11, "10:20:30", "C;X2;K\"10:20:30\""},
      {1, "2.5", "C;X2;K2.5"},
      {8, "12", "C;X2;K12"},
      {9, "-70000", "C;X2;K-70000"},
      {25, "9000000000", "C;X2;K9000000000"},
      {2, longText, "C;X2;K\"" + longText + "\""},
      {2, "", "C;X2;K"},
      {3, "", "C;X2;K"},
      {30, "", "C;X2;K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    std::vector<std::string> first(5, "x");
    std::vector<std::string> second(5, "");
    // Only element 4 has a value in the second column, so a writer that took a neighbouring
    // element would give an empty cell and fail.
    second[4] = c.cell;
    SylkDocument doc(1, {new ScriptedColumn(0, first), new ScriptedColumn(c.kind, second)});
    doc.engine().chunkStart = 200;
    // WriteRecord is called without BeginWrite, so the output holds this record's two lines and no
    // identification line.
    ASSERT_EQ(doc.engine().WriteRecord(4), 0);
    EXPECT_EQ(doc.Written(), CrLines({"C;Y205;X1;K\"x\"", c.line}));
  }
}

// The same calls on platform 2 end both the cell line and the "E" line with CR LF.
TEST_F(SylkWriter, PlatformTwoEndsLinesWithCrLf) {
  SylkDocument doc(2, {new ScriptedColumn(9, {"1"})});
  doc.engine().chunkStart = 0;
  ASSERT_EQ(doc.engine().WriteRecord(0), 0);
  ASSERT_EQ(doc.engine().EndWrite(), 0);
  EXPECT_EQ(doc.Written(), "C;Y1;X1;K1\r\nE\r\n");
}

TEST_F(SylkReader, RecognitionNeedsTheIdLineAndTheEndLine) {
  struct Case {
    const char* name;
    std::string doc;
    SInt16 result;
  };
  // Three answers are told apart: 0 for a complete document, kIEEndOfData for one that starts as
  // SYLK but lacks its closing "E" line, and kIENotThisFormat for one that doesn't start as SYLK.
  const std::vector<Case> cases = {
      {"lines ended by CR", "ID;PQ7\rC;Y1;X1;K1\rE\r", 0},
      {"lines ended by CR LF", "ID;PQ7\r\nC;Y1;X1;K1\r\nE\r\n", 0},
      {"only the two ends", "ID;P\rE\r", 0},
      // LibreOffice ends its lines with line feeds alone.
      {"lines ended by LF alone", "ID;PQ7\nC;Y1;X1;K1\nE\n", 0},
      {"end line without its line end", "ID;PQ7\rC;Y1;X1;K1\rE", 0},
      // A SYLK document cut short: refused (-39), not read in part.
      {"no end line", "ID;PQ7\rC;Y1;X1;K1\r", kIEEndOfData},
      {"end line not last", "ID;PQ7\rE\rC;Y1;X1;K1\r", kIEEndOfData},
      {"no ID line", "C;Y1;X1;K1\rE\r", kIENotThisFormat},
      {"lower-case id", "id;PQ7\rE\r", kIENotThisFormat},
      {"shorter than five bytes", "E\r", kIENotThisFormat},
      {"empty", "", kIENotThisFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SylkDocument doc(c.doc);
    EXPECT_EQ(doc.engine().BeginRead(), c.result);
    if (c.result == 0) {
      // The data starts after the identification line and its line end.
      const size_t cr = c.doc.find_first_of("\r\n");
      // "ID;PQ7" is six bytes, so the data starts at 7 after a CR and at 8 after CR LF. Looking at
      // the byte after the CR stays in range because each accepted document has an "E" line after
      // its first line.
      EXPECT_EQ(doc.engine().dataStart,
                SInt32(cr + (c.doc[cr] == '\r' && c.doc[cr + 1] == '\n' ? 2 : 1)));
    } else {
      // Both kinds of refusal must put the stream back to 0, so that another reader can look at
      // the document from its first byte.
      EXPECT_EQ(doc.settings().inputStream->GetPos(), 0);
    }
  }
}

TEST_F(SylkReader, StructureFollowsTheKValuesOfRowOne) {
  // Quoted values take the kind their text looks like, unquoted ones real;
  // X is not looked at, so the gap at X3 makes no column.
  SylkDocument doc(SylkDoc({"P;PGeneral", "C;Y1;X1;K\"Ann\"", "C;X2;K3.5", "C;X4;K\"7\"",
                            "C;Y2;X1;K\"Bob\"", "C;X2;K4"}));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  ASSERT_EQ(doc.engine().ReadStructure(), 0);
  Str255 seven = {1, '7'};
  Str255 ann = {3, 'A', 'n', 'n'};
  // The expected kinds of quoted values come from GuessValueType itself, so the test checks that
  // the engine asks it and doesn't fix its answers. The middle value, 3.5, is unquoted and must be
  // kind 1.
  EXPECT_EQ(doc.ImportKinds(), (std::vector<int>{doc.engine().GuessValueType(ann), 1,
                                                 doc.engine().GuessValueType(seven)}));
  // ReadStructure has read past row 1 to find its end, so it must return to the data start or the
  // first record would be lost.
  EXPECT_EQ(doc.settings().inputStream->GetPos(), doc.engine().dataStart);
  EXPECT_LT(doc.engine().total, 0) << "an estimate";
}

TEST_F(SylkReader, ColumnsStopAt511) {
  std::vector<std::string> cells;
  for (int x = 1; x <= 600; ++x)
    cells.push_back("C;Y1;X" + std::to_string(x) + ";K" + std::to_string(x));
  // The second row keeps ReadStructure from meeting "E" after row 1, which would make it answer
  // kIEEndOfData instead of 0.
  cells.push_back("C;Y2;X1;K2");
  SylkDocument doc(SylkDoc(cells));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  ASSERT_EQ(doc.engine().ReadStructure(), 0);
  EXPECT_EQ(doc.ImportKinds().size(), 511u);
  auto columns = doc.RecordInto(std::vector<UInt8>(511, 1));
  const Rows rows = doc.ReadAll(columns);
  ASSERT_EQ(rows.size(), 2u);
  // Index 510 is the last column kept, X511. The values at X512 to X600 have no column and are
  // dropped, and row 2 must still start in the first column.
  EXPECT_EQ(rows[0][510], "511");
  EXPECT_EQ(rows[1][0], "2");
}

TEST_F(SylkReader, StructureOfAOneRowDocumentMeetsTheEnd) {
  SylkDocument doc(SylkDoc({"C;Y1;X1;K1", "C;X2;K2"}));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  // kIEEndOfData isn't a failure here: the columns of the only row have been made and can be used.
  EXPECT_EQ(doc.engine().ReadStructure(), kIEEndOfData);
  EXPECT_EQ(doc.ImportKinds(), (std::vector<int>{1, 1}));
}

// One document with its expected records. Each row lists one string per column, and a column that
// no K value reached is the empty string.
struct ReadCase {
  const char* name;
  std::vector<std::string> cells;
  int columns;
  Rows rows;
};

TEST_F(SylkReader, CellsReachTheirColumns) {
  // The column position only moves forward: X raises it and each K fills it and steps on. In "X
  // never moves back", X2 puts "2" in column 2 and the position goes to 3; the later X1 is lower
  // and is ignored, so "1" lands in column 3.
  const std::vector<ReadCase> cases = {
      {"X moves to the column", {"C;Y1;X3;K5"}, 3, {{"", "", "5"}}},
      {"K moves to the next column", {"C;Y1;X1;K1;K2", "C;X3;K3"}, 3, {{"1", "2", "3"}}},
      {"X never moves back", {"C;Y1;X2;K2", "C;X1;K1"}, 3, {{"", "2", "1"}}},
      {"X beyond the last column drops the value", {"C;Y1;X1;K1", "C;X9;K9"}, 2, {{"1", ""}}},
      {"X before Y, as spreadsheets write",
       {"C;X1;Y1;K\"a\"", "C;X2;Y1;K1", "C;X1;Y2;K\"b\"", "C;X2;Y2;K2"},
       2,
       {{"a", "1"}, {"b", "2"}}},
      {"rows 1 and 3 give three records", {"C;Y1;X1;K1", "C;Y3;X1;K3"}, 1, {{"1"}, {""}, {"3"}}},
      {"K before any Y belongs to the row", {"C;X1;K1", "C;Y1;X2;K2"}, 2, {{"1", "2"}}},
      {"a doubled semicolon in quoted text is one", {"C;Y1;X1;K\"a;;b\";X2;K2"}, 2, {{"a;b", "2"}}},
      {"quotation marks inside stay, as a spreadsheet writes them",
       {"C;Y1;X1;K\"comma, and \"quotes\";; semi\"", "C;X2;K2"},
       2,
       {{"comma, and \"quotes\"; semi", "2"}}},
      {"a single semicolon ends a quoted value", {"C;Y1;X1;K\"a;X2;K2"}, 2, {{"a", "2"}}},
      {"unclosed quotation mark runs to the line end", {"C;Y1;X1;K\"abc"}, 1, {{"abc"}}},
      {"other records and fields are skipped",
       {"B;Y2;X2", "F;P0;FG0G;X1", "C;Y1;X1;N;K1;EA1*2", "O;L", "C;Y2;X1;K2"},
       1,
       {{"1"}, {"2"}}},
      {"F lines carry cells too", {"F;Y1;X1;K7"}, 1, {{"7"}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    SylkDocument doc(SylkDoc(c.cells));
    ASSERT_EQ(doc.engine().BeginRead(), 0);
    auto columns = doc.RecordInto(std::vector<UInt8>(size_t(c.columns), 0));
    EXPECT_EQ(doc.ReadAll(columns), c.rows);
    // Once "E" has been met the total is the exact, positive record count, including the empty
    // records made for missing row numbers.
    EXPECT_EQ(doc.engine().total, SInt32(c.rows.size()));
  }
}

TEST_F(SylkReader, UnquotedNumbersComeBackWithTheSystemSeparator) {
  struct Case {
    char separator;
    const char* value;
    const char* text;
  };
  // The last '.' is the decimal mark, so with ',' as separator "1.000.5" comes back as "1 000,5".
  // A value without '.' is left alone, which is why "1,234" keeps its comma.
  const std::vector<Case> cases = {
      {',', "1,234.5", "1 234,5"}, {'.', "1,234.5", "1 234.5"}, {',', "3.5", "3,5"},
      {',', "1,234", "1,234"},     {',', "-7", "-7"},           {',', "1.000.5", "1 000,5"},
  };
  SpreadsheetGlobalsGuard keep;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.separator) + " " + c.value);
    shell::AppGlobals().systemDecimalSeparator = c.separator;
    SylkDocument doc(SylkDoc({std::string("C;Y1;X1;K") + c.value}));
    ASSERT_EQ(doc.engine().BeginRead(), 0);
    auto columns = doc.RecordInto({1});
    EXPECT_EQ(doc.ReadAll(columns), Rows{{c.text}});
  }
}

TEST_F(SylkReader, AnEmptyDocumentHoldsNoRecord) {
  // What an export of no record writes: its identification and "E".
  SylkDocument doc(SylkDoc({}));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  // With no row at all, ReadStructure and the reading after it must both end without counting an
  // empty record.
  EXPECT_EQ(doc.engine().ReadStructure(), kIEEndOfData);
  auto columns = doc.RecordInto({0});
  EXPECT_EQ(doc.ReadAll(columns), Rows{});
  EXPECT_EQ(doc.engine().total, 0);
}

TEST_F(SylkReader, ASmallEstimateNeverEndsTheImportEarly) {
  // Row 1 is long, the other 450 rows short: the first estimate is far
  // below the rows there are. The total stays ahead of the rows read until
  // "E", where it becomes exact.
  std::vector<std::string> cells = {"C;Y1;X1;K\"" + std::string(200, 'w') + "\""};
  // Row 1 takes 212 bytes with its CR and the others 11 to 13. Dividing the document's nearly
  // 6,000 bytes by 212 gives about 28 records, far from the 451 there are.
  for (int r = 2; r <= 451; ++r) cells.push_back("C;Y" + std::to_string(r) + ";X1;K1");
  SylkDocument doc(SylkDoc(cells));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  ASSERT_EQ(doc.engine().ReadStructure(), 0);
  // Confirms that the estimate really is too small, as otherwise the loop below would prove
  // nothing.
  ASSERT_LT(-doc.engine().total, 100);
  auto columns = doc.RecordInto({0});
  SInt32 read = 0;
  SInt16 result = 0;
  while (result == 0) {
    // Moving the chunk start up to the count makes each record a chunk of its own, so the element
    // index stays at 0 however many rows are read.
    doc.engine().chunkStart = doc.engine().count;
    result = doc.engine().ReadRecord();
    if (result == 0) {
      EXPECT_GT(-doc.engine().total, doc.engine().count);
    }
    ++read;
    // Ends the test if the reader never reports the end of the data.
    ASSERT_LE(read, 452);
  }
  EXPECT_EQ(doc.engine().count, 451);
  EXPECT_EQ(doc.engine().total, 451);
}

TEST_F(SylkReader, LongValuesAreReadWholeAndNeverTakenForLines) {
  // A text written whole from its handle makes a cell line longer than 255
  // characters. Read in pieces, its rest would be a line of its own: here
  // one that begins with "E" (character 256 of the line) and would end the
  // data.
  const std::string text = std::string(245, 't') + "E;C;Y9" + std::string(100, 'u');
  // The same text as the document holds it, with both semicolons doubled. The cell line has ten
  // characters before the text, so after 245 letters the "E" is character 256.
  const std::string written = std::string(245, 't') + "E;;C;;Y9" + std::string(100, 'u');
  SylkDocument doc(
      SylkDoc({"C;Y1;X1;K\"" + written + "\"", "C;X2;K1", "C;Y2;X1;K\"b\"", "C;X2;K2"}));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  ASSERT_EQ(doc.engine().ReadStructure(), 0);
  EXPECT_EQ(doc.ImportKinds().size(), 2u);
  auto columns = doc.RecordInto({2, 1});
  const Rows rows = doc.ReadAll(columns);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0][0] == text);
  EXPECT_EQ(rows[0][1], "1");
  EXPECT_EQ(rows[1], (std::vector<std::string>{"b", "2"}));
}

TEST_F(SylkReader, SkipRecordStepsOverOneRow) {
  SylkDocument doc(SylkDoc({"C;Y1;X1;K1", "C;X2;K1", "C;Y2;X1;K2", "C;Y3;X1;K3"}));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  auto columns = doc.RecordInto({0});
  // Row 1 has two cell lines, so one skip must pass both. Skipped rows still count, which is why
  // the count is 3 after a single record has been read.
  ASSERT_EQ(doc.engine().SkipRecord(), 0);
  ASSERT_EQ(doc.engine().SkipRecord(), 0);
  EXPECT_EQ(doc.ReadAll(columns), Rows{{"3"}});
  EXPECT_EQ(doc.engine().count, 3);
}

TEST_F(SylkRoundTrip, OurDocumentsReadBackOnBothPlatforms) {
  // The last name holds two semicolons in a row, written as four, and ends with a quotation mark,
  // so its cell ends with two and the reader may drop only one. The empty name is written as a
  // bare K and must come back empty without shifting the amount beside it.
  const std::vector<std::string> names = {"Ann", "a;b", "", "say \"hi\";; \"x\""};
  const std::vector<std::string> amounts = {"3.5", "-2", "0", "1000"};
  for (UInt8 platform : {UInt8(1), UInt8(2)}) {
    SCOPED_TRACE(int(platform));
    SylkDocument out(platform, {new ScriptedColumn(0, names), new ScriptedColumn(1, amounts)});
    out.engine().chunkStart = 0;
    ASSERT_EQ(out.engine().BeginWrite(), 0);
    for (SInt32 i = 0; i < 4; ++i) ASSERT_EQ(out.engine().WriteRecord(i), 0);
    ASSERT_EQ(out.engine().EndWrite(), 0);
    SylkDocument in(out.Written(), platform);
    ASSERT_EQ(in.engine().BeginRead(), 0);
    ASSERT_EQ(in.engine().ReadStructure(), 0);
    ASSERT_EQ(in.ImportKinds().size(), 2u);
    // The amounts were written unquoted, so their column comes back as kind 1.
    EXPECT_EQ(in.ImportKinds()[1], 1);
    auto columns = in.RecordInto({0, 1});
    const auto rows = in.ReadAll(columns);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t r = 0; r < 4; ++r)
      EXPECT_EQ(rows[r], (std::vector<std::string>{names[r], amounts[r]}));
  }
}

}  // namespace
}  // namespace importexport::test
