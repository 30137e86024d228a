// The list editor grid over a document of a table [T]: its shape
// and lazy rebuilding, its sizes, hit zones and drop positions, the
// selection, the fonts and aggregates of the selected cells, the cells'
// texts, and its drawing (two background bands, the hidden hatch, the
// aggregates of a break cell, a golden of a whole grid).
#include "reports/quickreport/ui/CQR_BLVColumnArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/system/VSystem.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/draw/GoldenImages.h"
#include "reports/quickreport/ui/CRulerView.h"
#include "reports/quickreport/ui/QRRecordingOutputForTests.h"
#include "reports/quickreport/ui/QRReportText.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport {
namespace {

// The language (field references parse against [T]) and the
// framework started.
class LanguageAndFramework : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
};

// An output that reports a page width, as the printer output does.
class PageWidthOutput : public QRRecordingOutput {
 public:
  PageWidthOutput(CQR_Document* document, SInt32 width)
      : QRRecordingOutput(document), width_(width) {}
  SInt32 GetPageWidth() override { return width_; }

 private:
  SInt32 width_;
};

class ListGridTest : public test::QRScreenTestOn<LanguageAndFramework> {
 protected:
  void SetUp() override {
    QRScreenTestOn::SetUp();
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", kFieldAlpha);
    table->AddField("City", kFieldAlpha);
    table->AddField("Amount", kFieldReal);
    table->AddField("Count", kFieldLongint);
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "T"), 1);
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    QRScreenTestOn::TearDown();
  }

  // A list report of the fields, sorted on the columns given (1-based,
  // negative descending), measured by the measuring painter.
  std::unique_ptr<CQR_Document> MakeDocument(const std::vector<std::string>& fields,
                                             const std::vector<SInt16>& sort = {}) {
    auto doc = std::make_unique<CQR_Document>(nullptr, 1);
    doc->SetMeasure(ReportPainterMeasure());
    for (const std::string& field : fields)
      doc->InsertColumn(doc->Count(), Text(("[T]" + field).c_str()));
    EXPECT_EQ(doc->Count(), SInt32(fields.size()));
    if (!sort.empty()) doc->SetSortOrder(sort);
    return doc;
  }

  // The grid's column lefts and row tops (one more each: the right and
  // bottom ends).
  static std::vector<SInt32> ColumnEdges(const CQR_BLVColumnArray& grid) {
    std::vector<SInt32> out{0};
    for (SInt32 c = 0; c < grid.GetColumnCount(); ++c)
      out.push_back(out.back() + grid.Column(c)->width);
    return out;
  }
  static std::vector<SInt32> RowEdges(const CQR_BLVColumnArray& grid) {
    std::vector<SInt32> out{0};
    for (SInt32 r = 0; r < grid.GetRowCount(); ++r)
      out.push_back(out.back() + grid.Cell(0, r)->height);
    return out;
  }

  UInt32 PixelRGB(SInt16 h, SInt16 v) const {
    CGrafPtr saved;
    GDHandle device;
    GetGWorld(&saved, &device);
    SetGWorld(world_, nullptr);
    RGBColor c;
    GetCPixel(h, v, &c);
    SetGWorld(saved, device);
    return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
  }
  // How many pixels of the rectangle have the colour (0xRRGGBB).
  SInt32 CountPixels(const VRect& rect, UInt32 rgb) const {
    SInt32 n = 0;
    for (SInt32 y = rect.GetTop(); y < rect.GetTop() + rect.GetHeight(); ++y)
      for (SInt32 x = rect.GetLeft(); x < rect.GetLeft() + rect.GetWidth(); ++x)
        n += PixelRGB(SInt16(x), SInt16(y)) == rgb;
    return n;
  }

  static std::string Std(const VString& text) {
    char bytes[256] = {};
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    return bytes;
  }
};

