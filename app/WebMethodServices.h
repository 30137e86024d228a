// Wires the web methods into the running program: action URLs, the
// web-connection and web-authentication database methods of the structure,
// the web's default user for the security manager.
#pragma once

namespace app {

void InstallWebMethodServices();

}  // namespace app
