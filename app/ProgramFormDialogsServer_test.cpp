// Program dialogs on forms inside the server: a project form (a form of no
// table) run by RUN FORM DIALOG from the form method of a program dialog,
// and the spell checker's dialog on the application's form "Spelling" run
// by SPELL CHECK on the focused field of a form dialog. The in-process runs
// answer as a person would through a scripted Responder; the server's own
// runs are answered by the daemon.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/MethodsServerForTests.h"
#include "forms/entry/ui/FormDialogLoop.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/TaskUser.h"

namespace {

class ProgramFormDialogsInProcessTest : public apptest::InProcessServerFixture {};

// The number in an interprocess variable of the running server, "none"
// when it holds no number.
std::string InterprocessNumber(const char* name) {
  Str255 pname;
  pname[0] = UInt8(std::strlen(name));
  std::memcpy(pname + 1, name, pname[0]);
  LangValue value;
  GetVariableByName(kInterprocessScope, pname, &value, 0);
  return value.type == kRealType ? std::to_string(SInt32(value.real)) : std::string("none");
}

// "Outer" runs as a program dialog; when it loads, its form method runs the
// project form "About" by name, which a person accepts with its button:
// OK 1 inside the method. "Outer" itself is then cancelled, and the loop
// answers so. Each dialog is asked about under its own form's name.
TEST_F(ProgramFormDialogsInProcessTest, AProgramDialogsFormMethodRunsAProjectForm) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7progdialog.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  script.Expect(platform::QuestionKind::kModalDialog, "About", platform::ItemAnswer(1));
  script.Expect(platform::QuestionKind::kModalDialog, "Outer", platform::CancelAnswer());
  Body() = [] {
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    const bool accepted = forms::RunFormDialogLoop(reinterpret_cast<ConstStr255Param>("\005Outer"));
    const shell::taskuser* process = shell::CurrentProcessRecord();
    std::ofstream(scratch + "/results.txt")
        << "outer " << accepted << " about " << InterprocessNumber("vAboutOK") << " flags "
        << int(process->inFormDialog) << int(process->dialogVariablesOn) << "\n";
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"), "outer 0 about 1 flags 00\n")
      << log_;
  platform::test::RemoveTempFolder(scratch);
}

// SPELL CHECK on the focused Name, a person's answers scripted: the form's
// question is answered with its button, whose method checks the spelling;
// the checker stops on "Ths" ("Spelling", the word in its texts), the
// answer "butIgnore" skips it, it stops on "tset", and the cancel ends the
// check not completed: no further question, the text as it was. The load
// event's check, before any object has the focus, asked nothing.
TEST_F(ProgramFormDialogsInProcessTest, SpellCheckIgnoresOneWordAndIsCancelledOnTheNext) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7spelldialog.");
  ASSERT_FALSE(scratch.empty());
  static std::string asked;
  asked.clear();
  const auto note = [](const platform::Question& q) {
    asked += q.source + ":";
    for (const std::string& text : q.texts) asked += " " + text;
    asked += " (default " + std::to_string(q.defaultItem) + ");";
  };
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "Spell",
                                    [note](const platform::Question& q) {
                                      note(q);
                                      return platform::ItemAnswer(1);
                                    });
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "Spelling",
                                    [note](const platform::Question& q) {
                                      note(q);
                                      return platform::ItemAnswer(1);  // butIgnore
                                    });
  platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "Spelling",
                                    [note](const platform::Question& q) {
                                      note(q);
                                      return platform::CancelAnswer();
                                    });
  script.Expect(platform::QuestionKind::kModalDialog, "Spell", platform::CancelAnswer());
  Body() = [] {
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    const bool ran = RunProjectMethod("SpellDialog");
    Str255 name;
    std::ofstream out(scratch + "/results.txt");
    out << "ran " << ran << " ok " << InterprocessNumber("vSpellOK");
    for (const char* variable : {"vSpelled", "vLoadedText"}) {
      name[0] = UInt8(std::strlen(variable));
      std::memcpy(name + 1, variable, name[0]);
      LangValue value;
      GetVariableByName(kInterprocessScope, name, &value, 0);
      out << " " << variable << " \"" << language::test::TextOf(value) << "\"";
    }
    out << "\n" << asked;
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "ran 1 ok 0 vSpelled \"Ths text has a tset\" vLoadedText \"\"\n"
            "Spell: Check Name: (default 1);"
            "Spelling: Ignore Change Add Cancel Not in the dictionary: Ths (default 4);"
            "Spelling: Ignore Change Add Cancel Not in the dictionary: tset (default 4);")
      << log_;
  platform::test::RemoveTempFolder(scratch);
}

class ProgramFormDialogsServerTest : public apptest::MethodsServerFixture {};

// A plug-in's program dialog in the running server (the C plug-in Walk in
// the trusted plug-in folder opens the project form "Outer" through the
// host entry point and steps it to its end): the form's method, when it
// loads, runs the project form "About" with RUN FORM DIALOG, which the
// daemon accepts by its default button (OK 1 in the method); then "Outer"
// too is accepted, which the plug-in's answer says.
TEST_F(ProgramFormDialogsServerTest, APluginsDialogRunsAProjectFormByName) {
  MakeFolderWithTrustedPlugin("q7progdialog.",
                              std::string(Q7_TEST_PLUGIN_FOLDER) + "/WalkPlugin.bundle");
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::filesystem::create_directories(dir_ + "/methods");
  // The plug-in's RunDialog (id 15200, command 8) on a form name and a
  // message.
  std::ofstream(dir_ + "/methods/ShowOuter.txt") << "<>vAboutOK:=-2\n"
                                                 << "<>vMessage:=\"From a plug-in\"\n"
                                                 << "<>vOutcome:=\xD4"
                                                    "15200;8\xD4(\"Outer\";<>vMessage)\n";
  ASSERT_TRUE(
      apptest::RunQ7sample({"--methods", dir_ + "/methods", "--forms",
                            std::string(source) + "/app/form-loading-forms", dir_ + "/db"}));
  ServeFolder("trusted-plugin-folder = " + trusted_ + "\n", dir_ + "/db");
  const apptest::CliOutcome run = Cli({"run", "ShowOuter"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  EXPECT_EQ(Value("<>vAboutOK"), "1\n") << Log();
  EXPECT_EQ(Value("<>vOutcome"), "1\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (About): OK / Q7 Server -> item 1")) << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Outer): Cancel / OK / Outer -> item 2")) << Log();
}

// The same check in the running server, answered by the daemon: the
// spelling question names "Spelling" and shows "Ths"; its default button
// is the cancel, so the text stays as it was: read back through EDITED
// TEXT after the button's check, and from the field once the dialog is
// over. The form's own question is asked three times, then cancelled. The
// focus GO TO OBJECT gives in the load event is applied once that event is
// over, so the load's own SPELL CHECK finds no focused object and edits
// nothing.
TEST_F(ProgramFormDialogsServerTest, SpellCheckInAFormDialogIsCancelledByTheDaemon) {
  ServeSampleWithForms();
  RunToItsEnd("SpellDialog");
  for (const char* variable : {"<>vSpelled", "<>vSpellName"})
    EXPECT_EQ(Value(variable), "Ths text has a tset\n") << variable << "\n" << Log();
  EXPECT_EQ(Value("<>vLoadedText"), "\n") << Log();
  EXPECT_EQ(Value("<>vSpellOK"), "0\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor(
      "dialog (Spelling): Ignore / Change / Add / Cancel / Not in the dictionary: / Ths -> "
      "cancelled"))
      << Log();
}

}  // namespace
