/*
 * Checks how requests are read off a stream and when a connection is kept. The reading tests queue
 * bytes on a loopback stream, call ReadWebRequest, and compare the buffer, `carried`, the error
 * and the receive sizes the loopback noted. One test puts a scripted function in place of the
 * receive call. The keep-alive and credential tests hand heads straight to the context's parser,
 * so no receive takes part in them. Settings and hooks changed by a test are put back in the
 * fixture's TearDown.
 */
#include "server/web/protocol/WebTaskFields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/web/protocol/WebStreamTestSupport.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

using test::kHeadTerminator;

class WebRequestReadingTest : public test::WebStreamFixture {};

// A head may come in pieces, and the body (or the next request) may come in
// the same piece as its end: none of those bytes may be lost.
TEST_F(WebRequestReadingTest, BytesPastTheHeadStartTheBody) {
  // The empty line is split between the second and third pieces: 41 bytes are in when the third
  // comes, and the head ends at 43 with `ab` left over.
  SendLoopbackStreamBytes(stream_, "POST /form HTTP/1.0\r\nContent-");
  SendLoopbackStreamBytes(stream_, "Length: 10\r\n");
  SendLoopbackStreamBytes(stream_, "\r\nab");
  SendLoopbackStreamBytes(stream_, "cdefghij");
  ASSERT_EQ(ReadWebRequest(web_, kHeadTerminator, -1), noErr);
  EXPECT_EQ(RequestBytes(), "POST /form HTTP/1.0\r\nContent-Length: 10\r\n\r\n");
  EXPECT_EQ(web_.carried, "ab");
  VWebContext& context = PrepareWebContext(web_);
  ASSERT_TRUE(context.ParseRequest(LockBufferData(&web_.request), GetBufferLength(&web_.request)));
  ASSERT_EQ(context.GetContentLength(), 10);
  ASSERT_EQ(ReadWebRequest(web_, kHeadTerminator, context.GetContentLength()), noErr);
  EXPECT_EQ(RequestBytes(), "abcdefghij");
  EXPECT_EQ(web_.lastWebError, 0);
  const std::vector<SInt32> reads = LoopbackStreamReadLengths(stream_);
  // Three receives for the head and one for the body: `ab` was already carried, so 10 - 2 = 8
  // bytes remained to ask for.
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0], -32767);
  EXPECT_EQ(reads.back(), 8) << "the body's rest, read exactly";
}

