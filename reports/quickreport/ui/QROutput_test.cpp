#include "reports/quickreport/ui/QROutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "forms/layout/CIFF_File.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VLong.h"
#include "framework/core/VReal.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VFolder.h"
#include "framework/system/VHandleStream.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/TextDelimiters.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "reports/quickreport/QRChunksForTests.h"
#include "reports/quickreport/QRDocument.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace quickreport {
namespace {

std::string ReadFile(const std::string& posixPath) {
  std::ifstream in(posixPath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string TextOf(const VString& text) {
  std::vector<char> bytes(size_t(text.GetLength()) + 1, '\0');
  text.ToCString(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
  return bytes.data();
}

VText Txt(const std::string& text) {
  VText out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

// One cell: its values (a string per value, "#nil" for a missing element),
// or no array at all.
struct Cell {
  std::vector<std::string> values;
  bool repeated = false;
  bool noArray = false;
};
struct Line {
  SInt32 kind;
  std::vector<Cell> cells;
};

CGenValueArray* ValuesOf(const Cell& cell) {
  if (cell.noArray) return nullptr;
  auto* values = new CGenValueArray;
  for (const std::string& v : cell.values) {
    if (v == "#nil") {
      values->Append(nullptr);
    } else if (!v.empty() && v[0] == '#') {
      values->Append(std::make_unique<VReal>(std::stod(v.substr(1))));
    } else {
      values->Append(std::unique_ptr<VValue>(Txt(v).Clone()));
    }
  }
  return values;
}

// The database's folder is a scratch folder whose colon path the host
// answers (selector 411); the folder of kind 3 exists while hasFolder_.
class QROutputTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    databaseFolder_ = platform::ColonPathFromPosix(folder_.path()) + ":";
    FakeHost::Instance().handlers[kHostSelStructurePath] = [this](HostParamBlock* b) {
      b->text[0] = UInt8(databaseFolder_.size());
      std::memcpy(b->text + 1, databaseFolder_.data(), databaseFolder_.size());
    };
    FakeHost::Instance().handlers[kHostSelSpecialFolder] = [this](HostParamBlock* b) {
      if (b->longs[0] == 3 && hasFolder_) {
        b->handleOrPtr = new VFolder(databaseFolder_);
      } else {
        b->error = -1;
      }
    };
    // Numbers are formatted by the language, as the server installs it,
    // with the format characters the application ships ('COM#' 8).
    HostHooks().numericFormat = language::ApplyDisplayFormat;
    const char formatCharacters[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
    for (int i = 0; i < 10; ++i)
      shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(formatCharacters[i]));
    ProcessOKValue() = 1;
    document_ = std::make_unique<CQR_Document>(nullptr, 1);
    for (int i = 0; i < 2; ++i) {
      columns_.push_back(std::make_unique<CQR_Column>(document_.get()));
      columns_.back()->InsertBreakLine(0, -1);
      columns_.back()->InsertBreakLine(1, -1);
    }
  }
  void TearDown() override {
    columns_.clear();
    document_.reset();
    HostHooks().numericFormat = nullptr;
    FakeHost::Instance().Reset();
    ProcessLanguageFixture::TearDown();
  }

  std::string Colon(const std::string& name) const { return databaseFolder_ + name; }
  std::string Posix(const std::string& name) const { return folder_.Path(name); }
  std::vector<std::string> FolderItems() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs a report of the two columns through the output in the calling
  // order of the computation: titles, then the lines.
  void Run(CQR_Output& output, const std::vector<std::string>& titles,
           const std::vector<Line>& lines, bool abandon = false) {
    if (!output.BeginDocument()) {
      output.EndDocument();
      return;
    }
    ASSERT_TRUE(output.BeginPage());
    output.BeginTitleLine();
    for (size_t i = 0; i < titles.size(); ++i) {
      VText title = Txt(titles[i]);
      output.PutColumnTitle(&title, columns_[i].get(), kQRTitleKindList, true, true);
    }
    output.EndTitleLine();
    for (const Line& line : lines) {
      output.BeginLine(line.kind);
      for (size_t i = 0; i < line.cells.size(); ++i)
        output.PutCell(ValuesOf(line.cells[i]), columns_[i].get(), line.kind,
                       line.cells[i].repeated);
      output.EndLine();
    }
    if (output.IsPageOpen()) output.EndPage();
    if (abandon) output.AbandonDocument();
    output.EndDocument();
  }

  shell::test::ScratchFolder folder_;
  std::string databaseFolder_;
  bool hasFolder_ = true;
  std::unique_ptr<CQR_Document> document_;
  std::vector<std::unique_ptr<CQR_Column>> columns_;
};

// The text the file output writes, line by line: the titles, detail lines
// and break lines with their formats, the first of several values, an empty
// field for a repeated value from the second body line on, and the
// process's delimiters.
TEST_F(QROutputTest, FileOutputWritesDelimitedLines) {
  columns_[1]->format.FromCString("###,##0.00", kCharSetMacRoman);
  struct Case {
    const char* what;
    SInt16 field, record;  // SetTextDelimiters before the output is made; 0 the defaults
    std::vector<Line> lines;
    std::string want;
  } cases[] = {
      {"two columns, default delimiters",
       0,
       0,
       {{1, {{{"Ada"}}, {{"#12.5"}}}}, {1, {{{"Bob"}}, {{"#3"}}}}, {2, {{{"Total"}}, {{"#15.5"}}}}},
       "Name\tAmount\rAda\t12.50\rBob\t3.00\rTotal\t15.50\r"},
      {"repeated values: shown on the first body line only",
       0,
       0,
       {{1, {{{"Ada"}, true}, {{"#1"}}}},
        {1, {{{"Ada"}, true}, {{"#2"}}}},
        {1, {{{"Bob"}}, {{"#3"}, true}}}},
       "Name\tAmount\rAda\t1.00\r\t2.00\rBob\t\r"},
      {"several values: the first only; missing values and arrays: empty fields",
       0,
       0,
       {{1, {{{"Ada", "Bea", "Cy"}}, {{"#nil", "#4"}}}}, {1, {{{}, false, true}, {{}}}}},
       "Name\tAmount\rAda\t\r\t\r"},
      {"the process's delimiters",
       ',',
       10,
       {{1, {{{"Ada"}}, {{"#7"}}}}, {3, {{{"All"}}, {{"#7"}}}}},
       "Name,Amount\nAda,7.00\nAll,7.00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.field != 0) SetTextDelimiters(c.field, c.record);
    VText name = Txt("report.txt");
    CQR_FileOutput output(document_.get(), &name);
    EXPECT_EQ(output.GetKind(), kQROutputFile);
    Run(output, {"Name", "Amount"}, c.lines);
    EXPECT_EQ(ReadFile(Posix("report.txt")), c.want);
    EXPECT_EQ(output.linesWritten, SInt32(c.lines.size()));
    EXPECT_EQ(ProcessOKValue(), 1);
  }
  // Typed 'TEXT', where the file system keeps types at all.
  FSRef ref, probe;
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("report.txt"), &ref), noErr);
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("probe"), &probe), noErr);
  ASSERT_EQ(FSCreateFile(probe, 0, 'PRBE'), noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(probe, &info), noErr);
  const bool keepsTypes = info.fileType == OSType('PRBE');
  ASSERT_EQ(FSDeleteObject(probe), noErr);
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  if (keepsTypes) {
    EXPECT_EQ(info.fileType, OSType('TEXT'));
  }
  // Every run replaced the file in one step: nothing else is left beside it.
  EXPECT_EQ(FolderItems(), std::vector<std::string>{"report.txt"});
}

