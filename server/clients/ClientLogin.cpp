// Placeholder definitions: the log-in work replaces them.
#include "server/clients/ClientLogin.h"

namespace server {

void ServeCloseRequest() {}
void ServeLoginRequest() {}
void ServeLoginRequestLong() {}
SInt16 CheckClientLogin(unsigned char*) { return 0; }
void RegisterClient() {}
void UnregisterClient() {}
void UnregisterClientQuiet(SInt32) {}
void ListRegisteredClients() {}
void PostClientProcedure() {}
void FetchClientProcedure() {}
void ClearClientRegistry() {}
void InstallLoginRequests() {}

}  // namespace server
