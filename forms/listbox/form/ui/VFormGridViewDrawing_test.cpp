// The running list box as it draws: rows selected from the list box
// variable, the row arrays' styles and colours, a header sorted from its
// variable and drop feedback, against goldens drawn with the test font;
// no row selected during an edit; the cell colours by focus; and the edit
// that idle time starts, the sort on release and the edit's commit.
#include <gtest/gtest.h>

#include <functional>

#include "forms/listbox/form/ui/FormGridViewSupport.h"
#include "forms/listbox/form/ui/FormGridViewTestFixture.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "framework/core/VScalarArrays.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VPoint.h"
#include "framework/system/VScrap.h"
#include "framework/system/VSystem.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "language/core/Expressions.h"
#include "platform/Events.h"
#include "platform/Scrap.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"

namespace listbox::test {
namespace {

inline constexpr const char* kFormGridGoldenFolder = "forms/listbox/form/ui/testdata/golden";

std::vector<UInt8> Pixels(GWorldPtr world) {
  platform::RGBImage image;
  EXPECT_EQ(platform::draw::ReadPortImage(world, &image), noErr);
  return image.rgb;
}

class FormGridDrawingTest : public FormGridViewTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormGridViewTest::SetUp());
    keys_.Install();
  }
  void TearDown() override {
    keys_.Release();
    FormGridViewTest::TearDown();
  }
  // Names and ages in two columns of 50 over four rows of 16, a 120 x 84
  // view; the list box variable abSel, the header variable vAgeSort of
  // the second column.
  VFormGridView* People() {
    Run("CLEAR VARIABLE(abSel)");
    Run("TEXT ARRAY(atName;4)");
    Run("atName{1}:=\"Ada\"");
    Run("atName{2}:=\"Bo\"");
    Run("atName{3}:=\"Cy\"");
    Run("atName{4}:=\"Di\"");
    Run("LONGINT ARRAY(alAge;4)");
    Run("alAge{1}:=7");
    Run("alAge{2}:=42");
    Run("alAge{3}:=3");
    Run("alAge{4}:=19");
    VFormGridView* view = RemakeFormView(2, 120, 84);
    BindGridColumn(view, 1, "atName", kGridTextColumn);
    BindGridColumn(view, 2, "alAge", kGridNumberColumn);
    BindSelection(view, "abSel");
    view->RestoreStretchedColumn();
    view->SetColumnWidth(50, 1, false);
    view->SetColumnWidth(50, 2, false);
    view->SetRowHeight(16, 0, false);
    view->GetGridHeader(1)->SetTitle(VStr<63>("Name"));
    view->GetGridHeader(2)->SetTitle(VStr<63>("Age"));
    Run("vAgeSort:=0");
    Str255 sort;
    PascalName("vAgeSort", sort);
    view->GetGridHeader(2)->SetVariableRef(sort, 1);
    view->UpdateLayout(false);
    view->SyncWithArrays();
    return view;
  }
  // The view at a point of its own, the button up or down.
  void MouseAt(VFormGridView* view, SInt32 h, SInt32 v, bool down) {
    platform::sim::SetMouse(GlobalAt(view, h, v), down);
  }
  // Typed into the open editor (its whole text selected: replaced).
  void TypeKeys(VFormGridView* view, const char* characters) {
    ASSERT_NE(view->GetActiveEditor(), nullptr);
    for (const char* c = characters; *c; ++c)
      keys_.Type(window_.get(), view->GetActiveEditor(), UInt8(*c), 0);
  }
  text::test::TypedKeyQueue keys_;
};

// Rows 2 and 3 selected in the list box variable (the list box current in
// the active window), row 1 bold and row 4 italic from the style array,
// row 3's text and row 4's background from the colour arrays; the Age
// header sorted by its variable; and the frame of a drop onto row 4.
TEST_F(FormGridDrawingTest, SelectedRowsRowArraysASortedHeaderAndDropFeedback) {
  Run("LONGINT ARRAY(alStyle;4)");
  Run("alStyle{1}:=1");
  Run("alStyle{2}:=-255");
  Run("alStyle{3}:=-255");
  Run("alStyle{4}:=2");
  Run("LONGINT ARRAY(alInk;4)");
  Run("alInk{1}:=-255");
  Run("alInk{2}:=-255");
  Run("alInk{3}:=15");
  Run("alInk{4}:=-255");
  Run("LONGINT ARRAY(alPaper;4)");
  Run("alPaper{1}:=-255");
  Run("alPaper{2}:=-255");
  Run("alPaper{3}:=-255");
  Run("alPaper{4}:=5");
  VFormGridView* view = People();
  Run("abSel{2}:=True");
  Run("abSel{3}:=True");
  BindRowArray(view, VGridView::kRowStyleArray, "alStyle");
  BindRowArray(view, VGridView::kRowFontColorArray, "alInk");
  BindRowArray(view, VGridView::kRowBackColorArray, "alPaper");
  Run("vAgeSort:=1");
  view->SyncWithArrays();
  ASSERT_EQ(view->GetSortedColumn(), 2);
  owner_.current = true;
  VRect feedback;
  SInt32 row = 0, column = 0;
  const SInt32 header = view->GetHeaderHeight(false);
  ASSERT_TRUE(view->TrackDropPosition(VPoint(10, header + 3 * 16 + 4), true, kGridDropOntoRow, &row,
                                      &column, feedback));
  ASSERT_TRUE(view->TrackDropPosition(VPoint(10, header + 3 * 16 + 4), false, kGridDropOntoRow,
                                      &row, &column, feedback));
  ASSERT_EQ(view->GetDropRow(), 4);
  platform::draw::test::ExpectPortMatchesGolden(DrawGrid(view), "form-grid-rows",
                                                kFormGridGoldenFolder);
}

// Tracking between rows draws the insertion bar at the top of the drop
// row; cleared feedback draws nothing.
TEST_F(FormGridDrawingTest, TheInsertionBarShowsAtTheTopOfTheDropRow) {
  VFormGridView* view = People();
  const GWorldPtr plain = DrawGrid(view);
  VRect feedback;
  SInt32 row = 0, column = 0;
  const SInt32 header = view->GetHeaderHeight(false);
  ASSERT_TRUE(view->TrackDropPosition(VPoint(60, header + 16 + 12), false, kGridDropBetweenRows,
                                      &row, &column, feedback));
  ASSERT_EQ(view->GetDropRow(), 3);
  platform::draw::test::ExpectPortMatchesGolden(DrawGrid(view), "form-grid-drop-bar",
                                                kFormGridGoldenFolder);
  view->ClearDropFeedback();
  EXPECT_EQ(view->GetDropRow(), -1);
  EXPECT_EQ(view->GetDropFeedback(), kGridNoDropFeedback);
  EXPECT_EQ(Pixels(DrawGrid(view)), Pixels(plain));
}

// While a cell is edited no row shows selected, whatever the list box
// variable holds; the edited cell leaves its content to the editor.
TEST_F(FormGridDrawingTest, NoRowIsDrawnSelectedDuringAnEdit) {
  VFormGridView* view = People();
  const std::vector<UInt8> unselected = Pixels(DrawGrid(view));
  Run("abSel{2}:=True");
  const std::vector<UInt8> selected = Pixels(DrawGrid(view));
  ASSERT_NE(selected, unselected);
  view->StartCellEdit(1, 1);
  ASSERT_TRUE(view->IsEditing());
  const std::vector<UInt8> editingSelected = Pixels(DrawGrid(view));
  Run("abSel{2}:=False");
  EXPECT_EQ(Pixels(DrawGrid(view)), editingSelected);
  EXPECT_NE(editingSelected, selected);
  // Only the edited cell differs from the unselected drawing.
  EXPECT_NE(editingSelected, unselected);
  view->StopCellEdit(1, false);
  EXPECT_EQ(Pixels(DrawGrid(view)), unselected);
}

