#include "forms/entry/ui/SubformListContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/SubformTestSupport.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/entry/ui/VFormObject_Subform.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/ui/VFormScroller.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "shell/ErrorReporting.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowUpdates.h"

namespace forms::test {
namespace {

class SubformListTest : public SubformFixture {};

// Which records make a list and which form it shows.
TEST_F(SubformListTest, AListIsMadeOnlyForWhatItCanShowWithTheNamedFormOrTheOutputForm) {
  struct Case {
    const char* what;
    SInt16 source;  // 99: People, negated
    const char* form;
    UInt8 queryMode;
    bool tableInEntry;
    SInt16 formId;  // 0: no list
  };
  const Case cases[] = {
      {"the subtable's named form", recordtest::kLines, "Rows", 0, false, kRowsFormId},
      {"no source", 0, "Rows", 0, false, 0},
      {"a field that is no subtable", recordtest::kAlpha, "Rows", 0, false, 0},
      {"a subtable in a query editor", recordtest::kLines, "Rows", 1, false, 0},
      {"a subtable form that does not exist: a subtable has no output form", recordtest::kLines,
       "Nope", 0, false, 0},
      {"a table's form that does not exist: its current output form", 99, "Nope", 0, false,
       kPeopleListFormId},
      {"a table's named form", 99, "PList", 0, false, kPeopleListFormId},
      {"a table the process is entering records of", 99, "PList", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SInt16 source = c.source == 99 ? SInt16(-table_) : c.source;
    saisierec* parent = ShowSubform(source, c.form);
    parent->queryMode = c.queryMode;
    UInt8& bits = shell::CurrentProcessRecord()->inputTableBits[31 - table_ / 8];
    const UInt8 savedBits = bits;
    if (c.tableInEntry) bits = UInt8(bits | (1u << (table_ % 8)));
    sousrec* list = NewSubformListContext(parent, FormRecord::PageFirst(parent->form, 1));
    bits = savedBits;
    EXPECT_EQ(list != nullptr ? list->formId : 0, c.formId);
    delete list;
  }
}

// The list form as a subform shows it: no footer band, and a subform inside
// its rows shows nothing.
TEST_F(SubformListTest, ASubformsListFormHasNoFooterAndNoSubformsOfItsOwn) {
  saisierec* parent = ShowSubform(recordtest::kLines, "Rows");
  sousrec* list = NewSubformListContext(parent, FormRecord::PageFirst(parent->form, 1));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->markers[kFooterMarker], list->markers[kBreakMarker]);
  EXPECT_EQ(list->markers[kBreakMarker], 10);

  Handle inner = BuildForm({{}, {{"Inner", 0, 0, 10, 10, kSubformObject}}});
  SubformObjectRecord::source::Set(FormRecord::PageFirst(inner, 1), recordtest::kLines);
  Handle kept = list->form;
  list->form = inner;
  SInt16 m[kFormMarkerCount] = {30, 0, 10, 20};
  list->ClampBounds(m);
  EXPECT_EQ(SubformObjectRecord::source::Get(FormRecord::PageFirst(inner, 1)), 0);
  EXPECT_EQ(m[kFooterMarker], 20);
  list->form = kept;
  delete list;
  VFormContext owner(nullptr, false);
  owner.form = inner;
}

// Who may enter a table subform's rows in place: only a user of the table's
// modify or add group, whatever the subform says.
TEST_F(SubformListTest, OnlyTheTablesEntryGroupsKeepInPlaceEntryOfATableSubform) {
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  if (prefs == nullptr) {
    AddPseudoResource(NewHandleClear(kStructurePrefsHeaderSize + kTableListEntrySize * 40), 'PRQ7',
                      0);
    prefs = Get1PseudoResource('PRQ7', 0);
  }
  ASSERT_NE(prefs, nullptr);
  // A client's process without a user token belongs to no group but 0.
  shell::CurrentProcessRecord()->clientNumber = 1;
  struct Case {
    const char* what;
    SInt16 modifyGroup, addGroup;
    bool kept;
  };
  const Case cases[] = {
      {"a table without groups", 0, 0, true},
      {"in the add group", 5, 0, true},
      {"in the modify group", 0, 5, true},
      {"in neither", 5, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UInt8* entry = reinterpret_cast<UInt8*>(*prefs) + TableListEntryOffset(table_);
    platform::WriteBE16(entry + kTleLoadGroup + 2, UInt16(c.modifyGroup));
    platform::WriteBE16(entry + kTleLoadGroup + 4, UInt16(c.addGroup));
    saisierec* parent = ShowSubform(SInt16(-table_), "PList", 0x1A);
    Handle record = FormRecord::PageFirst(parent->form, 1);
    sousrec* list = NewSubformListContext(parent, record);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(
        (SubformObjectRecord::subformFlags::Get(record) & VFormObject_Subform::kEnterInPlace) != 0,
        c.kept);
    delete list;
  }
  shell::CurrentProcessRecord()->clientNumber = 0;
}

// The rows of a subtable subform are the parent's subrecords, each current
// while its row is drawn and its row event runs.
TEST_F(SubformListTest, ASubtableSubformDrawsOneRowPerSubrecordWithItCurrent) {
  saisierec* parent = ShowSubform(recordtest::kLines, "Rows");
  AttachAndDraw(parent);
  ASSERT_NE(ListOf(parent), nullptr);
  EXPECT_EQ(Log(), "Ra;Rb;Rc;");
  EXPECT_EQ(ListOf(parent)->GetRowCount(), 3);
}

// Drawing a subtable's rows moves only its current subrecord: the parent
// record, stored and then given a new subrecord, an edited subrecord and a
// new name (as a form method on load would), keeps them all through the
// drawing, the current subrecord is the one it was, and a save stores them.
TEST_F(SubformListTest, DrawingASubtablesRowsKeepsTheParentRecordAsEntered) {
  ASSERT_EQ(SaveCurrentRecord(table_), noErr);
  const SInt32 stored = GetTableState(table_)->currentRecord;
  ASSERT_GE(stored, 0);
  ASSERT_EQ(GotoRecord(stored, table_), noErr);
  ASSERT_EQ(Items(), "a;b;c;");
  RecordBuffer* created = AddSubrecord(*Current(), recordtest::kLines);
  ASSERT_NE(created, nullptr);
  SetItem(created, "d");
  RecordBuffer* first = nullptr;
  ASSERT_EQ(GetSubrecordList(*Current(), recordtest::kLines, &first), noErr);
  SetItem(first, "z");
  FieldValue name;
  name.alpha[0] = 3;
  std::memcpy(name.alpha + 1, "Eve", 3);
  ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), recordtest::kAlpha, name), noErr);
  GetTableState(table_)->modified = 1;
  LinesState().current = created;

