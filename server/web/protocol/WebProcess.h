// The body of every pooled web process: it serves the requests of its
// connection one after the other, then waits idle in the pool for the next
// connection the listener hands it, or ends.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace server {

struct WebTaskFields;

// What serving one request left for the connection and the process.
struct WebRequestOutcome {
  bool keepConnection = false;  // the connection stays open for the next request
  bool reusable = true;         // the process may wait for another connection
};

// Serves one request on the running process's connection (reads, parses,
// dispatches, answers, logs): server/web/protocol/WebDispatch.cpp.
WebRequestOutcome ServeWebRequest();

// serveRequest has its default here (ServeWebRequest); the web server's pool
// tests put a stand-in there. Empty: no request is served (the connection
// closes).
struct WebProcessHookSet {
  // Serves one request on the running process's connection (reads, parses,
  // dispatches, answers, logs).
  WebRequestOutcome (*serveRequest)() = ServeWebRequest;
};
WebProcessHookSet& WebProcessHooks();

// A connection as the listener hands it to a web process: the bytes of its
// request that arrived while the listener held it, and the requests served
// on it before (the keep-alive count goes on from them).
struct WebConnectionHandOver {
  SInt32 connection = 0;
  SInt16 component = 0;
  SInt32 clientAddress = 0;
  SInt32 serverAddress = 0;
  std::string arrived;
  SInt32 requestCount = -1;  // -1: the process's own count goes on
};

// The entry of a web process that starts with a connection.
void WebConnectionProcess(const WebConnectionHandOver& handed);
// A web process and its fields take a handed connection.
void TakeWebConnection(shell::taskuser& process, WebTaskFields& web,
                       const WebConnectionHandOver& handed);

// The running web process, its connection gone back to the listener or
// closed, takes its next client with a context of its own
// (shell::RenewRunningProcessContext, with the listener's token) and web
// fields of their own (only the buffers' room and the request context,
// which every request makes afresh, go on). The new context; null when
// there was nothing to renew or no memory (the process then has no context
// and must end at once).
shell::taskuser* RenewWebProcessForNextClient();

// Closes the running process's connection and forgets it.
void CloseWebConnection();

}  // namespace server