// A value that notes the process's dialog flags when it is formatted.
class FlagNotingValue : public VLong {
 public:
  explicit FlagNotingValue(std::vector<int>* seen) : VLong(42), seen_(seen) {}
  void GetFormattedString(VString& out, const VValue* format, SInt32 index) const override {
    const shell::taskuser* process = shell::CurrentProcessRecord();
    seen_->push_back(process->inFormDialog + process->dialogVariablesOn +
                     process->dialogVariablesSuspended);
    VLong::GetFormattedString(out, format, index);
  }

 private:
  std::vector<int>* seen_;
};

// Cells are formatted in the process's own context, not a form dialog's;
// the dialog's flags are back afterwards.
TEST_F(QROutputTest, FileOutputFormatsCellsOutsideTheDialogContext) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  ASSERT_NE(process, nullptr);
  process->inFormDialog = 1;
  process->dialogVariablesOn = 1;
  process->dialogVariablesSuspended = 1;
  std::vector<int> seen;
  VText name = Txt("flags.txt");
  CQR_FileOutput output(document_.get(), &name);
  ASSERT_TRUE(output.BeginDocument());
  output.BeginLine(1);
  auto* values = new CGenValueArray;
  values->Append(std::make_unique<FlagNotingValue>(&seen));
  output.PutCell(values, columns_[0].get(), 1, false);
  output.EndLine();
  output.EndDocument();
  EXPECT_EQ(seen, std::vector<int>{0});
  EXPECT_EQ(process->inFormDialog, 1);
  EXPECT_EQ(process->dialogVariablesOn, 1);
  EXPECT_EQ(process->dialogVariablesSuspended, 1);
  EXPECT_EQ(ReadFile(Posix("flags.txt")), "42\r");
  process->inFormDialog = process->dialogVariablesOn = process->dialogVariablesSuspended = 0;
}

