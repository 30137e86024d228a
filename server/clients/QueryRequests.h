// The query, sort, relation and aggregate requests: a client fills a
// table's current selection in its process on the server from criterion
// lines, from another table's selection through the relations, orders it,
// and computes sums, averages, minimums and maximums over it. Full clients
// get the counts of 35, 97 and 122 as bare messages, and nothing for a sort
// or a relation through one field that ran. Distinct values go to full
// clients as a byte length heading the data in one message. A query by an
// indexed value (184) reads its field and value through a handle buffer.
#pragma once

#include "engine/index/sort/FieldKey.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace server {

// Request codes.
enum : SInt16 {
  kQueryRequest = 35,
  kSortRequest = 36,
  kRelateThroughFieldRequest = 93,
  kDistinctValuesRequest = 94,
  kQueryInSelectionRequest = 97,
  kSumRequest = 103,
  kAverageRequest = 104,
  kMinimumRequest = 105,
  kMaximumRequest = 106,
  kRelateSelectionRequest = 122,
  kDistinctArrayRequest = 166,
  kIndexedValueQueryRequest = 184,
};

// The counts of 35 and 97: found count, count of record numbers, selection
// count, change counter.
inline constexpr SInt32 kQueryCountsBytes = 16;
// The counts of 122: selection count, count of record numbers, change counter.
inline constexpr SInt32 kRelateCountsBytes = 12;
// The head of 35, 97 and 36: int16 line count, int16 table.
inline constexpr SInt32 kQueryHeadBytes = 4;
// The body of 103 to 106: int16 field, int16 table, 10-byte start value,
// int32 record left out (-1 none).
inline constexpr SInt32 kAggregateBodyBytes = 18;
// A sort line asks for a descending level with this byte at 4.
inline constexpr UInt8 kDescendingSortByte = 5;

// The query of 35 and 97 without its wire: the lines (reals still 80-bit,
// converted here) and extras in handles the caller keeps, `count` lines
// already checked against the structure. With `intoSelection` the found
// records become the selection whatever the process's query destination,
// which is put back afterwards; `inSelection` searches the selection only.
// On success *counts holds the 16 bytes of the answer: the found count (the
// count the query left when the destination is a count, -1 taken as 0, else
// the selection count), the count of record numbers, the selection count and
// the change counter. Answers the engine's error.
[[nodiscard]] OSErr RunClientQuery(SInt16 table, bool intoSelection, bool inSelection, Handle lines,
                                   Handle extras, SInt32 count, UInt8 counts[kQueryCountsBytes]);

void ServeQuery();
void ServeQueryInSelection();
void ServeSort();
void ServeRelateThroughField();
void ServeRelateSelection();
void ServeAggregate();
void ServeDistinctValues();
void ServeDistinctArray();
void ServeIndexedValueQuery();

// 184's body: a field reference of eight int16 words (field, table, path
// count, five path entries; only the first two count here), then one
// language value as a handle buffer encodes it.
inline constexpr SInt32 kIndexedValueFieldRefBytes = 16;
// 184's answer: the int32 found count when the query destination is a
// count, else this.
inline constexpr SInt32 kIndexedValueNoCount = -1;

// 184 without its wire: selects the records whose indexed field equals the
// key into the process's query destination. *found is the count the query
// left when the destination is a count (-1 when it left none), else -1.
// Answers the engine's error (-9951 for a field without a usable index).
[[nodiscard]] OSErr RunIndexedValueQuery(SInt16 table, SInt16 field, const FieldKey& key,
                                         SInt32* found);

// The language value of 184 as a key of the field's type: -9966 when the value cannot stand for a
// value of that type. app/QueryRequestServices.cpp installs it. Empty: every value answers -9966.
struct QueryRequestHooks {
  OSErr (*valueToKey)(const LangValue& value, UInt8 fieldType, FieldKey* key) = nullptr;
};
QueryRequestHooks& CurrentQueryRequestHooks();

void InstallQueryRequests();

}  // namespace server
