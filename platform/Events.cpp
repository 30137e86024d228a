#include "platform/Events.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/EventRefs.h"
#include "platform/Log.h"

namespace platform {
namespace {

// The queue is guarded because a helper thread may post; everything else
// runs on the main thread.
std::mutex gQueueLock;
// The input a person would be holding: keys, mouse position and button.
UInt8 gKeys[16] = {};
Point gMouse = {0, 0};
// Bit 0 the primary button, bit 1 the secondary, and so on.
UInt32 gButtons = 0;
std::deque<UInt16> gTrackingResults;
// The scripted mouse path; active from QueueMousePath until the poll that
// finds it used up (which releases the button).
std::deque<sim::MouseStep> gMousePath;
bool gMousePathActive = false;
// Set when Button() took a step, so the mouse tracking of the same poll
// reads that step instead of taking another.
bool gStepTakenByButton = false;
std::deque<EventRecord> gQueue;
EventHooks gHooks;
// Set by the wait whenever a watched descriptor's callback ran.
bool gDescriptorReady = false;
UInt64 gCompleteDescriptorWaits = 0;

struct Watch {
  int fd;
  DescriptorReadyProc ready;
};

// The headless source: one epoll set over the wake-up eventfd, the quit
// signalfd and the watched descriptors. Each epoll entry carries a key: 0 the
// eventfd, 1 the signalfd, watch ids from 2.
constexpr int kRoutedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};

class HeadlessEventSource : public EventSource {
 public:
  HeadlessEventSource() {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Add(wake_, EPOLLIN, kWakeKey);
  }

  void Wait(UInt64 timeoutMicros) override {
    int ms = 0;
    if (timeoutMicros > 0) {
      const UInt64 rounded = (timeoutMicros + 999) / 1000;
      ms = rounded > UInt64(INT_MAX) ? INT_MAX : int(rounded);
    }
    (void)WaitAndServe(ms);
  }

  void Wake() override {
    const UInt64 one = 1;
    [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
  }

  bool InstallSignals(std::function<void(int)> onSignal) {
    onSignal_ = std::move(onSignal);
    if (signal_ >= 0) return true;
    sigset_t set;
    sigemptyset(&set);
    for (int signo : kRoutedSignals) sigaddset(&set, signo);
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
    signal_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signal_ < 0) {
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
      return false;
    }
    Add(signal_, EPOLLIN, kSignalKey);
    return true;
  }

  // The signals stay blocked: unblocking them here would hand a second quit
  // signal, sent while the program tears itself down, to the default action,
  // and the process would end killed (status 130 or 143) instead of with the
  // status its quit chose. One read now or later stays pending and goes with
  // the process; child processes unblock them for themselves.
  void RemoveSignals() {
    if (signal_ < 0) return;
    signalfd_siginfo info;
    while (read(signal_, &info, sizeof info) == ssize_t(sizeof info))
      Logf(LogLevel::kInfo, "%s during the teardown: already quitting",
           SignalName(int(info.ssi_signo)));
    epoll_ctl(epoll_, EPOLL_CTL_DEL, signal_, nullptr);
    close(signal_);
    signal_ = -1;
    onSignal_ = nullptr;
  }

  int AddWatch(int fd, UInt32 events, DescriptorReadyProc ready) {
    const int id = nextWatch_++;
    if (!Add(fd, events, UInt64(id))) return -1;
    watches_[id] = Watch{fd, std::move(ready)};
    return id;
  }

  bool ChangeWatch(int id, UInt32 events) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return false;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = UInt64(id);
    return epoll_ctl(epoll_, EPOLL_CTL_MOD, it->second.fd, &ev) == 0;
  }

  // Serves the watched descriptors ready now; the wake-up and signal entries
  // are served too when ready, but not counted.
  int ServeReady() { return WaitAndServe(0); }

