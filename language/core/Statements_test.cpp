#include "language/core/Statements.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/PStrings.h"
#include "language/core/CommandStandIns.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Log.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

// Named apart: the tests of the library are compiled in batches.
namespace language::statements_test {
namespace {

using test::LineBuilder;
using test::MakeLongint;
using test::MakeLongintArray;
using test::MakeReal;
using test::MakeText;
using test::PStr;
using test::TextOf;

// A process context with its variable tables and call chain, a method frame
// in force, and runtime errors recorded without a dialog.
class StatementsTest : public test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    // These cases look at what a plug-in call was given, not at a plug-in.
    CommandCallHooks().pluginStatement = RecordPluginStatement;
    CommandCallHooks().pluginFunction = RecordPluginFunction;
    // The table is asked for at each call rather than stored, so the hook follows whatever
    // LocalVariableTable() returns at that moment.
    debugger::CurrentDebuggerHooks().currentLocalTable = [] {
      return static_cast<void*>(LocalVariableTable());
    };
    Put("total", MakeReal(7));
    LangValue arr = MakeLongintArray({10, 20, 30});
    // The selection starts at 1, so a case can tell an assignment that moved it from one that did
    // nothing.
    arr.array.current = 1;
    Put("arr", arr);
    Put("t", MakeText("hello"));
  }
  // Values are disposed before the handle that holds them. The loop runs up to and including
  // parameterCount_ because the count leaves out $0: three values give a count of 2 and slots 0, 1
  // and 2.
  void TearDown() override {
    if (parameters_ != nullptr) {
      LangValue* p = reinterpret_cast<LangValue*>(*parameters_);
      for (SInt32 i = 0; i <= parameterCount_; ++i) DisposeValue(&p[i]);
      DisposeHandle(parameters_);
    }
    ProcessLanguageFixture::TearDown();
  }

  // Real and longint both come back as a double, so cases need not care which one an assignment
  // stored. A variable of another type gives -12345, which no case expects, so the comparison
  // fails instead of passing by chance.
  double Number(std::string_view name) {
    const LangValue v = Get(name);
    switch (v.type) {
      case kRealType: return v.real;
      case kLongintType: return v.longint;
      default: return -12345;
    }
  }

  // $0 to $n of the running method; the handle becomes the fixture's.
  void SetParameters(std::vector<LangValue> values) {
    // The values are copied byte for byte, and TearDown disposes the copies. The vector must hold
    // at least $0, since the count is its size less one.
    parameters_ = NewHandleClear(Size(values.size() * sizeof(LangValue)));
    std::memcpy(*parameters_, values.data(), values.size() * sizeof(LangValue));
    parameterCount_ = SInt16(values.size() - 1);
  }
  // The reference points into the handle's block, so it holds only while that block stays where it
  // is. n must lie between 0 and parameterCount_.
  LangValue& Param(SInt16 n) { return reinterpret_cast<LangValue*>(*parameters_)[n]; }

  // Runs the line as statements with a frame made by ExecuteCode.
  void Run(LineBuilder& line) {
    LangValue result;
    // The last argument is the frame; null makes ExecuteCode build one from the other arguments.
    // Without SetParameters the line runs with a count of 0 and no parameter handle.
    ExecuteCode(nullptr, nullptr, line.Get(), true, &result, 0, 0, nullptr, parameterCount_,
                parameters_, nullptr);
    // A line run as statements hands no value back, whether it succeeds or raises an error.
    EXPECT_EQ(result.type, kUndefinedType);
  }

  SInt16 Error() const { return shell::LanguageErrorCode(); }
  const std::vector<CommandCallRecord>& Calls() { return CommandStandIns().calls; }

  // The method frame in force, as the cases name it.
  MethodFrame& outer_ = frame_;
  Handle parameters_ = nullptr;
  // The highest parameter number, not the number of slots: $0 is not counted.
  SInt16 parameterCount_ = 0;
};

// ---- ExecuteCode's entry.

