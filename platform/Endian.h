// Byte order. Stored files and wire formats keep the big-endian layout of the
// host the system was designed on; a file or stream in the other order is the
// "foreign" or "swapped" one. Nothing here assumes the host's own order: the
// accessors build values from bytes, so the same code serves x86-64 and arm64.
#pragma once

#include <bit>
#include <cstring>
#include <utility>

#include "platform/MacTypes.h"

namespace platform {

constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

constexpr UInt16 Swap16(UInt16 v) { return UInt16((v >> 8) | (v << 8)); }
constexpr UInt32 Swap32(UInt32 v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}
constexpr UInt64 Swap64(UInt64 v) {
  return (UInt64(Swap32(UInt32(v))) << 32) | Swap32(UInt32(v >> 32));
}

// Big-endian reads and writes at an address of any alignment.
inline UInt16 ReadBE16(const void* p) {
  const UInt8* b = static_cast<const UInt8*>(p);
  return UInt16((UInt16(b[0]) << 8) | b[1]);
}
inline UInt32 ReadBE32(const void* p) {
  const UInt8* b = static_cast<const UInt8*>(p);
  return (UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | b[3];
}
inline UInt64 ReadBE64(const void* p) {
  const UInt8* b = static_cast<const UInt8*>(p);
  return (UInt64(ReadBE32(b)) << 32) | ReadBE32(b + 4);
}
inline void WriteBE16(void* p, UInt16 v) {
  UInt8* b = static_cast<UInt8*>(p);
  b[0] = UInt8(v >> 8);
  b[1] = UInt8(v);
}
inline void WriteBE32(void* p, UInt32 v) {
  UInt8* b = static_cast<UInt8*>(p);
  b[0] = UInt8(v >> 24);
  b[1] = UInt8(v >> 16);
  b[2] = UInt8(v >> 8);
  b[3] = UInt8(v);
}
inline void WriteBE64(void* p, UInt64 v) {
  UInt8* b = static_cast<UInt8*>(p);
  WriteBE32(b, UInt32(v >> 32));
  WriteBE32(b + 4, UInt32(v));
}

// Little-endian forms, for the foreign order of swapped files.
inline UInt16 ReadLE16(const void* p) { return Swap16(ReadBE16(p)); }
inline UInt32 ReadLE32(const void* p) { return Swap32(ReadBE32(p)); }
inline UInt64 ReadLE64(const void* p) { return Swap64(ReadBE64(p)); }
inline void WriteLE16(void* p, UInt16 v) { WriteBE16(p, Swap16(v)); }
inline void WriteLE32(void* p, UInt32 v) { WriteBE32(p, Swap32(v)); }
inline void WriteLE64(void* p, UInt64 v) { WriteBE64(p, Swap64(v)); }

// Order codes used by streams and files: 1 = big-endian (the stored order),
// 2 = little-endian. A reader swaps exactly when the data's order differs from
// the order it wants, never because of what the host happens to be.
enum ByteOrder : SInt16 { kBigEndianOrder = 1, kLittleEndianOrder = 2 };

constexpr ByteOrder kHostByteOrder = kHostIsBigEndian ? kBigEndianOrder : kLittleEndianOrder;

inline UInt16 Read16(const void* p, ByteOrder order) {
  return order == kLittleEndianOrder ? ReadLE16(p) : ReadBE16(p);
}
inline UInt32 Read32(const void* p, ByteOrder order) {
  return order == kLittleEndianOrder ? ReadLE32(p) : ReadBE32(p);
}
inline UInt64 Read64(const void* p, ByteOrder order) {
  return order == kLittleEndianOrder ? ReadLE64(p) : ReadBE64(p);
}
inline void Write16(void* p, UInt16 v, ByteOrder order) {
  order == kLittleEndianOrder ? WriteLE16(p, v) : WriteBE16(p, v);
}
inline void Write32(void* p, UInt32 v, ByteOrder order) {
  order == kLittleEndianOrder ? WriteLE32(p, v) : WriteBE32(p, v);
}
inline void Write64(void* p, UInt64 v, ByteOrder order) {
  order == kLittleEndianOrder ? WriteLE64(p, v) : WriteBE64(p, v);
}

// IEEE doubles stored as 8 big-endian bytes.
inline double ReadBEDouble(const void* p) { return std::bit_cast<double>(ReadBE64(p)); }
inline void WriteBEDouble(void* p, double v) { WriteBE64(p, std::bit_cast<UInt64>(v)); }

// In-place swaps of host-order words, for converting a buffer between orders.
inline void Swap16InBuffer(void* p, std::size_t count) {
  UInt8* b = static_cast<UInt8*>(p);
  for (std::size_t i = 0; i < count; ++i, b += 2) std::swap(b[0], b[1]);
}
inline void Swap32InBuffer(void* p, std::size_t count) {
  UInt8* b = static_cast<UInt8*>(p);
  for (std::size_t i = 0; i < count; ++i, b += 4) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
  }
}

}  // namespace platform
