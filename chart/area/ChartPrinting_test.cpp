#include "chart/area/ChartPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/area/ChartTypesForTests.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDevices.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartEditorTestSupport.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartShapeObjects.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types2d/Chart2DTypes.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/PrintRecords.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Files.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/Printing.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Windows.h"

namespace chart_printing_test {
namespace {

using chart::test::DocBox;
using chart::test::kDocPoint;

// The virtual printer's printable page in points, and where its top left
// lies on the paper.
constexpr SInt32 kPageWidth = 576;
constexpr SInt32 kPageHeight = 756;
constexpr int kInset = 18;
constexpr const char* kGoldens = "chart/area/testdata/golden";

std::string gPrintedFolder;

// A host that serves the three record selectors a print merge calls, over
// a selection of `records` records, and remembers every record made
// current.
struct MergeHost {
  static MergeHost& Instance() {
    static MergeHost host;
    return host;
  }
  SInt32 records = 0;
  SInt32 current = 0;
  std::vector<SInt32> visited;
  // The front window's title and its first item's text at each change of
  // record, while the progress dialog shows.
  std::vector<std::string> shown;
  static void Call(int32_t selector, HostParamBlock* block) {
    MergeHost& host = Instance();
    block->error = 0;
    switch (selector < 0 ? -selector : selector) {
      case 6:  // records in the selection
        block->longs[0] = host.records;
        break;
      case 51:  // the current position
        block->longs[0] = host.current;
        break;
      case 5:  // go to a position
        host.current = SInt32(block->position);
        host.visited.push_back(host.current);
        if (WindowRef front = FrontWindow()) {
          Str255 title = {0};
          Str255 text = {0};
          GetWTitle(front, title);
          if (DialogRef dialog = GetDialogFromWindow(front)) GetDialogItemText(dialog, 1, text);
          host.shown.push_back(std::string(reinterpret_cast<const char*>(title + 1), title[0]) +
                               ": " +
                               std::string(reinterpret_cast<const char*>(text + 1), text[0]));
        }
        break;
      default: block->error = -1; break;
    }
  }
};

class ChartPrintingTest : public chart::test::ChartDocumentDrawingTest {
 protected:
  void SetUp() override {
    ChartDocumentDrawingTest::SetUp();
    platform::sim::ResetWindows();
    dir_ = platform::test::MakeTempFolder("chart-printing-");
    ASSERT_FALSE(dir_.empty());
    gPrintedFolder = dir_ + "/Printed";
    platform::draw::PrintingPlaces().printedFolder = [](FSRef* out) {
      out->posixPath = gPrintedFolder;
      return true;
    };
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    NewAreaPrintRecord(area(), &area()->printRecord);
    ASSERT_NE(area()->printRecord, nullptr);
    // The page a new area takes: its size, and a document of one page.
    ChartTakePageSetup(area());
    area()->dirty = area()->modified = 0;
    const UInt8 name[] = {5, 'S', 'a', 'l', 'e', 's'};
    std::memcpy(area()->docName, name, sizeof name);
  }
  void TearDown() override {
    DisposeDocumentData(area());
    InitChartEngine();
    platform::sim::EndResponderScript();
    HostHooks().hostCallback = nullptr;
    ResetPrintingSessionForTests();
    platform::draw::ResetPrintingForTests();
    platform::test::RemoveTempFolder(dir_);
    ChartDocumentDrawingTest::TearDown();
  }

