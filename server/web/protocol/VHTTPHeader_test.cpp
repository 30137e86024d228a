/*
 * Checks the reply head from outside: status and fields go in through the setters or
 * ParseReplyHead, and the outcome is read from the written text or the getters. A manual clock
 * makes the "Date" field predictable, and the resource file supplies the character set names. The
 * clock and the chosen character set live outside the fixture, so TearDown puts both back for the
 * next test.
 */
#include "server/web/protocol/VHTTPHeader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Clock.h"
#include "platform/Resources.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {
namespace {

class HttpHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    // Counted from the start of 1970, this is 1 January 2004, 09:05:03 GMT, the time in the "Date"
    // field expected below.
    clock_.SetUnixSeconds(1072947903);
    // The character set names are the application's resources.
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resourceFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resourceFile_, 0);
  }
  void TearDown() override {
    // TearDown also runs after an assertion in SetUp has failed, when the file may not be open.
    if (resourceFile_ > 0) CloseResFile(resourceFile_);
    // The clock is a member of the fixture and is destroyed with it, so the platform must stop
    // pointing at it.
    platform::SetClock(nullptr);
    ResetWebCharacterSets();
  }
  // Takes the head by plain reference because writing changes it: pseudo-fields are removed and
  // defaults are added. The text is copied out before the buffer is disposed.
  std::string Written(VHTTPHeader& head) {
    HandleBuffer buffer;
    EXPECT_EQ(InitHandleBuffer(&buffer, 0, 1), noErr);
    EXPECT_EQ(head.WriteReplyHead(&buffer), noErr);
    std::string text(reinterpret_cast<const char*>(LockBufferData(&buffer)),
                     size_t(GetBufferLength(&buffer)));
    DisposeHandleBuffer(&buffer);
    return text;
  }
  platform::ManualClock clock_;
  SInt16 resourceFile_ = 0;
};

// The reason phrase follows from the number and not from the field's text: "404 Not here" goes out
// as "404 Not Found". "gone" has no number, reads as 0 and so becomes 500. The version "HTTP/1.2"
// is not one of the two older ones, so it is written as 1.1.
TEST_F(HttpHeaderTest, PseudoFieldsBecomeTheStatusLineAndNeverReachTheWire) {
  const struct {
    const char* name;
    const char* value;
    SInt32 status;
    SInt16 version;
    const char* statusLine;
  } cases[] = {
      {"Status", "404 Not here", 200, 0x110, "HTTP/1.1 404 Not Found\r\n"},
      {"Status", "gone", 200, 0x110, "HTTP/1.1 500 Server Internal Error.\r\n"},
      {"X-STATUS", "403", 200, 0x100, "HTTP/1.0 403 Forbidden.\r\n"},
      {"x-status", "0", 200, 0x100, "HTTP/1.0 500 Server Internal Error.\r\n"},
      {"X-VERSION", "HTTP/1.2", 200, 0x100, "HTTP/1.1 200 OK\r\n"},
      {"X-VERSION", "HTTP/1.0", 200, 0x110, "HTTP/1.0 200 OK\r\n"},
      {"X-VERSION", "HTTP/0.9", 200, 0x110, "HTTP/0.9 200 OK\r\n"},
      {"Location", "/elsewhere", 200, 0x110, "HTTP/1.1 302 Redirect.\r\n"},
      {"Location", "/elsewhere", 301, 0x110, "HTTP/1.1 301 Moved Permanently.\r\n"},
  };
  for (const auto& c : cases) {
    VHTTPHeader head;
    head.SetVersion(c.version);
    head.SetStatus(c.status);
    head.SetField(c.name, c.value, true);
    const std::string text = Written(head);
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), c.statusLine) << c.name << " " << c.value;
    const bool pseudo = std::string(c.name) != "Location";
    // One comparison serves both kinds: a pseudo-field must be absent from the text, and
    // "Location" must be present.
    EXPECT_EQ(text.find(std::string(c.name) + ":") == text.npos, pseudo) << text;
  }
}

TEST_F(HttpHeaderTest, DefaultsOfTheWrittenHead) {
  VHTTPHeader plain;
  EXPECT_EQ(Written(plain),
            "HTTP/1.0 200 OK\r\nServer: Q7_Ravelin_D/2004\r\n"
            "Date: Thu, 01 Jan 2004 09:05:03 GMT\r\n\r\n");

  // A length of 0 counts as no body, so no default type is added.
  VHTTPHeader empty;
  empty.SetContentLength(0);
  EXPECT_EQ(Written(empty).find("Content-Type"), std::string::npos);

  VHTTPHeader sized;
  sized.SetContentLength(12);
  const std::string text = Written(sized);
  EXPECT_NE(text.find("Content-Length: 12\r\n"), text.npos);
  EXPECT_NE(text.find("Content-Type: text/html\r\n"), text.npos);
  EXPECT_EQ(text.find("Content-type: text/xml"), text.npos);

  // A "Server" or "Date" of the caller's own takes the place of the default, and the fields come
  // out in the order in which they were set.
  VHTTPHeader own;
  own.SetField("Server", "Mine", true);
  own.SetField("Date", "today", true);
  own.SetField("Content-Type", "image/gif", true);
  own.SetContentLength(3);
  EXPECT_EQ(Written(own),
            "HTTP/1.0 200 OK\r\nServer: Mine\r\nDate: today\r\nContent-Type: image/gif\r\n"
            "Content-Length: 3\r\n\r\n");
}

