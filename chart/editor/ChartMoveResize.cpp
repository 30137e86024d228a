// A gesture on the selection changes the live objects only once it is
// over, and only with its undo step in place. A change that turns out to
// put an object off the document is taken back from what the gesture saved
// before it began (each object's own bounds, a line's old point), so the
// objects keep their very geometry and the earlier undo record stays.
//
// The temporary group that stands for a selection of several objects is
// made here rather than with NewGroupObject, which on failure would dispose
// its members: here they are the document's live objects.
#include "chart/editor/ChartMoveResize.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartModifierKeys.h"
#include "chart/base/ChartModuleResources.h"
#include "chart/base/ChartTransforms.h"
#include "chart/editor/ChartAreaPreparation.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartCommonAttributes.h"
#include "chart/editor/ChartCreationTools.h"
#include "chart/editor/ChartMouseTracking.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/TransferModes.h"
#include "platform/ui/Windows.h"

namespace {

using chart_tracking::Abs64;
using chart_tracking::FrameDocBox;
using chart_tracking::FrameTransformedDocBox;
using chart_tracking::kNoMouse;
using chart_tracking::SameDocPoint;
using chart_tracking::SameDocRect;
using chart_tracking::SamePoint;
using chart_tracking::ScrollWhileTracking;
using chart_tracking::StillTracking;

// The lower bound is applied last and wins if the bounds cross. Both must fit in 32 bits, because
// the result is cut to that size.
SInt32 Clamp64(SInt64 v, SInt64 lo, SInt64 hi) {
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return SInt32(v);
}

// A grid that is switched on with a step of 0 counts as no grid.
bool SnappingOn(const ChartArea* area) {
  return area->coords.gridOn != 0 && area->coords.gridStep > 0;
}

// Whether the area's grid is on is not asked here: the caller decides with useGrid, and without a
// usable step the answer is one pixel.
SInt32 StepOf(const ChartArea* area, bool useGrid) {
  return useGrid && area->coords.gridStep > 0 ? area->coords.gridStep : SInt32(kChartUnitsPerPixel);
}

// A temporary group over the list (which stays the caller's): the box of
// the selection. Freed with FreeTemporaryGroup, which leaves the members.
OSErr NewTemporaryGroup(ChartArea* area, Handle list, Handle* group) {
  *group = nullptr;
  // The group's bounds come from its members, so they are refitted once the list is in place. The
  // group holds the list handle itself, so the list must stay allocated until the group is freed.
  if (const OSErr err = NewChartObject(area, kChartGroupObject, group); err != noErr) return err;
  SetObjectData(*group, list);
  RefitDerivedBounds(area, *group);
  return noErr;
}

void FreeTemporaryGroup(Handle* group) {
  // Detaching the list first means that only the group's own block goes. A null group is accepted,
  // so every exit can call this.
  if (*group == nullptr) return;
  SetObjectData(*group, nullptr);
  ChartDisposeHandle(group);
}

// A copy of the selection's member list and the temporary group over it;
// false (nothing kept) without a selection or memory.
bool CopySelection(ChartArea* area, Handle* copy, Handle* group, OSErr* err) {
  *copy = nullptr;
  *group = nullptr;
  *err = noErr;
  // The copy serves as the gesture's fixed list and later becomes the undo record, so it must not
  // be the selection's own list. With nothing selected the answer is false while err stays noErr,
  // and callers that return err then report success.
  Handle list = ChartSelectionList(area);
  if (ObjectArrayCount(list) == 0) return false;
  if ((*err = CopyHandleOrNil(area, list, copy)) != noErr) return false;
  if ((*err = NewTemporaryGroup(area, *copy, group)) != noErr) {
    ChartDisposeHandle(copy);
    return false;
  }
  return true;
}

// In patXor a second drawing of the same shape erases the first, provided the pen is the same both
// times. PenNormal resets everything, so mode, pattern and width follow it, and this is called
// again after an object has been drawn with pens of its own.
void SetFeedbackPen(ChartArea* area, bool grey) {
  PenNormal();
  PenMode(patXor);
  if (grey) {
    Pattern pattern;
    std::memcpy(pattern.pat, kChartMoveFeedbackPattern, sizeof pattern.pat);
    PenPat(&pattern);
  }
  ChartSetPenWidth(area, 0);
}

void RefuseChange(ChartArea* area, OSErr err = kChartOutsideDocument) {
  InitCursor();
  ShowModuleError(area, err);
}

// Whether a group's members, at every depth, share one angle and it is the
// group's own: only then does the group resize as one turned box.
bool GroupTurnsAsOne(ChartArea* area, Handle group) {
  SInt16 common = 0;
  if (CommonRotation(area, &common, ObjectMembers(group)) != kChartCommonAgree) return false;
  const SInt16 own = ObjectAngle(group);
  // An object's angle may be negative, while the common one is compared as a positive angle: -90
  // becomes 270 before the two are matched.
  return common == (own < 0 ? SInt16(own + 360) : own);
}

// Each object's own bounds ({int32 count; count rectangles}, the layout of
// the resize undo's per-object bounds), so a refused or undone resize gives
// them back without scaling through a group.
OSErr SaveObjectBounds(ChartArea* area, Handle list, Handle* saved) {
  // The block has one slot for each place in the list: three objects need 4 + 3 * 16 = 52 bytes. A
  // null place keeps its slot too, so slot i always belongs to item i.
  const SInt16 n = ObjectArrayCount(list);
  *saved = NewHandleClear(Size(4 + Size(n) * Size(sizeof(ChartDocRect))));
  // A null handle is reported as an error even if MemError says noErr, since the caller relies on
  // the error alone to know that nothing was saved.
  if (*saved == nullptr) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  const SInt32 count = n;
  std::memcpy(**saved, &count, 4);
  for (SInt16 i = 0; i < n; ++i) {
    ChartDocRect bounds;
    if (Handle object = ObjectArrayAt(list, i)) ObjectBounds(area, &bounds, object);
    std::memcpy(**saved + 4 + Size(i) * Size(sizeof bounds), &bounds, sizeof bounds);
  }
  return noErr;
}

// The list must be the one the bounds were saved from, in the same order, because the slots carry
// no identity.
void RestoreObjectBounds(ChartArea* area, Handle list, Handle saved) {
  const SInt16 n = ObjectArrayCount(list);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(list, i);
    if (!object) continue;
    ChartDocRect bounds;
    // The block is dereferenced anew in each pass and the rectangle copied out, since setting an
    // object's bounds may move memory and with it the block.
    std::memcpy(&bounds, *saved + 4 + Size(i) * Size(sizeof bounds), sizeof bounds);
    SetObjectBounds(area, bounds, object);
  }
}

}  // namespace

// ---- Moving

void MoveLimits(ChartArea* area, SInt32* left, SInt32* right, SInt32* up, SInt32* down,
                const ChartDocRect& docBounds, Handle array) {
  // The four limits arrive with the caller's starting values and are only ever lowered, so the
  // tightest object decides each side. In a document from 0 to 200, an object from 30 to 80 allows
  // 30 to the left and 120 to the right; another one starting at 20 cuts the left limit to 20.
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(array, i);
    if (!object) continue;
    if (ObjectKind(object) == kChartGroupObject) {
      // A group is measured by its members, which lower the same four limits, and not by its own
      // box.
      MoveLimits(area, left, right, up, down, docBounds, ObjectMembers(object));
      continue;
    }
    ChartDocRect b;
    ObjectBounds(area, &b, object);  // what stands when no box can be made
    ObjectDocBox(area, &b, object);
    // An object already past an edge may not go further, but is not pushed
    // back either: no limit goes below 0.
    auto lower = [](SInt32* limit, SInt64 room) {
      *limit = SInt32(std::max<SInt64>(0, std::min<SInt64>(*limit, room)));
    };
    lower(left, SInt64(b.left) - docBounds.left);
    lower(right, SInt64(docBounds.right) - b.right);
    lower(up, SInt64(docBounds.top) - b.top);
    lower(down, SInt64(b.bottom) - docBounds.bottom);
  }
}

// Places the box by how far the mouse is from the click, so the selection stays under the mouse
// where it was grabbed. With a start at 100, a click at 130 and the mouse at 150, the left edge
// goes to 120. The grid comes next, then Shift, then the limits, and the grid once more, as the
// two steps between can leave it.
void MoveRectFromMouse(ChartArea* area, bool shift, Point mousePoint, SInt32 width, SInt32 height,
                       SInt32 clickDocX, SInt32 clickDocY, SInt32 startLeft, SInt32 startTop,
                       const ChartDocRect& allowed, const ChartDocRect&, ChartDocRect* rect) {
  SInt32 mx = 0;
  SInt32 my = 0;
  ChartPixelToDoc(area, mousePoint, &mx, &my);
  SInt64 x = SInt64(startLeft) + mx - clickDocX;
  SInt64 y = SInt64(startTop) + my - clickDocY;
  const bool snapping = SnappingOn(area);
  const SInt32 step = area->coords.gridStep;
  if (snapping) {
    // The distance is snapped, not the position. With a step of 8, an object that starts at 10 can
    // go to 2, 18 or 26 and keeps its own offset from the grid.
    x = startLeft + SInt64(ChartSnapToGrid(Clamp64(x - startLeft, -0x7FFFFFFF, 0x7FFFFFFF), step));
    y = startTop + SInt64(ChartSnapToGrid(Clamp64(y - startTop, -0x7FFFFFFF, 0x7FFFFFFF), step));
  }
  SInt32 cx = Clamp64(x, -0x7FFFFFFF, 0x7FFFFFFF);
  SInt32 cy = Clamp64(y, -0x7FFFFFFF, 0x7FFFFFFF);
  if (shift) ConstrainAngle(area, startLeft, startTop, &cx, &cy);
  const SInt64 minLeft = allowed.left;
  // The range is for the left edge, so the width is taken off: a box 100 wide in 0 to 300 may
  // start between 0 and 200. The maximum never falls below the minimum, so a box wider than the
  // allowed space is held at its left end.
  const SInt64 maxLeft = std::max<SInt64>(minLeft, SInt64(allowed.right) - width);
  const SInt64 maxTop = allowed.top;
  // The same for the top edge, with y growing upward: the lowest top still leaves the height of
  // the box above the allowed bottom.
  const SInt64 minTop = std::min<SInt64>(maxTop, SInt64(allowed.bottom) + height);
  SInt64 left = Clamp64(cx, minLeft, maxLeft);
  SInt64 top = Clamp64(cy, minTop, maxTop);
  if (snapping) {
    // Back onto the grid; a step that would leave the allowed box is taken
    // one grid step back towards the start.
    left = startLeft + SInt64(ChartSnapToGrid(SInt32(left - startLeft), step));
    top = startTop + SInt64(ChartSnapToGrid(SInt32(top - startTop), step));
    // With a start of 0, a step of 10 and a maximum of 17, a snap up to 20 goes back to 10.
    if (left > maxLeft) left -= step;
    if (left < minLeft) left += step;
    if (top > maxTop) top -= step;
    if (top < minTop) top += step;
  }
  *rect = ChartDocRect{SInt32(top), SInt32(left), SInt32(top - height), SInt32(left + width)};
}

