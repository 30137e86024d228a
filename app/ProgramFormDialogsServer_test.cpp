// Program dialogs on forms inside the server: a project form (a form of no
// table) run by RUN FORM DIALOG from the form method of a program dialog.
// The in-process runs answer as a person would through a scripted
// Responder; the server's own runs are answered by the daemon.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/InProcessServerForTests.h"
#include "forms/entry/ui/FormDialogLoop.h"
#include "language/core/LangValue.h"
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

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
  EXPECT_EQ(ReadText(scratch + "/results.txt"), "outer 0 about 1 flags 00\n") << log_;
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace
