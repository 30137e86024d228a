#include "engine/data/base/CachePool.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Assert.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace {

constexpr SInt32 kUnit = 16;  // blocks are laid out in 16-byte units
constexpr SInt32 kSizeClasses = 32;
constexpr SInt32 kMinFreeExtent = 32;  // a header and the two free-list links
constexpr SInt32 kNone = -1;
constexpr std::size_t kBytesPerMasterPointer = 256;

struct FreeLinks {
  SInt32 next;
  SInt32 prev;
};

// Per-entry arrays start zeroed and untouched: a large pool's tables take
// memory only for the entries that were used (calloc hands over fresh pages
// without writing them).
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using EntryArray = std::unique_ptr<T[], FreeDeleter>;
template <typename T>
EntryArray<T> MakeEntryArray(SInt32 count) {
  return EntryArray<T>(static_cast<T*>(std::calloc(std::size_t(count), sizeof(T))));
}

struct Pool {
  char* arena = nullptr;
  std::size_t arenaBytes = 0;
  bool ownsArena = false;
  Ptr* masters = nullptr;  // the master pointer table
  SInt32 entryCount = 0;
  char* region = nullptr;  // the blocks; a sentinel header follows regionUnits
  SInt32 regionUnits = 0;
  // Entries released for reuse; those from freshEntries on were never used.
  std::vector<SInt32> freeEntries;
  SInt32 freshEntries = 0;
  EntryArray<UInt8> entryLive;
  EntryArray<SInt32> addresses;
  EntryArray<UInt32> changeCounts;
  EntryArray<UInt8> referenced;
  EntryArray<UInt64> oldestUnwritten;
  // The dirty blocks, linked through their entries, so that the flush and
  // the journal visit them without a walk over the whole pool.
  EntryArray<SInt32> dirtyNext;  // meaningful only for entries in the list
  EntryArray<SInt32> dirtyPrev;
  SInt32 dirtyHead = -1;
  SInt32 dirtyTail = -1;
  // The walk over the dirty blocks (CachePoolBeginDirtyWalk): the next one
  // it visits and the last, kept in place as blocks leave the list.
  SInt32 walkNext = -1;
  SInt32 walkLast = -1;
  std::size_t dirtyBytes = 0;  // extents of the dirty blocks, headers included
  SInt32 freeHeads[kSizeClasses];
  UInt32 listedClasses = 0;  // bit c: freeHeads[c] holds a block
  std::size_t freeBytes = 0;
  std::size_t usedBytes = 0;
  std::size_t lowLimit = 0;
  std::size_t highLimit = 0;
  SInt32 clockHand = 0;
  SInt32 dirtyBlocks = 0;
  UInt32 changeClock = 0;  // change counts come from here, so a reused entry never matches
};

Pool gPool;
// Memory the shell set aside for the pool (SetCacheMemory).
struct CacheMemoryGrant {
  void* base = nullptr;
  std::size_t size = 0;
  bool resident = false;  // made resident when obtained
};
CacheMemoryGrant gMemory;

// What other layers installed to be called by the pool.
struct CachePoolCalls {
  std::vector<CachePurgeClient> purgeClients;
  CachePurgeClient secondIconCachePurge = nullptr;
  CacheCheckpointCall checkpoint = nullptr;
  CacheReleaseObserver releaseObserver = nullptr;
};
CachePoolCalls gCalls;

UInt32 gGeneration = 0;

OSErr Result(OSErr err) {
  platform::gProcessGlobals.lastFileError = err;
  return err;
}

// Appended, so the walk meets blocks in the order they became dirty: new
// records in the order of their addresses.
void LinkDirty(SInt32 e, SInt32 extent) {
  gPool.dirtyBytes += std::size_t(extent);
  gPool.dirtyNext[std::size_t(e)] = kNone;
  gPool.dirtyPrev[std::size_t(e)] = gPool.dirtyTail;
  if (gPool.dirtyTail != kNone)
    gPool.dirtyNext[std::size_t(gPool.dirtyTail)] = e;
  else
    gPool.dirtyHead = e;
  gPool.dirtyTail = e;
  ++gPool.dirtyBlocks;
}

void UnlinkDirty(SInt32 e, SInt32 extent) {
  const SInt32 next = gPool.dirtyNext[std::size_t(e)], prev = gPool.dirtyPrev[std::size_t(e)];
  gPool.dirtyBytes -= std::size_t(extent);
  // A walk keeps its place: past a block that leaves before it is visited,
  // and short of the last one when that one leaves first.
  if (e == gPool.walkNext) {
    gPool.walkNext = e == gPool.walkLast ? kNone : next;
    if (e == gPool.walkLast) gPool.walkLast = kNone;
  } else if (e == gPool.walkLast) {
    gPool.walkLast = prev;
  }
  if (prev != kNone)
    gPool.dirtyNext[std::size_t(prev)] = next;
  else
    gPool.dirtyHead = next;
  if (next != kNone)
    gPool.dirtyPrev[std::size_t(next)] = prev;
  else
    gPool.dirtyTail = prev;
  --gPool.dirtyBlocks;
}

SInt32 RoundUp(SInt64 bytes) { return SInt32((bytes + kUnit - 1) / kUnit * kUnit); }

CacheBlockHeader* HeaderAt(SInt32 unit) {
  return reinterpret_cast<CacheBlockHeader*>(gPool.region + std::size_t(unit) * kUnit);
}
SInt32 UnitOf(const CacheBlockHeader* h) {
  return SInt32((reinterpret_cast<const char*>(h) - gPool.region) / kUnit);
}
FreeLinks* LinksOf(CacheBlockHeader* h) { return reinterpret_cast<FreeLinks*>(h + 1); }
bool InUse(const CacheBlockHeader* h) { return h->flags & kCacheFlagInUse; }

// Whole bytes a block of `size` bytes needs, header included: never less
// than a free block, since the block becomes one when it is released and a
// free block keeps its list links after the header.
SInt32 ExtentFor(SInt64 size) {
  return std::max(kMinFreeExtent, kCacheBlockHeaderSize + RoundUp(size));
}

// Whole bytes a block covers, header included.
SInt32 ExtentOf(const CacheBlockHeader* h) {
  if (!InUse(h)) return h->size;
  return ExtentFor(h->size) + ((h->flags & kCacheFlagPadded) ? kUnit : 0);
}
SInt32 NextUnit(SInt32 unit) { return unit + ExtentOf(HeaderAt(unit)) / kUnit; }

// The base-2 logarithm of the units, rounded down (0 for none), at most
// the last class.
SInt32 SizeClass(SInt32 extent) {
  const UInt32 units = extent > 0 ? UInt32(extent / kUnit) : 0;
  return std::min(std::max(SInt32(std::bit_width(units)) - 1, SInt32(0)), kSizeClasses - 1);
}

void LinkFree(SInt32 unit) {
  CacheBlockHeader* h = HeaderAt(unit);
  const SInt32 c = SizeClass(h->size);
  SInt32& head = gPool.freeHeads[c];
  gPool.listedClasses |= UInt32(1) << c;
  LinksOf(h)->prev = kNone;
  LinksOf(h)->next = head;
  if (head != kNone) LinksOf(HeaderAt(head))->prev = unit;
  head = unit;
  gPool.freeBytes += std::size_t(h->size);
}

void UnlinkFree(SInt32 unit) {
  CacheBlockHeader* h = HeaderAt(unit);
  FreeLinks* links = LinksOf(h);
  if (links->prev != kNone) {
    LinksOf(HeaderAt(links->prev))->next = links->next;
  } else {
    const SInt32 c = SizeClass(h->size);
    gPool.freeHeads[c] = links->next;
    if (links->next == kNone) gPool.listedClasses &= ~(UInt32(1) << c);
  }
  if (links->next != kNone) LinksOf(HeaderAt(links->next))->prev = links->prev;
  gPool.freeBytes -= std::size_t(h->size);
}

void MakeFree(SInt32 unit, SInt32 extent, SInt32 previous) {
  CacheBlockHeader* h = HeaderAt(unit);
  *h = CacheBlockHeader{extent, -1, 0, 0, kNone, previous};
}

// The block at `gone` merged into the one at `into`: the purge's clock hand
// always starts a block, so a sweep can begin there without a walk.
void MovePurgeHand(SInt32 gone, SInt32 into) {
  if (gPool.clockHand == gone) gPool.clockHand = into;
}

// Frees a block (its entry already detached) and merges it with free
// neighbours. Returns the unit of the resulting free block.
SInt32 FreeBlockAt(SInt32 unit) {
  CacheBlockHeader* h = HeaderAt(unit);
  Q7_ASSERT(InUse(h));
  // The neighbours' links agree with the block's place.
  Q7_ASSERT(h->previous == kNone || NextUnit(h->previous) == unit);
  Q7_ASSERT(HeaderAt(NextUnit(unit))->previous == unit);
  gPool.usedBytes -= std::size_t(ExtentOf(h));
  if (h->flags & kCacheFlagDirty) UnlinkDirty(h->owner, ExtentOf(h));
  SInt32 extent = ExtentOf(h);
  SInt32 previous = h->previous;
  SInt32 next = unit + extent / kUnit;
  if (next < gPool.regionUnits && !InUse(HeaderAt(next))) {
    UnlinkFree(next);
    extent += HeaderAt(next)->size;
    MovePurgeHand(next, unit);
  }
  if (previous != kNone && !InUse(HeaderAt(previous))) {
    UnlinkFree(previous);
    extent += HeaderAt(previous)->size;
    MovePurgeHand(unit, previous);
    unit = previous;
    previous = HeaderAt(previous)->previous;
  }
  MakeFree(unit, extent, previous);
  HeaderAt(unit + extent / kUnit)->previous = unit;
  LinkFree(unit);
  // Whole units, and no free block beside it: free neighbours always merge.
  Q7_ASSERT(extent >= kMinFreeExtent && extent % kUnit == 0);
  Q7_ASSERT(previous == kNone || InUse(HeaderAt(previous)));
  Q7_ASSERT(InUse(HeaderAt(unit + extent / kUnit)));
  return unit;
}

// Cuts an in-use block at unit down to `extent` bytes; the rest becomes free
// (merged with a free follower) or, when only 16 bytes, padding.
void TrimBlock(SInt32 unit, SInt32 extent, SInt32 available) {
  CacheBlockHeader* h = HeaderAt(unit);
  SInt32 rest = available - extent;
  h->flags &= UInt8(~kCacheFlagPadded);
  if (rest == kUnit) {
    h->flags |= kCacheFlagPadded;
  } else if (rest >= kMinFreeExtent) {
    SInt32 tail = unit + extent / kUnit;
    SInt32 after = tail + rest / kUnit;
    if (after < gPool.regionUnits && !InUse(HeaderAt(after))) {
      UnlinkFree(after);
      rest += HeaderAt(after)->size;
      MovePurgeHand(after, tail);
      after = tail + rest / kUnit;
    }
    MakeFree(tail, rest, unit);
    HeaderAt(after)->previous = tail;
    LinkFree(tail);
    Q7_ASSERT(rest % kUnit == 0 && InUse(HeaderAt(after)));
  }
}

// Makes the free block at unit an in-use block of extent bytes.
SInt32 TakeBlockAt(SInt32 unit, SInt32 extent) {
  CacheBlockHeader* h = HeaderAt(unit);
  UnlinkFree(unit);
  SInt32 available = h->size;
  h->flags = kCacheFlagInUse;
  h->size = extent - kCacheBlockHeaderSize;
  TrimBlock(unit, extent, available);
  gPool.usedBytes += std::size_t(ExtentOf(h));
  return unit;
}

// Takes a free block of at least extent bytes; kNone when none is large
// enough. The request's own size class may hold many fragments just too
// small, so only its first few are tried before a larger class (whose first
// block always fits); the whole class is walked only when no larger block is
// free.
SInt32 TakeFreeBlock(SInt32 extent) {
  constexpr SInt32 kFirstTries = 8;
  const SInt32 own = SizeClass(extent);
  SInt32 unit = gPool.freeHeads[own];
  for (SInt32 tries = 0; unit != kNone && tries < kFirstTries; ++tries) {
    if (HeaderAt(unit)->size >= extent) return TakeBlockAt(unit, extent);
    unit = LinksOf(HeaderAt(unit))->next;
  }
  // Only the larger classes that hold a block.
  const UInt32 larger = ~((UInt32(2) << own) - 1);
  for (UInt32 classes = gPool.listedClasses & larger; classes; classes &= classes - 1) {
    const SInt32 c = std::countr_zero(classes);
    for (SInt32 u = gPool.freeHeads[c]; u != kNone; u = LinksOf(HeaderAt(u))->next)
      if (HeaderAt(u)->size >= extent) return TakeBlockAt(u, extent);
  }
  for (; unit != kNone; unit = LinksOf(HeaderAt(unit))->next)
    if (HeaderAt(unit)->size >= extent) return TakeBlockAt(unit, extent);
  return kNone;
}

bool Droppable(const CacheBlockHeader* h) {
  return InUse(h) && (h->flags & kCacheFlagPurgeable) &&
         !(h->flags & (kCacheFlagDirty | kCacheFlagLocked | kCacheFlagNotReleasable));
}

// Drops one block: its master pointer becomes nil, its entry stays taken.
// Returns the unit of the free block that results.
SInt32 DropBlock(SInt32 unit) {
  gPool.masters[HeaderAt(unit)->owner] = nullptr;
  return FreeBlockAt(unit);
}

// Drops purgeable blocks, lowest level first, by a clock sweep inside each
// level, until a free block of `extent` exists (extent 0: until `bytes`
// were dropped). Returns the bytes dropped.
std::size_t DropPurgeable(SInt32 extent, std::size_t bytes) {
  bool levels[256] = {};
  bool any = false;
  for (SInt32 u = 0; u < gPool.regionUnits; u = NextUnit(u)) {
    const CacheBlockHeader* h = HeaderAt(u);
    if (Droppable(h)) levels[h->purgeLevel] = any = true;
  }
  std::size_t dropped = 0;
  if (!any) return 0;
  for (SInt32 level = 0; level < 256; ++level) {
    if (!levels[level]) continue;
    // Two turns of the clock: the first clears reference marks, the second
    // takes what was not referenced again.
    for (SInt32 turn = 0; turn < 2; ++turn) {
      SInt32 u = gPool.clockHand < gPool.regionUnits ? gPool.clockHand : 0;
      const SInt32 start = u;
      bool wrapped = false;
      while (!(wrapped && u >= start)) {
        CacheBlockHeader* h = HeaderAt(u);
        SInt32 next = NextUnit(u);
        if (Droppable(h) && h->purgeLevel == level) {
          if (gPool.referenced[h->owner] && turn == 0) {
            gPool.referenced[h->owner] = 0;
          } else {
            dropped += std::size_t(ExtentOf(h));
            // The free block may have merged with its neighbours; go on after it.
            const SInt32 freeUnit = DropBlock(u);
            const SInt32 merged = HeaderAt(freeUnit)->size;
            next = freeUnit + merged / kUnit;
            if ((extent > 0 && merged >= extent) || (extent == 0 && dropped >= bytes)) {
              gPool.clockHand = next < gPool.regionUnits ? next : 0;
              return dropped;
            }
          }
        }
        u = next;
        if (u >= gPool.regionUnits) {
          if (wrapped) break;
          wrapped = true;
          u = 0;
        }
      }
    }
  }
  gPool.clockHand = 0;
  return dropped;
}

// A free block of extent bytes: from the free lists, then by dropping
// purgeable blocks, then after a checkpoint made dirty blocks clean.
SInt32 AllocateBlock(SInt32 extent) {
  SInt32 unit = TakeFreeBlock(extent);
  if (unit != kNone) return unit;
  if (DropPurgeable(extent, 0) > 0) unit = TakeFreeBlock(extent);
  if (unit == kNone && gCalls.purgeClients.size()) {
    for (CachePurgeClient client : gCalls.purgeClients) {
      client(extent);
      if ((unit = TakeFreeBlock(extent)) != kNone) return unit;
    }
  }
  if (unit == kNone && gCalls.checkpoint && gPool.dirtyBlocks > 0) {
    // The checkpoint may yield: other processes may allocate meanwhile.
    if (gCalls.checkpoint() == noErr) {
      unit = TakeFreeBlock(extent);
      if (unit == kNone && DropPurgeable(extent, 0) > 0) unit = TakeFreeBlock(extent);
    }
  }
  return unit;
}

// Small blocks use up the master pointers before the bytes: a dropped block
// keeps its entry until its owner lets go of the handle, and a write-behind
// block keeps its own until a checkpoint has written it. So when none is
// left, the owners of clean cached copies (the purge clients) let go of a
// share of them, purged ones included, and then a checkpoint writes the
// dirty blocks and releases the write-behind ones. Blocks of an open step
// stay (the checkpoint leaves them dirty). True when an entry is free.
bool EntryAvailable() {
  return !gPool.freeEntries.empty() || gPool.freshEntries < gPool.entryCount;
}

bool ReclaimEntries() {
  const SInt32 share = SInt32(std::min<std::size_t>(gPool.arenaBytes / 8, 0x7FFFFFF0));
  auto ask = [share] {
    for (CachePurgeClient client : std::vector<CachePurgeClient>(gCalls.purgeClients)) {
      client(share);
      if (EntryAvailable()) return true;
    }
    return false;
  };
  if (ask()) return true;
  if (gCalls.checkpoint && gPool.dirtyBlocks > 0 && gCalls.checkpoint() == noErr &&
      EntryAvailable())
    return true;
  return ask();
}

SInt32 TakeEntry() {
  SInt32 e = kNone;
  if (!gPool.freeEntries.empty()) {
    e = gPool.freeEntries.back();
    gPool.freeEntries.pop_back();
  } else if (gPool.freshEntries < gPool.entryCount) {
    e = gPool.freshEntries++;
  } else {
    return kNone;
  }
  gPool.masters[e] = nullptr;
  gPool.entryLive[e] = 1;
  gPool.addresses[e] = -1;
  gPool.changeCounts[e] = ++gPool.changeClock;
  gPool.referenced[e] = 0;
  gPool.oldestUnwritten[e] = 0;
  return e;
}

void ReleaseEntry(SInt32 e) {
  gPool.masters[e] = nullptr;
  gPool.entryLive[e] = 0;
  gPool.freeEntries.push_back(e);
}

SInt32 EntryOf(Handle h) { return SInt32(reinterpret_cast<Ptr*>(h) - gPool.masters); }

// The header of a live pool handle's block, null when purged.
CacheBlockHeader* HeaderOf(Handle h) {
  Ptr p = *h;
  return p ? reinterpret_cast<CacheBlockHeader*>(p) - 1 : nullptr;
}

UInt8 PurgeLevelOfKind(SInt16 kind) {
  switch (kind) {
    case kCacheKindAddressTable:
    case kCacheKindAddressTablePage:
    case kCacheKindIndexAddressTable:
    case kCacheKindIndexAddressDirectory:
    case kCacheKindBitTable:
    case kCacheKindBitTablePage:
    case kCacheKindBitTableDirectory: return 3;
    case kCacheKindIndexPage:
    case kCacheKindIndexPageDirectory:
    case kCacheKindTags: return 2;
    default: return 1;
  }
}

Handle NewBlock(Size size, SInt16 kind, UInt8 purgeLevel) {
  if (size < 0 || size > 0x7FFFFFF0 - kUnit) {
    Result(paramErr);
    return nullptr;
  }
  if (!gPool.arena) {
    Handle h = NewHandle(size);
    Result(h ? OSErr(noErr) : MemError() ? MemError() : OSErr(memFullErr));
    return h;
  }
  // The platform's injected allocation failures reach the pool too, so the
  // engine's out-of-memory paths can be tested.
  if (!platform::MayServeAllocation()) {
    Result(memFullErr);
    return nullptr;
  }
  SInt32 e = TakeEntry();
  if (e == kNone && ReclaimEntries()) e = TakeEntry();
  if (e == kNone) {
    // Every master pointer is still taken by a block its owner keeps.
    Result(memFullErr);
    return nullptr;
  }
  SInt32 unit = AllocateBlock(ExtentFor(size));
  if (unit == kNone) {
    ReleaseEntry(e);
    Result(memFullErr);
    return nullptr;
  }
  CacheBlockHeader* h = HeaderAt(unit);
  h->size = SInt32(size);
  h->kind = kind;
  h->purgeLevel = purgeLevel;
  h->owner = e;
  gPool.masters[e] = reinterpret_cast<Ptr>(h + 1);
  Result(noErr);
  return reinterpret_cast<Handle>(&gPool.masters[e]);
}

void FreeOwnArena() {
  if (gPool.ownsArena) std::free(gPool.arena);
  gPool = Pool{};
}

}  // namespace

void SetCacheMemory(void* base, std::size_t bytes, bool resident) {
  gMemory.base = base;
  gMemory.size = base ? bytes : 0;
  gMemory.resident = base && resident;
}
void* CacheMemoryBase() { return gMemory.base; }
std::size_t CacheMemorySize() { return gMemory.size; }

OSErr SetCachePoolLimits(std::size_t bytes) {
  FreeOwnArena();
  ++gGeneration;
  if (bytes == 0) return Result(noErr);
  if (bytes < 4096) return Result(paramErr);
  Pool& p = gPool;
  if (gMemory.base && bytes <= gMemory.size) {
    p.arena = static_cast<char*>(gMemory.base);
  } else {
    p.arena = static_cast<char*>(std::aligned_alloc(kUnit, (bytes + kUnit - 1) / kUnit * kUnit));
    if (!p.arena) return Result(memFullErr);
    p.ownsArena = true;
  }
  p.arenaBytes = bytes;
  p.lowLimit = bytes - 108;
  p.highLimit = bytes - 92;
  // The blocks stay inside the high limit; the master pointers come first.
  char* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p.arena) + kUnit - 1) &
                                        ~std::uintptr_t(kUnit - 1));
  char* end = p.arena + p.highLimit;
  const std::size_t usable = std::size_t(end - start);
  p.entryCount = SInt32(std::max<std::size_t>(64, usable / kBytesPerMasterPointer));
  p.masters = reinterpret_cast<Ptr*>(start);
  // A master pointer is read only while its entry is live, and set when it
  // is taken: the table is left untouched until then.
  p.region = start + RoundUp(SInt64(sizeof(Ptr)) * p.entryCount);
  // The last unit holds the sentinel that stops merging at the end.
  p.regionUnits = SInt32(std::min<SInt64>((end - p.region) / kUnit - 1, 0x7FFFFFF0 / kUnit));
  if (p.regionUnits * kUnit < kMinFreeExtent) {
    FreeOwnArena();
    return Result(paramErr);
  }
  p.entryLive = MakeEntryArray<UInt8>(p.entryCount);
  p.addresses = MakeEntryArray<SInt32>(p.entryCount);
  p.changeCounts = MakeEntryArray<UInt32>(p.entryCount);
  p.referenced = MakeEntryArray<UInt8>(p.entryCount);
  p.oldestUnwritten = MakeEntryArray<UInt64>(p.entryCount);
  p.dirtyNext = MakeEntryArray<SInt32>(p.entryCount);
  p.dirtyPrev = MakeEntryArray<SInt32>(p.entryCount);
  if (!p.entryLive || !p.addresses || !p.changeCounts || !p.referenced || !p.oldestUnwritten ||
      !p.dirtyNext || !p.dirtyPrev) {
    FreeOwnArena();
    return Result(memFullErr);
  }
  // Memory granted resident (the server's, made so when it is mapped) spares
  // the saves that fill the pool every first-touch fault; the tables beside
  // it are made resident here for the same reason. Otherwise (a pool of the
  // program's own, as tests make) they are touched as entries are used.
  if (!p.ownsArena && gMemory.resident) {
    const std::size_t n = std::size_t(p.entryCount);
    std::memset(p.entryLive.get(), 0, n * sizeof(UInt8));
    std::memset(p.addresses.get(), 0, n * sizeof(SInt32));
    std::memset(p.changeCounts.get(), 0, n * sizeof(UInt32));
    std::memset(p.referenced.get(), 0, n * sizeof(UInt8));
    std::memset(p.oldestUnwritten.get(), 0, n * sizeof(UInt64));
    std::memset(p.dirtyNext.get(), 0, n * sizeof(SInt32));
    std::memset(p.dirtyPrev.get(), 0, n * sizeof(SInt32));
  }
  p.dirtyHead = p.dirtyTail = kNone;
  std::fill(std::begin(p.freeHeads), std::end(p.freeHeads), kNone);
  // One free block covering the region, then the sentinel.
  MakeFree(0, p.regionUnits * kUnit, kNone);
  *HeaderAt(p.regionUnits) = CacheBlockHeader{0, -1, kCacheFlagInUse, 0, kNone, 0};
  LinkFree(0);
  return Result(noErr);
}

bool CachePoolIsSetUp() { return gPool.arena != nullptr; }
std::size_t CachePoolLowLimit() { return gPool.lowLimit; }
std::size_t CachePoolHighLimit() { return gPool.highLimit; }

Handle NewCacheHandle(Size size, SInt16 kind) {
  if (kind < 0 || kind >= kCacheKindCount) {
    Result(paramErr);
    return nullptr;
  }
  return NewBlock(size, kind, PurgeLevelOfKind(kind));
}

Handle NewCacheHandleDefault(Size size, SInt16 purgeLevel) {
  return NewBlock(size, kCacheKindGeneric, UInt8(std::clamp<SInt16>(purgeLevel, 0, 255)));
}

bool IsCachePoolHandle(Handle h) {
  if (!h || !gPool.masters) return false;
  auto* entry = reinterpret_cast<Ptr*>(h);
  if (entry < gPool.masters || entry >= gPool.masters + gPool.entryCount) return false;
  return gPool.entryLive[std::size_t(EntryOf(h))] != 0;
}

void ReleaseCacheHandle(Handle h) {
  if (!h) return;
  if (!IsCachePoolHandle(h)) {
    DisposeHandle(h);
    Result(MemError());
    return;
  }
  if (gCalls.releaseObserver) gCalls.releaseObserver(h);
  if (CacheBlockHeader* b = HeaderOf(h)) FreeBlockAt(UnitOf(b));
  ReleaseEntry(EntryOf(h));
  Result(noErr);
}

Handle ReplaceCacheHandle(Handle old, Handle replacement) {
  if (!old) return replacement;
  if (!replacement) return old;
  const Size size = GetCacheHandleSize(replacement);
  CacheBlockHeader* b = IsCachePoolHandle(old) ? HeaderOf(old) : nullptr;
  if (b && size <= ExtentOf(b) - kCacheBlockHeaderSize && SetCacheHandleSize(old, size) == noErr) {
    if (size > 0) std::memmove(*old, *replacement, std::size_t(size));
    ReleaseCacheHandle(replacement);
    Result(noErr);
    return old;
  }
  ReleaseCacheHandle(old);
  Result(noErr);
  return replacement;
}

void LockCacheHandle(Handle h) {
  if (!h) return;
  if (!IsCachePoolHandle(h)) return HLock(h);
  if (CacheBlockHeader* b = HeaderOf(h)) b->flags |= kCacheFlagLocked;
}

void UnlockCacheHandle(Handle h) {
  if (!h) return;
  if (!IsCachePoolHandle(h)) return HUnlock(h);
  if (CacheBlockHeader* b = HeaderOf(h)) b->flags &= UInt8(~kCacheFlagLocked);
}

UInt8 GetCacheHandleState(Handle h) {
  if (!h) return 0;
  if (!IsCachePoolHandle(h)) return UInt8(HGetState(h));
  CacheBlockHeader* b = HeaderOf(h);
  if (!b) return 0;
  return UInt8(((b->flags & kCacheFlagLocked) ? kCacheStateLocked : 0) |
               ((b->flags & kCacheFlagPurgeable) ? kCacheStatePurgeable : 0));
}

void SetCacheHandleState(Handle h, UInt8 state) {
  if (!h) return;
  if (!IsCachePoolHandle(h)) return HSetState(h, SInt8(state));
  CacheBlockHeader* b = HeaderOf(h);
  if (!b) return;
  b->flags &= UInt8(~(kCacheFlagLocked | kCacheFlagPurgeable));
  if (state & kCacheStateLocked) b->flags |= kCacheFlagLocked;
  if (state & kCacheStatePurgeable) b->flags |= kCacheFlagPurgeable;
}

void MakeCacheHandlePurgeable(Handle h) {
  if (!h) return;
  if (!IsCachePoolHandle(h)) return HPurge(h);
  if (CacheBlockHeader* b = HeaderOf(h)) b->flags |= kCacheFlagPurgeable;
}

void MakeCacheHandleUnpurgeable(Handle h) {
  if (!h) return;
  if (!IsCachePoolHandle(h)) return HNoPurge(h);
  if (CacheBlockHeader* b = HeaderOf(h)) b->flags &= UInt8(~kCacheFlagPurgeable);
}

void SetCacheHandleNotReleasable(Handle h, bool pinned) {
  if (!IsCachePoolHandle(h)) return;
  if (CacheBlockHeader* b = HeaderOf(h)) {
    if (pinned)
      b->flags |= kCacheFlagNotReleasable;
    else
      b->flags &= UInt8(~kCacheFlagNotReleasable);
  }
}

bool IsCacheHandlePurged(Handle h) { return IsCachePoolHandle(h) && *h == nullptr; }

void PrefetchCacheHandle(Handle h, bool withData) {
  if (!h || !gPool.masters) return;
  auto* entry = reinterpret_cast<Ptr*>(h);
  if (entry < gPool.masters || entry >= gPool.masters + gPool.entryCount) return;
  const std::size_t e = std::size_t(EntryOf(h));
  if (!withData) {
    __builtin_prefetch(entry);
    __builtin_prefetch(&gPool.entryLive[e]);
    __builtin_prefetch(&gPool.referenced[e]);
  } else if (const Ptr p = *entry) {
    __builtin_prefetch(reinterpret_cast<CacheBlockHeader*>(p) - 1);
    __builtin_prefetch(p);
  }
}

Size GetCacheHandleSize(Handle h) {
  if (!h) {
    Result(nilHandleErr);
    return 0;
  }
  if (!IsCachePoolHandle(h)) {
    Size size = GetHandleSize(h);
    Result(MemError());
    return size;
  }
  Result(noErr);
  CacheBlockHeader* b = HeaderOf(h);
  return b ? b->size : 0;
}

OSErr SetCacheHandleSize(Handle h, Size newSize) {
  if (!h) return Result(nilHandleErr);
  if (newSize < 0 || newSize > 0x7FFFFFF0 - kUnit) return Result(paramErr);
  if (!IsCachePoolHandle(h)) {
    SetHandleSize(h, newSize);
    return Result(MemError());
  }
  CacheBlockHeader* b = HeaderOf(h);
  if (!b) return Result(nilHandleErr);
  const SInt32 unit = UnitOf(b);
  const SInt32 need = ExtentFor(newSize);
  SInt32 have = ExtentOf(b);
  // A dirty block counts in the dirty bytes by its extent, whatever it becomes.
  auto resized = [have](const CacheBlockHeader* now) {
    if (now->flags & kCacheFlagDirty)
      gPool.dirtyBytes = gPool.dirtyBytes - std::size_t(have) + std::size_t(ExtentOf(now));
    return Result(noErr);
  };
  if (need <= have) {
    gPool.usedBytes -= std::size_t(have);
    b->size = SInt32(newSize);
    TrimBlock(unit, need, have);
    gPool.usedBytes += std::size_t(ExtentOf(b));
    return resized(b);
  }
  const SInt32 next = unit + have / kUnit;
  if (next < gPool.regionUnits && !InUse(HeaderAt(next)) && have + HeaderAt(next)->size >= need) {
    const SInt32 gained = HeaderAt(next)->size;
    UnlinkFree(next);
    MovePurgeHand(next, unit);
    gPool.usedBytes -= std::size_t(have);
    b->size = SInt32(newSize);
    TrimBlock(unit, need, have + gained);
    HeaderAt(NextUnit(unit))->previous = unit;
    gPool.usedBytes += std::size_t(ExtentOf(b));
    return resized(b);
  }
  if (b->flags & kCacheFlagLocked) return Result(memFullErr);
  // Move: the old block stays locked while room is made, so no purge takes it.
  const UInt8 flags = b->flags;
  b->flags |= kCacheFlagLocked;
  const SInt32 fresh = AllocateBlock(need);
  b = HeaderOf(h);  // a checkpoint cannot move a locked block, but be exact
  if (fresh == kNone) {
    b->flags = flags;
    return Result(memFullErr);
  }
  CacheBlockHeader* nb = HeaderAt(fresh);
  std::memcpy(nb + 1, b + 1, std::size_t(std::min<Size>(b->size, newSize)));
  const UInt8 padded = nb->flags & kCacheFlagPadded;
  nb->size = SInt32(newSize);
  nb->kind = b->kind;
  nb->purgeLevel = b->purgeLevel;
  nb->owner = b->owner;
  // The checkpoint that made room may have written the block and made it
  // clean: its dirty mark is the one it has now.
  const UInt8 dirtyNow = b->flags & kCacheFlagDirty;
  nb->flags = UInt8((flags & ~(kCacheFlagPadded | kCacheFlagDirty)) | padded | dirtyNow);
  b->flags &= UInt8(~kCacheFlagDirty);  // the dirty mark moves with the bytes
  FreeBlockAt(UnitOf(b));
  *h = reinterpret_cast<Ptr>(nb + 1);
  return resized(nb);
}

Size GetCacheBlockSize(Handle h) {
  if (!IsCachePoolHandle(h)) return 0;
  CacheBlockHeader* b = HeaderOf(h);
  return b ? kCacheBlockHeaderSize + b->size : 0;
}

SInt16 GetCacheHandleKind(Handle h) {
  CacheBlockHeader* b = IsCachePoolHandle(h) ? HeaderOf(h) : nullptr;
  return b ? b->kind : SInt16(-1);
}

UInt8 GetCacheHandleFlags(Handle h) {
  CacheBlockHeader* b = IsCachePoolHandle(h) ? HeaderOf(h) : nullptr;
  return b ? b->flags : UInt8(0);
}

UInt8 GetCacheHandlePurgeLevel(Handle h) {
  CacheBlockHeader* b = IsCachePoolHandle(h) ? HeaderOf(h) : nullptr;
  return b ? b->purgeLevel : UInt8(0);
}

void SetCacheHandlePurgeLevel(Handle h, UInt8 level) {
  if (CacheBlockHeader* b = IsCachePoolHandle(h) ? HeaderOf(h) : nullptr) b->purgeLevel = level;
}

SInt32 PurgeCache(SInt32 bytes) {
  if (bytes <= 0) return 0;
  SInt64 freed = 0;
  for (CachePurgeClient client : std::vector<CachePurgeClient>(gCalls.purgeClients)) {
    if (bytes != kPurgeWholeCache && freed >= bytes) break;
    freed += client(bytes == kPurgeWholeCache ? bytes : SInt32(bytes - freed));
  }
  if (gPool.arena && (bytes == kPurgeWholeCache || freed < bytes)) {
    const std::size_t want = bytes == kPurgeWholeCache ? SIZE_MAX : std::size_t(bytes - freed);
    freed += SInt64(DropPurgeable(0, want));
  }
  Result(noErr);
  return SInt32(std::min<SInt64>(freed, 0x7FFFFFFF));
}

void AddCachePurgeClient(CachePurgeClient client) {
  std::vector<CachePurgeClient>& clients = gCalls.purgeClients;
  if (client && std::find(clients.begin(), clients.end(), client) == clients.end())
    clients.push_back(client);
}

void RemoveCachePurgeClient(CachePurgeClient client) {
  std::vector<CachePurgeClient>& clients = gCalls.purgeClients;
  clients.erase(std::remove(clients.begin(), clients.end(), client), clients.end());
}

void SetSecondIconCachePurge(CachePurgeClient purge) { gCalls.secondIconCachePurge = purge; }

SInt32 PurgeSecondIconCache() {
  return gCalls.secondIconCachePurge ? gCalls.secondIconCachePurge(0) : 0;
}

void SetCacheCheckpointCall(CacheCheckpointCall call) { gCalls.checkpoint = call; }

std::size_t CachePoolFreeBytes() { return gPool.freeBytes; }
std::size_t CachePoolUsedBytes() { return gPool.usedBytes; }

Handle CachePoolFirstBlock() {
  for (SInt32 u = 0; gPool.arena && u < gPool.regionUnits; u = NextUnit(u))
    if (InUse(HeaderAt(u))) return reinterpret_cast<Handle>(&gPool.masters[HeaderAt(u)->owner]);
  return nullptr;
}

Handle CachePoolNextBlock(Handle h) {
  CacheBlockHeader* b = IsCachePoolHandle(h) ? HeaderOf(h) : nullptr;
  if (!b) return nullptr;
  for (SInt32 u = NextUnit(UnitOf(b)); u < gPool.regionUnits; u = NextUnit(u))
    if (InUse(HeaderAt(u))) return reinterpret_cast<Handle>(&gPool.masters[HeaderAt(u)->owner]);
  return nullptr;
}

void SetCacheHandleAddress(Handle h, SInt32 dataAddress) {
  if (IsCachePoolHandle(h)) gPool.addresses[std::size_t(EntryOf(h))] = dataAddress;
}

SInt32 GetCacheHandleAddress(Handle h) {
  return IsCachePoolHandle(h) ? gPool.addresses[std::size_t(EntryOf(h))] : -1;
}

void MarkCacheHandleDirty(Handle h) {
  CacheBlockHeader* b = IsCachePoolHandle(h) ? HeaderOf(h) : nullptr;
  if (!b) return;
  if (!(b->flags & kCacheFlagDirty)) LinkDirty(EntryOf(h), ExtentOf(b));
  b->flags |= kCacheFlagDirty;
  gPool.changeCounts[std::size_t(EntryOf(h))] = ++gPool.changeClock;
}

UInt32 GetCacheHandleChangeCount(Handle h) {
  return IsCachePoolHandle(h) ? gPool.changeCounts[std::size_t(EntryOf(h))] : 0;
}

void MarkCacheHandleClean(Handle h, UInt32 changeCount) {
  CacheBlockHeader* b = IsCachePoolHandle(h) ? HeaderOf(h) : nullptr;
  if (!b || gPool.changeCounts[std::size_t(EntryOf(h))] != changeCount) return;
  if (b->flags & kCacheFlagDirty) UnlinkDirty(EntryOf(h), ExtentOf(b));
  b->flags &= UInt8(~(kCacheFlagDirty | kCacheFlagJournalled));
}

SInt32 CountDirtyCacheBlocks() { return gPool.dirtyBlocks; }

Handle CachePoolFirstDirtyBlock() {
  return gPool.arena && gPool.dirtyHead != kNone
             ? reinterpret_cast<Handle>(&gPool.masters[gPool.dirtyHead])
             : nullptr;
}

Handle CachePoolNextDirtyBlock(Handle h) {
  CacheBlockHeader* b = IsCachePoolHandle(h) ? HeaderOf(h) : nullptr;
  if (!b || !(b->flags & kCacheFlagDirty)) return nullptr;
  const SInt32 next = gPool.dirtyNext[std::size_t(EntryOf(h))];
  return next != kNone ? reinterpret_cast<Handle>(&gPool.masters[next]) : nullptr;
}

void CachePoolBeginDirtyWalk() {
  gPool.walkNext = gPool.dirtyHead;
  gPool.walkLast = gPool.dirtyTail;
}

Handle CachePoolNextInDirtyWalk() {
  const SInt32 e = gPool.walkNext;
  if (!gPool.arena || e == kNone) return nullptr;
  if (e == gPool.walkLast) {
    gPool.walkNext = gPool.walkLast = kNone;
  } else {
    gPool.walkNext = gPool.dirtyNext[std::size_t(e)];
  }
  return reinterpret_cast<Handle>(&gPool.masters[e]);
}

std::size_t CachePoolDirtyBytes() { return gPool.dirtyBytes; }

void SetCacheHandleOldestUnwritten(Handle h, UInt64 sequence) {
  if (IsCachePoolHandle(h)) gPool.oldestUnwritten[std::size_t(EntryOf(h))] = sequence;
}

UInt64 GetCacheHandleOldestUnwritten(Handle h) {
  return IsCachePoolHandle(h) ? gPool.oldestUnwritten[std::size_t(EntryOf(h))] : 0;
}

CacheHandleFacts GetCacheHandleFacts(Handle h) {
  CacheHandleFacts f;
  if (!IsCachePoolHandle(h)) return f;
  // As GetCacheHandleSize leaves it for a pool handle.
  Result(noErr);
  const auto entry = std::size_t(EntryOf(h));
  f.inPool = true;
  f.address = gPool.addresses[entry];
  f.oldestUnwritten = gPool.oldestUnwritten[entry];
  if (const CacheBlockHeader* b = HeaderOf(h)) {
    f.size = b->size;
    f.flags = b->flags;
  }
  return f;
}

void SetCacheHandleWriteBehind(Handle h) {
  if (CacheBlockHeader* b = IsCachePoolHandle(h) ? HeaderOf(h) : nullptr)
    b->flags |= kCacheFlagWriteBehind;
}

void SetCacheReleaseObserver(CacheReleaseObserver observer) { gCalls.releaseObserver = observer; }

UInt32 CachePoolGeneration() { return gGeneration; }

void NoteCacheHandleUsed(Handle h) {
  if (IsCachePoolHandle(h)) gPool.referenced[std::size_t(EntryOf(h))] = 1;
}

bool CachePoolIsConsistent() {
  if (!gPool.arena) return true;
  std::size_t used = 0, free = 0;
  SInt32 dirty = 0, previous = kNone;
  SInt32 u = 0;
  bool lastFree = false;
  for (; u < gPool.regionUnits; u = NextUnit(u)) {
    CacheBlockHeader* h = HeaderAt(u);
    if (h->previous != previous) return false;
    const SInt32 extent = ExtentOf(h);
    if (extent < kUnit || extent % kUnit) return false;
    if (InUse(h)) {
      if (h->owner < 0 || h->owner >= gPool.entryCount) return false;
      if (gPool.masters[h->owner] != reinterpret_cast<Ptr>(h + 1)) return false;
      if (h->kind < 0 || h->kind >= kCacheKindCount) return false;
      if (h->flags & kCacheFlagDirty) ++dirty;
      used += std::size_t(extent);
      lastFree = false;
    } else {
      if (lastFree || extent < kMinFreeExtent) return false;  // free neighbours merge
      free += std::size_t(extent);
      lastFree = true;
    }
    previous = u;
  }
  if (u != gPool.regionUnits || HeaderAt(u)->previous != previous) return false;
  if (gPool.clockHand < gPool.regionUnits) {
    bool handStartsABlock = false;
    for (SInt32 w = 0; w <= gPool.clockHand; w = NextUnit(w))
      if (w == gPool.clockHand) handStartsABlock = true;
    if (!handStartsABlock) return false;
  }
  std::size_t listed = 0;
  for (SInt32 c = 0; c < kSizeClasses; ++c) {
    if ((gPool.freeHeads[c] != kNone) != bool(gPool.listedClasses & (UInt32(1) << c))) return false;
    SInt32 prev = kNone;
    for (SInt32 f = gPool.freeHeads[c]; f != kNone; f = LinksOf(HeaderAt(f))->next) {
      CacheBlockHeader* h = HeaderAt(f);
      if (InUse(h) || SizeClass(h->size) != c || LinksOf(h)->prev != prev) return false;
      listed += std::size_t(h->size);
      prev = f;
    }
  }
  SInt32 linked = 0, last = kNone;
  std::size_t dirtyBytes = 0;
  // A walk under way has both its places in the list, the next one first.
  bool walkNextSeen = gPool.walkNext == kNone, walkLastSeen = gPool.walkLast == kNone;
  if (walkNextSeen != walkLastSeen) return false;
  for (SInt32 e = gPool.dirtyHead; e != kNone; last = e, e = gPool.dirtyNext[std::size_t(e)]) {
    if (e < 0 || e >= gPool.entryCount || !gPool.entryLive[std::size_t(e)] || !gPool.masters[e] ||
        gPool.dirtyPrev[std::size_t(e)] != last || ++linked > dirty)
      return false;
    const CacheBlockHeader* h = reinterpret_cast<CacheBlockHeader*>(gPool.masters[e]) - 1;
    if (!(h->flags & kCacheFlagDirty)) return false;
    dirtyBytes += std::size_t(ExtentOf(h));
    if (e == gPool.walkNext) walkNextSeen = true;
    if (e == gPool.walkLast) {
      if (!walkNextSeen) return false;
      walkLastSeen = true;
    }
  }
  return used == gPool.usedBytes && free == gPool.freeBytes && listed == free &&
         dirty == gPool.dirtyBlocks && linked == dirty && last == gPool.dirtyTail &&
         dirtyBytes == gPool.dirtyBytes && walkNextSeen && walkLastSeen;
}