// Cells without a format are written as the bytes of their formatted
// string, whatever way the output takes to them: whole numbers and reals
// (the language's real text, as the server installs it) at their limits,
// texts of Mac Roman characters beyond ASCII, a subclass of a number.
TEST_F(QROutputTest, FileOutputWritesUnformattedCellsAsTheirFormattedStrings) {
  HostHooks().realToText = language::RealToText;
  std::vector<int> seen;
  std::vector<std::unique_ptr<VValue>> values;
  for (SInt32 n : {0, -1, 2147483647, -2147483647 - 1})
    values.push_back(std::make_unique<VLong>(n));
  for (double x :
       {0.1, -1234.5, 1.0 / 3.0, 1e20, -1e-20, 0.999999999999999,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    values.push_back(std::make_unique<VReal>(x));
  values.push_back(std::unique_ptr<VValue>(Txt("Caf\x8E \xA1 10%").Clone()));
  values.push_back(std::unique_ptr<VValue>(Txt("plain").Clone()));
  values.push_back(std::make_unique<FlagNotingValue>(&seen));
  std::string want;
  for (const auto& value : values) {
    VText text;
    value->GetFormattedString(text, nullptr);
    std::vector<char> bytes(size_t(text.GetLength()) + 1, '\0');
    text.ToCString(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
    want += std::string(bytes.data(), size_t(text.GetLength())) + "\r";
  }
  VText name = Txt("plain.txt");
  CQR_FileOutput output(document_.get(), &name);
  ASSERT_TRUE(output.BeginDocument());
  for (auto& value : values) {
    output.BeginLine(1);
    auto* cell = new CGenValueArray;
    cell->Append(std::move(value));
    output.PutCell(cell, columns_[0].get(), 1, false);
    output.EndLine();
  }
  output.EndDocument();
  HostHooks().realToText = nullptr;
  EXPECT_EQ(ReadFile(Posix("plain.txt")), want);
  EXPECT_EQ(seen.size(), 2u) << "the subclass formats itself";
  EXPECT_NE(want.find("1.00000e+20\r"), std::string::npos);
  EXPECT_NE(want.find("Caf\x8E \xA1 10%\r"), std::string::npos);
}

// A bare name goes into the database's folder, a colon path stays as it is;
// without a name the user is asked at BeginDocument.
TEST_F(QROutputTest, FileOutputPlacesBareNamesInTheDatabaseFolder) {
  struct Case {
    const char* given;  // null: no path
    std::string want;
  } cases[] = {
      {"invoices.txt", Colon("invoices.txt")},
      {"Other:place:invoices.txt", "Other:place:invoices.txt"},
      {":invoices.txt", ":invoices.txt"},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given ? c.given : "null");
    VText given = Txt(c.given ? c.given : "");
    CQR_FileOutput output(document_.get(), c.given ? &given : nullptr);
    VText path = Txt("stale");
    output.GetDocumentPath(path);
    EXPECT_EQ(TextOf(path), c.want);
  }
  // No database open: a bare name stays bare.
  FakeHost::Instance().handlers.erase(kHostSelStructurePath);
  VText given = Txt("invoices.txt");
  CQR_FileOutput output(document_.get(), &given);
  EXPECT_EQ(TextOf(output.path), "invoices.txt");
}

// The save dialog: asked when there is no path, or when the folder of kind
// 3 is missing; a cancel answers false and leaves OK; a chosen file gets
// the report and becomes the document path.
TEST_F(QROutputTest, FileOutputAsksForAFileWithoutAPath) {
  {
    SCOPED_TRACE("cancelled");
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "", platform::CancelAnswer());
    CQR_FileOutput output(document_.get(), nullptr);
    ProcessOKValue() = 7;
    EXPECT_FALSE(output.BeginDocument());
    EXPECT_FALSE(output.IsWriting());
    // What follows a refused start is harmless.
    output.BeginLine(1);
    output.PutCell(ValuesOf({{"x"}}), columns_[0].get(), 1, false);
    output.EndLine();
    output.EndDocument();
    EXPECT_EQ(ProcessOKValue(), 7);
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  }
  {
    SCOPED_TRACE("chosen");
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "",
                  platform::Answer{noErr, 0, Colon("chosen.txt")});
    CQR_FileOutput output(document_.get(), nullptr);
    Run(output, {"A"}, {{1, {{{"1"}}}}});
    EXPECT_EQ(ReadFile(Posix("chosen.txt")), "A\r1\r");
    VText path;
    output.GetDocumentPath(path);
    EXPECT_EQ(TextOf(path), Colon("chosen.txt"));
  }
  {
    SCOPED_TRACE("a path, but no folder of kind 3");
    hasFolder_ = false;
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "", platform::CancelAnswer());
    VText name = Txt("given.txt");
    CQR_FileOutput output(document_.get(), &name);
    EXPECT_FALSE(output.BeginDocument());
    output.EndDocument();
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Posix("given.txt")));
  }
}

