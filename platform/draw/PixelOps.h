// Pixels as the drawing layer's own files read and write them (not for use
// outside platform/draw): one view of a BitMap or PixMap, its pixel values,
// and the conversions between values, colours and inks.
//
// An ink value is a pixel value turned so that black is all ones and white
// is 0 at every depth: indexed values are their index (the standard tables
// put white first and black last), direct values are the complement of
// each component. The boolean transfer modes work on ink values, so "or"
// darkens and "bic" lightens alike at every depth.
#pragma once

#include "platform/draw/PixelTypes.h"
#include "platform/draw/QuickDraw.h"

namespace platform::draw {

struct PixelView {
  UInt8* base = nullptr;
  SInt32 rowBytes = 0;
  Rect bounds{0, 0, 0, 0};
  SInt16 depth = 1;
  CTabHandle table = nullptr;  // null: the standard table of the depth
  bool Direct() const { return depth >= 16; }
  SInt32 Width() const { return SInt32(bounds.right) - bounds.left; }
  SInt32 Height() const { return SInt32(bounds.bottom) - bounds.top; }
  UInt32 Mask() const { return depth >= 32 ? 0x00FFFFFFu : (1u << depth) - 1; }
};

// The view of a BitMap (rowBytes bit 15 clear: 1 bit) or PixMap; false for
// no bits or a depth this layer does not draw.
bool ViewOfBits(const BitMap* bits, PixelView* view);
// The view of a port's pixels; false for a port without pixels.
bool ViewOfPort(GrafPtr port, PixelView* view);

// The raw value of the pixel at column x, row y of the map (0-based from
// the bounds' top-left). 32 bits: x, red, green, blue as 0x00RRGGBB (the x
// byte is not read); 16 bits: 0x7FFF bits red, green, blue.
UInt32 ReadPixel(const PixelView& v, SInt32 x, SInt32 y);
void WritePixel(const PixelView& v, SInt32 x, SInt32 y, UInt32 value);

// Colours and values.
UInt32 PixelOfColor(const PixelView& v, const RGBColor& c);
RGBColor ColorOfPixel(const PixelView& v, UInt32 value);
inline UInt32 InkOfPixel(const PixelView& v, UInt32 value) {
  return v.Direct() ? (~value & v.Mask()) : value;
}
inline UInt32 PixelOfInk(const PixelView& v, UInt32 ink) {
  return v.Direct() ? (~ink & v.Mask()) : (ink & v.Mask());
}

// The colour table of an indexed view (its own or the standard one).
const ColorTable& TableOf(const PixelView& v);
// The entry nearest the colour: least sum of squared component differences,
// ties to the lower entry (through an inverse table kept per table seed).
UInt32 NearestIndex(const ColorTable& table, const RGBColor& c);

// A pixel map's record made with pixel memory from the platform's handles,
// erased to white; null (and MemError cNoMemErr) when it cannot be made.
// bounds in local coordinates. table null: the standard table of depth.
PixMapHandle NewPixelMap(const Rect& bounds, SInt16 depth, CTabHandle table);
// Frees the record, its pixels and its table.
void DisposePixelMap(PixMapHandle pm);
// Row bytes of a world's pixel map (16-byte aligned), computed in 64 bits;
// -1 when beyond kMaxRowBytes.
SInt64 WorldRowBytes(SInt64 width, SInt32 depth);

// The eight classic colour constants as colours (black for an unknown one).
RGBColor ClassicColor(SInt32 color);

// The colours the arithmetic and transparent modes read.
struct ModeColors {
  RGBColor fore;
  RGBColor back;
  RGBColor op;
  RGBColor hilite;
};
// The colour a copy in an arithmetic mode (32-39) or srcCopy leaves of a
// source and destination colour; false where the pixel is left alone
// (transparent's back colour, modes without a colour rule).
bool ModeColor(SInt16 mode, const RGBColor& src, const RGBColor& dst, const ModeColors& colors,
               RGBColor* out);
// The port's hilite colour (the system's unless it set one).
RGBColor HiliteOf(GrafPtr port);

}  // namespace platform::draw
