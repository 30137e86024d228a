// The print job in the running server: two processes print at once, the
// second waits (yielding) until the first has ended its job, and each PDF
// holds its own page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "platform/CFString.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/QuickDraw.h"
#include "reports/printing/PrintJob.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"

namespace {

// The paper's point of the printable rectangle's top left (the virtual
// printer's imageable area, the printer's own margins).
constexpr int kPageInset = 18;

class PrintJobServerTest : public apptest::InProcessServerWithOutputFixture {
 protected:
  // What the server's processes leave for the test besides their PDFs in
  // gOut: the steps they took, in order, one a line (written at the end).
  static inline std::vector<std::string> gSteps;
  static inline SInt16 gSecond = 0;
  static inline bool gSecondDone = false;

  // One job of one page: a rectangle framed at `left` and a line of text,
  // into the PDF named after `who`. `whileOpen` runs with the page open.
  static void PrintOnePage(const std::string& who, int left,
                           const std::function<void()>& whileOpen) {
    gSteps.push_back(who + " claims");
    const SInt16 err = reports::BeginPrintJob();
    gSteps.push_back(who + " holds " + std::to_string(err));
    if (err != noErr) return;
    PrintRecord record = reports::JobPrintRecord();
    CFStringRef path = CFStringCreateWithCString(
        nullptr, platform::ColonPathFromPosix(gOut + "/" + who + ".pdf").c_str(),
        kCFStringEncodingUTF8);
    IgnoreStatus(SetPrintDestinationKind(record, kPrintDestinationPdf), "read back below");
    IgnoreStatus(SetPrintDestinationPath(record, path), "read back below");
    CFRelease(path);
    reports::StartPrintPage();
    const Rect box = {40, SInt16(left), 90, SInt16(left + 100)};
    FrameRect(&box);
    TextSize(12);
    MoveTo(SInt16(left), 120);
    const std::string text = "Printed by " + who;
    DrawText(text.data(), 0, SInt16(text.size()));
    if (whileOpen) whileOpen();
    reports::FinishPrintPage();
    reports::EndPrintDocument();
    gSteps.push_back(who + " document " + std::to_string(reports::GetPrintError()));
    reports::ClosePrintJobDisplay();
    reports::EndPrintJob();
    gSteps.push_back(who + " ends");
  }

  static void ExpectPrintedPage(const std::string& pdf, int left, const std::string& text) {
    framework::test::ExpectPdfTextAndFrame(pdf, text, kPageInset + left, kPageInset + 40,
                                           kPageInset + left + 99, kPageInset + 89);
  }
};

TEST_F(PrintJobServerTest, TwoProcessesPrintingAtOnceTakeTurnsAndEachPdfHoldsItsPage) {
  gOut = platform::test::MakeTempFolder("q7printjobs.");
  ASSERT_FALSE(gOut.empty());
  gSteps.clear();
  gSecond = 0;
  gSecondDone = false;
  Body() = [] {
    // The method's process prints first; with its page open it starts a
    // second process, which finds the printer taken, and goes on only once
    // that one waits (delayed between its looks at the printer).
    PrintOnePage("first", 20, [] {
      static const unsigned char kName[] = "\006second";
      gSecond = shell::StartProcess(
          [] {
            shell::ClearWaitForStart();
            PrintOnePage("second", 200, nullptr);
            gSecondDone = true;
          },
          1, 0, kName, 0, shell::kBackgroundProcessKind);
      const SInt16 second = gSecond ? shell::GetContextAt(gSecond)->processNumber : 0;
      for (int pass = 0; second != 0 && pass < 10000; ++pass) {
        const shell::ProcessEntry* entry = shell::GetProcessEntry(second);
        if (!entry || entry->delayTicks > 0) break;
        shell::YieldProcess();
      }
      gSteps.push_back(std::string("second waits ") +
                       (reports::PrintJob().printingProcess == shell::GetCurrentProcessNumber()
                            ? "for first"
                            : "for someone else"));
    });
    // Asleep between looks, so that the clock moves on to the second
    // process's next look at the printer.
    for (int pass = 0; gSecond != 0 && !gSecondDone && pass < 1000; ++pass) {
      shell::DelayProcess(shell::GetCurrentProcessNumber(), 60);
      shell::YieldProcess();
    }
    std::ofstream steps(gOut + "/steps.txt");
    for (const std::string& step : gSteps) steps << step << "\n";
  };
  EXPECT_EQ(RunMethodInProcess("process-commands-methods", ""), 0);

  std::ifstream in(gOut + "/steps.txt");
  std::vector<std::string> steps;
  for (std::string line; std::getline(in, line);) steps.push_back(line);
  const std::vector<std::string> expected = {
      "first claims",           "first holds 0",     "second claims",
      "second waits for first", "first document 0",  "first ends",
      "second holds 0",         "second document 0", "second ends"};
  EXPECT_EQ(steps, expected);
  ExpectPrintedPage(gOut + "/first.pdf", 20, "Printed by first");
  ExpectPrintedPage(gOut + "/second.pdf", 200, "Printed by second");
}

}  // namespace
