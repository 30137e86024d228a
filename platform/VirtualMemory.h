// Page-granular memory outside the handle heap: the database cache is one
// large block taken straight from the kernel (anonymous mmap), optionally
// wired in physical memory (mlock).
//
// Linux overcommits, so a big mapping rarely fails even when the memory is
// not there; the sim hooks below refuse mappings above a size, so the
// step-down and "nothing obtained" paths are exercised deterministically.
#pragma once

#include <cstddef>

#include "platform/MacTypes.h"

namespace platform {

// Maps `bytes` (a multiple of the page size) of zeroed memory. With `wire`
// the block is also locked in physical memory; a refused lock (no privilege,
// RLIMIT_MEMLOCK) leaves it mapped and unwired with *wired false, which the
// caller logs. Null when the mapping itself fails.
void* AllocateVirtualBlock(std::size_t bytes, bool wire, bool* wired);
// Makes every page of a block from AllocateVirtualBlock resident now, so
// that work on it later pays no first-touch faults (the cache is filled
// during inserts, where a fault per new page would cost as much as the
// insert's own work). The block's bytes stay zero.
void PrefaultVirtualBlock(void* block, std::size_t bytes);
// Unmaps a block from AllocateVirtualBlock (unlocking it first when wired).
// Null is ignored.
void FreeVirtualBlock(void* block, std::size_t bytes, bool wired);
// Blocks mapped and not yet freed (tests check nothing leaks).
SInt32 LiveVirtualBlockCount();

}  // namespace platform

namespace platform::sim {

// Refuses mappings larger than `bytes`; 0 removes the limit.
void SetVirtualBlockLimit(std::size_t bytes);
// Makes every wiring request fail, as it does without privilege.
void RefuseWiring(bool refuse);
// Counts the mapping attempts since the last reset.
SInt32 VirtualBlockAttempts();
// Pages of [block, block + bytes) in memory now (mincore), -1 when unknown.
SInt64 ResidentVirtualPages(const void* block, std::size_t bytes);
void ResetVirtualMemoryHooks();

}  // namespace platform::sim
