/*
 * Keeps copies of record images in cache blocks, found by record number through a tree of three
 * 256-way levels for each table. StoreRecordInCache fills a slot, LookupRecordAddressCache answers
 * it, and a block the pool has purged counts as a miss and is cleared on the way. The pool calls
 * back into PurgeForPool when it wants memory, which can free blocks and tree nodes in the middle
 * of an allocation. RecordCacheBusyTable keeps that purge away from the table being worked on, so
 * code that holds a slot across an allocation must mark its table first.
 */
#include "engine/data/rat/RecordCache.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/CacheStatistics.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/ResetForTests.h"
#include "platform/Endian.h"

namespace {

using Leaf = std::array<Handle, 256>;
using Middle = std::array<std::unique_ptr<Leaf>, 256>;
using Top = std::array<std::unique_ptr<Middle>, 256>;

// Pins keep emptied tree nodes from being freed; they do not keep records. The position bits are
// shared by the tables, and count only for a table that is itself pinned.
struct Pins {
  std::vector<bool> tables;  // [table]
  std::bitset<256> first;
  std::bitset<256> second;
};

struct RecordCacheState {
  std::vector<std::unique_ptr<Top>> trees;  // [table - 1]
  Pins pins;
};
RecordCacheState gCache;

// A bit of byte 0 of a record block. Byte 1 holds the purge level, bytes 2 to 5 the big-endian
// length, and the image starts at byte 6.
constexpr UInt8 kMayNotRelease = 0x01;

// Marks the table busy for the life of the scope.
class BusyTable {
 public:
  // The former value is saved, not assumed to be 0, so that scopes can nest: a purge of one table
  // during a store into another gives the store its mark back.
  explicit BusyTable(SInt16 table) : saved_(RecordCacheBusyTable) { RecordCacheBusyTable = table; }
  ~BusyTable() { RecordCacheBusyTable = saved_; }

 private:
  SInt16 saved_;
};

bool TablePinned(SInt16 table) {
  return table >= 0 && std::size_t(table) < gCache.pins.tables.size() &&
         gCache.pins.tables[std::size_t(table)];
}

Handle* Slot(SInt32 record, SInt16 table, bool make) {
  // This limit also keeps record >> 16 within 0 to 255, the size of the top level.
  if (table < 1 || record < 0 || record >= kMaxRecordNumbers) return nullptr;
  if (gCache.trees.size() < size_t(table)) {
    if (!make) return nullptr;
    gCache.trees.resize(size_t(table));
  }
  std::unique_ptr<Top>& top = gCache.trees[size_t(table - 1)];
  if (!top) {
    if (!make) return nullptr;
    top = std::make_unique<Top>();
  }
  // Record 70,000 goes to 1 here (65,536, leaving 4,464), then to 17 (4,352), then to 112 in the
  // leaf.
  std::unique_ptr<Middle>& middle = (*top)[size_t(record >> 16)];
  if (!middle) {
    if (!make) return nullptr;
    middle = std::make_unique<Middle>();
  }
  std::unique_ptr<Leaf>& leaf = (*middle)[size_t((record >> 8) & 255)];
  if (!leaf) {
    if (!make) return nullptr;
    leaf = std::make_unique<Leaf>();
    leaf->fill(nullptr);
  }
  // The address stays good while other tables or leaves are added, as leaves do not move. It ends
  // when this leaf is freed by a purge.
  return &(*leaf)[size_t(record & 255)];
}

void ReleaseTree(Top& top) {
  for (auto& middle : top) {
    if (!middle) continue;
    for (auto& leaf : *middle) {
      if (!leaf) continue;
      for (Handle& h : *leaf) ReleaseCacheHandle(h);
    }
  }
}

bool Releasable(Handle h, UInt8 level) {
  // Tested first because a purged block has no bytes to look at; its handle can simply be cleared
  // away.
  if (IsCacheHandlePurged(h)) return true;
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  return !(p[0] & kMayNotRelease) && p[1] <= level;
}

// Purges one table's tree; answers the bytes released and adds to *total.
void PurgeTree(SInt16 table, UInt8 level, SInt32 limit, SInt32* total) {
  std::unique_ptr<Top>& top = gCache.trees[size_t(table - 1)];
  if (!top) return;
  const bool tablePinned = TablePinned(table);
  // The limit is tested after each block, so the total may pass it by part of one: with a limit of
  // 1,000 and blocks of 600, two go and the total is 1,200.
  for (std::size_t i = 0; i < 256 && *total < limit; ++i) {
    std::unique_ptr<Middle>& middle = (*top)[i];
    if (!middle) continue;
    for (std::size_t j = 0; j < 256 && *total < limit; ++j) {
      std::unique_ptr<Leaf>& leaf = (*middle)[j];
      if (!leaf) continue;
      for (Handle& h : *leaf) {
        if (!h || !Releasable(h, level)) continue;
        *total += SInt32(GetCacheBlockSize(h));
        ReleaseCacheHandle(h);
        h = nullptr;
        if (*total >= limit) break;
      }
      const bool empty = std::all_of(leaf->begin(), leaf->end(), [](Handle h) { return !h; });
      // An empty leaf stays only when the table and both positions are pinned. With first position
      // 1 and second 17, that is the leaf of records 69,888 to 70,143. The middle node below needs
      // just the table and the first position.
      if (empty && !(tablePinned && gCache.pins.first[i] && gCache.pins.second[j])) leaf.reset();
    }
    const bool empty = std::all_of(middle->begin(), middle->end(), [](auto& l) { return !l; });
    if (empty && !(tablePinned && gCache.pins.first[i])) middle.reset();
  }
}

// The pool's purge client: record caches give way before anything else.
SInt32 PurgeForPool(SInt32 bytes) { return PurgeTableRecordCache(0, 255, bytes); }

void RegisterWithPool() {
  // The flag outlives a reset of the cache, so the client is not added a second time.
  static bool registered = false;
  if (registered) return;
  registered = true;
  AddCachePurgeClient(PurgeForPool);
}

}  // namespace

Handle LookupRecordAddressCache(SInt32 record, SInt16 table) {
  Handle* slot = Slot(record, table, false);
  Handle h = slot ? *slot : nullptr;
  // The slot is cleared together with the release, so no later call finds the dead handle. The
  // lookup is then counted as a miss.
  if (h && IsCacheHandlePurged(h)) {
    ReleaseCacheHandle(h);
    *slot = h = nullptr;
  }
  CountCacheLookup(kLookupRecordAddress, h != nullptr);
  if (h) NoteCacheHandleUsed(h);
  return h;
}

void PrefetchCachedRecord(SInt32 record, SInt16 table, bool withData) {
  if (Handle* slot = Slot(record, table, false)) PrefetchCacheHandle(*slot, withData);
}

void StoreRecordInCache(SInt32 record, SInt16 table, const UInt8* image, SInt32 length) {
  RegisterWithPool();
  // The old copy goes first, even if no new one can be made: a failed store leaves the record
  // uncached, never with an outdated image. There is no error to report, since callers must cope
  // with a miss anyway.
  DropRecordFromCache(record, table);
  BusyTable busy(table);
  // The block first: making room may purge other tables' trees, never this one.
  Handle h = NewCacheHandle(Size(length) + 6, kCacheKindRecordData);
  if (!h) return;
  // The slot is looked up after the allocation, so no slot address is held while the pool may be
  // purging.
  Handle* slot = Slot(record, table, true);
  if (!slot) {
    ReleaseCacheHandle(h);
    return;
  }
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  p[0] = 0;
  p[1] = GetCacheHandlePurgeLevel(h);
  platform::WriteBE32(p + 2, UInt32(length));
  std::memcpy(p + 6, image, size_t(length));
  // Comes after the header and image are written, so the block is not offered for purging half
  // filled.
  MakeCacheHandlePurgeable(h);
  *slot = h;
}

void DropRecordFromCache(SInt32 record, SInt16 table) {
  Handle* slot = Slot(record, table, false);
  if (!slot || !*slot) return;
  BusyTable busy(table);
  ReleaseCacheHandle(*slot);
  *slot = nullptr;
}

void PurgeTableRecordCache(SInt16 table) {
  for (size_t i = 0; i < gCache.trees.size(); ++i) {
    // Releases the blocks whatever their marks or levels, and without regard to the busy table,
    // unlike the form with a limit. Pins survive for a single table and are cleared with table 0.
    if (table != 0 && size_t(table) != i + 1) continue;
    if (gCache.trees[i]) ReleaseTree(*gCache.trees[i]);
    gCache.trees[i].reset();
  }
  if (table == 0) {
    gCache = RecordCacheState{};
  }
}

SInt32 PurgeTableRecordCache(SInt16 table, UInt8 level, SInt32 limit) {
  SInt32 total = 0;
  for (SInt16 t = 1; t <= SInt16(gCache.trees.size()) && total < limit; ++t) {
    if (table != 0 && t != table) continue;
    // Skipping the busy table protects the slot its caller is working on. Marking each table while
    // it is purged keeps a nested purge out of the same tree.
    if (t == RecordCacheBusyTable) continue;
    BusyTable busy(t);
    PurgeTree(t, level, limit, &total);
  }
  return total;
}

bool SetCachedRecordReleasable(SInt32 record, SInt16 table, bool releasable) {
  // Goes through the ordinary lookup, so it counts as a lookup and as a use of the block.
  Handle h = LookupRecordAddressCache(record, table);
  if (!h) return false;
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  p[0] = releasable ? UInt8(p[0] & ~kMayNotRelease) : UInt8(p[0] | kMayNotRelease);
  // The mark is kept in two places that must agree: the block's own bit, read by Releasable, and
  // the pool's setting. A record stored again starts with the bit clear and must be marked anew.
  SetCacheHandleNotReleasable(h, !releasable);
  return true;
}

void PinRecordCacheTable(SInt16 table, bool pinned) {
  if (table < 0) return;
  if (gCache.pins.tables.size() <= std::size_t(table))
    gCache.pins.tables.resize(std::size_t(table) + 1);
  gCache.pins.tables[std::size_t(table)] = pinned;
}

void PinRecordCachePosition(SInt32 level, SInt32 position, bool pinned) {
  // Level 1 positions are record >> 16 and level 2 positions are (record >> 8) & 255; another
  // level changes nothing.
  if (position < 0 || position > 255) return;
  if (level == 1) gCache.pins.first[std::size_t(position)] = pinned;
  if (level == 2) gCache.pins.second[std::size_t(position)] = pinned;
}

SInt32 CountCachedRecords(SInt16 table) {
  if (table < 1 || size_t(table) > gCache.trees.size() || !gCache.trees[size_t(table - 1)])
    return 0;
  SInt32 n = 0;
  for (auto& middle : *gCache.trees[size_t(table - 1)]) {
    if (!middle) continue;
    for (auto& leaf : *middle) {
      if (!leaf) continue;
      // A purged block can stay in its slot until a lookup or purge clears it, so it is left out
      // of the count.
      for (Handle h : *leaf) n += h && !IsCacheHandlePurged(h);
    }
  }
  return n;
}

CacheFigures TableRecordCacheFigures(SInt16 table) {
  CacheFigures figures;
  if (table < 1 || size_t(table) > gCache.trees.size() || !gCache.trees[size_t(table - 1)])
    return figures;
  for (auto& middle : *gCache.trees[size_t(table - 1)]) {
    if (!middle) continue;
    for (auto& leaf : *middle) {
      if (!leaf) continue;
      for (Handle h : *leaf) AddCacheBlockFigures(&figures, h);
    }
  }
  return figures;
}

SInt32 CountRecordCachePages(SInt16 table) {
  if (table < 1 || size_t(table) > gCache.trees.size() || !gCache.trees[size_t(table - 1)])
    return 0;
  SInt32 n = 0;
  for (auto& middle : *gCache.trees[size_t(table - 1)]) {
    if (!middle) continue;
    // Counts middle nodes and leaves but not the top: a table with one cached record has 2.
    ++n;
    for (auto& leaf : *middle) n += leaf != nullptr;
  }
  return n;
}

namespace engine_rat {
void ResetForTests() {
  // Table 0 also clears the pins, so no pinned position carries over into the next test.
  PurgeTableRecordCache(0);
  ForgetRecordAddressTables(0);
  RecordCacheBusyTable = 0;
}
}  // namespace engine_rat
