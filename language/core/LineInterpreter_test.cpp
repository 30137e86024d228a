#include "language/core/LineInterpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/CPseudoResManager.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "language/core/CommandStandIns.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace language {
namespace {

using test::LineBuilder;
using test::MethodBuilder;
using test::PStr;

// Commands the methods of these tests call: conditions with scripted
// results, and statements that only leave their number in the record.
enum : SInt16 {
  kTrueCommand = 9101,
  kFalseCommand = 9102,
  kNumberCommand = 9103,     // a longint, not a boolean
  kIntegerCommand = 9104,    // an integer (type 8) value, 0
  kTextCommand = 9105,       // a text value
  kSeeLoopCommand = 9110,    // notes the value of $i
  kFailCommand = 9111,       // raises kFailCode
  kStopLoopCommand = 9112,   // sets $go to False after two calls
  kAbortCommand = 9113,      // the user aborts in the debugger
  kEditCommand = 9114,       // the runtime error dialog's Edit
  kShrinkEndCommand = 9115,  // sets $n to 1
  kSeeErrorCommand = 9116,   // notes the variable ERROR
  kHandlerFailCommand = 9117,
};
constexpr SInt16 kFailCode = 17;

std::vector<double> gSeen;
std::vector<SInt32> gErrorsSeen;
int gStopLoopCalls = 0;
int gYields = 0;
SInt16 gHandlerFailCode = 0;

double LocalNumber(std::string_view name) {
  LangValue v;
  GetVariableByName(kLocalScope, PStr(name), &v, 0);
  switch (v.type) {
    case kRealType: return v.real;
    case kLongintType:
    case kTimeType: return v.longint;
    case kIntegerType: return v.integer;
    case kInt64Type: return Int64ToReal(&v.int64);
    default: return -999;
  }
}

void SetLocal(std::string_view name, LangValue value) {
  SetVariableByName(kLocalScope, PStr(name), &value, 0);
}

// The statement commands run, in order (conditions left out).
std::vector<SInt16> Statements() {
  std::vector<SInt16> ran;
  for (const CommandCallRecord& call : CommandStandIns().calls)
    if (call.number < 9100) ran.push_back(call.number);
  return ran;
}

// One line in a few words. A condition operand is T, F, N (a number), or the
// name of a local variable; "do n" runs statement command n.
//   "if X" "else" "endif" "case" ": X" "endcase" "while X" "endwhile"
//   "repeat" "until X" "endfor" "do n" "# text" "" (an empty line)
Handle Line(std::string_view words) {
  LineBuilder b;
  auto operand = [&b](std::string_view x) {
    if (x == "T") return void(b.Command(kTrueCommand));
    if (x == "F") return void(b.Command(kFalseCommand));
    if (x == "N") return void(b.Command(kNumberCommand));
    b.Local(x);
  };
  auto rest = [&](size_t keyword) { return words.substr(std::min(words.size(), keyword + 1)); };
  if (words.rfind("if ", 0) == 0) {
    b.If();
    operand(rest(2));
  } else if (words == "else") {
    b.Else();
  } else if (words == "endif") {
    b.EndIf();
  } else if (words == "case") {
    b.CaseOf();
  } else if (words.rfind(": ", 0) == 0) {
    b.Branch();
    operand(rest(1));
  } else if (words == "endcase") {
    b.EndCase();
  } else if (words.rfind("while ", 0) == 0) {
    b.While();
    operand(rest(5));
  } else if (words == "endwhile") {
    b.EndWhile();
  } else if (words == "repeat") {
    b.Repeat();
  } else if (words.rfind("until ", 0) == 0) {
    b.Until();
    operand(rest(5));
  } else if (words == "endfor") {
    b.EndFor();
  } else if (words.rfind("do ", 0) == 0) {
    b.Command(SInt16(std::stoi(std::string(rest(2)))));
  } else if (words.rfind("# ", 0) == 0) {
    b.Comment(rest(1));
  } else if (words.rfind("set ", 0) == 0) {
    // "set v X": $v := X, where X is T, F, N, int, text or a number.
    const std::string_view what = rest(3);
    const size_t space = what.find(' ');
    b.Local(what.substr(0, space)).Assign();
    const std::string_view x = what.substr(space + 1);
    if (x == "int") {
      b.Command(kIntegerCommand);
    } else if (x == "text") {
      b.Command(kTextCommand);
    } else if (!x.empty() && x[0] >= '0' && x[0] <= '9') {
      b.Long(std::stoi(std::string(x)));
    } else {
      operand(x);
    }
  }
  return b.Take();
}

// For($i;start;end[;step]) with constant bounds.
Handle ForLine(LangValue start, LangValue end, const LangValue* step = nullptr) {
  LineBuilder b;
  auto constant = [&b](const LangValue& v) {
    if (v.type == kRealType) b.Real(v.real);
    if (v.type == kLongintType) b.Long(v.longint);
    if (v.type == kInt64Type) b.Int64(Int64Value(v.int64));
  };
  b.For().Open().Local("i").Sep();
  constant(start);
  b.Sep();
  constant(end);
  if (step) {
    b.Sep();
    constant(*step);
  }
  b.Close();
  return b.Take();
}

void Script(SInt16 number, LangValue result, void (*action)(const CommandCallRecord&) = nullptr,
            SInt16 error = 0) {
  ScriptedCommand& c = CommandStandIns().commands[number];
  DisposeValue(&c.result);
  c.result = result;
  c.action = action;
  c.error = error;
}

// The running code is a process context of the main fiber with its call
// chain, as the server makes it; the structure is open in memory for the
// methods the error-handling tests call by name.
class LineInterpreterTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    structure_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
    debugger::InitCallChainOwner();
    auto& s = shell::CurrentShellServices();
    s.startProcessDebugger = debugger::InitProcessDebugger;
    s.releaseProcessDebugger = debugger::ReleaseProcessDebugger;
    const SInt16 slot = shell::StartProcess(nullptr, 1, 0, reinterpret_cast<const UInt8*>("\x01p"),
                                            0, shell::kDefaultProcessKind, true);
    ASSERT_GT(slot, 0);
    process_ = shell::GetContextAt(slot);
    ASSERT_EQ(shell::CurrentProcessRecord(), process_);
    // Errors are recorded, never asked about.
    process_->mayInteract = 0;
    shell::LanguageErrorCode() = 0;
    gSeen.clear();
    gErrorsSeen.clear();
    gStopLoopCalls = 0;
    gYields = 0;
    gHandlerFailCode = 0;
    // A method that runs away (a fault under test) is ended as the quit
    // sequence would end it.
    LangHooks().yieldIfSliceExpired = [] {
      if (++gYields > 10000) shell::CurrentProcessRecord()->abortRequested = 1;
    };
    Script(kTrueCommand, test::MakeBoolean(true));
    Script(kFalseCommand, test::MakeBoolean(false));
    Script(kNumberCommand, test::MakeLongint(1));
    Script(kIntegerCommand, test::MakeInteger(0));
    Script(kTextCommand, test::MakeText("x"));
    Script(kSeeLoopCommand, LangValue{},
           [](const CommandCallRecord&) { gSeen.push_back(LocalNumber("i")); });
    Script(kFailCommand, LangValue{}, nullptr, kFailCode);
    Script(kStopLoopCommand, LangValue{}, [](const CommandCallRecord&) {
      if (++gStopLoopCalls == 2) SetLocal("go", test::MakeBoolean(false));
    });
    Script(kAbortCommand, LangValue{}, [](const CommandCallRecord&) {
      shell::CurrentProcessRecord()->debuggerAbortRequest = 1;
    });
    Script(kEditCommand, LangValue{},
           [](const CommandCallRecord&) { MethodCalls().editRequest = 1; });
    Script(kShrinkEndCommand, LangValue{},
           [](const CommandCallRecord&) { SetLocal("n", test::MakeLongint(1)); });
    Script(kSeeErrorCommand, LangValue{}, [](const CommandCallRecord&) {
      LangValue v;
      GetVariableByName(kProcessScope, PStr("ERROR"), &v, 0);
      gErrorsSeen.push_back(v.type == kLongintType ? v.longint : SInt32(v.real));
    });
    Script(kHandlerFailCommand, LangValue{}, [](const CommandCallRecord&) {
      if (gHandlerFailCode) shell::LanguageErrorCode() = gHandlerFailCode;
    });
  }
  void TearDown() override {
    if (process_) shell::ReleaseProcessContext(process_->slot);
    if (methods_) DisposeHandle(methods_);
    ResetCommandStandInsForTests();
    language::ResetForTests();
    debugger::ResetForTests();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_base::ResetForTests();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    SchedulerFixture::TearDown();
  }

  // Runs the method as the method calls would: on a frame of its own that
  // is current for the run, with room for $0.
  void Run(MethodBuilder& method, SInt16 methodId = 1) {
    const SInt16 count = method.Count();
    Handle code = method.Take();
    MethodFrame frame;
    frame.parameters = NewHandleClear(Size(sizeof(LangValue)));
    new (*frame.parameters) LangValue;
    frame.methodId = methodId;
    MethodFrame* caller = CurrentMethodFrame();
    CurrentMethodFrame() = &frame;
    RunInterpretedMethod(&frame, methodId, code, count);
    CurrentMethodFrame() = caller;
    DisposeValue(reinterpret_cast<LangValue*>(*frame.parameters));
    DisposeHandle(frame.parameters);
    DisposeMethodLines(code);
  }
  void Run(std::initializer_list<std::string_view> lines) {
    MethodBuilder m;
    for (std::string_view words : lines) m.Add(Line(words));
    Run(m);
  }

  // A project method of the structure, by name, with its code stored as
  // 'CCQ7' `codeId`.
  void AddProjectMethod(std::string_view name, SInt16 codeId, MethodBuilder& code) {
    Handle data = code.ResourceData();
    ASSERT_NE(data, nullptr);
    AddPseudoResource(data, kMethodCodeType, codeId);
    const SInt16 n = ProjectMethodList().count;
    if (!methods_) methods_ = NewHandleClear(0);
    SetHandleSize(methods_, Size(n + 1) * kMethodEntrySize);
    UInt8* entry = reinterpret_cast<UInt8*>(*methods_) + n * kMethodEntrySize;
    std::memset(entry, 0, kMethodEntrySize);
    entry[0] = UInt8(name.size());
    std::memcpy(entry + 1, name.data(), name.size());
    platform::WriteBE16(entry + kMethodEntryCodeId, UInt16(codeId));
    ProjectMethodList().table = methods_;
    ProjectMethodList().count = SInt16(n + 1);
    BuildMethodIndex(true);
  }
  // The error-handling method "OnErr": notes ERROR, then raises
  // gHandlerFailCode when it is set.
  void ArmErrorMethod() {
    MethodBuilder handler;
    handler.Add(Line("do " + std::to_string(kSeeErrorCommand)));
    handler.Add(Line("do " + std::to_string(kHandlerFailCommand)));
    AddProjectMethod("OnErr", 500, handler);
    std::memcpy(ErrorMethodName(*process_), "\x05OnErr", 6);
    ErrorMethodArmed(*process_) = 1;
  }

  MemoryPseudoResVolume volume_;
  SInt16 structure_ = 0;
  shell::taskuser* process_ = nullptr;
  Handle methods_ = nullptr;
};

std::string Do(SInt16 n) { return "do " + std::to_string(n); }








TEST_F(LineInterpreterTest, AnEmptyMethodOnlyStartsAndEnds) {
  static std::vector<std::string> log;
  log.clear();
  DebugLog().beginMethod = [](SInt16 id) { log.push_back("begin " + std::to_string(id)); };
  DebugLog().endMethod = [](SInt16 id) { log.push_back("end " + std::to_string(id)); };
  auto* callerLocals = new VQ7Variables;
  SetLocalVariableTable(callerLocals);
  const SInt32 handles = platform::sim::LiveHandleCount();
  MethodBuilder m;
  Run(m, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"begin 7", "end 7"}));
  EXPECT_EQ(gYields, 0);
  EXPECT_EQ(LocalVariableTable(), callerLocals);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  SetLocalVariableTable(nullptr);
  callerLocals->Release();
}




// The structure gives every user design access, so the process may stop in
// the debugger; a recording debugger window notes where it stops.
class LineInterpreterTraceTest : public LineInterpreterTest {
 protected:
  void SetUp() override {
    LineInterpreterTest::SetUp();
    AddPseudoResource(NewHandleClear(78), 'PRQ7', 0);
    process_->mayInteract = 1;
    stops_.clear();
    moveBackOnce_ = false;
    debugger::CurrentLineBreakHooks().stopAtLine = [](SInt16 line, MethodRunState* run) {
      stops_.push_back(line);
      loopStacks_.push_back(
          {run->loopStack ? SInt32(GetHandleSize(run->loopStack) / Size(sizeof(LoopStackEntry)))
                          : -1,
           run->loopDepth});
      if (moveBackOnce_ && line == run->lineCount + 1) {
        moveBackOnce_ = false;
        run->currentLine = 2;
      }
    };
  }
  static std::vector<SInt16> stops_;
  static std::vector<std::pair<SInt32, SInt16>> loopStacks_;
  static bool moveBackOnce_;
};
std::vector<SInt16> LineInterpreterTraceTest::stops_;
std::vector<std::pair<SInt32, SInt16>> LineInterpreterTraceTest::loopStacks_;
bool LineInterpreterTraceTest::moveBackOnce_ = false;

TEST_F(LineInterpreterTraceTest, TheTraceStopsOnlyWhenEveryConditionHolds) {
  struct Row {
    const char* name;
    UInt8 trace;
    SInt16 firstLineMark;
    bool designAccess;
    UInt8 modal;
    UInt8 mayInteract;
    bool moveBack;
    bool flow;
    std::vector<SInt16> stops;
  };
  // 1 a comment, 2 do 1, 3 empty, 4 do 2; 5 is the end of the method.
  const Row rows[] = {
      {"no trace", 0, 0, true, 0, 1, false, false, {}},
      {"trace skips comments and empty lines", 1, 0, true, 0, 1, false, false, {2, 4, 5}},
      {"a step-out mark stops even on a comment",
       0,
       debugger::kStepOutMark,
       true,
       0,
       1,
       false,
       false,
       {1, 2, 4, 5}},
      {"no design access", 1, 0, false, 0, 1, false, false, {}},
      {"in a modal dialog", 1, 0, true, 1, 1, false, false, {}},
      {"may not interact", 1, 0, true, 0, 0, false, false, {}},
      // Moved back to line 2 at the end: line 2 is not stopped at again.
      {"resumed from the end", 1, 0, true, 0, 1, true, false, {2, 4, 5, 4, 5}},
      {"flow code never stops", 1, 0, true, 0, 1, false, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    stops_.clear();
    moveBackOnce_ = row.moveBack;
    process_->tracePending = row.trace;
    process_->inModalDialog = row.modal;
    process_->mayInteract = row.mayInteract;
    if (!row.designAccess) {
      Handle prefs = GetPseudoResource('PRQ7', 0, true);
      RemovePseudoResource(prefs);
      DisposeHandle(prefs);
    }
    MethodBuilder m(row.flow ? MethodBuilder::kFlow : MethodBuilder::kText);
    m.Add(Line("# a note"));
    m.Add(Line("do 1"));
    m.Add(Line(""));
    m.Add(Line("do 2"));
    if (row.flow) {
      for (SInt16 n = 1; n <= 4; ++n) m.Link(n, SInt16(n + 1));
    } else {
      platform::WriteBE16(*m.Line(1) + kLineWordBreakOrNext, UInt16(row.firstLineMark));
    }
    Run(m);
    EXPECT_EQ(stops_, row.stops);
    if (!row.designAccess) AddPseudoResource(NewHandleClear(78), 'PRQ7', 0);
  }
  process_->tracePending = 0;
}

TEST_F(LineInterpreterTraceTest, AStaleBreakpointIsClearedByTheLinesFirstRun) {
  MethodBuilder m;
  m.Add(Line("do 1"));
  m.Add(Line("do 2"));
  platform::WriteBE16(*m.Line(2) + kLineWordBreakOrNext, 7);
  const SInt16 count = m.Count();
  Handle code = m.Take();
  MethodFrame frame;
  CurrentMethodFrame() = &frame;
  RunInterpretedMethod(&frame, 1, code, count);
  CurrentMethodFrame() = nullptr;
  EXPECT_EQ(platform::ReadBE16(*MethodLines(code)[1] + kLineWordBreakOrNext), 0);
  EXPECT_EQ(stops_, std::vector<SInt16>{});
  DisposeMethodLines(code);
}

}  // namespace
}  // namespace language
