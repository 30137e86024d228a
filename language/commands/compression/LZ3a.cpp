// The fast codec ('LZ3a'): LZ77 whose copy items name an entry of a table of
// earlier positions instead of an offset. Compressor and expander make the
// same insertions into the table in the same order, so an entry number means
// the same position on both sides and a copy of 3 to 18 bytes costs 2 bytes.
//
// Stream: a 4-byte flag header (byte 0: 0 compressed, 1 stored), then either
// the input as it is or groups of a 16-bit control word (low byte first, bit
// i for item i: 1 a copy) and up to 16 items. A copy item is two bytes
// A = ((E >> 4) & 0xF0) | (n - 3), B = E & 0xFF for entry E and length n.
//
// The table has 4,096 entries in 512 sets of 8; a position goes into the
// entry of its set that a table-wide cycle counter names. An entry never
// written refers to the constant text below, which lies outside the data.
#include "language/commands/compression/LZ3a.h"

#include <bit>
#include <cstring>

#include "language/commands/compression/Codecs.h"
#include "platform/Memory.h"

namespace language::compression {
namespace {

constexpr UInt8 kUnwrittenEntryText[18] = {'1', '2', '3', '4', '5', '6', '7', '8', '9',
                                           '0', '1', '2', '3', '4', '5', '6', '7', '8'};
constexpr UInt32 kLongestCopy = 18;
constexpr UInt32 kShortestCopy = 3;
constexpr UInt32 kNoSet = 0xFFFFFFFF;
// The control register: its upper half counts the items of a group still to
// come (all ones at the start), its lower half collects their bits.
constexpr UInt32 kFreshControl = 0xFFFF0000;
constexpr UInt32 kItemBit = 0x10000;

// The set of the three bytes at p.
inline UInt32 SetOf(const UInt8* p) {
  const UInt32 key = (UInt32(p[0]) << 8) ^ (UInt32(p[1]) << 4) ^ UInt32(p[2]);
  return ((40543u * key) >> 4) & 0x1FF;
}

// How many of the first 18 bytes at a and b are the same. Both hold at
// least 18 readable bytes; the first 16 are compared a word at a time.
inline UInt32 SameLeadingBytes(const UInt8* a, const UInt8* b) {
  for (UInt32 at = 0; at < 16; at += 8) {
    UInt64 x, y;
    std::memcpy(&x, a + at, 8);
    std::memcpy(&y, b + at, 8);
    if (x != y) {
      const UInt64 differ = x ^ y;
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                 : std::countl_zero(differ);
      return at + UInt32(bit) / 8;
    }
  }
  UInt32 same = 16;
  while (same < kLongestCopy && a[same] == b[same]) ++same;
  return same;
}

// The table as the work area holds it: entry 0 stands for the constant text,
// any other value for the data position one below it, so a cleared area is
// the table's starting state.
struct PositionTable {
  UInt32* entries;
  UInt32 cycle = 0;

