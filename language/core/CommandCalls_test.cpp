/*
 * Checks built-in command calls from the token line to the routine. Tests install a small syntax
 * built in memory, write a line with LineBuilder and let the fixture's Run read the command token
 * and make the call. RecordingExecute stands where the dispatcher would and copies what the slots
 * hold into gCalls, because the call releases its slots before a test can look at them. The checks
 * then compare gCalls, the pending error, the cursor's end and the count of live handles. The
 * error code and gCalls are shared state, so tests that loop over cases clear both between cases.
 */
#include "language/core/CommandCalls.h"

#include <cstring>
#include <string>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "framework/system/PStrings.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandStandIns.h"
#include "language/core/Expressions.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"

namespace language {
namespace command_calls_test {

using test::LineBuilder;
using test::MakeFixed;
using test::MakeLongint;
using test::MakeText;
using test::PStr;

// What the routine saw of one slot.
struct SeenSlot {
  char form = '?';  // 'v' value, 'r' reference, 'c' a code position word
  UInt8 type = 0;   // value: its type; reference: its kind
  double number = 0;
  std::string text;
  SInt16 parameter = 0;
  UInt8 operatorCode = 0;
  Handle code = nullptr;
  std::intptr_t position = 0;
};
struct SeenCall {
  SInt16 command = 0;
  SInt16 busy = 0;  // the busy count of the command's description
  // CommandExtraFlag() as the routine would read it, not as it stands after the call.
  UInt8 extraFlag = 0;
  // Starts at -1, so a recorded 0 can only have come from the word itself.
  SInt16 companion = -1;
  std::vector<SeenSlot> slots;
};
// One record per routine run, in running order: a call nested in an argument stands before the
// call that takes its result.
std::vector<SeenCall> gCalls;

// Copies numbers and text out of the slots instead of keeping the pointers, which the call
// disposes once the routine is back.
void RecordingExecute(CommandSlot* slots, SInt16 count) {
  SeenCall call;
  call.command = CurrentCommandNumber();
  // The command's own parsing is over by now, so 0 is the plain case and 1 means an outer call of
  // the same command is still reading its arguments.
  call.busy = CommandSyntax().busy[size_t(call.command)];
  call.extraFlag = CommandExtraFlag();
  call.companion = CurrentCommandCompanion();
  for (SInt16 i = 0; i < count; ++i) {
    SeenSlot seen;
    // A code position fills three words: the code handle, the position and a null. With a value
    // before it the count is 4, and at i = 1 the null is found in slots[3]. This test comes before
    // SlotIsReference because these words do not point to a parameter or a value.
    if (i + 2 < count && slots[i + 2] == nullptr) {
      seen.form = 'c';
      seen.code = static_cast<Handle>(slots[i]);
      seen.position = reinterpret_cast<std::intptr_t>(slots[i + 1]);
      call.slots.push_back(seen);
      // With the loop's own step this passes all three words, so the null is never taken for a
      // slot.
      i += 2;
      continue;
    }
    if (SlotIsReference(slots[i])) {
      const auto* p = static_cast<const CommandParam*>(slots[i]);
      seen.form = 'r';
      seen.type = p->kind;
      seen.text = test::Str(p->name);
      seen.parameter = p->parameterNumber;
      seen.operatorCode = p->operatorCode;
      // Table and field folded into one number for the case tables: table 2 with field 3 gives
      // 203, table 2 alone 200, field 3 with table 0 gives 3.
      seen.number = p->kind == kParamField ? p->field.table * 100 + p->field.field : 0;
    } else {
      const auto* v = static_cast<const LangValue*>(slots[i]);
      seen.form = 'v';
      seen.type = v->type;
      seen.number = v->type == kRealType ? v->real : v->longint;
      if (v->type == kTextType) seen.text = test::TextOf(*v);
    }
    call.slots.push_back(seen);
  }
  // As a function: the first number given, plus one.
  if (LangValue* result = CurrentCommandResult(); result != nullptr && !call.slots.empty()) {
    result->type = kLongintType;
    result->longint = SInt32(call.slots[0].number) + 1;
  }
  gCalls.push_back(call);
}

// Builds an entry with its arguments in another order than SyntaxEntry has its fields, so that the
// ones the tests vary most come first. Entries are numbered from 1 and -1 leads nowhere: Entry(1,
// 2, 0) takes an argument of kind 1 and goes on at entry 2, while Entry(1) alone ends the syntax
// after one argument.
SyntaxEntry Entry(UInt8 kind, SInt16 nextA = -1, UInt8 mode = 0, SInt16 nextB = -1,
                  UInt8 alternative = 0, UInt8 separator = 0, SInt16 mismatch = -1) {
  return SyntaxEntry{kind, mismatch, alternative, mode, separator, nextA, nextB};
}

// A syntax built for this number alone also holds empty descriptions for the lower numbers, and
// its table ends here: 6 already lies beyond it.
constexpr SInt16 kCmd = 5;

// Puts the recorder in at the execute seam, so parsing, evaluation and release are the real ones
// and only the routine is replaced. The variables n, s and t are there for the arguments to name;
// a name not put here, such as "nothing", evaluates as undefined.
class CommandCallsTest : public test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    CommandCallHooks().builtin = &CallBuiltinCommandBySyntax;
    BuiltinCommandSteps().execute = &RecordingExecute;
    gCalls.clear();
    Put("n", MakeLongint(5));
    Put("s", MakeFixed(10, "abc"));
    Put("t", MakeText("hello"));
  }
  void TearDown() override {
    gCalls.clear();
    ProcessLanguageFixture::TearDown();
  }

