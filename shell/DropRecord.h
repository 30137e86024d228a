// The drop record: who was dragged and where it was dropped. Every process
// keeps one in its context (the source side of its last drag); a form's
// data-entry context keeps a copy that a drop on one of its objects fills
// (the target side), which the form's methods then read.
//
// Plug-in areas receive the record's address with their drop events, so its
// layout is an interface: 186 bytes, numbers most significant byte first, at
// the offsets below. The four-byte slots that name an object record hold the
// record's 32-bit id of the forms' slot registry (forms/runtime/
// FormSlotRegistry.h), never an address: the record keeps its size on every
// host, and a record disposed since the drag started reads as none.
//
// A copy always takes the whole record by its fixed size (CopyFrom); nothing
// ever copies a length read from a source.
#pragma once

#include <cstring>

#include "platform/Endian.h"
#include "platform/MacTypes.h"

namespace shell {

class DropRecord {
 public:
  static constexpr Size kSize = 186;
  // The 40-byte identity of an object (source at 102, target at 144).
  static constexpr Size kObjectReferenceSize = 40;

  enum Offset : Size {
    kPending = 0,
    kTargetObject = 2,
    kTargetReserved = 6,
    kTargetElement = 10,
    kSourceObject = 14,
    kSourceReserved = 18,
    kSourceElement = 22,
    kSourceProcess = 26,
    kOutlineV = 28,
    kOutlineH = 30,
    kDropV = 32,
    kDropH = 34,
    kSourceContextValue = 36,
    kSourceName = 40,  // length-prefixed, 32 bytes
    kSourceInterprocess = 72,
    kSourceField = 74,
    kSourceTable = 76,
    kSourceProperties = 78,
    kTargetProperties = 82,
    kDragReference = 86,
    kTargetProcess = 90,
    kSourceAreaRef = 94,
    kTargetAreaRef = 98,
    kSourceReference = 102,
    kTargetReference = 144,
  };

  UInt8 Byte(Size at) const { return bytes_[at]; }
  void SetByte(Size at, UInt8 v) { bytes_[at] = v; }
  SInt16 Word(Size at) const { return SInt16(platform::ReadBE16(bytes_ + at)); }
  void SetWord(Size at, SInt16 v) { platform::WriteBE16(bytes_ + at, UInt16(v)); }
  SInt32 Long(Size at) const { return SInt32(platform::ReadBE32(bytes_ + at)); }
  void SetLong(Size at, SInt32 v) { platform::WriteBE32(bytes_ + at, UInt32(v)); }
  UInt8* At(Size at) { return bytes_ + at; }
  const UInt8* At(Size at) const { return bytes_ + at; }

  // The whole record of another (kSize bytes, whatever the other holds).
  void CopyFrom(const DropRecord& other) { std::memcpy(bytes_, other.bytes_, kSize); }
  void Clear() { std::memset(bytes_, 0, kSize); }
  // The address handed to plug-ins with the drop events.
  UInt8* Data() { return bytes_; }

 private:
  UInt8 bytes_[kSize] = {};
};

static_assert(sizeof(DropRecord) == DropRecord::kSize);

// The drop record in the context of live process n; null when the process is
// gone or has no context.
DropRecord* GetProcessDropRecord(SInt16 n);

}  // namespace shell
