/*
 * Works out pinned model-unit sums in 64 bits and answers face hits against one region held for
 * the life of the probe.
 */
#include "chart/engine/types3d/Chart3DDataGeometry.h"

Fixed Chart3DModelAdd(Fixed base, SInt64 offset) {
  const SInt64 sum = SInt64(base) + offset;
  if (sum > SInt64(0x7FFFFFFF)) return Fixed(0x7FFFFFFF);
  // The low end is -0x7FFFFFFF, so negating a result cannot overflow: -0x7FFFFFFF with offset -5
  // stays -0x7FFFFFFF.
  if (sum < -SInt64(0x7FFFFFFF)) return Fixed(-0x7FFFFFFF);
  return Fixed(sum);
}

Chart3DRegionProbe::Chart3DRegionProbe(Point where) : where_(where), region_(NewRgn()) {}

Chart3DRegionProbe::~Chart3DRegionProbe() {
  if (region_ != nullptr) DisposeRgn(region_);
}

bool Chart3DRegionProbe::HitsFace(ChartArea* area, SInt16 count, const Point* points, SInt16 entry,
                                  Handle lines) {
  return Chart3DFaceContains(area, count, points, entry, lines, where_, region_, nullptr);
}

Rect Chart3DRegionProbe::Bounds() const {
  Rect r{0, 0, 0, 0};
  if (region_ != nullptr) GetRegionBounds(region_, &r);
  return r;
}
