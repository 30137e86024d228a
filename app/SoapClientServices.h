// Wires the SOAP client into the running program: the proxy and reply-cap
// settings read at start-up, and the routines of the web-service and Base64
// commands. Each process's client goes with its XML state.
#pragma once

namespace app {

void InstallSoapClientServices();

}  // namespace app
