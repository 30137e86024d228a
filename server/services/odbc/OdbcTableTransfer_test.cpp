/*
 * Checks table transfer against a real SQLite data source, plus a second source whose driver
 * quotes with a grave accent. The quoting function is tested alone first, then the statements
 * built from it, the failure paths, the default buffer sizes and a full export and import. The
 * database tests share a fixture that connects before each test and afterwards puts back the table
 * of ODBC functions, which one test alters. Tables are made with Exec, and ImportAll reads them
 * back as text.
 */
#include "server/services/odbc/OdbcTableTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/OdbcCatalog.h"
#include "server/services/odbc/OdbcTestSupport.h"
#include "server/services/odbc/OdbcText.h"

namespace {

using server::odbc::test::kShimDataSource;
using server::odbc::test::kTestDataSource;

// Takes a std::string, not a C string, so that a name with a zero byte inside arrives at its full
// length.
CUniString TransferName(const std::string& utf8) { return OdbcUtf8ToUniString(utf8); }

TEST(OdbcIdentifierQuoting, EveryNameIsQuotedAndCannotEscape) {
  // The last case passes the length 3 explicitly; without it the string would end at the zero byte
  // and be the plain name "a".
  const struct {
    std::string name;
    char quote;
    std::optional<std::string> quoted;  // none: refused
  } cases[] = {
      {"T", '"', "\"T\""},
      {"T", '`', "`T`"},
      {"T", '\0', "\"T\""},  // a driver naming no quote still gets one
      {"T", ' ', "\"T\""},
      {"a\"b", '"', "\"a\"\"b\""},
      {"x\"; DROP TABLE y; --", '"', "\"x\"\"; DROP TABLE y; --\""},
      {"a`b", '`', "`a``b`"},
      {"a\"b", '`', "`a\"b`"},
      {"odd name", '"', "\"odd name\""},
      {std::string("a\0b", 3), '"', std::nullopt},
  };
  for (const auto& c : cases) {
    // Starts with text in it, so a refusal that left the old content in place would show: a
    // refused name must give an empty result.
    std::string quoted = "junk";
    const bool ok = QuoteOdbcIdentifier(c.name, c.quote, &quoted);
    EXPECT_EQ(ok, c.quoted.has_value()) << c.name;
    EXPECT_EQ(quoted, c.quoted.value_or("")) << c.name;
  }
}

class OdbcTransferTest : public server::odbc::test::OdbcSourcesTest {
 protected:
  void SetUp() override {
    OdbcSourcesTest::SetUp();
    ASSERT_EQ(db_.Connect(kTestDataSource, nullptr, nullptr), 0);
  }
  // The whole function table goes back, so a function replaced by one test cannot reach the next.
  // The connection is a member and is destroyed after this, with the real functions in place.
  void TearDown() override { Odbc() = saved_; }
  // An ASSERT in here leaves only this helper: the failure is recorded, but the calling test goes
  // on.
  void Exec(const std::string& sql) {
    CODBCRecordSet rs(&db_);
    rs.SetExecuteDirectly(true);
    ASSERT_EQ(rs.Prepare(sql.c_str(), SInt32(sql.size())), 0) << sql;
    ASSERT_EQ(rs.Execute(), 0) << sql;
  }
  // Every row of the import, each column as text.
  std::vector<std::string> ImportAll(const std::string& table, SInt16 columns) {
    ImportTable import(&db_);
    for (SInt16 c = 1; c <= columns; ++c) import.SetColumnType(c, kTextType, 0);
    EXPECT_EQ(import.Open(TransferName(table)), 0) << table;
    import.Execute(columns);
    std::vector<std::string> rows;
    // Execute leaves no row current, so the first Next comes before the first read.
    for (import.Next(); !import.IsAtEnd(); import.Next()) {
      std::string row;
      for (SInt16 c = 1; c <= columns; ++c) {
        LangValue value;
        value.type = kTextType;
        import.GetValue(c, &value);
        // Two columns holding a and b give "a|b".
        if (c > 1) row += "|";
        // A value without a handle adds nothing and so looks the same as an empty text.
        if (value.handle != nullptr) row.append(*value.handle, size_t(value.size));
        DisposeValue(&value);
      }
      rows.push_back(row);
    }
    // The loop also stops on a failure, which would otherwise pass for a short table.
    EXPECT_FALSE(import.HasFailed());
    return rows;
  }

