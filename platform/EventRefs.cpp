/*
 * Keeps events as counted heap objects holding a class, a kind, a map of typed byte parameters and
 * an optional classic record. A creator starts with one reference, and the last release deletes
 * the event after letting go of the events its parameters hold. Keyboard events are turned into
 * classic records from their parameters, other events from the stored record.
 */
#include "platform/EventRefs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

struct OpaqueEventRef {
  UInt32 eventClass = 0;
  UInt32 eventKind = 0;
  SInt32 refCount = 1;
  EventTime when = 0;
  bool hasRecord = false;
  EventRecord record{};
  struct Parameter {
    EventParamType type = 0;
    std::vector<UInt8> bytes;
    EventRef event = nullptr;  // an 'evrf' parameter's event, retained
  };
  std::map<EventParamName, Parameter> parameters;
};

UInt32 GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
UInt32 GetEventKind(EventRef event) { return event ? event->eventKind : 0; }

OSStatus CreateEvent(void*, UInt32 eventClass, UInt32 eventKind, EventTime when, EventAttributes,
                     EventRef* outEvent) {
  // Checked before the allocation, so a refused call leaves nothing to free.
  if (!outEvent) return paramErr;
  auto* e = new OpaqueEventRef;
  e->eventClass = eventClass;
  e->eventKind = eventKind;
  e->when = when;
  *outEvent = e;
  return noErr;
}

EventRef RetainEvent(EventRef event) {
  if (event) event->refCount += 1;
  return event;
}

void ReleaseEvent(EventRef event) {
  if (!event || --event->refCount > 0) return;
  // Parameters of other types hold a null event, which ReleaseEvent ignores.
  for (auto& [name, p] : event->parameters) ReleaseEvent(p.event);
  delete event;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size,
                           const void* data) {
  if (!event || (size && !data)) return paramErr;
  OpaqueEventRef::Parameter p;
  p.type = type;
  p.bytes.assign(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
  if (type == typeEventRef) {
    // Refused before anything is retained or replaced, so an earlier parameter of this name
    // survives.
    if (size != sizeof(EventRef)) return paramErr;
    std::memcpy(&p.event, data, sizeof p.event);
    // Retained before the old value is released: if this parameter holds the only reference to the
    // same event, the count goes 1, 2, 1 instead of reaching 0 and deleting it.
    RetainEvent(p.event);
  }
  auto it = event->parameters.find(name);
  if (it != event->parameters.end()) ReleaseEvent(it->second.event);
  event->parameters[name] = std::move(p);
  return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, UInt32 bufferSize, UInt32* outActualSize,
                           void* outData) {
  if (!event) return paramErr;
  auto it = event->parameters.find(name);
  if (it == event->parameters.end() || it->second.type != desiredType)
    return eventParameterNotFoundErr;
  const std::vector<UInt8>& bytes = it->second.bytes;
  if (outActualType) *outActualType = it->second.type;
  // The full stored size, even when fewer bytes are copied: 10 stored bytes and a buffer of 4 give
  // 4 copied, size 10 and noErr. An event copied out this way is not retained for the caller.
  if (outActualSize) *outActualSize = UInt32(bytes.size());
  if (outData && !bytes.empty())
    std::memcpy(outData, bytes.data(), std::min<size_t>(bufferSize, bytes.size()));
  return noErr;
}

bool ConvertEventRefToEventRecord(EventRef event, EventRecord* out) {
  if (!event || !out) return false;
  if (event->eventClass == kEventClassKeyboard) {
    UInt8 macChar = 0;
    UInt32 code = 0, modifiers = 0;
    // The character is required; a missing key code or modifier parameter just leaves 0. Both
    // failure returns come before the first write to the caller's record.
    if (GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr,
                          &macChar) != noErr)
      return false;
    (void)GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, 4, nullptr, &code);
    (void)GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, 4, nullptr,
                            &modifiers);
    *out = EventRecord{};
    out->what = event->eventKind == kEventRawKeyDown     ? keyDown
                : event->eventKind == kEventRawKeyRepeat ? autoKey
                                                         : keyUp;
    // Key code in bits 8 to 15, character in the low byte: code 0x24 with character 0x0D gives
    // 0x240D.
    out->message = ((code & 0xFF) << 8) | macChar;
    out->modifiers = UInt16(modifiers);
    out->when = event->record.when;
    out->where = event->record.where;
    return true;
  }
  if (!event->hasRecord) return false;
  *out = event->record;
  return true;
}

namespace platform {

void SetEventRecord(EventRef event, const EventRecord& record) {
  if (!event) return;
  // A flag is needed because a zeroed record is itself a valid value and could not mark absence.
  event->hasRecord = true;
  event->record = record;
}

}  // namespace platform
