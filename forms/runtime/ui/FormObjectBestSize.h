// The best size of a form object: the width and height it needs to show its
// content without clipping (the language's GET BEST OBJECT SIZE). Texts are
// measured in the object's font, size and style in the current port; button-
// like variables add the margins of their appearance category and look.
//
// What waits for the looks: the theme look's own measure of an object (its
// appearance handler), the looks' fonts for button titles, and the selected
// element's text of pop-up menus fed by an array or a list. Until then the
// look margins below apply to every look, the object's own font measures the
// title, and such a pop-up menu measures its display text.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class VFormObject;

// The appearance categories the margins are kept for, by variable display
// kind: 2 and 28 (buttons) 4; 3 (check boxes) 5; 4 (radio buttons) 6; 21,
// 24, 25 and 26 (pop-up menus and their kin) 14; -1 for every other kind.
SInt32 BestSizeAppearanceCategory(UInt8 displayKind);

// The extra width and height of a category (0 to 15) under a look (1 to 5;
// another number counts as look 1).
struct LookMargins {
  SInt32 width = 0;
  SInt32 height = 0;
};
LookMargins BestSizeLookMargins(SInt32 category, SInt32 look);

// The lines of a text, split at carriage returns and, with a maximum width
// (0 for none), broken where a line no longer fits: the widest line and the
// sum of the line heights, in the current port's font. 0 x 0 when even one
// character of a line is wider than the maximum.
void MeasureBestSizeTextLines(const UInt8* text, SInt32 length, SInt32 maxWidth, SInt32* width,
                              SInt32* height);

// The object's best size (maxWidth 0: no maximum): fields and enterable
// variables measure their display text as a styled text box, static texts
// their lines, button-like variables their title plus the look's margins;
// subforms and the plug-in, web and list kinds 0 x 0; shapes, pictures and
// the other kinds their present size. A maximum narrower than the width
// becomes the width. Measured in the current port, its font put back after.
void GetBestObjectSize(VFormObject* object, SInt32 maxWidth, SInt32* width, SInt32* height);

}  // namespace forms
