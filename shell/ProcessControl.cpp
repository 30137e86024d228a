/*
 * Lets processes that share one thread yield, wait, end and control each other by number, mostly
 * by leaving marks in process table entries that the scheduler acts on. Nothing runs in parallel:
 * another process can change shared state only while the caller yields, so a waiting loop tests
 * its condition again after a yield, and the code from the last test to the next yield is
 * indivisible. Lock bits and exclusive execution rest on that, and an added yield there would
 * break them. Context queries try the process's globals first and then the context table.
 */
#include "shell/ProcessControl.h"

#include <map>
#include <utility>

#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/FixedMath.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/WindowServices.h"

namespace shell {
namespace {

constexpr OSErr kProcessShowsDialogErr = -9948;

// Who took each lock bit, so a waiter's hold can let the owner run to clear it.
std::map<std::pair<const UInt8*, SInt32>, SInt16>& LockBitOwners() {
  static std::map<std::pair<const UInt8*, SInt32>, SInt16> owners;
  return owners;
}

// The test for 0 matters: with no cache process set, the main fiber, which is number 0, would
// otherwise pass for it and skip its lock bits.
bool InCacheFlushProcess() {
  return Scheduler().cacheProcessNumber != 0 &&
         GetCurrentProcessNumber() == Scheduler().cacheProcessNumber;
}

// Bits count from the low end of each byte: bit 13 is found in byte 1 after a shift of 5, mask
// 0x20.
bool LockBitSet(const UInt8* bitmap, SInt32 bit) { return (bitmap[bit / 8] >> (bit % 8)) & 1; }

ProcessEntry* LiveEntry(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  return e && e->alive ? e : nullptr;
}

ProcessEntry* RunningEntry() { return GetProcessEntry(GetCurrentProcessNumber()); }

}  // namespace

ExclusiveExecutionState& ExclusiveExecution() {
  static ExclusiveExecutionState state;
  return state;
}

void BeginExclusiveExecution() {
  ExclusiveExecutionState& x = ExclusiveExecution();
  const SInt16 me = GetCurrentProcessNumber();
  // A holder that died without giving it back (its fiber destroyed outside
  // an unwind) must not block everybody for ever.
  while (x.depth > 0 && x.holder != me && (x.holder == 0 || IsProcessAlive(x.holder)))
    YieldProcess();
  // Taking over from a dead holder must drop its levels first: left at depth 2, the new holder's
  // Begin would make 3, and its one End would not free the section.
  if (x.depth > 0 && x.holder != me) x.depth = 0;
  x.holder = me;
  ++x.depth;
}

void EndExclusiveExecution() {
  ExclusiveExecutionState& x = ExclusiveExecution();
  // The order of the tests counts: the depth falls only when the caller is the holder, so an End
  // by another process takes no level away. The yield follows the release, so a waiter can take
  // the section in that switch.
  if (x.depth > 0 && x.holder == GetCurrentProcessNumber() && --x.depth == 0) x.holder = 0;
  YieldIfSliceExpired();
}

TableChangeStampState& TableChangeStamp() {
  static TableChangeStampState state;
  return state;
}

void NoteTableChange() {
  TableChangeStampState& t = TableChangeStamp();
  if (t.randomStamps)
    t.stamp = (UInt32(UInt16(Random())) << 16) | UInt16(Random());
  else
    ++t.stamp;
  t.pending = 0;
  // The mask keeps the word from becoming -1, which would mean that the process keeps none: stamp
  // 0xFFFFFFFF is stored as 0x7FFFFFFF.
  if (taskuser* running = CurrentProcessRecord(); running && running->pendingChangeStamp != -1)
    running->pendingChangeStamp = SInt32(t.stamp & 0x7FFFFFFF);
}

bool KeepsPendingTableChange() {
  taskuser* running = CurrentProcessRecord();
  return running != nullptr && running->pendingChangeStamp != -1;
}

void YieldProcess() {
  if (GetCurrentProcessNumber() != 0)
    YieldToMainFiber();
  else
    RunMainLoopPass(1);
}

void YieldIfSliceExpired() {
  if (Scheduler().noSliceYield) return;
  if (GetCurrentProcessNumber() == 0) {
    RunMainLoopPass(1);
    return;
  }
  if (UpTime() >= GetSliceDeadline()) YieldToMainFiber();
}

void ExitCurrentProcess() {
  ProcessEntry* e = RunningEntry();
  if (!e) {
    RunMainLoopPass(1);
    return;
  }
  e->endRequested = 1;
  // The entry is destroyed when this slice ends; the fiber is never resumed.
  for (;;) YieldToMainFiber();
}

void DelayProcess(SInt16 n, SInt32 ticks) {
  ProcessEntry* e = GetProcessEntry(n);
  if (!e) return;
  e->delayTicks = ticks;
  e->delayStart = TickCount();
}

SInt16* SetProcessWaitFlag(SInt16* flag) {
  if (ProcessEntry* e = RunningEntry()) e->waitFlag = flag;
  return flag;
}

SInt32* SetProcessWaitCounter(SInt32* counter) {
  if (ProcessEntry* e = RunningEntry()) e->waitCounter = counter;
  return counter;
}

bool WaitUntilFlagCleared(SInt16* flag) {
  if (GetCurrentProcessNumber() == 0) return false;
  // Also when the process is ended by force while it waits.
  struct Unmark {
    // Without this the entry would keep the address after the return, when the caller's flag may
    // be gone, and SetOtherProcessWaitFlag could still write through it.
    ~Unmark() { SetProcessWaitFlag(nullptr); }
  } unmark;
  SetProcessWaitFlag(flag);
  while (*flag != 0) YieldProcess();
  return true;
}

// The address is compared, not the value, so a process that has moved on to another flag is left
// alone. With expected null and no flag awaited, nothing is stored and the answer is still 1.
SInt16 SetOtherProcessWaitFlag(SInt16 n, SInt16 value, SInt16* expected) {
  ProcessEntry* e = LiveEntry(n);
  if (!e) return 0;
  if (expected && expected != e->waitFlag) return 0;
  if (e->waitFlag) *e->waitFlag = value;
  return 1;
}

void ClearOtherProcessWaitFlag(SInt16 n) {
  if (ProcessEntry* e = LiveEntry(n)) e->waitFlag = nullptr;
}

void WaitForLockBit(UInt8* bitmap, SInt32 bit) {
  if (InCacheFlushProcess()) return;
  const SInt16 me = GetCurrentProcessNumber();
  if (LockBitSet(bitmap, bit)) {
    auto found = LockBitOwners().find({bitmap, bit});
    const SInt16 owner = found == LockBitOwners().end() ? 0 : found->second;
    if (owner != 0 && owner != me && IsProcessAlive(owner)) {
      // The design held everybody but the waiter, the bit's owner included: an
      // owner that yields before clearing the bit (an I/O retry, a busy file)
      // would then never run again. The owner is let through the hold.
      const UInt8 savedWithoutLimit = Scheduler().holdWithoutLimit;
      // The earlier hold is saved and put back, because the wait may begin inside a hold already
      // in force, which a plain reset would end.
      const SInt16 savedHold = Scheduler().holdProcess;
      const SInt16 savedOwner = Scheduler().holdLockBitOwner;
      Scheduler().holdWithoutLimit = 1;
      Scheduler().holdProcess = me;
      Scheduler().holdLockBitOwner = owner;
      while (LockBitSet(bitmap, bit)) YieldProcess();
      Scheduler().holdLockBitOwner = savedOwner;
      Scheduler().holdProcess = savedHold;
      Scheduler().holdWithoutLimit = savedWithoutLimit;
    } else {
      // Nobody known to clear it can be let through: wait without a hold.
      while (LockBitSet(bitmap, bit)) YieldProcess();
    }
  }
  // No yield lies between the last test and this line, so no third process can take the freed bit
  // first. The owner is recorded at once for the next waiter.
  bitmap[bit / 8] |= UInt8(1 << (bit % 8));
  LockBitOwners()[{bitmap, bit}] = me;
}

void ClearLockBit(UInt8* bitmap, SInt32 bit) {
  if (InCacheFlushProcess()) return;
  bitmap[bit / 8] &= UInt8(~(1 << (bit % 8)));
  LockBitOwners().erase({bitmap, bit});
}

void WaitForFileBusy(SInt16 file) {
  if (InCacheFlushProcess()) return;
  auto& inUse = CurrentShellServices().dataFileInUse;
  while (inUse) {
    const SInt16 busy = inUse();
    if (busy == 0 || busy != file) break;
    YieldProcess();
  }
}

SInt16 SuspendProcess(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  if (!e) return n;
  e->paused = 1;
  return 1;
}

SInt16 ResumeProcess(SInt16 n) {
  const SInt16 m = SInt16(n < 0 ? -n : n);
  ProcessEntry* e = GetProcessEntry(m);
  if (!e) return m;
  e->paused = 0;
  if (n >= 0) e->delayTicks = 0;
  return 0;
}

SInt16 SetProcessLowPriority(SInt16 n, SInt16 priorityClass) {
  if (ProcessEntry* e = GetProcessEntry(n))
    e->priorityClass = priorityClass < 0 ? 0 : priorityClass > 1 ? 1 : priorityClass;
  return n;
}

SInt16 GetProcessPriorityClass(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  return e ? e->priorityClass : 0;
}

// Several marks can be set at once and the first match wins: a paused process with a delay of 5
// reads as paused. Hiding shows only in the answer for an event wait.
SInt16 GetProcessState(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  if (!e) return kProcessNoSuch;
  if (!e->alive) return kProcessEnded;
  if (e->paused) return kProcessPaused;
  if (e->waitsForEvent) return e->hidden ? kProcessHiddenWaitingForEvent : kProcessWaitingForEvent;
  if (e->waitCounter) return kProcessWaitingOnCounter;
  if (e->waitFlag) return kProcessWaitingOnFlag;
  if (e->delayTicks != 0) return kProcessDelayed;
  return kProcessExecuting;
}

SInt32 GetProcessCPUTicks(SInt16 n, SInt32* word) {
  ProcessEntry* e = GetProcessEntry(n);
  if (!e) return 0;
  if (word && *word != -1) {
    const bool keep = *word == -2;
    *word = e->ticksSinceReading;
    if (!keep) e->ticksSinceReading = 0;
  }
  return e->ticksUsed;
}

SInt16 IsProcessHidden(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  return e ? e->hidden : 0;
}

UInt32 GetProcessDelayStart(SInt16 n) {
  ProcessEntry* e = LiveEntry(n);
  return e ? e->delayStart : 0;
}

SInt32 GetProcessTableCounter(SInt16 n) {
  ProcessEntry* e = LiveEntry(n);
  return e ? SInt32(e->switchInTick) : 0;
}

// The running process's context is read from the live globals, anybody else's from the save area.
// That pointer counts only if the context carries number n, since a new process can start with its
// creator's pointer. Otherwise the table is searched by process number, as a slot number need not
// equal it.
taskuser* GetProcessContext(SInt16 n) {
  ProcessEntry* e = LiveEntry(n);
  if (!e) return nullptr;
  void* saved = n == GetCurrentProcessNumber() ? platform::gProcessGlobals.processContext
                                               : e->savedGlobals.processContext;
  auto* ctx = static_cast<taskuser*>(saved);
  if (ctx && ctx->processNumber == n) return ctx;
  for (SInt16 slot = 1; slot <= GetContextCount(); ++slot) {
    taskuser* c = GetContextAt(slot);
    if (c && c->processNumber == n) return c;
  }
  return nullptr;
}

UInt32 GetProcessSerial(SInt16 n) {
  taskuser* ctx = GetProcessContext(n);
  return ctx ? ctx->creationSerial : 0;
}

SInt32 GetProcessKind(SInt16 n) {
  taskuser* ctx = GetProcessContext(n);
  return ctx ? ctx->kind : 0;
}

void* GetProcessEditorContext(SInt16 n) {
  taskuser* ctx = GetProcessContext(n);
  return ctx && !ctx->ended ? ctx->editorContext : nullptr;
}

void HideProcess(SInt16 n) {
  LastFileError() = noErr;
  if (n == 0 || n == 1) return;
  if (CurrentWindowServices().ProcessShowsDialog(n)) {
    LastFileError() = kProcessShowsDialogErr;
    return;
  }
  ProcessEntry* e = GetProcessEntry(n);
  if (!e) return;
  e->hidden = 1;
  CurrentWindowServices().HideProcessWindows(n);
}

// Windows are shown even when n has no entry, whereas HideProcess stops before its windows call in
// that case.
void ShowProcess(SInt16 n) {
  if (n == 0) return;
  if (ProcessEntry* e = GetProcessEntry(n)) e->hidden = 0;
  CurrentWindowServices().ShowProcessWindows(n);
}

void BringProcessToFront(SInt16 n) {
  ProcessEntry* e = LiveEntry(n);
  if (!e || e->hidden) return;
  CurrentWindowServices().BringProcessWindowsToFront(n);
}

void SetFrontProcessNumber(SInt16 n) { Scheduler().frontProcessNumber = n; }
SInt16 GetFrontProcessNumber() { return Scheduler().frontProcessNumber; }

SInt32 GetProcessStackSpace() {
  ProcessEntry* e = RunningEntry();
  if (!e || !e->stackBase) return kMainFiberNominalStack;
  // The address of a local stands for the current stack depth. The stack grows down towards
  // stackBase, so the distance is what remains: 0x14000 over a base of 0x10000 gives 16384.
  char here;
  return SInt32(&here - e->stackBase);
}

// Only the save area changes; errors of the running process stay as they are in the live globals.
void ClearProcessSavedErrors(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  if (!e) return;
  platform::ProcessGlobals& g = e->savedGlobals;
  g.lastFileError = 0;
  g.languageError = 0;
  g.resourceError = 0;
  platform::ClearProcessBlockErrors(&g);
}

void SetProcessHookAndVariables() {
  auto& get = CurrentShellServices().databaseHookAndVariables;
  if (!get) return;
  void* hook = nullptr;
  void* variables = nullptr;
  get(&hook, &variables);
  platform::gProcessGlobals.processHook = hook;
  platform::gProcessGlobals.processVariables = variables;
  if (ProcessEntry* e = RunningEntry()) {
    e->savedGlobals.processHook = hook;
    e->savedGlobals.processVariables = variables;
  }
}

void SetProcessInDebugger(SInt16 contextSlot, bool inDebugger) {
  taskuser* ctx = contextSlot == 0 ? CurrentProcessRecord() : GetContextAt(contextSlot);
  if (!ctx || ctx->ended) return;
  // The count moves only when the mark changes, so marking a context twice adds one stop, and one
  // unmarking takes it away.
  if (inDebugger && !ctx->inDebugger) ++Scheduler().debuggerStops;
  if (!inDebugger && ctx->inDebugger) --Scheduler().debuggerStops;
  ctx->inDebugger = inDebugger ? 1 : 0;
}

bool AnyProcessInDebugger() { return Scheduler().debuggerStops > 0; }

void RequestCacheFlushByFlag(SInt16 flag) {
  // Just the low byte reaches the service, so a flag of 256 arrives as 0.
  if (auto& f = CurrentShellServices().requestCacheFlush) f(UInt8(flag & 0xFF));
}

OSErr WriteCountedToDataFile(const void* data, SInt32 count, SInt16 file) {
  const ShellServices& s = CurrentShellServices();
  // With no engine there is no data file to write to.
  const OSErr err = s.writeFileRetry ? s.writeFileRetry(data, count, file) : OSErr(fnOpnErr);
  if (s.noteDataWritten) s.noteDataWritten(count);
  return err;
}

}  // namespace shell
