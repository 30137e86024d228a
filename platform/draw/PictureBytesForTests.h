// Pictures written byte by byte, for tests and fuzz seeds that need a
// picture no recorder would make (version 1, reserved opcodes, damaged
// data, every stored form of pixels).
#pragma once

#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/Endian.h"
#include "platform/MacTypes.h"
#include "platform/Memory.h"

namespace platform::test {

class PictBuilder {
 public:
  // A picture of the frame: version 2 with a header of version -1, or -2
  // with `headerSrc` as the header's source rectangle when it is not empty;
  // version 1 with its one-byte version opcode.
  explicit PictBuilder(const Rect& frame, int version = 2, const Rect& headerSrc = Rect{0, 0, 0, 0})
      : version_(version) {
    W(0).RectOf(frame);
    if (version == 1) {
      B(0x11).B(0x01);
      return;
    }
    W(0x0011).W(0x02FF).W(0x0C00);
    if (headerSrc.right > headerSrc.left) {
      W(0xFFFE).W(0).L(0x00900000).L(0x00900000).RectOf(headerSrc).L(0);
    } else {
      W(0xFFFF).W(0xFFFF);
      for (SInt16 v : {frame.left, frame.top, frame.right, frame.bottom}) W(UInt16(v)).W(0);
      L(0);
    }
  }
  // An opcode: a byte in version 1; a word on an even offset in version 2.
  PictBuilder& Op(UInt16 op) {
    if (version_ == 1) return B(UInt8(op));
    if (bytes_.size() % 2 != 0) B(0);
    return W(op);
  }
  PictBuilder& B(UInt8 v) {
    bytes_.push_back(v);
    return *this;
  }
  PictBuilder& W(UInt16 v) { return B(UInt8(v >> 8)).B(UInt8(v)); }
  PictBuilder& L(UInt32 v) { return W(UInt16(v >> 16)).W(UInt16(v)); }
  PictBuilder& RectOf(const Rect& r) {
    return W(UInt16(r.top)).W(UInt16(r.left)).W(UInt16(r.bottom)).W(UInt16(r.right));
  }
  PictBuilder& Rgb(const RGBColor& c) { return W(c.red).W(c.green).W(c.blue); }
  PictBuilder& Raw(std::initializer_list<UInt8> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  PictBuilder& Raw(const std::vector<UInt8>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A count byte and the text.
  PictBuilder& Text(std::string_view s) {
    B(UInt8(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  // 0x002C: the picture's family number `id` and the name it stands for.
  PictBuilder& FontName(UInt16 id, std::string_view name) {
    Op(0x002C).W(UInt16(3 + name.size())).W(id);
    return Text(name);
  }
  // 0x009A (or 0x009B with a rectangular mask) up to its rows: direct
  // pixels of the bounds (source rectangle the bounds) at 16 or 32 bits,
  // row bytes the pixels' own.
  PictBuilder& Direct(const Rect& bounds, SInt16 pixelSize, SInt16 packType, SInt16 cmpCount,
                      const Rect& dst, const Rect* mask = nullptr) {
    const auto rowBytes = UInt16((bounds.right - bounds.left) * pixelSize / 8);
    Op(mask ? 0x009B : 0x009A).L(0xFF).W(UInt16(0x8000 | rowBytes)).RectOf(bounds);
    W(0).W(UInt16(packType)).L(0).L(0x00480000).L(0x00480000).W(16).W(UInt16(pixelSize));
    W(UInt16(cmpCount)).W(pixelSize == 16 ? 5 : 8).L(0).L(0).L(0);
    RectOf(bounds).RectOf(dst).W(0);
    if (mask) W(10).RectOf(*mask);
    return *this;
  }
  // 0x8200 of the codec, its source rectangle placed by an identity matrix.
  PictBuilder& Compressed(UInt32 codec, const Rect& placed) {
    std::vector<UInt8> d;
    PictBuilder inner(version_);
    inner.W(0);
    for (UInt32 m : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) inner.L(m);
    inner.L(0).RectOf(Rect{0, 0, 0, 0}).W(0).RectOf(placed).L(0).L(0);
    inner.L(86).L(codec).Raw(std::vector<UInt8>(78, 0));
    Op(0x8200).L(UInt32(inner.bytes_.size()));
    return Raw(inner.bytes_);
  }
  // The bytes with the end opcode and the size word.
  std::vector<UInt8> Bytes() {
    std::vector<UInt8> out = bytes_;
    if (version_ == 1) {
      out.push_back(0xFF);
    } else {
      if (out.size() % 2 != 0) out.push_back(0);
      out.push_back(0x00);
      out.push_back(0xFF);
    }
    WriteBE16(out.data(), UInt16(out.size()));
    return out;
  }
  // In a handle the caller owns.
  Handle Done() { return ToHandle(Bytes()); }
  // Without the end opcode, as a damaged picture would end.
  Handle Cut() {
    std::vector<UInt8> out = bytes_;
    WriteBE16(out.data(), UInt16(out.size()));
    return ToHandle(out);
  }

 private:
  explicit PictBuilder(int version) : version_(version) {}
  static Handle ToHandle(const std::vector<UInt8>& bytes) {
    Handle h = nullptr;
    (void)PtrToHand(bytes.data(), &h, Size(bytes.size()));
    return h;
  }
  int version_;
  std::vector<UInt8> bytes_;
};

}  // namespace platform::test
