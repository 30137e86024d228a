// Delimited text against another program's: Python's csv module writes a
// tab-delimited document without quoting (lines ended by CR in Mac Roman,
// or by CR LF in Windows-1252), the engine imports it into a table, exports
// the records again, and the csv module reads the export back: value for
// value the rows it wrote. The format has no quoting, so a value holding a
// tab or a CR cannot travel; the export writes a space in its place, which
// the csv module then reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/StringLists.h"
#include "framework/system/VFile.h"
#include "framework/system/VPtrStream.h"
#include "importexport/FrameworkCommandFixture.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/TextIE.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "language/core/TextDelimiters.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "shell/Scheduler.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Rows travel to and from Python as UTF-8, cells separated by 0x1F and rows
// ended by 0x1E.
std::string Encode(const Rows& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) out += (i ? "\x1f" : "") + row[i];
    out += "\x1e";
  }
  return out;
}

Rows Decode(const std::string& text) {
  Rows rows;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find('\x1e', start);
    if (end == std::string::npos) break;
    std::vector<std::string> row;
    const std::string line = text.substr(start, end - start);
    std::string::size_type cell = 0;
    for (;;) {
      const auto sep = line.find('\x1f', cell);
      row.push_back(line.substr(cell, sep == std::string::npos ? sep : sep - cell));
      if (sep == std::string::npos) break;
      cell = sep + 1;
    }
    rows.push_back(row);
    start = end + 1;
  }
  return rows;
}

// Writes the rows to `path` with csv.writer, or reads `path` with
// csv.reader into `out`: tab-delimited, QUOTE_NONE, in the encoding given.
const char* const kCsvScript = R"(
import csv, sys
action, path, encoding, ending, spec = sys.argv[1:6]
if action == 'write':
    text = open(spec, encoding='utf-8', newline='').read()
    rows = [line.split('\x1f') for line in text.split('\x1e')[:-1]]
    with open(path, 'w', encoding=encoding, newline='') as f:
        csv.writer(f, delimiter='\t', quoting=csv.QUOTE_NONE,
                   lineterminator=ending.replace('CR', '\r').replace('LF', '\n')).writerows(rows)
else:
    with open(path, encoding=encoding, newline='') as f:
        rows = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
    with open(spec, 'w', encoding='utf-8', newline='') as out:
        out.write(''.join('\x1f'.join(row) + '\x1e' for row in rows))
)";

class CsvInteropTest : public ie_test::FrameworkCommandFixture {
 protected:
  void SetUp() override {
    FrameworkCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    shell::Scheduler().noSliceYield = 1;
    for (int b = 0; b < 256; ++b) process_.inputMap[b] = process_.outputMap[b] = UInt8(b);
    table_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
    SetTextDelimiters(9, 13);
    folder_ = platform::test::MakeTempFolder("q7csv.");
    ASSERT_FALSE(folder_.empty());
    std::ofstream(folder_ + "/csvpeer.py") << kCsvScript;
  }
  void TearDown() override {
    shell::Scheduler().noSliceYield = 0;
    platform::test::RemoveTempFolder(folder_);
    FrameworkCommandFixture::TearDown();
  }

