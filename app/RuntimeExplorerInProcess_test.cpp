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
// and the monitor's rows, equal to a golden drawn with the test font.
//
// In the same run, the comment template's pane in a dialog of the same
// toolkit (the form "CommentTemplate", its area as the Database Properties
// dialog holds it): clicked into and typed to as a person does, its date
// stamp's button clicked (the placeholder "#D", as a template keeps it),
// accepted; the stored form is read back from the structure byte for byte
// and the change notice reaches the listener of the process.
//
// The key is posted only once the start-up's own processes have ended: the
// background indexer that the opening's index jobs start commits through
// the journal, whose syncs run on the platform's disk thread in real time,
// and while a commit waits the main loop's event wait moves the virtual
// clock on by its whole timeout. So the indexer ends at a moment of the
// virtual clock that varies from run to run, before or after the explorer's
// process is made, and its number went to the explorer or to a worker: the
// rows' numbers, order and states changed with it.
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
#include "debugger/ui/explorer/CommentEditor.h"
#include "debugger/ui/explorer/ExplorerPlace.h"
#include "debugger/ui/explorer/MonitorPlugIn.h"
#include "debugger/ui/explorer/RuntimeExplorer.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/PseudoResources.h"
#include "forms/entry/ui/FormDialogRecord.h"
#include "forms/entry/ui/FormWindowEventHandler.h"
#include "framework/core/ResListeners.h"
#include "framework/system/VDesignResFile.h"
#include "framework/ui/controls/bars/VToolBar.h"
#include "framework/ui/controls/commands/DialogAreaEvents.h"
#include "framework/ui/controls/controls/VControl.h"
#include "framework/ui/controls/text/VTeTextEditor.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PngImages.h"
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
// `ticks` of it, 10 seconds by default). The delay alone does not give up
// the process's slice: without the yield nothing else runs, the main loop
// takes no input and the clock stands still.
bool WaitFor(const std::function<bool()>& done, int ticks = 600) {
  for (int i = 0; i < ticks && !done(); ++i) {
    shell::DelayProcess(shell::GetCurrentProcessNumber(), 1);
    shell::YieldProcess();
  }
  return done();
}

// While a disk sync runs, the virtual clock moves on at every pass of the
// main loop, as fast as the machine runs it: the wait for the start-up's
// processes is bounded by an hour of it.
constexpr int kStartUpWaitTicks = 60 * 60 * 60;

