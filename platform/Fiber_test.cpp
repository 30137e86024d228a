#include "platform/Fiber.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(Fiber, RunsUntilEachYieldAndFinishes) {
  std::vector<std::string> trace;
  platform::Fiber f(
      [&] {
        trace.push_back("a");
        EXPECT_NE(platform::Fiber::Current(), nullptr);
        platform::Fiber::Yield();
        trace.push_back("b");
        platform::Fiber::Yield();
        trace.push_back("c");
      },
      64 * 1024);
  EXPECT_FALSE(f.HasStarted());
  f.Resume();
  EXPECT_EQ(trace, std::vector<std::string>({"a"}));
  EXPECT_EQ(platform::Fiber::Current(), nullptr);
  f.Resume();
  f.Resume();
  EXPECT_EQ(trace, std::vector<std::string>({"a", "b", "c"}));
  EXPECT_TRUE(f.IsFinished());
}

__attribute__((noinline)) void FillStack() {
  // Most of the stack must be usable, not just reserved.
  volatile char big[100000];
  for (std::size_t i = 0; i < sizeof big; i += 512) big[i] = char(i);
}

TEST(Fiber, StackIsRoundedToPagesWithRoomToUse) {
  platform::Fiber f([] {}, 100);
  EXPECT_EQ(f.StackSize(), platform::Fiber::kMinimumStackBytes);
  const std::size_t request = 131072 + 1;
  std::size_t seen = 0;
  platform::Fiber g(
      [&] {
        seen = platform::Fiber::Current()->FreeStackBytes();
        FillStack();
      },
      request);
  EXPECT_EQ(g.StackSize(), platform::Fiber::RoundToPages(request));
  g.Resume();
  EXPECT_GT(seen, 120000u);
  EXPECT_LE(seen, g.StackSize());
}

struct Witness {
  int* count;
  ~Witness() { ++*count; }
};

TEST(Fiber, DestroyingASuspendedFiberRunsItsDestructors) {
  int destroyed = 0;
  bool rethrown = false;
  {
    platform::Fiber f(
        [&] {
          Witness outer{&destroyed};
          try {
            Witness inner{&destroyed};
            platform::Fiber::Yield();
            ADD_FAILURE() << "resumed after destruction";
          } catch (const platform::ForcedUnwind&) {
            rethrown = true;
            throw;
          }
        },
        64 * 1024);
    f.Resume();
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(rethrown);
}

TEST(Fiber, NeverStartedFiberIsDestroyedCleanly) {
  int ran = 0;
  {
    platform::Fiber f([&] { ++ran; }, 16 * 1024);
  }
  EXPECT_EQ(ran, 0);
}

TEST(Fiber, ExceptionEscapingTheEntryReachesTheResumer) {
  platform::Fiber f([] { throw std::runtime_error("broken"); }, 64 * 1024);
  EXPECT_THROW(f.Resume(), std::runtime_error);
  EXPECT_TRUE(f.IsFinished());
}

TEST(FiberDeathTest, TouchingTheGuardPageFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        platform::Fiber f(
            [] {
              volatile char* guard = platform::Fiber::Current()->GuardPage();
              guard[100] = 1;
            },
            64 * 1024);
        f.Resume();
      },
      "");
}

}  // namespace
