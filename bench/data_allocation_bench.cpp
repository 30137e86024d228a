// Space allocation in the data file against SQLite on the same work: one
// million pairs of "take space for a block of a mixed size, give back a
// random live one" over a working set of 10,000 live blocks, made durable
// every 1,000 pairs. Ours: AllocateDataFileSpace / FreeDataFileSpace, with
// and without writing the block's bytes, FlushDataFileAllocation and an fsync
// at each durability point. SQLite: INSERT of a zero blob of the size and
// DELETE of a random live row, WAL mode, synchronous=FULL, one transaction
// per 1,000 pairs. Both runs use the same generated sizes and victims.
//
// Usage: data_allocation_bench [pairs] (default 1,000,000). Prints each time
// and the ratio SQLite / ours.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "platform/Files.h"

namespace {

using bench::Check;
using bench::Exec;
using bench::OpenDurableSqlite;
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

double RunOurs(const Work& w, long pairs, const std::string& dir, bool writeData) {
  FSRef ref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
        "path");
  Check(FormatNewDataFile({{ref, 0}}, 0, 1) == noErr, "format");
  std::vector<UInt8> bytes(65536, 0x5A);
  std::vector<std::pair<SInt32, SInt32>> live;
  auto take = [&](SInt32 size) {
    SInt32 a = AllocateDataFileSpace(size);
    Check(a != kNoDataAddress, "allocate");
    if (writeData) Check(WriteDataAt(a, bytes.data(), size) == noErr, "write");
    return std::make_pair(a, size);
  };
  for (int i = 0; i < kLive; ++i) live.push_back(take(w.sizes[i]));
  Check(FlushDataFileAllocation() == noErr && FlushVolumes() == noErr, "flush");
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < pairs; ++i) {
    auto& victim = live[w.victims[i]];
    Check(FreeDataFileSpace(victim.first, victim.second) == noErr, "free");
    victim = take(w.sizes[kLive + i]);
    if ((i + 1) % kBatch == 0)
      Check(FlushDataFileAllocation() == noErr && FlushVolumes() == noErr, "flush");
  }
  Check(FlushDataFileAllocation() == noErr && FlushVolumes() == noErr, "flush");
  double t = Seconds(start);
  std::printf("  ours (%s): logical end %.1f MB, %lld bitmap pages written\n",
              writeData ? "with data" : "bitmaps only",
              DataFile().segments[0].logicalEnd / 1048576.0,
              (long long)AllocationStatistics.pagesWritten);
  Check(CloseDataSegments() == noErr, "CloseDataSegments");
  Check(FSDeleteObject(ref) == noErr, "FSDeleteObject");
  return t;
}

double RunSqlite(const Work& w, long pairs, const std::string& dir) {
  std::string path = dir + "/bench.sqlite";
  sqlite3* db = OpenDurableSqlite(path);
  Exec(db, "CREATE TABLE blocks(id INTEGER PRIMARY KEY, data BLOB)");
  sqlite3_stmt* ins = nullptr;
  sqlite3_stmt* del = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO blocks(data) VALUES(zeroblob(?))", -1, &ins, nullptr) ==
            SQLITE_OK,
        "prepare insert");
  Check(sqlite3_prepare_v2(db, "DELETE FROM blocks WHERE id = ?", -1, &del, nullptr) == SQLITE_OK,
        "prepare delete");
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
  double t = Seconds(start);
  sqlite3_finalize(ins);
  sqlite3_finalize(del);
  sqlite3_close(db);
  unlink(path.c_str());
  unlink((path + "-wal").c_str());
  unlink((path + "-shm").c_str());
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  long pairs = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string dir = bench::PrepareBenchFolder();
  Work w = Generate(pairs);
  std::printf("%ld allocate/free pairs of mixed sizes, %d live, durable every %d\n", pairs, kLive,
              kBatch);
  double bitmaps = RunOurs(w, pairs, dir, false);
  double ours = RunOurs(w, pairs, dir, true);
  double lite = RunSqlite(w, pairs, dir);
  std::printf("ours, bitmaps only:  %8.3f s  (%.0f pairs/s)\n", bitmaps, pairs / bitmaps);
  std::printf("ours, with data:     %8.3f s  (%.0f pairs/s)\n", ours, pairs / ours);
  std::printf("SQLite insert/delete:%8.3f s  (%.0f pairs/s)\n", lite, pairs / lite);
  std::printf("ratio SQLite / ours with data: %.2f\n", lite / ours);
  rmdir(dir.c_str());
  return 0;
}
