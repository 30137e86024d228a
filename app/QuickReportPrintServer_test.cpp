// The quick report printed by the running server: a test body, in a
// method's process, selects the sample's invoices, builds the dressed
// [Invoices] report (a break per customer, each customer on a page of its
// own, "Page #p" in the header, the date in the footer, borders and an
// alternate colour) and prints it with no print dialog into a PDF, which
// the test reads back with poppler. The document is then saved to a file
// and loaded into a second document, which saves to the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "app/QuickReportInvoicesForTests.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "framework/system/VFile.h"
#include "framework/system/VHandleStream.h"
#include "language/core/VariableAccess.h"
#include "platform/CFString.h"
#include "platform/Clock.h"
#include "platform/CommandOutputForTests.h"
#include "platform/DateTimeUtils.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/PngImages.h"
#include "reports/printing/PrintJob.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/QRPrinterOutput.h"

namespace quickreport_print_server_test {

using namespace quickreport;

size_t CountIn(const std::vector<std::vector<std::string>>& pages, const std::string& word) {
  size_t count = 0;
  for (const auto& page : pages)
    for (const std::string& line : page)
      for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1))
        ++count;
  return count;
}

// The bytes a document saves to.
std::string SavedBytes(CQR_Document& document) {
  Handle h = nullptr;
  SInt32 result = 0;
  {
    VHandleStream stream(&h);
    result = document.Save(stream);
  }
  std::string bytes =
      h != nullptr ? std::string(*h, size_t(GetHandleSize(h))) : std::string("(no bytes)");
  if (h != nullptr) DisposeHandle(h);
  return result == 0 ? bytes : "(save failed " + std::to_string(result) + ")";
}

