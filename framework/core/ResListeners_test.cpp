/*
 * Tests listener registration, queuing and dispatch against a fake process table, and the making
 * of the icon list. The hooks read the global gProcesses, so a test plays a process by setting its
 * current number and then registering, posting or dispatching. Listeners append what they hear to
 * gHeard, together with the process current at that moment, so one comparison checks the order of
 * calls and where they ran. SetUp resets both globals and installs the hooks anew for each test.
 */
#include "framework/core/ResListeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"

namespace {

// A process table of six processes as the registry sees it: the running one
// is `current`, those in `ended` have ended.
struct FakeProcesses {
  SInt16 current = 1;
  SInt16 count = 6;
  std::vector<SInt16> ended;
};
FakeProcesses gProcesses;

// What the listeners heard, one line each: "listener:process:type id change".
std::vector<std::string> gHeard;

void Hear(const char* who, ResType type, SInt16 id, SInt16 change) {
  // Splits the four-character type into its bytes, highest first, with a closing zero, so 'PrTo'
  // is logged as PrTo.
  char code[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
  gHeard.push_back(std::string(who) + ":" + std::to_string(gProcesses.current) + ":" + code + " " +
                   std::to_string(id) + " " + std::to_string(change));
}

void ListenerA(ResType t, SInt16 id, SInt16 c) { Hear("A", t, id, c); }
void ListenerB(ResType t, SInt16 id, SInt16 c) { Hear("B", t, id, c); }

class ResListenersTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    gProcesses = FakeProcesses{};
    gHeard.clear();
    ResListenerHooks& hooks = CurrentResListenerHooks();
    // The hooks are plain function pointers, so these lambdas capture nothing and reach the table
    // through the global.
    hooks.currentProcess = [] { return gProcesses.current; };
    hooks.processCount = [] { return gProcesses.count; };
    hooks.processEnded = [](SInt16 n) {
      for (SInt16 e : gProcesses.ended)
        if (e == n) return true;
      return false;
    };
  }
  // Runs the queue of process n as that process would.
  static void DispatchIn(SInt16 n) {
    // The process stays current afterwards; a test that goes on as another one has to set it
    // again.
    gProcesses.current = n;
    DispatchResMessages();
  }
  static std::vector<SInt16> RegisteredProcesses() {
    std::vector<SInt16> out;
    VResListenerArray* r = GetResListenerRegistry();
    // In registry order; without a registry the loop does not run and the list is empty.
    for (SInt32 i = 0; r && i < r->GetCount(); ++i) out.push_back(r->EntryAt(i).process);
    return out;
  }
};

TEST_F(ResListenersTest, ARegistrationIsKeptOnceAndMovesToTheLastProcess) {
  EXPECT_EQ(GetResListenerRegistry(), nullptr);
  gProcesses.current = 3;
  RegisterResListener('PrTo', ListenerA);
  // The same type and callback again, from the same process: still one record.
  RegisterResListener('PrTo', ListenerA);
  EXPECT_EQ(RegisteredProcesses(), (std::vector<SInt16>{3}));
  gProcesses.current = 5;
  RegisterResListener('PrTo', ListenerA);
  RegisterResListener('FOQ7', ListenerA);  // another type: a record of its own
  // The first record moved from 3 to 5 and the second was made in 5.
  EXPECT_EQ(RegisteredProcesses(), (std::vector<SInt16>{5, 5}));
}

TEST_F(ResListenersTest, ChangesReachListenersOnlyInTheirOwnProcess) {
  NotifyResListeners('PrTo', 1, kResChanged);  // no registry yet: nothing
  gProcesses.current = 2;
  RegisterResListener('PrTo', ListenerA);
  gProcesses.current = 4;
  RegisterResListener('PrTo', ListenerB);
  RegisterResListener('MENU', ListenerB);

  gProcesses.current = 1;
  NotifyResListeners('FOQ7', 9, kResAdded);  // nobody listens
  // A type without listeners must not even create a queue.
  EXPECT_EQ(GetResMessages(2), nullptr);
  NotifyResListeners('PrTo', 7, kResAdded);
  NotifyResListeners('PrTo', 7, kResRemoved);
  EXPECT_TRUE(gHeard.empty());  // queued, not called
  ASSERT_NE(GetResMessages(2), nullptr);
  // Two changes for one matching listener in each process. In process 4, the 'MENU' record of
  // ListenerB adds nothing.
  EXPECT_EQ(GetResMessages(2)->GetCount(), 2);
  EXPECT_EQ(GetResMessages(4)->GetCount(), 2);

  // Process 4 goes first although 2 registered first: the order of dispatch decides who hears
  // first, and within a queue the order of posting does.
  DispatchIn(4);
  DispatchIn(2);
  DispatchIn(2);  // an empty queue runs nothing
  EXPECT_EQ(gHeard, (std::vector<std::string>{"B:4:PrTo 7 2", "B:4:PrTo 7 3", "A:2:PrTo 7 2",
                                              "A:2:PrTo 7 3"}));
}

TEST_F(ResListenersTest, MessagesForProcessesThatCannotRunThemAreDropped) {
  gProcesses.ended = {3};
  struct Case {
    const char* what;
    SInt16 process;
    bool queued;
  } cases[] = {
      {"the main fiber", 0, false},   {"past the table", 7, false}, {"negative", -1, false},
      {"an ended process", 3, false}, {"the last entry", 6, true},  {"a live one", 1, true},
  };
  // The process numbers differ from case to case, so a queue made for one cannot satisfy the check
  // of another.
  for (const Case& c : cases) {
    PostResMessage(c.process, ListenerA, 'TEST', 1, kResChanged);
    EXPECT_EQ(GetResMessages(c.process) != nullptr, c.queued) << c.what;
  }
}

// Posts once more to its own process while it is dispatched.
void Reposting(ResType t, SInt16 id, SInt16 c) {
  Hear("R", t, id, c);
  // Only id 1 posts again; the new message has id 99, which ends the chain and lets the dispatch
  // finish.
  if (id == 1) PostResMessage(gProcesses.current, Reposting, t, 99, kResChanged);
}

TEST_F(ResListenersTest, AMessagePostedDuringDispatchRunsInTheSameDispatch) {
  gProcesses.current = 2;
  PostResMessage(2, Reposting, 'TEST', 1, kResAdded);
  PostResMessage(2, ListenerA, 'TEST', 2, kResAdded);
  DispatchResMessages();
  // The message posted during the first call joins the end of the queue, behind ListenerA's, and
  // still runs before the dispatch returns.
  EXPECT_EQ(gHeard, (std::vector<std::string>{"R:2:TEST 1 2", "A:2:TEST 2 2", "R:2:TEST 99 1"}));
  EXPECT_EQ(GetResMessages(2)->GetCount(), 0);
}

// Ends its own process's listening while its messages are being run.
void Leaving(ResType t, SInt16 id, SInt16 c) {
  Hear("L", t, id, c);
  // This deletes the very queue that DispatchResMessages is working through.
  ForgetProcessResListeners();
}

TEST_F(ResListenersTest, AListenerThatLeavesWhileNotifiedStopsItsQueue) {
  gProcesses.current = 2;
  RegisterResListener('PrTo', Leaving);
  RegisterResListener('PrTo', ListenerA);
  gProcesses.current = 3;
  RegisterResListener('PrTo', ListenerB);
  NotifyResListeners('PrTo', 5, kResChanged);
  NotifyResListeners('PrTo', 6, kResChanged);
  // Process 2's queue: A 5, L 5, A 6, L 6 (records are walked last first).
  DispatchIn(2);
  // A 5 runs, then L 5 drops the queue, so A 6 and L 6 are lost. ListenerA's record goes as well,
  // because it belongs to the same process.
  EXPECT_EQ(gHeard, (std::vector<std::string>{"A:2:PrTo 5 1", "L:2:PrTo 5 1"}));
  EXPECT_EQ(GetResMessages(2), nullptr);
  EXPECT_EQ(RegisteredProcesses(), (std::vector<SInt16>{3}));
  DispatchIn(3);
  // Process 3 kept its queue: ListenerB hears 5 and 6, two lines on top of the earlier two.
  EXPECT_EQ(gHeard.size(), 4u);
  NotifyResListeners('PrTo', 8, kResRemoved);
  // With its records gone, process 2 is not posted to, so no new queue appears for it.
  EXPECT_EQ(GetResMessages(2), nullptr);
}

TEST_F(ResListenersTest, AnEndingProcessLosesItsListenersAndPendingMessages) {
  gProcesses.current = 2;
  RegisterResListener('PrTo', ListenerA);
  RegisterResListener('FOQ7', ListenerA);
  gProcesses.current = 4;
  RegisterResListener('PrTo', ListenerB);
  NotifyResListeners('PrTo', 1, kResChanged);
  // The notification was posted while 4 was current; forgetting acts on the running process, so 2
  // has to be current again.
  gProcesses.current = 2;
  ForgetProcessResListeners();
  EXPECT_EQ(RegisteredProcesses(), (std::vector<SInt16>{4}));
  DispatchIn(2);
  DispatchIn(4);
  EXPECT_EQ(gHeard, (std::vector<std::string>{"B:4:PrTo 1 1"}));
}

TEST_F(ResListenersTest, TheIconListIsMadeOnceAndHandedToTheViews) {
  // Static, because a lambda without captures can reach these but not ordinary locals.
  static AIconList* handed = nullptr;
  static int calls = 0;
  // Statics outlive the test body, so they are reset in case the test runs more than once in a
  // process.
  handed = nullptr;
  calls = 0;
  CurrentIconListHooks().setCurrentIconList = [](AIconList* list) {
    handed = list;
    ++calls;
  };
  MakeIconList();
  AIconList* list = GetIconList();
  EXPECT_EQ(GetIconList(), list);
  EXPECT_EQ(handed, list);
  // Three requests for the list, counting MakeIconList, but the hook runs only when the list is
  // made.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(list->GetState(), 0);
  EXPECT_EQ(list->Icons().GetCount(), 0);
  EXPECT_EQ(list->Icons().GetElementSize(), SInt16(sizeof(ACachedResourceArray::Entry)));
  EXPECT_EQ(list->Icons().GetGrowthStep(), 5);
  EXPECT_TRUE(list->Icons().IsKeptSorted());
}

}  // namespace
