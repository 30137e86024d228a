// The event layer: the classic event record and kinds, one queue of platform
// events, and the one place where the program sleeps.
//
// The server is headless: its platform events are those posted by the program
// itself (and by the sim interface in tests) and the quit request that SIGINT
// and SIGTERM turn into. The wait is one epoll over an eventfd (posted
// events), a signalfd (SIGINT, SIGTERM) and any descriptors the network and
// child-process code watch, with the scheduler's timeout; readiness of any of
// them ends the wait early. Tests install a sim::ManualEventSource instead,
// which never sleeps: it moves the manual clock by the timeout.
#pragma once

#include <functional>
#include <vector>

#include "platform/Clock.h"
#include "platform/MacTypes.h"

// Event kinds (EventRecord::what). 38, 39, 40 and 44 are the program's own.
enum : UInt16 {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  diskEvt = 7,
  activateEvt = 8,
  osEvt = 15,
  kHighLevelEvent = 23,
};

// The program's wheel event: the message's low 16 bits are the signed number
// of wheel steps (positive: towards the top), the Shift bit marks a turn
// about any axis but the vertical one. No mask selects it.
inline constexpr UInt16 kWheelEventKind = 39;

// Event masks: bit k selects kind k; highLevelEventMask selects kind 23.
enum : UInt16 {
  mDownMask = 0x0002,
  mUpMask = 0x0004,
  keyDownMask = 0x0008,
  keyUpMask = 0x0010,
  autoKeyMask = 0x0020,
  updateMask = 0x0040,
  diskMask = 0x0080,
  activMask = 0x0100,
  highLevelEventMask = 0x0400,
  osMask = 0x8000,
  everyEvent = 0xFFFF,
};

// Modifier bits (EventRecord::modifiers).
enum : UInt16 {
  activeFlag = 0x0001,
  btnState = 0x0080,
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  alphaLock = 0x0400,
  optionKey = 0x0800,
  controlKey = 0x1000,
};

// Top byte of an operating-system event's message.
enum : UInt8 { mouseMovedMessage = 0xFA, suspendResumeMessage = 0x01 };

// Key messages: the character in the low byte, the virtual key code next.
enum : UInt32 { charCodeMask = 0x000000FF, keyCodeMask = 0x0000FF00 };

struct EventRecord {
  UInt16 what = nullEvent;
  UInt32 message = 0;
  UInt32 when = 0;  // TickCount when the event was made
  Point where = {0, 0};
  UInt16 modifiers = 0;
};

// The keyboard as a 128-bit map: key code k is bit k mod 8 of byte k div 8.
// Headless, nothing is pressed unless platform::sim says so.
using KeyMapByteArray = UInt8[16];
void GetKeys(KeyMapByteArray keys);
// Whether the mouse button is down; the mouse position in global coordinates.
bool Button();
void GetGlobalMouse(Point* globalMouse);
// The buttons held: bit 0 the primary one, bit 1 the secondary, bit 2 the
// third, and so on.
UInt32 GetCurrentEventButtonState();
// The modifier bits of EventRecord::modifiers as the keys and the button are
// held now (cmdKey from key 55, shiftKey 56, alphaLock 57, optionKey 58,
// controlKey 59, btnState while the button is down).
UInt32 GetCurrentKeyModifiers();
// --- tracking: whether more mouse input is coming ---
// True while a scripted mouse path still has steps to give (or its final
// release to take). Headless that path is the only mouse there is: a loop
// that follows the mouse with the button up (a polygon entered click by
// click) ends when this is false, instead of waiting for nobody.
namespace platform {
bool MouseInputPending();
}  // namespace platform
// --- end tracking ---
// The user's double-click interval and caret blink interval, in ticks: the
// desktop defaults of 30 and 32, as nobody changes them on a server.
UInt32 GetDblTime();
UInt32 GetCaretTime();

// Results of mouse tracking.
enum : UInt16 {
  kMouseTrackingMouseDown = 1,
  kMouseTrackingMouseUp = 2,
  kMouseTrackingMouseExited = 3,
  kMouseTrackingMouseEntered = 4,
  kMouseTrackingMouseDragged = 5,
  kMouseTrackingKeyModifiersChanged = 6,
  kMouseTrackingUserCancelled = 7,
  kMouseTrackingTimedOut = 8,
  kMouseTrackingMouseMoved = 9,
};
// Follows the mouse for at most timeoutSeconds and says how that ended. It
// never waits headless: the next scripted result (platform::sim) when there
// is one, else kMouseTrackingMouseUp with the button up and
// kMouseTrackingTimedOut with it down. Position and modifiers are those held.
OSStatus TrackMouseLocationWithOptions(void* port, UInt32 options, double timeoutSeconds,
                                       Point* outPt, UInt32* outModifiers, UInt16* outResult);

// Whether the mask selects the event's kind.
bool EventMatchesMask(const EventRecord& event, UInt16 mask);

// Appends an event of the given kind and message to the platform queue,
// stamped with the tick count. Safe to call from another thread.
OSErr PostEvent(UInt16 eventNum, UInt32 eventMsg);
// Appends a complete record as it is.
OSErr PostEventRecord(const EventRecord& event);
// Takes the first queued event the mask selects; otherwise waits up to
// `sleep` ticks for one. False, with a null event in *out, when none came.
bool WaitNextEvent(UInt16 mask, EventRecord* out, UInt32 sleep, void* mouseRgn);
// Copies the first queued event the mask selects without taking it; a null
// event and false when there is none. Never waits.
bool EventAvail(UInt16 mask, EventRecord* out);
// Removes every queued event that whichMask selects, up to the first one
// that stopMask selects.
void FlushEvents(UInt16 whichMask, UInt16 stopMask);

namespace platform {

// Where the program waits. One is current; the headless one by default.
class EventSource {
 public:
  virtual ~EventSource() = default;
  // Waits at most timeoutMicros (0 polls) until an event is posted, a quit
  // signal arrives or a watched descriptor is ready (its callback has then
  // run). Returns on the first of these or at the timeout.
  virtual void Wait(UInt64 timeoutMicros) = 0;
  // Ends a Wait in progress on another thread; called by every post.
  virtual void Wake() {}
};

EventSource& CurrentEventSource();
// Installs a source (the caller keeps it); null restores the headless one.
void SetEventSource(EventSource* source);

// Takes the first queued event of any kind into *out. With an empty queue it
// first waits (CurrentEventSource().Wait) up to timeoutMicros. False when no
// event came: the timeout passed or other activity ended the wait.
bool ReceiveNextEvent(UInt64 timeoutMicros, EventRecord* out);
// Number of queued platform events.
int CountQueuedEvents();

// What the screen models above the platform's core see of received events.
// The toolkit's dispatcher is installed nowhere yet: the headless server runs
// no toolkit; empty, every event goes on to the program's own routing.
// windowKeys and windowWheel are installed by platform/ui/Controls.cpp when
// a handler is first put on a window's event target; empty, keys and wheel
// turns go straight to the classic events.
struct EventHooks {
  // The toolkit's dispatcher sees each received event first; true when it
  // handled the event, which then goes no further.
  bool (*dispatcher)(const EventRecord& event) = nullptr;
  // Keys offered to the front window's event handlers before they become
  // classic events (key-down, auto-key, key-up); true when one was taken.
  bool (*windowKeys)(const EventRecord& key) = nullptr;
  // A wheel turn offered to the handlers of the window under the mouse
  // before it becomes a classic event (kWheelEventKind); true when one took
  // it. Installed beside windowKeys.
  bool (*windowWheel)(const EventRecord& wheel, UInt16 axis) = nullptr;
};
EventHooks& EventDispatchHooks();
// Keys go to windowKeys first. None installed: false.
bool SendEventToDispatcher(const EventRecord& event);

// Routes SIGINT, SIGTERM, SIGHUP and SIGQUIT (the quit signals) and SIGUSR1
// and SIGUSR2 into the wait: they are blocked for normal delivery and read
// from a signalfd, and `onSignal` runs (with the signal number) in the main
// loop, never inside a signal handler. Without a procedure a quit signal
// posts a high-level event with the message 'QUIT' and the others are
// dropped. None of them ends the process by its default action any more.
bool InstallQuitSignals(std::function<void(int signalNumber)> onSignal);
bool IsQuitSignal(int signalNumber);
// "SIGHUP" and so on, for the log.
const char* SignalName(int signalNumber);
// Stops routing them. Both stay blocked until the process ends, so a quit
// signal sent during the teardown (pending ones included) is taken as
// "already quitting" and never ends the process by its default action.
void RemoveQuitSignals();

// Watches a descriptor for the epoll events given (EPOLLIN, EPOLLOUT...);
// `ready` runs inside the wait whenever it is ready. Returns a watch id, or
// -1 (with errno) when the descriptor cannot be watched.
using DescriptorReadyProc = std::function<void(int fd, UInt32 events)>;
int WatchDescriptor(int fd, UInt32 events, DescriptorReadyProc ready);
// Stops a watch; the descriptor stays open. Unknown ids are ignored.
void UnwatchDescriptor(int watchId);
// Changes the events a watch asks for (0: none, the watch stays). False for
// an unknown id or when the system refuses.
bool ChangeDescriptorWatch(int watchId, UInt32 events);
// Runs the callbacks of the watched descriptors that are ready now, without
// waiting; answers how many were ready.
int ServeReadyDescriptors();
// How many waits have reported every watched descriptor that was ready
// (one that filled its batch of ready entries may have left some for the
// next). A watch armed before such a wait whose callback did not run in it
// has nothing to report: the network steps only the connections that showed
// something, not every one at every pass.
UInt64 CompleteDescriptorWaits();
// Whether a watched descriptor was ready (its callback ran) since the last
// call, which clears the mark. The main loop asks it to serve the network in
// the pass that follows the wake instead of at the next tick.
bool TakeDescriptorReadiness();

}  // namespace platform

namespace platform::sim {

// Posts an input event as a person would have made it.
void PostInput(UInt16 what, UInt32 message, UInt16 modifiers, Point where);
// Empties the platform queue, forgets the dispatcher and the descriptor
// readiness mark.
void ResetEvents();
// Posts a turn of the wheel by delta steps (positive: towards the top) about
// the axis (kEventMouseWheelAxisX or kEventMouseWheelAxisY of
// platform/EventRefs.h) at the global point, with the keys as held; the
// mouse itself stays where it is (SetMouse moves it). The next WaitNextEvent
// or ReceiveNextEvent offers the turn to the handlers of the window under
// the point (EventHooks::windowWheel), also after a wait it ended; when none
// takes it, it joins the queue as a kWheelEventKind event, behind what is
// queued already.
void PostWheelTurn(Point where, SInt32 delta, UInt16 axis);
// Holds key code k down (or releases it) in the key map.
void SetKeyDown(UInt8 keyCode, bool down);
// Puts the mouse at a global point, with the (primary) button down or up.
void SetMouse(Point where, bool buttonDown);
// Holds the buttons of the mask (GetCurrentEventButtonState's bits) down.
void SetMouseButtons(UInt32 buttons);
// The next mouse tracking ends with this result (one per call, in order).
void QueueMouseTrackingResult(UInt16 result);
// One step of a scripted mouse path: where the mouse is (global), whether
// the button is held, and how many ticks the virtual clock advances when the
// step is taken.
struct MouseStep {
  Point where = {0, 0};
  bool buttonDown = true;
  UInt32 ticks = 0;
};
// Scripts a press, hold and release for loops that poll the button while it
// is held. Each poll of the button (Button(), and a mouse tracking that no
// Button() call of the same poll came before) takes the next step: the mouse
// moves there, the button goes down or up and the manual clock (when one is
// installed) advances by the step's ticks. When the path is used up the
// button is released. A new path replaces what is left of an old one.
void QueueMousePath(std::vector<MouseStep> steps);
// Steps not yet taken.
size_t PendingMouseSteps();
// Releases every key and the button, the mouse goes to 0,0 and the queued
// tracking results and mouse path are dropped.
void ResetInputState();
// Marks a watched descriptor as ready, as the wait does when one is
// (TakeDescriptorReadiness), for tests that have no real descriptor.
void MarkDescriptorReady();

}  // namespace platform::sim

namespace platform {
namespace sim {

// An event source on virtual time. Each Wait is recorded; before it the
// optional script runs (it may post events); then the watched descriptors
// that are ready run their callbacks (they live in the real epoll set). When
// the queue is still empty and no descriptor was ready, the manual clock
// moves by the whole timeout, as if nothing happened; readiness ends the wait
// at once, as it would on the machine.
class ManualEventSource : public EventSource {
 public:
  explicit ManualEventSource(platform::ManualClock& clock) : clock_(clock) {}
  void Wait(UInt64 timeoutMicros) override;

  // The timeouts of the waits so far, in microseconds.
  const std::vector<UInt64>& Waits() const { return waits_; }
  void ClearWaits() {
    waits_.clear();
    readyWaits_ = 0;
  }
  // Waits that a ready descriptor ended.
  size_t ReadyWaits() const { return readyWaits_; }
  // Runs before each wait with the wait's index (from 0).
  void SetScript(std::function<void(size_t waitIndex)> script) { script_ = std::move(script); }

 private:
  platform::ManualClock& clock_;
  std::vector<UInt64> waits_;
  std::function<void(size_t)> script_;
  size_t readyWaits_ = 0;
};

}  // namespace sim
}  // namespace platform
