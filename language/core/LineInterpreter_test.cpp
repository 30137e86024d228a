/*
 * Runs small methods, built token by token, through the interpreter and checks which statements
 * ran, which error code was left and where the debugger would have stopped. The method lines call
 * scripted commands: these supply the conditions, raise errors or change local variables in
 * mid-run, and the record of their calls is the evidence most checks read. One fixture starts a
 * debugged process and runs each method on a frame of its own; a second builds on it with a stop
 * hook that notes every debugger stop. The last fixture sets up a process by hand, with a table
 * and a current record, and enters through the method calls instead of straight into the
 * interpreter. Command scripts, counters and hooks are global state, so set-up installs them
 * afresh and tests that loop over rows clear the call record between runs.
 */
#include "language/core/LineInterpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "language/core/CommandStandIns.h"
#include "language/core/DebuggedProcessTestSupport.h"
#include "language/core/Expressions.h"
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
  // These numbers lie above 9100 on purpose: Statements() drops every call from 9100 up, so the
  // helpers never show in the expected lists. A statement whose run is to be checked needs a
  // smaller number, as in "do 1".
  kTrueCommand = 9101,
  kFalseCommand = 9102,
  kNumberCommand = 9103,     // a longint, not a boolean
  kIntegerCommand = 9104,    // an integer (type 8) value, 0
  kTextCommand = 9105,       // a text value
  kSeeLoopCommand = 9110,    // notes the value of $i
  kFailCommand = 9111,       // raises kFailCode
  kStopLoopCommand = 9112,   // at its second call: $go := False, $done := True
  kAbortCommand = 9113,      // the user aborts in the debugger
  kEditCommand = 9114,       // the runtime error dialog's Edit
  kShrinkEndCommand = 9115,  // sets $n to 1
  kSeeErrorCommand = 9116,   // notes the variable ERROR
  // Raises gHandlerFailCode when that is not 0; otherwise it does nothing.
  kHandlerFailCommand = 9117,
  kDeclareCommand = 9118,  // declares $i: its type no longer changes
};
constexpr SInt16 kFailCode = 17;

// The command actions and hooks are plain function pointers whose lambdas capture nothing, so what
// they note has to live in globals. SetUp clears them all for each test.
std::vector<double> gSeen;
std::vector<SInt32> gErrorsSeen;
int gStopLoopCalls = 0;
int gYields = 0;
SInt16 gHandlerFailCode = 0;

// Reads a local variable of the method that is running, so it is only useful from a command's
// action. A type that is not a number gives -999, which no row expects, so a wrong type shows up
// as a failed comparison.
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

// Writes into the local table that is current at the call; called from a command's action, that is
// the table of the running method.
void SetLocal(std::string_view name, LangValue value) {
  SetVariableByName(kLocalScope, PStr(name), &value, 0);
}

// The statement commands run, in order (conditions left out).
std::vector<SInt16> Statements() {
  // Example: a run of "do 1", command 9112 and "do 2" yields {1, 2}.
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
  // Words that match no branch below leave the builder untouched, which is how "" becomes an empty
  // line. A misspelt keyword therefore also gives an empty line and no failure here.
  LineBuilder b;
  auto operand = [&b](std::string_view x) {
    if (x == "T") return void(b.Command(kTrueCommand));
    if (x == "F") return void(b.Command(kFalseCommand));
    if (x == "N") return void(b.Command(kNumberCommand));
    b.Local(x);
  };
  // Cuts off the keyword and the blank after it: for "if T", rest(2) is "T". The minimum keeps
  // substr from throwing when nothing follows the keyword.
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
    // Both a name and a value must be given. Without a blank, find returns npos, npos + 1 wraps to
    // 0, and "set go" would turn into $go := $go.
    const size_t space = what.find(' ');
    b.Local(what.substr(0, space)).Assign();
    const std::string_view x = what.substr(space + 1);
    if (x == "int") {
      b.Command(kIntegerCommand);
    } else if (x == "text") {
      b.Command(kTextCommand);
    } else if (!x.empty() && x[0] >= '0' && x[0] <= '9') {
      // Only a leading digit makes a constant. A text such as "-1" falls to operand() and is taken
      // for the name of a local variable.
      b.Long(std::stoi(std::string(x)));
    } else {
      operand(x);
    }
  }
  return b.Take();
}

