// Facts about the host machine and the account the server runs under, for
// the cache sizing at start-up, the database properties, the debugger's
// information items and the language's machine-name and user-name commands.
// Each answers a neutral value (0, an empty string) when the fact cannot be
// had; nothing is reported to the user.
#pragma once

#include "platform/MacTypes.h"

// Physical memory in bytes; 0 when unknown.
UInt64 GetHostMemorySize();

// Memory wired into physical pages, in bytes; 0 when unknown.
UInt64 GetWiredMemorySize();

// Selectors of GetHostInfoString.
enum : SInt16 {
  kHostInfoSystemName = 0,
  kHostInfoMachineName = 1,  // the name users see for the machine
  kHostInfoRelease = 2,
  kHostInfoVersion = 3,
  kHostInfoNodeName = 4,
  kHostInfoUserName = 5,  // the account of the effective user, not the login
};

// Empties *out, then fills it with the fact named by the selector as a
// length-prefixed string. It stays empty for an unknown selector, when the
// fact cannot be had, or (machine name) when it does not fit in 255 bytes;
// the kernel's texts are cut at 255.
void GetHostInfoString(SInt16 selector, StringPtr out);
