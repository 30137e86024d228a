// The client processes in the running server: the database's connection
// methods they run as a connection opens and closes, and the request body
// caps they read from the settings.
#pragma once

#include "platform/MacTypes.h"

namespace app {

// Runs the database method of `slot` of the database-method table with the
// three longint parameters; answers its result ($0) as a longint, 0 when the
// table names no method. Afterwards the process is as it was before the
// method: its window stack back to its first window.
SInt32 RunConnectionMethod(SInt16 slot, SInt32 node, SInt32 connection, SInt32 componentKey);

// What a connection method may leave in its process that a layer not built
// yet ends after it: the printing code's end of the process's print job.
// Empty, there is none to end.
struct ConnectionMethodCleanup {
  void (*endProcessPrinting)() = nullptr;
};
ConnectionMethodCleanup& ConnectionMethodSeams();

// Installs the connection-method hook and reads the body caps (after the
// settings file has been read).
void InstallClientMethodServices();
void RemoveClientMethodServices();

}  // namespace app
