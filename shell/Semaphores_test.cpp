#include "shell/Semaphores.h"

#include <gtest/gtest.h>

#include "shell/ProcessTable.h"
#include "shell/ShellTestSupport.h"

namespace shell {
namespace {

const UInt8 kA[] =
    "\x01"
    "A";
const UInt8 kB[] =
    "\x01"
    "B";

class SemaphoresTest : public test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    CreateSemaphoreList();
  }
};

TEST_F(SemaphoresTest, OnlyTheHolderReleasesAndTheFirstWaiterTakesOver) {
  int runs = 0;
  const SInt16 waiter = StartCounting(&runs);
  ASSERT_NE(NewSemaphore(kA, 5), nullptr);
  EXPECT_EQ(NewSemaphore(kA, 6), nullptr);  // the name is taken
  FindSemaphore(kA)->waiters = {waiter, 7};
  GetProcessEntry(waiter)->delayTicks = 1000;

  EXPECT_FALSE(ReleaseSemaphore(kA, 6));  // not the holder
  EXPECT_EQ(FindSemaphore(kA)->holder, 5);
  EXPECT_TRUE(ReleaseSemaphore(kA, 5));
  EXPECT_EQ(FindSemaphore(kA)->holder, waiter);
  EXPECT_EQ(GetProcessEntry(waiter)->delayTicks, 0);  // woken
  EXPECT_TRUE(ReleaseSemaphore(kA, waiter));
  EXPECT_TRUE(ReleaseSemaphore(kA, 7));
  EXPECT_EQ(FindSemaphore(kA), nullptr);  // nobody waits: deleted
}

TEST_F(SemaphoresTest, AnEndingProcessLeavesEverySemaphoreAndEveryQueue) {
  NewSemaphore(kA, 5);
  NewSemaphore(kB, 6)->waiters = {5, 7};
  ReleaseProcessSemaphores(5);
  EXPECT_EQ(FindSemaphore(kA), nullptr);
  ASSERT_NE(FindSemaphore(kB), nullptr);
  EXPECT_EQ(FindSemaphore(kB)->waiters, (std::deque<SInt16>{7}));
}

TEST_F(SemaphoresTest, NamesAreCutAndNothingExistsWithoutTheList) {
  Str255 longName;
  longName[0] = 40;
  for (int i = 1; i <= 40; ++i) longName[i] = UInt8('a' + i % 26);
  Str255 cut;
  BlockMoveData(longName, cut, 41);
  cut[0] = 31;
  ASSERT_NE(NewSemaphore(longName, 1), nullptr);
  EXPECT_NE(FindSemaphore(cut), nullptr);
  EmptySemaphoreList();
  EXPECT_EQ(NewSemaphore(kA, 1), nullptr);
  EXPECT_FALSE(ReleaseSemaphore(kA, 1));
  ReleaseProcessSemaphores(1);
}

}  // namespace
}  // namespace shell
