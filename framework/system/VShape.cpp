/*
 * Does the arithmetic of boxes kept as a corner and a size, with the right and bottom edges
 * derived on demand. VRect's Assign, Union and Intersect store their results through the virtual
 * SetPosition and SetSize, while Inset and SetEmpty write the fields directly, so an override of
 * the setters does not see those two.
 */
#include "framework/system/VShape.h"

namespace {
SInt32 Abs(SInt32 v) { return v < 0 ? -v : v; }
}  // namespace

VShape::VShape(SInt32 left, SInt32 top, SInt32 width, SInt32 height)
    : fLeft(left), fTop(top), fWidth(Abs(width)), fHeight(Abs(height)) {}

void VShape::SetPosition(SInt32 left, SInt32 top) {
  fLeft = left;
  fTop = top;
}

void VShape::SetSize(SInt32 width, SInt32 height) {
  fWidth = width;
  fHeight = height;
}

bool VShape::ContainsPoint(const VPoint& p) const {
  return p.GetX() >= fLeft && p.GetX() < fLeft + fWidth && p.GetY() >= fTop &&
         p.GetY() < fTop + fHeight;
}

bool VShape::ContainsLocalPoint(const VPoint& p) const {
  return p.GetX() >= 0 && p.GetX() < fWidth && p.GetY() >= 0 && p.GetY() < fHeight;
}

// The size loses twice the inset because both opposite edges move: (0, 0, 10, 10) inset by (6, 0)
// becomes (6, 0, -2, 10).
void VShape::Inset(SInt32 dx, SInt32 dy) {
  fLeft += dx;
  fWidth -= 2 * dx;
  fTop += dy;
  fHeight -= 2 * dy;
}

bool VShape::Overlaps(const VRect& o) const {
  return fLeft <= o.GetRight() && fTop <= o.GetBottom() && GetRight() >= o.GetLeft() &&
         GetBottom() >= o.GetTop();
}

void VShape::SetEmpty() { fLeft = fTop = fWidth = fHeight = 0; }

bool VShape::IsEmpty() const { return fWidth <= 0 || fHeight <= 0; }

// With h, v of (10, 20) and then (4, 5), the box is left 10, top 20, width 6, height 15.
VRect::VRect(Point topLeft, Point bottomRight)
    : VShape(topLeft.h, topLeft.v, SInt32(bottomRight.h) - topLeft.h,
             SInt32(bottomRight.v) - topLeft.v) {}

void VRect::Assign(const VRect& other) {
  SetPosition(other.GetLeft(), other.GetTop());
  SetSize(other.GetWidth(), other.GetHeight());
}

void VRect::Union(const VRect& o) {
  // All four edges are taken before the setters run, because GetRight and GetBottom depend on
  // fLeft and fTop, which SetPosition changes.
  const SInt32 left = fLeft < o.GetLeft() ? fLeft : o.GetLeft();
  const SInt32 top = fTop < o.GetTop() ? fTop : o.GetTop();
  const SInt32 right = GetRight() > o.GetRight() ? GetRight() : o.GetRight();
  const SInt32 bottom = GetBottom() > o.GetBottom() ? GetBottom() : o.GetBottom();
  SetPosition(left, top);
  SetSize(right - left, bottom - top);
}

void VRect::Intersect(const VRect& o) {
  const SInt32 left = fLeft > o.GetLeft() ? fLeft : o.GetLeft();
  const SInt32 top = fTop > o.GetTop() ? fTop : o.GetTop();
  const SInt32 right = GetRight() < o.GetRight() ? GetRight() : o.GetRight();
  const SInt32 bottom = GetBottom() < o.GetBottom() ? GetBottom() : o.GetBottom();
  // Strict comparison: (0, 0, 10, 10) and (10, 0, 10, 10) give left = right = 10, so the result is
  // emptied although Overlaps answers true.
  if (left < right && top < bottom) {
    SetPosition(left, top);
    SetSize(right - left, bottom - top);
  } else {
    SetPosition(0, 0);
    SetSize(0, 0);
  }
}

void VRect::ToQDRect(Rect* out) const {
  if (!out) return;
  // Pinned, not truncated: a box at x = 70,000 must not wrap onto the
  // visible area at 4,464. The far edges are summed in 64 bits.
  out->top = platform::PinCoordinate(fTop);
  out->left = platform::PinCoordinate(fLeft);
  out->bottom = platform::PinCoordinate(SInt64(fTop) + fHeight);
  out->right = platform::PinCoordinate(SInt64(fLeft) + fWidth);
}
