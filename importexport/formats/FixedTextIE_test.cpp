// Fixed-length text: the probe that recognizes it, the columns its title
// line or first record gives, its records, and the padded bytes an export
// writes.
#include "importexport/formats/FixedTextIE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importexport/formats/TextDocumentTestSupport.h"

namespace {

using textformats::test::GivingColumn;
using textformats::test::TextDocumentTest;
using Rows = std::vector<std::vector<std::string>>;

// Feeds documents held in memory to a fixed-length engine and compares what comes out: the probe's
// verdict, the columns, the rows and the written bytes. Open gives the engine for one document;
// settings_ and stream_ then show what the engine left in them, so a test sets its pads, delimiter
// and title switch after Open and before the call that uses them. Reading runs as BeginRead,
// ReadStructure and ReadAll, though a test may enter later in that chain by setting the column
// widths itself. Writing runs as BeginWrite, WriteRecord for one record at a time, and EndWrite.
class FixedTextTest : public TextDocumentTest {
 protected:
  // Lines of the given length, CR-ended.
  static std::string Lines(int n, int length, char c = 'x', const char* end = "\r") {
    std::string out;
    // The line end comes on top of length: Lines(102, 12) is 102 * 13 bytes with CR and 102 * 14
    // with CR LF.
    for (int i = 0; i < n; ++i) out += std::string(size_t(length), c) + end;
    return out;
  }
};

TEST_F(FixedTextTest, TheProbeAcceptsOnlyLinesOfOneLengthWithoutControlBytes) {
  struct Case {
    const char* what;
    std::string document;
    SInt16 result;
    SInt32 firstLine;
  };
  // A full probe takes the first two lines and kProbeLines more, 102 in all. So 101 lines run out
  // with kIEEndOfData, while a title line and 101 others are enough. In the tab case the odd line
  // is 12 bytes long too (3 + 1 + 8), so that the byte below 32 alone can refuse it.
  const std::vector<Case> cases = {
      {"102 lines of one length", Lines(102, 12), 0, 1},
      {"a first line of another length is a title line", "Title\r" + Lines(101, 12), 0, 2},
      {"50 lines reach the end during the check", Lines(50, 12), kIEEndOfData, 1},
      {"101 lines reach the end during the check", Lines(101, 12), kIEEndOfData, 1},
      {"one line of another length", Lines(60, 12) + "short\r" + Lines(60, 12), kIENotThisFormat,
       1},
      {"a byte below 32", Lines(60, 12) + "abc\tdefghijk\r" + Lines(60, 12), kIENotThisFormat, 1},
      {"a second line beyond 1,024 bytes", Lines(1, 5) + Lines(120, 1100), kIENotThisFormat, 1},
      {"lines ended by CR LF", Lines(102, 12, 'y', "\r\n"), 0, 1},
      {"an empty document", "", kIENotThisFormat, 1},
  };
  for (const Case& c : cases) {
    FxTEXT_IE& engine = Open<FxTEXT_IE>(c.document);
    EXPECT_EQ(engine.BeginRead(), c.result) << c.what;
    EXPECT_EQ(settings_->firstLine, c.firstLine) << c.what;
    // Whatever the probe answers, the stream must be back at the start, as the next reading begins
    // there.
    EXPECT_EQ(stream_->GetPos(), 0) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(engine.recordLength, 12) << c.what;
    }
  }
  // The loop ended on the empty document, so the CR LF one is opened again to see that its line
  // ends set platform 2.
  Open<FxTEXT_IE>(Lines(102, 12, 'y', "\r\n")).BeginRead();
  EXPECT_EQ(settings_->platform, 2);
}

