// The editor and debugger services: the tip safety check, code to text, the
// command search, and evaluation for the debugger leaving the caller's state
// as it was.
#include "language/core/EditorServices.h"

#include <cstring>
#include <string>
#include <vector>

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "language/core/CommandStandIns.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/TokenTextTestSupport.h"
#include "language/core/TokensToText.h"
#include "language/core/ValueOperators.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace language {
namespace {

using test::LineBuilder;
using test::PStr;

// A line holding the raw token bytes, for kinds the builder cannot append.
Handle EditorRawLine(std::vector<UInt8> tokenBytes) {
  // The block comes zeroed, so only the token bytes and the length have to be written; the header
  // and the slack behind the tokens stay zero.
  Handle line = NewHandleClear(Size(kLineHeaderSize + tokenBytes.size() + kLineSlack));
  std::memcpy(*line + kLineHeaderSize, tokenBytes.data(), tokenBytes.size());
  // The length counts the token bytes alone, without header or slack: {10, 0} gives 2.
  SetLineLength(line, SInt16(tokenBytes.size()));
  return line;
}

// One row of the safety test. It holds a function rather than a finished line, so a line is built
// when its row is reached and can be disposed in the same turn of the loop.
struct EditorSafetyCase {
  const char* name;
  Handle (*line)();
  bool safe;
};

// Take hands the finished line out of the builder, so the line outlives the temporary and whoever
// receives it has to dispose it.
Handle EditorBuilt(LineBuilder&& b) { return b.Take(); }

// The rows go through the token kinds by their effect. Command 26 is refused although it lies
// between 7 and 633, which both pass, so the answer comes from a list of commands and not from a
// range of numbers.
TEST(EditorServicesTest, TipsEvaluateOnlyLinesWithoutEffects) {
  const EditorSafetyCase cases[] = {
      {"empty line", [] { return EditorBuilt(LineBuilder()); }, true},
      {"first safe command", [] { return EditorBuilt(std::move(LineBuilder().Command(7))); }, true},
      {"last safe command",
       [] { return EditorBuilt(std::move(LineBuilder().Command(633).Open().Long(1).Close())); },
       true},
      {"command outside the list", [] { return EditorBuilt(std::move(LineBuilder().Command(26))); },
       false},
      {"unsafe command after safe operands",
       [] {
         // The unsafe command stands last, behind two operands that would pass by themselves, so a
         // check that stopped at the first good token would fail this row.
         return EditorBuilt(
             std::move(LineBuilder().Var("a").Op(kOpAdd).Command(7).Op(kOpAdd).Command(634)));
       },
       false},
      {"variables, fields, parameters and constants",
       [] {
         return EditorBuilt(std::move(LineBuilder()
                                          .Var("a")
                                          .Op(kOpAdd)
                                          .Local("b")
                                          .Op(kOpAdd)
                                          .Interprocess("c")
                                          .Op(kOpAdd)
                                          .Param(1)
                                          .Op(kOpAdd)
                                          .Field(1, 1)
                                          .Op(kOpAdd)
                                          .Text("t")
                                          .Op(kOpAdd)
                                          .ConstantName("k")));
       },
       true},
      {"assignment", [] { return EditorBuilt(std::move(LineBuilder().Var("a").Assign().Long(1))); },
       false},
      {"method call", [] { return EditorBuilt(std::move(LineBuilder().Method("m"))); }, false},
      {"plug-in routine", [] { return EditorBuilt(std::move(LineBuilder().Plugin("p"))); }, false},
      {"If", [] { return EditorBuilt(std::move(LineBuilder().If().Open().Long(1).Close())); },
       false},
      {"Case branch", [] { return EditorBuilt(std::move(LineBuilder().Branch().Long(1))); }, false},
      {"For", [] { return EditorBuilt(std::move(LineBuilder().For())); }, false},
      {"Until", [] { return EditorBuilt(std::move(LineBuilder().Until())); }, false},
      {"kind 10",
       [] {
         return EditorRawLine({10, 0});
       },
       false},
      {"kind 37",
       [] {
         return EditorRawLine({37, 0});
       },
       false},
      {"comment", [] { return EditorBuilt(std::move(LineBuilder().Long(1).Comment("c"))); }, true},
  };
  for (const EditorSafetyCase& c : cases) {
    Handle line = c.line();
    EXPECT_EQ(IsSafeToEvaluate(line), c.safe) << c.name;
    // The row's function gave its line away, so the handle belongs to the loop.
    DisposeHandle(line);
  }
  // No line at all counts as safe, like the empty line in the first row.
  EXPECT_TRUE(IsSafeToEvaluate(nullptr));
}

// Two answers are checked: whether the asked command occurs in the line, and whether the line held
// no command whatever. Asking for 9 in a+command 8 gives false for both.
TEST(EditorServicesTest, CommandSearchTellsWhetherTheLineHeldCommands) {
  struct Case {
    const char* name;
    std::vector<SInt16> commands;  // appended one after the other, joined by +
    SInt16 asked;
    bool found;
    bool onlyNonCommands;
  } cases[] = {
      {"another command", {8}, 9, false, false},
      {"the command", {8}, 8, true, false},
      {"the second command", {3, 8}, 8, true, false},
      {"no command", {}, 8, false, true},
  };
  for (const Case& c : cases) {
    LineBuilder b;
    // The leading variable keeps the line from being empty, so the row without commands still has
    // a token that must be recognised as something else.
    b.Var("a");
    for (SInt16 n : c.commands) b.Op(kOpAdd).Command(n);
    // The flag starts as the opposite of what is expected, so a call that left it untouched would
    // fail.
    bool flag = !c.onlyNonCommands;
    EXPECT_EQ(CodeContainsCommand(b.Get(), c.asked, &flag), c.found) << c.name;
    EXPECT_EQ(flag, c.onlyNonCommands) << c.name;
  }
  // Starts as false because a missing line must set it to true: it holds no commands either.
  bool flag = false;
  EXPECT_FALSE(CodeContainsCommand(nullptr, 8, &flag));
  EXPECT_TRUE(flag);
}

// The call receives the address of the handle, so it could swap the handle as well as edit its
// bytes; both are compared afterwards, for a real line and for none.
TEST(EditorServicesTest, CheckTokenizedCodeNeverPassesAndLeavesTheCodeAlone) {
  LineBuilder b;
  b.Command(7);
  Handle code = b.Get();
  // The size is given explicitly because the code may contain zero bytes, which would otherwise
  // cut the copy short.
  const std::string before(*code, GetHandleSize(code));
  // A second variable goes to the call, so that code still names the original handle for the
  // comparison.
  Handle given = code;
  EXPECT_FALSE(CheckTokenizedCode(0, &given, 1, true));
  EXPECT_EQ(given, code);
  EXPECT_EQ(std::string(*code, GetHandleSize(code)), before);
  Handle none = nullptr;
  EXPECT_FALSE(CheckTokenizedCode(0, &none, 0, false));
  EXPECT_EQ(none, nullptr);
}

// An empty text and a null one with length 0 must give the same result: a real handle of 24 bytes
// whose line length is 0, so none of those bytes count as tokens.
TEST(EditorServicesTest, EmptyTextTokenizesToAnEmptyCodeOf24Bytes) {
  for (const char* text : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    Handle code = TokenizeText(nullptr, text, 0);
    // Asserted, not just expected, because the following checks read through the handle.
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(GetHandleSize(code), 24);
    EXPECT_EQ(LineLength(code), 0);
    DisposeHandle(code);
  }
}

class EditorTextTest : public test::TokenTextFixture {};

TEST_F(EditorTextTest, CodeTextComesInBothEncodingsAndEmptyWithoutCode) {
  using Convert = OSErr (*)(TableStructure*, Handle, Handle*, SInt32*);
  // Both converters have the same signature, so the case without code runs over the two of them:
  // noErr, and an empty handle rather than a null one.
  for (Convert convert : {Convert(&CodeToText), Convert(&CodeToUnicodeText)}) {
    Handle text = nullptr;
    // Starts at -1 so that the 0 checked below must have been written by the call.
    SInt32 length = -1;
    ASSERT_EQ(convert(orders_, nullptr, &text, &length), noErr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(GetHandleSize(text), 0);
    EXPECT_EQ(length, 0);
    DisposeHandle(text);
  }

  LineBuilder b;
  b.Field(1, 1).Op(kOpAdd).Long(2);
  Handle text = nullptr;
  SInt32 length = 0;
  ASSERT_EQ(CodeToText(orders_, b.Get(), &text, &length), noErr);
  const std::string bytes(*text, GetHandleSize(text));
  // CodeToText counts its length in bytes: 21 for this line.
  EXPECT_EQ(length, SInt32(bytes.size()));
  EXPECT_EQ(bytes, "[Orders]Number+0x0002");
  DisposeHandle(text);

  ASSERT_EQ(CodeToUnicodeText(orders_, b.Get(), &text, &length), noErr);
  // Here the length counts UTF-16 units, so the handle holds two bytes for each of them.
  ASSERT_EQ(GetHandleSize(text), Size(length) * 2);
  const std::u16string units(reinterpret_cast<const char16_t*>(*text), size_t(length));
  // The units were copied into the string above, so the handle can go before they are compared.
  DisposeHandle(text);
  // The marks stay for the editor's styles; without them the text is the same.
  EXPECT_NE(units, u"[Orders]Number+0x0002");
  EXPECT_EQ(StripEmbeddedMarks(units), u"[Orders]Number+0x0002");
}

TEST(EditorServicesTest, NoFormObjectIsKnown) {
  // Three nonzero values, so that the zeros expected afterwards show that the record was written.
  FormDataSource source{3, 4, 5};
  int context = 0;
  GetContextDataSource(&context, &source);
  EXPECT_EQ(source.kind, 0);
  EXPECT_EQ(source.table, 0);
  EXPECT_EQ(source.field, 0);
  GetContextDataSource(nullptr, &source);
  EXPECT_EQ(source.kind + source.table + source.field, 0);

  Str255 name;
  // A Pascal string: the length byte 3 and then the three characters. The call must bring the
  // length down to 0.
  std::memcpy(name, "\x03old", 4);
  CodeObjectName(nullptr, &context, name, 32);
  EXPECT_EQ(name[0], 0);
}

// Evaluation for the debugger inside a process that is stopped in a method:
// frame_ runs with locals_ holding x = 5; a level below runs `levelFrame_`
// with its own locals holding x = 7.
class DebuggerEvaluationTest : public test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the variable set next lives in the process it prepares.
    ProcessLanguageFixture::SetUp();
    LangValue five = test::MakeLongint(5);
    SetVariableByName(kLocalScope, PStr("x"), &five, 0);
    LangValue seven = test::MakeLongint(7);
    ASSERT_TRUE(levelLocals_->SetValue(PStr("x"), &seven, nullptr, nullptr));
    levelFrame_.currentLine = levelLine_.Get();
    // The entry only points at the frame and the locals, which the fixture keeps until the test is
    // over.
    level_.frame = &levelFrame_;
    level_.locals = levelLocals_;
  }
  void TearDown() override {
    levelLocals_->Release();
    ProcessLanguageFixture::TearDown();
  }

