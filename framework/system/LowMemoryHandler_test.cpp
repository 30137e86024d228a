/*
 * Drives the low-memory handler both directly and through real allocations, with a manual clock
 * for the renewal wait and a simulated memory budget for exhaustion. Each test starts from a reset
 * framework, arms the handler and installs only the stages it watches. Stages are plain function
 * pointers, so the lambdas capture nothing and report through static variables, which each test
 * sets anew.
 */
#include "framework/system/LowMemoryHandler.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace {

class LowMemoryHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock goes in before the reset so that ticks come from the test alone.
    platform::SetClock(&clock_);
    framework::ResetForTests();
  }
  void TearDown() override {
    framework::ResetForTests();
    // The grow zone is taken out separately, since the handler's own reset only disarms it.
    SetGrowZone(nullptr);
    platform::sim::ResetMemoryHooks();
    platform::SetClock(nullptr);
    platform::gProcessGlobals.eventWaitMark = 0;
  }
  // Arms the handler and gives it its reserve (which needs 600 ticks of calm).
  void ArmWithReserve() {
    ArmLowMemoryHandler();
    // 601 is the first tick count that passes the test for more than 600.
    clock_.AdvanceTicks(601);
    RenewEmergencyReserve();
    ASSERT_TRUE(HasEmergencyReserve());
  }
  // Leaves room for `bytes` more bytes of blocks.
  void LimitMemoryTo(SInt64 bytes) {
    // The budget is a total, so the bytes already live are added to the room wanted.
    platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + bytes);
  }

  platform::ManualClock clock_;
};

TEST_F(LowMemoryHandlerTest, DoesNothingUntilArmed) {
  static int calls;
  calls = 0;
  CurrentLowMemoryStages().purgeCachedPictures = [](SInt32) {
    ++calls;
    return 100000;
  };
  EXPECT_EQ(LowMemoryHandler(1000), 0);
  EXPECT_EQ(calls, 0);
  ArmLowMemoryHandler();
  // 100000 exceeds the minimum need of 65536, so the first stage is enough.
  EXPECT_EQ(LowMemoryHandler(1000), 100000);
  EXPECT_EQ(calls, 1);
}

TEST_F(LowMemoryHandlerTest, SecondEntryWhileRunningReturnsZero) {
  ArmLowMemoryHandler();
  static SInt32 inner;
  // Starts at -1 so that a 0 afterwards proves the nested call was made and refused.
  inner = -1;
  CurrentLowMemoryStages().purgeSecondIconCache = [] {
    inner = LowMemoryHandler(10);
    return 0;
  };
  LowMemoryHandler(10);
  EXPECT_EQ(inner, 0);
  EXPECT_FALSE(IsLowMemoryHandlerRunning());
}

TEST_F(LowMemoryHandlerTest, StagesRunInOrderUntilEnoughIsFreed) {
  ArmLowMemoryHandler();
  static std::string trace;
  static SInt32 picturesFree;
  struct Case {
    SInt32 picturesFree;
    const char* expected;
  };
  // Every stage below frees nothing; what the pictures free decides how far it goes.
  for (const Case& c : {Case{70000, "a"}, Case{1000, "abcdr efg"}}) {
    trace.clear();
    picturesFree = c.picturesFree;
    LowMemoryStages& s = CurrentLowMemoryStages();
    s.purgeCachedPictures = [](SInt32 bytes) {
      trace += "a";
      EXPECT_EQ(bytes, kLowMemoryMinimumRequest) << "the minimum request is asked for";
      return picturesFree;
    };
    // The comma operator records the letter and then returns 0 bytes freed.
    s.purgeSecondIconCache = [] { return trace += "b", 0; };
    s.purgePseudoResCache = [](SInt32 bytes) {
      trace += trace.find('c') == std::string::npos ? "c" : "r";
      if (trace == "abc") {
        EXPECT_EQ(bytes, kLowMemoryMinimumRequest - picturesFree + 2500);
      }
      return 0;
    };
    s.callCodeRunner = [] { return trace += "d", true; };
    // The page cache is recorded as a space, which is the gap in the expected trace.
    s.dropWebPageCache = [] { return trace += " ", 0; };
    s.endIdleWebProcesses = [] { trace += "e"; };
    s.sendPluginsLowMemory = [] { return trace += "f", 0; };
    s.debuggerReleaseMemory = [](SInt32, SInt32) { return trace += "g", 0; };
    LowMemoryHandler(100);
    EXPECT_EQ(trace, c.expected);
  }
}

