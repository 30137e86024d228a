/*
 * Checks the DIF engine from both sides: what it writes from scripted export columns, and what it
 * makes of documents assembled here as text. Small builders give the header, records and end
 * marker as lines and join them, so one set of builders supplies both the expected output of the
 * writer and the input of the reader. Reader tests call BeginRead first, then ReadStructure or a
 * set of recording columns, then read or skip records. Writer tests set the engine's total and
 * chunkStart by hand where an export would have set them, and the round trips feed written bytes
 * to a second engine.
 */
#include "importexport/formats/DifIE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importexport/formats/SpreadsheetTestSupport.h"

namespace importexport::test {
namespace {

class DifTitle : public SpreadsheetTest {};
class DifWriter : public SpreadsheetTest {};
class DifReader : public SpreadsheetTest {};
class DifRoundTrip : public SpreadsheetTest {};

using DifDocument = SpreadsheetDocument<DIF_IE, kIEFormatDIF>;
using Rows = std::vector<std::vector<std::string>>;

// The header our writer makes for `records` records of `columns` columns.
std::vector<std::string> DifHeader(int records, int columns) {
  // DifHeader(3, 2) puts "0,3" under VECTORS and "0,2" under TUPLES. The title line follows the
  // current version word, so expected text must be built while that word is the one the writer
  // saw.
  return {"TABLE",
          "0,1",
          "\"" + ImportExportDocumentTitle() + "\"",
          "VECTORS",
          "0," + std::to_string(records),
          "\"\"",
          "TUPLES",
          "0," + std::to_string(columns),
          "\"\"",
          "DATA",
          "0,0",
          "\"\""};
}

// The header is taken by value because the data lines are appended to it. With empty data the
// result is the header alone, whose length is the offset of the first data byte.
std::string DifDoc(std::vector<std::string> header, const std::vector<std::string>& data) {
  header.insert(header.end(), data.begin(), data.end());
  return CrLines(header);
}

// A header in the spreadsheet order: VECTORS the columns, TUPLES the rows.
std::vector<std::string> SpreadsheetHeader(int rows, int columns) {
  // SpreadsheetHeader(3, 2) gives VECTORS 2 and TUPLES 3. Before a first record of two values,
  // TUPLES differs from the count and VECTORS equals it, which is the condition for the reader to
  // swap them.
  return {"TABLE",
          "0,1",
          "\"\"",
          "VECTORS",
          "0," + std::to_string(columns),
          "\"\"",
          "TUPLES",
          "0," + std::to_string(rows),
          "\"\"",
          "DATA",
          "0,0",
          "\"\""};
}

// Values are given as raw lines, two to a value, and nothing is checked or quoted. That lets a
// test write an unknown value type, or quotation marks left undoubled inside a string.
std::vector<std::string> DifRecord(const std::vector<std::string>& values) {
  std::vector<std::string> lines = {"-1,0", "BOT"};
  lines.insert(lines.end(), values.begin(), values.end());
  return lines;
}

// Concatenates groups of lines in the order given. A record must come before kEnd, since the
// reader stops at "EOD".
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<std::string> kEnd = {"-1,0", "EOD"};

TEST_F(DifTitle, EndsWithTheLastThreeDigitsOfTheVersionWord) {
  // The version word is shared by the whole program, so the guard is set up before the test first
  // changes it.
  SpreadsheetGlobalsGuard keep;
  // The last three hexadecimal digits of the word are 1, 2 and 3, giving "1.2.3"; the higher
  // digits must leave no trace in the ending.
  shell::AppGlobals().versionWord = 0xF0010123;
  const std::string title = ImportExportDocumentTitle();
  // A shorter title would make size() - 5 wrap round to a huge unsigned offset, and substr would
  // throw; the assertion ends the test before that.
  ASSERT_GE(title.size(), 5u);
  EXPECT_EQ(title.substr(title.size() - 5), "1.2.3");
  // 0x8AF must give "8.A.F": each digit stays a single hexadecimal character in upper case, not a
  // decimal number such as 10 or 15.
  shell::AppGlobals().versionWord = 0xF00108AF;
  const std::string hex = ImportExportDocumentTitle();
  EXPECT_EQ(hex.substr(hex.size() - 5), "8.A.F");
}

TEST_F(DifWriter, WritesHeaderRecordsAndTailInOurCountOrder) {
  // Three records of an alpha and a real column: VECTORS counts the records,
  // TUPLES the columns. An empty number is "0," and "V"; an empty string two
  // quotation marks; a quotation mark inside a string is written doubled.
  DifDocument doc(1, {new ScriptedColumn(0, {"Ann", "", "say \"hi\""}),
                      new ScriptedColumn(1, {"3.5", "", "-7"})});
  // BeginWrite takes the VECTORS count from the total, not from the columns' values, so it has to
  // be set before the header is written.
  doc.engine().total = 3;
  doc.engine().chunkStart = 0;
  ASSERT_EQ(doc.engine().BeginWrite(), 0);
  for (SInt32 i = 0; i < 3; ++i) ASSERT_EQ(doc.engine().WriteRecord(i), 0);
  ASSERT_EQ(doc.engine().EndWrite(), 0);
  // The whole document is compared, so an extra line or a missing end marker fails too. The last
  // string ends in three quotation marks: two for the one inside the text and one that closes it.
  EXPECT_EQ(
      doc.Written(),
      DifDoc(DifHeader(3, 2), Join({DifRecord({"1,0", "\"Ann\"", "0,3.5", "V"}),
                                    DifRecord({"1,0", "\"\"", "0,", "V"}),
                                    DifRecord({"1,0", "\"say \"\"hi\"\"\"", "0,-7", "V"}), kEnd})));
}

TEST_F(DifWriter, ValueFormByKind) {
  // Numbers (real, integer, longint, 8-byte integer) are numbers; every
  // other kind is a string of its export text. A text column writes its
  // handle whole, however long; no handle gives an empty string.
  const std::string longText(300, 'x');
  // The cell is the text the scripted column exports, and lines are the two lines expected for it,
  // without the record's opening lines.
  struct Case {
    UInt8 kind;
    std::string cell;
    std::vector<std::string> lines;
  };
  // The numbers are chosen by width: -70000 does not fit 16 bits and 9000000000 does not fit 32,
  // so a narrowing on the way out would show. The 300 characters of the text column exceed what a
  // Str255 can hold.
  const std::vector<Case> cases = {
      {1, "2.25", {"0,2.25", "V"}},
      {8, "12", {"0,12", "V"}},
      {9, "-70000", {"0,-70000", "V"}},
      {25, "9000000000", {"0,9000000000", "V"}},
      {0, "Ann", {"1,0", "\"Ann\""}},
      {24, "fix", {"1,0", "\"fix\""}},
      {4, "12/03/2020", {"1,0", "\"12/03/2020\""}},
      {11, "10:20:30", {"1,0", "\"10:20:30\""}},
      {6, "True", {"1,0", "\"True\""}},
      {2, longText, {"1,0", "\"" + longText + "\""}},
      {2, "", {"1,0", "\"\""}},
      {3, "", {"1,0", "\"\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    DifDocument doc(1, {new ScriptedColumn(c.kind, {c.cell})});
    // WriteRecord is called without BeginWrite, so the output holds one record and no header.
    doc.engine().chunkStart = 0;
    ASSERT_EQ(doc.engine().WriteRecord(0), 0);
    EXPECT_EQ(doc.Written(), CrLines(DifRecord(c.lines)));
  }
}

TEST_F(DifWriter, PlatformDecidesLineEndsAndTheCharacterSet) {
  // On platform 2 every value goes out in Windows Latin (é: Mac Roman 0x8E,
  // Windows 0xE9), as a spreadsheet reads a document of that platform;
  // platform 1 writes the Mac Roman bytes as they are.
  struct Case {
    UInt8 platform;
    UInt8 kind;
    std::string expected;
  };
  const std::string e = "\x8E";
  // The last case puts é in a real column: the text of a number goes through the same conversion
  // as a string, although no ordinary number contains such a character.
  const std::vector<Case> cases = {
      {1, 0, "1,0\r\"\x8E\"\r"},     {2, 0, "1,0\r\n\"\xE9\"\r\n"}, {2, 24, "1,0\r\n\"\xE9\"\r\n"},
      {2, 2, "1,0\r\n\"\xE9\"\r\n"}, {2, 4, "1,0\r\n\"\xE9\"\r\n"}, {2, 1, "0,\xE9\r\nV\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("platform " + std::to_string(c.platform) + " kind " + std::to_string(c.kind));
    DifDocument doc(c.platform, {new ScriptedColumn(c.kind, {e})});
    doc.engine().chunkStart = 0;
    ASSERT_EQ(doc.engine().WriteRecord(0), 0);
    const std::string end = c.platform == 2 ? "\r\n" : "\r";
    EXPECT_EQ(doc.Written(), "-1,0" + end + "BOT" + end + c.expected);
  }
}

TEST_F(DifWriter, PlatformTwoWritesWindowsLatinThatReadsBack) {
  // "Zoë Ünal €, café, ß" in Mac Roman, and in Windows Latin.
  const std::string mac = "Zo\x91 \x86nal \xDB, caf\x8E, \xA7";
  // A hexadecimal escape in a C++ literal takes in every hexadecimal digit after it. The escapes
  // here are followed by a space, punctuation or a letter past f; a letter from a to f would need
  // the literal split.
  const std::string windows = "Zo\xEB \xDCnal \x80, caf\xE9, \xDF";
  DifDocument out(2, {new ScriptedColumn(0, {mac})});
  out.engine().total = 1;
  out.engine().chunkStart = 0;
  ASSERT_EQ(out.engine().BeginWrite(), 0);
  ASSERT_EQ(out.engine().WriteRecord(0), 0);
  ASSERT_EQ(out.engine().EndWrite(), 0);
  const std::string written = out.Written();
  // Searching for the closing quotation mark together with CR LF checks the converted text and the
  // platform's line end at once.
  EXPECT_NE(written.find("\"" + windows + "\"\r\n"), std::string::npos) << written;
  // The reading engine must be given the same platform: under platform 1 the Windows bytes would
  // come back unconverted.
  DifDocument in(written, 2);
  ASSERT_EQ(in.engine().BeginRead(), 0);
  auto columns = in.RecordInto({0});
  EXPECT_EQ(in.ReadAll(columns), (std::vector<std::vector<std::string>>{{mac}}));
}

// One document and the result BeginRead must give for it; the column count is compared for
// accepted documents alone.
struct HeaderCase {
  const char* name;
  std::string doc;
  SInt16 result;
  SInt32 columns;  // when accepted
};

TEST_F(DifReader, HeaderAcceptsOrRefuses) {
  // With two records of two values both conventions give the same header, so these cases test the
  // sections and not the order of the counts.
  const auto records2 = Join(
      {DifRecord({"1,0", "\"a\"", "0,1", "V"}), DifRecord({"1,0", "\"b\"", "0,2", "V"}), kEnd});
  // Three records of two values tell the conventions apart: a reader that took TUPLES as it stands
  // would report 3 columns for the spreadsheet order.
  const auto records3x2 =
      Join({DifRecord({"1,0", "\"a\"", "0,1", "V"}), DifRecord({"1,0", "\"b\"", "0,2", "V"}),
            DifRecord({"1,0", "\"c\"", "0,3", "V"}), kEnd});
  // In the case of line feeds alone, ReadLine drops them and finds no carriage return, so the
  // document is one long line that begins with TABLE but is not equal to it. The result is
  // therefore "not this format" and not "end of data", which is for a document that breaks off
  // after a valid start.
  const std::vector<HeaderCase> cases = {
      {"our order", DifDoc(DifHeader(3, 2), records3x2), 0, 2},
      {"spreadsheet order", DifDoc(SpreadsheetHeader(3, 2), records3x2), 0, 2},
      {"square", DifDoc(DifHeader(2, 2), records2), 0, 2},
      {"a comment section is skipped",
       DifDoc({"TABLE", "0,1", "\"\"", "LABEL", "1,0", "\"x\"", "VECTORS", "0,2", "\"\"", "TUPLES",
               "0,2", "\"\"", "DATA", "0,0", "\"\""},
              records2),
       0, 2},
      {"a title longer than a line of 255",
       DifDoc({"TABLE", "0,1", "\"" + std::string(300, 'T') + "\"", "VECTORS", "0,2", "\"\"",
               "TUPLES", "0,2", "\"\"", "DATA", "0,0", "\"\""},
              records2),
       0, 2},
      {"TUPLES before VECTORS",
       DifDoc({"TABLE", "0,1", "\"\"", "TUPLES", "0,2", "\"\"", "VECTORS", "0,2", "\"\"", "DATA",
               "0,0", "\"\""},
              records2),
       0, 2},
      {"first section not TABLE",
       DifDoc({"VECTORS", "0,2", "\"\"", "TABLE", "0,1", "\"\"", "TUPLES", "0,2", "\"\"", "DATA",
               "0,0", "\"\""},
              records2),
       kIENotThisFormat, 0},
      {"no TUPLES before DATA",
       DifDoc({"TABLE", "0,1", "\"\"", "VECTORS", "0,2", "\"\"", "DATA", "0,0", "\"\""}, records2),
       kIENotThisFormat, 0},
      {"ends inside the header", CrLines({"TABLE", "0,1", "\"\"", "VECTORS", "0,2"}), kIEEndOfData,
       0},
      {"empty document", "", kIEEndOfData, 0},
      {"lower-case topic", DifDoc({"table", "0,1", "\"\""}, {}), kIENotThisFormat, 0},
      {"line feeds alone end no line",
       "TABLE\n0,1\n\"\"\nVECTORS\n0,2\n\"\"\nTUPLES\n0,2\n\"\"\nDATA\n0,0\n\"\"\n-1,0\nEOD\n",
       kIENotThisFormat, 0},
      {"comma-separated text", "Name,Amount\rAnn,3\r", kIENotThisFormat, 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    DifDocument doc(c.doc);
    EXPECT_EQ(doc.engine().BeginRead(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(doc.engine().columnCount, c.columns);
      // Checking the convention means reading ahead through the first record, so this also proves
      // the stream was put back afterwards.
      EXPECT_EQ(doc.settings().inputStream->GetPos(), doc.engine().dataStart);
    } else {
      // A refused document must be left at its beginning, so that another format can examine it
      // from there.
      EXPECT_EQ(doc.settings().inputStream->GetPos(), 0);
    }
  }
}

TEST_F(DifReader, CountsAreThirtyTwoBitAndNeverNegative) {
  struct Case {
    std::string vectors;
    SInt32 total;
  };
  // The header's record count is an estimate ("at least"): negative total.
  const std::vector<Case> cases = {{"0,40000", -40000}, {"0,-5", 0}, {"0,70000", -70000}};
  // 40000 and 70000 are both beyond 16 bits: cut to a signed 16-bit number they would become
  // -25536 and 4464. A count of -5 becomes 0 and does not turn into an estimate of 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vectors);
    DifDocument doc(DifDoc({"TABLE", "0,1", "\"\"", "VECTORS", c.vectors, "\"\"", "TUPLES", "0,1",
                            "\"\"", "DATA", "0,0", "\"\""},
                           Join({DifRecord({"0,1", "V"}), kEnd})));
    ASSERT_EQ(doc.engine().BeginRead(), 0);
    EXPECT_EQ(doc.engine().total, c.total);
    EXPECT_EQ(doc.engine().columnCount, 1);
  }
}

TEST_F(DifReader, StructureMakesAColumnPerStringOrNumberOfTheFirstRecord) {
  // A value of another type (2 here) makes no column.
  DifDocument doc(
      DifDoc(DifHeader(1, 4),
             Join({DifRecord({"1,0", "\"a\"", "0,1.5", "V", "2,0", "\"?\"", "0,7", "V"}), kEnd})));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  ASSERT_EQ(doc.engine().ReadStructure(), 0);
  // Four values give three columns, as the value of type 2 is left out, while TUPLES still counts
  // it.
  EXPECT_EQ(doc.ImportKinds(), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(doc.settings().inputStream->GetPos(), doc.engine().dataStart);
  // Examining the first record for its structure must not count as importing it.
  EXPECT_EQ(doc.engine().count, 0);
}

TEST_F(DifReader, ColumnsStopAt511AndTheOtherValuesAreSteppedOver) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  // The two records hold different ranges of numbers, so a value taken from the wrong record or
  // position is recognised by its text.
  for (int v = 0; v < 600; ++v) {
    first.insert(first.end(), {"0," + std::to_string(v), "V"});
    second.insert(second.end(), {"0," + std::to_string(1000 + v), "V"});
  }
  DifDocument doc(DifDoc(DifHeader(2, 600), Join({DifRecord(first), DifRecord(second), kEnd})));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  ASSERT_EQ(doc.engine().ReadStructure(), 0);
  ASSERT_EQ(doc.ImportKinds().size(), 511u);
  auto columns = doc.RecordInto(std::vector<UInt8>(511, 1));
  const Rows rows = doc.ReadAll(columns);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][510], "510");
  // The first record has 89 values beyond the 511 columns. Had they not been stepped over, the
  // second record would begin with "511" instead of "1000".
  EXPECT_EQ(rows[1][0], "1000");
  EXPECT_EQ(rows[1][510], "1510");
}

TEST_F(DifReader, ValuesAsTheColumnsReceiveThem) {
  // Strings lose their first and last characters, and a doubled quotation
  // mark inside reads as one (a single one, as older writers left it,
  // stays); a number's text is the rest of its type line (empty for an
  // empty number), its "V" line is dropped.
  DifDocument doc(DifDoc(
      DifHeader(4, 2),
      Join({DifRecord({"1,0", "\"Ann\"", "0,3.5", "V"}), DifRecord({"1,0", "\"\"", "0,", "V"}),
            DifRecord({"1,0", "\"say \"hi\"\"", "0,-7", "V"}),
            DifRecord({"1,0", "\"say \"\"hi\"\"; \"\"\"\"\"", "0,1", "V"}), kEnd})));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  auto columns = doc.RecordInto({0, 1});
  EXPECT_EQ(doc.ReadAll(columns),
            (std::vector<std::vector<std::string>>{
                {"Ann", "3.5"}, {"", ""}, {"say \"hi\"", "-7"}, {"say \"hi\"; \"\"", "1"}}));
  EXPECT_EQ(doc.engine().count, 4);
  // The header's 4 is held as -4 while it is an estimate; meeting "EOD" makes it the positive,
  // exact count.
  EXPECT_EQ(doc.engine().total, 4);
}

TEST_F(DifReader, PlatformTwoReadsWindowsLatin) {
  struct Case {
    UInt8 platform;
    std::string expected;
  };
  // The same two bytes are read under both platforms: platform 2 turns 0xE9 and 0x80 into the Mac
  // Roman 0x8E and 0xDB, platform 1 passes them on unchanged.
  for (const Case& c : std::vector<Case>{{2, "caf\x8E \xDB"}, {1, "caf\xE9 \x80"}}) {
    SCOPED_TRACE(int(c.platform));
    DifDocument doc(DifDoc(DifHeader(1, 1), Join({DifRecord({"1,0", "\"caf\xE9 \x80\""}), kEnd})),
                    c.platform);
    ASSERT_EQ(doc.engine().BeginRead(), 0);
    auto columns = doc.RecordInto({0});
    EXPECT_EQ(doc.ReadAll(columns), (std::vector<std::vector<std::string>>{{c.expected}}));
  }
}

TEST_F(DifReader, DataEndsAtEodWhateverTheCountSays) {
  struct Case {
    const char* name;
    int headerRecords;
    int records;
  };
  // With no records at all the first record has 0 values, which neither count equals, so the
  // counts are not swapped and the end marker is met at once.
  const std::vector<Case> cases = {{"count too high", 5, 2},
                                   {"count too low", 1, 3},
                                   {"count zero", 0, 2},
                                   {"no records", 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> data;
    for (int r = 0; r < c.records; ++r) {
      auto rec = DifRecord({"0," + std::to_string(r + 1), "V"});
      data.insert(data.end(), rec.begin(), rec.end());
    }
    data.insert(data.end(), kEnd.begin(), kEnd.end());
    DifDocument doc(DifDoc(DifHeader(c.headerRecords, 1), data));
    ASSERT_EQ(doc.engine().BeginRead(), 0);
    auto columns = doc.RecordInto({1});
    const auto rows = doc.ReadAll(columns);
    ASSERT_EQ(int(rows.size()), c.records);
    for (int r = 0; r < c.records; ++r) EXPECT_EQ(rows[r][0], std::to_string(r + 1));
    EXPECT_EQ(doc.engine().total, c.records) << "exact once the end is met";
  }
}

TEST_F(DifReader, TotalStaysAheadOfTheRecordsUntilTheEnd) {
  // While the data goes on the total is at least one more record, so the
  // import loop asks for the next record even past a small header count.
  std::vector<std::string> data;
  for (int r = 0; r < 5; ++r) {
    auto rec = DifRecord({"0,1", "V"});
    data.insert(data.end(), rec.begin(), rec.end());
  }
  data.insert(data.end(), kEnd.begin(), kEnd.end());
  DifDocument doc(DifDoc(DifHeader(1, 1), data));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  doc.RecordInto({1});
  for (int r = 1; r <= 5; ++r) {
    // Moving chunkStart up to count makes each record the first of a new chunk, so the test does
    // not depend on how many records a chunk holds.
    doc.engine().chunkStart = doc.engine().count;
    ASSERT_EQ(doc.engine().ReadRecord(), 0);
    // The total is negative while the end is unknown, so it is negated for the comparison. After
    // the first record a header count of 1 is no longer enough: the estimate must be at least 2.
    EXPECT_GT(-doc.engine().total, doc.engine().count);
  }
  // The fifth record still returned 0, although "EOD" follows it directly. The end is found by the
  // next call, which then sets the exact total.
  EXPECT_EQ(doc.engine().ReadRecord(), kIEEndOfData);
  EXPECT_EQ(doc.engine().total, 5);
}

TEST_F(DifReader, RecordCutByTheEndCountsWithEmptyValuesAfterTheCut) {
  const std::string whole =
      DifDoc(DifHeader(2, 3), Join({DifRecord({"1,0", "\"a\"", "0,1", "V", "1,0", "\"z\""}),
                                    DifRecord({"1,0", "\"b\"", "0,2", "V", "1,0", "\"y\""})}));
  // Cut after the second record's number line.
  const std::string cut = whole.substr(0, whole.find("0,2\r", whole.find("BOT")) + 4);
  // The search for "0,2" starts at the first "BOT" because the header's VECTORS line has the same
  // text. The cut keeps that line's carriage return but loses the "V" line and the last string, so
  // the number is still expected and the string comes back empty.
  DifDocument doc(cut);
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  auto columns = doc.RecordInto({0, 1, 0});
  EXPECT_EQ(doc.ReadAll(columns),
            (std::vector<std::vector<std::string>>{{"a", "1", "z"}, {"b", "2", ""}}));
  EXPECT_EQ(doc.engine().total, 2);
}

TEST_F(DifReader, EveryCutOfADocumentKeepsTheRecordsBeforeIt) {
  // Cut a sound document at every byte: the records wholly before the cut
  // come back as written, a record counts once the type line of its first
  // value was read, and the total is exact at the end.
  const std::vector<std::vector<std::string>> values = {{"Ann", "3.5"}, {"Bob", "4"}, {"Cy", "-1"}};
  std::vector<std::string> data;
  for (const auto& v : values) {
    auto rec = DifRecord({"1,0", "\"" + v[0] + "\"", "0," + v[1], "V"});
    data.insert(data.end(), rec.begin(), rec.end());
  }
  data.insert(data.end(), kEnd.begin(), kEnd.end());
  const std::string whole = DifDoc(DifHeader(3, 2), data);
  // Cuts inside the header are left out, as BeginRead refuses those; from here on it must succeed
  // at every length.
  const size_t dataStart = DifDoc(DifHeader(3, 2), {}).size();
  for (size_t cut = dataStart; cut <= whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::string doc_bytes = whole.substr(0, cut);
    DifDocument doc(doc_bytes);
    ASSERT_EQ(doc.engine().BeginRead(), 0);
    auto columns = doc.RecordInto({0, 1});
    const auto rows = doc.ReadAll(columns);
    // The expected number of records is worked out from the uncut text. The type line starts 4
    // bytes after "BOT", and a record counts once the cut reaches the carriage return ending that
    // line, even if the return itself is cut off.
    size_t begun = 0;
    for (size_t at = whole.find("BOT\r", dataStart); at != std::string::npos;
         at = whole.find("BOT\r", at + 1))
      if (cut >= whole.find('\r', at + 4)) ++begun;
    ASSERT_EQ(rows.size(), begun);
    // The last record may be incomplete and is not compared. Writing r + 1 < size, and not r <
    // size - 1, keeps the loop from running when there are no rows, where the unsigned subtraction
    // would wrap.
    for (size_t r = 0; r + 1 < rows.size(); ++r) EXPECT_EQ(rows[r], values[r]);
    EXPECT_EQ(doc.engine().total, SInt32(rows.size()));
  }
}

TEST_F(DifReader, LongStringsAreReadWholeAndKeepTheLinesInStep) {
  // Text values are written whole from their handles, so a string line may
  // pass 255 characters: it is read whole (up to 32,767 characters, the
  // rest of a longer line dropped) and the next line is still the next
  // value, also when the record is skipped.
  struct Case {
    size_t length;
    size_t kept;
  };
  // With its two quotation marks, a text of 253 characters makes a line of exactly 255 and one of
  // 254 a line of 256, the two sides of the Str255 limit. Of 40000 characters the last 7233 are
  // dropped.
  for (const Case& c :
       std::vector<Case>{{253, 253}, {254, 254}, {300, 300}, {32767, 32767}, {40000, 32767}}) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'L');
    const auto data = Join({DifRecord({"1,0", "\"" + text + "\"", "0,1", "V"}),
                            DifRecord({"1,0", "\"next\"", "0,2", "V"}), kEnd});
    DifDocument doc(DifDoc(DifHeader(2, 2), data));
    ASSERT_EQ(doc.engine().BeginRead(), 0);
    EXPECT_EQ(doc.engine().columnCount, 2);
    auto columns = doc.RecordInto({2, 1});
    const Rows rows = doc.ReadAll(columns);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].size(), c.kept);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of up to 32,767
    // characters.
    EXPECT_TRUE(rows[0][0] == text.substr(0, c.kept));
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[1], (std::vector<std::string>{"next", "2"}));
    // A fresh document is needed because the first was read to its end. Skipping has to pass the
    // same long line, or the next read would start in the middle of the text.
    DifDocument skipped(DifDoc(DifHeader(2, 2), data));
    ASSERT_EQ(skipped.engine().BeginRead(), 0);
    auto second = skipped.RecordInto({2, 1});
    ASSERT_EQ(skipped.engine().SkipRecord(), 0);
    EXPECT_EQ(skipped.ReadAll(second), (Rows{{"next", "2"}}));
  }
}

