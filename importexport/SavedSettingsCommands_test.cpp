// IMPORT DATA and EXPORT DATA from method lines over the real engine and
// settings, with stand-in formats that say what the command made: the
// argument forms and their refusal, which document and which column
// bindings an import uses, what the BLOB holds afterwards, the export's
// format choice and its empty selection, the new-table path (refused and
// granted) and the menus enabled after each run.
#include "importexport/SavedSettingsCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VHandleStream.h"
#include "importexport/FrameworkCommandFixture.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Item.h"
#include "importexport/IE_Settings.h"
#include "importexport/ImportExportServerHooks.h"
#include "importexport/ImportExportTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/TextDelimiters.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/ErrorReporting.h"
#include "shell/Scheduler.h"

namespace {

struct SavedTrace {
  std::string made;      // "r0" a reader of format 0, "w6" a writer of format 6 ...
  std::string document;  // the path the reader was made on
  int menus = 0;         // calls of the menus hook
};
SavedTrace& Seen() {
  static SavedTrace trace;
  return trace;
}

// Any document: one record a line, one column per '|'-separated value.
class SavedStandInReader : public ie_test::PipeLinesReader {
 public:
  // The mark and the path are taken in the constructor, so the trace shows which document a reader
  // was made on even if no record is read afterwards.
  SavedStandInReader(IE_Settings* s, SInt32 size) : PipeLinesReader(s, size) {
    Seen().made += "r0";
    if (s->documentFile != nullptr) s->documentFile->CopyPath(&Seen().document);
  }
};

// "F<format>", then a line per record of its columns' texts joined by '|'.
class SavedStandInWriter : public IE {
 public:
  SavedStandInWriter(IE_Settings* s, SInt32 size, UInt8 code) : IE(s, size), code_(code) {
    Seen().made += "w" + std::to_string(code);
  }
  SInt16 BeginWrite() override { return Line("F" + std::to_string(code_)); }
  SInt16 WriteRecord(SInt32 index) override {
    std::string text;
    for (IE_Field* c = settings->exportColumns; c != nullptr; c = c->next) {
      Str255 out = {0};
      Handle h = nullptr;
      SInt32 length = 0;
      c->GetValueText(out, index, &h, &length, false, false);
      if (c != settings->exportColumns) text += "|";
      // A column hands its text back either in a handle with its own length or as a Pascal string
      // in `out`, whose first byte is the length. The handle wins when there is one.
      text += h != nullptr ? std::string(*h, size_t(length))
                           : std::string(reinterpret_cast<const char*>(out + 1), out[0]);
    }
    return Line(text);
  }

 private:
  // The end of record is the delimiter SetUp chose, character 13, so the head line of format 6
  // lands in the document as "F6\r".
  SInt16 Line(const std::string& text) {
    WriteRaw(text.data(), SInt32(text.size()));
    WriteEndOfRecord();
    return 0;
  }
  UInt8 code_;
};

// The format code is a template argument so that each registration gets its own plain function;
// the code reaches only the writer, while a reader marks itself "r0" whatever the code.
template <UInt8 kCode>
IE* MakeSavedStandIn(IE_Settings* s, SInt32 size) {
  // Settings with both a document and an open input stream belong to an import; with either
  // missing, the maker answers with a writer.
  if (s->documentFile != nullptr && s->inputStream != nullptr)
    return new SavedStandInReader(s, size);
  return new SavedStandInWriter(s, size, kCode);
}

// Stands for the reader while a saved form of an import is written.
class SavedImportingEngine : public IE {
 public:
  explicit SavedImportingEngine(IE_Settings* s) : IE(s, 0) {}
  bool IsImporting() const override { return true; }
};

// A null handle and a block of zero bytes both come back as an empty string.
std::string HandleBytes(Handle h) {
  return h == nullptr ? std::string() : std::string(*h, size_t(GetHandleSize(h)));
}

class SavedSettingsCommandsTest : public ie_test::FrameworkCommandFixture {
 public:
  using FrameworkCommandFixture::Put;
  void PutBlob(const char* name, const std::string& bytes) {
    Put(name, language::test::MakeData(kBlobType, bytes));
  }

