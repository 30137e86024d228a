// Resizing and moving a list box's columns by their headers: mouse paths
// through platform::sim over a grid view in a shown window, and one frame
// of the move's feedback against a golden.
#include "forms/listbox/ui/VGridColumnSizing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Events.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"

namespace listbox::test {
// Named, not anonymous: the test programs are built in unity batches.
namespace column_sizing {

using platform::sim::MouseStep;

VCellScrolledView* Strip(VGridView* view) {
  return dynamic_cast<VCellScrolledView*>(
      view->GetCurrentPane()->GetSideFrame(VViewSplitter::kTopFrame));
}
VCellScrolledView* Body(VGridView* view) { return VCellView::GetBodyView(view->GetCurrentPane()); }

std::vector<SInt16> Widths(VGridView* view) {
  std::vector<SInt16> widths;
  for (SInt32 c = 1; c <= view->GetColumnCount(); ++c)
    widths.push_back(view->GetColumnWidth(c, false));
  return widths;
}

// A drawing view whose window rectangle to draw in can be narrowed, as the
// run-time view's form object narrows it.
class ClippedGridView : public DrawingGridView {
 public:
  using DrawingGridView::DrawingGridView;
  void GetVisibleRect(VRect& out) override {
    if (visibleWidth >= 0) out = VRect(out.GetLeft(), out.GetTop(), visibleWidth, out.GetHeight());
  }
  SInt32 visibleWidth = -1;
};

class GridColumnSizingTest : public GridViewTest {
 protected:
  void TearDown() override {
    platform::sim::ResetInputState();
    GridViewTest::TearDown();
  }

  // count columns of width each, titled "A", "B", ..., in a view as wide
  // as the columns plus extra (the last column stretches over the extra).
  ClippedGridView* Columns(SInt32 count, SInt16 width, SInt32 extra = 0, SInt32 height = 60) {
    const VRect rect(0, 0, count * width + extra, height);
    auto* view = new ClippedGridView(host_, nullptr, &rect);
    view_ = view;
    view->SetColumnHeaderShown(true, false);
    view->InsertColumns(1, count, false);
    view->SetHeaderHeight(16);
    view->RestoreStretchedColumn();
    for (SInt32 c = 1; c <= count; ++c) {
      view->SetColumnWidth(width, c, false);
      view->GetGridHeader(c)->SetTitle(VStr<63>(std::string(1, char('A' + c - 1)).c_str()));
    }
    view->UpdateLayout(false);
    // The tests place the mouse by sheet positions.
    EXPECT_EQ(Body(view)->GetScrollH(), 0);
    return view;
  }

  // The global point of a sheet position of the header strip (x), 5
  // pixels down.
  static MouseStep At(VGridView* view, SInt32 x) {
    SInt32 h, v;
    Strip(view)->GetScreenOrigin(&h, &v);
    return {Point{SInt16(v + 5), SInt16(h + x - Body(view)->GetScrollH())}, true, 0};
  }
  // A click in the header strip at sheet position x, as the strip hands it.
  // Made before the mouse path is queued: a new click reads the mouse.
  static VClic ClickAt(SInt32 x) {
    VClic clic;
    clic.Set(x, 5);
    clic.released = false;
    return clic;
  }
  // The mouse moves along the sheet positions (the click is at the first)
  // and is released at the last.
  static void Path(VGridView* view, const std::vector<SInt32>& xs) {
    std::vector<MouseStep> steps;
    for (SInt32 x : xs) steps.push_back(At(view, x));
    platform::sim::QueueMousePath(steps);
  }
};

// ---- resizing ----

// Which border a click takes: 3 pixels either side of a border belong to
// it, the left border of a column to the nearest visible column before it.
TEST_F(GridColumnSizingTest, AClickNearABorderResizesTheColumnLeftOfIt) {
  struct Case {
    const char* what;
    SInt32 x;
    SInt32 hidden;  // a column hidden first, 0 none
    bool onlyResizable;
    SInt32 notResizable;  // a column that may not be resized, 0 none
    bool resized;
    SInt32 column;
  };
  const Case cases[] = {
      {"2 right of the border of 2 and 3", 82, 0, true, 0, true, 2},
      {"2 left of it", 78, 0, true, 0, true, 2},
      {"3 right of it", 83, 0, true, 0, true, 2},
      {"4 right of it", 84, 0, true, 0, false, 0},
      {"the middle of 3", 100, 0, true, 0, false, 0},
      {"the left border of 3 with 2 hidden", 41, 2, true, 0, true, 1},
      {"the left border of 1 is no border", 1, 0, true, 0, false, 0},
      {"past the columns", 500, 0, true, 0, false, 0},
      {"a column that may not be resized", 78, 0, true, 2, false, 0},
      {"... unless any column will do", 78, 0, false, 2, true, 2},
      {"the left border of 3 when 2 may not be resized", 82, 0, true, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClippedGridView* view = Columns(4, 40, 20);
    if (c.hidden) view->SetColumnVisible(c.hidden, false);
    if (c.notResizable) view->GetGridColumn(c.notResizable)->SetResizable(false);
    VClic click = ClickAt(c.x);
    Path(view, {c.x, c.x + 10});
    SInt32 column = -1;
    EXPECT_EQ(view->ResizeColumnFromHeader(&click, c.onlyResizable, &column), c.resized);
    EXPECT_EQ(column, c.resized ? c.column : -1);
    // The width went by as much as the mouse did.
    if (c.resized) {
      EXPECT_EQ(view->GetColumnWidth(c.column, false), 50);
    }
    delete view_;
    view_ = nullptr;
    platform::sim::ResetInputState();
  }
}

TEST_F(GridColumnSizingTest, AViewThatMayNotResizeColumnsTakesNoBorder) {
  ClippedGridView* view = Columns(4, 40, 20);
  view->SetColumnsResizable(false);
  VClic click = ClickAt(80);
  Path(view, {80, 100});
  EXPECT_FALSE(view->ResizeColumnFromHeader(&click, false, nullptr));
  EXPECT_EQ(view->GetColumnWidth(2, false), 40);
}

// The width follows the mouse live and within the column's limits; after a
// limit it follows the mouse again from where the mouse is, not from where
// the limit stopped it.
TEST_F(GridColumnSizingTest, TheWidthFollowsTheMouseWithinTheColumnsLimits) {
  struct Case {
    const char* what;
    SInt16 minimum, maximum;     // the column's own limits, -1 none
    std::vector<SInt32> path;    // sheet positions, from the click
    std::vector<SInt16> widths;  // column 2's width after each step
  };
  const Case cases[] = {
      {"narrower and wider", -1, -1, {80, 70, 95}, {40, 30, 55}},
      {"held at the minimum", 30, -1, {80, 50, 20}, {40, 30, 30}},
      {"back from the minimum the border is under the mouse",
       30,
       -1,
       {80, 50, 30, 70, 90},
       {40, 30, 30, 30, 50}},
      {"held at the maximum", -1, 60, {80, 130, 90}, {40, 60, 50}},
      {"no width below 0", -1, -1, {80, 0}, {40, 0}},
      {"no limit: never above 32000", -1, -1, {80, 32700}, {40, 32000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClippedGridView* view = Columns(4, 40, 20);
    if (c.minimum != -1 || c.maximum != -1) view->SetColumnWidthLimits(c.minimum, c.maximum, 2);
    VClic click = ClickAt(80);
    const VClic inView = view->HeaderClickToView(click);

    // A sizer that notes the width the view has after each step.
    struct NotingSizer : VGridColumnSizer {
      using VGridColumnSizer::VGridColumnSizer;
      void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh,
                        SInt32 dv, DragDropInfo* info) override {
        VGridColumnSizer::MoveFeedback(painter, oldTarget, newTarget, dh, dv, info);
        seen.push_back(view->GetColumnWidth(2, false));
      }
      VGridView* view = nullptr;
      std::vector<SInt16> seen;
    };
    NotingSizer sizer(view, view->GetCurrentPane(), 2, &inView);
    sizer.view = view;
    Path(view, c.path);
    sizer.TrackDrag();
    std::vector<SInt16> seen{40};
    seen.insert(seen.end(), sizer.seen.begin(), sizer.seen.end());
    EXPECT_EQ(seen, c.widths);
    // Nothing changes at the release.
    EXPECT_EQ(view->GetColumnWidth(2, false), c.widths.back());
    delete view_;
    view_ = nullptr;
    platform::sim::ResetInputState();
  }
}

// Shrinking a column while the pane is scrolled to its right end scrolls it
// back with the content's end.
TEST_F(GridColumnSizingTest, ResizingKeepsAPaneScrolledToItsRightEndThere) {
  ClippedGridView* view = Columns(6, 50, -100);  // 300 of columns in a 200 view
  VCellScrolledView* body = Body(view);
  const SInt32 end = body->GetContentWidth() - body->GetWidth();
  ASSERT_GT(end, 0);
  view->ScrollPaneBy(end, 0, 1, 1, false);
  ASSERT_EQ(body->GetScrollH(), end);
  // The border of 5 and 6, where the strip shows it.
  const SInt32 border = view->GetColumnEnd(5, false);
  VClic click = ClickAt(border);
  Path(view, {border, border - 20});
  EXPECT_TRUE(view->ResizeColumnFromHeader(&click, true, nullptr));
  EXPECT_TRUE(VGridColumnSizer::WasScrolledToRightEnd());
  EXPECT_EQ(view->GetColumnWidth(5, false), 30);
  // Back within the narrower content (the pane scrolls by whole columns,
  // so at the column edge nearest the end), no blank past the columns.
  EXPECT_LE(body->GetScrollH(), body->GetContentWidth() - body->GetWidth());
  EXPECT_LT(body->GetScrollH(), end);
}

TEST_F(GridColumnSizingTest, SetGridColumnWidthSetsOneOrEveryColumnAndTheStretchedOnesOwn) {
  ClippedGridView* view = Columns(3, 40, 60);
  ASSERT_EQ(view->GetStretchedColumn(), 3);
  view->SetGridColumnWidth(3, 50);
  EXPECT_EQ(view->GetStretchedColumnWidth(), 50);
  EXPECT_EQ(view->GetStretchedColumn(), 3);
  EXPECT_EQ(Widths(view), (std::vector<SInt16>{40, 40, 100}));
  view->RestoreStretchedColumn();
  EXPECT_EQ(view->GetColumnWidth(3, false), 50);
  view->SetGridColumnWidth(0, 30);
  view->RestoreStretchedColumn();
  EXPECT_EQ(Widths(view), (std::vector<SInt16>{30, 30, 30}));
  // A column the view does not have changes nothing.
  view->SetGridColumnWidth(9, 70);
  EXPECT_EQ(view->GetColumnCount(), 3);
}

// ---- moving ----

// Where a dragged header lands: the column's new number, 0 for no move.
TEST_F(GridColumnSizingTest, AHeaderDraggedPastFourPixelsMovesToWhereItIsReleased) {
  struct Case {
    const char* what;
    SInt32 column, locked;
    std::vector<SInt32> path;  // sheet positions, from the click
    bool moved;
    SInt32 position;
  };
  // Six columns of 40: column n spans 40 (n - 1) to 40 n.
  const Case cases[] = {
      {"4 pixels is no move", 3, 0, {100, 104}, false, 0},
      {"4 pixels back and forth is no move", 3, 0, {100, 96, 104}, false, 0},
      {"5 pixels is a move, onto its own header", 3, 0, {100, 105}, true, 0},
      {"2 released over the left half of 5", 2, 0, {60, 170}, true, 4},
      {"2 released over the right half of the last", 2, 0, {60, 230}, true, 6},
      {"2 released over its own header", 2, 0, {60, 200, 50}, true, 0},
      {"2 released over the right half of 1", 2, 0, {60, 30}, true, 0},
      {"5 released over the left half of 2", 5, 0, {180, 50}, true, 2},
      {"released left of the strip", 3, 0, {100, -30}, true, 0},
      {"released right of the strip", 3, 0, {100, 400}, true, 0},
      {"locked: the last locked column does not move", 2, 2, {60, 170}, false, 0},
      {"locked: dropped on 1", 4, 2, {140, 10}, true, 0},
      {"locked: dropped on the left half of 2", 4, 2, {140, 50}, true, 0},
      {"locked: dropped on the right half of 2 goes after it", 4, 2, {140, 70}, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Columns(6, 40);
    VClic click = ClickAt(c.path.front());
    Path(view_, c.path);
    VGridHeader* header = view_->GetGridHeader(c.column);
    SInt32 position = -1;
    EXPECT_EQ(view_->MoveColumnFromHeader(&click, c.column, c.locked, &position), c.moved);
    EXPECT_EQ(position, c.position);
    // The dragger moves nothing itself.
    EXPECT_EQ(view_->GetGridHeader(c.column), header);
    EXPECT_EQ(Widths(view_), std::vector<SInt16>(6, 40));
    delete view_;
    view_ = nullptr;
    platform::sim::ResetInputState();
  }
}

// Past the pane's right edge the pane scrolls; the strip image follows and
// the release lands by the scrolled position.
TEST_F(GridColumnSizingTest, ADragPastThePanesEdgeScrollsItAndDropsWhereTheColumnsAreThen) {
  Columns(8, 40, -160);  // 320 of columns in a 160 view
  VCellScrolledView* body = Body(view_);
  ASSERT_EQ(body->GetWidth(), 160);
  VClic click = ClickAt(60);
  // To 150, then 10 past the pane's right edge, held there for two polls,
  // then back over the pane.
  SInt32 h, v;
  Strip(view_)->GetScreenOrigin(&h, &v);
  const auto step = [&](SInt32 x) {
    return MouseStep{Point{SInt16(v + 5), SInt16(h + x)}, true, 0};
  };
  platform::sim::QueueMousePath({step(60), step(150), step(170), step(171), step(150)});
  SInt32 position = -1;
  EXPECT_TRUE(view_->MoveColumnFromHeader(&click, 2, 0, &position));
  const SInt32 scrolled = body->GetScrollH();
  EXPECT_GT(scrolled, 0);
  // Released at 150 in the pane: sheet position 150 + scrolled.
  const SInt32 sheetX = 150 + scrolled;
  SInt32 t = view_->GetColumnAt(sheetX, false);
  if (sheetX > view_->GetColumnPosition(t, false) + 20) ++t;
  EXPECT_EQ(position, t - 1);
}

// The strip image is drawn again after a scroll: it shows the header cells
// the pane shows then, as a drag begun there would have them.
TEST_F(GridColumnSizingTest, TheStripImageFollowsTheScroll) {
  Columns(8, 40, -160);
  // Titles of different lengths, so that the cells differ on the image.
  for (SInt32 c = 1; c <= 8; ++c)
    view_->GetGridHeader(c)->SetTitle(VStr<63>(std::string(size_t(c), 'W').c_str()));
  VCellScrolledView* body = Body(view_);
  const auto strip = [](const VGridColumnDragger& dragger) {
    platform::RGBImage image;
    EXPECT_EQ(platform::draw::ReadPortImage(dragger.GetStripImage()->GetWorld(), &image), noErr);
    return image.rgb;
  };
  VClic click = ClickAt(60);
  const VClic inView = view_->HeaderClickToView(click);
  VGridColumnDragger dragger(view_, view_->GetCurrentPane(), 2, 0, &inView);
  SInt32 h, v;
  Strip(view_)->GetScreenOrigin(&h, &v);
  const auto step = [&](SInt32 x) {
    return MouseStep{Point{SInt16(v + 5), SInt16(h + x)}, true, 0};
  };
  platform::sim::QueueMousePath({step(60), step(170), step(171)});
  dragger.TrackDrag();
  ASSERT_GT(body->GetScrollH(), 0);
  ASSERT_NE(dragger.GetStripImage(), nullptr);

  VClic again = ClickAt(60);
  const VClic againInView = view_->HeaderClickToView(again);
  VGridColumnDragger fresh(view_, view_->GetCurrentPane(), 2, 0, &againInView);
  platform::sim::QueueMousePath({});
  fresh.TrackDrag();
  ASSERT_NE(fresh.GetStripImage(), nullptr);
  EXPECT_TRUE(strip(dragger) == strip(fresh));
  // And the scroll did change what the strip shows.
  view_->ScrollPaneBy(-body->GetScrollH(), 0, 1, 1, false);
  VClic atStart = ClickAt(60);
  const VClic atStartInView = view_->HeaderClickToView(atStart);
  VGridColumnDragger unscrolled(view_, view_->GetCurrentPane(), 2, 0, &atStartInView);
  platform::sim::QueueMousePath({});
  unscrolled.TrackDrag();
  EXPECT_FALSE(strip(unscrolled) == strip(fresh));
}

// A dragger that keeps the frame it showed at one step of its path.
class FrameKeepingDragger : public VGridColumnDragger {
 public:
  using VGridColumnDragger::VGridColumnDragger;
  void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override {
    VGridColumnDragger::MoveFeedback(painter, oldTarget, newTarget, dh, dv, info);
    if (++steps == keepAt) frame.reset(MakeFrame());
  }
  SInt32 steps = 0;
  SInt32 keepAt = 0;
  std::unique_ptr<VOffscreenPainter> frame;
};

// The middle of a drag of column 2 over column 3's right half: the header
// row as it was, the insertion bar at column 4's left edge, and column 2's
// header half transparent over both where the mouse has taken it.
TEST_F(GridColumnSizingTest, TheDraggedHeaderShowsHalfTransparentWithTheInsertionBar) {
  Columns(4, 30, 0, 40);
  VClic click = ClickAt(45);
  const VClic inView = view_->HeaderClickToView(click);
  FrameKeepingDragger dragger(view_, view_->GetCurrentPane(), 2, 0, &inView);
  dragger.keepAt = 3;
  Path(view_, {45, 60, 72, 80, 100});
  dragger.TrackDrag();
  ASSERT_NE(dragger.frame, nullptr);
  EXPECT_EQ(dragger.frame->GetOffscreenWidth(), 120);
  EXPECT_EQ(dragger.frame->GetOffscreenHeight(), 16);
  // The image is where the mouse took it at the release, 55 to the right.
  EXPECT_EQ(dragger.GetImageRect().GetLeft(), 30 + 55);
  // Kept at 80: the image at 65 is the header and the strip in equal parts.
  GWorldPtr header = dragger.GetHeaderImage()->GetWorld();
  GWorldPtr strip = dragger.GetStripImage()->GetWorld();
  for (SInt16 x : {SInt16(66), SInt16(75), SInt16(84)}) {
    SCOPED_TRACE(x);
    const UInt32 shown = PixelRGB(dragger.frame->GetWorld(), x, 8);
    const UInt32 under = PixelRGB(strip, x, 8), over = PixelRGB(header, SInt16(x - 65), 8);
    for (int shift : {0, 8, 16}) {
      const int mixed = (int((under >> shift) & 0xFF) + int((over >> shift) & 0xFF)) / 2;
      EXPECT_NEAR(int((shown >> shift) & 0xFF), mixed, 2) << shift;
    }
  }
  // Left of the image the strip shows unchanged.
  EXPECT_EQ(PixelRGB(dragger.frame->GetWorld(), 20, 8), PixelRGB(strip, 20, 8));
  platform::draw::test::ExpectPortMatchesGolden(dragger.frame->GetWorld(), "grid-column-drag",
                                                kGridGoldenFolder);
  // Released at 100, over column 4's left half: before 4, which is 3 once
  // column 2 is taken out.
  EXPECT_EQ(dragger.GetNewPosition(), 3);
}

// The frame reaches the screen at the header row, cut to the strip and to
// the rectangle the view may draw in; an image dragged out of the strip
// shows nothing.
TEST_F(GridColumnSizingTest, TheFeedbackIsCutToTheViewsVisibleRectangle) {
  ClippedGridView* view = Columns(4, 30, 0, 40);
  view->visibleWidth = 50;
  VClic click = ClickAt(45);
  const VClic inView = view->HeaderClickToView(click);
  VGridColumnDragger dragger(view, view->GetCurrentPane(), 2, 0, &inView);
  platform::sim::QueueMousePath({});
  dragger.TrackDrag();  // the images, no move
  ASSERT_NE(dragger.GetStripImage(), nullptr);

  GWorldPtr screen = MakeWorld(SInt16(view->GetWidth()), SInt16(view->GetHeight()));
  VPainter painter(screen, true);
  painter.SetFillColorBytes(0, 255, 0);
  painter.FillRectCoords(0, 0, view->GetWidth(), view->GetHeight());
  dragger.MoveFeedback(&painter, nullptr, nullptr, 30, 0, nullptr);
  ASSERT_TRUE(dragger.HasMoved());
  std::unique_ptr<VOffscreenPainter> frame(dragger.MakeFrame());
  ASSERT_NE(frame, nullptr);
  SInt32 stripH, stripV;
  Strip(view)->GetOrigin(&stripH, &stripV);
  SInt32 viewH, viewV;
  view->GetOrigin(&viewH, &viewV);
  const SInt16 top = SInt16(stripV - viewV);
  for (SInt16 x : {0, 20, 49})
    EXPECT_EQ(PixelRGB(screen, x, SInt16(top + 8)), PixelRGB(frame->GetWorld(), x, 8)) << x;
  for (SInt16 x : {50, 80, 119}) EXPECT_EQ(PixelRGB(screen, x, SInt16(top + 8)), 0x00FF00u) << x;
  EXPECT_EQ(PixelRGB(screen, 10, SInt16(top + 20)), 0x00FF00u);

  // Out of the strip on the right: nothing more is drawn.
  painter.FillRectCoords(0, 0, view->GetWidth(), view->GetHeight());
  dragger.MoveFeedback(&painter, nullptr, nullptr, 200, 0, nullptr);
  EXPECT_EQ(dragger.MakeFrame(), nullptr);
  EXPECT_EQ(PixelRGB(screen, 10, SInt16(top + 8)), 0x00FF00u);
}

}  // namespace column_sizing
}  // namespace listbox::test
