// The ODBC commands in the running server: their routines registered with
// the dispatcher. Each process's ODBC state is released when it ends by the
// process-end step it shares with the XML state (app/XmlStreamServices.cpp).
#pragma once

namespace app {

void InstallOdbcCommands();

}  // namespace app
