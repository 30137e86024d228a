/*
 * Posts events to a fixture process and inspects its queue directly, or starts reader processes
 * and runs the scheduler with Walk to see what their reading calls return. FakeWindows supplies
 * the window side: pending updates, existing windows and the menu owner. The tests cover merging
 * and trimming on append, the alternation of updates and input, the loss of events for vanished
 * windows, masks, timed reads, flushing and events that handle themselves. Nodes taken or unlinked
 * by a test must be released by it.
 */
#include "shell/ProcessEvents.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/ProcessControl.h"
#include "shell/Q7Event.h"
#include "shell/ShellTestSupport.h"

namespace shell {
namespace {

// Windows as far as the queues need them: pending updates per window, the
// windows that exist, and a menu owner.
class FakeWindows : public WindowServices {
 public:
  // Counts each call, while the set keeps one entry per window, so the tests can tell calls from
  // pending records.
  void AddPendingUpdate(const EventRecord& e) override {
    ++updatesAdded;
    pending.insert(e.message);
  }
  // Returns a fresh node and leaves pending untouched, so the same update is offered again until a
  // test clears the set. Processes other than owner get none.
  VQ7Event* MakeUpdateEvent(SInt16 n) override {
    if (pending.empty() || n != owner) return nullptr;
    EventRecord r;
    r.what = updateEvt;
    r.message = *pending.begin();
    return new VQ7Event(r);
  }
  bool WindowExists(UInt32 window) override { return existing.count(window) != 0; }
  SInt16 GetMenuOwnerProcess(bool) override { return menuOwner; }

  int updatesAdded = 0;
  std::set<UInt32> pending;  // one record per window, whatever was added to it
  std::set<UInt32> existing;
  SInt16 owner = 1;
  SInt16 menuOwner = 0;
};

class ProcessEventsTest : public test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    SetWindowServices(&windows_);
    // Static because the counting process keeps the address after SetUp has returned.
    static int idle;
    process_ = StartCounting(&idle);
    queue_ = GetProcessEntry(process_)->eventQueue;
  }
  static EventRecord Record(UInt16 what, UInt32 message, UInt16 modifiers = 0) {
    EventRecord r;
    r.what = what;
    r.message = message;
    r.modifiers = modifiers;
    return r;
  }
  void Post(UInt16 what, UInt32 message, UInt16 modifiers = 0) {
    PostProcessEvent(Record(what, message, modifiers), process_);
  }
  // The kinds left in the queue, as text ("1 3 38").
  std::string Kinds() {
    std::string s;
    for (VQ7Event* e = queue_->Head(); e; e = e->next) s += std::to_string(e->what) + " ";
    return s;
  }
  // Takes (removing) with the mask; the kind taken, or -1 for none.
  int Take(UInt16 mask) {
    // The kind is read before the release, which may free the node.
    VQ7Event* e = TakeProcessEvent(process_, mask, 1);
    const int what = e ? e->what : -1;
    ReleaseEventNode(e);
    return what;
  }

  FakeWindows windows_;
  SInt16 process_ = 0;
  VQ7EventQueue* queue_ = nullptr;
};

TEST_F(ProcessEventsTest, UpdatesAreNeverQueuedButJoinOnePendingRecord) {
  Post(updateEvt, 0x77);
  Post(updateEvt, 0x77);
  EXPECT_EQ(queue_->CountEvents(), 0);
  EXPECT_EQ(windows_.updatesAdded, 2);
  EXPECT_EQ(windows_.pending.size(), 1u);
}

TEST_F(ProcessEventsTest, MergingOnAppend) {
  struct Step {
    UInt16 what;
    UInt32 message;
    UInt16 modifiers;
  };
  struct Case {
    std::vector<Step> steps;
    const char* left;
  };
  // Each kind is followed by a space in the expected text. In the last case the second auto key is
  // discarded although a key-down lies between the two, which leaves 5 and 3.
  const Case cases[] = {
      {{{activateEvt, 9, 1}, {activateEvt, 9, 0}}, ""},                     // cancel out
      {{{activateEvt, 9, 1}, {activateEvt, 8, 0}}, "8 8 "},                 // other window
      {{{activateEvt, 9, 1}, {activateEvt, 9, 1}}, "8 8 "},                 // same direction
      {{{kQ7FocusEvent, 9, 0}, {kQ7FocusEvent, 9, 1}}, ""},                 // focus lost, gained
      {{{autoKey, 'a', 0}, {keyDown, 'b', 0}, {autoKey, 'a', 0}}, "5 3 "},  // one auto key
  };
  for (const Case& c : cases) {
    for (const Step& s : c.steps) Post(s.what, s.message, s.modifiers);
    EXPECT_EQ(Kinds(), c.left);
    // All cases share one queue, so it is emptied before the next. The head has no predecessor,
    // hence the null argument.
    while (VQ7Event* e = queue_->Head()) {
      queue_->Unlink(nullptr, e);
      ReleaseEventNode(e);
    }
  }
}

