/*
 * Drives the printing calls from a client's side and judges them by what comes out: files in a
 * temporary folder, read back directly or through pdfinfo, pdftoppm and pdftotext, and pictures
 * played into a world. The fixture holds one session with its settings and page format, which the
 * helpers and tests share. A job runs in a fixed order: destination, begin document, begin page,
 * draw into the page's port, end page, end document, then a look at the outputs. The place hooks,
 * the simulated file failures and the scripted answers live outside the fixture, so a test that
 * changes them affects what runs after it until they are put back.
 */
#include "platform/draw/Printing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/CommandOutputForTests.h"
#include "platform/Endian.h"
#include "platform/FilesTestSupport.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/QuickDraw.h"

namespace {

// The value of one "Name: value" line of pdfinfo's report, trimmed.
std::string PrintedPdfInfo(const std::string& pdf, const std::string& field,
                           const std::string& options = "") {
  // Standard error is folded into the report, so when the tool cannot open the file its complaint
  // ends up in the text of the failed expectation.
  const std::string info =
      platform::test::CommandOutput("pdfinfo " + options + " '" + pdf + "' 2>&1");
  // The leading newline ties the match to the start of a line, so a field name inside another
  // label or value does not count. A field on the report's very first line would not be found.
  const size_t at = info.find("\n" + field + ":");
  if (at == std::string::npos) return "(no " + field + " in: " + info + ")";
  // The 2 covers the newline and the colon: for "Pages" the value is looked for from at + 7, after
  // which the padding blanks are skipped. The value ends before the next newline, or at the end of
  // the report.
  size_t from = info.find_first_not_of(' ', at + field.size() + 2);
  return info.substr(from, info.find('\n', from) - from);
}

// The caller owns the string and releases it with CFRelease.
CFStringRef PrintText(const char* utf8) {
  return CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
}

// A session with default, validated objects; released with the fixture.
class PrintingTest : public TempFolderTest {
 protected:
  // The base class goes first because it provides dir_. A failing ASSERT leaves only this method,
  // and TearDown still runs after it.
  void SetUp() override {
    TempFolderTest::SetUp();
    // Counted before the fixture makes its own objects, so that TearDown can expect exactly this
    // number once they are released.
    liveAtStart_ = platform::sim::LivePrintObjects();
    ASSERT_EQ(PMCreateSession(&session_), noErr);
    ASSERT_EQ(PMCreatePrintSettings(&settings_), noErr);
    ASSERT_EQ(PMCreatePageFormat(&format_), noErr);
    ASSERT_EQ(PMSessionDefaultPrintSettings(session_, settings_), noErr);
    ASSERT_EQ(PMSessionDefaultPageFormat(session_, format_), noErr);
  }
  // The order matters: the releases come before the count, and the count before the reset, which
  // forgets every session and would hide a leak. A test that makes more settings or page formats
  // has to release them itself or it fails here. The reset also drops the place hooks a test
  // installed.
  void TearDown() override {
    EXPECT_EQ(PMRelease(format_), noErr);
    EXPECT_EQ(PMRelease(settings_), noErr);
    EXPECT_EQ(PMRelease(session_), noErr);
    EXPECT_EQ(platform::sim::LivePrintObjects(), liveAtStart_) << "a print object leaked";
    platform::draw::ResetPrintingForTests();
    TempFolderTest::TearDown();
  }

  // Only builds the reference; the file need not exist yet, as is the case for most outputs.
  FSRef Ref(const std::string& name) const {
    FSRef ref;
    ref.posixPath = dir_ + "/" + name;
    return ref;
  }
  // Both the string and the FSRef are gone when this returns, although the document is begun
  // later. The tests therefore depend on the settings keeping what they need of them.
  OSStatus SetFileDestination(const char* format, const std::string& name) {
    const FSRef location = Ref(name);
    CFStringRef text = PrintText(format);
    const OSStatus err =
        PMSessionSetDestination(session_, settings_, kPMDestinationFile, text, &location);
    CFRelease(text);
    return err;
  }

  // Draws page n: a white paper with a coloured band and an oval whose place
  // depends on n, so that pages differ.
  void DrawPage(int n) {
    // An ASSERT that fails in here returns from DrawPage only; the calling test goes on with its
    // next statement.
    void* context = nullptr;
    ASSERT_EQ(PMSessionGetGraphicsContext(session_, kPMGraphicsContextDefault, &context), noErr);
    ASSERT_NE(context, nullptr);
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    // The current port is saved and put back at the end, because the page's port is only there
    // while the page is open and must not stay current after it.
    GetGWorld(&saved, &device);
    SetGWorld(static_cast<CGrafPtr>(context), nullptr);
    const RGBColor red = {0xFFFF, 0, 0};
    const RGBColor blue = {0, 0, 0xFFFF};
    // Rect takes top, left, bottom, right. For page 2 the band covers rows 40 to 80 over 576
    // columns, the width of the imageable area, so the paper's margins stay white.
    const Rect band = {SInt16(20 * n), 0, SInt16(20 * n + 40), 576};
    RGBForeColor(&red);
    PaintRect(&band);
    // The oval moves to the right with the page number: columns 50 to 200 on page 1, 100 to 250 on
    // page 2.
    const Rect oval = {200, SInt16(50 * n), 400, SInt16(50 * n + 150)};
    RGBForeColor(&blue);
    PaintOval(&oval);
    SetGWorld(saved, device);
  }

