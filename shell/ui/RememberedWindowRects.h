// The remembered window rectangles of forms ('POSW' resources of the
// structure, one per form): an array of 10-byte entries, each the user's
// 16-bit number and then the window's global top, left, bottom and right,
// all big-endian. A form window writes its user's entry when it closes and
// the window commands read it back to place a new window there.
//
// Only whole entries inside the resource are read or written: a short tail
// left by a damaged or foreign resource is neither read nor written
// through, and a rectangle read back is brought onto the screen, since the
// screen it was remembered on may be gone.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

inline constexpr Size kRememberedRectEntryBytes = 10;

// The user's remembered rectangle, moved onto the screen when its title
// strip lies off the desktop (EnsureWindowRectVisible); false when the
// resource is empty or gone or holds no whole entry of the user.
bool ReadRememberedWindowRect(Handle resource, SInt16 user, Rect* out);
// Overwrites the user's entry, or appends one after the whole entries (a
// short tail is replaced); false when the handle cannot grow for it, and
// nothing changes then.
bool RememberWindowRect(Handle resource, SInt16 user, const Rect& bounds);

}  // namespace shell
