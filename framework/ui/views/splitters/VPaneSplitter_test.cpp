// Pane grids: sharing a resize among rows and columns (fixed ones kept),
// adding a line from a pane's split box, dragging, removing and
// double-clicking lines with the mouse, refused splits, a row or column of
// panes scrolling together on screen, the shared drawing session, and the
// hook that ends every line drag.
#include "framework/ui/views/splitters/VPaneSplitter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/views/ScrollingForTests.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/splitters/VMultiSplitBar.h"
#include "framework/ui/views/splitters/VSplitArea.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Events.h"

namespace pane_splitter_test {

using views::test::CheckerRGB;
using views::test::CheckerView;
using views::test::FrameBounds;
using views::test::RecordingLook;

// Where the test window's content lies on the screen.
constexpr SInt32 kGridWindowH = 40, kGridWindowV = 60;

// A checkerboard view whose clones are checkerboards too, as every pane
// of a grid shows the same content.
class PaneView : public CheckerView {
 public:
  explicit PaneView(VView* parent) : CheckerView(parent, nullptr, true) {}
  VFrame* Clone(VView* newParent, SInt32 options) override {
    auto* copy = new PaneView(newParent);
    copy->CopyFrom(newParent, *this, options);
    return copy;
  }
};

// Counts the hook that ends every line drag.
class CountingSplitter : public VPaneSplitter {
 public:
  using VPaneSplitter::VPaneSplitter;
  void SplitBarDragged() override { ++dragged; }
  void SplitsChanged() override { ++changed; }
  int dragged = 0;
  int changed = 0;
};

class PaneSplitterTest : public views::test::RecordingLookTest {
 protected:
  void TearDown() override {
    window_.reset();
    platform::sim::ResetInputState();
    RecordingLookTest::TearDown();
  }

  // A shown window with a splitter over its whole content and one pane
  // (both bars, both split boxes) over a 2000 x 2000 checkerboard.
  CountingSplitter* MakeGrid(SInt32 width, SInt32 height, bool bars = true) {
    window_ = ViewsTest::MakeShownWindow(kGridWindowH, kGridWindowV, width, height);
    const VRect whole(0, 0, width, height);
    splitter_ = new CountingSplitter(window_.get(), &whole);
    auto* pane = new VSplittedPane(splitter_, bars, bars, bars, bars);
    view_ = new PaneView(nullptr);
    pane->SetScrolledView(view_, false);
    view_->SetContentSize(2000, 2000, false, 0);
    splitter_->SetFirstPane(pane, true);
    return splitter_;
  }
  // Column widths (from row 1) and row heights (from column 1).
  std::vector<SInt32> Widths() const {
    std::vector<SInt32> out;
    for (SInt16 c = 1; c <= splitter_->GetColumnCount(); ++c)
      out.push_back(splitter_->GetPaneColumnWidth(c));
    return out;
  }
  std::vector<SInt32> Heights() const {
    std::vector<SInt32> out;
    for (SInt16 r = 1; r <= splitter_->GetRowCount(); ++r)
      out.push_back(splitter_->GetPaneRowHeight(r));
    return out;
  }
  std::vector<SInt32> ColumnLines() const {
    std::vector<SInt32> out;
    VMultiSplitBar* lines = splitter_->GetLines();
    for (SInt16 i = 1; i <= lines->CountColumnLines(); ++i) out.push_back(lines->GetColumnLine(i));
    return out;
  }
  std::vector<SInt32> RowLines() const {
    std::vector<SInt32> out;
    VMultiSplitBar* lines = splitter_->GetLines();
    for (SInt16 i = 1; i <= lines->CountRowLines(); ++i) out.push_back(lines->GetRowLine(i));
    return out;
  }
  // Every pane lies where the lines say, and the grid is complete.
  void ExpectGeometry(const std::string& name) const {
    const SInt16 columns = splitter_->GetColumnCount(), rows = splitter_->GetRowCount();
    EXPECT_EQ(splitter_->CountPanes(), columns * rows) << name;
    VMultiSplitBar* lines = splitter_->GetLines();
    for (SInt16 c = 1; c <= columns; ++c) {
      for (SInt16 r = 1; r <= rows; ++r) {
        const VSplittedPane* pane = splitter_->FindPane(c, r);
        ASSERT_NE(pane, nullptr) << name << " (" << c << "," << r << ")";
        const SInt32 left = c == 1 ? 0 : lines->GetColumnLine(c - 1) + 5;
        const SInt32 right = c == columns ? splitter_->GetWidth() : lines->GetColumnLine(c);
        const SInt32 top = r == 1 ? 0 : lines->GetRowLine(r - 1) + 5;
        const SInt32 bottom = r == rows ? splitter_->GetHeight() : lines->GetRowLine(r);
        EXPECT_EQ(FrameBounds(pane), (std::vector<SInt32>{left, top, right - left, bottom - top}))
            << name << " (" << c << "," << r << ")";
      }
    }
  }
  // Presses at a point of the splitter (a double click when count is 2),
  // then moves along the path's offsets and releases at the last one.
  bool PressAndDrag(SInt32 h, SInt32 v, std::vector<std::pair<SInt32, SInt32>> moves,
                    SInt16 count = 1) {
    VClic clic;  // made before the path: a live click polls the button
    clic.Set(h, v);
    clic.released = false;
    clic.clickCount = count;
    std::vector<platform::sim::MouseStep> path;
    path.push_back({Point{SInt16(kGridWindowV + v), SInt16(kGridWindowH + h)}, true, 1});
    for (auto [dh, dv] : moves)
      path.push_back(
          {Point{SInt16(kGridWindowV + v + dv), SInt16(kGridWindowH + h + dh)}, true, 1});
    const auto last = moves.empty() ? std::pair<SInt32, SInt32>{0, 0} : moves.back();
    path.push_back(
        {Point{SInt16(kGridWindowV + v + last.second), SInt16(kGridWindowH + h + last.first)},
         false, 1});
    platform::sim::QueueMousePath(std::move(path));
    return splitter_->DispatchClick(&clic);
  }

