// The chart module's area and document commands in the running q7server:
// methods of app/chart-commands-methods (built into the sample by
// q7sample --methods) run through q7cli as a user, their results and last
// errors read back with getvar, and a document stored in a record's
// picture field fetched from the web server's picture field URL.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/WebServerForTests.h"
#include "framework/system/PrintedPagesForTests.h"
#include "platform/CommandOutputForTests.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/ImageCodecs.h"

namespace {

// The part of a page between its first and last pixel that is not white.
platform::RGBImage InkOf(const platform::RGBImage& page) {
  SInt32 top = page.height, left = page.width, bottom = -1, right = -1;
  for (SInt32 y = 0; y < page.height; ++y)
    for (SInt32 x = 0; x < page.width; ++x) {
      const UInt8* p = &page.rgb[(size_t(y) * size_t(page.width) + size_t(x)) * 3];
      if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) continue;
      top = std::min(top, y);
      left = std::min(left, x);
      bottom = std::max(bottom, y);
      right = std::max(right, x);
    }
  platform::RGBImage ink;
  if (bottom < 0) return ink;
  ink.width = right - left + 1;
  ink.height = bottom - top + 1;
  for (SInt32 y = top; y <= bottom; ++y) {
    const auto row = page.rgb.begin() + (std::ptrdiff_t(y) * page.width + left) * 3;
    ink.rgb.insert(ink.rgb.end(), row, row + std::ptrdiff_t(ink.width) * 3);
  }
  return ink;
}

class ChartCommandsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(apptest::GenerateFromTestMethods("chart-commands-methods", "q7chartcmds.", &dir_));
    web_ = std::make_unique<apptest::WebServerHarness>("", dir_);
    ASSERT_TRUE(web_->Start());
  }
  void TearDown() override {
    if (web_ != nullptr) {
      EXPECT_TRUE(web_->harness().StopWithInterrupt()) << web_->server().output();
    }
    web_.reset();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }

  // q7cli as the sample's Clerk, a user of no design rights, with its
  // published password.
  apptest::CliOutcome Cli(std::vector<std::string> rest) {
    const std::string password = dir_ + "/password-clerk";
    std::ofstream(password) << apptest::SampleUserPassword("Clerk") << "\n";
    chmod(password.c_str(), 0600);
    std::vector<std::string> args = {"--port",          std::to_string(web_->harness().port()),
                                     "--user",          "Clerk",
                                     "--password-file", password};
    args.insert(args.end(), rest.begin(), rest.end());
    if (rest[0] == "run") args.insert(args.end(), {"--wait", "600"});
    return apptest::RunQ7cliHereWhenAlone(args);
  }
  void RunToItsEnd(const std::string& method) {
    const apptest::CliOutcome run = Cli({"run", method});
    ASSERT_EQ(run.exit, 0) << run.err << Log();
    ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  std::string Value(const std::string& name) {
    const apptest::CliOutcome got = Cli({"getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    const size_t at = got.out.find("value: ");
    if (at == std::string::npos) return got.out;
    return got.out.substr(at + 7, got.out.find('\n', at) - at - 7);
  }
  void ExpectValues(const std::vector<std::pair<std::string, std::string>>& expected) {
    for (const auto& [name, value] : expected) EXPECT_EQ(Value(name), value) << name << Log();
  }
  const std::string& Log() { return web_->server().output(); }
  // A PNG the methods wrote into the database's folder.
  platform::RGBImage Png(const std::string& name) {
    platform::RGBImage image;
    const std::string bytes = platform::test::ReadWholeFile(web_->servedFolder() + "/" + name);
    EXPECT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(bytes.data()),
                                        SInt64(bytes.size()), 4096, 4096, &image),
              noErr)
        << name;
    return image;
  }
  // The PDFs the printer wrote (into "Printed" of the server's application
  // data).
  std::vector<std::string> PrintedFiles() {
    std::vector<std::string> files;
    const std::string home = web_->server().dataHome();
    if (!std::filesystem::exists(home)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
      if (entry.is_regular_file() && entry.path().extension() == ".pdf")
        files.push_back(entry.path().string());
    return files;
  }

  std::string dir_;
  std::unique_ptr<apptest::WebServerHarness> web_;
};

// A hidden area made, set, pictured, stored into a customer's photo, copied
// and disposed; what the method stored is the photo the web server serves.
TEST_F(ChartCommandsServerTest, AHiddenAreaIsMadeStoredCopiedAndDisposed) {
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ChartHiddenArea"));
  EXPECT_NE(Value("<>vArea"), "0");
  ExpectValues({{"<>vNewError", "0"},
                {"<>vPreferences", "1 0 100 1"},
                {"<>vEmptyError", "16"},
                {"<>vEmptyText", "The document holds no objects."},
                {"<>vPictureError", "0"},
                {"<>vStoreError", "0"},
                {"<>vAlphaError", "54"},
                {"<>vCopyError", "0"},
                {"<>vCopiedPreferences", "1 0 100 1"},
                {"<>vDisposeError", "0"},
                {"<>vDisposed", "0"},
                {"<>vAgainError", "1"},
                {"<>vAgainText", "The chart area is not open."}});
  const std::string stored = Value("<>vStoredSize");
  EXPECT_NE(stored, "0");
  EXPECT_EQ(std::stoll(stored), std::stoll(Value("<>vPictureSize")));
  // The customer's photo, as the web server serves it: the picture the
  // method took, pixel for pixel its size.
  const apptest::ProgramOutcome photo =
      apptest::RunProgram({"curl", "-s", web_->url("/Q7ImgField/1.7.0-chart")});
  ASSERT_FALSE(photo.out.empty()) << Log();
  platform::RGBImage image;
  ASSERT_EQ(platform::draw::DecodeImagePixels(reinterpret_cast<const UInt8*>(photo.out.data()),
                                              SInt64(photo.out.size()), &image),
            noErr);
  EXPECT_EQ(std::to_string(image.width), Value("<>vPictureWidth"));
  EXPECT_EQ(std::to_string(image.height), Value("<>vPictureHeight"));
}

// Charts made from arrays with command 27 in hidden areas, one per type
// (column, 3D column, pie, XY and line), each area's picture a PNG the
// method writes with WRITE PICTURE FILE; a value array that does not hold
// categories times series values answers 29.
TEST_F(ChartCommandsServerTest, ChartsFromArraysArePicturedAsPngs) {
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ChartFromArrays"));
  ExpectValues({{"<>vChartErrors", "0;0;0;0;0;"}, {"<>vShortError", "29"}});
  for (const char* type : {"2", "100", "6", "8", "4"}) {
    SCOPED_TRACE(type);
    platform::draw::test::ExpectImageMatchesGolden(Png(std::string("chart-") + type + ".png"),
                                                   std::string("chart-commands-type-") + type,
                                                   "app/testdata/golden");
  }
}

// A chart saved as "Sales.QCT" (command 3) and opened into another area
// (command 2) gives the same picture; it is stored into a customer's photo
// that the web server serves, and printed without a dialog into one PDF.
// A missing file answers -43, the database's own data file -61, and the
// print dialog, which the daemon cancels, 20.
TEST_F(ChartCommandsServerTest, ADocumentIsSavedOpenedStoredAndPrinted) {
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ChartDocuments"));
  ExpectValues({{"<>vSalesChartError", "0"},
                {"<>vSalesStoreError", "0"},
                {"<>vSaveError", "0"},
                {"<>vSaveName", "Sales.QCT"},
                {"<>vOpenError", "0"},
                {"<>vPrintError", "0"},
                {"<>vPrintDialogError", "20"},
                {"<>vMissingError", "-43"},
                {"<>vDataFileError", "-61"},
                {"<>vDocumentsDisposed", "0"}});
  EXPECT_EQ(Value("<>vSavedSize"), Value("<>vReadSize"));
  const std::string document = platform::test::ReadWholeFile(web_->servedFolder() + "/Sales.QCT");
  EXPECT_EQ(document.substr(0, 4), "CTDC");
  const platform::RGBImage saved = Png("sales-saved.png");
  const platform::RGBImage opened = Png("sales-opened.png");
  EXPECT_EQ(saved.width, opened.width);
  EXPECT_EQ(saved.height, opened.height);
  EXPECT_TRUE(saved.rgb == opened.rgb) << "the opened document draws as the saved one";
  platform::draw::test::ExpectImageMatchesGolden(saved, "chart-commands-sales",
                                                 "app/testdata/golden");
  // The photo of customer record 0 (the one ChartHiddenArea did not run
  // here), as the web server serves it.
  const apptest::ProgramOutcome photo =
      apptest::RunProgram({"curl", "-s", web_->url("/Q7ImgField/1.7.0-sales")});
  platform::RGBImage served;
  ASSERT_EQ(platform::draw::DecodeImagePixels(reinterpret_cast<const UInt8*>(photo.out.data()),
                                              SInt64(photo.out.size()), &served),
            noErr)
      << Log();
  EXPECT_EQ(served.width, saved.width);
  EXPECT_EQ(served.height, saved.height);
  const std::vector<std::string> pdfs = PrintedFiles();
  ASSERT_EQ(pdfs.size(), 1u) << Log();
  const std::string info = platform::test::CommandOutput("pdfinfo '" + pdfs[0] + "' 2>&1");
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  // What the page shows, from its first inked pixel to its last, is the
  // document's chart.
  platform::RGBImage page;
  ASSERT_NO_FATAL_FAILURE(framework::test::ReadPdfPage(pdfs[0], &page));
  ASSERT_NO_FATAL_FAILURE(platform::draw::test::ExpectImageMatchesGolden(
      InkOf(page), "chart-commands-sales-printed", "app/testdata/golden"));
}

// A chart of the products' stock by label over the selection ALL RECORDS
// made (command 28); an empty selection answers 65.
TEST_F(ChartCommandsServerTest, AChartFromTheSelectionOfProducts) {
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ChartFromProducts"));
  ExpectValues({{"<>vProductsError", "0"}, {"<>vNoneError", "65"}});
  platform::draw::test::ExpectImageMatchesGolden(Png("products.png"), "chart-commands-products",
                                                 "app/testdata/golden");
}

// An area made by one process and used by the next: the first process's
// end takes the area's private window with it, and the area gets a new one
// for the command that comes after.
TEST_F(ChartCommandsServerTest, AHiddenAreaOutlivesTheProcessThatMadeIt) {
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ChartKeepArea"));
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd("ChartUseKeptArea"));
  ExpectValues({{"<>vKeptPictureError", "0"}, {"<>vKeptDisposeError", "0"}, {"<>vKeptAfter", "0"}});
  EXPECT_NE(Value("<>vKeptPictureSize"), "0");
}

}  // namespace
