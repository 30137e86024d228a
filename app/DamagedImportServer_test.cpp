// Damaged and foreign documents imported in the running server: methods
// built into the sample by the real q7sample (app/q115-damaged-methods),
// served by the real q7server and run by the real q7cli as the Clerk, over
// documents other programs wrote (LibreOffice Calc's DIF and SYLK, Python's
// xml.etree, python3-dbf, Python's UTF-16 codec, random bytes) and then cut
// short. Each is refused: the method's error method sees the error, OK is 0,
// the table holds what it held, and the server's log names the document, the
// format, the byte and what was expected. LibreOffice's own documents, whose
// lines end with line feeds alone, are read value for value; values that do
// not convert are left empty and counted in one log line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/SavedSettingsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "importexport/formats/SofficeTestSupport.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;
using importexport::test::ConvertCsvToDifAndSylk;
using importexport::test::ReadWholeFile;
using importexport::test::WriteWholeFile;

// The peers' documents of the same four products: a CSV that LibreOffice
// converts to DIF and SYLK, an XML document of xml.etree, a DBF of
// python3-dbf, a tab-delimited text in UTF-16 and 2,048 random bytes named
// as a DBF.
constexpr const char* kPeerScript = R"(import sys, random, dbf
import xml.etree.ElementTree as E
out = sys.argv[1]
rows = [('A1', 'Apple', 1.5, 10), ('B2', 'Pear', 2.25, 5), ('C3', 'Plum', 0.5, 0),
        ('D4', 'Quince', 3, 12)]
with open(out + '/products.csv', 'w', newline='') as f:
    f.write(''.join('%s,%s,%s,%s\n' % r for r in rows))
x = E.Element('Products')
for r in rows:
    e = E.SubElement(x, 'Products')
    for n, v in zip(('Code', 'Label', 'Price', 'Stock'), r):
        E.SubElement(e, n).text = str(v)
E.ElementTree(x).write(out + '/whole.xml', encoding='UTF-8', xml_declaration=True)
t = dbf.Table(out + '/whole.dbf', 'CODE C(10); LABEL C(40); PRICE N(10,2); STOCK N(6,0)',
              dbf_type='db3', codepage='cp850')
t.open(dbf.READ_WRITE)
for r in rows:
    t.append(r)
t.close()
with open(out + '/random.dbf', 'wb') as f:
    f.write(random.Random(115).randbytes(2048))
with open(out + '/utf16.txt', 'w', encoding='utf-16', newline='') as f:
    f.write(''.join('%s\t%s\t%s\t%s\r' % r for r in rows))
)";

class DamagedImportServerTest : public apptest::MethodsServerFixture {
 protected:
  static void SetUpTestSuite() {
    // The peers come with scripts/install-deps; without one the tests skip.
    missing_ = new std::string;
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
      *missing_ = "LibreOffice (soffice) is not installed";
    else if (std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0)
      *missing_ = "python3-dbf is not installed";
    if (!missing_->empty()) return;
    peer_ = new std::string(platform::test::MakeTempFolder("q7damagedpeer."));
    ASSERT_FALSE(peer_->empty());
    WriteWholeFile(*peer_ + "/peers.py", kPeerScript);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + *peer_ + "/peers.py' '" + *peer_ + "'").c_str()),
              0);
    ASSERT_EQ(ConvertCsvToDifAndSylk(*peer_, "products.csv"), 0)
        << ReadWholeFile(*peer_ + "/soffice.log");
  }
  static void TearDownTestSuite() {
    if (peer_ != nullptr && !peer_->empty()) platform::test::RemoveTempFolder(*peer_);
    delete peer_;
    peer_ = nullptr;
    delete missing_;
    missing_ = nullptr;
  }

  void SetUp() override {
    if (missing_ != nullptr && !missing_->empty()) GTEST_SKIP() << *missing_;
    ASSERT_NE(peer_, nullptr);
    ASSERT_TRUE(apptest::GenerateFromTestMethods("q115-damaged-methods", "q7damaged.", &dir_));
    ServeFolder();
  }

  // A document the peers wrote.
  std::string Peer(const std::string& name) { return ReadWholeFile(*peer_ + "/" + name); }
  void Place(const std::string& name, const std::string& bytes) {
    WriteWholeFile(harness_->folder() + "/" + name, bytes);
  }
  CliOutcome Clerk(std::vector<std::string> rest) { return CliAs("Clerk", std::move(rest)); }
  void RunsWithoutError(const char* method) {
    const CliOutcome run = Clerk({"run", method});
    EXPECT_EQ(run.exit, 0) << method << ": " << run.err << Log();
    EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  long Count(const char* table) {
    const CliOutcome got = Clerk({"count", table});
    const size_t at = got.out.find("records: ");
    return at == std::string::npos ? -1 : std::atol(got.out.c_str() + at + 9);
  }
  // The log lines that hold `text`.
  std::vector<std::string> LogLines(const std::string& text) {
    std::vector<std::string> lines;
    const std::string& log = Log();
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
      const size_t start = log.rfind('\n', at);
      const size_t end = log.find('\n', at);
      lines.push_back(log.substr(start == std::string::npos ? 0 : start + 1,
                                 end == std::string::npos ? std::string::npos : end - (start + 1)));
    }
    return lines;
  }

  static std::string* peer_;
  static std::string* missing_;
};

