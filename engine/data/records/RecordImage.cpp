/*
 * Converts record images between byte orders, checks them, sums them and packs the header stored
 * before them. SwapImage and CheckImage make the same walk: image header, directory with the fixed
 * values it points at, then the tail, calling themselves for images inside subtables. CheckImage
 * accepts only images in big-endian order, so a foreign one goes through SwapRecordBytes first.
 * Both walks keep positions in 64 bits, so a 32-bit length from damaged data cannot wrap a bounds
 * test.
 */
#include "engine/data/records/RecordImage.h"

#include <algorithm>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordLayout.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/ByteOperations.h"
#include "platform/Endian.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::Swap16;
using platform::Swap32;
using platform::WriteBE16;
using platform::WriteBE32;

namespace {

// Bytes of a fixed value of a type: 0 for tail types, -1 for unknown ones.
// Alpha is its length byte plus the declared length, read from the value;
// asked without one (a directory entry that claims a tail value) it is no
// tail type.
SInt32 FixedValueSize(UInt8 type, const UInt8* value) {
  if (type == kFieldAlpha) return value ? 1 + value[0] : -1;
  return FixedFieldSize(type, 0);
}

// Swapping twice restores the value, so no direction is needed. A date is three 16-bit words that
// keep their places, while a real or 8-byte integer is reversed whole. Alpha is plain bytes and
// stays untouched.
void SwapValue(UInt8 type, UInt8* v) {
  switch (type) {
    case kFieldReal: std::reverse(v, v + 10); break;
    case kFieldDate:
      for (int i = 0; i < 3; ++i) WriteBE16(v + 2 * i, Swap16(ReadBE16(v + 2 * i)));
      break;
    case kFieldBoolean:
    case kFieldInteger: WriteBE16(v, Swap16(ReadBE16(v))); break;
    case kFieldLongint:
    case kFieldTime: WriteBE32(v, Swap32(ReadBE32(v))); break;
    case kFieldInteger64: std::reverse(v, v + 8); break;
    default: break;
  }
}

// Reads a 16- or 32-bit count of an image being converted: before its own
// conversion when going to the foreign order, after it otherwise.
UInt32 Count32(UInt8* p, SInt16 direction) {
  // Both directions yield the true count: an outgoing 3 is read as 00 00 00 03 before the swap, an
  // incoming 03 00 00 00 is read after it.
  UInt32 before = ReadBE32(p);
  WriteBE32(p, Swap32(before));
  return direction == kSwapToForeign ? before : ReadBE32(p);
}
UInt16 Count16(UInt8* p, SInt16 direction) {
  UInt16 before = ReadBE16(p);
  WriteBE16(p, Swap16(before));
  return direction == kSwapToForeign ? before : ReadBE16(p);
}

// Converts one image at image[0, length); *used receives its bytes.
[[nodiscard]] OSErr SwapImage(UInt8* image, SInt64 length, SInt16 direction, SInt32 depth,
                              SInt64* used) {
  // The outermost image has depth 0, so 16 levels of subtables may lie inside it and a 17th is
  // refused.
  if (depth > kMaxImageDepth || length < kRecordImageHeaderSize) return kErrDamagedRecord;
  Count16(image + kImgMarker, direction);
  SInt64 fixedLength = Count16(image + kImgFixedLength, direction);
  SInt64 fields = SInt16(Count16(image + kImgFieldCount, direction));
  // The count is signed: FF FF reads as -1 and is refused. With 3 fields the fixed area starts at
  // 8 + 3 * 4 = 20.
  if (fields < 0) return kErrDamagedRecord;
  SInt64 fixedStart = kRecordImageHeaderSize + fields * kRecordDirectoryEntrySize;
  if (fixedStart + fixedLength > length) return kErrDamagedRecord;
  SInt64 tailItems = 0;
  for (SInt64 f = 0; f < fields; ++f) {
    UInt8* entry = image + kRecordImageHeaderSize + f * kRecordDirectoryEntrySize;
    UInt8 type = entry[0];
    SInt64 offset = Count16(entry + 2, direction);
    if (entry[1] & kTailValue) {
      ++tailItems;
      continue;
    }
    UInt8* value = image + fixedStart + offset;
    // Has to precede FixedValueSize, which reads an alpha's length byte at that offset.
    if (offset >= fixedLength) return kErrDamagedRecord;
    SInt32 size = FixedValueSize(type, value);
    if (size <= 0 || offset + size > fixedLength) return kErrDamagedRecord;
    SwapValue(type, value);
  }
  // The tail: directory order is field order, so walk the tail fields again.
  SInt64 at = fixedStart + fixedLength;
  // Flag and type are single bytes that the first pass left as they were, so they can be read
  // again. The countdown ends the walk after the last tail field.
  for (SInt64 f = 0; f < fields && tailItems > 0; ++f) {
    UInt8* entry = image + kRecordImageHeaderSize + f * kRecordDirectoryEntrySize;
    if (!(entry[1] & kTailValue)) continue;
    --tailItems;
    if (at + 4 > length) return kErrDamagedRecord;
    SInt64 n = SInt32(Count32(image + at, direction));
    at += 4;
    if (n < 0) return kErrDamagedRecord;
    if (entry[0] != kFieldSubtable) {
      if (at + n > length) return kErrDamagedRecord;
      at += n;
      continue;
    }
    for (SInt64 s = 0; s < n; ++s) {
      if (at + 4 > length) return kErrDamagedRecord;
      SInt64 sub = SInt32(Count32(image + at, direction));
      at += 4;
      if (sub < 0 || at + sub > length) return kErrDamagedRecord;
      SInt64 subUsed = 0;
      // A length of 0 to 7 passes the test above but is refused inside, being shorter than an
      // image header.
      OSErr err = SwapImage(image + at, sub, direction, depth + 1, &subUsed);
      if (err) return err;
      at += sub;
    }
  }
  *used = at;
  return noErr;
}

[[nodiscard]] OSErr CheckImage(const UInt8* image, SInt64 length, SInt32 depth, SInt64* used) {
  if (depth > kMaxImageDepth || length < kRecordImageHeaderSize) return kErrDamagedRecord;
  // Nested images come through here too, so each needs its own marker of 1.
  if (ReadBE16(image + kImgMarker) != 1) return kErrDamagedRecord;
  SInt64 fixedLength = ReadBE16(image + kImgFixedLength);
  SInt64 fields = SInt16(ReadBE16(image + kImgFieldCount));
  if (fields < 0) return kErrDamagedRecord;
  SInt64 fixedStart = kRecordImageHeaderSize + fields * kRecordDirectoryEntrySize;
  if (fixedStart + fixedLength > length) return kErrDamagedRecord;
  SInt64 at = fixedStart + fixedLength;
  SInt64 ordinal = 0;
  for (SInt64 f = 0; f < fields; ++f) {
    const UInt8* entry = image + kRecordImageHeaderSize + f * kRecordDirectoryEntrySize;
    SInt64 offset = ReadBE16(entry + 2);
    if (!(entry[1] & kTailValue)) {
      if (offset >= fixedLength) return kErrDamagedRecord;
      SInt32 size = FixedValueSize(entry[0], image + fixedStart + offset);
      if (size <= 0 || offset + size > fixedLength) return kErrDamagedRecord;
      continue;
    }
    // Tail ordinals have to run 0, 1, 2 in directory order, since the walk finds tail values by
    // counting through them. A size other than 0 means a fixed or unknown type flagged as tail.
    if (offset != ordinal++ || FixedValueSize(entry[0], nullptr) != 0) return kErrDamagedRecord;
    if (at + 4 > length) return kErrDamagedRecord;
    SInt64 n = SInt32(ReadBE32(image + at));
    at += 4;
    if (n < 0) return kErrDamagedRecord;
    if (entry[0] != kFieldSubtable) {
      if (at + n > length) return kErrDamagedRecord;
      at += n;
      continue;
    }
    for (SInt64 s = 0; s < n; ++s) {
      if (at + 4 > length) return kErrDamagedRecord;
      SInt64 sub = SInt32(ReadBE32(image + at));
      at += 4;
      if (sub < 0 || at + sub > length) return kErrDamagedRecord;
      SInt64 subUsed = 0;
      OSErr err = CheckImage(image + at, sub, depth + 1, &subUsed);
      if (err) return err;
      at += sub;
    }
  }
  *used = at;
  return noErr;
}

}  // namespace

OSErr SwapRecordBytes(void* image, SInt32 length, SInt16 direction) {
  SInt64 used = 0;
  return SwapImage(static_cast<UInt8*>(image), length, direction, 0, &used);
}

OSErr CheckRecordImage(const UInt8* image, SInt32 length, SInt32* imageLength) {
  SInt64 used = 0;
  OSErr err = CheckImage(image, length, 0, &used);
  if (imageLength) *imageLength = err ? 0 : SInt32(used);
  return err;
}

UInt16 RecordImageChecksum(const UInt8* image, SInt32 length) {
  UInt16 sum = 0;
  // XorWords16 takes 16-bit counts: go in even chunks.
  constexpr SInt32 kChunk = 0xFFFE;
  // Even chunks keep the 16-bit words in step across calls, so the partial sums combine by
  // exclusive or: 70000 bytes go as 65534 and 4466. A length below 2 gives 0.
  for (SInt32 at = 0; at + 1 < length; at += kChunk) {
    SInt32 n = std::min(kChunk, length - at);
    sum ^= XorWords16(image + at, UInt16(n));
  }
  return sum;
}

// Each field goes to its own offset because the 14 stored bytes have no padding, which the struct
// in memory may have.
void WriteRecordHeader(UInt8* dest, const RecordHeader& h) {
  WriteBE16(dest, h.tag);
  WriteBE16(dest + 2, h.checksum);
  WriteBE32(dest + 4, UInt32(h.record));
  WriteBE16(dest + 8, UInt16(h.table));
  WriteBE32(dest + 10, UInt32(h.length));
}

RecordHeader ReadRecordHeader(const UInt8* s) {
  RecordHeader h;
  h.tag = ReadBE16(s);
  h.checksum = ReadBE16(s + 2);
  h.record = SInt32(ReadBE32(s + 4));
  h.table = SInt16(ReadBE16(s + 8));
  h.length = SInt32(ReadBE32(s + 10));
  return h;
}
