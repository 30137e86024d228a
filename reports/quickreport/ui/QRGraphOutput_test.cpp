#include "reports/quickreport/ui/QRGraphOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VReal.h"
#include "framework/core/VUniString.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/QROutput.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/GraphWindows.h"
#include "shell/ui/ResetUiForTests.h"
#include "shell/ui/ShellWindowServices.h"

// A named namespace: the unity build joins this file with the outputs' others.
namespace quickreport::graphtest {

VText Txt(const std::string& text) {
  VText out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

// What the chart module was handed with message 27.
struct Chart {
  SInt32 kind = 0;  // the chart type message 27 is given
  std::vector<std::string> first, second;
  std::vector<double> values;
  bool made = false;
};

class NoEditorOwner : public QRDocumentOwner {
 public:
  void DocumentChanged(const CQR_Document&) override {}
  void ShowEditorForKind(SInt32) override {}
};

Chart* gChart = nullptr;    // the running case's record
SInt32 gChartAnswer = 0;    // what message 27 answers in its result cell
OSErr gChartError = noErr;  // and as its error

std::vector<std::string> Texts(const LangValue* array) {
  std::vector<std::string> out;
  for (SInt32 i = 1; i <= array->array.count; ++i) {
    Str255 text = {0};
    GetTextArrayElement(array, i, text, 255);
    out.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  return out;
}

// The table [Sales]: Region and Note (alpha), Amount (real), Day (date);
// a graph window opens through a stand-in of the chart plug-in's area, and
// the chart module's entry records the arrays of message 27.
class QRGraphOutputTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    auto table = std::make_unique<TableStructure>();
    table->AddField("Region", kFieldAlpha);
    table->AddField("Amount", kFieldReal);
    table->AddField("Day", kFieldDate);
    table->AddField("Note", kFieldAlpha);
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "Sales"), 1);
    shell::InstallShellWindowServices();
    auto& hooks = shell::CurrentExternalWindowHooks();
    hooks.findPluginRoutine = [](ConstStr255Param, SInt16* number, SInt16* resId) {
      *number = 1;
      *resId = 600;
      return true;
    };
    hooks.newAreaRecord = [](SInt16) -> void* { return new int(0); };
    hooks.disposeAreaRecord = [](void* r) { delete static_cast<int*>(r); };
    hooks.sendAreaEvent = [](void*, shell::ExternalAreaState* state, SInt16) {
      if (ExternalAreaEvent.what == shell::kAreaCreate) state->areaReference = 55;
    };
    shell::GraphHooks().findChartRoutine = [](StringPtr name, SInt16* resId) {
      std::memcpy(name,
                  "\x05"
                  "Chart",
                  6);
      *resId = 600;
      return true;
    };
    shell::GraphHooks().chartEntryPoint = [](SInt32 selector, void** args, void*,
                                             SInt32* result) -> OSErr {
      *result = 0;
      if (selector != 27 || gChart == nullptr) return noErr;
      gChart->made = true;
      gChart->kind = *static_cast<SInt32*>(args[1]);
      gChart->first = Texts(static_cast<const LangValue*>(args[3]));
      gChart->second = Texts(static_cast<const LangValue*>(args[4]));
      const auto* reals = static_cast<const LangValue*>(args[5]);
      for (SInt32 i = 1; i <= reals->array.count; ++i)
        gChart->values.push_back(GetArrayElementAsReal(reals, i));
      *result = gChartAnswer;
      return gChartError;
    };
    gChart = &chart_;
    gChartAnswer = 7;
    gChartError = noErr;
    ProcessOKValue() = 1;
    document_ = std::make_unique<CQR_Document>(&owner_, 1);
  }
  void TearDown() override {
    document_.reset();
    gChart = nullptr;
    shell::ResetExternalWindows();
    shell::CurrentExternalWindowHooks() = shell::ExternalWindowHooks{};
    shell::GraphHooks() = shell::GraphWindowHooks{};
    shell::GraphWindowsOpened = 0;
    shell::RemoveShellWindowServices();
    shell::ResetUiForTests();
    platform::sim::ResetWindows();
    OpenTableStructures().Clear();
    platform::CloseAllResFiles();
    FakeHost::Instance().Reset();
    ProcessLanguageFixture::TearDown();
  }

  void Columns(const std::vector<const char*>& sources) {
    for (const char* source : sources) document_->InsertColumn(document_->Count(), Txt(source));
  }

  static CGenValueArray* Values(const std::vector<std::string>& values) {
    auto* out = new CGenValueArray;
    for (const std::string& v : values) {
      if (v.size() > 1 && v[0] == '#')
        out->Append(std::make_unique<VReal>(std::stod(v.substr(1))));
      else
        out->Append(std::unique_ptr<VValue>(Txt(v).Clone()));
    }
    return out;
  }

  // A list report's run in the computation's order: the titles, then each
  // group's detail lines (kind 1) and its break line (kind 2), the grand
  // total (kind 3) last.
  struct Group {
    std::vector<std::vector<std::string>> details;
    std::vector<std::string> subtotals;
  };
  void RunList(CQR_Output& output, const std::vector<Group>& groups) {
    if (!output.BeginDocument()) {
      output.EndDocument();
      return;
    }
    ASSERT_TRUE(output.BeginPage());
    output.BeginTitleLine();
    for (SInt32 i = 0; i < document_->Count(); ++i) {
      VText title;
      document_->GetColumnTitle(i, title);
      output.PutColumnTitle(&title, document_->Column(i), kQRTitleKindList, true, true);
    }
    output.EndTitleLine();
    auto line = [&](SInt32 kind, const std::vector<std::string>& cells) {
      output.BeginLine(kind);
      for (SInt32 i = 0; i < document_->Count(); ++i)
        output.PutCell(size_t(i) < cells.size() && !cells[size_t(i)].empty()
                           ? Values({cells[size_t(i)]})
                           : nullptr,
                       document_->Column(i), kind, false);
      output.EndLine();
    };
    for (const Group& group : groups) {
      for (const auto& detail : group.details) line(kQRCellKindDetail, detail);
      line(kQRLineKindBreakFirst, group.subtotals);
    }
    line(3, {"", "#999"});
    output.EndPage();
    output.EndDocument();
  }

  Chart chart_;
  NoEditorOwner owner_;
  std::unique_ptr<CQR_Document> document_;
};

// A report sorted on a text column with a sum: one category per group,
// labelled by the group's last detail line, one series named after the
// summed column, its subtotals as the values; values that are not numbers
// are charted as their conversion to a real; the grand total is not.
TEST_F(QRGraphOutputTest, AListReportGivesOneCategoryPerGroup) {
  Columns({"[Sales]Region", "[Sales]Amount", "[Sales]Note"});
  document_->SetSortOrder({1});
  document_->SetBreakFunctions(1, 0, kQRAggregateSum);
  CQR_Graph_Output output(document_.get());
  RunList(output, {{{{"North", "#1"}, {"North", "#2"}}, {"", "#3"}},
                   {{{"South", "#4"}}, {"", "#4"}},
                   {{{"West", "#5"}}, {"", "12abc"}}});
  ASSERT_TRUE(chart_.made);
  EXPECT_EQ(chart_.kind, 2) << "graph mode 1: the chart type of graph type 1";
  EXPECT_EQ(chart_.first, (std::vector<std::string>{"North", "South", "West"}));
  EXPECT_EQ(chart_.second, (std::vector<std::string>{"Amount"}));
  EXPECT_EQ(chart_.values, (std::vector<double>{3, 4, 12}));
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(output.namesArray.type, kUndefinedType) << "the arrays are disposed";
}

