// Indexes against SQLite on the same data, both through the calls an
// application makes: N records (default 1,000,000) of an id and a longint
// key, stored through the record layer and by INSERT, then
//   - building the index of the key from the stored records (ours: the
//     index layer's build, as an index added to a field is built; SQLite:
//     CREATE INDEX), made durable and checkpointed on both sides;
//   - 100,000 point lookups of random keys (ours: the current index's key
//     lookup, as a client's find-in-index request makes it; SQLite: a
//     prepared SELECT of the first record with that key);
//   - range scans returning 1 % and 10 % of the records (ours: a query of
//     two criteria on the indexed field; SQLite: a prepared SELECT with
//     BETWEEN), counting the records found.
// Per commit and per sync: the records are stored untimed, 1,000 to a
// commit on both sides (ours: the journal's group commit, one sync of the
// journal; SQLite: one transaction in WAL mode with synchronous=FULL, one
// sync of the WAL), then checkpointed. The timed build is one commit on
// each side followed by a full checkpoint (ours: the journal's sync, the
// dirty index pages written to the data file and synced; SQLite: CREATE
// INDEX, then wal_checkpoint(FULL)). The reads write nothing; SQLite runs
// each read loop inside one read transaction with its statement reused.
// Both sides get the same cache size and the same checkpoint budget.
// Each case prints wall and process CPU time for both sides and the ratio
// by each.
//
// Usage: index_bench [records] [--records=N] [--cache-mb=M]
// (environment: Q7_BENCH_RECORDS, Q7_BENCH_CACHE_MB). Prints each phase's
// time for both and the ratio SQLite / ours (above 1: ours is faster).
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/EngineBenchSupport.h"
#include "bench/IndexBenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Memory.h"

namespace {

using bench::Check;
using bench::CheckErr;
using bench::Exec;
using bench::OpenDurableSqlite;
using bench::Prepare;

constexpr long kLookups = 100000;
constexpr int kBatch = 1000;
// Our build fills its pages to 90 %, near the packing SQLite's CREATE INDEX
// gives its pages.
constexpr SInt16 kFillPercent = 90;
enum : SInt16 { kIdField = 1, kKeyField = 2 };

struct Work {
  std::vector<SInt32> keys;  // key of record i
  std::vector<SInt32> probes;
  SInt32 span = 0;  // key range
};

Work Generate(long n) {
  std::mt19937 rng(11);
  Work w;
  w.span = SInt32(n * 4);
  for (long i = 0; i < n; ++i) w.keys.push_back(SInt32(rng() % UInt32(w.span)));
  for (long i = 0; i < kLookups; ++i) w.probes.push_back(w.keys[rng() % size_t(n)]);
  return w;
}

struct Times {
  bench::Span build, lookups, range1, range10;
  long found1 = 0, found10 = 0;
  std::vector<SInt32> firstRecords;  // the record each probe found
};

// Ranges of the key space holding about `fraction` of the records.
std::vector<std::pair<SInt32, SInt32>> Ranges(const Work& w, double fraction, int count) {
  std::mt19937 rng(5);
  std::vector<std::pair<SInt32, SInt32>> out;
  const SInt32 width = SInt32(w.span * fraction);
  for (int i = 0; i < count; ++i) {
    const SInt32 low = SInt32(rng() % UInt32(w.span - width));
    out.push_back({low, low + width - 1});
  }
  return out;
}

Times RunOurs(const Work& w, const std::string& dir, size_t cacheBytes) {
  bench::UseServerCacheMemory(cacheBytes, true);
  FSRef ref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
        "path");
  bench::FormatBenchDataFile(ref);
  auto structure = std::make_unique<TableStructure>();
  structure->AddField("Id", kFieldLongint);
  structure->AddField("Key", kFieldLongint);
  const SInt16 t = bench::MakeTable(std::move(structure));
  const TableStructure& s = *OpenTableStructures().Structure(t);
  TableState* state = GetTableState(t);
  CheckErr(OpenCacheJournal(ref), "journal");
  FieldValue v;
  for (size_t i = 0; i < w.keys.size(); ++i) {
    CheckErr(GotoRecord(kNewCurrentRecord, t), "new record");
    v.longValue = SInt32(i);
    CheckErr(SetRecordFieldValue(s, *state->record, kIdField, v), "SetRecordFieldValue");
    v.longValue = w.keys[i];
    CheckErr(SetRecordFieldValue(s, *state->record, kKeyField, v), "SetRecordFieldValue");
    CheckErr(SaveNewRecord(t), ("save of new record " + std::to_string(i)).c_str());
    if ((i + 1) % kBatch == 0)
      CheckErr(WaitForDurableCommit(RunningProcessLastCommit()), "durable commit");
  }
  UnloadCurrentRecord(t);
  CheckErr(WaitForDurableCommit(RunningProcessLastCommit()), "durable commit");
  CheckErr(FlushCache(), "checkpoint");
  Times times;

  bench::Stopwatch start;
  const SInt32 index = bench::BuildIndexOf(t, kKeyField, kFillPercent);
  CheckErr(WaitForDurableCommit(LastCommittedSequence()), "durable commit");
  CheckErr(FlushCache(), "checkpoint");
  times.build = start.Elapsed();

