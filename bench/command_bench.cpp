// The query and selection commands as a method runs them, against SQLite on
// the same data in the same run: N records (default 100,000) of (name
// alpha(30) indexed, id longint indexed, price real, day date indexed, flag
// boolean), then
//   - a three-line query (277): name >= "m", or price >= 900, except flag
//     true; the first line takes the name index, the others read records;
//   - a two-field sort of every record (49): name ascending, price
//     descending;
//   - an index range search (64): id from N/2 to N/2 + N/100;
//   - the distinct values of day (339) into a date array, through its index;
//   - the selection to a longint array of record numbers (647) and the array
//     back to a selection (640).
// Our side calls the command routines with the parameters the interpreter
// passes them (field references, operators, values, variables), so each
// figure holds the command layer over the engine; query_bench measures the
// engine's own queries and sort on the same kind of record. Each operation
// runs once untimed on both sides first, so neither pays for reading its
// pages or indexes in. Results are materialised the way the engine keeps
// them (a selection, an array) and as record numbers or values on SQLite's
// side, whose names compare with NOCASE as ours compare by the database's
// sort order (the names are lower-case words, so both orders agree).
// SQLite runs in WAL mode with synchronous=FULL and the same cache; only the
// loading writes, and it is not timed.
//
// Usage: command_bench [records] [--records=N] [--cache-mb=M]
// (environment: Q7_BENCH_RECORDS, Q7_BENCH_CACHE_MB). Prints each
// operation's time for both and the ratio SQLite / ours (above 1: ours is
// faster).
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/EngineVariableServices.h"
#include "bench/BenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/SortCriteria.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructureList.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/commands/IndexSearchCommands.h"
#include "language/commands/QueryCommands.h"
#include "language/commands/SelectionArrayCommands.h"
#include "language/core/CriterionKeys.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "shell/ErrorReporting.h"

namespace {

using bench::Check;
using bench::Exec;
using bench::Span;
using bench::Stopwatch;
using language::CommandArgs;
using language::CommandConstants;
using language::CommandSlot;
using language::SelectAllRecords;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::OperatorParam;
using language::test::TableParam;
using language::test::VariableParam;

// Operator codes as the parser hands them to the commands.
enum : UInt8 {
  kOpStar = 3,
  kOpLess = 4,
  kOpGreater = 5,
  kOpEqual = 6,
  kOpExcept = 7,
  kOpOr = 9,
  kOpGreaterOrEqual = 12,
  kOpRange = 13,
};
enum : SInt16 { kName = 1, kId, kPrice, kDay, kFlag };

// The row of record i, the same on both sides.
struct Row {
  std::string name;
  SInt32 id;
  double price;
  SInt32 dayOffset;  // days after 1 January 2000
  bool flag;
};
Row RowOf(long i, long records) {
  Row r;
  UInt32 x = UInt32(i) * 2654435761u + 12345u;
  for (int k = 0; k < 8; ++k) {
    r.name.push_back(char('a' + x % 26));
    x = x * 1103515245u + 12345u;
  }
  r.id = SInt32((i * 7919) % records) + 1;
  r.price = double((i * 37) % 1000);
  r.dayOffset = SInt32((i * 13) % 3650);
  r.flag = i % 3 == 0;
  return r;
}
void CivilFromDays(SInt32 offset, SInt16* day, SInt16* month, SInt16* year) {
  // 2000-01-01 plus offset days, by the proleptic Gregorian calendar.
  long z = 10957 + offset + 719468;  // days from 0000-03-01 to the day
  const long era = z / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  *day = SInt16(doy - (153 * mp + 2) / 5 + 1);
  *month = SInt16(mp < 10 ? mp + 3 : mp - 9);
  *year = SInt16(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

// Our side: the engine's tables and a language process, as the command
// tests start them, with the records stored and three fields indexed.
class OurSide : public language::commands::test::EngineCommandFixture {
 public:
  void TestBody() override {}

  void Start(long records, long cacheMegabytes) {
    engine_.SetCacheBytes(std::size_t(cacheMegabytes) << 20);
    SetUp();
    table_ = AppendTestTable(recordtest::SixFieldTable(0), "Customers");
    language::commands::test::StartPackCommands();
    ClearSortCriteria(table_);
    ForgetIndexes();
    for (SInt16 field : {kName, kId, kDay}) Index(field);
    InstallIndexUpkeep();
    // The criteria from variables and the distinct values into arrays, as
    // the server installs them.
    app::InstallEngineVariableServices();
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (long i = 0; i < records; ++i) {
      const Row r = RowOf(i, records);
      Check(GotoRecord(kNewCurrentRecord, table_) == noErr, "new record");
      RecordBuffer& record = *GetTableState(table_)->record;
      FieldValue name, id, price, day, flag;
      name.alpha[0] = UInt8(r.name.size());
      std::memcpy(name.alpha + 1, r.name.data(), r.name.size());
      id.longValue = r.id;
      price.real = r.price;
      CivilFromDays(r.dayOffset, &day.day, &day.month, &day.year);
      flag.word = r.flag ? 1 : 0;
      Check(SetRecordFieldValue(s, record, kName, name) == noErr &&
                SetRecordFieldValue(s, record, kId, id) == noErr &&
                SetRecordFieldValue(s, record, kPrice, price) == noErr &&
                SetRecordFieldValue(s, record, kDay, day) == noErr &&
                SetRecordFieldValue(s, record, kFlag, flag) == noErr,
            "fields");
      Check(SaveNewRecord(table_) == noErr, "save");
    }
    UnloadCurrentRecord(table_);
    SelectAllRecords(table_);
  }
  void Stop() {
    app::RemoveEngineVariableServices();
    ClearSortCriteria(table_);
    GetEngineProcessGlobals().queryDestination = 0;
    StopEngineAndLanguage();
  }

  // Runs a routine with the slots a case builds; a language error stops the
  // run.
  void Call(void (*routine)(CommandArgs*, const CommandConstants&), SInt16 command,
            std::vector<CommandSlot> slots, const char* what) {
    Check(language::commands::test::CallRoutine(routine, command, std::move(slots), &frame_) == 0,
          what);
  }

  long ThreeLineQuery() {
    language::commands::test::CaseSlots v;
    Call(language::commands::Command277, 277,
         {v(TableParam(table_, kName)), v(OperatorParam(kOpGreaterOrEqual)), v(MakeText("m")),
          v(OperatorParam(kOpStar))},
         "query line 1");
    Call(language::commands::Command277, 277,
         {v(OperatorParam(kOpOr)), v(TableParam(table_, kPrice)),
          v(OperatorParam(kOpGreaterOrEqual)), v(MakeReal(900)), v(OperatorParam(kOpStar))},
         "query line 2");
    Call(language::commands::Command277, 277,
         {v(OperatorParam(kOpExcept)), v(TableParam(table_, kFlag)), v(OperatorParam(kOpEqual)),
          v(language::test::MakeBoolean(true))},
         "query line 3");
    return Count();
  }
  long TwoFieldSort() {
    language::commands::test::CaseSlots v;
    Call(language::commands::Command49, 49,
         {v(TableParam(table_, kName)), v(OperatorParam(kOpGreater)), v(TableParam(table_, kPrice)),
          v(OperatorParam(kOpLess))},
         "sort");
    return Count();
  }
  long IndexRange(SInt32 low, SInt32 high) {
    language::commands::test::CaseSlots v;
    Call(language::commands::Command64, 64,
         {v(TableParam(table_, kId)), v(OperatorParam(kOpRange)), v(MakeLongint(low)),
          v(MakeLongint(high))},
         "index range");
    return Count();
  }
  long DistinctDays() {
    language::commands::test::CaseSlots v;
    Call(language::commands::Command339, 339,
         {v(TableParam(table_, kDay)), v(VariableParam("days"))}, "distinct values");
    return ArrayCount("days");
  }
  long SelectionToArrayAndBack() {
    language::commands::test::CaseSlots v;
    Call(language::commands::Command647, 647, {v(TableParam(table_)), v(VariableParam("numbers"))},
         "selection to array");
    Call(language::commands::Command640, 640, {v(TableParam(table_)), v(VariableParam("numbers"))},
         "array to selection");
    return Count();
  }
  void SelectAll() { SelectAllRecords(table_); }

 private:
  void Index(SInt16 field) {
    SInt32 index = 0;
    FieldDescriptor f = OpenTableStructures().Structure(table_)->Field(field);
    Check(AddIndexHeader(table_, {field}, f.Type(), false, &index) == noErr, "index");
    f.SetFlags(UInt8(f.Flags() | kFieldIndexed));
    f.SetIndexNumber(SInt16(index));
  }
  long Count() { return SelectionCount(table_); }
  long ArrayCount(const char* name) { return Get(name).array.count; }

  SInt16 table_ = 0;
};

// SQLite's side: the same rows, names NOCASE, the same three indexes.
class LiteSide {
 public:
  LiteSide(const std::string& path, long cacheMegabytes, long records) : path_(path) {
    db_ = bench::OpenDurableSqlite(path, cacheMegabytes);
    Exec(db_,
         "CREATE TABLE customers(name TEXT COLLATE NOCASE, id INTEGER, price REAL, day INTEGER, "
         "flag INTEGER)");
    Exec(db_, "BEGIN");
    sqlite3_stmt* insert = bench::Prepare(db_, "INSERT INTO customers VALUES(?,?,?,?,?)");
    for (long i = 0; i < records; ++i) {
      const Row r = RowOf(i, records);
      sqlite3_bind_text(insert, 1, r.name.c_str(), int(r.name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 2, r.id);
      sqlite3_bind_double(insert, 3, r.price);
      sqlite3_bind_int(insert, 4, r.dayOffset);
      sqlite3_bind_int(insert, 5, r.flag ? 1 : 0);
      Check(sqlite3_step(insert) == SQLITE_DONE, "insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db_, "COMMIT");
    Exec(db_, "CREATE INDEX by_name ON customers(name)");
    Exec(db_, "CREATE INDEX by_id ON customers(id)");
    Exec(db_, "CREATE INDEX by_day ON customers(day)");
    Exec(db_, "CREATE TEMP TABLE numbers(n INTEGER PRIMARY KEY)");
  }
  ~LiteSide() { bench::CloseAndDeleteSqlite(db_, path_); }

  // The first column of every row of the statement, as numbers.
  std::vector<SInt64> Column(const char* sql) {
    sqlite3_stmt* statement = bench::Prepare(db_, sql);
    std::vector<SInt64> out;
    while (sqlite3_step(statement) == SQLITE_ROW) out.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return out;
  }
  long ThreeLineQuery() {
    return long(Column("SELECT rowid FROM customers WHERE (name >= 'm' OR price >= 900) "
                       "AND NOT flag = 1")
                    .size());
  }
  long TwoFieldSort() {
    return long(Column("SELECT rowid FROM customers ORDER BY name, price DESC").size());
  }
  long IndexRange(SInt32 low, SInt32 high) {
    const std::string sql = "SELECT rowid FROM customers WHERE id BETWEEN " + std::to_string(low) +
                            " AND " + std::to_string(high);
    return long(Column(sql.c_str()).size());
  }
  long DistinctDays() {
    return long(Column("SELECT DISTINCT day FROM customers ORDER BY day").size());
  }
  // The record numbers out, then back in as the rows they name: the numbers
  // go into a table keyed by them, which the rows are joined through.
  long SelectionToArrayAndBack() {
    const std::vector<SInt64> numbers = Column("SELECT rowid FROM customers");
    Exec(db_, "BEGIN");
    Exec(db_, "DELETE FROM numbers");
    sqlite3_stmt* insert = bench::Prepare(db_, "INSERT INTO numbers VALUES(?)");
    for (SInt64 n : numbers) {
      sqlite3_bind_int64(insert, 1, n);
      Check(sqlite3_step(insert) == SQLITE_DONE, "numbers");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db_, "COMMIT");
    return long(
        Column("SELECT customers.rowid FROM numbers JOIN customers ON customers.rowid = numbers.n")
            .size());
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

// Runs both sides' operation once untimed, then once timed each, our side
// after `prepare` (untimed: every record selected again in stored order, so
// a sort never starts from its own result); the two must find the same
// number of rows.
template <typename Prepare, typename Ours, typename Lite>
void Compare(const std::string& what, Prepare&& prepare, Ours&& ours, Lite&& lite) {
  prepare();
  const long warmOurs = ours();
  const long warmLite = lite();
  Check(warmOurs == warmLite, (what + ": both sides must find the same rows").c_str());
  prepare();
  Stopwatch oursWatch;
  ours();
  const Span oursSpan = oursWatch.Elapsed();
  Stopwatch liteWatch;
  lite();
  const Span liteSpan = liteWatch.Elapsed();
  bench::PrintCase(what, oursSpan, liteSpan);
}

}  // namespace

int main(int argc, char** argv) {
  // The application's strings, which the engine fixture opens.
  setenv("Q7_RESOURCE_FILE", Q7_RESOURCE_FILE, 0);
  setenv("Q7_SOURCE_DIR", Q7_SOURCE_DIR, 0);
  return bench::RunOnRecords(argc, argv, 100000, [](const bench::RecordsRun& run) {
    const long n = run.records;
    OurSide ours;
    ours.Start(n, run.cacheMegabytes);
    LiteSide lite(run.folder.Path() + "/command.sqlite", run.cacheMegabytes, n);
    std::printf("%s records, %ld MB cache on both sides\n", bench::Grouped(n).c_str(),
                run.cacheMegabytes);
    const SInt32 low = SInt32(n / 2);
    const SInt32 high = SInt32(n / 2 + n / 100);
    const auto all = [&] { ours.SelectAll(); };
    if (getenv("PROF64")) {
      for (int k = 0; k < 1000; ++k) ours.IndexRange(low, high);
      ours.Stop();
      return 0;
    }
    Compare(
        "three-line query (277)", all, [&] { return ours.ThreeLineQuery(); },
        [&] { return lite.ThreeLineQuery(); });
    Compare(
        "two-field sort (49)", all, [&] { return ours.TwoFieldSort(); },
        [&] { return lite.TwoFieldSort(); });
    Compare(
        "index range search (64)", all, [&] { return ours.IndexRange(low, high); },
        [&] { return lite.IndexRange(low, high); });
    Compare(
        "distinct values (339)", all, [&] { return ours.DistinctDays(); },
        [&] { return lite.DistinctDays(); });
    Compare(
        "selection to array and back (647 640)", all,
        [&] { return ours.SelectionToArrayAndBack(); },
        [&] { return lite.SelectionToArrayAndBack(); });
    ours.Stop();
    return 0;
  });
}