// Draws the feedback, and erases it when called again with the same box and option state. Without
// Option it is the outline of the box. With Option it is a duplicate of the group, made when first
// needed and kept for the rest of the gesture; if it cannot be made, the outline stands in.
void MoveFeedback(ChartArea* area, bool option, SInt32* previousDx, SInt32* previousDy, SInt32* dx,
                  SInt32* dy, const ChartDocRect& start, const ChartDocRect& current, Handle group,
                  Handle* preview) {
  *dx = SInt32(SInt64(current.left) - start.left);
  *dy = SInt32(SInt64(current.bottom) - start.bottom);
  if (option && *preview == nullptr && group != nullptr &&
      DuplicateChartObject(area, group, preview) != noErr)
    *preview = nullptr;
  if (!option || *preview == nullptr) {
    FrameDocBox(area, current);
    return;
  }
  // The duplicate moves by the difference from where it was last drawn: 10 if it stood at 20 and
  // the box is now at 30. In the erasing call the difference is 0, so the same pixels are hit.
  // After a stretch without Option the difference covers all that was missed.
  OffsetObject(area, SInt32(SInt64(*dx) - *previousDx), SInt32(SInt64(*dy) - *previousDy),
               *preview);
  *previousDx = *dx;
  *previousDy = *dy;
  DrawObject(area, *preview);
  // Drawing the object leaves its own pen behind, and the next outline or erasure needs the
  // feedback pen.
  SetFeedbackPen(area, true);
}

// Carries out a move already found to fit, as nothing here checks the limits. The array becomes
// the undo record, so the caller must hand over a list of its own and neither use nor free it
// afterwards.
void MoveSelection(ChartArea* area, SInt32 dx, SInt32 dy, Handle array) {
  if (array == nullptr) return;
  BeginBusy(area);
  MarkAreaDirty(area);
  Rect oldBox{0, 0, 0, 0};
  // The area to redraw is the old place as well as the new one, so this box has to be taken before
  // the objects move.
  ObjectsUpdateBox(area, &oldBox, array);
  BeginUndo(area, kChartUndoMove);
  // The record is filled in after BeginUndo, which starts the new undo step. The distance is kept
  // with the list, so the step knows both what moved and how far.
  area->undo.record = array;
  area->undoParams.dh = dx;
  area->undoParams.dv = dy;
  OffsetObjects(area, dx, dy, array);
  SetObjectsChanged(area, true, array);
  area->redrawFlags |= kChartChangePosition;
  // An active paste offset takes part in the move: an offset of 10 becomes 15 when the objects
  // move by 5.
  if (area->pasteOffset.active) {
    area->pasteOffset.h = SInt32(SInt64(area->pasteOffset.h) + dx);
    area->pasteOffset.v = SInt32(SInt64(area->pasteOffset.v) + dy);
  }
  UpdateSelectionBounds(area);
  Rect newBox{0, 0, 0, 0};
  ObjectsUpdateBox(area, &newBox, array);
  InvalidateContentRect(area, oldBox);
  InvalidateContentRect(area, newBox);
  EndBusy();
}

// Follows a drag of the selection from press to release with feedback alone; the live objects
// change in the single MoveSelection at the end. A press that never becomes a drag returns before
// anything is copied. An empty selection also ends with noErr.
OSErr TrackMove(ChartArea* area, Handle, Point clickPoint) {
  Point mouse;
  bool moved = false;
  bool released = false;
  TrackDragStart(area, clickPoint, &mouse, &moved, &released);
  if (!moved) return noErr;
  ChartEndTextEditing(area);
  Handle copy = nullptr;
  Handle group = nullptr;
  OSErr err = noErr;
  if (!CopySelection(area, &copy, &group, &err)) return err;
  ChartDocRect start;
  ObjectBounds(area, &start, group);
  // The limits start at the largest extent and MoveLimits can only lower them, so no single drag
  // goes further than that even in a larger document.
  SInt32 left = kChartMaxToolExtent;
  SInt32 right = kChartMaxToolExtent;
  SInt32 up = kChartMaxToolExtent;
  SInt32 down = kChartMaxToolExtent;
  MoveLimits(area, &left, &right, &up, &down, area->docBounds, copy);
  // The limits are distances and are turned into a box here: a start at 50 with 30 to spare on the
  // left gives an allowed left of 20.
  const ChartDocRect allowed{SInt32(SInt64(start.top) + up), SInt32(SInt64(start.left) - left),
                             SInt32(SInt64(start.bottom) - down),
                             SInt32(SInt64(start.right) + right)};
  const SInt32 width = SInt32(SInt64(start.right) - start.left);
  const SInt32 height = SInt32(SInt64(start.top) - start.bottom);
  PenState savedPen;
  GetPenState(&savedPen);
  SetFeedbackPen(area, true);
  EnterOutlineMode(area);
  ChartDocPoint click;
  ChartPixelToDocPoint(area, clickPoint, &click);
  bool shift = false;
  bool option = false;
  ChartGetShiftOption(&shift, &option);
  SInt32 previousDx = 0;
  SInt32 previousDy = 0;
  SInt32 dx = 0;
  SInt32 dy = 0;
  Handle preview = nullptr;
  // The drag began where the mouse is now.
  ChartDocRect current;
  MoveRectFromMouse(area, shift, mouse, width, height, click.x, click.y, start.left, start.top,
                    allowed, start, &current);
  // Remembers the Option state in which the feedback on the screen was drawn. Erasing must use
  // this one and not the key's present state, or an outline would be drawn over a preview that
  // stays.
  bool drawnOption = option;
  MoveFeedback(area, drawnOption, &previousDx, &previousDy, &dx, &dy, start, current, group,
               &preview);
  Point last = mouse;
  bool lastShift = shift;
  while (StillTracking()) {
    GetMouse(&mouse);
    MoveRulerMarks(area, mouse);
    ChartGetShiftOption(&shift, &option);
    if (ScrollWhileTracking(area, mouse, true, [&] {
          MoveFeedback(area, drawnOption, &previousDx, &previousDy, &dx, &dy, start, current, group,
                       &preview);
        }))
      last = kNoMouse;
    // After a scroll the same pixel is another place in the document, which is why last was set to
    // a point no mouse has: this test then fails and the box is worked out again.
    if (SamePoint(mouse, last) && shift == lastShift && option == drawnOption) continue;
    last = mouse;
    lastShift = shift;
    ChartDocRect r;
    MoveRectFromMouse(area, shift, mouse, width, height, click.x, click.y, start.left, start.top,
                      allowed, start, &r);
    // On a grid many mouse positions give the same box, and leaving the picture alone avoids
    // flicker.
    if (option == drawnOption && SameDocRect(r, current)) continue;
    MoveFeedback(area, drawnOption, &previousDx, &previousDy, &dx, &dy, start, current, group,
                 &preview);
    // The new box is taken over only after the old one has been erased, since the erasing call
    // needs the old values.
    current = r;
    drawnOption = option;
    MoveFeedback(area, drawnOption, &previousDx, &previousDy, &dx, &dy, start, current, group,
                 &preview);
  }
  // The last erasure still needs the preview, the feedback pen and outline mode, so all the
  // cleaning up comes after it.
  MoveFeedback(area, drawnOption, &previousDx, &previousDy, &dx, &dy, start, current, group,
               &preview);
  DisposeChartObject(area, &preview);
  FreeTemporaryGroup(&group);
  SetPenState(&savedPen);
  PenNormal();
  LeaveOutlineMode(area);
  // Back at the start there is no change and no undo step, so the copy is freed here. Otherwise
  // MoveSelection takes it over.
  if (SameDocRect(current, start)) {
    ChartDisposeHandle(&copy);
    return noErr;
  }
  MoveSelection(area, SInt32(SInt64(current.left) - start.left),
                SInt32(SInt64(current.bottom) - start.bottom), copy);
  area->eventCode = kChartLastCommandMove;
  return noErr;
}

