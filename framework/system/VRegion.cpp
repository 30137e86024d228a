/*
 * Set operations all run one path: Combine or CombineRect loads the operand into a scratch region,
 * then CombineOperand brings both regions into one frame, applies the toolbox operation and
 * recomputes the box. Hit tests go the other way, turning plane coordinates into region
 * coordinates by subtracting the origin. Origin, region and box describe one area, so code that
 * changes one of them must bring the others into line, mostly through UpdateBounds.
 */
#include "framework/system/VRegion.h"

#include <algorithm>

namespace {

SInt32 RegionAbs(SInt32 v) { return v < 0 ? -v : v; }

SInt16 Pin(SInt64 v) { return platform::PinCoordinate(v); }

Rect RegionBoundsOf(RgnHandle region) {
  Rect bounds = {0, 0, 0, 0};
  if (region) GetRegionBounds(region, &bounds);
  return bounds;
}

}  // namespace

VRegion::VRegion() : fRegion(NewRgn()) {}

VRegion::VRegion(RgnHandle region, bool owns) : fRegion(region), fOwnsRegion(owns) {
  // A null handle is replaced by a new empty region, which the object owns whatever `owns` said.
  if (fRegion == nullptr) {
    fRegion = NewRgn();
    fOwnsRegion = true;
  }
  UpdateBounds();
}

VRegion::VRegion(SInt32 left, SInt32 top, SInt32 width, SInt32 height)
    : fRegion(NewRgn()), fOriginX(left), fOriginY(top) {
  if (fRegion) SetRectRgn(fRegion, 0, 0, Pin(width), Pin(height));
  // The box takes the sizes as passed instead of reading them back: a width of 40,000 stays in the
  // box although the region stops at 32,767, until a later UpdateBounds.
  fLeft = left;
  fTop = top;
  fWidth = width;
  fHeight = height;
}

VRegion::VRegion(const VRect& rect)
    : VRegion(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight()) {}

// The copy has a region of its own even when the other only wraps one, since fOwnsRegion keeps its
// default of true.
VRegion::VRegion(const VRegion& other)
    : VShape(), fRegion(NewRgn()), fOriginX(other.fOriginX), fOriginY(other.fOriginY) {
  if (fRegion && other.fRegion) CopyRgn(other.fRegion, fRegion);
  fLeft = other.fLeft;
  fTop = other.fTop;
  fWidth = other.fWidth;
  fHeight = other.fHeight;
}

VRegion::~VRegion() { DisposeOwned(); }

// Leaves fRegion null, so a caller that goes on using the object must put another region in place.
void VRegion::DisposeOwned() {
  if (fOwnsRegion && fRegion) DisposeRgn(fRegion);
  fRegion = nullptr;
}

void VRegion::SetPosition(SInt32 left, SInt32 top) {
  // The origin moves by the box's displacement and is not set to the new corner, because the
  // region's bounds need not start at 0. With bounds.left 5 and origin 100 the box is at 105;
  // moving it to 200 makes the origin 195.
  fOriginX += left - fLeft;
  fOriginY += top - fTop;
  fLeft = left;
  fTop = top;
}

void VRegion::SetSize(SInt32 width, SInt32 height) {
  if (fRegion) {
    const Rect from = RegionBoundsOf(fRegion);
    // The corner is fixed in the region's own frame, so the origin stays valid. The sums are made
    // in 64 bits so that they cannot overflow before being pinned.
    Rect to;
    ::SetRect(&to, from.left, from.top, Pin(SInt64(from.left) + width),
              Pin(SInt64(from.top) + height));
    MapRgn(fRegion, &from, &to);
  }
  UpdateBounds();
}

bool VRegion::ContainsPoint(const VPoint& point) const {
  if (!fRegion) return false;
  // A Point holds the vertical coordinate first, hence y before x.
  const Point p = {Pin(SInt64(point.GetY()) - fOriginY), Pin(SInt64(point.GetX()) - fOriginX)};
  return PtInRgn(p, fRegion);
}

bool VRegion::ContainsLocalPoint(const VPoint& point) const {
  if (!fRegion) return false;
  // Adding the box's corner turns the local point into a plane point, and subtracting the origin
  // then gives region coordinates.
  const Point p = {Pin(SInt64(point.GetY()) + fTop - fOriginY),
                   Pin(SInt64(point.GetX()) + fLeft - fOriginX)};
  return PtInRgn(p, fRegion);
}

void VRegion::Inset(SInt32 dx, SInt32 dy) {
  if (fRegion) {
    const Rect from = RegionBoundsOf(fRegion);
    Rect to = from;
    InsetRect(&to, Pin(dx), Pin(dy));
    MapRgn(fRegion, &from, &to);
  }
  UpdateBounds();
}

bool VRegion::Overlaps(const VRect& rect) const {
  if (!fRegion) return false;
  // Each edge is pinned separately, so a rectangle from 70,000 to 70,010 over an origin of 0 has
  // both edges at 32,767 and no width left.
  Rect r;
  ::SetRect(&r, Pin(SInt64(rect.GetLeft()) - fOriginX), Pin(SInt64(rect.GetTop()) - fOriginY),
            Pin(SInt64(rect.GetLeft()) + rect.GetWidth() - fOriginX),
            Pin(SInt64(rect.GetTop()) + rect.GetHeight() - fOriginY));
  return RectInRgn(&r, fRegion);
}

void VRegion::SetEmpty() {
  if (fRegion) SetEmptyRgn(fRegion);
  fOriginX = fOriginY = 0;
  VShape::SetEmpty();
}

bool VRegion::IsEmpty() const { return fWidth == 0 && fHeight == 0; }