  // A solid black rectangle of the document, in points (y up).
  Handle AddRect(const ChartDocRect& rect, Handle into = nullptr) {
    Handle object = nullptr;
    EXPECT_EQ(NewRectObject(area(), rect, 0, &object), noErr);
    ChartPen pen = ObjGetPen(object, chartobj::kPen);
    pen.paint.kind = 1;
    pen.paint.SetShade(10000);
    pen.width = kDocPoint;
    ObjSetPen(object, chartobj::kPen, pen);
    ChartPaint fill;
    fill.kind = 1;
    fill.SetShade(10000);
    ObjSetPaint(object, chartobj::kFill, fill);
    EXPECT_EQ(AppendObjectToArray(area(), object, into ? into : area()->objects), noErr);
    return object;
  }
  // The document's top left, in points.
  SInt32 DocLeft() { return area()->docBounds.left / kDocPoint; }
  SInt32 DocTop() { return area()->docBounds.top / kDocPoint; }
  // A 10-point square on page (column, row) of a document of whole pages,
  // `at` points in from the page's top left.
  Handle AddMark(SInt32 column, SInt32 row, SInt32 at) {
    const SInt32 left = DocLeft() + column * kPageWidth + at;
    const SInt32 top = DocTop() - row * kPageHeight - at;
    return AddRect(DocBox(top, left, top - 10, left + 10));
  }
  // Writes the job fields of the area's print record.
  void SetJob(SInt16 first, SInt16 last, SInt16 copies, UInt8 loop = 0) {
    auto* b = reinterpret_cast<UInt8*>(*area()->printRecord);
    auto put = [b](int at, SInt16 v) {
      b[at] = UInt8(UInt16(v) >> 8);
      b[at + 1] = UInt8(v);
    };
    put(62, first);
    put(64, last);
    put(66, copies);
    b[68] = loop;
  }
  SInt16 Print(SInt16 mergeTable = 0) {
    return PrintChartArea(area(), false, mergeTable, area()->objects, nullptr, nullptr);
  }
  std::vector<std::string> PrintedFiles() {
    std::vector<std::string> files;
    if (!std::filesystem::exists(gPrintedFolder)) return files;
    // pdftoppm's pages land beside the PDFs.
    for (const auto& entry : std::filesystem::directory_iterator(gPrintedFolder))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  static int PageCount(const std::string& pdf) {
    const std::string info = platform::test::CommandOutput("pdfinfo '" + pdf + "' 2>&1");
    const size_t at = info.find("\nPages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 7);
  }
  // Page n of the PDF at 72 dpi, a pixel a point.
  static void ReadPage(const std::string& pdf, int n, platform::RGBImage* page) {
    const std::string stem = pdf + "-" + std::to_string(n);
    platform::test::CommandOutput("pdftoppm -r 72 -png -singlefile -f " + std::to_string(n) +
                                  " -l " + std::to_string(n) + " '" + pdf + "' '" + stem + "'");
    const std::string png = platform::test::ReadWholeFile(stem + ".png");
    ASSERT_FALSE(png.empty()) << "pdftoppm read no page " << n;
    ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                        SInt64(png.size()), 2000, 2000, page),
              noErr);
  }
  static bool Dark(const platform::RGBImage& page, int x, int y) {
    if (x < 0 || y < 0 || x >= page.width || y >= page.height) return false;
    const UInt8* p = &page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
    return p[0] < 0x80 && p[1] < 0x80 && p[2] < 0x80;
  }
  // The x of each printed page's first ink in reading order, points from
  // the imageable area's left (-1 for a blank page).
  static std::vector<int> PageInk(const std::string& pdf) {
    std::vector<int> ink;
    const int pages = PageCount(pdf);
    for (int n = 1; n <= pages; ++n) {
      platform::RGBImage page;
      ReadPage(pdf, n, &page);
      int found = -1;
      for (int y = 0; y < page.height && found < 0; ++y)
        for (int x = 0; x < page.width; ++x)
          if (Dark(page, x, y)) {
            found = x - kInset;
            break;
          }
      ink.push_back(found);
    }
    return ink;
  }

  std::string dir_;
};

// Pages across and down, and the maximum extent at a scale.
TEST_F(ChartPrintingTest, PagesCoverTheDocumentAndTheExtentShrinksWithTheScale) {
  SInt32 across = 0, down = 0;
  const SInt32 w = kPageWidth * kDocPoint;
  const SInt32 h = kPageHeight * kDocPoint;
  ChartPageGrid(ChartDocRect{h, 0, -h, 2 * w + 1}, w, h, &across, &down);
  EXPECT_EQ(across, 3) << "a unit past two pages takes a third";
  EXPECT_EQ(down, 2);
  ChartPageGrid(ChartDocRect{0, 0, 0, 0}, w, h, &across, &down);
  EXPECT_EQ(across * down, 0);

  struct Case {
    Fixed scale;
    SInt32 extent;
  };
  for (const Case c :
       {Case{0x8000, 3584000}, Case{0x10000, 3584000},
        Case{0x04000000, FixDiv(0x7FFFFFFF - FixMul(0x48000, 0x04000000), 0x04000000)}}) {
    SCOPED_TRACE(c.scale);
    ChartSetZoom(area(), c.scale);
    EXPECT_EQ(MaxChartDocumentExtent(area()), c.extent);
  }
  EXPECT_LT(MaxChartDocumentExtent(area()), 3584000) << "1024 x leaves less than 3500 points";
}

// Page n's rectangle by the page order setting, and a document narrower
// than the page centred on it.
TEST_F(ChartPrintingTest, PageRectanglesFollowThePageOrderAndCentreANarrowDocument) {
  const SInt32 w = kPageWidth * kDocPoint;
  const SInt32 h = kPageHeight * kDocPoint;
  const ChartDocRect bounds{h, -w, -h, w};  // two across, two down
  struct Case {
    UInt8 across;
    SInt32 page;
    SInt32 left;  // the page's left and top without the one-pixel overlap
    SInt32 top;
  };
  for (const Case c : {Case{1, 1, -w, h}, Case{1, 2, 0, h}, Case{1, 3, -w, 0}, Case{0, 2, -w, 0},
                       Case{0, 3, 0, h}, Case{0, 4, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "across " << int(c.across) << " page " << c.page);
    SetAreaSetting8(area(), kChartPageOrderAcrossSetting, c.across);
    ChartDocRect page;
    Rect offset;
    PrintPageRect(area(), c.page, 2, 2, w, h, bounds, &page, &offset);
    EXPECT_EQ(page.left, c.left - 1024);
    EXPECT_EQ(page.right, c.left - 1024 + w);
    EXPECT_EQ(page.top, c.top + 1024);
    EXPECT_EQ(page.bottom, c.top + 1024 - h);
    EXPECT_EQ(offset.left, 0);
    EXPECT_EQ(offset.top, 0);
  }
  // 376 points narrower than the page: 188 points each side; the height
  // spans pages and is not centred.
  const ChartDocRect narrow{h, -100 * kDocPoint, -h, 100 * kDocPoint};
  ChartDocRect page;
  Rect offset;
  PrintPageRect(area(), 2, 1, 2, w, h, narrow, &page, &offset);
  EXPECT_EQ(page.left, narrow.left);
  EXPECT_EQ(page.right, narrow.right);
  EXPECT_EQ(page.top, 1024);
  EXPECT_EQ(offset.left, 188);
  EXPECT_EQ(offset.right, 188 + 200 + 1);
  EXPECT_EQ(offset.top, 0);
}

// Which pages print, in which order, how often: one PDF for each print in
// "Printed", the pages read back with poppler and known by their mark.
TEST_F(ChartPrintingTest, EveryTouchedPageOfTheRangePrintsInPageOrderForEveryCopy) {
  SetChartDocumentSize(area(), 2 * kPageWidth * kDocPoint, 2 * kPageHeight * kDocPoint);
  struct Case {
    const char* what;
    UInt8 across;
    SInt16 first, last, copies;
    UInt8 loop;
    std::vector<SInt32> marks;  // pages (1 top left, 2 top right, 3, 4) with a mark
    std::vector<int> printed;   // the marks printed, in order
  };
  const std::vector<Case> cases = {
      {"all pages, across first", 1, 0, 0, 1, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"all pages, down first", 0, 0, 0, 1, 0, {1, 2, 3, 4}, {1, 3, 2, 4}},
      {"3 to 1 backwards", 1, 3, 1, 1, 0, {1, 2, 3, 4}, {3, 2, 1}},
      {"pages without objects are skipped", 1, 0, 0, 1, 0, {1, 4}, {1, 4}},
      {"two copies of page 2", 1, 2, 2, 2, 0, {1, 2, 3, 4}, {2, 2}},
      {"the document loop prints one copy", 1, 1, 1, 3, 1, {1, 2}, {1}},
      {"a range past the last page ends at it", 1, 3, 40, 1, 0, {1, 2, 3, 4}, {3, 4}},
      {"an empty document writes no file", 1, 0, 0, 1, 0, {}, {}},
  };
  size_t printedBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisposeObjectArray(area(), &area()->objects);
    ASSERT_EQ(NewObjectArray(area(), 0, &area()->objects), noErr);
    // Mark k stands 20 x k points in from its page's top left.
    for (SInt32 k : c.marks) AddMark((k - 1) % 2, (k - 1) / 2, 20 * k);
    SetAreaSetting8(area(), kChartPageOrderAcrossSetting, c.across);
    SetJob(c.first, c.last, c.copies, c.loop);
    ASSERT_EQ(Print(), noErr);
    const std::vector<std::string> files = PrintedFiles();
    ASSERT_EQ(files.size(), printedBefore + (c.printed.empty() ? 0 : 1)) << "one PDF a print";
    if (c.printed.empty()) continue;
    printedBefore = files.size();
    const std::string pdf = files.back();
    EXPECT_EQ(PageCount(pdf), int(c.printed.size()));
    std::vector<int> expected;
    // The page's document left lies a pixel before its column.
    for (int k : c.printed) expected.push_back(20 * k + 1);
    EXPECT_EQ(PageInk(pdf), expected);
  }
  EXPECT_EQ(area()->coords.zoom, 0x10000);
  EXPECT_EQ(area()->recordingPicture, 0) << "the picture flag is put back";
  EXPECT_EQ(area()->outputKind, 0) << "and the output kind";
  EXPECT_EQ(platform::sim::LivePrintObjects(), 0) << "nothing of the print is left";
}

// A group's members count and draw one by one, at any depth, and the 129th
// printed page goes into a second document of the same job.
TEST_F(ChartPrintingTest, GroupsAreEnteredAndTheDocumentRestartsAfter128Pages) {
  // 3 across, 1 down: one member of a group within a group on page 3.
  SetChartDocumentSize(area(), 3 * kPageWidth * kDocPoint, kPageHeight * kDocPoint);
  Handle inner = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 0, &inner), noErr);
  AddRect(DocBox(DocTop() - 30, DocLeft() + 2 * kPageWidth + 30, DocTop() - 40,
                 DocLeft() + 2 * kPageWidth + 40),
          inner);
  Handle innerGroup = nullptr;
  ASSERT_EQ(NewGroupObject(area(), inner, &innerGroup), noErr);
  Handle outer = nullptr;
  ASSERT_EQ(NewObjectArray(area(), 0, &outer), noErr);
  ASSERT_EQ(AppendObjectToArray(area(), innerGroup, outer), noErr);
  Handle outerGroup = nullptr;
  ASSERT_EQ(NewGroupObject(area(), outer, &outerGroup), noErr);
  ASSERT_EQ(AppendObjectToArray(area(), outerGroup, area()->objects), noErr);
  SetAreaSetting8(area(), kChartPageOrderAcrossSetting, 1);

