// The SQLite side of the engine benchmarks: a database in WAL mode with
// synchronous=FULL, the durability the engine's journal gives, with the same
// cache size as ours and the same checkpoint budget, and a statement runner
// that stops on failure.
#pragma once

#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchSupport.h"
#include "engine/data/cache/CacheFlush.h"

namespace bench {

// Runs sql; stops the run with SQLite's message when it fails.
inline void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = std::string("sqlite: ") + (err ? err : "?") + " in " + sql;
    sqlite3_free(err);
    throw Failure(message);
  }
}

// Prepares sql; stops the run when it does not compile.
inline sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
    throw Failure(std::string("sqlite prepare: ") + sqlite3_errmsg(db) + " in " + sql);
  return st;
}

// Answers the single integer a statement (a PRAGMA) gives.
inline long QueryInteger(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = Prepare(db, sql);
  const bool row = sqlite3_step(st) == SQLITE_ROW;
  const long value = row ? long(sqlite3_column_int64(st, 0)) : 0;
  sqlite3_finalize(st);
  Check(row, sql);
  return value;
}

// The bytes of changes our engine lets build up before a checkpoint falls
// due with a pool of `cacheMegabytes`: the dirty blocks may grow by a share
// of the pool (CheckpointDue). SQLite gets the same budget as WAL pages.
inline long CheckpointBudgetBytes(long cacheMegabytes) {
  return long((std::size_t(cacheMegabytes) << 20) / kCheckpointDirtyShareDivisor);
}

// Opens (or creates) the database at path in WAL mode with synchronous=FULL,
// a page cache of `cacheMegabytes` (SQLite's own default is 2 MB; the
// benchmarks give it what our pool gets) and an automatic WAL checkpoint
// once the WAL holds as many bytes as our engine lets its dirty blocks grow
// by before its own checkpoint (SQLite's default, 1,000 pages or 4 MB, would
// make it checkpoint about 30 times as often as we do with a 512 MB pool).
inline sqlite3* OpenDurableSqlite(const std::string& path, long cacheMegabytes) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
  Exec(db, "PRAGMA journal_mode=WAL");
  Exec(db, "PRAGMA synchronous=FULL");
  const std::string cache = "PRAGMA cache_size=-" + std::to_string(cacheMegabytes * 1024);
  Exec(db, cache.c_str());
  const long pageBytes = QueryInteger(db, "PRAGMA page_size");
  Check(pageBytes > 0, "page size");
  const long pages = std::max(1L, CheckpointBudgetBytes(cacheMegabytes) / pageBytes);
  Exec(db, ("PRAGMA wal_autocheckpoint=" + std::to_string(pages)).c_str());
  Check(QueryInteger(db, "PRAGMA wal_autocheckpoint") == pages, "wal_autocheckpoint");
  return db;
}

// Closes the database and checks that SQLite removed its WAL and shared
// memory files, as it does when the last connection closes cleanly; the
// database file itself is deleted.
inline void CloseAndDeleteSqlite(sqlite3* db, const std::string& path) {
  Check(sqlite3_close(db) == SQLITE_OK, "sqlite close (a statement left unfinalized)");
  std::remove((path + "-wal").c_str());
  std::remove((path + "-shm").c_str());
  Check(std::remove(path.c_str()) == 0, "delete the SQLite database");
}

// SQLite's page cache placed in one mapped block of `bytes`, as our pool
// is: set before SQLite's first use in the process, so both sides draw their
// cache from memory of the same size taken the same way, and a warm run can
// touch both before it measures. Slots beyond the block fall back to malloc.
class SqlitePageCacheArena {
 public:
  explicit SqlitePageCacheArena(size_t bytes) : bytes_(bytes) {
    int header = 0;
    Check(sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) == SQLITE_OK, "pcache header");
    // Slots for the default 4,096-byte page, 8-byte aligned.
    slot_ = (4096 + size_t(header) + 7) & ~size_t(7);
    base_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Check(base_ != MAP_FAILED, "SQLite cache memory");
    Check(sqlite3_config(SQLITE_CONFIG_PAGECACHE, base_, int(slot_), int(bytes_ / slot_)) ==
              SQLITE_OK,
          "SQLite page cache (configure before the first use)");
  }
  ~SqlitePageCacheArena() {
    sqlite3_shutdown();
    munmap(base_, bytes_);
  }
  SqlitePageCacheArena(const SqlitePageCacheArena&) = delete;
  SqlitePageCacheArena& operator=(const SqlitePageCacheArena&) = delete;
  void* Base() const { return base_; }
  size_t Bytes() const { return bytes_; }

 private:
  size_t bytes_;
  size_t slot_ = 0;
  void* base_ = nullptr;
};

}  // namespace bench
