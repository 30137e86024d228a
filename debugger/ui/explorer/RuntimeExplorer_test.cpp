// The runtime explorer's dialog over the scripted form toolkit, in the
// calling process, over a structure in memory and a real process table on
// the virtual clock: its opening rules, its place and page kept in 'exru',
// its process list and the choice of an ended process, its pages and its
// closing.
#include "debugger/ui/explorer/RuntimeExplorer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debugger/ui/ATreeListView.h"
#include "debugger/ui/AView.h"
#include "debugger/ui/AWatchView.h"
#include "debugger/ui/explorer/ExplorerPlace.h"
#include "debugger/ui/explorer/MonitorCellView.h"
#include "debugger/ui/explorer/MonitorPlugIn.h"
#include "debugger/ui/explorer/ProcessCommands.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/looks/LooksTestFixture.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "language/core/MethodResources.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

namespace explorer {
namespace {

using hosttest::ScriptedFormToolkit;
using hosttest::ScriptedHost;

// Each test opens the explorer in this process and then plays the form host: a value goes into the
// toolkit's record of the dialog, an event is delivered, and the dialog, the record and the
// program-wide state are checked. Nothing runs by itself, so time moves only with clock_ and
// started processes run only when something yields to them.
class RuntimeExplorerTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // The application's texts: the page names, the alert.
    appResFile_ = looks::test::OpenApplicationResourcesForHost();
    ASSERT_GT(appResFile_, 0);
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    platform::SetClock(&clock_);
    shell::InitScheduler();
    engine_structure::ResetForTests();
    // The volume must be in place before the manager starts and the structure file is created, so
    // that the file, and with it the stored place record, lives in memory.
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    host_ = std::make_unique<ScriptedHost>();
    // The toolkit is built over the scripted host, so the host has to exist first and TearDown
    // releases the toolkit before it.
    toolkit_ = std::make_unique<ScriptedFormToolkit>(*host_);
    toolkit_->AddForm(kExplorerFormName);
    platform::sim::BeginResponderScript();
  }
  void TearDown() override {
    // Several tests end with the explorer still open. The dialog is deleted here while the
    // toolkit, host and structure file still exist, and the state is then replaced as a whole so
    // that no pointer reaches the next test.
    if (TRDialBreakList* open = RuntimeExplorer().window) delete open;
    RuntimeExplorer() = RuntimeExplorerState{};
    // A question that no test announced fails the test here, which is how each test also checks
    // that the explorer puts up no unexpected alert.
    EXPECT_EQ(platform::sim::TakeUnexpectedQuestions(), std::vector<std::string>{});
    platform::sim::EndResponderScript();
    toolkit_.reset();
    host_.reset();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    shell::ResetForTests();
    platform::SetClock(nullptr);
    looks::ResetForTests();
    ViewsTest::TearDown();
    // The file number stays -1 when SetUp stops before opening the application's file, hence the
    // check. The close comes last, after the code that may still read texts has been torn down.
    if (appResFile_ > 0) CloseResFile(appResFile_);
  }

  // Processes that yield forever; they take the next free numbers.
  void StartProcesses(int n) {
    // A fatal assertion leaves only this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop as well. In a fresh table the numbers start at 1:
    // StartProcesses(5) makes processes 1 to 5.
    for (int i = 0; i < n; ++i)
      ASSERT_GT(shell::NewProcessEntry(
                    [] {
                      for (;;) shell::YieldToMainFiber();
                    },
                    1, 0, 0),
                0);
  }
  // The toolkit's record of the open explorer.
  ScriptedFormToolkit::Record* Shown() {
    // Answers null both when no explorer is open and when the toolkit has no record of its dialog.
    // The record belongs to the toolkit, so tests ask again after each reopening instead of
    // keeping the pointer.
    TRDialBreakList* open = RuntimeExplorer().window;
    return open ? toolkit_->Find(open->GetHostDialog()) : nullptr;
  }
  // One modeless event on `object` (none: an event on no object).
  void Event(const std::string& object, bool closing = false) {
    // The answer is queued first and then delivered, because the delivery takes its content from
    // the queue. Values the handler reads, such as longs["fTab"], must therefore be set before
    // this call. With an empty name objectEvent keeps its default, so only the closing flags can
    // matter.
    ScriptedFormToolkit::Record* record = Shown();
    ASSERT_NE(record, nullptr);
    ScriptedFormToolkit::ModelessAnswer answer;
    if (!object.empty()) {
      answer.objectEvent = true;
      answer.object = object;
    }
    answer.closing = closing;
    answer.cancelled = closing;
    toolkit_->AddModelessAnswer(answer);
    toolkit_->DeliverModelessEvent(record);
  }
  // CloseRuntimeExplorer only cancels the dialog; the window goes when a closing event is
  // delivered. Tests that call both need this one second.
  void Close() { Event("", true); }
  std::vector<UInt8> StoredPlace() {
    // The record is looked up under id -1, the one the running user has in these tests. No record
    // gives an empty vector, so a caller's size check fails before it indexes any byte.
    Handle h = GetPseudoResource(kExplorerPlaceType, -1, true);
    if (!h) return {};
    return std::vector<UInt8>(*h, *h + GetHandleSize(h));
  }

