// The SOAP client commands as methods run them: the request each call puts
// on the wire (checked by xmllint too) and what replies, faults and failures
// leave in variables, OK and SOAP CALL ERROR. The server is scripted at the
// connection: the client's own HTTP code writes and reads every byte.
#include "server/services/soap/SoapClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "language/core/LangArrays.h"
#include "server/services/soap/HttpClient.h"
#include "server/services/soap/ScriptedHttpChannel.h"
#include "server/services/soap/SoapClientCommands.h"
#include "server/services/xml/XmlTestSupport.h"

namespace server {
namespace {

using language::test::MakeBoolean;
using language::test::MakeLongint;
using language::test::MakeText;
using language::test::MakeTextArray;

// Declares the SOAP-ENV, xsd and xsi prefixes but not SOAP-ENC, so a body that uses array
// attributes has to declare that prefix itself.
std::string SoapReply11(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<SOAP-ENV:Body>" +
         body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Each extra field must bring its own line end, since Content-Length is joined directly after
// them. The length is computed from the body, so a malformed body still arrives whole and fails in
// the XML reader, not in the HTTP code.
std::string HttpReplyOf(const std::string& statusLine, const std::string& body,
                        const std::string& fields = "") {
  return statusLine + "\r\n" + fields + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// Each child element passed in results becomes one result of the call, under its own name.
std::string EchoReply(const std::string& results) {
  return HttpReplyOf("HTTP/1.1 200 OK", SoapReply11("<m:EchoResponse xmlns:m=\"urn:ns\">" +
                                                    results + "</m:EchoResponse>"));
}

// A fault as a SOAP 1.1 server sends it: status 500 with a well-formed envelope. The reader finds
// "server" in the code, which SOAP CALL ERROR(3) later gives as "Server Fault".
const std::string kFaultReply =
    HttpReplyOf("HTTP/1.1 500 Internal Server Error",
                SoapReply11("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                            "<faultstring>the service broke</faultstring></SOAP-ENV:Fault>"));

class SoapClientTest : public xml::test::XmlCommandFixture {
 protected:
  void SetUp() override {
    XmlCommandFixture::SetUp();
    // HTTP settings outlive a single client, so they are reset both before and after a test to
    // keep one test's values from reaching the next.
    ResetHttpClientSettings();
    RegisterSoapClientCommands();
  }
  void TearDown() override {
    ResetHttpClientSettings();
    XmlCommandFixture::TearDown();
  }
  // Runs a line whose only error may be the client's own (9910 to 9914).
  void SoapLine(const std::string& text) {
    SCOPED_TRACE(text);
    // The range check lets the tests provoke client errors on purpose while an error of any other
    // kind still fails them. Taking the error afterwards keeps it from being counted against the
    // next line.
    const SInt16 error = Run(text);
    EXPECT_TRUE(error == 0 || (error >= kSoapErrFault && error <= kSoapErrValue)) << error;
    (void)TakeError();
  }
  // Runs SOAP CALL and answers OK.
  SInt32 Call(const std::string& action = "urn:act", const std::string& mode = "") {
    SoapLine("SOAP CALL(\"http://svc.test/soap\";\"" + action + "\";\"Echo\";\"urn:ns\"" +
             (mode.empty() ? "" : ";" + mode) + ")");
    return OK();
  }
  // Every kind is read back as text, so codes and statuses are compared as strings such as "9914"
  // or "0".
  std::string Info(int kind) {
    Line("vInfo:=SOAP CALL ERROR(" + std::to_string(kind) + ")");
    return Text("vInfo");
  }
  // The last request's head and body.
  std::string SentHead() {
    const std::string& sent = server_.last().sent;
    // The four characters added keep the blank line that ends the head, so even the last field can
    // be searched for together with its line end.
    return sent.substr(0, sent.find("\r\n\r\n") + 4);
  }
  std::string SentBody() {
    const std::string& sent = server_.last().sent;
    return sent.substr(sent.find("\r\n\r\n") + 4);
  }
  // xmllint's verdict on the last request's envelope.
  bool SentBodyIsWellFormed() {
    const std::string path = WritePath("sent.xml", SentBody());
    // xmllint exits with 0 when the file parses; its messages are discarded because the exit code
    // alone is the verdict.
    return Shell("xmllint --noout '" + path + "' 2>/dev/null") == 0;
  }
  ScriptedHttpServer server_;
};

TEST_F(SoapClientTest, TheRequestEnvelopeFollowsVersionAndParameters) {
  // A single scripted reply serves all five calls of this test, which looks at what is sent and
  // not at what comes back.
  server_.replies = {EchoReply("")};
  // No parameters: the empty method element.
  ASSERT_EQ(Call(), 1);
  EXPECT_NE(SentBody().find("<SOAP-ENV:Body>\n<mns:Echo xmlns:mns=\"urn:ns\">\n</mns:Echo>\n"
                            "</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>"),
            std::string::npos)
      << SentBody();
  EXPECT_NE(SentHead().find("Content-Type: text/xml; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(SentHead().find("SoapAction: \"urn:act\"\r\n"), std::string::npos);
  EXPECT_TRUE(SentBodyIsWellFormed());
  ASSERT_EQ(Call(""), 1);
  // In SOAP 1.1 the field is still sent for an empty action, with empty quotes as its value.
  EXPECT_NE(SentHead().find("SoapAction: \"\"\r\n"), std::string::npos);

  // SOAP 1.1 arrays, booleans and escaping.
  Put("aWords", MakeTextArray({"a<b", "c&d", "e"}));
  Put("vFlag", MakeBoolean(true));
  SoapLine("SOAP ADD PARAMETER(\"words\";aWords)");
  SoapLine("SOAP ADD PARAMETER(\"flag\";vFlag)");
  ASSERT_EQ(Call(), 1);
  // The array declares its size, numbers its items from 0 and escapes their text. The parameters
  // appear in the order they were added.
  EXPECT_NE(SentBody().find("<words SOAP-ENC:arrayType=\"xsd:string[3]\">\n"
                            "\t<item0>a&lt;b</item0>\n\t<item1>c&amp;d</item1>\n"
                            "\t<item2>e</item2>\n</words>\n"
                            "<flag xsi:type=\"xsd:boolean\">1</flag>\n"),
            std::string::npos)
      << SentBody();
  EXPECT_TRUE(SentBodyIsWellFormed());

  // SOAP 1.2: item type and size, unnumbered items, the action in the type.
  Line("SOAP SET OPTION(3;1)");
  // The array has to be added again because the previous call used up its parameters; the variable
  // itself still holds the words.
  SoapLine("SOAP ADD PARAMETER(\"words\";aWords)");
  ASSERT_EQ(Call(), 1);
  EXPECT_NE(SentBody().find("<words SOAP-ENC:itemType=\"xsd:string\" SOAP-ENC:arraySize=\"3\">\n"
                            "\t<item>a&lt;b</item>\n"),
            std::string::npos)
      << SentBody();
  EXPECT_NE(SentBody().find("xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""),
            std::string::npos);
  EXPECT_NE(SentHead().find("Content-Type: application/soap+xml; action=urn:act\r\n"),
            std::string::npos);
  EXPECT_EQ(SentHead().find("SoapAction"), std::string::npos);
  EXPECT_TRUE(SentBodyIsWellFormed());
  // No option is set again here, yet the content type is still that of SOAP 1.2: the version stays
  // with the client from call to call. With an empty action the action part is left out
  // altogether.
  ASSERT_EQ(Call(""), 1);
  EXPECT_NE(SentHead().find("Content-Type: application/soap+xml\r\n"), std::string::npos);
}

TEST_F(SoapClientTest, CredentialsHeadersAndParametersServeOneCall) {
  server_.replies = {EchoReply("")};
  Put("vA", MakeLongint(7));
  SoapLine("SOAP ADD PARAMETER(\"a\";vA)");
  Line("SOAP SET AUTHENTICATION(\"user\";\"pw\")");
  Line("SOAP SET OPTION(1;30)");
  ASSERT_EQ(Call(), 1);
  // Basic authentication sends the user and the password joined by a colon, in Base64.
  EXPECT_NE(SentHead().find("Authorization: Basic dXNlcjpwdw==\r\n"), std::string::npos);
  EXPECT_NE(SentBody().find("<a xsi:type=\"xsd:int\">7</a>"), std::string::npos);
  EXPECT_EQ(server_.last().timeout, 30);
  // The second call sets nothing beforehand, so whatever appears in its request was left over from
  // the first.
  ASSERT_EQ(Call(), 1);
  EXPECT_EQ(SentHead().find("Authorization"), std::string::npos);
  EXPECT_EQ(SentBody().find("<a "), std::string::npos);
  EXPECT_EQ(server_.last().timeout, 30) << "the time-out stays with the client";

  // A name that cannot be an element is refused and the call's
  // parameters go with it.
  SoapLine("SOAP ADD PARAMETER(\"a\";vA)");
  // An XML name cannot begin with a digit. The valid "a" added just before is there to show that
  // the refusal drops it as well, which the count of 0 at the end confirms.
  SoapLine("SOAP ADD PARAMETER(\"1st\";vA)");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(Info(0), "9914");
  EXPECT_EQ(CurrentSoapClient(false)->parameterCount(), 0u);
}

TEST_F(SoapClientTest, ResultsGoIntoVariablesByExactName) {
  std::string many;
  // Builds r0 to r100, one result more than the client keeps.
  for (int i = 0; i < 101; ++i)
    many += "<r" + std::to_string(i) + ">" + std::to_string(i) + "</r" + std::to_string(i) + ">";
  server_.replies = {
      EchoReply("<Result xsi:type=\"xsd:int\">42</Result>"
                "<list SOAP-ENC:arrayType=\"xsd:int[2]\" "
                "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                "<i>5</i><i>6</i></list>")};
  ASSERT_EQ(Call(), 1);
  Put("vOut", MakeLongint(0));
  // The reader compares the protocol's own element names in lower case but stores a parameter's
  // name as it was written, so "result" does not find "Result".
  SoapLine("SOAP GET RESULT(vOut;\"result\")");
  EXPECT_EQ(OK(), 0) << "names are case-sensitive";
  EXPECT_EQ(Info(0), "9914");
  SoapLine("SOAP GET RESULT(vOut;\"Result\")");
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(Long("vOut"), 42);
  Put("aOut", language::test::MakeLongintArray({}));
  SoapLine("SOAP GET RESULT(aOut;\"list\";*)");
  const LangValue list = Get("aOut");
  ASSERT_EQ(list.array.count, 2);
  // Array elements count from 1, so element 2 is the last of the two.
  EXPECT_EQ(GetLongintArrayElement(&list, 2), 6);
  // The star released the results.
  SoapLine("SOAP GET RESULT(vOut;\"Result\")");
  EXPECT_EQ(Info(0), "9914");

  server_.replies = {EchoReply(many)};
  ASSERT_EQ(Call(), 1);
  // The 101st result is read past and dropped, and the call still succeeds with the first 100.
  EXPECT_EQ(CurrentSoapClient(false)->results().size(), 100u);
}

TEST_F(SoapClientTest, FailuresLeaveTheirCodeDetailAndAReadyClient) {
  // A well-formed envelope whose body holds no fault: the HTTP status then decides, so the code is
  // 9912 and the detail shows the body.
  const std::string nodeWithoutFault = HttpReplyOf("HTTP/1.1 500 Oops", SoapReply11("<x/>"));
  struct Case {
    const char* name;
    std::string reply;
    OSErr openError;
    const char* code;
    const char* detailHas;  // in SOAP CALL ERROR(1)
    const char* status;     // SOAP CALL ERROR(2)
    const char* faultName;  // SOAP CALL ERROR(3)
  } cases[] = {
      {"fault", kFaultReply, noErr, "9910", "the service broke", "500", "Server Fault"},
      {"not found", HttpReplyOf("HTTP/1.1 404 Not Found", "gone"), noErr, "9912",
       "HTTP/1.1 404 Not Found", "404", ""},
      {"moved", HttpReplyOf("HTTP/1.1 302 Found", "x", "Location: http://else.test/soap\r\n"),
       noErr, "9912", " : http://else.test/soap", "302", ""},
      {"500 without fault", nodeWithoutFault, noErr, "9912", "<x/>", "500", ""},
      {"malformed", HttpReplyOf("HTTP/1.1 200 OK", "<a><b></a>"), noErr, "9911", "error at line",
       "200", ""},
      {"no address", "", -10021, "9913", "svc.test", "0", ""},
      {"no connection", "", -10002, "9913", "svc.test", "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty reply marks a case that fails on opening the connection. A good reply is scripted
    // there all the same, so that openError alone can be what fails the call.
    server_.replies = {c.reply.empty() ? EchoReply("") : c.reply};
    server_.openError = c.openError;
    // Counted before the call, because following the 302 would show up as a second connection. The
    // check allows for none as well as one, since an open that fails may leave none behind.
    const size_t before = server_.connections.size();
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(Info(0), c.code);
    EXPECT_NE(Info(1).find(c.detailHas), std::string::npos) << Info(1);
    EXPECT_EQ(Info(2), c.status);
    EXPECT_EQ(Info(3), c.faultName);
    EXPECT_LE(server_.connections.size(), before + 1) << "redirections are not followed";
    // A fault stands for every result; other failures leave none.
    Put("vOut", MakeText("kept"));
    // Reading without a name would take any result there is, so the text staying "kept" shows that
    // there was none. A fault's 9910 survives this read, while after the other failures the read
    // itself reports 9914.
    SoapLine("SOAP GET RESULT(vOut)");
    EXPECT_EQ(Text("vOut"), "kept");
    EXPECT_EQ(Info(0), std::string(c.name) == "fault" ? "9910" : "9914");
    // The next call goes through.
    server_.openError = noErr;
    server_.replies = {EchoReply("<r>1</r>")};
    EXPECT_EQ(Call(), 1);
    EXPECT_EQ(Info(0), "0");
  }
}

TEST_F(SoapClientTest, RawModesKeepTheBodysXml) {
  server_.replies = {EchoReply("<return>hi</return>")};
  // With mode 2 the result is the XML inside the Body, unparsed: the method's response element is
  // kept and the envelope around it is gone.
  ASSERT_EQ(Call("urn:act", "2"), 1);
  SoapLine("SOAP GET RESULT(vXml)");
  const std::string xml = Text("vXml");
  EXPECT_NE(xml.find("<m:EchoResponse"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<return>hi</return>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Envelope"), std::string::npos);
}

// Header elements and document-style parameters are XML the method made:
// an element reference puts the element's own serialisation in the
// envelope, any other text goes in as written.
TEST_F(SoapClientTest, ElementReferencesBecomeTheirXml) {
  server_.replies = {EchoReply("")};
  PutText("vXml", "<auth><token>t&amp;1</token></auth>");
  Line("vDoc:=DOM PARSE VARIABLE(vXml)");
  // The token element is taken from inside auth, so the header check can tell a serialised element
  // from the whole document.
  Line("vToken:=DOM FIRST CHILD ELEMENT(vDoc)");
  Line("SOAP SET OPTION(2;vToken)");
  // A header element has to be a reference; this plain text is dropped without an error and must
  // not turn up in the envelope.
  Line("SOAP SET OPTION(2;\"not a reference\")");
  // The XML declaration may stand only at the very start of a document, so it has to be stripped
  // when this text is placed inside the Body. The expected body begins with q:Ask for that reason.
  PutText("vPart", "<?xml version=\"1.0\"?><q:Ask xmlns:q=\"urn:ns\">x</q:Ask>");
  SoapLine("SOAP ADD PARAMETER(\"\";vPart)");
  ASSERT_EQ(Call("urn:act", "1"), 1);
  const std::string body = SentBody();
  EXPECT_NE(body.find("<SOAP-ENV:Header>\n<token>t&amp;1</token></SOAP-ENV:Header>\n"),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("not a reference"), std::string::npos);
  EXPECT_NE(body.find("<SOAP-ENV:Body>\n<q:Ask xmlns:q=\"urn:ns\">x</q:Ask></SOAP-ENV:Body>"),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("<mns:"), std::string::npos) << "document style: no method element";
  EXPECT_TRUE(SentBodyIsWellFormed());
  Line("DOM CLOSE DOCUMENT(vDoc)");
  // Header elements serve one call too.
  ASSERT_EQ(Call(), 1);
  EXPECT_EQ(SentBody().find("Header"), std::string::npos);
}

TEST_F(SoapClientTest, Base64CommandsRoundTripInPlace) {
  // The last two bytes are not printable text, which shows that the conversion works on raw bytes.
  // Twelve bytes make four groups of three, hence sixteen characters and no padding.
  PutText("vText", "any bytes \x01\xff");
  Line("BASE64 ENCODE(vText)");
  LangValue encoded = Get("vText");
  ASSERT_EQ(encoded.type, kBlobType);
  EXPECT_EQ(std::string(*encoded.handle, size_t(encoded.size)), "YW55IGJ5dGVzIAH/");
  Line("BASE64 DECODE(vText)");
  LangValue decoded = Get("vText");
  ASSERT_EQ(decoded.type, kBlobType);
  EXPECT_EQ(std::string(*decoded.handle, size_t(decoded.size)), "any bytes \x01\xff");
  // Empty input is a success and not a refusal: the variable stays a BLOB of size 0.
  LangValue empty;
  empty.type = kBlobType;
  Put("vEmpty", empty);
  Line("BASE64 DECODE(vEmpty)");
  EXPECT_EQ(Get("vEmpty").type, kBlobType);
  EXPECT_EQ(Get("vEmpty").size, 0);
  // A number is not an accepted type, so the command returns before storing and the variable keeps
  // both its type and its value.
  Put("vNumber", MakeLongint(5));
  Line("BASE64 ENCODE(vNumber)");
  EXPECT_EQ(Get("vNumber").type, kLongintType);
  EXPECT_EQ(Long("vNumber"), 5);
}

TEST_F(SoapClientTest, WithoutTheXmlLibraryTheCommandsReport9932) {
  // The library is shut down for the whole process, so the test has to start it again at its end
  // for the tests that follow.
  xml::TerminateXmlLibraries();
  Put("vA", MakeLongint(1));
  const char* lines[] = {
      "SOAP ADD PARAMETER(\"a\";vA)",
      "SOAP CALL(\"http://svc.test/\";\"\";\"Echo\";\"urn:ns\")",
      "SOAP SET AUTHENTICATION(\"u\";\"p\")",
      "vInfo:=SOAP CALL ERROR(0)",
      "vInfo:=SOAP REQUEST INFO(1)",
      "BASE64 ENCODE(vInfo)",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    (void)Run(line);
    EXPECT_EQ(TakeError(), kXmlErrLibraryNotLoaded);
    EXPECT_EQ(OK(), 0);
  }
  // These two commands work without the XML library: one sets a number in the client, the other
  // records a fault for the served request.
  const char* free[] = {"SOAP SET OPTION(1;30)", "SOAP SEND FAULT(1;\"x\")"};
  for (const char* line : free) {
    SCOPED_TRACE(line);
    (void)Run(line);
    EXPECT_EQ(TakeError(), 0);
  }
  // SOAP CALL was among the refused lines, so this shows that the check comes before any
  // connection is opened.
  EXPECT_TRUE(server_.connections.empty());
  xml::InitXmlLibraries();
}

}  // namespace
}  // namespace server
