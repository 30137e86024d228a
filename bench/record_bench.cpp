// Records against SQLite on the same work: insert N records of six fields
// (alpha, longint, real, date, boolean, text), load them all by number, then
// 100,000 random loads, 100,000 updates of one field and 100,000 deletions.
//
// Per commit and per sync, both sides alike:
// - Ours, through the record layer (GotoRecord, SetRecordFieldValue,
//   SaveNewRecord, SaveExistingRecord, DeleteStoredRecord): each save or
//   deletion is one engine step; every 1,000 of them the journal's group
//   commit makes them durable with one sync of the journal, and a checkpoint
//   (the dirty blocks written to the data file and synced) runs whenever the
//   dirty blocks grew by a quarter of the pool since the last one.
// - SQLite, through prepared statements: one transaction (BEGIN ... COMMIT)
//   per 1,000 INSERTs, UPDATEs or DELETEs, in WAL mode with
//   synchronous=FULL, so each COMMIT syncs the WAL once; its automatic WAL
//   checkpoint runs once the WAL holds as many bytes as our quarter of the
//   pool (wal_autocheckpoint).
// - Each writing phase ends with a full checkpoint on both sides (ours: the
//   cache written to the data file; SQLite: wal_checkpoint(FULL)), inside
//   the timed phase.
// SQLite's read loops run inside one read transaction with their prepared
// statement reused, as an application reading a batch would. Both sides use
// the same generated values, numbers and victims, and the same cache size;
// both caches are touched before the run so neither pays first-touch page
// faults inside a phase.
//
// Each case prints wall and process CPU time for both sides and the ratio
// by each; then the cost of one insert, update and deletion on each side,
// and the disk use of each side at the end of the insert (ours: the data
// file's segments and the journal; SQLite's: the database, its WAL and its
// shared-memory file).
//
// Then the peak resident memory of the insert alone, measured in a child
// process per side (its own high-water mark, VmHWM), without touching the
// caches first, so each side counts the pages its work used; our child also
// says what its pool and heap held when the insert's last checkpoint began.
// --memory-only measures that alone.
//
// Usage: record_bench [records] [--records=N] [--cache-mb=M] [--ours-only]
//                     [--cold] [--no-memory] [--memory-only]
// (environment: Q7_BENCH_RECORDS, Q7_BENCH_CACHE_MB; defaults 1,000,000
// records and 512 MB). Prints each phase's time for both and the ratio
// SQLite / ours (above 1: ours is faster); --ours-only (or the word "ours"
// after the size) runs only our side, for profiling; --cold leaves the
// caches untouched before the run.
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CustomerBenchSupport.h"
#include "bench/EngineBenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordStore.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace {

using bench::Check;
using bench::CheckErr;
using bench::CloseBenchTable;
using bench::Exec;
using bench::MakeTable;
using bench::OpenDurableSqlite;
using bench::Prepare;

constexpr int kBatch = 1000;
constexpr long kRandomOps = 100000;

using Row = bench::CustomerRow;
constexpr bench::CustomerSixth kSixth = bench::CustomerSixth::kMemo;

// The records in order, from one seeded generator: the whole run keeps
// them all, a memory child makes each as it inserts it.
class RowMaker {
 public:
  const Row& Next(long i) {
    bench::DrawCustomerRow(rng_, i, 1000000, &row_);
    row_.memo = std::string(20 + rng_() % 80, char('a' + rng_() % 26));
    return row_;
  }
  std::mt19937& Rng() { return rng_; }

 private:
  std::mt19937 rng_{7};
  Row row_;
};

struct Work {
  std::vector<Row> rows;
  std::vector<SInt32> loads, updates, deletions;  // record numbers (0-based)
};

Work Generate(long n) {
  RowMaker maker;
  Work w;
  w.rows.reserve(size_t(n));
  for (long i = 0; i < n; ++i) w.rows.push_back(maker.Next(i));
  std::mt19937& rng = maker.Rng();
  long ops = std::min<long>(kRandomOps, n);
  for (long i = 0; i < ops; ++i) {
    w.loads.push_back(SInt32(rng() % n));
    w.updates.push_back(SInt32(rng() % n));
  }
  std::vector<SInt32> all(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) all[size_t(i)] = SInt32(i);
  std::shuffle(all.begin(), all.end(), rng);
  w.deletions.assign(all.begin(), all.begin() + ops);
  return w;
}

using RowAt = bench::CustomerRowAt;

