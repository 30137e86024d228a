// VQ7Event: the framework's event node, one platform event (retained) with
// the classic record converted from it or given with it, handed to the
// host's process queues (VEngine::QueueEvent) and read back by the process
// handling it (VEngine::GetCurrentEventNode). Reference counted: whoever
// makes or retains a node releases it. Apart from the shell's own queue
// events (shell/Q7Event.h), which carry a node when one was posted.
#pragma once

#include "platform/EventRefs.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

class VQ7Event {
 public:
  // One reference; the record when one is given (the shell converts the
  // platform event of a node without one when it queues it).
  explicit VQ7Event(EventRef event, const EventRecord* record = nullptr);
  ~VQ7Event();
  VQ7Event(const VQ7Event&) = delete;
  VQ7Event& operator=(const VQ7Event&) = delete;

  EventRef GetEventRef() const { return event_; }
  bool HasRecord() const { return hasRecord_; }
  const EventRecord& GetRecord() const { return record_; }

  SInt32 refCount = 1;

 private:
  EventRef event_ = nullptr;
  bool hasRecord_ = false;
  EventRecord record_{};
};

// The new count; null is ignored (0).
SInt32 RetainEventNode(VQ7Event* node);
// Deletes the node at 0; returns what is left. Null is ignored.
SInt32 ReleaseEventNode(VQ7Event* node);

// What the host's selector 561 answers: the running process's event queue,
// which knows the node of the event the process is handling now. The
// shell's process queue implements it.
class VQ7EventNodeSource {
 public:
  // No reference added; null when the event being handled carries none.
  virtual VQ7Event* GetHandledEventNode() const = 0;

 protected:
  ~VQ7EventNodeSource() = default;
};