// Nine aggregated columns: the first eight are charted, in column order;
// a label longer than 80 characters is cut to 80.
TEST_F(QRGraphOutputTest, EightColumnsAtMostAndLabelsOfEighty) {
  Columns({"[Sales]Region"});
  for (int i = 0; i < 9; ++i) Columns({"[Sales]Amount"});
  document_->SetSortOrder({1});
  std::vector<std::string> subtotals = {""};
  for (SInt32 i = 1; i <= 9; ++i) {
    document_->SetBreakFunctions(i, 0, kQRAggregateSum);
    document_->SetColumnTitle(i, Txt("S" + std::to_string(i)));
    subtotals.push_back("#" + std::to_string(i));
  }
  const std::string label(81, 'L');
  CQR_Graph_Output output(document_.get());
  RunList(output, {{{{label}}, subtotals}});
  EXPECT_EQ(output.dataColumnCount, 8);
  ASSERT_TRUE(chart_.made);
  EXPECT_EQ(chart_.first, (std::vector<std::string>{std::string(80, 'L')}));
  EXPECT_EQ(chart_.second,
            (std::vector<std::string>{"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"}));
  EXPECT_EQ(chart_.values, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The refusals, in the order they are tested: each shows its message (the
// attention alert), logs it, sets OK to 0 and opens no graph window.
TEST_F(QRGraphOutputTest, ReportsThatGiveNoGraphAreRefused) {
  const struct {
    const char* what;
    std::vector<const char*> columns;
    bool sorted;
    SInt32 aggregated;  // the column given a sum, -1 none
    const char* message;
    SInt16 breakLevels = 0;  // forced, as a damaged document may hold; 0 as made
  } cases[] = {
      {"no sort entry: no break level",
       {"[Sales]Region", "[Sales]Amount"},
       false,
       1,
       "needs a break level"},
      {"break levels without a sort entry",
       {"[Sales]Region", "[Sales]Amount"},
       false,
       1,
       "to be sorted",
       2},
      {"no aggregated column", {"[Sales]Region", "[Sales]Amount"}, true, -1, "with a subtotal"},
      {"no column to label the categories",
       {"[Sales]Amount", "[Sales]Amount"},
       true,
       1,
       "name its categories"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    document_ = std::make_unique<CQR_Document>(&owner_, 1);
    Columns(c.columns);
    if (c.sorted) document_->SetSortOrder({1});
    if (c.aggregated >= 0) document_->SetBreakFunctions(c.aggregated, 0, kQRAggregateSum);
    if (c.breakLevels != 0) document_->breakLevelCount = c.breakLevels;
    std::vector<std::string> logged;
    platform::SetLogSink(
        [&](platform::LogLevel, std::string_view text) { logged.emplace_back(text); });
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kAlert, c.message, platform::ItemAnswer(1));
    ProcessOKValue() = 1;
    chart_ = Chart{};
    CQR_Graph_Output output(document_.get());
    EXPECT_FALSE(output.BeginDocument());
    output.EndDocument();
    platform::SetLogSink(nullptr);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    EXPECT_FALSE(chart_.made);
    EXPECT_EQ(shell::GraphWindowsOpened, 0);
    bool found = false;
    for (const std::string& line : logged) found |= line.find(c.message) != std::string::npos;
    EXPECT_TRUE(found);
  }
}

// A cross table: one label per row, one name per cross column, the body's
// values row by row (0 for a missing one); the totals row and column are
// not charted.
TEST_F(QRGraphOutputTest, ACrossTableChartsItsBodyOnly) {
  Columns({"[Sales]Region", "[Sales]Day", "[Sales]Amount"});
  document_->reportKind = kQRCrossTable;
  CQR_Graph_Output output(document_.get());
  ASSERT_TRUE(output.BeginDocument());
  ASSERT_TRUE(output.BeginPage());
  output.BeginTitleLine();
  output.PutColumnTitle(nullptr, document_->Column(0), kQRTitleKindList, false, false);
  for (const char* heading : {"Mon", "Tue"}) {
    VText text = Txt(heading);
    output.PutColumnTitle(&text, document_->Column(1), kQRTitleKindCross, false, false);
  }
  VText total = Txt("Total");
  output.PutColumnTitle(&total, document_->Column(2), kQRTitleKindCross, true, true);
  output.EndTitleLine();
  const struct {
    const char* row;
    std::vector<std::string> cells;  // "" a missing value
  } rows[] = {{"North", {"#1", "#2"}}, {"South", {"", "#4"}}};
  for (const auto& row : rows) {
    output.BeginLine(kQRLineKindDetail);
    output.PutCell(Values({row.row}), document_->Column(0), kQRCellKindCrossBody, false);
    for (const std::string& cell : row.cells)
      output.PutCell(cell.empty() ? nullptr : Values({cell}), document_->Column(1),
                     kQRCellKindCrossBody, false);
    output.PutCell(Values({"#100"}), document_->Column(2), kQRCellKindCrossBody, false);
    output.EndLine();
  }
  output.BeginLine(kQRLineKindCrossTotals);
  output.PutCell(Values({"Total"}), document_->Column(0), kQRCellKindCrossTotals, false);
  output.PutCell(Values({"#5"}), document_->Column(1), kQRCellKindCrossTotals, false);
  output.EndLine();
  output.EndPage();
  output.EndDocument();
  ASSERT_TRUE(chart_.made);
  EXPECT_EQ(chart_.kind, 100);
  EXPECT_EQ(chart_.first, (std::vector<std::string>{"Mon", "Tue"}));
  EXPECT_EQ(chart_.second, (std::vector<std::string>{"North", "South"}));
  EXPECT_EQ(chart_.values, (std::vector<double>{1, 2, 0, 4}));
  EXPECT_EQ(ProcessOKValue(), 1);
}

// No chart drawn is a failure, never a success: without the chart module
// (no chart routine, so no window), with a module that makes no chart or
// one that answers it serves no chart command (unimpErr, whatever its
// result cell holds), the run ends with OK 0 and the log says why; a run
// abandoned shows nothing.
TEST_F(QRGraphOutputTest, NoChartMadeIsAFailure) {
  Columns({"[Sales]Region", "[Sales]Amount"});
  document_->SetSortOrder({1});
  document_->SetBreakFunctions(1, 0, kQRAggregateSum);
  const struct {
    const char* what;
    bool module;
    SInt32 answer;
    OSErr error;
  } cases[] = {{"the module makes no chart", true, 0, noErr},
               {"the module serves no chart command: its error", true, 7, unimpErr},
               {"no chart module", false, 0, noErr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.module) shell::GraphHooks().findChartRoutine = nullptr;
    gChartAnswer = c.answer;
    gChartError = c.error;
    std::vector<std::string> logged;
    platform::SetLogSink(
        [&](platform::LogLevel, std::string_view text) { logged.emplace_back(text); });
    ProcessOKValue() = 1;
    CQR_Graph_Output output(document_.get());
    RunList(output, {{{{"North", "#1"}}, {"", "#1"}}});
    platform::SetLogSink(nullptr);
    EXPECT_EQ(ProcessOKValue(), 0);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("made no chart"), std::string::npos) << logged[0];
  }
  gChartAnswer = 7;
  gChartError = noErr;
  chart_ = Chart{};
  ProcessOKValue() = 1;
  CQR_Graph_Output output(document_.get());
  ASSERT_TRUE(output.BeginDocument());
  output.AbandonDocument();
  output.EndDocument();
  EXPECT_FALSE(chart_.made);
  EXPECT_EQ(ProcessOKValue(), 1);
}

// The kinds and destination codes make the graph output.
TEST_F(QRGraphOutputTest, TheGraphKindMakesAGraphOutput) {
  std::unique_ptr<CQR_Output> made[] = {
      MakeQuickReportOutput(document_.get(), kQROutputGraph),
      NewOutputForDestination(document_.get(), kQRDestinationGraph, nullptr)};
  for (const auto& output : made) {
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetKind(), kQROutputGraph);
    EXPECT_EQ(DestinationOfOutput(output.get(), nullptr), kQRDestinationGraph);
  }
}

}  // namespace quickreport::graphtest