// For($i;start;end[;step]) with constant bounds.
Handle ForLine(LangValue start, LangValue end, const LangValue* step = nullptr) {
  // The constants are written as tokens of their own type, since the loop's arithmetic depends on
  // it. A bound of a type other than real, longint or 8-byte integer adds no token at all and
  // would leave that part of the For empty.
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

// Sets what a command does from now on, replacing an earlier script for the same number; tests use
// this to override what SetUp installed. The result held before is disposed first, as the
// assignment would otherwise lose what it owns.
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
  // The process is started only after the structure file and the call chain owner exist. A failed
  // ASSERT returns from here early, so TearDown must cope with a fixture that is only partly
  // built.
  void SetUp() override {
    SchedulerFixture::SetUp();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    structure_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
    debugger::InitCallChainOwner();
    process_ = StartDebuggedProcessForTests();
    ASSERT_NE(process_, nullptr);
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
      // Run() sets the count back to 0, so the limit of 10000 holds for each run by itself. The
      // methods here need far fewer yields; a loop that never ends gets its abort request instead
      // of hanging the test program.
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
      // The first call leaves the variables alone and the second ends the loop, so a loop on $go
      // or $done runs its body exactly twice. That is where the expected {1, 1, 2} of several rows
      // comes from.
      if (++gStopLoopCalls != 2) return;
      SetLocal("go", test::MakeBoolean(false));
      SetLocal("done", test::MakeBoolean(true));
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
      // ERROR is read as a longint when it has that type and as a real otherwise; a value of a
      // third type would give a meaningless number here.
      gErrorsSeen.push_back(v.type == kLongintType ? v.longint : SInt32(v.real));
    });
    Script(kDeclareCommand, LangValue{},
           [](const CommandCallRecord&) { LocalVariableTable()->SetTypeLocked(PStr("i"), true); });
    // The code is set from the action, not as the script's fixed error, because the rows change
    // gHandlerFailCode after the command has been scripted.
    Script(kHandlerFailCommand, LangValue{}, [](const CommandCallRecord&) {
      if (gHandlerFailCode) shell::LanguageErrorCode() = gHandlerFailCode;
    });
  }
  void TearDown() override {
    // The process goes first, while the structure and the language state it was started with still
    // exist; the base fixture goes last, the reverse of SetUp. Both pointers are tested because
    // SetUp may have stopped halfway.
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
    // The yield count and the abort request are per run: a request left by a runaway method would
    // otherwise end the next one as well.
    gYields = 0;
    process_->abortRequested = 0;
    // The count has to be read before Take() hands the lines over. It also tells the form of the
    // code: negative for text, positive for flow.
    const SInt16 count = method.Count();
    Handle code = method.Take();
    MethodFrame frame;
    // One element is enough, as these methods are called without parameters and only $0 needs a
    // place. The cleared bytes are then constructed as a real LangValue, so that it can be
    // disposed like any other value.
    frame.parameters = NewHandleClear(Size(sizeof(LangValue)));
    new (*frame.parameters) LangValue;
    frame.methodId = methodId;
    // The frame lives on this function's stack, so the caller's frame must be current again before
    // returning; otherwise the global would point at a dead object.
    MethodFrame* caller = CurrentMethodFrame();
    CurrentMethodFrame() = &frame;
    RunInterpretedMethod(&frame, methodId, code, count);
    CurrentMethodFrame() = caller;
    // The value goes before the handle that contains it, since disposing the handle frees only the
    // bytes of the element and not what the value may own. The lines are still this function's
    // after the run, so it disposes them too.
    DisposeValue(reinterpret_cast<LangValue*>(*frame.parameters));
    DisposeHandle(frame.parameters);
    DisposeMethodLines(code);
  }
  void Run(std::initializer_list<std::string_view> lines) {
    // Text code only: the lines are given no links, so control flow has to be found by scanning.
    MethodBuilder m;
    for (std::string_view words : lines) m.Add(Line(words));
    Run(m);
  }

  // A project method of the structure, by name, with its code stored as
  // 'CCQ7' `codeId`.
  void AddProjectMethod(std::string_view name, SInt16 codeId, MethodBuilder& code) {
    // Adds one fixed-size entry to the end of the method table: a length byte with the name's
    // characters, and the code resource's number in big-endian order. The name must fit its place
    // in the entry; nothing here checks that.
    Handle data = code.ResourceData();
    ASSERT_NE(data, nullptr);
    AddPseudoResource(data, kMethodCodeType, codeId);
    const SInt16 n = ProjectMethodList().count;
    if (!methods_) methods_ = NewHandleClear(0);
    SetHandleSize(methods_, Size(n + 1) * kMethodEntrySize);
    // The address is taken only after the resize, because growing a handle may move its block and
    // leave an earlier pointer dangling.
    UInt8* entry = reinterpret_cast<UInt8*>(*methods_) + n * kMethodEntrySize;
    std::memset(entry, 0, kMethodEntrySize);
    entry[0] = UInt8(name.size());
    std::memcpy(entry + 1, name.data(), name.size());
    platform::WriteBE16(entry + kMethodEntryCodeId, UInt16(codeId));
    ProjectMethodList().table = methods_;
    ProjectMethodList().count = SInt16(n + 1);
    // The index is rebuilt last, once table and count include the new entry; built earlier, it
    // would not know the name.
    BuildMethodIndex(true);
  }
  // The error-handling method "OnErr": notes ERROR, then raises
  // gHandlerFailCode when it is set.
  void ArmErrorMethod() {
    // Both commands are numbered above 9100, so the handler's own lines never appear among the
    // statements a row expects.
    MethodBuilder handler;
    handler.Add(Line("do " + std::to_string(kSeeErrorCommand)));
    handler.Add(Line("do " + std::to_string(kHandlerFailCommand)));
    AddProjectMethod("OnErr", 500, handler);
    // Six bytes: the length 5 and the five characters. The hex escape ends only because "O" is no
    // hex digit; with a name starting with A to F, the first letter would be read as part of the
    // length byte.
    std::memcpy(ErrorMethodName(*process_), "\x05OnErr", 6);
    ErrorMethodArmed(*process_) = 1;
  }

  MemoryPseudoResVolume volume_;
  SInt16 structure_ = 0;
  // Released through its slot in TearDown, not deleted; null when the start failed.
  shell::taskuser* process_ = nullptr;
  // The same handle is also the project method list's table. The fixture owns it and disposes it.
  Handle methods_ = nullptr;
};

std::string Do(SInt16 n) { return "do " + std::to_string(n); }

