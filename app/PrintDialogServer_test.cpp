// The print dialog inside the running server: a process that claims the
// print job and asks for the print dialog gets the daemon's answer, a
// cancel, so it prints nothing and ends with OK 0; the question and its
// answer are in the log.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "framework/system/PrintRecords.h"
#include "language/core/CommandParams.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Printing.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintDialogs.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace {

class PrintDialogInProcessTest : public apptest::InProcessServerFixture {};

TEST_F(PrintDialogInProcessTest, TheDaemonCancelsThePrintDialogAndNothingPrints) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7printdialog.");
  ASSERT_FALSE(scratch.empty());
  Body() = [] {
    static std::string log;
    log.clear();
    platform::SetLogSink([](platform::LogLevel, std::string_view line) {
      log.append(line);
      log += '\n';
    });
    // As a print command does: claim the job, ask, and on a refusal end
    // the job with OK 0.
    const SInt16 begun = reports::BeginPrintJob();
    const bool accepted = reports::RunPrintDialog(reports::JobPrintRecord(), true);
    if (!accepted) {
      reports::ClosePrintPicture();
      reports::EndPrintJob();
      language::SetOK(0);
    }
    platform::SetLogSink(nullptr);
    const shell::taskuser* self = shell::CurrentProcessRecord();
    // Nothing may have reached the printer's folder.
    int printed = 0;
    FSRef folder;
    const auto& places = platform::draw::PrintingPlaces();
    FSIterator* items = nullptr;
    if (places.printedFolder && places.printedFolder(&folder) &&
        FSOpenIterator(folder, &items) == noErr) {
      FSRef item;
      while (FSGetNextItem(items, &item) == noErr) ++printed;
      FSCloseIterator(items);
    }
    std::ofstream(scratch + "/results.txt")
        << "begun " << begun << " accepted " << accepted << " job "
        << reports::PrintJob().printingProcess << " dialogs " << reports::PrintJob().dialogOwner
        << " document " << int(self->printDocumentOpen) << " ok " << ProcessOKValue() << " printed "
        << printed << "\n";
    std::ofstream(scratch + "/log.txt") << log;
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "begun 0 accepted 0 job 0 dialogs 0 document 0 ok 0 printed 0\n");
  const std::string log = platform::test::ReadWholeFile(scratch + "/log.txt");
  EXPECT_NE(log.find("picker (PMSessionPrintDialog): Print / Q7 Server Printer -> cancelled"),
            std::string::npos)
      << log;
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace
