// Rows through the language: the list box variable's selection, current
// elements, moved rows, sorts by one or several columns, the next editable
// cell for Tab, and when a recorded click is settled. Arrays are made by
// method lines and read back through their bindings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "forms/listbox/GridTestSupport.h"
#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "forms/listbox/ui/VGridTextEditor.h"
#include "framework/core/VScalarArrays.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "language/core/ArrayVariables.h"
#include "platform/Events.h"
#include "shell/ErrorReporting.h"

namespace listbox::test {
namespace {

void PName(const char* name, Str255 out) { VStr<31>(name).ToPString(out, 31, kCharSetMacRoman); }

// A process array's binding (the caller owns it).
VGridVarData* BoundTo(const char* name) {
  auto* data = new VGridVarData;
  Str255 ref;
  PName(name, ref);
  data->SetArrayName(VStr<31>(name));
  data->SetVariableRef(ref, 1);
  return data;
}

ArrayVariable ArrayOf(const char* name) {
  Str255 ref;
  PName(name, ref);
  return ReadArrayVariable(1, ref);
}

// Element i of a process array as a text.
std::string Element(const char* name, SInt32 i) {
  std::unique_ptr<VGridVarData> data(BoundTo(name));
  return forms::test::TakeValueText(data->GetValue(i));
}

// Elements 1 .. count of a process array as texts, joined by commas.
std::string Elements(const char* name) {
  std::unique_ptr<VGridVarData> data(BoundTo(name));
  std::string out;
  const SInt32 count = ArrayOf(name).head.count;
  for (SInt32 i = 1; i <= count; ++i) {
    if (i > 1) out += ",";
    out += forms::test::TakeValueText(data->GetValue(i));
  }
  return out;
}

// The rows of the list box variable as 0s and 1s.
std::string Bits(const VGridView* view) {
  std::string out;
  for (SInt32 row = 1; row <= view->GetSelectionSize(); ++row)
    out += view->IsRowSelected(row) ? '1' : '0';
  return out;
}

VArrayLong Longs(const std::vector<SInt32>& values) {
  VArrayLong array(SInt32(values.size()));
  for (size_t i = 0; i < values.size(); ++i) array.FromLong(values[i], SInt32(i + 1));
  return array;
}

// A grid view that records what it asks of its owner form.
class RecordingGridView : public VGridView {
 public:
  using VGridView::VGridView;
  void RequestMenuRefresh() override { ++menuRefreshes; }
  void RaiseColumnEvent(SInt32 column, SInt32 code) override {
    events.push_back(std::to_string(column) + ":" + std::to_string(code));
  }
  SInt32 menuRefreshes = 0;
  std::vector<std::string> events;
};

class GridSelectionTest : public GridViewTest {
 protected:
  RecordingGridView* MakeRecordingView(SInt32 columns, SInt32 rows) {
    const VRect rect(0, 0, 300, 120);
    auto* view = new RecordingGridView(host_, nullptr, &rect);
    view_ = view;
    view->InsertColumns(1, columns, false);
    view->SetGridRowCount(rows);
    return view;
  }
  // An 8-element list box variable with rows 1 and 8 selected.
  VGridView* EightRows(SInt16 selectionMode) {
    Run("BOOLEAN ARRAY(abSel;0)");
    Run("BOOLEAN ARRAY(abSel;8)");
    Run("abSel{1}:=True");
    Run("abSel{8}:=True");
    VGridView* view = MakeView(1);
    view->SetGridRowCount(8);
    view->SetSelectionMode(selectionMode);
    view->AdoptSelectionArray(BoundTo("abSel"));
    return view;
  }
  // Names, ages and scores of four people, bound to columns 1 to 3.
  VGridView* People() {
    Run("TEXT ARRAY(atName;4)");
    Run("atName{1}:=\"Cy\"");
    Run("atName{2}:=\"Ada\"");
    Run("atName{3}:=\"Bo\"");
    Run("atName{4}:=\"Di\"");
    Run("LONGINT ARRAY(alAge;4)");
    Run("alAge{1}:=30");
    Run("alAge{2}:=20");
    Run("alAge{3}:=30");
    Run("alAge{4}:=20");
    Run("REAL ARRAY(arScore;4)");
    Run("arScore{1}:=1.5");
    Run("arScore{2}:=2.5");
    Run("arScore{3}:=3.5");
    Run("arScore{4}:=4.5");
    VGridView* view = MakeView(3);
    Bind(view, 1, "atName", kGridTextColumn);
    Bind(view, 2, "alAge", kGridNumberColumn);
    Bind(view, 3, "arScore", kGridNumberColumn);
    view->SetGridRowCount(4);
    return view;
  }
  void BindHeaderVariable(VGridView* view, SInt32 column, const char* name) {
    Str255 ref;
    PName(name, ref);
    view->GetGridHeader(column)->SetVariableRef(ref, 1);
  }
};

TEST_F(GridSelectionTest, SelectionModesOverTheListBoxVariable) {
  struct Case {
    SInt16 selectionMode;
    SInt32 first, count, mode;
    const char* bits;
    bool changed;
  };
  // Before each case rows 1 and 8 of 8 are selected.
  const Case cases[] = {
      {3, 3, 3, 0, "00111000", true},          // exactly the range
      {1, 3, 3, 1, "00111000", true},          // single-row: the rest cleared first
      {3, 3, 3, 1, "10111001", true},          // multiple-row: added
      {1, 0, 0, 1, "10000000", true},          // first 0, single-row: row 1 only
      {3, 0, 0, 1, "11111111", true},          // first 0, multiple-row: every row
      {3, 2, 7, 2, "10000000", true},          // removed, cut at the size
      {3, 9, 2, 0, "00000000", true},          // an empty range clears in mode 0
      {1, 9, 2, 1, "00000000", true},          // and in mode 1 with single-row
      {3, 9, 2, 1, "10000001", false},         // but adds nothing with multiple-row
      {3, 9, 2, 2, "10000001", false},         // and removes nothing
      {3, 3, 3, 5, "10000001", false},         // an unknown mode
      {3, 3, 0x7FFFFFFF, 0, "00111111", true}  // a huge count does not wrap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " first " << c.first << " count "
                                    << c.count << " selection mode " << c.selectionMode);
    VGridView* view = EightRows(c.selectionMode);
    bool changed = !c.changed;
    view->SelectRows(c.first, c.count, c.mode, &changed, false);
    EXPECT_EQ(Bits(view), c.bits);
    EXPECT_EQ(changed, c.changed);
    delete view_;
    view_ = nullptr;
  }
}

TEST_F(GridSelectionTest, GrowingMakesTheVariableALongEnoughBooleanArray) {
  struct Case {
    const char* declare;
    SInt32 first, count;
    bool grow;
    const char* bits;
  };
  const Case cases[] = {
      {"BOOLEAN ARRAY(abGrow;2)", 4, 3, true, "000111"},
      {"LONGINT ARRAY(abGrow;2)", 4, 3, true, "000111"},    // not booleans: replaced
      {"BOOLEAN ARRAY(abGrow;2)", 0, 5, true, "11111"},     // first < 1: count elements
      {"BOOLEAN ARRAY(abGrow;2)", 4, 3, false, "00"},       // without grow: nothing past 2
      {"BOOLEAN ARRAY(abGrow;8)", 2, 2, true, "01100000"},  // long enough: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declare);
    Run(c.declare);
    VGridView* view = MakeView(1);
    view->AdoptSelectionArray(BoundTo("abGrow"));
    view->SelectRows(c.first, c.count, 0, nullptr, c.grow);
    EXPECT_EQ(ArrayOf("abGrow").type,
              c.grow || std::string(c.declare)[0] == 'B' ? kBooleanArrayType : kLongintArrayType);
    EXPECT_EQ(Bits(view), c.bits);
    delete view_;
    view_ = nullptr;
  }
}

TEST_F(GridSelectionTest, WithoutABooleanListBoxVariableNothingIsSelected) {
  VGridView* view = MakeView(1);
  view->SetGridRowCount(3);
  bool changed = true;
  view->SelectRows(1, 3, 0, &changed, true);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(view->IsRowSelected(1));
  EXPECT_EQ(view->GetSelectionSize(), 0);
  EXPECT_EQ(view->GetSelectionCurrentRow(), -1);

  Run("LONGINT ARRAY(alNotFlags;3)");
  view->AdoptSelectionArray(BoundTo("alNotFlags"));
  view->SelectRows(1, 3, 0, &changed, false);
  EXPECT_FALSE(changed);
  EXPECT_EQ(view->GetSelectionSize(), 0);
  EXPECT_EQ(Elements("alNotFlags"), "0,0,0");
  EXPECT_FALSE(view->IsRowSelected(0));
  EXPECT_FALSE(view->IsRowSelected(-1));
}

TEST_F(GridSelectionTest, FlagRangesCountFromOneAndAddWithoutClearing) {
  struct Case {
    SInt32 first, count, mode;
    const char* flags;
  };
  // Before each case flags 1 and 5 of 5 are set.
  const Case cases[] = {
      {0, 2, 0, "11000"},  // first 0 counts as 1
      {3, 9, 0, "00111"},  // cut at the size
      {3, 1, 1, "10101"},  // mode 1 never clears
      {-4, 1, 2, "00001"}, {6, 1, 0, "00000"},
  };
  for (const Case& c : cases) {
    VArrayBoolean flags(5);
    flags.FromBoolean(true, 1);
    flags.FromBoolean(true, 5);
    VGridView::SetFlagRange(&flags, c.first, c.count, c.mode, nullptr);
    std::string out;
    for (SInt32 i = 1; i <= 5; ++i) out += flags.GetBoolean(i) ? '1' : '0';
    EXPECT_EQ(out, c.flags) << "first " << c.first << " mode " << c.mode;
  }
}

TEST_F(GridSelectionTest, CurrentRowsFollowInEveryArrayThatHoldsTheRow) {
  VGridView* view = People();
  Run("BOOLEAN ARRAY(abSel;4)");
  Run("LONGINT ARRAY(alStyle;2)");
  view->AdoptSelectionArray(BoundTo("abSel"));
  view->AdoptRowArray(VGridView::kRowStyleArray, BoundTo("alStyle"));
  view->SetCurrentRowInArrays(3, false);
  EXPECT_EQ(ArrayOf("atName").head.current, 3);
  EXPECT_EQ(ArrayOf("arScore").head.current, 3);
  EXPECT_EQ(view->GetSelectionCurrentRow(), 3);
  EXPECT_EQ(ArrayOf("alStyle").head.current, 0);  // 2 elements: kept
  view->SetCurrentRowInArrays(-1, false);
  EXPECT_EQ(ArrayOf("alAge").head.current, 3);
}

TEST_F(GridSelectionTest, SortingMovesEveryArrayAlongAndMarksTheHeaders) {
  VGridView* view = People();
  Run("BOOLEAN ARRAY(abSel;4)");
  Run("abSel{2}:=True");  // Ada
  Run("LONGINT ARRAY(alStyle;4)");
  Run("alStyle{2}:=7");
  view->AdoptSelectionArray(BoundTo("abSel"));
  view->AdoptRowArray(VGridView::kRowStyleArray, BoundTo("alStyle"));
  view->GetGridHeader(3)->WriteSortValue(2, true);

  view->SortByColumn(1, 1, true);
  EXPECT_EQ(Elements("atName"), "Ada,Bo,Cy,Di");
  EXPECT_EQ(Elements("alAge"), "20,30,30,20");
  EXPECT_EQ(Elements("arScore"), "2.5,3.5,1.5,4.5");
  EXPECT_EQ(Bits(view), "1000");
  EXPECT_EQ(Elements("alStyle"), "7,0,0,0");
  EXPECT_EQ(view->GetGridHeader(1)->GetSortValue(), 1);
  EXPECT_EQ(view->GetGridHeader(3)->GetSortValue(), 0);

  // Two keys: age descending, then name ascending; the selection follows.
  view->SortByColumns(Longs({2, 1}), Longs({2, 1}));
  EXPECT_EQ(Elements("atName"), "Bo,Cy,Ada,Di");
  EXPECT_EQ(Elements("arScore"), "3.5,1.5,2.5,4.5");
  EXPECT_EQ(Bits(view), "0010");
  EXPECT_EQ(view->GetSortedColumn(), 2);
  EXPECT_TRUE(view->IsSortedColumn(2));
  EXPECT_EQ(view->GetGridHeader(2)->GetSortValue(), 2);
  EXPECT_EQ(view->GetGridHeader(1)->GetSortValue(), 1);

  // Without the selection, the list box variable stays as it is.
  view->SortByColumn(3, 1, false);
  EXPECT_EQ(Elements("atName"), "Cy,Ada,Bo,Di");
  EXPECT_EQ(Bits(view), "0010");
}

TEST_F(GridSelectionTest, DirectionMinusOneReadsTheHeaderVariable) {
  struct Case {
    const char* headerValue;
    const char* names;
  };
  const Case cases[] = {
      {"vSortName:=1", "Di,Cy,Bo,Ada"},
      {"vSortName:=0", "Ada,Bo,Cy,Di"},
      {"vSortName:=2", "Ada,Bo,Cy,Di"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerValue);
    VGridView* view = People();
    Run(c.headerValue);
    BindHeaderVariable(view, 1, "vSortName");
    view->SortFromHeader(1, -1);
    EXPECT_EQ(Elements("atName"), c.names);
    EXPECT_EQ(view->GetSortedColumn(), 1);
    delete view_;
    view_ = nullptr;
  }
}

TEST_F(GridSelectionTest, KeysThatAreNoArraysOrNoColumnsAreLeftOut) {
  VGridView* view = People();
  Run("vNotAnArray:=5");
  Bind(view, 2, "vNotAnArray", kGridNumberColumn);
  view->SortByColumns(Longs({2, 9, 3}), Longs({1, 1, 2}));
  EXPECT_EQ(Elements("arScore"), "4.5,3.5,2.5,1.5");
  EXPECT_EQ(Elements("atName"), "Di,Bo,Ada,Cy");
  EXPECT_EQ(view->GetSortedColumn(), 2);

  // No key names a column: nothing moves.
  view->SortByColumns(Longs({0, 7}), Longs({1, 1}));
  EXPECT_EQ(Elements("atName"), "Di,Bo,Ada,Cy");
}

// Two columns showing one array: the one permutation moves it once.
TEST_F(GridSelectionTest, AnArrayShownTwiceIsSortedOnce) {
  VGridView* view = People();
  Bind(view, 3, "atName", kGridTextColumn);
  view->SortByColumns(Longs({2, 3}), Longs({1, 1}));
  EXPECT_EQ(Elements("atName"), "Ada,Di,Bo,Cy");
  EXPECT_EQ(Elements("alAge"), "20,20,30,30");
}

TEST_F(GridSelectionTest, AnEmptyColumnsHeaderClickClearsItsIndicator) {
  VGridView* view = People();
  Run("TEXT ARRAY(atEmpty;0)");
  Bind(view, 2, "atEmpty", kGridTextColumn);
  view->GetGridHeader(2)->WriteSortValue(1, true);
  view->SetSortedColumn(3);
  view->SortFromHeader(2, 1);
  EXPECT_EQ(view->GetGridHeader(2)->GetSortValue(), 0);
  EXPECT_EQ(view->GetSortedColumn(), 3);
  EXPECT_EQ(Elements("atName"), "Cy,Ada,Bo,Di");
}

TEST_F(GridSelectionTest, APendingLanguageErrorStopsTheSortBeforeAnythingMoves) {
  VGridView* view = People();
  shell::LanguageErrorCode() = 53;
  view->SortByColumn(1, 1, true);
  shell::LanguageErrorCode() = 0;
  EXPECT_EQ(Elements("atName"), "Cy,Ada,Bo,Di");
  EXPECT_EQ(Elements("alAge"), "30,20,30,20");
}

// Arrays of 5, 3 and 7 elements: the rows are the 3 all of them hold, and
// elements beyond them keep their places through sorts and moves.
TEST_F(GridSelectionTest, UnequalArraysSortAndMoveOnlyTheSharedRows) {
  Run("LONGINT ARRAY(alFive;5)");
  Run("LONGINT ARRAY(alThree;3)");
  Run("LONGINT ARRAY(alSeven;7)");
  for (int i = 1; i <= 7; ++i) {
    const std::string n = std::to_string(i);
    if (i <= 5) Run("alFive{" + n + "}:=" + std::to_string(10 - i));
    if (i <= 3) Run("alThree{" + n + "}:=" + std::to_string(i * 10));
    Run("alSeven{" + n + "}:=" + std::to_string(i * 100));
  }
  Run("BOOLEAN ARRAY(abSel;7)");
  Run("abSel{1}:=True");
  Run("abSel{6}:=True");
  VGridView* view = MakeView(3);
  Bind(view, 1, "alFive", kGridNumberColumn);
  Bind(view, 2, "alThree", kGridNumberColumn);
  Bind(view, 3, "alSeven", kGridNumberColumn);
  view->AdoptSelectionArray(BoundTo("abSel"));
  view->SetGridRowCount(3);

  view->SortByColumn(1, 1, true);
  EXPECT_EQ(Elements("alFive"), "7,8,9,6,5");
  EXPECT_EQ(Elements("alThree"), "30,20,10");
  EXPECT_EQ(Elements("alSeven"), "300,200,100,400,500,600,700");
  EXPECT_EQ(Bits(view), "0010010");

  view->MoveRow(1, 3);
  EXPECT_EQ(Elements("alFive"), "8,9,7,6,5");
  EXPECT_EQ(Elements("alSeven"), "200,100,300,400,500,600,700");
  // A move to or from a row one array lacks changes nothing.
  view->MoveRow(5, 1);
  view->MoveRow(2, 4);
  EXPECT_EQ(Elements("alFive"), "8,9,7,6,5");
  EXPECT_EQ(Elements("alThree"), "20,10,30");
  EXPECT_EQ(Elements("alSeven"), "200,100,300,400,500,600,700");
}

TEST_F(GridSelectionTest, MovingARowMovesItInEveryArrayAndMakesItCurrent) {
  VGridView* view = People();
  Run("LONGINT ARRAY(alStyle;4)");
  Run("alStyle{4}:=3");
  Run("BOOLEAN ARRAY(abSel;4)");
  Run("abSel{4}:=True");
  view->AdoptRowArray(VGridView::kRowStyleArray, BoundTo("alStyle"));
  view->AdoptSelectionArray(BoundTo("abSel"));
  view->MoveRow(4, 2);
  EXPECT_EQ(Elements("atName"), "Cy,Di,Ada,Bo");
  EXPECT_EQ(Elements("alAge"), "30,20,20,30");
  EXPECT_EQ(Elements("arScore"), "1.5,4.5,2.5,3.5");
  EXPECT_EQ(Elements("alStyle"), "0,3,0,0");
  EXPECT_EQ(Bits(view), "0001");  // the caller's to adjust
  EXPECT_EQ(ArrayOf("atName").head.current, 2);
  view->MoveRow(2, 2);
  EXPECT_EQ(Elements("atName"), "Cy,Di,Ada,Bo");
}

TEST_F(GridSelectionTest, TabAndShiftTabGoRoundTheEditableCells) {
  VGridView* view = People();
  Run("PICTURE ARRAY(agPics;4)");
  view->InsertColumns(4, 1, false);
  Bind(view, 4, "agPics", kGridPictureColumn);
  view->GetGridColumn(2)->SetEnterable(false);
  struct Case {
    SInt32 column, row;
    bool backward, upward;
    SInt32 outColumn, outRow;
  };
  const Case cases[] = {
      {1, 1, false, false, 3, 1},  // over the column that is not enterable
      {3, 1, false, false, 1, 2},  // over the picture column, to the next row
      {3, 4, false, false, 1, 1},  // from the last row back to row 1
      {1, 1, true, true, 3, 4},    // Shift-Tab from the first cell: the last
      {3, 2, true, true, 1, 2},   {2, 2, false, false, 3, 2},  // from a cell that is not editable
  };
  for (const Case& c : cases) {
    SInt32 column = 0, row = 0;
    EXPECT_TRUE(view->FindNextEditableCell(c.column, c.row, &column, &row, c.backward, c.upward));
    EXPECT_EQ(column, c.outColumn) << "from " << c.column << "," << c.row;
    EXPECT_EQ(row, c.outRow) << "from " << c.column << "," << c.row;
  }
  // A single editable column: the same column of the next row.
  view->GetGridColumn(3)->SetEnterable(false);
  SInt32 column = 0, row = 0;
  EXPECT_TRUE(view->FindNextEditableCell(1, 4, &column, &row, false, false));
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 1);
  // Invalid cells answer false and -1.
  for (auto [c, r] : {std::pair{0, 1}, std::pair{5, 1}, std::pair{1, 0}, std::pair{1, 5}}) {
    EXPECT_FALSE(view->FindNextEditableCell(c, r, &column, &row, false, false));
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -1);
  }
}