  SInt16 appResFile_ = -1;
  platform::ManualClock clock_;
  MemoryPseudoResVolume volume_;
  std::unique_ptr<ScriptedHost> host_;
  // Declared after host_, so that it is destroyed first even when TearDown did not release it.
  std::unique_ptr<ScriptedFormToolkit> toolkit_;
};

TEST_F(RuntimeExplorerTest, OpensOnceAtTheDefaultPlaceAndASecondRequestKeepsIt) {
  EXPECT_TRUE(MayOpenRuntimeExplorer()) << "without security the user is the designer";
  EXPECT_FALSE(IsRuntimeExplorerOpen());
  OpenRuntimeExplorer(false);
  ASSERT_TRUE(IsRuntimeExplorerOpen());
  ScriptedFormToolkit::Record* record = Shown();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->form, kExplorerFormName);
  EXPECT_TRUE(record->registered) << "modeless";
  SInt32 left, top, width, height;
  // The size follows from the default edges: 600 - 20 is 580 wide and 420 - 80 is 340 high. The
  // closing test finds the same four edges in the stored record.
  RuntimeExplorer().window->GetWindowBounds(left, top, width, height);
  EXPECT_EQ(left, 20);
  EXPECT_EQ(top, 80);
  EXPECT_EQ(width, 580);
  EXPECT_EQ(height, 340);
  EXPECT_EQ(record->page, 1);
  EXPECT_EQ(RuntimeExplorer().window->GetTabList().items.size(), 4u);
  EXPECT_EQ(RuntimeExplorer().window->GetRefreshRate(), 2);

  TRDialBreakList* first = RuntimeExplorer().window;
  OpenRuntimeExplorer(false);
  EXPECT_EQ(RuntimeExplorer().window, first);
  EXPECT_EQ(toolkit_->Records().size(), 1u) << "no second dialog";

  // While one is being opened, a request does nothing.
  RuntimeExplorerState saved = RuntimeExplorer();
  // With the window pointer cleared, only the opening flag can hold the request back; otherwise
  // the test would merely repeat the case of an open window.
  RuntimeExplorer().window = nullptr;
  RuntimeExplorer().opening = 1;
  OpenRuntimeExplorer(false);
  EXPECT_EQ(toolkit_->Records().size(), 1u);
  // Putting the state back returns the window pointer, without which TearDown could not find the
  // dialog to delete it.
  RuntimeExplorer() = saved;
}

TEST_F(RuntimeExplorerTest, ClosingWritesThePlaceAndPageAndTheNextOpeningUsesThem) {
  OpenRuntimeExplorer(false);
  ASSERT_NE(Shown(), nullptr);
  // The tab control's value is what the handler reads, so it is changed before the event is
  // delivered, as a user's click would do it.
  Shown()->longs["fTab"] = 3;
  Event("fTab");
  EXPECT_EQ(RuntimeExplorer().window->GetSavedPage(), 3);
  EXPECT_EQ(Shown()->page, 3);
  EXPECT_EQ(Shown()->timerPeriod, 0) << "the timer runs on the processes page only";
  EXPECT_TRUE(CloseRuntimeExplorer());
  Close();
  EXPECT_FALSE(IsRuntimeExplorerOpen());
  EXPECT_EQ(RuntimeExplorer().opening, 0);
  EXPECT_FALSE(CloseRuntimeExplorer()) << "nothing left to close";
  // 10 bytes: top, left, bottom, right, page.
  const std::vector<UInt8> stored = StoredPlace();
  // The record is five 16-bit big-endian words. The edges are stored rather than the size, so
  // bottom is 80 + 340 = 420 and right is 20 + 580 = 600. The size is asserted first because the
  // lines below index up to byte 9.
  ASSERT_EQ(stored.size(), 10u);
  EXPECT_EQ(SInt16(platform::ReadBE16(&stored[0])), 80);
  EXPECT_EQ(SInt16(platform::ReadBE16(&stored[2])), 20);
  EXPECT_EQ(SInt16(platform::ReadBE16(&stored[4])), 420);
  EXPECT_EQ(SInt16(platform::ReadBE16(&stored[6])), 600);
  EXPECT_EQ(SInt16(platform::ReadBE16(&stored[8])), 3);

  OpenRuntimeExplorer(false);
  ASSERT_NE(Shown(), nullptr);
  EXPECT_EQ(Shown()->page, 3);
  EXPECT_EQ(RuntimeExplorer().window->GetTabList().selected, 3);

  // On the processes page the timer samples.
  Shown()->longs["fTab"] = 2;
  Event("fTab");
  EXPECT_EQ(Shown()->timerPeriod, kExplorerTimerTicks);
}

