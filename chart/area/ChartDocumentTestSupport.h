// Chart documents written by hand for the reader's tests and the fuzz
// target's seeds: every field placed one by one, in the file's order or in
// the byte-reversed order (16- and 32-bit fields turned around; bytes,
// packed colours, data kinds and extended reals as stored).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/X80Conversions.h"
#include "platform/MacTypes.h"

namespace chart::doctest {

// A fixed-size record whose fields are put at their offsets.
class Record {
 public:
  Record(size_t size, bool reversed) : bytes(size, 0), reversed_(reversed) {}
  Record& U8(size_t at, UInt8 v) {
    bytes.at(at) = v;
    return *this;
  }
  Record& S16(size_t at, SInt32 v) {
    Put(at, UInt32(v), 2);
    return *this;
  }
  Record& S32(size_t at, SInt32 v) {
    Put(at, UInt32(v), 4);
    return *this;
  }
  // Bytes taken as stored in either order (colours, kinds, patterns).
  Record& Raw(size_t at, std::vector<UInt8> v) {
    std::memcpy(bytes.data() + at, v.data(), v.size());
    return *this;
  }
  Record& Real(size_t at, double d) {
    extended80 x;
    DoubleToX80(d, &x);
    std::memcpy(bytes.data() + at, x.bytes, 10);
    return *this;
  }
  // A paint: kind 1 with a shade (converted), kind 2 with a pattern (not).
  Record& Paint(size_t at, UInt8 kind, std::vector<UInt8> color, SInt32 shade) {
    U8(at, kind);
    Raw(at + 2, color);
    if (kind == 1) S16(at + 6, shade);
    if (kind == 2) Raw(at + 6, {0xAA, 0x55, 0xAA, 0x55, 0x0F, 0xF0, 0x01, 0x80});
    return *this;
  }
  Record& Pen(size_t at, UInt8 kind, std::vector<UInt8> color, SInt32 shade, SInt32 width) {
    Paint(at, kind, color, shade);
    return S16(at + 14, width);
  }
  std::vector<UInt8> bytes;

 private:
  void Put(size_t at, UInt32 v, int width) {
    for (int k = 0; k < width; ++k) {
      const int shift = reversed_ ? 8 * k : 8 * (width - 1 - k);
      bytes.at(at + size_t(k)) = UInt8(v >> shift);
    }
  }
  bool reversed_;
};

// A stream of fields.
class Stream {
 public:
  explicit Stream(bool reversed) : reversed_(reversed) {}
  Stream& U8(UInt8 v) {
    bytes.push_back(v);
    return *this;
  }
  Stream& S16(SInt32 v) { return Append(Record(2, reversed_).S16(0, v).bytes); }
  Stream& S32(SInt32 v) { return Append(Record(4, reversed_).S32(0, v).bytes); }
  Stream& Raw(const std::vector<UInt8>& v) { return Append(v); }
  Stream& Real(double d) { return Append(Record(10, reversed_).Real(0, d).bytes); }
  Stream& Blob(const std::string& text) {
    S32(SInt32(text.size()));
    return Append(std::vector<UInt8>(text.begin(), text.end()));
  }
  Stream& NoBlob() { return S32(-1); }
  Stream& Append(const std::vector<UInt8>& v) {
    bytes.insert(bytes.end(), v.begin(), v.end());
    return *this;
  }
  bool reversed() const { return reversed_; }
  std::vector<UInt8> bytes;

