#include "app/XmlStreamServices.h"

#include "language/core/InlineCommands.h"
#include "server/services/odbc/ODBCCommands.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/SaxDocuments.h"
#include "server/services/xml/XmlStreamCommands.h"
#include "shell/ApplicationSteps.h"
#include "shell/ShellServices.h"

namespace app {

void InstallXmlStreamServices() {
  shell::ShellServices& services = shell::CurrentShellServices();
  services.newProcessXMLState = &server::xml::NewProcessXmlState;
  services.disposeProcessXMLState = &server::xml::DisposeProcessXmlState;
  // One step releases what a process holds of XML (its XSLT processor) and
  // of ODBC (its connection and statement).
  shell::SetProcessEndStep(shell::ProcessEndStep::kReleaseXmlState,
                           [](shell::taskuser* context, SInt16 slot) {
                             server::xml::ReleaseProcessXmlObjects(context, slot);
                             server::odbc::ReleaseOdbcCommands(context);
                           });
  // CLOSE DOCUMENT ends what a SAX writer left open before the file closes.
  language::InlineCommandSeams().xmlClose = &server::xml::CloseSaxDocument;
  server::xml::RegisterXmlStreamCommands();
}

}  // namespace app
