// What the cache holds of each index, for the cache statistics: per index
// the pool blocks of its pages (its page cache directory and the cached
// pages, kinds 23 and 7) and of its page address table (the page-address
// directory and blocks, kinds 22 and 6), and its page lookups. An index
// whose tree was never opened holds nothing.
#pragma once

#include "engine/data/base/CacheStatistics.h"
#include "platform/MacTypes.h"

// The index pages figure of index n (1-based); zero out of range.
CacheFigures IndexPageCacheFigures(SInt32 index);
// The index address table figure of index n; none for an index of kind 5.
CacheFigures IndexAddressTableCacheFigures(SInt32 index);
// Index address tables the data file keeps: one per index header.
SInt32 IndexAddressTableCount();
// The exact whole-cache index pages figure: every index's, summed.
CacheFigures AllIndexPageCacheFigures();

// Page lookups of index n in the cache, the hits among them and the pages
// read from the file, since its tree opened or the cache lookup counters
// were last reset (ResetCacheLookupCounters).
struct IndexCacheCounters {
  SInt32 pageLookups = 0;
  SInt32 pageHits = 0;
  SInt32 pagesRead = 0;
};
IndexCacheCounters GetIndexCacheCounters(SInt32 index);
