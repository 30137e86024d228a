// Yields, waits and process control. Processes share the one thread only
// because their code gives control back often: every long loop calls
// YieldIfSliceExpired or YieldProcess, and every wait marks the process's
// entry and then loops on a yield until its condition holds. The scheduler
// wakes a waiter but never clears its wait pointer; the process does.
//
// Every call works both in a process and on the main fiber, where a yield
// runs one main-loop pass instead. Calls that take a process number ignore
// numbers outside 1..GetProcessCount().
#pragma once

#include "platform/MacTypes.h"

namespace shell {

class taskuser;

// In a process: back to the main fiber now. On the main fiber: one pass.
void YieldProcess();
// Yields when the slice has run out and Scheduler().noSliceYield is clear; on
// the main fiber it runs one pass at every call (noSliceYield clear).
void YieldIfSliceExpired();
// Ends the running process at its next switch; never returns in a process.
// On the main fiber: one pass.
void ExitCurrentProcess();

// Delays process n by `ticks` from now; 0 cancels. Does not yield.
void DelayProcess(SInt16 n, SInt32 ticks);
// The running process waits until *flag is 0 (null ends the wait). Nothing
// on the main fiber. Returns the address.
SInt16* SetProcessWaitFlag(SInt16* flag);
// The running process waits until *counter <= 0 (null ends the wait).
SInt32* SetProcessWaitCounter(SInt32* counter);
// The running process takes no turn until another party clears *flag, then
// returns true; false at once on the main fiber, which cannot wait so.
bool WaitUntilFlagCleared(SInt16* flag);
// Stores `value` into the flag live process n waits on; 0 without change when
// `expected` is given and is not that flag, or for an invalid or dead process.
SInt16 SetOtherProcessWaitFlag(SInt16 n, SInt16 value, SInt16* expected);
void ClearOtherProcessWaitFlag(SInt16 n);

// Takes bit `bit` of the bitmap (byte bit/8, bit bit%8), waiting while
// another process has it. The waiter holds every other process but the bit's
// owner (and the cache flush process unless the hold includes it), without
// time limit. The cache flush process neither takes nor clears these bits.
void WaitForLockBit(UInt8* bitmap, SInt32 bit);
void ClearLockBit(UInt8* bitmap, SInt32 bit);
// Yields while the shared data-file I/O record is busy with this same file.
void WaitForFileBusy(SInt16 file);

// Process control.
SInt16 SuspendProcess(SInt16 n);
// |n| resumed; a non-negative n also ends its delay at once. 0 on success,
// else |n|.
SInt16 ResumeProcess(SInt16 n);
SInt16 SetProcessLowPriority(SInt16 n, SInt16 priorityClass);
SInt16 GetProcessPriorityClass(SInt16 n);

enum : SInt16 {
  kProcessNoSuch = -100,
  kProcessEnded = -1,
  kProcessExecuting = 0,
  kProcessDelayed = 1,
  kProcessWaitingForEvent = 2,
  kProcessWaitingOnCounter = 3,
  kProcessWaitingOnFlag = 4,
  kProcessPaused = 5,
  kProcessHiddenWaitingForEvent = 6,
};
SInt16 GetProcessState(SInt16 n);
// Total ticks used. *word -1: left alone; -2: receives the ticks since the
// last reading; any other value: receives them and they restart from 0.
SInt32 GetProcessCPUTicks(SInt16 n, SInt32* word);
SInt16 IsProcessHidden(SInt16 n);
UInt32 GetProcessDelayStart(SInt16 n);
// The scheduler's counter of a process: the tick its latest slice began (its
// creation before the first one); 0 for a number not in use. Compare two
// counters by their difference, as ticks wrap.
SInt32 GetProcessTableCounter(SInt16 n);
taskuser* GetProcessContext(SInt16 n);
UInt32 GetProcessSerial(SInt16 n);
SInt32 GetProcessKind(SInt16 n);
void* GetProcessEditorContext(SInt16 n);

// Hiding never touches processes 0 and 1; a process showing a dialog cannot
// be hidden (LastFileError -9948).
void HideProcess(SInt16 n);
void ShowProcess(SInt16 n);
void BringProcessToFront(SInt16 n);
void SetFrontProcessNumber(SInt16 n);
SInt16 GetFrontProcessNumber();

// Free stack bytes of the running process (the main fiber answers its
// nominal size).
SInt32 GetProcessStackSpace();
// Clears the error words in process n's save area.
void ClearProcessSavedErrors(SInt16 n);
// The database's hook and shared process variables become the running
// process's, live and saved (the web listener calls it).
void SetProcessHookAndVariables();
// Marks a context (0 = the running one) as stopped in the debugger, keeping
// DebuggerStops equal to the number of marked contexts.
void SetProcessInDebugger(SInt16 contextSlot, bool inDebugger);
bool AnyProcessInDebugger();

void RequestCacheFlushByFlag(SInt16 flag);
OSErr WriteCountedToDataFile(const void* data, SInt32 count, SInt16 file);

// Exclusive execution: a section (a record deletion) during which no other
// process changes the database. Begin waits, yielding, while another process
// holds it, then takes it; the holder may take it again, each Begin counting
// one level. End gives back one level and yields when the slice has run out.
// The main fiber counts as process 0.
struct ExclusiveExecutionState {
  SInt16 holder = 0;
  SInt32 depth = 0;  // 0: nobody holds it
};
ExclusiveExecutionState& ExclusiveExecution();
void BeginExclusiveExecution();
void EndExclusiveExecution();

// The data file's change stamp, which tells whoever kept an earlier one that
// tables changed since. NoteTableChange refreshes it (a new random stamp when
// randomStamps is set, else the next number) and clears the pending mark; a
// process that keeps a pending-change word (taskuser::pendingChangeStamp not
// -1) takes the new stamp.
struct TableChangeStampState {
  UInt32 stamp = 0;
  UInt8 randomStamps = 0;
  UInt8 pending = 0;  // a change is waiting to be noted
};
TableChangeStampState& TableChangeStamp();
void NoteTableChange();
// Whether the running process keeps a pending-change word.
bool KeepsPendingTableChange();

inline SInt32 PassThroughLong(SInt32 value) { return value; }
inline void* PassThroughPtr(void* value) { return value; }

}  // namespace shell