  start = bench::Stopwatch();
  times.firstRecords.reserve(w.probes.size());
  for (SInt32 k : w.probes) {
    IndexKey key = IndexKey::Longint(k);
    Check(BeginIndexAccess(index), "BeginIndexAccess");
    times.firstRecords.push_back(FindIndexKey(&key, t, false));
    EndIndexAccess();
  }
  times.lookups = start.Elapsed();

  Handle found = NewHandle(0);
  auto scan = [&](double fraction, int count, long* total) {
    const auto ranges = Ranges(w, fraction, count);
    const bench::Stopwatch s0;
    for (const auto& [lo, hi] : ranges) {
      CheckErr(
          FindByCriteria(t,
                         {bench::Criterion(kKeyField, kFieldLongint, kCompareIsGreaterOrEqual, lo),
                          bench::Criterion(kKeyField, kFieldLongint, kCompareIsLessOrEqual, hi)},
                         false, 0, found),
          "FindByCriteria");
      *total += bench::CountFound(found);
    }
    return s0.Elapsed();
  };
  times.range1 = scan(0.01, 50, &times.found1);
  times.range10 = scan(0.10, 10, &times.found10);
  DisposeHandle(found);
  ForgetIndexes();
  bench::CloseBenchTable(*state, ref);
  bench::FreeServerCacheMemory();
  return times;
}

Times RunSqlite(const Work& w, const std::string& dir, long cacheMegabytes) {
  const std::string path = dir + "/bench.sqlite";
  sqlite3* db = OpenDurableSqlite(path, cacheMegabytes);
  Exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER)");
  sqlite3_stmt* ins = Prepare(db, "INSERT INTO t VALUES(?,?)");
  Exec(db, "BEGIN");
  for (size_t i = 0; i < w.keys.size(); ++i) {
    sqlite3_bind_int(ins, 1, int(i));
    sqlite3_bind_int(ins, 2, w.keys[i]);
    Check(sqlite3_step(ins) == SQLITE_DONE, "insert");
    sqlite3_reset(ins);
    if ((i + 1) % kBatch == 0) {
      Exec(db, "COMMIT");
      Exec(db, "BEGIN");
    }
  }
  Exec(db, "COMMIT");
  Exec(db, "PRAGMA wal_checkpoint(FULL)");
  sqlite3_finalize(ins);
  Times times;
  bench::Stopwatch start;
  Exec(db, "CREATE INDEX tk ON t(k)");
  Exec(db, "PRAGMA wal_checkpoint(FULL)");
  times.build = start.Elapsed();

  sqlite3_stmt* sel = Prepare(db, "SELECT id FROM t WHERE k=? ORDER BY id LIMIT 1");
  start = bench::Stopwatch();
  times.firstRecords.reserve(w.probes.size());
  Exec(db, "BEGIN");
  for (SInt32 k : w.probes) {
    sqlite3_bind_int(sel, 1, k);
    times.firstRecords.push_back(sqlite3_step(sel) == SQLITE_ROW ? sqlite3_column_int(sel, 0) : -1);
    sqlite3_reset(sel);
  }
  Exec(db, "COMMIT");
  times.lookups = start.Elapsed();
  sqlite3_finalize(sel);

  sqlite3_stmt* range = Prepare(db, "SELECT id FROM t WHERE k BETWEEN ? AND ?");
  auto scan = [&](double fraction, int count, long* found) {
    const auto ranges = Ranges(w, fraction, count);
    const bench::Stopwatch s;
    Exec(db, "BEGIN");
    for (const auto& [lo, hi] : ranges) {
      sqlite3_bind_int(range, 1, lo);
      sqlite3_bind_int(range, 2, hi);
      while (sqlite3_step(range) == SQLITE_ROW) ++*found;
      sqlite3_reset(range);
    }
    Exec(db, "COMMIT");
    return s.Elapsed();
  };
  times.range1 = scan(0.01, 50, &times.found1);
  times.range10 = scan(0.10, 10, &times.found10);
  sqlite3_finalize(range);
  bench::CloseAndDeleteSqlite(db, path);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunOnRecords(argc, argv, 1000000, [&](const bench::RecordsRun& run) {
    const Work w = Generate(run.records);
    const auto [ours, lite] = bench::RunBothSides(
        run.folder, [&] { return RunOurs(w, run.folder.Path(), size_t(run.cacheMegabytes) << 20); },
        [&] { return RunSqlite(w, run.folder.Path(), run.cacheMegabytes); });
    Check(ours.firstRecords == lite.firstRecords, "the same record found by every probe");
    Check(std::count(ours.firstRecords.begin(), ours.firstRecords.end(), -1) == 0,
          "every probe found");
    Check(ours.found1 == lite.found1 && ours.found10 == lite.found10, "same ranges found");
    std::printf("index over %ld longint keys, %ld MB cache on both sides\n", run.records,
                run.cacheMegabytes);
    bench::PrintCase("build the index (durable)", ours.build, lite.build);
    bench::PrintCase(bench::Grouped(kLookups) + " point lookups", ours.lookups, lite.lookups);
    bench::PrintCase("50 range scans of 1 %", ours.range1, lite.range1);
    bench::PrintCase("10 range scans of 10 %", ours.range10, lite.range10);
    return 0;
  });
}
