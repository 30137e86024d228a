// Plug-in area events: how a form object that is a plug-in's area hears that
// something happened to it (its variable changed, its record was loaded,
// its table context moved).
//
// Every area event goes through one program-wide record in the layout of an
// event record, ExternalAreaEvent, filled before each call; the plug-in may
// answer in its modifiers word. A plug-in that asked for extended area
// events first gets event 602 whose message names an AreaEventRecord: the
// object's text settings, its stored values, its data block, its appearance,
// the current port and the caller's code, flag byte, value and number.
// Answering 0x0900 asks for the same record again as event 607; answering
// 0x0600 (to either) means the plug-in has handled it, and the plain event
// 16 (message the code, when the number, where.h the value, modifiers the
// flag byte) is then not sent.
//
// AreaEventRecord layout (big-endian numbers; offsets in bytes). The fields
// that hold addresses are as wide as a pointer of this host (8 bytes on
// 64-bit hosts), so every field after the first address moves; on a 64-bit
// host the record is 70 bytes:
//
//   0  2  0x0606                       16  A  data block address or 0
//   2  2  font number                  +A  4  data block size or 0
//   4  2  object byte 79, widened      +4  1  caller's flag byte
//   6  1  size (low byte)              +1  1  caller's code
//   7  1  style                        +1  2  caller's value
//   8  4  object bytes 80-83           +2  2  caller's number
//  12  4  object bytes 84-87           +2  A  appearance handler
//   then 1 any-flavour flag, 1 flag of bit 0x400, 2 look number,
//   A window of the current port, A current port, 4 zero, 4 zero.
//
// An event record's message is 32 bits wide, too narrow for an address on
// such a host: events 602 and 607 carry a record id instead, and the plug-in
// host finds the record with AreaEventRecordFromMessage while the call runs
// (one registry for every record an area event names, below).
#pragma once

#include <cstddef>

#include "platform/Events.h"
#include "platform/MacTypes.h"

inline EventRecord ExternalAreaEvent;

// Event kinds and answers of area notification.
enum : UInt16 {
  kAreaEventNotify = 16,
  kAreaEventExtended = 602,
  kAreaEventExtendedAgain = 607,
};
enum : UInt16 { kAreaAnswerHandled = 0x0600, kAreaAnswerSendAgain = 0x0900 };

namespace area_event_record {
inline constexpr size_t kAddress = sizeof(void*);
inline constexpr size_t kTag = 0;
inline constexpr size_t kFontNumber = 2;
inline constexpr size_t kObjectByte79 = 4;
inline constexpr size_t kSize = 6;
inline constexpr size_t kStyle = 7;
inline constexpr size_t kObjectLong80 = 8;
inline constexpr size_t kObjectLong84 = 12;
inline constexpr size_t kDataAddress = 16;
inline constexpr size_t kDataSize = kDataAddress + kAddress;
inline constexpr size_t kCallerFlag = kDataSize + 4;
inline constexpr size_t kCallerCode = kCallerFlag + 1;
inline constexpr size_t kCallerValue = kCallerCode + 1;
inline constexpr size_t kCallerNumber = kCallerValue + 2;
inline constexpr size_t kAppearanceHandler = kCallerNumber + 2;
inline constexpr size_t kAnyFlavour = kAppearanceHandler + kAddress;
inline constexpr size_t kFlavourBit400 = kAnyFlavour + 1;
inline constexpr size_t kLookNumber = kFlavourBit400 + 1;
inline constexpr size_t kPortWindow = kLookNumber + 2;
inline constexpr size_t kPort = kPortWindow + kAddress;
inline constexpr size_t kReserved1 = kPort + kAddress;
inline constexpr size_t kReserved2 = kReserved1 + 4;
inline constexpr size_t kRecordSize = kReserved2 + 4;
}  // namespace area_event_record
using AreaEventRecord = UInt8[area_event_record::kRecordSize];

// Offsets in a form object's record (a handle the forms layer fills) that
// area notification reads and writes; numbers are big-endian.
enum : size_t {
  kFormObjectByte79 = 79,
  kFormObjectLong80 = 80,
  kFormObjectLong84 = 84,
  kFormObjectInterprocessFlag = 120,
  kFormObjectTableNumber = 202,
};

// What area notification needs of the forms, appearance, plug-in host, drawing and data layers.
// forms/entry/ui/CallExternalArea.cpp installs them (InstallExternalAreaHooks, called from
// app/FormsRuntimeServices.cpp), but for the look number, which app/AppearanceServices.cpp
// installs from the appearance manager. Empty members answer nothing (0, null, false), and an
// empty sender sends nothing.
struct ExternalAreaHooks {
  // The object's font number, style and size.
  void (*objectText)(Handle object, SInt16* font, UInt8* style, SInt16* size) = nullptr;
  // The object's data block; null when it has none.
  Handle (*dataBlock)(Handle object) = nullptr;
  // The object's appearance handler and its look number (1..7).
  void* (*appearanceHandler)(Handle object) = nullptr;
  SInt16 (*lookIndex)(void* handler) = nullptr;
  // The object's drag-and-drop properties: whether any flavour is accepted,
  // and their answer for bit 0x400.
  void (*dragDropFlags)(Handle object, bool* anyFlavour, bool* bit400) = nullptr;
  // The current port and its window (null when there is no port, or while a
  // picture is being recorded).
  void* (*currentPort)() = nullptr;
  void* (*currentPortWindow)() = nullptr;
  // The plug-in providing the object's routine (through the routine table);
  // 0 or less when none.
  SInt32 (*objectPlugin)(Handle object) = nullptr;
  // Whether that plug-in asked for extended area events.
  bool (*wantsExtendedAreaEvents)(SInt32 plugin) = nullptr;
  // Sends ExternalAreaEvent to the object's area (flag 1: extended events).
  void (*sendExternalAreaEvent)(Handle object, SInt16 flag) = nullptr;
  // The structure's table count (0 without tables), and the table number of
  // the object's data context (0 when it has none).
  SInt16 (*tableCount)() = nullptr;
  SInt16 (*contextTableNumber)(Handle object) = nullptr;
};
ExternalAreaHooks& CurrentExternalAreaHooks();

// Fills the record from the object (the caller's fields left 0). The
// object's data block is locked and left locked for the caller to put back.
void FillAreaEventRecord(Handle object, AreaEventRecord record);

// Tells the object's plug-in area about a change: event 602 (and 607 when
// asked) to a plug-in that wants extended events, then event 16 unless the
// plug-in answered 0x0600; finally, for a valid table number, the object's
// table field is refreshed from its data context. The object's handle and
// data block keep the lock state they had.
void NotifyExternalArea(Handle object, UInt8 code, UInt8 flag, SInt16 number, SInt16 value);

// The record that a 602 or 607 message names while the call runs; null for
// any other message (and for a live record too short to be one).
UInt8* AreaEventRecordFromMessage(UInt32 message);

// The host records that area events name in their 32-bit messages: the
// records above, and those a host hands a component view with its events
// (a host area record, a drag record). A host registers the record for the
// length of the call and puts the id into the message; the receiver finds
// it with AreaHostRecordFromMessage. Ids are never 0 and not reused soon, so
// a message naming a record that has gone (or never was) finds nothing, and
// the size a record was registered with bounds every read of it.
class ScopedAreaHostRecord {
 public:
  ScopedAreaHostRecord(void* bytes, size_t size);
  ~ScopedAreaHostRecord();
  ScopedAreaHostRecord(const ScopedAreaHostRecord&) = delete;
  ScopedAreaHostRecord& operator=(const ScopedAreaHostRecord&) = delete;
  UInt32 id() const { return id_; }

 private:
  UInt32 id_;
};

// The live record a message names and its size; null (and a size of 0)
// when the message names none.
UInt8* AreaHostRecordFromMessage(UInt32 message, size_t* size = nullptr);
