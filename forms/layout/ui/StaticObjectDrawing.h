// The drawers of a form's static objects: lines, rectangles, rounded
// rectangles, ovals, pictures, matrices, texts, groups and group boxes, each
// drawn straight from its form-object record into the current port (a
// window, an offscreen world or the print port). An object that carries a
// look is described to its appearance handler first (a VIObj); the plain
// QuickDraw drawing is the fallback. On paper a hairline border is bracketed
// by picture comment 182, which asks a PostScript printer for a quarter-point
// line while the world itself draws it one pixel wide.
//
// The helpers beside them (colour codes, the object justification, the text
// of a static object, the printing line height) serve the value drawers too.
#pragma once

#include "forms/layout/TextObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "shell/DrawingSavers.h"

namespace forms {

// A port's text font, size and face, saved when constructed with `true` and
// put back when it goes (shell/DrawingSavers.h).
using shell::FontSaver;

// DrawObjectTextJustified (forms/layout/TextObject.h) draws a static text's
// characters into a box by the box justification TextJustFromObjectJust
// gives.

// Sets the current port's colours from two colour codes: 0 to 7 the eight
// QuickDraw colours (as a background 0 is white and 1 black), 256 to 511 the
// program palette's entries 0 to 255 (above 511 entry 255), 1000 and 1001 the
// interface's two automatic colours. Other codes leave that colour alone.
void SetColorsByCode(SInt32 foreCode, SInt32 backCode);

// The current interface look is one of the two Windows looks (2 and 3) and
// the current process is not printing to the print port.
bool UsesWindowsLook();

// The text box justification of an object's justification code: 0 gives -1
// (flush right) under a right-to-left system direction, else -2 (flush left); 10 gives
// -2; any other code gives code - 10 (11 centre, 9 flush right). Results:
// -2 flush left, -1 flush right, 0 default, 1 centre.
SInt16 TextJustFromObjectJust(SInt16 objectJust);

// While the current process prints to the print port, a rectangle lower
// than one line of the font (ascent + descent + leading) is raised so that
// top = bottom - line height; on screen, or tall enough, nothing changes.
void FitRectToLineHeight(Rect* rect, SInt16 font, SInt16 size, Style face);

// Picture comment 182 with the point (h 4, v 1): a quarter-point line on a
// PostScript printer. EndHairline: comment 182 with (h 1, v 1), then a
// zero-size pen's LineTo (0, 0) so that the comment takes effect at once, and
// the pen 1 x 1 again.
void BeginHairline();
void EndHairline();

// A line in its bounding box: the horizontal ends are left and right - pen
// width (with flag bit 1 right and left, no pen correction), the vertical
// ends top and bottom - pen height (bit 2: bottom and top); bit 0 exchanges
// the vertical ends, so the line rises. Draws with the port's pen.
void DrawLineInRect(const Rect& rect, SInt16 penWidth, SInt16 penHeight, UInt8 lineFlags);

// A picture replicated over `rect`, the tiles aligned on the rectangle's
// top-left corner and clipped to it; nothing for a picture without a frame.
void DrawPictureTiled(PicHandle picture, const Rect& rect, bool transparent);

// The drawers, one per record kind, each given the object's record (a null
// or short record draws nothing) and drawing into the current port. Each
// ends with the normal pen and black on white.
void DrawLineObject(Handle record);       // kind 6
void DrawRectObject(Handle record);       // kind 2
void DrawRoundRectObject(Handle record);  // kind 3
void DrawOvalObject(Handle record);       // kind 4
void DrawPictureObject(Handle record);    // kinds 10 and 21
void DrawMatrixObject(Handle record);     // kind 19
void DrawTextObject(Handle record);       // kind 5
void DrawGroupObject(Handle record);      // kind 18
void DrawGroupBoxObject(Handle record);   // kind 20

// Fills every member of the run time's table of form object drawers
// (forms/runtime/FormLayoutServices.h) with the drawers above and the value
// drawer; called from app/ where the forms' services are installed.
// RemoveFormObjectDrawers empties the table again.
void InstallFormObjectDrawers();
void RemoveFormObjectDrawers();

}  // namespace forms