  // Prints pages with DrawPage and answers the error of the end.
  OSStatus PrintPages(int pages) {
    // An error here is answered at once and no page is tried. The page calls below use EXPECT
    // since ASSERT cannot be used in a function that returns a value.
    OSStatus err = PMSessionBeginDocumentNoDialog(session_, settings_, format_);
    if (err) return err;
    for (int n = 1; n <= pages; ++n) {
      EXPECT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), noErr);
      DrawPage(n);
      EXPECT_EQ(PMSessionEndPageNoDialog(session_), noErr);
    }
    return PMSessionEndDocumentNoDialog(session_);
  }

  PMPrintSession session_ = nullptr;
  PMPrintSettings settings_ = nullptr;
  PMPageFormat format_ = nullptr;
  SInt32 liveAtStart_ = 0;
};

// The xRGB bytes of the open page's world.
std::vector<UInt8> OpenPagePixels(PMPrintSession session, SInt32* width, SInt32* height) {
  // Must be called between the begin and the end of a page, since the port is not available
  // outside them.
  void* context = nullptr;
  EXPECT_EQ(PMSessionGetGraphicsContext(session, kPMGraphicsContextDefault, &context), noErr);
  auto port = static_cast<CGrafPtr>(context);
  Rect bounds;
  GetPortBounds(port, &bounds);
  *width = bounds.right - bounds.left;
  *height = bounds.bottom - bounds.top;
  PixMapHandle pixels = GetGWorldPixMap(port);
  const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
  std::vector<UInt8> out;
  // Rows are copied one at a time because a world's row may be longer than its pixels. The result
  // is packed: pixel (x, y) starts at (y * width + x) * 4, and a whole page of 612 x 792 takes
  // 1,938,816 bytes.
  for (SInt32 y = 0; y < *height; ++y)
    out.insert(out.end(), base + y * GetPixRowBytes(pixels),
               base + y * GetPixRowBytes(pixels) + *width * 4);
  return out;
}

TEST_F(PrintingTest, AThreePageJobToPdfOpensInAReaderAndPageTwoMatchesItsWorld) {
  ASSERT_EQ(SetFileDestination(kPMDocumentFormatPDF, "job.pdf"), noErr);
  ASSERT_EQ(PMSessionBeginDocumentNoDialog(session_, settings_, format_), noErr);
  std::vector<UInt8> drawn;
  SInt32 width = 0, height = 0;
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), noErr);
    DrawPage(n);
    // The pixels have to be taken before the page ends, while its world can still be reached. Page
    // 2 has neighbours on both sides, so a reader's output of page 1 or 3 would not match.
    if (n == 2) drawn = OpenPagePixels(session_, &width, &height);
    ASSERT_EQ(PMSessionEndPageNoDialog(session_), noErr);
  }
  ASSERT_EQ(PMSessionEndDocumentNoDialog(session_), noErr);
  ASSERT_EQ(width, 612);
  ASSERT_EQ(height, 792);
  const std::string pdf = dir_ + "/job.pdf";
  EXPECT_EQ(PrintedPdfInfo(pdf, "Pages"), "3");
  EXPECT_EQ(PrintedPdfInfo(pdf, "Page size"), "612 x 792 pts (letter)");

  // At 72 dpi one point becomes one pixel, so the rendered page has the size of the world and can
  // be compared without scaling. With -singlefile no page number is added, and the file is
  // page2.ppm.
  platform::test::CommandOutput("pdftoppm -r 72 -f 2 -l 2 -singlefile '" + pdf + "' '" + dir_ +
                                "/page2'");
  const std::string ppm = platform::test::ReadWholeFile(dir_ + "/page2.ppm");
  // The header of a binary PPM with 8 bits a channel. Pixels follow it at three bytes each,
  // without padding, which is why the size can be checked exactly.
  const std::string header = "P6\n612 792\n255\n";
  ASSERT_EQ(ppm.substr(0, header.size()), header);
  ASSERT_EQ(ppm.size(), header.size() + size_t(612 * 792 * 3));
  // The reader resamples even a 1:1 image, so a pixel beside an edge may come
  // out as a mix of its neighbours' colours. Every pixel off by more than the
  // rounding is counted; each must lie at an edge of the drawn world, within
  // its neighbours' colours. Wrong colours, byte order, another page or a
  // blank one show as pixels unlike anything around them.
  auto drawnAt = [&](int x, int y, int k) {
    // Clamping lets the 3 x 3 neighbourhood of a border pixel repeat the border instead of reading
    // outside the copied bytes.
    x = std::clamp(x, 0, 611);
    y = std::clamp(y, 0, 791);
    // The 1 skips the unused first byte of xRGB, so k = 0, 1, 2 gives red, green and blue. The
    // green of pixel (1, 0) is byte 4 + 1 + 1 = 6.
    return int(drawn[(size_t(y) * 612 + size_t(x)) * 4 + 1 + size_t(k)]);
  };
  SInt64 atEdges = 0, unlike = 0;
  std::ostringstream where;
  for (int y = 0; y < 792; ++y) {
    for (int x = 0; x < 612; ++x) {
      const auto* rgb = reinterpret_cast<const UInt8*>(ppm.data() + header.size() +
                                                       (size_t(y) * 612 + size_t(x)) * 3);
      bool exact = true, withinNeighbours = true, edge = false;
      for (int k = 0; k < 3; ++k) {
        // The bounds start reversed, so the first neighbour sets both. At an edge of white and red
        // the green channel gives lo = 0 and hi = 255, and a mixed 128 is accepted. Inside plain
        // red both are 0, so a 128 there counts as unlike.
        int lo = 255, hi = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            lo = std::min(lo, drawnAt(x + dx, y + dy, k));
            hi = std::max(hi, drawnAt(x + dx, y + dy, k));
          }
        // A difference of up to 2 a channel is taken as rounding; one channel beyond that sends
        // the whole pixel to the edge test.
        exact = exact && std::abs(int(rgb[k]) - drawnAt(x, y, k)) <= 2;
        withinNeighbours = withinNeighbours && rgb[k] >= lo - 2 && rgb[k] <= hi + 2;
        edge = edge || lo < hi;
      }
      if (exact) continue;
      // Both conditions are needed: the colour must lie between its neighbours' in every channel,
      // and at least one channel must really vary around the pixel.
      if (edge && withinNeighbours) {
        ++atEdges;
        continue;
      }
      // Only the first five places go into the message, while the count covers them all.
      if (++unlike <= 5)
        where << " (" << x << "," << y << ": " << int(rgb[0]) << "/" << int(rgb[1]) << "/"
              << int(rgb[2]) << ")";
    }
  }
  EXPECT_EQ(unlike, 0) << "pixels of page 2 unlike the drawn world:" << where.str();
  EXPECT_GT(atEdges, 0) << "the reader did not resample: the tolerance can go";
  // One pixel in a hundred, 4847 of 484,704, is the most that may differ at edges. The limit keeps
  // the tolerance above from accepting a page that is blurred or shifted as a whole.
  EXPECT_LE(atEdges, 612 * 792 / 100) << "pixels at edges that differ";
  // The page is not blank: the band and the oval came through.
  EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0xFF), SInt64(drawn.size()));
}

