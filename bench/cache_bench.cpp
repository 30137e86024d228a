// The cache against SQLite on the same generated records (WAL mode,
// synchronous=FULL for SQLite; our journal and checkpoint for us):
//
// 1. Hit path: random reads of cached 200-byte records by number, each
//    copied out, through each side's lowest public call that finds a record
//    by its number without a query. Ours: the record cache's lookup (the
//    cached block, its use mark, the hit counter). SQLite: an incremental
//    blob handle moved to the row (sqlite3_blob_reopen) and read
//    (sqlite3_blob_read), with every page in its page cache, inside one
//    read transaction.
// 2. Commit latency per group commit: groups of G changed records made
//    durable together. Ours: G steps (bytes changed, noted, committed) and
//    one journal sync. SQLite: one transaction of G UPDATEs.
// 3. Checkpoint throughput: every record changed once, then written to the
//    data file. Ours: the steps, a journal sync, FlushCache. SQLite: the
//    same UPDATEs in one transaction, then wal_checkpoint(TRUNCATE).
//
// Both sides get the same cache size: by default room for every record
// twice over (our pool holds each record's block and its record-cache copy).
//
// Usage: cache_bench [records] [--records=N] [--cache-mb=M]
// (environment: Q7_BENCH_RECORDS, Q7_BENCH_CACHE_MB; default 20,000
// records). Prints each figure and the ratio SQLite / ours (above 1: ours is
// faster).
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "engine/data/base/CacheStatistics.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/rat/RecordCache.h"
#include "platform/Endian.h"
#include "platform/Files.h"

namespace {

using bench::Check;
using bench::CheckErr;
using bench::Exec;
using bench::OpenDurableSqlite;
using bench::Prepare;
using bench::Seconds;

constexpr SInt32 kRecordBytes = 200;
constexpr long kLookups = 2000000;
const int kGroups[] = {1, 10, 100};
constexpr int kGroupRounds = 200;
// The table whose record cache holds the records of the hit path.
constexpr SInt16 kHitTable = 1;

struct Work {
  std::vector<std::vector<UInt8>> records;
  std::vector<SInt32> reads;    // record indexes for the hit path
  std::vector<SInt32> changes;  // record indexes for the commits
};

Work Generate(long records) {
  std::mt19937 rng(7);
  Work w;
  for (long i = 0; i < records; ++i) {
    std::vector<UInt8> r(kRecordBytes);
    for (UInt8& b : r) b = UInt8(rng());
    w.records.push_back(std::move(r));
  }
  for (long i = 0; i < kLookups; ++i) w.reads.push_back(SInt32(rng() % records));
  for (long i = 0; i < records; ++i) w.changes.push_back(SInt32(rng() % records));
  return w;
}

using Clock = std::chrono::steady_clock;

struct Figures {
  double hitNanos = 0;              // per lookup
  std::vector<double> groupMicros;  // per group, by kGroups
  double checkpointMBps = 0;
};

Figures RunOurs(const Work& w, const std::string& dir, size_t cacheBytes) {
  Figures f;
  FSRef ref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
        "path");
  CheckErr(FormatNewDataFile({{ref, 0}}, 0, 1), "format");
  CheckErr(OpenCacheJournal(ref), "journal");
  bench::UseServerCacheMemory(cacheBytes, true);
  std::vector<Handle> blocks;
  for (const auto& r : w.records) {
    Handle h = NewCacheHandle(kRecordBytes, kCacheKindRecord);
    Check(h != nullptr, "block");
    SetCacheHandleAddress(h, AllocateDataFileSpace(kRecordBytes));
    std::memcpy(*h, r.data(), kRecordBytes);
    NoteCacheChange(h, 0, kRecordBytes);
    blocks.push_back(h);
  }
  CommitEngineStep();
  Check(FlushCache() == noErr, "first flush");