// A file that cannot be made sets OK to 0 and answers false; a folder where
// the file should be is one.
TEST_F(QROutputTest, FileOutputThatCannotCreateItsFileSetsOKToZero) {
  std::filesystem::create_directory(Posix("taken"));
  for (const std::string& name : {std::string("missing:report.txt"), std::string("taken")}) {
    SCOPED_TRACE(name);
    ProcessOKValue() = 1;
    VText path = Txt(Colon(name));
    CQR_FileOutput output(document_.get(), &path);
    EXPECT_FALSE(output.BeginDocument());
    output.BeginTitleLine();
    output.EndTitleLine();
    output.EndDocument();
    EXPECT_EQ(ProcessOKValue(), 0);
  }
  EXPECT_EQ(FolderItems(), std::vector<std::string>{"taken"});
}

// The previous file stays as it was when a run is abandoned or the output
// goes away mid-run (a process ended by force); only a whole run replaces
// it, and no temporary file is left either way.
TEST_F(QROutputTest, FileOutputReplacesTheOldFileOnlyAtTheEndOfAWholeRun) {
  const std::vector<Line> lines = {{1, {{{"new"}}}}};
  std::ofstream(Posix("kept.txt"), std::ios::binary) << "old report";
  VText path = Txt("kept.txt");
  {
    CQR_FileOutput output(document_.get(), &path);
    Run(output, {"T"}, lines, /*abandon=*/true);
  }
  EXPECT_EQ(ReadFile(Posix("kept.txt")), "old report");
  {
    CQR_FileOutput output(document_.get(), &path);
    ASSERT_TRUE(output.BeginDocument());
    output.BeginTitleLine();
    VText title = Txt("half");
    output.PutColumnTitle(&title, columns_[0].get(), kQRTitleKindList, true, true);
  }
  EXPECT_EQ(ReadFile(Posix("kept.txt")), "old report");
  EXPECT_EQ(FolderItems(), std::vector<std::string>{"kept.txt"});
  // A disk that fills while the report is written: the old file stays and
  // OK says the report is not there.
  {
    CQR_FileOutput output(document_.get(), &path);
    platform::sim::DiskFullAfterBytes(4);
    Run(output, {"T"}, lines);
    platform::sim::DiskFullAfterBytes(-1);
  }
  EXPECT_EQ(ReadFile(Posix("kept.txt")), "old report");
  EXPECT_EQ(FolderItems(), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(ProcessOKValue(), 0);
  ProcessOKValue() = 1;
  // A link stays a link: the file it leads to takes the report, and keeps
  // its mode.
  std::filesystem::create_directory(Posix("elsewhere"));
  std::ofstream(Posix("elsewhere/target.txt"), std::ios::binary) << "old";
  std::filesystem::permissions(Posix("elsewhere/target.txt"),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read);
  std::filesystem::create_symlink(Posix("elsewhere/target.txt"), Posix("link.txt"));
  {
    VText linkName = Txt("link.txt");
    CQR_FileOutput linked(document_.get(), &linkName);
    Run(linked, {"L"}, lines);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(Posix("link.txt")));
  EXPECT_EQ(ReadFile(Posix("elsewhere/target.txt")), "L\rnew\r");
  EXPECT_EQ(std::filesystem::status(Posix("elsewhere/target.txt")).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  std::filesystem::remove(Posix("link.txt"));
  std::filesystem::remove_all(Posix("elsewhere"));
  // One output runs twice; the second run starts clean.
  CQR_FileOutput output(document_.get(), &path);
  Run(output, {"T"}, lines, /*abandon=*/true);
  Run(output, {"T"}, lines);
  EXPECT_EQ(ReadFile(Posix("kept.txt")), "T\rnew\r");
  EXPECT_EQ(FolderItems(), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(ProcessOKValue(), 1);
}

// Every output takes over the values arrays it is handed, measuring ones
// included, and frees each once (the sanitizer run sees a leak or a second
// free).
TEST_F(QROutputTest, OutputsFreeTheValuesArraysTheyAreHanded) {
  VText name = Txt("values.txt");
  CQR_FileOutput file(document_.get(), &name);
  CQR_TesseraOutput spreadsheet(document_.get());
  for (CQR_Output* output :
       {static_cast<CQR_Output*>(&file), static_cast<CQR_Output*>(&spreadsheet)}) {
    SInt32 width = 5, height = 6;
    output->MeasureCell(ValuesOf({{"a", "#1"}}), columns_[0].get(), 1, false, &width, &height);
    output->MeasureCell(nullptr, columns_[0].get(), 1, false, &width, &height);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 6);
    output->PutCell(ValuesOf({{"b"}}), columns_[0].get(), 1, false);
    output->PutCell(nullptr, columns_[0].get(), 1, false);
  }
}

// The spreadsheet destination is kept but produces nothing; the plug-in
// it would need is never available.
TEST_F(QROutputTest, SpreadsheetOutputProducesNothing) {
  CQR_TesseraOutput output(document_.get());
  EXPECT_EQ(output.GetKind(), kQROutputSpreadsheet);
  ProcessOKValue() = 1;
  Run(output, {"A", "B"}, {{1, {{{"x"}}, {{"y"}}}}});
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_FALSE(IsSpreadsheetPlugInAvailable());
  EXPECT_EQ(FolderItems(), std::vector<std::string>{});
  // The base behaviour the spreadsheet and file outputs keep.
  EXPECT_FALSE(output.WouldOverflowPage(30000));
  EXPECT_EQ(output.GetLineHeight(), 0);
  EXPECT_EQ(output.GetMeasureContext(), nullptr);
  EXPECT_FALSE(output.IsCancelled());
  EXPECT_EQ(output.GetPageWidth(), 0);
  EXPECT_FALSE(output.HasOptionsDialog());
  EXPECT_FALSE(output.HasHeadersFooters());
  EXPECT_FALSE(output.RunOptionsDialog());
  EXPECT_EQ(output.GetPrintRecord(), nullptr);
  output.SetPrintRecord(NewPrintRecord());  // disposed of by the base
  VText path = Txt("x");
  output.GetDocumentPath(path);
  EXPECT_EQ(path.GetLength(), 0);
}

// The destination codes of the language and the kinds they make.
TEST_F(QROutputTest, DestinationCodesMakeTheirOutputs) {
  const struct {
    SInt32 destination, kind;
  } pairs[] = {{1, 2500}, {2, 2501}, {3, 2503}, {4, 2502}, {5, 2504}};
  for (const auto& p : pairs) {
    EXPECT_EQ(QRKindOfDestination(p.destination), p.kind);
    EXPECT_EQ(QRDestinationOfKind(p.kind), p.destination);
  }
  EXPECT_EQ(QRKindOfDestination(0), 0);
  EXPECT_EQ(QRKindOfDestination(6), 0);
  EXPECT_EQ(QRDestinationOfKind(2505), 0);

  VText name = Txt("dest.txt");
  std::unique_ptr<CQR_Output> file = NewOutputForDestination(document_.get(), 2, &name);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetKind(), kQROutputFile);
  VText path;
  file->GetDocumentPath(path);
  EXPECT_EQ(TextOf(path), Colon("dest.txt"));
  // What the get-destination command answers.
  path = Txt("stale");
  EXPECT_EQ(DestinationOfOutput(file.get(), &path), 2);
  EXPECT_EQ(TextOf(path), Colon("dest.txt"));
  EXPECT_EQ(DestinationOfOutput(file.get(), nullptr), 2);
  CQR_TesseraOutput spreadsheet(document_.get());
  EXPECT_EQ(DestinationOfOutput(&spreadsheet, &path), 3);
  EXPECT_EQ(path.GetLength(), 0);
  EXPECT_EQ(DestinationOfOutput(nullptr, &path), 0);
  file = NewOutputForDestination(document_.get(), 2, nullptr);
  ASSERT_NE(file, nullptr);
  file->GetDocumentPath(path);
  EXPECT_EQ(path.GetLength(), 0);
  // The spreadsheet needs its plug-in; unknown codes make nothing.
  for (SInt32 code : {3, 0, 6, -1})
    EXPECT_EQ(NewOutputForDestination(document_.get(), code, nullptr), nullptr) << code;

  std::unique_ptr<CQR_Output> made = MakeQuickReportOutput(document_.get(), kQROutputFile);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->document, document_.get());
  made->GetDocumentPath(path);
  EXPECT_EQ(path.GetLength(), 0);
  made = MakeQuickReportOutput(document_.get(), kQROutputSpreadsheet);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetKind(), kQROutputSpreadsheet);
  EXPECT_EQ(MakeQuickReportOutput(document_.get(), 9999), nullptr);
}

