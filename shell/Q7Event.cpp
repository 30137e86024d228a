/*
 * Implements the reference-counted events of the processes, their queue and the iterator that
 * filters it by mask. An event starts with one reference, which passes to the queue on appending
 * and to the reader on removal; ReleaseEventNode deletes the event when the last one goes. An
 * event made from a framework node also holds a reference on that node until its destructor runs.
 */
#include "shell/Q7Event.h"

namespace shell {
namespace {
UInt32 gEventSerial = 0;
}  // namespace

bool Q7EventMatchesMask(UInt16 what, UInt16 mask) {
  // Tested first because kinds above 15, such as 38, have no bit of their own and would otherwise
  // fail even a full mask.
  if (mask == 0xFFFF) return true;
  if (what <= 15) return (mask >> what) & 1;
  if (what == kHighLevelEvent) return (mask & highLevelEventMask) != 0;
  return false;
}

VQ7Event::VQ7Event() : serial(++gEventSerial) {}

VQ7Event::VQ7Event(const EventRecord& record)
    : what(record.what),
      message(record.message),
      when(record.when),
      where(record.where),
      modifiers(record.modifiers),
      serial(++gEventSerial) {}

VQ7Event::VQ7Event(::VQ7Event* node) : serial(++gEventSerial), frameworkNode(node) {
  ::RetainEventNode(node);
  EventRecord r{};
  // A stored record wins and conversion is tried only without one. If neither works, the fields
  // keep their null-event defaults, though the node stays retained.
  if (node && (node->HasRecord() || ConvertEventRefToEventRecord(node->GetEventRef(), &r))) {
    if (node->HasRecord()) r = node->GetRecord();
    what = r.what;
    message = r.message;
    when = r.when;
    where = r.where;
    modifiers = r.modifiers;
  }
}

VQ7Event::~VQ7Event() { ::ReleaseEventNode(frameworkNode); }

bool VQ7Event::HandleInProcess(SInt16) { return false; }

EventRecord VQ7Event::ToRecord() const {
  EventRecord r;
  r.what = what;
  r.message = message;
  r.when = when;
  r.where = where;
  r.modifiers = modifiers;
  return r;
}

SInt32 RetainEventNode(VQ7Event* event) { return event ? ++event->refCount : 0; }

SInt32 ReleaseEventNode(VQ7Event* event) {
  if (!event) return 0;
  const SInt32 left = --event->refCount;
  if (left == 0) delete event;
  return left;
}

::VQ7Event* VQ7EventQueue::GetHandledEventNode() const {
  return handledEvent && *handledEvent ? (*handledEvent)->frameworkNode : nullptr;
}

VQ7EventQueue::~VQ7EventQueue() {
  while (head_) {
    VQ7Event* e = head_;
    head_ = e->next;
    // The link is cut before the release because another holder may keep the event alive after the
    // queue is gone.
    e->next = nullptr;
    ReleaseEventNode(e);
  }
}

void VQ7EventQueue::AppendTakingReference(VQ7Event* event) {
  event->next = nullptr;
  if (tail_)
    tail_->next = event;
  else
    head_ = event;
  tail_ = event;
}

void VQ7EventQueue::Unlink(VQ7Event* previous, VQ7Event* event) {
  if (previous)
    previous->next = event->next;
  else
    head_ = event->next;
  // Removing the last event makes its predecessor the tail, or null when the queue is now empty.
  // `previous` must be the direct predecessor, or events between the two would be lost.
  if (tail_ == event) tail_ = previous;
  event->next = nullptr;
}

SInt32 VQ7EventQueue::CountEvents() const {
  SInt32 n = 0;
  for (VQ7Event* e = head_; e; e = e->next) ++n;
  return n;
}

VQ7EventIterator::VQ7EventIterator(VQ7EventQueue* queue, UInt16 mask) : queue_(queue), mask_(mask) {
  current_ = queue_ ? queue_->Head() : nullptr;
  SkipToMatch();
}

void VQ7EventIterator::SkipToMatch() {
  while (current_ && !Q7EventMatchesMask(current_->what, mask_)) {
    previous_ = current_;
    current_ = current_->next;
  }
}

VQ7Event* VQ7EventIterator::Next() {
  if (!current_) return nullptr;
  previous_ = current_;
  current_ = current_->next;
  SkipToMatch();
  return current_;
}

VQ7Event* VQ7EventIterator::RemoveCurrent() {
  VQ7Event* taken = current_;
  if (!taken) return nullptr;
  // Read before Unlink, which clears the event's link. previous_ stays as it is, since it now
  // directly precedes the new current event.
  current_ = taken->next;
  queue_->Unlink(previous_, taken);
  SkipToMatch();
  return taken;
}

}  // namespace shell
