/*
 * Checks the semaphore list first through direct calls with bare process numbers, then through
 * processes that take semaphores for themselves while the test steps them with Walk. The fixture
 * makes a fresh list before each test, since without one nothing can be created or found.
 * Processes report through captured variables that start at a value the expected answer would
 * change, so a process that never ran is not mistaken for one that answered.
 */
#include "shell/Semaphores.h"

#include <gtest/gtest.h>

#include "framework/system/TextSettings.h"
#include "platform/Script.h"
#include "shell/ProcessTable.h"
#include "shell/ShellTestSupport.h"

namespace shell {
namespace {

// A length-prefixed name: the length byte 1, then the letter. The literal is split so that the
// letter is not read as a further hex digit of the escape.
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
  // The queue is filled by hand, so the order of handing over is known: first the real process,
  // then 7.
  FindSemaphore(kA)->waiters = {waiter, 7};
  // A long delay is set so that the 0 seen after the release can only come from the waiter being
  // woken.
  GetProcessEntry(waiter)->delayTicks = 1000;

  EXPECT_FALSE(ReleaseSemaphore(kA, 6));  // not the holder
  EXPECT_EQ(FindSemaphore(kA)->holder, 5);
  EXPECT_TRUE(ReleaseSemaphore(kA, 5));
  EXPECT_EQ(FindSemaphore(kA)->holder, waiter);
  EXPECT_EQ(GetProcessEntry(waiter)->delayTicks, 0);  // woken
  EXPECT_TRUE(ReleaseSemaphore(kA, waiter));
  // Process 7 can release only because the waiter's own release, just before, made 7 the holder.
  // Its release finds the queue empty, and that deletes the semaphore.
  EXPECT_TRUE(ReleaseSemaphore(kA, 7));
  EXPECT_EQ(FindSemaphore(kA), nullptr);  // nobody waits: deleted
}

// Process 5 holds A and waits for B. Ending it deletes A, which has no waiters, while B stays
// because 6 still holds it; only the 5 leaves B's queue.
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
  // Copies the length byte and all 40 characters; setting the length to 31 afterwards gives the
  // name as the list should have kept it.
  BlockMoveData(longName, cut, 41);
  cut[0] = 31;
  ASSERT_NE(NewSemaphore(longName, 1), nullptr);
  EXPECT_NE(FindSemaphore(cut), nullptr);
  EmptySemaphoreList();
  EXPECT_EQ(NewSemaphore(kA, 1), nullptr);
  EXPECT_FALSE(ReleaseSemaphore(kA, 1));
  // Nothing to compare here: the call only has to return when there is no list.
  ReleaseProcessSemaphores(1);
}

TEST_F(SemaphoresTest, TakingWaitsInLineForTheHolderOrTheTicks) {
  // Each process takes "A" with its wait when told to, and records the
  // answer; the holder releases when told to.
  struct Taker {
    SInt32 ticks = 0;
    bool go = false;
    int answer = -1;  // -1 not answered yet, else 0 or 1
  };
  Taker holder, atOnce, patient, hasty;
  bool release = false;
  SInt16 holderNumber = 0;
  // Starts a process that waits for its go, takes A once and records the answer. One that releases
  // keeps A until the shared flag is set. Each then yields for good, so its entry stays in place
  // for the rest of the test.
  const auto start = [&](Taker* t, bool releases) {
    return NewProcessEntry(
        [t, releases, &release] {
          while (!t->go) YieldToMainFiber();
          t->answer = TakeNamedSemaphore(kA, t->ticks) ? 1 : 0;
          while (releases && !release) YieldToMainFiber();
          if (releases) ReleaseSemaphore(kA, GetCurrentProcessNumber());
          for (;;) YieldToMainFiber();
        },
        1, 0, 0);
  };
  holderNumber = start(&holder, true);
  start(&atOnce, false);
  start(&patient, false);
  start(&hasty, false);
  // Setting the waits after the start is early enough, because a process reads its ticks only once
  // go is set.
  patient.ticks = 600;
  hasty.ticks = -5;  // taken as no wait

  holder.go = true;
  Walk(2);
  EXPECT_EQ(holder.answer, 0) << "a free semaphore is taken";
  EXPECT_TRUE(TestNamedSemaphore(kA));
  EXPECT_EQ(FindSemaphore(kA)->holder, holderNumber);

  // The three ask only after the holder has A; asked earlier, one of them could have taken it
  // free.
  atOnce.go = hasty.go = patient.go = true;
  Walk(3);
  EXPECT_EQ(atOnce.answer, 1) << "held by another: no wait";
  EXPECT_EQ(hasty.answer, 1);
  EXPECT_EQ(patient.answer, -1) << "still waiting in line";

  release = true;
  Walk(4);
  // An answer of 0 cannot come from the wait running out, which would give 1 with the semaphore
  // still held.
  EXPECT_EQ(patient.answer, 0) << "the release hands it over";
  EXPECT_TRUE(TestNamedSemaphore(kA));
  EXPECT_FALSE(TestNamedSemaphore(kB));
}