class QROutputChunkTest : public QROutputTest {
 protected:
  void SetUp() override {
    QROutputTest::SetUp();
    CurrentQROutputHooks().makeOutput = MakeQuickReportOutput;
  }
  void TearDown() override {
    CurrentQROutputHooks() = QROutputHooks{};
    QROutputTest::TearDown();
  }

  // A FORM 'REPT' holding one 'Outp' chunk written by fill.
  std::vector<UInt8> OutpChunk(const std::function<void(forms::CIFF_File&)>& fill, bool swapped) {
    return test::WriteInForm(
        [&](forms::CIFF_File& file) {
          EXPECT_EQ(file.PushChunk(SInt32('Outp'), forms::kIFFPendingSize), forms::kIFFOk);
          fill(file);
          return file.PopChunk();
        },
        swapped, SInt32('REPT'));
  }

  // The output NewQuickReportOutput makes from the chunk.
  std::unique_ptr<CQR_Output> ReadBack(const std::vector<UInt8>& bytes) {
    Handle h = nullptr;
    EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    std::unique_ptr<CQR_Output> output;
    {
      VHandleStream stream(&h);
      EXPECT_EQ(stream.DoOpenReading(), 0);
      forms::CIFF_File file(&stream);
      forms::IFFGroupContext top, form;
      EXPECT_EQ(file.OpenReader(&top), forms::kIFFOk);
      EXPECT_EQ(file.NextChunk(), forms::kIFFFormId);
      EXPECT_EQ(file.OpenGroupReader(&form), forms::kIFFOk);
      EXPECT_EQ(file.NextChunk(), SInt32('Outp'));
      output.reset(NewQuickReportOutput(document_.get(), file));
      stream.DoCloseReading();
    }
    DisposeHandle(h);
    return output;
  }
};

