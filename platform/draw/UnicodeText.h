// Text of any script, as UTF-16, measured and drawn in the current port's
// font, size, face and text mode: what shows a value that Mac Roman cannot
// hold (Greek, Cyrillic, the symbols of the bundled faces).
//
// Characters that the family's byte table holds go through the byte path
// (DrawText and the text bottleneck): the same pixels, the same picture
// opcodes and the same widths as text drawn as bytes. The others are
// drawn from the face by character, through the comment bottleneck, as a
// picture comment of kind kUnicodeTextComment that a picture records and a
// player draws again (docs/formats/pict.md):
//
//   offset  size  what
//   0       2     the pen's vertical place on the baseline (local, signed)
//   2       2     the pen's horizontal place (local, signed)
//   4       2n    n UTF-16 units, most significant byte first
//
// The text state (font, size, face, mode, colours, clip) is recorded before
// the comment as for any text, so the comment itself carries none.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

// The comment kind of a run of UTF-16 text.
inline constexpr SInt16 kUnicodeTextComment = 29013;
// At most this many units go into one comment (its size is 16 bits).
inline constexpr SInt32 kUnicodeTextCommentUnits = (32767 - 4) / 2;

// Draws count units at the pen (the left end of the baseline) and moves the
// pen right by their width. Nothing for a count below 1.
void DrawUnicodeText(const UniChar* text, SInt32 count);
// The width of count units in the current port's text state (the sum of
// their characters' advances; a surrogate pair is one character).
SInt32 UnicodeTextWidth(const UniChar* text, SInt32 count);
// positions[i] is the width of the first i units (positions[0] 0), so that
// positions[count] is the whole width; positions holds count + 1 entries.
// The second unit of a surrogate pair adds nothing.
void MeasureUnicodeText(const UniChar* text, SInt32 count, SInt32* positions);

namespace platform::draw {
// A comment's data for a run at `at`: null when memory is short or count
// is out of 1 to kUnicodeTextCommentUnits.
Handle NewUnicodeTextComment(Point at, const UniChar* text, SInt32 count);
// Reads a comment's data; false when it is shorter than a point or of an
// odd length.
bool ReadUnicodeTextComment(const void* data, SInt32 size, Point* at, std::u16string* text);
// The units as UTF-8 (a lone surrogate as U+FFFD), for the draw log and the
// printed pages' text.
std::string UnicodeTextToUtf8(const std::u16string& text);
}  // namespace platform::draw
