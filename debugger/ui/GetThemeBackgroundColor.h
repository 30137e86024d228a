// The background colour of the current look, for the debugger's views to
// paint their background like the rest of the program's windows.
#pragma once

#include "platform/draw/QuickDraw.h"

namespace debugger {

// Lets the current look's appearance handler set the drawing colours of the
// current port (foreground code -1, background code -2) with the theme
// drawing state normalised, reads the background colour it set into *out,
// and puts the port's colours and the theme drawing state back. Without an
// appearance handler the answer is the port's own background.
void GetThemeBackgroundColor(RGBColor* out);

}  // namespace debugger
