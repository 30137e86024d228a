// Line breaking, kept with the drawing layer because it measures: the
// Script Manager's over 8-bit text in the current port's text state, and
// the one rule UTF-16 text is laid out by (the text objects of
// platform/draw/TextObjects.h), whose break opportunities come from ICU.
#pragma once

#include "platform/MacTypes.h"

using StyledLineBreakCode = SInt8;
enum : StyledLineBreakCode { smBreakWord = 0, smBreakChar = 1, smBreakOverflow = 2 };

// Finds where the run [textStart, textEnd) of the text breaks to fit
// *textWidth (16.16 fixed point) pixels: after the last blank that fits
// (smBreakWord), else at the last character boundary that fits, never
// inside a two-byte character of a double-byte script (smBreakChar); when
// the whole run fits, smBreakOverflow with the offset at textEnd and the
// width it used taken off *textWidth. *textOffset is the break's offset from
// the start of the text. A run whose first character does not fit breaks
// at textStart (0 characters): callers decide how to go on.
StyledLineBreakCode StyledLineBreak(const void* textPtr, SInt32 textLen, SInt32 textStart,
                                    SInt32 textEnd, SInt32 flags, Fixed* textWidth,
                                    SInt32* textOffset);

namespace platform {

// Break opportunities of UTF-16 text from ICU's break rules: where a line
// may start (after a word and the blanks that follow it, after a hyphen,
// between ideographs), word bounds and the bounds of user-perceived
// characters (a base with its combining marks, a surrogate pair). The text
// must stay unchanged in memory while the object is in use.
class UnicodeBreaks {
 public:
  UnicodeBreaks(const UniChar* text, SInt32 length);
  ~UnicodeBreaks();
  UnicodeBreaks(const UnicodeBreaks&) = delete;
  UnicodeBreaks& operator=(const UnicodeBreaks&) = delete;

  // The first line-break opportunity after offset (the text's length when
  // none is before it).
  SInt32 NextLineBreak(SInt32 offset);
  // The character bound after offset / before it (the length / 0 at the
  // ends).
  SInt32 NextCharacter(SInt32 offset);
  SInt32 PreviousCharacter(SInt32 offset);
  // The word around offset: [*start, *end) of the word (or the run of
  // blanks or the punctuation) offset lies in; the one before it at the
  // end of the text.
  void WordAround(SInt32 offset, SInt32* start, SInt32* end);

 private:
  struct Iterators;
  const UniChar* text_;
  SInt32 length_;
  Iterators* its_;
};

// Blanks that hang past a line's end rather than move to the next line.
bool IsHangingBlank(UniChar c);
// A character that ends its line whatever follows: carriage return, line
// feed, next line, line and paragraph separators.
bool IsHardLineBreak(UniChar c);

// The one rule lines of UTF-16 text are cut by. The line starting at start
// ends at the returned offset: after a hard break (a CR LF pair counts as
// one), or, with wrap, before the first character that would pass width
// pixels: at the latest line-break opportunity of the line, else at that
// character (at least one user-perceived character a line). Blanks before
// a break hang: they never push a line over. advances[i] is character i's
// width in pixels.
SInt32 FitUnicodeLine(const UniChar* text, SInt32 length, const SInt32* advances, SInt32 start,
                      SInt32 width, bool wrap, UnicodeBreaks& breaks);

}  // namespace platform
