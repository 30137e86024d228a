// Delimited text: the columns a document gives (titles, header lines, kinds
// guessed from the first record), the records it gives, and the bytes an
// export writes.
#include "importexport/formats/TextIE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/DateTimeText.h"
#include "importexport/formats/TextDocumentTestSupport.h"

namespace {

using textformats::test::GivingColumn;
using textformats::test::NotingColumn;
using textformats::test::TextDocumentTest;
using Rows = std::vector<std::vector<std::string>>;

// Adds nothing to the shared fixture, so Open, settings_, stream_ and the column helpers used
// below are all inherited.
class DelimitedTextTest : public TextDocumentTest {};

TEST_F(DelimitedTextTest, RecordsOfADocument) {
  const std::string longValue(300, 'L');
  // The cut at 32,767 bytes falls exactly between the M's and the N's. The 1,000 N's then arrive
  // as a value of their own, still long enough for a handle, so two delimited values fill three
  // columns.
  const std::string tooLong = std::string(32767, 'M') + std::string(1000, 'N');
  struct Case {
    const char* what;
    std::string document;
    // How many receiving columns are attached. Each expected row has this many values, whatever
    // number the document's line holds.
    int columns;
    // An "H:" prefix marks a value that reached its column through a handle instead of a short
    // text.
    Rows rows;
    // The exact, positive total once the end of the document has been met.
    SInt32 total;
  };
  const std::vector<Case> cases = {
      {"tab and CR; the last record has no delimiter",
       "a\tb\rc\td",
       2,
       {{"a", "b"}, {"c", "d"}},
       2},
      {"the last record ends with its delimiter", "a\tb\rc\td\r", 2, {{"a", "b"}, {"c", "d"}}, 2},
      {"an empty line is a record of empty values, but not at the very end",
       "a\tb\r\rc\td\r\r",
       2,
       {{"a", "b"}, {"", ""}, {"c", "d"}},
       3},
      {"extra values are dropped, missing ones empty",
       "a\tb\tc\rd\r",
       2,
       {{"a", "b"}, {"d", ""}},
       2},
      {"line feeds inside values are dropped", "a\nb\tc\n\r", 2, {{"ab", "c"}}, 1},
      {"the end inside a record keeps what was read",
       "a\tb\rc",
       3,
       {{"a", "b", ""}, {"c", "", ""}},
       2},
      {"an empty value before the delimiter", "\tb\r", 2, {{"", "b"}}, 1},
      {"a value of 255 bytes and more is read whole through a handle",
       longValue + "\tz\r",
       2,
       {{"H:" + longValue, "z"}},
       1},
      {"exactly 255 bytes", std::string(255, 'e') + "\r", 1, {{"H:" + std::string(255, 'e')}}, 1},
      {"a value beyond 32,767 bytes is cut, its rest read as the next value",
       tooLong + "\tz\r",
       3,
       {{"H:" + tooLong.substr(0, 32767), "H:" + tooLong.substr(32767), "z"}},
       1},
      {"an empty document has no record", "", 1, {}, 0},
  };
  for (const Case& c : cases) {
    IE& engine = Open<TEXT_IE>(c.document);
    const auto columns = NoteColumns(c.columns);
    // The status of the last read. It is the end-of-data code whether or not the final record has
    // its delimiter, so callers can't use it to tell the two apart.
    SInt16 last = 0;
    EXPECT_EQ(ReadAll(engine, columns, &last), c.rows) << c.what;
    EXPECT_EQ(last, kIEEndOfData) << c.what;
    EXPECT_EQ(engine.total, c.total) << c.what;
  }
}

TEST_F(DelimitedTextTest, AWindowsDocumentIsDetectedAndReadAsMacRoman) {
  // Byte E9 is e-acute in Windows-1252 and 8E is the same letter in Mac Roman, so the rows
  // expected below prove the conversion.
  TEXT_IE& engine = Open<TEXT_IE>("caf\xE9\tb\r\nc\td\r\n");
  ASSERT_EQ(engine.BeginRead(), 0);
  EXPECT_EQ(settings_->platform, 2);
  // The delimiter is a zero-terminated string, unlike the length-prefixed title text of the export
  // test.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(settings_->recordDelimiter)), "\r\n");
  // BeginRead has just replaced the record delimiter, so the lengths are measured again before any
  // record is read.
  engine.MeasureDelimiters();
  const auto columns = NoteColumns(2);
  EXPECT_EQ(ReadAll(engine, columns), (Rows{{"caf\x8E", "b"}, {"c", "d"}}));
  EXPECT_EQ(engine.total, 2);
}

TEST_F(DelimitedTextTest, SkippingCountsTheRecordsThatReadingCounts) {
  // Empty lines, a last record without delimiter, a long value.
  const std::string document = "a\r\r" + std::string(400, 'x') + "\tb\r\rlast";
  TEXT_IE& engine = Open<TEXT_IE>(document);
  const auto columns = NoteColumns(2);
  const Rows rows = ReadAll(engine, columns);
  ASSERT_EQ(rows.size(), 5u);
  SInt32 skipped = 0;
  // ReadAll left the stream at the end and a positive total of 5, which skipping would keep.
  // Without clearing it, the check of the total would pass even if skipping never worked it out.
  stream_->SetPos(0);
  engine.count = 0;
  engine.total = 0;
  while (engine.SkipRecord() == 0) ++skipped;
  EXPECT_EQ(engine.count, 5);
  EXPECT_EQ(engine.total, 5);
  EXPECT_EQ(skipped, 4);  // the last record ends with the document
  for (NotingColumn* column : columns)
    EXPECT_EQ(column->given.size(), 5u) << "skipping stores nothing";
}

TEST_F(DelimitedTextTest, AnOpenTotalNeverFallsToTheRecordsRead) {
  // 250 records of 10 bytes, then one of 2: the size estimate after the
  // 250th record is 250, though one more follows.
  std::string document;
  for (int i = 0; i < 250; ++i) document += "abcdefghi\r";
  document += "z\r";
  TEXT_IE& engine = Open<TEXT_IE>(document);
  const auto columns = NoteColumns(1);
  // This test calls the engine directly instead of through ReadAll, so it sets the stream position
  // and the chunk start itself.
  stream_->SetPos(0);
  engine.chunkStart = 0;
  for (SInt32 i = 0; i < 250; ++i) {
    ASSERT_EQ(engine.SkipRecord(), 0);
    // An open total is negative, hence the sign change. After record 250 the size gives 2502 / 10
    // = 250, equal to the count; only the floor of count + 1 = 251 keeps an import loop going to
    // the last record.
    ASSERT_GT(-engine.total, engine.count) << "after record " << engine.count;
  }
  EXPECT_EQ(engine.ReadRecord(), 0);
  // The CR after "z" closes record 251 normally. The next read finds nothing left, so it reports
  // the end without counting another record.
  EXPECT_EQ(engine.ReadRecord(), kIEEndOfData);
  EXPECT_EQ(engine.total, 251);
}

TEST_F(DelimitedTextTest, ColumnsFromTitlesHeaderLinesAndTheFirstRecord) {
  Str255 date;
  DateToText(DateRecord{15, 3, 2021}, date, 0);
  // Made by the program's own date conversion, so the guess of kind 4 doesn't depend on a date
  // format written into the test.
  const std::string born = textformats::test::Text(date);
  using Shapes = std::vector<ColumnShape>;
  struct Case {
    const char* what;
    std::string document;
    bool titles;
    SInt32 firstLine;
    // The second number is the guessed kind: 0 for words and empty values, 1 for numbers, 4 for
    // the date. Only the first record counts, so Note stays 0.
    Shapes shapes;
    Rows rows;
  };
  const std::vector<Case> cases = {
      {"titles on line 1, kinds from the first record",
       "Name\tAmount\tBorn\tNote\rAnn\t12.5\t" + born + "\t\rBob\t3\t\tx\r",
       true,
       1,
       {{"Name", 0, 0}, {"Amount", 1, 0}, {"Born", 4, 0}, {"Note", 0, 0}},
       {{"Ann", "12.5", born, ""}, {"Bob", "3", "", "x"}}},
      {"firstLine 3 with titles: line 1 skipped, titles on line 2",
       "a header\rName\tCity\rAnn\tParis\r",
       true,
       3,
       {{"Name", 0, 0}, {"City", 0, 0}},
       {{"Ann", "Paris"}}},
      {"firstLine 2 with titles: titles on line 1",
       "Name\rAnn\r",
       true,
       2,
       {{"Name", 0, 0}},
       {{"Ann"}}},
      {"without titles, one unnamed column per value of the first record",
       "header\rAnn\t\t7\rBob\tx\t8\r",
       false,
       2,
       {{"", 0, 0}, {"", 0, 0}, {"", 1, 0}},
       {{"Ann", "", "7"}, {"Bob", "x", "8"}}},
      {"a title of more than 255 bytes makes one column",
       std::string(300, 'T') + "\tB\r1\t2\r",
       true,
       1,
       {{std::string(255, 'T'), 1, 0}, {"B", 1, 0}},
       {{"1", "2"}}},
  };
  for (const Case& c : cases) {
    TEXT_IE& engine = Open<TEXT_IE>(c.document);
    settings_->columnTitles = c.titles ? 1 : 0;
    settings_->firstLine = c.firstLine;
    EXPECT_EQ(engine.ReadStructure(), 0) << c.what;
    EXPECT_EQ(ImportShapes(), c.shapes) << c.what;
    // The stream is back at the very start even when header or title lines come first, yet the
    // rows read next leave those lines out.
    EXPECT_EQ(stream_->GetPos(), 0) << c.what;
    const auto columns = NoteColumns(int(c.shapes.size()));
    EXPECT_EQ(ReadAll(engine, columns), c.rows) << c.what;
  }
}

TEST_F(DelimitedTextTest, TheStructureEstimatesTheTotalAndKnowsAOneRecordDocument) {
  // A title line and ten records, ten bytes each.
  std::string document = "Title\tAbc\r";
  for (int i = 0; i < 10; ++i) document += "abcd\tefgh\r";
  TEXT_IE& engine = Open<TEXT_IE>(document);
  settings_->columnTitles = 1;
  ASSERT_EQ(engine.ReadStructure(), 0);
  EXPECT_EQ(engine.dataStart, 10);
  // This gives -5 although ten records follow: a negative total is a rough estimate and may be too
  // low.
  EXPECT_EQ(engine.total, -(110 - 10) / 20);

  TEXT_IE& single = Open<TEXT_IE>("a\tb");
  // The end-of-data status is no failure here, since both columns are still made from the
  // unfinished record.
  EXPECT_EQ(single.ReadStructure(), kIEEndOfData) << "the end inside the first record";
  EXPECT_EQ(ImportShapes().size(), 2u);
}

TEST_F(DelimitedTextTest, AtMost511Columns) {
  std::string line;
  for (int i = 0; i < 600; ++i) line += "v\t";
  for (bool titles : {true, false}) {
    // The line appears twice so that, with titles, a first record remains to guess the kinds from.
    TEXT_IE& engine = Open<TEXT_IE>(line + "\r" + line + "\r");
    settings_->columnTitles = titles ? 1 : 0;
    (void)engine.ReadStructure();
    EXPECT_EQ(ImportShapes().size(), 511u) << (titles ? "titles" : "first record");
  }
}

TEST_F(DelimitedTextTest, ExportWritesTitlesLineNumbersValuesAndTheEnd) {
  TEXT_IE& engine = Open<TEXT_IE>("");
  // The tab and the CR inside the second value would break the layout, so the export writes each
  // as a space: "B b b".
  AddExportColumn(new GivingColumn("Name", 0, 0, {"Ann", "B\tb\rb"}));
  AddExportColumn(new GivingColumn("Amount", 1, 0, {"12.5", "3"}));
  // 300 characters don't fit a Str255, so this value tests the handle path; the empty one must
  // still leave its place between delimiters.
  AddExportColumn(new GivingColumn("Notes", 2, 0, {std::string(300, 'n'), ""}));
  settings_->writeTitleText = 1;
  // Seven bytes: the length byte 6 and the six letters.
  std::memcpy(settings_->titleText, "\x06People", 7);
  settings_->columnTitles = 1;
  settings_->lineNumbers = 1;
  // Four bytes, because the terminating zero has to be copied too.
  std::memcpy(settings_->endOfFile, "END", 4);
  engine.MeasureDelimiters();
  WriteTo(engine);
  engine.chunkStart = 0;
  ASSERT_EQ(engine.BeginWrite(), 0);
  ASSERT_EQ(engine.WriteRecord(0), 0);
  ASSERT_EQ(engine.WriteRecord(1), 0);
  ASSERT_EQ(engine.EndWrite(), 0);
  // The line number takes a leading column titled "line", and the end text follows the last record
  // delimiter with nothing after it.
  EXPECT_EQ(Written(), "People\rline\tName\tAmount\tNotes\r1\tAnn\t12.5\t" + std::string(300, 'n') +
                           "\r2\tB b b\t3\t\rEND");
}

TEST_F(DelimitedTextTest, ExportOfAWindowsDocumentWritesWindowsLatinAndCRLF) {
  TEXT_IE& engine = Open<TEXT_IE>("");
  settings_->platform = 2;
  std::memcpy(settings_->recordDelimiter, "\r\n", 3);
  AddExportColumn(new GivingColumn("Name", 0, 0, {"caf\x8E"}));
  // A second column of another kind, to show that its text is converted to Windows Latin as well.
  AddExportColumn(new GivingColumn("Notes", 2, 0, {"\x8E"}));
  engine.MeasureDelimiters();
  WriteTo(engine);
  engine.chunkStart = 0;
  ASSERT_EQ(engine.WriteRecord(0), 0);
  EXPECT_EQ(Written(), "caf\xE9\t\xE9\r\n");
}

TEST_F(DelimitedTextTest, NoColumnsWriteRecordDelimitersOnly) {
  TEXT_IE& engine = Open<TEXT_IE>("");
  engine.MeasureDelimiters();
  WriteTo(engine);
  engine.chunkStart = 0;
  ASSERT_EQ(engine.BeginWrite(), 0);
  ASSERT_EQ(engine.WriteRecord(0), 0);
  ASSERT_EQ(engine.WriteRecord(1), 0);
  ASSERT_EQ(engine.EndWrite(), 0);
  // One CR for each record; without columns, BeginWrite and EndWrite add nothing.
  EXPECT_EQ(Written(), "\r\r");
}

}  // namespace
