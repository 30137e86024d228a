// The SQLite side of the engine benchmarks: a database in WAL mode with
// synchronous=FULL, the durability the engine's journal gives, and a
// statement runner that stops on failure.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchSupport.h"

namespace bench {

// Runs sql; ends the program with SQLite's message when it fails.
inline void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
    std::exit(1);
  }
}

// Opens (or creates) the database at path in WAL mode with synchronous=FULL.
inline sqlite3* OpenDurableSqlite(const std::string& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
  Exec(db, "PRAGMA journal_mode=WAL");
  Exec(db, "PRAGMA synchronous=FULL");
  return db;
}

}  // namespace bench
