// Plain text measured, broken into lines and drawn into a rectangle in the
// current port's font, size and face: what labels, report cells, the
// debugger's panes and plug-in areas draw. Text is in the system script,
// one byte a character except in a double-byte script
// (TextSettings().doubleByteScriptActive), where no break splits a two-byte
// character.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

// At most this many characters of one line are measured.
inline constexpr SInt32 kMaxMeasuredLineLength = 1000;

// Finds by binary search how many of the count characters fit in width,
// fills positions[0..n] with the boundaries' pixel offsets (MeasureText)
// and answers n (at most count). The full count itself is never tested, so
// positions[n] may pass the width: callers check it.
SInt16 MeasureTextPositions(SInt16 count, const UInt8* text, SInt16* positions, SInt16 width);

// The number of characters of the first line of the text wrapped to width:
// it ends before the last blank or control character that fits, else after
// the last character that fits; at least 1 for a text that is not empty, 0
// for an empty one. At most kMaxMeasuredLineLength are looked at; when the
// position table cannot be had, the whole length.
SInt32 FindLineBreak(const UInt8* text, SInt32 length, SInt16 width);

// Draws the text wrapped into the box with a justification code (0 default,
// 1 centre, -1 right, -2 left; left is one pixel in from the left edge).
// A box lower than one and a half lines draws the first paragraph on one
// line, cut at a character boundary.
void DrawTextInBox(const UInt8* text, SInt32 length, const Rect& box, SInt16 justification);

// The same box of UTF-16 text (platform/draw/UnicodeText.h), laid out by
// the same rules: a blank or control character is a unit below 33, a
// surrogate pair is one character and never cut, and no double-byte script
// applies. Text that Mac Roman holds draws exactly as DrawTextInBox draws
// its bytes.
void DrawUnicodeTextInBox(const UniChar* text, SInt32 length, const Rect& box,
                          SInt16 justification);

// The widest line's width plus 1 and the total height of the text wrapped
// to width; answers the line height (ascent + descent + leading). Both 0 for
// an empty text or a width of 0 or less.
SInt16 MeasureTextLines(const UInt8* text, SInt32 length, SInt16* widest, SInt16* height,
                        SInt16 width);
SInt16 MeasurePStringLines(ConstStr255Param text, SInt16* widest, SInt16* height, SInt16 width);

// MoveTo (h, v) and DrawText of the whole text: every line drawn here goes
// through it.
void DrawTextAt(const UInt8* text, SInt32 length, SInt16 h, SInt16 v);
