/*
 * Subtracts a window's content bounds from its structure bounds, edge by edge, to get the frame
 * widths.
 */
#include "framework/ui/WindowFrameWidths.h"

void GetWindowFrameWidths(WindowRef window, SInt32* left, SInt32* top, SInt32* right,
                          SInt32* bottom) {
  Rect structure{0, 0, 0, 0}, content{0, 0, 0, 0};
  if (!IsValidWindowPtr(window) ||
      GetWindowBounds(window, kWindowStructureRgn, &structure) != noErr ||
      GetWindowBounds(window, kWindowContentRgn, &content) != noErr) {
    // Clears both, since one query may have filled its rectangle before the other failed.
    structure = content = Rect{0, 0, 0, 0};
  }
  if (left) *left = content.left - structure.left;
  if (top) *top = content.top - structure.top;
  if (right) *right = structure.right - content.right;
  if (bottom) *bottom = structure.bottom - content.bottom;
}