TEST_F(ProcessEventsTest, A201stEventDropsTheOldestDroppableInputButNeverAKeyUp) {
  struct Case {
    UInt16 first;
    bool dropped;
  };
  for (const Case& c :
       {Case{mouseDown, true}, Case{mouseUp, true}, Case{keyDown, true}, Case{autoKey, true},
        Case{kQ7FocusEvent, true}, Case{keyUp, false}, Case{kQ7CommandEvent, false}}) {
    SCOPED_TRACE(c.first);
    Post(c.first, 1);
    // One event plus 199 key-ups makes exactly 200, which is still within the limit. Key-ups are
    // used as filler because trimming passes over them.
    for (int i = 0; i < 199; ++i) Post(keyUp, 2);
    EXPECT_EQ(queue_->CountEvents(), 200);
    Post(mouseDown, 3);
    VQ7Event* head = queue_->Head();
    // The mouse-down posted last makes 201. A droppable first event is found first and goes;
    // otherwise the search passes all 200 older events and reaches the new mouse-down.
    if (c.dropped) {
      EXPECT_EQ(queue_->CountEvents(), 200);
      EXPECT_EQ(head->what, keyUp);
    } else {
      EXPECT_EQ(queue_->CountEvents(), 200) << "the new mouse-down itself goes";
      EXPECT_EQ(head->what, c.first);
    }
    while (queue_->Head()) {
      VQ7Event* e = queue_->Head();
      queue_->Unlink(nullptr, e);
      ReleaseEventNode(e);
    }
  }
}

TEST_F(ProcessEventsTest, UpdatesAndInputAlternate) {
  Post(keyDown, 'a');
  Post(keyDown, 'b');
  Post(updateEvt, 0x77);
  windows_.existing.insert(0x77);
  EXPECT_EQ(Take(everyEvent), updateEvt);
  EXPECT_EQ(Take(everyEvent), keyDown);
  EXPECT_EQ(Take(everyEvent), updateEvt);
  EXPECT_EQ(Take(everyEvent), keyDown);
  // Both keys are gone by now, so this update comes from the branch for an empty queue instead of
  // the alternation.
  EXPECT_EQ(Take(everyEvent), updateEvt) << "the record stays until the window is drawn";
  windows_.pending.clear();
  EXPECT_EQ(Take(everyEvent), -1);
  // This mask lacks the update bit, so the window services are not asked at all.
  EXPECT_EQ(Take(keyDownMask), -1);
}

TEST_F(ProcessEventsTest, EventsOfWindowsThatHaveGoneAreDroppedWhenTaken) {
  // Window 4 is missing from the set, so its activate event is stale while the one for window 5 is
  // valid.
  windows_.existing = {5};
  Post(activateEvt, 4, 1);
  Post(activateEvt, 5, 1);
  VQ7Event* peeked = TakeProcessEvent(process_, everyEvent, 0);
  ASSERT_NE(peeked, nullptr);
  EXPECT_EQ(peeked->message, 4u) << "a peek does not check";
  ReleaseEventNode(peeked);
  VQ7Event* taken = TakeProcessEvent(process_, everyEvent, 1);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->message, 5u);
  ReleaseEventNode(taken);
  // One take emptied the queue: it dropped the event for window 4 and went on to the one for
  // window 5.
  EXPECT_EQ(queue_->CountEvents(), 0);
}

TEST_F(ProcessEventsTest, MaskFFFEReadsAsFFFF) {
  // Starts at a value the test does not expect, so a read that never returns fails the check.
  UInt16 readKind = 0xFFFF;
  NewProcessEntry(
      [&] {
        EventRecord r;
        ReadNextProcessEvent(0xFFFE, &r);
        readKind = r.what;
        for (;;) YieldProcess();
      },
      1, 0, 0);
  PostProcessEvent(Record(kQ7FocusEvent, 3, 1), 2);
  // A focus event names its window, and one for an unknown window would be dropped on the take, so
  // window 3 must exist before the walk.
  windows_.existing.insert(3);
  Walk();
  EXPECT_EQ(readKind, kQ7FocusEvent) << "0xFFFE alone would not select kind 38";
}

