/*
 * Drives the reply senders over a loopback stream, then checks the bytes that came out and the
 * length of each write. The fixture fixes the clock and counts yields; Request parses a head into
 * the context of web_, the senders choose their framing from it, and Output takes what was
 * written. A body sent in parts is complete only after FinishReplyBody. Settings, hooks and
 * character sets are reached through global accessors, so what a test changes there is seen by the
 * senders without being passed.
 */
#include "server/web/protocol/WebReplySending.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebStreamTestSupport.h"

namespace server {
namespace {

// A global, because the yield hook takes no arguments and so cannot reach the fixture; it is
// zeroed before each count.
int gReplyYields = 0;
void CountReplyYield() { ++gReplyYields; }

class WebReplySendingTest : public test::WebStreamFixture {
 protected:
  void SetUp() override {
    WebStreamFixture::SetUp();
    // This is 1 January 2004, 09:05:03 GMT, the time the whole-page test expects in Date and
    // Last-Modified.
    clock_.SetUnixSeconds(1072947903);
    gReplyYields = 0;
    CurrentWebRequestHooks().yield = CountReplyYield;
  }
  // Each call begins another request on the same connection. The parse is checked with EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  VWebContext& Request(const std::string& head) {
    VWebContext& context = PrepareWebContext(web_);
    EXPECT_TRUE(context.ParseRequest(head.data(), SInt32(head.size())));
    return context;
  }
  // The reply as the browser got it, its head's date made fixed.
  std::string Output() { return TakeLoopbackStreamOutput(stream_); }
};

TEST_F(WebReplySendingTest, SendRawGoesIn8KBlocksAndGivesWayByPriority) {
  const std::string bytes(20000, 'x');
  ASSERT_EQ(SendRaw(web_, bytes.data(), SInt32(bytes.size())), noErr);
  // 20,000 bytes are two full blocks of 8,192 and a rest of 3,616.
  EXPECT_EQ(LoopbackStreamWriteLengths(stream_), (std::vector<SInt32>{8192, 8192, 3616}));
  EXPECT_EQ(Output(), bytes);

  // The process gives way at twice the bounded priority, over 17 full blocks: 4 yields after
  // blocks 8 and 16, -7 is bounded to 4 and does the same, 1 yields after every second block (8
  // times), and 0 after every block.
  const struct {
    SInt32 priority;
    int yields;
  } cases[] = {{4, 2}, {-7, 2}, {1, 8}, {0, 17}};
  const std::string seventeenBlocks(17 * 8192, 'y');
  for (const auto& c : cases) {
    CurrentWebRequestSettings().priority = c.priority;
    gReplyYields = 0;
    WebTaskFields web;
    Connect(&web);
    PrepareWebContext(web);
    ASSERT_EQ(SendRaw(web, seventeenBlocks.data(), SInt32(seventeenBlocks.size())), noErr);
    EXPECT_EQ(gReplyYields, c.yields) << c.priority;
  }
  gReplyYields = 0;
  // 8,191 is the longest send that contains no full block, so it leaves in a single write.
  ASSERT_EQ(SendRaw(web_, bytes.data(), 8191), noErr);
  EXPECT_EQ(LoopbackStreamWriteLengths(stream_).back(), 8191);
}

TEST_F(WebReplySendingTest, NothingGoesOutAfterAnErrorOrWhileTheServerStops) {
  // A stored error is returned as it is by both senders, in place of a new one.
  web_.lastWebError = -10002;
  EXPECT_EQ(SendRaw(web_, "abc", 3), -10002);
  EXPECT_EQ(SendRawOnce(web_, "abc", 3), -10002);
  web_.lastWebError = 0;
  // Only the refusal is checked here, not its code; the flag is cleared again below, or the later
  // send would be refused for this reason and not for the closed channel.
  WebServer().stopping = 1;
  EXPECT_NE(SendRaw(web_, "abc", 3), noErr);
  EXPECT_TRUE(LoopbackStreamWriteLengths(stream_).empty());
  WebServer().stopping = 0;
  // A failed send stops the rest and stays.
  web_.lastWebError = 0;
  CloseLoopbackChannel(stream_);
  const std::string bytes(20000, 'x');
  EXPECT_EQ(SendRaw(web_, bytes.data(), SInt32(bytes.size())), kNetErrConnectionFailed);
  EXPECT_EQ(web_.lastWebError, kNetErrConnectionFailed);
}

TEST_F(WebReplySendingTest, ChunkedPartsForAnHttp11Client) {
  Request("GET / HTTP/1.1\r\n\r\n");
  // 255 is FF in the size line, which shows that chunk sizes are hexadecimal with upper-case
  // digits.
  const std::string big(255, 'z');
  ASSERT_EQ(WriteReplyBody(web_, "abc", 3, true), noErr);
  ASSERT_EQ(WriteReplyBody(web_, big.data(), 255, true), noErr);
  // An empty part must write no chunk: a chunk of size 0 ends a chunked body, and the client would
  // take whatever followed for the next reply.
  ASSERT_EQ(WriteReplyBody(web_, "", 0, true), noErr);
  ASSERT_EQ(FinishReplyBody(web_), noErr);
  EXPECT_EQ(web_.replySent, 1);
  const std::string out = Output();
  const size_t bodyAt = out.find("\r\n\r\n") + 4;
  EXPECT_EQ(out.substr(0, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_NE(out.find("Transfer-Encoding: chunked\r\n"), out.npos);
  // A chunked reply must not announce a length as well, since the chunks alone delimit the body.
  EXPECT_EQ(out.find("Content-Length"), out.npos);
  EXPECT_EQ(out.substr(bodyAt), "3\r\nabc\r\nFF\r\n" + big + "\r\n0\r\n\r\n");
}

// A first part holding only its head sends no chunk yet.
TEST_F(WebReplySendingTest, AChunkedBodyWhoseFirstPartIsItsHead) {
  Request("GET / HTTP/1.1\r\n\r\n");
  // The number 201 survives from this status line, but its phrase does not: the reply carries the
  // server's own text for that number.
  const std::string head = "HTTP/1.1 201 Made\r\nX-A: 1\r\n\r\n";
  ASSERT_EQ(WriteReplyBody(web_, head.data(), SInt32(head.size()), true), noErr);
  ASSERT_EQ(WriteReplyBody(web_, "abc", 3, true), noErr);
  ASSERT_EQ(FinishReplyBody(web_), noErr);
  std::string out = Output();
  EXPECT_EQ(out.substr(0, 19), "HTTP/1.1 201 Arg.\r\n");
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "3\r\nabc\r\n0\r\n\r\n");

  // With a head and no body at all, the last chunk is still needed, or the client would go on
  // waiting for a body.
  Request("GET / HTTP/1.1\r\n\r\n");
  ASSERT_EQ(WriteReplyBody(web_, head.data(), SInt32(head.size()), true), noErr);
  ASSERT_EQ(FinishReplyBody(web_), noErr);
  out = Output();
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "0\r\n\r\n");
}

// An HTTP/1.0 client cannot take chunks: one reply with its length.
TEST_F(WebReplySendingTest, ChunksAskedByAnHttp10ClientAreBuffered) {
  Request("GET / HTTP/1.0\r\n\r\n");
  ASSERT_EQ(WriteReplyBody(web_, "abc", 3, true), noErr);
  ASSERT_EQ(WriteReplyBody(web_, "defgh", 5, true), noErr);
  // The length must stand in the head before the body, so nothing can leave until FinishReplyBody
  // knows the total, here 3 + 5 = 8.
  EXPECT_TRUE(LoopbackStreamWriteLengths(stream_).empty());
  ASSERT_EQ(FinishReplyBody(web_), noErr);
  const std::string out = Output();
  EXPECT_EQ(out.find("Transfer-Encoding"), out.npos);
  EXPECT_NE(out.find("Content-Length: 8\r\n"), out.npos);
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "abcdefgh");
}

