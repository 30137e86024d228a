/*
 * Gives a pane view its parent, cell view and kind.
 */
#include "framework/ui/controls/cells/VCellScrolledView.h"

VCellScrolledView::VCellScrolledView(VView* parent, VCellView* cells, Kind kind)
    : VScrolledView(parent), fCells(cells), fKind(kind) {}
