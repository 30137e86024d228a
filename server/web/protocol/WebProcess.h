// The body of every pooled web process: it serves the requests of its
// connection one after the other, then waits idle in the pool for the next
// connection the listener hands it, or ends.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

// What serving one request left for the connection and the process.
struct WebRequestOutcome {
  bool keepConnection = false;  // the connection stays open for the next request
  bool reusable = true;         // the process may wait for another connection
};

// Filled by the request and dispatch layer; tests replace them.
struct WebProcessHookSet {
  // Serves one request on the running process's connection (reads, parses,
  // dispatches, answers, logs).
  WebRequestOutcome (*serveRequest)() = nullptr;
  // The process's first request is near (its request context is made
  // there) and its last is over (context deleted, web log flushed).
  void (*processStarts)() = nullptr;
  void (*processEnds)() = nullptr;
  // The head of the 503 page from the running process's reply head, when
  // it has a request context; false: the server writes its own.
  bool (*writeServiceUnavailableHead)(SInt32 bodyLength, std::string* head) = nullptr;
};
WebProcessHookSet& WebProcessHooks();

// The entry of a web process that starts with a connection.
void WebConnectionProcess(SInt32 connection, SInt16 component, SInt32 clientAddress,
                          SInt32 serverAddress);

// Closes the running process's connection and forgets it.
void CloseWebConnection();

}  // namespace server
