#include "shell/Scheduler.h"

#include <gtest/gtest.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <vector>

#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/Q7Event.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

class SchedulerTest : public test::SchedulerFixture {
 protected:
  // A process whose saved context is `ctx`, running `body`.
  SInt16 StartWithContext(taskuser* ctx, ProcessEntryProc body) {
    platform::gProcessGlobals.processContext = ctx;
    const SInt16 n = NewProcessEntry(std::move(body), 1, 0, 0);
    ctx->processNumber = n;
    platform::gProcessGlobals.processContext = nullptr;
    return n;
  }
};

// A network host with one component whose idle call can report an arrival.
class OneComponentHost : public NetworkHost {
 public:
  SInt16 CountNetComponents() override { return 1; }
  void IdleNetComponents(SInt16) override {
    if (arriveNext) CountNetworkArrival();
    arriveNext = false;
  }
  bool arriveNext = false;
};

// A network host whose poll hands over the connections queued in it, one
// per poll, and counts the polls.
class HandingOverHost : public NetworkHost {
 public:
  SInt16 CountNetComponents() override { return 1; }
  SInt16 PollNetConnections(SInt32* connection, SInt32* node, SInt16) override {
    ++polls;
    *node = 0;
    *connection = 0;
    if (!waiting.empty()) {
      *connection = waiting.front();
      waiting.erase(waiting.begin());
    }
    return 0;
  }
  int polls = 0;
  std::vector<SInt32> waiting;
};

// The poll (accepting, handing channels over) runs once a tick, and in the
// very next pass when a watched socket woke the loop or the last poll handed
// a connection over: a log-in then takes passes, not ticks.
TEST_F(SchedulerTest, TheNetworkIsPolledAtOnceAfterASocketWokeTheLoop) {
  HandingOverHost host;
  SetNetworkHost(&host);
  std::vector<SInt32> taken;
  Scheduler().serverListener.process = NewProcessEntry(
      [&taken] {
        for (;;) {
          ServerListenerHandOff& server = Scheduler().serverListener;
          if (server.delivered) taken.push_back(server.deliveredConnection);
          server.delivered = 0;
          YieldToMainFiber();
        }
      },
      1, 0, 0);
  Scheduler().eventTimeoutStep = 0;  // every wait polls: the clock stays put
  const UInt32 tick = TickCount();
  RunMainLoopPass(1);
  ASSERT_EQ(host.polls, 1);
  RunMainLoopPass(1);
  EXPECT_EQ(host.polls, 1) << "nothing woke the loop within the tick";

  platform::sim::MarkDescriptorReady();
  RunMainLoopPass(1);
  EXPECT_EQ(host.polls, 2);

  host.waiting = {5, 6};
  platform::sim::MarkDescriptorReady();
  RunMainLoopPass(1);
  RunMainLoopPass(1);
  RunMainLoopPass(1);
  EXPECT_EQ(taken, (std::vector<SInt32>{5, 6})) << "each hand-over polls again";
  EXPECT_EQ(host.polls, 5);
  EXPECT_EQ(TickCount(), tick);

  clock_.AdvanceTicks(1);
  RunMainLoopPass(1);
  EXPECT_EQ(host.polls, 6) << "and once a tick as before";
}

TEST_F(SchedulerTest, IdleTimeoutsGrowByHalfATickToEightTicks) {
  std::vector<UInt64> expected;
  for (int pass = 1; pass <= 18; ++pass) {
    const int ticks = pass >= 16 ? 8 : pass / 2;
    expected.push_back(SliceMicros(ticks));
    RunMainLoopPass(1);
  }
  EXPECT_EQ(source_.Waits(), expected);
  EXPECT_EQ(expected[0], 0u);
  EXPECT_EQ(expected[1], 16000u) << "1 tick is 16 ms of wait";
}

TEST_F(SchedulerTest, NetworkActivityInTheLast20TicksKeepsTheTimeoutAtTheBase) {
  OneComponentHost host;
  SetNetworkHost(&host);
  for (int i = 0; i < 6; ++i) RunMainLoopPass(1);
  EXPECT_EQ(Scheduler().eventTimeout, 6 * 128);

  host.arriveNext = true;
  clock_.AdvanceTicks(1);
  const UInt32 arrival = TickCount();
  RunMainLoopPass(1);
  EXPECT_EQ(Scheduler().eventTimeout, Scheduler().eventTimeoutBase);

  // Busy passes wait at most once per tick and never longer than the base
  // (with no process to run, a pass sleeps to the next tick by itself).
  int passes = 0;
  while (TickCount() - arrival < 20 && passes < 40) {
    const UInt32 tick = TickCount();
    RunMainLoopPass(1);
    if (TickCount() == tick) clock_.AdvanceTicks(1);
    ++passes;
    EXPECT_EQ(Scheduler().eventTimeout, Scheduler().eventTimeoutBase) << "pass " << passes;
  }
  EXPECT_EQ(passes, 19) << "one pass a tick";
  RunMainLoopPass(1);
  EXPECT_EQ(Scheduler().eventTimeout, 128) << "the arrival is more than 20 ticks old";
}

TEST_F(SchedulerTest, AReadyProcessKeepsTheTimeoutAtTheBase) {
  for (int i = 0; i < 4; ++i) RunMainLoopPass(1);
  EXPECT_EQ(Scheduler().eventTimeout, 4 * 128);
  int runs = 0;
  StartCounting(&runs);
  RunMainLoopPass(1);
  EXPECT_EQ(Scheduler().eventTimeout, Scheduler().eventTimeoutBase);
  EXPECT_EQ(runs, 2);
}

// The start of tick `tick` on the manual clock, in microseconds.
UInt64 TickStart(UInt64 tick) { return (tick * 1000000 + 59) / 60; }

// A process waiting for its socket's bytes (its counter) and one waiting for
// a sync to end (its flag) have nothing to do. After network activity the
// timeout stays at the base, yet the pass sleeps to the next tick, where the
// network is polled again, instead of passing again at once.
TEST_F(SchedulerTest, AfterNetworkActivityWithNothingToRunEachPassSleepsToTheNextTick) {
  OneComponentHost host;
  SetNetworkHost(&host);
  SInt32 bytesAwaited = 1;
  SInt16 syncRunning = 1;
  int woken = 0;
  NewProcessEntry(
      [&] {
        SetProcessWaitCounter(&bytesAwaited);
        for (;;) {
          YieldProcess();
          ++woken;
        }
      },
      1, 0, 0);
  NewProcessEntry(
      [&] {
        SetProcessWaitFlag(&syncRunning);
        for (;;) {
          YieldProcess();
          ++woken;
        }
      },
      1, 0, 0);
  Walk();
  host.arriveNext = true;
  const UInt32 arrival = TickCount();
  int passes = 0;
  while (TickCount() - arrival < 20 && passes < 100) {
    RunMainLoopPass(1);
    ++passes;
    EXPECT_EQ(Scheduler().eventTimeout, Scheduler().eventTimeoutBase);
  }
  EXPECT_EQ(passes, 20) << "one pass a tick, not thousands";
  ASSERT_EQ(source_.Waits().size(), 20u);
  for (UInt64 wait : source_.Waits()) {
    EXPECT_GT(wait, 0u);
    EXPECT_LE(wait, TickStart(1));
  }
  EXPECT_EQ(woken, 0);

  // Idle again, the timeouts grow as they always did.
  source_.ClearWaits();
  for (int pass = 0; pass < 4; ++pass) RunMainLoopPass(1);
  EXPECT_EQ(source_.Waits(),
            (std::vector<UInt64>{0, SliceMicros(1), SliceMicros(1), SliceMicros(2)}));
}

// A delayed process is due when its delay ends: the wait, however long the
// idle timeout has grown, ends there and the process runs in that pass. A
// flag wait with a delay ends the same way.
TEST_F(SchedulerTest, TheWaitEndsWhenTheFirstDelayedProcessIsDue) {
  for (const bool flagWait : {false, true}) {
    SCOPED_TRACE(flagWait ? "flag wait with a delay" : "delay");
    InitScheduler();
    SInt16 flag = 1;
    int woken = 0;
    NewProcessEntry(
        [&] {
          if (flagWait) SetProcessWaitFlag(&flag);
          DelayProcess(GetCurrentProcessNumber(), 3);
          for (;;) {
            YieldProcess();
            ++woken;
          }
        },
        1, 0, 0);
    const UInt64 start = TickCount();
    Walk();
    Scheduler().eventTimeout = Scheduler().eventTimeoutMax;
    source_.ClearWaits();
    const UInt64 before = platform::UpTimeMicroseconds();
    RunMainLoopPass(1);
    ASSERT_EQ(source_.Waits().size(), 1u);
    EXPECT_EQ(source_.Waits()[0], TickStart(start + 4) - before)
        << "to the start of the tick after the 3 ticks";
    EXPECT_EQ(TickCount(), start + 4);
    EXPECT_LT(source_.Waits()[0], SliceMicros(8)) << "not the 8 ticks of the timeout";
    EXPECT_EQ(woken, 1);
  }
}

// Sleeping costs a request nothing: every socket is watched, and one that
// becomes ready ends the wait at once, with the clock where it was.
TEST_F(SchedulerTest, AReadyDescriptorEndsTheSleepAtOnce) {
  SInt32 bytesAwaited = 1;
  NewProcessEntry(
      [&] {
        SetProcessWaitCounter(&bytesAwaited);
        for (;;) YieldProcess();
      },
      1, 0, 0);
  Walk();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int served = 0;
  const int watch = platform::WatchDescriptor(fds[0], EPOLLIN, [&](int fd, UInt32) {
    char byte;
    if (read(fd, &byte, 1) == 1) ++served;
  });
  ASSERT_GE(watch, 0);
  Scheduler().eventTimeout = Scheduler().eventTimeoutMax;
  source_.SetScript([&](size_t) { ASSERT_EQ(write(fds[1], "r", 1), 1); });
  const UInt64 before = platform::UpTimeMicroseconds();
  RunMainLoopPass(1);
  platform::UnwatchDescriptor(watch);
  close(fds[0]);
  close(fds[1]);
  ASSERT_EQ(source_.Waits().size(), 1u);
  EXPECT_EQ(source_.Waits()[0], SliceMicros(8)) << "the wait would have slept";
  EXPECT_EQ(source_.ReadyWaits(), 1u);
  EXPECT_EQ(served, 1);
  EXPECT_EQ(platform::UpTimeMicroseconds(), before);
}

// A process with work to do never waits: every wait polls, before and after
// network activity.
TEST_F(SchedulerTest, AReadyProcessGetsZeroTimeoutWaits) {
  OneComponentHost host;
  SetNetworkHost(&host);
  int runs = 0;
  StartCounting(&runs);
  for (int pass = 0; pass < 6; ++pass) {
    host.arriveNext = pass == 3;
    clock_.AdvanceTicks(1);
    RunMainLoopPass(1);
  }
  EXPECT_EQ(source_.Waits(), std::vector<UInt64>(6, 0));
  EXPECT_EQ(runs, 7);
}

// While a writer waits for its group's sync, a reader whose request the
// network has just delivered runs in the same pass, without any wait.
TEST_F(SchedulerTest, AReaderRunsWhileAWriterWaitsForTheSync) {
  class DeliveringHost : public NetworkHost {
   public:
    SInt16 CountNetComponents() override { return 1; }
    void IdleNetComponents(SInt16) override {
      if (deliverTo) *deliverTo = 0;
      deliverTo = nullptr;
    }
    SInt32* deliverTo = nullptr;
  } host;
  SetNetworkHost(&host);
  SInt16 syncRunning = 1;
  SInt32 request = 1;
  int writes = 0, reads = 0;
  NewProcessEntry(
      [&] {
        SetProcessWaitFlag(&syncRunning);
        for (;;) {
          YieldProcess();
          ++writes;
        }
      },
      1, 0, 0);
  NewProcessEntry(
      [&] {
        for (;;) {
          SetProcessWaitCounter(&request);
          YieldProcess();
          SetProcessWaitCounter(nullptr);
          ++reads;
          request = 1;
        }
      },
      1, 0, 0);
  Walk();
  Scheduler().eventTimeout = Scheduler().eventTimeoutMax;
  source_.ClearWaits();
  const UInt64 before = platform::UpTimeMicroseconds();
  for (int round = 1; round <= 3; ++round) {
    host.deliverTo = &request;
    RunMainLoopPass(1);
    EXPECT_EQ(reads, round);
  }
  EXPECT_EQ(source_.Waits(), std::vector<UInt64>(source_.Waits().size(), 0)) << "none slept";
  EXPECT_EQ(platform::UpTimeMicroseconds(), before);
  EXPECT_EQ(writes, 0) << "the sync has not ended";
  syncRunning = 0;
  RunMainLoopPass(1);
  EXPECT_EQ(writes, 1);
}

// With a listener the network is polled in the first pass of every tick and
// gets its idle call in the passes after it; what only the idle call steps
// (a name lookup that ended, bytes decrypted inside a TLS stream) must not
// wait for a busy pass that never comes: the loop makes that call before
// it sleeps.
TEST_F(SchedulerTest, TheNetworksIdleCallRunsBeforeTheLoopSleeps) {
  class LookupHost : public NetworkHost {
   public:
    SInt16 CountNetComponents() override { return 1; }
    SInt16 PollNetConnections(SInt32* connection, SInt32* node, SInt16) override {
      ++polls;
      *connection = 0;
      *node = 0;
      return 0;
    }
    void IdleNetComponents(SInt16) override {
      ++idles;
      if (answer) *answer = 0;
      answer = nullptr;
    }
    int polls = 0, idles = 0;
    SInt32* answer = nullptr;
  } host;
  SetNetworkHost(&host);
  int listenerRuns = 0;
  Scheduler().serverListener.process = StartCounting(&listenerRuns);
  SInt32 lookup = 1;
  int answered = 0;
  NewProcessEntry(
      [&] {
        SetProcessWaitCounter(&lookup);
        YieldProcess();
        SetProcessWaitCounter(nullptr);
        ++answered;
        for (;;) YieldProcess();
      },
      1, 0, 0);
  Walk();
  Scheduler().eventTimeout = Scheduler().eventTimeoutMax;
  const UInt32 start = TickCount();
  host.answer = &lookup;
  for (int pass = 0; pass < 3 && answered == 0; ++pass) RunMainLoopPass(1);
  EXPECT_EQ(answered, 1);
  EXPECT_GE(host.idles, 1);
  EXPECT_LE(TickCount() - start, 1u) << "answered in the tick the lookup ended";
}

TEST_F(SchedulerTest, LowPriorityRunsEverySecondWalkStartingWithTheSecond) {
  int normal = 0, low = 0;
  StartCounting(&normal);
  const SInt16 n = StartCounting(&low);
  SetProcessLowPriority(n, 5);
  EXPECT_EQ(GetProcessPriorityClass(n), 1) << "clamped to 0..1";
  std::vector<int> lowAfterWalk;
  for (int i = 0; i < 4; ++i) {
    Walk();
    lowAfterWalk.push_back(low - 1);
  }
  EXPECT_EQ(lowAfterWalk, (std::vector<int>{0, 1, 1, 2}));
  EXPECT_EQ(normal - 1, 4);
}

TEST_F(SchedulerTest, AHoldLetsOnlyItsHolderAndTheCacheProcessRun) {
  struct Case {
    UInt8 includesCache, withoutLimit;
    bool cacheRuns, othersRunAfter900;
  };
  for (const Case& c : {Case{0, 0, true, true}, Case{1, 0, false, true}, Case{0, 1, true, false}}) {
    SCOPED_TRACE(testing::Message() << int(c.includesCache) << int(c.withoutLimit));
    InitScheduler();
    int holder = 0, cache = 0, other = 0;
    const SInt16 h = StartCounting(&holder);
    Scheduler().cacheProcessNumber = StartCounting(&cache);
    StartCounting(&other);
    Scheduler().holdProcess = h;
    Scheduler().holdIncludesCacheProcess = c.includesCache;
    Scheduler().holdWithoutLimit = c.withoutLimit;

    Walk(3);
    EXPECT_EQ(holder, 4);
    EXPECT_EQ(cache, c.cacheRuns ? 4 : 1);
    EXPECT_EQ(other, 1);

    clock_.AdvanceTicks(901);
    Walk();
    EXPECT_EQ(other, c.othersRunAfter900 ? 2 : 1);
    Scheduler().holdProcess = 0;
    Walk();
    EXPECT_EQ(other, c.othersRunAfter900 ? 3 : 2) << "the hold is over";
  }
}

TEST_F(SchedulerTest, WhileQuittingPausedAndDelayedProcessesRun) {
  int paused = 0, delayed = 0;
  SuspendProcess(StartCounting(&paused));
  DelayProcess(StartCounting(&delayed), 10000);
  Walk();
  EXPECT_EQ(paused + delayed, 2);
  Scheduler().quittingMark = 1;
  Walk();
  EXPECT_EQ(paused, 2);
  EXPECT_EQ(delayed, 2);
}

