/*
 * Compares written reply heads byte by byte, from the status line alone to whole heads with
 * default, replaced and dropped fields. The fixture gives each test an empty buffer, a clock fixed
 * at one second and a saved copy of the shared settings. Writes add to the end of the buffer, so a
 * test that writes several heads disposes and initialises it again in between.
 */
#include "server/web/protocol/HttpReplyHead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "server/web/protocol/WebRequestSettings.h"

namespace server {
namespace {

class HttpReplyHeadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    // A fixed time makes the Date field an exact text: Thu, 01 Jan 2004 09:05:03 GMT.
    clock_.SetUnixSeconds(1072947903);
    saved_ = CurrentWebRequestSettings();
    // A failed assertion in SetUp keeps the test body from running on a buffer that was not made.
    ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
  }
  void TearDown() override {
    DisposeHandleBuffer(&buffer_);
    platform::SetClock(nullptr);
    CurrentWebRequestSettings() = saved_;
  }
  // Copies by the buffer's length, so the string stays valid after the buffer is disposed.
  std::string Written() {
    return std::string(reinterpret_cast<const char*>(LockBufferData(&buffer_)),
                       size_t(GetBufferLength(&buffer_)));
  }
  platform::ManualClock clock_;
  WebRequestSettings saved_;
  HandleBuffer buffer_;
};

TEST_F(HttpReplyHeadTest, StatusLinesByVersionWithTheReasonTable) {
  // Version 0x120 stands for any unknown code and must read HTTP/1.1; 304 and 418 are not in the
  // reason table and must give "Arg.".
  const struct {
    SInt16 version;
    SInt32 status;
    const char* line;
  } cases[] = {
      {kHttp11, 200, "HTTP/1.1 200 OK\r\n"},
      {kHttp10, 204, "HTTP/1.0 204 No Contents\r\n"},
      {kHttp09, 301, "HTTP/0.9 301 Moved Permanently.\r\n"},
      {0x120, 302, "HTTP/1.1 302 Redirect.\r\n"},
      {kHttp11, 400, "HTTP/1.1 400 Bad Request.\r\n"},
      {kHttp11, 401, "HTTP/1.1 401 Authorization Required.\r\n"},
      {kHttp11, 403, "HTTP/1.1 403 Forbidden.\r\n"},
      {kHttp11, 404, "HTTP/1.1 404 Not Found\r\n"},
      {kHttp11, 500, "HTTP/1.1 500 Server Internal Error.\r\n"},
      {kHttp11, 502, "HTTP/1.1 502 Bad Gateway\r\n"},
      {kHttp11, 503, "HTTP/1.1 503 Service Unavailable\r\n"},
      {kHttp11, 304, "HTTP/1.1 304 Arg.\r\n"},
      {kHttp11, 418, "HTTP/1.1 418 Arg.\r\n"},
  };
  for (const auto& c : cases) {
    DisposeHandleBuffer(&buffer_);
    ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
    HttpReplyContext context;
    ASSERT_EQ(WriteHttpStatusLine(&buffer_, c.version, c.status, nullptr, &context), noErr);
    EXPECT_EQ(Written(), c.line);
    EXPECT_EQ(context.status, c.status);
  }
  DisposeHandleBuffer(&buffer_);
  ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
  ASSERT_EQ(WriteHttpStatusLine(&buffer_, kHttp10, 200, "Fine", nullptr), noErr);
  EXPECT_EQ(Written(), "HTTP/1.0 200 Fine\r\n");
  // A reason too long for the line is cut at 299 bytes, its end with it.
  DisposeHandleBuffer(&buffer_);
  ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
  const std::string longReason(400, 'x');
  ASSERT_EQ(WriteHttpStatusLine(&buffer_, kHttp11, -7, longReason.c_str(), nullptr), noErr);
  // "HTTP/1.1 " takes 9 bytes and "-7 " takes 3, which leaves 299 - 12 = 287 for the reason.
  EXPECT_EQ(Written(), "HTTP/1.1 -7 " + std::string(299 - 12, 'x'));
}

TEST_F(HttpReplyHeadTest, DefaultFieldsUnlessHeldAndTheChallengeFor401) {
  // The quotes in the realm must vanish, or they would close the quoted string of the challenge
  // early.
  CurrentWebRequestSettings().realm = "Sample \"db\"";
  HttpReplyContext context;
  // Null names let each default through, and a length of 12 brings both content fields.
  ASSERT_EQ(WriteHttpReplyHead(&buffer_, kHttp11, 401, nullptr, 12, nullptr, nullptr, &context),
            noErr);
  EXPECT_EQ(Written(),
            "HTTP/1.1 401 Authorization Required.\r\n"
            "Server: Q7_Ravelin_D/2004\r\n"
            "Date: Thu, 01 Jan 2004 09:05:03 GMT\r\n"
            "WWW-Authenticate: Basic realm=\"Sample db\"\r\n"
            "Content-Length: 12\r\n"
            "Content-type: text/xml\r\n"
            "\r\n");
  EXPECT_EQ(context.contentLength, 12);

  DisposeHandleBuffer(&buffer_);
  ASSERT_EQ(InitHandleBuffer(&buffer_, 0, 1), noErr);
  // "server" and "DATE" replace the defaults despite their letter case and go out as spelled here.
  // The empty name drops out with its value, and length 0 leaves out the content fields.
  const std::vector<std::string> names = {"server", "DATE", "", "X-Mine"};
  const std::vector<std::string> values = {"Other/1", "yesterday", "skipped", "v a l"};
  ASSERT_EQ(WriteHttpReplyHead(&buffer_, kHttp10, 200, nullptr, 0, &names, &values, nullptr),
            noErr);
  EXPECT_EQ(Written(),
            "HTTP/1.0 200 OK\r\n"
            "server: Other/1\r\n"
            "DATE: yesterday\r\n"
            "X-Mine: v a l\r\n"
            "\r\n");
}

// A method or a CGI script could otherwise split the reply into two.
TEST_F(HttpReplyHeadTest, AFieldHoldingALineEndIsDroppedAndLogged) {
  std::vector<std::string> logged;
  // The sink refers to a local vector, so it has to be taken out again before the test returns.
  platform::SetLogSink([&](platform::LogLevel, std::string_view m) { logged.emplace_back(m); });
  // The line end sits in a value, in a name, nowhere, and in a value as a bare LF.
  const std::vector<std::string> names = {"Set-Cookie", "X-A\r\nX-Injected", "X-Ok", "X-B"};
  const std::vector<std::string> values = {"a=1\r\n\r\n<html>", "1", "fine", "bare\nLF"};
  ASSERT_EQ(WriteHttpHeaderFields(&buffer_, 200, 0, &names, &values, nullptr), noErr);
  platform::SetLogSink({});
  const std::string head = Written();
  EXPECT_EQ(head.find("Set-Cookie"), head.npos);
  EXPECT_EQ(head.find("Injected"), head.npos);
  EXPECT_EQ(head.find("bare"), head.npos);
  // The empty line right after X-Ok shows that X-B, the field behind it, left nothing.
  EXPECT_NE(head.find("X-Ok: fine\r\n\r\n"), head.npos);
  // One warning for each of the three dropped fields.
  EXPECT_EQ(logged.size(), 3u);
}

}  // namespace
}  // namespace server
