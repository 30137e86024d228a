/*
 * Tests how the cell view selects, reports and paints ranges of cells, columns and rows. The
 * fixture puts a recording subclass of the view into a shown window; a test changes the selection
 * and then compares the stored ranges, the arguments the painting hooks received, or the window's
 * pixels. The hooks still call the base, so recorded calls and pixels describe the same painting.
 * In the two tables of steps the selection carries over from one step to the next, so their order
 * matters. Pixel positions rest on default cells of 80 by 20.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/system/VRegion.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/cells/VCellView.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/splitters/VSplittedPane.h"

namespace cell_selection_test {

// As the last row or column of a range it stands for an open end: rows 1 to kEnd mean the whole
// column, however many rows the sheet has.
constexpr SInt32 kEnd = VCellView::kLastNumber;

using Range = std::tuple<SInt32, SInt32, SInt32, SInt32>;
using Ranges = std::vector<Range>;
using Cell = std::pair<SInt32, SInt32>;

// Keeps the list's own order, so a test that compares the result directly also fixes the order of
// the ranges. Where only the covered cells matter, tests compare through CellsOf instead.
Ranges RangesOf(VCellRangeList* list) {
  Ranges out;
  for (auto* node = list->GetFirstNode(); node; node = node->next) {
    auto* r = static_cast<VCellRange*>(node->element);
    out.emplace_back(r->GetFirstColumn(), r->GetFirstRow(), r->GetLastColumn(), r->GetLastRow());
  }
  return out;
}

// Every cell of the ranges, and whether two ranges share one.
std::multiset<Cell> CellsOf(const Ranges& ranges) {
  // Cells are inserted one by one, so only small ranges belong here; one that runs to kEnd would
  // have to be walked row by row to the last number.
  std::multiset<Cell> out;
  for (const auto& [c1, r1, c2, r2] : ranges)
    for (SInt32 c = c1; c <= c2; ++c)
      for (SInt32 r = r1; r <= r2; ++r) out.insert({c, r});
  return out;
}

std::multiset<Cell> SymmetricDifference(const Ranges& a, const Ranges& b) {
  // Only presence on the other side is checked, so a cell held twice by one side and missing from
  // the other stays twice. For (1,1,3,3) and (2,2,4,4) the 4 cells of (2,2,3,3) are shared, which
  // leaves 5 from each side, 10 together.
  const auto ca = CellsOf(a), cb = CellsOf(b);
  std::multiset<Cell> out;
  for (const Cell& cell : ca)
    if (!cb.count(cell)) out.insert(cell);
  for (const Cell& cell : cb)
    if (!ca.count(cell)) out.insert(cell);
  return out;
}

// Records what the painting hooks are asked to paint, then paints as the
// base does.
class RecordingCellView : public VCellView {
 public:
  RecordingCellView(VView* parent, SInt32 columns, SInt32 rows, const VRect* rect,
                    bool headers = false)
      : VCellView(parent, false, false, false, false, columns, rows, headers, headers, false,
                  rect) {}
  void DrawColumnHeaderCell(VPainter* painter, VRegion* region, VCellScrolledView* pane,
                            SInt32 column, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                            SInt16 pass, bool zoomed) override {
    // One entry per call and no filtering, so a header painted twice shows up as a duplicate
    // number.
    headerColumns.push_back(column);
    VCellView::DrawColumnHeaderCell(painter, region, pane, column, left, top, width, height, pass,
                                    zoomed);
  }
  void DrawRowHeaderCell(VPainter* painter, VRegion* region, VCellScrolledView* pane, SInt32 row,
                         SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt16 pass,
                         bool zoomed) override {
    headerRows.push_back(row);
    VCellView::DrawRowHeaderCell(painter, region, pane, row, left, top, width, height, pass,
                                 zoomed);
  }
  std::vector<SInt32> headerColumns, headerRows;
  void DrawSelection(VCellScrolledView* view, VCellRangeList* ranges, VPainter* painter,
                     VRegion* region) override {
    const Ranges got = RangesOf(ranges);
    // Appends rather than replaces: the ranges of repeated calls add up until a test clears the
    // vector.
    painted.insert(painted.end(), got.begin(), got.end());
    VCellView::DrawSelection(view, ranges, painter, region);
  }
  void DrawCurrentCell(VPainter* painter, SInt32 column, SInt32 row, const VRect& rect) override {
    outlines.emplace_back(column, row);
    VCellView::DrawCurrentCell(painter, column, row, rect);
  }
  Ranges painted;
  std::vector<Cell> outlines;
};

class CellSelectionTest : public views::test::ViewsTest {
 protected:
  void TearDown() override {
    // The window goes before the base fixture is torn down. view_ keeps its old value and must not
    // be used after this.
    window_.reset();
    ViewsTest::TearDown();
  }
  RecordingCellView* MakeView(SInt32 columns, SInt32 rows, bool headers = false) {
    window_ = MakeShownWindow(40, 60, 400, 300);
    // The view fills the window from its top left, so without header strips there is room for 5
    // default columns and 15 default rows.
    const VRect whole(0, 0, 400, 300);
    view_ = new RecordingCellView(window_.get(), columns, rows, &whole, headers);
    return view_;
  }
  VCellScrolledView* Body() { return VCellView::GetBodyView(view_->FindPane(1, 1)); }
  Ranges Selection() { return RangesOf(view_->GetSelection()); }
  void Select(const Ranges& ranges) {
    // Mode 1 adds, so the ranges join whatever is selected already; a test that needs a fresh
    // start empties the selection first. The cell (0, 0) means that no current cell is set.
    for (const auto& [c1, r1, c2, r2] : ranges)
      view_->SelectRange(VCellRange(c1, r1, c2, r2), 1, 0, 0, false);
  }
  std::vector<UInt32> WindowPixels() {
    CGrafPtr port = GetWindowPort(window_->GetWindowRef());
    std::vector<UInt32> out;
    // Row by row over the whole 400 by 300 window, so two results can be compared as complete
    // pictures.
    for (SInt16 y = 0; y < 300; y += 1)
      for (SInt16 x = 0; x < 400; x += 1) out.push_back(PixelRGB(port, x, y));
    return out;
  }

  std::unique_ptr<VWindow> window_;
  RecordingCellView* view_ = nullptr;
};

// What makes a column whole is reaching kEnd, not covering the rows the sheet has. That is why row
// 1000000 counts as selected in a sheet of 1000 rows, while rows 1 to 500 select their cells but
// not the column.
TEST_F(CellSelectionTest, AWholeColumnOrRowCountsAsSelectedOnlyToTheSheetsEnd) {
  MakeView(10, 1000);
  struct Case {
    Ranges selection;
    SInt32 column, row;
    bool columnSelected, rowSelected, cellSelected;
  };
  const Case cases[] = {
      {{{3, 1, 3, kEnd}}, 3, 1000000, true, false, true},
      {{{3, 1, 3, 500}}, 3, 500, false, false, true},
      {{{3, 1, 3, 500}}, 3, 501, false, false, false},
      // Two ranges that together reach the end make the column.
      {{{3, 1, 3, 9}, {3, 10, 3, kEnd}}, 3, 10, true, false, true},
      {{{1, 4, kEnd, 4}}, 7, 4, false, true, true},
      {{}, 1, 1, false, false, false},
  };
  for (const Case& c : cases) {
    // Select only adds, so the ranges of the previous case have to go first.
    view_->GetSelection()->RemoveAll(false);
    Select(c.selection);
    SCOPED_TRACE(testing::Message() << "cell " << c.column << "," << c.row);
    EXPECT_EQ(view_->IsColumnSelected(c.column), c.columnSelected);
    EXPECT_EQ(view_->IsRowSelected(c.row), c.rowSelected);
    EXPECT_EQ(view_->IsCellSelected(c.column, c.row), c.cellSelected);
  }
}

// The outcome depends on whether the new cell is already selected: (2, 2) lies inside the block
// and leaves it whole, (5, 6) lies outside and becomes the entire selection.
TEST_F(CellSelectionTest, TheCurrentCellKeepsOrReplacesTheSelection) {
  MakeView(10, 20);
  Select({{1, 1, 3, 3}});
  view_->SetCurrentCell(2, 2, false, false);
  EXPECT_EQ(Selection(), (Ranges{{1, 1, 3, 3}}));
  EXPECT_TRUE(view_->IsCurrentCell(2, 2));
  view_->SetCurrentCell(5, 6, false, false);
  EXPECT_EQ(Selection(), (Ranges{{5, 6, 5, 6}}));
  EXPECT_TRUE(view_->IsCurrentCell(5, 6));
  // (0, 0) clears the current cell and leaves the selection.
  view_->SetCurrentCell(0, 0, false, false);
  EXPECT_EQ(Selection(), (Ranges{{5, 6, 5, 6}}));
  EXPECT_TRUE(view_->IsCurrentCell(0, 0));

  // Quietly from the selection: the range nearest the top left.
  view_->GetSelection()->RemoveAll(false);
  // The expected cell (1, 3) is added second and lies lower than (5, 1), so neither the list's
  // order nor the topmost row alone would give the right answer.
  Select({{5, 1, 5, 1}, {1, 3, 1, 3}});
  view_->SetCurrentCellQuiet(-1, -1);
  EXPECT_TRUE(view_->IsCurrentCell(1, 3));
  // A selected current cell stays.
  view_->SetCurrentCellQuiet(5, 1);
  // The same two ranges gave (1, 3) above, so this call shows that a current cell inside the
  // selection wins over the search.
  view_->SetCurrentCellQuiet(-1, -1);
  EXPECT_TRUE(view_->IsCurrentCell(5, 1));
  // Nothing selected: none.
  view_->GetSelection()->RemoveAll(false);
  // A cell outside the now empty selection is stored first, so that (0, 0) has to come from the
  // next call and not from an earlier state.
  view_->StoreCurrentCell(9, 9);
  view_->SetCurrentCellQuiet(-1, -1);
  EXPECT_TRUE(view_->IsCurrentCell(0, 0));
}

// Mode 0 replaces the selection, 1 adds to it and 2 removes from it. The values 3 and -1 must
// leave both the ranges and the current cell alone.
TEST_F(CellSelectionTest, ModesAddRemoveReplaceAndOtherModesChangeNothing) {
  MakeView(10, 20);
  Select({{1, 1, 3, 3}});
  for (SInt16 mode : {SInt16(3), SInt16(-1)}) {
    view_->SelectRange(VCellRange(5, 5, 6, 6), mode, 5, 5, false);
    EXPECT_EQ(Selection(), (Ranges{{1, 1, 3, 3}}));
    EXPECT_TRUE(view_->IsCurrentCell(0, 0));
  }
  // Cutting the middle out of a block of 9 leaves a ring of 8 cells, which is held as four
  // rectangles. Repeating the removal finds nothing to cut and must not split the pieces further.
  view_->SelectRange(VCellRange(2, 2, 2, 2), 2, 1, 1, false);
  EXPECT_EQ(Selection().size(), 4u);
  EXPECT_EQ(CellsOf(Selection()).size(), 8u);
  EXPECT_EQ(CellsOf(Selection()).count({2, 2}), 0u);
  view_->SelectRange(VCellRange(2, 2, 2, 2), 2, 1, 1, false);
  EXPECT_EQ(Selection().size(), 4u);
  view_->SelectRange(VCellRange(2, 2, 2, 2), 1, 2, 2, false);
  // The pieces merge again: the same cells, each once.
  EXPECT_EQ(CellsOf(Selection()), CellsOf({{1, 1, 3, 3}}));
  view_->SelectRange(VCellRange(4, 4, 5, 5), 0, 4, 4, false);
  EXPECT_EQ(Selection(), (Ranges{{4, 4, 5, 5}}));
  EXPECT_TRUE(view_->IsCurrentCell(4, 4));

  // One list serves modes 1, 2 and 0 in turn, so SelectRanges has to leave the ranges it is given
  // as they were.
  VCellRangeList list;
  list.Add(new VCellRange(1, 1, 1, 2));
  list.Add(new VCellRange(7, 7, 7, 7));
  view_->SelectRanges(&list, 1, 7, 7, false);
  EXPECT_EQ(CellsOf(Selection()), CellsOf({{4, 4, 5, 5}, {1, 1, 1, 2}, {7, 7, 7, 7}}));
  view_->SelectRanges(&list, 2, 4, 4, false);
  EXPECT_EQ(Selection(), (Ranges{{4, 4, 5, 5}}));
  view_->SelectRanges(&list, 0, 1, 1, false);
  EXPECT_EQ(CellsOf(Selection()), CellsOf({{1, 1, 1, 2}, {7, 7, 7, 7}}));
  EXPECT_TRUE(view_->IsCurrentCell(1, 1));
  list.RemoveAll(false);
}

TEST_F(CellSelectionTest, RangesPastTheCountsAreCutAtTheNextChange) {
  MakeView(10, 20);
  // Three shapes for the cut: a range across the new last column, one wholly past it, and an
  // open-ended column.
  Select({{4, 1, 8, 2}, {6, 3, 7, 3}, {2, 4, 2, kEnd}});
  // The columns go without moving the selection; the next change clips it.
  view_->DeleteColumns(6, 5, true, false);
  EXPECT_EQ(Selection(), (Ranges{{4, 1, 8, 2}, {6, 3, 7, 3}, {2, 4, 2, kEnd}}));
  // Adding an unrelated cell triggers the cut to 5 columns: 4 to 8 becomes 4 to 5, the range on
  // columns 6 and 7 vanishes, and the one ending at kEnd keeps its open end instead of being cut
  // to row 20.
  view_->SelectRange(VCellRange(1, 9, 1, 9), 1, 0, 0, false);
  EXPECT_EQ(Selection(), (Ranges{{4, 1, 5, 2}, {2, 4, 2, kEnd}, {1, 9, 1, 9}}));
  view_->SetRowCount(8, true);
  // Cell (3, 3) is not selected, so the removal itself takes nothing away. Only the cut acts: (1,
  // 9) lies past the new count of 8 rows and goes.
  view_->SelectRange(VCellRange(3, 3, 3, 3), 2, 0, 0, false);
  EXPECT_EQ(Selection(), (Ranges{{4, 1, 5, 2}, {2, 4, 2, kEnd}}));
}

TEST_F(CellSelectionTest, HeaderChangesHoldExactlyTheColumnsAndRowsThatChangeState) {
  MakeView(10, 20);
  struct Case {
    Ranges old;
    Range range;
    SInt16 mode;
    Ranges columns, rows;
  };
  // A range that stops at row 10 gives no entry, since it makes no whole column. The mode 2 case
  // starts with nothing selected and still lists its rows 2 and 3.
  const Case cases[] = {
      {{}, {5, 1, 6, kEnd}, 1, {{5, 1, 6, kEnd}}, {}},
      {{}, {5, 1, 6, 10}, 1, {}, {}},
      {{}, {1, 2, kEnd, 3}, 2, {}, {{1, 2, kEnd, 3}}},
      // Replacing column 2 by columns 2 and 3: only column 3 changes.
      {{{2, 1, 2, kEnd}}, {2, 1, 3, kEnd}, 0, {{3, 1, 3, kEnd}}, {}},
      // Replacing columns 1 and 2 by 2 and 3: columns 1 and 3 change.
      {{{1, 1, 2, kEnd}}, {2, 1, 3, kEnd}, 0, {{1, 1, 1, kEnd}, {3, 1, 3, kEnd}}, {}},
      // Replacing a whole column by a block: the column loses its state.
      {{{4, 1, 4, kEnd}}, {1, 1, 2, 2}, 0, {{4, 1, 4, kEnd}}, {}},
      {{{4, 1, 4, kEnd}}, {1, 1, 2, 2}, 3, {}, {}},
  };
  for (const Case& c : cases) {
    view_->GetSelection()->RemoveAll(false);
    Select(c.old);
    VCellRangeList columns, rows;
    const auto [c1, r1, c2, r2] = c.range;
    // Reads the selection as it stands before the change, which is passed as a range and a mode;
    // the old ranges must therefore still be in place.
    view_->CollectHeaderChanges(VCellRange(c1, r1, c2, r2), c.mode, &columns, &rows);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " range " << c1 << "," << c2);
    // Compared as lists, so the order counts too: in the fifth case column 1 comes before column
    // 3.
    EXPECT_EQ(RangesOf(&columns), c.columns);
    EXPECT_EQ(RangesOf(&rows), c.rows);
    columns.RemoveAll(false);
    rows.RemoveAll(false);
  }
}

TEST_F(CellSelectionTest, ChangingTheShownSelectionPaintsExactlyTheChangedCells) {
  MakeView(10, 20);
  window_->Invalidate(kInvalNow);
  // The picture without a selection. The last check of the test needs it, because painting inverts
  // pixels and hiding has to bring back exactly these.
  const std::vector<UInt32> before = WindowPixels();
  Select({{1, 1, 3, 3}});
  view_->SetSelectionShown(true);
  // The comparison is between multisets, so a cell painted twice fails as well; a second inversion
  // would make it look unselected.
  EXPECT_EQ(CellsOf(view_->painted), CellsOf({{1, 1, 3, 3}}));
  EXPECT_NE(WindowPixels(), before);

  struct Step {
    Range range;
    SInt16 mode;
    std::multiset<Cell> painted;
  };
  // The steps paint 10, 1, 0, 8 and 0 cells. The 8 are the 16 cells of (1,1,4,4) less the 8 still
  // selected after the hole was cut.
  const Step steps[] = {
      {{2, 2, 4, 4}, 0, SymmetricDifference({{1, 1, 3, 3}}, {{2, 2, 4, 4}})},
      {{3, 3, 3, 3}, 2, CellsOf({{3, 3, 3, 3}})},
      // Removing what is not selected paints nothing.
      {{3, 3, 3, 3}, 2, {}},
      // The cells the selection lacks: the border and the hole at (3, 3).
      {{1, 1, 4, 4}, 1, CellsOf({{1, 1, 4, 1}, {1, 2, 1, 4}, {3, 3, 3, 3}})},
      // Adding what is selected paints nothing.
      {{2, 2, 2, 2}, 1, {}},
  };
  for (const Step& step : steps) {
    view_->painted.clear();
    const auto [c1, r1, c2, r2] = step.range;
    view_->SelectRange(VCellRange(c1, r1, c2, r2), step.mode, 0, 0, true);
    SCOPED_TRACE(testing::Message() << "mode " << step.mode << " at " << c1 << "," << r1);
    EXPECT_EQ(CellsOf(view_->painted), step.painted);
  }
  // Style 1 inverts: hiding it leaves the window as it was before.
  view_->SetSelectionShown(false);
  EXPECT_EQ(WindowPixels(), before);
}

TEST_F(CellSelectionTest, TheHeaderStripsRepaintExactlyTheHeadersWhoseStateChanged) {
  MakeView(10, 20, true);
  view_->SetHeaderHighlight(true);
  view_->SetSelectionShown(true);
  using Numbers = std::vector<SInt32>;
  struct Step {
    Range range;
    SInt16 mode;
    Numbers columns, rows;
  };
  // The last step replaces whole rows 4 and 5 and a block by a single cell. Only the two rows lose
  // their state, so only their headers are due.
  const Step steps[] = {
      {{2, 1, 2, kEnd}, 0, {2}, {}},
      // Column 2 stays selected: only column 3 changes.
      {{2, 1, 3, kEnd}, 0, {3}, {}},
      {{2, 1, 3, kEnd}, 2, {2, 3}, {}},
      {{1, 4, kEnd, 5}, 1, {}, {4, 5}},
      // A block changes no header.
      {{5, 5, 6, 6}, 1, {}, {}},
      {{1, 1, 1, 1}, 0, {}, {4, 5}},
  };
  for (const Step& step : steps) {
    // Clearing at the start of a step also drops what showing the selection may have recorded
    // before the first one.
    view_->headerColumns.clear();
    view_->headerRows.clear();
    const auto [c1, r1, c2, r2] = step.range;
    view_->SelectRange(VCellRange(c1, r1, c2, r2), step.mode, c1, r1, true);
    SCOPED_TRACE(testing::Message() << "mode " << step.mode << " at " << c1 << "," << r1);
    EXPECT_EQ(view_->headerColumns, step.columns);
    EXPECT_EQ(view_->headerRows, step.rows);
  }
}

TEST_F(CellSelectionTest, TheSelectionIsPaintedWhereTheScrolledBodyShowsIt) {
  MakeView(10, 20);
  window_->Invalidate(kInvalNow);
  CGrafPtr port = GetWindowPort(window_->GetWindowRef());
  // Pixel (5, 5) lies in cell (1, 1) and (85, 25) at the same offset within cell (2, 2), so both
  // start out with the same colour.
  const UInt32 blank = PixelRGB(port, 5, 5);
  ASSERT_EQ(PixelRGB(port, 85, 25), blank);
  // One default cell to the right and one down: (5, 5) now shows cell (2, 2), and (85, 25) shows
  // cell (3, 3), which stays unselected.
  Body()->ShiftScrollPosition(80, 20);
  Select({{2, 2, 2, 2}});
  view_->SetSelectionShown(true);
  // Cell (2, 2) is the body's top-left cell now.
  EXPECT_NE(PixelRGB(port, 5, 5), blank);
  EXPECT_EQ(PixelRGB(port, 85, 25), blank);
  view_->SetSelectionShown(false);
  EXPECT_EQ(PixelRGB(port, 5, 5), blank);
}

TEST_F(CellSelectionTest, TheCurrentCellOutlineIsAnInversionThatMovesWithTheCell) {
  MakeView(10, 20);
  window_->Invalidate(kInvalNow);
  const std::vector<UInt32> before = WindowPixels();
  view_->SetCurrentCellFrameShown(true);
  Select({{1, 1, 4, 4}});
  view_->SetCurrentCellQuiet(1, 1);
  view_->SetSelectionShown(true);
  EXPECT_EQ(view_->outlines, (std::vector<Cell>{{1, 1}}));
  view_->outlines.clear();
  // Within the selection: the outline moves, the selection stays.
  view_->SetCurrentCell(3, 2, false, true);
  // The old outline is drawn a second time, which erases it, before the new one is drawn.
  EXPECT_EQ(view_->outlines, (std::vector<Cell>{{1, 1}, {3, 2}}));
  EXPECT_EQ(Selection(), (Ranges{{1, 1, 4, 4}}));
  // Hiding has to take back the outline at (3, 2) as well as the inverted block, or the pixels
  // would differ from the first picture.
  view_->SetSelectionShown(false);
  EXPECT_EQ(WindowPixels(), before);

  // Drawn twice, the outline is gone.
  VCellScrolledView* body = Body();
  VPainter* painter = body->GetPainter();
  ASSERT_NE(painter, nullptr);
  // Left, top, width and height: cell (2, 2) starts at (80, 20) and measures 80 by 20.
  const VRect cell(80, 20, 80, 20);
  view_->DrawCurrentCell(painter, 2, 2, cell);
  // Each drawing gets its own painter, released before the pixels are read.
  body->ReleasePainter();
  EXPECT_NE(WindowPixels(), before);
  painter = body->GetPainter();
  view_->DrawCurrentCell(painter, 2, 2, cell);
  body->ReleasePainter();
  EXPECT_EQ(WindowPixels(), before);
}

TEST_F(CellSelectionTest, ScrollingToTheCurrentCellByMode) {
  MakeView(100, 100);
  VCellScrolledView* body = Body();
  ASSERT_NE(body, nullptr);
  // The size of the sheet, 100 columns of 80 and 100 rows of 20, which leaves room for the
  // starting position of 800 by 800.
  body->SetContentSize(100 * 80, 100 * 20, false, 0);
  // The expected positions are worked out from the measured body, so they do not depend on its
  // exact size.
  const SInt32 w = body->GetWidth(), h = body->GetHeight();
  ASSERT_GT(w, 80);
  ASSERT_GT(h, 20);
  struct Case {
    SInt32 column, row;
    SInt16 mode;
    bool force;
    SInt32 startH, startV;
    SInt32 wantH, wantV;
  };
  // Cell (10, 30) spans 720 to 800 across and 580 to 600 down. With a body of 400 by 300, mode 0
  // would scroll to (400, 300) and mode 2 to (560, 440).
  const Case cases[] = {
      // Wholly visible: nothing without force.
      {2, 2, 0, false, 0, 0, 0, 0},
      {2, 2, 1, false, 0, 0, 0, 0},
      // Mode 1 puts the cell top left.
      {2, 2, 1, true, 0, 0, 80, 20},
      {10, 30, 1, false, 0, 0, 720, 580},
      // Mode 0, below and right of the view: its far edges at the view's.
      {10, 30, 0, false, 0, 0, 800 - w, 600 - h},
      // Mode 0, above and left: its near edges at the view's.
      {3, 4, 0, false, 800, 800, 160, 60},
      // Mode 2 centres it, halves rounded down.
      {10, 30, 2, false, 0, 0, 720 - (w - 80) / 2, 580 - (h - 20) / 2},
  };
  for (const Case& c : cases) {
    // Takes a distance and not a target, so the current position is subtracted: from 720 back to a
    // start of 0 the shift is -720.
    body->ShiftScrollPosition(c.startH - body->GetScrollH(), c.startV - body->GetScrollV());
    view_->StoreCurrentCell(c.column, c.row);
    view_->ScrollToCurrentCell(c.mode, c.force, false);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cell " << c.column << "," << c.row);
    EXPECT_EQ(body->GetScrollH(), c.wantH);
    EXPECT_EQ(body->GetScrollV(), c.wantV);
  }
}

}  // namespace cell_selection_test
