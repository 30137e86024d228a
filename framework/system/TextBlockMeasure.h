// The size of a block of text as the theme draws it: what the looks use to
// give radio buttons, check boxes and pop-up menus their best size, and the
// language's commands that size an object to its title.
#pragma once

#include "platform/MacTypes.h"

// The widest line's width and the total height of the text in the current
// port's font, each line measured by the theme (GetThemeTextDimensions with
// the current port font in the active state). With splitAtReturns every
// return starts a line; with allowWrapping each line wraps at maximumWidth
// (0 for 32000). An empty text, or one the theme cannot measure, is 0 by 0.
void MeasureTextBlock(const UInt8* text, SInt32 length, SInt32* width, SInt32* height,
                      SInt16 maximumWidth, bool splitAtReturns, bool allowWrapping);
