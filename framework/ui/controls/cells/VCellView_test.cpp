/*
 * Tests where columns and rows lie, which one a point hits, and what becomes of sizes, cells, the
 * current cell and the selection when columns and rows are inserted, deleted, hidden or zoomed. A
 * column or row that departs from the defaults has a record; the others are computed from the
 * default of 80 or 20. The fixture's view counts layout updates, so a test can tell a change that
 * lays out from one that does not. The last two tests compare positions and lookups with plain
 * models over seeded random sizes.
 */
#include "framework/ui/controls/cells/VCellView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/system/VShape.h"
#include "framework/ui/controls/cells/VCell.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/ViewsTestFixture.h"

namespace cell_view_test {

// The highest column or row number, and also the value at which positions stop growing in a sheet
// too long for them.
constexpr SInt32 kLast = VCellView::kLastNumber;

// Counts the layout updates the structure and size changes ask for.
class CountingCellView : public VCellView {
 public:
  CountingCellView(VView* parent, SInt32 columns, SInt32 rows, const VRect* rect)
      : VCellView(parent, true, true, false, false, columns, rows, false, false, false, rect) {}
  void UpdateColumnLayout(bool redraw) override {
    // Counted on entry whatever redraw says, and the base still runs, so the view behaves as it
    // would without the counter.
    ++columnLayouts;
    VCellView::UpdateColumnLayout(redraw);
  }
  void UpdateRowLayout(bool redraw) override {
    ++rowLayouts;
    VCellView::UpdateRowLayout(redraw);
  }
  int columnLayouts = 0;
  int rowLayouts = 0;
};

// Records the release hooks of the cells it is given.
class RecordingCell : public VCell {
 public:
  // The log is borrowed and has to outlive the cells. The view lives until TearDown, after a
  // test's local log is gone, so the test below sees all five of its cells released before it
  // ends.
  explicit RecordingCell(std::vector<std::string>* log) : fLog(log) {}
  void PrepareRelease(VCellView*, SInt32 column, SInt32 row) override {
    fLog->push_back("prepare " + std::to_string(column) + "," + std::to_string(row));
  }
  void ReleaseNotice(VCellView*, SInt32 column, SInt32 row) override {
    fLog->push_back("notice " + std::to_string(column) + "," + std::to_string(row));
  }

 private:
  std::vector<std::string>* fLog;
};

class CellViewTest : public views::test::ViewsTest {
 protected:
  void TearDown() override {
    window_.reset();
    ViewsTest::TearDown();
  }
  CountingCellView* MakeView(SInt32 columns, SInt32 rows) {
    // Some tests call this several times. The new window replaces the old one, so a view pointer
    // from an earlier call must not be used again.
    window_ = MakeShownWindow(40, 60, 400, 300);
    const VRect whole(0, 0, 400, 300);
    view_ = new CountingCellView(window_.get(), columns, rows, &whole);
    view_->columnLayouts = view_->rowLayouts = 0;
    return view_;
  }
  std::vector<SInt32> ColumnPositions(SInt32 through, bool zoomed = false) {
    std::vector<SInt32> out;
    // Numbering starts at 1, and a column past the count yields 0, as the fourth entry in the
    // first test shows.
    for (SInt32 c = 1; c <= through; ++c) out.push_back(view_->GetColumnPosition(c, zoomed));
    return out;
  }

