// The Script Manager's line breaking over the current port's text state
// (kept with the drawing layer because it measures).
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
