/*
 * Tells a form object's plug-in area about a change by filling the shared ExternalAreaEvent and
 * passing it to hooks that other layers install. A plug-in wanting extended events also gets a
 * byte record built on the stack, kept in a registry under a 32-bit id while the calls run. What
 * the plug-in leaves in the event's modifiers decides whether a second extended event and the
 * plain event follow. Handle lock states are saved before locking and put back afterwards.
 */
#include "framework/system/ExternalAreaEvents.h"

#include <cstring>
#include <map>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

namespace rec = area_event_record;

// The registry only borrows these bytes: whoever registers them must keep them alive until the
// ScopedAreaHostRecord is gone.
struct LiveRecord {
  UInt8* bytes;
  size_t size;
};

// Records named by area event messages while their calls run.
std::map<UInt32, LiveRecord> gLiveRecords;
UInt32 gNextRecordId = 1;

void WriteAddress(UInt8* p, const void* address) {
  const UInt64 value = reinterpret_cast<uintptr_t>(address);
  if constexpr (rec::kAddress == 8)
    platform::WriteBE64(p, value);
  else
    platform::WriteBE32(p, UInt32(value));
}

// The object's bytes at an offset; a record too short for the field reads
// as zeros, so a half-filled object never reads past its block.
bool HasField(Handle object, size_t offset, size_t width) {
  // The field must fit whole: with an 82-byte object, four bytes at offset 80 would need 84, so
  // the read gives 0 although two of them exist.
  return object && *object && size_t(GetHandleSize(object)) >= offset + width;
}

UInt8 ObjectByte(Handle object, size_t offset) {
  return HasField(object, offset, 1) ? UInt8((*object)[offset]) : 0;
}

UInt32 ObjectLong(Handle object, size_t offset) {
  return HasField(object, offset, 4) ? platform::ReadBE32(*object + offset) : 0;
}

}  // namespace

ExternalAreaHooks& CurrentExternalAreaHooks() {
  static ExternalAreaHooks hooks;
  return hooks;
}

ScopedAreaHostRecord::ScopedAreaHostRecord(void* bytes, size_t size) {
  // Past a wrap, an id still held by an older call is skipped.
  do {
    id_ = gNextRecordId++;
    // Zero is skipped at the wrap, so after id 0xFFFFFFFF comes 1 and a zero message never finds a
    // record.
    if (gNextRecordId == 0) gNextRecordId = 1;
  } while (gLiveRecords.count(id_) != 0);
  // Null bytes still take an id, but with size 0, and lookups then answer null.
  gLiveRecords[id_] = LiveRecord{static_cast<UInt8*>(bytes), bytes ? size : 0};
}

ScopedAreaHostRecord::~ScopedAreaHostRecord() { gLiveRecords.erase(id_); }

UInt8* AreaHostRecordFromMessage(UInt32 message, size_t* size) {
  const auto it = gLiveRecords.find(message);
  const bool live = it != gLiveRecords.end() && it->second.bytes != nullptr;
  if (size) *size = live ? it->second.size : 0;
  return live ? it->second.bytes : nullptr;
}

UInt8* AreaEventRecordFromMessage(UInt32 message) {
  size_t size = 0;
  UInt8* record = AreaHostRecordFromMessage(message, &size);
  return record && size >= rec::kRecordSize ? record : nullptr;
}

void FillAreaEventRecord(Handle object, AreaEventRecord record) {
  const ExternalAreaHooks& hooks = CurrentExternalAreaHooks();
  // Clearing first gives the caller's fields, the reserved longs and an absent data block their
  // zeros.
  std::memset(record, 0, rec::kRecordSize);
  platform::WriteBE16(record + rec::kTag, 0x0606);
  SInt16 font = 0, size = 0;
  UInt8 style = 0;
  if (hooks.objectText) hooks.objectText(object, &font, &style, &size);
  platform::WriteBE16(record + rec::kFontNumber, UInt16(font));
  platform::WriteBE16(record + rec::kObjectByte79, ObjectByte(object, kFormObjectByte79));
  record[rec::kSize] = UInt8(size & 0xFF);
  record[rec::kStyle] = style;
  platform::WriteBE32(record + rec::kObjectLong80, ObjectLong(object, kFormObjectLong80));
  platform::WriteBE32(record + rec::kObjectLong84, ObjectLong(object, kFormObjectLong84));
  if (Handle data = hooks.dataBlock ? hooks.dataBlock(object) : nullptr) {
    // The lock comes before the dereference: the record keeps a raw address, which a move of the
    // block would leave stale.
    HLock(data);
    WriteAddress(record + rec::kDataAddress, *data);
    platform::WriteBE32(record + rec::kDataSize, UInt32(GetHandleSize(data)));
  }
  void* handler = hooks.appearanceHandler ? hooks.appearanceHandler(object) : nullptr;
  WriteAddress(record + rec::kAppearanceHandler, handler);
  bool anyFlavour = false, bit400 = false;
  if (hooks.dragDropFlags) hooks.dragDropFlags(object, &anyFlavour, &bit400);
  record[rec::kAnyFlavour] = anyFlavour ? 1 : 0;
  record[rec::kFlavourBit400] = bit400 ? 1 : 0;
  const SInt16 look = handler && hooks.lookIndex ? hooks.lookIndex(handler) : 0;
  platform::WriteBE16(record + rec::kLookNumber, UInt16(look));
  void* port = hooks.currentPort ? hooks.currentPort() : nullptr;
  void* window = port && hooks.currentPortWindow ? hooks.currentPortWindow() : nullptr;
  WriteAddress(record + rec::kPortWindow, window);
  WriteAddress(record + rec::kPort, port);
}

void NotifyExternalArea(Handle object, UInt8 code, UInt8 flag, SInt16 number, SInt16 value) {
  if (!object) return;
  const ExternalAreaHooks& hooks = CurrentExternalAreaHooks();
  const auto send = [&hooks, object](SInt16 extended) {
    if (hooks.sendExternalAreaEvent) hooks.sendExternalAreaEvent(object, extended);
  };
  const SInt8 objectState = HGetState(object);
  HLock(object);
  // Starting from zeros drops an answer left in modifiers by an earlier notification; otherwise an
  // old 0x0600 would suppress the plain event below.
  ExternalAreaEvent = EventRecord{};
  ExternalAreaEvent.where.v = SInt16(ObjectByte(object, kFormObjectInterprocessFlag));

  const SInt32 plugin = hooks.objectPlugin ? hooks.objectPlugin(object) : 0;
  if (plugin > 0 && hooks.wantsExtendedAreaEvents && hooks.wantsExtendedAreaEvents(plugin)) {
    Handle data = hooks.dataBlock ? hooks.dataBlock(object) : nullptr;
    // Taken before FillAreaEventRecord locks the block, since afterwards the old state could not
    // be told.
    const SInt8 dataState = data ? HGetState(data) : 0;
    AreaEventRecord record;
    FillAreaEventRecord(object, record);
    record[area_event_record::kCallerFlag] = flag;
    record[area_event_record::kCallerCode] = code;
    platform::WriteBE16(record + area_event_record::kCallerValue, UInt16(value));
    platform::WriteBE16(record + area_event_record::kCallerNumber, UInt16(number));
    {
      const ScopedAreaHostRecord id(record, sizeof record);
      ExternalAreaEvent.message = id.id();
      ExternalAreaEvent.what = kAreaEventExtended;
      send(1);
      // Modifiers still holds 0x0900 during the second send, so a plug-in that stays silent there
      // is not taken as having handled it, and event 16 follows. Another 0x0900 is not repeated.
      if (ExternalAreaEvent.modifiers == kAreaAnswerSendAgain) {
        ExternalAreaEvent.message = id.id();
        ExternalAreaEvent.what = kAreaEventExtendedAgain;
        send(1);
      }
    }
    if (data) HSetState(data, dataState);
  }

  if (ExternalAreaEvent.modifiers != kAreaAnswerHandled) {
    ExternalAreaEvent.what = kAreaEventNotify;
    ExternalAreaEvent.message = code;
    // Widening through SInt32 keeps the sign: number -1 travels as 0xFFFFFFFF, not 0x0000FFFF.
    ExternalAreaEvent.when = UInt32(SInt32(number));
    ExternalAreaEvent.where.h = value;
    ExternalAreaEvent.modifiers = flag;
    send(0);
  }

  const SInt16 tables = hooks.tableCount ? hooks.tableCount() : 0;
  if (tables > 0 && number >= 1 && number <= tables &&
      HasField(object, kFormObjectTableNumber, 2)) {
    // The number only gates the refresh; the stored table comes from the data context. With 5
    // tables, number 3 and context table 4, the field becomes 4.
    const SInt16 table = hooks.contextTableNumber ? hooks.contextTableNumber(object) : 0;
    platform::WriteBE16(*object + kFormObjectTableNumber, UInt16(table));
  }
  HSetState(object, objectState);
}