TEST_F(PrintingTest, EachFileDestinationWritesItsKindOfOutput) {
  struct Case {
    const char* format;
    const char* name;
    std::vector<std::string> files;
    std::string start;  // of each file
  };
  // The 512 zero bytes are built with a length, because a string made from a literal would end at
  // its first zero. The last two rows show the page number going before the extension, or at the
  // end of a name that has none.
  const Case cases[] = {
      {kPMDocumentFormatPostScript, "job.ps", {"job.ps"}, "%!PS"},
      {kPMDocumentFormatPDF, "job.pdf", {"job.pdf"}, "%PDF"},
      {kPMDocumentFormatPICT, "job.pict", {"job 1.pict", "job 2.pict"}, std::string(512, '\0')},
      {kPMDocumentFormatPICT, "noext", {"noext 1", "noext 2"}, std::string(512, '\0')},
  };
  // All four jobs run on the same session, so the size check on the outputs also shows that each
  // document's list replaces the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetFileDestination(c.format, c.name), noErr);
    ASSERT_EQ(PrintPages(2), noErr);
    const std::vector<FSRef> outputs = PMSessionCopyOutputFiles(session_);
    ASSERT_EQ(outputs.size(), c.files.size());
    for (size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_EQ(outputs[i], Ref(c.files[i]));
      const std::string bytes = platform::test::ReadWholeFile(dir_ + "/" + c.files[i]);
      EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
    }
  }
  // A picture file holds the page's picture after its header: the paper's
  // frame, and it plays back to what was drawn.
  const std::string pict = platform::test::ReadWholeFile(dir_ + "/job 2.pict");
  ASSERT_GT(pict.size(), 512u + 10);
  // After the 512-byte header comes the picture's 16-bit size, so the frame begins at byte 514. It
  // holds top, left, bottom and right as big-endian 16-bit numbers, which puts right at offset 6.
  // The top of -18 is stored as 0xFFEE, hence the signed cast.
  const auto* frame = reinterpret_cast<const UInt8*>(pict.data() + 514);
  EXPECT_EQ(SInt16(platform::ReadBE16(frame)), -18);
  EXPECT_EQ(SInt16(platform::ReadBE16(frame + 6)), 594);
}

TEST_F(PrintingTest, APreviewKeepsThePagesAsPicturesThatPlayBackThePage) {
  ASSERT_EQ(PMSessionSetDestination(session_, settings_, kPMDestinationPreview, nullptr, nullptr),
            noErr);
  ASSERT_EQ(PMSessionBeginDocumentNoDialog(session_, settings_, format_), noErr);
  ASSERT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), noErr);
  DrawPage(1);
  SInt32 width = 0, height = 0;
  const std::vector<UInt8> drawn = OpenPagePixels(session_, &width, &height);
  ASSERT_EQ(PMSessionEndPageNoDialog(session_), noErr);
  // The second page is begun and ended without drawing; an empty page still has to yield a
  // picture.
  ASSERT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), noErr);
  ASSERT_EQ(PMSessionEndPageNoDialog(session_), noErr);
  ASSERT_EQ(PMSessionEndDocumentNoDialog(session_), noErr);
  std::vector<PicHandle> pages = PMSessionCopyPreviewPictures(session_);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(PMSessionCopyPreviewPictures(session_).empty()) << "the pictures were handed over";

  // Played into a white world of the paper, the first is the page.
  GWorldPtr world = nullptr;
  // The whole paper measured from the imageable area's top left, 792 rows by 612 columns. Playing
  // the picture into the same rectangle keeps it at its own size, so rows can be compared byte for
  // byte.
  const Rect paper = {-18, -18, 774, 594};
  ASSERT_EQ(NewGWorld(&world, 32, &paper, nullptr, nullptr, 0), noErr);
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(world, nullptr);
  // Erased to white first, so that the parts of the page nothing was drawn on do not depend on
  // what a new world holds.
  EraseRect(&paper);
  DrawPicture(pages[0], &paper);
  SetGWorld(saved, device);
  PixMapHandle pixels = GetGWorldPixMap(world);
  const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
  SInt64 differing = 0;
  // Counts rows, not pixels. Each side steps by its own row length: the world by its row bytes,
  // the copied page by width * 4.
  for (SInt32 y = 0; y < height; ++y)
    differing += std::memcmp(base + y * GetPixRowBytes(pixels), drawn.data() + y * width * 4,
                             size_t(width) * 4) != 0;
  EXPECT_EQ(differing, 0) << "rows of the played picture that differ";
  DisposeGWorld(world);
  // The pictures were handed to the caller, who has to dispose of them.
  for (PicHandle p : pages) KillPicture(p);
}

