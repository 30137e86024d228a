/*
 * Runs small scripted methods through the line interpreter, the break manager and the debugger
 * window, and checks where the process stops and how it goes on from there. A test adds methods,
 * sets breakpoints, queues the stops it expects with ExpectStop and then calls InProcess, which
 * runs a method in a process of its own. At a stop the window's modal loop asks its question; the
 * queued handler notes the place in stops_, may act on the window, and returns the command that
 * decides what happens next. Expectations must be queued before InProcess, because the stops
 * happen inside that call. TearDown fails a test whose expected stop did not come or that was
 * asked something unexpected.
 */
#include "debugger/ui/ADebugWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/AStack.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/BreakManager.h"
#include "debugger/breaks/DebuggerMethodsForTests.h"
#include "debugger/ui/ACodeView.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/APixButtonView.h"
#include "debugger/ui/ASliderView.h"
#include "debugger/ui/AStackView.h"
#include "debugger/ui/AStaticTextView.h"
#include "debugger/ui/AWatchView.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/SecurityManager.h"
#include "framework/core/VHandleStreamVIT.h"
#include "framework/system/AppResourcesFixture.h"
#include "framework/system/StringLists.h"
#include "language/core/CommandParams.h"
#include "language/core/CommandStandIns.h"
#include "language/core/InlineCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "language/core/WatchItems.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ApplicationSteps.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowTestSupport.h"

namespace debugger {
namespace {

using language::MethodRunState;
using language::test::LineBuilder;
using language::test::MethodBuilder;
using platform::QuestionKind;

// The statements of the methods here.
enum : SInt16 {
  kDebugCountCommand = 9301,  // counts its calls
  kDebugTraceCommand = 9302,  // carries out TRACE
  kDebugChildCommand = 9303,  // starts a process
};
// Stops are compared as pairs of code id and line, so {701, 2} stands for Outer before its second
// line and {702, 1} for Inner before its first.
constexpr SInt16 kOuterId = 701;
constexpr SInt16 kInnerId = 702;
// The key code of Shift.
constexpr UInt8 kShiftKeyCode = 56;

// The using-declaration makes the path function public here, so the fixture below can call it
// although it derives from another base and not from AppResourcesTest.
struct DebugWindowResources : AppResourcesTest {
  using AppResourcesTest::ResourceFilePath;
};

int gDebugCounted = 0;
// The process the child command started, and whether it was to trace.
// How each child process started: its reason text when it was to trace,
// "plain" otherwise.
std::vector<std::string> gChildStarts;
int gPrintingEnded = 0;

// A Pascal string keeps its length in byte 0 and its characters from byte 1 on, so the text is
// built from the length and needs no terminating zero.
std::string TextOf(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// A child process notes how it started and ends at once, its context with
// it.
void EndChildProcess() {
  if (shell::taskuser* self = shell::CurrentProcessRecord()) {
    // Read before EndProcess, because the chain and the process record go with the context. The
    // reason stays an empty string when the process has no call chain, so an empty entry in
    // gChildStarts means a child that was to trace but had no reason to give.
    Str255 reason = {0};
    if (AStack* chain = ProcessCallChain(self)) chain->GetBreakReason(reason, 256);
    gChildStarts.push_back(self->tracePending ? TextOf(reason) : std::string("plain"));
    shell::EndProcess(self->slot);
  }
  // Reached whether or not there was a process record, so the fiber does not return from its entry
  // function.
  shell::ExitCurrentProcess();
}

Handle DebugDoLine(SInt16 command) {
  LineBuilder b;
  b.Command(command);
  return b.Take();
}

Handle DebugCallLine(std::string_view method) {
  LineBuilder b;
  b.Method(method);
  return b.Take();
}

SInt16 LineMark(Handle code, SInt16 line) {
  return SInt16(
      platform::ReadBE16(reinterpret_cast<UInt8*>(*language::MethodLines(code)[line - 1])));
}

// Where a stop was: the code id and line of the running level, and what
// the question said.
struct StopSeen {
  // Code id and line stay 0 when the process has no call chain or its top entry has no run; no
  // method here has code id 0, so such a stop cannot pass for an expected place.
  SInt16 codeId = 0;
  SInt16 line = 0;
  std::vector<std::string> texts;
};

// Methods of an in-memory structure run by the interpreter in a process of
// its own (a fiber), with the break manager and the debugger window
// installed; the debugger window's question is answered by the script.
class DebugWindowTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    resFile_ = platform::OpenResFileAtPath(DebugWindowResources::ResourceFilePath(), fsRdPerm);
    ASSERT_GT(resFile_, 0);
    // An ASSERT failing inside the helper returns from the helper alone; this wrapper makes SetUp
    // give up too instead of going on without a structure.
    ASSERT_NO_FATAL_FAILURE(test::OpenMethodStructure(&volume_));
    // Every user may design: a process may stop in the debugger.
    AddPseudoResource(NewHandleClear(78), 'PRQ7', 0);
    InitCallChainOwner();
    auto& s = shell::CurrentShellServices();
    // Installed before a test starts its process, so that the process gets its call chain and
    // variable table when it is created and gives them back when it ends.
    s.startProcessDebugger = InitProcessDebugger;
    s.releaseProcessDebugger = ReleaseProcessDebugger;
    s.newVariableTable = NewProcessVariableTable;
    s.releaseVariableTable = ReleaseProcessVariableTable;
    // Dismissing the debugger window hides it only while a database is open, so without this the
    // tests that call DismissDebugWindow would find the window still shown.
    s.isDatabaseOpen = [] { return true; };
    CurrentDebuggerHooks().projectMethod = language::ProjectMethodAt;
    // The break manager comes first because a debugger window joins its views and the stops depend
    // on its breakpoints. TearDown takes the two down in the opposite order.
    CreateBreakManager();
    InstallBreakManager();
    InstallDebugWindow();
    CurrentDebugWindowHooks().endPrintingIfNeeded = [] { ++gPrintingEnded; };
    gDebugCounted = 0;
    gChildStarts.clear();
    gPrintingEnded = 0;
    Script(kDebugCountCommand, [](const language::CommandCallRecord&) { ++gDebugCounted; });
    Script(kDebugTraceCommand, [](const language::CommandCallRecord&) {
      language::CommandArgs args;
      args.command = 157;
      language::RunInlineCommand(&args);
    });
    platform::sim::BeginResponderScript();
  }
  void TearDown() override {
    // A question still pending means that an expected stop did not happen. Both checks must come
    // before EndResponderScript, while the script still holds its state.
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    for (const std::string& q : platform::sim::TakeUnexpectedQuestions()) ADD_FAILURE() << q;
    platform::sim::EndResponderScript();
    // Shift is released here as well because a fatal assertion may leave a test before its own
    // release, and a key left down would change how the next test's window opens.
    platform::sim::SetKeyDown(kShiftKeyCode, false);
    // Processes end before the hooks go: their windows go with them.
    for (SInt16 i = 1; i <= shell::GetContextCount(); ++i)
      if (shell::taskuser* c = shell::GetContextAt(i); c && c->debugWindow) ReleaseDebugWindow(c);
    // One test replaces this step of the process end; clearing it here keeps a test that stopped
    // early from passing its step on to the next one.
    shell::SetProcessEndStep(shell::ProcessEndStep::kDisposeProcessWindows, nullptr);
    RemoveDebugWindow();
    RemoveBreakManager();
    // Assigning fresh hook tables also drops the printing hook and the project-method path's
    // companions set during the test, so nothing installed here outlives the fixture.
    CurrentLineBreakHooks() = LineBreakHooks{};
    CurrentDebugWindowHooks() = DebugWindowHooks{};
    auto& s = shell::CurrentShellServices();
    s.isDatabaseOpen = nullptr;
    if (methods_) DisposeHandle(methods_);
    language::ResetCommandStandInsForTests();
    test::CloseMethodStructure();
    WindowFixture::TearDown();
  }

