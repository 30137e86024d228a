#include "platform/VirtualMemory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A fresh mapping holds no pages; prefaulting makes every one resident and
// leaves its bytes zero, for sizes below and above the huge-page size.
TEST(VirtualMemoryTest, PrefaultMakesEveryPageResidentAndKeepsItZero) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  for (std::size_t bytes : {page, 3 * page, std::size_t(6) << 20}) {
    SCOPED_TRACE(bytes);
    void* block = platform::AllocateVirtualBlock(bytes, false, nullptr);
    ASSERT_NE(block, nullptr);
    const SInt64 pages = SInt64(bytes / page);
    EXPECT_LT(platform::sim::ResidentVirtualPages(block, bytes), pages)
        << "a new mapping is not in memory before it is touched";
    platform::PrefaultVirtualBlock(block, bytes);
    EXPECT_EQ(platform::sim::ResidentVirtualPages(block, bytes), pages);
    const char* bytesOf = static_cast<const char*>(block);
    EXPECT_TRUE(std::all_of(bytesOf, bytesOf + bytes, [](char c) { return c == 0; }));
    platform::FreeVirtualBlock(block, bytes, false);
  }
  platform::PrefaultVirtualBlock(nullptr, page);  // nothing to do, and no fault
}

}  // namespace
