// Framework tasks: framework code that owns windows and runs in a
// cooperative process of its own (floating palettes and tool-bar windows,
// the runtime explorer). The task object lives in the framework; its process
// is an application process the host creates (selector 158), so the
// scheduler runs it like any other.
//
// Starting is a handshake: the creator makes the one VEngineTaskRunner (a
// second creator waits until the first runner is gone), asks the host for
// the process and waits for the task body's signal; the body takes its task
// from the runner, runs OnStart and signals. The body then runs the task's
// event loop until the state reaches 5.
//
// VMessage carries a request from another process to a task and its answer;
// each side waits by yielding.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

class VMessage;
class VFrame;
class VCommand;

// A window a task owns, as the task sees it.
class VTaskFrame {
 public:
  virtual ~VTaskFrame() = default;
  // The platform window, null when the frame has none.
  virtual WindowRef GetWindow() = 0;
  virtual void Activate(bool active) { (void)active; }
  virtual void Idle(bool force) { (void)force; }
  // An event for this frame's window (clicks, keys, updates).
  virtual void HandleEvent(const EventRecord& event) { (void)event; }
  // A message of another process; answers the result byte.
  virtual UInt8 HandleMessage(SInt32 code, SInt32 param1, SInt32 param2) {
    (void)code, (void)param1, (void)param2;
    return 0;
  }
};

// State values.
enum : SInt32 { kTaskCreated = 0, kTaskEnding = 5 };
// The event kind that ends a task's loop.
inline constexpr UInt16 kTaskQuitEvent = 33;

class VTask_Root : public VObject {
 public:
  VTask_Root() = default;
  ~VTask_Root() override;

  virtual void Sleep(SInt32 milliseconds) { (void)milliseconds; }
  virtual void Wake() {}
  virtual void Start() {}
  virtual void Suspend() {}
  // Sets the state to 5.
  virtual void Stop();
  virtual SInt32 GetStackSize() { return fStackSize; }
  virtual SInt32 GetState() { return fState; }
  virtual void ShowWindows(bool show) { (void)show; }
  virtual void OnStart() {}
  virtual void Step() {}
  virtual void OnIdle() {}
  virtual void OnEnd() {}
  virtual void AddWindow(VTaskFrame* frame);
  virtual void RemoveWindow(VTaskFrame* frame);
  // Every frame with a window gets Activate(false).
  virtual void DeactivateWindows();
  // What a framework window of the task asks beyond its frame tree: the
  // command of a number (null: none) and the answer to a frame message no
  // frame handled (0: none).
  virtual VCommand* FindCommand(SInt32 number) {
    (void)number;
    return nullptr;
  }
  virtual SInt32 HandleFrameMessage(VFrame* sender, SInt32 message, intptr_t param) {
    (void)sender, (void)message, (void)param;
    return 0;
  }

  // The first pending message, removed; null when none. The caller owns it.
  VMessage* PopMessage();
  void PostMessage(VMessage* message) { fMessages.push_back(message); }
  SInt32 CountMessages() const { return SInt32(fMessages.size()); }
  // Set while one sender's message is with the task: other senders wait,
  // so the task handles one message of another process at a time.
  bool IsMessageBusy() const { return fMessageBusy != 0; }
  void SetMessageBusy(bool busy) { fMessageBusy = busy ? 1 : 0; }
  const std::vector<VTaskFrame*>& Windows() const { return fWindows; }
  SInt32 GetProcessNumber() const { return fProcess; }
  SInt32 GetWaitTicks() const { return fWaitTicks; }
  bool DeletesWhenDone() const { return fDeleteWhenDone; }

 protected:
  std::vector<VTaskFrame*> fWindows;
  VObject* fOwner = nullptr;
  std::vector<VMessage*> fMessages;
  SInt32 fState = kTaskCreated;
  SInt32 fWaitTicks = 0;
  SInt32 fProcess = 0;
  UInt8 fEventLoop = 1;
  UInt8 fDeleteWhenDone = 0;
  UInt8 fMessageBusy = 0;
  SInt32 fStackSize = 16000;
  SInt32 fReserved = 0;
  UInt32 fCaretTime = 0;

  friend void RunTaskBody();
};

class VTask : public VTask_Root {
 public:
  // A stack size of 0 means 16,000 bytes; name may be null.
  VTask(VObject* owner, ConstStr255Param name, SInt32 stackSize, bool hiddenName);
  // Sets the done flag of a body still running it.
  ~VTask() override;

  // Delays the task's process (the running one when it has none) by
  // milliseconds x 6 / 100 ticks.
  void Sleep(SInt32 milliseconds) override;
  void Wake() override;
  // Creates the task's process and waits until its body has started.
  void Start() override;
  void Suspend() override;
  // Ends the task; from another process, wakes it and waits for its end.
  void Stop() override;
  void ShowWindows(bool show) override;
  // Also tells the host the frame's window belongs to the task's process.
  void AddWindow(VTaskFrame* frame) override;

  // The process name: "$" and the name when the name is hidden.
  void GetProcessName(Str255 name) const;
  SInt32 GetCreatorProcess() const { return fCreator; }

 protected:
  Str255 fName = {0};
  SInt32 fCreator = 0;
  UInt8 fHiddenName = 0;
  UInt8* fDoneFlag = nullptr;
  SInt16 fResFile = 0;

  friend void RunTaskBody();
};

class VFloaterTask : public VTask {
 public:
  // Named after the owner's name (when it gives one), hidden name, 10-tick waits.
  VFloaterTask(VObject* owner, ConstStr255Param ownerName);
};

// The start-up handshake. At most one exists; it is the current runner.
class VEngineTaskRunner : public VObject {
 public:
  // Waits (yielding) until no other runner exists, then becomes current.
  explicit VEngineTaskRunner(VTask_Root* task);
  ~VEngineTaskRunner() override;
  // The creator's side: yields until the task signals.
  void WaitForSignal();
  // The task's side: sets the flag, yields while the creator has not seen it.
  void Signal();
  VTask_Root* GetTask() const { return fTask; }
  static VEngineTaskRunner* Current();

 private:
  VTask_Root* fTask;
  UInt8 fSignal = 0;
};

class VMessage : public VObject {
 public:
  VMessage(SInt32 code, SInt32 param1, SInt32 param2, UInt8 flag);
  SInt32 GetCode() const { return fCode; }
  SInt32 GetParam1() const { return fParam1; }
  SInt32 GetParam2() const { return fParam2; }
  void GetAll(SInt32* code, SInt32* param1, SInt32* param2) const;
  bool IsAnswered() const { return fAnswered != 0; }
  // Also marks the message answered.
  void SetAnswer(UInt8 answer);
  UInt8 GetAnswer() const { return fAnswer; }

 private:
  SInt32 fCode;
  SInt32 fParam1;
  SInt32 fParam2;
  // The sender's flag travels with the message; no receiver of this
  // program reads it.
  [[maybe_unused]] UInt8 fFlag;
  UInt8 fAnswer = 0;
  UInt8 fAnswered = 0;
};

// From another process: waits (yielding) while the task is busy with
// another sender's message, marks it busy, posts the message and waits,
// yielding, until the task has answered it; answers the task's answer.
UInt8 SendTaskMessage(VTask_Root* task, SInt32 code, SInt32 param1, SInt32 param2);

// The entry of a task's process (handed to the host by VTask::Start).
void RunTaskBody();