  static void Script(SInt16 number, void (*action)(const language::CommandCallRecord&)) {
    // The entry may hold a result from an earlier script. The value is disposed before it is
    // overwritten, since a plain assignment would lose whatever storage it owned.
    language::ScriptedCommand& c = language::CommandStandIns().commands[number];
    DisposeValue(&c.result);
    c.result = LangValue{};
    c.action = action;
    c.error = 0;
  }

  void AddMethod(std::string_view name, SInt16 codeId, std::initializer_list<Handle> lines) {
    test::AddProjectMethod(&methods_, name, codeId, lines);
  }

  // Outer counts, calls Inner, counts; Inner counts twice.
  void AddOuterAndInner() {
    AddMethod(
        "Outer", kOuterId,
        {DebugDoLine(kDebugCountCommand), DebugCallLine("Inner"), DebugDoLine(kDebugCountCommand)});
    AddMethod("Inner", kInnerId,
              {DebugDoLine(kDebugCountCommand), DebugDoLine(kDebugCountCommand)});
  }

  // Loads the method and runs it on a frame of its own, as a call would.
  static void RunMethod(SInt16 codeId) { test::RunProjectMethod(codeId); }

  // Runs body in a process of its own that may stop in the debugger; the
  // process is kept (not ended) until the test's end unless `end`.
  void InProcess(std::function<void(shell::taskuser*)> body) {
    // The name is a Pascal string whose first byte, 4, is the length of "Proc"; the window's title
    // ends with it. RunToEnd drives the process until it is done, so body may capture the test's
    // locals by reference.
    ASSERT_TRUE(RunToEnd(reinterpret_cast<const UInt8*>("\x04"
                                                        "Proc"),
                         [&] {
                           // Past its first run, the process takes posted events.
                           shell::YieldToMainFiber();
                           shell::taskuser* self = shell::CurrentProcessRecord();
                           self->mayInteract = 1;
                           // Starts from no error, so that the code a body reads after RunMethod
                           // comes from that run. The abort case leaves kDebugAbortError, which
                           // must not be taken for the next case's result.
                           shell::LanguageErrorCode() = 0;
                           body(self);
                         }));
  }

  // Expects the next Debugger question, noting where the process stands,
  // then runs `during` and answers `item`.
  void ExpectStop(SInt32 item, std::function<void(ADebugWindow*)> during = nullptr) {
    // The handler runs later, inside InProcess, so item and during are captured by value. Handlers
    // are used up in the order they were queued: the first ExpectStop of a test answers the first
    // stop.
    platform::sim::ExpectQuestionCall(
        QuestionKind::kModalDialog, kDebugQuestionSource,
        [this, item, during](const platform::Question& q) {
          StopSeen seen;
          seen.texts = q.texts;
          EXPECT_EQ(q.source, kDebugQuestionSource);
          // The default is checked at each expected stop, because it is what decides the outcome
          // when no script answers: command 8, by which the process runs on.
          EXPECT_EQ(q.defaultItem, kDebugRun);
          if (AStack* chain = RunningCallChain()) {
            // The chain is indexed from the outermost level, so the running method is the last
            // entry, Count() - 1, and its caller Count() - 2. The question's texts list the same
            // chain the other way round.
            AStackEntry top;
            if (chain->GetEntry(chain->Count() - 1, &top) && top.run) {
              seen.codeId = top.run->methodId;
              seen.line = top.run->currentLine;
            }
          }
          // Noted before during runs, so the recorded place is the one the process stopped at even
          // when the callback shows another frame or sends commands.
          stops_.push_back(seen);
          shell::taskuser* self = shell::CurrentProcessRecord();
          EXPECT_TRUE(self && self->inDebugger) << "stopped in the debugger while asked";
          // The callback runs while the modal loop waits for its answer. What it sends to the
          // window therefore takes effect before the command that item stands for, which is
          // carried out once the handler has returned.
          if (during) during(static_cast<ADebugWindow*>(self->debugWindow));
          return platform::ItemAnswer(item);
        });
  }

  // Reduces the stops to their places, in the order they happened, so one comparison checks how
  // many stops there were, where, and in what sequence.
  std::vector<std::pair<SInt16, SInt16>> StopPlaces() const {
    std::vector<std::pair<SInt16, SInt16>> out;
    for (const StopSeen& s : stops_) out.emplace_back(s.codeId, s.line);
    return out;
  }

  // Returns the new breakpoint's number. Callers test that it is above 0, since a breakpoint that
  // was not made would show up later as a missing stop with no hint of the cause.
  static SInt32 BreakOn(SInt16 codeId, SInt16 line) {
    return BreakManager()->AddBreak(AProcDesc(codeId, true), line, true);
  }

  // Runs Outer, stepping out at the first stop (in Inner); at the next stop
  // reads the mark of the third line of the code stopped in, and runs on.
  SInt16 StepOutAndReadTheCallersThirdLineMark() {
    // Filled through a reference by the second stop's handler. That works because InProcess runs
    // the whole process before this method returns.
    SInt16 markDuringStop = 0;
    ExpectStop(kDebugStepOut);
    ExpectStop(kDebugRun, [&](ADebugWindow*) {
      AStack* chain = RunningCallChain();
      // At the second stop the running level is the caller, Outer, so its code is taken from the
      // top entry and not from the level that was stepped out of.
      AStackEntry top;
      ASSERT_TRUE(chain->GetEntry(chain->Count() - 1, &top));
      markDuringStop = LineMark(top.run->code, 3);
    });
    InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
    return markDuringStop;
  }

