// The runtime explorer inside the server, end to end: q7server's own
// start-up on the virtual clock, the form dialog toolkit and the
// application's form "RuntimeInfos" (a layout stream, read by the layout
// reader app/ installs). The console's key, posted as a person makes it and
// taken by the server's main loop, opens the explorer in its own process
// on the page its user's 'exru' gives (the processes page). Two processes a
// method starts while it is open join "ar_ProcessName" at the next object
// event (a click on a button of the page) and get their rows and frames in
// the monitor, which the form's area "vZoneScript" made, at the next sample
// of the dialog's timer; the three list views stand at their areas. Closing
// (CloseRuntimeExplorer) writes 'exru' again, read back from the structure.
// The screen, once the sample that framed the two is drawn, shows the tabs
// and the monitor's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
#include "platform/ui/ScreenSnapshots.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/WindowUpdates.h"

namespace {

class RuntimeExplorerInProcessTest : public apptest::InProcessServerFixture {};

// The names StartWorkers gives its processes.
const unsigned char kWorkerA[] = "\x08Worker A";
const unsigned char kWorkerB[] = "\x08Worker B";

// Waits on the virtual clock, a tick at a time, until `done` holds (at most
// 10 seconds of it). The delay alone does not give up the process's slice:
// without the yield nothing else runs, the main loop takes no input and the
// clock stands still.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 600 && !done(); ++i) {
    shell::DelayProcess(shell::GetCurrentProcessNumber(), 1);
    shell::YieldProcess();
  }
  return done();
}

// A click as a person makes it on the object `name` of the dialog's window:
// the mouse goes down and up again there.
bool ClickObject(explorer::TRDialBreakList* dialog, const char* name) {
  Rect object{0, 0, 0, 0};
  Rect content{0, 0, 0, 0};
  if (!dialog->GetObjectRect(name, &object) ||
      GetWindowBounds(dialog->GetWindow(), kWindowContentRgn, &content) != noErr)
    return false;
  const Point at{SInt16(content.top + (object.top + object.bottom) / 2),
                 SInt16(content.left + (object.left + object.right) / 2)};
  platform::sim::PostInput(mouseDown, 0, 0, at);
  platform::sim::QueueMousePath({{at, true, 1}, {at, false, 1}});
  return true;
}

// The dark pixels (text, frames) the screen shows in the band of the
// window's content from `top` to `bottom`: none in a window drawn blank.
int InkInBand(WindowRef window, SInt16 top, SInt16 bottom) {
  platform::RGBImage screen;
  Rect content{0, 0, 0, 0};
  if (platform::sim::ScreenImage(&screen) != noErr ||
      GetWindowBounds(window, kWindowContentRgn, &content) != noErr)
    return -1;
  int ink = 0;
  for (SInt32 y = content.top + top; y < content.top + bottom && y < screen.height; ++y)
    for (SInt32 x = content.left; x < content.right && x < screen.width; ++x) {
      const UInt8* rgb = &screen.rgb[(size_t(y) * size_t(screen.width) + size_t(x)) * 3];
      if (rgb[0] < 0x60 && rgb[1] < 0x60 && rgb[2] < 0x60) ++ink;
    }
  return ink;
}

// Whether "ar_ProcessName" shows the process, under its own name: a worker
// may take the number of a process that ended after the explorer listed it.
bool Lists(explorer::TRDialBreakList* dialog, SInt16 process, const unsigned char* name) {
  const std::vector<SInt16>& listed = dialog->GetProcessNumbers();
  for (size_t i = 0; process > 0 && i < listed.size(); ++i) {
    if (listed[i] != process) continue;
    VStr<255> shown;
    dialog->GetArrayText("ar_ProcessName", SInt32(i + 1), shown);
    Str255 text;
    shown.ToPString(text, 255, kCharSetMacRoman);
    if (text[0] == name[0] && std::memcmp(text + 1, name + 1, name[0]) == 0) return true;
  }
  return false;
}

