// DrawLinePrimitive: the line of a line object across its rectangle with the
// current pen, shared by the layout's line objects and the looks that draw
// plain lines, so a line looks the same in design, at run time and on paper.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

// Flags of DrawLinePrimitive.
enum : UInt8 {
  kLineFromBottom = 0x01,      // a rising line: starts at the bottom left
  kLineSwapHorizontal = 0x02,  // the horizontal ends exchanged, no width correction
  kLineSwapVertical = 0x04,    // the vertical ends exchanged, no height correction
};

// Draws from (left, top) to (right - a, bottom - b), with a and b the pen's
// width and height as the callers pass them, so the pen's extent stays inside
// the rectangle; the flags change the ends as named above.
void DrawLinePrimitive(const Rect& r, SInt16 a, SInt16 b, UInt8 flags);

}  // namespace forms