  std::unique_ptr<VWindow> window_;
  CountingCellView* view_ = nullptr;
};

using Ints = std::vector<SInt32>;

// As text, so that a failed comparison prints the four numbers of both ranges.
std::string Show(const VCellRange& r) {
  return "(" + std::to_string(r.GetFirstColumn()) + "," + std::to_string(r.GetFirstRow()) + "," +
         std::to_string(r.GetLastColumn()) + "," + std::to_string(r.GetLastRow()) + ")";
}

TEST_F(CellViewTest, DefaultColumnsHiddenColumnsAndRecordsAtTheirDefaults) {
  CountingCellView* view = MakeView(3, 5);
  // A column owns its first pixel but not its end: column 1 takes 0 to 79 and column 2 begins at
  // 80. Lookup answers 0 for no column, on either side of the sheet. The width of column 0 is the
  // default for columns.
  EXPECT_EQ(ColumnPositions(4), (Ints{0, 80, 160, 0}));
  EXPECT_EQ(view->GetColumnEnd(3, false), 240);
  EXPECT_EQ(view->GetColumnAt(0, false), 1);
  EXPECT_EQ(view->GetColumnAt(79, false), 1);
  EXPECT_EQ(view->GetColumnAt(80, false), 2);
  EXPECT_EQ(view->GetColumnAt(239, false), 3);
  EXPECT_EQ(view->GetColumnAt(240, false), 0);
  EXPECT_EQ(view->GetColumnAt(-1, false), 0);
  EXPECT_EQ(view->GetColumnWidth(0, false), 80);
  EXPECT_EQ(view->GetColumnWidth(4, false), 0);
  EXPECT_EQ(view->CountColumnRecords(), 0);

  // A record exists only while it differs from the defaults.
  view->SetColumnWidth(100, 2, false);
  EXPECT_EQ(view->CountColumnRecords(), 1);
  EXPECT_EQ(ColumnPositions(3), (Ints{0, 80, 180}));
  EXPECT_EQ(view->GetColumnAt(179, false), 2);
  // A width of -1 takes the column's own width away, and setting the default width has the same
  // effect. With nothing left to hold, the record is dropped.
  view->SetColumnWidth(-1, 2, false);
  EXPECT_EQ(view->CountColumnRecords(), 0);
  view->SetColumnWidth(100, 2, false);
  view->SetColumnWidth(80, 2, false);
  EXPECT_EQ(view->CountColumnRecords(), 0);
  // Without a record, the default changes nothing, not even the layout.
  view->columnLayouts = 0;
  view->SetColumnWidth(80, 2, true);
  view->SetColumnWidth(-1, 3, true);
  view->SetColumnVisible(1, true, true);
  EXPECT_EQ(view->columnLayouts, 0);

  // A hidden column has no extent, so columns 2 and 3 both start at 80. The lookup has to choose
  // the later of the two there.
  view->SetColumnVisible(2, false, false);
  EXPECT_EQ(view->CountColumnRecords(), 1);
  EXPECT_FALSE(view->IsColumnVisible(2));
  EXPECT_FALSE(view->IsColumnVisible(4));
  EXPECT_EQ(view->GetColumnWidth(2, false), 0);
  EXPECT_EQ(ColumnPositions(3), (Ints{0, 80, 80}));
  EXPECT_EQ(view->GetColumnAt(100, false), 3);
  // With one of three columns hidden the sheet is 160 wide, so this tries its whole width.
  for (SInt32 x = 0; x < 160; ++x) {
    ASSERT_NE(view->GetColumnAt(x, false), 2) << x;
  }
  view->SetColumnVisible(2, true, false);
  EXPECT_EQ(view->CountColumnRecords(), 0);
  EXPECT_EQ(ColumnPositions(3), (Ints{0, 80, 160}));
}

TEST_F(CellViewTest, ZoomTruncatesRecordByRecordAndCapsTheLimits) {
  CountingCellView* view = MakeView(6, 3);
  view->SetColumnWidth(33, 1, false);
  view->SetColumnWidth(47, 2, false);
  // Gives column 4 a record but no width, so it still advances by the default of 120 from 239 to
  // 359. Its zoomed maximum would be 45000, more than an SInt16 holds, and comes out as 32000; the
  // minimum of 30 becomes 45.
  view->SetColumnWidthLimits(30, 30000, 4);
  view->SetZoom(1.5);
  // trunc(trunc(1.5 x 33) + 1.5 x 47) = trunc(49 + 70.5); then 120 a column.
  EXPECT_EQ(ColumnPositions(5, true), (Ints{0, 49, 119, 239, 359}));
  EXPECT_EQ(ColumnPositions(3, false), (Ints{0, 33, 80}));
  // On its own, 1.5 x 47 is 70.5 and is cut to 70.
  EXPECT_EQ(view->GetColumnWidth(2, true), 70);
  EXPECT_EQ(view->GetColumnAt(118, true), 2);
  EXPECT_EQ(view->GetColumnAt(119, true), 3);
  // Without zoom column 3 runs from 80 to 159, so the same x of 119 falls well inside it instead
  // of on its edge.
  EXPECT_EQ(view->GetColumnAt(119, false), 3);
  SInt16 minimum, maximum;
  view->GetColumnWidthLimits(&minimum, &maximum, 4, true);
  EXPECT_EQ(minimum, 45);
  EXPECT_EQ(maximum, 32000);
  view->GetColumnWidthLimits(&minimum, &maximum, 4, false);
  EXPECT_EQ(minimum, 30);
  EXPECT_EQ(maximum, 30000);
  view->GetColumnWidthLimits(&minimum, &maximum, 1, true);  // a record without limits
  EXPECT_EQ(minimum, -1);
  EXPECT_EQ(maximum, -1);
  view->GetColumnWidthLimits(&minimum, &maximum, 5, true);  // no record: the defaults
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 32000);
}