std::string* DamagedImportServerTest::peer_ = nullptr;
std::string* DamagedImportServerTest::missing_ = nullptr;

// Each damaged or foreign document, through IMPORT DATA (the reader chosen
// by the document's name or its bytes) and the commands of one format: the
// error the error method sees, OK 0, nothing imported, and one log line
// naming the document, its format, the byte and what was expected there.
TEST_F(DamagedImportServerTest, DamagedAndForeignDocumentsAreRefusedWithNothingImported) {
  const auto half = [](const std::string& s) { return s.substr(0, s.size() / 2); };
  const std::string dif = Peer("out/products.dif");
  const std::string slk = Peer("out/products.slk");
  const std::string dbf = Peer("whole.dbf");
  ASSERT_FALSE(dif.empty());
  ASSERT_FALSE(slk.empty());
  ASSERT_GT(dbf.size(), 20u);
  Place("cut.xml", half(Peer("whole.xml")));
  Place("cut.slk", half(slk));
  Place("random.dbf", Peer("random.dbf"));
  Place("cut.dif", half(dif));
  Place("cut.dbf", dbf.substr(0, dbf.size() - 20));
  Place("utf16.txt", Peer("utf16.txt"));
  Place("products.txt", "A1\tApple\t1.5\t10\rB2\tPear\t2.25\t5\r");
  Place("saved-dif.settings", apptest::SavedProductsExport(2));
  // The exchange format's document is our own: exported whole, then cut.
  Place("saved-exchange.settings", apptest::SavedProductsExport(5));
  RunsWithoutError("ExportExchange");
  EXPECT_EQ(Value("<>vOK").substr(0, 2), "1\n");
  const std::string exchange = ReadWholeFile(harness_->folder() + "/whole.q7e");
  ASSERT_GT(exchange.size(), 30u);
  Place("cut.q7e", exchange.substr(0, exchange.size() - 5));

  const long products = Count("Products");
  ASSERT_GT(products, 0);
  RunsWithoutError("ImportEachDamaged");
  struct Refused {
    const char* document;
    const char* error;
    const char* says;  // in the log line
  };
  const std::vector<Refused> refused = {
      {"cut.xml", "9934", "is not a whole XML document, expected well-formed XML"},
      {"cut.slk", "-39", "is not a whole SYLK document: at byte"},
      {"random.dbf", "-9956", "is not a DBF document: at byte"},
      {"cut.dif", "-39", "is not a whole DIF document: at byte"},
      {"cut.dbf", "-39", "is not a whole DBF document: at byte"},
      {"cut.q7e", "-39", "is not a whole exchange format document: at byte"},
      {"utf16.txt", "-9956", "is not a text document: at byte 0, expected 8-bit text, not UTF-16"},
      {"nowhere.txt", "-43", "cannot be opened (file error -43)"},
      {"nowhere.txt", "-43", "cannot be opened (file error -43)"},
      {"cut.slk", "-39", "is not a whole SYLK document: at byte"},
      {"products.txt", "-9956", "is not a DIF document: at byte 0"},
  };
  std::string errors, oks, counts;
  for (const Refused& r : refused) {
    errors += std::string(r.error) + ";";
    oks += "0;";
    counts += std::to_string(products) + ";";
  }
  EXPECT_EQ(Value("<>vErrors"), errors + "\n") << Log();
  EXPECT_EQ(Value("<>vOKs"), oks + "\n");
  EXPECT_EQ(Value("<>vCounts"), counts + "\n");
  EXPECT_EQ(Count("Products"), products);
  ASSERT_TRUE(harness_->server().WaitFor("products.txt\" is not a DIF document")) << Log();
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.document);
    bool found = false;
    for (const std::string& line : LogLines(std::string(":") + r.document + "\" "))
      found = found || line.find(r.says) != std::string::npos;
    EXPECT_TRUE(found) << Log();
  }
  EXPECT_EQ(LogLines("nothing was imported").size(), refused.size()) << Log();
}

