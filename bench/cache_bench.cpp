// The cache against SQLite on the same generated records (WAL mode,
// synchronous=FULL for SQLite; our journal and checkpoint for us):
//
// 1. Hit path: random reads of cached 200-byte records by number, each
//    copied out, through the calls an application makes. Ours: the record
//    layer's read by number (GotoRecord, then GetRecordFieldValue of the
//    record's one BLOB field), records stored by SaveNewRecord. SQLite: a
//    prepared SELECT of the row's BLOB by its rowid (sqlite3_column_blob),
//    every page in its page cache, inside one read transaction. Both sides
//    read every record once, untimed, first.
// 2. Commit latency per group commit: groups of G changed records made
//    durable together. Ours: G changes of cached 200-byte blocks below the
//    record layer, each one engine step (bytes changed, noted, committed),
//    then one sync of the journal. SQLite: one transaction of G UPDATEs,
//    then its COMMIT's one sync of the WAL.
// 3. Checkpoint throughput: every record changed once, then written to the
//    data file. Ours: the steps on the blocks as in 2, one sync of the
//    journal, then FlushCache (the blocks written to the data file and
//    synced). SQLite: the same UPDATEs in one transaction (one sync of the
//    WAL), then wal_checkpoint(TRUNCATE) (the pages written to the database
//    and synced).
// 2 and 3 measure our journal and checkpoint without the record layer's
// work, while SQLite's side runs its SQL: that leans our way, and says so.
// SQLite's automatic WAL checkpoint has the same budget in bytes as ours (a
// quarter of the pool). Its WAL takes a whole page for each page a commit
// changed, so in 2 it passes that budget a few times and checkpoints; our
// dirty blocks (4 MB at most) never reach it, and our journal holds only
// the changed bytes.
//
// Both sides get the same cache size: by default room for every record
// several times over (our pool holds the blocks of 2 and 3 besides the
// records' blocks and their record-cache copies).
//
// Usage: cache_bench [records] [--records=N] [--cache-mb=M]
// (environment: Q7_BENCH_RECORDS, Q7_BENCH_CACHE_MB; default 20,000
// records). Prints each case's wall and process CPU time on both sides with
// the ratio SQLite / ours by each (above 1: ours is faster), then the
// figures per operation (ns per read, us per group, MB/s of checkpoint).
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
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace {

using bench::Check;
using bench::CheckErr;
using bench::Exec;
using bench::OpenDurableSqlite;
using bench::Prepare;

constexpr SInt32 kRecordBytes = 200;
constexpr long kLookups = 2000000;
const int kGroups[] = {1, 10, 100};
constexpr int kGroupRounds = 200;
// The one field of the records' table: the record's 200 bytes.
constexpr SInt16 kDataField = 1;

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

struct Figures {
  bench::Span hits;                 // every lookup
  std::vector<bench::Span> groups;  // every round, by kGroups
  bench::Span checkpoint;           // the changes and the checkpoint
};

Figures RunOurs(const Work& w, const std::string& dir, size_t cacheBytes) {
  Figures f;
  bench::UseServerCacheMemory(cacheBytes, true);
  FSRef ref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
        "path");
  CheckErr(FormatNewDataFile({{ref, 0}}, 0, 1), "format");
  auto structure = std::make_unique<TableStructure>();
  structure->AddField("Data", kFieldBlob);
  const SInt16 t = bench::MakeTable(std::move(structure));
  const TableStructure& s = *OpenTableStructures().Structure(t);
  TableState* state = GetTableState(t);
  CheckErr(OpenCacheJournal(ref), "journal");

  // The records, stored through the record layer and made durable.
  FieldValue v;
  for (const auto& r : w.records) {
    CheckErr(GotoRecord(kNewCurrentRecord, t), "new record");
    Handle data = NewHandle(kRecordBytes);
    Check(data != nullptr, "record bytes");
    std::memcpy(*data, r.data(), kRecordBytes);
    v.handle = data;
    // A BLOB's handle becomes the record's own.
    const OSErr err = SetRecordFieldValue(s, *state->record, kDataField, v);
    if (err != noErr) DisposeHandle(data);
    CheckErr(err, "SetRecordFieldValue");
    CheckErr(SaveNewRecord(t), "save");
  }
  UnloadCurrentRecord(t);
  CheckErr(WaitForDurableCommit(RunningProcessLastCommit()), "durable commit");
  CheckErr(FlushCache(), "first flush");

  // 1. Hit path: the record read by number and its bytes copied out.
  UInt8 out[kRecordBytes];
  UInt64 sum = 0;
  auto read = [&](SInt32 i) {
    CheckErr(GotoRecord(i, t), "read by number");
    CheckErr(GetRecordFieldValue(s, *state->record, kDataField, &v), "GetRecordFieldValue");
    Check(v.handle != nullptr && GetHandleSize(v.handle) == kRecordBytes, "record bytes");
    std::memcpy(out, *v.handle, kRecordBytes);
    sum += out[0];
  };
  for (std::size_t i = 0; i < w.records.size(); ++i) read(SInt32(i));
  bench::Stopwatch clock;
  for (SInt32 i : w.reads) read(i);
  f.hits = clock.Elapsed();
  if (sum == 1) std::printf(" ");
  UnloadCurrentRecord(t);

  // 2 and 3 work on cached blocks of their own in the same data file.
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
  CheckErr(WaitForDurableCommit(RunningProcessLastCommit()), "durable commit");
  Check(FlushCache() == noErr, "flush of the blocks");

  // 2. Group commits.
  std::size_t next = 0;
  for (int g : kGroups) {
    clock = bench::Stopwatch();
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
    f.groups.push_back(clock.Elapsed());
  }
  Check(FlushCache() == noErr, "flush");

  // 3. Checkpoint throughput: every record changed, then the checkpoint.
  clock = bench::Stopwatch();
  for (Handle h : blocks) {
    (*h)[1] = char((*h)[1] + 1);
    NoteCacheChange(h, 0, kRecordBytes);
    CommitEngineStep();
  }
  Check(SyncCacheJournal() == noErr, "sync");
  CacheFlushReport report;
  Check(FlushCache(&report) == noErr, "checkpoint");
  f.checkpoint = clock.Elapsed();
  std::printf("  ours: checkpoint wrote %d blocks in %d writes, %lld journal syncs in all\n",
              report.blocksWritten, report.writes, (long long)JournalSyncCount());

  bench::CloseBenchTable(*state, ref);
  bench::FreeServerCacheMemory();
  return f;
}

