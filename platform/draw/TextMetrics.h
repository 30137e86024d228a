// Text measuring: the font metrics and string widths of the current port's
// text state (TextFont, TextSize, TextFace of platform/draw/QuickDraw.h).
//
// Every number comes from the bundled DejaVu faces (platform/draw/Fonts.h)
// read through FreeType in design units and scaled here, with no hinting:
// a width is the sum of each character's advance rounded to whole pixels
// (one point is one pixel), the ascent and descent are rounded up, and the
// leading is what the face's line gap leaves. Nothing depends on the
// rasterizer's version or on the machine, so box sizes computed from these
// numbers, and the files that keep them, are the same everywhere.
//
// Text is Mac Roman; a character outside the byte table (UTF-16 text,
// platform/draw/UnicodeText.h) measures by its own advance in the same
// face (CharAdvanceFor). Families: 0 and 1 are the system and application
// fonts; a number with no face (an unknown one, or a family a test added)
// measures as the application font, as the toolbox substitutes. Size 0 is
// the default size. The bold bit takes the family's bold face; the other
// face bits do not change widths.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct FontInfo {
  SInt16 ascent;
  SInt16 descent;
  SInt16 widMax;
  SInt16 leading;
};

// Metrics of the current port's font (the defaults without a current port).
void GetFontInfo(FontInfo* info);
// Width in pixels of a length-prefixed string.
SInt16 StringWidth(ConstStr255Param s);
// Width of byteCount bytes of text starting at firstByte.
SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount);
// Width of one character.
SInt16 CharWidth(SInt16 ch);

namespace platform {
// The same measures for an explicit font, size and face, without a port.
void FontMetricsFor(SInt16 font, SInt16 size, Style face, FontInfo* info);
SInt32 TextWidthFor(SInt16 font, SInt16 size, Style face, const UInt8* text, SInt32 count);
// The advance of one character (a code point, not a unit) in a font, size
// and face: the byte's advance for a character the family's byte table
// holds, else the face's own (its missing glyph's for a character it
// lacks); the test font gives such a character the advance of
// kUnmappedCharByte. Control characters have none.
SInt32 CharAdvanceFor(SInt16 font, SInt16 size, Style face, UInt32 c);
// The path of the bundled face file a font and face draw with.
std::string FacePathFor(SInt16 font, Style face);
}  // namespace platform
