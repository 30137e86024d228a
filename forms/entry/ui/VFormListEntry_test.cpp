// The entry and commands of a list window over the engine's records and
// real methods: clicks on rows and below them, the double-click wait, the
// arrows and type-ahead over real indexes, deleting and adding records, the
// open row's save, the transaction option and a focused object that refuses
// to let go. The window goes through its real event handler on the
// simulated screen; the list's form method appends each event it sees to
// the interprocess variable vLog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sets/VUserSet.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputListFormContext.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/KeyCodes.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/ui/RecordEntryCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ErrorReporting.h"

// Its own namespace: the test programs build their files in batches.
namespace forms::list_entry_test {
namespace {

using test::NameOf;
using test::Obj;

// The form events a form method takes, as its two mask words (events 0
// to 31 in the first, 32 to 63 in the second).
struct Events {
  Events(std::initializer_list<int> events) {
    for (int e : events) (e < 32 ? mask1 : mask2) |= UInt32(1) << (e % 32);
  }
  UInt32 mask1 = 0, mask2 = 0;
};

// The rows' records: Name and Long of each, stored as records 0 to 4 and
// selected in a scrambled order, so a row and its record number differ.
struct Person {
  const char* name;
  SInt32 number;
};
const Person kPeople[] = {{"Dove", 45}, {"Boat", 7}, {"Eel", 99}, {"Bottle", 12}, {"Cart", 30}};
// Row r shows record kOrder[r]: Eel, Dove, Cart, Boat, Bottle.
const SInt32 kOrder[] = {2, 0, 4, 1, 3};

// The controls whose names are here refuse to give up the focus.
std::set<std::string> gRefusing;

class RefusingControl : public VFormObject_Control {
 public:
  using VFormObject_Control::VFormObject_Control;
  bool ValidateEntry(bool flag) override {
    return gRefusing.count(NameOf(GetObjectRecord())) == 0 &&
           VFormObject_Control::ValidateEntry(flag);
  }
};

VFormObject* MakeRefusingControl(VFormContext* context, Handle record, SInt32 page) {
  return new RefusingControl(context, record, page);
}

// Sets the engine's process number: the locks taken meanwhile are another
// process's.
struct EngineProcess : SelectionTest {
  void TestBody() override {}
  static void Run(SInt16 n) { running_ = n; }
};

// A field object of the detail band named "f" + its field's number.
Obj Field(SInt16 field, SInt16 left) {
  Obj o;
  o.name = "f" + std::to_string(field);
  o.kind = kFieldObject;
  o.top = 22;
  o.left = left;
  o.bottom = 38;
  o.right = SInt16(left + 90);
  return o;
}

class ListEntryTest : public test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeRefusingControl;
    prefs_ = NewHandleClear(kStructurePrefsHeaderSize + kTableListEntrySize * 40);
    AddPseudoResource(prefs_, 'PRQ7', 0);
    ForgetIndexes();
    for (SInt16 field : {recordtest::kAlpha, recordtest::kLongint}) Index(field);
    InstallIndexUpkeep();
    UnloadCurrentRecord(table_);
    for (const Person& p : kPeople) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      SetName(p.name);
      SetNumber(p.number);
      ASSERT_EQ(SaveCurrentRecord(table_), noErr);
    }
    UnloadCurrentRecord(table_);
    ASSERT_EQ(SelectionFromList(table_, kOrder, 5), noErr);
    gRefusing.clear();
    (void)platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    platform::sim::EndResponderScript();
    if (InTransaction()) IgnoreError(CancelTransaction(), "a case may leave one open");
    RemoveTransactionLayer();
    EngineProcess::Run(2);
    ReleaseProcessRecordLocks(0, 2);
    EngineProcess::Run(1);
    gRefusing.clear();
    if (TableState* state = GetTableState(table_)) ReleaseTableUserSet(*state);
    EngineFormWindowFixture::TearDown();
  }

  // Five new records of the people, selected in kOrder's order.
  void Restock() {
    std::vector<SInt32> numbers;
    for (const Person& p : kPeople) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      SetName(p.name);
      SetNumber(p.number);
      ASSERT_EQ(SaveCurrentRecord(table_), noErr);
      numbers.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    std::vector<SInt32> order;
    for (SInt32 i : kOrder) order.push_back(numbers[size_t(i)]);
    ASSERT_EQ(SelectionFromList(table_, order.data(), 5), noErr);
  }
  void Index(SInt16 field) {
    SInt32 index = 0;
    FieldDescriptor f = Structure()->Field(field);
    ASSERT_EQ(AddIndexHeader(table_, {field}, f.Type(), false, &index), noErr);
    f.SetFlags(UInt8(f.Flags() | kFieldIndexed));
    f.SetIndexNumber(SInt16(index));
  }
  void SetName(const std::string& text) {
    FieldValue v;
    v.alpha[0] = UInt8(text.size());
    std::memcpy(v.alpha + 1, text.data(), text.size());
    ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), recordtest::kAlpha, v), noErr);
  }
  void SetNumber(SInt32 number) {
    FieldValue v;
    v.longValue = number;
    ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), recordtest::kLongint, v), noErr);
  }
  std::string NameOfRecord(SInt32 record) {
    RecordBuffer* buffer = nullptr;
    if (ReadRecordIntoBuffer(*Structure(), &buffer, record, table_, false, false) != noErr)
      return "-";
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(*Structure(), *buffer, recordtest::kAlpha, &v), noErr);
    DisposeRecordBuffer(buffer);
    return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
  }
  // The names of the selection's records, in its order.
  std::string Rows() {
    std::string out;
    const SInt32 n = GetTableState(table_)->selectionCount;
    for (SInt32 i = 0; i < n; ++i)
      out += (i ? "," : "") + NameOfRecord(GetSelectedRecordNumber(i, table_));
    return out;
  }
  // The names of the selected rows' records.
  std::string Selected(VFormListContext* list) {
    std::string out;
    for (SInt32 row = 0; row < list->GetRowCount(); ++row)
      if (list->IsRowSelected(row))
        out += (out.empty() ? "" : ",") + NameOfRecord(GetSelectedRecordNumber(row, table_));
    return out;
  }

  // The list window on [People] in a window of 300 x 200, opened through
  // event 16: bands header 0..20, rows of 20 from 20, break 40..60, footer
  // 60..80 (so the rows area is 20..160, seven rows). The detail band holds
  // the Name field and the Long field; the form method logs the events of
  // `mask` as "L<event>;".
  saisierec_list* OpenList(SInt32 mode, bool enterable, Events mask = {},
                           bool numberFirst = false) {
    auto* list = new saisierec_list(Structure());
    contexts.push_back(list);
    Handle form = ListForm(numberFirst);
    FormRecord::eventMask1::Set(form, mask.mask1);
    FormRecord::eventMask2::Set(form, mask.mask2);
    list->BuildFormObjects(form);
    list->form = form;
    list->SetCurrentPage(1);
    list->markers[kHeaderMarker] = 20;
    list->markers[kDetailMarker] = 40;
    list->markers[kBreakMarker] = 60;
    list->markers[kFooterMarker] = 80;
    list->selectionMode = mode;
    list->enterableInList = enterable ? 1 : 0;
    if (mask.mask1 != 0 || mask.mask2 != 0) {
      list->formMethodId =
          language::test::StorePackMethod({"<>vLog:=<>vLog+\"L\"+VALUE AS TEXT(FORM EVENT)+\";\""});
      list->formMethod =
          language::LoadMethodResource(list->formMethodId, &list->formMethodLines, nullptr);
    }
    ShowFormWindow(list, false, false, 300, 200);
    Send(list, kFormEventOpenForm);
    EXPECT_EQ(list->live, 1);
    (void)list->Synchronize();
    // The highlight set is the table's in the process: each list starts
    // with none.
    list->DeselectAll(false);
    ClearLogVariable();
    return list;
  }
  // The detail band's Name field at left 10 and Long field at left 110;
  // numberFirst: the Long field first in the page's order.
  static Handle ListForm(bool numberFirst) {
    std::vector<Obj> fields = {Field(recordtest::kAlpha, 10), Field(recordtest::kLongint, 110)};
    if (numberFirst) std::swap(fields[0], fields[1]);
    Handle form = test::BuildForm({{}, fields});
    for (VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
      Handle r = it.Current();
      FieldObjectRecord::fieldNumber::Set(r, SInt16(std::stoi(NameOf(r).substr(1))));
      FieldObjectRecord::fieldOption97::Set(r, 1);
    }
    return form;
  }

 public:
  // A click through the window's handler at a window point, a tick after
  // the last one; `twice`: a second click at once (a double click).
  void Click(saisierec* context, Point at, bool twice = false, UInt16 modifiers = 0) {
    const Rect content = Content(context);
    const Point global{SInt16(content.top + at.v), SInt16(content.left + at.h)};
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      // Apart from any earlier click; the second of a double click soon.
      clock.AdvanceTicks(i == 0 ? 100 : 1);
      platform::sim::QueueMousePath({{global, true, 1}, {global, false, 1}});
      Send(context, mouseDown, 0, modifiers, global);
    }
    // The mouse stays where it clicked.
    platform::sim::SetMouse(global, false);
  }

 protected:
  // The point in the Name field of a row.
  static Point OnRow(SInt32 row) { return Point{SInt16(30 + 20 * row), 40}; }
  static VKeySwitch Key(UInt8 key, UniChar character = 0, bool shift = false) {
    VKeySwitch k(character, 0, false, false, shift);
    k.key = key;
    return k;
  }
  // A typed character a tick after the last.
  void Type(VFormListContext* list, char c, UInt32 ticks = 1) {
    clock.AdvanceTicks(ticks);
    list->HandleKey(Key(0, UniChar(UInt8(c))));
  }
  // Gives the Name field of the open row the focus, and makes it refuse
  // to give it up.
  void FocusRefusing(saisierec_list* list, SInt32 row) {
    ASSERT_TRUE(list->EnterRow(row));
    ASSERT_NE(list->focusObject, nullptr);
    gRefusing.insert(NameOf(list->focusObject));
  }

  Handle prefs_ = nullptr;
};

// ---- Clicks

// A click below the last record answers 2 from the hit test, deselects
// (raising 31 only when something was selected) and raises 4; a double
// click there runs the empty area's action. A double click on a row runs
// the row's action.
TEST_F(ListEntryTest, ClicksBelowTheRecordsAndDoubleClicks) {
  struct Case {
    const char* what;
    SInt32 mode;
    std::vector<SInt32> selectedRows;
    Point at;
    bool doubleClick;
    UInt8 emptyAction, rowAction;
    std::string log;
    std::string selected;  // the selected rows' names afterwards
    SInt32 entryRow;
    std::string rows;  // the selection afterwards
  };
  const Point below{130, 40};  // row 5: past the fifth record
  const Case cases[] = {
      {"mode 2, two selected",
       2,
       {0, 3},
       below,
       false,
       0,
       12,
       "L31;L4;",
       "",
       -1,
       "Eel,Dove,Cart,Boat,Bottle"},
      {"mode 2, nothing selected: no 31",
       2,
       {},
       below,
       false,
       0,
       12,
       "L4;",
       "",
       -1,
       "Eel,Dove,Cart,Boat,Bottle"},
      {"mode 1, one selected",
       1,
       {2},
       below,
       false,
       0,
       12,
       "L31;L4;",
       "",
       -1,
       "Eel,Dove,Cart,Boat,Bottle"},
      {"double click below adds a row in place",
       2,
       {},
       below,
       true,
       33,
       12,
       "L4;L13;L1;L31;L4;L40;",
       "",
       5,
       "Eel,Dove,Cart,Boat,Bottle,"},
      {"double click below without an action",
       2,
       {},
       below,
       true,
       0,
       12,
       "L4;L13;",
       "",
       -1,
       "Eel,Dove,Cart,Boat,Bottle"},
      {"double click on a row enters it (29)",
       2,
       {},
       OnRow(2),
       true,
       0,
       29,
       "L31;L4;L13;L4;L40;",
       "Cart",
       2,
       "Eel,Dove,Cart,Boat,Bottle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec_list* list = OpenList(c.mode, false, Events{1, 4, 13, 31, 40});
    list->emptyDoubleClickAction = c.emptyAction;
    list->rowDoubleClickAction = c.rowAction;
    for (SInt32 row : c.selectedRows) list->SelectRow(row, VFormListContext::kSelectToggle, false);
    VFormObject* object = nullptr;
    SInt32 row = -1;
    EXPECT_EQ(list->HitTestRow(c.at, false, &object, &row), c.at.v == below.v ? 2 : 1);
    ClearLogVariable();
    Click(list, c.at, c.doubleClick);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(Selected(list), c.selected);
    EXPECT_EQ(list->entryRow, c.entryRow);
    EXPECT_EQ(Rows(), c.rows);
    (void)list->EndRowEntry(false);
    (void)SelectionFromList(table_, kOrder, 5);
    delete list;
    contexts.pop_back();
  }
}

// A plain click on the only selected row of an enterable list waits the
// double-click time in modes 1 and 2 before the row opens; in mode 0 it
// opens at once. A second click within the time is a double click, which
// drops the kept click (the row has no double-click action here).
TEST_F(ListEntryTest, ASelectedRowOpensAfterTheDoubleClickTimeInModesOneAndTwo) {
  struct Case {
    SInt32 mode;
    SInt32 openAtOnce;     // the open row right after the click
    SInt32 openAfterWait;  // after the double-click time and an idle turn
  };
  const Case cases[] = {{0, 1, 1}, {1, -1, 1}, {2, -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    saisierec_list* list = OpenList(c.mode, true);
    list->rowDoubleClickAction = 0;
    if (c.mode != 0) list->SelectRow(1, VFormListContext::kSelectPlain, false);
    clock.AdvanceTicks(100);
    Click(list, OnRow(1));
    EXPECT_EQ(list->entryRow, c.openAtOnce);
    EXPECT_EQ(list->pendingClick != nullptr, c.openAtOnce == -1);
    clock.AdvanceTicks(GetDblTime() / 2);
    Send(list, kFormEventIdle);
    EXPECT_EQ(list->entryRow, c.openAtOnce) << "not before the time has passed";
    clock.AdvanceTicks(GetDblTime());
    Send(list, kFormEventIdle);
    EXPECT_EQ(list->entryRow, c.openAfterWait);
    EXPECT_EQ(list->pendingClick, nullptr);
    if (list->entryRow == 1) {
      EXPECT_EQ(list->drawRow, 1);
      EXPECT_EQ(GetTableState(table_)->currentRecord, kOrder[1]) << "the row's record is current";
    }
    // A double click on the selected row drops the kept click.
    ASSERT_TRUE(list->EndRowEntry(true));
    clock.AdvanceTicks(100);
    Click(list, OnRow(1), true);
    EXPECT_EQ(list->pendingClick, nullptr);
    clock.AdvanceTicks(100);
    Send(list, kFormEventIdle);
    EXPECT_EQ(list->entryRow, c.mode == 0 ? 1 : -1);
    delete list;
    contexts.pop_back();
  }
}

// ---- Keys

// The arrows move the selection one row and show it; at the ends they
// change nothing but the scroll; in mode 0 they scroll the form by one
// step and select nothing. Delete deletes only when the list says so.
TEST_F(ListEntryTest, ArrowKeysMoveTheSelectionAndStopAtTheEnds) {
  struct Case {
    const char* what;
    SInt32 mode;
    std::vector<SInt32> selectedRows;
    UInt8 key;
    bool shift;
    std::string selected;
    std::string log;
  };
  const Case cases[] = {
      {"down from nothing selects the first row",
       2,
       {},
       kKeyCharDownArrow,
       false,
       "Eel",
       "L31;L4;"},
      {"down moves to the next row", 2, {1}, kKeyCharDownArrow, false, "Cart", "L31;L4;"},
      {"shift-down extends", 2, {1}, kKeyCharDownArrow, true, "Dove,Cart", "L31;L4;"},
      {"down on the last row only scrolls", 2, {4}, kKeyCharDownArrow, false, "Bottle", ""},
      {"up from nothing selects the last row", 2, {}, kKeyCharUpArrow, false, "Bottle", "L31;L4;"},
      {"up on the first row changes nothing", 2, {0}, kKeyCharUpArrow, false, "Eel", ""},
      {"up in mode 1", 1, {3}, kKeyCharUpArrow, false, "Cart", "L31;L4;"},
      {"mode 0: no selection", 0, {}, kKeyCharDownArrow, false, "", ""},
      {"delete without the list's leave", 2, {1}, kKeyCharBackspace, false, "Dove", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec_list* list = OpenList(c.mode, false, Events{4, 31});
    for (SInt32 row : c.selectedRows) list->SelectRow(row, VFormListContext::kSelectToggle, false);
    ClearLogVariable();
    list->HandleKey(Key(c.key, 0, c.shift));
    EXPECT_EQ(Selected(list), c.selected);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(Rows(), "Eel,Dove,Cart,Boat,Bottle");
    delete list;
    contexts.pop_back();
  }
}

// The last row selected, the down arrow only scrolls, as far as the rows
// go (the scroll never passes the list's rows); in mode 0 the arrows
// scroll by one row step.
TEST_F(ListEntryTest, TheArrowsScrollTheRows) {
  const std::vector<SInt32> ten = {2, 0, 4, 1, 3, 2, 0, 4, 1, 3};
  ASSERT_EQ(SelectionFromList(table_, ten.data(), 10), noErr);
  saisierec_list* list = OpenList(1, false);
  list->SelectRow(9, VFormListContext::kSelectPlain, false);
  list->HandleKey(Key(kKeyCharDownArrow));
  EXPECT_EQ(list->singleRow, 9);
  // Ten rows of 20 in an area of 140: the last row at the bottom.
  EXPECT_EQ(list->scrollV, 60);
  saisierec_list* flat = OpenList(0, false);
  FormRecord::resizable::Set(flat->form, 1);
  flat->vScrollBarMode = 1;
  flat->MakeScrollBars(true);
  ASSERT_NE(flat->scroller, nullptr);
  flat->HandleKey(Key(kKeyCharDownArrow));
  EXPECT_EQ(flat->scrollV, 20) << "one row step";
  flat->HandleKey(Key(kKeyCharDownArrow));
  EXPECT_EQ(flat->scrollV, 40);
  flat->HandleKey(Key(kKeyCharUpArrow));
  EXPECT_EQ(flat->scrollV, 20);
  EXPECT_EQ(flat->singleRow, -1);
  EXPECT_EQ(flat->entryRow, -1) << "mode 0 selects nothing";
}

// Type-ahead over the first qualifying indexed field of the detail band:
// one or two characters must match a Name whole, three to 79 match its
// beginning; a number is found only as its own clean text; characters
// typed more than 45 ticks apart start a new search.
TEST_F(ListEntryTest, TypeAheadFindsTheFirstRowWhoseFieldMatches) {
  struct Case {
    const char* what;
    bool numberFirst;  // the Long field comes first in the detail band
    std::string typed;
    UInt32 ticksApart;
    std::string selected;
  };
  const Case cases[] = {
      {"two characters match a whole name only", false, "Bo", 1, ""},
      {"three characters match names beginning so", false, "Bot", 1, "Bottle"},
      {"case does not matter", false, "bOA", 1, "Boat"},
      {"one character, exact", false, "E", 1, ""},
      {"a whole short name", false, "Eel", 1, "Eel"},
      {"apart by more than 45 ticks: the last character alone", false, "xEe", 46, ""},
      {"a number", true, "12", 1, "Bottle"},
      {"a number with a leading zero finds nothing", true, "012", 1, ""},
      {"a number nobody has", true, "13", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec_list* list = OpenList(2, false, {}, c.numberFirst);
    clock.AdvanceTicks(100);
    for (char ch : c.typed) Type(list, ch, c.ticksApart);
    EXPECT_EQ(Selected(list), c.selected);
    delete list;
    contexts.pop_back();
  }
}

// Inside a transaction a record it created is found through the second
// bitmap and maps to its row by its place in the selection.
TEST_F(ListEntryTest, TypeAheadFindsTheRecordsTheTransactionCreated) {
  InstallTransactionLayer();
  IndexTransactionHooks().transactionActive = TransactionRecordsArePrivate;
  TransactionLayerHooks().applyIndexes = ApplyTransactionIndexOverlaysOfMap;
  TransactionLayerHooks().discarded = [](SInt16 process) { DropTransactionIndexOverlays(process); };
  ASSERT_EQ(StartTransaction(), noErr);
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  SetName("Ferry");
  SetNumber(5);
  ASSERT_EQ(SaveCurrentRecord(table_), noErr);
  const SInt32 created = GetTableState(table_)->currentRecord;
  ASSERT_GE(created, kFirstTransactionRecord);
  UnloadCurrentRecord(table_);
  const SInt32 order[] = {2, created, 0};
  ASSERT_EQ(SelectionFromList(table_, order, 3), noErr);
  saisierec_list* list = OpenList(1, false);
  clock.AdvanceTicks(100);
  for (char ch : std::string("Fer")) Type(list, ch);
  EXPECT_EQ(list->singleRow, 1);
  ASSERT_EQ(CancelTransaction(), noErr);
  IndexTransactionHooks() = IndexAccessHooks{};
  TransactionLayerHooks() = TransactionHooks{};
}

// ---- Deleting and adding

// DeleteSelectedRecords: nothing for an empty selection or a declined
// confirmation (the daemon's policy declines: it destroys data); accepted,
// the records go through the engine's deletion and leave the selection,
// and a record another process holds stays.
TEST_F(ListEntryTest, DeletingTheSelectedRecords) {
  struct Case {
    const char* what;
    SInt32 mode;
    std::vector<SInt32> selectedRows;
    bool scripted;           // the confirmation accepted by a script; else the daemon
    SInt32 lockedElsewhere;  // the row whose record process 2 holds; -1 none
    size_t questions;
    std::string rows;
    std::string log;
    std::string selected;  // the selected rows afterwards
  };
  const Case cases[] = {
      {"nothing selected asks nothing", 2, {}, false, -1, 0, "Eel,Dove,Cart,Boat,Bottle", "", ""},
      {"the daemon declines",
       2,
       {1, 3},
       false,
       -1,
       1,
       "Eel,Dove,Cart,Boat,Bottle",
       "",
       "Dove,Boat"},
      {"accepted in mode 2", 2, {1, 3}, true, -1, 1, "Eel,Cart,Bottle", "L31;", ""},
      {"accepted in mode 1", 1, {2}, true, -1, 1, "Eel,Dove,Boat,Bottle", "L31;", ""},
      {"one held by process 2 stays", 2, {1, 3}, true, 3, 1, "Eel,Cart,Boat,Bottle", "L31;", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restock();
    if (c.lockedElsewhere >= 0) {
      EngineProcess::Run(2);
      ASSERT_TRUE(LockRecordForProcess(table_, GetSelectedRecordNumber(c.lockedElsewhere, table_)));
      EngineProcess::Run(1);
    }
    saisierec_list* list = OpenList(c.mode, false, Events{31});
    for (SInt32 row : c.selectedRows) list->SelectRow(row, VFormListContext::kSelectToggle, false);
    ClearLogVariable();
    (void)platform::sim::TakeAskedQuestions();
    if (c.scripted) {
      platform::sim::BeginResponderScript();
      platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "", platform::ItemAnswer(1));
    }
    list->DeleteSelectedRecords(true);
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    EXPECT_EQ(asked.size(), c.questions);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0].label, "confirm");
      EXPECT_TRUE(asked[0].destroysData);
    }
    if (c.scripted) {
      EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
      EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
      platform::sim::EndResponderScript();
    }
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(Selected(list), c.selected);
    delete list;
    contexts.pop_back();
    EngineProcess::Run(2);
    ReleaseProcessRecordLocks(0, 2);
    EngineProcess::Run(1);
  }
}

// AddRecordInList adds a record at the end, runs the load event and opens
// the new row in place with its first field focused.
TEST_F(ListEntryTest, AddingARecordInTheList) {
  saisierec_list* list = OpenList(2, true, Events{1, 40});
  ASSERT_TRUE(list->AddRecordInList());
  EXPECT_EQ(list->entryRow, 5);
  EXPECT_EQ(Log(), "L1;L40;");
  EXPECT_EQ(GetTableState(table_)->selectionCount, 6);
  ASSERT_NE(list->focusObject, nullptr);
  EXPECT_EQ(NameOf(list->focusObject), "f1");
}

// ---- The open row

// Closing a row with validation saves its record (a changed one is
// written; a new one stays the last row); without it nothing is saved.
TEST_F(ListEntryTest, EndingTheRowSavesItsRecordWhenValidating) {
  for (bool validate : {false, true}) {
    SCOPED_TRACE(validate);
    saisierec_list* list = OpenList(1, true);
    ASSERT_TRUE(list->EnterRow(3));
    EXPECT_EQ(GetTableState(table_)->currentRecord, kOrder[3]);
    SetName("Barge");
    ASSERT_TRUE(list->EndRowEntry(validate));
    EXPECT_EQ(list->entryRow, -1);
    EXPECT_EQ(list->drawRow, -1);
    EXPECT_EQ(NameOfRecord(kOrder[3]), validate ? "Barge" : "Boat");
    delete list;
    contexts.pop_back();
  }
  // A new record in the open row becomes the last row under its number.
  saisierec_list* list = OpenList(1, true);
  ASSERT_TRUE(list->EnterRow(0));
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  SetName("Gull");
  list->SaveRowRecord();
  EXPECT_EQ(Rows(), "Eel,Dove,Cart,Barge,Bottle,Gull");
  EXPECT_GE(GetSelectedRecordNumber(5, table_), 0);
}

// A focused object that refuses to give up the focus stops every
// operation that changes rows: nothing is selected, deleted, added or
// opened, and the row stays open.
TEST_F(ListEntryTest, AFocusedObjectThatRefusesStopsEveryOperation) {
  struct Case {
    const char* what;
    void (*run)(ListEntryTest*, saisierec_list*);
  };
  const Case cases[] = {
      {"a click on another row",
       [](ListEntryTest* t, saisierec_list* l) { t->Click(l, OnRow(3)); }},
      {"a click below the rows",
       [](ListEntryTest* t, saisierec_list* l) {
         t->Click(l, Point{130, 40});
       }},
      {"the down arrow",
       [](ListEntryTest*, saisierec_list* l) { l->HandleKey(Key(kKeyCharDownArrow)); }},
      {"entering another row", [](ListEntryTest*, saisierec_list* l) { (void)l->EnterRow(4); }},
      {"going to a row", [](ListEntryTest*, saisierec_list* l) { l->GoToRow(5); }},
      {"deleting", [](ListEntryTest*, saisierec_list* l) { l->DeleteSelectedRecords(false); }},
      {"deleting a row", [](ListEntryTest*, saisierec_list* l) { l->DeleteRecordOfRow(0); }},
      {"adding in place", [](ListEntryTest*, saisierec_list* l) { (void)l->AddRecordInList(); }},
      {"select all", [](ListEntryTest*, saisierec_list* l) { l->SelectAllRows(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec_list* list = OpenList(1, true, Events{31});
    FocusRefusing(list, 1);
    ClearLogVariable();
    c.run(this, list);
    EXPECT_EQ(list->entryRow, 1);
    EXPECT_EQ(Selected(list), "Dove");
    EXPECT_EQ(Rows(), "Eel,Dove,Cart,Boat,Bottle");
    EXPECT_EQ(Log(), "");
    gRefusing.clear();
    delete list;
    contexts.pop_back();
  }
}

// The row template's objects are live only in the row open for entry: with
// no row open the window's first focus, Tab and a program's focus leave
// them alone; on any other row an object answers for that row: a field only
// when its object and its descriptor let it be modified.
TEST_F(ListEntryTest, RowObjectsTakeTheFocusOnlyInTheOpenRow) {
  auto fieldObject = [](saisierec_list* list, SInt16 field) -> VFormObject* {
    for (Handle r = list->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
      if (NameOf(r) == "f" + std::to_string(field)) return VFormObject::OfRecord(r);
    return nullptr;
  };
  {
    SCOPED_TRACE("no row open");
    saisierec_list* list = OpenList(1, true);
    EXPECT_EQ(list->focusObject, nullptr) << "the window opened with the focus in a row";
    MoveFocusToNextObject(list, true);
    EXPECT_EQ(list->focusObject, nullptr) << "Tab";
    VFormObject* name = fieldObject(list, recordtest::kAlpha);
    ASSERT_NE(name, nullptr);
    (void)MoveFocusToObject(list, name, 3);
    EXPECT_EQ(list->focusObject, nullptr) << "the program's focus";
    ASSERT_TRUE(list->EnterRow(2));
    EXPECT_EQ(list->focusObject, name->GetObjectRecord()) << "the open row takes it";
  }
  enum Change { kNone, kNotModifiable, kNotEnterable, kExtraNotEnterable };
  struct Case {
    const char* what;
    Change change;
    SInt32 openRow;  // -1: none
    SInt32 row;
    bool can, accepts;
  };
  const Case cases[] = {
      {"the open row", kNone, 2, 2, true, true},
      {"the drawn row is the open one", kNone, 2, -1, true, true},
      {"another row", kNone, 2, 3, true, true},
      {"no row open", kNone, -1, -1, true, true},
      {"not modifiable, the open row", kNotModifiable, 2, 2, true, true},
      {"not modifiable, the drawn row", kNotModifiable, 2, -1, true, true},
      {"not modifiable, another row", kNotModifiable, 2, 3, false, false},
      {"not modifiable, no row open", kNotModifiable, -1, -1, false, false},
      {"not enterable, another row", kNotEnterable, 2, 0, false, false},
      {"object not enterable, another row", kExtraNotEnterable, 2, 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec_list* list = OpenList(1, true);
    VFormObject* number = fieldObject(list, recordtest::kLongint);
    ASSERT_NE(number, nullptr);
    FieldDescriptor d = Structure()->Field(recordtest::kLongint);
    const UInt8 flags = d.Flags();
    if (c.change == kNotModifiable) d.SetFlags(UInt8(flags & ~kFieldTargetOptionB));
    if (c.change == kNotEnterable) d.SetFlags(UInt8(flags & ~kFieldFlagBit2));
    if (c.change == kExtraNotEnterable)
      ObjectExtraRecord::enterable::Set(number->GetEntryInfo(true), 0);
    if (c.openRow >= 0) {
      ASSERT_TRUE(list->EnterRow(c.openRow));
    }
    EXPECT_EQ(number->CanFocusAt(c.row), c.can);
    EXPECT_EQ(number->AcceptsFocusAt(2, c.row), c.accepts);
    d.SetFlags(flags);
    delete list;
    contexts.pop_back();
  }
}

// GoToRow counts from 1 and clamps in 64 bits: rows past the selection,
// negative or near 2^31 never wrap onto a row.
TEST_F(ListEntryTest, GoToRowTakesRowsFromOneAndClampsThem) {
  struct Case {
    SInt32 row;
    SInt32 entered;
  };
  const Case cases[] = {
      {1, 0},          {5, 4}, {6, -1}, {0, 0}, {-7, 0}, {0x7FFFFFFF, -1}, {SInt32(0x80000000), 0},
      {0x40000001, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    saisierec_list* list = OpenList(1, true);
    list->GoToRow(c.row);
    EXPECT_EQ(list->entryRow, c.entered);
    delete list;
    contexts.pop_back();
  }
}

// With the structure's transaction option a table subform's list opens a
// transaction before it modifies or creates a row's record; without it, or
// in a list window of its own, none.
TEST_F(ListEntryTest, TheTransactionOptionOpensATransactionBeforeARowChanges) {
  InstallTransactionLayer();
  struct Case {
    const char* what;
    bool option;
    bool subformList;
    bool add;
    bool opened;
  };
  const Case cases[] = {
      {"a subform's list, a row entered", true, true, false, true},
      {"a subform's list, a row added", true, true, true, true},
      {"without the option", false, true, false, false},
      {"a list window of its own", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UInt8 byte = UInt8((*prefs_)[kPrOptions3]);
    (*prefs_)[kPrOptions3] = char(c.option ? byte | 0x80 : byte & 0x7F);
    saisierec_list* window = OpenList(1, true);
    VFormListContext* list = window;
    VFormListContext* inner = nullptr;
    if (c.subformList) {
      inner = new VFormListContext(Structure(), window);
      Handle form = ListForm(false);
      inner->BuildFormObjects(form);
      inner->form = form;
      inner->SetCurrentPage(1);
      inner->markers[kHeaderMarker] = 0;
      inner->markers[kDetailMarker] = 20;
      inner->markers[kBreakMarker] = 20;
      inner->markers[kFooterMarker] = 20;
      list = inner;
    }
    ASSERT_FALSE(InTransaction());
    if (c.add)
      (void)list->AddRecordInList();
    else
      (void)list->OpenRowForEntry(2);
    EXPECT_EQ(InTransaction(), c.opened);
    if (InTransaction()) {
      ASSERT_EQ(CancelTransaction(), noErr);
    }
    delete inner;
    delete window;
    contexts.pop_back();
    ASSERT_EQ(SelectionFromList(table_, kOrder, 5), noErr);
  }
}

// DRAWN ROW NUMBER in a method run for the list: the row being drawn or
// open, from 1; 0 for a method that runs for no list.
TEST_F(ListEntryTest, TheDrawnRowNumberIsTheListsRowFromOne) {
  language::commands::RecordEntryHooks().drawnRowNumber = DrawnRowOfRunningMethod;
  // As the server connects them: a form method runs for its form.
  language::MethodCallSeams().targetFormContext = [](void* subject) -> void* {
    return dynamic_cast<VFormContext*>(static_cast<VObject*>(subject)) != nullptr ? subject
                                                                                  : nullptr;
  };
  saisierec_list* list = OpenList(1, true);
  list->formMethodId =
      language::test::StorePackMethod({"<>vLog:=<>vLog+VALUE AS TEXT(DRAWN ROW NUMBER)+\";\""});
  list->formMethod =
      language::LoadMethodResource(list->formMethodId, &list->formMethodLines, nullptr);
  FormRecord::eventMask2::Set(list->form, Events{40}.mask2);
  ClearLogVariable();
  ASSERT_TRUE(list->EnterRow(3));
  EXPECT_EQ(Log(), "4;");
  EXPECT_EQ(DrawnRowOfRunningMethod(), 0) << "no method runs";
  language::MethodCallSeams().targetFormContext = nullptr;
  language::commands::RecordEntryHooks().drawnRowNumber = nullptr;
}

}  // namespace
}  // namespace forms::list_entry_test

namespace forms::list_entry_test {
namespace {

// SCROLL LIST TO ROW on a list form: a reference to the list's table
// scrolls it to the row (from 1), at the top in the always mode, to the
// first selected row for -1; rows past the place after the last row,
// negative or near 2^31 move nothing; a reference to another table or to an object of the
// row scrolls no list.
TEST_F(ListEntryTest, ScrollListToRowScrollsTheListItsReferenceNames) {
  std::vector<SInt32> twenty;
  for (int i = 0; i < 4; ++i) twenty.insert(twenty.end(), std::begin(kOrder), std::end(kOrder));
  ASSERT_EQ(SelectionFromList(table_, twenty.data(), 20), noErr);
  const SInt16 other = AppendTestTable(recordtest::EveryTypeTable(0), "Other");
  struct Case {
    const char* what;
    SInt16 table;  // the reference's table; 0: the object "f1" by name
    SInt32 row;
    bool always;
    SInt32 scrollV;
  };
  // Twenty rows of 20 in a rows area of 140; row 6 is selected.
  const Case cases[] = {
      {"row 10 brought into view by the form's rule", table_, 10, false, 70},
      {"row 10 at the top", table_, 10, true, 180},
      {"the selected row at the top", table_, -1, true, 100},
      {"the place after the last row: as far as the rows go", table_, 21, false, 260},
      {"past the selection", table_, 22, false, 0},
      {"negative", table_, -5, true, 0},
      {"near 2^31", table_, 0x7FFFFFFF, false, 0},
      {"near 2^31 at the top", table_, 0x7FFFFFFF, true, 0},
      {"the lowest row", table_, SInt32(0x80000000), true, 0},
      {"another table", other, 10, true, 0},
      {"an object of the row", 0, 10, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec_list* list = OpenList(1, false);
    list->SelectRow(5, VFormListContext::kSelectPlain, false);
    const language::CommandParam field = language::test::TableParam(c.table, 0);
    Str255 name = {2, 'f', '1'};
    auto* reference =
        new language::commands::VFormObjectRef(c.table != 0 ? &field : nullptr, name, 0);
    ScrollListsToRow(static_cast<VObject*>(static_cast<VFormContext*>(list)), *reference, c.row,
                     c.always);
    reference->Release();
    (void)list->Synchronize();
    EXPECT_EQ(list->scrollV, c.scrollV);
    delete list;
    contexts.pop_back();
  }
}

}  // namespace
}  // namespace forms::list_entry_test

namespace forms::list_entry_test {
namespace {

// The list window's row loaders: the row's record made current (locked
// only when the window allows entry), form event 25 raised, and the row's
// record made current again when the event's method left another one; a
// new record is marked new.
TEST_F(ListEntryTest, TheListWindowLoadsItsRowsRecordsWithEvent25) {
  struct Case {
    const char* what;
    UInt8 entryAllowed;
    std::vector<std::string> method;  // the form method, run for event 25
    UInt8 locked;                     // this process holds the row's record's lock
  };
  const std::string note = "<>vLog:=<>vLog+[People]Name+\";\"";
  const Case cases[] = {
      {"entry allowed: locked", 1, {note}, 1},
      {"no entry: read-only", 0, {note}, 0},
      {"the method goes elsewhere", 1, {note, "GO TO RECORD NUMBER([People];3)"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec_list* list = OpenList(1, true);
    list->entryAllowed = c.entryAllowed;
    list->formMethodId = language::test::StorePackMethod(c.method);
    list->formMethod =
        language::LoadMethodResource(list->formMethodId, &list->formMethodLines, nullptr);
    FormRecord::eventMask1::Set(list->form, Events{25}.mask1);
    ClearLogVariable();
    ASSERT_TRUE(list->LoadRowRecord(2, true));
    EXPECT_EQ(Log(), "Cart;");
    const TableState* state = GetTableState(table_);
    EXPECT_EQ(state->currentRecord, kOrder[2]);
    EXPECT_EQ(state->position, 2);
    EXPECT_EQ(state->locked, c.locked);
    EXPECT_FALSE(list->LoadRowRecord(5, true)) << "no such row";
    ClearLogVariable();
    ASSERT_TRUE(list->LoadNewRecord());
    EXPECT_EQ(GetTableState(table_)->currentRecord, kNewCurrentRecord);
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(Current()->IsNew());
    EXPECT_EQ(Log(), ";");
    UnloadCurrentRecord(table_);
    delete list;
    contexts.pop_back();
  }
}

// The list actions of buttons act on the window's list: 29 enters the
// first selected row, 33 adds a row in place, 13 deletes the selected
// records after the confirmation (the daemon declines it), 14 adds in
// place when the rows are entered in place.
TEST_F(ListEntryTest, TheListActionsActOnTheWindowsList) {
  struct Case {
    SInt16 action;
    SInt32 entryRow;
    SInt32 rows;
  };
  const Case cases[] = {{29, 2, 5}, {33, 5, 6}, {13, -1, 5}, {14, 5, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    Restock();
    saisierec_list* list = OpenList(1, true);
    list->SelectRow(2, VFormListContext::kSelectPlain, false);
    EXPECT_TRUE(RunButtonAction(c.action, nullptr, list));
    EXPECT_EQ(list->entryRow, c.entryRow);
    EXPECT_EQ(list->GetRowCount(), c.rows);
    (void)list->EndRowEntry(false);
    delete list;
    contexts.pop_back();
  }
}

}  // namespace
}  // namespace forms::list_entry_test
