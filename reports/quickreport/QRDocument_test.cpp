/*
 * Drives a quick report document through its public operations and checks what it then holds:
 * columns, break lines, sort list, formats, styles, bands and accumulated values. The fixture
 * opens one table and a resource file of string lists, then gives each test a new document with a
 * measure of fixed character sizes and an owner that records notices. Tests change the document
 * and read it back through its getters or straight from its columns. One shared check ties the
 * break lines to the sort list, and the last test repeats it after each random step. Expected
 * widths, heights and numbers rest on the fixture's values, so a change there moves them too.
 */
#include "reports/quickreport/QRDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VHour.h"
#include "framework/core/VLong.h"
#include "framework/core/VReal.h"
#include "framework/core/VValue.h"
#include "framework/system/HostVariable.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Resources.h"
#include "reports/quickreport/QRChunksForTests.h"
#include "shell/ApplicationTestFiles.h"

namespace quickreport {
namespace {

using test::DocText;
using test::Text;

// Widths of 5 points a character of the widest paragraph, lines of the
// font size + 3 points, an aggregate icon of 16 by 20.
class FakeMeasure : public QRTextMeasure {
 public:
  // Character 13 ends a paragraph: it puts the run back to 0 while the widest run so far stays.
  // Positions count from 1. "Total", a return and "of the year" give runs of 5 and 11, so the
  // width is 55; an empty text gives 0.
  SInt32 TextWidth(const CQR_FontInfo& /*style*/, const VString& text) const override {
    SInt32 widest = 0, run = 0;
    for (SInt32 i = 1; i <= text.GetLength(); ++i) {
      run = text.GetUniChar(i) == 13 ? 0 : run + 1;
      widest = std::max(widest, run);
    }
    return 5 * widest;
  }
  SInt16 LineHeight(const CQR_FontInfo& style) const override { return SInt16(style.fontSize + 3); }
  SInt16 AggregateIconWidth() const override { return 16; }
  SInt16 AggregateIconHeight() const override { return 20; }
};

// Keeps what the document reports to its owner. The count covers the fixture's own edits as well,
// so tests compare it before and after a change. The kinds stay in the order of the calls,
// beginning with the one made while the document is constructed.
class CountingOwner : public QRDocumentOwner {
 public:
  void DocumentChanged(const CQR_Document& /*document*/) override { ++changes; }
  void ShowEditorForKind(SInt32 kind) override { shownKinds.push_back(kind); }
  int changes = 0;
  std::vector<SInt32> shownKinds;
};

// [Products]: Name (alpha), Price (real), Made (date), Photo (picture),
// Lines (a subtable of Qty); the format lists and aggregate labels of the
// application's resources.
class QRDocumentTest : public language::test::ProcessLanguageFixture {
 protected:
  // The order matters: the host is reset before the framework starts on it, and the table and the
  // resource file are open before the document that refers to them is made.
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", kFieldAlpha);
    table->AddField("Price", kFieldReal);
    table->AddField("Made", kFieldDate);
    table->AddField("Photo", kFieldPicture);
    table->AddField("Lines", 7);
    auto lines = std::make_unique<TableStructure>();
    lines->AddField("Qty", 9);
    // Fields are numbered from 1 in the order they were added, so 5 is Lines. That is why the
    // reference [Products]Lines'Qty is expected as field 5, subfield 1.
    table->SetSubtable(5, std::move(lines));
    // The list must have been empty: the field references below expect [Products] to be table 1,
    // and the document is made with that number.
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "Products"), 1);
    using shell::test::MakeStringList;
    // The lengths of these lists are part of the tests. Number 73 has five entries, so date format
    // 5 is accepted and 6 refused; 75 has two, so picture format 3 is refused. "Deviation", with
    // nine characters, is the widest label of 135 and measures 45.
    folder_.WriteResourceFile(
        "app.rsrc",
        {{'STR#', 73, MakeStringList({"d1", "d2", "d3", "d4", "Long date"})},
         {'STR#', 75, MakeStringList({"Truncated", "Scaled"})},
         {'STR#', 148, MakeStringList({"h:mm"})},
         {'STR#', 135, MakeStringList({"Sum", "Average", "Min", "Max", "Count", "Deviation"})}});
    resFile_ = platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm);
    ASSERT_GT(resFile_, 0);
    doc_ = std::make_unique<CQR_Document>(&owner_, 1);
    doc_->SetMeasure(&measure_);
  }
  // The document goes first, while the tables and resources it was made with are still there. The
  // guard skips the resource file when a test has closed it and set the number to 0. The table
  // list outlives the test, so it is emptied to let the next one append its table as number 1.
  void TearDown() override {
    doc_.reset();
    if (resFile_ > 0) CloseResFile(resFile_);
    OpenTableStructures().Clear();
    ProcessLanguageFixture::TearDown();
  }

  // Columns of the named fields, in order.
  void AddColumns(const std::vector<std::string>& references) {
    // Inserting at the current count puts each column last, so the columns keep the order of the
    // list. A refused reference would add nothing, which the count below catches. That assertion
    // leaves this helper only; the calling test would still run on.
    for (const std::string& r : references) doc_->InsertColumn(doc_->Count(), DocText(r));
    ASSERT_EQ(doc_->Count(), SInt32(references.size()));
  }

  // Levels count from 0 here, the innermost break first and the grand total last. The text starts
  // empty for each call, so a level that does not exist reads as "".
  std::string BreakText(SInt32 column, SInt16 level) {
    VStr<255> out;
    doc_->GetBreakText(column, level, out);
    return Text(out);
  }

  std::vector<SInt16> SortList() const { return doc_->sortList; }

  // Every column has one break line per sort entry plus the grand total,
  // and every sort entry names a column.
  ::testing::AssertionResult Consistent() const {
    // The level count is held to the sort list only for a list report that has columns. A cross
    // table keeps three levels whatever it sorts on, and an empty list may have no entries to
    // compare. The line count of each column is checked for both kinds.
    const CQR_Document& d = *doc_;
    if (d.reportKind == kQRListReport && d.Count() > 0 &&
        d.breakLevelCount != SInt16(d.sortList.size() + 1))
      return ::testing::AssertionFailure()
             << "levels " << d.breakLevelCount << " for " << d.sortList.size() << " entries";
    for (SInt32 c = 0; c < d.Count(); ++c)
      if (d.Column(c)->GetBreakLineCount() != d.breakLevelCount)
        return ::testing::AssertionFailure()
               << "column " << c << " has " << d.Column(c)->GetBreakLineCount() << " lines";
    // An entry is a column number from 1, with a sign that is set aside here. With three columns,
    // -3 passes, while 0 and 4 name no column and fail.
    for (SInt16 e : d.sortList) {
      const SInt16 m = SInt16(e < 0 ? -e : e);
      if (m < 1 || m > d.Count()) return ::testing::AssertionFailure() << "entry " << e;
    }
    return ::testing::AssertionSuccess();
  }

  shell::test::ScratchFolder folder_;
  SInt16 resFile_ = 0;
  FakeMeasure measure_;
  CountingOwner owner_;
  // Declared after the measure and the owner because it holds the addresses of both: members are
  // destroyed in reverse order, so the document would go before them.
  std::unique_ptr<CQR_Document> doc_;
};