TEST_F(CellViewTest, InsertionAndDeletionMoveSizesTheCurrentCellAndTheSelection) {
  CountingCellView* view = MakeView(6, 4);
  view->SetColumnWidth(120, 3, false);
  // Two columns enter at position 2, so the old column 3 becomes 5 and takes its width of 120
  // along. Column 6 then starts at 4 x 80 + 120 = 440.
  view->InsertColumns(2, 2, true);
  EXPECT_EQ(view->GetColumnCount(), 8);
  EXPECT_EQ(view->GetColumnWidth(5, false), 120);
  EXPECT_EQ(view->GetColumnWidth(3, false), 80);
  EXPECT_EQ(view->GetColumnPosition(6, false), 440);
  // Removes the same two columns again, which must put the width back on column 3 with no record
  // left over from the move.
  view->DeleteColumns(2, 2, true, true);
  EXPECT_EQ(view->GetColumnWidth(3, false), 120);
  EXPECT_EQ(view->CountColumnRecords(), 1);
  EXPECT_EQ(view->GetColumnCount(), 6);
  // A deletion past the end is cut to the columns there are.
  view->DeleteColumns(5, 100, true, true);
  EXPECT_EQ(view->GetColumnCount(), 4);

  struct Case {
    SInt32 p, k;
    bool insert;
    SInt32 column, row;  // the current cell afterwards
  };
  // The current cell starts at (3, 2). Inserting at column 3 itself pushes it to 4, because the
  // new column takes the number 3. Deleting its column clears the row as well, so that no half of
  // a cell remains.
  const Case cases[] = {
      {2, 2, false, 0, 0},  // holds the current column
      {4, 2, false, 3, 2},  // after it
      {1, 1, false, 2, 2},  // before it
      {3, 1, true, 4, 2},   // inserted before it
      {4, 1, true, 3, 2},   // inserted after it
  };
  for (const Case& c : cases) {
    MakeView(6, 4);
    view_->StoreCurrentCell(3, 2);
    view_->columnLayouts = 0;
    if (c.insert)
      view_->InsertColumns(c.p, c.k, true);
    else
      view_->DeleteColumns(c.p, c.k, true, true);
    EXPECT_EQ(view_->GetCurrentColumn(), c.column) << c.p << "+" << c.k << " " << c.insert;
    EXPECT_EQ(view_->GetCurrentRow(), c.row) << c.p << "+" << c.k << " " << c.insert;
    EXPECT_EQ(view_->columnLayouts, 1) << "insertion and deletion always lay out";
  }

  // The ranges are moved and added back, so neighbours merge.
  view = MakeView(8, 8);
  VCellRange(1, 1, 3, 5).AddToList(view->GetSelection());
  VCellRange(5, 1, 6, 5).AddToList(view->GetSelection());
  VCellRange(4, 7, 4, 7).AddToList(view->GetSelection());
  // The range on column 4 goes with its column. Columns 5 and 6 become 4 and 5, touch columns 1 to
  // 3 over the same rows, and join them as one range.
  view->DeleteColumns(4, 1, true, true);
  ASSERT_EQ(view->GetSelection()->GetCount(), 1);
  EXPECT_TRUE(*static_cast<VCellRange*>(view->GetSelection()->GetFirst()) ==
              VCellRange(1, 1, 5, 5));
  // The rows enter inside the range and stretch it from 5 rows to 8. The sheet grows from 8 to 11
  // rows, which is why deleting 9 of them below leaves 2.
  view->InsertRows(2, 3, true);
  EXPECT_TRUE(*static_cast<VCellRange*>(view->GetSelection()->GetFirst()) ==
              VCellRange(1, 1, 5, 8));
  view->DeleteRows(1, 9, true, false);  // without adjusting, the ranges stay
  EXPECT_EQ(view->GetRowCount(), 2);
  EXPECT_TRUE(*static_cast<VCellRange*>(view->GetSelection()->GetFirst()) ==
              VCellRange(1, 1, 5, 8));
}

