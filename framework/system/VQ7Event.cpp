/*
 * Retains the platform event for the node's life and copies a given record, so the caller's record
 * need not outlive the constructor.
 */
#include "framework/system/VQ7Event.h"

VQ7Event::VQ7Event(EventRef event, const EventRecord* record) : event_(RetainEvent(event)) {
  if (record) {
    hasRecord_ = true;
    record_ = *record;
  }
}

VQ7Event::~VQ7Event() { ReleaseEvent(event_); }

SInt32 RetainEventNode(VQ7Event* node) { return node ? ++node->refCount : 0; }

SInt32 ReleaseEventNode(VQ7Event* node) {
  if (!node) return 0;
  const SInt32 left = --node->refCount;
  if (left <= 0) delete node;
  return left;
}
