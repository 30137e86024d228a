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

// A record-lock page holds this many signed 16-bit entries: the slot of the
// process holding the record, or minus the slot for a read lock.
inline constexpr SInt32 kRecordLockPageEntries = 512;

// Ends the application-level life of the process in `slot`. Does nothing for
// slot 0, a slot out of range or an ended slot. The running context (if it is
// not the one ended) is current again afterwards.
void EndProcess(SInt16 slot);

// Clears every entry equal to `slot` or to -slot in the lock pages of one
// table and frees (and nulls) each page left all zero. Null pages are skipped.
void RemoveSlotFromLockPages(std::vector<Handle>* pages, SInt16 slot);

}  // namespace shell
