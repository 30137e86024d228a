/*
 * Assigns the showAlert hook, so a repeated call just stores the same function again.
 */
#include "app/TableContextServices.h"

#include "forms/runtime/VDBTableContext.h"
#include "shell/ui/Alerts.h"

namespace app {

void ConnectTableContextServices() { TableContextServices().showAlert = shell::ShowAlert; }

}  // namespace app
