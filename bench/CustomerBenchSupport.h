// The table of customers that record_bench and query_bench fill on both
// sides: five fields every row has (a name, an id, a price, a date and a
// flag) and a sixth of the benchmark's own, a text memo or a longint
// quantity. Ours is stored through the record layer with the journal's
// group commit every batch; SQLite's by one prepared INSERT with a COMMIT
// every batch, as an application would.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/SqliteBenchSupport.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Memory.h"

namespace bench {

// What the sixth field holds.
enum class CustomerSixth { kMemo, kQuantity };

struct CustomerRow {
  std::string name;
  SInt32 id = 0;
  double price = 0;
  SInt16 day = 1, month = 1, year = 1950;
  bool flag = false;
  std::string memo;  // the sixth field of kMemo
  SInt32 qty = 0;    // the sixth field of kQuantity
};
// Draws the five common fields of row i from `rng`, in the order every
// benchmark's rows take them (the name one of `names`); the sixth is the
// caller's to draw next.
inline void DrawCustomerRow(std::mt19937& rng, long i, UInt32 names, CustomerRow* row) {
  row->name = "customer " + std::to_string(rng() % names);
  row->id = SInt32(i);
  row->price = double(rng() % 100000) / 100.0;
  row->day = SInt16(1 + rng() % 28), row->month = SInt16(1 + rng() % 12),
  row->year = SInt16(1950 + rng() % 70);
  row->flag = rng() & 1;
}

// Row i of a run (a stored list, or rows made one at a time).
using CustomerRowAt = std::function<const CustomerRow&(long)>;

enum : SInt16 {
  kCustomerName = 1,
  kCustomerId,
  kCustomerPrice,
  kCustomerDay,
  kCustomerFlag,
  kCustomerSixth,
};

// Our table's fields, in that order.
inline std::unique_ptr<TableStructure> CustomerStructure(CustomerSixth sixth) {
  auto table = std::make_unique<TableStructure>();
  table->AddField("Name", kFieldAlpha);
  table->Field(kCustomerName).SetAlphaLength(30);
  table->AddField("Id", kFieldLongint);
  table->AddField("Price", kFieldReal);
  table->AddField("Day", kFieldDate);
  table->AddField("Flag", kFieldBoolean);
  if (sixth == CustomerSixth::kMemo)
    table->AddField("Memo", kFieldText);
  else
    table->AddField("Qty", kFieldLongint);
  return table;
}

// Sets every field of the record in `b` from the row.
inline void FillCustomerRecord(const TableStructure& s, RecordBuffer& b, const CustomerRow& r,
                               CustomerSixth sixth) {
  FieldValue v;
  v.alpha[0] = UInt8(r.name.size());
  std::memcpy(v.alpha + 1, r.name.data(), r.name.size());
  CheckErr(SetRecordFieldValue(s, b, kCustomerName, v), "SetRecordFieldValue");
  v.longValue = r.id;
  CheckErr(SetRecordFieldValue(s, b, kCustomerId, v), "SetRecordFieldValue");
  v.real = r.price;
  CheckErr(SetRecordFieldValue(s, b, kCustomerPrice, v), "SetRecordFieldValue");
  v.day = r.day, v.month = r.month, v.year = r.year;
  CheckErr(SetRecordFieldValue(s, b, kCustomerDay, v), "SetRecordFieldValue");
  v.word = r.flag;
  CheckErr(SetRecordFieldValue(s, b, kCustomerFlag, v), "SetRecordFieldValue");
  if (sixth == CustomerSixth::kQuantity) {
    v.longValue = r.qty;
    CheckErr(SetRecordFieldValue(s, b, kCustomerSixth, v), "SetRecordFieldValue");
    return;
  }
  Handle memo = NewHandle(Size(r.memo.size()));
  std::memcpy(*memo, r.memo.data(), r.memo.size());
  v.handle = memo;
  const OSErr err = SetRecordFieldValue(s, b, kCustomerSixth, v);
  DisposeHandle(memo);
  CheckErr(err, "SetRecordFieldValue");
}

// Waits until everything committed so far is durable (the journal's sync),
// then runs the checkpoint the server's flush process would be
// woken for once the dirty blocks took their share of the pool.
inline void MakeCommitsDurable() {
  CheckErr(WaitForDurableCommit(RunningProcessLastCommit()), "durable commit");
  CheckpointWhenDue(true);
}

// Saves rows 0 .. n-1 as new records of table t of the open data file, made
// durable every `batch` saves and at the end.
inline void InsertCustomerRecords(SInt16 t, long n, const CustomerRowAt& rowAt, CustomerSixth sixth,
                                  long batch) {
  const TableStructure& s = *OpenTableStructures().Structure(t);
  TableState* state = GetTableState(t);
  for (long i = 0; i < n; ++i) {
    CheckErr(GotoRecord(kNewCurrentRecord, t), "new record");
    FillCustomerRecord(s, *state->record, rowAt(i), sixth);
    const OSErr err = SaveNewRecord(t);
    if (err != noErr) CheckErr(err, ("save of new record " + std::to_string(i)).c_str());
    if ((i + 1) % batch == 0) MakeCommitsDurable();
  }
  UnloadCurrentRecord(t);
  MakeCommitsDurable();
}

// SQLite's table: row i at rowid i, the id as cid.
inline std::string CustomerSqliteSchema(CustomerSixth sixth) {
  return std::string(
             "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, cid INTEGER, price "
             "REAL, day INTEGER, month INTEGER, year INTEGER, flag INTEGER, ") +
         (sixth == CustomerSixth::kMemo ? "memo TEXT)" : "qty INTEGER)");
}
constexpr const char* kCustomerInsertSql = "INSERT INTO customers VALUES(?,?,?,?,?,?,?,?,?)";

// Inserts rows 0 .. n-1 through `ins` (kCustomerInsertSql prepared), with a
// COMMIT every `batch` rows and at the end.
inline void InsertCustomerRows(sqlite3* db, sqlite3_stmt* ins, long n, const CustomerRowAt& rowAt,
                               CustomerSixth sixth, long batch) {
  Exec(db, "BEGIN");
  for (long i = 0; i < n; ++i) {
    const CustomerRow& r = rowAt(i);
    sqlite3_bind_int64(ins, 1, sqlite3_int64(i));
    sqlite3_bind_text(ins, 2, r.name.data(), int(r.name.size()), SQLITE_STATIC);
    sqlite3_bind_int(ins, 3, r.id);
    sqlite3_bind_double(ins, 4, r.price);
    sqlite3_bind_int(ins, 5, r.day);
    sqlite3_bind_int(ins, 6, r.month);
    sqlite3_bind_int(ins, 7, r.year);
    sqlite3_bind_int(ins, 8, r.flag);
    if (sixth == CustomerSixth::kMemo)
      sqlite3_bind_text(ins, 9, r.memo.data(), int(r.memo.size()), SQLITE_STATIC);
    else
      sqlite3_bind_int(ins, 9, r.qty);
    Check(sqlite3_step(ins) == SQLITE_DONE, "insert");
    sqlite3_reset(ins);
    if ((i + 1) % batch == 0) {
      Exec(db, "COMMIT");
      Exec(db, "BEGIN");
    }
  }
  Exec(db, "COMMIT");
}

}  // namespace bench
