// The list box's form events as methods see them: a form in a shown window
// holds a list box object (the factory's VFormGrid over a settings block)
// of two columns over process arrays. The first column's method, the list
// box's object method and the form method each append "who:event;" to the
// interprocess text vLog, so one log shows which methods ran, in which
// order, for what input. The object method answers <>vAnswer for event 42.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/RunningFormRequests.h"
#include "forms/listbox/VGridData.h"
#include "forms/listbox/form/ui/VFormGrid.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VGridAsyncOperation.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "forms/listbox/ui/VGridTextEditor.h"
#include "forms/listbox/ui/VGridView.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/VHandleStream.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/InlineCommands.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Events.h"
#include "platform/Memory.h"

namespace forms::list_box_events_test {
namespace {

using test::Obj;

constexpr UInt32 Bit(int n) { return UInt32(1) << (n % 32); }

// The events of the list box's input: 4, 13, 14, 15, 17, 20, 28, 30, 31
// in the first word; 32, 33, 34, 41, 42, 45 in the second.
constexpr UInt32 kFirstWord =
    Bit(4) | Bit(13) | Bit(14) | Bit(15) | Bit(17) | Bit(20) | Bit(28) | Bit(30) | Bit(31);
constexpr UInt32 kSecondWord = Bit(32) | Bit(33) | Bit(34) | Bit(41) | Bit(42) | Bit(45);

class ListBoxFormEventsTest : public test::FormWindowFixture {
 protected:
  void SetUp() override {
    FormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    FormObjectFactory().makers[size_t(FormObjectClass::kGrid)] = MakeFormGrid;
    platform::sim::ResetInputState();
    Put("vAnswer", language::test::MakeLongint(0), kInterprocessScope);
    Put("vColumnAnswer", language::test::MakeLongint(0), kInterprocessScope);
  }

  // A method that logs its events; with `answer` (an interprocess
  // variable) it answers that variable's value for event 42.
  SInt16 Logger(const std::string& who, const std::string& answer = "") {
    std::vector<std::string> text = {"<>vLog:=<>vLog+\"" + who +
                                     ":\"+VALUE AS TEXT(FORM EVENT)+\";\""};
    if (!answer.empty()) {
      text.push_back("If (FORM EVENT=42)");
      text.push_back("$0:=<>" + answer);
      text.push_back("End if");
    }
    return language::test::StorePackMethod(text);
  }

  void Line(const std::string& line) {
    SCOPED_TRACE(line);
    ASSERT_EQ(Run(line), 0);
  }

  // The settings of two columns over the names and the ages, the first
  // with its method.
  Handle Settings(SInt16 firstColumnMethod) {
    VGridView grid(nullptr, nullptr);
    grid.InsertColumns(1, 2, false);
    grid.SetColumnName(1, VStr<31>("cName"));
    grid.SetColumnArray(1, VStr<31>("atName"), 1);
    grid.SetColumnArrayType(1, kGridTextColumn);
    grid.SetColumnMethodId(1, firstColumnMethod);
    grid.SetColumnEventMask(1, kFirstWord, kSecondWord);
    grid.SetColumnName(2, VStr<31>("cAge"));
    grid.SetColumnArray(2, VStr<31>("alAge"), 1);
    grid.SetColumnArrayType(2, kGridNumberColumn);
    grid.SetColumnHeaderShown(true, false);
    Handle block = nullptr;
    {
      VHandleStream stream(&block);
      EXPECT_EQ(stream.DoOpenWriting(), 0);
      EXPECT_EQ(grid.WriteToStream(&stream, 0), 0);
      stream.DoCloseWriting(true);
    }
    return block;
  }

  void FillArrays() {
    Line("TEXT ARRAY(atName;5)");
    const char* names[] = {"Ada", "Bo", "Cy", "Di", "Ed"};
    for (int i = 0; i < 5; ++i) {
      Line("atName{" + std::to_string(i + 1) + "}:=\"" + names[i] + "\"");
      Line("alAge{" + std::to_string(i + 1) + "}:=" + std::to_string(50 - 10 * i));
    }
    Line("BOOLEAN ARRAY(abSel;0)");
    Line("BOOLEAN ARRAY(abSel;5)");
  }

  // Five names and ages and the list box variable abSel (nothing
  // selected); the form shown and opened; answers its list box's view.
  VFormGridView* Open(SInt16 selectionMode = 3, SInt16 firstColumnMethod = 0) {
    if (firstColumnMethod == 0) firstColumnMethod = Logger("c1", "vColumnAnswer");
    Line("LONGINT ARRAY(alAge;5)");
    FillArrays();
    context_ = new saisierec(&table);
    contexts.push_back(context_);
    Handle form = test::BuildForm({{}, {Obj{"lb", 10, 10, 130, 210, kListBoxObject}}});
    FormRecord::eventMask1::Set(form, kFirstWord);
    FormRecord::eventMask2::Set(form, kSecondWord);
    context_->formMethodId = Logger("f");
    context_->formMethod =
        language::LoadMethodResource(context_->formMethodId, &context_->formMethodLines, nullptr);
    // The list box's record as the form file holds it.
    Handle record = FormRecord::PageFirst(form, 1);
    const Size before = GetHandleSize(record);
    SetHandleSize(record, kListBoxRecordBytes);
    std::memset(*record + before, 0, kListBoxRecordBytes - before);
    Str255 variable = {5, 'a', 'b', 'S', 'e', 'l'};
    ListBoxObjectRecord::variableName::Set(record, variable);
    ListBoxObjectRecord::methodId::Set(record, Logger("lb", "vAnswer"));
    ListBoxObjectRecord::eventMask1::Set(record, kFirstWord);
    ListBoxObjectRecord::eventMask2::Set(record, kSecondWord);
    ListBoxObjectRecord::settings::Set(record, Settings(firstColumnMethod));
    context_->BuildFormObjects(form);
    context_->form = form;
    context_->SetCurrentPage(1);
    ShowFormWindow(context_, false, false, 240, 160);
    Send(context_, kFormEventOpenForm);
    grid_ = dynamic_cast<VFormGrid*>(VFormObject::OfRecord(record));
    EXPECT_NE(grid_, nullptr);
    if (grid_ == nullptr) return nullptr;
    VFormGridView* view = grid_->GetView();
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return nullptr;
    (void)view->SyncWithArrays();
    view->SetSelectionMode(selectionMode);
    ClearLogVariable();
    return view;
  }

