/*
 * Runs processes from the main fiber on the real process table and checks what creation, slices
 * and endings leave in its entries. NewProcessEntry runs a new process up to its first yield or
 * its end before it returns; after that the processes run when a test calls Walk. Bodies capture
 * locals of the test by pointer or reference, and the expectations read those locals together with
 * the entry, so the number of Walk calls between a change and its check matters.
 */
#include "shell/ProcessTable.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/system/HandleUtilities.h"
#include "platform/Fiber.h"
#include "platform/Log.h"
#include "shell/ProcessControl.h"
#include "shell/ShellTestSupport.h"

namespace shell {
namespace {

class ProcessTableTest : public test::SchedulerFixture {};

// Runs until *stop is set, then ends.
ProcessEntryProc UntilStopped(const bool* stop) {
  // The flag is read first inside NewProcessEntry and then once after each yield, so setting it
  // takes effect in the process's next slice, and the flag must outlive the process.
  return [stop] {
    while (!*stop) YieldProcess();
  };
}

TEST_F(ProcessTableTest, NumbersStartAtOneAndTheLowestFreeSlotIsReused) {
  bool stop[4] = {};
  EXPECT_EQ(NewProcessEntry(UntilStopped(&stop[1]), 1, 0, 0), 1);
  EXPECT_EQ(NewProcessEntry(UntilStopped(&stop[2]), 1, 0, 0), 2);
  EXPECT_EQ(NewProcessEntry(UntilStopped(&stop[3]), 1, 0, 0), 3);
  EXPECT_EQ(GetCurrentProcessNumber(), 0);

  // Process 2 sees its flag when the walk resumes it and returns from its entry; its slot then has
  // neither fiber nor alive mark, which is what the search for a free entry looks for.
  stop[2] = true;
  Walk();
  EXPECT_FALSE(IsProcessAlive(2));
  EXPECT_EQ(GetProcessEntry(2)->fiber, nullptr);
  // Cleared before the slot is taken again: the new process reads the flag during its first run
  // and would otherwise end at once.
  stop[2] = false;
  EXPECT_EQ(NewProcessEntry(UntilStopped(&stop[2]), 1, 0, 0), 2);

  stop[1] = stop[2] = stop[3] = true;
  Walk();
  EXPECT_EQ(NewProcessEntry(UntilStopped(&stop[0]), 1, 0, 0), 1);
  EXPECT_EQ(GetProcessCount(), 3) << "the table only grows";
}

TEST_F(ProcessTableTest, StackIsTheRequestPlusTheExtraRoundedToPagesAboveAGuardPage) {
  const SInt32 page = SInt32(platform::Fiber::PageSize());
  struct Case {
    SInt32 request;
    SInt32 expected;
  };
  // With 4096-byte pages, 131072 is 32 pages: a request of 0 gives exactly these, a request of 1
  // makes 131073 bytes and rounds up to 33 pages, and 786432 adds 192 whole pages.
  constexpr SInt32 extra = kProcessStackExtra;  // a whole number of pages
  for (const Case& c : {Case{0, extra}, Case{1, extra + page}, Case{786432, 786432 + extra}}) {
    bool stop = false;
    const SInt16 n = NewProcessEntry(UntilStopped(&stop), 1, c.request, 0);
    ASSERT_GT(n, 0);
    const ProcessEntry* e = GetProcessEntry(n);
    EXPECT_EQ(e->stackSize, c.expected) << c.request;
    EXPECT_EQ(e->stackBase, e->fiber->StackLimit());
    // The process must end before the next case, because the flag it polls belongs to this pass of
    // the loop.
    stop = true;
    Walk();
  }
}

// The size is checked before a slot is looked for or added, so the table is still empty
// afterwards.
TEST_F(ProcessTableTest, NegativeStackIsRefused) {
  EXPECT_EQ(NewProcessEntry([] {}, 1, -4, 0), 0);
  EXPECT_EQ(GetProcessCount(), 0);
}

// A stack that cannot be mapped (the mapping table full, as thousands of
// processes fill it) makes no process, leaves the entry free, and says what
// ran out and what to raise; the next creation that gets its stack clears it.
TEST_F(ProcessTableTest, AStackThatCannotBeMappedNamesTheMappingLimit) {
  bool stop = false;
  platform::sim::FailStackMapsAfter(0);
  EXPECT_EQ(NewProcessEntry(UntilStopped(&stop), 1, 0, 0), 0);
  // Lifts the forced failure so that the second creation below can map its stack.
  platform::sim::FailStackMapsAfter(-1);
  EXPECT_NE(ProcessShortage().find("vm.max_map_count"), std::string::npos) << ProcessShortage();
  EXPECT_NE(ProcessShortage().find("no stack of"), std::string::npos) << ProcessShortage();
  // The entry is added to the table before its stack is mapped, so number 1 exists after the
  // failure, but without a fiber.
  EXPECT_EQ(GetProcessEntry(1)->fiber, nullptr);
  EXPECT_EQ(NewProcessEntry(UntilStopped(&stop), 1, 0, 0), 1) << "the free entry is taken";
  EXPECT_EQ(ProcessShortage(), "");
  stop = true;
  Walk();
}

TEST_F(ProcessTableTest, TouchingTheGuardPageBelowAProcessStackEndsOnlyThatProcess) {
  // The page is protected: the write faults, and the fault ends the process
  // (its entry released) instead of the program.
  bool wrote = false;
  const SInt16 n = NewProcessEntry(
      [&wrote] {
        const ProcessEntry* me = GetProcessEntry(GetCurrentProcessNumber());
        // stackBase is the lowest usable address, so one byte below it lies in the guard page. The
        // volatile access keeps the compiler from dropping the write.
        volatile char* guard = const_cast<char*>(me->stackBase) - 1;
        *guard = 1;
        wrote = true;
      },
      1, 0, 0);
  // The number is still answered: the overflow handler marks the process as ended, and
  // NewProcessEntry then destroys the entry instead of marking it alive.
  ASSERT_GT(n, 0);
  EXPECT_FALSE(wrote);
  EXPECT_FALSE(IsProcessAlive(n));
  EXPECT_EQ(GetProcessEntry(n)->fiber, nullptr);
  int runs = 0;
  // A second process started after the fault shows that the main fiber can still create and
  // schedule: one run at creation, at least one more in the walk.
  StartCounting(&runs);
  Walk();
  EXPECT_GE(runs, 2);
}

TEST_F(ProcessTableTest, CreationInsideASliceIsServedByTheMainFiberAndTheCreatorRunsAgain) {
  SInt16 child = -1;
  int creatorSlices = 0;
  int childRuns = 0;
  const SInt16 creator = NewProcessEntry(
      [&] {
        YieldProcess();  // created first; asks for a child in a later slice
        ++creatorSlices;
        // The creator is suspended inside this call while the main fiber makes the child and
        // writes its number to the creator's stack; child is assigned when the creator resumes.
        child = NewProcessEntry(
            [&] {
              for (;;) {
                ++childRuns;
                YieldProcess();
              }
            },
            1, 0, 0);
        ++creatorSlices;
        for (;;) YieldProcess();
      },
      1, 0, 0);
  ASSERT_EQ(creator, 1);

  Walk();
  EXPECT_EQ(child, 2) << "the creator resumed with the number in the same walk";
  EXPECT_EQ(creatorSlices, 2);
  EXPECT_EQ(childRuns, 2) << "first run at creation, then its own turn in the same walk";
  EXPECT_TRUE(IsProcessAlive(2));
}

TEST_F(ProcessTableTest, CreationDuringAFirstRunAnswersBothRequesters) {
  SInt16 inner = -1;
  const SInt16 outer = NewProcessEntry(
      [&] {
        inner = NewProcessEntry(
            [] {
              for (;;) YieldProcess();
            },
            1, 0, 0);
        for (;;) YieldProcess();
      },
      1, 0, 0);
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, -1) << "the outer process has not run again yet";
  // The inner request is served before the outer NewProcessEntry returns, so process 2 already
  // exists although its creator has not yet received the number.
  EXPECT_TRUE(IsProcessAlive(2));
  Walk();
  EXPECT_EQ(inner, 2);
}

TEST_F(ProcessTableTest, AProcessEndingInItsFirstRunIsDestroyedButNumbered) {
  bool ran = false;
  EXPECT_EQ(NewProcessEntry([&] { ran = true; }, 1, 0, 0), 1);
  EXPECT_TRUE(ran);
  const ProcessEntry* e = GetProcessEntry(1);
  EXPECT_FALSE(e->alive);
  EXPECT_EQ(e->fiber, nullptr);
  EXPECT_EQ(e->eventQueue, nullptr);
  EXPECT_EQ(e->menuBar, nullptr);
  // The ended process left neither fiber nor alive mark, so number 1 is handed out again.
  EXPECT_EQ(NewProcessEntry([] {}, 1, 0, 0), 1);
}

TEST_F(ProcessTableTest, AnEscapingExceptionIsLoggedAndEndsOnlyThatProcess) {
  std::string logged;
  platform::SetLogSink([&](platform::LogLevel, std::string_view m) { logged += m; });
  int otherRuns = 0;
  StartCounting(&otherRuns);
  NewProcessEntry(
      [] {
        // Yielding first moves the throw out of the creation and into a slice run by the
        // scheduler.
        YieldProcess();
        throw std::runtime_error("disk on fire");
      },
      1, 0, 0);
  Walk();
  // The sink refers to the local string, so it is removed before the string goes.
  platform::SetLogSink(nullptr);
  EXPECT_FALSE(IsProcessAlive(2));
  EXPECT_NE(logged.find("disk on fire"), std::string::npos);
  Walk();
  // One run at creation and one in each of the two walks, so the exception cost the other process
  // no turn.
  EXPECT_EQ(otherRuns, 3);
}

TEST_F(ProcessTableTest, DestroyingASuspendedProcessUnwindsItsStack) {
  struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
  };
  bool unwound = false;
  const SInt16 n = NewProcessEntry(
      [&] {
        Guard g{&unwound};
        for (;;) YieldProcess();
      },
      1, 0, 0);
  // Runs on the main fiber, where the current number is 0, so n is not refused as the running
  // process. Releasing the fiber throws ForcedUnwind through the body, and RunProcessEntry
  // rethrows it, so Guard's destructor runs.
  DestroyOtherProcessEntry(n);
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(IsProcessAlive(n));
}

