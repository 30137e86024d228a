// Space allocation in the data file against SQLite on the same work: one
// million pairs of "take space for a block of a mixed size, give back a
// random live one" over a working set of 10,000 live blocks, made durable
// every 1,000 pairs. Ours, as the record layer does it, with the data file's
// journal on: each pair one engine step (the victim's space freed at the
// step's commit, the new space taken and, in the run with data, the block's
// bytes placed as a write-behind change), the journal's group commit at each
// durability point, and a checkpoint whenever the bytes written since the
// last one reach half the cache (the flush a server runs when its cache
// fills), then a last one. SQLite: INSERT of a zero blob of the size and
// DELETE of a random live row, WAL mode, synchronous=FULL, one transaction
// per 1,000 pairs, its own automatic WAL checkpoints, then a last one. Both
// runs use the same generated sizes and victims and the same cache size.
//
// Usage: data_allocation_bench [pairs] [--pairs=N] [--cache-mb=M]
// (environment: Q7_BENCH_PAIRS, Q7_BENCH_CACHE_MB; defaults 1,000,000 pairs
// and 512 MB). Prints each time and the ratio SQLite / ours (above 1: ours
// is faster).
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/EngineBenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "platform/Files.h"

namespace {

using bench::Check;
using bench::CheckErr;
using bench::Exec;
using bench::OpenDurableSqlite;
using bench::Prepare;
using bench::Seconds;

constexpr int kLive = 10000;
constexpr int kBatch = 1000;

struct Work {
  std::vector<SInt32> sizes;    // one per allocation (kLive initial + pairs)
  std::vector<SInt32> victims;  // index into the live set, one per pair
};

Work Generate(long pairs) {
  std::mt19937 rng(42);
  Work w;
  auto size = [&rng]() -> SInt32 {
    unsigned r = rng() % 100;
    if (r < 70) return SInt32(64 + rng() % 448);    // small records
    if (r < 95) return SInt32(512 + rng() % 7680);  // larger records, index pages
    return SInt32(8192 + rng() % 57344);            // texts, pictures, BLOBs
  };
  for (long i = 0; i < kLive + pairs; ++i) w.sizes.push_back(size());
  for (long i = 0; i < pairs; ++i) w.victims.push_back(SInt32(rng() % kLive));
  return w;
}

double RunOurs(const Work& w, long pairs, const std::string& dir, size_t cacheBytes,
               bool writeData) {
  bench::UseServerCacheMemory(cacheBytes, true);
  FSRef ref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
        "path");
  CheckErr(FormatNewDataFile({{ref, 0}}, 0, 1), "format");
  CheckErr(OpenCacheJournal(ref), "journal");
  std::vector<UInt8> bytes(65536, 0x5A);
  std::vector<std::pair<SInt32, SInt32>> live;
  SInt64 sinceCheckpoint = 0;
  auto take = [&](SInt32 size) {
    SInt32 a = AllocateDataFileSpace(size);
    Check(a != kNoDataAddress, "allocate");
    if (writeData) {
      WriteDataBehind(a, bytes.data(), size, kCacheKindRecordImage);
      sinceCheckpoint += size;
    }
    return std::make_pair(a, size);
  };
  auto durable = [&] {
    CheckErr(WaitForDurableCommit(RunningProcessLastCommit()), "durable commit");
    if (sinceCheckpoint >= SInt64(cacheBytes / 2)) {
      CheckErr(FlushCache(), "checkpoint");
      sinceCheckpoint = 0;
    }
  };
  for (int i = 0; i < kLive; ++i) {
    EngineStep step;
    live.push_back(take(w.sizes[i]));
  }
  durable();
  CheckErr(FlushCache(), "checkpoint");
  sinceCheckpoint = 0;
  const SInt64 syncsBefore = JournalSyncCount();
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < pairs; ++i) {
    {
      EngineStep step;
      auto& victim = live[w.victims[i]];
      FreeDataFileSpaceAtCommit(victim.first, victim.second);
      victim = take(w.sizes[kLive + i]);
    }
    if ((i + 1) % kBatch == 0) durable();
  }
  durable();
  CheckErr(FlushCache(), "checkpoint");
  double t = Seconds(start);
  std::printf(
      "  ours (%s): logical end %.1f MB, %lld bitmap pages written, %lld journal syncs\n",
      writeData ? "with data" : "bitmaps only", DataFile().segments[0].logicalEnd / 1048576.0,
      (long long)AllocationStatistics.pagesWritten, (long long)(JournalSyncCount() - syncsBefore));
  bench::CheckpointAndCloseJournal();
  CheckErr(CloseDataSegments(), "CloseDataSegments");
  bench::FreeServerCacheMemory();
  CheckErr(FSDeleteObject(ref), "FSDeleteObject");
  return t;
}