TEST_F(RuntimeExplorerTest, ADamagedPlaceRecordOpensAtTheDefaultPlace) {
  // An inverted rectangle, page 4.
  const UInt8 bytes[10] = {0, 200, 0, 50, 0, 100, 0, 20, 0, 4};
  Handle h = NewHandle(10);
  std::memcpy(*h, bytes, 10);
  // The record is stored under the same type and id that closing writes, and before the explorer
  // opens, since the place is read when the dialog is made. The rectangle is refused as a whole
  // and replaced by the default, while the page is judged separately.
  AddPseudoResource(h, kExplorerPlaceType, -1);
  ASSERT_EQ(PseudoResError(), noErr);
  OpenRuntimeExplorer(false);
  ASSERT_TRUE(IsRuntimeExplorerOpen());
  SInt32 left, top, width, height;
  RuntimeExplorer().window->GetWindowBounds(left, top, width, height);
  EXPECT_EQ(left, 20);
  EXPECT_EQ(top, 80);
  EXPECT_EQ(width, 580);
  EXPECT_EQ(height, 340);
  EXPECT_EQ(Shown()->page, 4) << "the page is kept";
}

TEST_F(RuntimeExplorerTest, ProcessesJoinTheListAtTheNextObjectEventAndAnEndedOneIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartProcesses(5));
  OpenRuntimeExplorer(false);
  TRDialBreakList* explorer = RuntimeExplorer().window;
  ASSERT_NE(explorer, nullptr);
  // Processes 1 to 3 are alive as well but are not listed; the list begins with process 4, which
  // also becomes the current one. The monitor does have rows for the first three, so its selection
  // and the list's can name different processes.
  EXPECT_EQ(explorer->GetProcessNumbers(), (std::vector<SInt16>{4, 5}));
  EXPECT_EQ(explorer->GetCurrentProcess(), 4);
  // The monitor's row 1 is selected at loading: process 1's main row, which
  // the buttons follow (not the first entry of the list).
  EXPECT_EQ(explorer->GetMonitorRows().SelectedRow(), 1);
  // Row 1 gives (1 + 1) / 2 = 1.
  EXPECT_EQ(explorer->GetSelectedProcess(), 1);

  // Two that start between two events both join at the next one.
  ASSERT_NO_FATAL_FAILURE(StartProcesses(2));
  EXPECT_EQ(explorer->GetProcessNumbers().size(), 2u) << "not before an object event";
  // The object named here is of no interest; its event is only the occasion on which the dialog
  // compares its list with the process table.
  Event("vRefreshRate");
  EXPECT_EQ(explorer->GetProcessNumbers(), (std::vector<SInt16>{4, 5, 6, 7}));

  // Choosing process 5, then 5 after it ended: the alert, and back to the
  // first listed process.
  Shown()->longs["ar_ProcessName"] = 2;
  Event("ar_ProcessName");
  EXPECT_EQ(explorer->GetCurrentProcess(), 5);
  shell::DestroyProcessEntry(5);
  // The alert must be announced before the event that raises it. The list value is still 2, so the
  // second event chooses process 5 again, now that its entry in the table is gone.
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "ended", platform::ItemAnswer(1));
  Event("ar_ProcessName");
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u) << "the alert was shown";
  EXPECT_EQ(explorer->GetCurrentProcess(), 4);
  EXPECT_EQ(Shown()->longs["ar_ProcessName"], 1);
  EXPECT_EQ(explorer->GetProcessNumbers(), (std::vector<SInt16>{4, 5, 6, 7}))
      << "an ended process keeps its entry";
}

// The table gives an ended process's number to the next one made: one
// that ends before the explorer opens leaves a gap below the count, and the
// process that takes it still joins at the next object event.
TEST_F(RuntimeExplorerTest, AProcessThatTakesAnEndedOnesNumberJoinsTheList) {
  ASSERT_NO_FATAL_FAILURE(StartProcesses(6));
  // Ended before the explorer opens, so number 5 is absent from the first list although number 6
  // is present. Looking only at numbers above the highest one listed would miss its successor.
  shell::DestroyProcessEntry(5);
  OpenRuntimeExplorer(false);
  TRDialBreakList* explorer = RuntimeExplorer().window;
  ASSERT_NE(explorer, nullptr);
  EXPECT_EQ(explorer->GetProcessNumbers(), (std::vector<SInt16>{4, 6}));
  const SInt16 reused = shell::NewProcessEntry(
      [] {
        for (;;) shell::YieldToMainFiber();
      },
      1, 0, 0);
  ASSERT_EQ(reused, 5) << "the table reuses the ended number";
  Event("vRefreshRate");
  // A newcomer is appended, so the list keeps the order of joining and not numeric order. Entries
  // already shown keep their positions, which the control's value refers to.
  EXPECT_EQ(explorer->GetProcessNumbers(), (std::vector<SInt16>{4, 6, 5}));
  // The second event finds process 5 already listed and must not append it again.
  Event("vRefreshRate");
  EXPECT_EQ(explorer->GetProcessNumbers(), (std::vector<SInt16>{4, 6, 5})) << "listed once";
}

