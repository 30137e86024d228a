// CANCEL, ACCEPT, FIRST PAGE and LAST PAGE from the object methods of a
// form the in-process server runs with RUN FORM DIALOG: the method
// EnderDialogs (app/form-loading-methods) runs the form "Ender"
// (app/form-loading-forms) twice, and the scripted person clicks its
// buttons, none of which carries an action of its own: only their methods
// can end the dialog or turn its pages.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/TaskUser.h"

namespace {

class RunningFormCommandsInProcessTest : public apptest::InProcessServerFixture {};

// The buttons of each page, in the order the dialog's question numbers
// them: "End" first, then "Last" (first page) or "First" (second page).
constexpr SInt32 kEnd = 1;
constexpr SInt32 kTurn = 2;

TEST_F(RunningFormCommandsInProcessTest, ObjectMethodsEndTheDialogAndTurnItsPages) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7runningform.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  // The first run: to the last page, where "End" cancels. The second: to
  // the last page and back to the first, where "End" accepts. A question
  // the dialog asks after an end would find no answer left.
  for (SInt32 item : {kTurn, kEnd, kTurn, kTurn, kEnd})
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kModalDialog, "Ender",
        [item](const platform::Question&) { return platform::ItemAnswer(item); });
  Body() = [] {
    RunMethodWritingResults("EnderDialogs",
                            {"vCancelOK", "vAcceptOK", "vEnderPages", "vEnderAfter"},
                            scratch + "/results.txt");
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  // "End" ran on the second page, then on the first; each method ran to
  // its end before its dialog closed.
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "ran 1\nvCancelOK 0\nvAcceptOK 1\nvEnderPages 2;1;\nvEnderAfter 2\n")
      << log_;
  if (!HasFailure()) platform::test::RemoveTempFolder(scratch);
}

}  // namespace
