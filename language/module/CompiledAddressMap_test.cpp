/*
 * Tests the two tables that let 32-bit module data refer to host memory: the address map, which
 * gives handles ranges of model addresses, and the handle registry, which gives them numeric ids.
 * The map cases probe the edges of mapped ranges and check what remains after an unmap, while the
 * registry case follows ids through registration, disposal and forgetting. Unmapping or forgetting
 * leaves the handle allocated, so the tests dispose of such handles themselves.
 */
#include "language/module/CompiledAddressMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "language/module/CompiledHandleRegistry.h"
#include "platform/Memory.h"

namespace language::module {
namespace {

struct AddressMapBlocks {
  Handle first = NewHandleClear(100);
  Handle second = NewHandleClear(8);
  ~AddressMapBlocks() {
    DisposeHandle(first);
    DisposeHandle(second);
  }
};

TEST(CompiledAddressMap, ResolvesOnlyRangesWhollyInsideOneBlock) {
  AddressMapBlocks blocks;
  CompiledAddressMap map;
  const UInt32 a = map.Map(blocks.first);
  const UInt32 b = map.Map(blocks.second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_GT(b, a + 100) << "an unmapped gap follows every block";
  EXPECT_LT(b, CompiledAddressMap::kLimit);
  struct Case {
    const char* what;
    UInt32 address;
    UInt32 length;
    bool resolves;
  };
  // The whole range counts, not just its first address: 98 + 4 is 102, past the 100 bytes. In
  // 32-bit arithmetic a + 4 plus 0xFFFFFFFF comes to a + 3, which would look like an end inside
  // the block.
  const Case cases[] = {
      {"first byte", a, 1, true},
      {"whole block", a, 100, true},
      {"last byte", a + 99, 1, true},
      {"one past the end", a + 100, 1, false},
      {"crossing the end", a + 98, 4, false},
      {"in the gap", a + 200, 1, false},
      {"below every block", a - 1, 1, false},
      {"address 0", 0, 1, false},
      {"length wrapping past 2^32", a + 4, 0xFFFFFFFF, false},
      {"second block", b + 4, 4, true},
      {"far above", 0xFFFF0000, 4, false},
  };
  for (const Case& c : cases) {
    UInt8* bytes = map.Resolve(c.address, c.length);
    EXPECT_EQ(bytes != nullptr, c.resolves) << c.what;
  }
  EXPECT_EQ(map.Resolve(a + 10, 1), reinterpret_cast<UInt8*>(*blocks.first) + 10);
  UInt32 base = 0;
  // BlockAt accepts an address anywhere in a block and reports the base, whereas BlockStartingAt
  // wants the exact base.
  EXPECT_EQ(map.BlockAt(a + 50, &base), blocks.first);
  EXPECT_EQ(base, a);
  EXPECT_EQ(map.BlockStartingAt(a + 1), nullptr);
  EXPECT_EQ(map.BaseOf(blocks.second), b);

  map.Unmap(a);
  EXPECT_EQ(map.Resolve(a, 1), nullptr) << "an unmapped block answers not found";
  EXPECT_NE(map.Resolve(b, 8), nullptr);
  EXPECT_EQ(map.Map(nullptr), 0u);
}

TEST(CompiledAddressMap, NeverHandsOutAnAddressTwiceWhileMapped) {
  CompiledAddressMap map;
  std::vector<Handle> handles;
  std::vector<UInt32> bases;
  for (int i = 0; i < 5; ++i) {
    handles.push_back(NewHandleClear(0x1800));
    bases.push_back(map.Map(handles.back()));
  }
  for (size_t i = 1; i < bases.size(); ++i) EXPECT_GE(bases[i], bases[i - 1] + 0x1800);
  map.Unmap(bases[2]);
  Handle again = NewHandleClear(16);
  // The hole left at bases[2] could hold 16 bytes, so an address above the last base shows that it
  // was passed over.
  EXPECT_GT(map.Map(again), bases.back()) << "a freed range is not given to a new block";
  for (Handle h : handles) DisposeHandle(h);
  DisposeHandle(again);
}

TEST(CompiledHandleRegistry, GivesStableIdsAndNeverReusesOne) {
  CompiledHandleRegistry registry;
  Handle text = NewHandle(4);
  Handle blob = NewHandle(4);
  const UInt32 t = registry.Register(text);
  const UInt32 b = registry.Register(blob);
  EXPECT_NE(t, 0u);
  EXPECT_NE(t, b);
  EXPECT_EQ(registry.Register(text), t) << "one handle keeps one id";
  EXPECT_EQ(registry.Lookup(t), text);
  EXPECT_EQ(registry.Register(nullptr), 0u);
  EXPECT_EQ(registry.Lookup(0), nullptr);

  // Counted after both registrations, so the difference measures Dispose alone.
  const SInt32 liveBefore = platform::sim::LiveHandleCount();
  registry.Dispose(t);
  EXPECT_EQ(platform::sim::LiveHandleCount(), liveBefore - 1) << "Dispose frees the handle";
  EXPECT_EQ(registry.Lookup(t), nullptr);
  registry.Dispose(t);  // a stale id is ignored

  Handle other = NewHandle(4);
  EXPECT_NE(registry.Register(other), t) << "a freed id never names another handle";
  // Forget drops the id but leaves the handle alive, hence the DisposeHandle below.
  registry.Forget(b);
  EXPECT_EQ(registry.Lookup(b), nullptr);
  DisposeHandle(blob);
  DisposeHandle(other);
}

}  // namespace
}  // namespace language::module
