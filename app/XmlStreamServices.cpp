#include "app/XmlStreamServices.h"

#include "language/core/InlineCommands.h"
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
  shell::SetProcessEndStep(shell::ProcessEndStep::kReleaseXmlState,
                           &server::xml::ReleaseProcessXmlObjects);
  // CLOSE DOCUMENT ends what a SAX writer left open before the file closes.
  language::InlineCommandSeams().xmlClose = &server::xml::CloseSaxDocument;
  server::xml::RegisterXmlStreamCommands();
}

}  // namespace app
