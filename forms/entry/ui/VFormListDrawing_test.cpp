// Drawing a list form over the engine's records and real methods: the rows'
// records made current one after the other, the row event, the pass bits
// that say which objects draw on which rows, and the drawing itself with a
// test drawer that writes down, for each object it draws, the row and the
// Name of the record current at that moment.
#include "forms/entry/ui/VFormListDrawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/VUserSet.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/VFormListContext.h"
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
#include "language/commands/ui/UiCommands.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

// Its own namespace: the test programs are built in batches of files.
namespace forms::list_drawing_test {
namespace {

using test::BuildForm;
using test::NameOf;
using test::Obj;

// An event's number is its bit in the form's event mask, so Bit(5) | Bit(8) is 0x120 and lets both
// events 5 and 8 reach the form method.
constexpr UInt32 Bit(int n) { return UInt32(1) << n; }

VFormObject* MakeControl(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_Control(context, record, page);
}

// What the test drawer saw: "object@row=Name;" per object drawn.
std::string gDrawn;
// NoteDrawn is installed as a plain function that gets only the object's record, so it reaches the
// table and the open list through these globals. SetUp sets the table, and Open sets the list each
// time it builds one.
SInt16 gTable = 0;
VFormListContext* gList = nullptr;

// Gives "-" when no record is in memory and "?" when the field can't be read, so an expected
// string tells the two apart. The Name comes back as a length byte followed by its characters,
// without a terminating zero.
std::string CurrentName() {
  const TableState* state = GetTableState(gTable);
  if (state == nullptr || state->record == nullptr) return "-";
  FieldValue v;
  if (GetRecordFieldValue(*OpenTableStructures().Structure(gTable), *state->record,
                          recordtest::kAlpha, &v) != noErr)
    return "?";
  return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
}

// On: the drawer also writes the current record's Name into the object's
// rectangle in the test font, so a golden shows which record drew where.
bool gWriteNames = false;

// Stands in for the layout drawing services and appends one entry per call, such as "name@0=Cid;".
// Row -9 means that no list is open, which keeps it distinct from the -1 a list reports when no
// row is being drawn.
void NoteDrawn(Handle record) {
  const SInt32 row = gList != nullptr ? gList->GetListDrawRow() : -9;
  const std::string name = CurrentName();
  gDrawn += NameOf(record) + "@" + std::to_string(row) + "=" + name + ";";
  if (!gWriteNames) return;
  const Rect r = VFormObject::OfRecord(record)->GetOuterBounds(false);
  FrameRect(&r);
  const std::string text = NameOf(record) + " " + name;
  Str255 p;
  // The first byte of a Str255 is its length, so the text must stay within 255 bytes; the short
  // object and record names used here do.
  p[0] = UInt8(text.size());
  std::memcpy(p + 1, text.data(), text.size());
  TextFont(kTestFontFamily);
  TextSize(9);
  MoveTo(SInt16(r.left + 3), SInt16(r.bottom - 4));
  DrawString(p);
}

class ListDrawingTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // lines below would run on an engine that did not start.
    if (HasFatalFailure()) return;
    ResetFormsRuntime();
    ResetFormObjectFactory();
    // The maker goes in after the factory reset and before any list is built, because Open builds
    // its objects through the factory.
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControl;
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    language::commands::test::StartPackCommands();
    language::commands::RegisterLanguageUiCommands();
    table_ = AppendTestTable(recordtest::EveryTypeTable(0), "People");
    gTable = table_;
    // The saved record numbers go into records_ in this order, so the tests' indexes mean 0 Ann, 1
    // Bob, 2 Cid, 3 Dee and 4 Eve.
    for (const char* name : {"Ann", "Bob", "Cid", "Dee", "Eve"}) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      SetName(name);
      ASSERT_EQ(SaveNewRecord(table_), noErr);
      records_.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    // The variable must hold text before the first method runs, because each Logger method appends
    // to its present value. The interprocess scope matches the <> in front of the name in the
    // method text.
    Put("vLog", language::test::MakeText(""), kInterprocessScope);
    FormLayoutServices().drawRectObject = NoteDrawn;
    gDrawn.clear();
  }
  void TearDown() override {
    // The list goes first, while the engine and its structures still exist, and before the slot
    // count below, which expects no form to have kept its slot.
    delete list_;
    list_ = nullptr;
    gList = nullptr;
    gWriteNames = false;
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
  // Changes the Name only in the record in memory, so a record of the table must be current, and
  // the caller has to save it to keep the change.
  void SetName(const char* text) {
    FieldValue v;
    v.alpha[0] = UInt8(std::strlen(text));
    std::memcpy(v.alpha + 1, text, v.alpha[0]);
    ASSERT_EQ(
        SetRecordFieldValue(*Structure(), *GetTableState(table_)->record, recordtest::kAlpha, v),
        noErr);
  }
  // The selection: the records of these names, in this order.
  void Select(const std::vector<int>& indexes) {
    // Turns indexes of records_ into record numbers, keeping their order: {2, 0, 4} makes Cid row
    // 0, Ann row 1 and Eve row 2.
    std::vector<SInt32> numbers;
    for (int i : indexes) numbers.push_back(records_[size_t(i)]);
    ASSERT_EQ(SelectionFromList(table_, numbers.data(), SInt32(numbers.size())), noErr);
  }
  // Stores a form method that logs its name, the event number and the current record's Name, as in
  // "F8=Dee;", and returns its id for Open. The extra lines come after the logging line, so an
  // event that fails in them is already in the log.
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
    // The former list is deleted first, so a test can call Open once per case; object handles and
    // pointers taken from the former list must not be used afterwards.
    delete list_;
    list_ = new VFormListContext(Structure());
    gList = list_;
    Handle form = BuildForm(pages);
    FormRecord::eventMask1::Set(form, formMask);
    list_->BuildFormObjects(form);
    list_->form = form;
    list_->SetCurrentPage(1);
    // Each marker is the bottom of its band, and a band begins where the one before it ends: the
    // detail band runs from 20 to 40, which makes a row 20 high.
    list_->markers[kHeaderMarker] = 20;
    list_->markers[kDetailMarker] = 40;
    list_->markers[kBreakMarker] = 60;
    list_->markers[kFooterMarker] = 80;
    if (formMethod != 0) {
      // Without a method id the list keeps no form method, and the log stays empty whatever the
      // event mask says.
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
  // Goes through the current form's record on each call, so it finds the object of the list opened
  // last.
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
  // Row 2 comes before row 1 to show that a row is reached by its number, not by stepping forward.
  // Row 3 is past the three selected records and still moves the position to 3; row -1 leaves it
  // there, so its expected 3 depends on the case before it.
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
    // Unloading leaves no stored record current, so each case starts without the record of the row
    // before.
    EXPECT_LT(GetTableState(table_)->currentRecord, 0);
  }
}

TEST_F(ListDrawingTest, TheDatabasePreferenceLetsDrawingLockTheRows) {
  Select({1});
  Open({{}, {}});
  // The preference takes the two bytes at offset 56, so 58 bytes are just enough to hold it. The
  // handle starts cleared, which leaves every other byte zero.
  Handle prefs = NewHandleClear(kPrListRowsLoadLocked + 2);
  // The value is written big-endian whatever the host's byte order, as the resource stores it.
  platform::WriteBE16(reinterpret_cast<UInt8*>(*prefs) + kPrListRowsLoadLocked, 1);
  AddPseudoResource(prefs, 'PRQ7', 0);
  VDrawListFormIterator_Table rows(list_, 0, 1, true);
  rows.LoadRow(0);
  EXPECT_EQ(CurrentName(), "Bob");
  // The same load leaves locked at 0 in the test above, where no such preference has been added.
  EXPECT_EQ(GetTableState(table_)->locked, 1);
  rows.UnloadRow(0);
}

// The method is the same in both cases and only the mask differs, so an empty log shows that the
// mask alone held the event back.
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
      // The record has to be loaded before the event is raised, since the method reads the Name of
      // the record current at that moment. Rows 0 and 1 are Dee and Bob, in selection order.
      rows.LoadRow(r);
      rows.RaiseRowEvent();
      rows.UnloadRow(r);
    }
    EXPECT_EQ(Log(), c.expected);
  }
}

// ---- The pass bits: which object draws on which kind of row.

TEST_F(ListDrawingTest, PassBitsFollowTheBandsTheRowConditionsAndTheObjectsAbove) {
  // The four numbers are top, left, bottom and right. With the detail band at 20 to 40, an object
  // from 22 to 38 lies inside it, while one from 10 to 30 crosses its upper edge and is not a row
  // object.
  Obj header{"header", 2, 0, 18, 50};
  Obj row{"row", 22, 0, 38, 50};
  Obj onlySelected{"onlySelected", 22, 60, 38, 100};
  Obj onlyUnselected{"onlyUnselected", 22, 110, 38, 150};
  Obj spanning{"spanning", 10, 160, 30, 200};  // filled: paints over the rows
  Obj hollow{"hollow", 10, 210, 30, 250};      // not filled
  // It lies inside both the detail band and the rectangle of "spanning", so being covered by that
  // filled object does not cost it any row pass.
  Obj above{"above", 24, 165, 28, 195};        // a row object over "spanning"
  // Its mask depends on enterableInList: 0 when rows are not entered in place, otherwise 1 + 4 =
  // 5, which still leaves out the empty rows.
  Obj button{"button", 22, 260, 38, 300, kVariableObject, 2};
  Obj footer{"footer", 62, 0, 78, 50};
  const std::vector<std::vector<Obj>> pages = {
      {}, {header, row, onlySelected, onlyUnselected, spanning, hollow, above, button, footer}};
  struct Case {
    bool inPlace;
    std::vector<std::pair<std::string, UInt32>> bits;
  };
  // This is 1 + 4 + 8 = 13, every kind of row but not kRowPassOnce, which belongs to objects that
  // are not row objects.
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
    // Being filled is what gives "spanning" 2 + 4 = 6, where "hollow" at the same height gets only
    // 2: a filled object that reaches into the rows is painted once over them and again on a
    // selected row.
    ShapeObjectRecord::filled::Set(R("spanning"), 1);
    // Condition 1 keeps only the selected pass, 4. Condition 2 on the next object drops just that
    // pass and leaves 1 + 8 = 9, so empty rows count as unselected.
    FormObjectRecord::rowCondition::Set(R("onlySelected"), 1);
    FormObjectRecord::rowCondition::Set(R("onlyUnselected"), 2);
    list_->enterableInList = c.inPlace ? 1 : 0;
    // A stray bit is put in beforehand. The header is then expected to hold exactly kRowPassOnce,
    // which shows that the computation replaces the old mask instead of adding to it.
    O("header")->SetRowPassMask(0x80);
    list_->ComputeRowDrawStates();
    for (const auto& [name, bits] : c.bits) EXPECT_EQ(O(name)->GetRowPassMask(), bits) << name;
  }
}

// ---- Drawing: the list of People in an area of 240 x 140, the bands
// header 0..20, rows 20..100 (four rows of 20), break 100..120, footer
// 120..140; three records selected (Cid, Ann, Eve) and Bob current before.

class ListDrawTest : public ListDrawingTest {
 protected:
  void SetUp() override {
    ListDrawingTest::SetUp();
    if (HasFatalFailure()) return;
    Select({2, 0, 4});
    // Bob is not in the selection, so a "Bob" in the log or the drawing means that no row's record
    // was loaded at that point.
    ASSERT_EQ(GotoRecord(records_[1], table_), noErr);
    const Rect bounds{0, 0, 140, 240};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    // The port has to be saved before the test's world becomes current, because TearDown puts it
    // back.
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    // The saved port comes back before the world is disposed of, so the current port never points
    // at freed memory.
    SetGWorld(savedPort_, savedDevice_);
    if (world_ != nullptr) DisposeGWorld(world_);
    ListDrawingTest::TearDown();
  }
  VFormListContext* OpenList(SInt16 formMethod = 0, UInt32 formMask = 0,
                             const std::vector<Obj>& more = {}) {
    // One object per band, placed where the form defines it. In the list the break and footer
    // bands move below the rows: 140 less three bands of 20 leaves 80, which is four rows of 20.
    std::vector<Obj> objects = {Obj{"hdr", 2, 0, 18, 50}, Obj{"name", 22, 0, 38, 50},
                                Obj{"brk", 42, 0, 58, 50}, Obj{"ftr", 62, 0, 78, 50}};
    objects.insert(objects.end(), more.begin(), more.end());
    Open({{}, objects}, formMethod, formMask);
    list_->areaWidth = 240;
    list_->areaHeight = 140;
    return list_;
  }
  // Draws the whole area on white, as a window list does.
  void Draw(const Rect& area = Rect{0, 0, 140, 240}, bool footerToBottom = true) {
    const Rect all{0, 0, 140, 240};
    // The whole area is erased even when only a part is drawn, so inversion left by an earlier
    // drawing can't show in the pixels read afterwards.
    EraseRect(&all);
    RgnHandle region = NewRgn();
    RectRgn(region, &area);
    // gDrawn holds the latest drawing only, while vLog keeps growing until a test calls ClearLog.
    gDrawn.clear();
    list_->DrawList(region, true, footerToBottom);
    // The region stays with the caller, so it is disposed of here after the drawing.
    DisposeRgn(region);
  }
  // Which of the four visible rows show inverted: '#' black, '.' white,
  // read in the middle of each row.
  std::string InvertedRows() {
    std::string rows;
    // Reads at heights 30, 50, 70 and 90, at 150 across, to the right of the objects in the tests
    // that use it. Red alone is enough, since the background there is either white or inverted to
    // black.
    for (SInt16 v = 30; v < 100; v += 20) {
      RGBColor c;
      GetCPixel(150, v, &c);
      rows += c.red == 0 ? '#' : '.';
    }
    return rows;
  }

  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

TEST_F(ListDrawTest, EachRowDrawsWithItsRecordAndTheEventsRunInOrder) {
  // Both events are let through, so the log shows their order as well as their number: event 5
  // with the earlier record still current, then event 8 for each row that has a record.
  OpenList(Logger("F"), Bit(5) | Bit(8));
  ClearLog();
  Draw();
  EXPECT_EQ(Log(), "F5=Bob;F8=Cid;F8=Ann;F8=Eve;") << "the header once, then each row in order";
  EXPECT_EQ(gDrawn,
            "hdr@-1=Bob;brk@-1=Bob;ftr@-1=Bob;"
            "name@0=Cid;name@1=Ann;name@2=Eve;name@3=-;")
      << "the row past the last record draws empty and loads nothing";
  EXPECT_EQ(CurrentName(), "Bob") << "drawing puts the current record back";
  EXPECT_EQ(GetTableState(table_)->modified, 0);
  EXPECT_EQ(list_->drawRow, -1);

  ClearLog();
  // One row height of scroll makes row 1 the first visible one. The selection ends at row 2, so
  // rows 3 and 4 draw empty and raise no event.
  list_->scrollV = 20;
  Draw();
  EXPECT_EQ(Log(), "F5=Bob;F8=Ann;F8=Eve;") << "scrolled by a row: rows 1 to 4";
  EXPECT_EQ(gDrawn,
            "hdr@-1=Bob;brk@-1=Bob;ftr@-1=Bob;"
            "name@1=Ann;name@2=Eve;name@3=-;name@4=-;");

  ClearLog();
  list_->scrollV = 0;
  // The rows begin at 20, so the strip from 40 to 60 is row (40 - 20) / 20 = 1. The header event
  // still runs, although the header itself is outside the region.
  Draw(Rect{40, 0, 60, 240});
  EXPECT_EQ(Log(), "F5=Bob;F8=Ann;") << "only the rows the region meets load";
  EXPECT_EQ(gDrawn, "name@1=Ann;");
}

// Adding a number and a text makes the method fail. A failed header event stops only the events,
// so every row still draws; a failed row event also ends that drawing after its own row, so Eve
// and the empty row are missing.
TEST_F(ListDrawTest, AFailedEventStopsItsEventsForLaterDrawings) {
  struct Case {
    const char* what;
    std::vector<std::string> failing;
    std::string firstLog, firstDrawn;
  };
  const std::string bands = "hdr@-1=Bob;brk@-1=Bob;ftr@-1=Bob;";
  const std::string allRows = "name@0=Cid;name@1=Ann;name@2=Eve;name@3=-;";
  const Case cases[] = {
      {"the header event fails: no row event either, the rows all draw",
       {"If (FORM EVENT=5)", "$0:=1+\"a\"", "End if"},
       "F5=Bob;",
       bands + allRows},
      {"the second row's event fails: the drawing stops at that row",
       {"If (FORM EVENT=8)", "If ([People]Name=\"Ann\")", "$0:=1+\"a\"", "End if", "End if"},
       "F5=Bob;F8=Cid;F8=Ann;",
       bands + "name@0=Cid;name@1=Ann;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenList(Logger("F", c.failing), Bit(5) | Bit(8));
    ClearLog();
    Draw();
    EXPECT_EQ(Log(), c.firstLog);
    EXPECT_EQ(gDrawn, c.firstDrawn);
    // The same flag is set whether the header or a row event failed, and it stays with the list.
    // That is why the second drawing runs no event yet draws all rows.
    EXPECT_EQ(list_->headerStopped, 1);
    EXPECT_EQ(CurrentName(), "Bob");
    ClearLog();
    Draw();
    EXPECT_EQ(Log(), "") << "neither event runs again";
    EXPECT_EQ(gDrawn, bands + allRows);
  }
}

// ALERT fails inside either event, and the log shows where things stopped: in the row case Cid's
// event is the last one, with none for Ann or Eve.
TEST_F(ListDrawTest, DialogsRefuseWhileAHeaderOrRowEventRuns) {
  struct Case {
    const char* what;
    SInt32 event;
    std::string log;
  };
  const Case cases[] = {
      {"in the header event", 5, "F5=Bob;"},
      {"in a row event", 8, "F5=Bob;F8=Cid;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenList(
        Logger("F", {"If (FORM EVENT=" + std::to_string(c.event) + ")", "ALERT(\"no\")", "End if"}),
        Bit(5) | Bit(8));
    ClearLog();
    Draw();
    EXPECT_EQ(Log(), c.log) << "the alert's error ends the events";
    EXPECT_EQ(list_->headerStopped, 1);
    const shell::taskuser* process = shell::CurrentProcessRecord();
    ASSERT_NE(process, nullptr);
    // Both flags belong to the process and not to the list, so they have to come down even when
    // the event ended with an error; otherwise they would outlast this drawing.
    EXPECT_EQ(process->headerDrawing, 0) << "the flags are down after the events";
    EXPECT_EQ(process->rowDisplayInProgress, 0);
  }
}

// Bob stays current throughout, so every row shows "Bob", even row 3, which has no record. The
// bands report row 1 and not -1 because the open row remains the drawing row.
TEST_F(ListDrawTest, WithARowOpenTheOtherRowsDrawWithoutLoadingOrEvents) {
  OpenList(Logger("F"), Bit(5) | Bit(8));
  Draw();
  ClearLog();
  list_->entryRow = 1;
  list_->drawRow = 1;
  Draw();
  EXPECT_EQ(Log(), "") << "no header event, no row event";
  EXPECT_EQ(gDrawn,
            "hdr@1=Bob;brk@1=Bob;ftr@1=Bob;"
            "name@0=Bob;name@1=Bob;name@2=Bob;name@3=Bob;")
      << "no row's record was loaded";
  EXPECT_EQ(list_->drawRow, 1) << "the open row stays the drawing row";
}

TEST_F(ListDrawTest, SelectedRowsInvertUnlessOpenOrBeingOpened) {
  struct Case {
    const char* what;
    SInt32 selected, entry, opening;
    UInt8 redrawHighlight;
    std::string inverted;
  };
  const Case cases[] = {
      {"nothing selected", -1, -1, -1, 0, "...."},
      {"the second row", 1, -1, -1, 0, ".#.."},
      {"the selected row is open for entry", 1, 1, -1, 0, "...."},
      {"another row is open", 1, 2, -1, 0, ".#.."},
      {"the selected row is being opened", 1, -1, 1, 0, "...."},
      {"the objects draw the highlight themselves", 1, -1, -1, 1, "...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenList();
    // In mode 1 the selected row is the one in singleRow, and -1 stands for none. The table's
    // highlight set plays no part in these cases.
    list_->selectionMode = 1;
    list_->singleRow = c.selected;
    list_->redrawHighlight = c.redrawHighlight;
    // A row opens on a list already drawn: its snapshot of the rows holds.
    Draw();
    // The open and opening rows are set only after the first drawing, and each suppresses the
    // inversion of its own row alone: with row 2 open, selected row 1 still inverts.
    list_->entryRow = c.entry;
    list_->openingRow = c.opening;
    Draw();
    EXPECT_EQ(InvertedRows(), c.inverted);
  }
}

TEST_F(ListDrawTest, TheHighlightedRowsInvertAndASecondInversionTakesItOff) {
  OpenList();
  // In mode 2 the highlighted records come from the table's user set, which holds record numbers
  // and not rows. A highlighted record therefore keeps its highlight wherever it stands in the
  // selection.
  list_->selectionMode = 2;
  VUserSet* set = GetUserSet(table_);
  ASSERT_NE(set, nullptr);
  set->Empty();
  struct Case {
    const char* what;
    std::vector<int> highlighted;  // indexes of records_
    SInt32 scroll;
    std::string inverted;
  };
  // With the selection Cid, Ann, Eve, the set {Ann, Eve} falls on rows 1 and 2. Dee is in no row,
  // so nothing inverts. Scrolled by 20, Ann's row 1 becomes the first of the four visible rows.
  const Case cases[] = {
      {"an empty set inverts nothing", {}, 0, "...."},
      {"Ann and Eve: rows 1 and 2", {0, 4}, 0, ".##."},
      {"a record outside the selection inverts nothing", {3}, 0, "...."},
      {"scrolled by a row: Ann's row shows first", {0}, 20, "#..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set->Empty();
    for (int i : c.highlighted) ASSERT_EQ(set->Add(records_[size_t(i)]), noErr);
    list_->scrollV = c.scroll;
    const Rect all{0, 0, 140, 240};
    EraseRect(&all);
    // The inversion is called directly, without DrawList, on a freshly erased area, so the pixels
    // show its effect alone.
    InvertHighlightedListRows(*list_);
    EXPECT_EQ(InvertedRows(), c.inverted);
    InvertHighlightedListRows(*list_);
    EXPECT_EQ(InvertedRows(), "....") << "inverting again takes the highlight off";
  }
  set->Empty();
  ReleaseTableUserSet(*GetTableState(table_));
}

TEST_F(ListDrawTest, TheBandsBelowTheRowsAndTheObjectsThatAreNotRowObjects) {
  struct Case {
    const char* what;
    Rect region;
    bool footerToBottom;
    std::string drawn;
  };
  const Case cases[] = {
      {"a window list: the footer draws", {120, 0, 140, 240}, true, "ftr@-1=Bob;"},
      {"a subform: nothing in its footer", {120, 0, 140, 240}, false, ""},
      {"a subform's break band", {100, 0, 120, 240}, false, "brk@-1=Bob;"},
      {"the header alone", {0, 0, 20, 240}, true, "hdr@-1=Bob;stripe@-1=Bob;"},
      {"the rows: the stripe once over them, and again on the selected row it overlaps",
       {20, 0, 100, 240},
       true,
       "stripe@-1=Bob;name@0=Cid;stripe@0=Cid;name@1=Ann;name@2=Eve;name@3=-;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A filled stripe from the header into the rows: not a row object.
    OpenList(0, 0, {Obj{"stripe", 10, 60, 30, 100}});
    // Unfilled, the stripe would draw only in the single pass over the rows. Filled, it gets the
    // selected pass too, and so appears a second time on row 0, after that row's own object.
    ShapeObjectRecord::filled::Set(R("stripe"), 1);
    list_->selectionMode = 1;
    list_->singleRow = 0;
    Draw(c.region, c.footerToBottom);
    EXPECT_EQ(gDrawn, c.drawn);
  }
}

// The list scrolled by a row with its third record selected: Ann, Eve and
// two empty rows, Eve's inverted; header, break and footer in place.
TEST_F(ListDrawTest, AListAsDrawnAfterScrollingAndSelecting) {
  platform::sim::RegisterTestFont();
  gWriteNames = true;
  OpenList();
  list_->selectionMode = 1;
  // The selected row counts from the start of the selection and not from the top of the area: row
  // 2, scrolled by one, shows as the second visible row.
  list_->singleRow = 2;
  list_->redrawHighlight = 0;
  list_->scrollV = 20;
  Draw();
  EXPECT_EQ(InvertedRows(), ".#..") << "Ann's row first, then Eve's";
  platform::draw::test::ExpectPortMatchesGolden(world_, "list-form-scrolled-selected",
                                                "forms/entry/ui/testdata/golden");
  // The test font was registered by this test alone, so it is removed here; TearDown switches the
  // writing of names off.
  platform::sim::ResetFonts();
}

// Field values go through the value drawer on every row but the one open
// for entry, whose field draws through its text frame.
TEST_F(ListDrawTest, RowValuesGoThroughTheValueDrawerExceptOnTheOpenRow) {
  // The same function now serves two hooks, so gDrawn mixes the entries of field values with those
  // of the other objects. The loop below keeps only those of f1.
  FormLayoutServices().drawObjectValue = NoteDrawn;
  Obj field{"f1", 22, 60, 38, 150, kFieldObject};
  struct Case {
    const char* what;
    SInt32 entryRow;
    std::string drawn;
  };
  const Case cases[] = {
      {"no row open", -1, "f1@0=Cid;f1@1=Ann;f1@2=Eve;f1@3=-;"},
      {"the second row open", 1, "f1@0=Bob;f1@2=Bob;f1@3=Bob;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenList(0, 0, {field});
    FieldObjectRecord::fieldNumber::Set(R("f1"), recordtest::kAlpha);
    Draw();
    // The row is opened after a full drawing, as in the inversion test. No record is loaded then,
    // so the other rows show Bob, and row 1 has no entry because its field does not use the value
    // drawer.
    list_->entryRow = c.entryRow;
    list_->drawRow = c.entryRow;
    Draw(Rect{20, 0, 100, 240});
    std::string values;
    // Cuts out each piece from "f1@" up to and including the next semicolon, such as "f1@0=Cid;",
    // and keeps them in drawing order.
    for (size_t at = gDrawn.find("f1@"); at != std::string::npos; at = gDrawn.find("f1@", at + 1))
      values += gDrawn.substr(at, gDrawn.find(';', at) + 1 - at);
    EXPECT_EQ(values, c.drawn);
  }
}

// Objects that draw the highlight themselves ask whether the row drawn is
// selected: in mode 2 the answer comes from the snapshot of the visible
// rows, not from the set, until the next refresh.
TEST_F(ListDrawTest, TheDrawnRowIsHighlightedFromTheVisibleRowsSnapshot) {
  OpenList();
  list_->selectionMode = 2;
  VUserSet* set = GetUserSet(table_);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Add(records_[0]), noErr);  // Ann, row 1
  ASSERT_EQ(set->Add(records_[4]), noErr);  // Eve, row 2
  // The set was filled after the list was opened, so the snapshot has to be taken again before it
  // can show Ann and Eve.
  list_->RefreshVisibleSelection();
  EXPECT_EQ(list_->visibleFirst, 0);
  // Four rows fit in the area but only three have records, so the snapshot covers rows 0 to 2, and
  // row 3 in the cases below lies past its end.
  EXPECT_EQ(list_->visibleCount, 3);
  struct Case {
    const char* what;
    SInt32 drawRow, entryRow, openingRow;
    UInt8 redrawHighlight;
    bool highlighted;
  };
  // A true answer needs all conditions at once: a row being drawn, highlighted in the snapshot,
  // neither open nor being opened, and redrawHighlight on. Each false case breaks one of them.
  const Case cases[] = {
      {"no row being drawn", -1, -1, -1, 1, false},
      {"a selected row", 1, -1, -1, 1, true},
      {"an unselected row", 0, -1, -1, 1, false},
      {"the selected row open for entry", 1, 1, -1, 1, false},
      {"the selected row being opened", 2, -1, 2, 1, false},
      {"rows inverted instead", 1, -1, -1, 0, false},
      {"a row past the snapshot", 3, -1, -1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list_->drawRow = c.drawRow;
    list_->entryRow = c.entryRow;
    list_->openingRow = c.openingRow;
    list_->redrawHighlight = c.redrawHighlight;
    EXPECT_EQ(list_->IsDrawRowHighlighted(), c.highlighted);
  }
  // Returns to the one state that answered true, so that the change in the set is the only thing
  // that can alter the answer.
  list_->drawRow = 1;
  list_->entryRow = list_->openingRow = -1;
  list_->redrawHighlight = 1;
  ASSERT_EQ(set->Remove(records_[0]), noErr);
  EXPECT_TRUE(list_->IsDrawRowHighlighted()) << "the snapshot holds until the next refresh";
  list_->RefreshVisibleSelection();
  EXPECT_FALSE(list_->IsDrawRowHighlighted());
  list_->drawRow = -1;
  set->Empty();
  ReleaseTableUserSet(*GetTableState(table_));
}

}  // namespace
}  // namespace forms::list_drawing_test
