// VCellRowColSizer: the drag of a column's (row's) edge in a cell view's
// header (VCellView.h). A line drawn in exclusive-or follows the mouse
// between the edge positions of the smallest and the largest size the
// column allows; the pane scrolls by whole columns (rows) when the mouse
// leaves it, and the limits move with the scroll so that they stay on the
// same place of the sheet.
//
// All positions are on one axis, in the cell view's coordinates of the
// click the drag starts from. The edge is at the mouse: the size is always
// the line's position less (start - current size).
#pragma once

#include "framework/ui/views/VDragger.h"

class VCellView;
class VSplittedPane;

class VCellRowColSizer : public VDragger {
 public:
  VCellRowColSizer(VCellView* view, VSplittedPane* pane, VClic* click, SInt32 currentSize,
                   SInt32 minimumSize, SInt32 maximumSize, bool isRow);

  // An inverting grey line 3 pixels wide.
  void BeginFeedback(VPainter* painter, DragDropInfo* info) override;
  // The raw position follows the mouse; the line follows it within the
  // limits, and stays at a limit until the mouse is back inside.
  void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override;
  // Copy mode, the solid pattern and a 1-pixel line again.
  void EndDrag(VPainter* painter, VFrame* target, DragDropInfo* info) override;
  // The line across the whole cell view; drawn twice it is gone.
  void DrawFeedback(VPainter* painter, bool erase) override;
  // By whole columns (rows), as the pane view rounds its steps; the limits
  // move by the change of the scroll position.
  void AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv) override;

  SInt32 GetCurrentPosition() const { return fCurrent; }
  SInt32 GetLowestPosition() const { return fLowest; }
  SInt32 GetHighestPosition() const { return fHighest; }
  SInt32 GetStartPosition() const { return fStart; }
  SInt32 GetRawPosition() const { return fRaw; }
  bool IsRow() const { return fIsRow; }

 private:
  SInt32 ScrollPosition() const;

  SInt32 fCurrent;
  SInt32 fLowest;
  SInt32 fHighest;
  SInt32 fStart;
  SInt32 fRaw;
  bool fIsRow;
};