struct Times {
  bench::Span insert, loadAll, loadRandom, update, remove;
  // The bytes of the side's files at the end of the insert: the data (our
  // segments, SQLite's database) and the rest (our journal, SQLite's WAL
  // and shared memory).
  std::uintmax_t dataBytes = 0, otherBytes = 0;
};

// Sums the sizes of the files now in `folder` into the data files (names
// for which `isData` holds) and the others.
template <typename IsData>
void MeasureDiskUse(const bench::ScratchFolder& folder, IsData isData, Times* times) {
  for (const auto& [name, bytes] : folder.FileSizes())
    (isData(name) ? times->dataBytes : times->otherBytes) += bytes;
}
bool EndsWith(const std::string& name, const char* end) {
  const std::size_t n = std::strlen(end);
  return name.size() >= n && name.compare(name.size() - n, n, end) == 0;
}

// Our side's data file: the six-field table in a fresh file with its
// journal, the pool given `cacheBytes` as the server gives it.
class OurTable {
 public:
  OurTable(const std::string& dir, size_t cacheBytes, bool warm) {
    bench::UseServerCacheMemory(cacheBytes, warm);
    Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref_) == noErr,
          "path");
    bench::FormatBenchDataFile(ref_);
    t_ = MakeTable(bench::CustomerStructure(kSixth));
    s_ = OpenTableStructures().Structure(t_);
    state_ = GetTableState(t_);
    CheckErr(OpenCacheJournal(ref_), "journal");
  }
  // A failed run leaves the engine as it stood (the process ends); the
  // scratch folder's removal takes the files.
  void Close() {
    CloseBenchTable(*state_, ref_);
    bench::FreeServerCacheMemory();
  }

  static void Durable() { bench::MakeCommitsDurable(); }
  static void Checkpoint() { CheckErr(RequestCacheFlush(1), "checkpoint"); }

  void Insert(long n, const RowAt& rowAt) {
    bench::InsertCustomerRecords(t_, n, rowAt, kSixth, kBatch);
    beforeCheckpoint_ = {CachePoolUsedBytes(), CountDirtyCacheBlocks(), mallinfo2().uordblks};
    Checkpoint();
  }

  // What the memory held when the insert's last checkpoint began: the
  // pool's blocks, the dirty ones among them, and the heap in use.
  struct Held {
    std::size_t poolBytes = 0;
    SInt32 dirtyBlocks = 0;
    std::size_t heapBytes = 0;
  };
  const Held& HeldBeforeCheckpoint() const { return beforeCheckpoint_; }

  SInt16 Table() const { return t_; }
  const TableStructure& Structure() const { return *s_; }
  TableState& State() const { return *state_; }

 private:
  FSRef ref_{};
  SInt16 t_ = 0;
  const TableStructure* s_ = nullptr;
  TableState* state_ = nullptr;
  Held beforeCheckpoint_;
};

