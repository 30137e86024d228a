// The XML commands in methods of the running server, run with q7cli and
// read back with getvar: a method parses an XML file, walks it, reads an
// attribute, writes the document out (xmllint reads what it wrote) and
// transforms it with XSLT and a parameter into a text (xsltproc gives the
// same).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;

class XmlOdbcEndToEndTest : public apptest::MethodsServerFixture {
 protected:
  void TearDown() override {
    MethodsServerFixture::TearDown();
    if (!files_.empty()) platform::test::RemoveTempFolder(files_);
  }
  std::string files_;
};

TEST_F(XmlOdbcEndToEndTest, AMethodParsesWalksAndWritesXml) {
  files_ = platform::test::MakeTempFolder("q7xmlfiles.");
  ASSERT_FALSE(files_.empty());
  // Each order as "item x qty", separated by the method's parameter.
  std::ofstream(files_ + "/orders.xsl")
      << "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
         "<xsl:output method='text'/><xsl:param name='sep'/><xsl:template match='/'>"
         "<xsl:for-each select='orders/order'><xsl:value-of select='item'/> x "
         "<xsl:value-of select='qty'/><xsl:if test='position() != last()'>"
         "<xsl:value-of select='$sep'/></xsl:if></xsl:for-each></xsl:template></xsl:stylesheet>";
  std::ofstream(files_ + "/in.xml")
      << "<?xml version=\"1.0\"?>\n<orders>\n  <!-- two orders -->\n"
         "  <order id=\"A7\"><item>bolt</item><qty>3</qty></order>\n"
         "  <order id=\"B9\"><item>nut</item><qty>5</qty></order>\n</orders>\n";
  Serve("$ref:=DOM PARSE FILE(\"" + files_ +
        "/in.xml\")\n"
        "<>vParsed:=OK\n"
        "$order:=DOM FIRST CHILD ELEMENT($ref;$name)\n"
        "<>vName:=$name\n"
        "DOM GET ATTRIBUTE BY NAME($order;\"id\";$id)\n"
        "<>vId:=$id\n"
        "$next:=DOM NEXT SIBLING ELEMENT($order)\n"
        "$item:=DOM FIND CHILD ELEMENT($next;\"item\";1;$value)\n"
        "<>vSecondItem:=$value\n"
        "<>vOrders:=DOM COUNT CHILD ELEMENTS($ref;\"order\")\n"
        "$new:=DOM CREATE ELEMENT BY PATH($ref;\"/orders/summary\";\"count\";String(<>vOrders))\n"
        "DOM EXPORT TO FILE($ref;\"" +
        files_ +
        "/out.xml\")\n"
        "<>vWritten:=OK\n"
        "DECLARE BLOB($xml)\n"
        "DOM EXPORT TO VARIABLE($ref;$xml)\n"
        "DOCUMENT TO BLOB(\"" +
        files_ +
        "/orders.xsl\";$xsl)\n"
        "XSLT SET PARAMETER(\"sep\";\"'; '\")\n"
        "XSLT TRANSFORM($xml;$xsl;$res)\n"
        "<>vTransformed:=OK\n"
        "<>vSummary:=BLOB TO TEXT($res;3)\n"
        "DOM CLOSE DOCUMENT($ref)\n"
        "DOM CLOSE DOCUMENT($ref)\n"
        "<>vClosedTwice:=OK\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_EQ(Value("<>vParsed").substr(0, 2), "1\n") << Log();
  EXPECT_EQ(Value("<>vName").substr(0, 6), "order\n");
  EXPECT_EQ(Value("<>vId").substr(0, 3), "A7\n");
  EXPECT_EQ(Value("<>vSecondItem").substr(0, 4), "nut\n");
  EXPECT_EQ(Value("<>vOrders").substr(0, 2), "2\n");
  EXPECT_EQ(Value("<>vWritten").substr(0, 2), "1\n");
  EXPECT_EQ(Value("<>vClosedTwice").substr(0, 2), "0\n");
  EXPECT_EQ(Value("<>vTransformed").substr(0, 2), "1\n");
  EXPECT_EQ(Value("<>vSummary"), "bolt x 3; nut x 5\n");
  // xsltproc gives the same text from the same file.
  EXPECT_EQ(std::system(("xsltproc --stringparam sep '; ' -o " + files_ + "/xsltproc.txt " +
                         files_ + "/orders.xsl " + files_ + "/in.xml")
                            .c_str()),
            0);
  std::ifstream proc(files_ + "/xsltproc.txt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(proc)), std::istreambuf_iterator<char>()),
            "bolt x 3; nut x 5");
  EXPECT_EQ(std::system(("xmllint --noout " + files_ + "/out.xml").c_str()), 0);
  std::ifstream in(files_ + "/out.xml");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("<summary count=\"2\"/>"), std::string::npos) << written;
}

}  // namespace
