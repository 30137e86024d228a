// Gives the dialog variables of the language core (language/core/
// DialogVariables.h) what only the screen layer holds: the installed menus.
#pragma once

namespace app {

void InstallDialogVariableServices();
void RemoveDialogVariableServices();

}  // namespace app
