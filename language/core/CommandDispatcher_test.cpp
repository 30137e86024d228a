/*
 * Runs commands by number through ExecuteCommandByNumber and checks what the dispatcher did: which
 * routine ran with which constants, the debug lines around it, the yields, the result and the
 * language error. The fixture starts a process context and points the debug log hooks and the
 * yield seam at a DispatchRecord; Run then fills the global number and result words before each
 * call. The early tests cover the table, the framing and the operators, the later ones the
 * commands carried out in place, often behind replaced seams. Hooks and seams take lambdas without
 * captures, so what they write lives in globals or function statics. Since registrations, seams
 * and the error word are global too, tests with several cases reset them between cases.
 */
#include "language/core/CommandDispatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/CommandParams.h"
#include "language/core/InlineCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/ValueNumbers.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/FixedMath.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/ShellTestSupport.h"
#include "shell/WindowServices.h"

namespace language {
namespace {

using test::MakeBoolean;
using test::MakeLongint;
using test::MakeReal;

// What the dispatcher did in one call: routines run (number and
// constants), debug lines, yields, code runner requests.
struct DispatchRecord {
  // One entry per event in the order it happened, so comparing the whole vector checks the
  // sequence as well as the content.
  std::vector<std::string> log;
  int yields = 0;
  std::vector<SInt16> runnerSelectors;
  // The frame that was current when the error-handling method began; stays null when that method
  // never ran, which is how a test tells the two apart.
  MethodFrame* frameInErrorMethod = nullptr;
  // An input, not a recording: the status the simulated error-handling method leaves in
  // CompiledResultCode().
  SInt16 statusFromErrorMethod = 0;
  // Also an input: the language error the registered routine leaves behind for the dispatcher to
  // find.
  SInt16 errorToLeave = 0;
};
// The way from the capture-free hooks to the running test's record. It points at the fixture's
// member between SetUp and TearDown and is null otherwise, so a hook or RecordingRoutine called
// outside that span would dereference null.
DispatchRecord* gRecord = nullptr;

// Writes the number and then just the first constants.count values, so the text also shows how
// many constants were passed: a number with none gives "run 4", one with three gives "run 266 0 1
// 0" even though two of them are zero.
void RecordingRoutine(CommandArgs* args, const CommandConstants& constants) {
  std::string line = "run " + std::to_string(args->command);
  for (int i = 0; i < constants.count; ++i) line += " " + std::to_string(constants.values[i]);
  gRecord->log.push_back(line);
}

// The running code is a process context of the main fiber; errors are
// recorded, never asked about.
class CommandDispatcherTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    gRecord = &record_;
    auto& services = shell::CurrentShellServices();
    services.newVariableTable = NewProcessVariableTable;
    services.releaseVariableTable = ReleaseProcessVariableTable;
    // The name is a Pascal string: a length byte of 1, then the letter. The hex escape ends there
    // because p is no hex digit; a name beginning with a to f would be swallowed into the length
    // byte.
    const SInt16 slot = shell::StartProcess(nullptr, 1, 0, reinterpret_cast<const UInt8*>("\x01p"),
                                            0, shell::kDefaultProcessKind, true);
    // A failure here leaves SetUp at once with process_ still null. The test body is then skipped
    // but TearDown still runs, hence its check of process_.
    ASSERT_GT(slot, 0);
    process_ = shell::GetContextAt(slot);
    process_->mayInteract = 0;
    // Starts each test from a clear error word, since many tests expect exactly 0 or the one error
    // their command raises.
    shell::LanguageErrorCode() = 0;
    DebugLog().beginCommand = [](SInt16 n) {
      gRecord->log.push_back("begin " + std::to_string(n));
    };
    DebugLog().endCall = [] { gRecord->log.push_back("end"); };
    CommandDispatchSeams().yieldIfSliceExpired = [] { ++gRecord->yields; };
  }
  void TearDown() override {
    // frame_ belongs to the fixture object, which is destroyed after the test, so the global
    // pointer to it must not outlive this point.
    CurrentMethodFrame() = nullptr;
    if (process_) shell::ReleaseProcessContext(process_->slot);
    language::ResetForTests();
    gRecord = nullptr;
    SchedulerFixture::TearDown();
  }

  // Runs `number` with the values as its evaluated parameters.
  void Run(SInt16 number, std::vector<LangValue*> params = {}, LangValue* result = nullptr,
           SInt16 count = -2) {
    // Number and result travel in global words, not as arguments. Both are written on each call,
    // because an earlier command leaves its own values there and the dispatcher turns a negative
    // number positive in place.
    CurrentCommandNumber() = number;
    CurrentCommandResult() = result;
    // The default count of -2 is this helper's own mark for "as many as were given"; it is never
    // passed on. It cannot be -1, which the dispatcher takes as "run nothing". An empty list goes
    // in as null with count 0.
    ExecuteCommandByNumber(params.empty() ? nullptr : reinterpret_cast<void**>(params.data()),
                           count == -2 ? SInt16(params.size()) : count);
  }

  DispatchRecord record_;
  shell::taskuser* process_ = nullptr;
  MethodFrame frame_;
};

