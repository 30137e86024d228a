/*
 * Checks the geometry, row mapping, selection, synchronisation and scrolling of a list form
 * against tables of cases with fixed pixel values. The fixture stores 30 records, selects them in
 * an order that differs from their numbers and opens a list with known markers and area over them;
 * an event sink in place of the input context logs what the list raises. Tests drive the list
 * through its methods and public fields, and some change the table's selection or highlight set
 * directly so that Synchronize has something to find. Each list must be deleted before the table
 * state under it is reset.
 */
#include "forms/entry/ui/VFormListContext.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sets/VUserSet.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/FormsRuntimeState.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "forms/runtime/ui/VFormObject.h"
#include "language/core/ResetForTests.h"
#include "language/core/TableFormRefs.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/ResetForTests.h"
#include "platform/draw/Regions.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {
namespace {

using test::BuildForm;
using test::Obj;

// The list's own events, in order, as "event:subform?" (the context that
// receives them stands in for the window's input context).
class EventSink : public VFormContext {
 public:
  EventSink() : VFormContext(nullptr, false) {}
  // Logs the event and answers 0 for it. The suffix "s" appears when a subform comes with the
  // event, so an expected "31" or "4" also states that the list passed no subform.
  SInt32 RunObjectAndFormEvent(SInt32 event, VFormObject*, VFormContext* subform, bool) override {
    events.push_back(std::to_string(event) + (subform != nullptr ? "s" : ""));
    return 0;
  }
  std::vector<std::string> events;
};

class TestList : public VFormListContext {
 public:
  // VFormContext is a virtual base, so the most derived class constructs it: the arguments given
  // here are the ones that count, and the initializer for it inside VFormListContext's constructor
  // is skipped for a TestList.
  explicit TestList(TableStructure* t) : VFormContext(t, true), VFormListContext(t) {}
  // Redirects the list's events to the sink. It answers null until Open sets the sink, so a list
  // made directly with new, as in the 100,000-row test, has no receiver for events.
  VFormContext* GetInputFormContext() override { return sink; }
  EventSink* sink = nullptr;
};

// An object that logs its detaching and attaching.
std::string* gMoves = nullptr;
// The letter is logged before the base class runs, so the string holds the order of the calls:
// "DA" is one detach followed by one attach. With gMoves null the probe behaves like a plain
// object.
class MoveProbe : public VFormObject {
 public:
  using VFormObject::VFormObject;
  void Attach(SInt32 page) override {
    if (gMoves) *gMoves += "A";
    VFormObject::Attach(page);
  }
  void Detach(SInt32 page) override {
    if (gMoves) *gMoves += "D";
    VFormObject::Detach(page);
  }
};

// A data file with one table of 30 stored records (0-29), selected in an
// order of its own, and a list form over it: the form's area is 200 wide and
// 100 high at (10, 20); markers H 20, D 30, B 40, F 50. So R is (20, 10) -
// (120, 210), the rows area runs from 40 to 100 (six rows of 10), the break
// band from 100 to 110 and the footer from 110 to 120.
class ListContextTest : public SelectionTest {
 protected:
  // The order matters: the pseudo resource volume is set before the file is created on it, and the
  // preferences resource 'PRQ7' 0 exists before the first list is made, because tests change bytes
  // of it that the list's constructor and ClampBounds depend on. The table and its records come
  // last.
  void SetUp() override {
    SelectionTest::SetUp();
    ResetFormsRuntime();
    ResetFormObjectFactory();
    // Keeps long loops from yielding to the scheduler, which these tests do not start. The one
    // test about yielding clears the flag itself and sets it again at its end.
    shell::Scheduler().noSliceYield = 1;
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    AddPseudoResource(NewHandleClear(kStructurePrefsHeaderSize + kTableListEntrySize * 40), 'PRQ7',
                      0);
    platform::gProcessGlobals.processContext = &process_;
    table_ = AddTable(recordtest::EveryTypeTable(0));
    for (SInt32 i = 0; i < 30; ++i) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      ASSERT_EQ(SaveNewRecord(table_), noErr);
    }
    UnloadCurrentRecord(table_);
    // Rows show the records in this order: row r shows record order_[r].
    for (SInt32 i = 0; i < 30; ++i) order_.push_back((i * 7 + 3) % 30);
    // 7 and 30 have no common factor, so order_ holds each of the records 0 to 29 once. Row 0
    // shows record 3, row 4 record 1 and row 21 record 0; a mix-up of row and record numbers
    // therefore shows up in the results.
    ASSERT_EQ(SelectionFromList(table_, order_.data(), SInt32(order_.size())), noErr);
    shell::LanguageErrorCode() = 0;
  }
  // Undoes SetUp from the top down: the list goes first, while its table, resources and runtime
  // state still exist, then the record, the highlight set and the stores. The slot count at the
  // end proves that no list of the test kept a form slot.
  void TearDown() override {
    delete list_;
    list_ = nullptr;
    UnloadCurrentRecord(table_);
    if (TableState* state = GetTableState(table_)) ReleaseTableUserSet(*state);
    ResetFormObjectFactory();
    engine_records::ResetForTests();
    language::ResetForTests();
    platform::gProcessGlobals.processContext = nullptr;
    shell::LanguageErrorCode() = 0;
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    SetPseudoResVolume(nullptr);
    engine_structure::ResetForTests();
    SelectionTest::TearDown();
    shell::Scheduler() = shell::SchedulerState{};
    EXPECT_EQ(LiveFormSlotCount(), 0);
  }