TEST_F(GridSelectionTest, ARecordedClickSettlesAfterTheDoubleClickTimeOrOutsideItsCell) {
  VGridView* view = People();
  view->SetColumnHeaderShown(true, false);
  VRect cell;
  view->GetCellRect(2, 3, &cell, false);
  const SInt32 header = view->GetHeaderHeight(false);
  const SInt32 inH = cell.GetLeft() + 2, inV = cell.GetTop() + header + 2;
  struct Case {
    const char* what;
    UInt32 ticksAgo;
    bool inside, down;
    bool settled;
  };
  ASSERT_EQ(GetDblTime(), 30u);
  const Case cases[] = {
      {"button still down", 40, true, true, false},
      {"40 ticks ago, in the cell", 40, true, false, true},
      {"10 ticks ago, in the cell", 10, true, false, false},
      {"10 ticks ago, out of the cell", 10, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->GetEventRecorder()->RecordClick(2, 3, nullptr, TickCount());
    clock_.AdvanceTicks(c.ticksAgo);
    // Out of the cell: into the row above it.
    platform::sim::SetMouse(GlobalAt(view, inH, c.inside ? inV : inV - cell.GetHeight()), c.down);
    EXPECT_EQ(view->GetEventRecorder()->IsClickSettled(), c.settled);
    platform::sim::SetMouse(GlobalAt(view, 0, 0), false);
  }
}

// ---- Editing as the view sees it.

TEST_F(GridSelectionTest, EditingACellWithoutATextEditorMarksItAndRaisesTheEvents) {
  Run("BOOLEAN ARRAY(abDone;3)");
  Run("TEXT ARRAY(atName;3)");
  RecordingGridView* view = MakeRecordingView(2, 3);
  Bind(view, 1, "abDone", kGridBooleanColumn);
  Bind(view, 2, "atName", kGridTextColumn);
  EXPECT_FALSE(view->IsTextEditedColumn(1));
  EXPECT_TRUE(view->IsTextEditedColumn(2));

  view->StartCellEditWithEvent(1, 2);
  SInt32 column = 0, row = 0;
  EXPECT_TRUE(view->GetEditCell(&column, &row));
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 2);
  EXPECT_TRUE(view->IsEditCell(1, 2));
  EXPECT_FALSE(view->IsEditCell(1, 3));
  EXPECT_TRUE(view->GetGridColumn(1)->IsEditing());
  EXPECT_FALSE(view->IsEditing());  // no text editor
  EXPECT_EQ(view->menuRefreshes, 1);

  // One cell at a time, and only valid ones.
  view->StartCellEdit(2, 1);
  EXPECT_TRUE(view->IsEditCell(1, 2));
  EXPECT_FALSE(view->GetGridColumn(2)->IsEditing());

  view->EndCellEdit(1, true);
  EXPECT_FALSE(view->GetEditCell(&column, &row));
  EXPECT_FALSE(view->GetGridColumn(1)->IsEditing());
  EXPECT_EQ(view->menuRefreshes, 2);
  EXPECT_EQ(view->events, (std::vector<std::string>{"1:15", "1:14"}));

  // Ending again, or an edit that never started, raises nothing.
  view->EndCellEdit(1, true);
  EXPECT_FALSE(view->StopCellEdit(2, true));
  view->StartCellEdit(2, 0);
  view->StartCellEdit(2, 4);
  view->GetGridColumn(2)->SetEnterable(false);
  view->StartCellEdit(2, 1);
  EXPECT_FALSE(view->GetEditCell(nullptr, nullptr));
  EXPECT_EQ(view->events.size(), 2u);
}