TEST_F(HttpHeaderTest, FieldsAreSetReplacedAndRemovedWithoutRegardToCase) {
  VHTTPHeader head;
  head.SetField("X-A", "1", true);
  // Without replace, an existing field keeps its value, even when the name is written in another
  // case.
  head.SetField("x-a", "2", false);
  std::string value;
  ASSERT_TRUE(head.GetField("X-a", &value));
  EXPECT_EQ(value, "1");
  head.SetField("X-A", "3", true);
  ASSERT_TRUE(head.GetField("X-A", &value));
  EXPECT_EQ(value, "3");
  head.RemoveField("X-A");
  EXPECT_FALSE(head.HasField("X-A"));
  EXPECT_EQ(head.GetContentLength(), 0);
  head.SetStatus(0);
  EXPECT_EQ(head.GetStatus(), 500);
}

TEST_F(HttpHeaderTest, ChunkedAndItsDowngrade) {
  VHTTPHeader head;
  head.SetVersion(0x110);
  head.SetChunked();
  EXPECT_TRUE(head.IsChunked());
  // At HTTP/1.1 the downgrade refuses and must leave the reply chunked, as the next two steps rely
  // on it.
  EXPECT_FALSE(head.DowngradeChunked());
  head.SetVersion(0x100);
  EXPECT_TRUE(head.DowngradeChunked());
  EXPECT_FALSE(head.IsChunked());
  EXPECT_FALSE(head.HasField("Transfer-Encoding"));
  // Here SetChunked is not called, so only the field's value can give the answer.
  VHTTPHeader byField;
  byField.SetField("Transfer-Encoding", "Chunked", true);
  EXPECT_TRUE(byField.IsChunked());
}

// The used count ends behind the empty line: in the first case 19 bytes of status line, 8 of field
// and 2 of empty line make 29. A version of 2.0 counts as a parsed line but changes neither status
// nor version. Text that is no head uses 0 bytes, so the whole of it remains body.
TEST_F(HttpHeaderTest, ParseReplyHeadTakesAStatusLineAndFields) {
  const struct {
    std::string bytes;
    SInt32 used;
    SInt32 status;
    SInt16 version;
    bool parsed;
  } cases[] = {
      {"HTTP/1.0 404 Nope\r\nX-A: 1\r\n\r\nbody", 29, 404, 0x100, true},
      {"http/1.1  201 Made\r\n\r\nbody", 22, 201, 0x110, true},
      {"HTTP/2.0 404 Nope\r\n\r\nbody", 21, 200, 0x110, true},
      {"X-B: 2\r\n\r\nbody", 10, 200, 0x110, false},
      {"<html>no head here</html>", 0, 200, 0x110, false},
      {"<a href=\"http://x\">link</a>", 0, 200, 0x110, false},
  };
  for (const auto& c : cases) {
    VHTTPHeader head;
    // Set to 1.1 beforehand, so that a version taken from the head can be told from one left
    // alone.
    head.SetVersion(0x110);
    EXPECT_EQ(head.ParseReplyHead(c.bytes.data(), SInt32(c.bytes.size())), c.used) << c.bytes;
    EXPECT_EQ(head.GetStatus(), c.status) << c.bytes;
    EXPECT_EQ(head.GetVersion(), c.version) << c.bytes;
    EXPECT_EQ(head.StatusLineParsed(), c.parsed) << c.bytes;
  }
  VHTTPHeader head;
  const std::string bytes = "HTTP/1.0 200 OK\r\nX-A: 1\r\n\r\n";
  head.ParseReplyHead(bytes.data(), SInt32(bytes.size()));
  std::string value;
  ASSERT_TRUE(head.GetField("X-A", &value));
  EXPECT_EQ(value, "1");
}

// Set 4 has no name, so no "Content-Type" may appear at all.
TEST_F(HttpHeaderTest, HtmlContentTypeNamesTheCharacterSet) {
  const struct {
    SInt32 set;
    const char* type;
  } cases[] = {{0, "text/html;Charset=ISO-8859-1"},
               {1, "text/html;Charset=Shift_JIS"},
               {5, "text/html;Charset=windows-1252"},
               {4, nullptr}};
  for (const auto& c : cases) {
    WebCharacterSets().charSet = c.set;
    VHTTPHeader head;
    head.SetHtmlContentType(true);
    std::string value;
    EXPECT_EQ(head.GetField("Content-Type", &value), c.type != nullptr) << c.set;
    if (c.type != nullptr) {
      EXPECT_EQ(value, c.type);
    }
  }
}

}  // namespace
}  // namespace server
