// What processes call to search an index: the current index's key lookup,
// value and range searches into the process's found-records bitmaps, and the
// transaction overlays those searches see through.
//
// Records created inside a transaction carry numbers from 18,000,000; a
// search marks them in a second bitmap (bit k for record 18,000,000 + k).
#pragma once

#include <functional>
#include <vector>

#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexOverlay.h"
#include "platform/MacTypes.h"

class TableStructure;

// The running process's search state.
struct IndexSearchState {
  std::vector<UInt8> foundRecords;             // bit n: record n
  std::vector<UInt8> foundTransactionRecords;  // bit k: record 18,000,000 + k
  SInt32 queryLimit = 0;                       // 0 or less: no limit
};
IndexSearchState& ProcessIndexSearch();

// The record of the first entry of the current index equal to *key, or -1,
// the running transaction's records included. -9972 is left in
// LastFileError for a table other than the index's. With copyBack an alpha
// key takes the stored key's text (its case and marks as saved).
SInt32 FindIndexKey(IndexKey* key, SInt16 table, bool copyBack);
// Marks every record whose key lies between low and high (inclusive; a
// final wildcard in an alpha bound: its prefix) in the found-records
// bitmaps, stopping at the query limit. The bitmaps are cleared first.
[[nodiscard]] OSErr SearchIndexByValue(SInt32 index, const IndexKey& low, const IndexKey& high);

// The query bounds the range search reads: one low and high pair per key
// type (alpha of at most 80 characters, real, date, 16-bit integer, 32-bit
// integer, and 8-byte integer); a single value sets both ends.
struct QueryBoundPair {
  IndexKey low, high;
};
struct QueryBoundValueSet {
  QueryBoundPair alpha, real, date, integer, longint, integer64;
};
QueryBoundValueSet& QueryBoundValues();
// The pair of QueryBoundValues that serves a field type (booleans share the
// integers', times the longints'); null for a type no index holds.
QueryBoundPair* QueryBoundsForType(UInt8 type);
// Searches the index of field `field` of `fields` (a table's or subtable's
// structure) between the bounds of the field's type, into the found-records
// bitmaps. The result, also left in LastFileError: -9951 when the field has
// no usable index, -9972 for a table out of range.
[[nodiscard]] OSErr SearchIndexRange(const TableStructure& fields, SInt16 field, SInt16 table);
// The table's records in the order of a field's index (descending when
// asked), at most limit of them (0 or less: all), the running transaction's
// view included. -9951 when the field has no usable index.
[[nodiscard]] OSErr CollectRecordsInIndexOrder(const TableStructure& fields, SInt16 field,
                                               bool descending, SInt32 limit,
                                               std::vector<SInt32>* records);

// Transactions: the running process is inside one when the installed test
// says so (the transaction layer installs it; none by default).
using TransactionActiveTest = bool (*)();
// Whether the running process is inside a transaction, as the index access asks it.
// app/ServerStartup.cpp installs it. Empty: never inside one.
struct IndexAccessHooks {
  TransactionActiveTest transactionActive = nullptr;
};
IndexAccessHooks& IndexTransactionHooks();
bool InIndexTransaction();
// The running process's overlay of an index (made when create is set).
IndexOverlay* TransactionIndexOverlay(SInt32 index, bool create);
// Validation: applies every overlay of the running process to the shared
// trees (with their marks) and drops them. The caller commits the journal
// step that holds the records, so both land together. renumber maps
// transaction record numbers to their final ones.
[[nodiscard]] OSErr ApplyTransactionIndexOverlays(const std::function<SInt32(SInt32)>& renumber);
[[nodiscard]] OSErr ApplyTransactionIndexOverlays(SInt16 process,
                                                  const std::function<SInt32(SInt32)>& renumber);
// The same with each index's table handed to renumber: transaction numbers
// (18,000,000 + k) are counted per table.
[[nodiscard]] OSErr ApplyTransactionIndexOverlaysOfTables(
    SInt16 process, const std::function<SInt32(SInt16 table, SInt32 record)>& renumber);
// The transaction layer's index hook: the same with the validation's map of
// transaction numbers to final ones.
[[nodiscard]] OSErr ApplyTransactionIndexOverlaysOfMap(
    SInt16 process, const std::vector<TransactionRenumbering>& map);
// Cancellation (and the end of a process): the overlays are dropped.
void DropTransactionIndexOverlays();
void DropTransactionIndexOverlays(SInt16 process);
