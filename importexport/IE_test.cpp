// The engine's record loops over the real engine: a table of every field
// kind, a small format of the test's own that writes and reads one line per
// record, and the chunks, selections, conversions and failures of the runs.
#include "importexport/IE.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileStream.h"
#include "framework/system/VPtrStream.h"
#include "importexport/FrameworkCommandFixture.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Settings.h"
#include "importexport/ImportExportFormHooks.h"
#include "importexport/ImportExportTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/RecordDeletion.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessTable.h"
#include "shell/Progress.h"
#include "shell/Scheduler.h"

namespace {

using namespace ie_test;

Str255 gText;
// Builds a Pascal string in the one shared buffer, so the result holds until the next call and
// must be used or copied before it. The text may have at most 255 bytes, the limit of the length
// byte.
ConstStr255Param P(const std::string& s) {
  gText[0] = UInt8(s.size());
  std::memcpy(gText + 1, s.data(), s.size());
  return gText;
}

// One line per record: values separated by tabs, records ended by the
// engine's end of record. It notes where each chunk it wrote or read began.
class LineFormat : public IE {
 public:
  using IE::IE;

  // Gains an entry when a record is handled under a chunkStart that differs from the last one
  // noted, so 450 records in chunks of 200 leave 0, 200 and 400.
  std::vector<SInt32> chunkStarts;
  std::vector<SInt32> chunkCounts;  // the first column's element count per chunk
  // Called before each record is written (index in the export).
  std::function<void(SInt32)> beforeRecord;
  // Called before each record is read (its number in the document).
  std::function<void(SInt32)> beforeRead;
  // Import columns past this many are given no value at all.
  int columnsGivenValues = 1000;

  // The head is a record of its own and the tail has no end of record, so an export of nothing
  // reads "H\rT" and tests can see whether both were written.
  SInt16 BeginWrite() override {
    WriteRaw("H", 1);
    WriteEndOfRecord();
    return 0;
  }
  // The index i counts within the loaded chunk, while the callback gets the index in the whole
  // export: with chunkStart 50, i = 5 is reported as 55.
  SInt16 WriteRecord(SInt32 i) override {
    Note();
    if (beforeRecord) beforeRecord(chunkStart + i);
    bool first = true;
    for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next) {
      // The separator goes before every column but the first, so an empty value still keeps its
      // place: a record with count 0 and no text is written as "0\t\r".
      if (!first) WriteFieldSeparator();
      first = false;
      Str255 text;
      Handle handle = nullptr;
      SInt32 length = 0;
      // GetValueText answers in one of two ways: a handle with a length for long values, or the
      // Pascal string. Starting with a null handle lets the test below tell them apart.
      column->GetValueText(text, i, &handle, &length, false, false);
      if (handle != nullptr)
        WriteConvertedText(*handle, length);
      else
        WriteConvertedText(text + 1, text[0]);
    }
    WriteEndOfRecord();
    return 0;
  }
  SInt16 EndWrite() override {
    WriteRaw("T", 1);
    return 0;
  }

  // Reading: the whole document is data, one record per CR-ended line.
  SInt16 ReadStructure() override {
    // Puts the engine back at the start of the document and estimates the number of records by
    // counting CRs. An unterminated last line counts too: "5\tname5\r6\tname6" has one CR but
    // gives two lines.
    chunkStart = kIENoChunk;
    count = 0;
    total = 0;
    inputStream->SetPos(0);
    UInt8 b;
    SInt32 lines = 0;
    bool open = false;
    while (inputStream->GetByte(&b) == 0) {
      // After the loop this tells whether the last byte was something other than a CR, that is,
      // whether a line was left open. An empty document leaves it false.
      open = b != 13;
      if (b == 13) ++lines;
    }
    if (open) ++lines;
    // The negative sign marks the number as an estimate; ReadRecord replaces it by the positive
    // count when it meets the end.
    total = -lines;  // an estimate until the end is met
    inputStream->SetPos(0);
    dataStart = 0;
    return 0;
  }
  // Passes over a line without storing values, but advances the count, so later records keep their
  // numbers in the document.
  SInt16 SkipRecord() override {
    std::string line;
    const bool more = ReadLineText(&line);
    ++count;
    return more ? 0 : kIEEndOfData;
  }
  // Reads one line and stores its values in the import columns. The end can come in two ways: with
  // an unterminated line, whose record is stored and counted before kIEEndOfData is returned, or
  // with nothing at all after the last CR, which adds no record.
  SInt16 ReadRecord() override {
    if (beforeRead) beforeRead(count);
    if (chunkStarts.empty() || chunkStarts.back() != chunkStart) {
      chunkStarts.push_back(chunkStart);
    }
    std::string line;
    const bool more = ReadLineText(&line);
    // After a closing CR the next read finds no bytes, so the document ended with the previous
    // record. Without the test for an empty line, a document of five terminated lines would give a
    // sixth, empty record.
    if (!more && line.empty()) {
      total = count;
      return kIEEndOfData;
    }
    std::stringstream values(line);
    std::string value;
    int given = 0;
    for (IE_Field* column = settings->importColumns;
         column != nullptr && given < columnsGivenValues; column = column->next, ++given) {
      // Once the line is used up, getline fails and leaves the old value in place. Clearing it
      // gives columns without a value an empty text instead of a repeat of the previous column's.
      if (!std::getline(values, value, '\t')) value.clear();
      // Elements are numbered within the chunk: record 205 in a chunk starting at 200 goes to
      // position 5.
      column->StoreText(P(value), count - chunkStart, idle);
    }
    ++count;
    if (!more) {
      total = count;
      return kIEEndOfData;
    }
    // Raises an estimate that proved too low, keeping its sign: with a total of -2, a third record
    // makes it -3.
    if (total < 0 && -total < count) total = -count;
    return 0;
  }

 private:
  // Called from WriteRecord, when the chunk's values are already loaded, so the first column's
  // element count is that of the chunk being written. Without columns or values it notes 0.
  void Note() {
    if (chunkStarts.empty() || chunkStarts.back() != chunkStart) {
      chunkStarts.push_back(chunkStart);
      IE_Field* first = settings->exportColumns;
      chunkCounts.push_back(first != nullptr && first->HasValues() ? first->values.array.count : 0);
    }
  }
  // The next line without its CR; false when the document ended in it.
  bool ReadLineText(std::string* line) {
    // Characters are gathered up to a CR, which is dropped. False with a filled line means the
    // last line was unterminated; false with an empty one means nothing was left.
    line->clear();
    UInt8 b;
    while (inputStream->GetByte(&b) == 0) {
      if (b == 13) return true;
      line->push_back(char(b));
    }
    return false;
  }
};

