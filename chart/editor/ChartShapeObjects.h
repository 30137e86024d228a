// Rectangles (rounded ones and ovals: kind 5) and polygons or polylines
// (kind 6): making, copying, freeing and drawing them (plain, rotated, in
// outline mode and for print or picture output). The dispatcher by kind
// calls the two drawing entries; objects are their handles.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"

struct ChartArea;

// Kind 5 with bounds rect and the corner radius (document units; <= 0
// square), no frame and no fill, pen width 256; *object nil on failure.
[[nodiscard]] OSErr NewRectObject(ChartArea* area, const ChartDocRect& rect, SInt32 radius,
                                  Handle* object);
// Kind 6 over points ({int16 count; ChartDocPoint...}, which the object then
// owns; freed when the object cannot be made), bounds their box.
[[nodiscard]] OSErr NewPolygonObject(ChartArea* area, Handle points, bool closed, Handle* object);
void DisposePolygonData(ChartArea* area, Handle object);
// On a byte copy still sharing the source's points: its own copy of them
// (nil and the error on failure).
[[nodiscard]] OSErr DuplicatePolygonData(ChartArea* area, Handle copy);
void DrawRectObject(ChartArea* area, Handle object);
// A point list the handle cannot hold, or of fewer than 2 points, draws
// nothing.
void DrawPolygonObject(ChartArea* area, Handle object);
// The points of a kind-6 object as its handle holds them: the count that
// fits (0 for a list shorter than its count says).
SInt16 PolygonPointCount(Handle points);