TEST_F(WebReplySendingTest, APartStartingWithItsOwnHeadAndThePlainLength) {
  VWebContext& context = Request("GET / HTTP/1.1\r\n\r\n");
  // Made active before the send, because the status and byte count are read from this record
  // afterwards.
  context.LogRecord().active = 1;
  // The part's own HTTP/1.0 is kept although the request was HTTP/1.1, while its phrase is
  // replaced. Its head is not counted as body: the length announced is 4, for "body".
  const std::string part = "HTTP/1.0 404 Gone\r\nX-A: 1\r\n\r\nbody";
  ASSERT_EQ(WriteReplyBody(web_, part.data(), SInt32(part.size()), false), noErr);
  ASSERT_EQ(WriteReplyBody(web_, "more", 4, false), noErr);
  ASSERT_EQ(FinishReplyBody(web_), noErr);
  const std::string out = Output();
  EXPECT_EQ(out.substr(0, 24), "HTTP/1.0 404 Not Found\r\n");
  EXPECT_NE(out.find("X-A: 1\r\n"), out.npos);
  EXPECT_NE(out.find("Content-Length: 4\r\n"), out.npos);
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "bodymore");
  EXPECT_EQ(context.LogRecord().status, 404);
  EXPECT_EQ(context.LogRecord().byteCount, 4);
}

