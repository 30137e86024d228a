#include "forms/listbox/ui/VGridControlView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridControls.h"
#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VPainter.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"

namespace listbox::test {
namespace {

class GridControlViewTest : public GridViewTest {};

// The pixels of a world, as RGB bytes.
std::vector<UInt8> WorldPixels(GWorldPtr world) {
  platform::RGBImage image;
  EXPECT_EQ(platform::draw::ReadPortImage(world, &image), noErr);
  return image.rgb;
}

// Each view answers for its own kind only, and finds only its own command
// by its number; the plain view has none.
TEST_F(GridControlViewTest, EachViewAnswersForItsOwnKindOnly) {
  VArrayString choices;
  choices.AppendStringObject(new VStr<255>("red"), false);
  struct Case {
    const char* view;
    std::unique_ptr<VGridControlView> object;
    bool checkBox;
    bool dropDown;
    SInt32 number;  // the view's own command; 0: none
  };
  Case cases[] = {
      {"VGridControlView", std::make_unique<VGridControlView>(), false, false, 0},
      {"VGridCheckBoxView", std::make_unique<VGridCheckBoxView>(nullptr, false), true, false,
       20001},
      {"VGridDropDownView", std::make_unique<VGridDropDownView>(nullptr, &choices), false, true,
       20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    EXPECT_EQ(c.object->IsCheckBox(), c.checkBox);
    EXPECT_EQ(c.object->IsDropDown(), c.dropDown);
    EXPECT_EQ(c.object->IsCheckBoxView(), c.checkBox);
    EXPECT_EQ(c.object->IsDropDownView(), c.dropDown);
    for (SInt32 number : {20000, 20001, 1}) {
      VCommand* found = c.object->FindCommand(number);
      EXPECT_EQ(found != nullptr, number == c.number) << number;
      if (found) {
        EXPECT_EQ(found, c.object->GetCommand());
        // The control is bound to the view's own command.
        EXPECT_EQ(c.object->GetControl()->GetCommand(), found);
      }
    }
  }
}

// The check box view's command starts false (the long 0 when three-state)
// and takes copies of the values given; the drop-down view's command has
// no value and holds a copy of the choices, its pop-up list a closed child
// of the view.
TEST_F(GridControlViewTest, TheViewsCommandsStartAsTheirKindsSay) {
  VGridCheckBoxView two(nullptr, false), three(nullptr, true);
  ASSERT_NE(two.GetValue(), nullptr);
  EXPECT_EQ(two.GetValue()->GetValueKind(), kValueKindBoolean);
  EXPECT_FALSE(two.GetValue()->GetBoolean());
  ASSERT_NE(three.GetValue(), nullptr);
  EXPECT_EQ(three.GetValue()->GetValueKind(), kValueKindLong);
  EXPECT_EQ(three.GetValue()->GetLong(), 0);
  VLong one(1);
  three.SetValue(&one, false);
  one.FromLong(5);
  EXPECT_EQ(three.GetValue()->GetLong(), 1) << "the command keeps its own copy";

  auto choices = std::make_unique<VArrayString>();
  choices->AppendStringObject(new VStr<255>("red"), false);
  choices->AppendStringObject(new VStr<255>("blue"), false);
  VGridDropDownView dropDown(nullptr, choices.get());
  choices.reset();
  EXPECT_EQ(dropDown.GetValue(), nullptr);
  auto* held = dynamic_cast<VArrayString*>(dropDown.GetCommand()->GetTarget());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetCount(), 2);
  VGridDropDownList* list = dropDown.GetDropDown()->GetList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetParent(), &dropDown);
  EXPECT_EQ(list->GetDropWindow(), nullptr);
  EXPECT_FALSE(list->IsClickable()) << "a click on the cell is the control's to test";
}

// A column owns its control view, but a pane that holds the view in a cell
// deletes its children first when it goes: the view tells the column, so
// the column never deletes it a second time (the sanitizer build sees a
// double delete); a view the column deletes leaves its pane and its cell.
TEST_F(GridControlViewTest, AViewDeletedByItsPaneIsForgottenByItsColumn) {
  Run("BOOLEAN ARRAY(abOn;2)");
  VGridView* view = MakeView(1);
  Bind(view, 1, "abOn", kGridBooleanColumn);
  VGridColumn* column = view->GetGridColumn(1);
  VGridFormat format;
  format.SetBooleanDisplay(kGridBooleanAsCheckBox);
  column->SetFormat(format, kGridFormatBooleanDisplay);
  column->SetControlsEnabled(true);
  view->SetGridRowCount(2);
  view->UpdateLayout(false);

  // Deleted by its parent while the column holds it.
  {
    VView parent(host_);
    column->GetControl()->SetParent(&parent);
  }
  EXPECT_EQ(column->GetControl(), nullptr);

  // Rebuilt, laid into a cell of the pane, then deleted by the column.
  column->SetControlsEnabled(false);
  column->SetControlsEnabled(true);
  VGridControlView* control = column->GetControl();
  ASSERT_NE(control, nullptr);
  view->SetCellFrame(1, 2, control, true, false);
  SInt32 c = 0, r = 0;
  ASSERT_TRUE(view->FindBodyCellOfFrame(control, &c, &r));
  column->SetControlsEnabled(false);
  EXPECT_EQ(column->GetControl(), nullptr);
  EXPECT_FALSE(view->FindBodyCellOfFrame(control, &c, &r));
}

// Three columns whose control views draw their cells: two-state boxes
// titled "Paid", three-state boxes of a column that takes no entry, and
// a drop-down column whose arrow shows in the current cell only.
class GridControlCellsTest : public GridControlViewTest {
 protected:
  DrawingGridView* ControlColumns() {
    Run("BOOLEAN ARRAY(abPaid;3)");
    Run("abPaid{1}:=True");
    Run("abPaid{3}:=True");
    Run("LONGINT ARRAY(alState;3)");
    Run("alState{2}:=1");
    Run("alState{3}:=5");
    Run("TEXT ARRAY(atSize;3)");
    Run("atSize{1}:=\"S\"");
    Run("atSize{2}:=\"M\"");
    Run("atSize{3}:=\"L\"");
    DrawingGridView* view = MakeDrawingView(3, 150, 70);
    Bind(view, 1, "abPaid", kGridBooleanColumn);
    Bind(view, 2, "alState", kGridNumberColumn);
    Bind(view, 3, "atSize", kGridTextColumn);
    view->RestoreStretchedColumn();
    view->SetColumnWidth(60, 1, false);
    view->SetColumnWidth(30, 2, false);
    view->SetColumnWidth(60, 3, false);
    view->SetRowHeight(18, 0, false);
    view->SetGridRowCount(3);
    for (SInt32 c = 1; c <= 3; ++c) view->GetGridHeader(c)->SetTitle(VStr<63>(""));
    VGridFormat boxes;
    boxes.SetBooleanDisplay(kGridBooleanAsCheckBox);
    boxes.SetCheckBoxTitle(VStr<80>("Paid"));
    view->GetGridColumn(1)->SetFormat(boxes, kGridFormatBooleanDisplay | kGridFormatCheckBoxTitle);
    view->GetGridColumn(2)->SetNumberDisplay(2);
    view->GetGridColumn(2)->SetEnterable(false);
    auto* sizes = new VArrayString;
    for (const char* size : {"S", "M", "L"}) sizes->AppendStringObject(new VStr<255>(size), false);
    view->GetGridColumn(3)->SetRequiredItems(sizes, true);
    for (SInt32 c = 1; c <= 3; ++c) view->GetGridColumn(c)->SetControlsEnabled(true);
    view->UpdateLayout(false);
    // The first drawing makes the columns' text frames, which the titles
    // are drawn with.
    DisposeGWorld(DrawGrid(view));
    return view;
  }
};

// The boxes in their states (column 2's disabled: 160 to 162, its 5
// mixed), the title beside column 1's boxes, and the drop-down's arrow
// only in the current cell, its text kept clear of the arrow.
TEST_F(GridControlCellsTest, ControlViewsDrawTheirColumnsCells) {
  DrawingGridView* view = ControlColumns();
  view->StartCellEdit(3, 2);
  ASSERT_TRUE(view->IsEditCell(3, 2));
  ASSERT_EQ(view->GetActiveEditor(), nullptr);
  GWorldPtr world = DrawGrid(view);
  platform::draw::test::ExpectPortMatchesGolden(world, "grid-control-cells", kGridGoldenFolder);
  // The disabled boxes keep their marks: off, on and mixed differ.
  auto boxPixels = [&](SInt32 row) {
    std::vector<UInt32> pixels;
    const SInt16 top = SInt16(16 + (row - 1) * 18);
    for (SInt16 y = top; y < top + 16; ++y)
      for (SInt16 x = 62; x < 76; ++x) pixels.push_back(PixelRGB(world, x, y));
    return pixels;
  };
  EXPECT_NE(boxPixels(1), boxPixels(2));
  EXPECT_NE(boxPixels(2), boxPixels(3));
  EXPECT_NE(boxPixels(1), boxPixels(3));
  DisposeGWorld(world);
  view->EndCellEdit(3, false);
}

// A view laid into a cell of the pane, as a click operates it, draws in
// its own coordinates what the cell drawing drew there: the same pixels,
// not the box again beside itself.
TEST_F(GridControlCellsTest, AViewLaidIntoItsCellDrawsWhereTheCellDrawingDid) {
  DrawingGridView* view = ControlColumns();
  GWorldPtr cells = DrawGrid(view);
  for (SInt32 column : {1, 3}) {
    SCOPED_TRACE(column);
    VGridControlView* control = view->GetGridColumn(column)->GetControl();
    ASSERT_NE(control, nullptr);
    if (column == 3) control->GetControl()->SetInCurrentCell(true);
    view->SetCellFrame(column, 2, control, true, false);
    VCellScrolledView* body = VCellView::GetBodyView(view->GetCurrentPane());
    ASSERT_EQ(control->GetParent(), body);
    VRect cell;
    view->GetCellRect(column, 2, &cell, true);
    ASSERT_EQ(control->GetLeft(), cell.GetLeft());
    ASSERT_EQ(control->GetTop(), cell.GetTop());
    ASSERT_EQ(control->GetWidth(), cell.GetWidth());
    GWorldPtr laid = DrawGrid(view);
    {
      std::unique_ptr<VValue> value(view->GetGridColumn(column)->GetData()->GetValue(2));
      control->SetValue(value.get(), false);
      VPainter painter(laid, true);
      auto* strip = dynamic_cast<VCellScrolledView*>(
          view->GetCurrentPane()->GetSideFrame(VViewSplitter::kTopFrame));
      const SInt32 headerHeight = strip && strip->IsVisible() ? strip->GetHeight() : 0;
      painter.PushOrigin(cell.GetLeft(), headerHeight + cell.GetTop());
      control->Draw(&painter);
      painter.PopOrigin();
    }
    if (column == 3) {
      // The arrow, drawn over the cell that did not show it.
      EXPECT_NE(WorldPixels(laid), WorldPixels(cells));
      control->GetControl()->SetInCurrentCell(false);
    } else {
      EXPECT_EQ(WorldPixels(laid), WorldPixels(cells));
    }
    DisposeGWorld(laid);
    view->RemoveFrame(control);
    control->SetParent(nullptr);
  }
  DisposeGWorld(cells);
}

}  // namespace
}  // namespace listbox::test