TEST_F(QRDocumentTest, ANewDocumentIsAnEmptyListReport) {
  EXPECT_EQ(doc_->Count(), 0);
  EXPECT_EQ(doc_->reportKind, kQRListReport);
  // One level without a sort entry: the grand total, which is there even before the first column.
  EXPECT_EQ(doc_->breakLevelCount, 1);
  EXPECT_EQ(doc_->headerHeight, 25);
  EXPECT_EQ(doc_->footerHeight, 25);
  EXPECT_EQ(doc_->modified, 0);
  EXPECT_EQ(doc_->showPrintDialog, 1);
  EXPECT_EQ(owner_.shownKinds, std::vector<SInt32>({kQRListReport}));
}

TEST_F(QRDocumentTest, FormatsSuitTheColumnsType) {
  AddColumns({"[Products]Name", "[Products]Made", "[Products]Photo"});
  struct Case {
    SInt32 column;
    std::string format;
    bool accepted;
    std::string resolved;  // GetFormat with resolve
    std::string plain;     // and without
  };
  // A format of one character stands for its code as a number in the list of the column's type. On
  // the date column, code 5 is accepted and reads "Long date" when resolved, "5" when not. On the
  // text column the same code is stored too, but with no list to look in it resolves to nothing.
  const Case cases[] = {
      {1, "\x05", true, "Long date", "5"},  // string 5 of 'STR#' 73
      {1, "\x06", false, "", ""},           // the list has five
      {1, "ab", false, "", ""},             // two characters on a date
      {2, "\x02", true, "Scaled", "2"},     // pictures: 'STR#' 75
      {2, "\x03", false, "", ""},
      {0, "###,##0", true, "###,##0", "###,##0"},
      {0, "\x05", true, "", "5"},  // a text column has no list
  };
  for (const Case& c : cases) {
    // A refused format leaves the stored one alone, so the field is emptied before each case.
    // Otherwise the format accepted by an earlier case would look like this one's.
    doc_->Column(c.column)->format.Clear();
    doc_->SetColumnFormat(c.column, DocText(c.format));
    VStr<255> out;
    doc_->GetColumnFormat(c.column, out, true);
    EXPECT_EQ(Text(out), c.resolved) << c.column << " " << c.format;
    doc_->GetColumnFormat(c.column, out, false);
    EXPECT_EQ(Text(out), c.plain) << c.column << " " << c.format;
    EXPECT_EQ(Text(doc_->Column(c.column)->format).empty(), !c.accepted) << c.format;
  }
  // The format is that of the title, detail and break lines; the grand
  // total's code and others give nothing.
  doc_->SetColumnFormat(0, DocText("0.00"));
  const CQR_Column* column = doc_->Column(0);
  for (SInt16 code : {SInt16(-1), SInt16(-2), SInt16(0)}) {
    VStr<255> out;
    column->GetFormat(out, code, false);
    EXPECT_EQ(Text(out), "0.00") << code;
  }
  for (SInt16 code : {SInt16(-3), SInt16(1), SInt16(-4)}) {
    // The text starts as "x" to show that a code without a format empties the output instead of
    // leaving what the caller had in it.
    VStr<255> out("x");
    column->GetFormat(out, code, true);
    EXPECT_EQ(Text(out), "") << code;
  }
  // A column without a reference takes no format.
  CQR_Column empty(doc_.get());
  empty.SetFormat(DocText("0.00"));
  EXPECT_EQ(Text(empty.format), "");
}

TEST_F(QRDocumentTest, AMissingFormatListAcceptsNoNumberedFormat) {
  AddColumns({"[Products]Made"});
  // With the file closed, list 73 cannot be found and even number 1 is out of range. Setting the
  // number to 0 keeps TearDown from closing the file a second time.
  CloseResFile(resFile_);
  resFile_ = 0;
  doc_->SetColumnFormat(0, DocText("\x01"));
  EXPECT_EQ(Text(doc_->Column(0)->format), "");
}

