// The alert, confirmation and request commands run as method lines, their
// dialogs answered by a scripted Responder (or the daemon's policy).
#include "language/commands/ui/AlertCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ui/Alerts.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeText;
using language::test::PStr;
using language::test::TextOf;
using platform::Answer;
using platform::QuestionKind;

// Runs method lines through the registered UI commands. The record of asked questions is emptied
// before each test, so a question left by an earlier one cannot upset AskedOnce's count.
class AlertCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    PackCommandFixture::SetUp();
    RegisterLanguageUiCommands();
    (void)platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    // The print flag and the alert hooks are process-wide, so they are put back here for the tests
    // that follow.
    shell::AppGlobals().printInterrupted = 0;
    shell::CurrentAlertDebuggerHooks() = {};
    PackCommandFixture::TearDown();
  }
  // The one question the line asked.
  platform::Question AskedOnce() {
    // Taking the questions also empties the record, so each call sees only what was asked since
    // the last one; a second call for the same line would find none.
    std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    EXPECT_EQ(asked.size(), 1u);
    // EXPECT lets the test go on after a wrong count, so an empty record yields a default question
    // instead of calling back() on an empty vector.
    return asked.empty() ? platform::Question{} : asked.back();
  }
  std::string Result() { return TextOf(Get("r")); }
};

TEST_F(AlertCommandsTest, EachCommandAsksItsFormWithTheMessageAndTheButtonTitles) {
  struct Case {
    const char* line;
    Answer answer;
    const char* form;
    // The message comes first, then a request's proposed answer, then the button titles.
    std::vector<std::string> texts;
    SInt32 ok;           // -1: OK left as it was (5)
    const char* result;  // REQUEST's answer
  } cases[] = {
      {"ALERT(\"Saved\")", platform::ItemAnswer(1), "runAlert", {"Saved", "OK"}, -1, ""},
      {"ALERT(\"Saved\";\"Fine\")", platform::ItemAnswer(1), "runAlert", {"Saved", "Fine"}, -1, ""},
      {"ALERT(\"Saved\";\"\")", platform::ItemAnswer(1), "runAlert", {"Saved", ""}, -1, ""},
      {"CONFIRM(\"Delete?\")",
       platform::ItemAnswer(1),
       "doconfirm",
       {"Delete?", "OK", "Cancel"},
       1,
       ""},
      {"CONFIRM(12)", platform::CancelAnswer(), "doconfirm", {"12", "OK", "Cancel"}, 0, ""},
      {"CONFIRM(\"Delete?\";\"\";\"Keep\")",
       platform::ItemAnswer(1),
       "doconfirm",
       {"Delete?", "", "Keep"},
       1,
       ""},
      {"r:=REQUEST(\"Name?\";\"Ann\")",
       platform::ItemAnswer(1),
       "Ask2",
       {"Name?", "Ann", "OK", "Cancel"},
       1,
       "Ann"},
      {"r:=REQUEST(\"Name?\";\"Ann\")",
       Answer{noErr, 1, "Bob"},
       "Ask2",
       {"Name?", "Ann", "OK", "Cancel"},
       1,
       "Bob"},
      {"r:=REQUEST(\"Name?\";\"Ann\";\"\";\"Stop\")",
       Answer{noErr, 1, "Bob"},
       "Ask2",
       {"Name?", "Ann", "OK", "Stop"},
       1,
       "Bob"},
      {"r:=REQUEST(\"Name?\";\"Ann\";\"Go\")",
       Answer{userCanceledErr, 2, "Bob"},
       "Ask2",
       {"Name?", "Ann", "Go", "Cancel"},
       0,
       ""},
      {"r:=REQUEST(\"Name?\")",
       Answer{noErr, 1, std::string(100, 'b')},
       "Ask2",
       {"Name?", "", "OK", "Cancel"},
       1,
       "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A cancelled request must overwrite this with an empty text; a result that was never assigned
    // would still read "before".
    Put("r", MakeText("before"));
    // The commands set OK to 0 or 1 if they set it, so 5 shows whether it was touched.
    ProcessOKValue() = 5;
    {
      // The script answers only inside this block; the question it answered is examined from the
      // record afterwards.
      platform::test::ScriptedResponder script;
      script.Expect(QuestionKind::kAlert, c.form, c.answer);
      ASSERT_EQ(Run(c.line), 0);
    }
    const platform::Question q = AskedOnce();
    EXPECT_EQ(q.source, c.form);
    EXPECT_EQ(q.texts, c.texts);
    EXPECT_EQ(ProcessOKValue(), c.ok == -1 ? 5 : c.ok);
    // Only the REQUEST lines assign r; after the others it still holds "before".
    if (std::string(c.form) == "Ask2") {
      EXPECT_EQ(Result(), c.result);
    }
  }
}

// No script is installed, so the daemon's policy answers, yet the texts are still recorded. The
// 300-character message arrives as 255 for an alert or confirmation and as 80 for a request, whose
// 100-character proposal is also cut to 80.
TEST_F(AlertCommandsTest, LongTextsAreCutToTheFormsLengths) {
  Put("m", MakeText(std::string(300, 'm')));
  Put("p", MakeText(std::string(100, 'p')));
  struct Case {
    const char* line;
    size_t message, proposed;
  } cases[] = {
      {"ALERT(m)", 255, 0},
      {"CONFIRM(m)", 255, 0},
      {"r:=REQUEST(m;p)", 80, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    const platform::Question q = AskedOnce();
    // Stops before the indexing below if the question carries fewer than two texts.
    ASSERT_GE(q.texts.size(), 2u);
    EXPECT_EQ(q.texts[0], std::string(c.message, 'm'));
    if (c.proposed != 0) {
      EXPECT_EQ(q.texts[1], std::string(c.proposed, 'p'));
    }
  }
}

TEST_F(AlertCommandsTest, TheDaemonCancelsConfirmationsAndRequestsAndTakesTheAlertsButton) {
  ProcessOKValue() = 5;
  ASSERT_EQ(Run("ALERT(\"Note\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 5);
  EXPECT_FALSE(AskedOnce().destroysData);
  // Static, so that the sink's lambda can reach it without a capture; it outlives the test, hence
  // the clear before use.
  static std::vector<std::string> logged;
  logged.clear();
  // The sink is in place for the CONFIRM line alone, so the alert before it and the request after
  // it add nothing to the count of one.
  platform::SetLogSink(
      [](platform::LogLevel, std::string_view line) { logged.emplace_back(line); });
  ASSERT_EQ(Run("CONFIRM(\"Replace everything?\")"), 0);
  platform::SetLogSink({});
  EXPECT_EQ(ProcessOKValue(), 0);
  // The language's own OK variable must agree with the process value.
  EXPECT_EQ(Get("OK").longint, 0);
  EXPECT_TRUE(AskedOnce().destroysData);
  // The server's log shows the question and its answer.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("doconfirm"), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("cancelled"), std::string::npos) << logged[0];
  Put("r", MakeText("before"));
  ASSERT_EQ(Run("r:=REQUEST(\"Name?\";\"Ann\")"), 0);
  EXPECT_EQ(Result(), "");
  EXPECT_EQ(ProcessOKValue(), 0);
}

// OK must still be 5 after CONFIRM too, so the refusal has to come before that command's usual
// first step of setting OK to 0.
TEST_F(AlertCommandsTest, WhileAListHeaderDrawsNothingIsAskedAndOKStays) {
  process_.headerDrawing = 1;
  for (const char* line : {"ALERT(\"a\")", "CONFIRM(\"b\")", "r:=REQUEST(\"c\")"}) {
    SCOPED_TRACE(line);
    ProcessOKValue() = 5;
    platform::test::ScriptedResponder script;  // any question fails the test
    EXPECT_EQ(Run(line), kErrNoDialogNow);
    EXPECT_EQ(ProcessOKValue(), 5);
  }
}

TEST_F(AlertCommandsTest, ARequestClearsThePrintInterruptionWhileItAsks) {
  static UInt8 seen;
  // Neither 0 nor 1, so the check fails if the hook is never called.
  seen = 9;
  // The hook serves as a probe: it runs during the request and copies the flag as it stands at
  // that moment.
  shell::CurrentAlertDebuggerHooks().dismissDebugWindow = [] {
    seen = shell::AppGlobals().printInterrupted;
  };
  shell::AppGlobals().printInterrupted = 1;
  ASSERT_EQ(Run("r:=REQUEST(\"Name?\")"), 0);
  EXPECT_EQ(seen, 0) << "cleared while the dialog runs";
  EXPECT_EQ(shell::AppGlobals().printInterrupted, 1) << "restored afterwards";
}

// Calls the dialog directly, without a command line. The nil accept title and the empty cancel
// title must both leave the form's "OK" and "Cancel" in place.
TEST_F(AlertCommandsTest, TheRequestDialogServesOtherCallersAlike) {
  Str255 answer;
  // A Pascal string: the length byte 3, then the three characters, four bytes in all.
  std::memcpy(answer,
              "\x03"
              "Ann",
              4);
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kAlert, "Ask2", Answer{noErr, 1, "Bob"});
    EXPECT_TRUE(RunRequestDialog(PStr("Name?"), answer, nullptr, PStr("")));
  }
  EXPECT_EQ(language::test::Str(answer), "Bob");
  EXPECT_EQ(AskedOnce().texts, (std::vector<std::string>{"Name?", "Ann", "OK", "Cancel"}));
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kAlert, "Ask2", platform::CancelAnswer());
    // The answer still holds "Bob" from the accepted call, which is now the proposal and must
    // survive the cancel.
    EXPECT_FALSE(RunRequestDialog(PStr("Name?"), answer, PStr("Go"), nullptr));
  }
  EXPECT_EQ(language::test::Str(answer), "Bob") << "a cancel leaves the answer";
  (void)platform::sim::TakeAskedQuestions();
}

}  // namespace
}  // namespace language::commands

namespace language::commands {
namespace {

// Uses no fixture, so it registers the commands itself before looking them up.
TEST(DialogCommandNumbersTest, EveryNumberOfTheDialogAndFormFamiliesHasARoutine) {
  RegisterLanguageUiCommands();
  for (SInt16 number : {41,  162, 163, 56,  57,  38, 247, 248, 249, 276, 891, 892, 893, 645, 897,
                        278, 627, 607, 608, 900, 5,  40,  54,  55,  299, 807, 808, 809, 810}) {
    EXPECT_NE(RegisteredCommandRoutine(number), nullptr) << number;
  }
  // These pairs must lead to one and the same routine, which the loop's check for a non-null
  // routine would not show.
  EXPECT_EQ(RegisteredCommandRoutine(893), RegisteredCommandRoutine(892));
  EXPECT_EQ(RegisteredCommandRoutine(40), RegisteredCommandRoutine(54));
  EXPECT_EQ(RegisteredCommandRoutine(810), RegisteredCommandRoutine(807));
}

}  // namespace
}  // namespace language::commands
