// A table's form run as a dialog by a client's method in the running
// server: the real q7sample compiles the forms of app/form-loading-forms
// ("Edit" and "Strict", with their form and button methods) and the methods
// of app/form-loading-methods, the real q7server serves them, and q7cli runs
// a method that shows a form with RUN FORM DIALOG. Nobody is at the server:
// the form window asks the Responder, whose daemon policy answers the
// default button, and the method's results are read with getvar.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "app/MethodsServerForTests.h"
#include "app/WindowGoldensForTests.h"
#include "forms/entry/EnteredValues.h"
#include "forms/entry/ui/EnteredValueEntry.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PngImages.h"
#include "platform/ui/ScreenSnapshots.h"
#include "platform/ui/Windows.h"
#include "shell/TaskUser.h"

namespace {

using apptest::ExpectPngMatchesGolden;
using apptest::WriteFrontWindowPng;

class TableFormDialogServerTest : public apptest::MethodsServerFixture {};

// "Edit" loads the new record (its form method keeps the Name it saw in
// event 1, and DRAWN ROW NUMBER, 0 in a form that is no list), asks one
// question naming the form with its buttons' titles in
// Tab order and the texts it shows, and the daemon's answer, the default
// button, accepts it: OK 1, the button's click method not run.
TEST_F(TableFormDialogServerTest, ATableFormRunAsADialogIsAcceptedByTheDaemonsAnswer) {
  ServeSampleWithForms();
  RunToItsEnd("EditDialog");
  for (const auto& [variable, value] :
       std::vector<std::pair<const char*, const char*>>{{"<>vEditOK", "1\n"},
                                                        {"<>vLoaded", "Bea\n"},
                                                        {"<>vDrawnRow", "0\n"},
                                                        {"<>vMarked", "0\n"},
                                                        {"<>vName", "Bea\n"}}) {
    EXPECT_EQ(Value(variable), value) << variable << "\n" << Log();
  }
  EXPECT_TRUE(harness_->server().WaitFor(
      "dialog (Edit): Mark / Cancel / OK / Name: / Credit: -> item 3 (no one to answer)"))
      << Log();
  // On the same server, the form "Looks" (every kind the appearance
  // handlers draw and track) is drawn and answered as the daemon would;
  // the fixture's stop then checks the server ends cleanly on SIGINT.
  RunToItsEnd("LooksDialog");
  EXPECT_EQ(Value("<>vLooksOK"), "1\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Looks): ")) << Log();
}

// The method of "Deep" stops at load with the stack error (-9996), which
// the stack alert reported and left pending: once the event is over the
// form window shows it in the runtime error dialog (the daemon closes it),
// and the dialog goes on to the daemon's accept.
TEST_F(TableFormDialogServerTest, AStackErrorOfTheFormsMethodIsShownAfterTheEvent) {
  ServeSampleWithForms();
  RunToItsEnd("DeepDialog");
  EXPECT_TRUE(harness_->server().WaitFor("The stack is full.")) << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (s_mess): ")) << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Deep): Cancel / OK")) << Log();
  EXPECT_EQ(Value("<>vDeepOK"), "1\n") << Log();
}

// "Strict" refuses every accept in its form method (REQUEST ENTRY in event
// 4): the daemon's answer, the default button, is refused three times, and
// the window then ends cancelled, logged, with OK 0, rather than asking for
// ever.
TEST_F(TableFormDialogServerTest, ADialogThatRefusesEveryAnswerEndsCancelledAfterThree) {
  ServeSampleWithForms();
  RunToItsEnd("StrictDialog");
  EXPECT_EQ(Value("<>vStrictOK"), "0\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("form \"Strict\": still open after 3 answers; cancelled"))
      << Log();
  const std::string log = Log();
  const std::string question = "dialog (Strict): Mark / Cancel / OK / Name: -> item 3";
  size_t asked = 0;
  for (size_t at = log.find(question); at != std::string::npos; at = log.find(question, at + 1))
    ++asked;
  EXPECT_EQ(asked, 3u) << log;
}

// A form the table does not have shows nothing: OK 0, no question. In a
// process that opened a window, the dialog shows in that window and is
// accepted as in a window of its own.
TEST_F(TableFormDialogServerTest, NoSuchFormShowsNothingAndAnOpenWindowShowsTheForm) {
  ServeSampleWithForms();
  RunToItsEnd("MissingDialog");
  EXPECT_EQ(Value("<>vMissingOK"), "0\n") << Log();
  EXPECT_EQ(Log().find("dialog (Missing)"), std::string::npos) << Log();
  RunToItsEnd("EditInWindow");
  EXPECT_EQ(Value("<>vWindowOK"), "1\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Edit): Mark / Cancel / OK")) << Log();
}