  saisierec* parent = ShowSubform(recordtest::kLines, "Rows");
  AttachAndDraw(parent);
  ASSERT_NE(ListOf(parent), nullptr);
  EXPECT_EQ(Log(), "Rz;Rb;Rc;Rd;");
  EXPECT_EQ(GetTableState(table_)->currentRecord, stored);
  EXPECT_EQ(Items(), "z;b;c;d;");
  EXPECT_EQ(LinesState().current, created);
  FieldValue read;
  ASSERT_EQ(GetRecordFieldValue(*Structure(), *Current(), recordtest::kAlpha, &read), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.alpha + 1), read.alpha[0]), "Eve");

  ASSERT_EQ(SaveCurrentRecord(table_), noErr);
  UnloadCurrentRecord(table_);
  ASSERT_EQ(GotoRecord(stored, table_), noErr);
  EXPECT_EQ(Items(), "z;b;c;d;") << "what drawing left is what was stored";
}

// The idle refresh catches a list up with its rows before the objects
// redraw: a method that changes the subtable's subrecords (nothing here
// marks the subform for redraw) has the subform's rows drawn again at the
// window's next update; a method that changes nothing redraws nothing.
TEST_F(SubformListTest, TheIdleRefreshRedrawsASubformWhoseSubrecordsAMethodChanged) {
  struct Case {
    std::vector<std::string> method;
    const char* redrawn;  // the rows drawn again; empty: no redraw
  };
  const Case cases[] = {
      {{"CREATE SUBRECORD([People]Lines)", "[People]Lines'Item:=\"d\""}, "Ra;Rb;Rc;Rd;"},
      {{"FIRST SUBRECORD([People]Lines)", "DELETE SUBRECORD([People]Lines)"}, "Rb;Rc;"},
      {{"$x:=1"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method.front());
    UnloadCurrentRecord(table_);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    for (const char* item : {"a", "b", "c"})
      SetItem(AddSubrecord(*Current(), recordtest::kLines), item);
    saisierec* parent = ShowSubform(recordtest::kLines, "Rows");
    AttachAndDraw(parent);
    ASSERT_EQ(Log(), "Ra;Rb;Rc;");
    ClearLogVariable();
    shell::DiscardWindowUpdates(parent->windowRef);
    parent->formMethodId = language::test::StorePackMethod(c.method);
    parent->formMethod =
        language::LoadMethodResource(parent->formMethodId, &parent->formMethodLines, nullptr);
    (void)parent->RunFormMethod(1, -1, nullptr);
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
    parent->UpdateObjects();
    EXPECT_EQ(shell::WindowHasPendingUpdate(parent->windowRef), c.redrawn[0] != 0);
    shell::InvalidatePendingUpdate(parent->windowRef);
    Send(parent, updateEvt, WindowToMessage(parent->windowRef));
    EXPECT_EQ(Log(), c.redrawn);
    ClearLogVariable();
  }
}

// Cancelling the edit of an existing subrecord brings back its values as
// loaded, in its place in both chains; accepting drops the copy; a new
// subrecord keeps no copy, so a cancel leaves it to the input form.
TEST_F(SubformListTest, ACancelledSubrecordEditComesBackAndANewSubrecordKeepsNoCopy) {
  saisierec* parent = ShowSubform(recordtest::kLines, "Rows");
  AttachAndDraw(parent);
  sousrec* list = ListOf(parent);
  ASSERT_NE(list, nullptr);

  ASSERT_TRUE(list->LoadRowRecord(1, true));
  ASSERT_NE(list->savedSubrecord, nullptr);
  ASSERT_NE(list->editedSubrecord, nullptr);
  EXPECT_FALSE(list->editedSubrecord->IsNew());
  SetItem(list->editedSubrecord, "z");
  EXPECT_EQ(Items(), "a;z;c;");
  const SInt32 changes = LinesState().changes;
  list->RestoreSubrecordCopy(parent);
  EXPECT_EQ(Items(), "a;b;c;");
  EXPECT_EQ(list->savedSubrecord, nullptr);
  EXPECT_EQ(LinesState().current, list->editedSubrecord);
  EXPECT_EQ(LinesState().changes, changes + 1);
  EXPECT_EQ(GetSubselection(*Current(), recordtest::kLines).size(), 3u);

  ASSERT_TRUE(list->LoadRowRecord(0, true));
  SetItem(list->editedSubrecord, "y");
  list->DiscardSubrecordCopy();
  EXPECT_EQ(list->savedSubrecord, nullptr);
  EXPECT_EQ(LinesState().current, nullptr) << "the subtable forgets its current subrecord";
  EXPECT_EQ(Items(), "y;b;c;");

  ASSERT_TRUE(list->LoadNewRecord());
  EXPECT_EQ(list->savedSubrecord, nullptr);
  EXPECT_EQ(Items(), "y;b;c;;");
  list->RestoreSubrecordCopy(parent);
  EXPECT_EQ(Items(), "y;b;c;;") << "nothing to restore for a new subrecord";
}

// A subform whose source is 0 never has a list: it refuses the focus and
// every hit test, draws nothing, and its scroll bar settings are only
// stored.
TEST_F(SubformListTest, ASubformWithoutSourceHasNoListAndRefusesFocusAndHits) {
  saisierec* parent = ShowSubform(0, "Rows", 0x0A);
  AttachAndDraw(parent);
  VFormObject_Subform* s = SubformOf(parent);
  EXPECT_EQ(s->listContext, nullptr);
  EXPECT_FALSE(s->AcceptsFocus(2));
  EXPECT_FALSE(s->HitTest(Point{20, 20}, -1));
  EXPECT_TRUE(s->ValidateEntry(true));
  s->SetScrollBars(true, false);
  EXPECT_EQ(
      s->SubformFlags() & (VFormObject_Subform::kHorizontalBar | VFormObject_Subform::kVerticalBar),
      VFormObject_Subform::kHorizontalBar);
  EXPECT_EQ(s->GetMinWidth(), 30);
  EXPECT_EQ(s->GetMinHeight(), 30);
}

// The bars of a subform with a list: the same settings change nothing,
// another setting makes new bars; a resize by nothing still recomputes the
// scroll limits; ValidateEntry answers true.
TEST_F(SubformListTest, TheSubformsBarsAndLimitsFollowItsSettingsAndSize) {
  saisierec* parent = ShowSubform(recordtest::kLines, "Rows", 0x0A);
  AttachAndDraw(parent);
  VFormObject_Subform* s = SubformOf(parent);
  ASSERT_NE(s->listContext, nullptr);
  EXPECT_TRUE(s->AcceptsFocus(2));
  EXPECT_TRUE(s->HitTest(Point{20, 20}, -1));
  VFormScroller* bars = s->listContext->scroller;
  ASSERT_NE(bars, nullptr);
  shell::DiscardWindowUpdates(parent->windowRef);
  s->SetScrollBars(false, true);
  EXPECT_EQ(s->listContext->scroller, bars) << "the same settings make no new bars";
  EXPECT_FALSE(shell::WindowHasPendingUpdate(parent->windowRef)) << "and redraw nothing";
  s->SetScrollBars(true, true);
  EXPECT_NE(s->listContext->scroller, nullptr);
  EXPECT_TRUE(shell::WindowHasPendingUpdate(parent->windowRef)) << "new bars are redrawn";
  EXPECT_NE(s->SubformFlags() & VFormObject_Subform::kHorizontalBar, 0);

  s->listContext->scrollHeight = 12345;
  const Rect r = s->GetRectInWindow(-1);
  s->MoveResize(r, r);
  EXPECT_EQ(s->listContext->scrollHeight, 30) << "three rows of 10";
  EXPECT_TRUE(s->ValidateEntry(true));
}

// How the focus enters a subform whose rows are entered in place: a click
// enters no row and gives the focus to none of the list's objects; Tab
// enters the first row; Tab over no rows hands the focus to the list's first
// Tab object, which, lying in the rows with no row open, does not take it.
// Losing the focus closes the open row.
TEST_F(SubformListTest, OnlyTabEntersARowAndTabOverNoRowsFocusesTheFirstObject) {
  struct Case {
    const char* what;
    SInt32 reason;
    bool empty;
    SInt32 entryRow;
    bool focusInList;
  };
  const Case cases[] = {
      {"a click", 1, false, -1, false},
      {"Tab over three rows", 2, false, 0, true},
      {"Tab over no rows", 2, true, -1, false},
  };
  FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.empty) {
      UnloadCurrentRecord(table_);
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    }
    saisierec* parent = ShowSubform(recordtest::kLines, "Rows", 0x1A);
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    AttachAndDraw(parent);
    sousrec* list = ListOf(parent);
    ASSERT_NE(list, nullptr);
    Handle row = FormRecord::PageFirst(list->form, 1);
    VariableObjectRecord::takesFocus::Set(row, 1);
    VariableObjectRecord::takesTabFocus::Set(row, 1);
    SubformOf(parent)->TakeFocus(c.reason);
    EXPECT_EQ(list->entryRow, c.entryRow);
    const Handle focus = parent->GetFocusObject();
    EXPECT_EQ(focus == row, c.focusInList);
    if (c.entryRow >= 0) {
      EXPECT_TRUE(SubformOf(parent)->LostFocus(false));
      EXPECT_EQ(list->entryRow, -1) << "losing the focus closes the row";
    }
  }
}

}  // namespace
}  // namespace forms::test
