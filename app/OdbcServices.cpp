#include "app/OdbcServices.h"

#include "server/services/odbc/ODBCCommands.h"
#include "server/services/odbc/OdbcCommandRoutines.h"
#include "shell/ApplicationSteps.h"

namespace app {

void InstallOdbcCommands() {
  server::odbc::RegisterOdbcCommands();
  // A process's connection and statement go with it; the process-end step
  // of the per-process XML and ODBC state serves both.
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kReleaseXmlState,
      [](shell::taskuser* context, SInt16) { server::odbc::ReleaseOdbcCommands(context); });
}

}  // namespace app
