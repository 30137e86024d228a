/*
 * Checks the memory manager through the framework's global instance, and the byte helpers by
 * direct calls. The manager tests cover resizing with zero fill, behaviour when allocation fails,
 * and copying and locking. The byte tests compare whole buffers, so a write outside the intended
 * range shows up as well as a missing one.
 */
#include "framework/core/VMemoryMgr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/Bytes.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StHandleLocker.h"
#include "framework/system/FrameworkGlobals.h"

namespace {

// mgr() dereferences the global manager, so the framework has to be set up before a test body
// calls it.
class VMemoryMgrTest : public FrameworkTest {
 protected:
  VMemoryMgr& mgr() { return *Framework().memoryMgr; }
};

TEST_F(VMemoryMgrTest, SetHandleSizeClearZeroesOnlyTheGrowth) {
  platform::sim::SetMoveOnResize(true);  // the grown block lands elsewhere
  Handle h = mgr().NewHandle(10, 0);
  std::memset(*h, 0x5A, 10);
  ASSERT_TRUE(mgr().SetHandleSizeClear(h, 20));
  ASSERT_EQ(mgr().GetHandleSize(h), 20);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(UInt8((*h)[i]), 0x5A) << i;
  for (int i = 10; i < 20; ++i) EXPECT_EQ((*h)[i], 0) << i;

  // Shrinking takes the path without a fill: 5 is below the old size of 20, so byte 4, the last
  // one kept, must still hold 0x33.
  std::memset(*h, 0x33, 20);
  EXPECT_TRUE(mgr().SetHandleSizeClear(h, 5));
  EXPECT_EQ(mgr().GetHandleSize(h), 5);
  EXPECT_EQ(UInt8((*h)[4]), 0x33);
  mgr().DisposeHandle(h);
}

// Each row runs one operation while allocation is made to fail, and answers true when the
// operation reported that in its own way, null or false. The block keep is both the copy source
// and the resize target, so checking it after each row proves that a failed call left its size and
// bytes alone.
TEST_F(VMemoryMgrTest, BlockMakersAnswerNullAndResizesFalseWithoutMemory) {
  Handle keep = mgr().NewHandleFromData("abcd", 4);
  struct Maker {
    const char* name;
    bool (*fails)(VMemoryMgr&, Handle);
  };
  const Maker makers[] = {
      {"NewHandle", [](VMemoryMgr& m, Handle) { return m.NewHandle(8, 0) == nullptr; }},
      {"NewHandleClear", [](VMemoryMgr& m, Handle) { return m.NewHandleClear(8, 64) == nullptr; }},
      {"NewHandleFromData",
       [](VMemoryMgr& m, Handle) { return m.NewHandleFromData("x", 1) == nullptr; }},
      {"CopyHandle", [](VMemoryMgr& m, Handle h) { return m.CopyHandle(h) == nullptr; }},
      {"CloneHandle", [](VMemoryMgr& m, Handle h) { return m.CloneHandle(h) == nullptr; }},
      {"NewPtr", [](VMemoryMgr& m, Handle) { return m.NewPtr(8) == nullptr; }},
      {"NewPtrClear", [](VMemoryMgr& m, Handle) { return m.NewPtrClear(8) == nullptr; }},
      {"NewPtrFromHandle",
       [](VMemoryMgr& m, Handle h) { return m.NewPtrFromHandle(h) == nullptr; }},
      {"SetHandleSize", [](VMemoryMgr& m, Handle h) { return !m.SetHandleSize(h, 4096); }},
      {"SetHandleSizeClear",
       [](VMemoryMgr& m, Handle h) { return !m.SetHandleSizeClear(h, 4096); }},
  };
  for (const Maker& maker : makers) {
    // Armed anew for each row, so no row depends on how many allocations the one before it tried.
    platform::sim::FailAllocationAfter(1);
    EXPECT_TRUE(maker.fails(mgr(), keep)) << maker.name;
    EXPECT_EQ(mgr().GetHandleSize(keep), 4) << maker.name;
    EXPECT_EQ(std::memcmp(*keep, "abcd", 4), 0) << maker.name;
    EXPECT_EQ(mgr().GetLastError(), 0) << maker.name;
  }
  mgr().DisposeHandle(keep);
}

TEST_F(VMemoryMgrTest, CopiesAndLocks) {
  Handle h = mgr().NewHandleFromData("hello", 5);
  Handle copy = mgr().CloneHandle(h);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, h);
  EXPECT_EQ(std::memcmp(*copy, "hello", 5), 0);
  void* p = mgr().NewPtrFromHandle(h);
  EXPECT_EQ(std::memcmp(p, "hello", 5), 0);
  mgr().DisposePtr(p);

  EXPECT_FALSE(mgr().IsHandleLocked(h));
  EXPECT_EQ(mgr().LockHandle(h), *h);
  EXPECT_TRUE(mgr().IsHandleLocked(h));
  // ToSystemHandle answers the same handle but drops the lock taken above, which the next check
  // confirms.
  EXPECT_EQ(mgr().ToSystemHandle(h, true), h);
  EXPECT_FALSE(mgr().IsHandleLocked(h));
  EXPECT_EQ(mgr().FromSystemHandle(h, true), h);

  {
    StHandleLocker lock(h);
    EXPECT_TRUE(mgr().IsHandleLocked(h));
  }
  EXPECT_FALSE(mgr().IsHandleLocked(h));
  mgr().LockHandle(h);
  { StHandleLocker lock(h); }
  EXPECT_TRUE(mgr().IsHandleLocked(h));  // the saved state is put back, not cleared
  mgr().UnlockHandle(h);

  // An empty block is still a valid handle: validity asks only whether the handle is null, not
  // whether it has bytes.
  Handle empty = mgr().NewEmptyHandle();
  EXPECT_TRUE(mgr().IsValidHandle(empty));
  EXPECT_EQ(mgr().GetHandleSize(empty), 0);
  EXPECT_FALSE(mgr().IsValidHandle(nullptr));
  EXPECT_EQ(mgr().ReservedQuery(), 0);
  mgr().ReleaseHandle(empty);
  mgr().DisposeHandle(copy);
  mgr().DisposeHandle(h);
}

// Bits count from the lowest bit of the first byte: bit 13 falls in byte 1 (13 / 8) at position 5
// (13 % 8), hence 0x20.
TEST(BytesTest, SetBitInBytes) {
  struct Case {
    UInt32 n;
    int byte;
    UInt8 value;
  };
  const Case cases[] = {{0, 0, 0x01}, {7, 0, 0x80}, {8, 1, 0x01}, {13, 1, 0x20}, {23, 2, 0x80}};
  for (const Case& c : cases) {
    unsigned char bits[4] = {0, 0, 0, 0};
    SetBitInBytes(bits, c.n);
    SetBitInBytes(bits, c.n);  // twice: no change
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bits[i], i == c.byte ? c.value : 0) << c.n << " " << i;
  }
}

TEST(BytesTest, FillBytesWritesExactlyTheRange) {
  // The fill starts at offsets 8 to 15 and ends by offset 82 at the latest (8 + 7 + 67), so guard
  // bytes of 0xEE remain on both sides to reveal an overrun.
  alignas(16) UInt8 buffer[128];
  for (int start = 0; start < 8; ++start) {
    for (UInt32 count : {0u, 1u, 3u, 4u, 5u, 31u, 32u, 33u, 67u}) {
      std::memset(buffer, 0xEE, sizeof buffer);
      FillBytes(buffer + 8 + start, count, 0x42);
      for (int i = 0; i < 128; ++i) {
        const bool inside = i >= 8 + start && i < 8 + start + int(count);
        ASSERT_EQ(buffer[i], inside ? 0x42 : 0xEE) << start << " " << count << " " << i;
      }
    }
  }
}

// The source comes first, then the destination. Moving 5 bytes up by two, then down by two, covers
// both directions of overlap, where a plain copy in the wrong direction would read bytes it had
// already overwritten. A count of 0 or less moves nothing.
TEST(BytesTest, MoveBytesAllowsOverlap) {
  char s[] = "abcdefgh";
  MoveBytes(s, s + 2, 5);
  EXPECT_STREQ(s, "ababcdeh");
  char t[] = "abcdefgh";
  MoveBytes(t + 2, t, 5);
  EXPECT_STREQ(t, "cdefgfgh");
  MoveBytes(t, t + 1, 0);
  MoveBytes(t, t + 1, -3);
  EXPECT_STREQ(t, "cdefgfgh");
}

}  // namespace