TEST_F(CellViewTest, AScrolledPaneViewShowsTheCellsUnderItsRectangle) {
  struct Case {
    SInt32 width, height, scrollH, scrollV;
    double zoom;
    VCellRange shown;
  };
  // The far edges are looked up at scroll position plus size. In the first case x runs from 50 to
  // 250, past the sheet's 240, so the last column stands in; y runs from 30 to 130, rows 2 to 7.
  // In the second the bottom is 100, exactly where row 6 starts, and row 6 counts.
  const Case cases[] = {
      {200, 100, 50, 30, 1.0, VCellRange(1, 2, 3, 7)},  // the right edge past the sheet
      {100, 100, 80, 0, 1.0, VCellRange(2, 1, 3, 6)},   // edges on column edges
      {100, 40, 0, 170, 1.0, VCellRange(1, 9, 2, 10)},  // the bottom past the sheet
      // Zoomed cells of 160 x 40; the row starting at the bottom edge counts.
      {100, 40, 100, 40, 2.0, VCellRange(1, 2, 2, 3)},
  };
  for (const Case& c : cases) {
    MakeView(3, 10);
    view_->SetZoom(c.zoom);
    auto* pane = new VCellScrolledView(view_, view_, VCellScrolledView::kBody);
    pane->ResizeTo(c.width, c.height, false);
    // Larger than the furthest edge the cases reach, 170 + 40 = 210, so there is room for each
    // scroll position.
    pane->SetContentSize(1000, 1000, false, 0);
    pane->ScrollTo(c.scrollH, c.scrollV, false, 0);
    VCellRange shown;
    view_->GetVisibleRange(pane, &shown);
    EXPECT_EQ(Show(shown), Show(c.shown)) << c.width << "x" << c.height << " at " << c.scrollH
                                          << "," << c.scrollV << " zoom " << c.zoom;
  }
}

TEST_F(CellViewTest, CountsAndNestedChangesLayOutOnlyWhenTheyShould) {
  CountingCellView* view = MakeView(5, 5);
  // Setting the count a view already has is no change and must not lay out.
  view->SetColumnCount(5, true);
  view->SetRowCount(5, true);
  EXPECT_EQ(view->columnLayouts + view->rowLayouts, 0);
  view->SetColumnCount(7, true);
  view->SetRowCount(2, true);
  EXPECT_EQ(view->GetColumnCount(), 7);
  EXPECT_EQ(view->GetRowCount(), 2);
  EXPECT_EQ(view->columnLayouts, 1);
  EXPECT_EQ(view->rowLayouts, 1);

  view->columnLayouts = view->rowLayouts = 0;
  // Until EndChanges, changes lay out nothing even though they pass true for redraw, and
  // EndChanges does not catch up on them: the counters stay at 0. The positions are up to date all
  // the same.
  view->BeginChanges();
  view->SetColumnWidth(30, 2, true);
  // Column 0 stands for the default, so column 1, which has no width of its own, becomes 50 wide.
  view->SetColumnWidth(50, 0, true);
  view->SetColumnVisible(3, false, true);
  view->SetRowHeight(40, 1, true);
  view->EndChanges();
  EXPECT_EQ(view->columnLayouts + view->rowLayouts, 0);
  EXPECT_EQ(view->GetColumnPosition(4, false), 80);  // 50 + 30 + hidden
  // A height other than the 40 set above, so that there is a real change; outside the batch it
  // lays out at once.
  view->SetRowHeight(41, 1, true);
  EXPECT_EQ(view->rowLayouts, 1);

  // A row past the count has no height unless empty rows fill the view.
  EXPECT_EQ(view->GetRowHeight(3, false), 0);
  view->SetFillWithEmptyRows(true);
  EXPECT_EQ(view->GetRowHeight(3, false), 20);
  EXPECT_EQ(view->GetRowHeight(1000, true), 20);
}

