#include "shell/Scheduler.h"

#include <new>

#include "framework/system/LowMemoryHandler.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/ProcessGlobals.h"
#include "shell/LowMemoryAlert.h"
#include "shell/NetworkHost.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/SchedulerAccounting.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/WindowServices.h"

namespace shell {
namespace {

SchedulerState gScheduler;

constexpr SInt16 kNetComponent = 1;
constexpr int kBusyTicks = 20;
constexpr int kClearedAhead = 30;

taskuser* SavedContext(const ProcessEntry& e) {
  return static_cast<taskuser*>(e.savedGlobals.processContext);
}

// Ticks since `start`, modulo 2^32, compared with a signed length.
bool MoreTicksThan(UInt32 start, SInt32 length) {
  return SInt64(TickCount() - start) > SInt64(length);
}

void MakeBaseResourceFileCurrent() {
  if (auto& f = CurrentShellServices().makeBaseResourceFileCurrent) f();
}

// What the event wait keeps: the toolkit's dispatcher sees every event
// first, and mouse-moved messages are dropped.
bool KeepForApplication(const EventRecord& r) {
  if (platform::SendEventToDispatcher(r)) return false;
  if (r.what == osEvt && (r.message >> 24) == mouseMovedMessage) return false;
  return true;
}

// Whether the ring holds an arrival in the kBusyTicks ticks up to `slot`.
bool RecentNetworkActivity(SInt32 slot) {
  for (int k = 0; k < kBusyTicks; ++k)
    if (gScheduler.activityRing[(slot - k + kActivityRingSlots) % kActivityRingSlots] > 0)
      return true;
  return false;
}

// Whether the next pass's PollNetworkLayer polls at once: a wake or an
// arrival asked for it and the listener can take what the poll hands over.
bool PollWaitsForNextPass() {
  const ServerListenerHandOff& server = gScheduler.serverListener;
  return gScheduler.pollDue && server.process != 0 && !server.busy && !server.delivered &&
         !server.pending;
}

}  // namespace

SchedulerState& Scheduler() { return gScheduler; }

SInt16 PollNetworkLayer() {
  NetworkHost& net = CurrentNetworkHost();
  if (net.CountNetComponents() == 0) return 1;
  const UInt32 t = TickCount();
  const SInt32 slot = SInt32(t % kActivityRingSlots);
  AccountSchedulerTime(kSchedulerCodeNetwork);

  SInt16 netResult = 0;
  ServerListenerHandOff& server = gScheduler.serverListener;
  // A ready socket (a client connecting, a request arriving) is served in
  // this pass: waiting for the next tick would add up to a tick to every
  // step of a log-in.
  if (platform::TakeDescriptorReadiness()) gScheduler.pollDue = true;
  const bool newTick = !gScheduler.polled || t != gScheduler.lastPollTick;
  if ((newTick || gScheduler.pollDue) && server.process != 0 && !server.busy && !server.delivered &&
      !server.pending) {
    gScheduler.polled = true;
    gScheduler.lastPollTick = t;
    gScheduler.pollDue = false;
    gScheduler.idleDue = true;
    SInt32 connection = 0, node = 0;
    netResult = net.PollNetConnections(&connection, &node, kNetComponent);
    if (netResult == 0 && connection != 0) {
      server.pending = 1;
      server.pendingConnection = connection;
      server.pendingNode = node;
      // Clients that connected together have their channels waiting too.
      gScheduler.pollDue = true;
    }
  } else {
    if (!gScheduler.polled || t != gScheduler.lastPollTick) {
      gScheduler.polled = true;
      gScheduler.lastPollTick = t;
    }
    gScheduler.idleDue = false;
    net.IdleNetComponents(kNetComponent);
  }

  WebListenerHandOff& web = gScheduler.webListener;
  if (web.alternativePoll) {
    web.alternativePoll(netResult);
  } else if (web.process != 0) {
    if (!web.busy && !web.deliveredComponent && !web.pendingComponent) {
      SInt32 words[4] = {};
      if (net.PollWebConnection(words) == 0 && words[0] != 0) {
        for (int i = 0; i < 4; ++i) web.pendingWords[i] = words[i];
        web.pendingComponent = net.WebComponentNumber();
      }
    } else {
      net.IdleWebComponent();
    }
  } else if (net.OutgoingWebConnectionCount() > 0) {
    net.IdleWebComponent();
  }
  if (web.process != 0 && !web.working && web.handHeldConnections) web.handHeldConnections();

  if (slot != gScheduler.lastRingSlot) {
    gScheduler.lastRingSlot = slot;
    for (int k = 1; k <= kClearedAhead; ++k)
      gScheduler.activityRing[(slot + k) % kActivityRingSlots] = 0;
  }
  const SInt16 result = RecentNetworkActivity(slot) ? 2 : 1;
  EndSchedulerTime();
  return result;
}

SInt16 AnyProcessReady() {
  if (gScheduler.waitingReaders != 0 || gScheduler.flushInProgress) return 2;
  if (!gScheduler.startupMethodRunning) {
    const SInt16 owner = CurrentWindowServices().FirstPendingUpdateOwner();
    ProcessEntry* e = GetProcessEntry(owner);
    if (e && e->alive && !e->paused && e->waitsForEvent) return 2;
  }
  for (SInt16 i = 1; i <= GetProcessCount(); ++i) {
    const ProcessEntry& e = *GetProcessEntry(i);
    if (!e.alive || e.paused) continue;
    if (e.waitFlag) {
      if (*e.waitFlag == 0) return 2;
      continue;
    }
    if (e.waitCounter) {
      if (*e.waitCounter <= 0) return 2;
      continue;
    }
    if (e.delayTicks != 0) {
      if (e.waitsForEvent && e.eventQueue && e.eventQueue->Head()) return 2;
      continue;
    }
    if (i == gScheduler.webListener.process) {
      const WebListenerHandOff& web = gScheduler.webListener;
      if (web.alternativeListener || web.pendingComponent ||
          (web.heldConnectionsReady && web.heldConnectionsReady()))
        return 2;
      continue;
    }
    if (i == gScheduler.serverListener.process) {
      if (gScheduler.serverListener.pending) return 2;
      continue;
    }
    return 2;
  }
  return 0;
}

namespace {

// Ticks from now until a wait that began at `start` and lasts `length` ticks
// is over by MoreTicksThan (0 when it already is).
SInt32 TicksUntilOver(UInt32 now, UInt32 start, SInt32 length) {
  const SInt64 left = SInt64(length) + 1 - SInt64(UInt32(now - start));
  return left > 0 ? SInt32(left < kNoProcessDue ? left : kNoProcessDue) : 0;
}

// Microseconds from now to the start of the tick `ticks` after the current
// one, on the clock TickCount counts.
UInt64 MicrosToTickStart(SInt64 ticks) {
  const UInt64 now = UpTime();
  const UInt64 tick = now * 60 / 1000000 + UInt64(ticks);
  const UInt64 start = (tick * 1000000 + 59) / 60;
  return start > now ? start - now : 0;
}

// A wait with no process to run, cut at the start of the tick the first
// process is due (dueTicks from now; kNoProcessDue: none is).
UInt64 IdleWaitMicros(UInt64 waitMicros, SInt32 dueTicks) {
  if (dueTicks >= kNoProcessDue) return waitMicros;
  const UInt64 due = MicrosToTickStart(dueTicks);
  return due < waitMicros ? due : waitMicros;
}

bool WaitForNextEventMicros(UInt64 timeoutMicros);

}  // namespace

SInt32 TicksUntilAProcessIsDue() {
  if (gScheduler.waitingReaders != 0 || gScheduler.flushInProgress || gScheduler.quittingMark)
    return 0;
  if (AnyProcessReady() == 2) return 0;
  const UInt32 now = TickCount();
  // Processes the hold keeps out may run once it has lasted its limit; the
  // walk starts its timer, so a hold not yet timed counts as due now.
  SInt32 holdLifts = 0;
  if (gScheduler.holdProcess != 0) {
    if (gScheduler.holdWithoutLimit)
      holdLifts = kNoProcessDue;
    else if (gScheduler.holdTimerRunning)
      holdLifts = TicksUntilOver(now, gScheduler.holdTimerStart, SInt32(kHoldLimitTicks));
  }
  SInt32 earliest = kNoProcessDue;
  for (SInt16 i = 1; i <= GetProcessCount() && earliest > 0; ++i) {
    const ProcessEntry& e = *GetProcessEntry(i);
    if (!e.alive || e.paused) continue;
    const taskuser* ctx = SavedContext(e);
    const bool abort = ctx && ctx->abortRequested;
    const bool lost = ctx && ctx->connectionLost;
    SInt32 due = 0;
    if (e.waitFlag) {
      if (!(abort || lost || (i == gScheduler.webListener.process && gScheduler.webListener.stop)))
        due = e.delayTicks != 0 ? TicksUntilOver(now, e.delayStart, e.delayTicks) : kNoProcessDue;
    } else if (e.waitCounter) {
      if (!(abort || lost)) due = kNoProcessDue;
    } else if (e.delayTicks != 0) {
      due = TicksUntilOver(now, e.delayStart, e.delayTicks);
    } else if (i == gScheduler.webListener.process && !gScheduler.webListener.alternativeListener) {
      const WebListenerHandOff& web = gScheduler.webListener;
      if (!(web.stop || web.deliveredComponent || web.working)) due = kNoProcessDue;
    } else if (i == gScheduler.serverListener.process) {
      if (!gScheduler.serverListener.delivered) due = kNoProcessDue;
    }
    const bool heldOut =
        gScheduler.holdProcess != 0 && gScheduler.holdProcess != i &&
        !(i == gScheduler.cacheProcessNumber && !gScheduler.holdIncludesCacheProcess) &&
        !(gScheduler.holdLockBitOwner != 0 && i == gScheduler.holdLockBitOwner);
    if (heldOut && due < holdLifts) due = holdLifts;
    if (due < earliest) earliest = due;
  }
  return earliest;
}

namespace {

bool WaitForNextEventMicros(UInt64 timeoutMicros) {
  RenewEmergencyReserve();
  const UInt8 savedMark = platform::gProcessGlobals.eventWaitMark;
  platform::gProcessGlobals.eventWaitMark = 1;
  AccountSchedulerTime(kSchedulerCodeSystem);

  EventRecord record;
  bool got = false;
  if (timeoutMicros == 0) {
    got = platform::ReceiveNextEvent(0, &record) && KeepForApplication(record);
  } else {
    const UInt64 deadline = UpTime() + timeoutMicros;
    for (;;) {
      const UInt64 now = UpTime();
      if (now >= deadline) break;
      // No event means the time ran out or other activity (a descriptor, a
      // signal) ended the wait early; either way the pass goes on.
      if (!platform::ReceiveNextEvent(deadline - now, &record)) break;
      if (KeepForApplication(record)) {
        got = true;
        break;
      }
    }
  }

  EndSchedulerTime();
  platform::gProcessGlobals.eventWaitMark = savedMark;
  AccountSchedulerTime(kSchedulerCodeToolBar);

  WindowServices& windows = CurrentWindowServices();
  if (got) windows.RecomputeMenuOwner();
  const EventRecord tracked = got ? record : EventRecord{};
  windows.TrackFrontWindows(tracked, got && record.what == activateEvt);
  if (!got) return false;

  const SInt16 n = windows.RouteEventToProcess(record);
  ProcessEntry* e = GetProcessEntry(n);
  VQ7Event* event = new (std::nothrow) VQ7Event(record);
  if (e && event) {
    e->lastEventTick = TickCount();
    AppendProcessEvent(e->eventQueue, event);
    if (e->alive && e->waitsForEvent && !e->inCallback && gScheduler.holdProcess == 0)
      RunProcessSlice(n);
  }
  ReleaseEventNode(event);
  return true;
}

}  // namespace

bool WaitForNextEvent(SInt32 timeoutTicks) {
  return WaitForNextEventMicros(timeoutTicks > 0 ? SliceMicros(timeoutTicks) : 0);
}

bool IsProcessRunnable(SInt16 i, bool holdLifted) {
  ProcessEntry* e = GetProcessEntry(i);
  if (!e || !e->alive) return false;
  const bool quitting = gScheduler.quittingMark != 0;
  if ((e->paused || e->priorityClass > gScheduler.passParity) && !quitting) return false;
  if (gScheduler.holdProcess != 0 && gScheduler.holdProcess != i && !quitting && !holdLifted) {
    const bool cacheExempt =
        i == gScheduler.cacheProcessNumber && !gScheduler.holdIncludesCacheProcess;
    const bool bitOwner = gScheduler.holdLockBitOwner != 0 && i == gScheduler.holdLockBitOwner;
    if (!cacheExempt && !bitOwner) return false;
  }

  const taskuser* ctx = SavedContext(*e);
  const bool abort = ctx && ctx->abortRequested;
  const bool lost = ctx && ctx->connectionLost;

  if (e->waitFlag) {
    if (*e->waitFlag == 0 || (ctx && ctx->interruptible && (quitting || abort)) ||
        (i == gScheduler.webListener.process && gScheduler.webListener.stop)) {
      e->delayTicks = 0;
      return true;
    }
    if (e->delayTicks != 0 && (quitting || MoreTicksThan(e->delayStart, e->delayTicks))) {
      e->delayTicks = 0;
      return true;
    }
    return lost || abort;
  }
  if (e->waitCounter) return *e->waitCounter <= 0 || lost || abort;
  if (e->delayTicks != 0) {
    if (MoreTicksThan(e->delayStart, e->delayTicks)) {
      e->delayTicks = 0;
      return true;
    }
    if (e->waitsForEvent) {
      if (VQ7Event* pending = TakeProcessEvent(i, e->eventMask, 0)) {
        ReleaseEventNode(pending);
        return true;
      }
    }
    return quitting;
  }

  if (i == gScheduler.webListener.process && !gScheduler.webListener.alternativeListener) {
    WebListenerHandOff& web = gScheduler.webListener;
    if (!web.busy && web.pendingComponent) {
      web.deliveredComponent = web.pendingComponent;
      for (int k = 0; k < 4; ++k) web.deliveredWords[k] = web.pendingWords[k];
      web.pendingComponent = 0;
      return true;
    }
    if (quitting || web.stop) {
      web.deliveredComponent = 0;
      return true;
    }
    return web.deliveredComponent != 0 || web.working ||
           (web.heldConnectionsReady && web.heldConnectionsReady());
  }
  if (i == gScheduler.serverListener.process) {
    ServerListenerHandOff& server = gScheduler.serverListener;
    if (!server.busy && server.pending) {
      server.delivered = 1;
      server.deliveredConnection = server.pendingConnection;
      server.deliveredNode = server.pendingNode;
      server.pending = 0;
      return true;
    }
    return server.delivered != 0;
  }
  return true;
}

SInt16 RunProcessSlice(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  if (!e || !e->fiber) return 0;
  e->switchInTick = TickCount();
  if (e->waitsForEvent && !e->inCallback) {
    e->waitsForEvent = 0;
    e->delayTicks = 0;
    ReleaseEventNode(e->currentEvent);
    e->currentEvent = TakeProcessEvent(n, e->eventMask, 1);
  }
  platform::RestoreProcessGlobals(e->savedGlobals);
  SetCurrentProcessNumber(n);
  SetSliceDeadline(UpTime() + SliceMicros(e->sliceTicks));
  AccountSchedulerTime(kSchedulerCodeProcess);
  SwitchToProcess(n);

  platform::SaveProcessGlobals(&e->savedGlobals);
  SetCurrentProcessNumber(0);
  MakeBaseResourceFileCurrent();
  platform::gProcessGlobals.eventWaitMark = 0;
  const SInt32 used = SInt32(TickCount() - e->switchInTick);
  e->ticksUsed += used;
  e->ticksSinceReading += used;

  const SInt16 created = ServePendingProcessRequest();
  if (e->endRequested) DestroyProcessEntry(n);
  if (gScheduler.holdProcess == 0) gScheduler.holdTimerRunning = 0;
  platform::gProcessGlobals.processContext = nullptr;
  platform::gProcessGlobals.tableContexts = nullptr;
  // The frame lives on the process's own stack: the main fiber must not
  // keep pointing at it.
  platform::gProcessGlobals.currentMethodFrame = nullptr;
  return created;
}

void RunMainLoopPass(UInt8 withEvents) {
  while (withEvents) {
    SInt16 activity = PollNetworkLayer();
    if (gScheduler.directUpdates != 0 && gScheduler.debuggerStops <= 0) break;
    // With no process to run the loop sleeps in the wait instead of
    // passing again at once: never past the tick the first process is due,
    // and after network activity to the next tick, whose poll the network
    // may need (its timers are not the scheduler's to see). Every socket is
    // watched, and other threads wake the wait, so a request or a finished
    // sync ends the sleep as it comes.
    SInt32 due = TicksUntilAProcessIsDue();
    NetworkHost& net = CurrentNetworkHost();
    if (due != 0 && gScheduler.idleDue && net.CountNetComponents() > 0) {
      // First the idle call that the next pass, passing at once, would
      // have made: it may answer a waiting process.
      AccountSchedulerTime(kSchedulerCodeNetwork);
      gScheduler.idleDue = false;
      net.IdleNetComponents(kNetComponent);
      EndSchedulerTime();
      due = TicksUntilAProcessIsDue();
      if (RecentNetworkActivity(SInt32(TickCount() % kActivityRingSlots))) activity = 2;
    }
    // An arrival the network counted in this pass may be a connection only
    // a poll hands over: that poll comes in the next pass, not a tick later.
    if (PollWaitsForNextPass()) due = 0;
    const bool busy = activity == 2 || AnyProcessReady() == 2;
    SInt32 gap;
    if (busy) {
      gap = gScheduler.eventWaitGap > 1 ? gScheduler.eventWaitGap : 1;
      gScheduler.eventTimeout = gScheduler.eventTimeoutBase;
    } else {
      gap = gScheduler.eventWaitGap;
      const SInt32 grown = gScheduler.eventTimeout + gScheduler.eventTimeoutStep;
      gScheduler.eventTimeout =
          grown < gScheduler.eventTimeoutMax ? grown : gScheduler.eventTimeoutMax;
    }
    const UInt32 now = TickCount();
    if (SInt64(now - gScheduler.lastEventWaitTick) < SInt64(gap)) {
      // No event wait in this pass, but a socket that became ready (a client
      // connecting, a request arriving) is still noticed, so that the next
      // network poll serves it instead of the first one of the next tick.
      if (due == 0) {
        platform::ServeReadyDescriptors();
      } else {
        const SInt64 gapLeft = SInt64(gap) - SInt64(UInt32(now - gScheduler.lastEventWaitTick));
        AccountSchedulerTime(kSchedulerCodeSystem);
        platform::CurrentEventSource().Wait(IdleWaitMicros(MicrosToTickStart(gapLeft), due));
        EndSchedulerTime();
      }
      break;
    }
    gScheduler.lastEventWaitTick = now;
    const SInt32 timeoutTicks = gScheduler.eventTimeout / 256;
    UInt64 wait = timeoutTicks > 0 ? SliceMicros(timeoutTicks) : 0;
    if (due != 0) {
      if (activity == 2 && wait < MicrosToTickStart(1)) wait = MicrosToTickStart(1);
      wait = IdleWaitMicros(wait, due);
    }
    if (!WaitForNextEventMicros(wait)) break;
  }

  gScheduler.passParity = SInt16((gScheduler.passParity + 1) % 2);
  for (SInt16 i = 1; i <= GetProcessCount(); ++i) {
    bool holdLifted = false;
    if (gScheduler.holdProcess == 0) {
      gScheduler.holdTimerRunning = 0;
    } else if (!gScheduler.holdWithoutLimit) {
      if (gScheduler.holdTimerRunning) {
        holdLifted = MoreTicksThan(gScheduler.holdTimerStart, kHoldLimitTicks);
      } else {
        gScheduler.holdTimerRunning = 1;
        gScheduler.holdTimerStart = TickCount();
      }
    }
    if (IsProcessRunnable(i, holdLifted) && RunProcessSlice(i) > 0) --i;
  }
  if (auto& f = CurrentShellServices().endOfMainLoopPass) f();
}

void InitScheduler() {
  ResetProcessTable();
  Scheduler() = SchedulerState{};
  ResetSchedulerAccounting();
  SetCurrentProcessNumber(0);
  CurrentLowMemoryStages().showLowMemoryAlert = ShowLowMemoryAlert;
  gScheduler.initialised = true;
}

void DisposeProcessTable() {
  if (gScheduler.initialised) ResetProcessTable();
  gScheduler.initialised = false;
  gScheduler.debuggerStops = 0;
  gScheduler.directUpdates = 0;
}

}  // namespace shell