TEST_F(DifReader, SkipRecordStepsOverOneRecord) {
  DifDocument doc(DifDoc(DifHeader(3, 2), Join({DifRecord({"1,0", "\"a\"", "0,1", "V"}),
                                                DifRecord({"1,0", "\"b\"", "0,2", "V"}),
                                                DifRecord({"1,0", "\"c\"", "0,3", "V"}), kEnd})));
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  auto columns = doc.RecordInto({0, 1});
  ASSERT_EQ(doc.engine().SkipRecord(), 0);
  ASSERT_EQ(doc.engine().SkipRecord(), 0);
  EXPECT_EQ(doc.engine().count, 2);
  // The recording columns receive the third record alone: skipped records advance the count but
  // deliver no values.
  EXPECT_EQ(doc.ReadAll(columns), (std::vector<std::vector<std::string>>{{"c", "3"}}));
  EXPECT_EQ(doc.engine().SkipRecord(), kIEEndOfData);
  // Skipped and read records both count towards the exact total: two skipped and one read.
  EXPECT_EQ(doc.engine().total, 3);
}

TEST_F(DifRoundTrip, OurDocumentsReadBackOnBothPlatforms) {
  // The accented letters exist in both character sets, so they survive the conversion on platform
  // 2. The text q"q is doubled when written and must come back with a single quotation mark.
  const std::vector<std::string> names = {"Ann", "caf\x8E \x8D\x88", "", "q\"q"};
  // "1e3" must return as written, which shows that a number's text is carried over and not
  // reformatted. The first amount is a real number so that the second column is recognised as
  // real.
  const std::vector<std::string> amounts = {"3.5", "", "-2", "1e3"};
  for (UInt8 platform : {UInt8(1), UInt8(2)}) {
    SCOPED_TRACE(int(platform));
    DifDocument out(platform, {new ScriptedColumn(0, names), new ScriptedColumn(1, amounts)});
    out.engine().total = 4;
    out.engine().chunkStart = 0;
    ASSERT_EQ(out.engine().BeginWrite(), 0);
    for (SInt32 i = 0; i < 4; ++i) ASSERT_EQ(out.engine().WriteRecord(i), 0);
    ASSERT_EQ(out.engine().EndWrite(), 0);
    DifDocument in(out.Written(), platform);
    ASSERT_EQ(in.engine().BeginRead(), 0);
    // ReadStructure leaves the stream at the data start, so the records can be read straight after
    // it without another BeginRead.
    ASSERT_EQ(in.engine().ReadStructure(), 0);
    EXPECT_EQ(in.ImportKinds(), (std::vector<int>{0, 1}));
    auto columns = in.RecordInto({0, 1});
    const auto rows = in.ReadAll(columns);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t r = 0; r < 4; ++r)
      EXPECT_EQ(rows[r], (std::vector<std::string>{names[r], amounts[r]}));
  }
}

}  // namespace
}  // namespace importexport::test
