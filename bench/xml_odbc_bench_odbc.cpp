// The ODBC half of xml_odbc_bench: 100,000 rows of an SQLite table (id
// integer, name text) loaded into a longint array and a text array by the
// method lines
//   ODBC EXECUTE STATEMENT("SELECT id, name FROM big";aId;aName)
//   ODBC LOAD RECORDS(-1)
// run by the interpreter as a method runs them, against a plain C loop over
// the same driver through the same iODBC driver manager (SQLExecDirect,
// SQLBindCol, SQLFetch into vectors). Both read the same database file, set
// up once in a scratch folder with the test data sources. Target: the
// command layer adds at most half of the driver loop's own time.
//
// The table transfer of the import and export engine over the same rows:
// ImportTable reading them back as language values against the same plain
// loop, and ExportTable writing 100,000 records into a second table against
// a plain prepared INSERT loop (SQLPrepare, SQLBindParameter, SQLExecute),
// both in one transaction each. Target: at least 0.8 of the loop's rate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/StartedRunner.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/Statements.h"
#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/ODBCCommands.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcCatalog.h"
#include "server/services/odbc/OdbcCommandRoutines.h"
#include "server/services/odbc/OdbcTableTransfer.h"
#include "server/services/odbc/OdbcTestSupport.h"
#include "server/services/odbc/OdbcText.h"

namespace {

constexpr int kRows = 100000;

class OdbcLineRunner : public language::commands::test::PackCommandFixture {
 public:
  void TestBody() override {}
  void Start() {
    setenv("Q7_RESOURCE_FILE", Q7_RESOURCE_FILE, 0);
    SetUp();
    server::odbc::RegisterOdbcCommands();
    (void)server::odbc::test::FreshOdbcTestSources();
    // Text constants of a method hold 80 characters: the long statement
    // goes through a variable.
    Put("vFill", language::test::MakeText(
                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                     std::to_string(kRows) + ") INSERT INTO big SELECT x, 'name ' || x FROM c"));
    const std::string setup[] = {
        "ODBC LOGIN(\"Q7Test\";\"\";\"\")",
        "ODBC EXECUTE STATEMENT(\"CREATE TABLE big (id INTEGER, name TEXT)\")",
        "ODBC EXECUTE STATEMENT(vFill)",
        "LONGINT ARRAY(aId;0)",
        "TEXT ARRAY(aName;0)",
    };
    for (const std::string& line : setup) Line(line);
    execute_ = language::test::TokenizePackLine(
        "ODBC EXECUTE STATEMENT(\"SELECT id, name FROM big\";aId;aName)", nullptr);
    load_ = language::test::TokenizePackLine("ODBC LOAD RECORDS(-1)", nullptr);
  }
  void Line(const std::string& text) {
    if (Run(text) != 0 || ProcessOKValue() != 1) {
      std::fprintf(stderr, "%s failed (error %d)\n", text.c_str(), int(shell::LanguageErrorCode()));
      std::abort();
    }
  }
  void RunCode(Handle code) {
    LangValue ignored;
    language::ExecuteCode(nullptr, nullptr, code, true, &ignored, 0, 0, nullptr, 0, nullptr,
                          nullptr);
    DisposeValue(&ignored);
    language::CurrentMethodFrame() = &frame_;
  }
  SInt32 LoadedRows() {
    LangValue ids = Get("aId");
    return ids.array.count;
  }

  Handle execute_ = nullptr;
  Handle load_ = nullptr;
};

OdbcLineRunner& Runner() { return bench::StartedRunner<OdbcLineRunner>(); }

void BM_OdbcCommandsLoadRowsIntoArrays(benchmark::State& state) {
  OdbcLineRunner& runner = Runner();
  shell::LanguageErrorCode() = 0;
  for (auto _ : state) {
    runner.RunCode(runner.execute_);
    runner.RunCode(runner.load_);
  }
  if (shell::LanguageErrorCode() != 0 || runner.LoadedRows() != kRows)
    state.SkipWithError(("the lines loaded " + std::to_string(runner.LoadedRows()) +
                         " rows, error " + std::to_string(shell::LanguageErrorCode()))
                            .c_str());
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OdbcCommandsLoadRowsIntoArrays)->Unit(benchmark::kMillisecond);

// The same rows through the driver manager by hand, into vectors.
void BM_OdbcDriverLoopLoadRows(benchmark::State& state) {
  Runner();  // the database and the data sources
  OdbcFunctions& f = Odbc();
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLHSTMT stmt = nullptr;
  f.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  f.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  f.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(f.SQLConnect(dbc, (SQLCHAR*)"Q7Test", SQL_NTS, (SQLCHAR*)"", SQL_NTS,
                                  (SQLCHAR*)"", SQL_NTS))) {
    state.SkipWithError("no connection");
    return;
  }
  f.SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  std::vector<SQLINTEGER> ids;
  std::vector<std::string> names;
  for (auto _ : state) {
    ids.clear();
    names.clear();
    f.SQLExecDirect(stmt, (SQLCHAR*)"SELECT id, name FROM big", SQL_NTS);
    SQLINTEGER id = 0;
    char name[256];
    SQLLEN idLength = 0, nameLength = 0;
    f.SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &idLength);
    f.SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameLength);
    while (SQL_SUCCEEDED(f.SQLFetch(stmt))) {
      ids.push_back(id);
      names.emplace_back(name, nameLength > 0 ? size_t(nameLength) : 0);
    }
    f.SQLFreeStmt(stmt, SQL_CLOSE);
    f.SQLFreeStmt(stmt, SQL_UNBIND);
  }
  if (ids.size() != size_t(kRows)) state.SkipWithError("the loop missed rows");
  state.SetItemsProcessed(state.iterations() * kRows);
  f.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  f.SQLDisconnect(dbc);
  f.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  f.SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_OdbcDriverLoopLoadRows)->Unit(benchmark::kMillisecond);

