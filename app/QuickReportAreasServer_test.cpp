// Offscreen quick report areas in the running server: a number names an
// area of its own process only, and a process that ends frees the areas it
// made (the process-end step app/QuickReportAreaServices.cpp installs).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "platform/TestTempFolder.h"
#include "reports/quickreport/package/ui/QRAreaRegistry.h"
#include "reports/quickreport/package/ui/QuickReportInterface.h"
#include "reports/quickreport/ui/CQR_BuilderPlugin.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"

namespace {

using namespace quickreport;

class QuickReportAreasServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(QuickReportAreasServerTest, AProcessSeesOnlyItsAreasAndItsEndFreesThem) {
  // The body captures nothing, so the folder reaches it through gOut, which has to be set before
  // the run.
  gOut = platform::test::MakeTempFolder("q7qrareas.");
  ASSERT_FALSE(gOut.empty());
  // Findings are collected as text and compared only after the run, so one mismatch shows every
  // step at once.
  Body() = [] {
    std::ostringstream steps;
    const SInt32 mine = NewOffscreenQuickReportArea(1);
    steps << "mine found " << (FindProcessQuickReportArea(mine) != nullptr) << "\n";

    // A second process makes three areas with a column each and ends.
    static SInt32 seenMine = -1;
    // The process entry below captures nothing either: what passes between the two processes goes
    // through statics, and seenMine stays -1 if the entry never runs.
    static std::vector<SInt32> theirs;
    static SInt32 mineNumber = 0;
    mineNumber = mine;
    // A length byte, octal 7, precedes the seven letters.
    static const unsigned char kName[] = "\007reports";
    const SInt16 slot = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          seenMine = FindProcessQuickReportArea(mineNumber) != nullptr;
          for (int i = 0; i < 3; ++i) {
            const SInt32 number = NewOffscreenQuickReportArea(1);
            if (QRArea* area = FindProcessQuickReportArea(number)) {
              VStr<32> title;
              title.FromCString("Total", kCharSetMacRoman);
              SetQuickReportBandText(*area, true, 1, title);
            }
            theirs.push_back(number);
          }
        },
        1, 0, kName, 0, shell::kBackgroundProcessKind);
    // Yielding lets the other process run until its slot is empty. The cap turns a process that
    // never ends into "ended 0" instead of a hang, and slot 0 skips the wait.
    for (int pass = 0; slot != 0 && shell::GetContextAt(slot) != nullptr && pass < 10000; ++pass)
      shell::YieldProcess();
    steps << "ended " << (slot != 0 && shell::GetContextAt(slot) == nullptr) << "\n";
    steps << "the other saw mine " << seenMine << "\n";
    steps << "they made " << theirs.size() << "\n";
    bool anyFound = false;
    // These lookups run in the first process, which is refused another process's areas anyway, so
    // only the count below shows that they were freed.
    for (SInt32 n : theirs) anyFound = anyFound || FindProcessQuickReportArea(n) != nullptr;
    steps << "theirs found " << anyFound << "\n";
    // Four areas were made, one here and three there; 1 left means the three went with their
    // process and this one outlived it.
    steps << "areas left " << CountQuickReportAreas() << " editors "
          << GetQuickReportPackage().openEditors.size() << "\n";
    steps << "deleted " << (DeleteQuickReportArea(mine) == QRAreaDeletion::kDeleted) << "\n";
    steps << "areas left " << CountQuickReportAreas() << "\n";
    // The temporary stream closes at the end of this statement, so the file is complete when it is
    // read back.
    std::ofstream(gOut + "/steps.txt") << steps.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/steps.txt"),
            "mine found 1\n"
            "ended 1\n"
            "the other saw mine 0\n"
            "they made 3\n"
            "theirs found 0\n"
            "areas left 1 editors 1\n"
            "deleted 1\n"
            "areas left 0\n")
      << log_;
}

}  // namespace
