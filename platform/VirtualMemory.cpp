#include "platform/VirtualMemory.h"

#include <sys/mman.h>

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
void ResetVirtualMemoryHooks() {
  gBlockLimit = 0;
  gRefuseWiring = false;
  gAttempts = 0;
}

}  // namespace platform::sim