TEST_F(RuntimeExplorerInProcessTest,
       TheKeyOpensItsStreamFormProcessesStartedSinceJoinItAndClosingWritesItsPlace) {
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
    const auto done = [&out] { std::ofstream(scratch + "/results.txt") << out.str(); };
    // Command-Shift-F9 (virtual key code 101), as a person presses it.
    platform::sim::PostInput(keyDown, UInt32(0x10) | (UInt32(0x65) << 8), UInt16(cmdKey | shiftKey),
                             Point{0, 0});
    out << "open " << WaitFor([] { return explorer::IsRuntimeExplorerOpen(); }) << "\n";
    out << "input left " << platform::CountQueuedEvents() << "\n";
    explorer::TRDialBreakList* dialog = explorer::RuntimeExplorer().window;
    if (dialog == nullptr) return done();
    out << "own task " << (dialog->GetOwnerTask() != nullptr) << "\n";
    out << "page " << dialog->GetSavedPage() << "\n";

    // Two processes a method starts while it is open: listed at the next
    // object event, framed in the monitor at the next sample.
    out << "started " << RunProjectMethod("StartWorkers") << "\n";
    const SInt16 workerA = shell::FindProcessByName(kWorkerA);
    const SInt16 workerB = shell::FindProcessByName(kWorkerB);
    out << "workers " << (workerA > 0) << (workerB > 0) << "\n";
    out << "listed before " << Lists(dialog, workerA, kWorkerA) << Lists(dialog, workerB, kWorkerB)
        << "\n";
    out << "clicked " << ClickObject(dialog, "bSpeed") << "\n";
    out << "listed " << WaitFor([&] {
      return Lists(dialog, workerA, kWorkerA) && Lists(dialog, workerB, kWorkerB);
    }) << "\n";
    explorer::TRPlugIn* monitor = dialog->GetMonitor();
    out << "monitor " << (monitor != nullptr) << "\n";
    if (monitor == nullptr) return done();
    out << "framed "
        << WaitFor([&] { return monitor->GetFramedProcessCount() >= std::max(workerA, workerB); })
        << "\n";
    out << "drawn " << WaitFor([&] { return !shell::WindowHasPendingUpdate(dialog->GetWindow()); })
        << "\n";
    // The screen at that moment: the tabs' names and the monitor's seven
    // rows are drawn (a window drawn blank shows none of them).
    out << "tabs drawn " << (InkInBand(dialog->GetWindow(), 8, 30) > 100) << "\n";
    out << "rows drawn " << (InkInBand(dialog->GetWindow(), 40, 180) > 700) << "\n";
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
    out << "close " << explorer::CloseRuntimeExplorer() << "\n";
    out << "closed " << WaitFor([] { return !explorer::IsRuntimeExplorerOpen(); }) << "\n";
    Handle stored = GetPseudoResource(explorer::kExplorerPlaceType, -1, true);
    out << "exru";
    if (stored != nullptr)
      for (Size i = 0; i + 1 < GetHandleSize(stored); i += 2)
        out << " " << SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*stored) + i));
    out << "\n";
    out << "stopped " << RunProjectMethod("StopWorkers") << "\n";
    done();
  };
  EXPECT_EQ(RunMethodInProcess("runtime-explorer-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "open 1\ninput left 0\nown task 1\npage 2\nstarted 1\nworkers 11\n"
            "listed before 00\nclicked 1\nlisted 1\nmonitor 1\nframed 1\ndrawn 1\ntabs drawn 1\n"
            "rows drawn 1\n"
            "views 111\n"
            "breaks at 40,20 of 40,20\nclose 1\nclosed 1\nexru 80 20 420 600 2\nstopped 1\n")
      << log_;
  if (!HasFailure()) platform::test::RemoveTempFolder(scratch);
}

}  // namespace
