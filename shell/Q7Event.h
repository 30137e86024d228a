// Events as processes see them: VQ7Event, a reference-counted event record,
// and VQ7EventQueue, the singly linked queue each process entry owns, with
// VQ7EventIterator to walk it by mask.
//
// Besides the classic kinds a process may get two of the program's own:
// kQ7FocusEvent (message = the window; modifiers 1 gained, 0 lost) and
// kQ7CommandEvent (message = a four-character command; modifiers = its value).
#pragma once

#include "framework/system/VQ7Event.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace shell {

enum : UInt16 {
  kQ7FocusEvent = 38,
  kQ7MouseDownEvent = 39,
  kQ7CommandEvent = 40,
};

// Mask bit k selects kind k up to 15; bit 10 also selects kind 23; 0xFFFF
// selects every kind, the program's own included.
bool Q7EventMatchesMask(UInt16 what, UInt16 mask);

class VQ7Event {
 public:
  // A null event (kind 0) with one reference.
  VQ7Event();
  explicit VQ7Event(const EventRecord& record);
  // The node's record, or the one its platform event converts to (a null
  // event without either); retains the node.
  explicit VQ7Event(::VQ7Event* node);
  // Releases the framework node it carries.
  virtual ~VQ7Event();
  VQ7Event(const VQ7Event&) = delete;
  VQ7Event& operator=(const VQ7Event&) = delete;

  // Lets the event act by itself inside the reading process n; true when it
  // did (the reader then sees no event). The base does nothing.
  virtual bool HandleInProcess(SInt16 n);

  EventRecord ToRecord() const;

  UInt16 what = nullEvent;
  UInt32 message = 0;
  UInt32 when = 0;
  Point where = {0, 0};
  UInt16 modifiers = 0;
  VQ7Event* next = nullptr;  // link inside a queue
  SInt32 refCount = 1;
  UInt8 handled = 0;  // offered to HandleInProcess
  UInt32 serial = 0;  // from a program-wide counter, one per event made
  // The framework's event node posted with this event (VEngine::QueueEvent),
  // one reference; null for the events the shell makes itself.
  ::VQ7Event* frameworkNode = nullptr;
};

// Adds a reference; returns the new count. Null is ignored (0).
SInt32 RetainEventNode(VQ7Event* event);
// Drops a reference and deletes the event at 0; returns what is left. Null
// is ignored.
SInt32 ReleaseEventNode(VQ7Event* event);

class VQ7EventQueue final : public ::VQ7EventNodeSource {
 public:
  VQ7EventQueue() = default;
  // Releases every queued event.
  ~VQ7EventQueue();
  // The node of the event its process handles now (*handledEvent).
  ::VQ7Event* GetHandledEventNode() const override;
  VQ7EventQueue(const VQ7EventQueue&) = delete;
  VQ7EventQueue& operator=(const VQ7EventQueue&) = delete;

  // Takes over the caller's reference.
  void AppendTakingReference(VQ7Event* event);
  // Unlinks the event (after `previous`, null for the head); the caller gets
  // the queue's reference.
  void Unlink(VQ7Event* previous, VQ7Event* event);
  VQ7Event* Head() const { return head_; }
  SInt32 CountEvents() const;

  // The owning process's current event (ProcessEntry::currentEvent).
  VQ7Event* const* handledEvent = nullptr;

 private:
  VQ7Event* head_ = nullptr;
  VQ7Event* tail_ = nullptr;
};

class VQ7EventIterator {
 public:
  // Positioned on the first queued event the mask selects (Current() null
  // when there is none).
  VQ7EventIterator(VQ7EventQueue* queue, UInt16 mask);
  VQ7Event* Current() const { return current_; }
  // Advances to the next matching event; returns it or null.
  VQ7Event* Next();
  // Unlinks the current event and returns it with the queue's reference,
  // which the caller now owns; the iterator moves to the next match.
  VQ7Event* RemoveCurrent();

 private:
  void SkipToMatch();

  VQ7EventQueue* queue_;
  VQ7Event* current_ = nullptr;
  VQ7Event* previous_ = nullptr;
  UInt16 mask_;
};

}  // namespace shell
