// Status pages over a browser's stream, and the statistics pages' text.
#include "server/web/protocol/StatusPages.h"

#include <cstdlib>
#include <cstring>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/WebStreamTestSupport.h"

namespace server {
namespace {

// Runs the page and statistics senders over a loopback stream and compares the bytes that come
// out. The base fixture supplies web_ and stream_. The page bodies are read from the resource file
// that Q7_RESOURCE_FILE names, so without that variable each test stops in SetUp.
class StatusPagesTest : public test::WebStreamFixture {
 protected:
  void SetUp() override {
    WebStreamFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
  }
  // Closes the resource files before the base is torn down, the reverse of the order in SetUp.
  void TearDown() override {
    platform::CloseAllResFiles();
    WebStreamFixture::TearDown();
  }
  // Parses the head into the context of the given task, so that the reply takes its HTTP version
  // from the request line. The log record is made active because the tests read the status and
  // byte count that the reply leaves in it.
  VWebContext& Request(WebTaskFields& web, const std::string& head) {
    VWebContext& context = PrepareWebContext(web);
    EXPECT_TRUE(context.ParseRequest(head.data(), SInt32(head.size())));
    context.LogRecord().active = 1;
    return context;
  }
  // A missing page and an empty one both give an empty string, so a test that needs a real page
  // must check that the result is not empty. The copied handle belongs to the caller of
  // CopyStatusPage and is disposed here.
  static std::string PageBytes(SInt16 page) {
    Handle h = CopyStatusPage(page);
    if (h == nullptr) return {};
    std::string bytes(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return bytes;
  }
};

TEST_F(StatusPagesTest, EachPageGoesWithItsStatusItsBytesAndAClosedConnection) {
  struct Case {
    SInt16 page;
    const char* statusLine;
  } cases[] = {
      {44, "HTTP/1.1 200 OK\r\n"},
      {45, "HTTP/1.1 404 Not Found\r\n"},
      {46, "HTTP/1.1 500 Server Internal Error.\r\n"},
      {47, "HTTP/1.1 200 OK\r\n"},
      {48, "HTTP/1.1 500 Server Internal Error.\r\n"},
      {49, "HTTP/1.1 200 OK\r\n"},
      {50, "HTTP/1.1 500 Server Internal Error.\r\n"},
      {51, "HTTP/1.1 500 Server Internal Error.\r\n"},
      {52, "HTTP/1.1 200 OK\r\n"},
      {53, "HTTP/1.1 500 Server Internal Error.\r\n"},
      {54, "HTTP/1.1 403 Forbidden.\r\n"},
      {55, "HTTP/1.1 502 Bad Gateway\r\n"},
      {56, "HTTP/1.1 503 Service Unavailable\r\n"},
      {57, "HTTP/1.1 503 Service Unavailable\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // Each page gets its own task and stream, since a task whose reply was sent gets no second
    // page.
    WebTaskFields web;
    const SInt32 stream = Connect(&web);
    VWebContext& context = Request(web, "GET /x HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n");
    // Keep-alive has to be on before the send; otherwise the check further down that it is off
    // would prove nothing about SendStatusPage.
    ASSERT_TRUE(KeepConnectionAlive(web));
    ASSERT_EQ(SendStatusPage(web, c.page), noErr);
    const std::string body = PageBytes(c.page);
    ASSERT_FALSE(body.empty());
    const std::string out = TakeLoopbackStreamOutput(stream);
    EXPECT_EQ(out.substr(0, std::string(c.statusLine).size()), c.statusLine);
    EXPECT_NE(out.find("\r\nConnection: close\r\n"), out.npos) << out;
    EXPECT_NE(out.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), out.npos);
    EXPECT_NE(out.find("\r\nContent-Type: text/html;Charset=ISO-8859-1\r\n"), out.npos);
    // The body starts 4 bytes after the place where the CR LF CR LF begins, and must match the
    // resource byte for byte.
    EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), body);
    EXPECT_FALSE(KeepConnectionAlive(web));
    EXPECT_EQ(web.replySent, 1);
    EXPECT_EQ(context.LogRecord().status, StatusPageStatus(c.page));
    EXPECT_EQ(context.LogRecord().byteCount, SInt32(body.size()));
  }
  // Numbers below and above the table's range fall to 200.
  EXPECT_EQ(StatusPageStatus(1), 200);
  EXPECT_EQ(StatusPageStatus(99), 200);
}

TEST_F(StatusPagesTest, AMissingPageGivesAnEmptyBodyAndASentReplyGetsNoPage) {
  VWebContext& context = Request(web_, "GET /x HTTP/1.0\r\n\r\n");
  // Page 58 must not exist in the resource file, or the empty body below would prove nothing.
  ASSERT_EQ(CopyStatusPage(58), nullptr);
  ASSERT_EQ(SendStatusPage(web_, 58), noErr);
  const std::string out = TakeLoopbackStreamOutput(stream_);
  EXPECT_EQ(out.substr(0, 17), "HTTP/1.0 200 OK\r\n");
  EXPECT_NE(out.find("\r\nContent-Length: 0\r\n"), out.npos);
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "");
  EXPECT_EQ(context.LogRecord().byteCount, 0);
  // The reply went: a later failure sends nothing more.
  ASSERT_EQ(SendStatusPage(web_, 45), noErr);
  // Taking the output empties it, so an empty string means that the second call wrote nothing.
  EXPECT_EQ(TakeLoopbackStreamOutput(stream_), "");
  // The log also stays as the first reply left it: page 45 would have recorded 404.
  EXPECT_EQ(context.LogRecord().status, 200);
}

