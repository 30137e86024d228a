// The end of a process at the application level. EndProcess releases what
// the process owns beyond its fiber (windows, table state, record locks,
// unused sequence numbers, semaphores, selections, plug-in connections, its
// variables) and turns its context into an ended slot that StartProcess may
// reuse. The fiber is ended by the caller: ExitCurrentProcess for the running
// process, the process table's destroy for another one.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace shell {

// Ends the application-level life of the process in `slot`. Does nothing for
// slot 0, a slot out of range or an ended slot. The running context (if it is
// not the one ended) is current again afterwards.
void EndProcess(SInt16 slot);

}  // namespace shell