TEST_F(QRDocumentTest, LineCodesOutOfRangeDoNothing) {
  AddColumns({"[Products]Name", "[Products]Price"});
  // Two sort entries give levels 1 and 2, and the grand total makes the third line. Line codes
  // count break levels from 1 and use negative numbers for the other lines, so the grand total can
  // be reached as 3 or as -3.
  doc_->SetSortOrder({1, 2});  // three break lines
  ASSERT_TRUE(Consistent());
  // Hidden flags by line code: -3 is the last break line.
  doc_->SetLineHidden(kQRLineGrandTotal, true);
  for (SInt32 c = 0; c < 2; ++c) EXPECT_EQ(doc_->Column(c)->breakLines.At(2)->hidden, 1);
  EXPECT_TRUE(doc_->IsLineHidden(3));
  doc_->SetLineHidden(kQRLineTitle, true);
  EXPECT_TRUE(doc_->IsLineHidden(-1));
  EXPECT_FALSE(doc_->IsLineHidden(-2));
  // With three break lines, 4 and -4 are the first codes past either end. The extremes matter for
  // the arithmetic: -32768 has no positive counterpart in 16 bits, so negating it before the range
  // check could give a wrong index.
  for (SInt16 code : {SInt16(0), SInt16(-4), SInt16(4), SInt16(32767), SInt16(-32768)}) {
    doc_->SetLineHidden(code, true);
    EXPECT_FALSE(doc_->IsLineHidden(code)) << code;
    // Spacing: levels 1 and 2 only; the grand total (3) has none.
    doc_->SetBreakSpacing(code, 12);
    EXPECT_EQ(doc_->GetBreakSpacing(code), 0) << code;
    QRBorderSet set;
    EXPECT_FALSE(doc_->GetBorders(0, code, set)) << code;
  }
  // Code 3 is a valid line but the grand total, whose spacing stays 0 whatever is asked for. It is
  // therefore tested apart from the codes that name no line.
  doc_->SetBreakSpacing(3, kQRSpacingPageBreak);
  EXPECT_EQ(doc_->GetBreakSpacing(3), 0);
  EXPECT_EQ(doc_->Column(0)->breakLines.At(2)->spacing, 0);
  // Code 2 is the line at index 1. The spacing is set in each column, not just the first one
  // asked, and a negative value keeps its sign.
  doc_->SetBreakSpacing(2, -50);
  EXPECT_EQ(doc_->GetBreakSpacing(2), -50);
  EXPECT_EQ(doc_->Column(1)->breakLines.At(1)->spacing, -50);
  // Out-of-range columns.
  for (SInt32 index : {-1, 2, 1000}) {
    doc_->SetColumnTitle(index, DocText("x"));
    doc_->SetColumnWidth(index, 10);
    doc_->SetBreakText(index, 0, DocText("x"));
    doc_->SetBreakFunctions(index, 0, 1);
    EXPECT_EQ(doc_->GetColumnWidth(index), 0);
    EXPECT_FALSE(doc_->IsAutoWidth(index));
    EXPECT_EQ(doc_->GetColumnValueType(index), kQRValueUndefined);
    EXPECT_EQ(doc_->GetColumnDataRef(index), nullptr);
    EXPECT_EQ(doc_->GetBreakLineHeight(index, 0), 0);
  }
  EXPECT_EQ(doc_->Count(), 2);
  EXPECT_EQ(BreakText(0, 3), "");
  // Break text levels run from 0 to 2 here, so 3 and -1 lie just outside. A write there must
  // neither add a line nor disturb the counts.
  doc_->SetBreakText(0, 3, DocText("beyond"));
  doc_->SetBreakText(0, -1, DocText("before"));
  EXPECT_TRUE(Consistent());
}

TEST_F(QRDocumentTest, BordersByLineCode) {
  AddColumns({"[Products]Name"});
  doc_->SetSortOrder({1});
  QRBorderSet thick;
  for (QRBorder& b : thick.borders) b.kind = kQRBorderTwo;
  SetBorderColor(thick.borders[kQRBorderTop], 0x00332211);
  const SInt16 codes[] = {kQRLineTitle, kQRLineDetail, kQRLineGrandTotal, 1};
  for (SInt16 code : codes) {
    doc_->SetBorders(0, code, thick);
    QRBorderSet out;
    ASSERT_TRUE(doc_->GetBorders(0, code, out)) << code;
    EXPECT_TRUE(SameBorderSets(out, thick)) << code;
    // Each line gets a different red, so lines sharing one set by mistake would show. Red goes up
    // by one after each code: title 0, detail 1, grand total 2, level 1 gets 3. The checks after
    // the loop look for the 2 and the 1.
    thick.borders[0].red = UInt8(thick.borders[0].red + 1);
  }
  // -3 and 2 are the same (last) break line of a column with two.
  QRBorderSet last;
  ASSERT_TRUE(doc_->GetBorders(0, 2, last));
  EXPECT_EQ(last.borders[0].red, 2);
  EXPECT_EQ(doc_->Column(0)->detailBorders.borders[0].red, 1);
}

TEST_F(QRDocumentTest, AColumnMadeOnAModelCopiesItsLevels) {
  AddColumns({"[Products]Name", "[Products]Price"});
  doc_->SetSortOrder({1, 2});
  CQR_Column* model = doc_->Column(0);
  // The model gets values that differ from a new column's, so what was copied can be told from
  // what was left at its default.
  model->title = VStr<63>("Not copied");
  model->width = 77;
  model->repeatValues = 0;
  model->titleStyle.fontSize = 18;
  model->dataStyle.fontSize = 9;
  model->format = VStr<63>("###");
  model->detailHidden = 1;
  for (SInt16 i = 0; i < 3; ++i) {
    CQR_BreakLine* line = model->breakLines.At(i);
    // Gives 1, 0, 1 over the three lines, so a copy that hid all lines or none would fail.
    line->hidden = UInt8(i != 1);
    line->spacing = SInt16(10 + i);
    line->cellStyle.fontSize = SInt16(20 + i);
    line->breakText = VStr<63>("text");
    line->aggregates = kQRAggregateSum;
    line->borders.borders[0].kind = kQRBorderNone;
  }
  // A column made on a model takes over its look: title and data styles, format, hidden detail
  // and, for each level, the hidden flag, style and spacing. Its content stays behind: title,
  // reference, width, repeat setting, break texts, aggregates and borders. The spacings 10, 11, 12
  // arrive as 10, 11, 0.
  CQR_Column copy(doc_.get(), model);
  EXPECT_EQ(copy.titleStyle.fontSize, 18);
  EXPECT_EQ(copy.dataStyle.fontSize, 9);
  EXPECT_EQ(Text(copy.format), "###");
  EXPECT_EQ(copy.detailHidden, 1);
  EXPECT_EQ(Text(copy.title), "");
  EXPECT_EQ(copy.dataRef, nullptr);
  EXPECT_EQ(copy.width, 0);
  EXPECT_EQ(copy.repeatValues, 1);
  ASSERT_EQ(copy.GetBreakLineCount(), 3);
  for (SInt16 i = 0; i < 3; ++i) {
    const CQR_BreakLine* line = copy.breakLines.At(i);
    EXPECT_EQ(line->hidden, UInt8(i != 1)) << i;
    EXPECT_EQ(line->cellStyle.fontSize, 20 + i) << i;
    EXPECT_EQ(line->spacing, i < 2 ? 10 + i : 0) << "the grand total has no spacing";
    EXPECT_EQ(Text(line->breakText), "") << i;
    EXPECT_EQ(line->aggregates, 0) << i;
    EXPECT_EQ(line->borders.borders[0].kind, kQRBorderDotted) << i;
  }
}

