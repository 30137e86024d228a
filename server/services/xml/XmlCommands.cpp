/*
 * Calls the document, navigation and edit registrations one after another.
 */
#include "server/services/xml/XmlCommands.h"

namespace server::xml {

void RegisterXmlDomCommands() {
  RegisterXmlDocumentCommands();
  RegisterXmlNavigationCommands();
  RegisterXmlEditCommands();
}

}  // namespace server::xml
