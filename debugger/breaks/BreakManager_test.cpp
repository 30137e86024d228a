#include "debugger/breaks/BreakManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/AStack.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/DebuggerMethodsForTests.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "framework/core/HandleStreamTestSupport.h"
#include "framework/core/VHandleStreamVIT.h"
#include "framework/system/AppResourcesFixture.h"
#include "framework/system/LowMemoryHandler.h"
#include "language/core/CommandParams.h"
#include "language/core/CommandStandIns.h"
#include "language/core/DebuggedProcessTestSupport.h"
#include "language/core/EditorServices.h"
#include "language/core/InlineCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

using language::MethodRunState;
using language::test::LineBuilder;
using language::test::MethodBuilder;

// Commands of the methods here: conditions with fixed answers and
// statements that count their calls.
enum : SInt16 {
  kTrueCommand = 9201,
  kFalseCommand = 9202,
  kNumberCommand = 9203,  // a longint: not a boolean
  kFailCommand = 9204,    // raises an error
  kCountCommand = 9205,   // counts its calls in gCounted
  kOtherCommand = 9206,
  kTraceCommand = 9207,     // carries out TRACE
  kEndTraceCommand = 9208,  // carries out END TRACE
};

// Where the application's compiled resources are.
struct AppResourcePath : AppResourcesTest {
  using AppResourcesTest::ResourceFilePath;
};

int gCounted = 0;
int gDismissed = 0;
// Whether the recording window steps on (the trace goes on) or goes on.
bool gStepOn = false;
std::vector<SInt16> gStops;
std::vector<std::string> gReasons;
// Whether the stopped run was the one attached to the chain's top level.
std::vector<bool> gRunOnChain;

Handle DoLine(SInt16 command) {
  LineBuilder b;
  b.Command(command);
  return b.Take();
}

Handle CommentLine() {
  LineBuilder b;
  b.Comment("note");
  return b.Take();
}

// $0:=<command>: a method that answers a value.
Handle AnswerLine(SInt16 command) {
  LineBuilder b;
  b.Param(0).Assign().Command(command);
  return b.Take();
}

Handle CallLine(std::string_view method) {
  LineBuilder b;
  b.Method(method);
  return b.Take();
}

// Tokenized code of one line for a condition.
Handle CommandCode(SInt16 command) { return DoLine(command); }

