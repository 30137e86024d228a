// A document named by an http URL is fetched by the parser: from a Python
// http.server on loopback that the test starts and ends itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "server/services/xml/XmlReference.h"
#include "server/services/xml/XmlTestSupport.h"

namespace server::xml {
namespace {

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(const std::string& folder) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execlp("python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
             folder.c_str(), "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[512];
    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    if (lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr) {
      const std::string text = line;
      const size_t at = text.find(" port ");
      if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 6);
    }
    if (lines != nullptr) std::fclose(lines);
  }
  ~LoopbackHttpServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

class XmlUrlParseTest : public test::XmlCommandFixture {};

TEST_F(XmlUrlParseTest, ParsesADocumentServedOverHttp) {
  WriteFile("served.xml", "<?xml version=\"1.0\"?><feed><entry>first</entry></feed>");
  LoopbackHttpServer http(dir_);
  ASSERT_GT(http.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(http.port()) + "/served.xml";
  Line("ref:=DOM PARSE FILE(\"" + url + "\")");
  ASSERT_EQ(OK(), 1) << (Details().empty() ? "" : Details()[0]);
  Line("k:=DOM FIRST CHILD ELEMENT(ref;n;v)");
  EXPECT_EQ(Text("v"), "first");
  // A document the server does not have: the parser's report, nothing open.
  Line("ref:=DOM PARSE FILE(\"http://127.0.0.1:" + std::to_string(http.port()) + "/none.xml\")");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(TakeError(), kXmlErrParse);
}

}  // namespace
}  // namespace server::xml