TEST_F(LowMemoryHandlerTest, PluginsThatFreeMemoryCountAsEnough) {
  ArmWithReserve();
  CurrentLowMemoryStages().sendPluginsLowMemory = [] { return 1; };
  // The answer of 1 is no byte count: the total becomes 70000 + 10, which covers the request and
  // keeps the reserve.
  EXPECT_EQ(LowMemoryHandler(70000), 70010);
  EXPECT_TRUE(HasEmergencyReserve()) << "nothing left to give up";
}

TEST_F(LowMemoryHandlerTest, OnlyALoudFailureGivesUpTheReserveAndAlertsOnce) {
  ArmWithReserve();
  static int alerts;
  alerts = 0;
  CurrentLowMemoryStages().showLowMemoryAlert = [] { ++alerts; };
  // With 1000 bytes of room, a block of 50000 fits only once the 64,000-byte reserve is gone.
  LimitMemoryTo(1000);

  // A quiet failure must leave the reserve alone and show no alert.
  EXPECT_EQ(AllocHandleQuiet(50000), nullptr);
  EXPECT_EQ(LastFileError(), memFullErr);
  EXPECT_TRUE(HasEmergencyReserve());
  EXPECT_EQ(alerts, 0);

  // A nonzero mark stands for being inside the event wait, where even a loud failure keeps the
  // reserve.
  platform::gProcessGlobals.eventWaitMark = 1;
  EXPECT_EQ(AllocHandle(50000), nullptr);
  EXPECT_TRUE(HasEmergencyReserve()) << "never inside the event wait";
  platform::gProcessGlobals.eventWaitMark = 0;

  Handle h = AllocHandle(50000);
  EXPECT_NE(h, nullptr) << "the released reserve makes room";
  EXPECT_FALSE(HasEmergencyReserve());
  EXPECT_TRUE(EmergencyReserveReleased());
  EXPECT_EQ(alerts, 1);

  // The first block used most of the room the reserve gave back, so this one fails with nothing
  // left to release.
  EXPECT_EQ(AllocHandle(50000), nullptr);
  EXPECT_EQ(alerts, 1) << "the reserve is gone: no second dialog";
  FreeHandle(h);
}

TEST_F(LowMemoryHandlerTest, ReserveIsRenewedOnlyAfterCalmAndASuccessfulTrial) {
  ArmLowMemoryHandler();
  clock_.AdvanceTicks(600);
  RenewEmergencyReserve();
  EXPECT_FALSE(HasEmergencyReserve()) << "600 ticks are not more than 600";

  clock_.AdvanceTicks(1);
  // 100000 lies between the reserve's 64,000 and the trial's 128,000, so only the trial can be
  // what fails.
  LimitMemoryTo(100000);  // room for the reserve but not for the trial
  RenewEmergencyReserve();
  EXPECT_FALSE(HasEmergencyReserve());
  EXPECT_EQ(LastLowMemoryTick(), TickCount()) << "a failed trial waits another 600 ticks";

  platform::sim::SetMemoryBudget(-1);
  // Ample memory does not shorten the wait. This early attempt returns before touching the tick,
  // so 300 + 301 = 601 ticks count from the failed trial.
  clock_.AdvanceTicks(300);
  RenewEmergencyReserve();
  EXPECT_FALSE(HasEmergencyReserve());
  clock_.AdvanceTicks(301);
  RenewEmergencyReserve();
  EXPECT_TRUE(HasEmergencyReserve());
  EXPECT_FALSE(EmergencyReserveReleased());
}

}  // namespace