TEST_F(WebReplySendingTest, SendWebTextWritesAWholePage) {
  // A page life of 600 ticks is ten seconds, yet Expires below is still a full day after Date: the
  // setting does not move it.
  CurrentWebRequestSettings().pageLifeTicks = 600;
  Request("GET /t HTTP/1.1\r\n\r\n");
  // The refusal does not become a lasting error, as the next send for the same request succeeds.
  EXPECT_EQ(SendWebText(web_, nullptr, "text/plain"), -109);
  Handle text = NewHandle(5);
  std::memcpy(*text, "hello", 5);
  ASSERT_EQ(SendWebText(web_, text, "text/plain"), noErr);
  // The text stays the caller's: SendWebText does not dispose of the handle.
  DisposeHandle(text);
  EXPECT_EQ(web_.replySent, 1);
  EXPECT_EQ(Output(),
            "HTTP/1.1 200 OK\r\n"
            "Server: Q7_Ravelin_D/2004\r\n"
            "Date: Thu, 01 Jan 2004 09:05:03 GMT\r\n"
            "Connection: Keep-Alive\r\n"
            "Last-Modified: Thu, 01 Jan 2004 09:05:03 GMT\r\n"
            "Expires: Fri, 02 Jan 2004 09:05:03 GMT\r\n"
            "Content-Length: 5\r\n"
            "Content-Type: text/plain\r\n"
            "\r\n"
            "hello");
  // A closing connection says so.
  Request("GET /t HTTP/1.0\r\n\r\n");
  Handle html = NewHandle(4);
  std::memcpy(*html, "<p/>", 4);
  ASSERT_EQ(SendWebText(web_, html, "text/html"), noErr);
  DisposeHandle(html);
  const std::string out = Output();
  EXPECT_NE(out.find("Connection: close\r\n"), out.npos);
  EXPECT_EQ(out.substr(out.size() - 4), "<p/>");
}

// A page up to a send block leaves with its head in one send; a larger one
// sends its head first. Either way the head goes through the outgoing
// table and the body as the caller gave it.
TEST_F(WebReplySendingTest, AWholePageLeavesWithItsHeadInOneSendUpToASendBlock) {
  WebCharacterSetState& sets = WebCharacterSets();
  sets.charSet = 5;
  // The table maps each byte to itself except 'e', so a capital E in the output marks the bytes
  // that went through it: "Server" arrives as "SErvEr" while the body keeps its small letters.
  for (int b = 0; b < 256; ++b) sets.outgoing[size_t(b)] = UInt8(b);
  sets.outgoing['e'] = 'E';
  // 5 and 7,892 bytes leave room for the head within 8,192, so one write holds everything; 9,000
  // do not, and the body follows the head as 8,192 and 808.
  const struct {
    size_t bodyBytes;
    std::vector<SInt32> bodyWrites;  // after the one that holds the head
  } cases[] = {{5, {}}, {8192 - 300, {}}, {9000, {8192, 808}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bodyBytes);
    Request("GET /t HTTP/1.1\r\n\r\n");
    std::string body(c.bodyBytes, 'e');
    Handle text = NewHandle(Size(body.size()));
    std::memcpy(*text, body.data(), body.size());
    // The stream's list of writes still holds those of earlier cases, so they are counted here and
    // cut off below.
    const size_t writesBefore = LoopbackStreamWriteLengths(stream_).size();
    ASSERT_EQ(SendWebText(web_, text, "text/plain"), noErr);
    DisposeHandle(text);
    const std::string out = Output();
    const size_t headEnd = out.find("\r\n\r\n") + 4;
    EXPECT_EQ(out.rfind("HTTP/1.1 200 OK\r\nSErvEr: Q7_RavElin_D/2004\r\n", 0), 0u) << out;
    EXPECT_EQ(out.substr(headEnd), body);
    std::vector<SInt32> writes = LoopbackStreamWriteLengths(stream_);
    writes.erase(writes.begin(), writes.begin() + std::ptrdiff_t(writesBefore));
    ASSERT_FALSE(writes.empty());
    const SInt32 first = writes.front();
    writes.erase(writes.begin());
    // Without separate body writes the first write is the whole reply; otherwise it ends exactly
    // at the head's blank line.
    EXPECT_EQ(first, SInt32(c.bodyWrites.empty() ? out.size() : headEnd));
    EXPECT_EQ(writes, c.bodyWrites);
  }
  // The character sets outlast the test, so the altered table must not stay behind for the next
  // one.
  ResetWebCharacterSets();
}

