// The SAX writer, the SAX reader and XSLT in the running q7server: a method
// run by q7cli writes a document element by element, reads it back event by
// event and transforms it with a stylesheet and a parameter, BLOB to BLOB
// and file to file; getvar reads what it found.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/MethodsServerForTests.h"

namespace {

const char* const kXmlStreamMethod =
    "` Writes a list with the SAX writer, reads it back and joins its items.\n"
    "$d:=CREATE DOCUMENT(\"sax.xml\")\n"
    "SAX START DOCUMENT($d;\"UTF-8\")\n"
    "SAX START ELEMENT($d;\"list\";\"n\";\"2\")\n"
    "SAX START ELEMENT($d;\"item\")\n"
    "SAX ADD CHARACTERS($d;\"a\")\n"
    "SAX END ELEMENT($d)\n"
    "SAX START ELEMENT($d;\"item\")\n"
    "SAX ADD CHARACTERS($d;\"b\")\n"
    "CLOSE DOCUMENT($d)\n"
    "$d:=OPEN DOCUMENT(\"sax.xml\")\n"
    "<>vFirst:=SAX NEXT EVENT($d)\n"
    "<>vSecond:=SAX NEXT EVENT($d)\n"
    "SAX GET ELEMENT($d;$name;$prefix)\n"
    "<>vRoot:=$name\n"
    "SAX GET CHARACTERS($d;$text)\n"
    "<>vBreak:=$text\n"
    "SAX GET CHARACTERS($d;$text)\n"
    "<>vText:=$text\n"
    "CLOSE DOCUMENT($d)\n"
    "DOCUMENT TO BLOB(\"sax.xml\";$src)\n"
    "DOCUMENT TO BLOB(\"join.xsl\";$xsl)\n"
    "XSLT SET PARAMETER(\"sep\";\"'+'\")\n"
    "XSLT TRANSFORM($src;$xsl;$res)\n"
    "<>vJoined:=BLOB TO TEXT($res;3)\n"
    "<>vOK:=OK\n"
    "$out:=\"joined.txt\"\n"
    "XSLT TRANSFORM(\"sax.xml\";\"join.xsl\";$out)\n"
    "DOCUMENT TO BLOB(\"joined.txt\";$file)\n"
    "<>vJoinedFile:=BLOB TO TEXT($file;3)\n";

const char* const kJoinStylesheet =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='text'/><xsl:param name='sep'/><xsl:template match='/'>"
    "<xsl:for-each select='list/item'><xsl:value-of select='.'/><xsl:value-of select='$sep'/>"
    "</xsl:for-each></xsl:template></xsl:stylesheet>";

class XmlStreamServerTest : public apptest::MethodsServerFixture {};

TEST_F(XmlStreamServerTest, AMethodWritesReadsAndTransformsXml) {
  dir_ = platform::test::MakeTempFolder("q7xmlstream.");
  ASSERT_FALSE(dir_.empty());
  ASSERT_TRUE(apptest::GenerateSampleWithMethods(dir_, {{"CountTables", kXmlStreamMethod}}));
  std::ofstream(dir_ + "/join.xsl") << kJoinStylesheet;
  ServeFolder();
  const apptest::CliOutcome run = Cli({"run", "CountTables"});
  ASSERT_EQ(run.exit, 0) << run.out << run.err << Log();
  EXPECT_EQ(Value("<>vFirst"), "1\n");
  EXPECT_EQ(Value("<>vSecond"), "4\n");
  EXPECT_EQ(Value("<>vRoot"), "list\n");
  // The line break and indentation the writer put after the start tag.
  EXPECT_EQ(Value("<>vBreak"), "\\n   \n");
  EXPECT_EQ(Value("<>vText"), "a\n");
  EXPECT_EQ(Value("<>vJoined"), "a+b+\n");
  EXPECT_EQ(Value("<>vOK"), "1\n");
  // The parameter stayed for the process's next transformation, file to file.
  EXPECT_EQ(Value("<>vJoinedFile"), "a+b+\n");
  // CLOSE DOCUMENT ended the elements the method left open.
  std::ifstream in(harness_->structure().substr(0, harness_->structure().rfind('/')) + "/sax.xml",
                   std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(file,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<list n=\"2\">\r\n   <item>a</item>\r\n"
            "   <item>b</item>\r\n</list>\r\n");
}

}  // namespace
