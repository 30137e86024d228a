/*
 * Feeds literal HTTP heads to VWebContext and checks what its accessors give back: request line,
 * fields, limits, session suffix, credentials and form data. Many tests walk a table of rows and
 * parse each one into a context of its own, so no row sees what an earlier one left; the reset
 * test reuses one context on purpose. The settings and hooks are reached through global
 * references, and the fixture puts them back after each test. ParseHttpDate and
 * GetMultipartBoundary need neither, so their tests run without the fixture.
 */
#include "server/web/protocol/VWebContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Memory.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/WebRequestSettings.h"

namespace server {
namespace {

class WebContextTest : public ::testing::Test {
 protected:
  // The settings are copied by value, so a test may write through the reference and the copy still
  // holds the old values for TearDown.
  void SetUp() override { saved_ = CurrentWebRequestSettings(); }
  void TearDown() override {
    CurrentWebRequestSettings() = saved_;
    // The hooks are not saved but rebuilt from the struct's member initializers, so a hook that
    // was installed before the test is replaced by its default as well.
    CurrentWebRequestHooks() = WebRequestHooks{};
  }
  // The length is passed explicitly and the closing null is not counted, so the parser has to stop
  // at `length`. A head built from a literal lives until the call returns, which is long enough
  // for the parse.
  bool Parse(VWebContext& context, const std::string& head) {
    return context.ParseRequest(head.data(), SInt32(head.size()));
  }
  WebRequestSettings saved_;
};

// The blank after the word decides: "GET " with 4 bytes is a GET, while "GET" with 3 is not, and
// "GETX" fails because its fourth byte is a letter. "POST" and "HEAD" likewise need a fifth byte.
TEST_F(WebContextTest, MethodCodes) {
  const struct {
    const char* text;
    SInt16 method;
  } cases[] = {
      {"GET / HTTP/1.0", kWebMethodGet},
      {"get / HTTP/1.0", kWebMethodGet},
      {"GETX / HTTP/1.0", kWebMethodOther},
      {"POST", kWebMethodOther},
      {"POST /", kWebMethodPost},
      {"HEAD /", kWebMethodHead},
      {"HEAD", kWebMethodOther},
      {"PUT /", kWebMethodOther},
      {"GET ", kWebMethodGet},
      {"GET", kWebMethodOther},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseHttpMethod(c.text, SInt32(std::strlen(c.text))), c.method) << c.text;
}

TEST_F(WebContextTest, RequestLines) {
  const struct {
    const char* head;
    bool valid;
    SInt16 method;
    // The major digit is in the high byte and the minor digit in the next four bits: 1.0 is 0x100,
    // 1.1 is 0x110 and 0.9 is 0x090. "HTTP/1.10" does not pass for 1.1.
    SInt16 version;
    const char* path;
    const char* query;
  } cases[] = {
      {"GET /index.html HTTP/1.0\r\n\r\n", true, kWebMethodGet, 0x100, "/index.html", ""},
      {"get /a%20b/c+d?x=%41&y HTTP/1.1\r\n\r\n", true, kWebMethodGet, 0x110, "/a b/c d",
       "x=%41&y"},
      {"GETX /p HTTP/0.9\r\n\r\n", true, kWebMethodOther, 0x090, "/p", ""},
      {"OPTIONS * HTTP/1.1\r\n\r\n", true, kWebMethodOther, 0x110, "*", ""},
      {"GET http://host:80/where?q HTTP/1.0\r\n\r\n", true, kWebMethodGet, 0x100, "/where", "q"},
      {"GET http://user:pw@host/in HTTP/1.0\r\n\r\n", true, kWebMethodGet, 0x100, "/in", ""},
      {"GET /go/http://x/y HTTP/1.0\r\n\r\n", true, kWebMethodGet, 0x100, "/go/http://x/y", ""},
      // The text after a blank inside the URL is taken as the version.
      {"GET /a b HTTP/1.0\r\n\r\n", false, kWebMethodInvalid, 0, nullptr, nullptr},
      {"GET / HTTP/1.2\r\n\r\n", false, kWebMethodInvalid, 0, nullptr, nullptr},
      {"GET / HTTP/1.10\r\n\r\n", false, kWebMethodInvalid, 0, nullptr, nullptr},
      {"GET / http/1.0\r\n\r\n", false, kWebMethodInvalid, 0, nullptr, nullptr},
      {"GET /\r\n\r\n", false, kWebMethodInvalid, 0, nullptr, nullptr},
      {"GET \x01/ HTTP/1.0\r\n\r\n", false, kWebMethodInvalid, 0, nullptr, nullptr},
      {"GET / HTTP/1.0", false, kWebMethodInvalid, 0, nullptr, nullptr},
      {"", false, kWebMethodInvalid, 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    VWebContext context;
    EXPECT_EQ(Parse(context, c.head), c.valid) << c.head;
    EXPECT_EQ(context.RequestLineValid(), c.valid) << c.head;
    // Checked for the invalid rows too: a line that starts with a good "GET " but fails later must
    // still leave the method at kWebMethodInvalid.
    EXPECT_EQ(context.GetMethod(), c.method) << c.head;
    // Invalid rows hold null for path and query, and comparing a std::string with a null pointer
    // is undefined, so the loop must leave before those checks.
    if (!c.valid) continue;
    EXPECT_EQ(context.GetVersion(), c.version) << c.head;
    EXPECT_EQ(context.ReplyHead().GetVersion(), c.version) << c.head;
    EXPECT_EQ(context.GetPath(), c.path) << c.head;
    EXPECT_EQ(context.GetQuery(), c.query) << c.head;
  }
}

// In the query "a+b%41" the plus becomes a blank and %41 becomes "A". The full URL is built from
// the decoded query, so it can't be split or sent again as if it were the raw one.
TEST_F(WebContextTest, QueryIsKeptRawAndDecodedAndTheFullUrlJoinsThem) {
  VWebContext context;
  ASSERT_TRUE(Parse(context, "GET /f?a+b%41 HTTP/1.0\r\n\r\n"));
  EXPECT_TRUE(context.HasQuery());
  EXPECT_EQ(context.GetQuery(), "a+b%41");
  EXPECT_EQ(context.GetDecodedQuery(), "a bA");
  EXPECT_EQ(context.GetFullUrl(), "/f?a bA");
  EXPECT_EQ(context.GetMethodToken(), "GET");
}

TEST_F(WebContextTest, HeaderFields) {
  // With 160 more bytes the next colon comes 177 bytes after the start of the field line, beyond
  // the 150 that are searched; without them it comes after 17.
  const std::string padding(160, 'x');
  const struct {
    std::string head;
    bool valid;
    SInt32 fields;
  } cases[] = {
      {"GET / HTTP/1.0\r\nHost: a\r\nAccept: text/html,  */*  \r\n\r\n", true, 2},
      {"GET / HTTP/1.0\r\n\r\n", true, 0},
      // A first line without a colon: invalid when a colon follows within
      // 150 bytes, else a head without fields.
      {"GET / HTTP/1.0\r\nNoColonHere\r\nHost: a\r\n\r\n", false, 0},
      {"GET / HTTP/1.0\r\nNoColonHere" + padding + "\r\nHost: a\r\n\r\n", true, 0},
      {"GET / HTTP/1.0\r\nHost : a\r\n\r\n", false, 0},
      {"GET / HTTP/1.0\r\nHost: a\r\n", false, 0},
      {"GET / HTTP/1.0\r\n: a\r\n\r\n", false, 0},
  };
  for (const auto& c : cases) {
    VWebContext context;
    EXPECT_EQ(Parse(context, c.head), c.valid) << c.head;
    if (c.valid) {
      EXPECT_EQ(context.CountHeaderFields(), c.fields) << c.head;
    }
  }
  VWebContext context;
  ASSERT_TRUE(Parse(context, cases[0].head));
  std::string value;
  ASSERT_TRUE(context.HasHeaderField("accept", &value));
  // The blank after the colon is dropped, but the inner and trailing blanks are kept as sent, so a
  // caller that compares values must trim them itself.
  EXPECT_EQ(value, "text/html,  */*  ");
  Handle h = context.GetHeaderField("HOST");
  ASSERT_NE(h, nullptr);
  // The handle holds the bare bytes without a closing null, so its size is the only measure of the
  // text. The caller owns it and disposes it.
  EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "a");
  DisposeHandle(h);
  EXPECT_EQ(context.GetHeaderField("Cookie"), nullptr);
  std::string name;
  ASSERT_TRUE(context.GetHeaderFieldAt(1, &name, &value));
  EXPECT_EQ(name, "Accept");
  // Indexes start at 0, so with two fields index 2 is the first one past the end.
  EXPECT_FALSE(context.GetHeaderFieldAt(2, &name, &value));
}

// HTTP/1.1 keeps the connection unless "close" is among the tokens, and 1.0 closes it unless
// Keep-Alive is asked. A refused length reads as -1, the same as no length at all, so only
// IsRefused tells the two apart. 99999999999 does not fit an SInt32 and must not wrap into a
// plausible length; 33554433 is 32 MB plus one byte.
TEST_F(WebContextTest, KeepAliveAskedAndContentLength) {
  const struct {
    const char* head;
    bool keepAlive;
    SInt32 length;
    bool refused;
  } cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", false, -1, false},
      {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true, -1, false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, -1, false},
      {"GET / HTTP/1.1\r\n\r\n", true, -1, false},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false, -1, false},
      {"GET / HTTP/1.1\r\nConnection: Upgrade, Close\r\n\r\n", false, -1, false},
      {"POST / HTTP/1.0\r\nContent-Length: 12\r\n\r\n", false, 12, false},
      {"POST / HTTP/1.0\r\nContent-Length:  0 \r\n\r\n", false, 0, false},
      {"POST / HTTP/1.0\r\nContent-Length: -1\r\n\r\n", false, -1, true},
      {"POST / HTTP/1.0\r\nContent-Length: 12abc\r\n\r\n", false, -1, true},
      {"POST / HTTP/1.0\r\nContent-Length: 99999999999\r\n\r\n", false, -1, true},
      {"POST / HTTP/1.0\r\nContent-Length:\r\n\r\n", false, -1, true},
      {"POST / HTTP/1.0\r\nContent-Length: 33554433\r\n\r\n", false, -1, true},
  };
  for (const auto& c : cases) {
    VWebContext context;
    Parse(context, c.head);
    EXPECT_EQ(context.KeepAliveAsked(), c.keepAlive) << c.head;
    EXPECT_EQ(context.GetContentLength(), c.length) << c.head;
    EXPECT_EQ(context.IsRefused(), c.refused) << c.head;
  }
  // 'rmax' below the body limit decides.
  CurrentWebRequestSettings().maxRequest = 100;
  // 101 is one byte over the setting, though far below the limit that applied to the rows above.
  VWebContext context;
  Parse(context, "POST / HTTP/1.0\r\nContent-Length: 101\r\n\r\n");
  EXPECT_TRUE(context.IsRefused());
}

