/*
 * Checks how a runtime error is raised, asked about, kept, worded and logged, with each test
 * running inside a process context that the fixture starts. Most expected messages are read from
 * the same string lists that the code under test reads, so the tests follow the resource file and
 * not a fixed wording. Dialog answers are scripted, and the outcome is read back from shared
 * state: the pending code, the edit request and fields of the process record. That state outlives
 * a single report, so the table-driven tests set what they depend on again for each row.
 */
#include "language/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/StringLists.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodFrame.h"
#include "language/core/ResetForTests.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ErrorReporting.h"
#include "shell/LanguageSymbols.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace language {
namespace {

using platform::QuestionKind;

// Reads one list item as a Pascal string: byte 0 holds the length and the text starts at byte 1.
// The buffer starts zeroed, so an item for which nothing is written reads as empty.
std::string ErrorListItem(SInt16 list, SInt16 item) {
  Str255 s = {0};
  GetIndStringText(s, list, item);
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

// The running code is a process context of the main fiber, with its call
// chain, as the server makes it; the application's texts are open.
class RuntimeErrorsTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    // The resource file's path comes from the environment. Without it the fixture fails here and
    // the test body does not run, because the expected texts could not be read.
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    auto& s = shell::CurrentShellServices();
    // The debugger services are set before StartProcess, so they are already in place when the
    // process is made.
    s.startProcessDebugger = debugger::InitProcessDebugger;
    s.releaseProcessDebugger = debugger::ReleaseProcessDebugger;
    // The name is a Pascal string of length 1. The hex escape ends at "p" only because "p" is no
    // hex digit; a name starting with a to f would be swallowed by it.
    const SInt16 slot = shell::StartProcess(nullptr, 1, 0, reinterpret_cast<const UInt8*>("\x01p"),
                                            0, shell::kDefaultProcessKind, true);
    ASSERT_GT(slot, 0);
    process_ = shell::GetContextAt(slot);
    // ReportRuntimeError works on the current process record, so the flags the tests set through
    // process_ count only while the two are the same.
    ASSERT_EQ(shell::CurrentProcessRecord(), process_);
    shell::LanguageErrorCode() = 0;
  }
  void TearDown() override {
    // A fatal failure in SetUp skips the test body but still runs TearDown, so process_ may be
    // null here.
    if (process_) shell::ReleaseProcessContext(process_->slot);  // its chain goes with it
    OpenTableStructures().Clear();
    language::ResetForTests();
    debugger::ResetForTests();
    SchedulerFixture::TearDown();
    platform::CloseAllResFiles();
  }
  shell::taskuser* process_ = nullptr;
};

// Runs the same error, -108, through each way the dialog can end. Edit and closing return the
// displayed code, 1000 + 108 = 1108, which stays pending; Continue and Trace return 0, which
// clears it. Only Edit sets editRequest, and only Trace sets tracePending.
TEST_F(RuntimeErrorsTest, TheAnswerDecidesWhetherTheErrorStaysPending) {
  struct Row {
    const char* name;
    platform::Answer answer;
    SInt16 pending;
    UInt8 editRequest;
    UInt8 tracePending;
  };
  const std::string memoryText = ErrorListItem(kSystemErrorTexts, 108);
  ASSERT_FALSE(memoryText.empty());
  debugger::PushProcDesc(1, true);  // a method runs: Trace is offered
  for (const Row& row : {Row{"edit", platform::ItemAnswer(kRuntimeErrorEdit), 1108, 1, 0},
                         Row{"closed", platform::CancelAnswer(), 1108, 0, 0},
                         Row{"close box", platform::ItemAnswer(kRuntimeErrorClosed), 1108, 0, 0},
                         Row{"continue", platform::ItemAnswer(kRuntimeErrorContinue), 0, 0, 0},
                         Row{"trace", platform::ItemAnswer(kRuntimeErrorTrace), 0, 0, 1}}) {
    SCOPED_TRACE(row.name);
    // A code left by the row before would make MayAskAboutError refuse, and no dialog would be
    // asked.
    shell::LanguageErrorCode() = 0;
    MethodCalls().editRequest = 0;
    process_->tracePending = 0;
    {
      platform::test::ScriptedResponder responder;
      responder.Expect(QuestionKind::kModalDialog, memoryText, row.answer);
      ReportRuntimeError(-108, 0, nullptr, -1, nullptr, 0);
    }
    EXPECT_EQ(shell::LanguageErrorCode(), row.pending);
    EXPECT_EQ(MethodCalls().editRequest, row.editRequest);
    EXPECT_EQ(process_->tracePending, row.tracePending);
    // ReportRuntimeError sets this flag to 1 while it asks and then puts back the earlier value,
    // here 0, whatever the answer was.
    EXPECT_EQ(process_->inModalDialog, 0);
  }
  // Of the rows above only the trace one reaches RequestTrace, so the reason read here comes from
  // it.
  Str255 reason;
  debugger::RunningCallChain()->GetBreakReason(reason, 256);
  EXPECT_EQ(std::string((const char*)reason + 1, reason[0]),
            ErrorListItem(debugger::kTraceReasonList, 3));
}

