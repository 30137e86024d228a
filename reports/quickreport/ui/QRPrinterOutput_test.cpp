#include "reports/quickreport/ui/QRPrinterOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/CommandOutputForTests.h"
#include "platform/DateTimeUtils.h"
#include "platform/ProcessGlobals.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/Printing.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintingTestSupport.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CReportPainter.h"
#include "reports/quickreport/ui/CReportPrintSession.h"
#include "reports/quickreport/ui/QROutput.h"
#include "reports/quickreport/ui/QRReportText.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace quickreport {
namespace {

// One body line of a scripted run: its kind and its cells' values ('|'
// separates the values of one cell; an empty cell has none).
struct ScriptLine {
  SInt32 kind;
  std::vector<std::string> cells;
  bool repeated = false;  // the first cell holds the value of the line above
};

// The printer output over the virtual printer, pages into a PDF of a
// scratch folder, in a process of the test's own (the printer is held by
// processes only). Columns have no references: the script hands their
// values over as the computation would.
class QRPrinterOutputTest : public test::QRScreenTest {
 protected:
  void SetUp() override {
    QRScreenTest::SetUp();
    if (HasFatalFailure()) return;
    process_.slot = 2;
    process_.processNumber = 2;
    platform::gProcessGlobals.processContext = &process_;
    // The printer's own printable edge on every side, as a process starts.
    reports::ResetPrintMargins();
    reports::ResetPrintJob();
    ASSERT_EQ(MakeDefaultPrintRecord(), noErr);
    folder_ = platform::test::MakeTempFolder("q7qrprint.");
    ASSERT_FALSE(folder_.empty());
    pdf_ = folder_ + "/report.pdf";
    ASSERT_TRUE(reports::test::PrintJobIntoPdf(pdf_));
    document_ = std::make_unique<CQR_Document>(nullptr, 1);
    document_->breakLevelCount = 2;
    document_->showPrintDialog = 0;
    document_->headerHeight = 0;
    document_->footerHeight = 0;
  }
  void TearDown() override {
    document_.reset();
    EXPECT_EQ(reports::PrintJob().printingProcess, 0) << "the run released the printer";
    reports::ReplaceJobPrintRecord(nullptr);
    reports::ResetPrintJob();
    ResetPrintingSessionForTests();
    platform::draw::ResetPrintingForTests();
    platform::gProcessGlobals.processContext = nullptr;
    platform::test::RemoveTempFolder(folder_);
    QRScreenTest::TearDown();
  }

  // A column of the given width, its title line 16 points high, with a
  // break line per level; the columns follow each other from 0.
  CQR_Column& AddColumn(const char* title, SInt16 width) {
    auto column = std::make_unique<CQR_Column>(document_.get());
    column->title.FromCString(title, kCharSetMacRoman);
    column->autoWidth = 0;
    column->width = column->computedWidth = width;
    column->titleHeight = 16;
    column->InsertBreakLine(0, -1);
    column->InsertBreakLine(1, -1);
    SInt32 left = 0;
    for (SInt32 i = 0; i < document_->Count(); ++i) left += document_->Column(i)->width;
    column->left = left;
    CQR_Column& ref = *column;
    document_->Append(std::move(column));
    return ref;
  }

  static CGenValueArray* Values(const std::string& cell) {
    auto* values = new CGenValueArray;
    std::stringstream in(cell);
    std::string value;
    while (!cell.empty() && std::getline(in, value, '|')) {
      auto text = std::make_unique<VText>();
      text->FromCString(value.c_str(), kCharSetMacRoman);
      values->Append(std::move(text));
    }
    return values;
  }