// A file output's chunk holds the kind and both delimiters, record first;
// read back in either order it keeps them, and loses its path.
TEST_F(QROutputChunkTest, FileOutputSettingsComeBackWithoutThePath) {
  VText name = Txt("kept.txt");
  CQR_FileOutput written(document_.get(), &name);
  written.SetDelimiters(';', 10);
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    const std::vector<UInt8> bytes = OutpChunk(
        [&](forms::CIFF_File& file) {
          EXPECT_EQ(WriteQuickReportOutput(written, file), forms::kIFFOk);
        },
        swapped);
    // FORM header and 'REPT', then 'Outp' and its size: 6 bytes, the kind
    // then the delimiters.
    ASSERT_EQ(bytes.size(), 12u + 8u + 6u);
    const UInt8* chunk = bytes.data() + 20;
    EXPECT_EQ(swapped ? platform::ReadLE32(chunk) : platform::ReadBE32(chunk), 2501u);
    EXPECT_EQ(chunk[4], 10);
    EXPECT_EQ(chunk[5], ';');
    std::unique_ptr<CQR_Output> read = ReadBack(bytes);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetKind(), kQROutputFile);
    auto* file = static_cast<CQR_FileOutput*>(read.get());
    EXPECT_EQ(file->GetFieldDelimiter(), ';');
    EXPECT_EQ(file->GetRecordDelimiter(), 10);
    VText path = Txt("x");
    file->GetDocumentPath(path);
    EXPECT_EQ(path.GetLength(), 0);
    EXPECT_EQ(read->document, document_.get());
  }
}