// Each loop is checked by the values its body saw and by the value left afterwards. The variable
// ends one step past the last round: 1 to 3 leaves 4, and 3 to 1 by -1 leaves 0. A loop that never
// enters its body leaves the start value, 3 for "3 to 1", because the first test adds no step. For
// a longint variable the step is made whole first: 1.5 and 2.5 both become 2, as rounding halves
// to even gives, so 1 to 6 visits 1, 3 and 5 and leaves 7.
TEST_F(LineInterpreterTest, ForLoopsCountWithTheirBoundsAndSteps) {
  struct Row {
    const char* name;
    LangValue start, end;
    bool hasStep;
    LangValue step;
    std::vector<double> body;
    double after;
  };
  using test::MakeInt64;
  using test::MakeLongint;
  using test::MakeReal;
  // Eleven values, 0 to 1.0 inclusive. Tenths have no exact binary form, which is why the results
  // are compared within 1e-9 and not for equality.
  std::vector<double> tenths;
  for (int k = 0; k <= 10; ++k) tenths.push_back(k / 10.0);
  const Row rows[] = {
      {"1 to 3", MakeLongint(1), MakeLongint(3), false, {}, {1, 2, 3}, 4},
      {"3 to 1 runs nothing", MakeLongint(3), MakeLongint(1), false, {}, {}, 3},
      {"3 to 1 step -1", MakeLongint(3), MakeLongint(1), true, MakeLongint(-1), {3, 2, 1}, 0},
      {"longint step 1.5 adds 2",
       MakeLongint(1),
       MakeLongint(6),
       true,
       MakeReal(1.5),
       {1, 3, 5},
       7},
      {"longint step 2.5 adds 2",
       MakeLongint(1),
       MakeLongint(6),
       true,
       MakeReal(2.5),
       {1, 3, 5},
       7},
      {"8-byte integer", MakeInt64(1), MakeInt64(3), false, {}, {1, 2, 3}, 4},
      {"real by tenths", MakeReal(0), MakeReal(1), true, MakeReal(0.1), tenths, 1.1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    gSeen.clear();
    MethodBuilder m;
    m.Add(ForLine(row.start, row.end, row.hasStep ? &row.step : nullptr));
    m.Add(Line(Do(kSeeLoopCommand)));
    // The variable after the loop, read before the local table goes.
    m.Add(Line("endfor"));
    // This second note stands after the loop, so it adds exactly one value, the last of gSeen. The
    // size is asserted before the values are indexed for that reason.
    m.Add(Line(Do(kSeeLoopCommand)));
    Run(m);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    ASSERT_EQ(gSeen.size(), row.body.size() + 1);
    for (size_t k = 0; k < row.body.size(); ++k) EXPECT_NEAR(gSeen[k], row.body[k], 1e-9) << k;
    EXPECT_NEAR(gSeen.back(), row.after, 1e-9);
  }
}

// What the loop does must not depend on changes made after its For line has run. In the first row
// $n is 3 at the For and 1 after the first round; were the end bound read again, the loop would
// stop after {1}, whereas {1, 2, 3} shows that the stored bound is used.
TEST_F(LineInterpreterTest, ForEvaluatesItsBoundsOnceAndTakesIntegersAsLongints) {
  struct Row {
    const char* name;
    std::vector<std::string> before;  // lines before the For
    // A function and not a finished line: the method takes the line's handle and Run() disposes
    // it, so each line is built only when its row runs.
    Handle (*forLine)();
    std::vector<double> body;
  };
  const Row rows[] = {
      // The body lowers $n to 1: the end bound was taken at the For line.
      {"end bound taken once",
       {"set n 3"},
       [] {
         LineBuilder b;
         b.For().Open().Local("i").Sep().Long(1).Sep().Local("n").Close();
         return b.Take();
       },
       {1, 2, 3}},
      {"integer variable counts as a longint",
       {"set i int"},
       [] { return ForLine(test::MakeLongint(1), test::MakeLongint(3)); },
       {1, 2, 3}},
      // A declared text variable keeps its text and cannot count.
      {"text variable ends at the first test",
       {"set i text", Do(kDeclareCommand)},
       [] { return ForLine(test::MakeLongint(1), test::MakeLongint(3)); },
       {}},
      // Parentheses inside a bound belong to the bound.
      {"end bound in parentheses",
       {},
       [] {
         // The line reads For($i;1;(1+2)). The first closing parenthesis ends the inner pair and
         // only the second, at depth 0, ends the part, so the bound is 3.
         LineBuilder b;
         b.For().Open().Local("i").Sep().Long(1).Sep().Open().Long(1).Op(kOpAdd).Long(2);
         b.Close().Close();
         return b.Take();
       },
       {1, 2, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    gSeen.clear();
    MethodBuilder m;
    for (const std::string& words : row.before) m.Add(Line(words));
    m.Add(row.forLine());
    // Runs in every row, but matters only where the For names $n. It comes before the note, so
    // even the first round's value is taken after the change.
    m.Add(Line(Do(kShrinkEndCommand)));
    m.Add(Line(Do(kSeeLoopCommand)));
    m.Add(Line("endfor"));
    Run(m);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    EXPECT_EQ(gSeen, row.body);
  }
}

// Each row puts something other than a plain variable in the first part of the For. The error is
// pending when the For line is done, so neither the body nor the "do 2" after the loop runs.
TEST_F(LineInterpreterTest, AForVariableMustBeAWholeVariable) {
  struct Row {
    const char* name;
    void (*afterOpen)(LineBuilder& b);
    SInt16 error;
  };
  const Row rows[] = {
      {"missing", [](LineBuilder& b) { b.Sep(); }, kErrBadForVariable},
      {"a constant", [](LineBuilder& b) { b.Long(5).Sep(); }, kErrBadForVariable},
      {"an element", [](LineBuilder& b) { b.Local("i").Brace().Long(1).EndBrace().Sep(); },
       kErrBadForVariable},
      {"a dereference", [](LineBuilder& b) { b.Local("i").Deref().Sep(); }, kErrBadForVariable},
      {"a character", [](LineBuilder& b) { b.Local("i").CharOpen().Long(1).CharClose().Sep(); },
       kErrBadForVariable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shell::LanguageErrorCode() = 0;
    CommandStandIns().calls.clear();
    LineBuilder f;
    f.For().Open();
    row.afterOpen(f);
    // The bounds 1 and 3 complete the line, which leaves the loop variable as its only defect.
    f.Long(1).Sep().Long(3).Close();
    MethodBuilder m;
    m.Add(f);
    m.Add(Line("do 1"));
    m.Add(Line("endfor"));
    m.Add(Line("do 2"));
    Run(m);
    EXPECT_EQ(shell::LanguageErrorCode(), row.error);
    EXPECT_EQ(Statements(), std::vector<SInt16>{});
  }
  // Without its parenthesis nothing is read: no variable, no error, no run.
  shell::LanguageErrorCode() = 0;
  CommandStandIns().calls.clear();
  MethodBuilder m;
  // With no variable to count, the loop ends at its first test and the run goes on behind End for.
  // That is why "do 2" runs here, unlike in the rows above, where an error stops the method.
  m.Add(LineBuilder().For().Take());
  m.Add(Line("do 1"));
  m.Add(Line("endfor"));
  m.Add(Line("do 2"));
  Run(m);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  EXPECT_EQ(Statements(), std::vector<SInt16>{2});
}

// Each row gives the method's lines, the statements that must run and the error left behind. A
// scan has to pass over whole inner blocks: in "if and case nested in a skipped if branch" the
// inner If and Case of each raise the depth and their closing keywords lower it again, so both
// inner Else lines are ignored and the outer one leads to "do 5". A closing or opening keyword
// without its partner ends the method with error 0, so the rows for those cases check the
// statements that did run.
TEST_F(LineInterpreterTest, TextCodeFindsItsControlFlowByScanning) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    // With the flag set, a condition that is not boolean raises no error. If, Case of and While
    // then act as if it were false, but Until ends its loop, as the row for it shows with {1, 2}.
    bool lenient;
    std::vector<SInt16> ran;
    SInt16 error;
  };
  const std::vector<std::string> ifElse = {"if X", "do 1", "else", "do 2", "endif", "do 3"};
  auto with = [](std::vector<std::string> lines, const char* x) {
    // Puts a one-letter operand in place of a trailing " X": "if X" becomes "if T", and the other
    // lines stay as they are. The length test must come first, since size() - 2 would wrap around
    // on a shorter line and substr would throw.
    for (std::string& l : lines)
      if (l.size() > 1 && l.substr(l.size() - 2) == " X") l.back() = x[0];
    return lines;
  };
  const Row rows[] = {
      {"if true", with(ifElse, "T"), false, {1, 3}, 0},
      {"if false", with(ifElse, "F"), false, {2, 3}, 0},
      {"if not boolean, strict", with(ifElse, "N"), false, {}, kErrConditionNotBoolean},
      {"if not boolean, lenient", with(ifElse, "N"), true, {2, 3}, 0},
      {"case takes the first true branch",
       {"case", ": F", "do 1", ": T", "do 2", ": T", "do 3", "else", "do 4", "endcase", "do 5"},
       false,
       {2, 5},
       0},
      {"case with no true branch takes its else",
       {"case", ": F", "do 1", "else", "do 4", "endcase", "do 5"},
       false,
       {4, 5},
       0},
      {"case with no true branch and no else",
       {"case", ": F", "do 1", ": F", "do 2", "endcase", "do 5"},
       false,
       {5},
       0},
      {"case branch not boolean, strict",
       {"case", ": N", "do 1", "endcase", "do 5"},
       false,
       {},
       kErrConditionNotBoolean},
      {"case branch not boolean, lenient",
       {"case", ": N", "do 1", "endcase", "do 5"},
       true,
       {5},
       0},
      {"if and case nested in a skipped if branch",
       {"if F", "if T", "do 1", "else", "do 2", "endif", "case", ": T", "do 3", "else", "do 4",
        "endcase", "else", "do 5", "endif", "do 6"},
       false,
       {5, 6},
       0},
      {"if nested in a skipped case branch",
       {"case", ": F", "if T", "do 1", "else", "do 2", "endif", ": T", "do 3", "endcase", "do 4"},
       false,
       {3, 4},
       0},
      {"while false", {"while F", "do 1", "endwhile", "do 2"}, false, {2}, 0},
      {"while not boolean, strict",
       {"while N", "do 1", "endwhile", "do 2"},
       false,
       {},
       kErrConditionNotBoolean},
      {"while not boolean, lenient", {"while N", "do 1", "endwhile", "do 2"}, true, {2}, 0},
      {"while runs until its condition turns false",
       {"set go T", "while go", "do 1", Do(kStopLoopCommand), "endwhile", "do 2"},
       false,
       {1, 1, 2},
       0},
      {"nested while in a skipped while",
       {"while F", "while T", "do 1", "endwhile", "do 2", "endwhile", "do 3"},
       false,
       {3},
       0},
      {"until not boolean, lenient, ends the loop",
       {"set go T", "repeat", "do 1", Do(kStopLoopCommand), "until N", "do 2"},
       true,
       {1, 2},
       0},
      {"repeat goes back while until is false",
       {"set done F", "repeat", "do 1", Do(kStopLoopCommand), "until done", "do 2"},
       false,
       {1, 1, 2},
       0},
      {"until not boolean, strict",
       {"repeat", "do 1", "until N", "do 2"},
       false,
       {1},
       kErrConditionNotBoolean},
      {"empty and comment lines", {"", "# a note", "do 1"}, false, {1}, 0},
      {"end while without while", {"do 1", "endwhile", "do 2"}, false, {1}, 0},
      {"until without repeat", {"do 1", "until T", "do 2"}, false, {1}, 0},
      {"end for without for", {"do 1", "endfor", "do 2"}, false, {1}, 0},
      {"if false without end if", {"if F", "do 1"}, false, {}, 0},
      {"else without end if", {"if T", "do 1", "else", "do 2"}, false, {1}, 0},
      {"case without end case", {"case", ": F", "do 1"}, false, {}, 0},
      {"while false without end while", {"while F", "do 1"}, false, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shell::LanguageErrorCode() = 0;
    CommandStandIns().calls.clear();
    gStopLoopCalls = 0;
    // Set for every row, not only the lenient ones, so that no row inherits the setting of the row
    // before it.
    LenientLanguageFlag() = row.lenient ? 1 : 0;
    MethodBuilder m;
    for (const std::string& words : row.lines) m.Add(Line(words));
    Run(m);
    EXPECT_EQ(Statements(), row.ran);
    EXPECT_EQ(shell::LanguageErrorCode(), row.error);
  }
}

TEST_F(LineInterpreterTest, FlowCodeFollowsItsLineHeaders) {
  struct FlowLine {
    std::string words;
    // The line that follows, or for a condition the line taken when it is false; 0 ends the
    // method.
    SInt16 next;
    SInt16 onTrue;
  };
  struct Row {
    const char* name;
    std::vector<FlowLine> lines;
    std::vector<SInt16> ran;
  };
  // A condition line carries its true branch; every other line only its
  // next line.
  auto branch = [](const char* x) {
    return std::vector<FlowLine>{
        {std::string("if ") + x, 3, 2}, {"do 1", 4, 0}, {"do 2", 4, 0}, {"do 3", 0, 0}};
  };
  const Row rows[] = {
      {"true condition", branch("T"), {1, 3}},
      {"false condition", branch("F"), {2, 3}},
      // Never an error: a condition that is not boolean is false.
      {"condition not boolean", branch("N"), {2, 3}},
      {"line 0 ends the method", {{"do 1", 0, 0}, {"do 2", 0, 0}}, {1}},
      {"a line past the count ends the method", {{"do 1", 3, 0}, {"do 2", 0, 0}}, {1}},
      {"a loop back",
       {{"set go T", 2, 0},
        {"while go", 5, 3},
        {"do 1", 4, 0},
        {Do(kStopLoopCommand), 2, 0},
        {"do 2", 0, 0}},
       {1, 1, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shell::LanguageErrorCode() = 0;
    CommandStandIns().calls.clear();
    gStopLoopCalls = 0;
    MethodBuilder m(MethodBuilder::kFlow);
    for (const FlowLine& l : row.lines) {
      const SInt16 n = m.Add(Line(l.words));
      m.Link(n, l.next, l.onTrue, l.onTrue != 0);
    }
    Run(m);
    EXPECT_EQ(Statements(), row.ran);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
  }
}

TEST_F(LineInterpreterTest, ALinePreparedForNativeCodeFailsInBothCodeForms) {
  // Such a line holds no tokens: read as a text line it would look empty and
  // the method would seem to have run.
  for (auto form : {MethodBuilder::kText, MethodBuilder::kFlow}) {
    SCOPED_TRACE(form == MethodBuilder::kText ? "text" : "flow");
    shell::LanguageErrorCode() = 0;
    CommandStandIns().calls.clear();
    MethodBuilder m(form);
    m.Add(Line("do 1"));
    m.Add(LineBuilder().PreparedForNative(1, 2));
    m.Add(Line("do 2"));
    // Flow code goes only where its links lead, so all three lines are chained; the statement
    // after the prepared line could then be reached if the failure went unnoticed.
    if (form == MethodBuilder::kFlow) {
      m.Link(1, 2);
      m.Link(2, 3);
      m.Link(3, 0);
    }
    Run(m);
    EXPECT_EQ(Statements(), (std::vector<SInt16>{1}));
    EXPECT_EQ(shell::LanguageErrorCode(), kErrUnresolvedText);
  }
  shell::LanguageErrorCode() = 0;
}

// An ordinary error runs the handler; if that succeeds, the error is cleared and the method goes
// on with the line after the failed one. Two rounds therefore show two handler calls and {1, 1,
// 2}. The stop codes skip the handler and end the method at once. The debugger's abort is a stop
// only in text code: in flow code it reaches the handler like any other error. A row may also name
// a code the handler itself raises, which then replaces the first error and ends the method.
TEST_F(LineInterpreterTest, TheErrorMethodHasItsTurnAfterAFailedLine) {
  ArmErrorMethod();
  Script(9120, LangValue{}, nullptr, 10001);
  Script(9121, LangValue{}, nullptr, kStopByCommand);
  Script(9122, LangValue{},
         [](const CommandCallRecord&) { shell::LanguageErrorCode() = kStackOverflowCode; });
  struct Row {
    const char* name;
    SInt16 failing;  // the command of the failing line
    bool flow;
    SInt16 handlerFails;
    std::vector<SInt32> handled;  // ERROR as the handler saw it, per run
    std::vector<SInt16> ran;
    SInt16 error;
    UInt8 armedAfter;
  };
  const Row rows[] = {
      {"a command error", kFailCommand, false, 0, {kFailCode, kFailCode}, {1, 1, 2}, 0, 1},
      {"a stack overflow",
       9122,
       false,
       0,
       {kStackOverflowCode, kStackOverflowCode},
       {1, 1, 2},
       0,
       1},
      {"the quiet stop", 9120, false, 0, {}, {}, 10001, 1},
      {"leaving the method", 9121, false, 0, {}, {}, kStopByCommand, 1},
      {"edit", kEditCommand, false, 0, {}, {}, kStopEditRequest, 1},
      {"debugger abort, text code", kAbortCommand, false, 0, {}, {}, kStopDebuggerAbort, 1},
      {"debugger abort, flow code",
       kAbortCommand,
       true,
       0,
       {kStopDebuggerAbort, kStopDebuggerAbort},
       {1, 1, 2},
       0,
       1},
      // The handler's own error stops the method; it stays armed unless
      // that error is a stop code.
      {"the handler fails", kFailCommand, false, 18, {kFailCode}, {}, 18, 1},
      {"the handler leaves",
       kFailCommand,
       false,
       kStopByCommand,
       {kFailCode},
       {},
       kStopByCommand,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shell::LanguageErrorCode() = 0;
    CommandStandIns().calls.clear();
    gErrorsSeen.clear();
    gHandlerFailCode = row.handlerFails;
    // The last row leaves the handler disarmed, so it is armed again before each run and not just
    // once for the test.
    ErrorMethodArmed(*process_) = 1;
    if (row.flow) {
      // 1 $go := True; 2 the failing line; 3 do 1; 4 stops the loop at its
      // second call; 5 while go: back to 2, else 6; 6 do 2.
      MethodBuilder flow(MethodBuilder::kFlow);
      flow.Link(flow.Add(Line("set go T")), 2);
      flow.Link(flow.Add(Line(Do(row.failing))), 3);
      flow.Link(flow.Add(Line("do 1")), 4);
      flow.Link(flow.Add(Line(Do(kStopLoopCommand))), 5);
      flow.Link(flow.Add(Line("while go")), 6, 2, true);
      flow.Link(flow.Add(Line("do 2")), 0);
      gStopLoopCalls = 0;
      Run(flow);
    } else {
      // For $i from 1 to 2: the failing line, then do 1; then do 2.
      MethodBuilder m;
      m.Add(ForLine(test::MakeLongint(1), test::MakeLongint(2)));
      m.Add(Line(Do(row.failing)));
      m.Add(Line("do 1"));
      m.Add(Line("endfor"));
      m.Add(Line("do 2"));
      Run(m);
    }
    EXPECT_EQ(gErrorsSeen, row.handled);
    EXPECT_EQ(Statements(), row.ran);
    EXPECT_EQ(shell::LanguageErrorCode(), row.error);
    EXPECT_EQ(ErrorMethodArmed(*process_), row.armedAfter);
    // The extra stack lent to a handler after an overflow must be given back, whichever way the
    // row ended.
    EXPECT_EQ(StackReserve(), 0);
  }
}

TEST_F(LineInterpreterTest, TheStackOverflowHandlerRunsWithTheReserve) {
  ArmErrorMethod();
  static SInt32 reserveSeen;
  // No reserve the handler could see is -1, so this value tells a handler that never ran from one
  // that ran with a reserve of 0.
  reserveSeen = -1;
  // Replaces the script from SetUp for the first command of "OnErr", so the reserve is read while
  // the handler is running. The handler then succeeds, which is why "do 1" still runs.
  Script(kSeeErrorCommand, LangValue{},
         [](const CommandCallRecord&) { reserveSeen = StackReserve(); });
  Script(9122, LangValue{},
         [](const CommandCallRecord&) { shell::LanguageErrorCode() = kStackOverflowCode; });
  Run({Do(9122), "do 1"});
  EXPECT_EQ(reserveSeen, kStackOverflowReserve);
  EXPECT_EQ(StackReserve(), 0);
  EXPECT_EQ(Statements(), std::vector<SInt16>{1});
}

// With no lines there is nothing to yield for, yet the start and end are still logged. The run
// gets a local table of its own; the caller's table must be current again afterwards and no handle
// may be left over.
TEST_F(LineInterpreterTest, AnEmptyMethodOnlyStartsAndEnds) {
  static std::vector<std::string> log;
  log.clear();
  DebugLog().beginMethod = [](SInt16 id) { log.push_back("begin " + std::to_string(id)); };
  DebugLog().endMethod = [](SInt16 id) { log.push_back("end " + std::to_string(id)); };
  auto* callerLocals = new VQ7Variables;
  SetLocalVariableTable(callerLocals);
  // Counted before the method is built and run, so a handle leaked by either would raise the
  // second count.
  const SInt32 handles = platform::sim::LiveHandleCount();
  MethodBuilder m;
  Run(m, 7);
  EXPECT_EQ(log, (std::vector<std::string>{"begin 7", "end 7"}));
  EXPECT_EQ(gYields, 0);
  EXPECT_EQ(LocalVariableTable(), callerLocals);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  // The table is taken out of use before its reference is released, so the global never points at
  // a freed table.
  SetLocalVariableTable(nullptr);
  callerLocals->Release();
}

// A yield belongs to each line executed, not to each line of the method: these three lines yield
// eight times.
TEST_F(LineInterpreterTest, EveryLineRunIsPrecededByAYield) {
  MethodBuilder m;
  m.Add(ForLine(test::MakeLongint(1), test::MakeLongint(3)));
  m.Add(Line("do 1"));
  m.Add(Line("endfor"));
  Run(m);
  // For, then End for's first test, then three times the body and End for.
  EXPECT_EQ(gYields, 8);
  EXPECT_EQ(Statements(), (std::vector<SInt16>{1, 1, 1}));
}

// The commands raise no error themselves; they only set a request. The interpreter turns it into
// the matching stop code after the line and clears it, so that the next method does not stop for
// the same request.
TEST_F(LineInterpreterTest, RequestsOfTheDebuggerAndTheErrorDialogStopTheMethod) {
  struct Row {
    const char* name;
    SInt16 command;
    SInt16 error;
  };
  for (const Row& row : {Row{"abort", kAbortCommand, kStopDebuggerAbort},
                         Row{"edit", kEditCommand, kStopEditRequest}}) {
    SCOPED_TRACE(row.name);
    shell::LanguageErrorCode() = 0;
    CommandStandIns().calls.clear();
    Run({Do(row.command), "do 1"});
    EXPECT_EQ(shell::LanguageErrorCode(), row.error);
    EXPECT_EQ(Statements(), std::vector<SInt16>{});
    // Both requests are answered once.
    EXPECT_EQ(process_->debuggerAbortRequest, 0);
    EXPECT_EQ(MethodCalls().editRequest, 0);
  }
}

// The allocation failure is armed by the first line, when the run has already been set up, so it
// meets the loop stack that Repeat needs. The loop is never entered and "do 1" does not run.
TEST_F(LineInterpreterTest, ALoopStackWithoutMemoryEndsTheMethod) {
  Script(9130, LangValue{},
         [](const CommandCallRecord&) { platform::sim::FailAllocationAfter(1); });
  Run({Do(9130), "repeat", "do 1", "until T"});
  // The hooks go back to normal before anything else is checked, so that the failure cannot reach
  // later allocations.
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(shell::LanguageErrorCode(), 1108);
  EXPECT_EQ(Statements(), std::vector<SInt16>{});
}

// The structure gives every user design access, so the process may stop in
// the debugger; a recording debugger window notes where it stops.
class LineInterpreterTraceTest : public LineInterpreterTest {
 protected:
  void SetUp() override {
    LineInterpreterTest::SetUp();
    // The cleared 'PRQ7' 0 resource is what gives design access in these tests; one row takes it
    // away again to show that the stops then vanish.
    AddPseudoResource(NewHandleClear(78), 'PRQ7', 0);
    process_->mayInteract = 1;
    stops_.clear();
    moveBackOnce_ = false;
    debugger::CurrentLineBreakHooks().stopAtLine = [](SInt16 line, MethodRunState* run) {
      // The hook is called before the line runs, so the loop stack noted here is the one the
      // previous lines left.
      stops_.push_back(line);
      // The first number is how many entries the handle has room for, or -1 when there is no loop
      // stack yet; the second is how many are in use.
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
  // Static because the hook captures nothing. They outlive a test, so stops_ is cleared in SetUp,
  // while a test that compares loopStacks_ with it must clear that one itself.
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
      // Removing the resource only detaches it, so the handle is disposed here. A new one is added
      // after the run, as the later rows need design access again.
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
      // In text code this header word holds the line's break mark, in big-endian order. It is
      // written only for the text form, where the flow links are not used.
      platform::WriteBE16(*m.Line(1) + kLineWordBreakOrNext, UInt16(row.firstLineMark));
    }
    Run(m);
    EXPECT_EQ(stops_, row.stops);
    if (!row.designAccess) AddPseudoResource(NewHandleClear(78), 'PRQ7', 0);
  }
  // No trace request may outlive the test's runs.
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

TEST_F(LineInterpreterTraceTest, ThePopLowersTheDepthAndThePushSizesTheStackToIt) {
  process_->tracePending = 1;
  // SetUp does not clear this list, and the sizes of the two lists must agree for the entries to
  // belong together.
  loopStacks_.clear();
  // Stops at every line; the loop stack as each stop found it.
  Run({"repeat", "repeat", "until T", "do 1", "repeat", "do 2", "until T", "until T", "repeat",
       "do 3", "until T"});
  process_->tracePending = 0;
  ASSERT_EQ(stops_.size(), loopStacks_.size());
  std::vector<std::pair<SInt32, SInt16>> at;
  for (size_t k = 0; k < stops_.size(); ++k)
    if (stops_[k] == 4 || stops_[k] == 6 || stops_[k] == 10) at.push_back(loopStacks_[k]);
  const std::vector<std::pair<SInt32, SInt16>> expected = {{2, 1}, {2, 2}, {1, 1}};
  EXPECT_EQ(at, expected);
}

// A whole method through the method calls, as a database method runs: the
// structure's project methods are called by name with parameters, the
// statements assign variables, array elements, fields of the current record
// and $0, and the conditions and loop bounds are expressions.
class WholeMethodTest : public RecordStoreTest {
 protected:
  // The process record is a plain member here, not a started process, so it is made current by
  // hand and needs its own process variable table. The new current record gives the field
  // assignments a place to write to.
  void SetUp() override {
    RecordStoreTest::SetUp();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    process_.mayInteract = 0;
    platform::gProcessGlobals.processContext = &process_;
    SetProcessVariableTable(new VQ7Variables);
    // No other process shares the processor here.
    LangHooks().yieldIfSliceExpired = [] {};
    table_ = AddTable(recordtest::EveryTypeTable(0));
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    shell::LanguageErrorCode() = 0;
  }
  void TearDown() override {
    if (methods_) DisposeHandle(methods_);
    // The list still refers to the handle just disposed, so it is reset before anything can look
    // up a method in it.
    ProjectMethodList() = ProjectMethodListState{};
    if (VQ7Variables* t = ProcessVariableTable()) t->Release();
    SetProcessVariableTable(nullptr);
    // The record belongs to the fixture and dies with it, so the global must let go of it here.
    platform::gProcessGlobals.processContext = nullptr;
    CurrentMethodFrame() = nullptr;
    shell::LanguageErrorCode() = 0;
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    SetPseudoResVolume(nullptr);
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
    engine_structure::ResetForTests();
    language::ResetForTests();
  }
  // Stores the method as 'CCQ7' `codeId` and lists it by name.
  void AddProjectMethod(std::string_view name, SInt16 codeId, MethodBuilder& code) {
    // Follows the same order as in the other fixture: code resource first, then the entry, then
    // the index. A name can be found only when all three are in place.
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
  FieldValue Read(SInt16 field) {
    // Reads from the table's current record in memory; nothing has to be saved first. A failed
    // read is reported by the expectation, and the caller still gets a default value.
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(*OpenTableStructures().Structure(table_),
                                  *GetTableState(table_)->record, field, &v),
              noErr);
    return v;
  }

  MemoryPseudoResVolume volume_;
  shell::taskuser process_;
  SInt16 table_ = 0;
  Handle methods_ = nullptr;
};

// The loop calls "Add" with the total and $i, so $total goes 0, 1, 3, 6. Only the round with $i =
// 2 assigns to the array, which makes $list{2} 20. After the loop the longint field takes 6, the
// real field takes 20 and $0 takes 6 * 2 = 12.
TEST_F(WholeMethodTest, AMethodRunsItsLinesWithCallsAssignmentsAndItsResult) {
  // Add: $0 := $1 + $2
  MethodBuilder add;
  add.Add(LineBuilder().Param(0).Assign().Param(1).Op(kOpAdd).Param(2).Take());
  AddProjectMethod("Add", 601, add);

  // The command is given a new result for this test: an array of three longints, which the method
  // assigns to $list so that its element 2 exists.
  Script(kNumberCommand, test::MakeLongintArray({0, 0, 0}));
  const SInt16 t = table_;
  MethodBuilder main;
  // $total := 0; $list := (a longint array of 3)
  main.Add(LineBuilder().Local("total").Assign().Long(0).Take());
  main.Add(LineBuilder().Local("list").Assign().Command(kNumberCommand).Take());
  // For ($i; 1; 3)
  main.Add(ForLine(test::MakeLongint(1), test::MakeLongint(3)));
  //   $total := Add ($total; $i)
  main.Add(LineBuilder()
               .Local("total")
               .Assign()
               .Method("Add")
               .Open()
               .Local("total")
               .Sep()
               .Local("i")
               .Close()
               .Take());
  //   If ($i = 2): $list{2} := $i * 10
  main.Add(LineBuilder().If().Open().Local("i").Op(kOpEqual).Long(2).Close().Take());
  main.Add(LineBuilder()
               .Local("list")
               .Brace()
               .Long(2)
               .EndBrace()
               .Assign()
               .Local("i")
               .Op(kOpMultiply)
               .Long(10)
               .Take());
  main.Add(Line("endif"));
  main.Add(Line("endfor"));
  // [T]Longint := $total; [T]Real := $list{2}; $0 := $total * 2
  main.Add(LineBuilder().Field(t, recordtest::kLongint).Assign().Local("total").Take());
  // The array holds longints and the field is a real, so this line also covers the conversion on
  // assignment.
  main.Add(LineBuilder()
               .Field(t, recordtest::kReal)
               .Assign()
               .Local("list")
               .Brace()
               .Long(2)
               .EndBrace()
               .Take());
  main.Add(LineBuilder().Param(0).Assign().Local("total").Op(kOpMultiply).Long(2).Take());

  const SInt16 count = main.Count();
  Handle code = main.Take();
  // Holds element 0 alone: the main method takes no parameters and leaves its result there.
  Handle parameters = NewHandleClear(Size(sizeof(LangValue)));
  new (*parameters) LangValue;
  CallMethodChecked(code, count, 0, parameters, 600);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  const LangValue& result = *reinterpret_cast<LangValue*>(*parameters);
  // The product may come back as a real or a longint; both are accepted, and only the value has to
  // be 12.
  ASSERT_TRUE(result.type == kRealType || result.type == kLongintType) << int(result.type);
  EXPECT_EQ(result.type == kRealType ? result.real : double(result.longint), 12.0);
  EXPECT_EQ(Read(recordtest::kLongint).longValue, 6);
  EXPECT_EQ(Read(recordtest::kReal).real, 20.0);
  // No frame was current before the call, so none may be left current after it.
  EXPECT_EQ(CurrentMethodFrame(), nullptr);
  DisposeValue(reinterpret_cast<LangValue*>(*parameters));
  DisposeHandle(parameters);
  DisposeMethodLines(code);
}
}  // namespace
}  // namespace language
