#include "platform/Events.h"

#include <gtest/gtest.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/Clock.h"
#include "platform/SyncWorker.h"

namespace {

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::sim::ResetEvents(); }
  void TearDown() override {
    platform::sim::ResetEvents();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
  }
};

TEST_F(EventsTest, MasksSelectKinds) {
  struct Case {
    UInt16 what, mask;
    bool selected;
  };
  for (const Case& c :
       {Case{keyDown, keyDownMask, true}, Case{keyUp, keyDownMask, false},
        Case{kHighLevelEvent, highLevelEventMask, true}, Case{kHighLevelEvent, 0x7FFF, true},
        Case{38, 0xFFFE, false}, Case{38, everyEvent, true}, Case{nullEvent, 0xFFFE, false},
        Case{osEvt, osMask, true}}) {
    EventRecord e;
    e.what = c.what;
    EXPECT_EQ(EventMatchesMask(e, c.mask), c.selected) << c.what << " / " << std::hex << c.mask;
  }
}

TEST_F(EventsTest, ButtonsHeldShowInEveryReader) {
  struct Case {
    UInt32 buttons;
    bool button;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{5, true}}) {
    SCOPED_TRACE(c.buttons);
    platform::sim::SetMouseButtons(c.buttons);
    EXPECT_EQ(GetCurrentEventButtonState(), c.buttons);
    EXPECT_EQ(Button(), c.button);
    EXPECT_EQ((GetCurrentKeyModifiers() & btnState) != 0, c.button);
  }
  platform::sim::SetMouse(Point{3, 4}, true);
  EXPECT_EQ(GetCurrentEventButtonState(), 1u);  // the primary button
  platform::sim::ResetInputState();
  EXPECT_EQ(GetCurrentEventButtonState(), 0u);
}

// A scripted press, hold and release: each poll takes one step (moving the
// mouse and the virtual clock), the poll after the last step finds the
// button released, and a tracking call right after Button() (one poll of
// the framework's still-down test) reads that poll's step instead of taking
// the next.
TEST_F(EventsTest, AMousePathIsTakenOneStepPerPollAndEndsReleased) {
  platform::ManualClock clock;
  platform::SetClock(&clock);
  platform::sim::QueueMousePath({{Point{10, 5}, true, 0},
                                 {Point{12, 30}, true, 10},
                                 {Point{12, 31}, true, 1},
                                 {Point{12, 31}, false, 0},
                                 {Point{40, 40}, true, 2}});
  const UInt32 start = TickCount();
  struct Poll {
    bool viaTracking;  // TrackMouseLocationWithOptions alone instead of Button()
    bool down;
    Point where;
    UInt32 ticks;  // since the path began
  };
  const Poll polls[] = {
      {true, true, {10, 5}, 0},     {false, true, {12, 30}, 10}, {false, true, {12, 31}, 11},
      {false, false, {12, 31}, 11}, {false, true, {40, 40}, 13}, {false, false, {40, 40}, 13},
      {false, false, {40, 40}, 13},
  };
  for (size_t i = 0; i < std::size(polls); ++i) {
    SCOPED_TRACE(i);
    const Poll& p = polls[i];
    bool down = false;
    if (p.viaTracking) {
      UInt16 result = 0;
      TrackMouseLocationWithOptions(nullptr, 0, 0.03, nullptr, nullptr, &result);
      down = result != kMouseTrackingMouseUp;
    } else {
      down = Button();
    }
    EXPECT_EQ(down, p.down);
    Point where{};
    GetGlobalMouse(&where);
    EXPECT_EQ(where.h, p.where.h);
    EXPECT_EQ(where.v, p.where.v);
    EXPECT_EQ(TickCount() - start, p.ticks);
  }

  // Button() then tracking within one poll: one step, not two.
  platform::sim::QueueMousePath({{Point{1, 1}, true, 0}, {Point{2, 2}, true, 0}});
  EXPECT_TRUE(Button());
  UInt16 result = 0;
  TrackMouseLocationWithOptions(nullptr, 0, 0.03, nullptr, nullptr, &result);
  EXPECT_EQ(result, kMouseTrackingTimedOut);
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 1u);
  // Resetting the input drops the rest of the path.
  platform::sim::ResetInputState();
  EXPECT_EQ(platform::sim::PendingMouseSteps(), 0u);
  EXPECT_FALSE(Button());
}

TEST_F(EventsTest, QueueTakesByMaskPeeksAndFlushesUpToTheStopKind) {
  PostEvent(keyDown, 'a');
  PostEvent(mouseDown, 1);
  PostEvent(keyDown, 'b');
  PostEvent(kHighLevelEvent, 'odoc');
  PostEvent(keyDown, 'c');

  EventRecord e;
  EXPECT_TRUE(EventAvail(mDownMask, &e));
  EXPECT_EQ(e.message, 1u);
  EXPECT_EQ(platform::CountQueuedEvents(), 5);
  EXPECT_TRUE(WaitNextEvent(keyDownMask, &e, 0, nullptr));
  EXPECT_EQ(e.message, UInt32('a'));

  FlushEvents(keyDownMask, highLevelEventMask);  // 'b' goes, 'c' stays behind the stop
  EXPECT_EQ(platform::CountQueuedEvents(), 3);
  EXPECT_TRUE(WaitNextEvent(keyDownMask, &e, 0, nullptr));
  EXPECT_EQ(e.message, UInt32('c'));
  EXPECT_FALSE(WaitNextEvent(keyUpMask, &e, 0, nullptr));
  EXPECT_EQ(e.what, nullEvent);
}

