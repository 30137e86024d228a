// A cell view in a framework window used the way a person would: clicks,
// a shift-click, a column border dragged, the wheel and Page Down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/VUniString.h"
#include "framework/system/KeyCodes.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"

namespace cell_in_process_test {

// Each cell shows its column letters and row number; a click makes the
// cell current, a shift-click extends the selection from the current cell,
// a header click resizes the column whose edge it takes.
class SheetView : public VCellView {
 public:
  SheetView(VView* parent, const VRect* rect)
      : VCellView(parent, true, true, false, false, 100, 10000, true, true, true, rect) {
    SetColumnWidth(40, 0, false);  // the default: four columns in a pane
  }
  void DrawBodyCell(VPainter* painter, VRegion* region, VCellScrolledView* pane, SInt32 column,
                    SInt32 row, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                    bool currentPane, SInt16 pass, bool zoomed) override {
    VCellView::DrawBodyCell(painter, region, pane, column, row, left, top, width, height,
                            currentPane, pass, zoomed);
    char letters[8], text[24];
    GetColumnTitle(column, letters, sizeof letters);
    std::snprintf(text, sizeof text, "%s%d", letters, int(row));
    VStr<32> title;
    title.FromCString(text, kCharSetMacRoman);
    painter->DrawTextBox(title, 0, 1, VRect(left + 2, top, width - 4, height - 1), false);
  }
  void ClickBody(VCellScrolledView*, SInt32 column, SInt32 row, VClic* click) override {
    if (click->shiftKey && GetCurrentColumn() > 0) {
      const SInt32 c0 = GetCurrentColumn(), r0 = GetCurrentRow();
      SelectRange(VCellRange(std::min(c0, column), std::min(r0, row), std::max(c0, column),
                             std::max(r0, row)),
                  0, c0, r0, true);
    } else {
      SetCurrentCell(column, row, false, true);
    }
  }
  void ClickColumnHeader(VCellScrolledView* strip, SInt32, SInt32, VClic* click) override {
    SInt32 column;
    SInt16 width;
    if (TrackColumnResize(strip, click, &column, &width))
      SetColumnWidth(width == -1 ? fDefaultWidth : width, column, true);
  }
};

class CellInProcessTest : public controls::test::ControlsTest {
 protected:
  void BeforeWindow() override { ASSERT_NO_FATAL_FAILURE(StartWithLooks()); }
  void TearDown() override {
    sheetWindow_.reset();
    ControlsTest::TearDown();
  }
  // A click at a point of the window's content.
  bool ClickWindow(SInt32 x, SInt32 y, bool shift) {
    VClic clic;
    clic.Set(x, y);
    clic.released = false;
    clic.clickCount = 1;
    clic.shiftKey = shift;
    return sheetWindow_->DispatchClick(&clic);
  }
  // The window point of a sheet point of a pane view.
  static std::pair<SInt32, SInt32> InWindow(VCellScrolledView* view, SInt32 x, SInt32 y) {
    const VRect r = view->GetWindowRect();
    return {r.GetLeft() + x - view->GetScrollH(), r.GetTop() + y - view->GetScrollV()};
  }