// Selected cells take the look's current selection colours only while the
// list box is its form's current object in the active window.
TEST_F(FormGridDrawingTest, SelectedCellColoursFollowTheFocusAndTheWindow) {
  VFormGridView* view = People();
  GWorldPtr world = DrawGrid(view);
  VPainter painter(world, true);
  const bool late = VSystem::GetSystemVersion() >= 0x1030;
  struct Case {
    const char* what;
    bool selected, current, active;
    SInt32 rgb;
    SInt32 back, text;  // a look colour index, or the colour itself when negative (-rgb - 1)
  };
  const Case cases[] = {
      {"unselected, own colours", false, true, true, 0x123456, -0x123456 - 1, -0x123456 - 1},
      {"unselected, no colours, active", false, false, true, -1, -0xFFFFFF - 1, 63},
      {"unselected, no colours, inactive", false, false, false, -1, -0xFFFFFF - 1, 64},
      {"selected, current, active", true, true, true, 0x123456, late ? 62 : 30, late ? 61 : 28},
      {"selected, not current", true, false, true, 0x123456, 60, -0x123456 - 1},
      {"selected, current, inactive", true, true, false, -1, 60, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner_.current = c.current;
    owner_.active = c.active;
    const auto expected = [&](SInt32 code) {
      return code < 0 ? -code - 1 : SInt32(painter.GetLookColor(code));
    };
    EXPECT_EQ(view->GetCellBackColor(&painter, c.selected, c.rgb), expected(c.back));
    EXPECT_EQ(view->GetCellTextColor(&painter, c.selected, c.rgb), expected(c.text));
  }
}

// ---- Idle time.

// A settled click on a text cell raises event 41, then starts the edit
// with event 15; a boolean column takes no text edit; a held button starts
// the delay again.
TEST_F(FormGridDrawingTest, IdleTimeStartsTheDelayedEditOnceTheClickSettles) {
  struct Case {
    const char* what;
    SInt32 column;
    bool buttonDown;
    std::vector<RecordedGridEvent> events;
    bool editing;
    bool stillPending;
  };
  const Case cases[] = {
      {"a settled click",
       1,
       false,
       {{kGridEventBeforeDelayedEdit, 1, false, false}, {kGridEventEditBegan, 1, true, false}},
       true,
       false},
      {"a boolean column", 3, false, {}, false, false},
      {"the button still down", 1, true, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run("BOOLEAN ARRAY(abDone;4)");
    VFormGridView* view = People();
    view->InsertColumns(3, 1, false);
    BindGridColumn(view, 3, "abDone", kGridBooleanColumn);
    view->GetEventRecorder()->RecordClick(c.column, 2, nullptr, TickCount());
    view->SetPendingActions(kGridPendingCellEdit);
    clock_.AdvanceTicks(GetDblTime() + 1);
    MouseAt(view, 0, 0, c.buttonDown);
    view->IdleTree(false);
    MouseAt(view, 0, 0, false);
    EXPECT_EQ(owner_.events, c.events);
    EXPECT_EQ(view->IsEditing(), c.editing);
    EXPECT_EQ((view->GetPendingActions() & kGridPendingCellEdit) != 0, c.stillPending);
    if (c.editing) {
      EXPECT_TRUE(view->IsEditCell(1, 2));
    }
    view->StopCellEdit(1, false);
  }
}

// The button released over the pressed header sorts by it (toggled) and
// raises event 30 with the header's variable; released beside it, no
// sort; either way the header is no longer pressed.
TEST_F(FormGridDrawingTest, TheSortOnReleaseSortsOnlyWithTheMouseInTheHeader) {
  struct Case {
    const char* what;
    SInt32 h, v;
    const char* ages;
    bool event;
  };
  const Case cases[] = {
      {"released in the header", 70, 4, "3,7,19,42", true},
      {"released in the other header", 20, 4, "7,42,3,19", false},
      {"released over the rows", 70, 40, "7,42,3,19", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VFormGridView* view = People();
    view->GetHeaderPressed()->FromBoolean(true, 2);
    view->GetEventRecorder()->Record(2, 0);
    view->SetPendingActions(kGridPendingSortOnRelease);
    MouseAt(view, c.h, c.v, true);
    view->IdleTree(false);
    EXPECT_EQ(view->GetPendingActions(), kGridPendingSortOnRelease);
    MouseAt(view, c.h, c.v, false);
    view->IdleTree(false);
    EXPECT_EQ(view->GetPendingActions(), 0);
    EXPECT_EQ(ProcessElements("alAge"), c.ages);
    EXPECT_FALSE(view->GetHeaderPressed()->GetBoolean(2));
    const std::vector<RecordedGridEvent> expected =
        c.event ? std::vector<RecordedGridEvent>{{kGridEventHeaderSorted, 2, true, false}}
                : std::vector<RecordedGridEvent>{};
    EXPECT_EQ(owner_.events, expected);
    if (c.event) {
      const language::PointerTarget target = language::ReadPointerRecord(owner_.lastPointer);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.name + 1), target.name[0]),
                "vAgeSort");
    }
  }
}