TEST_F(RuntimeErrorsTest, TraceIsOfferedOnlyWithLevelsOnTheChain) {
  platform::test::ScriptedResponder responder;
  // With nothing on the chain the Trace button cannot be hit: the dialog
  // runs again until an answer ends it.
  responder.Expect(QuestionKind::kModalDialog, "bTrace (unavailable)",
                   platform::ItemAnswer(kRuntimeErrorTrace));
  responder.Expect(QuestionKind::kModalDialog, "bTrace (unavailable)",
                   platform::ItemAnswer(kRuntimeErrorContinue));
  // This one report uses up both answers. The first matches no branch of the loop, since trace is
  // false and no abort is requested, so the question is put again; the second returns 0.
  ReportRuntimeError(-108, 0, nullptr, -1, nullptr, 0);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  EXPECT_EQ(process_->tracePending, 0);

  // So does an object that is no button, unless the process is asked to stop.
  responder.Expect(QuestionKind::kModalDialog, "", platform::ItemAnswer(9));
  responder.Expect(QuestionKind::kModalDialog, "", platform::ItemAnswer(kRuntimeErrorContinue));
  ReportRuntimeError(-108, 0, nullptr, -1, nullptr, 0);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  // With an abort requested, the same unknown item 9 ends the loop as closing would: the displayed
  // code, 1000 + 43 = 1043, is returned and stays pending.
  process_->abortRequested = 1;
  responder.Expect(QuestionKind::kModalDialog, "", platform::ItemAnswer(9));
  ReportRuntimeError(-43, 0, nullptr, -1, nullptr, 0);
  EXPECT_EQ(shell::LanguageErrorCode(), 1043);
}

TEST_F(RuntimeErrorsTest, WithoutTheDialogOnlyTheFirstCodeIsRecorded) {
  struct Row {
    const char* name;
    SInt16 alreadyPending;
    UInt8 armed;
    UInt8 mayInteract;
    SInt16 suppression;
    SInt16 code;
    SInt16 pending;
  };
  // Each row breaks exactly one condition of MayAskAboutError, so a failing row points at the
  // condition concerned.
  for (const Row& row : {
           // With a code already pending, the new 54 is dropped. The pending code itself is still
           // brought to its kept form: -9996 becomes 1000 + 9996 = 10996.
           Row{"pending", 1108, 0, 1, 0, 54, 1108},
           Row{"pending negative", -9996, 0, 1, 0, 54, 10996},
           Row{"handler armed", 0, 1, 1, 0, -108, 1108},
           Row{"handler armed, language error", 0, 1, 1, 0, 53, 53},
           Row{"no interaction", 0, 0, 0, 0, -43, 1043},
           Row{"suppressed", 0, 0, 1, 2, 52, 52},
       }) {
    SCOPED_TRACE(row.name);
    platform::test::ScriptedResponder responder;  // nothing may be asked
    shell::LanguageErrorCode() = row.alreadyPending;
    ErrorMethodArmed(*process_) = row.armed;
    process_->mayInteract = row.mayInteract;
    process_->errorDialogSuppression = row.suppression;
    ReportRuntimeError(row.code, 0, nullptr, -1, nullptr, 0);
    EXPECT_EQ(shell::LanguageErrorCode(), row.pending);
  }
}

