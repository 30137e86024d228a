// Indexes against SQLite on the same data: building an index over N records
// (default 1,000,000 longint keys), 100,000 point lookups of random keys,
// and range scans returning 1 % and 10 % of the records. Ours: a B-tree in
// the data file built bottom-up from the sorted pairs and made durable by a
// checkpoint; SQLite: CREATE INDEX on a filled table in WAL mode with
// synchronous=FULL. Prints each phase's time for both and the ratio
// SQLite / ours.
//
// Usage: index_bench [records]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/IndexBenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/structure/FieldDescriptor.h"
#include "platform/Endian.h"

namespace {

using bench::Check;
using bench::Exec;
using bench::OpenDurableSqlite;
using bench::PairSource;
using bench::Seconds;

constexpr long kLookups = 100000;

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
  double build = 0, lookups = 0, range1 = 0, range10 = 0;
  long found1 = 0, found10 = 0;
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

Times RunOurs(const Work& w, const std::string& dir) {
  Check(SetCachePoolLimits(size_t(512) << 20) == noErr, "cache");
  FSRef ref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
        "path");
  Check(FormatNewDataFile({{ref, 0}}, 0, 1) == noErr, "format");
  Check(OpenCacheJournal(ref) == noErr, "journal");
  SInt32 index = 0;
  Check(AddIndexHeader(1, {2}, kFieldLongint, false, &index) == noErr, "index header");
  Times t;

  auto start = std::chrono::steady_clock::now();
  std::vector<std::pair<SInt32, SInt32>> pairs;
  pairs.reserve(w.keys.size());
  for (size_t i = 0; i < w.keys.size(); ++i) pairs.push_back({w.keys[i], SInt32(i)});
  std::sort(pairs.begin(), pairs.end());
  PairSource source(pairs);
  BTree* tree = IndexTree(index);
  Check(tree && tree->Build(SInt64(pairs.size()), source, 90) == noErr, "build");
  SyncIndexHeader(index);
  CommitEngineStep();
  Check(FlushCache() == noErr, "checkpoint");
  t.build = Seconds(start);

  start = std::chrono::steady_clock::now();
  long hits = 0;
  for (SInt32 k : w.probes) {
    SInt32 record = -1;
    const IndexKey key = IndexKey::Longint(k);
    Check(tree->FindFirst(key.bytes, &record) == noErr, "FindFirst");
    hits += record >= 0;
  }
  t.lookups = Seconds(start);
  Check(hits == kLookups, "every probe found");

  auto scan = [&](double fraction, int count, long* found) {
    const auto ranges = Ranges(w, fraction, count);
    const auto s = std::chrono::steady_clock::now();
    for (const auto& [lo, hi] : ranges) {
      const IndexKey low = IndexKey::Longint(lo), high = IndexKey::Longint(hi);
      Check(SearchTreeRange(*tree, &low, &high, 0,
                            [&](SInt32) {
                              ++*found;
                              return true;
                            }) == noErr,
            "SearchTreeRange");
    }
    return Seconds(s);
  };
  t.range1 = scan(0.01, 50, &t.found1);
  t.range10 = scan(0.10, 10, &t.found10);
  ForgetIndexes();
  Check(CloseCacheJournal(true) == noErr, "CloseCacheJournal");
  Check(CloseDataSegments() == noErr, "CloseDataSegments");
  Check(SetCachePoolLimits(0) == noErr, "SetCachePoolLimits");
  return t;
}

Times RunSqlite(const Work& w, const std::string& dir) {
  sqlite3* db = OpenDurableSqlite(dir + "/bench.sqlite");
  Exec(db, "PRAGMA cache_size=-524288");
  Exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER)");
  sqlite3_stmt* ins = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?)", -1, &ins, nullptr) == SQLITE_OK, "ins");
  Exec(db, "BEGIN");
  for (size_t i = 0; i < w.keys.size(); ++i) {
    sqlite3_bind_int(ins, 1, int(i));
    sqlite3_bind_int(ins, 2, w.keys[i]);
    Check(sqlite3_step(ins) == SQLITE_DONE, "insert");
    sqlite3_reset(ins);
  }
  Exec(db, "COMMIT");
  sqlite3_finalize(ins);
  Times t;
  auto start = std::chrono::steady_clock::now();
  Exec(db, "CREATE INDEX tk ON t(k)");
  t.build = Seconds(start);

  sqlite3_stmt* sel = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT id FROM t WHERE k=? ORDER BY id LIMIT 1", -1, &sel,
                           nullptr) == SQLITE_OK,
        "select");
  start = std::chrono::steady_clock::now();
  long hits = 0;
  for (SInt32 k : w.probes) {
    sqlite3_bind_int(sel, 1, k);
    hits += sqlite3_step(sel) == SQLITE_ROW;
    sqlite3_reset(sel);
  }
  t.lookups = Seconds(start);
  Check(hits == kLookups, "every probe found");
  sqlite3_finalize(sel);

  sqlite3_stmt* range = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT id FROM t WHERE k BETWEEN ? AND ?", -1, &range, nullptr) ==
            SQLITE_OK,
        "range");
  auto scan = [&](double fraction, int count, long* found) {
    const auto ranges = Ranges(w, fraction, count);
    const auto s = std::chrono::steady_clock::now();
    for (const auto& [lo, hi] : ranges) {
      sqlite3_bind_int(range, 1, lo);
      sqlite3_bind_int(range, 2, hi);
      while (sqlite3_step(range) == SQLITE_ROW) ++*found;
      sqlite3_reset(range);
    }
    return Seconds(s);
  };
  t.range1 = scan(0.01, 50, &t.found1);
  t.range10 = scan(0.10, 10, &t.found10);
  sqlite3_finalize(range);
  sqlite3_close(db);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string dir = bench::PrepareBenchFolder();
  const Work w = Generate(n);
  const Times ours = RunOurs(w, dir);
  const Times lite = RunSqlite(w, dir);
  Check(ours.found1 == lite.found1 && ours.found10 == lite.found10, "same ranges found");
  std::printf("index over %ld longint keys (ours | SQLite WAL synchronous=FULL | SQLite/ours)\n",
              n);
  auto line = [](const char* what, double a, double b) {
    std::printf("%-34s %9.3f s | %9.3f s | %6.2f\n", what, a, b, a > 0 ? b / a : 0);
  };
  line("build the index (durable)", ours.build, lite.build);
  line("100,000 point lookups", ours.lookups, lite.lookups);
  line("50 range scans of 1 %", ours.range1, lite.range1);
  line("10 range scans of 10 %", ours.range10, lite.range10);
  std::string cmd = "rm -rf '" + dir + "'";
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