TEST_F(RuntimeExplorerTest, TheTimerSamplesTheProcessesOnTheVirtualClock) {
  ASSERT_NO_FATAL_FAILURE(StartProcesses(4));
  OpenRuntimeExplorer(false);
  TRDialBreakList* explorer = RuntimeExplorer().window;
  ASSERT_NE(explorer, nullptr);
  explorer->OnTimer(2);
  EXPECT_TRUE(explorer->GetSampler().Traces().empty()) << "speed 1: not before 120 ticks";
  // One tick more than the 120 that the sampler waits at speed 1. The handler is called directly
  // with page 2, so the test does not depend on the toolkit's timer.
  clock_.AdvanceTicks(121);
  explorer->OnTimer(2);
  ASSERT_EQ(explorer->GetSampler().Traces().size(), 4u);
  // Traces are indexed from 0, so Traces()[3] belongs to process 4. It holds one state for each of
  // the two elapsed seconds.
  EXPECT_EQ(explorer->GetSampler().Traces()[3].states.size(), 2u) << "two seconds";
  ASSERT_NO_FATAL_FAILURE(StartProcesses(1));
  clock_.AdvanceTicks(121);
  explorer->OnTimer(2);
  EXPECT_EQ(explorer->GetSampler().Traces().size(), 5u) << "the new process at the next sample";
  // The monitor's rows follow: two per process, each main row with the
  // state just sampled.
  const MonitorRows& rows = explorer->GetMonitorRows();
  ASSERT_EQ(rows.RowCount(), 10);
  for (SInt16 i = 0; i < 5; ++i) {
    SInt16 state = -9;
    SInt32 ticks = 0;
    ASSERT_TRUE(explorer->GetSampler().Traces()[size_t(i)].SampleBefore(0, &state, &ticks));
    // Process i + 1 has its main row at 2 * i + 1 and its detail row just below. For i = 3 that is
    // process 4 with rows 7 and 8, and five processes make the 10 rows asserted above.
    EXPECT_EQ(rows.Follower(SInt16(2 * i + 1))->state, state) << i;
    EXPECT_EQ(rows.RowHeight(SInt16(2 * i + 2)), 0) << "detail rows start closed";
  }
}

TEST_F(RuntimeExplorerTest, InItsOwnProcessTheExplorerRunsInATaskNamedForIt) {
  // A host that cannot make a process: nothing opens, and a later request
  // may try again.
  host_->Unknown(kHostSelNewProcess);
  host_->On(kHostSelCurrentProcess, [](HostParamBlock* block) { block->longs[0] = 0; });
  OpenRuntimeExplorer(true);
  EXPECT_FALSE(IsRuntimeExplorerOpen());
  // The flag must fall back to 0 after a failed start. If it stayed set, each later request would
  // be taken for one made during an opening and ignored.
  EXPECT_EQ(RuntimeExplorer().opening, 0);
  EXPECT_EQ(RuntimeExplorer().task, nullptr);

  // The host makes the process as the server's does.
  static SInt32 stack;
  // This and the stack size are static because the lambda that fills them captures nothing.
  static std::string name;
  host_->On(kHostSelNewProcess, [](HostParamBlock* block) {
    auto* body = reinterpret_cast<void (*)()>(block->handleOrPtr);
    // The requested stack size arrives negated in the parameter block, so the sign is turned
    // before it is passed on and compared with the size for kExplorerStackKind.
    stack = -block->longs[2];
    name = reinterpret_cast<const char*>(block->text2);
    Str255 pascal;
    // The host receives the name as a C string, while the process table wants a length byte
    // followed by the characters; for "Runtime Explorer" the length byte is 16.
    pascal[0] = UInt8(name.size());
    std::memcpy(pascal + 1, name.data(), name.size());
    block->longs[0] =
        shell::StartProcess([body] { body(); }, -1, stack, pascal, 0, shell::kDefaultProcessKind);
  });
  // The task's event loop ends up here whenever it waits. Processes take turns only by yielding,
  // so answering "no event" without the yield would keep control in the task and the test would
  // not go on.
  host_->On(kHostSelNextProcessEvent, [](HostParamBlock* block) {
    block->answer = 0;
    shell::YieldProcess();
  });
  host_->On(kHostSelOfferFormDialogs, [](HostParamBlock* block) { block->answer = 0; });
  host_->On(kHostSelEndProcess);
  host_->On(kHostSelYieldOnce, [](HostParamBlock*) { shell::YieldProcess(); });
  // Replaces the handler that answered 0 for the failed start. From here on code runs inside a
  // real process, so the answer has to be the number of whichever one is running.
  host_->On(kHostSelCurrentProcess,
            [](HostParamBlock* block) { block->longs[0] = shell::GetCurrentProcessNumber(); });
  OpenRuntimeExplorer(true);
  // The window is expected as soon as the request returns, with no main loop pass in between.
  ASSERT_TRUE(IsRuntimeExplorerOpen());
  EXPECT_EQ(name, "Runtime Explorer");
  EXPECT_EQ(stack, shell::GetProcessStackSize(kExplorerStackKind));
  RETask* task = RuntimeExplorer().window->GetOwnerTask();
  ASSERT_NE(task, nullptr);
  ASSERT_NE(task->GetProcessNumber(), 0);
  const SInt16 process = SInt16(task->GetProcessNumber());
  EXPECT_TRUE(shell::IsProcessAlive(process));
  ASSERT_NE(shell::GetProcessContext(process), nullptr);
  EXPECT_EQ(shell::GetProcessContext(process)->startFlag, 0) << "cleared as system processes do";
  {
    // The floating window kind with close and grow boxes, as the dialog
    // class maps it.
    VDialQ7 probe(nullptr, "probe", true);
    // The expected window type is taken from a second dialog given the same kind and boxes, so the
    // test holds whatever value the dialog class maps them to.
    probe.SetWindowType(kExplorerWindowKind, true, false, true);
    EXPECT_EQ(RuntimeExplorer().window->GetWindowType(), probe.GetWindowType());
  }

  // Closing ends the task's process.
  Close();
  EXPECT_FALSE(IsRuntimeExplorerOpen());
  // Closing only tells the task to stop; its process ends when the scheduler lets it run again.
  // The limit of ten passes turns a task that does not stop into a failed check instead of an
  // endless loop.
  for (int i = 0; i < 10 && shell::IsProcessAlive(process); ++i) shell::RunMainLoopPass(0);
  EXPECT_FALSE(shell::IsProcessAlive(process));
  EXPECT_EQ(RuntimeExplorer().task, nullptr) << "the task went with its process";
}

// A view that writes down what the area events made of it.
class RecordingView : public debugger::AView {
 public:
  bool Idle() override { return Say("idle"); }
  void Click(Point p, UInt16 modifiers, bool up) override {
    // The horizontal coordinate is written first. An event at vertical 5 and horizontal 7 gives
    // "click 7,5": the point reaches the view as it came, without the area's origin being
    // subtracted.
    Say("click " + std::to_string(p.h) + "," + std::to_string(p.v) + " " +
        std::to_string(modifiers) + (up ? " up" : ""));
  }
  bool HandleKey(SInt16 c, UInt16) override { return Say("key " + std::string(1, char(c))); }
  bool DoMessage(SInt32 message, debugger::MsgWord, debugger::MsgWord) override {
    return Say("message " + std::to_string(message));
  }
  void SetBounds(const Rect& r, bool redraw) override {
    Say("bounds " + std::to_string(r.left) + "," + std::to_string(r.top) +
        (redraw ? " redraw" : ""));
  }
  void DrawContent() override { Say("draw"); }
  bool AdjustCursor(Point) override { return Say("cursor"); }
  void FocusChanged(bool has) override { Say(has ? "focus" : "unfocus"); }
  void WheelMoved(SInt32 delta, UInt16) override { Say("wheel " + std::to_string(delta)); }
  // Answering true makes the view claim each event, which is what the expected answer 301 for keys
  // and the cursor rests on.
  bool Say(const std::string& what) {
    log.push_back(what);
    return true;
  }
  std::vector<std::string> log;
};

TEST(RuntimeExplorerAreaTest, AreaEventsReachTheHostedViewAsTheirTableSays) {
  const Rect area{10, 20, 110, 220};
  struct Case {
    UInt16 what;
    UInt32 message;
    UInt16 modifiers;
    UInt32 answer;
    // The expected calls in order, empty where the view hears nothing. Command with 'c' and event
    // 32 both send message -3, but only the key answers 301. Command with 'q' reaches no method
    // yet still answers 301, while a plain 'q' goes to HandleKey. The wheel's distance comes as 16
    // bits: -3 travels as 65533 and must be sign-extended.
    std::vector<std::string> log;
  } cases[] = {
      {0, 0, 0, 0, {"idle"}},
      {1, 0, 0, 301, {"click 7,5 0"}},
      {2, 0, 0, 301, {"click 7,5 0 up"}},
      {3, 'c', cmdKey, 301, {"message -3"}},
      {5, 'V', cmdKey, 301, {"message -4"}},
      {3, 'x', cmdKey, 301, {"message -2"}},
      {3, 'q', cmdKey, 301, {}},
      {3, 'q', 0, 301, {"key q"}},
      {6, 0, 0, 0, {"bounds 20,10", "draw"}},
      {18, 0, 0, 301, {"cursor"}},
      {20, 0, 0, 101, {}},
      {21, 0, 0, 0, {"focus"}},
      {22, 0, 0, 0, {"unfocus"}},
      {30, 0, 0, 0, {"message -1"}},
      {31, 0, 0, 0, {"message -2"}},
      {32, 0, 0, 0, {"message -3"}},
      {33, 0, 0, 0, {"message -4"}},
      {34, 0, 0, 0, {"message -6"}},
      {35, 0, 0, 0, {"message -5"}},
      {39, UInt32(UInt16(-3)), 0, 0, {"wheel -3"}},
      {43, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "event " << c.what);
    RecordingView view;
    // The fields after the message are the time, the vertical and the horizontal coordinate, then
    // the modifiers. A fresh view for each case keeps the logs apart.
    HostAreaEvent event{c.what, c.message, 0, 5, 7, c.modifiers};
    EXPECT_EQ(RuntimeExplorerAreaEvent(&view, &event, area), c.answer);
    EXPECT_EQ(view.log, c.log);
  }
  HostAreaEvent idle{};
  EXPECT_EQ(RuntimeExplorerAreaEvent(nullptr, &idle, area), 0u) << "no view";
}

// A list view that writes down its messages.
class RecordingList : public debugger::ATreeListView {
 public:
  RecordingList() : ATreeListView(nullptr, 0, 0, false) {}
  bool DoMessage(SInt32 message, debugger::MsgWord, debugger::MsgWord) override {
    messages.push_back(message);
    return true;
  }
  std::vector<SInt32> messages;
};

