// Placeholder definitions: the client-process work replaces them.
#include "server/clients/ClientGroups.h"

namespace server {

void ResetClientGroups() {}
SInt16 CountClientGroups() { return 0; }
ClientGroupEntry* ClientGroupAt(SInt16) { return nullptr; }
SInt16 FindClientGroupOfProcess(SInt16) { return 0; }
SInt16 JoinClientGroup() { return 0; }
bool LeaveClientGroup() { return false; }

}  // namespace server
