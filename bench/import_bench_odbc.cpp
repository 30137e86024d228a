// The ODBC rows of import_bench: a table of N rows (100,000) of an SQLite
// data source, through the real driver manager and the SQLite ODBC driver,
// imported into a table of the four kinds and exported back, against the
// ODBC layer's own transfers driven by a plain loop over the same driver in
// the same run:
//
// - odbc/import/ours/N: IMPORT ODBC's engine (CODBC_IE), every column bound
//   to its field, records created;
// - odbc/import/plain-loop/N: ImportTable alone: the SELECT, every row
//   fetched and every column read into a language value, nothing stored;
// - odbc/export/ours/N: EXPORT ODBC's engine: one prepared INSERT, a
//   record's four values a row;
// - odbc/export/plain-loop/N: ExportTable alone with the same four values
//   a row from memory.
//
// The data source's SQLite file runs with synchronous off and the driver
// in autocommit, the same for both sides. Target: ours adds at most the
// library's own time to the plain loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/CUniString.h"
#include "framework/core/FrameworkTestFixture.h"
#include "importexport/IE_Field.h"
#include "importexport/ODBC_IE_Settings.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LangValue.h"
#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/ODBCCommands.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcCatalog.h"
#include "server/services/odbc/OdbcTableTransfer.h"
#include "shell/Scheduler.h"

#ifndef Q7_ODBC_SQLITE_DRIVER
#define Q7_ODBC_SQLITE_DRIVER "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
#endif

namespace {

constexpr const char* kBenchSource = "Q7Bench";

// odbc.ini and odbcinst.ini in the folder, named in this process's
// environment, with a data source on folder/bench.sqlite.
std::string WriteBenchSources(const std::string& folder) {
  std::ofstream(folder + "/odbcinst.ini")
      << "[ODBC Drivers]\nQ7 SQLite=Installed\n\n[Q7 SQLite]\nDriver=" << Q7_ODBC_SQLITE_DRIVER
      << "\n";
  std::ofstream(folder + "/odbc.ini")
      << "[ODBC Data Sources]\n"
      << kBenchSource << "=Q7 SQLite\n\n[" << kBenchSource << "]\nDriver=" << Q7_ODBC_SQLITE_DRIVER
      << "\nDatabase=" << folder << "/bench.sqlite\nTimeout=1000\nSyncPragma=OFF\n";
  setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
  setenv("ODBCINSTINI", (folder + "/odbcinst.ini").c_str(), 1);
  return folder + "/bench.sqlite";
}

void Sqlite(const std::string& database, const std::string& sql) {
  const std::string command = "sqlite3 '" + database + "' \"" + sql + "\" > /dev/null";
  bench::Check(std::system(command.c_str()) == 0, "the sqlite3 shell (package sqlite3)");
}

// The source table of n rows and an empty target of the same columns.
void MakeTables(const std::string& database, long n) {
  Sqlite(database,
         "DROP TABLE IF EXISTS src; DROP TABLE IF EXISTS dst;"
         "CREATE TABLE src (code VARCHAR(10), label VARCHAR(40), price DOUBLE, stock INTEGER);"
         "CREATE TABLE dst (code VARCHAR(10), label VARCHAR(40), price DOUBLE, stock INTEGER);"
         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
             std::to_string(n) +
             ") INSERT INTO src SELECT printf('C%d', i), printf('label %d of the bench', i), "
             "i * 0.25, i % 1000 FROM c;");
}

std::unique_ptr<TableStructure> OdbcBenchTable() {
  auto t = std::make_unique<TableStructure>();
  t->AddField("Code", kFieldAlpha);
  t->Field(1).SetAlphaLength(10);
  t->AddField("Label", kFieldAlpha);
  t->Field(2).SetAlphaLength(40);
  t->AddField("Price", kFieldReal);
  t->AddField("Stock", kFieldLongint);
  return t;
}

class OdbcBenchSide : public language::commands::test::EngineCommandFixture {
 public:
  void TestBody() override {}
  void Start() {
    engine_.SetCacheBytes(std::size_t(bench::kDefaultCacheMegabytes) << 20);
    SetUp();
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    bench::Check(InitFramework(&FakeHost::Callback, 0) == noErr, "framework");
    table_ = AppendTestTable(OdbcBenchTable(), "Products");
    shell::Scheduler().noSliceYield = 1;
    bench::Check(OdbcDriverManagerPresent(), "the driver manager (libiodbc2)");
    server::odbc::ODBCCommands* commands = server::odbc::ProcessOdbcCommands(true);
    bench::Check(commands != nullptr && commands->Login(kBenchSource, "", "") == 0, "log-in");
  }
  void Stop() {
    server::odbc::ReleaseOdbcCommands(&process_);
    shell::Scheduler().noSliceYield = 0;
    framework::ResetForTests();
    StopEngineAndLanguage();
  }
  CODBCDatabase* Connection() { return server::odbc::ProcessOdbcCommands(false)->GetDatabase(); }