class ImportExportEngineTest : public ie_test::RunningEngineFixture {
 protected:
  void SetUp() override {
    RunningEngineFixture::SetUp();
    // A fatal assertion in the base class returns from that function alone, so the rest of the
    // setup has to be stopped here.
    if (HasFatalFailure()) return;
    table_ = AppendTestTable(recordtest::EveryTypeTable(0), "Every");
    const char* base = std::getenv("TMPDIR");
    folder_ = std::string(base != nullptr ? base : "/tmp") + "/ieXXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable,
    // null-terminated copy of the template.
    std::vector<char> name(folder_.begin(), folder_.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name.data();
    settings_ = new IE_Settings(true);
    settings_->table = table_;
  }
  // The engine object goes before the settings it was built on, and the stream is detached while
  // the settings still exist. The hooks, the flush state, the simulated disk limit and the
  // interrupt flag are global and would carry over into the next test.
  void TearDown() override {
    ForgetDocument();
    ReleaseInput();
    delete settings_;
    settings_ = nullptr;
    RecordLayerHooks().access = nullptr;
    FlushState().pending = 0;
    platform::sim::DiskFullAfterBytes(-1);
    shell::InterruptFlag = 0;
    std::system(("rm -rf '" + folder_ + "'").c_str());
    RunningEngineFixture::TearDown();
  }

  // The test's document stream: the settings no longer refer to it.
  void ReleaseInput() {
    // The settings drop their pointer before the stream is deleted, so they never refer to a freed
    // one. Tests that import in a loop call this after each pass, because PrepareImport replaces
    // input_ without deleting it.
    if (settings_ != nullptr) settings_->inputStream = nullptr;
    delete input_;
    input_ = nullptr;
  }

  // The previous run's engine object and document file.
  void ForgetDocument() {
    // The file is closed before it is deleted, and both pointers are cleared, so a second call
    // does nothing. Pointers obtained from Export or PrepareImport are invalid afterwards.
    delete settings_->formatObject;
    settings_->formatObject = nullptr;
    if (settings_->documentFile != nullptr) {
      settings_->documentFile->Close(false);
      delete settings_->documentFile;
      settings_->documentFile = nullptr;
    }
  }

  // Saves `n` records: record k has Count k, Name "n<k>", Amount k + 0.5,
  // Small k, Active k odd, Born 1 + k % 28 March 2021, Notes "note <k>".
  void StoreRecords(SInt32 n, SInt32 firstNumber = 0) {
    // The structure is looked up once and used for all the records. The assertions return from
    // this function alone, so a failed save shows as a failure while the calling test goes on.
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (SInt32 k = firstNumber; k < firstNumber + n; ++k) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      RecordBuffer& record = *GetTableState(table_)->record;
      FieldValue v;
      const std::string name = "n" + std::to_string(k);
      v.alpha[0] = UInt8(name.size());
      std::memcpy(v.alpha + 1, name.data(), name.size());
      ASSERT_EQ(SetRecordFieldValue(s, record, kName, v), noErr);
      // The value is reset between fields so that no member set for one kind is left over when the
      // next is stored.
      v = FieldValue{};
      v.longValue = k;
      ASSERT_EQ(SetRecordFieldValue(s, record, kCount, v), noErr);
      v = FieldValue{};
      v.real = k + 0.5;
      ASSERT_EQ(SetRecordFieldValue(s, record, kAmount, v), noErr);
      v = FieldValue{};
      v.word = SInt16(k);
      ASSERT_EQ(SetRecordFieldValue(s, record, kSmall, v), noErr);
      v = FieldValue{};
      v.word = SInt16(k % 2);
      ASSERT_EQ(SetRecordFieldValue(s, record, kActive, v), noErr);
      v = FieldValue{};
      // The day stays between 1 and 28: record 3 is born on 4 March, and record 28 starts again at
      // 1 March.
      v.day = SInt16(1 + k % 28);
      v.month = 3;
      v.year = 2021;
      ASSERT_EQ(SetRecordFieldValue(s, record, kBorn, v), noErr);
      const std::string note = "note " + std::to_string(k);
      v = FieldValue{};
      v.handle = NewHandle(SInt32(note.size()));
      std::memcpy(*v.handle, note.data(), note.size());
      v.size = SInt16(note.size());
      ASSERT_EQ(SetRecordFieldValue(s, record, kNotes, v), noErr);
      // The text field has its own copy of the bytes, so the handle made for it is released here.
      DisposeHandle(v.handle);
      ASSERT_EQ(SaveNewRecord(table_), noErr);
    }
    UnloadCurrentRecord(table_);
  }

  // Adds to the columns already there. Tests that run several cases clear the list first, and some
  // call this twice to append a text column.
  void ExportColumns(std::initializer_list<SInt16> fields) {
    for (SInt16 field : fields)
      settings_->AddExportColumn(new IE_CritField(new IE_Item(table_, field), nullptr));
  }
  void ImportColumns(std::initializer_list<SInt16> fields) {
    // A column is first added without a name or kind of its own and then bound to a field of the
    // test table through SetItem. Columns take the document's values in the order they are added
    // here.
    for (SInt16 field : fields) {
      IE_Field* column = settings_->AddImportColumn(0, P(""), 0, reinterpret_cast<IE_Field*>(1));
      IE_Item item(table_, field);
      column->SetItem(&item, false);
    }
  }

  // Exports through a LineFormat to a new document; the document's bytes.
  bool Export(LineFormat** out = nullptr, std::string* bytes = nullptr) {
    const std::string path = folder_ + "/out.txt";
    const std::string colon = platform::ColonPathFromPosix(path);
    // Copies the length byte and the characters, hence size plus one.
    std::memcpy(settings_->documentPath, P(colon), colon.size() + 1);
    ForgetDocument();
    auto* format = new LineFormat(settings_, 0);
    settings_->formatObject = format;
    // The columns were made with a null owner before this engine object existed, so they are
    // attached to it now.
    for (IE_Field* c = settings_->exportColumns; c != nullptr; c = c->next) c->owner = format;
    const bool ok = format->RunExport();
    if (out != nullptr) *out = format;
    if (bytes != nullptr) {
      // The document is read back even when the run failed, so tests can check what reached the
      // disk. The object handed out through out still belongs to the settings and lasts until
      // ForgetDocument.
      std::ifstream in(path, std::ios::binary);
      *bytes = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return ok;
  }

  // Imports the document through a LineFormat.
  LineFormat* PrepareImport(const std::string& document) {
    // The bytes go into a member because the stream is given a pointer into them and is read long
    // after this call returns.
    document_ = document;
    input_ = new VPtrStream(document_.data(), SInt32(document_.size()));
    EXPECT_EQ(input_->DoOpenReading(), 0);
    settings_->inputStream = input_;
    ForgetDocument();
    auto* format = new LineFormat(settings_, SInt32(document_.size()));
    settings_->formatObject = format;
    for (IE_Field* c = settings_->importColumns; c != nullptr; c = c->next) c->owner = format;
    // The structure is read here, before the run, so a test can still alter what it set up, such
    // as dataStart, between this call and RunImport.
    EXPECT_EQ(format->ReadStructure(), 0);
    return format;
  }

  // Reads every selected record from the table into a buffer of its own and returns the Count
  // values in selection order, so a test checks both which records are selected and how they are
  // ordered.
  std::vector<SInt32> CountsOfSelection() {
    std::vector<SInt32> counts;
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (SInt32 record : engine_.Selected(table_)) {
      RecordBuffer* buffer = nullptr;
      EXPECT_EQ(ReadRecordIntoBuffer(s, &buffer, record, table_, false, false), noErr);
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(s, *buffer, kCount, &v), noErr);
      counts.push_back(v.longValue);
      DisposeRecordBuffer(buffer);
    }
    return counts;
  }