std::string Pascal(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

SInt16 Mark(Handle code, SInt16 line) {
  return SInt16(
      platform::ReadBE16(reinterpret_cast<UInt8*>(*language::MethodLines(code)[line - 1])));
}

void SetMark(Handle code, SInt16 line, SInt16 word) {
  platform::WriteBE16(reinterpret_cast<UInt8*>(*language::MethodLines(code)[line - 1]),
                      UInt16(word));
}

// Methods stored in an in-memory structure and run by the interpreter in a
// process of the scheduler, with the break manager installed and a
// recording debugger window that notes where the process stops.
class BreakManagerTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    resFile_ = platform::OpenResFileAtPath(AppResourcePath::ResourceFilePath(), fsRdPerm);
    ASSERT_GT(resFile_, 0);
    ASSERT_NO_FATAL_FAILURE(test::OpenMethodStructure(&volume_));
    // Every user may design: a process may stop in the debugger.
    AddPseudoResource(NewHandleClear(78), 'PRQ7', 0);
    InitCallChainOwner();
    process_ = StartDebuggedProcessForTests();
    ASSERT_NE(process_, nullptr);
    process_->mayInteract = 1;
    shell::LanguageErrorCode() = 0;
    CurrentDebuggerHooks().projectMethod = language::ProjectMethodAt;
    CreateBreakManager();
    InstallBreakManager();
    gCounted = 0;
    gStops.clear();
    gReasons.clear();
    gRunOnChain.clear();
    CurrentLineBreakHooks().stopAtLine = [](SInt16 line, MethodRunState* run) {
      gStops.push_back(line);
      AStackEntry top;
      AStack* chain = RunningCallChain();
      gRunOnChain.push_back(chain && chain->GetEntry(chain->Count() - 1, &top) && top.run == run &&
                            top.run->currentLine == line);
      Str255 reason = {0};
      if (AStack* chain = RunningCallChain()) chain->GetBreakReason(reason, 256);
      gReasons.push_back(Pascal(reason));
      // Going on from the window ends the trace; stepping keeps it.
      if (!gStepOn) shell::CurrentProcessRecord()->tracePending = 0;
    };
    CurrentLineBreakHooks().dismissDebugWindow = [] { ++gDismissed; };
    gDismissed = 0;
    gStepOn = false;
    Script(kTrueCommand, language::test::MakeBoolean(true));
    Script(kFalseCommand, language::test::MakeBoolean(false));
    Script(kNumberCommand, language::test::MakeLongint(1));
    Script(kFailCommand, LangValue{}, nullptr, 17);
    Script(kCountCommand, LangValue{}, [](const language::CommandCallRecord&) { ++gCounted; });
    Script(kOtherCommand, LangValue{});
    Script(kTraceCommand, LangValue{}, [](const language::CommandCallRecord&) {
      language::CommandArgs args;
      args.command = 157;
      language::RunInlineCommand(&args);
    });
    Script(kEndTraceCommand, LangValue{}, [](const language::CommandCallRecord&) {
      language::CommandArgs args;
      args.command = 158;
      language::RunInlineCommand(&args);
    });
  }
  void TearDown() override {
    RemoveBreakManager();
    CurrentLineBreakHooks() = LineBreakHooks{};
    if (process_) shell::ReleaseProcessContext(process_->slot);
    if (methods_) DisposeHandle(methods_);
    language::ResetCommandStandInsForTests();
    test::CloseMethodStructure();
    platform::CloseAllResFiles();
    SchedulerFixture::TearDown();
  }

  static void Script(SInt16 number, LangValue result,
                     void (*action)(const language::CommandCallRecord&) = nullptr,
                     SInt16 error = 0) {
    language::ScriptedCommand& c = language::CommandStandIns().commands[number];
    DisposeValue(&c.result);
    c.result = result;
    c.action = action;
    c.error = error;
  }

  // A project method of the structure with its code as 'CCQ7' codeId.
  void AddMethod(std::string_view name, SInt16 codeId, std::initializer_list<Handle> lines) {
    test::AddProjectMethod(&methods_, name, codeId, lines);
  }

  // The method's code as the method calls load it (registered).
  static Handle Load(SInt16 codeId, SInt16* count = nullptr) {
    SInt16 n = 0;
    Handle code = language::LoadMethodResource(codeId, &n, nullptr);
    if (count) *count = n;
    return code;
  }

  // Loads the method and runs it on a frame of its own, as a call would,
  // then disposes its code.
  void RunMethod(SInt16 codeId) {
    process_->abortRequested = 0;
    test::RunProjectMethod(codeId);
  }

  static ABreakManager& Manager() { return *BreakManager(); }
  static SInt32 AddBreakOn(SInt16 codeId, SInt16 line, bool persistent = true) {
    return Manager().AddBreak(AProcDesc(codeId, true), line, persistent);
  }

  MemoryPseudoResVolume volume_;
  SInt16 resFile_ = -1;
  shell::taskuser* process_ = nullptr;
  Handle methods_ = nullptr;
};

TEST_F(BreakManagerTest, PersistentBreaksAreMarkedInEveryLoadedCopyOfTheirCode) {
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kOtherCommand), DoLine(kOtherCommand)});
  // Two processes each running a loaded copy.
  Handle first = Load(601);
  Handle second = Load(601);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Manager().CodeRegistry().Count(), 2);

  const SInt32 id = AddBreakOn(601, 2);
  ASSERT_GT(id, 0);
  EXPECT_EQ(AddBreakOn(601, 2), 0) << "a second breakpoint on one line";
  EXPECT_EQ(Manager().Breaks().Count(), 1);
  EXPECT_EQ(Mark(first, 2), id);
  EXPECT_EQ(Mark(second, 2), id);
  EXPECT_EQ(Mark(first, 1), 0);
  // A line past the code's end is set but marks nothing.
  const SInt32 beyond = AddBreakOn(601, 9);
  EXPECT_GT(beyond, 0);
  // Code loaded after the breakpoint was set is marked as it registers.
  Handle third = Load(601);
  EXPECT_EQ(Mark(third, 2), id);

  // Clearing writes only over breakpoint marks: a step-out mark stays.
  SetMark(second, 2, kStepOutMark);
  Manager().DeleteBreak(id);
  EXPECT_EQ(Mark(first, 2), 0);
  EXPECT_EQ(Mark(second, 2), kStepOutMark);
  EXPECT_EQ(Mark(third, 2), 0);

  // Removing every breakpoint clears every positive mark, stale ones too.
  const SInt32 again = AddBreakOn(601, 3);
  SetMark(first, 1, 77);
  Manager().RemoveAllBreaks();
  EXPECT_EQ(Manager().Breaks().Count(), 0);
  EXPECT_EQ(Mark(first, 1), 0);
  EXPECT_EQ(Mark(first, 3), 0);
  EXPECT_EQ(Mark(third, 3), 0);
  EXPECT_EQ(Mark(second, 2), kStepOutMark);
  EXPECT_NE(again, 0);

  for (Handle code : {first, second, third}) language::DisposeMethodLines(code);
  EXPECT_EQ(Manager().CodeRegistry().Count(), 0);
}

