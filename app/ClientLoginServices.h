// Wires the log-in and registry requests into the server: their handlers,
// the registry's settings and the start-up values the long log-in answers.
#pragma once

namespace app {

// Once at start-up, after the settings file is read and the application's
// resources are open.
void InstallClientLoginServices();

}  // namespace app
