// The web reply and request commands in the real q7server: a sample built
// from the method texts in app/web-reply-methods, its web server switched
// on, curl as the browser, and q7cli running a method where no browser
// waits.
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

namespace {

using apptest::RunProgram;

// A reply as curl shows it: the head (the last one, after any interim
// reply) and the body.
struct CurlReply {
  std::string head;
  std::string body;
};

class WebReplyEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(apptest::GenerateFromTestMethods("web-reply-methods", "q7webreply.", &dir_));
  }
  // Serves the sample; `contextual` switches contextual mode on.
  void Serve(bool contextual = false) {
    web_ = std::make_unique<apptest::WebServerHarness>("", dir_);
    web_->PrepareCopy([contextual](const std::string& folder) {
      // The script a method leaves the reply to says how it was asked.
      const std::string bin = folder + "/WebFolder/cgi-bin";
      if (mkdir(bin.c_str(), 0755) != 0 ||
          !apptest::WriteFileBytes(bin + "/echo.sh",
                                   "#!/bin/sh\nprintf 'Content-Type: text/plain\\r\\n\\r\\n'\n"
                                   "printf 'script ran for %s' \"$REQUEST_METHOD\"\n") ||
          chmod((bin + "/echo.sh").c_str(), 0755) != 0)
        return false;
      // Contextual mode, and the session's suffix in every link.
      return !contextual ||
             (apptest::SetStructurePreference(folder + "/Sample.Q7B", 'wcgi', -1, 0) &&
              apptest::SetStructurePreference(folder + "/Sample.Q7B", 'cook', -1, 0));
    });
    ASSERT_TRUE(web_->Start());
  }
  void TearDown() override {
    if (web_ != nullptr) {
      EXPECT_EQ(web_->server().Stop(), 0) << web_->server().output();
    }
    web_.reset();
    platform::test::RemoveTempFolder(dir_);
  }

  CurlReply Curl(std::vector<std::string> args) {
    std::vector<std::string> line = {"curl", "-s", "-D", "-"};
    line.insert(line.end(), args.begin(), args.end());
    const auto run = RunProgram(line);
    EXPECT_EQ(run.exit, 0) << run.err;
    const size_t end = run.out.find("\r\n\r\n");
    if (end == std::string::npos) return {run.out, ""};
    return {run.out.substr(0, end + 2), run.out.substr(end + 4)};
  }

  // A q7cli command as the Designer.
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

  // The value getvar reads of an interprocess variable.
  std::string Variable(const std::string& name) {
    const apptest::CliOutcome got = Q7cli({"getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    return apptest::GetvarValue(got);
  }

  std::string dir_;
  std::unique_ptr<apptest::WebServerHarness> web_;
};

// The method reads the request and answers with a BLOB: the browser gets
// what it read, as HTML in the web character set. The process goes on to
// the next clients with nothing of the last.
TEST_F(WebReplyEndToEnd, AMethodReadsTheRequestAndAnswersWithABlob) {
  Serve();
  const CurlReply reply = Curl({web_->url("/Q7ACTION/WebEcho/a%20b?q=hello&r=2")});
  EXPECT_EQ(reply.head.rfind("HTTP/1.1 200", 0), 0u) << reply.head << web_->server().output();
  EXPECT_NE(reply.body.find("url=/Q7ACTION/WebEcho/a b?q=hello&r=2"), std::string::npos)
      << reply.body;
  EXPECT_NE(reply.body.find("q=hello"), std::string::npos) << reply.body;
  EXPECT_NE(reply.head.find("Content-Type: text/html;Charset="), std::string::npos) << reply.head;
  EXPECT_NE(reply.head.find("Content-Length: " + std::to_string(reply.body.size()) + "\r\n"),
            std::string::npos)
      << reply.head;

  // The web process that ran a method serves the next client, which finds
  // nothing the last one left: the process variable, the selection, the
  // current record, the lock and the user are those of a new process.
  const std::string before = Curl({web_->url("/Q7ACTION/WebCarryLook")}).body;
  const std::string process = before.substr(0, before.find('|'));
  ASSERT_FALSE(process.empty()) << before << web_->server().output();
  EXPECT_NE(before.find("|(undefined)|"), std::string::npos) << before;
  EXPECT_EQ(Curl({web_->url("/Q7ACTION/WebCarryLeave")}).body, process + "|1")
      << "another process ran the method";
  ASSERT_EQ(Q7cli({"run", "WebCarryLockSeen"}).exit, 0);
  EXPECT_EQ(Variable("<>vLockSeen"), "false") << "the last client's lock outlived it";
  EXPECT_EQ(Curl({web_->url("/Q7ACTION/WebCarryLook")}).body, before);
}

// A field name with a line feed would smuggle a field of its own into the
// reply: it is refused and logged, the sound field beside it is set.
TEST_F(WebReplyEndToEnd, AHeaderFieldWithALineFeedIsRefusedAndLogged) {
  Serve();
  const CurlReply reply = Curl({web_->url("/Q7ACTION/WebBadHeader")});
  EXPECT_EQ(reply.head.rfind("HTTP/1.1 200", 0), 0u) << reply.head << web_->server().output();
  EXPECT_EQ(reply.body, "<p>page</p>");
  EXPECT_NE(reply.head.find("Content-Type: text/html;Charset="), std::string::npos) << reply.head;
  EXPECT_NE(reply.head.find("X-Fine: yes\r\n"), std::string::npos) << reply.head;
  EXPECT_EQ(reply.head.find("X-Injected"), std::string::npos) << reply.head;
  EXPECT_EQ(reply.head.find("Set-Cookie"), std::string::npos) << reply.head;
  EXPECT_TRUE(web_->server().WaitFor("\"X-Injected\\nSet-Cookie\" is refused"))
      << web_->server().output();
}

// SEND HTML FILE in a process that serves no browser chooses nothing: OK
// is 0 and the method ends with no error.
TEST_F(WebReplyEndToEnd, SendHtmlFileOutsideAWebProcessLeavesOKZero) {
  Serve();
  const apptest::CliOutcome run = Q7cli({"run", "SendOutside"});
  EXPECT_EQ(run.exit, 0) << run.err << web_->server().output();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out;
  const apptest::CliOutcome value = Q7cli({"getvar", "1", "<>vSendOK"});
  EXPECT_EQ(value.exit, 0) << value.err;
  EXPECT_NE(value.out.find("\nvalue: 0\n"), std::string::npos) << value.out;
}

TEST_F(WebReplyEndToEnd, PagesRedirectionsAndRawChunksReachTheBrowser) {
  Serve();
  // A page of the web folder, as the static sender or the renderer sends it.
  const CurlReply page = Curl({web_->url("/Q7ACTION/WebPage")});
  EXPECT_EQ(page.head.rfind("HTTP/1.1 200", 0), 0u) << page.head << web_->server().output();
  EXPECT_EQ(page.body, apptest::WebFixtureFiles::kIndex);

  // A redirection: the path escaped, scheme and host as given.
  const CurlReply moved = Curl({web_->url("/Q7ACTION/WebRedirect")});
  EXPECT_EQ(moved.head.rfind("HTTP/1.1 302", 0), 0u) << moved.head;
  EXPECT_NE(moved.head.find("Location: http://elsewhere.example/a%20b%3Ac\r\n"), std::string::npos)
      << moved.head;

  // A method that sent nothing but chose a CGI script: the script answers,
  // asked with GET whatever the browser used.
  const CurlReply script = Curl({"--data", "x=1", web_->url("/Q7ACTION/WebCgi")});
  EXPECT_EQ(script.body, "script ran for GET") << script.head << web_->server().output();

  // A raw reply with a head of its own: its status and field, and the
  // length of what follows the head.
  const CurlReply raw = Curl({web_->url("/Q7ACTION/WebRawWhole")});
  EXPECT_EQ(raw.head.rfind("HTTP/1.1 201", 0), 0u) << raw.head << web_->server().output();
  EXPECT_NE(raw.head.find("X-Raw: yes\r\n"), std::string::npos) << raw.head;
  EXPECT_NE(raw.head.find("Content-Length: 7\r\n"), std::string::npos) << raw.head;
  EXPECT_EQ(raw.body, "made it");

  // Three raw pieces: one head, three chunks, the last chunk; curl --raw
  // shows the chunks as they came.
  const CurlReply chunked = Curl({"--raw", web_->url("/Q7ACTION/WebRawChunks")});
  EXPECT_NE(chunked.head.find("Transfer-Encoding: chunked"), std::string::npos) << chunked.head;
  EXPECT_EQ(chunked.body, "3\r\none\r\n3\r\ntwo\r\n5\r\nthree\r\n0\r\n\r\n");
  // An HTTP/1.0 client gets the whole reply behind its length.
  const CurlReply whole = Curl({"-0", web_->url("/Q7ACTION/WebRawChunks")});
  EXPECT_EQ(whole.head.find("Transfer-Encoding"), std::string::npos) << whole.head;
  EXPECT_NE(whole.head.find("Content-Length: 11\r\n"), std::string::npos) << whole.head;
  EXPECT_EQ(whole.body, "onetwothree");
}

// In a contextual session a page makes the method wait: the request that
// opens the session gets the first page, the next request of the session
// the second, and the first SEND HTML TEXT returned with OK 1 between them;
// the second asks to end the session once it went out.
TEST_F(WebReplyEndToEnd, InASessionEachPageWaitsForTheNextRequest) {
  Serve(true);
  const CurlReply first = Curl({web_->url("/")});
  EXPECT_EQ(first.head.rfind("HTTP/1.1 200", 0), 0u) << first.head << web_->server().output();
  // The page's link was rewritten into the session: its suffix names it.
  const size_t at = first.body.find("/%23%23");
  ASSERT_NE(at, std::string::npos) << first.body;
  const std::string key = first.body.substr(at + 7, first.body.find('.', at) - at - 7);
  EXPECT_EQ(first.body.rfind("<p>first</p>", 0), 0u) << first.body;
  EXPECT_EQ(Variable("<>vFirstOK"), "-1");
  const CurlReply second = Curl({web_->url("/Q7Refresh/%23%23" + key + ".1")});
  EXPECT_EQ(second.body.rfind("<p>second</p>", 0), 0u) << second.head << web_->server().output();
  EXPECT_EQ(Variable("<>vFirstOK"), "1");
  // The second page asked to end the session once sent: its key names no
  // session any more, and the next request opens another.
  const CurlReply third = Curl({web_->url("/Q7Refresh/%23%23" + key + ".2")});
  EXPECT_EQ(third.body.rfind("<p>first</p>", 0), 0u) << third.body;
  EXPECT_NE(third.body.find("/%23%23"), std::string::npos) << third.body;
  EXPECT_EQ(third.body.find("/%23%23" + key + "."), std::string::npos) << third.body;
}

}  // namespace
