// VPoint: a position in the framework's 32-bit coordinates (x to the right,
// y downwards). A plain value made on the stack by the thousand; the
// toolbox's 16-bit Point appears only at the platform boundary.
#pragma once

#include "framework/core/VObject.h"

class VPoint : public VObject {
 public:
  VPoint() = default;
  VPoint(SInt32 x, SInt32 y) : fX(x), fY(y) {}
  VPoint(const VPoint& other) : VObject(), fX(other.fX), fY(other.fY) {}
  VPoint& operator=(const VPoint& other) {
    fX = other.fX;
    fY = other.fY;
    return *this;
  }

  // Every change of a coordinate goes through Set, so a subclass that
  // overrides it sees them all.
  virtual void Set(SInt32 x, SInt32 y);
  virtual void Get(SInt32* x, SInt32* y) const;
  // Moves the point; answers it.
  virtual VPoint& Offset(SInt32 dx, SInt32 dy);
  void SetX(SInt32 x) { Set(x, fY); }
  void SetY(SInt32 y) { Set(fX, y); }

  SInt32 GetX() const { return fX; }
  SInt32 GetY() const { return fY; }

 protected:
  SInt32 fX = 0;
  SInt32 fY = 0;
};