TEST_F(CommandDispatcherTest, NumbersWithoutARoutineAreExactlyTheUnlistedOnes) {
  // Every number from 0 to 971 either has a family (a routine of the
  // command subsystems, or carried out in place) or is one of these.
  std::set<SInt16> none = {0,   69,  92,  115, 141, 142, 152, 171, 173, 183, 190, 196, 202,
                           203, 208, 217, 272, 281, 309, 312, 313, 321, 329, 337, 348, 374,
                           451, 455, 518, 636, 637, 705, 828, 848, 885, 886, 970};
  auto range = [&](SInt16 a, SInt16 b) {
    for (SInt16 n = a; n <= b; ++n) none.insert(n);
  };
  range(123, 139);
  range(148, 150);
  range(404, 432);
  range(566, 599);
  range(800, 802);
  range(838, 840);
  range(929, 968);
  // Compares two truths, so it fails both ways: when a listed number has a family and when an
  // unlisted one has none. For 123 both sides are true, for 1 both are false.
  for (SInt16 n = 0; n <= kLastCommandNumber; ++n) {
    EXPECT_EQ(CommandFamilyOf(n) == CommandFamily::kNone, none.count(n) == 1) << n;
  }
  // The limits of the table: 972 is one past its end, and of the two operators 2052 is served by a
  // registered routine while 2051 is not.
  EXPECT_EQ(CommandFamilyOf(972), CommandFamily::kNone);
  EXPECT_EQ(CommandFamilyOf(2052), CommandFamily::kOperator);
  EXPECT_EQ(CommandFamilyOf(2051), CommandFamily::kNone);  // the core's own operator
}

TEST_F(CommandDispatcherTest, SharedRoutinesGetTheirNumbersConstants) {
  struct Case {
    SInt16 registered;
    SInt16 called;
    std::string expected;
  };
  const Case cases[] = {
      {1, 4, "run 4"},              // 1=2=3=4: one registration serves the group
      {282, 604, "run 604 30"},     // a group with one constant each
      {284, 282, "run 282 9"},      // registering any member serves all
      {264, 266, "run 266 0 1 0"},  // three constants
      {48, 48, "run 48 0 0 0"},
      {671, 692, "run 692 -1"},
      {671, 671, "run 671 " + std::to_string(SInt32('GIFf'))},
      {763, 763, "run 763"},  // a range of routines of their own
      {40, 40, "run 40 8"},   // carried out in place, the routine called with 8
      {204, 204, "run 204 18"},
      // The modifier keys: Option and Command answer under two numbers each,
      // Control under its own alone.
      {545, 563, "run 563"},
      {563, 545, "run 545"},
      {546, 562, "run 562"},
      {562, 546, "run 546"},
      {544, 544, "run 544"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.called);
    // Forgets the previous case's registration, so the routine that answers can only come from the
    // member registered next. It also empties the yield seam, which therefore has to be set again
    // below.
    ResetCommandDispatcherForTests();
    // Without the begin and end hooks a call logs its routine alone, which is why each case
    // expects exactly one entry.
    DebugLog() = DebugLogHooks{};
    CommandDispatchSeams().yieldIfSliceExpired = [] {};
    record_.log.clear();
    ASSERT_TRUE(RegisterCommandRoutine(c.registered, RecordingRoutine));
    Run(c.called);
    ASSERT_EQ(record_.log.size(), 1u);
    EXPECT_EQ(record_.log[0], c.expected);
  }
  // Control does not answer for Option or Command, nor Option for Command.
  for (const auto& [registered, other] :
       std::vector<std::pair<SInt16, SInt16>>{{544, 563}, {544, 562}, {545, 562}, {546, 563}}) {
    // Nothing is run in this loop; the lookup alone shows whether a registration spread to a
    // number of another modifier key.
    SCOPED_TRACE(registered);
    ResetCommandDispatcherForTests();
    ASSERT_TRUE(RegisterCommandRoutine(registered, RecordingRoutine));
    EXPECT_EQ(RegisteredCommandRoutine(other), nullptr) << other;
  }
  // The import and export numbers keep the form commands' modes but not
  // their routine: each is registered on its own.
  for (const auto& [number, mode] : std::vector<std::pair<SInt16, SInt32>>{
           {84, 3}, {85, 2}, {86, 6}, {87, 5}, {167, 4}, {168, 7}}) {
    SCOPED_TRACE(number);
    ResetCommandDispatcherForTests();
    CommandDispatchSeams().yieldIfSliceExpired = [] {};
    ASSERT_TRUE(RegisterCommandRoutine(5, RecordingRoutine));
    // Registering 5 must not serve these numbers. If they shared its routine, this lookup would
    // find it before their own registration.
    EXPECT_EQ(RegisteredCommandRoutine(number), nullptr);
    ASSERT_TRUE(RegisterCommandRoutine(number, RecordingRoutine));
    // Looks at another number of the same set, 85 when testing 84 and 84 otherwise, to show that
    // registering one does not serve its neighbours.
    EXPECT_EQ(RegisteredCommandRoutine(number == 84 ? 85 : 84), nullptr);
    record_.log.clear();
    Run(number);
    ASSERT_EQ(record_.log.size(), 1u);
    EXPECT_EQ(record_.log[0], "run " + std::to_string(number) + " " + std::to_string(mode));
  }
  // The option flag the parser left reaches command 70 as its third constant.
  ResetCommandDispatcherForTests();
  ASSERT_TRUE(RegisterCommandRoutine(70, RecordingRoutine));
  // Takes the place of the argument parser. The expected text "run 70 1 0 1" has the number's
  // fixed constants 1 and 0 first and this flag last.
  CommandOptionFlag() = 1;
  record_.log.clear();
  Run(70);
  EXPECT_EQ(record_.log.back(), "run 70 1 0 1");
}

TEST_F(CommandDispatcherTest, OnlyRoutineNumbersCanBeRegistered) {
  // One number for each ground of refusal: 0 and 69 have no family, 34 and 100 are carried out in
  // place, 972 lies past the table, 2048 does nothing, 2051 is an operator of the core, and 3000
  // and -1 are outside both ranges.
  for (SInt16 n : {0, 69, 34, 100, 972, 2048, 2051, 3000, -1}) {
    EXPECT_FALSE(RegisterCommandRoutine(n, RecordingRoutine)) << n;
  }
  EXPECT_TRUE(RegisterCommandRoutine(2052, RecordingRoutine));
  EXPECT_EQ(RegisteredCommandRoutine(2052), &RecordingRoutine);
}

TEST_F(CommandDispatcherTest, CallsRunTheirRoutineBetweenDebugLinesAndYield) {
  ASSERT_TRUE(RegisterCommandRoutine(7, RecordingRoutine));
  struct Case {
    SInt16 number;
    SInt16 count;
    bool withFrame;
    std::vector<std::string> log;
    int yields;
    SInt16 error;
  };
  // The columns are number, parameter count, whether a frame is current, the expected log, the
  // yields and the error. The two rows for 972 differ only in the frame: with one the unknown
  // number raises 67, without one the error word stays 0, yet both are framed by debug lines and
  // yield.
  const Case cases[] = {
      {7, 0, true, {"begin 7", "run 7", "end"}, 1, 0},
      {-7, 0, true, {"begin 7", "run 7", "end"}, 0, 0},  // native caller: no yield
      {7, -1, true, {}, 0, 0},                           // count -1 runs nothing
      {972, 0, true, {"begin 972", "end"}, 1, 67},
      {972, 0, false, {"begin 972", "end"}, 1, 0},  // no frame: nothing raised
      {0, 0, true, {"begin 0", "end"}, 1, 67},      // a number without a routine
      {5, 0, true, {"begin 5", "end"}, 1, 67},      // a routine not registered yet
      {2048, 0, true, {}, 1, 0},
      {3000, 0, true, {}, 1, 0},
      {2063, 0, true, {}, 1, 0},  // operators write no debug lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // Assigns to the same object instead of replacing it, so gRecord stays valid.
    record_ = {};
    shell::LanguageErrorCode() = 0;
    CurrentMethodFrame() = c.withFrame ? &frame_ : nullptr;
    Run(c.number, {}, nullptr, c.count);
    EXPECT_EQ(record_.log, c.log);
    EXPECT_EQ(record_.yields, c.yields);
    EXPECT_EQ(shell::LanguageErrorCode(), c.error);
  }
  Run(-7);
  EXPECT_EQ(CurrentCommandNumber(), 7);  // made positive in place
}

TEST_F(CommandDispatcherTest, TheRoutineSeesTheCallersFrameResultAndParameters) {
  // Static because the registered routine is a plain function pointer and cannot capture locals.
  static CommandArgs seen;
  static void* firstParam = nullptr;
  ASSERT_TRUE(RegisterCommandRoutine(7, [](CommandArgs* args, const CommandConstants&) {
    seen = *args;
    // Read while the routine runs: the array of pointers is the storage of Run's own vector, which
    // is gone once Run returns, so looking through the copied arguments afterwards would be too
    // late.
    firstParam = args->count > 0 ? args->params[0] : nullptr;
  }));
  LangValue result;
  LangValue one = MakeLongint(1);
  CurrentMethodFrame() = &frame_;
  Run(7, {&one}, &result);
  EXPECT_EQ(seen.command, 7);
  EXPECT_EQ(seen.result, &result);
  EXPECT_EQ(seen.frame, &frame_);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(firstParam, &one);
}

TEST_F(CommandDispatcherTest, ComparisonOperatorsWriteTheOrderAsASignedNumber) {
  struct Case {
    SInt16 number;
    LangValue a;
    LangValue b;
    SInt16 expected;
  };
  Case cases[] = {
      {2051, test::MakeText("abc"), test::MakeText("abc"), 0},
      {2051, test::MakeText("abd"), test::MakeText("abc"), 1},
      {2051, test::MakeText("ab"), test::MakeText("abc"), -1},
      {2053, test::MakeFixed(5, "b"), test::MakeFixed(5, "a"), 1},
      {2053, test::MakeFixed(5, "a"), test::MakeFixed(5, "b"), -1},
      {2053, test::MakeFixed(5, "a"), test::MakeFixed(5, "a"), 0},
  };
  for (Case& c : cases) {
    // 99 is none of the expected orders, so an operator that left the result untouched would fail
    // instead of passing as a 0.
    LangValue result = MakeLongint(99);
    Run(c.number, {&c.a, &c.b}, &result);
    EXPECT_EQ(result.integer, c.expected) << c.number;
    DisposeValue(&c.a);
    DisposeValue(&c.b);
  }
}

TEST_F(CommandDispatcherTest, DateOperatorsAddAndSubtractDays) {
  // A leap year: 28 February plus 2 days passes the 29th and lands on 1 March.
  LangValue date = test::MakeDate(28, 2, 2024);
  LangValue two = MakeLongint(2);
  LangValue result;
  Run(2059, {&date, &two}, &result);
  EXPECT_EQ(result.type, kDateType);
  EXPECT_EQ(result.date, (DateRecord{1, 3, 2024}));
  // The rounding shows in the date. Going back 59 days from 28 February reaches 31 December 2023;
  // the 60th day gives the expected 30 December, so cutting 59.6 down to 59 would be noticed.
  LangValue sixty = MakeReal(59.6);  // taken as 60
  Run(2058, {&date, &sixty}, &result);
  EXPECT_EQ(result.date, (DateRecord{30, 12, 2023}));
}

