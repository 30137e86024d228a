// The choice lists' dialogs on the application's forms: the Responder's
// answers end them as a person's would (the chosen item's text back, a
// cancelled choice empty, a modified list saved or left), a double click on
// a row of the shown list accepts it, the callback closes on a Tab
// cancelled and on a double click accepted, and the modifying dialog's
// buttons insert, append, delete and sort, editing a new item in place.
#include "forms/entry/ui/ChoiceListDialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/PseudoResources.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/ui/ApplicationFormsMode.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/HListDrawing.h"
#include "forms/entry/ui/HListEditing.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/entry/ui/VFormObject_List.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/VFormContext.h"
#include "language/core/VariableAccess.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/ui/Windows.h"
#include "shell/Scheduler.h"
#include "shell/ui/AppWindows.h"

namespace forms {
namespace {

// Kept apart from the list tests' helpers: their namespace would hide
// gtest's from the other tests built with this file.
void ToPascal(const std::string& text, Str255 out) {
  // The length byte can't hold more than 255, so longer texts are cut there.
  out[0] = UInt8(text.size() > 255 ? 255 : text.size());
  std::memcpy(out + 1, text.data(), out[0]);
}

std::string HListText(HListItemHandle item) {
  Str255 text;
  GetHListItemText(item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Appends at the top level and uses the reference as the item's key too. The item is returned so
// that a test can set further fields on it.
HListItemHandle AppendTop(HListRecord* list, const std::string& text, SInt32 reference) {
  Str255 p;
  ToPascal(text, p);
  HListItemHandle item = AppendHListItem(list, p, SInt16(reference), 0, 0, nullptr, false, false, 0,
                                         &list->firstItem, &list->lastItem);
  if (item != nullptr) (**item).reference = reference;
  return item;
}

// Updates first, because rowCount and the row lookup are stale after a change. Rows count from 1,
// so the loop runs through rowCount itself.
std::vector<std::string> RowTexts(HListRecord* list) {
  (void)UpdateHListIfDirty(list);
  std::vector<std::string> texts;
  for (SInt32 row = 1; row <= list->rowCount; ++row)
    texts.push_back(HListText(GetHListRowItem(list, row)));
  return texts;
}

std::string PText(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Gives each test an event source, the control maker, list editing and an added 'LEQ7' resource,
// and owns the lists that tests make. What SetUp installs globally has to be taken back in
// TearDown, or it would reach into the next test.
class ChoiceListDialogTest : public test::FormWindowFixture {
 protected:
  void SetUp() override {
    FormWindowFixture::SetUp();
    platform::SetEventSource(&source);
    shell::Scheduler().noSliceYield = 1;
    // Only the control maker is set here, enough for the forms' buttons; the double click test
    // adds the list maker itself.
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    process_.dialogsAllowed = 1;
    // The form's objects read the dialog's variables as the server's do.
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    InstallHListEditing(true);
    Handle table = NewHandleClear(50);
    ASSERT_NE(table, nullptr);
    AddPseudoResource(table, 'LEQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  void TearDown() override {
    // Lists go first, while the editing hooks are still installed. The validity check passes over
    // a list that has already been freed.
    for (HListRecord* list : lists_)
      if (IsHListValid(list)) FreeHList(list);
    lists_.clear();
    InstallHListEditing(false);
    VariableAccessHooks().providerTable = nullptr;
    FormWindowFixture::TearDown();
    // The choice's window option makes an app-modal window, whose group the
    // shell keeps for the program's life; the windows' reset freed it.
    shell::AppWindows().appModalGroup = nullptr;
    shell::Scheduler().noSliceYield = 0;
    // The source is a member of this fixture, so the platform must let go of its address before
    // the fixture is destroyed.
    platform::SetEventSource(nullptr);
  }

  // The list stays in lists_ until TearDown, so callers never free it.
  HListRecord* MakeList() {
    HListRecord* list = NewHList(255);
    lists_.push_back(list);
    return list;
  }
  // A choice list of the structure named `name` holding the texts (none:
  // an empty list), enterable as `editable` says; answers its id.
  SInt16 AddList(const std::string& name, const std::vector<std::string>& texts, bool editable) {
    HListRecord* list = MakeList();
    SInt32 reference = 0;
    for (const std::string& t : texts) AppendTop(list, t, ++reference);
    // Set before the save, since the dialogs learn whether a list may be modified from what they
    // load.
    list->editable = editable ? 1 : 0;
    Handle data = NewHandleClear(kChoiceListHeaderBytes + 2);
    Str255 p;
    ToPascal(name, p);
    SInt16 id = 0, index = 0;
    // Adding creates the named entry and yields its id; the items are written under that id by the
    // save that follows.
    EXPECT_EQ(AddChoiceList(data, p, &id, &index), noErr);
    EXPECT_EQ(SaveChoiceList(id, list), noErr);
    return id;
  }
  // The texts of the stored list, top level.
  std::vector<std::string> StoredTexts(SInt16 id) {
    // Loads into a fresh list, so the texts come from storage and not from a list some dialog
    // worked on.
    HListRecord* list = MakeList();
    EXPECT_EQ(LoadChoiceList(id, list, true), noErr);
    return RowTexts(list);
  }

  platform::sim::ManualEventSource source{clock};
  std::vector<HListRecord*> lists_;
};

// Buttons in Tab order: GetEnumList bModify 1, bCancel 2, bOK 3;
// ModifyEnumList bInsert 1, bAppend 2, bDelete 3, bSort 4, bCancel 5, bOK 6.
TEST_F(ChoiceListDialogTest, TheChoiceEndsAsTheResponderAnswers) {
  struct Case {
    const char* what;
    platform::Answer answer;
    bool chosen;
    const char* text;
  };
  // By the tab order above, answer 3 is OK and 2 is Cancel. OK yields "Red" although nothing was
  // clicked, so the first row must already be selected when the dialog opens.
  const Case cases[] = {
      {"OK takes the selected first item", platform::ItemAnswer(3), true, "Red"},
      {"Cancel gives nothing", platform::ItemAnswer(2), false, ""},
      {"the cancel key gives nothing", platform::CancelAnswer(), false, ""},
  };
  // One list serves all cases, because choosing never writes to it.
  const SInt16 id = AddList("Colours", {"Red", "Green"}, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kModalDialog, kChooseChoiceListForm, c.answer);
    // Starts with a text in it, so an empty result shows that the call cleared it.
    Str255 text = {3, 'o', 'l', 'd'};
    EXPECT_EQ(ChooseFromChoiceListDialog(id, text), c.chosen);
    responder.Check();
    EXPECT_EQ(PText(text), c.text);
  }
  Str255 text;
  // The only list was added under `id`, so an id 50 higher finds none. The call returns before any
  // dialog, which is why no answer is scripted.
  EXPECT_FALSE(ChooseFromChoiceListDialog(SInt16(id + 50), text)) << "no such list";
  EXPECT_EQ(text[0], 0);
}

// A person's double click on the list's second row, posted while the
// choice waits and ahead of the Responder's answer (a click on Cancel),
// ends the dialog accepted with that row's text.
TEST_F(ChoiceListDialogTest, ADoubleClickOnTheListAcceptsItsRow) {
  // Without the list maker the form would have no list object to lay the rows out, and the click
  // position below is computed from that layout.
  FormObjectFactory().makers[size_t(FormObjectClass::kList)] = MakeListObject;
  InstallHListDrawing(true);
  const SInt16 id = AddList("Colours", {"Red", "Green", "Blue"}, false);
  platform::test::ScriptedResponder responder;
  // The lambda runs while the dialog is waiting for its answer, the one moment at which the list
  // is on show and can be clicked.
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kModalDialog, kChooseChoiceListForm, [](const platform::Question&) {
        // The dialog's list is the newest one, laid out in its object.
        HListRecord* list = FirstLiveHList();
        WindowRef window = FrontWindow();
        EXPECT_NE(list, nullptr);
        // Answers Cancel instead of going on with a null pointer, so a failed expectation still
        // lets the dialog end.
        if (list == nullptr || window == nullptr) return platform::CancelAnswer();
        EXPECT_NE(list->owner, nullptr);
        Rect content;
        GetWindowBounds(window, kWindowContentRgn, &content);
        const SInt16 rowHeight = list->rowHeight;
        // One and a half row heights below the list's top is the middle of row 2: with rows 16
        // high, 24 falls within 16 to 31. The content and list offsets turn that into a screen
        // position.
        const Point at{SInt16(content.top + list->listRect.top + rowHeight + rowHeight / 2),
                       SInt16(content.left + list->listRect.left + 30)};
        // Pressed and then released at the same point, so the tracking sees a click and no drag.
        platform::sim::QueueMousePath({{at, true, 1}, {at, false, 1}});
        // Two presses at one point with no time passing between them make the double click.
        platform::sim::PostInput(mouseDown, 0, 0, at);
        platform::sim::PostInput(mouseDown, 0, 0, at);
        // The answer is Cancel on purpose: had the double click not closed the dialog first, the
        // choice would come back false and empty.
        return platform::ItemAnswer(2);
      });
  Str255 text;
  EXPECT_TRUE(ChooseFromChoiceListDialog(id, text));
  responder.Check();
  EXPECT_EQ(PText(text), "Green");
  // Drops whatever input is still queued, so that it can't reach a later test.
  platform::sim::ResetEvents();
  InstallHListDrawing(false);
}

TEST_F(ChoiceListDialogTest, ModifyingAListSavesItWhenAccepted) {
  struct Case {
    const char* what;
    std::vector<platform::Answer> answers;
    bool saved;
    std::vector<std::string> stored;
  };
  // Each answer is one step of the dialog: 4 sorts, 3 deletes, 5 cancels and 6 accepts. Deleting
  // with the opening selection removes Pear and leaves Kiwi, Apple. The cancelled case sorts as
  // the first one does, yet the stored order stays Pear, Kiwi, Apple.
  const Case cases[] = {
      {"sorted and accepted",
       {platform::ItemAnswer(4), platform::ItemAnswer(6)},
       true,
       {"Apple", "Kiwi", "Pear"}},
      {"the first deleted and accepted",
       {platform::ItemAnswer(3), platform::ItemAnswer(6)},
       true,
       {"Kiwi", "Apple"}},
      {"sorted, then cancelled: left as it was",
       {platform::ItemAnswer(4), platform::ItemAnswer(5)},
       false,
       {"Pear", "Kiwi", "Apple"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each case, since a saved case changes what is stored. The id is not const
    // because the dialog may write to it.
    SInt16 id = AddList("Fruit", {"Pear", "Kiwi", "Apple"}, true);
    platform::test::ScriptedResponder responder;
    // The dialog asks again after a button that doesn't close it, so every answer needs its own
    // expected question.
    for (const platform::Answer& a : c.answers)
      responder.Expect(platform::QuestionKind::kModalDialog, kEditChoiceListForm, a);
    Str255 text;
    EXPECT_EQ(EditChoiceListDialog(&id, text), c.saved);
    responder.Check();
    EXPECT_EQ(StoredTexts(id), c.stored);
  }
  // No list has this id, so the dialog must report that by setting the caller's id to -1.
  SInt16 missing = 999;
  Str255 text;
  EXPECT_FALSE(EditChoiceListDialog(&missing, text));
  EXPECT_EQ(missing, -1);
}

TEST_F(ChoiceListDialogTest, ModifyFromTheChoiceOnlyForAnEditableList) {
  const SInt16 editable = AddList("Open", {"One"}, true);
  const SInt16 fixed = AddList("Fixed", {"One"}, false);
  {
    SCOPED_TRACE("editable: bModify opens the modifying dialog, which saves");
    platform::test::ScriptedResponder responder;
    // Answer 1 is bModify, which ends the choice; the next question has to come from the other
    // form.
    responder.Expect(platform::QuestionKind::kModalDialog, kChooseChoiceListForm,
                     platform::ItemAnswer(1));
    responder.Expect(platform::QuestionKind::kModalDialog, kEditChoiceListForm,
                     platform::ItemAnswer(6));
    Str255 text;
    // True here means that the list was saved, and "One" is the modifying dialog's selected text.
    EXPECT_TRUE(ChooseFromChoiceListDialog(editable, text));
    responder.Check();
    EXPECT_EQ(PText(text), "One");
  }
  {
    SCOPED_TRACE("not editable: bModify is off, a click on it does nothing, OK then chooses");
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kModalDialog, kChooseChoiceListForm,
                     platform::ItemAnswer(1));
    // The same form is expected a second time: with bModify off the first answer ends nothing, and
    // the choice goes on until OK.
    responder.Expect(platform::QuestionKind::kModalDialog, kChooseChoiceListForm,
                     platform::ItemAnswer(3));
    Str255 text;
    EXPECT_TRUE(ChooseFromChoiceListDialog(fixed, text));
    responder.Check();
    EXPECT_EQ(PText(text), "One");
  }
}

TEST_F(ChoiceListDialogTest, TheCallbackClosesOnTabCancelledAndOnADoubleClickAccepted) {
  struct Case {
    const char* what;
    UInt16 eventWhat;
    UInt32 message;
    const char* object;
    SInt32 formEvent;
    UInt8 closes, cancels;
  };
  // Each closing case has a near miss beside it: form event 13 on another object, event 4 on the
  // list, and a key other than Tab. Tab is sent with an empty object name, as it must close
  // whatever the object.
  const Case cases[] = {
      {"Tab", keyDown, 9, "", 17, 1, 1},
      {"a double click on the list", nullEvent, 0, kChoiceListVariable, 13, 1, 0},
      {"a double click elsewhere", nullEvent, 0, "bOK", 13, 0, 0},
      {"a click on the list", nullEvent, 0, kChoiceListVariable, 4, 0, 0},
      {"another key", keyDown, 'a', kChoiceListVariable, 17, 0, 0},
  };
  const SInt16 id = AddList("Colours", {"Red"}, false);
  (void)id;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ApplicationFormsMode mode(&process_);
    // A new dialog for each case, because the callback only ever sets the flags and an earlier
    // case's would remain.
    FormDialogRecord* d = NewFormDialog(true);
    ASSERT_NE(LoadFormDialog(kChooseChoiceListForm, &ZeroRect, kFormDialogModal, 0, 0, d, 0),
              nullptr);
    EventRecord e{};
    e.what = c.eventWhat;
    e.message = c.message;
    Str255 name;
    ToPascal(c.object, name);
    // Called directly, without the event loop, so the flags read below are exactly what the
    // callback left.
    ChoiceListDialogCallback(d, &e, name, c.formEvent, 1);
    EXPECT_EQ(d->formContext->closeRequested, c.closes);
    EXPECT_EQ(d->formContext->cancelled, c.cancels);
    DisposeFormDialog(d, false);
  }
}

TEST_F(ChoiceListDialogTest, TheListButtonsOfTheModifyingDialog) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;  // none: the empty list's one empty row
    SInt32 selected;
    const char* button;
    std::vector<std::string> rows;
    SInt32 selectedAfter;
    bool editing;
  };
  // The expected selection follows from the rows. Inserting at row 3 of A, B, C gives the new item
  // row 3 and moves C to 4. Deleting row 2 leaves the selection at 2, now C. Sorting C, A, B moves
  // the selected C from row 1 to 3, and the selection goes with it.
  const Case cases[] = {
      {"inserting into an empty list puts the item first and edits it",
       {},
       1,
       kChoiceListInsertButton,
       {"", ""},
       1,
       true},
      {"inserting above the selected row",
       {"A", "B", "C"},
       3,
       kChoiceListInsertButton,
       {"A", "B", "", "C"},
       3,
       true},
      {"inserting without a selection goes first",
       {"A", "B"},
       0,
       kChoiceListInsertButton,
       {"", "A", "B"},
       1,
       true},
      {"appending goes after the last row",
       {"A", "B"},
       1,
       kChoiceListAppendButton,
       {"A", "B", ""},
       3,
       true},
      {"deleting the selected item",
       {"A", "B", "C"},
       2,
       kChoiceListDeleteButton,
       {"A", "C"},
       2,
       false},
      {"sorting", {"C", "A", "B"}, 1, kChoiceListSortButton, {"A", "B", "C"}, 3, false},
      {"another name does nothing", {"A"}, 1, "bOK", {"A"}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ApplicationFormsMode mode(&process_);
    FormDialogRecord* d = NewFormDialog(true);
    ASSERT_NE(LoadFormDialog(kEditChoiceListForm, &ZeroRect, kFormDialogModal, 0, 0, d, 0),
              nullptr);
    HListRecord* list = MakeList();
    // The same setting the dialogs give their own list, which this one stands in for.
    list->dialogMode = 0;
    for (const std::string& t : c.texts) (**AppendTop(list, t, 1)).enterable = 1;
    // Repeats the starting row that the modifying dialog gives an empty list. Inserting above it
    // makes two empty rows with the first selected.
    if (c.texts.empty()) {
      const Str255 empty = {0};
      (void)AppendHListItem(list, empty, 0, 0, 0, nullptr, true, false, 0, &list->firstItem,
                            &list->lastItem);
    }
    (void)UpdateHListIfDirty(list);
    list->selectedRow = c.selected;
    // The dialog's window is made the current port before a button can start an edit in it.
    SetPortWindowPort(d->formContext->windowRef);
    Str255 name;
    ToPascal(c.button, name);
    // "bOK" is the one name among the cases that must be refused.
    const bool listButton = std::string(c.button) != "bOK";
    EXPECT_EQ(ApplyChoiceListEditButton(d, list, name), listButton);
    EXPECT_EQ(IsHListEditing(list), c.editing);
    if (c.editing) {
      HListItemHandle item = GetHListSelectedItem(list);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ((**item).enterable, 1) << "the new item is the one edited";
      // All rows here are enterable, so the empty text is what tells the new item from A, B or C.
      EXPECT_EQ(HListText(item), "");
    }
    EXPECT_EQ(RowTexts(list), c.rows);
    EXPECT_EQ(list->selectedRow, c.selectedAfter);
    // The test never sets the variable itself, so a refused name leaves it at 0 and any other
    // value comes from the button's handling.
    EXPECT_EQ(GetFormDialogLong(d, kChoiceListVariable), listButton ? HListReference(list) : 0)
        << "the variable shows the list again";
    // The dialog ends the edit before it goes.
    EndFormDialogListEdit(d, list);
    EXPECT_FALSE(IsHListEditing(list));
    DisposeFormDialog(d, false);
  }
}

// The dialogs read their answer through the list variable's selection.
TEST_F(ChoiceListDialogTest, TheListVariablesSelection) {
  // No form is loaded: the variable lives in the record, which is all that reading the selection
  // needs here.
  FormDialogRecord* d = NewFormDialog(true);
  HListRecord* list = MakeList();
  for (const char* t : {"One", "Two", "Three"}) (**AppendTop(list, t, 40)).data = 9;
  (void)UpdateHListIfDirty(list);
  struct Case {
    const char* what;
    SInt32 variable;  // 0: the list's reference
    SInt32 selected;
    bool answered;
    SInt32 data;
    const char* text;
  };
  // Two kinds of failure are kept apart. A valid list without a usable row clears the outputs to 0
  // and an empty text, while a number that names no list leaves -7 and "old" as they were.
  const Case cases[] = {
      {"the last row", 0, 3, true, 9, "Three"},
      {"one past the last row: cleared", 0, 4, false, 0, ""},
      {"no selection: cleared", 0, 0, false, 0, ""},
      {"a number naming no list: untouched", 12345, 1, false, -7, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reference is known only at run time, so 0 in the table stands for it.
    SetFormDialogLong(d, kChoiceListVariable, c.variable != 0 ? c.variable : HListReference(list));
    list->selectedRow = c.selected;
    // Starting values that no case's list holds, so cleared, filled and untouched outputs can be
    // told apart.
    SInt32 data = -7;
    SInt16 key = -7;
    Str255 text = {3, 'o', 'l', 'd'};
    EXPECT_EQ(GetFormDialogListSelection(d, kChoiceListVariable, &data, &key, text), c.answered);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(PText(text), c.text);
  }
  // A text longer than the dialogs take is cut.
  Str255 longText;
  // 100 characters fit in a Str255 but exceed the dialogs' limit of 80, so only the first 80 may
  // come back.
  ToPascal(std::string(100, 'x'), longText);
  ASSERT_EQ(SetHListItemText(list, GetHListRowItem(list, 1), longText), noErr);
  SetFormDialogLong(d, kChoiceListVariable, HListReference(list));
  list->selectedRow = 1;
  Str255 text;
  // Null for the data and the key is accepted; the choosing dialog reads its answer this way.
  EXPECT_TRUE(GetFormDialogListSelection(d, kChoiceListVariable, nullptr, nullptr, text));
  EXPECT_EQ(PText(text), std::string(80, 'x'));
  DisposeFormDialog(d, false);
}

}  // namespace
}  // namespace forms