// Only a process ended while suspended pays for an unwind; one whose entry
// returned (in its first run or a later one) or that ended itself at its end
// finishes its fiber. A process that ends itself deep in its stack is still
// unwound, so what that stack holds is released.
TEST_F(ProcessTableTest, OnlyAProcessEndedInsideItsStackIsUnwound) {
  struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
  };
  bool released = false;
  struct Case {
    const char* what;
    ProcessEntryProc entry;
    size_t unwinds;
  };
  const Case cases[] = {
      {"returns in its first run", [] {}, 0},
      {"returns after yielding", [] { YieldProcess(); }, 0},
      {"ends itself deep in its stack",
       [&released] {
         Guard g{&released};
         YieldProcess();
         ExitCurrentProcess();
       },
       1},
  };
  for (const Case& c : cases) {
    // The counter covers every fiber so far, so each case compares the difference.
    const size_t before = platform::Fiber::UnwoundCount();
    const SInt16 n = NewProcessEntry(c.entry, 1, 0, 0);
    ASSERT_GT(n, 0) << c.what;
    Walk();
    Walk();
    EXPECT_FALSE(IsProcessAlive(n)) << c.what;
    EXPECT_EQ(GetProcessEntry(n)->fiber, nullptr) << c.what;
    EXPECT_EQ(platform::Fiber::UnwoundCount() - before, c.unwinds) << c.what;
  }
  EXPECT_TRUE(released);
}

TEST_F(ProcessTableTest, EachProcessSeesItsOwnGlobals) {
  OSErr seen[3] = {};
  for (SInt16 k = 1; k <= 2; ++k) {
    // k is captured by value because the body runs again after the loop has ended; seen is shared
    // by reference.
    NewProcessEntry(
        [k, &seen] {
          LastFileError() = OSErr(-k);
          platform::gProcessGlobals.processVariables = &seen[k];
          for (;;) {
            YieldProcess();
            seen[k] = LastFileError();
          }
        },
        1, 0, 0);
  }
  // Set on the main fiber after both processes saved their own values. If the globals were not
  // switched with the slices, both would read 5 instead of -1 and -2.
  LastFileError() = 5;
  Walk();
  EXPECT_EQ(seen[1], -1);
  EXPECT_EQ(seen[2], -2);
  EXPECT_EQ(GetProcessVariables(2), &seen[2]);
  EXPECT_EQ(platform::gProcessGlobals.processContext, nullptr) << "cleared on the main fiber";
}

}  // namespace
}  // namespace shell
