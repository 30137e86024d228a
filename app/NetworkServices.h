// Wires the network component host into the server: the components are
// loaded once at start-up (the built-in TCP/IP component among them), the
// host becomes the main loop's network layer, and the shut-down and the quit
// reach the components. Until the server's run publishes by its own rules,
// it is published on component 1 once its database is open only when the
// settings name the port, so that servers started without one (every test
// server among them) open no listener.
#pragma once

namespace app {

// Settings file key: the TCP port clients connect to.
inline constexpr const char* kClientServerPortSetting = "client-server-port";

// Loads the components and installs the host, the publishing at database
// open, the shut-down notice and the quit steps (unpublish, unload).
void StartNetworkServices();
// Unloads the components still loaded when the run ends without the quit
// sequence (an opening that failed stops only the session loop).
void StopNetworkServices();

}  // namespace app