  // The list over the table with the objects of page 1 (page 0 empty).
  TestList* Open(const std::vector<Obj>& objects = {}, SInt16 h = 20, SInt16 d = 30, SInt16 b = 40,
                 SInt16 f = 50) {
    // Deletes the list of an earlier call, so a test can call Open once per case and TearDown has
    // one list left to delete. Pointers from the earlier call, and objects found through Object,
    // are dead afterwards.
    delete list_;
    list_ = new TestList(OpenTableStructures().Structure(table_));
    list_->sink = &sink_;
    Handle form = BuildForm({{}, objects});
    list_->BuildFormObjects(form);
    list_->form = form;
    list_->SetCurrentPage(1);
    // The markers are stored directly, without ClampBounds, so the caller must pass them in order,
    // H <= D <= B <= F. Equal values are allowed: H = D gives a row height of 0.
    list_->markers[kHeaderMarker] = h;
    list_->markers[kDetailMarker] = d;
    list_->markers[kBreakMarker] = b;
    list_->markers[kFooterMarker] = f;
    list_->areaLeft = 10;
    list_->areaTop = 20;
    list_->areaWidth = 200;
    list_->areaHeight = 100;
    list_->redrawHighlight = 1;
    // The height of 30 rows of 10, whatever markers were passed. Synchronize works it out again
    // when the selection changes: after a selection of 10 rows it is 100.
    list_->scrollHeight = 30 * 10;
    return list_;
  }
  // Follows the chain of records on page 1 from its first one. The index is not checked, so it
  // must be below the number of objects given to Open.
  VFormObject* Object(int index) {
    Handle r = FormRecord::PageFirst(list_->form, 1);
    for (int i = 0; i < index; ++i) r = FormObjectRecord::next::GetHandle(r);
    return VFormObject::OfRecord(r);
  }
  VUserSet& Set() { return *GetUserSet(table_); }
  // The rows whose records the highlight set holds.
  std::vector<SInt32> SelectedRows() {
    // Asks the list row by row, so the answer follows the list's selectionMode; it lists the rows
    // of the highlight set in mode 2. Rows come out in ascending order, whatever order they were
    // selected in.
    std::vector<SInt32> out;
    for (SInt32 row = 0; row < SInt32(order_.size()); ++row)
      if (list_->IsRowSelected(row)) out.push_back(row);
    return out;
  }
  // Takes rows and stores their record numbers: rows 1 and 6 put records 10 and 15 into the set.
  // It goes past the list, whose highlightCounter then lags behind the set, just as after a change
  // by a method. A failed ASSERT leaves this helper but not the calling test.
  void Highlight(const std::vector<SInt32>& rows) {
    Set().ClearBits();
    for (SInt32 row : rows) {
      ASSERT_EQ(Set().Add(order_[size_t(row)]), noErr);
    }
  }

  // Prints top, left, bottom, right, the field order of Rect and of its brace initializers, and
  // not x before y.
  static std::string Str(const Rect& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) +
           "," + std::to_string(r.right);
  }

  SInt16 table_ = 0;
  std::vector<SInt32> order_;
  MemoryPseudoResVolume volume_;
  shell::taskuser process_;
  EventSink sink_;
  TestList* list_ = nullptr;
};

// The header hangs from the top of R and the other bands stand on its bottom. So H is at 20 + 20 =
// 40 in the window, but D is at 120 - (50 - 30) = 100 and not at 20 + 30 = 50; the rows area takes
// the 60 pixels between them.
TEST_F(ListContextTest, BandsAndRowsInTheWindow) {
  TestList* l = Open();
  Rect r;
  l->GetHeaderRect(&r);
  EXPECT_EQ(Str(r), "20,10,40,210");
  l->GetRowsRect(&r);
  EXPECT_EQ(Str(r), "40,10,100,210");
  l->GetBreakRect(&r);
  EXPECT_EQ(Str(r), "100,10,110,210");
  EXPECT_EQ(l->GetHeaderMarker(false), 40);
  EXPECT_EQ(l->GetDetailMarker(false), 100);
  EXPECT_EQ(l->GetBreakMarker(false), 110);
  EXPECT_EQ(l->GetFooterMarker(false), 120);
  EXPECT_EQ(l->GetHeaderMarker(true), 20);
  EXPECT_EQ(l->GetBandHeight(true), 10);
  EXPECT_EQ(l->GetBandHeight(false), 60);
  EXPECT_EQ(l->GetScrollStepV(), 10);
  l->GetScrollArea(&r, true, false);
  EXPECT_EQ(Str(r), "20,10,110,210") << "the horizontal bar scrolls down to the break band";
  l->GetScrollArea(&r, false, true);
  EXPECT_EQ(Str(r), "40,10,100,210") << "the vertical bar scrolls the rows only";
  SInt32 w = 0, h = 0;
  l->GetLargestPageSize(&w, &h);
  EXPECT_EQ(h, 300) << "30 records of 10";

  // A window shorter than the bands below D: the break band slides up to
  // R.top + (B - D) at most, the rows area shrinks to nothing.
  l->areaHeight = 15;
  l->GetRowsRect(&r);
  EXPECT_EQ(Str(r), "35,10,35,210");
  l->GetBreakRect(&r);
  EXPECT_EQ(Str(r), "20,10,30,210");
}

TEST_F(ListContextTest, RowRectanglesHitTestsAndRowRangesByScrollOffset) {
  struct Case {
    const char* what;
    SInt32 scrollV;
    SInt32 row;
    std::string rect;
  };
  // Before clipping, a row's top is 40 + row * 10 - scrollV. Row 0 scrolled by 5 spans 35 to 45
  // and is cut to 40 to 45; row 9 scrolled by 100 ends at 40, where the rows area starts, and
  // gives zeros. For the rows near 2^31 the product no longer fits 32 bits.
  const Case rects[] = {
      {"first row", 0, 0, "40,10,50,210"},
      {"last visible row", 0, 5, "90,10,100,210"},
      {"below the rows area", 0, 6, "0,0,0,0"},
      {"half scrolled out at the top", 5, 0, "40,10,45,210"},
      {"scrolled into view", 100, 10, "40,10,50,210"},
      {"scrolled out above", 100, 9, "0,0,0,0"},
      {"negative row", 0, -1, "0,0,0,0"},
      {"past the selection", 0, 30, "0,0,0,0"},
      {"near 2^31", 0, INT32_MAX, "0,0,0,0"},
      {"near 2^31 scrolled far", INT32_MAX - 5, INT32_MAX - 1, "0,0,0,0"},
  };
  TestList* l = Open();
  for (const Case& c : rects) {
    SCOPED_TRACE(c.what);
    l->scrollV = c.scrollV;
    Rect r;
    l->GetRowRect(&r, c.row);
    EXPECT_EQ(Str(r), c.rect);
  }

  struct Hit {
    const char* what;
    SInt32 scrollV;
    SInt32 records;
    SInt16 v;
    SInt32 code;
    SInt32 row;
  };
  const Hit hits[] = {
      {"in the header", 0, 30, 30, 0, -1},
      {"first row", 0, 30, 40, 1, 0},
      {"row 3", 0, 30, 75, 1, 3},
      {"scrolled: row 12", 100, 30, 65, 1, 12},
      {"in the break band", 0, 30, 105, 0, -1},
      {"below the last record", 0, 3, 75, 2, -1},
      {"just below the last record", 0, 3, 70, 2, -1},
      {"last pixel of the last record", 0, 3, 69, 1, 2},
      {"an empty selection", 0, 0, 45, 2, -1},
  };
  for (const Hit& c : hits) {
    SCOPED_TRACE(c.what);
    // Selects the first c.records rows again for each case, since HitTestRow compares with the
    // list's real row count. The point 65 scrolled by 100 is (65 - 40 + 100) / 10 = row 12; with 3
    // records the point 70 falls on row 3, which does not exist, and gives code 2.
    ASSERT_EQ(SelectionFromList(table_, order_.data(), c.records), noErr);
    l->scrollV = c.scrollV;
    // 99 is no result of these cases, so the check below also proves that the row is written when
    // the answer is 0 or 2.
    SInt32 row = 99;
    EXPECT_EQ(l->HitTestRow(Point{c.v, 50}, false, nullptr, &row), c.code);
    EXPECT_EQ(row, c.row);
  }
  ASSERT_EQ(SelectionFromList(table_, order_.data(), 30), noErr);

  struct Range {
    const char* what;
    SInt32 scrollV;
    SInt32 records;
    Rect rect;
    SInt32 first, count, spanned;
  };
  // first and spanned come from the geometry alone; count is cut to the records. The rectangle
  // from 45 to 55 covers offsets 5 to 15 and so touches rows 0 and 1. With 4 records the rectangle
  // at 90 still answers first 5 and spanned 1, but count 0, so a caller must look at count before
  // using first.
  const Range ranges[] = {
      {"the rows area", 0, 30, {40, 10, 100, 210}, 0, 6, 6},
      {"a rectangle starting inside a row reaches one row further",
       0,
       30,
       {45, 10, 55, 210},
       0,
       2,
       2},
      {"scrolled into a row", 5, 30, {40, 10, 100, 210}, 0, 7, 7},
      {"more rows than records", 0, 4, {40, 10, 100, 210}, 0, 4, 6},
      {"past the records", 0, 4, {90, 10, 100, 210}, 5, 0, 1},
      {"scrolled down", 200, 30, {40, 10, 100, 210}, 20, 6, 6},
  };
  for (const Range& c : ranges) {
    SCOPED_TRACE(c.what);
    l->scrollV = c.scrollV;
    SInt32 first = -9, count = -9, spanned = -9;
    EXPECT_EQ(l->GetRowsInRect(c.rect, c.records, &first, &count, &spanned), 10);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(spanned, c.spanned);
  }
}

TEST_F(ListContextTest, ARowHeightOfZeroAnswersBelowTheLastRecordEverywhere) {
  TestList* l = Open({}, 20, 20, 40, 50);
  // With D = 20 the rows area ends at 120 - (50 - 20) = 90, so 40 and 89 are its first and last
  // pixel and 55 lies between. The hit test has to answer without dividing by the row height of 0.
  for (SInt16 v : {40, 55, 89}) {
    SCOPED_TRACE(v);
    SInt32 row = 99;
    EXPECT_EQ(l->HitTestRow(Point{v, 50}, false, nullptr, &row), 2);
    EXPECT_EQ(row, -1);
  }
  SInt32 first = 0, count = 0, spanned = 0;
  EXPECT_EQ(l->GetRowsInRect(Rect{40, 10, 50, 210}, 30, &first, &count, &spanned), 1)
      << "ranges are computed with a height of 1";
  EXPECT_EQ(first, 0);
  EXPECT_EQ(spanned, 10);
  EXPECT_EQ(count, 10);
  SInt32 w = 0, h = 0;
  // The substitute height of 1 belongs to the range calculation. The page height uses the real row
  // height, 30 * 0 = 0, and not 30.
  l->GetLargestPageSize(&w, &h);
  EXPECT_EQ(h, 0);
}

TEST_F(ListContextTest, FormRectanglesMapByBandAndRow) {
  struct Case {
    const char* what;
    Rect rect;
    SInt32 row;
    SInt32 drawRow;
    SInt32 scrollH, scrollV;
    std::string mapped;
  };
  // Each edge is mapped by the band it lies in. The rectangle from 5 to 35 starts in the header at
  // 20 + 5 = 25, but its bottom lies 5 below D and lands at 100 + 5 = 105, so the object stretches
  // with the window. On row 2 a top of 22 becomes 40 + 2 * 10 + (22 - 20) = 62.
  const Case cases[] = {
      {"header: not scrolled vertically", {5, 0, 15, 50}, -1, -1, 0, 100, "25,10,35,60"},
      {"header scrolled horizontally", {5, 0, 15, 50}, -1, -1, 5, 0, "25,5,35,55"},
      {"header reaching D follows the break band", {5, 0, 35, 50}, -1, -1, 0, 0, "25,10,105,60"},
      {"detail on row 2", {22, 0, 28, 50}, 2, -1, 0, 0, "62,10,68,60"},
      {"detail on row 12 scrolled by 100", {22, 0, 28, 50}, 12, -1, 0, 100, "62,10,68,60"},
      {"detail on the drawing row", {22, 0, 28, 50}, -1, 1, 0, 0, "52,10,58,60"},
      {"detail without a row: the rows area", {22, 0, 28, 50}, -1, -1, 0, 0, "40,10,100,60"},
      {"break", {32, 0, 38, 50}, -1, -1, 0, 100, "102,10,108,60"},
      {"footer: not scrolled horizontally", {42, 0, 48, 50}, -1, -1, 5, 100, "112,10,118,60"},
      {"a row near 2^31 stays off the window",
       {22, 0, 28, 50},
       INT32_MAX,
       -1,
       0,
       0,
       "32767,10,32767,60"},
      {"a negative row given is no row, whatever the drawing row",
       {22, 0, 28, 50},
       INT32_MIN + 1,
       5,
       0,
       0,
       "40,10,100,60"},
  };
  TestList* l = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    l->scrollH = c.scrollH;
    l->scrollV = c.scrollV;
    // The row -1 means that none was given, and drawRow then stands in: drawRow 1 maps the top to
    // 52. Another negative row does not fall back on it, which the last case shows with drawRow 5.
    l->drawRow = c.drawRow;
    Rect out;
    l->MapFormRect(&out, c.rect, c.row);
    EXPECT_EQ(Str(out), c.mapped);
  }
  l->drawRow = -1;
}

TEST_F(ListContextTest, SelectionModeTwoOverTheHighlightSet) {
  // Records of rows: order_ = 3, 10, 17, 24, 1, 8, 15, ... Their numbers do
  // not follow the rows, so the lowest record of the set is not the first
  // selected row.
  struct Case {
    const char* what;
    std::vector<SInt32> before;
    SInt32 row;
    SInt32 how;
    std::vector<SInt32> after;
    bool changed;
  };
  const Case cases[] = {
      {"plain click selects only the row", {1, 6}, 3, VFormListContext::kSelectPlain, {3}, true},
      {"plain click on the only selected row changes nothing",
       {3},
       3,
       VFormListContext::kSelectPlain,
       {3},
       false},
      {"toggle adds", {1}, 3, VFormListContext::kSelectToggle, {1, 3}, true},
      {"toggle removes", {1, 3}, 3, VFormListContext::kSelectToggle, {1}, true},
      // Row 4 holds record 1, the lowest: the range runs from row 4 to row 2,
      // not from row 6 (clicked last); row 6 stays selected.
      {"shift extends from the lowest record",
       {6, 4},
       2,
       VFormListContext::kSelectExtend,
       {2, 3, 4, 6},
       true},
      {"shift downwards keeps rows outside the range",
       {0, 4},
       7,
       VFormListContext::kSelectExtend,
       {0, 4, 5, 6, 7},
       true},
      {"shift over an empty set starts at row 0",
       {},
       2,
       VFormListContext::kSelectExtend,
       {0, 1, 2},
       true},
  };
  TestList* l = Open();
  l->selectionMode = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Highlight(c.before);
    // Highlight changed the set without the list, so the counter is brought level first. After
    // SelectRow the two must be equal again, or the next Synchronize would take the list's own
    // click for a change from outside and redraw everything.
    l->highlightCounter = Set().ChangeCount();
    sink_.events.clear();
    // Event 31 is expected before event 4 and just when the selection changed; event 4 comes with
    // every click that notifies, even one on the row that is already the only selected one.
    l->SelectRow(c.row, c.how, true);
    EXPECT_EQ(SelectedRows(), c.after);
    const std::vector<std::string> expected =
        c.changed ? std::vector<std::string>{"31", "4"} : std::vector<std::string>{"4"};
    EXPECT_EQ(sink_.events, expected);
    EXPECT_EQ(l->highlightCounter, Set().ChangeCount())
        << "the list's own change is no change from outside";
  }
}

TEST_F(ListContextTest, FirstAndLastSelectedRowsAndTheCountsByMode) {
  struct Case {
    const char* what;
    SInt32 mode;
    std::vector<SInt32> highlighted;  // records, mode 2
    SInt32 singleRow, entryRow;
    SInt32 first, last, count;
    bool empty;
  };
  // singleRow 4 and entryRow 2 are set together to show which field a mode reads: mode 1 answers 4
  // and mode 0 answers 2, and both ignore the highlighted record 17. In mode 2 the count is that
  // of the set, so records 23 and 0 count as 2 although no row shows them, and the first row is
  // then the row count, 20.
  const Case cases[] = {
      {"mode 2: rows 2 and 5", 2, {17, 8}, -1, -1, 2, 5, 2, false},
      {"mode 2: an empty set", 2, {}, -1, -1, -1, -1, 0, true},
      // Records 23 and 0 (rows 20 and 21) are outside the selection of 20 rows.
      {"mode 2: records none of which is selected", 2, {23, 0}, -1, -1, 20, -1, 2, false},
      {"mode 1", 1, {17}, 4, 2, 4, 4, 1, false},
      {"mode 1 with none", 1, {}, -1, 2, -1, -1, 0, true},
      {"mode 0: the open row", 0, {17}, 4, 2, 2, 2, 1, false},
      {"mode 0 with no open row", 0, {}, 4, -1, -1, -1, 0, true},
  };
  TestList* l = Open();
  // Twenty rows: order_[0..19].
  ASSERT_EQ(SelectionFromList(table_, order_.data(), 20), noErr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    l->selectionMode = c.mode;
    l->singleRow = c.singleRow;
    l->entryRow = c.entryRow;
    Set().ClearBits();
    for (SInt32 r : c.highlighted) {
      ASSERT_EQ(Set().Add(r), noErr);
    }
    EXPECT_EQ(l->GetFirstSelectedRow(), c.first);
    EXPECT_EQ(l->GetLastSelectedRow(), c.last);
    EXPECT_EQ(l->GetSelectedCount(), c.count);
    EXPECT_EQ(l->IsSelectionEmpty(), c.empty);
  }
  l->entryRow = -1;
}

TEST_F(ListContextTest, SelectionModeOneLoadsTheRowAndFollowsTheCurrentRecord) {
  TestList* l = Open();
  l->selectionMode = 1;
  // In mode 1 selecting a row also makes its record current and loads it: row 4 brings in record
  // 1. The selection can therefore follow the table's current record and the other way round.
  l->SelectRow(4, VFormListContext::kSelectPlain, true);
  EXPECT_EQ(l->singleRow, 4);
  EXPECT_EQ(l->tableContext->GetCurrentRow(), 4);
  ASSERT_NE(GetTableState(table_)->record, nullptr);
  EXPECT_EQ(GetTableState(table_)->record->recordNumber, order_[4]);
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"31", "4"}));
  sink_.events.clear();
  l->SelectRow(4, VFormListContext::kSelectPlain, true);
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"4"})) << "the same row is no change";
  l->SelectRow(4, VFormListContext::kSelectToggle, false);
  EXPECT_EQ(l->singleRow, -1) << "a toggle on the selected row deselects";

  // A method makes another row current: the next synchronisation selects it.
  l->selectionStamp = l->tableContext->GetChangeStamp();
  // The stamp was copied just before, so the new current row is the one difference Synchronize can
  // find. It moves singleRow to 7 and answers false, because a change of the current row alone
  // needs no full redraw.
  ASSERT_TRUE(l->tableContext->LoadRow(7, false, false));
  EXPECT_FALSE(l->Synchronize());
  EXPECT_EQ(l->singleRow, 7);
  // The selection itself changed: a full redraw.
  ASSERT_EQ(SelectionFromList(table_, order_.data(), 10), noErr);
  EXPECT_TRUE(l->Synchronize());
  EXPECT_EQ(l->scrollHeight, 100);
}

TEST_F(ListContextTest, SynchronizeClosesARowWhoseRecordWasReplacedWithoutSavingIt) {
  struct Case {
    const char* what;
    bool replace;
    bool stillOpen;
  };
  const Case cases[] = {{"the row's record is still current", false, true},
                        {"a method made another record current", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestList* l = Open();
    l->selectionMode = 1;
    ASSERT_TRUE(l->tableContext->LoadRow(2, false, false));
    l->singleRow = 2;
    l->selectionStamp = l->tableContext->GetChangeStamp();
    // Puts the list into the state of an open row by hand: entryRow and drawRow name the row, and
    // entryRecord keeps the stamp of the record loaded for it. Loading record 6 (order_[9])
    // afterwards changes the record under the open row, and both rows must go back to -1.
    l->entryRow = l->drawRow = 2;
    l->entryRecord = SInt16(GetContextRecordStamp(*GetTableState(table_)));
    if (c.replace) {
      ASSERT_EQ(GotoRecord(order_[9], table_), noErr);
    }
    l->Synchronize();
    EXPECT_EQ(l->entryRow, c.stillOpen ? 2 : -1);
    EXPECT_EQ(l->drawRow, c.stillOpen ? 2 : -1);
    // Releases the record so that the next case starts with none loaded and its own LoadRow
    // decides which record is current.
    UnloadCurrentRecord(table_);
  }
}

TEST_F(ListContextTest,
       SynchronizeFollowsTheSelectionAndTheHighlightSetAndCarriesOutScrollRequests) {
  TestList* l = Open();
  // Mode 0: a new selection deselects and scrolls back to the first row.
  l->selectionMode = 0;
  l->selectionStamp = l->tableContext->GetChangeStamp();
  l->scrollV = 120;
  EXPECT_FALSE(l->Synchronize());
  EXPECT_EQ(l->scrollV, 120);
  // The same 30 records in the same order still count as a new selection. The list goes by the
  // change stamp and not by comparing rows, so it redraws and scrolls back to 0.
  ASSERT_EQ(SelectionFromList(table_, order_.data(), 30), noErr);
  EXPECT_TRUE(l->Synchronize());
  EXPECT_EQ(l->scrollV, 0);

  // Mode 2: a change of the set made elsewhere redraws; with its request to
  // show its first record, the list scrolls it to the top.
  l->selectionMode = 2;
  l->highlightCounter = Set().ChangeCount();
  EXPECT_FALSE(l->Synchronize());
  Highlight({15});
  // A change of the set by itself redraws; this flag adds the scrolling. Row 15 at the top means
  // 15 * 10 = 150. The flag is cleared afterwards so that the requests below are the one thing
  // that moves the list.
  Set().showFirstRecord = 1;
  EXPECT_TRUE(l->Synchronize());
  EXPECT_EQ(l->scrollV, 150);
  Set().showFirstRecord = 0;

  struct Request {
    const char* what;
    SInt32 start;
    SInt32 row;
    bool toTop;
    SInt32 scrollV;
  };
  // Request rows count from 1. Row 20 is index 19 with its band at 230 to 240, so 140 would just
  // show it and 150 leaves one row as margin. Row 15 is still highlighted: as the first selected
  // row it goes to 150 with and without toTop, although 100 would make it visible. Invalid rows
  // leave scrollV as it was, but the request is used up all the same.
  const Request requests[] = {
      {"show row 20 (from 1): scrolled up to it with the margin", 0, 20, false, 150},
      {"a row already shown stays", 150, 20, false, 150},
      {"row 3 to the top", 0, 3, true, 20},
      {"the first selected row to the top", 0, -1, true, 150},
      {"the first selected row shown", 0, -1, false, 150},
      {"a row past the selection to the top does nothing", 40, 31, true, 40},
      {"a row near 2^31 does nothing", 40, INT32_MAX, false, 40},
      {"a negative row does nothing", 40, -7, true, 40},
  };
  for (const Request& c : requests) {
    SCOPED_TRACE(c.what);
    l->scrollV = c.start;
    l->RequestScroll(c.row, c.toTop);
    l->Synchronize();
    EXPECT_EQ(l->scrollV, c.scrollV);
    EXPECT_EQ(l->scrollRequestKind, 0);
    EXPECT_EQ(l->scrollRequestRow, -1);
  }
}

TEST_F(ListContextTest, TheSearchForTheFirstSelectedRowYieldsEvery256Rows) {
  // 100,000 rows, only the last one selected; another process of the
  // scheduler runs while the search walks them.
  const SInt16 big = AddSlotsTable(100000);
  // The records run backwards, so row 99999 shows record 0, the lowest of the table. The forward
  // search has to pass every other row before it meets the one record in the set.
  std::vector<SInt32> records(100000);
  for (SInt32 i = 0; i < 100000; ++i) records[size_t(i)] = 99999 - i;
  ASSERT_EQ(SelectionFromList(big, records.data(), SInt32(records.size())), noErr);
  delete list_;
  list_ = new TestList(OpenTableStructures().Structure(big));
  list_->selectionMode = 2;
  VUserSet* set = GetUserSet(big);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Add(0), noErr);

  platform::ManualClock clock;
  platform::sim::ManualEventSource source(clock);
  platform::SetClock(&clock);
  platform::SetEventSource(&source);
  shell::InitScheduler();
  shell::Scheduler().noSliceYield = 0;
  // Static because a lambda without captures, which can turn into a plain function pointer, may
  // still use it. It is set to 0 separately since the initial value would not come back if the
  // test ran twice in one program.
  static int runs;
  runs = 0;
  shell::NewProcessEntry(
      [] {
        for (;;) {
          ++runs;
          shell::YieldToMainFiber();
        }
      },
      1, 0, 0);
  platform::gProcessGlobals.processContext = &process_;
  // The other process gets its turns inside this call, so processContext is set again after it and
  // before the next call that depends on the running process's highlight set.
  EXPECT_EQ(list_->GetFirstSelectedRow(), 99999);
  platform::gProcessGlobals.processContext = &process_;
  // 99999 / 256 is 390, the least number of turns the other process gets when the search yields
  // after each 256 rows. The search for the last row starts at the end, matches on its first step
  // and gives no turn at all.
  EXPECT_GE(runs, 99999 / 256) << "the other process ran while the rows were searched";
  const int afterFirst = runs;
  EXPECT_EQ(list_->GetLastSelectedRow(), 99999);
  platform::gProcessGlobals.processContext = &process_;
  EXPECT_EQ(runs, afterFirst) << "the last row matches at once";
  shell::Scheduler().noSliceYield = 1;
  // Done here and not left to TearDown: the list and the set belong to the big table, while
  // TearDown releases the set of table_, and the scheduler and the clock are reset below. list_ is
  // set to null so that TearDown does not delete it again.
  delete list_;
  list_ = nullptr;
  if (TableState* state = GetTableState(big)) ReleaseTableUserSet(*state);
  shell::ResetForTests();
  platform::ResetForTests();
}

TEST_F(ListContextTest, BandFiltersAndBandMovesOfTheObjects) {
  // header, wholly inside the detail band, overlapping header and detail,
  // break, footer.
  Open({{"H", 5, 0, 15, 50},
        {"D", 22, 0, 28, 50},
        {"HD", 15, 60, 25, 90},
        {"B", 32, 0, 38, 50},
        {"F", 42, 0, 48, 50}});
  struct Case {
    UInt32 filter;
    std::string matching;
  };
  // Without 0x20 an object must lie wholly in the band: 0x1 finds H and 0x2 finds D, while HD
  // matches neither. Adding 0x20 makes overlapping enough, so HD joins both. 0x12 gives the
  // complement of 0x2, everything but D, and HD is part of it.
  const Case cases[] = {
      {0xFFFFFFFFu, "H D HD B F "},
      {0xF, "H D HD B F "},
      {0x12, "H HD B F "},
      {0x2, "D "},
      {0x22, "D HD "},
      {0x1, "H "},
      {0x21, "H HD "},
      {0x4, "B "},
      {0x8, "F "},
      {0x9, "H F "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    std::string matching;
    for (int i = 0; i < 5; ++i) {
      VFormObject* o = Object(i);
      Str255 name;
      FormObjectRecord::name::Get(o->GetObjectRecord(), name);
      // Str255 holds its length in byte 0 and the characters from byte 1 on, without a closing
      // zero, so the string is built from pointer and length.
      if (o->MatchesBandFilter(c.filter))
        matching += std::string(reinterpret_cast<const char*>(name + 1), name[0]) + " ";
    }
    EXPECT_EQ(matching, c.matching);
  }
  // The clip of an object follows its band.
  EXPECT_EQ(Str(Object(1)->GetClipRect()), "40,10,100,210");
  EXPECT_EQ(Str(Object(0)->GetClipRect()), "20,10,40,210");
  EXPECT_EQ(Str(Object(4)->GetClipRect()), "100,10,120,210");

  // While a row's display events run, detail objects take no redraw mark;
  // the others do.
  process_.rowDisplayInProgress = 1;
  Object(1)->MarkDirty(true);
  Object(2)->MarkDirty(true);
  Object(0)->MarkDirty(true);
  EXPECT_FALSE(Object(1)->NeedsRedraw());
  EXPECT_FALSE(Object(2)->NeedsRedraw()) << "overlapping the detail band is enough";
  EXPECT_TRUE(Object(0)->NeedsRedraw());
  process_.rowDisplayInProgress = 0;
  Object(1)->MarkDirty(true);
  EXPECT_TRUE(Object(1)->NeedsRedraw());
}

TEST_F(ListContextTest, MovingAnObjectIntoTheDetailBandDetachesAndReattachesIt) {
  // The maker has to be replaced before Open, which creates the objects from the form's records.
  // TearDown resets the factory, so the probes do not reach other tests.
  FormObjectFactory().makers[size_t(FormObjectClass::kPlain)] = [](VFormContext* c, Handle record,
                                                                   SInt32 page) -> VFormObject* {
    return new MoveProbe(c, record, page);
  };
  std::string moves;
  gMoves = &moves;
  TestList* l = Open({{"H", 5, 0, 15, 50}});
  struct Case {
    const char* what;
    Rect to;
    std::string moves;
  };
  const Case cases[] = {
      {"within the header", {2, 0, 12, 50}, ""},
      {"into the detail band", {22, 0, 28, 50}, "DA"},
      {"within the detail band", {21, 0, 27, 50}, ""},
      {"back into the header", {5, 0, 15, 50}, "DA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the letters of the previous case and, in the first round, those logged while the list
    // was opened. The cases build on each other: each rectangle starts from the place where the
    // case before it left the object.
    moves.clear();
    EXPECT_TRUE(Object(0)->SetRect(c.to, false));
    EXPECT_EQ(moves, c.moves);
  }
  (void)l;
  // The list and its probe live on until TearDown, while the string is a local of this test.
  // Without this line a detach during the list's destruction would write into a string that no
  // longer exists.
  gMoves = nullptr;
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST_F(ListContextTest, TheHighlightOptionComesFromTheFormEntryOfItsFormat) {
  struct Case {
    const char* what;
    bool entry;
    UInt16 stamp;
    UInt8 version;
    UInt8 option;
    UInt8 expected;
  };
  // The option byte of the entry counts when the entry's stamp is 2004, or when the structure's
  // version is 15; 2003 with version 14 gives 0 although the byte is 1. Without an entry for the
  // form the result is 0 too.
  const Case cases[] = {
      {"an entry of the format that carries it", true, 2004, 14, 1, 1},
      {"that format with the option clear", true, 2004, 14, 0, 0},
      {"an older entry in a structure of version 15", true, 2003, 15, 1, 1},
      {"an older entry in an older structure", true, 2003, 14, 1, 0},
      {"no entry for the form", false, 2004, 15, 1, 0},
  };
  TableStructure* structure = OpenTableStructures().Structure(table_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8>& list = structure->formList;
    list.assign(language::kFormListHeaderSize + language::kFormListEntrySize, 0);
    platform::WriteBE16(list.data(), 1);
    UInt8* entry = list.data() + language::kFormListHeaderSize;
    // The form's number sits at offset 32 of the entry. With 7002 stored, the search for form 7001
    // finds nothing although the list holds an entry.
    platform::WriteBE16(entry + 32, c.entry ? 7001 : 7002);
    platform::WriteBE16(entry + 192, c.stamp);
    entry[208] = c.option;
    (*Get1PseudoResource('PRQ7', 0))[kPrFormatVersion] = char(c.version);
    TestList* l = Open();
    l->formId = 7001;
    // 9 is neither of the two possible results, so the check proves that ClampBounds wrote the
    // field and did not just leave the 1 set by Open.
    l->redrawHighlight = 9;
    l->ClampBounds(l->markers);
    EXPECT_EQ(l->redrawHighlight, c.expected);
  }
  structure->formList.clear();
}

TEST_F(ListContextTest, OnlyATableSubformsListOpensTransactionsByTheStructuresFlag) {
  struct Case {
    const char* what;
    bool flag;
    bool subform;
    bool subtable;
    UInt8 expected;
  };
  const Case cases[] = {
      {"a subform's list of a table with the flag", true, true, false, 1},
      {"without the flag", false, true, false, 0},
      {"a list in a window of its own", true, false, false, 0},
      {"a subform's list of a subtable", true, true, true, 0},
  };
  TableStructure* structure = OpenTableStructures().Structure(table_);
  VFormContext parent(structure, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (*Get1PseudoResource('PRQ7', 0))[kPrOptions3] = char(c.flag ? 0x80 : 0);
    TableStructure* shown = c.subtable ? structure->Subtable(recordtest::kLines) : structure;
    // The list is made after the preference byte is written, because startTransaction is settled
    // in the constructor. Changing the flag later would not show in an existing list.
    VFormListContext* l =
        c.subform ? new VFormListContext(shown, &parent) : new VFormListContext(shown);
    EXPECT_EQ(l->startTransaction, c.expected);
    EXPECT_EQ(l->parent, c.subform ? &parent : nullptr);
    delete l;
  }
}

TEST_F(ListContextTest, RowsScrollByCopyOnlyWhenTheDetailObjectsCoverTheRowBand) {
  struct Case {
    const char* what;
    bool redrawHighlight;
    std::vector<Obj> objects;
    bool copies;
    SInt16 left, right;
  };
  // left and right are in form coordinates: an object from 0 to 120 answers 0 and 120, not the 10
  // and 130 of the window. With no detail object the range is empty, 32000 to 0, and the copy is
  // still allowed. When it is refused, both still give the outer edges of the objects met.
  const Case cases[] = {
      {"inverted rows copy whatever the objects", false, {{"gap", 22, 0, 28, 50}}, true, 0, 32767},
      {"no object in the detail band", true, {{"head", 5, 0, 15, 50}}, true, 32000, 0},
      {"one object covering the band", true, {{"all", 20, 0, 30, 120}}, true, 0, 120},
      {"two objects side by side",
       true,
       {{"a", 20, 0, 30, 60}, {"b", 20, 60, 30, 120}},
       true,
       0,
       120},
      {"a gap between them", true, {{"a", 20, 0, 30, 50}, {"b", 20, 60, 30, 120}}, false, 0, 120},
      {"an object short of the band's height", true, {{"a", 22, 0, 30, 120}}, false, 0, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestList* l = Open(c.objects);
    l->redrawHighlight = c.redrawHighlight ? 1 : 0;
    // Each shape is marked as filled, so that it counts as opaque and the geometry alone decides
    // the result.
    for (int i = 0; i < int(c.objects.size()); ++i)
      ShapeObjectRecord::filled::Set(Object(i)->GetObjectRecord(), 1);
    SInt16 left = -1, right = -1;
    EXPECT_EQ(l->CanScrollRowsByCopy(&left, &right), c.copies);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

TEST_F(ListContextTest, ShowingARowObjectScrollsTheRowsUnlessARowIsOpen) {
  struct Case {
    const char* what;
    SInt32 row;
    SInt32 entryRow;
    SInt32 scrollV;
  };
  // Row 19 lies at 230 to 240 before scrolling; at 150 it comes to 80 to 90, inside the rows area
  // with one row below it. The third case asks for the same row while row 3 is open, and the list
  // must not move.
  const Case cases[] = {
      {"a row below the rows area", 19, -1, 150},
      {"a visible row", 2, -1, 0},
      {"with a row open the rows stay", 19, 3, 0},
  };
  TestList* l = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    l->scrollV = 0;
    l->entryRow = c.entryRow;
    l->ScrollToShow(Rect{22, 0, 28, 50}, c.row);
    EXPECT_EQ(l->scrollV, c.scrollV);
  }
  // The last case left row 3 open, which by itself stops the scrolling. Without this reset the
  // footer check below would pass for the wrong reason.
  l->entryRow = -1;
  // An object of the footer never scrolls the list.
  l->scrollV = 40;
  l->ScrollToShow(Rect{42, 0, 48, 50}, 19);
  EXPECT_EQ(l->scrollV, 40);
}

TEST_F(ListContextTest, SelectAllAndDeselectAll) {
  TestList* l = Open();
  l->selectionMode = 2;
  Highlight({4});
  // Starts from one selected row so that the event 31 expected below stands for a real change,
  // from row 4 alone to all 30 rows.
  l->SelectAllRows();
  EXPECT_EQ(l->GetSelectedCount(), 30);
  EXPECT_EQ(l->GetFirstSelectedRow(), 0);
  EXPECT_EQ(l->GetLastSelectedRow(), 29);
  EXPECT_EQ(l->highlightCounter, Set().ChangeCount());
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"31", "4"}));
  l->DeselectAll(true);
  EXPECT_TRUE(l->IsSelectionEmpty());
  EXPECT_EQ(l->highlightCounter, Set().ChangeCount());

  // Mode 1: the selected row's record is released.
  l->selectionMode = 1;
  // Notification is off because the record is the point here: the row is loaded through the table
  // context, and DeselectAll must then unload it as well as clear singleRow.
  l->SelectRow(6, VFormListContext::kSelectPlain, false);
  ASSERT_EQ(l->tableContext->GetCurrentRow(), 6);
  l->DeselectAll(true);
  EXPECT_EQ(l->singleRow, -1);
  EXPECT_EQ(GetTableState(table_)->record, nullptr);
  // Select All selects nothing outside mode 2.
  sink_.events.clear();
  l->SelectAllRows();
  EXPECT_TRUE(sink_.events.empty());
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST_F(ListContextTest, SelectionChangesMarkTheirRowsForRedraw) {
  TestList* l = Open();
  l->SetFormWindow(new VFormWindow(nullptr, VWindow::kDocument, false, false, false));
  ASSERT_NE(l->window, nullptr);
  WindowRef ref = l->window->GetWindowRef();
  l->selectionMode = 2;
  struct Case {
    const char* what;
    std::vector<SInt32> before;
    SInt32 row;
    SInt32 how;
    // The bounds of the pending update ("" none), cut to the window's 100
    // pixels of width.
    std::string marked;
  };
  // The bounds enclose both changed rows: row 1 at 50 to 60 and row 4 at 80 to 90 give 50 to 90,
  // including the rows between that did not change. The right edge is the window's 100 and not the
  // list's 210.
  const Case cases[] = {
      {"plain click: the old rows and the new one",
       {1},
       4,
       VFormListContext::kSelectPlain,
       "50,10,90,100"},
      {"plain click on the only selected row: nothing", {4}, 4, VFormListContext::kSelectPlain, ""},
      {"toggle: the row alone", {}, 2, VFormListContext::kSelectToggle, "60,10,70,100"},
      {"a row scrolled out is never marked", {}, 20, VFormListContext::kSelectToggle, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Highlight(c.before);
    // Removes what is still pending from the previous case or from setting the window, so that the
    // region read below comes from this SelectRow alone.
    shell::DropWindowUpdateRecord(ref);
    l->SelectRow(c.row, c.how, false);
    std::string marked;
    if (shell::WindowHasPendingUpdate(ref)) {
      Rect box;
      GetRegionBounds(shell::GetWindowUpdateRegion(ref), &box);
      marked = Str(box);
    }
    EXPECT_EQ(marked, c.marked);
  }
  shell::DropWindowUpdateRecord(ref);
  l->SetFormWindow(nullptr);
}

}  // namespace
}  // namespace forms
