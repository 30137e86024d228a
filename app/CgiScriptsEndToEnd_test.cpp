// CGI scripts in sh and Python under the web folder's "cgi-bin", run by the
// real q7server for curl, and the scripts it refuses or kills; then the
// encryption commands in a method of the running server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/WebServerForTests.h"

namespace {

using apptest::RunProgram;
using apptest::WebServerHarness;

bool WriteScript(const std::string& path, const std::string& text, mode_t mode = 0755) {
  return apptest::WriteFileBytes(path, text) && chmod(path.c_str(), mode) == 0;
}

// The sample's web folder with a cgi-bin of sh and Python scripts, hostile
// ones among them.
bool WriteCgiFolder(const std::string& databaseFolder) {
  const std::string bin = databaseFolder + "/WebFolder/cgi-bin";
  return mkdir(bin.c_str(), 0755) == 0 &&
         WriteScript(bin + "/hello.sh",
                     "#!/bin/sh\n"
                     "printf 'Content-Type: text/plain\\r\\n\\r\\n'\n"
                     "printf '%s|%s|%s|%s|%s' \"$REQUEST_METHOD\" \"$QUERY_STRING\" "
                     "\"$PATH_INFO\" \"$REMOTE_USER\" \"${HTTP_AUTHORIZATION-none}\"\n") &&
         WriteScript(bin + "/form.py",
                     "#!/usr/bin/env python3\n"
                     "import os, sys\n"
                     "body = sys.stdin.buffer.read(int(os.environ['CONTENT_LENGTH']))\n"
                     "sys.stdout.write('Status: 201\\r\\nContent-Type: text/plain\\r\\n\\r\\n')\n"
                     "sys.stdout.write('%d %s %s' % (len(body), os.environ['SERVER_SOFTWARE'],\n"
                     "    'Authorization' in os.environ.get('ALL_HTTP', '')))\n") &&
         WriteScript(
             bin + "/nph-raw.sh",
             "#!/bin/sh\nprintf 'HTTP/1.1 200 OK\\r\\nContent-Length: 3\\r\\n\\r\\nraw'\n") &&
         WriteScript(bin + "/hang.sh", "#!/bin/sh\nsleep 30 &\nsleep 30\n") &&
         WriteScript(bin + "/flood.sh", "#!/bin/sh\nprintf '\\r\\n'\nexec yes\n") &&
         WriteScript(bin + "/proxy.sh",
                     "#!/bin/sh\nprintf 'Content-Type: text/plain\\n\\n%s' "
                     "\"${HTTP_PROXY-none}|${HTTP_X_OTHER-none}\"\n") &&
         WriteScript(bin + "/shared.sh", "#!/bin/sh\nprintf '\\r\\nran'\n", 0775) &&
         mkdir((databaseFolder + "/WebFolder/tools").c_str(), 0755) == 0 &&
         WriteScript(databaseFolder + "/WebFolder/tools/inside.sh",
                     "#!/bin/sh\nprintf '\\r\\nran'\n") &&
         symlink((databaseFolder + "/WebFolder/tools/inside.sh").c_str(),
                 (bin + "/linked.sh").c_str()) == 0;
}

class CgiScriptsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    web_.PrepareCopy(WriteCgiFolder);
    ASSERT_TRUE(web_.Start());
  }
  // Status code and body of a curl request.
  std::pair<std::string, std::string> Get(const std::vector<std::string>& extra,
                                          const std::string& path) {
    std::vector<std::string> args = {"curl", "-s", "-w", "\n%{http_code}", "--max-time", "30"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(web_.url(path));
    const auto run = RunProgram(args);
    const size_t cut = run.out.rfind('\n');
    return {run.out.substr(cut + 1), run.out.substr(0, cut)};
  }

  // The flooding script must outrun the time limit by the limit on its
  // output, which a loaded machine's sanitizer build reads slowly: three
  // seconds leave it room while the hanging script still ends soon.
  WebServerHarness web_{"web-cgi = yes\nweb-cgi-seconds = 3\nweb-max-body = 100000\n"};
};

TEST_F(CgiScriptsEndToEnd, ShAndPythonScriptsAnswerCurl) {
  const auto hello = Get({"-u", "ann:secret"}, "/cgi-bin/hello.sh/more/info?a=%41&b=2");
  EXPECT_EQ(hello.first, "200") << web_.server().output();
  EXPECT_EQ(hello.second, "GET|a=%41&b=2|/more/info|ann|none") << "no credentials for scripts";

  const std::string body(50000, 'x');
  const auto form = Get({"-u", "ann:secret", "--data-binary", body}, "/cgi-bin/form.py");
  EXPECT_EQ(form.first, "201") << web_.server().output();
  EXPECT_EQ(form.second, "50000 Q7_Ravelin_D/2004 False");

  const auto raw = RunProgram({"curl", "-s", "-i", web_.url("/cgi-bin/nph-raw.sh")});
  EXPECT_EQ(raw.out, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nraw");
}

TEST_F(CgiScriptsEndToEnd, HostileScriptsAreRefusedOrKilledAndTheNextRequestIsServed) {
  struct Case {
    const char* path;
    const char* status;
    const char* logged;
  } cases[] = {
      {"/cgi-bin/hang.sh", "500", "hang.sh was killed: it ran past web-cgi-seconds"},
      {"/cgi-bin/flood.sh", "502", "flood.sh was killed: it wrote more than"},
      {"/cgi-bin/shared.sh", "403", "shared.sh may be written by group or others"},
      {"/cgi-bin/linked.sh", "403", "linked.sh is refused: it is reached through a symbolic link"},
      {"/cgi-bin/hello.sh/../../secret.txt", "403", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto answer = Get({"--path-as-is"}, c.path);
    EXPECT_EQ(answer.first, c.status);
    EXPECT_EQ(answer.second.find("ran"), std::string::npos);
    if (c.logged != nullptr) {
      EXPECT_TRUE(web_.server().WaitFor(c.logged)) << web_.server().output();
    }
    EXPECT_EQ(Get({}, "/cgi-bin/hello.sh").first, "200") << "the next request";
  }
}

// A body sent chunked is not decoded: the script and the method are both
// answered 411 rather than served as if no body had come. A "Proxy:" field
// never becomes the HTTP_PROXY that scripts' HTTP libraries obey.
TEST_F(CgiScriptsEndToEnd, ChunkedBodiesAreRefusedAndTheProxyFieldNeverReachesAScript) {
  for (const char* path : {"/cgi-bin/form.py", "/Q7ACTION/Anything", "/form"}) {
    SCOPED_TRACE(path);
    const auto chunked =
        Get({"-H", "Transfer-Encoding: chunked", "--data-binary", "posted=1"}, path);
    EXPECT_EQ(chunked.first, "411") << web_.server().output();
  }
  const auto proxied =
      Get({"-H", "Proxy: http://127.0.0.1:9/", "-H", "X-Other: kept"}, "/cgi-bin/proxy.sh");
  EXPECT_EQ(proxied.first, "200") << web_.server().output();
  EXPECT_EQ(proxied.second, "none|kept");
}

class EncryptionCommandsServer : public apptest::MethodsServerFixture {};

// The encryption commands reach the SSL bundle the running server loaded:
// a pair of the default length, a BLOB encrypted and decrypted, and a
// length below the minimum refused with the command error that ends the
// method.
TEST_F(EncryptionCommandsServer, AMethodEncryptsAndDecryptsWithItsKeys) {
  Serve(
      "GENERATE KEY PAIR(<>vPrivate;<>vPublic;0)\n"
      "<>vPairOk:=OK\n"
      "TEXT TO BLOB(\"a secret\";<>vData)\n"
      "ENCRYPT BLOB(<>vData;<>vPrivate)\n"
      "<>vSealed:=BLOB TO TEXT(<>vData)\n"
      "DECRYPT BLOB(<>vData;<>vPublic)\n"
      "<>vBack:=BLOB TO TEXT(<>vData)\n"
      "GENERATE KEY PAIR(<>vWeak;<>vWeakPublic;512)\n");
  const apptest::CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_NE(run.err.find("language error 1"), std::string::npos) << run.err << Log();
  EXPECT_EQ(Value("<>vPairOk").substr(0, 2), "1\n") << Log();
  EXPECT_NE(Value("<>vSealed").substr(0, 8), "a secret") << "encrypted in between";
  EXPECT_EQ(Value("<>vBack").substr(0, 9), "a secret\n");
}

}  // namespace