TEST_F(CellViewTest, FitDistributionSharesAChangeWithinTheLimits) {
  struct Case {
    const char* name;
    Ints widths;
    SInt32 column;  // with limits, 0: none
    SInt16 minimum, maximum;
    SInt32 delta;
    Ints after;
  };
  // The expected widths follow from giving each column its part of the change still left, measured
  // against the original total, and the last one the rest. For 100 over a total of 400: 100 x 100
  // / 400 = 25, then 75 x 100 / 400 = 18 after truncation, then 57. Where a limit stops a column
  // early, the later ones take what it could not.
  const Case cases[] = {
      {"a pane 100 wider", {100, 100, 200}, 0, -1, -1, 100, {125, 118, 257}},
      {"a maximum hit", {100, 100, 200}, 1, -1, 110, 100, {110, 122, 268}},
      {"a minimum hit", {100, 100, 200}, 2, 90, -1, -100, {75, 90, 135}},
      {"a total of 0 gives no share", {0, 0, 0}, 0, -1, -1, 30, {0, 0, 30}},
  };
  for (const Case& c : cases) {
    CountingCellView* view = MakeView(SInt32(c.widths.size()), 2);
    for (size_t i = 0; i < c.widths.size(); ++i)
      view->SetColumnWidth(SInt16(c.widths[i]), SInt32(i + 1), false);
    if (c.column) view->SetColumnWidthLimits(c.minimum, c.maximum, c.column);
    view->columnLayouts = 0;
    view->DistributeFitColumns(1, c.delta);
    Ints widths;
    for (SInt32 j = 1; j <= view->GetColumnCount(); ++j)
      widths.push_back(view->GetColumnWidth(j, false));
    EXPECT_EQ(widths, c.after) << c.name;
    // Distribution only sets the widths; the layout is left to whoever calls it.
    EXPECT_EQ(view->columnLayouts, 0) << c.name;
  }

  // With fit columns on, a change of one column is spread over those after
  // it, so the total stays.
  CountingCellView* view = MakeView(3, 2);
  view->SetFitColumns(1);
  // Column 1 gives up 20, and columns 2 and 3 take 20 x 80 / 160 = 10 each.
  view->SetColumnWidth(60, 1, false);
  EXPECT_EQ(view->GetColumnEnd(3, false), 240);
  EXPECT_EQ(view->GetColumnWidth(1, false), 60);
  EXPECT_EQ(view->GetColumnWidth(2, false), 90);
  EXPECT_EQ(view->GetColumnWidth(3, false), 90);
}

TEST_F(CellViewTest, TheLargestSheetHoldsPositionsAtItsEndWithoutWrapping) {
  CountingCellView* view = MakeView(3, kLast);
  EXPECT_EQ(view->GetRowCount(), kLast);
  // Row 107374183 starts at 107374182 x 20 = 2147483640. The next would start at 2147483660, which
  // no SInt32 holds, so from there on positions stay at kLast.
  EXPECT_EQ(view->GetRowPosition(107374183, false), 2147483640);
  EXPECT_EQ(view->GetRowPosition(107374184, false), kLast);
  EXPECT_EQ(view->GetRowPosition(kLast, false), kLast);
  EXPECT_EQ(view->GetRowEnd(kLast, false), kLast);
  EXPECT_EQ(view->GetRowAt(2147483646, false), 107374183);
  // The last row can have its own height although its position and its end are both held at kLast.
  view->SetRowHeight(5, kLast, false);
  EXPECT_EQ(view->GetRowPosition(kLast, false), kLast);
  EXPECT_EQ(view->GetRowHeight(kLast, false), 5);
  // Nothing is pushed past the last number, and the records stay in place.
  view->InsertRows(1, 10, true);
  EXPECT_EQ(view->GetRowCount(), kLast);
  EXPECT_EQ(view->GetRowHeight(kLast, false), 5);
  // First row plus count would overflow an SInt32. The deletion is cut to the two rows that exist
  // from there, and the record of the last row goes with them.
  view->DeleteRows(kLast - 1, kLast, true, true);
  EXPECT_EQ(view->GetRowCount(), kLast - 2);
  EXPECT_EQ(view->CountRowRecords(), 0);
}

