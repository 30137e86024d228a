/*
 * Stores, reads and moves a point; Get skips null arguments.
 */
#include "framework/system/VPoint.h"

void VPoint::Set(SInt32 x, SInt32 y) {
  fX = x;
  fY = y;
}

void VPoint::Get(SInt32* x, SInt32* y) const {
  if (x) *x = fX;
  if (y) *y = fY;
}

VPoint& VPoint::Offset(SInt32 dx, SInt32 dy) {
  Set(fX + dx, fY + dy);
  return *this;
}