// A text column edited through the column's own cell editor, typed into
// as a user types.
class GridEditingTest : public GridSelectionTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GridSelectionTest::SetUp());
    keys_.Install();
  }
  void TearDown() override {
    keys_.Release();
    GridSelectionTest::TearDown();
  }
  RecordingGridView* Names() {
    Run("TEXT ARRAY(atName;3)");
    Run("atName{0}:=\"zero\"");
    Run("atName{1}:=\"Ada\"");
    Run("atName{2}:=\"Bo\"");
    Run("atName{3}:=\"Cy\"");
    RecordingGridView* view = MakeRecordingView(1, 3);
    Bind(view, 1, "atName", kGridTextColumn);
    return view;
  }
  void TypeKeys(VGridView* view, const char* characters) {
    ASSERT_NE(view->GetActiveEditor(), nullptr);
    for (const char* c = characters; *c; ++c)
      keys_.Type(window_.get(), view->GetActiveEditor(), UInt8(*c), 0);
  }
  text::test::TypedKeyQueue keys_;
};

TEST_F(GridEditingTest, AChangedTextIsWrittenAtTheRowAndTheOldOneIntoElementZero) {
  RecordingGridView* view = Names();
  view->StartCellEditWithEvent(1, 2);
  ASSERT_TRUE(view->IsEditing());
  VGridInputControl* editor = view->GetActiveEditor();
  EXPECT_EQ(forms::test::TakeValueText(editor->GetValue()), "Bo");
  EXPECT_EQ(forms::test::ValueText(editor->GetOriginalValue()), "Bo");
  EXPECT_EQ(view->menuRefreshes, 1);

  // Marked modified but the same text: nothing is written.
  editor->SetModified(true);
  EXPECT_FALSE(view->CommitCellEditor());
  EXPECT_EQ(Element("atName", 0), "zero");

  // The whole text is selected: typing replaces it.
  TypeKeys(view, "Zed");
  view->EndCellEdit(1, true);
  EXPECT_EQ(Elements("atName"), "Ada,Zed,Cy");
  EXPECT_EQ(Element("atName", 0), "Bo");
  EXPECT_EQ(ArrayOf("atName").head.current, 2);
  EXPECT_EQ(view->GetActiveEditor(), nullptr);
  EXPECT_FALSE(view->GetGridColumn(1)->IsEditing());
  EXPECT_EQ(view->menuRefreshes, 2);
  EXPECT_EQ(view->events, (std::vector<std::string>{"1:15", "1:20", "1:14"}));
}