Handle RenderStatusPageForTest(Handle) {
  // Eight bytes without a closing zero: the handle's size is the length, and the test expects it
  // as Content-Length.
  Handle h = NewHandle(8);
  std::memcpy(*h, "<P>R</P>", 8);
  return h;
}

TEST_F(StatusPagesTest, InContextualModeThePageIsRenderedAndItsLengthIsTheRenderedOne) {
  Request(web_, "GET /x HTTP/1.0\r\n\r\n");
  // Zero turns contextual mode on, which the renderer installed on the next line needs in order to
  // be used.
  web_.nonContextual = 0;
  CurrentWebRequestHooks().rewritePageUrls = RenderStatusPageForTest;
  ASSERT_EQ(SendStatusPage(web_, 45), noErr);
  const std::string out = TakeLoopbackStreamOutput(stream_);
  // The status still comes from the page number, 45, while the body and its length come from the
  // renderer.
  EXPECT_EQ(out.substr(0, 24), "HTTP/1.0 404 Not Found\r\n");
  EXPECT_NE(out.find("\r\nContent-Length: 8\r\n"), out.npos);
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "<P>R</P>");
  EXPECT_EQ(web_.replySent, 1);
}

TEST_F(StatusPagesTest, TheStatisticsTextListsTheCountersAndTheCachedPages) {
  WebStatisticsValues counters;
  counters.requests = 12;
  counters.sessionsOpened = 3;
  counters.failedAuthentications = 2;
  WebCacheValues cache;
  cache.capacity = 524288;
  cache.used = 262144;
  cache.entries = {{"/index.html", 5, true}, {"/logo.gif", 9, false}};
  // 262,144 bytes are 256 KB and 524,288 are 512 KB, so the fill is 256 x 100 / 512 = 50.
  EXPECT_EQ(MakeWebStatisticsText(counters, cache, false),
            "Web server statistics\r\n\r\n"
            "Requests received: 12\r\n\r\n"
            "Sessions opened: 3\r\n"
            "Other: 0\r\n\r\n"
            "Failed authentications: 2\r\n\r\n"
            "Page cache used (%): 50\r\n"
            "Pages in the cache: 2\r\n\r\n"
            "Page\tHits\r\n"
            "/index.html\t5\r\n"
            "/logo.gif\t9\r\n");
  const std::string html = MakeWebStatisticsText(counters, cache, true);
  EXPECT_NE(html.find("Pages in the cache: 1\r\n"), html.npos);
  EXPECT_EQ(html.find("logo.gif"), html.npos);
  // Below 1,024 bytes of capacity: no fill and no count.
  cache.capacity = 1000;
  // In whole numbers 1,000 / 1,024 is 0, which cannot be a divisor. The count drops to 0 as well,
  // although two entries are still passed in.
  const std::string small = MakeWebStatisticsText(counters, cache, false);
  EXPECT_NE(small.find("Page cache used (%): 0\r\nPages in the cache: 0\r\n"), small.npos);
}

TEST_F(StatusPagesTest, TheStatisticsGoAsPlainTextThatIsNotCached) {
  VWebContext& context = Request(web_, "GET /Q7HTMLSTATS HTTP/1.0\r\n\r\n");
  WebCacheValues cache;
  cache.capacity = 4096;
  cache.used = 1024;
  cache.entries = {{"/a.html", 1, true}};
  ASSERT_EQ(SendWebStatistics(web_, WebStatisticsValues{}, cache, true), noErr);
  const std::string out = TakeLoopbackStreamOutput(stream_);
  // The expected body is made from the same values, so this test is about the head and the
  // sending; the wording is checked in the test above.
  const std::string body = MakeWebStatisticsText(WebStatisticsValues{}, cache, true);
  EXPECT_EQ(out.substr(0, 17), "HTTP/1.0 200 OK\r\n");
  EXPECT_NE(out.find("\r\nContent-Type: text/plain\r\n"), out.npos) << out;
  EXPECT_NE(out.find("\r\nPragma: no-cache\r\n"), out.npos);
  EXPECT_NE(out.find("\r\nExpires: "), out.npos);
  EXPECT_NE(out.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), out.npos);
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), body);
  EXPECT_EQ(LoopbackStreamWriteLengths(stream_).size(), 1u);  // one send
  EXPECT_EQ(web_.replySent, 1);
  EXPECT_EQ(context.LogRecord().byteCount, SInt32(body.size()));
}

}  // namespace
}  // namespace server
