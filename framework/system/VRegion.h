// VRegion: an arbitrary area of the framework's 32-bit plane, held as a
// toolbox region plus a pending offset (the origin).
//
// The region's own coordinates are 16-bit, so the object keeps them small:
// moving the object changes only the origin, and combining two regions moves
// whichever of them keeps the offsets small into the other's frame. The box
// inherited from VShape always holds the bounding box of the area (the
// region's bounds moved by the origin); an empty region has the box
// (origin x, origin y, 0, 0).
//
// Sizing and insetting scale the region into the new box (MapRgn); they do
// not clip or erode it. Every 32-bit value handed to the region is pinned to
// the 16-bit range, never wrapped.
#pragma once

#include "framework/system/VShape.h"
#include "platform/draw/Regions.h"

class VRegion : public VShape {
 public:
  // A new empty region of its own, origin (0, 0).
  VRegion();
  // Wraps `region`, disposing of it at the end when `owns`; origin (0, 0).
  VRegion(RgnHandle region, bool owns);
  // A region (0, 0, width, height) at origin (left, top); sizes as given.
  VRegion(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  explicit VRegion(const VRect& rect);
  // A copy of the other's region, origin and box.
  VRegion(const VRegion& other);
  VRegion& operator=(const VRegion& other) {
    Assign(other);
    return *this;
  }
  ~VRegion() override;

  // Moves the origin with the box; the region is untouched.
  void SetPosition(SInt32 left, SInt32 top) override;
  // Scales the region from its bounds onto a box of the size at the same
  // corner.
  void SetSize(SInt32 width, SInt32 height) override;
  bool ContainsPoint(const VPoint& point) const override;
  // The point measured from the box's top-left corner.
  bool ContainsLocalPoint(const VPoint& point) const override;
  // Scales the region into its bounds inset by (dx, dy).
  void Inset(SInt32 dx, SInt32 dy) override;
  bool Overlaps(const VRect& rect) const override;
  void SetEmpty() override;
  // Width and height both 0: the box of a region is all zero exactly when
  // the region is empty.
  bool IsEmpty() const override;

  // adopt: takes `region` (disposing of its own when it owned it); else
  // copies `region` into its own. The origin becomes (0, 0).
  void SetRegion(RgnHandle region, bool adopt);
  // The other's origin and a copy of its region.
  void Assign(const VRegion& other);
  // The rectangle's box, its corner as the origin, region (0, 0, w, h).
  void SetToRect(const VRect& rect);
  // SetToRect of the rectangle with absolute sizes.
  void SetRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height);

  void Union(const VRect& rect);
  void Union(const VRegion& other);
  void Intersect(const VRect& rect);
  void Subtract(const VRect& rect);
  void Subtract(const VRegion& other);
  void UnionRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  void IntersectRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  void SubtractRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height);

  // Applies the origin to the region (which then becomes (0, 0)) and answers
  // the region. detach: the caller takes the region and the object goes on
  // with a new empty one of its own.
  RgnHandle GetNativeRegion(bool detach);
  // The box from the region's bounds and the origin.
  void UpdateBounds();

  SInt32 GetOriginX() const { return fOriginX; }
  SInt32 GetOriginY() const { return fOriginY; }
  // The region as it stands, without the origin applied (tests, drawing).
  RgnHandle PeekRegion() const { return fRegion; }

 private:
  using RegionOperation = void (*)(RgnHandle, RgnHandle, RgnHandle);
  // this = operation(this, other), in the frame that keeps offsets small.
  void Combine(const VRegion& other, RegionOperation operation);
  void CombineRect(const VRect& rect, RegionOperation operation);
  // this = operation(this, operand at its origin); operand is scratch.
  void CombineOperand(RgnHandle operand, SInt32 originX, SInt32 originY, RegionOperation operation);
  void DisposeOwned();

  RgnHandle fRegion = nullptr;
  bool fOwnsRegion = true;
  SInt32 fOriginX = 0;
  SInt32 fOriginY = 0;
};
