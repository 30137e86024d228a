/*
 * Runs the XSLT commands as lines of a method in the scratch folder and checks what they leave
 * behind: the language error, OK, the error record, the captured dialogs and the result's bytes.
 * Most cases write their documents as files first and load them into BLOB variables where the BLOB
 * form is tested. Parameters and errors live in the process's XML state, so the order of lines
 * within a test matters. Comparisons with xsltproc need that tool on the machine.
 */
#include "server/services/xml/XsltTransformCommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "server/services/xml/XSLTCommands.h"
#include "server/services/xml/XmlTestSupport.h"

namespace server::xml::test {
namespace {

// With kJoin each item is followed by sep, and n * 2 ends the text. The defaults '-' and 0 give
// "a-b-0"; '+' and 21 give "a+b+42".
const std::string kSource = "<list><item>a</item><item>b</item></list>";
// Text output, so that both processors write the same bytes.
const std::string kJoin =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/><xsl:param name=\"sep\" select=\"'-'\"/>"
    "<xsl:param name=\"n\" select=\"0\"/>"
    "<xsl:template match=\"/\"><xsl:for-each select=\"list/item\"><xsl:value-of select=\".\"/>"
    "<xsl:value-of select=\"$sep\"/></xsl:for-each><xsl:value-of select=\"$n * 2\"/>"
    "</xsl:template></xsl:stylesheet>";

// Its Line hides the fixture's, which asserts that no error was raised. Here the error is
// returned, so a test can expect 9980, but a setup line whose result is ignored fails silently and
// shows only in later checks.
class XsltCommandsTest : public XmlCommandFixture {
 protected:
  // Runs the line; answers the language error it left (9980 after a
  // recorded transformation error).
  SInt16 Line(const std::string& line) { return Run(line); }
  // The last error as 884 reads it: "message|line|column".
  std::string LastError() {
    // These starting values tell a command that wrote an empty record ("|0|0") from one that left
    // its arguments alone ("untouched|-1|-1").
    Line("m:=\"untouched\"");
    Line("l:=-1");
    Line("c:=-1");
    Line("XSLT GET LAST ERROR(m;l;c)");
    return Text("m") + "|" + std::to_string(Number("l")) + "|" + std::to_string(Number("c"));
  }
  // Whatever is not a longint is read as a real and cut to a whole number.
  SInt32 Number(const std::string& name) {
    const LangValue v = Get(name);
    return v.type == kLongintType ? v.longint : SInt32(v.real);
  }
  // Goes through the file blob.out in the scratch folder, so a test should not use that name for
  // its own data.
  std::string Blob(const std::string& name) {
    Line("BLOB TO DOCUMENT(\"blob.out\";" + name + ")");
    return ReadFile("blob.out");
  }
  // The command goes through a shell, so params must carry its own shell quoting. A failed run
  // answers a text that no expected output equals, which makes the comparison fail.
  std::string Xsltproc(const std::string& params, const std::string& stylesheet,
                       const std::string& source) {
    const std::string out = Posix("xsltproc.out");
    if (Shell("xsltproc " + params + " -o " + out + " " + Posix(stylesheet) + " " +
              Posix(source)) != 0)
      return "xsltproc failed";
    return ReadFile("xsltproc.out");
  }
};

TEST_F(XsltCommandsTest, TransformsFilesAndBlobsAsXsltprocDoes) {
  WriteFile("src.xml", kSource);
  WriteFile("join.xsl", kJoin);
  // In the file form the third argument is read as the path to write to, so it needs a value
  // before the call.
  Line("out:=\"out.txt\"");
  EXPECT_EQ(Line("XSLT TRANSFORM(\"src.xml\";\"join.xsl\";out)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(ReadFile("out.txt"), "a-b-0");
  EXPECT_EQ(ReadFile("out.txt"), Xsltproc("", "join.xsl", "src.xml"));

  Line("DOCUMENT TO BLOB(\"src.xml\";src)");
  Line("DOCUMENT TO BLOB(\"join.xsl\";xsl)");
  // Loads res only to give it the BLOB type, since the three kinds must agree. The stylesheet's
  // bytes in it also show that the result replaces the old content.
  Line("DOCUMENT TO BLOB(\"join.xsl\";res)");
  EXPECT_EQ(Line("XSLT TRANSFORM(src;xsl;res)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Blob("res"), "a-b-0");
  // A result variable without a type yet becomes the BLOB.
  EXPECT_EQ(Line("XSLT TRANSFORM(src;xsl;fresh)"), 0);
  EXPECT_EQ(Get("fresh").type, kBlobType);
  EXPECT_EQ(Blob("fresh"), "a-b-0");
  // The processor exists by now, so the empty record is written over the starting values.
  EXPECT_EQ(LastError(), "|0|0");
}

TEST_F(XsltCommandsTest, ParametersStayForTheProcessAsXPathExpressions) {
  WriteFile("src.xml", kSource);
  WriteFile("join.xsl", kJoin);
  Line("XSLT SET PARAMETER(\"sep\";\"'+'\")");
  Line("XSLT SET PARAMETER(\"n\";\"21\")");
  EXPECT_EQ(ProcessOKValue(), 1);
  Line("out:=\"out.txt\"");
  EXPECT_EQ(Line("XSLT TRANSFORM(\"src.xml\";\"join.xsl\";out)"), 0);
  EXPECT_EQ(ReadFile("out.txt"), "a+b+42");
  EXPECT_EQ(ReadFile("out.txt"),
            Xsltproc("--param sep \"'+'\" --param n 21", "join.xsl", "src.xml"));
  // A later transformation of the process still sees them.
  Line("out:=\"again.txt\"");
  EXPECT_EQ(Line("XSLT TRANSFORM(\"src.xml\";\"join.xsl\";out)"), 0);
  EXPECT_EQ(ReadFile("again.txt"), "a+b+42");

  // Another process has a processor of its own, without them.
  void* mine = process_.xmlState;
  // With no state the fixture's process looks like a new one, and the next transformation makes a
  // new processor. The first state stays alive through mine.
  process_.xmlState = nullptr;
  Line("out:=\"other.txt\"");
  EXPECT_EQ(Line("XSLT TRANSFORM(\"src.xml\";\"join.xsl\";out)"), 0);
  EXPECT_EQ(ReadFile("other.txt"), "a-b-0");
  // The second state must go before the pointer is put back, or nothing would refer to it any
  // more.
  DisposeProcessXmlState(&process_);
  process_.xmlState = mine;

  // The end of the process releases the processor and its parameters.
  ReleaseProcessXmlObjects(&process_, 1);
  Line("out:=\"after.txt\"");
  EXPECT_EQ(Line("XSLT TRANSFORM(\"src.xml\";\"join.xsl\";out)"), 0);
  // The default separator and number are back, so neither parameter outlived the release.
  EXPECT_EQ(ReadFile("after.txt"), "a-b-0");
}

TEST_F(XsltCommandsTest, ArgumentsOfTheWrongKindsRecordTheirError) {
  WriteFile("src.xml", kSource);
  WriteFile("join.xsl", kJoin);
  Line("DOCUMENT TO BLOB(\"join.xsl\";xsl)");
  struct Case {
    const char* line;
    std::string message;
  };
  // In order: a path beside a BLOB, numbers throughout (r is set to 3 in the loop), and two paths
  // of which the stylesheet's names no file. The first two are refused by kind, the last by the
  // existence check.
  const Case cases[] = {
      {"XSLT TRANSFORM(\"src.xml\";xsl;out)", "Cannot mix files and blobs in this command"},
      {"XSLT TRANSFORM(1;2;r)", "The command was expecting blob or str variables"},
      {"XSLT TRANSFORM(\"src.xml\";\"missing.xsl\";out)", "Could not find input file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Line("r:=3");
    Line("out:=\"out.txt\"");
    // Captured dialogs pile up over the loop, and each case expects exactly one.
    ShownXmlErrors().clear();
    EXPECT_EQ(Line(c.line), 9980);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(LastError(), c.message + "|0|0");
    ASSERT_EQ(ShownXmlErrors().size(), 1u);
    EXPECT_EQ(ShownXmlErrors()[0].title, "XSLT Error");
    EXPECT_EQ(ShownXmlErrors()[0].detail, c.message);
  }
  // Two of the cases name out.txt as their result, and neither got as far as creating it.
  EXPECT_FALSE(Exists("out.txt"));
}

// A FIFO named as an input would hold the parser until someone writes to it;
// named as the result it would be replaced by a file. It names no document:
// the transformation reads and writes nothing.
TEST_F(XsltCommandsTest, WhatNamesNoDocumentIsNeitherReadNorReplaced) {
  WriteFile("src.xml", kSource);
  WriteFile("join.xsl", kJoin);
  const std::string fifo = Posix("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string source, result;
    std::string message;
  };
  // The FIFO as source fails the command's own input check. As result it is given as a POSIX path,
  // a file URL and a bare name in the scratch folder; the command does not check results for
  // existence, so those errors come from the processor's side.
  const Case cases[] = {
      {fifo, "out.txt", "Could not find input file"},
      {"src.xml", fifo, "Could not write the result file"},
      {"src.xml", "file://" + fifo, "Could not write the result file"},
      {"src.xml", "pipe", "Could not write the result file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.result);
    Line("in:=" + language::test::MethodLiteral(c.source));
    Line("out:=" + language::test::MethodLiteral(c.result));
    EXPECT_EQ(Line("XSLT TRANSFORM(in;\"join.xsl\";out)"), 9980);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(LastError(), c.message + "|0|0");
    // lstat reads the entry without opening it, so the check cannot block on the FIFO, and it
    // would show a regular file put in its place.
    struct stat st = {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  EXPECT_FALSE(Exists("out.txt"));
}

TEST_F(XsltCommandsTest, OnlyTheFirstErrorOfATransformationIsRecordedAndWarningsChangeNothing) {
  WriteFile("src.xml", "<a x=\"1\"/>");
  // The processor reports the missing template, then fails with a second
  // error of its own.
  WriteFile("missing.xsl",
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:template match=\"/\"><xsl:call-template name=\"nowhere\"/></xsl:template>"
            "</xsl:stylesheet>");
  // Gives the result file known content, so that a truncated or rewritten file would be noticed.
  WriteFile("out.txt", "before");
  Line("out:=\"out.txt\"");
  EXPECT_EQ(Line("XSLT TRANSFORM(\"src.xml\";\"missing.xsl\";out)"), 9980);
  // A failed transformation leaves the result file as it was.
  EXPECT_EQ(ReadFile("out.txt"), "before");
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(ShownXmlErrors().size(), 1u);
  // The listener's message and place, not the failure that followed it.
  EXPECT_EQ(LastError().rfind(
                "The template name specified in the 'xsl:call-template' instruction was not "
                "found.|1|",
                0),
            0u)
      << LastError();

  // Two warnings: an attribute with no element to take it.
  WriteFile("warn.xsl",
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:template match=\"/\"><xsl:copy-of select=\"a/@x\"/><r/></xsl:template>"
            "</xsl:stylesheet>");
  // Drops the dialog of the failed run, so that an empty list proves the warnings showed none.
  ShownXmlErrors().clear();
  EXPECT_EQ(Line("XSLT TRANSFORM(\"src.xml\";\"warn.xsl\";out)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_TRUE(ShownXmlErrors().empty());
  EXPECT_EQ(LastError(), "|0|0");
  // Looks for the element alone, so the test does not depend on what the serializer writes around
  // it, such as an XML declaration.
  EXPECT_NE(ReadFile("out.txt").find("<r/>"), std::string::npos);
}

TEST_F(XsltCommandsTest, AFailedBlobTransformationLeavesAnEmptyBlob) {
  WriteFile("src.xml", kSource);
  Line("DOCUMENT TO BLOB(\"src.xml\";src)");
  // res starts with the source's bytes, so a size of 0 at the end means the command emptied it.
  Line("DOCUMENT TO BLOB(\"src.xml\";res)");
  Line("xsl:=src");
  // A tag that is never closed is not well-formed XML, so the stylesheet cannot be parsed.
  WriteFile("broken.xsl", "<xsl:stylesheet");
  Line("DOCUMENT TO BLOB(\"broken.xsl\";xsl)");
  EXPECT_EQ(Line("XSLT TRANSFORM(src;xsl;res)"), 9980);
  Line("n:=BLOB SIZE(res)");
  EXPECT_EQ(Number("n"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
}

TEST_F(XsltCommandsTest, BlobsReachNothingOutsideThemselves) {
  // The file name is in lower case and the content in capitals, so the search for SECRET finds the
  // content and not the name inside a document.
  WriteFile("secret.txt", "SECRET");
  WriteFile("join.xsl", kJoin);
  const std::string secret = Posix("secret.txt");
  struct Case {
    const char* what;
    std::string source;
    std::string stylesheet;
    bool recorded;  // document() of a refused file is an empty node-set
  };
  // The first and last case must fail with a recorded error. The second succeeds with the refused
  // document contributing nothing, so it expects 0 and OK set to 1.
  const Case cases[] = {
      {"an external entity of the source",
       "<!DOCTYPE list [<!ENTITY s SYSTEM \"file://" + secret +
           "\">]><list><item>&s;</item></list>",
       kJoin, true},
      {"document() in the stylesheet", kSource,
       "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       "<xsl:output method=\"text\"/><xsl:template match=\"/\">"
       "<xsl:value-of select=\"document('file://" +
           secret + "')\"/></xsl:template></xsl:stylesheet>",
       false},
      {"an entity expanding past the cap",
       [] {
         // e0 holds 10 characters and each further entity names the one before it ten times, so e7
         // would expand to 10 * 10^7 = 100,000,000 characters from a very short document.
         std::string doc = "<!DOCTYPE list [<!ENTITY e0 \"xxxxxxxxxx\">";
         for (int i = 1; i < 8; ++i)
           doc += "<!ENTITY e" + std::to_string(i) + " \"" + [&] {
             std::string ten;
             for (int j = 0; j < 10; ++j) ten += "&e" + std::to_string(i - 1) + ";";
             return ten;
           }() + "\">";
         return doc + "]><list><item>&e7;</item></list>";
       }(),
       kJoin, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("src.xml", c.source);
    WriteFile("style.xsl", c.stylesheet);
    Line("DOCUMENT TO BLOB(\"src.xml\";src)");
    Line("DOCUMENT TO BLOB(\"style.xsl\";xsl)");
    // Gives res the BLOB type before the call, as the other two arguments have.
    Line("DOCUMENT TO BLOB(\"src.xml\";res)");
    EXPECT_EQ(Line("XSLT TRANSFORM(src;xsl;res)"), c.recorded ? 9980 : 0);
    EXPECT_EQ(ProcessOKValue(), c.recorded ? 0 : 1);
    // Checked for every case, since a transformation that reports success could still have copied
    // the file's text.
    EXPECT_EQ(Blob("res").find("SECRET"), std::string::npos);
  }
}

TEST_F(XsltCommandsTest, ALastErrorReadInAProcessThatNeverTransformedLeavesItsArguments) {
  // Reading the error makes no processor, so all three variables keep the values LastError gave
  // them.
  EXPECT_EQ(LastError(), "untouched|-1|-1");
}

}  // namespace
}  // namespace server::xml::test
