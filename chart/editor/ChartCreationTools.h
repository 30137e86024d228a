// The creation tools: the text tool's box, the shape tools (rectangle,
// rounded rectangle, oval), the line tool and the polygon tool, each
// following the mouse with rubber-band feedback until the gesture ends; and
// the outline mode and rotated corners the drags share.
//
// Feedback is drawn in patXor and erased by drawing it once more, so a
// loop leaves the port's pixels as it found them. While objects themselves
// are drawn as feedback the area's outlineDepth is negative (black outlines,
// no fills).
//
// Every loop reads the button with StillDown or WaitMouseUp and the mouse
// with GetMouse. Headless the only mouse is a scripted path
// (platform::sim::QueueMousePath): without one the button reads up at the
// first poll and the gesture ends at once as a plain click where it began.
// Keys and clicks that are events (the shape tool's H and V, the polygon's
// vertices, Enter and backspace) come from the host's event queue of the
// running process (ChartHostNextEvent); a polygon entered click by click
// also ends when the scripted mouse has nothing more to give, so no loop
// can wait for a person who is not there.
//
// Made objects belong to the caller, which gives them the area's defaults,
// adds them to the document, selects them and records the undo step.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// No object made or resized by the tools is wider or taller than this
// (7776 points); a candidate extent is accepted below kChartToolExtentLimit.
inline constexpr SInt32 kChartMaxToolExtent = 7962624;
inline constexpr SInt32 kChartToolExtentLimit = 7962625;
// From this extent on (72 points more) auto-scrolling stops for the step.
inline constexpr SInt32 kChartToolScrollLimit = 8036353;
// The text tool's box makes a text block from this width on (18 points).
inline constexpr SInt32 kChartMinTextBoxWidth = 18432;
// The shift constraint's tolerance, 0.6 in 16.16.
inline constexpr Fixed kChartDiagonalTolerance = 39321;
// The grey pattern of move and resize feedback, both longs 0x77DD77DD.
inline constexpr UInt8 kChartMoveFeedbackPattern[8] = {0x77, 0xDD, 0x77, 0xDD,
                                                       0x77, 0xDD, 0x77, 0xDD};

// ---- Outline mode and rotated boxes (shared with hit testing)

// outlineDepth - 1 / + 1: objects draw as black outlines while it is below
// 0. Calls nest; nothing for nil.
void EnterOutlineMode(ChartArea* area);
void LeaveOutlineMode(ChartArea* area);
// The top-left, top-right, bottom-right and bottom-left corners of the
// object's bounds, turned by its angle about the bounds' centre (the area
// transform is saved and put back).
void RotatedCorners(ChartArea* area, Handle object, ChartDocPoint corners[4]);
// top the largest y, bottom the smallest, left the smallest x, right the
// largest; count 0 leaves *rect as it was.
void BoundingBoxOfPoints(SInt16 count, const ChartDocPoint* points, ChartDocRect* rect);

// ---- Shared steps

// Waits for the drag to begin: *moved when the mouse left clickPoint with
// the button down (*mousePoint where it is then), *released when the button
// went up first (a plain click; also when no mouse path is scripted).
void TrackDragStart(ChartArea* area, Point clickPoint, Point* mousePoint, bool* moved,
                    bool* released);
// The document point under a pixel, snapped to the grid when it is on.
void MouseToDocPoint(ChartArea* area, Point pixelPoint, ChartDocPoint* point);
// Shift's constraint: (x, y) moved onto the diagonal through the anchor
// when the two distances differ by less than 0.6 of either, else onto the
// vertical (dx < dy) or the horizontal.
void ConstrainAngle(ChartArea* area, SInt32 anchorX, SInt32 anchorY, SInt32* x, SInt32* y);

// ---- The tools

// The text tool: *rect the box spanned by the click and the release (top
// the larger y); true when it is at least kChartMinTextBoxWidth wide. A
// plain click answers false and draws nothing (the caller makes a default
// box).
bool TrackTextBox(ChartArea* area, Point clickPoint, ChartDocRect* rect);
// Sizes *object, a fresh copy of a shape tool's prototype (kind 5 or 7),
// owned by the call: on 0 with *object non-nil the object has its rectangle
// and is the caller's; otherwise it was disposed and *object is nil (a
// plain click, no width or height: 0; off the document: 23 after the
// alert).
[[nodiscard]] OSErr ShapeTool(ChartArea* area, Handle* object, Point clickPoint);
// The shape's rectangle from the anchor and the mouse: each side at most
// kChartMaxToolExtent, square with shift or a non-zero rotation; a held
// width or height keeps that pair of sides of *rect.
void ShapeRectFromMouse(ChartArea* area, const ChartDocPoint& anchor, Point mousePoint,
                        SInt16 rotation, bool shift, bool holdWidth, bool holdHeight,
                        ChartDocRect* rect);
// A new line from the click to the release into *object (nil for a plain
// click or a zero-length line; 23 after the alert when it misses the
// document).
[[nodiscard]] OSErr LineTool(ChartArea* area, Handle* object, Point clickPoint);
// Follows the line's free end from anchor: *mousePoint the last mouse, *end
// the last accepted end. `line` is the existing line whose end moves (the
// mouse then maps into its unrotated frame and the feedback is erased at
// the end), nil for a new one (its last feedback stays on screen).
void TrackLine(ChartArea* area, Point* mousePoint, const ChartDocPoint& anchor, ChartDocPoint* end,
               Handle line);
// The end under the mouse: through `inverse` (nil for a new line) and the
// grid relative to `snapFrom`; shift constrains around anchor when
// `constrain`. *end changes only when the box of `extent` (may be nil) and
// the anchor and the point stays below kChartToolExtentLimit both ways.
// Answers whether auto-scrolling is allowed for the step.
bool LinePointFromMouse(ChartArea* area, Point mousePoint, const ChartDocPoint& anchor,
                        const ChartTransform* inverse, const ChartDocPoint& snapFrom,
                        bool constrain, const ChartDocRect* extent, ChartDocPoint* end);
// A new polygon into *object: from a drag, the first edge and then
// vertices click by click; from a plain click, vertices click by click.
// Fewer than 3 points make nothing (nil, 0).
[[nodiscard]] OSErr PolygonTool(ChartArea* area, Handle* object, Point clickPoint);
// The vertex entry: appends to pointList (an int16 count and points) from
// *lastPoint on; ends on Enter (closed with option), backspace with fewer
// than two points, a click on the last vertex (open), a click within three
// pixels of the first vertex (closed), or the end of the mouse's input.
void TrackPolygon(ChartArea* area, Point clickPoint, const ChartDocPoint& anchor,
                  ChartDocPoint* lastPoint, Handle pointList, bool* closed);
