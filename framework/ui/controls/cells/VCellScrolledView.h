// VCellScrolledView: a pane view of a cell view (VCellView.h), the scrolled
// content of one pane or one of its strips, showing the part of the sheet
// its scroll position reaches.
//
// Every pane's body is one, and so is each column header, row header and
// footer strip; its kind says which, and the cell view's hooks of that kind
// draw and answer for it.
#pragma once

#include "framework/ui/controls/cells/VCellRange.h"
#include "framework/ui/views/VScrolledView.h"

class VCellView;
class VClic;
class VPoint;
class VPainter;
class VRect;
class VRegion;

class VCellScrolledView : public VScrolledView {
 public:
  enum Kind : SInt16 { kBody = 0, kColumnHeader, kRowHeader, kFooter };

  VCellScrolledView(VView* parent, VCellView* cells, Kind kind);

  VCellView* GetCellView() const { return fCells; }
  Kind GetKind() const { return fKind; }

  // -- drawing the visible cells (VCellScrolledViewDrawing.cpp) --
  // Every pass over the visible cells, through the cell view's hooks of the
  // view's kind; a region keeps the walk to the cells meeting it.
  void DrawCells(VPainter* painter, VRegion* region);
  // The cells of the ranges that the view shows, range by range.
  void RedrawRanges(VPainter* painter, VCellRangeList* ranges, VRegion* region);
  // The view's own drawing: every visible cell.
  void Draw(VPainter* painter) override;

  // -- the mouse (VCellViewMouse.cpp): handed to the cell view's
  // hooks of the view's kind, in sheet coordinates --
  // A frame placed in a cell first, else the click hook of the cell there.
  bool DispatchClick(VClic* clic) override;
  // Scrolls at any height of the view.
  void MouseWheel(VClic* wheel) override;
  bool WantsStillDownTracking() override { return true; }
  void MouseDragged(VClic* clic) override;
  void TrackMouse(const VPoint& point, bool entering) override;
  // The cursor hook's answer at the last point the mouse was tracked at.
  SInt32 GetCursorId() override;

  // -- the pane view's scrolling, sizing and copies --
  // Deletes its children while it is still a pane view, so that each frame
  // leaves the cell it was placed in.
  ~VCellScrolledView() override;
  // The panes' fit options spread a width (height) change over the columns
  // (rows); with snapping the padded content extent is computed again.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  // A new pane view of the same kind on the same cell view, then CopyFrom.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  // The first scrolled column and the scrolled view's fields; the frames
  // of the source are cloned one by one, each clone placed in the body
  // cell its original sits in.
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;
  // The frame also leaves the cell that holds it.
  void RemoveChild(VFrame* child) override;
  // One row (column) at the scroll position with snapping on, else 20.
  SInt32 GetVerticalLineStep(bool upward) override;
  SInt32 GetHorizontalLineStep(bool leftward) override;
  // The cell view rounds every scroll delta to whole rows (columns).
  SInt32 AdjustScrollDeltaV(SInt32 delta, SInt32 current) override;
  SInt32 AdjustScrollDeltaH(SInt32 delta, SInt32 current) override;
  // Raises the drawing stamp, moves the position and the pixels still
  // shown, and draws what came into view.
  void ScrollContentBy(VPainter* painter, SInt32 dh, SInt32 dv) override;
  // With a first scrolled column f above 1 the range starts at column f's
  // left edge: the columns before f never scroll out.
  void GetHorizontalScrollInfo(SInt32* value, SInt32* max, SInt32* page) override;

  SInt32 GetFirstScrolledColumn() const { return fFirstScrolledColumn; }
  void SetFirstScrolledColumn(SInt32 column) { fFirstScrolledColumn = column; }
  // Every pane view made or cloned takes the next value of a program-wide
  // counter going down from 1024, so no two start equal; drawing raises it.
  SInt32 GetDrawingStamp() const { return fDrawingStamp; }
  void RaiseDrawingStamp() { ++fDrawingStamp; }

 private:
  // The passes over columns first .. last and rows first .. last; the fill
  // with empty rows and the stretched last column belong to fullDrawing.
  void WalkCells(VPainter* painter, VRegion* region, SInt32 firstColumn, SInt32 lastColumn,
                 SInt32 firstRow, SInt32 lastRow, bool fullDrawing, const VRect& area);

  VCellView* fCells;
  Kind fKind;
  SInt32 fMouseH = 0, fMouseV = 0;
  SInt32 fFirstScrolledColumn = 1;
  SInt32 fDrawingStamp = TakeDrawingStamp();

  static SInt32 TakeDrawingStamp();
};
