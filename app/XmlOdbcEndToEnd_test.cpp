// The XML commands in methods of the running server, run with q7cli and
// read back with getvar: a method parses an XML file, walks it, reads an
// attribute, writes the document out (xmllint reads what it wrote) and
// transforms it with XSLT and a parameter into a text (xsltproc gives the
// same), then logs in to SQLite through iODBC with a data source, inserts
// each order with its values embedded as parameters and fetches the rows
// back into arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/EnvironmentTestSupport.h"
#include "platform/TestTempFolder.h"
#include "server/services/odbc/OdbcTestSupport.h"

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

TEST_F(XmlOdbcEndToEndTest, AMethodParsesTransformsAndStoresXmlInSqlite) {
  files_ = platform::test::MakeTempFolder("q7xmlfiles.");
  ASSERT_FALSE(files_.empty());
  // The data source's ini files, named to the server in its environment.
  server::odbc::test::OdbcTestSources sources(files_);
  // The SQLite driver's own configuration reader loses memory at each log-in
  // inside a library it unloads again: the server's leak check is off.
  platform::test::ScopedEnv noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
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
         "  <order id=\"B9\"><item>nut's</item><qty>5</qty></order>\n</orders>\n";
  const std::string& f = files_;
  std::string method;
  // The XML: parse the file, walk it, add an element, write it out.
  method += "$ref:=DOM PARSE FILE(" + language::test::MethodLiteral(f + "/in.xml") + ")\n";
  method += "<>vParsed:=OK\n";
  method += "$order:=DOM FIRST CHILD ELEMENT($ref;$name)\n";
  method += "<>vName:=$name\n";
  method += "DOM GET ATTRIBUTE BY NAME($order;\"id\";$id)\n";
  method += "<>vId:=$id\n";
  method += "$next:=DOM NEXT SIBLING ELEMENT($order)\n";
  method += "$item:=DOM FIND CHILD ELEMENT($next;\"item\";1;$value)\n";
  method += "<>vSecondItem:=$value\n";
  method += "<>vOrders:=DOM COUNT CHILD ELEMENTS($ref;\"order\")\n";
  method +=
      "$new:=DOM CREATE ELEMENT BY PATH($ref;\"/orders/summary\";\"count\";VALUE AS "
      "TEXT(<>vOrders))\n";
  method += "DOM EXPORT TO FILE($ref;" + language::test::MethodLiteral(f + "/out.xml") + ")\n";
  method += "<>vWritten:=OK\n";
  // XSLT with a parameter, the parsed document into a text.
  method += "DECLARE BLOB($xml)\n";
  method += "DOM EXPORT TO VARIABLE($ref;$xml)\n";
  method += "DOCUMENT TO BLOB(" + language::test::MethodLiteral(f + "/orders.xsl") + ";$xsl)\n";
  method += "XSLT SET PARAMETER(\"sep\";\"'; '\")\n";
  method += "XSLT TRANSFORM($xml;$xsl;$res)\n";
  method += "<>vTransformed:=OK\n";
  method += "<>vSummary:=BLOB TO TEXT($res;3)\n";
  // ODBC: each order into SQLite through the data source, its values
  // embedded as parameters (the quote in "nut's" never touches the
  // statement), then the rows back into arrays.
  method += "ODBC LOGIN(\"Q7Test\";\"\";\"\")\n";
  method += "<>vLogin:=OK\n";
  // The start-up method ran this method once already: the table is there.
  method +=
      "ODBC EXECUTE STATEMENT(\"CREATE TABLE IF NOT EXISTS orders (id TEXT, item TEXT, qty "
      "INTEGER)\")\n";
  method += "ODBC EXECUTE STATEMENT(\"DELETE FROM orders\")\n";
  method += "$at:=$order\n";
  method += "For($i;1;2)\n";
  method += "DOM GET ATTRIBUTE BY NAME($at;\"id\";$oid)\n";
  method += "$e:=DOM FIND CHILD ELEMENT($at;\"item\";1;$oitem)\n";
  method += "$e:=DOM FIND CHILD ELEMENT($at;\"qty\";1;$oqty)\n";
  method +=
      "ODBC EXECUTE STATEMENT(\"INSERT INTO orders VALUES (<<$oid>>, <<$oitem>>, <<$oqty>>)\")\n";
  method += "$at:=DOM NEXT SIBLING ELEMENT($at)\n";
  method += "End for\n";
  method += "TEXT ARRAY($ids;0)\n";
  method += "TEXT ARRAY($items;0)\n";
  method += "LONGINT ARRAY($qtys;0)\n";
  method +=
      "ODBC EXECUTE STATEMENT(\"SELECT id, item, qty FROM orders ORDER BY "
      "id\";$ids;$items;$qtys)\n";
  method += "ODBC LOAD RECORDS(-1)\n";
  method += "<>vRows:=ARRAY SIZE($ids)\n";
  method += "<>vSecondRow:=$ids{2}+\"/\"+$items{2}\n";
  method += "<>vTotal:=$qtys{1}+$qtys{2}\n";
  method += "<>vAtEnd:=ODBC END SELECTION\n";
  method += "ODBC LOGOUT\n";
  method += "DOM CLOSE DOCUMENT($ref)\n";
  method += "DOM CLOSE DOCUMENT($ref)\n";
  method += "<>vClosedTwice:=OK\n";
  Serve(method);
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_EQ(Value("<>vParsed").substr(0, 2), "1\n") << Log();
  EXPECT_EQ(Value("<>vName").substr(0, 6), "order\n");
  EXPECT_EQ(Value("<>vId").substr(0, 3), "A7\n");
  EXPECT_EQ(Value("<>vSecondItem").substr(0, 6), "nut's\n");
  EXPECT_EQ(Value("<>vOrders").substr(0, 2), "2\n");
  EXPECT_EQ(Value("<>vWritten").substr(0, 2), "1\n");
  EXPECT_EQ(Value("<>vClosedTwice").substr(0, 2), "0\n");
  EXPECT_EQ(Value("<>vTransformed").substr(0, 2), "1\n");
  EXPECT_EQ(Value("<>vLogin").substr(0, 2), "1\n");
  EXPECT_EQ(Value("<>vRows").substr(0, 2), "2\n");
  EXPECT_EQ(Value("<>vSecondRow"), "B9/nut's\n");
  EXPECT_EQ(Value("<>vTotal").substr(0, 2), "8\n");
  EXPECT_EQ(Value("<>vAtEnd").substr(0, 5), "true\n");
  EXPECT_EQ(Value("<>vSummary"), "bolt x 3; nut's x 5\n");
  // xsltproc gives the same text from the same file.
  EXPECT_EQ(std::system(("xsltproc --stringparam sep '; ' -o " + files_ + "/xsltproc.txt " +
                         files_ + "/orders.xsl " + files_ + "/in.xml")
                            .c_str()),
            0);
  std::ifstream proc(files_ + "/xsltproc.txt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(proc)), std::istreambuf_iterator<char>()),
            "bolt x 3; nut's x 5");
  EXPECT_EQ(std::system(("xmllint --noout " + files_ + "/out.xml").c_str()), 0);
  std::ifstream in(files_ + "/out.xml");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("<summary count=\"2\"/>"), std::string::npos) << written;
}

}  // namespace
