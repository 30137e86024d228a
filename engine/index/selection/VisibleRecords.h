// The record numbers of a table that the running process can see: the
// stored ones (0 up to the table's slot count) and, inside a transaction,
// the ones it created (18,000,000 up to 18,000,000 + its created count).
// Passes over "every record of a table" (queries, distinct values, relation
// walks) go through this range so a transaction's own new records take part
// and other processes never meet them.
#pragma once

#include "engine/data/base/EngineErrors.h"
#include "platform/MacTypes.h"

struct VisibleRecordRange {
  SInt32 stored = 0;   // slots 0 .. stored - 1
  SInt32 created = 0;  // transaction records 18,000,000 .. + created - 1

  SInt32 Count() const { return stored + created; }
  // The k-th number of the range (0 <= k < Count()).
  SInt32 At(SInt32 k) const;
  // Whether the number lies in the range (loops take the range once and ask this).
  bool Holds(SInt32 record) const {
    if (record >= kFirstTransactionRecord) return record - kFirstTransactionRecord < created;
    return record >= 0 && record < stored;
  }
};

// The range of a table for the running process (empty for a table out of range).
VisibleRecordRange VisibleRecordsOf(SInt16 table);

// True for a number of a record the running transaction created.
bool IsTransactionRecord(SInt32 record);
// True for a number the record layer can be asked about by the running
// process: a stored slot, or one of its transaction's new records.
bool IsVisibleRecordNumber(SInt16 table, SInt32 record);