  std::unique_ptr<VWindow> sheetWindow_;
};

TEST_F(CellInProcessTest, ClicksADragTheWheelAndPageDownOnTwoPaneRows) {
  constexpr SInt32 kWindowH = 30, kWindowV = 50;
  sheetWindow_ = MakeShownWindow(kWindowH, kWindowV, 250, 250);
  const VRect whole(0, 0, 250, 250);
  auto* sheet = new SheetView(sheetWindow_.get(), &whole);
  sheet->SetSelectionShown(true);
  sheet->SetCurrentCellFrameShown(true);
  VSplittedPane* bottom = sheet->FindPane(1, 1);
  ASSERT_TRUE(sheet->SplitPane(true, 1, 110, false, false));
  ASSERT_EQ(sheet->CountPanes(), 2);
  VSplittedPane* top = sheet->FindPane(1, 1);
  ASSERT_NE(top, bottom);
  VCellScrolledView* topBody = VCellView::GetBodyView(top);
  VCellScrolledView* body = VCellView::GetBodyView(bottom);
  ASSERT_NE(topBody, nullptr);
  ASSERT_NE(body, nullptr);
  auto* header = dynamic_cast<VCellScrolledView*>(top->GetTopFrame());
  ASSERT_NE(header, nullptr);
  sheet->Invalidate(kInvalNow);

  // Cell (2, 3) in the bottom pane, then a shift-click on (4, 6).
  auto [x1, y1] = InWindow(body, 40 + 10, 40 + 5);
  EXPECT_TRUE(ClickWindow(x1, y1, false));
  EXPECT_EQ(sheet->GetCurrentColumn(), 2);
  EXPECT_EQ(sheet->GetCurrentRow(), 3);
  auto [x2, y2] = InWindow(body, 120 + 10, 100 + 5);
  EXPECT_TRUE(ClickWindow(x2, y2, true));

  // The border of columns 2 and 3 dragged right by 30 along the mouse.
  auto [hx, hy] = InWindow(header, 80 + 1, 5);
  std::vector<platform::sim::MouseStep> path;
  for (SInt32 dx : {0, 10, 20, 30, 30})
    path.push_back({Point{SInt16(kWindowV + hy), SInt16(kWindowH + hx + dx)}, true, 1});
  path.push_back({Point{SInt16(kWindowV + hy), SInt16(kWindowH + hx + 30)}, false, 1});
  VClic press;  // made before the path: a live click polls the button
  press.Set(hx, hy);
  press.released = false;
  press.clickCount = 1;
  platform::sim::QueueMousePath(std::move(path));
  EXPECT_TRUE(sheetWindow_->DispatchClick(&press));
  EXPECT_EQ(sheet->GetColumnWidth(2, false), 70);

  // Three wheel steps down over the bottom pane (its scroll position kept
  // the rows where they were at the split), then Page Down there; each
  // step comes to a row edge.
  const SInt32 start = body->GetScrollV();
  VClic wheel;
  auto [wx, wy] = InWindow(body, body->GetScrollH() + 20, start + 20);
  wheel.Set(wx, wy);
  wheel.wheelDelta = -3;
  sheetWindow_->DispatchMouseWheel(&wheel);
  const SInt32 wheeled = start + sheet->SnapVerticalScroll(body, 3 * 48);
  EXPECT_EQ(body->GetScrollV(), wheeled);
  EXPECT_EQ(wheeled % 20, 0);
  EXPECT_TRUE(body->HandleScrollKey(VKeySwitch(0, kKeyCharPageDown, false, false, false)));
  EXPECT_EQ(body->GetScrollV(), wheeled + sheet->SnapVerticalScroll(body, body->GetHeight() - 10));
  EXPECT_GT(body->GetScrollV(), wheeled);
  // The top pane row keeps its rows; both follow the columns.
  EXPECT_EQ(topBody->GetScrollV(), 0);
  EXPECT_EQ(body->GetScrollH(), 0);
  EXPECT_EQ(topBody->GetScrollH(), 0);

  VCellRangeList* selection = sheet->GetSelection();
  ASSERT_EQ(selection->GetCount(), 1);
  const auto* range = static_cast<VCellRange*>(selection->GetFirst());
  EXPECT_EQ(*range, VCellRange(2, 3, 4, 6));
  EXPECT_EQ(sheet->GetCurrentColumn(), 2);
  EXPECT_EQ(sheet->GetCurrentRow(), 3);
  EXPECT_FALSE(sheet->IsColumnSelected(2));

  sheet->Invalidate(kInvalNow);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(sheetWindow_->GetWindowRef()),
                                                "cell-view-in-window",
                                                "framework/ui/controls/cells/testdata/golden");
}

}  // namespace cell_in_process_test
