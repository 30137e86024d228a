// Wires the web server into the running program: its start as the database
// opens (after the server dropped its privileges), its stop in the quit
// sequence, what an ending process gives back, the pool's share of the low
// memory handler, the language's commands 617, 618 and 634 and the plug-in
// host's web server selectors.
#pragma once

namespace app {

void InstallWebServerServices();

}  // namespace app
