/*
 * Runs a task inside a host process and synchronizes it with other processes purely by flags and
 * yielding. Start publishes a runner, RunTaskBody picks the task up from it and signals back, then
 * loops: fetch an event, offer it to the form dialogs, answer queued messages, dispatch to the
 * task's frames. Stop raises the state that ends this loop and, from another process, waits for
 * the end to be announced. The current runner and the list of stop waiters are shared by all
 * processes without locks, so a test and the change that depends on it must have no yield between
 * them.
 */
#include "framework/ui/VTask.h"

#include <algorithm>
#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VTip.h"
#include "platform/Resources.h"

namespace {

// Doubles as the lock on starting: non-null from a runner's construction to its deletion. The
// process entry takes no arguments, so this is also how a new body finds its task.
VEngineTaskRunner* gCurrentRunner = nullptr;

// Who waits in Stop for a task's end. The waiter's flag lives on its own
// stack: a task that deletes itself when done cannot be read once it ended.
struct StopWaiter {
  // Only compared, never followed, so it may outlive the task.
  const VTask* task;
  UInt8* ended;
};
// Never destroyed: a task may end while the program's statics go.
std::vector<StopWaiter>& StopWaiters() {
  static auto* waiters = new std::vector<StopWaiter>;
  return *waiters;
}

// Several processes may wait for one task, so the whole list is searched. Each entry is dropped as
// its flag is set, because the flag's stack frame goes once the waiter runs on.
void TellStopWaiters(const VTask* task) {
  std::vector<StopWaiter>& waiters = StopWaiters();
  for (auto it = waiters.begin(); it != waiters.end();) {
    if (it->task == task) {
      *it->ended = 1;
      it = waiters.erase(it);
    } else {
      ++it;
    }
  }
}

constexpr SInt32 kDefaultStack = 16000;
constexpr SInt32 kFrameMessageClose = -994;
constexpr UInt32 kNativeCodeKind = 0x4D414348;  // 'MACH'

void YieldOnce() {
  HostParamBlock block;
  CallHost(kHostSelYieldOnce, &block);
}

SInt32 CurrentProcess() {
  HostParamBlock block;
  CallHost(kHostSelCurrentProcess, &block);
  // A failed call gives 0, the value fProcess also uses for no process.
  return block.error == 0 ? block.longs[0] : 0;
}

void ProcessCall(SInt32 selector, SInt32 process) {
  HostParamBlock block;
  block.longs[0] = process;
  CallHost(selector, &block);
}

void TipWaits() {
  if (Framework().tip) Framework().tip->SetTag(1);
}

VTaskFrame* FrameOf(VTask_Root* task, WindowRef window) {
  // Frames without a window answer null as well, so a null window would otherwise match one of
  // them.
  if (!window) return nullptr;
  for (VTaskFrame* f : task->Windows())
    if (f->GetWindow() == window) return f;
  return nullptr;
}

bool HostSaysMayBeActive(WindowRef window) {
  HostParamBlock block;
  block.handleOrPtr = window;
  CallHost(kHostSelWindowMayBeActive, &block);
  return block.error == 0 && block.answer != 0;
}

// Handles one event in the task's own process. The idle loops walk the live window list, so a
// frame's Idle must not add or remove windows.
void DispatchTaskEvent(VTask_Root* task, const EventRecord& event) {
  switch (event.what) {
    case nullEvent:
      task->OnIdle();
      for (VTaskFrame* f : task->Windows()) f->Idle(false);
      break;
    case mouseDown: {
      TipWaits();
      for (VTaskFrame* f : task->Windows()) f->Idle(true);
      WindowRef window = nullptr;
      const SInt16 part = FindWindow(event.where, &window);
      VTaskFrame* frame = FrameOf(task, window);
      if (!frame) break;
      switch (part) {
        case inDrag: DragWindow(window, event.where, nullptr); break;
        case inGoAway:
          // The close message is sent only when the button is released inside the box; dragging
          // out of it cancels.
          if (TrackGoAway(window, event.where)) frame->HandleMessage(kFrameMessageClose, 0, 0);
          break;
        default: frame->HandleEvent(event); break;
      }
      break;
    }
    case mouseUp: {
      TipWaits();
      WindowRef window = nullptr;
      FindWindow(event.where, &window);
      if (VTaskFrame* frame = FrameOf(task, window)) frame->HandleEvent(event);
      break;
    }
    case keyDown:
    case autoKey: {
      TipWaits();
      const auto& windows = task->Windows();
      if (windows.empty()) break;
      if (windows.size() < 2) {
        if (HostSaysMayBeActive(windows[0]->GetWindow())) windows[0]->HandleEvent(event);
        break;
      }
      // With several windows, the first one in list order that the host allows gets the key, and
      // no other does.
      for (VTaskFrame* f : windows)
        if (HostSaysMayBeActive(f->GetWindow())) {
          f->HandleEvent(event);
          break;
        }
      break;
    }
    case updateEvt: {
      WindowRef window = MessageToWindow(event.message);
      VTaskFrame* frame = FrameOf(task, window);
      if (frame) frame->Idle(true);
      // Done even when no frame owns the window: BeginUpdate empties the update region, without
      // which the same update event would keep coming back.
      BeginUpdate(window);
      if (frame) frame->HandleEvent(event);
      EndUpdate(window);
      break;
    }
    case kTaskQuitEvent:
      TipWaits();
      // This runs in the task's own process, so Stop just sets the state and returns; the loop
      // ends at its next test.
      task->Stop();
      break;
    default: break;
  }
}

}  // namespace

VTask_Root::~VTask_Root() {
  for (VMessage* m : fMessages) delete m;
}

void VTask_Root::Stop() { fState = kTaskEnding; }

void VTask_Root::AddWindow(VTaskFrame* frame) {
  // Null and repeated frames are ignored, so a frame added twice still idles once per event.
  if (frame && std::find(fWindows.begin(), fWindows.end(), frame) == fWindows.end())
    fWindows.push_back(frame);
}

void VTask_Root::RemoveWindow(VTaskFrame* frame) {
  fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), frame), fWindows.end());
}

void VTask_Root::DeactivateWindows() {
  for (VTaskFrame* f : fWindows)
    if (f->GetWindow()) f->Activate(false);
}

VMessage* VTask_Root::PopMessage() {
  if (fMessages.empty()) return nullptr;
  VMessage* first = fMessages.front();
  fMessages.erase(fMessages.begin());
  return first;
}

VTask::VTask(VObject* owner, ConstStr255Param name, SInt32 stackSize, bool hiddenName) {
  fOwner = owner;
  fStackSize = stackSize != 0 ? stackSize : kDefaultStack;
  fHiddenName = hiddenName ? 1 : 0;
  // Copies the length byte and the characters; a null name leaves the empty string.
  if (name) std::memcpy(fName, name, size_t(name[0]) + 1);
  fCreator = CurrentProcess();
}

VTask::~VTask() {
  // Tells a RunTaskBody still on the stack that the object is gone, so it stops touching it.
  if (fDoneFlag) *fDoneFlag = 1;
  TellStopWaiters(this);
}

void VTask::Sleep(SInt32 milliseconds) {
  HostParamBlock block;
  block.longs[0] = fProcess != 0 ? fProcess : CurrentProcess();
  // Converts to sixtieths of a second, rounding down: 1000 ms gives 60 ticks, 16 ms gives 0. The
  // 64-bit product keeps long delays from overflowing.
  block.longs[1] = SInt32(SInt64(milliseconds) * 6 / 100);
  CallHost(kHostSelDelayProcess, &block);
}

void VTask::Wake() { ProcessCall(kHostSelResumeProcess, fProcess); }
void VTask::Suspend() { ProcessCall(kHostSelSuspendProcess, fProcess); }

void VTask::Stop() {
  VTask_Root::Stop();
  // A task stopping itself must not wait, since its loop could then never reach the end it waits
  // for.
  if (fProcess == 0 || fProcess == CurrentProcess()) return;
  UInt8 ended = 0;
  // Registered before the wake, so a task that ends at the first switch still finds this entry.
  StopWaiters().push_back({this, &ended});
  // A waiter whose process is ended while it waits leaves no flag behind.
  struct Forget {
    UInt8* flag;
    ~Forget() {
      std::vector<StopWaiter>& waiters = StopWaiters();
      // Matched by flag, not by task, so other processes waiting for the same task keep their
      // entries. After a normal end the entry is already gone and nothing is removed.
      waiters.erase(std::remove_if(waiters.begin(), waiters.end(),
                                   [this](const StopWaiter& w) { return w.ended == flag; }),
                    waiters.end());
    }
  } forget{&ended};
  // A sleeping or suspended task has to run again to notice its new state.
  Wake();
  while (!ended) YieldOnce();
}

void VTask::ShowWindows(bool show) {
  for (VTaskFrame* f : fWindows)
    if (WindowRef w = f->GetWindow()) ShowHide(w, show);
}

void VTask::AddWindow(VTaskFrame* frame) {
  VTask_Root::AddWindow(frame);
  if (!frame || !frame->GetWindow()) return;
  HostParamBlock block;
  block.handleOrPtr = frame->GetWindow();
  block.longs[0] = fProcess;
  CallHost(kHostSelWindowProcess, &block);
}

void VTask::GetProcessName(Str255 name) const {
  const size_t prefix = fHiddenName ? 1 : 0;
  // The prefix takes one of the 255 characters: a hidden "Tools" becomes "$Tools" with length 6,
  // and a hidden name of 255 loses its last character.
  const size_t length = std::min<size_t>(fName[0], 255 - prefix);
  name[0] = UInt8(length + prefix);
  if (prefix) name[1] = '$';
  std::memcpy(name + 1 + prefix, fName + 1, length);
}

void VTask::Start() {
  // Remembered so that the body can make the creator's resource file current in the new process.
  fResFile = CurResFile();
  // Must exist before the host is asked, as the body looks for it when it first runs. This may
  // yield while another start is under way.
  auto* runner = new VEngineTaskRunner(this);
  HostParamBlock block;
  block.handleOrPtr = reinterpret_cast<void*>(&RunTaskBody);
  // 'MACH' in long 1, the stack size negated in long 3, the name in the
  // second text area (zero-terminated), as the host reads them.
  block.longs[0] = SInt32(kNativeCodeKind);
  block.longs[2] = -fStackSize;
  Str255 name;
  GetProcessName(name);
  const size_t length = std::min<size_t>(name[0], sizeof block.text2 - 1);
  std::memcpy(block.text2, name + 1, length);
  block.text2[length] = 0;
  CallHost(kHostSelNewProcess, &block);
  // The process's number comes back in long 1, 0 when none was made; a host
  // that does not serve the selector leaves the block as it was.
  const SInt32 number = block.longs[0];
  fProcess = block.error == 0 && number != SInt32(kNativeCodeKind) ? number : 0;
  // Without a process nobody would signal, so a failed start returns at once with fProcess 0.
  if (fProcess != 0) runner->WaitForSignal();
  delete runner;
}

VFloaterTask::VFloaterTask(VObject* owner, ConstStr255Param ownerName)
    : VTask(owner, ownerName, kDefaultStack, true) {
  fWaitTicks = 10;
}

VEngineTaskRunner::VEngineTaskRunner(VTask_Root* task) : fTask(task) {
  while (gCurrentRunner) YieldOnce();
  // Follows the loop's last test with no yield between, so two waiting creators can't both claim
  // the place.
  gCurrentRunner = this;
}

VEngineTaskRunner::~VEngineTaskRunner() {
  if (gCurrentRunner == this) gCurrentRunner = nullptr;
}

VEngineTaskRunner* VEngineTaskRunner::Current() { return gCurrentRunner; }

void VEngineTaskRunner::WaitForSignal() {
  fSignal = 0;
  while (!fSignal) YieldOnce();
  // Clearing the flag releases the task, which is yielding in Signal.
  fSignal = 0;
}

void VEngineTaskRunner::Signal() {
  // The wait below checks the current runner before fSignal, so the flag isn't read from a runner
  // already deleted.
  fSignal = 1;
  // The creator deletes the runner once it has seen the flag.
  while (gCurrentRunner == this && fSignal) YieldOnce();
}

VMessage::VMessage(SInt32 code, SInt32 param1, SInt32 param2, UInt8 flag)
    : fCode(code), fParam1(param1), fParam2(param2), fFlag(flag) {}

void VMessage::GetAll(SInt32* code, SInt32* param1, SInt32* param2) const {
  if (code) *code = fCode;
  if (param1) *param1 = fParam1;
  if (param2) *param2 = fParam2;
}

void VMessage::SetAnswer(UInt8 answer) {
  // The answer is stored before the mark, and the sender deletes the message once it sees the
  // mark; the receiver must not use the message afterwards.
  fAnswer = answer;
  fAnswered = 1;
}

// Must not be called from the task's own process: only that process's loop answers, so the wait
// would never end. A null task answers 0.
UInt8 SendTaskMessage(VTask_Root* task, SInt32 code, SInt32 param1, SInt32 param2) {
  if (!task) return 0;
  while (task->IsMessageBusy()) YieldOnce();
  task->SetMessageBusy(true);
  auto* message = new VMessage(code, param1, param2, 0);
  task->PostMessage(message);
  while (!message->IsAnswered()) YieldOnce();
  const UInt8 answer = message->GetAnswer();
  delete message;
  task->SetMessageBusy(false);
  return answer;
}

void RunTaskBody() {
  // Lets the creator run on, so that Start can record the process number before OnStart needs it.
  YieldOnce();
  VEngineTaskRunner* runner = VEngineTaskRunner::Current();
  if (!runner) return;
  auto* task = static_cast<VTask*>(runner->GetTask());
  if (task->fResFile != 0) UseResFile(task->fResFile);
  task->OnStart();
  // The creator deletes the runner after this, so it isn't used again.
  runner->Signal();

  while (task->GetState() < kTaskEnding) {
    EventRecord event;
    HostParamBlock block;
    block.longs[0] = 0xFFFF;
    block.longs[1] = 1;  // the other processes run while it waits
    block.longs[2] = task->GetWaitTicks();
    block.handleOrPtr = &event;
    CallHost(kHostSelNextProcessEvent, &block);
    // A failed or empty fetch becomes a null event, so idle work still gets its turn.
    if (block.error != 0 || block.answer == 0) event = EventRecord{};
    // Every event goes to the form dialogs first, a null one too: it is the
    // idle (and the timer) of a modeless dialog of this process.
    {
      HostParamBlock offer;
      offer.handleOrPtr = &event;
      CallHost(kHostSelOfferFormDialogs, &offer);
      // An event a dialog took skips messages and dispatch for this round; a null event goes on
      // whatever the answer.
      if (event.what != nullEvent && offer.error == 0 && offer.answer != 0) continue;
    }
    // Messages from other processes are run here, between events.
    while (VMessage* m = task->PopMessage()) {
      // Codes 31 and 32 are answered 0 without reaching a frame. Other codes go to the first
      // window's frame, or get 0 when there is none. Each path sets an answer, because the sender
      // yields until one comes.
      if (m->GetCode() < 31 || m->GetCode() > 32) {
        UInt8 answer = 0;
        if (!task->Windows().empty())
          answer = task->Windows()[0]->HandleMessage(m->GetCode(), m->GetParam1(), m->GetParam2());
        m->SetAnswer(answer);
      } else {
        m->SetAnswer(0);
      }
    }
    DispatchTaskEvent(task, event);
  }

  // Read before OnEnd, which may delete the task.
  const bool deleteWhenDone = task->fDeleteWhenDone != 0;
  UInt8 done = 0;
  // Points into this stack frame; the destructor sets it if OnEnd deletes the task.
  task->fDoneFlag = &done;
  task->OnEnd();
  if (deleteWhenDone) {
    if (!done) {
      task->fProcess = 0;
      // The destructor releases the stop waiters here; a task that is kept has to tell them itself
      // below.
      delete task;
    }
  } else if (!done) {
    // The task outlives this stack frame, so its later destructor must not write through the
    // pointer.
    task->fDoneFlag = nullptr;
    task->fProcess = 0;
    TellStopWaiters(task);
  }
  HostParamBlock end;
  CallHost(kHostSelEndProcess, &end);
}
