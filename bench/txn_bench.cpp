// Durable commits against SQLite, each made durable before the next starts:
//
// 1. Transactions of 10 inserts each (a name, an id and a memo of 20 to 100
//    characters). Ours: StartTransaction, ten saves under transaction
//    numbers, ValidateTransaction (one journal step, which carries the log's
//    actions), then the wait a reply makes for the journal's sync: one sync
//    with or without the log. SQLite: BEGIN, ten INSERTs, COMMIT.
// 2. Single-record commits: one record saved outside any transaction and
//    made durable, as a client's save of one record is before its reply.
//    Ours: SaveNewRecord, then the wait for the journal's sync (which makes
//    the log's action durable too). SQLite: one INSERT in autocommit.
//
// Per commit and per sync: every commit is made durable before the next
// starts, on both sides. Ours: one journal step per commit (a transaction's
// validation or a single save) and one sync of the journal; with the log,
// the log's actions ride in the journal and the log syncs itself only
// before a checkpoint. SQLite: one transaction per commit in WAL mode with
// synchronous=FULL, one sync of the WAL; its automatic WAL checkpoint runs
// once the WAL holds as many bytes as our engine lets its dirty blocks grow
// by before a checkpoint (a quarter of the pool), ours when they did.
//
// Ours runs once with the data file keeping a log and once without. Both
// sides insert the same generated rows with the same cache size. Each case
// prints wall and process CPU time for both sides and the ratio by each,
// then our syncs per commit.
//
// Usage: txn_bench [transactions] [--transactions=N] [--commits=N]
//                  [--cache-mb=M]
// (environment: Q7_BENCH_TRANSACTIONS, Q7_BENCH_COMMITS, Q7_BENCH_CACHE_MB;
// defaults 10,000 transactions, 10,000 single-record commits, 512 MB).
// Prints the times, the journal's syncs and all our syncs (the log's
// included) per commit, and the ratio SQLite / ours
// (above 1: ours is faster).
#include <sqlite3.h>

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
using bench::CheckErr;
using bench::CloseBenchTable;
using bench::Exec;
using bench::MakeTable;
using bench::OpenDurableSqlite;
using bench::Prepare;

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

// How the rows are committed: in transactions of kInsertsPerTransaction,
// or each alone.
enum class Commits { kTransactions, kSingle };

struct Result {
  bench::Span time;
  double syncsPerCommit = 0;     // the journal's
  double allSyncsPerCommit = 0;  // of every file (the log's included)
};

Result RunOurs(const std::vector<Row>& rows, const std::string& dir, size_t cacheBytes,
               bool withLog, Commits commits) {
  bench::UseServerCacheMemory(cacheBytes, true);
  FSRef data, log;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7D"), &data) == noErr &&
            FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir + "/bench.Q7L"), &log) == noErr,
        "paths");
  CheckErr(FormatNewDataFile({{data, 0}}, 0, 1), "format");
  auto table = std::make_unique<TableStructure>();
  table->AddField("Name", kFieldAlpha);
  table->Field(1).SetAlphaLength(30);
  table->AddField("Id", kFieldLongint);
  table->AddField("Memo", kFieldText);
  SInt16 t = MakeTable(std::move(table));
  const TableStructure& s = *OpenTableStructures().Structure(t);
  TableState* state = GetTableState(t);
  CheckErr(OpenCacheJournal(data), "journal");
  if (withLog) CheckErr(CreateLogFile(log), "log");
  InstallTransactionLayer();

  FieldValue v;
  auto save = [&](const Row& r) {
    CheckErr(GotoRecord(kNewCurrentRecord, t), "new");
    v.alpha[0] = UInt8(r.name.size());
    std::memcpy(v.alpha + 1, r.name.data(), r.name.size());
    CheckErr(SetRecordFieldValue(s, *state->record, 1, v), "SetRecordFieldValue");
    v.longValue = r.id;
    CheckErr(SetRecordFieldValue(s, *state->record, 2, v), "SetRecordFieldValue");
    Handle memo = NewHandle(Size(r.memo.size()));
    std::memcpy(*memo, r.memo.data(), r.memo.size());
    v.handle = memo;
    const OSErr err = SetRecordFieldValue(s, *state->record, 3, v);
    DisposeHandle(memo);
    CheckErr(err, "SetRecordFieldValue");
    CheckErr(SaveNewRecord(t), "save");
  };
  const SInt64 syncsBefore = JournalSyncCount();
  const SInt64 allSyncsBefore = platform::sim::SyncCalls();
  long commitCount = 0;
  const bench::Stopwatch clock;
  for (size_t i = 0; i < rows.size(); ++commitCount) {
    if (commits == Commits::kTransactions) {
      CheckErr(StartTransaction(), "start");
      for (int k = 0; k < kInsertsPerTransaction && i < rows.size(); ++k, ++i) save(rows[i]);
      CheckErr(ValidateTransaction(), "validate");
      CheckErr(WaitForDurableCommit(LastCommittedSequence()), "durable");
    } else {
      save(rows[i++]);
      CheckErr(WaitForDurableCommit(RunningProcessLastCommit()), "durable");
    }
  }
  Result result;
  result.time = clock.Elapsed();
  result.syncsPerCommit = double(JournalSyncCount() - syncsBefore) / double(commitCount);
  result.allSyncsPerCommit =
      double(platform::sim::SyncCalls() - allSyncsBefore) / double(commitCount);
  UnloadCurrentRecord(t);
  Check(CountTableRecords(t) == SInt32(rows.size()), "count");
  std::printf("  ours (%s, %s): data file %.1f MB\n",
              commits == Commits::kTransactions ? "transactions" : "single records",
              withLog ? "with the log" : "without a log",
              DataFile().segments[0].logicalEnd / 1048576.0);

  RemoveTransactionLayer();
  CheckErr(ShutLogFile(), "ShutLogFile");
  CloseBenchTable(*state, data);
  bench::FreeServerCacheMemory();
  if (withLog) CheckErr(FSDeleteObject(log), "delete the log");
  return result;
}

