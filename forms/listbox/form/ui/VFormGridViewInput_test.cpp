// The running list box's clicks, keys and focus over real arrays that
// method lines made, with an owner that records every event as
// "code:column" in the order the view raised it. The owner also plays the
// form's other parts: the key field a method may replace, the row drag
// and, for the closing tests, a method that deletes the view.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/listbox/GridTestSupport.h"
#include "forms/listbox/form/ui/FormGridViewTestFixture.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "forms/listbox/ui/VGridTextEditor.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VScalarArrays.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/ArrayVariables.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"

namespace listbox::test::input {
namespace {

using Events = std::vector<std::string>;

class InputOwner : public RecordingGridOwner {
 public:
  SInt32 RaiseGridEvent(SInt32 event, SInt32 column, const PointerRecord* pointer) override {
    RecordingGridOwner::RaiseGridEvent(event, column, pointer);
    log.push_back(std::to_string(event) + ":" + std::to_string(column));
    if (onEvent) onEvent(event);
    return event == 42 ? headerAnswer : 0;
  }
  SInt32 RaiseGridEventToEveryColumn(SInt32 event) override {
    log.push_back(std::to_string(event) + ":all");
    if (onEvent) onEvent(event);
    return 0;
  }
  UInt8 GetGridKey() const override { return key; }
  void SetGridKey(UInt8 k) override { key = k; }
  UInt8 TrackGridRowDrag(VClic*, SInt32* dropRow, bool* droppedOnSelf) override {
    *dropRow = dragTo;
    *droppedOnSelf = dragOnSelf;
    return dragged ? 1 : 0;
  }
  void RunGridPendingEvents() override { ++pendingRuns; }

  Events log;
  std::function<void(SInt32)> onEvent;
  SInt32 headerAnswer = 0;
  UInt8 key = 0;
  bool dragged = false;
  SInt32 dragTo = -1;
  bool dragOnSelf = false;
  SInt32 pendingRuns = 0;
};

struct Click {
  SInt16 count = 1;
  bool command = false, shift = false, option = false, contextual = false;
};

class FormGridViewInputTest : public FormGridViewTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormGridViewTest::SetUp());
    keys_.Install();
  }
  void TearDown() override {
    keys_.Release();
    FormGridViewTest::TearDown();
  }

  // Five names and ages in two columns over the list box variable abSel,
  // the rows of `selected` ("01000") selected.
  VFormGridView* People(const std::string& selected = "00000", SInt16 mode = 3) {
    Run("TEXT ARRAY(atName;5)");
    const char* names[] = {"Ada", "Bo", "Cy", "Di", "Ed"};
    for (int i = 0; i < 5; ++i) Run("atName{" + std::to_string(i + 1) + "}:=\"" + names[i] + "\"");
    Run("LONGINT ARRAY(alAge;5)");
    for (int i = 0; i < 5; ++i)
      Run("alAge{" + std::to_string(i + 1) + "}:=" + std::to_string(50 - 10 * i));
    // Emptied first: a redeclaration keeps the elements of an earlier case.
    Run("BOOLEAN ARRAY(abSel;0)");
    Run("BOOLEAN ARRAY(abSel;5)");
    for (size_t i = 0; i < selected.size(); ++i)
      if (selected[i] == '1') Run("abSel{" + std::to_string(i + 1) + "}:=True");
    const VRect rect(0, 0, 200, 120);
    auto* view = new VFormGridView(host_, &input_, &rect);
    view_ = view;
    view->SetColumnHeaderShown(true, false);
    view->InsertColumns(1, 2, false);
    Bind(view, 1, "atName", kGridTextColumn);
    Bind(view, 2, "alAge", kGridNumberColumn);
    view->SetGridRowCount(5);
    view->SetSelectionMode(mode);
    view->AdoptSelectionArray(ProcessArrayBinding("abSel"));
    return view;
  }

  // A view of `rect` over three rows selected through abSel: atName as
  // text, abDone shown as check boxes and, with `sizeColumn`, atSize as
  // text; the arrays made anew. Answers the check box column.
  VGridColumn* MakeCheckBoxView(const VRect& rect, bool sizeColumn, VFormGridView** made) {
    Run("TEXT ARRAY(atName;3)");
    Run("BOOLEAN ARRAY(abDone;0)");
    Run("BOOLEAN ARRAY(abDone;3)");
    if (sizeColumn) Run("TEXT ARRAY(atSize;3)");
    Run("BOOLEAN ARRAY(abSel;0)");
    Run("BOOLEAN ARRAY(abSel;3)");
    auto* view = new VFormGridView(host_, &input_, &rect);
    view_ = view;
    view->InsertColumns(1, sizeColumn ? 3 : 2, false);
    Bind(view, 1, "atName", kGridTextColumn);
    Bind(view, 2, "abDone", kGridBooleanColumn);
    if (sizeColumn) Bind(view, 3, "atSize", kGridTextColumn);
    view->SetGridRowCount(3);
    view->AdoptSelectionArray(ProcessArrayBinding("abSel"));
    VGridColumn* done = view->GetGridColumn(2);
    VGridFormat format;
    format.SetBooleanDisplay(kGridBooleanAsCheckBox);
    done->SetFormat(format, kGridFormatBooleanDisplay);
    *made = view;
    return done;
  }

  static void ClickCell(VFormGridView* view, SInt32 column, SInt32 row, const Click& c) {
    VClic click;
    click.clickCount = c.count;
    click.commandKey = c.command;
    click.shiftKey = c.shift;
    click.optionKey = c.option;
    click.contextual = c.contextual;
    click.released = false;
    view->ClickInBody(nullptr, column, row, &click);
  }

  static VKeySwitch Key(UInt8 character, bool shift = false) {
    VKeySwitch key;
    key.event.what = keyDown;
    key.event.message = character;
    key.hasEvent = true;
    key.shiftKey = shift;
    return key;
  }

  // Types into the view as the window hands it keys (the editor's text
  // engine needs the event current); answers the view's answer.
  SInt32 Type(VFormGridView* view, UInt8 character, UInt16 modifiers = 0) {
    return keys_.Type(window_.get(), view, character, 0, modifiers);
  }

  InputOwner input_;
  text::test::TypedKeyQueue keys_;
};