  CountingSplitter* splitter_ = nullptr;
  PaneView* view_ = nullptr;
};

// ---- resizing ----

TEST_F(PaneSplitterTest, AResizeIsSharedInProportionExceptByFixedColumnsAndRows) {
  struct Case {
    const char* name;
    std::vector<SInt32> splits;  // positions from the left of the last column
    std::vector<bool> fixed;     // per column; the last one is the lines frame's last flag
    SInt32 oldSize, newSize;
    std::vector<SInt32> sizes, lines;
  };
  const Case cases[] = {
      {"first fixed", {100}, {true, false}, 305, 405, {100, 300}, {100}},
      {"none fixed", {100}, {false, false}, 305, 605, {200, 400}, {200}},
      {"three equal", {100, 100}, {false, false, false}, 310, 411, {135, 133, 133}, {135, 273}},
      {"all fixed", {100}, {true, true}, 305, 405, {100, 300}, {100}},
      {"shrinking", {100}, {false, false}, 305, 155, {50, 100}, {50}},
  };
  for (const Case& c : cases) {
    for (bool rows : {false, true}) {
      const std::string name = std::string(c.name) + (rows ? " (rows)" : " (columns)");
      MakeGrid(rows ? 300 : c.oldSize, rows ? c.oldSize : 300, false);
      for (size_t i = 0; i < c.splits.size(); ++i)
        ASSERT_TRUE(splitter_->SplitPane(rows, SInt16(i + 1), c.splits[i], false, false)) << name;
      // Split from the first pane: each split cut the pane after the line.
      VMultiSplitBar* lines = splitter_->GetLines();
      for (size_t i = 0; i < c.fixed.size(); ++i) {
        if (rows)
          lines->SetRowFixed(SInt16(i + 1), c.fixed[i]);
        else
          lines->SetColumnFixed(SInt16(i + 1), c.fixed[i]);
      }
      if (rows)
        splitter_->ResizeTo(300, c.newSize, false);
      else
        splitter_->ResizeTo(c.newSize, 300, false);
      EXPECT_EQ(rows ? Heights() : Widths(), c.sizes) << name;
      EXPECT_EQ(rows ? RowLines() : ColumnLines(), c.lines) << name;
      // The fixed flags stay with their lines.
      for (size_t i = 0; i < c.fixed.size(); ++i)
        EXPECT_EQ(
            rows ? splitter_->IsRowFixed(SInt16(i + 1)) : splitter_->IsColumnFixed(SInt16(i + 1)),
            bool(c.fixed[i]))
            << name << " flag " << i + 1;
      ExpectGeometry(name);
    }
  }
}

// ---- splitting ----

TEST_F(PaneSplitterTest, SplitPaneRefusesPositionsOutsideThePaneAndUnreachableMinimums) {
  struct Case {
    const char* name;
    SInt32 position;
    SInt32 paneMinimum;  // the pane's own minimum height, -1 for none
    bool accepted;
  };
  const Case cases[] = {
      {"at 0", 0, -1, false},
      {"negative", -10, -1, false},
      {"beyond the pane", 201, -1, false},
      {"the bar would not fit", 198, -1, false},
      {"the last place", 195, -1, true},
      {"inside", 60, -1, true},
      {"halves reach the pane's minimum", 60, 97, true},  // (200 - 5) / 2 = 97
      {"halves below the pane's minimum", 60, 98, false},
  };
  for (const Case& c : cases) {
    MakeGrid(300, 200);
    splitter_->FindPane(1, 1)->SetMinimumPaneSize(-1, c.paneMinimum);
    EXPECT_EQ(splitter_->SplitPane(true, 1, c.position, false, false), c.accepted) << c.name;
    EXPECT_EQ(splitter_->GetRowCount(), c.accepted ? 2 : 1) << c.name;
    EXPECT_EQ(RowLines(), c.accepted ? std::vector<SInt32>{c.position} : std::vector<SInt32>{})
        << c.name;
    ExpectGeometry(c.name);
  }
}

TEST_F(PaneSplitterTest, ASplitGivesTheNewPaneTheTopBarsOnlyWhereTheGridWantsThem) {
  MakeGrid(300, 200);
  VSplittedPane* original = splitter_->FindPane(1, 1);
  ASSERT_TRUE(splitter_->SplitPane(true, 1, 80, false, false));
  ASSERT_TRUE(splitter_->SplitPane(false, 1, 120, false, false));
  ExpectGeometry("2 x 2");
  // The original pane is the bottom-right one now, still current.
  EXPECT_EQ(splitter_->FindPane(2, 2), original);
  EXPECT_EQ(splitter_->GetCurrentPane(), original);
  // Horizontal bars only in the bottom row, vertical ones only in the right
  // column.
  for (SInt16 c = 1; c <= 2; ++c) {
    for (SInt16 r = 1; r <= 2; ++r) {
      const VSplittedPane* pane = splitter_->FindPane(c, r);
      EXPECT_EQ(pane->GetHorizontalBar() != nullptr, r == 2) << c << "," << r;
      EXPECT_EQ(pane->GetVerticalBar() != nullptr, c == 2) << c << "," << r;
    }
  }
  // The lower pane scrolled by what moved down, so the content stays put.
  EXPECT_EQ(splitter_->FindPane(2, 2)->GetScrolledView()->GetScrollV(), 85);
  EXPECT_EQ(splitter_->FindPane(2, 2)->GetScrolledView()->GetScrollH(), 125);
  EXPECT_EQ(splitter_->FindPane(1, 1)->GetScrolledView()->GetScrollV(), 0);
}

// Only the far panes make room for the bars, and only while they show.
TEST_F(PaneSplitterTest, PaneMarginsAddTheBarWidthOnTheLastColumnAndRowOnly) {
  struct Margins {
    SInt32 left, top, right, bottom;
  };
  for (bool bars : {true, false}) {
    MakeGrid(300, 200, bars);
    splitter_->SetMinPaneSize(12);
    ASSERT_TRUE(splitter_->SplitPane(true, 1, 80, false, false));
    ASSERT_TRUE(splitter_->SplitPane(false, 1, 120, false, false));
    const SInt32 bar = bars ? VPaneSplitter::ScrollBarWidth(splitter_) : 0;
    ASSERT_GT(VPaneSplitter::ScrollBarWidth(splitter_), 0);
    const struct {
      SInt16 column, row;
      Margins want;
    } cases[] = {
        {1, 1, {12, 12, 12, 12}},
        {2, 1, {12, 12, 12 + bar, 12}},
        {1, 2, {12, 12, 12, 12 + bar}},
        {2, 2, {12, 12, 12 + bar, 12 + bar}},
    };
    for (const auto& c : cases) {
      Margins got{};
      splitter_->GetPaneMargins(c.column, c.row, &got.left, &got.top, &got.right, &got.bottom);
      EXPECT_EQ(got.left, c.want.left) << bars << " " << c.column << "," << c.row;
      EXPECT_EQ(got.top, c.want.top) << bars << " " << c.column << "," << c.row;
      EXPECT_EQ(got.right, c.want.right) << bars << " " << c.column << "," << c.row;
      EXPECT_EQ(got.bottom, c.want.bottom) << bars << " " << c.column << "," << c.row;
    }
  }
}

TEST_F(PaneSplitterTest, ASplitHandsTheHeaderToTheNewPaneAndKeepsTheContentInPlace) {
  MakeGrid(300, 200);
  VSplittedPane* pane = splitter_->FindPane(1, 1);
  const VRect headerRect(0, 0, 10, 20), rowHeaderRect(0, 0, 30, 10);
  VFrame* header = new VFrame(nullptr, &headerRect);
  VFrame* rowHeader = new VFrame(nullptr, &rowHeaderRect);
  pane->SetTopFrame(header, false);
  pane->SetLeftFrame(rowHeader, true);
  ASSERT_TRUE(splitter_->SplitPane(true, 1, 80, false, false));
  VSplittedPane* top = splitter_->FindPane(1, 1);
  VSplittedPane* bottom = splitter_->FindPane(1, 2);
  EXPECT_EQ(bottom, pane);
  // The header went up with the new pane; the row header stayed and the
  // new pane has a copy of it.
  EXPECT_EQ(top->GetTopFrame(), header);
  EXPECT_EQ(header->GetParent(), top);
  EXPECT_EQ(bottom->GetTopFrame(), nullptr);
  EXPECT_EQ(bottom->GetLeftFrame(), rowHeader);
  ASSERT_NE(top->GetLeftFrame(), nullptr);
  EXPECT_NE(top->GetLeftFrame(), rowHeader);
  // The content continues across the line: the upper view shows content
  // row v at window row 20 + v, the lower one content 65 at window row 85.
  EXPECT_EQ(top->GetScrolledView()->GetTop(), 20);
  EXPECT_EQ(top->GetScrolledView()->GetScrollV(), 0);
  EXPECT_EQ(bottom->GetScrolledView()->GetScrollV(), 65);
  SInt32 h, v;
  bottom->GetScrolledView()->GetOrigin(&h, &v);
  EXPECT_EQ(v, 85);
  ExpectGeometry("split under a header");

  // Removing the line keeps the upper pane, header and all.
  splitter_->RemoveSplit(true, 1);
  EXPECT_EQ(splitter_->GetRowCount(), 1);
  EXPECT_EQ(splitter_->FindPane(1, 1), top);
  EXPECT_EQ(top->GetTopFrame(), header);
  EXPECT_NE(top->GetHorizontalBar(), nullptr);
  ExpectGeometry("joined again");
}

// ---- the mouse ----

TEST_F(PaneSplitterTest, DraggingAPaneSplitBoxAddsALineWhereItIsDropped) {
  struct Case {
    const char* name;
    SInt32 distance;
    std::vector<SInt32> rowLines;
  };
  const Case cases[] = {
      {"a real split", 90, {90}},
      {"not past the minimum", 16, {}},
      {"just past the minimum", 17, {17}},
      {"into the bar's room at the bottom", 190, {}},
  };
  for (const Case& c : cases) {
    MakeGrid(300, 200);
    VSplittedPane* pane = splitter_->FindPane(1, 1);
    VSplitArea* box = pane->GetVerticalSplitBox();
    ASSERT_NE(box, nullptr) << c.name;
    ASSERT_TRUE(box->IsHorizontal());
    const SInt32 h = pane->GetLeft() + box->GetLeft() + 2, v = pane->GetTop() + box->GetTop() + 2;
    EXPECT_TRUE(PressAndDrag(h, v, {{0, c.distance / 2}, {0, c.distance}})) << c.name;
    EXPECT_EQ(RowLines(), c.rowLines) << c.name;
    ExpectGeometry(c.name);
  }
}

TEST_F(PaneSplitterTest, DraggingALineMovesItOrRemovesItPastTheMinimum) {
  struct Case {
    const char* name;
    bool row;
    SInt32 distance;
    std::vector<SInt32> lines;  // afterwards, of the dragged kind
    SInt16 count;               // rows or columns afterwards
  };
  // Lines at 100 and 200 in a 400 x 400 grid with both bars (16 wide).
  const Case cases[] = {
      {"row line down", true, 30, {130, 200}, 3},
      {"row line up", true, -50, {50, 200}, 3},
      {"row line under the minimum", true, -90, {200}, 2},
      {"row line onto the next one", true, 90, {200}, 2},
      {"column line right", false, 20, {120, 200}, 3},
      {"column line under the minimum", false, -85, {200}, 2},
      {"no move", true, 0, {100, 200}, 3},
  };
  for (const Case& c : cases) {
    MakeGrid(400, 400);
    splitter_->SetMinPaneSize(16);
    for (bool row : {true, false}) {
      ASSERT_TRUE(splitter_->SplitPane(row, 1, 100, false, false));
      ASSERT_TRUE(splitter_->SplitPane(row, 2, 95, false, false));
    }
    const SInt32 h = c.row ? 250 : 102, v = c.row ? 102 : 250;
    EXPECT_TRUE(PressAndDrag(h, v, {c.row ? std::pair{0, c.distance} : std::pair{c.distance, 0}}))
        << c.name;
    EXPECT_EQ(c.row ? RowLines() : ColumnLines(), c.lines) << c.name;
    EXPECT_EQ(c.row ? splitter_->GetRowCount() : splitter_->GetColumnCount(), c.count) << c.name;
    EXPECT_EQ(splitter_->dragged, 1) << c.name;
    ExpectGeometry(c.name);
  }
}

TEST_F(PaneSplitterTest, AFixedRowsLineTakesTheClickButDoesNotMove) {
  MakeGrid(400, 400);
  ASSERT_TRUE(splitter_->SplitPane(true, 1, 100, false, true));
  ASSERT_TRUE(splitter_->SplitPane(true, 2, 95, false, false));
  VMultiSplitBar* lines = splitter_->GetLines();
  EXPECT_EQ(lines->GetHelpIdAt(VPoint(50, 102)), 0);
  EXPECT_EQ(lines->GetHelpIdAt(VPoint(50, 202)), 9011);
  EXPECT_EQ(lines->GetHelpIdAt(VPoint(50, 150)), 0);
  EXPECT_TRUE(PressAndDrag(50, 102, {{0, 40}}));
  EXPECT_EQ(RowLines(), (std::vector<SInt32>{100, 200}));
  EXPECT_EQ(splitter_->dragged, 0);
  // The path was never taken: no drag ran.
  EXPECT_GT(platform::sim::PendingMouseSteps(), 0u);
  platform::sim::ResetInputState();
  // The last line, when the last row is fixed, does not move either.
  lines->SetRowFixed(3, true);
  EXPECT_EQ(lines->GetHelpIdAt(VPoint(50, 202)), 0);
  EXPECT_TRUE(PressAndDrag(50, 202, {{0, 40}}));
  EXPECT_EQ(RowLines(), (std::vector<SInt32>{100, 200}));
}

TEST_F(PaneSplitterTest, DoubleClickingALineRemovesTheRowOrColumnAfterIt) {
  MakeGrid(400, 300);
  ASSERT_TRUE(splitter_->SplitPane(false, 1, 100, false, false));
  ASSERT_TRUE(splitter_->SplitPane(false, 2, 95, false, false));
  ASSERT_TRUE(splitter_->SplitPane(true, 1, 150, false, false));
  VSplittedPane* kept = splitter_->FindPane(1, 2);
  EXPECT_TRUE(PressAndDrag(102, 50, {}, 2));
  EXPECT_EQ(ColumnLines(), (std::vector<SInt32>{200}));
  EXPECT_EQ(splitter_->GetColumnCount(), 2);
  EXPECT_EQ(splitter_->FindPane(1, 2), kept);
  EXPECT_EQ(Widths(), (std::vector<SInt32>{200, 195}));
  ExpectGeometry("after the double click");
  // A click between the lines reaches a pane, not the lines frame.
  EXPECT_EQ(splitter_->FindClickableFrameAt(VPoint(50, 50), false) == splitter_->GetLines(), false);
  EXPECT_EQ(splitter_->FindClickableFrameAt(VPoint(202, 50), false), splitter_->GetLines());
}

// ---- lines ----

TEST_F(PaneSplitterTest, LinesStaySortedWithTheirFixedFlags) {
  MakeGrid(400, 400);
  VMultiSplitBar* lines = splitter_->GetLines();
  lines->AddRowLine(200, true);
  lines->AddRowLine(100, false);
  lines->AddRowLine(300, true);
  EXPECT_EQ(RowLines(), (std::vector<SInt32>{100, 200, 300}));
  EXPECT_EQ((std::vector<bool>{lines->IsRowFixed(1), lines->IsRowFixed(2), lines->IsRowFixed(3)}),
            (std::vector<bool>{false, true, true}));
  lines->MoveRowLine(100, 250);
  EXPECT_EQ(RowLines(), (std::vector<SInt32>{200, 250, 300}));
  EXPECT_EQ((std::vector<bool>{lines->IsRowFixed(1), lines->IsRowFixed(2), lines->IsRowFixed(3)}),
            (std::vector<bool>{true, false, true}));
  lines->RemoveRowLine(1);
  EXPECT_EQ(RowLines(), (std::vector<SInt32>{250, 300}));
  EXPECT_EQ((std::vector<bool>{lines->IsRowFixed(1), lines->IsRowFixed(2)}),
            (std::vector<bool>{false, true}));
  // The band of a line includes both edges.
  EXPECT_EQ(lines->FindRowLineAt(VPoint(0, 250)), 250);
  EXPECT_EQ(lines->FindRowLineAt(VPoint(0, 255)), 250);
  EXPECT_EQ(lines->FindRowLineAt(VPoint(0, 256)), 0);
  EXPECT_EQ(lines->FindRowLineAt(VPoint(0, 249)), 0);
  // -976's parameter carries a line and a distance both ways.
  for (bool row : {false, true}) {
    for (SInt16 delta : {SInt16(-30), SInt16(0), SInt16(45)}) {
      bool gotRow;
      SInt16 position, gotDelta;
      VMultiSplitBar::UnpackLineParam(VMultiSplitBar::PackLineParam(row, 1234, delta), &gotRow,
                                      &position, &gotDelta);
      EXPECT_EQ(gotRow, row);
      EXPECT_EQ(position, 1234);
      EXPECT_EQ(gotDelta, delta);
    }
  }
}

// ---- scrolling ----

TEST_F(PaneSplitterTest, ARowOfPanesScrollsTogetherOnScreen) {
  for (bool smooth : {true, false}) {
    for (bool session : {false, true}) {
      const std::string name =
          std::string(smooth ? "moving pixels" : "redrawing") + (session ? " in a session" : "");
      MakeGrid(400, 300);
      splitter_->SetSmoothScroll(smooth);
      ASSERT_TRUE(splitter_->SplitPane(false, 1, 150, false, false));
      ASSERT_TRUE(splitter_->SplitPane(true, 1, 100, false, false));
      splitter_->Invalidate(kInvalNow);
      CGrafPtr port = GetWindowPort(window_->GetWindowRef());
      VSplittedPane* topLeft = splitter_->FindPane(1, 1);
      std::vector<SInt32> before;
      for (SInt16 r = 1; r <= 2; ++r)
        for (SInt16 c = 1; c <= 2; ++c)
          before.push_back(splitter_->FindPane(c, r)->GetScrolledView()->GetScrollV());
      if (session) topLeft->HandleMessage(topLeft->GetScrolledView(), kFrameMsgScrollBatchBegin, 0);
      EXPECT_EQ(splitter_->GetDrawingPainter() != nullptr, session) << name;
      for (SInt32 step : {20, 35, -10}) {
        // The pane's own scroll bar or wheel sends the message to the pane.
        topLeft->HandleMessage(topLeft->GetScrolledView(), kFrameMsgScrollV, step);
      }
      if (session) topLeft->HandleMessage(topLeft->GetScrolledView(), kFrameMsgScrollBatchEnd, 0);
      EXPECT_EQ(splitter_->GetDrawingPainter(), nullptr) << name;
      // Row 1 moved by 45, row 2 stayed.
      EXPECT_EQ(splitter_->FindPane(1, 1)->GetScrolledView()->GetScrollV(), before[0] + 45) << name;
      EXPECT_EQ(splitter_->FindPane(2, 1)->GetScrolledView()->GetScrollV(), before[1] + 45) << name;
      EXPECT_EQ(splitter_->FindPane(1, 2)->GetScrolledView()->GetScrollV(), before[2]) << name;
      EXPECT_EQ(splitter_->FindPane(2, 2)->GetScrolledView()->GetScrollV(), before[3]) << name;
      // The right-most pane of the row carries the row's bar.
      EXPECT_EQ(splitter_->FindPane(2, 1)->GetVerticalBar()->GetValue(), before[1] + 45) << name;
      EXPECT_EQ(splitter_->FindPane(2, 2)->GetVerticalBar()->GetValue(), before[3]) << name;
      // What every pane shows on screen is its content at its position.
      for (SInt16 r = 1; r <= 2; ++r) {
        for (SInt16 c = 1; c <= 2; ++c) {
          const VSplittedPane* pane = splitter_->FindPane(c, r);
          const VScrolledView* view = pane->GetScrolledView();
          SInt32 originH, originV;
          view->GetOrigin(&originH, &originV);
          for (SInt32 y = 0; y < view->GetHeight(); y += 7) {
            for (SInt32 x = 0; x < view->GetWidth(); x += 7) {
              ASSERT_EQ(PixelRGB(port, SInt16(originH + x), SInt16(originV + y)),
                        CheckerRGB(x + view->GetScrollH(), y + view->GetScrollV()))
                  << name << " pane " << c << "," << r << " at " << x << "," << y;
            }
          }
        }
      }
      window_.reset();
    }
  }
}

TEST_F(PaneSplitterTest, AColumnScrollsSidewaysAndStopsAtItsEnd) {
  MakeGrid(400, 300);
  ASSERT_TRUE(splitter_->SplitPane(false, 1, 150, false, false));
  ASSERT_TRUE(splitter_->SplitPane(true, 1, 100, false, false));
  VSplittedPane* bottomRight = splitter_->FindPane(2, 2);
  const SInt32 rightH = bottomRight->GetScrolledView()->GetScrollH();
  const SInt32 leftH = splitter_->FindPane(1, 1)->GetScrolledView()->GetScrollH();
  splitter_->ScrollPanes(30, 0, 1, 2, kInvalPending);
  EXPECT_EQ(splitter_->FindPane(1, 1)->GetScrolledView()->GetScrollH(), leftH + 30);
  EXPECT_EQ(splitter_->FindPane(1, 2)->GetScrolledView()->GetScrollH(), leftH + 30);
  EXPECT_EQ(splitter_->FindPane(1, 2)->GetHorizontalBar()->GetValue(), leftH + 30);
  EXPECT_EQ(bottomRight->GetScrolledView()->GetScrollH(), rightH);
  // Far past the end: each pane stops at its own end.
  splitter_->ScrollPanes(5000, 0, 1, 2, kInvalPending);
  const VScrolledView* view = splitter_->FindPane(1, 1)->GetScrolledView();
  EXPECT_EQ(view->GetScrollH(), 2000 - view->GetWidth());
  // A place without a pane scrolls nothing.
  splitter_->ScrollPanes(10, 10, 7, 7, kInvalPending);
  EXPECT_EQ(view->GetScrollH(), 2000 - view->GetWidth());
}

TEST_F(PaneSplitterTest, DestroyingTheGridEndsItsDrawingSession) {
  MakeGrid(300, 200);
  ASSERT_TRUE(splitter_->SplitPane(true, 1, 80, false, false));
  VSplittedPane* pane = splitter_->FindPane(1, 2);
  pane->HandleMessage(pane->GetScrolledView(), kFrameMsgScrollBatchBegin, 0);
  ASSERT_NE(splitter_->GetDrawingPainter(), nullptr);
  // A second begin keeps the one session.
  VPainter* session = splitter_->GetDrawingPainter();
  pane->HandleMessage(pane->GetScrolledView(), kFrameMsgScrollBatchBegin, 0);
  EXPECT_EQ(splitter_->GetDrawingPainter(), session);
  // The session holds the window's painter.
  EXPECT_EQ(window_->GetPainter(), nullptr);
  splitter_->BeginDestroy();
  delete splitter_;
  splitter_ = nullptr;
  VPainter* painter = window_->GetPainter();
  EXPECT_NE(painter, nullptr);
  if (painter) window_->ReleasePainter();
}

// ---- drawing ----

TEST_F(PaneSplitterTest, LinesAreDrawnAsSplitBarsOrFilledWhenThin) {
  for (SInt16 thickness : {SInt16(5), SInt16(3)}) {
    MakeGrid(200, 100, false);
    splitter_->SetBarThickness(thickness);
    ASSERT_TRUE(splitter_->SplitPane(false, 1, 60, false, false));
    look_->boxes.clear();
    splitter_->Invalidate(kInvalNow);
    std::vector<views::test::DrawnBox> lineBoxes;
    for (const auto& box : look_->boxes)
      if (box.type == 0 || box.type == 16) lineBoxes.push_back(box);
    if (thickness == 5) {
      EXPECT_EQ(lineBoxes,
                (std::vector<views::test::DrawnBox>{{0, 0, 60, 0, 5, 99}, {16, 0, 60, 0, 5, 99}}));
    } else {
      EXPECT_TRUE(lineBoxes.empty());
      CGrafPtr port = GetWindowPort(window_->GetWindowRef());
      // A flat fill in the look's colour 10 over the band, the last row
      // left out.
      const UInt32 line = PixelRGB(port, 61, 50);
      EXPECT_EQ(PixelRGB(port, 60, 0), line);
      EXPECT_EQ(PixelRGB(port, 62, 98), line);
      EXPECT_NE(PixelRGB(port, 59, 50), line);
      EXPECT_NE(PixelRGB(port, 63, 50), line);
    }
  }
}

TEST_F(PaneSplitterTest, EveryLineDragEndsInTheHookEvenWhenNothingChanged) {
  MakeGrid(400, 400);
  ASSERT_TRUE(splitter_->SplitPane(true, 1, 100, false, false));
  splitter_->HandleMessage(splitter_->GetLines(), kFrameMsgSplitBarDragged,
                           VMultiSplitBar::PackLineParam(true, 100, 0));
  splitter_->HandleMessage(splitter_->GetLines(), kFrameMsgSplitBarDragged,
                           VMultiSplitBar::PackLineParam(true, 77, 10));  // no such line
  splitter_->HandleMessage(splitter_->GetLines(), kFrameMsgSplitBarDragged,
                           VMultiSplitBar::PackLineParam(true, 100, 10));
  EXPECT_EQ(splitter_->dragged, 3);
  EXPECT_EQ(RowLines(), (std::vector<SInt32>{110}));
}

}  // namespace pane_splitter_test
