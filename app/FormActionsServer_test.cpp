// The standard actions of a form's buttons in the running server: the real
// q7sample compiles the forms of app/form-loading-forms and the methods of
// app/form-loading-methods, the real q7server serves them, and q7cli runs
// ActionDialogs, which shows forms with RUN FORM DIALOG. Nobody is at the
// server: each form window asks the Responder, whose daemon policy clicks
// the default button, and every question and answer goes to the log.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/MethodsServerForTests.h"

namespace {

class FormActionsServerTest : public apptest::MethodsServerFixture {};

// Each form's default button carries a standard action:
// - "Required" accepts only with its mandatory Name filled: empty, the
//   accept shows the field's alert and the window, still open after three
//   answers, ends cancelled (OK 0); filled, it is accepted (OK 1);
// - "Picky" asks for the Name again from its accept button's click method
//   (REQUEST ENTRY with the field): never accepted;
// - "Remove", on the stored record, deletes after a confirmation, which the
//   daemon declines: the button's click method never runs;
// - "Leave" quits after "are you sure", which the daemon declines too: the
//   server goes on serving;
// - "Pages" goes to its second page, whose own default button accepts.
TEST_F(FormActionsServerTest, TheDefaultButtonsStandardActionRunsAsTheDaemonAnswers) {
  ServeSampleWithForms();
  RunToItsEnd("ActionDialogs");
  for (const auto& [variable, value] :
       std::vector<std::pair<const char*, const char*>>{{"<>vRequiredOK", "0\n"},
                                                        {"<>vFilledOK", "1\n"},
                                                        {"<>vPickyOK", "0\n"},
                                                        {"<>vPickyClicks", "3\n"},
                                                        {"<>vRemoveOK", "0\n"},
                                                        {"<>vRemoveClicks", "0\n"},
                                                        {"<>vLeaveOK", "0\n"},
                                                        {"<>vLeaveClicks", "0\n"},
                                                        {"<>vPagesOK", "1\n"},
                                                        {"<>vPagesClicks", "1\n"}})
    EXPECT_EQ(Value(variable), value) << variable << "\n" << Log();
  for (const char* line :
       {"alert (attention): The field Name must not be left empty in the table [Customers]. -> OK",
        "confirm (daccord): Delete this record? -> cancelled (no one to answer)",
        "confirm (areyousur):", "dialog (Pages):", "Second page"})
    EXPECT_TRUE(harness_->server().WaitFor(line)) << line << "\n" << Log();
  // Still serving after the declined quit.
  EXPECT_EQ(Value("<>vPagesOK"), "1\n") << Log();
}

}  // namespace