// Part of the one table of clicks: the starting selection, current row and
// mode, the click, and what the variable, the current row and the events
// show afterwards.
struct ClickCase {
  const char* what;
  std::string before;
  SInt32 currentRow;
  SInt16 mode;
  SInt32 column, row;
  Click click;
  std::string after;
  SInt32 currentAfter;
  Events events;
  bool editArmed;
};

TEST_F(FormGridViewInputTest, ClicksInTheCellsSelectByTheirModifiersAndRaiseTheirEventsInOrder) {
  const Click plain{}, twice{2}, command{1, true}, shift{1, false, true},
      option{1, false, false, true}, control{1, false, false, false, true};
  const std::vector<ClickCase> cases = {
      {"plain, unselected row", "00000", 0, 3, 1, 2, plain, "01000", 2, {"4:1", "31:0"}, false},
      {"plain, selected row: the delayed edit armed",
       "01000",
       2,
       3,
       1,
       2,
       plain,
       "01000",
       2,
       {"4:1"},
       true},
      {"plain on a number column's selected row",
       "01000",
       2,
       3,
       2,
       2,
       plain,
       "01000",
       2,
       {"4:2"},
       true},
      {"plain beside the rows", "01100", 3, 3, 1, 0, plain, "00000", 0, {"4:1", "31:0"}, false},
      {"double click, selected row", "01000", 2, 3, 1, 2, twice, "01000", 2, {"13:1"}, false},
      {"double click adds in mode 3",
       "01000",
       2,
       3,
       1,
       4,
       twice,
       "01010",
       2,
       {"13:1", "31:0"},
       false},
      {"double click beside the rows",
       "01010",
       4,
       3,
       1,
       0,
       twice,
       "00000",
       0,
       {"13:1", "31:0"},
       false},
      {"Shift from row 2 to 5", "01000", 2, 3, 1, 5, shift, "01111", 2, {"4:1", "31:0"}, false},
      {"Shift from row 0 selects every row",
       "00000",
       0,
       3,
       1,
       5,
       shift,
       "11111",
       0,
       {"4:1", "31:0"},
       false},
      {"Command adds an unselected row",
       "01000",
       2,
       3,
       1,
       4,
       command,
       "01010",
       4,
       {"4:1", "31:0"},
       false},
      {"Command removes a selected row",
       "01010",
       4,
       3,
       1,
       2,
       command,
       "00010",
       4,
       {"4:1", "31:0"},
       false},
      {"Option: only that row", "01010", 4, 3, 1, 3, option, "00100", 3, {"4:1", "31:0"}, false},
      {"mode 1, Command on the only selected row",
       "00100",
       3,
       1,
       1,
       3,
       command,
       "00000",
       3,
       {"4:1", "31:0"},
       false},
      {"mode 1, Command on another row",
       "00100",
       3,
       1,
       1,
       4,
       command,
       "00010",
       3,
       {"4:1", "31:0"},
       false},
      {"mode 1, double click clears the others",
       "00100",
       3,
       1,
       1,
       4,
       twice,
       "00010",
       3,
       {"13:1", "31:0"},
       false},
      {"Control on an unselected row",
       "01000",
       2,
       3,
       1,
       4,
       control,
       "00010",
       2,
       {"4:1", "31:0"},
       false},
      {"Control on a selected row", "01010", 2, 3, 1, 4, control, "01010", 2, {"4:1"}, false},
      {"beside the columns: nothing", "01000", 2, 3, 0, 2, plain, "01000", 2, {}, false},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.what);
    VFormGridView* view = People(c.before, c.mode);
    view->SetCurrentRow(c.currentRow);
    input_.log.clear();
    ClickCell(view, c.column, c.row, c.click);
    EXPECT_EQ(SelectionBits(view), c.after);
    EXPECT_EQ(view->GetCurrentRow(), c.currentAfter);
    EXPECT_EQ(input_.log, c.events);
    EXPECT_EQ((view->GetPendingActions() & kGridPendingCellEdit) != 0, c.editArmed);
    const bool validColumn = c.column >= 1 && c.column <= 2;
    EXPECT_EQ(view->GetClickedColumn(), validColumn ? c.column : 0);
    EXPECT_EQ(view->GetClickedRow(), c.row >= 1 ? c.row : 0);
    delete view_;
    view_ = nullptr;
  }
}

