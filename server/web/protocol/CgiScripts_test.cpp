// CGI scripts run as real child processes (sh) from a web folder of the
// test's own, their replies read off a loopback browser stream, and the
// environment they are given.
#include "server/web/protocol/CgiScripts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/TestTempFolder.h"
#include "server/clients/LoopbackComponent.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/protocol/CgiEnvironment.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebStreamTestSupport.h"
#include "shell/AppFolders.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

// Checks CGI at two levels. The plain tests build script environments, split URLs and read
// settings through direct calls; the fixture's tests write sh scripts into a temporary web folder,
// parse a request head into the web context, call RunCgiScript and compare the reply taken off the
// loopback stream. Settings text, web folders, folder hooks and the process globals outlive a
// test, so whatever a test changes there has to be put back. The structure file's path is a global
// because the hook that hands it out is a lambda without captures.
std::string gCgiStructure;

// ---- The environment alone.

CgiRequest SampleRequest() {
  CgiRequest r;
  r.method = "GET";
  r.fullUrl = "/cgi-bin/env.sh/extra?a=1";
  r.urlPath = "/cgi-bin/env.sh/extra";
  // The query differs from the one in fullUrl on purpose: REQUEST_URI must show a=1 and
  // QUERY_STRING a=%31, which proves that each comes from its own member and that the query is not
  // decoded.
  r.query = "a=%31";
  r.pathInfo = "/extra";
  r.scriptName = "env.sh";
  r.serverAddress = "127.0.0.1";
  r.serverPort = 8080;
  r.clientAddress = "10.0.0.7";
  r.remoteUser = "ann";
  // Two fields carry credentials that must not reach a script, and Accept comes twice in different
  // case, so that both map to the same variable name.
  r.fields = {{"Host", "www.example.test"},
              {"Accept-Language", "fr"},
              {"Authorization", "Basic YW5uOnNlY3JldA=="},
              {"Proxy-Authorization", "Basic c2VjcmV0"},
              {"Content-Type", "text/plain"},
              {"Accept", "text/html"},
              {"accept", "*/*"}};
  r.webFolderPosix = "/srv/site";
  return r;
}

TEST(CgiEnvironment, VariablesComeInTheProtocolsOrderWithTheirValues) {
  ResetCgiEnvironmentForTests();
  // With the flag false the environment also holds the whole head as ALL_HTTP and ALL_RAW; the
  // next test passes true and finds ALL_HTTP missing.
  const AScriptEnv env(SampleRequest(), false);
  // From the second HTTP_HOST on, the names follow the request's fields in order. Authorization
  // turns into AUTH_TYPE and REMOTE_USER, Proxy-Authorization gives nothing, Content-Type loses
  // the HTTP_ prefix, and the two Accept fields give two HTTP_ACCEPT pairs. Pairs therefore keeps
  // duplicates.
  const char* const order[] = {"GATEWAY_INTERFACE", "DOCUMENT_NAME",
                               "SERVER_SOFTWARE",   "SERVER_PROTOCOL",
                               "SERVER_PORT",       "SERVER_ADDR",
                               "SCRIPT_NAME",       "DOCUMENT_URI",
                               "REQUEST_URI",       "SCRIPT_URL",
                               "SERVER_NAME",       "SERVER_PORT_SECURE",
                               "REMOTE_ADDR",       "ALL_HTTP",
                               "ALL_RAW",           "REQUEST_METHOD",
                               "QUERY_STRING",      "PATH_INFO",
                               "PATH_TRANSLATED",   "CONTENT_LENGTH",
                               "HTTP_HOST",         "UNIQUE_ID",
                               "DATE_LOCAL",        "DOCUMENT_ROOT",
                               "HTTP_HOST",         "HTTP_ACCEPT_LANGUAGE",
                               "AUTH_TYPE",         "REMOTE_USER",
                               "CONTENT_TYPE",      "HTTP_ACCEPT",
                               "HTTP_ACCEPT"};
  // A fatal check, because the loop below indexes Pairs by the expected count.
  ASSERT_EQ(env.Pairs().size(), std::size(order));
  for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(env.Pairs()[i].name, order[i]) << i;

  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"GATEWAY_INTERFACE", "CGI/1.1"},
      {"SERVER_SOFTWARE", "Q7_Ravelin_D/2004"},
      {"SERVER_PORT", "8080"},
      {"SCRIPT_NAME", "/cgi-bin/env.sh/extra"},
      {"REQUEST_URI", "/cgi-bin/env.sh/extra?a=1"},
      {"SERVER_PORT_SECURE", "0"},
      {"QUERY_STRING", "a=%31"},  // as sent: the script decodes it
      {"PATH_TRANSLATED", "/srv/site/extra"},
      {"CONTENT_LENGTH", "0"},  // no Content-length field
      {"HTTP_ACCEPT_LANGUAGE", "fr"},
      {"AUTH_TYPE", "Basic"},
      {"REMOTE_USER", "ann"},
      {"CONTENT_TYPE", "text/plain"},
      {"DOCUMENT_ROOT", "/srv/site"},
      {"HTTP_ACCEPT", "*/*"},  // the last one added wins
  };
  for (const Case& c : cases) {
    std::string value;
    EXPECT_TRUE(env.GetValue(c.name, &value)) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  // No credentials reach a script, not even inside the whole head.
  std::string value;
  EXPECT_FALSE(env.GetValue("HTTP_AUTHORIZATION", &value));
  EXPECT_FALSE(env.GetValue("HTTP_PROXY_AUTHORIZATION", &value));
  ASSERT_TRUE(env.GetValue("ALL_HTTP", &value));
  // The start of each credential is searched for, so a copy that was cut short would be found too.
  EXPECT_EQ(value.find("YW5u"), std::string::npos) << value;
  EXPECT_EQ(value.find("c2VjcmV0"), std::string::npos) << value;
  EXPECT_NE(value.find("Accept-Language: fr\r\n"), std::string::npos) << value;
  // The environment a child gets lists the last added first.
  EXPECT_EQ(env.Entries().front(), "HTTP_ACCEPT=*/*");
  // Entries runs opposite to Pairs, so the first pair added comes last. A lookup that stops at the
  // first match then sees the newest duplicate, in agreement with GetValue.
  EXPECT_EQ(env.Entries().back(), "GATEWAY_INTERFACE=CGI/1.1");
}

TEST(CgiEnvironment, EdgesOfTheRequest) {
  ResetCgiEnvironmentForTests();
  CgiRequest bare;
  bare.method = "GET";
  bare.fields = {{"Content-length", "12"}};
  // The order of the two declarators matters: first is built before second, and the UNIQUE_ID
  // check below expects consecutive numbers.
  const AScriptEnv first(bare, true), second(bare, false);
  std::string value, one, two;
  EXPECT_TRUE(first.GetValue("QUERY_STRING", &value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(first.GetValue("PATH_TRANSLATED", &value)) << "no path info";
  EXPECT_FALSE(first.GetValue("DOCUMENT_ROOT", &value)) << "no web folder path";
  EXPECT_FALSE(first.GetValue("ALL_HTTP", &value)) << "the raw-head flag";
  EXPECT_TRUE(second.GetValue("ALL_RAW", &value));
  EXPECT_TRUE(first.GetValue("CONTENT_LENGTH", &value));
  EXPECT_EQ(value, "12");
  // Without an Authorization field both are there, empty.
  EXPECT_TRUE(first.GetValue("AUTH_TYPE", &value));
  EXPECT_EQ(value, "");
  ASSERT_TRUE(first.GetValue("UNIQUE_ID", &one));
  ASSERT_TRUE(second.GetValue("UNIQUE_ID", &two));
  EXPECT_EQ(std::stol(two), std::stol(one) + 1);

  // Each field of a multipart form that is no file gives a variable.
  CgiRequest form = bare;
  form.method = "POST";
  form.boundary = "XyZ";
  // The first part's name shows the mapping: first=name,x is put in upper case and its = and ,
  // become underscores, giving FORMVAR_FIRST_NAME_X. The second part has a filename and so counts
  // as a file.
  form.body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"first=name,x\"\r\n\r\nAnn\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"a.txt\"\r\n"
      "Content-Type: text/plain\r\n\r\nfile bytes\r\n--XyZ--\r\n";
  const AScriptEnv withForm(form, false);
  EXPECT_TRUE(withForm.GetValue("FORMVAR_FIRST_NAME_X", &value));
  EXPECT_EQ(value, "Ann");
  EXPECT_FALSE(withForm.GetValue("FORMVAR_UPLOAD", &value)) << "files are not variables";
}

// The split needs the slash after cgi-bin, so /cgi-binary/a is no CGI path. A later /cgi-bin/
// belongs to the path info: /cgi-bin/a/cgi-bin/b gives the name a and the path info /cgi-bin/b. An
// empty name still counts as a CGI path.
TEST(CgiUrls, TheScriptFollowsTheFirstCgiBin) {
  struct Case {
    const char* path;
    bool cgi;
    const char* folder;
    const char* name;
    const char* pathInfo;
  } cases[] = {
      {"/cgi-bin/a.sh", true, "/cgi-bin/", "a.sh", ""},
      {"/shop/cgi-bin/a.sh/x/y", true, "/shop/cgi-bin/", "a.sh", "/x/y"},
      {"/cgi-bin/", true, "/cgi-bin/", "", ""},
      {"/cgi-bin/a/cgi-bin/b", true, "/cgi-bin/", "a", "/cgi-bin/b"},
      {"/cgi-binary/a", false, "", "", ""},
  };
  for (const Case& c : cases) {
    CgiUrlParts parts;
    ASSERT_EQ(SplitCgiUrl(c.path, &parts), c.cgi) << c.path;
    // The parts are not compared when the split fails; callers should not rely on them then.
    if (!c.cgi) continue;
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.pathInfo, c.pathInfo) << c.path;
  }
}

TEST(CgiSettingsFile, ValuesOutsideTheirRangeKeepTheDefaults) {
  // The seconds are tried at their edges: 86400 is kept, while 0, 86401 and the half-numeric 2x
  // fall back to 60. A word that is neither yes nor no leaves the switch off.
  struct Case {
    const char* text;
    bool byUrl;
    SInt32 seconds;
  } cases[] = {
      {"", false, 60},
      {"web-cgi = yes\nweb-cgi-seconds = 5\n", true, 5},
      {"web-cgi = on\nweb-cgi-seconds = 86400\n", true, 86400},
      {"web-cgi = maybe\nweb-cgi-seconds = 0\n", false, 60},
      {"web-cgi = no\nweb-cgi-seconds = 2x\n", false, 60},
      {"web-cgi-seconds = 86401\n", false, 60},
  };
  for (const Case& c : cases) {
    shell::ParseServerSettings(c.text);
    const CgiSettings settings = ReadCgiSettings();
    EXPECT_EQ(settings.byUrl, c.byUrl) << c.text;
    EXPECT_EQ(settings.seconds, c.seconds) << c.text;
  }
  // Parsing an empty text drops the last case's settings, so later tests do not inherit them.
  shell::ParseServerSettings("");
}

// ---- Scripts run for a request of the running web process.

class CgiScriptsTest : public test::WebStreamFixture {
 protected:
  void SetUp() override {
    WebStreamFixture::SetUp();
    top_ = platform::test::MakeTempFolder("q7cgi");
    // Stops here when there is no temporary folder, since with an empty top_ the paths below would
    // begin at the file system's root.
    ASSERT_FALSE(top_.empty());
    std::filesystem::create_directories(top_ + "/Site/cgi-bin");
    std::filesystem::create_directories(top_ + "/Site/shop/cgi-bin");
    std::filesystem::create_directories(top_ + "/Site/docs");
    std::ofstream(top_ + "/Base.Q7S") << "structure";
    gCgiStructure = top_ + "/Base.Q7S";
    // The hook has to be in place before PrepareWebRoot runs, because the web path set below is
    // the relative name Site, a folder beside the structure file.
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gCgiStructure};
      return true;
    };
    // Clears what an earlier test left, so it must come before the web path is set.
    ResetWebFolders();
    WebFolders().settings.webPath = "Site";
    ASSERT_EQ(PrepareWebRoot(true), noErr);
    // CGI by URL is on for the fixture's tests; those that need it off parse another text.
    shell::ParseServerSettings("web-cgi = yes\n");
    PrepareWebContext(web_);
    context_.webServer = &web_;
    // RunCgiScript receives just the method, so it reaches the request through this global, which
    // leads by way of context_ to web_.
    platform::gProcessGlobals.processContext = &context_;
    savedSettings_ = CurrentWebSettings();
  }
  // Undoes SetUp. The global and context_ are detached from web_ before its context is deleted, so
  // no pointer to a dead request stays reachable, and the temporary folder goes after the web
  // folders and hooks that referred to it.
  void TearDown() override {
    CurrentWebSettings() = savedSettings_;
    platform::gProcessGlobals.processContext = nullptr;
    context_.webServer = nullptr;
    delete web_.context;
    web_.context = nullptr;
    shell::ParseServerSettings("");
    ResetWebFolders();
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks();
    platform::test::RemoveTempFolder(top_);
    WebStreamFixture::TearDown();
  }

  // Writes a sh script below the web folder. The stream is a temporary, so the file is flushed and
  // closed before chmod and before the script runs. chmod sets the exact bits whatever the umask
  // is, which the group-write case needs. A failed assertion leaves this helper but not the
  // calling test.
  void Script(const std::string& path, const std::string& body, mode_t mode = 0755) {
    const std::string file = top_ + "/Site/" + path;
    std::ofstream(file) << "#!/bin/sh\n" << body;
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
  }
  // Serves one request: its head parsed, its body in place, the script run.
  std::string Serve(const std::string& head, const std::string& body = "",
                    const std::string& boundary = "") {
    // One test serves many requests through the same web_, so the context and the reply and error
    // marks of the previous request are cleared first.
    web_.context->Reset();
    web_.replySent = 0;
    web_.lastWebError = 0;
    const std::string request = head + "\r\n\r\n";
    EXPECT_TRUE(web_.context->ParseRequest(request.data(), SInt32(request.size())));
    // The body goes straight into its slot instead of through the stream; a Content-Length field
    // in the head is up to the caller.
    web_.context->ReplaceHandle(VWebContext::Slot::kBody, Bytes(body));
    web_.context->ReplaceHandle(VWebContext::Slot::kBoundary, Bytes(boundary));
    // The method follows from the body, not from the head's first word, so a POST test must pass a
    // body that is not empty.
    EXPECT_EQ(RunCgiScript(body.empty() ? "GET" : "POST"), 0);
    return TakeLoopbackStreamOutput(stream_);
  }
  // Empty text gives a null handle, which leaves the slot without a value.
  static Handle Bytes(const std::string& text) {
    if (text.empty()) return nullptr;
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    return h;
  }
  // A reply without a line end is returned whole, because substr then gets npos as its length.
  static std::string StatusLine(const std::string& reply) {
    return reply.substr(0, reply.find("\r\n"));
  }
  // Splits at the first empty line, so later empty lines stay in the body. A reply whose head
  // never ends gives an empty string.
  static std::string Body(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? "" : reply.substr(end + 4);
  }

  std::string top_;
  shell::taskuser context_;
  WebSettings savedSettings_;
};

TEST_F(CgiScriptsTest, ScriptsAnswerWithTheirOutput) {
  // Prints five variables with bars between them. The last is HTTP_AUTHORIZATION, so the expected
  // body ends in a bar with nothing after it, although the request does send that field.
  Script("cgi-bin/env.sh",
         "printf 'Content-Type: text/plain\\r\\n\\r\\n'\n"
         "printf '%s|%s|%s|%s|%s' \"$REQUEST_METHOD\" \"$QUERY_STRING\" \"$PATH_INFO\" "
         "\"$PATH_TRANSLATED\" \"$HTTP_AUTHORIZATION\"\n");
  // The head is just the empty line: a script may give no field at all and is still answered with
  // 200.
  Script("shop/cgi-bin/where.sh", "printf '\\r\\nshop'\n");
  Script("cgi-bin/nph-raw.sh", "printf 'HTTP/1.0 299 Mine\\r\\nX-A: 1\\r\\n\\r\\nraw'\n");
  Script("cgi-bin/moved.sh", "printf 'Status: 302\\r\\nLocation: /elsewhere.html\\r\\n\\r\\n'\n");
  Script("cgi-bin/silent.sh", "exit 0\n");
  // PATH_TRANSLATED is built on the web root's real path, and the temporary folder may itself lie
  // behind a link, so the expected value is resolved too.
  const std::string site = std::filesystem::canonical(top_ + "/Site").string();
  struct Case {
    const char* name;
    std::string head;
    std::string status;
    std::string body;  // "*": not compared
  } cases[] = {
      {"the environment", "GET /cgi-bin/env.sh/a/b?x=%41 HTTP/1.1\r\nAuthorization: Basic YTpi",
       "HTTP/1.1 200 OK", "GET|x=%41|/a/b|" + site + "/a/b|"},
      {"cgi-bin below another folder", "GET /shop/cgi-bin/where.sh HTTP/1.1", "HTTP/1.1 200 OK",
       "shop"},
      {"nph- sends it all", "GET /cgi-bin/nph-raw.sh HTTP/1.1", "HTTP/1.0 299 Mine", "raw"},
      {"a redirection", "GET /cgi-bin/moved.sh HTTP/1.1", "HTTP/1.1 302", ""},
      {"no output", "GET /cgi-bin/silent.sh HTTP/1.1", "HTTP/1.1 500", "*"},
      {"no such script", "GET /cgi-bin/none.sh HTTP/1.1", "HTTP/1.1 404", "*"},
      {"climbing path info", "GET /cgi-bin/env.sh/../../x HTTP/1.1", "HTTP/1.1 403", "*"},
      {"double slash in path info", "GET /cgi-bin/env.sh/a//b HTTP/1.1", "HTTP/1.1 403", "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reply = Serve(c.head);
    // Compares just the expected length, so an entry such as HTTP/1.1 302 leaves the reason phrase
    // open.
    EXPECT_EQ(StatusLine(reply).substr(0, c.status.size()), c.status) << reply;
    if (std::string(c.body) != "*") {
      EXPECT_EQ(Body(reply), c.body) << reply;
    }
    // The status and body checks would not notice a field added to the script's own head, hence
    // the comparison of the whole reply.
    if (std::string(c.name) == "nph- sends it all") {
      EXPECT_EQ(reply, "HTTP/1.0 299 Mine\r\nX-A: 1\r\n\r\nraw") << "byte for byte";
    }
    if (std::string(c.name) == "a redirection") {
      EXPECT_NE(reply.find("Location: /elsewhere.html\r\n"), std::string::npos) << reply;
    }
  }
}

TEST_F(CgiScriptsTest, TheBodyReachesStandardInputWholeWhileOutputIsRead) {
  // Far past a pipe's capacity both ways: writing all before reading would
  // stall both ends.
  Script("cgi-bin/echo.sh",
         "printf 'Content-Type: application/octet-stream\\r\\n\\r\\n'\nexec cat\n");
  std::string body(600000, '\0');
  // The letters repeat with a period of 26, which divides neither 4096 nor 65536, so blocks of
  // those sizes that were swapped or repeated would show up.
  for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + (i * 7) % 26);
  const std::string reply = Serve(
      "POST /cgi-bin/echo.sh HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()), body);
  EXPECT_EQ(StatusLine(reply), "HTTP/1.1 200 OK");
  // A plain truth check keeps a failure from printing 600000 bytes; the size is reported instead.
  EXPECT_TRUE(Body(reply) == body) << Body(reply).size();
}

TEST_F(CgiScriptsTest, UntrustedScriptsAndRequestsAreRefused) {
  // Executable, but the group may write it, which alone is enough for a refusal. The next script
  // has the opposite trouble: its mode is fine except that nobody may execute it.
  Script("cgi-bin/shared.sh", "printf '\\r\\nran'\n", 0775);
  Script("cgi-bin/plain.txt", "printf '\\r\\nran'\n", 0644);
  Script("docs/real.sh", "printf '\\r\\nran'\n");
  // The target would pass the file checks by itself, so the refusal comes from the link.
  ASSERT_EQ(
      symlink((top_ + "/Site/docs/real.sh").c_str(), (top_ + "/Site/cgi-bin/link.sh").c_str()), 0);
  ASSERT_EQ(symlink((top_ + "/Site/docs").c_str(), (top_ + "/Site/shop/cgi-bin/docs").c_str()), 0);
  std::filesystem::create_directories(top_ + "/Site/linked");
  // Here the folder is the link and the script an ordinary file: the names walked give
  // linked/cgi-bin/real.sh, the real path docs/real.sh, and the two differ.
  ASSERT_EQ(symlink((top_ + "/Site/docs").c_str(), (top_ + "/Site/linked/cgi-bin").c_str()), 0);
  // Writes without end. With exec, yes takes over the shell's process, so killing the child stops
  // the writer itself.
  Script("cgi-bin/flood.sh", "printf '\\r\\n'\nexec yes\n");
  Script("cgi-bin/ok.sh", "printf '\\r\\nran'\n");
  struct Case {
    const char* name;
    const char* path;
    const char* settings;
    const char* status;
  } cases[] = {
      {"group-writable", "/cgi-bin/shared.sh", "web-cgi = yes\n", "HTTP/1.1 403"},
      {"not executable", "/cgi-bin/plain.txt", "web-cgi = yes\n", "HTTP/1.1 403"},
      {"a linked script", "/cgi-bin/link.sh", "web-cgi = yes\n", "HTTP/1.1 403"},
      {"a linked cgi-bin", "/linked/cgi-bin/real.sh", "web-cgi = yes\n", "HTTP/1.1 403"},
      {"CGI by URL off", "/cgi-bin/ok.sh", "", "HTTP/1.1 404"},
      {"a flood past the body limit", "/cgi-bin/flood.sh", "web-cgi = yes\n", "HTTP/1.1 502"},
      {"the same script allowed", "/cgi-bin/ok.sh", "web-cgi = yes\n", "HTTP/1.1 200"},
  };
  // A script's output is held to the same limit as a request body, so a low value lets the flood
  // reach it quickly. TearDown restores the saved settings.
  CurrentWebSettings().maxRequest = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each parse replaces the earlier text, so the empty one takes back the switch that the case
    // before it had set.
    shell::ParseServerSettings(c.settings);
    const std::string reply = Serve(std::string("GET ") + c.path + " HTTP/1.1");
    // Twelve characters cover the protocol and the three digits, as in HTTP/1.1 403.
    EXPECT_EQ(StatusLine(reply).substr(0, 12), c.status) << reply;
    // The body is checked as well as the status, so a script that ran behind an error status would
    // not go unnoticed.
    const bool ran = Body(reply) == "ran";
    EXPECT_EQ(ran, std::string(c.status) == "HTTP/1.1 200") << reply;
  }

  // A request the authentication rule refuses: Basic credentials in use,
  // no web-authentication method and no user matched.
  CurrentWebSettings().WebDvPass = 1;
  CurrentWebSettings().WebQsevenPass = 0;
  shell::ParseServerSettings("web-cgi = yes\n");
  const std::string refused = Serve("GET /cgi-bin/ok.sh HTTP/1.1");
  // A refused request gets the same 500 as a script without output, which sets it apart from the
  // 403 of a refused script and the 404 of a switch that is off.
  EXPECT_EQ(StatusLine(refused).substr(0, 12), "HTTP/1.1 500") << refused;
}

TEST_F(CgiScriptsTest, AStoredScriptPathNeedsNeitherTheSwitchNorTheFolder) {
  // Prints its first argument, which is how a stored script learns the file that the URL asked
  // for.
  Script("docs/report.sh", "printf 'Content-Type: text/plain\\r\\n\\r\\n%s' \"$1\"\n");
  std::ofstream(top_ + "/Site/docs/data.txt") << "data";
  // Turns off the switch that SetUp turned on, so the script can run just because its path is
  // stored.
  shell::ParseServerSettings("");
  web_.context->Reset();
  const std::string request = "GET /docs/data.txt HTTP/1.1\r\n\r\n";
  ASSERT_TRUE(web_.context->ParseRequest(request.data(), SInt32(request.size())));
  // The path is relative to the web folder and is stored after the head is parsed. Serve has no
  // step between parsing and running, so the test does its work by hand.
  web_.context->ReplaceHandle(VWebContext::Slot::kCgiPath, Bytes("docs/report.sh"));
  EXPECT_EQ(RunCgiScript("GET"), 0);
  const std::string reply = TakeLoopbackStreamOutput(stream_);
  EXPECT_EQ(StatusLine(reply), "HTTP/1.1 200 OK") << reply;
  // The argument is the real path of the requested file, not the URL path and not the script's own
  // path.
  EXPECT_EQ(Body(reply), std::filesystem::canonical(top_ + "/Site/docs/data.txt").string());
}

}  // namespace
}  // namespace server
