// VSplitDragger: the drag of a split line, with an outline drawn in
// exclusive-or that follows the mouse along one axis between two limits.
//
// The outline is a 5-pixel band across the owner frame. rawPosition adds up
// every movement unclamped, so coming back from beyond a limit the outline
// moves only once the mouse is back inside. Drawing twice erases: the same
// DrawFeedback call draws and erases. The split view and the pane grid
// read where the line would go from the drag's positions when it ends.
#pragma once

#include "framework/system/VShape.h"
#include "framework/ui/views/VDragger.h"

class VSplitDragger : public VDragger {
 public:
  // The outline starts at start; it moves within [minimum, maximum].
  VSplitDragger(VFrame* owner, VClic* click, SInt32 start, SInt32 minimum, SInt32 maximum,
                bool horizontal);

  // Look colour 10, grey pattern 3, exclusive-or.
  void BeginFeedback(VPainter* painter, DragDropInfo* info) override;
  // Adds the movement along the axis and moves the outline to the clamped
  // position (erased and drawn again) when that changes it.
  void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override;
  // Back to the solid pattern and copy mode.
  void EndDrag(VPainter* painter, VFrame* target, DragDropInfo* info) override;
  // Fills the outline; with the exclusive-or mode this erases it again.
  void DrawFeedback(VPainter* painter, bool erase) override;

  bool IsHorizontal() const { return fHorizontal; }
  SInt32 GetStart() const { return fStart; }
  SInt32 GetRawPosition() const { return fRawPosition; }
  SInt32 GetShownPosition() const { return fShownPosition; }
  SInt32 GetMinimum() const { return fMinimum; }
  SInt32 GetMaximum() const { return fMaximum; }
  const VRect& GetFeedbackRect() const { return fFeedback; }
  // After TrackDrag: how far the mouse went along the moving axis, the drop
  // point less the click point (unclamped).
  SInt32 GetDelta() const;

 private:
  void PlaceFeedback();

  VFrame* fOwner;
  bool fHorizontal;
  SInt32 fStart;
  SInt32 fRawPosition;
  SInt32 fShownPosition;
  SInt32 fMinimum, fMaximum;
  VRect fFeedback;
};
