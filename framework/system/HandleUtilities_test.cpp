/*
 * Exercises the handle wrappers on the simulated platform memory, checking both the returned
 * handle and LastFileError. Failures are provoked with FailAllocationAfter(1), which makes the
 * next allocation fail, and ended with ResetMemoryHooks. Several cases first put a wrong value in
 * LastFileError or the output handle, so that a wrapper that writes nothing is caught.
 */
#include "framework/system/HandleUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

class HandleUtilitiesTest : public ::testing::Test {
 protected:
  // The memory hooks, the framework's globals and LastFileError outlive a test. This runs even
  // when an ASSERT leaves the test body early, so an armed failure does not reach the next case.
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    framework::ResetForTests();
    LastFileError() = noErr;
  }
};

TEST_F(HandleUtilitiesTest, NegativeSizeAllocatesNothingAndKeepsThePreviousMemError) {
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(NewHandle(16), nullptr);  // leaves memFullErr as the platform's last result
  ASSERT_EQ(MemError(), memFullErr);
  // 7 is a marker: it has to be replaced by the platform's memFullErr although the negative size
  // starts no allocation.
  LastFileError() = 7;
  EXPECT_EQ(AllocHandle(-1), nullptr);
  EXPECT_EQ(LastFileError(), memFullErr);
}

TEST_F(HandleUtilitiesTest, AllocationResultsReachLastFileError) {
  Handle empty = AllocHandle(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GetHandleSize(empty), 0);
  EXPECT_EQ(LastFileError(), noErr);
  FreeHandle(empty);

  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(AllocHandleQuiet(100), nullptr);
  EXPECT_EQ(LastFileError(), memFullErr);
  EXPECT_EQ(LowMemoryAlertFlag, 1) << "a quiet call sets the flag back to 1";
}

TEST_F(HandleUtilitiesTest, ResizeHandleFilled) {
  struct Case {
    Size from, to;
    const char* what;
  };
  for (const Case& c : {Case{10, 14, "grow fills the new bytes"}, Case{14, 10, "shrink truncates"},
                        Case{10, 10, "same size does nothing"}}) {
    SCOPED_TRACE(c.what);
    Handle h = AllocHandle(c.from);
    std::memset(*h, 0x11, size_t(c.from));
    // Starting from -1 shows that the same-size case, too, writes noErr.
    LastFileError() = -1;
    EXPECT_EQ(ResizeHandleFilled(h, c.to, 0xFF), noErr);
    EXPECT_EQ(LastFileError(), noErr);
    ASSERT_EQ(GetHandleSize(h), c.to);
    // For 10 to 14, bytes 0 to 9 keep 0x11 and 10 to 13 are 0xFF; for 14 to 10, all ten remaining
    // bytes are old ones.
    for (Size i = 0; i < c.to; ++i)
      EXPECT_EQ(UInt8((*h)[i]), i < c.from ? 0x11 : 0xFF) << "byte " << i;
    FreeHandle(h);
  }
}

TEST_F(HandleUtilitiesTest, SameSizeResizeNeverReachesThePlatform) {
  Handle h = AllocHandle(8);
  platform::sim::FailAllocationAfter(1);  // any platform resize attempt would now fail
  LastFileError() = memFullErr;
  EXPECT_EQ(ResizeHandleFilled(h, 8, 0), noErr);
  // The armed failure is still unused after the same-size call, so this growth is the one that
  // meets it.
  EXPECT_EQ(ResizeHandleFilled(h, 64, 0), memFullErr);
  EXPECT_EQ(GetHandleSize(h), 8) << "a failed resize keeps the block";
  platform::sim::ResetMemoryHooks();
  FreeHandle(h);
}

