// A list box's grid view inside the running server: a method of the sample
// fills three process arrays (texts, longints, booleans); the test's body,
// in the same process, builds a grid view of three columns bound to them in
// a framework window and draws it; a second method appends two elements to
// two of the arrays and clears the third, and the view, which keeps no
// values, draws what the arrays now hold. Both drawings equal their goldens.
//
// Then, in the same run, a person edits a second grid view through
// platform::sim: over the arrays a third method filled, a check box cell
// is toggled, a drop-down cell's pop-up list chooses, a text cell is typed
// into, a header click sorts (ending the edit with its value kept) and a
// column is dragged before the first; a fourth method reads the arrays and
// the list box variable into interprocess variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "app/WindowGoldensForTests.h"
#include "forms/listbox/ui/DrawingGridViewForTests.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "forms/listbox/ui/VGridControls.h"
#include "forms/listbox/ui/VGridInputControl.h"
#include "framework/core/VIndexedList.h"
#include "framework/core/VObjectArrays.h"
#include "framework/system/VEngine.h"
#include "framework/system/VQ7Event.h"
#include "framework/ui/controls/controls/VDropWindow.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

class ListBoxGridServerTest : public apptest::InProcessServerFixture {
 protected:
  // The second part of the run: the person's edits, then the arrays read
  // back by a method. Answers the lines for the results.
  static std::string EditTheGridThroughInput();
};

// What the run-time list box view does with a click, as far as the person
// here uses it: a click in a cell whose column has an in-cell control
// gives the control the cell's value and the click, and the control's
// message writes its value back into the cell's element; a click in a
// text cell starts its edit; a header click resizes at a border, drags
// the column (moving it where it was dropped) or sorts by it.
class RunningGridView : public listbox::test::DrawingGridView {
 public:
  using DrawingGridView::DrawingGridView;

  void ClickBody(VCellScrolledView* pane, SInt32 column, SInt32 row, VClic* click) override {
    if (!IsValidColumn(column) || !IsValidRow(row)) return;
    SetControlCell(column, row);
    VGridColumn* record = GetGridColumn(column);
    VGridData* data = record->GetData();
    VGridControlView* controlView = record->GetControl();
    if (controlView && data && controlView->GetCommand()->IsEnabled()) {
      std::unique_ptr<VValue> value(data->GetValue(row));
      if (value && controlView->IsCheckBox()) {
        controlView->SetValue(value.get(), false);
      } else if (value) {
        VStr<255> text;
        value->GetString(text);
        controlView->GetCommand()->SetStringValue(nullptr, text, 0);
      }
      // Laid into the pane's cell (sheet coordinates, as the click's), the
      // view's message climbs the pane to this view; the view takes the
      // click in its own coordinates.
      controlView->SetVisible(true);
      PlaceFrameInCell(pane, column, row, controlView, false);
      VClic local(*click);
      local.Offset(-controlView->GetLeft(), -controlView->GetTop());
      const bool used = controlView->Click(&local);
      if (record->GetControl() == controlView) {
        RemoveFrame(controlView);
        controlView->SetVisible(false);
        controlView->SetParent(nullptr);
      }
      if (used) return;
    }
    if (IsTextEditedColumn(column)) StartCellEdit(column, row);
  }

  void ClickColumnHeader(VCellScrolledView*, SInt32 column, SInt32, VClic* click) override {
    if (!IsValidColumn(column) || ResizeColumnFromHeader(click, true, nullptr)) return;
    SInt32 to = 0;
    if (MoveColumnFromHeader(click, column, GetLockedColumns(), &to)) {
      if (to > 0) MoveColumnTo(column, to);
      return;
    }
    SortFromHeader(column, -1);
  }

  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message != kGridCheckBoxCommand && message != kGridDropDownCommand)
      return DrawingGridView::HandleMessage(sender, message, param);
    SInt32 column = 0, row = 0;
    GetControlCell(&column, &row);
    if (!IsValidColumn(column) || !IsValidRow(row)) return 1;
    const VValue* value = reinterpret_cast<VGridControl*>(param)->GetCommand()->GetValue();
    if (VGridData* data = GetGridColumn(column)->GetData(); data && value)
      (void)data->SetValue(row, value);
    return 1;
  }

  // The column record moves from one number to the other, its header,
  // width and binding with it.
  void MoveColumnTo(SInt32 from, SInt32 to) {
    RestoreStretchedColumn();
    VObject* record = fColumnRecords->GetAt(from);
    fColumnRecords->RemoveSlots(from, 1, true);
    fColumnRecords->InsertSlots(to, 1);
    fColumnRecords->SetAt(record, to);
    ColumnRecordsChanged();
    UpdateLayout(true);
  }
};

