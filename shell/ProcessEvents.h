// Each process's own queue of events. The main loop appends the platform
// events it routes to a process; the shell and other subsystems post events
// of their own (commands, focus changes); the process reads its queue when it
// asks for its next event.
//
// Appending merges and trims: window updates are never queued (they join the
// window's pending update record and are handed out by the reader before
// queued input, alternating with it), an activate and the following
// deactivate of one window cancel out, and a queue beyond 200 events loses its
// oldest mouse, key-down, auto-key or focus event (never a key-up).
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace shell {

class VQ7Event;
class VQ7EventQueue;

inline constexpr SInt32 kProcessQueueLimit = 200;

// Appends the event (the queue takes its own reference) after merging and
// trimming as described above.
void AppendProcessEvent(VQ7EventQueue* queue, VQ7Event* event);
// Appends to live process n's queue; the caller keeps its reference.
void QueueEventForProcess(VQ7Event* event, SInt16 n);
// Makes an event from the record and queues it for live process n.
void PostProcessEvent(const EventRecord& record, SInt16 n);
// Posts a command event (kind 40: message = command, modifiers = value) to
// process n, or with n = 0 to the process whose menu bar is shown.
void PostCommandEvent(SInt16 n, UInt32 command, SInt16 value);

// The next event of live process n that the mask selects (a pending window
// update may come first), unlinked with `remove`, else with a new reference;
// the caller owns one reference. Null when none.
VQ7Event* TakeProcessEvent(SInt16 n, UInt16 mask, UInt8 remove);

// In a process: waits for the scheduler to hand it its next event (on the
// next pass, or with a delay set until a matching event or the delay's end).
// On the main fiber: the platform's WaitNextEvent. True for a non-null event.
bool WaitNextProcessEvent(UInt16 mask, EventRecord* out);
// The reading calls of processes: 0x101 when an event was delivered, else 0.
// A timeout (ticks) above 0 takes a queued event at once or waits at most
// that long; 0 waits for the next pass. Mask 0xFFFE reads as 0xFFFF.
SInt16 GetNextProcessEvent(UInt16 mask, EventRecord* out, SInt32 timeoutTicks);
SInt16 ReadNextProcessEvent(UInt16 mask, EventRecord* out);
// As ReadNextProcessEvent, counted in WaitingReaders while it waits.
SInt16 ReadNextProcessEventCounted(UInt16 mask, EventRecord* out);

// The running process's current event (no reference added), or null.
VQ7Event* GetCurrentEventNode();
// Copies the running process's next matching event without taking it; when
// there is none, yields if the slice has run out and asks the platform queue.
bool EventAvailForProcess(UInt16 mask, EventRecord* out);
// Drops queued mouse, key and focus events of the running process and of the
// platform queue.
void FlushProcessInputEvents();
// Offers the event to act by itself in process n; marks it handled.
bool HandleEventInProcess(VQ7Event* event, SInt16 n);

}  // namespace shell
