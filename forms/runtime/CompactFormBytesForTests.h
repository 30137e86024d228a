// Compact forms written byte by byte for tests and the fuzz target's seeds,
// after the item tables of docs/formats/compact-form.md. Header only.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace forms::test {

// A compact form being written: big-endian words, padded strings.
struct Bytes {
  std::vector<UInt8> b;
  Bytes& U8(UInt8 v) {
    b.push_back(v);
    return *this;
  }
  Bytes& W(SInt32 v) {
    b.push_back(UInt8(UInt32(v) >> 8));
    b.push_back(UInt8(v));
    return *this;
  }
  Bytes& L(SInt32 v) { return W(SInt32(UInt32(v) >> 16)).W(v & 0xFFFF); }
  Bytes& Rect4(SInt16 t, SInt16 l, SInt16 bo, SInt16 r) { return W(t).W(l).W(bo).W(r); }
  Bytes& Zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  // Length byte, characters, a pad byte when the total is odd.
  Bytes& PStr(const std::string& s) {
    U8(UInt8(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    if (b.size() & 1) b.push_back(0);
    return *this;
  }
  Bytes& Raw(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    if (b.size() & 1) b.push_back(0);
    return *this;
  }
  Bytes& Step(UInt8 opcode) { return U8(opcode).U8(0); }
  Bytes& Append(const Bytes& o) {
    b.insert(b.end(), o.b.begin(), o.b.end());
    return *this;
  }
};

inline Bytes FormHead(SInt16 pages) { return Bytes().U8(13).U8(0).W(pages); }

// Shape body: rectangle, pens, the two bytes, patterns, colour indexes.
inline Bytes ShapeItem(UInt8 opcode, SInt16 t, SInt16 l, SInt16 bo, SInt16 r, SInt16 penW = 1,
                       SInt16 penH = 1) {
  Bytes s;
  s.Step(opcode).Rect4(t, l, bo, r).W(penW).W(penH).U8(0x55).U8(0x66);
  for (int i = 0; i < 16; ++i) s.U8(UInt8(0xA0 + i));
  return s.W(3).W(1000);
}

// A field: the 28-byte body, a format, optional parts.
inline Bytes FieldItem(UInt8 maskChoice, const std::string& format, bool tipValue,
                       const Bytes* extra) {
  Bytes s;
  s.Step(1)
      .Rect4(10, 20, 30, 120)
      .U8(1)
      .U8(0xEE)
      .W(3)
      .W(9)
      .W(7)
      .U8(0x11)
      .U8(2)
      .U8(maskChoice)
      .U8(1)
      .U8(1)
      .U8(0x22)
      .W(2)
      .W(5)
      .W(123)
      .PStr(format);
  if (tipValue) s.W(-2).W(77);
  if (extra) {
    s.W(1).Append(*extra);
  } else {
    s.W(0);
  }
  return s;
}

inline Bytes VariableItem(const std::string& name, UInt8 displayKind, SInt16 fontSize,
                          UInt8 maskChoice, const std::string& format, SInt16 top = 0,
                          SInt16 bottom = 20, SInt16 font = 3, SInt16 methodId = 321) {
  Bytes s;
  s.Step(9).Rect4(top, 5, bottom, 50).U8(UInt8(name.size()));
  for (size_t i = 0; i < 11; ++i) s.U8(i < name.size() ? UInt8(name[i]) : 0);
  s.W(font)
      .U8(2)
      .U8(0)
      .W(fontSize)
      .U8(0x33)
      .U8(1)
      .W(4)
      .W(6)
      .U8(displayKind)
      .U8(12)
      .W(methodId)
      .U8(1)
      .U8(maskChoice)
      .U8('K')
      .U8(16)
      .W(0x0100)
      .PStr(format)
      .W(0);
  return s;
}

inline Bytes TextItem(UInt8 opcode, const std::string& text) {
  Bytes s;
  s.Step(opcode).Rect4(1, 2, 3, 4);
  for (int i = 0; i < 8; ++i) s.U8(UInt8(0x40 + i));
  s.U8(1).U8(0).W(4).W(10).W(2).W(1).W(7).W(SInt16(text.size())).Raw(text);
  return s;
}

// A form of every kind on two pages: a field with a tip value and an extra
// record, a variable, a static text, a group of two scrollable areas; a
// picture, a subform, a matrix, a group box and a line.
inline Bytes SampleForm() {
  Bytes extra;
  extra.W(3).Zeros(66).PStr("#");
  return FormHead(2)
      .Append(FieldItem(0, "###", true, &extra))
      .Append(VariableItem("v1", 2, 12, 0, "x"))
      .Append(TextItem(5, "Label"))
      .Step(18)
      .Rect4(0, 0, 100, 100)
      .Append(VariableItem("a1", 6, 9, 0, ""))
      .Append(VariableItem("a2", 6, 12, 0, ""))
      .Step(0)
      .Step(0)
      .Append(Bytes().Step(10).Rect4(0, 0, 5, 5).L(3).U8(1).U8(2).U8(3).U8(0))
      .Append(Bytes().Step(11).Rect4(0, 0, 50, 50).Zeros(40))
      .Append(Bytes().Step(19).Rect4(0, 0, 5, 5).Zeros(30))
      .Append(TextItem(20, "Box"))
      .Append(ShapeItem(6, 0, 0, 0, 9))
      .Step(0);
}

}  // namespace forms::test
