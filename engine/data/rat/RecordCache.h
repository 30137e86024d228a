// The record cache of a table: recently read or written stored records, by
// record number, in a three-level tree of 256-entry pages (one level per
// byte of the 24-bit number, most significant first). A leaf is a cache-pool
// block (kind 11) holding the cached stored data: a 6-byte prefix (byte 0:
// flags, bit 0 set when the block may not be released; byte 1: its purge
// level; int32 image length), then the record image exactly as stored.
// Leaves are clean copies, so the pool may drop them under memory pressure;
// a dropped leaf is a miss.
//
// Purges walk a table's tree in ascending record order. Pin bitmaps (tables,
// first-level and second-level positions) keep empty pages: a page stays
// while every mark on its path is set. The busy table is the one whose tree
// is being changed at that moment; no purge touches it.
#pragma once

#include "engine/data/base/CacheStatistics.h"
#include "platform/MacTypes.h"

// The table whose tree is being changed (0 none).
inline SInt16 RecordCacheBusyTable = 0;

// The cached stored data of a record (prefix and image), or null; counts the
// lookup for the cache statistics. The block stays valid until the next
// cache-pool allocation.
Handle LookupRecordAddressCache(SInt32 record, SInt16 table);
// A hint for a record about to be read from the cache, some reads ahead:
// first (withData false) its handle's bookkeeping, later its data. Counts
// nothing and changes nothing.
void PrefetchCachedRecord(SInt32 record, SInt16 table, bool withData);
// Keeps a copy of a record's image (replacing an older one); nothing is kept
// when the pool has no room.
void StoreRecordInCache(SInt32 record, SInt16 table, const UInt8* image, SInt32 length);
// Forgets a record's cached data.
void DropRecordFromCache(SInt32 record, SInt16 table);
// Forgets every cached record of a table (0: of every table), pins and all:
// what closing the data file does.
void PurgeTableRecordCache(SInt16 table);
// Releases, in ascending record order, the cached records of a table (0:
// every table) whose block may be released and whose purge level is at most
// `level`, until at least `limit` bytes (blocks with their headers) are
// released; pages left empty go too unless pinned. Nothing for the busy
// table. Answers the bytes released.
SInt32 PurgeTableRecordCache(SInt16 table, UInt8 level, SInt32 limit);
// Marks a cached record's block as one that may not be released (byte 0 bit
// 0, and the pool keeps it too), or releasable again. False when the record
// is not cached.
bool SetCachedRecordReleasable(SInt32 record, SInt16 table, bool releasable);
// Pin marks: a table, and first-level (record >> 16) and second-level
// ((record >> 8) & 255) positions.
void PinRecordCacheTable(SInt16 table, bool pinned);
void PinRecordCachePosition(SInt32 level, SInt32 position, bool pinned);
// Cached records of a table (tests and statistics).
SInt32 CountCachedRecords(SInt16 table);
// Pages of a table's tree that exist (middle and leaf pages; tests).
SInt32 CountRecordCachePages(SInt16 table);
// The pool blocks of a table's cached records (the tree's own pages are
// not pool blocks).
CacheFigures TableRecordCacheFigures(SInt16 table);
