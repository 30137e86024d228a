// The web request commands in the real q7server: a sample built from the
// method texts in app/web-request-methods, its web server switched on, curl
// as the browser, and q7cli running a method where no browser waits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/WebPreferencesForTests.h"
#include "app/WebServerForTests.h"
#include "platform/TestTempFolder.h"
#include "server/clients/SslTestCredentials.h"

namespace {

using apptest::RunProgram;

class WebRequestEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(apptest::GenerateFromTestMethods("web-request-methods", "q7webrequest.", &dir_));
  }
  // Starts the server; with `pageCache` its page cache is on, with `tls` a
  // secure listener opens too (its port in tlsPort_, the certificate
  // beside the structure).
  void Serve(bool pageCache = false, bool tls = false) {
    web_ = std::make_unique<apptest::WebServerHarness>(tls ? "web-secure-port = 0\n" : "", dir_);
    web_->PrepareCopy([this, pageCache, tls](const std::string& folder) {
      served_ = folder;
      return (!pageCache ||
              apptest::SetStructurePreference(folder + "/Sample.Q7B", 'wpgo', -1, 1)) &&
             (!tls || server::test::WriteTestCredentials(credentials_, folder));
    });
    ASSERT_TRUE(web_->Start());
    if (tls) {
      ASSERT_TRUE(web_->server().WaitForLine(apptest::kWebTlsListeningLogText, &tlsPort_))
          << web_->server().output();
    }
  }
  void TearDown() override {
    if (web_ != nullptr) {
      EXPECT_EQ(web_->server().Stop(), 0) << web_->server().output();
    }
    web_.reset();
    platform::test::RemoveTempFolder(dir_);
  }

  // The body curl received; the status line must be 200.
  std::string Body(std::vector<std::string> args) {
    std::vector<std::string> line = {"curl", "-s", "-D", "-"};
    line.insert(line.end(), args.begin(), args.end());
    const auto run = RunProgram(line);
    EXPECT_EQ(run.exit, 0) << run.err;
    const size_t end = run.out.find("\r\n\r\n");
    EXPECT_EQ(run.out.rfind("HTTP/1.1 200", 0), 0u) << run.out << web_->server().output();
    return end == std::string::npos ? std::string() : run.out.substr(end + 4);
  }

  apptest::CliOutcome Q7cli(std::vector<std::string> args) {
    const std::string password = dir_ + "/password";
    std::ofstream(password) << apptest::SampleUserPassword("Designer") << "\n";
    chmod(password.c_str(), 0600);
    std::vector<std::string> line = {"--port",          std::to_string(web_->harness().port()),
                                     "--user",          "Designer",
                                     "--password-file", password};
    line.insert(line.end(), args.begin(), args.end());
    return apptest::RunQ7cli(line);
  }

  std::string dir_;
  std::string served_;
  std::string tlsPort_;
  server::test::TestCredentials credentials_ = server::test::MakeTestCredentials();
  std::unique_ptr<apptest::WebServerHarness> web_;
};

TEST_F(WebRequestEndToEnd, AMethodReadsTheHeadTheFormAndTheBodyOfAGet) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  const std::string body = Body({"-H", "X-First: one", "-H", "X-Second: two",
                                 web_->url("/Q7ACTION/WebRequestEcho/a%20b?q=hello%20there&r=2")});
  // The request line's three parts, then the fields in the order sent.
  EXPECT_EQ(body.rfind("X-METHOD: GET\nX-URL: /Q7ACTION/WebRequestEcho/a b?q=hello there&r=2\n"
                       "X-VERSION: HTTP/1.1\nHost: 127.0.0.1:",
                       0),
            0u)
      << body;
  const size_t first = body.find("X-First: one\n");
  EXPECT_NE(first, std::string::npos) << body;
  EXPECT_LT(first, body.find("X-Second: two\n")) << body;
  EXPECT_NE(body.find("whole=GET /Q7ACTION/WebRequest\n"), std::string::npos) << body;
  // A GET's form is its query.
  EXPECT_NE(body.find("field q=hello there\nfield r=2\n"), std::string::npos) << body;
  EXPECT_NE(body.find("body=0\n"), std::string::npos) << body;
  // A plain connection, a pooled process.
  EXPECT_EQ(body.find("secure\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("session\n"), std::string::npos) << body;
  // The web folder of the setting, a folder path ending with ':'.
  EXPECT_NE(body.find("WebFolder:\n"), std::string::npos) << body;
  // The Latin web set: Mac Roman 142 is 233 there, and back.
  EXPECT_NE(body.find("web e=233\nmac e=142\n"), std::string::npos) << body;
}

TEST_F(WebRequestEndToEnd, PostedFormsComeFromTheBodyPlainOrMultipart) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  // Another method than GET, POST or HEAD names itself.
  const std::string put = Body({"-X", "PATCH", web_->url("/Q7ACTION/WebRequestEcho")});
  EXPECT_EQ(put.rfind("X-METHOD: PATCH\n", 0), 0u) << put;

  const std::string plain =
      Body({"--data", "q=posted&n=42", web_->url("/Q7ACTION/WebRequestEcho")});
  EXPECT_EQ(plain.rfind("X-METHOD: POST\n", 0), 0u) << plain;
  EXPECT_NE(plain.find("field q=posted\nfield n=42\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("body=13\n"), std::string::npos) << plain;

  // A multipart body is split by the head's boundary.
  const std::string multipart =
      Body({"-F", "q=in parts", "-F", "w=x", web_->url("/Q7ACTION/WebRequestEcho")});
  EXPECT_NE(multipart.find("field q=in parts\nfield w=x\n"), std::string::npos) << multipart;
}

// Where no browser waits, the commands leave arrays empty and variables as
// they were, and both tests answer false; the method ends with no error.
TEST_F(WebRequestEndToEnd, OutsideAWebProcessNothingIsRead) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  const apptest::CliOutcome run = Q7cli({"run", "ReadOutside"});
  EXPECT_EQ(run.exit, 0) << run.err << web_->server().output();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out;
  const apptest::CliOutcome value = Q7cli({"getvar", "1", "<>vOutside"});
  EXPECT_EQ(value.exit, 0) << value.err;
  EXPECT_NE(value.out.find("\nvalue: 0,kept,false\n"), std::string::npos) << value.out;
}

// Over the secure listener the method's connection is secure; over the
// plain one it is not.
TEST_F(WebRequestEndToEnd, TheSecureListenersRequestsAreSecure) {
  ASSERT_NO_FATAL_FAILURE(Serve(false, true));
  const std::string secure = Body({"--cacert", served_ + "/cert.pem",
                                   "https://127.0.0.1:" + tlsPort_ + "/Q7ACTION/WebRequestEcho"});
  EXPECT_NE(secure.find("\nsecure\n"), std::string::npos) << secure;
  const std::string plain = Body({web_->url("/Q7ACTION/WebRequestEcho")});
  EXPECT_EQ(plain.find("\nsecure\n"), std::string::npos) << plain;
}

// With the cache off there is nothing to list; with it on, a page served
// twice is listed with its hits.
TEST_F(WebRequestEndToEnd, TheCacheStatisticsListThePagesServed) {
  ASSERT_NO_FATAL_FAILURE(Serve(true));
  const std::string before = Body({web_->url("/Q7ACTION/WebCacheReport")});
  EXPECT_EQ(before.rfind("pages=0\n", 0), 0u) << before;
  (void)Body({web_->url("/index.html")});
  (void)Body({web_->url("/index.html")});
  const std::string after = Body({web_->url("/Q7ACTION/WebCacheReport")});
  EXPECT_EQ(after.rfind("pages=1\ncached ", 0), 0u) << after;
  EXPECT_NE(after.find("index.html"), std::string::npos) << after;
  EXPECT_NE(after.find("\nratio="), std::string::npos) << after;
}

}  // namespace
