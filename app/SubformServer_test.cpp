// Subforms in the server: their lists redrawn by the subrecord commands
// through the server's own wiring, and (through the real q7server, q7sample
// compiling the forms of app/form-loading-forms) a form whose subform lists
// another table's selection run as a dialog by a client's method.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/FormsRuntimeServices.h"
#include "app/InProcessServerForTests.h"
#include "app/MethodsServerForTests.h"
#include "forms/entry/ui/SubformTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodResources.h"
#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/ui/Windows.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowUpdates.h"

namespace {

class SubformServerTest : public apptest::MethodsServerFixture {};

// The subform draws its rows with the customer's three invoices: the list
// form's method runs once per row with that row's invoice current and the
// row it is drawn in, in the selection's order; the daemon accepts.
TEST_F(SubformServerTest, ASubformListsTheSelectionsRecordsInRowsAndTheDaemonAccepts) {
  ServeSampleWithForms();
  RunToItsEnd("InvoicesDialog");
  EXPECT_EQ(Value("<>vInvoicesOK"), "1\n") << Log();
  EXPECT_EQ(Value("<>vRows"), "103:1;101:2;102:3;\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (WithInvoices): ")) << Log();
  EXPECT_TRUE(harness_->server().WaitFor("(no one to answer)")) << Log();
}

// The same form inside the server, a person's answers scripted: at the
// first question the second row is clicked and "Look", which does nothing,
// pressed; at the second "Cancel" ends the dialog (OK 0). The click, the
// first on the freshly drawn list, selects the second row: in one-row
// selection its invoice becomes the current record.
class SubformInProcessTest : public apptest::InProcessServerFixture {};

TEST_F(SubformInProcessTest, TheFirstClickOnASubformRowSelectsIt) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7subform.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "WithInvoices", [](const platform::Question&) {
        // The second row: the subform at (34, 10), a header of 16, rows of
        // 16.
        Rect content{0, 0, 0, 0};
        EXPECT_EQ(GetWindowBounds(FrontWindow(), kWindowContentRgn, &content), noErr);
        const Point row{SInt16(content.top + 34 + 16 + 16 + 8), SInt16(content.left + 60)};
        platform::sim::PostInput(mouseDown, 0, 0, row);
        platform::sim::QueueMousePath({{row, true, 1}, {row, false, 1}});
        return platform::ItemAnswer(1);
      });
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "WithInvoices",
                                platform::ItemAnswer(2));
  Body() = [] {
    // As in the process of a client's run request.
    shell::CurrentProcessRecord()->dialogsAllowed = 1;
    std::ostringstream out;
    out << "ran " << RunProjectMethod("InvoicesDialog") << "\n";
    for (const char* name : {"vInvoicesOK", "vPicked", "vRows"})
      out << name << " " << apptest::InterprocessText(name) << "\n";
    std::ofstream(scratch + "/results.txt") << out.str();
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "ran 1\nvInvoicesOK 0\nvPicked 101\nvRows 103:1;101:2;102:3;\n")
      << log_;
  platform::test::RemoveTempFolder(scratch);
}

// The subrecord commands in the server's own wiring: a method of the form
// that changes which subrecords of Lines the record has marks the subform
// showing Lines for redraw, and the window's next refresh draws its rows
// again (their row events run once more); a command that only moves the
// current subrecord redraws nothing.
class SubrecordRedrawTest : public forms::test::SubformFixture {
 protected:
  void SetUp() override {
    SubformFixture::SetUp();
    app::InstallFormsRuntimeServices();
  }
  void TearDown() override {
    app::RemoveFormsRuntimeServices();
    SubformFixture::TearDown();
  }
};

TEST_F(SubrecordRedrawTest, TheSubformsOfAChangedSubtableRedrawTheirRows) {
  struct Case {
    std::vector<std::string> method;
    const char* redrawn;  // the rows drawn again; empty: no redraw
  };
  const Case cases[] = {
      {{"CREATE SUBRECORD([People]Lines)"}, "Ra;Rb;Rc;R;"},
      {{"ALL SUBRECORDS([People]Lines)"}, "Ra;Rb;Rc;"},
      {{"FIRST SUBRECORD([People]Lines)", "DELETE SUBRECORD([People]Lines)"}, "Rb;Rc;"},
      // The rows are the field's whole chain, whatever its subselection.
      {{"QUERY SUBRECORDS([People]Lines;[People]Lines'Item#\"b\")"}, "Ra;Rb;Rc;"},
      {{"APPLY TO SUBSELECTION([People]Lines;[People]Lines'Qty:=1)"}, "Ra;Rb;Rc;"},
      {{"FIRST SUBRECORD([People]Lines)", "NEXT SUBRECORD([People]Lines)"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method.back());
    // Each case starts from a new record holding a, b and c.
    UnloadCurrentRecord(table_);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    for (const char* item : {"a", "b", "c"})
      SetItem(AddSubrecord(*Current(), recordtest::kLines), item);
    forms::saisierec* parent = ShowSubform(recordtest::kLines, "Rows");
    AttachAndDraw(parent);
    ASSERT_EQ(Log(), "Ra;Rb;Rc;");
    ClearLogVariable();
    shell::DiscardWindowUpdates(parent->windowRef);
    parent->formMethodId = language::test::StorePackMethod(c.method);
    parent->formMethod =
        language::LoadMethodResource(parent->formMethodId, &parent->formMethodLines, nullptr);
    (void)parent->RunFormMethod(1, -1, nullptr);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    EXPECT_EQ(SubformOf(parent)->NeedsRedraw(), c.redrawn[0] != 0);
    parent->UpdateObjects();
    EXPECT_EQ(shell::WindowHasPendingUpdate(parent->windowRef), c.redrawn[0] != 0);
    shell::InvalidatePendingUpdate(parent->windowRef);
    Send(parent, updateEvt, WindowToMessage(parent->windowRef));
    EXPECT_EQ(Log(), c.redrawn);
    ClearLogVariable();
  }
}

}  // namespace