TEST_F(StatementsTest, ExecuteCodeRunsNothingWithoutCodeOrWithAnErrorPending) {
  struct Case {
    const char* what;
    bool withCode;
    SInt16 errorOnEntry;
    bool stopRequested;
    SInt16 errorAfter;
  };
  // A pending error is kept as it is, 21 in and 21 out. A requested stop raises
  // kErrProcessStopping, and does so even when there is no code to run.
  const Case cases[] = {
      {"no code", false, 0, false, 0},
      {"error pending", true, 21, false, 21},
      {"stop requested", true, 0, true, kErrProcessStopping},
      {"stop requested, no code", false, 0, true, kErrProcessStopping},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandStandIns().calls.clear();
    shell::LanguageErrorCode() = c.errorOnEntry;
    process_.abortRequested = c.stopRequested ? 1 : 0;
    LineBuilder line;
    line.Command(41);
    // Starts with a type other than undefined, so the check after the first call shows that
    // ExecuteCode clears the result even when it runs nothing.
    LangValue result = MakeLongint(3);
    // The error is not reset between the two passes, so in the stop cases the second one starts
    // with kErrProcessStopping already pending and must leave it in place.
    for (bool asStatements : {true, false}) {
      ExecuteCode(nullptr, nullptr, c.withCode ? line.Get() : nullptr, asStatements, &result, 0, 0,
                  nullptr, 0, nullptr, nullptr);
      EXPECT_EQ(result.type, kUndefinedType);
      EXPECT_EQ(Error(), c.errorAfter);
      EXPECT_TRUE(Calls().empty());
      EXPECT_EQ(CurrentMethodFrame(), &outer_);
    }
  }
  // Taken back so that the fixture is not torn down with a stop still requested.
  process_.abortRequested = 0;
}

// A line kept only as native code is never handed to a code runner: it
// fails with 48 and says why in the log.
TEST_F(StatementsTest, NativeOnlyLineRaises48AndNeverCallsTheRunner) {
  // Static so that the lambda can count without capturing. A static keeps its value between runs
  // of the test, hence the reset that follows.
  static int runnerCalls = 0;
  runnerCalls = 0;
  LangHooks().codeRunner = [](CompiledHostInterface*) { runnerCalls++; };
  std::vector<std::string> logged;
  platform::SetLogSink([&](platform::LogLevel, std::string_view m) { logged.emplace_back(m); });
  LineBuilder line;
  line.PreparedForNative(1, 2);
  MethodFrame given;
  for (bool asStatements : {true, false}) {
    // The first pass leaves kErrUnresolvedText behind. Still pending, it would end the second pass
    // at the entry, and the log would hold one message instead of two.
    shell::LanguageErrorCode() = 0;
    LangValue result;
    ExecuteCode(nullptr, nullptr, line.Get(), asStatements, &result, 0, 0, nullptr, 0, nullptr,
                &given);
    EXPECT_EQ(Error(), kErrUnresolvedText);
    EXPECT_EQ(result.type, kUndefinedType);
    EXPECT_EQ(CurrentMethodFrame(), &outer_);
  }
  // The sink refers to the local vector logged, so it has to go before that vector does.
  platform::SetLogSink(nullptr);
  EXPECT_EQ(runnerCalls, 0);
  // One message for each pass, as statements and as an expression.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("native code"), std::string::npos);
}

// The frame ExecuteCode makes from its arguments, and the given one, are the
// current frame while the line runs and the caller's again afterwards.
TEST_F(StatementsTest, FrameInForceWhileTheLineRuns) {
  // The address is enough to recognise a frame the test itself supplies. The frame ExecuteCode
  // makes is not the test's to read after the call, so its fields are copied while the command
  // runs.
  static MethodFrame* seen = nullptr;
  static MethodFrame seenCopy;
  CommandStandIns().commands[9].action = [](const CommandCallRecord& call) {
    seen = CurrentMethodFrame();
    seenCopy = *call.frame;
  };
  LineBuilder line;
  line.Command(9);
  int context = 0, object = 0;
  LangValue result;
  // The table argument -4 shows up in the frame as tableNumber 4, without its sign. The object
  // pointer fills two fields, object and targetFormContext.
  ExecuteCode(nullptr, &context, line.Get(), true, &result, -4, 7, &object, 0, nullptr, nullptr);
  ASSERT_EQ(Calls().size(), 1u);
  // The command is entered with its result already typed as integer, although the result was
  // undefined before the call.
  EXPECT_EQ(Calls()[0].resultTypeOnEntry, kIntegerType);
  EXPECT_EQ(seenCopy.tableNumber, 4);
  EXPECT_EQ(seenCopy.formContext, &context);
  EXPECT_EQ(seenCopy.formEvent, 7);
  EXPECT_EQ(seenCopy.object, &object);
  EXPECT_EQ(seenCopy.targetFormContext, &object);
  EXPECT_EQ(seenCopy.currentLine, line.Get());
  EXPECT_EQ(CurrentMethodFrame(), &outer_);

  MethodFrame given;
  ExecuteCode(nullptr, nullptr, line.Get(), true, &result, 0, 0, nullptr, 0, nullptr, &given);
  // The supplied frame itself is put in force, not a copy of it, and its currentLine is filled in
  // and still set after the call.
  EXPECT_EQ(seen, &given);
  EXPECT_EQ(given.currentLine, line.Get());
  EXPECT_EQ(CurrentMethodFrame(), &outer_);
}