TEST_F(HandleUtilitiesTest, FreeHandleVarClearsTheVariableAndNilIsHarmless) {
  // Earlier cases in the same process may keep program-wide handles alive:
  // count only what this case makes.
  const auto live = platform::sim::LiveHandleCount();
  Handle h = AllocHandle(4);
  FreeHandleVar(&h);
  EXPECT_EQ(h, nullptr);
  // The variable is nil by now, so this second call takes the early return in FreeHandle instead
  // of disposing the block twice.
  FreeHandleVar(&h);
  FreeHandle(nullptr);
  EXPECT_EQ(platform::sim::LiveHandleCount(), live);
}

TEST_F(HandleUtilitiesTest, DuplicatesCopyTheBytesOrLeaveNil) {
  Handle source = AllocHandle(5);
  std::memcpy(*source, "hello", 5);
  using Dup = void (*)(Handle, Handle*);
  // The casts give the three functions one pointer type, so they can share the loop.
  for (Dup dup : {Dup(DuplicateHandle), Dup(DuplicateHandleQuiet), Dup(DuplicateHandleNilSafe)}) {
    Handle copy = nullptr;
    dup(source, &copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(std::memcmp(*copy, "hello", 5), 0);
    FreeHandle(copy);

    platform::sim::FailAllocationAfter(1);
    // The output starts as the source handle, so finding nil afterwards proves the function wrote
    // it. The source itself is passed by value and survives for the next round.
    copy = source;
    dup(source, &copy);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(LastFileError(), memFullErr);
    platform::sim::ResetMemoryHooks();
  }
  Handle copy = nullptr;
  EXPECT_TRUE(DuplicateHandleChecked(source, &copy));
  FreeHandle(copy);
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(DuplicateHandleChecked(source, &copy));
  platform::sim::ResetMemoryHooks();
  FreeHandle(source);
}

TEST_F(HandleUtilitiesTest, NilSafeAndFlaggedCopiesGoThroughTheCachePool) {
  // Static, because the hook lambda captures nothing and could not reach a local variable.
  static SInt16 lastPurgeLevel;
  // Answering 3 for a 5-byte source makes the copy's size tell who measured it: 3 for the pool, 5
  // for GetHandleSize.
  HostHooks().getCacheHandleSize = [](Handle) -> Size { return 3; };
  HostHooks().newCacheHandle = [](Size size, SInt16 level) -> Handle {
    lastPurgeLevel = level;
    return NewHandle(size);
  };
  Handle source = AllocHandle(5);
  std::memcpy(*source, "abcde", 5);

  Handle copy = nullptr;
  DuplicateHandleNilSafe(source, &copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetHandleSize(copy), 3) << "measured by the pool";
  FreeHandle(copy);

  DuplicateHandleFlagged(source, &copy, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetHandleSize(copy), 5) << "measured by the platform";
  EXPECT_EQ(lastPurgeLevel, 2);
  FreeHandle(copy);

  // Level 4 differs from the 2 used before, so a value left from the earlier call cannot pass.
  DuplicateHandleFlaggedNilSafe(source, &copy, 4);
  EXPECT_EQ(GetHandleSize(copy), 3);
  EXPECT_EQ(lastPurgeLevel, 4);
  FreeHandle(copy);

  HostHooks().getCacheHandleSize = nullptr;
  // A pool that returns nil must lead to a nil output, with CopyInto skipping the copy.
  HostHooks().newCacheHandle = [](Size, SInt16) -> Handle { return nullptr; };
  copy = source;
  DuplicateHandleFlagged(source, &copy, 1);
  EXPECT_EQ(copy, nullptr);
  FreeHandle(source);
}

TEST_F(HandleUtilitiesTest, GetResourceCheckedLeavesResErrorInLastFileError) {
  LastFileError() = 1;
  EXPECT_EQ(GetResourceChecked('ZZZZ', 31000), nullptr);
  EXPECT_EQ(LastFileError(), ResError());
  // Rules out the comparison above passing merely because both values are noErr.
  EXPECT_NE(LastFileError(), noErr);
}

}  // namespace