TEST_F(BreakManagerTest, DisposedCodeIsNeverWrittenAgain) {
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kOtherCommand)});
  // Every block moves when it is resized: a stale handle would be read
  // from freed memory under the sanitizers.
  platform::sim::SetMoveOnResize(true);
  const SInt32 temporary = AddBreakOn(601, 1, false);
  Handle code = Load(601);
  ASSERT_NE(code, nullptr);
  language::DisposeMethodLines(code);
  EXPECT_EQ(Manager().CodeRegistry().Count(), 0);
  // A temporary breakpoint goes with the last code it lived in.
  EXPECT_EQ(Manager().FindBreak(temporary), nullptr);
  // Setting, clearing and removing breakpoints now touch no code.
  const SInt32 id = AddBreakOn(601, 2);
  Manager().DeleteBreak(id);
  AddBreakOn(601, 1);
  Manager().RemoveAllBreaks();
  RunMethod(601);
  platform::sim::SetMoveOnResize(false);
  EXPECT_EQ(Manager().CodeRegistry().Count(), 0);
}

TEST_F(BreakManagerTest, CheckBreakStopsByItsStateConditionAndSkips) {
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kOtherCommand), DoLine(kOtherCommand)});
  struct Row {
    const char* name;
    bool disabled;
    SInt16 condition;  // 0: none
    bool stops;
  };
  for (const Row& row : {Row{"plain", false, 0, true}, Row{"disabled", true, 0, false},
                         Row{"condition true", false, kTrueCommand, true},
                         Row{"condition false", false, kFalseCommand, false},
                         Row{"not a boolean", false, kNumberCommand, true},
                         Row{"failing condition", false, kFailCommand, false}}) {
    SCOPED_TRACE(row.name);
    gStops.clear();
    gReasons.clear();
    Manager().RemoveAllBreaks();
    const SInt32 id = AddBreakOn(601, 2);
    ABreakDesc* brk = Manager().FindBreak(id);
    ASSERT_NE(brk, nullptr);
    brk->SetDisabled(row.disabled);
    if (row.condition) brk->SetCondition(CommandCode(row.condition));
    RunMethod(601);
    EXPECT_EQ(gStops, row.stops ? std::vector<SInt16>{2} : std::vector<SInt16>{});
    if (row.stops) {
      EXPECT_EQ(gReasons, std::vector<std::string>{"Breakpoint"});
    }
    // The condition's error is the debugger's, never the method's.
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    // The method ran on whatever the check said.
    EXPECT_EQ(Manager().CodeRegistry().Count(), 0);
  }
}

TEST_F(BreakManagerTest, AStaleMarkIsClearedByItsLinesFirstRun) {
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kOtherCommand)});
  // A mark with no breakpoint behind it: the check answers false and the
  // interpreter clears it; no stop.
  Handle code = Load(601);
  SetMark(code, 2, 55);
  EXPECT_FALSE(Manager().CheckBreak(nullptr, 55));
  language::DisposeMethodLines(code);
  EXPECT_TRUE(gStops.empty());
}

TEST_F(BreakManagerTest, ASkipCountLetsTheLinePassThatOftenAfterEachAcceptance) {
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kOtherCommand)});
  const SInt32 id = AddBreakOn(601, 2);
  auto runs = [this](int n) {
    std::vector<int> stoppedRuns;
    for (int run = 1; run <= n; ++run) {
      gStops.clear();
      RunMethod(601);
      if (!gStops.empty()) stoppedRuns.push_back(run);
    }
    return stoppedRuns;
  };
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, kBreakpointDialog,
                                platform::Answer{noErr, 1, "vSkipCount=3"});
  EXPECT_TRUE(EditBreakpointDialog(id));
  EXPECT_EQ(runs(5), (std::vector<int>{4, 5}));
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, kBreakpointDialog,
                                platform::Answer{noErr, 1, "vSkipCount=3"});
  EXPECT_TRUE(EditBreakpointDialog(id));
  EXPECT_EQ(runs(4), (std::vector<int>{4}));
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
  platform::sim::EndResponderScript();
}