  // Lines(5, 2) gives "5\tname5\r6\tname6\r"; with lastDelimited false the final CR is left out.
  static std::string Lines(SInt32 from, SInt32 n, bool lastDelimited = true) {
    std::string doc;
    for (SInt32 k = from; k < from + n; ++k) {
      doc += std::to_string(k) + "\tname" + std::to_string(k);
      if (k + 1 < from + n || lastDelimited) doc += "\r";
    }
    return doc;
  }

  SInt16 table_ = 0;
  std::string folder_;
  IE_Settings* settings_ = nullptr;
  VPtrStream* input_ = nullptr;
  std::string document_;
};

// ---------------------------------------------------------------------------
// Chunks

TEST_F(ImportExportEngineTest, ExportLoadsChunksBySizeOfTheColumnsKinds) {
  struct Case {
    const char* what;
    std::vector<SInt16> fields;
    std::vector<SInt32> starts;
    SInt32 lastHeld;
  };
  // With 450 records the chunks are 200 + 200 + 50 for plain fields, nine of 50 with a text, and
  // 22 of 20 plus one of 10 with a picture, which makes 23.
  const Case cases[] = {
      {"plain fields: 200", {kCount, kAmount}, {0, 200, 400}, 50},
      // A last chunk as full as the others keeps the array's 200 elements.
      {"a text column: 50", {kCount, kNotes}, {0, 50, 100, 150, 200, 250, 300, 350, 400}, 200},
      {"a picture column: 20", {kCount, kPhoto}, {}, 10},
  };
  StoreRecords(450);
  language::SelectAllRecords(table_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_->ClearExportColumns();
    for (SInt16 f : c.fields)
      settings_->AddExportColumn(new IE_CritField(new IE_Item(table_, f), nullptr));
    LineFormat* format = nullptr;
    ASSERT_TRUE(Export(&format));
    // The picture case lists no starts; its 23 chunks are checked by their number and the second
    // start instead.
    if (!c.starts.empty()) {
      EXPECT_EQ(format->chunkStarts, c.starts);
    }
    if (c.fields[1] == kPhoto) {
      EXPECT_EQ(format->chunkStarts.size(), 23u);
      EXPECT_EQ(format->chunkStarts[1], 20);
    }
    // Every array holds its chunk's records; the last one only what is left.
    EXPECT_EQ(format->chunkCounts.back(), c.lastHeld);
    EXPECT_TRUE(format->idle);
  }
}

TEST_F(ImportExportEngineTest, AnIdleEngineUsesChunksOfFifty) {
  LineFormat format(settings_, 0);
  EXPECT_EQ(format.ChunkSize(), 50);
  // The settings build up on the same object. The text flag is still set when the picture flag is
  // added, so the final 20 shows that the smaller chunk of a picture wins.
  format.idle = false;
  EXPECT_EQ(format.ChunkSize(), 200);
  format.hasTextColumn = true;
  EXPECT_EQ(format.ChunkSize(), 50);
  format.hasPictureColumn = true;
  EXPECT_EQ(format.ChunkSize(), 20);
}

