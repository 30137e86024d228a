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

// The server's state and its administration (CliServerVerbs.cpp).
int RunInfoVerb(CliRun& run);      // info
int RunTablesVerb(CliRun& run);    // tables
int RunFieldsVerb(CliRun& run);    // fields TABLE
int RunUsersVerb(CliRun& run);     // users
int RunFlushVerb(CliRun& run);     // flush
int RunBackupVerb(CliRun& run);    // backup
int RunLogfileVerb(CliRun& run);   // logfile [NAME|--off]
int RunParamVerb(CliRun& run);     // param get|set SELECTOR [VALUE] [--table T]
int RunDebuglogVerb(CliRun& run);  // debuglog LEVEL
int RunPsVerb(CliRun& run);        // ps
int RunRunVerb(CliRun& run);       // run METHOD [ARG...]
int RunGetvarVerb(CliRun& run);    // getvar PROCESS NAME
int RunSetvarVerb(CliRun& run);    // setvar PROCESS NAME VALUE

// The data verbs, chained with "+" on one connection (CliDataVerbs.cpp):
// count TABLE, select-all TABLE, state [TABLE], query TABLE 'CRITERIA',
// sort TABLE FIELD [>|<]..., rows TABLE FIELD... [--from N] [--count N],
// save TABLE FIELD=VALUE..., update TABLE RECORD FIELD=VALUE...,
// delete TABLE RECORD.
int RunDataVerbs(CliRun& run);

// Structure resources, semaphores and discovery (CliResourceVerbs.cpp).
int RunResourcesVerb(CliRun& run);  // resources TYPE
int RunSemVerb(CliRun& run);        // sem take|release NAME
int RunDiscoverVerb(CliRun& run);   // discover [ADDRESS]

}  // namespace q7cli