TEST_F(PrintingTest, ThePrinterWritesNumberedPdfsIntoThePrintedFolder) {
  // The hook is a plain function pointer, so the lambda cannot capture and reads a static instead.
  // It is assigned separately because an initializer would run only once, while dir_ belongs to
  // the running test.
  static std::string folder;
  folder = dir_ + "/Printed";
  platform::draw::PrintingPlaces().printedFolder = [](FSRef* out) {
    out->posixPath = folder;
    return true;
  };
  CFStringRef name = PrintText("Invoices");
  ASSERT_EQ(PMPrintSettingsSetJobName(settings_, name), noErr);
  CFRelease(name);
  ASSERT_EQ(PrintPages(1), noErr);
  // The same job name again takes the next counter, so the second run adds a file and leaves the
  // first in place.
  ASSERT_EQ(PrintPages(1), noErr);
  EXPECT_TRUE(std::filesystem::exists(folder + "/Invoices 1.pdf"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/Invoices 2.pdf"));
  EXPECT_EQ(PMSessionCopyOutputFiles(session_).at(0).posixPath, folder + "/Invoices 2.pdf");

  // Without a folder to print into the job fails at its end, and says so.
  platform::draw::PrintingPlaces().printedFolder = nullptr;
  EXPECT_EQ(PrintPages(1), fnfErr);
  EXPECT_EQ(PMSessionError(session_), fnfErr);
}

TEST_F(PrintingTest, DestinationsTheServerCannotPrintToAreRefusedWhenTheDocumentBegins) {
  // Static for the hook below, which as a plain function pointer cannot capture anything.
  static FSRef guarded;
  guarded = Ref("Base.4DD");
  platform::draw::PrintingPlaces().isProtectedFile = [](const FSRef& f) { return f == guarded; };
  struct Case {
    const char* what;
    PMDestinationType type;
    const char* format;
    const char* name;  // null: no location
  };
  const Case cases[] = {
      {"fax", kPMDestinationFax, nullptr, nullptr},
      {"unknown type", 9, nullptr, nullptr},
      {"file without location", kPMDestinationFile, kPMDocumentFormatPDF, nullptr},
      {"file of unknown format", kPMDestinationFile, "image/png", "out.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFStringRef format = c.format ? PrintText(c.format) : nullptr;
    const FSRef location = c.name ? Ref(c.name) : FSRef{};
    // Setting such a destination succeeds; the refusal is expected only when the document begins.
    ASSERT_EQ(
        PMSessionSetDestination(session_, settings_, c.type, format, c.name ? &location : nullptr),
        noErr);
    if (format) CFRelease(format);
    EXPECT_EQ(PMSessionBeginDocumentNoDialog(session_, settings_, format_), paramErr);
    EXPECT_EQ(PMSessionError(session_), paramErr);
    // The refused document was never opened, so a page is out of order here and the error is not
    // paramErr again. The next row can then use the same session.
    EXPECT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), kPMOutOfScope);
  }
  // A database's own file is never a destination, however it is named.
  std::ofstream(dir_ + "/Base.4DD") << "data";
  // For a protected file the refusal already comes from setting the destination, before any
  // document is begun.
  EXPECT_EQ(SetFileDestination(kPMDocumentFormatPDF, "Base.4DD"), paramErr);
  EXPECT_EQ(platform::test::ReadWholeFile(dir_ + "/Base.4DD"), "data");
  // One file per page would be named "Base 1.4DD" and so on, never the protected name itself. The
  // location is refused all the same.
  EXPECT_EQ(SetFileDestination(kPMDocumentFormatPICT, "Base.4DD"), paramErr);
  // Counts the folder's entries: only Base.4DD may be there, so none of the refused jobs left a
  // file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(PrintingTest, APdfPageCarriesItsTextForReadersAndShowsOnlyTheImage) {
  ASSERT_EQ(SetFileDestination(kPMDocumentFormatPDF, "text.pdf"), noErr);
  ASSERT_EQ(PMSessionBeginDocumentNoDialog(session_, settings_, format_), noErr);
  for (const char* line : {"Invoice 1042", "Total 99.50"}) {
    ASSERT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), noErr);
    void* context = nullptr;
    ASSERT_EQ(PMSessionGetGraphicsContext(session_, kPMGraphicsContextDefault, &context), noErr);
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&saved, &device);
    SetGWorld(static_cast<CGrafPtr>(context), nullptr);
    TextSize(12);
    MoveTo(100, 100);
    // DrawText takes a byte offset and a byte count, and moves the pen to the end of the run. The
    // next call therefore needs no MoveTo.
    DrawText(line, 0, SInt16(std::strlen(line)));
    // A second run goes on where the first ended.
    DrawText(" end", 0, 4);
    SetGWorld(saved, device);
    ASSERT_EQ(PMSessionEndPageNoDialog(session_), noErr);
  }
  ASSERT_EQ(PMSessionEndDocumentNoDialog(session_), noErr);
  const std::string pdf = dir_ + "/text.pdf";
  // The final "-" sends the text to standard output, and -f and -l limit it to one page, which
  // lets the two pages be checked apart.
  const std::string first =
      platform::test::CommandOutput("pdftotext -layout -f 1 -l 1 '" + pdf + "' -");
  const std::string second =
      platform::test::CommandOutput("pdftotext -layout -f 2 -l 2 '" + pdf + "' -");
  EXPECT_NE(first.find("Invoice 1042"), std::string::npos) << first;
  EXPECT_EQ(first.find("Total"), std::string::npos) << "each page has its own text";
  EXPECT_NE(second.find("Total 99.50"), std::string::npos) << second;
  EXPECT_LT(first.find("Invoice 1042"), first.find("end")) << first;
}

