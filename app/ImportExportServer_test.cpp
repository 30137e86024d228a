// The import and export commands in the running server: methods built into
// the sample by the real q7sample (app/import-export-methods), served by the
// real q7server and run by the real q7cli as the Clerk, over documents other
// programs wrote beside the database: Python's csv module (tab-delimited
// text, no quoting, lines ended by CR in Mac Roman) and LibreOffice Calc
// (DIF and SYLK converted from the same rows). What a run leaves is read
// back with count and getvar. The sample's tables have no forms, so the
// records imported here carry no values: the columns the forms give are
// shown by the library's own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/SavedSettingsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "importexport/formats/SofficeTestSupport.h"
#include "platform/CommandOutputForTests.h"
#include "platform/EnvironmentTestSupport.h"
#include "platform/TestTempFolder.h"
#include "server/services/odbc/OdbcTestSupport.h"

namespace {

using apptest::CliOutcome;
using apptest::SavedExport;
using apptest::SavedProductsExport;
using importexport::test::ConvertCsvToDifAndSylk;
using importexport::test::ConvertWithSoffice;
using importexport::test::ReadWholeFile;
using importexport::test::WriteWholeFile;

// The rows every document holds: code, label, price, stock.
const std::vector<std::vector<std::string>> kRows = {
    {"A1", "Apple", "1.5", "10"},
    {"B2", "Pear", "2.25", "5"},
    {"C3", "Plum", "0.5", "0"},
    {"D4", "Quince", "3", "12"},
};

// Writes `rows` with Python's csv module: the dialect's delimiter, no
// quoting (a value never holds the delimiter), lines ended by `end`.
bool WriteWithPythonCsv(const std::string& path, const std::string& delimiter,
                        const std::string& end, const std::string& encoding, bool quoteNone) {
  std::string rows = "[";
  for (const auto& row : kRows) {
    rows += "[";
    for (const auto& cell : row) rows += "'" + cell + "',";
    rows += "],";
  }
  rows += "]";
  const std::string script =
      "import csv\n"
      "with open('" +
      path + "', 'w', newline='', encoding='" + encoding +
      "') as f:\n"
      "    w = csv.writer(f, delimiter='" +
      delimiter + "', lineterminator='" + end + "'" +
      (quoteNone ? ", quoting=csv.QUOTE_NONE" : "") +
      ")\n"
      "    w.writerows(" +
      rows + ")\n";
  const std::string file = path + ".py";
  WriteWholeFile(file, script);
  const int status = std::system(("python3 '" + file + "'").c_str());
  std::filesystem::remove(file);
  return status == 0;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class ImportExportServerTest : public apptest::MethodsServerFixture {
 protected:
  // The documents are written once: LibreOffice converts the CSV in one run.
  static void SetUpTestSuite() {
    peer_ = new std::string(platform::test::MakeTempFolder("q7iepeer."));
    ASSERT_FALSE(peer_->empty());
    ASSERT_TRUE(WriteWithPythonCsv(*peer_ + "/products.txt", "\\t", "\\r", "mac_roman", true));
    ASSERT_TRUE(WriteWithPythonCsv(*peer_ + "/products.csv", ",", "\\n", "utf-8", false));
    ASSERT_EQ(ConvertCsvToDifAndSylk(*peer_, "products.csv"), 0)
        << ReadWholeFile(*peer_ + "/soffice.log");
  }
  static void TearDownTestSuite() {
    if (peer_ != nullptr && !peer_->empty()) platform::test::RemoveTempFolder(*peer_);
    delete peer_;
    peer_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(peer_, nullptr);
    ASSERT_TRUE(apptest::GenerateFromTestMethods("import-export-methods", "q7iemethods.", &dir_));
    ServeFolder();
    const std::string db = harness_->folder();
    std::filesystem::copy_file(*peer_ + "/products.txt", db + "/products.txt");
    // LibreOffice ends its lines with line feeds alone (read as line ends,
    // below); with CR LF, as a spreadsheet on Windows writes them.
    const std::string dif = ReadWholeFile(*peer_ + "/out/products.dif");
    const std::string slk = ReadWholeFile(*peer_ + "/out/products.slk");
    ASSERT_FALSE(dif.empty());
    ASSERT_FALSE(slk.empty());
    WriteWholeFile(db + "/linefeeds.dif", dif);
    WriteWholeFile(db + "/products.dif", WithCrLf(dif));
    WriteWholeFile(db + "/products.slk", WithCrLf(slk));
    // A DIF whose header breaks off.
    WriteWholeFile(db + "/damaged.dif", "TABLE\r0,1\r\"\"\rVECTORS\r0,");
  }

  // q7cli as the Clerk, with the sample's published password.
  CliOutcome Clerk(std::vector<std::string> rest) { return CliAs("Clerk", std::move(rest)); }
  void RunsWithoutError(const char* method) {
    const CliOutcome run = Clerk({"run", method});
    EXPECT_EQ(run.exit, 0) << method << ": " << run.err << Log();
    EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  long Count() {
    const CliOutcome got = Clerk({"count", "Products"});
    const size_t at = got.out.find("records: ");
    return at == std::string::npos ? -1 : std::atol(got.out.c_str() + at + 9);
  }
  std::string Ok() { return Value("<>vOK").substr(0, 2); }

  static std::string* peer_;
};

std::string* ImportExportServerTest::peer_ = nullptr;

TEST_F(ImportExportServerTest, MethodsImportAndExportOtherProgramsDocuments) {
  const long rows = long(kRows.size());
  const long start = Count();
  ASSERT_GE(start, 0);

  // Each import creates one record per row and publishes OK and DOCUMENT,
  // the document's full path in the database's folder.
  struct Import {
    const char* method;
    const char* document;
  };
  long expected = start;
  for (const Import& i : {Import{"ImportText", "products.txt"}, Import{"ImportDif", "products.dif"},
                          Import{"ImportSylk", "products.slk"}}) {
    SCOPED_TRACE(i.method);
    RunsWithoutError(i.method);
    expected += rows;
    EXPECT_EQ(Count(), expected);
    EXPECT_EQ(Ok(), "1\n");
    const std::string document = Value("<>vDocument");
    const std::string folderName = std::filesystem::path(harness_->folder()).filename().string();
    EXPECT_NE(document.find(":" + folderName + ":" + i.document), std::string::npos) << document;
  }

  // LibreOffice's own line ends are read as line ends: one record per row.
  RunsWithoutError("ImportLineFeedDif");
  EXPECT_EQ(Ok(), "1\n");
  expected += rows;
  EXPECT_EQ(Count(), expected);
  // A DIF whose header breaks off imports nothing and stops the method with
  // the end-of-file error.
  const CliOutcome damaged = Clerk({"run", "ImportDamagedDif"});
  EXPECT_EQ(damaged.exit, 1) << damaged.out;
  EXPECT_NE(damaged.err.find("language error"), std::string::npos) << damaged.err;
  EXPECT_EQ(Count(), expected);

  // Every record exported: one record delimiter (CR) per record.
  RunsWithoutError("ExportAll");
  EXPECT_EQ(Ok(), "1\n");
  const std::string all = ReadWholeFile(harness_->folder() + "/all.txt");
  EXPECT_EQ(long(std::count(all.begin(), all.end(), '\r')), expected);
  EXPECT_NE(Value("<>vDocument").find("all.txt"), std::string::npos);

  // An empty selection writes no file.
  RunsWithoutError("ExportEmpty");
  EXPECT_EQ(Ok(), "0\n");
  EXPECT_FALSE(std::filesystem::exists(harness_->folder() + "/empty.txt"));

  // Without a table the method ends with runtime error 5 and imports nothing.
  const CliOutcome noTable = Clerk({"run", "ImportWithoutTable"});
  EXPECT_EQ(noTable.exit, 1) << noTable.out;
  EXPECT_NE(noTable.err.find("language error 5"), std::string::npos) << noTable.err;
  EXPECT_EQ(Count(), expected);
}

// The commands with saved settings in the running server: IMPORT DATA
// binding the document's columns to the fields in order (a second argument
// that is no BLOB); EXPORT ODBC then IMPORT ODBC of an emptied table through
// the process's ODBC LOGIN to an SQLite source the test made (the sqlite3
// shell reads what the export wrote); EXPORT DATA with hand-written saved
// settings read into a BLOB (text, DBF, the exchange format, XML), read by
// python3-dbfread and xmllint, the exchange file imported back; documents of
// python3-dbf and xml.etree imported; and the name alone refused.
TEST_F(ImportExportServerTest, CommandsWithSavedSettingsInTheRunningServer) {
  const std::string odbcFolder = platform::test::MakeTempFolder("q7ieodbc.");
  ASSERT_FALSE(odbcFolder.empty());
  {
    // The server reads the data sources through the ini files named in its
    // environment, which it inherits from here.
    server::odbc::test::OdbcTestSources sources(odbcFolder);
    // The SQLite driver's own configuration reader loses memory at each
    // log-in inside a library it unloads again: the server's leak check is off.
    platform::test::ScopedEnv noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
    const auto sql = [&](const std::string& text) { return sources.Sqlite(text); };
    ASSERT_EQ(sql("CREATE TABLE products (code VARCHAR(10), label VARCHAR(40), price DOUBLE, "
                  "stock INTEGER);"),
              "");
    ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
    harness_.reset();
    ServeFolder();
    std::filesystem::copy_file(*peer_ + "/products.txt", harness_->folder() + "/products.txt",
                               std::filesystem::copy_options::overwrite_existing);

    const long start = Count();
    RunsWithoutError("ImportDataInOrder");
    EXPECT_EQ(Ok(), "1\n");
    EXPECT_NE(Value("<>vDocument").find("products.txt"), std::string::npos);
    EXPECT_EQ(Count(), start + long(kRows.size()));
    const CliOutcome before = Clerk(
        {"select-all", "Products", "+", "rows", "Products", "Code", "Label", "Price", "Stock"});
    ASSERT_EQ(before.exit, 0) << before.err;
    for (const auto& row : kRows)
      EXPECT_NE(before.out.find(row[1]), std::string::npos) << before.out;

    RunsWithoutError("OdbcRoundTrip");
    EXPECT_EQ(Ok(), "1\n");
    EXPECT_EQ(Value("<>vOK2").substr(0, 2), "1\n");
    EXPECT_EQ(Value("<>vDocument"), "\n") << "an ODBC run names no document";
    EXPECT_EQ(Value("<>vDocument2"), "\n");
    const std::string remote = sql("SELECT code, label, price, stock FROM products ORDER BY code;");
    for (const auto& row : kRows)
      EXPECT_NE(remote.find(row[0] + "|" + row[1] + "|"), std::string::npos) << remote;
    const CliOutcome after = Clerk(
        {"select-all", "Products", "+", "rows", "Products", "Code", "Label", "Price", "Stock"});
    EXPECT_EQ(Count(), start + long(kRows.size()));
    EXPECT_EQ(after.out, before.out) << "the same rows after the ODBC round trip";

    // Saved settings read from a document into a BLOB choose the export.
    WriteWholeFile(harness_->folder() + "/saved-text.settings", SavedProductsExport(0));
    RunsWithoutError("ExportDataSavedText");
    EXPECT_EQ(Ok(), "1\n");
    const std::string savedOut = ReadWholeFile(harness_->folder() + "/saved-out.txt");
    EXPECT_NE(savedOut.find("A1\tApple\t1.5\t10\r"), std::string::npos) << savedOut;
    EXPECT_EQ(long(std::count(savedOut.begin(), savedOut.end(), '\r')), Count());

    // Formats 4, 5 and 6 through saved settings; the peers read what was
    // written, and the exchange file brings the same rows back into the
    // emptied table.
    struct Saved {
      int format;
      const char* settings;
      const char* method;
    };
    for (const Saved& v : {Saved{4, "saved-dbf.settings", "ExportDataSavedDbf"},
                           Saved{5, "saved-exchange.settings", "ExportDataSavedExchange"},
                           Saved{6, "saved-xml.settings", "ExportDataSavedXml"}}) {
      SCOPED_TRACE(v.method);
      WriteWholeFile(harness_->folder() + "/" + v.settings, SavedProductsExport(UInt8(v.format)));
      RunsWithoutError(v.method);
      EXPECT_EQ(Ok(), "1\n");
    }
    const std::string folder = harness_->folder();
    WriteWholeFile(folder + "/read.py",
                   "import dbfread, sys\n"
                   "for r in dbfread.DBF(sys.argv[1], encoding='cp850'):\n"
                   "    print('|'.join(str(v) for v in r.values()))\n");
    std::string dbfRows;
    if (FILE* pipe = popen(
            ("/usr/bin/python3 '" + folder + "/read.py' '" + folder + "/saved-out.dbf'").c_str(),
            "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof buffer, pipe) != nullptr) dbfRows += buffer;
      pclose(pipe);
    }
    for (const auto& row : kRows)
      EXPECT_NE(dbfRows.find(row[0] + "|" + row[1] + "|"), std::string::npos) << dbfRows;
    EXPECT_EQ(std::system(("xmllint --noout '" + folder + "/saved-out.xml'").c_str()), 0);
    RunsWithoutError("ImportExchangeBack");
    EXPECT_EQ(Ok(), "1\n");
    EXPECT_EQ(Clerk({"select-all", "Products", "+", "rows", "Products", "Code", "Label", "Price",
                     "Stock"})
                  .out,
              before.out)
        << "the same rows after the exchange round trip";

    // Documents of python3-dbf and of Python's xml.etree, bound in order.
    std::string rowsPy = "rows=[";
    for (const auto& row : kRows)
      rowsPy += "('" + row[0] + "','" + row[1] + "'," + row[2] + "," + row[3] + "),";
    rowsPy += "]\n";
    WriteWholeFile(folder + "/write.py",
                   rowsPy +
                       "import dbf, sys\n"
                       "import xml.etree.ElementTree as E\n"
                       "t = dbf.Table(sys.argv[1] + '/products-py.dbf', 'CODE C(10); LABEL C(40); "
                       "PRICE N(10,2); STOCK N(6,0)', dbf_type='db3', codepage='cp850')\n"
                       "t.open(dbf.READ_WRITE)\n"
                       "for r in rows: t.append(r)\n"
                       "t.close()\n"
                       "x = E.Element('Products')\n"
                       "for r in rows:\n"
                       "  e = E.SubElement(x, 'Products')\n"
                       "  for n, v in zip(('Code', 'Label', 'Price', 'Stock'), r):\n"
                       "    E.SubElement(e, n).text = str(v)\n"
                       "E.ElementTree(x).write(sys.argv[1] + '/products-etree.xml', "
                       "encoding='UTF-8', xml_declaration=True)\n");
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + folder + "/write.py' '" + folder + "'").c_str()),
              0);
    for (const char* method : {"ImportDbfInOrder", "ImportXmlInOrder"}) {
      SCOPED_TRACE(method);
      RunsWithoutError(method);
      EXPECT_EQ(Ok(), "1\n");
      EXPECT_EQ(Count(), long(kRows.size()));
      const std::string read = Clerk({"select-all", "Products", "+", "rows", "Products", "Code",
                                      "Label", "Price", "Stock"})
                                   .out;
      for (const auto& row : kRows) EXPECT_NE(read.find(row[1]), std::string::npos) << read;
      const std::string plum =
          read.substr(read.find("Plum") == std::string::npos ? 0 : read.find("Plum"));
      EXPECT_NE(plum.find("0.5"), std::string::npos) << read;
    }

    const CliOutcome alone = Clerk({"run", "ImportDataNameAlone"});
    EXPECT_EQ(alone.exit, 1) << alone.out;
    EXPECT_NE(alone.err.find("language error 67"), std::string::npos) << alone.err;
    EXPECT_EQ(Count(), long(kRows.size()));
  }
  platform::test::RemoveTempFolder(odbcFolder);
}

// A text that holds each format's special characters, exported through
// saved settings as SYLK and DIF and read by LibreOffice, then LibreOffice's
// own SYLK and DIF of it imported back: the same text at both ends. The same
// rows as DBF, whose saved columns carry no width (price and stock), read by
// python3-dbfread with every value.
TEST_F(ImportExportServerTest, SpreadsheetAndDbfDocumentsKeepEveryValue) {
  const std::string label = "comma, and \"quotes\"; semi";
  const std::string folder = harness_->folder();
  WriteWholeFile(folder + "/quoted.txt", "E5\t" + label + "\t4.5\t7\r");
  RunsWithoutError("ImportQuotedInOrder");
  ASSERT_EQ(Ok(), "1\n");
  ASSERT_EQ(Count(), 1);
  auto labels = [&] {
    return Clerk({"select-all", "Products", "+", "rows", "Products", "Label"}).out;
  };
  ASSERT_NE(labels().find(label), std::string::npos) << labels();

  struct Sheet {
    int format;
    const char* extension;
    const char* exportMethod;
    const char* importMethod;
  };
  const std::vector<Sheet> sheets = {{3, "slk", "ExportDataSavedSylk", "ImportSylkInOrder"},
                                     {2, "dif", "ExportDataSavedDif", "ImportDifInOrder"}};
  const std::string peer = platform::test::MakeTempFolder("q7iequoted.");
  ASSERT_FALSE(peer.empty());
  for (const Sheet& sheet : sheets) {
    SCOPED_TRACE(sheet.extension);
    WriteWholeFile(
        folder + "/saved-" + std::string(sheet.format == 3 ? "sylk" : "dif") + ".settings",
        SavedProductsExport(UInt8(sheet.format)));
    RunsWithoutError(sheet.exportMethod);
    EXPECT_EQ(Ok(), "1\n");
    const std::string ours = std::string("ours.") + sheet.extension;
    std::filesystem::copy_file(folder + "/saved-out." + sheet.extension, peer + "/" + ours,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(ConvertWithSoffice(peer, importexport::test::kSofficeCsv, {ours}, false), 0)
        << ReadWholeFile(peer + "/soffice.log");
    const auto rows = importexport::test::ParseCsv(ReadWholeFile(peer + "/out/ours.csv"));
    ASSERT_FALSE(rows.empty()) << ReadWholeFile(folder + "/saved-out." + sheet.extension);
    ASSERT_GE(rows[0].size(), 2u);
    EXPECT_EQ(rows[0][1], label) << ReadWholeFile(folder + "/saved-out." + sheet.extension);
  }
  // LibreOffice's own documents of the same row, with CR LF line ends.
  WriteWholeFile(peer + "/peer.csv", "E5,\"comma, and \"\"quotes\"\"; semi\",4.5,7\n");
  for (const Sheet& sheet : sheets) {
    SCOPED_TRACE(sheet.importMethod);
    ASSERT_EQ(ConvertWithSoffice(peer, sheet.extension, {"peer.csv"}, true), 0)
        << ReadWholeFile(peer + "/soffice.log");
    const std::string theirs = ReadWholeFile(peer + "/out/peer." + sheet.extension);
    WriteWholeFile(folder + "/peer." + sheet.extension, WithCrLf(theirs));
    RunsWithoutError(sheet.importMethod);
    EXPECT_EQ(Ok(), "1\n");
    EXPECT_EQ(Count(), 1);
    const std::string read = labels();
    EXPECT_NE(read.find(label), std::string::npos) << read << theirs;
  }
  platform::test::RemoveTempFolder(peer);

  // DBF: the columns of width 0 are written at their kind's width.
  WriteWholeFile(folder + "/saved-dbf.settings", SavedProductsExport(4));
  RunsWithoutError("ExportDataSavedDbf");
  EXPECT_EQ(Ok(), "1\n");
  WriteWholeFile(folder + "/read.py",
                 "import dbfread, sys\n"
                 "t = dbfread.DBF(sys.argv[1], encoding='cp850')\n"
                 "print(' '.join('%s:%d' % (f.name, f.length) for f in t.fields))\n"
                 "for r in t:\n"
                 "    print('%s|%s|%g|%d' % tuple(r.values()))\n");
  const std::string dbf = platform::test::CommandOutput(
      "/usr/bin/python3 '" + folder + "/read.py' '" + folder + "/saved-out.dbf' 2>&1");
  EXPECT_NE(dbf.find("Price:16 Stock:10"), std::string::npos) << dbf;
  EXPECT_NE(dbf.find("E5|" + label + "|4.5|7\n"), std::string::npos) << dbf;
}

// Booleans, an empty date and padded values on their way out and back:
// fixed-length text through saved settings (each value padded to its
// column's width), and an ODBC table of an SQLite source that the sqlite3
// shell reads.
TEST_F(ImportExportServerTest, BooleansEmptyDatesAndPadsComeBackAsTheyLeft) {
  auto customers = [&] {
    return Clerk({"select-all", "Customers", "+", "rows", "Customers", "ID", "Name", "Since",
                  "Active"})
        .out;
  };
  WriteWholeFile(harness_->folder() + "/saved-fixed.settings",
                 SavedExport(1, 1, {{1, 9, 10}, {2, 0, 40}, {3, 4, 10}, {5, 6, 10}}, 0));
  RunsWithoutError("CustomersFixedRoundTrip");
  EXPECT_EQ(Ok(), "1\n");
  EXPECT_EQ(Value("<>vOK2").substr(0, 2), "1\n");
  const std::string fixed = customers();
  const std::string written = ReadWholeFile(harness_->folder() + "/customers.txt");
  EXPECT_NE(fixed.find("ID=1 Name=Ann Since=!2020-01-15! Active=true\n"), std::string::npos)
      << fixed << written;
  EXPECT_NE(fixed.find("ID=2 Name=Bob Since=!0000-00-00! Active=false\n"), std::string::npos)
      << fixed << written;

  const std::string odbcFolder = platform::test::MakeTempFolder("q7ieodbcb.");
  ASSERT_FALSE(odbcFolder.empty());
  {
    server::odbc::test::OdbcTestSources sources(odbcFolder);
    platform::test::ScopedEnv noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
    const auto sql = [&](const std::string& text) { return sources.Sqlite(text); };
    ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
    harness_.reset();
    ServeFolder();
    // The flag's column as SQL declares booleans, and as SQLite's own
    // integer and untyped columns hold them.
    for (const char* flagType : {"BOOLEAN", "BIT", "INTEGER", "SMALLINT", "TINYINT", "TEXT", ""}) {
      SCOPED_TRACE(flagType);
      ASSERT_EQ(sql(std::string("DROP TABLE IF EXISTS customers; CREATE TABLE customers (id "
                                "INTEGER, name VARCHAR(40), since DATE, credit DOUBLE, active ") +
                    flagType + ", notes TEXT, photo BLOB);"),
                "");
      RunsWithoutError("CustomersOdbcRoundTrip");
      EXPECT_EQ(Ok(), "1\n");
      EXPECT_EQ(Value("<>vOK2").substr(0, 2), "1\n");
      // The driver holds a true flag and no date for the customer without one.
      EXPECT_EQ(sql("SELECT id, active, since IS NULL FROM customers ORDER BY id;"),
                "1|1|0\n2|0|1\n");
      const std::string back = customers();
      EXPECT_NE(back.find("ID=1 Name=Ann Since=!2020-01-15! Active=true\n"), std::string::npos)
          << back;
      EXPECT_NE(back.find("ID=2 Name=Bob Since=!0000-00-00! Active=false\n"), std::string::npos)
          << back;
    }
  }
  platform::test::RemoveTempFolder(odbcFolder);
}

// The peer's side of the character test, in python3. "read" prints the
// name and the notes of the first record of one of our documents, decoded
// in the code page the platform names (a DBF by the code page its header
// declares, XML by its declaration, DIF and SYLK from LibreOffice's CSV of
// them); "write" makes the same kind of document of another customer with
// the same name and notes.
constexpr const char* kCharsetPeer = R"(import sys, csv, io
mode, fmt, codec, path = sys.argv[1:5]
row = ('7', 'Zo\u00eb \u00dcnal \u20ac, caf\u00e9, \u00df', 'Cr\u00e8me br\u00fbl\u00e9e: 5 \u20ac')
widths = (10, 40, 80)
end = '\r\n' if codec == 'cp1252' else '\r'
def lines(data):
    return [l for l in data.decode(codec).replace('\r\n', '\r').split('\r') if l]
if mode == 'read':
    data = open(path, 'rb').read()
    if fmt == 'text':
        cells = lines(data)[0].split('\t')[1:3]
    elif fmt == 'fixed':
        line = lines(data)[0]
        cells = [line[10:50].rstrip(' '), line[50:130].rstrip(' ')]
    elif fmt == 'dbf':
        import dbfread
        cells = [v.rstrip(' ') for v in list(next(iter(dbfread.DBF(path))).values())[1:3]]
    elif fmt == 'xml':
        import xml.etree.ElementTree as E
        cells = [e.text for e in E.parse(path).getroot()[0][1:3]]
    else:
        cells = next(csv.reader(io.StringIO(data.decode('utf-8'))))[1:3]
        if fmt == 'sylk':
            # LibreOffice reads SYLK in the locale's character set and takes
            # no filter option for it; under the C locale that is Latin 1, one
            # character a byte, so the cells' bytes are decoded here.
            cells = [c.encode('latin-1').decode(codec) for c in cells]
    sys.stdout.write('|'.join(cells))
elif fmt == 'dbf':
    import dbf, os
    # python3-dbf adds the extension to a name without one.
    t = dbf.Table(path + '.dbf', 'ID N(10,0); NAME C(40); NOTES C(80)', dbf_type='db3',
                  codepage=codec)
    t.open(dbf.READ_WRITE)
    t.append((7, row[1], row[2]))
    t.close()
    os.rename(path + '.dbf', path)
elif fmt == 'xml':
    import xml.etree.ElementTree as E
    x = E.Element('Customers')
    e = E.SubElement(x, 'Customers')
    for n, v in zip(('ID', 'Name', 'Notes'), row):
        E.SubElement(e, n).text = v
    E.ElementTree(x).write(path, encoding='UTF-8' if codec == 'mac_roman' else 'windows-1252',
                           xml_declaration=True)
else:
    if fmt == 'text':
        text = '\t'.join(row) + end
    elif fmt == 'fixed':
        text = ''.join(v.ljust(w) for v, w in zip(row, widths)) + end
    else:
        text = end.join(['ID;PPEER', 'C;Y1;X1;K7', 'C;Y1;X2;K"' + row[1] + '"',
                         'C;Y1;X3;K"' + row[2] + '"', 'E']) + end
    open(path, 'wb').write(text.encode(codec))
)";

// Every character outside ASCII of an alpha and a text field, on both
// platforms, in each of the six formats another program reads: exported
// through saved settings and read by the peer in the character set the
// platform names (Mac Roman or Windows Latin; DBF by the code page its
// header declares; XML by its declaration), then the peer's own document
// of the same values imported back with the same settings. DIF and SYLK are
// read and DIF written by LibreOffice, the rest by python3 (python3-dbf and
// dbfread for DBF, xml.etree for XML).
TEST_F(ImportExportServerTest, EveryCharacterCrossesEachFormatOnBothPlatforms) {
  const std::string name = "Zo\xC3\xAB \xC3\x9Cnal \xE2\x82\xAC, caf\xC3\xA9, \xC3\x9F";
  const std::string notes =
      "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
      "e: 5 \xE2\x82\xAC";
  // The same values in the structure's character set, as q7cli may print them.
  const std::string macName = "Zo\x91 \x86nal \xDB, caf\x8E, \xA7";
  const std::string macNotes =
      "Cr\x8Fme br\x9El\x8E"
      "e: 5 \xDB";
  const std::string folder = harness_->folder();
  WriteWholeFile(folder + "/charset_peer.py", kCharsetPeer);
  const std::string peer = platform::test::MakeTempFolder("q7iecharset.");
  ASSERT_FALSE(peer.empty());
  auto python = [&](const std::string& mode, const char* format, const char* codec,
                    const std::string& path) {
    return platform::test::CommandOutput("/usr/bin/python3 '" + folder + "/charset_peer.py' " +
                                         mode + " " + format + " " + codec + " '" + path +
                                         "' 2>&1");
  };
  // LibreOffice's CSV of one of our spreadsheet documents; its DIF filter
  // takes the character set as its option.
  auto libreOffice = [&](const char* format, int platform, const std::string& document) {
    std::filesystem::remove_all(peer + "/out");
    const std::string ours = std::string("ours.") + format;
    std::filesystem::copy_file(document, peer + "/" + ours,
                               std::filesystem::copy_options::overwrite_existing);
    const bool dif = std::string(format) == "dif";
    const std::string filter = dif ? (platform == 1 ? "DIF:MAC" : "DIF:ANSI") : "";
    EXPECT_EQ(importexport::test::ConvertWithSofficeFilter(
                  peer, filter, importexport::test::kSofficeCsv, {ours}, dif ? "" : "LC_ALL=C"),
              0)
        << ReadWholeFile(peer + "/soffice.log");
    return peer + "/out/ours.csv";
  };
  // A field's value as q7cli prints it: quoted; DBF keeps the pads of its
  // fields, as its readers always did.
  auto value = [](const std::string& out, const std::string& field) {
    const size_t from = out.find(" " + field + "=\"");
    const size_t to = out.find('"', from + field.size() + 3);
    if (from == std::string::npos || to == std::string::npos) return std::string();
    std::string v = out.substr(from + field.size() + 3, to - from - field.size() - 3);
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
  };
  struct Format {
    int code;
    const char* name;
    int fieldDelimiter;
  };
  for (const Format& f : {Format{0, "text", 9}, Format{1, "fixed", 0}, Format{2, "dif", 9},
                          Format{3, "sylk", 9}, Format{4, "dbf", 9}, Format{6, "xml", 9}}) {
    for (const int platform : {1, 2}) {
      SCOPED_TRACE(std::string(f.name) + " platform " + std::to_string(platform));
      const char* codec = platform == 1 ? "mac_roman" : "cp1252";
      WriteWholeFile(
          folder + "/charset.settings",
          SavedExport(UInt8(f.code), 1, {{1, 9, 10}, {2, 0, 40}, {6, 2, 80}}, f.fieldDelimiter,
                      platform, platform == 1 ? "UTF-8" : "windows-1252"));
      const std::string ours = folder + "/charset-out";
      std::filesystem::remove(ours);
      RunsWithoutError("CharsetExport");
      EXPECT_EQ(Ok(), "1\n");
      const bool spreadsheet = f.code == 2 || f.code == 3;
      EXPECT_EQ(
          python("read", f.name, codec, spreadsheet ? libreOffice(f.name, platform, ours) : ours),
          name + "|" + notes)
          << ReadWholeFile(ours);

      // The peer's document of the same values comes in whole.
      const std::string theirs = folder + "/charset-in";
      std::filesystem::remove(theirs);
      if (f.code == 2) {
        WriteWholeFile(peer + "/peer.csv", "7,\"" + name + "\",\"" + notes + "\"\n");
        std::filesystem::remove_all(peer + "/out");
        ASSERT_EQ(importexport::test::ConvertWithSofficeFilter(
                      peer, "CSV:44,34,76,1", platform == 1 ? "dif:DIF:MAC" : "dif:DIF:ANSI",
                      {"peer.csv"}),
                  0)
            << ReadWholeFile(peer + "/soffice.log");
        // LibreOffice ends its lines with line feeds alone; the platform's
        // own line ends are written in their place.
        std::string dif;
        for (const char c : ReadWholeFile(peer + "/out/peer.dif"))
          dif += c != '\n' ? std::string(1, c) : platform == 1 ? "\r" : "\r\n";
        WriteWholeFile(theirs, dif);
      } else {
        EXPECT_EQ(python("write", f.name, codec, theirs), "");
      }
      RunsWithoutError("CharsetImport");
      EXPECT_EQ(Ok(), "1\n");
      const std::string back =
          Clerk({"select-all", "Customers", "+", "rows", "Customers", "ID", "Name", "Notes"}).out;
      EXPECT_NE(back.find("selected: 1\n"), std::string::npos) << back;
      EXPECT_NE(back.find(" ID=7 "), std::string::npos) << back;
      const std::string gotName = value(back, "Name");
      const std::string gotNotes = value(back, "Notes");
      EXPECT_TRUE(gotName == macName || gotName == name) << back << ReadWholeFile(theirs);
      EXPECT_TRUE(gotNotes == macNotes || gotNotes == notes) << back << ReadWholeFile(theirs);
    }
  }
  platform::test::RemoveTempFolder(peer);
}

}  // namespace