TEST_F(EventsTest, ManualSourceWaitsOnVirtualTime) {
  platform::ManualClock clock;
  platform::SetClock(&clock);
  platform::sim::ManualEventSource source(clock);
  platform::SetEventSource(&source);
  source.SetScript([](size_t i) {
    if (i == 1) PostEvent(keyDown, 'x');
  });

  EventRecord e;
  EXPECT_FALSE(platform::ReceiveNextEvent(50000, &e));
  EXPECT_EQ(UpTime(), 50000u);
  EXPECT_TRUE(platform::ReceiveNextEvent(50000, &e));
  EXPECT_EQ(UpTime(), 50000u) << "an event ends the wait at once";
  EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 6, nullptr));
  EXPECT_EQ(UpTime(), 150000u) << "6 ticks more";
  ASSERT_EQ(source.Waits().size(), 3u);
  EXPECT_EQ(source.Waits()[2], 100000u);
}

TEST_F(EventsTest, DispatcherSeesEventsFirst) {
  EventRecord e;
  e.what = keyDown;
  EXPECT_FALSE(platform::SendEventToDispatcher(e));
  platform::EventDispatchHooks().dispatcher = [](const EventRecord& r) {
    return r.what == keyDown;
  };
  EXPECT_TRUE(platform::SendEventToDispatcher(e));
  e.what = mouseDown;
  EXPECT_FALSE(platform::SendEventToDispatcher(e));
}

// The headless source really waits; each case ends the wait by readiness,
// never by its (long) timeout.
TEST_F(EventsTest, HeadlessWaitEndsOnAPostFromAnotherThread) {
  std::thread poster([] { PostEvent(kHighLevelEvent, 'pref'); });
  EventRecord e;
  bool got = false;
  for (int i = 0; i < 100 && !got; ++i) got = platform::ReceiveNextEvent(60000000, &e);
  poster.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(e.message, UInt32('pref'));
}

// The platform's sync thread ends the wait when a sync ends, so a process
// waiting for it (a group commit's writers) is not left there for the
// timeout: a wait of a minute returns as the job ends.
TEST_F(EventsTest, HeadlessWaitEndsWhenTheSyncThreadEndsAJob) {
  char name[] = "/tmp/q7syncwake.XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  ASSERT_EQ(write(fd, "x", 1), 1);
  const platform::SyncJob job = platform::QueueDescriptorSync(fd, false);
  for (int i = 0; i < 100 && !platform::DescriptorSyncEnded(job); ++i)
    platform::CurrentEventSource().Wait(60000000);
  EXPECT_TRUE(platform::DescriptorSyncEnded(job));
  EXPECT_EQ(platform::FinishDescriptorSync(job), 0);
}

TEST_F(EventsTest, HeadlessWaitRunsTheCallbackOfAReadyDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int seen = -1;
  const int id = platform::WatchDescriptor(fds[0], EPOLLIN, [&](int fd, UInt32 events) {
    char c;
    EXPECT_EQ(read(fd, &c, 1), 1);
    EXPECT_TRUE(events & EPOLLIN);
    seen = c;
  });
  ASSERT_GE(id, 0);
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  EventRecord e;
  EXPECT_FALSE(platform::ReceiveNextEvent(60000000, &e));
  EXPECT_EQ(seen, 'k');
  platform::UnwatchDescriptor(id);
  close(fds[0]);
  close(fds[1]);
}

// The main loop learns from the mark that a socket woke it; only a watched
// descriptor's readiness (or the sim seam) sets it, a posted event does not.
TEST_F(EventsTest, AServedDescriptorLeavesTheReadinessMarkUntilTaken) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int id = platform::WatchDescriptor(fds[0], EPOLLIN, [](int fd, UInt32) {
    char c;
    EXPECT_EQ(read(fd, &c, 1), 1);
  });
  ASSERT_GE(id, 0);
  EXPECT_FALSE(platform::TakeDescriptorReadiness());
  ASSERT_EQ(PostEvent(kHighLevelEvent, 1), noErr);
  platform::CurrentEventSource().Wait(0);
  EXPECT_FALSE(platform::TakeDescriptorReadiness()) << "an event is no socket";

  ASSERT_EQ(write(fds[1], "k", 1), 1);
  EXPECT_EQ(platform::ServeReadyDescriptors(), 1);
  EXPECT_TRUE(platform::TakeDescriptorReadiness());
  EXPECT_FALSE(platform::TakeDescriptorReadiness()) << "taking clears it";

  platform::sim::MarkDescriptorReady();
  platform::sim::ResetEvents();
  EXPECT_FALSE(platform::TakeDescriptorReadiness()) << "reset clears it";
  platform::sim::MarkDescriptorReady();
  EXPECT_TRUE(platform::TakeDescriptorReadiness());
  platform::UnwatchDescriptor(id);
  close(fds[0]);
  close(fds[1]);
}

// A watch whose events are changed to none stays registered but no longer
// fires; asking for EPOLLOUT on an idle pipe fires at once. The manual
// source serves such readiness and ends its wait without moving the clock.
TEST_F(EventsTest, ChangedWatchEventsDecideWhatTheManualWaitSees) {
  platform::ManualClock clock;
  platform::SetClock(&clock);
  platform::sim::ManualEventSource source(clock);
  platform::SetEventSource(&source);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UInt32 lastEvents = 0;
  int calls = 0;
  const int id = platform::WatchDescriptor(fds[1], 0, [&](int, UInt32 events) {
    ++calls;
    lastEvents = events;
  });
  ASSERT_GE(id, 0);

  EventRecord e;
  EXPECT_FALSE(platform::ReceiveNextEvent(1000, &e));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(clock.MonotonicMicroseconds(), 1000u);

  ASSERT_TRUE(platform::ChangeDescriptorWatch(id, EPOLLOUT));
  EXPECT_FALSE(platform::ReceiveNextEvent(1000, &e));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(lastEvents & EPOLLOUT);
  EXPECT_EQ(clock.MonotonicMicroseconds(), 1000u);
  EXPECT_EQ(source.ReadyWaits(), 1u);

  ASSERT_TRUE(platform::ChangeDescriptorWatch(id, 0));
  EXPECT_EQ(platform::ServeReadyDescriptors(), 0);
  platform::UnwatchDescriptor(id);
  EXPECT_FALSE(platform::ChangeDescriptorWatch(id, EPOLLOUT));
  close(fds[0]);
  close(fds[1]);
}

TEST_F(EventsTest, QuitSignalsReachTheMainLoop) {
  struct Case {
    int signo;
    bool withProc;
  };
  for (const Case& c : {Case{SIGINT, true}, Case{SIGTERM, true}, Case{SIGHUP, true},
                        Case{SIGQUIT, true}, Case{SIGUSR1, true}, Case{SIGUSR2, true},
                        Case{SIGINT, false}, Case{SIGQUIT, false}, Case{SIGUSR1, false}}) {
    SCOPED_TRACE(platform::SignalName(c.signo));
    int received = 0;
    ASSERT_TRUE(platform::InstallQuitSignals(
        c.withProc ? std::function<void(int)>([&](int s) { received = s; }) : nullptr));
    raise(c.signo);  // blocked: stays pending for the signalfd
    EventRecord e;
    // Without a procedure only a quit signal posts anything: the wait for
    // SIGUSR1 ends on its time limit.
    const bool quits = platform::IsQuitSignal(c.signo);
    const bool got = platform::ReceiveNextEvent(c.withProc || quits ? 60000000 : 200000, &e);
    if (c.withProc) {
      EXPECT_FALSE(got);
      EXPECT_EQ(received, c.signo);
    } else if (!quits) {
      EXPECT_FALSE(got);
    } else {
      ASSERT_TRUE(got);
      EXPECT_EQ(e.what, kHighLevelEvent);
      EXPECT_EQ(e.message, UInt32('QUIT'));
    }
    platform::RemoveQuitSignals();
  }
}

// A quit signal that arrives after the routing is removed, while the
// program tears itself down, neither ends the process nor reaches anyone:
// it stays pending behind the block until the process ends. One that was
// waiting unread at the removal is consumed there.
TEST_F(EventsTest, QuitSignalsAfterTheirRemovalAreTakenAsAlreadyQuitting) {
  struct Case {
    const char* name;
    int signo;
    bool beforeRemoval;  // raised while routed but not yet read
  };
  const Case cases[] = {
      {"SIGTERM during the teardown", SIGTERM, false},
      {"SIGINT during the teardown", SIGINT, false},
      {"SIGINT left unread at the removal", SIGINT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int received = 0;
    ASSERT_TRUE(platform::InstallQuitSignals([&](int s) { received = s; }));
    if (c.beforeRemoval) raise(c.signo);
    platform::RemoveQuitSignals();
    if (!c.beforeRemoval) raise(c.signo);  // would end the test program if delivered
    EXPECT_EQ(received, 0);
    sigset_t pending;
    sigemptyset(&pending);
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, c.signo), c.beforeRemoval ? 0 : 1);
    // Consume it, so that the next routing does not read it.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, c.signo);
    const timespec now{0, 0};
    if (!c.beforeRemoval) {
      EXPECT_EQ(sigtimedwait(&one, nullptr, &now), c.signo);
    }
  }
}

}  // namespace