TEST_F(QRDocumentTest, CrossTablesHaveThreeColumnsOfThreeLevels) {
  AddColumns({"[Products]Name"});
  // The list's column is not carried over: the cross table starts with three columns of its own,
  // none of which has a reference yet.
  doc_->SetReportKind(kQRCrossTable);
  for (int round = 0; round < 2; ++round) {  // made, then reset
    ASSERT_EQ(doc_->Count(), 3) << round;
    EXPECT_EQ(doc_->breakLevelCount, 3);
    for (SInt32 c = 0; c < 3; ++c) {
      EXPECT_EQ(doc_->Column(c)->GetBreakLineCount(), 3);
      EXPECT_TRUE(doc_->IsAutoWidth(c));
      EXPECT_EQ(doc_->GetColumnDataRef(c), nullptr);
    }
    doc_->Reset();
  }
  EXPECT_EQ(owner_.shownKinds.back(), kQRCrossTable);
  EXPECT_EQ(doc_->modified, 0);
  // The second cross column's formula is "C2", whatever the counter says.
  doc_->formulaCounter = 7;
  // Index 1 is the second column. A cross table names the formula after the column's place, so the
  // counter is neither used for the name nor moved.
  doc_->SetColumnSource(1, DocText("[Products]Price * 2"));
  VStr<255> name;
  doc_->GetColumnSourceText(1, name, true);
  EXPECT_EQ(Text(name), "C2");
  EXPECT_EQ(doc_->formulaCounter, 7);
  // A cross table sorts on its first two columns only, without rebuilding.
  doc_->SetSortOrder({3, -2, 1});
  EXPECT_EQ(SortList(), std::vector<SInt16>({-2, 1}));
  EXPECT_EQ(doc_->breakLevelCount, 3);
  // Back to a list: no column is left.
  doc_->SetReportKind(kQRListReport);
  EXPECT_EQ(doc_->Count(), 0);
  EXPECT_EQ(doc_->breakLevelCount, 1);
  EXPECT_TRUE(SortList().empty());
}

TEST_F(QRDocumentTest, BreakLineHeights) {
  CQR_FontInfo small;
  small.fontSize = 10;  // line 13
  struct Case {
    const char* text;
    UInt8 aggregates;
    SInt16 fontSize;
    SInt16 height;
  };
  // A text takes one line for each paragraph; without a text, each aggregate takes the taller of
  // the icon and the line. Two aggregates at size 10 give 2 * 20 + 3 = 43, since a line of 13 is
  // shorter than the icon; at size 24 the line is 27 and the result 57. An empty line still has
  // the height of one line of text.
  const Case cases[] = {
      {"", 0, 10, 13 + 3},
      {"", kQRAggregateSum | kQRAggregateCount, 10, 2 * 20 + 3},  // the icon is taller
      {"", kQRAggregateSum | kQRAggregateCount, 24, 2 * 27 + 3},  // the line is taller
      {"", kQRAggregateAll, 10, 6 * 20 + 3},
      {"Total", kQRAggregateSum, 10, 13 + 3},  // a text wins over aggregates
      {"Total\rof the year", 0, 10, 2 * 13 + 3},
      {"\r\r", 0, 12, 3 * 15 + 3},
  };
  for (const Case& c : cases) {
    CQR_FontInfo style;
    style.fontSize = c.fontSize;
    CQR_BreakLine line(DocText(c.text), style);
    line.aggregates = c.aggregates;
    EXPECT_EQ(line.GetHeight(&measure_), c.height) << c.text << " " << int(c.aggregates);
  }
  // Without a measure only the 3 points of margin are left.
  CQR_BreakLine line(DocText("a\rb"), small);
  EXPECT_EQ(line.GetHeight(nullptr), 3);
  // The document's heights: the title counts one line per return.
  AddColumns({"[Products]Name"});
  // The new column's styles have size 12, hence lines of 15. The return makes two paragraphs, so
  // the title needs 33 points.
  doc_->SetColumnTitle(0, DocText("Product\rname"));
  EXPECT_EQ(doc_->GetTitleTextHeight(0), 2 * 15 + 3);
  EXPECT_EQ(doc_->GetDetailLineHeight(0), 15 + 3);
  EXPECT_EQ(doc_->GetBreakLineHeight(0, 0), 15 + 3);
  EXPECT_EQ(doc_->GetBreakLineHeight(0, 1), 0) << "no such level";
}

TEST_F(QRDocumentTest, TheCopyOfABreakLineStartsWithItsAccumulatorReset) {
  CQR_BreakLine line(DocText("Total"), CQR_FontInfo());
  line.aggregates = kQRAggregateMaximum;
  line.spacing = 5;
  line.hidden = 1;
  line.borders.borders[1].kind = kQRBorderOne;
  // Gives the source line a value to count, so that the 0 expected of the copy shows a reset and
  // not a line that was empty to begin with. The settings come along, while running totals belong
  // to the line that gathered them.
  line.accumulator.Add(4);
  const CQR_BreakLine copy(line);
  EXPECT_EQ(Text(copy.breakText), "Total");
  EXPECT_EQ(copy.aggregates, kQRAggregateMaximum);
  EXPECT_EQ(copy.spacing, 5);
  EXPECT_EQ(copy.hidden, 1);
  EXPECT_TRUE(SameBorderSets(copy.borders, line.borders));
  EXPECT_EQ(copy.accumulator.count, 0);
}

