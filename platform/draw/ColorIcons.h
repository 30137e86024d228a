// Colour icons: the 'cicn' resource (platform/ColorIconResource.h) loaded
// into handles, for the toolbox's colour icon calls and the framework's
// VIcon. One loader for both: the resource's counts are checked before any
// allocation or copy, a one-bit colour image becomes 8 bits a pixel (a
// byte a pixel, indexing the icon's two-entry table), and a failed
// allocation leaves nothing behind.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/QuickDraw.h"

namespace platform::draw {

// A loaded colour icon's parts, each a new handle:
// - mask and image: a BitMap record (base address left null) followed by
//   the mask bits, resp. the one-bit image bits;
// - pixels: a PixMap record (base address null, pmTable the table below)
//   followed by the colour image's pixels;
// - table: the icon's own colour table.
struct ColorIconParts {
  Handle mask = nullptr;
  Handle image = nullptr;
  Handle pixels = nullptr;
  CTabHandle table = nullptr;
};

// Loads `size` bytes of 'cicn' data. paramErr for damaged data, memFullErr
// when an allocation fails; on any error nothing is allocated and *parts is
// left empty.
[[nodiscard]] OSErr LoadColorIconParts(const UInt8* data, SInt64 size, ColorIconParts* parts);
// Disposes of every part (the table too) and empties *parts.
void DisposeColorIconParts(ColorIconParts* parts);

// The 'cicn' resource of an image with its opacity (a byte a pixel, as
// DecodePngWithAlpha gives it): 8-bit indexed pixels over a table of the
// image's colours, the mask where the opacity is 128 or more, the one-bit
// image where a masked pixel is darker than mid-grey. paramErr for an empty
// image, one wider or taller than kLargestColorIcon, more than 256 colours
// or an opacity plane of another size. What LoadColorIconParts reads back.
inline constexpr SInt32 kLargestColorIcon = 256;
[[nodiscard]] OSErr EncodeColorIcon(const RGBImage& image, const std::vector<UInt8>& alpha,
                                    std::vector<UInt8>* out);

// The records at the front of the parts' handles, and the bits after them.
BitMap* ColorIconBitMap(Handle part);
PixMap* ColorIconPixMap(Handle part);
UInt8* ColorIconBits(Handle maskOrImage);
UInt8* ColorIconPixelBits(Handle pixels);
inline constexpr Size kColorIconBitMapPart = Size(sizeof(BitMap));
inline constexpr Size kColorIconPixMapPart = Size(sizeof(PixMap));

}  // namespace platform::draw

// The toolbox's colour icon in memory: the colour image's PixMap, the mask
// and one-bit image BitMaps, the handle of the colour image's pixels, then
// the mask bits followed by the one-bit image bits.
struct CIcon {
  PixMap iconPMap;
  BitMap iconMask;
  BitMap iconBMap;
  Handle iconData;
  SInt16 iconMaskData[1];
};
using CIconPtr = CIcon*;
using CIconHandle = CIconPtr*;

// The 'cicn' of that id from the resource chain, loaded into a new colour
// icon; null when there is none, it is damaged, or memory is short
// (ResError or MemError says which).
CIconHandle GetCIcon(SInt16 iconID);
// The same for `size` bytes of 'cicn' data the caller holds (a resource
// already copied): null when they are damaged or memory is short (MemError
// says which).
CIconHandle NewCIconFromData(const UInt8* data, SInt64 size);
// Draws the icon into the current port, scaled to `r`, through its mask
// and its colour table (the port's fore and back colours black and white
// keep its colours).
void PlotCIcon(const Rect* r, CIconHandle icon);
// Disposes of the icon, its pixels and its colour table.
void DisposeCIcon(CIconHandle icon);
