// A quick report computed in the running server: a method of
// app/quick-report-methods selects the sample's invoices, and the test's
// body, in the method's process, computes a report of them with a break on
// the customer and a sum of the amounts into the text file "invoices.txt"
// of the database's folder. Its subtotals must equal what a second method
// computes with the language's own query and sum; the process's selection
// and current record must be as they were. A second report, ended by force
// in the middle, must leave the file, the progress and the document as
// they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "app/QuickReportInvoicesForTests.h"
#include "engine/data/records/TableState.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/selection/Selection.h"
#include "framework/core/VUniString.h"
#include "language/core/VariableAccess.h"
#include "platform/TestTempFolder.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/QRComputation.h"
#include "reports/quickreport/ui/QROutput.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessTable.h"
#include "shell/Progress.h"

namespace quickreport_server_test {

using namespace quickreport;

using apptest::InvoiceReport;
using apptest::InvoiceSelection;
using apptest::NoCommandsOwner;

// A file output whose run is stopped in its fifth cell until the process
// is ended by force.
class StuckFileOutput : public CQR_FileOutput {
 public:
  using CQR_FileOutput::CQR_FileOutput;
  void PutCell(CGenValueArray* values, CQR_Column* column, SInt32 kind, bool repeated) override {
    CQR_FileOutput::PutCell(values, column, kind, repeated);
    if (++cells_ == 5) {
      stuck = true;
      for (;;) shell::YieldProcess();
    }
  }
  static inline bool stuck = false;

 private:
  int cells_ = 0;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, separator)) out.push_back(item);
  return out;
}

class QuickReportComputeServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(QuickReportComputeServerTest, AReportOfTheInvoicesWritesTheSumsTheLanguageComputes) {
  gOut = platform::test::MakeTempFolder("q7quickreport.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    std::ostringstream steps;
    NoCommandsOwner owner;
    steps << "ran " << RunProjectMethod("QRInvoices") << "\n";
    const std::vector<SInt32> before = InvoiceSelection();
    const SInt32 current = GetTableState(apptest::kInvoicesTable)->currentRecord;
    {
      std::unique_ptr<CQR_Document> doc = InvoiceReport(&owner);
      VStr<255> name;
      name.FromCString("invoices.txt", kCharSetMacRoman);
      doc->SetOutput(std::make_unique<CQR_FileOutput>(doc.get(), &name));
      // A process beside it notes the records the report is at whenever it
      // gets its turn; with a slice that is always over, the report yields
      // at every record.
      static CQR_Document* watched = nullptr;
      static std::set<SInt32> seen;
      static bool watchEnds = false;
      watched = doc.get();
      static const unsigned char kWatcher[] = "\007watcher";
      shell::StartProcess(
          [] {
            shell::ClearWaitForStart();
            while (!watchEnds) {
              if (watched != nullptr && watched->computing) seen.insert(watched->currentRecord);
              shell::YieldProcess();
            }
          },
          1, 0, kWatcher, 0, shell::kBackgroundProcessKind);
      shell::ProcessEntry* self = shell::GetProcessEntry(shell::GetCurrentProcessNumber());
      const SInt32 slice = self != nullptr ? self->sliceTicks : 0;
      if (self != nullptr) self->sliceTicks = 0;
      shell::SetSliceDeadline(0);
      doc->Compute();
      if (self != nullptr) self->sliceTicks = slice;
      watchEnds = true;
      watched = nullptr;
      for (int pass = 0; pass < 10; ++pass) shell::YieldProcess();
      steps << "ok " << ProcessOKValue() << "\n";
      steps << "the other process ran at records " << (seen.size() >= 9) << "\n";
    }
    steps << "selection kept " << (InvoiceSelection() == before) << "\n";
    steps << "current kept " << (GetTableState(apptest::kInvoicesTable)->currentRecord == current)
          << "\n";
    steps << "named left " << (FindNamedSelection(QRTempSelectionName()) != nullptr) << "\n";

    // The same report in a second process, ended by force in its fifth
    // cell: the file keeps the first report, the progress its nesting.
    const SInt16 nesting = shell::ProgressNesting;
    static std::unique_ptr<CQR_Document> stuckDoc;
    static NoCommandsOwner stuckOwner;
    stuckDoc = InvoiceReport(&stuckOwner);
    static const unsigned char kName[] = "\005stuck";
    const SInt16 other = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          RunProjectMethod("QRAll");
          VStr<255> name;
          name.FromCString("invoices.txt", kCharSetMacRoman);
          stuckDoc->SetOutput(std::make_unique<StuckFileOutput>(stuckDoc.get(), &name));
          stuckDoc->Compute();
        },
        1, 0, kName, 0, shell::kBackgroundProcessKind);
    const SInt16 number = other ? shell::GetContextAt(other)->processNumber : 0;
    for (int pass = 0; number != 0 && !StuckFileOutput::stuck && pass < 10000; ++pass)
      shell::YieldProcess();
    steps << "stuck " << StuckFileOutput::stuck << "\n";
    steps << "computing " << int(stuckDoc->computing) << "\n";
    if (shell::taskuser* ctx = shell::GetProcessContext(number)) {
      const SInt16 slot = ctx->slot;
      shell::SuspendProcess(number);
      shell::DestroyOtherProcessEntry(number);
      shell::EndProcess(slot);
    }
    steps << "after the end: computing " << int(stuckDoc->computing) << " progress "
          << (shell::ProgressNesting == nesting) << " values "
          << (stuckDoc->Column(0)->currentValue == nullptr) << "\n";
    steps << "selection still kept " << (InvoiceSelection() == before) << "\n";
    stuckDoc.reset();

    steps << "ran " << RunProjectMethod("QRSums") << "\n";
    std::ofstream(gOut + "/steps.txt") << steps.str();
    std::ofstream(gOut + "/sums.txt") << apptest::InterprocessText("vSums");
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/steps.txt"),
            "ran 1\n"
            "ok 1\n"
            "the other process ran at records 1\n"
            "selection kept 1\n"
            "current kept 1\n"
            "named left 0\n"
            "stuck 1\n"
            "computing 1\n"
            "after the end: computing 0 progress 1 values 1\n"
            "selection still kept 1\n"
            "ran 1\n")
      << log_;

  // The file: the title line, one line per invoice by customer, one
  // subtotal line per customer, the grand total; tab between cells,
  // carriage return after each line.
  const std::string file = platform::test::ReadWholeFile(dir_ + "/invoices.txt");
  const std::vector<std::string> lines = Split(file, '\r');
  ASSERT_EQ(lines.size(), 1u + 9u + 3u + 1u) << file;
  EXPECT_EQ(lines[0], "Customer\tNumber\tAmount");
  // Customer c's lines, then its subtotal: the count and the sum.
  std::vector<std::string> subtotals;
  size_t at = 1;
  for (int customer = 1; customer <= 3; ++customer) {
    for (int k = 0; k < 3; ++k, ++at) {
      const std::vector<std::string> cells = Split(lines[at], '\t');
      ASSERT_EQ(cells.size(), 3u) << lines[at];
      EXPECT_EQ(cells[0], std::to_string(customer)) << lines[at];
    }
    const std::vector<std::string> cells = Split(lines[at++], '\t');
    ASSERT_EQ(cells.size(), 3u) << file;
    subtotals.push_back(std::to_string(customer) + " " + cells[1] + " " + cells[2]);
  }
  const std::vector<std::string> grand = Split(lines[at], '\t');
  ASSERT_EQ(grand.size(), 3u) << file;
  EXPECT_DOUBLE_EQ(std::strtod(grand[2].c_str(), nullptr), 45.75 + 30.75 + 38.25);

  // The method's own sums, customer by customer.
  const std::vector<std::string> sums =
      Split(platform::test::ReadWholeFile(gOut + "/sums.txt"), '\r');
  ASSERT_EQ(sums.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const std::vector<std::string> want = Split(sums[i], ' ');
    const std::vector<std::string> got = Split(subtotals[i], ' ');
    ASSERT_EQ(want.size(), 3u) << sums[i];
    ASSERT_EQ(got.size(), 3u) << subtotals[i];
    EXPECT_EQ(got[0], want[0]);
    EXPECT_EQ(got[1], want[1]) << "the count of customer " << want[0];
    EXPECT_DOUBLE_EQ(std::strtod(got[2].c_str(), nullptr), std::strtod(want[2].c_str(), nullptr))
        << "the sum of customer " << want[0];
  }
  EXPECT_DOUBLE_EQ(std::strtod(Split(sums[0], ' ')[2].c_str(), nullptr), 45.75);
}

}  // namespace quickreport_server_test
