/*
 * Shrinks a graduated object's rectangle to leave room for its labels, and tests whether an
 * object's rectangle meets another, with lines treated apart from the other kinds.
 */
#include "forms/runtime/FormObjectHelpers.h"

#include <algorithm>
#include <cstring>

#include "forms/runtime/FormRecords.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace forms {

SInt16 ReserveGraduationLabelRoom(Rect* rect, SInt16 flags, ConstStr255Param sample) {
  if ((flags & kGraduationLabelsShown) == 0) return 0;
  static const UInt8 kDefault[] = {5, '9', '9', '9', '9', '9'};
  const SInt16 width = StringWidth(sample[0] != 0 ? sample : kDefault);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 line = SInt16(info.ascent + info.descent + info.leading);
  const bool before = (flags & kGraduationLabelsBefore) != 0;
  // The sums are done in int and pinned, so a rectangle near the 16-bit limits stops at the limit
  // instead of wrapping to the other side.
  auto pin = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
  // A square bar takes the else branch and is treated as vertical.
  if (rect->right - rect->left > rect->bottom - rect->top) {
    if (before)
      rect->top = pin(rect->top + line + 5);
    else
      rect->bottom = pin(rect->bottom - (line + 5));
    rect->left = pin(rect->left + width / 2 + 5);
    rect->right = pin(rect->right - (width / 2 + 5));
  } else {
    if (before)
      rect->left = pin(rect->left + width + 5);
    else
      rect->right = pin(rect->right - (width + 5));
    rect->top = pin(rect->top + line / 2);
    rect->bottom = pin(rect->bottom - line / 2);
  }
  return width;
}

bool ObjectMeetsRect(const Rect& r, const Rect& objectRect, UInt8 kind) {
  if (kind == kLineObject) {
    Rect line = objectRect;
    // SectRect finds nothing in common with an empty rectangle, so a vertical or horizontal line
    // needs a pixel of thickness first.
    if (line.left == line.right)
      line.right = SInt16(line.right + 1);
    else if (line.top == line.bottom)
      line.bottom = SInt16(line.bottom + 1);
    const Rect box = {std::min(line.top, line.bottom), std::min(line.left, line.right),
                      std::max(line.top, line.bottom), std::max(line.left, line.right)};
    Rect common;
    return SectRect(&box, &r, &common);
  }
  if (r.left >= objectRect.right || objectRect.left >= r.right || r.top >= objectRect.bottom ||
      objectRect.top >= r.bottom)
    return false;
  // Still needed after the overlap test: a zero-height rectangle strictly inside `r` passes all
  // four comparisons.
  return !EmptyRect(&objectRect);
}

}  // namespace forms
