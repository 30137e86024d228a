// Moving and resizing the selection: dragging its body, one of the eight
// sizing handles or a line's end, and the arrow keys that nudge or resize.
//
// Every gesture works on a copy of the selection's member list (the same
// object handles) wrapped in a temporary group that gives the selection's
// box; the copy becomes the undo record's holder, the temporary group's
// block is freed alone (its members are the live objects). Feedback is
// drawn in patXor with the grey pattern (the objects themselves, in outline
// mode, while option is held), so the pixels come back as they were.
//
// One gesture is one undo step: a move (undo kind 4, last command 8), a
// resize (kind 6, last command 9) or a line end (kind 7, last command 13).
// A change that would put an object off the document is refused with error
// 23 and the objects keep their geometry exactly; a refused gesture leaves
// the earlier undo record as it was. Tracking ends with the button
// (StillDown, WaitMouseUp): without a scripted mouse path at once.
#pragma once

#include "chart/base/ChartGeometryTypes.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// The area's last command after each gesture.
enum : SInt16 {
  kChartLastCommandMove = 8,
  kChartLastCommandResize = 9,
  kChartLastCommandLineEnd = 13,
};
// The arrow keys' characters.
enum : SInt16 {
  kChartKeyLeft = 28,
  kChartKeyRight = 29,
  kChartKeyUp = 30,
  kChartKeyDown = 31,
};

// ---- Moving

// Drags the selection from clickPoint (clickedObject the object under it):
// 0, or 23 when the move was refused, or the allocation's error (nothing
// changed). A plain click changes nothing.
[[nodiscard]] OSErr TrackMove(ChartArea* area, Handle clickedObject, Point clickPoint);
// The moved box for the mouse: whole grid steps from the start when
// snapping, shift's constraint around the start, clamped into `allowed`.
void MoveRectFromMouse(ChartArea* area, bool shift, Point mousePoint, SInt32 width, SInt32 height,
                       SInt32 clickDocX, SInt32 clickDocY, SInt32 startLeft, SInt32 startTop,
                       const ChartDocRect& allowed, const ChartDocRect& start, ChartDocRect* rect);
// Lowers each limit to how far every object of the array (group members
// one by one) may move that way and stay inside docBounds.
void MoveLimits(ChartArea* area, SInt32* left, SInt32* right, SInt32* up, SInt32* down,
                const ChartDocRect& docBounds, Handle array);
// Draws (or erases) the feedback of `current`: its outline, or with option
// the preview (copies of the group's members, made on first use into
// *preview and moved along by the difference from *previousDx, Dy).
// *dx, *dy: current's offset from start.
void MoveFeedback(ChartArea* area, bool option, SInt32* previousDx, SInt32* previousDy, SInt32* dx,
                  SInt32* dy, const ChartDocRect& start, const ChartDocRect& current, Handle group,
                  Handle* preview);
// Moves the array's objects by (dx, dy) with one undo step; the array
// becomes the undo holder (nil: nothing).
void MoveSelection(ChartArea* area, SInt32 dx, SInt32 dy, Handle array);
// Arrow keys 28 to 31: one point (a grid step with useGrid) left, right,
// up (y grows upward) or down; 23 with the alert when an object would
// leave the document.
[[nodiscard]] OSErr NudgeSelection(ChartArea* area, bool useGrid, SInt16 key);

// ---- Resizing

// Drags a sizing handle (hEdge 2 left, 8 right; vEdge 1 top, 4 bottom; 0
// none): 0, 23 when refused, or the allocation's error.
[[nodiscard]] OSErr TrackResize(ChartArea* area, Handle clickedObject, Point clickPoint,
                                Point handlePixel, const ChartDocPoint& handleDocPoint, UInt8 hEdge,
                                UInt8 vEdge);
// The resized rectangle for the mouse (mapped through `inverse`, the
// object's unrotated frame): the grabbed sides moved, crossed sides
// swapped, proportions kept when not uniform or with shift on a corner,
// each side at most kChartMaxToolExtent (*autoScroll false then).
void ResizeRectFromMouse(ChartArea* area, Point mousePoint, UInt8 hEdge, UInt8 vEdge, bool shift,
                         bool uniform, bool corner, bool* autoScroll, Fixed ratio,
                         Fixed inverseRatio, const ChartDocPoint& handleDocPoint,
                         const ChartDocPoint& anchor, const ChartTransform& inverse,
                         const ChartDocRect& start, ChartDocRect* rect);
// Draws (or erases) the resize feedback: with option the preview (a copy
// of `object` or of `group`) given rect, else rect's outline through the
// object transform.
void ResizeFeedback(ChartArea* area, bool option, bool single, Handle object, Handle group,
                    const ChartTransform& baseTransform, const ChartTransform& objectTransform,
                    Handle* preview, const ChartDocRect& rect);
// Gives the target (object when single, else group) newRect with one undo
// step, array becoming the holder. False when the target would leave the
// document (*error 23: every object then has its very geometry back) or
// when each object's old bounds could not be kept for the undo (*error the
// Memory Manager's, nothing changed); array is then freed. The group's
// block is freed in every case. error may be nil.
bool ApplyResize(ChartArea* area, bool single, const ChartDocRect& oldRect,
                 const ChartDocRect& newRect, Handle group, Handle array, Handle object,
                 OSErr* error = nullptr);
// Whether any object of the array, at any depth of groups, is turned (a
// group's own angle is not looked at).
bool AnyObjectRotated(ChartArea* area, Handle array);
// Command-arrow keys: the right side (28, 29) or the bottom (30, 31) by a
// point or a grid step, the top-left corner kept; a side that would reach
// its opposite is refused. 23 with the alert when the result leaves the
// document.
[[nodiscard]] OSErr NudgeResize(ChartArea* area, bool useGrid, SInt16 key);

// ---- Line ends

// Drags end point `which` (1 the first, 2 the second) of a line.
[[nodiscard]] OSErr TrackLineEndPoint(ChartArea* area, Handle line, Point clickPoint,
                                      Point handlePixel, SInt16 which);
[[nodiscard]] OSErr MoveLineEndPoint(ChartArea* area, Handle line, Point mousePoint, SInt16 which);
// Refits the line's bounds after its point moved and keeps it where it
// showed while turned (rotatedTransform: the rotation about the old
// centre). 23 when it left the document: the old point is back.
[[nodiscard]] OSErr FinishLineEndPoint(ChartArea* area, const ChartTransform& rotatedTransform,
                                       Handle line);

// A double click on an object: for a chart, the chart's format command's
// result; 0 for other kinds.
[[nodiscard]] OSErr OpenChartOnDoubleClick(ChartArea* area, Handle object);
