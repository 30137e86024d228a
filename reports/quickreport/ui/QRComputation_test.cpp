#include "reports/quickreport/ui/QRComputation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/SortCriteria.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/core/VHour.h"
#include "framework/core/VReal.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "plugins/host/HostEntryPoint.h"
#include "reports/quickreport/ui/QRCrossTable.h"
#include "reports/quickreport/ui/QRRecordingOutputForTests.h"
#include "shell/Progress.h"
#include "shell/Scheduler.h"

namespace quickreport {
namespace {

enum : SInt16 { kCustomer = 1, kRegion, kAmount, kHours, kLines };

struct Invoice {
  const char* customer;
  const char* region;
  double amount;
  SInt32 hours;  // seconds
};

VStr<255> V(const std::string& text) {
  VStr<255> out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

class Owner : public QRDocumentOwner {
 public:
  void DocumentChanged(const CQR_Document& /*document*/) override {}
  void ShowEditorForKind(SInt32 /*kind*/) override {}
  bool IsCommandEnabled(SInt32 command) const override { return command != disabled; }
  SInt32 disabled = 0;
};

// An output that fails in the middle of a run, as a formula's error or a
// forced end unwinds the computation.
class ThrowingOutput : public QRRecordingOutput {
 public:
  using QRRecordingOutput::QRRecordingOutput;
  void PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated) override {
    QRRecordingOutput::PutCell(values, column, kind, repeated);
    if (++cells == throwAtCell) throw std::runtime_error("unwound");
  }
  void MeasureCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated,
                   SInt32* width, SInt32* height) override {
    QRRecordingOutput::MeasureCell(values, column, kind, repeated, width, height);
    if (++cells == throwAtCell) throw std::runtime_error("unwound");
  }
  int cells = 0;
  int throwAtCell = 3;
};

// [Invoices]: Customer and Region (alpha), Amount (real), Hours (time), over
// the real engine with the language's process running; the framework's
// values come through the host entry point as a plug-in's would.
class QRComputationTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    process_.slot = 1;
    process_.processNumber = 1;
    ASSERT_EQ(InitFramework(&plugins::HostEntryPoint, 0), noErr);
    // The main fiber has no other process to yield to: a yield would wait
    // on the event source for nothing.
    shell::Scheduler().noSliceYield = 1;
    auto t = std::make_unique<TableStructure>();
    t->AddField("Customer", kFieldAlpha);
    t->Field(kCustomer).SetAlphaLength(20);
    t->AddField("Region", kFieldAlpha);
    t->Field(kRegion).SetAlphaLength(20);
    t->AddField("Amount", kFieldReal);
    t->AddField("Hours", kFieldTime);
    t->AddField("Lines", kFieldSubtable);
    auto lines = std::make_unique<TableStructure>();
    lines->AddField("Qty", kFieldLongint);
    t->SetSubtable(kLines, std::move(lines));
    table_ = AppendTestTable(std::move(t), "Invoices");
  }
  void TearDown() override {
    shell::Scheduler().noSliceYield = 0;
    doc_.reset();
    ClearSortCriteria(table_);
    TermFramework();
    StopEngineAndLanguage();
  }

  // Saves the rows and selects them in this order, the first current.
  void AddAndSelect(const std::vector<Invoice>& rows,
                    const std::vector<std::vector<SInt32>>& quantities = {}) {
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    std::vector<SInt32> numbers;
    for (const Invoice& row : rows) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      RecordBuffer& b = *GetTableState(table_)->record;
      FieldValue v;
      v.alpha[0] = UInt8(std::strlen(row.customer));
      std::memcpy(v.alpha + 1, row.customer, v.alpha[0]);
      ASSERT_EQ(SetRecordFieldValue(s, b, kCustomer, v), noErr);
      v.alpha[0] = UInt8(std::strlen(row.region));
      std::memcpy(v.alpha + 1, row.region, v.alpha[0]);
      ASSERT_EQ(SetRecordFieldValue(s, b, kRegion, v), noErr);
      v.real = row.amount;
      ASSERT_EQ(SetRecordFieldValue(s, b, kAmount, v), noErr);
      v.longValue = row.hours;
      ASSERT_EQ(SetRecordFieldValue(s, b, kHours, v), noErr);
      if (numbers.size() < quantities.size())
        for (SInt32 qty : quantities[numbers.size()]) {
          RecordBuffer* line = AddSubrecord(b, kLines);
          ASSERT_NE(line, nullptr);
          FieldValue q;
          q.longValue = qty;
          ASSERT_EQ(SetRecordFieldValue(*s.Subtable(kLines), *line, 1, q), noErr);
        }
      ASSERT_EQ(SaveNewRecord(table_), noErr);
      numbers.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    ASSERT_EQ(SelectionFromList(table_, numbers.data(), SInt32(numbers.size())), noErr);
    GetTableState(table_)->position = 0;
    ASSERT_EQ(GotoRecord(numbers[0], table_), noErr);
  }

  // A list report of the columns, sorted by the entries, into a recording
  // output.
  QRRecordingOutput& MakeReport(const std::vector<std::string>& columns,
                                const std::vector<SInt16>& sort) {
    return MakeReportInto<QRRecordingOutput>(columns, sort);
  }
  template <typename Output>
  Output& MakeReportInto(const std::vector<std::string>& columns, const std::vector<SInt16>& sort) {
    doc_ = std::make_unique<CQR_Document>(&owner_, table_);
    for (const std::string& c : columns) doc_->InsertColumn(doc_->Count(), V(c));
    EXPECT_EQ(doc_->Count(), SInt32(columns.size()));
    doc_->SetSortOrder(sort);
    auto output = std::make_unique<Output>(doc_.get());
    Output& out = *output;
    doc_->SetOutput(std::move(output));
    return out;
  }
  std::vector<std::string> Compute() {
    doc_->Compute();
    return static_cast<QRRecordingOutput&>(*doc_->output).Sequence();
  }
  std::vector<SInt32> Selected() {
    std::vector<SInt32> out;
    for (SInt32 i = 0; i < SelectionCount(table_); ++i)
      out.push_back(GetSelectedRecordNumber(i, table_));
    return out;
  }

  // Five invoices of three customers, not in customer order.
  void AddFive() {
    AddAndSelect({{"B", "North", 10, 60},
                  {"A", "South", 1, 90},
                  {"C", "North", 100, 30},
                  {"A", "North", 2, 45},
                  {"B", "South", 20, 15}});
  }

  SInt16 table_ = 0;
  Owner owner_;
  std::unique_ptr<CQR_Document> doc_;
};

