// The geometry of drawing objects: arcs, lines and chart objects (the kinds
// whose bounds follow from geometry of their own), and the boxes, moves,
// resizes, scales, rotations and alignments every kind shares.
//
// All values are document units (1024 to a point, y up, top >= bottom).
// Angles are whole degrees counter-clockwise from +x; the editor turns them
// into radians by dividing by 57.275 in 16.16 (ChartDegreesToRadians), not
// by 180/pi. Rotation is stored, not applied: `angle` turns an object about
// the centre of its bounds when it is drawn or measured.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "chart/editor/ChartObject.h"
#include "platform/MacTypes.h"

struct ChartArea;

// Change bits the routines answer (callers OR them into the area's mask).
inline constexpr UInt32 kChartChangeRotation = 0x400;
inline constexpr UInt32 kChartChangePosition = 0x3C0;
inline constexpr UInt32 kChartChangeBounds = 0x30003F0;
inline constexpr UInt32 kChartChangeFillPattern = 0x800;
inline constexpr UInt32 kChartChangeFillColor = 0x1000;
inline constexpr UInt32 kChartChangePenPattern = 0x2000;
inline constexpr UInt32 kChartChangePenColor = 0x4000;
inline constexpr UInt32 kChartChangeLineWidth = 0x8000;
inline constexpr UInt32 kChartChangeArrowStyle = 0x10000;
inline constexpr UInt32 kChartChangeArrowEnds = 0x20000;
inline constexpr UInt32 kChartChangeFillShade = 0x4000000;
inline constexpr UInt32 kChartChangePenShade = 0x8000000;

// Each side of a resized object: 1024 (one point) to 0x798000 (7776 points).
inline constexpr SInt32 kChartMinObjectSide = 1024;
inline constexpr SInt32 kChartMaxObjectSide = 0x798000;
// The extent a degenerate fit rectangle is given.
inline constexpr SInt32 kChartDegenerateExtent = 576;
// The points AppendArcPoints adds: 49, and 2 more that close a wedge.
inline constexpr SInt16 kChartArcOutlinePoints = 49;

// ---------------------------------------------------------------------------
// Arcs (kind 7). rect gives the ellipse's box; start and extent in degrees.
[[nodiscard]] OSErr NewArcObject(ChartArea* area, const ChartDocRect& rect, SInt16 start,
                                 SInt16 extent, Handle* object);
void ScaleArc(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
              Handle object);
// bounds = the box of the outline polygon (unchanged without memory).
void UpdateArcBounds(ChartArea* area, Handle object);
// The same box into *rect (not written without memory); false then.
bool ArcOutlineBounds(ChartArea* area, ChartDocRect* rect, Handle object);
// Appends 49 outline points from the end angle back to the start (through
// the area's transform), plus the centre and the first point again for a
// wedge (closeWedge and |extent| < 360).
[[nodiscard]] OSErr AppendArcPoints(ChartArea* area, SInt32 cx, SInt32 cy, SInt32 rx, SInt32 ry,
                                    SInt16 start, SInt16 extent, bool closeWedge, Handle pointList);
bool IsFullOval(ChartArea* area, Handle object);
// The angle handles (1 start, 2 end, tested end first) within tolerance
// pixels of mousePoint; none for a full oval.
bool HitArcHandle(ChartArea* area, SInt16 tolerance, Point mousePoint, SInt16* which,
                  Point* handlePoint, Handle object);

// Lines (kind 8).
[[nodiscard]] OSErr NewLineObject(ChartArea* area, const ChartDocPoint& p1, const ChartDocPoint& p2,
                                  Handle* object);
void UpdateLineBounds(ChartArea* area, Handle object);
void LineRotatedBounds(ChartArea* area, ChartDocRect* rect, Handle object);
void ScaleLine(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
               Handle object);
// which: 0x10000 style from values[0], 0x20000 ends from values[1]; answers
// the bits applied.
UInt32 SetLineArrows(ChartArea* area, UInt32 which, const UInt8 values[2], Handle object);
// One arrow head with its tip at tip pointing away from `from`. Two equal
// points have no direction: the head then points along +x.
void ArrowHeadPoints(ChartArea* area, SInt16 width, const ChartDocPoint& from,
                     const ChartDocPoint& tip, ChartDocPoint* barb1, ChartDocPoint* barb2,
                     ChartDocPoint* base);

// Chart objects (kind 3). The object owns the record; NewChartGraphObject
// disposes it when the object cannot be made.
[[nodiscard]] OSErr NewChartGraphObject(ChartArea* area, const ChartDocRect& rect, Handle chart,
                                        Handle* object);
[[nodiscard]] OSErr DuplicateChartGraph(ChartArea* area, Handle object);
void DisposeChartGraph(ChartArea* area, Handle object);
void SyncChartObjectSize(ChartArea* area, Handle object);
void RefreshChartObject(ChartArea* area, Handle object);
SInt16 SetChartObjectBounds(ChartArea* area, bool keepSize, const ChartDocRect& rect,
                            Handle object);
void ScaleChartObject(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
                      Handle object);
bool RefitCharts(ChartArea* area, UInt8 mode, const ChartDocRect& rect, Handle array);
UInt32 ChartFillToEngine(ChartArea* area, UInt32 changeBits, const ChartPaint& paint, Handle chart);
UInt32 ChartPenToEngine(ChartArea* area, UInt32 changeBits, const ChartPen& pen, Handle chart);

// ---------------------------------------------------------------------------
// Boxes. "Nothing" leaves *rect as it was.
void ObjectDocBox(ChartArea* area, ChartDocRect* rect, Handle object);
void ObjectsDocBox(ChartArea* area, ChartDocRect* rect, Handle objects);
bool ObjectIntersectsRect(ChartArea* area, const ChartDocRect& rect, Handle object);
void ObjectPixelBox(ChartArea* area, Rect* rect, Handle object);
void ObjectInvalBox(ChartArea* area, Rect* rect, Handle object);
void ObjectUpdateBox(ChartArea* area, Rect* rect, Handle object);
void ObjectsUpdateBox(ChartArea* area, Rect* rect, Handle objects);
void RefitDerivedBounds(ChartArea* area, Handle object);
void FitPolygonBounds(ChartArea* area, Handle object);

// Rotation in the area's transform: callers save it before and restore it.
void ApplyObjectRotation(ChartArea* area, Handle object);
void RotatedRectBounds(ChartArea* area, const ChartDocRect& rect, ChartDocRect* out);
// A rotated polygon's box: its points through the object's rotation.
void RotatedPolygonBounds(ChartArea* area, ChartDocRect* rect, Handle object);

// Moving.
void OffsetObject(ChartArea* area, SInt32 dx, SInt32 dy, Handle object);
void OffsetObjects(ChartArea* area, SInt32 dx, SInt32 dy, Handle objects);
// Moves only when every object's document box stays inside limits (the
// document's rectangle); 23 and nothing moved otherwise.
[[nodiscard]] OSErr OffsetObjectsWithin(ChartArea* area, const ChartDocRect& limits, SInt32 dx,
                                        SInt32 dy, Handle objects);

// Resizing and scaling. Anchors: 1 keeps left (top), 2 the centre, 3 right
// (bottom), 0 leaves that side.
UInt32 ResizeObject(ChartArea* area, bool absolute, SInt16 hAnchor, SInt16 vAnchor, SInt32 width,
                    SInt32 height, Handle object);
void ResizeObjectByFactors(ChartArea* area, SInt16 hAnchor, SInt16 vAnchor, Fixed factorX,
                           Fixed factorY, Handle object);
UInt32 ResizeObjects(ChartArea* area, bool absolute, SInt16 hAnchor, SInt16 vAnchor, SInt32 width,
                     SInt32 height, Handle objects);
// Sets the bounds by kind (the name the geometry Part gives; the record's
// own field writer is ::SetObjectBounds(object, rect)).
void SetObjectBounds(ChartArea* area, const ChartDocRect& rect, Handle object);
void FitObjectToRect(ChartArea* area, const ChartDocRect& rect, Handle object);
void ScaleObjectAbout(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
                      bool* handled, Handle object);
void ScaleDocRect(ChartArea* area, SInt32 originX, SInt32 originY, Fixed scaleX, Fixed scaleY,
                  ChartDocRect* rect);

// Rotating.
void RotateObject(ChartArea* area, Handle object, SInt16 angle, bool absolute, bool aboutPivot,
                  SInt32 pivotX, SInt32 pivotY);
UInt32 RotateObjects(ChartArea* area, bool absolute, SInt16 angle, Handle objects);

// Aligning.
void AlignReference(SInt16 hMode, SInt16 vMode, const ChartDocRect& rect, SInt32* x, SInt32* y);
UInt32 AlignObjects(ChartArea* area, SInt16 hMode, SInt16 vMode, SInt32 targetX, SInt32 targetY,
                    Handle objects);
