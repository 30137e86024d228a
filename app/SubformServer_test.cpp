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
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/SubformTestSupport.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodResources.h"
#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowUpdates.h"

namespace {

class SubformServerTest : public apptest::MethodsServerFixture {};

// The subform draws its rows with the customer's three invoices: the list
// form's method runs once per row with that row's invoice current and the
// row it is drawn in, in the selection's order; the daemon accepts. The form
// method creates a subrecord of the customer's Contacts on load, and the
// subform showing that subtable draws it as a row of its own. The daemon's
// first answer presses the default button, whose method finds both contacts
// in the customer's record after the subforms were drawn, creates a third
// and keeps the dialog open: the contacts' subform draws its rows again with
// it before the window asks again; the second answer presses the button
// again, which accepts, and the record saved after the dialog holds the
// three.
TEST_F(SubformServerTest, ASubformListsTheSelectionsRecordsInRowsAndTheDaemonAccepts) {
  ServeSampleWithForms();
  RunToItsEnd("InvoicesDialog");
  EXPECT_EQ(Value("<>vInvoicesOK"), "1\n") << Log();
  EXPECT_EQ(Value("<>vRows"), "103:1;101:2;102:3;\n") << Log();
  EXPECT_EQ(Value("<>vAtOK"), "2:Bo;Ann;\n") << Log();
  EXPECT_EQ(Value("<>vContacts"), "Bo:1;Ann:2;Bo:1;Ann:2;Cy:3;\n") << Log();
  EXPECT_EQ(Value("<>vStored"), "Bo;Ann;Cy;\n") << Log();
  const size_t first = harness_->server().WaitForFrom(0, "dialog (WithInvoices): ");
  ASSERT_NE(first, std::string::npos) << Log();
  EXPECT_NE(harness_->server().WaitForFrom(first + 1, "dialog (WithInvoices): "), std::string::npos)
      << Log();
  EXPECT_TRUE(harness_->server().WaitFor("(no one to answer)")) << Log();
}

// The test drawer for a field's value: its rectangle framed, the value of
// the current record (the row's, in a list) written in the test font, so a
// golden shows which record drew in which row.
void DrawFieldValueForGolden(Handle record) {
  const Rect r = forms::VFormObject::OfRecord(record)->GetOuterBounds(false);
  FrameRect(&r);
  const SInt16 table = forms::FieldObjectRecord::tableNumber::Get(record);
  const SInt16 field = forms::FieldObjectRecord::fieldNumber::Get(record);
  const TableState* state = GetTableState(table);
  const TableStructure* structure = OpenTableStructures().Structure(table);
  FieldValue v;
  if (state == nullptr || state->record == nullptr || structure == nullptr || field < 1 ||
      field > structure->FieldCount() ||
      GetRecordFieldValue(*structure, *state->record, field, &v) != noErr)
    return;
  std::string text;
  switch (structure->Field(field).Type()) {
    case kFieldAlpha: text.assign(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]); break;
    case kFieldLongint: text = std::to_string(v.longValue); break;
    case kFieldReal: text = std::to_string(SInt64(v.real)); break;
    default: return;
  }
  Str255 p;
  p[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(p + 1, text.data(), p[0]);
  TextFont(kTestFontFamily);
  TextSize(9);
  MoveTo(SInt16(r.left + 3), SInt16(r.bottom - 4));
  DrawString(p);
}

// The same form inside the server, a person's answers scripted: at the
// first question the second row is clicked and "Look", which does nothing,
// pressed; at the second "Cancel" ends the dialog (OK 0). The click, the
// first on the freshly drawn list, selects the second row: in one-row
// selection its invoice becomes the current record. The window at the
// second question (test font, test drawer for the rows' values) matches its
// golden: the first row plain again, the second inverted across the whole
// subform.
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
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, "WithInvoices", [](const platform::Question&) {
        // The window as the person sees it when asked again.
        platform::RGBImage image;
        if (platform::draw::ReadPortImage(GetWindowPort(FrontWindow()), &image) == noErr)
          (void)platform::draw::test::WritePngFile(scratch + "/at-question.png", image);
        return platform::ItemAnswer(2);
      });
  Body() = [] {
    platform::sim::RegisterTestFont();
    forms::FormLayoutServices().drawObjectValue = DrawFieldValueForGolden;
    RunMethodWritingResults("InvoicesDialog", {"vInvoicesOK", "vPicked", "vRows", "vContacts"},
                            scratch + "/results.txt");
  };
  EXPECT_EQ(RunMethodInProcess("form-loading-methods", "", "form-loading-forms"), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "ran 1\nvInvoicesOK 0\nvPicked 101\nvRows 103:1;101:2;102:3;\n"
            "vContacts Bo:1;Ann:2;\n")
      << log_;
  // At the second question the second row alone shows selected, inverted
  // whole across the subform, and the first row is plain again.
  const std::string png = platform::test::ReadWholeFile(scratch + "/at-question.png");
  platform::RGBImage atQuestion;
  ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                      SInt64(png.size()), platform::draw::test::kLargestGolden,
                                      platform::draw::test::kLargestGolden, &atQuestion),
            noErr)
      << log_;
  platform::draw::test::ExpectImageMatchesGolden(atQuestion, "subform-second-row-selected",
                                                 "app/testdata/golden");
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