  void Insert(UInt32 set, UInt32 position) {
    entries[set * 8 + cycle] = position + 1;
    cycle = (cycle + 1) & 7;
  }
  const UInt8* Bytes(UInt32 entry, const UInt8* data) const {
    const UInt32 value = entries[entry];
    return value == 0 ? kUnwrittenEntryText : data + (value - 1);
  }
};

// Runs codec with a cleared work area of the size the stream format was
// made for, or answers the memory error.
template <typename Codec>
SInt32 WithWorkArea(Codec codec) {
  Ptr area = NewPtrClear(kLZ3aWorkAreaSize);
  if (!area) return memFullErr;
  const SInt32 result = codec(reinterpret_cast<UInt32*>(area));
  DisposePtr(area);
  return result;
}

}  // namespace

SInt32 LZ3aEncode(const UInt8* source, UInt32 length, UInt8* destination, UInt32* work) {
  PositionTable table{work};
  std::memset(destination, 0, 4);
  UInt32 controlAt = 4, out = 6;
  UInt32 control = kFreshControl;
  UInt32 pendingOlder = kNoSet, pendingNewer = kNoSet;  // sets of p - 2 and p - 1
  UInt32 p = 0;
  for (;;) {
    if (out > length) {
      // Compression would not gain: the stored form.
      destination[0] = 1;
      if (length) std::memcpy(destination + 4, source, length);
      return SInt32(length + 4);
    }
    const UInt32 left = length - p;
    if (left < kLongestCopy) {
      if (left == 0) break;
      // The tail cannot hold a full search: literals, nothing inserted (no
      // copy can follow them).
      destination[out++] = source[p++];
      control = (control & ~kItemBit) >> 1;
    } else {
      for (int items = left >= 288 ? 16 : 1; items > 0; --items) {
        const UInt8* here = source + p;
        const UInt32 set = SetOf(here);
        UInt32 best = 0, bestEntry = 0;
        for (UInt32 entry = set * 8; entry < set * 8 + 8; ++entry) {
          const UInt8* there = table.Bytes(entry, source);
          if (best == kLongestCopy || here[best] != there[best]) continue;
          const UInt32 same = SameLeadingBytes(here, there);
          if (same > best) best = same, bestEntry = entry;
        }
        if (best < kShortestCopy) {
          destination[out++] = *here;
          control &= ~kItemBit;
          if (pendingOlder != kNoSet) table.Insert(pendingOlder, p - 2);
          pendingOlder = pendingNewer;
          pendingNewer = set;
          ++p;
        } else {
          destination[out++] = UInt8(((bestEntry >> 4) & 0xF0) | (best - kShortestCopy));
          destination[out++] = UInt8(bestEntry & 0xFF);
          if (pendingNewer != kNoSet) {
            if (pendingOlder != kNoSet) table.Insert(pendingOlder, p - 2);
            table.Insert(pendingNewer, p - 1);
            pendingOlder = pendingNewer = kNoSet;
          }
          table.Insert(set, p);
          p += best;
        }
        control >>= 1;
      }
    }
    if ((control >> 16) == 0) {
      destination[controlAt] = UInt8(control);
      destination[controlAt + 1] = UInt8(control >> 8);
      control = kFreshControl;
      controlAt = out;
      out += 2;
    }
  }
  while (control >> 16) control >>= 1;
  if (out == controlAt + 2) return SInt32(controlAt);  // a control word with no item after it
  destination[controlAt] = UInt8(control);
  destination[controlAt + 1] = UInt8(control >> 8);
  return SInt32(out);
}

SInt32 LZ3aDecode(const UInt8* source, UInt32 length, UInt8* destination, UInt32 capacity,
                  UInt32* work) {
  if (length < 4) return kLZ3aDamagedStream;
  if (source[0] == 1) {
    if (length - 4 > capacity) return kLZ3aDamagedStream;
    if (length > 4) std::memcpy(destination, source + 4, length - 4);
    return SInt32(length - 4);
  }
  PositionTable table{work};
  UInt32 in = 4, out = 0, control = 1, literals = 0;
  // Every item is checked against both ends: a damaged stream must not read
  // past its bytes or write past the destination. A copy's source is always
  // an earlier output position or the constant text, as only those go into
  // the table.
  while (in != length) {
    if (control == 1) {
      if (length - in < 3) return kLZ3aDamagedStream;  // a control word and at least one item
      control = 0x10000 | UInt32(source[in]) | (UInt32(source[in + 1]) << 8);
      in += 2;
    }
    if (control & 1) {
      if (length - in < 2) return kLZ3aDamagedStream;
      const UInt32 a = source[in], b = source[in + 1];
      in += 2;
      const UInt32 entry = ((a & 0xF0) << 4) | b, count = (a & 0x0F) + kShortestCopy;
      if (capacity - out < count) return kLZ3aDamagedStream;
      const UInt8* from = table.Bytes(entry, destination);
      // One byte at a time: a copy may overlap its own output, which repeats
      // a short pattern.
      for (UInt32 i = 0; i < count; ++i) destination[out + i] = from[i];
      const UInt32 p = out;
      out += count;
      if (literals >= 1) {
        table.Insert(SetOf(destination + p - literals), p - literals);
        if (literals == 2) table.Insert(SetOf(destination + p - 1), p - 1);
      }
      literals = 0;
      table.Insert(entry >> 3, p);
    } else {
      if (out == capacity) return kLZ3aDamagedStream;
      destination[out++] = source[in++];
      if (++literals == 3) {
        table.Insert(SetOf(destination + out - 3), out - 3);
        literals = 2;
      }
    }
    control >>= 1;
  }
  return SInt32(out);
}

SInt32 LZ3aCompress(const void* source, void* destination, SInt32 length) {
  if (length < 0) return paramErr;
  return WithWorkArea([&](UInt32* work) {
    return LZ3aEncode(static_cast<const UInt8*>(source), UInt32(length),
                      static_cast<UInt8*>(destination), work);
  });
}

SInt32 LZ3aExpand(const void* source, void* destination, SInt32 expected, SInt32 sourceLength) {
  if (expected < 0 || sourceLength < 0) return kLZ3aDamagedStream;
  return WithWorkArea([&](UInt32* work) {
    return LZ3aDecode(static_cast<const UInt8*>(source), UInt32(sourceLength),
                      static_cast<UInt8*>(destination), UInt32(expected), work);
  });
}

}  // namespace language::compression
