// Gestalt: what the program asks about the system it runs on. The answers
// are those of the system the program expects (10.2 or later with Carbon),
// fixed here so every check passes on Linux; tests may override one.
#pragma once

#include "platform/MacTypes.h"

OSErr Gestalt(OSType selector, SInt32* response);

namespace platform::sim {
// Overrides the answer for one selector until ResetGestalt().
void SetGestalt(OSType selector, SInt32 response);
void ResetGestalt();
}  // namespace platform::sim