Times RunOurs(const Work& w, const bench::ScratchFolder& folder, size_t cacheBytes, bool warm) {
  const std::string& dir = folder.Path();
  OurTable ours(dir, cacheBytes, warm);
  const SInt16 t = ours.Table();
  const TableStructure& s = ours.Structure();
  TableState* state = &ours.State();
  Times times;

  std::optional<bench::Stopwatch> clock;
  clock.emplace();
  ours.Insert(long(w.rows.size()), [&](long i) -> const Row& { return w.rows[size_t(i)]; });
  times.insert = clock->Elapsed();
  MeasureDiskUse(
      folder,
      [](const std::string& name) { return EndsWith(name, ".Q7D") || EndsWith(name, ".Q7S"); },
      &times);

  // The loads find what the insert left in the cache, as SQLite's do.
  clock.emplace();
  SInt64 sum = 0;
  FieldValue v;
  for (size_t i = 0; i < w.rows.size(); ++i) {
    if (const OSErr err = GotoRecord(SInt32(i), t); err != noErr) {
      RecordSlot slot;
      IgnoreError(GetRecordSlot(t, SInt32(i), &slot), "the slot only describes the failure");
      CheckErr(err, ("load of record " + std::to_string(i) + " (address " +
                     std::to_string(slot.address) + ", " + std::to_string(slot.size) + " bytes)")
                        .c_str());
    }
    CheckErr(GetRecordFieldValue(s, *state->record, 2, &v), "GetRecordFieldValue");
    sum += v.longValue;
  }
  times.loadAll = clock->Elapsed();

  clock.emplace();
  for (SInt32 r : w.loads) {
    CheckErr(GotoRecord(r, t), "random load");
    CheckErr(GetRecordFieldValue(s, *state->record, 2, &v), "GetRecordFieldValue");
    sum += v.longValue;
  }
  times.loadRandom = clock->Elapsed();

  clock.emplace();
  for (size_t i = 0; i < w.updates.size(); ++i) {
    CheckErr(GotoRecord(w.updates[i], t), "load for update");
    v.real = double(i);
    CheckErr(SetRecordFieldValue(s, *state->record, 3, v), "SetRecordFieldValue");
    CheckErr(SaveExistingRecord(t), "update");
    if ((i + 1) % kBatch == 0) OurTable::Durable();
  }
  UnloadCurrentRecord(t);
  OurTable::Durable();
  OurTable::Checkpoint();
  times.update = clock->Elapsed();

  clock.emplace();
  for (size_t i = 0; i < w.deletions.size(); ++i) {
    CheckErr(DeleteStoredRecord(t, w.deletions[i]), "delete");
    if ((i + 1) % kBatch == 0) OurTable::Durable();
  }
  OurTable::Durable();
  OurTable::Checkpoint();
  times.remove = clock->Elapsed();
  Check(CountTableRecords(t) == SInt32(w.rows.size() - w.deletions.size()), "count");
  if (sum == 42) std::printf(" ");

  std::printf("  ours: data file %.1f MB, %lld journal syncs\n", bench::DataFileMegabytes(),
              (long long)JournalSyncCount());
  ours.Close();
  return times;
}

// SQLite's side: the same table, its statements prepared once.
class SqliteTable {
 public:
  SqliteTable(const std::string& dir, long cacheMegabytes) : path_(dir + "/bench.sqlite") {
    db_ = OpenDurableSqlite(path_, cacheMegabytes);
    Exec(db_, bench::CustomerSqliteSchema(kSixth).c_str());
    ins_ = Prepare(db_, bench::kCustomerInsertSql);
  }
  void Close() {
    sqlite3_finalize(ins_);
    ins_ = nullptr;
    bench::CloseAndDeleteSqlite(db_, path_);
    db_ = nullptr;
  }
  ~SqliteTable() {
    if (db_ == nullptr) return;
    sqlite3_finalize(ins_);
    sqlite3_close_v2(db_);
  }
  sqlite3* Db() const { return db_; }

  void Insert(long n, const RowAt& rowAt) {
    bench::InsertCustomerRows(db_, ins_, n, rowAt, kSixth, kBatch);
    Exec(db_, "PRAGMA wal_checkpoint(FULL)");
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* ins_ = nullptr;
};

Times RunSqlite(const Work& w, const bench::ScratchFolder& folder, long cacheMegabytes) {
  SqliteTable lite(folder.Path(), cacheMegabytes);
  sqlite3* db = lite.Db();
  Times times;
  std::optional<bench::Stopwatch> clock;
  clock.emplace();
  lite.Insert(long(w.rows.size()), [&](long i) -> const Row& { return w.rows[size_t(i)]; });
  times.insert = clock->Elapsed();
  MeasureDiskUse(
      folder, [](const std::string& name) { return name == "bench.sqlite"; }, &times);

  sqlite3_stmt* sel = Prepare(db, "SELECT * FROM customers WHERE id=?");
  sqlite3_stmt* upd = Prepare(db, "UPDATE customers SET price=? WHERE id=?");
  sqlite3_stmt* del = Prepare(db, "DELETE FROM customers WHERE id=?");
  SInt64 sum = 0;
  auto load = [&](SInt32 r) {
    sqlite3_bind_int64(sel, 1, r);
    Check(sqlite3_step(sel) == SQLITE_ROW, "select");
    sum += sqlite3_column_int(sel, 2);
    sqlite3_reset(sel);
  };
  // Each read loop is one read transaction: SQLite checks its cache against
  // the file once, not once per statement.
  clock.emplace();
  Exec(db, "BEGIN");
  for (size_t i = 0; i < w.rows.size(); ++i) load(SInt32(i));
  Exec(db, "COMMIT");
  times.loadAll = clock->Elapsed();
  clock.emplace();
  Exec(db, "BEGIN");
  for (SInt32 r : w.loads) load(r);
  Exec(db, "COMMIT");
  times.loadRandom = clock->Elapsed();

  auto batched = [&](size_t count, const std::function<void(size_t)>& one) {
    Exec(db, "BEGIN");
    for (size_t i = 0; i < count; ++i) {
      one(i);
      if ((i + 1) % kBatch == 0) {
        Exec(db, "COMMIT");
        Exec(db, "BEGIN");
      }
    }
    Exec(db, "COMMIT");
    Exec(db, "PRAGMA wal_checkpoint(FULL)");
  };
  clock.emplace();
  batched(w.updates.size(), [&](size_t i) {
    sqlite3_bind_double(upd, 1, double(i));
    sqlite3_bind_int64(upd, 2, w.updates[i]);
    Check(sqlite3_step(upd) == SQLITE_DONE, "update");
    sqlite3_reset(upd);
  });
  times.update = clock->Elapsed();

  clock.emplace();
  batched(w.deletions.size(), [&](size_t i) {
    sqlite3_bind_int64(del, 1, w.deletions[i]);
    Check(sqlite3_step(del) == SQLITE_DONE, "delete");
    sqlite3_reset(del);
  });
  times.remove = clock->Elapsed();
  if (sum == 42) std::printf(" ");
  for (sqlite3_stmt* st : {sel, upd, del}) sqlite3_finalize(st);
  lite.Close();
  return times;
}

// The cost of one operation of a phase of `n`, in microseconds, on both
// sides by wall and by CPU time.
void CostLine(const char* what, long n, const bench::Span& ours, const bench::Span& lite) {
  const double us = 1e6 / double(n);
  std::printf("cost per %-10s ours %9.3f us cpu %9.3f us | SQLite %9.3f us cpu %9.3f us\n", what,
              ours.wall * us, ours.cpu * us, lite.wall * us, lite.cpu * us);
}

// The bytes each side's files held at the end of the insert, and per record.
void DiskUseLine(long n, const Times& ours, const Times& lite) {
  const std::uintmax_t oursAll = ours.dataBytes + ours.otherBytes;
  const std::uintmax_t liteAll = lite.dataBytes + lite.otherBytes;
  std::printf(
      "disk use after the insert: ours %ju bytes (data file %ju, journal %ju) %.1f bytes a "
      "record | SQLite %ju bytes (database %ju, WAL and shared memory %ju) %.1f bytes a record\n",
      oursAll, ours.dataBytes, ours.otherBytes, double(oursAll) / double(n), liteAll,
      lite.dataBytes, lite.otherBytes, double(liteAll) / double(n));
}

// The peak resident memory of this process's own address space in
// kilobytes (VmHWM). Not getrusage's ru_maxrss: Linux carries the high-water
// mark of the memory a process had before exec into it, so a child started
// from a grown parent would report at least the parent's size.
long PeakResidentKilobytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  Check(status != nullptr, "/proc/self/status");
  char line[256];
  long kilobytes = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) break;
  std::fclose(status);
  Check(kilobytes > 0, "VmHWM");
  return kilobytes;
}

// The insert alone of one side, in this (child) process, then its peak
// resident memory on standard output. The records are made one at a time so
// the workload's own copy does not count.
int InsertOnly(const std::string& side, long n, long cacheMegabytes) {
  bench::LoadBenchTemplates();
  {
    bench::ScratchFolder dir;
    RowMaker maker;
    const RowAt next = [&](long i) -> const Row& { return maker.Next(i); };
    if (side == "ours") {
      OurTable ours(dir.Path(), size_t(cacheMegabytes) << 20, false);
      ours.Insert(n, next);
      const OurTable::Held& held = ours.HeldBeforeCheckpoint();
      std::printf("held %zu %d %zu\n", held.poolBytes, int(held.dirtyBlocks), held.heapBytes);
      ours.Close();
    } else if (side == "sqlite") {
      SqliteTable lite(dir.Path(), cacheMegabytes);
      lite.Insert(n, next);
      lite.Close();
    } else {
      throw bench::Failure("--memory-child is ours or sqlite");
    }
  }
  std::printf("peak-kb %ld\n", PeakResidentKilobytes());
  return 0;
}

