/*
 * Lets callers install the server's record requests without including any server header.
 */
#include "app/RecordRequestServices.h"

#include "server/clients/RecordRequests.h"

namespace app {

void InstallRecordRequestServices() { server::InstallRecordRequests(); }

}  // namespace app