TEST_F(FixedTextTest, ColumnsFromTheTitleLineOrTheFirstRecord) {
  using Shapes = std::vector<ColumnShape>;
  struct Case {
    const char* what;
    std::string document;
    bool titles;
    Shapes shapes;
    Rows rows;
  };
  // The first title keeps its pads: 4 letters and 6 spaces make width 10, the same as "Ann" and
  // its 7 spaces. Without titles "Ann" with 3 spaces gives width 6 and "12.5" gives width 4, and
  // the number's form makes its column kind 1.
  const std::vector<Case> cases = {
      {"a title, six spaces and another",
       "Name      City\rAnn       Rome\rBob       Oslo\r",
       true,
       {{"Name      ", 0, 10}, {"City", 0, 4}},
       {{"Ann", "Rome"}, {"Bob", "Oslo"}}},
      {"without titles each value of the first record is a column as wide as itself",
       "Ann   12.5\rBob   7.25\r",
       false,
       {{"", 0, 6}, {"", 1, 4}},
       {{"Ann", "12.5"}, {"Bob", "7.25"}}},
  };
  for (const Case& c : cases) {
    FxTEXT_IE& engine = Open<FxTEXT_IE>(c.document);
    settings_->fieldDelimiter[0] = 0;
    settings_->columnTitles = c.titles ? 1 : 0;
    engine.MeasureDelimiters();
    EXPECT_EQ(engine.ReadStructure(), 0) << c.what;
    EXPECT_EQ(ImportShapes(), c.shapes) << c.what;
    // With titles the data starts behind the 15 bytes of the title line. Without them the first
    // record served for the widths, and the stream must stand before it again or Ann would be
    // missing from the rows.
    EXPECT_EQ(stream_->GetPos(), engine.dataStart) << c.what;
    auto columns = NoteColumns(int(c.shapes.size()));
    for (size_t i = 0; i < columns.size(); ++i) columns[i]->width = c.shapes[i].width;
    EXPECT_EQ(ReadAll(engine, columns), c.rows) << c.what;
  }
}

TEST_F(FixedTextTest, TheStructureEstimatesTheTotalFromTheRecordLength) {
  FxTEXT_IE& engine = Open<FxTEXT_IE>("Title\r" + Lines(101, 12));
  settings_->fieldDelimiter[0] = 0;
  ASSERT_EQ(engine.BeginRead(), 0);
  settings_->columnTitles = 1;
  ASSERT_EQ(engine.ReadStructure(), 0);
  EXPECT_EQ(engine.dataStart, 6);
  // The 1313 bytes behind the title are divided by 12, the record length without its delimiter,
  // which gives 109. The minus sign tells this estimate from the positive count that total holds
  // after a full read.
  EXPECT_EQ(engine.total, -((6 + 101 * 13 - 6) / 12));
}

TEST_F(FixedTextTest, RecordsReadByTheColumnWidths) {
  struct Case {
    const char* what;
    std::string document;
    std::vector<SInt16> widths;
    Rows rows;
    SInt32 total;
  };
  // A "-" stands for a column that got no value. In "AnnXX12345" the widths 3 and 2 take "Ann" and
  // "XX", and the other five bytes are passed over up to the CR. The column of width 0 takes no
  // bytes, so "12" still reaches the third one.
  const std::vector<Case> cases = {
      {"alpha values lose their trailing pad bytes",
       "Ann 12\rBob 7 \r",
       {4, 3},
       {{"Ann", "12"}, {"Bob", "7"}},
       2},
      {"the rest of a longer line is skipped",
       "AnnXX12345\rBobYY\r",
       {3, 2},
       {{"Ann", "XX"}, {"Bob", "YY"}},
       2},
      {"an empty value ends the record, an empty line is a record of nothing",
       "Ann\r\rBob\r",
       {3, 2},
       {{"Ann", "-"}, {"-", "-"}, {"Bob", "-"}},
       3},
      {"the last record without delimiter counts", "Ann12", {3, 2}, {{"Ann", "12"}}, 1},
      {"a column without width reads nothing", "Ann12\r", {3, 0, 2}, {{"Ann", "-", "12"}}, 1},
  };
  for (const Case& c : cases) {
    FxTEXT_IE& engine = Open<FxTEXT_IE>(c.document);
    auto columns = NoteColumns(int(c.widths.size()));
    for (size_t i = 0; i < columns.size(); ++i) columns[i]->width = c.widths[i];
    SInt16 last = 0;
    EXPECT_EQ(ReadAll(engine, columns, &last), c.rows) << c.what;
    EXPECT_EQ(last, kIEEndOfData) << c.what;
    EXPECT_EQ(engine.total, c.total) << c.what;
  }
}

TEST_F(FixedTextTest, ValuesLoseThePadsTheirKindWasAlignedWith) {
  // What the export below writes, read back: alpha pads after the text,
  // number and date pads (booleans and times too) before the value; a pad
  // byte on the other side is part of the value.
  struct Case {
    UInt8 kind;
    std::string bytes;
    std::string value;
  };
  const std::vector<Case> cases = {
      {0, "Ann___", "Ann"},      {0, "_Ann__", "_Ann"},   {2, "notes_", "notes"},
      {1, "0003.5", "3.5"},      {9, "000120", "120"},    {8, "000000", ""},
      {4, "**1/2/21", "1/2/21"}, {6, "*True", "True"},    {11, "**10:00", "10:00"},
      {6, "True*", "True*"},     {1, "3.5000", "3.5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    FxTEXT_IE& engine = Open<FxTEXT_IE>(c.bytes + "\r");
    // Three different pad bytes, so that a value stripped with another kind's pad would show:
    // "*True" loses its star through datePad alone.
    settings_->alphaPad[0] = '_';
    settings_->numberPad[0] = '0';
    settings_->datePad[0] = '*';
    auto columns = NoteColumns(1);
    columns[0]->kind = c.kind;
    // The column spans the whole line, pads included, so what is missing from the value was
    // dropped as padding and not cut off by the width.
    columns[0]->width = SInt16(c.bytes.size());
    EXPECT_EQ(ReadAll(engine, columns), Rows{{c.value}});
  }
}

TEST_F(FixedTextTest, ExportPadsEachValueToItsWidth) {
  FxTEXT_IE& engine = Open<FxTEXT_IE>("");
  settings_->fieldDelimiter[0] = 0;
  settings_->numberPad[0] = '0';
  settings_->datePad[0] = '*';
  settings_->columnTitles = 1;
  settings_->lineNumbers = 1;
  AddExportColumn(new GivingColumn("Name", 0, 6, {"Ann", "Bartholomew"}));
  AddExportColumn(new GivingColumn("Amount", 1, 6, {"3.5", "1234567"}));
  AddExportColumn(new GivingColumn("Born", 4, 10, {"15/03/2021", "1/2/21"}));
  AddExportColumn(new GivingColumn("Notes", 2, 5, {"long notes", ""}));
  AddExportColumn(new GivingColumn("Photo", 3, 4, {"", ""}));
  AddExportColumn(new GivingColumn("Active", 6, 5, {"True", "False"}));
  engine.MeasureDelimiters();
  WriteTo(engine);
  // The line numbers start from here: with chunkStart 0, index 0 is written as 00000001 and index
  // 1 as 00000002.
  engine.chunkStart = 0;
  ASSERT_EQ(engine.BeginWrite(), 0);
  ASSERT_EQ(engine.WriteRecord(0), 0);
  ASSERT_EQ(engine.WriteRecord(1), 0);
  ASSERT_EQ(engine.EndWrite(), 0);
  // Values too long for the column keep their first bytes ("Bartho", "123456", "long "), and short
  // ones are filled: "1/2/21" gets four stars to reach 10. The empty note still takes its 5 bytes,
  // but the Photo column, kind 3, adds nothing to a record. Titles are padded to the width and
  // written whole when longer.
  EXPECT_EQ(Written(),
            "line    Name  AmountBorn      NotesPhotoActive\r"
            "00000001Ann   0003.515/03/2021long *True\r"
            "00000002Bartho123456****1/2/21     False\r");
}

}  // namespace