std::string Text(const VString& text) {
  std::vector<char> bytes(size_t(text.GetLength()) * 2 + 1);
  text.ToCString(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
  return bytes.data();
}

std::string Describe(const CQR_FontInfo& style) {
  std::ostringstream out;
  out << Text(style.fontName) << " " << style.fontSize << " " << int(style.style) << " "
      << style.justification << " " << std::hex << style.textColor << " " << style.backColor << " "
      << style.altBackColor << std::dec;
  return out.str();
}

std::string Describe(const QRBorderSet& set) {
  std::ostringstream out;
  for (const QRBorder& b : set.borders)
    out << int(b.kind) << ":" << int(b.red) << "," << int(b.green) << "," << int(b.blue) << " ";
  return out.str();
}

// What a document holds that its file keeps, a line a part, font numbers
// aside (styles travel by font name).
std::string Describe(const CQR_Document& d) {
  std::ostringstream out;
  out << "table " << d.tableNumber << " kind " << d.reportKind << " levels " << d.breakLevelCount
      << " margins " << d.marginLeft << " " << d.marginTop << " " << d.marginRight << " "
      << d.marginBottom << " bands " << d.headerHeight << " " << d.footerHeight << "\n";
  out << "sort";
  for (SInt16 entry : d.sortList) out << " " << entry;
  out << "\n";
  for (bool header : {true, false}) {
    out << (header ? "header" : "footer") << " "
        << Describe(header ? d.headerStyle : d.footerStyle);
    for (const VText& text : header ? d.headerTexts : d.footerTexts)
      out << " [" << Text(text) << "]";
    out << "\n";
  }
  for (SInt32 i = 0; i < d.Count(); ++i) {
    const CQR_Column& c = *d.Column(i);
    VText source;
    d.GetColumnSourceText(i, source, false);
    out << "column " << Text(c.title) << " = " << Text(source) << " width " << c.width << " auto "
        << int(c.autoWidth) << " hidden " << int(c.hidden) << " repeat " << int(c.repeatValues)
        << " format [" << Text(c.format) << "]\n";
    out << "  title " << Describe(c.titleStyle) << " | " << Describe(c.titleBorders) << "\n";
    out << "  detail " << Describe(c.dataStyle) << " | " << Describe(c.detailBorders) << "\n";
    for (SInt32 e = 0; e < c.breakLines.Count(); ++e) {
      const CQR_BreakLine& line = *c.breakLines.At(e);
      out << "  break " << e << " [" << Text(line.breakText) << "] " << int(line.aggregates)
          << " hidden " << int(line.hidden) << " spacing " << line.spacing << " "
          << Describe(line.cellStyle) << " | " << Describe(line.borders) << "\n";
    }
  }
  out << "output " << (d.output != nullptr ? d.output->GetKind() : 0) << "\n";
  return out.str();
}

class QuickReportPrintServerTest : public apptest::InProcessServerWithOutputFixture {};

TEST_F(QuickReportPrintServerTest, TheInvoicesPrintIntoAPdfAndTheDocumentSavesAndLoads) {
  gOut = platform::test::MakeTempFolder("q7qrprint.");
  ASSERT_FALSE(gOut.empty());
  Body() = [] {
    std::ostringstream steps;
    steps << "ran " << RunProjectMethod("QRInvoices") << "\n";
    apptest::NoCommandsOwner owner;
    std::unique_ptr<CQR_Document> doc = apptest::DressedInvoiceReport(&owner);
    // Each customer's subtotal ends its page.
    doc->SetBreakSpacing(1, kQRSpacingPageBreak);

    // The job's record prints into a PDF of the case's folder.
    PrintRecord record = reports::JobPrintRecord();
    CFStringRef path = CFStringCreateWithCString(
        nullptr, platform::ColonPathFromPosix(gOut + "/invoices.pdf").c_str(),
        kCFStringEncodingUTF8);
    steps << "destination " << (SetPrintDestinationKind(record, kPrintDestinationPdf) == noErr)
          << (SetPrintDestinationPath(record, path) == noErr) << "\n";
    CFRelease(path);
    doc->SetOutput(std::make_unique<CQR_Printer_Output>(doc.get(), true));
    ProcessOKValue() = 0;
    doc->Compute();
    steps << "ok " << ProcessOKValue() << "\n";
    steps << "printer released " << (reports::PrintJob().printingProcess == 0) << "\n";
    UInt32 now = 0;
    GetDateTime(&now);
    Str255 date = {0};
    DateString(now, longDate, date, nullptr);
    std::ofstream(gOut + "/date.txt")
        << std::string(reinterpret_cast<const char*>(date + 1), date[0]);

    // Saved to a file of the database's folder and loaded into another.
    const std::string file = platform::ColonPathFromPosix(gOut + "/Invoices report");
    doc->documentFile = std::make_unique<VFile>(file);
    doc->SaveFile();
    steps << "saved " << (doc->modified == 0) << "\n";
    apptest::NoCommandsOwner otherOwner;
    CQR_Document loaded(&otherOwner, 1);
    VText colonPath;
    colonPath.FromCString(file.c_str(), kCharSetMacRoman);
    loaded.LoadFile(colonPath);
    steps << "loaded " << loaded.Count() << " columns, table " << loaded.tableNumber << "\n";
    VText header;
    loaded.GetHeaderFooterText(true, 2, header);
    std::vector<char> text(size_t(header.GetLength()) + 1);
    header.ToCString(text.data(), SInt32(text.size()), kCharSetMacRoman);
    steps << "header " << text.data() << "\n";
    CQR_FontInfo detail;
    steps << "alternate "
          << (loaded.GetFontInfo(0, kQRStyleDetail, detail) &&
              detail.altBackColor == apptest::kInvoicesAltColor)
          << "\n";
    // Styles are stored by font name and read back by it, so the font
    // numbers may differ: everything else must not.
    steps << "same document " << (Describe(loaded) == Describe(*doc)) << "\n";
    std::ofstream(gOut + "/saved.txt") << Describe(*doc);
    std::ofstream(gOut + "/loaded.txt") << Describe(loaded);
    CQR_Document again(&otherOwner, 1);
    again.LoadFile(colonPath);
    steps << "stable " << (SavedBytes(again) == SavedBytes(loaded)) << "\n";
    std::ofstream(gOut + "/steps.txt") << steps.str();
  };
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", ""), 0) << log_;
  EXPECT_EQ(platform::test::ReadWholeFile(gOut + "/steps.txt"),
            "ran 1\n"
            "destination 11\n"
            "ok 1\n"
            "printer released 1\n"
            "saved 1\n"
            "loaded 3 columns, table 2\n"
            "header Page #p\n"
            "alternate 1\n"
            "same document 1\n"
            "stable 1\n")
      << platform::test::ReadWholeFile(gOut + "/saved.txt") << "\n"
      << platform::test::ReadWholeFile(gOut + "/loaded.txt") << "\n"
      << log_;

  // One page per customer and the grand total's: each with its titles and
  // its number, the footer's date; each customer's invoices and one
  // subtotal (the invoice count and the amounts' sum).
  const auto pages = framework::test::PdfTextPages(gOut + "/invoices.pdf");
  ASSERT_GE(pages.size(), 3u) << log_;
  const std::string date = platform::test::ReadWholeFile(gOut + "/date.txt");
  ASSERT_FALSE(date.empty());
  for (size_t p = 0; p < pages.size(); ++p) {
    std::string all;
    for (const std::string& line : pages[p]) all += line + "\n";
    EXPECT_NE(all.find("Invoices by customer"), std::string::npos) << all;
    EXPECT_NE(all.find("Page " + std::to_string(p + 1)), std::string::npos) << all;
    EXPECT_NE(all.find("Printed " + date), std::string::npos) << all;
    const size_t titles = all.find("Customer");
    ASSERT_NE(titles, std::string::npos) << all;
    EXPECT_NE(all.find("Number", titles), std::string::npos) << all;
    EXPECT_NE(all.find("Amount", titles), std::string::npos) << all;
  }
  for (const char* subtotal : {"45.75", "30.75", "38.25", "114.75"})
    EXPECT_EQ(CountIn(pages, subtotal), 1u) << subtotal;
  // Customer 1's page: its three invoices (3, 6 and 9) and its subtotal.
  std::string first;
  for (const std::string& line : pages[0]) first += line + "\n";
  for (const char* amount : {"7.75", "15.25", "22.75", "45.75"})
    EXPECT_NE(first.find(amount), std::string::npos) << first;
  EXPECT_EQ(first.find("30.75"), std::string::npos) << first;

  // The alternate colour shows on the first page.
  const std::string stem = gOut + "/page1";
  platform::test::CommandOutput("pdftoppm -r 72 -f 1 -l 1 -png -singlefile '" + gOut +
                                "/invoices.pdf' '" + stem + "'");
  const std::string png = platform::test::ReadWholeFile(stem + ".png");
  platform::RGBImage image;
  ASSERT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(png.data()),
                                      SInt64(png.size()), 2000, 2000, &image),
            noErr);
  size_t alternate = 0;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    if (image.rgb[i] == 0xC0 && image.rgb[i + 1] == 0xE0 && image.rgb[i + 2] == 0xFF) ++alternate;
  EXPECT_GT(alternate, 100u);
}

}  // namespace quickreport_print_server_test