TEST_F(PrintingTest, AnErrorSetWhileADocumentIsOpenEndsItAndWritesNoFile) {
  constexpr OSStatus kAbort = 128;
  struct Case {
    const char* what;
    bool pageOpen;  // the error is set while a page is open
  };
  for (const Case& c : {Case{"between pages", false}, Case{"inside a page", true}}) {
    SCOPED_TRACE(c.what);
    // Each case has a file name of its own, so a file from the first case cannot be mistaken for
    // output of the second.
    const std::string name = std::string(c.pageOpen ? "inside" : "between") + ".pdf";
    ASSERT_EQ(SetFileDestination(kPMDocumentFormatPDF, name), noErr);
    ASSERT_EQ(PMSessionBeginDocumentNoDialog(session_, settings_, format_), noErr);
    ASSERT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), noErr);
    if (!c.pageOpen) {
      ASSERT_EQ(PMSessionEndPageNoDialog(session_), noErr);
    }
    ASSERT_EQ(PMSessionSetError(session_, kAbort), noErr);
    // With a page open, ending that page already answers the error. Between pages there is nothing
    // to end, and the next begin is the first call to report it.
    if (c.pageOpen) {
      EXPECT_EQ(PMSessionEndPageNoDialog(session_), kAbort);
    }
    EXPECT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), kAbort)
        << "no page begins after the error";
    EXPECT_EQ(PMSessionError(session_), kAbort);
    EXPECT_EQ(PMSessionEndDocumentNoDialog(session_), kAbort);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + name));
    // The next document starts afresh.
    ASSERT_EQ(PMSessionBeginDocumentNoDialog(session_, settings_, format_), noErr);
    ASSERT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), noErr);
    ASSERT_EQ(PMSessionEndPageNoDialog(session_), noErr);
    ASSERT_EQ(PMSessionEndDocumentNoDialog(session_), noErr);
    // The settings still hold the destination from before the error, so the second document writes
    // the very file the first one was stopped from writing.
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + name));
  }
}

TEST_F(PrintingTest, AFailedWriteLeavesTheDestinationAsItWas) {
  // The temporary stream closes at the end of the statement, so the earlier content is on disk
  // before the job starts.
  std::ofstream(dir_ + "/job.pdf") << "the earlier job";
  ASSERT_EQ(SetFileDestination(kPMDocumentFormatPDF, "job.pdf"), noErr);
  ASSERT_EQ(PMSessionBeginDocumentNoDialog(session_, settings_, format_), noErr);
  ASSERT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), noErr);
  DrawPage(1);
  ASSERT_EQ(PMSessionEndPageNoDialog(session_), noErr);
  // Set only now, after the pages are done, so that the failure falls on the write made when the
  // document ends. It is put back to 0 before the files are read.
  platform::sim::FailFileIOAfter(1);
  EXPECT_EQ(PMSessionEndDocumentNoDialog(session_), ioErr);
  platform::sim::FailFileIOAfter(0);
  EXPECT_EQ(platform::test::ReadWholeFile(dir_ + "/job.pdf"), "the earlier job");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1)
      << "the copy beside it went";
  // A failed document lists no outputs, not even the destination that still exists from before.
  EXPECT_TRUE(PMSessionCopyOutputFiles(session_).empty());
}

TEST_F(PrintingTest, AFinishedJobKeepsItsFileThroughAPowerCut) {
  for (UInt32 seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::ofstream(dir_ + "/job.pdf") << "the earlier job";
    // Tracking starts after the earlier file is written, so what the simulated power cut can undo
    // is the print job's own work.
    platform::sim::TrackUnsyncedChanges(true);
    ASSERT_EQ(SetFileDestination(kPMDocumentFormatPDF, "job.pdf"), noErr);
    ASSERT_EQ(PrintPages(2), noErr);
    const std::string printed = platform::test::ReadWholeFile(dir_ + "/job.pdf");
    platform::sim::SimulatePowerLoss(seed);
    platform::sim::TrackUnsyncedChanges(false);
    EXPECT_EQ(platform::test::ReadWholeFile(dir_ + "/job.pdf"), printed);
    // The comparison above would also hold if both reads had found the earlier file. The page
    // count shows that the surviving file is the new job.
    EXPECT_EQ(PrintedPdfInfo(dir_ + "/job.pdf", "Pages"), "2");
  }
}

TEST_F(PrintingTest, TheGraphicsContextExistsOnlyWhileAPageIsOpen) {
  ASSERT_EQ(PMSessionSetDestination(session_, settings_, kPMDestinationPreview, nullptr, nullptr),
            noErr);
  // Starts as a value other than null, so the check below proves that the failing call itself
  // cleared it.
  void* context = reinterpret_cast<void*>(1);
  EXPECT_EQ(PMSessionGetGraphicsContext(session_, kPMGraphicsContextDefault, &context),
            kPMOutOfScope);
  EXPECT_EQ(context, nullptr);
  // This test goes through the calls without the NoDialog suffix, which have to keep the same
  // order of document and page.
  ASSERT_EQ(PMSessionBeginDocument(session_, settings_, format_), noErr);
  ASSERT_EQ(PMSessionBeginPage(session_, format_, nullptr), noErr);
  EXPECT_EQ(PMSessionGetGraphicsContext(session_, kPMGraphicsContextQuickDraw, &context), noErr);
  EXPECT_NE(context, nullptr);
  // With a page open, an unknown context name is a bad parameter and not a call out of order.
  EXPECT_EQ(PMSessionGetGraphicsContext(session_, "com.example.other", &context), paramErr);
  ASSERT_EQ(PMSessionEndPage(session_), noErr);
  EXPECT_EQ(PMSessionGetGraphicsContext(session_, kPMGraphicsContextDefault, &context),
            kPMOutOfScope);
  EXPECT_EQ(context, nullptr);
  // Out of order: a second document, a page end without a page.
  EXPECT_EQ(PMSessionBeginDocument(session_, settings_, format_), kPMOutOfScope);
  // The document is still open here, so it is the missing page that makes this call fail.
  EXPECT_EQ(PMSessionEndPage(session_), kPMOutOfScope);
  ASSERT_EQ(PMSessionEndDocument(session_), noErr);
  EXPECT_EQ(PMSessionEndDocument(session_), kPMOutOfScope);
  for (PicHandle p : PMSessionCopyPreviewPictures(session_)) KillPicture(p);
}