TEST_F(CellViewTest, DeletionsReleaseTheirCellsWithTheKindsOfStripCell) {
  std::vector<std::string> log;
  CountingCellView* view = MakeView(4, 6);
  view->SetColumnWidth(90, 2, false);
  // There is a record to fetch only because the width of 90 differs from the default. The pointer
  // is used across the row deletions below, but not after the column itself is deleted.
  VCellColumn* column = view->GetColumnRecord(2);
  ASSERT_NE(column, nullptr);
  column->SetHeaderCell(new RecordingCell(&log));
  column->SetFooterCell(new RecordingCell(&log));
  column->SetBodyCell(new RecordingCell(&log), 3, kLast);
  column->SetBodyCell(new RecordingCell(&log), 5, kLast);
  view->SetRowHeight(30, 4, false);
  view->GetRowRecord(4)->SetHeaderCell(new RecordingCell(&log));

  view->DeleteRows(2, 2, true, true);  // the body cell of row 3 goes, row 5's moves to 3
  // A body cell is reported with the column and row it had before the deletion moved anything, and
  // the prepare call comes before the notice.
  EXPECT_EQ(log, (std::vector<std::string>{"prepare 2,3", "notice 2,3"}));
  EXPECT_NE(column->GetBodyCell(3), nullptr);
  EXPECT_EQ(column->GetBodyCell(5), nullptr);
  EXPECT_EQ(view->GetRowHeight(2, false), 30);
  log.clear();
  view->DeleteRows(2, 1, true, true);
  // A row header cell is reported with -1 as its column. Its row is 2 because the first deletion
  // moved row 4 there.
  EXPECT_EQ(log, (std::vector<std::string>{"prepare -1,2", "notice -1,2"}));
  log.clear();
  view->DeleteColumns(2, 1, false, true);
  // The column gives up its body cell first, then the footer with row -2, then the header with row
  // -1. The body cell started in row 5 and reached row 2 through the two row deletions.
  EXPECT_EQ(log, (std::vector<std::string>{"prepare 2,2", "notice 2,2", "prepare 2,-2",
                                           "notice 2,-2", "prepare 2,-1", "notice 2,-1"}));
  EXPECT_EQ(view->CountColumnRecords(), 0);
}

// Positions and lookups over explicit sizes, hidden columns and a zoom
// against the plain walk over every column.
TEST_F(CellViewTest, ColumnGeometryMatchesAWalkOverEveryColumn) {
  constexpr SInt32 kColumns = 400;
  std::mt19937 random(77);
  for (double zoom : {1.0, 1.25, 0.7}) {
    CountingCellView* view = MakeView(kColumns, 2);
    view->BeginChanges();
    // Indexed by column number, so entry 0 is unused; -1 marks a column that never got a width.
    std::vector<SInt32> width(kColumns + 1, -1);
    std::vector<bool> hidden(kColumns + 1, false);
    for (int i = 0; i < 150; ++i) {
      const SInt32 c = 1 + SInt32(random() % kColumns);
      if (random() % 4 == 0) {
        // Nothing shows the column again, so a width drawn for it later must not affect the
        // positions.
        hidden[c] = true;
        view->SetColumnVisible(c, false, false);
      } else {
        // Draws 0 to 119. It can hit 80, the default, which leaves no record and is therefore left
        // out of the explicit sizes in the walk.
        width[c] = SInt32(random() % 120);
        view->SetColumnWidth(SInt16(width[c]), c, false);
      }
    }
    view->EndChanges();
    view->SetZoom(zoom);
    const SInt64 d = SInt64(80 * zoom);
    // The walk: explicit sizes summed with truncation record by record, the
    // default for every other column below.
    std::vector<SInt64> position(kColumns + 2, 0);
    SInt64 sum = 0, explicitCount = 0;
    for (SInt32 c = 1; c <= kColumns + 1; ++c) {
      // Explicit sizes and defaults are added up separately. At zoom 1.25 with column 1 hidden and
      // column 2 at 33, column 4 starts at 41 + (3 - 2) x 100 = 141.
      position[c] = sum + (c - 1 - explicitCount) * d;
      if (c > kColumns) break;
      if (hidden[c]) {
        ++explicitCount;
      } else if (width[c] != -1 && width[c] != 80) {
        // Truncates after each size, in column order. Adding first and truncating once would
        // differ: at zoom 1.5 widths of 33 and 47 give 49 and then 119, not 120.
        sum = SInt64(double(sum) + zoom * width[c]);
        ++explicitCount;
      }
    }
    for (SInt32 c = 1; c <= kColumns; ++c) {
      ASSERT_EQ(view->GetColumnPosition(c, true), position[c]) << zoom << " column " << c;
      ASSERT_EQ(view->GetColumnEnd(c, true), position[c] + view->GetColumnWidth(c, true))
          << zoom << " column " << c;
    }
    // A column spans from its position to the next one's, as the walk adds
    // each size to the running position (a zoomed size may round up there).
    for (SInt64 x = 0; x <= position[kColumns + 1] + 200; ++x) {
      // Finds the first position beyond x; the column before it is the answer. Hidden columns
      // share their position with the next one and are passed over, and an x at or past the
      // sheet's end finds nothing and expects 0.
      const auto next = std::upper_bound(position.begin() + 1, position.end(), x);
      const SInt32 expected = next == position.end() ? 0 : SInt32(next - position.begin() - 1);
      ASSERT_EQ(view->GetColumnAt(SInt32(x), true), expected) << zoom << " x " << x;
    }
  }
}

