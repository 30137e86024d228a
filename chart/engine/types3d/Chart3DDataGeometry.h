// What the data geometries of the 3D surface, triangle and spike charts add
// to the slots and heights of Chart3DSlots.h: model-unit sums that cannot
// wrap, and the scratch region of a hit walk owned for its length.
//
// A box moved far across the drawing plane plus a tall value (heights are
// kept within 8192 pixels of the box) could pass the Fixed range; the sums
// of the geometries stop at its ends instead.
#pragma once

#include "chart/engine/types3d/Chart3DSlots.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

struct ChartArea;

// base + offset in model units, held inside the Fixed range.
Fixed Chart3DModelAdd(Fixed base, SInt64 offset);

// The scratch region of one hit walk (mode 2), made with the walk and
// disposed of with it: a face is hit when the point lies in what its
// outline, drawn with its line entry only, encloses (Chart3DFaceContains).
class Chart3DRegionProbe {
 public:
  explicit Chart3DRegionProbe(Point where);
  ~Chart3DRegionProbe();
  Chart3DRegionProbe(const Chart3DRegionProbe&) = delete;
  Chart3DRegionProbe& operator=(const Chart3DRegionProbe&) = delete;

  bool HitsFace(ChartArea* area, SInt16 count, const Point* points, SInt16 entry, Handle lines);
  // Whatever `outline` frames between the region's opening and closing (an
  // oval head).
  template <typename Outline>
  bool Hits(Outline&& outline) {
    if (region_ == nullptr) return false;
    OpenRgn();
    outline();
    CloseRgn(region_);
    return PtInRgn(where_, region_);
  }
  // The bounds of the last outline drawn.
  Rect Bounds() const;

 private:
  Point where_;
  RgnHandle region_ = nullptr;
};
