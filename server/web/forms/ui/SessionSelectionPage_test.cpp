// The display-selection page's rows over a real list: the records of the
// selection made current one by one, read-only, each with form event 8, and
// released afterwards.
#include "server/web/forms/ui/SessionSelectionPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputListFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "platform/Responder.h"

namespace server {
namespace {

// Gives each test a table with the three records Ann, Bob and Cy, all selected, and no record
// loaded, so that whatever becomes current afterwards comes from the page source.
class SessionSelectionPageTest : public forms::test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    UnloadCurrentRecord(table_);
    for (const char* name : {"Ann", "Bob", "Cy"}) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      FieldValue v;
      // The alpha value is a length byte followed by the characters: "Ann" is stored as 3 and then
      // three letters.
      v.alpha[0] = UInt8(std::strlen(name));
      std::memcpy(v.alpha + 1, name, v.alpha[0]);
      ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), recordtest::kAlpha, v), noErr);
      ASSERT_EQ(SaveCurrentRecord(table_), noErr);
    }
    UnloadCurrentRecord(table_);
    // The selection lists the records in the order they were saved, so position 0 is Ann and
    // position 2 is Cy.
    const SInt32 records[] = {0, 1, 2};
    ASSERT_EQ(SelectionFromList(table_, records, 3), noErr);
    (void)platform::sim::TakeAskedQuestions();
  }

  // A list of [People] whose form method logs the event and the name of
  // the current record, for events 5 and 8.
  forms::saisierec_list* OpenList() {
    auto* list = new forms::saisierec_list(Structure());
    contexts.push_back(list);
    forms::test::Obj header;
    header.name = "header";
    Handle form = forms::test::BuildForm({{}, {header}});
    // Bit n of the mask enables event n, here 5 and 8; event 4 stays off, which the end of the
    // test relies on.
    forms::FormRecord::eventMask1::Set(form, (UInt32(1) << 5) | (UInt32(1) << 8));
    list->BuildFormObjects(form);
    list->form = form;
    list->SetCurrentPage(1);
    // Each run appends the event number, the current record's name and a semicolon, for example
    // "8Cy;", so the log shows both the order of events and the record each one saw.
    list->formMethodId = language::test::StorePackMethod(
        {"<>vLog:=<>vLog+VALUE AS TEXT(FORM EVENT)+[People]Name+\";\""});
    list->formMethod =
        language::LoadMethodResource(list->formMethodId, &list->formMethodLines, nullptr);
    ClearLogVariable();
    return list;
  }
  std::string Log() {
    LangValue v = Get("vLog", kInterprocessScope);
    // A variable that is not a text, or has no handle, reads as an empty log.
    return v.type == kTextType && v.handle != nullptr ? std::string(*v.handle, size_t(v.size))
                                                      : std::string();
  }
};

TEST_F(SessionSelectionPageTest, RowsAreShownReadOnlyWithEvent8AndReleasedAfter) {
  forms::saisierec_list* list = OpenList();
  SessionSelectionSource source(list, 0);
  EXPECT_EQ(source.RecordCount(), 3);
  TableState* state = GetTableState(table_);
  ASSERT_NE(state, nullptr);
  // Starts from 0 so that both the change made by BeginRows and the value restored by EndRows can
  // be seen.
  state->readOnlyTable = 0;
  source.RunFormEvent(kSelectionHeaderEvent);
  source.BeginRows();
  EXPECT_EQ(state->readOnlyTable, 1);
  // The positions are out of order and skip one, which shows that each call loads the row it is
  // given instead of stepping through the selection.
  for (SInt32 position : {2, 0}) source.ShowRow(position);
  source.EndRows();
  // The header event runs with no record loaded, hence "5;" without a name; rows 2 and 0 then add
  // "8Cy;" and "8Ann;".
  EXPECT_EQ(Log(), "5;8Cy;8Ann;");
  EXPECT_EQ(state->readOnlyTable, 0);
  EXPECT_EQ(state->record, nullptr) << "the row's record is released";
  // An event the form does not take runs nothing.
  ClearLogVariable();
  source.RunFormEvent(4);
  EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace server