// The grid view of the run, for the answers the pop-up list's question
// calls for (they run in the server's copy of this process).
RunningGridView* gEditedGrid = nullptr;

// Hands the queued clicks and keys to the window as the main loop hands
// them to the process that owns it: a click at its point in the window, a
// key (with its event current, which the text engine reads) to the open
// cell editor, else along the window's key path.
void HandOutInput(VWindow* window, VGridView* view) {
  EventRecord event;
  while (WaitNextEvent(UInt16(mDownMask | keyDownMask | autoKeyMask), &event, 0, nullptr)) {
    if (event.what == mouseDown) {
      VClic click(event, window->GetWindowRef());
      window->DispatchClick(&click);
      continue;
    }
    VKeySwitch key;
    if (!key.SetFromEvent(event, true)) continue;
    auto* node = new VQ7Event(nullptr, &event);
    VQ7Event* outer = VEngine::SetLoopEventNode(node);
    if (VGridInputControl* editor = view->GetActiveEditor())
      editor->HandleKey(key);
    else
      window->HandleKey(key);
    VEngine::SetLoopEventNode(outer);
    ReleaseEventNode(node);
  }
}

// A click as a person makes it at the global point: down, held there, up.
void ClickAt(Point at) {
  platform::sim::SetMouse(at, true);
  platform::sim::QueueMousePath({{at, true, 1}, {at, false, 1}});
  platform::sim::PostInput(mouseDown, 0, 0, at);
}

// A header drag from one global point to another, released there.
void DragAt(Point from, Point to) {
  platform::sim::SetMouse(from, true);
  const Point middle{from.v, SInt16((from.h + to.h) / 2)};
  platform::sim::QueueMousePath(
      {{from, true, 1}, {middle, true, 1}, {to, true, 1}, {to, false, 1}});
  platform::sim::PostInput(mouseDown, 0, 0, from);
}

// The global point of (dh, dv) inside body cell (column, row), or inside
// the header of column (row 0).
Point CellPoint(VGridView* view, SInt32 column, SInt32 row, SInt32 dh, SInt32 dv) {
  VSplittedPane* pane = view->GetCurrentPane();
  VCellScrolledView* part =
      row == 0 ? dynamic_cast<VCellScrolledView*>(pane->GetSideFrame(VViewSplitter::kTopFrame))
               : VCellView::GetBodyView(pane);
  SInt32 h = 0, v = 0;
  part->GetScreenOrigin(&h, &v);
  VRect cell;
  if (row == 0)
    cell = VRect(view->GetColumnPosition(column, true), 0, view->GetColumnWidth(column, true),
                 part->GetHeight());
  else
    view->GetCellRect(column, row, &cell, true);
  return Point{SInt16(v + cell.GetTop() - part->GetScrollV() + dv),
               SInt16(h + cell.GetLeft() - part->GetScrollH() + dh)};
}

// Types the letters as the keyboard gives them: each with its virtual key
// code (the layout reads the code), a capital with Shift.
void TypeText(const char* text) {
  const struct {
    char letter;
    UInt8 code;
  } keys[] = {{'d', 0x02}, {'e', 0x0E}};
  for (const char* c = text; *c; ++c) {
    const char lower = char(std::tolower(UInt8(*c)));
    for (const auto& key : keys)
      if (key.letter == lower)
        platform::sim::PostInput(keyDown, UInt32(UInt8(*c)) | (UInt32(key.code) << 8),
                                 UInt16(lower == *c ? 0 : shiftKey), Point{0, 0});
  }
}