TEST_F(ImportExportEngineTest, ColumnAnalysisChoosesTheBulkPathOnlyForPlainFieldsOfTheTable) {
  struct Case {
    const char* what;
    std::vector<SInt16> fields;
    bool variable;
    UInt8 useForm;
    bool bulk, text, picture;
  };
  // A time field turns the bulk path off without setting either flag, and a BLOB counts as a
  // picture, so chunk size and bulk transfer are decided separately.
  const Case cases[] = {
      {"plain fields", {kCount, kAmount, kBorn, kActive}, false, 0, true, false, false},
      {"a text field", {kCount, kNotes}, false, 0, false, true, false},
      {"a picture field", {kPhoto}, false, 0, false, false, true},
      {"a BLOB field", {kData}, false, 0, false, false, true},
      {"a time field", {kCount, kAt}, false, 0, false, false, false},
      {"a variable column", {kCount}, true, 0, false, false, false},
      {"a form in use", {kCount}, false, 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_->ClearExportColumns();
    ExportColumns({});
    for (SInt16 f : c.fields)
      settings_->AddExportColumn(new IE_CritField(new IE_Item(table_, f), nullptr));
    if (c.variable) settings_->AddExportColumn(new IE_VarField(new IE_Item(P("vName")), nullptr));
    settings_->useForm = c.useForm;
    // A fresh engine object per case starts with its text and picture flags unset, while the bulk
    // choice is written to the shared settings.
    LineFormat format(settings_, 0);
    format.AnalyseColumns();
    EXPECT_EQ(settings_->bulkTransfer != 0, c.bulk);
    EXPECT_EQ(format.hasTextColumn, c.text);
    EXPECT_EQ(format.hasPictureColumn, c.picture);
  }
  settings_->useForm = 0;
}

// ---------------------------------------------------------------------------
// Export

TEST_F(ImportExportEngineTest, ExportWritesEveryRecordOfTheSelectionInItsOrder) {
  StoreRecords(5);
  // Records 3 and 1, in that order.
  ASSERT_EQ(ClearSelection(table_, 0), noErr);
  ASSERT_EQ(AddRecordToSelection(0, table_, 3), noErr);
  ASSERT_EQ(AddRecordToSelection(1, table_, 1), noErr);
  // The Notes column is what forces the second pass off the bulk path; the remaining columns must
  // be written the same way on both.
  for (bool bulk : {true, false}) {
    SCOPED_TRACE(bulk ? "bulk" : "record by record");
    settings_->ClearExportColumns();
    ExportColumns({kCount, kName, kAmount, kActive, kBorn});
    if (!bulk) ExportColumns({kNotes});
    std::string bytes;
    ASSERT_TRUE(Export(nullptr, &bytes));
    const std::string tail = bulk ? "" : "\tnote 3";
    const std::string tail1 = bulk ? "" : "\tnote 1";
    // Record 3 has Amount 3 + 0.5, is active because 3 is odd, and was born on day 1 + 3, hence
    // "03/04/21". It comes before record 1, as in the selection.
    EXPECT_EQ(bytes, "H\r3\tn3\t3.5\tTrue\t03/04/21" + tail + "\r1\tn1\t1.5\tTrue\t03/02/21" +
                         tail1 + "\rT");
  }
}

TEST_F(ImportExportEngineTest, ExportOfAnEmptySelectionWritesHeadAndTailOnly) {
  StoreRecords(3);
  ASSERT_EQ(ClearSelection(table_, 0), noErr);
  ExportColumns({kCount, kName});
  std::string bytes;
  EXPECT_TRUE(Export(nullptr, &bytes));
  EXPECT_EQ(bytes, "H\rT");
}

TEST_F(ImportExportEngineTest, ExportedValuesNeverHoldADelimiterAndFollowThePlatform) {
  struct Case {
    const char* what;
    UInt8 platform;
    UInt8 format;
    std::string name;
    std::string written;
  };
  // 0x8E is e acute in Mac Roman, 0xE9 in Windows Latin.
  const Case cases[] = {
      {"tab in a value", 1, kIEFormatText, "a\tb", "a b"},
      {"CR in a value", 1, kIEFormatText, "a\rb", "a b"},
      {"Mac text as it is", 1, kIEFormatText, "caf\x8E", "caf\x8E"},
      {"Windows Latin on platform 2", 2, kIEFormatText, "caf\x8E", "caf\xE9"},
      {"Windows Latin in DIF too", 2, kIEFormatDIF, "caf\x8E", "caf\xE9"},
      {"Mac text in DIF on platform 1", 1, kIEFormatDIF, "caf\x8E", "caf\x8E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The conversion depends on the platform and format settings alone, so the engine object is
    // used without a run: a stream is attached by hand and one text is written.
    settings_->platform = c.platform;
    settings_->format = c.format;
    LineFormat format(settings_, 0);
    std::string path = folder_ + "/conv.txt";
    auto* file = new VFile(platform::ColonPathFromPosix(path), 'TEXT', 'Q706');
    ASSERT_EQ(file->Create(true), 0);
    auto* stream = new VFileStream(file);
    ASSERT_EQ(stream->DoOpenWriting(), 0);
    format.outputStream = stream;
    format.WriteConvertedText(c.name.data(), SInt32(c.name.size()));
    // Closing comes before the file is read back, so that all bytes have been written by then.
    stream->DoCloseWriting(true);
    delete stream;
    // The stream is deleted already, so the engine object must not keep a pointer to it when it is
    // destroyed at the end of the pass.
    format.outputStream = nullptr;
    delete file;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.written);
  }
}

TEST_F(ImportExportEngineTest, ExportOfAllRecordsLeavesTheSelectionAsItWas) {
  StoreRecords(6);
  ASSERT_EQ(ClearSelection(table_, 0), noErr);
  // Two of the six records are selected, so a selection replaced by the run, or not put back after
  // it, would show up in the check below.
  ASSERT_EQ(AddRecordToSelection(0, table_, 2), noErr);
  ASSERT_EQ(AddRecordToSelection(1, table_, 4), noErr);
  settings_->allRecords = 1;
  ExportColumns({kCount});
  std::string bytes;
  ASSERT_TRUE(Export(nullptr, &bytes));
  EXPECT_EQ(bytes, "H\r0\r1\r2\r3\r4\r5\rT");
  EXPECT_EQ(engine_.Selected(table_), (std::vector<SInt32>{2, 4}));
  // The run must also leave no temporary set behind under its name.
  EXPECT_EQ(FindNamedSet(ImportExportTempSetName), nullptr);
}

TEST_F(ImportExportEngineTest, ARecordDeletedDuringTheExportGivesEmptyValues) {
  StoreRecords(60);
  language::SelectAllRecords(table_);
  // A text column: chunks of 50, record by record.
  ExportColumns({kCount, kNotes});
  LineFormat* format = nullptr;
  const std::string path = folder_ + "/out.txt";
  std::memcpy(settings_->documentPath, P(platform::ColonPathFromPosix(path)),
              platform::ColonPathFromPosix(path).size() + 1);
  // The engine object is set up by hand, because Export starts the run at once and would leave no
  // moment to install the callback.
  format = new LineFormat(settings_, 0);
  settings_->formatObject = format;
  format->beforeRecord = [&](SInt32 index) {
    // Another process deletes a record of the next chunk.
    if (index == 10) {
      // Record 55 lies in the chunk from 50 to 99. At index 10 the first chunk is loaded and the
      // second is not, so the deletion happens before the record's values are fetched.
      EXPECT_TRUE(language::DeleteRecord(table_, 55, false, false));
    }
  };
  ASSERT_TRUE(format->RunExport());
  std::ifstream in(path, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // The deleted record's longint reads as 0, its text as empty.
  EXPECT_NE(bytes.find("\r54\tnote 54\r0\t\r56\tnote 56\r"), std::string::npos) << bytes;
}

TEST_F(ImportExportEngineTest, AWriteFailureStopsTheExportButTheTailIsAttempted) {
  StoreRecords(300);
  language::SelectAllRecords(table_);
  ExportColumns({kCount, kName});
  // A line such as "0\tn0\r" takes at least five bytes, so 300 records need well over 1000 and the
  // limit is met in the middle of the run.
  platform::sim::DiskFullAfterBytes(100);
  std::string bytes;
  EXPECT_FALSE(Export(nullptr, &bytes));
  platform::sim::DiskFullAfterBytes(-1);
  // What reached the disk stays; it is short of the whole document.
  EXPECT_LE(bytes.size(), 100u);
  // The head comes before the failure and must be intact.
  EXPECT_EQ(bytes.substr(0, 2), "H\r");
}

TEST_F(ImportExportEngineTest, AStopEndsTheExportAsAFailureWithTheTailWritten) {
  StoreRecords(20);
  language::SelectAllRecords(table_);
  ExportColumns({kCount});
  const std::string path = folder_ + "/out.txt";
  std::memcpy(settings_->documentPath, P(platform::ColonPathFromPosix(path)),
              platform::ColonPathFromPosix(path).size() + 1);
  auto* format = new LineFormat(settings_, 0);
  settings_->formatObject = format;
  format->beforeRecord = [](SInt32 index) {
    // The flag is set just before record 2 is written. That record is still completed, no further
    // one is started, and the tail follows.
    if (index == 2) shell::InterruptFlag = 1;
  };
  EXPECT_FALSE(format->RunExport());
  // The run takes the interrupt back, so it does not stop whatever runs next.
  EXPECT_EQ(shell::InterruptFlag, 0);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "H\r0\r1\r2\rT");
}

// ---------------------------------------------------------------------------
// Import

TEST_F(ImportExportEngineTest, ImportLeavesExactlyTheImportedRecordsSelected) {
  // These older records have Counts from 100 and are selected before the import, so any of them
  // left in the selection would appear in the counts compared below.
  StoreRecords(3, 100);
  language::SelectAllRecords(table_);
  for (bool bulk : {true, false}) {
    SCOPED_TRACE(bulk ? "bulk" : "record by record");
    settings_->ClearImportColumns();
    ImportColumns({kCount, kName});
    // The lines hold two values each, so the Notes column gets empty texts; its kind alone moves
    // the import off the bulk path.
    if (!bulk) ImportColumns({kNotes});
    // The last record has no record delimiter and is imported all the same.
    LineFormat* format = PrepareImport(Lines(0, 4, false));
    ASSERT_TRUE(format->RunImport());
    EXPECT_EQ(settings_->bulkTransfer != 0, bulk);
    EXPECT_EQ(CountsOfSelection(), (std::vector<SInt32>{0, 1, 2, 3}));
    EXPECT_EQ(ProcessOKValue(), 1);
    ReleaseInput();
  }
  // Three older records and four from each of the two passes: the second import adds to the table
  // and replaces nothing.
  EXPECT_EQ(CountTableRecords(table_), 3 + 4 + 4);
}

TEST_F(ImportExportEngineTest, AnImportWithoutColumnsCreatesARecordPerDocumentRecord) {
  // A table without a form binds no column: the records come without values.
  LineFormat* format = PrepareImport(Lines(0, 5));
  // ReadRecord has no column to store into, yet it still advances the count, and the number of
  // records follows that count.
  ASSERT_TRUE(format->RunImport());
  EXPECT_FALSE(settings_->bulkTransfer);
  EXPECT_EQ(CountTableRecords(table_), 5);
  EXPECT_EQ(SelectionCount(table_), 5);
}

TEST_F(ImportExportEngineTest, ARunReadsBooleansByTheTrueWordUnderTheCollation) {
  ImportColumns({kActive, kCount});
  // The four lines cover the exact word, the word in other letter case, a different word and an
  // empty value; the last two must both read as false.
  LineFormat* format = PrepareImport("True\t0\rtRUE\t1\rno\t2\r\t3\r");
  ASSERT_TRUE(format->RunImport());
  const TableStructure& s = *OpenTableStructures().Structure(table_);
  std::vector<SInt16> flags;
  // The selection is in document order, so the flags can be compared with the lines one by one.
  for (SInt32 record : engine_.Selected(table_)) {
    RecordBuffer* buffer = nullptr;
    ASSERT_EQ(ReadRecordIntoBuffer(s, &buffer, record, table_, false, false), noErr);
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(s, *buffer, kActive, &v), noErr);
    flags.push_back(v.word);
    DisposeRecordBuffer(buffer);
  }
  EXPECT_EQ(flags, (std::vector<SInt16>{1, 1, 0, 0}));
}