// Moves the selection one step for an arrow key and does nothing for other keys. Where a drag is
// held back at the limits, a step that does not fit is refused as a whole with a message, and the
// objects stay put.
OSErr NudgeSelection(ChartArea* area, bool useGrid, SInt16 key) {
  const SInt32 step = StepOf(area, useGrid);
  SInt32 dx = 0;
  SInt32 dy = 0;
  switch (key) {
    case kChartKeyLeft: dx = -step; break;
    case kChartKeyRight: dx = step; break;
    case kChartKeyUp: dy = step; break;  // y grows upward
    case kChartKeyDown: dy = -step; break;
    default: return noErr;
  }
  Handle list = ChartSelectionList(area);
  if (ObjectArrayCount(list) == 0) return noErr;
  Handle copy = nullptr;
  if (const OSErr err = CopyHandleOrNil(area, list, &copy); err != noErr) return err;
  // Checked before MoveSelection, which starts the undo step, so a refusal leaves the earlier one
  // usable.
  if (!ChartMembersFitOffset(area, dx, dy, copy)) {
    ChartDisposeHandle(&copy);
    RefuseChange(area);
    return kChartOutsideDocument;
  }
  MoveSelection(area, dx, dy, copy);
  area->eventCode = kChartLastCommandMove;
  return noErr;
}

// ---- Resizing

bool AnyObjectRotated(ChartArea* area, Handle array) {
  const SInt16 n = ObjectArrayCount(array);
  for (SInt16 i = 0; i < n; ++i) {
    Handle object = ObjectArrayAt(array, i);
    if (!object) continue;
    // A group's own angle is not looked at: it counts as rotated only if something inside it, at
    // any depth, is.
    if (ObjectKind(object) == kChartGroupObject) {
      if (AnyObjectRotated(area, ObjectMembers(object))) return true;
    } else if (ObjectAngle(object) != 0) {
      return true;
    }
  }
  return false;
}

