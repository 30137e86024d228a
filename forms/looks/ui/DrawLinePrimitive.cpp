/*
 * Works out a line's two ends in 32 bits, then draws between them.
 */
#include "forms/looks/ui/DrawLinePrimitive.h"

#include <utility>

#include "platform/draw/QuickDraw.h"

namespace forms {

void DrawLinePrimitive(const Rect& r, SInt16 a, SInt16 b, UInt8 flags) {
  SInt32 h1 = r.left, h2 = SInt32(r.right) - a;
  SInt32 v1 = r.top, v2 = SInt32(r.bottom) - b;
  if (flags & kLineFromBottom) std::swap(v1, v2);
  if (flags & kLineSwapHorizontal) {
    h1 = r.right;
    h2 = r.left;
  }
  // This overwrites both vertical ends, so it wins over kLineFromBottom when both are set.
  if (flags & kLineSwapVertical) {
    v1 = r.bottom;
    v2 = r.top;
  }
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}

}  // namespace forms