TEST_F(ImportExportEngineTest, AColumnGivenNoValueStillGetsARecordPerDocumentRecord) {
  for (bool bulk : {true, false}) {
    SCOPED_TRACE(bulk ? "bulk" : "record by record");
    settings_->ClearImportColumns();
    ImportColumns({kCount, kAmount});
    if (!bulk) ImportColumns({kNotes});
    LineFormat* format = PrepareImport(Lines(0, 3));
    // ReadRecord stops after the first column, so StoreText is not called for the others at all,
    // which differs from giving them empty texts.
    format->columnsGivenValues = 1;  // the document never reaches the Amount column
    ASSERT_TRUE(format->RunImport());
    EXPECT_EQ(settings_->bulkTransfer != 0, bulk);
    EXPECT_EQ(CountsOfSelection(), (std::vector<SInt32>{0, 1, 2}));
    ReleaseInput();
  }
}

TEST_F(ImportExportEngineTest, ABulkImportCreatesTheRecordsAChunkAtATime) {
  ImportColumns({kCount, kName});
  LineFormat* format = PrepareImport(Lines(0, 450));
  // Each chunk is read once the one before it has made its records.
  std::vector<SInt32> createdBefore;
  format->beforeRead = [&](SInt32 record) {
    // Read 450 also reaches this callback, as the document ends in a CR, but it is no multiple of
    // 200 and adds no entry. The calls that count are those for records 0, 200 and 400.
    if (record % 200 == 0) createdBefore.push_back(CountTableRecords(table_));
  };
  ASSERT_TRUE(format->RunImport());
  EXPECT_TRUE(settings_->bulkTransfer);
  EXPECT_EQ(format->chunkStarts, (std::vector<SInt32>{0, 200, 400}));
  // Had the whole document been read before any record was made, these would all be 0.
  EXPECT_EQ(createdBefore, (std::vector<SInt32>{0, 200, 400}));
  EXPECT_EQ(CountTableRecords(table_), 450);
  const std::vector<SInt32> counts = CountsOfSelection();
  ASSERT_EQ(counts.size(), 450u);
  for (SInt32 k = 0; k < 450; ++k) EXPECT_EQ(counts[size_t(k)], k);
}

TEST_F(ImportExportEngineTest, AStopKeepsEveryRecordSavedBeforeIt) {
  ImportColumns({kCount, kNotes});
  LineFormat* format = PrepareImport(Lines(0, 120));
  // Records are read a chunk ahead of their saving: stop while reading the
  // second chunk, after the first chunk's 50 records were saved.
  format->beforeRead = [](SInt32 record) {
    if (record == 60) shell::InterruptFlag = 1;
  };
  EXPECT_FALSE(format->RunImport());
  // Records from 50 on had been read into the columns but not saved when the stop came, so they
  // are dropped.
  EXPECT_EQ(CountTableRecords(table_), 50);
  EXPECT_EQ(SelectionCount(table_), 50);
  EXPECT_EQ(shell::InterruptFlag, 0);
}

TEST_F(ImportExportEngineTest, AUserWhoMayNotCreateRecordsStopsTheImportKeepingWhatWasSaved) {
  struct Case {
    const char* what;
    bool text;  // a text column: record by record, chunks of 50
    SInt32 lines;
    SInt32 refusedFrom;  // the right is withdrawn when this record is read
  };
  // Each refusal starts with the first record of the second chunk. The chunk before it has been
  // saved by then, so the number of kept records equals refusedFrom: 200 in bulk and 50 one by
  // one.
  const Case cases[] = {{"bulk", false, 450, 200}, {"record by record", true, 120, 50}};
  SInt32 before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_->ClearImportColumns();
    ImportColumns({kCount});
    if (c.text) ImportColumns({kNotes});
    LineFormat* format = PrepareImport(Lines(0, c.lines));
    format->beforeRead = [&](SInt32 record) {
      if (record == c.refusedFrom)
        RecordLayerHooks().access = [](SInt16, bool write) { return !write; };
    };
    EXPECT_FALSE(format->RunImport());
    // The hook is removed before the checks below count and examine the records.
    RecordLayerHooks().access = nullptr;
    // The records of the chunks before the refusal stay, in the selection too.
    EXPECT_EQ(CountTableRecords(table_) - before, c.refusedFrom);
    EXPECT_EQ(SelectionCount(table_), c.refusedFrom);
    EXPECT_FALSE(EngineErrorFlag());
    // The refusal reached the language as a runtime error.
    EXPECT_NE(shell::LanguageErrorCode(), 0);
    // The error code is cleared so that the next case cannot pass on the error left by this one.
    shell::LanguageErrorCode() = 0;
    // Records from the first case stay in the table, so the next case counts from here.
    before = CountTableRecords(table_);
    ReleaseInput();
  }
}

