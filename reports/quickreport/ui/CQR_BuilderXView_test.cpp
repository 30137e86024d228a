// The cross-table editor over a cross table of [T]: what its nine cells
// measure and edit, the layout's widths, hit zones, the selection rule of
// a click, the aggregate and font commands on the selected cells, the
// inner border options and the drop positions.
#include "reports/quickreport/ui/CQR_BuilderXView.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "framework/system/VShape.h"
#include "language/core/VariableAccess.h"
#include "platform/draw/GoldenImages.h"
#include "reports/quickreport/QRBorders.h"
#include "reports/quickreport/ui/CQR_BuilderListView.h"
#include "reports/quickreport/ui/QRBuilderTestSupport.h"

namespace quickreport {
namespace {

class CrossEditorTest : public test::QRBuilderTest {
 protected:
  CQR_BuilderXView& MakeView(const char* columns = "[T]City", const char* rows = "[T]Name",
                             const char* data = "[T]Amount") {
    CQR_BuilderPlugin& window = MakeCrossWindow(columns, rows, data);
    CQR_BuilderXView& view = *window.GetCrossView();
    view.Layout();
    return view;
  }
  static VPoint CenterOf(CQR_BuilderXView& view, SInt32 index) {
    VRect rect;
    view.GetCellRect(index, &rect);
    return VPoint(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
  }
  static std::set<SInt32> Selected(const CQR_BuilderXView& view) {
    std::set<SInt32> out;
    for (SInt32 i = 0; i < kXCellCount; ++i)
      if (view.IsCellSelected(i)) out.insert(i);
    return out;
  }
};

TEST_F(CrossEditorTest, TheGrandTotalMeasuresNothingUntilTheRowTotalsAggregate) {
  CQR_BuilderXView& view = MakeView();
  CQR_Document& doc = *view.GetDocument();
  CQR_BLVCell& grand = *view.Cell(kXCellGrandTotal);
  grand.Measure(doc, 2, 2);
  EXPECT_EQ(grand.width, 0);
  EXPECT_EQ(grand.height, 0);
  // Aggregates of the column totals alone do not make it appear.
  doc.SetBreakFunctions(1, 2, 1);
  grand.Measure(doc, 2, 2);
  EXPECT_EQ(grand.width, 0);

  doc.SetBreakFunctions(2, 1, 1);
  grand.Measure(doc, 2, 2);
  EXPECT_GT(grand.width, 0);
  EXPECT_GT(grand.height, 0);
  // It reads the column totals' line: its list is as tall as theirs.
  CQR_BLVCell& columnTotals = *view.Cell(kXCellColumnTotals);
  columnTotals.Measure(doc, 2, 1);
  EXPECT_EQ(grand.height, columnTotals.height);
}

TEST_F(CrossEditorTest, AnAutomaticColumnIsNeverNarrowerThan40) {
  // One-letter sources and no titles: the cells of grid column 0 (the
  // corner, the row source, the total row's empty title) are all narrow.
  CQR_BuilderXView& view = MakeView("[T]A", "[T]A", "[T]A");
  CQR_Document& doc = *view.GetDocument();
  ASSERT_TRUE(doc.IsAutoWidth(0));
  for (SInt32 r = 0; r < 3; ++r) {
    view.Cell(3 * r)->Measure(doc, r, 0);
    EXPECT_LT(view.Cell(3 * r)->width, kXMinimumAutoWidth) << "row " << r;
  }
  // Cells are measured again at every layout; the column keeps 40.
  doc.MarkChanged();
  view.Layout();
  EXPECT_EQ(view.GetColumnWidth(0), kXMinimumAutoWidth);
  for (SInt32 c = 1; c < 3; ++c) EXPECT_GE(view.GetColumnWidth(c), kXMinimumAutoWidth);
  EXPECT_EQ(view.GetTotalWidth(),
            view.GetColumnWidth(0) + view.GetColumnWidth(1) + view.GetColumnWidth(2));

  // A width of its own is taken as it is, narrower or not.
  const SInt32 w0 = view.GetColumnWidth(0), w2 = view.GetColumnWidth(2);
  view.SetColumnWidth(1, 25);
  EXPECT_FALSE(doc.IsAutoWidth(1));
  EXPECT_EQ(view.GetColumnWidth(1), 25);
  EXPECT_EQ(view.GetTotalWidth(), w0 + 25 + w2);
  for (SInt32 r = 0; r < 3; ++r) EXPECT_EQ(view.Cell(3 * r + 1)->width, 25);
}

TEST_F(CrossEditorTest, RowsTakeTheirTallestCellAndTheHitTestFindsCellsAndEdges) {
  CQR_BuilderXView& view = MakeView();
  for (SInt32 r = 0; r < 3; ++r) {
    SInt16 tallest = 0;
    for (SInt32 c = 0; c < 3; ++c) tallest = std::max(tallest, view.Cell(3 * r + c)->height);
    for (SInt32 c = 0; c < 3; ++c) EXPECT_EQ(view.Cell(3 * r + c)->height, tallest);
  }
  const SInt32 w0 = view.GetColumnWidth(0), w1 = view.GetColumnWidth(1);
  const SInt32 h0 = view.Cell(0)->height;
  struct Case {
    SInt32 h, v;
    SInt16 zone;
    SInt32 index;
  };
  const std::vector<Case> cases = {
      {w0 / 2, h0 + 2, kBLVHitInside, kXCellRowSource},
      // Only the grid's first edge is a left edge: near a later one the
      // column before it is found first, at its right edge.
      {2, 1, kBLVHitLeftEdge, kXCellCorner},
      {w0 - 1, 1, kBLVHitRightEdge, kXCellCorner},
      {w0 + 2, 1, kBLVHitRightEdge, kXCellCorner},
      {w0 + 4, 1, kBLVHitInside, kXCellColumnSource},
      {w0 + w1 / 2, h0 + 2, kBLVHitInside, kXCellCrossing},
      {view.GetTotalWidth() + 2, 1, kBLVHitRightEdge, kXCellColumnTotalTitle},
      {view.GetTotalWidth() + 3, 1, kBLVHitOutside, -1},
      {5, view.GetTotalHeight() + 1, kBLVHitOutside, -1},
      {-1, 5, kBLVHitOutside, -1},
  };
  for (const Case& c : cases) {
    SInt32 index = 99;
    EXPECT_EQ(view.HitTest(VPoint(c.h, c.v), &index), c.zone) << c.h << "," << c.v;
    EXPECT_EQ(index, c.index) << c.h << "," << c.v;
  }
  VRect none;
  view.GetCellRect(kXCellCount, &none);
  EXPECT_EQ(none.GetWidth(), 0);

  // The help tip: a column edge, or the inside of a selected title or
  // crossing cell.
  EXPECT_EQ(view.GetHelpId(VPoint(w0 - 1, view.GetRulerHeight() + 1)), kQRHelpColumnEdge);
  EXPECT_EQ(view.GetHelpId(CenterOf(view, kXCellColumnTotalTitle)), 0);
  view.HandleClickAt(CenterOf(view, kXCellColumnTotalTitle), false, false, false);
  EXPECT_EQ(view.GetHelpId(CenterOf(view, kXCellColumnTotalTitle)), kQRHelpEditableCell);
  view.HandleClickAt(CenterOf(view, kXCellColumnSource), false, false, false);
  EXPECT_EQ(view.GetHelpId(CenterOf(view, kXCellColumnSource)), 0);
}

TEST_F(CrossEditorTest, AColumnEdgeDraggedResizesTheCrossColumn) {
  CQR_BuilderXView& view = MakeView();
  CQR_Document& doc = *view.GetDocument();
  const SInt32 w0 = view.GetColumnWidth(0), w1 = view.GetColumnWidth(1);
  const VPoint edge(w0 + w1 - 1, view.GetRulerHeight() + 2);
  ASSERT_EQ(view.GetResizeColumn(edge), 1);
  CQR_ColResizeDragger dragger(&view, window_.get(), nullptr);
  dragger.BeginAt(edge);
  dragger.TrackTo(VPoint(edge.GetX() + 12, edge.GetY()));
  EXPECT_EQ(view.GetColumnWidth(1), w1 + 12);
  EXPECT_EQ(doc.GetColumnWidth(1), w1 + 12);
  EXPECT_FALSE(doc.IsAutoWidth(1));
  // Far above the edge the width goes back to where it started.
  dragger.TrackTo(VPoint(edge.GetX() + 12, edge.GetY() - 30));
  EXPECT_EQ(view.GetColumnWidth(1), w1);
  // Never below 10.
  dragger.TrackTo(VPoint(edge.GetX() - 500, edge.GetY()));
  EXPECT_EQ(view.GetColumnWidth(1), 10);
  EXPECT_EQ(view.GetTotalWidth(), w0 + 10 + view.GetColumnWidth(2));
}

TEST_F(CrossEditorTest, AClickSelectsByTheCrossRules) {
  CQR_BuilderXView& view = MakeView();
  struct Case {
    SInt32 clicked;  // -1: outside the grid
    std::set<SInt32> selected;
  };
  const std::vector<Case> cases = {
      {kXCellCrossing, {4}},        {kXCellCorner, {1, 2, 3, 4, 5, 6, 7, 8}},
      {kXCellColumnTotals, {7, 8}}, {kXCellGrandTotal, {7, 8}},
      {kXCellRowTotalTitle, {6}},   {-1, {}},
  };
  for (const Case& c : cases) {
    const VPoint point =
        c.clicked >= 0 ? CenterOf(view, c.clicked) : VPoint(view.GetTotalWidth() + 50, 5);
    view.HandleClickAt(point, false, false, false);
    EXPECT_EQ(Selected(view), c.selected) << "clicked " << c.clicked;
  }
}

TEST_F(CrossEditorTest, AggregateCommandsActOnTheColumnTotalsOnly) {
  CQR_BuilderXView& view = MakeView();
  CQR_Document& doc = *view.GetDocument();
  view.HandleClickAt(CenterOf(view, kXCellColumnTotals), false, false, false);
  ASSERT_EQ(Selected(view), (std::set<SInt32>{7, 8}));
  // A command's value is its mark, which each command's states rewrite:
  // the value is set just before the command, as a button's click does.
  ASSERT_NE(CommandWithValue(kQRCmdSum, 1), nullptr);
  EXPECT_TRUE(view.DoCommand(kQRCmdSum, 0));
  ASSERT_NE(CommandWithValue(kQRCmdCount, 1), nullptr);
  EXPECT_TRUE(view.DoCommand(kQRCmdCount, 0));
  EXPECT_EQ(doc.GetBreakFunctions(1, 2), 1 | 16);
  // Neither the crossing nor the row totals changed, and the grand total
  // (which has no aggregates of its own) still shows nothing.
  EXPECT_EQ(doc.GetBreakFunctions(1, 1), 0);
  EXPECT_EQ(doc.GetBreakFunctions(2, 1), 0);
  EXPECT_EQ(static_cast<CQR_XBreakCell*>(view.Cell(kXCellGrandTotal))->EffectiveLine(doc), -1);

  // The mark is the AND of the selected aggregate cells.
  view.UpdateCommands();
  EXPECT_EQ(window_->FindWindowCommand(kQRCmdSum)->GetLongValue(), 1);
  view.HandleClickAt(CenterOf(view, kXCellCorner), false, false, false);
  view.UpdateCommands();
  EXPECT_EQ(window_->FindWindowCommand(kQRCmdSum)->GetLongValue(), 0);

  // A value cleared takes the bit away.
  view.HandleClickAt(CenterOf(view, kXCellColumnTotals), false, false, false);
  CommandWithValue(kQRCmdSum, 0);
  view.DoCommand(kQRCmdSum, 0);
  EXPECT_EQ(doc.GetBreakFunctions(1, 2), 16);
}

TEST_F(CrossEditorTest, CellsEditWhatTheyShow) {
  CQR_BuilderXView& view = MakeView();
  CQR_Document& doc = *view.GetDocument();
  struct Case {
    SInt32 index;
    const char* text;
    std::string format0, format1, format2, columnTotalTitle, rowTotalTitle;
  };
  // Each case stores its text into a fresh cross table's cell.
  const std::vector<Case> cases = {
      {kXCellColumnSource, "###", "###", "", "", "", ""},
      {kXCellRowSource, "##0", "", "##0", "", "", ""},
      {kXCellCrossing, "0.00", "", "", "0.00", "", ""},
      {kXCellColumnTotalTitle, "All cities", "", "", "", "All cities", ""},
      {kXCellRowTotalTitle, "All names", "", "", "", "", "All names"},
      {kXCellRowTotals, "ignored", "", "", "", "", ""},
      {kXCellColumnTotals, "ignored", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    for (SInt32 col = 0; col < 3; ++col) doc.SetColumnFormat(col, Text(""));
    doc.SetBreakText(2, 0, Text(""));
    doc.SetBreakText(0, 2, Text(""));
    view.Cell(c.index)->SetText(doc, c.index % 3, c.index / 3, Text(c.text));
    VStr<255> out;
    doc.GetColumnFormat(0, out, false);
    EXPECT_EQ(Std(out), c.format0) << c.index;
    doc.GetColumnFormat(1, out, false);
    EXPECT_EQ(Std(out), c.format1) << c.index;
    doc.GetColumnFormat(2, out, false);
    EXPECT_EQ(Std(out), c.format2) << c.index;
    doc.GetBreakText(2, 0, out);
    EXPECT_EQ(Std(out), c.columnTotalTitle) << c.index;
    doc.GetBreakText(0, 2, out);
    EXPECT_EQ(Std(out), c.rowTotalTitle) << c.index;
    // What a cell edits it shows back.
    if (c.index != kXCellRowTotals && c.index != kXCellColumnTotals) {
      view.Cell(c.index)->GetText(doc, c.index % 3, c.index / 3, out);
      EXPECT_EQ(Std(out), c.text) << c.index;
    }
  }
}

TEST_F(CrossEditorTest, TheColumnTotalsStyleIsSharedWithTheLastColumn) {
  CQR_BuilderXView& view = MakeView();
  CQR_Document& doc = *view.GetDocument();
  view.HandleClickAt(CenterOf(view, kXCellColumnTotals), false, false, false);
  ASSERT_NE(CommandWithValue(kQRCmdBold, 1), nullptr);
  EXPECT_TRUE(view.DoCommand(kQRCmdBold, 0));
  CQR_FontInfo style;
  ASSERT_TRUE(doc.GetFontInfo(1, 4, style));
  EXPECT_EQ(style.style & 1, 1);
  ASSERT_TRUE(doc.GetFontInfo(2, 4, style));
  EXPECT_EQ(style.style & 1, 1);
  // The crossing's style was not selected.
  ASSERT_TRUE(doc.GetFontInfo(1, 3, style));
  EXPECT_EQ(style.style & 1, 0);
  // A size command applies its number.
  EXPECT_TRUE(view.DoCommand(kQRCmdSizeFirst + 18, 0));
  ASSERT_TRUE(doc.GetFontInfo(1, 4, style));
  EXPECT_EQ(style.fontSize, 18);
}

TEST_F(CrossEditorTest, InnerBordersFollowTheSelectedBox) {
  CQR_BuilderXView& view = MakeView();
  struct Case {
    SInt32 clicked;
    bool vertical, horizontal;
  };
  const std::vector<Case> cases = {
      {kXCellCorner, true, true},         // cells 1 to 8
      {kXCellColumnSource, true, false},  // column 1 of row 0
      {kXCellCrossing, true, true},       // the middle
      {kXCellColumnTotals, true, false},  // columns 1 and 2 of row 2
      {kXCellRowSource, false, true},     // column 0 of row 1
  };
  for (const Case& c : cases) {
    view.HandleClickAt(CenterOf(view, c.clicked), false, false, false);
    bool vertical = false, horizontal = false;
    view.GetInnerBorderOptions(&vertical, &horizontal);
    EXPECT_EQ(vertical, c.vertical) << c.clicked;
    EXPECT_EQ(horizontal, c.horizontal) << c.clicked;
  }
}

TEST_F(CrossEditorTest, DropsGoOnlyOnTheThreeSources) {
  CQR_BuilderXView& view = MakeView();
  struct Case {
    SInt32 index;
    SInt32 position;
  };
  const std::vector<Case> cases = {
      {kXCellColumnSource, -1},    {kXCellRowSource, -2}, {kXCellCrossing, -3},
      {kXCellColumnTotalTitle, 0}, {kXCellRowTotals, 0},  {kXCellGrandTotal, 0},
  };
  for (const Case& c : cases) {
    view.DrawDragFeedback(nullptr, CenterOf(view, c.index), 3, nullptr, nullptr);
    EXPECT_EQ(view.GetMarkerPosition(), -(c.index + 1)) << c.index;
    EXPECT_EQ(view.CanAcceptDrag(nullptr, nullptr), c.position != 0) << c.index;
    EXPECT_EQ(view.GetDropPosition(), c.position) << c.index;
  }
  // Leaving erases the marker and forgets the position.
  view.DrawDragFeedback(nullptr, CenterOf(view, kXCellCrossing), 1, nullptr, nullptr);
  EXPECT_EQ(view.GetMarkerPosition(), 0);
  EXPECT_EQ(view.GetDropPosition(), 0);
}

TEST_F(CrossEditorTest, ColumnCommandsOfTheListAreAcceptedAndChangeNothing) {
  CQR_BuilderXView& view = MakeView();
  CQR_Document& doc = *view.GetDocument();
  view.HandleClickAt(CenterOf(view, kXCellCrossing), false, false, false);
  const SInt32 before = doc.structureChangeCount;
  for (SInt32 command : {SInt32(kQRCmdInsertColumn), SInt32(kQRCmdDeleteColumns),
                         SInt32(kQRCmdHide), SInt32(kQRCmdMoveLeft), SInt32(kQRCmdMoveRight)}) {
    EXPECT_TRUE(view.DoCommand(command, 0)) << command;
  }
  EXPECT_EQ(doc.Count(), 3);
  EXPECT_EQ(doc.structureChangeCount, before);
  // The formula editor refuses here: OK is 0 and the source stays.
  ProcessOKValue() = 1;
  EXPECT_TRUE(view.DoCommand(kQRCmdEditFormula, 0));
  EXPECT_EQ(ProcessOKValue(), 0);
  VStr<255> source;
  doc.GetColumnSourceText(2, source, false);
  EXPECT_EQ(Std(source), "[T]Amount");
}

TEST_F(CrossEditorTest, TheBordersAndFormattingDialogsCancelledChangeNothing) {
  CQR_BuilderXView& view = MakeView();
  CQR_Document& doc = *view.GetDocument();
  QRBorderSet before;
  ASSERT_TRUE(doc.GetBorders(1, 2, before));
  view.HandleClickAt(CenterOf(view, kXCellCorner), false, false, false);
  ProcessOKValue() = 1;
  EXPECT_TRUE(view.DoCommand(kQRCmdBorders, 0));
  EXPECT_EQ(ProcessOKValue(), 0);
  QRBorderSet after;
  ASSERT_TRUE(doc.GetBorders(1, 2, after));
  EXPECT_TRUE(SameBorderSets(before, after));

  // The automatic formatting's dialog, cancelled, leaves OK 0 as well.
  ProcessOKValue() = 1;
  EXPECT_TRUE(view.DoCommand(kQRCmdAutoFormat, 0));
  EXPECT_EQ(ProcessOKValue(), 0);
}

TEST_F(CrossEditorTest, TheCrossGridMatchesTheGolden) {
  CQR_BuilderXView& view = MakeView();
  CQR_Document& doc = *view.GetDocument();
  // Aggregates in the crossing and the row totals (the grand total then
  // shows), titles of both totals, the crossing selected.
  doc.SetBreakFunctions(1, 1, kQRAggregateSum | kQRAggregateCount);
  doc.SetBreakFunctions(2, 1, kQRAggregateSum);
  doc.SetBreakText(2, 0, Text("All"));
  doc.SetBreakText(0, 2, Text("Total"));
  view.HandleClickAt(CenterOf(view, kXCellCrossing), false, false, false);
  VPainter& painter = MakeWorld(200, 110);
  view.Draw(&painter);
  platform::draw::test::ExpectPortMatchesGolden(world_, "cross-grid", test::kQRGoldenFolder);

  // Nothing is drawn while the document loads.
  MakeWorld(200, 110);
  doc.loading = 1;
  view.Draw(painter_.get());
  doc.loading = 0;
  EXPECT_TRUE(platform::sim::PortDrawLog(world_).empty());
}

}  // namespace
}  // namespace quickreport
