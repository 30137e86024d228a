// The record cache of a table: recently read or written stored records, by
// record number, in a three-level tree of 256-entry pages (one level per
// byte of the 24-bit number). A leaf is a cache-pool block (kind 11) holding
// the cached stored data: a 6-byte prefix (int16 flags and purge level,
// int32 image length), then the record image exactly as stored. Leaves are
// clean copies, so the pool may drop them under memory pressure; a dropped
// leaf is a miss.
#pragma once

#include "platform/MacTypes.h"

// The cached stored data of a record (prefix and image), or null; counts the
// lookup for the cache statistics. The block stays valid until the next
// cache-pool allocation.
Handle LookupRecordAddressCache(SInt32 record, SInt16 table);
// Keeps a copy of a record's image (replacing an older one); nothing is kept
// when the pool has no room.
void StoreRecordInCache(SInt32 record, SInt16 table, const UInt8* image, SInt32 length);
// Forgets a record's cached data.
void DropRecordFromCache(SInt32 record, SInt16 table);
// Forgets every cached record of a table (0: of every table).
void PurgeTableRecordCache(SInt16 table);
// Cached records of a table (tests and statistics).
SInt32 CountCachedRecords(SInt16 table);
