// Creating a process as a whole: its context (taskuser) in the process-context
// table, with everything the other subsystems keep per process, and then its
// fiber and process table entry (NewProcessEntry). The creator waits (yielding)
// until the new process has done its start-up work and cleared its
// wait-for-start flag, unless it asked not to wait (a negative slice).
#pragma once

#include "platform/MacTypes.h"
#include "shell/ProcessTable.h"

namespace shell {

class taskuser;

// Default stack for a kind without its 'QSTK' resource.
inline constexpr SInt32 kDefaultProcessStack = 524288;
inline constexpr ResType kProcessStackResType = 'QSTK';

// Program-wide values of creation: the slot of the context being set up, the
// nesting of StartProcess calls, the web-child byte (a web process started a
// child) and the separators new contexts take.
struct ProcessCreationState {
  SInt16 currentContextSlot = 0;
  SInt16 creationNesting = 0;
  UInt8 webChildByte = 0;
  char currentDecimalSeparator = '.';
  char currentThousandsSeparator = ',';
};
ProcessCreationState& Creation();

// Creates a process named `name` (length-prefixed; 30 characters kept) that
// runs `entry`, or only a context when `noFiber` is set (it then belongs to
// the running process). |slice| ticks per slice; a negative slice means the
// creator does not wait for the new process's first yield. |stack| bytes
// are asked for the kind; the fiber gets 1.5 times that. Returns the slot
// number, 0 on failure (LastFileError says why); the creator's context,
// table contexts and interpreter state are as before. When the entry returns
// the process ends, its context with it (EndProcess, run inside the process),
// so an entry that has nothing more to do simply returns.
SInt16 StartProcess(ProcessEntryProc entry, SInt32 slice, SInt32 stack, ConstStr255Param name,
                    UInt8 keepResFile, SInt32 kind, bool noFiber = false);
// A pooled process takes its next client with a context of its own: the
// running process's context is ended as a process's end ends it (every end
// step: windows, locks, sets and selections, variables, table contexts, the
// web group, the plug-ins' end message) and a new one made in the same slot
// as StartProcess makes one (the plug-ins' new-process message included), on
// the same fiber, with the same name, kind and process number, and the
// security token `tokenFrom` holds (null: none). The fiber's end still ends
// the new context. The new context, current; null when there was nothing to
// renew (the main fiber, a context without a fiber of its own, one being
// ended or creating another) or no memory for the new one (the process then
// has no context and must end).
taskuser* RenewRunningProcessContext(taskuser* tokenFrom);
// Stores the kind in the context of the slot unless it has ended.
void SetProcessKind(SInt16 slot, SInt32 kind);
// The highest slot whose process has not ended and whose name equals `name`;
// 0 when none.
SInt16 FindProcessByName(ConstStr255Param name);
// The stack size of a kind: the first 32-bit word of the application's
// 'QSTK' resource of that id, 524,288 when it is missing.
SInt32 GetProcessStackSize(SInt16 kindId);
// Makes the running context's table-context block (when missing) current,
// with contexts for the tables after `first` (reset to 0 for a new block).
void* InitProcessTableContexts(SInt16* first);

// The running process clears its own wait-for-start flag once its start-up
// work is done; its creator goes on from there.
void ClearWaitForStart();

}  // namespace shell
