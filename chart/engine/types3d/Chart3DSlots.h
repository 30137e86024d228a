// What the geometries of the 3D column, line and area charts share: the
// box divided into equal slots (categories across, series into the depth),
// a column's or ribbon's share of its slot by a percentage and a gap mode,
// the series values mapped to heights in model units, a face tested against
// a point through a drawn region, and the pen bracket of a type's hit test.
//
// Heights are the one place the 3D geometry leaves fixed point: a value's
// height above the floor is (value - scaleMin) x (yMax - yMin) /
// (scaleMax - scaleMin) model units, truncated. A value far outside the
// scale would not fit a Fixed: heights are kept within a band of 8192
// pixels around the box, well inside what the projection can turn, which
// changes nothing that could be seen.
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/types3d/Chart3DElements.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "platform/MacTypes.h"
#include "platform/draw/Regions.h"

struct ChartArea;

// The number of categories (the category table's count) and of series (the
// series titles' count: the 3D code counts series by their titles).
SInt16 Chart3DCategoryCount(ChartRecordHandle chart);
SInt16 Chart3DSeriesCount(ChartRecordHandle chart);

// A column's width (or a ribbon's thickness) inside a slot: gap mode 0
// takes `percent` of the slot, gap mode 1 leaves a gap of `percent` of the
// width (slot / (percent / 100 + 1)); truncated.
Fixed Chart3DShareOfSlot(Fixed slot, SInt16 percent, UInt8 gapMode);

// The value scale in model units of the chart's box.
struct Chart3DHeightScale {
  double unitsPerValue = 0;  // (yMax - yMin) / (scaleMax - scaleMin)
  double scaleMin = 0;
  SInt16 scaleKind = 0;  // valueScaleKind
  Fixed yMin = 0;
  Fixed yMax = 0;
};
// False when the scale is empty or not a number (scaleMax not above
// scaleMin): the data cannot be placed and are not drawn.
bool Chart3DMakeHeightScale(ChartRecordHandle chart, const Chart3DProjection& projection,
                            Chart3DHeightScale* scale);
// yMin + trunc((value - scaleMin) x unitsPerValue) when the value lies above
// scaleMin, else yMin; kept within 8192 pixels of the box.
Fixed Chart3DHeightOf(const Chart3DHeightScale& scale, double value);
// The offset of `value` above yMin as it is, without the floor (the base of
// columns over a scale reaching below zero).
Fixed Chart3DHeightOffset(const Chart3DHeightScale& scale, double value);
// The value of series s at category c (both 1-based) as a number on the
// chart's scale (a logarithm on a logarithmic one); 0 where the series has
// no such value.
double Chart3DSeriesValue(ChartArea* area, ChartRecordHandle chart, SInt16 scaleKind, SInt16 series,
                          SInt16 category);

// Whether `where` lies inside the face: its outline is drawn with line entry
// `entry` alone (no fill) into `scratch` (OpenRgn / CloseRgn). A line entry
// of kind 0 draws no outline, so the face cannot be hit. `bounds` (may be
// nil) gets the region's bounding box.
bool Chart3DFaceContains(ChartArea* area, SInt16 count, const Point* points, SInt16 entry,
                         Handle lines, Point where, RgnHandle scratch, Rect* bounds);

// The order a geometry walks the series in (0-based, `first` to `last` by
// `step`): drawn from the back (the last series) to the front, so nearer
// faces paint over farther ones; tested from the front, so the nearest face
// is hit first; handles over the series of the selected face entry alone
// (`selected` 1-based, faces grouped n series a group).
struct Chart3DSeriesOrder {
  SInt16 first = 0;
  SInt16 last = 0;
  SInt16 step = 1;
};
Chart3DSeriesOrder Chart3DSeriesOrderFor(SInt16 mode, SInt16 n, SInt16 selected);

// A type's series hit test: the pen saved, PenNormal and black, the
// geometry in mode 2 at `where`, the pen restored; (8 << 16) | entry when a
// face was hit, else 0. `info` (may be nil) as the geometry fills it.
SInt32 Chart3DHitSeriesWith(ChartArea* area, Chart3DGeometryProc geometry, Point where,
                            Chart3DHitInfo* info, ChartRecordHandle chart);