// Heads a proxy in front could read otherwise: refused with the status of
// their reason. Equal lengths are one; a bare LF ends a line as CR LF does.
TEST_F(WebContextTest, HeadsOpenToTwoReadingsAreRefusedWithTheirStatus) {
  const struct {
    const char* head;
    // 0 means not refused. A transfer coding outweighs a valid Content-Length: the row with both
    // answers 411 and gives no length.
    SInt16 status;
    // When a second length differs, the first one is withdrawn as well, whichever is larger: 5
    // then 6 and 6 then 5 both end at -1.
    SInt32 length;
  } cases[] = {
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", 0, 5},
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400, -1},
      {"GET / HTTP/1.1\r\nContent-Length: 6\r\nContent-Length: 5\r\n\r\n", 400, -1},
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: x\r\n\r\n", 400, -1},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411, -1},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked \r\n\r\n", 411, -1},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 411, -1},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", 400, -1},
      {"POST / HTTP/1.1\r\nContent-Length: 33554433\r\n\r\n", 413, -1},
      {"GET / HTTP/1.1\rHost: a\r\n\r\n", 400, -1},
      {"GET / HTTP/1.1\r\nHost: a\rContent-Length: 5\r\n\r\n", 400, -1},
      {"GET / HTTP/1.1\nHost: a\nContent-Length: 7\n\n", 0, 7},
      {"GET / HTTP/1.1\r\nHost: a\nContent-Length: 7\r\n\n", 0, 7},
  };
  for (const auto& c : cases) {
    VWebContext context;
    (void)Parse(context, c.head);
    EXPECT_EQ(context.RefusalStatus(), c.status) << c.head;
    EXPECT_EQ(context.GetContentLength(), c.length) << c.head;
  }
}

// A browser sends a few dozen fields; a head of thousands only holds memory.
TEST_F(WebContextTest, MoreThanAHundredFieldsAreRefused) {
  // Both sides of kMaxRequestFields: 100 fields still parse, and the 101st makes ParseRequest
  // answer false and sets the refusal. The names are numbered, so repeated fields play no part.
  for (int count : {100, 101}) {
    std::string head = "GET / HTTP/1.0\r\n";
    for (int i = 0; i < count; ++i) head += "X-" + std::to_string(i) + ": v\r\n";
    head += "\r\n";
    VWebContext context;
    EXPECT_EQ(Parse(context, head), count == 100) << count;
    EXPECT_EQ(context.IsRefused(), count == 101) << count;
  }
}

// The hook is a plain function pointer, which a capturing lambda can't convert to. Only key 123
// has a live process, number 7; other keys get 0.
SInt32 FindSessionForTest(SInt32 key) { return key == 123 ? 7 : 0; }

TEST_F(WebContextTest, SessionSuffix) {
  // Must be set before Parse: the lookup runs while the head is parsed, and GetSessionIndex only
  // returns the stored result.
  CurrentWebRequestHooks().findSessionProcess = FindSessionForTest;
  const struct {
    const char* head;
    const char* path;
    SInt32 key, counter, index;
    // The URL carries the vertical position first: "?10,20" gives clickY 10 and clickX 20. %23%23
    // decodes to "##", which starts the suffix, and in "##123.4" the key is 123 and the page
    // counter 4. The path ends before the "##".
    SInt16 clickX, clickY;
  } cases[] = {
      {"GET /a/b/%23%23123.4?10,20 HTTP/1.0\r\n\r\n", "/a/b/", 123, 4, 7, 20, 10},
      {"GET /a/%23%23-2 HTTP/1.0\r\n\r\n", "/a/", -2, 0, 0, -1, -1},
      {"GET /x/%23%2399.5 HTTP/1.0\r\n\r\n", "/x/", 99, 5, 0, -1, -1},
      {"GET /plain HTTP/1.0\r\n\r\n", "/plain", -2, 0, 0, -1, -1},
  };
  for (const auto& c : cases) {
    VWebContext context;
    ASSERT_TRUE(Parse(context, c.head)) << c.head;
    EXPECT_EQ(context.GetPath(), c.path) << c.head;
    EXPECT_EQ(context.GetSessionKey(), c.key) << c.head;
    EXPECT_EQ(context.GetPageCounter(), c.counter) << c.head;
    EXPECT_EQ(context.GetSessionIndex(), c.index) << c.head;
    EXPECT_EQ(context.GetClickX(), c.clickX) << c.head;
    EXPECT_EQ(context.GetClickY(), c.clickY) << c.head;
  }
}

