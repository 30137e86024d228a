// Colour numbers: how the language gives the foreground and background of a
// form object or a window in one number.
//
// 1 to 63 (more counts as 63): background x 8 + foreground, each a basic
// colour code 0 to 7 (0 white, 1 black, then the basic colours). 0 and
// below: -(foreground + 256 x background), each an entry 0 to 255 of the
// application's palette ('pltt' 1010; an entry past its end is its last).
#pragma once

#include "framework/ui/ToolboxHelpers.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The two colours of a colour number, 0x00RRGGBB each.
void ColorNumberToColors(SInt32 number, PackedColor* foreground, PackedColor* background);

}  // namespace language::commands
