/*
 * Drives the SOAP request handler and the fault writer in memory, without a connection, and checks
 * the bytes they leave in the reply buffer. Post builds an HTTP head, has the web process's
 * context parse it, places the body beside it and hands the same fields to HandleSoapRequest; the
 * reply is read back from those fields. The fault table calls WriteSoapFault directly, and the
 * status page test goes through what InstallSoapServer connects. The web settings outlive a test,
 * so the fixture saves them and puts them back.
 */
#include "server/services/soap/SoapServer.h"

#include <gtest/gtest.h>

#include <string>

#include "language/core/LanguageTestSupport.h"
#include "server/services/soap/SoapEnvelope.h"
#include "server/web/protocol/StatusPages.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {
namespace {

// A well-formed SOAP 1.1 call of Sum, which no test here publishes: a request that passes the
// earlier checks ends in the "No such function" fault.
const std::string kEnvelope11 =
    "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
    "<m:Sum xmlns:m=\"urn:t\"><a>1</a></m:Sum></S:Body></S:Envelope>";
// The same call with only the envelope's namespace changed, which is what makes the answer a SOAP
// 1.2 one.
const std::string kEnvelope12 =
    "<S:Envelope xmlns:S=\"http://www.w3.org/2003/05/soap-envelope\"><S:Body>"
    "<m:Sum xmlns:m=\"urn:t\"><a>1</a></m:Sum></S:Body></S:Envelope>";

// A web process's fields with a parsed head; the body waits in `carried`,
// where the body read takes it from without a connection.
class SoapServerTest : public language::test::LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    savedLimits_ = CurrentWebRequestSettings();
    savedSettings_ = CurrentWebSettings();
    web_.context = new VWebContext();
  }
  // The settings go back before the base fixture comes down, so a lowered maxBody or a cleared
  // vSoapAllow does not reach the next test.
  void TearDown() override {
    CurrentWebRequestSettings() = savedLimits_;
    CurrentWebSettings() = savedSettings_;
    LanguageFixture::TearDown();
  }
  // Posts `body` (declared `length` bytes, -1 its size) to `url`; the reply
  // buffer's bytes.
  std::string Post(const std::string& url, const std::string& body, SInt32 length = -1) {
    if (length < 0) length = SInt32(body.size());
    const std::string head = "POST " + url +
                             " HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(length) +
                             "\r\n\r\n";
    // Starts the request buffer anew, since the table test posts several times through the same
    // fields.
    EXPECT_EQ(InitHandleBuffer(&web_.request, 0, 0), noErr);
    EXPECT_EQ(PutBufferBytes(&web_.request, head.data(), SInt32(head.size())), noErr);
    EXPECT_TRUE(web_.context->ParseRequest(head.data(), SInt32(head.size())));
    web_.carried = body;
    OSErr readError = noErr;
    // The handler answers 0 for a refused request as well, so the outcome has to be read from the
    // reply and not from this result.
    EXPECT_EQ(HandleSoapRequest(web_, url, &readError), 0);
    return std::string(reinterpret_cast<const char*>(LockBufferData(&web_.reply)),
                       size_t(GetBufferLength(&web_.reply)));
  }

  WebTaskFields web_;
  WebRequestSettings savedLimits_;
  WebSettings savedSettings_;
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each row is refused at a different step, and the versions show the order: with SOAP off the
// answer is still in 1.2, so the envelope was parsed before the refusal, while the broken envelope
// is answered in 1.1 although its namespace says 1.2.
TEST_F(SoapServerTest, RequestsThatNeverReachAMethodAreFaults) {
  struct Case {
    const char* what;
    std::string url, body;
    SInt32 declared;  // -1: the body's size
    SInt32 soapAllowed;
    std::vector<std::string> parts;
  } cases[] = {
      {"not at the start",
       "/x/Q7SOAP",
       kEnvelope11,
       -1,
       1,
       {"<faultcode>SOAP-ENV:Client</faultcode>", "SOAP Urls must start with /Q7SOAP"}},
      {"no body", "/Q7SOAP", "", 0, 1, {"<faultstring>No XML was provided.</faultstring>"}},
      {"not well-formed, in 1.1 whatever it was",
       "/Q7SOAP",
       "<S:Envelope xmlns:S=\"http://www.w3.org/2003/05/soap-envelope\"><S:Body>",
       -1,
       1,
       {"<faultcode>SOAP-ENV:Client</faultcode>", "<faultstring>error at line 1, column"}},
      {"SOAP off, in the request's 1.2",
       "/Q7SOAP",
       kEnvelope12,
       -1,
       0,
       {"<SOAP-ENV:Value>SOAP-ENV:Receiver</SOAP-ENV:Value>",
        "<SOAP-ENV:Reason>SOAP is not activated on this Server.</SOAP-ENV:Reason>"}},
      {"no method published",
       "/Q7SOAP/",
       kEnvelope11,
       -1,
       1,
       {"<faultstring>No such function is published on this server.</faultstring>"}},
      {"no method element",
       "/Q7SOAP",
       "<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body/></S:Envelope>",
       -1,
       1,
       {"<faultstring>Bad Request.</faultstring>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one context, so what the previous head left in it is cleared before the next
    // one is parsed.
    web_.context->Reset();
    CurrentWebSettings().vSoapAllow = c.soapAllowed;
    const std::string reply = Post(c.url, c.body, c.declared);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the reply begins with the status line.
    EXPECT_EQ(reply.rfind("HTTP/1.1 500 Server Internal Error.\r\n", 0), 0u) << reply;
    for (const std::string& part : c.parts) EXPECT_TRUE(Has(reply, part)) << part << "\n" << reply;
    // Whichever step refused the request, no call may stay current once it has been answered.
    EXPECT_EQ(web_.soapContext, nullptr);
  }
}

TEST_F(SoapServerTest, ABodyAtTheLimitIsRefusedUnread) {
  // The limit equals the body's size exactly, which shows that equality is already too big: a body
  // has to be smaller than maxBody.
  CurrentWebRequestSettings().maxBody = SInt32(kEnvelope11.size());
  const std::string reply = Post("/Q7SOAP", kEnvelope11);
  EXPECT_TRUE(Has(reply, "<faultstring>Request too big. Processing denied.</faultstring>"))
      << reply;
  EXPECT_EQ(web_.carried, kEnvelope11) << "not a byte of the body was read";
}

TEST_F(SoapServerTest, FaultsInBothVersions) {
  SOAP_Handlers v12;
  // Version 1 selects the SOAP 1.2 form, as the Sender and Receiver codes in the table show; the
  // rows without a handler get 1.1.
  v12.version = 1;
  struct Case {
    const SOAP_Handlers* handler;
    SInt32 code;
    const char* text;
    SInt32 length;
    std::string part;
  } cases[] = {
      {nullptr, 1, "t", 0, "<faultcode>SOAP-ENV:VersionMismatch</faultcode>"},
      {nullptr, 2, "t", 0, "<faultcode>SOAP-ENV:MustUnderstand</faultcode>"},
      {nullptr, 3, "t", 0, "<faultcode>SOAP-ENV:Client</faultcode>"},
      {nullptr, 9, "t", 0, "<faultcode>SOAP-ENV:Server</faultcode>"},
      {&v12, 3, "t", 0, "<SOAP-ENV:Value>SOAP-ENV:Sender</SOAP-ENV:Value>"},
      {&v12, 4, "t", 0, "<SOAP-ENV:Value>SOAP-ENV:Receiver</SOAP-ENV:Value>"},
      {nullptr, 4, nullptr, 0, "<faultstring>Undefined error.</faultstring>"},
      {nullptr, 4, "a<b&c", 0, "<faultstring>a&lt;b&amp;c</faultstring>"},
      {nullptr, 4, "cut here", 3, "<faultstring>cut</faultstring>"},
      // Mac Roman 0x8E is an e with an acute accent: two bytes of UTF-8.
      {nullptr, 4, "caf\x8E", 0, "<faultstring>caf\xC3\xA9</faultstring>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    // Every row writes into the same reply buffer. The length check below holds only if the new
    // fault replaces the old one instead of following it.
    WriteSoapFault(web_, c.handler, c.code, c.text, c.length);
    const std::string reply(reinterpret_cast<const char*>(LockBufferData(&web_.reply)),
                            size_t(GetBufferLength(&web_.reply)));
    EXPECT_TRUE(Has(reply, c.part)) << reply;
    // The body begins 4 bytes after the start of the blank line's CR LF CR LF. Content-Length must
    // count converted bytes: the accented letter, one byte in Mac Roman, counts as 2.
    const size_t bodyAt = reply.find("\r\n\r\n") + 4;
    EXPECT_TRUE(Has(reply, "Content-Length: " + std::to_string(reply.size() - bodyAt) + "\r\n"));
    const std::string end = "</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>";
    // The envelope's closing tag must be the last thing in the buffer, with no terminating zero or
    // line end after it.
    EXPECT_EQ(reply.substr(reply.size() - end.size()), end);
  }
}

// Page 52 of a SOAP request is a server fault, not a page: the SOAP client
// reads a fault.
TEST_F(SoapServerTest, StatusPage52OfASoapRequestIsAServerFault) {
  InstallSoapServer();
  // Set by hand because this test parses no head that would mark the request as SOAP.
  web_.context->SetSoapRequest(true);
  web_.lastWebError = -1;  // nothing goes out: the reply buffer shows what would
  (void)SendStatusPage(web_, 52);
  RemoveSoapServer();
  const std::string reply(reinterpret_cast<const char*>(LockBufferData(&web_.reply)),
                          size_t(GetBufferLength(&web_.reply)));
  EXPECT_EQ(reply.rfind("HTTP/1.1 500 Server Internal Error.\r\n", 0), 0u) << reply;
  EXPECT_TRUE(Has(reply, "<faultcode>SOAP-ENV:Server</faultcode>")) << reply;
  // The reply counts as sent even though lastWebError held the bytes back.
  EXPECT_EQ(web_.replySent, 1);
}

}  // namespace
}  // namespace server
