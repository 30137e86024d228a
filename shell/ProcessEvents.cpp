/*
 * Carries events from whoever posts them to the process that reads them. Posting merges and trims
 * the queue of the target process; TakeProcessEvent hands nodes out and mixes in window updates
 * made on demand. A reader either takes a queued event at once or leaves its mask in its process
 * entry, yields to the main fiber and finds the result in currentEvent. Nodes are reference
 * counted: the queue, currentEvent and each caller of TakeProcessEvent own one reference and must
 * release it.
 */
#include "shell/ProcessEvents.h"

#include <new>

#include "framework/core/ResListeners.h"
#include "platform/Clock.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"
#include "shell/WindowServices.h"

namespace shell {
namespace {

constexpr UInt16 kInputKindsMask = 0x003E;  // kinds 1 to 5

// Key-up, activate and command events are not listed, so a queue holding nothing else can grow
// past the limit.
bool IsDroppableWhenFull(UInt16 what) {
  return what == mouseDown || what == mouseUp || what == keyDown || what == autoKey ||
         what == kQ7FocusEvent;
}

bool NamesAWindow(UInt16 what) {
  return what == updateEvt || what == activateEvt || what == kQ7FocusEvent;
}

// Treats a process that is not alive as absent, so events posted to it are dropped.
ProcessEntry* LiveEntry(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  return e && e->alive ? e : nullptr;
}

EventRecord NullEventRecord() {
  EventRecord r;
  r.when = TickCount();
  return r;
}

// The calls queued for the running process are its resource-change
// messages.
void RunQueuedProcessCalls() { DispatchResMessages(); }

// A pending window update of process n offered in place of queued input.
VQ7Event* OfferUpdate(ProcessEntry* e, SInt16 n, UInt8 remove) {
  VQ7Event* update = CurrentWindowServices().MakeUpdateEvent(n);
  // Only a real take counts for the alternation; a peek leaves the mark alone.
  if (update && remove) e->lastTakenWasUpdate = 1;
  return update;
}

// Yields when the running slice is over; one pass on the main fiber.
void YieldIfDue() {
  if (!Scheduler().noSliceYield) YieldIfSliceExpired();
}

}  // namespace

// Merging comes before the queue takes its reference, so the early returns leave the caller's
// reference as it was. Trimming comes after the append, so the new event can itself be the one
// dropped.
void AppendProcessEvent(VQ7EventQueue* queue, VQ7Event* event) {
  if (!queue || !event) return;
  switch (event->what) {
    case autoKey:
      // One auto-key event may wait at a time, whichever key it is for; a newer one is discarded.
      for (VQ7Event* q = queue->Head(); q; q = q->next)
        if (q->what == autoKey) return;
      break;
    case updateEvt: CurrentWindowServices().AddPendingUpdate(event->ToRecord()); return;
    case activateEvt:
    case kQ7FocusEvent: {
      VQ7Event* previous = nullptr;
      for (VQ7Event* q = queue->Head(); q; previous = q, q = q->next) {
        // Bit 0 of the modifiers gives the direction. Values 1 and 0 differ there, so the queued
        // event is removed and the new one is not added; 1 and 1 give 0 and both stay.
        if (q->what == event->what && q->message == event->message &&
            ((q->modifiers ^ event->modifiers) & 1)) {
          queue->Unlink(previous, q);
          ReleaseEventNode(q);
          return;
        }
      }
      break;
    }
    default: break;
  }
  RetainEventNode(event);
  queue->AppendTakingReference(event);

  // With 200 events waiting, the append makes 201 and one removal brings it back to 200. At most
  // one event goes per append.
  if (queue->CountEvents() > kProcessQueueLimit) {
    VQ7Event* previous = nullptr;
    for (VQ7Event* q = queue->Head(); q; previous = q, q = q->next) {
      if (IsDroppableWhenFull(q->what)) {
        queue->Unlink(previous, q);
        ReleaseEventNode(q);
        break;
      }
    }
  }
}

void QueueEventForProcess(VQ7Event* event, SInt16 n) {
  if (ProcessEntry* e = LiveEntry(n)) AppendProcessEvent(e->eventQueue, event);
}

void PostProcessEvent(const EventRecord& record, SInt16 n) {
  ProcessEntry* e = LiveEntry(n);
  if (!e) return;
  VQ7Event* event = new (std::nothrow) VQ7Event(record);
  if (!event) return;  // no memory: the event is left out
  AppendProcessEvent(e->eventQueue, event);
  // Gives up the creator's reference. The queue holds its own if it kept the event; if the event
  // was merged away, nothing else needs it.
  ReleaseEventNode(event);
}

void PostCommandEvent(SInt16 n, UInt32 command, SInt16 value) {
  if (n == 0) n = CurrentWindowServices().GetMenuOwnerProcess(false);
  EventRecord r;
  r.what = kQ7CommandEvent;
  r.message = command;
  r.when = TickCount();
  r.modifiers = UInt16(value);
  PostProcessEvent(r, n);
}

// The loop repeats only after removing an event whose window is gone, so each round shortens the
// queue and it must end.
VQ7Event* TakeProcessEvent(SInt16 n, UInt16 mask, UInt8 remove) {
  ProcessEntry* e = LiveEntry(n);
  if (!e || !e->eventQueue) return nullptr;
  for (;;) {
    VQ7EventIterator it(e->eventQueue, mask);
    VQ7Event* found = it.Current();
    if (!found) return (mask & updateMask) ? OfferUpdate(e, n, remove) : nullptr;

    // Updates and input alternate when both wait.
    if (found->what >= mouseDown && found->what <= autoKey && (mask & updateMask) &&
        !e->lastTakenWasUpdate) {
      // With no update pending, the input already found is delivered after all.
      if (VQ7Event* update = OfferUpdate(e, n, remove)) return update;
    }
    VQ7Event* taken = found;
    if (remove)
      taken = it.RemoveCurrent();
    else
      RetainEventNode(found);
    if (remove && NamesAWindow(taken->what) &&
        !CurrentWindowServices().WindowExists(taken->message)) {
      ReleaseEventNode(taken);  // its window has gone
      continue;
    }
    // Taking queued input clears the mark, so a waiting update goes first next time. With keys a
    // and b queued and an update that stays pending, the order is update, a, update, b.
    if (remove) e->lastTakenWasUpdate = taken->what == updateEvt;
    return taken;
  }
}

bool WaitNextProcessEvent(UInt16 mask, EventRecord* out) {
  const SInt16 n = GetCurrentProcessNumber();
  ProcessEntry* e = GetProcessEntry(n);
  if (!e) return WaitNextEvent(mask, out, 0, nullptr);
  // The previous event is released and cleared before the yield, so a null currentEvent afterwards
  // means that nothing was delivered.
  ReleaseEventNode(e->currentEvent);
  e->currentEvent = nullptr;
  e->waitsForEvent = 1;
  e->eventMask = mask;
  YieldToMainFiber();
  // Other fibers ran during the yield, so the entry is looked up again rather than reusing the old
  // pointer.
  e = GetProcessEntry(n);
  e->waitsForEvent = 0;  // a slice run inside a window callback leaves it set
  *out = e->currentEvent ? e->currentEvent->ToRecord() : NullEventRecord();
  return out->what != nullEvent;
}

SInt16 GetNextProcessEvent(UInt16 mask, EventRecord* out, SInt32 timeoutTicks) {
  const SInt16 n = GetCurrentProcessNumber();
  bool got;
  if (timeoutTicks > 0) {
    YieldIfDue();
    VQ7Event* event = TakeProcessEvent(n, mask, 1);
    if (event) {
      ProcessEntry* e = GetProcessEntry(n);
      ReleaseEventNode(e->currentEvent);
      // The reference from TakeProcessEvent passes to currentEvent, so it is not released here.
      e->currentEvent = event;
      e->eventMask = mask;
      *out = event->ToRecord();
      got = true;
    } else {
      DelayProcess(n, timeoutTicks);
      got = WaitNextProcessEvent(mask, out);
    }
  } else {
    ++Scheduler().waitingReaders;
    RunQueuedProcessCalls();
    if (ProcessEntry* e = GetProcessEntry(n)) e->inCallback = 0;
    got = WaitNextProcessEvent(mask == 0xFFFE ? 0xFFFF : mask, out);
    --Scheduler().waitingReaders;
  }

  ProcessEntry* e = GetProcessEntry(n);
  // Outside the front process the event may act by itself. If it does, the caller gets a null
  // event and the result 0.
  if (got && e && n != Scheduler().frontProcessNumber && e->currentEvent &&
      HandleEventInProcess(e->currentEvent, n)) {
    *out = NullEventRecord();
    got = false;
  }
  if (!got) {
    RunQueuedProcessCalls();
    if (e) e->inCallback = 0;
    if (auto& serve = CurrentShellServices().serveQueuedShellRequests) serve();
  }
  return got ? 0x101 : 0;
}

// Unlike GetNextProcessEvent, this does not offer the event to HandleEventInProcess, so the caller
// sees it as delivered.
SInt16 ReadNextProcessEvent(UInt16 mask, EventRecord* out) {
  RunQueuedProcessCalls();
  if (ProcessEntry* e = GetProcessEntry(GetCurrentProcessNumber())) e->inCallback = 0;
  return WaitNextProcessEvent(mask == 0xFFFE ? 0xFFFF : mask, out) ? 0x101 : 0;
}

SInt16 ReadNextProcessEventCounted(UInt16 mask, EventRecord* out) {
  ++Scheduler().waitingReaders;
  const SInt16 result = ReadNextProcessEvent(mask, out);
  --Scheduler().waitingReaders;
  return result;
}

VQ7Event* GetCurrentEventNode() {
  ProcessEntry* e = LiveEntry(GetCurrentProcessNumber());
  return e ? e->currentEvent : nullptr;
}

bool EventAvailForProcess(UInt16 mask, EventRecord* out) {
  VQ7Event* event = TakeProcessEvent(GetCurrentProcessNumber(), mask, 0);
  if (event) {
    if (out) *out = event->ToRecord();
    // A peek adds a reference, which has to be given back once the record is copied.
    ReleaseEventNode(event);
    return true;
  }
  YieldIfDue();
  EventRecord ignored;
  return EventAvail(mask, out ? out : &ignored);
}

void FlushProcessInputEvents() {
  ProcessEntry* e = GetProcessEntry(GetCurrentProcessNumber());
  if (e && e->eventQueue) {
    VQ7Event* previous = nullptr;
    for (VQ7Event* q = e->eventQueue->Head(); q;) {
      // The successor is read before the node is released, and previous advances only past nodes
      // that stay, so Unlink gets the right neighbour.
      VQ7Event* next = q->next;
      if ((q->what >= mouseDown && q->what <= autoKey) || q->what == kQ7FocusEvent) {
        e->eventQueue->Unlink(previous, q);
        ReleaseEventNode(q);
      } else {
        previous = q;
      }
      q = next;
    }
  }
  FlushEvents(kInputKindsMask, 0);
}

bool HandleEventInProcess(VQ7Event* event, SInt16 n) {
  const bool handled = event->HandleInProcess(n);
  // Set even when the event declined to act, so it means offered rather than acted upon.
  event->handled = 1;
  return handled;
}

}  // namespace shell