  // Makes reals and longints comparable. Another type gives -1, which differs from the results the
  // tests expect, so a leftover text or an undefined value fails.
  double Number(const LangValue& v) {
    return v.type == kRealType ? v.real : v.type == kLongintType ? v.longint : -1;
  }

  LineBuilder levelLine_;
  MethodFrame levelFrame_;
  VQ7Variables* levelLocals_ = new VQ7Variables;
  debugger::AStackEntry level_;
};

// The expression is the local x times 10: at the level below x is 7 and the answer 70, without a
// level x is the caller's 5 and the answer 50. After each run the caller's frame, locals, flags,
// error and call chain must be what they were.
TEST_F(DebuggerEvaluationTest, TheLevelsLocalsAreSeenAndTheCallersStateComesBack) {
  LineBuilder expr;
  expr.Local("x").Op(kOpMultiply).Long(10);
  void* const currentLocals = platform::gProcessGlobals.variableTable;
  Handle const levelLine = levelFrame_.currentLine;
  // These values are chosen against what a run sets: during a run tracePending and mayInteract are
  // 0 and the suppression is not, so a missing restore shows.
  process_.tracePending = 1;
  process_.mayInteract = 1;
  process_.errorDialogSuppression = 0;
  process_.methodError = -43;
  debugger::AStack* chain = debugger::RunningCallChain();
  ASSERT_NE(chain, nullptr);
  const SInt32 levels = chain->Count();

  struct Case {
    const char* name;
    const debugger::AStackEntry* level;
    double expected;
  } cases[] = {
      {"a level below", &level_, 70},
      {"no level", nullptr, 50},
  };
  for (const Case& c : cases) {
    // The result starts as a text to show that the run replaces what it finds there.
    LangValue result = test::MakeText("replaced");
    EXPECT_EQ(RunCodeForDebugger(c.level, expr.Get(), &result), 0) << c.name;
    EXPECT_EQ(Number(result), c.expected) << c.name;
    EXPECT_EQ(CurrentMethodFrame(), &frame_) << c.name;
    EXPECT_EQ(platform::gProcessGlobals.variableTable, currentLocals) << c.name;
    EXPECT_EQ(levelFrame_.currentLine, levelLine) << c.name;
    EXPECT_EQ(process_.tracePending, 1) << c.name;
    EXPECT_EQ(process_.mayInteract, 1) << c.name;
    EXPECT_EQ(process_.errorDialogSuppression, 0) << c.name;
    EXPECT_EQ(process_.methodError, -43) << c.name;
    EXPECT_EQ(chain->Count(), levels) << c.name;
    EXPECT_EQ(DebuggerEvaluationNesting(), 0) << c.name;
    DisposeValue(&result);
  }

  // The level that runs now sees the live locals, not a copy kept in its entry.
  debugger::AStackEntry top;
  top.frame = &frame_;
  // The entry names the running frame but carries the other table on purpose: reading its copy
  // would give 70, the live locals give 50.
  top.locals = levelLocals_;
  LangValue result;
  EXPECT_EQ(RunCodeForDebugger(&top, expr.Get(), &result), 0);
  EXPECT_EQ(Number(result), 50);
}

// Two errors must stay apart: the one the run meets is returned, and the one the caller had
// pending is there again afterwards. With 1006 pending, failing code still answers 48 and good
// code answers 0.
TEST_F(DebuggerEvaluationTest, TheRunsErrorIsTheAnswerAndTheCallersErrorStays) {
  LineBuilder bad;
  bad.Unresolved("no such thing");
  LineBuilder good;
  good.Long(3);
  struct Case {
    const char* name;
    Handle code;
    SInt16 callerError;
    SInt16 answer;
  } cases[] = {
      {"failing code", bad.Get(), 0, 48},
      {"failing code under a pending error", bad.Get(), 1006, 48},
      {"good code under a pending error", good.Get(), 1006, 0},
  };
  for (const Case& c : cases) {
    for (const debugger::AStackEntry* level :
         {&level_, static_cast<debugger::AStackEntry*>(nullptr)}) {
      // Set anew before each run, so that no combination depends on what the one before it left.
      shell::LanguageErrorCode() = c.callerError;
      process_.methodError = 0;
      LangValue result;
      EXPECT_EQ(RunCodeForDebugger(level, c.code, &result), c.answer) << c.name;
      EXPECT_EQ(shell::LanguageErrorCode(), c.callerError) << c.name;
      EXPECT_EQ(process_.methodError, 0) << c.name;
      DisposeValue(&result);
    }
  }
  // The last case leaves 1006 pending, which must not remain after the test.
  shell::LanguageErrorCode() = 0;
}

// What a command saw of the process while a debugger evaluation ran it.
struct EditorSeenDuringRun {
  // The starting values of the two flags and the nesting differ from those the test expects, so a
  // command that did not run cannot pass.
  UInt8 tracePending = 9;
  UInt8 mayInteract = 9;
  SInt16 suppression = -9;
  SInt32 nesting = -9;
  SInt32 levels = -9;
  void* locals = nullptr;
  MethodFrame* frame = nullptr;
};
EditorSeenDuringRun gEditorSeen;
// The recorder is a plain function with no access to the fixture, so the test passes it the
// process through this pointer.
shell::taskuser* gEditorProcess = nullptr;

void EditorRecordRun(const CommandCallRecord&) {
  gEditorSeen.tracePending = gEditorProcess->tracePending;
  gEditorSeen.mayInteract = gEditorProcess->mayInteract;
  gEditorSeen.suppression = gEditorProcess->errorDialogSuppression;
  gEditorSeen.nesting = DebuggerEvaluationNesting();
  gEditorSeen.levels = debugger::RunningCallChain()->Count();
  gEditorSeen.locals = platform::gProcessGlobals.variableTable;
  gEditorSeen.frame = CurrentMethodFrame();
}

TEST_F(DebuggerEvaluationTest, TheRunNeitherTracesNorAsksAndSeesItsLevel) {
  gEditorProcess = &process_;
  // Command 7 now records the state from inside the evaluation, the one moment when the temporary
  // settings can be seen.
  CommandStandIns().commands[7].action = &EditorRecordRun;
  process_.tracePending = 1;
  process_.mayInteract = 1;
  LineBuilder expr;
  expr.Command(7);
  const SInt32 levels = debugger::RunningCallChain()->Count();
  struct Case {
    const char* name;
    const debugger::AStackEntry* level;
    void* locals;
    MethodFrame* frame;
    SInt32 levelsDuring;  // an expression level is pushed only without a level
  } cases[] = {
      {"a level below", &level_, levelLocals_, &levelFrame_, levels},
      {"no level", nullptr, platform::gProcessGlobals.variableTable, nullptr, levels + 1},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that a row cannot pass on what the row before it recorded.
    gEditorSeen = {};
    LangValue result;
    EXPECT_EQ(RunCodeForDebugger(c.level, expr.Get(), &result), 0) << c.name;
    EXPECT_EQ(gEditorSeen.tracePending, 0) << c.name;
    EXPECT_EQ(gEditorSeen.mayInteract, 0) << c.name;
    EXPECT_NE(gEditorSeen.suppression, 0) << c.name;
    EXPECT_EQ(gEditorSeen.nesting, 1) << c.name;
    EXPECT_EQ(gEditorSeen.levels, c.levelsDuring) << c.name;
    EXPECT_EQ(gEditorSeen.locals, c.locals) << c.name;
    if (c.frame != nullptr) {
      EXPECT_EQ(gEditorSeen.frame, c.frame) << c.name;
    }
    EXPECT_NE(gEditorSeen.frame, &frame_) << c.name << ": never the caller's frame";
    DisposeValue(&result);
  }
  // The process belongs to the fixture and goes away with it, so the pointer must not outlast the
  // test.
  gEditorProcess = nullptr;
}

}  // namespace
}  // namespace language