  MemoryPseudoResVolume volume_;
  SInt16 resFile_ = -1;
  Handle methods_ = nullptr;
  std::vector<StopSeen> stops_;
};

using Place = std::pair<SInt16, SInt16>;

// Does nothing when there is no such resource, so a test may call it to get a known starting point
// whether or not an earlier pass saved one.
void RemovePseudoResourceForTest(ResType type, SInt16 id) {
  if (Handle h = GetPseudoResource(type, id, true)) RemovePseudoResource(h);
}

// -- Commands --

TEST_F(DebugWindowTest, EachCommandThatEndsTheLoopGoesOnAsItSays) {
  // One row is one run of Outer: where its breakpoint is, the answers to the stops in order, the
  // places expected, how often the count command ran, and the error left at the end. For example,
  // stepping over at {701, 2} runs both lines of Inner unseen and stops at {701, 3}, and the count
  // still reaches 4.
  struct Case {
    const char* name;
    SInt16 breakCode, breakLine;
    std::vector<SInt32> answers;
    std::vector<Place> stops;
    int counted;
    SInt16 error;
  } cases[] = {
      {"1 aborts", kOuterId, 2, {kDebugAbort}, {{kOuterId, 2}}, 1, kDebugAbortError},
      {"2 stops inside the called method",
       kOuterId,
       2,
       {kDebugTrace, kDebugRun},
       {{kOuterId, 2}, {kInnerId, 1}},
       4,
       0},
      {"5 steps over the call",
       kOuterId,
       2,
       {kDebugStepOver, kDebugRun},
       {{kOuterId, 2}, {kOuterId, 3}},
       4,
       0},
      {"4 steps out to the caller's next line",
       kInnerId,
       1,
       {kDebugStepOut, kDebugRun},
       {{kInnerId, 1}, {kOuterId, 3}},
       4,
       0},
      {"8 runs on", kOuterId, 2, {kDebugRun}, {{kOuterId, 2}}, 4, 0},
      // Not a command that ends the loop: nothing more happens, and the
      // loop closes as by the close box.
      {"24 then nothing", kOuterId, 2, {kDebugRefreshWatches}, {{kOuterId, 2}}, 4, 0},
  };
  AddOuterAndInner();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share the fixture, so the stops, counters and breakpoints of one row are cleared
    // before the next; a breakpoint left from the row before would add a stop that nothing
    // expects.
    stops_.clear();
    gDebugCounted = 0;
    gPrintingEnded = 0;
    BreakManager()->RemoveAllBreaks();
    ASSERT_GT(BreakOn(c.breakCode, c.breakLine), 0);
    for (SInt32 answer : c.answers) ExpectStop(answer);
    SInt16 error = 0;
    // Starts at 1 so that a body that did not run, or a trace request that stayed pending after
    // the method, fails the check for 0 below.
    UInt8 traceLeft = 1;
    InProcess([&](shell::taskuser* self) {
      RunMethod(kOuterId);
      error = shell::LanguageErrorCode();
      traceLeft = self->tracePending;
      // An abort only leaves a request, which the interpreter answers by ending the method with
      // the error. The request must be back at 0 by then, or it would still be there for the next
      // method of this process.
      EXPECT_EQ(self->debuggerAbortRequest, 0) << "the request was answered";
      EXPECT_FALSE(self->inDebugger);
    });
    EXPECT_EQ(StopPlaces(), c.stops);
    EXPECT_EQ(gDebugCounted, c.counted);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(traceLeft, 0);
    // Aborting ends a printing job the process may have open; the other commands let the method
    // continue, so the hook must not be called for them.
    EXPECT_EQ(gPrintingEnded, c.answers[0] == kDebugAbort ? 1 : 0);
  }
}

TEST_F(DebugWindowTest, StepOutOfTheLastLineStopsAtTheCallersEnd) {
  // The call is the caller's last line here. Outer has 2 lines, so the step out can only stop at
  // position 3, the end of the method, where there is no line text to show.
  AddMethod("Outer", kOuterId, {DebugDoLine(kDebugCountCommand), DebugCallLine("Inner")});
  AddMethod("Inner", kInnerId, {DebugDoLine(kDebugCountCommand)});
  ASSERT_GT(BreakOn(kInnerId, 1), 0);
  ExpectStop(kDebugStepOut);
  ExpectStop(kDebugRun);
  InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
  // The caller's end of method: its line count + 1.
  EXPECT_EQ(StopPlaces(), (std::vector<Place>{{kInnerId, 1}, {kOuterId, 3}}));
  ASSERT_EQ(stops_.size(), 2u);
  EXPECT_EQ(stops_[1].texts[3], "") << "no line at the end";
}

TEST_F(DebugWindowTest, StepOutMarksTheCallersNextLineWhichItsRunClears) {
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kInnerId, 1), 0);
  const SInt16 markDuringStop = StepOutAndReadTheCallersThirdLineMark();
  // The step out writes its mark into the caller's own line. By the time the window asks at that
  // line the mark is gone again; left in place, it would stop later runs of the same loaded code.
  EXPECT_EQ(markDuringStop, 0) << "the step-out mark is dropped by the line's check";
  EXPECT_EQ(StopPlaces(), (std::vector<Place>{{kInnerId, 1}, {kOuterId, 3}}));
}

TEST_F(DebugWindowTest, StepOutKeepsABreakpointMarkOnTheCallersNextLine) {
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kInnerId, 1), 0);
  // A disabled breakpoint marks Outer's third line without stopping there.
  const SInt32 kept = BreakOn(kOuterId, 3);
  ASSERT_GT(kept, 0);
  BreakManager()->ToggleBreak(kept);
  const SInt16 markDuringStop = StepOutAndReadTheCallersThirdLineMark();
  EXPECT_EQ(StopPlaces(), (std::vector<Place>{{kInnerId, 1}, {kOuterId, 3}}));
  EXPECT_EQ(markDuringStop, kept);
}

TEST_F(DebugWindowTest, StepIntoNewProcessTracesTheNextProcessStartedFromThisOne) {
  AddMethod("Outer", kOuterId,
            {DebugDoLine(kDebugCountCommand), DebugDoLine(kDebugChildCommand),
             DebugDoLine(kDebugCountCommand), DebugDoLine(kDebugChildCommand)});
  ASSERT_GT(BreakOn(kOuterId, 2), 0);
  ExpectStop(kDebugTraceNewProcess);
  ExpectStop(kDebugRun);
  Script(kDebugChildCommand, [](const language::CommandCallRecord&) {
    // The literal is split after the length byte because the "c" of "child" is a hexadecimal digit
    // and would otherwise be read as part of the \x05 escape.
    shell::StartProcess(EndChildProcess, -1, 64 * 1024,
                        reinterpret_cast<const UInt8*>("\x05"
                                                       "child"),
                        0, shell::kDefaultProcessKind, false);
  });
  InProcess([&](shell::taskuser* self) {
    RunMethod(kOuterId);
    // The request is used up by the first process started, which is why the second child starts
    // plain.
    EXPECT_EQ(self->traceNewProcess, 0);
  });
  Walk(3);  // the children run and end
  // Reason 0 (STR# 870 item 1) for the first child; the second starts plain.
  Str255 item = {0};
  GetIndStringText(item, kTraceReasonList, 1);
  EXPECT_EQ(gChildStarts, (std::vector<std::string>{TextOf(item), "plain"}));
  EXPECT_EQ(StopPlaces(), (std::vector<Place>{{kOuterId, 2}, {kOuterId, 3}}));
}

TEST_F(DebugWindowTest, RunWithShiftIgnoresTraceUntilAMethodStartsOnAnEmptyChain) {
  AddMethod("Outer", kOuterId,
            {DebugDoLine(kDebugCountCommand), DebugDoLine(kDebugTraceCommand),
             DebugDoLine(kDebugCountCommand)});
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "with Shift" : "without Shift");
    stops_.clear();
    ExpectStop(kDebugRun,
               [shift](ADebugWindow*) { platform::sim::SetKeyDown(kShiftKeyCode, shift); });
    // Without Shift TRACE stops before the third line.
    if (!shift) ExpectStop(kDebugRun);
    InProcess([&](shell::taskuser*) {
      RequestTrace(kTraceUserRequest, 0);
      RunMethod(kOuterId);
    });
    platform::sim::SetKeyDown(kShiftKeyCode, false);
    EXPECT_EQ(StopPlaces().size(), shift ? 1u : 2u);
  }
  // A method started on an empty chain listens to TRACE again.
  stops_.clear();
  ExpectStop(kDebugRun);
  InProcess([&](shell::taskuser* self) {
    AStack* chain = ProcessCallChain(self);
    chain->SetIgnoreTrace(true);
    RunMethod(kOuterId);
  });
  EXPECT_EQ(StopPlaces(), (std::vector<Place>{{kOuterId, 3}}));
}

TEST_F(DebugWindowTest, CommandsThatKeepTheLoopShowAFrameAndSaveThePlacement) {
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kInnerId, 1), 0);
  std::string methodShown;
  // Answer 34 does not end the loop. The callback's checks come first, then the placement is
  // saved, and the loop then closes as by the close box, so a single expected stop is enough.
  ExpectStop(kDebugSavePlacement, [&](ADebugWindow* window) {
    ASSERT_NE(window, nullptr);
    Str255 name = {0};
    window->methodText->GetText(name);
    EXPECT_EQ(TextOf(name), "Inner");
    // Command 9: the calling level's frame.
    AStack* chain = RunningCallChain();
    AStackEntry caller;
    // Needs two levels on the chain, which is why the breakpoint is in Inner: entry Count() - 2 is
    // Outer, stopped in its call. Showing it changes what the window displays but not where the
    // process stands.
    ASSERT_TRUE(chain->GetEntry(chain->Count() - 2, &caller));
    EXPECT_TRUE(window->DoMessage(kDebugShowFrame, reinterpret_cast<MsgWord>(caller.frame)));
    EXPECT_EQ(window->shownFrame, caller.frame);
    window->methodText->GetText(name);
    methodShown = TextOf(name);
    // Command 6 reaches the window and does nothing.
    EXPECT_TRUE(window->DoMessage(kDebugEditMethod));
    EXPECT_EQ(window->closeState, kWindowRunning);
    // Command 11 takes and frees the text block (the sanitizers see a leak
    // otherwise).
    Ptr text = NewPtr(6);
    // The six characters are copied without a terminating zero; the length travels as the
    // command's second word.
    std::memcpy(text, "vCount", 6);
    EXPECT_TRUE(window->DoMessage(kDebugAddWatchText, reinterpret_cast<MsgWord>(text), 6));
    EXPECT_EQ(window->closeState, kWindowRunning);
  });
  InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
  EXPECT_EQ(methodShown, "Outer");
  // Command 34 wrote the Designer's placement (user 1: id -1).
  Handle saved = GetPseudoResource(kDebugPlacementType, -1, true);
  ASSERT_NE(saved, nullptr);
  DebugPlacement read;
  // Zero bounds replace the defaults before reading, since fields missing from the record keep
  // what they had. With the defaults in place, a record without bounds would still seem to have a
  // width.
  read.bounds = Rect{0, 0, 0, 0};
  ReadDebugPlacement(saved, &read);
  EXPECT_TRUE(read.hasOptions);
  EXPECT_GT(read.bounds.right - read.bounds.left, 0);
  EXPECT_EQ(read.percent[1], kDebugDefaultPercent);
}

// -- The question --

TEST_F(DebugWindowTest, TheQuestionNamesTheWindowMethodReasonLineAndChain) {
  AddMethod("Outer", kOuterId, {DebugCallLine("Inner")});
  AddMethod("Inner", kInnerId,
            {DebugDoLine(kDebugCountCommand), LineBuilder().Var("vSeen").Assign().Long(7).Take()});
  ASSERT_GT(BreakOn(kInnerId, 2), 0);
  ExpectStop(kDebugRun);
  InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
  ASSERT_EQ(stops_.size(), 1u);
  const std::vector<std::string>& texts = stops_[0].texts;
  ASSERT_GE(texts.size(), 6u);
  Str255 title = {0};
  GetIndStringText(title, kDebugWindowTitleList, 1);
  EXPECT_EQ(texts[0], TextOf(title) + "Proc");
  EXPECT_EQ(texts[1], "Inner");
  Str255 breakpoint = {0};
  // Items of a string list count from 1 while the trace reasons count from 0, hence the + 1.
  GetIndStringText(breakpoint, kTraceReasonList, kTraceBreakpoint + 1);
  EXPECT_EQ(texts[2], TextOf(breakpoint));
  EXPECT_NE(texts[3].find("vSeen"), std::string::npos) << "the current line's text: " << texts[3];
  // The call chain, innermost first.
  EXPECT_EQ(texts[4], "Inner");
  EXPECT_EQ(texts[5], "Outer");
}

// -- The watch lists --

std::vector<std::string> WatchRowsOf(ADebugWindow* window) {
  std::vector<std::string> rows;
  window->CollectWatchRows(&rows);
  return rows;
}

TEST_F(DebugWindowTest, WatchCommandsAddToListAAndItsSavedFormComesBackUnlessShiftIsDown) {
  AddMethod("Outer", kOuterId,
            {LineBuilder().Var("vSeen").Assign().Long(7).Take(), DebugDoLine(kDebugCountCommand)});
  ASSERT_GT(BreakOn(kOuterId, 2), 0);
  std::vector<std::string> rows;
  ExpectStop(kDebugSavePlacement, [&](ADebugWindow* window) {
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WatchRowsOf(window).empty());
    // 11: a text the window frees.
    Ptr text = NewPtr(5);
    std::memcpy(text, "vSeen", 5);
    EXPECT_TRUE(window->DoMessage(kDebugAddWatchText, reinterpret_cast<MsgWord>(text), 5));
    // 10: an item the window takes (and deletes: the sanitizers see it).
    EXPECT_TRUE(window->DoMessage(kDebugAddWatchItem,
                                  reinterpret_cast<MsgWord>(new language::AWatchParameter(0))));
    // The same item again selects its row.
    EXPECT_TRUE(window->DoMessage(kDebugAddWatchItem,
                                  reinterpret_cast<MsgWord>(new language::AWatchParameter(0))));
    // 26 without a selection in the code view adds nothing; 24 refreshes.
    EXPECT_TRUE(window->DoMessage(kDebugWatchSelection));
    EXPECT_TRUE(window->DoMessage(kDebugRefreshWatches));
    EXPECT_EQ(window->closeState, kWindowRunning);
    rows = WatchRowsOf(window);
  });
  InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
  // Three additions give two rows: the text, the parameter item, and its repetition, which was
  // recognized as already listed. The row texts also show that rows are evaluated as they are
  // added, since "vSeen = 7" carries the value of the running level.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "vSeen = 7");
  EXPECT_NE(rows[1].find(" = "), std::string::npos) << rows[1];
  EXPECT_NE(rows[1], rows[0]);
  ASSERT_NE(GetPseudoResource(kDebugWatchListType, -1, true), nullptr) << "saved by 34";

  // The next process's window loads the saved list, and its question shows
  // the rows; Shift held while it opens leaves the list empty.
  for (bool shift : {false, true}) {
    // Each pass starts a new process, so a new window is opened and the saved list is read afresh.
    // Shift has to be down before InProcess, because it is the opening that looks at the key.
    SCOPED_TRACE(shift ? "Shift" : "no Shift");
    stops_.clear();
    ExpectStop(kDebugRun);
    platform::sim::SetKeyDown(kShiftKeyCode, shift);
    InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
    platform::sim::SetKeyDown(kShiftKeyCode, false);
    ASSERT_EQ(stops_.size(), 1u);
    const std::vector<std::string>& texts = stops_[0].texts;
    // Searched for in the whole question, not at a fixed index, since the rows of the watch list
    // come after one text per call-chain level.
    const bool listed = std::find(texts.begin(), texts.end(), "vSeen = 7") != texts.end();
    EXPECT_EQ(listed, !shift);
  }
}

