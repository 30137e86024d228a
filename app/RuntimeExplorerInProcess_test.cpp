// The runtime explorer inside the server, end to end: q7server's own
// start-up on the virtual clock, the form dialog toolkit and the
// application's form "RuntimeInfos" (a layout stream, read by the layout
// reader app/ installs). Two processes a method started are running when
// the console's key, routed by the shell, opens the explorer in its own
// process on the page its user's 'exru' gives (the processes page): both
// are in "ar_ProcessName" and have their rows and frames in the monitor,
// which the form's area "vZoneScript" made, and the three list views stand
// at their areas. Closing writes 'exru' again, read back from the
// structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "debugger/ui/ATreeListView.h"
#include "debugger/ui/AWatchView.h"
#include "debugger/ui/explorer/ExplorerPlace.h"
#include "debugger/ui/explorer/MonitorPlugIn.h"
#include "debugger/ui/explorer/RuntimeExplorer.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ui/EventRouting.h"

namespace {

class RuntimeExplorerInProcessTest : public apptest::InProcessServerFixture {};

// The names StartWorkers gives its processes.
const unsigned char kWorkerA[] = "\x08Worker A";
const unsigned char kWorkerB[] = "\x08Worker B";

// Waits on the virtual clock, a tick at a time, until `done` holds (at most
// 10 seconds of it).
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 600 && !done(); ++i) shell::DelayProcess(shell::GetCurrentProcessNumber(), 1);
  return done();
}

// An input event as the main loop hands it on: routed by the shell (a
// key the shell keeps goes to no process), then queued for the process it
// names.
void Deliver(UInt16 what, UInt32 message, UInt16 modifiers, Point where) {
  const EventRecord event{what, message, TickCount(), where, modifiers};
  if (const SInt16 n = shell::RouteEventToProcess(event)) shell::PostProcessEvent(event, n);
}

TEST_F(RuntimeExplorerInProcessTest,
       TheKeyOpensItsStreamFormOverTheRunningProcessesAndClosingWritesItsPlace) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7explorer.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  // The designer's place: the default rectangle, the processes page.
  PrepareStructure() = [](const std::string& structure) {
    InitPseudoResources();
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
    ASSERT_GT(ref, 0) << structure;
    UsePseudoResFile(ref);
    Handle place = NewHandle(10);
    ASSERT_NE(place, nullptr);
    const SInt16 words[5] = {80, 20, 420, 600, 2};
    for (int i = 0; i < 5; ++i)
      platform::WriteBE16(reinterpret_cast<UInt8*>(*place) + 2 * i, UInt16(words[i]));
    AddPseudoResource(place, explorer::kExplorerPlaceType, -1);
    EXPECT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
  };
  Body() = [] {
    std::ostringstream out;
    // Two processes a method starts, before the explorer opens.
    out << "started " << RunProjectMethod("StartWorkers") << "\n";
    const SInt16 workerA = shell::FindProcessByName(kWorkerA);
    const SInt16 workerB = shell::FindProcessByName(kWorkerB);
    out << "workers " << (workerA > 0) << (workerB > 0) << "\n";
    // Command-Shift-F9 (virtual key code 101), as the main loop hands it on.
    Deliver(keyDown, UInt32(0x10) | (UInt32(0x65) << 8), UInt16(cmdKey | shiftKey), Point{0, 0});
    out << "open " << WaitFor([] { return explorer::IsRuntimeExplorerOpen(); }) << "\n";
    explorer::TRDialBreakList* dialog = explorer::RuntimeExplorer().window;
    if (dialog == nullptr) {
      std::ofstream(scratch + "/results.txt") << out.str();
      return;
    }
    out << "own task " << (dialog->GetOwnerTask() != nullptr) << "\n";
    out << "page " << dialog->GetSavedPage() << "\n";
    // Both workers in "ar_ProcessName" and in the monitor, which the form's
    // area "vZoneScript" made.
    const std::vector<SInt16>& listed = dialog->GetProcessNumbers();
    out << "listed " << (std::find(listed.begin(), listed.end(), workerA) != listed.end())
        << (std::find(listed.begin(), listed.end(), workerB) != listed.end()) << "\n";
    explorer::TRPlugIn* monitor = dialog->GetMonitor();
    out << "monitor " << (monitor != nullptr) << "\n";
    out << "framed "
        << (monitor != nullptr && monitor->GetFramedProcessCount() >= std::max(workerA, workerB))
        << "\n";
    // The three list views at their areas of the form.
    Rect breaks{0, 0, 0, 0};
    (void)dialog->GetObjectRect("xBreaks", &breaks);
    const debugger::ATreeListView* breakView = explorer::RuntimeExplorer().breakView;
    out << "views "
        << (explorer::RuntimeExplorer().watchView != nullptr &&
            explorer::RuntimeExplorer().watchView->owner != nullptr)
        << (breakView != nullptr && breakView->owner != nullptr)
        << (explorer::RuntimeExplorer().catchView != nullptr &&
            explorer::RuntimeExplorer().catchView->owner != nullptr)
        << "\n";
    out << "breaks at " << (breakView ? breakView->bounds.top : 0) << ","
        << (breakView ? breakView->bounds.left : 0) << " of " << breaks.top << "," << breaks.left
        << "\n";

    // Closing writes the place again.
    RemovePseudoResourceById(explorer::kExplorerPlaceType, -1, true);
    dialog->CloseModeless();
    out << "closed " << WaitFor([] { return !explorer::IsRuntimeExplorerOpen(); }) << "\n";
    Handle stored = GetPseudoResource(explorer::kExplorerPlaceType, -1, true);
    out << "exru";
    if (stored != nullptr)
      for (Size i = 0; i + 1 < GetHandleSize(stored); i += 2)
        out << " " << SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*stored) + i));
    out << "\n";
    out << "stopped " << RunProjectMethod("StopWorkers") << "\n";
    std::ofstream(scratch + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("runtime-explorer-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "started 1\nworkers 11\nopen 1\nown task 1\npage 2\nlisted 11\nmonitor 1\n"
            "framed 1\nviews 111\nbreaks at 40,20 of 40,20\nclosed 1\nexru 80 20 420 600 2\n"
            "stopped 1\n")
      << log_;
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace
