/*
 * Exercises the HTTP client's exchange, from URL parsing to the reply, against a scripted server.
 * Most tests send through the fixture's Post, then compare what the connection recorded last
 * received and what the HTTP object kept of the reply. Scripted replies and proxy settings must be
 * in place before Post, since the proxy is chosen when the HTTP object is built and the exchange
 * runs inside the call. The settings are process-wide, so the fixture resets them around every
 * test.
 */
#include "server/services/soap/HttpClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Memory.h"
#include "server/services/soap/NetBufferPool.h"
#include "server/services/soap/ScriptedHttpChannel.h"
#include "shell/ServerSettings.h"

namespace server {
namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHttpClientSettings();
    shell::ResetServerSettingsForTests();
    // The proxy lookup falls back on the environment, so a proxy set in the shell running the
    // tests could otherwise change their results.
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
  }
  void TearDown() override {
    ResetHttpClientSettings();
    shell::ResetServerSettingsForTests();
  }
  // Fills the settings directly, without the start-up step, and so must run before Post builds the
  // HTTP object.
  void UseProxy(const char* host, SInt32 port, std::vector<std::string> noProxy = {}) {
    HttpClientSettings& s = CurrentHttpClientSettings();
    s.proxyEnabled = 1;
    s.proxyHost = host;
    s.proxyPort = port;
    s.noProxy = std::move(noProxy);
  }
  // Posts body to url (no Date line, so the bytes are fixed); answers the
  // send's result.
  OSErr Post(const char* url, const std::string& body, HTTP** kept = nullptr) {
    // Replacing http_ destroys the previous object, so a pointer handed out through kept lasts
    // only until the next Post. The old HTTP goes before the pool it points to is replaced.
    http_ = std::make_unique<HTTP>(url, "text/xml", false, false, true);
    pool_ = std::make_unique<Net_BufferPool>();
    (void)pool_->AddBuffer(0);
    // An empty body adds no second segment: the pool then holds just the one reserved for the
    // head.
    if (!body.empty()) {
      HandleBuffer* b = pool_->AddBuffer(0);
      EXPECT_EQ(PutBufferBytes(b, body.data(), SInt32(body.size())), noErr);
    }
    http_->AttachBody(pool_.get());
    // Handed out before the send, so a test can inspect the object after a failed exchange too.
    if (kept) *kept = http_.get();
    return http_->SendRequest(1);
  }
  ScriptedHttpServer server_;
  std::unique_ptr<HTTP> http_;
  std::unique_ptr<Net_BufferPool> pool_;
};