// Which processes may show a form: the one of a client's run request, and
// a process its method starts, which runs "Edit" to its accept; the
// server's own, whose start-up method gets 79 from RUN FORM DIALOG (the
// landed no-dialog answer) with OK 0 and asks nothing.
TEST_F(TableFormDialogServerTest, OnlyAClientsMethodAndTheProcessesItStartsShowForms) {
  ServeSampleWithForms();
  EXPECT_EQ(Value("<>vStartupOK"), "0\n") << Log();
  EXPECT_EQ(Value("<>vStartupErrors"), "79;\n") << Log();
  EXPECT_EQ(Log().find("dialog (Edit)"), std::string::npos) << Log();

  RunToItsEnd("EditInNewProcess");
  EXPECT_EQ(Value("<>vEditOK"), "1\n") << Log();
  EXPECT_EQ(Value("<>vLoaded"), "Bea\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Edit): Mark / Cancel / OK")) << Log();
}

// The same dialog inside the server, a person's answers scripted: at the
// first question the screen shows the form window sized to the form (a
// golden of it: the Name field has the focus, its text selected; the other
// objects are drawn by the looks, which draw nothing yet). The first answer
// types "Ann" into the focused Name and clicks "bMark", whose method counts
// in <>vMarked; at the second, a click on "bOK" accepts the dialog. The
// method saves the record, and the engine finds it by its new Name.
class TableFormDialogInProcessTest : public apptest::InProcessServerFixture {};

TEST_F(TableFormDialogInProcessTest, APersonsAnswersAreTypedAndClickedIntoTheForm) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7formdialog.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "Mark", [](const platform::Question& question) {
        // The form window as a person sees it when asked.
        WriteFrontWindowPng(scratch + "/window.png");
        std::ofstream(scratch + "/question.txt")
            << question.source << " " << question.defaultItem << " " << question.cancelItem;
        return platform::Answer{noErr, 1, "Ann"};
      });
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "Mark",
                                platform::ItemAnswer(3));
  Body() = [] {
    RunMethodWritingResults("EditDialog", {"vEditOK", "vMarked", "vLoaded", "vName", "vStored"},
                            scratch + "/results.txt");
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;

  const std::string results = platform::test::ReadWholeFile(scratch + "/results.txt");
  EXPECT_EQ(results,
            "ran 1\n"
            "vEditOK 1\n"
            "vMarked 1\n"
            "vLoaded Bea\n"
            "vName Ann\n"
            "vStored 1\n")
      << log_;
  const std::string question = platform::test::ReadWholeFile(scratch + "/question.txt");
  EXPECT_EQ(question, "Edit 3 2");
  ExpectPngMatchesGolden(scratch + "/window.png", "table-form-dialog-at-question");
  platform::test::RemoveTempFolder(scratch);
}

// "Coded" shows Name through an entry filter of three capitals: the field
// that has the focus when the form opens edits its value in its text frame,
// laid into the filter's mask ("bea" shows "BEA"), which EDITED TEXT reads
// in the default button's method. The daemon presses that button, which
// closes nothing, three times; the form is then cancelled (OK 0) and the
// entry nobody typed into leaves the record as it was.
TEST_F(TableFormDialogServerTest, TheFocusedFieldEditsItsValueThroughItsEntryFilter) {
  ServeSampleWithForms();
  RunToItsEnd("CodedDialog");
  for (const auto& [variable, value] : std::vector<std::pair<const char*, const char*>>{
           {"<>vCodedOK", "0\n"}, {"<>vEdited", "BEA\n"}, {"<>vName", "bea\n"}})
    EXPECT_EQ(Value(variable), value) << variable << "\n" << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Coded): OK / Name: -> item 1")) << Log();
  EXPECT_TRUE(harness_->server().WaitFor("form \"Coded\": still open after 3 answers; cancelled"))
      << Log();
}

