// VDragDropDragger: a drag of items between frames, by flavour names and
// drop actions. It runs as a Drag Manager drag (area kind 3), carries its
// own acceptance table and drop actions, frames its outline with a grey
// inverting pen, lets the frame under the mouse draw its own feedback
// (enter 0, leave 1, move 2) and hands the drop to that frame.
//
// Three ways in: a click in a frame (the source frame's table is asked, the
// drag has none of its own), a plug-in's drag description (a table block
// and drop actions, optionally the item's rectangle) and a drag that another
// program brings, which carries the one flavour name "__SCRAP__" and drop
// action 2.
//
// The feedback flag and the clip flag of the dragger are the base's
// eraseWhileScrolling and screenCoordinates bytes: set for a click, clear
// for the other two; a Drag Manager run clears both, since the Drag Manager
// shows the outline itself and the painter then draws in window
// coordinates.
#pragma once

#include "framework/system/VShape.h"
#include "framework/ui/views/VDragger.h"
#include "platform/MacTypes.h"

class VDragDropProperties;
class VDragScrap;

// The flavour name a drag from another program is seen with.
inline constexpr const char* kForeignDragFlavorName = "__SCRAP__";
// The cursor shown while frames drag and drop ('CURS' of the framework).
inline constexpr SInt32 kDragDropCursor = 601;

class VDragDropDragger : public VDragger {
 public:
  // Target feedback phases (VFrame::DrawDragFeedback).
  enum : SInt32 { kFeedbackEnter = 0, kFeedbackLeave = 1, kFeedbackMove = 2 };

  // A drag of `source` from the click: no table (the source frame's is
  // asked), no scrap; feedback and clip flags set.
  VDragDropDragger(VFrame* source, const VClic* click, UInt32 dropActions);
  // A plug-in's drag: the table is a copy of the block (an empty table when
  // there is none or it is refused); the target rectangle runs between the
  // two global corners. Feedback and clip flags clear, no drag yet.
  VDragDropDragger(Handle tableBlock, UInt32 dropActions, const VPoint& topLeft,
                   const VPoint& bottomRight);
  VDragDropDragger(Handle tableBlock, UInt32 dropActions);
  // A drag that another program brings (the dragger never disposes of it):
  // a table of the one entry "__SCRAP__" (drag flag set), drop actions 2.
  explicit VDragDropDragger(DragRef foreignDrag);
  // Deletes the table and the scrap; the base disposes an owned drag.
  ~VDragDropDragger() override;

  void BeginFeedback(VPainter* painter, DragDropInfo* info) override;
  void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override;
  void EndDrag(VPainter* painter, VFrame* target, DragDropInfo* info) override;
  // A plain painter over the window's port, not managing its state.
  VPainter* NewPainter(WindowRef window) override;
  // Frames the outline region with the line pen; with the inverting pen
  // the second call erases what the first drew.
  void DrawFeedback(VPainter* painter, bool erase) override;
  // The frame under the point that accepts this drag, through the locator.
  VFrame* LocateFrame(WindowRef window, const VPoint& point) override;

  // The scrap over the drag, made on first request (owned).
  VDragScrap* GetScrap();
  // The drag's own table; null for a drag from a click.
  VDragDropProperties* GetProperties() const { return fProperties; }
  UInt32 GetDropActions() const { return fDropActions; }
  bool GetFeedbackFlag() const { return fEraseWhileScrolling; }
  bool GetClipFlag() const { return fScreenCoordinates; }

  // The acceptance table of a drag (its own, else its source frame's) and
  // its drop actions; null and 0 for draggers of other kinds.
  static const VDragDropProperties* DragTableOf(VDragger* dragger);
  static UInt32 DropActionsOf(VDragger* dragger);

 private:
  // The current point (global): the drop position of the dragger.
  VPoint CurrentPoint() const;
  // Lets the target draw its feedback at a global point, then puts the
  // painter back to the grey inverting pen.
  void TargetFeedback(VFrame* target, const VPoint& global, SInt32 phase, VPainter* painter,
                      DragDropInfo* info);

  UInt32 fDropActions = 0;
  VDragDropProperties* fProperties = nullptr;
  VDragScrap* fScrap = nullptr;
};
