/*
 * Runs the SOAP reader over small messages built in memory and checks the flat record it leaves
 * behind. A test puts its fragment between an opening envelope string and the closing tags, hands
 * the text to Parse, and reads the fields of the handler that comes back. The cases cover scalar
 * typing, names and versions, both ways of sending arrays, faults, malformed or oversized input,
 * and the separate fault record a called method can set. No state passes from one test to the
 * next.
 */
#include "server/services/soap/SoapEnvelope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "language/core/LangValue.h"

namespace server {
namespace {

// Ends with the Envelope element still open, so whoever uses it must add the Body and both closing
// tags. The SOAP-ENC, xsd and xsi prefixes are bound here because the test fragments use them
// without declaring them.
const std::string kEnv11 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
// The SOAP 1.2 counterpart, also left open. Its prefixes are env and enc, so a fragment written
// for the 1.1 string would carry unbound prefixes here.
const std::string kEnv12 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

// The body lands inside the method element as its parameters. The second argument lands behind the
// method element but still inside the Body, which is where SOAP 1.1 places multi-reference values.
std::string Call11(const std::string& body, const std::string& after = "") {
  return kEnv11 + "<SOAP-ENV:Body><m:Sum xmlns:m=\"urn:t\">" + body + "</m:Sum>" + after +
         "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Takes ownership of the handler, which the caller of ParseSoapEnvelope must delete. The tests
// pass temporary strings that die with the statement; the fields they read later are the handler's
// own strings and numbers, not views into the message.
std::unique_ptr<SOAP_Handlers> Parse(const std::string& text) {
  return std::unique_ptr<SOAP_Handlers>(ParseSoapEnvelope(text.data(), SInt32(text.size())));
}

TEST(SoapEnvelopeTest, ScalarTypesFromXsiType) {
  struct Case {
    const char* xsdType;
    UInt8 type;
  } cases[] = {
      {"xsd:dateTime", kTimeType},     {"xsd:unsignedInt", kLongintType}, {"xsd:long", kTextType},
      {"xsd:boolean", kBooleanType},   {"xsd:double", kRealType},         {"xsd:date", kDateType},
      {"xsd:base64Binary", kBlobType}, {"xsd:string", kTextType},
  };
  // The text "v" is no valid number, date or boolean, yet it must come back unchanged with
  // errorState 0: the reader records the type beside the raw text and converts nothing.
  for (const Case& c : cases) {
    auto h = Parse(Call11(std::string("<a xsi:type=\"") + c.xsdType + "\">v</a>"));
    ASSERT_TRUE(h) << c.xsdType;
    EXPECT_EQ(h->errorState, 0) << c.xsdType << h->errorText;
    EXPECT_EQ(h->parameterCount, 1) << c.xsdType;
    EXPECT_EQ(h->parameters[0].type, c.type) << c.xsdType;
    EXPECT_EQ(h->parameters[0].value, "v") << c.xsdType;
  }
}

TEST(SoapEnvelopeTest, MethodNamesVersionsAndHeaders) {
  // SOAP 1.2 with a must-understand header entry: ignored, the call reads.
  auto h = Parse(kEnv12 +
                 "<env:Header><t:tx xmlns:t=\"urn:x\" env:mustUnderstand=\"true\">5</t:tx>"
                 "</env:Header><env:Body><m:Echo xmlns:m=\"urn:ns\"><s>a&lt;b&amp;c</s></m:Echo>"
                 "</env:Body></env:Envelope>");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->version, 1);
  EXPECT_EQ(h->methodName, "Echo");
  EXPECT_EQ(h->methodNamespace, "urn:ns");
  ASSERT_EQ(h->parameterCount, 1);
  EXPECT_EQ(h->parameters[0].name, "s");
  // A SAX parser may deliver one text in several characters events, for example around the
  // references &lt; and &amp;. The full "a<b&c" appears only if the pieces are appended, not if
  // each one replaces the last.
  EXPECT_EQ(h->parameters[0].value, "a<b&c");
  EXPECT_EQ(h->parameters[0].type, 0);  // no xsi:type

  // Element names in any letter case.
  h = Parse(
      "<S:ENVELOPE xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body><Ping/>"
      "</S:Body></S:ENVELOPE>");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->version, 0);
  EXPECT_EQ(h->methodName, "Ping");