std::string ListBoxGridServerTest::EditTheGridThroughInput() {
  std::ostringstream out;
  out << "filled " << RunProjectMethod("GridEditFill") << "\n";
  VWindow window(nullptr, VWindow::kDocument, false, false, false);
  window.MoveTo(40, 60, false);
  window.ResizeTo(260, 140, false);
  window.SetVisible(true);
  const VRect rect(0, 0, 250, 120);
  auto* view = new RunningGridView(&window, nullptr, &rect);
  gEditedGrid = view;
  view->SetColumnHeaderShown(true, false);
  view->InsertColumns(1, 4, false);
  view->SetHeaderHeight(16);
  const struct {
    const char* array;
    UInt8 type;
    const char* title;
    SInt16 width;
  } columns[] = {{"atEditNames", kGridTextColumn, "Name", 50},
                 {"alEditAges", kGridNumberColumn, "Age", 40},
                 {"abEditMember", kGridBooleanColumn, "Member", 50},
                 {"atEditColours", kGridTextColumn, "Colour", 60}};
  view->RestoreStretchedColumn();
  for (SInt32 c = 1; c <= 4; ++c) {
    listbox::test::BindGridColumn(view, c, columns[c - 1].array, columns[c - 1].type);
    view->GetGridHeader(c)->SetTitle(VStr<63>(columns[c - 1].title));
    view->SetColumnWidth(columns[c - 1].width, c, false);
  }
  VGridFormat boxes;
  boxes.SetBooleanDisplay(kGridBooleanAsCheckBox);
  view->GetGridColumn(3)->SetFormat(boxes, kGridFormatBooleanDisplay);
  view->GetGridColumn(3)->SetControlsEnabled(true);
  auto* colours = new VArrayString;
  for (const char* colour : {"red", "green", "blue"})
    colours->AppendStringObject(new VStr<255>(colour), false);
  view->GetGridColumn(4)->SetRequiredItems(colours, true);
  view->GetGridColumn(4)->SetControlsEnabled(true);
  auto* picked = new VGridVarData;
  {
    VStr<31> name("abEditPicked");
    picked->SetArrayName(name);
    Str255 ref;
    name.ToPString(ref, 31, kCharSetMacRoman);
    picked->SetVariableRef(ref, 1);
  }
  view->AdoptSelectionArray(picked);
  view->UpdateLayout(false);
  SInt32 rows = 0;
  for (SInt32 c = 1; c <= 4; ++c) {
    VGridData* data = view->GetGridColumn(c)->GetData();
    data->Refresh();
    rows = std::max(rows, data->GetRowCount());
  }
  view->SetGridRowCount(rows);
  out << "rows " << view->GetRowCount() << "\n";

  const SInt32 rowHeight = view->GetRowHeight(1, true);
  // The check box of row 1: the 14 x 16 box at the cell's left bottom.
  ClickAt(CellPoint(view, 3, 1, 2 + 5, rowHeight - 2 - 5));
  HandOutInput(&window, view);
  // The arrow of row 3's colour (7 x 7 at the right bottom); its pop-up
  // list asks whether the person is there, who clicks its third row.
  ClickAt(CellPoint(view, 4, 3, view->GetColumnWidth(4, true) - 2 - 3, rowHeight - 2 - 3));
  HandOutInput(&window, view);
  // Row 3's name typed anew: the click opens its editor, the text shown
  // selected whole.
  ClickAt(CellPoint(view, 1, 3, 10, rowHeight / 2));
  HandOutInput(&window, view);
  out << "editing " << view->IsEditCell(1, 3) << (view->GetActiveEditor() != nullptr) << "\n";
  TypeText("Dee");
  HandOutInput(&window, view);
  // The Name header clicked: the edit ends kept, the rows sort by name.
  ClickAt(CellPoint(view, 1, 0, 25, 8));
  HandOutInput(&window, view);
  out << "sorted " << view->GetSortedColumn() << " editing " << view->IsEditing() << "\n";
  // The Age header dragged over the left half of Name: it goes first.
  DragAt(CellPoint(view, 2, 0, 20, 8), CellPoint(view, 1, 0, 8, 8));
  HandOutInput(&window, view);
  out << "columns";
  for (SInt32 c = 1; c <= view->GetColumnCount(); ++c) {
    VStr<255> name;
    view->GetColumnArrayName(c, name);
    char text[256] = {0};
    name.ToCString(text, sizeof text, kCharSetMacRoman);
    out << " " << text;
  }
  out << "\n";
  platform::sim::ResetInputState();
  out << "read " << RunProjectMethod("GridEditRead") << "\n";
  for (const char* name :
       {"vEditNames", "vEditAges", "vEditMember", "vEditColours", "vEditPicked", "vEditOld"})
    out << name << " " << apptest::InterprocessText(name) << "\n";
  gEditedGrid = nullptr;
  delete view;
  return out.str();
}

// The grid drawn into an offscreen world of its size, written as a PNG.
void WriteGridPng(VGridView* view, const std::string& path) {
  const Rect bounds{0, 0, SInt16(view->GetHeight()), SInt16(view->GetWidth())};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) return;
  listbox::test::DrawGridInto(view, world);
  platform::RGBImage image;
  if (platform::draw::ReadPortImage(world, &image) == noErr)
    (void)platform::draw::test::WritePngFile(path, image);
  DisposeGWorld(world);
}

