// The DOM commands run as methods run them: lines of the English pack.
#include <gtest/gtest.h>

#include "language/core/LanguageTestSupport.h"
#include "platform/ResponderTestSupport.h"
#include "server/services/xml/XMLQ7Doc.h"
#include "server/services/xml/XmlReference.h"
#include "server/services/xml/XmlTestSupport.h"

namespace server::xml {
namespace {

using language::test::MakeData;
using language::test::MakeLongint;

class DomCommandsTest : public test::XmlCommandFixture {
 protected:
  // Parses the text through 720 into ref; OK must be 1.
  void ParseText(const std::string& xml) {
    PutText("src", xml);
    Line("ref:=DOM PARSE VARIABLE(src)");
    ASSERT_EQ(OK(), 1) << xml;
  }
};

TEST_F(DomCommandsTest, ParsesABlobAndATextAndWalksTheTree) {
  Put("b", MakeData(kBlobType,
                    "<?xml version=\"1.0\"?><a><!--c-->x<b k=\"1\">y</b>z<![CDATA[w]]><c/></a>"));
  Line("ref:=DOM PARSE VARIABLE(b)");
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(Text("ref").size(), 16u);
  Line("DOM GET ELEMENT NAME(ref;n)");
  EXPECT_EQ(Text("n"), "a");
  Line("DOM GET ELEMENT VALUE(ref;v;cd)");
  EXPECT_EQ(Text("v"), "xz");
  EXPECT_EQ(Text("cd"), "w");
  // First child skips the comment and the text.
  Line("kid:=DOM FIRST CHILD ELEMENT(ref;n;v)");
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(Text("n"), "b");
  EXPECT_EQ(Text("v"), "y");
  Line("sib:=DOM NEXT SIBLING ELEMENT(kid;n)");
  EXPECT_EQ(Text("n"), "c");
  // The last element has no next sibling and c no child: OK 0, no error.
  Line("none:=DOM NEXT SIBLING ELEMENT(sib;n)");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Text("n"), "");
  EXPECT_EQ(Text("none").substr(8), "00000000");
  Line("none:=DOM FIRST CHILD ELEMENT(sib;n)");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(Text("none").substr(8), "00000000");
  Line("back:=DOM PREVIOUS SIBLING ELEMENT(sib;n)");
  EXPECT_EQ(Text("n"), "b");
  EXPECT_EQ(Text("back"), Text("kid"));
  Line("up:=DOM PARENT ELEMENT(kid;n)");
  EXPECT_EQ(Text("up"), Text("ref"));
  Line("last:=DOM LAST CHILD ELEMENT(ref;n)");
  EXPECT_EQ(Text("n"), "c");
  Line("first:=DOM PREVIOUS SIBLING ELEMENT(kid)");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(Text("first"), std::string(16, '0'));
}

TEST_F(DomCommandsTest, FindsChildrenByNameAndIndex) {
  ParseText("<r><i k=\"1\" m=\"2\">one</i><j/><i>two</i></r>");
  struct Case {
    const char* name;
    int index;
    SInt16 error;
    const char* value;
  } cases[] = {
      {"i", 1, 0, "one"},
      {"i", 2, 0, "two"},
      {"i", 3, kXmlErrChildIndex, ""},
      {"i", 0, kXmlErrChildIndex, ""},
      {"x", 1, kXmlErrNoChildNamed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + std::to_string(c.index));
    PutText("v", "");
    Line(std::string("k:=DOM FIND CHILD ELEMENT(ref;\"") + c.name + "\";" +
         std::to_string(c.index) + ";v)");
    EXPECT_EQ(TakeError(), c.error);
    EXPECT_EQ(OK(), c.error == 0 ? 1 : 0);
    EXPECT_EQ(Text("v"), c.value);
    if (c.error != 0) {
      EXPECT_EQ(Text("k").substr(8), "00000000");
    }
  }
  Line("k:=DOM FIND CHILD ELEMENT(ref;\"i\";1;v;names;values)");
  LangValue names = Get("names");
  LangValue values = Get("values");
  ASSERT_EQ(names.type, kTextArrayType);
  EXPECT_EQ(names.array.count, 2);
  EXPECT_EQ(language::test::ElementText(names, 2), "m");
  EXPECT_EQ(language::test::ElementText(values, 1), "1");
  Line("n:=DOM COUNT CHILD ELEMENTS(ref;\"i\")");
  EXPECT_EQ(Long("n"), 2);
  Line("n:=DOM COUNT ATTRIBUTES(k)");
  EXPECT_EQ(Long("n"), 2);
  // No attributes: both arrays empty text arrays.
  Line("k:=DOM FIND CHILD ELEMENT(ref;\"j\";1;v;names;values)");
  names = Get("names");
  EXPECT_EQ(names.type, kTextArrayType);
  EXPECT_EQ(names.array.count, 0);
  // A names array without a values array: 9922, the names filled.
  Line("k:=DOM FIND CHILD ELEMENT(ref;\"i\";1;v;names)");
  EXPECT_EQ(TakeError(), kXmlErrMissingValue);
  EXPECT_EQ(OK(), 0);
  names = Get("names");
  EXPECT_EQ(names.array.count, 2);
}

TEST_F(DomCommandsTest, FindsAChildByTheFrameworksComparisonOfNames) {
  ParseText("<r><Item>one</Item><ab/></r>");
  Line("k:=DOM FIND CHILD ELEMENT(ref;\"item\";1;v)");
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(Text("v"), "one");
  // "@" is a character of the name, not a wildcard.
  Line("k:=DOM FIND CHILD ELEMENT(ref;\"a@\";1;v)");
  EXPECT_EQ(TakeError(), kXmlErrNoChildNamed);
}

TEST_F(DomCommandsTest, ReadsAttributesByNameAndIndex) {
  ParseText("<r a=\"x\" b=\"42\"/>");
  Line("DOM GET ATTRIBUTE BY NAME(ref;\"a\";v)");
  EXPECT_EQ(Text("v"), "x");
  EXPECT_EQ(OK(), 1);
  Line("DOM GET ATTRIBUTE BY NAME(ref;\"zz\";v)");
  EXPECT_EQ(TakeError(), kXmlErrNoAttributeNamed);
  EXPECT_EQ(OK(), 0);
  Put("n", MakeLongint(0));
  Line("DOM GET ATTRIBUTE BY INDEX(ref;2;name;n)");
  EXPECT_EQ(Text("name"), "b");
  EXPECT_EQ(Long("n"), 42);  // a number into a longint stays a longint
  Line("DOM GET ATTRIBUTE BY INDEX(ref;3;name)");
  EXPECT_EQ(TakeError(), kXmlErrAttributeIndex);
}

TEST_F(DomCommandsTest, RefusesStaleForgedAndEmptyReferences) {
  ParseText("<r><c/></r>");
  const std::string ref = Text("ref");
  struct Case {
    std::string reference;
    SInt16 element;   // the error of an element command (730)
    SInt16 document;  // the error of a document command (721)
  } cases[] = {
      {ref.substr(0, 8) + "00000000", kXmlErrNoElement, 0},
      {ref.substr(0, 8) + "0000ABCD", kXmlErrNoElement, 0},  // names no node
      {"0000777700000001", kXmlErrNoDocument, kXmlErrNoDocument},
      {"", kXmlErrNoElement, kXmlErrNoDocument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    PutText("bad", c.reference);
    Line("DOM GET ELEMENT NAME(bad;n)");
    EXPECT_EQ(TakeError(), c.element);
    EXPECT_EQ(OK(), 0);
    Line("t:=DOM DOCUMENT INFO(bad;5)");
    EXPECT_EQ(TakeError(), c.document);
  }
  // A reference error in 724 writes empty outputs and no element.
  PutText("n", "kept");
  PutText("bad", ref.substr(0, 8) + "00000000");
  Line("k:=DOM NEXT SIBLING ELEMENT(bad;n;v)");
  EXPECT_EQ(Text("n"), "");
  EXPECT_EQ(Text("k"), std::string(16, '0'));
  // A removed element's reference names nothing any more, nor do those of
  // the nodes below it.
  Line("c:=DOM FIRST CHILD ELEMENT(ref)");
  Line("DOM REMOVE ELEMENT(c)");
  EXPECT_EQ(OK(), 1);
  Line("DOM GET ELEMENT NAME(c;n)");
  EXPECT_EQ(TakeError(), kXmlErrNoElement);
  // Closing twice: the second close finds no document.
  Line("DOM CLOSE DOCUMENT(ref)");
  EXPECT_EQ(OK(), 1);
  Line("DOM CLOSE DOCUMENT(ref)");
  EXPECT_EQ(TakeError(), kXmlErrNoDocument);
  // A new manager (a database opened) forgets every earlier reference.
  ParseText("<r/>");
  NewXmlManager();
  Line("DOM GET ELEMENT NAME(ref;n)");
  EXPECT_EQ(TakeError(), kXmlErrNoDocument);
}

TEST_F(DomCommandsTest, ReportsMalformedXmlWithItsPlaceAndNoReference) {
  PutText("src", "<a>\n<b></a>");
  Line("ref:=DOM PARSE VARIABLE(src)");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(TakeError(), kXmlErrParse);
  EXPECT_EQ(Text("ref"), std::string(16, '0'));
  ASSERT_EQ(Details().size(), 1u);
  EXPECT_NE(Details()[0].find(" : line 2,column "), std::string::npos) << Details()[0];
  EXPECT_TRUE(TheXmlManager().documents.empty());
}

TEST_F(DomCommandsTest, ValidatesAgainstTheDtdTheMethodGives) {
  const std::string dtd =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!ELEMENT a (b)><!ELEMENT b EMPTY>";
  PutText("dtd", dtd);
  // The document names a DTD that does not exist: the method's text is used.
  PutText("src", "<!DOCTYPE a SYSTEM \"/nonexistent/other.dtd\"><a><b/></a>");
  Line("ref:=DOM PARSE VARIABLE(src;True;dtd)");
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(TakeError(), 0);
  // A DTD named by its path serves the same way.
  const std::string dtdFile = WritePath("given.dtd", "<!ELEMENT a (b)><!ELEMENT b EMPTY>");
  PutText("dtdPath", dtdFile);
  PutText("src", "<!DOCTYPE a SYSTEM \"elsewhere.dtd\"><a><b/></a>");
  Line("ref:=DOM PARSE VARIABLE(src;True;dtdPath)");
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(TakeError(), 0);
  // Breaking it stops at the first violation.
  PutText("src", "<!DOCTYPE a SYSTEM \"other.dtd\"><a><c/><d/></a>");
  Line("ref:=DOM PARSE VARIABLE(src;True;dtd)");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(TakeError(), kXmlErrParse);
  EXPECT_EQ(Details().size(), 1u);
}

TEST_F(DomCommandsTest, BytesFromAVariableReadNoOutsideFile) {
  const std::string secret = WritePath("secret.txt", "TOPSECRET");
  const std::string dtdFile = WritePath("ext.dtd", "<!ENTITY x \"FROMDTD\">");
  struct Case {
    const char* what;
    std::string xml;
  } cases[] = {
      {"external entity", "<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secret + "\">]><a>&s;</a>"},
      {"external DTD", "<!DOCTYPE a SYSTEM \"" + dtdFile + "\"><a>&x;</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutText("src", c.xml);
    PutText("v", "");
    Line("ref:=DOM PARSE VARIABLE(src)");
    if (OK() == 1) {
      Line("DOM GET ELEMENT VALUE(ref;v)");
      EXPECT_EQ(Text("v").find("TOPSECRET"), std::string::npos);
      EXPECT_EQ(Text("v").find("FROMDTD"), std::string::npos);
    }
    (void)TakeError();
  }
  // A file the method names keeps its own DTD under validation, found
  // beside it.
  WriteFile("own.dtd", "<!ELEMENT a (#PCDATA)><!ENTITY who \"OWN\">");
  const std::string own = WritePath("own.xml", "<!DOCTYPE a SYSTEM \"own.dtd\"><a>&who;</a>");
  Line("ref:=DOM PARSE FILE(" + language::test::MethodLiteral(own) + ";True)");
  EXPECT_EQ(OK(), 1);
  Line("DOM GET ELEMENT VALUE(ref;v)");
  EXPECT_EQ(Text("v"), "OWN");
  // The same document read as a file the method names keeps its entities.
  const std::string file = WritePath("doc.xml", cases[0].xml);
  Line("ref:=DOM PARSE FILE(" + language::test::MethodLiteral(file) + ")");
  EXPECT_EQ(OK(), 1);
  Line("DOM GET ELEMENT VALUE(ref;v)");
  EXPECT_EQ(Text("v"), "TOPSECRET");
}

TEST_F(DomCommandsTest, EntityExpansionIsCapped) {
  std::string xml = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxx\">";
  for (int i = 1; i <= 8; ++i)
    xml += "<!ENTITY e" + std::to_string(i) + " \"" + [&] {
      std::string s;
      for (int k = 0; k < 10; ++k) s += "&e" + std::to_string(i - 1) + ";";
      return s;
    }() + "\">";
  xml += "]><a>&e8;</a>";
  PutText("src", xml);
  Line("ref:=DOM PARSE VARIABLE(src)");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(TakeError(), kXmlErrParse);
  // The cap counts declared entities only: a large document full of the
  // predefined ones and character references parses.
  std::string many = "<a>";
  for (int i = 0; i < 20000; ++i) many += "&amp;&lt;&#65;";
  PutText("src", many + "</a>");
  Line("ref:=DOM PARSE VARIABLE(src)");
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(DomCommandsTest, DocumentInformationAndOptions) {
  ParseText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>");
  struct Case {
    int selector;
    const char* text;
  } cases[] = {{1, ""}, {4, "ISO-8859-1"}, {5, "1.0"}, {7, ""}};
  for (const Case& c : cases) {
    Line("t:=DOM DOCUMENT INFO(ref;" + std::to_string(c.selector) + ")");
    EXPECT_EQ(Text("t"), c.text) << c.selector;
  }
  // An unknown encoding: 9919, the encoding kept, the later options applied.
  Line("DOM SET DOCUMENT OPTIONS(ref;\"NO-SUCH-CODE\";True;False)");
  EXPECT_EQ(TakeError(), kXmlErrBadEncoding);
  Line("t:=DOM DOCUMENT INFO(ref;4)");
  EXPECT_EQ(Text("t"), "ISO-8859-1");
  EXPECT_FALSE(TheXmlManager().documents[0]->prettyPrint);
  Line("DOM SET DOCUMENT OPTIONS(ref;\"UTF-16\")");
  EXPECT_EQ(OK(), 1);
  Line("t:=DOM DOCUMENT INFO(ref;4)");
  EXPECT_EQ(Text("t"), "UTF-16");
}

TEST_F(DomCommandsTest, CreatesDocumentsWithValidNamesOnly) {
  Line("ref:=DOM CREATE DOCUMENT(\"1root\")");
  EXPECT_EQ(TakeError(), kXmlErrBadName);
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(Text("ref"), std::string(16, '0'));
  Line("ref:=DOM CREATE DOCUMENT(\"root\";\"\";\"a\";\"1\";\"b\";\"2\")");
  EXPECT_EQ(OK(), 1);
  Line("t:=DOM DOCUMENT INFO(ref;4)");
  EXPECT_EQ(Text("t"), "UTF-8");
  Line("DOM GET ATTRIBUTE BY NAME(ref;\"b\";v)");
  EXPECT_EQ(Text("v"), "2");
  // A pair cut short.
  Line("ref2:=DOM CREATE DOCUMENT(\"root\";\"\";\"a\")");
  EXPECT_EQ(TakeError(), kXmlErrMissingValue);
  EXPECT_EQ(OK(), 0);
}

TEST_F(DomCommandsTest, EditsByPathAndExportsWhatParsesBack) {
  Line("ref:=DOM CREATE DOCUMENT(\"root\")");
  Line("e:=DOM CREATE ELEMENT BY PATH(ref;\"/root/list/item\";\"id\";\"7\")");
  EXPECT_EQ(OK(), 1);
  // The first steps exist: only the missing one is made.
  Line("e2:=DOM CREATE ELEMENT BY PATH(ref;\"/root/list/other\")");
  Line("n:=DOM COUNT CHILD ELEMENTS(ref;\"list\")");
  EXPECT_EQ(Long("n"), 1);
  Line("f:=DOM FIND ELEMENT BY PATH(ref;\"/root/list/item\";v;names;values)");
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(Text("f"), Text("e"));
  Line("f:=DOM FIND ELEMENT BY PATH(ref;\"/root/list/none\")");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(Text("f"), std::string(16, '0'));
  Line("f:=DOM FIND ELEMENT BY PATH(ref;\"/root/a[0]\")");
  EXPECT_EQ(TakeError(), kXmlErrBadName);
  // Values: text, then CDATA beside it, then the text removed.
  Line("DOM SET ELEMENT VALUE(e;\"hello\")");
  Line("DOM SET ELEMENT VALUE(e;\"raw\";*)");
  Line("DOM GET ELEMENT VALUE(e;v;cd)");
  EXPECT_EQ(Text("v"), "hello");
  EXPECT_EQ(Text("cd"), "raw");
  Line("DOM SET ELEMENT VALUE(e;\"new\";*)");
  Line("DOM GET ELEMENT VALUE(e;v;cd)");
  EXPECT_EQ(Text("cd"), "new");
  Line("DOM SET ELEMENT VALUE(e;\"\")");
  Line("DOM GET ELEMENT VALUE(e;v;cd)");
  EXPECT_EQ(Text("v"), "");
  EXPECT_EQ(Text("cd"), "new");
  Line("DOM SET ELEMENT VALUE(ref;\"list/other\";\"deep\")");
  Line("DOM GET ELEMENT VALUE(e2;v)");
  EXPECT_EQ(Text("v"), "deep");
  Line("DOM SET ELEMENT NAME(e2;\"renamed\")");
  Line("DOM GET ELEMENT NAME(e2;nm)");
  EXPECT_EQ(Text("nm"), "renamed");
  // Two empty names: the first error alone is reported, the good pair is
  // set.
  const size_t shown = Details().size();
  Line("DOM SET ATTRIBUTES(e2;\"\";\"0\";\"x\";\"1\";\"\";\"2\")");
  EXPECT_EQ(TakeError(), kXmlErrEmptyAttributeName);
  EXPECT_EQ(Details().size(), shown + 1);
  EXPECT_EQ(OK(), 0);
  Line("n:=DOM COUNT ATTRIBUTES(e2)");
  EXPECT_EQ(Long("n"), 1);

  // Into a BLOB as UTF-8, into a text naming the document's own encoding:
  // both parse back to the same tree.
  Put("blob", MakeData(kBlobType, ""));
  Line("DOM EXPORT TO VARIABLE(ref;blob)");
  PutText("txt", "");
  // Without pretty printing the text holds no white space the tree lacks.
  Line("DOM SET DOCUMENT OPTIONS(ref;\"ISO-8859-1\";False;False)");
  Line("DOM EXPORT TO VARIABLE(ref;blob)");
  Line("DOM EXPORT TO VARIABLE(ref;txt)");
  const std::string text = Text("txt");
  EXPECT_NE(text.find("encoding=\"ISO-8859-1\""), std::string::npos) << text;
  EXPECT_EQ(text.find("UTF-16"), std::string::npos);
  Line("back:=DOM PARSE VARIABLE(txt)");
  ASSERT_EQ(OK(), 1);
  Line("DOM SET DOCUMENT OPTIONS(back;\"UTF-8\";False;False)");
  Put("blob2", MakeData(kBlobType, ""));
  Line("DOM EXPORT TO VARIABLE(back;blob2)");
  LangValue a = Get("blob");
  LangValue b = Get("blob2");
  EXPECT_EQ(std::string(*a.handle, GetHandleSize(a.handle)),
            std::string(*b.handle, GetHandleSize(b.handle)));
}

TEST_F(DomCommandsTest, ExportsToAFileThatXmllintReads) {
  ParseText("<r><c k=\"v\">t</c></r>");
  const std::string path = dir_ + "/out.xml";
  Line("DOM EXPORT TO FILE(ref;" + language::test::MethodLiteral(path) + ")");
  EXPECT_EQ(OK(), 1);
  EXPECT_EQ(Text("DOCUMENT"), path);
  EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
  EXPECT_NE(ReadFile("out.xml").find("<c k=\"v\">t</c>"), std::string::npos);
  // A file that cannot be made: 45 with the path.
  Line("DOM EXPORT TO FILE(ref;\"/nonexistent-folder/x.xml\")");
  EXPECT_EQ(TakeError(), 45);
  EXPECT_EQ(OK(), 0);
  ASSERT_FALSE(Details().empty());
  EXPECT_EQ(Details().back(), "/nonexistent-folder/x.xml");
}

TEST_F(DomCommandsTest, ACancelledDialogParsesAndWritesNothing) {
  ParseText("<r/>");
  platform::test::ScriptedResponder responder;
  responder.Expect(platform::QuestionKind::kFileDialog, "", platform::CancelAnswer())
      .Expect(platform::QuestionKind::kFileDialog, "", platform::CancelAnswer());
  Line("DOM EXPORT TO FILE(ref;\"\")");
  EXPECT_EQ(OK(), 1);
  Line("ref:=DOM PARSE FILE(\"\")");
  EXPECT_EQ(OK(), 0);
  EXPECT_EQ(Text("ref"), std::string(16, '0'));
}

TEST_F(DomCommandsTest, LastParseErrorOfADocument) {
  PutText("dtd", "<?xml version=\"1.0\"?><!ELEMENT a EMPTY>");
  PutText("src", "<!DOCTYPE a SYSTEM \"x.dtd\"><a/>");
  Line("ref:=DOM PARSE VARIABLE(src;True;dtd)");
  Line("DOM GET LAST PARSE ERROR(ref;m;l;c)");
  EXPECT_EQ(Text("m"), "");
  Line("ref:=DOM CREATE DOCUMENT(\"r\")");
  Line("DOM GET LAST PARSE ERROR(ref;m;l;c)");
  EXPECT_EQ(Long("l"), 0);
}

}  // namespace
}  // namespace server::xml

namespace server::xml {
namespace {

class DomLibraryFaultsTest : public test::XmlCommandFixture {};

TEST_F(DomLibraryFaultsTest, ALibraryExceptionNeverLeavesACommand) {
  Line("ref:=DOM CREATE DOCUMENT(\"r\")");
  struct Case {
    const char* line;
  } cases[] = {
      {"DOM SET ELEMENT NAME(ref;\"1bad\")"},
      {"DOM SET ATTRIBUTES(ref;\"a b\";\"1\")"},
      {"e:=DOM CREATE ELEMENT BY PATH(ref;\"x\";\"bad name\";\"1\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Line(c.line);
    EXPECT_EQ(OK(), 0);
  }
  // A name that is no XML name is refused before the library sees it.
  EXPECT_EQ(TakeError(), kXmlErrBadName);
  Line("DOM GET ELEMENT NAME(ref;nm)");
  EXPECT_EQ(Text("nm"), "r");
}

TEST_F(DomLibraryFaultsTest, ATextParsesInTheEncodingItDeclares) {
  // Byte 0xE9 is e acute in ISO-8859-1; the text then holds it as Mac Roman.
  PutText("src", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>");
  Line("ref:=DOM PARSE VARIABLE(src)");
  ASSERT_EQ(OK(), 1);
  Line("DOM GET ELEMENT VALUE(ref;v)");
  EXPECT_EQ(Text("v"), "caf\x8E");
  // Without a declaration the bytes must be UTF-8.
  PutText("src", "<a>caf\xC3\xA9</a>");
  Line("ref:=DOM PARSE VARIABLE(src)");
  Line("DOM GET ELEMENT VALUE(ref;v)");
  EXPECT_EQ(Text("v"), "caf\x8E");
}

}  // namespace
}  // namespace server::xml