TEST_F(RuntimeExplorerTest, TheListButtonsSendTheirMessagesToTheListViews) {
  OpenRuntimeExplorer(false);
  ASSERT_TRUE(IsRuntimeExplorerOpen());
  // These stand in for the dialog's own views, which the dialog still owns, so replacing the two
  // pointers in the state loses nothing.
  RecordingList breaks, catches;
  RuntimeExplorer().breakView = &breaks;
  RuntimeExplorer().catchView = &catches;
  for (const char* button : {"bToggleBreak", "bDeleteBreak", "bDeleteAllBreak", "bAddBreak",
                             "bAddCatch", "bToggleCatch", "bDeleteCatch", "bDeleteAllCatch"})
    Event(button);
  // Messages appear in the order of the button events: toggle 22, delete 21, delete all 12. Only
  // the catch list has a message for adding, 23, which comes first there because its button is
  // delivered first.
  EXPECT_EQ(breaks.messages, (std::vector<SInt32>{22, 21, 12})) << "adding a breakpoint: nothing";
  EXPECT_EQ(catches.messages, (std::vector<SInt32>{23, 22, 21, 12}));
  // Both lists are locals and die before TearDown deletes the dialog, so the state must stop
  // pointing to them here.
  RuntimeExplorer().breakView = nullptr;
  RuntimeExplorer().catchView = nullptr;
}

TEST_F(RuntimeExplorerTest, LoadingPlacesTheListViewsAtTheirAreasWithTheirScrollBarsOnTheirPages) {
  // The scroll bars registered, with their pages, as app/ would register
  // them with the form window.
  static std::vector<std::pair<ControlRef, SInt16>> registered;
  // The vector is static and would otherwise keep entries when the test is run again in the same
  // program.
  registered.clear();
  const RuntimeExplorerHooks saved = CurrentRuntimeExplorerHooks();
  CurrentRuntimeExplorerHooks().addExternalControl = [](Handle, ControlRef bar, SInt16 page) {
    registered.emplace_back(bar, page);
  };
  const Rect breaksRect{40, 10, 240, 300}, catchesRect{40, 310, 240, 560},
      watchesRect{250, 10, 400, 560};
  // The rectangles have to be known before the explorer opens, because the views are placed while
  // the form loads.
  toolkit_->SetObjectRect("xBreaks", breaksRect);
  toolkit_->SetObjectRect("xCatches", catchesRect);
  toolkit_->SetObjectRect("xWatches", watchesRect);
  ASSERT_NO_FATAL_FAILURE(StartProcesses(4));
  OpenRuntimeExplorer(false);
  TRDialBreakList* explorer = RuntimeExplorer().window;
  ASSERT_NE(explorer, nullptr);
  debugger::AWatchView* watches = RuntimeExplorer().watchView;
  debugger::ATreeListView* breaks = RuntimeExplorer().breakView;
  debugger::ATreeListView* catches = RuntimeExplorer().catchView;
  ASSERT_TRUE(watches && breaks && catches);
  const auto same = [](const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
  };
  EXPECT_TRUE(same(breaks->bounds, breaksRect));
  EXPECT_TRUE(same(catches->bounds, catchesRect));
  EXPECT_TRUE(same(watches->bounds, watchesRect));
  // 2 seconds at 60 ticks each are 120. The watch list follows process 4, the first one listed,
  // which is why the test starts four processes.
  EXPECT_EQ(watches->GetRefreshPeriod(), 120u) << "2 seconds in ticks";
  EXPECT_EQ(watches->GetProcess(), explorer->GetCurrentProcess());
  EXPECT_EQ(watches->GetProcess(), 4);
  // Breaks, catches, watches: pages 3, 4 and 1, each its own bar.
  ASSERT_EQ(registered.size(), 3u);
  EXPECT_EQ(registered[0].second, 3);
  EXPECT_EQ(registered[1].second, 4);
  EXPECT_EQ(registered[2].second, 1);
  EXPECT_NE(registered[0].first, registered[1].first);

  // Each list area has the explorer's handler: its start answers the view,
  // its events reach the view with their answer words.
  std::map<std::string, HostAreaEventProc> handlers;
  // Calls are visited in the order they were made, so an area whose handler was set more than once
  // ends up with the last one.
  for (const hosttest::HostCall* call : host_->CallsOf(kDialogSelSetObjectHandler))
    handlers[call->Name()] = reinterpret_cast<HostAreaEventProc>(call->in.pointer);
  ASSERT_EQ(handlers.count("xBreaks"), 1u);
  ASSERT_EQ(handlers.count("xWatches"), 1u);
  EXPECT_EQ(handlers["vZoneScript"], &VDialQ7::AreaEventProc)
      << "the monitor's area asks the dialog for its plug-in";
  // The escape ends before the 'x', which is not a hexadecimal digit, so the first byte is 7, the
  // length of "xBreaks".
  const unsigned char breaksName[] = "\x07xBreaks";
  void* privateWord = nullptr;
  HostAreaEvent start{kAreaEventStart, 0, 0, 0, 0, 0};
  handlers["xBreaks"](&privateWord, breaksName, 0, &start);
  // The private word is a bare pointer to the AView part. The cast matters because a base part
  // need not have the same address as the whole object.
  EXPECT_EQ(privateWord, static_cast<debugger::AView*>(breaks));
  HostAreaEvent menus{20, 0, 0, 0, 0, 0};
  handlers["xBreaks"](&privateWord, breaksName, 0, &menus);
  // The handler returns its answer in the event's message field, overwriting what came in; 101 is
  // the answer the area table expects for event 20.
  EXPECT_EQ(menus.message, 101u);
  // A stale private word is never followed: the area's name decides.
  void* stale = reinterpret_cast<void*>(intptr_t(1));
  HostAreaEvent cursor{18, 0, 0, 5, 5, 0};
  handlers["xBreaks"](&stale, breaksName, 0, &cursor);
  EXPECT_EQ(cursor.message, 301u);

  EXPECT_TRUE(CloseRuntimeExplorer());
  Close();
  // The views went with the dialog, so their pointers must be cleared too, or a later area event
  // or button would reach deleted objects.
  EXPECT_EQ(RuntimeExplorer().watchView, nullptr);
  EXPECT_EQ(RuntimeExplorer().breakView, nullptr);
  EXPECT_EQ(RuntimeExplorer().catchView, nullptr);
  CurrentRuntimeExplorerHooks() = saved;
}

TEST_F(RuntimeExplorerTest, ListViewsWithoutAnAreaAreKeptUnplacedAndGoWithTheDialog) {
  // No rectangles scripted: the host answers empty ones, and the
  // explorer neither places nor registers anything, nor leaks the views.
  static int calls = 0;
  calls = 0;
  const RuntimeExplorerHooks saved = CurrentRuntimeExplorerHooks();
  CurrentRuntimeExplorerHooks().addExternalControl = [](Handle, ControlRef, SInt16) { ++calls; };
  OpenRuntimeExplorer(false);
  ASSERT_TRUE(IsRuntimeExplorerOpen());
  ASSERT_NE(RuntimeExplorer().breakView, nullptr);
  // A view without an owner has not been handed to the window's description; it stays with the
  // dialog, which deletes it on closing.
  EXPECT_EQ(RuntimeExplorer().breakView->owner, nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(CloseRuntimeExplorer());
  Close();
  EXPECT_FALSE(IsRuntimeExplorerOpen());
  CurrentRuntimeExplorerHooks() = saved;
}

TEST_F(RuntimeExplorerTest, WhileANativeCodeModuleRunsTwoPagesAndNoTraceButton) {
  // The last enabling of each button the dialog asked for.
  const auto enabled = [this](const std::string& button) {
    int answer = -1;
    for (const hosttest::HostCall* call : host_->CallsOf(kDialogSelEnableButton)) {
      const std::string name(reinterpret_cast<const char*>(call->in.name));
      // No early exit: later calls overwrite earlier ones, so the last setting counts. An answer
      // of -1 means the button was not mentioned at all, which differs from being disabled (0).
      if (name == button) answer = call->in.byte8;
    }
    return answer;
  };
  struct Case {
    bool native;
    size_t pages;
    int trace;
  } cases[] = {{false, 4, 1}, {true, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native ? "native code" : "interpreted");
    // Set before opening, since the pages and buttons are decided then. The unary plus turns the
    // lambda into a function pointer, which the conditional needs to find a common type with
    // nullptr.
    language::GetMethodResourceHooks().codeRunnerInstalled =
        c.native ? +[] { return true; } : nullptr;
    // Without this the second case could read the enabling that the first one recorded.
    host_->ClearCalls();
    OpenRuntimeExplorer(false);
    ASSERT_TRUE(IsRuntimeExplorerOpen());
    EXPECT_EQ(RuntimeExplorer().window->GetTabList().items.size(), c.pages);
    EXPECT_EQ(enabled("bTrace"), c.trace);
    EXPECT_TRUE(CloseRuntimeExplorer());
    // Each case has to close its explorer: a second request would only bring the open one forward,
    // still with four pages.
    Close();
    EXPECT_FALSE(IsRuntimeExplorerOpen());
  }
  language::GetMethodResourceHooks().codeRunnerInstalled = nullptr;
}

TEST_F(RuntimeExplorerTest, TheSelectedProcessRowIsTheMonitorsAndItsCellViewsRow) {
  ASSERT_NO_FATAL_FAILURE(StartProcesses(4));
  OpenRuntimeExplorer(false);
  TRDialBreakList* explorer = RuntimeExplorer().window;
  ASSERT_NE(explorer, nullptr);
  // A cell view of its own (no window: the host here makes none).
  const VRect rect(0, 0, 200, 280);
  std::unique_ptr<TRCellView> owned =
      std::make_unique<TRCellView>(nullptr, &explorer->GetMonitorRows(), 139, &rect);
  TRCellView* cells = owned.get();
  explorer->SetMonitorCells(cells);
  const SInt32 processes = explorer->GetMonitorRows().ProcessCount();
  ASSERT_GE(processes, 4);
  EXPECT_EQ(cells->GetRowCount(), 2 * processes);

  explorer->SelectProcessRow(3);
  EXPECT_EQ(explorer->GetSelectedProcess(), 3);
  EXPECT_EQ(explorer->GetMonitorRows().SelectedRow(), 5);
  EXPECT_TRUE(cells->IsCellSelected(1, 5)) << "the sheet selects the row too";
  EXPECT_FALSE(cells->IsCellSelected(1, 1));
  // With 4 processes this asks for process 5, which has no row, so the selection must stay at row
  // 5 of process 3.
  explorer->SelectProcessRow(SInt16(processes + 1));
  EXPECT_EQ(explorer->GetSelectedProcess(), 3) << "a process without a row changes nothing";

  // A click on process 2's row in the sheet: the explorer follows.
  VCellScrolledView* body = VCellView::GetBodyView(cells->FindPane(1, 1));
  ASSERT_NE(body, nullptr);
  VClic click;
  click.Set(100, 25);  // row 3: 20 pixels of row 1, row 2 closed
  click.released = false;
  click.clickCount = 1;
  ASSERT_TRUE(body->DispatchClick(&click));
  EXPECT_EQ(explorer->GetSelectedProcess(), 2);
  EXPECT_TRUE(cells->IsCellSelected(1, 3));

  // A process started later: its rows at the next sample, in the sheet too.
  ASSERT_NO_FATAL_FAILURE(StartProcesses(1));
  clock_.AdvanceTicks(121);
  explorer->OnTimer(2);
  EXPECT_EQ(explorer->GetMonitorRows().ProcessCount(), processes + 1);
  EXPECT_EQ(cells->GetRowCount(), 2 * (processes + 1));
  // The new process's main row is the last but one: with 5 processes that is row 2 * 5 - 1 = 9,
  // above its closed detail row 10.
  EXPECT_EQ(cells->GetRowHeight(2 * (processes + 1) - 1, false), kMainRowHeight);
  // The cell view is owned by this test and dies before TearDown deletes the dialog, so the
  // explorer must let go of it first.
  explorer->SetMonitorCells(nullptr);
}

TEST_F(RuntimeExplorerTest, TheMonitorAreaGetsThePlugInThatShowsTheSamples) {
  ASSERT_NO_FATAL_FAILURE(StartProcesses(4));
  OpenRuntimeExplorer(false);
  TRDialBreakList* explorer = RuntimeExplorer().window;
  ASSERT_NE(explorer, nullptr);
  // What the dialog's area procedure hands over for an area of the form.
  Rect area{10, 20, 210, 320};
  HostAreaEvent event{};
  void* slot = nullptr;
  const auto params = [&](const char* name, Str255 pascal) {
    pascal[0] = UInt8(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    DialogAreaParams p;
    // The parameters hold only pointers to the event, the rectangle, the name and the slot. The
    // caller therefore supplies the name buffer, which has to outlive the returned structure; the
    // other three are locals of the test.
    p.event = &event;
    p.hostValue = reinterpret_cast<intptr_t>(&area);
    p.areaName = pascal;
    p.privateData = &slot;
    return p;
  };
  Str255 watches;
  DialogAreaParams other = params("xWatches", watches);
  VStr<32> otherName;
  otherName.FromCString("xWatches", kCharSetMacRoman);
  EXPECT_EQ(explorer->NewAreaFrame(otherName, &other), nullptr);
  EXPECT_EQ(explorer->GetMonitor(), nullptr);

  Str255 zone;
  DialogAreaParams mine = params(kMonitorAreaName, zone);
  VStr<32> name;
  name.FromCString(kMonitorAreaName, kCharSetMacRoman);
  // The caller owns the plug-in, while the explorer keeps a plain pointer to it.
  std::unique_ptr<VObject> made(explorer->NewAreaFrame(name, &mine));
  auto* monitor = dynamic_cast<TRPlugIn*>(made.get());
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(explorer->GetMonitor(), monitor);
  EXPECT_EQ(explorer->NewAreaFrame(name, &mine), nullptr) << "one monitor";
  // The area runs from 20 to 320 horizontally, so it is 300 wide and the traces get 239.
  EXPECT_EQ(monitor->GetTraceWidth(), 300 - 61) << "the area's width less 61";
  const SInt16 processes = explorer->GetMonitorRows().ProcessCount();
  EXPECT_EQ(monitor->GetFramedProcessCount(), processes);
  EXPECT_EQ(monitor->GetCells()->GetRowCount(), 2 * processes);

  // The row the explorer selects is the plug-in's sheet's.
  explorer->SelectProcessRow(2);
  EXPECT_TRUE(monitor->GetCells()->IsCellSelected(1, 3));

  // A process started later: its frames come with the next sample.
  ASSERT_NO_FATAL_FAILURE(StartProcesses(1));
  clock_.AdvanceTicks(121);
  explorer->OnTimer(2);
  EXPECT_EQ(monitor->GetFramedProcessCount(), processes + 1);
  EXPECT_EQ(monitor->GetCells()->GetRowCount(), 2 * (processes + 1));

  // The area closed: the explorer samples on without it.
  made.reset();
  // Deleting the plug-in must clear the explorer's pointer. The sampling and the selection below
  // would otherwise work on a deleted monitor and its cells.
  EXPECT_EQ(explorer->GetMonitor(), nullptr);
  clock_.AdvanceTicks(121);
  explorer->OnTimer(2);
  explorer->SelectProcessRow(1);
  EXPECT_EQ(explorer->GetSelectedProcess(), 1);
}

}  // namespace
}  // namespace explorer
