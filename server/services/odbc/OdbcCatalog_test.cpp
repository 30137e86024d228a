/*
 * Checks the table and column lists through a connection to the test data source. SetUp connects
 * db_, Exec changes the schema, and TableNames walks a cursor to its end, so each list can be
 * compared with the tables just created. Other cases read a list twice, ask for an unknown table
 * or none, and use a database object that was never connected.
 */
#include "server/services/odbc/OdbcCatalog.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/OdbcTestSupport.h"
#include "server/services/odbc/OdbcText.h"

namespace {

using server::odbc::test::kTestDataSource;

class OdbcCatalogTest : public server::odbc::test::OdbcSourcesTest {
 protected:
  void SetUp() override {
    OdbcSourcesTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs without its
    // connection.
    ASSERT_EQ(db_.Connect(kTestDataSource, nullptr, nullptr), 0);
  }
  // ASSERT leaves only this helper: the calling test records the failure and goes on.
  void Exec(const std::string& sql) {
    CODBCRecordSet rs(&db_);
    rs.SetExecuteDirectly(true);
    ASSERT_EQ(rs.Prepare(sql.c_str(), SInt32(sql.size())), 0) << sql;
    ASSERT_EQ(rs.Execute(), 0) << sql;
  }
  // The names go into a set, so the order in which the driver lists them does not matter.
  std::set<std::string> TableNames() {
    ListTables tables(&db_);
    // Declared after tables, the cursor is destroyed before the record set it points to.
    std::unique_ptr<ODBCTableCursor> cursor(NewODBCTableCursor(&tables));
    std::set<std::string> names;
    EXPECT_EQ(cursor->First(), 0);
    while (!cursor->IsDone()) {
      names.insert(OdbcUniStringToUtf8(cursor->GetName()));
      // The step past the last row must also return 0; only IsDone tells that the rows are over.
      EXPECT_EQ(cursor->Next(), 0);
    }
    EXPECT_FALSE(tables.IsCursorOpen()) << "closed at the end";
    return names;
  }

  CODBCDatabase db_;
};

TEST_F(OdbcCatalogTest, TheCursorListsTheTablesAndClosesAtTheEnd) {
  EXPECT_TRUE(TableNames().empty()) << "no tables: done right after First";
  Exec("CREATE TABLE people (id INTEGER)");
  Exec("CREATE TABLE \"odd name\" (x TEXT)");
  Exec("CREATE VIEW everyone AS SELECT id FROM people");  // not a table
  EXPECT_EQ(TableNames(), (std::set<std::string>{"people", "odd name"}));

  // A name longer than the column buffer arrives cut to it, whole up to there.
  const std::string longName(300, 'n');
  Exec("CREATE TABLE " + longName + " (x TEXT)");
  bool found = false;
  for (const std::string& name : TableNames()) {
    // Skips "people" and "odd name", which still exist from the first half of the test.
    if (name[0] != 'n') continue;
    found = true;
    // The name has 300 characters and the bound buffer 256 bytes, so it must come back shorter;
    // the exact length is left open.
    EXPECT_LT(name.size(), longName.size());
    EXPECT_EQ(name, std::string(name.size(), 'n'));
  }
  EXPECT_TRUE(found);
}

TEST_F(OdbcCatalogTest, ColumnsComeInOrderWithTheirTypesAndSizes) {
  Exec("CREATE TABLE t (id INTEGER NOT NULL, name VARCHAR(20), price NUMERIC(10,2), born DATE)");
  ListColumn columns(&db_, "t");
  ASSERT_EQ(columns.GetColumnCount(), 4);
  EXPECT_TRUE(columns.IsLoaded());
  // A -1 turns a comparison off: for price and born only the position, the name and a non-empty
  // type name are checked.
  const struct {
    const char* name;
    SInt16 sqlType;
    SInt32 size;
  } expected[] = {
      {"id", SQL_INTEGER, -1},
      {"name", SQL_VARCHAR, 20},
      {"price", -1, -1},
      {"born", -1, -1},
  };
  for (SInt16 i = 1; i <= 4; ++i) {
    const ColumnsInfo* info = columns.GetColumnInfo(i);
    ASSERT_NE(info, nullptr) << i;
    const auto& e = expected[i - 1];
    EXPECT_EQ(info->ordinal, i);
    EXPECT_EQ(OdbcUniStringToUtf8(info->name), e.name);
    if (e.sqlType >= 0) {
      EXPECT_EQ(info->sqlType, e.sqlType) << e.name;
    }
    if (e.size >= 0) {
      EXPECT_EQ(info->columnSize, e.size) << e.name;
    }
    EXPECT_FALSE(info->typeName.IsEmpty()) << e.name;
  }
  EXPECT_EQ(OdbcUniStringToUtf8(columns.GetColumnInfo(1)->nullable), "NO");
  EXPECT_EQ(OdbcUniStringToUtf8(columns.GetColumnInfo(2)->nullable), "YES");
  EXPECT_EQ(columns.GetColumnInfo(0), nullptr);
  EXPECT_EQ(columns.GetColumnInfo(5), nullptr);

  // Read again, the list is the same, never doubled.
  columns.Load();
  // Load reads again even when the list is loaded; 8 here would mean that the old entries had been
  // kept.
  EXPECT_EQ(columns.GetColumnCount(), 4);
  EXPECT_EQ(OdbcUniStringToUtf8(columns.GetColumnInfo(4)->name), "born");
}

TEST_F(OdbcCatalogTest, UnknownTablesAndNoTableGiveAnEmptyList) {
  ListColumn unknown(&db_, "nothing_here");
  EXPECT_EQ(unknown.GetColumnCount(), 0);
  EXPECT_EQ(unknown.GetColumnInfo(1), nullptr);
  ListColumn none(&db_, nullptr);
  EXPECT_EQ(none.GetColumnCount(), 0);
  CODBCDatabase unconnected;
  ListColumn offline(&unconnected, "t");
  EXPECT_EQ(offline.GetColumnCount(), 0);
  ListTables tables(&unconnected);
  std::unique_ptr<ODBCTableCursor> cursor(NewODBCTableCursor(&tables));
  // Without a connection First fails, yet IsDone is true, so the usual loop ends before it reads a
  // name.
  EXPECT_NE(cursor->First(), 0);
  EXPECT_TRUE(cursor->IsDone());
}

}  // namespace