TEST_F(GridEditingTest, StoppingWithoutCommitWritesNothing) {
  RecordingGridView* view = Names();
  view->StartCellEdit(1, 1);
  TypeKeys(view, "Eve");
  EXPECT_FALSE(view->StopCellEdit(1, false));
  EXPECT_EQ(Elements("atName"), "Ada,Bo,Cy");
  EXPECT_FALSE(view->IsEditing());
  EXPECT_TRUE(view->events.empty());
}

// A method shrinks the array while the editor is open: the row it edits
// is gone, and nothing is written past the array's end.
TEST_F(GridEditingTest, AnEditWhoseRowWentCommitsNothing) {
  RecordingGridView* view = Names();
  view->StartCellEdit(1, 3);
  TypeKeys(view, "Kim");
  Run("TEXT ARRAY(atName;1)");
  view->EndCellEdit(1, true);
  EXPECT_EQ(Elements("atName"), "Ada");
  EXPECT_EQ(Element("atName", 0), "zero");
  EXPECT_EQ(view->events, (std::vector<std::string>{"1:14"}));

  // Cleared while open: the same.
  view->SetGridRowCount(1);
  view->StartCellEdit(1, 1);
  TypeKeys(view, "Lu");
  Run("TEXT ARRAY(atName;0)");
  EXPECT_FALSE(view->StopCellEdit(1, true));
  EXPECT_EQ(ArrayOf("atName").head.count, 0);
}