TEST_F(QRDocumentTest, AutomaticWidthsMeasureTitleSourceFormatAndAggregateLabels) {
  AddColumns({"[Products]Name"});
  // "Name" (20) and "[Products]Name" (70); the labels' widest, "Deviation"
  // (45) + the icon's 16 = 61: the source wins.
  EXPECT_EQ(doc_->GetColumnWidth(0), 70 + 4);
  // The title has 21 characters, so it measures 105 and now beats the source text's 70. The other
  // 4 points are added to whichever text is widest.
  doc_->SetColumnTitle(0, DocText("A title of twenty chr"));
  EXPECT_EQ(doc_->GetColumnWidth(0), 105 + 4);
  // Widths 0 and negative select the automatic width; a positive one is
  // kept as it is.
  const struct {
    SInt16 width;
    bool automatic;
    SInt16 used;
  } cases[] = {{40, false, 40}, {0, true, 109}, {-5, true, 109}, {1, false, 1}};
  for (const auto& c : cases) {
    doc_->SetColumnWidth(0, c.width);
    EXPECT_EQ(doc_->IsAutoWidth(0), c.automatic) << c.width;
    EXPECT_EQ(doc_->GetColumnWidth(0), c.used) << c.width;
  }
  // The width before a report is measured: title and break texts only.
  CQR_Column* column = doc_->Column(0);
  column->breakLines.At(0)->breakText = VStr<63>("A break text of 28 characters");
  // The last case left a fixed width of 1, so the automatic width is switched on again by hand,
  // and -1 marks it as not computed yet. The break text has 29 characters, giving 149, more than
  // the title's 109.
  column->autoWidth = 1;
  column->computedWidth = -1;
  column->ComputeTextWidth(&measure_);
  EXPECT_EQ(column->computedWidth, 5 * 29 + 4);
  // Without a measure the width stays to be computed.
  doc_->SetMeasure(nullptr);
  doc_->SetColumnWidth(0, 0);
  doc_->SetColumnTitle(0, DocText("x"));
  EXPECT_EQ(doc_->GetColumnWidth(0), -1);
}

