// The ODBC commands in the running server: their routines registered with
// the dispatcher and each process's ODBC state released when it ends.
#pragma once

namespace app {

void InstallOdbcCommands();

}  // namespace app