void VRegion::SetRegion(RgnHandle region, bool adopt) {
  if (adopt) {
    // Adopting the handle already held must not dispose of it; only the ownership changes then.
    if (region != fRegion) DisposeOwned();
    fRegion = region;
    fOwnsRegion = true;
    if (fRegion == nullptr) fRegion = NewRgn();
  } else if (fRegion && region) {
    // The copy goes into the region held now, even one that the object only wraps, so its owner
    // sees the change.
    CopyRgn(region, fRegion);
  }
  fOriginX = fOriginY = 0;
  UpdateBounds();
}

void VRegion::Assign(const VRegion& other) {
  if (&other == this) return;
  fOriginX = other.fOriginX;
  fOriginY = other.fOriginY;
  if (fRegion && other.fRegion) CopyRgn(other.fRegion, fRegion);
  UpdateBounds();
}

void VRegion::SetToRect(const VRect& rect) {
  fOriginX = rect.GetLeft();
  fOriginY = rect.GetTop();
  if (fRegion) SetRectRgn(fRegion, 0, 0, Pin(rect.GetWidth()), Pin(rect.GetHeight()));
  fLeft = rect.GetLeft();
  fTop = rect.GetTop();
  fWidth = rect.GetWidth();
  fHeight = rect.GetHeight();
}

void VRegion::SetRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  SetToRect(VRect(left, top, width, height));
}

namespace {

// The operand of a combination, moved on a region of its own so that the
// other object is unchanged even where a move would pin coordinates at the
// 16-bit limits. One per thread, kept between calls so that its storage is
// reused.
struct OperandRegion {
  RgnHandle region = NewRgn();
  ~OperandRegion() { DisposeRgn(region); }
};

// A thread gets the same handle from each call, so the contents last only until its next
// combination.
RgnHandle SpareOperand() {
  thread_local OperandRegion operand;
  return operand.region;
}

}  // namespace

void VRegion::CombineOperand(RgnHandle operand, SInt32 originX, SInt32 originY,
                             RegionOperation operation) {
  // The frame with the larger origin coordinate in magnitude is kept, and a tie keeps this one.
  // Origin (1000, 0) against (1005, 5): 1000 is below 1005, so this region is moved by (-5, -5)
  // and the origin becomes (1005, 5).
  const SInt32 largest = std::max(RegionAbs(fOriginX), RegionAbs(fOriginY));
  if (largest >= RegionAbs(originX) && largest >= RegionAbs(originY)) {
    // This origin is the larger: the other's region comes into this frame.
    OffsetRgn(operand, Pin(SInt64(originX) - fOriginX), Pin(SInt64(originY) - fOriginY));
  } else {
    // The other's origin is the larger: this region goes into its frame.
    OffsetRgn(fRegion, Pin(SInt64(fOriginX) - originX), Pin(SInt64(fOriginY) - originY));
    fOriginX = originX;
    fOriginY = originY;
  }
  // This region must be the first operand, because DiffRgn subtracts the second from the first.
  operation(fRegion, operand, fRegion);
  UpdateBounds();
}

void VRegion::Combine(const VRegion& other, RegionOperation operation) {
  if (!fRegion || !other.fRegion) return;
  RgnHandle operand = SpareOperand();
  if (!operand) return;
  // Working on a copy also lets an object be combined with itself: the origins are equal and
  // nothing is moved.
  CopyRgn(other.fRegion, operand);
  CombineOperand(operand, other.fOriginX, other.fOriginY, operation);
}

void VRegion::CombineRect(const VRect& rect, RegionOperation operation) {
  // As a VRegion of the rectangle would hold it: (0, 0, width, height) at
  // the rectangle's corner.
  if (!fRegion) return;
  RgnHandle operand = SpareOperand();
  if (!operand) return;
  SetRectRgn(operand, 0, 0, Pin(rect.GetWidth()), Pin(rect.GetHeight()));
  CombineOperand(operand, rect.GetLeft(), rect.GetTop(), operation);
}

void VRegion::Union(const VRect& rect) { CombineRect(rect, UnionRgn); }
void VRegion::Intersect(const VRect& rect) { CombineRect(rect, SectRgn); }
void VRegion::Subtract(const VRect& rect) { CombineRect(rect, DiffRgn); }
void VRegion::Subtract(const VRegion& other) { Combine(other, DiffRgn); }
void VRegion::Union(const VRegion& other) { Combine(other, UnionRgn); }

void VRegion::UnionRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  Union(VRect(left, top, width, height));
}
void VRegion::IntersectRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  Intersect(VRect(left, top, width, height));
}
void VRegion::SubtractRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  Subtract(VRect(left, top, width, height));
}

RgnHandle VRegion::GetNativeRegion(bool detach) {
  RgnHandle region = fRegion;
  if (region) OffsetRgn(region, Pin(fOriginX), Pin(fOriginY));
  // The offset is now part of the region, so the origin has to be cleared before UpdateBounds; an
  // origin of 7 left in place would be counted twice and put the box at 14.
  fOriginX = fOriginY = 0;
  if (detach) {
    // The caller takes the region whoever owned it; the object goes on with
    // an empty one of its own.
    fRegion = NewRgn();
    fOwnsRegion = true;
  }
  UpdateBounds();
  return region;
}

void VRegion::UpdateBounds() {
  // Without a region the bounds are all zero, which leaves an empty box at the origin.
  const Rect bounds = RegionBoundsOf(fRegion);
  fLeft = fOriginX + bounds.left;
  fTop = fOriginY + bounds.top;
  fWidth = bounds.right - bounds.left;
  fHeight = bounds.bottom - bounds.top;
}