// The cases also cover the defaults: a host in lower case, "/" for a missing path, plain http for
// a missing scheme, and user information without a colon dropped.
TEST_F(HttpClientTest, UrlsGiveHostPortPathAndTarget) {
  struct Case {
    const char* url;
    const char* host;
    SInt32 port;
    bool secure;
    const char* requestLine;
  } cases[] = {
      {"http://h.test:8080/a/b", "h.test", 8080, false, "POST /a/b HTTP/1.1\r\n"},
      {"https://H.Test/", "h.test", 443, true, "POST / HTTP/1.1\r\n"},
      {"http://h.test", "h.test", 80, false, "POST / HTTP/1.1\r\n"},
      {"h.test:81/x", "h.test", 81, false, "POST /x HTTP/1.1\r\n"},
      {"http://nocolon@h.test/p", "h.test", 80, false, "POST /p HTTP/1.1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_EQ(Post(c.url, "x"), noErr);
    const auto& conn = server_.last();
    EXPECT_EQ(conn.host, c.host);
    EXPECT_EQ(conn.port, c.port);
    EXPECT_EQ(conn.secure, c.secure);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(conn.sent.rfind(c.requestLine, 0), 0u) << conn.sent;
    EXPECT_EQ(conn.sent.find("Authorization"), std::string::npos) << "no colon, no credentials";
    EXPECT_TRUE(conn.closed);
  }
}

TEST_F(HttpClientTest, TheRequestHeadKeepsItsOrderAndLengthRules) {
  // Authorization leads the header lines because the URL is parsed before the others are added.
  // Content-Length counts the four bytes of the body, not the head's segment.
  ASSERT_EQ(Post("http://user:pw@h.test/a", "BODY"), noErr);
  EXPECT_EQ(server_.last().sent,
            "POST /a HTTP/1.1\r\n"
            "Authorization: Basic dXNlcjpwdw==\r\n"
            "User-Agent: Q7 built-in SOAP Client\r\n"
            "Content-Type: text/xml\r\n"
            "Host: h.test\r\n"
            "Connection: Close\r\n"
            "Content-Length: 4\r\n\r\n"
            "BODY");
  // An empty POST ends its head with the blank line alone.
  ASSERT_EQ(Post("http://h.test/a", ""), noErr);
  const std::string& sent = server_.last().sent;
  EXPECT_EQ(sent.find("Content-Length"), std::string::npos);
  EXPECT_EQ(sent.substr(sent.size() - 4), "\r\n\r\n");

  HTTP unattached("http://h.test/", nullptr, true, true, false);
  EXPECT_EQ(unattached.SendRequest(1), -1);
}

TEST_F(HttpClientTest, TheProxyCarriesAbsoluteTargetsAndTunnelsTls) {
  // Port 40000 does not fit a signed 16-bit integer, so a narrowed port would show up here.
  UseProxy("proxy.test", 40000, {"*.inside.test"});
  // The opened host tells the route. Through the proxy the target is absolute, with port 80
  // spelled out even though the URL omits it; direct requests carry the path alone.
  struct Case {
    const char* url;
    const char* openedHost;
    SInt32 openedPort;
    const char* requestLine;
  } cases[] = {
      {"http://h.test/x", "proxy.test", 40000, "POST http://h.test:80/x HTTP/1.1\r\n"},
      {"http://localhost:81/x", "localhost", 81, "POST /x HTTP/1.1\r\n"},
      {"http://127.0.0.1/x", "127.0.0.1", 80, "POST /x HTTP/1.1\r\n"},
      {"http://deep.inside.test/x", "deep.inside.test", 80, "POST /x HTTP/1.1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_EQ(Post(c.url, "x"), noErr);
    EXPECT_EQ(server_.last().host, c.openedHost);
    EXPECT_EQ(server_.last().port, c.openedPort);
    EXPECT_EQ(server_.last().sent.rfind(c.requestLine, 0), 0u) << server_.last().sent;
  }

  // Both replies form one stream because tunnel and request share a connection. Reading the first
  // head stops at its blank line, leaving the second reply for the request.
  server_.replies = {
      "HTTP/1.0 200 Connection established\r\nVia: p\r\n\r\n"
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
  HTTP* http = nullptr;
  ASSERT_EQ(Post("https://h.test/s", "x", &http), noErr);
  const auto& tunnel = server_.last();
  EXPECT_EQ(tunnel.host, "proxy.test");
  EXPECT_FALSE(tunnel.secure) << "TLS starts inside the tunnel";
  // Once TLS starts, the CONNECT bytes are found here and sent begins with the POST; without TLS
  // they stay in sent.
  EXPECT_EQ(tunnel.sentBeforeTls, "CONNECT h.test:443 HTTP/1.0\r\nHost: h.test:443\r\n\r\n");
  EXPECT_EQ(tunnel.tlsStartedFor, "h.test");
  EXPECT_EQ(tunnel.sent.rfind("POST /s HTTP/1.1\r\n", 0), 0u);
  const char* body = nullptr;
  EXPECT_EQ(http->GetBody(&body), 2);
  EXPECT_EQ(http->GetStatusCode(), 200);
}

// A proxy that refuses the tunnel must not receive what was meant for the
// TLS server.
TEST_F(HttpClientTest, ARefusedTunnelEndsTheExchangeWithNothingSent) {
  UseProxy("proxy.test", 3128);
  server_.replies = {"HTTP/1.0 403 Forbidden\r\n\r\nPOST ..."};
  HTTP* http = nullptr;
  EXPECT_EQ(Post("https://h.test/secret", "password=1", &http), kHttpErrTunnelRefused);
  const auto& conn = server_.last();
  // Comparing the whole text, not a prefix, proves that neither the request nor its body followed
  // the CONNECT.
  EXPECT_EQ(conn.sent, "CONNECT h.test:443 HTTP/1.0\r\nHost: h.test:443\r\n\r\n");
  EXPECT_TRUE(conn.tlsStartedFor.empty());
  EXPECT_TRUE(conn.closed);
  EXPECT_EQ(http->failureText(), "HTTP/1.0 403 Forbidden");
}

TEST_F(HttpClientTest, RepliesPastTheCapCloseTheConnection) {
  // The head takes 17 + 22 + 2 = 41 bytes and passes the cap. The announced body would make 5041,
  // so it is refused before any of it is read and the body stays empty.
  CurrentHttpClientSettings().maxReplyBytes = 100;
  server_.replies = {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'x')};
  HTTP* http = nullptr;
  EXPECT_EQ(Post("http://h.test/", "x", &http), kHttpErrReplyTooLarge);
  EXPECT_TRUE(server_.last().closed);
  const char* body = nullptr;
  EXPECT_EQ(http->GetBody(&body), 0);
}

TEST_F(HttpClientTest, ReplyFieldsAndStatusLine) {
  // X-Location comes first so that a search matching the name inside a longer one would return
  // "no".
  server_.replies = {"HTTP/1.1 302 Found\r\nX-Location: no\r\nLocation: http://else.test/\r\n\r\n"};
  HTTP* http = nullptr;
  ASSERT_EQ(Post("http://h.test/", "x", &http), noErr);
  char* value = nullptr;
  ASSERT_TRUE(http->GetHeaderField("Location", &value));
  EXPECT_STREQ(value, "http://else.test/");
  DisposePtr(value);
  // value still holds the disposed pointer here, so a miss has to set it to null.
  EXPECT_FALSE(http->GetHeaderField("Missing", &value));
  EXPECT_EQ(value, nullptr);
  Str255 line;
  http->GetStatusLine(line);
  // A Str255 keeps its length in byte 0 and its text from byte 1, with no terminator to rely on.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(line + 1), line[0]), "HTTP/1.1 302 Found");
}

TEST_F(HttpClientTest, ProxySettingsComeFromTheFileElseTheEnvironment) {
  // A setting wins over the environment, a port without a host counts as no proxy, and the
  // trailing slash of a URL is dropped.
  struct Case {
    const char* setting;  // http-proxy (null: unset)
    const char* environment;
    SInt16 result;
    const char* host;
    const char* port;
  } cases[] = {
      {"http://proxy.test:3128", nullptr, 0, "proxy.test", "3128"},
      {"proxy.test", nullptr, 0, "proxy.test", ""},
      {"proxy.test:", nullptr, 0, "proxy.test", ""},
      {":3128", nullptr, 1, "", ""},
      {"", nullptr, 1, "", ""},
      {nullptr, "http://env.test:8000/", 0, "env.test", "8000"},
      {"file.test", "http://env.test:8000/", 0, "file.test", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    shell::ResetServerSettingsForTests();
    if (c.setting) shell::SetServerSettingForTests("http-proxy", c.setting);
    if (c.environment)
      setenv("http_proxy", c.environment, 1);
    else
      unsetenv("http_proxy");
    std::string host, port;
    std::vector<std::string> noProxy;
    EXPECT_EQ(ReadInternetConfigProxy(&port, &host, &noProxy), c.result);
    // The outputs are promised only with result 0.
    if (c.result == 0) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
  // TearDown leaves the environment alone, so the variable is cleared here.
  unsetenv("http_proxy");

  shell::ResetServerSettingsForTests();
  shell::SetServerSettingForTests("http-proxy", "proxy.test:3128");
  // Both separators are mixed on purpose: the blank before B.test is trimmed, its capital lowered,
  // and the empty piece between the semicolons dropped.
  shell::SetServerSettingForTests("no-proxy", "*.a.test, B.test;;c.test");
  ReadProxySettingsAtStartup();
  const HttpClientSettings& s = CurrentHttpClientSettings();
  EXPECT_EQ(s.proxyEnabled, 1);
  EXPECT_EQ(s.proxyHost, "proxy.test");
  EXPECT_EQ(s.proxyPort, 3128);
  EXPECT_EQ(s.noProxy, (std::vector<std::string>{"*.a.test", "b.test", "c.test"}));
}

// There is always one piece more than separators, so empty text still gives one empty piece.
TEST_F(HttpClientTest, SplitTextKeepsEmptyPiecesInPlace) {
  EXPECT_EQ(SplitText("a;;b", ';'), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitText("", ';'), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitText("a;", ';'), (std::vector<std::string>{"a", ""}));
}

}  // namespace
}  // namespace server