  // Drives the output in the computation's order: a title line on each
  // page, the page test before each line's end.
  void Run(CQR_Output& output, const std::vector<ScriptLine>& lines) {
    if (!output.BeginDocument()) {
      output.EndDocument();
      return;
    }
    auto startPage = [&] {
      if (!output.BeginPage()) return false;
      output.BeginTitleLine();
      for (SInt32 i = 0; i < document_->Count(); ++i) {
        VText title(document_->Column(i)->title);
        output.PutColumnTitle(&title, document_->Column(i), kQRTitleKindList, true, true);
      }
      output.EndTitleLine();
      return true;
    };
    bool open = startPage();
    for (const ScriptLine& line : lines) {
      if (!open) break;
      output.BeginLine(line.kind);
      for (size_t i = 0; i < line.cells.size(); ++i)
        output.PutCell(Values(line.cells[i]), document_->Column(SInt32(i)), line.kind,
                       i == 0 && line.repeated);
      if (output.WouldOverflowPage(output.GetLineHeight() + document_->footerHeight)) {
        output.EndPage();
        open = startPage();
        if (!open) break;
      }
      output.EndLine();
    }
    if (output.IsPageOpen()) output.EndPage();
    output.EndDocument();
  }

  // The PDF's pages as pdftotext lays them out.
  std::vector<std::string> PageTexts() const {
    const std::string all =
        platform::test::CommandOutput("pdftotext -layout '" + pdf_ + "' - 2>/dev/null");
    std::vector<std::string> pages;
    std::string page;
    std::stringstream in(all);
    while (std::getline(in, page, '\f')) pages.push_back(page);
    // pdftotext ends the last page with a form feed too.
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos)
      pages.pop_back();
    return pages;
  }

  // Page n (from 1) at 72 dpi, a pixel a point from the paper's corner.
  void PageImage(int n, platform::RGBImage* image) const {
    const std::string stem = folder_ + "/page" + std::to_string(n);
    platform::test::CommandOutput("pdftoppm -r 72 -f " + std::to_string(n) + " -l " +
                                  std::to_string(n) + " -png -singlefile '" + pdf_ + "' '" + stem +
                                  "'");
    const std::string png = platform::test::ReadWholeFile(stem + ".png");
    ASSERT_FALSE(png.empty()) << "pdftoppm read no page " << n;
    ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                        SInt64(png.size()), 2000, 2000, image),
              noErr);
  }
  static UInt32 Pixel(const platform::RGBImage& image, int x, int y) {
    const UInt8* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
    return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
  }
  static platform::RGBImage Crop(const platform::RGBImage& image, int x, int y, int w, int h) {
    platform::RGBImage out;
    out.width = w;
    out.height = h;
    out.rgb.resize(size_t(w) * size_t(h) * 3);
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u)
        for (int c = 0; c < 3; ++c)
          out.rgb[(size_t(v) * size_t(w) + size_t(u)) * 3 + size_t(c)] =
              image.rgb[(size_t(y + v) * size_t(image.width) + size_t(x + u)) * 3 + size_t(c)];
    return out;
  }

  static std::vector<ScriptLine> DetailRows(int count) {
    std::vector<ScriptLine> lines;
    char text[16];
    for (int i = 1; i <= count; ++i) {
      std::snprintf(text, sizeof text, "row%03d", i);
      lines.push_back({kQRLineKindDetail, {text}});
    }
    return lines;
  }

  shell::taskuser process_;
  std::string folder_;
  std::string pdf_;
  std::unique_ptr<CQR_Document> document_;
};

// The paper's point of the page's origin: the virtual printer's printable
// area is inset 18 points.
constexpr int kInset = 18;

