// Pane views and the layout of a cell view: line steps and snapped scroll
// deltas, the padded content extent that makes snapping end on a column
// edge, the range of a first scrolled column, the fit options on a pane
// resize, the header and footer strips, the panes' margins, drawing stamps
// and copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/system/KeyCodes.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

namespace cell_pane_view_test {

using Ints = std::vector<SInt32>;

// Records which strips the view was told about.
class StripCellView : public VCellView {
 public:
  StripCellView(VView* parent, bool bars, SInt32 columns, SInt32 rows, const VRect* rect)
      : VCellView(parent, bars, bars, false, false, columns, rows, false, false, false, rect) {}
  void NotifyColumnHeaderView(VCellScrolledView* strip) override { columnStrips.push_back(strip); }
  void NotifyRowHeaderView(VCellScrolledView* strip) override { rowStrips.push_back(strip); }
  void NotifyFooterView(VCellScrolledView* strip) override { footerStrips.push_back(strip); }
  std::vector<VCellScrolledView*> columnStrips, rowStrips, footerStrips;
};

class CellPaneViewTest : public views::test::ViewsTest {
 protected:
  void TearDown() override {
    window_.reset();
    ViewsTest::TearDown();
  }
  // A cell view of width x height in a shown window; without bars its
  // first pane's body view is the whole view.
  StripCellView* MakeView(SInt32 width, SInt32 height, SInt32 columns, SInt32 rows,
                          bool bars = false) {
    window_ = MakeShownWindow(40, 60, width + 40, height + 40);
    const VRect rect(0, 0, width, height);
    view_ = new StripCellView(window_.get(), bars, columns, rows, &rect);
    return view_;
  }
  VCellScrolledView* Body(SInt16 column = 1, SInt16 row = 1) const {
    return VCellView::GetBodyView(view_->FindPane(column, row));
  }
  Ints Widths() const {
    Ints out;
    for (SInt32 c = 1; c <= view_->GetColumnCount(); ++c)
      out.push_back(view_->GetColumnWidth(c, false));
    return out;
  }