  // Replaces the whole syntax, so two commands needed in one line must be built together and not
  // by two calls of this. A failed assertion leaves only this helper; the test itself goes on.
  void Syntax(SInt16 command, std::vector<SyntaxEntry> entries) {
    ASSERT_TRUE(InstallCommandSyntax(BuildCommandSyntax({{command, std::move(entries)}})));
  }

  // Runs the line from its command token as a statement; the cursor's
  // position after the call is kept.
  void Run(LineBuilder& line, SInt16 command = kCmd) {
    // Taken before the call, so that handlesLeft_ is the call's balance: above 0 something was
    // kept, below 0 a handle that was not the call's own was disposed.
    const SInt32 before = platform::sim::LiveHandleCount();
    LineCursor cursor;
    cursor.code = line.Get();
    cursor.frame = &frame_;
    // Steps over the command token, since the call expects the cursor to stand at the arguments.
    const UInt8* token = ReadExprToken(&cursor);
    ASSERT_EQ(token[0], kTokCommand);
    // The call takes its number from this word and not from the token, so it is set by hand here.
    CurrentCommandNumber() = command;
    LangValue result;
    result.type = kIntegerType;
    CallBuiltinCommand(&result, &frame_, &cursor);
    endPosition_ = cursor.position;
    // The line keeps its length big-endian in its own header. A call that consumed all its
    // arguments leaves endPosition_ equal to it.
    lineLength_ =
        SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*line.Get()) + kLineWordLength));
    // Comes before the count, or a handle held by the result would look like one the call forgot.
    DisposeValue(&result);
    handlesLeft_ = platform::sim::LiveHandleCount() - before;
  }

  SInt16 Error() const { return shell::LanguageErrorCode(); }

  SInt16 endPosition_ = 0;
  SInt16 lineLength_ = 0;
  // Handles the call made and did not release.
  SInt32 handlesLeft_ = 0;
};