// -- Keys --

EventRecord DebugKey(char character, UInt16 modifiers, UInt8 keyCode = 0) {
  // Builds the event as the Event Manager lays it out: the character in the low byte of the
  // message, the virtual key code in the byte above. F5, code 96 with character 16, becomes
  // 0x6010.
  EventRecord e{};
  e.what = keyDown;
  e.message = UInt32(keyCode) << 8 | UInt8(character);
  e.modifiers = modifiers;
  return e;
}

TEST_F(DebugWindowTest, KeysGiveTheirCommands) {
  // The function keys here share this one character, so the key code alone tells them apart;
  // letters are matched by character and their key code is left at 0.
  constexpr char kFn = 16;
  struct Case {
    const char* name;
    EventRecord key;
    SInt32 closeState;  // kWindowRunning: the loop goes on
    bool abort;         // command 1's request
    // Set to 1 before each key. A 0 afterwards means the key's command cleared the pending trace;
    // a 1 means it either asks for a trace or did not touch it, and closeState tells these two
    // apart.
    UInt8 tracePending;
  } cases[] = {
      {"Command-K", DebugKey('k', cmdKey), kClosedByDebugCommand, true, 0},
      {"Command-T", DebugKey('T', cmdKey), kClosedByDebugCommand, false, 1},
      {"Command-U", DebugKey('u', cmdKey), kClosedByDebugCommand, false, 0},
      {"Command-S", DebugKey('s', cmdKey), kClosedByDebugCommand, false, 0},
      {"Command-R", DebugKey('R', cmdKey), kClosedByDebugCommand, false, 0},
      {"Command-D", DebugKey('d', cmdKey), kWindowRunning, false, 1},
      {"Command-E", DebugKey('e', cmdKey), kWindowRunning, false, 1},
      {"Command-*", DebugKey('*', cmdKey), kWindowRunning, false, 1},
      {"F2", DebugKey(kFn, 0, 120), kWindowRunning, false, 1},
      {"F3", DebugKey(kFn, 0, 99), kWindowRunning, false, 1},
      {"F4", DebugKey(kFn, 0, 118), kClosedByDebugCommand, false, 0},
      {"F5", DebugKey(kFn, 0, 96), kClosedByDebugCommand, false, 0},
      {"F6", DebugKey(kFn, 0, 97), kClosedByDebugCommand, true, 0},
      {"F7", DebugKey(kFn, 0, 98), kClosedByDebugCommand, false, 0},
      {"F8", DebugKey(kFn, 0, 100), kClosedByDebugCommand, false, 1},
      {"F9", DebugKey(kFn, 0, 101), kWindowRunning, false, 1},
      {"F10", DebugKey(kFn, 0, 109), kClosedByDebugCommand, false, 0},
      {"Escape", DebugKey(27, 0), kWindowRunning, false, 1},
  };
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kInnerId, 1), 0);
  ExpectStop(kDebugRun, [&](ADebugWindow* window) {
    ASSERT_NE(window, nullptr);
    shell::taskuser* self = shell::CurrentProcessRecord();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The three fields are put back before each key, so a row sees what its own key did. Setting
      // closeState by hand is possible because the modal loop is waiting for this callback and
      // looks at the field only after it has returned.
      window->closeState = kWindowRunning;
      self->tracePending = 1;
      self->debuggerAbortRequest = 0;
      window->KeyDown(c.key);
      EXPECT_EQ(window->closeState, c.closeState);
      EXPECT_EQ(self->debuggerAbortRequest != 0, c.abort);
      EXPECT_EQ(self->tracePending, c.tracePending);
    }
    // What the steps left for the lines after the stop is undone: the run
    // goes on without stopping again.
    self->debuggerAbortRequest = 0;
    window->closeState = kWindowRunning;
    AStack* chain = RunningCallChain();
    AStackEntry top, caller;
    ASSERT_TRUE(chain->GetEntry(chain->Count() - 1, &top));
    ASSERT_TRUE(chain->GetEntry(chain->Count() - 2, &caller));
    top.run->traceRequest = 0;
    EXPECT_EQ(LineMark(caller.run->code, 3), kStepOutMark);
    platform::WriteBE16(reinterpret_cast<UInt8*>(*language::MethodLines(caller.run->code)[2]), 0);
    // A key to a window in the background only brings it forward.
    WindowRef other = Window(1);
    shell::ActivateAppWindow(other, false, true);
    ASSERT_NE(shell::GetFrontModalWindow(), window->window);
    // Command-R would end the loop if the window were in front. Here the window comes forward
    // instead and closeState stays kWindowRunning, so a second press would be needed to run on.
    window->KeyDown(DebugKey('r', cmdKey));
    EXPECT_EQ(window->closeState, kWindowRunning);
    EXPECT_EQ(shell::GetFrontModalWindow(), window->window);
    DisposeWindow(other);
  });
  InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
}

TEST_F(DebugWindowTest, AKeyPostedDuringTheStopReachesTheWindowThroughItsLoop) {
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kOuterId, 1), 0);
  // The question's answer leaves the loop running; the key queued meanwhile
  // steps over, so the next stop is line 2.
  ExpectStop(kDebugRefreshWatches, [](ADebugWindow*) {
    EventRecord key = DebugKey('s', cmdKey);
    shell::PostProcessEvent(key, shell::GetCurrentProcessNumber());
  });
  ExpectStop(kDebugRun);
  InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
  EXPECT_EQ(StopPlaces(), (std::vector<Place>{{kOuterId, 1}, {kOuterId, 2}}));
}

TEST_F(DebugWindowTest, TheCloseBoxRunsOnAndEscapeDoesNotClose) {
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kOuterId, 1), 0);
  ExpectStop(kModalCloseBoxItem, [](ADebugWindow* window) {
    // Passes when HandleKey returns true: the window reports Escape as handled, which keeps it
    // from being treated as a way to close.
    EXPECT_FALSE(window->HandleKey(27, 0) == false) << "Escape is taken";
    EXPECT_EQ(window->closeState, kWindowRunning);
  });
  InProcess([&](shell::taskuser* self) {
    RunMethod(kOuterId);
    EXPECT_EQ(self->tracePending, 0);
  });
  // All 4 counts show that the close box let the method finish, unlike an abort, which would have
  // left fewer.
  EXPECT_EQ(gDebugCounted, 4);
  EXPECT_EQ(stops_.size(), 1u);
}

TEST_F(DebugWindowTest, EveryButtonHasItsPictureAndTip) {
  Str255 title = {0};
  GetIndStringText(title, kDebugWindowTitleList, 1);
  EXPECT_GT(title[0], 0);
  // A wrong icon or tip number would leave a button without picture or tip and no other sign, so
  // the table is checked against the application's resources.
  for (const DebugButtonSpec& button : kDebugButtons) {
    SCOPED_TRACE(button.icon);
    Handle icon = GetResource('cicn', button.icon);
    EXPECT_NE(icon, nullptr);
    if (icon) ReleaseResource(icon);
    Str255 tip = {0};
    GetIndStringText(tip, kDebugButtonTipList, button.tipItem);
    EXPECT_GT(tip[0], 0);
  }
}