  // An envelope in neither namespace: no method, no error.
  h = Parse("<Envelope xmlns=\"urn:other\"><Body><Ping/></Body></Envelope>");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->errorState, 0);
  EXPECT_TRUE(h->methodName.empty());
}

TEST(SoapEnvelopeTest, Arrays) {
  // Declared 3, four items: three kept.
  auto h = Parse(
      Call11("<list SOAP-ENC:arrayType=\"xsd:string[3]\"><i>a</i><i>b</i><i>c</i><i>d</i></list>"));
  ASSERT_TRUE(h);
  ASSERT_EQ(h->parameters[0].isArray, 1);
  EXPECT_EQ(h->parameters[0].type, kTextArrayType);
  // The fourth item is dropped because the declared count of 3 bounds the list; the items kept are
  // the first ones in document order.
  EXPECT_EQ(h->parameters[0].items, (std::vector<std::string>{"a", "b", "c"}));

  // A huge declared count allocates nothing beyond the items that came.
  h = Parse(Call11("<list SOAP-ENC:arrayType=\"xsd:int[2000000000]\"><i>1</i><i>2</i></list>"));
  ASSERT_TRUE(h);
  // 2000000000 still fits a signed 32-bit number (at most 2147483647), so the declared count is
  // kept exactly while items holds just the two texts that arrived.
  EXPECT_EQ(h->parameters[0].count, 2000000000);
  EXPECT_EQ(h->parameters[0].items, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(h->parameters[0].type, kLongintArrayType);

  // SOAP 1.2 itemType and arraySize.
  h = Parse(kEnv12 +
            "<env:Body><m:F xmlns:m=\"urn:t\"><v enc:itemType=\"xsd:double\" enc:arraySize=\"2\">"
            "<item>1.5</item><item>2</item></v></m:F></env:Body></env:Envelope>");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->parameters[0].type, kRealArrayType);
  EXPECT_EQ(h->parameters[0].items, (std::vector<std::string>{"1.5", "2"}));
}

TEST(SoapEnvelopeTest, MultiReferenceArrays) {
  // The value with id ref-2 fills the parameter that carried #ref-2.
  auto h = Parse(Call11("<a>x</a><b href=\"#ref-2\"/>",
                        "<SOAP-ENC:Array id=\"ref-2\" SOAP-ENC:arrayType=\"xsd:string[2]\">"
                        "<item>p</item><item>q</item></SOAP-ENC:Array>"));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->parameterCount, 2);
  EXPECT_EQ(h->parameters[0].value, "x");
  EXPECT_EQ(h->parameters[1].items, (std::vector<std::string>{"p", "q"}));
  // An href sits at the same index as its parameter: b is the second parameter, so its reference
  // is in hrefs[1], with the "#" removed so that it compares equal to the id attribute.
  EXPECT_EQ(h->hrefs[1].id, "ref-2");

  // An id no href names fills the first parameter.
  h = Parse(Call11("<a href=\"#ref-1\"/>",
                   "<SOAP-ENC:Array id=\"zzz\" SOAP-ENC:arrayType=\"xsd:int[1]\">"
                   "<item>7</item></SOAP-ENC:Array>"));
  ASSERT_TRUE(h);
  // The parameter asks for ref-1 and the value is called zzz, so nothing matches and index 0
  // receives the item.
  EXPECT_EQ(h->parameters[0].items, (std::vector<std::string>{"7"}));
}

TEST(SoapEnvelopeTest, Faults) {
  struct Case {
    std::string text;
    SInt32 code;
    const char* faultText;
  } cases[] = {
      {kEnv11 +
           "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
           "<faultstring>boom</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
       kSoapServerFault, "boom"},
      {kEnv12 + "<env:Body><env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code>"
                "<env:Reason><env:Text>late</env:Text></env:Reason></env:Fault></env:Body>"
                "</env:Envelope>",
       kSoapServerFault, "late"},
      {kEnv11 +
           "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode>"
           "<faultstring>bad</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
       kSoapClientFault, "bad"},
      {kEnv11 + "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:VersionMismatch</faultcode>"
                "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
       kSoapVersionMismatch, ""},
  };
  // One loop serves both versions: Server and Receiver give the same code, and the text comes from
  // faultstring in 1.1 but from Reason/Text in 1.2. The last case has no faultstring and must
  // leave the text empty. The Fault element must not be taken for a method, hence the empty
  // methodName.
  for (const Case& c : cases) {
    auto h = Parse(c.text);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->faultCode, c.code) << c.text;
    EXPECT_EQ(h->faultText, c.faultText) << c.text;
    EXPECT_TRUE(h->methodName.empty()) << c.text;
  }
}