// One million rows, 10,000 of them with a height of their own (some 0):
// positions and lookups against a prefix sum, at seeded points and at every
// edge of a row with its own height.
TEST_F(CellViewTest, AMillionRowsAnswerAsAPrefixSum) {
  constexpr SInt32 kRows = 1000000;
  CountingCellView* view = MakeView(3, kRows);
  std::mt19937 random(4242);
  std::vector<SInt32> height(kRows + 1, 20);
  std::vector<SInt32> explicitRows;
  view->BeginChanges();
  while (view->CountRowRecords() < 10000) {
    const SInt32 r = 1 + SInt32(random() % kRows);
    // A row that has a record is skipped, so explicitRows names each row once and the loop ends
    // with exactly 10,000.
    if (view->GetRowRecord(r)) continue;
    height[r] = SInt32(random() % 61);
    // A height of 20 is the default and would leave no record, so 0 takes its place.
    if (height[r] == 20) height[r] = 0;
    view->SetRowHeight(SInt16(height[r]), r, false);
    explicitRows.push_back(r);
  }
  view->EndChanges();
  // top[r] is where row r starts, and top[kRows + 1] is the end of the sheet.
  std::vector<SInt64> top(kRows + 2, 0);
  for (SInt32 r = 1; r <= kRows; ++r) top[r + 1] = top[r] + height[r];
  // The row at y: the last whose top is at or above it, if it reaches y.
  auto rowAt = [&](SInt64 y) -> SInt32 {
    if (y >= top[kRows + 1]) return 0;
    // The search leaves out the end of the sheet, which the line above has dealt with. With
    // heights 20, 0 and 20 the tops are 0, 20 and 20: y 19 gives row 1, and y 20 gives row 3 and
    // not the empty row 2.
    return SInt32(std::upper_bound(top.begin() + 1, top.begin() + kRows + 1, y) - top.begin() - 1);
  };
  std::vector<SInt32> rows = explicitRows;
  for (int i = 0; i < 5000; ++i) rows.push_back(1 + SInt32(random() % kRows));
  // The first and last rows are added by hand, since the random draw may miss them.
  rows.push_back(1);
  rows.push_back(kRows);
  for (SInt32 r : rows) {
    ASSERT_EQ(view->GetRowPosition(r, false), top[r]) << r;
    ASSERT_EQ(view->GetRowEnd(r, false), top[r + 1]) << r;
    // The pixels on both sides of the row's top and of its end, where a lookup that is off by one
    // would show. For row 1 the first of them is -1 and is skipped.
    for (SInt64 y : {top[r] - 1, top[r], top[r + 1] - 1, top[r + 1]}) {
      if (y >= 0) {
        ASSERT_EQ(view->GetRowAt(SInt32(y), false), rowAt(y)) << "y " << y;
      }
    }
  }
  for (int i = 0; i < 5000; ++i) {
    // Reaches up to 99 pixels past the end of the sheet, so the answer 0 is tried as well.
    const SInt64 y = SInt64(random() % UInt32(top[kRows + 1] + 100));
    ASSERT_EQ(view->GetRowAt(SInt32(y), false), rowAt(y)) << "y " << y;
  }
}

}  // namespace cell_view_test
