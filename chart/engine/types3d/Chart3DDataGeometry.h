// What the data geometries of the 3D surface, triangle and spike charts
// share: the counts they divide the box by, the mapping of a value to a
// height in model units, the scratch region their hit probes draw a face's
// outline into, and the pen bracket around a hit walk.
//
// Heights are the one floating-point step of the 3D geometry: a value v
// stands trunc((v - scaleMin) x k) model units above the floor, k being the
// box's model height over the scale's range, when v lies above scaleMin,
// and on the floor otherwise. A degenerate scale (max not above min) maps
// every value to the floor, and heights are kept below a limit far above
// any box, so that a value far above scaleMax still projects to a finite
// point (only the clip to totalRect bounds what is seen of it).
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The number of series (the series titles: the 3D code counts series by
// them throughout) and of categories; 0 without a table.
SInt16 Chart3DSeriesCount(ChartRecordHandle chart);
SInt16 Chart3DCategoryCount(ChartRecordHandle chart);

// The highest height a value maps to, in model units (8191 pixels).
inline constexpr Fixed kChart3DHeightLimit = Fixed(0x1FFF0000);

// The value-to-height mapping of one walk over the data.
struct Chart3DHeightScale {
  double scaleMin = 0;
  double unitsPerValue = 0;  // k; 0 for a degenerate scale
  SInt16 scaleKind = 0;      // valueScaleKind
};
Chart3DHeightScale Chart3DHeightScaleFor(const Chart3DProjection& projection,
                                         ChartRecordHandle chart);
// The height above the floor (0 to kChart3DHeightLimit) of the value of
// series `series` (1-based) at category `category` (1-based); 0 for a
// series or category the tables do not hold.
Fixed Chart3DValueHeight(ChartArea* area, const Chart3DHeightScale& scale, SInt16 series,
                         SInt16 category, ChartRecordHandle chart);

// base + offset in model units, held inside the Fixed range (a box moved
// far across the drawing plane plus a tall value must not wrap).
Fixed Chart3DModelAdd(Fixed base, SInt64 offset);

// A hit probe's scratch region: a face's outline drawn with its line entry
// only (no fill) goes into the region, and the face is hit when the point
// lies inside what the outline encloses. An entry of kind 0 draws no
// outline and is never hit.
class Chart3DRegionProbe {
 public:
  explicit Chart3DRegionProbe(Point where);
  ~Chart3DRegionProbe();
  Chart3DRegionProbe(const Chart3DRegionProbe&) = delete;
  Chart3DRegionProbe& operator=(const Chart3DRegionProbe&) = delete;

  // The closed polygon through the points, framed with line entry `entry`.
  bool HitsFace(ChartArea* area, SInt16 count, const Point* points, SInt16 entry, Handle lines);
  // Whatever `outline` frames between the region's opening and closing.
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

// The hit walk of a type's geometry: the pen saved, PenNormal, black, the
// geometry in mode 2 at the point, the pen restored. The face entry hit,
// or 0.
SInt16 Chart3DRunHitGeometry(ChartArea* area, Chart3DGeometryProc geometry, Point where,
                             Chart3DHitInfo* info, ChartRecordHandle chart);

// After a styled line or frame: while the area records a picture, the
// line-width comment (1, 1) and a pen of 1 x 1.
void Chart3DEndStyledLine(ChartArea* area);