  static void ClickCell(VFormGridView* view, SInt32 column, SInt32 row, SInt16 count = 1,
                        bool command = false, bool shift = false) {
    VClic click;
    click.clickCount = count;
    click.commandKey = command;
    click.shiftKey = shift;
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

  // An element of a process array as text.
  std::string Element(const std::string& element) {
    if (Run("<>vText:=" + element) != 0) return "?";
    return language::test::TextOf(Get("vText", kInterprocessScope));
  }

  TableStructure table;
  saisierec* context_ = nullptr;
  VFormGrid* grid_ = nullptr;
};

struct Step {
  const char* what;
  std::function<void(VFormGridView*)> act;
  const char* log;
};

// The one table of input: what each step made the three methods record.
TEST_F(ListBoxFormEventsTest, TheMethodsRecordTheEventsOfEachInputInOrder) {
  VFormGridView* view = Open();
  ASSERT_NE(view, nullptr);
  const std::vector<Step> steps = {
      {"plain click, unselected row 2", [](VFormGridView* v) { ClickCell(v, 1, 2); },
       "c1:4;lb:4;f:4;lb:31;f:31;"},
      {"plain click, selected row 2", [](VFormGridView* v) { ClickCell(v, 1, 2); },
       "c1:4;lb:4;f:4;"},
      {"double click cancels the armed edit", [](VFormGridView* v) { ClickCell(v, 1, 2, 2); },
       "c1:13;lb:13;f:13;"},
      {"Shift-click row 5 from 2", [](VFormGridView* v) { ClickCell(v, 1, 5, 1, false, true); },
       "c1:4;lb:4;f:4;lb:31;f:31;"},
      {"a click on column 2 (no method)", [](VFormGridView* v) { ClickCell(v, 2, 1); },
       "lb:4;f:4;lb:31;f:31;"},
      {"Up from row 1: nothing", [](VFormGridView* v) { (void)v->HandleKeyDown(Key(30)); }, ""},
      {"plain click, row 5", [](VFormGridView* v) { ClickCell(v, 1, 5); },
       "c1:4;lb:4;f:4;lb:31;f:31;"},
      {"Shift-Up to 4", [](VFormGridView* v) { (void)v->HandleKeyDown(Key(30, true)); },
       "lb:31;f:31;"},
      {"Shift-Up to 3", [](VFormGridView* v) { (void)v->HandleKeyDown(Key(30, true)); },
       "lb:31;f:31;"},
      {"Shift-Down to 4", [](VFormGridView* v) { (void)v->HandleKeyDown(Key(31, true)); },
       "lb:31;f:31;"},
      {"Tab while not editing", [](VFormGridView* v) { (void)v->HandleKeyDown(Key(9)); }, ""},
      {"a letter while not editing", [](VFormGridView* v) { (void)v->HandleKeyDown(Key('k')); },
       ""},
  };
  for (const Step& s : steps) {
    ClearLogVariable();
    s.act(view);
    EXPECT_EQ(Log(), s.log) << s.what;
  }
  // Rows 4 and 5 are left of the keyboard selection, row 4 current.
  EXPECT_FALSE(view->IsRowSelected(3));
  EXPECT_TRUE(view->IsRowSelected(4));
  EXPECT_TRUE(view->IsRowSelected(5));
  EXPECT_EQ(view->GetCurrentRow(), 4);
}

// A click through the form window reaches the cell under it: the window's
// handler gives it to the list box object, whose frame hands it to the
// grid's body at the cell's column and row.
TEST_F(ListBoxFormEventsTest, AClickInTheWindowReachesTheCellUnderIt) {
  VFormGridView* view = Open();
  ASSERT_NE(view, nullptr);
  VRect cell;
  view->GetCellRect(1, 3, &cell, true);
  const SInt16 header = view->IsHeaderRowShown() ? view->GetHeaderHeight(true) : 0;
  // The list box's rectangle starts at (10, 10) of the window's content.
  const Rect content = Content(context_);
  const Point where{SInt16(content.top + 10 + header + cell.GetTop() + 3),
                    SInt16(content.left + 10 + cell.GetLeft() + 5)};
  platform::sim::SetMouse(where, false);
  Send(context_, mouseDown, 0, 0, where);
  Send(context_, mouseUp, 0, 0, where);
  EXPECT_EQ(view->GetClickedColumn(), 1);
  EXPECT_EQ(view->GetClickedRow(), 3);
  EXPECT_TRUE(view->IsRowSelected(3));
  EXPECT_NE(Log().find("c1:4;lb:4;f:4;lb:31;f:31;"), std::string::npos) << Log();
}

// Single-row mode: Command on the only selected row deselects it, on
// another row selects that one alone; Shift-click with no current row
// selects every row in the other mode.
TEST_F(ListBoxFormEventsTest, ModifiedClicksInEitherSelectionMode) {
  VFormGridView* view = Open(1);
  ASSERT_NE(view, nullptr);
  struct Case {
    const char* what;
    SInt32 row;
    bool command, shift;
    SInt16 mode;
    SInt32 currentRow;  // -1: as the step before left it
    const char* selection;
  } cases[] = {
      {"plain click, row 3", 3, false, false, 1, -1, "00100"},
      {"Command on the only selected row", 3, true, false, 1, -1, "00000"},
      {"Command on row 4", 4, true, false, 1, -1, "00010"},
      {"Shift from no current row", 2, false, true, 3, 0, "11111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->SetSelectionMode(c.mode);
    if (c.currentRow >= 0) view->SetCurrentRow(c.currentRow);
    ClearLogVariable();
    ClickCell(view, 1, c.row, 1, c.command, c.shift);
    EXPECT_EQ(Log(), "c1:4;lb:4;f:4;lb:31;f:31;");
    std::string bits;
    for (SInt32 row = 1; row <= 5; ++row) bits += view->IsRowSelected(row) ? '1' : '0';
    EXPECT_EQ(bits, c.selection);
  }
}

// Steps in order: each click sorts (toggling) unless the column's method
// or the object method answers event 42 non-zero.
TEST_F(ListBoxFormEventsTest, AHeaderClickSortsUnlessAMethodAnswersNonZero) {
  VFormGridView* view = Open();
  ASSERT_NE(view, nullptr);
  struct Case {
    SInt32 column;
    SInt32 objectAnswer, columnAnswer;
    const char* log;
    const char* first;
  } cases[] = {
      {2, 0, 0, "lb:42;f:42;lb:30;f:30;", "Ed"},
      {1, 0, 1, "c1:42;lb:42;f:42;", "Ed"},
      {1, 1, 0, "c1:42;lb:42;f:42;", "Ed"},
      {1, 0, 0, "c1:42;lb:42;f:42;c1:30;lb:30;f:30;", "Ada"},
      {2, 1, 0, "lb:42;f:42;", "Ada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + std::to_string(c.objectAnswer) + " " +
                 std::to_string(c.columnAnswer));
    Put("vAnswer", language::test::MakeLongint(c.objectAnswer), kInterprocessScope);
    Put("vColumnAnswer", language::test::MakeLongint(c.columnAnswer), kInterprocessScope);
    ClearLogVariable();
    VClic click;
    // Inside the header, away from its borders.
    click.SetX(view->GetColumnPosition(c.column, true) + 20);
    click.SetY(5);
    click.released = false;
    view->ClickInHeader(&click, c.column);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(Element("atName{1}"), c.first);
  }
}

TEST_F(ListBoxFormEventsTest, EditingKeysRaiseTheirEventsAroundTheEditor) {
  VFormGridView* view = Open();
  ASSERT_NE(view, nullptr);
  view->StartCellEditWithEvent(1, 2);
  ASSERT_TRUE(view->IsEditing());
  EXPECT_EQ(Log(), "c1:15;lb:15;f:15;");
  struct Case {
    const char* what;
    UInt8 key;
    bool shift;
    const char* log;
  } cases[] = {
      // Escape ends without writing.
      {"Escape", 27, false, "c1:17;lb:17;f:17;c1:14;lb:14;f:14;"},
  };
  for (const Case& c : cases) {
    ClearLogVariable();
    (void)view->HandleKeyDown(Key(c.key, c.shift));
    EXPECT_EQ(Log(), c.log) << c.what;
  }
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(Element("atName{2}"), "Bo");

  // Return with a changed value: written (20), then the edit ends (14);
  // the edited row becomes the only selected one, with no event 31.
  view->StartCellEdit(1, 4);
  ASSERT_TRUE(view->IsEditing());
  ASSERT_NE(view->GetActiveEditor()->GetTextEditor(), nullptr);
  view->GetActiveEditor()->GetTextEditor()->SetText(VStr<31>("Dot"), false);
  view->GetActiveEditor()->SetModified(true);
  ClearLogVariable();
  EXPECT_EQ(view->HandleKeyDown(Key(13)), 0);
  EXPECT_EQ(Log(), "c1:17;lb:17;f:17;c1:20;lb:20;f:20;c1:14;lb:14;f:14;");
  EXPECT_EQ(Element("atName{4}"), "Dot");
  EXPECT_TRUE(view->IsRowSelected(4));
  EXPECT_FALSE(view->IsRowSelected(2));
}

// Sound form: the form closes while the edit its column method of event 15
// heard of is open on a changed value. The list box goes with the form: the
// editor closes unwritten and none of its methods runs afterwards.
TEST_F(ListBoxFormEventsTest, AFormClosedWithAnOpenEditWritesNothing) {
  VFormGridView* view = Open();
  ASSERT_NE(view, nullptr);
  view->StartCellEditWithEvent(1, 2);
  EXPECT_EQ(Log(), "c1:15;lb:15;f:15;");
  ASSERT_TRUE(view->IsEditing());
  VStr<31> typed("Zed");
  ASSERT_NE(view->GetActiveEditor()->GetTextEditor(), nullptr);
  view->GetActiveEditor()->GetTextEditor()->SetText(typed, false);
  view->GetActiveEditor()->SetModified(true);
  ClearLogVariable();
  contexts.erase(std::find(contexts.begin(), contexts.end(), context_));
  delete context_;
  context_ = nullptr;
  EXPECT_EQ(Element("atName{2}"), "Bo");
  EXPECT_EQ(Log(), "");
}

// Sound form, through a method: the column method cancels the form when it
// hears of the edit (event 15). The event's other methods still run; the
// form's loop then closes the form on the request, and the edit open on a
// changed value goes with it unwritten, as does an operation queued for the
// next refresh: none of it runs on the view that went.
TEST_F(ListBoxFormEventsTest, AColumnMethodsCancelOnTheEditsStartClosesTheFormUnwritten) {
  // The shown form is the running one (the server finds it from the
  // method's frame, which no form layer fills here).
  static saisierec* shown = nullptr;
  struct Seams {
    Seams() {
      language::InlineCommandSeams().runningForm = [] { return static_cast<void*>(shown); };
      language::InlineCommandSeams().endRunningForm = EndRunningForm;
    }
    ~Seams() {
      language::InlineCommandSeams().runningForm = nullptr;
      language::InlineCommandSeams().endRunningForm = nullptr;
    }
  } seams;
  const SInt16 method =
      language::test::StorePackMethod({"<>vLog:=<>vLog+\"c1:\"+VALUE AS TEXT(FORM EVENT)+\";\"",
                                       "If (FORM EVENT=15)", "CANCEL", "End if"});
  VFormGridView* view = Open(3, method);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(grid_, nullptr);
  shown = context_;
  // An operation waiting for the next refresh.
  struct Noting : VGridAsyncOperation {
    explicit Noting(std::string* log) : log(log) {}
    ~Noting() override { *log += "deleted;"; }
    bool Execute(VGridView*) override {
      *log += "ran;";
      return true;
    }
    std::string* log;
  };
  std::string queued;
  view->StartCellEditWithEvent(1, 2);
  EXPECT_EQ(Log(), "c1:15;lb:15;f:15;");
  EXPECT_EQ(context_->closeRequested, 1);
  EXPECT_EQ(context_->cancelled, 1);
  // Queued once the event is over: the close comes before any refresh.
  grid_->QueueOperation(new Noting(&queued));
  ASSERT_TRUE(view->IsEditing());
  ASSERT_NE(view->GetActiveEditor()->GetTextEditor(), nullptr);
  view->GetActiveEditor()->GetTextEditor()->SetText(VStr<31>("Zed"), false);
  view->GetActiveEditor()->SetModified(true);
  ClearLogVariable();
  // As the form's loop does on the close request.
  contexts.erase(std::find(contexts.begin(), contexts.end(), context_));
  delete context_;
  context_ = nullptr;
  shown = nullptr;
  EXPECT_EQ(Element("atName{2}"), "Bo");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(queued, "deleted;");
}

// The view took the keyboard back from its editor (Escape): closing the
// form then leaves no focus on the view that went (the sanitizer build
// sees a stale one when the window goes).
TEST_F(ListBoxFormEventsTest, AFormClosedAfterTheViewTookTheKeyboardBack) {
  VFormGridView* view = Open();
  ASSERT_NE(view, nullptr);
  view->StartCellEdit(1, 2);
  ASSERT_TRUE(view->IsEditing());
  EXPECT_EQ(view->HandleKeyDown(Key(27)), 0);
  EXPECT_TRUE(view->IsTarget());
  contexts.erase(std::find(contexts.begin(), contexts.end(), context_));
  delete context_;
  context_ = nullptr;
}

}  // namespace
}  // namespace forms::list_box_events_test