TEST(SoapEnvelopeTest, ErrorsAndLimits) {
  // Not well-formed.
  auto h = Parse(kEnv11 + "<SOAP-ENV:Body><m:X xmlns:m=\"u\"></SOAP-ENV:Body>");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->errorState, kSoapNotWellFormed);
  // Finding the prefix at position 0 with rfind is a starts-with test; the line and column that
  // follow are left open, so the test does not depend on where the parser reports the error.
  EXPECT_EQ(h->errorText.rfind("error at line ", 0), 0u) << h->errorText;
  EXPECT_EQ(h->errorText.substr(h->errorText.size() - 2), "\r\n");

  // A structure inside an item.
  h = Parse(Call11("<a SOAP-ENC:arrayType=\"xsd:string[1]\"><i><deep>x</deep></i></a>"));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->errorState, kSoapUnsupportedContent);
  EXPECT_EQ(h->errorText,
            "Struct and bidimensionnals Arrays are not supported in this version.\r\n");

  // Element content in a parameter that is not an array.
  h = Parse(Call11("<a><x>1</x></a>"));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->errorState, kSoapUnsupportedContent);
  EXPECT_EQ(h->errorText, "Complex types are not parsed in this version.\r\n");

  // The 101st parameter is dropped.
  std::string many;
  // The loop makes p0 to p100, which is 101 parameters for 100 slots. Slot 99 must still hold p99
  // with the text "99" afterwards, which shows that p100 did not overwrite the last slot.
  for (int i = 0; i < 101; ++i)
    many += "<p" + std::to_string(i) + ">" + std::to_string(i) + "</p" + std::to_string(i) + ">";
  h = Parse(Call11(many));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->parameterCount, 100);
  EXPECT_EQ(h->overflow, 1);
  EXPECT_EQ(h->parameters[99].name, "p99");
  EXPECT_EQ(h->parameters[99].value, "99");
}

TEST(SoapEnvelopeTest, HostileDocumentsFailSafe) {
  // A DOCTYPE (entity expansion, external files) is refused as not
  // well-formed before any entity is read.
  const std::string cases[] = {
      "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<e>&x;</e>",
      "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "]><l>&c;</l>",
      "<!DOCTYPE SOAP-ENV:Envelope SYSTEM \"http://127.0.0.1:1/x.dtd\">" +
          Call11("<a>1</a>").substr(40),
  };
  // The third text cuts the first 40 characters from the call, exactly the XML declaration and its
  // line feed, because a declaration is allowed only at the very start of a document and the
  // DOCTYPE now stands there.
  for (const std::string& text : cases) {
    auto h = Parse(text);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->errorState, kSoapNotWellFormed) << text;
    EXPECT_EQ(h->parameterCount, 0) << text;
    EXPECT_EQ(h->errorText.find("root:"), std::string::npos);
  }
  // An empty message and garbage are errors, never a crash.
  for (const std::string& text : {std::string(), std::string("\0\1\2", 3), std::string("<")}) {
    // The garbage text is built with an explicit length of 3, since its first byte is zero and
    // would otherwise end the string at once.
    auto h = Parse(text);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->errorState, kSoapNotWellFormed);
  }
}

TEST(SoapEnvelopeTest, MethodFault) {
  SOAP_Handlers h;
  // The code 3 is passed here as well, but without a text no fault may be recorded; only the
  // second call, with a text, sets one.
  h.SetMethodFault(3, nullptr);
  EXPECT_FALSE(h.HasMethodFault());
  const std::string text = "nope";
  h.SetMethodFault(3, &text);
  EXPECT_TRUE(h.HasMethodFault());
  EXPECT_EQ(h.GetMethodFaultCode(), 3);
  EXPECT_EQ(h.GetMethodFaultText(), "nope");
}

}  // namespace
}  // namespace server
