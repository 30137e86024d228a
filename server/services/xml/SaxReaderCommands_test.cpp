/*
 * Runs the reader commands as lines of the method language against small XML files and checks the
 * kinds, contents and errors they give. Each test writes in.xml, opens it into the variable d,
 * reads events through d and closes the document. The order of calls matters, because asking for a
 * kind moves on while a getter takes the event just announced. Some tests also look at the reader
 * itself to see how much it has parsed and whether closing removes it.
 */
#include "server/services/xml/SaxReaderCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/services/xml/XMLQ7SaxReader.h"
#include "server/services/xml/XmlTestSupport.h"

namespace server::xml::test {
namespace {

class SaxReaderTest : public XmlCommandFixture {
 protected:
  void Open(const std::string& xml) {
    WriteFile("in.xml", xml);
    Line("d:=OPEN DOCUMENT(\"in.xml\")");
  }
  // Longint and time values are read from the integer field, other types from the real one, so a
  // test need not care which type the command stored.
  SInt32 Number(const std::string& name) {
    const LangValue v = Get(name);
    return v.type == kLongintType || v.type == kTimeType ? v.longint : SInt32(v.real);
  }
  SInt32 NextEvent() {
    Line("k:=SAX NEXT EVENT(d)");
    return Number("k");
  }
  // Every kind 860 answers up to and including the first 9.
  std::vector<SInt32> Kinds() {
    std::vector<SInt32> kinds;
    // The limit ends the loop if a reader gives neither 9 nor -1; the comparison with the expected
    // kinds then fails instead of the test hanging.
    for (int guard = 0; guard < 100; ++guard) {
      kinds.push_back(NextEvent());
      if (kinds.back() == 9 || kinds.back() == -1) break;
    }
    return kinds;
  }
  XMLQ7SaxReader* Reader() { return FindSaxReader(Number("d")); }
};

// Calls no getter, so it shows that asking for the next kind moves forward by itself. An empty
// element tag still gives two events, 4 and then 5, just like a separate start and end tag.
TEST_F(SaxReaderTest, EventKindsFollowTheDocument) {
  struct Case {
    const char* what;
    std::string xml;
    std::vector<SInt32> kinds;
  };
  const Case cases[] = {
      {"a declaration and one empty element", "<?xml version=\"1.0\"?><a/>", {1, 4, 5, 9}},
      {"no declaration, no kind 1", "<a></a>", {4, 5, 9}},
      {"text split by an entity reference is one event", "<a>x&amp;y&#65;z</a>", {4, 6, 5, 9}},
      {"CDATA beside text is an event of its own", "<a>x<![CDATA[w]]>y</a>", {4, 6, 7, 6, 5, 9}},
      {"comment and instruction", "<!-- c --><?t d?><a/>", {2, 3, 4, 5, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.xml);
    EXPECT_EQ(Kinds(), c.kinds);
    EXPECT_EQ(NextEvent(), 9);  // and 9 again once the end was answered
    Line("CLOSE DOCUMENT(d)");
    EXPECT_EQ(TakeError(), 0);
  }
}

// Each getter follows the answer that announced its event, which shows that the answer leaves the
// contents in place. The next request then gives the following event, not the same one again.
TEST_F(SaxReaderTest, GettersHandOverTheEventsContents) {
  Open(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>"
      "<!--note--><?target some data?><p:a xmlns:p=\"urn:x\" k=\"v\" m=\"w\">one &amp; "
      "two<![CDATA[<raw>]]></p:a>");
  EXPECT_EQ(NextEvent(), 1);
  Line("SAX GET XML DECLARATION(d;enc;ver;alone)");
  EXPECT_EQ(Text("enc"), "ISO-8859-1");
  EXPECT_EQ(Text("ver"), "1.0");
  EXPECT_EQ(Get("alone").type, kBooleanType);
  EXPECT_EQ(Get("alone").boolean, 1);
  EXPECT_EQ(NextEvent(), 2);
  Line("SAX GET COMMENT(d;c)");
  EXPECT_EQ(Text("c"), "note");
  EXPECT_EQ(NextEvent(), 3);
  Line("SAX GET PROCESSING INSTRUCTION(d;t;data)");
  EXPECT_EQ(Text("t"), "target");
  EXPECT_EQ(Text("data"), "some data");
  EXPECT_EQ(NextEvent(), 4);
  Line("TEXT ARRAY(names;0)");
  Line("TEXT ARRAY(values;0)");
  Line("SAX GET ELEMENT(d;name;prefix;names;values)");
  EXPECT_EQ(Text("name"), "a");
  EXPECT_EQ(Text("prefix"), "p");
  Line("n:=ARRAY SIZE(names)");
  EXPECT_EQ(Number("n"), 3);  // the namespace declaration is an attribute too
  // Element 1 holds the namespace declaration, so k and m are at 2 and 3.
  Line("x:=names{2}+\"=\"+values{2}+\",\"+names{3}+\"=\"+values{3}");
  EXPECT_EQ(Text("x"), "k=v,m=w");
  EXPECT_EQ(NextEvent(), 6);
  Line("SAX GET CHARACTERS(d;text)");
  EXPECT_EQ(Text("text"), "one & two");
  EXPECT_EQ(NextEvent(), 7);
  Line("SAX GET CDATA(d;cdata)");
  EXPECT_EQ(Text("cdata"), "<raw>");
  EXPECT_EQ(NextEvent(), 5);
  // With three arguments the array part is passed over, and the end event is handed over under the
  // element getter just as the start was.
  Line("SAX GET ELEMENT(d;endName;endPrefix)");
  EXPECT_EQ(Text("endName"), "a");
  EXPECT_EQ(Text("endPrefix"), "p");
  EXPECT_EQ(NextEvent(), 9);
  EXPECT_EQ(TakeError(), 0);
  Line("CLOSE DOCUMENT(d)");
}

TEST_F(SaxReaderTest, AnEmptyElementTagBringsItsAttributeWithTheStart) {
  Open("<a k=\"v\"/>");
  EXPECT_EQ(NextEvent(), 4);
  Line("TEXT ARRAY(names;0)");
  Line("TEXT ARRAY(values;0)");
  Line("SAX GET ELEMENT(d;name;prefix;names;values)");
  Line("x:=name+\":\"+names{1}+\"=\"+values{1}");
  EXPECT_EQ(Text("x"), "a:k=v");
  // The getter removed the start event, so the end of the same tag comes next.
  EXPECT_EQ(NextEvent(), 5);
  EXPECT_EQ(NextEvent(), 9);
  Line("CLOSE DOCUMENT(d)");
}

TEST_F(SaxReaderTest, AGetterSkipsToItsKindOrReportsThatNoneIsLeft) {
  Open("<r><a/>text<b/></r>");
  EXPECT_EQ(NextEvent(), 4);
  // The start of r, then a's start and end are discarded.
  Line("SAX GET CHARACTERS(d;text)");
  EXPECT_EQ(Text("text"), "text");
  EXPECT_EQ(TakeError(), 0);
  // The earlier getter took the one text event, so this search runs to the end and fails. The old
  // value of t and an OK of 1 are set first to show that the failure leaves the variable alone but
  // clears OK.
  Line("t:=\"kept\"");
  ProcessOKValue() = 1;
  Line("SAX GET CHARACTERS(d;t)");
  EXPECT_EQ(TakeError(), 9920);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Text("t"), "kept");
  EXPECT_EQ(NextEvent(), 9);
  Line("CLOSE DOCUMENT(d)");

  // Kind 8 has no event: the queue is emptied on the way.
  Open("<r>x</r>");
  Line("SAX GET EVENT 8(d;a;b;c)");
  EXPECT_EQ(TakeError(), 9920);
  EXPECT_EQ(NextEvent(), 9);
  Line("CLOSE DOCUMENT(d)");
}

TEST_F(SaxReaderTest, AFileThatIsNotXmlEndsAfterTheParsersReport) {
  Open("this is not XML");
  // The answer is the ordinary end kind; the failure shows in the error number instead.
  EXPECT_EQ(NextEvent(), 9);
  EXPECT_EQ(TakeError(), 9934);
  ASSERT_EQ(ShownXmlErrors().size(), 1u);
  // The message, then where it happened.
  EXPECT_NE(ShownXmlErrors()[0].detail.find(" : "), std::string::npos);
  EXPECT_EQ(NextEvent(), 9);
  // The count is still 1, so asking again past the end does not report the parse error a second
  // time.
  EXPECT_EQ(ShownXmlErrors().size(), 1u);
  Line("CLOSE DOCUMENT(d)");
}

// Each entity names the one before it ten times. e0 is 10 characters, e1 is 100, and so on up to
// e5 at 1,000,000, from a file of a few hundred bytes.
TEST_F(SaxReaderTest, EntitiesExpandingPastTheCapEndTheDocument) {
  std::string xml = "<!DOCTYPE r [<!ENTITY e0 \"xxxxxxxxxx\">";
  for (int i = 1; i < 6; ++i) {
    xml += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) xml += "&e" + std::to_string(i - 1) + ";";
    xml += "\">";
  }
  Open(xml + "]><r>&e5;</r>");
  SInt32 kind = 0;
  // Kinds before the end are not checked, since events may come out before the cap is met; ten
  // tries bound the loop.
  for (int guard = 0; guard < 10 && kind != 9; ++guard) kind = NextEvent();
  EXPECT_EQ(kind, 9);
  EXPECT_EQ(TakeError(), 9934);
  Line("CLOSE DOCUMENT(d)");
}

TEST_F(SaxReaderTest, TheFirstEventOfALargeFileParsesOnlyItsFirstPieces) {
  std::string xml = "<list>";
  for (int i = 0; i < 300; ++i) xml += "<item n=\"" + std::to_string(i) + "\">value</item>";
  xml += "</list>";
  Open(xml);
  EXPECT_EQ(NextEvent(), 4);
  ASSERT_NE(Reader(), nullptr);
  const SInt32 first = Reader()->PiecesParsed();
  // A reader that parsed the whole file at opening would already have counted far more pieces
  // here.
  EXPECT_LE(first, 2);
  while (NextEvent() != 9) {
  }
  // Reading to the end must raise the count past the number of items, which shows the rest was
  // parsed on demand.
  EXPECT_GT(Reader()->PiecesParsed(), 300);
  Line("CLOSE DOCUMENT(d)");
  // d still holds the old number, but closing the document has removed its reader.
  EXPECT_EQ(FindSaxReader(Number("d")), nullptr);
}

TEST_F(SaxReaderTest, ANumberThatNamesNoDocumentHasNoReader) {
  ProcessOKValue() = 1;
  Line("k:=SAX NEXT EVENT(999)");
  // The answer is set before the lookup, so k holds -1 even though the command failed.
  EXPECT_EQ(Number("k"), -1);
  EXPECT_EQ(TakeError(), 9915);
  EXPECT_EQ(ProcessOKValue(), 0);
}

}  // namespace
}  // namespace server::xml::test