 protected:
  void SetUp() override {
    FrameworkCommandFixture::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so it is checked here before
    // anything is built on a half-made fixture.
    if (HasFatalFailure()) return;
    dir_ = ie_test::StandInStructure("q7iesaved.");
    ASSERT_FALSE(dir_.empty());
    table_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
    language::commands::test::StartPackCommands();
    // All four numbers share one routine, which has to tell the commands apart itself.
    for (const SInt16 number : {665, 666, 880, 881})
      language::RegisterCommandRoutine(number, SavedSettingsCommand);
    ClearImportExportFormats();
    RegisterImportExportFormat({kIEFormatText, MakeSavedStandIn<0>, 70});
    RegisterImportExportFormat({kIEFormatXML, MakeSavedStandIn<6>, 0});
    // Tab between fields and carriage return between records; the documents in these tests end
    // their lines with "\r" to match.
    SetTextDelimiters(9, 13);
    shell::Scheduler().noSliceYield = 1;
    Seen() = SavedTrace{};
    ImportExportServer().enableAllMenus = [] { ++Seen().menus; };
    ASSERT_EQ(Run("SET DEFAULT TABLE([People])"), 0);
  }
  // Puts back the process-wide state SetUp and the tests changed, before the base fixture goes.
  // The responder script is ended here too, because a failed ASSERT can leave a test between its
  // begin and its end.
  void TearDown() override {
    shell::Scheduler().noSliceYield = 0;
    ImportExportServer() = ImportExportServerHooks{};
    ClearImportExportFormats();
    platform::sim::EndResponderScript();
    ie_test::DropStandInStructure(dir_);
    FrameworkCommandFixture::TearDown();
  }

  // Binary mode keeps each "\r" and each zero byte exactly as given.
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  // A document that does not exist reads as an empty string, which the refused export format
  // relies on; a test that must tell missing from empty asks the file system instead.
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Blob(const char* name) { return HandleBytes(Get(name).handle); }
  // A saved form written by the settings themselves after `fill`.
  static std::string SavedForm(const std::function<void(IE_Settings&)>& fill) {
    IE_Settings s(false);
    fill(s);
    // The handle starts null and the stream gets its address, so the block made while writing ends
    // up in `h`. The inner scope closes and destroys the stream before the bytes are copied out
    // and the handle is disposed of.
    Handle h = nullptr;
    {
      VHandleStream stream(&h);
      EXPECT_EQ(stream.DoOpenWriting(), 0);
      s.WriteToStream(&stream);
      stream.DoCloseWriting(true);
    }
    std::string bytes = HandleBytes(h);
    DisposeHandle(h);
    return bytes;
  }
  // An import's saved form: text format, columns bound as given (0: none),
  // the document path that must not be used.
  std::string ImportSavedForm(const std::vector<SInt16>& fields, const std::string& savedPath,
                              UInt8 createTable = 0) {
    const SInt16 table = table_;
    return SavedForm([&](IE_Settings& s) {
      s.table = table;
      s.format = kIEFormatText;
      s.createTable = createTable;
      s.formatObject = new SavedImportingEngine(&s);
      IE_Field* last = nullptr;
      for (const SInt16 field : fields) {
        // Each column is added after the last one, so the order of `fields` is the order of the
        // document's columns: {2, 1} sends the first value to field 2 and the second to field 1.
        last = s.AddImportColumn(0, reinterpret_cast<const UInt8*>(""), 0, last);
        // Field 0 leaves the column without an item, which is how the new-table test gets columns
        // bound to nothing.
        if (field != 0) {
          const IE_Item item(table, field);
          last->SetItem(&item);
        }
      }
      // A Pascal string holds at most 255 characters; cutting the path first keeps the length byte
      // from wrapping.
      std::string p = savedPath.substr(0, 255);
      Str255 path;
      path[0] = UInt8(p.size());
      std::memcpy(path + 1, p.data(), p.size());
      s.SetDocumentPath(path);
    });
  }
  // The settings a BLOB variable holds, read back (import list).
  struct ReadBack {
    std::string path;
    std::vector<std::pair<SInt16, SInt16>> bindings;
  };
  ReadBack ReadSettings(const char* variable) {
    ReadBack out;
    Handle h = Get(variable).handle;
    // Nothing stored gives an empty path and no bindings, so the caller's own expectations fail
    // instead of a read from an empty block.
    if (h == nullptr || GetHandleSize(h) == 0) return out;
    IE_Settings s(false);
    s.formatObject = new SavedImportingEngine(&s);
    Handle block = h;
    VHandleStream stream(&block);
    EXPECT_EQ(stream.DoOpenReading(), 0);
    EXPECT_TRUE(s.ReadFromStream(&stream));
    // The columns are a second read on the same stream and have to follow ReadFromStream.
    s.ReadImportColumns(&stream);
    stream.DoCloseReading();
    out.path.assign(reinterpret_cast<const char*>(s.documentPath + 1), s.documentPath[0]);
    for (IE_Field* c = s.importColumns; c != nullptr; c = c->next) {
      SInt16 t = 0, f = 0;
      c->GetItem(&t, &f, nullptr);
      out.bindings.emplace_back(t, f);
    }
    return out;
  }
  // Field 1 (Name) and field 2 (Id) of every record of the table.
  std::vector<std::string> Rows() {
    // Selects all records of the table and so replaces its current selection; a test that checks
    // SelectionCount for the command's own effect must do so before calling this. A record with
    // name ann and id 1 gives "ann/1", one without values "/0". The checks are EXPECT because a
    // fatal assertion cannot be used in a function that returns a value.
    std::vector<std::string> rows;
    language::SelectAllRecords(table_);
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (SInt32 i = 0; i < SelectionCount(table_); ++i) {
      EXPECT_EQ(GotoRecord(GetSelectedRecordNumber(i, table_), table_), noErr);
      FieldValue name, id;
      EXPECT_EQ(GetRecordFieldValue(s, *GetTableState(table_)->record, 1, &name), noErr);
      EXPECT_EQ(GetRecordFieldValue(s, *GetTableState(table_)->record, 2, &id), noErr);
      rows.push_back(std::string(reinterpret_cast<const char*>(name.alpha + 1), name.alpha[0]) +
                     "/" + std::to_string(id.longValue));
      UnloadCurrentRecord(table_);
    }
    return rows;
  }

