// Template pages of the real q7server, fetched by curl: a ".shtml" page of
// the web folder with a loop over a table's records, conditions and the
// output of project methods of a sample made with methods of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/SampleWithMethodsForTests.h"
#include "app/WebServerForTests.h"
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
    "UNLOAD RECORD([Products])\n";
const char* const kSelectProducts = "ALL RECORDS([Products])\n$0:=\"\"\n";
const char* const kGreeting = "$0:=\"<Hello> from a method\"\n";

const char* const kPage =
    "<html><body><!--Q7VAR SelectProducts-->"
    "<h1><!--Q7VAR Greeting--></h1><ul>"
    "<!--Q7LOOP [Products]--><li><!--Q7VAR [Products]Label-->"
    "<!--Q7IF [Products]Stock=0--> (sold out)<!--Q7ENDIF--></li><!--Q7ENDLOOP-->"
    "</ul><p><!--Q7VAR Records in selection([Products])--></p>"
    "<!-- <!--Q7VAR Greeting--> stays a comment --></body></html>";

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
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(methods, dir_));
    web_ = std::make_unique<WebServerHarness>("", dir_);
    web_->PrepareCopy([](const std::string& folder) {
      return apptest::WriteFileBytes(folder + "/WebFolder/list.shtml", kPage);
    });
    ASSERT_TRUE(web_->Start());
  }
  void TearDown() override {
    if (web_) EXPECT_TRUE(web_->harness().StopWithInterrupt()) << web_->server().output();
    web_.reset();
    platform::test::RemoveTempFolder(dir_);
  }

  std::string dir_;
  std::unique_ptr<WebServerHarness> web_;
};

TEST_F(WebTemplatesEndToEnd, APageLoopsOverRecordsAndShowsWhatMethodsGive) {
  const auto page = RunProgram({"curl", "-s", "-i", web_->url("/list.shtml")});
  ASSERT_EQ(page.exit, 0) << page.err << web_->server().output();
  EXPECT_EQ(page.out.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page.out;
  EXPECT_NE(page.out.find("Content-Type: text/html"), std::string::npos) << page.out;
  const std::string body = page.out.substr(page.out.find("\r\n\r\n") + 4);
  EXPECT_EQ(body,
            "<html><body><h1>&#60;Hello&#62; from a method</h1><ul>"
            "<li>Lamp</li><li>Chair (sold out)</li><li>Desk</li>"
            "</ul><p>3</p>"
            "<!-- <!--Q7VAR Greeting--> stays a comment --></body></html>")
      << web_->server().output();
}

}  // namespace
