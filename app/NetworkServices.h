// Wires the network component host into the server: the components are
// loaded once at start-up (the built-in TCP/IP component among them), the
// host becomes the main loop's network layer, and the shut-down and the quit
// reach the components.
//
// Publishing: the listener publishes the server on every registered
// component once its database is open, under the structure's name. The
// opening hands the database's own port to the built-in component; the
// settings below, when given, are applied after it and before publishing,
// so they win. Without them the server listens on every address.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace app {

// Settings file keys.
// The TCP port clients connect to; 0 takes a free port.
inline constexpr const char* kClientServerPortSetting = "client-server-port";
// The IPv4 address the listener binds (e.g. 127.0.0.1); every address when
// not set.
inline constexpr const char* kClientServerAddressSetting = "client-server-address";
// A file that receives the port the listener was given (a line of digits),
// written each time the server is published.
inline constexpr const char* kClientServerPortFileSetting = "client-server-port-file";
// Client processes that may exist at once; a connection past it is refused.
inline constexpr const char* kClientProcessCapSetting = "client-process-cap";
inline constexpr SInt32 kDefaultClientProcessCap = 1000;

// Loads the components and installs the host, the shut-down notice and the
// quit steps (unpublish, unload).
void StartNetworkServices();
// Unloads the components still loaded when the run ends without the quit
// sequence (an opening that failed stops only the session loop).
void StopNetworkServices();

// The name the server is published under on every component: the structure
// file's whole name when the application has 'STR ' 101; otherwise the
// database's 'SENM' -1, or, when that is empty, the file name without its
// ".Q7B" cut to 30 characters, which is then stored as 'SENM' -1.
void GetServerPublishName(const std::string& structurePath, unsigned char* name /* 256 */);

// Publishes the open database on every component (the listener's step):
// applies the address and port settings first; a component that refuses is
// reported with a notification and the others are still published. Logs
// the address and port the built-in component listens on and writes the
// port file.
void PublishServerOnEveryComponent(const std::string& structurePath);
// Withdraws what PublishServerOnEveryComponent published; the last error
// stays in the last network error.
void UnpublishServerOnEveryComponent();

// The secure listeners' key and certificate files beside the open
// structure, its secure-connections switches ('eSSL' -2 and -1): read at each
// publish, and by the web server before it starts listening.
void RefreshSslSettingsFromStructure();

// Reads the settings above and fills the quit's unpublish step (part of
// StartNetworkServices; tests that register components of their own call
// it alone).
void InstallServerPublishing();

// The client-process cap in force: the setting's, or when not set the
// client connections served (at least kDefaultClientProcessCap), as far as
// the process and mapping tables leave room.
SInt32 ClientProcessCap();

}  // namespace app
