// Test support: one page printed through the print session into a file (a
// PDF or a picture file), and a PDF page read back by poppler's pdftoppm at
// 72 dpi, a pixel a point, so a test sees what reached the paper. Header
// only: it is linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/system/PrintRecords.h"
#include "platform/CFString.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"

namespace framework::test {

// Prints one page into a file of destination `kind` (kPrintDestinationPdf,
// kPrintDestinationPict) at the POSIX path `path`, with no dialog, calling
// `draw(page)` while the page's port is the current port (the port before
// is current again afterwards). A refused step fails the test fatally: call
// it under ASSERT_NO_FATAL_FAILURE.
template <class Draw>
void PrintOnePage(SInt32 kind, const std::string& path, Draw&& draw) {
  RetainPrintSession();
  PrintRecord record = NewPrintRecord();
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(ValidatePrintRecordNow(record), noErr);
  CFStringRef colonPath = CFStringCreateWithCString(
      nullptr, platform::ColonPathFromPosix(path).c_str(), kCFStringEncodingUTF8);
  ASSERT_EQ(SetPrintDestinationKind(record, kind), noErr);
  ASSERT_EQ(SetPrintDestinationPath(record, colonPath), noErr);
  CFRelease(colonPath);
  SetPrintNoDialogMode(true);
  PrintPortRecord* port = BeginPrintSessionDocument(record);
  ASSERT_NE(port, nullptr);
  BeginPrintSessionPage(port, nullptr);
  CGrafPtr page = GetPrintGraphicsContext(port);
  ASSERT_NE(page, nullptr);
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(page, nullptr);
  draw(page);
  SetGWorld(saved, device);
  EndPrintSessionPage(port);
  EndPrintSessionDocument(port);
  EXPECT_EQ(GetPrintSessionError(), noErr);
  DisposePrintPort(&port);
  SetPrintNoDialogMode(false);
  DisposePrintHandle(&record);
  ReleasePrintSession();
}

// Reads the first page of the PDF file at the POSIX path `pdfPath` into
// `page` at 72 dpi, through a PNG that pdftoppm writes beside it. A page
// that poppler cannot read fails the test fatally.
inline void ReadPdfPage(const std::string& pdfPath, platform::RGBImage* page) {
  const std::string stem = pdfPath + "-page";
  platform::test::CommandOutput("pdftoppm -r 72 -png -singlefile '" + pdfPath + "' '" + stem + "'");
  const std::string png = platform::test::ReadWholeFile(stem + ".png");
  ASSERT_FALSE(png.empty()) << "pdftoppm read no page";
  ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                      SInt64(png.size()), 2000, 2000, page),
            noErr);
}

// Whether the page's pixel at (x, y) is dark (every component under half);
// false outside the page.
inline bool IsDarkOnPage(const platform::RGBImage& page, int x, int y) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.height) return false;
  const UInt8* p = &page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
  return p[0] < 0x80 && p[1] < 0x80 && p[2] < 0x80;
}

// The page's first dark pixel in reading order, where the drawing's top
// left ink landed: a test places its port's origin on the page from it.
// Answers false, leaving x and y alone, on a page with no ink.
inline bool FindFirstDarkPixel(const platform::RGBImage& page, int* x, int* y) {
  for (int v = 0; v < page.height; ++v)
    for (int h = 0; h < page.width; ++h)
      if (IsDarkOnPage(page, h, v)) {
        *x = h;
        *y = v;
        return true;
      }
  return false;
}

// The PDF file at `pdfPath` holds `text` (as pdftotext reads it) and a
// framed rectangle whose first ink is at (left, top) and whose last corner
// pixel (right, bottom) is dark, in points from the paper's corner.
inline void ExpectPdfTextAndFrame(const std::string& pdfPath, const std::string& text, int left,
                                  int top, int right, int bottom) {
  ASSERT_TRUE(std::filesystem::exists(pdfPath)) << pdfPath;
  const std::string words = platform::test::CommandOutput("pdftotext -layout '" + pdfPath + "' -");
  EXPECT_NE(words.find(text), std::string::npos) << words;
  platform::RGBImage page;
  ASSERT_NO_FATAL_FAILURE(ReadPdfPage(pdfPath, &page));
  int x = -1, y = -1;
  ASSERT_TRUE(FindFirstDarkPixel(page, &x, &y));
  EXPECT_EQ(x, left) << "the rectangle's top left corner";
  EXPECT_EQ(y, top);
  EXPECT_TRUE(IsDarkOnPage(page, right, bottom)) << "its bottom right corner";
}

// The pages pdftotext -layout reads from the PDF at `path`, each as its
// non-blank lines; none when there is no such file.
inline std::vector<std::vector<std::string>> PdfTextPages(const std::string& path) {
  std::vector<std::vector<std::string>> pages;
  if (!std::filesystem::exists(path)) return pages;
  const std::string text = platform::test::CommandOutput("pdftotext -layout '" + path + "' -");
  std::stringstream all(text);
  std::string page;
  while (std::getline(all, page, '\f')) {
    std::vector<std::string> lines;
    std::stringstream in(page);
    for (std::string line; std::getline(in, line);)
      if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
    if (!lines.empty()) pages.push_back(lines);
  }
  return pages;
}

}  // namespace framework::test