// A header click while a cell is edited keeps the typed value, then sorts
// it with the rest.
TEST_F(GridEditingTest, AHeaderClickEndsTheEditKeepingItsValue) {
  RecordingGridView* view = Names();
  view->StartCellEdit(1, 1);
  TypeKeys(view, "Zoe");
  view->SortFromHeader(1, 1);
  EXPECT_FALSE(view->GetEditCell(nullptr, nullptr));
  EXPECT_EQ(view->GetActiveEditor(), nullptr);
  EXPECT_EQ(Elements("atName"), "Bo,Cy,Zoe");
  EXPECT_EQ(view->events, (std::vector<std::string>{"1:20", "1:14"}));
}

TEST_F(GridEditingTest, ARightAlignedColumnsEditorIsRightJustified) {
  for (SInt32 alignment : {1, 2}) {
    RecordingGridView* view = Names();
    VGridFont font;
    font.SetAlignment(alignment);
    view->GetGridColumn(1)->SetFont(font, kGridFontAlignment);
    view->StartCellEdit(1, 2);
    ASSERT_NE(view->GetActiveEditor(), nullptr);
    ASSERT_NE(view->GetActiveEditor()->GetTextEditor(), nullptr);
    EXPECT_EQ(view->GetActiveEditor()->GetTextEditor()->GetJustification() == 2, alignment == 2)
        << "alignment " << alignment;
    view->StopCellEdit(1, false);
    delete view_;
    view_ = nullptr;
  }
}

