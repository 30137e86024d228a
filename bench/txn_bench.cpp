// Transactions against SQLite: 10,000 transactions of 10 inserts each (a
// name, an id and a memo of 20 to 100 characters), each made durable before
// the next starts. Ours: StartTransaction, ten saves under transaction
// numbers, ValidateTransaction (one journal step, the log synced before it),
// then the wait a reply makes for the journal's sync; once with the data
// file keeping a log (two files synced per transaction), once without. SQLite: BEGIN, ten INSERTs,
// COMMIT in WAL mode with synchronous=FULL. Both sides insert the same generated rows.
//
// Usage: txn_bench [transactions] (default 10,000). Prints both times and
// the ratio SQLite / ours.
#include <sqlite3.h>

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
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/txn/Transactions.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

using bench::Check;
using bench::CloseBenchTable;
using bench::Exec;
using bench::MakeTable;
using bench::OpenDurableSqlite;
using bench::Seconds;

constexpr int kInsertsPerTransaction = 10;

struct Row {
  std::string name;
  SInt32 id;
  std::string memo;
};

std::vector<Row> Generate(long n) {
  std::mt19937 rng(11);
  std::vector<Row> rows;
  rows.reserve(size_t(n));
  for (long i = 0; i < n; ++i)
    rows.push_back({"customer " + std::to_string(rng() % 1000000), SInt32(i),
                    std::string(20 + rng() % 80, char('a' + rng() % 26))});
  return rows;
}

double RunOurs(const std::vector<Row>& rows, const std::string& dir, bool withLog) {
  Check(SetCachePoolLimits(size_t(256) << 20) == noErr, "cache");
  FSRef data, log;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &data) == noErr &&
            FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7L"), &log) == noErr,
        "paths");
  Check(FormatNewDataFile({{data, 0}}, 0, 1) == noErr, "format");
  auto table = std::make_unique<TableStructure>();
  table->AddField("Name", kFieldAlpha);
  table->Field(1).SetAlphaLength(30);
  table->AddField("Id", kFieldLongint);
  table->AddField("Memo", kFieldText);
  SInt16 t = MakeTable(std::move(table));
  const TableStructure& s = *OpenTableStructures().Structure(t);
  TableState* state = GetTableState(t);
  Check(OpenCacheJournal(data) == noErr, "journal");
  if (withLog) Check(CreateLogFile(log) == noErr, "log");
  InstallTransactionLayer();

  auto start = std::chrono::steady_clock::now();
  FieldValue v;
  for (size_t i = 0; i < rows.size();) {
    Check(StartTransaction() == noErr, "start");
    for (int k = 0; k < kInsertsPerTransaction && i < rows.size(); ++k, ++i) {
      const Row& r = rows[i];
      Check(GotoRecord(kNewCurrentRecord, t) == noErr, "new");
      v.alpha[0] = UInt8(r.name.size());
      std::memcpy(v.alpha + 1, r.name.data(), r.name.size());
      Check(SetRecordFieldValue(s, *state->record, 1, v) == noErr, "SetRecordFieldValue");
      v.longValue = r.id;
      Check(SetRecordFieldValue(s, *state->record, 2, v) == noErr, "SetRecordFieldValue");
      Handle memo = NewHandle(Size(r.memo.size()));
      std::memcpy(*memo, r.memo.data(), r.memo.size());
      v.handle = memo;
      Check(SetRecordFieldValue(s, *state->record, 3, v) == noErr, "SetRecordFieldValue");
      DisposeHandle(memo);
      Check(SaveNewRecord(t) == noErr, "save");
    }
    Check(ValidateTransaction() == noErr, "validate");
    Check(WaitForDurableCommit(LastCommittedSequence()) == noErr, "durable");
  }
  UnloadCurrentRecord(t);
  const double seconds = Seconds(start);
  Check(CountTableRecords(t) == SInt32(rows.size()), "count");
  std::printf("  ours: data file %.1f MB, journal syncs %lld\n",
              DataFile().segments[0].logicalEnd / 1048576.0, (long long)JournalSyncCount());

  RemoveTransactionLayer();
  Check(ShutLogFile() == noErr, "ShutLogFile");
  CloseBenchTable(*state, data);
  Check(FSDeleteObject(log) == noErr, "FSDeleteObject");
  return seconds;
}

double RunSqlite(const std::vector<Row>& rows, const std::string& dir) {
  std::string path = dir + "/bench.sqlite";
  sqlite3* db = OpenDurableSqlite(path);
  Exec(db, "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, cid INTEGER, memo TEXT)");
  sqlite3_stmt* ins = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO customers(name, cid, memo) VALUES(?,?,?)", -1, &ins,
                           nullptr) == SQLITE_OK,
        "prepare");
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < rows.size();) {
    Exec(db, "BEGIN");
    for (int k = 0; k < kInsertsPerTransaction && i < rows.size(); ++k, ++i) {
      const Row& r = rows[i];
      sqlite3_bind_text(ins, 1, r.name.data(), int(r.name.size()), SQLITE_STATIC);
      sqlite3_bind_int(ins, 2, r.id);
      sqlite3_bind_text(ins, 3, r.memo.data(), int(r.memo.size()), SQLITE_STATIC);
      Check(sqlite3_step(ins) == SQLITE_DONE, "insert");
      sqlite3_reset(ins);
    }
    Exec(db, "COMMIT");
  }
  const double seconds = Seconds(start);
  sqlite3_finalize(ins);
  sqlite3_close(db);
  std::remove(path.c_str());
  std::remove((path + "-wal").c_str());
  std::remove((path + "-shm").c_str());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const long transactions = argc > 1 ? std::atol(argv[1]) : 10000;
  const std::string dir = bench::PrepareBenchFolder();
  const std::vector<Row> rows = Generate(transactions * kInsertsPerTransaction);
  std::printf("%ld transactions of %d inserts\n", transactions, kInsertsPerTransaction);
  const double ours = RunOurs(rows, dir, true);
  const double unlogged = RunOurs(rows, dir, false);
  const double sqlite = RunSqlite(rows, dir);
  std::printf("%-22s %10s %10s %8s\n", "", "ours s", "sqlite s", "ratio");
  std::printf("%-22s %10.3f %10.3f %8.2f\n", "with the log", ours, sqlite, sqlite / ours);
  std::printf("%-22s %10.3f %10.3f %8.2f\n", "without a log", unlogged, sqlite, sqlite / unlogged);
  std::printf("(ratio = SQLite / ours: above 1 means ours is faster)\n");
  std::string cmd = "rm -rf '" + dir + "'";
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