  long ImportOurs() {
    ODBC_IE_Settings settings;
    settings.table = table_;
    bench::Check(settings.Connect(true) == 0, "connect");
    const unsigned char name[] = "\x03src";
    settings.ChooseImportTable(name);
    settings.BindColumnsToAllFields();
    bench::Check(settings.formatObject != nullptr && settings.formatObject->RunImport(), "import");
    return CountTableRecords(table_);
  }
  void ExportOurs() {
    ODBC_IE_Settings settings;
    settings.table = table_;
    settings.allRecords = 1;
    bench::Check(settings.Connect(true) == 0, "connect");
    const unsigned char name[] =
        "\x03"
        "dst";
    settings.ChooseExportTable(name);
    settings.ColumnsFromAllFields();
    bench::Check(settings.formatObject->Reset() == 0 && settings.formatObject->RunExport(),
                 "export");
  }

 private:
  SInt16 table_ = 0;
};

long PlainImport(CODBCDatabase* connection) {
  ImportTable import(connection);
  const UInt8 types[] = {kAlphaType, kAlphaType, kRealType, kLongintType};
  for (SInt16 c = 1; c <= 4; ++c) import.SetColumnType(c, types[c - 1], 0);
  bench::Check(import.Open(CUniString("src")) == 0, "SELECT");
  import.Execute(4);
  long rows = 0;
  for (import.Next(); !import.IsAtEnd(); import.Next(), ++rows) {
    for (SInt16 c = 1; c <= 4; ++c) {
      LangValue value;
      import.GetValue(c, &value);
      DisposeValue(&value);
    }
  }
  return rows;
}

long PlainExport(CODBCDatabase* connection, long n) {
  ListColumn catalog(connection, "dst");
  ExportTable out(connection);
  bench::Check(out.SetTable(CUniString("dst")) == 0, "table");
  const UInt8 types[] = {kAlphaType, kAlphaType, kRealType, kLongintType};
  for (SInt16 c = 1; c <= 4; ++c)
    bench::Check(out.AddColumn(c, types[c - 1], c == 1 ? 10 : 40) == 0, "column");
  bench::Check(out.Prepare(&catalog) == 0, "INSERT");
  long written = 0;
  for (long i = 1; i <= n; ++i) {
    LangValue code, label, price, stock;
    code.type = label.type = kAlphaType;
    char c[24], l[64];
    std::snprintf(c, sizeof c, "C%ld", i);
    std::snprintf(l, sizeof l, "label %ld of the bench", i);
    code.string[0] = UInt8(std::strlen(c));
    std::memcpy(code.string + 1, c, code.string[0]);
    label.string[0] = UInt8(std::strlen(l));
    std::memcpy(label.string + 1, l, label.string[0]);
    price.type = kRealType;
    price.real = double(i) * 0.25;
    stock.type = kLongintType;
    stock.longint = SInt32(i % 1000);
    const LangValue* values[] = {&code, &label, &price, &stock};
    for (SInt16 p = 1; p <= 4; ++p) bench::Check(out.SetValue(p, values[p - 1]) == 0, "value");
    if (out.ExecuteRow() == 0) ++written;
  }
  return written;
}

enum class OdbcBenchKind { kImportOurs, kImportPlain, kExportOurs, kExportPlain };

void OdbcBench(benchmark::State& state, OdbcBenchKind kind) {
  const long n = long(state.range(0));
  bench::ScratchFolder folder;
  const std::string database = WriteBenchSources(folder.Path());
  MakeTables(database, n);
  OdbcBenchSide side;
  side.Start();
  if (kind == OdbcBenchKind::kExportOurs) bench::Check(side.ImportOurs() == n, "the records");
  long moved = 0;
  for (auto _ : state) {
    switch (kind) {
      case OdbcBenchKind::kImportOurs: moved = side.ImportOurs(); break;
      case OdbcBenchKind::kImportPlain: moved = PlainImport(side.Connection()); break;
      case OdbcBenchKind::kExportOurs:
        side.ExportOurs();
        moved = n;
        break;
      case OdbcBenchKind::kExportPlain: moved = PlainExport(side.Connection(), n); break;
    }
  }
  side.Stop();
  if (moved != n) state.SkipWithError("not every row moved");
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

}  // namespace

void RegisterOdbcBenchmarks() {
  const long n = 100000L;
  const struct {
    const char* name;
    OdbcBenchKind kind;
  } rows[] = {{"odbc/import/ours", OdbcBenchKind::kImportOurs},
              {"odbc/import/plain-loop", OdbcBenchKind::kImportPlain},
              {"odbc/export/ours", OdbcBenchKind::kExportOurs},
              {"odbc/export/plain-loop", OdbcBenchKind::kExportPlain}};
  for (const auto& row : rows)
    benchmark::RegisterBenchmark(row.name, OdbcBench, row.kind)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
