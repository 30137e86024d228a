/*
 * Installs the web methods, then points their database-method hook at this program's
 * DatabaseMethodId.
 */
#include "app/WebMethodServices.h"

#include "app/DatabaseMethodServices.h"
#include "server/web/protocol/WebMethods.h"

namespace app {

void InstallWebMethodServices() {
  server::InstallWebMethods();
  server::CurrentWebMethodHooks().databaseMethodId = DatabaseMethodId;
}

}  // namespace app
