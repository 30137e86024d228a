// The run-time list box view's arrays as methods leave them: the row count
// and the list box variable and row arrays kept in step with the columns,
// rows inserted and deleted in every array, select-all, the in-cell
// controls' messages writing a cell, and the pointers events carry.
#include <gtest/gtest.h>

#include <cstring>

#include "forms/listbox/form/ui/FormGridViewSupport.h"
#include "forms/listbox/form/ui/FormGridViewTestFixture.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "language/core/Expressions.h"

namespace listbox::test {
namespace {

class FormGridArraysTest : public FormGridViewTest {
 protected:
  // Three columns over text arrays of the sizes given (a negative size:
  // the column is left unbound), the list box variable abSel and the
  // style row array alStyle named.
  VFormGridView* Columns(SInt32 a, SInt32 b, SInt32 c) {
    VFormGridView* view = RemakeFormView(3);
    const char* names[] = {"atA", "atB", "atC"};
    const SInt32 sizes[] = {a, b, c};
    for (SInt32 i = 0; i < 3; ++i) {
      if (sizes[i] < 0) continue;
      Run(std::string("TEXT ARRAY(") + names[i] + ";" + std::to_string(sizes[i]) + ")");
      BindGridColumn(view, i + 1, names[i], kGridTextColumn);
    }
    return view;
  }
};

// The row count is the shortest column array's; the list box variable is
// cut or grown to it with new rows unselected, a defined row array with
// new rows of -255, an undefined one left undefined; a second pass over
// unchanged arrays reports nothing.
TEST_F(FormGridArraysTest, RowsFollowTheShortestColumnArrayAndTheRowArraysFollowThem) {
  struct Case {
    const char* what;
    SInt32 a, b, c;
    std::vector<std::string> lines;  // what the method did before the sync
    bool styleUndefined;
    SInt32 rows;
    const char* bits;
    const char* styles;
  };
  const Case cases[] = {
      {"no column bound", -1, -1, -1, {"BOOLEAN ARRAY(abSel;4)"}, true, 0, "", "undefined"},
      {"5, 3 and 7: grown",
       5,
       3,
       7,
       {"BOOLEAN ARRAY(abSel;1)", "abSel{1}:=True", "LONGINT ARRAY(alStyle;1)", "alStyle{1}:=1"},
       false,
       3,
       "100",
       "1,-255,-255"},
      {"5, 3 and 7: cut",
       5,
       3,
       7,
       {"BOOLEAN ARRAY(abSel;6)", "abSel{2}:=True", "abSel{5}:=True", "LONGINT ARRAY(alStyle;5)",
        "alStyle{3}:=4"},
       false,
       3,
       "010",
       "0,0,4"},
      {"an undefined list box variable",
       2,
       2,
       2,
       {"CLEAR VARIABLE(abSel)"},
       true,
       2,
       "00",
       "undefined"},
      {"one column unbound",
       -1,
       4,
       2,
       {"BOOLEAN ARRAY(abSel;2)", "LONGINT ARRAY(alStyle;2)"},
       false,
       2,
       "00",
       "0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VFormGridView* view = Columns(c.a, c.b, c.c);
    BindSelection(view, "abSel");
    BindRowArray(view, VGridView::kRowStyleArray, "alStyle");
    Run("CLEAR VARIABLE(alStyle)");
    Run("CLEAR VARIABLE(abSel)");
    for (const std::string& line : c.lines) Run(line);
    EXPECT_TRUE(view->SyncWithArrays());
    EXPECT_EQ(view->GetRowCount(), c.rows);
    EXPECT_EQ(SelectionBits(view), c.bits);
    EXPECT_EQ(ProcessElements("alStyle"), c.styles);
    EXPECT_FALSE(view->SyncWithArrays());
  }
}

class FormGridRowsTest : public FormGridArraysTest {
 protected:
  // Rows a, b, c; row 2 selected; styles 1, 2, 3.
  VFormGridView* ThreeRows() {
    Run("CLEAR VARIABLE(abSel)");
    Run("BOOLEAN ARRAY(abSel;3)");
    Run("abSel{2}:=True");
    Run("LONGINT ARRAY(alStyle;3)");
    for (SInt32 i = 1; i <= 3; ++i) Run("alStyle{" + std::to_string(i) + "}:=" + std::to_string(i));
    VFormGridView* view = RemakeFormView(1);
    Run("TEXT ARRAY(atA;3)");
    Run("atA{1}:=\"a\"");
    Run("atA{2}:=\"b\"");
    Run("atA{3}:=\"c\"");
    BindGridColumn(view, 1, "atA", kGridTextColumn);
    BindSelection(view, "abSel");
    BindRowArray(view, VGridView::kRowStyleArray, "alStyle");
    view->SyncWithArrays();
    return view;
  }
};

// One element in every array of the list box: row 0 inserts before the
// first row, a row past the end appends, a negative row nothing; deleting
// takes only rows the list box variable has.
TEST_F(FormGridRowsTest, RowsAreInsertedAndDeletedInEveryArrayAtOnce) {
  struct Case {
    const char* what;
    bool insert;
    SInt32 row;
    const char* texts;
    const char* bits;
    const char* styles;
  };
  const Case cases[] = {
      {"insert 0", true, 0, ",a,b,c", "0010", "-255,1,2,3"},
      {"insert 2", true, 2, "a,,b,c", "0010", "1,-255,2,3"},
      {"insert past the end", true, 9, "a,b,c,", "0100", "1,2,3,-255"},
      {"insert -1", true, -1, "a,b,c", "010", "1,2,3"},
      {"delete 1", false, 1, "b,c", "10", "2,3"},
      {"delete 3", false, 3, "a,b", "01", "1,2"},
      {"delete 0", false, 0, "a,b,c", "010", "1,2,3"},
      {"delete 4", false, 4, "a,b,c", "010", "1,2,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VFormGridView* view = ThreeRows();
    if (c.insert)
      view->InsertRow(c.row);
    else
      view->DeleteRow(c.row);
    EXPECT_EQ(ProcessElements("atA"), c.texts);
    EXPECT_EQ(SelectionBits(view), c.bits);
    EXPECT_EQ(ProcessElements("alStyle"), c.styles);
    EXPECT_TRUE(owner_.events.empty());
  }
}

// currentRow follows only rows the list box variable holds.
TEST_F(FormGridRowsTest, TheCurrentRowIsSetOnlyWithinTheListBoxVariable) {
  VFormGridView* view = ThreeRows();
  for (const SInt32 row : {2, 0, 4, -1, 3}) view->SetCurrentRowIfValid(row);
  EXPECT_EQ(view->GetCurrentRow(), 3);
  Run("CLEAR VARIABLE(abSel)");
  view->SetCurrentRowIfValid(1);
  EXPECT_EQ(view->GetCurrentRow(), 3);
}

// Select-all selects every row in multiple-row mode only, and raises the
// selection event only when a row changed.
TEST_F(FormGridRowsTest, SelectAllSelectsEveryRowOnlyInMultipleRowMode) {
  struct Case {
    const char* what;
    SInt16 mode;
    bool allSelectedBefore;
    const char* bits;
    bool event;
  };
  const Case cases[] = {
      {"mode 3", 3, false, "111", true},
      {"mode 3, all selected already", 3, true, "111", false},
      {"mode 1", 1, false, "010", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VFormGridView* view = ThreeRows();
    view->SetSelectionMode(c.mode);
    if (c.allSelectedBefore) {
      Run("abSel{1}:=True");
      Run("abSel{3}:=True");
    }
    EditCommandState state;
    view->GetEditCommandState(&state);
    EXPECT_EQ(state.selectAll, 1);
    EXPECT_EQ(state.cut + state.copy + state.paste + state.clear, 0);
    view->SelectAll();
    EXPECT_EQ(SelectionBits(view), c.bits);
    const std::vector<RecordedGridEvent> expected =
        c.event ? std::vector<RecordedGridEvent>{{kGridEventSelectionChanged, 0, false, false}}
                : std::vector<RecordedGridEvent>{};
    EXPECT_EQ(owner_.events, expected);
  }
}

// The in-cell controls' messages write the cell operated last: a choice
// or a toggle that changes the element writes it (the old one into
// element 0, the row made current) and posts event 20; an equal one, a
// cell outside the grid or a parameter that is not the column's control
// writes nothing and posts nothing.
TEST_F(FormGridRowsTest, ControlMessagesWriteTheOperatedCellAndPostTheChange) {
  struct Case {
    const char* what;
    SInt32 message;
    const char* choice;  // the drop-down's text; the check box's value: "true"
    SInt32 row;
    bool ownControl;
    const char* texts;
    const char* flags;
    bool posted;
  };
  const Case cases[] = {
      {"a new choice", kGridMsgDropDownChoice, "q", 2, true, "y,x,q,z", "", true},
      {"the value already in the cell", kGridMsgDropDownChoice, "y", 2, true, ",x,y,z", "", false},
      {"a row outside the grid", kGridMsgDropDownChoice, "q", 9, true, ",x,y,z", "", false},
      {"another sender's parameter", kGridMsgDropDownChoice, "q", 2, false, ",x,y,z", "", false},
      {"the true text of a boolean", kGridMsgDropDownChoice, "Yes", 3, true, ",x,y,z", "0,0,0,1",
       true},
      {"a check box toggled on", kGridMsgCheckBoxToggled, "true", 1, true, ",x,y,z", "0,1,0,0",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run("CLEAR VARIABLE(atPick)");
    Run("TEXT ARRAY(atPick;3)");
    Run("atPick{1}:=\"x\"");
    Run("atPick{2}:=\"y\"");
    Run("atPick{3}:=\"z\"");
    Run("CLEAR VARIABLE(abFlag)");
    Run("BOOLEAN ARRAY(abFlag;3)");
    VFormGridView* view = RemakeFormView(2);
    BindGridColumn(view, 1, "atPick", kGridTextColumn);
    BindGridColumn(view, 2, "abFlag", kGridBooleanColumn);
    auto* items = new VArrayString;
    for (const char* item : {"x", "y", "q"}) items->AppendStringObject(new VStr<255>(item), false);
    view->GetGridColumn(1)->SetRequiredItems(items, true);
    const bool checkBox = c.message == kGridMsgCheckBoxToggled;
    const bool boolean = checkBox || std::string(c.choice) == "Yes";
    VGridFormat format;
    format.SetBooleanDisplay(checkBox ? kGridBooleanAsCheckBox : kGridBooleanAsTexts);
    format.SetTrueText(VStr<80>("Yes"));
    format.SetFalseText(VStr<80>("No"));
    view->GetGridColumn(2)->SetFormat(
        format, kGridFormatBooleanDisplay | kGridFormatTrueText | kGridFormatFalseText);
    view->SyncWithArrays();
    const SInt32 column = boolean ? 2 : 1;
    view->RefreshColumnControl(column);
    VGridControl* control = formgrid::ColumnControlOf(view->GetGridColumn(column));
    ASSERT_NE(control, nullptr);
    if (checkBox)
      control->GetCommand()->SetValue(nullptr, new VBoolean(true), true, 0);
    else
      control->GetCommand()->SetStringValue(nullptr, VStr<255>(c.choice), 0);
    view->SetControlCell(column, c.row);
    const intptr_t param = c.ownControl ? reinterpret_cast<intptr_t>(control) : intptr_t(1);
    EXPECT_EQ(view->HandleMessage(nullptr, c.message, param), 1);
    EXPECT_EQ(ProcessElement("atPick", 0) + "," + ProcessElements("atPick"), c.texts);
    if (*c.flags) {
      EXPECT_EQ(ProcessElement("abFlag", 0) + "," + ProcessElements("abFlag"), c.flags);
    }
    const std::vector<RecordedGridEvent> expected =
        c.posted ? std::vector<RecordedGridEvent>{{kGridEventValueChanged, column, false, true}}
                 : std::vector<RecordedGridEvent>{};
    EXPECT_EQ(owner_.events, expected);
  }
}

// A refreshed check box sends its toggle to the view: operating it on a
// cell writes that cell.
TEST_F(FormGridRowsTest, ARefreshedControlSendsItsToggleToTheView) {
  Run("CLEAR VARIABLE(abOn)");
  Run("BOOLEAN ARRAY(abOn;2)");
  VFormGridView* view = RemakeFormView(1);
  BindGridColumn(view, 1, "abOn", kGridBooleanColumn);
  VGridFormat format;
  format.SetBooleanDisplay(kGridBooleanAsCheckBox);
  view->GetGridColumn(1)->SetFormat(format, kGridFormatBooleanDisplay);
  view->SyncWithArrays();
  view->RefreshColumnControl(1);
  auto* box = dynamic_cast<VGridCheckBox*>(formgrid::ColumnControlOf(view->GetGridColumn(1)));
  ASSERT_NE(box, nullptr);
  view->SetControlCell(1, 2);
  // Laid into the cell, the view's message climbs the pane to the grid.
  VGridControlView* laid = view->LayControlIntoCell(nullptr, 1, 2);
  ASSERT_NE(laid, nullptr);
  ASSERT_NE(laid->GetParent(), nullptr);
  ASSERT_TRUE(box->Activate(VClic()));
  view->TakeControlOutOfCell(laid);
  EXPECT_EQ(laid->GetParent(), nullptr);
  EXPECT_EQ(ProcessElements("abOn"), "0,1");
  EXPECT_EQ(owner_.events,
            (std::vector<RecordedGridEvent>{{kGridEventValueChanged, 1, false, true}}));
}

// The pointers that events carry: a column's array and a header's
// variable by their resolved names; none for a column without them.
TEST_F(FormGridRowsTest, EventPointersNameTheColumnsArrayAndTheHeadersVariable) {
  VFormGridView* view = ThreeRows();
  view->InsertColumns(2, 1, false);
  Str255 sort;
  PascalName("vSortA", sort);
  view->GetGridHeader(1)->SetVariableRef(sort, 1);
  PointerRecord pointer{};
  ASSERT_TRUE(view->GetColumnArrayPointer(1, &pointer));
  language::PointerTarget target = language::ReadPointerRecord(pointer);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.name + 1), target.name[0]), "atA");
  EXPECT_EQ(target.scope, 1);
  ASSERT_TRUE(view->GetHeaderVariablePointer(1, &pointer));
  target = language::ReadPointerRecord(pointer);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.name + 1), target.name[0]), "vSortA");
  EXPECT_EQ(target.elementIndex, -1);
  EXPECT_FALSE(view->GetColumnArrayPointer(2, &pointer));
  EXPECT_FALSE(view->GetColumnArrayPointer(5, &pointer));
  EXPECT_FALSE(view->GetHeaderVariablePointer(0, &pointer));
  EXPECT_FALSE(view->GetEditedColumnPointer(&pointer));
  EXPECT_EQ(view->GetColumnValueKind(1), kValueKindString);
  EXPECT_EQ(view->GetColumnValueKind(2), 0);
}

// A resolved name keeps at most 31 characters of the bytes given.
TEST_F(FormGridRowsTest, AResolvedNameIsCutToThirtyOneCharacters) {
  VFormGridView* view = ThreeRows();
  const std::string longName(40, 'n');
  Str255 ref;
  ref[0] = UInt8(longName.size());
  std::memcpy(ref + 1, longName.data(), longName.size());
  view->SetColumnArrayRef(1, ref, 41);
  ConstStr255Param stored =
      static_cast<VGridVarData*>(view->GetGridColumn(1)->GetData())->GetArrayRef();
  EXPECT_EQ(stored[0], 31);
  view->SetColumnArrayRef(1, ref, 5);
  EXPECT_EQ(stored[0], 4);
}

// Naming a column's variables: an interprocess prefix gives scope 2, a
// column without data gets its binding, and the rebuilt in-cell control
// sends its messages to the view. EnsureVariables then makes the list box
// variable a boolean array, the row arrays longint arrays and the header
// variables, and hides a column stored hidden.
TEST_F(FormGridRowsTest, NamedVariablesAreMadeWhereTheyAreMissing) {
  VFormGridView* view = RemakeFormView(2);
  view->SetColumnVariables(1, VStr<31>("<>abShared"), kGridNoScope, VStr<31>("vHead"),
                           kGridNoScope);
  VStr<31> name;
  view->GetColumnArrayName(1, name);
  char text[32];
  name.ToCString(text, sizeof text, kCharSetMacRoman);
  EXPECT_STREQ(text, "abShared");
  EXPECT_EQ(view->GetColumnArrayScope(1), 2);
  EXPECT_EQ(view->GetHeaderVariableScope(1), 1);
  view->SetColumnArrayType(1, kGridBooleanColumn);

  Run("CLEAR VARIABLE(abSel)");
  Run("CLEAR VARIABLE(alInk)");
  Run("CLEAR VARIABLE(vHead)");
  BindSelection(view, "abSel");
  BindRowArray(view, VGridView::kRowFontColorArray, "alInk");
  Run("CLEAR VARIABLE(abSel)");
  Run("CLEAR VARIABLE(alInk)");
  Str255 ref;
  PascalName("vHead", ref);
  view->SetHeaderVariableRef(1, ref, ref[0] + 1);
  Run("CLEAR VARIABLE(vHead)");
  view->GetGridColumn(2)->SetDesignVisible(false);
  view->EnsureVariables();
  Str255 sel, ink;
  PascalName("abSel", sel);
  PascalName("alInk", ink);
  EXPECT_EQ(ReadArrayVariable(1, sel).type, kBooleanArrayType);
  EXPECT_EQ(ReadArrayVariable(1, ink).type, kLongintArrayType);
  EXPECT_FALSE(view->GetColumnVisible(2));
  EXPECT_TRUE(view->GetColumnVisible(1));
}

// A method shrinking the arrays under an open edit ends the edit; one
// changing the edited element refreshes the editor's text; a header
// variable set to a sort indicator makes its column the sorted one.
TEST_F(FormGridRowsTest, SyncFollowsTheEditedElementAndTheHeaderIndicator) {
  VFormGridView* view = ThreeRows();
  Str255 sort;
  PascalName("vSortA", sort);
  Run("vSortA:=0");
  view->GetGridHeader(1)->SetVariableRef(sort, 1);
  view->SyncWithArrays();
  Run("vSortA:=2");
  EXPECT_TRUE(view->SyncWithArrays());
  EXPECT_EQ(view->GetSortedColumn(), 1);

  view->StartCellEdit(1, 2);
  ASSERT_TRUE(view->IsEditing());
  Run("atA{2}:=\"bee\"");
  EXPECT_TRUE(view->SyncWithArrays());
  EXPECT_EQ(forms::test::TakeValueText(view->GetActiveEditor()->GetValue()), "bee");
  EditCommandState state;
  view->GetEditCommandState(&state);
  EXPECT_EQ(state.selectAll, 1);
  EXPECT_EQ(state.clear, 1);
  EXPECT_EQ(state.cut, state.copy);

  view->StopCellEdit(1, false);
  view->StartCellEdit(1, 3);
  ASSERT_TRUE(view->IsEditing());
  Run("TEXT ARRAY(atA;2)");
  EXPECT_TRUE(view->SyncWithArrays());
  EXPECT_EQ(view->GetRowCount(), 2);
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(ProcessElements("atA"), "a,bee");
  EXPECT_TRUE(owner_.events.empty());
}

}  // namespace
}  // namespace listbox::test
