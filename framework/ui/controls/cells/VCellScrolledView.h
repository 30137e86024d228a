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

 private:
  // The passes over columns first .. last and rows first .. last; the fill
  // with empty rows and the stretched last column belong to fullDrawing.
  void WalkCells(VPainter* painter, VRegion* region, SInt32 firstColumn, SInt32 lastColumn,
                 SInt32 firstRow, SInt32 lastRow, bool fullDrawing, const VRect& area);

  VCellView* fCells;
  Kind fKind;
  SInt32 fMouseH = 0, fMouseV = 0;
};
