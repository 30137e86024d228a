// Program-wide state of the data file's tables that the request handlers and
// the end of a process read: record slots, record counts, sequence numbers,
// the structure-changed flags and the busy marks. Values stored in the data
// file (slots, deleted-chain head, next sequence number) live only in the
// table header block, so memory and file never hold two versions of them;
// what is not stored (record counts, flags) is kept here in host order.
#pragma once

#include <array>
#include <vector>

#include "platform/MacTypes.h"

// Number of tables in the table header block (0 when no data file is open).
SInt32 DataTableCount();
// A table's 32-byte entry in the table header block (big-endian, offsets
// kTbl... of DataFile.h), or null when the table is out of range. Whoever
// changes it marks it dirty (MarkDataTableHeaderDirty).
UInt8* DataTableEntry(SInt16 table);
// Record slots of a table: its record numbers run from 0 to the count - 1.
// 0 for a table number out of range.
SInt32 RecordSlotCount(SInt16 table);
// Sets the slot count (never negative) and marks the table's entry changed.
[[nodiscard]] OSErr SetRecordSlotCount(SInt16 table, SInt32 slots);

// Sets the head of a table's deleted-record chain and marks its entry changed
// (GetDeletedRecordChainHead reads it).
[[nodiscard]] OSErr SetDeletedRecordChainHead(SInt16 table, SInt32 record);

// A table's in-memory descriptor: the record count, counted when the file is
// opened and kept by every save and deletion.
struct TableDescriptor {
  SInt32 recordCount = 0;
  bool counted = false;  // recordCount holds the live records
};
// The descriptor of a table (1-based), or null when out of range.
TableDescriptor* GetTableDescriptor(SInt16 table);
// Changes a table's record count by delta, never below 0; -9972 when the
// table is out of range.
[[nodiscard]] OSErr AdjustTableRecordCount(SInt16 table, SInt32 delta);
// Makes one descriptor per table of the table header block, counts 0.
void ResetTableDescriptors();
// Adds descriptors (and structure counters) for tables added since, keeping
// those of the existing tables.
void GrowTableDescriptors();

// The table's sequence counter (request 88 and every new record): the next
// number, stored at byte 16 of its table header entry.
SInt32 GetNextSequenceNumber(SInt16 table);
// Answers the next number and advances the counter (marks the entry
// changed); -9972 in *err and 0 answered when the table is out of range. The
// counter stops at the largest int32 rather than wrapping to negatives.
SInt32 TakeNextSequenceNumber(SInt16 table, OSErr* err = nullptr);
// Sets the next number (the structure editor's reset, a restore).
[[nodiscard]] OSErr SetNextSequenceNumber(SInt16 table, SInt32 next);
// Gives a drawn number back: only when the counter still stands at
// number + 1 (no later number was drawn) is it stepped back, and the
// structure-changed flags raised. True when it was given back. The end of a
// process and a cancelled transaction both give back this way.
bool GiveBackSequenceNumber(SInt16 table, SInt32 number);
// Told of every number TakeNextSequenceNumber draws (the transaction layer
// keeps those of a transaction, to give them back when it is cancelled).
using SequenceNumberDrawnHook = void (*)(SInt16 table, SInt32 number);
// Who hears that a sequence number was drawn: engine/data/txn/Transactions.cpp installs it, so a
// cancelled transaction can give its numbers back. Empty: nobody.
struct TableGlobalsHooks {
  SequenceNumberDrawnHook sequenceNumberDrawn = nullptr;
};
TableGlobalsHooks& TableHooks();

// Table information as request 88 and the statistics see it.
struct TableInfo {
  SInt32 sequenceCounter = 0;  // the next sequence number
  SInt32 recordNumbers = 0;    // record slots of the table
};
// -9972 when the table is out of range.
[[nodiscard]] OSErr GetTableInfo(SInt16 table, TableInfo* info);

// The two structure-changed flags and each table's structure change counter,
// which the end of a process compares with its own copies.
struct StructureChangedFlags {
  bool structureChanged = false;
  bool tablesChanged = false;
  std::vector<SInt32> tableSequence;  // [table - 1]
};
extern StructureChangedFlags gStructureChanged;
// Raises both flags and advances the table's counter (table 0: flags only).
void NoteStructureChanged(SInt16 table);

// The data file's busy marks: 2,728 words cleared at start-up and at quit.
constexpr SInt32 kBusyMarkWords = 2728;
extern std::array<UInt16, kBusyMarkWords> gDataFileBusyMarks;
void ClearDataFileBusyMarks();
