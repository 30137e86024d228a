/*
 * Joins a table's stored slots and the running transaction's created records into one range that
 * callers can count through.
 */
#include "engine/index/selection/VisibleRecords.h"

#include "engine/data/base/EngineErrors.h"
#include "engine/index/selection/RecordBitmap.h"

SInt32 VisibleRecordRange::At(SInt32 k) const {
  // With 10 stored, k = 9 is slot 9 and k = 11 is kFirstTransactionRecord + 1.
  return k < stored ? k : kFirstTransactionRecord + (k - stored);
}

VisibleRecordRange VisibleRecordsOf(SInt16 table) {
  VisibleRecordRange r;
  if (table <= 0) return r;
  r.stored = BitmapBitsForTable(table);
  r.created = BitmapBitsForTable(SInt16(-table));
  return r;
}

bool IsTransactionRecord(SInt32 record) { return record >= kFirstTransactionRecord; }

bool IsVisibleRecordNumber(SInt16 table, SInt32 record) {
  return record >= 0 && VisibleRecordsOf(table).Holds(record);
}