  ChartDocRect page;
  Rect offset;
  const SInt32 w = kPageWidth * kDocPoint;
  const SInt32 h = kPageHeight * kDocPoint;
  PrintPageRect(area(), 1, 3, 1, w, h, area()->docBounds, &page, &offset);
  EXPECT_FALSE(PageHasObjects(area(), page, area()->objects));
  PrintPageRect(area(), 3, 3, 1, w, h, area()->docBounds, &page, &offset);
  EXPECT_TRUE(PageHasObjects(area(), page, area()->objects));

  // 130 copies of the one page: the job ends the first document at 128.
  // Pages 1 and 2 of each copy are passed over without counting, or the
  // first document would end after 43 copies.
  SetJob(0, 0, 130);
  ASSERT_EQ(Print(), noErr);
  const std::vector<std::string> files = PrintedFiles();
  ASSERT_EQ(files.size(), 2u) << "a document of 128 pages and one of 2";
  EXPECT_EQ(files[0], gPrintedFolder + "/Sales 1.pdf") << "named after the document";
  EXPECT_EQ(PageCount(files[0]), 128);
  EXPECT_EQ(PageCount(files[1]), 2);
  EXPECT_EQ(PageInk(files[1]), (std::vector<int>{31, 31})) << "the member drawn at its place";
}

