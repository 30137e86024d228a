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

TEST(Fiber, TouchingTheGuardPageFaultsAndCountsAsAnOverflow) {
  // The page really is protected: the write faults, and the fault is taken
  // for an overflow of this fiber rather than ending the program.
  bool wrote = false;
  platform::Fiber f(
      [&] {
        volatile char* guard = platform::Fiber::Current()->GuardPage();
        guard[100] = 1;
        wrote = true;
      },
      64 * 1024);
  f.Resume();
  EXPECT_FALSE(wrote);
  EXPECT_TRUE(f.Overflowed());
  EXPECT_TRUE(f.IsFinished());
}

// The stack of a fiber that ended serves the next fiber of its size, its
// guard page still guarding; the fault hook fails a kept stack as it fails
// a map.
TEST(Fiber, AnEndedFibersStackServesTheNextOfItsSizeAndStillGuards) {
  constexpr std::size_t kSize = 200 * 1024 + 3 * 4096;
  const char* first = nullptr;
  {
    // A mark deep in the stack, where no frame reached: a stack mapped
    // afresh reads zero there.
    platform::Fiber f(
        [] {
          FillStack();
          const_cast<volatile char*>(platform::Fiber::Current()->StackLimit())[4096] = 0x5A;
        },
        kSize);
    first = f.StackLimit();
    f.Resume();
    EXPECT_TRUE(f.IsFinished());
  }
  bool wrote = false;
  platform::Fiber g(
      [&] {
        volatile char* guard = platform::Fiber::Current()->GuardPage();
        guard[100] = 1;
        wrote = true;
      },
      kSize);
  EXPECT_EQ(g.StackLimit(), first);
  EXPECT_EQ(static_cast<const volatile char*>(g.StackLimit())[4096], 0x5A) << "mapped afresh";
  g.Resume();
  EXPECT_FALSE(wrote);
  EXPECT_TRUE(g.Overflowed());
  {
    platform::Fiber h([] {}, kSize);
    h.Resume();
  }
  platform::sim::FailStackMapsAfter(0);
  EXPECT_THROW(platform::Fiber([] {}, kSize), platform::StackMapError);
  platform::sim::FailStackMapsAfter(-1);
  platform::Fiber again([] {}, kSize);
  again.Resume();
  EXPECT_TRUE(again.IsFinished());
}

}  // namespace

namespace {

// Recurses until the stack runs out; the frames cannot be folded away.
volatile int gNeverReached = -1;
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = char(depth);
  if (depth == gNeverReached) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

TEST(FiberOverflow, ReachesTheOverflowEntryAndTheProgramGoesOn) {
  // Twice: the first landing must leave SIGSEGV unblocked for the second.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bool overflowReported = false;
    std::size_t freeAfter = 0;
    platform::Fiber* self = nullptr;
    platform::Fiber f([] { Recurse(0); }, 64 * 1024,
                      [&] {
                        overflowReported = true;
                        freeAfter = self->FreeStackBytes();
                        platform::Fiber::Yield();
                      });
    self = &f;
    f.Resume();
    EXPECT_TRUE(f.Overflowed());
    EXPECT_TRUE(overflowReported);
    // The overflow entry runs on the same stack, with nearly all of it free.
    EXPECT_GT(freeAfter, f.StackSize() / 2);
    EXPECT_FALSE(f.IsFinished());
    f.Resume();
    EXPECT_TRUE(f.IsFinished());
  }
}

TEST(FiberOverflow, WithoutAnOverflowEntryTheFiberJustFinishes) {
  platform::Fiber f([] { Recurse(0); }, 64 * 1024);
  f.Resume();
  EXPECT_TRUE(f.Overflowed());
  EXPECT_TRUE(f.IsFinished());
  platform::Fiber calm([] {}, 64 * 1024);
  calm.Resume();
  EXPECT_FALSE(calm.Overflowed());
}

TEST(FiberOverflowDeathTest, AFaultOutsideAGuardPageStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::Fiber f([] {}, 64 * 1024);  // the handler is installed
  EXPECT_DEATH(
      {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
      },
      "");
}

}  // namespace
