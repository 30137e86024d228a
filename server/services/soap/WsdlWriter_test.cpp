/*
 * Checks the WSDL text that BuildWsdl returns, without a web connection. Each test installs method
 * rows, has BuildPublishedMethods make the cells from them, adds arguments to the cells where
 * needed and then searches the document for exact pieces of text. The fixture sets the service
 * name and namespace that these pieces contain.
 */
#include "server/services/soap/WsdlWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "server/services/soap/ProcInfoTestSupport.h"
#include "server/web/protocol/WebSettings.h"

namespace server {
namespace {

using test::AddArgument;

// Counts overlapping matches too, as each search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The web settings are shared by the whole process, so the fixture saves them and puts them back
// after each test.
class WsdlWriterTest : public language::test::LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    saved_ = CurrentWebSettings();
    CurrentWebSettings().vSoapServiceName = "Svc";
    // The ampersand lets the tests see whether the namespace is escaped.
    CurrentWebSettings().vSoapNamespace = "urn:q7&test";
  }
  // Undoes SetUp in reverse: the test's rows and settings go before the language fixture beneath
  // them is torn down.
  void TearDown() override {
    test::RemoveMethodRows();
    CurrentWebSettings() = saved_;
    LanguageFixture::TearDown();
  }
  WebSettings saved_;
};

TEST_F(WsdlWriterTest, NoPublishedMethodGivesTheHeaderAndTheApology) {
  // The last value, 2, leaves this method unpublished; the rows in the other tests carry 6, which
  // publishes them.
  test::InstallMethodRows({{"OfferedOnly", 3, 2}});
  BuildPublishedMethods();
  const std::string wsdl = BuildWsdl("/Q7WSDL", "h", 80, false);
  EXPECT_EQ(wsdl.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n", 0), 0u);
  EXPECT_NE(wsdl.find("<definitions name=\"Svc\" targetNamespace=\"urn:q7&amp;test\""),
            std::string::npos);
  const std::string end =
      "<!-- Sorry, no methods have been published on this server -->\n</definitions>\n";
  EXPECT_EQ(wsdl.substr(wsdl.size() - end.size()), end);
  EXPECT_EQ(wsdl.find("<portType"), std::string::npos);
}

TEST_F(WsdlWriterTest, MethodsTypesAndStyles) {
  // "9Lives" is the row that fails: its name appears in the error comment at the top but gets no
  // operation.
  test::InstallMethodRows(
      {{"Texts", 3, 6}, {"Strings", 4, 6}, {"OutOnly", 5, 6}, {"9Lives", 6, 6}});
  BuildPublishedMethods();
  ProcInfoManager* m = PublishedMethods();
  // A text array here and a string array in the next method share one family, so ArrayOfstring
  // must be defined exactly once.
  AddArgument(m->FindById(3), "list", -1, 0, kTextArrayType);
  AddArgument(m->FindById(4), "names", -1, 0, kStringArrayType);
  // An argument without a name, numbered 0, appears as "Qseven_arg0".
  AddArgument(m->FindById(4), nullptr, 0, 1, kLongintType);
  AddArgument(m->FindById(5), "when", -1, 1, kDateType);

  const std::string rpc = BuildWsdl("/Q7WSDL", "h", 80, false);
  EXPECT_EQ(Count(rpc, "<complexType name=\"ArrayOfstring\""), 1u) << rpc;
  EXPECT_NE(rpc.find("<part name=\"list\" type=\"tns:ArrayOfstring\"/>"), std::string::npos);
  EXPECT_NE(rpc.find("<part name=\"Qseven_arg0\" type=\"xsd:int\"/>"), std::string::npos);
  EXPECT_NE(rpc.find("<!--\nSome errors were encountered when generating the WSDL:\n\tThe "
                     "method \"9Lives\" could not be published"),
            std::string::npos);
  EXPECT_EQ(rpc.find("<operation name=\"9Lives\""), std::string::npos);
  EXPECT_NE(rpc.find("<soap:operation soapAction=\"Svc#Texts\"/>"), std::string::npos);
  EXPECT_NE(rpc.find("<documentation>no documentation is available</documentation>"),
            std::string::npos);
  EXPECT_NE(rpc.find("use=\"encoded\""), std::string::npos);

  const std::string doc = BuildWsdl("/Q7WSDL/DOC", "h", 80, false);
  // A method with outputs only: a Request message without part, a
  // Response message with its element.
  EXPECT_NE(doc.find("\t<message name=\"OutOnlyRequest\">\n\t</message>\n"), std::string::npos)
      << doc;
  EXPECT_NE(doc.find("<part name=\"Qseven_ArgOut\" element=\"tns:OutOnlyResponse\"/>"),
            std::string::npos);
  EXPECT_NE(doc.find("<element name=\"OutOnlyResponse\"> <complexType> <sequence><element "
                     "minOccurs=\"1\" maxOccurs=\"1\" name=\"when\" type=\"xsd:date\"/>"),
            std::string::npos);
  // A method without inputs gets no request element, which matches its Request message having no
  // part.
  EXPECT_EQ(doc.find("<element name=\"OutOnly\">"), std::string::npos);
  EXPECT_NE(doc.find("style=\"document\"/>"), std::string::npos);
  EXPECT_NE(doc.find("/Q7SOAP/DOC\"/>"), std::string::npos);
}

// Covers where the port comes from and which Host fields are refused. A port in the Host field
// wins over the server's: "h.example:8080" keeps 8080 although the server uses 9000.
TEST_F(WsdlWriterTest, TheAddressComesFromAPlainHostField) {
  test::InstallMethodRows({{"M", 3, 6}});
  BuildPublishedMethods();
  struct Case {
    std::string host;
    SInt32 port;
    bool secure;
    const char* location;
  } cases[] = {
      {"h.example:8080", 9000, false, "http://h.example:8080/Q7SOAP/"},
      {"h.example", 8080, false, "http://h.example:8080/Q7SOAP/"},
      {"h.example", 80, false, "http://h.example/Q7SOAP/"},
      {"h.example", 443, false, "http://h.example/Q7SOAP/"},
      {"h.example", 8443, true, "https://h.example/Q7SOAP/"},
      {"[::1]:8080", 8080, false, "http://[::1]:8080/Q7SOAP/"},
      {"", 8080, false, "http:///Q7SOAP/"},
      // Forged fields count as absent: nothing of them reaches the text.
      {"h\"/><x y=\"", 8080, false, "http:///Q7SOAP/"},
      {"h:80:80", 8080, false, "http:///Q7SOAP/"},
      {"h:8a", 8080, false, "http:///Q7SOAP/"},
      {"h/../x", 8080, false, "http:///Q7SOAP/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string wsdl = BuildWsdl("/Q7WSDL", c.host, c.port, c.secure);
    // The closing quote and tag end are part of the searched text, so an address with anything
    // extra after the path fails.
    EXPECT_NE(wsdl.find(std::string("<soap:address location=\"") + c.location + "\"/>"),
              std::string::npos)
        << wsdl.substr(wsdl.find("<service"));
    // Guards against the markup in the first forged host turning up elsewhere in the document.
    EXPECT_EQ(wsdl.find("<x y="), std::string::npos);
  }
}

}  // namespace
}  // namespace server
