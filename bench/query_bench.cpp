// Queries, sorting and aggregates against SQLite on the same data: N records
// of (name alpha(30), id longint, price real, day date, flag boolean, qty
// longint), then
//   - an unindexed query (price > 500 and flag true) over every record;
//   - an indexed query (qty between 100 and 199, about 1 % of the records);
//   - a two-level sort of every record (name ascending, price descending);
//   - a sum of qty through its index.
// Each indexed operation runs once untimed on both sides first, so neither
// pays for bringing its index in. Each result is materialised the way the engine keeps it: the
// found record numbers (a selection) or the number. SQLite runs in WAL mode with synchronous=FULL;
// its text order is its own (NOCASE), ours the database's sort order, so both sort by a case-folded
// name.
//
// Per commit and per sync, before the timed queries (which only read): both
// sides store the records durably, a commit every 1,000 (ours: the
// journal's group commit, one sync of the journal; SQLite: one transaction
// in WAL mode with synchronous=FULL, one sync of the WAL), and build the
// index on qty from the stored records, made durable too (ours by the
// index layer's build, the journal's sync and a checkpoint; SQLite by
// CREATE INDEX). Both get the same cache size and the same checkpoint
// budget. Each operation prints wall and process CPU time for both sides
// and the ratio by each.
//
// Usage: query_bench [records] [--records=N] [--cache-mb=M]
// (environment: Q7_BENCH_RECORDS, Q7_BENCH_CACHE_MB; defaults 1,000,000 and
// 512 MB). Prints each operation's time for both and the ratio SQLite / ours
// (above 1: ours is faster).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CustomerBenchSupport.h"
#include "bench/EngineBenchSupport.h"
#include "bench/IndexBenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/index/aggregate/AggregateSelection.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/IndexWalk.h"
#include "engine/index/sort/RecordSorter.h"
#include "engine/index/sort/SortSelection.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace {

using bench::Check;
using bench::CheckErr;
using bench::CloseBenchTable;
using bench::Criterion;
using bench::Exec;
using bench::MakeTable;
using bench::OpenDurableSqlite;

constexpr int kBatch = 1000;

using Row = bench::CustomerRow;
constexpr bench::CustomerSixth kSixth = bench::CustomerSixth::kQuantity;

std::vector<Row> Generate(long n) {
  std::mt19937 rng(7);
  std::vector<Row> rows;
  rows.reserve(size_t(n));
  for (long i = 0; i < n; ++i) {
    Row r;
    bench::DrawCustomerRow(rng, i, 100000, &r);
    r.qty = SInt32(rng() % 10000);
    rows.push_back(std::move(r));
  }
  return rows;
}

struct Times {
  bench::Span unindexed, indexed, sort, sum;
  long unindexedFound = 0, indexedFound = 0;
  double sumValue = 0;
  bool hasIndex = false;
};

enum : SInt16 {
  kName = bench::kCustomerName,
  kPrice = bench::kCustomerPrice,
  kFlag = bench::kCustomerFlag,
  kQty = bench::kCustomerSixth,
};

Times RunOurs(const std::vector<Row>& rows, const std::string& dir, size_t cacheBytes) {
  bench::UseServerCacheMemory(cacheBytes, true);
  FSRef ref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
        "path");
  bench::FormatBenchDataFile(ref);
  const SInt16 t = MakeTable(bench::CustomerStructure(kSixth));
  TableState* state = GetTableState(t);
  CheckErr(OpenCacheJournal(ref), "journal");
  bench::InsertCustomerRecords(
      t, long(rows.size()), [&](long i) -> const Row& { return rows[size_t(i)]; }, kSixth, kBatch);
  CheckErr(FlushCache(), "checkpoint");
  Times times;

  // The index on qty, built from the stored records as an index added to
  // the field is built, and made durable as SQLite's CREATE INDEX is.
  bench::BuildIndexOf(t, kQty, 90);
  CheckErr(WaitForDurableCommit(LastCommittedSequence()), "durable commit");
  CheckErr(FlushCache(), "checkpoint");

  Handle found = NewHandle(0);
  bench::Stopwatch start;
  Check(FindByCriteria(t,
                       {Criterion(kPrice, kFieldReal, kCompareIsGreater, 500),
                        Criterion(kFlag, kFieldBoolean, kCompareIsEqual, 1)},
                       false, 0, found) == noErr &&
            SelectionFromBitmap(found, t) == noErr,
        "unindexed query");
  times.unindexed = start.Elapsed();
  times.unindexedFound = SelectionCount(t);

  times.hasIndex = UsableFieldIndex(t, kQty) >= 0;
  if (times.hasIndex) {
    // Once untimed: the first use opens the tree (SQLite's index pages are
    // in its cache since it built them).
    Check(FindByCriteria(t,
                         {Criterion(kQty, kFieldLongint, kCompareIsGreaterOrEqual, 100),
                          Criterion(kQty, kFieldLongint, kCompareIsLessOrEqual, 199)},
                         false, 0, found) == noErr,
          "FindByCriteria");
    start = bench::Stopwatch();
    Check(FindByCriteria(t,
                         {Criterion(kQty, kFieldLongint, kCompareIsGreaterOrEqual, 100),
                          Criterion(kQty, kFieldLongint, kCompareIsLessOrEqual, 199)},
                         false, 0, found) == noErr &&
              SelectionFromBitmap(found, t) == noErr,
          "indexed query");
    times.indexed = start.Elapsed();
    times.indexedFound = SelectionCount(t);
  }
  DisposeHandle(found);

  std::vector<SInt32> all(rows.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = SInt32(i);
  Check(SelectionFromList(t, all.data(), SInt32(all.size())) == noErr, "select all");
  SortLevel byName, byPrice;
  byName.field = kName;
  byPrice.field = kPrice;
  byPrice.descending = 1;
  state->sortLevels = {byName, byPrice};
  start = bench::Stopwatch();
  Check(SortSelection(t) == noErr, "sort");
  times.sort = start.Elapsed();

  if (times.hasIndex) {
    Check(AggregateFieldViaIndex(kAggregateSum, t, kQty, -1, 0, &times.sumValue) == noErr,
          "AggregateFieldViaIndex");
    start = bench::Stopwatch();
    Check(AggregateFieldViaIndex(kAggregateSum, t, kQty, -1, 0, &times.sumValue) == noErr, "sum");
    times.sum = start.Elapsed();
  }

  Check(ClearSelection(t, 0) == noErr, "ClearSelection");
  ForgetIndexes();
  CloseBenchTable(*state, ref);
  bench::FreeServerCacheMemory();
  return times;
}

