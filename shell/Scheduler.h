// The main-loop pass and the scheduler. One pass polls the network layer,
// waits a measured time for one platform event and hands it to the process
// that owns it, then walks the process table and gives every runnable
// process one slice. There are no threads and no timers: the run loop calls
// RunMainLoopPass over and over on the main fiber, and the yields call it
// too when they are used from the main fiber.
//
// The event wait is the only place the program sleeps. Its timeout (in
// 1/256 tick) grows by EventTimeoutStep per idle pass up to EventTimeoutMax
// and drops to EventTimeoutBase at the first busy pass: network arrivals in
// the last 20 ticks or a process ready to run. That timeout is how long a
// pass may wait for an event; how it waits depends on the processes. With
// one ready to run the wait only polls while busy. With none, the wait ends
// no later than the tick the first process is due (a delay's end), and
// after network activity, where the timeout is the base, it still sleeps to
// the next tick, whose network poll comes then as before, instead of
// passing again at once. A ready descriptor, a posted event or another
// thread's wake ends any wait early, so sleeping costs a request nothing.
//
// Tick intervals are computed modulo 2^32 (unsigned), which is right for
// every interval used here.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

// Hand-off of new connections to the server's listener process.
struct ServerListenerHandOff {
  SInt16 process = 0;  // ServerListenerNumber; 0 = none
  UInt8 busy = 0;      // set by the listener while it accepts
  SInt16 pending = 0;
  SInt32 pendingConnection = 0;
  SInt32 pendingNode = 0;
  SInt16 delivered = 0;  // what the listener reads, then clears
  SInt32 deliveredConnection = 0;
  SInt32 deliveredNode = 0;
};

// Hand-off of web connections to the web listener process.
// server/web/protocol/WebServer.cpp installs heldConnectionsReady and
// handHeldConnections while its listener runs; the plug-in's alternative
// listener is installed nowhere yet. Empty: no held connection is ready,
// the listener hands every one on, and connections come the usual way.
struct WebListenerHandOff {
  SInt16 process = 0;  // WebListenerNumber; 0 = none
  UInt8 stop = 0;      // set when the web server stops
  UInt8 busy = 0;
  // Installed by a plug-in: connections reach the web server another way.
  void (*alternativeListener)() = nullptr;
  SInt16 (*alternativePoll)(SInt16 netResult) = nullptr;
  SInt16 pendingComponent = 0;  // 0 = none
  SInt32 pendingWords[4] = {};
  SInt16 deliveredComponent = 0;
  SInt32 deliveredWords[4] = {};
  // Installed by the web server's listener while it runs: true when a
  // connection it holds between requests has something for it to do (a
  // request arrived and the pool can take it, or the connection ended), so
  // the listener wakes for it as for a new connection.
  bool (*heldConnectionsReady)() = nullptr;
  // Installed with it: called by the network phase of every pass, once the
  // poll has moved the held reads, to hand the requests that arrived to
  // idle web processes at once (a wake of the listener for each was one
  // process switch more per request). Not called while `working`.
  void (*handHeldConnections)() = nullptr;
  // Set while the listener hands held connections on: it may yield inside
  // (starting a process waits for its first yield) and must run on then.
  UInt8 working = 0;
};

inline constexpr UInt32 kHoldLimitTicks = 900;
// Network arrivals per tick, over the last kActivityRingSlots ticks.
inline constexpr int kActivityRingSlots = 60;

// The scheduler's state for one session: InitScheduler starts it over.
struct SchedulerState {
  // Settings (1/256 tick for the timeouts), loaded from the database's 'schd'.
  SInt16 eventWaitGap = 0;  // least ticks between the starts of two waits
  SInt16 eventTimeoutBase = 0;
  SInt16 eventTimeoutMax = 2048;
  SInt16 eventTimeoutStep = 128;

  SInt32 eventTimeout = 0;
  UInt32 lastEventWaitTick = 0;
  SInt16 passParity = 1;  // flips at every walk; the first walk runs with 0

  // The hold: while holdProcess is set only that process runs (and the cache
  // flush process, unless holdIncludesCacheProcess); others get a turn again
  // once the hold has lasted kHoldLimitTicks, unless holdWithoutLimit.
  SInt16 holdProcess = 0;
  UInt8 holdIncludesCacheProcess = 0;
  UInt8 holdWithoutLimit = 0;
  UInt8 holdTimerRunning = 0;
  UInt32 holdTimerStart = 0;
  // A process that may run during a hold besides the holder: the owner of the
  // lock bit the holder waits for (WaitForLockBit), so it can clear it.
  SInt16 holdLockBitOwner = 0;

  UInt8 quittingMark = 0;  // paused, delayed and held processes run while set
  SInt16 cacheProcessNumber = 0;
  SInt16 waitingReaders = 0;  // processes inside a blocking event read
  UInt8 flushInProgress = 0;
  UInt8 startupMethodRunning = 0;
  SInt32 directUpdates = 0;
  SInt32 debuggerStops = 0;
  // The process recorded as the front process; 0 = none.
  SInt16 frontProcessNumber = 0;
  // While set, YieldIfSliceExpired does nothing (scoped switches to another
  // process's state, process creation, sort buffers).
  UInt8 noSliceYield = 0;

  ServerListenerHandOff serverListener;
  WebListenerHandOff webListener;

  // Network poll: once per tick, and at once when a watched descriptor woke
  // the wait or the last poll handed a connection over (more may wait);
  // the ring slot whose neighbours were last cleared.
  SInt32 activityRing[kActivityRingSlots] = {};
  bool polled = false;
  UInt32 lastPollTick = 0;
  // A wake or a hand-over not yet followed by a poll (the listener was
  // busy with the previous connection).
  bool pollDue = false;
  SInt32 lastRingSlot = -1;
  // A poll ran and no idle call since: the idle calls step what only they
  // step (lookups that ended, bytes decrypted inside a TLS stream), so the
  // loop makes one before it sleeps.
  bool idleDue = false;

  bool initialised = false;  // between InitScheduler and DisposeProcessTable
};

SchedulerState& Scheduler();

// One pass; with `withEvents` clear only the process walk runs. Main fiber only.
void RunMainLoopPass(UInt8 withEvents);
// 2 when some process could run now, else 0 (sizes the event wait).
SInt16 AnyProcessReady();
// Ticks from now until the first process is due to run: 0 when one can run
// now (AnyProcessReady, a delay that has ended, a connection lost), else the
// earliest end of a delay, of a flag wait's delay or of the hold;
// kNoProcessDue when every process waits for an event, a flag or a counter.
inline constexpr SInt32 kNoProcessDue = 0x7FFFFFFF;
SInt32 TicksUntilAProcessIsDue();
// Waits up to timeoutTicks for one platform event, hands it on; true when
// one was received.
bool WaitForNextEvent(SInt32 timeoutTicks);
// Polls the network layer at most once per tick; 2 when it showed activity in
// the last 20 ticks, else 1.
SInt16 PollNetworkLayer();
// Runs one slice of process n; returns the number of a process that the
// slice asked to create (0 when none).
SInt16 RunProcessSlice(SInt16 n);
// The runnability rule for process i; holdLifted is the walk's hold timer.
bool IsProcessRunnable(SInt16 i, bool holdLifted);

// Start and end of the scheduler's state, once per session.
void InitScheduler();
void DisposeProcessTable();

}  // namespace shell
