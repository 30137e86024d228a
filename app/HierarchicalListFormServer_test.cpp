// A hierarchical list shown by a form in the running server: a method
// builds a list of three items, the second with an expanded sublist of two,
// into the process variable vList and runs the form "Listed"
// (app/form-loading-forms) as a dialog; the form's list object shows the
// list, the form method selects row 2 on load, the daemon answers the
// dialog's question with its default button, and the method leaves what
// the list then holds in interprocess variables that q7cli getvar reads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/MethodsServerForTests.h"
#include "app/WindowGoldensForTests.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/TaskUser.h"

namespace {

class HierarchicalListFormServerTest : public apptest::MethodsServerFixture {};

TEST_F(HierarchicalListFormServerTest, AFormsListObjectShowsTheMethodsListAndKeepsItsSelection) {
  ServeSampleWithForms();
  RunToItsEnd("HListInForm");
  EXPECT_EQ(Value("<>vListShownOK"), "1\n") << Log();
  // Row 2 is Blue, whose reference the method gave.
  EXPECT_EQ(Value("<>vListShownReference"), "2\n") << Log();
  EXPECT_EQ(Value("<>vListShownRow"), "2\n") << Log();
  EXPECT_EQ(Value("<>vListEvents"), "\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Listed): OK")) << Log();
}

// The same dialog inside the server: at its question the window shows the
// list in the object's rectangle, Blue's sublist expanded and row 2
// selected, in the triangle style or, the method having chosen it, with
// tree lines and the application's expand boxes (a golden of each); the
// default button answers.
class HierarchicalListFormInProcessTest : public apptest::InProcessServerFixture {
 protected:
  void ShowAndCompare(const std::string& method, const std::string& golden) {
    static std::string scratch;
    static std::string run;
    scratch = platform::test::MakeTempFolder("q7hlistform.");
    ASSERT_FALSE(scratch.empty());
    run = method;
    platform::test::ScriptedResponder script;
    script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                          [](const platform::Question&) {});
    platform::sim::ExpectQuestionCall(platform::QuestionKind::kModalDialog, "Listed",
                                      [](const platform::Question& question) {
                                        apptest::WriteFrontWindowPng(scratch + "/window.png");
                                        return platform::ItemAnswer(question.defaultItem);
                                      });
    Body() = [] {
      RunMethodWritingResults(run, {"vListShownOK", "vListShownReference"},
                              scratch + "/results.txt");
    };
    EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
    EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
              "ran 1\nvListShownOK 1\nvListShownReference 2\n")
        << log_;
    apptest::ExpectPngMatchesGolden(scratch + "/window.png", golden);
    platform::test::RemoveTempFolder(scratch);
  }
};

TEST_F(HierarchicalListFormInProcessTest, TheListIsDrawnInTheFormAtTheQuestion) {
  ShowAndCompare("HListInForm", "hierarchical-list-form-at-question");
}

TEST_F(HierarchicalListFormInProcessTest, TheListChosenWithTreeLinesIsDrawnSo) {
  ShowAndCompare("HListInFormTreeLines", "hierarchical-list-form-tree-lines");
}

}  // namespace