// As many rows as the longest array: the rows of a cleared array draw
// empty.
void TakeRowCount(VGridView* view) {
  SInt32 rows = 0;
  for (SInt32 c = 1; c <= view->GetColumnCount(); ++c) {
    VGridData* data = view->GetGridColumn(c)->GetData();
    data->Refresh();
    rows = std::max(rows, data->GetRowCount());
  }
  view->SetGridRowCount(rows);
}

TEST_F(ListBoxGridServerTest, AGridShowsTheArraysAMethodFilledAndChanged) {
  static std::string scratch;
  scratch = platform::test::MakeTempFolder("q7listbox.");
  ASSERT_FALSE(scratch.empty());
  platform::test::ScriptedResponder script;
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  // The colour's pop-up list, open: the person clicks its third row.
  platform::sim::ExpectQuestionCall(
      platform::QuestionKind::kTracking, "drop-down list", [](const platform::Question&) {
        VGridControlView* control =
            gEditedGrid ? gEditedGrid->GetGridColumn(4)->GetControl() : nullptr;
        auto* dropDown = control ? dynamic_cast<VGridDropDown*>(control->GetControl()) : nullptr;
        const VWindow* popUp =
            dropDown && dropDown->GetList() ? dropDown->GetList()->GetDropWindow() : nullptr;
        if (!popUp) return platform::ItemAnswer(0);
        ClickAt(Point{SInt16(popUp->GetTop() + 2 * 14 + 5), SInt16(popUp->GetLeft() + 10)});
        return platform::ItemAnswer(1);
      });
  Body() = [] {
    std::ostringstream out;
    out << "filled " << RunProjectMethod("GridArraysFill") << "\n";
    VWindow window(nullptr, VWindow::kDocument, false, false, false);
    window.ResizeTo(160, 140, false);
    const VRect rect(0, 0, 150, 120);
    auto* view = new listbox::test::DrawingGridView(&window, nullptr, &rect);
    view->SetColumnHeaderShown(true, false);
    view->InsertColumns(1, 3, false);
    listbox::test::BindGridColumn(view, 1, "atGridNames", kGridTextColumn);
    listbox::test::BindGridColumn(view, 2, "alGridAges", kGridNumberColumn);
    listbox::test::BindGridColumn(view, 3, "abGridMember", kGridBooleanColumn);
    const char* titles[] = {"Name", "Age", "Member"};
    view->RestoreStretchedColumn();
    for (SInt32 c = 1; c <= 3; ++c) {
      view->GetGridHeader(c)->SetTitle(VStr<63>(titles[c - 1]));
      view->SetColumnWidth(45, c, false);
    }
    VGridFormat format;
    format.SetTrueText(VStr<80>("yes"));
    format.SetFalseText(VStr<80>("no"));
    view->GetGridColumn(3)->SetFormat(format, kGridFormatTrueText | kGridFormatFalseText);
    view->UpdateLayout(false);
    TakeRowCount(view);
    out << "rows " << view->GetRowCount() << "\n";
    WriteGridPng(view, scratch + "/filled.png");
    out << "changed " << RunProjectMethod("GridArraysChange") << "\n";
    TakeRowCount(view);
    out << "rows " << view->GetRowCount() << "\n";
    WriteGridPng(view, scratch + "/changed.png");
    std::ofstream(scratch + "/results.txt") << out.str();
    std::ofstream(scratch + "/edited.txt") << EditTheGridThroughInput();
  };
  EXPECT_EQ(RunMethodInProcess("list-box-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/results.txt"),
            "filled 1\nrows 3\nchanged 1\nrows 5\n")
      << log_;
  // Member of row 1 toggled, row 3's colour chosen (the third choice),
  // row 3's name typed, then sorted by name (ascending: the header
  // variable holds nothing), the selection moved along; the old name
  // kept in element 0; Age dragged before Name.
  EXPECT_EQ(platform::test::ReadWholeFile(scratch + "/edited.txt"),
            "filled 1\nrows 3\nediting 11\nsorted 1 editing 0\n"
            "columns alEditAges atEditNames abEditMember atEditColours\n"
            "read 1\nvEditNames Ada;Cy;Dee;\nvEditAges 10;30;20;\n"
            "vEditMember 1;1;0;\nvEditColours green;red;blue;\n"
            "vEditPicked 1;0;0;\nvEditOld Bo\n")
      << log_;
  apptest::ExpectPngMatchesGolden(scratch + "/filled.png", "list-box-grid-filled");
  apptest::ExpectPngMatchesGolden(scratch + "/changed.png", "list-box-grid-changed");
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace
