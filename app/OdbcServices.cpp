#include "app/OdbcServices.h"

#include "server/services/odbc/OdbcCommandRoutines.h"

namespace app {

void InstallOdbcCommands() {
  // A process's connection and statement go with it at the process-end
  // step of the per-process XML and ODBC state (app/XmlStreamServices.cpp).
  server::odbc::RegisterOdbcCommands();
}

}  // namespace app
