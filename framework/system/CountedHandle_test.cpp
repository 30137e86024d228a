/*
 * Checks that growing a counted handle changes its count and byte size together, keeps its lock
 * state, and changes nothing when memory runs out.
 */
#include "framework/system/CountedHandle.h"

#include <gtest/gtest.h>

#include "platform/Memory.h"

namespace {

class CountedHandleTest : public ::testing::Test {
 protected:
  // Clears a simulated allocation failure, so that it cannot reach the next test.
  void TearDown() override { platform::sim::ResetMemoryHooks(); }
};

TEST_F(CountedHandleTest, GrowsByElementsAndKeepsTheLockState) {
  Handle h = NewCountedHandle(6);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 4);
  EXPECT_EQ(CountedHandleCount(h), 0);
  EXPECT_EQ(CountedHandleElementSize(h), 6);
  EXPECT_EQ(GrowCountedHandle(h, 3), noErr);
  EXPECT_EQ(CountedHandleCount(h), 3);
  // The 4-byte header plus three elements of 6 bytes.
  EXPECT_EQ(GetHandleSize(h), 4 + 18);
  HLock(h);
  // Growing must work on a locked handle too, because the lock is lifted for the resize.
  EXPECT_EQ(AppendCountedHandleElement(h), noErr);
  EXPECT_EQ(CountedHandleCount(h), 4);
  EXPECT_TRUE(IsHandleLocked(h)) << "the state is put back";
  HUnlock(h);

  // A failed resize leaves the count (and the size) as they were.
  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(GrowCountedHandle(h, 100), noErr);
  EXPECT_EQ(CountedHandleCount(h), 4);
  EXPECT_EQ(GetHandleSize(h), 4 + 24);
  DisposeHandle(h);

  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(NewCountedHandle(2), nullptr);
  EXPECT_EQ(GrowCountedHandle(nullptr, 1), nilHandleErr);
}

}  // namespace