// -- Layout --

TEST_F(DebugWindowTest, PercentagesAndSplittersConvertBothWays) {
  // The vertical places are shares of the room below 30. For 50 percent in a height of 550 the
  // first is 30 + 520 * 50 / 100 = 290, and the third, measured within the part above the first,
  // is 30 + 260 * 50 / 100 = 160. The second is a plain share of the width: 275.
  struct Case {
    SInt16 percent[3];
    SInt16 width, height;
    DebugSplits splits;
  } cases[] = {
      {{50, 50, 50}, 550, 550, {290, 275, 160}},
      {{0, 0, 60}, 400, 300, {30, 0, 30}},
      {{100, 100, 100}, 400, 300, {300, 400, 300}},
      {{33, 20, 75}, 500, 431, {162, 100, 129}},
  };
  for (const Case& c : cases) {
    const DebugSplits got = SplitsFromPercentages(c.percent, c.width, c.height);
    EXPECT_EQ(got.firstTop, c.splits.firstTop);
    EXPECT_EQ(got.secondLeft, c.splits.secondLeft);
    EXPECT_EQ(got.thirdTop, c.splits.thirdTop);
    SInt16 back[3] = {0, 0, 0};
    // Converting back may lose 1 because both directions truncate: 33 percent of 401 is 132, and
    // 132 of 401 gives 32 percent.
    PercentagesFromSplits(got, c.width, c.height, back);
    // Without room above the first splitter the third's share is the
    // default one.
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(back[i], i == 2 && got.firstTop == 30 ? kDebugDefaultPercent : c.percent[i], 1)
          << i;
  }
  // A span of nothing gives the default share, never a division by 0.
  SInt16 back[3] = {0, 0, 0};
  // All three spans are zero here: the width is 0, the height ends at 30 where the shares begin,
  // and the first splitter at 30 leaves no room for the third.
  PercentagesFromSplits(DebugSplits{30, 0, 30}, 0, 30, back);
  for (SInt16 share : back) EXPECT_EQ(share, kDebugDefaultPercent);
}

TEST_F(DebugWindowTest, PanesLieBetweenTheSplittersWithinTheirLimits) {
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kOuterId, 1), 0);
  ExpectStop(kDebugRun, [](ADebugWindow* window) {
    ASSERT_NE(window, nullptr);
    Rect port;
    GetWindowPortBounds(window->window, &port);
    // The default bounds run from 50 to 600 both ways, so the port is 550 by 550 and the numbers
    // in this test follow from that.
    const SInt16 w = port.right, h = port.bottom;
    EXPECT_EQ(w, 550);
    EXPECT_EQ(h, 550);
    // The buttons: centred in the bar, the first 4 from the left, 5 more
    // before the fourth.
    EXPECT_EQ(window->buttons[0]->bounds.left, 4);
    EXPECT_EQ(window->buttons[1]->bounds.left, window->buttons[0]->bounds.right);
    EXPECT_EQ(window->buttons[3]->bounds.left, window->buttons[2]->bounds.right + 5);
    const Rect& b = window->buttons[0]->bounds;
    // Equal margins above and below: the top distance must be the bar's height of 35 less the
    // button's bottom edge.
    EXPECT_EQ(b.top, kDebugButtonBarHeight - b.bottom);
    EXPECT_EQ(window->methodText->bounds.left, window->buttons[6]->bounds.right + 20);
    EXPECT_EQ(window->methodText->bounds.top, 2);
    EXPECT_EQ(window->reasonText->bounds.top, window->methodText->bounds.bottom + 2);
    // The splitters where the default percentages put them.
    const DebugSplits splits = SplitsFromPercentages(window->percent, w, h);
    ASSERT_NE(window->splitters[0], nullptr);
    EXPECT_EQ(window->splitters[0]->bounds.top, splits.firstTop);
    EXPECT_EQ(window->splitters[1]->bounds.left, splits.secondLeft);
    EXPECT_EQ(window->splitters[2]->bounds.top, splits.thirdTop);
    EXPECT_EQ(window->splitters[0]->dragLimits.top, kDebugButtonBarHeight + 20);
    EXPECT_EQ(window->splitters[0]->dragLimits.bottom, h);
    EXPECT_EQ(window->splitters[1]->dragLimits.left, 10);
    EXPECT_EQ(window->splitters[1]->dragLimits.right, w - 10);
    EXPECT_EQ(window->splitters[2]->dragLimits.top, kDebugButtonBarHeight + 5);
    // The third splitter's lower limit follows the first splitter, so whatever moves the first
    // must set this limit again; the last rows of the table below depend on it.
    EXPECT_EQ(window->splitters[2]->dragLimits.bottom, window->splitters[0]->bounds.top - 5);
    // The panes, 6 pixels inside their splitters and the window's edges.
    const Rect& first = window->splitters[0]->bounds;
    const Rect& second = window->splitters[1]->bounds;
    const Rect& third = window->splitters[2]->bounds;
    const auto same = [](const Rect& got, const Rect& want, const char* name) {
      EXPECT_TRUE(got.top == want.top && got.left == want.left && got.bottom == want.bottom &&
                  got.right == want.right)
          << name << ": " << got.top << "," << got.left << "," << got.bottom << "," << got.right
          << " want " << want.top << "," << want.left << "," << want.bottom << "," << want.right;
    };
    const SInt16 below = kDebugButtonBarHeight + 6;
    // The code view does not follow the 6-pixel inset. It starts at the left edge directly below
    // the first splitter and ends 15 pixels short of the window's right and bottom edges.
    same(window->codeView->bounds, Rect{first.bottom, 0, SInt16(h - 15), SInt16(w - 15)}, "code");
    same(window->watchB->bounds, Rect{below, 6, SInt16(first.top - 6), SInt16(second.left - 6)},
         "watch list B");
    same(window->stackView->bounds,
         Rect{below, SInt16(second.right + 6), SInt16(third.top - 6), SInt16(w - 6)}, "call chain");
    same(window->watchA->bounds,
         Rect{SInt16(third.bottom + 6), SInt16(second.right + 6), SInt16(first.top - 6),
              SInt16(w - 6)},
         "watch list A");

    // Splitters dragged beyond their room come back inside it.
    struct Case {
      const char* name;
      SInt16 percent[3];
      // The expected places after limiting; a thirdTop of -1 is not checked. With 100 percent the
      // first splitter would lie at 550 and is held at 530, the second is held at 540, and the
      // third at 0 percent would lie at 30 and is held at 40.
      SInt16 firstTop, secondLeft, thirdTop;
    } cases[] = {
        {"first at the bottom", {100, 50, 50}, SInt16(h - 20), 275, -1},
        {"second at the right", {50, 100, 50}, 290, SInt16(w - 10), -1},
        {"third at the top", {50, 50, 0}, 290, 275, kDebugButtonBarHeight + 5},
        {"third at the first", {50, 50, 100}, 290, 275, 290 - 5 - kSplitterThickness},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      window->SetPercentages(c.percent);
      EXPECT_EQ(window->splitters[0]->bounds.top, c.firstTop);
      EXPECT_EQ(window->splitters[1]->bounds.left, c.secondLeft);
      if (c.thirdTop >= 0) {
        EXPECT_EQ(window->splitters[2]->bounds.top, c.thirdTop);
      }
    }
    const SInt16 defaults[3] = {50, 50, 50};
    // Back to the default shares, so the window goes on and is later put away with its usual
    // layout instead of the last extreme one.
    window->SetPercentages(defaults);
  });
  InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
}