// Rows that fill three pages, printed whole and with the page range cut to
// two: each page carries its header with its number, the footer's long
// date, the title line, and rows in order, none twice; the range ends the
// run with OK 0.
TEST_F(QRPrinterOutputTest, PagesCarryTheirBandsTitlesAndTheChosenRange) {
  AddColumn("Item", 200);
  document_->headerHeight = 20;
  document_->footerHeight = 20;
  document_->headerTexts[0].FromCString("at #h", kCharSetMacRoman);
  document_->headerTexts[2].FromCString("Page #p", kCharSetMacRoman);
  document_->footerTexts[0].FromCString("#d", kCharSetMacRoman);
  UInt32 now = 0;
  GetDateTime(&now);
  Str255 date = {0};
  DateString(now, longDate, date, nullptr);
  const std::string longDateText(reinterpret_cast<const char*>(date + 1), date[0]);

  struct Case {
    UInt32 lastPage;  // 0: all pages
    size_t pages;
    SInt32 ok;
  } cases[] = {{0, 3, 1}, {2, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastPage);
    std::remove(pdf_.c_str());
    ProcessOKValue() = 1;
    CQR_Printer_Output output(document_.get(), true);
    ASSERT_NE(output.printRecord, nullptr);
    if (c.lastPage != 0) {
      ASSERT_EQ(PMSetLastPage(GetPrintRecordSettings(output.printRecord), c.lastPage, false),
                noErr);
    }
    Run(output, DetailRows(100));
    EXPECT_EQ(ProcessOKValue(), c.ok);
    const std::vector<std::string> pages = PageTexts();
    ASSERT_EQ(pages.size(), c.pages);
    int next = 1;
    for (size_t p = 0; p < pages.size(); ++p) {
      const std::string& text = pages[p];
      EXPECT_NE(text.find("Page " + std::to_string(p + 1)), std::string::npos) << text;
      EXPECT_NE(text.find(longDateText), std::string::npos) << text;
      EXPECT_TRUE(std::regex_search(text, std::regex("at [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
          << text;
      const size_t title = text.find("Item");
      ASSERT_NE(title, std::string::npos) << text;
      // The rows of the page follow the title, in order, from where the
      // previous page stopped.
      char row[16];
      std::snprintf(row, sizeof row, "row%03d", next);
      EXPECT_GT(text.find(row), title) << "page " << p + 1 << " starts at " << row;
      while (next <= 100) {
        std::snprintf(row, sizeof row, "row%03d", next);
        if (text.find(row) == std::string::npos) break;
        ++next;
      }
    }
    EXPECT_EQ(next > 100, c.lastPage == 0) << "rows printed: " << next - 1;
  }
}

// The first line of every page has the alternate colour and the second
// the background colour; a repeated value shows again on each page's first
// line only.
TEST_F(QRPrinterOutputTest, AlternateColoursAndRepeatedValuesStartAgainOnEachPage) {
  CQR_Column& customer = AddColumn("Customer", 120);
  AddColumn("Item", 120);
  for (CQR_Column* column : {&customer, document_->Column(1)}) {
    column->dataStyle.backColor = 0x00C0FFC0;     // light green
    column->dataStyle.altBackColor = 0x00FFC0C0;  // light blue
  }
  std::vector<ScriptLine> lines;
  for (int i = 1; i <= 60; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "row%03d", i);
    lines.push_back({kQRLineKindDetail, {"ACME", text}, i > 1});
  }
  CQR_Printer_Output output(document_.get(), true);
  Run(output, lines);
  const std::vector<std::string> pages = PageTexts();
  ASSERT_EQ(pages.size(), 2u);
  for (const std::string& page : pages) {
    size_t count = 0;
    for (size_t at = page.find("ACME"); at != std::string::npos; at = page.find("ACME", at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << page;
  }
  // Cells of the first body line start 16 points (the titles) below the
  // printable top; lines are 16 points high (13 + 3).
  for (int page = 1; page <= 2; ++page) {
    platform::RGBImage image;
    ASSERT_NO_FATAL_FAILURE(PageImage(page, &image));
    const int x = kInset + 200, first = kInset + 16 + 8, second = first + 16;
    EXPECT_EQ(Pixel(image, x, first), 0xC0C0FFu) << "page " << page << ": the alternate colour";
    EXPECT_EQ(Pixel(image, x, second), 0xC0FFC0u) << "page " << page << ": the background";
  }
}

// Three detail lines between two subtotal lines, the middle one a repeat:
// one box around the run of details, separators only above cells that
// printed a value, the subtotals' own tops; a break level with spacing -50
// leaves half a line after it. Against a golden of the page's corner.
TEST_F(QRPrinterOutputTest, BorderRunsMakeOneBoxPerRunOfDetails) {
  CQR_Column& customer = AddColumn("Cust", 60);
  CQR_Column& amount = AddColumn("Amount", 60);
  // Sorting on the customer makes the break levels anew: first.
  document_->SetSortOrder({1});
  ASSERT_EQ(customer.GetBreakLineCount(), 2);
  QRBorderSet boxed;
  for (QRBorder& border : boxed.borders) border = QRBorder{kQRBorderOne, 0, 0, 0};
  boxed.borders[kQRBorderInnerHorizontal] = QRBorder{kQRBorderOne, 0xFF, 0, 0};
  for (CQR_Column* column : {&customer, &amount}) {
    column->detailBorders = boxed;
    column->titleBorders = boxed;
    column->breakLines.At(0)->borders = boxed;
  }
  customer.SetBreakSpacing(1, -50);
  CQR_Printer_Output output(document_.get(), true);
  std::vector<ScriptLine> lines = {
      {kQRLineKindBreakFirst, {"A", "1"}},   {kQRLineKindDetail, {"B", "2"}},
      {kQRLineKindDetail, {"B", "3"}, true}, {kQRLineKindDetail, {"C", "4"}},
      {kQRLineKindBreakFirst, {"S", "9"}},
  };
  // The middle line repeats the customer: its cell prints no value.
  Run(output, lines);
  platform::RGBImage image;
  ASSERT_NO_FATAL_FAILURE(PageImage(1, &image));
  platform::draw::test::ExpectImageMatchesGolden(Crop(image, kInset - 4, kInset - 4, 128, 120),
                                                 "printer-border-runs", test::kQRGoldenFolder);
  // The separator above the fourth line is red (it printed values); the
  // repeated third line has none. Lines: title 0..16, then 16 each.
  // The subtotal line is followed by half its height (8 points).
  const int x = kInset + 30;
  const auto red = [](UInt32 rgb) { return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x40; };
  EXPECT_TRUE(red(Pixel(image, x, kInset + 16 + 16 + 8 + 16 * 2))) << "a separator above line 4";
  EXPECT_FALSE(red(Pixel(image, x, kInset + 16 + 16 + 8 + 16))) << "none above the repeat";
  EXPECT_TRUE(red(Pixel(image, x + 60, kInset + 16 + 16 + 8 + 16))) << "the amount's is there";
}

// A cross table's row: the row header boxed, the cross cells one band
// parted by their inner vertical entry (red), the totals cell closing the
// band with the cross column's outer right edge before its own sides.
TEST_F(QRPrinterOutputTest, CrossCellsArePartedByTheirInnerVerticalBorders) {
  document_->reportKind = kQRCrossTable;
  document_->breakLevelCount = 3;
  CQR_Column& rows = AddColumn("", 60);
  CQR_Column& cross = AddColumn("", 40);
  CQR_Column& totals = AddColumn("", 50);
  QRBorderSet band;
  for (QRBorder& border : band.borders) border = QRBorder{kQRBorderOne, 0, 0, 0};
  band.borders[kQRBorderInnerVertical] = QRBorder{kQRBorderOne, 0xFF, 0, 0};
  for (CQR_Column* column : {&rows, &cross, &totals}) {
    column->InsertBreakLine(2, -1);
    column->SetBorders(2, band);
  }
  CQR_Printer_Output output(document_.get(), true);
  ASSERT_TRUE(output.BeginDocument());
  ASSERT_TRUE(output.BeginPage());
  output.BeginTitleLine();
  output.EndTitleLine();
  output.BeginLine(kQRLineKindDetail);
  rows.left = 0;
  output.PutCell(Values("north"), &rows, kQRCellKindCrossBody, false);
  for (int i = 0; i < 3; ++i) {
    cross.left = 60 + 40 * i;
    output.PutCell(Values(std::to_string(i + 1)), &cross, kQRCellKindCrossBody, false);
  }
  totals.left = 180;
  output.PutCell(Values("6"), &totals, kQRCellKindCrossBody, false);
  output.EndLine();
  output.EndPage();
  output.EndDocument();
  EXPECT_NE(PageTexts().at(0).find("north"), std::string::npos);

  platform::RGBImage image;
  ASSERT_NO_FATAL_FAILURE(PageImage(1, &image));
  // poppler smooths the page image a little: colours are told apart by
  // their halves.
  const auto red = [](UInt32 rgb) { return (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) < 0x80; };
  const auto dark = [](UInt32 rgb) { return (rgb >> 16) < 0x80 && ((rgb >> 8) & 0xFF) < 0x80; };
  const int y = kInset + 8;
  struct Edge {
    int x;
    bool isRed;
  } edges[] = {{60, false}, {100, true}, {140, true}, {180, false}, {230, false}};
  for (const Edge& e : edges) {
    const UInt32 pixel = Pixel(image, kInset + e.x, y);
    EXPECT_TRUE(e.isRed ? red(pixel) : dark(pixel)) << "at " << e.x << ": " << std::hex << pixel;
  }
}

// The printable area in page coordinates (0, 0 the printer's printable
// corner, 18 points in from the paper's): margins of 0 or more inset it on
// every side once; negative ones are measured from the paper's edges.
TEST_F(QRPrinterOutputTest, DocumentMarginsInsetThePrintableArea) {
  struct Case {
    SInt16 left, top, right, bottom;
    SInt32 areaLeft, areaTop, areaWidth, areaHeight;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 576, 756},
      {10, 20, 30, 40, 10, 20, 536, 696},
      {-36, -36, -36, -36, 18, 18, 540, 720},
      {-18, 0, 0, -18, 0, -18, 594, 774},
  };
  for (const Case& c : cases) {
    document_->marginLeft = c.left;
    document_->marginTop = c.top;
    document_->marginRight = c.right;
    document_->marginBottom = c.bottom;
    CQR_Printer_Output output(document_.get(), true);
    ASSERT_TRUE(output.BeginDocument());
    EXPECT_EQ(output.printArea.GetLeft(), c.areaLeft) << c.left;
    EXPECT_EQ(output.printArea.GetTop(), c.areaTop) << c.top;
    EXPECT_EQ(output.printArea.GetWidth(), c.areaWidth) << c.left << " " << c.right;
    EXPECT_EQ(output.printArea.GetHeight(), c.areaHeight) << c.top << " " << c.bottom;
    output.EndDocument();
  }
}

// Text wider than its column: one word is cut where it no longer fits, two
// short words wrap after the first, the blank belonging to neither line.
TEST_F(QRPrinterOutputTest, CellTextWrapsAtBlanksAndCutsLongWords) {
  AddColumn("T", 28);  // 24 points inside: four letters "a" of 6
  CQR_Printer_Output output(document_.get(), true);
  SInt32 width = 0, height = 0;
  struct Case {
    const char* text;
    SInt32 lines;
  } cases[] = {{"aaaaaaaa", 2}, {"ab cd", 2}, {"ab", 1}, {"", 1}};
  for (const Case& c : cases) {
    width = 28;
    output.MeasureCell(Values(c.text), document_->Column(0), kQRLineKindDetail, false, &width,
                       &height);
    if (*c.text == 0) {
      EXPECT_EQ(height, 0) << "a cell without values has no height";
      continue;
    }
    EXPECT_EQ(height, c.lines * 13 + 3) << c.text;
    EXPECT_LE(width, 28) << c.text;
  }
  Run(output, {{kQRLineKindDetail, {"aaaaaaaa"}}, {kQRLineKindDetail, {"ab cd"}}});
  const std::vector<std::string> pages = PageTexts();
  ASSERT_EQ(pages.size(), 1u);
  for (const char* piece : {"aaaa", "ab", "cd"})
    EXPECT_NE(pages[0].find(piece), std::string::npos) << pages[0];
  EXPECT_EQ(pages[0].find("aaaaa"), std::string::npos) << "the long word is cut at four";
  EXPECT_EQ(pages[0].find("ab cd"), std::string::npos) << "the blank starts no line";
}

// What arrives without an open page is dropped, its values freed once (the
// sanitizer sees a leak or a second free); a cancelled print dialog is OK 0
// with no job; a cancelled job is no success either.
TEST_F(QRPrinterOutputTest, RunsThatCannotPrintSayNoAndDropWhatTheyGet) {
  AddColumn("Item", 100);
  {
    CQR_Printer_Output output(document_.get(), true);
    output.BeginLine(kQRLineKindDetail);
    output.PutCell(Values("a|b"), document_->Column(0), kQRLineKindDetail, false);
    output.EndLine();
    output.PutCell(Values("c"), document_->Column(0), kQRLineKindDetail, false);
    SInt32 w = 0, h = 0;
    output.MeasureCell(Values("d"), document_->Column(0), kQRLineKindDetail, false, &w, &h);
  }
  // A cancelled print dialog.
  document_->showPrintDialog = 1;
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kPicker, "PMSessionPrintDialog",
                     platform::CancelAnswer());
    ProcessOKValue() = 1;
    CQR_Printer_Output output(document_.get(), false);
    EXPECT_FALSE(output.BeginDocument());
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(output.session, nullptr);
    EXPECT_EQ(reports::PrintJob().printingProcess, 0);
    output.EndDocument();
  }
  document_->showPrintDialog = 0;
  // The job is cancelled as its progress display opens (a print hook's
  // cancel): the session's begin answers no painter.
  {
    ProcessOKValue() = 1;
    reports::CurrentPrintJobDisplayHooks().openProgress = [] {
      ++reports::PrintJob().progressOpenCount;
      shell::CurrentProcessRecord()->cancelRequested = 1;
    };
    CQR_Printer_Output output(document_.get(), true);
    EXPECT_FALSE(output.BeginDocument());
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(output.session, nullptr);
    output.EndDocument();
    reports::CurrentPrintJobDisplayHooks() = reports::PrintJobDisplayHooks{};
    EXPECT_EQ(reports::PrintJob().progressOpenCount, 0) << "the display closed again";
    process_.cancelRequested = 0;
  }
}

// The output's kind, the table's makers, the page geometry the header and
// footer dialog draws from, and the preview's switch.
TEST_F(QRPrinterOutputTest, MakersGeometryAndThePreviewSwitch) {
  std::unique_ptr<CQR_Output> made = MakeQuickReportOutput(document_.get(), kQROutputPrinter);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetKind(), kQROutputPrinter);
  EXPECT_TRUE(made->HasOptionsDialog());
  EXPECT_TRUE(made->HasHeadersFooters());
  EXPECT_NE(made->GetMeasureContext(), nullptr);
  EXPECT_EQ(made->GetPageWidth(), 612 - 2 * kInset);
  struct Case {
    const char* argument;
    UInt8 noDialog;
  } cases[] = {{"*", 1}, {"", 0}, {"**", 0}};
  for (const Case& c : cases) {
    VStr<8> argument;
    argument.FromCString(c.argument, kCharSetMacRoman);
    std::unique_ptr<CQR_Output> output =
        NewOutputForDestination(document_.get(), kQRDestinationPrinter, &argument);
    ASSERT_NE(output, nullptr) << c.argument;
    EXPECT_EQ(static_cast<CQR_Printer_Output&>(*output).noPrintDialog, c.noDialog) << c.argument;
  }

  CQR_Printer_Output printer(document_.get(), true);
  VRect paper, printable;
  printer.GetPageGeometry(paper, printable);
  EXPECT_EQ(paper.GetWidth(), 612);
  EXPECT_EQ(paper.GetHeight(), 792);
  EXPECT_EQ(printable.GetLeft(), kInset);
  EXPECT_EQ(printable.GetTop(), kInset);
  EXPECT_EQ(printable.GetWidth(), 612 - 2 * kInset);
  EXPECT_EQ(printable.GetHeight(), 792 - 2 * kInset);
  EXPECT_EQ(reports::PrintJob().printingProcess, 0) << "the geometry's session let go";
  // A cancelled page setup dialog changes nothing; the session is gone.
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kPicker, "PMSessionPageSetupDialog",
                     platform::CancelAnswer());
    EXPECT_FALSE(printer.RunOptionsDialog());
  }
  EXPECT_EQ(printer.session, nullptr);
  EXPECT_EQ(reports::PrintJob().printingProcess, 0);

  const UInt8 before = process_.printPreview[0] + process_.printPreview[1];
  {
    CQR_PrinterPreviewOutput preview(document_.get());
    EXPECT_EQ(preview.GetKind(), kQROutputPrinter);
    EXPECT_EQ(process_.printPreview[0] + process_.printPreview[1], before + 1);
  }
  EXPECT_EQ(process_.printPreview[0] + process_.printPreview[1], before);

  // The preview run puts the document's own output back, and the switch.
  document_->SetOutput(std::make_unique<CQR_Printer_Output>(document_.get(), true));
  const CQR_Output* own = document_->output.get();
  document_->ComputeToPreview();
  EXPECT_EQ(document_->output.get(), own);
  EXPECT_EQ(process_.printPreview[0] + process_.printPreview[1], before);
}