std::string AuthorizationRequestHead(const std::string& value) {
  return "GET / HTTP/1.0\r\nAuthorization: " + value + "\r\n\r\n";
}

// The scheme is matched in any letter case, and blanks around the encoded text and words after it
// are ignored. Without a colon in the decoded text both name and password stay empty, while
// ":secret" gives an empty name with a password.
TEST_F(WebContextTest, BasicCredentials) {
  const struct {
    std::string value;
    const char* user;
    const char* password;
  } cases[] = {
      {"Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Aladdin", "open sesame"},
      {"  bAsIc   QWxhZGRpbjpvcGVuIHNlc2FtZQ== trailing", "Aladdin", "open sesame"},
      {"Basic bm9jb2xvbg==", "", ""},  // "nocolon"
      {"Basic ***notbase64***", "", ""},
      {"Digest QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "", ""},
      // 40 letters, a colon, 40 digits: both cut to 31.
      {"Basic "
       "YWJjZGVmZ2hpamFiY2RlZmdoaWphYmNkZWZnaGlqYWJjZGVmZ2hpajoxMjM0NTY3ODkwMTIzNDU2Nzg5MDEyMzQ1Njc"
       "4OTAxMjM0NTY3ODkw",
       "abcdefghijabcdefghijabcdefghija", "1234567890123456789012345678901"},
      {"Basic OnNlY3JldA==", "", "secret"},  // ":secret"
  };
  for (const auto& c : cases) {
    VWebContext context;
    ASSERT_TRUE(Parse(context, AuthorizationRequestHead(c.value))) << c.value;
    // True even for the Digest and undecodable rows, so it does not promise that a name or
    // password can be had.
    EXPECT_TRUE(context.HasCredentials());
    EXPECT_EQ(context.GetUserName(), c.user) << c.value;
    EXPECT_EQ(context.GetPassword(), c.password) << c.value;
    unsigned char name[32];
    context.CopyUserName(name);
    // The buffer is a Pascal string: byte 0 holds the length and the text follows. With 32 bytes
    // that leaves room for 31, the length at which names are cut.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.user);
  }
  VWebContext none;
  ASSERT_TRUE(Parse(none, "GET / HTTP/1.0\r\n\r\n"));
  EXPECT_FALSE(none.HasCredentials());
  EXPECT_EQ(none.GetUserName(), "");
}

TEST_F(WebContextTest, ResetKeepsTheRequestCountAndAsksCredentialsAgain) {
  VWebContext context;
  ASSERT_TRUE(Parse(context, AuthorizationRequestHead("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==")));
  // Asking for the name before the reset matters: it makes the context decode and keep the
  // credentials, so a reset that forgot them would show as "Aladdin" in the second request.
  EXPECT_EQ(context.GetUserName(), "Aladdin");
  context.ReplyHead().SetStatus(404);
  // The context takes over the handle, so the test must not dispose it.
  context.ReplaceHandle(VWebContext::Slot::kBody, NewHandle(4));
  context.Reset();
  EXPECT_EQ(context.GetRequestCount(), 1);
  EXPECT_EQ(context.GetVersion(), 0x100);
  EXPECT_EQ(context.GetContentLength(), -1);
  EXPECT_EQ(context.GetClickX(), -1);
  EXPECT_EQ(context.ReplyHead().GetStatus(), 200);
  EXPECT_EQ(context.GetHandle(VWebContext::Slot::kBody), nullptr);
  ASSERT_TRUE(Parse(context, "GET / HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(context.GetUserName(), "");
  EXPECT_EQ(context.GetRequestCount(), 2);
}

// SOAP paths are matched exactly and with regard to case. A trailing slash is allowed, and "/DOC/"
// is accepted after the WSDL path but "/DOC" is not after the SOAP path.
TEST_F(WebContextTest, SoapKindAndFormData) {
  const struct {
    const char* path;
    SInt16 kind;
  } cases[] = {{"/Q7SOAP", 1},  {"/Q7SOAP/", 1}, {"/Q7WSDL", 1},    {"/Q7WSDL/DOC/", 1},
               {"/Q7WSDLX", 0}, {"/q7soap", 0},  {"/Q7SOAP/DOC", 0}};
  for (const auto& c : cases) {
    VWebContext context;
    ASSERT_TRUE(Parse(context, std::string("POST ") + c.path + " HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(context.GetSoapKind(), c.kind) << c.path;
  }
  VWebContext get;
  ASSERT_TRUE(Parse(get, "GET /f?a=1 HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(get.GetFormData(), "a=1");
  VWebContext post;
  // The query a=1 is there to be ignored: for a POST the form data comes from the body.
  ASSERT_TRUE(Parse(post, "POST /f?a=1 HTTP/1.0\r\n\r\n"));
  Handle body = NewHandle(3);
  std::memcpy(*body, "b=2", 3);
  post.ReplaceHandle(VWebContext::Slot::kBody, body);
  EXPECT_EQ(post.GetFormData(), "b=2");
  const std::string head = "POST /f HTTP/1.0\r\n\r\n";
  // The head comes from the caller's bytes, not from the parsed request: this one has no query
  // although the parsed URL did, and the text follows the bytes passed in.
  EXPECT_EQ(post.GetRequestText(head.data(), SInt32(head.size())), head + "b=2");
}

TEST(HttpDateParsingTest, OnlyTheRfc1123Form) {
  DateTimeRec date{};
  ASSERT_TRUE(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", &date));
  EXPECT_EQ(date.year, 1994);
  EXPECT_EQ(date.month, 11);
  EXPECT_EQ(date.day, 6);
  EXPECT_EQ(date.hour, 8);
  EXPECT_EQ(date.minute, 49);
  EXPECT_EQ(date.second, 37);
  // Days of the week count from 1 for Sunday.
  EXPECT_EQ(date.dayOfWeek, 1);
  EXPECT_TRUE(ParseHttpDate("thu, 01 jan 2004 09:05:03 GMT", &date));
  // The rows break one rule each: other date forms, an unknown day or month name, year 0, a sign
  // in place of a digit, which keeps the positions intact, and a text cut off before the time.
  for (const char* bad :
       {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
        "Xyz, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nox 1994 08:49:37 GMT",
        "Sun, 06 Nov 0000 08:49:37 GMT", "Sun, 06 Nov 1994 -8:49:37 GMT", "Sun, 06 Nov 1994"})
    EXPECT_FALSE(ParseHttpDate(bad, &date)) << bad;
}

TEST(MultipartBoundaryTest, FoundBetweenTheEqualsAndTheReturn) {
  const std::string head =
      "POST / HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=----xyz\r\n\r\n";
  Handle boundary = GetMultipartBoundary(head.data(), SInt32(head.size()));
  ASSERT_NE(boundary, nullptr);
  EXPECT_EQ(std::string(*boundary, size_t(GetHandleSize(boundary))), "----xyz");
  DisposeHandle(boundary);
  // The longest boundary accepted is 255 bytes; at 256 the answer is null rather than a shortened
  // boundary, which would not match the parts of the body.
  for (size_t size : {size_t(255), size_t(256)}) {
    const std::string longHead =
        "POST / HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=" + std::string(size, 'b') +
        "\r\n\r\n";
    Handle h = GetMultipartBoundary(longHead.data(), SInt32(longHead.size()));
    EXPECT_EQ(h != nullptr, size < 256) << size;
    if (h != nullptr) DisposeHandle(h);
  }
  // The rows lack in turn the multipart type, the "=" and the closing CR. Without the CR the
  // boundary may be incomplete, so the end of the head does not count as its end.
  for (const char* bad : {"POST / HTTP/1.0\r\nContent-Type: text/plain\r\n\r\n",
                          "POST / HTTP/1.0\r\nContent-Type: multipart/form-data\r\n\r\n",
                          "POST / HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=x"})
    EXPECT_EQ(GetMultipartBoundary(bad, SInt32(std::strlen(bad))), nullptr) << bad;
}

}  // namespace
}  // namespace server