TEST_F(CommandDispatcherTest, BinaryOperatorTakesItsCodeFromTheThirdEntry) {
  LangValue left = MakeReal(6);
  LangValue right = MakeReal(4);
  LangValue result;
  // Sets the words by hand because Run accepts values only, and the third entry here is a plain
  // integer stored in a pointer slot.
  CurrentCommandNumber() = 2060;
  CurrentCommandResult() = &result;
  // The operator's code is the low byte of the third entry.
  void* params[] = {&left, &right, reinterpret_cast<void*>(std::uintptr_t(0x1200 | kOpSubtract))};
  ExecuteCommandByNumber(params, 3);
  EXPECT_EQ(result.type, kRealType);
  EXPECT_DOUBLE_EQ(result.real, 2);
}

TEST_F(CommandDispatcherTest, GroupMembershipAnswersThroughTheSecurityCheck) {
  // Stands in for the security check and lets only group 3 in, so the two loop passes cover a true
  // and a false answer.
  InlineCommandSeams().userBelongsToGroup = [](SInt16 group) { return group == 3; };
  for (SInt32 group : {3, 4}) {
    LangValue g = MakeLongint(group);
    LangValue result;
    Run(2062, {&g}, &result);
    EXPECT_EQ(result.type, kBooleanType);
    EXPECT_EQ(result.boolean, group == 3 ? 1 : 0);
  }
}

// Plays the code runner and copies the selector out during the call, through the host's pointer,
// so the test compares plain numbers later.
void RecordRunner(CompiledHostInterface* host) {
  gRecord->runnerSelectors.push_back(*host->compiledSelector);
}

TEST_F(CommandDispatcherTest, ACommandErrorUnderACodeRunnerGoesToTheErrorMethodThenTheRunner) {
  LangHooks().codeRunner = RecordRunner;
  ASSERT_TRUE(RegisterCommandRoutine(7, [](CommandArgs*, const CommandConstants&) {
    shell::LanguageErrorCode() = gRecord->errorToLeave;
  }));
  // Simulates the error-handling method through the debug log's hook at its start: the frame is
  // noted while it is current, and the status is set as the method's own code would leave it.
  DebugLog().beginErrorHandler = [] {
    gRecord->frameInErrorMethod = CurrentMethodFrame();
    CompiledResultCode() = gRecord->statusFromErrorMethod;
  };
  struct Case {
    bool armed;
    SInt16 error;
    SInt16 statusFromErrorMethod;
    bool errorMethodRuns;
    std::vector<SInt16> selectors;
  };
  // With a handler armed, error 12 reaches the runner, as selector 9, only when the method left
  // -2000. Error 10001 skips the method, so its -2000 is never stored and no selector arrives.
  // Without a handler, 12 goes to the runner directly.
  const Case cases[] = {
      {true, 12, 0, true, {}},          // the error method handled it
      {true, 12, -2000, true, {9}},     // the error method asks for the hand-over
      {true, 10001, -2000, false, {}},  // never handed to the error method
      {false, 12, 0, false, {9}},       // no handler: at once
      {false, 0, 0, false, {}},         // no error, no hand-over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    record_ = {};
    // The inputs are filled in after the record is cleared; the other way round the clearing would
    // wipe them.
    record_.statusFromErrorMethod = c.statusFromErrorMethod;
    record_.errorToLeave = c.error;
    ErrorMethodArmed(*process_) = c.armed ? 1 : 0;
    shell::LanguageErrorCode() = 0;
    CurrentMethodFrame() = &frame_;
    Run(7);
    EXPECT_EQ(record_.frameInErrorMethod, c.errorMethodRuns ? EmptyStaticFrame() : nullptr);
    EXPECT_EQ(record_.runnerSelectors, c.selectors);
    // The empty frame must be current only during the error-handling method; afterwards the
    // caller's own frame has to be back.
    EXPECT_EQ(CurrentMethodFrame(), &frame_);
  }
}

TEST_F(CommandDispatcherTest, TheRunningCommandIsKeptAroundAProcessCreation) {
  LangValue result;
  CurrentCommandNumber() = 266;
  CurrentCommandResult() = &result;
  CommandOptionFlag() = 1;
  // Captures the number, the result pointer and the option flag together. The Run below overwrites
  // the first two with 214 and null, and the flag is cleared by hand, so all three must come back
  // from the saved state.
  void* saved = SaveInterpreterState();
  // The new process's first slice runs a command of its own.
  Run(214, {}, nullptr);
  CommandOptionFlag() = 0;
  RestoreInterpreterState(saved);
  EXPECT_EQ(CurrentCommandNumber(), 266);
  EXPECT_EQ(CurrentCommandResult(), &result);
  EXPECT_EQ(CommandOptionFlag(), 1);
}

// --- Commands carried out in place.

TEST_F(CommandDispatcherTest, SimpleInlineAnswers) {
  struct Case {
    SInt16 number;
    std::vector<LangValue> params;
    LangValue result;  // its type on entry
    UInt8 type;
    SInt32 number_or_flag;
  };
  // The result's type on entry is part of the case: the numeric commands get a result that is
  // already a longint, the boolean ones an undefined value that the command itself must turn into
  // a boolean.
  Case cases[] = {
      {34, {MakeBoolean(false)}, LangValue{}, kBooleanType, 1},
      {34, {MakeBoolean(true)}, LangValue{}, kBooleanType, 0},
      {82, {LangValue{}}, LangValue{}, kBooleanType, 1},
      {82, {MakeLongint(0)}, LangValue{}, kBooleanType, 0},
      {214, {}, LangValue{}, kBooleanType, 1},
      {215, {}, LangValue{}, kBooleanType, 0},
      {494, {}, MakeLongint(0), kLongintType, 5},
      {322, {}, MakeLongint(0), kLongintType, shell::GetCurrentProcessNumber()},
      {335, {}, MakeLongint(0), kLongintType, shell::GetProcessCount()},
      {369, {}, MakeLongint(0), kLongintType, 0},  // outside a trigger
      {672, {}, LangValue{}, kBooleanType, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.number);
    std::vector<LangValue*> params;
    // Points at the values inside the case itself, whose vector no longer grows, so the addresses
    // hold for the call.
    for (LangValue& v : c.params) params.push_back(&v);
    Run(c.number, params, &c.result);
    ASSERT_EQ(c.result.type, c.type);
    EXPECT_EQ(c.type == kBooleanType ? SInt32(c.result.boolean) : c.result.longint,
              c.number_or_flag);
  }
}