TEST_F(QRDocumentTest, ReferenceTextsMakeFieldsOrFormulas) {
  struct Case {
    const char* text;
    const char* kind;  // "field", "formula" or "" (refused)
    SInt16 table, field, subfield;
  };
  const Case cases[] = {
      {"[Products]Price", "field", 1, 2, 0},
      {"Name", "field", 1, 1, 0},  // a field of the report's table
      {"[Products]Lines'Qty", "field", 1, 5, 1},
      {"[Products]Price * 2", "formula", 0, 0, 0},
      {"Length([Products]Name)", "formula", 0, 0, 0},
      {"", "", 0, 0, 0},
      {"[Nowhere]Price", "", 0, 0, 0},  // no such table: left unresolved
  };
  // Follows the document's own counter. Fields and refused texts leave it alone, and each formula
  // adds one, so the two formulas in the table become C1 and C2.
  SInt16 expectedNumber = 0;
  for (const Case& c : cases) {
    // The 0 asks the document for the next formula number; another value is used as it stands, as
    // the 9 further down shows.
    std::unique_ptr<CQR_Data_Ref> ref = doc_->NewDataRef(DocText(c.text), 0);
    const std::string kind = c.kind;
    if (kind.empty()) {
      EXPECT_EQ(ref, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(ref, nullptr) << c.text;
    if (kind == "field") {
      auto* field = dynamic_cast<CQR_Data_Field_Ref*>(ref.get());
      ASSERT_NE(field, nullptr) << c.text;
      EXPECT_EQ(field->tableNumber, c.table) << c.text;
      EXPECT_EQ(field->fieldNumber, c.field) << c.text;
      EXPECT_EQ(field->subfieldNumber, c.subfield) << c.text;
    } else {
      auto* formula = dynamic_cast<CQR_Data_Formula_Ref*>(ref.get());
      ASSERT_NE(formula, nullptr) << c.text;
      ++expectedNumber;
      EXPECT_EQ(formula->formulaNumber, expectedNumber) << c.text;
      EXPECT_EQ(Text(formula->formulaName), "C" + std::to_string(expectedNumber));
      EXPECT_NE(formula->valueType, QRValueTypeUnknown) << "typed once when made";
    }
  }
  EXPECT_EQ(doc_->formulaCounter, expectedNumber);
  // A number given is kept, and the counter does not move.
  std::unique_ptr<CQR_Data_Ref> given = doc_->NewDataRef(DocText("[Products]Price + 1"), 9);
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->GetFormulaNumber(), 9);
  EXPECT_EQ(doc_->formulaCounter, expectedNumber);
  // The last formula number is not passed.
  doc_->formulaCounter = 32767;
  // 32767 is the largest number the 16-bit counter holds. One more would overflow, so the formula
  // is refused with null and the counter stays put.
  EXPECT_EQ(doc_->NewDataRef(DocText("[Products]Price * 4"), 0), nullptr);
  EXPECT_EQ(doc_->formulaCounter, 32767);
  doc_->formulaCounter = expectedNumber;
  // An inserted column of a text that does not parse is not made.
  const int changes = owner_.changes;
  doc_->InsertColumn(0, DocText(""));
  EXPECT_EQ(doc_->Count(), 0);
  EXPECT_EQ(owner_.changes, changes);
  // A column's title is its reference's default title.
  doc_->InsertColumn(0, DocText("[Products]Price"));
  VStr<255> title;
  doc_->GetColumnTitle(0, title);
  EXPECT_EQ(Text(title), "Price");
}

TEST_F(QRDocumentTest, SortOrderMovesBreakLinesWithTheirColumns) {
  AddColumns({"[Products]Name", "[Products]Price", "[Products]Made"});
  // Sort entries run from the outermost to the innermost, break lines the other way round. With n
  // entries, the entry at position i owns level n - 1 - i: A at position 0 of two has level 1, B
  // at position 1 has level 0.
  doc_->SetSortOrder({1, 2});  // level 0 belongs to B (inner), level 1 to A
  ASSERT_TRUE(Consistent());
  for (SInt32 c = 0; c < 3; ++c) {
    doc_->SetBreakText(c, 0, DocText("B" + std::to_string(c)));
    doc_->SetBreakText(c, 1, DocText("A" + std::to_string(c)));
    doc_->SetBreakText(c, 2, DocText("T" + std::to_string(c)));
    doc_->SetBreakFunctions(c, 0, kQRAggregateSum);
    doc_->SetBreakFunctions(c, 1, kQRAggregateCount);
    CQR_FontInfo style;
    style.fontSize = 30;
    doc_->SetFontInfo(c, kQRStyleBreakFirst + 1, style);  // A's level
  }
  // (A, B) to (B, A): the two levels swap in every column, the grand total
  // stays.
  doc_->SetSortOrder({2, -1});
  ASSERT_TRUE(Consistent());
  EXPECT_EQ(SortList(), std::vector<SInt16>({2, -1}));
  for (SInt32 c = 0; c < 3; ++c) {
    const std::string n = std::to_string(c);
    EXPECT_EQ(BreakText(c, 0), "A" + n);
    EXPECT_EQ(BreakText(c, 1), "B" + n);
    EXPECT_EQ(BreakText(c, 2), "T" + n);
    EXPECT_EQ(doc_->GetBreakFunctions(c, 0), kQRAggregateCount);
    EXPECT_EQ(doc_->GetBreakFunctions(c, 1), kQRAggregateSum);
    CQR_FontInfo style;
    ASSERT_TRUE(doc_->GetFontInfo(c, kQRStyleBreakFirst + 0, style));
    EXPECT_EQ(style.fontSize, 30);
  }
  // A third entry gets new empty lines at the innermost level; the others
  // keep theirs.
  doc_->SetSortOrder({2, -1, 3});
  ASSERT_TRUE(Consistent());
  EXPECT_EQ(BreakText(0, 0), "");
  EXPECT_EQ(BreakText(0, 1), "A0");
  EXPECT_EQ(BreakText(0, 2), "B0");
  EXPECT_EQ(BreakText(0, 3), "T0");
  // Removing B drops its line.
  doc_->SetSortOrder({-1, 3});
  ASSERT_TRUE(Consistent());
  EXPECT_EQ(BreakText(1, 0), "");
  EXPECT_EQ(BreakText(1, 1), "A1");
  EXPECT_EQ(BreakText(1, 2), "T1");
  // Entries naming no column are dropped; none at all leaves the grand
  // total alone.
  doc_->SetSortOrder({0, 4, -9});
  ASSERT_TRUE(Consistent());
  EXPECT_TRUE(SortList().empty());
  EXPECT_EQ(BreakText(2, 0), "T2");
  // Asking beyond the list gives 0, which cannot be mistaken for an entry because columns count
  // from 1.
  EXPECT_EQ(doc_->GetSortEntry(0), 0);
  EXPECT_EQ(doc_->GetSortEntry(-1), 0);
}

TEST_F(QRDocumentTest, DeletingInsertingAndMovingColumnsKeepTheSortList) {
  AddColumns({"[Products]Name", "[Products]Price", "[Products]Made"});
  doc_->SetSortOrder({1, -2});
  doc_->SetBreakText(2, 0, DocText("inner"));
  doc_->SetBreakText(2, 1, DocText("outer"));
  doc_->SetBreakText(2, 2, DocText("total"));
  // Deleting the outer sort column: the inner entry keeps its line.
  doc_->DeleteColumn(0);
  ASSERT_TRUE(Consistent());
  EXPECT_EQ(SortList(), std::vector<SInt16>({-1}));
  EXPECT_EQ(BreakText(1, 0), "inner");
  EXPECT_EQ(BreakText(1, 1), "total");
  // Inserting before the sort column renumbers it, sign kept.
  doc_->InsertColumn(0, DocText("[Products]Photo"));
  ASSERT_TRUE(Consistent());
  EXPECT_EQ(SortList(), std::vector<SInt16>({-2}));
  EXPECT_EQ(doc_->Column(0)->GetBreakLineCount(), 2) << "made on the first column";
  // Inserting after it leaves it.
  doc_->InsertColumn(3, DocText("[Products]Name"));
  EXPECT_EQ(SortList(), std::vector<SInt16>({-2}));
  // Moving the sort column keeps it sorted.
  doc_->MoveColumn(1, true);
  EXPECT_EQ(SortList(), std::vector<SInt16>({-3}));
  doc_->MoveColumn(2, false);
  doc_->MoveColumn(1, false);
  EXPECT_EQ(SortList(), std::vector<SInt16>({-1}));
  VStr<255> text;
  doc_->GetColumnSourceText(0, text, false);
  EXPECT_EQ(Text(text), "[Products]Price");
  // Nothing moves past the ends.
  const SInt32 changes = doc_->structureChangeCount;
  // There are four columns, so the first cannot go left, the last cannot go right, and index 4
  // names none. Such calls must not count as a structure change.
  doc_->MoveColumn(0, false);
  doc_->MoveColumn(3, true);
  doc_->DeleteColumn(4);
  EXPECT_EQ(doc_->structureChangeCount, changes);
  ASSERT_TRUE(Consistent());
}

TEST_F(QRDocumentTest, EachChangeTellsTheOwnerOnce) {
  AddColumns({"[Products]Name", "[Products]Price"});
  doc_->SetSortOrder({1});
  struct Case {
    const char* name;
    std::function<void(CQR_Document&)> change;
    int notices;
    int structureChanges;
  };
  CQR_FontInfo style;
  style.fontSize = 14;
  // The cases run in this order on one document, so each relies on those before it. Deleting index
  // 2 works because the insertion just made a third column, and the reset comes last because it
  // clears the columns the others need. Changes to the set or order of columns and sort entries
  // count as structural; texts, widths and styles send only a notice.
  const Case cases[] = {
      {"insert", [](CQR_Document& d) { d.InsertColumn(1, DocText("[Products]Made")); }, 1, 1},
      {"delete", [](CQR_Document& d) { d.DeleteColumn(2); }, 1, 1},
      {"move", [](CQR_Document& d) { d.MoveColumn(0, true); }, 1, 1},
      {"sort",
       [](CQR_Document& d) {
         d.SetSortOrder({2, 1});
       },
       1, 1},
      {"title", [](CQR_Document& d) { d.SetColumnTitle(0, DocText("T")); }, 1, 0},
      {"width", [](CQR_Document& d) { d.SetColumnWidth(0, 50); }, 1, 0},
      {"format", [](CQR_Document& d) { d.SetColumnFormat(0, DocText("#")); }, 1, 0},
      {"source", [](CQR_Document& d) { d.SetColumnSource(0, DocText("[Products]Name")); }, 1, 0},
      {"bad source", [](CQR_Document& d) { d.SetColumnSource(0, DocText("")); }, 0, 0},
      {"break text", [](CQR_Document& d) { d.SetBreakText(0, 0, DocText("x")); }, 1, 0},
      {"aggregates", [](CQR_Document& d) { d.SetBreakFunctions(0, 0, 3); }, 1, 0},
      {"style", [style](CQR_Document& d) { d.SetFontInfo(0, kQRStyleDetail, style); }, 1, 0},
      {"band style", [style](CQR_Document& d) { d.SetFontInfo(0, kQRStyleFooter, style); }, 1, 0},
      {"bad style", [style](CQR_Document& d) { d.SetFontInfo(0, 999, style); }, 0, 0},
      // What the callers decide to mark themselves.
      {"hidden", [](CQR_Document& d) { d.SetColumnHidden(0, true); }, 0, 0},
      {"repeat", [](CQR_Document& d) { d.SetRepeatValues(0, false); }, 0, 0},
      {"band text", [](CQR_Document& d) { d.SetHeaderFooterText(true, 1, DocText("x")); }, 0, 0},
      {"band font", [style](CQR_Document& d) { d.SetHeaderFooterFont(true, style); }, 0, 0},
      {"reset", [](CQR_Document& d) { d.Reset(); }, 1, 1},
  };
  for (const Case& c : cases) {
    // Both counters are read before the change and compared as differences, since adding the
    // columns and setting the sort order have already raised them.
    const int before = owner_.changes;
    const SInt32 structure = doc_->structureChangeCount;
    c.change(*doc_);
    EXPECT_EQ(owner_.changes - before, c.notices) << c.name;
    EXPECT_EQ(doc_->structureChangeCount - structure, c.structureChanges) << c.name;
    EXPECT_TRUE(Consistent()) << c.name;
  }
}

TEST_F(QRDocumentTest, StylesByCellKind) {
  AddColumns({"[Products]Name"});
  doc_->SetSortOrder({1});
  CQR_FontInfo style;
  style.fontSize = 17;
  style.justification = kQRJustifyCentre;
  style.textColor = 0x00112233;
  style.fontName = VStr<63>("Band font");
  const SInt16 codes[] = {kQRStyleTitle,          kQRStyleDetail, kQRStyleBreakFirst,
                          kQRStyleBreakFirst + 1, kQRStyleHeader, kQRStyleFooter};
  for (SInt16 code : codes) {
    doc_->SetFontInfo(0, code, style);
    CQR_FontInfo out;
    ASSERT_TRUE(doc_->GetFontInfo(0, code, out)) << code;
    EXPECT_EQ(out.fontSize, style.fontSize) << code;
    EXPECT_EQ(out.justification, kQRJustifyCentre) << code;
    EXPECT_EQ(out.textColor, 0x00112233) << code;
    // Each kind of cell gets its own size, from 17 for the title to 22 for the footer. The second
    // break level comes fourth, which is the 20 checked after the loop; a shared style would show
    // another number.
    style.fontSize = SInt16(style.fontSize + 1);
  }
  EXPECT_EQ(doc_->Column(0)->breakLines.At(1)->cellStyle.fontSize, 20);
  // A level beyond the document's is no style.
  CQR_FontInfo out;
  // One sort entry gives levels 0 and 1, so level 2 has no style to return, nor does column 1 in a
  // document of one column.
  EXPECT_FALSE(doc_->GetFontInfo(0, kQRStyleBreakFirst + 2, out));
  EXPECT_FALSE(doc_->GetFontInfo(1, kQRStyleTitle, out));
  // The band font operations leave the font name alone.
  CQR_FontInfo band;
  band.fontSize = 8;
  band.fontName = VStr<63>("Other");
  // The first argument chooses the band, false being the footer. Its size changes to 8, while the
  // name set in the loop above must survive.
  doc_->SetHeaderFooterFont(false, band);
  EXPECT_EQ(doc_->footerStyle.fontSize, 8);
  EXPECT_EQ(Text(doc_->footerStyle.fontName), "Band font");
}

TEST_F(QRDocumentTest, AutomaticJustificationFollowsTheCellAndItsType) {
  AddColumns({"[Products]Name", "[Products]Price"});
  doc_->InsertColumn(2, DocText("[Products]Name"));
  // An empty column cannot be inserted, because a text that gives no reference is refused. One is
  // made with a field and its reference is then taken away.
  doc_->Column(2)->dataRef.reset();  // an empty column
  doc_->Column(1)->breakLines.At(0)->breakText = VStr<63>("Total");
  doc_->Column(0)->titleStyle.justification = kQRJustifyCentre;
  struct Case {
    SInt32 column;
    SInt16 code;
    SInt16 justification;
  };
  // A justification set on the cell wins, as for the first title. Otherwise a detail cell follows
  // its value's type, text left and numbers right. A break cell with a text of its own goes left
  // even in a number column, as "Total" does under Price. Cells without a reference, level or
  // column give 0.
  const Case cases[] = {
      {0, kQRStyleTitle, kQRJustifyCentre},
      {1, kQRStyleTitle, kQRJustifyAuto},  // the title keeps automatic
      {0, kQRStyleDetail, kQRJustifyLeft},
      {1, kQRStyleDetail, kQRJustifyRight},  // a real
      {2, kQRStyleDetail, 0},                // no reference
      {0, kQRStyleBreakFirst, kQRJustifyLeft},
      {1, kQRStyleBreakFirst, kQRJustifyLeft},  // a break text
      {2, kQRStyleBreakFirst, 0},
      {1, kQRStyleBreakFirst + 1, 0},  // no such level
      {3, kQRStyleDetail, 0},          // no such column
  };
  for (const Case& c : cases)
    EXPECT_EQ(doc_->CellJustification(c.column, c.code), c.justification)
        << c.column << " " << c.code;
  CQR_FontInfo right;
  right.justification = kQRJustifyRight;
  doc_->SetFontInfo(0, kQRStyleBreakFirst, right);
  EXPECT_EQ(doc_->CellJustification(0, kQRStyleBreakFirst), kQRJustifyRight);
}

TEST_F(QRDocumentTest, HeaderAndFooterTextsAndPictures) {
  for (SInt16 part = 0; part < 3; ++part)
    doc_->SetHeaderFooterText(part != 1, part, DocText("part " + std::to_string(part)));
  VStr<255> out("x");
  doc_->GetHeaderFooterText(true, 0, out);
  EXPECT_EQ(Text(out), "part 0");
  doc_->GetHeaderFooterText(false, 1, out);
  EXPECT_EQ(Text(out), "part 1");
  doc_->GetHeaderFooterText(false, 0, out);
  EXPECT_EQ(Text(out), "");
  for (SInt16 part : {SInt16(-1), SInt16(3)}) {
    doc_->SetHeaderFooterText(true, part, DocText("no"));
    doc_->GetHeaderFooterText(true, part, out);
    EXPECT_EQ(Text(out), "") << part;
  }
  // A value that is no picture removes the band's picture.
  VLong notAPicture(5);
  // The alignment is stored even though the value is no picture, so the 2 is expected back
  // together with a null picture.
  doc_->SetHeaderFooterPicture(true, 2, &notAPicture);
  SInt32 align = 0;
  // A dummy address that is not null and is never followed. The null found afterwards shows that
  // the getter writes the pointer even when the band has no picture.
  VPicture* picture = reinterpret_cast<VPicture*>(1);
  doc_->GetHeaderFooterPicture(true, &align, &picture);
  EXPECT_EQ(align, 2);
  EXPECT_EQ(picture, nullptr);
  // A picture value gives the band a picture of its own.
  const UInt8 bytes[16] = {0, 16, 0, 0, 0, 0, 0, 8, 0, 8, 0x11, 0x01, 0xFF};
  auto value = std::make_unique<VPictData>(bytes, SInt32(sizeof bytes));
  doc_->SetHeaderFooterPicture(false, 0, value.get());
  // The value is destroyed before the band is read, so the picture found below must be the band's
  // own and not a pointer into the value.
  value.reset();
  doc_->GetHeaderFooterPicture(false, &align, &picture);
  EXPECT_EQ(align, 0);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->GetImageData(), nullptr);
  EXPECT_EQ(picture->GetImageData()->GetDataSize(), SInt32(sizeof bytes));
  // Reset empties the texts and drops the pictures, and keeps the
  // alignments.
  doc_->Reset();
  doc_->GetHeaderFooterText(true, 0, out);
  EXPECT_EQ(Text(out), "");
  EXPECT_EQ(doc_->headerPictureAlign, 2);
  EXPECT_EQ(doc_->footerPicture, nullptr);
}

