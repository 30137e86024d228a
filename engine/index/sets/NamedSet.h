// Named sets: a record bitmap of one table kept under a name, in the
// NamedSetRecord layout that goes on the wire byte for byte (big-endian):
// link word at 0 (unused in memory), int32 stored position at 4, int16 table
// at 8, int32 bit count at 10, the name (length byte and at most 80
// characters) at 14, the bits from 96 (bit n in byte n / 8, value
// 1 << (n % 8)). Names with the interprocess prefix are shared; others
// belong to the running process. Records created inside a transaction
// (18,000,000 + k) go to the set's transaction copy, bit k. The empty name
// means "UserSet".
//
// The set calls answer 0 or a positive language code: 39 no such set, 35
// sets of different tables, 84 and 83 from CreateSetFromRecordList; -108
// when memory runs out. A set is sized before any bit is written.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

enum : SInt16 {
  kSetErrSetsOfDifferentTables = 35,
  kSetErrNoSuchSet = 39,
  kSetErrNamedSelectionMemory = 83,
  kSetErrSelectionMemory = 84,
};

constexpr SInt32 kNamedSetHeadSize = 96;
constexpr SInt32 kNamedSetEmptySize = 98;
enum : SInt32 {
  kNamedSetLink = 0,
  kNamedSetPosition = 4,
  kNamedSetTable = 8,
  kNamedSetBitCount = 10,
  kNamedSetName = 14,
};

// Head fields of a set record.
SInt32 NamedSetPosition(Handle set);
SInt16 NamedSetTable(Handle set);
SInt32 NamedSetBitCount(Handle set);
// Resizes the record for bits (new bits clear) and stores the count; the
// record keeps its bits on failure (-108).
[[nodiscard]] OSErr SizeNamedSet(Handle set, SInt32 bits);
// Zeroes the bits up to the smaller of the set's size and the table's records.
void ClearSetBits(Handle set, SInt16 table);

// The set in the list its name selects, or null.
// The sets of a process's own list (0: the program-wide list), newest
// first; the handles stay the list's.
std::vector<Handle> NamedSetList(SInt16 process);
Handle FindNamedSet(ConstStringPtr name);
// The set, created empty (98 bytes) and linked when absent; null when
// memory runs out.
Handle FindOrCreateNamedSet(ConstStringPtr name);
// Puts a set record at the head of the list its name selects (a set of the
// same name there is freed).
void LinkNamedSet(Handle set);
// Unlinks and frees a set record (not its transaction copy).
void DeleteNamedSet(Handle set);
// Deletes the set and its transaction copy; 39 when there is none.
SInt16 ClearNamedSet(ConstStringPtr name);

// Whether the record (-1: the current record of the set's table) is in the
// set; false with 39 in LastFileError when there is no such set.
bool IsRecordInNamedSet(ConstStringPtr name, SInt32 record);
// Bits set below min(set size, table's record numbers), plus the
// transaction copy's; 0 when there is no such set.
SInt32 CountRecordsInSet(ConstStringPtr name);

SInt16 CreateSetFromSelection(ConstStringPtr name, SInt16 table, SInt32 position);
SInt16 CreateEmptySet(ConstStringPtr name, SInt16 table);
// Adds (add 1) or removes (0) the table's current record, or the record at
// the current position when none is current; nothing for a set of another
// table. The set grows to the table's record numbers.
SInt16 AddRecordToSet(ConstStringPtr name, SInt16 table, SInt16 add);
// The set's records become its table's selection (ascending, then the
// transaction copy's records); *table 0 when there is no such set.
SInt16 UseSetAsSelection(ConstStringPtr name, SInt16* table, SInt32* position, SInt32* count);
// result = a op b (1 and, 2 or, 3 and not) over sets of one table.
SInt16 CombineSets(SInt16 operation, ConstStringPtr a, ConstStringPtr b, ConstStringPtr result);
SInt16 CopySet(ConstStringPtr source, ConstStringPtr destination);
// Mode 0: the numbers become the table's selection (position 0, current
// record released; 84 without memory); 1: a named selection of that name
// (83); 2: a named set (84).
SInt16 CreateSetFromRecordList(SInt16 table, ConstStringPtr name, SInt16 mode, SInt32 count,
                               const SInt32* records);
// Rebuilds the process's "LockedSet" of the table from the numbers.
SInt16 SetLockedSet(SInt16 table, const std::vector<SInt32>& records);
// Stores a set record received whole (link word ignored) under its name as
// the lists keep it, replacing a set of that name: in the list its name
// selects, or with `transactionCopy` as the running process's transaction
// copy of that name (its bits then number the transaction's records).
// Checks its table and that the bits it claims fit: -9972 bad table,
// paramErr for a record shorter than it claims.
[[nodiscard]] OSErr StoreNamedSetRecord(const UInt8* bytes, SInt32 size,
                                        bool transactionCopy = false);

// The set's transaction copy (bit k = record 18,000,000 + k), made empty
// when asked; null when there is none.
Handle TransactionSetCopy(ConstStringPtr name, bool create);
// A validated transaction's records join the sets: every bit k of the
// running process's transaction copies becomes the bit of
// finalNumber(table, 18,000,000 + k) in the set of the same name (an answer
// below 0 is dropped); the copies are freed then.
[[nodiscard]] OSErr ApplyTransactionSets(SInt32 (*finalNumber)(SInt16 table, SInt32 record));
// Frees the transaction copies of a process (its transaction ended), the
// sets of a process (its end), and the shared sets (quit).
void DisposeTransactionSets(SInt16 process);
void DisposeProcessNamedSets(SInt16 process);
void DisposeSharedNamedSets();