TEST_F(CommandDispatcherTest, RandomIsFifteenBitsAsALongintOrAReal) {
  randSeed = 12345;
  LangValue asLongint = MakeLongint(0);
  Run(100, {}, &asLongint);
  // The first call has moved the seed on. Setting it back makes both calls draw the same number,
  // so only the type of the result can differ: a longint stays one, an undefined result becomes a
  // real.
  randSeed = 12345;
  LangValue asReal;
  Run(100, {}, &asReal);
  EXPECT_EQ(asLongint.type, kLongintType);
  EXPECT_GE(asLongint.longint, 0);
  EXPECT_LE(asLongint.longint, 32767);
  EXPECT_EQ(asReal.type, kRealType);
  EXPECT_EQ(asReal.real, asLongint.longint);
}

TEST_F(CommandDispatcherTest, BeepTakesItsDurationOrThirty) {
  static std::vector<SInt16> beeps;
  beeps.clear();
  InlineCommandSeams().beep = [](SInt16 duration) { beeps.push_back(duration); };
  Run(151);
  // A duration of 0 makes no sound at all, so three calls leave two entries: 30 for the missing
  // parameter and 5 for 4.6 rounded up.
  LangValue zero = MakeLongint(0);
  Run(151, {&zero});
  LangValue five = MakeReal(4.6);
  Run(151, {&five});
  EXPECT_EQ(beeps, (std::vector<SInt16>{30, 5}));
}

// The tool bar and the window drag act through their seams; a web process
// drags nothing, and empty seams do nothing.
TEST_F(CommandDispatcherTest, ToolBarAndWindowDragGoThroughTheirSeams) {
  static std::vector<std::string> calls;
  calls.clear();
  // Runs before any seam is set, to show that an empty seam is skipped and not called through
  // null.
  for (SInt16 number : {433, 434, 452}) Run(number);  // empty seams: nothing
  InlineCommandSeams().showToolBar = [] { calls.push_back("show"); };
  InlineCommandSeams().closeToolBar = [] { calls.push_back("close"); };
  InlineCommandSeams().dragWindowUnderMouse = [] { calls.push_back("drag"); };
  Run(433);
  Run(434);
  Run(452);
  // Only the drag depends on this flag. Of the two calls below, 452 adds nothing while 433 still
  // adds the second "show".
  process_->webProcess = 1;
  Run(452);
  Run(433);
  process_->webProcess = 0;
  EXPECT_EQ(calls, (std::vector<std::string>{"show", "close", "drag", "show"}));
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
}

TEST_F(CommandDispatcherTest, CenturyAndPivot) {
  struct Case {
    std::vector<SInt32> params;
    SInt16 century;
    SInt16 pivot;
  };
  // The order of the cases matters: the second passes no pivot and expects the 75 that the first
  // one left. Out of range numbers are adjusted, not refused: 175 becomes 75, and -3 and -40
  // become 0.
  const Case cases[] = {
      {{20, 175}, 20, 75},
      {{-3}, 0, 75},  // the pivot stays
      {{19, -40}, 19, 0},
  };
  for (const Case& c : cases) {
    std::vector<LangValue> values;
    for (SInt32 p : c.params) values.push_back(MakeLongint(p));
    // Pointers are collected only once all values are in place, because adding to the vector can
    // move the earlier ones.
    std::vector<LangValue*> params;
    for (LangValue& v : values) params.push_back(&v);
    Run(392, params);
    EXPECT_EQ(TextSettings().database.defaultCentury, c.century);
    EXPECT_EQ(TextSettings().database.centuryPivot, c.pivot);
  }
}

TEST_F(CommandDispatcherTest, LeavingTheMethodStopsWithTwoThousand) {
  // Leaving a method is signalled through the language error word, so callers see it by the same
  // check that they use for errors.
  Run(156);
  EXPECT_EQ(shell::LanguageErrorCode(), kLeaveMethodCode);
}

// 46 keeps the table it is given, a table reference or a number's low 16
// bits, as the process's default table.
TEST_F(CommandDispatcherTest, SetDefaultTableKeepsTheProcesssTable) {
  CommandParam table = test::TableParam(3);
  // Run is typed for values, so the cast passes the table parameter's address as it is; the
  // dispatcher receives untyped pointers either way.
  Run(46, {reinterpret_cast<LangValue*>(&table)});
  EXPECT_EQ(process_->defaultTable, 3);
  // 0x10005 has a bit set above the low 16, so the stored table must be 5.
  LangValue number = MakeLongint(0x10005);
  Run(46, {&number});
  EXPECT_EQ(process_->defaultTable, 5);
  LangValue none = MakeLongint(0);
  Run(46, {&none});
  EXPECT_EQ(process_->defaultTable, 0);
}

// SET PRINT PREVIEW sets the running process's flag of the printing
// interface in use; the other interface's flag and the other process's
// flags stay as they are.
TEST_F(CommandDispatcherTest, SetPrintPreviewSetsTheFlagOfTheInterfaceInUse) {
  const SInt16 slot = shell::StartProcess(nullptr, 1, 0, reinterpret_cast<const UInt8*>("\x01q"), 0,
                                          shell::kDefaultProcessKind, true);
  ASSERT_GT(slot, 0);
  shell::taskuser* other = shell::GetContextAt(slot);
  EXPECT_EQ(other->printPreview[0], 0) << "clear when the process starts";
  EXPECT_EQ(other->printPreview[1], 0);
  // The test moves this pointer from process to process to choose whose flags the command changes,
  // without any switch by the scheduler, and puts it back at the end.
  void* const running = platform::gProcessGlobals.processContext;
  const UInt8 interfaceBefore = shell::AppGlobals().printingInterface;
  struct Step {
    shell::taskuser* process;
    UInt8 printingInterface;
    bool value;
    UInt8 mine[2];    // the process's two flags after the step
    UInt8 theirs[2];  // the other process's
  };
  // Steps build on one another, since flags are not cleared in between. Index 0 belongs to the
  // classic interface, index 1 to the session one. The first process has {0, 1} after step one,
  // {1, 1} when the classic flag joins in step four, and {1, 0} when the session flag is cleared
  // in step five.
  const Step steps[] = {
      {process_, shell::kPrintingInterfaceSession, true, {0, 1}, {0, 0}},
      {other, shell::kPrintingInterfaceSession, true, {0, 1}, {0, 1}},
      {other, shell::kPrintingInterfaceSession, false, {0, 0}, {0, 1}},
      {process_, shell::kPrintingInterfaceClassic, true, {1, 1}, {0, 0}},
      {process_, shell::kPrintingInterfaceSession, false, {1, 0}, {0, 0}},
  };
  for (const Step& step : steps) {
    shell::taskuser* theirs = step.process == process_ ? other : process_;
    SCOPED_TRACE(std::string(step.process == process_ ? "first" : "second") + " process, " +
                 (step.value ? "true" : "false"));
    shell::AppGlobals().printingInterface = step.printingInterface;
    platform::gProcessGlobals.processContext = step.process;
    LangValue value = MakeBoolean(step.value);
    Run(364, {&value});
    EXPECT_EQ(step.process->printPreview[0], step.mine[0]);
    EXPECT_EQ(step.process->printPreview[1], step.mine[1]);
    EXPECT_EQ(theirs->printPreview[0], step.theirs[0]);
    EXPECT_EQ(theirs->printPreview[1], step.theirs[1]);
  }
  // Put back before the second process is released, so that the released context is not the
  // current one and TearDown finds the fixture's process running.
  platform::gProcessGlobals.processContext = running;
  shell::AppGlobals().printingInterface = interfaceBefore;
  shell::ReleaseProcessContext(slot);
}

TEST_F(CommandDispatcherTest, WebTimeOutOfZeroNeverExpires) {
  LangValue zero = MakeLongint(0);
  Run(622, {&zero});
  // Zero is stored as 2147483646, one below the largest SInt32, so "never" is a very long time-out
  // and not a special value.
  EXPECT_EQ(DefaultWebTimeOut(), 2147483646);
  LangValue two = MakeLongint(2);
  // In a web process the same command changes that process's own time-out and leaves the default
  // alone. The parameter is multiplied by 60, so 2 is kept as 120.
  process_->webProcess = 1;
  Run(622, {&two});
  EXPECT_EQ(process_->webTimeouts[0], 120);
  EXPECT_EQ(DefaultWebTimeOut(), 2147483646);
}

TEST_F(CommandDispatcherTest, SetWebFolderHandsItsTextOnAndReportsAFailure) {
  static std::string path;
  static OSErr answer = noErr;
  InlineCommandSeams().setProcessWebFolder = [](Handle text) {
    // Text in a handle carries no terminating zero, so the length has to come from the handle's
    // size.
    path.assign(*text, size_t(GetHandleSize(text)));
    return answer;
  };
  LangValue folder = test::MakeText("pages/en");
  Run(634, {&folder});
  EXPECT_EQ(path, "pages/en");
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  // The seam's error is passed on unchanged as the language error; noErr before it left the word
  // at 0.
  answer = fnfErr;
  Run(634, {&folder});
  EXPECT_EQ(shell::LanguageErrorCode(), fnfErr);
  DisposeValue(&folder);
}

TEST_F(CommandDispatcherTest, TheMainAndCacheProcessesAreNeverSuspended) {
  for (SInt32 number : {1, 2}) {
    LangValue n = MakeLongint(number);
    Run(319, {&n});
    if (shell::ProcessEntry* entry = shell::GetProcessEntry(SInt16(number))) {
      EXPECT_EQ(entry->paused, 0) << number;
    }
  }
}

TEST_F(CommandDispatcherTest, GuardedRoutinesOnlyYieldWhileTheProcessIsAskedToStop) {
  ASSERT_TRUE(RegisterCommandRoutine(59, RecordingRoutine));
  // A stop request holds back the routine only. The command is still framed by its debug lines,
  // and once the flag is cleared the same number runs with its constant 7.
  process_->abortRequested = 1;
  Run(59);
  EXPECT_EQ(record_.log, (std::vector<std::string>{"begin 59", "end"}));
  process_->abortRequested = 0;
  record_.log.clear();
  Run(59);
  EXPECT_EQ(record_.log, (std::vector<std::string>{"begin 59", "run 59 7", "end"}));
  // A frame is needed for the last check, because error 67 is raised only when one is current.
  CurrentMethodFrame() = &frame_;
  Run(56);  // its routine is not registered yet
  EXPECT_EQ(shell::LanguageErrorCode(), kUnknownCommandError);
}

TEST_F(CommandDispatcherTest, AcceptReachesARecordListDisplayOnlyWithoutARunningForm) {
  static int accepts = 0;
  accepts = 0;
  // No seam is set yet, so this call has neither a form nor a list to act on and must simply
  // return.
  Run(270);  // neither: nothing changes
  InlineCommandSeams().acceptRecordListDisplay = [] {
    ++accepts;
    return true;
  };
  Run(270);
  EXPECT_EQ(accepts, 1);
  static int form = 0;
  // From here on a form is running and takes the command, so the list display's count must stay at
  // 1.
  InlineCommandSeams().runningForm = [] { return static_cast<void*>(&form); };
  Run(270);
  EXPECT_EQ(accepts, 1);
}

// CANCEL, ACCEPT, FIRST PAGE and LAST PAGE act on the form the seam
// answers, and on nothing (not the record-list display either) while none
// runs.
TEST_F(CommandDispatcherTest, FormEndingAndPageCommandsActOnTheRunningFormOnly) {
  struct Seen {
    void* form = nullptr;
    // Counters instead of flags, so that a command acting twice, or acting through the wrong seam,
    // shows up. accepted and last count only the calls whose argument was true.
    int ends = 0, accepted = 0, pages = 0, last = 0, listAccepts = 0;
  };
  static Seen seen;
  static int form = 0;
  static void* running = nullptr;
  seen = {};
  running = nullptr;
  InlineCommandSeams().runningForm = [] { return running; };
  InlineCommandSeams().endRunningForm = [](void* f, bool accepted) {
    seen.form = f;
    ++seen.ends;
    seen.accepted += accepted ? 1 : 0;
  };
  InlineCommandSeams().requestRunningFormPage = [](void* f, bool last) {
    seen.form = f;
    ++seen.pages;
    seen.last += last ? 1 : 0;
  };
  InlineCommandSeams().acceptRecordListDisplay = [] {
    ++seen.listAccepts;
    return true;
  };
  // 270 is left out on purpose: without a running form it goes to the record list display, and the
  // sum below would not be 0.
  for (SInt16 number : {269, 250, 251}) Run(number);
  EXPECT_EQ(seen.ends + seen.pages + seen.listAccepts, 0) << "nothing runs";
  running = &form;
  struct Case {
    SInt16 number;
    int ends, accepted, pages, last;
  };
  // After the number come the expected ends, accepted, pages and last. 269 and 270 both end the
  // form and differ in accepted; 250 and 251 both ask for a page and differ in last.
  const Case cases[] = {{269, 1, 0, 0, 0}, {270, 1, 1, 0, 0}, {250, 0, 0, 1, 0}, {251, 0, 0, 1, 1}};
  for (const Case& c : cases) {
    seen = {};
    Run(c.number);
    EXPECT_EQ(seen.form, static_cast<void*>(&form)) << c.number;
    EXPECT_EQ(seen.ends, c.ends) << c.number;
    EXPECT_EQ(seen.accepted, c.accepted) << c.number;
    EXPECT_EQ(seen.pages, c.pages) << c.number;
    EXPECT_EQ(seen.last, c.last) << c.number;
    EXPECT_EQ(seen.listAccepts, 0) << c.number;
  }
}

TEST_F(CommandDispatcherTest, NumbersNameOnlyRegisteredObjects) {
  static Handle list = nullptr;
  // Command 294 answers the first byte of the object, set to 1 here, so a live reference gives 1
  // and a number that names nothing gives 0.
  list = NewHandleClear(4);
  **reinterpret_cast<UInt8**>(list) = 1;
  // The list registers itself when it is made, as the forms' lists do.
  InlineCommandSeams().newHierarchicalList = [] { return RegisterObjectId(list); };
  InlineCommandSeams().hierarchicalListValid = [](SInt32 reference) {
    return ObjectForId(reference) == list;
  };
  LangValue id = MakeLongint(0);
  Run(375, {}, &id);
  ASSERT_GT(id.longint, 0);
  struct Case {
    SInt32 number;
    bool live;
  };
  // The third number is the list's own address cut to 32 bits: it belongs to a live object but is
  // not its registered number, so it must be turned away like an unused number or 0.
  const Case cases[] = {{id.longint, true},
                        {id.longint + 1, false},
                        {SInt32(reinterpret_cast<std::uintptr_t>(list)), false},
                        {0, false}};
  for (const Case& c : cases) {
    LangValue n = MakeLongint(c.number);
    LangValue valid, firstByte;
    Run(621, {&n}, &valid);
    Run(294, {&n}, &firstByte);
    EXPECT_EQ(valid.boolean, c.live ? 1 : 0) << c.number;
    EXPECT_EQ(firstByte.boolean, c.live ? 1 : 0) << c.number;
  }
  // Only the registration goes; the block still exists with its first byte at 1. The 0 expected
  // below therefore shows that the command looks the number up and does not remember the object.
  ReleaseObjectId(id.longint);
  LangValue n = MakeLongint(id.longint);
  LangValue firstByte;
  Run(294, {&n}, &firstByte);
  EXPECT_EQ(firstByte.boolean, 0);
  DisposeHandle(list);
}