TEST_F(ImportExportEngineTest, ReplaceModeDeletesTheSelectionOnlyOnceTheDocumentReads) {
  StoreRecords(4, 100);
  language::SelectAllRecords(table_);
  settings_->importMode = 1;
  ImportColumns({kCount});
  // A document that cannot be positioned: nothing is deleted.
  LineFormat* broken = PrepareImport(Lines(0, 3));
  // The three lines take 24 bytes, so position 1000 lies far past the end. The run still returns
  // true, and the four records must all remain.
  broken->dataStart = 1000;
  EXPECT_TRUE(broken->RunImport());
  EXPECT_EQ(CountTableRecords(table_), 4);
  ReleaseInput();
  // A readable one replaces the selected records.
  ASSERT_EQ(ClearSelection(table_, 0), noErr);
  // Two of the four old records are selected, to show that replacing touches the selection and not
  // the whole table.
  ASSERT_EQ(AddRecordToSelection(0, table_, 1), noErr);
  ASSERT_EQ(AddRecordToSelection(1, table_, 2), noErr);
  LineFormat* format = PrepareImport(Lines(7, 2));
  ASSERT_TRUE(format->RunImport());
  // Four records less the two selected plus the two imported gives four again, so the Counts 7 and
  // 8 are what prove the replacement.
  EXPECT_EQ(CountTableRecords(table_), 4);
  EXPECT_EQ(CountsOfSelection(), (std::vector<SInt32>{7, 8}));
}

TEST_F(ImportExportEngineTest, APendingCacheFlushMakesTheImportYieldOnceThenPurge) {
  // A text column: chunks of 50. Records are read a chunk ahead of their
  // saving, so each read of a new chunk sees what the saves before it did.
  ImportColumns({kCount, kNotes});
  LineFormat* format = PrepareImport(Lines(0, 120));
  std::vector<bool> seen;
  format->beforeRead = [&](SInt32 record) {
    if (record == 50) {
      // The first 50 records were saved with no flush pending, so the value noted here is false.
      // The one noted at record 100 follows saves made during the flush and is true.
      seen.push_back(format->yielded);
      FlushState().pending = 1;  // a flush starts while records 50 to 99 are saved
    } else if (record == 100) {
      seen.push_back(format->yielded);
      FlushState().pending = 0;  // and is over before record 100 is saved
    }
  };
  ASSERT_TRUE(format->RunImport());
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  // The saves from record 100 on run with no flush pending, and the flag must be down again after
  // them.
  EXPECT_FALSE(format->yielded);
  EXPECT_EQ(CountTableRecords(table_), 120);
}

TEST_F(ImportExportEngineTest, AnImportIntoANewTableAddsAFieldPerColumn) {
  // The caller has made the table under the new-table name; it is the last
  // one, stored in the structure file.
  const SInt16 fresh = AppendTestTable(std::make_unique<TableStructure>(), "Table 2");
  InitPseudoResources();
  const std::string structurePath = platform::ColonPathFromPosix(folder_ + "/Base.Q7B");
  SInt16 structureFile = CreatePseudoResFile(structurePath, 'Q706', 'BAS5');
  ASSERT_GT(structureFile, 0);
  TableStructure& made = *OpenTableStructures().Structure(fresh);
  OSErr err = noErr;
  // The table needs a stored resource and its id before the run, because the fields the import
  // adds are to be written to the structure file as well as to memory.
  made.resourceId = AddPseudoResourceUnderNewId('FIQ7', made.StoredBytes(), &err);
  ASSERT_NE(made.resourceId, 0);
  settings_->createTable = 1;
  struct Column {
    const char* name;
    UInt8 kind;
    SInt16 width;
  };
  const Column columns[] = {{"Qty", kFieldLongint, 0}, {"Label", kFieldAlpha, 12}};
  for (const Column& c : columns) {
    // The item names the column instead of a table and field, since the field does not exist
    // before the run. P is called afresh for each use of the name because its buffer is shared.
    IE_Field* column =
        settings_->AddImportColumn(c.kind, P(c.name), c.width, reinterpret_cast<IE_Field*>(1));
    IE_Item named(P(c.name));
    column->SetItem(&named, false);
  }
  LineFormat* format = PrepareImport(Lines(5, 2));
  ASSERT_TRUE(format->RunImport());
  // SetUp chose the older test table, so this shows that the run itself switched to the new one.
  EXPECT_EQ(settings_->table, fresh);
  const TableStructure& s = *OpenTableStructures().Structure(fresh);
  ASSERT_EQ(s.FieldCount(), 2);
  EXPECT_EQ(s.Field(1).Name(), "Qty");
  EXPECT_EQ(s.Field(1).Type(), kFieldLongint);
  EXPECT_EQ(s.Field(2).Name(), "Label");
  EXPECT_EQ(s.Field(2).AlphaLength(), 12);
  EXPECT_EQ(CountTableRecords(fresh), 2);
  // The columns are bound to the new fields.
  SInt16 table = 0, field = 0;
  // The second column must now report the new table and field 2, though it was bound by name alone
  // before the run.
  settings_->importColumns->next->GetItem(&table, &field, nullptr);
  EXPECT_EQ(table, fresh);
  EXPECT_EQ(field, 2);
  // The structure file holds the two fields when opened again.
  const SInt16 id = made.resourceId;
  // Closing and reopening the file makes the checks below read the stored bytes, not the structure
  // still held in memory.
  ClosePseudoResFile(structureFile, true);
  structureFile = OpenPseudoResFile(structurePath, true);
  ASSERT_GT(structureFile, 0);
  Handle stored = Get1PseudoResource('FIQ7', id);
  ASSERT_NE(stored, nullptr);
  // A structure built from nothing but the stored bytes must have the same fields; FieldCount 2
  // also rules out fields written twice.
  const TableStructure reread(
      std::vector<UInt8>(reinterpret_cast<UInt8*>(*stored),
                         reinterpret_cast<UInt8*>(*stored) + GetHandleSize(stored)));
  EXPECT_EQ(reread.FieldCount(), 2);
  EXPECT_EQ(reread.Field(2).Name(), "Label");
  ClosePseudoResFile(structureFile, false);
}

// ---------------------------------------------------------------------------
// Variables and forms

TEST_F(ImportExportEngineTest, VariableColumnsExportTheVariableAndImportIntoIt) {
  // Neither record has a field for the variable, so its one value is repeated on every line of the
  // export.
  StoreRecords(2);
  language::SelectAllRecords(table_);
  Put("vLabel", language::test::MakeText("same"));
  ExportColumns({kCount});
  settings_->AddExportColumn(new IE_VarField(new IE_Item(P("vLabel")), nullptr));
  // An undefined variable leaves its elements empty.
  settings_->AddExportColumn(new IE_VarField(new IE_Item(P("vNobody")), nullptr));
  std::string bytes;
  ASSERT_TRUE(Export(nullptr, &bytes));
  // The undefined variable still takes a column: its separator is written with nothing after it.
  EXPECT_EQ(bytes, "H\r0\tsame\t\r1\tsame\t\rT");

  ImportColumns({kCount});
  IE_Field* toVariable = settings_->AddImportColumn(0, P(""), 0, reinterpret_cast<IE_Field*>(1));
  IE_Item variable(P("vLast"));
  // The second value of each line goes into the variable instead of a field.
  toVariable->SetItem(&variable, false);
  LineFormat* format = PrepareImport(Lines(40, 3));
  ASSERT_TRUE(format->RunImport());
  EXPECT_FALSE(settings_->bulkTransfer);
  const LangValue last = Get("vLast");
  Str255 text;
  ASSERT_TRUE(ValueToString(&last, text));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "name42");
  EXPECT_EQ(CountsOfSelection(), (std::vector<SInt32>{40, 41, 42}));
}

namespace {
// Stands for an open form: it keeps the table and form it was asked for and counts what passes
// through it.
struct FakeFormContext {
  SInt16 table = 0;
  SInt16 form = 0;
  int events = 0;
  int saves = 0;
};
struct FakeForms {
  int opened = 0;
  int closed = 0;
  FakeFormContext context;
};
// CountFormSave is a plain function and cannot capture the test's local object, so it reaches the
// counters through this pointer. It must be set before a save can happen and cleared when the test
// ends.
FakeForms* gForms = nullptr;
OSErr CountFormSave(SInt16, void* context) {
  // Saves that come with another context are let through uncounted, and success is reported for
  // them all.
  if (context == &gForms->context) ++gForms->context.saves;
  return noErr;
}
}  // namespace

TEST_F(ImportExportEngineTest, ARunWithAFormGoesThroughItsContext) {
  FakeForms forms;
  gForms = &forms;
  // Hands out the address of the one fake context, so the other hooks can check that the run gives
  // back the same pointer.
  ImportExportForms().openContext = [&](SInt16 table, SInt16 form) -> void* {
    ++forms.opened;
    forms.context.table = table;
    forms.context.form = form;
    return &forms.context;
  };
  ImportExportForms().dispatchEvent = [&](void* context, SInt16 event) {
    if (context == &forms.context && event == 1) ++forms.context.events;
  };
  ImportExportForms().closeContext = [&](void*) { ++forms.closed; };
  RecordLayerHooks().formSave = CountFormSave;
  settings_->useForm = 1;
  settings_->formIndex = 2;

  // These saves happen outside a run and must not arrive with the form's context; the count of 4
  // saves checked at the end covers the imported records alone.
  StoreRecords(3);
  language::SelectAllRecords(table_);
  ExportColumns({kCount});
  ASSERT_TRUE(Export());
  // One event per exported record, one context for the run.
  EXPECT_EQ(forms.context.events, 3);
  EXPECT_EQ(forms.context.table, table_);
  EXPECT_EQ(forms.context.form, 2);
  EXPECT_EQ(forms.opened, 1);
  EXPECT_EQ(forms.closed, 1);

  ImportColumns({kCount});
  LineFormat* format = PrepareImport(Lines(10, 4));
  ASSERT_TRUE(format->RunImport());
  // Every imported record is saved through the form's context.
  EXPECT_EQ(forms.context.saves, 4);
  EXPECT_EQ(CountsOfSelection(), (std::vector<SInt32>{10, 11, 12, 13}));
  // The import opens and closes a context of its own, which makes two with the export's.
  EXPECT_EQ(forms.closed, 2);

  // The hooks hold references to the local forms object, so they must be gone before it leaves
  // scope.
  ImportExportForms() = ImportExportFormHooks{};
  RecordLayerHooks().formSave = nullptr;
  gForms = nullptr;
}

// ---------------------------------------------------------------------------
// Storing elements in fields

TEST_F(ImportExportEngineTest, StoreElementInFieldConvertsByFieldKind) {
  struct Case {
    const char* what;
    SInt16 field;
    UInt8 arrayKind;
    LangValue element;
    std::function<void(const FieldValue&)> check;
  };
  // These helpers build a typed value for StoreValue by setting the type and the one member that
  // goes with it.
  auto real = [](double v) {
    LangValue x;
    x.type = kRealType;
    x.real = v;
    return x;
  };
  auto longint = [](SInt32 v) {
    LangValue x;
    x.type = kLongintType;
    x.longint = v;
    return x;
  };
  auto boolean = [](bool v) {
    LangValue x;
    x.type = kBooleanType;
    x.boolean = v ? 1 : 0;
    return x;
  };
  std::vector<Case> cases;
  cases.push_back({"real into integer rounds", kSmall, kRealArrayType, real(2.6),
                   [](const FieldValue& v) { EXPECT_EQ(v.word, 3); }});
  // -7.5 is a tie and goes to the even neighbour -8.
  cases.push_back({"real into longint rounds", kCount, kRealArrayType, real(-7.5),
                   [](const FieldValue& v) { EXPECT_EQ(v.longValue, -8); }});
  cases.push_back({"longint into real", kAmount, kLongintArrayType, longint(12),
                   [](const FieldValue& v) { EXPECT_EQ(v.real, 12.0); }});
  cases.push_back({"boolean into real gives 0", kAmount, kBooleanArrayType, boolean(true),
                   [](const FieldValue& v) { EXPECT_EQ(v.real, 0.0); }});
  cases.push_back({"boolean into boolean", kActive, kBooleanArrayType, boolean(true),
                   [](const FieldValue& v) { EXPECT_EQ(v.word, 1); }});
  // Kinds are not converted into booleans by value: even a real of 1 gives false.
  cases.push_back({"real into boolean gives false", kActive, kRealArrayType, real(1),
                   [](const FieldValue& v) { EXPECT_EQ(v.word, 0); }});
  cases.push_back({"longint into time", kAt, kLongintArrayType, longint(3600),
                   [](const FieldValue& v) { EXPECT_EQ(v.longValue, 3600); }});
  cases.push_back({"real into 8-byte integer", kBig, kRealArrayType, real(41.0),
                   [](const FieldValue& v) { EXPECT_EQ(v.wide, 41); }});
  cases.push_back({"longint into 8-byte integer gives 0", kBig, kLongintArrayType, longint(9),
                   [](const FieldValue& v) { EXPECT_EQ(v.wide, 0); }});
  cases.push_back({"real into date gives the null date", kBorn, kRealArrayType, real(3),
                   [](const FieldValue& v) {
                     EXPECT_EQ(v.day, 0);
                     EXPECT_EQ(v.year, 0);
                   }});
  const TableStructure& s = *OpenTableStructures().Structure(table_);
  LineFormat format(settings_, 0);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    // A value already there that a refused kind must not keep.
    FieldValue before;
    // All the members the cases check are set to something other than zero, whichever one the
    // field uses, so an expected 0 has to come from the call and not from the empty new record.
    before.word = 1;
    before.day = 5;
    before.month = 5;
    before.year = 2005;
    before.real = 99;
    before.longValue = 99;
    before.wide = 99;
    IgnoreError(SetRecordFieldValue(s, *GetTableState(table_)->record, c.field, before), "");
    IE_StreamField column(0, P(""), &format);
    // The column's array is made in the kind under test, regardless of the field's kind, so
    // mismatched pairs can be tried.
    ASSERT_TRUE(column.PrepareValues(c.arrayKind));
    column.StoreValue(&c.element, 0);
    // StoreValue counts positions from 0 and StoreElementInField counts elements from 1, so
    // position 0 and element 1 are the same value.
    format.StoreElementInField(c.field, &column, 1);
    FieldValue after;
    ASSERT_EQ(GetRecordFieldValue(s, *GetTableState(table_)->record, c.field, &after), noErr);
    c.check(after);
    UnloadCurrentRecord(table_);
  }
}

