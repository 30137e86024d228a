// What the scheduler asks of the network layer each main-loop pass: whether
// components are registered, a waiting connection for the server listener
// (call type 5), one for the web listener (call type 14), and the idle calls
// (types 1 and 15). The network-component host installs its own NetworkHost
// when it starts; until then no component is registered.
//
// Components count each arrival in the activity ring (one signed counter per
// tick modulo 60); the scheduler clears and reads it to size its event wait.
#pragma once

#include "platform/MacTypes.h"

namespace shell {

class NetworkHost {
 public:
  virtual ~NetworkHost() = default;
  virtual SInt16 CountNetComponents() { return 0; }
  // Call type 5 on a component: 0 with *connection and *node set when a
  // connection waits for the server listener.
  virtual SInt16 PollNetConnections(SInt32* connection, SInt32* node, SInt16 component) {
    (void)connection, (void)node, (void)component;
    return -1;
  }
  // Call type 1.
  virtual void IdleNetComponents(SInt16 component) { (void)component; }
  // Call type 14 on the web component: 0 with the four words of a waiting
  // stream connection.
  virtual SInt16 PollWebConnection(SInt32 words[4]) {
    (void)words;
    return -1;
  }
  // Call type 15 on the web component.
  virtual void IdleWebComponent() {}
  // The web component's number, handed to the web listener with a request.
  virtual SInt16 WebComponentNumber() { return 0; }
  // Open SOAP-client connections; while above 0 the web component gets its
  // idle call even with no web listener.
  virtual SInt32 OutgoingWebConnectionCount() { return 0; }
};

NetworkHost& CurrentNetworkHost();
// Installs the host (the caller keeps it); null restores "no components".
void SetNetworkHost(NetworkHost* host);

// Counts one arrival in the slot of the current tick (Scheduler().activityRing)
// and makes the next pass poll the network (Scheduler().pollDue).
void CountNetworkArrival();

}  // namespace shell