// A document smaller than the page both ways is centred on it and clipped
// to its bounds: what lies outside the bounds does not print.
TEST_F(ChartPrintingTest, ADocumentSmallerThanThePageIsCentredAndClippedToItsBounds) {
  SetChartDocumentSize(area(), 200 * kDocPoint, 120 * kDocPoint);
  // Bounds (60, -100, -60, 100): a bar inside, and a bar that reaches
  // 40 points past the right edge.
  AddRect(DocBox(50, -90, 40, 90));
  AddRect(DocBox(20, 60, 0, 140));
  ASSERT_EQ(Print(), noErr);
  const std::vector<std::string> files = PrintedFiles();
  ASSERT_EQ(files.size(), 1u);
  platform::RGBImage page;
  ASSERT_NO_FATAL_FAILURE(ReadPage(files[0], 1, &page));
  // The 256 x 256 points about the document's place on the paper.
  const int left = kInset + (kPageWidth - 200) / 2 - 28;
  const int top = kInset + (kPageHeight - 120) / 2 - 68;
  platform::RGBImage crop;
  crop.width = crop.height = 256;
  crop.rgb.assign(256 * 256 * 3, 0xFF);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      for (int k = 0; k < 3; ++k)
        crop.rgb[(size_t(y) * 256 + size_t(x)) * 3 + k] =
            page.rgb[(size_t(top + y) * size_t(page.width) + size_t(left + x)) * 3 + k];
  platform::draw::test::ExpectImageMatchesGolden(crop, "print-centred", kGoldens);
  EXPECT_FALSE(Dark(page, kInset + (kPageWidth - 200) / 2 + 200 + 5, kInset + kPageHeight / 2))
      << "the bar is cut at the bounds";
}

// A print merge prints the document once per record of the selection and
// makes the record that was current current again.
TEST_F(ChartPrintingTest, APrintMergePrintsOncePerRecordAndGoesBackToTheCurrentRecord) {
  MergeHost::Instance() = MergeHost{};
  MergeHost::Instance().records = 3;
  MergeHost::Instance().current = 1;
  HostHooks().hostCallback = &MergeHost::Call;
  AddRect(DocBox(DocTop() - 10, DocLeft() + 10, DocTop() - 20, DocLeft() + 20));
  ASSERT_EQ(Print(4), noErr);
  EXPECT_EQ(MergeHost::Instance().visited, (std::vector<SInt32>{0, 1, 2, 1}));
  const std::vector<std::string> files = PrintedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(PageCount(files[0]), 3);

  // An empty selection prints nothing and writes no file; the record is
  // put back all the same.
  MergeHost::Instance().records = 0;
  MergeHost::Instance().visited.clear();
  EXPECT_EQ(Print(4), noErr);
  EXPECT_EQ(MergeHost::Instance().visited, (std::vector<SInt32>{1}));
  EXPECT_EQ(PrintedFiles().size(), 1u);
}

// A cancel of the job (the Printing Manager's 128) answers 20 and leaves no
// file; the area comes back as it was.
TEST_F(ChartPrintingTest, ACancelledJobAnswers20AndWritesNothing) {
  AddRect(DocBox(DocTop() - 10, DocLeft() + 10, DocTop() - 20, DocLeft() + 20));
  RetainPrintSession();
  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  ASSERT_EQ(PMSessionConvertOldPrintRecord(PrintingSession().session, area()->printRecord,
                                           &settings, &format),
            noErr);
  // A destination the job cannot write to fails when it begins.
  ASSERT_EQ(PMSessionSetDestination(PrintingSession().session, settings, kPMDestinationFax, nullptr,
                                    nullptr),
            noErr);
  ChartSetZoom(area(), 0x20000);
  EXPECT_EQ(PrintChartArea(area(), false, 0, area()->objects, settings, format), paramErr);
  EXPECT_EQ(area()->coords.zoom, 0x20000) << "the scale comes back";
  EXPECT_TRUE(PrintedFiles().empty());
  PMSessionSetError(PrintingSession().session, kChartPrintCancelled);
  EXPECT_EQ(PrintChartArea(area(), false, 0, area()->objects, nullptr, nullptr),
            kChartErrCancelled);
  EXPECT_TRUE(PrintedFiles().empty());
  ReleasePrintSession();
  EXPECT_EQ(platform::sim::LivePrintObjects(), 0);
}

