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
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/StartedRunner.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/Statements.h"
#include "server/services/odbc/ODBCCommands.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcCommandRoutines.h"
#include "server/services/odbc/OdbcTestSupport.h"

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

}  // namespace
