// The six fixed-format commands run from method lines over the real engine:
// which way each moves records and in which format, where a document name
// leads, what happens without table, document or records, and how the
// table's current forms give the columns (through the form seam, filled by
// a stand-in form). The format classes are stand-ins that say which format
// the command made and read or write a line per record.
#include "importexport/ImportExportCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "framework/core/FrameworkTestFixture.h"
#include "importexport/FrameworkCommandFixture.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/ImportExportFormHooks.h"
#include "importexport/ImportExportTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "language/core/TableFormRefs.h"
#include "language/core/TextDelimiters.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/ErrorReporting.h"
#include "shell/Scheduler.h"

namespace {

// ---- Stand-in formats

// What the stand-ins saw, for the test to compare.
struct FormatTrace {
  std::string made;  // "r2" a reader of format 2 made, "w0" a writer of format 0 ...
  OSType documentType = 0;
  std::vector<std::string> exportedTexts;  // the columns' texts of each exported record
  std::string columns;                     // kind and date/time format of each export column
};
FormatTrace& Trace() {
  static FormatTrace trace;
  return trace;
}

// Writes "H", then one line per record with its columns' texts joined by
// '|', then "T"; the lines end with CR.
class CommandStandInWriter : public IE {
 public:
  // Made once the command has the columns: they are noted as made, before
  // any value is fetched.
  CommandStandInWriter(IE_Settings* s, SInt32 size, UInt8 code) : IE(s, size) {
    Trace().made += "w" + std::to_string(code);
    for (IE_Field* c = settings->exportColumns; c != nullptr; c = c->next)
      Trace().columns += std::to_string(c->kind) + ":" + std::to_string(c->dateFormat) + " ";
  }
  SInt16 BeginWrite() override { return Line("H"); }
  SInt16 WriteRecord(SInt32 index) override {
    std::string text;
    for (IE_Field* c = settings->exportColumns; c != nullptr; c = c->next) {
      Str255 out = {0};
      Handle h = nullptr;
      SInt32 length = 0;
      c->GetValueText(out, index, &h, &length, false, false);
      if (!text.empty()) text += "|";
      // A text value comes as the column's own handle.
      if (h != nullptr)
        text += std::string(*h, size_t(length));
      else
        text += std::string(reinterpret_cast<const char*>(out + 1), out[0]);
    }
    Trace().exportedTexts.push_back(text);
    return Line("R" + text);
  }
  SInt16 EndWrite() override { return Line("T"); }

 private:
  SInt16 Line(const std::string& text) {
    WriteRaw(text.data(), SInt32(text.size()));
    WriteEndOfRecord();
    return 0;
  }
};

// Reads a document whose first line is the format's digit ("0" is taken
// from any document, as delimited text takes any); every further line is a
// record of one column per '|'-separated value.
class CommandStandInReader : public ie_test::PipeLinesReader {
 public:
  CommandStandInReader(IE_Settings* s, SInt32 size, UInt8 code)
      : PipeLinesReader(s, size), code_(code) {
    Trace().made += "r" + std::to_string(code);
    if (s->documentFile != nullptr) Trace().documentType = s->documentFile->GetType();
  }

 protected:
  SInt16 TakeFirstLine(std::istream& in) override {
    std::string line;
    std::getline(in, line, '\r');
    return code_ != 0 && line != std::to_string(code_) ? kIENotThisFormat : SInt16(0);
  }

 private:
  UInt8 code_;
};

template <UInt8 kCode>
IE* MakeCommandStandIn(IE_Settings* s, SInt32 size) {
  if (s->documentFile != nullptr && s->inputStream != nullptr)
    return new CommandStandInReader(s, size, kCode);
  return new CommandStandInWriter(s, size, kCode);
}

// ---- A stand-in form

struct StandInForm {
  std::vector<ImportExportFormObject> objects;
  std::vector<std::string> events;  // "open", "event 1 flags 000", "save", "close"
};
StandInForm& Form() {
  static StandInForm form;
  return form;
}

ImportExportFormObject FieldObject(SInt16 field) {
  ImportExportFormObject o;
  o.isField = true;
  o.field = field;
  return o;
}

ImportExportFormObject VariableObject(const char* name, UInt8 attribute, UInt8 kind,
                                      SInt16 formatNumber = 0) {
  ImportExportFormObject o;
  o.variableName[0] = UInt8(std::strlen(name));
  std::memcpy(o.variableName + 1, name, o.variableName[0]);
  o.attribute = attribute;
  o.kind = kind;
  o.formatNumber = formatNumber;
  return o;
}

// A form list of one form (id 7001) for the table's form references.
class OneFormList {
 public:
  OneFormList() {
    list_ = NewHandleClear(language::kFormListHeaderSize + language::kFormListEntrySize);
    auto* p = reinterpret_cast<UInt8*>(*list_);
    p[1] = 1;  // one form
    p[3] = 1;
    p[5] = 1;
    UInt8* entry = p + language::kFormListHeaderSize;
    entry[0] = 5;
    std::memcpy(entry + 1, "Entry", 5);
    entry[32] = 7001 >> 8;
    entry[33] = 7001 & 0xFF;
  }
  ~OneFormList() { DisposeHandle(list_); }
  void Attach(language::TableFormRef* ref, SInt16 table) {
    descriptor_.table = table;
    descriptor_.formList = list_;
    language::SetTableFormStructure(ref, &descriptor_);
    language::SelectTableFormByIndex(ref, 1, nullptr);
  }

 private:
  Handle list_ = nullptr;
  language::TableFormDescriptor descriptor_;
};

class ImportExportCommandsTest : public ie_test::FrameworkCommandFixture {
 protected:
  void SetUp() override {
    FrameworkCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    dir_ = ie_test::StandInStructure("q7iecmd.");
    ASSERT_FALSE(dir_.empty());
    table_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
    language::commands::test::StartPackCommands();
    for (const SInt16 number : {84, 85, 86, 87, 167, 168})
      language::RegisterCommandRoutine(number, ImportExportByFormatCommand);
    ClearImportExportFormats();
    RegisterImportExportFormat({kIEFormatText, MakeCommandStandIn<0>, 70});
    RegisterImportExportFormat({kIEFormatDIF, MakeCommandStandIn<2>, 20});
    RegisterImportExportFormat({kIEFormatSYLK, MakeCommandStandIn<3>, 10});
    SetTextDelimiters(9, 13);
    // The progress reports of a run would otherwise wait for events of the
    // main loop: no other process runs here.
    shell::Scheduler().noSliceYield = 1;
    Trace() = FormatTrace{};
    Form() = StandInForm{};
    for (const char* name : {"ann", "bob", "cy"}) Store(name);
    language::SelectAllRecords(table_);
  }
  void TearDown() override {
    // The table's form references point into this fixture's form list.
    if (TableState* state = GetTableState(table_)) {
      language::ClearTableFormRef(language::TableInputForm(*state));
      language::ClearTableFormRef(language::TableOutputForm(*state));
    }
    shell::Scheduler().noSliceYield = 0;
    ImportExportForms() = ImportExportFormHooks{};
    ClearImportExportFormats();
    platform::sim::EndResponderScript();
    ie_test::DropStandInStructure(dir_);
    FrameworkCommandFixture::TearDown();
  }

  void Store(const std::string& name) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    FieldValue v;
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(table_),
                                  *GetTableState(table_)->record, 1, v),
              noErr);
    ASSERT_EQ(SaveNewRecord(table_), noErr);
    UnloadCurrentRecord(table_);
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }

  // The table's current forms become the one form of the stand-in list.
  void UseStandInForms() {
    TableState* state = GetTableState(table_);
    ASSERT_NE(state, nullptr);
    forms_.Attach(language::TableInputForm(*state), table_);
    forms_.Attach(language::TableOutputForm(*state), table_);
    ImportExportFormHooks& hooks = ImportExportForms();
    hooks.formObjects = [](SInt16, SInt16 index) {
      return index == 1 ? Form().objects : std::vector<ImportExportFormObject>{};
    };
    hooks.openContext = [](SInt16, SInt16) -> void* {
      Form().events.push_back("open");
      return &Form();
    };
    hooks.dispatchEvent = [](void*, SInt16 event) {
      Form().events.push_back("event " + std::to_string(event));
    };
    hooks.saveRecord = [](void*, SInt16 table) -> SInt16 {
      Form().events.push_back("save");
      return SaveCurrentRecord(table);
    };
    hooks.closeContext = [](void*) { Form().events.push_back("close"); };
  }

  std::string dir_;
  SInt16 table_ = 0;
  OneFormList forms_;
};