// ---- The report print session

using ReportPrintSessionTest = QRPrinterOutputTest;

TEST_F(ReportPrintSessionTest, LengthsConvertExactlyAndTruncateTowardZero) {
  struct Case {
    double points;
    SInt32 thousandths;
  } toCm[] = {{612, 21590}, {792, 27940}, {18, 635}, {-18, -635}, {0.5, 17}, {0, 0}};
  for (const Case& c : toCm) EXPECT_EQ(PointsToThousandthsCm(c.points), c.thousandths) << c.points;
  struct Back {
    SInt32 thousandths;
    SInt32 points;
  } toPoints[] = {{21590, 612}, {635, 18}, {634, 17}, {20320, 576}, {-635, -18}, {34, 0}};
  for (const Back& c : toPoints)
    EXPECT_EQ(ThousandthsCmToPoints(c.thousandths), c.points) << c.thousandths;
}

// Letter in portrait and in landscape: the paper, the printer's margins
// (18 points each) twice, the printable size and the 50-byte page record.
TEST_F(ReportPrintSessionTest, ThePageGeometryComesFromThePrintRecord) {
  struct Case {
    PMOrientation orientation;
    SInt32 paperWidth, paperHeight;
    UInt8 landscape;
  } cases[] = {{kPMPortrait, 21590, 27940, 0}, {kPMLandscape, 27940, 21590, 1}};
  for (const Case& c : cases) {
    PrintRecord record = ClonePrintRecord(reports::JobPrintRecord());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(PMSetOrientation(GetPrintRecordPageFormat(record), c.orientation, false), noErr);
    CReportPrintSession session(record);
    SInt32 w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
    session.GetPaperSize(&w, &h);
    EXPECT_EQ(w, c.paperWidth);
    EXPECT_EQ(h, c.paperHeight);
    session.GetPrintableSize(&w, &h);
    EXPECT_EQ(w, c.paperWidth - 2 * 635);
    EXPECT_EQ(h, c.paperHeight - 2 * 635);
    session.GetMargins(&l, &t, &r, &b);
    EXPECT_EQ(std::vector<SInt32>({l, t, r, b}), std::vector<SInt32>(4, 635));
    session.GetPageMargins(&l, &t, &r, &b);
    EXPECT_EQ(std::vector<SInt32>({l, t, r, b}), std::vector<SInt32>(4, 635));
    CReportPageInfo info;
    session.GetPageInfo(&info);
    EXPECT_EQ(info.landscape, c.landscape);
    EXPECT_EQ(info.paperWidth, c.paperWidth);
    EXPECT_EQ(info.pageBottom, 635);
    EXPECT_EQ(info.scale, 100);
    EXPECT_EQ(info.resolutionH, 72);
    EXPECT_EQ(info.resolutionV, 72);
    EXPECT_EQ(info.pageFlags, 0);
    DisposePrintHandle(&record);
  }
}

