/*
 * Drives column resizing on a real cell view in a shown window, from a press near an edge to the
 * column number and width it answers, and drives the sizer by itself for its limits. The fixture
 * builds a new window and view for each sheet and feeds the drag a simulated mouse path. The
 * expected numbers rest on columns 80 wide, so the edges lie at 80, 160, 240 and so on.
 */
#include "framework/ui/controls/cells/VCellRowColSizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Events.h"

namespace cell_sizer_test {

class CellSizerTest : public views::test::ViewsTest {
 protected:
  // The window goes before the base fixture is torn down; as a plain member it would otherwise
  // live until the fixture's destructor, after that teardown.
  void TearDown() override {
    window_.reset();
    ViewsTest::TearDown();
  }
  // Each call replaces the window, so a view pointer kept from an earlier call is stale
  // afterwards. The view fills the window and shows no headers, footer or bars.
  VCellView* MakeView(SInt32 columns, SInt32 rows) {
    window_ = MakeShownWindow(40, 60, 400, 300);
    const VRect whole(0, 0, 400, 300);
    view_ = new VCellView(window_.get(), false, false, false, false, columns, rows, false, false,
                          false, &whole);
    return view_;
  }
  VCellScrolledView* Body() { return VCellView::GetBodyView(view_->FindPane(1, 1)); }
  // A press at x of the header (the body stands in for the strip: both sit
  // at the pane's top left), moves by the offsets, a release at the last.
  bool Resize(SInt32 x, std::vector<SInt32> moves, SInt16 count, SInt32* column, SInt16* width) {
    VClic clic;  // made before the path: a live click polls the button
    clic.Set(x, 5);
    clic.released = false;
    clic.clickCount = count;
    SInt32 h, v;
    view_->GetScreenOrigin(&h, &v);
    std::vector<platform::sim::MouseStep> path;
    const SInt16 y = SInt16(v + 5);
    path.push_back({Point{y, SInt16(h + x)}, true, 1});
    // Every offset counts from the press, not from the step before: {10, 30} at 242 ends at 272, a
    // change of 30 and not of 40.
    for (SInt32 dh : moves) path.push_back({Point{y, SInt16(h + x + dh)}, true, 1});
    path.push_back({Point{y, SInt16(h + x + (moves.empty() ? 0 : moves.back()))}, false, 1});
    // Only a single press gets its path queued; for a double click the steps are built and
    // dropped.
    if (count < 2) platform::sim::QueueMousePath(std::move(path));
    return view_->TrackColumnResize(Body(), &clic, column, width);
  }

