// The server's figures the watch lists show: the request dispatcher's
// counts, the network component gate's call times and the web server's
// state, handed to debugger/watches (which links no server library) as its
// activity hooks. Installed with the debugger's services.
#pragma once

namespace app {

void InstallWatchActivityServices();
void RemoveWatchActivityServices();

}  // namespace app
