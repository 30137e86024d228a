// The web server of the real q7server on a copy of the sample whose
// properties start it, with a web folder of the test's own, fetched by the
// real peers: curl, Python's http.client, headless Chromium, and raw
// sockets for what no browser sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/WebServerForTests.h"

namespace {

using apptest::HttpExchange;
using apptest::HttpReply;
using apptest::RawHttpConnection;
using apptest::RunProgram;
using apptest::WebServerHarness;

// The web log's name in the database's folder.
constexpr const char* kWebLogName = "/WebLog.txt";

class WebServerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    web_.PrepareCopy([](const std::string& folder) {
      return apptest::SetStructurePreference(folder + "/Sample.Q7B", 'wlog', -1, 1);
    });
    ASSERT_TRUE(web_.Start());
  }
  WebServerHarness web_;
};

TEST_F(WebServerEndToEnd, CurlGetsTheIndexPageItsFilesAndA404WithTheirLogLines) {
  const auto index = RunProgram({"curl", "-s", "-i", web_.url("/")});
  ASSERT_EQ(index.exit, 0) << index.out << "\n" << index.err << web_.server().output();
  EXPECT_EQ(index.out.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << index.out;
  EXPECT_NE(index.out.find("Content-Type: text/html"), std::string::npos) << index.out;
  EXPECT_NE(index.out.find(apptest::WebFixtureFiles::kIndex), std::string::npos) << index.out;

  const auto style = RunProgram({"curl", "-s", "-w", "%{content_type}", web_.url("/style.css")});
  EXPECT_EQ(style.out, std::string(apptest::WebFixtureFiles::kStyle) + "text/css");

  const auto missing =
      RunProgram({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", web_.url("/nothing.html")});
  EXPECT_EQ(missing.out, "404");

  ASSERT_TRUE(web_.harness().StopWithInterrupt()) << web_.server().output();
  const std::string log = apptest::ReadFileBytes(web_.servedFolder() + kWebLogName);
  EXPECT_NE(log.find("127.0.0.1 - - ["), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET / HTTP/1.1\" 200 "), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET /nothing.html HTTP/1.1\" 404 "), std::string::npos) << log;
}

}  // namespace