// Works out the box for a pulled handle. The mouse goes through the inverse transform into the
// object's unturned space, its distance from the handle is snapped and perhaps made proportional,
// and then moves the edges named by hEdge (8 right, 2 left) and vEdge (1 top, 4 bottom), where 0
// moves none. The box comes back ordered and within the largest extent, and autoScroll turns false
// when that extent was reached.
void ResizeRectFromMouse(ChartArea* area, Point mousePoint, UInt8 hEdge, UInt8 vEdge, bool shift,
                         bool uniform, bool corner, bool* autoScroll, Fixed ratio,
                         Fixed inverseRatio, const ChartDocPoint& handleDocPoint,
                         const ChartDocPoint& anchor, const ChartTransform& inverse,
                         const ChartDocRect& start, ChartDocRect* rect) {
  *autoScroll = true;
  ChartDocPoint raw;
  ChartPixelToDocPoint(area, mousePoint, &raw);
  ChartDocPoint p = chart_tracking::ThroughTransform(area, inverse, raw);
  // As in a move the distance is snapped, here from the handle's own point, so an edge that was
  // off the grid at the start stays off by the same amount.
  if (SnappingOn(area)) {
    const SInt32 step = area->coords.gridStep;
    p.x = Clamp64(handleDocPoint.x +
                      SInt64(ChartSnapToGrid(
                          Clamp64(SInt64(p.x) - handleDocPoint.x, -0x7FFFFFFF, 0x7FFFFFFF), step)),
                  -0x7FFFFFFF, 0x7FFFFFFF);
    p.y = Clamp64(handleDocPoint.y +
                      SInt64(ChartSnapToGrid(
                          Clamp64(SInt64(p.y) - handleDocPoint.y, -0x7FFFFFFF, 0x7FFFFFFF), step)),
                  -0x7FFFFFFF, 0x7FFFFFFF);
  }
  SInt64 dx = SInt64(p.x) - handleDocPoint.x;
  SInt64 dy = SInt64(p.y) - handleDocPoint.y;
  if (corner && (!uniform || shift)) {
    // The corner keeps the start's proportions along the longer pull.
    const SInt32 fx = Clamp64(dx, -0x7FFFFFFF, 0x7FFFFFFF);
    const SInt32 fy = Clamp64(dy, -0x7FFFFFFF, 0x7FFFFFFF);
    // The longer side is judged by the distance from the anchor, not by the pull. For a start 200
    // wide and 100 high the ratio is 0.5: pulling the bottom right corner by 40 gives a dy of -20,
    // and the box becomes 240 by 120.
    if (Abs64(SInt64(p.x) - anchor.x) > Abs64(SInt64(p.y) - anchor.y))
      dy = -SInt64(FixMul(fx, ratio));
    else
      dx = -SInt64(FixMul(fy, inverseRatio));
  }
  SInt64 top = start.top;
  SInt64 left = start.left;
  SInt64 bottom = start.bottom;
  SInt64 right = start.right;
  if (hEdge == 8) right += dx;
  if (hEdge == 2) left += dx;
  if (vEdge == 1) top += dy;
  if (vEdge == 4) bottom += dy;
  // A handle pulled past the opposite edge turns the box over: with 0 to 100 and the right edge
  // pulled by -130, the edges 0 and -30 are swapped to -30 and 0.
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
  if (right - left > kChartMaxToolExtent) {
    // The edge that was not pulled must stay where it is. After a swap it may be on either side,
    // so the code looks for it first and cuts the other one. Scrolling stops, as the box could not
    // grow any further.
    const SInt64 fixed = hEdge == 8 ? start.left : start.right;
    if (left == fixed)
      right = fixed + kChartMaxToolExtent;
    else
      left = fixed - kChartMaxToolExtent;
    *autoScroll = false;
  }
  if (top - bottom > kChartMaxToolExtent) {
    // The same vertically, where a pull on the top keeps the bottom and otherwise the top is kept.
    const SInt64 fixed = vEdge == 1 ? start.bottom : start.top;
    if (bottom == fixed)
      top = fixed + kChartMaxToolExtent;
    else
      bottom = fixed - kChartMaxToolExtent;
    *autoScroll = false;
  }
  *rect = ChartDocRect{
      Clamp64(top, -0x7FFFFFFF, 0x7FFFFFFF), Clamp64(left, -0x7FFFFFFF, 0x7FFFFFFF),
      Clamp64(bottom, -0x7FFFFFFF, 0x7FFFFFFF), Clamp64(right, -0x7FFFFFFF, 0x7FFFFFFF)};
}

// Like MoveFeedback, a second call with the same arguments erases the first. The preview needs a
// box with both width and height; a flat one is shown as an outline even with Option down, and the
// preview is kept for later.
void ResizeFeedback(ChartArea* area, bool option, bool single, Handle object, Handle group,
                    const ChartTransform& baseTransform, const ChartTransform& objectTransform,
                    Handle* preview, const ChartDocRect& rect) {
  const bool hasArea = rect.left < rect.right && rect.bottom < rect.top;
  if (option && hasArea && *preview == nullptr &&
      DuplicateChartObject(area, single ? object : group, preview) != noErr)
    *preview = nullptr;
  if (option && hasArea && *preview != nullptr) {
    // The preview is drawn under the base transform. Only the outline of a turned object puts the
    // object's transform on the area, and it takes it off again before returning.
    ChartSetAreaTransform(area, baseTransform);
    SetObjectBounds(area, rect, *preview);
    DrawObject(area, *preview);
    SetFeedbackPen(area, true);
    return;
  }
  if (ChartIsIdentityTransform(objectTransform)) {
    FrameDocBox(area, rect);
    return;
  }
  ChartSetAreaTransform(area, objectTransform);
  FrameTransformedDocBox(area, rect);
  ChartSetAreaTransform(area, baseTransform);
}

// Carries out a resize and takes over both group and array, whatever the outcome, so the caller
// may use neither afterwards. On success the array and the saved bounds belong to the undo record;
// on failure both are freed, the objects have their old bounds and error says why. True is also
// the answer when nothing changed, and then no undo step is made.
bool ApplyResize(ChartArea* area, bool single, const ChartDocRect& oldRect,
                 const ChartDocRect& newRect, Handle group, Handle array, Handle object,
                 OSErr* error) {
  OSErr ignored = noErr;
  if (error == nullptr) error = &ignored;
  *error = noErr;
  if (SameDocRect(oldRect, newRect)) {
    FreeTemporaryGroup(&group);
    ChartDisposeHandle(&array);
    return true;
  }
  BeginBusy(area);
  ChartEndTextEditing(area);
  // A single object gets the new bounds directly. For several, setting the bounds of the temporary
  // group scales its members.
  Handle target = single ? object : group;
  // Scaling back through a group rounds: without each object's own bounds
  // kept, the change could not be undone exactly, so it is not made.
  Handle saved = nullptr;
  if (const OSErr err = SaveObjectBounds(area, array, &saved); err != noErr) {
    *error = err;
    ChartDisposeHandle(&array);
    FreeTemporaryGroup(&group);
    EndBusy();
    return false;
  }
  Rect oldBox{0, 0, 0, 0};
  ObjectsUpdateBox(area, &oldBox, array);
  SetObjectBounds(area, newRect, target);
  // Whether the result fits is known only after the change, so it is made first and taken back
  // from the saved bounds. Nothing has been marked dirty and no undo step begun by then.
  if (!ChartObjectOnPage(area, target)) {
    *error = kChartOutsideDocument;
    RestoreObjectBounds(area, array, saved);
    ChartDisposeHandle(&saved);
    ChartDisposeHandle(&array);
    FreeTemporaryGroup(&group);
    EndBusy();
    return false;
  }
  MarkAreaDirty(area);
  InvalidateContentRect(area, oldBox);
  InvalidateObjects(area, array);
  SetObjectsChanged(area, true, array);
  area->redrawFlags |= kChartChangeBounds;
  // From here the earlier undo step is given up, which is why every way to fail lies above this
  // line.
  BeginUndo(area, kChartUndoResize);
  area->undo.record = array;
  area->undoParams.bounds = oldRect;
  area->undoData[1] = saved;
  UpdateSelectionBounds(area);
  area->eventCode = kChartLastCommandResize;
  // Only the group's shell is freed; the array it was built over now belongs to the undo record.
  FreeTemporaryGroup(&group);
  EndBusy();
  return true;
}

