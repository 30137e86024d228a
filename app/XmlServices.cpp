/*
 * Ties the XML libraries and their manager to steps that the shell and the database opening run
 * later; installing starts neither. Only the DOM commands are registered at once.
 */
#include "app/XmlServices.h"

#include "app/OpeningSteps.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XmlCommands.h"
#include "server/services/xml/XmlLibrary.h"
#include "shell/ApplicationSteps.h"

namespace app {

void InstallXmlServices() {
  shell::SetStartupStep(shell::StartupStep::kInitXml, [] {
    server::xml::InitXmlLibraries();
    (void)server::xml::TheXmlManager();
  });
  shell::SetQuitStep(shell::QuitStep::kTerminateXml, [](bool) {
    // Documents, writers and readers belong to the library: they go first.
    server::xml::ReleaseXmlManager();
    server::xml::TerminateXmlLibraries();
  });
  SetOpeningStep(OpeningStep::kNewXmlManager, [] {
    // Documents open in the previous manager are no longer open after this.
    server::xml::NewXmlManager();
    return OSErr(noErr);
  });
  server::xml::RegisterXmlDomCommands();
}

}  // namespace app
