// The record windows of list rows over the real engine: a list window on
// [People] (three stored records selected) lends its window to the input
// form of a row's record, whose buttons are clicked through the list
// window's own handler as the process's loop sends the events. The row
// form comes from a recipe the test's layout reader builds; the questions
// go to the Responder (the daemon's policy unless a case scripts one).
#include "forms/entry/ui/ListRowRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputListFormContext.h"
#include "forms/entry/ui/SubformTestSupport.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/TableFormRefs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ui/WindowList.h"

// Its own namespace: the test programs build their files in batches.
namespace forms::list_row_records_test {
namespace {

using test::Obj;

constexpr UInt8 kButton = 2;
constexpr UInt32 Bit(int n) { return UInt32(1) << n; }

// The row form: five buttons with standard actions (accept, cancel, next,
// previous, delete), each 20 high at row 40.
std::vector<std::vector<Obj>> gRowPages;
const std::map<std::string, UInt8> kRowActions = {
    {"bOK", 2}, {"bCancel", 1}, {"bNext", 3}, {"bPrevious", 4}, {"bDelete", 7}};

Obj Button(const std::string& name, SInt16 left) {
  Obj o;
  o.name = name;
  o.kind = kVariableObject;
  o.displayKind = kButton;
  o.top = 40;
  o.left = left;
  o.bottom = 60;
  o.right = SInt16(left + 50);
  return o;
}

Handle ReadRowForm(const UInt8*, Size length, OSErr* err) {
  *err = noErr;
  if (length < 6) return nullptr;
  Handle form = test::BuildForm(gRowPages);
  for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
    Handle r = it.Current();
    if (FormObjectRecord::kind::Get(r) != kVariableObject) continue;
    Str255 name;
    FormObjectRecord::name::Get(r, name);
    VariableObjectRecord::variableName::Set(r, name);
    const auto action = kRowActions.find(test::NameOf(r));
    if (action != kRowActions.end()) VariableObjectRecord::standardAction::Set(r, action->second);
  }
  return form;
}

// Sets the engine's process number for the length of a scope: the locks
// taken meanwhile are another process's.
struct EngineProcess : SelectionTest {
  void TestBody() override {}
  static void Run(SInt16 n) { running_ = n; }
};

class ListRowRecordsTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    GetFormLoadingHooks().readLayoutStream = ReadRowForm;
    gRowPages = {{},
                 {Button("bOK", 10), Button("bCancel", 70), Button("bNext", 130),
                  Button("bPrevious", 190), Button("bDelete", 250)}};
    AddPseudoResource(NewHandleClear(kStructurePrefsHeaderSize + kTableListEntrySize * 40), 'PRQ7',
                      0);
    UnloadCurrentRecord(table_);
    for (const char* name : {"Ann", "Bob", "Cy"}) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      SetName(name);
      ASSERT_EQ(SaveCurrentRecord(table_), noErr);
    }
    UnloadCurrentRecord(table_);
    const SInt32 records[] = {0, 1, 2};
    ASSERT_EQ(SelectionFromList(table_, records, 3), noErr);
    // [People]'s one form "Input", its current input form.
    const SInt16 id = UniquePseudoResID(kFormResourceType);
    Handle bytes = NewHandleClear(6);
    std::memcpy(*bytes, "FORM", 4);
    platform::WriteBE16(*bytes + 4, UInt16(id));
    AddPseudoResource(bytes, kFormResourceType, id);
    Str255 name = {5, 'I', 'n', 'p', 'u', 't'};
    SetPseudoResourceName(kFormResourceType, id, name);
    std::vector<UInt8>& list = Structure()->formList;
    list.assign(size_t(kFormListHeadSize + kFormListEntrySize), 0);
    platform::WriteBE16(list.data(), 1);
    list[kFormListHeadSize] = 5;
    std::memcpy(list.data() + kFormListHeadSize + 1, "Input", 5);
    platform::WriteBE16(list.data() + kFormListHeadSize + kFormListEntryId, UInt16(id));
    language::TableFormRef* input = language::TableInputForm(*GetTableState(table_));
    language::SetTableFormStructure(input, language::TableFormDescriptorOf(table_));
    language::SelectTableFormByIndex(input, 1, name);
    // The process's flag follows the engine's transactions, as the server
    // installs it.
    InstallTransactionLayer();
    TransactionLayerHooks().flagChanged = [](bool on) {
      if (shell::taskuser* process = shell::CurrentProcessRecord())
        process->inTransaction = on ? 1 : 0;
    };
    (void)platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    platform::sim::EndResponderScript();
    if (InTransaction()) (void)CancelTransaction();
    TransactionLayerHooks().flagChanged = nullptr;
    RemoveTransactionLayer();
    EngineProcess::Run(2);
    ReleaseProcessRecordLocks(0, 2);
    EngineProcess::Run(1);
    GetFormLoadingHooks().readLayoutStream = nullptr;
    EngineFormWindowFixture::TearDown();
  }

  void SetName(const std::string& text) {
    FieldValue v;
    v.alpha[0] = UInt8(text.size());
    std::memcpy(v.alpha + 1, text.data(), text.size());
    ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), recordtest::kAlpha, v), noErr);
  }
  std::string StoredName(SInt32 record) {
    UnloadCurrentRecord(table_);
    if (GotoRecord(record, table_) != noErr || Current() == nullptr) return "?";
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(*Structure(), *Current(), recordtest::kAlpha, &v), noErr);
    UnloadCurrentRecord(table_);
    return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
  }

  // The list window on [People], opened through event 16 in a window of
  // 300 x 200; its form method logs "L" and the event.
  saisierec_list* OpenList() {
    auto* list = new saisierec_list(Structure());
    contexts.push_back(list);
    Obj header;
    header.name = "header";
    Handle form = test::BuildForm({{}, {header}});
    FormRecord::eventMask1::Set(form, Bit(24) | Bit(26));
    list->BuildFormObjects(form);
    list->form = form;
    list->SetCurrentPage(1);
    list->formMethodId = Logger("L");
    list->formMethod =
        language::LoadMethodResource(list->formMethodId, &list->formMethodLines, nullptr);
    ShowFormWindow(list, false, false, 300, 200);
    Send(list, kFormEventOpenForm);
    EXPECT_EQ(list->live, 1);
    return list;
  }
  SInt16 Logger(const std::string& name) {
    return language::test::StorePackMethod(
        {"<>vLog:=<>vLog+\"" + name + "\"+VALUE AS TEXT(FORM EVENT)+\";\""});
  }
  // The record of a row of the list made current, then its record window
  // opened over the list.
  bool OpenRow(saisierec_list* list, SInt32 row, bool entry = true) {
    if (!list->tableContext->LoadRow(row, true, false)) return false;
    return OpenListRowRecord(list, list->tableContext, nullptr, false, entry, true, 1);
  }
  // A click through the list window's handler at a window point.
  void Click(saisierec* context, Point at) {
    const Rect content = Content(context);
    const Point global{SInt16(content.top + at.v), SInt16(content.left + at.h)};
    platform::sim::QueueMousePath({{global, true, 1}, {global, false, 1}});
    Send(context, mouseDown, 0, 0, global);
  }
  static shell::WindowEventHandler EventHandlerOf(WindowRef window) {
    const shell::WindowEventHandler h = shell::SetWindowEventHandler(window, nullptr, nullptr);
    (void)shell::SetWindowEventHandler(window, h.proc, h.data);
    return h;
  }
};