TEST_F(BreakManagerTest, TheBreakpointDialogAppliesOrTakesBackItsAnswer) {
  AddMethod("M", 601, {DoLine(kOtherCommand)});
  const SInt32 id = AddBreakOn(601, 1);
  ABreakDesc* brk = Manager().FindBreak(id);
  Str255 text = {0};
  std::memcpy(text, "\x04True", 5);
  ASSERT_TRUE(Manager().SetBreakCondition(id, text, 256));
  const std::string normalised = Pascal(text);
  EXPECT_FALSE(normalised.empty());

  platform::sim::BeginResponderScript();
  // Cancelled: what was set before stays.
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "vCondition=" + normalised,
                                platform::CancelAnswer());
  EXPECT_FALSE(EditBreakpointDialog(id));
  brk->GetConditionText(text, 256);
  EXPECT_EQ(Pascal(text), normalised);
  // Accepted: the condition as the code reads, the skip count held to 1000,
  // the marks.
  platform::sim::ExpectQuestion(
      platform::QuestionKind::kModalDialog, kBreakpointDialog,
      platform::Answer{noErr, 1, "vCondition=False\nvSkipCount=5000\nbDisabled=1\ncBreakv6=0"});
  EXPECT_TRUE(EditBreakpointDialog(id));
  brk->GetConditionText(text, 256);
  EXPECT_NE(Pascal(text), normalised);
  EXPECT_EQ(brk->SkipCount(), 1000);
  EXPECT_TRUE(brk->Disabled());
  EXPECT_FALSE(brk->Persistent());
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
  platform::sim::EndResponderScript();

  // The daemon cancels.
  brk->SetDisabled(false);
  EXPECT_FALSE(EditBreakpointDialog(id));
  EXPECT_FALSE(brk->Disabled());
  EXPECT_FALSE(EditBreakpointDialog(id + 100));
}

TEST_F(BreakManagerTest, CatchesStopBeforeTheLinesTheyMatch) {
  AddMethod("Callee", 602, {CommentLine()});
  AddMethod("M", 601,
            {DoLine(kCountCommand), CallLine("Callee"), DoLine(kOtherCommand), CommentLine()});
  struct Row {
    const char* name;
    const char* text;  // the catch as typed
    std::vector<SInt16> stops;
  };
  for (const Row& row : {Row{"method", "Callee", {2}}, Row{"variable", "vWatched", {}},
                         Row{"interprocess variable", "\xD7vWatched", {}}}) {
    SCOPED_TRACE(row.name);
    gStops.clear();
    Manager().RemoveAllCatches();
    std::unique_ptr<ACatchDesc> c = NewCatchFromText(row.text, SInt16(std::strlen(row.text)));
    ASSERT_NE(c, nullptr);
    Manager().AddCatch(std::move(c));
    RunMethod(601);
    EXPECT_EQ(gStops, row.stops);
  }
  // A command catch stops before every line calling its command.
  gStops.clear();
  Manager().RemoveAllCatches();
  ACatchCommand* byCommand = Manager().NewCommandCatch(kOtherCommand);
  RunMethod(601);
  EXPECT_EQ(gStops, (std::vector<SInt16>{3}));
  EXPECT_EQ(gReasons.back().rfind("Catch: ", 0), 0u);
  // Tried from the last: the later catch stops, the earlier one is not
  // reached (its skip is not used up).
  gStops.clear();
  byCommand->SetSkipCount(1);
  ACatchCommand* later = Manager().NewCommandCatch(kOtherCommand);
  RunMethod(601);
  EXPECT_EQ(gStops, (std::vector<SInt16>{3}));
  EXPECT_EQ(byCommand->SkipsLeft(), 1);
  // A later catch held back by its condition lets the earlier one be tried.
  gStops.clear();
  later->SetCondition(CommandCode(kFalseCommand));
  byCommand->SetSkipCount(0);
  byCommand->SetCondition(CommandCode(kTrueCommand));
  RunMethod(601);
  EXPECT_EQ(gStops, (std::vector<SInt16>{3}));
  gStops.clear();
  byCommand->SetDisabled(true);
  RunMethod(601);
  EXPECT_TRUE(gStops.empty());
}