TEST_F(SchedulerTest, WhichMarksWakeFlagAndCounterWaits) {
  struct Case {
    bool counterWait;
    UInt8 abort, lost, interruptible, quitting;
    bool wakes;
  };
  const Case cases[] = {
      {true, 1, 0, 0, 0, true},    // the abort mark wakes a counter wait above 0
      {true, 0, 1, 0, 0, true},    // so does a lost connection
      {true, 0, 0, 1, 1, false},   // quitting does not
      {false, 1, 0, 0, 0, true},   // the abort mark wakes a flag wait
      {false, 0, 0, 0, 1, false},  // quitting alone does not
      {false, 0, 0, 1, 1, true},   // unless the context is interruptible
      {false, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "counter " << c.counterWait << " abort " << int(c.abort)
                                    << " lost " << int(c.lost) << " interruptible "
                                    << int(c.interruptible) << " quitting " << int(c.quitting));
    InitScheduler();
    taskuser ctx;
    SInt32 counter = 1;
    SInt16 flag = 1;
    int woken = 0;
    StartWithContext(&ctx, [&] {
      if (c.counterWait)
        SetProcessWaitCounter(&counter);
      else
        SetProcessWaitFlag(&flag);
      for (;;) {
        YieldProcess();
        ++woken;
      }
    });
    Walk();
    EXPECT_EQ(woken, 0);
    ctx.abortRequested = c.abort;
    ctx.connectionLost = c.lost;
    ctx.interruptible = c.interruptible;
    Scheduler().quittingMark = c.quitting;
    Walk();
    EXPECT_EQ(woken, c.wakes ? 1 : 0);
  }
}

TEST_F(SchedulerTest, AFlagWaitWithADelayEndsAtTheDelay) {
  SInt16 flag = 1;
  int woken = 0;
  const SInt16 n = NewProcessEntry(
      [&] {
        SetProcessWaitFlag(&flag);
        DelayProcess(GetCurrentProcessNumber(), 30);
        for (;;) {
          YieldProcess();
          ++woken;
        }
      },
      1, 0, 0);
  clock_.AdvanceTicks(30);
  Walk();
  EXPECT_EQ(woken, 0);
  clock_.AdvanceTicks(1);
  Walk();
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(GetProcessEntry(n)->delayTicks, 0);
  Walk();
  EXPECT_EQ(woken, 1) << "the flag is still 1 and the delay is spent";
}

TEST_F(SchedulerTest, ListenersRunOnlyWithAConnectionHandedToThem) {
  int serverRuns = 0, webRuns = 0;
  Scheduler().serverListener.process = StartCounting(&serverRuns);
  Scheduler().webListener.process = StartCounting(&webRuns);
  Walk();
  EXPECT_EQ(serverRuns + webRuns, 2);

  Scheduler().serverListener.pending = 1;
  Scheduler().serverListener.pendingConnection = 77;
  Scheduler().webListener.pendingComponent = 29;
  Scheduler().webListener.pendingWords[0] = 5;
  Walk();
  EXPECT_EQ(serverRuns, 2);
  EXPECT_EQ(webRuns, 2);
  EXPECT_EQ(Scheduler().serverListener.delivered, 1);
  EXPECT_EQ(Scheduler().serverListener.deliveredConnection, 77);
  EXPECT_EQ(Scheduler().serverListener.pending, 0);
  EXPECT_EQ(Scheduler().webListener.deliveredComponent, 29);
  EXPECT_EQ(Scheduler().webListener.deliveredWords[0], 5);

  Scheduler().serverListener.delivered = 0;  // the listeners take what was delivered
  Scheduler().webListener.deliveredComponent = 0;
  Scheduler().webListener.stop = 1;
  Walk();
  EXPECT_EQ(serverRuns, 2);
  EXPECT_EQ(webRuns, 3) << "a stopping web listener runs, or the web server never stops";
}

TEST_F(SchedulerTest, AnEventForAWaitingProcessIsQueuedAndRunAtOnce) {
  UInt32 message = 0;
  int reads = 0;
  NewProcessEntry(
      [&] {
        for (;;) {
          EventRecord got;
          if (GetNextProcessEvent(everyEvent, &got, 0)) {
            ++reads;
            message = got.message;
          }
        }
      },
      1, 0, 0);
  PostEvent(kHighLevelEvent, 'odoc');  // routed to process 1 with no windows
  clock_.AdvanceTicks(1);              // a busy pass waits at most once per tick
  RunMainLoopPass(1);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(message, UInt32('odoc'));
  EXPECT_EQ(platform::CountQueuedEvents(), 0);
}

TEST_F(SchedulerTest, MouseMovedAndDispatchedEventsGoNoFurther) {
  platform::EventDispatchHooks().dispatcher = [](const EventRecord& r) { return r.what == keyUp; };
  PostEvent(keyUp, 'a');
  PostEvent(osEvt, UInt32(mouseMovedMessage) << 24);
  EXPECT_FALSE(WaitForNextEvent(2));
  EXPECT_EQ(platform::CountQueuedEvents(), 0);
  PostEvent(kHighLevelEvent, 'pref');
  EXPECT_TRUE(WaitForNextEvent(2)) << "nobody waits for it, but it was received";
}

}  // namespace
}  // namespace shell
