// Entered values and the objects that show lists, in the running server:
// the real q7sample compiles the forms and choice lists of
// app/form-loading-forms (the pop-up of "Pick" fed from "Directions.list")
// and the methods of app/form-loading-methods, the real q7server serves
// them, and q7cli runs a method that shows the form with RUN FORM DIALOG;
// the daemon's answer accepts it and the results are read with getvar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "platform/TestTempFolder.h"

namespace {

class EnteredValuesServerTest : public apptest::MethodsServerFixture {};

// The pop-up's variable, undefined before the dialog, receives the items of
// its choice list when the form loads, and keeps them after the dialog.
TEST_F(EnteredValuesServerTest, APopUpReceivesItsChoiceListsItemsWhenTheFormLoads) {
  ServeSampleWithForms();
  RunToItsEnd("PickDialog");
  for (const auto& [variable, value] :
       std::vector<std::pair<const char*, const char*>>{{"<>vPickOK", "1\n"},
                                                        {"<>vPickCount", "4\n"},
                                                        {"<>vPickFirst", "North\n"},
                                                        {"<>vPickLast", "West\n"}})
    EXPECT_EQ(Value(variable), value) << variable << "\n" << Log();
}

// A field whose object names a choice list offers it when the form gives it
// the focus: the choice dialog is asked, the daemon's answers choose nothing
// and it ends cancelled, so the field keeps its value; the form's own dialog
// is then accepted.
TEST_F(EnteredValuesServerTest, AnEnteredFieldOffersItsChoiceListAndTheDaemonLeavesItsValue) {
  ServeSampleWithForms();
  RunToItsEnd("HeadingDialog");
  for (const auto& [variable, value] : std::vector<std::pair<const char*, const char*>>{
           {"<>vHeadingOK", "1\n"}, {"<>vHeadingName", "bea\n"}})
    EXPECT_EQ(Value(variable), value) << variable << "\n" << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (GetEnumList)")) << Log();
  EXPECT_TRUE(
      harness_->server().WaitFor("form \"GetEnumList\": still open after 3 answers; cancelled"))
      << Log();
}

}  // namespace