TEST_F(CommandDispatcherTest, CommandsOfMissingOwnersAnswerNotAvailable) {
  struct Case {
    SInt16 number;
    SInt32 ok;
    SInt16 error;
  };
  const Case cases[] = {
      {617, 0, 0},      // the web server cannot start
      {688, 0, 1},      // no SSL bundle: command error 113 with 1
      {849, 0, -9949},  // not an administrator
      {910, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    shell::LanguageErrorCode() = 0;
    // 7 is neither of the values a command gives OK, so an expected 0 can only have been written
    // by the command.
    ProcessOKValue() = 7;
    Run(c.number);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(shell::LanguageErrorCode(), c.error);
  }
  InlineCommandSeams().startWebServer = [](SInt16) { return true; };
  Run(617);
  EXPECT_EQ(ProcessOKValue(), 1);
}

TEST_F(CommandDispatcherTest, ClockCommandsReadTheVirtualClock) {
  // 2 March 2001, 13:45:30 in local time, one hour east of UTC.
  clock_.AdvanceTicks(90);
  // 983540730 is 13:45:30 on that day counted as if it were UTC. Taking off 3600 gives the true
  // UTC second, 12:45:30, and the offset set next brings local time back to 13:45:30.
  clock_.SetUnixSeconds(983540730 - 3600);
  clock_.SetLocalOffsetSeconds(3600);
  LangValue date, time, ticks = MakeLongint(0);
  Run(33, {}, &date);
  Run(178, {}, &time);
  Run(458, {}, &ticks);
  EXPECT_EQ(date.type, kDateType);
  EXPECT_EQ(date.date, (DateRecord{2, 3, 2001}));
  EXPECT_EQ(time.type, kTimeType);
  EXPECT_EQ(time.longint, 13 * 3600 + 45 * 60 + 30);
  EXPECT_EQ(ticks.longint, SInt32(TickCount()));
  // A second reading after the clock moved shows that the command asks for the ticks anew on each
  // call.
  clock_.AdvanceTicks(7);
  Run(458, {}, &ticks);
  EXPECT_EQ(ticks.longint, SInt32(TickCount()));
}

TEST_F(CommandDispatcherTest, TableCountAndTriggerDepthAnswer) {
  // The process runs two triggers, the inner one for event 3.
  EngineProcessGlobals& globals = GetEngineProcessGlobals();
  // Only the depth counts here: 398 answers the number of entries, 2, and 369 the event set below.
  globals.triggerStack.resize(2);
  globals.triggerEvent = 3;
  struct Case {
    SInt16 number;
    SInt32 expected;
  } cases[] = {{254, OpenTableStructures().Count()}, {398, 2}, {369, 3}};
  for (const Case& c : cases) {
    LangValue result = MakeLongint(-1);
    Run(c.number, {}, &result);
    EXPECT_EQ(result.longint, c.expected) << c.number;
  }
  // Leaves the process outside any trigger again before the fixture releases it.
  globals.triggerStack.clear();
  globals.triggerEvent = 0;
}

// The command errors the inline commands report, with the first lines of the
// error dialog named by their index ("91.n").
class InlineReportTest : public CommandDispatcherTest {
 protected:
  void SetUp() override {
    CommandDispatcherTest::SetUp();
    firstLines_.Start(120);
  }
  void TearDown() override {
    // The window services a test installs are a local object that is already gone by now, so the
    // pointer must be dropped before the base fixture releases the process.
    shell::SetWindowServices(nullptr);
    firstLines_.Stop();
    CommandDispatcherTest::TearDown();
  }
  test::ErrorFirstLines firstLines_;
  // Bound to a member of firstLines_, so it has to be declared after it: members are initialised
  // in the order of declaration.
  std::vector<std::string>& shown_ = firstLines_.shown;
};

// A process that shows a dialog cannot be hidden.
class DialogShowingWindows : public shell::WindowServices {
 public:
  bool ProcessShowsDialog(SInt16 n) override { return n == showing; }
  SInt16 showing = 0;
};

TEST_F(InlineReportTest, FailuresAreReportedOnceUnderTheCommandsOwnIndex) {
  DialogShowingWindows windows;
  windows.showing = 5;
  shell::SetWindowServices(&windows);
  struct Case {
    const char* name;
    SInt16 number;
    LangValue parameter;
    SInt16 pending;  // the language error already pending
    std::vector<std::string> shown;
    SInt16 error;  // pending afterwards
  };
  // Validating with error 12 pending reports 91.80 and keeps the 12; outside a transaction with
  // nothing pending it reports nothing. Hiding process 5 is refused because the window services
  // above say it shows a dialog, while 6 passes.
  Case cases[] = {
      {"clearing a named selection that does not exist",
       333,
       test::MakeText("Gone"),
       0,
       {"91.117"},
       -9977},
      {"validating with an error pending", 240, LangValue{}, 12, {"91.80"}, 12},
      {"validating outside a transaction", 240, LangValue{}, 0, {}, 0},
      {"hiding a process that shows a dialog", 324, MakeLongint(5), 0, {"91.101"}, 0},
      {"hiding a process that shows none", 324, MakeLongint(6), 0, {}, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    shell::LanguageErrorCode() = c.pending;
    ProcessOKValue() = 7;
    // An undefined parameter in the table means the command takes none, and it is then called with
    // count 0 instead of a pointer to an undefined value.
    if (c.parameter.type == kUndefinedType)
      Run(c.number);
    else
      Run(c.number, {&c.parameter});
    EXPECT_EQ(shown_, c.shown);
    if (c.number != 324) {
      EXPECT_EQ(shell::LanguageErrorCode(), c.error);
    }
    if (c.number == 240) {
      // OK went to 0, then to 1 for the validation, and into the variable.
      EXPECT_EQ(ProcessOKValue(), 1);
      LangValue ok;
      // Reads OK back by name, a Pascal string of length 2, to show that the value reached the
      // process's variable and not just the word behind ProcessOKValue().
      GetVariableByName(kProcessScope, reinterpret_cast<const UInt8*>("\2OK"), &ok, 0);
      EXPECT_EQ(ValueToLongint(&ok), 1);
    }
    DisposeValue(&c.parameter);
  }
}

}  // namespace
}  // namespace language