// A job of three pages, each drawn through the one painter into its own
// page; a cancel before the begin gives no painter, a cancel before a new
// page ends the page that failed; the session always lets the printer go.
TEST_F(ReportPrintSessionTest, JobsGiveOutPagesUntilCancelled) {
  {
    ASSERT_EQ(reports::BeginPrintJob(), noErr);
    CReportPrintSession session(reports::JobPrintRecord());
    VStr<32> name;
    name.FromCString("Invoices", kCharSetMacRoman);
    CReportPainter* painter = session.BeginJob(name, reports::JobPrintRecord());
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(session.jobOpen, 1);
    for (int page = 1; page <= 3; ++page) {
      if (page > 1) {
        ASSERT_TRUE(session.NewPage());
      }
      ApplyReportFont(painter->GetPainter(), CQR_FontInfo());
      VStr<32> text;
      text.FromCString(("sheet " + std::to_string(page)).c_str(), kCharSetMacRoman);
      painter->DrawTextBox(text, 10, 10, 200, 20, 0);
    }
    session.EndJob();
    EXPECT_EQ(session.GetPainter(), nullptr);
    EXPECT_EQ(session.jobOpen, 0);
  }
  EXPECT_EQ(reports::PrintJob().printingProcess, 0);
  const std::vector<std::string> pages = PageTexts();
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i)
    EXPECT_NE(pages[i].find("sheet " + std::to_string(i + 1)), std::string::npos) << pages[i];

  {
    ASSERT_EQ(reports::BeginPrintJob(), noErr);
    CReportPrintSession session(reports::JobPrintRecord());
    ASSERT_NE(session.BeginJob(VStr<1>(), reports::JobPrintRecord()), nullptr);
    process_.cancelRequested = 1;
    EXPECT_FALSE(session.NewPage());
    EXPECT_TRUE(reports::PrintJob().pageClosed) << "the page that failed is finished";
  }
  EXPECT_EQ(reports::PrintJob().printingProcess, 0);
  process_.cancelRequested = 0;

  reports::CurrentPrintJobDisplayHooks().openProgress = [] {
    ++reports::PrintJob().progressOpenCount;
    shell::CurrentProcessRecord()->cancelRequested = 1;
  };
  {
    ASSERT_EQ(reports::BeginPrintJob(), noErr);
    CReportPrintSession session(reports::JobPrintRecord());
    EXPECT_EQ(session.BeginJob(VStr<1>(), reports::JobPrintRecord()), nullptr);
    EXPECT_EQ(session.GetPainter(), nullptr);
  }
  reports::CurrentPrintJobDisplayHooks() = reports::PrintJobDisplayHooks{};
  EXPECT_EQ(reports::PrintJob().printingProcess, 0);
  EXPECT_EQ(reports::PrintJob().progressOpenCount, 0);
  EXPECT_EQ(process_.printDocumentOpen, 0) << "the document the failed begin opened is ended";
  process_.cancelRequested = 0;
}

}  // namespace
}  // namespace quickreport
