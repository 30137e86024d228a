// A table's form run as a dialog by a client's method in the running
// server: the real q7sample compiles the forms of app/form-loading-forms
// ("Edit" and "Strict", with their form and button methods) and the methods
// of app/form-loading-methods, the real q7server serves them, and q7cli runs
// a method that shows a form with RUN FORM DIALOG. Nobody is at the server:
// the form window asks the Responder, whose daemon policy answers the
// default button, and the method's results are read with getvar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "platform/TestTempFolder.h"

namespace {

class TableFormDialogServerTest : public apptest::MethodsServerFixture {
 protected:
  void ServeForms() {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dir_ = platform::test::MakeTempFolder("q7formdialog.");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(
        apptest::RunQ7sample({"--methods", std::string(source) + "/app/form-loading-methods",
                              "--forms", std::string(source) + "/app/form-loading-forms", dir_}));
    ServeFolder();
  }
  void Run(const std::string& method) {
    const apptest::CliOutcome run = Cli({"run", method});
    EXPECT_NE(run.out.find("ended: yes"), std::string::npos) << run.out << run.err << Log();
  }
};

// "Edit" loads the new record (its form method keeps the Name it saw in
// event 1), asks one question naming the form with its buttons' titles in
// Tab order and the texts it shows, and the daemon's answer, the default
// button, accepts it: OK 1, the button's click method not run.
TEST_F(TableFormDialogServerTest, ATableFormRunAsADialogIsAcceptedByTheDaemonsAnswer) {
  ServeForms();
  Run("EditDialog");
  for (const auto& [variable, value] :
       std::vector<std::pair<const char*, const char*>>{{"<>vEditOK", "1\n"},
                                                        {"<>vLoaded", "Bea\n"},
                                                        {"<>vMarked", "0\n"},
                                                        {"<>vName", "Bea\n"}})
    EXPECT_EQ(Value(variable), value) << variable << "\n" << Log();
  EXPECT_TRUE(harness_->server().WaitFor(
      "dialog (Edit): Mark / Cancel / OK / Name: / Credit: -> item 3 (no one to answer)"))
      << Log();
}

// Which processes may show a form: the one of a client's run request, and
// a process its method starts, which runs "Edit" to its accept; the
// server's own, whose start-up method gets 79 from RUN FORM DIALOG (the
// landed no-dialog answer) with OK 0 and asks nothing.
TEST_F(TableFormDialogServerTest, OnlyAClientsMethodAndTheProcessesItStartsShowForms) {
  ServeForms();
  EXPECT_EQ(Value("<>vStartupOK"), "0\n") << Log();
  EXPECT_EQ(Value("<>vStartupErrors"), "79;\n") << Log();
  EXPECT_EQ(Log().find("dialog (Edit)"), std::string::npos) << Log();

  Run("EditInNewProcess");
  EXPECT_EQ(Value("<>vEditOK"), "1\n") << Log();
  EXPECT_EQ(Value("<>vLoaded"), "Bea\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Edit): Mark / Cancel / OK")) << Log();
}

// "Coded" shows Name through an entry filter of three capitals: the field
// that has the focus when the form opens edits its value in its text frame,
// laid into the filter's mask ("bea" shows "BEA"), which EDITED TEXT reads
// in the default button's method. The daemon presses that button, which
// closes nothing, three times; the form is then cancelled (OK 0) and the
// entry nobody typed into leaves the record as it was.
TEST_F(TableFormDialogServerTest, TheFocusedFieldEditsItsValueThroughItsEntryFilter) {
  ServeForms();
  Run("CodedDialog");
  for (const auto& [variable, value] : std::vector<std::pair<const char*, const char*>>{
           {"<>vCodedOK", "0\n"}, {"<>vEdited", "BEA\n"}, {"<>vName", "bea\n"}})
    EXPECT_EQ(Value(variable), value) << variable << "\n" << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Coded): OK / Name: -> item 1")) << Log();
  EXPECT_TRUE(harness_->server().WaitFor("form \"Coded\": still open after 3 answers; cancelled"))
      << Log();
}

}  // namespace
