// The pixels of a hierarchical list, in the current port: a row's
// indentation with its triangle or tree lines, its picture, text and mark;
// the whole list; one row's selection redrawn; the list as a pop-up box;
// the image of the selected rows for a drag; and pictures by PictureRef.
//
// Every row is drawn alone, clipped to listRect: the tree lines that cross
// a row are found by scanning the row table, so redrawing any single row
// leaves the lines whole.
#pragma once

#include "forms/entry/HListModel.h"
#include "platform/MacTypes.h"

struct OpaqueCGImageRef;
using CGImageRef = OpaqueCGImageRef*;

namespace forms {

// A row's text rectangle and the baseline point where its text starts; an
// empty rectangle and pen for a row outside 1..rowCount.
void GetHListRowTextRect(HListRecord* list, SInt32 row, Rect* textRect, Point* pen);
void DrawHListRow(HListRecord* list, SInt32 row, bool selected, bool dragImage);
// Redraws the text part of a row with or without the selection (a marked
// row of a multiple selection always with it).
void DrawHListRowHilite(HListRecord* list, SInt32 row, bool selected);
void DrawHList(HListRecord* list);
void DrawHListPopupBox(HListRecord* list);
// The selected row's text rectangle in the system highlight.
void HiliteHListSelectedRow(HListRecord* list);
// The selected visible rows drawn in an image of listRect's size; *offset
// takes the vertical offset of `row` in it. Null when no image could be made.
CGImageRef MakeHListDragImage(HListRecord* list, SInt32 row, SInt16* offset);
void PaintHListSelection(const Rect* rect, bool clip, bool frame);
// alignment 1 left, 2 right.
void DrawHListText(ConstStr255Param text, const Rect* rect, HListRecord* list, SInt16 alignment);
// plain: false draws an icon selected; pressed: the icon's pressed look
// (a triangle being tracked). transform is the icon kit's transform.
void DrawPictureByRef(PictureRef ref, const Rect* rect, bool plain, bool pressed, SInt16 transform);

// What an item's own drawing routine may read while it runs: the list, the
// item's key and the first 80 characters of its text. Program-wide, set
// before each call of the routine.
struct HListDrawnItem {
  HListRecord* list = nullptr;
  SInt16 key = 0;
  Str255 text = {0};
};
HListDrawnItem& CurrentHListDrawnItem();

// -1 when `where` (local) is outside the row's triangle; else follows the
// mouse until it is released, the triangle drawn pressed while the mouse
// is over it: 1 released inside, 0 outside. The list's trackTriangle.
SInt16 TrackHListTriangle(Point where, HListItemHandle item, HListRecord* list, SInt32 row);

// The rows' drawing steps (HListViewHooks members, installed from app/).
void DrawHListRowForView(HListRecord* list, SInt32 row);
void EraseHListRowForView(HListRecord* list, SInt32 row);
void DrawHListForView(HListRecord* list, bool offscreen);
// Moves listRect's pixels down by dv (up when negative); what comes in is
// erased in the list's colours.
void ScrollHListPixels(HListRecord* list, SInt16 dv);
// Fills or empties the drawing members of HListViewHooks and the
// triangle's tracking of HListInteractionHooks (app/ calls it).
void InstallHListDrawing(bool install);

}  // namespace forms