TEST_F(RuntimeErrorsTest, ArgumentErrorsNeedAMethodFrame) {
  // Without interaction the error is just recorded, so no answer has to be scripted.
  process_->mayInteract = 0;
  CurrentMethodFrame() = nullptr;
  // The code comes back whether or not it was recorded, so the return value alone does not tell a
  // caller that an error is pending.
  EXPECT_EQ(RaiseArgumentError(53), 53);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  MethodFrame frame;
  CurrentMethodFrame() = &frame;
  EXPECT_EQ(RaiseArgumentError(53), 53);
  EXPECT_EQ(shell::LanguageErrorCode(), 53);
  // The frame is a local of this test, so the global pointer must be cleared before it goes out of
  // scope.
  CurrentMethodFrame() = nullptr;
}

TEST_F(RuntimeErrorsTest, MessagesComeFromTheirListsAndNameTheTable) {
  // Expected items take precedence over the code: 54 is passed, but its own text is not used. The
  // result is the opening, item 3, the separator, item 7 and the closing.
  const UInt8 expected[] = {3, 7};
  EXPECT_EQ(RuntimeErrorMessage(54, 0, expected, 2),
            ErrorListItem(kSyntaxMessageTexts, 3) + ErrorListItem(kExpectedItemTexts, 3) +
                ErrorListItem(kSyntaxMessageTexts, 5) + ErrorListItem(kExpectedItemTexts, 7) +
                ErrorListItem(kSyntaxMessageTexts, 4));
  // A zero item adds no text, but the separator depends on the position in the array alone, so one
  // still precedes item 7.
  const UInt8 withZero[] = {0, 7};
  EXPECT_EQ(RuntimeErrorMessage(54, 0, withZero, 2),
            ErrorListItem(kSyntaxMessageTexts, 3) + ErrorListItem(kSyntaxMessageTexts, 5) +
                ErrorListItem(kExpectedItemTexts, 7) + ErrorListItem(kSyntaxMessageTexts, 4));

  // The first table appended gets index 1, the index passed below. The list is program-wide, which
  // is why TearDown clears it.
  OpenTableStructures().Append(nullptr, "Invoices");
  const std::string text = ErrorListItem(kSystemErrorTexts, 9998);
  const size_t caret = text.find('^');
  ASSERT_NE(caret, std::string::npos);
  std::string named = text;
  named.replace(caret, 1, "Invoices");
  EXPECT_EQ(RuntimeErrorMessage(-9998, 1, nullptr, 0), named);
  // Index 0 names no table, so the "^" stays in the text. LanguageErrorText is the function that
  // turns it into "?".
  EXPECT_EQ(RuntimeErrorMessage(-9998, 0, nullptr, 0), text);
  EXPECT_EQ(RuntimeErrorMessage(-108, 1, nullptr, 0), ErrorListItem(kSystemErrorTexts, 108));
  // The magnitude 32768 does not fit in 16 bits, so item 0 is asked for instead of a wrapped
  // number, and the message is empty.
  EXPECT_EQ(RuntimeErrorMessage(-32768, 0, nullptr, 0), "");

  // Forty items with their separators run past the limit of 255 characters. The cut is made at the
  // tail, so the opening survives.
  UInt8 many[40];
  std::fill(std::begin(many), std::end(many), UInt8(3));
  const std::string cut = RuntimeErrorMessage(54, 0, many, 40);
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut.substr(0, ErrorListItem(kSyntaxMessageTexts, 3).size()),
            ErrorListItem(kSyntaxMessageTexts, 3));
}