// The first receive brings both requests; the second read finds its whole head in `carried`, hence
// one receive for two reads.
TEST_F(WebRequestReadingTest, PipelinedRequestsAreReadOneAfterTheOther) {
  SendLoopbackStreamBytes(stream_, "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_EQ(ReadWebRequest(web_, kHeadTerminator, -1), noErr);
  EXPECT_EQ(RequestBytes(), "GET /a HTTP/1.1\r\n\r\n");
  ASSERT_EQ(ReadWebRequest(web_, kHeadTerminator, -1), noErr);
  EXPECT_EQ(RequestBytes(), "GET /b HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(LoopbackStreamReadLengths(stream_).size(), 1u);
  EXPECT_TRUE(web_.carried.empty());
}

TEST_F(WebRequestReadingTest, BodiesComeInReceivesOfAtMost4095Bytes) {
  const std::string body(10000, 'b');
  SendLoopbackStreamBytes(stream_, body);
  ASSERT_EQ(ReadWebRequest(web_, kHeadTerminator, 10000), noErr);
  EXPECT_EQ(RequestBytes(), body);
  // 10000 - 2 * 4095 = 1810; the positive sizes mark exact reads, unlike the negative ones of a
  // head.
  EXPECT_EQ(LoopbackStreamReadLengths(stream_), (std::vector<SInt32>{4095, 4095, 1810}));
}

// One connection must not make the server hold more than a bounded head.
TEST_F(WebRequestReadingTest, AHeadPast64KBEndsTheRead) {
  // A field takes 10 + 1000 + 2 = 1012 bytes, so 65 of them after the 16-byte request line make
  // 65796, past 65536 before any empty line is sent.
  const std::string field = "X-Filler: " + std::string(1000, 'f') + "\r\n";
  std::string head = "GET / HTTP/1.0\r\n";
  while (head.size() < size_t(kMaxRequestHead) + 10) head += field;
  SendLoopbackStreamBytes(stream_, head);
  SendLoopbackStreamBytes(stream_, "\r\n");
  EXPECT_EQ(ReadWebRequest(web_, kHeadTerminator, -1), 1);
  EXPECT_EQ(web_.lastWebError, 1);
  EXPECT_LE(GetBufferLength(&web_.request), kMaxRequestHead);
  EXPECT_TRUE(WebHeadPastLimit(web_)) << "told apart from a connection that ended";
  for (SInt32 length : LoopbackStreamReadLengths(stream_)) EXPECT_GE(length, -32767);

  // 'rmax' below 64 KB bounds the head too.
  WebTaskFields other;
  const SInt32 stream = Connect(&other);
  // The head below is 29 bytes long; the read stops at 20 without having seen its end.
  CurrentWebRequestSettings().maxRequest = 20;
  SendLoopbackStreamBytes(stream, "GET /a-long-path HTTP/1.0\r\n\r\n");
  EXPECT_EQ(ReadWebRequest(other, kHeadTerminator, -1), 1);
}

// The smaller of the two settings is the limit, and a length equal to it still passes: with 1000
// set, 1001 is refused and 1000 is read. Then 11 fails against a `maxRequest` of 10 although
// `maxBody` would allow it.
TEST_F(WebRequestReadingTest, ABodyPastTheLimitIsRefusedBeforeAnyRead) {
  CurrentWebRequestSettings().maxBody = 1000;
  SendLoopbackStreamBytes(stream_, std::string(2000, 'x'));
  EXPECT_EQ(ReadWebRequest(web_, kHeadTerminator, 1001), 1);
  EXPECT_TRUE(LoopbackStreamReadLengths(stream_).empty());
  EXPECT_EQ(ReadWebRequest(web_, kHeadTerminator, 1000), noErr);
  CurrentWebRequestSettings().maxRequest = 10;
  EXPECT_EQ(ReadWebRequest(web_, kHeadTerminator, 11), 1);
}

TEST_F(WebRequestReadingTest, AClosedConnectionEndsTheRead) {
  SendLoopbackStreamBytes(stream_, "GET / HTTP/1.0\r\n");
  CloseLoopbackChannel(stream_);
  // The component's own error comes through unchanged rather than as 1, which keeps
  // WebHeadPastLimit false below.
  EXPECT_EQ(ReadWebRequest(web_, kHeadTerminator, -1), kNetErrConnectionFailed);
  EXPECT_EQ(web_.lastWebError, kNetErrConnectionFailed);
  EXPECT_FALSE(WebHeadPastLimit(web_));
}

// A head whose lines end in a bare LF ends at its empty line as one in
// CR LF does, the ends mixed too; a lone CR ends the head where it stands,
// for the parse to refuse, rather than waiting for an empty line.
TEST_F(WebRequestReadingTest, BareLfHeadsEndAtTheirEmptyLineAndALoneCrAtOnce) {
  const struct {
    const char* sent;
    const char* head;
    const char* carried;
  } cases[] = {
      {"GET /a HTTP/1.1\nHost: x\n\nnext", "GET /a HTTP/1.1\nHost: x\n\n", "next"},
      {"GET /a HTTP/1.1\r\nHost: x\n\r\nnext", "GET /a HTTP/1.1\r\nHost: x\n\r\n", "next"},
      {"GET /a HTTP/1.1\nHost: x\r\n\nnext", "GET /a HTTP/1.1\nHost: x\r\n\n", "next"},
      {"GET /a HTTP/1.1\rHost: x", "GET /a HTTP/1.1\r", "Host: x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    // Fresh fields for each row, since bytes carried from one row would otherwise start the next
    // row's head.
    WebTaskFields web;
    const SInt32 stream = Connect(&web);
    SendLoopbackStreamBytes(stream, c.sent);
    ASSERT_EQ(ReadWebRequest(web, kHeadTerminator, -1), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(LockBufferData(&web.request)),
                          size_t(GetBufferLength(&web.request))),
              c.head);
    EXPECT_EQ(web.carried, c.carried);
  }
}

struct ScriptedReceive {
  std::vector<std::pair<OSErr, std::string>> answers;
  size_t next = 0;
};
// Global because the receive call's arguments have no room for a test's state; a test assigns a
// whole new value, which also rewinds `next`.
ScriptedReceive gScriptedReceive;

OSErr ScriptedReceiveCall(SInt32, void* buffer, SInt32* length) {
  // Past the end of the script it reports success without bytes, which ReceiveWebBytes turns into
  // error 1, so a short script ends the read instead of looping.
  if (gScriptedReceive.next >= gScriptedReceive.answers.size()) {
    *length = 0;
    return noErr;
  }
  const auto& [err, bytes] = gScriptedReceive.answers[gScriptedReceive.next++];
  // The wanted size in `length` is not looked at, so an answer has to fit it; those below are far
  // shorter than the 32767 bytes a head read makes room for.
  std::memcpy(buffer, bytes.data(), bytes.size());
  *length = SInt32(bytes.size());
  return err;
}

// A replacement network layer receives instead of the component.
TEST_F(WebRequestReadingTest, ReplacementLayerReceivesWith1024AsNoError) {
  CurrentWebRequestHooks().receive = ScriptedReceiveCall;
  // The 1024 comes with 16 bytes, which must be kept; the second answer completes the empty line.
  gScriptedReceive = {{{1024, "GET / HTTP/1.0\r\n"}, {noErr, "\r\n"}}, 0};
  EXPECT_EQ(ReadWebRequest(web_, kHeadTerminator, -1), noErr);
  EXPECT_EQ(RequestBytes(), "GET / HTTP/1.0\r\n\r\n");
  gScriptedReceive = {{{noErr, "GET"}}, 0};  // then a receive of no bytes
  EXPECT_EQ(ReadWebRequest(web_, kHeadTerminator, -1), 1);
  web_.lastWebError = 0;
  // -10002 is returned as it is, not as 1, because the byte count is looked at only when there is
  // no error.
  gScriptedReceive = {{{-10002, ""}}, 0};
  EXPECT_EQ(ReadWebRequest(web_, kHeadTerminator, -1), -10002);
  EXPECT_TRUE(LoopbackStreamReadLengths(stream_).empty());
}

// The time-out is set only when the context is made. The second PrepareWebContext resets the same
// context, so the changed setting does not reach the open connection.
TEST_F(WebRequestReadingTest, TheFirstRequestSetsTheReceiveTimeOut) {
  CurrentWebRequestSettings().keepAliveTimeout = 33;
  VWebContext& context = PrepareWebContext(web_);
  EXPECT_EQ(LoopbackOption(kNetOptionStreamTimeout), 33);
  CurrentWebRequestSettings().keepAliveTimeout = 44;
  EXPECT_EQ(&PrepareWebContext(web_), &context);
  EXPECT_EQ(LoopbackOption(kNetOptionStreamTimeout), 33);
}

// Feeds the head straight to the parser, so no read touches `lastWebError` and the answer rests on
// the head, the settings and the running count.
bool ServeOneRequest(WebTaskFields& web, const std::string& head) {
  VWebContext& context = PrepareWebContext(web);
  EXPECT_TRUE(context.ParseRequest(head.data(), SInt32(head.size())));
  return KeepConnectionAlive(web);
}

// The count is the process's: requests on earlier connections count too.
TEST_F(WebRequestReadingTest, KeepAliveEndsAfterKeMRRequestsOfTheProcess) {
  CurrentWebRequestSettings().keepAliveMaxRequests = 100;
  const std::string head = "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n";
  for (int i = 1; i <= 60; ++i) ASSERT_TRUE(ServeOneRequest(web_, head)) << i;
  // Only the connection changes; the context stays with the fields, so the count goes on from 60.
  web_.connection = 0;
  Connect(&web_);
  for (int i = 61; i <= 100; ++i) ASSERT_TRUE(ServeOneRequest(web_, head)) << i;
  // Request 101 is the first above the limit of 100; the hundredth was still kept.
  EXPECT_FALSE(ServeOneRequest(web_, head));
  EXPECT_EQ(web_.context->GetRequestCount(), 101);
}

// The first row meets every condition and is kept; later rows change the protocol version, the
// header, a setting or a field to show what ends the connection. A raw reply is given together
// with `methodRan`, as KeepConnectionAlive looks at it only then.
TEST_F(WebRequestReadingTest, KeepAliveConditions) {
  const struct {
    const char* head;
    bool keepAliveSetting;
    SInt32 keMR;
    SInt32 error, methodRan, nonContextual;
    bool kept;
    bool rawReply = false;  // the method wrote its reply itself
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true, 100, 0, 0, 1, true},
      {"GET / HTTP/1.0\r\n\r\n", true, 100, 0, 0, 1, false},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", true, 100, 0, 0, 1, false},
      {"GET / HTTP/1.1\r\n\r\n", false, 100, 0, 0, 1, false},
      {"GET / HTTP/1.1\r\n\r\n", true, 100, -10002, 0, 1, false},
      // A method's reply with its length keeps the connection; one it
      // wrote itself ends it.
      {"GET / HTTP/1.1\r\n\r\n", true, 100, 0, 1, 1, true},
      {"GET / HTTP/1.1\r\n\r\n", true, 100, 0, 1, 1, false, true},
      {"GET / HTTP/1.1\r\n\r\n", true, 100, 0, 0, 0, false},
      // 'keMR' 1 and -2 read as 3: the first request stays open.
      {"GET / HTTP/1.1\r\n\r\n", true, 1, 0, 0, 1, true},
      {"GET / HTTP/1.1\r\n\r\n", true, -2, 0, 0, 1, true},
  };
  for (const auto& c : cases) {
    WebTaskFields web;
    Connect(&web);
    CurrentWebRequestSettings().keepAlive = c.keepAliveSetting;
    CurrentWebRequestSettings().keepAliveMaxRequests = c.keMR;
    VWebContext& context = PrepareWebContext(web);
    ASSERT_TRUE(context.ParseRequest(c.head, SInt32(std::strlen(c.head))));
    web.lastWebError = c.error;
    web.methodRan = c.methodRan;
    context.rawReplyWritten = c.rawReply;
    web.nonContextual = c.nonContextual;
    EXPECT_EQ(KeepConnectionAlive(web), c.kept) << c.head << " case " << (&c - cases);
  }
  // A limit of -2 acts as 3: counts 1, 2 and 3 are kept and the fourth is not.
  CurrentWebRequestSettings().keepAliveMaxRequests = -2;
  WebTaskFields web;
  Connect(&web);
  const std::string head = "GET / HTTP/1.1\r\n\r\n";
  EXPECT_TRUE(ServeOneRequest(web, head));
  EXPECT_TRUE(ServeOneRequest(web, head));
  EXPECT_TRUE(ServeOneRequest(web, head));
  EXPECT_FALSE(ServeOneRequest(web, head));
}

// Basic passwords cross the network in clear on a plain connection.
TEST_F(WebRequestReadingTest, CredentialsOverPlainConnectionsWhenTlsIsRequired) {
  // Only the first row is refused. Each other row changes one of its conditions: a secure stream,
  // a loopback address, no credentials, the setting off.
  const struct {
    bool setting, secure, credentials;
    UInt32 address;
    bool refused;
  } cases[] = {
      {true, false, true, 0xC0A80005, true},   {true, true, true, 0xC0A80005, false},
      {true, false, true, 0x7F000001, false},  {true, false, false, 0xC0A80005, false},
      {false, false, true, 0xC0A80005, false},
  };
  for (const auto& c : cases) {
    CurrentWebRequestSettings().credentialsOverTls = c.setting;
    WebTaskFields web;
    Connect(&web, c.secure, SInt32(c.address));
    // 0xC0A80005 is negative as SInt32, so the address is compared unsigned.
    EXPECT_EQ(UInt32(web.clientAddress), c.address);
    VWebContext& context = PrepareWebContext(web);
    const std::string head = c.credentials ? "GET / HTTP/1.0\r\nAuthorization: Basic YTpi\r\n\r\n"
                                           : "GET / HTTP/1.0\r\n\r\n";
    ASSERT_TRUE(context.ParseRequest(head.data(), SInt32(head.size())));
    EXPECT_EQ(context.IsSecure(web), c.secure);
    EXPECT_EQ(CredentialsRefusedOnPlainConnection(web), c.refused) << (&c - cases);
  }
}

TEST(WebFieldsOfProcessTest, MadeOnFirstNeedAndReleased) {
  shell::taskuser process;
  WebTaskFields* web = WebFieldsOf(&process);
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(WebFieldsOf(&process), web);
  EXPECT_EQ(web->sessionKey, -2);
  EXPECT_EQ(web->nonContextual, 1);
  // Gives the fields a context, so that the release has owned memory to free as well.
  PrepareWebContext(*web);
  ReleaseWebFields(&process);
  EXPECT_EQ(process.webServer, nullptr);
  EXPECT_EQ(WebFieldsOf(nullptr), nullptr);
}

}  // namespace
}  // namespace server
