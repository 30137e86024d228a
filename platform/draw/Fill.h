// The one fill primitive of the drawing layer: every shape, frame, line and
// erase ends here as a set of pixel runs or a region, painted with an ink
// in a transfer mode.
//
// Clipping is always the port's clip region, its rectangle, its visible
// region and its pixel map's bounds. Coordinates are the port's local ones.
// An ink is a 1-bit 8 x 8 pattern coloured through the port's fore colour
// (ones) and back colour (zeros), a pixel pattern, or the inversion of
// every pixel value. Patterns are aligned to the port's local origin: the
// pixel at local h, v takes bit (h & 7) of row (v & 7).
//
// Modes are those of PixelTypes.h. Pattern modes 8-15 and source modes 0-7
// paint the same (mode & 7: copy, or, xor, bic and their not-forms), as bit
// operations on pixel values: on indexed pixels the index bits, on direct
// pixels each component's bits taken so that black is all ones (white is
// 0), as the standard tables have it for indices. Arithmetic modes 32-39,
// hilite 50 and grayishTextOr 49 work as CopyBits does; modes 16-31 paint
// nothing; ditherCopy 64 is srcCopy.
#pragma once

#include <cstddef>

#include "platform/draw/QuickDraw.h"

namespace platform::draw {

// A run of pixels [left, right) on row y.
struct Span {
  SInt32 y;
  SInt32 left;
  SInt32 right;
};

struct Ink {
  enum class Kind : UInt8 { kPattern, kPixPat, kInvert };
  Kind kind = Kind::kPattern;
  Pattern pattern{};              // kPattern
  PixPatHandle pixPat = nullptr;  // kPixPat: a full-colour one (patType 1); patType 0 is
                                  // taken as its pat1Data
};

// The pen's ink (its pixel pattern when one is set, else its pattern), the
// background's, a plain pattern's, and the inversion.
Ink PenInk(CGrafPtr port);
Ink BackInk(CGrafPtr port);
Ink PatternInk(const Pattern& pat);
Ink PixPatInk(PixPatHandle pp);
Ink InvertInk();

// The mode an invert paints in: hilite (50) when the hilite mode byte's
// bit 7 is clear, which this call then sets again; else patXor.
SInt16 TakeInvertMode();

// Paints the runs. Runs may come in any order but must not overlap (an
// overlap would be painted twice, which xor modes undo).
void FillSpans(CGrafPtr port, const Span* spans, std::size_t count, const Ink& ink, SInt16 mode);
// A mask of pixels as rows of bits: column x of row y is set when bit
// (x - left) % 64 of word (x - left) / 64 of row y - top is; rows lie
// `words` words apart. Bits from `width` on are not read.
struct BitMask {
  SInt32 left = 0;
  SInt32 top = 0;
  SInt32 width = 0;
  SInt32 height = 0;
  SInt32 words = 0;
  const UInt64* bits = nullptr;
};

// Paints the mask's set pixels as FillSpans paints the same pixels given as
// runs: the way for text, whose ink is many short runs.
void FillBitMask(CGrafPtr port, const BitMask& mask, const Ink& ink, SInt16 mode);
// Paints the region (local coordinates).
void FillRegion(CGrafPtr port, RgnHandle rgn, const Ink& ink, SInt16 mode);
// Paints the rectangle; an empty one paints nothing.
void FillRect(CGrafPtr port, const Rect& r, const Ink& ink, SInt16 mode);

// The region every drawing call of the port is clipped to now: where its
// clip region, port rectangle, visible region and pixel map bounds meet, in
// local coordinates.
// Empty for a port without pixels. The caller disposes of it.
RgnHandle NewDrawingClip(CGrafPtr port);

}  // namespace platform::draw
