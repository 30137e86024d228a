// Glyph images and the painting of text (library-internal: the text
// bottleneck calls it; callers draw through DrawText and its kin).
//
// Two sources behind one path: the bundled DejaVu faces through FreeType,
// rendered monochrome at a pixel size equal to the point size, and the
// built-in test font (Fonts.h), drawn from its table. Either way a glyph's
// image goes at the pen plus its bearings on the baseline, and the pen
// moves by the byte's measured advance (TextMetrics.h), never by the
// rasterizer's, so text draws exactly where it is measured.
#pragma once

#include <vector>

#include "platform/draw/QuickDraw.h"

namespace platform::draw {

// One glyph as a 1-byte-per-pixel mask. Row 0 lies `top` rows above the
// baseline (row -1 of the baseline's pixel rows), column 0 `left` pixels
// right of the pen.
struct GlyphImage {
  SInt32 left = 0;
  SInt32 top = 0;
  SInt32 width = 0;
  SInt32 height = 0;
  std::vector<UInt8> ink;
  // The same ink as rows of `words` 64-bit words, column x in bit x % 64 of
  // word x / 64, so painting ORs whole words instead of testing pixels.
  SInt32 words = 0;
  std::vector<UInt64> bits;
  // The byte's measured advance in its font, size and face (TextWidthFor).
  SInt32 advance = 0;
};

// The plain glyph of a byte in a font, size (0: the default) and face
// (only the bold bit chooses the image), cached per face, size and byte.
const GlyphImage& GlyphFor(SInt16 font, SInt16 size, Style face, UInt8 byte);

// The glyph of a character (a code point): the byte's glyph for a character
// the family's byte table holds, else the face's own (its missing glyph for
// one it lacks), cached per face, size and character. The test font draws
// such a character as kUnmappedCharByte.
const GlyphImage& GlyphForChar(SInt16 font, SInt16 size, Style face, UInt32 c);

// Paints count UTF-16 units with the port's text state as PaintText paints
// bytes (1:1), a surrogate pair as one character. The pen is not moved.
void PaintUnicodeText(GrafPtr port, const UniChar* text, SInt32 count);
// The units' width in a font, size and face: the sum of their characters'
// advances (TextMetrics.h CharAdvanceFor).
SInt32 UnicodeTextAdvance(SInt16 font, SInt16 size, Style face, const UniChar* text, SInt32 count);

// Paints count bytes with the port's text state, the pen at the left end of
// the baseline (local coordinates). The pen is not moved.
//
// numer / denom scale the text about the pen, across by numer.h / denom.h
// and down by numer.v / denom.v: each glyph's place, its advance and its
// ink (nearest pixel), the back box of the copy modes with them. A factor
// with a part of 0 or less draws 1:1.
void PaintText(GrafPtr port, const UInt8* text, SInt32 count, Point numer = Point{1, 1},
               Point denom = Point{1, 1});
// The text's extent from the pen scaled as PaintText scales it: `length`
// pixels from the pen (across when `across`, else down) become the answer.
SInt32 ScaledTextExtent(SInt32 length, Point numer, Point denom, bool across);

}  // namespace platform::draw