TEST_F(ImportExportCommandsTest, EachNumberMovesItsWayInItsFormat) {
  struct Case {
    const char* command;
    bool import;
    std::string made;
    OSType type;  // the import's document type
  };
  const Case cases[] = {
      {"IMPORT TEXT", true, "r0", 'TEXT'}, {"IMPORT DIF", true, "r2", 'DIFF'},
      {"IMPORT SYLK", true, "r3", 'SYLK'}, {"EXPORT TEXT", false, "w0", 0},
      {"EXPORT DIF", false, "w2", 0},      {"EXPORT SYLK", false, "w3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Trace() = FormatTrace{};
    const std::string name = std::string(c.command).substr(7) + ".doc";
    // The text import is given a SYLK document: the command's format decides.
    WriteFile(name, (c.made == "r0" ? std::string("3") : c.made.substr(1, 1)) + "\rx\ry\r");
    const auto before = ReadFile(name);
    ASSERT_EQ(RunCommand(std::string(c.command) + "([People];\"" + name + "\")"), 0);
    // Without forms a run has no columns: the export writes a line per
    // record, the import creates its records with nothing in them.
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(Get("OK").longint, 1);
    EXPECT_NE(Document().find(name), std::string::npos);
    EXPECT_EQ(Document().find('/'), std::string::npos) << "a colon path";
    if (c.import) {
      EXPECT_EQ(Trace().made, c.made);
      EXPECT_EQ(Trace().documentType, c.type);
      EXPECT_EQ(SelectionCount(table_), 2);
      EXPECT_EQ(ReadFile(name), before) << "an import never writes its document";
    } else {
      EXPECT_EQ(Trace().made, c.made);
      std::string lines = "H\r";
      for (SInt32 i = 0; i < SelectionCount(table_); ++i) lines += "R\r";
      EXPECT_EQ(ReadFile(name), lines + "T\r");
    }
    language::SelectAllRecords(table_);
  }
}

TEST_F(ImportExportCommandsTest, DocumentNamesTablesAndRefusals) {
  // A full path is taken as it stands; the default table serves a command
  // given only a name.
  const std::string posixFolder = dir_ + "/sub";
  std::filesystem::create_directory(posixFolder);
  ASSERT_EQ(Run("SET DEFAULT TABLE([People])"), 0);
  ASSERT_EQ(
      RunCommand("EXPORT TEXT(" + language::test::MethodLiteral(posixFolder + "/out.txt") + ")"),
      0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(ReadFile("sub/out.txt"), "H\rR\rR\rR\rT\r");

  // An empty name asks the file dialog, which the daemon cancels: OK 0 and
  // DOCUMENT left alone.
  for (const char* line : {"EXPORT TEXT([People];\"\")", "IMPORT TEXT([People];\"\")"}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(RunCommand(line), 0);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(Get("OK").longint, 0);
    EXPECT_EQ(Document(), "none");
  }

  // An empty selection: the alert, OK 0, and the existing file untouched.
  WriteFile("kept.txt", "old bytes");
  ASSERT_EQ(ClearSelection(table_, 0), noErr);
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 441 item 1",
                                platform::ItemAnswer(1));
  ASSERT_EQ(RunCommand("EXPORT TEXT([People];\"kept.txt\")"), 0);
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(ReadFile("kept.txt"), "old bytes");

  // A DIF import of a document that is not DIF: message kind 6 (item 3)
  // with code 3, the method stopped with "not of the expected kind", OK 0,
  // nothing imported.
  WriteFile("not.dif", "0\rx\r");
  language::SelectAllRecords(table_);
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 441 item 3",
                                platform::ItemAnswer(1));
  ASSERT_EQ(RunCommand("IMPORT DIF([People];\"not.dif\")"), kIEDamagedDocument);
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(SelectionCount(table_), 3);
  platform::sim::EndResponderScript();

  // A document that is missing: nothing imported, OK 0, the file error.
  ASSERT_EQ(RunCommand("IMPORT TEXT([People];\"missing.txt\")"), fnfErr);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Document(), "none");
  EXPECT_EQ(SelectionCount(table_), 3);
}

TEST_F(ImportExportCommandsTest, WithoutAnyTableTheCommandsRaiseFive) {
  WriteFile("in.txt", "0\rx\r");
  for (const char* line : {"IMPORT TEXT(\"in.txt\")", "EXPORT SYLK(\"out.slk\")"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(RunCommand(line), 5);
    EXPECT_EQ(ProcessOKValue(), 7);
    EXPECT_EQ(Trace().made, "");
  }
  EXPECT_EQ(CountTableRecords(table_), 3);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.slk"));
}

TEST_F(ImportExportCommandsTest, TheCurrentFormsGiveTheColumns) {
  UseStandInForms();
  Put("vNote", language::test::MakeText("note"));
  Put("vHidden", language::test::MakeText("hidden"));
  Form().objects = {FieldObject(1), VariableObject("vNote", 0, 5), VariableObject("vHidden", 2, 0),
                    VariableObject("vDay", 1, 4, 3)};
  ASSERT_EQ(RunCommand("EXPORT TEXT([People];\"form.txt\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  // The field and the variables in form order, without the variable of
  // attribute 2; kind 5 is taken as alpha.
  EXPECT_EQ(Trace().exportedTexts,
            (std::vector<std::string>{"ann|note|", "bob|note|", "cy|note|"}));
  // A date object gives its format number.
  EXPECT_EQ(Trace().columns, "0:0 0:0 4:3 ");
  // Event 1 once per exported record, inside the run's context.
  const auto occurrences = [](const std::string& what) {
    return std::count(Form().events.begin(), Form().events.end(), what);
  };
  EXPECT_EQ(occurrences("event 1"), 3);
  ASSERT_FALSE(Form().events.empty());
  EXPECT_EQ(Form().events.front(), "open");

  // The import binds the document's columns to the input form's objects in
  // order (variables of attribute 0 only) and saves each record through
  // the form.
  Form() = StandInForm{};
  Form().objects = {FieldObject(1)};
  WriteFile("form.txt", "0\rdee\reve\r");
  ASSERT_EQ(RunCommand("IMPORT TEXT([People];\"form.txt\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(SelectionCount(table_), 2);
  EXPECT_EQ(occurrences("save"), 2);
  EXPECT_EQ(occurrences("event 1"), 0);
  EXPECT_EQ(CountTableRecords(table_), 5);
}

}  // namespace