// A connection of the layer for the transfer cases, in manual commit mode as
// the plain loops below are, so that neither side syncs the file per row.
struct TransferConnection {
  TransferConnection() {
    Runner();  // the database and the data sources
    if (db.Connect(server::odbc::test::kTestDataSource, nullptr, nullptr) != 0) return;
    Odbc().SQLSetConnectAttr(db.GetConnectionHandle(), SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    connected = true;
  }
  // The read transaction a SELECT opened would keep the file locked for the
  // next case's writes.
  ~TransferConnection() {
    if (connected) Commit();
  }
  void Exec(const char* sql) {
    CODBCRecordSet rs(&db);
    rs.SetExecuteDirectly(true);
    (void)rs.Prepare(sql, SInt32(std::strlen(sql)));
  }
  void Commit() { Odbc().SQLEndTran(SQL_HANDLE_DBC, db.GetConnectionHandle(), SQL_COMMIT); }
  CODBCDatabase db;
  bool connected = false;
};

const std::vector<std::string>& TransferNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> made;
    for (int i = 1; i <= kRows; ++i) made.push_back("name " + std::to_string(i));
    return made;
  }();
  return names;
}

void BM_ImportTable(benchmark::State& state) {
  TransferConnection c;
  if (!c.connected) return state.SkipWithError("no connection");
  SInt64 rows = 0;
  for (auto _ : state) {
    ImportTable import(&c.db);
    import.SetColumnType(1, kLongintType, 0);
    import.SetColumnType(2, kTextType, 0);
    (void)import.Open(OdbcUtf8ToUniString("big"));
    import.Execute(2);
    LangValue id;
    LangValue name;
    name.type = kTextType;
    rows = 0;
    for (import.Next(); !import.IsAtEnd(); import.Next()) {
      import.GetValue(1, &id);
      import.GetValue(2, &name);
      ++rows;
    }
    DisposeValue(&name);
  }
  if (rows != kRows) state.SkipWithError(("imported " + std::to_string(rows) + " rows").c_str());
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportTable)->Unit(benchmark::kMillisecond);

void BM_ExportTable(benchmark::State& state) {
  TransferConnection c;
  if (!c.connected) return state.SkipWithError("no connection");
  c.Exec("CREATE TABLE IF NOT EXISTS exported (id INTEGER, name TEXT)");
  c.Commit();
  const std::vector<std::string>& names = TransferNames();
  ListColumn catalog(&c.db, "exported");
  (void)catalog.GetColumnCount();
  SInt16 failed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Exec("DELETE FROM exported");
    c.Commit();
    state.ResumeTiming();
    ExportTable out(&c.db);
    (void)out.SetTable(OdbcUtf8ToUniString("exported"));
    out.AddColumn(1, kLongintType, 0);
    out.AddColumn(2, kTextType, 0);
    failed |= out.Prepare(&catalog);
    LangValue id;
    id.type = kLongintType;
    LangValue name;
    (void)MakeTextValue(&name, "x", 1);
    for (int i = 0; i < kRows; ++i) {
      id.longint = i + 1;
      const std::string& text = names[size_t(i)];
      SetHandleSize(name.handle, Size(text.size()));
      std::memcpy(*name.handle, text.data(), text.size());
      name.size = SInt32(text.size());
      failed |= out.SetValue(1, &id);
      failed |= out.SetValue(2, &name);
      failed |= out.ExecuteRow();
    }
    c.Commit();
    DisposeValue(&name);
  }
  if (failed != 0) state.SkipWithError("a row was not exported");
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ExportTable)->Unit(benchmark::kMillisecond);

// The same records by hand: one prepared INSERT, two bound parameters.
void BM_OdbcDriverLoopInsertRows(benchmark::State& state) {
  TransferConnection c;
  if (!c.connected) return state.SkipWithError("no connection");
  c.Exec("CREATE TABLE IF NOT EXISTS inserted (id INTEGER, name TEXT)");
  c.Commit();
  const std::vector<std::string>& names = TransferNames();
  OdbcFunctions& f = Odbc();
  SQLHSTMT stmt = nullptr;
  f.SQLAllocHandle(SQL_HANDLE_STMT, c.db.GetConnectionHandle(), &stmt);
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    c.Exec("DELETE FROM inserted");
    c.Commit();
    state.ResumeTiming();
    f.SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO \"inserted\" (\"id\", \"name\") VALUES (?, ?)",
                 SQL_NTS);
    SQLINTEGER id = 0;
    char name[64];
    SQLLEN idLength = 4, nameLength = 0;
    f.SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &idLength);
    f.SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, sizeof name, 0, name,
                       sizeof name, &nameLength);
    for (int i = 0; i < kRows; ++i) {
      id = i + 1;
      const std::string& text = names[size_t(i)];
      std::memcpy(name, text.data(), text.size());
      nameLength = SQLLEN(text.size());
      failed |= !SQL_SUCCEEDED(f.SQLExecute(stmt));
    }
    f.SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    c.Commit();
  }
  f.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  if (failed) state.SkipWithError("a row was not inserted");
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OdbcDriverLoopInsertRows)->Unit(benchmark::kMillisecond);

}  // namespace
