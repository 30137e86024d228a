// Template pages of the real q7server, fetched by curl: a ".shtml" page of
// the web folder with a loop over a table's records, conditions and the
// output of project methods of a sample made with methods of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/SampleWithMethodsForTests.h"
#include "app/WebPicturesForTests.h"
#include "app/WebPreferencesForTests.h"
#include "app/WebServerForTests.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::RunProgram;
using apptest::WebServerHarness;

// Three products saved at start; the page's methods select them (in the
// order they were saved) and greet.
const char* const kStartup =
    "CREATE RECORD([Products])\n[Products]Label:=\"Lamp\"\n[Products]Stock:=3\n"
    "SAVE RECORD([Products])\n"
    "CREATE RECORD([Products])\n[Products]Label:=\"Chair\"\n[Products]Stock:=0\n"
    "SAVE RECORD([Products])\n"
    "CREATE RECORD([Products])\n[Products]Label:=\"Desk\"\n[Products]Stock:=7\n"
    "SAVE RECORD([Products])\n"
    "UNLOAD RECORD([Products])\n"
    "CREATE RECORD([Customers])\n[Customers]ID:=1\n[Customers]Name:=\"Ann\"\n"
    "SAVE RECORD([Customers])\nUNLOAD RECORD([Customers])\n"
    "READ PICTURE FILE(\"pic.gif\";vStripes)\n"
    "CREATE RECORD([Customers])\n[Customers]ID:=2\n[Customers]Name:=\"Bob\"\n"
    "[Customers]Photo:=vStripes\nSAVE RECORD([Customers])\nUNLOAD RECORD([Customers])\n"
    "LOG EVENT(\"the customers are saved\")\n";
// A page's picture variable, read by a method the page calls, and the
// customers' photos: Ann has none, Bob the stripes.
const char* const kLoadPicture =
    "READ PICTURE FILE(\"pic.gif\";vPic)\nALL RECORDS([Customers])\n$0:=\"\"\n";
const char* const kSelectProducts = "ALL RECORDS([Products])\n$0:=\"\"\n";
const char* const kGreeting = "$0:=\"<Hello> from a method\"\n";
// Run by the page's Q7SCRIPT tag with the rest of its text as $1.
const char* const kShout = "$0:=\"<b>\"+$1+\"</b>\"\n";
// A loop's method: $1 counts the turns, vTurn shows it to the body.
const char* const kUpToThree = "vTurn:=$1\n$0:=($1<=3)\n";

// Methods whose results are a date, a real and a boolean.
const char* const kSince = "$0:=!01/15/2020!\n";
const char* const kQuarter = "$0:=1/4\n";
const char* const kSure = "$0:=True\n";
const char* const kResultsPage =
    "<!--Q7SCRIPT/Since/-->|<!--Q7SCRIPT/Quarter/-->|<!--Q7SCRIPT/Sure/-->|";

const char* const kPage =
    "<html><body><!--Q7VAR SelectProducts-->"
    "<h1><!--Q7VAR Greeting--></h1><ul>"
    "<!--Q7LOOP [Products]--><li><!--Q7VAR [Products]Label-->"
    "<!--Q7IF [Products]Stock=0--> (sold out)<!--Q7ENDIF--></li><!--Q7ENDLOOP-->"
    "</ul><p><!--Q7VAR Records in selection([Products])--></p>"
    "<!-- <!--Q7VAR Greeting--> stays a comment -->"
    "<!--Q7SCRIPT/Shout/loud--><!--Q7LOOP UpToThree-->(<!--Q7VAR vTurn-->)<!--Q7ENDLOOP-->"
    "</body></html>";

const char* const kPicturesPage =
    "<html><body><!--Q7VAR LoadPicture--><!--Q7VAR vPic-->"
    "<!--Q7LOOP [Customers]--><!--Q7VAR [Customers]Photo--><!--Q7ENDLOOP-->";

// Gives a table of the structure a load group (the first of the four
// groups of its table list entry).
bool SetTableLoadGroup(const std::string& structure, SInt16 table, SInt16 group) {
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
  if (ref <= 0) return false;
  UsePseudoResFile(ref);
  Handle list = Get1PseudoResource('PRQ7', 0);
  const SInt32 at = TableListEntryOffset(table) + kTleLoadGroup;
  const bool fits = list != nullptr && GetHandleSize(list) >= at + 2;
  if (fits) {
    platform::WriteBE16(reinterpret_cast<UInt8*>(*list) + at, UInt16(group));
    ChangedPseudoResource(list);
  }
  ClosePseudoResFile(ref, true);
  return fits;
}

// Gives the structure's project method of this name an access group (its
// entry in 'TPQ7' 0).
bool SetMethodAccessGroup(const std::string& structure, const std::string& name, SInt16 group) {
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
  if (ref <= 0) return false;
  UsePseudoResFile(ref);
  Handle list = Get1PseudoResource('TPQ7', 0);
  bool found = false;
  for (SInt32 at = 0;
       list != nullptr && !found && at + language::kMethodEntrySize <= GetHandleSize(list);
       at += language::kMethodEntrySize) {
    UInt8* entry = reinterpret_cast<UInt8*>(*list) + at;
    if (std::string(reinterpret_cast<char*>(entry + 1), entry[0]) != name) continue;
    platform::WriteBE16(entry + language::kMethodEntryAccessGroup, UInt16(group));
    ChangedPseudoResource(list);
    found = true;
  }
  ClosePseudoResFile(ref, true);
  return found;
}

// A loop over a table and one over a method's answers, each with a loop
// over products (which everybody may read) beside it.
const char* const kRightsPage =
    "<!--Q7VAR SelectProducts--><!--Q7LOOP [Products]--><!--Q7VAR [Products]Label-->"
    "<!--Q7ENDLOOP-->|<!--Q7LOOP [Customers]-->c<!--Q7ENDLOOP-->|"
    "<!--Q7LOOP UpToThree-->(<!--Q7VAR vTurn-->)<!--Q7ENDLOOP-->";

class WebTemplatesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7templates.");
    ASSERT_FALSE(dir_.empty());
    const std::string methods = dir_ + "/methods";
    ASSERT_EQ(mkdir(methods.c_str(), 0755), 0);
    ASSERT_TRUE(apptest::WriteFileBytes(methods + "/OnServerStartup.txt", kStartup));
    ASSERT_TRUE(apptest::WriteFileBytes(methods + "/SelectProducts.txt", kSelectProducts));
    ASSERT_TRUE(apptest::WriteFileBytes(methods + "/Greeting.txt", kGreeting));
    ASSERT_TRUE(apptest::WriteFileBytes(methods + "/Shout.txt", kShout));
    ASSERT_TRUE(apptest::WriteFileBytes(methods + "/UpToThree.txt", kUpToThree));
    ASSERT_TRUE(apptest::WriteFileBytes(methods + "/LoadPicture.txt", kLoadPicture));
    ASSERT_TRUE(apptest::WriteFileBytes(methods + "/Since.txt", kSince));
    ASSERT_TRUE(apptest::WriteFileBytes(methods + "/Quarter.txt", kQuarter));
    ASSERT_TRUE(apptest::WriteFileBytes(methods + "/Sure.txt", kSure));
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(methods, dir_));
    web_ = std::make_unique<WebServerHarness>("", dir_);
    web_->PrepareCopy([this](const std::string& folder) {
      return apptest::WriteFileBytes(folder + "/WebFolder/list.shtml", kPage) &&
             apptest::WriteFileBytes(folder + "/pic.gif", apptest::StripesGif()) &&
             apptest::WriteFileBytes(
                 folder + "/WebFolder/pictures.shtml",
                 std::string(kPicturesPage) + apptest::kImagePixelsScript + "</body></html>") &&
             apptest::WriteFileBytes(folder + "/WebFolder/rights.shtml", kRightsPage) &&
             apptest::WriteFileBytes(folder + "/WebFolder/results.shtml", kResultsPage) &&
             (loadGroup_ == 0 || SetTableLoadGroup(folder + "/Sample.Q7B", 1, loadGroup_)) &&
             (methodGroup_ == 0 ||
              SetMethodAccessGroup(folder + "/Sample.Q7B", "UpToThree", methodGroup_));
    });
  }
  void Start() { ASSERT_TRUE(web_->Start()); }
  // Once the start-up method has saved the customers: it runs beside the
  // web server, which is already serving.
  void StartWithCustomers() {
    Start();
    ASSERT_TRUE(web_->server().WaitFor("the customers are saved")) << web_->server().output();
  }
  // The status code, and the type after it for a 200.
  std::string Status(const std::string& path) {
    const std::string out = RunProgram({"curl", "-s", "-o", "/dev/null", "-w",
                                        "%{http_code} %{content_type}", web_->url(path)})
                                .out;
    return out.rfind("200 ", 0) == 0 ? out : out.substr(0, 3);
  }
  void TearDown() override {
    if (web_) {
      EXPECT_TRUE(web_->harness().StopWithInterrupt()) << web_->server().output();
    }
    web_.reset();
    platform::test::RemoveTempFolder(dir_);
  }

  std::string dir_;
  std::unique_ptr<WebServerHarness> web_;
  SInt16 loadGroup_ = 0;    // of table 1, [Customers]
  SInt16 methodGroup_ = 0;  // of the method UpToThree
};