TEST_F(BreakManagerTest, ExpressionCatchesFollowTheTruthOfTheirValue) {
  struct Row {
    const char* name;
    LangValue value;
    bool stops;
  };
  std::vector<Row> rows = {
      {"real 0", language::test::MakeReal(0), false},
      {"real", language::test::MakeReal(0.5), true},
      {"empty text", language::test::MakeText(""), false},
      {"text", language::test::MakeText("x"), true},
      {"false", language::test::MakeBoolean(false), false},
      {"true", language::test::MakeBoolean(true), true},
      {"longint 0", language::test::MakeLongint(0), false},
      {"longint", language::test::MakeLongint(-3), true},
      {"time", language::test::MakeLongint(60, kTimeType), true},
      {"empty fixed string", language::test::MakeFixed(5, ""), false},
      {"fixed string", language::test::MakeFixed(5, "a"), true},
      {"integer", language::test::MakeInteger(4), false},
      {"date", language::test::MakeDate(1, 2, 2000), false},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CatchTruth(row.value), row.stops);
    DisposeValue(&row.value);
  }
  // An expression catch is evaluated before every line and stops at each
  // where it is true; an error is false.
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kCountCommand), DoLine(kOtherCommand)});
  LineBuilder sum;
  sum.Command(kNumberCommand).Op(kOpAdd).Command(kNumberCommand);
  Manager().AddCatch(std::make_unique<ACatchExpression>(Manager().NewId(), sum.Take()));
  RunMethod(601);
  EXPECT_EQ(gStops, (std::vector<SInt16>{1, 2, 3}));
  gStops.clear();
  Manager().RemoveAllCatches();
  Manager().AddCatch(
      std::make_unique<ACatchExpression>(Manager().NewId(), CommandCode(kFailCommand)));
  RunMethod(601);
  EXPECT_TRUE(gStops.empty());
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
}

TEST_F(BreakManagerTest, CodeRunForTheDebuggerIsNeverChecked) {
  // The condition and the expression catch call a method that itself has a
  // breakpoint and calls the catch's own method: without the guard the
  // checks would re-enter without end.
  AddMethod("Probe", 603, {DoLine(kCountCommand), AnswerLine(kFalseCommand)});
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kOtherCommand)});
  AddBreakOn(603, 1);
  const SInt32 id = AddBreakOn(601, 2);
  Str255 condition = {0};
  std::memcpy(condition, "\x05Probe", 6);
  ASSERT_TRUE(Manager().SetBreakCondition(id, condition, 256));
  std::unique_ptr<ACatchDesc> c = NewCatchFromText("Probe = True", 12);
  ASSERT_NE(dynamic_cast<ACatchExpression*>(c.get()), nullptr);
  Manager().AddCatch(std::move(c));
  RunMethod(601);
  // Two lines with the catch's call, one with the condition's.
  EXPECT_EQ(gCounted, 3);
  EXPECT_TRUE(gStops.empty());
  // A process stopped in the debugger is never stopped again.
  process_->inDebugger = 1;
  Manager().RemoveAllCatches();
  Manager().FindBreak(id)->SetCondition(nullptr);
  RunMethod(601);
  process_->inDebugger = 0;
  EXPECT_TRUE(gStops.empty());
}

TEST_F(BreakManagerTest, NewCatchFromTextMakesTheKindTheTextNames) {
  AddMethod("Callee", 602, {DoLine(kOtherCommand)});
  struct Row {
    const char* text;
    OSType tag;  // 0: no catch
    const char* name;
  };
  for (const Row& row :
       {Row{"", 0, ""}, Row{"Callee", kCatchMethodTag, "Callee"},
        Row{"vCount", kCatchVariableTag, "vCount"}, Row{"\xD7vCount", kCatchVariableTag, nullptr},
        Row{"1 + 2", kCatchExpressionTag, nullptr}, Row{"12", 0, ""}}) {
    SCOPED_TRACE(row.text);
    std::unique_ptr<ACatchDesc> c = NewCatchFromText(row.text, SInt16(std::strlen(row.text)));
    if (row.tag == 0) {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetTag(), row.tag);
    Str255 name = {0};
    c->GetName(name, 256);
    if (row.name) {
      EXPECT_EQ(Pascal(name), row.name);
    }
    if (row.tag == kCatchVariableTag) {
      EXPECT_EQ(static_cast<ACatchVariable*>(c.get())->Interprocess(), row.text[0] == '\xD7');
    }
  }
}

// The stream of a list as its resource holds it: the typed stream's header
// and the list.
std::vector<UInt8> ListBytes(SInt32 (ABreakManager::*write)(VStreamVIT*)) {
  VHandleStreamVIT stream;
  EXPECT_EQ(stream.WriteHeader(), 0);
  EXPECT_EQ((BreakManager()->*write)(&stream), 0);
  return DetachedBytes(stream);
}

SInt32 ReadList(SInt32 (ABreakManager::*read)(VStreamVIT*), const std::vector<UInt8>& bytes) {
  Handle block = NewHandle(Size(bytes.size()));
  std::memcpy(*block, bytes.data(), bytes.size());
  VHandleStreamVIT stream;
  stream.SetHandle(block);
  EXPECT_EQ(stream.ReadHeader(), 0);
  return (BreakManager()->*read)(&stream);
}

TEST_F(BreakManagerTest, TheBreakListStreamsPersistentBreaksOnly) {
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kOtherCommand)});
  const SInt32 id = AddBreakOn(601, 2);
  AddBreakOn(601, 1, false);
  Manager().FindBreak(id)->SetSkipCount(2);
  const std::vector<UInt8> golden = {
      0x01, 0x00, 0x00, 0x05,              // the typed stream's header
      0xFF, 0xFF, 0xFF, 0xFE,              // version 2, negated
      0x00, 0x00, 0x00, 0x01,              // one persistent breakpoint
      0xFF, 0xFF,                          // reserved
      0x00, 0x00,                          // enabled
      0x00, 0x02,                          // skip count
      0x00, 0x00, 0x00, 0x00,              // no condition
      0x00, 0x02,                          // line
      0x00, 0x01,                          // kind
      0x00, 0x01, 0x02, 0x59, 0x00, 0x01,  // project method 601
  };
  EXPECT_EQ(ListBytes(&ABreakManager::WriteBreakList), golden);

  // Read back: new ids, persistent, the skip count kept.
  ASSERT_EQ(ReadList(&ABreakManager::ReadBreakList, golden), 0);
  ASSERT_EQ(Manager().Breaks().Count(), 1);
  ABreakDesc* read = Manager().Breaks().At(0);
  EXPECT_NE(read->Id(), id);
  EXPECT_TRUE(read->Persistent());
  EXPECT_EQ(read->Line(), 2);
  EXPECT_EQ(read->SkipCount(), 2);
  Str255 name = {0};
  read->GetName(name, 256);
  EXPECT_EQ(Pascal(name), "M, line 2");

  // A method that no longer resolves drops its breakpoint.
  std::vector<UInt8> gone = golden;
  gone[29] = 0x77;
  ASSERT_EQ(ReadList(&ABreakManager::ReadBreakList, gone), 0);
  EXPECT_EQ(Manager().Breaks().Count(), 0);
}

TEST_F(BreakManagerTest, DamagedListsReadAsEmpty) {
  AddMethod("M", 601, {DoLine(kOtherCommand)});
  AddBreakOn(601, 1);
  Manager().NewCommandCatch(kOtherCommand);
  const std::vector<UInt8> breaks = ListBytes(&ABreakManager::WriteBreakList);
  const std::vector<UInt8> catches = ListBytes(&ABreakManager::WriteCatchList);
  struct Row {
    const char* name;
    bool catchList;
    size_t offset;  // where the change goes; the header is 4 bytes
    std::vector<UInt8> bytes;
    size_t cutTo;  // 0: not cut
  };
  const Row rows[] = {
      {"positive version", false, 4, {0x00, 0x00, 0x00, 0x02}, 0},
      {"older break list", false, 4, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"older catch list", true, 4, {0xFF, 0xFF, 0xFF, 0xFE}, 0},
      {"unknown tag", true, 12, {'X', 'X', 'X', 'X'}, 0},
      {"cut break list", false, 0, {}, 20},
      {"cut catch list", true, 0, {}, 20},
      // A count no stream of this size can hold: refused before anything is
      // made for it.
      {"huge break count", false, 8, {0x7F, 0xFF, 0xFF, 0xFF}, 0},
      {"huge catch count", true, 8, {0x40, 0x00, 0x00, 0x00}, 0},
      {"negative count", false, 8, {0xFF, 0xFF, 0xFF, 0xF0}, 0},
      {"huge condition", false, 18, {0x7F, 0xFF, 0xFF, 0xFF}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<UInt8> bytes = row.catchList ? catches : breaks;
    std::copy(row.bytes.begin(), row.bytes.end(), bytes.begin() + long(row.offset));
    if (row.cutTo) bytes.resize(row.cutTo);
    AddBreakOn(601, 1);
    Manager().NewCommandCatch(kOtherCommand);
    const SInt32 err = ReadList(
        row.catchList ? &ABreakManager::ReadCatchList : &ABreakManager::ReadBreakList, bytes);
    EXPECT_NE(err, 0);
    if (row.name == std::string("unknown tag")) {
      EXPECT_EQ(err, -108);
    }
    EXPECT_EQ(row.catchList ? Manager().Catches().Count() : Manager().Breaks().Count(), 0);
  }
}

TEST_F(BreakManagerTest, TheCatchListStreamsEveryKindWithItsTag) {
  Manager().NewCommandCatch(41);
  Manager().AddCatch(std::make_unique<ACatchMethod>(Manager().NewId(),
                                                    reinterpret_cast<ConstStr255Param>("\x03Hit")));
  Manager().AddCatch(std::make_unique<ACatchVariable>(
      Manager().NewId(), reinterpret_cast<ConstStr255Param>("\x01v"), true));
  const std::vector<UInt8> golden = {
      0x01, 0x00, 0x00, 0x05,  // header
      0xFF, 0xFF, 0xFF, 0xFD,  // version 3, negated
      0x00, 0x00, 0x00, 0x03,  // three catches
      'C',  'o',  'm',  'm',  0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x29,  // command 41
      'M',  'e',  't',  'h',  0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x03, 'H',  'i',  't',  // the name
      'V',  'a',  'r',  'i',  0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x01,  // interprocess
      0x00, 0x01, 'v',
  };
  EXPECT_EQ(ListBytes(&ABreakManager::WriteCatchList), golden);
  const SInt32 lastId = Manager().Catches().At(2)->Id();
  ASSERT_EQ(ReadList(&ABreakManager::ReadCatchList, golden), 0);
  ASSERT_EQ(Manager().Catches().Count(), 3);
  EXPECT_GT(Manager().Catches().At(0)->Id(), lastId);
  EXPECT_EQ(static_cast<ACatchCommand*>(Manager().Catches().At(0))->Command(), 41);
  Str255 name = {0};
  Manager().Catches().At(1)->GetName(name, 256);
  EXPECT_EQ(Pascal(name), "Hit");
  EXPECT_TRUE(static_cast<ACatchVariable*>(Manager().Catches().At(2))->Interprocess());
  EXPECT_EQ(ListBytes(&ABreakManager::WriteCatchList), golden);
}

TEST_F(BreakManagerTest, ListsAreKeptPerUserInTheStructure) {
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kOtherCommand)});
  AddBreakOn(601, 2);
  Manager().NewCommandCatch(kOtherCommand);
  ASSERT_EQ(Manager().SaveBreaks(), noErr);
  ASSERT_EQ(Manager().SaveCatches(), noErr);
  // Without security the lists are user 1's.
  EXPECT_NE(GetPseudoResource(kBreakListType, 1, true), nullptr);
  EXPECT_NE(GetPseudoResource(kCatchListType, 1, true), nullptr);
  // Another user's lists are his own: user 2's is a catch list of its own.
  Handle other = GetPseudoResource(kCatchListType, 1, true);
  ASSERT_EQ(HandToHand(&other), noErr);
  AddPseudoResource(other, kCatchListType, 2);
  LoadBreakAndCatchLists();
  EXPECT_EQ(Manager().Breaks().Count(), 1);
  EXPECT_EQ(Manager().Catches().Count(), 1);
  // The loaded catch stops before both lines, the loaded breakpoint (marked
  // in the code loaded afterwards) once more on the second.
  RunMethod(601);
  EXPECT_EQ(gStops, (std::vector<SInt16>{1, 2}));
  EXPECT_EQ(gReasons.back(), "Breakpoint");
  // Saving again replaces the resource; closing clears the breakpoints.
  Manager().RemoveAllCatches();
  ASSERT_EQ(Manager().SaveCatches(), noErr);
  LoadBreakAndCatchLists();
  EXPECT_EQ(Manager().Catches().Count(), 0);
  ClearBreakAndCatchLists();
  EXPECT_EQ(Manager().Breaks().Count(), 0);
}