  CODBCDatabase db_;
  OdbcFunctions saved_ = Odbc();
};

TEST_F(OdbcTransferTest, TheImportStatementQuotesWithTheDriversQuote) {
  Exec("CREATE TABLE T (a TEXT)");
  // The same table name is opened through both drivers, so the two statements can differ only by
  // the quote each driver reported.
  ImportTable sqlite(&db_);
  EXPECT_EQ(sqlite.Open(TransferName("T")), 0);
  EXPECT_EQ(sqlite.GetStatement(), "SELECT * FROM \"T\"");

  CODBCDatabase shim;
  ASSERT_EQ(shim.Connect(kShimDataSource, nullptr, nullptr), 0);
  ImportTable graves(&shim);
  EXPECT_EQ(graves.GetQuote(), '`');
  EXPECT_EQ(graves.Open(TransferName("T")), 0);
  EXPECT_EQ(graves.GetStatement(), "SELECT * FROM `T`");

  // A name with a zero byte is refused before anything reaches the driver.
  EXPECT_EQ(sqlite.Open(TransferName(std::string("T\0; DROP TABLE T", 16))), 1);
  // No row was ever fetched; the end is reported because the failure flag alone is enough for it.
  EXPECT_TRUE(sqlite.HasFailed());
  EXPECT_TRUE(sqlite.IsAtEnd());
}

// A hostile name reaches its own table and nothing else: the statement it
// would have ended runs as part of the name.
TEST_F(OdbcTransferTest, ATableNameHoldingQuotesAndStatementsStaysAName) {
  // Unquoted, the first '"' would close the name and the rest would run as a DROP of the table
  // keep. Quoted, that '"' is doubled and the semicolons stay inside the name.
  const std::string hostile = "x\"; DROP TABLE keep; --";
  Exec("CREATE TABLE keep (a TEXT)");
  Exec("INSERT INTO keep VALUES ('kept')");
  Exec("CREATE TABLE \"x\"\"; DROP TABLE keep; --\" (a TEXT)");
  Exec("INSERT INTO \"x\"\"; DROP TABLE keep; --\" VALUES ('inside')");
  EXPECT_EQ(ImportAll(hostile, 1), std::vector<std::string>{"inside"});
  EXPECT_EQ(ImportAll("keep", 1), std::vector<std::string>{"kept"});

  // The catalog takes the name as it is, unquoted, unlike the text of a statement.
  ListColumn catalog(&db_, hostile.c_str());
  ExportTable out(&db_);
  ASSERT_EQ(out.SetTable(TransferName(hostile)), 0);
  out.AddColumn(1, kTextType, 0);
  ASSERT_EQ(out.Prepare(&catalog), 0);
  EXPECT_EQ(out.GetStatement(), "INSERT INTO \"x\"\"; DROP TABLE keep; --\" (\"a\") VALUES (?)");
  LangValue text;
  ASSERT_TRUE(MakeTextValue(&text, "more", 4));
  ASSERT_EQ(out.SetValue(1, &text), 0);
  ASSERT_EQ(out.ExecuteRow(), 0);
  // Disposed only after the row has run, so the test does not depend on whether SetValue copies
  // the bytes.
  DisposeValue(&text);
  EXPECT_EQ(ImportAll(hostile, 1), (std::vector<std::string>{"inside", "more"}));
  // The table keep still has its row, so the DROP inside the name was not run by the export
  // either.
  EXPECT_EQ(ImportAll("keep", 1), std::vector<std::string>{"kept"});
}

TEST_F(OdbcTransferTest, TheExportStatementNamesTheCatalogsColumns) {
  Exec("CREATE TABLE T (a INTEGER, b TEXT, c REAL)");
  ListColumn catalog(&db_, "T");
  // The statement lists columns in the order they were added: 3 then 1 gives "c", "a". In {1, 4}
  // the first column resolves, yet the fourth does not exist in a table of three, and that refuses
  // the whole statement.
  const struct {
    const char* what;
    std::vector<SInt16> ordinals;
    std::optional<std::string> statement;  // none: Prepare fails
  } cases[] = {
      {"three columns", {1, 2, 3}, "INSERT INTO \"T\" (\"a\", \"b\", \"c\") VALUES (?, ?, ?)"},
      {"one column", {1}, "INSERT INTO \"T\" (\"a\") VALUES (?)"},
      {"catalog order need not be kept", {3, 1}, "INSERT INTO \"T\" (\"c\", \"a\") VALUES (?, ?)"},
      {"an ordinal past the catalog", {1, 4}, std::nullopt},
      {"ordinal 0", {0}, std::nullopt},
      {"no columns", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    ExportTable out(&db_);
    ASSERT_EQ(out.SetTable(TransferName("T")), 0);
    for (SInt16 ordinal : c.ordinals) out.AddColumn(ordinal, kLongintType, 0);
    const SInt16 result = out.Prepare(&catalog);
    if (!c.statement) {
      EXPECT_NE(result, 0) << c.what;
      // The refusal must come before the record set is prepared, not from the driver afterwards.
      EXPECT_FALSE(out.GetRecordSet()->IsReady()) << c.what << ": nothing prepared";
      continue;
    }
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(out.GetStatement(), *c.statement) << c.what;
    EXPECT_EQ(out.GetRecordSet()->GetBoundParameters(), SInt16(c.ordinals.size())) << c.what;
  }
  // The column and the catalog are good here, so only the refused table name can make Prepare
  // fail.
  ExportTable refused(&db_);
  EXPECT_EQ(refused.SetTable(TransferName(std::string("T\0x", 3))), 1);
  refused.AddColumn(1, kLongintType, 0);
  EXPECT_NE(refused.Prepare(&catalog), 0);
}

// Kept at file scope because the replacement must convert to a plain function pointer, and a
// lambda that captures cannot.
SQLRETURN(*gTransferRealBind)
(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER,
 SQLLEN, SQLLEN*) = nullptr;

TEST_F(OdbcTransferTest, ABindingFailureNamesItsColumn) {
  Exec("CREATE TABLE T (a INTEGER, b TEXT, c REAL)");
  ListColumn catalog(&db_, "T");
  // Saved before the replacement goes in; read afterwards, it would hold the replacement, which
  // would then call itself.
  gTransferRealBind = Odbc().SQLBindParameter;
  Odbc().SQLBindParameter = [](SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT io,
                               SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
                               SQLSMALLINT digits, SQLPOINTER data, SQLLEN length,
                               SQLLEN* indicator) -> SQLRETURN {
    // Parameter 1 goes through to the driver and parameter 2 fails, so the test sees one binding
    // before the failure and one that must not happen after it.
    if (number == 2) return SQL_ERROR;
    return gTransferRealBind(statement, number, io, cType, sqlType, size, digits, data, length,
                             indicator);
  };
  ExportTable out(&db_);
  ASSERT_EQ(out.SetTable(TransferName("T")), 0);
  out.AddColumn(1, kLongintType, 0);
  out.AddColumn(2, kTextType, 0);
  out.AddColumn(3, kRealType, 0);
  EXPECT_NE(out.Prepare(&catalog), 0);
  EXPECT_EQ(OdbcUniStringToUtf8(out.GetErrorText()),
            "An error occured while binding column number : 2");
  EXPECT_EQ(out.GetRecordSet()->FindParameter(3), nullptr) << "the walk stops there";
}

TEST_F(OdbcTransferTest, ImportColumnsWithoutTypeOrLengthGetDefaultBuffers) {
  Exec("CREATE TABLE T (a TEXT, b TEXT, c INTEGER)");
  Exec("INSERT INTO T VALUES ('" + std::string(300, 'z') + "', 'second', 7)");
  ImportTable import(&db_);
  import.SetColumnType(2, kTextType, 0);
  import.SetColumnType(3, kLongintType, 0);
  EXPECT_EQ(import.GetColumnType(1), kUndefinedType);
  EXPECT_EQ(import.GetColumnLength(1), 0);
  ASSERT_EQ(import.Open(TransferName("T")), 0);
  import.Execute(3);
  ASSERT_FALSE(import.HasFailed());
  CODBCRecordSet* set = import.GetRecordSet();
  // Column 1 has no stored type and column 3 is a number, so both get the 255 default; column 2 is
  // text without a length and gets 32760.
  EXPECT_EQ(set->FindColumn(1)->GetColumnSize(), 255);
  EXPECT_EQ(set->FindColumn(2)->GetColumnSize(), 32760);
  EXPECT_EQ(set->FindColumn(3)->GetColumnSize(), 255);
  import.Next();
  ASSERT_FALSE(import.IsAtEnd());
  LangValue first;
  import.GetValue(1, &first);  // no type: a fixed-length string of 255 at most
  EXPECT_EQ(first.type, kFixedStringType);
  // The first byte of the string is its length. The row holds 300 letters, of which 255 arrive.
  EXPECT_EQ(first.string[0], 255);
  LangValue number;
  import.GetValue(3, &number);
  EXPECT_EQ(number.type, kLongintType);
  EXPECT_EQ(number.longint, 7);
  // A column outside the result fails the import from there on.
  LangValue missing;
  import.GetValue(9, &missing);
  // A single read of an unbound column is enough: the import now counts as failed and at its end,
  // though its row was good.
  EXPECT_TRUE(import.HasFailed());
  EXPECT_TRUE(import.IsAtEnd());
  DisposeValue(&missing);
}

// Records exported through ODBC to SQLite and imported back are the same,
// every field type the transfer carries included.
TEST_F(OdbcTransferTest, ARoundTripThroughSqliteKeepsTheRecords) {
  Exec(
      "CREATE TABLE people (id INTEGER, name TEXT, weight REAL, born DATE, member INTEGER, "
      "photo BLOB)");
  struct Person {
    SInt32 id;
    std::string name;
    double weight;
    DateRecord born;
    bool member;
    std::string photo;
  };
  // The values sit on the edges: a photo with a zero byte inside, an empty one, a leap day, quotes
  // in a name, and a photo of 40000 bytes, which is longer than any default column buffer. Dates
  // are written day, month, year.
  const std::vector<Person> people = {
      {1, "Ada", 61.5, {10, 12, 1815}, true, std::string("\x89PNG\0\1", 6)},
      {2, "it's \"quoted\"", -0.25, {29, 2, 2004}, false, ""},
      {3, std::string(5000, 'L'), 1e10, {1, 1, 1970}, true, std::string(40000, '\xAB')},
  };
  // In the order of the table's columns, and used for both directions, so each field is read back
  // as the type it was written with.
  const UInt8 types[] = {kLongintType, kTextType, kRealType, kDateType, kBooleanType, kBlobType};
  {
    // The block ends the exporter and its record set before the import starts reading the same
    // table.
    ListColumn catalog(&db_, "people");
    ExportTable out(&db_);
    ASSERT_EQ(out.SetTable(TransferName("people")), 0);
    for (SInt16 i = 0; i < 6; ++i) out.AddColumn(SInt16(i + 1), types[i], 0);
    ASSERT_EQ(out.Prepare(&catalog), 0) << OdbcUniStringToUtf8(out.GetErrorText());
    for (const Person& p : people) {
      LangValue values[6];
      values[0].type = kLongintType;
      values[0].longint = p.id;
      ASSERT_TRUE(MakeTextValue(&values[1], p.name.data(), SInt32(p.name.size())));
      values[2].type = kRealType;
      values[2].real = p.weight;
      values[3].type = kDateType;
      values[3].date = p.born;
      values[4].type = kBooleanType;
      values[4].boolean = p.member ? 1 : 0;
      values[5].type = kBlobType;
      values[5].handle = NewHandle(Size(p.photo.size()));
      // An empty photo still gets a handle, of size 0, with nothing to copy into it.
      if (!p.photo.empty()) std::memcpy(*values[5].handle, p.photo.data(), p.photo.size());
      values[5].size = SInt32(p.photo.size());
      // EXPECT rather than ASSERT, since leaving the test here would skip the DisposeValue calls
      // below.
      for (SInt16 i = 0; i < 6; ++i) EXPECT_EQ(out.SetValue(SInt16(i + 1), &values[i]), 0) << i;
      EXPECT_EQ(out.ExecuteRow(), 0) << p.id;
      for (LangValue& v : values) DisposeValue(&v);
    }
  }
  ImportTable import(&db_);
  for (SInt16 i = 0; i < 6; ++i) import.SetColumnType(SInt16(i + 1), types[i], 0);
  ASSERT_EQ(import.Open(TransferName("people")), 0);
  import.Execute(6);
  size_t row = 0;
  for (import.Next(); !import.IsAtEnd(); import.Next(), ++row) {
    // Stops before people[row] is read past its end if the table returns more rows than were sent.
    ASSERT_LT(row, people.size());
    const Person& p = people[row];
    LangValue v[6];
    for (SInt16 i = 0; i < 6; ++i) import.GetValue(SInt16(i + 1), &v[i]);
    // After a failed read the later values are left untouched, so this must hold before the text
    // handle is dereferenced below.
    ASSERT_FALSE(import.HasFailed());
    EXPECT_EQ(v[0].longint, p.id);
    EXPECT_EQ(std::string(*v[1].handle, size_t(v[1].size)), p.name);
    EXPECT_DOUBLE_EQ(v[2].real, p.weight);
    EXPECT_EQ(v[3].date.day, p.born.day);
    EXPECT_EQ(v[3].date.month, p.born.month);
    EXPECT_EQ(v[3].date.year, p.born.year);
    EXPECT_EQ(v[4].boolean != 0, p.member);
    ASSERT_EQ(v[5].type, kBlobType);
    // The empty photo may come back without a handle, so a null one is read as an empty string.
    const std::string photo(v[5].handle ? *v[5].handle : "", size_t(v[5].size));
    // Compared as a bool so that a mismatch prints the two sizes instead of up to 40000 bytes.
    EXPECT_TRUE(photo == p.photo) << "row " << row << ": " << photo.size() << " bytes, not "
                                  << p.photo.size();
    for (LangValue& value : v) DisposeValue(&value);
  }
  // Catches missing rows, and also a failed fetch, which ends the loop early just as the last row
  // does.
  EXPECT_EQ(row, people.size());
}

}  // namespace