TEST_F(PrintingTest, ALandscapePageIsTheTurnedPaper) {
  PMRect page{}, paper{};
  ASSERT_EQ(PMGetAdjustedPageRect(format_, &page), noErr);
  ASSERT_EQ(PMGetAdjustedPaperRect(format_, &paper), noErr);
  // Measured from the imageable area's top left: 792 less 18 at both ends is 756, and 612 less 36
  // is 576. The paper starts 18 before that origin and ends at 576 + 18 = 594.
  EXPECT_EQ(page.bottom, 756);
  EXPECT_EQ(page.right, 576);
  EXPECT_EQ(paper.top, -18);
  EXPECT_EQ(paper.right, 594);
  ASSERT_EQ(PMSetOrientation(format_, kPMLandscape, false), noErr);
  ASSERT_EQ(PMGetAdjustedPageRect(format_, &page), noErr);
  EXPECT_EQ(page.bottom, 576);
  EXPECT_EQ(page.right, 756);
  // Pages begun with the format or without one (the document's) alike.
  ASSERT_EQ(SetFileDestination(kPMDocumentFormatPDF, "wide.pdf"), noErr);
  ASSERT_EQ(PMSessionBeginDocumentNoDialog(session_, settings_, format_), noErr);
  ASSERT_EQ(PMSessionBeginPageNoDialog(session_, format_, nullptr), noErr);
  ASSERT_EQ(PMSessionEndPageNoDialog(session_), noErr);
  ASSERT_EQ(PMSessionBeginPageNoDialog(session_, nullptr, nullptr), noErr);
  ASSERT_EQ(PMSessionEndPageNoDialog(session_), noErr);
  ASSERT_EQ(PMSessionEndDocumentNoDialog(session_), noErr);
  // Given a page range, pdfinfo prints one size line per page and pads the page number, so the run
  // of blanks is part of the label being searched for.
  EXPECT_EQ(PrintedPdfInfo(dir_ + "/wide.pdf", "Page    1 size", "-f 1 -l 2"),
            "792 x 612 pts (letter)");
  EXPECT_EQ(PrintedPdfInfo(dir_ + "/wide.pdf", "Page    2 size", "-f 1 -l 2"),
            "792 x 612 pts (letter)");
}

TEST_F(PrintingTest, FlattenedObjectsComeBackEqualAndForeignBlocksAreRefused) {
  // Copies, range, orientation and scale are all moved away from 1, 1 to the end, portrait and
  // 100. A field lost on the way would come back as its default and be noticed.
  ASSERT_EQ(PMSetCopies(settings_, 3, false), noErr);
  ASSERT_EQ(PMSetFirstPage(settings_, 2, false), noErr);
  ASSERT_EQ(PMSetLastPage(settings_, 5, false), noErr);
  ASSERT_EQ(PMSetColorMode(settings_, kPMGray), noErr);
  ASSERT_EQ(SetFileDestination(kPMDocumentFormatPostScript, "out.ps"), noErr);
  ASSERT_EQ(PMSetOrientation(format_, kPMLandscape, false), noErr);
  ASSERT_EQ(PMSetScale(format_, 75.0), noErr);
  Handle flatSettings = nullptr, flatFormat = nullptr;
  ASSERT_EQ(PMFlattenPrintSettings(settings_, &flatSettings), noErr);
  ASSERT_EQ(PMFlattenPageFormat(format_, &flatFormat), noErr);

  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  ASSERT_EQ(PMUnflattenPrintSettings(flatSettings, &settings), noErr);
  ASSERT_EQ(PMUnflattenPageFormat(flatFormat, &format), noErr);
  UInt32 copies = 0, first = 0, last = 0;
  PMColorMode color = 0;
  PMOrientation orientation = 0;
  double scale = 0;
  PMDestinationType type = 0;
  FSRef location;
  EXPECT_EQ(PMGetCopies(settings, &copies), noErr);
  EXPECT_EQ(PMGetFirstPage(settings, &first), noErr);
  EXPECT_EQ(PMGetLastPage(settings, &last), noErr);
  EXPECT_EQ(PMGetColorMode(settings, &color), noErr);
  EXPECT_EQ(PMSessionGetDestinationType(session_, settings, &type), noErr);
  EXPECT_EQ(PMSessionCopyDestinationLocation(session_, settings, &location), noErr);
  EXPECT_EQ(PMGetOrientation(format, &orientation), noErr);
  EXPECT_EQ(PMGetScale(format, &scale), noErr);
  EXPECT_EQ(copies, 3u);
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(last, 5u);
  EXPECT_EQ(color, kPMGray);
  EXPECT_EQ(type, kPMDestinationFile);
  EXPECT_EQ(location, Ref("out.ps"));
  EXPECT_EQ(orientation, kPMLandscape);
  EXPECT_EQ(scale, 75.0);
  // The unflattened objects belong to the test; without these releases the count in TearDown would
  // not match.
  PMRelease(settings);
  PMRelease(format);

  // Blocks that are not ours, or damaged: refused, nothing made.
  struct Damage {
    const char* what;
    Handle block;
    size_t at;
    UInt8 value;
    Size size;  // 0 keeps it
  };
  const Damage damages[] = {
      {"foreign settings", flatSettings, 0, 'X', 0},
      {"newer settings", flatSettings, 5, 2, 0},
      {"settings text past the end", flatSettings, 25, 0xFF, 0},
      {"truncated settings", flatSettings, 0, 'Q', 20},
      {"foreign page format", flatFormat, 1, 'X', 0},
      {"page format of another size", flatFormat, 0, 'Q', 21},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Handle copy = d.block;
    // HandToHand replaces the handle in copy with one to a duplicate, so every row damages a fresh
    // block and the flattened originals stay whole.
    ASSERT_EQ(HandToHand(&copy), noErr);
    (*copy)[d.at] = char(d.value);
    if (d.size) SetHandleSize(copy, d.size);
    if (d.block == flatSettings) {
      // Not null beforehand, so that a refused block is seen to clear the result. That nothing was
      // made as well shows in the object count at TearDown.
      PMPrintSettings made = reinterpret_cast<PMPrintSettings>(1);
      EXPECT_EQ(PMUnflattenPrintSettings(copy, &made), paramErr);
      EXPECT_EQ(made, nullptr);
    } else {
      PMPageFormat made = reinterpret_cast<PMPageFormat>(1);
      EXPECT_EQ(PMUnflattenPageFormat(copy, &made), paramErr);
      EXPECT_EQ(made, nullptr);
    }
    DisposeHandle(copy);
  }
  DisposeHandle(flatSettings);
  DisposeHandle(flatFormat);
}