TEST_F(BreakManagerTest, TraceStopsBeforeTheNextLineUntilEndTrace) {
  AddMethod("M", 601,
            {DoLine(kTraceCommand), CommentLine(), DoLine(kOtherCommand), DoLine(kEndTraceCommand),
             DoLine(kOtherCommand)});
  gStepOn = true;
  RunMethod(601);
  // Line by line from the one after TRACE (the comment passed over), up to
  // END TRACE's own line; none after it.
  EXPECT_EQ(gStops, (std::vector<SInt16>{3, 4}));
  EXPECT_EQ(gReasons.front(), "TRACE command");
  // The chain's level holds the run the debugger stopped in.
  EXPECT_EQ(gRunOnChain, (std::vector<bool>{true, true}));
  EXPECT_EQ(gDismissed, 1);
  EXPECT_EQ(process_->tracePending, 0);

  // END TRACE without TRACE: nothing stops.
  gStops.clear();
  AddMethod("N", 602, {DoLine(kEndTraceCommand), DoLine(kOtherCommand)});
  RunMethod(602);
  EXPECT_TRUE(gStops.empty());

  // While the chain ignores TRACE, only a project method pushed on an
  // empty chain listens again.
  gStops.clear();
  PushDBProcDesc(1);
  RunningCallChain()->SetIgnoreTrace(true);
  RunMethod(601);
  EXPECT_TRUE(gStops.empty());
  PopCodeDesc();
  RunMethod(601);
  EXPECT_EQ(gStops, (std::vector<SInt16>{3, 4}));
}

TEST_F(BreakManagerTest, ATraceRequestedByAnotherProcessStopsThatOne) {
  AddMethod("M", 601, {DoLine(kOtherCommand), DoLine(kOtherCommand)});
  // The request, as the process list sends it, names the process by number.
  RequestTrace(kTraceUserRequest, process_->slot);
  RunMethod(601);
  EXPECT_EQ(gStops, (std::vector<SInt16>{1}));
  EXPECT_EQ(gReasons.front(), "Trace requested");
  gStops.clear();
  for (SInt16 number : {SInt16(-1), SInt16(99)}) RequestTrace(kTraceUserRequest, number);
  RunMethod(601);
  EXPECT_TRUE(gStops.empty());
}

class RecordingView : public shell::VMsgHandler {
 public:
  RecordingView(std::vector<int>* log, int name) : log_(log), name_(name) {}
  bool DoCommand(void*, SInt32 command, shell::MsgWord = 0, shell::MsgWord = 0) override {
    if (command == kBreakListChangedCommand) log_->push_back(name_);
    return true;
  }

 private:
  std::vector<int>* log_;
  int name_;
};

TEST_F(BreakManagerTest, ViewsHearOfChangesLastRegisteredFirst) {
  AddMethod("M", 601, {DoLine(kOtherCommand)});
  std::vector<int> log;
  RecordingView first(&log, 1);
  RecordingView second(&log, 2);
  Manager().AddView(&first);
  Manager().AddView(&second);
  const SInt32 id = AddBreakOn(601, 1);
  EXPECT_EQ(log, (std::vector<int>{2, 1}));
  Manager().RemoveView(&second);
  log.clear();
  Manager().ToggleBreak(id);
  EXPECT_EQ(log, (std::vector<int>{1}));
  Manager().RemoveView(&first);
}

TEST_F(BreakManagerTest, LowMemoryEventsAreCountedPerPeriod) {
  auto release = CurrentLowMemoryStages().debuggerReleaseMemory;
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release(0, 1000), 0);  // frees nothing
  EXPECT_EQ(release(0, 1000), 0);
  EXPECT_EQ(Manager().LastPeriodLowMemoryEvents(), 0);
  clock_.AdvanceTicks(kLowMemoryPeriodTicks + 1);
  EXPECT_EQ(release(0, 1000), 0);
  EXPECT_EQ(Manager().LastPeriodLowMemoryEvents(), 3);
  release(0, 1000);
  clock_.AdvanceTicks(kLowMemoryPeriodTicks);
  release(0, 1000);
  EXPECT_EQ(Manager().LastPeriodLowMemoryEvents(), 3) << "a period of exactly 3600 ticks goes on";
}

}  // namespace
}  // namespace debugger