// The row window takes the list's window and gives it back: opened, the
// list is suspended and the window's procedures are the row context's;
// closed, they are the list's again with its objects and scroll bars.
TEST_F(ListRowRecordsTest, TheListLendsItsWindowToTheRowAndTakesItBack) {
  saisierec_list* list = OpenList();
  const shell::WindowEventHandler own = EventHandlerOf(list->windowRef);
  ASSERT_TRUE(OpenRow(list, 1));
  saisierec* row = list->rowContext;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(list->suspended, 1);
  EXPECT_EQ(list->rowOpenWithoutData, 1);
  EXPECT_EQ(list->rowBusy, 0);
  EXPECT_EQ(row->windowRef, list->windowRef);
  EXPECT_EQ(row->live, 1) << "the table's current input form loaded";
  EXPECT_EQ(row->recordNumber, 1);
  EXPECT_EQ(row->entryAllowed, 1);
  EXPECT_EQ(EventHandlerOf(list->windowRef).data, row);
  EXPECT_EQ(list->scroller, nullptr);

  EXPECT_EQ(CloseListRowRecord(list), 0) << "no closing action asked";
  EXPECT_EQ(list->rowContext, nullptr);
  EXPECT_EQ(list->rowOpenWithoutData, 0);
  EXPECT_EQ(list->suspended, 0);
  EXPECT_EQ(EventHandlerOf(list->windowRef).proc, own.proc);
  EXPECT_EQ(EventHandlerOf(list->windowRef).data, own.data);
  EXPECT_NE(list->scroller, nullptr);
  EXPECT_EQ(Log(), "L26;") << "back from a record window";

  // A list deleted with a row window open takes the row window with it
  // (the fixture deletes the list; the sanitizer sees nothing left).
  ASSERT_TRUE(OpenRow(list, 2));
}

// Every event of the window goes to the row window while it exists: a
// click on its buttons through the list window's handler runs the row's
// standard action and what the closing action asks of the list. While the
// list opens or moves a row (rowBusy) the list takes its own events.
TEST_F(ListRowRecordsTest, TheWindowsEventsGoToTheRowWindowExceptWhileTheRowIsBusy) {
  struct Case {
    const char* what;
    SInt32 row;
    SInt16 clickLeft;  // the button's left edge
    bool busy;
    bool open;        // the row window is still open afterwards
    SInt32 onRecord;  // and shows this record
    UInt8 closingAction;
    const char* storedName;  // record 1's or 2's name as stored afterwards
  };
  const Case cases[] = {
      {"cancel", 1, 70, false, false, -1, 1, "Bob"},
      {"accept", 1, 10, false, false, -1, 2, "Zed"},
      {"next on the last record stays on it", 2, 130, false, true, 2, 0, "Cy"},
      {"previous on the first record stays on it", 0, 190, false, true, 0, 0, "Ann"},
      {"a click while the row is busy is the list's", 0, 70, true, true, 0, 0, "Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec_list* list = OpenList();
    ASSERT_TRUE(OpenRow(list, c.row));
    saisierec* row = list->rowContext;
    SetName("Zed");
    list->rowBusy = c.busy ? 1 : 0;
    Click(list, Point{50, SInt16(c.clickLeft + 5)});
    list->rowBusy = 0;
    EXPECT_EQ(list->rowContext != nullptr, c.open);
    if (c.open) {
      EXPECT_EQ(list->rowContext, row);
      EXPECT_EQ(row->recordNumber, c.onRecord);
      EXPECT_EQ(row->closeRequested, 0);
      EXPECT_EQ(list->suspended, 1);
      Click(list, Point{50, 75});  // cancelled: nothing saved
      EXPECT_EQ(list->rowContext, nullptr);
      EXPECT_EQ(list->closingAction, kClosingCancel);
    } else {
      EXPECT_EQ(list->closingAction, c.closingAction);
      EXPECT_EQ(list->suspended, 0);
    }
    EXPECT_EQ(StoredName(c.row), c.storedName);
    delete list;
    contexts.pop_back();
    ClearLogVariable();
  }
}

// The closing actions that move the row window through the list's own
// record window operations: the next record (the shown one saved first),
// and after an accepted new record another new one on the same page; a
// cancelled new record leaves the list as it was, its stored records
// untouched.
TEST_F(ListRowRecordsTest, TheClosingActionMovesTheWindowThroughTheList) {
  gRowPages.push_back(gRowPages[1]);  // page 2: the same buttons
  saisierec_list* list = OpenList();

  // Next from the first record: the window stays, on the second record,
  // the first saved.
  ASSERT_TRUE(OpenRow(list, 0));
  saisierec* row = list->rowContext;
  SetName("Zed");
  Click(list, Point{50, 135});
  ASSERT_EQ(list->rowContext, row) << "the same window moved";
  EXPECT_EQ(row->recordNumber, 1);
  EXPECT_EQ(list->suspended, 1);
  Click(list, Point{50, 75});
  ASSERT_EQ(list->rowContext, nullptr);
  EXPECT_EQ(StoredName(0), "Zed");
  EXPECT_EQ(StoredName(1), "Bob");

  // A new record accepted on page 2: saved as the list's last row, and a
  // new record opens in the same window on page 2.
  list->AddRecord(2);
  row = list->rowContext;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->recordNumber, -3);
  EXPECT_EQ(row->currentPage, 2);
  SetName("New");
  Click(list, Point{50, 15});
  ASSERT_EQ(list->rowContext, row);
  EXPECT_EQ(row->recordNumber, -3) << "another new record";
  EXPECT_EQ(row->currentPage, 2);
  EXPECT_EQ(list->GetRowCount(), 4);
  const SInt32 added = GetSelectedRecordNumber(3, table_);
  EXPECT_GE(added, 3);

  // That second new record cancelled: nothing is added, nothing deleted.
  SetName("Gone");
  Click(list, Point{50, 75});
  EXPECT_EQ(list->rowContext, nullptr);
  EXPECT_EQ(list->GetRowCount(), 4);
  EXPECT_EQ(GetTableDescriptor(table_)->recordCount, 4);
  EXPECT_EQ(StoredName(added), "New");
  EXPECT_EQ(StoredName(2), "Cy");
}

// The row window's delete button: confirmed, the list deletes the shown
// record and the window closes; declined (the daemon's policy: it destroys
// data), nothing is deleted and the window stays.
TEST_F(ListRowRecordsTest, DeletingFromTheRowWindowDeletesTheListsRowOnlyWhenConfirmed) {
  struct Case {
    const char* what;
    bool scripted;
    bool open;
    SInt32 rows;
    const char* storedName;
  };
  const Case cases[] = {
      {"declined by the daemon's policy", false, true, 3, "Bob"},
      {"confirmed", true, false, 2, "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec_list* list = OpenList();
    ASSERT_TRUE(OpenRow(list, 1));
    if (c.scripted) {
      platform::sim::BeginResponderScript();
      platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "", platform::ItemAnswer(1));
    }
    Click(list, Point{50, 255});
    if (c.scripted) {
      EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
      platform::sim::EndResponderScript();
    }
    EXPECT_EQ(list->rowContext != nullptr, c.open);
    if (c.open) Click(list, Point{50, 75});
    EXPECT_EQ(list->GetRowCount(), c.rows);
    EXPECT_EQ(StoredName(1), c.storedName);
    EXPECT_EQ(StoredName(0), "Ann");
    EXPECT_EQ(StoredName(2), "Cy");
    delete list;
    contexts.pop_back();
  }
}

// A record that another process holds opens read-only, after the question
// that tells it is in use; a record this process may lock opens for entry
// and asks nothing. Without entry allowed nothing is asked either.
TEST_F(ListRowRecordsTest, ARecordAnotherProcessHoldsOpensReadOnlyAfterTheRecordInUseQuestion) {
  struct Case {
    const char* what;
    SInt32 row;
    bool lockedElsewhere;
    bool entry;
    UInt8 entryAllowed;
    size_t questions;
    const char* storedName;
  };
  const Case cases[] = {
      {"held by process 2", 1, true, true, 0, 1, "Bob"},
      {"free", 0, false, true, 1, 0, "Zed"},
      {"held, shown read-only anyway", 2, true, false, 0, 0, "Cy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.lockedElsewhere) {
      EngineProcess::Run(2);
      ASSERT_TRUE(LockRecordForProcess(table_, c.row));
      EngineProcess::Run(1);
    }
    saisierec_list* list = OpenList();
    ASSERT_TRUE(OpenRow(list, c.row, c.entry));
    ASSERT_EQ(GetTableState(table_)->lockedElsewhere, c.lockedElsewhere ? 1 : 0);
    EXPECT_EQ(list->rowContext->entryAllowed, c.entryAllowed);
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_EQ(asked.size(), c.questions);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0].label, "record locked, table " + std::to_string(table_));
      EXPECT_EQ(list->eventNesting, 0) << "raised only while the question was asked";
    }
    // Read-only, an accepted window saves nothing.
    SetName("Zed");
    Click(list, Point{50, 15});
    EXPECT_EQ(list->rowContext, nullptr);
    EXPECT_EQ(StoredName(c.row), c.storedName);
    delete list;
    contexts.pop_back();
    EngineProcess::Run(2);
    ReleaseProcessRecordLocks(0, 2);
    EngineProcess::Run(1);
  }
}

// Unloading the list window (event 22) closes the row window first: the
// row's form unloads (24) before the list's, the list has its window back.
// Closing the list window (17) with a row open closes the row too.
TEST_F(ListRowRecordsTest, UnloadingOrClosingTheListClosesTheRowWindowFirst) {
  for (const UInt16 event : {UInt16(kFormEventUnloadRecord), UInt16(kFormEventCloseForm)}) {
    SCOPED_TRACE(event);
    saisierec_list* list = OpenList();
    ASSERT_TRUE(OpenRow(list, 0));
    saisierec* row = list->rowContext;
    row->formMethodId = Logger("R");
    row->formMethod =
        language::LoadMethodResource(row->formMethodId, &row->formMethodLines, nullptr);
    FormRecord::eventMask1::Set(row->form, Bit(24));
    ClearLogVariable();
    Send(list, event);
    EXPECT_EQ(list->rowContext, nullptr);
    EXPECT_EQ(list->suspended, 0);
    EXPECT_EQ(Log(), "R24;L26;L24;") << "the row's unload, back in the list, the list's unload";
    delete list;
    contexts.pop_back();
  }
}

// With the structure's data-entry transaction option, a transaction begun
// while the row window of a list window is open is validated when the
// window is accepted and cancelled when it is cancelled; one open before
// the window is left to its owner.
TEST_F(ListRowRecordsTest, TheTransactionOptionEndsTheRowWindowsTransactionWithIt) {
  (*Get1PseudoResource('PRQ7', 0))[kPrOptions3] = char(0x80);
  struct Case {
    const char* what;
    SInt32 row;
    bool before;
    SInt16 clickLeft;
    bool inTransactionAfter;
    const char* storedName;
  };
  const Case cases[] = {
      {"accepted", 0, false, 10, false, "Zed"},
      {"cancelled", 1, false, 70, false, "Bob"},
      {"accepted, the transaction older than the window", 2, true, 10, true, "Zed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) {
      ASSERT_EQ(StartTransaction(), noErr);
    }
    saisierec_list* list = OpenList();
    ASSERT_TRUE(OpenRow(list, c.row));
    EXPECT_EQ(list->rowContext->transactionAtOpen, c.before ? 1 : 0);
    if (!c.before) {
      ASSERT_EQ(StartTransaction(), noErr);
    }
    SetName("Zed");
    Click(list, Point{50, SInt16(c.clickLeft + 5)});
    EXPECT_EQ(list->rowContext, nullptr);
    EXPECT_EQ(InTransaction(), c.inTransactionAfter);
    if (InTransaction()) {
      ASSERT_EQ(ValidateTransaction(), noErr);
    }
    EXPECT_EQ(StoredName(c.row), c.storedName);
    delete list;
    contexts.pop_back();
  }
}

// What a save needs: modified fields or the table's modified mark, a
// focused object in a list, an open transaction under the option; nothing
// without a database.
TEST_F(ListRowRecordsTest, ARecordNeedsSavingWhenItsWindowChangedSomething) {
  saisierec_list* list = OpenList();
  ASSERT_TRUE(OpenRow(list, 1));
  saisierec* row = list->rowContext;
  EXPECT_FALSE(RecordNeedsSave(row)) << "loaded, untouched";
  SetName("Zed");
  EXPECT_TRUE(RecordNeedsSave(row));
  shell::AppGlobals().databaseOpen = 0;
  EXPECT_FALSE(RecordNeedsSave(row)) << "no database";
  shell::AppGlobals().databaseOpen = 1;
  (void)CloseListRowRecord(list);

  ASSERT_TRUE(OpenRow(list, 2));
  row = list->rowContext;
  (*Get1PseudoResource('PRQ7', 0))[kPrOptions3] = char(0x80);
  ASSERT_EQ(StartTransaction(), noErr);
  EXPECT_TRUE(RecordNeedsSave(row)) << "a transaction under the option";
  (*Get1PseudoResource('PRQ7', 0))[kPrOptions3] = 0;
  EXPECT_FALSE(RecordNeedsSave(row));
  ASSERT_EQ(CancelTransaction(), noErr);
  (void)CloseListRowRecord(list);
}

// The record window of a subform's row over the subrecords of People's
// Lines, in the People window: the subform's object is the row data, the
// subrecord opens in Lines' own form; a cancelled edit of an existing
// subrecord brings its values back, a cancelled new subrecord leaves the
// list, an accepted edit stays.
class SubformRowRecordsTest : public test::SubformFixture {
 protected:
  // Closes the row window as its buttons would, through the People window.
  void CloseRow(saisierec* parent, bool cancel) {
    saisierec* row = parent->rowContext;
    ASSERT_NE(row, nullptr);
    row->closeRequested = 1;
    row->cancelled = cancel ? 1 : 0;
    row->closingAction = cancel ? kClosingCancel : kClosingAccept;
    Send(parent, kFormEventIdle);
    EXPECT_EQ(parent->rowContext, nullptr);
    EXPECT_EQ(parent->rowData, nullptr);
    EXPECT_EQ(parent->suspended, 0);
  }
};

TEST_F(SubformRowRecordsTest, ASubrecordsWindowRestoresDropsOrKeepsItAsItCloses) {
  AddListForm(Lines().formList, "Line", 5103, 0, {20, 0, 10, 10});
  saisierec* parent = ShowSubform(recordtest::kLines, "Rows");
  AttachAndDraw(parent);
  sousrec* list = ListOf(parent);
  ASSERT_NE(list, nullptr);

  list->ModifyRecord(1, true, 1);
  saisierec* row = parent->rowContext;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(parent->rowData, SubformOf(parent)) << "the row data names the subform";
  EXPECT_EQ(GetFocusedSubformListContext(parent), list);
  EXPECT_EQ(row->subrecords, 1);
  EXPECT_EQ(row->recordNumber, 0);
  EXPECT_EQ(row->live, 1) << "the subtable's form";
  SetItem(list->editedSubrecord, "z");
  EXPECT_EQ(Items(), "a;z;c;");
  CloseRow(parent, true);
  EXPECT_EQ(Items(), "a;b;c;") << "the edit undone";

  list->AddRecord(1);
  ASSERT_NE(parent->rowContext, nullptr);
  EXPECT_EQ(Items(), "a;b;c;;");
  CloseRow(parent, true);
  EXPECT_EQ(parent->closingAction, kClosingDelete);
  EXPECT_EQ(Items(), "a;b;c;") << "the new subrecord left the list";

  list->ModifyRecord(0, true, 1);
  ASSERT_NE(parent->rowContext, nullptr);
  SetItem(list->editedSubrecord, "y");
  CloseRow(parent, false);
  EXPECT_EQ(Items(), "y;b;c;");
  EXPECT_EQ(list->savedSubrecord, nullptr);
}

}  // namespace
}  // namespace forms::list_row_records_test
