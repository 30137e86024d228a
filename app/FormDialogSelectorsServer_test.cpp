// A plug-in's form dialog in the running server: the real q7server serves a
// sample of the real q7sample with the C plug-in Walk in its trusted
// plug-in folder, and q7cli runs a method that hands the plug-in a form's
// name and a message. The plug-in opens the form through the host entry
// point (201), sets its message variable (212), steps it (203) until it
// ends, reads the variable back (211) and disposes of it (202). The form
// is the program's own alert "attention": the structure holds no form of
// that name, so 201 finds the application's. Nobody is at the server: the
// step asks the Responder, whose daemon policy answers the default button,
// and the plug-in's answer says the dialog was accepted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"

namespace {

// The cases share one server: each method sets every variable its case
// reads, and each question names a form of its own case.
class FormDialogSelectorsServerTest : public apptest::MethodsServerFixture {
 protected:
  static void TearDownTestSuite() { StopSuiteServer(&suite_server_); }
  void SetUp() override {
    UseSuiteServer(&suite_server_, [this] { ServeDialogMethods(); });
  }
  void ServeDialogMethods() {
    MakeFolderWithTrustedPlugin("q7dialogsel.",
                                std::string(Q7_TEST_PLUGIN_FOLDER) + "/WalkPlugin.bundle");
    std::filesystem::create_directories(dir_ + "/methods");
    // The plug-in's RunDialog (id 15200, command 8) on a form name and a
    // message, its answer and the message it read back kept for getvar.
    for (const auto& [method, form] :
         {std::pair<const char*, const char*>{"ShowAttention", "attention"},
          {"ShowMissing", "Nowhere"}})
      std::ofstream(dir_ + "/methods/" + method + ".txt")
          << "<>vForm:=\"" << form << "\"\n"
          << "<>vMessage:=\"Hello from a plug-in\"\n"
          << "<>vOutcome:=\xD4"
             "15200;8\xD4(<>vForm;<>vMessage)\n";
    // The plug-in's SortInDialog (command 9): two arrays of the dialog
    // sorted together through 553.
    std::ofstream(dir_ + "/methods/SortInDialog.txt") << "<>vForm:=\"attention\"\n"
                                                      << "<>vSorted:=\"\"\n"
                                                      << "<>vOutcome:=\xD4"
                                                         "15200;9\xD4(<>vForm;<>vSorted)\n";
    // The plug-in's StructureInDialog (command 10): the structure list of
    // a dialog's variable built, selected in and read back.
    std::ofstream(dir_ + "/methods/StructureInDialog.txt") << "<>vForm:=\"attention\"\n"
                                                           << "<>vListed:=\"\"\n"
                                                           << "<>vOutcome:=\xD4"
                                                              "15200;10\xD4(<>vForm;<>vListed)\n";
    ASSERT_TRUE(apptest::RunQ7sample({"--methods", dir_ + "/methods", dir_ + "/db"}));
    ServeFolder("trusted-plugin-folder = " + trusted_ + "\n", dir_ + "/db");
  }
  void Run(const std::string& method) {
    const apptest::CliOutcome run = Cli({"run", method});
    ASSERT_EQ(run.exit, 0) << run.err << Log();
    ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }

  static SuiteServer suite_server_;
};
FormDialogSelectorsServerTest::SuiteServer FormDialogSelectorsServerTest::suite_server_;

TEST_F(FormDialogSelectorsServerTest, APluginOpensTheProgramsAttentionFormAndTheDaemonAcceptsIt) {
  ASSERT_NO_FATAL_FAILURE(Run("ShowAttention"));
  EXPECT_EQ(Value("<>vOutcome"), "1\n") << Log();
  // The variable the plug-in set is the dialog's own, read back after the
  // run.
  EXPECT_EQ(Value("<>vMessage"), "Hello from a plug-in\n") << Log();
  // The question shows the form's one button and the message in its
  // "mess0"; the daemon takes the button.
  EXPECT_TRUE(harness_->server().WaitFor(
      "dialog (attention): OK / Hello from a plug-in -> item 1 (no one to answer)"))
      << Log();
}

// A plug-in sorts two arrays of its dialog together: the sort line names
// each array in a Str31 at +8, the first one is the ascending key and the
// other follows it.
TEST_F(FormDialogSelectorsServerTest, APluginSortsItsDialogsArraysTogether) {
  ASSERT_NO_FATAL_FAILURE(Run("SortInDialog"));
  EXPECT_EQ(Value("<>vOutcome"), "0\n") << Log();
  EXPECT_EQ(Value("<>vSorted"), "Ann,Bea,Cid/10,20,30\n") << Log();
}

// A plug-in builds the structure list into its dialog's variable: the three
// tables sorted by name, collapsed; selecting Invoices's third field opens
// Invoices (eight fields) and selects that field's row, which reads back as
// table 2, field 3; once disposed of, the variable's number names no list.
TEST_F(FormDialogSelectorsServerTest, APluginListsTheStructureInItsDialogAndSelectsAField) {
  ASSERT_NO_FATAL_FAILURE(Run("StructureInDialog"));
  EXPECT_EQ(Value("<>vOutcome"), "0\n") << Log();
  EXPECT_EQ(Value("<>vListed"), "3, 0, 5 of 11, 2:3, 0\n") << Log();
}

// A name neither the structure nor the application has a form of opens
// nothing: the plug-in is told so (no record) and asks no question.
TEST_F(FormDialogSelectorsServerTest, AFormNobodyHoldsOpensNoDialog) {
  ASSERT_NO_FATAL_FAILURE(Run("ShowMissing"));
  EXPECT_EQ(Value("<>vOutcome"), "-1\n") << Log();
  EXPECT_EQ(Log().find("dialog (Nowhere)"), std::string::npos) << Log();
}

}  // namespace