// The text area is a child of the window: laid out in a cell that the
// pane shows only in part, it is cut to what the pane shows.
TEST_F(GridEditingTest, TheTextAreaIsCutToThePartOfTheCellThePaneShows) {
  const struct {
    const char* what;
    SInt32 scroll, column;
    bool cutLeft, cutRight;
  } cases[] = {
      {"a whole cell", 0, 1, false, false},
      {"a cell past the pane's right edge", 0, 2, false, true},
      {"a cell scrolled past its left edge", 50, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run("TEXT ARRAY(atName;3)");
    Run("TEXT ARRAY(atMore;3)");
    const VRect rect(0, 0, 100, 80);
    auto* view = new RecordingGridView(host_, nullptr, &rect);
    view_ = view;
    view->InsertColumns(1, 3, false);
    view->RestoreStretchedColumn();
    for (SInt32 column = 1; column <= 3; ++column) view->SetColumnWidth(60, column, false);
    view->UpdateLayout(false);
    view->SetGridRowCount(3);
    Bind(view, 1, "atName", kGridTextColumn);
    Bind(view, 2, "atMore", kGridTextColumn);
    VCellScrolledView* body = VCellView::GetBodyView(view->GetCurrentPane());
    ASSERT_NE(body, nullptr);
    // The pane's own scrolling, which does not snap to the columns.
    if (c.scroll) body->ScrollTo(c.scroll, 0, false, 0);
    ASSERT_EQ(body->GetScrollH(), c.scroll);
    view->StartCellEdit(c.column, 1);
    ASSERT_NE(view->GetActiveEditor(), nullptr);
    VGridTextEditor* area = view->GetActiveEditor()->GetTextEditor();
    ASSERT_NE(area, nullptr);
    SInt32 paneH = 0, paneV = 0;
    body->GetOrigin(&paneH, &paneV);
    // Where the cell's area lies uncut, in window coordinates.
    const SInt32 cellLeft = paneH + (c.column - 1) * 60 - c.scroll;
    EXPECT_EQ(area->GetLeft(), c.cutLeft ? paneH : cellLeft + 2);
    const SInt32 right = area->GetLeft() + area->GetWidth();
    EXPECT_EQ(right, c.cutRight ? paneH + body->GetWidth() : cellLeft + 60 - 2);
    view->StopCellEdit(c.column, false);
    delete view_;
    view_ = nullptr;
  }
}

// The editor draws over its own frame, which the cell view keeps laid over
// the cell through every change of the layout while the edit is open: a
// column or row resized, the last column stretched as the view grows, the
// pane scrolled. Its drawing (white, the grid lines) so covers exactly the
// part of the pane its cell covers, and its text area stays 2 pixels
// inside what the pane shows of the cell.
TEST_F(GridEditingTest, AnOpenEditorFollowsItsCellThroughLayoutChanges) {
  const struct {
    const char* what;
    SInt32 column;
    void (*change)(VGridView*);
  } cases[] = {
      {"its column widened", 1, [](VGridView* v) { v->SetGridColumnWidth(1, 90); }},
      {"the rows heightened", 1, [](VGridView* v) { v->SetRowHeight(30, 0, true); }},
      {"the view grown, the last column stretched", 2,
       [](VGridView* v) { v->ResizeTo(300, 100, true); }},
      {"the pane scrolled", 2,
       [](VGridView* v) {
         VCellView::GetBodyView(v->GetCurrentPane())->ScrollTo(30, 0, false, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run("TEXT ARRAY(atName;3)");
    Run("TEXT ARRAY(atMore;3)");
    Run("atMore{2}:=\"Bo\"");
    const VRect rect(0, 0, 150, 80);
    auto* view = new RecordingGridView(host_, nullptr, &rect);
    view_ = view;
    view->InsertColumns(1, 2, false);
    Bind(view, 1, "atName", kGridTextColumn);
    Bind(view, 2, "atMore", kGridTextColumn);
    view->RestoreStretchedColumn();
    view->SetColumnWidth(60, 1, false);
    view->SetColumnWidth(120, 2, false);
    view->SetGridRowCount(3);
    view->UpdateLayout(false);
    view->StartCellEdit(c.column, 2);
    VGridInputControl* editor = view->GetActiveEditor();
    ASSERT_NE(editor, nullptr);
    c.change(view);
    VRect cell;
    view->GetCellRect(c.column, 2, &cell, true);
    EXPECT_EQ(editor->GetLeft(), cell.GetLeft());
    EXPECT_EQ(editor->GetTop(), cell.GetTop());
    EXPECT_EQ(editor->GetWidth(), cell.GetWidth());
    EXPECT_EQ(editor->GetHeight(), cell.GetHeight());
    VCellScrolledView* body = VCellView::GetBodyView(view->GetCurrentPane());
    VGridTextEditor* area = editor->GetTextEditor();
    ASSERT_NE(area, nullptr);
    SInt32 paneH = 0, paneV = 0, ownH = 0, ownV = 0;
    body->GetOrigin(&paneH, &paneV);
    editor->GetOrigin(&ownH, &ownV);
    const SInt32 left = std::max(ownH + 2, paneH);
    const SInt32 right = std::min(ownH + editor->GetWidth() - 2, paneH + body->GetWidth());
    EXPECT_EQ(area->GetLeft(), left);
    EXPECT_EQ(area->GetLeft() + area->GetWidth(), right);
    EXPECT_GE(area->GetTop(), ownV + 2);
    EXPECT_LE(area->GetTop() + area->GetHeight(), ownV + editor->GetHeight() - 2);
    view->StopCellEdit(c.column, false);
    delete view_;
    view_ = nullptr;
  }
}

TEST_F(GridEditingTest, TheEditorOpensOnTheCurrentElementForRowMinusOne) {
  RecordingGridView* view = Names();
  Run("atName:=3");
  view->OpenCellEditor(1, -1, false);
  ASSERT_NE(view->GetActiveEditor(), nullptr);
  EXPECT_EQ(forms::test::TakeValueText(view->GetActiveEditor()->GetValue()), "Cy");
  // One editor at a time.
  VGridInputControl* first = view->GetActiveEditor();
  view->OpenCellEditor(1, 1, false);
  EXPECT_EQ(view->GetActiveEditor(), first);
}

}  // namespace
}  // namespace listbox::test