TEST_F(RuntimeErrorsTest, TheDialogShowsTheLineWithTheFailingTokenSelected) {
  // The symbols the lines below are written with.
  auto setSymbol = [](SInt16 n, const char* text) {
    // A symbol is stored as a length byte followed by its characters.
    auto& slot = shell::LanguageSymbols().texts[size_t(n)];
    slot[0] = UInt8(std::strlen(text));
    std::memcpy(slot.data() + 1, text, slot[0]);
  };
  setSymbol(15, ":=");
  setSymbol(16, "+");
  // A field of a table the structure does not have writes no text.
  auto withEmptyToken = [](test::LineBuilder& line, bool first) {
    if (!first) line.Var("vA").Assign();
    // The field token takes room in the tokenized line but none in the text. This gives a token
    // whose selection is empty, which is what the widening needs.
    line.Field(7, 1).Op(0).Real(1).Op(0).Real(2);
  };
  struct Row {
    const char* name;
    bool emptyFirst;
    SInt16 position;  // -2: the end of the empty field token
    std::string line;
    std::string selection;  // empty: none
  };
  for (const Row& row : {
           Row{"no position", false, -1, "vA:=+1+2", ""},
           Row{"the first token", false, 0, "vA:=+1+2", "selection 0,2"},
           Row{"the assignment", false, 7, "vA:=+1+2", "selection 2,4"},
           Row{"an empty token widens forward", false, -2, "vA:=+1+2", "selection 4,5"},
           Row{"an empty first token widens forward", true, 2, "+1+2", "selection 0,1"},
           Row{"past the end", false, 400, "vA:=+1+2", ""},
       }) {
    SCOPED_TRACE(row.name);
    test::LineBuilder line;
    withEmptyToken(line, row.emptyFirst);
    SInt16 position = row.position;
    // Token positions count bytes of the tokenized line, not characters of the text: 16 is the end
    // of the field token. In the text that is 4 to 4 of 8 characters, and as 4 is less than 8 - 2,
    // the end moves on to give 4,5.
    if (position == -2) position = 6 + 2 + 8;  // vA, :=, the field token
    shell::LanguageErrorCode() = 0;
    (void)platform::sim::TakeAskedQuestions();
    // The simulated responder is used directly here so that the whole question can be taken back
    // and its texts examined.
    platform::sim::BeginResponderScript();
    platform::sim::ExpectQuestion(QuestionKind::kModalDialog, kRuntimeErrorForm,
                                  platform::ItemAnswer(kRuntimeErrorContinue));
    ReportRuntimeError(-108, 0, line.Get(), position, nullptr, 0);
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    platform::sim::EndResponderScript();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].texts.at(1), row.line);
    // The message, the line and three buttons make five texts. A sixth, the selection, is added
    // only when the position yielded a start.
    if (row.selection.empty())
      EXPECT_EQ(asked[0].texts.size(), 5u);
    else
      EXPECT_EQ(asked[0].texts.back(), row.selection);
  }
  // Near the end an empty selection takes the character before it.
  test::LineBuilder tail;
  // The text "vA:=" has 4 characters and the empty selection is at 4. Since 4 is not less than 4 -
  // 2, the start moves back instead, giving 3 to 4.
  tail.Var("vA").Assign().Field(7, 1);
  const ErrorLineText shown = ShownErrorLine(tail.Get(), 16);
  EXPECT_EQ(shown.text, "vA:=");
  EXPECT_EQ(shown.start, 3);
  EXPECT_EQ(shown.end, 4);
}

// What a client is told with the code alone: the kept codes map back to
// their lists (a system code by its magnitude, from 1000 + it or as it is),
// a table's "^" that no table fills shows as "?", and the codes that stop a
// method on request have no text.
TEST_F(RuntimeErrorsTest, AKeptCodeReadsAsTheTextOfItsList) {
  std::string unnamed = ErrorListItem(kSystemErrorTexts, 9998);
  ASSERT_NE(unnamed.find('^'), std::string::npos);
  unnamed[unnamed.find('^')] = '?';
  struct Row {
    SInt16 kept;
    std::string text;
  };
  // Codes from 1000 up are turned back before the lookup: 1108 gives 1000 - 1108 = -108 and so
  // item 108, and 10998 gives item 9998. A negative code such as -9996 is used as it is, and the
  // stop codes are turned away before any lookup.
  for (const Row& row : {
           Row{75, ErrorListItem(kLanguageErrorTexts, 75)},
           Row{15, ErrorListItem(kLanguageErrorTexts, 15)},
           Row{1108, ErrorListItem(kSystemErrorTexts, 108)},
           Row{-9996, ErrorListItem(kSystemErrorTexts, 9996)},
           Row{10998, unnamed},
           Row{4, ""},  // a number the language's list has no text for
           Row{0, ""},
           Row{kStopByCommand, ""},
           Row{kStopEditRequest, ""},
           Row{kStopQuiet, ""},
           Row{kStopDebuggerAbort, ""},
       }) {
    SCOPED_TRACE(row.kept);
    EXPECT_EQ(LanguageErrorText(row.kept), row.text);
  }
  // The rows above would also match if both sides were empty, so these two lines make sure that
  // the lists do hold texts.
  EXPECT_FALSE(LanguageErrorText(75).empty());
  EXPECT_FALSE(LanguageErrorText(1108).empty());
}

// The log's location of a line names the kind of code the level of the call
// chain runs and the name the debugger shows for it, then the line.
TEST_F(RuntimeErrorsTest, TheLocationNamesTheKindOfCodeItsNameAndTheLine) {
  // Static storage lets the lambdas below use its address without a capture. Those of the rows
  // must not capture, because they are stored as plain function pointers.
  static const int kTable = 0;  // a table reference the hooks below name
  auto& hooks = debugger::CurrentDebuggerHooks();
  hooks.tableOfReference = [](const void* ref) -> SInt16 { return ref == &kTable ? 2 : 0; };
  hooks.bracketedTableName = [](SInt16 table, StringPtr name) {
    const std::string text = table == 2 ? "[Invoices]" : "";
    name[0] = UInt8(text.size());
    std::memcpy(name + 1, text.data(), text.size());
  };
  auto& symbol = shell::LanguageSymbols().texts[15];
  symbol[0] = 2;
  std::memcpy(symbol.data() + 1, ":=", 2);
  test::LineBuilder line;
  line.Var("vA").Assign().Real(1);
  debugger::AStack* chain = debugger::RunningCallChain();
  ASSERT_NE(chain, nullptr);
  struct Row {
    const char* name;
    // Makes a new descriptor at each call, since Push takes it over as a unique_ptr.
    std::unique_ptr<debugger::ACodeDesc> (*make)();
    std::string location;
  };
  const Row rows[] = {
      {"a project method",
       [] {
         return std::unique_ptr<debugger::ACodeDesc>(
             new debugger::AProcDesc(reinterpret_cast<const UInt8*>("\006Totals")));
       },
       "project method \"Totals\", line 3: vA:=1"},
      {"a database method",
       [] { return std::unique_ptr<debugger::ACodeDesc>(new debugger::ADBProcDesc(2)); },
       "database method \"" + ErrorListItem(debugger::kDatabaseMethodNamesList, 3) +
           "\", line 3: vA:=1"},
      {"a trigger",
       [] { return std::unique_ptr<debugger::ACodeDesc>(new debugger::ATriggerDesc(&kTable)); },
       "trigger \"" + ErrorListItem(debugger::kDisplayWordsList, debugger::kTriggerNameItem) +
           "[Invoices]\", line 3: vA:=1"},
      {"an object method",
       [] {
         auto object = std::make_unique<debugger::AScriptDynaDesc>(&kTable, SInt16(1), nullptr);
         // An octal escape takes at most three digits, so "\003" ends before the "b". A hex escape
         // would read the "b" as one more digit.
         object->SetObjectName(reinterpret_cast<const UInt8*>("\003bOK"));
         return std::unique_ptr<debugger::ACodeDesc>(std::move(object));
       },
       "object method \"[Invoices]" +
           ErrorListItem(debugger::kDisplayWordsList, debugger::kNameSeparatorItem) + "??" +
           ErrorListItem(debugger::kDisplayWordsList, debugger::kNameSeparatorItem) +
           "bOK\", line 3: vA:=1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MethodFrame frame;
    chain->Push(row.make(), nullptr);
    // MethodLineLocation finds the level by its frame, so the frame must be attached to the level
    // just pushed. It is detached again before the level is popped and the frame ends.
    chain->AttachFrame(&frame, 0, nullptr, nullptr);
    EXPECT_EQ(MethodLineLocation(&frame, 3, line.Get()), row.location);
    chain->DetachFrame(&frame);
    chain->Pop();
  }
  // Code no level runs is a method without a name; without the line only
  // its number is given.
  MethodFrame alone;
  // This frame is attached to no level, so the lookup fails and the plain word "method" remains;
  // the nil line adds no text after the number.
  EXPECT_EQ(MethodLineLocation(&alone, 7, nullptr), "method, line 7");
}

// A pending error is logged once, by the first (innermost) method whose line
// it ended; the callers it ends on the way out say nothing more, and the
// next method run logs its own error again. A stop on request is no error.
TEST_F(RuntimeErrorsTest, AnErrorIsLoggedOnceByTheMethodItStopped) {
  std::vector<std::string> logged;
  platform::SetLogSink([&](platform::LogLevel, std::string_view m) { logged.emplace_back(m); });
  debugger::PushProcDescByName(reinterpret_cast<const UInt8*>("\005Inner"));
  MethodFrame inner, outer;
  debugger::RunningCallChain()->AttachFrame(&inner, 0, nullptr, nullptr);
  // Clears the process's lineErrorLogged flag, which LogErrorOfLine sets when it logs and which
  // silences later calls.
  BeginMethodErrorLog();
  LogErrorOfLine(&inner, 1, nullptr);  // no error pending: nothing
  shell::LanguageErrorCode() = 75;
  LogErrorOfLine(&inner, 2, nullptr);
  // The code is still 75, but the flag set by the inner method's line makes this call return at
  // once.
  LogErrorOfLine(&outer, 5, nullptr);  // the caller's line that called it
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "runtime error 75 (" + ErrorListItem(kLanguageErrorTexts, 75) +
                           ") in project method \"Inner\", line 2");
  BeginMethodErrorLog();
  shell::LanguageErrorCode() = 1108;
  LogErrorOfLine(&inner, 4, nullptr);
  ASSERT_EQ(logged.size(), 2u);
  // The 20 characters include the opening bracket, which is written only when the code has a text,
  // so this also shows that 1108 got its message.
  EXPECT_EQ(logged[1].substr(0, 20), "runtime error 1108 (");
  for (const SInt16 stop : {kStopByCommand, kStopEditRequest, kStopQuiet, kStopDebuggerAbort}) {
    // The flag is cleared for each stop code, so the silence comes from the code itself and not
    // from an error logged before.
    BeginMethodErrorLog();
    shell::LanguageErrorCode() = stop;
    LogErrorOfLine(&inner, 1, nullptr);
  }
  EXPECT_EQ(logged.size(), 2u);
  // The sink refers to the local vector, so it must not stay installed once that is gone.
  platform::SetLogSink({});
  debugger::RunningCallChain()->DetachFrame(&inner);
  debugger::PopCodeDesc();
  shell::LanguageErrorCode() = 0;
}

}  // namespace
}  // namespace language
