/*
 * Exercises a grid view's columns, edit cell, widths, scrolling, colours, alignments and settings
 * stream, reading the state back after each change. Most tests take their view from the fixture's
 * MakeView, and several run a table that puts the expected result beside each input. Columns and
 * rows count from 1. Tests that set widths first undo the stretch, then set them, then have the
 * view laid out, because layout widens the last visible column to fill the pane. The stream tests
 * turn a view into bytes with Written and load them into a fresh view with ReadInto.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/structure/DatabaseParameters.h"
#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "framework/core/VScalarArrays.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/DamagedInputs.h"
#include "platform/Memory.h"

namespace listbox::test {
namespace {

// The body view holds the scroll offsets, and its width is the one the columns are stretched to
// fill, so expected values are worked out from it rather than from the view's outer size.
VCellScrolledView* Body(VGridView* view) { return VCellView::GetBodyView(view->GetCurrentPane()); }

// Collects the current widths from column 1 up to the count, so a stretched column appears with
// its stretched width, not its own.
std::vector<SInt16> Widths(VGridView* view) {
  std::vector<SInt16> widths;
  for (SInt32 c = 1; c <= view->GetColumnCount(); ++c)
    widths.push_back(view->GetColumnWidth(c, false));
  return widths;
}

std::vector<UInt8> Written(const VGridView& view) { return StreamBytes(view); }
// Returns the reader's result code; 0 is what an undamaged stream must give.
SInt32 ReadInto(VGridView* view, const std::vector<UInt8>& bytes) { return ReadBytes(view, bytes); }

TEST_F(GridViewTest, ANewViewHasTheDefaultsAndEveryColumnItsHeader) {
  VGridView* view = MakeView(2);
  EXPECT_EQ(view->GetColumnCount(), 2);
  EXPECT_EQ(view->GetCellViewMode(), 1);
  EXPECT_EQ(view->GetSelectionMode(), 3);
  EXPECT_TRUE(view->IsSortable());
  EXPECT_TRUE(view->HasMovableRows());
  EXPECT_EQ(view->GetHorizontalLineColor(), -1);
  // Both start at 0, so finding white in them proves that GetColors wrote to each.
  SInt32 even = 0, odd = 0;
  view->GetDefaultColors().GetColors(&even, &odd);
  EXPECT_EQ(even, 0xFFFFFF);
  EXPECT_EQ(odd, 0xFFFFFF);
  for (SInt32 c = 1; c <= 2; ++c) {
    // ASSERT ends the test here, because the next lines dereference the header and then its font.
    ASSERT_NE(view->GetGridHeader(c), nullptr);
    EXPECT_EQ(view->GetGridHeader(c)->GetColumn(), view->GetGridColumn(c));
    ASSERT_NE(view->GetGridHeader(c)->GetFont(), nullptr);
    EXPECT_EQ(view->GetGridHeader(c)->GetFont()->GetAlignment(), 0);
  }
  // Positions just outside 1 to 2 must give null rather than a neighbouring column or header.
  EXPECT_EQ(view->GetGridColumn(0), nullptr);
  EXPECT_EQ(view->GetGridColumn(3), nullptr);
  EXPECT_EQ(view->GetGridHeader(3), nullptr);
  // The header-corner gadget sits in the pane, out of sight without a
  // vertical scroll bar.
  EXPECT_EQ(view->GetCurrentPane()->GetTopRightGadget(), view->GetRightGadget());
  EXPECT_LT(view->GetRightGadget()->GetLeft(), 0);
}

TEST_F(GridViewTest, InsertingColumnsKeepsTheCountInRange) {
  // Position 0 and count 0 both insert nothing, so four columns remain. Position 99 lies past the
  // end and appends, giving five.
  const struct {
    SInt32 position, count, columns;
  } cases[] = {{0, 3, 4}, {2, 0, 4}, {99, 1, 5}, {1, 2, 6}, {3, 1, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "insert " << c.count << " at " << c.position);
    VGridView* view = MakeView(4);
    // The column pointers are kept as identities: after the insert, the same objects must be found
    // at their shifted positions.
    std::vector<VGridColumn*> before;
    for (SInt32 i = 1; i <= 4; ++i) before.push_back(view->GetGridColumn(i));
    view->InsertColumns(c.position, c.count, false);
    EXPECT_EQ(view->GetColumnCount(), c.columns);
    for (SInt32 i = 1; i <= view->GetColumnCount(); ++i) {
      ASSERT_NE(view->GetGridColumn(i), nullptr) << i;
      EXPECT_NE(view->GetGridHeader(i), nullptr) << i;
    }
    // The old columns keep their order around the new ones.
    const SInt32 at = std::min(std::max(c.position, 1), 5);
    // Taken from the expected total, not from c.count, so it is 0 where the insert is refused. For
    // one column at position 3, columns 1 and 2 stay while 3 and 4 are found at 4 and 5.
    const SInt32 added = c.columns - 4;
    for (SInt32 i = 1; i <= 4; ++i)
      EXPECT_EQ(view->GetGridColumn(i < at ? i : i + added), before[i - 1]) << i;
    // Each case needs a fresh view, so the fixture's one is deleted here, and the pointer is
    // cleared so that it does not dangle until the next MakeView or the end of the test.
    delete view_;
    view_ = nullptr;
  }
}

TEST_F(GridViewTest, DeletingColumnsEndsOrMovesTheEditedCell) {
  // The edit cell starts in row 3 of editColumn. An editAfter of 0 means that editing has ended,
  // and then the row must be 0 as well; otherwise the row stays 3. Deleting columns 1 and 2 with
  // column 4 edited leaves the edit at 4 - 2 = 2.
  const struct {
    SInt32 position, count, editColumn;
    SInt32 columns, editAfter;
  } cases[] = {
      {1, 2, 4, 3, 2},  // before the edited column: it moves down
      {3, 1, 3, 4, 0},  // the edited column itself: editing ends
      {2, 9, 5, 1, 0},  // a count past the end is cut; the edit ends
      {6, 1, 2, 5, 2},  // past the count: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "delete " << c.count << " at " << c.position);
    VGridView* view = MakeView(5);
    view->SetEditCell(c.editColumn, 3);
    view->DeleteColumns(c.position, c.count, true, true);
    EXPECT_EQ(view->GetColumnCount(), c.columns);
    EXPECT_EQ(view->GetEditColumn(), c.editAfter);
    EXPECT_EQ(view->GetEditRow(), c.editAfter == 0 ? 0 : 3);
    for (SInt32 i = 1; i <= view->GetColumnCount(); ++i) EXPECT_NE(view->GetGridColumn(i), nullptr);
    delete view_;
    view_ = nullptr;
  }
}

TEST_F(GridViewTest, TheLastVisibleColumnReachesThePanesEdge) {
  VGridView* view = MakeView(3, 300);
  // Read once and reused below; it holds until ResizeTo changes the view's width, after which the
  // body is asked again.
  const SInt32 pane = Body(view)->GetWidth();
  // Widths are set with the stretch undone, as the column sizing does.
  view->RestoreStretchedColumn();
  view->SetColumnWidth(50, 1, false);
  view->SetColumnWidth(60, 2, false);
  view->SetColumnWidth(70, 3, false);
  view->UpdateLayout(false);
  EXPECT_EQ(view->GetStretchedColumn(), 3);
  // The stretched column's own width, 70, is remembered beside the widened one, so that the
  // stretch can be undone later.
  EXPECT_EQ(view->GetStretchedColumnWidth(), 70);
  // Columns 1 and 2 take 50 + 60 = 110, and the third gets whatever the pane has left.
  EXPECT_EQ(Widths(view), (std::vector<SInt16>{50, 60, SInt16(pane - 110)}));

  // Hiding the last column moves the stretch and gives the column back its
  // width.
  view->SetColumnVisible(3, false);
  // Column 2 is now the last visible one and runs from 50 to the pane's edge; showing column 3
  // again must bring back its 60.
  EXPECT_EQ(view->GetStretchedColumn(), 2);
  EXPECT_EQ(view->GetColumnWidth(2, false), pane - 50);
  view->SetColumnVisible(3, true);
  EXPECT_EQ(view->GetStretchedColumn(), 3);
  EXPECT_EQ(view->GetColumnWidth(2, false), 60);

  // Columns wider than the pane: nothing is stretched.
  view->RestoreStretchedColumn();
  // 400 + 60 + 70 = 530 exceeds the 300 wide view, so there is no room left to hand out and column
  // 3 keeps its 70.
  view->SetColumnWidth(400, 1, false);
  view->UpdateLayout(false);
  EXPECT_EQ(view->GetStretchedColumn(), -1);
  EXPECT_EQ(view->GetColumnWidth(3, false), 70);

  // A wider view stretches the last column again to its new edge.
  view->RestoreStretchedColumn();
  view->SetColumnWidth(50, 1, false);
  // Resizing lays the columns out by itself here, with no UpdateLayout call before the stretch is
  // checked.
  view->ResizeTo(400, view->GetHeight(), false);
  EXPECT_EQ(view->GetStretchedColumn(), 3);
  EXPECT_EQ(view->GetColumnWidth(3, false), Body(view)->GetWidth() - 110);

  // No visible column: nothing to stretch.
  view->SetColumnVisible(0, false);
  // The call above passes 0 as the column, which hides them all. The two getters mark "none"
  // differently: 0 for the last visible column, -1 for the stretched one.
  EXPECT_EQ(view->GetLastVisibleColumn(), 0);
  EXPECT_EQ(view->GetStretchedColumn(), -1);
}

// A view that records what it asks its panes to scroll.
class ScrollRecordingView : public VGridView {
 public:
  using VGridView::VGridView;
  // Records the request and then passes it on, so the pane really scrolls and the view behaves as
  // it would without the recording.
  void ScrollPaneBy(SInt32 dh, SInt32 dv, SInt16 column, SInt16 row, bool redraw) override {
    scrolls.push_back({dh, dv});
    VGridView::ScrollPaneBy(dh, dv, column, row, redraw);
  }
  // One pair per request, horizontal distance first and vertical second. Tests clear it before
  // each call they measure.
  std::vector<std::pair<SInt32, SInt32>> scrolls;
};

TEST_F(GridViewTest, ScrollingBringsARowOrAColumnIntoView) {
  const VRect rect(0, 0, 200, 100);
  // A local object rather than a MakeView one, because the recording subclass is needed; it is
  // destroyed when the test body ends, before the fixture is torn down.
  ScrollRecordingView view(host_, nullptr, &rect);
  view.InsertColumns(1, 3, false);
  view.SetColumnPanesScrollBars(true, true);
  view.SetRowPanesScrollBars(true, true);
  view.SetGridRowCount(50);
  view.RestoreStretchedColumn();
  view.SetColumnWidth(40, 1, false);
  // Far wider than the 200 wide view, so this column can never be shown whole and the column cases
  // below can test which edge wins.
  view.SetColumnWidth(500, 2, false);
  view.UpdateLayout(false);
  VSplittedPane* pane = view.GetCurrentPane();
  VCellScrolledView* body = Body(&view);
  // Read after the scroll bars are set, since the distance for row 10 depends on the height the
  // body really has.
  const SInt32 height = body->GetHeight();
  using Scrolls = std::vector<std::pair<SInt32, SInt32>>;
  // Rows are 20 high, so row r starts at (r - 1) * 20. Row 4 starts at 60, which is 45 below an
  // offset of 15, and moves by 40 only. Row 10 ends at 200, so it needs 200 - height. Row 3 starts
  // at 40, which is 60 above an offset of 100.
  const struct {
    SInt32 startV, row;
    bool toTop;
    Scrolls scrolls;
  } rows[] = {
      {0, -1, false, {}},                   // no selected row: nothing
      {15, 4, true, {{0, 40}}},             // 45 below the top: whole rows of 20
      {0, 10, false, {{0, 200 - height}}},  // below the pane: its bottom comes in
      {0, 2, false, {}},                    // shown already
      {100, 3, false, {{0, -60}}},          // above the pane: its top comes in
      {0, 51, false, {}},                   // no such row
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << r.row << " from " << r.startV);
    // The start offset is set on the body and the record cleared afterwards, so the comparison
    // sees nothing but what ScrollToRow itself asks for.
    body->SetScrollV(r.startV, false, 0);
    view.scrolls.clear();
    view.ScrollToRow(pane, r.row, r.toTop, false);
    EXPECT_EQ(view.scrolls, r.scrolls);
  }
  body->SetScrollV(0, false, 0);
  // Column 1 is 40 wide, so column 2 starts at 40: reaching its left edge from 0 takes 40, and
  // going back to column 1 from there takes -40.
  const struct {
    SInt32 startH, column;
    Scrolls scrolls;
  } columns[] = {
      {0, 2, {{40, 0}}},    // wider than the pane, to the right: its left edge
      {40, 1, {{-40, 0}}},  // to the left
      {0, 1, {}},           // shown
      {0, 9, {}},           // no such column
  };
  for (const auto& c : columns) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << " from " << c.startH);
    body->SetScrollH(c.startH, false, 0);
    view.scrolls.clear();
    view.ScrollToColumn(pane, c.column, false);
    EXPECT_EQ(view.scrolls, c.scrolls);
  }
  // Without a pane nothing scrolls.
  view.scrolls.clear();
  // A null pane must be accepted by both calls, even though row 10 and column 2 exist and would
  // otherwise need scrolling.
  view.ScrollToRow(nullptr, 10, false, false);
  view.ScrollToColumn(nullptr, 2, false);
  EXPECT_TRUE(view.scrolls.empty());
}

TEST_F(GridViewTest, TheFirstSelectedRowIsTheSelectionArraysFirstTrueElement) {
  // Elements 12 and 20 are both true, so the test can tell the first selected row from a later
  // one.
  Run("BOOLEAN ARRAY(abSelected;30)");
  Run("abSelected{12}:=True");
  Run("abSelected{20}:=True");
  VGridView* view = MakeView(1, 200, 100);
  view->SetColumnPanesScrollBars(true, true);
  view->SetGridRowCount(30);
  // Handed over to the view by AdoptSelectionArray; the test must not delete it afterwards.
  auto* selection = new VGridVarData;
  Str255 name;
  VStr<31>("abSelected").ToPString(name, 31, kCharSetMacRoman);
  selection->SetVariableRef(name, 1);
  view->AdoptSelectionArray(selection);
  VCellScrolledView* body = Body(view);
  // Row -1 asks for the first selected row, which the view has to look up in the adopted array.
  view->ScrollToRow(view->GetCurrentPane(), -1, true, false);
  // Row 12 has 11 rows of 20 above it, so the offset is 220; stopping at element 20 would give
  // 380.
  EXPECT_EQ(body->GetScrollV(), 11 * 20);
}

TEST_F(GridViewTest, AWheelGoesOnlyAlongAShownScrollBar) {
  VGridView* view = MakeView(1, 200, 100);
  view->SetGridRowCount(50);
  VCellScrolledView* body = Body(view);
  VClic wheel;
  // A delta of -1 moves towards later rows, so the offset grows once the bar is shown. The same
  // event is sent twice, and the scroll bar is all that changes in between.
  wheel.wheelDelta = -1;
  view->MouseWheel(&wheel);
  EXPECT_EQ(body->GetScrollV(), 0);
  view->SetColumnPanesScrollBars(true, true);
  view->MouseWheel(&wheel);
  EXPECT_GT(body->GetScrollV(), 0);
}

TEST_F(GridViewTest, CellColoursFallBackToWhiteAndTheLooksTextColour) {
  VGridView* view = MakeView(1);
  VPainter painter(MakeWorld(4, 4), true);
  // The second argument says whether the cell is selected, and -1 means no colour of its own. An
  // unselected cell keeps a given colour, while a selected one takes the look's colours even when
  // it has its own.
  EXPECT_EQ(view->GetCellBackColor(&painter, false, -1), 0xFFFFFF);
  EXPECT_EQ(view->GetCellBackColor(&painter, false, 0x123456), 0x123456);
  EXPECT_EQ(view->GetCellTextColor(&painter, false, -1), painter.GetLookColor(63));
  EXPECT_EQ(view->GetCellTextColor(&painter, false, 0x00FF00), 0x00FF00);
  EXPECT_EQ(view->GetCellBackColor(&painter, true, 0x123456), painter.GetLookColor(30));
  EXPECT_EQ(view->GetCellTextColor(&painter, true, 0x123456), painter.GetLookColor(28));
}

TEST_F(GridViewTest, AlignmentsFollowTheValuesKind) {
  // A dialect of 0 leaves the writing direction out of it, so this table shows the plain rule:
  // kinds 2, 3, 5, 6 and 7 give 2, and the others listed, 0 included, give 1.
  const struct {
    SInt32 kind, alignment;
  } kinds[] = {{1, 1}, {2, 2}, {3, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 1}, {9, 1}, {10, 1}, {0, 1}};
  for (const auto& k : kinds)
    EXPECT_EQ(VGridView::DefaultAlignment(k.kind, 0), k.alignment) << k.kind;
  for (UInt8 type = 0; type <= 7; ++type)
    EXPECT_EQ(VGridView::AlignmentClass(type), type >= 3 && type <= 5 ? 2 : 1) << int(type);
}

TEST_F(GridViewTest, TextsAlignRightOnRightToLeftDialectsUnlessTheDatabaseKeepsThemLeft) {
  // 1025 and 1037 write right to left; 1081's script is complex but runs
  // left to right; the database's text direction 2 keeps texts left.
  const struct {
    // Kind 8 is the one that follows the direction. Under dialect 1025 it turns from 1 to 2 unless
    // textDirection is 2, while kinds 1, 3 and 9 keep their usual alignment.
    SInt32 dialect, textDirection, kind, alignment;
  } cases[] = {
      {1025, 0, 8, 2}, {1037, 1, 8, 2}, {1025, 2, 8, 1}, {1081, 0, 8, 1},
      {1033, 0, 8, 1}, {1025, 0, 1, 1}, {1025, 2, 3, 2}, {1025, 0, 9, 1},
  };
  // The parameters are shared beyond this test, so the old value is put back after the loop. The
  // checks inside are EXPECT, not ASSERT, because an early return would skip that.
  const SInt32 savedDirection = DatabaseParameters().textDirection;
  for (const auto& c : cases) {
    DatabaseParameters().textDirection = c.textDirection;
    EXPECT_EQ(VGridView::DefaultAlignment(c.kind, c.dialect), c.alignment)
        << c.dialect << " direction " << c.textDirection << " kind " << c.kind;
  }
  DatabaseParameters().textDirection = savedDirection;
}

TEST_F(GridViewTest, TheSettingsStreamRestoresTheViewAndStoresUnstretchedWidths) {
  VGridView* view = MakeView(2, 300);
  view->RestoreStretchedColumn();
  view->SetColumnWidth(50, 1, false);
  view->SetColumnWidth(70, 2, false);
  view->UpdateLayout(false);
  ASSERT_EQ(view->GetStretchedColumn(), 2);
  // Kept to show later that writing the stream, which stores the unstretched 70, does not disturb
  // the width on screen.
  const SInt16 stretched = view->GetColumnWidth(2, false);
  view->SetRowHeight(18, 0, false);
  view->SetColumnHeaderShown(true, false);
  view->SetColumnPanesScrollBars(true, true);
  view->SetSortable(false);
  view->SetSelectionMode(1);
  view->SetMovableRows(false);
  view->GetDefaultFont().SetFontSize(12);
  view->GetDefaultColors().SetColors(0x111111, 0x222222);
  view->SetLockedColumns(1);
  view->SetHorizontalLines(false);
  view->SetVerticalLineColor(0x0000FF);
  // Adopted by the view like the selection array, so it is not deleted here.
  auto* style = new VGridVarData;
  style->SetArrayName(VStr<31>("alStyles"));
  style->SetArrayScope(2);
  view->AdoptRowArray(VGridView::kRowStyleArray, style);
  VStr<63> name("Column two");
  view->GetGridColumn(2)->SetName(name);
  view->GetGridHeader(2)->SetTitle(VStr<63>("Second"));

  const std::vector<UInt8> bytes = Written(*view);
  // Writing leaves the stretch as it was.
  EXPECT_EQ(view->GetColumnWidth(2, false), stretched);

  const VRect rect(0, 0, 300, 100);
  VGridView copy(nullptr, nullptr, &rect);
  // The header height was never set on the source, so the copy must still report the look's own
  // value after reading; it is taken now for that comparison.
  const SInt16 lookHeaderHeight = copy.GetHeaderHeight(false);
  ASSERT_EQ(ReadInto(&copy, bytes), 0);
  EXPECT_EQ(copy.GetColumnCount(), 2);
  ASSERT_NE(copy.GetGridColumn(2), nullptr);
  // The stored width is the one before the stretch; read back, the column
  // is stretched again to the copy's pane (narrowed by its scroll bar).
  EXPECT_EQ(copy.GetStretchedColumn(), 2);
  EXPECT_EQ(copy.GetStretchedColumnWidth(), 70);
  // Column 1 takes 50, so column 2 fills the rest of the copy's own pane, whatever width the
  // source had.
  EXPECT_EQ(copy.GetColumnWidth(2, false), Body(&copy)->GetWidth() - 50);
  VStr<63> readName;
  copy.GetGridColumn(2)->GetName(readName);
  EXPECT_EQ(readName.CompareStrings(name, true), 0);
  VStr<63> title;
  copy.GetGridHeader(2)->GetTitle(title);
  EXPECT_EQ(title.CompareStrings(VStr<63>("Second"), true), 0);
  EXPECT_EQ(copy.GetRowHeight(0, false), 18);
  EXPECT_EQ(copy.GetHeaderHeight(false), lookHeaderHeight);
  EXPECT_TRUE(copy.IsHeaderVisible());
  EXPECT_TRUE(copy.IsColumnScrollBarVisible());
  // Bars were asked for on the column panes only, so the two settings must not be mixed up when
  // read back.
  EXPECT_FALSE(copy.IsRowScrollBarVisible());
  EXPECT_FALSE(copy.IsSortable());
  EXPECT_EQ(copy.GetSelectionMode(), 1);
  EXPECT_FALSE(copy.HasMovableRows());
  EXPECT_EQ(copy.GetDefaultFont().GetFontSize(), 12);
  EXPECT_EQ(copy.GetDefaultColors().GetOddRowColor(), 0x222222);
  EXPECT_EQ(copy.GetLockedColumns(), 1);
  EXPECT_FALSE(copy.GetHorizontalLines());
  // Only the horizontal lines were switched off, so this catches the two flags being swapped.
  EXPECT_TRUE(copy.GetVerticalLines());
  EXPECT_EQ(copy.GetVerticalLineColor(), 0x0000FF);
  ASSERT_NE(copy.GetRowArray(VGridView::kRowStyleArray), nullptr);
  EXPECT_EQ(copy.GetRowArray(VGridView::kRowStyleArray)->GetArrayScope(), 2);
  EXPECT_EQ(copy.GetRowArray(VGridView::kRowStyleArray)
                ->GetArrayName()
                .CompareStrings(VStr<31>("alStyles"), true),
            0);
  // A row array that was never adopted must come back as null, not as an empty record.
  EXPECT_EQ(copy.GetRowArray(VGridView::kRowFontColorArray), nullptr);
  // With the vertical bar and the header shown, the gadget continues the
  // header over the bar.
  EXPECT_GE(copy.GetRightGadget()->GetLeft(), 0);
  EXPECT_EQ(copy.GetRightGadget()->GetHeight(), copy.GetHeaderHeight(false));
  // Written again, the same bytes.
  EXPECT_EQ(Written(copy), bytes);
}

TEST_F(GridViewTest, DamagedSettingsStreamsLeaveAUsableView) {
  // The columns are given a binding, a title, a format and a font, so that the damage can fall on
  // filled records and not just on defaults.
  VGridView* view = MakeView(3, 300);
  Bind(view, 1, "atNames", kGridTextColumn);
  view->GetGridHeader(2)->SetTitle(VStr<63>(":1000,2"));
  VGridFormat format;
  format.SetTrueText(VStr<80>("yes"));
  view->GetGridColumn(3)->SetFormat(format, kGridFormatAll);
  VGridFont font;
  font.SetBold(true);
  view->GetGridColumn(3)->SetFont(font, kGridFontAll);
  const std::vector<UInt8> sound = Written(*view);
  platform::damage::InputDamager damager(sound, {{0, 4}}, 140);
  for (UInt32 n = 0; n < 400; ++n) {
    std::string what;
    // The description in what goes into the failure message with n, so a failing copy can be told
    // from the other 399.
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    const VRect rect(0, 0, 300, 100);
    // A new view for each copy, so that nothing left by one damaged stream affects the next. The
    // read's result is ignored: whether the stream is refused or accepted, the view must remain
    // usable.
    VGridView copy(nullptr, nullptr, &rect);
    (void)ReadInto(&copy, bytes);
    // Usable: every column has its record, and the view writes and draws.
    for (SInt32 c = 1; c <= copy.GetColumnCount(); ++c)
      ASSERT_NE(copy.GetGridColumn(c), nullptr) << what;
    (void)Written(copy);
    // Gives the view a row 1 for the DrawCell calls below.
    copy.SetGridRowCount(2);
    VPainter painter(MakeWorld(16, 16), true);
    // Caps the drawing at four columns, whatever count the stream has left in the view.
    for (SInt32 c = 1; c <= std::min<SInt32>(copy.GetColumnCount(), 4); ++c)
      copy.GetGridColumn(c)->DrawCell(&copy, &painter, c, 1, 0, 0, 16, 16, false);
    // A failure reported inside a helper does not leave this loop by itself, so it is checked here
    // and the test stops at the first bad copy.
    if (HasFailure()) {
      ADD_FAILURE() << "copy " << n << ": " << what;
      return;
    }
  }
}

}  // namespace
}  // namespace listbox::test