// Follows a pulled handle from press to release with feedback only, then leaves the change to
// ApplyResize. It settles three things before the loop: whether the selection can resize as one
// box, the transform between the screen and the object's unturned box, and the proportions for a
// corner.
OSErr TrackResize(ChartArea* area, Handle, Point clickPoint, Point handlePixel,
                  const ChartDocPoint& handleDocPoint, UInt8 hEdge, UInt8 vEdge) {
  PenState savedPen;
  GetPenState(&savedPen);
  SetFeedbackPen(area, false);
  // In patXor this inverts the handle while the button is down; the same call after TrackDragStart
  // turns it back, moved or not.
  PaintHandle(area, handlePixel.h, handlePixel.v);
  Point mouse;
  bool moved = false;
  bool released = false;
  TrackDragStart(area, clickPoint, &mouse, &moved, &released);
  PaintHandle(area, handlePixel.h, handlePixel.v);
  if (!moved) {
    SetPenState(&savedPen);
    return noErr;
  }
  ChartEndTextEditing(area);
  Handle copy = nullptr;
  Handle group = nullptr;
  OSErr err = noErr;
  if (!CopySelection(area, &copy, &group, &err)) {
    SetPenState(&savedPen);
    return err;
  }
  const bool single = ObjectArrayCount(copy) == 1;
  Handle object = single ? ObjectArrayAt(copy, 0) : nullptr;
  // Says whether width and height may change independently: for one object, for a group turned as
  // a whole, or for several objects with none turned.
  bool uniform = single ? (ObjectKind(object) != kChartGroupObject || GroupTurnsAsOne(area, object))
                        : !AnyObjectRotated(area, copy);
  bool corner = hEdge != 0 && vEdge != 0;
  // Members with different angles can only be scaled in proportion, which takes a corner. A pull
  // on an edge ends here without a change or a message.
  if (!uniform && !corner) {
    FreeTemporaryGroup(&group);
    ChartDisposeHandle(&copy);
    SetPenState(&savedPen);
    return noErr;
  }
  ChartTransform baseTransform;
  ChartGetAreaTransform(area, &baseTransform);
  ChartTransform objectTransform;
  ChartTransform inverse;
  ChartSetIdentityTransform(&objectTransform);
  ChartSetIdentityTransform(&inverse);
  if (single) {
    // The object's rotation is put on the area only to read the resulting transform, and the base
    // comes back at once. For several objects both transforms stay the identity.
    ApplyObjectRotation(area, object);
    ChartGetAreaTransform(area, &objectTransform);
    if (!ChartIsIdentityTransform(objectTransform))
      (void)ChartInvertTransform(area, objectTransform, &inverse);
    ChartSetAreaTransform(area, baseTransform);
  }
  Handle target = single ? object : group;
  ChartDocRect start;
  ObjectBounds(area, &start, target);
  SetFeedbackPen(area, true);
  EnterOutlineMode(area);
  bool shift = false;
  bool option = false;
  ChartGetShiftOption(&shift, &option);
  Fixed ratio = 0;
  Fixed inverseRatio = 0;
  if (corner || !uniform) {
    const SInt64 w = Abs64(SInt64(start.right) - start.left);
    const SInt64 h = Abs64(SInt64(start.top) - start.bottom);
    // A box without width or height has no proportions, and the divisions below would be by zero.
    // Its corner then moves both edges freely.
    if (w == 0 || h == 0) {
      corner = false;
    } else {
      ratio = FixDiv(Fixed(h), Fixed(w));
      // The sums 6 (left and bottom) and 9 (right and top) are the corners where growing the box
      // changes x and y with the same sign. ResizeRectFromMouse negates the product, so the ratio
      // is negated here: a box 200 by 100 pulled 40 at the top right gets a dy of +20.
      if (hEdge + vEdge == 6 || hEdge + vEdge == 9) ratio = -ratio;
      // The ratio of a very flat box can round to 0 in fixed point, so the division is guarded
      // once more.
      inverseRatio = ratio != 0 ? FixDiv(0x10000, ratio) : 0;
    }
  }
  // The corner opposite the pulled one, with y before x. For an edge handle the direction that
  // does not move falls back to the top or the left.
  const ChartDocPoint anchor{vEdge == 1 ? start.bottom : start.top,
                             hEdge == 2 ? start.right : start.left};
  bool autoScroll = true;
  ChartDocRect rect;
  ResizeRectFromMouse(area, mouse, hEdge, vEdge, shift, uniform, corner, &autoScroll, ratio,
                      inverseRatio, handleDocPoint, anchor, inverse, start, &rect);
  Handle preview = nullptr;
  bool drawnOption = option;
  ResizeFeedback(area, drawnOption, single, object, group, baseTransform, objectTransform, &preview,
                 rect);
  Point last = mouse;
  bool lastShift = shift;
  while (StillTracking()) {
    GetMouse(&mouse);
    MoveRulerMarks(area, mouse);
    ChartGetShiftOption(&shift, &option);
    // Uses the autoScroll of the last computed box, so the view stops moving once the box is at
    // its largest.
    if (ScrollWhileTracking(area, mouse, autoScroll, [&] {
          ResizeFeedback(area, drawnOption, single, object, group, baseTransform, objectTransform,
                         &preview, rect);
        }))
      last = kNoMouse;
    if (SamePoint(mouse, last) && shift == lastShift && option == drawnOption) continue;
    last = mouse;
    lastShift = shift;
    ChartDocRect r;
    ResizeRectFromMouse(area, mouse, hEdge, vEdge, shift, uniform, corner, &autoScroll, ratio,
                        inverseRatio, handleDocPoint, anchor, inverse, start, &r);
    if (option == drawnOption && SameDocRect(r, rect)) continue;
    // Erases with the box and Option state still on the screen, before the next two lines replace
    // them.
    ResizeFeedback(area, drawnOption, single, object, group, baseTransform, objectTransform,
                   &preview, rect);
    rect = r;
    drawnOption = option;
    ResizeFeedback(area, drawnOption, single, object, group, baseTransform, objectTransform,
                   &preview, rect);
  }
  ResizeFeedback(area, drawnOption, single, object, group, baseTransform, objectTransform, &preview,
                 rect);
  LeaveOutlineMode(area);
  ChartSetAreaTransform(area, baseTransform);
  DisposeChartObject(area, &preview);
  SetPenState(&savedPen);
  // Whatever the answer, group and copy now belong to ApplyResize, so neither is freed here. The
  // feedback is gone and the pen restored before a refusal shows its message.
  if (!ApplyResize(area, single, start, rect, group, copy, object, &err)) {
    RefuseChange(area, err);
    return err;
  }
  return noErr;
}

// Resizes by keys, moving only the right or the bottom edge while the top left corner stays. A
// step that would leave no width or height, or pass the largest extent, is dropped silently; one
// that leaves the document is refused with a message.
OSErr NudgeResize(ChartArea* area, bool useGrid, SInt16 key) {
  Handle copy = nullptr;
  Handle group = nullptr;
  OSErr err = noErr;
  if (!CopySelection(area, &copy, &group, &err)) return err;
  const bool single = ObjectArrayCount(copy) == 1;
  Handle object = single ? ObjectArrayAt(copy, 0) : nullptr;
  // A key changes one direction only, so unlike a corner drag there is no proportional way out for
  // members turned differently.
  const bool qualifies =
      single ? (ObjectKind(object) != kChartGroupObject || GroupTurnsAsOne(area, object))
             : !AnyObjectRotated(area, copy);
  ChartDocRect r;
  ObjectBounds(area, &r, single ? object : group);
  const ChartDocRect old = r;
  const SInt64 step = StepOf(area, useGrid);
  bool refused = !qualifies;
  if (!refused) {
    switch (key) {
      case kChartKeyLeft:
        // Equality is refused too: a box from 0 to 10 with a step of 10 would end up with no
        // width.
        refused = SInt64(r.right) - step <= r.left;
        if (!refused) r.right = SInt32(SInt64(r.right) - step);
        break;
      case kChartKeyRight:
        refused = SInt64(r.right) + step - r.left > kChartMaxToolExtent;
        if (!refused) r.right = SInt32(SInt64(r.right) + step);
        break;
      case kChartKeyUp:
        // With y growing upward, the Up key raises the bottom edge and makes the box shorter.
        refused = SInt64(r.bottom) + step >= r.top;
        if (!refused) r.bottom = SInt32(SInt64(r.bottom) + step);
        break;
      case kChartKeyDown:
        refused = SInt64(r.top) - (SInt64(r.bottom) - step) > kChartMaxToolExtent;
        if (!refused) r.bottom = SInt32(SInt64(r.bottom) - step);
        break;
      default: refused = true; break;
    }
  }
  if (refused) {
    FreeTemporaryGroup(&group);
    ChartDisposeHandle(&copy);
    return noErr;
  }
  if (!ApplyResize(area, single, old, r, group, copy, object, &err)) {
    RefuseChange(area, err);
    return err;
  }
  return noErr;
}

// ---- Line ends

namespace {

// New bounds from the line's points, and the line kept where it showed
// while turned about its old centre: its new centre goes where that
// rotation took it.
// Answers the offset the line was moved by.
ChartDocPoint KeepWhereTurned(ChartArea* area, const ChartTransform& rotatedTransform,
                              Handle line) {
  // The refit has to come first, because the centre is read from the new bounds. If the old
  // rotation takes a new centre from x 10, y 0 to x 0, y 10, the line is moved by -10 and 10. An
  // unturned line gives an offset of 0.
  RefitDerivedBounds(area, line);
  ChartDocPoint centre;
  ObjectCenter(area, &centre, line);
  const ChartDocPoint turned = chart_tracking::ThroughTransform(area, rotatedTransform, centre);
  const ChartDocPoint offset{SInt32(SInt64(turned.y) - centre.y),
                             SInt32(SInt64(turned.x) - centre.x)};
  OffsetObject(area, offset.x, offset.y, line);
  return offset;
}

}  // namespace

// Completes a change of a line's end after the new point is in the line and the reshape step is
// recorded. The transform must be the one from before the change, as the line is to stay where it
// showed under that rotation.
OSErr FinishLineEndPoint(ChartArea* area, const ChartTransform& rotatedTransform, Handle line) {
  BeginBusy(area);
  Rect oldBox{0, 0, 0, 0};
  ObjectUpdateBox(area, &oldBox, line);
  KeepWhereTurned(area, rotatedTransform, line);
  ChartSetPenWidth(area, 0);
  if (!ChartObjectOnPage(area, line)) {
    // The old point comes from the undo record, so it is swapped back before that record is
    // discarded.
    SwapReshapePoint(area, line);
    ForgetUndo(area);  // the change it recorded did not happen
    ChartEndTextEditing(area);
    EndBusy();
    RefuseChange(area);
    return kChartOutsideDocument;
  }
  InvalidateContentRect(area, oldBox);
  InvalidateObject(area, line);
  UpdateSelectionBounds(area);
  SetObjectChanged(area, true, line);
  area->redrawFlags |= kChartChangeBounds;
  area->eventCode = kChartLastCommandLineEnd;
  EndBusy();
  return noErr;
}

// Takes 1 for the start of the line and 2 for its end, and answers paramErr for other numbers or
// kinds of object. The other end is the anchor while TrackLine follows the mouse. An end left
// where it was makes no undo step.
OSErr MoveLineEndPoint(ChartArea* area, Handle line, Point mousePoint, SInt16 which) {
  if (ObjectKind(line) != kChartLineObject || (which != 1 && which != 2)) return paramErr;
  const SInt16 index = SInt16(which - 1);
  const ChartDocPoint p1 = ObjGetDocPoint(line, chartobj::kLineStart);
  const ChartDocPoint p2 = ObjGetDocPoint(line, chartobj::kLineEnd);
  const ChartDocPoint anchor = index == 0 ? p2 : p1;
  const ChartDocPoint old = index == 0 ? p1 : p2;
  ChartTransform saved;
  ChartGetAreaTransform(area, &saved);
  // Read before the end moves: the rotation turns about the line's centre, and a new end would
  // give it another one.
  ApplyObjectRotation(area, line);
  ChartTransform rotatedTransform;
  ChartGetAreaTransform(area, &rotatedTransform);
  ChartSetAreaTransform(area, saved);
  const ChartPen pen = ObjGetPen(line, chartobj::kPen);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  ChartForeBlack();
  PenMode(patXor);
  ChartSetPenWidth(area, pen.paint.kind != 0 ? pen.width : SInt16(kChartUnitsPerPixel));
  ChartDocPoint end = old;
  TrackLine(area, &mousePoint, anchor, &end, line);
  if (SameDocPoint(end, old)) return noErr;
  // Never shorter than a point along the axis the line had.
  SInt64 fx = SInt64(anchor.x) - end.x;
  SInt64 fy = SInt64(anchor.y) - end.y;
  // Both distances must be below one pixel's worth of units before the end is pushed away. The
  // sign keeps it on its side: with the anchor at 5 pixels and the end just beyond, the end goes
  // to 6, while a distance of exactly 0 puts it at 4.
  if (Abs64(fx) < kChartUnitsPerPixel && Abs64(fy) < kChartUnitsPerPixel) {
    if (p1.x != p2.x) {
      fx = fx < 0 ? -kChartUnitsPerPixel : kChartUnitsPerPixel;
      end.x = SInt32(anchor.x - fx);
    } else if (p1.y != p2.y) {
      fy = fy < 0 ? -kChartUnitsPerPixel : kChartUnitsPerPixel;
      end.y = SInt32(anchor.y - fy);
    }
  }
  // Tried on a copy first: a line that would leave the document is refused
  // before the undo record is touched.
  Handle trial = nullptr;
  if (const OSErr err = DuplicateChartObject(area, line, &trial); err != noErr) return err;
  ObjSetDocPoint(trial, index == 0 ? chartobj::kLineStart : chartobj::kLineEnd, end);
  // The trial also gives the offset by which the live line will move, which the undo record below
  // needs before that move happens.
  const ChartDocPoint moved = KeepWhereTurned(area, rotatedTransform, trial);
  const bool fits = ChartObjectOnPage(area, trial);
  DisposeChartObject(area, &trial);
  if (!fits) {
    RefuseChange(area);
    return kChartOutsideDocument;
  }
  // The undo record wants a list, so the line gets one of its own. It is made before BeginUndo, so
  // that a lack of memory leaves both the line and the earlier undo step as they were.
  Handle holder = nullptr;
  if (const OSErr err = NewObjectArray(area, 0, &holder); err != noErr) return err;
  if (const OSErr err = AppendObjectToArray(area, line, holder); err != noErr) {
    ChartDisposeHandle(&holder);
    return err;
  }
  MarkAreaDirty(area);
  BeginUndo(area, kChartUndoReshape);
  area->undo.record = holder;
  ChartDocPoint centre;
  // Still the old centre, because the new point is written to the line only after the record is
  // complete.
  ObjectCenter(area, &centre, line);
  area->undoParams.centerV = centre.y;
  area->undoParams.centerH = centre.x;
  area->undoParams.pointIndex = index;
  // The old point as the change moves the whole line (nothing for an
  // unturned one), so that Undo puts every point back.
  area->undoParams.point =
      ChartDocPoint{SInt32(SInt64(old.y) + moved.y), SInt32(SInt64(old.x) + moved.x)};
  ObjSetDocPoint(line, index == 0 ? chartobj::kLineStart : chartobj::kLineEnd, end);
  return FinishLineEndPoint(area, rotatedTransform, line);
}

// Inverts the handle for as long as the press lasts and hands a real drag over to
// MoveLineEndPoint. A click without a drag, or an object that is not a line, ends with noErr and
// no change.
OSErr TrackLineEndPoint(ChartArea* area, Handle line, Point clickPoint, Point handlePixel,
                        SInt16 which) {
  ChartPenState savedPen;
  ChartSaveLineState(area, &savedPen);
  PenMode(patXor);
  Pattern black;
  PenPat(GetQDGlobalsBlack(&black));
  PaintHandle(area, handlePixel.h, handlePixel.v);
  Point mouse;
  bool moved = false;
  bool released = false;
  TrackDragStart(area, clickPoint, &mouse, &moved, &released);
  PaintHandle(area, handlePixel.h, handlePixel.v);
  OSErr err = noErr;
  if (moved) {
    ChartEndTextEditing(area);
    if (ObjectKind(line) == kChartLineObject) err = MoveLineEndPoint(area, line, mouse, which);
  }
  ChartRestoreLineState(area, savedPen);
  // The mode is set by itself after the restore, so later drawing does not go on in patXor.
  PenMode(patCopy);
  return err;
}

OSErr OpenChartOnDoubleClick(ChartArea* area, Handle object) {
  ChartEndTextEditing(area);
  // A chart's format command belongs to the chart menu, which is not built
  // yet: until it is, the double click only selects (its caller did).
  (void)object;
  return noErr;
}
