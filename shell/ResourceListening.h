// The shell's side of the framework's resource-change listeners
// (framework/core/ResListeners.h): processes are named by their context
// slot, a slot that has ended or is ending takes no more messages, and a
// process runs its queued messages each time it reads an event
// (RunQueuedProcessCalls) and drops them when it ends (EndProcess).
#pragma once

namespace shell {

// Tells the registry about the process table, and makes the registry and
// the debugger views' icon list; called by InitApplication.
void StartResourceListening();
// Frees what StartResourceListening made, once the server's session is over.
void StopResourceListening();

}  // namespace shell