// A first entry of kind 0 lets the call run bare or with an empty list. With kind 1 in its place
// an argument is required, and the missing '(' raises error 1 before anything runs.
TEST_F(CommandCallsTest, OpeningParenthesisIsNeededUnlessTheFirstEntryEndsTheList) {
  struct Case {
    const char* name;
    UInt8 firstKind;
    bool parentheses;
    SInt16 error;
    bool runs;
  } cases[] = {
      {"kind 0, bare", 0, false, 0, true},
      {"kind 0, empty list", 0, true, 0, true},
      {"kind 1, bare", 1, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Syntax(kCmd, {Entry(c.firstKind, 2, 0), Entry(1)});
    LineBuilder line;
    line.Command(kCmd);
    if (c.parentheses) line.Open().Close();
    Run(line);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(gCalls.size(), c.runs ? 1u : 0u);
    if (c.runs) {
      // Kind 0 adds no slot, and entry 2, though the syntax names it as the next one, is not asked
      // for.
      EXPECT_TRUE(gCalls[0].slots.empty());
    }
    gCalls.clear();
    // The error stays pending until cleared, and the next case would otherwise start with it.
    shell::LanguageErrorCode() = 0;
  }
}

// Each kind with an argument it takes (and the slot made) or refuses (59).
TEST_F(CommandCallsTest, EachKindTakesItsArgumentsIntoSlots) {
  struct Case {
    const char* name;
    UInt8 kind;
    void (*argument)(LineBuilder&);
    char form;  // 0: refused with 59
    // The value's type for form 'v', the parameter's kind for form 'r'.
    UInt8 type;
    double number;
    std::string text;
  } cases[] = {
      {"1 time as real", 1, [](LineBuilder& l) { l.Time(90); }, 'v', kRealType, 90, ""},
      {"1 longint kept", 1, [](LineBuilder& l) { l.Long(4); }, 'v', kLongintType, 4, ""},
      {"1 refuses text", 1, [](LineBuilder& l) { l.Text("x"); }, 0, 0, 0, ""},
      {"2 longint as real", 2, [](LineBuilder& l) { l.Long(3); }, 'v', kRealType, 3, ""},
      {"3 text", 3, [](LineBuilder& l) { l.Text("ab"); }, 'v', kTextType, 0, "ab"},
      {"4 fixed string to text", 4, [](LineBuilder& l) { l.Var("s"); }, 'v', kTextType, 0, "abc"},
      {"7 refuses a longint", 7, [](LineBuilder& l) { l.Long(3); }, 0, 0, 0, ""},
      {"10 refuses undefined", 10, [](LineBuilder& l) { l.Var("nothing"); }, 0, 0, 0, ""},
      {"10 takes a number", 10, [](LineBuilder& l) { l.Long(8); }, 'v', kLongintType, 8, ""},
      {"11 variable", 11, [](LineBuilder& l) { l.Var("n"); }, 'r', kParamVariable, 0, "n"},
      {"11 refuses a constant", 11, [](LineBuilder& l) { l.Long(2); }, 0, 0, 0, ""},
      {"12 field", 12, [](LineBuilder& l) { l.Field(2, 3); }, 'r', kParamField, 203, ""},
      {"12 refuses field 0", 12, [](LineBuilder& l) { l.Field(2, 0); }, 0, 0, 0, ""},
      {"14 table with a field", 14, [](LineBuilder& l) { l.Field(2, 3); }, 'r', kParamField, 203,
       ""},
      {"14 refuses table 0", 14, [](LineBuilder& l) { l.Field(0, 3); }, 0, 0, 0, ""},
      {"15 table alone", 15, [](LineBuilder& l) { l.Field(2, 0); }, 'r', kParamField, 200, ""},
      {"15 refuses a field", 15, [](LineBuilder& l) { l.Field(2, 3); }, 0, 0, 0, ""},
      {"17 any field", 17, [](LineBuilder& l) { l.Field(0, 3); }, 'r', kParamField, 3, ""},
      {"20 multiplication sign", 20, [](LineBuilder& l) { l.Op(kOpMultiply); }, 'r', kParamOperator,
       0, ""},
      {"20 refuses greater", 20, [](LineBuilder& l) { l.Op(kOpGreater); }, 0, 0, 0, ""},
      {"30 less", 30, [](LineBuilder& l) { l.Op(kOpLess); }, 'r', kParamOperator, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With a single entry a refused argument has no other entry to turn to, so each refusal shows
    // at once as 59.
    Syntax(kCmd, {Entry(c.kind)});
    LineBuilder line;
    line.Command(kCmd).Open();
    c.argument(line);
    line.Close();
    Run(line);
    if (c.form == 0) {
      EXPECT_EQ(Error(), kErrArgumentMismatch);
      EXPECT_TRUE(gCalls.empty());
    } else {
      EXPECT_EQ(Error(), 0);
      ASSERT_EQ(gCalls.size(), 1u);
      ASSERT_EQ(gCalls[0].slots.size(), 1u);
      const SeenSlot& s = gCalls[0].slots[0];
      EXPECT_EQ(s.form, c.form);
      EXPECT_EQ(s.type, c.type);
      EXPECT_EQ(s.number, c.number);
      EXPECT_EQ(s.text, c.text);
      EXPECT_EQ(endPosition_, lineLength_) << "the cursor stands after the arguments";
    }
    gCalls.clear();
    shell::LanguageErrorCode() = 0;
    // Checked for the refused cases too: there the argument may already have been evaluated and
    // held when the kind turned it down.
    EXPECT_EQ(handlesLeft_, 0) << "slots and held values released";
  }
}

// A plain parameter keeps its number, 3. One whose number is computed is written as Param(-1) with
// the expression in braces, and arrives negated: the braced 3 becomes -3, so a routine can tell
// the two apart by the sign.
TEST_F(CommandCallsTest, ParameterArgumentsPlainAndComputed) {
  Syntax(kCmd, {Entry(16, 2, 0), Entry(18)});
  LineBuilder line;
  line.Command(kCmd).Open().Param(3).Sep().Param(-1).Brace().Long(3).EndBrace().Close();
  Run(line);
  ASSERT_EQ(Error(), 0);
  ASSERT_EQ(gCalls.size(), 1u);
  ASSERT_EQ(gCalls[0].slots.size(), 2u);
  EXPECT_EQ(gCalls[0].slots[0].parameter, 3);
  EXPECT_EQ(gCalls[0].slots[1].parameter, -3);
  EXPECT_EQ(gCalls[0].slots[1].type, kParamMethodParameter);
}

TEST_F(CommandCallsTest, ParameterArgumentRefusedUnderACodeRunner) {
  Syntax(kCmd, {Entry(16)});
  // It is enough that a runner is set; the refusal comes while the argument is matched and this
  // one has nothing to do.
  LangHooks().codeRunner = [](CompiledHostInterface*) {};
  LineBuilder line;
  line.Command(kCmd).Open().Param(1).Close();
  Run(line);
  // The hook is shared, so it is taken out before it can change how later calls are treated.
  LangHooks().codeRunner = nullptr;
  EXPECT_EQ(Error(), kErrParameterUnderCodeRunner);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(CommandCallsTest, CodePositionGivesTheCodeAndTheFirstUnparsedArgument) {
  Syntax(kCmd, {Entry(1, 2, 0), Entry(31)});
  LineBuilder line;
  line.Command(kCmd).Open().Long(1).Sep().Var("rest").Close();
  Run(line);
  ASSERT_EQ(Error(), 0);
  ASSERT_EQ(gCalls.size(), 1u);
  // The routine is given four words, one for the number and three for the code position; the
  // recorder folds those three into one record.
  ASSERT_EQ(gCalls[0].slots.size(), 2u);
  const SeenSlot& code = gCalls[0].slots[1];
  EXPECT_EQ(code.form, 'c');
  EXPECT_EQ(code.code, line.Get());
  // The position reads the variable token that follows the separator.
  CodeToken tok;
  SInt16 at = SInt16(code.position);
  NextToken(line.Get(), &tok, &at);
  EXPECT_EQ(tok.bytes[0], kTokProcessVar);
  // The slot's code handle is the line's own. Disposing it with the other slots would bring this
  // count to -1.
  EXPECT_EQ(handlesLeft_, 0);
}

// Mode 1 makes the one entry take argument after argument until the list closes, so four numbers
// give four slots and the cursor still ends behind the ')'.
TEST_F(CommandCallsTest, RepeatedParameterTakesAnyNumberOfArguments) {
  Syntax(kCmd, {Entry(1, -1, 1)});
  LineBuilder line;
  line.Command(kCmd).Open().Long(1).Sep().Long(2).Sep().Long(3).Sep().Long(4).Close();
  Run(line);
  ASSERT_EQ(Error(), 0);
  ASSERT_EQ(gCalls.size(), 1u);
  ASSERT_EQ(gCalls[0].slots.size(), 4u);
  EXPECT_EQ(gCalls[0].slots[3].number, 4);
  EXPECT_EQ(endPosition_, lineLength_);
}

// The shapes the pack writes: a required entry, an optional one (an
// alternative that ends the list when it does not match), a repeat.
SyntaxEntry Required(UInt8 kind, SInt16 next) { return Entry(kind, next, 0, -1, 0, 1); }
// The next entry goes into nextB here, where Required has it in nextA. Optional(1, -1) at the end
// of a syntax may therefore be left out, as in a call with two arguments where three are possible.
SyntaxEntry Optional(UInt8 kind, SInt16 next) { return Entry(kind, -1, 2, next, 1, 1); }
// A match goes on at `next`, a mismatch at the entry written right after this one. In
// {Alternative(3, -1), Required(1, -1)} a text ends the list at once and a number is taken by
// entry 2.
SyntaxEntry Alternative(UInt8 kind, SInt16 next) { return Entry(kind, -1, 3, next, 1, 1); }

// An argument past the syntax's last parameter raises 59, as a missing one
// does, and the command does not run; it used to be left for the line to
// read as an operand. So does an argument given to a command without
// entries. What the syntax lists runs as before.
TEST_F(CommandCallsTest, AnArgumentPastTheLastParameterRaises59AsAMissingOneDoes) {
  // A text, a number, and an optional number.
  const std::vector<SyntaxEntry> threeAtMost = {Required(3, 2), Required(1, 3), Optional(1, -1)};
  struct Case {
    const char* name;
    std::vector<SyntaxEntry> syntax;
    int arguments;  // -1: none and no parentheses
    SInt16 error;
  } const cases[] = {
      {"the required two", threeAtMost, 2, 0},
      {"with the optional third", threeAtMost, 3, 0},
      {"one past the last", threeAtMost, 4, kErrArgumentMismatch},
      {"two past the last", threeAtMost, 5, kErrArgumentMismatch},
      {"one missing", threeAtMost, 1, kErrArgumentMismatch},
      {"a repeated parameter", {Entry(1, -1, 1)}, 6, 0},
      {"no entries, no parentheses", {}, -1, 0},
      {"no entries, an argument", {}, 1, kErrArgumentMismatch},
  };
  // For four arguments the line is Cmd("abc"; 2; 3; 4). Entries 1 to 3 take the first three, the
  // third leads nowhere, and the 4 raises 59. With one argument, entry 2 still requires its number
  // and the same error comes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Syntax(kCmd, c.syntax);
    LineBuilder line;
    line.Command(kCmd);
    if (c.arguments >= 0) {
      line.Open();
      for (int i = 0; i < c.arguments; ++i) {
        if (i > 0) line.Sep();
        // The only syntax here with more than one entry begins with a text; the others are given
        // numbers from the first argument on.
        if (i == 0 && c.syntax.size() > 1)
          line.Text("abc");
        else
          line.Long(i + 1);
      }
      line.Close();
    }
    Run(line);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(gCalls.size(), c.error == 0 ? 1u : 0u);
    if (c.error == 0 && c.arguments > 0) {
      ASSERT_EQ(gCalls.size(), 1u);
      // One slot per argument holds because none of these kinds is a code position, which would
      // fill three.
      EXPECT_EQ(gCalls[0].slots.size(), size_t(c.arguments));
    }
    EXPECT_EQ(handlesLeft_, 0);
    gCalls.clear();
    shell::LanguageErrorCode() = 0;
  }
}

// The bound a call's arguments can reach, for the shapes the pack writes.
TEST_F(CommandCallsTest, TheMostArgumentsASyntaxTakes) {
  struct Case {
    const char* name;
    std::vector<SyntaxEntry> entries;
    SInt16 most;
  } const cases[] = {
      {"no entries", {}, 0},
      {"one required", {Required(3, -1)}, 1},
      {"text; number [; number]", {Required(3, 2), Required(1, 3), Optional(1, -1)}, 3},
      {"text | number", {Alternative(3, -1), Required(1, -1)}, 1},
      {"[number [; number]] with its head entry",
       {Entry(0, -1, 0, -1, 0, 0, 2), Optional(1, 3), Optional(1, -1)},
       2},
      {"star; value | variable or field",
       {Alternative(20, 3), Required(13, -1), Required(10, -1)},
       2},
      {"a repeated number", {Entry(1, -1, 1, -1, 1, 1)}, kNoArgumentBound},
      {"a loop of alternatives",
       {Alternative(1, 1), Alternative(3, 1), Optional(3, -1)},
       kNoArgumentBound},
      {"the rest of the code", {Required(3, 2), Entry(31)}, kNoArgumentBound},
  };
  for (const Case& c : cases) EXPECT_EQ(MostSyntaxArguments(c.entries), c.most) << c.name;
  // From here on the entries are read back out of an installed syntax by command number, where the
  // cases above passed them in directly.
  Syntax(kCmd, {Required(3, 2), Required(1, -1)});
  EXPECT_EQ(MostCommandArguments(kCmd), 2);
  EXPECT_EQ(MostCommandArguments(kCmd + 100), kNoArgumentBound) << "no such command";
}

// A text matches entry 1. A number fails there and is tried again at entry 2, without being lost
// in between. A date fails both, and only then is 59 raised.
TEST_F(CommandCallsTest, AlternativesAtOnePosition) {
  // Entry 1: a text, or (entry 2) a number; then the list ends.
  Syntax(kCmd, {Entry(3, -1, 3, -1, 1), Entry(1, -1, 0, -1, 1)});
  struct Case {
    const char* name;
    void (*argument)(LineBuilder&);
    SInt16 error;
    UInt8 type;
  } cases[] = {
      {"text", [](LineBuilder& l) { l.Text("a"); }, 0, kTextType},
      {"number", [](LineBuilder& l) { l.Long(2); }, 0, kLongintType},
      {"neither", [](LineBuilder& l) { l.Date(1, 2, 2000); }, kErrArgumentMismatch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineBuilder line;
    line.Command(kCmd).Open();
    c.argument(line);
    line.Close();
    Run(line);
    EXPECT_EQ(Error(), c.error);
    if (c.error == 0) {
      ASSERT_EQ(gCalls.size(), 1u);
      EXPECT_EQ(gCalls[0].slots.at(0).type, c.type);
    } else {
      EXPECT_TRUE(gCalls.empty());
    }
    gCalls.clear();
    shell::LanguageErrorCode() = 0;
  }
}

TEST_F(CommandCallsTest, MismatchReportsTheKindsTriedAndReleasesWhatWasMade) {
  // A text, then a boolean: the second argument fits neither.
  Syntax(kCmd, {Entry(3, 2, 0), Entry(6, -1, 0, -1, 1), Entry(5, -1, 0, -1, 1)});
  // Lets the error put up its dialog, whose text the test reads back from the script.
  process_.mayInteract = 1;
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, kRuntimeErrorForm,
                                platform::ItemAnswer(kRuntimeErrorClosed));
  LineBuilder line;
  // "kept" matches entry 1 and becomes a slot before "wrong" fails entries 2 and 3, so the failing
  // call has something to release.
  line.Command(kCmd).Open().Text("kept").Sep().Text("wrong").Close();
  Run(line);
  const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  platform::sim::EndResponderScript();
  EXPECT_EQ(Error(), kErrArgumentMismatch);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(handlesLeft_, 0);
  ASSERT_EQ(asked.size(), 1u);
  // The message names the kinds in the order they were tried, 6 and then 5. Kind 3 is absent,
  // because it matched the earlier argument.
  EXPECT_EQ(asked[0].texts.at(0),
            RuntimeErrorMessage(kErrArgumentMismatch, 0, std::vector<UInt8>{6, 5}.data(), 2));
}

// The entry has its separator word set, and the line puts 2 straight after the reference n with
// neither ';' nor ')' between. The error depends on what the syntax still has to offer: 24 when
// another entry follows, 58 when none does.
TEST_F(CommandCallsTest, SeparatorRequiredAfterAnArgument) {
  struct Case {
    const char* name;
    SInt16 next;
    SInt16 error;
  } cases[] = {
      {"the syntax goes on", 2, kErrSeparatorExpected},
      {"the syntax ends", -1, kErrClosingParenExpected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Syntax(kCmd, {Entry(11, c.next, 0, -1, 0, 1), Entry(1)});
    LineBuilder line;
    line.Command(kCmd).Open().Var("n").Long(2).Close();
    Run(line);
    EXPECT_EQ(Error(), c.error);
    EXPECT_TRUE(gCalls.empty());
    shell::LanguageErrorCode() = 0;
    EXPECT_EQ(handlesLeft_, 0);
  }
}

TEST_F(CommandCallsTest, NestedCallOfTheSameCommandRunsFirstAndCountsBusy) {
  constexpr SInt16 kOther = 6;
  // Both descriptions go into one syntax, because installing a second one would replace the first.
  ASSERT_TRUE(InstallCommandSyntax(BuildCommandSyntax({{kCmd, {Entry(1)}}, {kOther, {Entry(1)}}})));
  // Cmd(Cmd(Other(1))): Other gives 2, the inner Cmd 3, the outer sees 3.
  LineBuilder line;
  line.Command(kCmd)
      .Open()
      .Command(kCmd)
      .Open()
      .Command(kOther)
      .Open()
      .Long(1)
      .Close()
      .Close()
      .Close();
  Run(line);
  ASSERT_EQ(Error(), 0);
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[0].command, kOther);
  // Running Other set the current number to 6 in the meantime, so each call has to put its own
  // number back before its routine runs.
  EXPECT_EQ(gCalls[1].command, kCmd);
  EXPECT_EQ(gCalls[1].busy, 1) << "the outer call is still parsing";
  EXPECT_EQ(gCalls[2].command, kCmd);
  EXPECT_EQ(gCalls[2].busy, 0);
  EXPECT_EQ(gCalls[2].slots.at(0).number, 3);
  // Each call takes back its own count, which leaves 0 after two nested calls of the same command.
  EXPECT_EQ(CommandSyntax().busy[kCmd], 0);
  EXPECT_EQ(CurrentMethodFrame(), &frame_);
}

// The first argument has already made a text slot when the second fails to evaluate. This way out
// must still release that slot and lower the busy count, or the next call would find both wrong.
TEST_F(CommandCallsTest, FailedArgumentEvaluationKeepsTheCommandFromRunning) {
  Syntax(kCmd, {Entry(3, 2, 0), Entry(1)});
  LineBuilder line;
  line.Command(kCmd).Open().Text("made").Sep().Method("NoSuchMethod").Close();
  Run(line);
  // Only that some error is pending matters here; its code comes from the method call and not from
  // argument matching.
  EXPECT_NE(Error(), 0);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(CommandSyntax().busy[kCmd], 0);
  EXPECT_EQ(handlesLeft_, 0);
}

TEST_F(CommandCallsTest, WithoutASyntaxNoCommandRunsAndThatIsLoggedOnce) {
  std::vector<std::string> logged;
  platform::SetLogSink([&](platform::LogLevel, std::string_view m) { logged.emplace_back(m); });
  LineBuilder line;
  line.Command(kCmd);
  Run(line);
  Run(line);
  // The sink refers to the local vector, so it has to go before the test returns.
  platform::SetLogSink(nullptr);
  EXPECT_TRUE(gCalls.empty());
  // A missing syntax raises no runtime error: the command is passed over and the log line is the
  // only sign of it.
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(logged.size(), 1u);
  EXPECT_EQ(CurrentMethodFrame(), &frame_);
}

TEST_F(CommandCallsTest, DamagedSyntaxAndNumbersBeyondItAreRefused) {
  Handle damaged = BuildCommandSyntax({{1, {Entry(1)}}});
  // Command 1's description said to lie past the end.
  platform::WriteBE32(reinterpret_cast<UInt8*>(*damaged) + 4, UInt32(GetHandleSize(damaged)));
  // The handle is released by the refusal, so the test does not dispose it.
  EXPECT_FALSE(InstallCommandSyntax(damaged));
  Handle cut = BuildCommandSyntax({{1, {Entry(1), Entry(1)}}});
  // Here the offsets still lie inside the resource, but the second entry now lacks its last byte;
  // checking the offset table alone would let this through.
  SetHandleSize(cut, GetHandleSize(cut) - 1);
  EXPECT_FALSE(InstallCommandSyntax(cut));

  Syntax(kCmd, {Entry(0)});
  LineBuilder line;
  line.Command(kCmd + 1);
  Run(line, kCmd + 1);
  // A number past the end of a usable syntax does raise an error, unlike a syntax that is missing
  // altogether.
  EXPECT_EQ(Error(), 67);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(handlesLeft_, 0);
}

// Saving and restoring by hand plays the switch to a new process and back. In between the words
// are overwritten as another command would do it, so values that merely stayed in place cannot
// pass.
TEST_F(CommandCallsTest, AProcessCreatedByACommandGivesItsWordsBack) {
  LangValue result;
  CurrentCommandNumber() = kCmd;
  CurrentCommandResult() = &result;
  CommandExtraFlag() = 1;
  void* saved = SaveInterpreterState();
  // The new process's first slice runs a command of its own.
  CurrentCommandNumber() = 9;
  CurrentCommandResult() = nullptr;
  CommandExtraFlag() = 0;
  RestoreInterpreterState(saved);
  EXPECT_EQ(CurrentCommandNumber(), kCmd);
  // The result word is a pointer, and the same address must come back, since the interrupted
  // command still writes its answer there.
  EXPECT_EQ(CurrentCommandResult(), &result);
  EXPECT_EQ(CommandExtraFlag(), 1);
}

// A routine as the command subsystems write them: it doubles its variable
// argument and answers the old value as its result.
void DoublingRoutine(CommandArgs* args, const CommandConstants&) {
  SInt32 n = 0;
  // Arguments are counted from 1 here, whereas the params array starts at 0. When the argument
  // gives no number the routine leaves both the variable and the result alone.
  if (!GetVariableArgumentLong(*args, 1, &n)) return;
  // n keeps the old value, so with 21 in the variable this writes 42 and the answer below is still
  // 21.
  SetArgumentLong(*args, 1, n * 2);
  if (args->result != nullptr) {
    args->result->type = kLongintType;
    args->result->longint = n;
  }
}

TEST_F(CommandCallsTest, ACommandTokenReachesItsRoutineWhichWritesItsVariable) {
  SInt16 number = 0;
  // Registering is itself part of the test: the loop ends at the first number that has no
  // constants and accepts the routine. Numbers without a family, or handled only inline, refuse
  // it.
  for (SInt16 n = 1; n <= kLastCommandNumber && number == 0; ++n)
    if (CommandConstantsOf(n).count == 0 && RegisterCommandRoutine(n, &DoublingRoutine)) number = n;
  ASSERT_NE(number, 0);
  Syntax(number, {Entry(11)});
  // Puts the real dispatcher in place of the recorder, so this test covers the whole way from
  // token to routine.
  BuiltinCommandSteps().execute = &ExecuteCommandByNumber;
  // The dispatcher calls this at the end of a run; doing nothing keeps the test on its own
  // process.
  CommandDispatchSeams().yieldIfSliceExpired = [] {};
  Put("x", MakeLongint(21));
  // y:=Cmd(x): the routine answers x as it was and doubles it.
  LineBuilder line;
  line.Var("y").Assign().Command(number).Open().Var("x").Close();
  LineCursor cursor;
  cursor.code = line.Get();
  cursor.frame = &frame_;
  // The two reads step over y and the assignment, so that only the right side is evaluated.
  // Nothing is stored in y.
  ReadExprToken(&cursor);
  ReadExprToken(&cursor);
  LangValue result;
  EvaluateExpression(&result, &cursor);
  EXPECT_EQ(Error(), 0);
  EXPECT_EQ(result.type, kLongintType);
  EXPECT_EQ(result.longint, 21);
  LangValue x;
  GetVariableTable(nullptr, kProcessScope)->GetValue(PStr("x"), &x, nullptr, nullptr, nullptr);
  EXPECT_EQ(x.longint, 42);
  EXPECT_EQ(CommandSyntax().busy[size_t(number)], 0);
}

// The option flag that only command 70 raises: no reference matched its
// argument and a project method was called while one was parsed. The
// running command's words are set just before its routine runs.
TEST_F(CommandCallsTest, TheExtraFlagMarksAMethodCalledWhileCommand70ParsedAReference) {
  // Stands in for running the method's code: it answers 42 in the first value of the frame's
  // parameters.
  MethodCallSeams().interpretedRunner = [](MethodFrame* frame, SInt16, Handle, SInt16) {
    LangValue* p = reinterpret_cast<LangValue*>(*frame->parameters);
    p[0] = MakeLongint(42);
  };
  test::InstallApplicationMethodM();
  constexpr SInt16 kApplyFormula = 70;
  // A table, or else the code from the argument on.
  const std::vector<SyntaxEntry> tableOrCode = {Entry(14, -1, 3, -1, 1), Entry(31, -1, 0, -1, 1)};
  // Both commands get the same syntax, so the first two cases differ in nothing but the command
  // number.
  ASSERT_TRUE(InstallCommandSyntax(
      BuildCommandSyntax({{kCmd, tableOrCode}, {kApplyFormula, tableOrCode}})));
  struct Case {
    const char* name;
    SInt16 command;
    void (*argument)(LineBuilder&);
    UInt8 extraFlag;
  } cases[] = {
      {"70, a method call", kApplyFormula, [](LineBuilder& l) { l.Method("m"); }, 1},
      {"another command, a method call", kCmd, [](LineBuilder& l) { l.Method("m"); }, 0},
      {"70, a table", kApplyFormula, [](LineBuilder& l) { l.Field(2, 3); }, 0},
      {"70, a variable", kApplyFormula, [](LineBuilder& l) { l.Var("n"); }, 0},
  };
  // The method call is no table, so entry 1 fails after calling it and entry 2 takes the code; for
  // command 70 that raises the flag. The variable fails entry 1 as well, but no method ran, and
  // the table matches at once, so in both the flag stays 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls.clear();
    // Both words start at 9, so the values recorded later prove that the call wrote them, the
    // zeros included.
    CommandExtraFlag() = 9;
    CurrentCommandCompanion() = 9;
    LineBuilder line;
    line.Command(c.command).Open();
    c.argument(line);
    line.Close();
    Run(line, c.command);
    EXPECT_EQ(Error(), 0);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].command, c.command);
    EXPECT_EQ(gCalls[0].extraFlag, c.extraFlag);
    EXPECT_EQ(gCalls[0].companion, 0);
  }
}

// Kinds 18 and 19 take a parameter of the running method where no reference
// of theirs stands.
TEST_F(CommandCallsTest, ReferenceKindsTakeAMethodParameter) {
  for (UInt8 kind : {UInt8(18), UInt8(19)}) {
    SCOPED_TRACE(int(kind));
    gCalls.clear();
    Syntax(kCmd, {Entry(kind)});
    LineBuilder line;
    line.Command(kCmd).Open().Param(2).Close();
    Run(line);
    EXPECT_EQ(Error(), 0);
    ASSERT_EQ(gCalls.size(), 1u);
    ASSERT_EQ(gCalls[0].slots.size(), 1u);
    EXPECT_EQ(gCalls[0].slots[0].type, kParamMethodParameter);
    // The number stays positive because the parameter is written plainly, not computed.
    EXPECT_EQ(gCalls[0].slots[0].parameter, 2);
  }
}

}  // namespace command_calls_test
}  // namespace language
