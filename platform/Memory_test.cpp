/*
 * Checks the memory manager through its public calls, with the platform::sim hooks forcing the
 * failures, budgets and moves that an ordinary run would not show. The hooks act on the whole
 * process, so the fixture resets them around each test. A failed ASSERT leaves a test before its
 * disposals, so counts of handles and bytes are compared with a figure taken at the start of the
 * test, not with zero. MemError is read straight after the call it judges, before another call
 * replaces it.
 */
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::sim::ResetMemoryHooks(); }
  // Runs even after a failed ASSERT, so a pending failure, budget or grow zone does not reach the
  // next test.
  void TearDown() override { platform::sim::ResetMemoryHooks(); }
};

TEST_F(MemoryTest, HandleLifecycleAndSizes) {
  const SInt32 handlesBefore = platform::sim::LiveHandleCount();
  Handle h = NewHandleClear(10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ((*h)[i], 0);
  EXPECT_EQ(RecoverHandle(*h), h);

  // Zero bytes still gives a block with a non-nil master pointer, unlike NewEmptyHandle.
  Handle zero = NewHandle(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_NE(*zero, nullptr);
  EXPECT_EQ(GetHandleSize(zero), 0);

  EXPECT_EQ(NewHandle(-1), nullptr);
  EXPECT_EQ(MemError(), paramErr);

  DisposeHandle(h);
  DisposeHandle(zero);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore);
}

TEST_F(MemoryTest, ResizeKeepsContentsAndHandleIdentity) {
  Handle h = NewHandle(4);
  std::memcpy(*h, "abcd", 4);
  SetHandleSize(h, 100000);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 100000);
  EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
  SetHandleSize(h, 2);
  EXPECT_EQ(GetHandleSize(h), 2);
  EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
  DisposeHandle(h);
}

TEST_F(MemoryTest, LockedBlockNeverMovesAndCannotGrowPastItsRoom) {
  Handle h = NewHandle(16);
  std::memcpy(*h, "0123456789abcdef", 16);
  HLock(h);
  EXPECT_TRUE(IsHandleLocked(h));
  EXPECT_EQ(HGetState(h) & kHandleLockedMask, kHandleLockedMask);
  Ptr before = *h;
  platform::sim::SetMoveOnResize(true);
  SetHandleSize(h, 8);  // shrinking a locked block stays in place
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(*h, before);
  // Growing to 4096 would need a move, which the lock forbids, so the size stays at the 8 set
  // above.
  SetHandleSize(h, 4096);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetHandleSize(h), 8);
  EXPECT_EQ(*h, before);
  EXPECT_EQ(std::memcmp(*h, "01234567", 8), 0);

  // The state byte round-trips, as a scoped locker restores it.
  const SInt8 state = HGetState(h);
  HUnlock(h);
  EXPECT_FALSE(IsHandleLocked(h));
  HSetState(h, state);
  EXPECT_TRUE(IsHandleLocked(h));
  HUnlock(h);
  DisposeHandle(h);
}

TEST_F(MemoryTest, GrowingByStepsMovesRarelyAndKeepsExactSizes) {
  Handle h = NewHandle(2);
  // Growing by half each time takes about 21 moves to get from 2 to 8192 bytes (1.5^21 is about
  // 4,988, and 4,096 is needed), so a limit of 40 leaves slack.
  int moves = 0;
  Ptr where = *h;
  for (Size size = 4; size <= 8192; size += 2) {
    SetHandleSize(h, size);
    ASSERT_EQ(MemError(), noErr);
    ASSERT_EQ(GetHandleSize(h), size);
    (*h)[size - 1] = char(size);
    if (*h != where) ++moves;
    where = *h;
  }
  // Geometric spare room: a few dozen moves for 4,095 resizes.
  EXPECT_LT(moves, 40);
  EXPECT_EQ((*h)[8191], char(8192 & 0xFF));
  DisposeHandle(h);
}

TEST_F(MemoryTest, MoveOnResizeMovesEveryUnlockedBlock) {
  platform::sim::SetMoveOnResize(true);
  Handle h = NewHandle(8);
  std::memcpy(*h, "moveable", 8);
  Ptr before = *h;
  // The size is unchanged on purpose: with the hook on, a resize that needs no room moves the
  // block too.
  SetHandleSize(h, 8);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_NE(*h, before);
  EXPECT_EQ(std::memcmp(*h, "moveable", 8), 0);
  DisposeHandle(h);
}

// Every resize moves the block; its room must follow the size asked for, or
// a block grown a byte at a time would hold ever more memory.
TEST_F(MemoryTest, MovingResizesKeepTheRoomBounded) {
  platform::sim::SetMoveOnResize(true);
  const SInt64 before = platform::sim::LiveBlockBytes();
  Handle h = NewHandle(16);
  ASSERT_NE(h, nullptr);
  for (Size size = 17; size <= 48; ++size) {
    Ptr old = *h;
    SetHandleSize(h, size);
    ASSERT_EQ(MemError(), noErr) << size;
    EXPECT_NE(*h, old) << size;
    // Adding half the old room at every move would give 24, 36, 54 and 81 bytes, past 64 at the
    // fourth step.
    ASSERT_LE(platform::sim::LiveBlockBytes() - before, 64) << size;
  }
  SetHandleSize(h, 20);  // shrinking moves too, to a room of its own size
  EXPECT_LE(platform::sim::LiveBlockBytes() - before, 32);
  DisposeHandle(h);
  EXPECT_EQ(platform::sim::LiveBlockBytes(), before);
}

