// Related records at entry in the running server: the real q7sample makes
// a database of two related tables ([Invoices]Customer, the many end of an
// automatic relation to [Customers]Name with the wildcard and the offer to
// create), with the form of app/related-record-forms and the methods of
// app/related-record-methods; the real q7server serves it, and q7cli runs a
// method that enters an invoice with RUN FORM DIALOG. Nobody is at the
// server, so the form window asks the Responder, whose daemon policy
// answers the default button (OK), and the method's results are read with
// getvar.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/TaskUser.h"

namespace {

class RelatedRecordServerTest : public apptest::MethodsServerFixture {
 protected:
  void ServeRelatedTables() {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dir_ = platform::test::MakeTempFolder("q7related.");
    ASSERT_FALSE(dir_.empty());
    const std::string tables = dir_ + "/tables.txt";
    std::ofstream(tables) << "Customers Name alpha 20 indexed\n"
                             "Invoices Number longint\n"
                             "Invoices Customer alpha 20 related Customers.Name automatic "
                             "wildcard offer-create\n";
    const std::string users = dir_ + "/users.txt";
    std::ofstream(users) << "user Designer " << apptest::SampleUserPassword("Designer") << "\n";
    chmod(users.c_str(), 0600);
    ASSERT_TRUE(
        apptest::RunQ7sample({"--new", dir_ + "/Sample", "--tables", tables, "--users", users,
                              "--methods", std::string(source) + "/app/related-record-methods",
                              "--forms", std::string(source) + "/app/related-record-forms"}));
    ServeFolder();
  }
};

// The tables file's relation options reach the served structure, and a
// customer no record names, put into the invoice's related field by its
// form method as the form loads, is taken by the daemon's OK as it stands:
// nobody typed it, so the field was never left with an entry of its own and
// neither the lookup nor the offer to create runs; no customer is made.
TEST_F(RelatedRecordServerTest, TheDaemonsOkKeepsAValueNobodyEnteredAndCreatesNoCustomer) {
  ServeRelatedTables();
  RunToItsEnd("RelatedDialog");
  EXPECT_EQ(Value("<>vRelatedTable"), "1\n") << Log();
  EXPECT_EQ(Value("<>vRelatedField"), "1\n") << Log();
  EXPECT_EQ(Value("<>vAutomatic"), "true\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Invoice): Cancel / OK / Customer: -> item 2"))
      << Log();
  EXPECT_EQ(Value("<>vRelatedOK"), "1\n") << Log();
  EXPECT_EQ(Value("<>vCustomer"), "Zed\n") << Log();
  EXPECT_EQ(Value("<>vCustomers"), "1\n") << Log();
  EXPECT_EQ(Log().find("CreateLinkedRecord"), std::string::npos) << Log();
}

// The sample's invoice entered inside the server, a person's answer
// scripted: the customer number "7" typed into the invoice's Customer,
// whose relation to [Customers]ID the method made automatic, makes
// customer 7 current when the accept leaves the field, so the method reads
// that customer's Name after the dialog.
class RelatedRecordInProcessTest : public apptest::InProcessServerFixture {};

TEST_F(RelatedRecordInProcessTest, ACustomerNumberTypedIntoAnInvoiceMakesThatCustomerCurrent) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7relatedentry.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  // Items in Tab order: Cancel 1, OK 2.
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "Invoice",
                                platform::Answer{noErr, 2, "7"});
  Body() = [] {
    RunMethodWritingResults("InvoiceDialog", {"vInvoiceOK", "vInvoiceCustomer", "vCustomerName"},
                            scratch + "/results.txt");
  };
  EXPECT_EQ(RunMethodInProcess("related-record-sample-methods", "", "related-record-sample-forms"),
            0)
      << log_;
  const std::string results = platform::test::ReadWholeFile(scratch + "/results.txt");
  EXPECT_EQ(results,
            "ran 1\n"
            "vInvoiceOK 1\n"
            "vInvoiceCustomer 7\n"
            "vCustomerName Bea\n")
      << log_;
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace
