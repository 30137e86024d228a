// The run-time mechanics of picture buttons and picture menus: one cell of
// the picture drawn into the object, the press and the animation of
// picture buttons, and the picture menu popped up as a custom menu whose
// items are the cells.
//
// Frames are drawn by the drawing layer's player, scaled so the cell lands
// exactly on the object's rectangle and clipped to it. A description
// without a usable grid (VPictureButtonInfoBlock.h) draws nothing and
// steps nothing; without a picture the object shows a grey frame.
#pragma once

#include "forms/entry/ui/VPictureButtonInfoBlock.h"
#include "platform/MacTypes.h"

class VClic;

namespace forms {

class VFormObject_PictureMenuButtonBase;

// Draws cell `cell` (from 1) of the description's picture into `target`
// of the current port: through the mask when there is one, transparent
// with option 0x40, greyed over when dimmed. Nothing for a cell outside
// the grid or a grid that is not usable.
void DrawPictureCell(const VPictureButtonInfoBlock& block, const Rect& target, SInt64 cell,
                     bool dimmed);

// The cell an object shows: a picture button frame value + 1 (the last cell
// when disabled with option 0x80, the rollover cell while hovered with
// 0x10), dimmed when disabled; a picture menu the cell of its value
// (nothing for 0). Drawn into `r`.
void DrawPictureButtonValue(VFormObject_PictureMenuButtonBase* object, const Rect& r);

// The press of a picture button: `click` null for a keyboard press (one
// step from the rectangle's centre). Steps every 8 ticks while the mouse is
// held under the options; the final frame becomes the value. An animated
// button (ticks above 0) keeps its value and answers true. False without a
// usable grid or when disabled. True when the value changed or option 0x20
// switched the button back.
bool TrackPictureButton(VFormObject_PictureMenuButtonBase* object, const VClic* click);

// The idle step of a picture button: the rollover mark (option 0x10), and
// with ticks above 0 and the mouse not over it, once more than `ticks`
// ticks passed since the last step, value + 1 modulo the animation count.
// True when the object must be redrawn (`clip` not empty for a step).
bool AnimatePictureButton(VFormObject_PictureMenuButtonBase* object, const Rect& clip);

// The rectangle the picture menu of a description opens in, with its
// top-left corner at `topLeft` (global): the picture's size plus twice the
// margin plus 5 on each axis; empty without a usable grid.
Rect PictureMenuRect(const VPictureButtonInfoBlock& block, Point topLeft);
// The picture menu popped up for the object at its top-left corner (global,
// moved to stay on the screen): the chosen cell, or 0 when none was chosen
// or the object has no usable picture.
SInt32 RunPictureMenu(VFormObject_PictureMenuButtonBase* object);

// The first id from 2578 up that no menu of the menu list uses.
SInt16 FreePictureMenuId();

}  // namespace forms