TEST_F(DebugWindowTest, InitialBoundsKeepTheMinimumSizeAndTheSizeLimits) {
  // Built without a process and without opening a window: the size rules can be read from the
  // description alone.
  ADebugWindow window(nullptr);
  EXPECT_TRUE(window.hasGrowBox);
  EXPECT_EQ(window.sizeLimits.top, 200);
  EXPECT_EQ(window.sizeLimits.left, 200);
  EXPECT_EQ(window.sizeLimits.bottom, 10000);
  EXPECT_EQ(window.sizeLimits.right, 10000);
  struct Case {
    // A size too small is widened from the top left corner, each direction for itself. For {60,
    // 70, 100, 120} the height 40 becomes 300 and the width 50 becomes 400, giving bottom 360 and
    // right 470; in the last row the height of 640 is enough and just the width grows.
    Rect last;
    Rect expected;
  } cases[] = {
      {{50, 50, 600, 600}, {50, 50, 600, 600}},
      {{60, 70, 100, 120}, {60, 70, 360, 470}},
      {{60, 70, 700, 120}, {60, 70, 700, 470}},
  };
  for (const Case& c : cases) {
    LastDebugWindowBounds() = c.last;
    Rect got;
    SInt16 width = 0, height = 0;
    window.GetInitialBounds(&got, &width, &height);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.bottom, c.expected.bottom);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(width, c.expected.right - c.expected.left);
    EXPECT_EQ(height, c.expected.bottom - c.expected.top);
  }
  EXPECT_FALSE(window.CanHandleEvents()) << "no process stopped in it";
}

// -- Placement --

Handle PlacementBytes(const std::vector<SInt16>& words, const std::vector<SInt32>& longs) {
  // The words and longs go through the same kind of stream the records use, header first, so a
  // test can cut a record short at a chosen field. The detached handle belongs to the caller, who
  // disposes it.
  VHandleStreamVIT stream;
  stream.WriteHeader();
  for (SInt16 w : words) stream.PutWord(&w);
  for (SInt32 l : longs) stream.PutLong(&l);
  Handle h = nullptr;
  stream.DetachHandle(&h);
  return h;
}

// The rows stop the record at different fields. With {1, 10, 20} the version, top and left are
// there, so bottom and right keep 600 and the shares keep 50. A record with A's options but not
// B's must report neither: 0x11 may not show up in optionsA.
TEST_F(DebugWindowTest, APlacementIsReadFieldByFieldAndItsOptionsOnlyWhenWhole) {
  struct Case {
    const char* name;
    std::vector<SInt16> words;
    std::vector<SInt32> longs;
    Rect bounds;
    SInt16 percent[3];
    bool options;
  } cases[] = {
      {"whole",
       {1, 10, 20, 410, 520, 30, 40, 60},
       {0x11, 0x22},
       {10, 20, 410, 520},
       {30, 40, 60},
       true},
      {"version 7 is read as well",
       {7, 10, 20, 410, 520, 30, 40, 60},
       {5, 6},
       {10, 20, 410, 520},
       {30, 40, 60},
       true},
      {"without B's options",
       {1, 10, 20, 410, 520, 30, 40, 60},
       {0x11},
       {10, 20, 410, 520},
       {30, 40, 60},
       false},
      {"two edges only", {1, 10, 20}, {}, {10, 20, 600, 600}, {50, 50, 50}, false},
      {"one share", {1, 10, 20, 410, 520, 30}, {}, {10, 20, 410, 520}, {30, 50, 50}, false},
      {"nothing but the header", {}, {}, {50, 50, 600, 600}, {50, 50, 50}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle h = PlacementBytes(c.words, c.longs);
    DebugPlacement p;
    ReadDebugPlacement(h, &p);
    DisposeHandle(h);
    EXPECT_EQ(p.bounds.top, c.bounds.top);
    EXPECT_EQ(p.bounds.left, c.bounds.left);
    EXPECT_EQ(p.bounds.bottom, c.bounds.bottom);
    EXPECT_EQ(p.bounds.right, c.bounds.right);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.percent[i], c.percent[i]);
    EXPECT_EQ(p.hasOptions, c.options);
    if (!c.options) {
      EXPECT_EQ(p.optionsA, 0u);
      EXPECT_EQ(p.optionsB, 0u);
    }
  }
  // Written and read back.
  DebugPlacement p;
  p.bounds = Rect{1, 2, 303, 404};
  p.percent[2] = 77;
  // The top bit is set to see that the unsigned options survive being written and read as longs.
  p.optionsA = 0x80000001u;
  p.optionsB = 9;
  Handle h = WriteDebugPlacement(p);
  ASSERT_NE(h, nullptr);
  // Header 4, version 2, four edges 8, three shares 6 and two option longs 8: 28 bytes in all.
  EXPECT_EQ(GetHandleSize(h), 4 + 2 + 8 + 6 + 8);
  DebugPlacement back;
  ReadDebugPlacement(h, &back);
  DisposeHandle(h);
  EXPECT_EQ(back.bounds.bottom, 303);
  EXPECT_EQ(back.percent[2], 77);
  EXPECT_EQ(back.optionsA, 0x80000001u);
  EXPECT_EQ(back.optionsB, 9u);
  EXPECT_TRUE(back.hasOptions);
}

TEST_F(DebugWindowTest, EachUserHasAPlacementOfItsOwn) {
  struct Case {
    SInt16 user;
    // The user's number negated; 0 and -4 are not positive and fall back to -1, which is also user
    // 1's id.
    SInt16 id;
  } cases[] = {{1, -1}, {2, -2}, {300, -300}, {0, -1}, {-4, -1}};
  for (const Case& c : cases) EXPECT_EQ(DebuggerPrefsId(c.user), c.id) << c.user;

  // The Designer's window opens where 'dbpr' -1 says, user 2's where -2 does.
  AddOuterAndInner();
  DebugPlacement designer;
  designer.bounds = Rect{100, 110, 520, 640};
  DebugPlacement second;
  second.bounds = Rect{120, 130, 480, 700};
  AddPseudoResource(WriteDebugPlacement(designer), kDebugPlacementType, -1);
  AddPseudoResource(WriteDebugPlacement(second), kDebugPlacementType, -2);
  ASSERT_GT(BreakOn(kOuterId, 1), 0);
  for (SInt16 user : {SInt16(1), SInt16(2)}) {
    SCOPED_TRACE(user);
    Rect opened = {0, 0, 0, 0};
    ExpectStop(kDebugRun, [&](ADebugWindow* window) {
      GetWindowBounds(window->window, kWindowContentRgn, &opened);
    });
    InProcess([&](shell::taskuser* self) {
      // The token makes the process run as user 2. It is set before RunMethod because the
      // placement is looked up when the window first opens at the stop.
      if (user == 2) self->securityToken = new VSecurityToken_Q7(2, nullptr);
      RunMethod(kOuterId);
    });
    const Rect& want = user == 1 ? designer.bounds : second.bounds;
    EXPECT_EQ(opened.left, want.left);
    EXPECT_EQ(opened.right, want.right);
    EXPECT_EQ(opened.bottom, want.bottom);
  }
}