  // 1. Hit path.
  for (std::size_t i = 0; i < w.records.size(); ++i)
    StoreRecordInCache(SInt32(i), kHitTable, w.records[i].data(), kRecordBytes);
  UInt8 out[kRecordBytes];
  UInt64 sum = 0;
  auto start = Clock::now();
  for (SInt32 i : w.reads) {
    Handle h = LookupRecordAddressCache(i, kHitTable);
    Check(h != nullptr, "record cache hit");
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    std::memcpy(out, p + 6, std::min<std::size_t>(platform::ReadBE32(p + 2), sizeof out));
    sum += out[0];
  }
  f.hitNanos = Seconds(start) * 1e9 / double(w.reads.size());
  if (sum == 1) std::printf(" ");
  PurgeTableRecordCache(0);

  // 2. Group commits.
  std::size_t next = 0;
  for (int g : kGroups) {
    start = Clock::now();
    for (int round = 0; round < kGroupRounds; ++round) {
      for (int k = 0; k < g; ++k) {
        Handle h = blocks[std::size_t(w.changes[next++ % w.changes.size()])];
        (*h)[0] = char((*h)[0] + 1);
        std::memcpy(*h + 8, &round, sizeof round);
        NoteCacheChange(h, 0, 16);
        CommitEngineStep();
      }
      Check(SyncCacheJournal() == noErr, "sync");
    }
    f.groupMicros.push_back(Seconds(start) * 1e6 / kGroupRounds);
  }
  Check(FlushCache() == noErr, "flush");

  // 3. Checkpoint throughput: every record changed, then the checkpoint.
  start = Clock::now();
  for (Handle h : blocks) {
    (*h)[1] = char((*h)[1] + 1);
    NoteCacheChange(h, 0, kRecordBytes);
    CommitEngineStep();
  }
  Check(SyncCacheJournal() == noErr, "sync");
  CacheFlushReport report;
  Check(FlushCache(&report) == noErr, "checkpoint");
  f.checkpointMBps = double(w.records.size()) * kRecordBytes / 1048576.0 / Seconds(start);
  std::printf("  ours: checkpoint wrote %d blocks in %d writes, %lld journal syncs in all\n",
              report.blocksWritten, report.writes, (long long)JournalSyncCount());

  CheckErr(CloseCacheJournal(true), "CloseCacheJournal");
  CheckErr(CloseDataSegments(), "CloseDataSegments");
  bench::FreeServerCacheMemory();
  CheckErr(FSDeleteObject(ref), "FSDeleteObject");
  return f;
}