// Runs this program as a child inserting on one side only and returns the
// child's peak resident memory in megabytes.
double PeakMegabytesOfInsert(const char* side, long n, long cacheMegabytes) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  Check(length > 0, "readlink /proc/self/exe");
  self[length] = '\0';
  const std::string command = std::string("'") + self + "' --memory-child=" + side +
                              " --records=" + std::to_string(n) +
                              " --cache-mb=" + std::to_string(cacheMegabytes);
  std::fflush(nullptr);
  FILE* child = popen(command.c_str(), "r");
  Check(child != nullptr, "popen");
  long kilobytes = -1;
  char line[256];
  while (std::fgets(line, sizeof line, child)) {
    std::sscanf(line, "peak-kb %ld", &kilobytes);
    std::size_t pool = 0, heap = 0;
    int dirty = 0;
    if (std::sscanf(line, "held %zu %d %zu", &pool, &dirty, &heap) == 3)
      std::printf(
          "  %s before the insert's last checkpoint: pool %.0f MB in use (%d dirty blocks, %.0f "
          "bytes a record), heap %.0f MB in use (%.0f bytes a record)\n",
          side, pool / 1048576.0, dirty, double(pool) / double(n), heap / 1048576.0,
          double(heap) / double(n));
  }
  const int status = pclose(child);
  Check(status == 0 && kilobytes > 0, (std::string("memory child of ") + side + " failed").c_str());
  return double(kilobytes) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::Run([&] {
    const bench::Options options(
        argc, argv,
        {"records", "cache-mb", "ours-only", "cold", "no-memory", "memory-only", "memory-child"});
    const long n = options.Size("records", 1000000);
    Check(n > 0, "records");
    const long cacheMegabytes = options.Number("cache-mb", bench::kDefaultCacheMegabytes);
    const size_t cacheBytes = size_t(cacheMegabytes) << 20;
    const std::string child = options.Text("memory-child", "");
    if (!child.empty()) return InsertOnly(child, n, cacheMegabytes);
    const bool oursOnly = options.Switch("ours-only") || options.HasWord("ours");
    const bool warm = !options.Switch("cold");
    auto memory = [&] {
      const double oursPeak = PeakMegabytesOfInsert("ours", n, cacheMegabytes);
      const double litePeak = PeakMegabytesOfInsert("sqlite", n, cacheMegabytes);
      std::printf(
          "peak resident memory of the insert: ours %.0f MB, SQLite %.0f MB, "
          "ratio ours/SQLite %.2f\n",
          oursPeak, litePeak, oursPeak / litePeak);
    };
    if (options.Switch("memory-only")) {
      std::printf("%ld records of 6 fields; %ld MB cache on both sides\n", n, cacheMegabytes);
      memory();
      return 0;
    }

    bench::LoadBenchTemplates();
    // SQLite's page cache is a mapped block of the same size as our pool
    // (set before its first use); both are touched before a warm run.
    bench::SqlitePageCacheArena sqliteCache(cacheBytes);
    if (warm) bench::TouchEveryPage(sqliteCache.Base(), sqliteCache.Bytes());
    bench::ScratchFolder dir;
    const Work w = Generate(n);
    std::printf("%ld records of 6 fields; durable every %d writes; %ld MB cache on both sides%s\n",
                n, kBatch, cacheMegabytes, warm ? "" : " (cold)");
    const Times ours = RunOurs(w, dir, cacheBytes, warm);
    bench::CheckNothingLeft(dir, "our side");
    Times lite;
    if (!oursOnly) {
      lite = RunSqlite(w, dir, cacheMegabytes);
      bench::CheckNothingLeft(dir, "SQLite's side");
    }
    const std::string loads = bench::Grouped(long(w.loads.size()));
    const std::string updates = bench::Grouped(long(w.updates.size()));
    const std::string deletions = bench::Grouped(long(w.deletions.size()));
    auto print = [&](const std::string& what, const bench::Span& a, const bench::Span& b) {
      if (oursOnly)
        bench::PrintOurCase(what, a);
      else
        bench::PrintCase(what, a, b);
    };
    print("insert", ours.insert, lite.insert);
    print("load all by number", ours.loadAll, lite.loadAll);
    print(loads + " random loads", ours.loadRandom, lite.loadRandom);
    print(updates + " updates", ours.update, lite.update);
    print(deletions + " deletions", ours.remove, lite.remove);
    if (!oursOnly) {
      CostLine("insert:", n, ours.insert, lite.insert);
      CostLine("update:", long(w.updates.size()), ours.update, lite.update);
      CostLine("deletion:", long(w.deletions.size()), ours.remove, lite.remove);
      DiskUseLine(n, ours, lite);
    }
    if (!oursOnly && !options.Switch("no-memory")) memory();
    return 0;
  });
}
