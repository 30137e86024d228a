// Sizing and allocating the database cache's memory. The cache pool itself
// (engine) only manages the block it is handed; how big that block is comes
// from the database's 'mem!' preferences: either a fixed size, or an
// adaptive one computed from the machine's physical memory.
//
// The block is taken straight from the kernel in whole pages; a failed
// allocation steps down one page at a time to the lowest acceptable size. On
// request ('LCKM' -1) the block is wired (mlock); that needs privilege, and
// without it the cache goes on unwired and the refusal is logged.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

// 'mem!' preference ids and their defaults.
inline constexpr ResType kCachePrefType = 'mem!';
inline constexpr SInt16 kPrefAdaptive = -8;
inline constexpr SInt16 kPrefLargest = -2;
inline constexpr SInt16 kPrefSmallest = -3;
inline constexpr SInt16 kPrefSystemReserve = -5;
inline constexpr SInt16 kPrefPercent = -6;
inline constexpr SInt16 kPrefFixedSize = -7;
inline constexpr SInt32 kDefaultAdaptive = 1;
inline constexpr UInt32 kDefaultLargest = 104857600;
inline constexpr UInt32 kDefaultSmallest = 16777216;
inline constexpr UInt32 kDefaultSystemReserve = 134217728;
inline constexpr SInt16 kDefaultPercent = 50;
inline constexpr UInt32 kDefaultFixedSize = 16777216;
// The byte preference asking for wired cache memory.
inline constexpr ResType kWirePrefType = 'LCKM';
inline constexpr UInt32 kLowestCacheBytes = 4194304;

// The size the preferences ask for.
UInt32 GetConfiguredCacheSize();
// percent x ((physical memory - reserve) / 100), within [smallest, largest];
// smallest when the memory does not exceed the reserve; smallest at once when
// smallest equals largest.
UInt32 ComputeAdaptiveCacheSize(UInt32 largest, UInt32 smallest, UInt32 reserve, UInt16 percent);
// Allocates up to `bytes` (rounded up to pages), one page less per failure
// down to `lowest`, and hands the block to the cache pool. Answers the bytes
// obtained, 0 when none. A block held before is released first.
UInt32 AllocateCacheMemory(UInt32 bytes, UInt32 lowest);
// Frees the cache block (the pool is told first); nothing when there is none.
void ReleaseCacheMemory();
// Allocates the configured size again, with `minimum` as the lowest
// acceptable size when useGivenMinimum is set, else 4 MB. True when at least
// `minimum` was obtained.
bool ResizeCacheMemory(bool useGivenMinimum, UInt32 minimum);
// Sizes the cache before a database is opened; false when the database must
// not be opened (nothing obtained, or less than required and the operator
// did not accept it). Less than required puts the "CacheAlert" dialog to
// the Responder: its item 1 opens with the smaller cache, its default item
// 2 (what the daemon answers) refuses, so a server never runs a database
// slower than its settings ask without someone saying so.
inline constexpr SInt32 kCacheAlertOpenItem = 1;
inline constexpr SInt32 kCacheAlertRefuseItem = 2;
bool SizeCacheForOpening();

// The cache pool's side of the cache block. app/ServerStartup.cpp installs adopt and release (the
// pool lies in the engine, above the shell). Empty: nobody takes the block.
struct CachePoolHooks {
  void (*adopt)(void* block, UInt32 bytes) = nullptr;
  void (*release)() = nullptr;
};
CachePoolHooks& CurrentCachePoolHooks();

}  // namespace shell
