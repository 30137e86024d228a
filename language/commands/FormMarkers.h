// The markers of a printing form: the language names them by codes (0
// detail, 100 footer, 200 header, 201.. header levels, 300.. break levels),
// the printing form context keeps their vertical positions in 23 slots.
//
// Slot indexes: 0 form footer, 1 form header, 2 detail, 3 .. b + 2 break
// levels (break 0, the bottom-most, at b + 2), 13 .. h + 12 header levels
// (header 1 at 13), with b break and h header levels (0 to 10 each). From
// top to bottom a form runs 1, 13 .. h + 12, 2, 3 .. b + 2, 0.
#pragma once

#include "platform/MacTypes.h"

namespace language::commands {

inline constexpr SInt16 kFormMarkerCount = 23;
inline constexpr SInt16 kMaxFormMarkerLevels = 10;

// The slot of a marker code for a form of b break and h header levels; -1
// for a code that names no marker of that form.
SInt16 FormMarkerIndexFromCode(SInt32 code, SInt16 breakLevels, SInt16 headerLevels);
// The marker just above the slot, and just below it; -1 above the header,
// below the footer, and for a slot the form does not have.
SInt16 PreviousFormMarker(SInt16 index, SInt16 breakLevels, SInt16 headerLevels);
SInt16 NextFormMarker(SInt16 index, SInt16 breakLevels, SInt16 headerLevels);

}  // namespace language::commands