// LibreOffice ends the lines of its DIF and SYLK documents with line feeds
// alone: IMPORT DATA without settings and with saved settings of the format
// reads its four rows value for value; IMPORT DIF and IMPORT SYLK read its
// four records (their values come from the table's forms, which the sample
// has none of).
TEST_F(DamagedImportServerTest, LibreOfficesLineFeedDocumentsAreReadValueForValue) {
  const std::string dif = Peer("out/products.dif");
  const std::string slk = Peer("out/products.slk");
  ASSERT_EQ(dif.find('\r'), std::string::npos) << "soffice now writes carriage returns";
  ASSERT_EQ(slk.find('\r'), std::string::npos) << "soffice now writes carriage returns";
  Place("lf.dif", dif);
  Place("lf.slk", slk);
  Place("saved-dif.settings", apptest::SavedProductsExport(2));
  Place("saved-sylk.settings", apptest::SavedProductsExport(3));
  RunsWithoutError("ImportLineFeedSheets");
  EXPECT_EQ(Value("<>vOKs"), "1;1;1;1;1;1;\n") << Log();
  EXPECT_EQ(Count("Products"), 24);
  const std::string rows =
      Clerk({"select-all", "Products", "+", "rows", "Products", "Code", "Label", "Price", "Stock"})
          .out;
  for (const char* row :
       {"Code=A1 Label=Apple Price=1.5 Stock=10\n", "Code=B2 Label=Pear Price=2.25 Stock=5\n",
        "Code=C3 Label=Plum Price=0.5 Stock=0\n", "Code=D4 Label=Quince Price=3 Stock=12\n"}) {
    size_t times = 0;
    for (size_t at = rows.find(row); at != std::string::npos; at = rows.find(row, at + 1)) ++times;
    EXPECT_EQ(times, 4u) << row << rows;
  }
}

// A date no calendar has and a number with a letter in it: the record is
// imported with the field empty (never the date 2003-13-45), OK stays 1, and
// one log line counts the values and names their places.
TEST_F(DamagedImportServerTest, ValuesThatDoNotConvertAreLeftEmptyCountedAndLogged) {
  Place("values.txt", "1\tAnn\t03/15/2003\t12.5\r2\tBob\t13/45/2003\t12x\r3\tCy\t02/30/2021\t7\r");
  RunsWithoutError("ImportBadValues");
  EXPECT_EQ(Value("<>vOK").substr(0, 2), "1\n");
  const std::string rows =
      Clerk({"select-all", "Customers", "+", "rows", "Customers", "ID", "Name", "Since", "Credit"})
          .out;
  EXPECT_NE(rows.find("ID=1 Name=Ann Since=!2003-03-15! Credit=12.5\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("ID=2 Name=Bob Since=!0000-00-00! Credit=0\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("ID=3 Name=Cy Since=!0000-00-00! Credit=7\n"), std::string::npos) << rows;
  ASSERT_TRUE(harness_->server().WaitFor("did not convert")) << Log();
  const std::vector<std::string> lines = LogLines("did not convert");
  ASSERT_EQ(lines.size(), 1u) << Log();
  EXPECT_NE(lines[0].find(":values.txt\" into [Customers]: 3 values"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("record 2, column 3: \"13/45/2003\"; record 2, column 4: \"12x\"; "
                          "record 3, column 3: \"02/30/2021\""),
            std::string::npos)
      << lines[0];
}

}  // namespace