// Page setup asks the Responder: cancelled (the daemon's answer) nothing
// changes; accepted in landscape, the page and the document bounds turn
// and every object keeps its place on the page.
TEST_F(ChartPrintingTest, PageSetupCancelledChangesNothingAndAcceptedResizesTheDocument) {
  Handle mark = AddRect(DocBox(DocTop() - 10, DocLeft() + 10, DocTop() - 20, DocLeft() + 20));
  const ChartDocRect boundsBefore = area()->docBounds;
  std::vector<UInt8> recordBefore(reinterpret_cast<UInt8*>(*area()->printRecord),
                                  reinterpret_cast<UInt8*>(*area()->printRecord) + 120);
  EXPECT_EQ(ChartPageSetup(area(), area()->printRecord), kChartErrCancelled)
      << "the daemon cancels";
  EXPECT_TRUE(ChartEqualDocRects(area()->docBounds, boundsBefore));
  EXPECT_EQ(std::vector<UInt8>(reinterpret_cast<UInt8*>(*area()->printRecord),
                               reinterpret_cast<UInt8*>(*area()->printRecord) + 120),
            recordBefore);
  EXPECT_EQ(area()->dirty, 0);

  // Accepted as it stands: the page keeps its size, the bounds stay.
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kPicker, "PMSessionPageSetupDialog",
                                platform::Answer{noErr, kPMPortrait, {}});
  EXPECT_EQ(ChartPageSetup(area(), area()->printRecord), noErr);
  EXPECT_TRUE(ChartEqualDocRects(area()->docBounds, boundsBefore));
  EXPECT_EQ(area()->dirty, 1);

  platform::sim::ExpectQuestion(platform::QuestionKind::kPicker, "PMSessionPageSetupDialog",
                                platform::Answer{noErr, kPMLandscape, {}});
  EXPECT_EQ(ChartPageSetup(area(), area()->printRecord), noErr);
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
  EXPECT_EQ(area()->pageWidth, kPageHeight * kDocPoint);
  EXPECT_EQ(area()->pageHeight, kPageWidth * kDocPoint);
  const ChartDocRect b = area()->docBounds;
  EXPECT_EQ(b.right - b.left, kPageHeight * kDocPoint);
  EXPECT_EQ(b.top - b.bottom, kPageWidth * kDocPoint);
  EXPECT_EQ(b.left, -(kPageHeight * kDocPoint / 2)) << "centred on the origin";
  EXPECT_EQ(b.top, kPageWidth * kDocPoint / 2);
  const ChartDocRect m = ObjGetDocRect(mark, chartobj::kBounds);
  EXPECT_EQ(m.left - b.left, 10 * kDocPoint) << "the object keeps its place on the page";
  EXPECT_EQ(b.top - m.top, 10 * kDocPoint);
  Rect paper, pageRect;
  ChartPaperRect(&paper, area()->printRecord);
  ChartPageRect(&pageRect, area()->printRecord);
  EXPECT_GT(pageRect.right - pageRect.left, pageRect.bottom - pageRect.top)
      << "the record took the landscape page";
}

// A chart sized to the page follows a new page 10 pixels in from its
// edges, and prints with the page.
TEST_F(ChartPrintingTest, AChartSizedToThePageFollowsItAndPrints) {
  InitChartEngine();
  const chart::area_test::InstalledChartTypes types(chart::area_test::InstalledChartTypes::k2D);
  ChartRecordHandle record = nullptr;
  ASSERT_EQ(NewSampleChart(area(), 1, Rect{0, 0, 100, 200}, &record), noErr);
  ChartSetByte(record, chartrec::kFitMode, 3);
  Handle chart = nullptr;
  const ChartDocRect place = DocBox(DocTop() - 20, DocLeft() + 20, DocTop() - 220, DocLeft() + 320);
  ASSERT_EQ(NewChartGraphObject(area(), place, AsHandle(record), &chart), noErr);
  ASSERT_EQ(AppendObjectToArray(area(), chart, area()->objects), noErr);

  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kPicker, "PMSessionPageSetupDialog",
                                platform::Answer{noErr, kPMLandscape, {}});
  ASSERT_EQ(ChartPageSetup(area(), area()->printRecord), noErr);
  const ChartDocRect b = area()->docBounds;
  const ChartDocRect fitted = ObjGetDocRect(chart, chartobj::kBounds);
  EXPECT_EQ(fitted.left, b.left + 10 * kDocPoint);
  EXPECT_EQ(fitted.top, b.top - 10 * kDocPoint);
  EXPECT_EQ(fitted.right, b.right - 10 * kDocPoint);
  EXPECT_EQ(fitted.bottom, b.bottom + 10 * kDocPoint);

  ASSERT_EQ(Print(), noErr);
  const std::vector<std::string> files = PrintedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(PageCount(files[0]), 1);
  platform::RGBImage page;
  ASSERT_NO_FATAL_FAILURE(ReadPage(files[0], 1, &page));
  EXPECT_EQ(page.width, 792) << "a landscape page";
  platform::RGBImage crop;
  crop.width = crop.height = 256;
  crop.rgb.assign(256 * 256 * 3, 0xFF);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      for (int k = 0; k < 3; ++k)
        crop.rgb[(size_t(y) * 256 + size_t(x)) * 3 + k] =
            page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3 + k];
  // The page's top left: the chart's corner 10 points in from the page's.
  platform::draw::test::ExpectImageMatchesGolden(crop, "print-page-chart", kGoldens);
}