TEST_F(ImportExportEngineTest, StoreElementInFieldLeavesFieldsOfRefusedKindsAsTheyWere) {
  struct Case {
    const char* what;
    SInt16 field;
    UInt8 arrayKind;
  };
  const Case cases[] = {
      {"alpha from reals", kName, kRealArrayType},
      {"text from longints", kNotes, kLongintArrayType},
      {"picture from texts", kPhoto, kTextArrayType},
      {"BLOB from booleans", kData, kBooleanArrayType},
  };
  const TableStructure& s = *OpenTableStructures().Structure(table_);
  LineFormat format(settings_, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    RecordBuffer& record = *GetTableState(table_)->record;
    FieldValue before;
    // The escape \4 is the length byte, so five bytes are copied. The handle is filled with the
    // same word, which lets one value serve all four field kinds.
    std::memcpy(before.alpha, "\4keep", 5);
    before.handle = NewHandle(4);
    std::memcpy(*before.handle, "keep", 4);
    before.size = 4;
    ASSERT_EQ(SetRecordFieldValue(s, record, c.field, before), noErr);
    // A text field has copied the bytes and an alpha field does not use the handle, so the test
    // still owns it. For the picture and BLOB fields the record now holds the handle, and
    // releasing it would leave the field pointing at freed memory.
    if (c.field == kName || c.field == kNotes) DisposeHandle(before.handle);  // copied
    IE_StreamField column(0, P(""), &format);
    ASSERT_TRUE(column.PrepareValues(c.arrayKind));
    // The kind of the array is enough for the refusal, so no value is put into the column first.
    format.StoreElementInField(c.field, &column, 1);
    FieldValue after;
    ASSERT_EQ(GetRecordFieldValue(s, record, c.field, &after), noErr);
    if (c.field == kName) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.alpha + 1), after.alpha[0]),
                "keep");
    } else {
      ASSERT_NE(after.handle, nullptr);
      EXPECT_EQ(after.size, 4);
      EXPECT_EQ(std::string(*after.handle, 4), "keep");
    }
    UnloadCurrentRecord(table_);
  }
}

// A record's picture or BLOB reaches the export column as a value of the
// field's own kind with all its bytes.
TEST_F(ImportExportEngineTest, PictureAndBlobFieldsExportWithTheirKindAndBytes) {
  struct Case {
    SInt16 field;
    UInt8 type;
  };
  const Case cases[] = {{kPhoto, kPictureType}, {kData, kBlobType}};
  // The explicit length keeps the zero bytes, the first of which would otherwise end the string at
  // once. Splitting the literal stops the letters d and a from being read as further hex digits of
  // \xFF.
  const std::string bytes(
      "\x00\x7F\x80\xFF"
      "data\x00",
      9);
  const TableStructure& s = *OpenTableStructures().Structure(table_);
  LineFormat format(settings_, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    FieldValue v;
    v.handle = NewHandle(Size(bytes.size()));
    std::memcpy(*v.handle, bytes.data(), bytes.size());
    v.size = SInt16(bytes.size());
    // The record takes over this handle, so the test does not dispose it.
    ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(table_)->record, c.field, v), noErr);
    IE_CritField column(new IE_Item(table_, c.field), &format);
    column.FetchValue(GetTableState(table_), 0);
    LangValue back;
    // FetchValue and ReadElement both count from 0, unlike StoreElementInField, so this reads back
    // the value just fetched.
    column.ReadElement(0, &back);
    EXPECT_EQ(back.type, c.type);
    ASSERT_EQ(back.size, SInt32(bytes.size()));
    ASSERT_NE(back.handle, nullptr);
    EXPECT_EQ(std::string(*back.handle, bytes.size()), bytes);
    // The value read back is released by the test, after its bytes have been compared.
    DisposeValue(&back);
    UnloadCurrentRecord(table_);
  }
}

TEST_F(ImportExportEngineTest, StoreElementInFieldMovesTextsAndCutsAlpha) {
  const TableStructure& s = *OpenTableStructures().Structure(table_);
  LineFormat format(settings_, 0);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  // Binding the column to the Notes field gives it a text array, a kind that both an alpha and a
  // text field accept.
  IE_StreamField column(0, P(""), &format);
  IE_Item item(table_, kNotes);
  column.SetItem(&item);
  const std::string longText(40, 'x');
  column.StoreText(P(longText), 0, false);
  // The alpha field (20 characters) takes the text cut to its length.
  format.StoreElementInField(kName, &column, 1);
  // The text field takes the element's handle; the element is left empty.
  format.StoreElementInField(kNotes, &column, 1);
  Str255 left;
  Handle handle = nullptr;
  // Starting at -1 shows that the 0 checked below was really reported by GetValueText.
  SInt32 length = -1;
  column.GetValueText(left, 0, &handle, &length, false, false);
  EXPECT_EQ(length, 0);
  FieldValue notes, name;
  ASSERT_EQ(GetRecordFieldValue(s, *GetTableState(table_)->record, kNotes, &notes), noErr);
  ASSERT_EQ(GetRecordFieldValue(s, *GetTableState(table_)->record, kName, &name), noErr);
  // The whole text arrives in Notes with its 40 characters, so cutting it for the alpha field did
  // not alter the element.
  EXPECT_EQ(notes.size, 40);
  EXPECT_EQ(name.alpha[0], 20);
  UnloadCurrentRecord(table_);
}

}  // namespace
