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
// the last 20 ticks or a process ready to run.
//
// Tick intervals are computed modulo 2^32 (unsigned), which is right for
// every interval used here.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

// Settings (1/256 tick for the timeouts), loaded from the database's 'schd'.
inline SInt16 EventWaitGap = 0;  // least ticks between the starts of two waits
inline SInt16 EventTimeoutBase = 0;
inline SInt16 EventTimeoutMax = 2048;
inline SInt16 EventTimeoutStep = 128;

inline SInt32 EventTimeout = 0;
inline UInt32 LastEventWaitTick = 0;
inline SInt16 PassParity = 1;  // flips at every walk; the first walk runs with 0

// The hold: while HoldProcess is set only that process runs (and the cache
// flush process, unless HoldIncludesCacheProcess); others get a turn again
// once the hold has lasted 900 ticks, unless HoldWithoutLimit.
inline SInt16 HoldProcess = 0;
inline UInt8 HoldIncludesCacheProcess = 0;
inline UInt8 HoldWithoutLimit = 0;
inline UInt8 HoldTimerRunning = 0;
inline UInt32 HoldTimerStart = 0;
inline constexpr UInt32 kHoldLimitTicks = 900;
// A process that may run during a hold besides the holder: the owner of the
// lock bit the holder waits for (WaitForLockBit), so it can clear it.
inline SInt16 HoldLockBitOwner = 0;

inline UInt8 QuittingMark = 0;  // paused, delayed and held processes run while set
inline SInt16 CacheProcessNumber = 0;
inline SInt16 WaitingReaders = 0;  // processes inside a blocking event read
inline UInt8 FlushInProgress = 0;
inline UInt8 StartupMethodRunning = 0;
inline SInt32 DirectUpdates = 0;
inline SInt32 DebuggerStops = 0;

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
inline ServerListenerHandOff ServerListener;

// Hand-off of web connections to the web listener process.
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
};
inline WebListenerHandOff WebListener;

// One pass; with `withEvents` clear only the process walk runs. Main fiber only.
void RunMainLoopPass(UInt8 withEvents);
// 2 when some process could run now, else 0 (sizes the event wait).
SInt16 AnyProcessReady();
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