bench::Span RunSqlite(const std::vector<Row>& rows, const std::string& dir, long cacheMegabytes,
                      Commits commits) {
  const std::string path = dir + "/bench.sqlite";
  sqlite3* db = OpenDurableSqlite(path, cacheMegabytes);
  Exec(db, "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, cid INTEGER, memo TEXT)");
  sqlite3_stmt* ins = Prepare(db, "INSERT INTO customers(name, cid, memo) VALUES(?,?,?)");
  auto insert = [&](const Row& r) {
    sqlite3_bind_text(ins, 1, r.name.data(), int(r.name.size()), SQLITE_STATIC);
    sqlite3_bind_int(ins, 2, r.id);
    sqlite3_bind_text(ins, 3, r.memo.data(), int(r.memo.size()), SQLITE_STATIC);
    Check(sqlite3_step(ins) == SQLITE_DONE, "insert");
    sqlite3_reset(ins);
  };
  const bench::Stopwatch clock;
  for (size_t i = 0; i < rows.size();) {
    if (commits == Commits::kTransactions) {
      Exec(db, "BEGIN");
      for (int k = 0; k < kInsertsPerTransaction && i < rows.size(); ++k, ++i) insert(rows[i]);
      Exec(db, "COMMIT");
    } else {
      insert(rows[i++]);  // autocommit: its own durable transaction
    }
  }
  const bench::Span time = clock.Elapsed();
  sqlite3_finalize(ins);
  bench::CloseAndDeleteSqlite(db, path);
  return time;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::Run([&] {
    const bench::Options options(argc, argv, {"transactions", "commits", "cache-mb"});
    const long transactions = options.Size("transactions", 10000);
    const long singles = options.Number("commits", 10000);
    const long cacheMegabytes = options.Number("cache-mb", bench::kDefaultCacheMegabytes);
    const size_t cacheBytes = size_t(cacheMegabytes) << 20;
    bench::LoadBenchTemplates();
    bench::ScratchFolder dir;

    auto compare = [&](const char* title, long commitCount, Commits commits) {
      const std::vector<Row> rows = Generate(
          commits == Commits::kTransactions ? commitCount * kInsertsPerTransaction : commitCount);
      std::printf("%s (%ld, %ld MB cache on both sides)\n", title, commitCount, cacheMegabytes);
      const Result logged = RunOurs(rows, dir.Path(), cacheBytes, true, commits);
      const Result unlogged = RunOurs(rows, dir.Path(), cacheBytes, false, commits);
      bench::CheckNothingLeft(dir, "our side");
      const bench::Span sqlite = RunSqlite(rows, dir.Path(), cacheMegabytes, commits);
      bench::CheckNothingLeft(dir, "SQLite's side");
      for (const auto& [name, r] : {std::pair{"with the log", logged}, {"without a log", unlogged}})
        bench::PrintCase(std::string(title) + " " + name, r.time, sqlite);
      for (const auto& [name, r] : {std::pair{"with the log", logged}, {"without a log", unlogged}})
        std::printf("  ours %s: %.2f journal syncs and %.2f syncs of all our files per commit\n",
                    name, r.syncsPerCommit, r.allSyncsPerCommit);
    };
    if (transactions > 0)
      compare("transactions of 10 inserts", transactions, Commits::kTransactions);
    if (singles > 0) compare("durable single-record commits", singles, Commits::kSingle);
    std::printf("(ratio = SQLite / ours: above 1 means ours is faster)\n");
    return 0;
  });
}