// Whether every process the start-up made after the test's own has ended
// and no index job waits to start another one.
bool StartUpProcessesEnded() {
  for (SInt16 n = SInt16(shell::GetCurrentProcessNumber() + 1); n <= shell::GetProcessCount(); ++n)
    if (shell::IsProcessAlive(n)) return false;
  return QueuedIndexJobCount() == 0 && BackgroundIndexProcessNumber() == 0;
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

// The comment template's dialog: the pane in the area "vAutoComment",
// loading the structure's template with placeholders for its stamps, and
// saving it when the dialog is accepted.
class CommentTemplateDialog : public VDialQ7 {
 public:
  explicit CommentTemplateDialog(VResourceFile* structure)
      : VDialQ7(nullptr, "CommentTemplate", true), structure_(structure) {
    Shown() = this;
  }
  ~CommentTemplateDialog() override { Shown() = nullptr; }
  // The area takes the dialogs' own area procedure, which asks
  // NewAreaFrame for the pane.
  bool OnInit() override {
    SetObjectHandler("vAutoComment", nullptr, 0);
    return true;
  }
  VObject* NewAreaFrame(const VString& areaName, DialogAreaParams* params) override {
    if (params == nullptr || pane_ != nullptr) return nullptr;
    EventRecord event{};
    AreaSetupRecord setup = DialogAreaSetup(*params, event);
    pane_ = new explorer::CommentEditor(areaName, &setup);
    pane_->SetExpandStamps(false);
    (void)pane_->LoadText(structure_, explorer::kCommentTemplateType, explorer::kCommentTemplateId,
                          true);
    return pane_;
  }
  void OnAccepted() override {
    if (pane_ != nullptr) pane_->Save(false);
  }
  explorer::CommentEditor* Pane() const { return pane_; }
  // The dialog running in the server's process, for the Responder's calls.
  static CommentTemplateDialog*& Shown() {
    static CommentTemplateDialog* shown = nullptr;
    return shown;
  }

 private:
  VResourceFile* structure_;
  explorer::CommentEditor* pane_ = nullptr;  // one of the dialog's area frames
};

// The pane's text as it stands.
std::string PaneText(explorer::CommentEditor* pane) {
  VTeTextEditor* editor = pane ? pane->GetTextEditor() : nullptr;
  Handle h = editor ? editor->CopyTextHandle(true) : nullptr;
  if (h == nullptr) return "";
  std::string text(*h, *h + GetHandleSize(h));
  DisposeHandle(h);
  return text;
}

// An event given to the comment dialog's window at once, as the dialog's
// loop gives it the events it takes. The dialog asks its question only
// once it has taken every event queued, and the answer clicks a button of
// its own with the one mouse path: what a person does in between is given
// from inside the question.
bool GiveNow(EventRecord event) {
  CommentTemplateDialog* dialog = CommentTemplateDialog::Shown();
  auto* record =
      dialog ? reinterpret_cast<forms::FormDialogRecord*>(dialog->GetHostDialog()) : nullptr;
  if (record == nullptr || record->formContext == nullptr) return false;
  event.when = TickCount();
  forms::FormWindowEventHandler(record->formContext, &event);
  return true;
}

// A click as a person makes it on a frame of the comment dialog.
bool ClickFrameNow(VFrame* frame) {
  CommentTemplateDialog* dialog = CommentTemplateDialog::Shown();
  Rect content{0, 0, 0, 0};
  if (frame == nullptr || dialog == nullptr ||
      GetWindowBounds(dialog->GetWindow(), kWindowContentRgn, &content) != noErr)
    return false;
  const VRect r = frame->GetWindowRect();
  const Point at{SInt16(content.top + r.GetTop() + r.GetHeight() / 2),
                 SInt16(content.left + r.GetLeft() + r.GetWidth() / 2)};
  platform::sim::QueueMousePath({{at, true, 1}, {at, false, 1}});
  EventRecord click{};
  click.what = mouseDown;
  click.where = at;
  return GiveNow(click);
}

// Keys as a person types them.
bool TypeNow(const std::string& text) {
  for (char c : text) {
    EventRecord key{};
    key.what = keyDown;
    key.message = UInt8(c);
    if (!GiveNow(key)) return false;
  }
  return true;
}

// The tool bar's button that sends `command`, or null.
VFrame* ToolBarButton(explorer::CommentEditor* pane, SInt32 command) {
  VToolBar* bar = pane ? pane->FindToolBar(explorer::kCommentToolBarId) : nullptr;
  for (SInt32 i = 1; bar != nullptr && i <= bar->CountChildren(); ++i)
    if (auto* control = dynamic_cast<VControl*>(bar->GetChild(i)))
      if (control->GetCommand() && control->GetCommand()->GetNumber() == command) return control;
  return nullptr;
}

// The resource changes the process's listener heard, as "type id change;".
std::string& HeardChanges() {
  static std::string heard;
  return heard;
}
void HearChange(ResType type, SInt16 id, SInt16 change) {
  HeardChanges() += std::string{char(type >> 24), char(type >> 16), char(type >> 8), char(type)} +
                    " " + std::to_string(id) + " " + std::to_string(change) + ";";
}

TEST_F(RuntimeExplorerInProcessTest,
       TheKeyOpensItNewProcessesJoinItClosingKeepsItsPlaceAndTheCommentPaneStoresWhatIsTyped) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7explorer.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  // The comment dialog, shown: a click into the pane's text, "Made "
  // typed, a click on the date stamp's button; then the default button.
  static std::string typed;
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "CommentTemplate",
      [](const platform::Question& question) {
        CommentTemplateDialog* dialog = CommentTemplateDialog::Shown();
        explorer::CommentEditor* pane = dialog ? dialog->Pane() : nullptr;
        EXPECT_NE(pane, nullptr) << "no pane in the area";
        EXPECT_TRUE(ClickFrameNow(pane ? pane->GetTextEditor() : nullptr));
        EXPECT_TRUE(TypeNow("Made "));
        EXPECT_TRUE(ClickFrameNow(ToolBarButton(pane, explorer::kCommentCommandDateStamp)));
        typed = PaneText(pane);
        return platform::ItemAnswer(question.defaultItem);
      });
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
    // Every face measures and draws with the test font, so the screen is
    // the same wherever it runs.
    platform::sim::DrawEveryFamilyWithTestFont(true);
    out << "start-up ended " << WaitFor(StartUpProcessesEnded, kStartUpWaitTicks) << "\n";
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
    // The screen at that moment, saved with the window's frame on it for
    // the golden; the tabs' names and the monitor's seven rows are drawn (a
    // window drawn blank shows none of them).
    Rect frame{0, 0, 0, 0};
    (void)GetWindowBounds(dialog->GetWindow(), kWindowStructureRgn, &frame);
    std::ofstream(scratch + "/frame.txt")
        << frame.top << " " << frame.left << " " << frame.bottom << " " << frame.right << "\n";
    out << "saved " << (platform::sim::SnapshotScreen(scratch + "/screen.png") == noErr) << "\n";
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

    // The comment template's pane in its dialog, over the structure.
    RegisterResListener(explorer::kCommentTemplateType, &HearChange);
    {
      VDesignResFile structure;
      CommentTemplateDialog dialog(&structure);
      out << "comment accepted " << dialog.Run() << "\n";
      out << "typed " << typed << "|\n";
    }
    // The notice waits in the process's queue until it next reads an event.
    DispatchResMessages();
    out << "heard " << HeardChanges() << "\n";
    Handle comment =
        GetPseudoResource(explorer::kCommentTemplateType, explorer::kCommentTemplateId, true);
    out << "stored";
    static const char kHex[] = "0123456789ABCDEF";
    for (Size i = 0; comment != nullptr && i < GetHandleSize(comment); ++i) {
      const UInt8 b = reinterpret_cast<const UInt8*>(*comment)[i];
      out << (i % 4 == 0 ? " " : "") << kHex[b >> 4] << kHex[b & 15];
    }
    out << "\n";
    done();
  };
  EXPECT_EQ(RunMethodInProcess("runtime-explorer-methods", "", "runtime-explorer-forms"), 0)
      << log_;
  EXPECT_EQ(
      platform::test::ReadWholeFile(scratch + "/results.txt"),
      "start-up ended 1\nopen 1\ninput left 0\nown task 1\npage 2\nstarted 1\nworkers 11\n"
      "listed before 00\nclicked 1\nlisted 1\nmonitor 1\nframed 1\ndrawn 1\nsaved 1\ntabs drawn 1\n"
      "rows drawn 1\n"
      "views 111\n"
      "breaks at 40,20 of 40,20\nclose 1\nclosed 1\nexru 80 20 420 600 2\nstopped 1\n"
      "comment accepted 1\ntyped Made #D|\n"
      // The structure adds the new resource, and the pane tells its change.
      "heard IHHE -2 2;IHHE -2 1;\n"
      // 'HECO', 128; the style scrap (22 bytes: one run from 0, line height
      // 13, ascent 9, family 3, plain, 12 points, black); the text (7 bytes);
      // two zeros; the caret after the stamp.
      "stored 4845434F 00000080 00000016 00010000 0000000D 00090003 0000000C 00000000 00000000 "
      "00074D61 64652023 44000000 00000000 00000000 07000000 07\n")
      << log_;
  // The window cut from the saved screen: the tabs, the monitor's rows of
  // the seven processes in their numbers' order with their LEDs, states and
  // CPU seconds, the slider and its button.
  const std::string png = platform::test::ReadWholeFile(scratch + "/screen.png");
  platform::RGBImage screen;
  ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                      SInt64(png.size()), 4096, 4096, &screen),
            noErr);
  std::istringstream frameText(platform::test::ReadWholeFile(scratch + "/frame.txt"));
  SInt32 top = 0, left = 0, bottom = 0, right = 0;
  ASSERT_TRUE(frameText >> top >> left >> bottom >> right);
  ASSERT_TRUE(top >= 0 && left >= 0 && top < bottom && left < right && bottom <= screen.height &&
              right <= screen.width);
  platform::RGBImage window;
  window.width = right - left;
  window.height = bottom - top;
  for (SInt32 y = top; y < bottom; ++y) {
    const auto from = screen.rgb.begin() + (size_t(y) * size_t(screen.width) + size_t(left)) * 3;
    window.rgb.insert(window.rgb.end(), from, from + ptrdiff_t(window.width) * 3);
  }
  platform::draw::test::ExpectImageMatchesGoldenTiles(window, "runtime-explorer-processes",
                                                      "app/testdata/golden");
  if (!HasFailure()) platform::test::RemoveTempFolder(scratch);
}

}  // namespace