  void Python(const std::string& action, const std::string& file, const char* encoding,
              const char* ending, const std::string& spec) {
    const std::string command = "python3 '" + folder_ + "/csvpeer.py' " + action + " '" + folder_ +
                                "/" + file + "' " + encoding + " " + ending + " '" + spec + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void CsvWrite(const Rows& rows, const std::string& file, const char* encoding,
                const char* ending) {
    const std::string spec = folder_ + "/rows.in";
    std::ofstream(spec, std::ios::binary) << Encode(rows);
    Python("write", file, encoding, ending, spec);
  }
  Rows CsvRead(const std::string& file, const char* encoding) {
    const std::string spec = folder_ + "/rows.out";
    Python("read", file, encoding, "CR", spec);
    return Decode(platform::test::ReadWholeFile(spec));
  }

  // Imports the document through the delimited-text reader into every field
  // of the table; the records imported.
  SInt32 Import(const std::string& file) {
    const std::string bytes = platform::test::ReadWholeFile(folder_ + "/" + file);
    VPtrStream input(bytes.data(), SInt32(bytes.size()));
    EXPECT_EQ(input.DoOpenReading(), 0);
    IE_Settings settings(true);
    settings.table = table_;
    settings.inputStream = &input;
    auto* reader = new TEXT_IE(&settings, SInt32(bytes.size()));
    settings.formatObject = reader;
    EXPECT_EQ(reader->BeginRead(), 0);
    input.SetPos(0);
    (void)reader->ReadStructure();
    settings.BindColumnsToAllFields();
    const SInt32 before = CountTableRecords(table_);
    EXPECT_TRUE(reader->RunImport());
    settings.inputStream = nullptr;
    return CountTableRecords(table_) - before;
  }

  // Exports the table's selection, every field but the picture-like ones.
  void Export(const std::string& file, UInt8 platform) {
    IE_Settings settings(true);
    settings.table = table_;
    settings.platform = platform;
    settings.ResetDelimiters();
    settings.ColumnsFromAllFields();
    const std::string colon = platform::ColonPathFromPosix(folder_ + "/" + file);
    settings.documentPath[0] = UInt8(colon.size());
    std::memcpy(settings.documentPath + 1, colon.data(), colon.size());
    auto* writer = new TEXT_IE(&settings, 0);
    settings.formatObject = writer;
    for (IE_Field* c = settings.exportColumns; c != nullptr; c = c->next) c->owner = writer;
    EXPECT_TRUE(writer->RunExport());
    if (settings.documentFile != nullptr) settings.documentFile->Close(false);
  }

  static std::string Word(SInt16 item) {
    Str255 word;
    GetIndStringText(word, 50, item);
    return std::string(reinterpret_cast<char*>(word + 1), word[0]);
  }
  static std::string DateText(SInt16 day, SInt16 month, SInt16 year) {
    Str255 text;
    DateToText(DateRecord{day, month, year}, text, 0);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
  }

  SInt16 table_ = 0;
  std::string folder_;
};

TEST_F(CsvInteropTest, DocumentsOfPythonsCsvModuleTravelBothWays) {
  // Name (alpha 30), Id, Price, Day, Flag, Memo (text: one of 300 characters).
  const std::string t = Word(7), f = Word(8);
  const Rows rows = {
      {"Zoë Müller", "1", "12.5", DateText(15, 3, 2021), t, "first note"},
      {"Jürgen Ångström", "-20", "3", DateText(1, 12, 1999), f, std::string(300, 'm')},
      {"Señor Café", "300", "1234.75", DateText(29, 2, 2024), t, "naïve, déjà vu"},
      {"", "0", "0", DateText(31, 1, 2000), f, ""},
  };
  struct Case {
    const char* what;
    const char* encoding;
    const char* ending;
    UInt8 platform;
  };
  const Case cases[] = {
      {"CR and Mac Roman", "mac_roman", "CR", 1},
      {"CR LF and Windows-1252", "cp1252", "CRLF", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CsvWrite(rows, "in.txt", c.encoding, c.ending);
    ASSERT_EQ(Import("in.txt"), SInt32(rows.size()));
    Export("out.txt", c.platform);
    EXPECT_EQ(CsvRead("out.txt", c.encoding), rows);
    const std::string written = platform::test::ReadWholeFile(folder_ + "/out.txt");
    EXPECT_EQ(written.find(c.platform == 2 ? "\r\n" : "\n") != std::string::npos, c.platform == 2);
    (void)language::DeleteSelection(table_, false);
  }
}

TEST_F(CsvInteropTest, ATabOrACRInsideAValueIsExportedAsASpace) {
  const TableStructure& s = *OpenTableStructures().Structure(table_);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  FieldValue v;
  const std::string name = "tab\there\rand cr";
  v.alpha[0] = UInt8(name.size());
  std::memcpy(v.alpha + 1, name.data(), name.size());
  ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(table_)->record, 1, v), noErr);
  v = FieldValue{};
  const std::string memo = "a\ttext\rvalue";
  v.handle = NewHandle(SInt32(memo.size()));
  std::memcpy(*v.handle, memo.data(), memo.size());
  v.size = SInt16(memo.size());
  ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(table_)->record, 6, v), noErr);
  DisposeHandle(v.handle);
  ASSERT_EQ(SaveNewRecord(table_), noErr);
  UnloadCurrentRecord(table_);
  language::SelectAllRecords(table_);
  Export("out.txt", 1);
  const Rows back = CsvRead("out.txt", "mac_roman");
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0].size(), 6u);
  EXPECT_EQ(back[0][0], "tab here and cr");
  EXPECT_EQ(back[0][5], "a text value");
}

}  // namespace

namespace {

// The same engine, for what only a whole import run shows.
class TextImportRunTest : public CsvInteropTest {};

TEST_F(TextImportRunTest, AShortLastRecordAfterAFullChunkIsImported) {
  // After 200 records of 10 bytes the size estimate is 200 records, yet
  // one more follows: the run must not stop at the chunk's end.
  std::string document;
  for (int i = 0; i < 200; ++i) document += "abcdefghi\r";
  document += "z\r";
  std::ofstream(folder_ + "/short.txt", std::ios::binary) << document;
  EXPECT_EQ(Import("short.txt"), 201);
  EXPECT_EQ(SelectionCount(table_), 201);
}

}  // namespace