TEST_F(ListGridTest, AGridHasAColumnPerReportColumnAndARowPerLineKind) {
  struct Case {
    const char* what;
    std::vector<std::string> fields;
    std::vector<SInt16> sort;
    SInt32 columns, rows;
  } cases[] = {
      {"no column", {}, {}, 1, 4},
      {"no sort", {"Name", "Amount"}, {}, 3, 4},
      {"two sort levels", {"Name", "City", "Amount", "Count"}, {2, -1}, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = MakeDocument(c.fields, c.sort);
    CQR_BLVColumnArray grid;
    grid.Rebuild(*doc, nullptr);
    ASSERT_EQ(grid.GetColumnCount(), c.columns);
    ASSERT_EQ(grid.GetRowCount(), c.rows);
    EXPECT_EQ(grid.GetStructureStamp(), doc->structureChangeCount);
    for (SInt32 col = 0; col < c.columns; ++col) {
      ASSERT_EQ(grid.Column(col)->CellCount(), c.rows);
      for (SInt32 row = 0; row < c.rows; ++row) {
        const CQR_BLVCell* cell = grid.Cell(col, row);
        const bool right = col == 0 ? dynamic_cast<const CQR_BLVCellLineHeader*>(cell) != nullptr
                           : row == 0
                               ? dynamic_cast<const CQR_BLVCellColReference*>(cell) != nullptr
                           : row == 1 ? dynamic_cast<const CQR_BLVCellColTitle*>(cell) != nullptr
                           : row == 2 ? dynamic_cast<const CQR_BLVCellData*>(cell) != nullptr
                                      : dynamic_cast<const CQR_BLVCellBreak*>(cell) != nullptr;
        EXPECT_TRUE(right) << col << "," << row;
        EXPECT_EQ(cell->selected, 0);
      }
    }
  }
}

TEST_F(ListGridTest, TheGridIsBuiltAgainOnlyWhenTheStructureChanged) {
  auto doc = MakeDocument({"Name", "City", "Amount"}, {2});
  CQR_BLVColumnArray grid;
  EXPECT_EQ(grid.GetStructureStamp(), kBLVNeverBuilt);
  CQR_BLVSelection selection;
  grid.Rebuild(*doc, &selection);
  const CQR_BLVCell* before = grid.Cell(3, 4);
  ASSERT_NE(before, nullptr);
  // A content change measures again but keeps the cells.
  doc->SetColumnTitle(0, Text("Customer name"));
  grid.Rebuild(*doc, &selection);
  EXPECT_EQ(grid.Cell(3, 4), before);
  EXPECT_EQ(grid.GetLayoutStamp(), doc->contentChangeCount);

  // A selection of the grand total of the last column no longer fits once
  // the column and the sort level go: it is cleared.
  selection.SetCell(3, 4);
  selection.ApplyToCells(grid);
  doc->DeleteColumn(2);
  doc->SetSortOrder({});
  const SInt32 contents = doc->contentChangeCount;
  EXPECT_TRUE(grid.Rebuild(*doc, &selection));
  EXPECT_EQ(doc->contentChangeCount, contents) << "the report itself did not change";
  EXPECT_EQ(grid.GetColumnCount(), 3);
  EXPECT_EQ(grid.GetRowCount(), 4);
  EXPECT_TRUE(selection.IsEmpty());
  EXPECT_EQ(selection.firstColumn, -1);
  EXPECT_EQ(selection.lastRow, -1);

  // One that still fits is kept.
  selection.SetCell(1, 3);
  doc->InsertColumn(0, Text("[T]Count"));
  EXPECT_FALSE(grid.Rebuild(*doc, &selection));
  EXPECT_TRUE(selection.IsSingleCell(1, 3));
}

TEST_F(ListGridTest, RowsTakeTheTallestCellAndColumnsTheWidest) {
  auto doc = MakeDocument({"Name", "Amount"}, {1});
  // The test font at 12 points: lines of 13. A title of two lines; the
  // second column's break line lists two aggregates.
  doc->SetColumnTitle(0, Text("First\rSecond"));
  doc->SetBreakFunctions(1, 0, kQRAggregateSum | kQRAggregateCount);
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  const SInt16 iconHeight = ReportPainterMeasure()->AggregateIconHeight();
  const SInt16 line = std::max<SInt16>(13, iconHeight);
  EXPECT_EQ(grid.Cell(1, kBLVRowTitles)->height, 2 * 13 + 3);
  EXPECT_EQ(grid.Cell(2, kBLVRowTitles)->height, 2 * 13 + 3) << "the row's tallest";
  EXPECT_EQ(grid.Cell(0, kBLVRowTitles)->height, 2 * 13 + 3) << "the line header too";
  EXPECT_EQ(grid.Cell(1, kBLVRowDetail)->height, 13 + 3);
  EXPECT_EQ(grid.Cell(1, 3)->height, 2 * line + 3);
  for (SInt32 c = 1; c <= 2; ++c) {
    for (SInt32 r = 0; r < grid.GetRowCount(); ++r)
      EXPECT_EQ(grid.Cell(c, r)->width, doc->GetColumnWidth(c - 1)) << c << "," << r;
    EXPECT_EQ(grid.Column(c)->width, doc->GetColumnWidth(c - 1));
  }
  // Every line header is as wide as the widest label.
  VStr<255> label;
  GetBLVRowLabel(*doc, 3, label);
  EXPECT_EQ(Std(label), "Break [T]Name");
  VPainter& measure = GetReportMeasurePainter();
  measure.SetSystemFont(6);
  EXPECT_EQ(grid.Column(0)->width, 4 + SInt32(measure.GetStringWidth(label)));
  const std::vector<SInt32> columns = ColumnEdges(grid);
  const std::vector<SInt32> rows = RowEdges(grid);
  EXPECT_EQ(grid.GetTotalWidth(), columns.back() + 15);
  EXPECT_EQ(grid.GetTotalHeight(), rows.back());

  // Sizes are measured only when the contents changed.
  grid.Column(1)->width = 3;
  grid.ComputeSizes(*doc);
  EXPECT_EQ(grid.Column(1)->width, 3);
  doc->MarkChanged();
  grid.ComputeSizes(*doc);
  EXPECT_EQ(grid.Column(1)->width, doc->GetColumnWidth(0));
}

// A document made without a measure keeps its automatic widths to be
// computed (-1): the grid measures them with the measuring painter rather
// than laying out columns of width -1.
TEST_F(ListGridTest, WidthsStillToBeComputedAreMeasuredForTheGrid) {
  auto doc = std::make_unique<CQR_Document>(nullptr, 1);
  doc->InsertColumn(0, Text("[T]Name"));
  ASSERT_EQ(doc->GetColumnWidth(0), -1);
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  EXPECT_GT(grid.Column(1)->width, 0);
  EXPECT_EQ(grid.Column(1)->width, doc->GetColumnWidth(0));
  auto measured = MakeDocument({"Name"});
  EXPECT_EQ(grid.Column(1)->width, measured->GetColumnWidth(0));
  EXPECT_GT(grid.Cell(1, 3)->height, 3) << "the grand total measured too";
}

TEST_F(ListGridTest, RowsNameTheirLinesStylesAndLevels) {
  auto doc = MakeDocument({"Name", "City", "Amount", "Count"}, {2, -1});
  struct Case {
    SInt32 row;
    SInt16 lineCode, styleCode, level;
    const char* label;
  } cases[] = {
      {0, 0, -1, -1, ""},
      {1, kQRLineTitle, kQRStyleTitle, -1, "Title"},
      {2, kQRLineDetail, kQRStyleDetail, -1, "Detail"},
      // The innermost level first: it breaks on the last sort entry.
      {3, 1, 2, 0, "Break [T]Name"},
      {4, 2, 3, 1, "Break [T]City"},
      {5, kQRLineGrandTotal, 4, 2, "Grand total"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(BLVRowLineCode(*doc, c.row), c.lineCode);
    EXPECT_EQ(BLVRowStyleCode(c.row), c.styleCode);
    EXPECT_EQ(BLVRowLevel(c.row), c.level);
    VStr<255> label;
    GetBLVRowLabel(*doc, c.row, label);
    EXPECT_EQ(Std(label), c.label);
  }
}

TEST_F(ListGridTest, HitZonesAtTheEdgesOfColumnsAndRows) {
  auto doc = MakeDocument({"Name", "City", "Amount"}, {1});
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  const std::vector<SInt32> x = ColumnEdges(grid);
  const std::vector<SInt32> y = RowEdges(grid);
  const SInt32 midRow2 = (y[2] + y[3]) / 2;
  const SInt32 midCol1 = (x[1] + x[2]) / 2;
  struct Case {
    const char* what;
    SInt32 h, v;
    SInt16 zone;
    SInt32 column, row;
  } cases[] = {
      {"inside", midCol1, midRow2, kBLVHitInside, 1, 2},
      {"2 pixels into column 1: its left edge is no edge", x[1] + 2, midRow2, kBLVHitInside, 1, 2},
      {"2 pixels into column 2: column 1's resize edge", x[2] + 2, midRow2, kBLVHitLeftEdge, 2, 2},
      {"3 pixels into column 2", x[2] + 3, midRow2, kBLVHitInside, 2, 2},
      {"the last 3 pixels of column 1", x[2] - 3, midRow2, kBLVHitRightEdge, 1, 2},
      {"the line headers have no edges", x[1] - 1, midRow2, kBLVHitInside, 0, 2},
      {"the top of the detail row", midCol1, y[2] + 2, kBLVHitTopEdge, 1, 2},
      {"the top of the titles is no edge", midCol1, y[1] + 1, kBLVHitInside, 1, 1},
      {"the bottom of the titles", midCol1, y[2] - 1, kBLVHitBottomEdge, 1, 1},
      {"the references have no edges", midCol1, y[1] - 1, kBLVHitInside, 1, 0},
      {"below the rows, inside a column", midCol1, y.back() + 5, kBLVHitOutside, 1, -1},
      {"below the rows, on an edge", x[3] + 1, y.back() + 5, kBLVHitLeftEdge, 3, -1},
      {"right of every column", x.back() + 1, midRow2, kBLVHitOutside, -1, -1},
      {"left of the grid", -1, midRow2, kBLVHitOutside, -1, -1},
  };
  for (const Case& c : cases) {
    SInt32 column = 99, row = 99;
    EXPECT_EQ(grid.HitTest(c.h, c.v, &column, &row), c.zone) << c.what;
    EXPECT_EQ(column, c.column) << c.what;
    EXPECT_EQ(row, c.row) << c.what;
  }
  VRect rect;
  grid.GetCellRect(2, 3, &rect);
  EXPECT_EQ(rect.GetLeft(), x[2]);
  EXPECT_EQ(rect.GetTop(), y[3]);
  EXPECT_EQ(rect.GetWidth(), x[3] - x[2]);
  EXPECT_EQ(rect.GetHeight(), y[4] - y[3]);
}

TEST_F(ListGridTest, DropPositionsBetweenAndOntoColumns) {
  auto doc = MakeDocument({"Name", "City", "Amount"});
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  const std::vector<SInt32> x = ColumnEdges(grid);
  ASSERT_GT(x[4] - x[3], 30) << "column 3 is wide enough for an inside";
  struct Case {
    const char* what;
    SInt32 h;
    SInt32 position;
  } cases[] = {
      {"inside column 3", (x[3] + x[4]) / 2, -3},
      {"11 pixels from column 3's left edge", x[3] + 11, -3},
      {"near column 3's right edge", x[4] - 5, 4},
      {"near column 3's left edge", x[3] + 5, 3},
      {"right of every column", x.back() + 40, 4},
      {"near the line headers' left edge", 2, 1},
      {"near column 1's left edge", x[1] + 2, 1},
      {"near column 1's right edge", x[2] - 2, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(grid.GetDropPosition(c.h), c.position) << c.what;
}

TEST_F(ListGridTest, HeadersSelectWholeRowsAndReferencesWholeColumns) {
  auto doc = MakeDocument({"Name", "City", "Amount"}, {1});
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  auto selectedCells = [&] {
    std::vector<std::pair<SInt32, SInt32>> out;
    for (SInt32 c = 0; c < grid.GetColumnCount(); ++c)
      for (SInt32 r = 0; r < grid.GetRowCount(); ++r)
        if (grid.Cell(c, r)->selected) out.push_back({c, r});
    return out;
  };
  using Cells = std::vector<std::pair<SInt32, SInt32>>;
  struct Case {
    const char* what;
    SInt32 c1, r1, c2, r2;
    Cells cells;
    SInt32 lastColumn, lastRow;
  } cases[] = {
      {"a line header: the row", 0, 2, 0, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}, 3, 2},
      {"a reference: the column", 2, 0, 2, 0, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}, 2, 4},
      {"a range", 1, 1, 2, 2, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, 2, 2},
      {"the corner: everything", 0, 0, 0, 0, {}, 3, 4},
      {"empty", -1, -1, -1, -1, {}, -1, -1},
  };
  for (Case& c : cases) {
    CQR_BLVSelection selection;
    selection.SetRange(c.c1, c.r1, c.c2, c.r2);
    selection.ApplyToCells(grid);
    if (c.c1 == 0 && c.r1 == 0)
      for (SInt32 col = 0; col < 4; ++col)
        for (SInt32 row = 0; row < 5; ++row) c.cells.push_back({col, row});
    EXPECT_EQ(selectedCells(), c.cells) << c.what;
    EXPECT_EQ(selection.lastColumn, c.lastColumn) << c.what;
    EXPECT_EQ(selection.lastRow, c.lastRow) << c.what;
  }
}

TEST_F(ListGridTest, FontsOfTheSelectionMergeAndChangeTogether) {
  auto doc = MakeDocument({"Name", "Amount"}, {1});
  CQR_FontInfo style;
  doc->GetFontInfo(0, kQRStyleDetail, style);
  style.fontSize = 10;
  style.style = 1 | 2;
  doc->SetFontInfo(0, kQRStyleDetail, style);
  style.fontSize = 12;
  style.style = 1;
  style.backColor = 0x00CCFFCC;
  doc->SetFontInfo(1, kQRStyleDetail, style);
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  CQR_BLVSelection selection;
  CQR_FontInfo merged;
  EXPECT_FALSE(grid.GetSelectionFont(*doc, &merged)) << "nothing selected";
  // The line header of the detail row: both detail cells; the header cell
  // itself has no font.
  selection.SetCell(0, kBLVRowDetail);
  selection.ApplyToCells(grid);
  ASSERT_TRUE(grid.GetSelectionFont(*doc, &merged));
  EXPECT_EQ(merged.fontSize, kQRMixedSize);
  EXPECT_EQ(merged.style, 1);
  EXPECT_EQ(merged.backColor, QRMixedColor);
  EXPECT_EQ(merged.fontNumber, style.fontNumber);

  // Nothing asked changes nothing; a text colour with its top byte set, a
  // size of 0 and colours of -2 are not asked for.
  const SInt32 before = doc->contentChangeCount;
  EXPECT_FALSE(grid.ApplyFontToSelection(*doc, Text(""), 0, 0, 0, -1000, 0x01000000, -2, -2));
  EXPECT_EQ(doc->contentChangeCount, before);
  // A size, italic on and bold off, a second background below -1 (none).
  EXPECT_TRUE(
      grid.ApplyFontToSelection(*doc, Text(""), 14, 2, 1, kQRJustifyCentre, 0x000000FF, -2, -7));
  for (SInt32 index = 0; index < 2; ++index) {
    CQR_FontInfo got;
    ASSERT_TRUE(doc->GetFontInfo(index, kQRStyleDetail, got));
    EXPECT_EQ(got.fontSize, 14) << index;
    EXPECT_EQ(got.style, 2) << index;
    EXPECT_EQ(got.justification, kQRJustifyCentre) << index;
    EXPECT_EQ(got.textColor, 0x000000FF) << index;
    EXPECT_EQ(got.altBackColor, kQRNoAltColor) << index;
  }
  CQR_FontInfo second;
  doc->GetFontInfo(1, kQRStyleDetail, second);
  EXPECT_EQ(second.backColor, 0x00CCFFCC) << "-2 keeps each cell's own";
  // A font name the font table does not know (its number would be 0, the
  // system font's) leaves the font; a known one gives its number and its
  // name as the table spells it.
  EXPECT_FALSE(grid.ApplyFontToSelection(*doc, Text("No Such Face"), 0, 0, 0, -1000, -1, -2, -2));
  VStr<255> mono;
  VSystem::GetFontName(4, mono);
  ASSERT_GT(mono.GetLength(), 0);
  EXPECT_TRUE(grid.ApplyFontToSelection(*doc, mono, 0, 0, 0, -1000, -1, -2, -2));
  for (SInt32 index = 0; index < 2; ++index) {
    CQR_FontInfo got;
    ASSERT_TRUE(doc->GetFontInfo(index, kQRStyleDetail, got));
    EXPECT_EQ(got.fontNumber, 4) << index;
    EXPECT_EQ(Std(got.fontName), Std(mono)) << index;
  }
  // The titles row's cells were not selected.
  CQR_FontInfo title;
  doc->GetFontInfo(0, kQRStyleTitle, title);
  EXPECT_EQ(title.fontSize, 12);
}

TEST_F(ListGridTest, AggregatesOfTheSelectedBreakCells) {
  auto doc = MakeDocument({"Name", "Amount", "Count"}, {1});
  doc->SetBreakFunctions(1, 0, kQRAggregateSum | kQRAggregateAverage);
  doc->SetBreakFunctions(2, 0, kQRAggregateSum | kQRAggregateCount);
  doc->SetBreakFunctions(1, 1, kQRAggregateSum);
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  CQR_BLVSelection selection;
  UInt8 bits = 0xEE;
  selection.SetRange(1, 1, 3, 2);
  selection.ApplyToCells(grid);
  EXPECT_FALSE(grid.GetSelectionAggregates(*doc, &bits)) << "no break cell selected";
  EXPECT_EQ(bits, 0xEE);
  selection.SetRange(2, 3, 3, 3);
  selection.ApplyToCells(grid);
  ASSERT_TRUE(grid.GetSelectionAggregates(*doc, &bits));
  EXPECT_EQ(bits, kQRAggregateSum);
  // A break cell with a text shows no aggregates: it counts as none.
  doc->SetBreakText(2, 0, Text("Total #"));
  ASSERT_TRUE(grid.GetSelectionAggregates(*doc, &bits));
  EXPECT_EQ(bits, 0);
  // Maximum on and sum off in both cells of the level; the grand total
  // is not selected.
  grid.ApplyAggregatesToSelection(*doc, kQRAggregateMaximum, kQRAggregateSum);
  EXPECT_EQ(doc->GetBreakFunctions(1, 0), kQRAggregateAverage | kQRAggregateMaximum);
  EXPECT_EQ(doc->GetBreakFunctions(2, 0), kQRAggregateCount | kQRAggregateMaximum);
  EXPECT_EQ(doc->GetBreakFunctions(1, 1), kQRAggregateSum);
}

TEST_F(ListGridTest, CellsReadAndWriteTheirTextsInTheDocument) {
  auto doc = MakeDocument({"Name", "Amount"}, {1});
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  struct Case {
    SInt32 column, row;
    const char* written;
    const char* read;  // after the write
  } cases[] = {
      {0, 1, "ignored", ""},
      {2, 0, "ignored", ""},
      {2, 1, "Total due", "Total due"},
      {2, 2, "###,##0.00", "###,##0.00"},
      {1, 3, "Customer #", "Customer #"},
      {2, 4, "All", "All"},
  };
  for (const Case& c : cases) {
    CQR_BLVCell* cell = grid.Cell(c.column, c.row);
    cell->SetText(*doc, c.column, c.row, Text(c.written));
    VStr<255> text;
    cell->GetText(*doc, c.column, c.row, text);
    EXPECT_EQ(Std(text), c.read) << c.column << "," << c.row;
  }
  VStr<255> text;
  doc->GetColumnTitle(1, text);
  EXPECT_EQ(Std(text), "Total due");
  doc->GetColumnFormat(1, text, false);
  EXPECT_EQ(Std(text), "###,##0.00");
  doc->GetBreakText(0, 0, text);
  EXPECT_EQ(Std(text), "Customer #");
  doc->GetBreakText(1, 1, text);
  EXPECT_EQ(Std(text), "All");
  CQR_FontInfo font;
  EXPECT_FALSE(grid.Cell(0, 2)->GetFont(*doc, 0, 2, font));
  EXPECT_FALSE(grid.Cell(1, 0)->GetFont(*doc, 1, 0, font));
  EXPECT_TRUE(grid.Cell(1, 4)->GetFont(*doc, 1, 4, font));
}

TEST_F(ListGridTest, BackgroundBandsTheHiddenHatchAndTheAggregateList) {
  auto doc = MakeDocument({"Name", "Amount"}, {1});
  CQR_FontInfo style;
  doc->GetFontInfo(0, kQRStyleDetail, style);
  style.backColor = 0x000000FF;     // red
  style.altBackColor = 0x00FF0000;  // blue
  doc->SetFontInfo(0, kQRStyleDetail, style);
  doc->SetColumnHidden(1, true);
  doc->SetBreakFunctions(0, 1, kQRAggregateSum | kQRAggregateCount);
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  VPainter& painter = MakeWorld(SInt16(grid.GetTotalWidth()), SInt16(grid.GetTotalHeight()));
  grid.DrawGrid(*doc, painter, nullptr, nullptr, grid.GetTotalWidth(), grid.GetTotalHeight(), 0, 0);

  // The detail cell of column 1: red above its middle, blue below.
  VRect detail;
  grid.GetCellRect(1, kBLVRowDetail, &detail);
  const SInt16 h = SInt16(detail.GetLeft() + detail.GetWidth() - 3);
  EXPECT_EQ(PixelRGB(h, SInt16(detail.GetTop() + 1)), 0xFF0000u);
  EXPECT_EQ(PixelRGB(h, SInt16(detail.GetTop() + detail.GetHeight() - 2)), 0x0000FFu);
  // Both bands share the inner rows (height - 1) between them.
  const SInt32 inner = detail.GetHeight() - 1;
  VRect band(detail.GetLeft() + detail.GetWidth() - 3, detail.GetTop() + 1, 1, inner);
  EXPECT_EQ(CountPixels(band, 0xFF0000) + CountPixels(band, 0x0000FF), inner);
  EXPECT_EQ(CountPixels(band, 0xFF0000), inner / 2);

  // The hidden column's cells carry both greys of the hatch; column 1's
  // title has neither.
  VRect hidden, shown;
  grid.GetCellRect(2, kBLVRowTitles, &hidden);
  grid.GetCellRect(1, kBLVRowTitles, &shown);
  EXPECT_GT(CountPixels(hidden, 0x808080), 0);
  EXPECT_GT(CountPixels(hidden, 0xC0C0C0), 0);
  EXPECT_EQ(CountPixels(shown, 0x808080), 0);
  // A hidden line hatches its row in every column; its line header stays.
  doc->SetColumnHidden(1, false);
  doc->SetLineHidden(kQRLineGrandTotal, true);
  grid.DrawGrid(*doc, painter, nullptr, nullptr, grid.GetTotalWidth(), grid.GetTotalHeight(), 0, 0);
  for (SInt32 column = 0; column < 3; ++column) {
    VRect total;
    grid.GetCellRect(column, grid.GetRowCount() - 1, &total);
    EXPECT_EQ(CountPixels(total, 0x808080) > 0, column > 0) << column;
  }
  EXPECT_EQ(CountPixels(hidden, 0x808080), 0) << "the column is shown again";

  // The grand total of column 1 lists its two aggregates by name, one
  // above the other; the break line with a text shows it alone.
  std::vector<std::string> texts;
  for (const Drawn& d : DrawnTexts()) texts.push_back(d.text);
  const auto sum = std::find(texts.begin(), texts.end(), "Sum");
  ASSERT_NE(sum, texts.end());
  EXPECT_EQ(*(sum + 1), "Count");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Average"), 0);
}

TEST_F(ListGridTest, SelectedCellsAreInvertedAndHeadersPressed) {
  auto doc = MakeDocument({"Name"});
  CQR_BLVColumnArray grid;
  grid.Rebuild(*doc, nullptr);
  VPainter& painter = MakeWorld(SInt16(grid.GetTotalWidth()), SInt16(grid.GetTotalHeight()));
  CQR_BLVSelection selection;
  grid.DrawGrid(*doc, painter, nullptr, &selection, grid.GetTotalWidth(), grid.GetTotalHeight(), 0,
                0);
  VRect detail;
  grid.GetCellRect(1, kBLVRowDetail, &detail);
  const SInt16 h = SInt16(detail.GetLeft() + detail.GetWidth() / 2);
  const SInt16 v = SInt16(detail.GetTop() + detail.GetHeight() - 2);
  const UInt32 plain = PixelRGB(h, v);
  EXPECT_EQ(plain, 0xFFFFFFu) << "the default white background";
  selection.SetCell(1, kBLVRowDetail);
  selection.ApplyToCells(grid);
  grid.DrawGrid(*doc, painter, nullptr, &selection, grid.GetTotalWidth(), grid.GetTotalHeight(), 0,
                0);
  EXPECT_NE(PixelRGB(h, v), plain);
}

// Two columns sorted on the first, with a title of two lines, a centred
// amount, an average and a sum listed, the second column's titles hidden,
// a page width of 100 and the ruler in points.
TEST_F(ListGridTest, TheGridMatchesTheGolden) {
  auto doc = MakeDocument({"Name", "Amount"}, {1});
  doc->SetOutput(std::unique_ptr<CQR_Output>(new PageWidthOutput(doc.get(), 100)));
  doc->SetColumnTitle(0, Text("Name of\rcustomer"));
  CQR_FontInfo style;
  doc->GetFontInfo(1, kQRStyleDetail, style);
  style.justification = kQRJustifyCentre;
  style.altBackColor = 0x00E0E0FF;
  doc->SetFontInfo(1, kQRStyleDetail, style);
  doc->SetBreakFunctions(1, 0, kQRAggregateAverage | kQRAggregateSum);
  doc->SetBreakText(0, 0, Text("By #"));
  doc->SetLineHidden(kQRLineTitle, true);
  CQR_BLVColumnArray grid;
  CQR_BLVSelection selection;
  selection.SetCell(1, 4);
  grid.Rebuild(*doc, &selection);
  selection.ApplyToCells(grid);
  CRulerView ruler;
  VPainter& painter = MakeWorld(200, 130);
  grid.DrawGrid(*doc, painter, &ruler, &selection, 200, 130, 0, 0);
  platform::draw::test::ExpectPortMatchesGolden(world_, "list-grid", test::kQRGoldenFolder);
}

TEST_F(ListGridTest, NothingIsDrawnWhileTheDocumentLoads) {
  auto doc = MakeDocument({"Name"});
  CQR_BLVColumnArray grid;
  MakeWorld(60, 60);
  doc->loading = 1;
  grid.DrawGrid(*doc, *painter_, nullptr, nullptr, 60, 60, 0, 0);
  EXPECT_TRUE(platform::sim::PortDrawLog(world_).empty());
  EXPECT_EQ(grid.GetColumnCount(), 0) << "not even built";
}

}  // namespace
}  // namespace quickreport