// The second click of a double click clears what the first armed.
TEST_F(FormGridViewInputTest, ADoubleClickCancelsTheEditTheFirstClickArmed) {
  VFormGridView* view = People("01000");
  ClickCell(view, 1, 2, Click{});
  EXPECT_NE(view->GetPendingActions() & kGridPendingCellEdit, 0);
  ClickCell(view, 1, 2, Click{2});
  EXPECT_EQ(view->GetPendingActions(), 0);
  EXPECT_EQ(input_.log, (Events{"4:1", "13:1"}));
}

struct DragCase {
  const char* what;
  bool dragged, onSelf;
  SInt32 dropBefore;
  std::string names;
  std::string selection;
  Events events;
};

TEST_F(FormGridViewInputTest, ARowDraggedWithinTheListBoxMovesInEveryArray) {
  const std::vector<DragCase> cases = {
      {"row 2 before row 5 lands at 4",
       true,
       true,
       5,
       "Ada,Cy,Di,Bo,Ed",
       "00010",
       {"34:all", "31:0"}},
      {"row 2 before row 1", true, true, 1, "Bo,Ada,Cy,Di,Ed", "10000", {"34:all", "31:0"}},
      {"row 2 just after itself: nothing moves",
       true,
       true,
       3,
       "Ada,Bo,Cy,Di,Ed",
       "01000",
       {"4:1"}},
      {"row 2 onto itself", true, true, 2, "Ada,Bo,Cy,Di,Ed", "01000", {"4:1"}},
      {"dropped elsewhere", true, false, 5, "Ada,Bo,Cy,Di,Ed", "01000", {"4:1"}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    VFormGridView* view = People("01000");
    view->SetSortedColumn(1);
    input_.dragged = c.dragged;
    input_.dragOnSelf = c.onSelf;
    input_.dragTo = c.dropBefore;
    input_.log.clear();
    ClickCell(view, 1, 2, Click{});
    EXPECT_EQ(ProcessElements("atName"), c.names);
    EXPECT_EQ(SelectionBits(view), c.selection);
    EXPECT_EQ(input_.log, c.events);
    // A drag never arms an edit.
    EXPECT_EQ(view->GetPendingActions() & kGridPendingCellEdit, 0);
    if (c.events.front() == "34:all") {
      const SInt32 to = c.dropBefore > 2 ? c.dropBefore - 1 : c.dropBefore;
      SInt32 from = 0, moved = 0;
      view->GetMovedRow(&from, &moved);
      EXPECT_EQ(from, 2);
      EXPECT_EQ(moved, to);
      EXPECT_EQ(view->GetCurrentRow(), to);
      EXPECT_EQ(view->GetClickedColumn(), 0);
      EXPECT_EQ(view->GetClickedRow(), to);
      EXPECT_EQ(view->GetSortedColumn(), 0);
      // The ages moved with the names.
      EXPECT_EQ(ProcessElements("alAge"), c.dropBefore == 5 ? "50,30,20,40,10" : "40,50,30,20,10");
    }
    delete view_;
    view_ = nullptr;
  }
}

struct HeaderCase {
  const char* what;
  Click click;
  SInt32 answer;
  bool sortable;
  Events events;
  std::string names;
};

TEST_F(FormGridViewInputTest, AHeaderClickSortsUnlessItsMethodsAnswerNonZero) {
  const Click plain{}, shift{1, false, true}, control{1, false, false, false, true};
  const std::vector<HeaderCase> cases = {
      {"plain click", plain, 0, true, {"42:2", "30:2"}, "Ed,Di,Cy,Bo,Ada"},
      {"event 42 answered non-zero", plain, 1, true, {"42:2"}, "Ada,Bo,Cy,Di,Ed"},
      {"not sortable", plain, 0, false, {"42:2"}, "Ada,Bo,Cy,Di,Ed"},
      {"Control: 42 only", control, 0, true, {"42:2"}, "Ada,Bo,Cy,Di,Ed"},
      {"Shift: nothing", shift, 0, true, {}, "Ada,Bo,Cy,Di,Ed"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    VFormGridView* view = People();
    view->SetSortable(c.sortable);
    input_.headerAnswer = c.answer;
    input_.log.clear();
    VClic click;
    click.commandKey = c.click.command;
    click.shiftKey = c.click.shift;
    click.contextual = c.click.contextual;
    // Inside column 2's header, away from its borders.
    click.SetX(view->GetColumnPosition(2, true) + 20);
    click.SetY(5);
    view->ClickInHeader(&click, 2);
    EXPECT_EQ(input_.log, c.events);
    // Sorting by the ages (50 .. 10) puts the names in reverse.
    EXPECT_EQ(ProcessElements("atName"), c.names);
    for (SInt32 column = 1; column <= 2; ++column)
      EXPECT_FALSE(view->GetHeaderPressed()->GetBoolean(column)) << column;
    delete view_;
    view_ = nullptr;
  }
}

// The button still down after 42: the sort waits for its release inside
// the header (the idle pass runs it), and the header stays pressed. The
// column is locked, so no header drag is tracked while the button is held.
TEST_F(FormGridViewInputTest, AHeaderClickHeldDownLeavesTheSortForTheRelease) {
  VFormGridView* view = People();
  view->SetLockedColumns(2);
  platform::sim::SetMouse(Point{5, 5}, true);
  VClic click;
  click.SetX(view->GetColumnPosition(2, true) + 20);
  click.SetY(5);
  view->ClickInHeader(&click, 2);
  platform::sim::SetMouse(Point{5, 5}, false);
  EXPECT_EQ(input_.log, (Events{"42:2"}));
  EXPECT_NE(view->GetPendingActions() & kGridPendingSortOnRelease, 0);
  EXPECT_EQ(view->GetEventRecorder()->GetColumn(), 2);
  EXPECT_EQ(view->GetEventRecorder()->GetRow(), 0);
  EXPECT_TRUE(view->GetHeaderPressed()->GetBoolean(2));
  EXPECT_FALSE(view->GetHeaderPressed()->GetBoolean(1));
  EXPECT_EQ(ProcessElements("atName"), "Ada,Bo,Cy,Di,Ed");
}

struct KeyStep {
  UInt8 key;
  bool shift;
  std::string selection;
  SInt32 currentRow, anchorRow;
  Events events;
};

TEST_F(FormGridViewInputTest, ArrowsMoveTheRowCursorAndEveryKeyIsUsedWhileNotEditing) {
  VFormGridView* view = People("00001");
  view->SetCurrentRow(5);
  const std::vector<KeyStep> steps = {
      {30, true, "00011", 4, 5, {"31:0"}},   // Shift-Up from 5: the anchor at 5
      {30, true, "00111", 3, 5, {"31:0"}},   // rows 5, 4 and 3
      {31, true, "00011", 4, 5, {"31:0"}},   // Shift-Down: row 3 is left
      {31, false, "00001", 5, 0, {"31:0"}},  // Down alone: only the new row
      {31, false, "00001", 5, 0, {}},        // at the last row: nothing
      {30, false, "00010", 4, 0, {"31:0"}},  // Up
      {'a', false, "00010", 4, 0, {}},       // any other key
      {9, false, "00010", 4, 0, {}},         // Tab without a current cell
      {12, false, "00010", 4, 0, {}},        // page down
      {1, false, "00010", 4, 0, {}},         // home
      {4, false, "00010", 4, 0, {}},         // end
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const KeyStep& s = steps[i];
    SCOPED_TRACE(i);
    input_.log.clear();
    EXPECT_EQ(view->HandleKeyDown(Key(s.key, s.shift)), 0);
    EXPECT_EQ(SelectionBits(view), s.selection);
    EXPECT_EQ(view->GetCurrentRow(), s.currentRow);
    EXPECT_EQ(view->GetAnchorRow(), s.anchorRow);
    EXPECT_EQ(input_.log, s.events);
  }
  // After an arrow the arrays' current element and the clicked cell follow.
  Str255 ref;
  PascalName("atName", ref);
  EXPECT_EQ(ReadArrayVariable(1, ref).head.current, 4);
  EXPECT_EQ(view->GetClickedColumn(), 0);
  EXPECT_EQ(view->GetClickedRow(), 4);
}

TEST_F(FormGridViewInputTest, ArrowsFromNoCurrentRowStartAtAnEnd) {
  struct Case {
    UInt8 key;
    bool shift;
    std::string selection;
    SInt32 currentRow, anchorRow;
  };
  const std::vector<Case> cases = {
      {30, false, "00001", 5, 0},
      {30, true, "00001", 5, 5},
      {31, false, "10000", 1, 0},
      {31, true, "10000", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.shift ? " with Shift" : ""));
    VFormGridView* view = People("01100");
    input_.log.clear();
    EXPECT_EQ(view->HandleKeyDown(Key(c.key, c.shift)), 0);
    EXPECT_EQ(SelectionBits(view), c.selection);
    EXPECT_EQ(view->GetCurrentRow(), c.currentRow);
    EXPECT_EQ(view->GetAnchorRow(), c.anchorRow);
    EXPECT_EQ(input_.log, (Events{"31:0"}));
    delete view_;
    view_ = nullptr;
  }
  // Up at row 1 does nothing at all.
  VFormGridView* view = People("10000");
  view->SetCurrentRow(1);
  input_.log.clear();
  EXPECT_EQ(view->HandleKeyDown(Key(30)), 0);
  EXPECT_EQ(SelectionBits(view), "10000");
  EXPECT_EQ(view->GetCurrentRow(), 1);
  EXPECT_TRUE(input_.log.empty());
}

TEST_F(FormGridViewInputTest, KeysWhileEditingGoToTheEditorBetweenTheirEvents) {
  VFormGridView* view = People("00000");
  view->StartCellEdit(1, 2);
  ASSERT_TRUE(view->IsEditing());
  input_.log.clear();
  Type(view, 'Z');
  EXPECT_EQ(input_.log, (Events{"17:1", "28:1", "45:1"}));
  EXPECT_EQ(input_.key, 'Z');

  // A method replaces the key after event 17: the editor gets its key.
  input_.onEvent = [this](SInt32 event) {
    if (event == 17) input_.key = 'q';
  };
  Type(view, 'x');
  input_.onEvent = nullptr;

  // Return writes the changed value (20), ends the edit (14) and makes the
  // row the only selected one without event 31.
  input_.log.clear();
  EXPECT_EQ(Type(view, 13), 0);
  EXPECT_EQ(input_.log, (Events{"17:1", "20:1", "14:1"}));
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(ProcessElements("atName"), "Ada,Zq,Cy,Di,Ed");
  EXPECT_EQ(SelectionBits(view), "01000");
  EXPECT_EQ(view->GetCurrentRow(), 2);
}

TEST_F(FormGridViewInputTest, EscapeEndsTheEditWithoutWriting) {
  VFormGridView* view = People("00000");
  view->StartCellEdit(1, 3);
  ASSERT_TRUE(view->IsEditing());
  Type(view, 'Q');
  input_.log.clear();
  EXPECT_EQ(Type(view, 27), 0);
  EXPECT_EQ(input_.log, (Events{"17:1", "14:1"}));
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(ProcessElements("atName"), "Ada,Bo,Cy,Di,Ed");
  EXPECT_EQ(SelectionBits(view), "00100");
  EXPECT_EQ(view->GetCurrentRow(), 3);
}

TEST_F(FormGridViewInputTest, TabMovesTheEditToTheNextEnterableCell) {
  VFormGridView* view = People("00000");
  view->StartCellEdit(1, 2);
  input_.log.clear();
  EXPECT_EQ(Type(view, 9), 0);
  EXPECT_EQ(input_.log, (Events{"17:1", "14:1", "15:2"}));
  EXPECT_TRUE(view->IsEditCell(2, 2));
  EXPECT_EQ(view->GetClickedColumn(), 2);
  EXPECT_EQ(view->GetClickedRow(), 2);

  // Shift-Tab back to the names, then a second Shift-Tab to the row above.
  input_.log.clear();
  EXPECT_EQ(Type(view, 9, shiftKey), 0);
  EXPECT_TRUE(view->IsEditCell(1, 2));
  EXPECT_EQ(Type(view, 9, shiftKey), 0);
  EXPECT_TRUE(view->IsEditCell(2, 1));
  Str255 ref;
  PascalName("atName", ref);
  EXPECT_EQ(ReadArrayVariable(1, ref).head.current, 1);
}

// The only enterable cell: Shift-Tab has nowhere to go, and the view takes
// the keyboard back from the editor.
TEST_F(FormGridViewInputTest, ShiftTabFromTheOnlyEnterableCellLeavesEditing) {
  Run("TEXT ARRAY(atOne;1)");
  Run("atOne{1}:=\"Ada\"");
  const VRect rect(0, 0, 200, 120);
  auto* view = new VFormGridView(host_, &input_, &rect);
  view_ = view;
  view->InsertColumns(1, 1, false);
  Bind(view, 1, "atOne", kGridTextColumn);
  view->SetGridRowCount(1);
  view->StartCellEdit(1, 1);
  ASSERT_TRUE(view->IsEditing());
  input_.log.clear();
  EXPECT_EQ(Type(view, 9, shiftKey), 0);
  EXPECT_EQ(input_.log, (Events{"17:1", "14:1"}));
  EXPECT_FALSE(view->IsEditing());
  EXPECT_TRUE(view->IsTarget());
}

TEST_F(FormGridViewInputTest, LosingTheFocusEndsAnOpenEditWithoutWriting) {
  VFormGridView* view = People("10000");
  view->StartCellEdit(1, 4);
  Type(view, 'Q');
  input_.log.clear();
  // To the cell's own editor: the edit goes on.
  view->ResignTarget(view->GetActiveEditor()->GetTextEditor());
  EXPECT_TRUE(view->IsEditing());
  EXPECT_TRUE(input_.log.empty());

  view->ResignTarget(nullptr);
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(input_.log, (Events{"14:1"}));
  EXPECT_EQ(ProcessElements("atName"), "Ada,Bo,Cy,Di,Ed");
  EXPECT_EQ(SelectionBits(view), "00010");
  EXPECT_EQ(view->GetCurrentRow(), 4);
}

// A click ends the open edit with its value before it acts.
TEST_F(FormGridViewInputTest, AClickEndsTheOpenEditKeepingItsValue) {
  VFormGridView* view = People("01000");
  view->StartCellEdit(1, 2);
  Type(view, 'Q');
  input_.log.clear();
  ClickCell(view, 1, 4, Click{});
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(ProcessElements("atName"), "Ada,Q,Cy,Di,Ed");
  EXPECT_EQ(input_.log, (Events{"20:1", "14:1", "4:1", "31:0"}));
  // The edited row was 2: a click on row 4, even selected, arms nothing.
  EXPECT_EQ(view->GetPendingActions() & kGridPendingCellEdit, 0);
}

TEST_F(FormGridViewInputTest, TheResizeCursorShowsOverBordersOfResizableColumns) {
  const VRect rect(0, 0, 300, 120);
  auto* view = new VFormGridView(host_, &input_, &rect);
  view_ = view;
  view->SetColumnHeaderShown(true, false);
  view->InsertColumns(1, 3, false);
  for (SInt32 c = 1; c <= 3; ++c) view->SetGridColumnWidth(c, 60);
  view->GetGridColumn(2)->SetResizable(false);
  struct Case {
    SInt32 x;
    SInt32 cursor;
  };
  // Columns at 0, 60 and 120; column 2 cannot be resized.
  const std::vector<Case> cases = {
      {30, 0},     // inside column 1
      {58, 9008},  // column 1's right border
      {61, 9008},  // just right of it: still column 1's border
      {90, 0},     // inside column 2
      {118, 0},    // column 2's right border
      {122, 0},    // column 3's left edge is column 2's border
      {150, 0},    // inside column 3
      {260, 0},    // inside the last column, stretched to the pane's edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(view->GetHeaderCursorId(nullptr, VPoint(c.x, 5)), c.cursor);
  }
  view->SetColumnsResizable(false);
  EXPECT_EQ(view->GetHeaderCursorId(nullptr, VPoint(58, 5)), 0);
}

TEST_F(FormGridViewInputTest, TheResizeCursorIsAnApplicationResource) {
  Handle cursor = GetResource('CURS', 9008);
  ASSERT_NE(cursor, nullptr);
  // Image, mask (16 words each) and the hot spot.
  EXPECT_EQ(GetHandleSize(cursor), 68);
}

// A click given to the window goes down the tree to the pane, which hands
// it to the view: the check box column's control view, laid into the cell,
// toggles, and its message climbs the pane to the view, which writes the
// element and posts event 20; the view then leaves the cell. While the
// column takes no entry the same click selects the row instead.
TEST_F(FormGridViewInputTest, AClickGivenToTheWindowReachesTheCellsControlAndItsMessageTheView) {
  const struct {
    const char* what;
    bool enterable;
    const char* done;
    const char* selection;
    size_t valueChanges;
  } cases[] = {
      {"enterable", true, "0,1,0", "000", 1},
      {"no entry", false, "0,0,0", "010", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    delete view_;
    view_ = nullptr;
    input_.events.clear();
    VFormGridView* view = nullptr;
    VGridColumn* done = MakeCheckBoxView(VRect(0, 0, 200, 100), false, &view);
    done->SetEnterable(c.enterable);
    view->RefreshColumnControl(2);
    VGridControlView* control = done->GetControl();
    ASSERT_NE(control, nullptr);

    // The middle of row 2's box, in the window's coordinates.
    VCellScrolledView* body = VCellView::GetBodyView(view->GetCurrentPane());
    ASSERT_NE(body, nullptr);
    VRect cell, box;
    view->GetCellRect(2, 2, &cell, true);
    control->GetControl()->GetBoxRectIn(cell, box);
    SInt32 paneH = 0, paneV = 0;
    body->GetOrigin(&paneH, &paneV);
    VClic click;
    click.Set(paneH + box.GetLeft() + box.GetWidth() / 2 - body->GetScrollH(),
              paneV + box.GetTop() + box.GetHeight() / 2 - body->GetScrollV());
    click.clickCount = 1;
    click.released = false;
    window_->DispatchClick(&click);

    EXPECT_EQ(ProcessElements("abDone"), c.done);
    EXPECT_EQ(SelectionBits(view), c.selection);
    size_t changes = 0;
    for (const RecordedGridEvent& e : input_.events)
      changes += e.event == kGridEventValueChanged && e.column == 2 && e.posted;
    EXPECT_EQ(changes, c.valueChanges);
    EXPECT_EQ(control->GetParent(), nullptr) << "the view leaves the cell after the click";
    SInt32 column = 0, row = 0;
    EXPECT_FALSE(view->FindBodyCellOfFrame(control, &column, &row));
  }
}

// A check box cell and a drop-down cell: a click on the box operates the
// control and nothing else; beside it the click selects. Space and Down on
// a current cell without an editor operate its control, and the events the
// control posted run at once.
TEST_F(FormGridViewInputTest, InCellControlsTakeClicksOnTheirBoxAndTheirKeys) {
  VFormGridView* view = nullptr;
  VGridColumn* done = MakeCheckBoxView(VRect(0, 0, 300, 120), true, &view);
  done->SetControlsEnabled(true);
  auto* box = dynamic_cast<VGridCheckBox*>(done->GetControl()->GetControl());
  ASSERT_NE(box, nullptr);
  VGridColumn* size = view->GetGridColumn(3);
  auto* items = new VArrayString;
  items->AppendStringObject(new VStr<255>("S"), false);
  items->AppendStringObject(new VStr<255>("M"), false);
  size->SetRequiredItems(items, true);
  size->SetControlsEnabled(true);
  auto* list = dynamic_cast<VGridDropDown*>(size->GetControl()->GetControl());
  ASSERT_NE(list, nullptr);

  // On the box of row 2: the box toggles (from the cell's false).
  VRect cell, boxRect;
  view->GetCellRect(2, 2, &cell, true);
  box->GetBoxRectIn(cell, boxRect);
  VClic click;
  click.clickCount = 1;
  click.Set(boxRect.GetLeft() + boxRect.GetWidth() / 2, boxRect.GetTop() + boxRect.GetHeight() / 2);
  view->ClickInBody(nullptr, 2, 2, &click);
  EXPECT_TRUE(box->GetCommand()->GetValue()->GetBoolean());
  EXPECT_TRUE(input_.log.empty());
  EXPECT_EQ(SelectionBits(view), "000");
  SInt32 column = 0, row = 0;
  view->GetControlCell(&column, &row);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 2);

  // Beside the box of row 3: an ordinary click.
  click.Set(cell.GetLeft() + cell.GetWidth() - 3, cell.GetTop() + cell.GetHeight() + 2);
  view->ClickInBody(nullptr, 2, 3, &click);
  EXPECT_EQ(input_.log, (Events{"4:2", "31:0"}));
  EXPECT_EQ(SelectionBits(view), "001");

  // Space on the check box cell reached without an editor.
  view->StartCellEdit(2, 1);
  ASSERT_TRUE(view->IsEditCell(2, 1));
  ASSERT_EQ(view->GetActiveEditor(), nullptr);
  input_.log.clear();
  EXPECT_EQ(view->HandleKeyDown(Key(32)), 0);
  EXPECT_TRUE(box->GetCommand()->GetValue()->GetBoolean());
  EXPECT_EQ(input_.pendingRuns, 1);
  view->GetControlCell(&column, &row);
  EXPECT_EQ(row, 1);
  // Down there is no drop-down's key: the cell stays current, nothing ran.
  EXPECT_EQ(view->HandleKeyDown(Key(31)), 0);
  EXPECT_EQ(input_.pendingRuns, 1);
  EXPECT_FALSE(list->IsOpen());
  view->EndCellEdit(2, false);

  // Down on the drop-down cell opens its list: in a window that is the
  // real pop-up, tracked until the person answers (here, dismissed: the
  // value stays and the list is gone when the key returns).
  view->StartCellEdit(3, 2);
  ASSERT_TRUE(view->IsEditCell(3, 2));
  ASSERT_EQ(view->GetActiveEditor(), nullptr);
  bool opened = false;
  {
    platform::test::ScriptedResponder script;
    platform::sim::ExpectQuestionCall(platform::QuestionKind::kTracking, "drop-down list",
                                      [&](const platform::Question&) {
                                        opened = list->GetList() != nullptr && list->IsOpen();
                                        return platform::ItemAnswer(0);
                                      });
    EXPECT_EQ(view->HandleKeyDown(Key(31)), 0);
  }
  EXPECT_TRUE(opened);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(input_.pendingRuns, 2);
  EXPECT_TRUE(view->IsEditCell(3, 2));
}

// A method that closes the form deletes the view while its event runs:
// the handler stops there (the sanitizer build sees any later touch).
TEST_F(FormGridViewInputTest, AViewDeletedByAnEventsMethodIsNotTouchedAgain) {
  struct Case {
    const char* what;
    SInt32 closingEvent;
    std::function<void(FormGridViewInputTest*, VFormGridView*)> act;
  };
  const std::vector<Case> cases = {
      {"click", 4, [](auto*, VFormGridView* v) { ClickCell(v, 1, 2, Click{}); }},
      {"selection change", 31, [](auto*, VFormGridView* v) { ClickCell(v, 1, 3, Click{}); }},
      {"double click", 13, [](auto*, VFormGridView* v) { ClickCell(v, 1, 2, Click{2}); }},
      {"key before the editor", 17,
       [](FormGridViewInputTest* t, VFormGridView* v) {
         v->StartCellEdit(1, 2);
         t->Type(v, 'a');
       }},
      {"edit ended by Return", 14,
       [](FormGridViewInputTest* t, VFormGridView* v) {
         v->StartCellEdit(1, 2);
         t->Type(v, 13);
       }},
      {"edit begun by Tab", 15,
       [](FormGridViewInputTest* t, VFormGridView* v) {
         v->StartCellEdit(1, 2);
         t->Type(v, 9);
       }},
      {"header click", 42,
       [](auto*, VFormGridView* v) {
         VClic click;
         click.SetX(v->GetColumnPosition(1, true) + 20);
         click.SetY(5);
         v->ClickInHeader(&click, 1);
       }},
      {"arrow", 31, [](auto*, VFormGridView* v) { (void)v->HandleKeyDown(Key(31)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VFormGridView* view = People("01000");
    bool closed = false;
    input_.onEvent = [&](SInt32 event) {
      if (event != c.closingEvent || closed) return;
      closed = true;
      delete view_;
      view_ = nullptr;
    };
    c.act(this, view);
    input_.onEvent = nullptr;
    EXPECT_TRUE(closed);
    delete view_;
    view_ = nullptr;
  }
}

}  // namespace
}  // namespace listbox::test::input