// A document of millions of pages from outside prints the pages its
// objects touch, for each copy, without visiting the rest.
TEST_F(ChartPrintingTest, ADocumentOfMillionsOfPagesPrintsWhatItsObjectsTouch) {
  area()->docBounds = ChartDocRect{0x7FFF0000, -0x7FFF0000, -0x7FFF0000, 0x7FFF0000};
  SInt32 across = 0, down = 0;
  ChartPageGrid(area()->docBounds, area()->pageWidth, area()->pageHeight, &across, &down);
  ASSERT_GT(SInt64(across) * down, 30000000);
  // One mark on the seam of four pages in the middle, one at the far end.
  const SInt32 column = across / 2;
  const SInt32 row = down / 2;
  const SInt32 seamX = SInt32(SInt64(area()->docBounds.left) + SInt64(column) * area()->pageWidth);
  const SInt32 seamY = SInt32(SInt64(area()->docBounds.top) - SInt64(row) * area()->pageHeight);
  AddRect(ChartDocRect{seamY + 5 * kDocPoint, seamX - 5 * kDocPoint, seamY - 5 * kDocPoint,
                       seamX + 5 * kDocPoint});
  AddRect(ChartDocRect{
      area()->docBounds.bottom + 20 * kDocPoint, area()->docBounds.right - 20 * kDocPoint,
      area()->docBounds.bottom + 10 * kDocPoint, area()->docBounds.right - 10 * kDocPoint});
  SetAreaSetting8(area(), kChartPageOrderAcrossSetting, 1);
  SetJob(0, 0, 2);
  ASSERT_EQ(Print(), noErr);
  const std::vector<std::string> files = PrintedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(PageCount(files[0]), 2 * 5) << "four pages about the seam and the last, twice";
}

// A page far larger than 3500 points is limited to the largest extent.
TEST_F(ChartPrintingTest, AVeryLargePageIsLimitedToTheLargestExtent) {
  // A record claiming 8 dpi: its 576 x 756 dots are 5184 x 6804 points.
  auto* b = reinterpret_cast<UInt8*>(*area()->printRecord);
  b[4] = 0;
  b[5] = 8;
  b[6] = 0;
  b[7] = 8;
  ChartSetZoom(area(), 0x04000000);
  ChartTakePageSetup(area());
  const SInt32 limit = MaxChartDocumentExtent(area());
  EXPECT_EQ(area()->pageWidth, 5184 * kDocPoint);
  EXPECT_EQ(area()->docBounds.right - area()->docBounds.left, limit);
  EXPECT_EQ(area()->docBounds.top - area()->docBounds.bottom, limit);
}

// The print dialog: cancelled 20 and nothing made; accepted, its
// destination (a PDF file here) is where the print goes.
TEST_F(ChartPrintingTest, ThePrintDialogsDestinationIsWhereThePrintGoes) {
  AddRect(DocBox(DocTop() - 10, DocLeft() + 10, DocTop() - 20, DocLeft() + 20));
  PMPrintSettings settings = reinterpret_cast<PMPrintSettings>(1);
  PMPageFormat format = reinterpret_cast<PMPageFormat>(1);
  EXPECT_EQ(ChartPrintDialog(area(), area()->printRecord, &settings, &format), kChartErrCancelled);
  EXPECT_EQ(settings, nullptr);
  EXPECT_EQ(format, nullptr);

  const std::string pdf = dir_ + "/chosen.pdf";
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(
      platform::QuestionKind::kPicker, "PMSessionPrintDialog",
      platform::Answer{noErr, kPrintDestinationPdf, platform::ColonPathFromPosix(pdf)});
  ASSERT_EQ(ChartPrintDialog(area(), area()->printRecord, &settings, &format), noErr);
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(PrintChartArea(area(), false, 0, area()->objects, settings, format), noErr);
  EXPECT_EQ(PageCount(pdf), 1);
  EXPECT_TRUE(PrintedFiles().empty()) << "nothing went to the printer";
  EXPECT_EQ(platform::sim::LivePrintObjects(), 0);
}

