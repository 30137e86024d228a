// Placeholder definitions: the request-log work replaces them.
#include "server/clients/RequestLogger.h"

namespace server {

VRequestLogger* CurrentRequestLogger() { return nullptr; }
void CreateRequestLogger() {}
void DeleteRequestLogger() {}
bool RequestLogIsOpen() { return false; }
void LogClientRequest(const shell::taskuser&, SInt16, SInt32, SInt32, SInt64) {}
SInt32 GetRequestLogParameter() { return 0; }
void SetRequestLogParameter(SInt32) {}

}  // namespace server
