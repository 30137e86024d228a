// The request log: one tab-separated line per client request while it is
// switched on, in "Q7RequestsLog_<n>.txt" in the structure's folder; past
// 10,485,760 bytes the next request starts file n + 1.
#pragma once

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace server {

class VRequestLogger;
// The logger of the listener's accept loop; null outside it.
VRequestLogger* CurrentRequestLogger();
// Makes the logger (switched off, log number 1) / deletes it.
void CreateRequestLogger();
void DeleteRequestLogger();

// True while a logger exists and its file is open.
bool RequestLogIsOpen();
// Writes one request's line (rotating first when the file is full).
void LogClientRequest(const shell::taskuser& process, SInt16 code, SInt32 bytesIn,
                      SInt32 bytesOut, SInt64 micros);

// Database parameter 28: the log number while a file is open, else 0;
// setting 0 closes, a positive N starts file N (emptied).
SInt32 GetRequestLogParameter();
void SetRequestLogParameter(SInt32 value);

}  // namespace server