TEST_F(PrintingTest, TheClassicRecordCarriesPagesCopiesAndOrientationBothWays) {
  ASSERT_EQ(PMSetCopies(settings_, 4, false), noErr);
  ASSERT_EQ(PMSetFirstPage(settings_, 3, false), noErr);
  ASSERT_EQ(PMSetLastPage(settings_, 7, false), noErr);
  ASSERT_EQ(PMSetOrientation(format_, kPMLandscape, false), noErr);
  Handle classic = nullptr;
  ASSERT_EQ(PMSessionMakeOldPrintRecord(session_, settings_, format_, &classic), noErr);
  ASSERT_EQ(GetHandleSize(classic), 120);
  const auto* b = reinterpret_cast<const UInt8*>(*classic);
  EXPECT_EQ(platform::ReadBE16(b + 4), 72u);    // vertical resolution
  // The page rectangle lies at bytes 8 to 15 as top, left, bottom, right, so its right side is at
  // 14. The 14 bytes from offset 2 appear a second time at 32.
  EXPECT_EQ(platform::ReadBE16(b + 14), 756u);  // page right, landscape
  EXPECT_EQ(std::memcmp(b + 2, b + 32, 14), 0);
  EXPECT_EQ(platform::ReadBE16(b + 66), 4u);

  PMPrintSettings settings = nullptr;
  PMPageFormat format = nullptr;
  ASSERT_EQ(PMSessionConvertOldPrintRecord(session_, classic, &settings, &format), noErr);
  UInt32 copies = 0, first = 0, last = 0;
  PMOrientation orientation = 0;
  PMGetCopies(settings, &copies);
  PMGetFirstPage(settings, &first);
  PMGetLastPage(settings, &last);
  PMGetOrientation(format, &orientation);
  EXPECT_EQ(copies, 4u);
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(last, 7u);
  EXPECT_EQ(orientation, kPMLandscape);
  PMRelease(settings);
  PMRelease(format);

  // A record of another origin with values out of range reads as defaults.
  std::memset(*classic, 0, 120);
  platform::WriteBE16(*classic + 66, 0);
  // Offset 64 is the last page and 66 the copies. Neither 0xFFFF pages nor 0 copies can be used as
  // it stands, so they read as "to the end" and 1.
  platform::WriteBE16(*classic + 64, 0xFFFF);
  ASSERT_EQ(PMSessionConvertOldPrintRecord(session_, classic, &settings, &format), noErr);
  PMGetCopies(settings, &copies);
  PMGetLastPage(settings, &last);
  EXPECT_EQ(copies, 1u);
  EXPECT_EQ(last, kPMPrintAllPages);
  PMRelease(settings);
  PMRelease(format);
  // A handle shorter than the 120-byte record is refused. Both objects were released just above,
  // and a refused call gives nothing more to release.
  SetHandleSize(classic, 60);
  EXPECT_EQ(PMSessionConvertOldPrintRecord(session_, classic, &settings, &format), paramErr);
  DisposeHandle(classic);
}

