// VCellScrolledView: a pane view of a cell view (VCellView.h), the scrolled
// content of one pane or one of its strips, showing the part of the sheet
// its scroll position reaches.
//
// Every pane's body is one, and so is each column header, row header and
// footer strip; its kind says which, and the cell view's hooks of that kind
// draw and answer for it.
#pragma once

#include "framework/ui/views/VScrolledView.h"

class VCellView;

class VCellScrolledView : public VScrolledView {
 public:
  enum Kind : SInt16 { kBody = 0, kColumnHeader, kRowHeader, kFooter };

  VCellScrolledView(VView* parent, VCellView* cells, Kind kind);

  VCellView* GetCellView() const { return fCells; }
  Kind GetKind() const { return fKind; }

 private:
  VCellView* fCells;
  Kind fKind;
};
