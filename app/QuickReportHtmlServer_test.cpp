// The quick report's HTML and graph outputs in the running server: a
// method of app/quick-report-methods selects the sample's invoices, and the
// test's body, in the method's process, computes the dressed [Invoices]
// report (a break per customer, the page header with its page number code,
// borders, an alternate colour) into the HTML page "invoices.html" of the
// database's folder, then, with the invoices' dates to name its categories,
// into the graph output. The page, read back by two
// HTML parsers, holds one row per line with each customer's subtotal in its
// own row; the graph output, which no chart module draws in this server,
// ends with OK 0 and says so in the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "app/QuickReportInvoicesForTests.h"
#include "framework/core/CUniString.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Log.h"
#include "platform/TestTempFolder.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/QRGraphOutput.h"
#include "reports/quickreport/ui/QRHTMLOutput.h"

namespace quickreport_html_server_test {

using namespace quickreport;

std::vector<std::string> SplitOn(const std::string& text, const std::string& separator) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(separator, from);
    out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + separator.size();
  }
}

// "text=..." of a parsed cell.
std::string CellText(const std::string& cell) {
  const size_t at = cell.find(";text=");
  return at == std::string::npos ? std::string() : cell.substr(at + 6);
}

class QuickReportHtmlServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(QuickReportHtmlServerTest, TheInvoicesReportAsAPageAndAsAGraph) {
  gOut = platform::test::MakeTempFolder("q7quickhtml.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    std::ostringstream steps;
    apptest::NoCommandsOwner owner;
    steps << "ran " << RunProjectMethod("QRInvoices") << "\n";
    std::unique_ptr<CQR_Document> doc = apptest::DressedInvoiceReport(&owner);
    doc->SetOutput(std::make_unique<CQR_HTML_Output>(doc.get(), CUniString("invoices.html")));
    doc->Compute();
    steps << "html ok " << ProcessOKValue() << "\n";
    // The customer is a number: the invoice's date names the categories.
    doc->InsertColumn(doc->Count(), apptest::InvoicesText("[Invoices]Issued"));
    doc->SetOutput(std::make_unique<CQR_Graph_Output>(doc.get()));
    // What the run logs, kept for the test beside the server's own log.
    static std::string logged;
    platform::SetLogSink([](platform::LogLevel, std::string_view line) {
      logged.append(line);
      logged += '\n';
      std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    });
    doc->Compute();
    platform::SetLogSink(nullptr);
    steps << "graph ok " << ProcessOKValue() << "\n";
    std::ofstream(gOut + "/graph-log.txt") << logged;
    std::ofstream(gOut + "/steps.txt") << steps.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/steps.txt"),
            "ran 1\n"
            "html ok 1\n"
            "graph ok 0\n")
      << log_;
  EXPECT_NE(platform::test::ReadWholeFile(gOut + "/graph-log.txt")
                .find("the report's graph window made no chart"),
            std::string::npos)
      << log_;

  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string parsed = platform::test::CommandOutput(
      std::string("python3 '") + source + "/reports/quickreport/ui/testdata/html_cells.py' '" +
      dir_ + "/invoices.html' 2>&1");
  ASSERT_EQ(parsed.find("MISMATCH"), std::string::npos) << parsed;
  std::vector<std::string> rows = SplitOn(parsed, "\n");
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // The header's row, the titles, three lines and a subtotal per customer,
  // the grand total, the footer's row, and the elements the page holds.
  ASSERT_EQ(rows.size(), 1u + 1u + 3u * 4u + 1u + 1u + 1u) << parsed;
  const std::vector<std::string> header = SplitOn(rows[0], " | ");
  ASSERT_EQ(header.size(), 3u) << rows[0];
  EXPECT_EQ(CellText(header[0]), apptest::kInvoicesHeaderLeft);
  EXPECT_EQ(CellText(header[2]), apptest::kInvoicesHeaderRight) << "the page code stays";
  std::vector<std::string> titles;
  for (const std::string& cell : SplitOn(rows[1], " | ")) titles.push_back(CellText(cell));
  EXPECT_EQ(titles, (std::vector<std::string>{"Customer", "Number", "Amount"}));
  const double sums[3] = {45.75, 30.75, 38.25};
  size_t at = 2;
  for (int customer = 1; customer <= 3; ++customer) {
    for (int k = 0; k < 3; ++k, ++at) {
      const std::vector<std::string> cells = SplitOn(rows[at], " | ");
      ASSERT_EQ(cells.size(), 3u) << rows[at];
      EXPECT_EQ(CellText(cells[0]), std::to_string(customer)) << rows[at];
    }
    const std::vector<std::string> subtotal = SplitOn(rows[at++], " | ");
    ASSERT_EQ(subtotal.size(), 3u) << parsed;
    EXPECT_EQ(CellText(subtotal[1]), "3") << "the count of customer " << customer;
    EXPECT_DOUBLE_EQ(std::strtod(CellText(subtotal[2]).c_str(), nullptr), sums[customer - 1])
        << "the sum of customer " << customer;
  }
  const std::vector<std::string> grand = SplitOn(rows[at], " | ");
  ASSERT_EQ(grand.size(), 3u) << rows[at];
  EXPECT_DOUBLE_EQ(std::strtod(CellText(grand[2]).c_str(), nullptr), 45.75 + 30.75 + 38.25);
  // The first body line takes the alternate colour, the second the white
  // background.
  EXPECT_EQ(rows[2].rfind("bg=#c0e0ff;", 0), 0u) << rows[2];
  EXPECT_EQ(rows[3].rfind("bg=#ffffff;", 0), 0u) << rows[3];
  EXPECT_EQ(rows.back(), "TAGS body,font,head,html,meta,table,td,th,title,tr") << parsed;
}

}  // namespace quickreport_html_server_test