TEST_F(PrintingTest, ValidationRefusesWhatCannotBePrinted) {
  struct Case {
    const char* what;
    UInt32 copies, first, last;
    PMOrientation orientation;
    double scale;
    // The two objects are judged apart: a bad page range leaves the page format valid, and a bad
    // orientation or scale leaves the settings valid.
    OSStatus settingsErr, formatErr;
  };
  const Case cases[] = {
      {"defaults", 1, 1, kPMPrintAllPages, kPMPortrait, 100, noErr, noErr},
      {"no copies", 0, 1, 1, kPMPortrait, 100, kPMInvalidPrintSettings, noErr},
      {"first after last", 1, 5, 2, kPMPortrait, 100, kPMInvalidPrintSettings, noErr},
      {"page 0", 1, 0, 2, kPMPortrait, 100, kPMInvalidPrintSettings, noErr},
      {"unknown orientation", 1, 1, 1, 9, 100, noErr, kPMInvalidPageFormat},
      {"no scale", 1, 1, 1, kPMLandscape, 0, noErr, kPMInvalidPageFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row sets all five values, so nothing carries over from the row before. The bad values
    // are set without complaint, and it is validation that refuses them.
    PMSetCopies(settings_, c.copies, false);
    PMSetFirstPage(settings_, c.first, false);
    PMSetLastPage(settings_, c.last, false);
    PMSetOrientation(format_, c.orientation, false);
    PMSetScale(format_, c.scale);
    // Starts as true, so that false afterwards was written by the call, for refused settings too.
    Boolean changed = true;
    EXPECT_EQ(PMSessionValidatePrintSettings(session_, settings_, &changed), c.settingsErr);
    EXPECT_FALSE(changed);
    EXPECT_EQ(PMSessionValidatePageFormat(session_, format_, &changed), c.formatErr);
  }
}

TEST_F(PrintingTest, TheOnePrinterIsKnownByItsIdAlone) {
  PMPrinter printer = nullptr;
  // This printer is not retained for the caller and is not released here, unlike those from the
  // list below, each of which is.
  ASSERT_EQ(PMSessionGetCurrentPrinter(session_, &printer), noErr);
  char id[64] = {}, name[64] = {};
  CFStringGetCString(PMPrinterGetID(printer), id, sizeof id, kCFStringEncodingUTF8);
  CFStringGetCString(PMPrinterGetName(printer), name, sizeof name, kCFStringEncodingUTF8);
  EXPECT_STREQ(id, "q7-printer");
  EXPECT_STREQ(name, "Q7 Server Printer");
  CFStringRef other = PrintText("lpt-2");
  EXPECT_EQ(PMSessionSetCurrentPrinter(session_, other), paramErr);
  CFRelease(other);
  EXPECT_EQ(PMSessionSetCurrentPrinter(session_, PMPrinterGetID(printer)), noErr);
  std::vector<PMPrinter> list;
  ASSERT_EQ(PMServerCreatePrinterList(kPMServerLocal, &list), noErr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], printer);
  for (PMPrinter p : list) PMRelease(p);
}

TEST_F(PrintingTest, DialogsAskTheResponderAndTheDaemonCancelsThem) {
  Boolean accepted = true;
  // No script is running yet, so the question falls to the daemon's policy. The call itself
  // succeeds; a cancel shows only in accepted.
  ASSERT_EQ(PMSessionPrintDialog(session_, settings_, format_, &accepted), noErr);
  EXPECT_FALSE(accepted) << "the daemon's policy cancels pickers";

  platform::sim::BeginResponderScript();
  // Item 3 is the print record's number for a PDF file, not a PMDestinationType, where 3 means
  // fax. It has to arrive in the settings as a file destination with the PDF format.
  platform::sim::ExpectQuestion(platform::QuestionKind::kPicker, "PMSessionPrintDialog",
                                platform::Answer{noErr, 3, ":job.pdf"});
  ASSERT_EQ(PMSessionPrintDialog(session_, settings_, format_, &accepted), noErr);
  EXPECT_TRUE(accepted);
  PMDestinationType type = 0;
  CFStringRef format = nullptr;
  PMSessionGetDestinationType(session_, settings_, &type);
  PMSessionCopyDestinationFormat(session_, settings_, &format);
  EXPECT_EQ(type, kPMDestinationFile);
  char text[64] = {};
  CFStringGetCString(format, text, sizeof text, kCFStringEncodingUTF8);
  EXPECT_STREQ(text, "application/pdf");
  CFRelease(format);

  // With sheets held, the answer arrives when the sheet completes.
  static int calls = 0;
  static Boolean sheetAnswer = false;
  calls = 0;
  auto window = reinterpret_cast<WindowRef>(0x10);
  ASSERT_EQ(PMSessionUseSheets(session_, window,
                               [](PMPrintSession, WindowRef, Boolean a) {
                                 ++calls;
                                 sheetAnswer = a;
                               }),
            noErr);
  // Held before the dialog is asked for; otherwise the procedure would get its answer at once and
  // calls would already be 1 below.
  platform::sim::HoldPrintSheets(true);
  // For page setup the answer's item is an orientation, not a kind of destination.
  platform::sim::ExpectQuestion(platform::QuestionKind::kPicker, "PMSessionPageSetupDialog",
                                platform::Answer{noErr, kPMLandscape, {}});
  ASSERT_EQ(PMSessionPageSetupDialog(session_, format_, &accepted), noErr);
  // The value was true from the print dialog above, so the call has cleared it. With sheets the
  // real answer reaches only the procedure.
  EXPECT_FALSE(accepted);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(platform::sim::CompleteHeldPrintSheet());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(sheetAnswer);
  // A held answer is given out once; with none left the call answers false.
  EXPECT_FALSE(platform::sim::CompleteHeldPrintSheet());
  EXPECT_TRUE(platform::sim::TakeUnexpectedQuestions().empty());
  platform::sim::EndResponderScript();
}

TEST_F(PrintingTest, PrintWorldsAsPdfPrintsOnePageAWorld) {
  GWorldPtr worlds[2] = {};
  const Rect bounds = {0, 0, 792, 612};
  // These worlds have their top left at (0, 0) and the full size of the paper, unlike a page's
  // coordinates, which begin at -18.
  for (GWorldPtr& w : worlds) ASSERT_EQ(NewGWorld(&w, 32, &bounds, nullptr, nullptr, 0), noErr);
  const std::string path = platform::ColonPathFromPosix(dir_ + "/worlds.pdf");
  EXPECT_EQ(platform::draw::PrintWorldsAsPdf({worlds[0], worlds[1]}, path), noErr);
  EXPECT_EQ(PrintedPdfInfo(dir_ + "/worlds.pdf", "Pages"), "2");
  // The worlds are only read for printing and still belong to the test, which disposes of them.
  for (GWorldPtr w : worlds) DisposeGWorld(w);
}

}  // namespace
