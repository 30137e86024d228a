// The colour menus and the current attributes of an area.
//
// The colour menus (11 pen, 20 fill, 22 text) are custom menus whose
// definition draws a grid of cells from the module palette: 2 x 8 cells
// for 16 colours, 16 x 16 for 256, nothing for any other count. The cell of
// the area's current colour is framed; a frame drawn in inverting mode
// follows the mouse, so drawing it again removes it.
//
// The current attributes answer what the menus mark and the tools and
// attribute commands start from: the common value of the selected objects,
// or the area's default for new objects when nothing is selected. The text
// queries ask the text block being edited first.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "chart/editor/ChartCommonAttributes.h"
#include "chart/editor/ChartObject.h"
#include "platform/MacTypes.h"
#include "platform/ui/Menus.h"

// The grid of the colour menus, set by SizeColourMenu from the number of
// colours the menus were built for (ChartGlobals' colorMenuColors).
struct ChartColourGrid {
  SInt16 columns = 0;
  SInt16 rows = 0;
  SInt16 hGap = 0;
  SInt16 vGap = 0;
  SInt16 leftMargin = 0;
  SInt16 topMargin = 0;
  SInt16 cellWidth = 0;
  SInt16 cellHeight = 0;
};
// The grid for a count of colours: 16 and 256 have one, others none
// (every field 0).
ChartColourGrid ChartColourGridFor(SInt16 colours);
// The menu's width and height for a grid (0 x 0 without one).
SInt16 ChartColourGridWidth(const ChartColourGrid& grid);
SInt16 ChartColourGridHeight(const ChartColourGrid& grid);
// The cell of an item (1-based, row by row) in a menu at `menuRect`.
Rect ChartColourCellRect(const ChartColourGrid& grid, const Rect& menuRect, SInt16 item);

// The definition routine of menus 11, 20 and 22 (Toolbox menu messages:
// 0 draw, 2 size, 3 pop up, 8 init, 10 find item, 11 hilite).
void ColourMenuDefinition(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt,
                          SInt16* whichItem);
// Sets the grid by colorMenuColors and the menu's width and height.
void SizeColourMenu(MenuRef menu);
// Fills each cell with its palette entry (black beyond the palette's
// entries) and frames the marked item's cell (none for 0); nothing
// without an area.
void DrawColourMenu(ChartArea* area, SInt16 markedItem, const Rect& menuRect);
// The item under a point of a menu at `menuRect`: points before the first
// cell find column or row 1, beyond the last the last; at most the number
// of colours. 0 when the menus have no grid.
SInt16 ColourItemAt(Point where, const Rect& menuRect);

// The item an area marks in one of the colour menus (11, 20, 22), 0 for
// none; kept per area.
SInt16 ChartColourMenuMark(const ChartArea* area, SInt16 menu);
void SetChartColourMenuMark(ChartArea* area, SInt16 menu, SInt16 item);

// Current attributes: the selection's common value (with the Common…
// queries' mixed values), else the area's default.
SInt32 CurrentCornerRadius(ChartArea* area);
SInt16 CurrentArrowEnds(ChartArea* area);
SInt16 CurrentLineWidth(ChartArea* area);
SInt32 CurrentPenColor(ChartArea* area);
ChartPaint CurrentPenPaint(ChartArea* area);
ChartPaint CurrentFillPaint(ChartArea* area);
SInt32 CurrentFillColor(ChartArea* area);
SInt16 CurrentTextAlignment(ChartArea* area);
// The text block being edited (its whole text), else the selection, else
// the defaults; the mixed style (-1, -1, 0x8000, -3) when the selection's
// cannot be computed.
ChartCommonStyle CurrentTextStyle(ChartArea* area);
SInt16 CurrentTextFont(ChartArea* area);
SInt16 CurrentTextSize(ChartArea* area);
UInt16 CurrentTextFace(ChartArea* area);
SInt32 CurrentTextColor(ChartArea* area);
