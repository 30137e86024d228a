// Records against SQLite on the same work: insert N records of six fields
// (alpha, longint, real, date, boolean, text), load them all by number, then
// 100,000 random loads, 100,000 updates of one field and 100,000 deletions.
// Writes are made durable every 1,000 operations: ours by the journal's group
// commit (one fsync), SQLite by a COMMIT in WAL mode with synchronous=FULL;
// each phase ends with our checkpoint (the cache written to the data file)
// and SQLite's WAL checkpoint. Both sides use the same generated values,
// numbers and victims.
//
// Usage: record_bench [records] [ours] (default 1,000,000). Prints each
// phase's time for both and the ratio SQLite / ours; "ours" runs only our
// side (for profiling).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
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
using bench::CloseBenchTable;
using bench::Exec;
using bench::MakeTable;
using bench::OpenDurableSqlite;
using bench::Seconds;

constexpr int kBatch = 1000;
constexpr long kRandomOps = 100000;

struct Row {
  std::string name;
  SInt32 id;
  double price;
  SInt16 day, month, year;
  bool flag;
  std::string memo;
};

struct Work {
  std::vector<Row> rows;
  std::vector<SInt32> loads, updates, deletions;  // record numbers (0-based)
};

Work Generate(long n) {
  std::mt19937 rng(7);
  Work w;
  w.rows.reserve(size_t(n));
  for (long i = 0; i < n; ++i) {
    Row r;
    r.name = "customer " + std::to_string(rng() % 1000000);
    r.id = SInt32(i);
    r.price = double(rng() % 100000) / 100.0;
    r.day = SInt16(1 + rng() % 28), r.month = SInt16(1 + rng() % 12),
    r.year = SInt16(1950 + rng() % 70);
    r.flag = rng() & 1;
    r.memo = std::string(20 + rng() % 80, char('a' + rng() % 26));
    w.rows.push_back(std::move(r));
  }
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

struct Times {
  double insert = 0, loadAll = 0, loadRandom = 0, update = 0, remove = 0;
};

void Fill(const TableStructure& s, RecordBuffer& b, const Row& r) {
  FieldValue v;
  v.alpha[0] = UInt8(r.name.size());
  std::memcpy(v.alpha + 1, r.name.data(), r.name.size());
  Check(SetRecordFieldValue(s, b, 1, v) == noErr, "SetRecordFieldValue");
  v.longValue = r.id;
  Check(SetRecordFieldValue(s, b, 2, v) == noErr, "SetRecordFieldValue");
  v.real = r.price;
  Check(SetRecordFieldValue(s, b, 3, v) == noErr, "SetRecordFieldValue");
  v.day = r.day, v.month = r.month, v.year = r.year;
  Check(SetRecordFieldValue(s, b, 4, v) == noErr, "SetRecordFieldValue");
  v.word = r.flag;
  Check(SetRecordFieldValue(s, b, 5, v) == noErr, "SetRecordFieldValue");
  Handle memo = NewHandle(Size(r.memo.size()));
  std::memcpy(*memo, r.memo.data(), r.memo.size());
  v.handle = memo;
  Check(SetRecordFieldValue(s, b, 6, v) == noErr, "SetRecordFieldValue");
  DisposeHandle(memo);
}

Times RunOurs(const Work& w, const std::string& dir) {
  bench::UseServerCacheMemory(size_t(512) << 20);
  FSRef ref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &ref) == noErr,
        "path");
  Check(FormatNewDataFile({{ref, 0}}, 0, 1) == noErr, "format");
  auto table = std::make_unique<TableStructure>();
  table->AddField("Name", kFieldAlpha);
  table->Field(1).SetAlphaLength(30);
  table->AddField("Id", kFieldLongint);
  table->AddField("Price", kFieldReal);
  table->AddField("Day", kFieldDate);
  table->AddField("Flag", kFieldBoolean);
  table->AddField("Memo", kFieldText);
  SInt16 t = MakeTable(std::move(table));
  const TableStructure& s = *OpenTableStructures().Structure(t);
  TableState* state = GetTableState(t);
  Check(OpenCacheJournal(ref) == noErr, "journal");
  auto durable = [] { Check(WaitForDurableCommit(RunningProcessLastCommit()) == noErr, "commit"); };
  auto checkpoint = [] { Check(RequestCacheFlush(1) == noErr, "checkpoint"); };
  Times times;

  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < w.rows.size(); ++i) {
    Check(GotoRecord(kNewCurrentRecord, t) == noErr, "new");
    Fill(s, *state->record, w.rows[i]);
    Check(SaveNewRecord(t) == noErr, "save new");
    if ((i + 1) % kBatch == 0) durable();
  }
  UnloadCurrentRecord(t);
  durable();
  checkpoint();
  times.insert = Seconds(start);

  PurgeTableRecordCache(0);
  ForgetRecordAddressTables(0);
  start = std::chrono::steady_clock::now();
  SInt64 sum = 0;
  FieldValue v;
  for (size_t i = 0; i < w.rows.size(); ++i) {
    Check(GotoRecord(SInt32(i), t) == noErr, "load");
    Check(GetRecordFieldValue(s, *state->record, 2, &v) == noErr, "GetRecordFieldValue");
    sum += v.longValue;
  }
  times.loadAll = Seconds(start);

  start = std::chrono::steady_clock::now();
  for (SInt32 r : w.loads) {
    Check(GotoRecord(r, t) == noErr, "random load");
    Check(GetRecordFieldValue(s, *state->record, 2, &v) == noErr, "GetRecordFieldValue");
    sum += v.longValue;
  }
  times.loadRandom = Seconds(start);

  start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < w.updates.size(); ++i) {
    Check(GotoRecord(w.updates[i], t) == noErr, "load for update");
    v.real = double(i);
    Check(SetRecordFieldValue(s, *state->record, 3, v) == noErr, "SetRecordFieldValue");
    Check(SaveExistingRecord(t) == noErr, "update");
    if ((i + 1) % kBatch == 0) durable();
  }
  UnloadCurrentRecord(t);
  durable();
  checkpoint();
  times.update = Seconds(start);

  start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < w.deletions.size(); ++i) {
    Check(DeleteStoredRecord(t, w.deletions[i]) == noErr, "delete");
    if ((i + 1) % kBatch == 0) durable();
  }
  durable();
  checkpoint();
  times.remove = Seconds(start);
  Check(CountTableRecords(t) == SInt32(w.rows.size() - w.deletions.size()), "count");
  if (sum == 42) std::printf(" ");

  std::printf("  ours: data file %.1f MB\n", DataFile().segments[0].logicalEnd / 1048576.0);
  CloseBenchTable(*state, ref);
  bench::FreeServerCacheMemory();
  return times;
}

Times RunSqlite(const Work& w, const std::string& dir) {
  std::string path = dir + "/bench.sqlite";
  sqlite3* db = OpenDurableSqlite(path);
  Exec(db,
       "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, cid INTEGER, price REAL, "
       "day INTEGER, month INTEGER, year INTEGER, flag INTEGER, memo TEXT)");
  sqlite3_stmt *ins, *sel, *upd, *del;
  Check(sqlite3_prepare_v2(db, "INSERT INTO customers VALUES(?,?,?,?,?,?,?,?,?)", -1, &ins,
                           nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT * FROM customers WHERE id=?", -1, &sel, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(db, "UPDATE customers SET price=? WHERE id=?", -1, &upd, nullptr) ==
                SQLITE_OK &&
            sqlite3_prepare_v2(db, "DELETE FROM customers WHERE id=?", -1, &del, nullptr) ==
                SQLITE_OK,
        "prepare");
  Times times;
  auto start = std::chrono::steady_clock::now();
  Exec(db, "BEGIN");
  for (size_t i = 0; i < w.rows.size(); ++i) {
    const Row& r = w.rows[i];
    sqlite3_bind_int64(ins, 1, sqlite3_int64(i));
    sqlite3_bind_text(ins, 2, r.name.data(), int(r.name.size()), SQLITE_STATIC);
    sqlite3_bind_int(ins, 3, r.id);
    sqlite3_bind_double(ins, 4, r.price);
    sqlite3_bind_int(ins, 5, r.day);
    sqlite3_bind_int(ins, 6, r.month);
    sqlite3_bind_int(ins, 7, r.year);
    sqlite3_bind_int(ins, 8, r.flag);
    sqlite3_bind_text(ins, 9, r.memo.data(), int(r.memo.size()), SQLITE_STATIC);
    Check(sqlite3_step(ins) == SQLITE_DONE, "insert");
    sqlite3_reset(ins);
    if ((i + 1) % kBatch == 0) {
      Exec(db, "COMMIT");
      Exec(db, "BEGIN");
    }
  }
  Exec(db, "COMMIT");
  Exec(db, "PRAGMA wal_checkpoint(FULL)");
  times.insert = Seconds(start);

  SInt64 sum = 0;
  auto load = [&](SInt32 r) {
    sqlite3_bind_int64(sel, 1, r);
    Check(sqlite3_step(sel) == SQLITE_ROW, "select");
    sum += sqlite3_column_int(sel, 2);
    sqlite3_reset(sel);
  };
  start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < w.rows.size(); ++i) load(SInt32(i));
  times.loadAll = Seconds(start);
  start = std::chrono::steady_clock::now();
  for (SInt32 r : w.loads) load(r);
  times.loadRandom = Seconds(start);

  start = std::chrono::steady_clock::now();
  Exec(db, "BEGIN");
  for (size_t i = 0; i < w.updates.size(); ++i) {
    sqlite3_bind_double(upd, 1, double(i));
    sqlite3_bind_int64(upd, 2, w.updates[i]);
    Check(sqlite3_step(upd) == SQLITE_DONE, "update");
    sqlite3_reset(upd);
    if ((i + 1) % kBatch == 0) {
      Exec(db, "COMMIT");
      Exec(db, "BEGIN");
    }
  }
  Exec(db, "COMMIT");
  Exec(db, "PRAGMA wal_checkpoint(FULL)");
  times.update = Seconds(start);

  start = std::chrono::steady_clock::now();
  Exec(db, "BEGIN");
  for (size_t i = 0; i < w.deletions.size(); ++i) {
    sqlite3_bind_int64(del, 1, w.deletions[i]);
    Check(sqlite3_step(del) == SQLITE_DONE, "delete");
    sqlite3_reset(del);
    if ((i + 1) % kBatch == 0) {
      Exec(db, "COMMIT");
      Exec(db, "BEGIN");
    }
  }
  Exec(db, "COMMIT");
  Exec(db, "PRAGMA wal_checkpoint(FULL)");
  times.remove = Seconds(start);
  if (sum == 42) std::printf(" ");
  for (sqlite3_stmt* st : {ins, sel, upd, del}) sqlite3_finalize(st);
  sqlite3_close(db);
  unlink(path.c_str());
  unlink((path + "-wal").c_str());
  unlink((path + "-shm").c_str());
  return times;
}

void Line(const char* what, long n, double ours, double lite) {
  std::printf("%-22s %9.3f s %9.3f s  %10.0f /s  ratio SQLite/ours %.2f\n", what, ours, lite,
              n / ours, lite / ours);
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::string dir = bench::PrepareBenchFolder();
  Work w = Generate(n);
  std::printf("%ld records of 6 fields; durable every %d writes\n", n, kBatch);
  Times ours = RunOurs(w, dir);
  const bool oursOnly = argc > 2 && std::strcmp(argv[2], "ours") == 0;
  Times lite = oursOnly ? Times{} : RunSqlite(w, dir);
  std::printf("%-22s %11s %11s\n", "phase", "ours", "SQLite");
  Line("insert", n, ours.insert, lite.insert);
  Line("load all by number", n, ours.loadAll, lite.loadAll);
  Line("random loads", long(w.loads.size()), ours.loadRandom, lite.loadRandom);
  Line("updates", long(w.updates.size()), ours.update, lite.update);
  Line("deletions", long(w.deletions.size()), ours.remove, lite.remove);
  rmdir(dir.c_str());
  return 0;
}