// Runs a query and keeps every row's first column, as a selection would.
long Collect(sqlite3* db, const char* sql, std::vector<sqlite3_int64>* out) {
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK, "prepare");
  out->clear();
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out->push_back(sqlite3_column_int64(st, 0));
  Check(rc == SQLITE_DONE, "step");
  sqlite3_finalize(st);
  return long(out->size());
}

Times RunSqlite(const std::vector<Row>& rows, const std::string& dir, long cacheMegabytes,
                bool withIndex) {
  std::string path = dir + "/bench.sqlite";
  sqlite3* db = OpenDurableSqlite(path, cacheMegabytes);
  Exec(db, bench::CustomerSqliteSchema(kSixth).c_str());
  sqlite3_stmt* ins = bench::Prepare(db, bench::kCustomerInsertSql);
  bench::InsertCustomerRows(
      db, ins, long(rows.size()), [&](long i) -> const Row& { return rows[size_t(i)]; }, kSixth,
      kBatch);
  sqlite3_finalize(ins);
  if (withIndex) Exec(db, "CREATE INDEX customers_qty ON customers(qty)");
  Times times;
  std::vector<sqlite3_int64> ids;
  bench::Stopwatch start;
  times.unindexedFound =
      Collect(db, "SELECT id FROM customers WHERE price > 500 AND flag = 1", &ids);
  times.unindexed = start.Elapsed();
  if (withIndex) {
    Collect(db, "SELECT id FROM customers WHERE qty BETWEEN 100 AND 199", &ids);
    start = bench::Stopwatch();
    times.indexedFound =
        Collect(db, "SELECT id FROM customers WHERE qty BETWEEN 100 AND 199", &ids);
    times.indexed = start.Elapsed();
  }
  start = bench::Stopwatch();
  Collect(db, "SELECT id FROM customers ORDER BY name COLLATE NOCASE, price DESC", &ids);
  times.sort = start.Elapsed();
  if (withIndex) {
    std::vector<sqlite3_int64> sum;
    Collect(db, "SELECT sum(qty) FROM customers INDEXED BY customers_qty", &sum);
    start = bench::Stopwatch();
    Collect(db, "SELECT sum(qty) FROM customers INDEXED BY customers_qty", &sum);
    times.sum = start.Elapsed();
    times.sumValue = double(sum.empty() ? 0 : sum[0]);
  }
  bench::CloseAndDeleteSqlite(db, path);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunOnRecords(argc, argv, 1000000, [&](const bench::RecordsRun& run) {
    FSRef work;
    Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(run.folder.Path()), &work) == noErr,
          "work folder");
    SetSortWorkFolder(work);
    const std::vector<Row> rows = Generate(run.records);
    std::printf("%ld records, %ld MB cache on both sides\n", run.records, run.cacheMegabytes);
    const auto [ours, lite] = bench::RunBothSides(
        run.folder,
        [&] { return RunOurs(rows, run.folder.Path(), size_t(run.cacheMegabytes) << 20); },
        [&] { return RunSqlite(rows, run.folder.Path(), run.cacheMegabytes, true); });
    bench::PrintCase("unindexed query", ours.unindexed, lite.unindexed);
    if (ours.unindexedFound != lite.unindexedFound)
      std::printf("  found %ld against %ld\n", ours.unindexedFound, lite.unindexedFound);
    if (ours.hasIndex) {
      bench::PrintCase("indexed query (1 %)", ours.indexed, lite.indexed);
      if (ours.indexedFound != lite.indexedFound)
        std::printf("  found %ld against %ld\n", ours.indexedFound, lite.indexedFound);
    } else {
      std::printf("indexed query: no index layer to build the index with\n");
    }
    bench::PrintCase("two-level sort", ours.sort, lite.sort);
    if (ours.hasIndex) {
      bench::PrintCase("sum through an index", ours.sum, lite.sum);
      if (ours.sumValue != lite.sumValue)
        std::printf("  sum %.0f against %.0f\n", ours.sumValue, lite.sumValue);
    }
    return 0;
  });
}