using Lines = std::vector<std::string>;

// The calling order every output is held to: a report of two columns, one
// sort level and three groups, with and without its detail lines.
TEST_F(QRComputationTest, CallingOrderOfAListReport) {
  AddFive();
  const Lines title = {"BeginPage", "BeginTitleLine",
                       "PutColumnTitle -1 c0 \"Customer\" first last",
                       "PutColumnTitle -1 c1 \"Amount\" first last", "EndTitleLine"};
  auto detail = [](const char* customer, const char* amount, bool repeated) {
    return Lines{"BeginLine 1",
                 std::string("PutCell 1 c0 \"") + customer + "\"" + (repeated ? " repeated" : ""),
                 std::string("PutCell 1 c1 \"") + amount + "\"", "EndLine"};
  };
  auto total = [](const char* label, const char* sum, int kind) {
    const std::string k = std::to_string(kind);
    return Lines{"BeginLine " + k, "PutCell " + k + " c0 \"" + label + "\"",
                 "PutCell " + k + " c1 \"" + sum + "\"", "EndLine"};
  };
  struct Case {
    bool detailHidden;
    std::vector<Lines> parts;
  } cases[] = {
      {false,
       {{"BeginDocument"},
        title,
        detail("A", "1", false),
        detail("A", "2", true),
        total("Total A", "3", 2),
        detail("B", "10", false),
        detail("B", "20", true),
        total("Total B", "30", 2),
        detail("C", "100", false),
        total("Total C", "100", 2),
        total("All", "133", 3),
        {"EndPage", "EndDocument"}}},
      {true,
       {{"BeginDocument"},
        title,
        total("Total A", "3", 2),
        total("Total B", "30", 2),
        total("Total C", "100", 2),
        total("All", "133", 3),
        {"EndPage", "EndDocument"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detailHidden ? "detail hidden" : "detail shown");
    QRRecordingOutput& out = MakeReport({"[Invoices]Customer", "[Invoices]Amount"}, {1});
    doc_->SetRepeatValues(0, false);
    doc_->SetBreakText(0, 0, V("Total #"));
    doc_->SetBreakText(0, 1, V("All"));
    doc_->SetBreakFunctions(1, 0, kQRAggregateSum);
    doc_->SetBreakFunctions(1, 1, kQRAggregateSum);
    doc_->SetLineHidden(kQRLineDetail, c.detailHidden);
    Lines expected;
    for (const Lines& part : c.parts) expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(Compute(), expected);
    EXPECT_EQ(ProcessOKValue(), 1);
    // Every array handed over was the output's to delete (the sanitizer
    // run sees a second delete or a leak).
    EXPECT_EQ(out.valuesArraysTaken, SInt32(out.CallsStartingWith("PutCell").size()));
  }
}

// An outer change fires every inner level, innermost first, and prints the
// inner value in full on the next line even when it equals the last one.
TEST_F(QRComputationTest, AnOuterChangeFiresEveryInnerLevel) {
  AddAndSelect({{"A", "North", 1, 0}, {"A", "South", 2, 0}, {"B", "South", 4, 0}});
  QRRecordingOutput& out =
      MakeReport({"[Invoices]Customer", "[Invoices]Region", "[Invoices]Amount"}, {1, 2});
  doc_->SetRepeatValues(0, false);
  doc_->SetRepeatValues(1, false);
  doc_->SetBreakFunctions(2, 0, kQRAggregateSum);
  doc_->SetBreakFunctions(2, 1, kQRAggregateSum | kQRAggregateCount);
  doc_->SetLineHidden(kQRLineTitle, true);
  doc_->SetLineHidden(-3, true);
  Compute();
  EXPECT_EQ(out.CallsStartingWith("BeginLine"),
            (Lines{"BeginLine 1", "BeginLine 2", "BeginLine 1", "BeginLine 2", "BeginLine 3",
                   "BeginLine 1", "BeginLine 2", "BeginLine 3"}));
  EXPECT_EQ(out.CallsStartingWith("PutCell 1 c1"),
            (Lines{"PutCell 1 c1 \"North\"", "PutCell 1 c1 \"South\"", "PutCell 1 c1 \"South\""}));
  EXPECT_EQ(out.CallsStartingWith("PutCell 2 c2"),
            (Lines{"PutCell 2 c2 \"1\"", "PutCell 2 c2 \"2\"", "PutCell 2 c2 \"4\""}));
  EXPECT_EQ(out.CallsStartingWith("PutCell 3 c2"),
            (Lines{"PutCell 3 c2 \"3\",\"2\"", "PutCell 3 c2 \"4\",\"1\""}));
}

// Statistics of one group, each in its own break text: a text column, a time
// column, a group of one record, averages over records without a number.
TEST_F(QRComputationTest, BreakTextCodesAndStatistics) {
  AddAndSelect({{"A", "North", 1, 61}, {"A", "South", 2, 30}, {"B", "South", 4, 90}});
  struct Case {
    const char* column;
    const char* text;
    Lines cells;  // the level-0 cells of groups A and B
  } cases[] = {
      {"[Invoices]Amount",
       "##S ##A ##N ##X ##C ##D",
       {"\"3 1.5 1 2 2 0.7071067811865475727\"", "\"4 4 4 4 1 \""}},
      // A text column counts its records; sums stay 0, the extremes unset.
      {"[Invoices]Region", "##S/##A/##C/##D", {"\"0/0/2/0\"", "\"0/0/1/\""}},
      // Codes the scan leaves as they stand; "##2" is column 2's last value.
      {"[Invoices]Amount", "#-##Q-##2-##9", {"\"A-##Q-2-##9\"", "\"B-##Q-4-##9\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QRRecordingOutput& out = MakeReport({"[Invoices]Customer", c.column}, {1});
    doc_->SetBreakText(1, 0, V(c.text));
    Compute();
    Lines cells;
    for (const std::string& call : out.CallsStartingWith("PutCell 2 c1 "))
      cells.push_back(call.substr(std::strlen("PutCell 2 c1 ")));
    EXPECT_EQ(cells, c.cells);
  }
}

TEST_F(QRComputationTest, AggregateValuesByTypeAndCount) {
  QRAccumulator a;
  for (double v : {61.9, std::numeric_limits<double>::quiet_NaN(), 30.2}) a.Add(v);
  EXPECT_EQ(a.count, 3);
  EXPECT_DOUBLE_EQ(a.sum, 92.1);
  struct Case {
    UInt8 bits;
    UInt8 type;
    const char* values;
  } cases[] = {
      // The average divides by every record added, numbers or not.
      {kQRAggregateSum | kQRAggregateAverage, 1, "92.1|30.7"},
      // Times are truncated toward zero seconds.
      {kQRAggregateAverage | kQRAggregateMaximum, kQRValueTime, "time 30|time 61"},
      {kQRAggregateCount | kQRAggregateMinimum, 1, "30.2|3"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CGenValueArray> values(MakeAggregateValues(a, c.bits, c.type));
    std::string shown;
    for (SInt32 i = 0; i < values->Count(); ++i)
      shown += (i ? "|" : "") +
               (values->At(i)->GetValueKind() == kValueKindHour ? "time " : std::string()) +
               QRRecordedValue(values->At(i));
    EXPECT_EQ(shown, c.values) << int(c.bits);
  }
  // Without records only the count appears.
  std::unique_ptr<CGenValueArray> empty(MakeAggregateValues(QRAccumulator(), kQRAggregateAll, 1));
  ASSERT_EQ(empty->Count(), 1);
  EXPECT_EQ(QRRecordedValue(empty->At(0)), "0");

  QRAccumulator reset;
  EXPECT_EQ(reset.minimum, 1.6e308);
  EXPECT_TRUE(std::isnan(reset.maximum));
  // A merge into a reset accumulator copies; later ones widen and add.
  QRAccumulator merged;
  merged.Merge(a);
  QRAccumulator other;
  other.Add(100);
  merged.Merge(other);
  EXPECT_EQ(merged.count, 4);
  EXPECT_DOUBLE_EQ(merged.sum, 192.1);
  EXPECT_DOUBLE_EQ(merged.minimum, 30.2);
  EXPECT_DOUBLE_EQ(merged.maximum, 100);
  // Only non-numbers before: the first number sets both extremes.
  QRAccumulator nan;
  nan.Add(std::numeric_limits<double>::quiet_NaN());
  nan.Add(5);
  EXPECT_EQ(nan.count, 2);
  EXPECT_DOUBLE_EQ(nan.maximum, 5);
  EXPECT_DOUBLE_EQ(nan.minimum, 5);
}

// What makes a run end before its end, and what the output sees of it.
TEST_F(QRComputationTest, RunsThatStopEarly) {
  AddFive();
  struct Case {
    const char* name;
    std::function<void(QRRecordingOutput&, Owner&, CQR_Document&)> setUp;
    Lines expected;  // the calls, BeginLine and PutCell left out
    SInt32 ok;
  } cases[] = {
      {"the destination's command is disabled",
       [](QRRecordingOutput&, Owner& o, CQR_Document&) { o.disabled = kQRRecordingOutputKind; },
       {},
       0},
      {"nothing visible",
       [](QRRecordingOutput&, Owner&, CQR_Document& d) {
         d.SetColumnHidden(0, true);
         d.SetColumnHidden(1, true);
       },
       {},
       0},
      {"BeginDocument refuses",
       [](QRRecordingOutput& out, Owner&, CQR_Document&) { out.beginDocumentAnswer = false; },
       {"BeginDocument -> false", "EndDocument"},
       1},
      {"the first page is refused",
       [](QRRecordingOutput& out, Owner&, CQR_Document&) { out.failingPages = {1}; },
       {"BeginDocument", "BeginPage -> false", "EndDocument"},
       1},
      // The page fills after the second detail line; the next is refused.
      {"a later page is refused",
       [](QRRecordingOutput& out, Owner&, CQR_Document&) {
         out.overflowingTests = {1};
         out.failingPages = {2};
       },
       {"BeginDocument", "BeginPage", "EndLine", "EndPage", "BeginPage -> false", "EndDocument"},
       1},
      // Cancelled at the third record (the sixth poll): the final break lines still print.
      {"cancelled",
       [](QRRecordingOutput& out, Owner&, CQR_Document&) { out.cancelFromPoll = 6; },
       {"BeginDocument", "BeginPage", "EndLine", "EndLine", "EndLine", "EndPage", "EndDocument"},
       1},
      // A column without reference: no table to walk, nothing output.
      {"a column without reference",
       [](QRRecordingOutput&, Owner&, CQR_Document& d) { d.Column(1)->dataRef.reset(); },
       {},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner_.disabled = 0;
    QRRecordingOutput& out = MakeReport({"[Invoices]Customer", "[Invoices]Amount"}, {});
    doc_->SetLineHidden(kQRLineTitle, true);
    doc_->SetBreakFunctions(1, 0, kQRAggregateSum);
    c.setUp(out, owner_, *doc_);
    ProcessOKValue() = -5;
    doc_->Compute();
    Lines calls;
    for (const std::string& call : out.Sequence())
      if (call.rfind("BeginLine", 0) != 0 && call.rfind("PutCell", 0) != 0) calls.push_back(call);
    EXPECT_EQ(calls, c.expected);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(doc_->computing, 0);
    // A run cut short tells the output so, so that a file keeps its old text.
    const bool cutShort = std::string(c.name).find("refused") != std::string::npos ||
                          std::string(c.name) == "cancelled";
    if (c.ok == 1 && !c.expected.empty() && c.expected[0] == "BeginDocument") {
      EXPECT_EQ(out.abandoned != 0, cutShort);
    }
  }
  // The cancelled run's grand total holds the records gathered so far.
  QRRecordingOutput& out = MakeReport({"[Invoices]Customer", "[Invoices]Amount"}, {});
  doc_->SetBreakFunctions(1, 0, kQRAggregateSum);
  out.cancelFromPoll = 6;
  doc_->Compute();
  EXPECT_EQ(out.CallsStartingWith("PutCell 2 c1"), Lines{"PutCell 2 c1 \"11\""});
}

// The user's selection, its order and current record, the relation-table
// set and the progress indicator come back on every way out, an unwinding
// failure included; no named selection is left behind.
TEST_F(QRComputationTest, TheSelectionIsRestoredOnEveryExit) {
  AddFive();
  ASSERT_EQ(GotoRecord(GetSelectedRecordNumber(3, table_), table_), noErr);
  GetTableState(table_)->position = 3;
  const std::vector<SInt32> before = Selected();
  const SInt32 current = GetTableState(table_)->currentRecord;
  shell::SetPrintedTable(process_, 7, true);
  const SInt16 nesting = shell::ProgressNesting;
  for (int throwAt : {0, 3}) {
    SCOPED_TRACE(throwAt);
    ThrowingOutput& out =
        MakeReportInto<ThrowingOutput>({"[Invoices]Customer", "[Invoices]Amount"}, {1});
    out.throwAtCell = throwAt;
    if (throwAt == 0) {
      doc_->Compute();
      EXPECT_GT(out.cells, 5);
    } else {
      EXPECT_THROW(doc_->Compute(), std::runtime_error);
    }
    EXPECT_EQ(Selected(), before);
    EXPECT_EQ(GetTableState(table_)->currentRecord, current);
    EXPECT_EQ(FindNamedSelection(QRTempSelectionName()), nullptr);
    EXPECT_TRUE(shell::IsPrintedTable(process_, 7));
    EXPECT_EQ(shell::ProgressNesting, nesting);
    EXPECT_EQ(doc_->computing, 0);
    EXPECT_EQ(doc_->Column(0)->currentValue, nullptr);
  }
  // A cross table unwinding in its measuring pass, its progress open.
  doc_ = std::make_unique<CQR_Document>(&owner_, table_);
  doc_->SetReportKind(kQRCrossTable);
  doc_->SetColumnSource(0, V("[Invoices]Region"));
  doc_->SetColumnSource(1, V("[Invoices]Customer"));
  doc_->SetColumnSource(2, V("[Invoices]Amount"));
  auto output = std::make_unique<ThrowingOutput>(doc_.get());
  output->throwAtCell = 1;
  doc_->SetOutput(std::move(output));
  EXPECT_THROW(doc_->Compute(), std::runtime_error);
  EXPECT_EQ(Selected(), before);
  EXPECT_EQ(GetTableState(table_)->currentRecord, current);
  EXPECT_EQ(FindNamedSelection(QRTempSelectionName()), nullptr);
  EXPECT_EQ(shell::ProgressNesting, nesting);
  EXPECT_EQ(doc_->computing, 0);
}

// Widths of 5 points a character, lines of 12 points.
class FiveByTwelve : public QRTextMeasure {
 public:
  SInt32 TextWidth(const CQR_FontInfo&, const VString& text) const override {
    return 5 * text.GetLength();
  }
  SInt16 LineHeight(const CQR_FontInfo&) const override { return 12; }
  SInt16 AggregateIconWidth() const override { return 0; }
  SInt16 AggregateIconHeight() const override { return 0; }
};

// An output that measures gets a measuring pass before its first page, of
// the automatic-width columns only, and the widths found place the columns.
TEST_F(QRComputationTest, TheMeasuringPassComesFirstAndPlacesTheColumns) {
  AddFive();
  FiveByTwelve measure;
  QRRecordingOutput& out =
      MakeReport({"[Invoices]Customer", "[Invoices]Region", "[Invoices]Amount"}, {1});
  doc_->SetColumnWidth(1, 40);  // fixed: never measured
  doc_->SetBreakFunctions(2, 0, kQRAggregateSum);
  out.measureContext = &measure;
  out.measuredWidth = 77;
  Compute();
  const Lines calls = out.Sequence();
  size_t firstPage = 0;
  while (firstPage < calls.size() && calls[firstPage] != "BeginPage") ++firstPage;
  ASSERT_LT(firstPage, calls.size());
  Lines measured(calls.begin() + 1, calls.begin() + SInt32(firstPage));
  EXPECT_EQ(
      Lines(measured.begin(), measured.begin() + 2),
      (Lines{"MeasureColumnTitle -1 c0 \"Customer\"", "MeasureColumnTitle -1 c2 \"Amount\""}));
  SInt32 details = 0, breaks = 0;
  for (const std::string& call : measured) {
    EXPECT_EQ(call.find(" c1 "), std::string::npos) << call;
    details += call.rfind("MeasureCell 1 ", 0) == 0;
    breaks += call.rfind("MeasureCell 2 ", 0) == 0;
  }
  EXPECT_EQ(details, 5 * 2);
  EXPECT_EQ(breaks, 3 * 2);
  for (size_t i = firstPage; i < calls.size(); ++i)
    EXPECT_EQ(calls[i].rfind("Measure", 0), std::string::npos) << calls[i];
  EXPECT_EQ(doc_->Column(0)->left, 0);
  EXPECT_EQ(doc_->Column(1)->left, 77);
  EXPECT_EQ(doc_->Column(2)->left, 77 + 40);
  // One title line of 12 points and 3 of margin.
  EXPECT_EQ(doc_->Column(2)->titleHeight, 15);
  // The next computation measures again.
  EXPECT_EQ(doc_->Column(0)->computedWidth, -1);
}

// Columns of a related table: the report of the customers walks the
// invoices that the automatic relation reaches from the customers
// selected, and the customers' selection stays as it was.
TEST_F(QRComputationTest, ColumnsOfARelatedTableWalkItsRelatedRecords) {
  auto c = std::make_unique<TableStructure>();
  c->AddField("Name", kFieldAlpha);
  c->Field(1).SetAlphaLength(20);
  const SInt16 customers = AppendTestTable(std::move(c), "Customers");
  OpenTableStructures().Structure(table_)->Field(kCustomer).SetRelatedTable(customers);
  OpenTableStructures().Structure(table_)->Field(kCustomer).SetRelatedField(1);
  ASSERT_TRUE(SetFieldRelationModes(*GetTableState(table_), kCustomer, 3, 3));
  AddFive();
  const TableStructure& s = *OpenTableStructures().Structure(customers);
  std::vector<SInt32> selected;
  for (const char* name : {"A", "B", "C"}) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, customers), noErr);
    FieldValue v;
    v.alpha[0] = 1;
    v.alpha[1] = UInt8(name[0]);
    ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(customers)->record, 1, v), noErr);
    ASSERT_EQ(SaveNewRecord(customers), noErr);
    if (name[0] != 'B') selected.push_back(GetTableState(customers)->currentRecord);
  }
  ASSERT_EQ(SelectionFromList(customers, selected.data(), SInt32(selected.size())), noErr);

  doc_ = std::make_unique<CQR_Document>(&owner_, customers);
  for (const char* column : {"[Invoices]Customer", "[Invoices]Amount"})
    doc_->InsertColumn(doc_->Count(), V(column));
  ASSERT_EQ(doc_->Count(), 2);
  doc_->SetBreakFunctions(1, 0, kQRAggregateSum | kQRAggregateCount);
  doc_->SetOutput(std::make_unique<QRRecordingOutput>(doc_.get()));
  auto& out = static_cast<QRRecordingOutput&>(*doc_->output);
  EXPECT_EQ(doc_->FindMasterTable(), table_);
  Compute();
  EXPECT_EQ(out.CallsStartingWith("PutCell 2 c1"), Lines{"PutCell 2 c1 \"103\",\"3\""});
  std::vector<SInt32> after;
  for (SInt32 i = 0; i < SelectionCount(customers); ++i)
    after.push_back(GetSelectedRecordNumber(i, customers));
  EXPECT_EQ(after, selected);
  ClearSortCriteria(customers);
}

// A subtable column gives a line per subrecord: the plain columns show on
// the first only, and every subrecord's value joins the statistics, while
// a plain column counts its record once.
TEST_F(QRComputationTest, ASubtableColumnGivesALinePerSubrecord) {
  AddAndSelect({{"A", "North", 10, 0}, {"B", "South", 20, 0}}, {{1, 2, 3}, {4}});
  QRRecordingOutput& out =
      MakeReport({"[Invoices]Customer", "[Invoices]Amount", "[Invoices]Lines'Qty"}, {});
  doc_->SetLineHidden(kQRLineTitle, true);
  doc_->SetBreakFunctions(1, 0, kQRAggregateSum | kQRAggregateCount);
  doc_->SetBreakFunctions(2, 0, kQRAggregateSum | kQRAggregateCount);
  Lines cells;
  for (const std::string& call : Compute())
    if (call.rfind("PutCell", 0) == 0) cells.push_back(call);
  EXPECT_EQ(cells,
            (Lines{"PutCell 1 c0 \"A\"", "PutCell 1 c1 \"10\"", "PutCell 1 c2 \"1\"",
                   "PutCell 1 c0 {}", "PutCell 1 c1 {}", "PutCell 1 c2 \"2\"", "PutCell 1 c0 {}",
                   "PutCell 1 c1 {}", "PutCell 1 c2 \"3\"", "PutCell 1 c0 \"B\"",
                   "PutCell 1 c1 \"20\"", "PutCell 1 c2 \"4\"", "PutCell 2 c0 {}",
                   "PutCell 2 c1 \"30\",\"2\"", "PutCell 2 c2 \"10\",\"4\""}));
  EXPECT_EQ(out.valuesArraysTaken, SInt32(cells.size()));
}

// A cross table's pages: refused at the start no row is output; refused
// at a page break the rows end there, the totals row too; a cancel during
// the collection outputs nothing; text values in the cells count.
TEST_F(QRComputationTest, CrossTablePagesCancelsAndTextCells) {
  AddFive();
  struct Case {
    const char* name;
    std::set<int> failingPages;
    std::set<int> overflowingTests;
    int cancelFromPoll;
    const char* cellColumn;
    Lines lines;  // BeginLine, BeginPage and the body cells
  } cases[] = {
      {"first page refused", {1}, {}, 0, "[Invoices]Amount", {"BeginPage -> false"}},
      {"second page refused",
       {2},
       {1},
       0,
       "[Invoices]Amount",
       {"BeginPage", "BeginLine 1", "PutCell 3 c1 \"1\"", "BeginLine 1", "PutCell 3 c1 \"20\"",
        "BeginPage -> false"}},
      {"cancelled while collecting", {}, {}, 1, "[Invoices]Amount", {}},
      {"text cells count",
       {},
       {},
       0,
       "[Invoices]Region",
       {"BeginPage", "BeginLine 1", "PutCell 3 c1 \"1\"", "BeginLine 1", "PutCell 3 c1 \"1\"",
        "BeginLine 1", "PutCell 3 c1 \"0\"", "BeginLine 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_ = std::make_unique<CQR_Document>(&owner_, table_);
    doc_->SetReportKind(kQRCrossTable);
    doc_->SetColumnSource(0, V("[Invoices]Region"));
    doc_->SetColumnSource(1, V("[Invoices]Customer"));
    doc_->SetColumnSource(2, V(c.cellColumn));
    doc_->SetSortOrder({2});
    auto output = std::make_unique<QRRecordingOutput>(doc_.get());
    QRRecordingOutput& out = *output;
    out.failingPages = c.failingPages;
    out.overflowingTests = c.overflowingTests;
    out.cancelFromPoll = c.cancelFromPoll;
    doc_->SetOutput(std::move(output));
    doc_->Column(1)->breakLines.At(1)->aggregates =
        std::string(c.cellColumn) == "[Invoices]Region" ? kQRAggregateCount : kQRAggregateSum;
    doc_->Column(1)->breakLines.At(2)->aggregates = kQRAggregateSum;
    Lines lines;
    for (const std::string& call : Compute())
      if (call.rfind("BeginLine", 0) == 0 || call.rfind("BeginPage", 0) == 0 ||
          call.rfind("PutCell 3 c1", 0) == 0)
        lines.push_back(call);
    // Regions give two cross columns, South and North: South's cells are kept.
    Lines firstColumn;
    bool second = false;
    for (const std::string& line : lines) {
      if (line.rfind("PutCell", 0) == 0) {
        if (!second) firstColumn.push_back(line);
        second = !second;
      } else {
        firstColumn.push_back(line);
        second = false;
      }
    }
    EXPECT_EQ(firstColumn, c.lines);
    EXPECT_EQ(FindNamedSelection(QRTempSelectionName()), nullptr);
  }
}

// Columns of two tables that reach the report's table along different
// relations: the alert goes to the log and nothing is output.
TEST_F(QRComputationTest, ConflictingRelationPathsOutputNothing) {
  auto c = std::make_unique<TableStructure>();
  c->AddField("Name", kFieldAlpha);
  c->Field(1).SetAlphaLength(20);
  const SInt16 customers = AppendTestTable(std::move(c), "Customers");
  auto p = std::make_unique<TableStructure>();
  p->AddField("Customer", kFieldAlpha);
  p->Field(1).SetAlphaLength(20);
  p->AddField("Paid", kFieldReal);
  const SInt16 payments = AppendTestTable(std::move(p), "Payments");
  for (SInt16 many : {table_, payments}) {
    OpenTableStructures().Structure(many)->Field(1).SetRelatedTable(customers);
    OpenTableStructures().Structure(many)->Field(1).SetRelatedField(1);
    ASSERT_TRUE(SetFieldRelationModes(*GetTableState(many), 1, 3, 3));
  }
  const TableStructure& s = *OpenTableStructures().Structure(customers);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, customers), noErr);
  FieldValue v;
  v.alpha[0] = 1;
  v.alpha[1] = 'A';
  ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(customers)->record, 1, v), noErr);
  ASSERT_EQ(SaveNewRecord(customers), noErr);
  const SInt32 one = GetTableState(customers)->currentRecord;
  ASSERT_EQ(SelectionFromList(customers, &one, 1), noErr);

  std::string log;
  platform::SetLogSink([&log](platform::LogLevel, std::string_view line) { log.append(line); });
  doc_ = std::make_unique<CQR_Document>(&owner_, customers);
  for (const char* column : {"[Invoices]Amount", "[Payments]Paid"})
    doc_->InsertColumn(doc_->Count(), V(column));
  ASSERT_EQ(doc_->Count(), 2);
  doc_->SetOutput(std::make_unique<QRRecordingOutput>(doc_.get()));
  EXPECT_EQ(Compute(), Lines{});
  platform::SetLogSink(nullptr);
  EXPECT_NE(log.find("different relations"), std::string::npos) << log;
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(FindNamedSelection(QRTempSelectionName()), nullptr);
  ClearSortCriteria(customers);
}

// The cross table's data: rows and cross columns in order of first
// appearance, every column with a cell per row.
TEST(QRCrossDataTest, RowsColumnsAndCells) {
  CQR_CrossData data;
  VReal a(1), b(2), c(3);
  VReal one(1), two(2), four(4);
  struct Add {
    const VValue* column;
    const VValue* row;
    const VValue* cell;
  } adds[] = {
      {&a, &b, &one},      {&a, &c, &two},       // equal column values, two rows
      {&b, &b, &four},                           // a later cross column
      {&c, &a, nullptr},                         // a null cell value still makes both
      {nullptr, &b, &one}, {&a, nullptr, &one},  // null column or row: nothing
  };
  for (const Add& add : adds) data.AddValues(add.column, add.row, add.cell);
  EXPECT_EQ(data.GetColumnCount(), 3);
  EXPECT_EQ(data.GetRowCount(), 3);
  for (SInt32 i = 0; i < data.GetColumnCount(); ++i)
    EXPECT_EQ(SInt32(data.columns.At(i)->cells.size()), data.GetRowCount());
  QRAccumulator cell;
  data.GetCell(cell, 1, 0);
  EXPECT_EQ(cell.count, 1);
  EXPECT_EQ(cell.sum, 2);
  data.GetCell(cell, 1, 1);  // no record shares row c and column b
  EXPECT_EQ(cell.count, 0);
  data.GetCell(cell, 9, 0);
  EXPECT_EQ(cell.count, 0);
  data.GetColumnTotal(cell, 0);
  EXPECT_EQ(cell.sum, 3);
  std::unique_ptr<VValue> value(data.GetColumnValue(2));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetReal(), 3);
  EXPECT_EQ(data.GetRowValue(3), nullptr);
  EXPECT_EQ(data.GetColumnValue(-1), nullptr);
  data.SetColumnWidth(0, 40);
  EXPECT_EQ(data.GetColumnWidth(0), 40);
  data.fixedColumnWidth = 25;
  EXPECT_EQ(data.GetColumnWidth(0), 25);
  EXPECT_EQ(data.GetColumnWidth(5), 0);
  data.columns.Sort(false);
  EXPECT_EQ(data.columns.At(0)->value->GetReal(), 3);
  EXPECT_EQ(data.columns.At(2)->value->GetReal(), 1);
  data.columns.Sort(true);
  EXPECT_EQ(data.columns.At(0)->value->GetReal(), 1);
}

// The cross table's calling order: the header, a line per row with a cell
// per cross column and the row total, the totals row.
TEST_F(QRComputationTest, CallingOrderOfACrossTable) {
  AddFive();
  struct Case {
    const char* name;
    bool rowTotals;
    std::vector<SInt16> sort;
    Lines expected;
  } cases[] = {
      {"row totals, regions descending",
       true,
       {-1, 2},
       {"BeginDocument",
        "MeasureCell 2 c1 \"South\"",
        "MeasureCell 2 c1 \"North\"",
        "MeasureCell 2 c2 \"Sum\"",
        "BeginPage",
        "BeginTitleLine",
        "PutColumnTitle -1 c0 nil",
        "PutColumnTitle 2 c1 \"South\" first",
        "PutColumnTitle 2 c1 \"North\" last",
        "PutColumnTitle 2 c2 \"Sum\" first last",
        "EndTitleLine",
        "BeginLine 1",
        "PutCell 3 c0 \"A\"",
        "PutCell 3 c1 \"1\"",
        "PutCell 3 c1 \"2\"",
        "PutCell 3 c2 \"3\"",
        "EndLine",
        "BeginLine 1",
        "PutCell 3 c0 \"B\"",
        "PutCell 3 c1 \"20\"",
        "PutCell 3 c1 \"10\"",
        "PutCell 3 c2 \"30\"",
        "EndLine",
        "BeginLine 1",
        "PutCell 3 c0 \"C\"",
        "PutCell 3 c1 {}",
        "PutCell 3 c1 \"100\"",
        "PutCell 3 c2 \"100\"",
        "EndLine",
        "BeginLine 0",
        "PutCell 4 c0 \"Total\"",
        "PutCell 4 c1 \"21\"",
        "PutCell 4 c1 \"112\"",
        "PutCell 4 c2 \"133\"",
        "EndLine",
        "EndPage",
        "EndDocument"}},
      {"no row totals, one sort entry",
       false,
       {2},
       {"BeginDocument",
        "MeasureCell 2 c1 \"South\"",
        "MeasureCell 2 c1 \"North\"",
        "BeginPage",
        "BeginTitleLine",
        "PutColumnTitle -1 c0 nil",
        "PutColumnTitle 2 c1 \"South\" first",
        "PutColumnTitle 2 c1 \"North\" last",
        "EndTitleLine",
        "BeginLine 1",
        "PutCell 3 c0 \"A\"",
        "PutCell 3 c1 \"1\"",
        "PutCell 3 c1 \"2\"",
        "EndLine",
        "BeginLine 1",
        "PutCell 3 c0 \"B\"",
        "PutCell 3 c1 \"20\"",
        "PutCell 3 c1 \"10\"",
        "EndLine",
        "BeginLine 1",
        "PutCell 3 c0 \"C\"",
        "PutCell 3 c1 {}",
        "PutCell 3 c1 \"100\"",
        "EndLine",
        "BeginLine 0",
        "PutCell 4 c0 \"Total\"",
        "PutCell 4 c1 \"21\"",
        "PutCell 4 c1 \"112\"",
        "EndLine",
        "EndPage",
        "EndDocument"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_ = std::make_unique<CQR_Document>(&owner_, table_);
    doc_->SetReportKind(kQRCrossTable);
    doc_->SetColumnSource(0, V("[Invoices]Region"));
    doc_->SetColumnSource(1, V("[Invoices]Customer"));
    doc_->SetColumnSource(2, V("[Invoices]Amount"));
    doc_->SetSortOrder(c.sort);
    auto output = std::make_unique<QRRecordingOutput>(doc_.get());
    QRRecordingOutput& out = *output;
    doc_->SetOutput(std::move(output));
    CQR_Column* c1 = doc_->Column(0);
    CQR_Column* c2 = doc_->Column(1);
    CQR_Column* c3 = doc_->Column(2);
    c2->breakLines.At(1)->aggregates = kQRAggregateSum;
    c2->breakLines.At(2)->aggregates = kQRAggregateSum;
    c1->breakLines.At(2)->breakText.AssignString(V("Total"));
    if (c.rowTotals) {
      c3->breakLines.At(0)->breakText.AssignString(V("Sum"));
      c3->breakLines.At(1)->aggregates = kQRAggregateSum;
    }
    EXPECT_EQ(Compute(), c.expected);
    EXPECT_EQ(out.valuesArraysTaken, SInt32(out.CallsStartingWith("PutCell").size() +
                                            out.CallsStartingWith("MeasureCell").size()));
    EXPECT_EQ(FindNamedSelection(QRTempSelectionName()), nullptr);
  }
}

}  // namespace
}  // namespace quickreport
