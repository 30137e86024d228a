// Test support: hand-built version 1 and 2 pictures, byte by byte, for the
// tests of the picture values, the opcode walker and the component-size
// correction. Every opcode is written with the documented record layout so
// the walker's offsets can be checked against the builder's.
#pragma once

#include <cstring>
#include <vector>

#include "platform/Endian.h"
#include "platform/MacTypes.h"
#include "platform/Memory.h"
#include "platform/draw/PictOpcodes.h"

namespace framework::test {

class PictBytes {
 public:
  // A version 2 picture: size word, frame, version opcode and the extended
  // header opcode (24 bytes).
  static PictBytes Version2(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
    PictBytes p;
    p.Word(0).Rect(top, left, bottom, right);
    p.Word(platform::pict::kVersion).Word(platform::pict::kVersion2);
    p.Word(platform::pict::kHeaderOp).Word(UInt16(-2)).Word(0).Long(72 << 16).Long(72 << 16);
    p.Rect(top, left, bottom, right).Long(0);
    return p;
  }
  // A version 1 picture: one-byte opcodes 0x11 0x01 after the frame.
  static PictBytes Version1(SInt16 bottom, SInt16 right) {
    PictBytes p;
    p.Word(0).Rect(0, 0, bottom, right).Byte(0x11).Byte(0x01);
    return p;
  }

  PictBytes& Byte(UInt8 b) {
    bytes.push_back(b);
    return *this;
  }
  PictBytes& Word(UInt16 w) { return Byte(UInt8(w >> 8)).Byte(UInt8(w)); }
  PictBytes& Long(UInt32 l) { return Word(UInt16(l >> 16)).Word(UInt16(l)); }
  PictBytes& Fill(SInt32 count, UInt8 value = 0) {
    bytes.insert(bytes.end(), size_t(count), value);
    return *this;
  }
  PictBytes& Rect(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
    return Word(UInt16(top)).Word(UInt16(left)).Word(UInt16(bottom)).Word(UInt16(right));
  }
  PictBytes& PadToEven() { return bytes.size() % 2 ? Byte(0) : *this; }

  // Clip region of a rectangle (size 10); a larger size word adds zeros.
  PictBytes& ClipRegion(UInt16 size = 10) {
    Word(platform::pict::kClipRgn).Word(size).Rect(0, 0, 10, 10);
    return Fill(size > 10 ? size - 10 : 0);
  }
  PictBytes& LongComment(UInt16 kind, UInt16 length) {
    return Word(platform::pict::kLongComment).Word(kind).Word(length).Fill(length, 0xCC);
  }
  // A DirectBitsRect (or DirectBitsRgn with a rectangular mask region) of
  // rows x columns 32-bit pixels; pack type 4 writes each row as a count
  // byte and that many bytes, pack type 1 the rows unpacked.
  PictBytes& DirectBits(SInt16 rows, SInt16 columns, SInt16 cmpSize, SInt16 packType = 4,
                        bool withRegion = false) {
    const SInt32 rowBytes = columns * 4;
    directBitsAt.push_back(SInt32(bytes.size()));
    Word(withRegion ? platform::pict::kDirectBitsRgn : platform::pict::kDirectBitsRect);
    Long(0x000000FF).Word(UInt16(0x8000 | rowBytes)).Rect(0, 0, rows, columns);
    Word(0).Word(UInt16(packType)).Long(0).Long(72 << 16).Long(72 << 16);
    Word(16).Word(32).Word(3).Word(UInt16(cmpSize)).Long(0).Long(0).Long(0);
    Rect(0, 0, rows, columns).Rect(0, 0, rows, columns).Word(0);
    if (withRegion) Word(10).Rect(0, 0, rows, columns);
    if (packType == 1) {
      Fill(rows * rowBytes, 0x11);
    } else {
      for (SInt16 r = 0; r < rows; ++r) {
        const SInt32 packed = 3 + r;  // rows of different lengths
        if (rowBytes > 250)
          Word(UInt16(packed));
        else
          Byte(UInt8(packed));
        Fill(packed, 0x22);
      }
    }
    return PadToEven();
  }
  // A BitsRect of rows x rowBytes unpacked bytes (row bytes below 8).
  PictBytes& BitsRect(SInt16 rows, SInt16 rowBytes) {
    Word(platform::pict::kBitsRect).Word(UInt16(rowBytes)).Rect(0, 0, rows, SInt16(rowBytes * 8));
    Rect(0, 0, rows, SInt16(rowBytes * 8)).Rect(0, 0, rows, SInt16(rowBytes * 8)).Word(0);
    return Fill(rows * rowBytes, 0x33).PadToEven();
  }
  PictBytes& End() {
    Word(platform::pict::kOpEndPic);
    platform::WriteBE16(bytes.data(), UInt16(bytes.size()));
    return *this;
  }

  // The offset of the component size of the n-th direct pixel map written.
  SInt32 ComponentSizeOffset(size_t n) const { return directBitsAt.at(n) + 38; }
  SInt16 ComponentSize(size_t n) const {
    return SInt16(platform::ReadBE16(bytes.data() + ComponentSizeOffset(n)));
  }

  // A new handle of the bytes (the caller disposes of it).
  Handle ToHandle() const {
    Handle h = NewHandle(Size(bytes.size()));
    if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
  }

  std::vector<UInt8> bytes;
  std::vector<SInt32> directBitsAt;
};

}  // namespace framework::test