// The form's accept commits an open edit: a changed text is written and
// event 20 raised at once with the column's array; without an edit it
// answers false. A pane starting to scroll ends the edit the same way.
TEST_F(FormGridDrawingTest, TheFormsAcceptAndAScrollCommitTheOpenEdit) {
  VFormGridView* view = People();
  EXPECT_FALSE(view->CommitCellEdit());
  view->StartCellEdit(1, 2);
  ASSERT_TRUE(view->IsEditing());
  EXPECT_NE(view->GetActiveTextEditor(), nullptr);
  PointerRecord pointer{};
  EXPECT_TRUE(view->GetEditedColumnPointer(&pointer));
  TypeKeys(view, "Bea");
  EXPECT_TRUE(view->CommitCellEdit());
  EXPECT_EQ(ProcessElements("atName"), "Ada,Bea,Cy,Di");
  EXPECT_EQ(owner_.events,
            (std::vector<RecordedGridEvent>{{kGridEventValueChanged, 1, true, false}}));
  EXPECT_TRUE(view->IsEditing());

  owner_.events.clear();
  view->GetActiveEditor()->SelectAll();
  TypeKeys(view, "Bel");
  view->HandleMessage(nullptr, kGridMsgPaneScrollStarts, 0);
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(ProcessElements("atName"), "Ada,Bel,Cy,Di");
  EXPECT_EQ(owner_.events, (std::vector<RecordedGridEvent>{{kGridEventValueChanged, 1, true, false},
                                                           {kGridEventEditEnded, 1, true, false}}));
}

// The edit commands act on the open editor only: clear and paste change
// its text (a paste only with text on the clipboard), cut and copy are
// offered while its selection is not empty; without an edit they do
// nothing and leave the caller's four bytes alone.
TEST_F(FormGridDrawingTest, EditCommandsReachOnlyTheOpenEditor) {
  VFormGridView* view = People();
  EditCommandState idle;
  idle.cut = idle.copy = idle.paste = idle.clear = 7;
  view->CutText();
  view->ClearText();
  view->GetEditCommandState(&idle);
  EXPECT_EQ(idle.cut + idle.copy + idle.paste + idle.clear, 28);
  EXPECT_EQ(idle.selectAll, 1);
  EXPECT_EQ(view->GetActiveTextEditor(), nullptr);

  ASSERT_EQ(ClearCurrentScrap(), noErr);
  view->StartCellEdit(1, 2);
  ASSERT_TRUE(view->IsEditing());
  view->SelectAll();
  EditCommandState state;
  view->GetEditCommandState(&state);
  EXPECT_EQ(state.cut, 1);
  EXPECT_EQ(state.copy, 1);
  EXPECT_EQ(state.paste, 0);
  EXPECT_EQ(state.clear, 1);
  view->ClearText();
  state = EditCommandState{};
  view->GetEditCommandState(&state);
  EXPECT_EQ(state.cut + state.copy, 0);
  ASSERT_TRUE(Framework().clipScrap->PutFlavor('TEXT', "Zed", 3));
  view->GetEditCommandState(&state);
  EXPECT_EQ(state.paste, 1);
  view->PasteText();
  EXPECT_TRUE(view->CommitCellEdit());
  EXPECT_EQ(ProcessElements("atName"), "Ada,Zed,Cy,Di");
  view->StopCellEdit(1, false);
}

// Focus: inactive headers draw in state 3 and the in-cell controls are
// disabled; active ones come back; both flags false change nothing.
TEST_F(FormGridDrawingTest, TheActiveStateReachesTheHeadersAndTheInCellControls) {
  Run("BOOLEAN ARRAY(abDone;4)");
  VFormGridView* view = People();
  view->InsertColumns(3, 1, false);
  BindGridColumn(view, 3, "abDone", kGridBooleanColumn);
  view->RefreshColumnControl(3);
  VGridControl* control = formgrid::ColumnControlOf(view->GetGridColumn(3));
  ASSERT_NE(control, nullptr);
  view->SetActiveState(false, true);
  EXPECT_EQ(view->GetGridHeader(1)->GetDrawState(), 3);
  EXPECT_FALSE(control->GetCommand()->IsEnabled());
  view->SetActiveState(false, false);
  EXPECT_EQ(view->GetGridHeader(1)->GetDrawState(), 3);
  view->GetGridColumn(3)->SetEnterable(false);
  view->SetActiveState(true, false);
  EXPECT_EQ(view->GetGridHeader(1)->GetDrawState(), 0);
  EXPECT_FALSE(control->GetCommand()->IsEnabled());
  view->GetGridColumn(3)->SetEnterable(true);
  view->SetActiveState(true, false);
  EXPECT_TRUE(control->GetCommand()->IsEnabled());
}

// A method that closes the form from an event the view raised deletes the
// view: the code that raised it stops there, nothing runs on the dead
// view, no later event is raised.
TEST_F(FormGridDrawingTest, AFormClosedFromAnEventStopsTheViewsWork) {
  struct Case {
    const char* what;
    SInt32 closingEvent;
    std::function<void(VFormGridView*)> act;
    std::vector<SInt32> events;
  };
  const Case cases[] = {
      {"event 41 of the delayed edit",
       kGridEventBeforeDelayedEdit,
       [this](VFormGridView* view) {
         view->GetEventRecorder()->RecordClick(1, 2, nullptr, TickCount());
         view->SetPendingActions(kGridPendingCellEdit | kGridPendingFullRedraw);
         clock_.AdvanceTicks(GetDblTime() + 1);
         view->IdleTree(false);
       },
       {kGridEventBeforeDelayedEdit}},
      {"event 14 of an edit a scroll ends",
       kGridEventEditEnded,
       [](VFormGridView* view) {
         view->StartCellEdit(1, 2);
         view->HandleMessage(nullptr, kGridMsgPaneScrollStarts, 0);
       },
       {kGridEventEditEnded}},
      {"event 14 of an edit the sort on release ends",
       kGridEventEditEnded,
       [this](VFormGridView* view) {
         view->StartCellEdit(1, 2);
         view->GetEventRecorder()->Record(2, 0);
         view->SetPendingActions(kGridPendingSortOnRelease);
         MouseAt(view, 70, 4, false);
         view->IdleTree(false);
       },
       {kGridEventEditEnded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VFormGridView* view = People();
    owner_.onEvent = [&](SInt32 event) {
      if (event != c.closingEvent || !view_) return;
      delete view_;
      view_ = nullptr;
    };
    c.act(view);
    owner_.onEvent = nullptr;
    EXPECT_EQ(view_, nullptr);
    std::vector<SInt32> codes;
    for (const RecordedGridEvent& e : owner_.events) codes.push_back(e.event);
    EXPECT_EQ(codes, c.events);
    // The arrays stay as the methods left them: the sort never ran.
    EXPECT_EQ(ProcessElements("alAge"), "7,42,3,19");
  }
}

}  // namespace
}  // namespace listbox::test
