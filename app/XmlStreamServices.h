// Installs the XML stream commands (SAX writer and reader, XSLT) and the
// per-process XML state into the shell and the language.
#pragma once

namespace app {

void InstallXmlStreamServices();

}  // namespace app
