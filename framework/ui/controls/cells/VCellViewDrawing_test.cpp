/*
 * Checks the cell view's drawing, clicking, scrolling and cursors, mostly through subclasses that
 * record calls instead of acting on them. A test builds a view in a shown window, changes its
 * layout or scroll position, drives the body pane or the view itself, and compares the recorded
 * text, cells and rectangles with literal expectations. The expected numbers rest on default cells
 * 80 wide and 20 high. The last test uses the real hooks instead and compares their pixels with a
 * stored image.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/system/VRegion.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/controls/controls/ControlsTestFixture.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Resources.h"
#include "platform/draw/GoldenImages.h"
#include "platform/ui/Windows.h"

namespace cell_drawing_test {

using Log = std::vector<std::string>;

// Column first, then row, the order used in every expected cell list.
std::string Cell(SInt32 c, SInt32 r) { return std::to_string(c) + "," + std::to_string(r); }

// Records the drawing and click hooks in the order they are called.
class HookCellView : public VCellView {
 public:
  // The overrides don't call the base hooks, so nothing of the body is painted and the tests see
  // only what the pane asked for.
  HookCellView(VView* parent, SInt32 columns, SInt32 rows, const VRect* rect)
      : VCellView(parent, false, false, false, false, columns, rows, false, false, false, rect) {}
  void DrawBodyBackground(VPainter*, VRegion*, VCellScrolledView*, SInt32 left, SInt32 top,
                          SInt32 width, SInt32 height, SInt16 pass, bool) override {
    // The pass number is joined to the name and the rectangle follows: "bg1 10,5 200x200" is pass
    // 1 at 10,5, 200 wide and high.
    log.push_back("bg" + std::to_string(pass) + " " + std::to_string(left) + "," +
                  std::to_string(top) + " " + std::to_string(width) + "x" + std::to_string(height));
  }
  void DrawBodyForeground(VPainter*, VRegion*, VCellScrolledView*, SInt32, SInt32, SInt32, SInt32,
                          SInt16 pass, bool) override {
    log.push_back("fg" + std::to_string(pass));
  }
  void DrawBodyCell(VPainter*, VRegion*, VCellScrolledView*, SInt32 column, SInt32 row, SInt32 left,
                    SInt32 top, SInt32 width, SInt32 height, bool, SInt16, bool) override {
    // Cells go into their own lists rather than the log, with cells[i] and rects[i] describing the
    // same call.
    cells.push_back(Cell(column, row));
    rects.push_back(VRect(left, top, width, height));
  }
  bool PreClickBody(VCellScrolledView*, VClic* click) override {
    log.push_back("pre " + std::to_string(click->GetX()) + "," + std::to_string(click->GetY()));
    return passOverBody;
  }
  void ClickBody(VCellScrolledView*, SInt32 column, SInt32 row, VClic*) override {
    log.push_back("click " + Cell(column, row));
  }
  void StillDownInBody(VCellScrolledView*, const VPoint& point) override {
    log.push_back("still " + std::to_string(point.GetX()) + "," + std::to_string(point.GetY()));
  }
  Log log;
  std::vector<std::string> cells;
  std::vector<VRect> rects;
  // Returned by PreClickBody; true ends the click before ClickBody is reached.
  bool passOverBody = false;
};

// A frame placed in a cell: takes every click.
class ClickedFrame : public VFrame {
 public:
  // The log is borrowed from the view, so it must outlive the frame.
  ClickedFrame(VView* parent, Log* log) : VFrame(parent), fLog(log) {}
  // Returning true reports the click as taken, which keeps it from going on to the cell beneath.
  bool DispatchClick(VClic*) override {
    fLog->push_back("frame");
    return true;
  }

 private:
  Log* fLog;
};

// A pane view that records the messages it sends itself.
class MessagePane : public VCellScrolledView {
 public:
  MessagePane(VCellView* cells) : VCellScrolledView(nullptr, cells, kBody) {}
  // The message is recorded but not passed to the base class, so the pane doesn't scroll through
  // this handler.
  SInt32 HandleMessage(VFrame*, SInt32 message, intptr_t param) override {
    messages.emplace_back(message, SInt32(param));
    return 1;
  }
  std::vector<std::pair<SInt32, SInt32>> messages;
};

class CellDrawingTest : public views::test::ViewsTest {
 protected:
  void TearDown() override {
    // Done by hand because the member would otherwise be destroyed only with the fixture, after
    // the base TearDown has run.
    window_.reset();
    ViewsTest::TearDown();
  }
  // A second call replaces the window and makes view_ point to the new view, so pointers from an
  // earlier call must not be kept. The view is created with the window as its parent and is not
  // deleted here.
  HookCellView* MakeView(SInt32 columns, SInt32 rows, SInt32 width = 200, SInt32 height = 200) {
    window_ = MakeShownWindow(40, 60, 400, 300);
    const VRect rect(0, 0, width, height);
    view_ = new HookCellView(window_.get(), columns, rows, &rect);
    return view_;
  }
  // Looked up on each call, as the pane belongs to the current view_. Pane 1,1 is the one an
  // unsplit view has.
  VCellScrolledView* Body() { return VCellView::GetBodyView(view_->FindPane(1, 1)); }
  // Paints in the body as its pane does: clipped to it, from its content.
  template <typename Paint>
  void InBody(Paint paint) {
    VCellScrolledView* body = Body();
    VPainter* painter = body->GetPainter();
    // A failed assertion leaves only this function, before the clip is saved, so there is nothing
    // to restore; the calling test goes on.
    ASSERT_NE(painter, nullptr);
    VRegion shown;
    body->GetVisibleRegion(shown);
    // The saved clip and the painter are given back in reverse order below, so paint must leave
    // the clip stack balanced.
    painter->SaveClip(false);
    painter->ClipToRegion(&shown, false);
    paint(body, painter);
    painter->RestoreClip();
    body->ReleasePainter();
  }
  // A null region sets no limit of its own, leaving only the clip from InBody.
  void DrawBody(VRegion* region = nullptr) {
    InBody([&](VCellScrolledView* body, VPainter* painter) { body->DrawCells(painter, region); });
  }
  static VClic ClickAt(SInt32 x, SInt32 y, bool released = false) {
    VClic clic;
    clic.Set(x, y);
    clic.released = released;
    clic.clickCount = 1;
    return clic;
  }

  std::unique_ptr<VWindow> window_;
  HookCellView* view_ = nullptr;
};

TEST(CellColumnTitle, ColumnsAreLetteredInBijectiveBase26) {
  // The cases sit where a letter is added or carried: 26 is the last single letter, 702 = 26 + 676
  // the last pair, and 18278 = 702 + 17576 the last triple. The largest SInt32 needs seven
  // letters.
  const std::pair<SInt32, const char*> cases[] = {
      {1, "A"},     {26, "Z"},      {27, "AA"},
      {52, "AZ"},   {53, "BA"},     {702, "ZZ"},
      {703, "AAA"}, {18278, "ZZZ"}, {2147483647, "FXSHRXW"},
  };
  for (const auto& [column, title] : cases) {
    char out[16];
    VCellView::GetColumnTitle(column, out, sizeof out);
    EXPECT_STREQ(out, title) << column;
  }
}

TEST_F(CellDrawingTest, OnlyTheVisibleColumnsAndRowsAreWalked) {
  // The expected list is ordered, so it checks the nesting of the walk as well as which cells are
  // visited.
  struct Case {
    const char* name;
    SInt32 columns, rows, scrollH;
    bool fill, hideColumn2;
    SInt16 drawOrder;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      // The column under 250 lies past the count: the laid-out count ends.
      {"scrolled to 50", 3, 2, 50, false, false, 0, {"1,1", "2,1", "3,1", "1,2", "2,2", "3,2"}},
      {"columns outer", 2, 2, 0, false, false, 1, {"1,1", "1,2", "2,1", "2,2"}},
      {"hidden column", 3, 1, 0, false, true, 0, {"1,1", "3,1"}},
      // Three rows of 20 in a pane 200 high: eight empty rows fill it.
      {"fill with empty rows",
       1,
       3,
       0,
       true,
       false,
       0,
       {"1,1", "1,2", "1,3", "1,4", "1,5", "1,6", "1,7", "1,8", "1,9", "1,10", "1,11"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh view for each case, so scroll position, hidden columns and records don't carry over.
    MakeView(c.columns, c.rows);
    view_->SetFillWithEmptyRows(c.fill);
    view_->SetDrawOrder(c.drawOrder);
    if (c.hideColumn2) view_->SetColumnVisible(2, false, false);
    // At 50 the 200 wide pane shows 50 to 250, while three columns of 80 end at 240.
    Body()->ShiftScrollPosition(c.scrollH, 0);
    // A region past the pane's bottom shows the whole walk: the clip would
    // keep the last filled row, just below the pane, from being drawn.
    VRegion tall(0, 0, 400, 400);
    DrawBody(c.fill ? &tall : nullptr);
    EXPECT_EQ(view_->cells, c.cells);
  }
}

TEST_F(CellDrawingTest, CellsAreWalkedFromTheFirstPositionByTheirSizes) {
  MakeView(3, 3);
  view_->SetColumnWidth(30, 1, false);
  view_->SetRowHeight(0, 2, false);
  // Columns 1 and 2 take 30 + 80 = 110 of the 200, so column 3 gets 90 instead of its 80.
  view_->SetLastColumnFillsView(true);
  DrawBody();
  ASSERT_EQ(view_->cells, (std::vector<std::string>{"1,1", "2,1", "3,1", "1,3", "2,3", "3,3"}));
  // Row 2 has no height and takes no room; the last column stretches to
  // the view's right edge.
  const std::vector<std::vector<SInt32>> want = {{0, 0, 30, 20},   {30, 0, 80, 20},
                                                 {110, 0, 90, 20}, {0, 20, 30, 20},
                                                 {30, 20, 80, 20}, {110, 20, 90, 20}};
  for (size_t i = 0; i < want.size(); ++i) {
    const VRect& r = view_->rects[i];
    EXPECT_EQ((std::vector<SInt32>{r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight()}), want[i])
        << view_->cells[i];
  }
}

TEST_F(CellDrawingTest, PassesCallTheBackgroundAndForegroundHooksAndCellsOnlyInTheirPasses) {
  MakeView(1, 1);
  view_->SetPassCount(2, 2, 2);
  Body()->ShiftScrollPosition(10, 5);
  DrawBody();
  // Both background and foreground run in each pass, numbered from 1, and the rectangle starts at
  // the scroll position. The single cell is listed once in spite of the two passes.
  EXPECT_EQ(view_->log, (Log{"bg1 10,5 200x200", "fg1", "bg2 10,5 200x200", "fg2"}));
  EXPECT_EQ(view_->cells, (std::vector<std::string>{"1,1"}));
}

TEST_F(CellDrawingTest, ARangeRepaintWalksOnlyItsVisibleCells) {
  MakeView(10, 20);
  view_->SetFillWithEmptyRows(true);
  VCellRangeList ranges;
  // Columns 2 to 3 and rows 2 to 3: the corners are given as column, row, column, row.
  ranges.Add(new VCellRange(2, 2, 3, 3));
  ranges.Add(new VCellRange(9, 1, 10, 2));  // past the view's right edge
  InBody([&](VCellScrolledView* body, VPainter* painter) {
    body->RedrawRanges(painter, &ranges, nullptr);
  });
  ranges.RemoveAll(false);
  // Empty rows are switched on, yet none is walked because the ranges don't reach them.
  EXPECT_EQ(view_->cells, (std::vector<std::string>{"2,2", "3,2", "2,3", "3,3"}));
  // The background covers just the visible range: it starts at 80,20 and measures 2 x 80 by 2 x
  // 20. It isn't cut at the pane's edge at 200, and the range beyond that edge adds no second
  // call.
  EXPECT_EQ(view_->log, (Log{"bg1 80,20 160x40", "fg1"}));
}

TEST_F(CellDrawingTest, ClicksReachTheCellUnderThemUnlessAFrameOrThePreClickTakesThem) {
  MakeView(3, 5);
  view_->SetColumnVisible(2, false, false);
  Body()->ShiftScrollPosition(0, 20);
  // Where column 2 would be lies column 3; the body is scrolled one row.
  VClic clic = ClickAt(100, 10);
  EXPECT_TRUE(view_->DispatchClick(&clic));
  // The hooks get content coordinates: y 10 plus the scroll of 20 is 30, which lies in row 2. With
  // column 2 hidden, column 3 spans 80 to 160 and so holds x 100.
  EXPECT_EQ(view_->log, (Log{"pre 100,30", "click 3,2"}));
  EXPECT_EQ(clic.GetX(), 100);

  view_->log.clear();
  auto* frame = new ClickedFrame(Body(), &view_->log);
  // Placed in content coordinates over cell 1,2, so after the scroll it appears at the top of the
  // pane, where the click at 10,5 falls.
  frame->MoveTo(0, 20, false);
  frame->ResizeTo(80, 20, false);
  clic = ClickAt(10, 5);
  EXPECT_TRUE(view_->DispatchClick(&clic));
  // The pre-click hook runs even before a frame in the cell; the missing "click" entry shows that
  // the frame took it.
  EXPECT_EQ(view_->log, (Log{"pre 10,25", "frame"}));

  view_->log.clear();
  view_->passOverBody = true;
  clic = ClickAt(100, 10);
  view_->DispatchClick(&clic);
  EXPECT_EQ(view_->log, (Log{"pre 100,30"}));
}

TEST_F(CellDrawingTest, AMouseDownInAnotherPaneMakesItCurrentAndAReleaseDoesNot) {
  MakeView(3, 5, 300, 200);
  VSplittedPane* original = view_->FindPane(1, 1);
  ASSERT_TRUE(view_->SplitPane(true, 1, 100, false, false));
  ASSERT_EQ(view_->CountPanes(), 2);
  // The split doesn't promise which index the new pane gets, so it is found as the one that isn't
  // the original.
  VSplittedPane* other =
      view_->GetPaneAt(1) == original ? view_->GetPaneAt(2) : view_->GetPaneAt(1);
  ASSERT_NE(other, original);
  view_->SetCurrentPane(other);
  const SInt32 x = original->GetLeft() + 10, y = original->GetTop() + 10;
  // The release is sent first, while the other pane is current; after the mouse down it could no
  // longer show that nothing changed.
  VClic released = ClickAt(x, y, true);
  view_->DispatchClick(&released);
  EXPECT_EQ(view_->GetCurrentPane(), other);
  VClic down = ClickAt(x, y);
  view_->DispatchClick(&down);
  EXPECT_EQ(view_->GetCurrentPane(), original);
}

TEST_F(CellDrawingTest, TheHeaderCursorsMarkTheResizeZones) {
  MakeView(3, 5);
  struct Case {
    SInt32 x;
    bool lastFills;
    SInt16 fit;
    SInt32 cursor;
  };
  // Column edges lie at 80, 160 and 240, and a zone reaches 3 pixels to either side. So 77 and 83
  // are in, being 3 away, while 76 and 84 are 4 away and out.
  const Case cases[] = {
      {0, false, 0, 0},  // column 1's left edge: never
      {2, false, 0, 0},
      {40, false, 0, 0},
      {77, false, 0, 9008},  // 3 pixels inside column
                             // 1's right edge
      {76, false, 0, 0},
      {80, false, 0, 9008},
      {83, false, 0, 9008},
      {84, false, 0, 0},
      {238, false, 0, 9008},  // the last column's right edge
      {238, true, 0, 0},      // ... not when it fills the view
      {238, false, 1, 0},     // ... nor when the columns fit the view
      {162, true, 0, 9008},   // its left edge still resizes column 2
      {240, false, 0, 0},     // past the sheet
  };
  for (const Case& c : cases) {
    view_->SetLastColumnFillsView(c.lastFills);
    view_->SetFitColumns(c.fit);
    // The view pointer can be null because the base cursor functions don't use it.
    EXPECT_EQ(view_->GetColumnHeaderCursor(nullptr, VPoint(c.x, 5)), c.cursor)
        << "x " << c.x << " fills " << c.lastFills << " fit " << c.fit;
  }
  view_->SetColumnsResizable(false);
  // The same point gave the cursor in the loop, so only the switch can explain the 0.
  EXPECT_EQ(view_->GetColumnHeaderCursor(nullptr, VPoint(80, 5)), 0);
  // Rows: 9009 at row edges, the last row's bottom too.
  EXPECT_EQ(view_->GetRowHeaderCursor(nullptr, VPoint(5, 20)), 9009);
  EXPECT_EQ(view_->GetRowHeaderCursor(nullptr, VPoint(5, 10)), 0);
  // Row 1's top edge has no row above it to resize, just like column 1's left edge.
  EXPECT_EQ(view_->GetRowHeaderCursor(nullptr, VPoint(5, 1)), 0);
  // Five rows of 20 end at 100, so y 98 is 2 pixels from the last bottom edge.
  EXPECT_EQ(view_->GetRowHeaderCursor(nullptr, VPoint(5, 98)), 9009);
}

TEST_F(CellDrawingTest, TheHeadersShowTheApplicationsResizeCursorsAtTheEdges) {
  ASSERT_NO_FATAL_FAILURE(RestartFrameworkWithViews());
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  // Without the variable the test fails rather than skips.
  ASSERT_NE(resources, nullptr) << "CTest names the compiled application resources";
  const SInt16 file = platform::OpenResFileAtPath(resources, fsRdPerm);
  ASSERT_GT(file, 0) << resources;
  ASSERT_NE(TheCursor(), nullptr);
  MakeView(3, 5);
  auto* columns = new VCellScrolledView(window_.get(), view_, VCellScrolledView::kColumnHeader);
  auto* rows = new VCellScrolledView(window_.get(), view_, VCellScrolledView::kRowHeader);
  columns->ResizeTo(240, 20, false);
  rows->ResizeTo(50, 100, false);
  struct Case {
    VCellScrolledView* strip;
    SInt32 x, y;
    SInt32 cursor;
  };
  // Each resize case is followed by one in the middle of a cell, so the cursor must also change
  // back. 81 is 1 pixel past the edge at 80, 41 is 1 past the edge at 40, and y 30 is 10 from both
  // edges of row 2.
  const Case cases[] = {
      {columns, 81, 5, VCellView::kColumnResizeCursor},
      {columns, 40, 5, 0},
      {rows, 5, 41, VCellView::kRowResizeCursor},
      {rows, 5, 30, 0},
  };
  for (const Case& c : cases) {
    c.strip->TrackMouse(VPoint(c.x, c.y), true);
    EXPECT_EQ(TheCursor()->GetCurrent(), c.cursor) << c.x << "," << c.y;
    // The application's image, not the arrow a missing resource gives.
    EXPECT_EQ(platform::sim::CursorIsArrow(), c.cursor == 0) << c.x << "," << c.y;
  }
  CloseResFile(file);
}

TEST_F(CellDrawingTest, TheWheelScrollsAtAnyHeightAndStillDownReachesTheHook) {
  MakeView(3, 5);
  // Has no parent and lives on the stack, sharing the cells of view_.
  MessagePane pane(view_);
  pane.ResizeTo(100, 2, false);  // lower than a frame's wheel needs
  struct Case {
    bool shift;
    SInt16 delta;
    SInt32 message;
  };
  // Shift turns the wheel sideways. One notch counts 48 with the sign reversed: 3 sends -144 and
  // -2 sends 96.
  for (const Case& c : {Case{false, 3, kFrameMsgScrollV}, Case{true, -2, kFrameMsgScrollH}}) {
    pane.messages.clear();
    VClic wheel = ClickAt(5, 1);
    wheel.shiftKey = c.shift;
    wheel.wheelDelta = c.delta;
    pane.MouseWheel(&wheel);
    // The order is part of the check: a single scroll message enclosed by the batch's begin and
    // end.
    EXPECT_EQ(pane.messages,
              (std::vector<std::pair<SInt32, SInt32>>{{kFrameMsgScrollBatchBegin, 0},
                                                      {c.message, -48 * c.delta},
                                                      {kFrameMsgScrollBatchEnd, 0}}));
  }
  EXPECT_TRUE(Body()->WantsStillDownTracking());
  Body()->ShiftScrollPosition(7, 9);
  VClic drag = ClickAt(3, 4);
  Body()->MouseDragged(&drag);
  // The hook gets the point with the scroll added: 3 + 7 and 4 + 9.
  EXPECT_EQ(view_->log, (Log{"still 10,13"}));
}

// The base hooks drawn with the program's looks and the test font.
class CellGoldenTest : public controls::test::ControlsTest {
 protected:
  // Runs before the fixture's window exists, so the looks are in place for what is drawn later.
  void BeforeWindow() override { ASSERT_NO_FATAL_FAILURE(StartWithLooks()); }
};

TEST_F(CellGoldenTest, TheBaseHooksDrawAGridWithLetteredAndNumberedHeaders) {
  const VRect rect(0, 0, 200, 100);
  auto* view = new VCellView(host_, false, false, false, false, 5, 8, false, false, false, &rect);
  view->SetColumnWidth(40, 2, false);
  view->SetHeaderHighlight(true);
  view->SetCurrentCellFrameShown(true);
  // Runs down column 3 to kLastNumber instead of stopping at row 8, the view's last.
  view->SelectRange(VCellRange(3, 1, 3, VCellView::kLastNumber), 0, 0, 0, false);
  view->SelectRange(VCellRange(1, 2, 2, 3), 1, 1, 2, false);
  view->SetSelectionShown(true);
  auto* columns = new VCellScrolledView(host_, view, VCellScrolledView::kColumnHeader);
  columns->ResizeTo(200, 20, false);
  auto* rows = new VCellScrolledView(host_, view, VCellScrolledView::kRowHeader);
  rows->ResizeTo(50, 100, false);

  // Row header, column header and body side by side, as a pane lays them.
  GWorldPtr world = MakeWorld(250, 120);
  VPainter painter(world, true);
  const struct {
    VCellScrolledView* view;
    SInt32 h, v;
  } parts[] = {
      {columns, 50, 0}, {rows, 0, 20}, {VCellView::GetBodyView(view->FindPane(1, 1)), 50, 20}};
  for (const auto& part : parts) {
    // The origin moves before clipping because the clip rectangle is given from the part's own
    // 0,0. Clip and origin are undone in reverse, so each part starts from the same state.
    painter.PushOrigin(part.h, part.v);
    painter.SaveClip(false);
    painter.ClipToRect(VRect(0, 0, part.view->GetWidth(), part.view->GetHeight()), false);
    part.view->DrawCells(&painter, nullptr);
    painter.RestoreClip();
    painter.PopOrigin();
  }
  platform::draw::test::ExpectPortMatchesGolden(world, "cell-view-base-hooks",
                                                "framework/ui/controls/cells/testdata/golden");
}

}  // namespace cell_drawing_test
