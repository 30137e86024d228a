/*
 * Answers two separate questions: which blocks of each kind are in memory now, found by walking
 * the pool at every call, and how often lookups hit, kept in one counter array that
 * CountCacheLookup raises. CacheStatistics and AddressTableHitCounters only read that array and
 * arrange it in their two layouts. Contributors run after the pool walk and add to the same
 * record, and AddToCacheStatistics gives blocks outside the pool the same range test and header
 * size.
 */
#include "engine/data/base/CacheStatistics.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Counter {
  UInt32 hits = 0;
  UInt32 lookups = 0;
};
Counter gCounters[kLookupCategoryCount];
UInt32 gResets = 0;
// Filled by static initialisers of other modules: made on first use.
std::vector<CacheStatisticsContributor>& Contributors() {
  static std::vector<CacheStatisticsContributor> contributors;
  return contributors;
}

// A count of 0x80000000 or more shows as a negative number: 0xFFFFFFFF appears as -1.
SInt32 Word(UInt32 v) { return SInt32(v); }  // counters wrap as the words they are shown in

}  // namespace

void GetCacheStatistics(CacheKindStatistics* record, SInt32 minimum, SInt32 maximum) {
  std::memset(record, 0, sizeof *record);
  for (Handle h = CachePoolFirstBlock(); h; h = CachePoolNextBlock(h)) {
    const SInt32 total = SInt32(GetCacheBlockSize(h));
    if (total < minimum || total > maximum) continue;
    CacheKindFigures& f = record->kinds[GetCacheHandleKind(h)];
    f.blocks += 1;
    // The block size includes the header: a block of 100 data bytes arrives as 116, adding 100
    // here and 116 to the total.
    f.dataBytes += total - kCacheBlockHeaderSize;
    f.totalBytes += total;
  }
  // The bounds are passed on because nothing here checks what a contributor adds.
  for (CacheStatisticsContributor c : Contributors()) c(record, minimum, maximum);
}

void AddCacheStatisticsContributor(CacheStatisticsContributor contributor) {
  auto& all = Contributors();
  // A contributor registered twice would have its blocks counted twice.
  if (std::find(all.begin(), all.end(), contributor) == all.end()) all.push_back(contributor);
}

void AddToCacheStatistics(CacheKindStatistics* record, SInt16 kind, SInt32 dataBytes,
                          SInt32 minimum, SInt32 maximum) {
  const SInt32 total = dataBytes + kCacheBlockHeaderSize;
  // The kind is checked before it indexes the record; a block that fails any test is dropped
  // silently.
  if (kind < 0 || kind >= kCacheKindCount || total < minimum || total > maximum) return;
  CacheKindFigures& f = record->kinds[kind];
  f.blocks += 1;
  f.dataBytes += dataBytes;
  f.totalBytes += total;
}

void CountCacheLookup(CacheLookupCategory category, bool hit) {
  Counter& c = gCounters[category];
  ++c.lookups;
  if (hit) ++c.hits;
}

void ResetCacheLookupCounters() {
  for (Counter& c : gCounters) c = Counter{};
  ++gResets;
}

UInt32 CacheLookupResetCount() { return gResets; }

void AddCacheBlockFigures(CacheFigures* figures, Handle h) {
  if (!h || IsCacheHandlePurged(h)) return;
  const SInt32 size = SInt32(GetCacheBlockSize(h));
  if (size <= 0) return;
  figures->blocks += 1;
  figures->bytes += size;
}

CacheStatisticsCounters CacheStatistics() {
  CacheStatisticsCounters out{};
  // A copy, so that folding in the second path leaves the global counters as they were.
  Counter records = gCounters[kLookupRecordAddress];
  records.hits += gCounters[kLookupRecordAddressSecond].hits;
  records.lookups += gCounters[kLookupRecordAddressSecond].lookups;
  const Counter shown[5] = {records, gCounters[kLookupIndexPage],
                            gCounters[kLookupAddressTablePage], gCounters[kLookupIndexAddressTable],
                            gCounters[kLookupAllocationTable]};
  UInt32 hits = 0, lookups = 0;
  for (int i = 0; i < 5; ++i) {
    // Words 0 and 1 are kept for the totals: category 0 fills words 2 and 3, category 4 words 10
    // and 11.
    out.words[2 + 2 * i] = Word(shown[i].hits);
    out.words[3 + 2 * i] = Word(shown[i].lookups);
    hits += shown[i].hits;
    lookups += shown[i].lookups;
  }
  out.words[0] = Word(hits);
  out.words[1] = Word(lookups);
  return out;
}

AddressTableHitCounterPairs AddressTableHitCounters() {
  AddressTableHitCounterPairs out{};
  // Index pages are left out, so these totals can be lower than those of CacheStatistics; the two
  // record address paths stay apart.
  const CacheLookupCategory order[5] = {kLookupRecordAddress, kLookupRecordAddressSecond,
                                        kLookupAddressTablePage, kLookupIndexAddressTable,
                                        kLookupAllocationTable};
  UInt32 hits = 0, lookups = 0;
  for (int i = 0; i < 5; ++i) {
    const Counter& c = gCounters[order[i]];
    out.pairs[i + 1][0] = Word(c.hits);
    out.pairs[i + 1][1] = Word(c.lookups);
    hits += c.hits;
    lookups += c.lookups;
  }
  out.pairs[0][0] = Word(hits);
  out.pairs[0][1] = Word(lookups);
  return out;
}