// What 'Outp' can hold: a spreadsheet output read back runs to nothing; an
// unknown kind, a cut chunk or no maker at all give no output (the
// document reader's -9).
TEST_F(QROutputChunkTest, OutpChunksThatGiveNoOutput) {
  const auto kindOnly = [](SInt32 kind) {
    return [kind](forms::CIFF_File& file) { EXPECT_EQ(file.WriteLong(kind), forms::kIFFOk); };
  };
  std::unique_ptr<CQR_Output> spreadsheet = ReadBack(OutpChunk(kindOnly(2503), false));
  ASSERT_NE(spreadsheet, nullptr);
  EXPECT_EQ(spreadsheet->GetKind(), kQROutputSpreadsheet);
  ProcessOKValue() = 1;
  Run(*spreadsheet, {"A"}, {{1, {{{"x"}}}}});
  EXPECT_EQ(ProcessOKValue(), 1);

  const struct {
    const char* what;
    std::function<void(forms::CIFF_File&)> fill;
  } cases[] = {
      {"unknown kind", kindOnly(2600)},
      {"the recording kind of the tests", kindOnly(9901)},
      {"an HTML output without its template", kindOnly(2504)},
      {"an HTML template longer than its chunk",
       [](forms::CIFF_File& file) {
         for (SInt32 word : {2504, 0x7FFFFFF0, 2}) EXPECT_EQ(file.WriteLong(word), forms::kIFFOk);
         EXPECT_EQ(file.WriteShort(0x41), forms::kIFFOk);
       }},
      {"a file output without its delimiters",
       [](forms::CIFF_File& file) {
         EXPECT_EQ(file.WriteLong(2501), forms::kIFFOk);
         EXPECT_EQ(file.WriteByte(13), forms::kIFFOk);
       }},
      {"a chunk too short for the kind",
       [](forms::CIFF_File& file) { EXPECT_EQ(file.WriteShort(2501), forms::kIFFOk); }},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadBack(OutpChunk(c.fill, false)), nullptr) << c.what;
  CurrentQROutputHooks() = QROutputHooks{};
  EXPECT_EQ(ReadBack(OutpChunk(kindOnly(2501), false)), nullptr) << "no maker";
  EXPECT_EQ(MakeOutputOfKind(document_.get(), 2501), nullptr);
}

}  // namespace
}  // namespace quickreport