// ---- Lines as statements.

struct LineCase {
  const char* what;
  std::function<void(LineBuilder&)> build;
  SInt16 error;
  size_t commandCalls;
};

TEST_F(StatementsTest, WhatALineDoesAndWhichErrorItRaises) {
  // A variable or parameter with no assignment after it is an error, and a command behind it is
  // not reached, so no call is recorded. Constants and operators without a target pass without an
  // error.
  const LineCase cases[] = {
      {"comment only", [](LineBuilder& b) { b.Comment("nothing here"); }, 0, 0},
      {"comment ends the line", [](LineBuilder& b) { b.Comment("x").Command(5); }, 0, 0},
      {"unresolved text", [](LineBuilder& b) { b.Unresolved("foo bar"); }, kErrUnresolvedText, 0},
      {"variable alone", [](LineBuilder& b) { b.Var("total"); }, kErrAssignmentIncomplete, 0},
      {"variable then command", [](LineBuilder& b) { b.Var("total").Command(5); },
       kErrAssignmentIncomplete, 0},
      {"variable then plug-in", [](LineBuilder& b) { b.Var("total").Plugin("PL_Do"); },
       kErrAssignmentIncomplete, 0},
      {"constants and operators", [](LineBuilder& b) { b.Long(1).Op(kOpAdd).Real(2).Text("x"); }, 0,
       0},
      {"parameter alone", [](LineBuilder& b) { b.Param(1); }, kErrAssignmentIncomplete, 0},
      {"command then an assignment",
       [](LineBuilder& b) {
         // The command ends the line, so the assignment of 1 behind the closing parenthesis is not
         // reached and total keeps its 7.
         b.Command(5).Open().Var("total").Sep().Long(2).Close().Var("total").Assign().Long(1);
       },
       0, 1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    CommandStandIns().calls.clear();
    LineBuilder line;
    c.build(line);
    Run(line);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(Calls().size(), c.commandCalls);
    EXPECT_EQ(Number("total"), 7) << "nothing is assigned";
  }
}

// A command's arguments are passed over unevaluated and nothing after the
// call runs; a plug-in statement the same.
TEST_F(StatementsTest, CallsEndTheLineAndTheStandInsRecordThem) {
  LineBuilder line;
  // The inner parentheses test that the skip over the arguments pairs them up. A single record
  // with number 300 shows that command 301, behind the outer closing parenthesis, was not reached.
  line.Command(300).Open().Method("NeverCalled").Sep().Open().Long(1).Close().Close().Command(301);
  Run(line);
  EXPECT_EQ(Error(), 0);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].kind, kBuiltinCommandCall);
  EXPECT_EQ(Calls()[0].number, 300);
  EXPECT_EQ(Calls()[0].resultTypeOnEntry, kIntegerType);

  // Cleared so that the count below covers the plug-in line alone.
  CommandStandIns().calls.clear();
  LineBuilder plug;
  plug.Plugin("PL_Unknown").Open().Long(1).Close().Var("total").Assign().Long(2);
  Run(plug);
  EXPECT_EQ(Error(), 0);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].kind, kPluginStatementCall);
  EXPECT_EQ(Calls()[0].number, 0);  // no plug-in routine of that name
  EXPECT_EQ(Number("total"), 7);
}

// ---- Assignments to variables.

TEST_F(StatementsTest, AssignmentsToVariables) {
  struct Case {
    const char* what;
    std::function<void(LineBuilder&)> build;
    const char* variable;
    double expected;  // the variable's number afterwards
    SInt16 error;
  };
  // In the last case total is a number, so total{3} names the variable total3. The 9 is stored
  // there and the error is raised as well: here the error does not prevent the write.
  const Case cases[] = {
      {"sum into a new variable",
       [](LineBuilder& b) { b.Var("x").Assign().Long(2).Op(kOpAdd).Long(3); }, "x", 5, 0},
      {"replaces whatever type", [](LineBuilder& b) { b.Var("t").Assign().Long(8); }, "t", 8, 0},
      {"interprocess", [](LineBuilder& b) { b.Interprocess("g").Assign().Real(1.5); }, "", 1.5, 0},
      {"element of a non-array goes to the digit-named variable",
       [](LineBuilder& b) { b.Var("total").Brace().Long(3).EndBrace().Assign().Long(9); }, "total3",
       9, kErrElementOfNonArray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    LineBuilder line;
    c.build(line);
    Run(line);
    EXPECT_EQ(Error(), c.error);
    // Number passes no scope to Get, so the interprocess variable g has to be read separately,
    // with its scope named.
    if (c.variable[0] != 0) {
      EXPECT_EQ(Number(c.variable), c.expected);
    } else {
      const LangValue g = Get("g", kInterprocessScope);
      EXPECT_EQ(g.type, kRealType);
      EXPECT_EQ(g.real, c.expected);
    }
  }
  // Neither the sum nor the write through total{3} may touch total itself.
  EXPECT_EQ(Number("total"), 7);

  // Lenient: the same without the error.
  shell::LanguageErrorCode() = 0;
  // Switched on only after the loop, whose last case expects the error that this flag suppresses.
  LenientLanguageFlag() = 1;
  LineBuilder lenient;
  lenient.Var("total").Brace().Long(4).EndBrace().Assign().Long(10);
  Run(lenient);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Number("total4"), 10);
}

TEST_F(StatementsTest, AnArrayTakesANumberAsItsSelectedElement) {
  struct Case {
    const char* what;
    std::function<void(LineBuilder&)> value;
    SInt16 selected;
  };
  // A number moves the selection and leaves the elements alone. 3.6 rounds to 4 although the array
  // has three elements, so the selection is not held to the count.
  const Case cases[] = {
      {"real rounded", [](LineBuilder& b) { b.Real(3.6); }, 4},
      {"longint", [](LineBuilder& b) { b.Long(2); }, 2},
      {"text changes nothing", [](LineBuilder& b) { b.Text("abc"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    LineBuilder line;
    line.Var("arr").Assign();
    c.value(line);
    Run(line);
    EXPECT_EQ(Error(), 0);
    const LangValue arr = Get("arr");
    ASSERT_EQ(arr.type, kLongintArrayType);
    EXPECT_EQ(arr.array.current, c.selected);
    EXPECT_EQ(arr.array.count, 3);
    LangValue restore = arr;
    // Each case must start from selection 1; without this the text case would find the 2 left by
    // the longint case.
    restore.array.current = 1;
    Put("arr", restore);
  }
}

TEST_F(StatementsTest, CharacterAssignmentsStayInsideTheText) {
  struct Case {
    const char* what;
    SInt32 index;
    const char* expected;
  };
  const Case cases[] = {
      {"second character", 2, "hXllo"},
      {"last character", 5, "hellX"},
      {"past the end writes nothing", 6, "hello"},
      {"index 0 writes nothing", 0, "hello"},
      {"negative writes nothing", -3, "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    // The text is put back for each case, since an earlier one may have changed a character.
    Put("t", MakeText("hello"));
    LineBuilder line;
    // Only the X of "XY" is written, and the length stays 5. Positions count from 1, so 2 replaces
    // the e and 5 the final o, while 6, 0 and -3 fall outside and are passed over without an
    // error.
    line.Var("t").CharOpen().Long(c.index).CharClose().Assign().Text("XY");
    Run(line);
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(TextOf(Get("t")), c.expected);
  }

  // A character reference on a number.
  shell::LanguageErrorCode() = 0;
  LineBuilder onNumber;
  onNumber.Var("total").CharOpen().Long(1).CharClose().Assign().Text("X");
  Run(onNumber);
  EXPECT_EQ(Error(), kErrNotText);
  EXPECT_EQ(Number("total"), 7);
}

TEST_F(StatementsTest, ElementAssignmentReachesTheArray) {
  LineBuilder line;
  line.Var("arr").Brace().Long(2).EndBrace().Assign().Long(99);
  Run(line);
  EXPECT_EQ(Error(), 0);
  const LangValue arr = Get("arr");
  LangValue e;
  GetArrayElementValue(&arr, 2, -1, true, &e);
  EXPECT_EQ(e.type, kLongintType);
  EXPECT_EQ(e.longint, 99);
  // Element 1 is read too, so that a write landing one place off would show: it must still hold
  // 10.
  GetArrayElementValue(&arr, 1, -1, true, &e);
  EXPECT_EQ(e.longint, 10);
}

// ---- Parameters and $0.

TEST_F(StatementsTest, AssignmentsToParameters) {
  LangValue typed = MakeLongint(0);
  // The flag makes $2 a typed parameter: an assignment converts to its longint type instead of
  // replacing the type.
  typed.flag = 1;
  // Three slots make a count of 2, so $2 is the last parameter and $3 lies past the end.
  SetParameters({LangValue{}, MakeText("one"), typed});
  struct Case {
    const char* what;
    std::function<void(LineBuilder&)> build;
    SInt16 parameter;
    std::function<void(const LangValue&)> check;
    SInt16 error;
  };
  // The cases share one set of parameters and depend on their order. $2 goes from 0 to 3 (2.6
  // rounded), stays 3 when the text is refused, becomes 11 through ${1+1}, and must still be 11
  // after the assignment to $3.
  const Case cases[] = {
      {"$0 sets the result", [](LineBuilder& b) { b.Param(0).Assign().Long(7); }, 0,
       [](const LangValue& v) {
         EXPECT_EQ(v.type, kLongintType);
         EXPECT_EQ(v.longint, 7);
       },
       0},
      {"$1 takes the value as it is", [](LineBuilder& b) { b.Param(1).Assign().Real(2.5); }, 1,
       [](const LangValue& v) {
         EXPECT_EQ(v.type, kRealType);
         EXPECT_EQ(v.real, 2.5);
       },
       0},
      {"a typed $2 converts", [](LineBuilder& b) { b.Param(2).Assign().Real(2.6); }, 2,
       [](const LangValue& v) {
         EXPECT_EQ(v.type, kLongintType);
         EXPECT_EQ(v.longint, 3);
         // The flag survives the assignment, so the next cases still meet a typed parameter.
         EXPECT_EQ(v.flag, 1);
       },
       0},
      {"a typed $2 refuses a text", [](LineBuilder& b) { b.Param(2).Assign().Text("x"); }, 2,
       [](const LangValue& v) {
         EXPECT_EQ(v.type, kLongintType);
         EXPECT_EQ(v.longint, 3);
       },
       kErrTypedConversion},
      {"computed ${1+1}",
       [](LineBuilder& b) {
         // Parameter number -1 means that the number is computed from the braces: 1+1 gives 2, so
         // the 11 goes to $2.
         b.Param(-1).Brace().Long(1).Op(kOpAdd).Long(1).EndBrace().Assign().Long(11);
       },
       2,
       [](const LangValue& v) {
         EXPECT_EQ(v.type, kLongintType);
         EXPECT_EQ(v.longint, 11);
       },
       0},
      {"$3 is past the count: nothing", [](LineBuilder& b) { b.Param(3).Assign().Long(5); }, 2,
       [](const LangValue& v) { EXPECT_EQ(v.longint, 11); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::LanguageErrorCode() = 0;
    LineBuilder line;
    c.build(line);
    Run(line);
    EXPECT_EQ(Error(), c.error);
    c.check(Param(c.parameter));
  }
}

// A method whose result is a pointer, followed by the dereference, is the
// target of the assignment; without the dereference the line ends at the call.
TEST_F(StatementsTest, AssignmentThroughThePointerAMethodReturns) {
  // Takes the place of running the method's code: it leaves a pointer to the process variable
  // target in $0, which is the method's result.
  MethodCallSeams().interpretedRunner = [](MethodFrame* frame, SInt16, Handle, SInt16) {
    LangValue* p = reinterpret_cast<LangValue*>(*frame->parameters);
    // The old value of $0 is released before the pointer overwrites it.
    DisposeValue(&p[0]);
    PointerTarget target;
    target.kind = kVariablePointerKind;
    target.scope = kProcessScope;
    // Seven bytes: the length 6 and the six letters, without the literal's closing zero.
    std::memcpy(target.name, "\006target", 7);
    ASSERT_TRUE(SetPointerValueRecord(&p[0], MakePointerRecord(target)));
  };
  test::InstallApplicationMethodM();

  LineBuilder through;
  // The whole expression is worked out before it is stored through the pointer, so target receives
  // 5+1 = 6.
  through.Method("m").Open().Close().Deref().Assign().Long(5).Op(kOpAdd).Long(1);
  Run(through);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Number("target"), 6);

  LineBuilder plain;
  // With no dereference the call is a statement of its own and ends the line, so total is not set
  // to 1.
  plain.Method("m").Var("total").Assign().Long(1);
  Run(plain);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(Number("total"), 7);
  EXPECT_EQ(CurrentMethodFrame(), &outer_);
}

}  // namespace
}  // namespace language::statements_test