double RunSqlite(const Work& w, long pairs, const std::string& dir, long cacheMegabytes) {
  std::string path = dir + "/bench.sqlite";
  sqlite3* db = OpenDurableSqlite(path, cacheMegabytes);
  Exec(db, "CREATE TABLE blocks(id INTEGER PRIMARY KEY, data BLOB)");
  sqlite3_stmt* ins = Prepare(db, "INSERT INTO blocks(data) VALUES(zeroblob(?))");
  sqlite3_stmt* del = Prepare(db, "DELETE FROM blocks WHERE id = ?");
  std::vector<sqlite3_int64> live;
  auto take = [&](SInt32 size) {
    sqlite3_bind_int(ins, 1, size);
    Check(sqlite3_step(ins) == SQLITE_DONE, "insert");
    sqlite3_reset(ins);
    return sqlite3_last_insert_rowid(db);
  };
  Exec(db, "BEGIN");
  for (int i = 0; i < kLive; ++i) live.push_back(take(w.sizes[i]));
  Exec(db, "COMMIT");
  auto start = std::chrono::steady_clock::now();
  Exec(db, "BEGIN");
  for (long i = 0; i < pairs; ++i) {
    sqlite3_int64& victim = live[w.victims[i]];
    sqlite3_bind_int64(del, 1, victim);
    Check(sqlite3_step(del) == SQLITE_DONE, "delete");
    sqlite3_reset(del);
    victim = take(w.sizes[kLive + i]);
    if ((i + 1) % kBatch == 0) {
      Exec(db, "COMMIT");
      Exec(db, "BEGIN");
    }
  }
  Exec(db, "COMMIT");
  Exec(db, "PRAGMA wal_checkpoint(FULL)");
  double t = Seconds(start);
  sqlite3_finalize(ins);
  sqlite3_finalize(del);
  bench::CloseAndDeleteSqlite(db, path);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::Run([&] {
    const bench::Options options(argc, argv, {"pairs", "cache-mb"});
    const long pairs = options.Size("pairs", 1000000);
    const long cacheMegabytes = options.Number("cache-mb", bench::kDefaultCacheMegabytes);
    const size_t cacheBytes = size_t(cacheMegabytes) << 20;
    bench::LoadBenchTemplates();
    bench::ScratchFolder dir;
    Work w = Generate(pairs);
    std::printf(
        "%ld allocate/free pairs of mixed sizes, %d live, durable every %d, journal on, "
        "%ld MB cache on both sides\n",
        pairs, kLive, kBatch, cacheMegabytes);
    double bitmaps = RunOurs(w, pairs, dir.Path(), cacheBytes, false);
    double ours = RunOurs(w, pairs, dir.Path(), cacheBytes, true);
    bench::CheckNothingLeft(dir, "our side");
    double lite = RunSqlite(w, pairs, dir.Path(), cacheMegabytes);
    bench::CheckNothingLeft(dir, "SQLite's side");
    std::printf("ours, bitmaps only:  %8.3f s  (%.0f pairs/s)\n", bitmaps, pairs / bitmaps);
    std::printf("ours, with data:     %8.3f s  (%.0f pairs/s)\n", ours, pairs / ours);
    std::printf("SQLite insert/delete:%8.3f s  (%.0f pairs/s)\n", lite, pairs / lite);
    std::printf("ratio SQLite / ours with data: %.2f\n", lite / ours);
    return 0;
  });
}
