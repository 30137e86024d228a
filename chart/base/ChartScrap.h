// The chart module's clipboard calls over the scrap (platform/Scrap.h).
#pragma once

#include "platform/MacTypes.h"

// Adds a flavour to the current scrap (nil handle: 0). The scrap is not
// cleared here: callers clear it first.
[[nodiscard]] OSStatus ChartPutScrap(OSType flavor, Handle data);
// A new locked handle holding the flavour; *out nil and the scrap's error
// when it is absent or cannot be read.
[[nodiscard]] OSStatus ChartGetScrap(OSType flavor, Handle* out);