Figures RunSqlite(const Work& w, const std::string& dir, long cacheMegabytes) {
  Figures f;
  const std::string path = dir + "/bench.sqlite";
  sqlite3* db = OpenDurableSqlite(path, cacheMegabytes);
  Exec(db, "CREATE TABLE records(id INTEGER PRIMARY KEY, data BLOB)");
  sqlite3_stmt* ins = Prepare(db, "INSERT INTO records(id, data) VALUES(?, ?)");
  sqlite3_stmt* upd = Prepare(db, "UPDATE records SET data = ? WHERE id = ?");
  sqlite3_stmt* sel = Prepare(db, "SELECT data FROM records WHERE id = ?");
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
  auto read = [&](SInt32 i) {
    sqlite3_bind_int64(sel, 1, i);
    Check(sqlite3_step(sel) == SQLITE_ROW && sqlite3_column_bytes(sel, 0) == kRecordBytes,
          "select");
    std::memcpy(out, sqlite3_column_blob(sel, 0), kRecordBytes);
    sqlite3_reset(sel);
    sum += out[0];
  };
  for (std::size_t i = 0; i < w.records.size(); ++i) read(SInt32(i));
  bench::Stopwatch clock;
  for (SInt32 i : w.reads) read(i);
  f.hits = clock.Elapsed();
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
    clock = bench::Stopwatch();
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
    f.groups.push_back(clock.Elapsed());
  }
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");

  // 3. Every record changed, then the checkpoint.
  clock = bench::Stopwatch();
  Exec(db, "BEGIN");
  for (std::size_t i = 0; i < current.size(); ++i) {
    current[i][1] += 1;
    update(SInt32(i));
  }
  Exec(db, "COMMIT");
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  f.checkpoint = clock.Elapsed();

  sqlite3_finalize(ins);
  sqlite3_finalize(sel);
  sqlite3_finalize(upd);
  bench::CloseAndDeleteSqlite(db, path);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // Room for the records on both sides by default (as it was when the hit
  // path read the record cache alone: the records' blocks and their
  // record-cache copies, with the blocks of 2 and 3, still fit many times).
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
        bench::PrintCase("hit path (record by number, copied out)", ours.hits, lite.hits);
        for (std::size_t i = 0; i < std::size(kGroups); ++i)
          bench::PrintCase("group commit of " + std::to_string(kGroups[i]) +
                               (kGroups[i] == 1 ? " change" : " changes"),
                           ours.groups[i], lite.groups[i]);
        bench::PrintCase("checkpoint throughput", ours.checkpoint, lite.checkpoint);
        const double reads = double(w.reads.size());
        std::printf("  per read: ours %.1f ns, SQLite %.1f ns\n", ours.hits.wall * 1e9 / reads,
                    lite.hits.wall * 1e9 / reads);
        for (std::size_t i = 0; i < std::size(kGroups); ++i)
          std::printf("  per group of %d: ours %.1f us, SQLite %.1f us\n", kGroups[i],
                      ours.groups[i].wall * 1e6 / kGroupRounds,
                      lite.groups[i].wall * 1e6 / kGroupRounds);
        const double megabytes = double(records) * kRecordBytes / 1048576.0;
        std::printf("  checkpoint: ours %.2f MB/s, SQLite %.2f MB/s\n",
                    megabytes / ours.checkpoint.wall, megabytes / lite.checkpoint.wall);
        return 0;
      },
      roomForRecords);
}
