// Combining named sets (UNION, INTERSECTION, DIFFERENCE) against SQLite's
// UNION, INTERSECT and EXCEPT.
//
// Ours: two sets of a table of N record numbers, A every second record and
// B every third, combined into a third set by CombineSets, the call the
// three commands make. SQLite: the same record numbers in two tables whose
// INTEGER PRIMARY KEY is the number (indexed), in memory as our sets are,
// each result made a table of its own (CREATE TEMP TABLE ... AS SELECT),
// as ours is a set of its own. Each case prints wall and process CPU time
// for both sides and the ratio SQLite / ours (above 1: ours is faster), and
// checks both sides found the same number of records.
//
// Usage: sets_bench [records] [--records=N]
// (environment: Q7_BENCH_RECORDS; default 1,000,000).
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/CustomerBenchSupport.h"
#include "bench/EngineBenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/TableGlobals.h"
#include "engine/index/sets/NamedSet.h"
#include "platform/Memory.h"

namespace {

struct Case {
  const char* what;
  SInt16 operation;  // CombineSets': 1 and, 2 or, 3 and not
  const char* sql;
};
constexpr Case kCases[] = {
    {"UNION of two sets", 2, "SELECT id FROM a UNION SELECT id FROM b"},
    {"INTERSECTION of two sets", 1, "SELECT id FROM a INTERSECT SELECT id FROM b"},
    {"DIFFERENCE of two sets", 3, "SELECT id FROM a EXCEPT SELECT id FROM b"},
};
constexpr int kCaseCount = int(sizeof(kCases) / sizeof(kCases[0]));

struct Results {
  bench::Span spans[kCaseCount];
  long found[kCaseCount] = {};
};

const UInt8 kA[] =
    "\x01"
    "A";
const UInt8 kB[] =
    "\x01"
    "B";
const UInt8 kR[] =
    "\x01"
    "R";

// An empty set of the table with every `step`th record set.
void FillSet(ConstStringPtr name, SInt16 table, long records, long step) {
  bench::Check(CreateEmptySet(name, table) == 0, "CreateEmptySet");
  Handle set = FindNamedSet(name);
  UInt8* bits = reinterpret_cast<UInt8*>(*set) + kNamedSetHeadSize;
  for (long i = 0; i < records; i += step) bits[i / 8] = UInt8(bits[i / 8] | (1 << (i % 8)));
}

Results RunOurs(long records, const std::string& dir, size_t cacheBytes) {
  bench::UseServerCacheMemory(cacheBytes, false);
  FSRef ref;
  bench::Check(
      FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
      "path");
  bench::FormatBenchDataFile(ref);
  const SInt16 t = bench::MakeTable(bench::CustomerStructure(bench::CustomerSixth::kQuantity));
  bench::CheckErr(SetRecordSlotCount(t, SInt32(records)), "SetRecordSlotCount");
  FillSet(kA, t, records, 2);
  FillSet(kB, t, records, 3);
  // Once untimed: the result set's memory is taken and touched here, as
  // SQLite's page cache is warm from the inserts.
  bench::Check(CombineSets(2, kA, kB, kR) == 0, "CombineSets");
  Results results;
  for (int i = 0; i < kCaseCount; ++i) {
    const bench::Stopwatch start;
    bench::Check(CombineSets(kCases[i].operation, kA, kB, kR) == 0, "CombineSets");
    results.spans[i] = start.Elapsed();
    results.found[i] = CountRecordsInSet(kR);
  }
  DisposeProcessNamedSets(0);
  bench::CloseBenchTable(*GetTableState(t), ref);
  return results;
}

Results RunSqlite(long records) {
  sqlite3* db = nullptr;
  bench::Check(sqlite3_open(":memory:", &db) == SQLITE_OK, "sqlite3_open");
  bench::Exec(db, "CREATE TABLE a(id INTEGER PRIMARY KEY)");
  bench::Exec(db, "CREATE TABLE b(id INTEGER PRIMARY KEY)");
  bench::Exec(db, "BEGIN");
  for (const auto& [table, step] : {std::pair{"a", 2L}, std::pair{"b", 3L}}) {
    sqlite3_stmt* insert =
        bench::Prepare(db, (std::string("INSERT INTO ") + table + " VALUES(?)").c_str());
    for (long i = 0; i < records; i += step) {
      sqlite3_bind_int64(insert, 1, i);
      bench::Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  bench::Exec(db, "COMMIT");
  Results results;
  for (int i = 0; i < kCaseCount; ++i) {
    const std::string sql = std::string("CREATE TEMP TABLE r AS ") + kCases[i].sql;
    const bench::Stopwatch start;
    bench::Exec(db, sql.c_str());
    results.spans[i] = start.Elapsed();
    results.found[i] = bench::QueryInteger(db, "SELECT count(*) FROM r");
    bench::Exec(db, "DROP TABLE r");
  }
  sqlite3_close(db);
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunOnRecords(argc, argv, 1000000, [&](const bench::RecordsRun& run) {
    std::printf("%ld records, sets of every second and every third\n", run.records);
    const auto [ours, lite] = bench::RunBothSides(
        run.folder,
        [&] { return RunOurs(run.records, run.folder.Path(), size_t(run.cacheMegabytes) << 20); },
        [&] { return RunSqlite(run.records); });
    int status = 0;
    for (int i = 0; i < kCaseCount; ++i) {
      bench::PrintCase(kCases[i].what, ours.spans[i], lite.spans[i]);
      if (ours.found[i] != lite.found[i]) {
        std::printf("  found %ld against %ld\n", ours.found[i], lite.found[i]);
        status = 1;
      }
    }
    return status;
  });
}
