// The database cache pool: every cached object of the engine (records,
// selections, address tables, index pages, bit tables, transaction data)
// lives in one arena handed over at start-up, reached through cache handles.
//
// A cache handle is a master pointer taken from a table inside the arena, so
// `*h` works as for any handle and an address-range test tells a pool block
// from a platform handle; every call here also accepts a platform handle and
// treats it as the Memory Manager would.
//
// Each block carries a 16-byte header (data size, kind 0-23, flags, purge
// level, owner entry, previous block) used for coalescing free neighbours and
// for the walks and statistics. Blocks move only when a resize cannot grow in
// place and the block is unlocked; nothing moves or disappears during any
// other call.
//
// Memory pressure: an allocation that finds no room first drops purgeable
// blocks (clean, unlocked, not pinned), lowest purge level first and by a
// clock sweep within a level; a dropped block's master pointer becomes nil,
// as a purged handle does. A dirty block is never dropped: when only dirty
// memory is left the pool asks the installed checkpoint call to write it and
// tries once more; only then does the allocation fail with memFullErr.
// Master pointers are made room for the same way when they run out before
// the bytes do (many small blocks): the purge clients let go of clean copies
// they keep, then a checkpoint writes and releases the write-behind blocks.
//
// Every call leaves its result in LastFileError.
#pragma once

#include <cstddef>

#include "platform/MacTypes.h"

// Kind codes of pool blocks.
enum CacheBlockKind : SInt16 {
  kCacheKindGeneric = 0,
  kCacheKindRecord = 2,
  kCacheKindSelection = 3,
  kCacheKindBitTable = 4,
  kCacheKindAddressTable = 5,
  kCacheKindIndexAddressTable = 6,
  kCacheKindIndexPage = 7,
  kCacheKindRecordImage = 8,
  kCacheKindTags = 9,
  kCacheKindRecordTreePage = 10,
  kCacheKindRecordData = 11,
  kCacheKindAddressTablePage = 12,
  kCacheKindTransactionPage = 13,
  kCacheKindTransactionDirectory = 14,
  kCacheKindTransactionData = 15,
  kCacheKindTransactionIndexData = 16,
  kCacheKindBitTablePage = 17,
  kCacheKindBitTableDirectory = 18,
  kCacheKindRecordSubrecords = 19,
  kCacheKindRecordBlob = 20,
  kCacheKindIndexAddressDirectory = 22,
  kCacheKindIndexPageDirectory = 23,
};
constexpr SInt32 kCacheKindCount = 24;
constexpr SInt32 kCacheBlockHeaderSize = 16;
// PurgeCache's argument that frees everything that can be freed.
constexpr SInt32 kPurgeWholeCache = 0x7FFFFFFE;

// State byte of a cache handle, as HGetState answers for platform handles.
enum : UInt8 {
  kCacheStateLocked = 0x80,
  kCacheStatePurgeable = 0x40,
};

// Block flags kept in the header.
enum : UInt8 {
  kCacheFlagNotReleasable = 0x01,  // pinned: never dropped by a purge
  kCacheFlagLocked = 0x02,
  kCacheFlagDirty = 0x04,
  kCacheFlagJournalled = 0x08,
  kCacheFlagPurgeable = 0x10,  // a clean copy of file bytes that may be dropped
  kCacheFlagInUse = 0x20,
  kCacheFlagPadded = 0x40,  // 16 bytes of slack beyond the rounded data size
  // Holds file bytes only until they are written: the flush releases it
  // once clean, and nobody else keeps its handle.
  kCacheFlagWriteBehind = 0x80,
};

// The block header, in host order, just before the data.
struct CacheBlockHeader {
  SInt32 size;       // data bytes (in use) or whole block bytes (free)
  SInt16 kind;       // 0-23, -1 free
  UInt8 flags;       // kCacheFlag...
  UInt8 purgeLevel;  // dropped lowest first
  SInt32 owner;      // master pointer entry of an in-use block
  SInt32 previous;   // previous block, in 16-byte units from the arena start; -1 first
};
static_assert(sizeof(CacheBlockHeader) == kCacheBlockHeaderSize);

// The cache memory obtained at start-up (0 until sized): the pool is laid
// over it by SetCachePoolLimits. A test may hand any suitably aligned arena.
// `resident`: the memory was made resident when it was obtained; the pool
// then makes its entry tables resident too when it is laid over it, so
// that no save pays a first-touch fault. Otherwise they take memory only as
// entries are used.
void SetCacheMemory(void* base, std::size_t bytes, bool resident = false);
void* CacheMemoryBase();
std::size_t CacheMemorySize();

// Sets up an empty pool over the cache memory (the pool's two limits are
// bytes - 108 and bytes - 92). Without cache memory, or when bytes exceeds
// it, the pool allocates its own arena of that size. Every handle of an
// earlier pool becomes invalid. 0 tears the pool down.
[[nodiscard]] OSErr SetCachePoolLimits(std::size_t bytes);
bool CachePoolIsSetUp();
// Changes every time SetCachePoolLimits lays out a pool: handles kept from
// another generation are invalid.
UInt32 CachePoolGeneration();
// The two limits set by SetCachePoolLimits.
std::size_t CachePoolLowLimit();
std::size_t CachePoolHighLimit();

// A handle of size bytes in the pool. kind 0-23 is the block's kind; its
// purge level follows from the kind (index pages and address tables above
// record data). Nil with memFullErr (or paramErr for a bad size or kind)
// in LastFileError. Without a pool, a platform handle.
Handle NewCacheHandle(Size size, SInt16 kind);
// A generic (kind 0) block with the given purge level.
Handle NewCacheHandleDefault(Size size, SInt16 purgeLevel);
// A pool block goes back to the pool, any other handle is disposed; nil is
// ignored. A purged cache handle frees its master pointer.
void ReleaseCacheHandle(Handle h);
// old's block takes replacement's bytes when they fit, and replacement is
// released; otherwise old is released. Returns the handle that remains.
Handle ReplaceCacheHandle(Handle old, Handle replacement);

// Lock bit in the block header (HLock for another handle). A locked block
// never moves and is never dropped.
void LockCacheHandle(Handle h);
void UnlockCacheHandle(Handle h);
// The state byte (kCacheState... for pool blocks, HGetState otherwise) and
// its restoration.
UInt8 GetCacheHandleState(Handle h);
void SetCacheHandleState(Handle h, UInt8 state);
// Declares a block a clean copy of file bytes that a purge may drop (its
// master pointer then becomes nil), or takes that back.
void MakeCacheHandlePurgeable(Handle h);
void MakeCacheHandleUnpurgeable(Handle h);
// Pins a block against purges whatever its state.
void SetCacheHandleNotReleasable(Handle h, bool pinned);
// True for a handle of the pool whose block was dropped.
bool IsCacheHandlePurged(Handle h);
// A hint for a handle about to be read: its master pointer and the pool's
// bytes about it, or (withData) the start of its block, are asked into the
// processor's cache. Changes nothing; any handle or null is accepted.
void PrefetchCacheHandle(Handle h, bool withData);

// Data size of a pool block, or the platform size of any other handle.
Size GetCacheHandleSize(Handle h);
// Resizes; a block that cannot grow in place moves when unlocked. On failure
// the block keeps its size and bytes. Returns the result also left in
// LastFileError.
[[nodiscard]] OSErr SetCacheHandleSize(Handle h, Size newSize);
// Size with the 16-byte header; 0 for a handle that is not a pool block.
Size GetCacheBlockSize(Handle h);
bool IsCachePoolHandle(Handle h);
SInt16 GetCacheHandleKind(Handle h);
UInt8 GetCacheHandleFlags(Handle h);
UInt8 GetCacheHandlePurgeLevel(Handle h);
void SetCacheHandlePurgeLevel(Handle h, UInt8 level);

// Frees at least bytes of cache memory when it can: first through the purge
// clients (the record cache trees, the picture and icon caches), then by
// dropping purgeable blocks. kPurgeWholeCache frees everything that can be
// freed. Returns the bytes freed.
SInt32 PurgeCache(SInt32 bytes);

// A purge client frees up to `bytes` of its own cached objects and answers
// the bytes it freed. Clients are asked in registration order.
using CachePurgeClient = SInt32 (*)(SInt32 bytes);
void AddCachePurgeClient(CachePurgeClient client);
void RemoveCachePurgeClient(CachePurgeClient client);
// The second cache of images: its purge (0 = every unused entry) is
// registered by its owner; PurgeSecondIconCache answers 0 without it.
void SetSecondIconCachePurge(CachePurgeClient purge);
SInt32 PurgeSecondIconCache();

// Writes every dirty block so that it becomes clean; installed by the layer
// that owns the data file. Answers noErr when it wrote everything.
using CacheCheckpointCall = OSErr (*)();
void SetCacheCheckpointCall(CacheCheckpointCall call);

// Free bytes of the pool (blocks on the free lists, headers included) and
// bytes in use (in-use blocks with headers).
std::size_t CachePoolFreeBytes();
std::size_t CachePoolUsedBytes();

// The walk over the blocks in use, in address order: the first one and the
// one after h; nil at the end.
Handle CachePoolFirstBlock();
Handle CachePoolNextBlock(Handle h);

// Where a block's bytes belong in the data file (a data address, -1 none),
// kept beside the block for the flush and the journal.
void SetCacheHandleAddress(Handle h, SInt32 dataAddress);
SInt32 GetCacheHandleAddress(Handle h);
// Dirty marks: a dirty block holds changes not yet in its segment and is
// never dropped. Each mark raises the block's change count, so the flush can
// tell whether a block changed again after it took a copy.
void MarkCacheHandleDirty(Handle h);
UInt32 GetCacheHandleChangeCount(Handle h);
// Marks the block clean when its change count is still `changeCount`.
void MarkCacheHandleClean(Handle h, UInt32 changeCount);
// Marks a block as used again, so the clock sweep passes it over once.
void NoteCacheHandleUsed(Handle h);
// Number of dirty blocks in the pool.
SInt32 CountDirtyCacheBlocks();
// The dirty blocks, in no particular order: the first one and the one after
// h (nil at the end). A block made clean or released meanwhile ends the
// walk, so walkers collect before they change what they visit.
Handle CachePoolFirstDirtyBlock();
Handle CachePoolNextDirtyBlock(Handle h);
// A walk over the blocks dirty when it begins, in the order of the list, that
// keeps its place while blocks leave the list (made clean, released) and
// while the walker yields: each is visited once unless it left before its
// turn; blocks marked dirty after it began are not visited. One walk at a
// time (the flush's); beginning one ends the last.
void CachePoolBeginDirtyWalk();
Handle CachePoolNextInDirtyWalk();
// The bytes the dirty blocks take (headers included).
std::size_t CachePoolDirtyBytes();
// The oldest commit whose changes of the block are not yet in its segment
// (0 none), kept beside the block for the journal; 0 for a new block.
void SetCacheHandleOldestUnwritten(Handle h, UInt64 sequence);
UInt64 GetCacheHandleOldestUnwritten(Handle h);
// Marks a block write-behind (kCacheFlagWriteBehind).
void SetCacheHandleWriteBehind(Handle h);

// What the getters above answer for one handle, read after a single check
// of it (the journal asks them together on every commit). For a handle that
// is not the pool's: inPool false and the rest as the getters answer it
// for such a handle (no size: GetCacheHandleSize is the one to ask then).
// A purged block: inPool and its master pointer nil, size and flags 0. For
// a pool handle it leaves noErr as the last error, as GetCacheHandleSize.
struct CacheHandleFacts {
  bool inPool = false;
  Size size = 0;
  SInt32 address = -1;
  UInt8 flags = 0;
  UInt64 oldestUnwritten = 0;
};
CacheHandleFacts GetCacheHandleFacts(Handle h);

// Told of every pool block just before ReleaseCacheHandle frees it (the
// block's bytes are still readable), so the layer that journals changes can
// keep what a dirty block still owes the file. Null removes it.
using CacheReleaseObserver = void (*)(Handle h);
void SetCacheReleaseObserver(CacheReleaseObserver observer);

// Checks the pool's own bookkeeping (block chain, free lists, counts, master
// pointers); true when consistent. For tests and diagnostics.
bool CachePoolIsConsistent();