  std::string dir_;
  SInt16 table_ = 0;
};

TEST_F(SavedSettingsCommandsTest, RefusedArgumentFormsStopWith67AndTouchNothing) {
  WriteFile("in.txt", "ann|1\r");
  // The saved form is a good one, so each refusal comes from the shape of the arguments and not
  // from the BLOB's content.
  const std::string saved = ImportSavedForm({1, 2}, "x");
  struct Case {
    std::string line;
  };
  const std::vector<Case> cases = {
      {"IMPORT DATA(\"in.txt\")"},        {"IMPORT DATA(\"in.txt\";*)"},
      {"IMPORT DATA(\"in.txt\";vSet;*)"}, {"IMPORT DATA(\"\";vSet)"},
      {"EXPORT DATA(\"out.txt\")"},       {"EXPORT DATA(\"out.txt\";vSet;*)"},
      {"EXPORT DATA(\"\";vSet)"},         {"IMPORT ODBC(\"remote\")"},
      {"IMPORT ODBC(\"remote\";*)"},      {"EXPORT ODBC(\"\";vSet)"},
      {"EXPORT ODBC(\"remote\";vSet;*)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PutBlob("vSet", saved);
    Seen() = SavedTrace{};
    EXPECT_EQ(RunCommand(c.line), kSavedSettingsManualError);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(Blob("vSet"), saved) << "the BLOB variable is untouched";
    EXPECT_EQ(Seen().made, "");
    EXPECT_EQ(Seen().menus, 0) << "the menus are left alone on a refusal";
  }
  // Checked once after the loop, since not one of the cases may import a record or create the
  // document.
  EXPECT_EQ(SelectionCount(table_), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.txt"));
}

TEST_F(SavedSettingsCommandsTest, ImportReadsTheNamedDocumentWithTheSavedBindings) {
  // Both documents exist, so an import that followed the saved path would succeed and show "zed/9"
  // instead of failing. With the bindings {2, 1} the line "1|ann" puts 1 into Id and ann into
  // Name, hence "ann/1".
  WriteFile("named.txt", "1|ann\r2|bob\r");
  WriteFile("saved.txt", "9|zed\r");
  // Column 1 goes to Id (field 2), column 2 to Name (field 1).
  PutBlob("vSet", ImportSavedForm({2, 1}, dir_ + "/saved.txt"));
  ASSERT_EQ(RunCommand("IMPORT DATA(\"named.txt\";vSet)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Get("OK").longint, 1);
  // Only the file name is looked for, so the test does not depend on how the folder part of the
  // path is spelled.
  EXPECT_NE(Seen().document.find("named.txt"), std::string::npos);
  EXPECT_NE(Document().find("named.txt"), std::string::npos);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"ann/1", "bob/2"}));
  // The variable holds the settings written after the run: the document
  // that was read, the bindings that were used.
  const ReadBack after = ReadSettings("vSet");
  EXPECT_NE(after.path.find("named.txt"), std::string::npos);
  EXPECT_EQ(after.bindings, (std::vector<std::pair<SInt16, SInt16>>{{table_, 2}, {table_, 1}}));
  EXPECT_EQ(Seen().menus, 1);
}

TEST_F(SavedSettingsCommandsTest, BindingsByWhatTheSecondArgumentHolds) {
  // No BLOB at all binds the columns to the fields in order; a BLOB of zero
  // bytes binds nothing (records without values) and gets the settings of
  // the run.
  struct Case {
    const char* name;
    std::function<void(SavedSettingsCommandsTest*)> put;
    std::vector<std::string> rows;
    bool blobWritten;
  };
  const std::vector<Case> cases = {
      {"longint variable",
       [](SavedSettingsCommandsTest* t) { t->Put("vSet", language::test::MakeLongint(0)); },
       {"ann/1", "bob/2"},
       false},
      {"empty BLOB",
       [](SavedSettingsCommandsTest* t) { t->PutBlob("vSet", ""); },
       {"/0", "/0"},
       true},
  };
  WriteFile("in.txt", "ann|1\rbob|2\r");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The records of the case before are deleted, so Rows shows this run alone. DELETE SELECTION
    // works on the current selection, which is why all records are selected first.
    ASSERT_EQ(Run("ALL RECORDS([People])"), 0);
    ASSERT_EQ(Run("DELETE SELECTION([People])"), 0);
    c.put(this);
    ASSERT_EQ(RunCommand("IMPORT DATA(\"in.txt\";vSet)"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(Rows(), c.rows);
    if (c.blobWritten) {
      EXPECT_EQ(Get("vSet").type, kBlobType);
      EXPECT_NE(ReadSettings("vSet").path.find("in.txt"), std::string::npos);
    } else {
      // A variable that held no BLOB keeps its own type: the run's settings are not written into
      // it.
      EXPECT_EQ(Get("vSet").type, kLongintType);
    }
  }
}

TEST_F(SavedSettingsCommandsTest, ImportFailuresKeepTheBlob) {
  const std::string good = ImportSavedForm({1}, "x");
  struct Case {
    const char* line;
    std::string blob;
    bool expectNoReaderAlert;
    SInt16 error;  // the runtime error the method stops with
  };
  WriteFile("in.txt", "ann\r");
  // The first BLOB is a bare header: four bytes of program version, form version 00 09 and byte
  // order 1. Version 9 is above kSettingsVersion, which is 2, so ReadSettingsHeader refuses it.
  // The explicit length 7 is needed because the bytes contain a zero.
  const Case cases[] = {
      // Settings of a later version: the message, nothing imported.
      {"IMPORT DATA(\"in.txt\";vSet)", std::string("\xF0\x01\x08\x05\x00\x09\x01", 7), false, 0},
      // A document that does not exist: the file error, OK 0.
      {"IMPORT DATA(\"missing.txt\";vSet)", good, false, fnfErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PutBlob("vSet", c.blob);
    platform::sim::BeginResponderScript();
    // Only the BLOB of the unknown version expects an alert. The missing document runs with an
    // empty script and reports through its error code instead.
    if (c.blob != good)
      platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 441 item 5",
                                    platform::ItemAnswer(1));
    ASSERT_EQ(RunCommand(c.line), c.error);
    // No question left over proves that the expected alert was really shown.
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    platform::sim::EndResponderScript();
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(Blob("vSet"), c.blob);
    EXPECT_EQ(SelectionCount(table_), 0);
    EXPECT_EQ(Document(), "none");
  }
}

TEST_F(SavedSettingsCommandsTest, ANewTableIsMadeOnlyThroughTheServerAndOnlyWhenAllowed) {
  WriteFile("in.txt", "ann|1\r");
  // Two columns bound to nothing and createTable 1: the form asks for a table that does not exist
  // yet.
  const std::string asksNewTable = ImportSavedForm({0, 0}, "x", 1);
  const SInt16 tablesBefore = OpenTableStructures().Count();

  // Refused by the server (a user below administrator): -9991, OK 0,
  // no table and nothing imported.
  ImportExportServer().addTable = [](ConstStr255Param, SInt16* table) -> OSErr {
    *table = 0;
    return kIENoCreateRight;
  };
  PutBlob("vSet", asksNewTable);
  // The hook's error code reaches the method in its displayed form, so the expectation goes
  // through the same conversion.
  EXPECT_EQ(RunCommand("IMPORT DATA(\"in.txt\";vSet)"),
            language::DisplayedErrorCode(kIENoCreateRight));
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(OpenTableStructures().Count(), tablesBefore);
  EXPECT_EQ(SelectionCount(table_), 0);

  // Allowed: the server's table takes the fields and the records.
  ImportExportServer().addTable = [](ConstStr255Param, SInt16* table) -> OSErr {
    // The structure is appended without adding any field here, so the two fields expected below
    // must come from the import, one for each column of the saved form.
    auto t = std::make_unique<TableStructure>();
    *table = AppendTestTable(std::move(t), "Imported");
    return noErr;
  };
  // The BLOB is stored again so that the second run starts from the same request, whatever the
  // first left in the variable.
  PutBlob("vSet", asksNewTable);
  ASSERT_EQ(RunCommand("IMPORT DATA(\"in.txt\";vSet)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  ASSERT_EQ(OpenTableStructures().Count(), tablesBefore + 1);
  // Table numbers start at 1 and a new table goes to the end, so the count is also the number of
  // the table just made.
  const SInt16 made = OpenTableStructures().Count();
  EXPECT_EQ(OpenTableStructures().Structure(made)->FieldCount(), 2);
  EXPECT_EQ(SelectionCount(made), 1);
  EXPECT_EQ(SelectionCount(table_), 0) << "the default table gets nothing";
}

TEST_F(SavedSettingsCommandsTest, ExportChoosesItsWriterByTheSavedFormat) {
  for (const char* name : {"ann", "bob"}) {
    // Each record is made, given only its name, saved and unloaded, so the table holds ann and bob
    // in that order.
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    FieldValue v;
    v.alpha[0] = UInt8(std::strlen(name));
    std::memcpy(v.alpha + 1, name, v.alpha[0]);
    ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(table_),
                                  *GetTableState(table_)->record, 1, v),
              noErr);
    ASSERT_EQ(SaveNewRecord(table_), noErr);
    UnloadCurrentRecord(table_);
  }
  const SInt16 table = table_;
  auto exportForm = [table](UInt8 format) {
    return SavedForm([&](IE_Settings& s) {
      s.table = table;
      s.format = format;
      // The form asks for all records, so both names are expected although no selection is made
      // before the export.
      s.allRecords = 1;
      // One column, on field 1, so the expected lines hold a bare name without a '|'.
      s.AddExportColumn(new IE_CritField(new IE_Item(table, 1), nullptr));
    });
  };
  struct Case {
    UInt8 format;
    std::string made;
    SInt32 ok;
    std::string document;
  };
  const Case cases[] = {
      {6, "w6", 1, "F6\rann\rbob\r"},
      {0, "w0", 1, "F0\rann\rbob\r"},
      // Outside 0 to 6: nothing exported, OK 0.
      {9, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    Seen() = SavedTrace{};
    // The document of the case before must go: for format 9 the expected empty text is only
    // reached when no file is there.
    std::filesystem::remove(dir_ + "/out.doc");
    const std::string saved = exportForm(c.format);
    PutBlob("vSet", saved);
    ASSERT_EQ(RunCommand("EXPORT DATA(\"out.doc\";vSet)"), 0);
    EXPECT_EQ(Seen().made, c.made);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(ReadFile("out.doc"), c.document);
    EXPECT_EQ(Blob("vSet"), saved) << "an export does not rewrite the settings";
    // The menus are enabled even after format 9, where nothing was exported; a refused argument
    // form, in contrast, leaves them alone.
    EXPECT_EQ(Seen().menus, 1);
  }

  // Without a BLOB every field is a column; an empty selection shows
  // STR# 441 item 1 and leaves OK 0.
  Put("vNone", language::test::MakeLongint(0));
  ASSERT_EQ(Run("ALL RECORDS([People])"), 0);
  ASSERT_EQ(RunCommand("EXPORT DATA(\"all.doc\";vNone)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  // Seven characters are "F0\r" and "ann|": the head line of format 0, used when there are no
  // settings, then the first column and the separator that proves a second one follows.
  EXPECT_EQ(ReadFile("all.doc").substr(0, 7), "F0\rann|");
  ASSERT_EQ(ClearSelection(table_, 0), noErr);
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 441 item 1",
                                platform::ItemAnswer(1));
  ASSERT_EQ(RunCommand("EXPORT DATA(\"empty.doc\";vNone)"), 0);
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  EXPECT_EQ(ProcessOKValue(), 0);
  // Asked of the file system because ReadFile gives the same empty string for a missing and an
  // empty document.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/empty.doc"));
}

}  // namespace
