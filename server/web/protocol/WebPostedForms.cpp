#include "server/web/protocol/WebPostedForms.h"

namespace server {

void ParseMultipartForm(const std::string&, Handle, FormFieldCallback, void*) {}
void AssignFormVariable(const std::string&, const std::string&, bool, void*) {}

}  // namespace server
