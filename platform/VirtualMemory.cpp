#include "platform/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

std::size_t gBlockLimit = 0;
bool gRefuseWiring = false;
SInt32 gAttempts = 0;
SInt32 gLiveBlocks = 0;

}  // namespace

void* AllocateVirtualBlock(std::size_t bytes, bool wire, bool* wired) {
  if (wired) *wired = false;
  ++gAttempts;
  if (bytes == 0 || (gBlockLimit && bytes > gBlockLimit)) return nullptr;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  ++gLiveBlocks;
#ifdef MADV_HUGEPAGE
  // A cache-sized block is touched all over: huge pages make the first touch
  // and later address translation far cheaper. Only advice; refusal is fine.
  constexpr std::size_t kHugePageWorth = std::size_t(4) << 20;
  if (bytes >= kHugePageWorth) madvise(block, bytes, MADV_HUGEPAGE);
#endif
  if (wire && !gRefuseWiring && mlock(block, bytes) == 0 && wired) *wired = true;
  return block;
}

void PrefaultVirtualBlock(void* block, std::size_t bytes) {
  if (!block || bytes == 0) return;
    // One call where the kernel has it (Linux 5.14); else a write to each
    // page, of the zero it holds.
#ifndef MADV_POPULATE_WRITE
  constexpr int MADV_POPULATE_WRITE = 23;
#endif
  if (madvise(block, bytes, MADV_POPULATE_WRITE) == 0) return;
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  volatile char* p = static_cast<char*>(block);
  for (std::size_t at = 0; at < bytes; at += page) p[at] = 0;
}

void FreeVirtualBlock(void* block, std::size_t bytes, bool wired) {
  if (!block) return;
  if (wired) munlock(block, bytes);
  munmap(block, bytes);
  --gLiveBlocks;
}

SInt32 LiveVirtualBlockCount() { return gLiveBlocks; }

}  // namespace platform

namespace platform::sim {

void SetVirtualBlockLimit(std::size_t bytes) { gBlockLimit = bytes; }
void RefuseWiring(bool refuse) { gRefuseWiring = refuse; }
SInt32 VirtualBlockAttempts() { return gAttempts; }
SInt64 ResidentVirtualPages(const void* block, std::size_t bytes) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  if (mincore(const_cast<void*>(block), bytes, resident.data()) != 0) return -1;
  SInt64 count = 0;
  for (unsigned char r : resident) count += r & 1;
  return count;
}
void ResetVirtualMemoryHooks() {
  gBlockLimit = 0;
  gRefuseWiring = false;
  gAttempts = 0;
}

}  // namespace platform::sim