 private:
  bool reversed_;
};

inline const std::vector<UInt8> kRed = {0x00, 0x00, 0x00, 0xFF};
inline const std::vector<UInt8> kBlue = {0x00, 0xFF, 0x00, 0x00};

// The chart data of a 2D column chart: two series of real values, two text
// categories, an integer title table, no private data.
// privateData: the type's saved options (empty: none, written -1).
inline void AppendChartData(Stream& s, SInt32 version, size_t firstPart = 226,
                            const std::string& privateData = "") {
  const bool r = s.reversed();
  s.U8(1);  // 2D
  Record head(226, r);
  head.U8(0, 2).U8(2, 1).S32(4, 0);
  for (int k = 0; k < 12; ++k) head.S16(8 + 2 * size_t(k), 10 * k);
  head.S16(36, 3).S16(38, 1).S16(40, 2).S16(42, 4);
  head.Real(48, 0).Real(58, 100).Real(68, -20).Real(78, 120).Real(90, 0.5).Real(102, 25);
  head.Real(112, 1.25).S16(88, 1).S16(100, 2).S32(122, 2);
  s.S16(SInt32(firstPart));
  std::vector<UInt8> first = head.bytes;
  first.resize(firstPart, 0);
  s.Raw(first);
  Record legend(64, r);
  legend.U8(0, 1).S16(6, 5).S16(8, 6).S16(10, 7).S16(12, 8);
  legend.Pen(14, 1, kRed, 10000, 256).Paint(30, 2, kBlue, 0);
  legend.S16(44, 9).S16(46, 10).S16(48, 11).S16(54, 3).S16(56, 4).S16(58, 12);
  s.S16(64).Raw(legend.bytes);
  // Series styles (the legend's entries).
  s.S16(2);
  for (int k = 0; k < 2; ++k) {
    s.Raw(Record(14, r).Paint(0, 1, k ? kBlue : kRed, 2500 * (k + 1)).bytes);
    if (version == 7) s.Raw(std::vector<UInt8>(16, 0xEE));
    s.U8(UInt8(k));
    if (k == 0)
      s.NoBlob();
    else
      s.Blob("North");
  }
  s.S16(1).Raw(Record(14, r).Paint(0, 1, kRed, 10000).bytes);      // fills
  s.S16(1).Raw(Record(16, r).Pen(0, 1, kBlue, 10000, 512).bytes);  // lines
  s.S16(1).S16(0).NoBlob();                                        // one series
  s.S16(1).S16(10).S32(2).Real(1.5).Real(-2.25);                   // its reals
  s.S16(2).S16(6).S32(2).Blob("Q1").Blob("Q2");                    // categories
  s.S16(8).S16(2).S32(1).S16(7);                                   // titles
  // The 2D part.
  s.U8(1).S16(40).S16(30);
  s.Raw(Record(16, r).Pen(0, 1, kRed, 10000, 1024).bytes);
  s.Raw(Record(14, r).Paint(0, 1, kBlue, 4000).bytes);
  s.Real(3.5).S16(2);
  s.S16(0);  // value label fills
  s.S16(1).Raw(Record(10, r).S16(0, 3).S16(2, 9).S16(4, 1).Raw(6, kBlue).bytes);
  s.Raw({1, 2, 3, 0, 0, 0, 0, 0, 0, 0}).NoBlob();
  for (int k = 0; k < 2; ++k) {
    Record axis(30, r);
    axis.U8(0, 1).U8(1, 3).Pen(2, 1, kRed, 10000, 256).S16(18, 2);
    axis.S16(20, 1).S16(22, 2).S16(24, 3).S16(26, 4).U8(28, 0).U8(29, 1);
    s.Raw(axis.bytes);
  }
  for (int k = 0; k < 4; ++k)
    s.Raw(Record(18, r).U8(0, UInt8(k & 1)).Pen(2, 1, kBlue, 10000, 128).bytes);
  for (int k = 0; k < 2; ++k) {
    s.Raw(Record(26, r)
              .U8(0, 1)
              .S16(2, 1)
              .S16(4, 9)
              .S16(6, 0)
              .S16(18, 1)
              .S16(20, 2)
              .S16(22, 3)
              .S16(24, 4)
              .bytes);
    if (k == 0)
      s.NoBlob();
    else
      s.Blob("#,##0");
  }
  for (int k = 0; k < 2; ++k) {
    s.Raw(Record(26, r).U8(0, 2).U8(1, 1).S16(2, 1).S16(4, 12).S16(18, 5).S16(24, 6).bytes);
    s.NoBlob();
    s.Blob(k ? "Values" : "Quarters");
  }
  if (privateData.empty())
    s.NoBlob();  // no private data
  else
    s.Blob(privateData);
}

// The chart data of a 3D column chart without data: its view, walls,
// projection, axes, grids, axis labels and titles.
inline void AppendChartData3D(Stream& s) {
  const bool r = s.reversed();
  s.U8(0);  // 3D
  Record head(226, r);
  head.U8(0, 100).S16(8, 0).S16(10, 0).S16(12, 120).S16(14, 160).S32(122, 2).Real(112, 2);
  s.S16(226).Raw(head.bytes);
  s.S16(64).Raw(Record(64, r).S16(6, 1).Pen(14, 1, kRed, 10000, 256).bytes);
  s.S16(0).S16(0).S16(0).S16(0);         // styles, fills, lines, series
  s.S16(2).S16(6).S32(0);                // no categories
  s.S16(8).S16(2).S32(0);                // no titles
  s.S32(45).S32(30).S16(2).U8(1).U8(0);  // view angles, face style series, ticks
  for (int k = 0; k < 3; ++k) {
    s.Raw(Record(16, r).Pen(0, 1, kBlue, 10000, 256 * (k + 1)).bytes);
    s.Raw(Record(14, r).Paint(0, 1, kRed, 1000 * (k + 1)).bytes);
  }
  for (int k = 0; k < 34; ++k) s.S32(0x10000 * k - 7);
  for (int k = 0; k < 3; ++k) {
    Record axis(30, r);
    axis.U8(0, 1)
        .Pen(2, 1, kRed, 10000, 512)
        .S16(18, k)
        .S16(20, 1)
        .S16(22, 2)
        .S16(24, 3)
        .S16(26, 4);
    s.Raw(axis.bytes);
  }
  for (int k = 0; k < 6; ++k) s.Raw(Record(18, r).U8(0, 1).Pen(2, 1, kBlue, 10000, 128).bytes);
  for (int k = 0; k < 3; ++k) {
    s.Raw(Record(26, r).U8(0, 1).S16(2, 1).S16(4, 9).S16(18, 1).S16(24, 4).bytes);
    s.NoBlob();
  }
  for (int k = 0; k < 3; ++k) {
    s.Raw(Record(26, r).U8(0, 2).S16(2, 1).S16(4, 12).S16(20, 7).bytes);
    s.Blob("0.0");
    s.Blob(k == 2 ? "Series" : "Axis");
  }
  s.NoBlob();
}

// A document of one 3D chart and nothing else.
inline std::vector<UInt8> HandWritten3DDocument(bool reversed) {
  const bool r = reversed;
  Stream s(r);
  s.Raw(r ? std::vector<UInt8>{'C', 'D', 'T', 'C'} : std::vector<UInt8>{'C', 'T', 'D', 'C'});
  s.S32(9).S16(1).S16(0).S16(0);
  s.S32(762).Raw(Record(762, r).S16(119, 100).bytes).S16(0);
  s.S16(1).S32(34).Raw(Record(34, r).U8(0, 3).S32(4, 7).S32(12, 61440).S32(24, 81920).bytes);
  AppendChartData3D(s);
  s.S16(0);
  return s.bytes;
}

// A whole document: settings, print record, a rectangle, a polygon, a
// group of a line and a picture, a chart, and a link naming the
// rectangle and the picture inside the group.
inline std::vector<UInt8> HandWrittenDocument(bool reversed, SInt32 version = 9,
                                              SInt32 printLength = 120,
                                              const std::string& privateData = "") {
  const bool r = reversed;
  Stream s(r);
  s.Raw(r ? std::vector<UInt8>{'C', 'D', 'T', 'C'} : std::vector<UInt8>{'C', 'T', 'D', 'C'});
  s.S32(version).S16(1).S16(0).S16(0);
  Record settings(762, r);
  settings.S16(1, 2048).S16(3, 10).S16(5, 20).S32(7, -4096).S32(11, 8192).S32(15, 0x10000);
  settings.S32(19, 0x400000).S32(23, 0x400000).U8(27, 1).S32(61, 600000).S32(65, 800000);
  settings.S32(69, 100).S32(73, 0).S32(77, 0).S32(81, 200).U8(89, 1).U8(93, 1).S16(119, 2);
  settings.S16(123, 3).S16(125, 12).S16(127, 1).Raw(129, kBlue).Pen(133, 1, kRed, 10000, 1024);
  settings.Paint(149, 1, kBlue, 5000).S32(163, 4096).S32(169, -1).S16(173, 5).S32(175, 6);
  settings.S32(179, 7).S16(183, 8).S16(209, 9).Raw(467, {1, 2, 3, 4, 5, 6, 7, 8}).S32(739, 10);
  settings.S32(751, 11);
  s.S32(762).Raw(settings.bytes);
  s.S16(printLength);
  if (printLength == 120) {
    Record print(120, r);
    print.S16(0, 3).S16(2, 1).S16(4, 72).S16(6, 72).S16(8, 0).S16(10, 0).S16(12, 734).S16(14, 576);
    print.S16(16, -18).S16(18, -18).S16(20, 774).S16(22, 594).S16(32, 2).S16(44, 9).S16(52, 12);
    print.Raw(60, {0x12, 0x34, 0x56, 0x78});
    s.Raw(print.bytes);
  }
  s.S16(4);
  // A rectangle.
  Record rect(64, r);
  rect.U8(0, 5).U8(2, 0x20).S32(4, 101).S32(8, -5).S32(12, 40960).S32(16, 1024).S32(20, 0);
  rect.S32(24, 30720).S16(28, 0).Pen(30, 1, kRed, 10000, 1024).Paint(46, 2, kBlue, 0).S32(60, 2048);
  s.S32(64).Raw(rect.bytes);
  // A polygon of three points.
  Record poly(64, r);
  poly.U8(0, 6).S32(4, 102).S32(12, 20480).S32(24, 20480).Pen(30, 1, kBlue, 5000, 512);
  poly.Paint(46, 1, kRed, 10000);
  s.S32(64).Raw(poly.bytes).S16(3).S32(0).S32(0).S32(20480).S32(10240).S32(0).S32(20480);
  // A group of a line and a picture.
  s.S32(34).Raw(Record(34, r).U8(0, 9).S32(4, 103).S32(12, 8192).S32(24, 8192).bytes).S16(2);
  Record line(64, r);
  line.U8(0, 8).S32(4, 104).Pen(30, 1, kRed, 10000, 2048).U8(46, 1).U8(47, 2);
  line.S32(48, 0).S32(52, 0).S32(56, 8192).S32(60, 8192);
  s.S32(64).Raw(line.bytes);
  s.S32(62).Raw(Record(62, r).U8(0, 2).S32(4, 105).U8(52, 1).U8(53, 2).bytes);
  s.Raw(Record(4, r).S32(0, 12).bytes);
  s.Raw(Record(12, r)
            .S16(0, 12)
            .S16(2, 0)
            .S16(4, 0)
            .S16(6, 16)
            .S16(8, 16)
            .Raw(10, {0x00, 0xFF})
            .bytes);
  // A chart.
  s.S32(34).Raw(Record(34, r).U8(0, 3).S32(4, 106).S32(12, 61440).S32(24, 81920).bytes);
  AppendChartData(s, version, 226, privateData);
  // One link.
  s.S16(1).Raw({'P', 'I', 'C', 'T', 5, 'S', 'a', 'l', 'e', 's'}).Raw(std::vector<UInt8>(26, 0));
  s.S16(2).S32(101).S32(105);
  return s.bytes;
}

}  // namespace chart::doctest