// The progress dialog names the document and counts the records.
TEST_F(ChartPrintingTest, TheProgressDialogCountsTheRecordsOfAMerge) {
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  ASSERT_NE(resources, nullptr);
  const SInt16 file = platform::OpenResFileAtPath(resources, fsRdPerm);
  ASSERT_GT(file, 0);
  MergeHost::Instance() = MergeHost{};
  MergeHost::Instance().records = 2;
  MergeHost::Instance().current = 1;
  HostHooks().hostCallback = &MergeHost::Call;
  AddRect(DocBox(DocTop() - 10, DocLeft() + 10, DocTop() - 20, DocLeft() + 20));
  EXPECT_EQ(PrintChartArea(area(), true, 4, area()->objects, nullptr, nullptr), noErr);
  CloseResFile(file);
  EXPECT_EQ(MergeHost::Instance().shown,
            (std::vector<std::string>{"Sales: Printing the chart...", "Sales: Printing 1 of 2",
                                      "Sales: Printing 2 of 2"}));
  EXPECT_EQ(FrontWindow(), nullptr) << "the dialog is closed";
}

// The job fields as printing reads them from a record of any origin.
TEST_F(ChartPrintingTest, TheJobFieldsOfARecordFromADocumentAreReadWithinTheirLimits) {
  struct Case {
    SInt16 copies;
    UInt8 loop;
    SInt16 read;
  };
  for (const Case c : {Case{3, 0, 3}, Case{3, 1, 1}, Case{9999, 0, 9999}, Case{10000, 0, 1},
                       Case{0, 0, 1}, Case{-4, 0, 1}}) {
    SCOPED_TRACE(c.copies);
    SetJob(2, 7, c.copies, c.loop);
    const ChartPrintJobFields job = ChartReadPrintJobFields(area()->printRecord);
    EXPECT_EQ(job.firstPage, 2);
    EXPECT_EQ(job.lastPage, 7);
    EXPECT_EQ(job.copies, c.read);
  }
  Handle shortRecord = NewHandleClear(64);
  EXPECT_EQ(ChartReadPrintJobFields(shortRecord).copies, 1);
  EXPECT_EQ(ChartReadPrintJobFields(shortRecord).lastPage, 0);
  DisposeHandle(shortRecord);
  EXPECT_EQ(ChartReadPrintJobFields(nullptr).copies, 1);
}

// The print the File menu and commands 56 and 57 run: without a record 59,
// a cancelled dialog 20 and nothing printed, without a dialog the printer's
// PDF; the merge table's choice answers as cancelled until its form exists.
TEST_F(ChartPrintingTest, ThePrintOfTheMenuAndTheCommandsAsksOrPrintsAtOnce) {
  AddRect(DocBox(DocTop() - 10, DocLeft() + 10, DocTop() - 20, DocLeft() + 20));
  EXPECT_EQ(ChartPrintAreaDocument(area(), false, true, 0), kChartErrCancelled);
  EXPECT_TRUE(PrintedFiles().empty());
  EXPECT_EQ(ChartPrintAreaDocument(area(), false, false, 0), noErr);
  EXPECT_EQ(PrintedFiles(), (std::vector<std::string>{gPrintedFolder + "/Sales 1.pdf"}));
  // A document's name never leads the printer's file out of "Printed".
  const UInt8 name[] = {9, '.', '.', '/', 'x', ':', '.', '.', '/', 'y'};
  std::memcpy(area()->docName, name, sizeof name);
  EXPECT_EQ(ChartPrintAreaDocument(area(), false, false, 0), noErr);
  EXPECT_EQ(PrintedFiles().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x")) << "nothing beside the folder";
  SInt16 table = 9;
  EXPECT_EQ(ChartMergeSelectionDialog(area(), &table), kChartErrCancelled);
  EXPECT_EQ(table, 0);
  Handle record = area()->printRecord;
  area()->printRecord = nullptr;
  EXPECT_EQ(ChartPrintAreaDocument(area(), false, false, 0), kChartErrNoPrintRecord);
  area()->printRecord = record;
  EXPECT_EQ(platform::sim::LivePrintObjects(), 0);
}

}  // namespace
}  // namespace chart_printing_test