std::string gStaticName;
// Records the name and writes nothing, so any output would have to come from SendPageByName
// itself.
OSErr RecordStaticFile(WebTaskFields&, std::string_view name) {
  gStaticName = name;
  return noErr;
}
// Puts the name it was given into the page, which makes the exact name passed to the renderer
// visible in the body.
Handle RenderNamedPage(std::string_view name) {
  const std::string text = "<x>" + std::string(name) + "</x>";
  Handle h = NewHandle(Size(text.size()));
  std::memcpy(*h, text.data(), text.size());
  return h;
}

TEST_F(WebReplySendingTest, SendPageByNameRendersPagesAndHandsFilesToTheStaticSender) {
  Request("GET /docs/a.xml HTTP/1.0\r\n\r\n");
  // Position 5 is the length of "/docs", so the page name starts at the second slash: "/a.xml".
  EXPECT_EQ(SendPageByName(web_, "/docs/a.xml", 5), -43) << "no renderer yet";
  EXPECT_EQ(SendPageByName(web_, "/docs/b.gif", 5), -43) << "no static sender yet";
  EXPECT_TRUE(LoopbackStreamWriteLengths(stream_).empty());

  CurrentWebRequestHooks().renderPageByName = RenderNamedPage;
  CurrentWebRequestHooks().sendStaticFile = RecordStaticFile;
  // The same request succeeds once the hooks are set, so the earlier -43 did not stick as the last
  // web error.
  ASSERT_EQ(SendPageByName(web_, "/docs/a.xml", 5), noErr);
  std::string out = Output();
  EXPECT_NE(out.find("Content-Type: text/xml\r\n"), out.npos) << out;
  // 3 for the opening tag, 6 for "/a.xml" and 4 for the closing tag make 13.
  EXPECT_NE(out.find("Content-Length: 13\r\n"), out.npos) << out;
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "<x>/a.xml</x>");

  Request("GET /docs/b.gif HTTP/1.0\r\n\r\n");
  ASSERT_EQ(SendPageByName(web_, "/docs/b.gif", 5), noErr);
  EXPECT_EQ(gStaticName, "/b.gif");
  EXPECT_TRUE(Output().empty());
}

TEST(HtmlColorTest, NamesTheSixteenAndSpellsTheRest) {
  // 0 is a real colour, black, and not an absent one; 0x00000A keeps its leading zeros to fill six
  // digits. -1 and -2 succeed too, but leave the buffer empty.
  const struct {
    SInt32 rgb;
    const char* text;
  } cases[] = {{0xFF00FF, "fuchsia"},
               {0x000000, "black"},
               {0x00FFFF, "aqua"},
               {0xC0C0C0, "silver"},
               {0x123456, "#123456"},
               {0x00000A, "#00000A"},
               {0xABCDEF, "#ABCDEF"},
               {-1, ""},
               {-2, ""}};
  for (const auto& c : cases) {
    HandleBuffer buffer;
    ASSERT_EQ(InitHandleBuffer(&buffer, 0, 1), noErr);
    ASSERT_EQ(WriteHtmlColor(&buffer, c.rgb), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(LockBufferData(&buffer)),
                          size_t(GetBufferLength(&buffer))),
              c.text);
    DisposeHandleBuffer(&buffer);
  }
}

}  // namespace
}  // namespace server
