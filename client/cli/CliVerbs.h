// The verbs of q7cli that talk to a server (rows of CliCommandTable.h).
// Each checks its own arguments before it connects, so that a usage error
// answers 2 whether a server runs or not.
#pragma once

#include "client/cli/CliCommandTable.h"

namespace q7cli {

int RunLoginVerb(CliRun& run);    // login
int RunNoticesVerb(CliRun& run);  // notices [--follow] [--every SECONDS]
int RunMsgVerb(CliRun& run);      // msg register|unregister|list|post|fetch
int RunRawVerb(CliRun& run);      // raw CODE [HEX]

}  // namespace q7cli