  std::unique_ptr<VWindow> window_;
  StripCellView* view_ = nullptr;
};

TEST_F(CellPaneViewTest, LineStepsAreTwentyPixelsOrOneColumnOrRowWithSnapping) {
  MakeView(150, 100, 10, 10);
  view_->SetColumnWidth(120, 4, false);
  view_->SetColumnWidth(90, 5, false);
  view_->SetRowHeight(35, 3, false);
  VCellScrolledView* body = Body();
  body->SetScrollH(view_->GetColumnPosition(5, false), false, 0);
  body->SetScrollV(view_->GetRowPosition(4, false), false, 0);
  ASSERT_EQ(body->GetScrollH(), 360);
  EXPECT_EQ(body->GetHorizontalLineStep(true), 20);
  EXPECT_EQ(body->GetVerticalLineStep(true), 20);

  view_->SetSnapHorizontalScrolling(true);
  view_->SetSnapVerticalScrolling(true);
  // Leftward and upward look at the column (row) before the edge.
  EXPECT_EQ(body->GetHorizontalLineStep(true), 120);
  EXPECT_EQ(body->GetHorizontalLineStep(false), 90);
  EXPECT_EQ(body->GetVerticalLineStep(true), 35);
  EXPECT_EQ(body->GetVerticalLineStep(false), 20);
  // At the sheet's start leftward finds no column: the default width.
  body->SetScrollH(0, false, 0);
  EXPECT_EQ(body->GetHorizontalLineStep(true), 80);

  // The left arrow goes through the pane grid and scrolls by column 4.
  view_->UpdateColumnLayout(false);
  body->SetScrollH(360, false, 0);
  VKeySwitch left;
  left.key = kKeyCharLeftArrow;
  ASSERT_TRUE(body->HandleScrollKey(left));
  EXPECT_EQ(body->GetScrollH(), 240);
}

TEST_F(CellPaneViewTest, SnapHorizontalScrollRoundsADeltaToWholeColumns) {
  MakeView(150, 100, 4, 3);
  view_->SetColumnWidth(100, 1, false);
  view_->SetColumnWidth(60, 2, false);
  view_->SetColumnWidth(100, 3, false);
  VCellScrolledView* body = Body();
  const struct {
    SInt32 position, delta, answer;
  } cases[] = {
      {50, 1, 100},                      // inside column 1: the whole column
      {50, -1, -100},                    // the column under position - 1
      {100, -1, -100},                   // at column 2's edge: column 1
      {120, 61, 160},                    // columns 2 and 3
      {200, -101, -160},                 // columns 3 then 2
      {0, -1, 0},                        // nothing before the sheet
      {50, 0, 0},        {340, 500, 0},  // past the last column
  };
  for (const auto& c : cases) {
    body->ShiftScrollPosition(c.position - body->GetScrollH(), 0);
    EXPECT_EQ(view_->SnapHorizontalScroll(body, c.delta), c.answer) << c.position << " " << c.delta;
  }
  // Rows the same way.
  view_->SetRowHeight(30, 2, false);
  body->ShiftScrollPosition(0, 25 - body->GetScrollV());
  EXPECT_EQ(view_->SnapVerticalScroll(body, 1), 30);
  EXPECT_EQ(view_->SnapVerticalScroll(body, 31), 50);
  EXPECT_EQ(view_->SnapVerticalScroll(body, -1), -30);
  // The pane view's delta adjustment is the cell view's snapping.
  EXPECT_EQ(body->AdjustScrollDeltaV(-1, 25), -30);
}

TEST_F(CellPaneViewTest, SnappingPadsTheContentSoTheLastScrollStopsOnAColumnEdge) {
  const struct {
    SInt32 bodyWidth;
    bool snap;
    SInt32 content, largest;
  } cases[] = {
      {150, true, 350, 200},   // W - V = 150 inside column 2: pad by 150 - 100
      {150, false, 300, 150},  // the end of the last column
      {200, true, 300, 100},   // W - V = 100 is column 2's edge: no padding
      {400, true, 300, 0},     // everything shows
  };
  for (const auto& c : cases) {
    MakeView(c.bodyWidth, 100, 3, 2);
    view_->SetColumnWidth(100, 0, false);
    view_->SetSnapHorizontalScrolling(c.snap);
    view_->UpdateColumnLayout(false);
    VCellScrolledView* body = Body();
    ASSERT_EQ(body->GetWidth(), c.bodyWidth);
    EXPECT_EQ(body->GetContentWidth(), c.content) << c.bodyWidth << " " << c.snap;
    SInt32 value, max, page;
    body->GetHorizontalScrollInfo(&value, &max, &page);
    EXPECT_EQ(max, c.largest) << c.bodyWidth << " " << c.snap;
  }
  // Rows: three rows of 40 in a body 100 high: H - V = 20 lies inside
  // row 1, so the content is 120 + 100 - 80 and scrolling ends at row 2.
  MakeView(150, 100, 2, 3);
  view_->SetRowHeight(40, 0, false);
  view_->SetSnapVerticalScrolling(true);
  view_->UpdateRowLayout(false);
  EXPECT_EQ(Body()->GetContentHeight(), 140);
}

TEST_F(CellPaneViewTest, AFirstScrolledColumnKeepsTheColumnsBeforeItInPlace) {
  MakeView(300, 100, 10, 2);
  view_->SetColumnWidth(100, 0, false);
  VCellScrolledView* body = Body();
  ASSERT_EQ(body->GetContentWidth(), 1000);
  // First scrolled column 3: a = 200, m = 1000 - 202, the range ends at
  // m - 300 = 498; the value counts from a.
  body->SetFirstScrolledColumn(3);
  const struct {
    SInt32 scroll, value, position;
  } cases[] = {
      {0, 0, 200},  // raised to column 3's edge
      {250, 50, 250},
      {498, 298, 498},
      {700, 298, 498},  // lowered to the range's end
  };
  for (const auto& c : cases) {
    body->ShiftScrollPosition(c.scroll - body->GetScrollH(), 0);
    SInt32 value, max, page;
    body->GetHorizontalScrollInfo(&value, &max, &page);
    EXPECT_EQ(value, c.value) << c.scroll;
    EXPECT_EQ(body->GetScrollH(), c.position) << c.scroll;
    EXPECT_EQ(max, 498) << c.scroll;
    EXPECT_EQ(page, 300) << c.scroll;
  }
  // Column 1 is the plain range.
  body->SetFirstScrolledColumn(1);
  body->ShiftScrollPosition(250 - body->GetScrollH(), 0);
  SInt32 value, max, page;
  body->GetHorizontalScrollInfo(&value, &max, &page);
  EXPECT_EQ(value, 250);
  EXPECT_EQ(max, 700);
}

TEST_F(CellPaneViewTest, AResizedPaneSpreadsTheChangeOverTheColumnsWithFitOn) {
  const struct {
    const char* name;
    SInt32 grow;
    SInt16 minimum1, maximum1;
    Ints widths;
  } cases[] = {
      {"wider", 100, -1, -1, {125, 118, 257}},
      {"wider, maximum of column 1 hit", 100, -1, 110, {110, 122, 268}},
      {"narrower, minimum of column 1 hit", -100, 90, -1, {90, 78, 132}},
  };
  for (const auto& c : cases) {
    MakeView(400, 100, 3, 2);
    view_->SetColumnWidth(100, 1, false);
    view_->SetColumnWidth(100, 2, false);
    view_->SetColumnWidth(200, 3, false);
    view_->SetColumnWidthLimits(c.minimum1, c.maximum1, 1);
    view_->SetFitColumns(1);
    // The grid resizes its pane, the pane its body view.
    view_->ResizeTo(400 + c.grow, 100, false);
    VCellScrolledView* body = Body();
    ASSERT_EQ(body->GetWidth(), 400 + c.grow) << c.name;
    EXPECT_EQ(Widths(), c.widths) << c.name;
    // The layout ran after the spread and the fit option is back on.
    EXPECT_EQ(body->GetContentWidth(), 400 + c.grow) << c.name;
    EXPECT_EQ(view_->GetFitColumns(), 1) << c.name;
    EXPECT_EQ(view_->GetChangeNesting(), 0) << c.name;
  }
  // Rows follow the height the same way; without fit nothing changes.
  MakeView(400, 100, 2, 2);
  view_->SetRowHeight(50, 0, false);
  view_->SetFitRows(1);
  view_->ResizeTo(400, 140, false);
  EXPECT_EQ(view_->GetRowHeight(1, false), 70);
  EXPECT_EQ(view_->GetRowHeight(2, false), 70);
  view_->SetFitRows(0);
  view_->ResizeTo(400, 100, false);
  EXPECT_EQ(view_->GetRowHeight(1, false), 70);
}

// A pane change times a width passes 32 bits long before either does: the
// shares are taken in 64 bits, and a width is held at the largest size.
TEST_F(CellPaneViewTest, FitSharesOfLargeChangesDoNotWrap) {
  MakeView(400, 100, 2, 2);
  view_->SetColumnWidth(30000, 1, false);
  view_->SetColumnWidth(30000, 2, false);
  view_->SetFitColumns(1);
  view_->FitColumnsToPane(100000, false);
  EXPECT_EQ(Widths(), (Ints{32767, 32767}));
  view_->SetColumnWidth(30000, 1, false);
  view_->SetColumnWidth(30000, 2, false);
  view_->FitColumnsToPane(-100000, false);
  EXPECT_EQ(Widths(), (Ints{0, 0}));
  // Without the option nothing is spread.
  view_->SetFitColumns(0);
  view_->SetColumnWidth(100, 1, false);
  view_->FitColumnsToPane(50, false);
  EXPECT_EQ(view_->GetColumnWidth(1, false), 100);
}

TEST_F(CellPaneViewTest, TheLayoutGivesEveryPaneViewTheSheetsExtent) {
  MakeView(300, 200, 5, 30, true);
  view_->SetColumnHeaderShown(true, false);
  view_->SetRowHeaderShown(true, false);
  view_->SetFooterShown(true);
  view_->SetColumnWidth(200, 2, true);
  view_->SetRowHeight(50, 30, true);
  VSplittedPane* pane = view_->FindPane(1, 1);
  auto* header = static_cast<VCellScrolledView*>(pane->GetTopFrame());
  auto* rowHeader = static_cast<VCellScrolledView*>(pane->GetLeftFrame());
  auto* footer = static_cast<VCellScrolledView*>(pane->GetBottomFrame());
  EXPECT_EQ(Body()->GetContentWidth(), 520);
  EXPECT_EQ(header->GetContentWidth(), 520);
  EXPECT_EQ(footer->GetContentWidth(), 520);
  EXPECT_EQ(Body()->GetContentHeight(), 630);
  EXPECT_EQ(rowHeader->GetContentHeight(), 630);
  // The strips scroll with the body along their axis, by whole columns and
  // rows (40 pixels into column 1 are all of it).
  view_->ScrollPanes(40, 50, 1, 1, kInvalPending);
  EXPECT_EQ(Body()->GetScrollH(), 80);
  EXPECT_EQ(header->GetScrollH(), 80);
  EXPECT_EQ(footer->GetScrollH(), 80);
  EXPECT_EQ(Body()->GetScrollV(), 60);
  EXPECT_EQ(rowHeader->GetScrollV(), 60);
  EXPECT_EQ(header->GetScrollV(), 0);
}

TEST_F(CellPaneViewTest, StripsAreMadeOnceAndShownOrHidden) {
  MakeView(400, 300, 5, 20, true);
  view_->SetZoom(1.5);
  view_->SetColumnHeaderShown(true, false);
  view_->SetColumnHeaderShown(true, false);
  VSplittedPane* pane = view_->FindPane(1, 1);
  ASSERT_EQ(view_->columnStrips.size(), 1u);
  VCellScrolledView* header = view_->columnStrips[0];
  EXPECT_EQ(pane->GetTopFrame(), header);
  EXPECT_EQ(header->GetKind(), VCellScrolledView::kColumnHeader);
  EXPECT_EQ(header->GetHeight(), 30);  // 20 zoomed by 1.5
  EXPECT_TRUE(view_->IsHeaderVisible());
  // The body gives the strip room below it.
  EXPECT_EQ(Body()->GetTop(), 30);

  view_->SetColumnHeaderShown(false, false);
  EXPECT_FALSE(view_->IsHeaderVisible());
  EXPECT_EQ(pane->GetTopFrame(), header);
  view_->SetColumnHeaderShown(true, false);
  EXPECT_TRUE(view_->IsHeaderVisible());
  EXPECT_EQ(view_->columnStrips.size(), 1u);
  EXPECT_EQ(pane->GetTopFrame(), header);

  view_->SetHeaderHeight(24);
  EXPECT_EQ(header->GetHeight(), 24);
  EXPECT_EQ(Body()->GetTop(), 24);

  view_->SetRowHeaderShown(true, false);
  view_->SetFooterShown(true);
  view_->SetFooterShown(true);
  ASSERT_EQ(view_->rowStrips.size(), 1u);
  ASSERT_EQ(view_->footerStrips.size(), 1u);
  EXPECT_TRUE(view_->IsRowHeaderVisible());
  EXPECT_EQ(view_->rowStrips[0]->GetWidth(), 75);  // 50 zoomed
  EXPECT_EQ(view_->rowStrips[0]->GetKind(), VCellScrolledView::kRowHeader);
  EXPECT_EQ(view_->footerStrips[0]->GetHeight(), 20);  // the footer is not zoomed
  EXPECT_EQ(view_->footerStrips[0]->GetKind(), VCellScrolledView::kFooter);
  EXPECT_EQ(pane->GetBottomFrame(), view_->footerStrips[0]);
}

// Hears of every column (row) an insertion adds, one at a time.
class NoticeCellView : public StripCellView {
 public:
  using StripCellView::StripCellView;
  bool WantsColumnHeaderNotices() override { return wantsColumns; }
  bool WantsRowHeaderNotices() override { return wantsRows; }
  void NotifyColumnHeaderView(VCellScrolledView* strip) override {
    log.push_back("header " + std::to_string(GetColumnCount()) + Kind(strip));
  }
  void NotifyFooterView(VCellScrolledView* strip) override {
    log.push_back("footer " + std::to_string(GetColumnCount()) + Kind(strip));
  }
  void NotifyRowHeaderView(VCellScrolledView* strip) override {
    log.push_back("rows " + std::to_string(GetRowCount()) + Kind(strip));
  }
  static std::string Kind(const VCellScrolledView* strip) {
    return strip->GetKind() == VCellScrolledView::kBody ? " body" : "";
  }
  bool wantsColumns = false, wantsRows = false;
  std::vector<std::string> log;
};

TEST_F(CellPaneViewTest, InsertionsReportTheStripsAfterEveryColumnWhenAsked) {
  window_ = MakeShownWindow(40, 60, 400, 300);
  const VRect rect(0, 0, 400, 300);
  auto* view = new NoticeCellView(window_.get(), true, 2, 2, &rect);
  view->SetColumnHeaderShown(true, false);
  view->SetFooterShown(true);
  view->SetRowHeaderShown(true, false);
  ASSERT_EQ(view->log.size(), 3u);  // each strip once when it was made
  view->log.clear();
  view->AppendColumns(2, true);
  view->AppendRows(2, true);
  EXPECT_TRUE(view->log.empty());
  view->wantsColumns = true;
  view->wantsRows = true;
  view->InsertColumns(1, 2, true);
  view->AppendRows(2, true);
  EXPECT_EQ(view->log, (std::vector<std::string>{"header 5", "footer 5", "header 6", "footer 6",
                                                 "rows 5", "rows 6"}));
  EXPECT_EQ(view->GetColumnCount(), 6);
  EXPECT_EQ(view->GetRowCount(), 6);
}

TEST_F(CellPaneViewTest, ASplitGridGivesStripsToTheFirstRowAndColumnAndMarginsToEach) {
  MakeView(400, 300, 5, 20, true);
  view_->SetColumnHeaderShown(true, false);
  view_->SetRowHeaderShown(true, false);
  SInt32 left, top, right, bottom;
  view_->GetPaneMargins(1, 1, &left, &top, &right, &bottom);
  const SInt32 bar = VPaneSplitter::ScrollBarWidth(view_);
  EXPECT_EQ(left, 16 + 50);
  EXPECT_EQ(top, 16 + 20);
  EXPECT_EQ(right, 16 + bar);
  EXPECT_EQ(bottom, 16 + bar);

  ASSERT_TRUE(view_->SplitPane(false, 1, 150, false, false));
  ASSERT_TRUE(view_->SplitPane(true, 1, 120, false, false));
  const struct {
    SInt16 column, row;
    SInt32 left, top, right, bottom;
  } cases[] = {
      {1, 1, 16 + 50, 16 + 20, 16, 16},
      {2, 1, 16, 16 + 20, 16 + bar, 16},
      {1, 2, 16 + 50, 16, 16, 16 + bar},
      {2, 2, 16, 16, 16 + bar, 16 + bar},
  };
  for (const auto& c : cases) {
    view_->GetPaneMargins(c.column, c.row, &left, &top, &right, &bottom);
    EXPECT_EQ(left, c.left) << c.column << "," << c.row;
    EXPECT_EQ(top, c.top) << c.column << "," << c.row;
    EXPECT_EQ(right, c.right) << c.column << "," << c.row;
    EXPECT_EQ(bottom, c.bottom) << c.column << "," << c.row;
  }
  // The split handed the strips on as cell pane views of their kinds; only
  // pane row 1 has column headers and pane column 1 row headers.
  for (SInt16 c = 1; c <= 2; ++c) {
    for (SInt16 r = 1; r <= 2; ++r) {
      VSplittedPane* pane = view_->FindPane(c, r);
      auto* header = dynamic_cast<VCellScrolledView*>(pane->GetTopFrame());
      auto* rowHeader = dynamic_cast<VCellScrolledView*>(pane->GetLeftFrame());
      EXPECT_EQ(header != nullptr, r == 1) << c << "," << r;
      EXPECT_EQ(rowHeader != nullptr, c == 1) << c << "," << r;
      if (header) {
        EXPECT_EQ(header->GetKind(), VCellScrolledView::kColumnHeader);
      }
      if (rowHeader) {
        EXPECT_EQ(rowHeader->GetKind(), VCellScrolledView::kRowHeader);
      }
      ASSERT_NE(Body(c, r), nullptr) << c << "," << r;
      EXPECT_EQ(Body(c, r)->GetCellView(), view_);
    }
  }
  // A footer shown now goes to the panes of the last pane row only.
  view_->SetFooterShown(true);
  EXPECT_EQ(view_->footerStrips.size(), 2u);
  for (SInt16 c = 1; c <= 2; ++c) {
    EXPECT_EQ(view_->FindPane(c, 1)->GetBottomFrame(), nullptr) << c;
    auto* footer = dynamic_cast<VCellScrolledView*>(view_->FindPane(c, 2)->GetBottomFrame());
    ASSERT_NE(footer, nullptr) << c;
    EXPECT_EQ(footer->GetKind(), VCellScrolledView::kFooter);
  }
}

// Counts the body cells drawn.
class DrawnCellView : public StripCellView {
 public:
  using StripCellView::StripCellView;
  void DrawBodyCell(VPainter*, VRegion*, VCellScrolledView*, SInt32 column, SInt32 row, SInt32,
                    SInt32, SInt32, SInt32, bool, SInt16, bool) override {
    drawn.push_back(std::to_string(column) + "," + std::to_string(row));
  }
  std::vector<std::string> drawn;
};

TEST_F(CellPaneViewTest, DrawingAPaneViewRaisesItsStampAndDrawsItsCells) {
  window_ = MakeShownWindow(40, 60, 400, 300);
  const VRect rect(0, 0, 300, 200);
  auto* view = new DrawnCellView(window_.get(), false, 2, 3, &rect);
  VCellScrolledView* body = VCellView::GetBodyView(view->FindPane(1, 1));
  const SInt32 stamp = body->GetDrawingStamp();
  body->Invalidate(kInvalNow);
  EXPECT_EQ(body->GetDrawingStamp(), stamp + 1);
  EXPECT_EQ(view->drawn, (std::vector<std::string>{"1,1", "2,1", "1,2", "2,2", "1,3", "2,3"}));
}

// A scroll that keeps its pixels draws only the cells that came into view.
TEST_F(CellPaneViewTest, AScrollThatMovesPixelsDrawsOnlyTheUncoveredCells) {
  window_ = MakeShownWindow(40, 60, 400, 300);
  const VRect rect(0, 0, 160, 100);
  auto* view = new DrawnCellView(window_.get(), false, 4, 20, &rect);
  VSplittedPane* pane = view->FindPane(1, 1);
  VCellScrolledView* body = VCellView::GetBodyView(pane);
  pane->SetMovesPixels(true);
  body->Invalidate(kInvalNow);
  view->drawn.clear();
  const SInt32 stamp = body->GetDrawingStamp();
  pane->ScrollBy(0, 20, kInvalNow);
  EXPECT_EQ(body->GetScrollV(), 20);
  EXPECT_EQ(body->GetDrawingStamp(), stamp + 1);
  // Rows 2 to 5 were on screen; row 6 came into view.
  EXPECT_EQ(view->drawn, (std::vector<std::string>{"1,6", "2,6"}));
}

TEST_F(CellPaneViewTest, DrawingStampsNeverStartEqualAndClonesCopyTheirView) {
  MakeView(300, 200, 5, 5);
  VCellScrolledView* body = Body();
  body->SetFirstScrolledColumn(2);
  auto* second = new VCellScrolledView(nullptr, view_, VCellScrolledView::kFooter);
  EXPECT_EQ(second->GetDrawingStamp(), body->GetDrawingStamp() - 1);
  std::unique_ptr<VFrame> clone(body->Clone(nullptr, 0));
  auto* copy = dynamic_cast<VCellScrolledView*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetDrawingStamp(), second->GetDrawingStamp() - 1);
  EXPECT_EQ(copy->GetCellView(), view_);
  EXPECT_EQ(copy->GetKind(), VCellScrolledView::kBody);
  EXPECT_EQ(copy->GetFirstScrolledColumn(), 2);
  EXPECT_EQ(copy->GetContentWidth(), body->GetContentWidth());
  // Drawing raises a view's stamp, never another's.
  const SInt32 before = copy->GetDrawingStamp();
  body->RaiseDrawingStamp();
  EXPECT_EQ(copy->GetDrawingStamp(), before);
  delete second;
}

}  // namespace cell_pane_view_test
