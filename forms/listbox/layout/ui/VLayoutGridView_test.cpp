#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/listbox/layout/ui/LayoutGridViewTestFixture.h"
#include "framework/core/VScalarArrays.h"
#include "framework/ui/views/VCommand.h"
#include "platform/draw/GoldenImages.h"

namespace listbox::layout::test {
namespace {

constexpr const char* kLayoutGridGoldenFolder = "forms/listbox/layout/ui/testdata/golden";

// Which columns are displayed, as a text of 1s and 0s.
std::string Displayed(VLayoutGridView* view) {
  std::string out;
  for (SInt32 c = 1; c <= view->GetColumnCount(); ++c) out += view->IsColumnVisible(c) ? '1' : '0';
  return out;
}

std::string Names(VLayoutGridView* view) {
  std::string out;
  for (SInt32 c = 1; c <= view->GetColumnCount(); ++c) {
    VStr<63> name;
    view->GetColumnName(c, name);
    char text[64];
    name.ToCString(text, sizeof text, kCharSetMacRoman);
    out += (out.empty() ? "" : " ") + std::string(*text ? text : "-");
  }
  return out;
}

class LayoutGridDesignTest : public LayoutGridViewTest {
 protected:
  // Three named columns; column 2 has the object method 5 and is 70 wide.
  VLayoutGridView* ThreeColumns() {
    VLayoutGridView* view = MakeLayoutView(3, 600, 100);
    for (SInt32 c = 1; c <= 3; ++c)
      view->SetColumnName(c, VStr<63>(("C" + std::to_string(c)).c_str()));
    view->SetColumnMethodId(2, 5);
    view->SetGridColumnWidth(2, 70);
    return view;
  }
};

TEST_F(LayoutGridDesignTest, TheDesignCommandsActOnTheTargetColumnThroughTheLayoutObject) {
  struct Case {
    const char* what;
    SInt32 message;
    SInt32 target;
    SInt16 newMethodId;
    const char* calls;
    const char* names;
    SInt16 methodAtTarget;
  } cases[] = {
      {"insert", VLayoutGridView::kCommandInsertColumn, 2, 0, "insert 2,1;", "C1 - C2 C3", 0},
      // The copy keeps its own (empty) name and takes no method when the
      // layout object answers 0.
      {"duplicate", VLayoutGridView::kCommandDuplicateColumn, 2, 0, "insert 2,1;newid 3;setid 2=0;",
       "C1 - C2 C3", 0},
      {"duplicate with a new method", VLayoutGridView::kCommandDuplicateColumn, 2, 9,
       "insert 2,1;newid 3;setid 2=9;", "C1 - C2 C3", 9},
      {"duplicate of a column without method", VLayoutGridView::kCommandDuplicateColumn, 1, 9,
       "insert 1,1;", "- C1 C2 C3", 0},
      {"delete", VLayoutGridView::kCommandDeleteColumn, 2, 0, "delete 2,1;", "C1 C3", 0},
      // The last column is stretched to the pane: its copy is as wide as
      // the user made it.
      {"duplicate of the stretched column", VLayoutGridView::kCommandDuplicateColumn, 3, 0,
       "insert 3,1;", "C1 C2 - C3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VLayoutGridView* view = ThreeColumns();
    owner_.calls.clear();
    owner_.newMethodId = c.newMethodId;
    view->SetTargetColumn(c.target);
    EXPECT_EQ(view->HandleMessage(nullptr, c.message, 0), 1);
    EXPECT_EQ(owner_.calls, c.calls);
    EXPECT_EQ(Names(view), c.names);
    if (c.message == VLayoutGridView::kCommandDuplicateColumn) {
      view->RestoreStretchedColumn();
      EXPECT_EQ(view->GetGridColumn(c.target)->GetWidth(),
                view->GetGridColumn(c.target + 1)->GetWidth());
      EXPECT_LT(view->GetGridColumn(c.target)->GetWidth(), 200);
      EXPECT_EQ(view->GetColumnMethodId(c.target), c.methodAtTarget);
      EXPECT_EQ(view->GetHeaderPressed()->GetCount(), 4);
    }
  }
  // Without a layout object the commands change nothing and still answer.
  VLayoutGridView* alone = MakeLayoutView(2, 200, 100, false);
  for (SInt32 message : {101, 102, 103}) EXPECT_EQ(alone->HandleMessage(nullptr, message, 0), 1);
  EXPECT_EQ(alone->GetColumnCount(), 2);
}

// Designed visibility is what the running form shows; the editor displays
// the hidden columns while they are shown, and toggling twice restores the
// display without touching the columns designed visible.
TEST_F(LayoutGridDesignTest, HiddenColumnsAreDisplayedWhileShownAndTogglingTwiceRestores) {
  VLayoutGridView* view = MakeLayoutView(4, 400, 100);
  view->SetColumnVisible(2, false);
  view->SetColumnVisible(3, false);
  view->SetColumnVisible(9, false);
  EXPECT_EQ(Displayed(view), "1111");
  EXPECT_FALSE(view->GetColumnVisible(2));
  EXPECT_TRUE(view->GetColumnVisible(4));
  EXPECT_FALSE(view->GetColumnVisible(9));
  EXPECT_EQ(view->GetLastVisibleColumn(), 4);

  EXPECT_EQ(view->HandleMessage(nullptr, VLayoutGridView::kCommandShowHiddenColumns, 0), 1);
  EXPECT_FALSE(view->GetShowHiddenColumns());
  EXPECT_EQ(Displayed(view), "1001");
  // While hidden columns are not shown, the display follows the design.
  view->SetColumnVisible(4, false);
  EXPECT_EQ(Displayed(view), "1000");
  EXPECT_EQ(view->GetLastVisibleColumn(), 1);
  view->SetColumnVisible(4, true);
  view->SetShowHiddenColumns(nullptr);
  EXPECT_EQ(Displayed(view), "1111");
  view->SetShowHiddenColumns(nullptr);
  EXPECT_EQ(Displayed(view), "1001");

  const UInt8 on = 1;
  view->SetShowHiddenColumns(&on);
  view->SetShowHiddenColumns(&on);
  EXPECT_EQ(Displayed(view), "1111");
  view->SetColumnVisible(0, true);
  for (SInt32 c = 1; c <= 4; ++c) EXPECT_TRUE(view->GetColumnVisible(c)) << c;
}

TEST_F(LayoutGridDesignTest, TheCommandsTheViewHoldsAreAnsweredByNumber) {
  VLayoutGridView* view = MakeLayoutView(1);
  for (SInt32 number = 100; number <= 104; ++number)
    view->AdoptCommand(number, new VCommand(number));
  view->AdoptCommand(105, new VCommand(105));
  for (SInt32 number = 100; number <= 104; ++number) {
    ASSERT_NE(view->GetCommand(number), nullptr) << number;
    EXPECT_EQ(view->GetCommand(number)->GetNumber(), number);
  }
  EXPECT_EQ(view->GetCommand(99), nullptr);
  EXPECT_EQ(view->GetCommand(105), nullptr);
  // Replacing one deletes the one it held (the leak check sees the rest
  // go with the view).
  view->AdoptCommand(102, new VCommand(102));
  view->AdoptAuxiliaryObject(new VCommand(1));
  EXPECT_NE(view->GetAuxiliaryObject(), nullptr);
  EXPECT_TRUE(view->IsDesignView());
  EXPECT_FALSE(view->IsRuntimeView());
}

TEST_F(LayoutGridDesignTest, RectanglesGoToTheLayoutObjectMovedByTheViewsPosition) {
  VLayoutGridView* view = MakeLayoutView(1);
  view->MoveTo(10, 20, false);
  owner_.visible = VRect(5, 6, 70, 80);
  VRect out(1, 2, 3, 4);
  view->GetVisibleRect(out);
  EXPECT_EQ(out.GetLeft(), 5);
  EXPECT_EQ(out.GetHeight(), 80);

  view->InvalidateShape(nullptr);
  EXPECT_TRUE(owner_.invalidated.empty());
  VRect shape(1, 2, 30, 40);
  view->InvalidateShape(&shape);
  ASSERT_EQ(owner_.invalidated.size(), 1u);
  EXPECT_EQ(owner_.invalidated[0].GetLeft(), 11);
  EXPECT_EQ(owner_.invalidated[0].GetTop(), 22);
  EXPECT_EQ(owner_.invalidated[0].GetWidth(), 30);

  // Without a layout object the visible rectangle is empty.
  VLayoutGridView* alone = MakeOtherView();
  VRect none(1, 2, 3, 4);
  alone->GetVisibleRect(none);
  EXPECT_TRUE(none.GetLeft() == 0 && none.GetTop() == 0 && none.GetWidth() == 0 &&
              none.GetHeight() == 0);

  // Idle redraws only for the redraw bit, and clears the pending work.
  view->SetPendingActions(0x01);
  view->IdleTree(false);
  EXPECT_EQ(view->GetPendingActions(), 0x01);
  view->SetPendingActions(0x11);
  view->IdleTree(false);
  EXPECT_EQ(view->GetPendingActions(), 0);
}

TEST_F(LayoutGridDesignTest, ADuplicatedListBoxCopiesTheSettingsColumnsAndRowArrays) {
  VLayoutGridView* source = MakeOtherView(300, 100);
  source->InsertColumns(1, 2, false);
  source->SetColumnName(1, VStr<63>("Left"));
  source->SetColumnMethodId(2, 4);
  source->SetGridColumnWidth(2, 55);
  source->SetHorizontalLines(false);
  source->SetVerticalLineColor(0x00FF00);
  source->SetSortable(false);
  source->SetMovableRows(false);
  source->SetLockedColumns(1);
  source->SetRowHeight(31, 0, false);
  auto* styles = new VGridVarData;
  styles->SetArrayName(VStr<31>("alStyles"));
  styles->SetArrayScope(2);
  source->AdoptRowArray(VGridView::kRowStyleArray, styles);

  VLayoutGridView* copy = MakeLayoutView(3, 300, 100);
  copy->AdoptRowArray(VGridView::kRowBackColorArray, new VGridVarData);
  owner_.newMethodId = 7;
  owner_.calls.clear();
  copy->CopySettingsFrom(source);
  EXPECT_EQ(owner_.calls, "insert 1,2;newid 2;setid 2=7;");
  ASSERT_EQ(copy->GetColumnCount(), 2);
  // The source's last column is stretched to its pane: the copy has the
  // width the user gave (stretched again in its own pane).
  EXPECT_EQ(copy->GetStretchedColumn(), 2);
  EXPECT_EQ(copy->GetStretchedColumnWidth(), 55);
  EXPECT_EQ(copy->GetColumnMethodId(1), 0);
  EXPECT_EQ(copy->GetColumnMethodId(2), 7);
  EXPECT_FALSE(copy->GetHorizontalLines());
  EXPECT_EQ(copy->GetVerticalLineColor(), 0x00FF00);
  EXPECT_FALSE(copy->IsSortable());
  EXPECT_FALSE(copy->HasMovableRows());
  EXPECT_EQ(copy->GetLockedColumns(), 1);
  EXPECT_EQ(copy->GetRowHeight(0, false), 31);
  EXPECT_EQ(copy->GetRowArrayScope(VGridView::kRowStyleArray), 2);
  EXPECT_EQ(copy->GetRowArray(VGridView::kRowBackColorArray), nullptr);
  EXPECT_EQ(copy->GetDesignColumnFlags()->GetCount(), 2);
}

// The cells of the column the editor selected draw selected, the header
// the editor pressed draws pressed; the other column plain.
TEST_F(LayoutGridDesignTest, SelectedColumnsAndPressedHeadersDrawHighlighted) {
  VLayoutGridView* view = MakeLayoutView(2, 120, 50);
  view->SetColumnHeaderShown(true, false);
  view->RestoreStretchedColumn();
  view->SetColumnWidth(60, 1, false);
  view->SetColumnWidth(60, 2, false);
  view->SetGridRowCount(2);
  view->SetRowHeight(14, 0, false);
  view->SetHeaderTitle(1, VStr<63>("A"));
  view->SetHeaderTitle(2, VStr<63>("B"));
  view->UpdateLayout(false);
  view->GetDesignColumnFlags()->FromBoolean(true, 1);
  view->GetHeaderPressed()->FromBoolean(true, 2);
  platform::draw::test::ExpectPortMatchesGolden(DrawGrid(view), "layout-grid-highlight",
                                                kLayoutGridGoldenFolder);
}

}  // namespace
}  // namespace listbox::layout::test
