// Drawing a list form over the engine's records and real methods: the rows'
// records made current one after the other, the row event, the pass bits
// that say which objects draw on which rows, and the drawing itself with a
// test drawer that writes down, for each object it draws, the row and the
// Name of the record current at that moment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/VFormListContext.h"
#include "forms/entry/ui/VFormListDrawing.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

// Its own namespace: the test programs are built in batches of files.
namespace forms::list_drawing_test {
namespace {

using test::BuildForm;
using test::Obj;

constexpr UInt32 Bit(int n) { return UInt32(1) << n; }

std::string NameOf(Handle record) {
  Str255 name;
  FormObjectRecord::name::Get(record, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

VFormObject* MakeControl(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_Control(context, record, page);
}

// What the test drawer saw: "object@row=Name;" per object drawn.
std::string gDrawn;
SInt16 gTable = 0;
VFormListContext* gList = nullptr;

std::string CurrentName() {
  const TableState* state = GetTableState(gTable);
  if (state == nullptr || state->record == nullptr) return "-";
  FieldValue v;
  if (GetRecordFieldValue(*OpenTableStructures().Structure(gTable), *state->record,
                          recordtest::kAlpha, &v) != noErr)
    return "?";
  return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
}

void NoteDrawn(Handle record) {
  const SInt32 row = gList != nullptr ? gList->GetListDrawRow() : -9;
  gDrawn += NameOf(record) + "@" + std::to_string(row) + "=" + CurrentName() + ";";
}

class ListDrawingTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    ResetFormsRuntime();
    ResetFormObjectFactory();
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControl;
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    language::commands::test::StartPackCommands();
    table_ = AppendTestTable(recordtest::EveryTypeTable(0), "People");
    gTable = table_;
    for (const char* name : {"Ann", "Bob", "Cid", "Dee", "Eve"}) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      SetName(name);
      ASSERT_EQ(SaveNewRecord(table_), noErr);
      records_.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    Put("vLog", language::test::MakeText(""), kInterprocessScope);
    FormLayoutServices().drawRectObject = NoteDrawn;
    gDrawn.clear();
  }
  void TearDown() override {
    delete list_;
    list_ = nullptr;
    gList = nullptr;
    FormLayoutServices() = FormLayoutServicesTable{};
    ResetFormObjectFactory();
    EXPECT_EQ(LiveFormSlotCount(), 0);
    UnloadCurrentRecord(table_);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    StopEngineAndLanguage();
  }

  TableStructure* Structure() { return OpenTableStructures().Structure(table_); }
  void SetName(const char* text) {
    FieldValue v;
    v.alpha[0] = UInt8(std::strlen(text));
    std::memcpy(v.alpha + 1, text, v.alpha[0]);
    ASSERT_EQ(SetRecordFieldValue(*Structure(), *GetTableState(table_)->record,
                                  recordtest::kAlpha, v),
              noErr);
  }
  // The selection: the records of these names, in this order.
  void Select(const std::vector<int>& indexes) {
    std::vector<SInt32> numbers;
    for (int i : indexes) numbers.push_back(records_[size_t(i)]);
    ASSERT_EQ(SelectionFromList(table_, numbers.data(), SInt32(numbers.size())), noErr);
  }
  SInt16 Logger(const std::string& name, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> text = {"<>vLog:=<>vLog+\"" + name +
                                     "\"+VALUE AS TEXT(FORM EVENT)+\"=\"+[People]Name+\";\""};
    text.insert(text.end(), extra.begin(), extra.end());
    return language::test::StorePackMethod(text);
  }
  std::string Log() { return language::test::TextOf(Get("vLog", kInterprocessScope)); }
  void ClearLog() { Put("vLog", language::test::MakeText(""), kInterprocessScope); }

  // A list of People showing page 1 of the pages, with the bands header
  // 0..20, detail 20..40 (one row), break 40..60 and footer 60..80.
  VFormListContext* Open(const std::vector<std::vector<Obj>>& pages, SInt16 formMethod = 0,
                         UInt32 formMask = 0) {
    delete list_;
    list_ = new VFormListContext(Structure());
    gList = list_;
    Handle form = BuildForm(pages);
    FormRecord::eventMask1::Set(form, formMask);
    list_->BuildFormObjects(form);
    list_->form = form;
    list_->SetCurrentPage(1);
    list_->markers[kHeaderMarker] = 20;
    list_->markers[kDetailMarker] = 40;
    list_->markers[kBreakMarker] = 60;
    list_->markers[kFooterMarker] = 80;
    if (formMethod != 0) {
      list_->formMethodId = formMethod;
      list_->formMethod =
          language::LoadMethodResource(formMethod, &list_->formMethodLines, nullptr);
    }
    return list_;
  }
  Handle R(const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    return FindObjectByName(list_->form, p);
  }
  VFormObject* O(const std::string& name) { return VFormObject::OfRecord(R(name)); }

  MemoryPseudoResVolume volume_;
  SInt16 table_ = 0;
  std::vector<SInt32> records_;
  VFormListContext* list_ = nullptr;
};

// ---- The table iterator: each row's record current while it draws.

TEST_F(ListDrawingTest, TheTableIteratorMakesEachRowsRecordCurrentReadOnly) {
  Select({2, 0, 4});  // Cid, Ann, Eve
  Open({{}, {}});
  VDrawListFormIterator_Table rows(list_, 0, 3, true);
  struct Case {
    SInt32 row;
    std::string name;  // "-": the blank record, no stored one
    SInt32 position;
  };
  const Case cases[] = {{0, "Cid", 0}, {2, "Eve", 2}, {1, "Ann", 1}, {3, "-", 3}, {-1, "-", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    rows.LoadRow(c.row);
    const TableState* state = GetTableState(table_);
    EXPECT_EQ(CurrentName(), c.name);
    if (c.name == "-") {
      EXPECT_LT(state->currentRecord, 0) << "the blank record, not a stored one";
    }
    EXPECT_EQ(state->position, c.position);
    EXPECT_EQ(state->locked, 0) << "drawing takes no lock";
    EXPECT_EQ(state->readOnlyTable, 0) << "the table's own setting is put back";
    EXPECT_EQ(state->modified, 0);
    rows.UnloadRow(c.row);
    EXPECT_LT(GetTableState(table_)->currentRecord, 0);
  }
}

TEST_F(ListDrawingTest, TheDatabasePreferenceLetsDrawingLockTheRows) {
  Select({1});
  Open({{}, {}});
  Handle prefs = NewHandleClear(kPrListRowsLoadLocked + 2);
  platform::WriteBE16(reinterpret_cast<UInt8*>(*prefs) + kPrListRowsLoadLocked, 1);
  AddPseudoResource(prefs, 'PRQ7', 0);
  VDrawListFormIterator_Table rows(list_, 0, 1, true);
  rows.LoadRow(0);
  EXPECT_EQ(CurrentName(), "Bob");
  EXPECT_EQ(GetTableState(table_)->locked, 1);
  rows.UnloadRow(0);
}

TEST_F(ListDrawingTest, TheRowEventGoesToTheFormMethodWhenItsMaskTakesIt) {
  Select({3, 1});
  struct Case {
    const char* what;
    UInt32 mask;
    std::string expected;
  };
  const Case cases[] = {
      {"event 8 on: once per row, with the row's record", Bit(8), "F8=Dee;F8=Bob;"},
      {"event 8 off: the form method does not run", Bit(5), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open({{}, {}}, Logger("F"), c.mask);
    ClearLog();
    VDrawListFormIterator_Table rows(list_, 0, 2, true);
    for (SInt32 r = 0; r < 2; ++r) {
      rows.LoadRow(r);
      rows.RaiseRowEvent();
      rows.UnloadRow(r);
    }
    EXPECT_EQ(Log(), c.expected);
  }
}

// ---- The pass bits: which object draws on which kind of row.

TEST_F(ListDrawingTest, PassBitsFollowTheBandsTheRowConditionsAndTheObjectsAbove) {
  Obj header{"header", 2, 0, 18, 50};
  Obj row{"row", 22, 0, 38, 50};
  Obj onlySelected{"onlySelected", 22, 60, 38, 100};
  Obj onlyUnselected{"onlyUnselected", 22, 110, 38, 150};
  Obj spanning{"spanning", 10, 160, 30, 200};    // filled: paints over the rows
  Obj hollow{"hollow", 10, 210, 30, 250};        // not filled
  Obj above{"above", 24, 165, 28, 195};          // a row object over "spanning"
  Obj button{"button", 22, 260, 38, 300, kVariableObject, 2};
  Obj footer{"footer", 62, 0, 78, 50};
  const std::vector<std::vector<Obj>> pages = {
      {}, {header, row, onlySelected, onlyUnselected, spanning, hollow, above, button, footer}};
  struct Case {
    bool inPlace;
    std::vector<std::pair<std::string, UInt32>> bits;
  };
  const UInt32 all = kRowPassUnselected | kRowPassSelected | kRowPassEmpty;
  const Case cases[] = {
      {false,
       {{"header", kRowPassOnce},
        {"row", all},
        {"onlySelected", kRowPassSelected},
        {"onlyUnselected", kRowPassUnselected | kRowPassEmpty},
        {"spanning", kRowPassOnce | kRowPassSelected},
        {"hollow", kRowPassOnce},
        {"above", all},
        {"button", 0},
        {"footer", kRowPassOnce}}},
      {true,
       {{"row", all},
        {"button", kRowPassUnselected | kRowPassSelected},
        {"spanning", kRowPassOnce | kRowPassSelected}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inPlace ? "rows entered in place" : "rows not entered in place");
    Open(pages);
    ShapeObjectRecord::filled::Set(R("spanning"), 1);
    FormObjectRecord::rowCondition::Set(R("onlySelected"), 1);
    FormObjectRecord::rowCondition::Set(R("onlyUnselected"), 2);
    list_->enterableInList = c.inPlace ? 1 : 0;
    O("header")->SetRowPassMask(0x80);
    list_->ComputeRowDrawStates();
    for (const auto& [name, bits] : c.bits) EXPECT_EQ(O(name)->GetRowPassMask(), bits) << name;
  }
}

}  // namespace
}  // namespace forms::list_drawing_test