TEST_F(DebugWindowTest, ShiftWhileOpeningIgnoresTheSavedPlacement) {
  AddOuterAndInner();
  DebugPlacement saved;
  saved.bounds = Rect{100, 110, 520, 640};
  saved.percent[1] = 20;
  AddPseudoResource(WriteDebugPlacement(saved), kDebugPlacementType, -1);
  ASSERT_GT(BreakOn(kOuterId, 1), 0);
  for (bool shift : {true, false}) {
    SCOPED_TRACE(shift ? "Shift" : "no Shift");
    Rect opened = {0, 0, 0, 0};
    SInt16 share = 0;
    ExpectStop(kDebugRun, [&](ADebugWindow* window) {
      GetWindowBounds(window->window, kWindowContentRgn, &opened);
      share = window->percent[1];
    });
    // The key is down for the whole run, which covers the moment the window opens. Both the bounds
    // and the share are checked, as they come from the same record and have to be ignored
    // together.
    platform::sim::SetKeyDown(kShiftKeyCode, shift);
    InProcess([&](shell::taskuser*) { RunMethod(kOuterId); });
    platform::sim::SetKeyDown(kShiftKeyCode, false);
    const Rect& want = shift ? kDebugDefaultBounds : saved.bounds;
    EXPECT_EQ(opened.left, want.left);
    EXPECT_EQ(opened.right, want.right);
    EXPECT_EQ(share, shift ? kDebugDefaultPercent : 20);
  }
}

// -- Life of the window --

TEST_F(DebugWindowTest, AHiddenWindowIsKeptAndUsedAgainAndStaysWhileStopped) {
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kOuterId, 1), 0);
  // The window's address is kept to tell reuse from a new window. It is read after the first stop,
  // which is valid because the process owns the window, shown or hidden, until it ends.
  ADebugWindow* first = nullptr;
  ExpectStop(kDebugRun, [&](ADebugWindow* window) {
    first = window;
    // Dismissed while stopped: it stays.
    DismissDebugWindow();
    shell::taskuser* self = shell::CurrentProcessRecord();
    EXPECT_EQ(self->debugWindow, window);
    EXPECT_TRUE(IsWindowVisible(window->window));
    EXPECT_TRUE(window->CanHandleEvents());
  });
  ExpectStop(kDebugRun, [&](ADebugWindow* window) {
    EXPECT_EQ(window, first) << "the kept window is used again";
    EXPECT_TRUE(IsWindowVisible(window->window));
  });
  InProcess([&](shell::taskuser* self) {
    RunMethod(kOuterId);
    ASSERT_EQ(self->debugWindow, first);
    EXPECT_FALSE(first->CanHandleEvents()) << "no events once the process runs on";
    // Now that the process runs again, the same call that did nothing during the stop hides the
    // window and moves it from debugWindow to keptDebugWindow. The next stop moves it back, so the
    // two fields do not hold it at once.
    DismissDebugWindow();
    EXPECT_EQ(self->debugWindow, nullptr);
    EXPECT_EQ(self->keptDebugWindow, first);
    EXPECT_FALSE(IsWindowVisible(first->window));
    RunMethod(kOuterId);
    EXPECT_EQ(self->debugWindow, first);
    EXPECT_EQ(self->keptDebugWindow, nullptr);
  });
}

TEST_F(DebugWindowTest, AWindowOfAnotherKindInFrontReplacesTheProcesssWindow) {
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kOuterId, 1), 0);
  WindowRef first = nullptr;
  SInt32 firstLayer = 0, secondLayer = 0;
  WindowRef modal = nullptr;
  ExpectStop(kDebugRun, [&](ADebugWindow* window) {
    first = window->window;
    firstLayer = shell::GetRegisteredWindowLayer(first);
  });
  ExpectStop(kDebugRun, [&](ADebugWindow* window) {
    secondLayer = shell::GetRegisteredWindowLayer(window->window);
  });
  InProcess([&](shell::taskuser*) {
    RunMethod(kOuterId);
    // A modal window comes to the front before the next stop.
    modal = Window(1, kMovableModalWindowClass, Rect{80, 80, 200, 300}, shell::kLayerModal);
    RunMethod(kOuterId);
  });
  EXPECT_EQ(firstLayer, shell::kLayerDocument);
  EXPECT_EQ(secondLayer, shell::kLayerModal);
  if (modal) DisposeWindow(modal);
}

TEST_F(DebugWindowTest, TheProcessEndSavesTheListsAndKeepsThePlacementInTheProcess) {
  AddOuterAndInner();
  ASSERT_GT(BreakOn(kOuterId, 1), 0);
  // Hidden and kept at the end, or still shown when the process's end
  // closes its windows first (as the server's does).
  for (bool closedFirst : {false, true}) {
    SCOPED_TRACE(closedFirst ? "closed with the process's windows" : "kept hidden");
    // Both passes look for the lists being saved, so what an earlier pass wrote is removed first;
    // otherwise the second pass would succeed on the first one's resources.
    RemovePseudoResourceForTest(kBreakListType, 1);
    RemovePseudoResourceForTest(kCatchListType, 1);
    shell::SetProcessEndStep(
        shell::ProcessEndStep::kDisposeProcessWindows,
        closedFirst ? [](shell::taskuser*,
                         SInt16) { shell::CloseProcessWindows(shell::GetCurrentProcessNumber()); }
                    : shell::ProcessEndStepProc(nullptr));
    // The process runs on from its one stop and ends when InProcess is done, so the checks after
    // that call see the state left by the process's end.
    ExpectStop(kDebugRun);
    Rect shownAt = {0, 0, 0, 0};
    InProcess([&](shell::taskuser* self) {
      RunMethod(kOuterId);
      auto* window = static_cast<ADebugWindow*>(self->debugWindow);
      ASSERT_NE(window, nullptr);
      GetWindowBounds(window->window, kWindowContentRgn, &shownAt);
      if (!closedFirst) {
        DismissDebugWindow();  // hidden and kept
        ASSERT_EQ(self->keptDebugWindow, window);
      }
      EXPECT_EQ(GetPseudoResource(kBreakListType, 1, true), nullptr) << "not saved yet";
    });
    // The process's end released its context: the lists were saved, the
    // window's place kept (program-wide and in the process), not written
    // to the structure.
    EXPECT_NE(GetPseudoResource(kBreakListType, 1, true), nullptr);
    EXPECT_NE(GetPseudoResource(kCatchListType, 1, true), nullptr);
    EXPECT_EQ(GetPseudoResource(kDebugPlacementType, -1, true), nullptr);
    // Only the pass with the window kept hidden compares the program-wide bounds; there the window
    // still exists when the debugger is released and its place can be read.
    if (!closedFirst) {
      EXPECT_EQ(LastDebugWindowBounds().left, shownAt.left);
      EXPECT_EQ(LastDebugWindowBounds().bottom, shownAt.bottom);
    }
  }
  shell::SetProcessEndStep(shell::ProcessEndStep::kDisposeProcessWindows, nullptr);
  // The window left the break manager's views with it: a change of the
  // list reaches no deleted window.
  EXPECT_GT(BreakOn(kOuterId, 3), 0);
}

}  // namespace
}  // namespace debugger