Figures RunSqlite(const Work& w, const std::string& dir, long cacheMegabytes) {
  Figures f;
  const std::string path = dir + "/bench.sqlite";
  sqlite3* db = OpenDurableSqlite(path, cacheMegabytes);
  Exec(db, "CREATE TABLE records(id INTEGER PRIMARY KEY, data BLOB)");
  sqlite3_stmt* ins = Prepare(db, "INSERT INTO records(id, data) VALUES(?, ?)");
  sqlite3_stmt* upd = Prepare(db, "UPDATE records SET data = ? WHERE id = ?");
  Exec(db, "BEGIN");
  for (std::size_t i = 0; i < w.records.size(); ++i) {
    sqlite3_bind_int64(ins, 1, sqlite3_int64(i));
    sqlite3_bind_blob(ins, 2, w.records[i].data(), kRecordBytes, SQLITE_STATIC);
    Check(sqlite3_step(ins) == SQLITE_DONE, "insert");
    sqlite3_reset(ins);
  }
  Exec(db, "COMMIT");
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  std::vector<std::vector<UInt8>> current = w.records;

  // 1. Hit path (a warm-up pass first brings every page into the cache).
  UInt8 out[kRecordBytes];
  UInt64 sum = 0;
  // One read transaction, so the page cache is trusted throughout.
  Exec(db, "BEGIN");
  sqlite3_blob* blob = nullptr;
  Check(sqlite3_blob_open(db, "main", "records", "data", 0, 0, &blob) == SQLITE_OK, "blob open");
  auto read = [&](SInt32 i) {
    Check(sqlite3_blob_reopen(blob, i) == SQLITE_OK &&
              sqlite3_blob_read(blob, out, kRecordBytes, 0) == SQLITE_OK,
          "blob read");
    sum += out[0];
  };
  for (std::size_t i = 0; i < w.records.size(); ++i) read(SInt32(i));
  auto start = Clock::now();
  for (SInt32 i : w.reads) read(i);
  f.hitNanos = Seconds(start) * 1e9 / double(w.reads.size());
  sqlite3_blob_close(blob);
  Exec(db, "COMMIT");
  if (sum == 1) std::printf(" ");

  auto update = [&](SInt32 i) {
    sqlite3_bind_blob(upd, 1, current[std::size_t(i)].data(), kRecordBytes, SQLITE_STATIC);
    sqlite3_bind_int64(upd, 2, i);
    Check(sqlite3_step(upd) == SQLITE_DONE, "update");
    sqlite3_reset(upd);
  };
  // 2. Group commits.
  std::size_t next = 0;
  for (int g : kGroups) {
    start = Clock::now();
    for (int round = 0; round < kGroupRounds; ++round) {
      Exec(db, "BEGIN");
      for (int k = 0; k < g; ++k) {
        const SInt32 i = w.changes[next++ % w.changes.size()];
        current[std::size_t(i)][0] += 1;
        std::memcpy(current[std::size_t(i)].data() + 8, &round, sizeof round);
        update(i);
      }
      Exec(db, "COMMIT");
    }
    f.groupMicros.push_back(Seconds(start) * 1e6 / kGroupRounds);
  }
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");

  // 3. Every record changed, then the checkpoint.
  start = Clock::now();
  Exec(db, "BEGIN");
  for (std::size_t i = 0; i < current.size(); ++i) {
    current[i][1] += 1;
    update(SInt32(i));
  }
  Exec(db, "COMMIT");
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  f.checkpointMBps = double(w.records.size()) * kRecordBytes / 1048576.0 / Seconds(start);

  sqlite3_finalize(ins);
  sqlite3_finalize(upd);
  bench::CloseAndDeleteSqlite(db, path);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // Room for the records on both sides by default.
  auto roomForRecords = [](long records) { return (records * 1024 >> 20) + 16; };
  return bench::RunOnRecords(
      argc, argv, 20000,
      [&](const bench::RecordsRun& run) {
        const long records = run.records, cacheMegabytes = run.cacheMegabytes;
        const Work w = Generate(records);
        std::printf(
            "%ld records of %d bytes; %ld cached reads; %d groups of each size; %ld MB cache "
            "on both sides\n",
            records, kRecordBytes, kLookups, kGroupRounds, cacheMegabytes);
        const auto [ours, lite] = bench::RunBothSides(
            run.folder, [&] { return RunOurs(w, run.folder.Path(), size_t(cacheMegabytes) << 20); },
            [&] { return RunSqlite(w, run.folder.Path(), cacheMegabytes); });
        std::printf("hit path:           ours %8.1f ns   SQLite %8.1f ns   ratio %.2f\n",
                    ours.hitNanos, lite.hitNanos, lite.hitNanos / ours.hitNanos);
        for (std::size_t i = 0; i < std::size(kGroups); ++i)
          std::printf("group of %3d:       ours %8.1f us   SQLite %8.1f us   ratio %.2f\n",
                      kGroups[i], ours.groupMicros[i], lite.groupMicros[i],
                      lite.groupMicros[i] / ours.groupMicros[i]);
        std::printf("checkpoint:         ours %8.2f MB/s SQLite %8.2f MB/s ratio %.2f\n",
                    ours.checkpointMBps, lite.checkpointMBps,
                    ours.checkpointMBps / lite.checkpointMBps);
        return 0;
      },
      roomForRecords);
}
