// Searches over one B-tree: a value or a range of values, the at-sign
// prefix form of alpha values, and the whole tree in either order. Results
// go to a RecordSink, so the caller decides where they land (a selection
// bitmap, a list, a count); the search itself never allocates per record.
//
// Bounds are inclusive at both ends. An alpha bound that ends with the
// wildcard (the at sign) stands for every key beginning with the text before
// it: as the low bound it means "from the prefix", as the high bound "up to
// the last key with that prefix". A wildcard elsewhere in a bound is an
// ordinary character (keys are ordered with no wildcard).
#pragma once

#include <functional>
#include <vector>

#include "engine/index/btree/BTree.h"
#include "engine/index/btree/IndexKey.h"
#include "framework/system/SortOrder.h"

// Receives each record found; answers false to stop the search.
using RecordSink = std::function<bool(SInt32 record)>;

struct IndexSearchResult {
  SInt32 found = 0;      // records given to the sink
  bool limited = false;  // the limit (or the sink) stopped the walk
};

// Every record whose key lies between low and high (null: open at that end),
// in ascending key order (ties by record number); at most `limit` records
// when limit is above 0.
[[nodiscard]] OSErr SearchTreeRange(const BTree& tree, const IndexKey* low, const IndexKey* high,
                                    SInt32 limit, const RecordSink& sink,
                                    IndexSearchResult* result = nullptr);
// The same over any ascending walk of entries of keyType (a tree seen
// through a transaction's overlay, for one).
using AscendingWalk =
    std::function<OSErr(const UInt8* low, SInt32 lowRecord, const BTree::Visitor& visit)>;
[[nodiscard]] OSErr SearchWalkRange(const AscendingWalk& walk, UInt8 keyType, const IndexKey* low,
                                    const IndexKey* high, SInt32 limit, const RecordSink& sink,
                                    IndexSearchResult* result = nullptr);
// Entries a walk visits between two yields.
constexpr SInt32 kIndexWalkChunk = 4096;
// Whole walks that yield every kIndexWalkChunk entries (nothing pinned
// meanwhile) and resume at the next entry by its key and record.
[[nodiscard]] OSErr WalkIndexAscending(const AscendingWalk& walk, UInt8 keyType, const UInt8* low,
                                       SInt32 lowRecord, const BTree::Visitor& visit);
[[nodiscard]] OSErr WalkIndexDescending(const BTree& tree, const UInt8* high, SInt32 highRecord,
                                        const BTree::Visitor& visit);
// The records equal to a value (a final wildcard in an alpha value: its prefix).
[[nodiscard]] OSErr SearchTreeValue(const BTree& tree, const IndexKey& value, SInt32 limit,
                                    const RecordSink& sink, IndexSearchResult* result = nullptr);
// Every record in index order; descending walks from the last key.
[[nodiscard]] OSErr WalkTreeInOrder(const BTree& tree, bool descending, SInt32 limit,
                                    const RecordSink& sink, IndexSearchResult* result = nullptr);

// True when an alpha key value ends with the wildcard (and is more than it).
bool IsWildcardPrefix(const IndexKey& key);
// The character that, last in an alpha value, makes a search match every key
// beginning with the text before it.
inline constexpr UInt8 QueryWildcard = kWildcardChar;

// Selection bitmaps: bit n is bit n % 8 of byte n / 8. Marks a record,
// growing the bitmap as needed; negative numbers are ignored.
void MarkRecordInBitmap(std::vector<UInt8>* bitmap, SInt32 record);
bool RecordInBitmap(const std::vector<UInt8>& bitmap, SInt32 record);