  void RemoveWatch(int id) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    watches_.erase(it);
  }

 private:
  static constexpr UInt64 kWakeKey = 0;
  static constexpr UInt64 kSignalKey = 1;
  static constexpr UInt64 kFirstWatchKey = 2;
  // A thousand clients can be ready at once. A batch that holds them all
  // takes them in one wait: with a small one the connections past it waited
  // for later waits while those before it were served again, and the
  // slowest round trips of a thousand writers were five times longer. A
  // wait from inside a callback (none today) has a small batch of its own.
  static constexpr int kReadyBatch = 1024;
  static constexpr int kNestedBatch = 16;

  // One epoll_wait; serves what it reports and answers how many of those
  // were watched descriptors (the wake-up and signal entries are not).
  int WaitAndServe(int ms) {
    epoll_event nested[kNestedBatch];
    const bool outer = nesting_ == 0;
    epoll_event* ready = outer ? batch_.data() : nested;
    const int capacity = outer ? kReadyBatch : kNestedBatch;
    ++nesting_;
    const int n = epoll_wait(epoll_, ready, capacity, ms);
    // Counted before the callbacks run: a watch armed inside one of them was
    // not part of this wait.
    if (n >= 0 && n < capacity) ++gCompleteDescriptorWaits;
    int watched = 0;
    for (int i = 0; i < n; ++i) {
      if (ready[i].data.u64 >= kFirstWatchKey) ++watched;
      Serve(ready[i].data.u64, ready[i].events);
    }
    --nesting_;
    return watched;
  }

  bool Add(int fd, UInt32 events, UInt64 key) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = key;
    return epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0;
  }

  void Serve(UInt64 key, UInt32 events) {
    if (key == kWakeKey) {
      UInt64 count;
      while (read(wake_, &count, sizeof count) > 0) {
      }
      return;
    }
    if (key == kSignalKey) {
      signalfd_siginfo info;
      while (read(signal_, &info, sizeof info) == ssize_t(sizeof info)) {
        if (onSignal_)
          onSignal_(int(info.ssi_signo));
        else if (IsQuitSignal(int(info.ssi_signo)))
          PostEvent(kHighLevelEvent, MakeOSType("QUIT"));
      }
      return;
    }
    auto it = watches_.find(int(key));
    if (it == watches_.end()) return;
    gDescriptorReady = true;
    // Copied: the callback may unwatch itself.
    DescriptorReadyProc ready = it->second.ready;
    ready(it->second.fd, events);
  }

  int epoll_ = -1;
  int wake_ = -1;
  int signal_ = -1;
  int nextWatch_ = 2;
  std::function<void(int)> onSignal_;
  std::map<int, Watch> watches_;
  std::vector<epoll_event> batch_ = std::vector<epoll_event>(kReadyBatch);
  int nesting_ = 0;
};

HeadlessEventSource& Headless() {
  static HeadlessEventSource source;
  return source;
}

EventSource* gSource = nullptr;

// Index of the first queued event the mask selects, or -1. Needs the lock.
int FindQueued(UInt16 mask) {
  for (size_t i = 0; i < gQueue.size(); ++i)
    if (EventMatchesMask(gQueue[i], mask)) return int(i);
  return -1;
}

// Wheel turns posted and not yet offered to the window under the mouse,
// with their axes. Needs the lock.
struct PendingWheelTurn {
  EventRecord record;
  UInt16 axis = 0;
};
std::vector<PendingWheelTurn> gPendingWheelTurns;

// Offers each posted wheel turn to the window under it; the ones nobody
// takes join the queue as classic events. The hook runs without the lock:
// a handler draws and may post.
void OfferPendingWheelTurns() {
  std::vector<PendingWheelTurn> turns;
  {
    std::lock_guard<std::mutex> lock(gQueueLock);
    if (gPendingWheelTurns.empty()) return;
    turns.swap(gPendingWheelTurns);
  }
  for (const PendingWheelTurn& turn : turns) {
    if (gHooks.windowWheel && gHooks.windowWheel(turn.record, turn.axis)) continue;
    std::lock_guard<std::mutex> lock(gQueueLock);
    gQueue.push_back(turn.record);
  }
}

bool TakeQueued(UInt16 mask, EventRecord* out) {
  std::lock_guard<std::mutex> lock(gQueueLock);
  const int i = FindQueued(mask);
  if (i < 0) return false;
  *out = gQueue[size_t(i)];
  gQueue.erase(gQueue.begin() + i);
  return true;
}

}  // namespace

EventSource& CurrentEventSource() { return gSource ? *gSource : Headless(); }
void SetEventSource(EventSource* source) { gSource = source; }

bool ReceiveNextEvent(UInt64 timeoutMicros, EventRecord* out) {
  OfferPendingWheelTurns();
  if (TakeQueued(everyEvent, out)) return true;
  CurrentEventSource().Wait(timeoutMicros);
  OfferPendingWheelTurns();
  return TakeQueued(everyEvent, out);
}

int CountQueuedEvents() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  return int(gQueue.size());
}

EventHooks& EventDispatchHooks() { return gHooks; }
bool SendEventToDispatcher(const EventRecord& event) {
  const bool key = event.what == keyDown || event.what == autoKey || event.what == keyUp;
  if (key && gHooks.windowKeys && gHooks.windowKeys(event)) return true;
  return gHooks.dispatcher && gHooks.dispatcher(event);
}

bool IsQuitSignal(int signalNumber) {
  return signalNumber == SIGINT || signalNumber == SIGTERM || signalNumber == SIGHUP ||
         signalNumber == SIGQUIT;
}

const char* SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    default: return "a signal";
  }
}

bool InstallQuitSignals(std::function<void(int)> onSignal) {
  return Headless().InstallSignals(std::move(onSignal));
}
void RemoveQuitSignals() { Headless().RemoveSignals(); }

int WatchDescriptor(int fd, UInt32 events, DescriptorReadyProc ready) {
  return Headless().AddWatch(fd, events, std::move(ready));
}
void UnwatchDescriptor(int watchId) { Headless().RemoveWatch(watchId); }
bool ChangeDescriptorWatch(int watchId, UInt32 events) {
  return Headless().ChangeWatch(watchId, events);
}
int ServeReadyDescriptors() { return Headless().ServeReady(); }
UInt64 CompleteDescriptorWaits() { return gCompleteDescriptorWaits; }
bool TakeDescriptorReadiness() {
  const bool ready = gDescriptorReady;
  gDescriptorReady = false;
  return ready;
}

// One poll of a scripted path: the next step, or the release at its end.
void TakeMouseStep() {
  if (!gMousePathActive) return;
  if (gMousePath.empty()) {
    gButtons = 0;
    gMousePathActive = false;
    return;
  }
  const sim::MouseStep step = gMousePath.front();
  gMousePath.pop_front();
  gMouse = step.where;
  gButtons = step.buttonDown ? 1 : 0;
  if (step.ticks != 0)
    if (auto* manual = dynamic_cast<ManualClock*>(&CurrentClock()))
      manual->AdvanceTicks(step.ticks);
}

namespace sim {

void QueueMousePath(std::vector<MouseStep> steps) {
  gMousePath.assign(steps.begin(), steps.end());
  gMousePathActive = true;
  gStepTakenByButton = false;
}

size_t PendingMouseSteps() { return gMousePath.size(); }

void PostWheelTurn(Point where, SInt32 delta, UInt16 axis) {
  PendingWheelTurn turn;
  turn.record.what = kWheelEventKind;
  turn.record.message = UInt16(SInt16(std::clamp<SInt32>(delta, -32768, 32767)));
  turn.record.when = TickCount();
  turn.record.where = where;
  turn.record.modifiers = UInt16(GetCurrentKeyModifiers());
  if (axis != kEventMouseWheelAxisY) turn.record.modifiers |= shiftKey;
  turn.axis = axis;
  {
    std::lock_guard<std::mutex> lock(gQueueLock);
    gPendingWheelTurns.push_back(turn);
  }
  CurrentEventSource().Wake();
}

void PostInput(UInt16 what, UInt32 message, UInt16 modifiers, Point where) {
  EventRecord e;
  e.what = what;
  e.message = message;
  e.when = TickCount();
  e.where = where;
  e.modifiers = modifiers;
  PostEventRecord(e);
}

void SetKeyDown(UInt8 keyCode, bool down) {
  const UInt8 bit = UInt8(1u << (keyCode % 8));
  if (down)
    gKeys[keyCode / 8] |= bit;
  else
    gKeys[keyCode / 8] &= UInt8(~bit);
}

void SetMouse(Point where, bool buttonDown) {
  gMouse = where;
  gButtons = buttonDown ? 1 : 0;
}

void SetMouseButtons(UInt32 buttons) { gButtons = buttons; }

void ResetInputState() {
  std::memset(gKeys, 0, sizeof gKeys);
  gMouse = Point{0, 0};
  gButtons = 0;
  gTrackingResults.clear();
  gMousePath.clear();
  gMousePathActive = false;
  gStepTakenByButton = false;
}

void QueueMouseTrackingResult(UInt16 result) { gTrackingResults.push_back(result); }

void MarkDescriptorReady() { gDescriptorReady = true; }

void ResetEvents() {
  {
    std::lock_guard<std::mutex> lock(gQueueLock);
    gQueue.clear();
    gPendingWheelTurns.clear();
  }
  gHooks = EventHooks{};
  gDescriptorReady = false;
}

void ManualEventSource::Wait(UInt64 timeoutMicros) {
  const size_t index = waits_.size();
  waits_.push_back(timeoutMicros);
  if (script_) script_(index);
  if (ServeReadyDescriptors() > 0) {
    ++readyWaits_;
    return;
  }
  if (CountQueuedEvents() == 0) clock_.AdvanceMicroseconds(timeoutMicros);
}

}  // namespace sim
}  // namespace platform

void GetKeys(KeyMapByteArray keys) {
  if (keys) std::memcpy(keys, platform::gKeys, sizeof platform::gKeys);
}

bool Button() {
  if (platform::gMousePathActive) {
    platform::TakeMouseStep();
    platform::gStepTakenByButton = true;
  }
  return platform::gButtons != 0;
}

UInt32 GetCurrentEventButtonState() { return platform::gButtons; }

// --- tracking: whether more mouse input is coming ---
bool platform::MouseInputPending() { return platform::gMousePathActive; }
// --- end tracking ---

void GetGlobalMouse(Point* globalMouse) {
  if (globalMouse) *globalMouse = platform::gMouse;
}

UInt32 GetCurrentKeyModifiers() {
  struct KeyBit {
    UInt8 keyCode;
    UInt16 modifier;
  };
  static constexpr KeyBit kKeys[] = {
      {55, cmdKey}, {56, shiftKey}, {57, alphaLock}, {58, optionKey}, {59, controlKey}};
  UInt32 modifiers = platform::gButtons != 0 ? btnState : 0;
  for (const KeyBit& k : kKeys)
    if ((platform::gKeys[k.keyCode / 8] >> (k.keyCode % 8)) & 1) modifiers |= k.modifier;
  return modifiers;
}

UInt32 GetDblTime() { return 30; }
UInt32 GetCaretTime() { return 32; }

OSStatus TrackMouseLocationWithOptions(void*, UInt32, double, Point* outPt, UInt32* outModifiers,
                                       UInt16* outResult) {
  if (platform::gMousePathActive && !platform::gStepTakenByButton) platform::TakeMouseStep();
  platform::gStepTakenByButton = false;
  UInt16 result = platform::gButtons != 0 ? kMouseTrackingTimedOut : kMouseTrackingMouseUp;
  if (!platform::gTrackingResults.empty()) {
    result = platform::gTrackingResults.front();
    platform::gTrackingResults.pop_front();
  }
  if (outPt) *outPt = platform::gMouse;
  if (outModifiers) *outModifiers = GetCurrentKeyModifiers();
  if (outResult) *outResult = result;
  return noErr;
}

bool EventMatchesMask(const EventRecord& event, UInt16 mask) {
  if (mask == everyEvent) return true;
  if (event.what <= 15) return (mask >> event.what) & 1;
  if (event.what == kHighLevelEvent) return (mask & highLevelEventMask) != 0;
  return false;
}

OSErr PostEvent(UInt16 eventNum, UInt32 eventMsg) {
  EventRecord e;
  e.what = eventNum;
  e.message = eventMsg;
  e.when = TickCount();
  return PostEventRecord(e);
}

OSErr PostEventRecord(const EventRecord& event) {
  {
    std::lock_guard<std::mutex> lock(platform::gQueueLock);
    platform::gQueue.push_back(event);
  }
  platform::CurrentEventSource().Wake();
  return noErr;
}

bool WaitNextEvent(UInt16 mask, EventRecord* out, UInt32 sleep, void*) {
  platform::OfferPendingWheelTurns();
  if (platform::TakeQueued(mask, out)) return true;
  if (sleep > 0) {
    platform::CurrentEventSource().Wait(UInt64(sleep) * 1000000 / 60);
    platform::OfferPendingWheelTurns();
    if (platform::TakeQueued(mask, out)) return true;
  }
  *out = EventRecord{};
  out->when = TickCount();
  return false;
}

bool EventAvail(UInt16 mask, EventRecord* out) {
  std::lock_guard<std::mutex> lock(platform::gQueueLock);
  const int i = platform::FindQueued(mask);
  if (i < 0) {
    *out = EventRecord{};
    out->when = TickCount();
    return false;
  }
  *out = platform::gQueue[size_t(i)];
  return true;
}

void FlushEvents(UInt16 whichMask, UInt16 stopMask) {
  std::lock_guard<std::mutex> lock(platform::gQueueLock);
  auto& q = platform::gQueue;
  for (size_t i = 0; i < q.size();) {
    if (stopMask && EventMatchesMask(q[i], stopMask)) break;
    if (EventMatchesMask(q[i], whichMask))
      q.erase(q.begin() + long(i));
    else
      ++i;
  }
}
