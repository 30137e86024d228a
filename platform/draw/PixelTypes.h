// The records of pixels: bit maps, pixel maps, colour tables, patterns and
// polygons, with the toolbox's field names and order. They are plain
// host-order records that no one stores; pictures and resources carry their
// own byte layouts and convert on the way in and out.
//
// Pixel formats. Depths 1, 2, 4 and 8 are indexed through a colour table,
// most significant bits leftmost within a byte. A 16-bit pixel is x-5-5-5
// (red, green, blue), big-endian. A 32-bit pixel is four bytes x, red,
// green, blue in that order in memory on every host, so code that reads
// pixels as bytes reads the same everywhere.
#pragma once

#include "platform/MacTypes.h"
#include "platform/TransferModes.h"

struct Pattern {
  UInt8 pat[8];  // one byte a row, most significant bit leftmost
};

// rowBytes of a BitMap or PixMap: the low 14 bits count bytes; bit 15 says
// the record is a PixMap; bit 14 is kept for the toolbox's own use.
inline constexpr UInt16 kPixMapRowBytesFlag = 0x8000;
inline constexpr UInt16 kRowBytesFlag14 = 0x4000;
inline constexpr UInt16 kRowBytesMask = 0x3FFF;
// The largest row a pixel map may have: wider worlds are refused.
inline constexpr SInt32 kMaxRowBytes = 0x3FFE;

namespace platform::draw {
// Bytes of one row of width pixels at depth bits, rounded up to a whole byte
// and then to a multiple of alignment (1 leaves it). In 64 bits, so wide rows
// at deep depths neither wrap nor turn negative; callers check the depth and
// the limits they hold to.
constexpr SInt64 AlignedRowBytes(SInt64 width, SInt32 depth, SInt32 alignment) {
  const SInt64 bytes = (width * depth + 7) >> 3;
  return (bytes + alignment - 1) / alignment * alignment;
}
}  // namespace platform::draw

struct BitMap {
  Ptr baseAddr;
  SInt16 rowBytes;
  Rect bounds;
};
using BitMapPtr = BitMap*;
using BitMapHandle = BitMap**;

struct ColorSpec {
  SInt16 value;
  RGBColor rgb;
};

// ctSize is the number of entries less one. The entries follow the header
// in the same block (ctTable is their start).
struct ColorTable {
  SInt32 ctSeed;
  SInt16 ctFlags;
  SInt16 ctSize;
  ColorSpec ctTable[1];
};
using CTabPtr = ColorTable*;
using CTabHandle = CTabPtr*;

// pixelType of a PixMap.
enum : SInt16 { kIndexedPixelType = 0, RGBDirect = 16 };

// Starts with the fields of a BitMap, so a PixMap passes where a BitMap is
// asked for (rowBytes bit 15 tells them apart).
struct PixMap {
  Ptr baseAddr;
  SInt16 rowBytes;
  Rect bounds;
  SInt16 pmVersion;
  SInt16 packType;
  SInt32 packSize;
  Fixed hRes;
  Fixed vRes;
  SInt16 pixelType;
  SInt16 pixelSize;
  SInt16 cmpCount;
  SInt16 cmpSize;
  OSType pixelFormat;
  CTabHandle pmTable;
  void* pmExt;
};
using PixMapPtr = PixMap*;
using PixMapHandle = PixMap**;

// A pixel pattern: patType 0 is a plain 8 x 8 pattern (pat1Data), coloured
// through the port's colours; patType 1 is a full-colour pattern whose
// pixels are patMap's (a pixel map with pixels of its own; patData unused).
enum : SInt16 { kOldPixPat = 0, kFullColorPixPat = 1 };
struct PixPat {
  SInt16 patType;
  PixMapHandle patMap;
  Handle patData;
  Handle patXData;
  SInt16 patXValid;
  Handle patXMap;
  Pattern pat1Data;
};
using PixPatPtr = PixPat*;
using PixPatHandle = PixPat**;

// A polygon: its size in bytes (the header and the points), its bounds and
// its vertices.
struct MacPolygon {
  SInt16 polySize;
  Rect polyBBox;
  Point polyPoints[1];
};
using PolyPtr = MacPolygon*;
using PolyHandle = PolyPtr*;

// The eight classic colours of ForeColor and BackColor.
enum : SInt32 {
  whiteColor = 30,
  blackColor = 33,
  yellowColor = 69,
  magentaColor = 137,
  redColor = 205,
  cyanColor = 273,
  greenColor = 341,
  blueColor = 409,
};

// The flags of NewGWorld and UpdateGWorld.
using GWorldFlags = UInt32;
enum : GWorldFlags {
  pixelsPurgeable = 1,
  noNewDevice = 2,
  useTempMem = 4,
  keepLocal = 8,
};