TEST_F(ProcessEventsTest, CommandEventsReachTheMenuOwner) {
  int idle = 0;
  const SInt16 owner = StartCounting(&idle);
  windows_.menuOwner = owner;
  PostCommandEvent(0, 'QUIT', 1);
  VQ7Event* e = TakeProcessEvent(owner, everyEvent, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->what, kQ7CommandEvent);
  EXPECT_EQ(e->message, UInt32('QUIT'));
  EXPECT_EQ(e->modifiers, 1);
  ReleaseEventNode(e);
  // The command must go only to the menu owner, not to the fixture's own process.
  EXPECT_EQ(queue_->CountEvents(), 0);
}

TEST_F(ProcessEventsTest, WithoutWindowsProcessOneOwnsTheMenuBar) {
  SetWindowServices(nullptr);
  PostCommandEvent(0, 'QUIT', 1);
  EXPECT_EQ(queue_->CountEvents(), 1);
}

TEST_F(ProcessEventsTest, ATimedReadTakesAQueuedEventAtOnceOrSleepsUntilOneComes) {
  std::vector<UInt32> got;
  const SInt16 reader = NewProcessEntry(
      [&] {
        for (;;) {
          EventRecord r;
          if (GetNextProcessEvent(keyDownMask, &r, 600)) got.push_back(r.message);
        }
      },
      1, 0, 0);
  EXPECT_EQ(GetProcessState(reader), kProcessWaitingForEvent);
  Walk(3);
  EXPECT_TRUE(got.empty()) << "asleep";
  // Both keys are posted before the walk. The scheduler wakes the reader with x, and its next call
  // finds y already queued and returns without sleeping.
  PostProcessEvent(Record(keyDown, 'x'), reader);
  PostProcessEvent(Record(keyDown, 'y'), reader);
  Walk();
  EXPECT_EQ(got, (std::vector<UInt32>{'x', 'y'})) << "woken by the first, took the second at once";
  // 601 ticks pass the limit of 600, so the read returns 0, nothing is recorded and the loop
  // begins another timed wait.
  clock_.AdvanceTicks(601);
  Walk();
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(GetProcessState(reader), kProcessWaitingForEvent) << "timed out and waiting again";
  EXPECT_NE(GetProcessEntry(reader)->delayTicks, 0);
}

TEST_F(ProcessEventsTest, FlushDropsInputAndFocusOnly) {
  NewProcessEntry(
      [&] {
        YieldProcess();  // alive from here: events can be posted to it
        for (UInt16 what : std::initializer_list<UInt16>{
                 mouseDown, keyDown, keyUp, autoKey, kQ7FocusEvent, kQ7CommandEvent, activateEvt})
          PostProcessEvent(Record(what, 1), GetCurrentProcessNumber());
        FlushProcessInputEvents();
        for (;;) YieldProcess();
      },
      1, 0, 0);
  Walk();
  std::string left;
  for (VQ7Event* e = GetProcessEntry(2)->eventQueue->Head(); e; e = e->next)
    left += std::to_string(e->what) + " ";
  // Key-up is flushed as well, although trimming spares it. The command and activate events remain
  // in the order they were posted.
  EXPECT_EQ(left, "40 8 ");
}

TEST_F(ProcessEventsTest, AnEventThatHandlesItselfIsNotReported) {
  class SelfHandling : public VQ7Event {
   public:
    using VQ7Event::VQ7Event;
    bool HandleInProcess(SInt16) override { return true; }
  };
  // The value -1 tells a read that never finished from one that returned 0.
  int reported = -1;
  const SInt16 reader = NewProcessEntry(
      [&] {
        EventRecord r;
        reported = GetNextProcessEvent(everyEvent, &r, 0);
        for (;;) YieldProcess();
      },
      1, 0, 0);
  // The test keeps its own reference from creation, so handled can still be read after the reader
  // and the queue have let go of the node.
  auto* e = new SelfHandling(Record(keyDown, 'z'));
  QueueEventForProcess(e, reader);
  Walk();
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(e->handled, 1);
  ReleaseEventNode(e);
}

}  // namespace
}  // namespace shell
