/*
 * Feeds scripted byte streams to the reply reader and checks the head, body, status and error that
 * come back. Most cases are table rows: a literal reply goes into a ScriptedHttpStream,
 * ReadHttpReply fills an HttpReply, and the row's values are compared under a trace name. The
 * stream also records the sizes it was asked for, so the tests can judge how the reader reads as
 * well as what it answers. The header's small parsers are called directly on literal strings.
 */
#include "server/services/soap/HttpReplyReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "server/services/soap/ScriptedHttpStream.h"

namespace server {
namespace {

TEST(HttpReplyReaderTest, BodiesFollowTheHeadsRules) {
  // Longer than kHttpReceivePiece (32768), so its chunk is of the kind that gets a block of its
  // own; the chunk line in the table says 9c40, which is 40000 in hex.
  const std::string big(40000, 'b');
  struct Case {
    const char* name;
    std::string reply;
    std::string head;  // the head kept (empty: not checked)
    std::string body;
    SInt32 status;
  } cases[] = {
      {"exact length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloIGNORED",
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", "hello", 200},
      {"100 then a second head",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n", "no", 404},
      {"length 0: no body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nextra", "", "", 200},
      {"length over 80 characters: read to the close",
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::string(81, '1') + "\r\n\r\nall of it", "",
       "all of it", 200},
      {"no length: read to the close", "HTTP/1.1 500 Oops\r\n\r\nuntil the end", "",
       "until the end", 500},
      {"chunks of 4 and 5",
       "HTTP/1.1 200 OK\r\ntransfer-ENCODING: chunked\r\n\r\n"
       "4\r\nabcd\r\n0x5 ; ext\r\nefghi\r\n0\r\ntrailer: x\r\n\r\n",
       "", "abcdefghi", 200},
      {"a 40,000-byte chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9c40\r\n" + big + "\r\n0\r\n\r\n", "",
       big, 200},
      {"head ended by the peer: no body", "HTTP/1.1 200 OK\r\nContent-Len", "", "", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpStream stream(c.reply);
    HttpReply reply;
    ASSERT_EQ(ReadHttpReply(stream, 1 << 20, &reply), noErr);
    if (!c.head.empty()) {
      EXPECT_EQ(reply.head, c.head);
    }
    // Unlike the head, an empty expected body is compared too: the "length 0" row requires that
    // "extra" stays out of the reply.
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(HttpStatusOfHead(reply.head), c.status);
  }
  // The 40,000-byte chunk came in one read of its own size.
  ScriptedHttpStream stream(cases[6].reply);
  HttpReply reply;
  ASSERT_EQ(ReadHttpReply(stream, 1 << 20, &reply), noErr);
  // The row is picked by position, so a row inserted above the chunk case has to move the index 6
  // as well.
  EXPECT_NE(std::find(stream.exactReads.begin(), stream.exactReads.end(), 40000),
            stream.exactReads.end());
}

// A server that announces or sends more than the cap never makes the
// client allocate it: the reader stops with the cap's error first.
TEST(HttpReplyReaderTest, RepliesOverTheCapStopBeforeTheyAreHeld) {
  // All rows run with a cap of 1024. In "chunks adding up" one chunk of 0x300 (768) bytes fits
  // beside the 47-byte head, giving 815, and the second would bring the total to 1583.
  struct Case {
    const char* name;
    std::string reply;
  } cases[] = {
      {"announced length", "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\nx"},
      {"announced chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "ffffffffffffffffffffffff\r\nx"},
      {"chunks adding up",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "300\r\n" +
           std::string(0x300, 'a') + "\r\n300\r\n" + std::string(0x300, 'a') + "\r\n0\r\n\r\n"},
      {"read to the close", "HTTP/1.1 200 OK\r\n\r\n" + std::string(5000, 'z')},
      {"an endless head", "HTTP/1.1 200 OK\r\n" + std::string(3000, 'h') + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpStream stream(c.reply);
    HttpReply reply;
    EXPECT_EQ(ReadHttpReply(stream, 1024, &reply), kHttpErrReplyTooLarge);
    // Checked although the call failed: what the reply holds at the moment of refusal must respect
    // the cap as well, head and body counted together.
    EXPECT_LE(reply.head.size() + reply.body.size(), 1024u);
    EXPECT_LE(stream.largestRead, 32768) << "nothing past the cap was asked for";
  }
}

TEST(HttpReplyReaderTest, ReadErrorsCountOnlyWhereTheBodyHasAKnownEnd) {
  // An exact body cut short reports the stream's error; a body read to the
  // close keeps what came.
  ScriptedHttpStream exact("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  // Three of the ten announced bytes are scripted, so the stream runs dry inside the body and its
  // error has to reach the caller.
  exact.failAtEnd = -10002;
  HttpReply reply;
  EXPECT_EQ(ReadHttpReply(exact, 1 << 20, &reply), -10002);

  ScriptedHttpStream toClose("HTTP/1.1 200 OK\r\n\r\nabc");
  toClose.failAtEnd = -10002;
  // The reply object of the failed exchange is used again; the body must then be exactly "abc",
  // with nothing left over in front of it.
  ASSERT_EQ(ReadHttpReply(toClose, 1 << 20, &reply), noErr);
  EXPECT_EQ(reply.body, "abc");

  ScriptedHttpStream nothing("");
  nothing.failAtEnd = -10002;
  // An error before the first head byte is reported, whereas the table's "head ended by the peer"
  // row, whose stream ends without an error, answers noErr.
  EXPECT_EQ(ReadHttpReply(nothing, 1 << 20, &reply), -10002) << "no head at all";
}

TEST(HttpReplyReaderTest, LengthsChunkSizesAndStatusLines) {
  // The field name matches in either case, and the space inside the value is passed over, so "1
  // 234" reads as 1234.
  EXPECT_EQ(GetContentLength("HTTP/1.1 200 OK\r\ncontent-length: 1 234\r\n\r\n"), 1234);
  EXPECT_EQ(GetContentLength("HTTP/1.1 200 OK\r\nContent-Length: 12"), -1) << "no CR after it";
  EXPECT_EQ(GetContentLength("HTTP/1.1 200 OK\r\n\r\n"), -1);
  // Chunked coding wins over a Content-Length in the same head: the 4 is ignored.
  EXPECT_EQ(GetContentLength("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n"),
            -1);
  struct Chunk {
    const char* line;
    SInt64 size;
  } chunks[] = {{"1a\r\n", 26},
                {"  0XfF\r\n", 255},
                {"zz\r\n", 0},
                {"", 0},
                {"ffffffffffffffffffff\r\n", SInt64(1) << 40}};
  for (const Chunk& c : chunks) EXPECT_EQ(ParseChunkSize(c.line), c.size) << c.line;
  EXPECT_EQ(HttpStatusLineOfHead("HTTP/1.1 302 Found\r\nLocation: x\r\n"), "HTTP/1.1 302 Found");
  EXPECT_EQ(HttpStatusLineOfHead("no line end"), "");
  EXPECT_EQ(HttpStatusOfHead("HTTP/1.1 20"), 0);
}

TEST(HttpReplyReaderTest, ATunnelReplyGivesItsStatusLine) {
  ScriptedHttpStream stream("HTTP/1.0 403 Forbidden\r\nX: y\r\n\r\n");
  std::string line;
  // Starts at a value the reply does not contain, so the 403 below can only come from the call.
  SInt32 status = 0;
  ASSERT_EQ(ReadTunnelReply(stream, &line, &status), noErr);
  EXPECT_EQ(line, "HTTP/1.0 403 Forbidden");
  EXPECT_EQ(status, 403);
}

}  // namespace
}  // namespace server