TEST_F(WebTemplatesEndToEnd, APageLoopsOverRecordsAndShowsWhatMethodsGive) {
  Start();
  const auto page = RunProgram({"curl", "-s", "-i", web_->url("/list.shtml")});
  ASSERT_EQ(page.exit, 0) << page.err << web_->server().output();
  EXPECT_EQ(page.out.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page.out;
  EXPECT_NE(page.out.find("Content-Type: text/html"), std::string::npos) << page.out;
  const std::string body = page.out.substr(page.out.find("\r\n\r\n") + 4);
  EXPECT_EQ(body,
            "<html><body><h1>&#60;Hello&#62; from a method</h1><ul>"
            "<li>Lamp</li><li>Chair (sold out)</li><li>Desk</li>"
            "</ul><p>3</p>"
            "<!-- <!--Q7VAR Greeting--> stays a comment -->"
            "&#60;b&#62;/loud&#60;/b&#62;(1)(2)(3)</body></html>")
      << web_->server().output();
}

// A record's picture field by its URL: read for a user of the table's load
// group, a 404 for anyone else, and for a field that holds no picture.
TEST_F(WebTemplatesEndToEnd, AFieldPictureNeedsTheTablesLoadGroup) {
  Start();
  EXPECT_EQ(Status("/Q7ImgField/1.7.0-5"), "200 image/jpeg");  // no photo yet: empty
  EXPECT_EQ(Status("/Q7ImgField/1.2.0-5"), "404") << "a text field";
  EXPECT_EQ(Status("/Q7ImgField/1.7.9-5"), "404") << "no such record";
}

// A page's pictures outside a session: a picture variable travels in the
// page as a data: URL of its GIF, a record's picture field is fetched by
// its URL as GIF, to come again no sooner than tomorrow.
TEST_F(WebTemplatesEndToEnd, APagesPicturesAreTheGifsOfTheirPixels) {
  StartWithCustomers();
  const auto page = RunProgram({"curl", "-s", web_->url("/pictures.shtml")});
  const std::string data = "<IMG SRC=\"data:image/gif;base64,";
  const size_t at = page.out.find(data);
  ASSERT_NE(at, std::string::npos) << page.out;
  const size_t from = at + data.size();
  const auto decoded = RunProgram({"sh", "-c", "printf %s \"$1\" | base64 -d", "sh",
                                   page.out.substr(from, page.out.find('"', from) - from)});
  EXPECT_TRUE(apptest::ShowsStripes(decoded.out));
  // Ann's photo (record 0) is empty, Bob's (record 1) the stripes.
  const std::string field = "<IMG SRC=\"/Q7ImgField/1.7.1-";
  const size_t tag = page.out.find(field);
  ASSERT_NE(tag, std::string::npos) << page.out;
  const size_t src = tag + 10;
  const std::string url = page.out.substr(src, page.out.find('"', src) - src);
  const auto photo = RunProgram({"curl", "-s", "-D", "-", web_->url(url)});
  const size_t body = photo.out.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos) << photo.out;
  EXPECT_NE(photo.out.find("Content-Type: image/gif\r\n"), std::string::npos) << photo.out;
  EXPECT_NE(photo.out.find("\r\nExpires: "), std::string::npos) << photo.out;
  EXPECT_TRUE(apptest::ShowsStripes(photo.out.substr(body + 4)));
}

// What the browser shows of them: the variable's and Bob's photo, every
// pixel; Ann's empty photo shows nothing.
TEST_F(WebTemplatesEndToEnd, ChromiumShowsAPagesPictures) {
  if (!apptest::HaveProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
  StartWithCustomers();
  std::string dom;
  const auto lines = apptest::ImagePixelLines(web_->url("/pictures.shtml"), &dom);
  const std::vector<std::string> expected = {apptest::StripesPixelLine(0), "img 1 broken",
                                             apptest::StripesPixelLine(2)};
  EXPECT_EQ(lines, expected) << dom << web_->server().output();
}

TEST_F(WebTemplatesEndToEnd, AFieldPictureOfATableOutsideTheUsersLoadGroupIsNotFound) {
  loadGroup_ = 15001;  // "Sales": the web's anonymous user is not in it
  Start();
  EXPECT_EQ(Status("/Q7ImgField/1.7.0-5"), "404");
  // The next request is served.
  EXPECT_EQ(Status("/Q7ImgField/1.2.0-5"), "404");
  EXPECT_EQ(Status("/list.shtml").substr(0, 3), "200");
}

// The page's loops run as the web's anonymous user: a table outside its
// load groups and a method outside its access groups are refused with the
// access error in the page, and the loop over products beside them runs
// (with every group open the same page shows "LampChairDesk|cc|(1)(2)(3)").
TEST_F(WebTemplatesEndToEnd, LoopsOutsideTheWebUsersGroupsAreRefused) {
  loadGroup_ = 15001;  // "Sales"
  methodGroup_ = 15001;
  StartWithCustomers();
  const std::string refused = "--&gt; : Access refused: you are not allowed to do this.";
  const auto page = RunProgram({"curl", "-s", web_->url("/rights.shtml")});
  EXPECT_EQ(page.out, "LampChairDesk|&lt;!--Q7LOOP [Customers]" + refused +
                          "|&lt;!--Q7LOOP UpToThree" + refused)
      << web_->server().output();
}

// A script tag shows its method's result as a variable tag would: a date
// in the default date format, a real as the language writes it, and a
// boolean, which a variable tag without a format shows as nothing.
TEST_F(WebTemplatesEndToEnd, ScriptTagsShowTheirMethodsResultsAsVariableTagsDo) {
  Start();
  const auto page = RunProgram({"curl", "-s", web_->url("/results.shtml")});
  EXPECT_EQ(page.out, "1/15/20|0.25||") << web_->server().output();
}

}  // namespace
