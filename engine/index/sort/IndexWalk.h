// The index walks that sorting, aggregates and distinct values share: the
// entries of a field's index in key order, restricted to the records of a
// bitmap, read under the index's access (BeginIndexAccess) with a yield
// between batches.
#pragma once

#include <functional>

#include "engine/index/sort/FieldKey.h"
#include "platform/MacTypes.h"

// The number of the usable index of a field of the table itself, or -1 when
// it has none (not indexed, index missing or damaged).
SInt16 UsableFieldIndex(SInt16 table, SInt16 field);

// The table and field of index number `index`; false when there is none.
bool IndexedField(SInt16 index, SInt16* table, SInt16* field);

// Visits the index entries of the field whose record's bit is set in
// `records` (null: every entry), in ascending or descending (key, record)
// order, with each entry's key; the visitor answers false to stop. -9970
// when the field has no usable index; the index layer's errors otherwise.
// With start the walk begins at that key (ascending: the first entry at or
// above it; descending: the last at or below).
// Inside a transaction the walk sees the process's own changes (its overlay):
// records it created (from 18,000,000) take part, filtered by
// transactionRecords (bit k: record 18,000,000 + k; null with a non-null
// records: left out).
using IndexEntryVisitor = std::function<bool(const FieldKey& key, SInt32 record)>;
[[nodiscard]] OSErr WalkFieldIndex(SInt16 table, SInt16 field, bool ascending, Handle records,
                                   const IndexEntryVisitor& visit, const FieldKey* start = nullptr,
                                   Handle transactionRecords = nullptr);

// Keys between the index's page form and FieldKey (same type).
struct IndexKey;
void FieldKeyFromIndexKey(UInt8 type, const UInt8* bytes, FieldKey* key);
// False for a type no index holds (text).
bool IndexKeyFromFieldKey(const FieldKey& key, IndexKey* out);