  std::unique_ptr<VWindow> window_;
  VCellView* view_ = nullptr;
};

TEST_F(CellSizerTest, AClickNearAnEdgeResizesTheColumnTheEdgeBelongsTo) {
  struct Case {
    const char* name;
    SInt32 x;
    std::vector<SInt32> moves;
    SInt16 clicks;
    bool hideColumn3, optimalOnDoubleClick;
    double zoom;
    bool answer;
    SInt32 column;
    SInt16 width;
  };
  // A dragged width is the old one plus the last offset, 80 + 30 = 110 in the first case. With
  // column 3 hidden, columns 2 and 4 meet at 160, and the edge there belongs to column 2.
  const Case cases[] = {
      {"2 right of the 3|4 border", 242, {10, 30}, 1, false, true, 1, true, 3, 110},
      {"2 left of the 3|4 border", 238, {-10}, 1, false, true, 1, true, 3, 70},
      {"column 4's left edge, 3 hidden", 161, {20}, 1, true, true, 1, true, 2, 100},
      {"near column 1's left edge", 1, {20}, 1, false, true, 1, false, 1, 0},
      {"the middle of a column", 120, {20}, 1, false, true, 1, false, 2, 0},
      {"double click on an edge", 160, {}, 2, false, true, 1, true, 2, -1},
      {"double click in the middle", 120, {}, 2, false, true, 1, true, 2, 80},
      {"double click in the middle, option off", 120, {}, 2, false, false, 1, false, 2, 0},
      // Zoom 2: column 1 is 160 pixels; 150 zoomed is 75.
      {"zoomed", 159, {-10}, 1, false, true, 2, true, 1, 75},
      // The minimum of 20 holds however far the mouse goes.
      {"past the minimum", 79, {-50, -100}, 1, false, true, 1, true, 1, 20},
      {"past the sheet", 900, {10}, 1, false, true, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeView(5, 5);
    view_->SetColumnWidthLimits(20, 32000, 1);
    view_->SetZoom(c.zoom);
    view_->SetOptimalWidthOnDoubleClick(c.optimalOnDoubleClick);
    if (c.hideColumn3) view_->SetColumnVisible(3, false, false);
    // No case expects -5, so an output left unwritten fails the test even when the answer is
    // false.
    SInt32 column = -5;
    SInt16 width = -5;
    EXPECT_EQ(Resize(c.x, c.moves, c.clicks, &column, &width), c.answer);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(width, c.width);
  }
}

TEST_F(CellSizerTest, ColumnsThatDoNotResizeAnswerNothing) {
  MakeView(5, 5);
  view_->SetColumnsResizable(false);
  SInt32 column = -5;
  SInt16 width = -5;
  // 80 is exactly the edge between columns 1 and 2, so the refusal comes from the option and not
  // from the place.
  EXPECT_FALSE(Resize(80, {10}, 1, &column, &width));
  EXPECT_EQ(column, 0);
  EXPECT_EQ(width, 0);
}

TEST_F(CellSizerTest, TheLineStopsAtALimitUntilTheMouseIsBackInside) {
  MakeView(5, 5);
  VClic clic;
  clic.Set(80, 5);
  // A column of 80 with minimum 20 and maximum 200: the edge at 80 moves
  // within [20, 200].
  VCellRowColSizer sizer(view_, view_->FindPane(1, 1), &clic, 80, 20, 200, false);
  EXPECT_EQ(sizer.GetLowestPosition(), 20);
  EXPECT_EQ(sizer.GetHighestPosition(), 200);
  struct Step {
    SInt32 dh;
    SInt32 raw, current;
  };
  const Step steps[] = {
      {-100, -20, 20},  // left by 100: held at the minimum
      {30, 10, 20},     // back right by 30: still beyond it
      {15, 25, 25},     // inside again: the line follows
      {200, 225, 200}, {-10, 215, 200}, {-20, 195, 195},
  };
  for (const Step& s : steps) {
    // Here dh is a step from the last raw position, so the steps add up: 80 - 100 = -20, then -20
    // + 30 = 10.
    sizer.MoveFeedback(nullptr, nullptr, nullptr, s.dh, 0, nullptr);
    EXPECT_EQ(sizer.GetRawPosition(), s.raw) << s.dh;
    EXPECT_EQ(sizer.GetCurrentPosition(), s.current) << s.dh;
  }
  // A row's sizer follows the vertical moves only.
  VClic rowClick;
  rowClick.Set(5, 40);
  VCellRowColSizer rows(view_, view_->FindPane(1, 1), &rowClick, 20, 10, 50, true);
  // The edge starts at 40 and may lie from 30 to 70; had it followed the 100, it would be held at
  // 70 instead of reaching 35.
  rows.MoveFeedback(nullptr, nullptr, nullptr, 100, -5, nullptr);
  EXPECT_EQ(rows.GetCurrentPosition(), 35);
}

TEST_F(CellSizerTest, AutoScrollingKeepsTheLimitsOnTheirPlaceOfTheSheet) {
  MakeView(50, 5);
  Body()->SetContentSize(50 * 80, 100, false, 0);
  VClic clic;
  clic.Set(240, 5);
  VCellRowColSizer sizer(view_, view_->FindPane(1, 1), &clic, 80, 20, 200, false);
  // The column starts at 240 - 80 = 160, so its edge may lie from 180 to 360.
  ASSERT_EQ(sizer.GetLowestPosition(), 180);
  sizer.AutoScroll(nullptr, 80, 0);
  const SInt32 moved = Body()->GetScrollH();
  ASSERT_GT(moved, 0);
  EXPECT_EQ(sizer.GetLowestPosition(), 180 - moved);
  EXPECT_EQ(sizer.GetHighestPosition(), 360 - moved);
  EXPECT_EQ(Body()->GetScrollV(), 0);
}

}  // namespace cell_sizer_test