// REQUEST inside the server, a person's answers scripted: "Ask2" asks the
// request's question; the first answer's "Ann" is typed into "Ent0" through
// the input simulation and its accept button clicked (the answer, OK 1); the
// second is cancelled (an empty answer, OK 0). The window at the question
// matches a golden (its objects are drawn by the looks, which draw nothing
// yet).
TEST_F(TableFormDialogInProcessTest, TheRequestsFormTakesThePersonsTypedAnswer) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7alertform.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kAlert, "Ask2",
                                    [](const platform::Question& question) {
                                      std::ofstream(scratch + "/question.txt")
                                          << question.source << " " << question.texts.size() << " "
                                          << question.defaultItem << " " << question.cancelItem;
                                      WriteFrontWindowPng(scratch + "/window.png");
                                      return platform::Answer{noErr, 1, "Ann"};
                                    });
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "Ask2", platform::CancelAnswer());
  Body() = [] {
    RunMethodWritingResults("RequestTwice", {"vFirst", "vFirstOK", "vSecond", "vSecondOK"},
                            scratch + "/results.txt");
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  const std::string results = platform::test::ReadWholeFile(scratch + "/results.txt");
  EXPECT_EQ(results,
            "ran 1\n"
            "vFirst Ann\n"
            "vFirstOK 1\n"
            "vSecond \n"
            "vSecondOK 0\n")
      << log_;
  const std::string question = platform::test::ReadWholeFile(scratch + "/question.txt");
  EXPECT_EQ(question, "Ask2 4 1 2");
  ExpectPngMatchesGolden(scratch + "/window.png", "alert-form-ask2-at-question");
  platform::test::RemoveTempFolder(scratch);
}

// An entry refused by its limit inside the server: its message runs on the
// "attention" form, the question's text the application's message with the
// limit in place; the window at the question matches a golden.
TEST_F(TableFormDialogInProcessTest, ARefusalsAlertRunsOnTheAttentionForm) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7alertform.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kAlert, "attention", [](const platform::Question& question) {
        std::ofstream(scratch + "/question.txt")
            << question.source << ": " << (question.texts.empty() ? "" : question.texts[0]);
        WriteFrontWindowPng(scratch + "/window.png");
        return platform::ItemAnswer(1);
      });
  Body() = [] {
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    forms::ShowEntryMessage(forms::EntryMessage{122, 2, "100"});
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  const std::string question = platform::test::ReadWholeFile(scratch + "/question.txt");
  EXPECT_EQ(question, "attention: The value must not be greater than 100.");
  ExpectPngMatchesGolden(scratch + "/window.png", "alert-form-attention-refusal");
  platform::test::RemoveTempFolder(scratch);
}

// The language's alert, confirmation and request run on the application's
// forms "runAlert", "doconfirm" and "Ask2", asking the questions they asked
// without them: the alert takes its OK and leaves OK as it was, the daemon
// cancels the confirmation (OK 0) and the request (an empty answer, OK 0).
TEST_F(TableFormDialogServerTest, TheLanguagesAlertsRunOnTheApplicationsForms) {
  ServeSampleWithForms();
  RunToItsEnd("AlertsAsForms");
  for (const auto& [variable, value] :
       std::vector<std::pair<const char*, const char*>>{{"<>vAlertOK", "5\n"},
                                                        {"<>vConfirmOK", "0\n"},
                                                        {"<>vRequest", "\n"},
                                                        {"<>vRequestOK", "0\n"}}) {
    EXPECT_EQ(Value(variable), value) << variable << "\n" << Log();
  }
  EXPECT_TRUE(harness_->server().WaitFor("alert (runAlert): Hello / OK -> OK")) << Log();
  EXPECT_TRUE(harness_->server().WaitFor("confirm (doconfirm): Drop? / OK / Cancel -> cancelled"))
      << Log();
  EXPECT_TRUE(harness_->server().WaitFor("request (Ask2): Name? / Bob / OK / Cancel -> cancelled"))
      << Log();
  for (const char* form : {"runAlert", "doconfirm", "Ask2"}) {
    EXPECT_TRUE(
        harness_->server().WaitFor(std::string("form \"") + form + "\" ran as the alert's dialog"))
        << form << "\n"
        << Log();
  }
}

// SPELL CHECK inside the server, a person's answers scripted: the form's
// button checks the focused Name, and the spell checker's dialog shows the
// application's form "Spelling" stopped on "Ths"; its window at the
// question matches a golden. Cancelled, the check ends and the form is
// cancelled in its turn.
TEST_F(TableFormDialogInProcessTest, TheSpellingDialogShowsItsFormAtTheQuestion) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7spelling.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "Spell",
                                platform::ItemAnswer(1));
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "Spelling", [](const platform::Question& question) {
        std::ofstream(scratch + "/question.txt") << question.source << " " << question.texts.back();
        WriteFrontWindowPng(scratch + "/window.png");
        return platform::CancelAnswer();
      });
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "Spell",
                                platform::CancelAnswer());
  Body() = [] {
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    std::ofstream(scratch + "/results.txt") << "ran " << RunProjectMethod("SpellDialog") << " "
                                            << apptest::InterprocessText("vSpelled");
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"), "ran 1 Ths text has a tset")
      << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/question.txt"), "Spelling Ths");
  ExpectPngMatchesGolden(scratch + "/window.png", "spelling-dialog-at-question");
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace
