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
void ResetVirtualMemoryHooks();

}  // namespace platform::sim