TEST_F(QRDocumentTest, AccumulatedValues) {
  AddColumns({"[Products]Price", "[Products]Lines'Qty"});
  CQR_Column* price = doc_->Column(0);
  CQR_Column* qty = doc_->Column(1);
  price->SetCurrentValue(new VReal(2.5));
  // The last argument says whether a record or a sub-line is being added, and a column answers to
  // one of them. Price counts records: 2.5, then the hour's 90, then a record without a value,
  // giving a count of 3 and a sum of 92.5, with the minimum left at 2.5.
  price->AccumulateValue(0, false);
  price->AccumulateValue(0, true);  // a sub-line serves subfield columns only
  price->SetCurrentValue(new VHour(90));
  price->AccumulateValue(0, false);
  price->SetCurrentValue(nullptr);
  price->AccumulateValue(0, false);  // a record without value still counts
  price->AccumulateValue(5, false);  // no such level
  const QRAccumulator& a = price->breakLines.At(0)->accumulator;
  EXPECT_EQ(a.count, 3);
  EXPECT_DOUBLE_EQ(a.sum, 92.5);
  EXPECT_DOUBLE_EQ(a.minimum, 2.5);
  EXPECT_DOUBLE_EQ(a.maximum, 90);
  // Unlike a record, a sub-line without a value is not counted. Of the three calls on this column,
  // just the last has both a value and a sub-line, hence a count of 1 and a sum of 4.
  qty->AccumulateValue(0, true);  // no current value: nothing
  qty->SetCurrentValue(new VLong(4));
  qty->AccumulateValue(0, false);  // records serve the others
  qty->AccumulateValue(0, true);
  EXPECT_EQ(qty->breakLines.At(0)->accumulator.count, 1);
  EXPECT_DOUBLE_EQ(qty->breakLines.At(0)->accumulator.sum, 4);
  // A change of source drops the run-time values.
  doc_->SetColumnSource(1, DocText("[Products]Price"));
  EXPECT_EQ(qty->currentValue, nullptr);
}

// Random operation sequences never leave a column with the wrong number of
// break lines, nor a sort entry naming no column.
TEST_F(QRDocumentTest, RandomOperationsKeepBreakLinesAndSortListConsistent) {
  const char* sources[] = {"[Products]Name", "[Products]Price", "[Products]Made",
                           "[Products]Price * 3"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    // Clears what the previous seed left behind. After a cross table the reset gives three new
    // columns, and the change back to a list then removes them. Seeds 4, 8 and 12 run as cross
    // tables.
    doc_->Reset();
    doc_->SetReportKind(seed % 4 == 0 ? kQRCrossTable : kQRListReport);
    // Gives 0 to n - 1. The generator starts from the seed, so a failing run can be repeated by
    // its number.
    auto pick = [&](int n) { return SInt32(random() % unsigned(n)); };
    for (int step = 0; step < 60; ++step) {
      const SInt32 count = doc_->Count();
      // Ranges from -1 to the count, one step past either end. For an insertion the count itself
      // is a valid place, after the last column.
      const SInt32 index = pick(count + 2) - 1;  // sometimes out of range
      std::string what;
      switch (pick(8)) {
        case 0:
        case 1:
          what = "insert";
          doc_->InsertColumn(index, DocText(sources[pick(4)]));
          break;
        case 2:
          what = "delete";
          doc_->DeleteColumn(index);
          break;
        case 3:
          what = "move";
          doc_->MoveColumn(index, pick(2) == 0);
          break;
        case 4:
        case 5: {
          what = "sort";
          std::vector<SInt16> entries;
          // Makes none to three entries with numbers from 0 to count + 1 and a random sign. Some
          // name no column and some repeat a column, and the list kept by the document must stay
          // valid all the same.
          for (int i = pick(4); i > 0; --i)
            entries.push_back(SInt16((pick(2) == 0 ? 1 : -1) * (pick(count + 2))));
          doc_->SetSortOrder(entries);
          break;
        }
        case 6:
          what = "hide";
          // Codes from -4 to 3, so both usable lines and codes that name none come up.
          doc_->SetLineHidden(SInt16(pick(8) - 4), true);
          break;
        default:
          what = "source";
          doc_->SetColumnSource(index, DocText(sources[pick(4)]));
          break;
      }
      // Checked after each step, and the first failure ends the test. Seed, step and operation
      // name the exact change that broke the rule.
      ASSERT_TRUE(Consistent()) << "seed " << seed << " step " << step << " " << what;
    }
  }
}

}  // namespace
}  // namespace quickreport
