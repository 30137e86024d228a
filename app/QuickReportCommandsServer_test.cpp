// The language's quick report commands in the running server: a method of
// app/quick-report-methods builds the invoices' report in an offscreen area
// (its table, three columns, a sort on the customer with the amounts'
// sum), runs it into a text file and an HTML page of the database's folder,
// keeps it in a BLOB that a second area loads, writes the BLOB as a report
// document that QUICK REPORT runs without a dialog, deletes both areas and
// is refused the numbers afterwards (9850). The quick report's built-in
// registration has its entry.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "platform/CommandOutputForTests.h"
#include "platform/TestTempFolder.h"
#include "plugins/loading/PluginTable.h"

namespace quickreport_commands_server_test {

class QuickReportCommandsServerTest : public apptest::InProcessServerWithOutputFixture {};

// The sums each customer's subtotal shows are the sample's (QRSums).
TEST_F(QuickReportCommandsServerTest, AMethodBuildsRunsStoresAndDeletesAReport) {
  gOut = platform::test::MakeTempFolder("q7quickcmds.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    RunMethodWritingResults("QRCommandsRun",
                            {"vQRRunOK", "vQRColumns", "vQRDestination", "vQRBlobStored",
                             "vQRLoadedColumns", "vQRHtmlOK", "vQRStoredOK", "vQRErrors"},
                            gOut + "/results.txt");
    // The built-in registration of the quick report has its code, so its
    // area routine no longer refuses to run (-9949).
    bool withCode = false;
    for (SInt16 n = 1; n <= plugins::CountPlugins(); ++n) {
      const plugins::PluginEntry* entry = plugins::PluginAt(n);
      if (entry != nullptr && entry->pluginId == plugins::kQuickReportPluginId)
        withCode = entry->entry != nullptr;
    }
    std::ofstream(gOut + "/plugin.txt") << "14900 with code " << withCode << "\n";
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/plugin.txt"), "14900 with code 1\n");
  // The file output keeps its document as the full path of the database's
  // folder.
  std::string results = platform::test::ReadWholeFile(gOut + "/results.txt");
  const size_t at = results.find("vQRDestination 2 ");
  const size_t end = results.find('\n', at);
  ASSERT_NE(end, std::string::npos) << results;
  const std::string destination = results.substr(at, end - at);
  EXPECT_EQ(destination.substr(destination.size() - 17), ":invoices-cmd.txt") << destination;
  results.erase(at, end - at + 1);
  EXPECT_EQ(results,
            "ran 1\n"
            "vQRRunOK 1\n"
            "vQRColumns 3\n"
            "vQRBlobStored 1\n"
            "vQRLoadedColumns 3\n"
            "vQRHtmlOK 1\n"
            "vQRStoredOK 1\n"
            "vQRErrors 9850;9850;9850;\n")
      << log_;
  const std::string text = platform::test::ReadWholeFile(dir_ + "/invoices-cmd.txt");
  for (const char* sum : {"45.75", "30.75", "38.25"})
    EXPECT_NE(text.find(sum), std::string::npos) << sum << "\n" << text;
  // The stored document, printed without a dialog into the PDF the print
  // options name: the same rows, and the page number in the footer.
  const std::string pdf =
      platform::test::CommandOutput("pdftotext -layout '" + dir_ + "/invoices-stored.pdf' - 2>&1");
  for (const char* cell : {"Customer", "45.75", "30.75", "38.25", "22.75", "Page 1"})
    EXPECT_NE(pdf.find(cell), std::string::npos) << cell << "\n" << pdf;
  const std::string page = platform::test::ReadWholeFile(dir_ + "/invoices-cmd.html");
  for (const char* sum : {"45.75", "30.75", "38.25"})
    EXPECT_NE(page.find(sum), std::string::npos) << sum;
}

}  // namespace quickreport_commands_server_test