TEST_F(MemoryTest, FailTheNthRequest) {
  // Counting starts here: creating a is the first request, growing it the second, creating b the
  // third.
  platform::sim::FailAllocationAfter(2);
  Handle a = NewHandle(8);
  ASSERT_NE(a, nullptr);
  // The second request is a growth: it fails and keeps the old block.
  std::memcpy(*a, "keepme!!", 8);
  SetHandleSize(a, 1 << 20);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetHandleSize(a), 8);
  EXPECT_EQ(std::memcmp(*a, "keepme!!", 8), 0);
  // Only the nth fails; the next request succeeds again.
  Handle b = NewHandle(8);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(MemError(), noErr);
  DisposeHandle(a);
  DisposeHandle(b);

  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(NewPtr(4), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
}

SInt32 gGrowZoneCalls = 0;
Handle gSpare = nullptr;
// Frees the spare once and answers 1 so that the allocation is tried again. Clearing gSpare makes
// a later call answer 0 instead of disposing the same handle twice.
SInt32 FreeSpare(Size) {
  ++gGrowZoneCalls;
  if (!gSpare) return 0;
  DisposeHandle(gSpare);
  gSpare = nullptr;
  return 1;
}

TEST_F(MemoryTest, BudgetFailsAndGrowZoneCanRescue) {
  const SInt64 base = platform::sim::LiveBlockBytes();
  platform::sim::SetMemoryBudget(base + 1024);
  gSpare = NewHandle(512);
  ASSERT_NE(gSpare, nullptr);
  // 512 + 1024 exceeds the 1024 allowed, and no grow zone is set yet to free the spare.
  EXPECT_EQ(NewHandle(1024), nullptr);
  EXPECT_EQ(MemError(), memFullErr);

  gGrowZoneCalls = 0;
  SetGrowZone(FreeSpare);
  // 512 + 768 is 1280, still over the budget; once FreeSpare has released the spare, 768 fits.
  Handle h = NewHandle(768);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(gGrowZoneCalls, 1);
  EXPECT_EQ(gSpare, nullptr);
  DisposeHandle(h);
}

TEST_F(MemoryTest, CopiesAndAppends) {
  Handle a;
  ASSERT_EQ(PtrToHand("hello", &a, 5), noErr);
  // HandToHand overwrites the handle variable it is given, so b starts as a, and a keeps the
  // original.
  Handle b = a;
  ASSERT_EQ(HandToHand(&b), noErr);
  EXPECT_NE(a, b);
  EXPECT_EQ(GetHandleSize(b), 5);
  ASSERT_EQ(HandAndHand(a, b), noErr);
  EXPECT_EQ(GetHandleSize(b), 10);
  EXPECT_EQ(std::memcmp(*b, "hellohello", 10), 0);
  // Appending a handle to itself reads its bytes before the resize moves them.
  platform::sim::SetMoveOnResize(true);
  ASSERT_EQ(PtrAndHand(*b, b, 10), noErr);
  EXPECT_EQ(std::memcmp(*b, "hellohellohellohello", 20), 0);
  ASSERT_EQ(PtrToXHand("xy", b, 2), noErr);
  EXPECT_EQ(GetHandleSize(b), 2);
  DisposeHandle(a);
  DisposeHandle(b);
}

TEST_F(MemoryTest, EmptyHandlesAndReallocation) {
  Handle h = NewEmptyHandle();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(*h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 0);
  SetHandleSize(h, 4);
  EXPECT_EQ(MemError(), nilHandleErr);
  ReallocateHandle(h, 4);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_NE(*h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 4);
  EmptyHandle(h);
  EXPECT_EQ(*h, nullptr);
  DisposeHandle(h);
}

TEST_F(MemoryTest, PointersAreFixed) {
  Ptr p = NewPtrClear(24);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetPtrSize(p), 24);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  SetPtrSize(p, 8);
  EXPECT_EQ(GetPtrSize(p), 8);
  SetPtrSize(p, 1 << 20);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetPtrSize(p), 8);
  DisposePtr(p);
}

TEST_F(MemoryTest, BlockMoveHandlesOverlap) {
  char buf[] = "abcdefgh";
  // The two moves overlap in opposite directions. Here a plain front-to-back copy would reread its
  // own output and give "abababab"; in the second move a back-to-front copy would give "efefefef".
  BlockMove(buf, buf + 2, 6);
  EXPECT_STREQ(buf, "ababcdef");
  BlockMove(buf + 2, buf, 6);
  EXPECT_STREQ(buf, "abcdefef");
}

}  // namespace