TEST_F(SemaphoresTest, AWaitEndsWhenItsTicksPass) {
  ASSERT_NE(NewSemaphore(kA, 99), nullptr);  // held by a process that never releases
  int answer = -1;
  NewProcessEntry(
      [&answer] {
        answer = TakeNamedSemaphore(kA, 10) ? 1 : 0;
        for (;;) YieldToMainFiber();
      },
      1, 0, 0);
  Walk(2);
  EXPECT_EQ(answer, -1);
  clock_.AdvanceTicks(11);  // the scheduler wakes a delay once more ticks have passed
  Walk(2);
  EXPECT_EQ(answer, 1) << "the wait ended with the semaphore still held";
  // A process that gave up must leave the queue, or a later release would hand the semaphore to
  // one that no longer waits for it.
  EXPECT_TRUE(FindSemaphore(kA)->waiters.empty());
}

// The 40-byte name has a two-byte character at bytes 31 and 32. Read as single bytes, the cut
// keeps 31; in the two-byte script byte 31 is only half a character, so the cut falls back to 30.
TEST_F(SemaphoresTest, NamedFormsCutNamesWithoutSplittingACharacter) {
  struct Case {
    bool doubleByte;
    UInt8 kept;  // the length the semaphore is found under
  } cases[] = {{false, 31}, {true, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doubleByte);
    platform::sim::SetDoubleByteScript(c.doubleByte);
    TextSettings().doubleByteScriptActive = c.doubleByte ? 1 : 0;
    Str255 name;
    name[0] = 40;
    for (int i = 1; i <= 40; ++i) name[i] = 'a';
    name[31] = 0x82;  // the first byte of a two-byte character in that script
    name[32] = 0xA0;
    // Starts as true, so the false expected below proves that the process ran and took the
    // semaphore.
    bool answer = true;
    NewProcessEntry(
        [&answer, &name] {
          answer = TakeNamedSemaphore(name, 0);
          // After answering, the process only yields and no longer touches the answer or the name,
          // which end with this round of the loop.
          for (;;) YieldToMainFiber();
        },
        1, 0, 0);
    Walk(2);
    EXPECT_FALSE(answer);
    Str255 kept;
    BlockMoveData(name, kept, 41);
    kept[0] = c.kept;
    ASSERT_NE(FindSemaphore(kept), nullptr);
    EXPECT_EQ(FindSemaphore(kept)->name.size(), c.kept);
    EXPECT_TRUE(TestNamedSemaphore(name));
    // Drops the semaphore this round's process still holds, so the next round starts with an empty
    // list.
    EmptySemaphoreList();
    CreateSemaphoreList();
  }
  // The script settings live outside the semaphore list, so they are put back by hand.
  platform::sim::SetDoubleByteScript(false);
  TextSettings().doubleByteScriptActive = 0;
}

// True from taking means the semaphore was not obtained, so without a list the caller must not go
// on as its holder.
TEST_F(SemaphoresTest, WithoutTheListTakingAnswersHeldAndTestingFalse) {
  EmptySemaphoreList();
  EXPECT_TRUE(TakeNamedSemaphore(kA, 0));
  EXPECT_FALSE(TestNamedSemaphore(kA));
}

}  // namespace
}  // namespace shell
