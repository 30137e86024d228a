// What the cache knows about itself: the snapshot of the pool by block kind,
// and the one set of hit and lookup counters that the engine's lookups raise.
// The server window and the statistics items read the counters through two
// layouts: twelve words (totals, then five categories) and six pairs for the
// address tables.
#pragma once

#include "engine/data/base/CachePool.h"
#include "platform/MacTypes.h"

struct CacheKindFigures {
  SInt32 blocks;
  SInt32 dataBytes;
  SInt32 totalBytes;  // with the 16-byte headers
};
struct CacheKindStatistics {
  CacheKindFigures kinds[kCacheKindCount];
};
// Clears the record, then adds every block in use whose total size lies in
// minimum..maximum to its kind's entry, and what the contributors add.
void GetCacheStatistics(CacheKindStatistics* record, SInt32 minimum, SInt32 maximum);
// Cached structures the engine keeps outside the pool (the allocation bit
// tables) add their blocks through a contributor.
using CacheStatisticsContributor = void (*)(CacheKindStatistics* record, SInt32 minimum,
                                            SInt32 maximum);
void AddCacheStatisticsContributor(CacheStatisticsContributor contributor);
// Adds one block of `dataBytes` (plus the header) to a kind's entry when its
// total size lies in the range.
void AddToCacheStatistics(CacheKindStatistics* record, SInt16 kind, SInt32 dataBytes,
                          SInt32 minimum, SInt32 maximum);

// Lookup categories; each has one hit and one lookup counter.
enum CacheLookupCategory : SInt16 {
  kLookupRecordAddress = 0,    // the in-memory record address cache
  kLookupRecordAddressSecond,  // its second path
  kLookupIndexPage,            // index pages
  kLookupAddressTablePage,     // pages of the record address tables
  kLookupIndexAddressTable,    // pages of the index page address tables
  kLookupAllocationTable,      // pages of the allocation bitmaps
  kLookupCategoryCount
};
// Adds 1 to the category's lookups, and to its hits when hit.
void CountCacheLookup(CacheLookupCategory category, bool hit);
void ResetCacheLookupCounters();
// Goes up by one at every ResetCacheLookupCounters: counters kept elsewhere
// (per index) start again from 0 when the count they were made in is past.
UInt32 CacheLookupResetCount();

// A per-entity figure: the pool blocks of one structure (a table's records,
// an index's pages) and their bytes with the 16-byte headers.
struct CacheFigures {
  SInt32 blocks = 0;
  SInt32 bytes = 0;
};
// Adds h to the figures when it is a pool block that holds its data (not a
// platform handle, not purged); nil is ignored.
void AddCacheBlockFigures(CacheFigures* figures, Handle h);

// Twelve words: total hits, total lookups, then (hits, lookups) for records,
// index pages, address table pages, index address tables, allocation bitmaps.
struct CacheStatisticsCounters {
  SInt32 words[12];
};
CacheStatisticsCounters CacheStatistics();

// Six (hits, lookups) pairs: all address-table lookups, the record address
// cache, its second path, address table pages, index page address tables,
// allocation tables.
struct AddressTableHitCounterPairs {
  SInt32 pairs[6][2];
};
AddressTableHitCounterPairs AddressTableHitCounters();
