/*
 * Runs the writer commands as lines of the method language on a document file and compares the
 * bytes that end up on disk. Most tests go through a helper that creates out.xml, runs the lines
 * with its number in d, closes it and reads it back. Closing is part of what is tested, since it
 * ends elements still open. Error tests check OK and the error number before closing, then look at
 * what the failed command left in the file. Some results are also given to xmllint as an
 * independent parser.
 */
#include "server/services/xml/SaxWriterCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/services/xml/XmlTestSupport.h"

namespace server::xml::test {
namespace {

// What a document begins with when no SAX START DOCUMENT has changed the options; the expected
// files below are built on it.
const std::string kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

class SaxWriterTest : public XmlCommandFixture {
 protected:
  // Runs the lines between CREATE DOCUMENT and CLOSE DOCUMENT on "out.xml";
  // answers the file's bytes.
  std::string Write(const std::vector<std::string>& lines) {
    Line("d:=CREATE DOCUMENT(\"out.xml\")");
    for (const std::string& line : lines) Line(line);
    Line("CLOSE DOCUMENT(d)");
    return ReadFile("out.xml");
  }
};

// The cases fix when a line break is written. A child element or a comment puts a break after the
// parent's start tag, text and CDATA do not, and an element with no content becomes one empty tag.
// Turning indentation off removes the breaks as well as the spaces. ISO-8859-1 has no euro sign,
// so that character is written as a numeric reference.
TEST_F(SaxWriterTest, WritesTheDocumentAsTheCommandsLayItOut) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string file;
  };
  const Case cases[] = {
      {"an empty element after the default declaration",
       {"SAX START ELEMENT(d;\"a\")", "SAX END ELEMENT(d)"},
       kUtf8Declaration + "<a/>\r\n"},
      {"nested elements indented by three spaces",
       {"SAX START ELEMENT(d;\"a\")", "SAX START ELEMENT(d;\"b\")", "SAX END ELEMENT(d)",
        "SAX END ELEMENT(d)"},
       kUtf8Declaration + "<a>\r\n   <b/>\r\n</a>\r\n"},
      {"text and CDATA stay on the start tag's line",
       {"SAX START ELEMENT(d;\"a\")", "SAX ADD CHARACTERS(d;\"x\")", "SAX END ELEMENT(d)",
        "SAX START ELEMENT(d;\"b\")", "SAX ADD CDATA(d;\"]>\")", "SAX END ELEMENT(d)"},
       kUtf8Declaration + "<a>x</a>\r\n<b><![CDATA[]>]]></b>\r\n"},
      {"attributes in the order given",
       {"SAX START ELEMENT(d;\"a\";\"k\";\"v\";\"n\";\"2\")", "SAX END ELEMENT(d)"},
       kUtf8Declaration + "<a k=\"v\" n=\"2\"/>\r\n"},
      {"pairs whose name is not a text are skipped",
       {"SAX START ELEMENT(d;\"a\";5;\"x\";\"k\";\"v\")", "SAX END ELEMENT(d)"},
       kUtf8Declaration + "<a k=\"v\"/>\r\n"},
      {"doctype, comment and instruction, each on its line",
       {"SAX ADD DOCTYPE(d;\"a SYSTEM 'a.dtd'\")", "SAX ADD COMMENT(d;\"note\")",
        "SAX ADD PROCESSING INSTRUCTION(d;\"pi data\")", "SAX START ELEMENT(d;\"a\")",
        "SAX END ELEMENT(d)"},
       kUtf8Declaration + "<!DOCTYPE a SYSTEM 'a.dtd'>\r\n<!-- note-->\r\n<?pi data?>\r\n<a/>\r\n"},
      {"a comment inside an open start tag closes it with a break",
       {"SAX START ELEMENT(d;\"a\")", "SAX ADD COMMENT(d;\"c\")", "SAX END ELEMENT(d)"},
       kUtf8Declaration + "<a>\r\n<!-- c-->\r\n</a>\r\n"},
      {"standalone, no indentation, a Latin encoding with a character reference",
       {"SAX START DOCUMENT(d;\"ISO-8859-1\";True;False)", "SAX START ELEMENT(d;\"a\")",
        "SAX START ELEMENT(d;\"b\")", "SAX ADD CHARACTERS(d;\"\xDB\")", "SAX END ELEMENT(d)",
        "SAX END ELEMENT(d)"},
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><a><b>&#x20AC;</b></a>"},
      {"closing the document ends the open elements",
       {"SAX START ELEMENT(d;\"a\")", "SAX START ELEMENT(d;\"b\")", "SAX ADD CHARACTERS(d;\"t\")"},
       kUtf8Declaration + "<a>\r\n   <b>t</b>\r\n</a>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Write(c.lines), c.file);
    // Read after CLOSE DOCUMENT, so closing must not have disturbed OK or raised an error either.
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_TRUE(ShownXmlErrors().empty());
  }
}

// Whatever a method gives as text or as an attribute's value reads back as
// it gave it; only the markup commands write their text as given.
TEST_F(SaxWriterTest, TextsAndValuesAreEscaped) {
  // q holds a double quote, so a case can join one to a text without ending the literal it is
  // written in.
  Line("q:=CHARACTER(34)");
  struct Case {
    const char* what;
    std::string line;
    std::string written;  // between the start tag's "<a" and the end
  };
  // Escaping depends on the place: a tab stays as it is in text but becomes a reference in a
  // value, where a parser would otherwise turn it into a space. CDATA has no escapes, so its end
  // mark is split over two sections: a]]>b becomes one section holding a]] and a second holding
  // >b.
  const Case cases[] = {
      {"markup characters in text", "SAX ADD CHARACTERS(d;\"x<&y>z'\"+q)",
       ">x&lt;&amp;y&gt;z'\"</a>"},
      {"the end of a CDATA section in text", "SAX ADD CHARACTERS(d;\"]]>\")", ">]]&gt;</a>"},
      {"a carriage return in text", "SAX ADD CHARACTERS(d;\"1\"+CHARACTER(13)+\"2\")",
       ">1&#13;2</a>"},
      {"characters XML cannot hold are left out",
       "SAX ADD CHARACTERS(d;\"1\"+CHARACTER(1)+CHARACTER(31)+\"2\"+CHARACTER(9))", ">12\t</a>"},
      {"markup characters and quotes in a value", "SAX START ELEMENT(d;\"b\";\"k\";\"<&>'\"+q)",
       ">\r\n   <b k=\"&lt;&amp;&gt;&apos;&quot;\"/>"},
      {"tab, line feed and carriage return in a value",
       "SAX START ELEMENT(d;\"b\";\"k\";CHARACTER(9)+CHARACTER(10)+CHARACTER(13))",
       ">\r\n   <b k=\"&#9;&#10;&#13;\"/>"},
      {"a CDATA section holding its own end is split", "SAX ADD CDATA(d;\"a]]>b]]]>\")",
       "><![CDATA[a]]]]><![CDATA[>b]]]]]><![CDATA[>]]></a>"},
      {"markup in a CDATA section stays", "SAX ADD CDATA(d;\"<&>\")", "><![CDATA[<&>]]></a>"},
      {"a comment as given", "SAX ADD COMMENT(d;\"<&>\")", ">\r\n<!-- <&>-->\r\n</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The element a is never ended by a command; closing the document does it, which is why the
    // expected texts can finish with its end tag.
    const std::string file = Write({"SAX START ELEMENT(d;\"a\")", c.line});
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(TakeError(), 0);
    std::string expected = kUtf8Declaration + "<a" + c.written + "\r\n";
    // Where the written part does not hold the end tag, as with a child element b, the expected
    // text stops early. The comparison below then covers just the beginning of the file.
    if (c.written.find("</a>") == std::string::npos) expected = kUtf8Declaration + "<a" + c.written;
    EXPECT_EQ(file.substr(0, expected.size()), expected);
    // Matching bytes show the intended escapes; this shows that a parser accepts them.
    EXPECT_EQ(Shell("xmllint --noout " + Posix("out.xml")), 0) << file;
  }
}

// One call mixes both forms. Arguments 3 and 4 are arrays of two elements and give x and y; 5 and
// 6 are plain texts and give z after them.
TEST_F(SaxWriterTest, AttributesByVariablesTakeArraysOrTexts) {
  Line("TEXT ARRAY(names;2)");
  Line("names{1}:=\"x\"");
  Line("names{2}:=\"y\"");
  Line("TEXT ARRAY(values;2)");
  Line("values{1}:=\"1\"");
  Line("values{2}:=\"2\"");
  Line("n:=\"z\"");
  Line("v:=\"3\"");
  EXPECT_EQ(
      Write({"SAX START ELEMENT BY VARIABLES(d;\"a\";names;values;n;v)", "SAX END ELEMENT(d)"}),
      kUtf8Declaration + "<a x=\"1\" y=\"2\" z=\"3\"/>\r\n");
  EXPECT_EQ(ProcessOKValue(), 1);
}

// Each case also fixes what stays in the file: whatever was written before the error is kept, and
// closing the document finishes the element that was begun. A refused element name leaves the
// declaration alone.
TEST_F(SaxWriterTest, ErrorsStopTheCommandAndLeaveOkZero) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // the last one fails
    SInt16 error;
    std::string file;
  };
  // In the case of a name without its value the call has five arguments. The loop reaches i = 5
  // for m, and 6 is past the count, so 9922 is reported after k=1 has been written. In the empty
  // name case the error comes at argument 5, so the pair for m is never reached.
  const Case cases[] = {
      {"end element with none open", {"SAX END ELEMENT(d)"}, 9916, kUtf8Declaration},
      {"a name beginning with a digit", {"SAX START ELEMENT(d;\"1b\")"}, 9918, kUtf8Declaration},
      {"an attribute name XML does not take stops the attributes",
       {"SAX START ELEMENT(d;\"a\";\"k\";\"1\";\"m n\";\"2\")"},
       9918,
       kUtf8Declaration + "<a k=\"1\"/>\r\n"},
      {"an attribute name of a variable pair XML does not take",
       {"n:=\"<k\"", "v:=\"4\"", "SAX START ELEMENT BY VARIABLES(d;\"a\";n;v)"},
       9918,
       kUtf8Declaration + "<a/>\r\n"},
      {"an empty attribute name stops the attributes",
       {"SAX START ELEMENT(d;\"a\";\"k\";\"1\";\"\";\"2\";\"m\";\"3\")"},
       9923,
       kUtf8Declaration + "<a k=\"1\"/>\r\n"},
      {"a name without its value",
       {"SAX START ELEMENT(d;\"a\";\"k\";\"1\";\"m\")"},
       9922,
       kUtf8Declaration + "<a k=\"1\"/>\r\n"},
      {"a variable pair of the wrong kind",
       {"n:=\"k\"", "v:=4", "SAX START ELEMENT BY VARIABLES(d;\"a\";n;v)"},
       9917,
       kUtf8Declaration + "<a/>\r\n"},
      {"start document once the file has been written",
       {"SAX START ELEMENT(d;\"a\")", "SAX START DOCUMENT(d;\"UTF-8\")"},
       9921,
       kUtf8Declaration + "<a/>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Line("d:=CREATE DOCUMENT(\"out.xml\")");
    for (const std::string& line : c.lines) Line(line);
    // OK and the error are read before CLOSE DOCUMENT, so they are those of the last line run.
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(TakeError(), c.error);
    Line("CLOSE DOCUMENT(d)");
    EXPECT_EQ(ReadFile("out.xml"), c.file);
  }
}

TEST_F(SaxWriterTest, AnUnsupportedEncodingStillMakesTheWriterWithTheOptionsAsTheyStand) {
  Line("d:=CREATE DOCUMENT(\"out.xml\")");
  // The encoding fails its test, but the two flags after it are still read and the writer is made.
  Line("SAX START DOCUMENT(d;\"NO-SUCH-CODE\";True;False)");
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(TakeError(), 9919);
  // No element was begun, so the file holds just the declaration, and with indentation off no line
  // break follows it.
  Line("CLOSE DOCUMENT(d)");
  // Standalone and indentation still applied; the encoding the options held.
  EXPECT_EQ(ReadFile("out.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  // The options went back to their defaults for the next document.
  EXPECT_EQ(Write({"SAX START ELEMENT(d;\"a\")"}), kUtf8Declaration + "<a/>\r\n");
}

TEST_F(SaxWriterTest, OptionsOfAStartDocumentOnAWrittenFileCountForNoLaterDocument) {
  Line("d:=CREATE DOCUMENT(\"out.xml\")");
  // Makes the writer and moves the file's position away from 0, which is what the next line is
  // refused for.
  Line("SAX ADD COMMENT(d;\"c\")");
  Line("SAX START DOCUMENT(d;\"ISO-8859-1\";True;False)");
  EXPECT_EQ(TakeError(), 9921);
  Line("CLOSE DOCUMENT(d)");
  // Had the refused call left its options behind, this file would show ISO-8859-1, standalone and
  // no line breaks.
  EXPECT_EQ(Write({"SAX ADD COMMENT(d;\"c\")"}), kUtf8Declaration + "<!-- c-->\r\n");
}

TEST_F(SaxWriterTest, Utf16StartsWithTheByteOrderMarkAndIsBigEndian) {
  // The byte 8A in the method's text is the letter with code E4 in Unicode, as the expected string
  // spells it.
  const std::string file = Write({"SAX START DOCUMENT(d;\"UTF-16\")", "SAX START ELEMENT(d;\"a\")",
                                  "SAX ADD CHARACTERS(d;\"\x8A\")", "SAX END ELEMENT(d)"});
  const std::u16string expected =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a>\u00E4</a>\r\n";
  // The mark is added by hand because the expected string holds just the document's characters.
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : expected) {
    // High byte first: the letter a becomes 00 61, and the accented letter 00 E4.
    bytes += char(unit >> 8);
    bytes += char(unit & 0xFF);
  }
  EXPECT_EQ(file, bytes);
  EXPECT_EQ(Shell("xmllint --noout " + Posix("out.xml")), 0);
}

// Covers a mixed document: a comment before the root, an attribute, text with an ampersand, an
// empty element and CDATA directly inside the root.
TEST_F(SaxWriterTest, XmllintReadsWhatTheWriterWrote) {
  Write({"SAX ADD COMMENT(d;\"made here\")", "SAX START ELEMENT(d;\"root\";\"id\";\"7\")",
         "SAX START ELEMENT(d;\"item\")", "SAX ADD CHARACTERS(d;\"one & two\")",
         "SAX END ELEMENT(d)", "SAX START ELEMENT(d;\"empty\")", "SAX END ELEMENT(d)",
         "SAX ADD CDATA(d;\"<raw>\")", "SAX END ELEMENT(d)"});
  const std::string out = Posix("out.xml");
  EXPECT_EQ(Shell("xmllint --noout " + out), 0);
  // The ampersand is escaped in the file, so the comparison holds only if a parser turns it back
  // into the text the method gave.
  EXPECT_EQ(Shell("test \"$(xmllint --xpath 'string(/root/item)' " + out + ")\" = 'one & two'"), 0);
}

TEST_F(SaxWriterTest, ADocumentClosedAnotherWayLeavesNoWriterBehind) {
  Line("d:=CREATE DOCUMENT(\"one.xml\")");
  Line("SAX START ELEMENT(d;\"a\")");
  // Closed some other way than by CLOSE DOCUMENT: its number may name
  // another file later, so the writer must not be used again.
  const SInt16 reference = SInt16(Get("d").longint);
  // Shows that the writer existed, so its absence at the end is due to the closing and not to a
  // failed start.
  ASSERT_NE(FindSaxWriter(reference), nullptr);
  ASSERT_EQ(FSCloseFork(reference), noErr);
  Line("SAX END ELEMENT(d)");
  // The command must refuse the number even though a writer was made for it earlier.
  EXPECT_EQ(TakeError(), 9915);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(FindSaxWriter(reference), nullptr);
  // The start tag was still waiting for attributes when the file was closed, and nothing has
  // written to it since, so even its closing bracket is absent.
  EXPECT_EQ(ReadFile("one.xml"), kUtf8Declaration + "<a");
}

// Both arguments are bad. The encoding is tested first and gives 9919; the failed lookup of 999
// that follows stays silent, so one error is shown.
TEST_F(SaxWriterTest, StartDocumentReportsOnlyItsFirstError) {
  Line("SAX START DOCUMENT(999;\"NO-SUCH-CODE\")");
  EXPECT_EQ(TakeError(), 9919);
  EXPECT_EQ(ShownXmlErrors().size(), 1u);
  EXPECT_EQ(ProcessOKValue(), 0);
}

// For the start document line, 999 is not a document, so the position test is passed over and the
// lookup reports the error. The end element line shows that 0 is refused in the same way.
TEST_F(SaxWriterTest, CommandsRefuseANumberThatNamesNoDocument) {
  for (const char* line : {"SAX START ELEMENT(999;\"a\")", "SAX START DOCUMENT(999;\"UTF-8\")",
                           "SAX END ELEMENT(0)"}) {
    SCOPED_TRACE(line);
    Line(line);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(TakeError(), 9915);
  }
}

}  // namespace
}  // namespace server::xml::test
